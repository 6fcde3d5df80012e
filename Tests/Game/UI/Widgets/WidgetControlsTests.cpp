// The text list (reused paragraphs, chat and text scrolling, a missing label, bad settings), the
// stretch component (a camera, a root's adjustment, the keeping-ratio styles, panel centres, run
// once), the saved option (checkbox, popup, radio group, shared derived keys), the tooltip (fade,
// placement at the right edge) and the viewport camera, with the screen, pointer, camera rectangle
// and playing state as stand-ins.
#include "Game/UI/Widgets/SavedOption.h"
#include "Game/UI/Widgets/StretchComponent.h"
#include "Game/UI/Widgets/TextListWidget.h"
#include "Game/UI/Widgets/TooltipWidget.h"
#include "Game/UI/Widgets/WidgetEventListener.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Box.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/UI/UiTestSupport.h"
#include "Tests/Game/UI/Widgets/FontTestSupport.h"

#include <string>

namespace GameTest::WidgetControlsSuite
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// Runs the widget controls against a scripted environment. One static record holds the screen
// size, camera rectangle, pointer and playing flag, the small free functions read it, and the
// fixture puts them in place of the engine's internal calls while a test runs. A test changes the
// record, calls Awake, Start or Update by hand in the order the engine would, and checks what the
// widget shows or stores. Static state (this record, the preferences, the log lines, the listener
// notes) outlives a test, so it is reset before use.
struct ControlsDevice
{
    int32_t width = 1000, height = 500;
    TarvoEngine::Rect cameraRect{0, 0, 1000, 500};
    Vector3 mouse{0, 0, 0};
    bool playing = true;
    static ControlsDevice& Get()
    {
        static ControlsDevice d;
        return d;
    }
};
int32_t ScreenWidth()
{
    return ControlsDevice::Get().width;
}
int32_t ScreenHeight()
{
    return ControlsDevice::Get().height;
}
// Every camera gets the same rectangle, since the camera argument is ignored. A test with several
// cameras sets the rectangle before the Update it is meant for.
void CameraRect(qv::Ref<TarvoEngine::Camera>, TarvoEngine::Rect& r)
{
    r = ControlsDevice::Get().cameraRect;
}
void MousePosition(Vector3& p)
{
    p = ControlsDevice::Get().mouse;
}
bool IsPlaying()
{
    return ControlsDevice::Get().playing;
}

// The replaced calls sit in optionals so that they start in SetUp, after the base fixture, and end
// at a chosen point in TearDown instead of living as long as the fixture object.
class WidgetControlsTest : public FontFixture
{
  protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        // The record is static, so a height or rectangle changed by one test would otherwise reach
        // the next one.
        ControlsDevice::Get() = ControlsDevice{};
        m_Width.emplace(TarvoEngine::icall::Screen_get_width, &ScreenWidth);
        m_Height.emplace(TarvoEngine::icall::Screen_get_height, &ScreenHeight);
        m_Rect.emplace(TarvoEngine::icall::Camera_INTERNAL_get_pixelRect, &CameraRect);
        m_Mouse.emplace(TarvoEngine::icall::Input_INTERNAL_get_mousePosition, &MousePosition);
        m_Playing.emplace(TarvoEngine::icall::Application_get_isPlaying, &IsPlaying);
        // The saved option test depends on starting with nothing stored.
        UiPreferences().clear();
        // The queries in force are read while the arguments are built, before the swap, so the
        // guard receives both the new and the earlier value.
        m_Queries.emplace(&SetScriptingShellQueries, UiShellQueries(), GetScriptingShellQueries());
        LogLines().clear();
    }
    void TearDown() override
    {
        // The base fixture is torn down while the replacements still answer, so whatever it runs
        // sees the same screen as the test did. They are then released in the reverse order of
        // SetUp.
        FontFixture::TearDown();
        m_Queries.reset();
        m_Playing.reset();
        m_Mouse.reset();
        m_Rect.reset();
        m_Height.reset();
        m_Width.reset();
    }
    static size_t Warnings()
    {
        size_t n = 0;
        // Searching backwards from position 0 can match only at the start of the line, so a "2 "
        // inside a message is not counted.
        for (const std::string& l : LogLines())
            n += l.rfind("2 ", 0) == 0;
        return n;
    }
    // A list whose label is 10 units a line, 10 lines high; awake.
    qv::Ref<Game::TextListWidget> List(int32_t style, float labelScale = 10.0f)
    {
        // With maxHeight 100 and a label scale of 10, 100 / 10 = 10 lines fit, which is the window
        // the scrolling tests count on. The width of 2000 keeps the short test lines from
        // wrapping, so one Add gives one line.
        qv::Ref<Game::TextListWidget> list = Add<Game::TextListWidget>(Make("Chat"));
        qv::Ref<Game::LabelWidget> label = UnderPanel<Game::LabelWidget>("Lines");
        label->SetFont(TestFont());
        label->get_transform()->set_localScale(Vector3{labelScale, labelScale, 1});
        list->textLabel = label;
        list->style = style;
        list->maxWidth = 2000.0f;
        list->maxHeight = 100.0f;
        list->Awake();
        return list;
    }
    static void AddLines(const qv::Ref<Game::TextListWidget>& list, int n)
    {
        for (int i = 1; i <= n; ++i)
            list->Add(System::String::FromUtf8("L" + std::to_string(i)));
    }
    // Shortens the shown text to its first and last line: ten lines from L21 to L30 become
    // "L21..L30". Text without a line break comes back whole, such as "L3".
    static std::string Shown(const qv::Ref<Game::TextListWidget>& list)
    {
        std::string s = list->textLabel->GetText()->ToUtf8();
        const size_t first = s.find('\n'), last = s.rfind('\n');
        return first == std::string::npos ? s : s.substr(0, first) + ".." + s.substr(last + 1);
    }
    // The component is awake on return but has been neither started nor updated, so a test can
    // still set sizes, a panel or a parent before the first stretch.
    qv::Ref<Game::StretchComponent> Stretch(int32_t style)
    {
        qv::Ref<Game::StretchComponent> s = Add<Game::StretchComponent>(Make("Stretched"));
        s->style = style;
        s->uiCamera = Add<TarvoEngine::Camera>(Make("UI Camera"));
        s->Awake();
        return s;
    }
    static Vector3 Scale(const qv::Ref<Game::StretchComponent>& s) { return s->get_transform()->get_localScale(); }

    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_width)>> m_Width;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_height)>> m_Height;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Camera_INTERNAL_get_pixelRect)>> m_Rect;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Input_INTERNAL_get_mousePosition)>> m_Mouse;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)>> m_Playing;
    std::optional<ScopedGlobal<ScriptingShellQueries>> m_Queries;
};

TEST_F(WidgetControlsTest, TheTextListReusesItsOldestParagraphAndScrollsByStyle)
{
    qv::Ref<Game::TextListWidget> list = List(Game::TextListWidget::kChat);
    AddLines(list, 30);
    EXPECT_EQ(list->get_TotalLines(), 30);
    // Ten of the 30 lines fit and chat shows the end of the list, so the first one shown is 30 -
    // 10 + 1 = 21.
    EXPECT_EQ(Shown(list), "L21..L30") << "chat: the newest at the bottom";
    list->OnScroll(1.0f);
    EXPECT_EQ(Shown(list), "L21..L30") << "not selected";
    list->OnSelect(true);
    list->OnScroll(1.0f);
    // One unit of scrolling moved the chat window back by ten lines, from L21 to L11.
    EXPECT_EQ(Shown(list), "L11..L20");

    qv::Ref<Game::TextListWidget> text = List(Game::TextListWidget::kText);
    AddLines(text, 30);
    EXPECT_EQ(Shown(text), "L1..L10");
    text->OnSelect(true);
    // Scrolling down by 5 asks for more than the list holds. The position stops at 30 - 10 = 20,
    // which makes L21 the first line shown.
    text->OnScroll(-5.0f);
    EXPECT_EQ(text->get_Scroll(), 20.0f) << "pulled back to totalLines - n";
    EXPECT_EQ(Shown(text), "L21..L30");

    // Kept so that the record can later be compared by identity. Equal text alone would not show
    // that it was reused.
    qv::Ref<Game::TextListWidget::Paragraph> first = text->get_Paragraphs()->get_Item(0);
    // 30 + 20 = 50 paragraphs fill the list. The next Add leaves the count at 50 and moves the
    // record from index 0 to index 49 with its new text.
    AddLines(text, 20);
    EXPECT_EQ(text->get_Paragraphs()->get_Count(), 50);
    text->Add(Text("newest"));
    EXPECT_EQ(text->get_Paragraphs()->get_Count(), 50);
    EXPECT_EQ(text->get_Paragraphs()->get_Item(49).get(), first.get()) << "the first record is reused";
    EXPECT_EQ(text->get_Paragraphs()->get_Item(49)->text->ToUtf8(), "newest");
}

TEST_F(WidgetControlsTest, ATextListWithoutALabelOrWithBadSettingsStillWorks)
{
    qv::Ref<Game::TextListWidget> bare = Add<Game::TextListWidget>(Make("Bare"));
    bare->Awake();
    bare->Add(Text("unseen"));
    EXPECT_EQ(bare->get_TotalLines(), 0);
    // The paragraph is stored even though it could not be split into lines, so reading its lines
    // needs a null check.
    EXPECT_EQ(bare->get_Paragraphs()->get_Item(0)->lines, nullptr) << "no label: no lines";

    qv::Ref<Game::TextListWidget> one = List(Game::TextListWidget::kText);
    one->maxEntries = 0;
    // List has already woken this one with the default limit, so Awake runs again with the new
    // setting.
    one->Awake();
    AddLines(one, 3);
    EXPECT_EQ(one->get_Paragraphs()->get_Count(), 1) << "maxEntries 0 counts as 1";
    EXPECT_EQ(Shown(one), "L3");
    // Three lines were added under the bad setting, yet it is reported once.
    EXPECT_EQ(Warnings(), 1u);

    // A line height of 0 gives no finite number of lines for maxHeight. The list then shows all 30
    // lines instead of ten or none.
    qv::Ref<Game::TextListWidget> flat = List(Game::TextListWidget::kText, 0.0f);
    AddLines(flat, 30);
    EXPECT_EQ(Shown(flat), "L1..L30") << "a label scale of 0 shows every line";
}

TEST_F(WidgetControlsTest, StretchStylesOnTheCameraTheRootAndTheKeepingRatioStyles)
{
    ControlsDevice::Get().cameraRect = TarvoEngine::Rect{0, 0, 1024, 768};
    qv::Ref<Game::StretchComponent> both = Stretch(Game::StretchComponent::kBoth);
    both->relativeSize = Vector2{0.5f, 1.0f};
    both->Update();
    // The width is 1024 * 0.5 = 512 and the height 768 * 1 = 768. The depth of 1 is kept.
    EXPECT_TRUE(Scale(both) == (Vector3{512, 768, 1}));

    // The root wants 768 units for a screen 1536 pixels high, so its adjustment is 768 / 1536 =
    // 0.5 and the 2048 by 1536 rectangle becomes 1024 by 768.
    ControlsDevice::Get().height = 1536;
    ControlsDevice::Get().cameraRect = TarvoEngine::Rect{0, 0, 2048, 1536};
    qv::Ref<Game::StretchComponent> rooted = Stretch(Game::StretchComponent::kBoth);
    qv::Ref<Game::WidgetRoot> root = Add<Game::WidgetRoot>(Make("Root"));
    root->manualHeight = 768;
    // The component was woken without a root above it, and no field names the root. It has to be
    // found through the parent after this point, so the parent is set before Start.
    rooted->get_transform()->SetParent(root->get_transform(), false);
    // No Update follows, so Start itself must do the first stretch.
    rooted->Start();
    EXPECT_TRUE(Scale(rooted) == (Vector3{1024, 768, 1})) << "adjustment 0.5: halved first";

    // For a 4:3 size in 1600 by 900, covering takes the full width and 1600 * 3 / 4 = 1200 high,
    // which overflows the height. Fitting takes the full height and 900 * 4 / 3 = 1200 wide, which
    // stays inside. These objects have no root, so the screen height set above does not scale
    // them.
    ControlsDevice::Get().cameraRect = TarvoEngine::Rect{0, 0, 1600, 900};
    struct Case
    {
        int32_t style;
        Vector3 scale;
    } cases[] = {{Game::StretchComponent::kCoverKeepingRatio, Vector3{1600, 1200, 1}},
                 {Game::StretchComponent::kFitKeepingRatio, Vector3{1200, 900, 1}}};
    for (const Case& c : cases)
    {
        qv::Ref<Game::StretchComponent> s = Stretch(c.style);
        s->initialSize = Vector2{4, 3};
        s->Update();
        EXPECT_TRUE(Scale(s) == c.scale) << c.style;
    }
    qv::Ref<Game::StretchComponent> zero = Stretch(Game::StretchComponent::kFitKeepingRatio);
    // A size of 0 by 0 has no ratio to keep. Two updates follow to show that the scale survives
    // both and that the warning comes once.
    zero->initialSize = Vector2{0, 0};
    zero->get_transform()->set_localScale(Vector3{3, 4, 1});
    zero->Update();
    zero->Update();
    EXPECT_TRUE(Scale(zero) == (Vector3{3, 4, 1})) << "no ratio: the scale stays";
    EXPECT_EQ(Warnings(), 1u);
}

TEST_F(WidgetControlsTest, StretchToAPanelMovesToItsCentreAndRunOnceRemovesItself)
{
    qv::Ref<Game::WidgetPanel> clip = MakePanel("Clip Panel");
    clip->SetClipMode(int32_t(Game::PanelClipMode::Soft));
    clip->SetClipRegion(TarvoEngine::Vector4{30, 40, 100, 50});
    // 9 is none of the known styles. The move to the panel's centre must happen all the same,
    // while the scale is left alone.
    qv::Ref<Game::StretchComponent> odd = Stretch(9);
    odd->panelContainer = clip;
    odd->get_transform()->set_localScale(Vector3{7, 7, 1});
    odd->Update();
    EXPECT_TRUE(odd->get_transform()->get_localPosition() == (Vector3{30, 40, 0}));
    EXPECT_TRUE(Scale(odd) == (Vector3{7, 7, 1})) << "style 9 keeps the scale";

    qv::Ref<Game::WidgetPanel> open = MakePanel("Open Panel");
    qv::Ref<Game::StretchComponent> screen = Stretch(Game::StretchComponent::kBoth);
    screen->panelContainer = open;
    // The panel does not clip, so the area is the whole screen centred on the origin. x and y go
    // from 5 to 0, and the depth of 2 has to survive.
    screen->get_transform()->set_localPosition(Vector3{5, 5, 2});
    screen->runOnlyOnce = true;
    screen->Update();
    EXPECT_TRUE(screen->get_transform()->get_localPosition() == (Vector3{0, 0, 2})) << "the screen around the origin";
    EXPECT_TRUE(Scale(screen) == (Vector3{1000, 500, 1}));
    // The removal takes effect at the end of the frame, so the position and scale above can still
    // be read from the component after its Update.
    EndOfFrame();
    EXPECT_FALSE(qv::IsLive(screen.get())) << "run once: removed";

    ::AnimationClip* slideIn = MakeLegacyClip("Slide In", 2.0f);
    qv::Ref<TarvoEngine::GameObject> animated = Make("Animated");
    qv::Ref<TarvoEngine::Animation> animation = Add<TarvoEngine::Animation>(animated);
    // The clip is put straight into the native component behind the managed one, so that Play can
    // find it by name.
    auto* native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
    dynamic_array<PPtr<::AnimationClip>> clips(kMemAnimation);
    clips.push_back(PPtr<::AnimationClip>(slideIn));
    native->SetClips(clips);
    qv::Ref<Game::StretchComponent> held = Add<Game::StretchComponent>(animated);
    held->style = Game::StretchComponent::kBoth;
    held->panelContainer = open;
    held->Awake();
    animation->Play(Text("Slide In"));
    // A scale the stretch would never produce here, so an Update that does nothing can be told
    // from one that stretches.
    held->get_transform()->set_localScale(Vector3{2, 2, 1});
    held->Update();
    EXPECT_TRUE(Scale(held) == (Vector3{2, 2, 1})) << "nothing while its own animation plays";
    animation->Stop();
    held->Update();
    EXPECT_TRUE(Scale(held) == (Vector3{1000, 500, 1}));
    TarvoEngine::Object::DestroyImmediate(animated); // its states before their clip
    // The clip was made by the test and does not go with the animated object, so it needs its own
    // destruction.
    DestroySingleObject(slideIn);
}

TEST_F(WidgetControlsTest, TheSavedOptionRestoresAndSavesCheckboxesPopupsAndRadioGroups)
{
    qv::Ref<TarvoEngine::GameObject> music = Make("Music");
    qv::Ref<Game::CheckboxWidget> box = Add<Game::CheckboxWidget>(music);
    // Starting unticked makes sure that the tick seen after OnEnable comes from the option and not
    // from the box.
    box->initiallyChecked = false;
    box->Awake();
    qv::Ref<Game::SavedOption> option = Add<Game::SavedOption>(music);
    box->Start();
    option->OnEnable();
    EXPECT_TRUE(box->get_IsChecked()) << "nothing stored: ticked";
    box->OnClick();
    // The click unticks the box and the change is stored at once as 0. The default of 7 would show
    // up if nothing had been written.
    EXPECT_EQ(TarvoEngine::PlayerPrefs::GetInt(option->get_Key(), 7), 0) << "saved on the change";

    // A second object with the same name and no key of its own. It reads the 0 stored by the first
    // and ends up unticked.
    qv::Ref<TarvoEngine::GameObject> twin = Make("Music");
    qv::Ref<Game::CheckboxWidget> twinBox = Add<Game::CheckboxWidget>(twin);
    twinBox->Awake();
    qv::Ref<Game::SavedOption> twinOption = Add<Game::SavedOption>(twin);
    twinBox->Start();
    twinOption->OnEnable();
    EXPECT_FALSE(twinBox->get_IsChecked()) << "equally named objects share the derived key";

    qv::Ref<TarvoEngine::GameObject> list = Make("Language");
    qv::Ref<Game::PopupListWidget> popup = Add<Game::PopupListWidget>(list);
    popup->SetSelection(Text("Suomi"));
    qv::Ref<Game::SavedOption> listOption = Add<Game::SavedOption>(list); // adding it wakes it
    // An explicit name replaces the derived key, so the value below is found under "Lang" and not
    // under a key made from "Language".
    listOption->keyName = Text("Lang");
    listOption->OnEnable();
    EXPECT_EQ(popup->GetSelection()->ToUtf8(), "Suomi") << "nothing stored: kept";
    popup->SetSelection(Text("Norsk"));
    EXPECT_EQ(TarvoEngine::PlayerPrefs::GetString(Text("Lang"))->ToUtf8(), "Norsk");
    // The popup outlives the option here. Once the option has gone, a new selection must not write
    // to the preferences any more, so "Norsk" stays.
    listOption->OnDestroy();
    popup->SetSelection(Text("Dansk"));
    EXPECT_EQ(TarvoEngine::PlayerPrefs::GetString(Text("Lang"))->ToUtf8(), "Norsk") << "unsubscribed";

    qv::Ref<TarvoEngine::GameObject> group = Make("Quality");
    qv::Ref<Game::CheckboxWidget> radio[2];
    for (int i = 0; i < 2; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> child = Make(i == 0 ? "Low" : "High");
        child->get_transform()->SetParent(group->get_transform(), false);
        radio[i] = Add<Game::CheckboxWidget>(child);
        radio[i]->Awake();
        radio[i]->Start();
    }
    qv::Ref<Game::SavedOption> radioOption = Add<Game::SavedOption>(group);
    // A stored name that belongs to neither child. Restoring unticks both instead of falling back
    // to the first.
    TarvoEngine::PlayerPrefs::SetString(radioOption->get_Key(), Text("Ultra"));
    radioOption->OnEnable();
    EXPECT_FALSE(radio[0]->get_IsChecked());
    EXPECT_FALSE(radio[1]->get_IsChecked()) << "no name matches: all unticked";
    // The key is removed first, so that HasKey shows whether OnDisable wrote anything.
    TarvoEngine::PlayerPrefs::DeleteKey(radioOption->get_Key());
    radioOption->OnDisable();
    EXPECT_FALSE(TarvoEngine::PlayerPrefs::HasKey(radioOption->get_Key())) << "nothing ticked: nothing stored";
    radio[1]->set_IsChecked(true);
    radioOption->OnDisable();
    EXPECT_EQ(TarvoEngine::PlayerPrefs::GetString(radioOption->get_Key())->ToUtf8(), "High");
    // For a group, the ticked child's name is written by OnDisable. Unticking the box here must
    // leave "High" stored, and OnEnable then ticks it again.
    radio[1]->set_IsChecked(false);
    radioOption->OnEnable();
    EXPECT_TRUE(radio[1]->get_IsChecked());
    EXPECT_FALSE(radio[0]->get_IsChecked());
}

TEST_F(WidgetControlsTest, TheTooltipFadesInBesideThePointerAndStaysOnScreen)
{
    // No tooltip exists yet, so the static call must do nothing rather than reach for an instance.
    Game::TooltipWidget::ShowText(Text("nobody listens"));
    qv::Ref<TarvoEngine::GameObject> go = Make("Tooltip");
    // The scale set before Awake is taken as the tooltip's size, 100 by 30, and is used for the
    // placement below.
    go->get_transform()->set_localScale(Vector3{100, 30, 1});
    qv::Ref<Game::LabelWidget> label = UnderPanel<Game::LabelWidget>("Tip Text");
    label->SetFont(TestFont());
    label->get_transform()->SetParent(go->get_transform(), false);
    qv::Ref<Game::TooltipWidget> tip = Add<Game::TooltipWidget>(go);
    tip->text = label;
    tip->Awake();
    tip->Start();
    EXPECT_FLOAT_EQ(label->get_Alpha(), 0.0f);

    ControlsDevice::Get().mouse = Vector3{990, 250, 0};
    Game::TooltipWidget::ShowText(Text("Open the box"));
    EXPECT_EQ(label->GetText()->ToUtf8(), "Open the box");
    // From 990 a width of 100 would end at 1090, past the screen's 1000. The left edge is pulled
    // back to 1000 - 100 = 900, and taking off half the screen, 500, gives 400 in coordinates
    // centred on the screen.
    EXPECT_FLOAT_EQ(tip->get_RestPosition().x, 1000.0f - 100.0f - 500.0f) << "pixels: within the screen";
    // A step of 0.05 s moves the fade half of the way that is left, so the first Update takes it
    // from 0 to 0.5 and the label to 0.5 * 0.5 = 0.25.
    m_Clock->Step(0.05);
    tip->Update();
    EXPECT_FLOAT_EQ(tip->get_CurrentAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(label->get_Alpha(), 0.25f) << "the square of the fade";
    float last = 0.5f;
    int frames = 0;
    // The rest halves with each Update: after ten in all it is 1 / 1024, about 0.00098, which is
    // under 0.001, and the value snaps to 1. The limit of 100 keeps a fade that never ends from
    // hanging the test.
    while (tip->get_CurrentAlpha() != 1.0f && frames < 100)
    {
        last = tip->get_CurrentAlpha();
        tip->Update();
        ++frames;
    }
    EXPECT_LT(frames, 100);
    // Repeats the last step by hand from the value before it. The plain lerp would stop just short
    // of 1, so reaching exactly 1 proves the snap.
    EXPECT_GT(1.0f - (last + (1.0f - last) * 0.5f), 0.0f);
    EXPECT_LT(1.0f - (last + (1.0f - last) * 0.5f), 0.001f) << "the fade ends where the lerp comes within 0.001";
    EXPECT_TRUE(go->get_transform()->get_localScale() == (Vector3{1, 1, 1}));
    Game::TooltipWidget::ShowText(nullptr);
    EXPECT_EQ(tip->get_TargetAlpha(), 0.0f);

    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(Make("Flat Camera"));
    camera->set_orthographic(true);
    // An orthographic size of 0 leaves no height to convert pixels with. The pointer is still at
    // 990, so the pixel placement gives 400 again.
    camera->set_orthographicSize(0.0f);
    tip->uiCamera = camera;
    Game::TooltipWidget::ShowText(Text("again"));
    EXPECT_FLOAT_EQ(tip->get_RestPosition().x, 400.0f) << "no camera height: pixel placement";
    TarvoEngine::Object::DestroyImmediate(tip);
    // The static instance must be cleared on destruction, or a later ShowText would reach a
    // destroyed tooltip.
    EXPECT_EQ(Game::TooltipWidget::S().instance, nullptr);
}

TEST_F(WidgetControlsTest, AViewportCameraMissingAMarkerKeepsItsRectangle)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Inset");
    qv::Ref<TarvoEngine::Camera> own = Add<TarvoEngine::Camera>(go);
    own->set_rect(TarvoEngine::Rect{0.1f, 0.2f, 0.3f, 0.4f});
    qv::Ref<Game::ViewportCamera> inset = Add<Game::ViewportCamera>(go);
    inset->sourceCamera = Add<TarvoEngine::Camera>(Make("Source Camera"));
    // One marker is given and the other is left out. LateUpdate then has no complete rectangle to
    // compute and must leave the camera's own one as it was.
    inset->topLeft = Make("Top Left")->get_transform();
    inset->Start();
    inset->LateUpdate();
    EXPECT_TRUE(own->get_rect() == (TarvoEngine::Rect{0.1f, 0.2f, 0.3f, 0.4f}));
}
} // namespace GameTest::WidgetControlsSuite

namespace GameTest::WidgetControlsSuite
{
// The targets are static functions without an object to write to, so their notes go into one
// shared string, which the test clears before use.
std::string& ListenerNotes()
{
    static std::string notes;
    return notes;
}

// The listener's targets: static functions noting their calls.
struct ListenerProbe
{
    static void First(qv::Ref<TarvoEngine::GameObject> go, bool pressed)
    {
        ListenerNotes() += "first " + go->get_name()->ToUtf8() + (pressed ? " True; " : " False; ");
    }
    static void Second(qv::Ref<TarvoEngine::GameObject>, bool pressed)
    {
        ListenerNotes() += std::string("second ") + (pressed ? "True; " : "False; ");
    }
    static void Dragged(qv::Ref<TarvoEngine::GameObject>, Vector2 delta)
    {
        ListenerNotes() += "drag " + std::to_string(int(delta.x)) + "; ";
    }
};

TEST_F(WidgetControlsTest, TheEventListenerIsOnePerObjectAndCallsEveryTargetInOrder)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Knob");
    qv::Ref<Game::WidgetEventListener> listener = Game::WidgetEventListener::ForObject(go);
    // Asking again for the same object returns the listener it already has, so callbacks set
    // through either reference land in one place.
    EXPECT_EQ(Game::WidgetEventListener::ForObject(go).get(), listener.get());
    using Flag = Game::WidgetEventListener::FlagCallback;
    // Combining keeps the order of its arguments, and the notes show First before Second.
    listener->pressCallback = qv::Combine<Flag>(qv::MakeDelegate<Flag, &ListenerProbe::First>(),
                                                qv::MakeDelegate<Flag, &ListenerProbe::Second>());
    listener->dragCallback = qv::MakeDelegate<Game::WidgetEventListener::DeltaCallback, &ListenerProbe::Dragged>();
    ListenerNotes().clear();
    // Sends by method name with the flag boxed, the way an event reaches the object at run time.
    // The drag below calls the listener's method directly.
    go->SendMessage(Text("OnPress"), qv::BoxOf(true), TarvoEngine::SendMessageOptions::DontRequireReceiver);
    listener->OnDrag(Vector2{7, 0});
    EXPECT_EQ(ListenerNotes(), "first Knob True; second True; drag 7; ");
}
} // namespace GameTest::WidgetControlsSuite
