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

inline void WriteObjectsToFile(const std::string& path, const std::vector<std::pair<Object*, int64_t>>& objects)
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
        ASSERT_TRUE(WriteObject(writer, o.second, *o.first));
    pm.SetActiveStream(-1);
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
}
