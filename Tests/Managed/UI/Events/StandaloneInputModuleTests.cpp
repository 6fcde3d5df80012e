#include "Managed/TarvoEngine/Device.h"
#include "Managed/UI/Events/EventSystem.h"
#include "Managed/UI/Events/StandaloneInputModule.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace UITest;
using TarvoEngine::TouchPhase;
using TarvoEngine::Vector2;

namespace
{
float ReadNow()
{
    return Now();
}
} // namespace

// An event system with a standalone module reading a scripted input, a raycaster that hits A and B by
// their rectangles, and the frame clock the test moves: root (no receivers) holds A (tap kinds) and
// B's parent, which holds B (both every kind).
class StandaloneTest : public UIFixture
{
  protected:
    void SetUp() override
    {
        UIFixture::SetUp();
        clock = std::make_unique<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_unscaledTime)>>(
            TarvoEngine::icall::Time_get_unscaledTime, &ReadNow);
        Now() = 100.0f;
        ObjectRef go = Make("system");
        system = Add<EventSystem>(go);
        module = Add<StandaloneInputModule>(go);
        input = Add<ScriptedInput>(go);
        SetInputOverride(module, input);
        ObjectRef root = Make("root");
        a = Make("A", root);
        bParent = Make("P", root);
        b = Make("B", bParent);
        Add<TapRecorder>(a);
        Add<Recorder>(bParent);
        Add<Recorder>(b);
        raycaster = Add<ListRaycaster>(Make("raycaster"));
        raycaster->AddTarget(a, 0, 0, 10, 10);
        raycaster->AddTarget(b, 20, 0, 30, 10);
        // The module becomes current in the first frame and processes from the second.
        Frame();
        Events().clear();
    }
    void TearDown() override
    {
        clock.reset();
        UIFixture::TearDown();
    }
    // One update of the event system, then the next frame's input starts clear.
    void Frame(float seconds = 1.0f / 60.0f)
    {
        system->Update();
        input->NextFrame();
        Now() += seconds;
    }
    void Touch(float x, float y, TouchPhase phase, int32_t finger = 0)
    {
        input->Touch(finger, x, y, phase);
        Frame();
    }

    // Made after the world, whose registration would put the engine's clock back.
    std::unique_ptr<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_unscaledTime)>> clock;
    qv::Ref<EventSystem> system;
    qv::Ref<StandaloneInputModule> module;
    qv::Ref<ScriptedInput> input;
    qv::Ref<ListRaycaster> raycaster;
    ObjectRef a, b, bParent;
};

TEST_F(StandaloneTest, ATapSendsEnterDownUpClickAndExit)
{
    Touch(5, 5, TouchPhase::Began);
    EXPECT_EQ(EventsText(), "A enter, A down");
    Events().clear();
    Touch(5, 5, TouchPhase::Ended);
    EXPECT_EQ(EventsText(), "A up, A click 1, A exit");
    // A second tap 0.25 s later: the touch's record ended at its release, so the count starts again.
    Events().clear();
    Frame(0.2f);
    Touch(5, 5, TouchPhase::Began);
    Touch(5, 5, TouchPhase::Ended);
    EXPECT_EQ(EventsText(), "A enter, A down, A up, A click 1, A exit");
}

TEST_F(StandaloneTest, ADragFromBOntoADropsThereAndClicksNothing)
{
    Touch(25, 5, TouchPhase::Began);
    EXPECT_EQ(EventsText(), "B enter, P enter, B down, B potential-drag");
    Events().clear();
    Touch(27, 7, TouchPhase::Moved); // (2, 2) from the press: below the threshold of 5
    Touch(27, 7, TouchPhase::Stationary);
    EXPECT_EQ(EventsText(), "");
    Touch(28, 9, TouchPhase::Moved); // (3, 4): 25 is not below 25
    EXPECT_EQ(EventsText(), "B begin-drag, B drag");
    Events().clear();
    Touch(28, 9, TouchPhase::Stationary); // no delta, no drag
    Touch(5, 5, TouchPhase::Moved);
    EXPECT_EQ(EventsText(), "B exit, P exit, A enter, B drag");
    Events().clear();
    Touch(5, 5, TouchPhase::Ended);
    EXPECT_EQ(EventsText(), "B up, A drop, B end-drag, A exit");
}

TEST_F(StandaloneTest, ATapBesideEverythingSendsNothingAndAFirstSeenTouchCountsAsPressed)
{
    Touch(50, 50, TouchPhase::Began);
    Touch(50, 50, TouchPhase::Ended);
    EXPECT_EQ(EventsText(), "");
    // First seen while moving: pressed, with zero delta.
    Touch(5, 5, TouchPhase::Moved, 3);
    EXPECT_EQ(EventsText(), "A enter, A down");
    qv::Ref<PointerEvent> pointer = module->GetLastPointer(3);
    ASSERT_FALSE(pointer.IsNull());
    EXPECT_EQ(pointer->m_Delta.get_sqrMagnitude(), 0.0f);
    EXPECT_TRUE(module->IsPointerOverObject(3));
    EXPECT_TRUE(system->IsPointerOverObject(3));
    EXPECT_FALSE(module->IsPointerOverObject(9));
    const std::string text = module->ToString()->ToUtf8();
    EXPECT_NE(text.find("TarvoEngine.UI.StandaloneInputModule"), std::string::npos) << text;
    EXPECT_NE(text.find("Pointer: 3\nposition: "), std::string::npos) << text;
    EXPECT_NE(text.find("entered: A"), std::string::npos) << text;
    EXPECT_TRUE(module->GetLastPointer(9).IsNull());
}

TEST_F(StandaloneTest, TheDragThresholdIsSquaredInFloat)
{
    struct Case
    {
        Vector2 to;
        float threshold;
        bool useThreshold, begins;
    };
    const float huge = static_cast<float>(std::numeric_limits<int32_t>::max());
    for (const Case& c : {Case{{3, 4}, 5, true, true}, Case{{3, 3}, 5, true, false}, Case{{3, 3}, 5, false, true},
                          Case{{2, 2}, -3, true, false}, Case{{3, 0}, -3, true, true},
                          Case{{1e9f, 0}, huge, true, false}, Case{{3e9f, 0}, huge, true, true}})
        EXPECT_EQ(PointerInputModuleBase::ShouldBeginDrag(Vector2(), c.to, c.threshold, c.useThreshold), c.begins)
            << c.to.x << ", " << c.to.y << " at " << c.threshold;
    // Stored thresholds of -3 and 2^31 - 1 through the module: -3 acts as 3, the largest never overflows.
    system->set_pixelDragThreshold(-3);
    Touch(25, 5, TouchPhase::Began);
    Events().clear();
    Touch(28, 5, TouchPhase::Moved);
    EXPECT_EQ(EventsText(), "B begin-drag, B drag");
    Touch(28, 5, TouchPhase::Ended);
    Events().clear();
    system->set_pixelDragThreshold(std::numeric_limits<int32_t>::max());
    Touch(25, 5, TouchPhase::Began);
    Events().clear();
    Touch(29, 9, TouchPhase::Moved);
    EXPECT_EQ(EventsText(), "");
}

TEST_F(StandaloneTest, HeldNavigationMovesAtThePressAfterTheFirstDelayThenAtTheRate)
{
    ObjectRef selected = Make("S");
    Add<Recorder>(selected);
    system->SelectObject(selected);
    Events().clear();
    std::vector<float> moves;
    const float start = Now();
    for (int frame = 0; frame < 100; ++frame)
    {
        input->horizontal = 1;
        input->horizontalDown = frame == 0;
        const size_t before = Events().size();
        const float t = Now();
        Frame(0.01f);
        for (size_t i = before; i < Events().size(); ++i)
            if (Events()[i] == "S move right")
                moves.push_back(std::round((t - start) * 100.0f) / 100.0f);
    }
    ASSERT_GE(moves.size(), 4u) << EventsText();
    EXPECT_EQ(moves[0], 0.0f);
    EXPECT_NEAR(moves[1], 0.5f, 0.011f);
    EXPECT_NEAR(moves[2] - moves[1], 0.1f, 0.011f);
    EXPECT_NEAR(moves[3] - moves[2], 0.1f, 0.011f);
    // Inside the dead zone: nothing is sent and the count starts again, so the next held move
    // waits the first delay once more.
    input->horizontal = 0.5f;
    Frame(0.02f);
    input->horizontal = 1;
    input->horizontalDown = true;
    Events().clear();
    Frame(0.02f);
    input->horizontal = 1;
    Frame(0.2f);
    input->horizontal = 1;
    Frame(0.02f);
    EXPECT_EQ(EventsText(), "S update-selected, S move right, S update-selected, S update-selected");
}

TEST_F(StandaloneTest, NaNRepeatTimingsLetOnlyAFreshButtonMove)
{
    module->set_inputActionsPerSecond(std::numeric_limits<float>::quiet_NaN());
    module->set_repeatDelay(std::numeric_limits<float>::quiet_NaN());
    ObjectRef selected = Make("S");
    Add<Recorder>(selected)->useUpdate = false;
    system->SelectObject(selected);
    Events().clear();
    int moves = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        input->horizontal = 1;
        input->horizontalDown = frame == 0 || frame == 30;
        const size_t before = Events().size();
        Frame(0.1f);
        for (size_t i = before; i < Events().size(); ++i)
            moves += Events()[i] == "S move right";
    }
    EXPECT_EQ(moves, 2);
}

TEST_F(StandaloneTest, AUsedUpdateStopsNavigationAndSubmitThenCancelShareOneRecord)
{
    ObjectRef selected = Make("S");
    qv::Ref<Recorder> r = Add<Recorder>(selected);
    system->SelectObject(selected);
    qv::Ref<UIEventData> first, second;
    std::function<void(Recorder&, const char*, qv::Ref<UIEventData>)> hook =
        [&](Recorder&, const char* event, qv::Ref<UIEventData> e)
    {
        if (std::string(event) == "submit")
            first = e;
        if (std::string(event) == "cancel")
            second = e;
    };
    r->hook = &hook;
    Events().clear();
    input->submitDown = input->cancelDown = true;
    Frame();
    EXPECT_EQ(EventsText(), "S update-selected, S submit, S cancel");
    EXPECT_EQ(first.get(), second.get());
    Events().clear();
    r->useUpdate = true;
    input->submitDown = input->cancelDown = input->horizontalDown = true;
    input->horizontal = 1;
    Frame();
    EXPECT_EQ(EventsText(), "S update-selected");
    // With navigation events off the update still goes out.
    r->useUpdate = false;
    system->set_sendNavigationEvents(false);
    Events().clear();
    input->submitDown = true;
    Frame();
    EXPECT_EQ(EventsText(), "S update-selected");
    r->hook = nullptr;
}

TEST_F(StandaloneTest, TheMouseRunsOnlyWithoutTouchesAndCountsDoubleClicks)
{
    input->mousePresent = true;
    input->mousePosition = Vector2(5, 5);
    // Pressed and released in one frame: both handled.
    input->mouseDown[0] = input->mouseUp[0] = true;
    Frame();
    // The mouse enters on its move after the buttons.
    EXPECT_EQ(EventsText(), "A down, A up, A click 1, A enter");
    EXPECT_EQ(module->GetMouseState()->GetButton(PointerButton::Left)->m_FrameData->m_FrameState,
              ButtonFrameState::NotChanged);
    struct Case
    {
        float gap;
        const char* click;
    };
    for (const Case& c : {Case{0.29f, "A click 2"}, Case{0.3f, "A click 1"}})
    {
        Frame(0.5f);
        input->mouseDown[0] = input->mouseUp[0] = true;
        Frame(c.gap);
        Events().clear();
        input->mouseDown[0] = input->mouseUp[0] = true;
        Frame();
        EXPECT_EQ(EventsText(), std::string("A down, A up, ") + c.click) << c.gap;
    }
    // A touch in the frame: the mouse is not read.
    Events().clear();
    input->mouseDown[0] = input->mouseUp[0] = true;
    input->Touch(0, 50, 50, TouchPhase::Began);
    Frame();
    EXPECT_EQ(EventsText(), "");
}

TEST_F(StandaloneTest, AForcedModuleIsActiveWithoutInputAndALostInputSourceIsReplaced)
{
    input->touchSupported = false;
    EXPECT_FALSE(module->IsSupported());
    EXPECT_FALSE(module->WantsActivation());
    module->set_forceModuleActive(true);
    EXPECT_TRUE(module->IsSupported());
    EXPECT_TRUE(module->WantsActivation());
    // The override's object destroyed: the module reads a plain source of its own object instead.
    ObjectRef elsewhere = Make("input");
    qv::Ref<ScriptedInput> lost = Add<ScriptedInput>(elsewhere);
    SetInputOverride(module, lost);
    TarvoEngine::Object::DestroyImmediate(elsewhere);
    Frame();
    EXPECT_EQ(module->GetInput()->GetClass(), &InputSource::s_Type);
}
