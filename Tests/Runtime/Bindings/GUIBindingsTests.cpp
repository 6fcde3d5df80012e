// The managed GUI beyond styles: skins (built-in and custom styles by name ignoring case, the
// error style, the font of the current skin), the GUI's global state (tooltip, the skin inside and
// outside OnGUI, the matrix, the control hints), the event (its types, the key-description parser,
// hashing and equality, the queue), the utility (IDs, the exit test, state objects, the bracket)
// and the clip stack.
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUILayoutUtility.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Bindings/IMGUIBindings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/TextRendering/Font.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

using TarvoEngine::Event;
using TarvoEngine::EventModifiers;
using TarvoEngine::EventType;
using TarvoEngine::GUISkin;
using ManagedStyle = TarvoEngine::GUIStyle;

// A script class whose OnGUI names displays 0 and 2 (mask 5) and whose other method carries only
// another attribute.
class GUITargetHolder final : public System::Object
{
    QV_CLASS(GUITargetHolder, System::Object)
  public:
    GUITargetHolder() = default;
    void OnGUI() {}
    void Other() {}
};
QV_DEFINE_TYPE(GUITargetHolder, "QueryTest", "GUITargetHolder")
{
    // The attribute's argument is registered as the text "5". GetGUITargetAttrValue later returns
    // it as the number 5, which is bit 0 (1) plus bit 2 (4).
    t.Method<&GUITargetHolder::OnGUI>("OnGUI").Attr(&TarvoEngine::GUITargetAttribute::s_Type, "5");
    // A method with some attribute, but not the one searched for, shows that the lookup compares
    // attribute types and does not take the first one it meets.
    t.Method<&GUITargetHolder::Other>("Other").Attr(&System::ObsoleteAttribute::s_Type, "old");
}

namespace
{
// The constant is there for its initialiser, which runs before the tests and adds the time
// manager's class to the suite's list. GUIBlinkClock produces that class by type.
const bool s_GUITimeClass = AddSuiteClassList(&RegisterClass_TimeManager);

// A time manager whose real time the test sets (the cursor blinks by real time).
class GUIBlinkClock
{
  public:
    // The clock is installed before ResetTime, so the reset already runs against s_Now. s_Now is
    // static and keeps the last value an earlier test set, so it goes back to 100 first.
    GUIBlinkClock()
    {
        s_Now = 100.0;
        m_Time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->SetPlatformClock(&Now);
        m_Time->ResetTime(true);
        // The manager that held the slot is remembered so that the destructor can put it back.
        m_Previous = GetManagerByIndexUnchecked(kTimeManager);
        SetManagerByIndex(kTimeManager, m_Time);
    }
    // The slot gets its former manager back before the test's own is destroyed, so the manager
    // table does not point at a dead object in between.
    ~GUIBlinkClock()
    {
        SetManagerByIndex(kTimeManager, m_Previous);
        DestroySingleObject(m_Time);
    }
    // A copy would restore the slot and destroy the same time manager a second time.
    GUIBlinkClock(const GUIBlinkClock&) = delete;
    GUIBlinkClock& operator=(const GUIBlinkClock&) = delete;
    // The argument counts from the base of 100, not from the previous call: Set(7.0) makes Now
    // return 107.0. Going back to an earlier time is therefore possible.
    static void Set(double seconds) { s_Now = 100.0 + seconds; }

  private:
    static double Now() { return s_Now; }
    // Static because SetPlatformClock receives a plain function: Now has no object through which
    // to reach a member.
    static inline double s_Now = 100.0;
    TimeManager* m_Time = nullptr;
    Object* m_Previous = nullptr;
};

class ManagedGUI : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        CreateGUIStates();
    }
    // The order matters. Styles are gathered while the skins are still referenced, then finalized
    // while the GUI states and skin statics still exist, and the base fixture goes last.
    void TearDown() override
    {
        // The collector does not finalize at exit: the styles the skins made free their records
        // here, with everything else a test made.
        for (const qv::Ref<GUISkin>& skin : m_Skins)
        {
// Expands once for each entry in the skin's style list, so a style added to that list is finalized
// here without a change to this test. Only the property name is used; a null style is skipped.
#define TARVO_TEST_SKIN_STYLE(property, field, registered)                                                             \
    if (!skin->get_##property().IsNull())                                                                              \
        m_Made.push_back(skin->get_##property());
            TARVO_GUI_SKIN_STYLES(TARVO_TEST_SKIN_STYLE)
#undef TARVO_TEST_SKIN_STYLE
        }
        m_Skins.clear();
        // The shared error style hangs on the skin statics and not on a skin, so the loop above
        // does not reach it. It must be gathered before ReleaseStatics.
        if (!GUISkin::S().s_Error.IsNull())
            m_Made.push_back(GUISkin::S().s_Error);
        // An object may already have been finalized by its test, as the event is in
        // EventTypesFollowTheGUIStateAndTheRecord, so Finalize has to accept repeated calls.
        for (const qv::Ref<System::Object>& o : m_Made)
            o->Finalize();
        m_Made.clear();
        // Several tests set the depth to 1 to act as if inside OnGUI and leave it so.
        GetGUIState(0).onGUIDepth = 0;
        DestroyGUIStates();
        // TheCurrentSkinsFontIsTheDefaultFont expects to start with no default font, which reads
        // as 0, so the ID a test left behind is cleared.
        SetGUIDefaultFont(0);
        GUISkin::ReleaseStatics();
        QueryFixture::TearDown();
    }
    // Makes a skin and registers both halves: the native object goes to Keep, and the managed one
    // to m_Skins, where TearDown finds its built-in styles. The name is set on the native object,
    // and the missing-style warning quotes it.
    qv::Ref<GUISkin> MakeSkin(const char* name)
    {
        qv::Ref<GUISkin> skin = TarvoEngine::ScriptableObject::CreateInstance<GUISkin>();
        Object* host = GetCachedNativePointer(skin.get());
        Keep(host);
        host->SetName(name);
        m_Skins.push_back(skin);
        return skin;
    }
    // Works from the native side: the font object is produced, reset to its defaults and handed to
    // Keep, then wrapped for managed code. Tests compare its instance ID with the GUI's default
    // font.
    qv::Ref<TarvoEngine::Font> MakeFont()
    {
        Font* font =
            Keep(static_cast<Font*>(Object::Produce(::TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault)));
        font->ResetDefaults();
        return qv::AsObject<TarvoEngine::Font>(GetOrCreateScriptingWrapper(font));
    }
    static qv::Ref<System::String> Text(const char* s)
    {
        return System::String::FromUtf8(s);
    }
    static std::string GUIRaised(const std::function<void()>& call)
    {
        qv::Ref<System::Exception> e = qv::Catch(call);
        return e.IsNull() ? std::string("<none>")
                          : std::string(e->GetClass()->name) + ": " + e->get_Message()->ToUtf8();
    }
    // Registers the style in m_Made because TearDown walks only the built-in properties of a skin
    // and would miss one that sits in customStyles.
    qv::Ref<ManagedStyle> NamedStyle(const char* name)
    {
        qv::Ref<ManagedStyle> style = qv::New<ManagedStyle>();
        style->set_name(Text(name));
        m_Made.push_back(style);
        return style;
    }
    // Managed objects that TearDown finalizes by hand. A test that creates an event or a style
    // outside a skin adds it here.
    std::vector<qv::Ref<System::Object>> m_Made;
    // Skins whose built-in styles TearDown moves to m_Made. The skins themselves are only
    // released, not finalized here.
    std::vector<qv::Ref<GUISkin>> m_Skins;
};

TEST_F(ManagedGUI, SkinsFindBuiltInAndCustomStylesIgnoringCase)
{
    qv::Ref<GUISkin> skin = MakeSkin("Game Skin");
    ASSERT_FALSE(skin->get_customStyles().IsNull());
    // A new skin starts with an array of one element, not with null or an empty array.
    EXPECT_EQ(skin->get_customStyles()->Length(), 1);

    // Every null built-in style became an empty one named by its registration name.
    qv::Ref<ManagedStyle> button = skin->FindStyle(Text("BUTTON"));
    ASSERT_FALSE(button.IsNull());
    // Pointers are compared, so the lookup must return the very object the property holds and not
    // an equal copy.
    EXPECT_EQ(button.get(), skin->get_button().get());
    EXPECT_EQ(button->get_name()->ToUtf8(), "button");
    // The registration name is all lower case, unlike the property's name: textField registers as
    // "textfield".
    EXPECT_EQ(skin->get_textField()->get_name()->ToUtf8(), "textfield");
    EXPECT_EQ(skin->get_verticalScrollbarUpButton()->get_name()->ToUtf8(), "verticalscrollbarupbutton");

    // A custom "label" wins lookups; the property keeps the built-in one. Of two equal names the
    // later wins; null elements are skipped.
    qv::Ref<qv::Array<qv::Ref<ManagedStyle>>> custom = qv::Array<qv::Ref<ManagedStyle>>::New(4);
    (*custom)[0] = NamedStyle("Label");
    (*custom)[1] = nullptr;
    (*custom)[2] = NamedStyle("tip");
    (*custom)[3] = NamedStyle("TIP");
    // Taken before the custom styles are set, so that the later comparison can show that the
    // property did not change.
    qv::Ref<ManagedStyle> builtInLabel = skin->get_label();
    skin->set_customStyles(custom);
    EXPECT_EQ(skin->FindStyle(Text("label")).get(), (*custom)[0].get());
    EXPECT_EQ(skin->get_label().get(), builtInLabel.get());
    // "Tip" matches neither stored spelling exactly. Both "tip" at index 2 and "TIP" at index 3
    // match without case, and index 3 is expected.
    EXPECT_EQ(skin->FindStyle(Text("Tip")).get(), (*custom)[3].get());
    EXPECT_TRUE(skin->FindStyle(Text("nothing")).IsNull());

    // Counts what the enumerator yields. Three custom styles are non-null, but "Label" takes the
    // place of the built-in one and "tip" and "TIP" share an entry, so the count rises by one: 20
    // + 1 = 21.
    int32_t styles = 0;
    qv::Ref<System::Collections::Generic::IEnumerator<qv::Ref<ManagedStyle>>> e = skin->GetEnumerator();
    while (e->MoveNext())
        ++styles;
    EXPECT_EQ(styles, 21); // 20 built-in ("label" replaced) and "tip"

    for (int32_t i = 0; i < 4; ++i)
        if (!(*custom)[i].IsNull())
            (*custom)[i]->set_name(Text(""));
}

TEST_F(ManagedGUI, AMissingStyleWarnsAndGivesTheSharedErrorStyle)
{
    qv::Ref<GUISkin> skin = MakeSkin("Game Skin");
    // The capture starts before the first lookup, since it is that lookup's warning which is
    // checked below.
    ConsoleCapture console;
    // Before the first GUI event there is no current event: no exception, no type in the text.
    ASSERT_TRUE(Event::get_current().IsNull());
    qv::Ref<ManagedStyle> error = skin->GetStyle(Text("missing"));
    EXPECT_EQ(GUIRaised([&] { skin->GetStyle(Text("missing")); }), "<none>");
    EXPECT_EQ(error.get(), GUISkin::get_error().get());
    EXPECT_TRUE(error->get_stretchHeight());
    // The managed style holds its native record as a pointer. The test reads the record directly
    // to see that the text colour of state 0 is opaque red.
    const ::GUIStyle& native = *reinterpret_cast<::GUIStyle*>(error->GetNativeOperation());
    EXPECT_EQ(native.states[0].textColor, ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(console.Contains("'missing'")) << console.Text();
    EXPECT_TRUE(console.Contains("'Game Skin'")) << console.Text();

    // From here there is a current event for display 0, so the warning can name the event's type.
    Event::Internal_MakeMasterEventCurrent(0);
    Event::get_current()->set_type(EventType::Repaint);
    // Without clearing, text logged by the earlier lookups would still be in the capture when the
    // new warning is checked.
    console.Clear();
    EXPECT_EQ(skin->GetStyle(Text("missing")).get(), error.get());
    EXPECT_TRUE(console.Contains("Repaint")) << console.Text();
    EXPECT_EQ(ManagedStyle::FromName(Text("button")).get(), GUISkin::get_error().get()) << "no current skin";
}

TEST_F(ManagedGUI, TheCurrentSkinsFontIsTheDefaultFont)
{
    qv::Ref<GUISkin> current = MakeSkin("current");
    qv::Ref<GUISkin> other = MakeSkin("other");
    qv::Ref<TarvoEngine::Font> first = MakeFont();
    qv::Ref<TarvoEngine::Font> second = MakeFont();
    // Setting a font on a skin that is not current must only store it. It becomes the default font
    // when MakeCurrent runs.
    current->set_font(first);
    EXPECT_EQ(GetGUIDefaultFont(), 0) << "not current yet";
    int changes = 0;
    // The lambda captures nothing, so it reaches the local counter through a static pointer. The
    // pointer is assigned in a separate statement because a static initialiser would run only
    // once, while the counter is new on each run.
    static int* s_Changes;
    s_Changes = &changes;
    GUISkin::S().s_SkinChanged = qv::MakeDelegateFromLambda<GUISkin::SkinChangedDelegate>([] { ++*s_Changes; });
    current->MakeCurrent();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(GetGUIDefaultFont(), GetCachedNativePointer(first.get())->GetInstanceID());
    // A skin that is not current must leave the default font alone, even while another skin is
    // current.
    other->set_font(second);
    EXPECT_EQ(GetGUIDefaultFont(), GetCachedNativePointer(first.get())->GetInstanceID());
    // On the current skin the new font takes effect at once, without a second MakeCurrent.
    current->set_font(second);
    EXPECT_EQ(GetGUIDefaultFont(), GetCachedNativePointer(second.get())->GetInstanceID());
    EXPECT_EQ(ManagedStyle::FromName(Text("BOX")).get(), current->get_box().get());
    // The delegate writes through s_Changes to a local of this test, so it must be gone before the
    // test returns.
    GUISkin::S().s_SkinChanged = nullptr;
}

TEST_F(ManagedGUI, SettingsDefaults)
{
    qv::Ref<TarvoEngine::GUISettings> settings = qv::New<TarvoEngine::GUISettings>();
    EXPECT_TRUE(settings->get_doubleClickSelectsWord());
    EXPECT_TRUE(settings->get_tripleClickSelectsLine());
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
    EXPECT_EQ(settings->get_selectionColor().r, 0.5f);
    EXPECT_EQ(settings->get_cursorColor().a, 1.0f);
}

TEST_F(ManagedGUI, GlobalStateTooltipSkinMatrixAndHints)
{
    using TarvoEngine::GUI;
    GUIState& state = GetGUIState(0);
    EXPECT_EQ(GUI::get_tooltip()->ToUtf8(), "") << "never null";
    // The managed setter has no effect on what the getter returns, neither here with no tooltip
    // nor below with one. The getter's value comes from the native state that SetMouseTooltip
    // fills.
    GUI::set_tooltip(Text("ignored"));
    EXPECT_EQ(GUI::get_tooltip()->ToUtf8(), "");
    UTF16String tip("native tip", kMemEditorGui);
    SetMouseTooltip(state, &tip);
    GUI::set_tooltip(Text("other"));
    EXPECT_EQ(GUI::get_tooltip()->ToUtf8(), "native tip");
    EXPECT_TRUE(GUI::get_usePageScrollbars());

    GUI::set_color(TarvoEngine::Color{0.5f, 0.25f, 1, 1});
    EXPECT_EQ(state.color, ColorRGBAf(0.5f, 0.25f, 1, 1));
    GUI::set_enabled(false);
    EXPECT_FALSE(GUI::get_enabled());
    GUI::set_enabled(true);
    GUI::set_depth(3);
    EXPECT_EQ(state.depth, 3);

    // The skin: only inside OnGUI; null gives the default skin (none is loaded here: null too).
    const std::string outside = GUIRaised([] { GUI::get_skin(); });
    EXPECT_EQ(outside, "ArgumentException: You can only call GUI functions from inside OnGUI.");
    EXPECT_EQ(GUIRaised([] { GUI::set_skin(nullptr); }), outside);
    // A depth of 1 stands for being inside OnGUI; the skin calls below would raise without it.
    state.onGUIDepth = 1;
    qv::Ref<GUISkin> skin = MakeSkin("script skin");
    GUI::set_skin(skin);
    EXPECT_EQ(GUI::get_skin().get(), skin.get());
    // Setting the GUI's skin also makes it the current skin, the one that style lookups by name
    // and the default font follow.
    EXPECT_EQ(GUISkin::S().s_Current.get(), skin.get());
    GUI::set_skin(nullptr);
    EXPECT_EQ(GUI::get_skin().get(), TarvoEngine::GUIUtility::GetDefaultSkin().get());

    // A singular matrix is refused with the engine's message; the old one stays.
    TarvoEngine::Matrix4x4 scaled = TarvoEngine::Matrix4x4::get_identity();
    // A matrix other than the identity is installed first. Otherwise a refusal that kept the old
    // matrix could not be told from one that reset it to the identity.
    scaled.m00 = 2;
    GUI::set_matrix(scaled);
    ConsoleCapture console;
    TarvoEngine::Matrix4x4 singular = TarvoEngine::Matrix4x4::get_identity();
    // A zero on the diagonal of an otherwise identity matrix makes the determinant 0, so the
    // matrix has no inverse.
    singular.m22 = 0;
    GUI::set_matrix(singular);
    EXPECT_TRUE(console.Contains("Ignoring invalid matrix assinged to GUI.matrix")) << console.Text();
    EXPECT_EQ(GUI::get_matrix().m00, 2.0f);
    EXPECT_EQ(GUI::get_matrix().m22, 1.0f);
    GUI::set_matrix(TarvoEngine::Matrix4x4::get_identity());

    const GUI::Statics& s = GUI::S();
    // A set drops duplicates, so a size of 7 proves that the seven hints differ from each other.
    const std::set<int32_t> hints = {s.s_BoxHash,    s.s_RepeatButtonHash, s.s_ToggleHash,    s.s_ButtonGridHash,
                                     s.s_SliderHash, s.s_BeginGroupHash,   s.s_ScrollviewHash};
    EXPECT_EQ(hints.size(), 7u);
    EXPECT_EQ(s.s_ScrollStepSize, 10.0f);
    EXPECT_EQ(s.s_HotTextField, -1);
    EXPECT_NE(s.nextScrollStepTime.get_Ticks(), 0);
}

TEST_F(ManagedGUI, EventTypesFollowTheGUIStateAndTheRecord)
{
    qv::Ref<Event> event = qv::New<Event>(0);
    m_Made.push_back(event);
    // get_rawType reads the type stored in the record, while get_type also takes the GUI state
    // into account. The checks below depend on that difference.
    EXPECT_EQ(event->get_rawType(), EventType::Ignore);
    event->set_type(EventType::MouseDown);
    GUIState& state = GetGUIState(0);
    state.enabled = 0;
    EXPECT_EQ(static_cast<int32_t>(event->get_type()), 11) << "a disabled GUI hides a mouse down";
    // A repaint still reads as 7 with the GUI disabled: the state hides the press above but not
    // this.
    event->set_type(EventType::Repaint);
    EXPECT_EQ(static_cast<int32_t>(event->get_type()), 7);
    state.enabled = 1;
    EXPECT_EQ(event->get_commandName()->ToUtf8(), "");

    ConsoleCapture console;
    // Using a repaint logs one message but still takes effect, so the stored type becomes Used.
    event->Use();
    EXPECT_EQ(console.Count("should not be called for events of type Repaint"), 1u) << console.Text();
    EXPECT_EQ(event->get_rawType(), EventType::Used);

    // A display outside 0..7 reads display 0's state.
    event->set_displayIndex(42);
    event->set_type(EventType::MouseDown);
    state.enabled = 0;
    EXPECT_EQ(static_cast<int32_t>(event->get_type()), 11);
    state.enabled = 1;

    // The queue: empty leaves the event, a queued one is copied and removed.
    GetInputEventQueue().Clear();
    // KeyUp serves as a marker: if PopEvent wrote to the event in spite of an empty queue, the
    // type would change.
    event->set_type(EventType::KeyUp);
    EXPECT_FALSE(Event::PopEvent(event));
    EXPECT_EQ(event->get_rawType(), EventType::KeyUp);
    InputEvent queued(0);
    queued.type = kInputEventMouseDown;
    queued.mousePosition[0] = 12;
    GetInputEventQueue().PushBack(queued);
    EXPECT_TRUE(Event::PopEvent(event));
    EXPECT_EQ(event->get_rawType(), EventType::MouseDown);
    EXPECT_EQ(event->get_mousePosition().x, 12.0f);
    EXPECT_EQ(GetInputEventQueue().Size(), 0u);

    // The second Finalize must do nothing. After it the event has no native record, and reading
    // the type raises an exception instead of following a stale pointer.
    event->Finalize();
    event->Finalize();
    EXPECT_EQ(GUIRaised([&] { event->get_rawType(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(GUIRaised([] { TarvoEngine::icall::Event_Internal_SetNativeEvent(qv::IntPtr{}); }),
              "NullReferenceException: GetRef");
}

TEST_F(ManagedGUI, KeyDescriptionsGiveModifiersCharactersAndKeyCodes)
{
    // One row per description. The prefix marks add up as bits: # is 1, ^ is 2, & is 4 and % is 8.
    // The keys up, f3 and backspace bring 64 of their own, so "&up" gives 4 + 64 = 68.
    struct Case
    {
        const char* text;
        int32_t modifiers;
        // Not simply the key's text: "a" alone gives 'a' but "^#a" gives 0, while "#space" keeps
        // its ' ' in spite of the modifier.
        int32_t character;
        // Names are matched without regard to case: "BackSpace" gives 8. A bracketed digit has a
        // key code of its own, so "[5]" gives 261 with the character '5'.
        int32_t keyCode;
    } cases[] = {
        {"^#a", 2 | 1, 0, 'a'},  {"a", 0, 'a', 'a'},      {"", 0, 0, 0},        {"&up", 4 | 64, 0, 273},
        {"return", 0, '\n', 13}, {"#space", 1, ' ', 32},  {"[5]", 0, '5', 261}, {"%f3", 8 | 64, 0, 284},
        {"mouse0", 0, 0, 323},   {"BackSpace", 64, 0, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        qv::Ref<Event> e = Event::KeyboardEvent(Text(c.text));
        m_Made.push_back(e);
        EXPECT_EQ(e->get_rawType(), EventType::KeyDown);
        EXPECT_EQ(static_cast<int32_t>(e->get_modifiers()), c.modifiers);
        EXPECT_EQ(static_cast<int32_t>(e->get_character()), c.character);
        EXPECT_EQ(static_cast<int32_t>(e->get_keyCode()), c.keyCode);
    }
    // A null description is accepted and gives an event with key code 0, as the empty string does.
    qv::Ref<Event> none = Event::KeyboardEvent(nullptr);
    m_Made.push_back(none);
    EXPECT_EQ(static_cast<int32_t>(none->get_keyCode()), 0);

    // "$x" ends the scan at once and goes whole to the table and the parser; unknown names log.
    ConsoleCapture console;
    for (const char* unknown : {"$x", "notakey"})
    {
        SCOPED_TRACE(unknown);
        // Cleared for each name, so that the message found is the one this description caused.
        console.Clear();
        qv::Ref<Event> e = Event::KeyboardEvent(Text(unknown));
        m_Made.push_back(e);
        EXPECT_EQ(static_cast<int32_t>(e->get_keyCode()), 0);
        EXPECT_EQ(static_cast<int32_t>(e->get_modifiers()), 0);
        EXPECT_TRUE(console.Contains(std::string("'") + unknown + "'")) << console.Text();
    }
}

TEST_F(ManagedGUI, EventsCompareIgnoringCapsLock)
{
    qv::Ref<Event> a = Event::KeyboardEvent(Text("^a"));
    qv::Ref<Event> b = Event::KeyboardEvent(Text("^a"));
    m_Made.push_back(a);
    m_Made.push_back(b);
    // Only one of the two gets the extra modifier, so equality here means that CapsLock is left
    // out of the comparison.
    b->set_modifiers(b->get_modifiers() | EventModifiers::CapsLock);
    EXPECT_TRUE(a->Equals(b));
    // Bit 32 is masked out on both sides, so the check allows the two hashes to differ in that bit
    // alone.
    EXPECT_EQ(static_cast<int32_t>(a->GetHashCode()) & ~32, static_cast<int32_t>(b->GetHashCode()) & ~32);
    // This replaces all modifiers, control included, so the two key events now differ in a
    // modifier that counts.
    b->set_modifiers(EventModifiers::Shift);
    EXPECT_FALSE(a->Equals(b));

    qv::Ref<Event> r1 = qv::New<Event>(0);
    qv::Ref<Event> r2 = qv::New<Event>(0);
    m_Made.push_back(r1);
    m_Made.push_back(r2);
    r1->set_type(EventType::Repaint);
    r2->set_type(EventType::Repaint);
    // Two repaints with the same contents are still unequal; a repaint equals only itself in these
    // checks.
    EXPECT_FALSE(r1->Equals(r2));
    EXPECT_TRUE(r1->Equals(r1));
    EXPECT_FALSE(r1->Equals(nullptr));
    EXPECT_NE(a->ToString()->ToUtf8().find("KeyDown"), std::string::npos);
}

TEST_F(ManagedGUI, UtilityExitsStateObjectsAndTargets)
{
    using System::Reflection::TargetInvocationException;
    using TarvoEngine::GUIUtility;
    qv::Ref<System::Exception> exit = qv::New<TarvoEngine::ExitGUIException>();
    // The exit exception sits two levels deep, so the test for it must follow the chain of inner
    // exceptions and not look only at the first one.
    qv::Ref<System::Exception> twice =
        qv::New<TargetInvocationException>(Text("outer"), qv::New<TargetInvocationException>(Text("inner"), exit));
    EXPECT_TRUE(GUIUtility::IsExitGUIException(exit));
    EXPECT_TRUE(GUIUtility::IsExitGUIException(twice));
    EXPECT_FALSE(GUIUtility::IsExitGUIException(qv::New<TargetInvocationException>(Text("empty"))));
    EXPECT_FALSE(GUIUtility::IsExitGUIException(qv::New<System::ArgumentException>()));
    EXPECT_FALSE(GUIUtility::IsExitGUIException(nullptr));
    EXPECT_TRUE(GUIUtility::EndGUIFromException(twice));
    EXPECT_FALSE(GUIUtility::EndContainerGUIFromException(nullptr));

    // Alternating two types for one ID makes a new object each time.
    qv::Ref<System::Type> first = qv::GetTypeObject(&TarvoEngine::GUISettings::s_Type);
    qv::Ref<System::Type> second = qv::GetTypeObject(&TarvoEngine::GUIContent::s_Type);
    // An ID holds one state object at a time. Asking for 77 as the first type creates it, and
    // asking again returns the same object. Asking as the second type replaces it, so the first
    // type's object is no longer found.
    qv::Ref<System::Object> a = GUIUtility::GetStateObject(first, 77);
    EXPECT_EQ(GUIUtility::GetStateObject(first, 77).get(), a.get());
    qv::Ref<System::Object> b = GUIUtility::GetStateObject(second, 77);
    EXPECT_EQ(b->GetClass(), &TarvoEngine::GUIContent::s_Type);
    qv::Ref<System::Object> c = GUIUtility::GetStateObject(first, 77);
    // The variable a still holds the first object, so its address cannot have been reused and
    // different pointers really mean a new object.
    EXPECT_NE(c.get(), a.get());

    // The mask of the attribute; no such method, or no such attribute: -1.
    qv::Ref<System::Type> holder = qv::GetTypeObject(&GUITargetHolder::s_Type);
    EXPECT_EQ(TarvoEngine::GUITargetAttribute::GetGUITargetAttrValue(holder, Text("OnGUI")), 5);
    EXPECT_EQ(TarvoEngine::GUITargetAttribute::GetGUITargetAttrValue(holder, Text("Other")), -1);
    EXPECT_EQ(TarvoEngine::GUITargetAttribute::GetGUITargetAttrValue(holder, Text("Missing")), -1);
    EXPECT_EQ(TarvoEngine::GUITargetAttribute::GetGUITargetAttrValue(first, Text("Missing")), -1);
    EXPECT_EQ(
        TarvoEngine::GUITargetAttribute::GetGUITargetAttrValue(qv::GetTypeObject(&GUISkin::s_Type), Text("OnEnable")),
        -1);

    // IDs outside OnGUI come from the shared counter; the hot and keyboard controls round-trip.
    const int32_t id = GUIUtility::GetControlID(TarvoEngine::FocusType::Passive);
    // The two calls must stay next to each other: any ID handed out in between would move the
    // counter past id + 1.
    EXPECT_EQ(GUIUtility::GetControlID(TarvoEngine::FocusType::Passive), id + 1);
    GUIUtility::set_hotControl(5);
    GUIUtility::set_keyboardControl(6);
    EXPECT_EQ(GUIUtility::get_hotControl(), 5);
    // Read from the native state to show that the managed setter writes to display 0 and not to a
    // managed copy.
    EXPECT_EQ(GetGUIState(0).keyboardControl, 6);
    GUIUtility::set_hotControl(0);
    GUIUtility::set_systemCopyBuffer(Text("copied"));
    EXPECT_EQ(GUIUtility::get_systemCopyBuffer()->ToUtf8(), "copied");
}

// A 320 x 240 pixel screen.
class BracketScreen : public ScreenManager
{
  public:
    // Requests are ignored, so the size stays fixed whatever the code under test asks for.
    void RequestResolution(int, int, bool, int) override {}
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 240; }
};

TEST_F(ManagedGUI, TheBracketSetsTheSkinRunsTheLayoutKindAndClearsTheContent)
{
    using TarvoEngine::GUILayoutUtility;
    using TarvoEngine::GUIUtility;
    // The screen gives the layout a known width to be limited by. It stays installed until
    // CleanupScreenManager at the end of the test.
    InitScreenManager(new BracketScreen());
    Event::Internal_MakeMasterEventCurrent(0);
    qv::Ref<Event> current = Event::get_current();
    GetGUIState(0).onGUIDepth = 1;
    // With one pixel per point, the screen's 320 pixels are also 320 layout units, the width
    // expected for kind 2.
    GetGUIState(0).pixelsPerPoint = 1;
    // Set to true first so that the check below can see BeginGUI reset it.
    TarvoEngine::GUI::set_changed(true);
    current->set_type(EventType::Layout);
    EXPECT_EQ(GUIRaised([] { GUIUtility::BeginGUI(0, 1234, 1); }), "<none>");
    EXPECT_FALSE(TarvoEngine::GUI::get_changed());
    EXPECT_EQ(GUILayoutUtility::CurrentTopLevel().get(), GUILayoutUtility::SelectIDList(1234, false)->topLevel.get())
        << "the script's layout began";

    // The kind: 0 none, 1 the layout (never wider than its contents or the screen), 2 the whole
    // screen; only on Layout events.
    struct Case
    {
        EventType type;
        int32_t kind;
        // The width of the script's top level after EndGUI. Kind 1 gives 40, the smaller of the 40
        // units of content and the 320 of the screen. Kind 2 gives 320. Where no layout runs, the
        // width stays 0.
        float topLevelWidth;
    } cases[] = {{EventType::Layout, 0, 0},
                 {EventType::Layout, 1, 40},
                 {EventType::Layout, 2, 320},
                 {EventType::Repaint, 1, 0},
                 {EventType::Layout, 3, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        current->set_type(EventType::Layout);
        // Set again on each pass, so that no row depends on the depth that the previous EndGUI
        // left behind.
        GetGUIState(0).onGUIDepth = 1;
        GUIUtility::BeginGUI(0, 1234, 1);
        // Reserves 40 x 10 as the only content. This happens during a Layout event for every row,
        // so all rows start with the same layout entries.
        GUILayoutUtility::GetRect(40, 10, ManagedStyle::get_none(), nullptr);
        // The row's own event type comes in only now, so EndGUI alone sees it.
        current->set_type(c.type);
        // Fills the shared temporary content, so that the null text checked at the end of the pass
        // must come from EndGUI.
        TarvoEngine::GUIContent::Temp(Text("held"));
        // Another state selected meanwhile: the bracket selects the script's again.
        if (c.type != EventType::Layout)
            GUILayoutUtility::SelectIDList(99, false);
        EXPECT_EQ(GUIRaised([&] { GUIUtility::EndGUI(c.kind); }), "<none>");
        // Read before the next line, because SelectIDList changes the selection itself and would
        // hide a wrong one.
        qv::Ref<TarvoEngine::GUILayoutGroup> selected = GUILayoutUtility::CurrentTopLevel();
        qv::Ref<TarvoEngine::GUILayoutGroup> script = GUILayoutUtility::SelectIDList(1234, false)->topLevel;
        EXPECT_EQ(script->rect.m_Width, c.topLevelWidth);
        EXPECT_EQ(selected.get(), script.get()) << "the script's ID list is selected";
        EXPECT_TRUE(TarvoEngine::GUIContent::S().s_Text->get_text().IsNull()) << "the temporary content is cleared";
    }
    CleanupScreenManager();
}

TEST_F(ManagedGUI, WindowRectanglesAreReadAndMovedOnlyWhenTheyDiffer)
{
    using TarvoEngine::Rect;
    GUIState& state = GetGUIState(0);
    ASSERT_EQ(state.windows, nullptr);
    state.windows = TARVO_NEW(GUIWindowList, kMemEditorGui)();
    GUIWindow* window = TARVO_NEW(GUIWindow, kMemEditorGui)();
    window->id = 4;
    window->rect = Rectf{10, 20, 100, 50};
    state.windows->windows.push_back(window);

    Rect read{1, 1, 1, 1};
    TarvoEngine::icall::GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect(4, read);
    EXPECT_EQ(read.m_XMin, 10.0f);
    EXPECT_EQ(read.m_Height, 50.0f);
    // read still holds window 4's rectangle, so the zeros show that the call writes its result
    // even when the ID is not found.
    TarvoEngine::icall::GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect(9, read);
    EXPECT_EQ(read.m_XMin, 0.0f);
    EXPECT_EQ(read.m_Width, 0.0f) << "no such window: (0, 0, 0, 0)";

    Rect same{10, 20, 100, 50};
    TarvoEngine::icall::GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(4, same);
    EXPECT_EQ(window->moved, 0) << "the current rectangle does not move the window";
    // Only the left edge differs, from 10 to 30, which is enough to store the new rectangle and
    // mark the window as moved.
    Rect moved{30, 20, 100, 50};
    TarvoEngine::icall::GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(4, moved);
    EXPECT_EQ(window->moved, 1);
    EXPECT_EQ(window->rect.x, 30.0f);
    // A move for an unknown ID has to return quietly; there is no window to change and no result
    // to check.
    TarvoEngine::icall::GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(9, moved);
}

TEST_F(ManagedGUI, TheClipStackUnclipsAndRotates)
{
    using TarvoEngine::GUIClip;
    using TarvoEngine::Vector2;
    // An empty clip stack unclips every point to (0, 0).
    ASSERT_TRUE(GetGUIState(0).clip.entries.empty());
    const Vector2 origin = GUIClip::Unclip(Vector2{5, 7});
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(origin.y, 0.0f);
    // A turn by 0 degrees moves the pivot to the origin and back again, so nothing of the (10, 10)
    // may remain in the translation column.
    TarvoEngine::GUIUtility::RotateAroundPivot(0, Vector2{10, 10});
    const TarvoEngine::Matrix4x4 m = GUIClip::GetMatrix();
    EXPECT_NEAR(m.m00, 1.0f, 1e-6f);
    EXPECT_NEAR(m.m03, 0.0f, 1e-5f);
    // The matrix is still the identity here, so m01 is minus the sine of 90 degrees, which is -1.
    // The pivot affects only the translation. The tolerance covers float rounding.
    TarvoEngine::GUIUtility::RotateAroundPivot(90, Vector2{10, 0});
    EXPECT_NEAR(GUIClip::GetMatrix().m01, -1.0f, 1e-6f);
    // Puts the identity back so that the rotation does not outlast the test.
    GUIClip::SetMatrix(TarvoEngine::Matrix4x4::get_identity());
}

TEST_F(ManagedGUI, TheCursorBlinksOnlyOnRepaintWithTheSkinsSettings)
{
    // Outside a repaint nothing is drawn and no skin is read (reading it here would raise).
    Event::Internal_MakeMasterEventCurrent(0);
    Event::get_current()->set_type(EventType::Layout);
    qv::Ref<ManagedStyle> style = qv::New<ManagedStyle>();
    m_Made.push_back(style);
    EXPECT_EQ(GUIRaised([&] { style->DrawCursor(TarvoEngine::Rect{0, 0, 10, 10}, nullptr, 1, 0); }), "<none>");

    // A flash period of 0 always shows the settings' colour.
    GUIBlinkClock clock;
    GetGUIState(0).onGUIDepth = 1;
    qv::Ref<GUISkin> skin = MakeSkin("blink");
    TarvoEngine::GUI::set_skin(skin);
    qv::Ref<TarvoEngine::GUISettings> settings = skin->get_settings();
    // The loop below reads the type's field list, so the type has to be described before it.
    qv::EnsureDescribed(&TarvoEngine::GUISettings::s_Type);
    const qv::FieldInfo* speed = nullptr;
    for (const qv::FieldInfo& f : TarvoEngine::GUISettings::s_Type.fields)
        if (std::string(f.name) == "m_CursorFlashSpeed")
            speed = &f;
    ASSERT_NE(speed, nullptr);
    const float zero = 0.0f;
    // Writes the speed straight into the object's memory at the offset reflection gives for the
    // field. The size must match the field's, here one float.
    std::memcpy(reinterpret_cast<char*>(settings.get()) + speed->offset, &zero, sizeof zero);
    // At 1.3 a period of 2 would be in its hidden half, so that value would fail if 0 did not
    // switch the blinking off.
    for (double at : {0.0, 0.6, 1.3, 2.9})
    {
        SCOPED_TRACE(at);
        GUIBlinkClock::Set(at);
        EXPECT_EQ(ManagedStyle::CursorColor().a, 1.0f);
    }
    // The platform's period 2: shown in the first second after the offset, hidden in the next.
    const float minusOne = -1.0f;
    // A speed of -1 selects the platform's period in place of one from the settings.
    std::memcpy(reinterpret_cast<char*>(settings.get()) + speed->offset, &minusOne, sizeof minusOne);
    GetGUIState(0).cursorFlashOffset = 10.0f;
    GUIBlinkClock::Set(10.25);
    const float now = TarvoEngine::Time::get_realtimeSinceStartup();
    // The expected value is worked out from the time actually read, so a small shift in the clock
    // cannot break the check. At 10.25 the offset of 10 leaves 0.25, which is below 1, so the
    // cursor shows.
    EXPECT_EQ(ManagedStyle::CursorColor().a, now - 10.0f < 1.0f ? 1.0f : 0.0f);
    // 11.5 is 1.5 seconds after the offset, in the hidden second half of the period.
    GUIBlinkClock::Set(11.5);
    EXPECT_EQ(ManagedStyle::CursorColor().a, 0.0f);
    // 12.1 is 2.1 seconds after the offset, so 0.1 into the second period: shown again.
    GUIBlinkClock::Set(12.1);
    EXPECT_EQ(ManagedStyle::CursorColor().a, 1.0f);
}

namespace
{
// The setter for a ScopedGlobal: called with true it starts the module, and with false on leaving
// the scope it shuts it down.
void SetBlinkTestModule(const bool& on)
{
    if (on)
        InitIMGUIModule();
    else
    {
        // The module's clean-up takes the states with it; the fixture's own go on to its end.
        CleanupIMGUIModule();
        // TearDown still reads state 0 and destroys the states, so there must be a set for it to
        // work on.
        CreateGUIStates();
    }
}
} // namespace

// The dispatcher notes the real time of a queued press: the text cursor's blink restarts from it.
TEST_F(ManagedGUI, AQueuedPressRestartsTheCursorBlinkFromItsRealTime)
{
    // Declared before the module guard, so it is destroyed after it: the module shuts down while
    // the test's time manager is still in place.
    GUIBlinkClock clock;
    ScopedGlobal<bool> module{&SetBlinkTestModule, true, false};
    GUIBlinkClock::Set(7.0);
    // Read through the engine's own time, so that the values noted by the dispatcher can be
    // compared exactly, without a tolerance.
    const float now = TarvoEngine::Time::get_realtimeSinceStartup();
    // The press belongs to display 1, so that the last check can show that display 0 is not
    // touched.
    InputEvent down(1);
    down.type = kInputEventMouseDown;
    GetInputEventQueue().PushBack(down);
    DispatchQueuedGUIEvents();
    // The queue outlives the test, so nothing may be left in it for the next one.
    GetInputEventQueue().Clear();
    EXPECT_EQ(GetLastInputTime(1), now);
    EXPECT_EQ(GetGUIState(1).cursorFlashOffset, now);
    EXPECT_EQ(GetGUIState(0).cursorFlashOffset, 0.0f) << "another display's blink is its own";
}

TEST_F(ManagedGUI, TheClassTableFindsEveryEntry)
{
    // The table is emptied first, so that the lookup runs again under the console capture and any
    // entry it fails to find is logged there.
    ClearIMGUIScriptingClasses();
    ConsoleCapture console;
    const IMGUIScriptingClasses& classes = GetIMGUIScriptingClasses();
    EXPECT_EQ(classes.guiSkin, &GUISkin::s_Type);
    EXPECT_EQ(classes.guiStyle, &ManagedStyle::s_Type);
    for (const ScriptingMethodPtr* m :
         {&classes.makeMasterEventCurrent, &classes.getGUITargetAttrValue, &classes.endContainerGUIFromException,
          &classes.endGUIFromException, &classes.processEvent, &classes.beginGUI, &classes.endGUI})
        EXPECT_FALSE(m->IsNull());
    // A non-null entry alone could still be the wrong method, so one is also checked by name.
    EXPECT_STREQ(classes.beginGUI.method->name, "BeginGUI");
    // The slider state comes with the controls; the window delegate with its own class.
    EXPECT_EQ(classes.sliderState, &TarvoEngine::SliderState::s_Type);
    EXPECT_EQ(console.Count("SliderState"), 0u) << console.Text();
    // The window callback comes with GUI.Window.
    EXPECT_FALSE(classes.callWindowDelegate.IsNull());
    EXPECT_STREQ(classes.callWindowDelegate.method->name, "CallWindowDelegate");
    EXPECT_EQ(console.Count("CallWindowDelegate"), 0u) << console.Text();
}
} // namespace
