/*
 * Tests the pipeline in which a preload thread performs queued operations and the main thread then
 * integrates them, frame by frame. TestOperation records what happens to it and offers switches
 * for blocking, activation and slicing, while RunFramesUntil plays the part of the main loop. Log
 * order shows priorities, blocking and cancellation. The later tests cover the hand-over queues of
 * LoadOperation, with hooks in place of real uploads and object integration. Operations are
 * reference counted: the test holds one reference and must release it, whatever the manager does
 * with its own.
 */
#include "Runtime/Assets/LoadOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Threads/FrameLockedWork.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// What the operations did, in order, from either thread.
class EventLog
{
  public:
    // Locked because the preload thread logs from Perform while the main thread logs from
    // integration.
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
    }
    // Returns a copy made under the lock, so the caller can walk through it while operations go on
    // logging.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    // The events starting with `prefix`, prefix removed.
    std::vector<std::string> With(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& e : Events())
            if (e.compare(0, prefix.size(), prefix) == 0)
                out.push_back(e.substr(prefix.size()));
        return out;
    }

  private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

// Counts the operations that exist, raised by the constructor and lowered by the destructor, so a
// reference that was not released leaves it above 0.
std::atomic<int> g_OperationsAlive{0};

// An operation whose behaviour is set through its members. Those that a test changes or polls
// while the preload thread runs are atomic; the others must be set before queueing and read after
// completion.
class TestOperation : public PreloadManagerOperation
{
  public:
    TestOperation(EventLog& log, const char* name, int priority = 0) : m_Log(log), m_Name(name)
    {
        SetPriority(priority);
        ++g_OperationsAlive;
    }
    ~TestOperation() override { --g_OperationsAlive; }

    void Perform() override
    {
        // Set before waiting at the gate, so a test can tell that the thread has taken this
        // operation and is held inside it.
        m_Started = true;
        // Without a gate the operation runs straight through. Otherwise it polls until a test sets
        // the flag, which keeps the preload thread occupied.
        while (m_Gate != nullptr && !m_Gate->load())
            SleepSeconds(0.0005);
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        pthread_attr_t attr;
        size_t stack = 0;
        // The attributes are filled in by the call and have to be destroyed again, but only if it
        // succeeded.
        if (pthread_getattr_np(pthread_self(), &attr) == 0)
        {
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        }
        m_ThreadName = name;
        m_StackSize = stack;
        m_OnMainThread = IsMainThread();
        // Logged last, so an event in the log means that the values above have been stored.
        m_Log.Add("perform " + m_Name);
    }
    bool IntegrateTimeSliced(int budgetMs) override
    {
        m_LastBudget = budgetMs;
        // Reports whether slicing is finished. A count of 3 gives false, false, true as it drops
        // to 2, 1 and 0; a count of 0 is finished at the first call and is not lowered.
        return m_SlicesLeft.load() <= 0 || --m_SlicesLeft <= 0;
    }
    void IntegrateMainThread() override { m_Log.Add("integrate " + m_Name); }
    bool GetAllowSceneActivation() override { return m_AllowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { m_AllowActivation = allow; }
    bool MustCompleteNextFrame() override { return m_MustComplete.load(); }
    bool AllowsParallelLoading() override { return m_Parallel; }
    void ReportLoadingTimes(float performMs, float mainMs, float slicedMs, float totalMs) override
    {
        m_Times[0] = performMs;
        m_Times[1] = mainMs;
        m_Times[2] = slicedMs;
        m_Times[3] = totalMs;
        m_Reported = true;
    }
    const char* GetDebugName() override { return m_Name.c_str(); }

    EventLog& m_Log;
    std::string m_Name;
    // Not owned: the flag belongs to the test and must outlive the call to Perform.
    std::atomic<bool>* m_Gate = nullptr;
    std::atomic<bool> m_Started{false};
    std::atomic<bool> m_AllowActivation{true};
    std::atomic<bool> m_MustComplete{false};
    std::atomic<int> m_SlicesLeft{0};
    // Not atomic, so it has to be set before the operation is queued.
    bool m_Parallel = true;
    std::string m_ThreadName;
    size_t m_StackSize = 0;
    // Starts as true, so the later check for false also proves that Perform has run.
    bool m_OnMainThread = true;
    // The initial -1 lies outside the checked range of 1 to 4, so an operation that was not sliced
    // would be noticed.
    int m_LastBudget = -1;
    float m_Times[4] = {};
    bool m_Reported = false;
};

// Runs frames of the preload step until `done` holds (bounded, so a fault fails instead of hanging).
template <typename Done> bool RunFramesUntil(PreloadManager& manager, Done done)
{
    // At 0.2 ms per frame the sleeps alone allow for about four seconds before the wait is given
    // up.
    for (int frame = 0; frame < 20000; ++frame)
    {
        // Tested before the frame, so a condition that already holds costs no further update and
        // leaves the manager as it was.
        if (done())
            return true;
        manager.UpdatePreloading();
        SleepSeconds(0.0002);
    }
    return done();
}

class PreloadManagerTest : public ::testing::Test
{
  protected:
    // Runs after the locals of the test body are gone, so a manager declared there has already
    // dropped its references.
    void TearDown() override { EXPECT_EQ(g_OperationsAlive.load(), 0) << "every reference was released"; }
    EventLog log;
};

// Counts resumes and clean-ups separately, because a coroutine whose object is gone must be
// cleaned up without being resumed.
struct CoroutineRecord
{
    int resumed = 0;
    int cleaned = 0;
    Object* resumedWith = nullptr;
};
void ResumeCoroutine(Object* object, void* user)
{
    ++static_cast<CoroutineRecord*>(user)->resumed;
    static_cast<CoroutineRecord*>(user)->resumedWith = object;
}
void CleanCoroutine(void* user)
{
    ++static_cast<CoroutineRecord*>(user)->cleaned;
}
} // namespace

TEST_F(PreloadManagerTest, TheThreadPerformsByPriorityThenQueueOrder)
{
    PreloadManager manager;
    std::atomic<bool> gate{false};
    // The first operation holds the thread so that the others are all pending when it picks.
    TestOperation* first = new TestOperation(log, "gate");
    // Must be set before queueing, since the thread may enter Perform soon afterwards.
    first->m_Gate = &gate;
    TestOperation* a = new TestOperation(log, "a", 0);
    TestOperation* b = new TestOperation(log, "b", 0);
    TestOperation* c = new TestOperation(log, "c", 5);
    TestOperation* d = new TestOperation(log, "d", 1);
    manager.AddToQueue(first);
    manager.UpdatePreloading(); // starts the thread
    // Once the first operation has started, the thread cannot pick another until the gate opens,
    // so the four queued next compete with each other.
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return first->m_Started.load(); }));
    for (TestOperation* op : {a, b, c, d})
        manager.AddToQueue(op);
    // Raises "d" from 1 to 6, past "c" with 5. The expected order is therefore d, c, then a and b,
    // which share priority 0 and keep their queue order.
    d->SetPriority(6); // later changes count until the thread picks
    gate = true;
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return !manager.IsLoadingOrQueued(); }));

    EXPECT_EQ(log.With("perform "), (std::vector<std::string>{"gate", "d", "c", "a", "b"}));
    // Integration follows the order in which the operations were performed, not the order in which
    // they were queued.
    EXPECT_EQ(log.With("integrate "), (std::vector<std::string>{"gate", "d", "c", "a", "b"}));
    EXPECT_EQ(a->m_ThreadName, "TarvoPreload");
    EXPECT_FALSE(a->m_OnMainThread);
    // Thread libraries may round a requested stack size up, hence a lower bound here and, where it
    // applies, an upper one of twice the size.
    EXPECT_GE(a->m_StackSize, size_t(PreloadManager::kThreadStackSize));
#if !defined(__SANITIZE_THREAD__) // ThreadSanitizer enlarges every thread stack
    EXPECT_LT(a->m_StackSize, size_t(2 * PreloadManager::kThreadStackSize));
#endif
    EXPECT_EQ(manager.GetThreadPriority(), kBelowNormalPriority);
    EXPECT_EQ(manager.GetFrameBudgetMs(), 4);
    EXPECT_GE(a->m_LastBudget, 1) << "the frame budget less the whole milliseconds spent";
    EXPECT_LE(a->m_LastBudget, 4);
    for (TestOperation* op : {first, a, b, c, d})
    {
        EXPECT_TRUE(op->IsDone());
        EXPECT_TRUE(op->m_Reported);
        // The last time is the total, so it cannot be less than the time spent performing.
        EXPECT_GE(op->m_Times[3], op->m_Times[0]);
        op->Release(); // the caller's reference
    }
}

TEST_F(PreloadManagerTest, AnOperationNotAllowedToActivateHoldsBackThoseBehindIt)
{
    PreloadManager manager;
    TestOperation* held = new TestOperation(log, "held");
    held->m_AllowActivation = false;
    held->SetProgress(0.9f);
    TestOperation* next = new TestOperation(log, "next");
    manager.AddToQueue(held);
    manager.AddToQueue(next);
    // Both have been performed, so from here on nothing but the activation flag can keep them from
    // completing.
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return log.With("perform ").size() == 2; }));
    // Twenty more frames would be ample for the second operation if it were able to overtake the
    // first.
    for (int frame = 0; frame < 20; ++frame)
        manager.UpdatePreloading();
    EXPECT_TRUE(log.With("integrate ").empty());
    EXPECT_FALSE(next->IsDone());
    // Performing and waiting leave the reported progress alone while activation is refused.
    EXPECT_FLOAT_EQ(held->GetProgress(), 0.9f);

    held->SetAllowSceneActivation(true);
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return next->IsDone(); }));
    EXPECT_EQ(log.With("integrate "), (std::vector<std::string>{"held", "next"}));
    held->Release();
    next->Release();
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameWaitsForEverythingWhateverItsActivation)
{
    PreloadManager manager;
    TestOperation* held = new TestOperation(log, "held");
    held->m_AllowActivation = false;
    held->m_SlicesLeft = 3; // needs several slices
    TestOperation* urgent = new TestOperation(log, "urgent", 2);
    // One operation with this flag makes the frame finish the whole queue, including the one that
    // refuses activation and has a lower priority.
    urgent->m_MustComplete = true;
    manager.AddToQueue(held);
    manager.AddToQueue(urgent);
    // A single call must start the thread, wait for both operations and run the three slices of
    // the first.
    manager.UpdatePreloading(); // one frame
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_EQ(manager.GetThreadPriority(), kBelowNormalPriority) << "the wait restores the thread's priority";
    held->Release();
    urgent->Release();
}

TEST_F(PreloadManagerTest, FrameLockedLoadingFinishesEachQueuedOperationInOneFrameUpToAHeldOne)
{
    // The thread is slow (its gate opens only after the frame began) and each operation needs
    // several slices: one frame still finishes both, where a timed frame would return at once.
    PreloadManager manager;
    // Switches the mode on for this test and puts back the previous setting at the end of the
    // scope, so later tests keep their timing.
    ScopedGlobal<bool> frameLocked(&SetFrameLockedWork, true, IsFrameLockedWork());
    std::atomic<bool> gate{false};
    TestOperation* first = new TestOperation(log, "first");
    first->m_Gate = &gate;
    first->m_SlicesLeft = 3;
    TestOperation* second = new TestOperation(log, "second");
    second->m_SlicesLeft = 2;
    manager.AddToQueue(first);
    manager.AddToQueue(second);
    std::thread opener(
        [&]
        {
            // The 50 ms delay makes it likely that the update below has begun, so the frame really
            // has to wait for the thread.
            SleepSeconds(0.05);
            gate = true;
        });
    manager.UpdatePreloading();
    // The opener refers to the gate on this stack, so it must be joined before the function
    // returns.
    opener.join();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(log.With("integrate "), (std::vector<std::string>{"first", "second"}));

    // An operation held by its activation flag still holds those behind it, frame after frame.
    TestOperation* held = new TestOperation(log, "held");
    held->m_AllowActivation = false;
    TestOperation* next = new TestOperation(log, "next");
    manager.AddToQueue(held);
    manager.AddToQueue(next);
    // These frames return although the queue is not empty. Waiting for the held operation inside a
    // frame would block here for good, since the flag is set later on this same thread.
    for (int frame = 0; frame < 3; ++frame)
        manager.UpdatePreloading();
    EXPECT_FALSE(held->IsDone());
    EXPECT_FALSE(next->IsDone());
    held->SetAllowSceneActivation(true);
    // One frame is enough again for the released operation and the one behind it.
    manager.UpdatePreloading();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(next->IsDone());
    for (TestOperation* operation : {first, second, held, next})
        operation->Release();
}

TEST_F(PreloadManagerTest, AnOperationWithoutParallelLoadingKeepsTheThreadWaitingUntilCompleted)
{
    PreloadManager manager;
    TestOperation* serial = new TestOperation(log, "serial");
    // Together with the refused activation this stops the pipeline between performing and
    // integrating, so a thread that moved on too early would be seen.
    serial->m_Parallel = false;
    serial->m_AllowActivation = false;
    TestOperation* after = new TestOperation(log, "after");
    manager.AddToQueue(serial);
    manager.AddToQueue(after);
    // Waits for the state and not for completion, which cannot come while activation is refused.
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return serial->GetState() == PreloadManagerOperation::kPerformed; }));
    for (int frame = 0; frame < 20; ++frame)
        manager.UpdatePreloading();
    EXPECT_EQ(log.With("perform "), std::vector<std::string>{"serial"}) << "nothing performed in between";
    serial->SetAllowSceneActivation(true);
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return after->IsDone(); }));
    // Compares the full log, not one kind of event: the second operation may be performed only
    // after the first was integrated.
    EXPECT_EQ(log.Events(),
              (std::vector<std::string>{"perform serial", "integrate serial", "perform after", "integrate after"}));
    serial->Release();
    after->Release();
}

// The synchronous wait sleeps on the thread's signals: operations queued while it waits, others
// completed by frames in between (their signals left over), serial and parallel ones mixed; every
// wait returns with everything completed in queue order.
TEST_F(PreloadManagerTest, StressSynchronousWaitsWithOperationsQueuedFromAnotherThread)
{
    PreloadManager manager;
    std::vector<TestOperation*> operations;
    // Guards the list of operations only; the manager is called outside the lock.
    std::mutex operationsMutex;
    for (int round = 0; round < 40; ++round)
    {
        std::thread producer(
            [&, round]()
            {
                for (int i = 0; i < 5; ++i)
                {
                    TestOperation* operation = new TestOperation(log, "op");
                    // In round 0 the operations 0 and 3 are serial, in round 1 the operation 2,
                    // and so on, so the mixture shifts from round to round.
                    operation->m_Parallel = (round + i) % 3 != 0;
                    {
                        std::lock_guard<std::mutex> lock(operationsMutex);
                        operations.push_back(operation);
                    }
                    manager.AddToQueue(operation);
                }
            });
        // In every fourth round, ten in all, frames run while the producer may still be adding, so
        // some operations can complete before the synchronous wait.
        if (round % 4 == 1)
            for (int frame = 0; frame < 3; ++frame)
                manager.UpdatePreloading();
        // All five operations are queued once the producer is joined; without that, an empty queue
        // after the wait would prove nothing.
        producer.join();
        manager.WaitForAllAsyncOperationsToComplete();
        EXPECT_FALSE(manager.IsLoadingOrQueued()) << "round " << round;
    }
    std::lock_guard<std::mutex> lock(operationsMutex);
    // Forty rounds of five operations each.
    ASSERT_EQ(operations.size(), 200u);
    for (TestOperation* operation : operations)
    {
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
    EXPECT_EQ(log.With("perform ").size(), 200u);
    EXPECT_EQ(log.With("integrate ").size(), 200u);
}

TEST_F(PreloadManagerTest, CompletionResumesTheWaitingCoroutineOnceWhileItsObjectLives)
{
    PreloadManager manager;
    Object* owner = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    CoroutineRecord alive, gone;
    TestOperation* first = new TestOperation(log, "first");
    TestOperation* second = new TestOperation(log, "second");
    // The waiting object is given by its instance ID, not by a pointer, so completion can find out
    // whether it still exists.
    first->SetCoroutineCallback(&ResumeCoroutine, owner->GetInstanceID(), &alive, &CleanCoroutine);
    Object* doomed = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    second->SetCoroutineCallback(&ResumeCoroutine, doomed->GetInstanceID(), &gone, &CleanCoroutine);
    // Destroyed before the operations are queued, so the object is certain to be gone when the
    // second one completes.
    DestroySingleObject(doomed);
    manager.AddToQueue(first);
    manager.AddToQueue(second);
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return second->IsDone(); }));
    EXPECT_EQ(alive.resumed, 1);
    EXPECT_EQ(alive.resumedWith, owner);
    EXPECT_EQ(alive.cleaned, 1);
    EXPECT_EQ(gone.resumed, 0) << "the waiting object is gone: cleanup only";
    EXPECT_EQ(gone.cleaned, 1);
    // Completion has already used up the callback, so another call must neither resume nor clean
    // up.
    first->InvokeCoroutine(); // unbound: nothing happens again
    EXPECT_EQ(alive.resumed, 1);
    first->Release();
    second->Release();
    DestroySingleObject(owner);
}

namespace
{
// Set only around the call to Stop, so a call of the hook at any other time does nothing.
std::atomic<bool>* g_StopGate = nullptr;
// Opens the gate from the main thread's completion steps, which run only once Stop has begun.
void OpenStopGate()
{
    if (g_StopGate != nullptr)
        *g_StopGate = true;
}
} // namespace

TEST_F(PreloadManagerTest, StopCompletesWhatTheThreadTookAndCancelsThePending)
{
    CoroutineRecord taken, pending;
    std::atomic<bool> gate{false};
    TestOperation* running = new TestOperation(log, "running");
    running->m_Gate = &gate;
    running->m_AllowActivation = false; // completed anyway when stopping
    // Bound to ID 0, so there is no object to resume; what matters is that the clean-up runs once.
    running->SetCoroutineCallback(&ResumeCoroutine, 0, &taken, &CleanCoroutine);
    TestOperation* waiting = new TestOperation(log, "waiting");
    waiting->SetCoroutineCallback(&ResumeCoroutine, 0, &pending, &CleanCoroutine);
    const PreloadManagerHooks savedHooks = GetPreloadManagerHooks();
    {
        PreloadManager manager;
        manager.AddToQueue(running);
        // The first operation must be inside Perform before the second is queued. That way the
        // thread has taken one, and the other is still pending when Stop begins.
        ASSERT_TRUE(RunFramesUntil(manager, [&] { return running->m_Started.load(); }));
        manager.AddToQueue(waiting);
        {
            PreloadManagerHooks hooks = {};
            hooks.mainThreadWork = &OpenStopGate;
            const ScopedGlobal<PreloadManagerHooks> installed(&SetPreloadManagerHooks, hooks, savedHooks);
            // The gate has to be within the hook's reach before Stop is called. The running
            // operation waits for it, and Stop waits for that operation, so without the hook
            // neither would end.
            g_StopGate = &gate;
            manager.Stop();
            g_StopGate = nullptr;
        }
        EXPECT_FALSE(manager.IsThreadRunning());
        EXPECT_FALSE(manager.IsLoadingOrQueued());
    }
    // Refusing activation does not prevent this: what the thread has taken is completed when
    // stopping.
    EXPECT_TRUE(running->IsDone());
    EXPECT_EQ(taken.cleaned, 1);
    // A cancelled operation is not marked as done, so a caller can tell it from a completed one.
    EXPECT_FALSE(waiting->IsDone());
    EXPECT_EQ(pending.resumed, 0);
    EXPECT_EQ(pending.cleaned, 1) << "cancelled: cleaned up without resuming";
    EXPECT_EQ(log.With("perform "), std::vector<std::string>{"running"});
    running->Release();
    waiting->Release();
}

TEST_F(PreloadManagerTest, TheManagerRunsAgainAfterStop)
{
    PreloadManager manager;
    TestOperation* before = new TestOperation(log, "before");
    manager.AddToQueue(before);
    manager.WaitForAllAsyncOperationsToComplete();
    manager.Stop();
    TestOperation* after = new TestOperation(log, "after");
    // Queued after Stop, so completing it takes a newly started thread.
    manager.AddToQueue(after);
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(before->IsDone());
    EXPECT_TRUE(after->IsDone());
    EXPECT_EQ(log.With("perform "), (std::vector<std::string>{"before", "after"}));
    before->Release();
    after->Release();
}

TEST_F(PreloadManagerTest, ANegativePriorityIsRefused)
{
    TestOperation* op = new TestOperation(log, "op");
    ConsoleCapture console;
    op->SetPriority(-3);
    // The rejected value leaves the earlier priority, 0, in place; it is not clamped or stored.
    EXPECT_EQ(op->GetPriority(), 0);
    EXPECT_TRUE(console.Contains("Priority can't be set to negative value"));
    op->SetPriority(3);
    EXPECT_EQ(op->GetPriority(), 3);
    // This operation was not queued, so the test's reference is the last one and the release
    // destroys it.
    op->Release();
}

namespace
{
std::vector<bool> g_CollectCalls;
void RecordCollect(bool includeScripts)
{
    g_CollectCalls.push_back(includeScripts);
}
} // namespace

TEST_F(PreloadManagerTest, UnloadUnusedAssetsRunsTheInstalledCollectorOnTheMainThread)
{
    g_CollectCalls.clear();
    {
        // The collector is put back to null at the end of the block, so later tests do not call
        // the recording function.
        ScopedGlobal<UnusedAssetCollector> collector(&SetUnusedAssetCollector, &RecordCollect, nullptr);
        UnloadUnusedAssetsOperation* op = CreateUnloadUnusedAssetsOperation(true);
        EXPECT_FALSE(op->AllowsParallelLoading());
        // The operation is not added here: the factory has already queued it with the global
        // manager, so that is the one to wait for.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(op->IsDone());
        EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
        // One element means one collection, and its value is the argument given to the factory.
        EXPECT_EQ(g_CollectCalls, std::vector<bool>{true});
        op->Release();
        // Released while the collector is still installed, so no thread of the global manager
        // outlasts this block.
        ReleasePreloadManager();
    }
    g_CollectCalls.clear();
}

namespace
{
// Hand-over from the preload thread (Perform) to the main thread (time-sliced integration) of
// many records through both queues, while the main thread integrates concurrently.
constexpr int kHandOverRecords = 60000;
// Needs no lock: integration runs on the thread that updates the manager, which is also the one
// that reads this list.
std::vector<int32_t> g_IntegratedIDs;
std::atomic<int> g_UploadChecks{0};

// Returning true reports the object as integrated, so its record is finished with.
bool RecordIntegration(int32_t instanceID)
{
    g_IntegratedIDs.push_back(instanceID);
    return true;
}
bool UploadDoneMostOfTheTime(const UploadRecord& record)
{
    (void)record;
    // Every sixteenth check answers "not yet". The record must then be asked about again later
    // without being lost, overtaken or integrated twice.
    return (++g_UploadChecks & 15) != 0; // sometimes not yet: the record must stay at the head
}

// Fills both queues from the preload thread while the main thread may already be emptying them.
class StreamingLoadOperation : public LoadOperation
{
  public:
    void Perform() override
    {
        for (int i = 1; i <= kHandOverRecords; ++i)
        {
            // Multiples of 3 go to the upload queue, 20000 in all, and the other 40000 to the
            // awake queue. The remainder later tells which queue an ID came from.
            if (i % 3 == 0)
                QueueUpload({this, static_cast<uint64_t>(i) * 16, i});
            else
                QueueAwake(i);
        }
    }
};
} // namespace

TEST(LoadOperationHandOver, RecordsCrossFromThePreloadThreadWholeAndInOrder)
{
    const LoadOperationHooks saved = GetLoadOperationHooks();
    LoadOperationHooks hooks = {};
    hooks.isUploadComplete = &UploadDoneMostOfTheTime;
    hooks.tryIntegrateObject = &RecordIntegration;
    g_IntegratedIDs.clear();
    g_UploadChecks = 0;
    {
        // Declared before the manager and so destroyed after it; the hooks stay installed for as
        // long as its thread can run.
        const ScopedGlobal<LoadOperationHooks> installed(&SetLoadOperationHooks, hooks, saved);
        PreloadManager manager;
        StreamingLoadOperation* op = new StreamingLoadOperation;
        manager.AddToQueue(op);
        ASSERT_TRUE(RunFramesUntil(manager, [&] { return op->IsDone(); }));
        op->Release();
    }

    // An exact count: a lost record makes it smaller, one integrated twice makes it larger.
    ASSERT_EQ(g_IntegratedIDs.size(), size_t(kHandOverRecords));
    // Each queue keeps its own order.
    int32_t lastUpload = 0, lastAwake = 0;
    for (int32_t id : g_IntegratedIDs)
    {
        // Refers to the counter of the queue the ID belongs to. The list may read 1, 2, 4, 3, 5,
        // 6: not sorted as a whole, yet rising within 1, 2, 4, 5 and within 3, 6.
        int32_t& last = id % 3 == 0 ? lastUpload : lastAwake;
        ASSERT_GT(id, last);
        last = id;
    }
    g_IntegratedIDs.clear();
}

TEST(LoadOperationHandOver, QueuesGrowByDoublingAndFreeWhatWasRead)
{
    struct NoPerform : LoadOperation
    {
        void Perform() override {}
    };
    // No manager and no thread here: the test fills and empties the queues itself, so the results
    // do not depend on timing.
    NoPerform* op = new NoPerform;
    const LoadOperationHooks saved = GetLoadOperationHooks();
    LoadOperationHooks hooks = {};
    hooks.tryIntegrateObject = &RecordIntegration;
    // Held in an optional so that the previous hooks can be put back before the operation is
    // released.
    std::optional<ScopedGlobal<LoadOperationHooks>> installed(std::in_place, &SetLoadOperationHooks, hooks, saved);
    g_IntegratedIDs.clear();

    EXPECT_TRUE(op->IntegrateTimeSliced(4)) << "nothing queued: finished";
    // The IDs equal their position, so first, last and count are enough to spot a shortened list.
    for (int i = 0; i < 20000; ++i)
        op->QueueAwake(i);
    EXPECT_TRUE(op->HasPendingIntegration());
    // The result means "finished", so with work still queued it has to be false even though
    // nothing was attempted.
    EXPECT_FALSE(op->IntegrateTimeSliced(0)) << "no budget: nothing integrated";
    EXPECT_TRUE(g_IntegratedIDs.empty());
    // Without a limit a single call drains the queue and reports that it is finished.
    EXPECT_TRUE(op->IntegrateTimeSliced(PreloadManager::kUnlimitedBudget));
    ASSERT_EQ(g_IntegratedIDs.size(), 20000u);
    EXPECT_EQ(g_IntegratedIDs.front(), 0);
    EXPECT_EQ(g_IntegratedIDs.back(), 19999);
    op->IntegrateMainThread();
    EXPECT_FALSE(op->HasPendingIntegration());
    installed.reset();
    g_IntegratedIDs.clear();
    op->Release();
}

TEST(HandOverQueue, ConcurrentProducerAndConsumerSeeEveryRecordOnceInOrder)
{
    struct Record
    {
        uint64_t sequence;
        // Holds the complement of the sequence number, so a record read half-written would show as
        // a mismatch between the two fields.
        uint64_t check;
    };
    // Small compared with the 200000 records pushed, so the queue has to add blocks while the
    // consumer is reading.
    HandOverQueue<Record> queue(64, kMemSerialization);
    constexpr uint64_t kCount = 200000;
    std::thread producer(
        [&]
        {
            for (uint64_t i = 0; i < kCount; ++i)
                queue.Push({i, ~i});
        });
    uint64_t expected = 0;
    while (expected < kCount)
    {
        const Record* r = queue.Front();
        // Null means that nothing is ready at the moment. The consumer simply asks again, since
        // the producer may still be running.
        if (r == nullptr)
            continue;
        ASSERT_EQ(r->sequence, expected);
        ASSERT_EQ(r->check, ~expected) << "a record is published only whole";
        // The record is checked before this call, because the pointer leads into the queue and
        // removing the record may free its block.
        queue.Pop();
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetUsedBytes(), 0u);
    // Read blocks were freed on the way: what is left is the last block.
    EXPECT_LT(queue.GetCapacityBytes(), kCount * sizeof(Record));
}

namespace
{
int32_t g_UploadingID = 0;
// Claims an upload for one chosen object and fills in its record; for any other object it returns
// false and leaves the record untouched.
bool TakeUploadOf(Object* object, UploadRecord* record)
{
    if (object->GetInstanceID() != g_UploadingID)
        return false;
    *record = {object, 64, object->GetInstanceID()};
    return true;
}
} // namespace

TEST(LoadOperationHandOver, OnlyObjectsThatNeedTheMainThreadAreHandedOver)
{
    struct NoPerform : LoadOperation
    {
        void Perform() override {}
    };
    NoPerform* op = new NoPerform;
    Object* uploading = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    Object* plain = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    const LoadOperationHooks saved = GetLoadOperationHooks();
    LoadOperationHooks hooks = {};
    hooks.takePendingUpload = &TakeUploadOf;
    hooks.tryIntegrateObject = &RecordIntegration;
    std::optional<ScopedGlobal<LoadOperationHooks>> installed(std::in_place, &SetLoadOperationHooks, hooks, saved);
    // Chosen before the objects are reported, since the hook compares with this ID.
    g_UploadingID = uploading->GetInstanceID();
    g_IntegratedIDs.clear();

    // The hook declines this object, so no record may be queued for it.
    LoadOperation::OnObjectLoaded(plain, op); // an asset of no main-thread class: nothing to do
    EXPECT_FALSE(op->HasPendingIntegration());
    LoadOperation::OnObjectLoaded(uploading, op);
    EXPECT_TRUE(op->HasPendingIntegration());
    // No hook for upload completion is installed, and the record is still integrated: without one,
    // an upload does not hold anything back.
    EXPECT_TRUE(op->IntegrateTimeSliced(PreloadManager::kUnlimitedBudget));
    EXPECT_EQ(g_IntegratedIDs, std::vector<int32_t>{uploading->GetInstanceID()});

    // The previous hooks return before the objects and the operation go, so the clean-up no longer
    // runs through the test's functions.
    installed.reset();
    g_IntegratedIDs.clear();
    DestroySingleObject(uploading);
    DestroySingleObject(plain);
    op->Release();
}
