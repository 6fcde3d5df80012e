#pragma once
// Test helper: writes live objects into a serialized file at the given path IDs, references
// stored file-relative through a persistent manager installed for the write.
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ScopedPersistentManager.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// scripts: (path ID of a script behaviour, path ID of its script in the same file).
inline void WriteObjectsToFile(const std::string& path, const std::vector<std::pair<Object*, int64_t>>& objects,
                               const std::vector<std::pair<int64_t, int64_t>>& scripts = {})
{
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    const int stream = pm.InsertPathName(path.c_str(), true);
    for (const auto& o : objects)
        ASSERT_TRUE(pm.BindForWrite(o.first->GetInstanceID(), stream, o.second));
    SerializedFileWriter writer;
    AddExternalStream(writer, pm, stream, stream);
    pm.SetActiveStream(stream);
    for (const auto& o : objects)
    {
        int16_t scriptIndex = -1;
        for (const auto& s : scripts)
            if (s.first == o.second)
                scriptIndex = static_cast<int16_t>(writer.AddScriptReference(0, s.second));
        ASSERT_TRUE(WriteObject(writer, o.second, *o.first, kReadWriteFromSerializedFile, scriptIndex));
    }
    pm.SetActiveStream(-1);
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
}
