// The timeline: track activity at its edges and the two passes over shared cameras, track cameras
// off after Start, loop counts, the end of a run (values of time = duration, each due cue once),
// reverse runs, a raising cue (logged once, counted as fired, later cues still fire), text cues
// raising a value relay, a cutscene without length, the time text, the editing operations,
// parameters and the search by name.
#include "Game/Core/GameNames.h"
#include "Game/Core/Mechanisms/SceneHelpers.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Tests/Game/Core/Cutscene/CutsceneTestSupport.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace GameTest
{
namespace
{
using Game::Cutscene;
using Game::CutsceneTrack;

// Tests drive a cutscene in one of two ways: some call Evaluate with a chosen pass and time,
// others call Play and let RunUntilStopped step Update by s_DeltaTime until the run stops. Effects
// are read back from camera state, the log, the cutscene's own getters and the probe's static call
// list. That list outlives a single run, so tests that compare several phases clear it between
// them. Comparing it as a whole checks the number, order and arguments of the calls together.
class CutsceneTimelineTest : public CutsceneFixture
{
  protected:
    // Depth 0 is neither the 10 of an active track nor the -10 of an inactive one, so a later
    // depth check proves that the cutscene wrote the value.
    qv::Ref<TarvoEngine::Camera> NewCamera(const char* name)
    {
        qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(Make(name));
        camera->set_enabled(false);
        camera->set_depth(0.0f);
        return camera;
    }
    // Returns a copy, so a result that a caller keeps is not emptied by a later clear of the
    // static list.
    static std::vector<std::string> Calls() { return CutsceneProbe::s_Calls; }
};

// The rows share one cutscene and must stay in rising time order, because a track remembers the
// last value it sent. At 2.0 pass 0 stays silent just because the row at 1.0 already delivered 0.
TEST_F(CutsceneTimelineTest, ATrackIsActiveFromItsStartUntilBeforeItsEnd)
{
    qv::Ref<TarvoEngine::GameObject> target = Make("target");
    Add<CutsceneProbe>(target);
    // The track covers 2 up to 3, and its value is the local time: at 2.5 that is 0.5.
    qv::Ref<CutsceneTrack> track = Track(target, 2.0f, 1.0f);
    track->camera = NewCamera("track camera");
    // A longer second track keeps the timeline from ending at 3.
    qv::Ref<Cutscene> cutscene = MakeCutscene({track, Track(nullptr, 0.0f, 5.0f)});
    using Calls_ = std::vector<std::string>;
    struct Case
    {
        float time;
        bool active;
        Calls_ delivered; // pass 0, then pass 1
    } cases[] = {
        {1.0f, false, {"SetValue(0.000000)"}}, // before the start: the first value, by pass 0 only
        {2.0f, true, {"SetValue(0.000000)"}},  // unchanged, so only pass 1 delivers
        {2.5f, true, {"SetValue(0.500000)", "SetValue(0.500000)"}},
        {3.0f, false, {"SetValue(1.000000)"}}, // the end is exclusive: pass 0 delivers local time 1
        {4.0f, false, {}},                     // unchanged and inactive: nothing
    };
    for (const Case& c : cases)
    {
        // Cleared per row, so the list holds the calls of this time alone.
        CutsceneProbe::s_Calls.clear();
        cutscene->Evaluate(false, 0, c.time);
        cutscene->Evaluate(false, 1, c.time);
        EXPECT_EQ(track->camera->get_enabled(), c.active) << c.time;
        // The first row expects -10 from a camera that began at 0, so an inactive track writes the
        // depth too and does not merely leave the camera alone.
        EXPECT_FLOAT_EQ(track->camera->get_depth(), c.active ? 10.0f : -10.0f) << c.time;
        EXPECT_EQ(Calls(), c.delivered) << c.time;
    }
}

// At 0.5 one track is inside its span and the other, starting at 1, is not, yet both own the same
// camera. A single sweep that wrote each track's state in list order would leave the camera off
// whenever the idle track came last. Both list orders are tried for that reason.
TEST_F(CutsceneTimelineTest, TheActiveTrackOfASharedCameraLeavesItOnWhicheverComesFirst)
{
    for (bool activeFirst : {true, false})
    {
        qv::Ref<TarvoEngine::Camera> camera = NewCamera("shared");
        qv::Ref<CutsceneTrack> active = Track(nullptr, 0.0f, 1.0f);
        qv::Ref<CutsceneTrack> idle = Track(nullptr, 1.0f, 1.0f);
        // Both tracks refer to the same camera object, not to two alike.
        active->camera = idle->camera = camera;
        qv::Ref<Cutscene> cutscene = activeFirst ? MakeCutscene({active, idle}) : MakeCutscene({idle, active});
        cutscene->Evaluate(false, 0, 0.5f);
        cutscene->Evaluate(false, 1, 0.5f);
        EXPECT_TRUE(camera->get_enabled()) << activeFirst;
        EXPECT_FLOAT_EQ(camera->get_depth(), 10.0f) << activeFirst;
    }
}

// Start must turn off even a track whose span includes time 0. The two passes at 0 first bring
// that camera on, so there is something to turn off.
TEST_F(CutsceneTimelineTest, AfterStartEveryTrackCameraIsOffUntilItPlays)
{
    qv::Ref<CutsceneTrack> atZero = Track(nullptr, 0.0f, 1.0f);
    qv::Ref<CutsceneTrack> later = Track(nullptr, 1.0f, 1.0f);
    atZero->camera = NewCamera("a");
    later->camera = NewCamera("b");
    later->camera->set_enabled(true);
    qv::Ref<Cutscene> cutscene = MakeCutscene({atZero, later});
    cutscene->Evaluate(false, 0, 0.0f);
    cutscene->Evaluate(false, 1, 0.0f);
    // Without this check, the expectations after Start could pass on a camera that had never been
    // on.
    ASSERT_TRUE(atZero->camera->get_enabled());
    Send(cutscene, "Start");
    for (const qv::Ref<CutsceneTrack>& t : {atZero, later})
    {
        EXPECT_FALSE(t->camera->get_enabled());
        EXPECT_FLOAT_EQ(t->camera->get_depth(), -10.0f);
    }
    EXPECT_FALSE(cutscene->IsPlaying());
    // The first Start left the cutscene stopped, so the playing state after the second one comes
    // from this flag.
    cutscene->playOnStart = true;
    Send(cutscene, "Start");
    EXPECT_TRUE(cutscene->IsPlaying());
}

// The play count is carried from one phase to the next here, so the phases cannot be reordered:
// three runs, then one more on the kept count, then runs without end.
TEST_F(CutsceneTimelineTest, ALoopCountGivesThatManyRunsAndAKeptCountGivesOneMore)
{
    qv::Ref<TarvoEngine::GameObject> owner = Make("owner");
    qv::Ref<CutsceneProbe> probe = Add<CutsceneProbe>(owner);
    qv::Ref<Cutscene> cutscene = MakeCutscene({Track(nullptr, 0.0f, 1.0f)});
    cutscene->AddCue(Cue(owner, probe, 0.5f, "Hit", 1));
    cutscene->loop = true;
    cutscene->loopCount = 3;
    s_DeltaTime = 0.1f;
    cutscene->Play();
    RunUntilStopped(cutscene);
    // The cue lies in the middle of the one-second run, so its number of hits equals the number of
    // runs.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Hit(1)", "Hit(1)", "Hit(1)"}));
    EXPECT_EQ(cutscene->GetPlayCount(), 0) << "reset on stop";

    // With the count kept, the next Play runs three times and leaves it at 3. The Play after that
    // finds the limit already reached, still runs once, and brings the count to 4.
    cutscene->resetPlayCountOnStop = false;
    CutsceneProbe::s_Calls.clear();
    cutscene->Play();
    RunUntilStopped(cutscene);
    EXPECT_EQ(cutscene->GetPlayCount(), 3);
    CutsceneProbe::s_Calls.clear();
    cutscene->Play();
    RunUntilStopped(cutscene);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Hit(1)"})) << "the count is used up: one run";

    // A loop count of 0 sets no limit, so RunUntilStopped returns because of its own frame limit.
    cutscene->loopCount = 0;
    CutsceneProbe::s_Calls.clear();
    cutscene->Play();
    EXPECT_EQ(RunUntilStopped(cutscene, 100), 100) << "without end";
    // 4 runs were counted before this phase. 100 frames of 0.1 make 10 seconds, about ten runs of
    // one second. Asking for 8 leaves room for time lost where one run passes into the next.
    EXPECT_GE(cutscene->GetPlayCount(), 4 + 8);
}

// Frames of 0.3 do not land on the duration of 1: they go from 0.9 to 1.2. The last evaluation
// must therefore be pulled back to 1, and the cue that sits exactly on 1 must still fire.
TEST_F(CutsceneTimelineTest, ARunEndsOnItsDurationAndFiresEachDueCueOnce)
{
    qv::Ref<TarvoEngine::GameObject> target = Make("target");
    qv::Ref<CutsceneProbe> probe = Add<CutsceneProbe>(target);
    qv::Ref<CutsceneTrack> track = Track(target, 0.0f, 1.0f);
    // The curve rises by 1 per second up to 2, so an evaluation at the overshoot would deliver 1.2
    // and be told apart from the expected 1.
    track->curve = Line(0.0f, 2.0f, 2.0f); // past the end it would go on rising
    qv::Ref<Cutscene> cutscene = MakeCutscene({track});
    // Without a rewind the cutscene stays at its end, so the progress read after the stop is that
    // of the finished run.
    cutscene->rewindOnStop = false;
    for (float time : {0.25f, 1.0f, 1.5f})
        cutscene->AddCue(Cue(target, probe, time, "Hit", int32_t(time * 100)));
    s_DeltaTime = 0.3f;
    cutscene->Play();
    RunUntilStopped(cutscene);
    std::vector<std::string> hits;
    std::string lastValue;
    // Searching backwards from position 0 can match at the front alone, which makes this a prefix
    // test. Other entries are SetValue calls, and the last of them wins.
    for (const std::string& c : Calls())
        if (c.rfind("Hit", 0) == 0)
            hits.push_back(c);
        else
            lastValue = c;
    EXPECT_EQ(hits, (std::vector<std::string>{"Hit(25)", "Hit(100)"})) << "a cue past the duration never fires";
    EXPECT_EQ(lastValue, "SetValue(1.000000)") << "the value of time = duration, not of the overshoot";
    EXPECT_FLOAT_EQ(cutscene->GetProgress(), 1.0f);
}

// A finished run that was not rewound can be played back from its end. The cue argument is its
// time in hundredths, so the list of hits shows the order directly.
TEST_F(CutsceneTimelineTest, AReverseRunAfterAnEndedRunFiresTheCuesBackToZeroLatestFirst)
{
    qv::Ref<TarvoEngine::GameObject> owner = Make("owner");
    qv::Ref<CutsceneProbe> probe = Add<CutsceneProbe>(owner);
    qv::Ref<Cutscene> cutscene = MakeCutscene({Track(nullptr, 0.0f, 1.0f)});
    cutscene->rewindOnStop = false;
    for (int32_t at : {20, 50, 80})
        cutscene->AddCue(Cue(owner, probe, float(at) / 100.0f, "Hit", at));
    s_DeltaTime = 0.1f;
    cutscene->Play();
    RunUntilStopped(cutscene);
    // Drops the hits of the forward run, leaving those of the reverse run for the comparison.
    CutsceneProbe::s_Calls.clear();
    // Time passes while the cutscene is stopped. The reverse run must still begin at the end, or
    // it would miss the cue at 0.8.
    s_Now += 2.0f;
    cutscene->PlayReverse();
    EXPECT_TRUE(cutscene->IsPlaying());
    EXPECT_TRUE(cutscene->IsReverse());
    // A Play in the middle of a reverse run must not restart it forwards, or the hits below would
    // come in rising order.
    cutscene->Play();
    EXPECT_TRUE(cutscene->IsReverse()) << "Play does not turn a reverse run";
    RunUntilStopped(cutscene);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Hit(80)", "Hit(50)", "Hit(20)"}));
    // The direction is dropped when the reverse run ends, so it does not leak into a later run.
    EXPECT_FALSE(cutscene->IsReverse());

    // At its start (a stop with rewind moves the start to now) a cutscene reverses into its
    // stopped state at once.
    cutscene->rewindOnStop = true;
    cutscene->Stop();
    cutscene->PlayReverse();
    EXPECT_FALSE(cutscene->IsPlaying());
}

// Two cues share the time 0.1, and the one listed first raises. The second must still be called in
// the same run, in listed order.
TEST_F(CutsceneTimelineTest, ARaisingCueIsLoggedOnceAndTheLaterCuesStillFire)
{
    qv::Ref<TarvoEngine::GameObject> owner = Make("owner");
    qv::Ref<CutsceneProbe> probe = Add<CutsceneProbe>(owner);
    qv::Ref<Cutscene> cutscene = MakeCutscene({Track(nullptr, 0.0f, 1.0f)});
    cutscene->AddCue(Cue(owner, probe, 0.1f, "Fail", 0));
    cutscene->AddCue(Cue(owner, probe, 0.1f, "Hit", 2));
    cutscene->AddCue(Cue(owner, probe, 0.5f, "Hit", 3));
    // A cue whose method cannot be found is another kind of failure. It is added last although its
    // time lies before the cue at 0.5, which must fire all the same.
    qv::Ref<Game::CutsceneCue> missing = Cue(owner, probe, 0.2f, "NoSuchMethod", 0);
    cutscene->AddCue(missing);
    s_DeltaTime = 0.05f;
    cutscene->Play();
    RunUntilStopped(cutscene);
    // Many frames follow the failing cue, so a single Fail() entry shows that it is not tried
    // again.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Fail()", "Hit(2)", "Hit(3)"}));
    EXPECT_EQ(LogsWith("'Fail@0' raised System.InvalidOperationException"), 1);
    EXPECT_EQ(LogsWith("'NoSuchMethod@0' names no method"), 1) << "logged once per run";
}

// The cues are added latest first, so the expected order can come from their times alone.
TEST_F(CutsceneTimelineTest, TextCuesRaiseAValueRelayWithTheirTextsInTimeOrder)
{
    // As the Lab table's closing raises its view signals: the relay's Raise by name, a text each.
    qv::Ref<TarvoEngine::GameObject> owner = Make("owner");
    qv::Ref<Game::ValueEventRelay> relay = Add<Game::ValueEventRelay>(owner);
    std::vector<std::string> raised;
    // The handler writes into a local vector by reference. That holds because the raises happen
    // inside RunUntilStopped, while the vector is alive.
    relay->add_Raised(qv::MakeDelegateFromLambda<Game::ValueEventRelay::Handler>(
        [&raised](qv::Ref<System::Object>, qv::Ref<Game::ValueEventArgs> args)
        {
            qv::Ref<System::Object> value = args->get_Value();
            // The cast gives null for another type, which is recorded as a marker. A wrong
            // argument type then fails the comparison instead of ending the test at a null
            // reference.
            qv::Ref<System::String> text = qv::As<System::String>(value);
            raised.push_back(text.IsNull() ? "<not a text>" : text->ToUtf8());
        }));
    qv::Ref<Cutscene> cutscene = MakeCutscene({Track(nullptr, 0.0f, 1.0f)});
    for (auto [time, text] : {std::pair{0.7f, "second"}, std::pair{0.5f, "first"}})
    {
        qv::Ref<Game::CutsceneValue> value = qv::New<Game::CutsceneValue>();
        value->isString = true;
        value->stringValue = System::String::FromUtf8(text);
        qv::Ref<Game::CutsceneCue> cue = Cue(owner, relay, time, Game::Names::kValueEventRelayRaise, 0);
        // Replaces the integer argument list that Cue built, since the relay is to be given one
        // text.
        cue->arguments = Game::CutsceneValueArray::New(1);
        cue->arguments->Data()[0] = value;
        cutscene->AddCue(cue);
    }
    s_DeltaTime = 0.1f;
    cutscene->Play();
    RunUntilStopped(cutscene);
    EXPECT_EQ(raised, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(LogsWith("Cutscene cue"), 0);
}

// With no tracks the duration is 0, and dividing the elapsed time by it could give 0/0, which is
// NaN. Progress must read as complete instead.
TEST_F(CutsceneTimelineTest, ACutsceneWithoutLengthHasRunAllOfIt)
{
    qv::Ref<Cutscene> cutscene = MakeCutscene({});
    EXPECT_FLOAT_EQ(cutscene->GetDuration(), 0.0f);
    cutscene->Play();
    RunUntilStopped(cutscene);
    // NaN would fail the next check as well; testing for it apart names the cause.
    EXPECT_FALSE(std::isnan(cutscene->GetProgress()));
    EXPECT_FLOAT_EQ(cutscene->GetProgress(), 1.0f);
}

TEST_F(CutsceneTimelineTest, FormatTimeWritesMinutesSecondsAndHundredths)
{
    struct Case
    {
        float seconds;
        const char* text;
    } cases[] = {{61.25f, "01:01:25"}, {600.0f, "10:00:00"}, {0.0f, "00:00:00"}, {6000.5f, "100:00:50"}};
    for (const Case& c : cases)
        EXPECT_EQ(Cutscene::FormatTime(c.seconds)->ToUtf8(), c.text) << c.seconds;
}

// Positions outside the array are clamped: -5 inserts at 0 and 99 at the end, giving front,
// original, back.
TEST_F(CutsceneTimelineTest, TheEditingOperationsClampInsertionsAndRemoveByReference)
{
    qv::Ref<Cutscene> cutscene = MakeCutscene({Track(nullptr, 0.0f, 1.0f)});
    // Held by reference before the inserts, since its index changes from 0 to 1.
    qv::Ref<CutsceneTrack> original = cutscene->tracks->Data()[0];
    qv::Ref<CutsceneTrack> front = cutscene->InsertNewTrack(-5);
    qv::Ref<CutsceneTrack> back = cutscene->InsertNewTrack(99);
    ASSERT_EQ(cutscene->tracks->get_Length(), 3);
    EXPECT_EQ(cutscene->tracks->Data()[0].get(), front.get());
    EXPECT_EQ(cutscene->tracks->Data()[2].get(), back.get());
    // The list becomes front, original, original, back. Removing the original takes out both
    // entries and leaves back at index 1.
    cutscene->InsertTrack(1, original);
    cutscene->RemoveTrack(original);
    ASSERT_EQ(cutscene->tracks->get_Length(), 2) << "every occurrence goes";
    EXPECT_EQ(Cutscene::IndexOf(cutscene->tracks, original), -1);
    EXPECT_EQ(Cutscene::IndexOf(cutscene->tracks, back), 1);

    qv::Ref<Game::CutsceneCue> cue = qv::New<Game::CutsceneCue>();
    cutscene->AddCue(cue);
    cutscene->AddCue(cue);
    cutscene->RemoveCue(cue);
    EXPECT_EQ(cutscene->cues->get_Length(), 1) << "only the first occurrence goes";
}

// A parameter that was never set reads as false, and setting an existing name overwrites its
// entry.
TEST_F(CutsceneTimelineTest, ParametersAreFoundByNameAndSetInPlace)
{
    qv::Ref<CutsceneTrack> track = qv::New<CutsceneTrack>();
    EXPECT_FALSE(track->GetBoolParameter(Text("flag")));
    track->SetBoolParameter(Text("flag"), true);
    track->SetBoolParameter(Text("flag"), false);
    track->SetBoolParameter(Text("other"), true);
    // Three sets on two names leave two entries; a set that merely appended would leave three.
    ASSERT_EQ(track->parameters->get_Length(), 2);
    EXPECT_FALSE(track->GetBoolParameter(Text("flag")));
    EXPECT_TRUE(track->GetBoolParameter(Text("other")));
    qv::Ref<TarvoEngine::GameObject> go = Make("thing");
    track->SetObjectParameter(Text("thing"), go);
    // The text is stored under its name, but the object getter answers null because the value is
    // not an engine object. HasParameter and a null result therefore tell different things.
    track->SetObjectParameter(Text("plain"), Text("not an engine object"));
    EXPECT_EQ(track->GetObjectParameter(Text("thing")).get(), go.get());
    EXPECT_TRUE(track->HasParameter(Text("plain")));
    EXPECT_TRUE(track->GetObjectParameter(Text("plain")).IsNull());
    track->ClearParameters();
    EXPECT_FALSE(track->HasParameter(Text("thing")));
}

// Two cutscenes share a name, so the answer depends on the engine's listing order. The test works
// that order out itself instead of assuming it follows creation.
TEST_F(CutsceneTimelineTest, FindAnswersTheLastListedCutsceneOfThatName)
{
    EXPECT_TRUE(Cutscene::Find(Text("intro")).IsNull());
    qv::Ref<Cutscene> first = MakeCutscene({});
    qv::Ref<Cutscene> second = MakeCutscene({});
    first->cutsceneName = second->cutsceneName = Text("intro");
    auto all = TarvoEngine::Object::FindObjectsOfType<Cutscene>();
    qv::Ref<Cutscene> last;
    // Picks the two cutscenes by identity, so others in the list cannot affect the result.
    for (int32_t i = 0; i < all->get_Length(); ++i)
        if (all->Data()[i].get() == first.get() || all->Data()[i].get() == second.get())
            last = all->Data()[i];
    EXPECT_EQ(Cutscene::Find(Text("intro")).get(), last.get());
    EXPECT_TRUE(Cutscene::Find(Text("Intro")).IsNull()) << "ordinal";
}

// The log count stays at 1 through three evaluations: the first logs, the second is silenced by
// the track's flag, the third by leaving play mode.
TEST_F(CutsceneTimelineTest, AMissingTargetIsLoggedInPlayModeAndItsCameraStillSwitches)
{
    qv::Ref<CutsceneTrack> track = Track(nullptr, 0.0f, 1.0f);
    track->camera = NewCamera("camera only");
    track->name = Text("lonely");
    qv::Ref<Cutscene> cutscene = MakeCutscene({track});
    // Lines logged while the cutscene was being made are dropped, so the count concerns Evaluate
    // alone.
    LogLines().clear();
    cutscene->Evaluate(false, 1, 0.5f);
    EXPECT_TRUE(track->camera->get_enabled());
    EXPECT_EQ(LogsWith("'lonely' is missing its target"), 1);
    track->silentWhenTargetMissing = true;
    cutscene->Evaluate(false, 1, 0.5f);
    s_Playing = false;
    // The flag is taken back so that the play mode is the one thing left to keep the last
    // evaluation quiet.
    track->silentWhenTargetMissing = false;
    cutscene->Evaluate(false, 1, 0.5f);
    EXPECT_EQ(LogsWith("'lonely' is missing its target"), 1);
}

// The target does have a receiver, so the empty call list is due to the mode and not to a missing
// method. The value waits in the shared queue instead: 0.25, the track's local time.
TEST_F(CutsceneTimelineTest, OutsidePlayModeMessagesAreQueuedNotSent)
{
    qv::Ref<TarvoEngine::GameObject> target = Make("target");
    Add<CutsceneProbe>(target);
    qv::Ref<Cutscene> cutscene = MakeCutscene({Track(target, 0.0f, 1.0f)});
    s_Playing = false;
    CutsceneProbe::s_Calls.clear();
    cutscene->Evaluate(false, 1, 0.25f);
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(Game::CutsceneCallQueue::Values()->get_Count(), 1);
    EXPECT_FLOAT_EQ(Game::CutsceneCallQueue::Values()->get_Item(0), 0.25f);
}
// The marker must match in full and in case: a shorter, a longer and an upper-case form still
// count as method names.
TEST_F(CutsceneTimelineTest, OnlyTheExactNoMethodMarkerSendsNothingAndValidationMakesItAPropertyTrack)
{
    qv::Ref<TarvoEngine::GameObject> target = Make("target");
    Add<CutsceneProbe>(target);
    struct Case
    {
        const char* member;
        bool sends;
    } cases[] = {{"<none>", false}, {"<none", true}, {"<none>>", true}, {"<NONE>", true}, {"", true}};
    for (const Case& c : cases)
    {
        qv::Ref<CutsceneTrack> track = Track(target, 0.0f, 1.0f);
        track->memberName = Text(c.member);
        qv::Ref<Cutscene> cutscene = MakeCutscene({track});
        // Only a sent value is kept as the track's last one; no name here reaches a method.
        cutscene->Evaluate(false, 1, 0.5f);
        // At local time 0.5 the value is 0.5, and it is stored when it is sent. Evaluate has to
        // come before OnValidate, while the marker track is still in message mode.
        EXPECT_EQ(track->lastValue == 0.5f, c.sends) << c.member;
        Send(cutscene, "OnValidate");
        EXPECT_EQ(track->mode, c.sends ? CutsceneTrack::kMessageMode : CutsceneTrack::kPropertyMode) << c.member;
    }
}
} // namespace
} // namespace GameTest
