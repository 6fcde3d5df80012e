// Light tasks: reference counting, continuations and submission with and without a dispatcher.
#include "Tests/Platform/PhysX/SimulationTestSupport.h"

#include <memory>

namespace
{
using namespace simtest;

// Counts runs in a shared atomic and, when given a log, notes the order of run and release. The
// log has no lock, so pass one only where all the tasks run on one thread.
class SimCountingTask final : public PxLightCpuTask
{
  public:
    explicit SimCountingTask(std::atomic<int>& counter, std::vector<std::string>* log = nullptr, const char* name = "")
        : m_Counter(counter), m_Log(log), m_Name(name)
    {
    }
    void run() override
    {
        ++m_Counter;
        if (m_Log)
            m_Log->push_back(std::string("run ") + m_Name);
    }
    const char* getName() const override { return m_Name; }
    void release() override
    {
        // Logged before the base call, which can start the continuation inline; logged after it,
        // "run cont" would come ahead of "release task".
        if (m_Log)
            m_Log->push_back(std::string("release ") + m_Name);
        PxLightCpuTask::release();
    }

  private:
    std::atomic<int>& m_Counter;
    std::vector<std::string>* m_Log;
    const char* m_Name;
};

TEST(SimulationTaskTest, WithoutDispatcherATaskRunsInlineThenPassesToItsContinuation)
{
    PxTaskManager tm;
    std::atomic<int> runs{0};
    std::vector<std::string> log;
    SimCountingTask continuation(runs, &log, "cont");
    SimCountingTask task(runs, &log, "task");
    continuation.setContinuation(tm, nullptr);
    task.setContinuation(tm, &continuation);
    EXPECT_EQ(task.getReference(), 1);
    EXPECT_EQ(continuation.getReference(), 2);
    EXPECT_EQ(task.getContinuation(), &continuation);

    continuation.removeReference(); // still held by the task
    EXPECT_EQ(runs.load(), 0);
    // The count goes from 1 to 0, so the task runs inside this call. Its release then takes the
    // continuation from 1 to 0, and both have run on return.
    task.removeReference();
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"run task", "release task", "run cont", "release cont"}));
    EXPECT_EQ(continuation.getReference(), 0);
}

TEST(SimulationTaskTest, SetContinuationWithoutManagerTakesTheContinuationsManager)
{
    PxTaskManager tm;
    std::atomic<int> runs{0};
    SimCountingTask continuation(runs), task(runs);
    continuation.setContinuation(tm, nullptr);
    task.setContinuation(&continuation);
    EXPECT_EQ(task.getTaskManager(), &tm);
    EXPECT_EQ(continuation.getReference(), 2);
    // The count goes 1, 2, 1, so the first removal starts nothing and only the second one runs the
    // task.
    task.addReference();
    task.removeReference();
    EXPECT_EQ(runs.load(), 0);
    task.removeReference();
    continuation.removeReference();
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(task.getTaskId(), PxLightCpuTask::kUntrackedTaskId);
}

TEST(SimulationTaskTest, ManyTasksOnThreadsStartTheirContinuationExactlyOnce)
{
    for (int round = 0; round < 20; ++round)
    {
        // The tasks outlive the dispatcher: a worker may still be in a task's release() when the
        // waiting thread sees the completion run.
        std::atomic<int> leafRuns{0}, finalRuns{0};
        CompletionTask completion;
        SimCountingTask join(finalRuns);
        std::vector<std::unique_ptr<SimCountingTask>> leaves;
        for (int i = 0; i < 64; ++i)
            leaves.push_back(std::make_unique<SimCountingTask>(leafRuns));
        // Locals are destroyed in reverse order, so the dispatcher joins its workers while the
        // tasks above still exist.
        ThreadDispatcher dispatcher(3);
        PxTaskManager tm(&dispatcher);
        completion.setContinuation(tm, nullptr);
        join.setContinuation(tm, &completion);
        for (auto& leaf : leaves)
            leaf->setContinuation(tm, &join);
        for (auto& leaf : leaves)
            leaf->removeReference();
        // join held 65 references, its own and one per leaf. Keeping its own until here means it
        // cannot start while leaves are still being let go; whichever removal comes last starts
        // it.
        join.removeReference();
        completion.removeReference();
        completion.wait();
        EXPECT_EQ(leafRuns.load(), 64);
        EXPECT_EQ(finalRuns.load(), 1);
        EXPECT_EQ(completion.runs, 1);
        // 64 leaves, the join and the completion.
        EXPECT_EQ(dispatcher.submitted.load(), 66);
    }
}
} // namespace
