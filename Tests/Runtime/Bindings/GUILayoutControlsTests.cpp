// The automatic-layout controls and the GUI's windows in managed code: group backgrounds, spaces in
// their group's direction, flexible spaces, toolbar and grid requests, areas, scroll views and text
// fields; the window callback's layout and skin, and windows through the GUI module's window pass
// (the state a window function sees, shared records, nested declarations, a forced rectangle).
#include "Managed/TarvoEngine/GUILayout.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/TextEditor.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Runtime/Bindings/IMGUIBindings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/TextRendering/Font.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"
#include "Tests/Runtime/IMGUI/GUIStyleTestSupport.h"

#include <functional>
#include <string>
#include <vector>

using TarvoEngine::Event;
using TarvoEngine::EventType;
using TarvoEngine::GUI;
using TarvoEngine::GUILayout;
using TarvoEngine::GUILayoutGroup;
using TarvoEngine::GUILayoutOptionArray;
using TarvoEngine::GUILayoutUtility;
using TarvoEngine::GUISkin;
using TarvoEngine::GUIUtility;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using LayoutStyle = TarvoEngine::GUIStyle;
using LayoutContent = TarvoEngine::GUIContent;

namespace
{
// Gives the expected and the actual rectangle one native type, which EXPECT_EQ compares in a
// single step.
Rectf LayoutControlsRect(Rect r)
{
    return Rectf(r.m_XMin, r.m_YMin, r.m_Width, r.m_Height);
}

// A 320 x 240 pixel screen.
class LayoutControlsScreen : public ScreenManager
{
  public:
    void RequestResolution(int, int, bool, int) override {}
    // The size is constant and resolution requests are ignored, so code that reads the screen's
    // size gets the same numbers on any machine.
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 240; }
};

// Copies the options in the order given into an array of exactly that length, in the form the
// layout calls take.
qv::Ref<GUILayoutOptionArray> Opts(std::initializer_list<qv::Ref<TarvoEngine::GUILayoutOption>> options)
{
    qv::Ref<GUILayoutOptionArray> array = GUILayoutOptionArray::New(int32_t(options.size()));
    int32_t i = 0;
    for (const auto& o : options)
        (*array)[i++] = o;
    return array;
}

// Inside a GUI pass of display 0, one point a pixel, with a skin of its own. Pass() runs one event
// of a script's OnGUI: the layout state of the script, the body, the layout run after Layout.
class ManagedGUILayoutControls : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        CreateGUIStates();
        // The screen manager is put in place before any layout runs, and CleanupScreenManager in
        // TearDown is its counterpart.
        InitScreenManager(new LayoutControlsScreen());
        Event::Internal_MakeMasterEventCurrent(0);
        // At a depth of 0 the layout calls throw, as the test of spaces shows, so the fixture
        // counts as being inside OnGUI from here on.
        GetGUIState(0).onGUIDepth = 1;
        m_Skin = TarvoEngine::ScriptableObject::CreateInstance<GUISkin>();
        Keep(GetCachedNativePointer(m_Skin.get()))->SetName("layout");
        GUI::set_skin(m_Skin);
        GUIUtility::set_hotControl(0);
        // The clip pass is begun with this event, so its type has to be set first.
        Native().type = static_cast<int32_t>(EventType::Layout);
        GUIClip::BeginOnGUI(GetGUIState(0).clip, Native());
    }
    void TearDown() override
    {
        if (m_InPass)
            EndControlIDPass(GetGUIState(0));
        GUIClip::EndOnGUI(GetGUIState(0).clip, Native());
        // The fields' editors and other per-control state: the next fixture's control IDs start
        // again at 1.
        TarvoEngine::GUIStateObjects::S().s_StateCache->Clear();
        // Keyboard focus is static as well. An ID left here could match a control of the next
        // test, since IDs start again at 1, and that control would count as focused.
        GUIUtility::set_keyboardControl(0);
#define TARVO_TEST_LAYOUT_SKIN_STYLE(property, field, registered)                                                      \
    if (!m_Skin->get_##property().IsNull())                                                                            \
        m_Made.push_back(m_Skin->get_##property());
        // Takes the styles from the skin before the reference to it is dropped; null ones are
        // skipped because there is nothing to finalize.
        TARVO_GUI_SKIN_STYLES(TARVO_TEST_LAYOUT_SKIN_STYLE)
#undef TARVO_TEST_LAYOUT_SKIN_STYLE
        m_Skin = nullptr;
        if (!GUISkin::S().s_Error.IsNull())
            m_Made.push_back(GUISkin::S().s_Error);
        for (const qv::Ref<System::Object>& o : m_Made)
            o->Finalize();
        m_Made.clear();
        LayoutStyle::get_none()->Finalize();
        LayoutStyle::CleanupRoots();
        GetGUIState(0).onGUIDepth = 0;
        CleanupScreenManager();
        DestroyGUIStates();
        GUISkin::ReleaseStatics();
        QueryFixture::TearDown();
    }
    static InputEvent& Native()
    {
        return *reinterpret_cast<InputEvent*>(Event::get_current()->GetNativeOperation());
    }
    // Runs one event in the order a script's OnGUI needs: end the old ID pass, set the event and
    // pointer, open a new ID pass, select the layout state, run the body. The default pointer at
    // (-100, -100) lies outside the screen, so controls see neither hover nor press unless a test
    // asks for it.
    void Pass(EventType type, const std::function<void()>& body, float x = -100, float y = -100)
    {
        GUIState& state = GetGUIState(0);
        if (m_InPass)
            EndControlIDPass(state);
        InputEvent& e = Native();
        e.type = static_cast<int32_t>(type);
        state.clip.absoluteMouse = Vector2f(x, y);
        state.clip.absoluteLastMouse = Vector2f(x, y);
        GUIClip::UpdateMouse(state.clip, e);
        // The same ID records serve each pass, so a control keeps its ID from the layout event to
        // the repaint.
        BeginControlIDPass(state, m_IDs);
        m_InPass = true;
        // The number 1 is the script's layout ID. It must be the same in each pass, because the
        // repaint looks up the entries that the layout event recorded under it.
        GUILayoutUtility::Begin(1);
        body();
        // The rectangles are computed only after the whole body has recorded its requests. In a
        // layout event the body therefore does not see final rectangles yet; in the repaint they
        // are read back in the same order.
        if (type == EventType::Layout)
            GUILayoutUtility::Layout();
    }
    // The layout event and then the repaint, the same body.
    void Frame(const std::function<void()>& body)
    {
        // The repaint matches requests to entries by position, so the body has to ask for the same
        // things both times. Variables it sets are overwritten by the second run and hold the
        // repaint's values afterwards.
        Pass(EventType::Layout, body);
        Pass(EventType::Repaint, body);
    }
    // Counts how far the ID cursor moves during the call; the call has to run inside a pass.
    int32_t IDsTaken(const std::function<void()>& call)
    {
        const uint32_t before = m_IDs.cursor;
        call();
        return static_cast<int32_t>(m_IDs.cursor - before);
    }
    qv::Ref<LayoutStyle> Style(float fixedWidth = 0, float fixedHeight = 0, int32_t margin = 0)
    {
        qv::Ref<LayoutStyle> style = qv::New<LayoutStyle>();
        style->set_fixedWidth(fixedWidth);
        style->set_fixedHeight(fixedHeight);
        // With stretching off, an entry keeps the width it asked for, so the expected sizes follow
        // from the fixed sizes and margins alone.
        style->set_stretchWidth(false);
        // Sets the same margin on the four sides through the setters' member pointers; one number
        // then describes the gaps in the expected widths.
        for (auto side : {&TarvoEngine::RectOffset::set_left, &TarvoEngine::RectOffset::set_right,
                          &TarvoEngine::RectOffset::set_top, &TarvoEngine::RectOffset::set_bottom})
            (style->get_margin().get()->*side)(margin);
        m_Made.push_back(style);
        return style;
    }
    ControlIDState m_IDs;
    bool m_InPass = false;
    qv::Ref<GUISkin> m_Skin;
    std::vector<qv::Ref<System::Object>> m_Made;
};
} // namespace

// A box takes one control ID and the group itself takes none, so the number of IDs tells whether a
// background was drawn, without looking at pixels.
TEST_F(ManagedGUILayoutControls, GroupsDrawABackgroundBoxOnlyWithAStyleOrAContent)
{
    qv::Ref<LayoutStyle> boxStyle = Style();
    qv::Ref<LayoutContent> title = qv::New<LayoutContent>();
    struct Case
    {
        const char* what;
        std::function<void()> begin;
        int32_t boxes;
    } cases[] = {
        {"options only", [] { GUILayout::BeginHorizontal(Opts({GUILayout::Width(50)})); }, 0},
        {"a style", [&] { GUILayout::BeginHorizontal(LayoutContent::S().none, boxStyle); }, 1},
        {"a content", [&] { GUILayout::BeginHorizontal(title, LayoutStyle::get_none()); }, 1},
        {"vertical, options only", [] { GUILayout::BeginVertical(); }, 0},
        {"vertical, a text and a style",
         [&] { GUILayout::BeginVertical(System::String::FromUtf8("t"), boxStyle, Opts({GUILayout::MinWidth(200)})); },
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (EventType type : {EventType::Layout, EventType::Repaint})
            Pass(type,
                 [&]
                 {
                     EXPECT_EQ(IDsTaken(c.begin), c.boxes);
                     // Ends horizontal and vertical groups alike, so the loop does not need to
                     // know which kind the case began.
                     GUILayoutUtility::EndLayoutGroup();
                 });
    }
    // The vertical group with the minimum width: laid out at least 200 wide.
    Frame(
        [&]
        {
            GUILayout::BeginVertical(System::String::FromUtf8("t"), boxStyle, Opts({GUILayout::MinWidth(200)}));
            // The group is remembered while it is open, because after EndVertical the current
            // group is its parent again.
            qv::Ref<GUILayoutGroup> column = GUILayoutUtility::CurrentTopLevel();
            GUILayoutUtility::GetRect(40, 10, Style(), nullptr);
            GUILayout::EndVertical();
            // In the layout event the group's rectangle has not been computed yet. In the repaint
            // it is at least 200 wide, although its only entry asks for 40.
            if (Event::get_current()->get_type() == EventType::Repaint)
            {
                EXPECT_GE(column->rect.get_width(), 200.0f);
            }
        });
}

// A space has a size only along its group's direction. If it also counted across, a 20-pixel space
// could widen a narrow column or raise a low row.
TEST_F(ManagedGUILayoutControls, SpacesFollowTheirGroupsDirectionAndFlexibleSpacesCentre)
{
    qv::Ref<LayoutStyle> plain = Style();
    for (bool vertical : {true, false})
    {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        Rect first{}, second{};
        qv::Ref<GUILayoutGroup> group;
        Frame(
            [&]
            {
                if (vertical)
                    GUILayout::BeginVertical();
                else
                    GUILayout::BeginHorizontal();
                // Kept for the checks after the frame, where the group's computed minimum sizes
                // can still be read.
                group = GUILayoutUtility::CurrentTopLevel();
                first = GUILayoutUtility::GetRect(40, 10, plain, nullptr);
                GUILayout::Space(20);
                second = GUILayoutUtility::GetRect(40, 10, plain, nullptr);
                GUILayoutUtility::EndLayoutGroup();
            });
        if (vertical)
        {
            // The plain style has no margins, so the distance between the two rectangles is the
            // space alone. The column's minimum width stays at 40, that of its entries.
            EXPECT_EQ(second.get_y() - first.get_yMax(), 20.0f);
            EXPECT_EQ(group->minWidth, 40.0f) << "no width added";
        }
        else
        {
            EXPECT_EQ(second.get_x() - first.get_xMax(), 20.0f);
            EXPECT_EQ(group->minHeight, 10.0f) << "no height added";
        }
    }

    // Two flexible spaces around a 100-wide button in a 300-wide row: 100 surplus each side.
    qv::Ref<GUILayoutGroup> row;
    Frame(
        [&]
        {
            // The row is fixed at 300 and the button at 100, so 200 pixels are left over and the
            // two flexible spaces share them equally.
            GUILayout::BeginHorizontal(Opts({GUILayout::Width(300)}));
            row = GUILayoutUtility::CurrentTopLevel();
            GUILayout::FlexibleSpace();
            GUILayout::Button(System::String::FromUtf8("centred"), Opts({GUILayout::Width(100)}));
            GUILayout::FlexibleSpace();
            GUILayout::EndHorizontal();
        });
    // Spaces are entries too: index 0 is the first space, 1 the button and 2 the second space. The
    // count is asserted first because the lines below index into the list.
    ASSERT_EQ(row->entries->Count(), 3);
    const Rect button = (*row->entries)[1]->rect;
    EXPECT_EQ(button.get_x(), 100.0f);
    EXPECT_EQ(button.get_width(), 100.0f);
    // The second space begins where the button ends, at 100 + 100.
    EXPECT_EQ((*row->entries)[2]->rect.get_x(), 200.0f);

    // Outside OnGUI spaces refuse.
    GetGUIState(0).onGUIDepth = 0;
    EXPECT_FALSE(qv::Catch([] { GUILayout::Space(5); }).IsNull());
    EXPECT_FALSE(qv::Catch([] { GUILayout::FlexibleSpace(); }).IsNull());
    GetGUIState(0).onGUIDepth = 1;
}

TEST_F(ManagedGUILayoutControls, AToolbarAsksForItsWidestButtonTimesTheCountAndTheGridForNothing)
{
    // Buttons 40, 60 and 50 wide (the first, middle and last styles found by suffix), margins 2:
    // 3 x 60 + 2 + 2 + 2 + 2.
    qv::Ref<LayoutStyle> base = Style(40, 20, 2);
    // The other styles are found by this name plus "left", "mid" and "right", so the base needs a
    // name before the toolbar is called.
    base->set_name(System::String::FromUtf8("tool"));
    qv::Ref<LayoutStyle> mid = Style(60, 20, 2);
    mid->set_name(System::String::FromUtf8("toolmid"));
    qv::Ref<LayoutStyle> last = Style(50, 20, 2);
    last->set_name(System::String::FromUtf8("toolright"));
    qv::Ref<LayoutStyle> first = Style(40, 20, 2);
    first->set_name(System::String::FromUtf8("toolleft"));
    auto custom = qv::Array<qv::Ref<LayoutStyle>>::New(3);
    (*custom)[0] = first;
    (*custom)[1] = mid;
    (*custom)[2] = last;
    m_Skin->set_customStyles(custom);
    auto contents = qv::Array<qv::Ref<LayoutContent>>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*contents)[i] = qv::New<LayoutContent>();
    Frame([&] { GUILayout::Toolbar(0, contents, base); });
    // The groups opened during the frame are closed again, so the current group is the script's
    // top level and the toolbar is its only entry.
    qv::Ref<GUILayoutGroup> top = GUILayoutUtility::CurrentTopLevel();
    ASSERT_EQ(top->entries->Count(), 1);
    // 3 x 60 + 8 = 188. The minimum and maximum are equal, so the toolbar neither shrinks nor
    // stretches.
    EXPECT_EQ((*top->entries)[0]->minWidth, 188.0f);
    EXPECT_EQ((*top->entries)[0]->maxWidth, 188.0f);
    EXPECT_EQ((*top->entries)[0]->rect.get_width(), 188.0f);

    // The grid's layout request is empty, not the dummy rectangle; its sizer is what the layout
    // records, and the repaint reads the sizer's rectangle.
    Pass(EventType::Layout, [] {});
    EXPECT_EQ(LayoutControlsRect(TarvoEngine::GUIGridSizer::GetRect(contents, 3, base, nullptr)), Rectf(0, 0, 0, 0));
    // Here the grid goes through the public call and a full frame, so the sizer is recorded in the
    // layout event and read again in the repaint.
    Frame([&] { GUILayout::SelectionGrid(0, contents, 3, base); });
    top = GUILayoutUtility::CurrentTopLevel();
    ASSERT_EQ(top->entries->Count(), 1);
    EXPECT_FALSE(qv::As<TarvoEngine::GUIGridSizer>((*top->entries)[0]).IsNull());
    // The grid uses the base style for each cell, not the wider middle one, and counts margins
    // only between cells: 3 x 40 + 2 x 2 = 124, against the toolbar's 188.
    EXPECT_EQ((*top->entries)[0]->rect.get_width(), 3 * 40.0f + 2 * 2.0f);
    for (int32_t i = 0; i < 3; ++i)
        (*custom)[i]->set_name(System::String::FromUtf8(""));
}

TEST_F(ManagedGUILayoutControls, AreasClipAtTheirRectangleAndAUsedEventLeavesTheClipOpen)
{
    GUIClipState& clip = GetGUIState(0).clip;
    qv::Ref<LayoutStyle> plain = Style();
    // The number of open clips before the area, against which the test measures whether EndArea
    // has closed what BeginArea opened.
    const size_t entries = clip.entries.size();
    Rect inside{};
    Frame(
        [&]
        {
            GUILayout::BeginArea(Rect{30, 40, 100, 50}, LayoutContent::S().none, LayoutStyle::get_none());
            // The layout event clips at the moved corner only; the layout run fixes the size.
            if (Event::get_current()->get_type() == EventType::Repaint)
            {
                // The repaint clips to the full 100 x 50 rectangle, since the size is known by
                // then.
                EXPECT_EQ(clip.entries.back().givenRect, Rectf(30, 40, 100, 50));
            }
            inside = GUILayoutUtility::GetRect(20, 10, plain, nullptr);
            GUILayout::EndArea();
            // Checked in the layout event as well as the repaint: both have to leave the number of
            // clips as it was.
            EXPECT_EQ(clip.entries.size(), entries);
        });
    EXPECT_EQ(LayoutControlsRect(inside), Rectf(0, 0, 20, 10)) << "in the area's own coordinates";
    // After the area the current group has to be the one on top of the layout stack again;
    // otherwise later requests would still go into the area.
    EXPECT_EQ(GUILayoutUtility::CurrentTopLevel().get(), GUILayoutUtility::S().current->layoutGroups->Peek().get());

    // On a used event EndArea pops neither the group nor the clip.
    Pass(EventType::Layout, [] {});
    Pass(EventType::Used,
         [&]
         {
             GUILayout::BeginArea(Rect{30, 40, 100, 50}, LayoutContent::S().none, LayoutStyle::get_none());
             GUILayout::EndArea();
         });
    // One clip more than before shows that BeginArea pushed a clip during the used event and that
    // EndArea left it there.
    EXPECT_EQ(clip.entries.size(), entries + 1);
    // Takes off the clip that is still open, so the following pass and TearDown find the clip
    // stack balanced.
    GUI::EndGroup();
    // With nothing left on the group stack EndArea raises the stack's exception.
    Pass(EventType::Repaint, [] {});
    // Empties the stack by hand, so that EndArea has no group left to take off.
    GUILayoutUtility::S().current->layoutGroups->Clear();
    EXPECT_FALSE(qv::Catch([] { GUILayout::EndArea(); }).IsNull());
}

// A view fixed at 50 high receives ten entries of 80 x 20. The group therefore has to keep two
// sizes apart: its own rectangle and the size of its content.
TEST_F(ManagedGUILayoutControls, AScrollViewIsAVerticalStretchingScrollGroupWithTheContentsSize)
{
    qv::Ref<LayoutStyle> plain = Style();
    qv::Ref<TarvoEngine::GUIScrollGroup> group;
    Frame(
        [&]
        {
            GUILayout::BeginScrollView(Vector2{0, 0}, false, false, m_Skin->get_horizontalScrollbar(),
                                       m_Skin->get_verticalScrollbar(), LayoutStyle::get_none(),
                                       Opts({GUILayout::Height(50)}));
            // The cast holds only if BeginScrollView has made a scroll group the current one; the
            // reference is kept because EndScrollView closes the group.
            group = qv::Cast<TarvoEngine::GUIScrollGroup>(GUILayoutUtility::CurrentTopLevel());
            for (int i = 0; i < 10; ++i)
                GUILayoutUtility::GetRect(80, 20, plain, nullptr);
            GUILayout::EndScrollView();
        });
    EXPECT_TRUE(group->isVertical);
    EXPECT_TRUE(group->resetCoords);
    EXPECT_NE(group->stretchWidth, 0) << "stretches across";
    // Ten entries of 20 give 200, although the visible rectangle is only 50 high. The bar's range
    // depends on this difference.
    EXPECT_EQ(group->clientHeight, 200.0f);
    EXPECT_EQ(group->stretchHeight, 0) << "the fixed height option";
    EXPECT_EQ(LayoutControlsRect(group->rect), Rectf(0, 0, 80, 50))
        << "as wide as the top level, which its contents size";
    // The stack of GUI's scroll view states is empty, so ending the layout view has also ended the
    // GUI view underneath it.
    EXPECT_EQ(GUI::S().s_ScrollViewStates->Count(), 0) << "ended";
}

TEST_F(ManagedGUILayoutControls, OptionFactoriesBoxFloatsAndStretchFlags)
{
    using T = TarvoEngine::GUILayoutOptionType;
    struct Case
    {
        qv::Ref<TarvoEngine::GUILayoutOption> option;
        T type;
        // Only the field that fits the option's type is compared; the other one holds 0 as filler.
        float floatValue;
        int32_t intValue;
    } cases[] = {
        {GUILayout::Width(12), T::fixedWidth, 12, 0},
        {GUILayout::MinWidth(13), T::minWidth, 13, 0},
        {GUILayout::Height(14), T::fixedHeight, 14, 0},
        {GUILayout::ExpandWidth(true), T::stretchWidth, 0, 1},
        {GUILayout::ExpandHeight(false), T::stretchHeight, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.option->type, c.type);
        // Sizes are boxed as floats and stretch flags as 32-bit integers with 1 for true and 0 for
        // false. A value has to be unboxed as the type it was boxed with, hence the two branches.
        if (c.type == T::stretchWidth || c.type == T::stretchHeight)
            EXPECT_EQ(qv::Unbox<int32_t>(c.option->value), c.intValue);
        else
            EXPECT_EQ(qv::Unbox<float>(c.option->value), c.floatValue);
    }
}

// GUI.CallWindowDelegate as the window pass calls it: the window's layout group (forced to the
// rectangle's size on Layout), the window's skin while the function runs, the previous one after.
TEST_F(ManagedGUILayoutControls, TheWindowCallbackLaysTheWindowOutInItsSkin)
{
    // A second skin, separate from the fixture's, makes it possible to tell which of the two was
    // current inside the window function and after it.
    qv::Ref<GUISkin> windowSkin = TarvoEngine::ScriptableObject::CreateInstance<GUISkin>();
    Keep(GetCachedNativePointer(windowSkin.get()))->SetName("window");
    qv::Ref<LayoutStyle> plain = Style();
    std::vector<GUISkin*> seen;
    qv::Ref<GUILayoutGroup> windowTop;
    Rect requested{};
    // The function stores what it sees in variables captured by reference. Each call overwrites
    // windowTop and requested, so after the loop they hold the repaint's values, while seen keeps
    // one entry per call.
    auto function = qv::MakeDelegateFromLambda<TarvoEngine::GUIWindowFunction>(
        [&](int32_t id)
        {
            EXPECT_EQ(id, 9);
            seen.push_back(GUI::get_skin().get());
            windowTop = GUILayoutUtility::CurrentTopLevel();
            requested = GUILayoutUtility::GetRect(30, 10, plain, nullptr);
        });
    for (EventType type : {EventType::Layout, EventType::Repaint})
    {
        // The empty body only prepares the ID pass and the layout state for this event; the window
        // callback then runs on top of it, outside any script body.
        Pass(type, [] {});
        // The 9 is the window's ID and the 1 before the sizes asks for a forced rectangle of 200 x
        // 150. The call further down passes 0 there and gets a group sized by its contents.
        GUI::CallWindowDelegate(function, 9, 0, windowSkin, 1, 200, 150, plain);
        EXPECT_EQ(GUI::get_skin().get(), m_Skin.get()) << "the previous skin again";
        // Read in the layout event, where the forced size is applied. Setting the limits to the
        // rectangle's size keeps the layout from following the 30 x 10 content.
        if (type == EventType::Layout)
        {
            EXPECT_EQ(windowTop->windowID, 9);
            EXPECT_EQ(windowTop->minWidth, 200.0f) << "forced to the rectangle's width";
            EXPECT_EQ(windowTop->maxHeight, 150.0f);
        }
    }
    // One entry for the layout and one for the repaint, both the window's skin.
    EXPECT_EQ(seen, (std::vector<GUISkin*>{windowSkin.get(), windowSkin.get()}));
    EXPECT_EQ(LayoutControlsRect(requested), Rectf(0, 0, 30, 10)) << "laid out by the callback";

    // Not forced: the group sizes to its contents.
    Pass(EventType::Layout, [] {});
    GUI::CallWindowDelegate(function, 9, 0, windowSkin, 0, 200, 150, plain);
    // The only content is the 30-wide request made by the function, so the group's minimum is 30
    // and the 200 passed in has no effect.
    EXPECT_EQ(windowTop->minWidth, 30.0f);
    // A function that throws leaves the window's skin current.
    auto throwing =
        qv::MakeDelegateFromLambda<TarvoEngine::GUIWindowFunction>([](int32_t) { qv::ThrowArgument("window failed"); });
    Pass(EventType::Repaint, [] {});
    // The exception passes through to the caller, and the step that puts the previous skin back is
    // not reached.
    EXPECT_FALSE(qv::Catch([&] { GUI::CallWindowDelegate(throwing, 9, 0, windowSkin, 1, 200, 150, plain); }).IsNull());
    EXPECT_EQ(GUI::get_skin().get(), windowSkin.get());
    // Puts the fixture's skin back by hand, so the window's skin is no longer current when the
    // test ends.
    GUI::set_skin(m_Skin);
    for (const qv::Ref<LayoutStyle>& s : {windowSkin->get_box(), windowSkin->get_window()})
        if (!s.IsNull())
            m_Made.push_back(s);
#define TARVO_TEST_WINDOW_SKIN_STYLE(property, field, registered)                                                      \
    if (!windowSkin->get_##property().IsNull())                                                                        \
        m_Made.push_back(windowSkin->get_##property());
    // TearDown walks only the styles of m_Skin, so those of the second skin have to be added to
    // the list here.
    TARVO_GUI_SKIN_STYLES(TARVO_TEST_WINDOW_SKIN_STYLE)
#undef TARVO_TEST_WINDOW_SKIN_STYLE
}

namespace
{
// Has the form of a setter, so ScopedGlobal can switch the hooks on and off. Off means empty hook
// tables, which leaves the native side with no managed functions to call.
void SetLayoutIMGUIHooks(const bool& on)
{
    if (on)
        InstallIMGUIScriptingHooks();
    else
    {
        SetOnGUIScriptHooks(OnGUIScriptHooks{});
        SetGUIWindowScriptHooks(GUIWindowScriptHooks{});
    }
}

// The same setter form for the whole module: true initialises it and false cleans it up.
void SetLayoutIMGUIModule(const bool& on)
{
    if (on)
        InitIMGUIModule();
    else
        CleanupIMGUIModule();
}

using ScriptBody = std::function<void(QueryTest::GUIScript&)>;
// Stores the body in the test script's static slot. The tests replace it with an empty function at
// scope end, because their lambdas capture locals that are gone by then.
void SetGUIScriptBody(const ScriptBody& body)
{
    QueryTest::GUIScriptBody() = body;
}

// Windows through the GUI module: a script in mode 3 runs the test's OnGUI body; Frame() sends a
// repaint, which the module precedes with its layout event.
class GUIWindowsThroughTheModule : public QueryFixture
{
  protected:
    // Adds one script to the scene and leaves the GUI states to the module, unlike the fixture
    // above, which creates them and opens the clip pass itself.
    void SetUp() override
    {
        QueryFixture::SetUp();
        InitScreenManager(new LayoutControlsScreen());
        GameBehaviour* behaviour = AddScript(Make("Windows"), QueryTest::GUIScript::s_Type);
        qv::AsObject<QueryTest::GUIScript>(behaviour->GetInstance())->mode = 3;
    }
    void TearDown() override
    {
        // Unlike the fixture above, the skin's styles are already in this list, because TestSkin
        // adds them as soon as it creates the skin.
        for (const qv::Ref<System::Object>& o : m_Made)
            o->Finalize();
        m_Made.clear();
        m_Skin = nullptr;
        if (!GUISkin::S().s_Error.IsNull())
            GUISkin::S().s_Error->Finalize();
        GUISkin::ReleaseStatics();
        CleanupScreenManager();
        QueryFixture::TearDown();
    }
    // One call runs the test's body twice, first for layout and then for repaint, so counts in the
    // tests below are for two events.
    void Frame()
    {
        InputEvent repaint(0);
        repaint.type = kInputEventRepaint;
        DoGUIEvent(repaint, false);
    }
    // The skin every OnGUI call starts with, so GUI.Window finds a window style.
    qv::Ref<GUISkin> TestSkin()
    {
        // The skin is made on the first call and shared by the later ones, so each of its styles
        // is registered for Finalize only once.
        if (m_Skin.IsNull())
        {
            m_Skin = TarvoEngine::ScriptableObject::CreateInstance<GUISkin>();
            Keep(GetCachedNativePointer(m_Skin.get()))->SetName("windows");
#define TARVO_TEST_MODULE_SKIN_STYLE(property, field, registered)                                                      \
    if (!m_Skin->get_##property().IsNull())                                                                            \
        m_Made.push_back(m_Skin->get_##property());
            TARVO_GUI_SKIN_STYLES(TARVO_TEST_MODULE_SKIN_STYLE)
#undef TARVO_TEST_MODULE_SKIN_STYLE
        }
        return m_Skin;
    }
    static qv::Ref<LayoutContent> Title(const char* text)
    {
        qv::Ref<LayoutContent> title = qv::New<LayoutContent>();
        title->set_text(System::String::FromUtf8(text));
        return title;
    }
    // Both are members, so module and hooks are in place before SetUp runs and stay until after
    // TearDown. The hooks are declared second and are therefore removed first, while the module is
    // still there.
    ScopedGlobal<bool> m_Module{&SetLayoutIMGUIModule, true, false};
    ScopedGlobal<bool> m_Hooks{&SetLayoutIMGUIHooks, true, false};
    qv::Ref<GUISkin> m_Skin;
    std::vector<qv::Ref<System::Object>> m_Made;
};
} // namespace

TEST_F(GUIWindowsThroughTheModule, AWindowFunctionRunsWhiteEnabledAtDepthOneAndKeepsNothing)
{
    struct Seen
    {
        bool enabled;
        int32_t depth;
        float red, backgroundGreen, contentBlue;
    };
    std::vector<Seen> seen;
    std::vector<float> afterRed;
    // Records the state first and then changes it. If a change survived the call, the next window,
    // or the same one in the repaint, would record a red or disabled state.
    auto record = [&](int32_t)
    {
        seen.push_back({GUI::get_enabled(), GUI::get_depth(), GUI::get_color().r, GUI::get_backgroundColor().g,
                        GUI::get_contentColor().b});
        GUI::set_color(TarvoEngine::Color{1, 0, 0, 1});
        GUI::set_enabled(false);
    };
    auto first = qv::MakeDelegateFromLambda<TarvoEngine::GUIWindowFunction>(record);
    auto second = qv::MakeDelegateFromLambda<TarvoEngine::GUIWindowFunction>(record);
    ScopedGlobal<ScriptBody> body{&SetGUIScriptBody,
                                  ScriptBody(
                                      [&](QueryTest::GUIScript&)
                                      {
                                          GUI::set_skin(TestSkin());
                                          // The script leaves everything in an unusual state
                                          // before declaring its windows: black colours, controls
                                          // disabled, depth 7. None of it may reach the window
                                          // functions.
                                          GUI::set_color(TarvoEngine::Color{0, 0, 0, 1});
                                          GUI::set_backgroundColor(TarvoEngine::Color{0, 0, 0, 1});
                                          GUI::set_contentColor(TarvoEngine::Color{0, 0, 0, 1});
                                          GUI::set_enabled(false);
                                          GUI::set_depth(7);
                                          GUI::Window(1, Rect{20, 20, 200, 150}, first, Title("one"));
                                          GUI::Window(2, Rect{40, 40, 200, 150}, second, Title("two"));
                                          GUI::set_color(TarvoEngine::Color{0, 0, 0, 1});
                                      }),
                                  ScriptBody()};
    ConsoleCapture console;
    Frame();
    // An exception in a script ends up in the console, not in the test, so this check explains a
    // failure that would otherwise show only as a wrong number of calls.
    EXPECT_EQ(console.Count("Exception"), 0u) << console.Text();
    // Each window in the layout event and again in the repaint; the second sees nothing the first set.
    ASSERT_EQ(seen.size(), 4u);
    // 1.0 in each recorded channel means white. The script set 0 there, so any colour carried over
    // from it would show.
    for (const Seen& s : seen)
    {
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.depth, 1);
        EXPECT_EQ(s.red, 1.0f);
        EXPECT_EQ(s.backgroundGreen, 1.0f);
        EXPECT_EQ(s.contentBlue, 1.0f);
    }
}

TEST_F(GUIWindowsThroughTheModule, OneIDSharesARecordTheSecondDeclarationWins)
{
    // Collects the names in call order, which shows both which function ran and how often.
    std::vector<std::string> calls;
    auto first = qv::MakeDelegateFromLambda<TarvoEngine::GUIWindowFunction>([&](int32_t) { calls.push_back("first"); });
    auto second =
        qv::MakeDelegateFromLambda<TarvoEngine::GUIWindowFunction>([&](int32_t) { calls.push_back("second"); });
    qv::Ref<LayoutStyle> secondStyle = qv::New<LayoutStyle>();
    m_Made.push_back(secondStyle);
    size_t records = 0;
    std::string title;
    const void* style = nullptr;
    ScopedGlobal<ScriptBody> body{&SetGUIScriptBody,
                                  ScriptBody(
                                      [&](QueryTest::GUIScript&)
                                      {
                                          GUI::set_skin(TestSkin());
                                          GUI::Window(5, Rect{20, 20, 200, 150}, first, Title("first"));
                                          // The same ID 5 again, now with another function, title
                                          // and style, so that each of the three can be checked
                                          // for having replaced the first one.
                                          GUI::Window(5, Rect{20, 20, 200, 150}, second, Title("second"), secondStyle);
                                          GUIState& state = GetGUIState(0);
                                          // Read inside the body, after both declarations. At this
                                          // point the records show what the declarations did,
                                          // before the window functions run.
                                          records = state.windows->windows.size();
                                          title = state.windows->windows[0]->title.text.ToUTF8().c_str();
                                          // The record keeps the style as a garbage collector
                                          // handle, so its target is resolved to an address that
                                          // can be compared with the managed object's.
                                          style = ScriptingGCHandleRecordTarget(state.windows->windows[0]->style);
                                      }),
                                  ScriptBody()};
    Frame();
    EXPECT_EQ(records, 1u);
    EXPECT_EQ(title, "second");
    EXPECT_EQ(style, static_cast<const void*>(secondStyle.get()));
    // Two entries, one for the layout and one for the repaint; the first function does not run in
    // either.
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "second"}));
}

TEST_F(GUIWindowsThroughTheModule, AWindowInsideAWindowFunctionIsRefusedAndAForcedRectangleSizesTheLayout)
{
    std::vector<Rect> nested;
    float minWidth = 0, maxHeight = 0;
    auto inner = qv::MakeDelegateFromLambda<TarvoEngine::GUIWindowFunction>([](int32_t) {});
    auto outer = qv::MakeDelegateFromLambda<TarvoEngine::GUIWindowFunction>(
        [&](int32_t)
        {
            // The forced size is put on the group in the layout event, so the limits are read
            // there and not in the repaint.
            if (Event::get_current()->get_type() == EventType::Layout)
            {
                minWidth = GUILayoutUtility::CurrentTopLevel()->minWidth;
                maxHeight = GUILayoutUtility::CurrentTopLevel()->maxHeight;
            }
            // The refused call still returns normally, with an empty rectangle in place of {1, 2,
            // 3, 4}, so the outer function runs to its end in both events.
            nested.push_back(GUI::Window(8, Rect{1, 2, 3, 4}, inner, Title("inner")));
        });
    ScopedGlobal<ScriptBody> body{&SetGUIScriptBody,
                                  ScriptBody(
                                      [&](QueryTest::GUIScript&)
                                      {
                                          GUI::set_skin(TestSkin());
                                          GUI::Window(7, Rect{20, 20, 200, 150}, outer, Title("outer"));
                                      }),
                                  ScriptBody()};
    ConsoleCapture console;
    Frame();
    EXPECT_EQ(console.Count("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it "
                            "in a OnGUI code path."),
              2u)
        << console.Text();
    // Asserted before indexing; the count also shows that the refusal did not stop the outer
    // window from being called a second time.
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(LayoutControlsRect(nested[0]), Rectf(0, 0, 0, 0));
    // The outer window was declared with a plain rectangle of 200 x 150, which becomes the minimum
    // width and maximum height of its layout group.
    EXPECT_EQ(minWidth, 200.0f);
    EXPECT_EQ(maxHeight, 150.0f);
}

TEST_F(GUIWindowsThroughTheModule, ALayoutScriptAskingForOneMoreRectangleInTheRepaintIsLoggedAndTheNextFrameDraws)
{
    // Selects the behaviour: in frame 0 the repaint asks for one button more than the layout
    // recorded, in frame 1 both events ask for the same.
    int frame = 0;
    int drawn = 0;
    ScopedGlobal<ScriptBody> body{&SetGUIScriptBody,
                                  ScriptBody(
                                      [&](QueryTest::GUIScript&)
                                      {
                                          GUI::set_skin(TestSkin());
                                          GUILayout::Button(System::String::FromUtf8("one"));
                                          if (frame == 0 && Event::get_current()->get_type() == EventType::Repaint)
                                              GUILayout::Button(System::String::FromUtf8("one more"));
                                          // Reached only when the body gets past the extra button.
                                          // In frame 0 the exception leaves the body before this,
                                          // so drawn stays at 0.
                                          if (Event::get_current()->get_type() == EventType::Repaint)
                                              ++drawn;
                                      }),
                                  ScriptBody()};
    ConsoleCapture console;
    Frame();
    // Positions count from 0, so the second button asks for position 1 in a group whose only entry
    // is at position 0.
    EXPECT_EQ(console.Count("Getting control 1's position in a group with only 1 controls when doing Repaint"), 1u)
        << console.Text();
    EXPECT_EQ(drawn, 0);
    // From now on the body is consistent. The second frame has to draw although the first was
    // broken off, so the failed repaint must leave no damaged layout or clip state behind.
    frame = 1;
    Frame();
    EXPECT_EQ(drawn, 1);
    // Still one message in total, the one from the first frame.
    EXPECT_EQ(console.Count("Getting control"), 1u) << console.Text();
}

namespace
{
// Gives the composition string the form of a setter for ScopedGlobal. It needs an installed input
// manager both when it is set and when it is cleared.
void SetLayoutCompositionString(const std::string& text)
{
    GetInputManager().SetCompositionString(core::string(text.c_str()));
}
} // namespace

// Text fields over a text module of 10 pixels a character: a focused field is measured with the
// input method's composition text after its own; the overload with a maximum length and a style
// is multi-line, as a text area; a password field measures with the skin's text-field style.
TEST_F(ManagedGUILayoutControls, TextFieldsMeasureTheCompositionWhileFocusedAndKeepTheirQuirks)
{
    MeasuringTextModule text;
    // The module in use before the test is remembered here and put back at the end, before the
    // local text module is destroyed.
    ScopedGlobal<TextRendering::ITextRendering*> module{&SetTextRenderingModule, &text, GetTextRenderingModule()};
    auto* input = Keep(
        static_cast<InputManager*>(Object::Produce(::TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault)));
    // Installed before the composition string is set further down. Locals are destroyed in reverse
    // order, so the string is cleared while this manager is still in place.
    ScopedManager installed(kInputManager, input);
    Font* font = Keep(static_cast<Font*>(Object::Produce(::TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault)));
    font->ResetDefaults();
    font->m_FontSize = 10;
    font->m_LineSpacing = 16;
    qv::Ref<TarvoEngine::Font> managedFont = qv::AsObject<TarvoEngine::Font>(GetOrCreateScriptingWrapper(font));
    // The font goes on the skin's text-field style, which the calls without a style of their own
    // use for measuring.
    m_Skin->get_textField()->set_font(managedFont);
    // Without stretching, the width follows the text, which is what the comparisons below rely on.
    m_Skin->get_textField()->set_stretchWidth(false);
    // Reads the width requested by the first control of the latest layout pass. The field has to
    // be the first entry of the top level for this to be right.
    auto fieldWidth = [&]
    {
        qv::Ref<GUILayoutGroup> top = GUILayoutUtility::CurrentTopLevel();
        return (*top->entries)[0]->minWidth;
    };
    qv::Ref<System::String> shown;
    auto field = [&] { shown = GUILayout::TextField(System::String::FromUtf8("ab")); };
    Pass(EventType::Layout, field);
    const float unfocused = fieldWidth();
    // The field is the first control in the pass, so its ID is in the first record. Later passes
    // reuse the records, so the same ID can be given the keyboard focus below.
    const int32_t id = m_IDs.ids[0].id;
    ScopedGlobal<std::string> composition{&SetLayoutCompositionString, std::string("cde"), std::string()};
    Pass(EventType::Layout, field);
    EXPECT_EQ(fieldWidth(), unfocused) << "not focused: the composition is not its text";
    GUIUtility::set_keyboardControl(id);
    Pass(EventType::Layout, field);
    // The composition "cde" has three characters of 10 pixels each, so the field grows by 30 to
    // make room for text that is not yet committed.
    EXPECT_EQ(fieldWidth(), unfocused + 30.0f);
    // The composition is used for measuring only. The returned string stays "ab", so a script does
    // not store unfinished input.
    EXPECT_EQ(shown->ToUtf8(), "ab") << "the field edits its own text";
    GUIUtility::set_keyboardControl(0);

    // Fetches the editor kept for a control by type and ID. The fields use the same storage, so
    // this shows the settings the last call left in it.
    auto editorOf = [](int32_t control)
    {
        return qv::Cast<TarvoEngine::TextEditor>(
            GUIUtility::GetStateObject(qv::GetTypeObject(&TarvoEngine::TextEditor::s_Type), control));
    };
    const qv::Ref<System::String> ab = System::String::FromUtf8("ab");
    struct Case
    {
        const char* what;
        std::function<void()> call;
        // The second case is the surprising one: a TextField called with a maximum length and a
        // style expects true, the same as TextArea.
        bool multiline;
    } cases[] = {
        {"plain", [&] { GUILayout::TextField(ab); }, false},
        {"maximum and style", [&] { GUILayout::TextField(ab, 5, m_Skin->get_textField()); }, true},
        {"area", [&] { GUILayout::TextArea(ab, 5, m_Skin->get_textField()); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The editor is looked up after the pass, with the ID this call was given, so each case
        // checks the editor its own field has just set up.
        Pass(EventType::Layout, c.call);
        EXPECT_EQ(editorOf(m_IDs.ids[0].id)->multiline, c.multiline);
    }

    // A password field with a wide style of its own measures in the skin's text-field style.
    qv::Ref<LayoutStyle> wide = Style(300, 20);
    Pass(EventType::Layout, [&] { GUILayout::PasswordField(ab, u'*', -1, wide); });
    // The masked text is two characters long, like "ab", and each character is 10 pixels wide, so
    // the width equals the unfocused field's. Measuring in the style passed in would have given
    // 300.
    EXPECT_EQ(fieldWidth(), unfocused);
}
