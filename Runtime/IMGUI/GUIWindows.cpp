/*
 * Keeps a per-display list of windows and routes GUI events to them. DoWindow creates or refreshes
 * an entry with the caller's rectangle, handles and GUI state; the passes later replay that state
 * around the window's callback. BeginWindows hands an input event to one chosen window, EndWindows
 * runs the list on layout and repaint, and RepaintModalWindow draws the modal window on top
 * afterwards. A layout event drives lifetime: BeginWindows clears the used marks, declarations set
 * them, and EndWindows destroys what stayed unmarked. The script hooks are one global set shared
 * by all displays.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Input/GUIEventQueue.h"

#include <algorithm>

namespace
{
GUIWindowScriptHooks g_WindowHooks{};

constexpr const char* kWindowsSourceFile = "Runtime/IMGUI/GUIWindows";

bool RectContains(const Rectf& r, float x, float y)
{
    // The left and top edges count as inside, the right and bottom ones do not: x = 10 with width
    // 20 accepts 10 up to just under 30. Rectangles that touch therefore never both claim a point,
    // and an empty one claims none.
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

bool ContainsMouse(const Rectf& r, const InputEvent& e)
{
    return RectContains(r, e.mousePosition[0], e.mousePosition[1]);
}

void HoldHandle(ScriptingGCHandle& handle, void* object)
{
    // The old handle is let go before the new one is taken, so redeclaring a window does not pile
    // up strong handles. A null object leaves the handle empty.
    if (g_WindowHooks.release != nullptr)
        g_WindowHooks.release(handle);
    handle = ScriptingGCHandle{};
    if (g_WindowHooks.hold != nullptr && object != nullptr)
        g_WindowHooks.hold(handle, object);
}

void ReleaseHandle(ScriptingGCHandle& handle)
{
    if (g_WindowHooks.release != nullptr && handle.HasTarget())
        g_WindowHooks.release(handle);
    handle = ScriptingGCHandle{};
}

void ReleaseHandles(GUIWindow& w)
{
    ReleaseHandle(w.function);
    ReleaseHandle(w.skin);
    ReleaseHandle(w.style);
}

void DestroyWindow(GUIWindow* w)
{
    if (w == nullptr)
        return;
    ReleaseHandles(*w);
    TARVO_DELETE(w, kMemEditorGui);
}

GUIWindow* FindWindow(GUIWindowList& list, int32_t id)
{
    for (GUIWindow* w : list.windows)
        if (w->id == id)
            return w;
    // The modal window is stored outside `windows`, so a lookup by ID has to test it separately.
    if (list.modal != nullptr && list.modal->id == id)
        return list.modal;
    return nullptr;
}

void SortWindows(GUIWindowList& list)
{
    // Sorting by order and then renumbering from 0 keeps -1 free as the "bring to front" mark.
    // With A, B, C at 0, 1, 2, a click on C gives C -1; the sort yields C, A, B, renumbered 0, 1,
    // 2. Stability keeps windows that share -1 in their list order.
    std::stable_sort(list.windows.begin(), list.windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->order < b->order; });
    for (size_t i = 0; i < list.windows.size(); ++i)
        list.windows[i]->order = static_cast<int32_t>(i);
}

// The window under the event's mouse: the modal one, else the first (front to back) whose rect
// holds the mouse once the window's matrix re-expressed it. The caller restores the GUI matrix.
GUIWindow* WindowUnderMouse(GUIWindowList& list, GUIState& state)
{
    // SetMatrix adjusts the event it is given, so the tests work on a copy and the real event
    // keeps its mouse position.
    InputEvent copy(*state.event);
    if (list.modal != nullptr && ContainsMouse(list.modal->rect, copy))
        return list.modal;
    for (GUIWindow* w : list.windows)
    {
        GUIClip::SetMatrix(state.clip, copy, w->matrix);
        if (ContainsMouse(w->rect, copy))
            return w;
    }
    return nullptr;
}

GUIWindow* FindWindowForEvent(GUIWindowList& list, GUIState& state, bool noModal)
{
    GUIWindow* modal = noModal ? nullptr : list.modal;
    const int32_t type = state.event->type;
    switch (type)
    {
    case kInputEventMouseDown:
    {
        // Focus is dropped before the search, so a click outside every window leaves none focused.
        // A modal window takes the click wherever the mouse is.
        list.focusedWindowID = -1;
        GUIWindow* w = modal != nullptr ? modal : WindowUnderMouse(list, state);
        if (w != nullptr)
        {
            w->order = -1;
            list.focusedWindowID = w->id;
            SortWindows(list);
        }
        return w;
    }
    case kInputEventMouseUp:
    case kInputEventMouseMove:
    case kInputEventMouseDrag:
        if (modal != nullptr)
            return modal;
        // While a control is hot, the focused window keeps getting the mouse events, so a drag
        // goes on after the pointer has left the window's rectangle.
        if (state.shared == nullptr || state.shared->hotControl == 0)
            return WindowUnderMouse(list, state);
        return FindWindow(list, list.focusedWindowID);
    case kInputEventScrollWheel:
    case 9:
    case 10:
    case 15:
        return modal != nullptr ? modal : WindowUnderMouse(list, state);
    case kInputEventRepaint:
        // GUI code outside the windows may show hover only if no window covers the mouse and no
        // modal one is up. Null is returned because EndWindows does the drawing on repaint.
        if (state.shared != nullptr)
            state.shared->hoverAllowed = modal == nullptr && WindowUnderMouse(list, state) == nullptr ? 1 : 0;
        return nullptr;
    case kInputEventLayout:
        // Starts the mark and sweep: DoWindow sets the mark again during this layout, and
        // EndWindows destroys windows still at 0.
        for (GUIWindow* w : list.windows)
            w->used = 0;
        if (list.modal != nullptr)
            list.modal->used = 0;
        return nullptr;
    default:
        // Remaining event types have no pointer target, so they follow the focus, or go to the
        // modal window if there is one.
        return modal != nullptr ? modal : FindWindow(list, list.focusedWindowID);
    }
}

// The state CallWindow overwrites without putting it back. The passes save it once, call any
// number of windows, then restore it once.
struct SavedWindowState
{
    Matrix4x4f matrix;
    ColorRGBAf color, backgroundColor, contentColor;
    uint32_t enabled;
};

SavedWindowState SaveState(const GUIState& state)
{
    return {state.clip.userMatrix, state.color, state.backgroundColor, state.contentColor, state.enabled};
}

void RestoreState(GUIState& state, const SavedWindowState& saved)
{
    GUIClip::SetMatrix(state.clip, *state.event, saved.matrix);
    state.color = saved.color;
    state.backgroundColor = saved.backgroundColor;
    state.contentColor = saved.contentColor;
    state.enabled = saved.enabled;
}

// The window's function runs as a GUI call of its own: white tints, enabled, unchanged, depth 1 and
// one more nesting level (so the GUI functions accept the call). Afterwards the pending control name
// and both tooltips are cleared and the tints and enabled come back; what the function set does not
// outlast it.
void RunWindowFunction(GUIState& state, GUIWindow& w)
{
    const ColorRGBAf color = state.color, backgroundColor = state.backgroundColor, contentColor = state.contentColor;
    const uint32_t enabled = state.enabled;
    state.color = state.backgroundColor = state.contentColor = ColorRGBAf(1, 1, 1, 1);
    state.enabled = 1;
    state.changed = 0;
    state.depth = 1;
    // The increment and decrement must stay paired around the callback, or later GUI calls would
    // see the wrong nesting level.
    ++state.onGUIDepth;
    g_WindowHooks.callFunction(state, w);
    --state.onGUIDepth;
    SetNextControlName(state, nullptr);
    SetMouseTooltip(state, nullptr);
    SetKeyboardTooltip(state, nullptr);
    state.color = color;
    state.backgroundColor = backgroundColor;
    state.contentColor = contentColor;
    state.enabled = enabled;
}

// Runs one window for the current event: loads the state stored at its declaration, draws its
// frame on repaint, then calls its function inside its own clip and control ID pass. The matrix
// and tints stay changed on return, so callers must restore them.
void CallWindow(GUIState& state, GUIWindowList& list, GUIWindow& w)
{
    InputEvent& e = *state.event;
    state.color = w.color;
    state.backgroundColor = w.backgroundColor;
    state.contentColor = w.contentColor;
    state.enabled = w.enabled;
    GUIClip::SetMatrix(state.clip, e, w.matrix);
    // While this is set, DoWindow refuses declarations, which keeps a window function from
    // changing the list that a pass is walking.
    list.current = &w;
    const bool repaint = e.type == kInputEventRepaint;
    if (repaint && ContainsMouse(w.rect, e))
        state.mouseUsed = 1;
    const uint32_t savedFocusAllowed = state.keyboardFocusAllowed;
    const bool focused = list.focusedWindowID == w.id;
    // The frame is drawn with keyboard focus only if it was allowed before and the window is
    // focused; the function needs just the latter. With a saved value of 0 and a focused window,
    // the flag is 0 for the frame, 1 in the function and 0 again at the end.
    state.keyboardFocusAllowed = savedFocusAllowed != 0 && focused ? 1 : 0;
    if (repaint && g_WindowHooks.styleOf != nullptr)
        if (const GUIStyle* style = g_WindowHooks.styleOf(w.style))
            style->Draw(state, w.rect, w.title, ContainsMouse(w.rect, e), false, focused, false);
    Vector2f scroll(0, 0);
    GUIClip::Push(state.clip, e, w.rect, scroll, Vector2f(0, 0), false);
    ControlIDState* previousIDs = state.currentControlIDs;
    // Control IDs come from the window's own state, so they do not mix with those of the
    // surrounding GUI code, whose state is put back after the pass.
    BeginControlIDPass(state, w.controlIDs);
    state.keyboardFocusAllowed = focused ? 1 : 0;
    if (g_WindowHooks.callFunction != nullptr && w.function.HasTarget())
        RunWindowFunction(state, w);
    EndControlIDPass(state);
    state.currentControlIDs = previousIDs;
    GUIClip::Pop(state.clip, *state.event);
    list.current = nullptr;
    state.keyboardFocusAllowed = savedFocusAllowed;
}
} // namespace

GUIWindowScriptHooks SetGUIWindowScriptHooks(const GUIWindowScriptHooks& hooks)
{
    // The former hooks are returned so that a caller can reinstall them later.
    const GUIWindowScriptHooks previous = g_WindowHooks;
    g_WindowHooks = hooks;
    NoteSeamInstalled("SetGUIWindowScriptHooks", hooks.callFunction != nullptr);
    return previous;
}

const GUIWindowScriptHooks& GetGUIWindowScriptHooks()
{
    return g_WindowHooks;
}

Rectf DoWindow(GUIState& state, int32_t id, int32_t instanceID, const Rectf& rect, void* function,
               const GUIContent& title, void* style, void* skin, bool windowFlag, bool isModal)
{
    // The list is created by the first declaration; until then the passes return early.
    if (state.windows == nullptr)
        state.windows = TARVO_NEW(GUIWindowList, kMemEditorGui)();
    GUIWindowList& list = *state.windows;
    if (list.current != nullptr)
    {
        ErrorString("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI "
                    "code path.");
        return Rectf{0, 0, 0, 0};
    }
    // The ID alone identifies a window. Two declarations with the same ID share one entry, and the
    // later one's title, handles and state remain.
    GUIWindow* w = FindWindow(list, id);
    if (w == nullptr)
    {
        if (isModal && list.modal != nullptr)
        {
            LogMessage("You cannot show two modal windows at once", 0, kWindowsSourceFile, 0, kLogModeError, 0);
            return rect;
        }
        w = TARVO_NEW(GUIWindow, kMemEditorGui)();
        w->id = id;
        w->instanceID = instanceID;
        w->order = -1;
        if (isModal)
            list.modal = w;
        else
        {
            list.windows.push_back(w);
            list.dirty = 1;
        }
    }
    else if (isModal && list.modal != w)
    {
        // An ordinary window can become modal if the slot is free. It must leave `windows` then,
        // since an entry held in both places would be called twice and freed twice.
        if (list.modal == nullptr)
        {
            list.windows.erase(std::find(list.windows.begin(), list.windows.end(), w));
            list.modal = w;
            list.dirty = 1;
        }
        else
            LogMessage("Attempting to show modal windows at once; the newer windows will not be modal", 0,
                       kWindowsSourceFile, 0, kLogModeError, 0);
    }
    // A scripted move wins over the next declaration. After MoveWindow sets x = 50, a DoWindow
    // call passing x = 10 still answers 50 and clears the mark; the declaration after that is
    // taken as passed, so callers should feed the answer back in.
    if (w->moved)
        w->moved = 0;
    else
        w->rect = rect;
    w->title.text.CopyFrom(title.text.data, title.text.length);
    w->title.tooltip.CopyFrom(title.tooltip.data, title.tooltip.length);
    w->title.image = title.image;
    HoldHandle(w->function, function);
    HoldHandle(w->skin, skin);
    HoldHandle(w->style, style);
    w->used = 1;
    w->enabled = state.enabled != 0 ? 1 : 0;
    w->color = state.color;
    w->backgroundColor = state.backgroundColor;
    w->contentColor = state.contentColor;
    w->matrix = state.clip.userMatrix;
    w->windowFlag = windowFlag ? 1 : 0;
    return w->rect;
}

void MoveWindow(GUIState& state, int32_t id, const Rectf& rect)
{
    if (state.windows == nullptr)
        return;
    GUIWindow* w = FindWindow(*state.windows, id);
    if (w == nullptr || w->rect == rect)
        return;
    w->rect = rect;
    w->moved = 1;
}

Rectf GetWindowRect(const GUIState& state, int32_t id)
{
    if (state.windows == nullptr)
        return Rectf{0, 0, 0, 0};
    const GUIWindow* w = FindWindow(*state.windows, id);
    return w != nullptr ? w->rect : Rectf{0, 0, 0, 0};
}

void BeginWindows(GUIState& state, bool pushClip, bool noModal)
{
    if (state.windows == nullptr)
        return;
    GUIWindowList& list = *state.windows;
    const SavedWindowState saved = SaveState(state);
    if (pushClip)
        GUIClip::BeginOnGUI(state.clip, *state.event);
    if (list.dirty)
        SortWindows(list);
    // With hooks installed, a window whose handles have been released is skipped until it is
    // declared again.
    if (GUIWindow* w = FindWindowForEvent(list, state, noModal))
        if (w->function.HasTarget() || g_WindowHooks.hold == nullptr)
            CallWindow(state, list, *w);
    // The modal window has had its turn, so pointer events are now retyped to keep the GUI behind
    // it from reacting. Mouse up, move and drag pass through while a control is hot, so that
    // control can still finish its drag.
    if (list.modal != nullptr)
    {
        InputEvent& e = *state.event;
        const bool hot = state.shared != nullptr && state.shared->hotControl != 0;
        if (e.type == kInputEventMouseDown || e.type == kInputEventScrollWheel ||
            (!hot &&
             (e.type == kInputEventMouseUp || e.type == kInputEventMouseMove || e.type == kInputEventMouseDrag)))
            e.type = kInputEventFresh;
    }
    RestoreState(state, saved);
    if (pushClip)
        GUIClip::EndOnGUI(state.clip, *state.event);
}

void EndWindows(GUIState& state, bool noModal)
{
    if (state.windows == nullptr)
        return;
    GUIWindowList& list = *state.windows;
    const SavedWindowState saved = SaveState(state);
    // The type is read once up front because a window function may change the event, while the
    // final release below depends on the type the pass began with.
    const int32_t type = state.event->type;
    if (type == kInputEventRepaint)
    {
        GUIWindow* top = list.modal != nullptr ? list.modal : WindowUnderMouse(list, state);
        // Walks from back to front so nearer windows paint over farther ones; three windows are
        // visited as 2, 1, 0. Only the top one under the mouse may show hover. The modal window is
        // left to RepaintModalWindow.
        for (size_t i = list.windows.size(); i-- > 0;)
        {
            GUIWindow* w = list.windows[i];
            if (state.shared != nullptr)
                state.shared->hoverAllowed = w == top && list.modal == nullptr ? 1 : 0;
            CallWindow(state, list, *w);
        }
        if (state.shared != nullptr)
            state.shared->hoverAllowed = list.modal != nullptr && !noModal ? 0 : 1;
    }
    else if (type == kInputEventLayout)
    {
        // Going backwards keeps the indices still to be visited valid after an erase.
        for (size_t i = list.windows.size(); i-- > 0;)
            if (list.windows[i]->used == 0)
            {
                DestroyWindow(list.windows[i]);
                list.windows.erase(list.windows.begin() + static_cast<std::ptrdiff_t>(i));
                list.dirty = 1;
            }
        // The focused window may just have been destroyed, so an ID that no longer resolves is
        // reset.
        if (FindWindow(list, list.focusedWindowID) == nullptr)
            list.focusedWindowID = -1;
        if (list.modal != nullptr && !noModal && list.modal->used == 0)
        {
            DestroyWindow(list.modal);
            list.modal = nullptr;
            if (FindWindow(list, list.focusedWindowID) == nullptr)
                list.focusedWindowID = -1;
        }
        // Runs after the removals and before the calls, so new windows are already in front when
        // the layout functions run.
        if (list.dirty)
            SortWindows(list);
        if (list.modal != nullptr && !noModal)
            CallWindow(state, list, *list.modal);
        for (size_t i = 0; i < list.windows.size(); ++i)
            CallWindow(state, list, *list.windows[i]);
    }
    RestoreState(state, saved);
    // A layout event keeps the handles, because BeginWindows needs the functions on the following
    // event before they are declared again. With a modal window up, the release is left to
    // RepaintModalWindow, which still has to call it.
    if (type != kInputEventLayout && (noModal || list.modal == nullptr))
        ReleaseWindowHandles(&list);
}

void RepaintModalWindow(GUIState& state)
{
    if (state.windows == nullptr)
        return;
    GUIWindowList& list = *state.windows;
    if (state.event->type == kInputEventRepaint)
    {
        if (state.shared != nullptr)
            state.shared->hoverAllowed = 1;
        if (list.modal != nullptr)
            CallWindow(state, list, *list.modal);
    }
    if (list.modal == nullptr || state.event->type != kInputEventLayout)
        ReleaseWindowHandles(&list);
}

GUIWindow* FindFocusedWindow(GUIState& state)
{
    return state.windows != nullptr ? FindWindow(*state.windows, state.windows->focusedWindowID) : nullptr;
}

void ReleaseWindowHandles(GUIWindowList* list)
{
    if (list == nullptr)
        return;
    // Only the handles go; the windows keep their place, rectangle and focus until the next
    // declaration fills the handles again.
    for (GUIWindow* w : list->windows)
        ReleaseHandles(*w);
    if (list->modal != nullptr)
        ReleaseHandles(*list->modal);
}

void DestroyGUIWindowList(GUIWindowList* list)
{
    if (list == nullptr)
        return;
    for (GUIWindow* window : list->windows)
        DestroyWindow(window);
    // The modal window is not in `windows` and needs its own call, which accepts null.
    DestroyWindow(list->modal);
    TARVO_DELETE(list, kMemEditorGui);
}
