// The small nodes: the signal counter's windows, the key filters over the input manager's keys, the
// label's countdown over a stepped clock (its draws recorded in place of the GUI's), the frame rate
// over frame time and time scale, Quit's request and the value copies.
#include "Game/VisualScripting/Nodes/FilterUtilityNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"

#include <optional>
#include <vector>

namespace GameTest
{
namespace
{
using TarvoEngine::KeyCode;
// The letter keys' codes (their lowercase characters), which the managed enumeration does not name.
constexpr KeyCode kKeyA = KeyCode(97), kKeyB = KeyCode(98);

// The initializer runs before main, so the InputManager class is on the suite's list before SetUp
// produces an instance. The bool exists to give the call a place to run.
const bool s_FilterInputManagerClass = AddSuiteClassList(&RegisterClass_InputManager);

// The odd width matters: half of 321 is 160.5, so the label test can see that the half is cut to
// the whole pixel 160. With an even width both ways would give the same position.
class LabelScreen final : public ScreenManager
{
  public:
    int GetWidth() const override { return 321; }
    int GetHeight() const override { return 240; }
};

// RecordLabel is installed as a plain function and can't reach the fixture, so the list is a
// function static. It outlives each test, which is why SetUp empties it.
std::vector<TarvoEngine::Rect>& Labels()
{
    static std::vector<TarvoEngine::Rect> labels;
    return labels;
}
void RecordLabel(TarvoEngine::Rect& position, qv::Ref<TarvoEngine::GUIContent>, qv::IntPtr)
{
    Labels().push_back(position);
}
// A depth above zero stands for a GUI pass in progress, since the tests call OnGUI directly and no
// real pass surrounds them.
int32_t InsideOnGUI()
{
    return 1;
}

// A clock, the input manager, a 321 x 240 screen, and labels recorded as a GUI pass would draw them.
class FilterUtilityNodesTest : public GameFixture
{
  protected:
    // The screen, the clock and the input manager are put in place after the base fixture, and
    // TearDown takes them away in the reverse order.
    void SetUp() override
    {
        GameFixture::SetUp();
        InitScreenManager(new LabelScreen());
        m_Clock.emplace();
        m_Input = static_cast<InputManager*>(
            Object::Produce(::TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_InputSlot.emplace(kInputManager, m_Input);
        Labels().clear();
    }
    void TearDown() override
    {
        // The manager slot is released before its object is destroyed, so the slot doesn't refer
        // to a dead input manager in between.
        m_InputSlot.reset();
        DestroySingleObject(m_Input);
        m_Clock.reset();
        CleanupScreenManager();
        GameFixture::TearDown();
    }
    void Frame(double seconds) { m_Clock->Step(seconds); }
    InputManager* m_Input = nullptr;

  private:
    // Optional members let SetUp build these after the base fixture and let TearDown end them
    // before it. As plain members they would be constructed with the fixture object, ahead of
    // GameFixture::SetUp.
    std::optional<FrameClock> m_Clock;
    std::optional<ScopedManager> m_InputSlot;
    // The two replaced engine calls are members, so they last as long as the fixture object, which
    // GoogleTest creates anew for each test.
    ScopedInternalCall<decltype(TarvoEngine::icall::GUI_INTERNAL_CALL_DoLabel)> m_Label{
        TarvoEngine::icall::GUI_INTERNAL_CALL_DoLabel, &RecordLabel};
    ScopedInternalCall<decltype(TarvoEngine::icall::GUIUtility_Internal_GetGUIDepth)> m_Depth{
        TarvoEngine::icall::GUIUtility_Internal_GetGUIDepth, &InsideOnGUI};
};

TEST_F(FilterUtilityNodesTest, TheSignalFilterHoldsBackThenPassesThenHoldsBack)
{
    // The first number is how many signals are held back, the second how many then pass; -1 sets
    // no limit and 0 lets none through. With open 2 and pass 1, signals one and two are held back,
    // the third passes, and the fourth and fifth are held back again.
    const struct
    {
        int32_t open, pass;
        std::vector<bool> passed;
    } cases[] = {
        {2, 1, {false, false, true, false, false}},
        {0, -1, {true, true, true, true}},
        {0, 0, {false, false, false}},
        {1, 2, {false, true, true, false}},
    };
    for (const auto& c : cases)
    {
        // Each case needs a fresh node, because a node keeps the counts of its first In.
        qv::Ref<Game::SignalFilterNode> node = qv::New<Game::SignalFilterNode>();
        EXPECT_FALSE(node->get_Passed());
        std::vector<bool> passed;
        for (size_t i = 0; i < c.passed.size(); ++i)
        {
            node->In(c.open, c.pass);
            passed.push_back(node->get_Passed());
            EXPECT_TRUE(node->get_Out());
        }
        EXPECT_EQ(passed, c.passed) << "open " << c.open << ", pass " << c.pass;
    }
    // Later Ins ignore their counts; Reset takes new ones.
    qv::Ref<Game::SignalFilterNode> node = qv::New<Game::SignalFilterNode>();
    node->In(0, 1);
    node->In(5, -1);
    EXPECT_FALSE(node->get_Passed()) << "the one allowed signal has passed";
    // With the counts 3 and 3 of the next In, the first signal would be held back. That it passes
    // shows that the counts given to Reset are the ones in force.
    node->Reset(0, -1);
    node->In(3, 3);
    EXPECT_TRUE(node->get_Passed());
}

TEST_F(FilterUtilityNodesTest, KeyFiltersReadTheKeysOfThisFrame)
{
    m_Input->SetKeyState(int(kKeyA), true);
    m_Input->SetKeyState(int(kKeyB), true);
    // Ending the frame turns both presses into keys that are held. B is then released in the new
    // frame, so A reads as held but not down, and B reads as up.
    m_Input->InputEndFrame();
    m_Input->SetKeyState(int(kKeyB), false);

    qv::Ref<Game::InputEventsFilterNode> one = qv::New<Game::InputEventsFilterNode>();
    one->In(kKeyA);
    EXPECT_TRUE(one->get_InputHeld());
    EXPECT_FALSE(one->get_InputDown());
    EXPECT_FALSE(one->get_InputUp());
    one->In(kKeyB);
    EXPECT_TRUE(one->get_InputUp());

    qv::Ref<Game::MultipleInputEventsFilterNode> both = qv::New<Game::MultipleInputEventsFilterNode>();
    qv::Ref<qv::Array<KeyCode>> keys = qv::Array<KeyCode>::New(2);
    keys->Data()[0] = kKeyA;
    keys->Data()[1] = kKeyB;
    // The flags combine all the keys of the array: Up comes from B and Held from A in the same
    // call.
    both->In(keys);
    EXPECT_TRUE(both->get_InputUp()) << "B released this frame";
    EXPECT_TRUE(both->get_InputHeld()) << "A held";
    EXPECT_FALSE(both->get_InputDown());
    EXPECT_TRUE(qv::Catch([&] { both->In(nullptr); }));
    EXPECT_FALSE(both->get_InputUp() || both->get_InputHeld()) << "cleared before the null array failed";
}

TEST_F(FilterUtilityNodesTest, PrintTextStaysUntilHiddenOrItsTimeRunsDown)
{
    qv::Ref<Game::PrintTextNode> node = qv::New<Game::PrintTextNode>();
    const TarvoEngine::Color white{1, 1, 1, 1};
    // The final 0 sets no time limit. The loop below runs 120 frames of 1/60 s, which is two
    // seconds, and each OnGUI must add exactly one label.
    node->ShowText(Text("Hello"), 20, 1, white, 4, 20, 0.0f);
    for (int frame = 0; frame < 120; ++frame)
    {
        Frame(1.0 / 60.0);
        node->OnGUI();
    }
    ASSERT_EQ(Labels().size(), 120u) << "Remove After 0: no limit";
    EXPECT_EQ(node->GetStyle()->get_fontSize(), 20);
    EXPECT_EQ(node->GetStyle()->get_fontStyle(), TarvoEngine::FontStyle(1));
    EXPECT_EQ(node->GetStyle()->get_alignment(), TarvoEngine::TextAnchor(4));
    // The label is 20 smaller than the screen both ways: 321 - 20 = 301 and 240 - 20 = 220. It is
    // centred on the half screen, so x is 160 - 150.5 = 9.5 and y is 120 - 110 = 10.
    const TarvoEngine::Rect r = Labels().back();
    EXPECT_EQ(r.get_x(), 160.0f - 150.5f) << "the half screen in whole pixels";
    EXPECT_EQ(r.get_y(), 120.0f - 110.0f);
    EXPECT_EQ(r.get_width(), 301.0f);
    EXPECT_EQ(r.get_height(), 220.0f);
    // HideText takes the same argument list as ShowText, yet a null text and zeros are enough to
    // hide the label.
    node->HideText(nullptr, 0, 0, white, 0, 0, 0.0f);
    node->OnGUI();
    EXPECT_EQ(Labels().size(), 120u);

    Labels().clear();
    node->ShowText(Text("Soon gone"), 20, 0, white, 4, 0, 1.0f);
    int drawn = 0;
    // Ninety frames last 1.5 s, half a second beyond the limit, so the count also shows that
    // drawing has stopped.
    for (int frame = 0; frame < 90; ++frame)
    {
        Frame(1.0 / 60.0);
        node->OnGUI();
        drawn = int(Labels().size());
    }
    // The clock steps before each draw, so the sixtieth frame already stands at one second and
    // about 59 labels come out. The tolerance of one allows for the rounding of 1/60.
    EXPECT_NEAR(drawn, 59, 1) << "one second at 1/60";
    EXPECT_FALSE(node->IsShowing());

    // The graph's end frees the style's native record (the collector finalizes nothing at exit; a
    // leak fails the sanitizer's run) and the node draws nothing more.
    node->ShowText(Text("Until the end"), 20, 0, white, 4, 0, 0.0f);
    // Drops the labels of the timed text, so that an empty list at the end speaks for the draws
    // after OnDestroy alone.
    Labels().clear();
    node->OnDestroy();
    node->OnGUI();
    EXPECT_TRUE(Labels().empty());
    EXPECT_FALSE(node->IsShowing());
    EXPECT_TRUE(node->GetStyle().IsNull());
}

TEST_F(FilterUtilityNodesTest, OutputFPSQuitAndTheCopies)
{
    qv::Ref<Game::OutputFPSNode> fps = qv::New<Game::OutputFPSNode>();
    float value = -1.0f;
    fps->In(value);
    EXPECT_EQ(value, 0.0f) << "before the first update";
    // The expected value is 30 divided by the square of the time scale: 30 / 0.25 = 120 at half
    // speed and 30 / 4 = 7.5 at double speed.
    const struct
    {
        float scale, expected;
    } cases[] = {{1.0f, 30.0f}, {0.5f, 120.0f}, {2.0f, 7.5f}};
    for (const auto& c : cases)
    {
        // The scale is set before the step so that this frame is already measured with it. Update
        // has to follow the step, and In then hands out what Update worked out.
        TarvoEngine::Time::set_timeScale(c.scale);
        Frame(1.0 / 30.0);
        fps->Update();
        fps->In(value);
        EXPECT_NEAR(value, c.expected, c.expected * 1e-3f) << "time scale " << c.scale;
    }
    // The time scale is global state, so it goes back to 1 before anything else runs.
    TarvoEngine::Time::set_timeScale(1.0f);

    // Quit raises a request on the input manager and returns, so the test can read the flag and
    // take it back.
    qv::New<Game::QuitNode>()->In();
    EXPECT_TRUE(m_Input->GetShouldQuit());
    m_Input->SetShouldQuit(false);

    int32_t anchor = -1;
    qv::New<Game::SetAnchorNode>()->In(7, anchor);
    EXPECT_EQ(anchor, 7);
    qv::Ref<TarvoEngine::Animation> animation = Make("Animated")->AddComponent<TarvoEngine::Animation>();
    qv::Ref<TarvoEngine::Animation> target;
    qv::New<Game::SetAnimationNode>()->In(animation, target);
    EXPECT_EQ(target.get(), animation.get());
}

TEST_F(FilterUtilityNodesTest, EachNodeHasItsNameAndPath)
{
    // The strings are compared with the attributes on each node's type, so a change to a node's
    // name or path has to be made here too.
    const struct
    {
        const qv::TypeInfo* type;
        const char *name, *path;
    } rows[] = {
        {&Game::InputEventsFilterNode::s_Type, "Input Events Filter", "Actions/Events/Filters"},
        {&Game::MultipleInputEventsFilterNode::s_Type, "Multiple Input Events Filter", "Actions/Events/Filters"},
        {&Game::SignalFilterNode::s_Type, "Signal Filter", "Actions/Events/Filters"},
        {&Game::PrintTextNode::s_Type, "Print Text", "Actions/GUI"},
        {&Game::OpenBrowserNode::s_Type, "Open Browser", "Actions/Application"},
        {&Game::QuitNode::s_Type, "Quit", "Actions/Application"},
        {&Game::OutputFPSNode::s_Type, "Output FPS", "Actions/Utilities"},
        {&Game::PassNode::s_Type, "Pass", "Actions/Utilities"},
        {&Game::SetAnchorNode::s_Type, "Set Anchor", "Actions/Variables/TextMesh"},
        {&Game::SetAnimationNode::s_Type, "Set Animation", "Actions/Variables/Animation"},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(DescribedClassAttribute(*row.type, Game::MetaFriendlyName::s_Type), row.name);
        EXPECT_EQ(DescribedClassAttribute(*row.type, Game::MetaNodePath::s_Type), row.path);
    }
}
} // namespace
} // namespace GameTest
