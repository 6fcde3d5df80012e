// The popup list on a bitmap font of nominal size 20 (pixel scale 1), padding (4, 4), a background
// sprite without border and the framed highlight: label places, the background's height, the item
// colliders, the arrow and escape keys, placement above and below, the list without animation, the
// selection's announcement and the key navigation switched off while open, a control destroyed
// while its list is open, the relabel on a language change and the click sound on a real mixer.
#include "Game/UI/SceneUtil.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/ButtonKeys.h"
#include "Game/UI/Widgets/PopupListWidget.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetEventListener.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/UI/UiAudioFixture.h"
#include "Tests/Game/UI/UiTestSupport.h"
#include "Tests/Game/UI/Widgets/FontTestSupport.h"

#include <limits>
#include <string>
#include <vector>

namespace GameTest::PopupListSuite
{
using Game::PopupListWidget;
using TarvoEngine::Vector3;

// One log shared by every PopupHearer and the tests. The static outlives a single test, so SetUp
// empties it; otherwise announcements from one test would count in the next.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// The listener that Popup() hooks to a control's selection change. It has to be a registered
// engine type because it is added to an object as a component.
class PopupHearer final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PopupHearer, TarvoEngine::GameBehaviour)
  public:
    // Dereferences the value, so it relies on a cleared selection not being announced. The suffix
    // records whether the shared current control was set during the call itself: choosing "One" is
    // logged as "One (current)", while a call made before current is set or after it is reset
    // would log plain "One".
    void Changed(qv::Ref<System::String> value)
    {
        Heard().push_back(value->ToUtf8() + (PopupListWidget::S().current ? " (current)" : ""));
    }
};
} // namespace GameTest::PopupListSuite

QV_DEFINE_TYPE(GameTest::PopupListSuite::PopupHearer, "GameTest", "PopupHearer") {}

namespace GameTest::PopupListSuite
{
// The viewport of a camera 200 units high centred on the origin (the tests have no screen).
void PopupViewport(qv::Ref<TarvoEngine::Camera>, Vector3& p, Vector3& out)
{
    // Maps world x and y from -100..100 to 0..1 and ignores the camera's own position. A control
    // at y = -50 gets 0.25, the lower half; one at y = 50 gets 0.75, the upper half.
    out = Vector3{p.x / 200.0f + 0.5f, p.y / 200.0f + 0.5f, p.z};
}

class PopupListTest : public FontFixture
{
  protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        // SetUp runs for each test, but the type is registered once per process, through the
        // initialiser of this static. It must happen before Popup() adds a PopupHearer.
        static const bool registered = []
        {
            qv::RegisterType(qv::GetOrCreateAssembly("GameTest.dll"), PopupHearer::s_Type);
            return true;
        }();
        (void)registered;
        Heard().clear();
    }
    // A 60 x 20 control under the panel with three items, not animated, nothing selected yet.
    qv::Ref<PopupListWidget> Popup()
    {
        qv::Ref<QuadWidget> face = UnderPanel<QuadWidget>("Choice");
        // The expected numbers of the tests rest on this size: the control reaches 10 above and 10
        // below its centre, and its width of 60 is the least width of the list's background.
        face->get_transform()->set_localScale(Vector3{60, 20, 1});
        qv::Ref<PopupListWidget> popup = Add<PopupListWidget>(face->get_gameObject());
        popup->atlas = FrameAtlas();
        popup->font = TestFont();
        popup->font->glyphData->CharSize = 20;
        popup->backgroundSprite = Text("dot");
        popup->highlightSprite = Text("frame");
        popup->isAnimated = false;
        for (const char* item : {"One", "Two", "Three"})
            popup->items->Add(Text(item));
        popup->textLabel = Add<Game::LabelWidget>(Make("Shown"));
        popup->textLabel->SetFont(popup->font);
        hearer = Add<PopupHearer>(Make("Hearer"));
        popup->onSelectionChange =
            qv::MakeDelegate<PopupListWidget::SelectionHandler, &PopupHearer::Changed>(hearer.get());
        return popup;
    }
    // The i-th label in the order of the list's children, which is the order of the items. The
    // list must be open: List returns null otherwise and is dereferenced here.
    static qv::Ref<Game::LabelWidget> Item(const qv::Ref<PopupListWidget>& p, int32_t i)
    {
        qv::Ref<qv::Array<qv::Ref<Game::LabelWidget>>> labels = List(p)->GetComponentsInChildren<Game::LabelWidget>();
        return (*labels)[i];
    }
    // The open list hangs beside the control, not below it, so it is looked up by name among the
    // children of the control's parent. Its local position is therefore in the same space as the
    // control's. Null when there is none.
    static qv::Ref<TarvoEngine::GameObject> List(const qv::Ref<PopupListWidget>& p)
    {
        qv::Ref<TarvoEngine::Transform> parent = p->get_transform()->get_parent();
        for (int32_t i = 0; i < parent->get_childCount(); ++i)
            if (parent->GetChild(i)->get_name()->ToUtf8() == "Popup List")
                return parent->GetChild(i)->get_gameObject();
        return nullptr;
    }

    qv::Ref<PopupHearer> hearer;
};

TEST_F(PopupListTest, ItemsStackDownFromThePaddingOverABackgroundThatHoldsThemAll)
{
    qv::Ref<PopupListWidget> popup = Popup();
    popup->OnClick();
    ASSERT_TRUE(popup->IsOpen()) << "shown at once without animation";
    qv::Ref<TarvoEngine::GameObject> list = List(popup);
    ASSERT_TRUE(qv::IsLive(list.get()));
    // The first label starts one padding down, and each further one follows after 24 units, the
    // text's 20 plus 4 of padding: -4, -28, -52.
    const float ys[] = {-4, -28, -52};
    float widest = 0;
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        qv::Ref<Game::LabelWidget> label = Item(popup, i);
        EXPECT_TRUE(label->get_transform()->get_localPosition() == (Vector3{4, ys[i], -1}));
        // A label's relative size is in units of its text size, so it takes the factor 20 to
        // compare it with the control's width.
        widest = std::max(widest, 20.0f * label->get_RelativeSize().x);
        EXPECT_EQ(
            qv::As<System::String>(Game::WidgetEventListener::ForObject(label->get_gameObject())->userValue)->ToUtf8(),
            std::vector<std::string>({"One", "Two", "Three"})[size_t(i)]);
    }
    // The items are as wide as the widest text, but at least the control's 60 less 4 of padding on
    // either side, that is 52. Adding the 8 again gives the background's width below.
    const float width = std::max(widest, 60.0f - 8.0f); // the item width before border and padding
    qv::Ref<TarvoEngine::GameObject> back = list->get_transform()->GetChild(0)->get_gameObject();
    // The padding above the first item plus three steps of 24: 4 + 72 = 76.
    EXPECT_FLOAT_EQ(back->get_transform()->get_localScale().y, 76.0f);
    EXPECT_FLOAT_EQ(back->get_transform()->get_localScale().x, width + 8.0f);
    qv::Ref<TarvoEngine::BoxCollider> box = Item(popup, 1)->get_gameObject()->GetComponent<TarvoEngine::BoxCollider>();
    ASSERT_TRUE(qv::IsLive(box.get()));
    // The collider is measured in the label's own space, which is scaled by 20, so 1.2 is one
    // whole step of 24. Centred at -0.5 it reaches 2 units above and below the text and touches
    // its neighbours, leaving no dead gap between items.
    EXPECT_TRUE(box->get_size() == (Vector3{width / 20.0f, 1.2f, 1.0f}));
    EXPECT_FLOAT_EQ(box->get_center().x, width / 40.0f);
    EXPECT_FLOAT_EQ(box->get_center().y, -0.5f);
    EXPECT_FLOAT_EQ(list->get_transform()->get_localPosition().y, -10.0f) << "below: at the control's bottom";

    popup->OnSelect(false);
    EXPECT_FALSE(popup->IsOpen());
    // Closing only marks the list for destruction, so its object can be checked as gone only once
    // the frame has ended.
    EndOfFrame();
    EXPECT_FALSE(qv::IsLive(list.get())) << "gone at the end of its closing frame";
}

TEST_F(PopupListTest, ArrowKeysMoveTheChoiceWithinTheItemsAndEscapeCloses)
{
    struct Step
    {
        int32_t key;
        // Up with nothing chosen leaves it so, and the first Down picks the first item. At either
        // end the key that would leave the list keeps the choice: Up on "One", Down on "Three".
        const char* selection; // afterwards; null: none yet
    } steps[] = {{PopupListWidget::kKeyUp, nullptr},   {PopupListWidget::kKeyDown, "One"},
                 {PopupListWidget::kKeyUp, "One"},     {PopupListWidget::kKeyDown, "Two"},
                 {PopupListWidget::kKeyDown, "Three"}, {PopupListWidget::kKeyDown, "Three"},
                 {PopupListWidget::kKeyUp, "Two"}};
    qv::Ref<PopupListWidget> popup = Popup();
    popup->OnClick();
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.key);
        popup->OnKey(s.key);
        if (s.selection == nullptr)
            EXPECT_TRUE(popup->GetSelection().IsNull());
        else
            EXPECT_EQ(popup->GetSelection()->ToUtf8(), s.selection);
    }
    // Seven keys but four entries: the first Up, the Up on "One" and the second Down on "Three"
    // change nothing and are not announced.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"One (current)", "Two (current)", "Three (current)", "Two (current)"}))
        << "each change once, current set meanwhile";
    EXPECT_EQ(popup->textLabel->GetText()->ToUtf8(), "Two");
    popup->OnKey(PopupListWidget::kKeyEscape);
    EXPECT_FALSE(popup->IsOpen());
}

TEST_F(PopupListTest, TheSameSelectionSendsNothingAndNullClearsWithoutTouchingLabelOrListeners)
{
    qv::Ref<PopupListWidget> popup = Popup();
    popup->Start();
    EXPECT_EQ(popup->GetSelection()->ToUtf8(), "One") << "the first item at start";
    popup->SetSelection(Text("One"));
    EXPECT_EQ(Heard().size(), 1u);
    // Null empties the selection only. The label goes on showing "One" and the count stays at 1,
    // so the listener is not handed a null.
    popup->SetSelection(nullptr);
    EXPECT_TRUE(popup->GetSelection().IsNull());
    EXPECT_EQ(Heard().size(), 1u);
    EXPECT_EQ(popup->textLabel->GetText()->ToUtf8(), "One");
    // Current is set only while the listeners are called, so it is empty again here.
    EXPECT_TRUE(PopupListWidget::S().current.IsNull());

    popup->SetSelection(Text("Three"));
    popup->OnClick();
    qv::Ref<TarvoEngine::Transform> highlight = List(popup)->get_transform()->GetChild(1);
    // The frame sprite's inner rectangle is 4 pixels in: the bar sits 4 left and 4 up of the label.
    EXPECT_TRUE(highlight->get_localPosition() == (Vector3{0, -52 + 4, 0})) << "the selected item at once";
}

TEST_F(PopupListTest, KeyNavigationIsOffWhileOpenAndTheListOpensAboveInTheLowerHalf)
{
    qv::Ref<PopupListWidget> popup = Popup();
    qv::Ref<Game::ButtonKeys> keys = Add<Game::ButtonKeys>(popup->get_gameObject());
    EXPECT_FALSE(popup->GetHandleEvents());
    popup->OnClick();
    EXPECT_FALSE(keys->get_enabled());
    EXPECT_TRUE(popup->GetHandleEvents());
    popup->OnClick();
    EXPECT_TRUE(keys->get_enabled()) << "a second click closes";
    keys->set_enabled(false);

    popup->position = PopupListWidget::kAbove;
    popup->OnClick();
    // The list's position is its top edge. To stand on the control's top at 10 it must start its
    // full height of 76 above that, at 86.
    EXPECT_FLOAT_EQ(List(popup)->get_transform()->get_localPosition().y, 10.0f + 76.0f) << "its bottom on the top";
    popup->OnSelect(false);
    popup->position = 0;
    popup->OnClick();
    EXPECT_FLOAT_EQ(List(popup)->get_transform()->get_localPosition().y, -10.0f) << "automatic without a camera: below";
    popup->OnSelect(false);

    // An event camera rendering the control's layer, the control in the lower half of its view.
    // Kept inactive, so the event camera does not wake (its input needs the input manager); it
    // joins the registry by hand.
    qv::Ref<TarvoEngine::GameObject> eye = Make("UI Camera");
    eye->SetActive(false);
    eye->get_transform()->set_position(Vector3{0, 0, -10});
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(eye);
    ScopedInternalCall<decltype(TarvoEngine::icall::Camera_INTERNAL_CALL_WorldToViewportPoint)> viewport{
        TarvoEngine::icall::Camera_INTERNAL_CALL_WorldToViewportPoint, &PopupViewport};
    // The mask has to hold the bit of the control's layer, or this camera would not count as the
    // one that draws the control.
    camera->set_cullingMask(1 << popup->get_gameObject()->get_layer());
    qv::Ref<Game::WidgetEventCamera> events = Add<Game::WidgetEventCamera>(eye);
    Game::WidgetEventCamera::S().cameras->Add(events);
    for (float y : {-50.0f, 50.0f})
    {
        SCOPED_TRACE(y);
        popup->get_transform()->set_localPosition(Vector3{0, y, 0});
        popup->OnClick();
        // At y = -50 the list's top lands at -50 + 10 + 76 = 36, at y = 50 on the control's bottom
        // at 40.
        EXPECT_FLOAT_EQ(List(popup)->get_transform()->get_localPosition().y, y < 0 ? y + 10.0f + 76.0f : y - 10.0f)
            << "the lower half opens above, the upper below";
        popup->OnSelect(false);
        EndOfFrame();
    }
    // The registry is shared by all tests, so the camera is taken out before its object is
    // destroyed; a later test would otherwise find a dead entry.
    Game::WidgetEventCamera::S().cameras->Clear();
    TarvoEngine::Object::DestroyImmediate(eye);
}

TEST_F(PopupListTest, ALanguageChangeRelabelsALocalizedChoice)
{
    for (bool localized : {true, false})
    {
        SCOPED_TRACE(localized);
        qv::Ref<PopupListWidget> popup = Popup();
        popup->isLocalized = localized;
        popup->SetSelection(Text("Two"));
        // Choosing "Two" already wrote the label. Overwriting it shows whether OnLocalize writes
        // it again: only the localized control does.
        popup->textLabel->SetText(Text("stale"));
        qv::Ref<Game::TextManager> texts = Add<Game::TextManager>(Make("Texts"));
        popup->OnLocalize(texts);
        EXPECT_EQ(popup->textLabel->GetText()->ToUtf8(), localized ? "Two" : "stale")
            << "no text for the key: the key itself";
    }
}

TEST_F(PopupListTest, ADestroyedControlTakesItsListAlongAndItsItemsDoNothing)
{
    qv::Ref<PopupListWidget> popup = Popup();
    popup->OnClick();
    qv::Ref<TarvoEngine::GameObject> list = List(popup);
    qv::Ref<Game::LabelWidget> item = Item(popup, 2);
    qv::Ref<TarvoEngine::GameObject> itemObject = item->get_gameObject();
    // A reference of its own keeps the callback usable after the item is destroyed, so it can be
    // invoked late, as a press still under way would do.
    qv::Ref<Game::WidgetFlagCallback> press = Game::WidgetEventListener::ForObject(itemObject)->pressCallback;
    ASSERT_FALSE(press.IsNull()) << "the item's press slot is filled";
    // This destroys the component, not the object it sits on. The list is a sibling, so it goes
    // only if the control itself removes it.
    TarvoEngine::Object::DestroyImmediate(popup);
    EndOfFrame();
    EXPECT_FALSE(qv::IsLive(list.get()));
    press->Invoke(itemObject, true);
    EXPECT_TRUE(Heard().empty()) << "no selection from a destroyed control";

    qv::Ref<PopupListWidget> odd = Popup();
    // Counted from here, since earlier steps may have logged too. Both bad fields are replaced at
    // Start with a single warning between them.
    const size_t warnings = LinesOfType('2');
    odd->itemPadding = TarvoEngine::Vector2{std::numeric_limits<float>::quiet_NaN(), 4};
    odd->textScale = std::numeric_limits<float>::infinity();
    odd->Start();
    EXPECT_EQ(LinesOfType('2'), warnings + 1);
    EXPECT_TRUE(odd->itemPadding == (TarvoEngine::Vector2{4, 4}));
    EXPECT_EQ(odd->textScale, 1.0f);
}

// Holds the last pitch set on any audio source; -1 means none since the reset, which is how the
// test tells that nothing was played.
float& LastPopupPitch()
{
    static float pitch = -1.0f;
    return pitch;
}
void RecordPopupPitch(qv::Ref<TarvoEngine::AudioSource>, float pitch)
{
    LastPopupPitch() = pitch;
}

class PopupListSoundTest : public UiAudioFixture
{
};

TEST_F(PopupListSoundTest, ChoosingPlaysTheControlsClickSoundsAtPitchOne)
{
    Add<TarvoEngine::Camera>(Make("Camera"));
    qv::Ref<TarvoEngine::GameObject> control = Make("Choice");
    qv::Ref<PopupListWidget> popup = Add<PopupListWidget>(control);
    for (Game::ButtonTrigger trigger : {Game::ButtonTrigger::Press, Game::ButtonTrigger::Click})
    {
        qv::Ref<Game::ButtonSound> sound = Add<Game::ButtonSound>(control);
        sound->clip = Clip(trigger == Game::ButtonTrigger::Click ? "click.wav" : "press.wav", 0.5f);
        sound->trigger = trigger;
        // Differs from the expected 1, so a control that passed on the sound's own pitch would be
        // caught.
        sound->pitch = 2.0f;
    }
    qv::Ref<Game::LabelWidget> item = Add<Game::LabelWidget>(Make("Item"));
    // The item's text stays unset; the selection has to come from this value.
    Game::WidgetEventListener::ForObject(item->get_gameObject())->userValue = Text("Blue");
    ScopedInternalCall<decltype(TarvoEngine::icall::AudioSource_set_pitch)> pitch{
        TarvoEngine::icall::AudioSource_set_pitch, &RecordPopupPitch};
    int plays = 0;
    for (int32_t i = 0; i < 2; ++i)
    {
        qv::Ref<Game::ButtonSound> sound = control->GetComponents<Game::ButtonSound>()->Data()[i];
        LastPopupPitch() = -1.0f;
        // Written to the field directly, so nothing is announced. Without it the second round
        // would start with "Blue" already chosen, and the check of the selection would prove
        // nothing.
        popup->selection = nullptr;
        // One sound at a time: the other's clip taken away.
        qv::Ref<TarvoEngine::AudioClip> kept = control->GetComponents<Game::ButtonSound>()->Data()[1 - i]->clip;
        control->GetComponents<Game::ButtonSound>()->Data()[1 - i]->clip = nullptr;
        popup->SelectItem(item, true);
        control->GetComponents<Game::ButtonSound>()->Data()[1 - i]->clip = kept;
        EXPECT_EQ(popup->GetSelection()->ToUtf8(), "Blue") << "the listener's value";
        const bool played = LastPopupPitch() >= 0.0f;
        EXPECT_EQ(played, sound->trigger == Game::ButtonTrigger::Click) << int(sound->trigger);
        if (played)
        {
            EXPECT_FLOAT_EQ(LastPopupPitch(), 1.0f) << "not the sound's own pitch";
            ++plays;
        }
    }
    // Guards the pitch check above, which is skipped when nothing plays: exactly the click round
    // must have sounded.
    EXPECT_EQ(plays, 1);
}
} // namespace GameTest::PopupListSuite
