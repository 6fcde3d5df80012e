// The loading thread holds the persistent manager's lock and takes the object registry lock inside
// it; the main thread, meanwhile, loads and destroys persistent objects. Both must take the locks
// in one order (run under ThreadSanitizer, which reports any inversion). Also the loaded-object
// table those threads share.
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
constexpr int kObjectsPerFile = 48;

// Writes `count` game objects at path IDs 1, 2, ... and destroys the originals.
bool WriteGameObjects(const std::string& path, int count = kObjectsPerFile)
{
    std::vector<GameObject*> objects;
    for (int i = 0; i < count; ++i)
    {
        auto* go =
            static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->ResetDefaults();
        objects.push_back(go);
    }
    bool ok = true;
    {
        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        const int stream = pm.InsertPathName(path.c_str(), true);
        SerializedFileWriter writer;
        AddExternalStream(writer, pm, stream, stream);
        pm.SetActiveStream(stream);
        for (int i = 0; i < count; ++i)
            ok = ok && pm.BindForWrite(objects[i]->GetInstanceID(), stream, i + 1) &&
                 WriteObject(writer, i + 1, *objects[i]);
        pm.SetActiveStream(-1);
        ok = ok && writer.WriteToFile(path.c_str());
    }
    for (GameObject* go : objects)
        DestroySingleObject(go);
    return ok;
}
} // namespace

// Both load forms: a preallocated whole-file load resolves references beside the file's path IDs
// only while nothing has left the instance-ID map, which the main thread's destruction changes.
class LoadingThreadLocksBothForms : public ::testing::TestWithParam<bool>
{
};

TEST_P(LoadingThreadLocksBothForms, LoadingThreadAndMainThreadDestructionTakeLocksInOneOrder)
{
    const bool preallocate = GetParam();
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string pathA = folder.Path("a.assets");
    const std::string pathB = folder.Path("b.assets");
    ASSERT_TRUE(WriteGameObjects(pathA));
    ASSERT_TRUE(WriteGameObjects(pathB));

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    ASSERT_NE(pm.GetSerializedFile(pathA.c_str()), nullptr);
    ASSERT_NE(pm.GetSerializedFile(pathB.c_str()), nullptr);
    std::vector<int32_t> idsB;
    for (int i = 1; i <= kObjectsPerFile; ++i)
        idsB.push_back(pm.GetInstanceIDFromPath(pathB.c_str(), i));

    LabelVector<int32_t> idsA;
    bool loaded = false;
    std::thread loader([&] { loaded = pm.LoadFileCompletely(pathA.c_str(), preallocate, &idsA); });
    int loadedB = 0;
    for (int32_t id : idsB)
    {
        // Loading on the main thread waits for the manager lock; destroying detaches the object
        // from its file before it takes the registry lock.
        if (Object* o = LoadObjectByInstanceID(id))
        {
            ++loadedB;
            EXPECT_TRUE(o->IsPersistent());
            DestroySingleObject(o);
        }
    }
    loader.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(loadedB, kObjectsPerFile);
    pm.IntegrateAll();
    ASSERT_EQ(idsA.size(), static_cast<size_t>(kObjectsPerFile));
    int aliveA = 0;
    for (int32_t id : idsA)
        if (Object* o = InstanceIDToObjectNoLoad(id))
        {
            ++aliveA;
            DestroySingleObject(o);
        }
    EXPECT_EQ(aliveA, kObjectsPerFile);
    // The destroyed objects of the still-open file are never produced again.
    LabelVector<int64_t> stored;
    pm.ListStoredObjects(pathB.c_str(), stored);
    EXPECT_TRUE(stored.empty());
}

INSTANTIATE_TEST_SUITE_P(LoadingThreadLocks, LoadingThreadLocksBothForms, ::testing::Bool());

// The main thread integrates (and destroys) objects a preallocated load on the loading thread has
// read, while that load still produces, enters and marks the rest of the file in its block.
TEST(LoadingThreadLocks, MainThreadTakesObjectsOutOfARunningPreallocatedLoad)
{
    constexpr int kCount = 600;
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Path("scene.assets");
    ASSERT_TRUE(WriteGameObjects(path, kCount));
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    ASSERT_NE(pm.GetSerializedFile(path.c_str()), nullptr);
    // A fresh manager preallocates from 2: path ID p gets 2 + 2 p.
    std::vector<int32_t> expected;
    for (int p = 1; p <= kCount; ++p)
        expected.push_back(2 + 2 * p);

    LabelVector<int32_t> ids;
    std::atomic<bool> done{false};
    bool loaded = false;
    std::thread loader(
        [&]
        {
            loaded = pm.LoadFileCompletely(path.c_str(), true, &ids);
            done.store(true, std::memory_order_release);
        });
    int taken = 0;
    while (!done.load(std::memory_order_acquire))
        for (int32_t id : expected)
        {
            if (pm.GetReadObject(id) == nullptr)
                continue;
            // Integrated at once; every other one destroyed, which sends the load to the tables.
            Object* o = LoadObjectByInstanceID(id);
            EXPECT_NE(o, nullptr);
            if (o == nullptr)
                continue;
            ++taken;
            if (taken % 2 == 0)
                DestroySingleObject(o);
        }
    loader.join();
    RecordProperty("taken", taken);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), expected);
    pm.IntegrateAll();
    EXPECT_EQ(pm.GetLoadedObjectCount(), 0u);
    int alive = 0;
    for (int32_t id : expected)
        if (Object* o = InstanceIDToObjectNoLoad(id))
        {
            ++alive;
            EXPECT_TRUE(o->IsDerivedFrom<GameObject>());
            DestroySingleObject(o);
        }
    EXPECT_EQ(alive, kCount - taken / 2);
}

// Objects read but not integrated stay in the loaded-object table; it grows past its starting
// size, hands every entry over once, and is reused empty for the next file.
TEST(LoadingThreadLocks, LoadedObjectTableGrowsHandsOverAndRestarts)
{
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string paths[2] = {folder.Path("first.assets"), folder.Path("second.assets")};
    for (const std::string& path : paths)
        ASSERT_TRUE(WriteGameObjects(path));
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    for (const std::string& path : paths)
    {
        LabelVector<int32_t> ids;
        ASSERT_TRUE(pm.LoadFileCompletely(path.c_str(), false, &ids));
        ASSERT_EQ(ids.size(), static_cast<size_t>(kObjectsPerFile));
        EXPECT_EQ(pm.GetLoadedObjectCount(), static_cast<size_t>(kObjectsPerFile));
        LabelVector<int32_t> listed;
        pm.ListLoadedObjects(listed);
        std::vector<int32_t> sortedListed(listed.begin(), listed.end()), sortedIDs(ids.begin(), ids.end());
        std::sort(sortedListed.begin(), sortedListed.end());
        std::sort(sortedIDs.begin(), sortedIDs.end());
        EXPECT_EQ(sortedListed, sortedIDs);
        for (int32_t id : ids)
        {
            EXPECT_NE(pm.GetReadObject(id), nullptr);
            EXPECT_EQ(InstanceIDToObjectNoLoad(id), nullptr);
        }
        pm.IntegrateAll();
        EXPECT_EQ(pm.GetLoadedObjectCount(), 0u);
        for (int32_t id : ids)
        {
            EXPECT_EQ(pm.GetReadObject(id), nullptr);
            Object* o = InstanceIDToObjectNoLoad(id);
            ASSERT_NE(o, nullptr);
            DestroySingleObject(o);
        }
    }
}
