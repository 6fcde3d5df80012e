/*
 * Drives the delayed call queue by hand against a fake clock and checks which calls run, in which
 * order, and how often each is cleaned up. A test queues CallRecords through the fixture, moves
 * time with NextFrame and then calls Update with the mask of one run point. RecordCallback writes
 * names to the shared g_Ran list and RecordCleanup counts releases in the record itself. Time
 * moves only in NextFrame and calls run only in Update or ClearAll, so each test decides exactly
 * what is due.
 */
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
double g_DelayedNow = 0.0;
double DelayedFakeClock()
{
    return g_DelayedNow;
}

// Test calls carry a record: a name for the log, an optional action, and a cleanup count.
struct CallRecord
{
    std::string name;
    std::function<void()> action;
    // Returned by the callback as it stands. The default of 1 is the value the tests expect to
    // release a non-repeating call after its run.
    int result = 1;
    int cleanups = 0;
};
std::vector<std::string> g_Ran;

int RecordCallback(Object*, void* user)
{
    CallRecord* r = static_cast<CallRecord*>(user);
    // Logged before the action runs, so names added by a nested Update come after the name of the
    // call that started it.
    g_Ran.push_back(r->name);
    if (r->action)
        r->action();
    return r->result;
}
int OtherCallback(Object*, void*)
{
    return 1;
}
void RecordCleanup(void* user)
{
    ++static_cast<CallRecord*>(user)->cleanups;
}
int MatchName(void* user, void* match)
{
    // The match argument is a std::string passed as void*, so callers must hand over the address
    // of a live string and not a character literal.
    return static_cast<CallRecord*>(user)->name == *static_cast<std::string*>(match) ? 1 : 0;
}
// Answers non-zero either way; only the low bit says "match" to the query.
int MatchNameLowBit(void* user, void* match)
{
    // 3 has the low bit set and 2 has not. A query that tested for non-zero would take both as a
    // match.
    return static_cast<CallRecord*>(user)->name == *static_cast<std::string*>(match) ? 3 : 2;
}

class DelayedCalls : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_Ran.clear();
        g_DelayedNow = 10.0;
        time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The clock goes in before the reset, so whatever the reset reads comes from the fake time
        // of 10.0 and not from the machine.
        time->SetPlatformClock(&DelayedFakeClock);
        time->ResetTime(true);
        SetManagerByIndex(kTimeManager, time);
        calls = static_cast<DelayedCallManager*>(
            Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerByIndex(kDelayedCallManager, calls);
        target = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
        targetID = target->GetInstanceID();
        NextFrame(0.0);
        NextFrame(0.0);
    }
    void TearDown() override
    {
        // The queue goes first because its destruction still runs cleanups, which write into the
        // records held by the fixture.
        DestroySingleObject(calls); // leaves the manager table
        DestroySingleObject(time);
        DestroyObjectByInstanceID(targetID);
        g_Ran.clear();
    }
    void NextFrame(double seconds)
    {
        g_DelayedNow += seconds;
        time->Update();
        // Takes every fixed step the frame has earned, so none is carried into the next one.
        // Fixed-step calls do not run here; they need an explicit Update with their mask.
        while (time->AdvanceFixedStep())
        {
        }
    }
    // An id of 0 selects the fixture's target. A call that really has no target must therefore go
    // to CallDelayed directly.
    void Call(CallRecord& r, int mode, float delay, float rate = 0.0f, int32_t id = 0)
    {
        calls->CallDelayed(&RecordCallback, id != 0 ? id : targetID, &r, &RecordCleanup, mode, delay, rate);
    }
    // Records outlive the manager, whose destruction releases what is still queued.
    CallRecord& Rec(const char* name)
    {
        records.emplace_back();
        records.back().name = name;
        return records.back();
    }
    // A deque keeps references valid when it grows at the end. The queue holds the records'
    // addresses, which a growing vector would leave dangling.
    std::deque<CallRecord> records;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    Object* target = nullptr;
    int32_t targetID = 0;
};
using RanList = std::vector<std::string>;
} // namespace

TEST_F(DelayedCalls, RunOnlyAtTheirFramePointsAndNeverInTheRunThatAddedThem)
{
    // The delay of -10 makes the four calls overdue from the start, so the mask alone decides when
    // each one runs.
    CallRecord &start = Rec("start"), &fixed = Rec("fixed"), &frame = Rec("frame"), &end = Rec("end"),
               &added = Rec("added");
    // Queued while the dynamic-frame run is under way and due at once. It must still be missing
    // from that run's log and appear in the next run with the same mask.
    frame.action = [&] { Call(added, kDelayedCallDynamicFrame, 0.0f); };
    Call(start, kDelayedCallFrameStart, -10.0f);
    Call(fixed, kDelayedCallFixedStep, -10.0f);
    Call(frame, kDelayedCallDynamicFrame, -10.0f);
    Call(end, kDelayedCallEndOfFrame, -10.0f);

    // One frame's run points: frame start, fixed step, after Update, after LateUpdate, end.
    for (int mask : {kDelayedCallFrameStart, kDelayedCallFixedStep, kDelayedCallDynamicFrame})
        calls->Update(mask);
    EXPECT_EQ((RanList{"start", "fixed", "frame"}), g_Ran);
    calls->Update(kDelayedCallDynamicFrame); // after LateUpdate: the call added after Update runs
    calls->Update(kDelayedCallEndOfFrame);
    EXPECT_EQ((RanList{"start", "fixed", "frame", "added", "end"}), g_Ran);
    EXPECT_EQ(0u, calls->GetCallCount());
    EXPECT_EQ(1, added.cleanups); // result 1: released after a single call
}

TEST_F(DelayedCalls, WaitingForTheNextFrameNeverRunsInTheFrameItWasAddedIn)
{
    CallRecord& next = Rec("next");
    // With a delay of -100 the call is overdue at once, so only the next-frame flag can hold it
    // back. Two runs in the same frame must both pass it by.
    Call(next, kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame, -100.0f);
    calls->Update(kDelayedCallDynamicFrame);
    calls->Update(kDelayedCallDynamicFrame);
    EXPECT_TRUE(g_Ran.empty());
    NextFrame(0.02);
    calls->Update(kDelayedCallDynamicFrame);
    EXPECT_EQ((RanList{"next"}), g_Ran);

    // Rate -1 with the next-frame wait: once per frame until cancelled.
    g_Ran.clear();
    CallRecord& poll = Rec("poll");
    Call(poll, kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame, 0.0f, -1.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        NextFrame(0.02);
        calls->Update(kDelayedCallDynamicFrame);
        // The second run in the same frame must add nothing: three frames with two runs each give
        // three entries, not six.
        calls->Update(kDelayedCallDynamicFrame);
    }
    EXPECT_EQ((RanList{"poll", "poll", "poll"}), g_Ran);
    // With no match function the user data is ignored, so the call is found by target and callback
    // alone.
    calls->CancelCallDelayed(targetID, &RecordCallback, nullptr, nullptr);
    EXPECT_EQ(1, poll.cleanups);
    EXPECT_EQ(0u, calls->GetCallCount());
}

TEST_F(DelayedCalls, CallsOfADeadTargetAreDroppedWithTheirCleanup)
{
    Object* doomed = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    CallRecord &r = Rec("never"), &none = Rec("no-target");
    Call(r, kDelayedCallDynamicFrame, 0.2f, 0.0f, doomed->GetInstanceID());
    // Goes round the Call helper, which would replace ID 0 by the fixture's target.
    calls->CallDelayed(&RecordCallback, 0, &none, &RecordCleanup, kDelayedCallDynamicFrame, 0.0f, 0.0f);
    DestroySingleObject(doomed);
    NextFrame(1.0);
    calls->Update(kDelayedCallDynamicFrame);
    // A second run shows that the dropped calls have left the queue, as each cleanup count must
    // stay at 1.
    calls->Update(kDelayedCallDynamicFrame);
    EXPECT_TRUE(g_Ran.empty());
    EXPECT_EQ(1, r.cleanups);
    EXPECT_EQ(1, none.cleanups);
    EXPECT_EQ(0u, calls->GetCallCount());
}

TEST_F(DelayedCalls, DelayedDestroyRunsWhenDueOrWhenTheQueueIsCleared)
{
    Object* soon = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    Object* later = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t soonID = soon->GetInstanceID(), laterID = later->GetInstanceID();
    DestroyObjectDelayed(soon, 0.1f);
    // Far beyond the time this test advances, so only ClearAll can bring this destruction about.
    DestroyObjectDelayed(later, 60.0f);
    CallRecord& plain = Rec("plain");
    Call(plain, kDelayedCallDynamicFrame, 60.0f);
    calls->Update(kDelayedCallDynamicFrame);
    EXPECT_NE(nullptr, InstanceIDToObjectNoLoad(soonID));
    NextFrame(0.2);
    calls->Update(kDelayedCallDynamicFrame);
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(soonID));
    EXPECT_NE(nullptr, InstanceIDToObjectNoLoad(laterID));

    // The pending destroy is carried out on clearing, while plain gets its cleanup without its
    // callback: g_Ran stays empty and its cleanup count becomes 1.
    calls->ClearAll(); // run-on-clear callbacks for live objects, every cleanup
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(laterID));
    EXPECT_TRUE(g_Ran.empty());
    EXPECT_EQ(1, plain.cleanups);
    EXPECT_EQ(0u, calls->GetCallCount());
}

TEST_F(DelayedCalls, RepeatingCallsRunAgainOnlyWhenTheirCopySortsAfterThePosition)
{
    // Raised above the frames of 2.0 used below, so the delta time limit does not shorten them and
    // several repeats fit into one frame.
    time->SetMaximumDeltaTime(5.0f);
    CallRecord& alone = Rec("alone");
    Call(alone, kDelayedCallDynamicFrame, 0.0f, 0.5f);
    NextFrame(2.0);
    calls->Update(kDelayedCallDynamicFrame);
    // Four repeats of 0.5 would fit into the 2.0, but the rescheduled copy has no later entry in
    // front of it, so the run ends after one call.
    EXPECT_EQ((RanList{"alone"}), g_Ran);
    calls->CancelCallDelayed(targetID, &RecordCallback, nullptr, nullptr);

    g_Ran.clear();
    CallRecord &rep = Rec("rep"), &neighbour = Rec("neighbour");
    Call(rep, kDelayedCallDynamicFrame, 0.0f, 0.5f);
    // Times from the start: rep is due at 0 and neighbour at 0.1. The copy of rep for 0.5 lands
    // behind neighbour and is reached in the same run. The next copy has nothing queued after it
    // and waits, although it would be due within the 2.0 as well.
    Call(neighbour, kDelayedCallDynamicFrame, 0.1f);
    NextFrame(2.0);
    calls->Update(kDelayedCallDynamicFrame);
    EXPECT_EQ((RanList{"rep", "neighbour", "rep"}), g_Ran);
    EXPECT_EQ(0, rep.cleanups); // repeating calls are released only when cancelled or cleared
    calls->ClearAll();
    EXPECT_EQ(1, rep.cleanups);

    // A rate too small to move the time cannot keep one run going.
    g_Ran.clear();
    // By now the clock stands seconds past its start, and adding 1e-30 to such a time is lost in
    // rounding. The copy is therefore due at the same moment as before, and as same.
    CallRecord &tiny = Rec("tiny"), &same = Rec("same");
    Call(tiny, kDelayedCallDynamicFrame, 0.0f, 1e-30f);
    Call(same, kDelayedCallDynamicFrame, 0.0f);
    NextFrame(0.5);
    calls->Update(kDelayedCallDynamicFrame);
    EXPECT_EQ((RanList{"tiny", "same"}), g_Ran);
}

TEST_F(DelayedCalls, CancellingAndNestedRunsFromCallbacksKeepTheRunValid)
{
    CallRecord &a = Rec("a"), &b = Rec("b"), &c = Rec("c"), &scene = Rec("scene");
    a.action = [&]
    {
        std::string name("b");
        // b is the next entry in the queue, so the run that is calling a must not keep a position
        // that dies with b.
        calls->CancelCallDelayed(targetID, &RecordCallback, &MatchName, &name);
        calls->Update(kDelayedCallAfterSceneLoad); // a scene integrated from inside a call
    };
    scene.action = [&]
    {
        std::string name("c");
        // Runs inside the nested Update but removes an entry the outer run has yet to reach. When
        // control returns there, both b and c are gone and the run has to end cleanly.
        calls->CancelCallDelayed(targetID, &RecordCallback, &MatchName, &name);
    };
    Call(a, kDelayedCallDynamicFrame, 0.0f);
    Call(b, kDelayedCallDynamicFrame, 0.0f);
    Call(scene, kDelayedCallAfterSceneLoad, 0.0f);
    Call(c, kDelayedCallDynamicFrame, 0.0f);
    NextFrame(0.1);
    calls->Update(kDelayedCallDynamicFrame);
    EXPECT_EQ((RanList{"a", "scene"}), g_Ran);
    EXPECT_EQ(1, b.cleanups);
    EXPECT_EQ(1, c.cleanups);
}

TEST_F(DelayedCalls, QueriesAndCancellationMatchTargetCallbackAndData)
{
    CallRecord &a = Rec("a"), &b = Rec("b");
    // All three calls are 5.0 away and time never advances, so entries leave the queue by
    // cancellation alone.
    Call(a, kDelayedCallDynamicFrame, 5.0f);
    Call(b, kDelayedCallDynamicFrame, 5.0f);
    calls->CallDelayed(&OtherCallback, targetID, nullptr, nullptr, kDelayedCallDynamicFrame, 5.0f, 0.0f);
    std::string nameA("a"), nameX("x");
    EXPECT_TRUE(calls->HasDelayedCall(targetID, &RecordCallback, nullptr, nullptr));
    EXPECT_TRUE(calls->HasDelayedCall(targetID, &RecordCallback, &MatchNameLowBit, &nameA));
    // MatchNameLowBit returns 2 here, which is non-zero but must count as no match.
    EXPECT_FALSE(calls->HasDelayedCall(targetID, &RecordCallback, &MatchNameLowBit, &nameX));
    EXPECT_FALSE(calls->HasDelayedCall(targetID + 2, &RecordCallback, nullptr, nullptr));

    // Removes a but keeps b, which has the same target and callback and differs only in its data:
    // three entries become two.
    calls->CancelCallDelayed(targetID, &RecordCallback, &MatchName, &nameA);
    EXPECT_EQ(1, a.cleanups);
    EXPECT_EQ(2u, calls->GetCallCount());
    // One call takes out both callbacks of the target, whatever their data: b and the
    // OtherCallback entry.
    calls->CancelCallDelayedEither(targetID, &OtherCallback, &RecordCallback);
    EXPECT_EQ(1, b.cleanups);
    EXPECT_EQ(0u, calls->GetCallCount());
    EXPECT_TRUE(g_Ran.empty());
}
