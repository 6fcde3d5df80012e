// The per-display GUI states: control IDs that stay the same from event to event, the keyboard
// focus bookkeeping of a key down, the event filtering of disabled GUIs, clipped mice and hot
// controls, named controls and focus by name, tooltips, content conversion, the suspend
// notifications, and displays outside 0..7 and the 128-entry current-display stack.
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The states for one test.
struct ScopedGUIStates
{
    ScopedGUIStates() { CreateGUIStates(); }
    ~ScopedGUIStates() { DestroyGUIStates(); }
    // A copy would destroy the same global states a second time.
    ScopedGUIStates(const ScopedGUIStates&) = delete;
    ScopedGUIStates& operator=(const ScopedGUIStates&) = delete;
};

// Each test gets newly created states, so the shared ID counter, the focus and the tooltips start
// afresh.
class GUIStateTest : public ::testing::Test
{
  protected:
    // One OnGUI call of the ids on an event of the given type, asking for IDs with these hints.
    std::vector<int32_t> Pass(ControlIDState& ids, int32_t type, const std::vector<int32_t>& hints,
                              int32_t focusType = kGUIFocusKeyboard)
    {
        // The type is set before the pass begins, and every ID is asked for between begin and end,
        // since outside of them IDs come from the shared counter and leave no record in ids.
        m_State.event->type = type;
        BeginControlIDPass(m_State, ids);
        std::vector<int32_t> got;
        for (int32_t hint : hints)
            got.push_back(GetControlID(m_State, hint, focusType));
        EndControlIDPass(m_State);
        return got;
    }

    GUIWindowList& Windows()
    {
        // Makes the list on first use, so a test can start without one. Calling this inside a
        // check therefore also creates the list for the calls that follow.
        if (m_State.windows == nullptr)
            m_State.windows = TARVO_NEW(GUIWindowList, kMemEditorGui)();
        return *m_State.windows;
    }

    // Has to stay before m_State: members are initialised in this order, and GetGUIState needs the
    // states to exist.
    ScopedGUIStates m_States;
    GUIState& m_State = GetGUIState(0);
};

const int32_t kHintA = 101;
const int32_t kHintB = 202;

TEST_F(GUIStateTest, HintsABAGetTheSameThreeIDsInTwoEventsAndTheSecondAHasARecordOfItsOwn)
{
    ControlIDState ids;
    // The first pass finds no records and adds three. The second starts again at the first record
    // and matches them in order, so the same hints give the same IDs.
    const std::vector<int32_t> layout = Pass(ids, kInputEventLayout, {kHintA, kHintB, kHintA});
    const std::vector<int32_t> repaint = Pass(ids, kInputEventRepaint, {kHintA, kHintB, kHintA});
    EXPECT_EQ(layout, repaint);
    // The first A is already behind the cursor when the second A is asked for, so the second gets
    // an ID of its own although the hints are equal.
    EXPECT_NE(layout[0], layout[2]);
    ASSERT_EQ(3u, ids.ids.size());
    EXPECT_EQ(kHintA, ids.ids[2].hint);
    EXPECT_EQ(layout[2], ids.ids[2].id);
    // The end of a pass has to undo its begin completely, or later ID requests would still go to
    // this record list.
    EXPECT_EQ(0, m_State.onGUIDepth);
    EXPECT_EQ(nullptr, m_State.currentControlIDs);

    // A control that is skipped once stays behind the cursor: B first makes the A after it new.
    const std::vector<int32_t> skipped = Pass(ids, kInputEventRepaint, {kHintB, kHintA});
    // The search for B starts at record 0 and finds it at 1, which moves the cursor to 2. The A
    // that follows then matches record 2 and not record 0, and no record is added.
    EXPECT_EQ(layout[1], skipped[0]);
    EXPECT_EQ(layout[2], skipped[1]);
    EXPECT_EQ(3u, ids.ids.size());
}

TEST_F(GUIStateTest, OutsideOnGUITheSharedCounterAnswersAndAUsedEventAnswersMinusOne)
{
    // No pass is running, so the hint plays no part: the same hint gives 1 and then 2.
    EXPECT_EQ(1, GetControlID(m_State, kHintA, kGUIFocusKeyboard));
    EXPECT_EQ(2, GetControlID(GetGUIState(3), kHintA, kGUIFocusKeyboard)); // one counter for every display
    EXPECT_EQ(3, GetControlID(m_State, kHintB, kGUIFocusPassive));

    ControlIDState ids;
    m_State.event->type = kInputEventUsed;
    BeginControlIDPass(m_State, ids);
    // The name is set while the event is used, to show that even the answer -1 takes the pending
    // name with it.
    SetNextControlName(m_State, "pending");
    EXPECT_EQ(-1, GetControlID(m_State, kHintA, kGUIFocusKeyboard));
    EndControlIDPass(m_State);
    EXPECT_TRUE(ids.ids.empty());
    ASSERT_NE(nullptr, m_State.namedControls);
    ASSERT_NE(nullptr, m_State.namedControls->FindControl("pending"));
    EXPECT_EQ(-1, m_State.namedControls->FindControl("pending")->controlID);
    // Three IDs were handed out above, so 4 is next. The request on the used event took no number
    // from the counter and added no record.
    EXPECT_EQ(4u, GetSharedGUIState().nextControlID);
}

TEST_F(GUIStateTest, AKeyDownFindsTheFocusableControlsAroundTheKeyboardControl)
{
    ControlIDState ids;
    const std::vector<int32_t> controls = Pass(ids, kInputEventLayout, {1, 2, 3});
    // The middle control gets the focus, so that there is one neighbour on each side to find.
    m_State.keyboardControl = controls[1];
    // The same hints bring back the IDs of the layout pass, so the control with the focus is
    // recognised and its neighbours can be compared with that pass.
    Pass(ids, kInputEventKeyDown, {1, 2, 3});
    EXPECT_EQ(controls[0], ids.previousFocusable);
    EXPECT_EQ(controls[2], ids.nextFocusable);
    EXPECT_EQ(controls[0], ids.firstFocusable);
    EXPECT_EQ(controls[2], ids.lastFocusable);
    EXPECT_EQ(1, ids.containsKeyboardFocus);
    // Two passes have run on these records and the counter reads 3, so it does not count up from
    // 0.
    EXPECT_EQ(3u, ids.pass);

    // Controls that take no keyboard focus, other events and a disabled GUI leave it all alone.
    struct Case
    {
        int32_t type, focusType;
        bool enabled;
    };
    const Case unchanged[] = {
        {kInputEventKeyDown, kGUIFocusNative, true},
        {kInputEventKeyDown, kGUIFocusPassive, true},
        {kInputEventRepaint, kGUIFocusKeyboard, true},
    };
    for (const Case& c : unchanged)
    {
        // A fresh set of records for each case, since the values found above would otherwise still
        // be there. -1 means that no control was found.
        ControlIDState other;
        Pass(other, c.type, {1, 2, 3}, c.focusType);
        EXPECT_EQ(-1, other.firstFocusable) << c.type << " " << c.focusType;
        EXPECT_EQ(-1, other.lastFocusable);
        EXPECT_EQ(0, other.containsKeyboardFocus);
    }
    ControlIDState disabled;
    m_State.event->type = kInputEventKeyDown;
    BeginControlIDPass(m_State, disabled);
    // Disabled only after the pass has begun, so it is the state at the time of the ID request
    // that counts.
    m_State.enabled = 0;
    GetControlID(m_State, 1, kGUIFocusKeyboard);
    EndControlIDPass(m_State);
    EXPECT_EQ(-1, disabled.lastFocusable);
}

TEST_F(GUIStateTest, RectsAreKeptForFocusableControlsOutsideLayout)
{
    ControlIDState ids;
    const Rectf rect{1, 2, 3, 4};
    // Both passes use the same records: the layout creates them and the repaint finds them again,
    // which is when a rectangle may be filled in.
    for (int32_t type : {kInputEventLayout, kInputEventRepaint})
    {
        m_State.event->type = type;
        BeginControlIDPass(m_State, ids);
        GetControlID(m_State, kHintA, kGUIFocusKeyboard, &rect);
        GetControlID(m_State, kHintB, kGUIFocusPassive, &rect);
        EndControlIDPass(m_State);
        if (type == kInputEventLayout)
        {
            // The rectangle was passed in the layout too, but the record keeps its initial -1
            // values.
            EXPECT_EQ((Rectf{-1, -1, -1, -1}), ids.ids[0].rect);
        }
    }
    EXPECT_EQ(rect, ids.ids[0].rect);
    // The passive control was given the same rectangle in both passes and still has none.
    EXPECT_EQ((Rectf{-1, -1, -1, -1}), ids.ids[1].rect);
}

TEST_F(GUIStateTest, FilteringHidesWhatADisabledGUIAClippedMouseOrAHotControlHides)
{
    // Three different IDs for the three roles: the hot control, the one with the keyboard focus,
    // and one that is neither.
    const int32_t kHot = 7, kKeyboard = 8, kOther = 9;
    struct Case
    {
        bool enabled, mouseInside;
        // A hot value of 0 means that no control is hot. The expected types are written as plain
        // numbers, so the table also pins the values of the constants, such as 0 for a mouse down
        // and 4 for a key down.
        int32_t hot, type, id, expected;
    };
    // Being disabled outweighs being hot: a drag for the hot control itself reads 11. The scroll
    // wheel goes with the keys, so the keyboard control still gets it as 6 while another control
    // is hot. The last row shows type 22 passing even through a disabled GUI with the mouse
    // outside.
    const Case cases[] = {
        // Disabled: everything but repaint, layout and used reads 11.
        {false, true, 0, kInputEventMouseDown, kOther, 11},
        {false, true, 0, kInputEventKeyDown, kOther, 11},
        {false, true, 0, kInputEventRepaint, kOther, 7},
        {false, true, 0, kInputEventLayout, kOther, 8},
        {false, true, 0, kInputEventUsed, kOther, 12},
        // Mouse outside the clip: the clicks and types 9, 10 and 16 read 11, the rest stays.
        {true, false, 0, kInputEventMouseDown, kOther, 11},
        {true, false, 0, kInputEventMouseUp, kOther, 11},
        {true, false, 0, 9, kOther, 11},
        {true, false, 0, 10, kOther, 11},
        {true, false, 0, 16, kOther, 11},
        {true, false, 0, kInputEventMouseDrag, kOther, 3},
        {true, false, 0, kInputEventKeyDown, kOther, 4},
        {true, true, 0, kInputEventMouseDown, kOther, 0},
        // A hot control with the mouse outside: the mouse only for it, the keys for it and the
        // keyboard control.
        {true, false, kHot, kInputEventMouseDrag, kHot, 3},
        {true, false, kHot, kInputEventMouseDrag, kOther, 11},
        {true, false, kHot, kInputEventMouseDrag, kKeyboard, 11},
        {true, false, kHot, kInputEventKeyDown, kHot, 4},
        {true, false, kHot, kInputEventKeyDown, kKeyboard, 4},
        {true, false, kHot, kInputEventKeyDown, kOther, 11},
        {true, false, kHot, kInputEventScrollWheel, kKeyboard, 6},
        {true, false, kHot, 21, kOther, 11},
        {true, true, kHot, kInputEventMouseDrag, kOther, 3},
        {false, true, kHot, kInputEventMouseDrag, kHot, 11},
        {false, false, kHot, kInputEventRepaint, kOther, 7},
        {false, false, kHot, 22, kOther, 22},
    };
    m_State.keyboardControl = kKeyboard;
    for (const Case& c : cases)
    {
        m_State.enabled = c.enabled ? 1 : 0;
        // The flag is -1 for inside and 0 for outside, not 1 and 0.
        m_State.clip.mouseInside = c.mouseInside ? -1 : 0;
        GetSharedGUIState().hotControl = c.hot;
        m_State.event->type = c.type;
        EXPECT_EQ(c.expected, GetTypeForControl(m_State, *m_State.event, c.id))
            << "enabled " << c.enabled << " inside " << c.mouseInside << " hot " << c.hot << " type " << c.type
            << " id " << c.id;
        // FilterEventType is given no control ID, so its answer can be compared only in the rows
        // where no control is hot.
        if (c.hot == 0)
        {
            EXPECT_EQ(c.expected, FilterEventType(m_State, *m_State.event));
        }
    }
    // 22 is the type of the last row in the table, so a row added after it changes the expected
    // value here.
    EXPECT_EQ(22, m_State.event->type); // filtering never writes the event
}

TEST_F(GUIStateTest, ANameMovesToItsNewControlAndAControlKeepsOnlyItsNewerName)
{
    GUINamedControls names;
    names.SetControlName("first", 5, 1);
    // Control 5 gets a second name, which drops the first one from the map instead of leaving two
    // names for one control.
    names.SetControlName("second", 5, 1);
    EXPECT_EQ(nullptr, names.FindControl("first"));
    ASSERT_NE(nullptr, names.FindControl("second"));
    EXPECT_EQ("second", names.GetControlName(5));

    // The name moves from 5 to 6, so control 5 has none left and the map still holds a single
    // entry. Without a window argument the window ID becomes -1, and the 1 from before is not
    // kept.
    names.SetControlName("second", 6);
    EXPECT_EQ("", names.GetControlName(5));
    EXPECT_EQ(6, names.FindControl("second")->controlID);
    EXPECT_EQ(-1, names.FindControl("second")->windowID);
    EXPECT_EQ(1u, names.Size());

    // Through the controls: the pending name goes to the next ID and the running window's ID.
    GUIWindow window;
    window.id = 42;
    // The window lives on the stack, so this pointer has to be cleared again before the test body
    // ends. The fixture destroys the states only after that.
    Windows().current = &window;
    ControlIDState ids;
    m_State.event->type = kInputEventRepaint;
    BeginControlIDPass(m_State, ids);
    SetNextControlName(m_State, "field");
    GetControlID(m_State, kHintA, kGUIFocusPassive); // passive controls leave the name pending
    // The first focusable control uses up the pending name, so the next request, with the same
    // hint, gets an ID without a name.
    const int32_t field = GetControlID(m_State, kHintB, kGUIFocusKeyboard);
    const int32_t unnamed = GetControlID(m_State, kHintB, kGUIFocusKeyboard);
    EndControlIDPass(m_State);
    Windows().current = nullptr;
    ASSERT_NE(nullptr, m_State.namedControls->FindControl("field"));
    EXPECT_EQ(field, m_State.namedControls->FindControl("field")->controlID);
    EXPECT_EQ(42, m_State.namedControls->FindControl("field")->windowID);
    EXPECT_EQ("", m_State.namedControls->GetControlName(unnamed));
}

TEST_F(GUIStateTest, FocusByNameSetsTheKeyboardControlAndTheWindowUnknownNamesClearThem)
{
    EXPECT_EQ("", GetNameOfFocusedControl(m_State)); // no map yet
    m_State.keyboardControl = 5;
    // There is no map of names yet, and the focus is cleared all the same, just as for a name that
    // is not in the map.
    FocusControl(m_State, "nothing");
    EXPECT_EQ(0, m_State.keyboardControl);

    m_State.namedControls = TARVO_NEW(GUINamedControls, kMemEditorGui)();
    m_State.namedControls->SetControlName("name", 12, 3);
    FocusControl(m_State, "name");
    EXPECT_EQ(12, m_State.keyboardControl);
    EXPECT_EQ("name", GetNameOfFocusedControl(m_State));
    // Windows() creates the list at this point, with no window focused. The focus call before it
    // had no list to write to, which is why it is repeated below.
    EXPECT_EQ(-1, Windows().focusedWindowID); // no window list when focusing: it stays as it is
    FocusControl(m_State, "name");
    EXPECT_EQ(3, Windows().focusedWindowID);

    // An unknown name takes the focus away from both the control and the window. It does not leave
    // the old focus in place.
    FocusControl(m_State, "unknown");
    EXPECT_EQ(0, m_State.keyboardControl);
    EXPECT_EQ(-1, Windows().focusedWindowID);
    EXPECT_EQ("", GetNameOfFocusedControl(m_State));

    // A modal window keeps the window focus unless the name is in it.
    GUIWindow* modal = TARVO_NEW(GUIWindow, kMemEditorGui)();
    modal->id = 9;
    Windows().modal = modal;
    // The modal window starts out with the focus. The name belongs to window 3, so focusing it
    // moves the keyboard control to 12 while the window focus stays at 9.
    Windows().focusedWindowID = 9;
    FocusControl(m_State, "name");
    EXPECT_EQ(12, m_State.keyboardControl);
    EXPECT_EQ(9, Windows().focusedWindowID);
    // Even with a modal window an unknown name clears the keyboard control. Only the window focus
    // is held.
    FocusControl(m_State, "unknown");
    EXPECT_EQ(0, m_State.keyboardControl);
    EXPECT_EQ(9, Windows().focusedWindowID);
    m_State.namedControls->SetControlName("inModal", 13, 9);
    FocusControl(m_State, "inModal");
    EXPECT_EQ(13, m_State.keyboardControl);
    EXPECT_EQ(9, Windows().focusedWindowID);
}

TEST_F(GUIStateTest, TheTooltipGetterPrefersTheMouseTooltipAndAPassEndFreesBoth)
{
    const UTF16String mouse("mouse", kMemUTF16String);
    const UTF16String keyboard("keyboard", kMemUTF16String);
    const UTF16String empty(kMemUTF16String);
    EXPECT_EQ(nullptr, GetTooltip(m_State));
    // With no mouse tooltip set, the getter falls back on the keyboard one.
    SetKeyboardTooltip(m_State, &keyboard);
    ASSERT_NE(nullptr, GetTooltip(m_State));
    EXPECT_EQ("keyboard", GetTooltip(m_State)->ToUTF8());
    SetMouseTooltip(m_State, &mouse);
    EXPECT_EQ("mouse", GetTooltip(m_State)->ToUTF8());
    EXPECT_NE(mouse.data, GetTooltip(m_State)->data); // an owned copy
    // An empty mouse tooltip does not bring the keyboard one back: the getter then answers null.
    SetMouseTooltip(m_State, &empty);
    EXPECT_EQ(nullptr, GetTooltip(m_State));

    // Ending a pass clears the tooltips and also a name that no control has picked up, so neither
    // carries over into the next event.
    ControlIDState ids;
    BeginControlIDPass(m_State, ids);
    SetMouseTooltip(m_State, &mouse);
    SetNextControlName(m_State, "never used");
    EndControlIDPass(m_State);
    EXPECT_EQ(nullptr, GetTooltip(m_State));
    EXPECT_EQ(nullptr, m_State.nextControlName);
}

TEST_F(GUIStateTest, ANullContentWarnsAndConvertsAsEmptyAndAContentBorrowsItsStrings)
{
    const uint16_t text[] = {'O', 'K'};
    const uint16_t tip[] = {'t'};
    GUIContent& content = GetGUIContentBuffer();
    // Text and tooltip are each given as a pointer and a length, without a terminating zero,
    // followed by the image ID.
    const ManagedGUIContentFields fields{text, 2, tip, 1, 77};
    ConvertGUIContent(&fields, content);
    // The same pointer with owns false means that nothing was copied, so the content is valid only
    // as long as the arrays above.
    EXPECT_EQ(text, content.text.data);
    EXPECT_FALSE(content.text.owns);
    EXPECT_EQ(1, content.tooltip.length);
    EXPECT_EQ(77, content.image);

    ConsoleCapture console;
    // The content still holds the strings from the first conversion, so the zeros below show that
    // null resets every field and does not leave the old ones.
    ConvertGUIContent(nullptr, content);
    EXPECT_NE(std::string::npos, console.Text().find("GUIContent is null. Use GUIContent.none."));
    EXPECT_EQ(0, content.text.length);
    EXPECT_EQ(0, content.tooltip.length);
    EXPECT_EQ(0, content.image);
    // With two separate buffers, converting a prefix label does not overwrite a content that is
    // still in use.
    EXPECT_NE(&GetGUIContentBuffer(), &GetPrefixLabelContentBuffer());
}

TEST_F(GUIStateTest, AStateTakesAnEventAndDestroysTheOneItOwned)
{
    InputEvent given(0);
    given.SetCommandName("owned names are freed with the event");
    // Gives the state's own event a name to free, so that replacing the event also covers freeing
    // what it holds.
    m_State.event->SetCommandName("the state's own event");
    SetNativeEvent(m_State, &given);
    EXPECT_EQ(&given, m_State.event);
    // Has to be 0 for an event that was handed in: given and other are locals and are gone before
    // the fixture destroys the states.
    EXPECT_EQ(0, m_State.ownsEvent);
    // Setting the same event again must neither free it nor change it.
    SetNativeEvent(m_State, &given);
    EXPECT_EQ(&given, m_State.event);
    // The state must not free what it was given (ASan sees a double free otherwise).
    InputEvent other(0);
    SetNativeEvent(m_State, &other);
    EXPECT_EQ(&other, m_State.event);
}

TEST_F(GUIStateTest, TheSuspendNotificationsSetAndClearTheSharedFlagUntilTheStatesGo)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Counted after the fixture has created the states, so their own registration is included.
    // That is why the counts are one lower once the states are destroyed.
    const uint32_t joined18 = callbacks.registrationsOnly18.GetCount();
    const uint32_t joined23 = callbacks.registrationsOnly23.GetCount();
    callbacks.registrationsOnly18.Invoke();
    EXPECT_EQ(1, GetSharedGUIState().suspended);
    callbacks.registrationsOnly23.Invoke();
    EXPECT_EQ(0, GetSharedGUIState().suspended);
    // A second registration would raise the count, and one entry would then be left behind after a
    // single destroy.
    CreateGUIStates(); // the states exist: nothing joins twice
    EXPECT_EQ(joined18, callbacks.registrationsOnly18.GetCount());
    DestroyGUIStates();
    EXPECT_EQ(joined18 - 1, callbacks.registrationsOnly18.GetCount());
    EXPECT_EQ(joined23 - 1, callbacks.registrationsOnly23.GetCount());
    // Made again for the fixture, whose destructor destroys the states once more.
    CreateGUIStates();
}

TEST_F(GUIStateTest, DisplaysOutside0To7ReadDisplay0AndThe129thPushIsRefused)
{
    for (int d = 0; d < kGUIDisplayCount; ++d)
    {
        EXPECT_EQ(static_cast<uint32_t>(d), GetGUIState(d).displayIndex);
        EXPECT_EQ(d, GetGUIState(d).event->displayIndex);
        EXPECT_EQ(&GetSharedGUIState(), GetGUIState(d).shared);
    }
    // Covers the values just outside both ends of the range and one far beyond it. All of them get
    // the state of display 0, not a null or a read past the states.
    for (int d : {-1, 8, 9, 1 << 30})
        EXPECT_EQ(&GetGUIState(0), &GetGUIState(d)) << d;

    EXPECT_EQ(0, GetCurrentDisplay());
    PopCurrentDisplay(); // an empty stack stays empty
    EXPECT_EQ(0, GetCurrentDisplay());
    // The stack keeps the number as it was pushed, so the current display reads 9. Only the lookup
    // of its state falls back to display 0.
    ASSERT_TRUE(PushCurrentDisplay(9));
    EXPECT_EQ(9, GetCurrentDisplay());
    EXPECT_EQ(&GetGUIState(0), &GetCurrentGUIState());
    PopCurrentDisplay();

    // Fills the stack to its 128 entries, cycling through the displays 0 to 7.
    for (int i = 0; i < kGUIDisplayStackCapacity; ++i)
        ASSERT_TRUE(PushCurrentDisplay(i % kGUIDisplayCount)) << i;
    {
        // The inner block limits the capture to the refused push and its message.
        ConsoleCapture console;
        EXPECT_FALSE(PushCurrentDisplay(5));
        EXPECT_NE(std::string::npos, console.Text().find("more than 128 nested GUI displays"));
    }
    // The last accepted push was 127 % 8 = 7. The refused push of 5 must not have replaced it.
    EXPECT_EQ((kGUIDisplayStackCapacity - 1) % kGUIDisplayCount, GetCurrentDisplay());
    EXPECT_EQ(&GetGUIState(GetCurrentDisplay()), &GetCurrentGUIState());
    // As many pops as there were accepted pushes bring the stack back to empty. One more entry
    // from the refused push would leave a display on it.
    for (int i = 0; i < kGUIDisplayStackCapacity; ++i)
        PopCurrentDisplay();
    EXPECT_EQ(0, GetCurrentDisplay());
}
} // namespace
