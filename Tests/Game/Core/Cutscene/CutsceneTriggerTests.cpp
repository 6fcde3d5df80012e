// The triggers: a delayed start on the game clock (once, never again), the volume trigger's once,
// only-for and key rules (an unknown key reported once and never pressed), and the continuous
// trigger rocking a cutscene back and forth around its position, with only the later cues firing.
#include "Game/Core/Cutscene/CutsceneTriggers.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Tests/Game/Core/Cutscene/CutsceneKitTestSupport.h"

namespace GameTest::CutsceneTriggerSuite
{
using Game::Cutscene;

// Stands in for the engine loop: Frame moves both the level clock and the game clock and then
// updates a single component, while Message calls a one-argument physics callback by name. The
// triggers find their cutscene by name, so a test names the cutscene first and then sends the
// trigger its messages. A component that is not passed to Frame gets no update, which lets a test
// hold the cutscene still while the trigger runs, or the reverse.
class CutsceneTriggerTest : public CutsceneKitFixture
{
  protected:
    // A named cutscene of `length` seconds (one track without target).
    qv::Ref<Cutscene> Named(const char* name, float length)
    {
        qv::Ref<Cutscene> cutscene = MakeCutscene({Track(nullptr, 0.0f, length)});
        cutscene->cutsceneName = Text(name);
        return cutscene;
    }
    // The clocks move before the message, so the component already sees the new time. Two calls
    // for two components therefore cost two frames of time.
    void Frame(qv::Ref<System::Object> component, const char* message = "Update")
    {
        s_Now += s_DeltaTime;
        s_GameTime += s_DeltaTime;
        Send(component, message);
    }
    // A failed ASSERT in this helper leaves the helper alone; the calling test is marked as failed
    // but goes on. An exception from the callback is caught in `raised` and turned into such a
    // failure.
    static void Message(qv::Ref<System::Object> component, const char* message, qv::Ref<System::Object> argument)
    {
        const qv::MethodInfo* m = qv::FindMethod(component->GetClass(), message, 1);
        ASSERT_NE(m, nullptr) << message;
        void* args[1] = {argument.get()};
        System::Exception* raised = nullptr;
        qv::Invoke(m, component.get(), args, &raised);
        ASSERT_EQ(raised, nullptr) << message;
    }
    // The callbacks take a collider, so the visitor needs one; its object is what the trigger's
    // filter can compare.
    qv::Ref<TarvoEngine::Collider> Visitor(const char* name)
    {
        return Make(name)->AddComponent<TarvoEngine::BoxCollider>();
    }
};

// The first Frame brings the clock to 0.25, so frame index 7 brings it to 8 * 0.25 = 2. Quarter
// seconds add up exactly in a float, so the delay is met in that frame and not one later.
TEST_F(CutsceneTriggerTest, PlayOnStartPlaysInTheFirstFrameAtItsDelayAndNeverAgain)
{
    qv::Ref<Cutscene> cutscene = Named("Intro", 0.5f);
    qv::Ref<Game::PlayOnStart> trigger = Add<Game::PlayOnStart>(Make("trigger"));
    trigger->cutsceneName = Text("Intro");
    trigger->delay = 2.0f;
    s_DeltaTime = 0.25f;
    int32_t playedAt = -1;
    for (int32_t frame = 0; frame < 20; ++frame)
    {
        Frame(trigger);
        // Keeps the first frame in which the cutscene plays and ignores later ones.
        if (playedAt < 0 && cutscene->IsPlaying())
            playedAt = frame;
        // The cutscene itself gets no Update here, so its length of 0.5 cannot end it and the test
        // stops it by hand. The frames that remain up to 5 seconds show that the trigger does not
        // start it again.
        if (cutscene->IsPlaying() && s_GameTime > 3.0f)
            cutscene->Stop();
    }
    EXPECT_EQ(playedAt, 7) << "Time.time reaches 2 in the eighth frame";
    EXPECT_EQ(trigger->playCount, 1);
    EXPECT_FALSE(cutscene->IsPlaying());
    EXPECT_EQ(trigger->cutscene.get(), cutscene.get());
}

// Three entries give one play with `once`, three without it, and none when the trigger listens for
// another object.
TEST_F(CutsceneTriggerTest, TheVolumeTriggerCountsEveryEntryUnlessOnceAndHearsOnlyItsObject)
{
    struct Case
    {
        bool once;
        bool onlyForOther;
        int32_t entries;
        int32_t plays;
    } cases[] = {{true, false, 3, 1}, {false, false, 3, 3}, {false, true, 3, 0}};
    for (const Case& c : cases)
    {
        qv::Ref<Cutscene> cutscene = Named("Door", 10.0f);
        qv::Ref<Game::TriggerCutscene> trigger = Add<Game::TriggerCutscene>(Make("volume"));
        trigger->cutsceneName = Text("Door");
        trigger->once = c.once;
        if (c.onlyForOther)
            trigger->onlyFor = Make("someone else");
        Send(trigger, "Start");
        qv::Ref<TarvoEngine::Collider> visitor = Visitor("visitor");
        for (int32_t i = 0; i < c.entries; ++i)
            Message(trigger, "OnTriggerEnter", visitor);
        // An entry while the cutscene plays changes nothing there but still counts.
        EXPECT_EQ(trigger->playCount, c.plays) << c.once << c.onlyForOther;
        EXPECT_EQ(cutscene->IsPlaying(), c.plays > 0);
        // The next row makes another cutscene called Door, and a search by name must not find this
        // one.
        TarvoEngine::Object::DestroyImmediate(cutscene->get_gameObject());
    }
}

// Update notices the key and Stay acts on it, so a press has to be remembered between the two
// messages. Entering drops a press made outside.
TEST_F(CutsceneTriggerTest, AKeyPlaysOnlyWhenPressedInsideAtTheNextStay)
{
    qv::Ref<Cutscene> cutscene = Named("Lever", 10.0f);
    qv::Ref<Game::TriggerCutscene> trigger = Add<Game::TriggerCutscene>(Make("volume"));
    trigger->cutsceneName = Text("Lever");
    trigger->key = Text("e");
    Send(trigger, "Start");
    qv::Ref<TarvoEngine::Collider> visitor = Visitor("visitor");
    // Pressed before entering: dropped on entry.
    s_KeyDown = "e";
    Frame(trigger);
    s_KeyDown.clear();
    Message(trigger, "OnTriggerEnter", visitor);
    EXPECT_FALSE(cutscene->IsPlaying()) << "entering alone does nothing with a key";
    Message(trigger, "OnTriggerStay", visitor);
    EXPECT_FALSE(cutscene->IsPlaying());
    s_KeyDown = "e";
    Frame(trigger);
    // The key is released before Stay, so the play that follows comes from the remembered press
    // and not from the key's present state.
    s_KeyDown.clear();
    Message(trigger, "OnTriggerStay", visitor);
    EXPECT_TRUE(cutscene->IsPlaying());
    EXPECT_EQ(trigger->playCount, 1);
}

// Three rounds of Update and Stay would each bring a chance to warn again or to play; the count of
// 1 shows that neither happens.
TEST_F(CutsceneTriggerTest, AnUnknownKeyIsReportedOnceAtStartAndNeverPressed)
{
    qv::Ref<Cutscene> cutscene = Named("Lever", 10.0f);
    qv::Ref<Game::TriggerCutscene> trigger = Add<Game::TriggerCutscene>(Make("volume"));
    trigger->cutsceneName = Text("Lever");
    trigger->key = Text("nokey");
    Send(trigger, "Start");
    qv::Ref<TarvoEngine::Collider> visitor = Visitor("visitor");
    Message(trigger, "OnTriggerEnter", visitor);
    for (int i = 0; i < 3; ++i)
    {
        Frame(trigger);
        Message(trigger, "OnTriggerStay", visitor);
    }
    EXPECT_FALSE(cutscene->IsPlaying());
    EXPECT_EQ(WarningsWith("nokey"), 1);
}

// Covers a turn in mid-run in both directions, with a cue at 2.5 that is crossed three times and
// one at 1 that is crossed once.
TEST_F(CutsceneTriggerTest, LeavingAndEnteringAgainResumesAroundThePosition)
{
    qv::Ref<Cutscene> cutscene = Named("Rock", 10.0f);
    qv::Ref<TarvoEngine::GameObject> owner = cutscene->get_gameObject();
    qv::Ref<CutsceneProbe> probe = Add<CutsceneProbe>(owner);
    cutscene->AddCue(Cue(owner, probe, 1.0f, "Hit", 1));
    cutscene->AddCue(Cue(owner, probe, 2.5f, "Hit", 2));
    qv::Ref<Game::TriggerCutsceneContinuous> trigger = Add<Game::TriggerCutsceneContinuous>(Make("volume"));
    trigger->cutsceneName = Text("Rock");
    qv::Ref<TarvoEngine::Collider> visitor = Visitor("visitor");
    s_DeltaTime = 0.5f;
    Message(trigger, "OnTriggerEnter", visitor);
    // Stops at forward 3. The small margin keeps rounding in the summed time from adding a frame.
    while (s_Now < 3.0f - 1e-4f)
        Frame(cutscene);
    EXPECT_EQ(CutsceneProbe::s_Calls, (std::vector<std::string>{"Hit(1)", "Hit(2)"}));
    CutsceneProbe::s_Calls.clear();
    Message(trigger, "OnTriggerExit", visitor); // at forward 3
    EXPECT_TRUE(cutscene->IsReverse());
    Frame(cutscene);
    Frame(cutscene); // reverse position 2: the cue at 2.5 fires on the way back
    EXPECT_EQ(CutsceneProbe::s_Calls, (std::vector<std::string>{"Hit(2)"}));
    CutsceneProbe::s_Calls.clear();
    Message(trigger, "OnTriggerEnter", visitor);
    EXPECT_FALSE(cutscene->IsReverse());
    // Going forwards, elapsed time equals position, so the start time must have been moved to 2
    // seconds before now.
    EXPECT_NEAR(s_Now - cutscene->startTime, 2.0f, 1e-4f) << "forward from 2";
    Frame(cutscene);
    // The way from 2 to 3 crosses 2.5 again. The cue at 1 lies behind the position and must stay
    // quiet.
    Frame(cutscene); // 3: only the cue after 2 fires
    EXPECT_EQ(CutsceneProbe::s_Calls, (std::vector<std::string>{"Hit(2)"}));
}

// Rewind has to be off, because a rewound cutscene counts as being at its start and would reverse
// into a stop at once.
TEST_F(CutsceneTriggerTest, LeavingAFinishedRunPlaysItBackFromTheEnd)
{
    qv::Ref<Cutscene> cutscene = Named("Rock", 2.0f);
    cutscene->rewindOnStop = false;
    qv::Ref<Game::TriggerCutsceneContinuous> trigger = Add<Game::TriggerCutsceneContinuous>(Make("volume"));
    trigger->cutsceneName = Text("Rock");
    qv::Ref<TarvoEngine::Collider> visitor = Visitor("visitor");
    s_DeltaTime = 0.5f;
    Message(trigger, "OnTriggerEnter", visitor);
    RunUntilStopped(cutscene);
    ASSERT_FALSE(cutscene->IsPlaying());
    // Idle time after the end. If it counted as elapsed, the two-second reverse run would be over
    // before it began.
    s_Now += 5.0f;
    Message(trigger, "OnTriggerExit", visitor);
    EXPECT_TRUE(cutscene->IsPlaying());
    EXPECT_TRUE(cutscene->IsReverse());
    // In a reverse run elapsed time counts from the end, so 0 here means the position 2.
    EXPECT_NEAR(s_Now - cutscene->startTime, 0.0f, 1e-4f) << "the reverse run starts at the end";
}
} // namespace GameTest::CutsceneTriggerSuite
