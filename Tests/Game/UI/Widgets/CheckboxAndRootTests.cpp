// The checkbox (radio groups and their report order, the refused uncheck, the start report, the
// mark's fade, the class-wide notifier, the legacy group flag, its message driving the Activate
// triggers and coming back as a click) with its two followers, and the UI root (heights and
// adjustments by style, the orthographic camera it disables, the older camera's size, broadcasts
// to every root while receivers tear roots down) on a stand-in screen height.
#include "Game/Core/GameNames.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/CheckboxWidget.h"
#include "Game/UI/Widgets/Tweens.h"
#include "Game/UI/Widgets/WidgetRoot.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/UI/Widgets/EventCameraTestSupport.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::CheckboxRootSuite
{
// The log is shared by the localize ears, which add object names, and by the checkbox delegates,
// which add a name and a state. A function-local static lives as long as the process, so SetUp
// empties it before a test and tests clear it again between steps.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

#define GAME_TEST_LOCALIZE_EAR_FIELDS(F)                                                                               \
    F(public, qv::Ref<TarvoEngine::GameObject>, doomed, ) F(public, bool, immediate, )
// Notes each OnLocalize; the first one may destroy another root (at once or at the frame's end).
class LocalizeEar final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LocalizeEar, TarvoEngine::GameBehaviour)
    QV_FIELDS(LocalizeEar, GAME_TEST_LOCALIZE_EAR_FIELDS)
  public:
    // The argument is ignored. The method is found by the name it is registered under in the type
    // definition below, so renaming it means changing that string too.
    void OnLocalize(qv::Ref<System::Object>)
    {
        // The name is noted before the teardown below, so a receiver that destroys another root
        // still appears in the log itself.
        Heard().push_back(get_gameObject()->get_name()->ToUtf8());
        // A null or already destroyed target is skipped, which is why ears without a doomed object
        // only log.
        if (qv::IsLive(doomed.get()))
        {
            if (immediate)
                TarvoEngine::Object::DestroyImmediate(doomed);
            else
                TarvoEngine::Object::Destroy(doomed);
            // Forgetting the target makes the teardown happen once, even if the same ear hears a
            // second message.
            doomed = nullptr;
        }
    }
};
#undef GAME_TEST_LOCALIZE_EAR_FIELDS

// One entry is added per report of the checkbox under test: true when the class-wide notifier
// pointed at that box while its delegate ran.
std::vector<bool>& NotifyingSeen()
{
    static std::vector<bool> seen;
    return seen;
}
int& ChangeCount()
{
    static int changes = 0;
    return changes;
}
int32_t& StandInScreenHeight()
{
    static int32_t height = 1536;
    return height;
}
// This has to be a plain function with the engine call's signature, because its address takes the
// place of the internal call. The value therefore lives in a static and not in the fixture.
int32_t ScreenHeightStandIn()
{
    return StandInScreenHeight();
}
} // namespace GameTest::CheckboxRootSuite

QV_DEFINE_TYPE(GameTest::CheckboxRootSuite::LocalizeEar, "GameTest", "LocalizeEar")
{
    t.Method<&LocalizeEar::OnLocalize>("OnLocalize");
}

namespace GameTest::CheckboxRootSuite
{
using TarvoEngine::GameObject;
using TarvoEngine::Vector3;

class CheckboxRootTest : public EventCameraFixture
{
  protected:
    void SetUp() override
    {
        EventCameraFixture::SetUp();
        // SetUp runs before every test, but the type must be registered once per process. The
        // initializer of a local static runs only the first time control gets here.
        static const bool registered = []
        {
            qv::RegisterType(qv::GetOrCreateAssembly("GameTest.dll"), LocalizeEar::s_Type);
            return true;
        }();
        (void)registered;
        Heard().clear();
        // The height is static and survives a test that changed it, so it is put back to the
        // default that the expected numbers rely on.
        StandInScreenHeight() = 1536;
        m_Height.emplace(TarvoEngine::icall::Screen_get_height, &ScreenHeightStandIn);
        // The list of roots is class-wide. A root left over from another test would receive
        // broadcasts and spoil the counts.
        Game::WidgetRoot::GetRoots()->Clear();
    }
    void TearDown() override
    {
        Game::WidgetRoot::GetRoots()->Clear();
        // The optional lets the engine call be restored at this exact point, before the base
        // fixture is torn down, and not later when the members are destroyed.
        m_Height.reset();
        EventCameraFixture::TearDown();
    }
    // Nothing runs frames here, so the clock is moved first and the enabled tweens on the object
    // are then updated by hand. A disabled tween is left alone, as a running frame loop would
    // leave it.
    void Advance(float seconds, const qv::Ref<GameObject>& go)
    {
        Device().now += seconds;
        qv::Ref<qv::Array<qv::Ref<Game::WidgetTween>>> tweens = go->GetComponents<Game::WidgetTween>();
        for (int32_t i = 0; i < tweens->Length(); ++i)
            if (tweens->Data()[i]->get_enabled())
                tweens->Data()[i]->Update();
    }
    // A checkbox on a new object (under `parent` when given) whose reports go to Heard() as
    // "<name> <state>"; woken, not started.
    qv::Ref<Game::CheckboxWidget> Box(const char* name, const qv::Ref<GameObject>& parent = nullptr)
    {
        qv::Ref<GameObject> go = Make(name);
        if (parent)
            go->get_transform()->SetParent(parent->get_transform(), false);
        qv::Ref<Game::CheckboxWidget> box = Add<Game::CheckboxWidget>(go);
        // The delegate outlives this call, while `name` may point into a temporary string, as it
        // does in the radio group test. The lambda therefore captures its own managed string by
        // value.
        qv::Ref<System::String> label = Text(name);
        box->stateChanged = qv::MakeDelegateFromLambda<Game::CheckboxWidget::StateChanged>(
            [label](bool state) { Heard().push_back(label->ToUtf8() + (state ? " true" : " false")); });
        return box;
    }
    // Log lines begin with a severity digit, where 2 is a warning. Counting the matches, and not
    // just looking for one, lets a test demand exactly one warning.
    static size_t Warnings(const char* needle)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            if (line[0] == '2' && line.find(needle) != std::string::npos)
                ++n;
        return n;
    }

  private:
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_height)>> m_Height;
};

TEST_F(CheckboxRootTest, ARadioGroupReportsTheOldMemberFirstAndRefusesAnUncheckByClick)
{
    qv::Ref<GameObject> group = Make("Group");
    qv::Ref<Game::CheckboxWidget> boxes[3];
    for (int i = 0; i < 3; ++i)
    {
        boxes[i] = Box(("B" + std::to_string(i)).c_str(), group);
        // The group root and the initial state must be in place before Start, which applies and
        // reports them.
        boxes[i]->groupRoot = group->get_transform();
        boxes[i]->initiallyChecked = i == 0;
        boxes[i]->Start();
    }
    EXPECT_EQ(Heard(), (std::vector<std::string>{"B0 true", "B1 false", "B2 false"})) << "each start reports once";
    Heard().clear();
    // B1 is unchecked and B0 checked at this point. The click checks B1, which pushes B0 out of
    // the group, and listeners hear B0 go off before B1 comes on.
    boxes[1]->OnClick();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"B0 false", "B1 true"}));
    Heard().clear();
    boxes[1]->OnClick();
    EXPECT_TRUE(Heard().empty()) << "the checked member stays without groupAllowsNone";
    EXPECT_TRUE(boxes[1]->get_IsChecked());
    // The permission is read at the click, so changing it after Start takes effect: the same click
    // that was refused above now leaves the group with no checked member.
    boxes[1]->groupAllowsNone = true;
    boxes[1]->OnClick();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"B1 false"}));

    // The legacy flag makes the parent the group root.
    qv::Ref<Game::CheckboxWidget> legacy = Box("Legacy", group);
    legacy->legacyGroupFlag = true;
    // Awake is called a second time by hand because the box was already woken when it was added,
    // before the flag was set.
    legacy->Awake();
    EXPECT_TRUE(qv::CompareRefs(legacy->groupRoot.get(), group->get_transform().get()));
    EXPECT_FALSE(legacy->legacyGroupFlag);
}

TEST_F(CheckboxRootTest, TheStartReportsOnceAndTheMarkFadesWhileNotifyingMarksTheReport)
{
    qv::Ref<Game::CheckboxWidget> box = Box("Sound");
    qv::Ref<QuadWidget> mark = Add<QuadWidget>(Make("Mark"));
    box->checkMark = mark;
    // Two opposite states guarantee at least one real change, whatever the box held before. Both
    // stay silent, and the mark stands at full alpha with no tween update in between.
    box->SetState(false);
    box->SetState(true);
    EXPECT_TRUE(Heard().empty()) << "silent before Start";
    EXPECT_FLOAT_EQ(mark->get_Alpha(), 1.0f);
    NotifyingSeen().clear();
    // Combine keeps the logging handler from Box and adds a second one, so a single report fills
    // both logs.
    box->stateChanged = qv::Combine<Game::CheckboxWidget::StateChanged>(
        box->stateChanged,
        qv::MakeDelegateFromLambda<Game::CheckboxWidget::StateChanged>(
            [box](bool) { NotifyingSeen().push_back(Game::CheckboxWidget::S().notifying.get() == box.get()); }));
    box->Start();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Sound true"}));
    // Start left the box checked, so this click unchecks it and starts fading the mark from 1
    // towards 0.
    box->OnClick();
    EXPECT_TRUE(Game::CheckboxWidget::S().notifying.IsNull()) << "cleared after the report";
    // One entry comes from the start report and one from the click; during both, the notifier was
    // this box.
    EXPECT_EQ(NotifyingSeen(), (std::vector<bool>{true, true}));
    // The update with no time passed lets the tween begin at the current clock. The next step of
    // 0.075 s then lands halfway, as an even fade of 0.15 s would.
    Advance(0.0f, mark->get_gameObject());
    Advance(0.075f, mark->get_gameObject());
    EXPECT_NEAR(mark->get_Alpha(), 0.5f, 1e-3f);
    // The box is unchecked here, so the click checks it again. Alpha reads 1 without another
    // Advance, which shows that no tween was needed.
    box->switchInstantly = true;
    box->OnClick();
    EXPECT_FLOAT_EQ(mark->get_Alpha(), 1.0f) << "at once";
}

TEST_F(CheckboxRootTest, TheFollowersSwitchOncePerChangeAndTheObjectShowsInTheSameFrame)
{
    qv::Ref<Game::CheckboxWidget> box = Box("Options");
    qv::Ref<GameObject> go = box->get_gameObject();
    // The scale tween serves only as a component whose enabled flag can be read; its scaling plays
    // no part.
    qv::Ref<Game::TweenScale> switched = Add<Game::TweenScale>(Make("Switched"));
    ChangeCount() = 0;
    qv::Ref<Game::CheckboxControlledComponent> component = Add<Game::CheckboxControlledComponent>(go);
    component->target = switched;
    // The follower is started before the box, so it is already listening when the box makes its
    // start report.
    component->Start();
    // Combining, and not assigning, keeps the handlers attached so far, including whatever the
    // follower added in its Start.
    box->stateChanged = qv::Combine<Game::CheckboxWidget::StateChanged>(
        box->stateChanged,
        qv::MakeDelegateFromLambda<Game::CheckboxWidget::StateChanged>([](bool) { ++ChangeCount(); }));

    qv::Ref<Game::WidgetPanel> panel = MakePanel("Panel");
    qv::Ref<QuadWidget> quad = AddWidget(panel, MakeMaterial("Quad", Game::Names::kWidgetShader), 1);
    qv::Ref<GameObject> page = Make("Page");
    // The page sits below the panel, so showing it concerns that panel, and the quad's fill
    // counter reveals whether the panel was rebuilt.
    page->get_transform()->SetParent(panel->get_transform(), false);
    qv::Ref<Game::CheckboxControlledObject> object = Add<Game::CheckboxControlledObject>(go);
    object->target = page;
    object->invert = true;

    box->Start(); // checked: also the message "OnActivate" to its own object
    EXPECT_EQ(ChangeCount(), 1);
    EXPECT_TRUE(switched->get_enabled());
    EXPECT_FALSE(page->get_activeSelf()) << "inverted: checking deactivates";
    // The counter is read before the click, and the new color gives the quad something to refill.
    // No frame is run in between, so a higher count can only come from a rebuild during these
    // calls.
    const int32_t fills = quad->fills;
    quad->SetColor(TarvoEngine::Color{1, 0, 0, 1});
    box->OnClick();
    EXPECT_FALSE(switched->get_enabled()) << "toggled once, not twice (delegate and message)";
    EXPECT_TRUE(page->get_activeSelf());
    EXPECT_GT(quad->fills, fills) << "the panel rebuilt in the same frame";
}

TEST_F(CheckboxRootTest, TheCheckboxMessageDrivesActivateTriggersAndAClickEchoIsDropped)
{
    qv::Ref<Game::CheckboxWidget> box = Box("Toggle");
    qv::Ref<GameObject> go = box->get_gameObject();
    qv::Ref<GameObject> drawer = Make("Drawer");
    qv::Ref<Game::TweenPosition> slide = Add<Game::TweenPosition>(drawer);
    slide->to = Vector3{10, 0, 0};
    // The tween is switched off first, so finding it enabled later proves that the trigger played
    // it.
    slide->set_enabled(false);
    qv::Ref<Game::ButtonTween> opener = Add<Game::ButtonTween>(go);
    opener->tweenTarget = drawer;
    opener->trigger = Game::PlayTrigger::ActivateFalse;
    // The opener starts before the box so that it is ready for the start message; otherwise the
    // check that ActivateFalse stays quiet would prove little.
    opener->Start();
    box->Start();
    EXPECT_FALSE(slide->get_enabled()) << "checked at start: ActivateFalse does not fire";
    box->OnClick();
    EXPECT_TRUE(slide->get_enabled());
    EXPECT_EQ(slide->get_Direction(), -1) << "Play(false)";

    // "OnClick" as the message: each click acts once, with one warning.
    qv::Ref<Game::CheckboxWidget> echo = Box("Echo");
    echo->messageName = Text("OnClick");
    echo->Start(); // its start report is itself a click, which unchecks it
    ASSERT_FALSE(echo->get_IsChecked());
    Heard().clear();
    // The start report has already logged a warning of its own, so the log is emptied to count
    // only those of the next click.
    LogLines().clear();
    // The box is unchecked, so the click checks it and reports "Echo true". The message then calls
    // OnClick again while the first call is still running; that echo is dropped with a warning.
    // Without the drop the log would also hold "Echo false".
    echo->OnClick();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Echo true"}));
    EXPECT_EQ(Warnings(Game::Names::kUiHandlerReentered), 1u);
}

TEST_F(CheckboxRootTest, RootHeightsAndAdjustmentsByStyleAndScreen)
{
    qv::Ref<Game::WidgetRoot> root = Add<Game::WidgetRoot>(Make("Root"));
    // The adjustment is the active height divided by the screen height. Style 0 holds the height
    // within 320 to 1536: a screen of 240 gives 320 / 240, and 2048 gives 1536 / 2048 = 0.75. A
    // screen of 1 divides by 2, not 1, hence 160. Styles 1 and 2 use the manual 720 here: 720 /
    // 1536 = 0.46875.
    const struct
    {
        int32_t style, screen, active;
        float adjustment;
    } cases[] = {{0, 240, 320, 320.0f / 240.0f}, {0, 2048, 1536, 0.75f},  {0, 1024, 1024, 1.0f}, {0, 1, 320, 160.0f},
                 {1, 1536, 720, 0.46875f},       {2, 1536, 720, 0.46875f}};
    for (const auto& c : cases)
    {
        root->scalingStyle = c.style;
        StandInScreenHeight() = c.screen;
        EXPECT_EQ(root->GetActiveHeight(), c.active) << c.style << " " << c.screen;
        EXPECT_FLOAT_EQ(root->GetPixelSizeAdjustment(), c.adjustment) << c.style << " " << c.screen;
    }
    // The loop ends on style 2 with a 1536 screen, so the active height is 720. Start scales the
    // root by 2 / 720, which makes 720 units span 2 world units, the full view of an orthographic
    // camera of size 1.
    root->Start();
    EXPECT_NEAR(root->get_transform()->get_localScale().x, 2.0f / 720.0f, 1e-7f);
    qv::Ref<GameObject> child = Make("Inside");
    child->get_transform()->SetParent(root->get_transform(), false);
    EXPECT_FLOAT_EQ(Game::WidgetRoot::PixelSizeAdjustmentOf(child), 0.46875f);
    EXPECT_FLOAT_EQ(Game::WidgetRoot::PixelSizeAdjustmentOf(Make("Outside")), 1.0f);

    // The legacy flag converts to style 0 at wake-up.
    qv::Ref<GameObject> old = Make("Old Root");
    // On an inactive object the component is not woken when added, so the legacy flag can be set
    // first; activating the object then runs the conversion.
    old->SetActive(false);
    qv::Ref<Game::WidgetRoot> legacy = Add<Game::WidgetRoot>(old);
    legacy->legacyAutomatic = true;
    old->SetActive(true);
    EXPECT_EQ(legacy->scalingStyle, 0);
    EXPECT_FALSE(legacy->legacyAutomatic);
}

TEST_F(CheckboxRootTest, ARootDisablesTheOrthographicCameraBelowItWhichOtherwiseSizesToItsViewport)
{
    qv::Ref<GameObject> rootObject = Make("Root");
    qv::Ref<GameObject> cameraObject = Make("Ui Camera");
    cameraObject->get_transform()->SetParent(rootObject->get_transform(), false);
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(cameraObject);
    qv::Ref<Game::WidgetOrthoCamera> ortho = Add<Game::WidgetOrthoCamera>(cameraObject);
    qv::Ref<Game::WidgetRoot> root = Add<Game::WidgetRoot>(rootObject);
    // Emptied so that the count below covers only what the root's Start logs.
    LogLines().clear();
    root->Start();
    EXPECT_FALSE(ortho->get_enabled());
    EXPECT_FLOAT_EQ(camera->get_orthographicSize(), 1.0f);
    EXPECT_EQ(Warnings(Game::Names::kRootDisablesOrthoCamera), 1u);
    EXPECT_TRUE(rootObject->get_transform()->get_localScale() == (Vector3{1, 1, 1})) << "scaled at the next Update";

    qv::Ref<GameObject> lone = Make("Lone Camera");
    qv::Ref<TarvoEngine::Camera> lower = Add<TarvoEngine::Camera>(lone);
    // The orthographic size is half the visible height: half of 1536 pixels is 768, and half of
    // that is 384.
    lower->set_rect(TarvoEngine::Rect{0, 0, 1, 0.5f});
    qv::Ref<Game::WidgetOrthoCamera> sizer = Add<Game::WidgetOrthoCamera>(lone);
    sizer->Start();
    sizer->Update();
    EXPECT_TRUE(lower->get_orthographic());
    EXPECT_FLOAT_EQ(lower->get_orthographicSize(), 384.0f) << "the lower half of 1536 pixels at world scale 1";
}

TEST_F(CheckboxRootTest, BroadcastReachesEveryRootsHierarchyOnceAndSkipsRootsDestroyedOnTheWay)
{
    // Builds a root with an ear on the top object and on its children, added in the order given.
    // The log therefore shows both the order of the roots and the order inside a hierarchy.
    auto hierarchy = [&](const char* root, std::initializer_list<const char*> below)
    {
        qv::Ref<GameObject> top = Make(root);
        Add<Game::WidgetRoot>(top);
        Add<LocalizeEar>(top);
        for (const char* name : below)
        {
            qv::Ref<GameObject> child = Make(name);
            child->get_transform()->SetParent(top->get_transform(), false);
            Add<LocalizeEar>(child);
        }
        return top;
    };
    qv::Ref<GameObject> first = hierarchy("R1", {"R1 a", "R1 b"});
    qv::Ref<GameObject> second = hierarchy("R2", {"R2 a"});
    // The value does not matter, but it must not be null: a null argument is refused, as the end
    // of this test shows.
    qv::Ref<System::Object> manager = qv::BoxOf(1);
    Game::WidgetRoot::Broadcast(Game::UiMessages::Localize(), manager);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"R1", "R1 a", "R1 b", "R2", "R2 a"}));

    // A receiver in the first root destroys the second while the broadcast runs.
    const struct
    {
        // An object destroyed at the frame's end is still alive during the broadcast, so B and its
        // child hear the message. One destroyed at once is gone before its turn, and the broadcast
        // has to cope with the list of roots changing under it.
        bool immediate;
        std::vector<std::string> heard;
    } teardowns[] = {{false, {"A", "A a", "B", "B a"}}, {true, {"A", "A a"}}};
    for (const auto& t : teardowns)
    {
        // Removes R1 and R2, and on the second round the surviving A, from the list. The objects
        // themselves remain but no longer receive broadcasts.
        Game::WidgetRoot::GetRoots()->Clear();
        qv::Ref<GameObject> a = hierarchy("A", {"A a"});
        qv::Ref<GameObject> b = hierarchy("B", {"B a"});
        a->GetComponent<LocalizeEar>()->doomed = b;
        a->GetComponent<LocalizeEar>()->immediate = t.immediate;
        Heard().clear();
        Game::WidgetRoot::Broadcast(Game::UiMessages::Localize(), manager);
        EXPECT_EQ(Heard(), t.heard) << (t.immediate ? "destroyed at once" : "destroyed at the frame's end");
        // Carries out the deferred destruction. After it both cases agree: A alone is listed.
        EndOfFrame();
        EXPECT_EQ(Game::WidgetRoot::GetRoots()->get_Count(), 1) << "a destroyed root leaves the list";
    }
    (void)first;
    (void)second;

    Heard().clear();
    LogLines().clear();
    Game::WidgetRoot::Broadcast(Game::UiMessages::Localize(), nullptr);
    EXPECT_TRUE(Heard().empty());
    // An assertion and not an expectation, because the next line indexes the first entry.
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].rfind("0 ", 0), 0u) << "an error";
}
} // namespace GameTest::CheckboxRootSuite
