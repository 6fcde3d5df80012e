// Time as scripts read and set it, behaviours switched on and off from scripts, custom and
// real-time waits, and the coroutine entry points the engine calls by name.
#include "Managed/TarvoEngine/Device.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Scripting/Behaviours/BehaviourTestSupport.h"

#include <cstdint>
#include <string>

namespace BehaviourTest
{
namespace
{
using TarvoEngine::Time;

// Adds nothing to BehaviourFixture; the separate name only gives the clock tests a suite of their
// own.
class ScriptTime : public BehaviourFixture
{
};
class ScriptWaits : public BehaviourFixture
{
};

// "Class: message" of what the call raised, "<none>" when it raised nothing.
template <class F> std::string RaisedBy(F&& f)
{
    // qv::Catch hands the exception back as a reference, so a call that raised nothing gives a
    // null one, which has to be tested before the class name and message are read.
    qv::Ref<System::Exception> e = qv::Catch(f);
    return e.IsNull() ? std::string("<none>") : std::string(e->GetClass()->name) + ": " + e->get_Message()->ToUtf8();
}

qv::Ref<System::String> Label(const char* text)
{
    return System::String::FromUtf8(text);
}

// Runs one frame of 0.25 s and compares each scripted getter with the manager's own value. The
// casts bring the manager's clocks to float, the precision in which the comparison is made.
TEST_F(ScriptTime, ReadsFollowTheManagersClocks)
{
    RunFrame(0.25);
    EXPECT_FLOAT_EQ(Time::get_deltaTime(), time->GetDeltaTime());
    EXPECT_FLOAT_EQ(Time::get_time(), static_cast<float>(time->GetCurTime()));
    EXPECT_FLOAT_EQ(Time::get_unscaledTime(), static_cast<float>(time->GetUnscaledTime()));
    EXPECT_FLOAT_EQ(Time::get_unscaledDeltaTime(), time->GetUnscaledDeltaTime());
    EXPECT_FLOAT_EQ(Time::get_smoothDeltaTime(), time->GetSmoothDeltaTime());
    EXPECT_FLOAT_EQ(Time::get_fixedTime(), static_cast<float>(time->GetFixedTime()));
    EXPECT_FLOAT_EQ(Time::get_timeSinceLevelLoad(), static_cast<float>(time->GetTimeSinceLevelLoad()));
    EXPECT_EQ(Time::get_frameCount(), time->GetFrameCount());
    // Only a difference is checked here, because the test does not control the clock's starting
    // value. The clock moves by 1.5 s although no frame is run in between.
    const float before = Time::get_realtimeSinceStartup();
    AdvanceClock(1.5);
    EXPECT_FLOAT_EQ(Time::get_realtimeSinceStartup() - before, 1.5f);
}

TEST_F(ScriptTime, SettersClampOrRefuseAsTheTimeManagerDoes)
{
    // Each row holds the value set, the value read back and whether the range message appears.
    // Both bounds are accepted. The order of the rows matters: 100.5 and -0.1 are refused, not
    // clamped, so they read back the 0 that the second row stored. Clamping would have turned
    // 100.5 into 100.
    struct ScaleCase
    {
        float value;
        float stored;
        bool logged;
    } scales[] = {{100.0f, 100.0f, false}, {0.0f, 0.0f, false}, {100.5f, 0.0f, true}, {-0.1f, 0.0f, true}};
    for (const ScaleCase& c : scales)
    {
        SCOPED_TRACE(c.value);
        // A new capture for each row keeps the message of one value from counting for the next.
        ConsoleCapture console;
        Time::set_timeScale(c.value);
        EXPECT_FLOAT_EQ(Time::get_timeScale(), c.stored);
        EXPECT_EQ(console.Text().find("Time.timeScale is out of range. Needs to be between 0 and 100.") !=
                      std::string::npos,
                  c.logged)
            << console.Text();
    }
    // The rows above leave the scale at 0, so it is set back to 1 before the other settings are
    // checked.
    Time::set_timeScale(1.0f);

    // Unlike the scale, the fixed step is clamped: 0 becomes 0.0001 and 20 becomes 10.
    Time::set_fixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(Time::get_fixedDeltaTime(), 0.0001f);
    Time::set_fixedDeltaTime(20.0f);
    EXPECT_FLOAT_EQ(Time::get_fixedDeltaTime(), 10.0f);

    // With the maximum at 0.3, a step of 0.5 overtakes it and must pull it up to 0.5.
    Time::set_fixedDeltaTime(0.02f);
    Time::set_maximumDeltaTime(0.3f);
    Time::set_fixedDeltaTime(0.5f);
    EXPECT_FLOAT_EQ(Time::get_maximumDeltaTime(), 0.5f) << "a longer fixed step raises the maximum";

    // The step has to come down first. Were it still 0.5, the maximum would be held at 0.5 and not
    // at the 0.02 expected below.
    Time::set_fixedDeltaTime(0.02f);
    Time::set_maximumDeltaTime(0.01f);
    EXPECT_FLOAT_EQ(Time::get_maximumDeltaTime(), 0.02f) << "the maximum is never below the fixed step";
}

TEST_F(ScriptWaits, DisabledBehavioursLeaveTheUpdateListsUntilEnabledAgain)
{
    GameBehaviour* b = MakeBehaviour(UpdateOnly::s_Type);
    UpdateOnly* script = InstanceOf<UpdateOnly>(b);
    RunFrame();
    EXPECT_EQ(script->updates, 1);
    EXPECT_TRUE(script->get_isActiveAndEnabled());
    script->set_enabled(false);
    EXPECT_FALSE(script->get_enabled());
    EXPECT_FALSE(script->get_isActiveAndEnabled());
    // The count stays at 1 through this frame because the script is disabled, and reaches 2 only
    // with the frame after it is enabled again.
    RunFrame();
    EXPECT_EQ(script->updates, 1);
    script->set_enabled(true);
    RunFrame();
    EXPECT_EQ(script->updates, 2);
    // Deactivating the game object leaves the script's own enabled flag set; only the combined
    // isActiveAndEnabled turns false.
    b->GetGameObject().Deactivate(0);
    EXPECT_TRUE(script->get_enabled());
    EXPECT_FALSE(script->get_isActiveAndEnabled());
}

// The custom wait is asked once per frame, at the point where a null yield resumes (after Update,
// before LateUpdate), and the coroutine goes on in the frame it answers false.
TEST_F(ScriptWaits, CustomInstructionResumesInTheFrameItStopsWaiting)
{
    GameBehaviour* b = MakeBehaviour(Runner::s_Type);
    Runner* runner = InstanceOf<Runner>(b);
    // This behaviour is needed only for its Update: the callback below writes "update" into the
    // shared call log, which shows on which side of Update the coroutine goes on.
    GameBehaviour* actor = MakeBehaviour(UpdateActor::s_Type);
    (void)actor;
    g_OnActorUpdate = [](UpdateActor*) { Calls().push_back("update"); };
    qv::Ref<Gate> gate = qv::New<Gate>();
    runner->StartCoroutine(runner->WaitOn(gate, Label("gate")));
    EXPECT_EQ(gate->polls, 1) << "asked once when yielded";
    RunFrame();
    RunFrame();
    EXPECT_EQ(CallsText(), "gate waits update update");
    // One poll at the yield and one in each of the two frames make 3. The next frame makes the
    // fourth, finds the gate open and resumes the coroutine after that frame's "update".
    EXPECT_EQ(gate->polls, 3);
    gate->open = true;
    RunFrame();
    EXPECT_EQ(CallsText(), "gate waits update update update gate resumed");
    RunFrame();
    EXPECT_EQ(gate->polls, 4) << "not asked after it ended";
    EXPECT_EQ(b->GetCoroutineCount(), 0u);
}

TEST_F(ScriptWaits, RealtimeWaitsIgnoreTheTimeScaleAndEndTogetherWhenBuiltTogether)
{
    EXPECT_FALSE(qv::New<TarvoEngine::WaitForRealtimeSeconds>(0.0f)->get_keepWaiting()) << "zero never waits";
    GameBehaviour* b = MakeBehaviour(Runner::s_Type);
    Runner* runner = InstanceOf<Runner>(b);
    runner->StartCoroutine(runner->WaitRealtime(0.0f, Label("zero")));
    RunFrame();
    EXPECT_EQ(CallsText(), "zero waits zero resumed") << "over at its first step, like a null yield";

    Calls().clear();
    // At scale 0 scaled time stands still, so a wait that followed it would not end in the frames
    // below.
    Time::set_timeScale(0.0f);
    runner->StartCoroutine(runner->WaitRealtime(0.5f, Label("a")));
    runner->StartCoroutine(runner->WaitRealtime(0.5f, Label("b")));
    // After the first frame 0.3 s have passed, less than 0.5; after the second it is 0.6, so both
    // waits end in that frame, in the order they were started.
    RunFrame(0.3);
    EXPECT_EQ(CallsText(), "a waits b waits");
    RunFrame(0.3);
    EXPECT_EQ(CallsText(), "a waits b waits a resumed b resumed");
    Time::set_timeScale(1.0f);
}

TEST_F(ScriptWaits, CoroutineEntryPointsCheckTheirArgumentsFirst)
{
    GameBehaviour* b = MakeBehaviour(Runner::s_Type);
    Runner* runner = InstanceOf<Runner>(b);
    EXPECT_EQ(RaisedBy([&] { runner->StopCoroutine(qv::Ref<System::Collections::IEnumerator>()); }),
              "NullReferenceException: (null)");
    // Starting runs the coroutine up to its first yield at once, which is why "frame0" is logged
    // before a frame has run.
    qv::Ref<TarvoEngine::Coroutine> started = runner->StartCoroutine_Auto(runner->Frames(2));
    EXPECT_FALSE(started.IsNull());
    EXPECT_EQ(CallsText(), "frame0");
    runner->StopAllCoroutines();

    // InvokeMoveNext: no result address raises before the enumerator is touched.
    qv::Ref<Gate> gate = qv::New<Gate>();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with this class name. The wording of the message is left open.
    EXPECT_EQ(RaisedBy([&] { TarvoEngine::SetupCoroutine::InvokeMoveNext(gate, 0); }).rfind("ArgumentException: ", 0),
              0u);
    EXPECT_EQ(gate->polls, 0);
    bool moved = true;
    EXPECT_EQ(RaisedBy(
                  [&]
                  {
                      // The result is written through an address passed as an integer, so the
                      // variable must stay alive for the whole call. Here the address is valid and
                      // the null enumerator is what raises.
                      TarvoEngine::SetupCoroutine::InvokeMoveNext(qv::Ref<System::Collections::IEnumerator>(),
                                                                  reinterpret_cast<intptr_t>(&moved));
                  })
                  .rfind("NullReferenceException", 0),
              0u);
    TarvoEngine::SetupCoroutine::InvokeMoveNext(gate, reinterpret_cast<intptr_t>(&moved));
    EXPECT_TRUE(moved) << "a closed gate keeps waiting";
    gate->open = true;
    TarvoEngine::SetupCoroutine::InvokeMoveNext(gate, reinterpret_cast<intptr_t>(&moved));
    EXPECT_FALSE(moved);

    // InvokeMember: a null value calls the method without parameters, a value the one-parameter one.
    Calls().clear();
    TarvoEngine::SetupCoroutine::InvokeMember(runner, Label("Greet"), nullptr);
    TarvoEngine::SetupCoroutine::InvokeMember(runner, Label("GreetWith"), qv::BoxOf<int32_t>(3));
    EXPECT_EQ(CallsText(), "greet greet 3");
    EXPECT_EQ(RaisedBy([&] { TarvoEngine::SetupCoroutine::InvokeMember(nullptr, Label("Greet"), nullptr); })
                  .rfind("NullReferenceException", 0),
              0u);
}
} // namespace
} // namespace BehaviourTest
