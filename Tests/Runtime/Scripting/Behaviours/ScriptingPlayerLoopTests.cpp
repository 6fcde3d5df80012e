// The scripting bridge's player-loop steps driving scripts through PlayerLoop, the main-thread
// finalizers they run, and the preload thread's attachment to the managed runtime.
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingPlayerLoop.h"
#include "Tests/Runtime/Scripting/Behaviours/BehaviourTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace BehaviourTest;

namespace
{
DelayedCallManager* g_LoopCalls = nullptr;
TimeManager* g_LoopTime = nullptr;

void LoopTimeStep()
{
    g_LoopTime->Update();
}
template <int Mode> void LoopDelayedCalls()
{
    g_LoopCalls->Update(Mode);
}

class ScriptingPlayerLoop : public BehaviourFixture
{
  protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        m_SavedTable = GetPlayerLoopStepTable();
        m_SavedHooks = GetPreloadManagerHooks();
        GetPlayerLoopStepTable() = {};
        g_LoopCalls = calls;
        g_LoopTime = time;
        PlayerLoopStepTable& table = GetPlayerLoopStepTable();
        // The core steps the engine's installer puts beside the scripting ones.
        table.steps[kStepTimeUpdate] = &LoopTimeStep;
        table.steps[kStepDelayedCallsFrameStart] = &LoopDelayedCalls<kDelayedCallFrameStart>;
        table.steps[kStepDelayedCallsFixed] = &LoopDelayedCalls<kDelayedCallFixedStep>;
        table.steps[kStepDelayedCallsAfterUpdate] =
            &LoopDelayedCalls<kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame>;
        table.steps[kStepDelayedCallsEndOfFrame] = &LoopDelayedCalls<kDelayedCallEndOfFrame>;
        InstallScriptingPlayerLoopSteps();
        SetIsRenderingFrame(true);
    }
    void TearDown() override
    {
        GetPlayerLoopStepTable() = m_SavedTable;
        SetPreloadManagerHooks(m_SavedHooks);
        g_LoopCalls = nullptr;
        g_LoopTime = nullptr;
        BehaviourFixture::TearDown();
    }
    void RunLoopFrame(double seconds = 0.02)
    {
        AdvanceClock(seconds);
        PlayerLoop();
    }

    PlayerLoopStepTable m_SavedTable{};
    PreloadManagerHooks m_SavedHooks{};
};

TEST_F(ScriptingPlayerLoop, PlayerLoopRunsScriptsInTheSameOrderAsTheStepsCalledByHand)
{
    // The reference: the fixture's hand-written frame.
    MakeBehaviour(Recorder::s_Type, true, "by hand");
    for (int i = 0; i < 3; ++i)
        RunFrame();
    const std::string byHand = CallsText();
    ASSERT_NE(byHand.find("Start Update"), std::string::npos);
    for (int32_t id : objects)
        DestroyGameObjectTree(static_cast<GameObject*>(InstanceIDToObjectNoLoad(id)));
    objects.clear();
    Calls().clear();

    MakeBehaviour(Recorder::s_Type, true, "by loop");
    for (int i = 0; i < 3; ++i)
        RunLoopFrame();
    EXPECT_EQ(CallsText(), byHand);
}

TEST_F(ScriptingPlayerLoop, CoroutineRecordsOfCollectedCoroutineObjectsAreFreedByTheLoop)
{
    GameBehaviour* b = MakeBehaviour(Runner::s_Type);
    Runner* runner = InstanceOf<Runner>(b);
    const size_t before = GetLiveCoroutineRecordCount();
    for (int i = 0; i < 40; ++i)
        runner->StartCoroutine(runner->YieldNullOnce());
    RunLoopFrame();
    EXPECT_EQ(b->GetCoroutineCount(), 0u);
    // Finished; the records now wait for their managed objects' finalizers, which only a frame's
    // LateUpdate step runs (never the collector's own thread or the allocation that found them).
    for (int i = 0; i < 4 && GetLiveCoroutineRecordCount() > before + 2; ++i)
    {
        CollectScriptingGarbage();
        const size_t collected = GetLiveCoroutineRecordCount();
        RunLoopFrame();
        EXPECT_LE(GetLiveCoroutineRecordCount(), collected);
    }
    // The collector scans stacks conservatively: a stray slot may keep one or two alive a while.
    EXPECT_LE(GetLiveCoroutineRecordCount(), before + 2);
}

class AttachmentProbe : public PreloadManagerOperation
{
  public:
    void Perform() override { attached = IsCurrentThreadAttachedToScripting(); }
    std::atomic<bool> attached{false};
};

TEST_F(ScriptingPlayerLoop, ThePreloadThreadRunsAttachedToTheManagedRuntime)
{
    auto* probe = new AttachmentProbe();
    GetPreloadManager().AddToQueue(probe);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(probe->IsDone());
    EXPECT_TRUE(probe->attached.load());
    probe->Release();
    ReleasePreloadManager();
}
} // namespace
