/*
 * Checks that objects of a reserved class are carved side by side out of one memory block, and
 * that the block is given back at the right time. A test opens a scope, reserves a number of slots
 * per class and produces objects, which then take slots without being told about the scope. A
 * block lives until its scope has closed and its last object is gone. Each test therefore compares
 * the number of live blocks with the number it found at the start.
 */
#include "Runtime/Core/Threads/Thread.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace
{
Object* ProduceOf(const TypeRecord* type)
{
    return Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
}

// Measured in bytes through char pointers, since subtracting Object pointers would count in units
// of Object and not show the real stride.
std::ptrdiff_t Distance(const Object* a, const Object* b)
{
    return reinterpret_cast<const char*>(b) - reinterpret_cast<const char*>(a);
}

enum class FreeOrder
{
    kForward,
    kBackward,
    kShuffled,
};

// Takes the list by value, so reordering does not touch the caller's. The fixed seed gives the
// same shuffle in each run, which keeps a failure repeatable.
void DestroyInOrder(std::vector<Object*> objects, FreeOrder order)
{
    if (order == FreeOrder::kBackward)
        std::reverse(objects.begin(), objects.end());
    else if (order == FreeOrder::kShuffled)
        std::shuffle(objects.begin(), objects.end(), std::mt19937(7));
    for (Object* o : objects)
        DestroySingleObject(o);
}
} // namespace

TEST(ObjectBlocks, EachReservedClassIsCarvedContiguouslyAndOthersAreNot)
{
    const size_t liveBefore = ObjectBlockScope::LiveBlockCount();
    std::vector<Object*> assets, components, loose;
    {
        ObjectBlockScope scope;
        scope.Reserve(TypeOf<TestAsset>(), 4, kMemBaseObject);
        scope.Reserve(TypeOf<RecordingComponent>(), 4, kMemBaseObject);
        // Reserving allocates at once: two classes make two live blocks before any object exists.
        EXPECT_EQ(liveBefore + 2, ObjectBlockScope::LiveBlockCount());
        // Interleaved as a file lists them: each class still lands next to its own kind.
        for (int i = 0; i < 4; ++i)
        {
            assets.push_back(ProduceOf(TypeOf<TestAsset>()));
            components.push_back(ProduceOf(TypeOf<RecordingComponent>()));
            loose.push_back(ProduceOf(TypeOf<InheritingComponent>())); // not reserved
        }
        EXPECT_EQ(4u, scope.CarvedCount(TypeOf<TestAsset>()));
        EXPECT_EQ(4u, scope.CarvedCount(TypeOf<RecordingComponent>()));
        EXPECT_EQ(0u, scope.CarvedCount(TypeOf<InheritingComponent>()));
    }
    for (const std::vector<Object*>* run : {&assets, &components})
    {
        // Neighbours lie one slot apart. A slot is at least the size of the class and less than 32
        // bytes larger, so a class of 100 bytes would allow a stride from 100 to 131. The stride
        // must then be the same along the whole run.
        const std::ptrdiff_t stride = Distance((*run)[0], (*run)[1]);
        EXPECT_GE(stride, static_cast<std::ptrdiff_t>((*run)[0]->GetTypeRecord()->size));
        EXPECT_LT(stride, static_cast<std::ptrdiff_t>((*run)[0]->GetTypeRecord()->size) + 32);
        for (size_t i = 1; i < run->size(); ++i)
            EXPECT_EQ(stride, Distance((*run)[i - 1], (*run)[i]));
    }
    // The scope has closed by now, but its objects are still ordinary ones: found by ID, of the
    // right class and under the label they were reserved with.
    for (Object* o : assets)
    {
        EXPECT_EQ(o, InstanceIDToObjectNoLoad(o->GetInstanceID()));
        EXPECT_TRUE(o->IsDerivedFrom<TestAsset>());
        EXPECT_EQ(kMemBaseObject, o->GetMemoryLabel());
    }
    for (Object* o : components)
        EXPECT_TRUE(o->IsDerivedFrom<RecordingComponent>());
    DestroyInOrder(assets, FreeOrder::kForward);
    DestroyInOrder(components, FreeOrder::kForward);
    DestroyInOrder(loose, FreeOrder::kForward);
    EXPECT_EQ(liveBefore, ObjectBlockScope::LiveBlockCount());
}

// A block goes back only when its last object goes and its scope has closed, whatever the order.
TEST(ObjectBlocks, BlockGoesBackWithItsLastObjectInAnyFreeOrder)
{
    for (FreeOrder order : {FreeOrder::kForward, FreeOrder::kBackward, FreeOrder::kShuffled})
    {
        for (bool freeSomeBeforeClosing : {false, true})
        {
            // Gives each combination its own number from 0 to 5: shuffled order with early frees
            // is 2 * 2 + 1 = 5.
            SCOPED_TRACE(static_cast<int>(order) * 2 + freeSomeBeforeClosing);
            const size_t liveBefore = ObjectBlockScope::LiveBlockCount();
            std::vector<Object*> objects;
            // Held in an optional so that reset can close the scope in the middle of the test,
            // between two groups of frees.
            std::optional<ObjectBlockScope> scope(std::in_place);
            scope->Reserve(TypeOf<TestAsset>(), 16, kMemBaseObject);
            for (int i = 0; i < 16; ++i)
                objects.push_back(ProduceOf(TypeOf<TestAsset>()));
            if (freeSomeBeforeClosing)
            {
                // Eight of the sixteen objects go while the scope is still open. The block must
                // survive that, as it must survive the closing of the scope with the other eight
                // alive.
                std::vector<Object*> early(objects.begin(), objects.begin() + 8);
                objects.erase(objects.begin(), objects.begin() + 8);
                DestroyInOrder(early, order);
            }
            scope.reset();
            EXPECT_EQ(liveBefore + 1, ObjectBlockScope::LiveBlockCount());
            Object* last = objects.back();
            objects.pop_back();
            DestroyInOrder(objects, order);
            EXPECT_EQ(liveBefore + 1, ObjectBlockScope::LiveBlockCount()); // one object still lives
            DestroySingleObject(last);
            EXPECT_EQ(liveBefore, ObjectBlockScope::LiveBlockCount());
        }
    }
}

// A load that stops half way: the slots never taken go back with the block; a block nothing was
// carved from goes back when its scope closes.
TEST(ObjectBlocks, LoadStoppingHalfWayGivesBackTheUntakenSlots)
{
    const size_t liveBefore = ObjectBlockScope::LiveBlockCount();
    std::vector<Object*> made;
    {
        ObjectBlockScope scope;
        scope.Reserve(TypeOf<TestAsset>(), 100, kMemBaseObject);
        scope.Reserve(TypeOf<RecordingComponent>(), 100, kMemBaseObject);
        for (int i = 0; i < 10; ++i)
            made.push_back(ProduceOf(TypeOf<TestAsset>()));
    }
    // Of the two blocks one is left: the ten live assets hold theirs, while the component block,
    // from which nothing was carved, went when the scope closed.
    EXPECT_EQ(liveBefore + 1, ObjectBlockScope::LiveBlockCount());
    DestroyInOrder(made, FreeOrder::kShuffled);
    EXPECT_EQ(liveBefore, ObjectBlockScope::LiveBlockCount());
}

TEST(ObjectBlocks, FullBlockAndOtherLabelsFallBackToOwnAllocations)
{
    const size_t liveBefore = ObjectBlockScope::LiveBlockCount();
    std::vector<Object*> made;
    {
        ObjectBlockScope scope;
        scope.Reserve(TypeOf<TestAsset>(), 3, kMemBaseObject);
        // Has no effect. If it added slots, all five assets below would be carved and the count
        // would be 5 instead of 3.
        scope.Reserve(TypeOf<TestAsset>(), 50, kMemBaseObject); // a class is reserved once
        for (int i = 0; i < 5; ++i)
            made.push_back(ProduceOf(TypeOf<TestAsset>()));
        // The block was reserved under another label, so this object gets its own allocation, like
        // the fourth and fifth asset, which found the block full.
        made.push_back(Object::Produce(TypeOf<TestAsset>(), 0, kMemTest, kCreateObjectDefault));
        EXPECT_EQ(3u, scope.CarvedCount(TypeOf<TestAsset>()));
        EXPECT_EQ(liveBefore + 1, ObjectBlockScope::LiveBlockCount());
    }
    for (Object* o : made)
        EXPECT_EQ(o, InstanceIDToObjectNoLoad(o->GetInstanceID()));
    EXPECT_EQ(kMemTest, made.back()->GetMemoryLabel());
    DestroyInOrder(made, FreeOrder::kBackward);
    EXPECT_EQ(liveBefore, ObjectBlockScope::LiveBlockCount());
}

TEST(ObjectBlocks, InnermostScopeIsUsedAndScopesStayOnTheirThread)
{
    const size_t liveBefore = ObjectBlockScope::LiveBlockCount();
    std::vector<Object*> made;
    {
        ObjectBlockScope outer;
        outer.Reserve(TypeOf<TestAsset>(), 4, kMemBaseObject);
        {
            ObjectBlockScope inner;
            inner.Reserve(TypeOf<TestAsset>(), 4, kMemBaseObject);
            made.push_back(ProduceOf(TypeOf<TestAsset>()));
            EXPECT_EQ(1u, inner.CarvedCount(TypeOf<TestAsset>()));
            EXPECT_EQ(0u, outer.CarvedCount(TypeOf<TestAsset>()));
        }
        // With the inner scope closed, the outer one serves the class again. Its count is still 0
        // at this point, because the first asset came from the inner block.
        made.push_back(ProduceOf(TypeOf<TestAsset>()));
        EXPECT_EQ(1u, outer.CarvedCount(TypeOf<TestAsset>()));
        // Another thread's objects never come from this thread's scope.
        Thread other;
        Object* fromOther = nullptr;
        ASSERT_TRUE(other.Run(
            [](void* user) -> void*
            {
                *static_cast<Object**>(user) =
                    Object::Produce(TypeOf<TestAsset>(), 300000001, kMemBaseObject, kCreateObjectDefault);
                return nullptr;
            },
            &fromOther));
        // The thread must have ended before its result is read, since fromOther is a plain
        // variable without any other synchronisation.
        other.WaitForExit(false);
        ASSERT_NE(nullptr, fromOther);
        EXPECT_EQ(1u, outer.CarvedCount(TypeOf<TestAsset>()));
        made.push_back(fromOther);
    }
    DestroyInOrder(made, FreeOrder::kShuffled);
    EXPECT_EQ(liveBefore, ObjectBlockScope::LiveBlockCount());
}

// Objects of one block freed on several threads at once while the producing thread closes its
// scope and opens the next: each block goes back exactly once (run under the thread checker).
TEST(ObjectBlocks, StressObjectsOfOneBlockFreedOnSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 64;
    constexpr int kRounds = 40;
    const size_t liveBefore = ObjectBlockScope::LiveBlockCount();
    struct Shared
    {
        // Starts below the first round, so the workers wait until round 0 has been published.
        std::atomic<int> round{-1};
        std::atomic<int> done{0};
        Object* objects[kThreads][kPerThread] = {};
    } shared;
    struct Worker
    {
        Shared* shared;
        int index;
        Thread thread;
    } workers[kThreads];
    for (int w = 0; w < kThreads; ++w)
    {
        workers[w].shared = &shared;
        workers[w].index = w;
        ASSERT_TRUE(workers[w].thread.Run(
            [](void* user) -> void*
            {
                Worker* self = static_cast<Worker*>(user);
                for (int round = 0; round < kRounds; ++round)
                {
                    // Pairs with the release store of the producing thread: once a worker sees the
                    // round, it also sees the object pointers written before it.
                    while (self->shared->round.load(std::memory_order_acquire) < round)
                        std::this_thread::yield();
                    // Loading-thread objects: never entered into the map.
                    for (Object*& o : self->shared->objects[self->index])
                    {
                        // These objects were produced unregistered, so they are torn down and
                        // deleted in two explicit steps.
                        Object::TearDown(o);
                        Object::DeleteAfterTearDown(o);
                        o = nullptr;
                    }
                    self->shared->done.fetch_add(1, std::memory_order_acq_rel);
                }
                return nullptr;
            },
            &workers[w]));
    }
    for (int round = 0; round < kRounds; ++round)
    {
        {
            ObjectBlockScope scope;
            scope.Reserve(TypeOf<TestAsset>(), kThreads * kPerThread, kMemBaseObject);
            // The first object gets 200000003, since the step is added before use. Each round uses
            // the same IDs again, which is possible because the objects are not entered into the
            // map.
            int32_t id = 200000001;
            for (auto& list : shared.objects)
                for (Object*& o : list)
                    o = Object::Produce(TypeOf<TestAsset>(), id += 2, kMemBaseObject, kCreateObjectFromNonMainThread);
            shared.round.store(round, std::memory_order_release);
            // The scope closes while the workers free its objects.
        }
        // Each worker adds one per round, so round 0 ends at 4 and round 39 at 160. Without this
        // wait the next round would overwrite pointers the workers are still clearing.
        while (shared.done.load(std::memory_order_acquire) < (round + 1) * kThreads)
            std::this_thread::yield();
    }
    for (Worker& w : workers)
        w.thread.WaitForExit(false);
    EXPECT_EQ(liveBefore, ObjectBlockScope::LiveBlockCount());
}
