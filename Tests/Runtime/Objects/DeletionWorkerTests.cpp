/*
 * Checks that destroyed objects are handed over in batches, freed on the deletion worker, and
 * counted correctly. Objects leave the registry on the calling thread first; their memory is
 * released later, when the worker reaches the batch. The statistics are running totals, so each
 * test takes a snapshot after its setup and compares differences. The worker must be idle or
 * stopped before worker totals are read, or they could still be growing.
 */
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/DeleteBatch.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Runtime/Objects/ComponentStandIns.h"

#include <atomic>
#include <optional>

class Camera;

namespace
{
// Runs each test with a worker of its own. Tests that need to control the worker's life themselves
// use plain TEST instead.
class DeletionWorkerTest : public ::testing::Test
{
  protected:
    void SetUp() override { StartDeletionWorker(); }
    void TearDown() override { StopDeletionWorker(); }

    // A root with `children` children, every game object with a Camera stand-in.
    static GameObject& MakeTree(int children)
    {
        GameObject& root = CreateGameObject("root", {"Camera"});
        for (int i = 0; i < children; ++i)
            CreateGameObject("child", {"Camera"}).QueryTransform()->SetParent(root.QueryTransform());
        return root;
    }

    static DeletionStatistics Since(const DeletionStatistics& before)
    {
        // Waiting comes before the snapshot because the counters for queued batches are still
        // moving until the worker is idle.
        WaitForDeletionWorkerIdle();
        const DeletionStatistics now = GetDeletionStatistics();
        return {now.records - before.records, now.slots - before.slots, now.freedObjects - before.freedObjects,
                now.freedOnWorker - before.freedOnWorker};
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so the factories
    // are in place before the first Camera is made and go only once the worker has stopped. Its
    // constructor also notes the test's thread as the main one.
    ScopedComponentStandIns standIns;
};

TEST_F(DeletionWorkerTest, HierarchyObjectsAreFreedOnTheWorkerInBatchesOf256)
{
    // 100 game objects, each with a transform and a camera: 300 objects, batches of 256 and 44.
    GameObject& root = MakeTree(99);
    const int32_t rootID = root.GetInstanceID();
    const int destroyedBefore = StandInsDestroyed().load();
    const int offMainBefore = StandInsDestroyedOffMainThread().load();
    const DeletionStatistics before = GetDeletionStatistics();
    DestroyObjectChecked(&root, false);
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(rootID)); // torn down at once
    const DeletionStatistics d = Since(before);
    EXPECT_EQ(2u, d.records);
    // Both batches are counted with their full room of 256, not with the 300 slots in use.
    // Deletion by ID list differs: it sizes its last batch to what is left.
    EXPECT_EQ(512u, d.slots);
    EXPECT_EQ(300u, d.freedObjects);
    EXPECT_EQ(300u, d.freedOnWorker);
    EXPECT_EQ(100, StandInsDestroyed().load() - destroyedBefore);
    EXPECT_EQ(100, StandInsDestroyedOffMainThread().load() - offMainBefore);
}

TEST_F(DeletionWorkerTest, DeletingByInstanceIDSkipsUnknownIDs)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < 600; ++i)
    {
        Object* o = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
        // Hits i = 0, 100, 200, 300, 400 and 500. The literal must not be the ID of a live object,
        // and the object just made is destroyed directly since no listed ID leads to it.
        ids.push_back(i % 100 == 0 ? 123456789 : o->GetInstanceID()); // six IDs without an object
        if (i % 100 == 0)
            DestroySingleObject(o);
    }
    // Taken after the setup, so the six direct destructions above stay out of the difference.
    const DeletionStatistics before = GetDeletionStatistics();
    DeleteObjectsByInstanceID(ids.data(), ids.size());
    const DeletionStatistics d = Since(before);
    EXPECT_EQ(3u, d.records); // 256, 256, 88
    // Unknown IDs still take up a slot: 600 slots, of which 600 - 6 = 594 hold an object.
    EXPECT_EQ(600u, d.slots);
    EXPECT_EQ(594u, d.freedObjects);
    for (int32_t id : ids)
        EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(id));
}

TEST_F(DeletionWorkerTest, AnIDListedAgainIsAnEmptySlot)
{
    // Every tenth ID twice in a row, and the first once more past the first batch of 256: each
    // object is freed once.
    std::vector<int32_t> ids;
    // Gives 300 IDs and 30 immediate repeats, and the final push makes 331 = 256 + 75. The repeats
    // follow their originals directly, while the last one refers to an object from the first
    // batch.
    for (int i = 0; i < 300; ++i)
    {
        ids.push_back(Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault)->GetInstanceID());
        if (i % 10 == 0)
            ids.push_back(ids.back());
    }
    ids.push_back(ids.front());
    const DeletionStatistics before = GetDeletionStatistics();
    DeleteObjectsByInstanceID(ids.data(), ids.size());
    const DeletionStatistics d = Since(before);
    EXPECT_EQ(2u, d.records); // 256, 75
    // Repeats use up slots like any other ID, so 331 slots yield only 300 freed objects.
    EXPECT_EQ(ids.size(), d.slots);
    EXPECT_EQ(300u, d.freedObjects);
}

TEST_F(DeletionWorkerTest, ABatchOfZeroSlotsWritesNoStopRecord)
{
    const DeletionStatistics before = GetDeletionStatistics();
    DeleteBatch empty;
    BeginDeleteBatch(empty, 0);
    FlushDeleteBatch(empty);
    EXPECT_EQ(0u, Since(before).records);

    // Appending to a batch begun empty starts a real one, and the worker is still there to free it.
    DeleteBatch batch;
    BeginDeleteBatch(batch, 0);
    for (int i = 0; i < 3; ++i)
        AppendToDeleteBatch(Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault), batch);
    // Begun with room for 0, the batch gets the full 256 slots on the first append instead of
    // growing one by one.
    EXPECT_EQ(256u, batch.capacity);
    FlushDeleteBatch(batch);
    const DeletionStatistics d = Since(before);
    EXPECT_EQ(1u, d.records);
    EXPECT_EQ(3u, d.freedOnWorker);
    // Shows that flushing the empty batch did not end the worker.
    EXPECT_TRUE(IsDeletionWorkerRunning());
}

// Records every detach request and answers all lookups with nothing, so no object can come back
// through the persistence layer during the test.
class DetachRecordingPersistence : public ObjectPersistenceHooks
{
  public:
    Object* LoadObject(int32_t) override { return nullptr; }
    Object* FindLoadingThreadObject(int32_t) override { return nullptr; }
    Object* PreallocateObjectThreaded(int32_t) override { return nullptr; }
    bool IsObjectAvailable(int32_t) override { return false; }
    bool InstanceIDToFileAndPathID(int32_t, int32_t*, int64_t*) override { return false; }
    bool FileAndPathIDToInstanceID(int32_t, int64_t, int32_t*) override { return false; }
    void MakeObjectUnpersistent(int32_t id, int mode) override
    {
        calls.push_back({id, mode});
        // Clears the flag only if the ID still resolves, so a request for an object that has left
        // the map is recorded and does nothing more.
        if (Object* o = InstanceIDToObjectNoLoad(id))
            o->SetIsPersistent(false);
    }
    std::vector<std::pair<int32_t, int>> calls;
};

TEST_F(DeletionWorkerTest, PersistentObjectsAreDetachedAsDestroyedWhenAppended)
{
    DetachRecordingPersistence hooks;
    // Held in an optional so that the hooks can be uninstalled at a chosen point, before the
    // recorded calls are inspected.
    std::optional<ScopedObjectPersistenceHooks> installed(std::in_place, &hooks);
    Object* persistent = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    persistent->SetIsPersistent(true);
    Object* plain = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t id = persistent->GetInstanceID();
    DeleteBatch batch;
    BeginDeleteBatch(batch, 2);
    AppendToDeleteBatch(persistent, batch);
    AppendToDeleteBatch(plain, batch);
    FlushDeleteBatch(batch);
    // The worker has to finish before the hooks are taken away, so that no batch is still being
    // processed while they change.
    WaitForDeletionWorkerIdle();
    installed.reset();
    // Mode 1: the file also records the object as destroyed, so it is never produced again.
    EXPECT_EQ((std::vector<std::pair<int32_t, int>>{{id, 1}}), hooks.calls);
}

// Outside the fixture because it stops the worker itself, with batches possibly still queued.
TEST(DeletionWorker, StoppingFreesEverythingQueued)
{
    ScopedComponentStandIns standIns;
    StartDeletionWorker();
    const DeletionStatistics before = GetDeletionStatistics();
    for (int i = 0; i < 50; ++i)
    {
        GameObject& root = CreateGameObject("r", {"Camera"});
        CreateGameObject("c", {"Camera"}).QueryTransform()->SetParent(root.QueryTransform());
        DestroyObjectChecked(&root, false);
    }
    // There is no wait before this on purpose. Two game objects of three objects each over 50
    // rounds make 300, and all of them must be freed by the worker before it ends.
    StopDeletionWorker();
    EXPECT_FALSE(IsDeletionWorkerRunning());
    EXPECT_EQ(300u, GetDeletionStatistics().freedOnWorker - before.freedOnWorker);
}

// Needs the state left by tests that stopped their worker, which the assertion confirms first. The
// statistics are read without waiting, since the batch must already be freed when the call
// returns.
TEST(DeletionWorker, WithoutAWorkerBatchesAreFreedAtOnce)
{
    ASSERT_FALSE(IsDeletionWorkerRunning());
    const DeletionStatistics before = GetDeletionStatistics();
    Object* o = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t id = o->GetInstanceID();
    DeleteObjectsByInstanceID(&id, 1);
    const DeletionStatistics now = GetDeletionStatistics();
    EXPECT_EQ(1u, now.freedObjects - before.freedObjects);
    EXPECT_EQ(0u, now.freedOnWorker - before.freedOnWorker);
}

// Hierarchies destroyed on the main thread while the worker frees earlier batches and another
// thread looks objects up through the registry lock.
TEST_F(DeletionWorkerTest, StressDestroyingWhileOtherThreadsLookUp)
{
    std::atomic<bool> stop{false};
    std::atomic<int32_t> probe{0};
    Thread reader;
    // Holds pointers to locals of this test, so the reader must be joined before the function
    // returns.
    struct Shared
    {
        std::atomic<bool>* stop;
        std::atomic<int32_t>* probe;
    } shared{&stop, &probe};
    ASSERT_TRUE(reader.Run(
        [](void* user) -> void*
        {
            Shared* s = static_cast<Shared*>(user);
            while (!s->stop->load())
            {
                LockObjectRegistry();
                // The pointer may be used only while the registry lock is held. Reading the ID
                // touches the object's memory, so freeing it too early could show up as a bad
                // access.
                Object* o = InstanceIDToObjectThreadSafe(s->probe->load(), kInstanceIDResolveThreadSafe);
                if (o != nullptr)
                    (void)o->GetInstanceID();
                UnlockObjectRegistry();
            }
            return nullptr;
        },
        &shared));
    const DeletionStatistics before = GetDeletionStatistics();
    size_t expected = 0;
    for (int round = 0; round < 60; ++round)
    {
        // With 130 children a tree has 131 * 3 = 393 objects and spills over one batch of 256;
        // with 5 it has 18. The large size comes up in 9 of the 60 rounds.
        GameObject& root = MakeTree(round % 7 == 0 ? 130 : 5);
        // Has to be counted before the destruction, while the hierarchy can still be read.
        expected += 3 * (root.QueryTransform()->GetChildrenCount() + 1); // game object, transform, camera
        // Points the reader at a child's transform just before that transform is destroyed, so
        // lookups can meet it alive, going or gone.
        probe.store(root.QueryTransform()->GetChild(0).GetInstanceID());
        DestroyObjectChecked(&root, false);
        std::vector<int32_t> ids;
        for (int i = 0; i < 40; ++i)
            ids.push_back(
                Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault)->GetInstanceID());
        // Mixes the second route into the same worker queue, 40 objects a round.
        DeleteObjectsByInstanceID(ids.data(), ids.size());
        expected += ids.size();
    }
    stop.store(true);
    // Joined before the totals are compared. They come to 9 * 393 + 51 * 18 + 60 * 40 = 6855
    // objects, all freed on the worker.
    reader.WaitForExit(false);
    EXPECT_EQ(expected, Since(before).freedOnWorker);
}
} // namespace
