/*
 * Creates, hands out and destroys the per-display GUI states and answers the controls' questions
 * about IDs, events, focus and tooltips. CreateGUIStates has to run before a state is fetched; a
 * pushed display then decides which one GetCurrentGUIState returns. Between BeginControlIDPass and
 * EndControlIDPass, GetControlID walks the pass's records and, on key down, notes the focusable
 * neighbours of the keyboard control. The hot control and the ID counter sit in the shared state,
 * so a control held on one display affects event filtering on the others.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Input/GUIEventQueue.h"

namespace
{
// Doubles as the flag that the states exist: creation, destruction and the accessors test it.
SharedGUIState* g_SharedGUIState = nullptr;
GUIState* g_GUIStates[kGUIDisplayCount] = {};

int32_t g_DisplayStack[kGUIDisplayStackCapacity];
int g_DisplayStackTop = -1;

// The two notifications nothing in the engine raises yet: the first suspends OnGUI, the second
// resumes it.
void SuspendGUI()
{
    if (g_SharedGUIState != nullptr)
        g_SharedGUIState->suspended = 1;
}

void ResumeGUI()
{
    if (g_SharedGUIState != nullptr)
        g_SharedGUIState->suspended = 0;
}

void FreeOwnedString(core::string*& name)
{
    if (name != nullptr)
        TARVO_DELETE(name, kMemEditorGui);
    name = nullptr;
}

void FreeTooltip(UTF16String*& tooltip)
{
    if (tooltip != nullptr)
        TARVO_DELETE(tooltip, kMemEditorGui);
    tooltip = nullptr;
}

void ReplaceTooltip(UTF16String*& stored, const UTF16String* tooltip)
{
    FreeTooltip(stored);
    if (tooltip != nullptr)
        stored = TARVO_NEW(UTF16String, kMemEditorGui)(*tooltip, kMemEditorGui);
}

void NameControl(GUIState& state, const core::string& name, int32_t id)
{
    if (state.namedControls == nullptr)
        state.namedControls = TARVO_NEW(GUINamedControls, kMemEditorGui)();
    // -1 stands for a control outside any window; FocusControl later copies it into
    // focusedWindowID.
    const int32_t window =
        state.windows != nullptr && state.windows->current != nullptr ? state.windows->current->id : -1;
    state.namedControls->SetControlName(name.c_str(), id, window);
}

bool IsKeyboardFocusable(int32_t focusType)
{
    return focusType == kGUIFocusKeyboard || focusType > kGUIFocusPassive;
}

// The first record of the hint from the cursor on (the scan never wraps), else a new one.
ControlIDRecord& FindOrAddControlID(ControlIDState& ids, SharedGUIState& shared, int32_t hint, bool focusable)
{
    // With recorded hints A, B, A and the cursor at 1, asking for A matches index 2 and moves the
    // cursor to 3; B is passed over for the rest of the pass. A hint that is not found sends the
    // cursor to the end, so later requests in that pass append new records as well.
    for (size_t i = ids.cursor; i < ids.ids.size(); ++i)
    {
        if (ids.ids[i].hint == hint)
        {
            ids.cursor = static_cast<uint32_t>(i + 1);
            // ID 0 means "no control" in hotControl and keyboardControl, so a record holding it is
            // not handed out and a new one is appended.
            if (ids.ids[i].id != 0)
                return ids.ids[i];
            break;
        }
    }
    ids.ids.push_back(ControlIDRecord{hint, static_cast<int32_t>(shared.nextControlID++),
                                      static_cast<uint8_t>(focusable), Rectf{-1, -1, -1, -1}});
    ids.cursor = static_cast<uint32_t>(ids.ids.size());
    return ids.ids.back();
}

bool IsMouseClassType(int32_t t)
{
    return t == kInputEventMouseDown || t == kInputEventMouseUp || t == kInputEventMouseMove ||
           t == kInputEventMouseDrag || t == 20 || t == 21;
}
} // namespace

void CreateGUIStates()
{
    if (g_SharedGUIState != nullptr)
        return;
    g_SharedGUIState = TARVO_NEW(SharedGUIState, kMemEditorGui)();
    for (int d = 0; d < kGUIDisplayCount; ++d)
    {
        GUIState* state = TARVO_NEW(GUIState, kMemEditorGui)();
        state->shared = g_SharedGUIState;
        state->event = TARVO_NEW(InputEvent, kMemEditorGui)(d);
        state->ownsEvent = 1;
        state->displayIndex = static_cast<uint32_t>(d);
        g_GUIStates[d] = state;
    }
    GetGlobalCallbacks().registrationsOnly18.Register(&SuspendGUI);
    GetGlobalCallbacks().registrationsOnly23.Register(&ResumeGUI);
    g_DisplayStackTop = -1;
}

void DestroyGUIStates()
{
    if (g_SharedGUIState == nullptr)
        return;
    for (GUIState*& state : g_GUIStates)
    {
        // An event installed through SetNativeEvent belongs to its caller and is left alone.
        if (state->ownsEvent)
            TARVO_DELETE(state->event, kMemEditorGui);
        if (state->namedControls != nullptr)
            TARVO_DELETE(state->namedControls, kMemEditorGui);
        DestroyGUIWindowList(state->windows);
        FreeOwnedString(state->nextControlName);
        FreeTooltip(state->mouseTooltip);
        FreeTooltip(state->keyboardTooltip);
        TARVO_DELETE(state, kMemEditorGui);
        state = nullptr;
    }
    GetGlobalCallbacks().registrationsOnly18.Unregister(&SuspendGUI);
    GetGlobalCallbacks().registrationsOnly23.Unregister(&ResumeGUI);
    TARVO_DELETE(g_SharedGUIState, kMemEditorGui);
    g_SharedGUIState = nullptr;
    g_DisplayStackTop = -1;
}

bool GUIStatesExist()
{
    return g_SharedGUIState != nullptr;
}

SharedGUIState& GetSharedGUIState()
{
    TARVO_ASSERT(g_SharedGUIState != nullptr);
    return *g_SharedGUIState;
}

GUIState& GetGUIState(int display)
{
    TARVO_ASSERT(g_SharedGUIState != nullptr);
    if (display < 0 || display >= kGUIDisplayCount)
        display = 0;
    return *g_GUIStates[display];
}

bool PushCurrentDisplay(int display)
{
    // With the top at 126 the push still fits and fills index 127; the next one is refused. After
    // a refusal the caller must not pop, or the enclosing call's display would be removed.
    if (g_DisplayStackTop + 1 >= kGUIDisplayStackCapacity)
    {
        ErrorFormat("GUI Error: more than %d nested GUI displays; the nested GUI call is not run",
                    static_cast<int>(kGUIDisplayStackCapacity));
        return false;
    }
    g_DisplayStack[++g_DisplayStackTop] = display;
    return true;
}

void PopCurrentDisplay()
{
    if (g_DisplayStackTop >= 0)
        --g_DisplayStackTop;
}

int GetCurrentDisplay()
{
    return g_DisplayStackTop >= 0 ? g_DisplayStack[g_DisplayStackTop] : 0;
}

GUIState& GetCurrentGUIState()
{
    return GetGUIState(GetCurrentDisplay());
}

int32_t GetControlID(GUIState& state, int32_t hint, int32_t focusType, const Rectf* rect)
{
    // With no pass running there are no records to match, so each call takes a fresh number and a
    // pending control name stays pending.
    if (state.currentControlIDs == nullptr)
        return static_cast<int32_t>(state.shared->nextControlID++);
    ControlIDState& ids = *state.currentControlIDs;
    const int32_t type = state.event->type;
    const bool focusable = IsKeyboardFocusable(focusType);
    int32_t id = -1;
    if (type != kInputEventUsed)
    {
        ControlIDRecord* record = &FindOrAddControlID(ids, *state.shared, hint, focusable);
        id = record->id;
        if (type == kInputEventKeyDown && state.enabled != 0 && focusable)
        {
            // Example with focusable IDs 5, 6, 7 and keyboard control 6: 5 becomes first and
            // previous, 6 moves the pass to 2, 7 becomes next and moves it to 3, and last ends as
            // 7. If the keyboard control is not met, the pass stays 1 and previous ends equal to
            // last.
            if (ids.pass == 2)
            {
                ids.nextFocusable = id;
                ids.pass = 3;
            }
            else if (ids.pass == 1)
            {
                if (ids.firstFocusable == -1)
                    ids.firstFocusable = id;
                if (id == state.keyboardControl)
                {
                    ids.pass = 2;
                    ids.containsKeyboardFocus = 1;
                }
                else
                    ids.previousFocusable = id;
            }
            ids.lastFocusable = id;
        }
        // A layout event leaves the rectangle from an earlier event in place.
        if (rect != nullptr && type != kInputEventLayout && focusable)
            record->rect = *rect;
    }
    if (focusType != kGUIFocusPassive && state.nextControlName != nullptr)
    {
        NameControl(state, *state.nextControlName, id);
        FreeOwnedString(state.nextControlName);
    }
    return id;
}

void BeginControlIDPass(GUIState& state, ControlIDState& ids)
{
    state.currentControlIDs = &ids;
    state.color = state.backgroundColor = state.contentColor = ColorRGBAf(1, 1, 1, 1);
    state.enabled = 1;
    state.changed = 0;
    state.depth = 1;
    // Only the cursor goes back. The records stay, and walking them again from the start is what
    // gives repeated calls their old IDs.
    ids.cursor = 0;
    ids.firstFocusable = ids.lastFocusable = ids.previousFocusable = ids.nextFocusable = -1;
    ids.containsKeyboardFocus = 0;
    ids.pass = 1;
    state.onGUIDepth += 1;
}

void EndControlIDPass(GUIState& state)
{
    FreeOwnedString(state.nextControlName);
    // Tooltips last no longer than the pass, so GetTooltip has to be read before this point.
    FreeTooltip(state.mouseTooltip);
    FreeTooltip(state.keyboardTooltip);
    state.currentControlIDs = nullptr;
    state.onGUIDepth -= 1;
}

int32_t FilterEventType(const GUIState& state, const InputEvent& event)
{
    const int32_t t = event.type;
    if (state.enabled == 0)
        return t == kInputEventRepaint || t == kInputEventLayout || t == kInputEventUsed ? t : kInputEventFresh;
    if (state.clip.mouseInside != 0)
        return t;
    // From outside the clip, presses and releases are hidden while moves, drags and keys still get
    // through.
    if (t == kInputEventMouseDown || t == kInputEventMouseUp || t == 9 || t == 10 || t == 16)
        return kInputEventFresh;
    return t;
}

int32_t GetTypeForControl(const GUIState& state, const InputEvent& event, int32_t id)
{
    const int32_t hot = state.shared->hotControl;
    if (hot == 0)
        return FilterEventType(state, event);
    const int32_t t = event.type;
    if (t > 21)
        return t;
    const bool keyboardClass = t == kInputEventKeyDown || t == kInputEventKeyUp || t == kInputEventScrollWheel;
    // Repaint, layout and other types outside the two classes reach a control unchanged, whichever
    // control is hot and even when the GUI is disabled.
    if (!IsMouseClassType(t) && !keyboardClass)
        return t;
    if (state.enabled == 0)
        return kInputEventFresh;
    // With control 7 hot and the mouse outside the clip, a mouse up reaches 7 but becomes
    // kInputEventFresh for 8. This lets a control finish a drag that left its group.
    if (state.clip.mouseInside != 0 || id == hot)
        return t;
    if (keyboardClass && id == state.keyboardControl)
        return t;
    return kInputEventFresh;
}

void SetNextControlName(GUIState& state, const char* name)
{
    FreeOwnedString(state.nextControlName);
    if (name != nullptr)
        state.nextControlName = TARVO_NEW(core::string, kMemEditorGui)(name, kMemEditorGui);
}

core::string GetNameOfFocusedControl(const GUIState& state)
{
    if (state.namedControls == nullptr)
        return core::string();
    return state.namedControls->GetControlName(state.keyboardControl);
}

void FocusControl(GUIState& state, const char* name)
{
    const GUINamedControl* control =
        state.namedControls != nullptr && name != nullptr ? state.namedControls->FindControl(name) : nullptr;
    GUIWindowList* windows = state.windows;
    if (control != nullptr)
    {
        state.keyboardControl = control->controlID;
        // A modal window keeps window focus: with modal window 4 open, focusing a control of
        // window 2 changes keyboardControl but leaves focusedWindowID as it was.
        if (windows != nullptr && (windows->modal == nullptr || control->windowID == windows->modal->id))
            windows->focusedWindowID = control->windowID;
        return;
    }
    state.keyboardControl = 0;
    if (windows != nullptr && (windows->modal == nullptr || windows->modal->id == -1))
        windows->focusedWindowID = -1;
}

void SetNativeEvent(GUIState& state, InputEvent* event)
{
    // Without this test, setting the event the state already owns would delete it and then keep
    // the dangling pointer.
    if (state.event == event)
        return;
    if (state.ownsEvent)
    {
        TARVO_DELETE(state.event, kMemEditorGui);
        state.ownsEvent = 0;
    }
    state.event = event;
}

void SetMouseTooltip(GUIState& state, const UTF16String* tooltip)
{
    ReplaceTooltip(state.mouseTooltip, tooltip);
}

void SetKeyboardTooltip(GUIState& state, const UTF16String* tooltip)
{
    ReplaceTooltip(state.keyboardTooltip, tooltip);
}

const UTF16String* GetTooltip(const GUIState& state)
{
    // A mouse tooltip that is set but empty still wins over the keyboard one, and the answer is
    // then null. The returned pointer is the state's own copy, good until that tooltip is replaced
    // or the pass ends.
    const UTF16String* tooltip = state.mouseTooltip != nullptr ? state.mouseTooltip : state.keyboardTooltip;
    return tooltip != nullptr && tooltip->length > 0 ? tooltip : nullptr;
}
