/*
 * Checks the threading base of the runtime: a recursive mutex, the thread wrapper, the notion of a
 * main thread, a platform semaphore and reference-counted objects shared between threads. Thread
 * functions report through structures or globals that the test reads after the thread has ended.
 * Destruction is observed through a global counter, which the object tests reset before they
 * create anything. The deferred-retain tests collect references in a local table and compare the
 * objects' counts once Flush has settled them.
 */
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock()); // the owner may lock again
    bool otherGotIt = true;
    // The temporary thread is joined in the same statement, so the plain bool is free of races.
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    mutex.Unlock();
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt); // still held once
    mutex.Unlock();
    std::thread(
        [&]
        {
            // A thread that gets the mutex has to release it itself before it ends; otherwise it
            // would stay locked for the wait below.
            otherGotIt = mutex.TryLock();
            if (otherGotIt)
                mutex.Unlock();
        })
        .join();
    EXPECT_TRUE(otherGotIt);
    // Nobody holds the mutex any more, so this has to return at once.
    mutex.WaitForRelease();
}

TEST(Mutex, GuardsACounterAcrossThreads)
{
    Mutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    Mutex::AutoLock lock(mutex);
                    // Locking again in the same scope would deadlock a mutex that is not
                    // recursive. The two guards unlock in reverse order, and the outer one frees
                    // the mutex.
                    Mutex::AutoLock again(mutex);
                    ++counter;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}

namespace
{
// Filled in by the new thread and read by the test after WaitForExit, so it needs no lock. It must
// outlive the thread.
struct NameProbe
{
    char name[32] = "";
    bool hadTempAllocator = false;
    Thread* self = nullptr;
};

void* ReadNameAndTempAllocator(void* data)
{
    NameProbe* probe = static_cast<NameProbe*>(data);
    pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
    probe->hadTempAllocator = GetMemoryManager().GetAllocatorForLabel(kMemTempAlloc)->IsAvailable();
    // Goes through one allocation and release in temp memory on the new thread, beyond asking
    // whether the allocator is available.
    void* block = MallocWithLabel(1000, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    FreeWithLabel(block, kMemTempAlloc);
    return reinterpret_cast<void*>(7);
}

// Ends only when quit is signalled, so a test that starts it must call WaitForExit(true) or it
// would wait forever.
void* WaitForQuit(void* data)
{
    Thread* thread = static_cast<Thread*>(data);
    while (!thread->IsQuitSignaled())
        SleepSeconds(0.0005);
    return nullptr;
}

pthread_t g_SelfJoiningThread;

void* JoinSelf(void* data)
{
    // The failed self-join drops the handle; the test joins the thread through this copy.
    g_SelfJoiningThread = pthread_self();
    static_cast<Thread*>(data)->WaitForExit(false);
    return nullptr;
}
} // namespace

TEST(Thread, NamedThreadsGetTheirNameCutTo15CharactersAndATempAllocator)
{
    NameProbe probe;
    Thread thread;
    thread.SetName("BatchDeleteObjects");
    ASSERT_TRUE(thread.Run(&ReadNameAndTempAllocator, &probe, 0));
    thread.WaitForExit();
    // Linux thread names hold 15 characters and a terminating null, so the 18-character name loses
    // its last three.
    EXPECT_STREQ(probe.name, "BatchDeleteObje");
    EXPECT_TRUE(probe.hadTempAllocator);
    EXPECT_FALSE(thread.IsRunning());

    // The same object runs again after the join, with a stack size of its own.
    thread.SetName("Loader");
    ASSERT_TRUE(thread.Run(&ReadNameAndTempAllocator, &probe, 256 * 1024));
    thread.WaitForExit();
    EXPECT_STREQ(probe.name, "Loader");
}

TEST(Thread, QuitIsSignalledByWaitForExit)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(&WaitForQuit, &thread, 0));
    EXPECT_TRUE(thread.IsRunning());
    // Passing true signals quit before joining; WaitForQuit has no other way out.
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    thread.WaitForExit(true); // nothing left to join
}

TEST(Thread, JoiningItselfIsReported)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's runtime aborts on a thread joining itself";
#endif
    // Capturing starts before the thread does, so its messages cannot slip past.
    ConsoleCapture capture;
    Thread thread;
    thread.SetName("Selfish");
    ASSERT_TRUE(thread.Run(&JoinSelf, &thread, 0));
    // Wait until the thread finished its own (failing) join, then join it for real.
    while (thread.IsRunning())
        SleepSeconds(0.0005);
    EXPECT_TRUE(capture.Contains("***Thread 'Selfish' tried to join itself!***"));
    EXPECT_TRUE(capture.Contains("Error joining threads: "));
    // The wrapper no longer has a handle, so the test must join through the saved copy for the
    // thread's resources to be given back.
    pthread_join(g_SelfJoiningThread, nullptr);
}

namespace
{
void* Nothing(void*)
{
    return nullptr;
}

// Runs in a child process, because it lowers the address-space limit for the whole process.
void FailedStartChild()
{
    // Leave no room for a new thread's stack.
    rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    // The first number in statm is the total virtual size in pages, the second the resident part.
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    CHILD_CHECK(statm != nullptr && fscanf(statm, "%ld %ld", &pages, &resident) == 2);
    fclose(statm);
    // The limit becomes the present size plus 16 MB, so the stack of 512 MB requested below cannot
    // be mapped and the start must fail. Only the soft limit changes, which needs no privilege.
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(getpagesize()) + 16 * 1024 * 1024;
    CHILD_CHECK(setrlimit(RLIMIT_AS, &limit) == 0);
    ConsoleCapture capture;
    Thread thread;
    thread.SetName("Worker");
    CHILD_CHECK(!thread.Run(&Nothing, nullptr, 512u * 1024u * 1024u));
    CHILD_CHECK(!thread.IsRunning());
    CHILD_CHECK(capture.Contains("Could not start thread 'Worker'"));
    thread.WaitForExit(); // must not hang or join garbage
    // Leaves without exit handlers or static destructors; code 0 is what the parent expects as
    // success.
    _exit(0);
}
} // namespace

TEST(Thread, FailedStartIsReportedAsFailure)
{
    // A fresh process: earlier tests' threads make forking unsafe (and ThreadSanitizer refuses).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FailedStartChild(), ::testing::ExitedWithCode(0), "");
}

TEST(Thread, SchedulingPriorityFollowsTheEngineLevels)
{
    // The results show the argument order: level, normal, lowest, highest. Below normal lies
    // halfway between normal and lowest: (31 + 15) / 2 = 23.
    EXPECT_EQ(ComputeSchedulingPriority(kBelowNormalPriority, 31, 15, 47), 23);
    EXPECT_EQ(ComputeSchedulingPriority(kHighPriority, 31, 15, 47), 47);
    EXPECT_EQ(ComputeSchedulingPriority(kNormalPriority, 31, 15, 47), 31);
    EXPECT_EQ(ComputeSchedulingPriority(kLowPriority, 31, 15, 47), 15);
    // The raw level 3 yields the lowest value as well.
    EXPECT_EQ(ComputeSchedulingPriority(3, 31, 15, 47), 15);
    // Under SCHED_OTHER the range is 0..0: priority changes are no-ops.
    Thread thread;
    thread.SetPriority(kBelowNormalPriority);
    ASSERT_TRUE(thread.Run(&WaitForQuit, &thread, 0));
    // The level is set once before the start and once while running; GetPriority returns the
    // requested level even where the scheduler cannot act on it.
    thread.SetPriority(kHighPriority);
    EXPECT_EQ(thread.GetPriority(), kHighPriority);
    thread.WaitForExit(true);
}

TEST(Thread, MainThreadIsKnown)
{
    EXPECT_TRUE(IsMainThread());
    // Starts with the wrong answer, so the expectation also fails if the thread wrote nothing.
    bool otherIsMain = true;
    std::thread([&] { otherIsMain = IsMainThread(); }).join();
    EXPECT_FALSE(otherIsMain);
}

// Each thread keeps its answer; naming another main thread changes every thread's answer, also for
// threads that asked before. Several threads ask at once while the main thread is renamed.
TEST(Thread, MainThreadAnswersFollowTheRecordedMainThread)
{
    const ThreadID main = GetMainThreadID();
    std::atomic<bool> stop{false};
    // Adds up the yes answers of four threads that are never named main, so it must still be 0 at
    // the end, rename included.
    std::atomic<int> askedAsMain{0};
    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t)
        askers.emplace_back(
            [&]
            {
                while (!stop.load())
                    askedAsMain += IsMainThread() ? 1 : 0;
            });
    std::atomic<bool> otherAsks{false};
    std::atomic<bool> otherAnswer{false};
    std::atomic<bool> renamed{false};
    std::thread other(
        [&]
        {
            // Asking once before the rename matters: it gives the thread an old answer that the
            // rename must override.
            EXPECT_FALSE(IsMainThread());
            otherAsks = true;
            while (!renamed.load())
                std::this_thread::yield();
            otherAnswer = IsMainThread();
        });
    while (!otherAsks.load())
        std::this_thread::yield();
    {
        // Names the other thread as main and puts the previous one back at the end of this block.
        // The handle must be read before the join, after which it no longer identifies a thread.
        ScopedGlobal<ThreadID> named(&SetMainThreadID, other.native_handle(), main);
        EXPECT_FALSE(IsMainThread());
        renamed = true;
        // Joined inside the block, so that its second question is asked while it is still the
        // recorded main thread.
        other.join();
        EXPECT_TRUE(otherAnswer.load());
    }
    EXPECT_TRUE(IsMainThread());
    stop = true;
    for (std::thread& t : askers)
        t.join();
    EXPECT_EQ(askedAsMain.load(), 0);
}

TEST(PlatformSemaphore, CountsSignalsAndResetDropsThem)
{
    PlatformSemaphore semaphore;
    CreateDispatchSemaphore(&semaphore);
    SignalDispatchSemaphore(&semaphore);
    SignalDispatchSemaphore(&semaphore);
    WaitDispatchSemaphore(&semaphore);
    WaitDispatchSemaphore(&semaphore);
    int value = -1;
    // Reads the underlying POSIX count directly: two signals and two waits leave 0.
    sem_getvalue(&semaphore.semaphore, &value);
    EXPECT_EQ(value, 0);

    // A third wait blocks until the next signal.
    std::atomic<bool> woke{false};
    std::thread waiter(
        [&]
        {
            WaitDispatchSemaphore(&semaphore);
            woke = true;
        });
    SignalDispatchSemaphore(&semaphore);
    waiter.join();
    EXPECT_TRUE(woke.load());

    SignalDispatchSemaphore(&semaphore);
    // One signal is pending here; the reset discards it, so the count goes from 1 to 0.
    ResetDispatchSemaphore(&semaphore);
    sem_getvalue(&semaphore.semaphore, &value);
    EXPECT_EQ(value, 0);
    DestroyDispatchSemaphore(&semaphore);
    DestroyDispatchSemaphore(&semaphore); // a second destroy does nothing
}

namespace
{
// Atomic because the last release, and with it the destructor, may run on any thread.
std::atomic<int> g_Destroyed{0};

struct Shared : ThreadSharedObject
{
    ~Shared() override { ++g_Destroyed; }
};

// Its virtual table pointer and the padding occupy the front of a derived object, which pushes a
// base listed after it away from the start of the block.
struct Mixin
{
    virtual ~Mixin() {}
    long padding = 0;
};

// The shared base is not the first base: the block starts elsewhere.
struct SharedSecond : Mixin, ThreadSharedObject
{
    ~SharedSecond() override { ++g_Destroyed; }
};

// Leaves priority and scene activation to the base class, whose defaults are tested below.
struct Operation : AsyncOperation
{
    bool IsDone() override { return true; }
    float GetProgress() override { return 1; }
    ~Operation() override { ++g_Destroyed; }
};
} // namespace

TEST(ThreadSharedObject, TheLastOfSeveralHoldersDestroysOnce)
{
    for (int round = 0; round < 200; ++round)
    {
        g_Destroyed = 0;
        Shared* shared = TARVO_NEW(Shared, kMemDefault)();
        // A new object starts with one reference, so this makes two, one for each thread.
        // Whichever releases last destroys the object.
        shared->Retain();
        std::thread a([shared] { shared->Release(kMemDefault); });
        std::thread b([shared] { shared->Release(kMemDefault); });
        a.join();
        b.join();
        ASSERT_EQ(g_Destroyed.load(), 1);
    }
    g_Destroyed = 0;
    SharedSecond* second = TARVO_NEW(SharedSecond, kMemBaseObject)();
    BaseAllocator* owner = GetMemoryManager().GetAllocatorForLabel(kMemBaseObject);
    // Taken after the allocation, so a correct release must lower it by exactly one.
    const int count = owner->GetAllocationCount();
    // The pointer passed here is not the start of the block, yet the whole block has to go back to
    // its allocator.
    static_cast<ThreadSharedObject*>(second)->Release(kMemBaseObject);
    EXPECT_EQ(g_Destroyed.load(), 1);
    EXPECT_EQ(owner->GetAllocationCount(), count - 1);
}

// After Flush every take not given back is one reference, however many objects share the table
// (more than it holds retain per take), and an object whose takes were all given back loses the
// thread's reference there.
TEST(DeferredRetains, EveryTakeKeptIsOneReferenceAfterFlush)
{
    // The expected count is the owner's reference plus takes minus drops: {3, 50, 7} gives 1 + 50
    // - 7 = 44, and {8, 2, 2} falls back to 1.
    struct Case
    {
        int objects, takes, drops;
    };
    const Case cases[] = {{1, 1, 0}, {3, 50, 7}, {8, 2, 2}, {40, 5, 1}, {40, 3, 3}, {100, 1, 0}};
    for (const Case& c : cases)
    {
        g_Destroyed = 0;
        std::vector<Shared*> objects;
        for (int o = 0; o < c.objects; ++o)
            objects.push_back(TARVO_NEW(Shared, kMemDefault)());
        DeferredRetains retains;
        // Goes round all objects for each take, so with 40 objects the table meets 39 others
        // before it sees the same one again.
        for (int t = 0; t < c.takes; ++t)
            for (Shared* object : objects)
                retains.Take(object, kMemDefault);
        // A null object is accepted and adds no reference.
        retains.Take(nullptr, kMemDefault);
        for (int d = 0; d < c.drops; ++d)
            for (Shared* object : objects)
                retains.Drop(object, kMemDefault);
        retains.Flush();
        EXPECT_EQ(0, retains.GetObjectCount());
        for (Shared* object : objects)
            ASSERT_EQ(1 + c.takes - c.drops, object->GetRefCount()) << c.objects << " objects, " << c.takes;
        // Gives back exactly the references counted above; the last one destroys the object.
        for (Shared* object : objects)
            for (int r = 0; r < 1 + c.takes - c.drops; ++r)
                object->Release(kMemDefault);
        EXPECT_EQ(c.objects, g_Destroyed.load());
    }
}

// From its first take an object outlives its owner's release; Flush hands it on or, when every
// take was given back, destroys it.
TEST(DeferredRetains, AnObjectOutlivesItsOwnerUntilFlush)
{
    for (const int kept : {0, 1, 3})
    {
        g_Destroyed = 0;
        Shared* object = TARVO_NEW(Shared, kMemDefault)();
        DeferredRetains retains;
        for (int t = 0; t < 3; ++t)
            retains.Take(object, kMemDefault);
        // The object had two references, the owner's and one held by the table for its three
        // takes. One remains, which is why the count below is 1 whatever the value of kept.
        object->Release(kMemDefault); // the owner lets go mid-use
        for (int d = kept; d < 3; ++d)
            retains.Drop(object, kMemDefault);
        EXPECT_EQ(0, g_Destroyed.load());
        EXPECT_EQ(1, object->GetRefCount());
        retains.Flush();
        // With nothing kept, Flush drops the last reference and destroys the object; otherwise the
        // kept takes become real references, released below.
        EXPECT_EQ(kept == 0 ? 1 : 0, g_Destroyed.load()) << kept;
        for (int r = 0; r < kept; ++r)
            object->Release(kMemDefault);
        EXPECT_EQ(1, g_Destroyed.load()) << kept;
    }
}

// Run under the tsan preset: threads take and give back references on the same objects through
// tables of their own while the owner retains and releases; the counts come out exact.
TEST(DeferredRetains, ThreadsSharingObjectsStress)
{
    g_Destroyed = 0;
    std::vector<Shared*> objects;
    for (int o = 0; o < 6; ++o)
        objects.push_back(TARVO_NEW(Shared, kMemDefault)());
    constexpr int kThreads = 4, kRounds = 50, kTakes = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&objects, t]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    DeferredRetains retains;
                    // Objects are picked by (i + t) % 6, so threads start on different ones. The
                    // drops cover i from 0 to 99 and the plain releases 100 to 199, which together
                    // match the takes: for thread 0 and object 0, 34 takes against 17 drops and 17
                    // releases.
                    for (int i = 0; i < kTakes; ++i)
                        retains.Take(objects[static_cast<size_t>((i + t) % 6)], kMemDefault);
                    for (int i = 0; i < kTakes / 2; ++i)
                        retains.Drop(objects[static_cast<size_t>((i + t) % 6)], kMemDefault);
                    // Must come before the plain releases, since until then the kept takes are not
                    // yet in the objects' own counts.
                    retains.Flush();
                    // What the holders kept, released the plain way.
                    for (int i = kTakes / 2; i < kTakes; ++i)
                        objects[static_cast<size_t>((i + t) % 6)]->Release(kMemDefault);
                }
            });
    for (int i = 0; i < 20000; ++i)
    {
        Shared* object = objects[static_cast<size_t>(i % 6)];
        // Changes the same counts directly while the tables flush; the owner's first reference
        // keeps the objects alive throughout.
        object->Retain();
        object->Release(kMemDefault);
    }
    for (std::thread& thread : threads)
        thread.join();
    // Only the reference from creation is left; any lost or doubled update would show here.
    for (Shared* object : objects)
        EXPECT_EQ(1, object->GetRefCount());
    EXPECT_EQ(0, g_Destroyed.load());
    for (Shared* object : objects)
        object->Release(kMemDefault);
    EXPECT_EQ(6, g_Destroyed.load());
}

TEST(ThreadSharedObject, AsyncOperationDefaults)
{
    g_Destroyed = 0;
    Operation* operation = new Operation;
    EXPECT_EQ(operation->GetPriority(), 0);
    // The base class ignores the new priority, and likewise the request to disallow scene
    // activation below.
    operation->SetPriority(5);
    EXPECT_EQ(operation->GetPriority(), 0);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->SetAllowSceneActivation(false);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->Retain();
    // Undoes the Retain and leaves the reference from creation, so the object survives until the
    // second release.
    operation->Release();
    EXPECT_EQ(g_Destroyed.load(), 0);
    operation->Release();
    EXPECT_EQ(g_Destroyed.load(), 1);
}
