#pragma once
// What the scene-loading benchmarks share: the engine's start-up as the player runs it (plus a
// benchmark's own scene classes) and writing made objects into one serialized file.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/SerializedFileWriter.h"

#include <cstdint>
#include <vector>

template <typename T> T* MakeBenchObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Once per process; `registerSceneClasses` adds the benchmark's classes before indices are assigned.
inline void StartSceneBenchEngine(void (*registerSceneClasses)())
{
    static bool started = false;
    if (started)
        return;
    started = true;
    GetMemoryManager().InitializeMainThread();
    RunStaticInitializers();
    ObjectModelStaticInit();
    RegisterAllNativeClasses();
    registerSceneClasses();
    AssignRuntimeTypeIndices(*GetTypeRegistry());
    GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
    InitializeManagerContextTypes();
    CallTypeInitCallbacks(*GetTypeRegistry());
    CallTypeGraphicsInitCallbacks(*GetTypeRegistry());
    GetMessageHandler().Build();
}

// Writes `objects` (object k under path ID pathIDs[k]) to `path` through the engine's writer;
// references between them are written with file ID 0. False when anything failed.
inline bool WriteBenchObjects(const char* path, const std::vector<Object*>& objects,
                              const std::vector<int64_t>& pathIDs)
{
    PathNamePersistentManager pm;
    SetPersistentManager(&pm);
    const int stream = pm.InsertPathName(path, true);
    for (size_t k = 0; k < objects.size(); ++k)
        pm.BindForWrite(objects[k]->GetInstanceID(), stream, pathIDs[k]);
    SerializedFileWriter writer;
    pm.SetFileIDMapping(stream, stream, 0);
    pm.SetActiveStream(stream);
    bool ok = true;
    for (size_t k = 0; k < objects.size(); ++k)
        ok &= WriteObject(writer, pathIDs[k], *objects[k]);
    pm.SetActiveStream(-1);
    ok = ok && writer.WriteToFile(path);
    SetPersistentManager(nullptr);
    return ok;
}
