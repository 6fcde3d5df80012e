// The positioned GUI controls in managed code: texture rectangles and drawing, boxes, repeat
// buttons, button grids, sliders (drags, trough jumps and their repeat), scroll bars (step buttons
// under a driven clock), groups and scroll views (bars, clamps, wheel scrolling a pass later).
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using TarvoEngine::Event;
using TarvoEngine::EventType;
using TarvoEngine::GUI;
using TarvoEngine::GUISkin;
using TarvoEngine::GUIUtility;
using TarvoEngine::Rect;
using TarvoEngine::ScaleMode;
using TarvoEngine::Vector2;
using ControlStyle = TarvoEngine::GUIStyle;

namespace
{
// Copies position and size into the native rectangle type, so that one EXPECT_EQ can compare a
// whole managed rectangle with the expected one.
Rectf ControlsRect(Rect r)
{
    return Rectf(r.m_XMin, r.m_YMin, r.m_Width, r.m_Height);
}

// The class library's clock, driven by the tests in milliseconds.
int64_t s_ControlsClockMillis = 0;
// Adds the test's milliseconds to a fixed local time. The repeat tests depend on differences
// between two readings, so the base date itself does not matter, but it must stay the same within
// a test.
System::DateTime ControlsNow()
{
    System::DateTime t = System::DateTime::Create(2026, 1, 1, 12, 0, 0, System::DateTimeKind::Local);
    return t.AddMilliseconds(static_cast<double>(s_ControlsClockMillis));
}

// SetUp opens one clip pass on display 0 and makes code run as if inside OnGUI. A test then calls
// Send for each event and calls the control after it. TearDown closes whatever is open and
// finalizes the styles the test made.
class ManagedGUIControls : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // The states must exist before GetGUIState(0) is used below, and they are destroyed near
        // the end of TearDown, after the last use of that state.
        CreateGUIStates();
        s_ControlsClockMillis = 0;
        // Native() goes through the current event, so an event has to be current before its type
        // is written below.
        Event::Internal_MakeMasterEventCurrent(0);
        // A depth of 0 means outside OnGUI, where skin lookups throw, as the last test here shows.
        // The depth must be raised before controls read the skin.
        GetGUIState(0).onGUIDepth = 1;
        m_Skin = TarvoEngine::ScriptableObject::CreateInstance<GUISkin>();
        Keep(GetCachedNativePointer(m_Skin.get()))->SetName("controls");
        GUI::set_skin(m_Skin);
        // The hot control and the scroller's repeat ID are shared static state. A test that ended
        // in the middle of a press would otherwise make the next test's first press look like a
        // continued one.
        GUIUtility::set_hotControl(0);
        GUI::S().s_ScrollControlId = 0;
        Native().type = static_cast<int32_t>(EventType::Layout);
        GUIClip::BeginOnGUI(GetGUIState(0).clip, Native());
    }
    void TearDown() override
    {
        // The control-ID pass is opened by Send, not by SetUp, so there is something to end only
        // once a test has sent an event.
        if (m_InPass)
            EndControlIDPass(GetGUIState(0));
        GUIClip::EndOnGUI(GetGUIState(0).clip, Native());
#define TARVO_TEST_CONTROL_SKIN_STYLE(property, field, registered)                                                     \
    if (!m_Skin->get_##property().IsNull())                                                                            \
        m_Made.push_back(m_Skin->get_##property());
        // Collects the skin's non-null styles while the skin can still be reached; the reference
        // to it is dropped right after this.
        TARVO_GUI_SKIN_STYLES(TARVO_TEST_CONTROL_SKIN_STYLE)
#undef TARVO_TEST_CONTROL_SKIN_STYLE
        m_Skin = nullptr;
        if (!GUISkin::S().s_Error.IsNull())
            m_Made.push_back(GUISkin::S().s_Error);
        // Finalize is called by hand here, while the GUI states still exist, instead of being left
        // to a later collection.
        for (const qv::Ref<System::Object>& o : m_Made)
            o->Finalize();
        m_Made.clear();
        ControlStyle::get_none()->Finalize();
        ControlStyle::CleanupRoots();
        GetGUIState(0).onGUIDepth = 0;
        DestroyGUIStates();
        GUISkin::ReleaseStatics();
        QueryFixture::TearDown();
    }
    // Gives the native record behind the current managed event. A write through this reference is
    // what the controls read next, since both sides look at the same record.
    static InputEvent& Native()
    {
        return *reinterpret_cast<InputEvent*>(Event::get_current()->GetNativeOperation());
    }
    // The next pass: its event's type and the pointer (root coordinates), in a fresh control-ID
    // pass over the same records, as the runner brackets each OnGUI call.
    void Send(EventType type, float x = 0, float y = 0, float dx = 0, float dy = 0)
    {
        GUIState& state = GetGUIState(0);
        // The previous pass is ended only now, not when the control returns, so a test can still
        // inspect the IDs, the hot control and the event after its call.
        if (m_InPass)
            EndControlIDPass(state);
        InputEvent& e = Native();
        e.type = static_cast<int32_t>(type);
        e.delta[0] = dx;
        e.delta[1] = dy;
        state.clip.absoluteMouse = Vector2f(x, y);
        // The last position is the pointer minus the delta: a wheel event at (50, 50) with delta
        // (0, 3) has its last position at (50, 47).
        state.clip.absoluteLastMouse = Vector2f(x - dx, y - dy);
        // Both absolute positions must be set before this call, which brings the event's pointer
        // into line with the current clip.
        GUIClip::UpdateMouse(state.clip, e);
        // Reusing m_IDs gives a control called at the same place in the order the same ID in the
        // next pass. Without that, a release could not be matched to the hot control set by the
        // press.
        BeginControlIDPass(state, m_IDs);
        m_InPass = true;
    }
    // How many control IDs the call took in the current pass.
    int32_t IDsTaken(const std::function<void()>& call)
    {
        // The cursor moves on by one for each ID handed out, so the difference is the count. Send
        // must have opened a pass first.
        const uint32_t before = m_IDs.cursor;
        call();
        return static_cast<int32_t>(m_IDs.cursor - before);
    }
    // Makes a style with the given fixed sizes and registers it in m_Made, so TearDown finalizes
    // it even when the test stops at a failed assertion.
    qv::Ref<ControlStyle> Style(float fixedWidth = 0, float fixedHeight = 0)
    {
        qv::Ref<ControlStyle> style = qv::New<ControlStyle>();
        style->set_fixedWidth(fixedWidth);
        style->set_fixedHeight(fixedHeight);
        m_Made.push_back(style);
        return style;
    }
    static qv::Ref<TarvoEngine::GUIContent> None()
    {
        return TarvoEngine::GUIContent::S().none;
    }
    // Each cell gets a content object of its own; the array has no null entries and does not share
    // the static empty content.
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::GUIContent>>> Contents(int32_t count)
    {
        auto contents = qv::Array<qv::Ref<TarvoEngine::GUIContent>>::New(count);
        for (int32_t i = 0; i < count; ++i)
            (*contents)[i] = qv::New<TarvoEngine::GUIContent>();
        return contents;
    }
    // The ID records outlive a single pass, which is what keeps control IDs stable from one Send
    // to the next.
    ControlIDState m_IDs;
    // True from the first Send until TearDown, meaning that a control-ID pass is open and has to
    // be ended.
    bool m_InPass = false;
    qv::Ref<GUISkin> m_Skin;
    // Objects whose Finalize TearDown runs. Styles made by Style() are added at once, the skin's
    // own styles at the end.
    std::vector<qv::Ref<System::Object>> m_Made;
    // Puts the test clock in place when the fixture is constructed and sets the source to null
    // when it is destroyed.
    ScopedGlobal<System::DateTimeNowSource> m_Clock{&System::SetDateTimeNowSource, &ControlsNow, nullptr};
};
} // namespace

// With an image twice as wide as high in a 100 x 100 square, fitting gives a height of 100 / 2 =
// 50, centred at y = (100 - 50) / 2 = 25. Cropping keeps the full square and shows half the
// texture's width, from 0.25 to 0.75.
TEST_F(ManagedGUIControls, ScaledTextureRectanglesAndTheNullTexture)
{
    struct Case
    {
        ScaleMode mode;
        Rect screen;
        Rect source;
    } cases[] = {
        {ScaleMode::StretchToFill, {0, 0, 100, 100}, {0, 0, 1, 1}},
        {ScaleMode::ScaleToFit, {0, 25, 100, 50}, {0, 0, 1, 1}},
        {ScaleMode::ScaleAndCrop, {0, 0, 100, 100}, {0.25f, 0, 0.5f, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Rect screen{};
        Rect source{};
        ASSERT_TRUE(GUI::CalculateScaledTextureRects(Rect{0, 0, 100, 100}, c.mode, 2.0f, screen, source));
        EXPECT_EQ(ControlsRect(screen), ControlsRect(c.screen));
        EXPECT_EQ(ControlsRect(source), ControlsRect(c.source));
    }
    // A tall image fits by width and crops top and bottom.
    Rect screen{};
    // With aspect 0.5 the axes swap: the fitted width is 100 x 0.5 = 50, starting at x = 25, and
    // the crop shows half the texture's height, starting at 0.25.
    Rect source{};
    GUI::CalculateScaledTextureRects(Rect{0, 0, 100, 100}, ScaleMode::ScaleToFit, 0.5f, screen, source);
    EXPECT_EQ(ControlsRect(screen), ControlsRect(Rect{25, 0, 50, 100}));
    GUI::CalculateScaledTextureRects(Rect{0, 0, 100, 100}, ScaleMode::ScaleAndCrop, 0.5f, screen, source);
    EXPECT_EQ(ControlsRect(source), ControlsRect(Rect{0, 0.25f, 1, 0.5f}));
    // The value 9 is no scale mode. The call must report false and leave the screen rectangle as
    // it was, which the sevens make visible.
    Rect untouched{7, 7, 7, 7};
    EXPECT_FALSE(GUI::CalculateScaledTextureRects(Rect{0, 0, 1, 1}, static_cast<ScaleMode>(9), 1, untouched, source));
    EXPECT_EQ(ControlsRect(untouched), ControlsRect(Rect{7, 7, 7, 7}));

    ConsoleCapture console;
    Send(EventType::Layout);
    GUI::DrawTexture(Rect{0, 0, 10, 10}, nullptr);
    EXPECT_EQ(console.Count("GUI.DrawTexture"), 0u) << "nothing outside a repaint, not even the warning";
    // In a repaint each of the two calls, the short form and the one with mode, blending and
    // aspect, logs its own warning, so the count is 2.
    Send(EventType::Repaint);
    GUI::DrawTexture(Rect{0, 0, 10, 10}, nullptr);
    GUI::DrawTexture(Rect{0, 0, 10, 10}, nullptr, ScaleMode::ScaleToFit, false, 3.0f);
    EXPECT_EQ(console.Count("null texture passed to GUI.DrawTexture"), 2u) << console.Text();
}

// IDs are handed out in call order. A box that took its ID only in some events would shift the IDs
// of the controls after it between a press and a release, so the count has to be the same for each
// event type.
TEST_F(ManagedGUIControls, BoxesTakeOneIDInEveryPassLabelsNone)
{
    qv::Ref<ControlStyle> style = Style();
    for (EventType type : {EventType::Layout, EventType::MouseDown, EventType::Repaint})
    {
        SCOPED_TRACE(static_cast<int>(type));
        Send(type, 5, 5);
        EXPECT_EQ(IDsTaken([&] { GUI::Box(Rect{0, 0, 10, 10}, None(), style); }), 1);
        EXPECT_EQ(IDsTaken([&] { GUI::Label(Rect{0, 0, 10, 10}, None(), style); }), 0);
    }
    // A null style raises an exception, which qv::Catch returns as an object; a null result would
    // mean that nothing was thrown.
    Send(EventType::Repaint);
    EXPECT_FALSE(qv::Catch([&] { GUI::Box(Rect{0, 0, 1, 1}, None(), nullptr); }).IsNull()) << "a null style";
}

TEST_F(ManagedGUIControls, RepeatButtonsHoldAndRelease)
{
    qv::Ref<ControlStyle> style = Style();
    const Rect r{10, 10, 20, 20};
    // The y of 15 lies inside the button, which spans 10 to 30 both ways, so x alone decides: 15
    // and 16 are over it, 50 and 80 are not.
    auto press = [&](EventType type, float x)
    {
        Send(type, x, 15);
        return GUI::RepeatButton(r, None(), style);
    };
    // The press returns false but takes the hot control and uses the event. The first true comes
    // from the next repaint, so a caller acts once per repaint while the button is held.
    EXPECT_FALSE(press(EventType::MouseDown, 15));
    EXPECT_NE(GUIUtility::get_hotControl(), 0);
    EXPECT_EQ(Event::get_current()->get_rawType(), EventType::Used);
    EXPECT_TRUE(press(EventType::Repaint, 15));
    EXPECT_TRUE(press(EventType::Repaint, 16)) << "every repaint while held over it";
    EXPECT_FALSE(press(EventType::Repaint, 50)) << "held, but not over it";
    EXPECT_TRUE(press(EventType::MouseUp, 15)) << "released over it";
    EXPECT_EQ(GUIUtility::get_hotControl(), 0);
    EXPECT_FALSE(press(EventType::Repaint, 15)) << "no longer held";

    // A second press, this time released outside: the result is false, yet the button must give up
    // the hot control or later controls would stay blocked.
    EXPECT_FALSE(press(EventType::MouseDown, 15));
    EXPECT_FALSE(press(EventType::MouseUp, 80)) << "released outside";
    EXPECT_EQ(GUIUtility::get_hotControl(), 0) << "the hot control is freed all the same";
    EXPECT_FALSE(press(EventType::MouseDown, 80)) << "a press outside";
    EXPECT_EQ(GUIUtility::get_hotControl(), 0);
}

TEST_F(ManagedGUIControls, GridCellsSelectionAndRefusals)
{
    qv::Ref<ControlStyle> style = Style();
    // Five cells in two columns: three rows, the last holding one cell.
    auto rects = GUI::CalcMouseRects(Rect{0, 0, 100, 90}, 5, 2, 50, 30, style, style, style, style, false);
    ASSERT_EQ(rects->Length(), 5);
    // Cell 4 is in row 4 / 2 = 2, column 0, hence (0, 60). Cell 3 is in row 1, column 1, hence
    // (50, 30).
    EXPECT_EQ(ControlsRect((*rects)[4]), ControlsRect(Rect{0, 60, 50, 30}));
    EXPECT_EQ(ControlsRect((*rects)[3]), ControlsRect(Rect{50, 30, 50, 30}));
    // Three cells over 100 pixels meet on whole pixels.
    auto row = GUI::CalcMouseRects(Rect{0, 0, 100, 10}, 3, 3, 100.0f / 3, 10, style, style, style, style, false);
    // The cells are 33.33 pixels wide. Rounding each width alone to 33 would end the row at 99, so
    // the checks ask for whole positions and widths, shared edges, and a last edge at exactly 100.
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ((*row)[i].get_x(), std::nearbyint((*row)[i].get_x()));
        EXPECT_EQ((*row)[i].get_width(), std::nearbyint((*row)[i].get_width()));
    }
    EXPECT_EQ((*row)[0].get_xMax(), (*row)[1].get_x());
    EXPECT_EQ((*row)[1].get_xMax(), (*row)[2].get_x());
    EXPECT_EQ((*row)[2].get_xMax(), 100.0f);

    // The nearest cell unless every one is 10,000,000 squared units or more away.
    struct Case
    {
        // The distance is taken to the cell's edge. (-3162, 75) is 3162 left of cell 4, and 3162
        // squared is 9,998,244, just under the limit. (3263, 0) is 3163 right of cell 1, and
        // 10,004,569 is over it, so the answer is -1.
        Vector2 point;
        bool nearest;
        int32_t expected;
    } cases[] = {{{60, 40}, false, 3},   {{200, 40}, false, -1},      {{200, 40}, true, 3},
                 {{-3162, 75}, true, 4}, {{100 + 3163, 0}, true, -1}, {{-5, -5}, true, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GUI::GetButtonGridMouseSelection(rects, c.point, c.nearest), c.expected)
            << c.point.x << "," << c.point.y;
    // With no cells there is no nearest one either, so the result is -1 even when nearest is asked
    // for.
    EXPECT_EQ(GUI::GetButtonGridMouseSelection(qv::Array<Rect>::New(0), Vector2{0, 0}, true), -1);

    // An empty array takes no ID; a column count of 0 or less warns and takes none.
    ConsoleCapture console;
    // The pointer is inside the grid's rectangle, so a press could have selected something; both
    // calls still have to hand back the selection of 2.
    Send(EventType::MouseDown, 5, 5);
    EXPECT_EQ(IDsTaken([&] { EXPECT_EQ(GUI::SelectionGrid(Rect{0, 0, 100, 90}, 2, Contents(0), 2, style), 2); }), 0);
    EXPECT_EQ(console.Count("xCount"), 0u);
    EXPECT_EQ(IDsTaken([&] { EXPECT_EQ(GUI::SelectionGrid(Rect{0, 0, 100, 90}, 2, Contents(3), 0, style), 2); }), 0);
    EXPECT_EQ(console.Count("xCount"), 1u) << console.Text();
}

TEST_F(ManagedGUIControls, GridPressReleaseAndOutOfRangeSelection)
{
    qv::Ref<ControlStyle> style = Style();
    auto contents = Contents(5);
    const Rect r{10, 10, 100, 90};
    // The grid starts at (10, 10) and its cells are 50 x 30, so a pointer at (70, 50) is at (60,
    // 40) within it, which is cell 3. The selection is passed in each time, because the caller is
    // the one who stores it.
    auto grid = [&](EventType type, float x, float y, int32_t selected)
    {
        Send(type, x, y);
        return GUI::SelectionGrid(r, selected, contents, 2, style);
    };
    // A press only takes the hot control and returns the old selection; the new index is returned
    // by the release.
    EXPECT_EQ(grid(EventType::MouseDown, 70, 50, 0), 0);
    EXPECT_NE(GUIUtility::get_hotControl(), 0);
    // Cleared first, so that the flag checked below can only have been set by this release.
    GUI::set_changed(false);
    // While the grid is hot, the release looks for the nearest cell. The point is (20, 490) within
    // the grid, 400 below cell 4, and 160,000 squared units is far inside the limit.
    EXPECT_EQ(grid(EventType::MouseUp, 30, 500, 0), 4) << "released far below the last cell";
    EXPECT_TRUE(GUI::get_changed());
    EXPECT_EQ(GUIUtility::get_hotControl(), 0);
    EXPECT_EQ(grid(EventType::MouseUp, 70, 50, 0), 0) << "a release without the press";
    EXPECT_EQ(grid(EventType::MouseDown, 500, 50, 1), 1) << "a press outside the grid";
    EXPECT_EQ(GUIUtility::get_hotControl(), 0);
    // An out-of-range selection draws no cell on and comes back until a cell is released.
    EXPECT_EQ(grid(EventType::Repaint, 20, 20, 7), 7);
    EXPECT_EQ(grid(EventType::Repaint, 20, 20, -1), -1);
    EXPECT_EQ(grid(EventType::MouseDown, 20, 20, 7), 7);
    // The release at (10, 10) within the grid picks cell 0, replacing the out-of-range 7 with a
    // valid index.
    EXPECT_EQ(grid(EventType::MouseUp, 20, 20, 7), 0);
}

// The track is 110 wide and the thumb 10, which leaves 100 pixels for a range of 10, or 10 pixels
// per value. The sizes are chosen so that expected values come out whole.
TEST_F(ManagedGUIControls, SliderDragsJumpsAndAFreeTrackNoLongerThanTheThumb)
{
    qv::Ref<ControlStyle> trough = Style();
    qv::Ref<ControlStyle> thumb = Style(10);
    const Rect r{0, 0, 110, 20};
    // An explicit ID ties the press, drag and release together without depending on the order in
    // which IDs are handed out.
    const int32_t id = 4242;
    auto slide = [&](EventType type, float x, float value, float start = 0, float end = 10)
    {
        Send(type, x, 10);
        return GUI::Slider(r, value, 0, start, end, trough, thumb, true, id);
    };
    EXPECT_EQ(TarvoEngine::SliderHandler(r, 0, 0, 0, 10, trough, thumb, true, id).PixelsPerValue(), 10.0f);
    // Centring the 10-wide thumb on 55 puts its left edge at 50, and 50 / 10 gives 5.
    EXPECT_EQ(slide(EventType::MouseDown, 55, 0), 5.0f) << "jumps so the thumb centres on the pointer";
    EXPECT_EQ(GUIUtility::get_hotControl(), id);
    // The pointer moved 20 pixels from the press at 55, which is 2 in value, so 5 becomes 7. The
    // move is measured from the press, not from the track's start.
    EXPECT_EQ(slide(EventType::MouseDrag, 75, 5), 7.0f);
    EXPECT_EQ(slide(EventType::MouseUp, 75, 7), 7.0f);
    EXPECT_EQ(GUIUtility::get_hotControl(), 0);
    EXPECT_EQ(slide(EventType::MouseDrag, 95, 7), 7.0f) << "no drag without the hot control";

    // Reversed: the thumb moves right as the value falls.
    TarvoEngine::SliderHandler reversedHigh(r, 8, 0, 10, 0, trough, thumb, true, id);
    TarvoEngine::SliderHandler reversedLow(r, 2, 0, 10, 0, trough, thumb, true, id);
    // 100 free pixels over a range of 0 - 10 give -10. Value 8 then sits at (8 - 10) x -10 = 20
    // and value 2 at 80, so the lower value is further right.
    EXPECT_EQ(reversedHigh.PixelsPerValue(), -10.0f);
    EXPECT_GT(reversedLow.ThumbRect().get_x(), reversedHigh.ThumbRect().get_x());

    // A 4-wide thumb (at 53..57 for value 5) is hit 4 pixels either side: such a press starts a
    // drag and keeps the value; one pixel further jumps.
    qv::Ref<ControlStyle> thin = Style(4);
    struct Hit
    {
        float x;
        bool onThumb;
    } hits[] = {{49.5f, true}, {60.5f, true}, {48.5f, false}, {61.5f, false}};
    // The scale for this thumb is (110 - 4) / 10 = 10.6, so value 5 starts at 53. With 4 pixels
    // added on both sides the hit range is 49 to 61, and 48.5 and 61.5 fall just outside.
    for (const Hit& h : hits)
    {
        Send(EventType::MouseDown, h.x, 10);
        const float value = GUI::Slider(r, 5, 0, 0, 10, trough, thin, true, id);
        EXPECT_EQ(value == 5.0f, h.onThumb) << h.x << " gave " << value;
        // No mouse-up is sent in this loop, so the hot control is cleared by hand; otherwise the
        // next press would arrive with the slider still held.
        GUIUtility::set_hotControl(0);
    }

    // Key, wheel and layout events pass the value through.
    for (EventType type : {EventType::KeyDown, EventType::ScrollWheel, EventType::Layout})
        EXPECT_EQ(slide(type, 55, 3), 3.0f);

    // A slider as wide as its thumb has no scale: press and drag keep the value (no NaN).
    const Rect narrow{0, 0, 10, 20};
    Send(EventType::MouseDown, 5, 10);
    EXPECT_EQ(GUI::Slider(narrow, 3, 0, 0, 10, trough, thumb, true, id), 3.0f);
    Send(EventType::MouseDrag, 9, 10);
    EXPECT_EQ(GUI::Slider(narrow, 3, 0, 0, 10, trough, thumb, true, id), 3.0f);
    // Dragging back to the press point makes the moved distance 0 as well as the scale. A plain
    // division would give NaN, and a NaN stored by the caller would spoil every later position.
    Send(EventType::MouseDrag, 5, 10);
    EXPECT_EQ(GUI::Slider(narrow, 3, 0, 0, 10, trough, thumb, true, id), 3.0f) << "0 / 0";
    // Pressed beside a zero-width thumb on a zero-scale track: no jump either.
    qv::Ref<ControlStyle> none = Style(0);
    GUIUtility::set_hotControl(0);
    Send(EventType::MouseDown, 30, 10);
    // Start and end are both 5, so there is no value to jump to and the caller's 3 comes back,
    // although it lies outside that range.
    EXPECT_EQ(GUI::Slider(Rect{0, 0, 40, 20}, 3, 0, 5, 5, trough, none, true, id), 3.0f) << "empty slider";
}

// With a size of 5 a press beside the thumb moves by a page instead of jumping to the pointer as
// it did with size 0. Each step seen here is 4.5, nine tenths of the size.
TEST_F(ManagedGUIControls, TroughStepsRepeatAfter250ThenEvery30Milliseconds)
{
    qv::Ref<ControlStyle> trough = Style();
    qv::Ref<ControlStyle> thumb = Style(10);
    const Rect r{0, 0, 110, 20};
    const int32_t id = 777;
    float value = 0;
    // The clock is set before the slider runs, and the result goes back into value, so steps add
    // up from one call to the next as they would in a script.
    auto at = [&](EventType type, int64_t millis)
    {
        s_ControlsClockMillis = millis;
        Send(type, 100, 10);
        value = GUI::Slider(r, value, 5, 0, 100, trough, thumb, true, id);
        return value;
    };
    // The pointer at 100 stays to the right of the thumb during the whole test, so the steps keep
    // going upwards and none is stopped by the thumb reaching the pointer.
    EXPECT_FLOAT_EQ(at(EventType::MouseDown, 0), 4.5f) << "one page step at the press";
    EXPECT_FLOAT_EQ(at(EventType::Repaint, 100), 4.5f);
    EXPECT_FLOAT_EQ(at(EventType::Repaint, 249), 4.5f);
    EXPECT_FLOAT_EQ(at(EventType::Repaint, 250), 9.0f);
    EXPECT_FLOAT_EQ(at(EventType::Repaint, 270), 9.0f);
    // The last step was at 250, so 270 is too early and 280 is the first moment 30 ms later; the
    // next one follows at 310.
    EXPECT_FLOAT_EQ(at(EventType::Repaint, 280), 13.5f);
    EXPECT_FLOAT_EQ(at(EventType::Repaint, 310), 18.0f);
    EXPECT_FLOAT_EQ(at(EventType::MouseUp, 320), 18.0f);
    EXPECT_EQ(GUIUtility::get_hotControl(), 0);
}

// The bar is 120 long with a 10-wide button at each end, so x = 5 is on the minimum button and x =
// 115 on the maximum one. The highest value is the range's end minus the size, 100 - 10 = 90.
TEST_F(ManagedGUIControls, ScrollBarStepButtonsClampAndRepeat)
{
    qv::Ref<ControlStyle> trough = Style();
    qv::Ref<ControlStyle> thumb = Style(10);
    qv::Ref<ControlStyle> left = Style(10);
    qv::Ref<ControlStyle> right = Style(10);
    const Rect r{0, 0, 120, 20};
    // The maximum button: the press, then the repaint reports the first step.
    auto step = [&](float x, float value, float lo, float hi, float size)
    {
        // The same pointer is used for press, repaint and release, and the value is carried
        // through all three. The release pass is needed as well, since it clears the repeat ID for
        // the next case.
        Send(EventType::MouseDown, x, 10);
        value = GUI::Scroller(r, value, size, lo, hi, trough, thumb, left, right, true);
        Send(EventType::Repaint, x, 10);
        value = GUI::Scroller(r, value, size, lo, hi, trough, thumb, left, right, true);
        Send(EventType::MouseUp, x, 10);
        value = GUI::Scroller(r, value, size, lo, hi, trough, thumb, left, right, true);
        return value;
    };
    EXPECT_EQ(step(115, 85, 0, 100, 10), 90.0f) << "95 clamped to 90";
    EXPECT_EQ(GUI::S().s_ScrollControlId, 0) << "the release ends the repeat";
    // With 100 on the left and 0 on the right, the left button moves towards 100, so 50 becomes
    // 60, and the right one gives 40. From 88 the sum of 98 is held at 90.
    EXPECT_EQ(step(5, 50, 100, 0, 10), 60.0f) << "reversed: the minimum button adds";
    EXPECT_EQ(step(115, 50, 100, 0, 10), 40.0f);
    EXPECT_EQ(step(5, 88, 100, 0, 10), 90.0f) << "reversed range clamps to [0, 90]";

    // Held: one step at once, the next after 250 ms, then every 30 ms.
    auto hold = [&](int64_t millis)
    {
        int32_t steps = 0;
        float value = 50;
        // Each call starts again at time 0 with no bar repeating, so that the second hold is not
        // taken for a continuation of the first.
        s_ControlsClockMillis = 0;
        GUI::S().s_ScrollControlId = 0;
        Send(EventType::MouseDown, 115, 10);
        value = GUI::Scroller(r, value, 10, 0, 100, trough, thumb, left, right, true);
        // The clock moves in ticks of 10 ms and the end is included, with one repaint per tick, so
        // repeats due at 250 and 280 both fall on a tick.
        for (int64_t t = 0; t <= millis; t += 10)
        {
            s_ControlsClockMillis = t;
            Send(EventType::Repaint, 115, 10);
            const float next = GUI::Scroller(r, value, 10, 0, 100, trough, thumb, left, right, true);
            // A step is counted by the change in value. Starting from 50, three steps reach only
            // 80, so the clamp at 90 cannot hide one.
            steps += next != value ? 1 : 0;
            value = next;
        }
        Send(EventType::MouseUp, 115, 10);
        GUI::Scroller(r, value, 10, 0, 100, trough, thumb, left, right, true);
        return steps;
    };
    // Up to 200 ms only the immediate step at 0 has happened. Up to 300 ms the wait of 250 has
    // passed, so at least one more must have been added.
    EXPECT_EQ(hold(200), 1);
    EXPECT_GE(hold(300), 2);

    // A second bar's button is a first press even while the first bar repeats: each pass draws
    // both bars, the first held on its maximum button, then the second pressed on its own.
    const Rect other{0, 40, 120, 20};
    float first = 10;
    float second = 10;
    // Both bars are called in the same order in every pass, so each keeps its ID. A y of 10 hits
    // the first bar, and 50 hits the second, which spans 40 to 60.
    auto both = [&](EventType type, float y)
    {
        Send(type, 115, y);
        first = GUI::Scroller(r, first, 10, 0, 100, trough, thumb, left, right, true);
        second = GUI::Scroller(other, second, 10, 0, 100, trough, thumb, left, right, true);
    };
    s_ControlsClockMillis = 0;
    both(EventType::MouseDown, 10);
    both(EventType::Repaint, 10);
    EXPECT_EQ(first, 20.0f);
    // The ID of the repeating bar is remembered because the end of the test must show that the
    // second bar has taken its place.
    const int32_t firstBar = GUI::S().s_ScrollControlId;
    EXPECT_NE(firstBar, 0);
    // Only the hot control is cleared and no mouse-up is sent, so the repeat ID still names the
    // first bar when the second one is pressed.
    GUIUtility::set_hotControl(0);
    // Ten milliseconds is well below the first wait of 250. If the second bar went by the first
    // bar's timing, it would not step in the repaint that follows.
    s_ControlsClockMillis = 10;
    both(EventType::MouseDown, 50);
    both(EventType::Repaint, 50);
    EXPECT_EQ(second, 20.0f) << "stepped at once, 10 ms after the first bar's step";
    EXPECT_NE(GUI::S().s_ScrollControlId, firstBar);
}

TEST_F(ManagedGUIControls, ScrollViewsBarsClampsClipsAndTheWheel)
{
    GUIClipState& clip = GetGUIState(0).clip;
    const Rect r{0, 0, 100, 100};
    qv::Ref<ControlStyle> none = ControlStyle::get_none();
    // Reads the state that BeginScrollView pushed. It is valid only until the matching
    // EndScrollView, so each call of view below has to be followed by one.
    auto top = [&] { return GUI::S().s_ScrollViewStates->Peek(); };
    auto view = [&](EventType type, Vector2 scroll, Rect content, qv::Ref<ControlStyle> h, qv::Ref<ControlStyle> v)
    {
        Send(type, 50, 50);
        return GUI::BeginScrollView(r, scroll, content, false, false, h, v, none);
    };
    // Both bars are made 10 thick, which makes the space they take from the view easy to follow in
    // the numbers below.
    m_Skin->get_horizontalScrollbar()->set_fixedHeight(10);
    m_Skin->get_verticalScrollbar()->set_fixedWidth(10);

    // Fits, both flags off, the skin's bars: (0, 0) whatever was passed, the whole rectangle clipped.
    Vector2 got = view(EventType::Repaint, Vector2{5, 7}, Rect{0, 0, 80, 80}, m_Skin->get_horizontalScrollbar(),
                       m_Skin->get_verticalScrollbar());
    EXPECT_EQ(got.x, 0.0f);
    EXPECT_EQ(got.y, 0.0f);
    EXPECT_EQ(clip.entries.back().givenRect, Rectf(0, 0, 100, 100));
    GUI::EndScrollView();

    // A bar style equal to none clamps that axis to [0, max(view - rectangle, 0)].
    got = view(EventType::Repaint, Vector2{500, -3}, Rect{0, 0, 300, 80}, none, m_Skin->get_verticalScrollbar());
    // The content is 300 wide in a 100-wide view, so x may reach 200 and 500 is cut to that. The
    // height of 80 fits, so y returns to 0.
    EXPECT_EQ(got.x, 200.0f);
    EXPECT_EQ(got.y, 0.0f);
    GUI::EndScrollView();

    // Slightly wider: the horizontal bar, whose height makes the content too tall: both bars.
    view(EventType::Repaint, Vector2{0, 0}, Rect{0, 0, 101, 95}, m_Skin->get_horizontalScrollbar(),
         m_Skin->get_verticalScrollbar());
    qv::Ref<TarvoEngine::ScrollViewState> state = qv::Cast<TarvoEngine::ScrollViewState>(top());
    // 101 is wider than 100, so the horizontal bar appears and leaves a height of 90. The
    // content's 95 no longer fits there, so the vertical bar appears and leaves a width of 90.
    EXPECT_EQ(state->visibleRect.get_height(), 90.0f);
    EXPECT_EQ(state->visibleRect.get_width(), 90.0f);
    EXPECT_EQ(clip.entries.back().givenRect, Rectf(0, 0, 90, 90));
    GUI::EndScrollView();

    // Layout and used passes clip the whole rectangle.
    for (EventType type : {EventType::Layout, EventType::Used})
    {
        view(type, Vector2{0, 0}, Rect{0, 0, 101, 95}, m_Skin->get_horizontalScrollbar(),
             m_Skin->get_verticalScrollbar());
        EXPECT_EQ(clip.entries.back().givenRect, Rectf(0, 0, 100, 100));
        GUI::EndScrollView();
    }

    // One wheel step (0, 3) moves the next pass 60 down, at most to the content's end.
    const Rect tall{0, 0, 100, 500};
    // Begins and ends the view within one pass, with both bar styles set to none, so what moves
    // the position is the wheel and not a bar.
    auto pass = [&](EventType type, Vector2 delta, Vector2 scroll)
    {
        Send(type, 50, 50, delta.x, delta.y);
        const Vector2 result = GUI::BeginScrollView(r, scroll, tall, false, false, none, none, none);
        GUI::EndScrollView();
        return result;
    };
    pass(EventType::ScrollWheel, Vector2{0, 3}, Vector2{0, 0});
    // The wheel event is used up, so a control or view around this one would not scroll as well.
    EXPECT_EQ(Event::get_current()->get_rawType(), EventType::Used);
    EXPECT_EQ(pass(EventType::Repaint, Vector2{0, 0}, Vector2{0, 0}).y, 60.0f) << "whatever the caller passes";
    // The stored wheel position is handed out once, in place of the caller's. After that the
    // caller's own value of 10 comes back unchanged.
    EXPECT_EQ(pass(EventType::Repaint, Vector2{0, 0}, Vector2{0, 10}).y, 10.0f) << "applied once";
    pass(EventType::ScrollWheel, Vector2{0, 30}, Vector2{0, 0});
    // A delta of 30 asks for 30 x 20 = 600, but the content ends at 500 - 100 = 400.
    EXPECT_EQ(pass(EventType::Repaint, Vector2{0, 0}, Vector2{0, 0}).y, 400.0f);

    // An end without its beginning.
    qv::Ref<System::Exception> e = qv::Catch([] { GUI::EndScrollView(); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_STREQ(e->GetClass()->name, "InvalidOperationException");
}

// A group opened at (20, 20) turns the pointer at 30 into 10 for the controls inside it. Ending it
// must bring back 30, or later controls would test the pointer in the wrong coordinates.
TEST_F(ManagedGUIControls, GroupsShiftTheClipAndTakeOneID)
{
    GUIClipState& clip = GetGUIState(0).clip;
    Send(EventType::Repaint, 30, 30);
    EXPECT_EQ(IDsTaken([] { GUI::BeginGroup(Rect{20, 20, 50, 50}, TarvoEngine::GUIContent::S().none); }), 1);
    EXPECT_EQ(clip.entries.back().givenRect, Rectf(20, 20, 50, 50));
    EXPECT_EQ(Event::get_current()->get_mousePosition().x, 10.0f) << "the pointer in the group's coordinates";
    GUI::EndGroup();
    EXPECT_EQ(Event::get_current()->get_mousePosition().x, 30.0f);
}

TEST_F(ManagedGUIControls, ToolbarsFindTheirCellStylesBySuffixAndSpaceByMargins)
{
    qv::Ref<ControlStyle> left = Style();
    left->set_name(System::String::FromUtf8("ButtonLeft"));
    // The margins of 3 and 5 differ on purpose, so that the spacing checks can tell which side
    // supplied the larger value.
    left->get_margin()->set_right(3);
    qv::Ref<ControlStyle> right = Style();
    right->set_name(System::String::FromUtf8("buttonright"));
    right->get_margin()->set_left(5);
    auto custom = qv::Array<qv::Ref<ControlStyle>>::New(2);
    (*custom)[0] = left;
    (*custom)[1] = right;
    m_Skin->set_customStyles(custom);
    qv::Ref<ControlStyle> style;
    qv::Ref<ControlStyle> first;
    qv::Ref<ControlStyle> mid;
    qv::Ref<ControlStyle> last;
    // The style goes in as null and is filled with the skin's button, and the end styles are then
    // found by its name plus a suffix. "ButtonLeft" is found with the suffix "left", so letter
    // case does not count.
    GUI::FindStyles(style, first, mid, last, System::String::FromUtf8("left"), System::String::FromUtf8("mid"),
                    System::String::FromUtf8("right"));
    EXPECT_EQ(style.get(), m_Skin->get_button().get()) << "null is the skin's button";
    EXPECT_EQ(first.get(), left.get());
    EXPECT_EQ(mid.get(), style.get()) << "no middle style: the base";
    EXPECT_EQ(last.get(), right.get());
    style->get_margin()->set_left(2);
    style->get_margin()->set_right(4);
    // Two cells: max(first.right, last.left); more: the middle's wider side between middles.
    EXPECT_EQ(GUI::CalcTotalHorizSpacing(1, style, first, mid, last), 0);
    // max(3, 5) = 5. With five cells the gaps are max(3, 2) = 3 after the first, max(4, 2) = 4
    // twice between the middles, and max(4, 5) = 5 before the last, 16 together.
    EXPECT_EQ(GUI::CalcTotalHorizSpacing(2, style, first, mid, last), 5);
    EXPECT_EQ(GUI::CalcTotalHorizSpacing(5, style, first, mid, last), 3 + 4 * 2 + 5);

    // A press and release on the third of four cells selects it; the toolbar takes one ID.
    auto contents = Contents(4);
    // Four cells have gaps of 3 + 4 + 5 = 12, which leaves 88 pixels, or 22 for each. The third
    // cell runs from 51 to 73, so x = 70 is inside it.
    Send(EventType::MouseDown, 70, 10);
    EXPECT_EQ(IDsTaken([&] { GUI::Toolbar(Rect{0, 0, 100, 20}, 0, contents, nullptr); }), 1);
    Send(EventType::MouseUp, 70, 10);
    EXPECT_EQ(GUI::Toolbar(Rect{0, 0, 100, 20}, 0, contents, nullptr), 2);
    for (int32_t i = 0; i < 2; ++i)
        (*custom)[i]->set_name(System::String::FromUtf8(""));
}

TEST_F(ManagedGUIControls, VerticalSlidersAndScrollBarsReadTheSkin)
{
    qv::Ref<ControlStyle> trough = Style();
    qv::Ref<ControlStyle> thumb = Style(0, 10);
    // 0..10 over 110 pixels downwards: a press at y 55 gives 5.
    Send(EventType::MouseDown, 5, 55);
    EXPECT_EQ(GUI::VerticalSlider(Rect{0, 0, 20, 110}, 0, 0, 10, trough, thumb), 5.0f);
    // The slider's press is not followed by a release, so it has to let go of the hot control
    // before the scroll bar is pressed.
    GUIUtility::set_hotControl(0);
    // The skin's vertical bar with 10-high step buttons: the down button steps by 10.
    m_Skin->get_verticalScrollbarUpButton()->set_fixedHeight(10);
    m_Skin->get_verticalScrollbarDownButton()->set_fixedHeight(10);
    // The bar ends at 120 and its last 10 pixels are the down button, so y = 115 hits it. The step
    // arrives with the repaint and takes the value from 20 to 30.
    float value = 20;
    for (EventType type : {EventType::MouseDown, EventType::Repaint, EventType::MouseUp})
    {
        Send(type, 5, 115);
        value = GUI::VerticalScrollbar(Rect{0, 0, 20, 120}, value, 10, 0, 100);
    }
    EXPECT_EQ(value, 30.0f);
    // Outside OnGUI the skin refuses.
    const int32_t depth = GetGUIState(0).onGUIDepth;
    GetGUIState(0).onGUIDepth = 0;
    qv::Ref<System::Exception> e = qv::Catch([] { GUI::VerticalScrollbar(Rect{0, 0, 20, 120}, 0, 10, 0, 100); });
    // The depth is put back before the check, so the rest of the test and TearDown run with the
    // state they expect.
    GetGUIState(0).onGUIDepth = depth;
    EXPECT_FALSE(e.IsNull());
}
