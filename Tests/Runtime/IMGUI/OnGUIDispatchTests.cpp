// The GUI module's dispatch with native stand-ins for behaviours and window functions: the queue
// (used events leave it, other displays stay), the order of the layout, repaint and input passes
// with the windows between depths, Tab navigation, focus on empty clicks, display masks, failed
// and exited OnGUI calls, nesting past 128, and the window list (order, removal, moves, nested and
// modal declarations).
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Points at the running test's trace; null turns tracing off, which the window list probe uses for
// its own dispatch.
std::vector<std::string>* g_Trace = nullptr;

const char* TypeName(int32_t type)
{
    switch (type)
    {
    case kInputEventMouseDown:
        return "down";
    case kInputEventMouseUp:
        return "up";
    case kInputEventKeyDown:
        return "key";
    case kInputEventRepaint:
        return "repaint";
    case kInputEventLayout:
        return "layout";
    case kInputEventFresh:
        return "ignore";
    case kInputEventUsed:
        return "used";
    default:
        return "other";
    }
}

// A behaviour as the dispatcher sees it; its OnGUI body runs inside the module's runner.
struct FakeBehaviour
{
    std::string name;
    bool useLayout = true;
    // One bit for each display: 1 takes display 0 and 2 takes display 1.
    int32_t mask = 1;
    int32_t depth = 0;
    OnGUIOutcome outcome = kOnGUIReturned;
    std::function<void(GUIState&)> body;
    // Handed to DoOnGUI on each call and released by the destructor through the cache's own
    // destroy function; it stays null when no cache was made.
    OnGUILayoutCache* cache = nullptr;
    OnGUIListNode node;

    ~FakeBehaviour()
    {
        // The node leaves the module's list before the object goes, otherwise the next dispatch
        // would follow a dangling node.
        node.Unlink();
        if (cache != nullptr)
            cache->destroy(cache);
    }
};

bool CallFake(void* behaviour, int32_t layoutFlag, int32_t skinIndex, int32_t display)
{
    auto* fake = static_cast<FakeBehaviour*>(behaviour);
    // The fake passes itself as the method pointer, which is how RunFake gets it back on the other
    // side of the module.
    return GetIMGUIModule()->DoOnGUI(display, fake->cache, layoutFlag, skinIndex, fake, 0);
}
OnGUILayoutCache* FakeCache(void* behaviour)
{
    return static_cast<FakeBehaviour*>(behaviour)->cache;
}
bool FakeUsesLayout(void* behaviour)
{
    return static_cast<FakeBehaviour*>(behaviour)->useLayout;
}
int32_t FakeMask(void* behaviour)
{
    return static_cast<FakeBehaviour*>(behaviour)->mask;
}
const OnGUIBehaviourCalls kFakeCalls = {&CallFake, &FakeCache, &FakeUsesLayout, &FakeMask};

OnGUIOutcome RunFake(const void* method, int32_t, int32_t, int32_t)
{
    auto* fake = static_cast<FakeBehaviour*>(const_cast<void*>(method));
    GUIState& state = GetCurrentGUIState();
    // The type is recorded before the body runs, so the trace shows what the behaviour received
    // and not what it turned the event into.
    if (g_Trace != nullptr)
        g_Trace->push_back(fake->name + ":" + TypeName(state.event->type));
    // The depth travels through the GUI state, as it would when a script sets it during OnGUI, so
    // the dispatcher learns it from the call itself.
    state.depth = fake->depth;
    if (fake->body)
        fake->body(state);
    return fake->outcome;
}

void HoldFake(ScriptingGCHandle& handle, void* object)
{
    // The handle is just the object's address and keeps nothing alive, so a window body has to
    // outlive the windows that refer to it.
    handle.handle = reinterpret_cast<uintptr_t>(object);
}
void ReleaseFake(ScriptingGCHandle& handle)
{
    handle = ScriptingGCHandle{};
}
void CallFakeWindow(GUIState& state, GUIWindow& window)
{
    if (g_Trace != nullptr)
        g_Trace->push_back("window" + std::to_string(window.id) + ":" + TypeName(state.event->type));
    // Undoes HoldFake's cast, so whatever a test declares a window with has to be exactly this
    // std::function type.
    if (window.function.handle != 0)
        (*reinterpret_cast<std::function<void(GUIState&)>*>(window.function.handle))(state);
}

void SetHooks(const OnGUIScriptHooks& hooks)
{
    SetOnGUIScriptHooks(hooks);
}
void SetWindowHooks(const GUIWindowScriptHooks& hooks)
{
    SetGUIWindowScriptHooks(hooks);
}

class OnGUIDispatchTest : public ::testing::Test
{
  protected:
    // The member hooks are already installed when this body runs, so the module starts with the
    // fakes in place.
    OnGUIDispatchTest()
    {
        InitIMGUIModule();
        GetInputEventQueue().Clear();
        g_Trace = &m_Trace;
    }
    ~OnGUIDispatchTest() override
    {
        g_Trace = nullptr;
        // The behaviours go while the module still exists, since their destructors unlink nodes
        // from its list and destroy their layout caches.
        m_Behaviours.clear();
        GetInputEventQueue().Clear();
        CleanupIMGUIModule();
    }

    FakeBehaviour& Add(const std::string& name, int32_t depth = 0, bool useLayout = true)
    {
        // Held by pointer, so the linked node and the returned reference stay valid when more
        // behaviours are added.
        m_Behaviours.push_back(std::make_unique<FakeBehaviour>());
        FakeBehaviour& b = *m_Behaviours.back();
        b.name = name;
        b.depth = depth;
        b.useLayout = useLayout;
        b.node.behaviour = &b;
        b.node.calls = &kFakeCalls;
        GetIMGUIModule()->AddOnGUIBehaviour(b.node);
        return b;
    }

    static InputEvent Event(int32_t type, float x = 0, float y = 0, int32_t display = 0)
    {
        InputEvent e(display);
        e.type = type;
        e.mousePosition[0] = x;
        e.mousePosition[1] = y;
        return e;
    }

    // Declares a window from a behaviour's layout pass whose function traces and runs `body`.
    void DeclareWindow(GUIState& state, int32_t id, const Rectf& rect, std::function<void(GUIState&)>* body)
    {
        // The body is passed as a bare address for HoldFake to store; the last argument, false
        // here, is the one that makes a window modal.
        DoWindow(state, id, 0, rect, body, GUIContent(), nullptr, nullptr, false, false);
    }

    std::vector<std::string> m_Trace;
    std::vector<std::unique_ptr<FakeBehaviour>> m_Behaviours;
    // Destroyed after the fixture's destructor body, so the hooks are still installed while
    // CleanupIMGUIModule runs.
    ScopedGlobal<OnGUIScriptHooks> m_Hooks{
        &SetHooks, OnGUIScriptHooks{nullptr, &RunFake, nullptr, nullptr, nullptr, nullptr}, OnGUIScriptHooks{}};
    ScopedGlobal<GUIWindowScriptHooks> m_WindowHooks{
        &SetWindowHooks, GUIWindowScriptHooks{&HoldFake, &ReleaseFake, nullptr, &CallFakeWindow},
        GUIWindowScriptHooks{}};
    // A fixture member rather than a local, so that windows kept between events still point at a
    // living function.
    std::function<void(GUIState&)> m_NoBody = [](GUIState&) {};
};

TEST_F(OnGUIDispatchTest, QueuedDownMoveUpReachOnGUIAsTwoEventsAndUsedOnesLeaveTheQueue)
{
    FakeBehaviour& button = Add("b");
    // The control uses every mouse down.
    button.body = [](GUIState& s)
    {
        if (s.event->type == kInputEventMouseDown)
            s.event->type = kInputEventUsed;
    };
    GUIEventQueue& queue = GetInputEventQueue();
    queue.PushBack(Event(kInputEventMouseDown, 10, 10));
    // The move produces no entry in the trace, not even a layout pass, yet it stays in the queue
    // afterwards.
    queue.PushBack(Event(kInputEventMouseMove, 11, 10));
    InputEvent up = Event(kInputEventMouseUp, 12, 10);
    queue.PushBack(up);
    InputEvent key = Event(kInputEventKeyDown);
    key.keyCode = 'a';
    queue.PushBack(key);
    // No behaviour's mask covers display 9, so the event should pass by without being dispatched,
    // dropped or recorded.
    queue.PushBack(Event(kInputEventMouseDown, 10, 10, 9));
    DispatchQueuedGUIEvents();
    // Each event: the layout pass, then the event itself (the display-9 event reaches nobody).
    EXPECT_EQ(m_Trace, (std::vector<std::string>{"b:layout", "b:down", "b:layout", "b:up", "b:layout", "b:key"}));
    // The newest event of display 0 is the key, although the mouse down before it was used and
    // removed.
    EXPECT_EQ(GetLastGUIEvent(0).type, kInputEventKeyDown);
    ASSERT_EQ(queue.Size(), 4u); // the used down left; move, up, key and display 9 stay
    EXPECT_EQ(queue.Get(0).type, kInputEventMouseMove);
    EXPECT_EQ(queue.Get(2).type, kInputEventKeyDown);
    EXPECT_EQ(queue.Get(3).displayIndex, 9);
    EXPECT_EQ(GetLastGUIEvent(9).type, kInputEventFresh); // no record for it
}

TEST_F(OnGUIDispatchTest, LastEventOfADisplayIsTheNewestQueuedOne)
{
    Add("b");
    GetInputEventQueue().PushBack(Event(kInputEventMouseDown, 1, 1));
    GetInputEventQueue().PushBack(Event(kInputEventMouseMove, 2, 2));
    GetInputEventQueue().PushBack(Event(kInputEventMouseUp, 3, 3));
    DispatchQueuedGUIEvents();
    EXPECT_EQ(GetLastGUIEvent(0).type, kInputEventMouseUp);
    // The position confirms that the whole event was kept, not just its type.
    EXPECT_EQ(GetLastGUIEvent(0).mousePosition[0], 3.0f);
}

TEST_F(OnGUIDispatchTest, PassesRunByDepthWithTheWindowsBetween)
{
    // Without layout it gets no layout pass, and it is called before the behaviours that have one.
    Add("plain", 0, false);
    FakeBehaviour& front = Add("d0", 0);
    Add("d5", 5);
    front.body = [this](GUIState& s)
    {
        // Windows are declared in the layout pass alone; the later passes work from that list.
        if (s.event->type == kInputEventLayout)
            DeclareWindow(s, 1, Rectf{200, 200, 50, 50}, &m_NoBody);
    };
    InputEvent repaint = Event(kInputEventRepaint);
    DoGUIEvent(repaint, false);
    // Painting goes from the largest depth to the smallest, so depth 0 lands on top, with the
    // window drawn between the two.
    EXPECT_EQ(m_Trace, (std::vector<std::string>{"plain:repaint", "d0:layout", "d5:layout", "window1:layout",
                                                 "d5:repaint", "window1:repaint", "d0:repaint"}));
    m_Trace.clear();
    InputEvent down = Event(kInputEventMouseDown, 5, 5);
    DoGUIEvent(down, true);
    // Input runs the other way, front first. The press at (5, 5) misses the window, which covers
    // 200 to 250 on both axes, so the window has a layout entry but no down entry.
    EXPECT_EQ(m_Trace, (std::vector<std::string>{"plain:down", "d0:layout", "d5:layout", "window1:layout", "d0:down",
                                                 "d5:down"}));
    m_Trace.clear();
    // A press inside the window: the window takes it between the depths.
    InputEvent inside = Event(kInputEventMouseDown, 210, 210);
    DoGUIEvent(inside, true);
    EXPECT_EQ(m_Trace, (std::vector<std::string>{"plain:down", "d0:layout", "d5:layout", "window1:layout", "d0:down",
                                                 "window1:down", "d5:down"}));
}

TEST_F(OnGUIDispatchTest, TabFocusesTheFirstFocusableOfTheFirstCandidateAndShiftTabTheLastOfTheLast)
{
    std::vector<int32_t> firstIDs, secondIDs;
    auto controls = [](std::vector<int32_t>* ids)
    {
        return [ids](GUIState& s)
        {
            // The list is rebuilt in each pass, so it holds the IDs of the latest one instead of
            // growing.
            ids->clear();
            for (int i = 0; i < 2; ++i)
                ids->push_back(GetControlID(s, 7 + i, kGUIFocusKeyboard));
        };
    };
    Add("a").body = controls(&firstIDs);
    Add("b").body = controls(&secondIDs);
    InputEvent tab = Event(kInputEventKeyDown);
    // Tab is recognised here by its character code, 9; no key code is set.
    tab.character = 9;
    DoGUIEvent(tab, true);
    ASSERT_EQ(firstIDs.size(), 2u);
    InputEvent probe = Event(kInputEventRepaint);
    DoGUIEvent(probe, false);
    int32_t focused = 0;
    // Added after the Tab, so it could not influence which behaviour got focus. It copies the
    // focus out during a dispatch and has no focusable control of its own.
    Add("probe").body = [&](GUIState& s) { focused = s.keyboardControl; };
    DoGUIEvent(probe, false);
    EXPECT_EQ(focused, firstIDs[0]);
    // Shift-Tab with no focus: the last focusable of the last candidate.
    InputEvent click = Event(kInputEventMouseDown, 1, 1);
    // The focus is cleared first, so Shift-Tab has to start from nothing instead of stepping back
    // from the first control.
    DoGUIEvent(click, true); // nobody used it: focus is cleared
    DoGUIEvent(probe, false);
    EXPECT_EQ(focused, 0);
    InputEvent back = Event(kInputEventKeyDown);
    back.character = 9;
    // This modifier turns the same Tab character into the backward direction.
    back.modifiers = 1;
    DoGUIEvent(back, true);
    DoGUIEvent(probe, false);
    // The probe is the last behaviour by now, but it has no focusable control, so the search ends
    // at the second control of "b".
    EXPECT_EQ(focused, secondIDs[1]);
}

TEST_F(OnGUIDispatchTest, AClassWithDisplayMaskTwoTakesOnlyDisplayOnesEvents)
{
    Add("zero");
    Add("one").mask = 2;
    InputEvent on0 = Event(kInputEventRepaint, 0, 0, 0);
    InputEvent on1 = Event(kInputEventRepaint, 0, 0, 1);
    DoGUIEvent(on0, false);
    DoGUIEvent(on1, false);
    // Each behaviour appears for its own display alone, and the layout pass obeys the mask just as
    // the repaint does.
    EXPECT_EQ(m_Trace, (std::vector<std::string>{"zero:layout", "zero:repaint", "one:layout", "one:repaint"}));
}

TEST_F(OnGUIDispatchTest, AFailedOnGUIDoesNotStopTheOthersAndAnExitOnAUsedEventCountsAsUsed)
{
    FakeBehaviour& failing = Add("fail", 0, false);
    failing.outcome = kOnGUIFailed;
    failing.body = [](GUIState& s)
    {
        Vector2f scroll(0, 0);
        // The clip is pushed and deliberately not popped, to check that the dispatcher unwinds
        // what an interrupted call leaves behind.
        GUIClip::Push(s.clip, *s.event, Rectf{0, 0, 10, 10}, scroll, Vector2f(0, 0), false);
        s.event->type = kInputEventUsed; // a failed call never counts as used
    };
    FakeBehaviour& exiting = Add("exit", 0, false);
    exiting.outcome = kOnGUIExited;
    exiting.body = [](GUIState& s)
    {
        // Here the event is used before the exit, and unlike a failure that use counts and ends
        // the dispatch.
        s.event->type = kInputEventUsed;
        Vector2f scroll(0, 0);
        GUIClip::Push(s.clip, *s.event, Rectf{0, 0, 10, 10}, scroll, Vector2f(0, 0), false);
    };
    Add("after", 0, false);
    InputEvent down = Event(kInputEventMouseDown, 1, 1);
    DoGUIEvent(down, true);
    // The failing one did not use the event; the exiting one did, so the last is not called.
    EXPECT_EQ(m_Trace, (std::vector<std::string>{"fail:down", "exit:used"}));
    // The caller's own event carries the result, which is how code outside the dispatch learns
    // that the event was taken.
    EXPECT_EQ(down.type, kInputEventUsed);
    // Both bodies left a clip entry open, so an empty stack shows that the failed and the exited
    // call were each unwound; the next checks do the same for control IDs, nesting depth and
    // display.
    EXPECT_TRUE(GetGUIState(0).clip.entries.empty());
    EXPECT_EQ(GetGUIState(0).currentControlIDs, nullptr);
    EXPECT_EQ(GetGUIState(0).onGUIDepth, 0);
    EXPECT_EQ(GetCurrentDisplay(), 0);
}

TEST_F(OnGUIDispatchTest, TheHundredAndTwentyNinthNestedDispatchIsRefused)
{
    Add("b", 0, false);
    // Fills the display stack to its capacity, so the dispatch below would need one place more
    // than there is.
    for (int i = 0; i < kGUIDisplayStackCapacity; ++i)
        ASSERT_TRUE(PushCurrentDisplay(0));
    ConsoleCapture console;
    InputEvent repaint = Event(kInputEventRepaint);
    DoGUIEvent(repaint, false);
    // The behaviour must not be called at all, so the refusal has to come before any pass starts.
    EXPECT_TRUE(m_Trace.empty());
    EXPECT_NE(console.Text().find("128"), std::string::npos) << console.Text();
    // As many pops as pushes, so the stack is back to where it was for the tests that follow.
    for (int i = 0; i < kGUIDisplayStackCapacity; ++i)
        PopCurrentDisplay();
}

// ---- windows ---------------------------------------------------------------------------------------------

class GUIWindowTest : public OnGUIDispatchTest
{
  protected:
    // One behaviour that declares windows 1 and 2 (and whatever `more` adds) on layout.
    void DeclareTwo()
    {
        Add("b").body = [this](GUIState& s)
        {
            // Declaring outside the layout pass would add further DoWindow calls for the same
            // event, so the other passes return early.
            if (s.event->type != kInputEventLayout)
                return;
            if (m_Declare1)
                DeclareWindow(s, 1, m_Rect1, &m_NoBody);
            DeclareWindow(s, 2, Rectf{50, 0, 40, 40}, &m_NoBody);
        };
    }
    GUIWindowList* Windows() { return GetIMGUIModule() != nullptr ? ListOfDisplay0() : nullptr; }
    static GUIWindowList* ListOfDisplay0()
    {
        // Between events the list lives in the dispatcher; a probe reads it inside one.
        GUIWindowList* list = nullptr;
        FakeBehaviour probe;
        probe.name = "probe";
        probe.useLayout = false;
        probe.body = [&](GUIState& s) { list = s.windows; };
        probe.node.behaviour = &probe;
        probe.node.calls = &kFakeCalls;
        GetIMGUIModule()->AddOnGUIBehaviour(probe.node);
        std::vector<std::string>* trace = g_Trace;
        // The probe dispatch also reaches the test's own behaviours, so tracing is off to keep its
        // calls out of m_Trace.
        g_Trace = nullptr;
        InputEvent e(0);
        // An event that is neither a press nor a repaint, so that reading the list does not move
        // focus or reorder windows.
        e.type = kInputEventFresh;
        DoGUIEvent(e, true);
        g_Trace = trace;
        // The probe unlinks itself on return, but the pointer it captured is used afterwards;
        // tests fetch it again after another event.
        return list;
    }

    bool m_Declare1 = true;
    Rectf m_Rect1{0, 0, 40, 40};
};

TEST_F(GUIWindowTest, ClickingTheSecondWindowPutsItFirst)
{
    DeclareTwo();
    InputEvent repaint = Event(kInputEventRepaint, 500, 500);
    DoGUIEvent(repaint, false);
    GUIWindowList* list = Windows();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->windows.size(), 2u);
    // Before any click, the window declared first is first in the list.
    EXPECT_EQ(list->windows[0]->id, 1);
    // The point lies in window 2, which spans 50 to 90 across, and outside window 1, which ends at
    // 40.
    InputEvent click = Event(kInputEventMouseDown, 60, 10);
    DoGUIEvent(click, true);
    list = Windows();
    EXPECT_EQ(list->windows[0]->id, 2);
    // The order numbers are renewed together with the move, so they match the positions in the
    // list again.
    EXPECT_EQ(list->windows[0]->order, 0);
    EXPECT_EQ(list->windows[1]->order, 1);
    EXPECT_EQ(list->focusedWindowID, 2);
}

TEST_F(GUIWindowTest, AWindowNotDeclaredInTheNextLayoutIsGoneAndFocusClears)
{
    DeclareTwo();
    InputEvent click = Event(kInputEventMouseDown, 10, 10);
    DoGUIEvent(click, true);
    // No earlier event was needed: the press brings its own layout pass, which declares the
    // windows before the press is delivered to them.
    EXPECT_EQ(Windows()->focusedWindowID, 1);
    // Changed between two events, so the next layout pass is the first one to leave window 1 out.
    m_Declare1 = false;
    InputEvent repaint = Event(kInputEventRepaint, 500, 500);
    DoGUIEvent(repaint, false);
    GUIWindowList* list = Windows();
    ASSERT_EQ(list->windows.size(), 1u);
    EXPECT_EQ(list->windows[0]->id, 2);
    // The focused window was the one removed, so focus falls to -1, meaning none, and does not
    // pass to window 2.
    EXPECT_EQ(list->focusedWindowID, -1);
}

TEST_F(GUIWindowTest, AMoveSurvivesOneDeclarationWithTheOldRectangle)
{
    // Works on display 3's state directly, without a dispatch, so the window list changes by
    // nothing but the calls below.
    GUIState& s = GetGUIState(3);
    std::function<void(GUIState&)> body = [](GUIState&) {};
    // No window has been declared here yet, and the answer is an empty rectangle. The check for ID
    // 8 below covers an unknown window in an existing list.
    EXPECT_EQ(GetWindowRect(s, 7), (Rectf{0, 0, 0, 0}));
    DoWindow(s, 7, 0, Rectf{0, 0, 10, 10}, &body, GUIContent(), nullptr, nullptr, false, false);
    EXPECT_EQ(GetWindowRect(s, 8), (Rectf{0, 0, 0, 0}));
    MoveWindow(s, 7, Rectf{5, 5, 10, 10});
    // The caller still passes the old rectangle, as a script does in the frame of the move, and
    // gets the moved one back to store.
    EXPECT_EQ(DoWindow(s, 7, 0, Rectf{0, 0, 10, 10}, &body, GUIContent(), nullptr, nullptr, false, false),
              (Rectf{5, 5, 10, 10}));
    // The move is spent after one declaration, so a caller that keeps passing the old rectangle
    // puts the window back there.
    EXPECT_EQ(DoWindow(s, 7, 0, Rectf{0, 0, 10, 10}, &body, GUIContent(), nullptr, nullptr, false, false),
              (Rectf{0, 0, 10, 10}));
    DestroyGUIWindowList(s.windows);
    // The list was made outside the dispatcher, so the test frees it and clears the pointer to
    // keep later cleanup from reaching freed memory.
    s.windows = nullptr;
}

TEST_F(GUIWindowTest, NestedAndSecondModalDeclarationsAreRefusedWithTheirErrors)
{
    GUIState& s = GetGUIState(3);
    std::function<void(GUIState&)> body = [](GUIState&) {};
    ConsoleCapture console;
    DoWindow(s, 1, 0, Rectf{0, 0, 10, 10}, &body, GUIContent(), nullptr, nullptr, false, true);
    // The refused second modal window returns the rectangle it was given, so the caller's stored
    // position is not lost.
    EXPECT_EQ(DoWindow(s, 2, 0, Rectf{1, 2, 3, 4}, &body, GUIContent(), nullptr, nullptr, false, true),
              (Rectf{1, 2, 3, 4}));
    EXPECT_NE(console.Text().find("You cannot show two modal windows at once"), std::string::npos);
    // Imitates being inside a window's function by marking the modal window as the current one.
    s.windows->current = s.windows->modal;
    // A nested declaration returns an empty rectangle instead of the caller's, unlike the refused
    // modal one above.
    EXPECT_EQ(DoWindow(s, 3, 0, Rectf{1, 2, 3, 4}, &body, GUIContent(), nullptr, nullptr, false, false),
              (Rectf{0, 0, 0, 0}));
    EXPECT_NE(console.Text().find("GUI Error: You called GUI.Window inside a another window's function. Ensure to "
                                  "call it in a OnGUI code path."),
              std::string::npos);
    s.windows->current = nullptr;
    // The accepted modal window is held apart in the list's modal member, so the ordinary windows
    // stay empty, and neither refused declaration added one.
    EXPECT_TRUE(s.windows->windows.empty());
    DestroyGUIWindowList(s.windows);
    s.windows = nullptr;
}

TEST_F(GUIWindowTest, AModalWindowTurnsOutsideMouseDownsIntoIgnore)
{
    // Starts at a value set by no event here, so a behaviour that was never called would fail the
    // check.
    int32_t seen = -1;
    Add("b").body = [&](GUIState& s)
    {
        if (s.event->type == kInputEventLayout)
            DoWindow(s, 4, 0, Rectf{0, 0, 20, 20}, &m_NoBody, GUIContent(), nullptr, nullptr, false, true);
        else
            seen = s.event->type;
    };
    InputEvent repaint = Event(kInputEventRepaint, 500, 500);
    DoGUIEvent(repaint, false);
    // The modal window covers 20 x 20 from the origin, so this press is well outside it.
    InputEvent outside = Event(kInputEventMouseDown, 100, 100);
    DoGUIEvent(outside, true);
    // The behaviour is still called for the press but sees an ignored event, so controls behind
    // the modal window cannot react to it.
    EXPECT_EQ(seen, kInputEventFresh);
}
} // namespace
