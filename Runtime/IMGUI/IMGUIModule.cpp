/*
 * Feeds queued input events and per-display repaints to the linked OnGUI behaviours and keeps the
 * GUI state that must survive between events. DispatchQueuedGUIEvents and RepaintGUIForDisplay
 * both go through DoGUIEvent, which moves a display's saved focus and windows into the GUIState,
 * runs DispatchEvent and moves them out again. DispatchEvent reaches the behaviours through their
 * call tables, while DoOnGUI brackets a single script call with clip and control-ID handling. The
 * event functions do nothing until InitIMGUIModule has created g_Dispatcher.
 */
#include "Runtime/IMGUI/IMGUIModule.h"

#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <algorithm>

namespace
{
// Zeroed, so each hook is null until SetOnGUIScriptHooks runs; callers test the pointer before
// they use it. Module clean-up leaves the hooks installed.
OnGUIScriptHooks g_OnGUIHooks{};

// A behaviour's control IDs between events.
struct ControlIDCache final : OnGUILayoutCache
{
    ControlIDState ids;
};

// The cache carries a pointer to this function, so its holder can free it without knowing the
// derived type. The memory label is the one IDsOf allocates with.
void DestroyControlIDCache(OnGUILayoutCache* cache)
{
    TARVO_DELETE(static_cast<ControlIDCache*>(cache), kMemEditorGui);
}

// Makes the cache on first use and stores it through the reference, so later calls with the same
// slot find the same IDs. The cast relies on a non-null slot having been filled here.
ControlIDState& IDsOf(OnGUILayoutCache*& cache)
{
    if (cache == nullptr)
    {
        auto* made = TARVO_NEW(ControlIDCache, kMemEditorGui)();
        made->destroy = &DestroyControlIDCache;
        cache = made;
    }
    return static_cast<ControlIDCache*>(cache)->ids;
}

// What a display keeps between events. During a dispatch the two pointers are held by the GUIState
// instead and are null here.
struct DisplaySaved
{
    int32_t keyboardControl = 0;
    uint32_t keyboardFocusAllowed = 1;
    GUIWindowList* windows = nullptr;
    GUINamedControls* namedControls = nullptr;
};

// A copy of what a node says about its behaviour, so a pass can go on after the node has been
// unlinked. The instance ID is checked again before each call.
struct DepthEntry
{
    int32_t depth;
    void* behaviour;
    int32_t instanceID;
    const OnGUIBehaviourCalls* calls;
};

struct OnGUIDispatcher
{
    OnGUIListNode behaviours; // the head
    uint8_t mouseUsed = 0;
    dynamic_array<DepthEntry> depthList{kMemEditorGui};
    float lastInputTime[kGUIDisplayCount] = {};
    // Copies, so a repaint still has the newest event's mouse position after the queue has erased
    // that event.
    InputEvent lastEvent[kGUIDisplayCount];
    DisplaySaved saved[kGUIDisplayCount];

    OnGUIDispatcher()
    {
        // An empty list is a head that points at itself, which spares null tests when nodes are
        // linked at either end.
        behaviours.prev = behaviours.next = &behaviours;
        for (int d = 0; d < kGUIDisplayCount; ++d)
            lastEvent[d] = InputEvent(d);
    }
    bool Empty() const { return behaviours.next == &behaviours; }
};

OnGUIDispatcher* g_Dispatcher = nullptr;

// An ID of 0 passes without a lookup, so a node that names no object still runs.
bool IsAlive(int32_t instanceID)
{
    return instanceID == 0 || InstanceIDToObjectNoLoad(instanceID) != nullptr;
}

// A behaviour that is gone or has no call function returns false, which the dispatcher reads as
// "event not used", so the event goes on to the next one.
bool RunEntry(const DepthEntry& e, int32_t layoutFlag, int32_t display)
{
    if (!IsAlive(e.instanceID) || e.calls == nullptr || e.calls->call == nullptr)
        return false;
    return e.calls->call(e.behaviour, layoutFlag, 0, display);
}

ControlIDState* IDsOfEntry(const DepthEntry& e)
{
    if (!IsAlive(e.instanceID) || e.calls == nullptr || e.calls->cache == nullptr)
        return nullptr;
    OnGUILayoutCache* cache = e.calls->cache(e.behaviour);
    return cache != nullptr ? &static_cast<ControlIDCache*>(cache)->ids : nullptr;
}

// Picks the control that Tab moves to: first the neighbour inside the candidate that has the
// focus, then the nearest candidate with a focusable control, wrapping around. In the candidates
// -1 means no such control; a result of 0 means no control gets the focus.
int32_t ComputeNextKeyboardControl(const dynamic_array<ControlIDState*>& candidates, bool forward)
{
    const int n = static_cast<int>(candidates.size());
    if (n == 0)
        return 0;
    int r = -1;
    for (int i = 0; i < n; ++i)
        if (candidates[size_t(i)]->containsKeyboardFocus)
        {
            r = i;
            break;
        }
    if (forward)
    {
        if (r >= 0 && candidates[size_t(r)]->nextFocusable != -1)
            return candidates[size_t(r)]->nextFocusable;
        // With three candidates and the focus at the end of index 2, start is (2 + 1) % 3 = 0 and
        // the search runs 0, 1, 2. The focused candidate comes last, so a lone candidate wraps to
        // its own first control.
        const int start = r >= 0 ? (r + 1) % n : 0;
        for (int k = 0; k < n; ++k)
        {
            const ControlIDState* c = candidates[size_t((start + k) % n)];
            if (c->firstFocusable != -1)
                return c->firstFocusable;
        }
        return 0;
    }
    if (r >= 0 && candidates[size_t(r)]->previousFocusable != -1)
        return candidates[size_t(r)]->previousFocusable;
    // Adding n keeps the remainder from going negative: for r = 0 and n = 3 start is 2, and the
    // search runs 2, 1, 0. Without a focus it begins at the last candidate.
    const int start = r >= 0 ? (r - 1 + n) % n : n - 1;
    for (int k = 0; k < n; ++k)
    {
        const ControlIDState* c = candidates[size_t((start - k + n) % n)];
        if (c->lastFocusable != -1)
            return c->lastFocusable;
    }
    return 0;
}

// The pointers are cleared at the source so the windows and names have one holder at a time.
void MoveSavedIn(GUIState& s, DisplaySaved& saved)
{
    s.keyboardControl = saved.keyboardControl;
    s.namedControls = saved.namedControls;
    s.windows = saved.windows;
    s.keyboardFocusAllowed = saved.keyboardFocusAllowed;
    saved.namedControls = nullptr;
    saved.windows = nullptr;
}

// Must follow each MoveSavedIn before the next one; otherwise that call would overwrite the
// state's pointers and the window list would be lost.
void MoveSavedOut(GUIState& s, DisplaySaved& saved)
{
    saved.keyboardControl = s.keyboardControl;
    saved.namedControls = s.namedControls;
    saved.windows = s.windows;
    saved.keyboardFocusAllowed = s.keyboardFocusAllowed;
    s.namedControls = nullptr;
    s.windows = nullptr;
}

// The windows need a clip bracket of their own here, because DoOnGUI closes its bracket and
// empties the clip stack before it returns.
void RunWindowsPass(GUIState& s, bool noModal)
{
    GUIClip::BeginOnGUI(s.clip, *s.event);
    EndWindows(s, noModal);
    GUIClip::EndOnGUI(s.clip, *s.event);
}

// Runs one event in stages: behaviours without layout while collecting, a layout pass over the
// rest, then the repaint or input pass in depth order, and Tab navigation last. It works on the
// state's own event, of which DoGUIEvent hands only the type back to the caller.
void DispatchEvent(OnGUIDispatcher& dispatcher, GUIState& s, int32_t d, bool isInput)
{
    InputEvent& e = *s.event;
    // Moves the mouse far off the screen while the lock reads 1, so controls do not react to a
    // position under a locked cursor.
    if (ScreenManager* screen = GetScreenManagerPtr())
        if (screen->GetLockCursor() == 1)
            e.mousePosition[0] = e.mousePosition[1] = -10000.0f;
    int tab = 0;
    // Character 9 is the tab character, and modifier bit 0 reverses the direction. This is settled
    // before any behaviour runs, since a handler can change the event.
    if (e.type == kInputEventKeyDown && (e.character == 9 || e.character == 25))
        tab = (e.modifiers & 1) != 0 ? -1 : 1;

    // Collect over a copy of the list: behaviours added meanwhile wait for the next event, one
    // unlinked before its turn is skipped.
    dynamic_array<OnGUIListNode*> members(kMemTempAlloc);
    for (OnGUIListNode* n = dispatcher.behaviours.next; n != &dispatcher.behaviours; n = n->next)
        members.push_back(n);
    dynamic_array<DepthEntry> layoutEntries(kMemTempAlloc);
    bool used = false;
    for (OnGUIListNode* node : members)
    {
        if (!node->IsLinked() || node->calls == nullptr)
            continue;
        const OnGUIBehaviourCalls& calls = *node->calls;
        // One bit per display: a mask of 5 means displays 0 and 2, so for d = 2 the test 5 & 4
        // lets the behaviour run. Without a mask function the behaviour is on display 0 only.
        const int32_t mask = calls.displayMask != nullptr ? calls.displayMask(node->behaviour) : 1;
        if ((mask & (1 << d)) == 0)
            continue;
        const DepthEntry entry{0, node->behaviour, node->instanceID, node->calls};
        // Behaviours that opt out of layout run right here in list order, ahead of the others and
        // without regard to depth, until one uses the event. A missing function counts as wanting
        // layout.
        if (calls.useGUILayout == nullptr || calls.useGUILayout(node->behaviour))
            layoutEntries.push_back(entry);
        else if (!used)
            used = RunEntry(entry, 0, d);
    }
    const bool modal = s.windows != nullptr && s.windows->modal != nullptr;
    // Cleared even when no entry follows, so behaviour pointers from an earlier event are not run
    // again.
    dispatcher.depthList.clear();
    if (!layoutEntries.empty())
    {
        // The event poses as a layout event for this pass and gets its type back afterwards. If a
        // behaviour above has already used it, the restored type is still "used".
        const int32_t savedType = e.type;
        e.type = kInputEventLayout;
        BeginWindows(s, true, !modal);
        for (DepthEntry& entry : layoutEntries)
        {
            RunEntry(entry, 1, d);
            // Read straight after the call, before the next behaviour can set another depth.
            entry.depth = s.depth;
            dispatcher.depthList.push_back(entry);
        }
        RunWindowsPass(s, !modal);
        // Smaller depths are in front, and the stable sort keeps list order among equals.
        // Behaviours A, B, C with depths 1, 0, 0 become B, C, A: input visits them in that order,
        // repaint in reverse.
        std::stable_sort(dispatcher.depthList.begin(), dispatcher.depthList.end(),
                         [](const DepthEntry& a, const DepthEntry& b) { return a.depth < b.depth; });
        e.type = savedType;
    }
    dynamic_array<DepthEntry>& list = dispatcher.depthList;
    if (!isInput)
    {
        s.mouseUsed = 0;
        dispatcher.mouseUsed = 0;
        BeginWindows(s, true, !modal);
        // Back to front; the windows right after the last node of depth 1 or more (or the last node).
        bool windowsDrawn = false;
        for (size_t i = list.size(); i-- > 0;)
        {
            RunEntry(list[i], 1, d);
            // For sorted depths -1, 0, 2, 3 the entries 3 and 2 are drawn, then the windows since
            // the next depth is 0, then 0 and -1 on top. If all depths are 1 or more, i == 0 draws
            // the windows last.
            if (!windowsDrawn && (i == 0 || list[i - 1].depth < 1))
            {
                RunWindowsPass(s, !modal);
                windowsDrawn = true;
            }
        }
        // Painted after all entries and ordinary windows, so it ends up on top.
        if (modal)
        {
            GUIClip::BeginOnGUI(s.clip, e);
            RepaintModalWindow(s);
            GUIClip::EndOnGUI(s.clip, e);
        }
    }
    else
    {
        // Carries the flag over from earlier input events; the |= below can only add to it, and
        // the next repaint clears it.
        s.mouseUsed = dispatcher.mouseUsed;
        // Kept because a control that takes the event changes e.type, while the checks after the
        // loop need to know that it was a press or release.
        const int32_t inputType = e.type;
        if (!used && e.type != kInputEventUsed && !list.empty())
        {
            // The windows take the event once: before the first node of depth 1 or more, else
            // before the last node (before the first while a modal window is up).
            size_t windowsAt = list.size() - 1;
            if (modal)
                windowsAt = 0;
            else
                for (size_t i = 0; i < list.size(); ++i)
                    if (list[i].depth >= 1)
                    {
                        windowsAt = i;
                        break;
                    }
            // Depths 0, 0, 1, 2 give windowsAt = 2: two behaviours see the event first, then the
            // windows, then the other two. With depths 0, 0 it is 1.
            for (size_t i = 0; i < list.size(); ++i)
            {
                if (i == windowsAt)
                {
                    BeginWindows(s, true, !modal);
                    if (e.type == kInputEventUsed)
                    {
                        used = true;
                        break;
                    }
                }
                // DoOnGUI returns false for a failed call even if the event was already marked
                // used, so the type is tested as well.
                used = RunEntry(list[i], 1, d) || e.type == kInputEventUsed;
                if (i == windowsAt)
                    EndWindows(s, !modal);
                if (used)
                    break;
            }
        }
        // A press that nothing took drops the keyboard focus; a release does not.
        if (inputType == kInputEventMouseDown && !used)
            s.keyboardControl = 0;
        if (inputType == kInputEventMouseDown || inputType == kInputEventMouseUp)
            s.mouseUsed |= used ? 1u : 0u;
    }
    // A control that consumes the key keeps it, so the focus moves only when nobody used the
    // event.
    if (tab != 0 && !used && e.type != kInputEventUsed && !list.empty())
    {
        dynamic_array<ControlIDState*> candidates(kMemTempAlloc);
        // A focused window is the only candidate, so Tab cycles inside it. Otherwise the
        // behaviours are candidates in depth order, front to back.
        if (GUIWindow* focused = FindFocusedWindow(s))
            candidates.push_back(&focused->controlIDs);
        else
            for (const DepthEntry& entry : list)
                if (ControlIDState* ids = IDsOfEntry(entry))
                    candidates.push_back(ids);
        s.keyboardControl = ComputeNextKeyboardControl(candidates, tab == 1);
    }
}

class IMGUIModule final : public IIMGUI
{
  public:
    bool DoOnGUI(int32_t display, OnGUILayoutCache*& cache, int32_t layoutFlag, int32_t skinIndex, const void* method,
                 int32_t instanceID) override;
    void AddOnGUIBehaviour(OnGUIListNode& node) override
    {
        if (g_Dispatcher == nullptr || &node == &g_Dispatcher->behaviours)
            return;
        // Taking the node out first means that adding it again moves it to the end instead of
        // linking it twice.
        node.Unlink();
        OnGUIListNode& head = g_Dispatcher->behaviours;
        node.prev = head.prev;
        node.next = &head;
        // Has to come before head.prev is overwritten, as it still needs the old last node.
        head.prev->next = &node;
        head.prev = &node;
    }
    const void* GetGUIStyleClass() override
    {
        return g_OnGUIHooks.styleClass != nullptr ? g_OnGUIHooks.styleClass() : nullptr;
    }
    // The result is a bit mask, so the fallback 1 stands for display 0 alone.
    int32_t GetOnGUITargetDisplays(const void* klass) override
    {
        if (klass == nullptr || g_OnGUIHooks.targetDisplays == nullptr)
            return 1;
        return g_OnGUIHooks.targetDisplays(klass);
    }
    void StyleToData(const void* style, GUIStyleData& out) override
    {
        const GUIStyle& s = *static_cast<const GUIStyle*>(style);
        out.name = core::string(s.name.c_str());
        for (int i = 0; i < kGUIStyleStateCount; ++i)
            out.states[i] = {s.states[i].background, s.states[i].textColor};
        for (int i = 0; i < kGUIStyleOffsetCount; ++i)
            out.offsets[i] = {s.offsets[i].left, s.offsets[i].right, s.offsets[i].top, s.offsets[i].bottom};
        out.font = s.font;
        out.fontSize = s.fontSize;
        out.fontStyle = s.fontStyle;
        out.alignment = s.alignment;
        out.wordWrap = s.wordWrap != 0;
        out.richText = s.richText != 0;
        out.clipping = s.clipping;
        out.imagePosition = s.imagePosition;
        out.contentOffset = s.contentOffset;
        out.fixedWidth = s.fixedWidth;
        out.fixedHeight = s.fixedHeight;
        out.stretchWidth = s.stretchWidth != 0;
        out.stretchHeight = s.stretchHeight != 0;
    }
    // Writes the same fields that StyleToData reads, so a field added to one belongs in the other
    // too. Flags come back as 0 or 1, whatever non-zero value they had before.
    void DataToStyle(const GUIStyleData& d, void* style) override
    {
        GUIStyle& s = *static_cast<GUIStyle*>(style);
        s.name = core::string(d.name.c_str(), kMemEditorGui);
        for (int i = 0; i < kGUIStyleStateCount; ++i)
            s.states[i] = {d.states[i].background, d.states[i].textColor};
        for (int i = 0; i < kGUIStyleOffsetCount; ++i)
            s.offsets[i] = {d.offsets[i].left, d.offsets[i].right, d.offsets[i].top, d.offsets[i].bottom};
        s.font = d.font;
        s.fontSize = d.fontSize;
        s.fontStyle = d.fontStyle;
        s.SetAlignment(d.alignment, true);
        s.wordWrap = d.wordWrap ? 1 : 0;
        s.richText = d.richText ? 1 : 0;
        s.clipping = d.clipping;
        s.imagePosition = d.imagePosition;
        s.contentOffset = d.contentOffset;
        s.fixedWidth = d.fixedWidth;
        s.fixedHeight = d.fixedHeight;
        s.stretchWidth = d.stretchWidth ? 1 : 0;
        s.stretchHeight = d.stretchHeight ? 1 : 0;
    }
};

// Non-null marks the module as started, which makes a second start-up or clean-up do nothing.
IMGUIModule* g_Module = nullptr;

void StartIMGUIModule(ModuleRegistry&)
{
    InitIMGUIModule();
}

void SecondaryIMGUIModule(ModuleRegistry&) {}

void StopIMGUIModule(ModuleRegistry&)
{
    CleanupIMGUIModule();
}

void GUIDisplayHook(int displayIndex, bool)
{
    RepaintGUIForDisplay(displayIndex);
}
} // namespace

// The runner of one OnGUI call: whatever the method and its handlers do, the clip stack is emptied
// and the control-ID pass ends.
bool IMGUIModule::DoOnGUI(int32_t display, OnGUILayoutCache*& cache, int32_t layoutFlag, int32_t skinIndex,
                          const void* method, int32_t instanceID)
{
    // Comes before anything is begun, because this return skips the matching end calls.
    if (!GUIStatesExist() || GetSharedGUIState().suspended)
        return false;
    GUIState& s = GetGUIState(display);
    ControlIDState& ids = IDsOf(cache);
    BeginControlIDPass(s, ids);
    GUIClip::BeginOnGUI(s.clip, *s.event);
    const OnGUIOutcome outcome = g_OnGUIHooks.runOnGUI != nullptr
                                     ? g_OnGUIHooks.runOnGUI(method, instanceID, layoutFlag, skinIndex)
                                     : kOnGUIReturned;
    // A call that did not return normally can leave its own clips on the stack. Cutting it to one
    // entry leaves the outermost clip for EndOnGUI.
    if (outcome != kOnGUIReturned)
        GUIClip::Resize(s.clip, 1);
    GUIClip::EndOnGUI(s.clip, *s.event);
    GUIClip::Resize(s.clip, 0);
    EndControlIDPass(s);
    // A failed call reports the event as unused, whereas an orderly exit still reports what the
    // controls did with it.
    if (outcome == kOnGUIFailed)
        return false;
    return s.event->type == kInputEventUsed;
}

// Returns the previous hooks so a caller can put them back later.
OnGUIScriptHooks SetOnGUIScriptHooks(const OnGUIScriptHooks& hooks)
{
    const OnGUIScriptHooks previous = g_OnGUIHooks;
    g_OnGUIHooks = hooks;
    NoteSeamInstalled("SetOnGUIScriptHooks", hooks.runOnGUI != nullptr);
    return previous;
}

void RegisterIMGUIModule()
{
    ModuleRegistry& registry = GetModuleRegistry();
    registry.moduleStartup.Register(&StartIMGUIModule);
    registry.moduleSecondary.Register(&SecondaryIMGUIModule);
    registry.moduleShutdown.Register(&StopIMGUIModule);
}

void InitIMGUIModule()
{
    if (g_Module != nullptr)
        return;
    g_Module = TARVO_NEW(IMGUIModule, kMemEditorGui)();
    SetIMGUIModule(g_Module);
    PlayerLoopStepTable& table = GetPlayerLoopStepTable();
    table.steps[kStepGUIInputEvents] = &DispatchQueuedGUIEvents;
    table.hooks.guiDisplay = &GUIDisplayHook;
    g_Dispatcher = TARVO_NEW(OnGUIDispatcher, kMemEditorGui)();
    CreateGUIStates();
}

void CleanupIMGUIModule()
{
    if (g_Module == nullptr)
        return;
    // Runs first, while the GUI states and the module still exist.
    if (g_OnGUIHooks.releaseStatics != nullptr)
        g_OnGUIHooks.releaseStatics();
    DestroyGUIStates();
    // Between events the windows and names lie in these slots and not in the GUI states, so they
    // are freed separately.
    for (DisplaySaved& saved : g_Dispatcher->saved)
    {
        DestroyGUIWindowList(saved.windows);
        if (saved.namedControls != nullptr)
            TARVO_DELETE(saved.namedControls, kMemEditorGui);
    }
    // Members keep their nodes; they only leave the list.
    while (!g_Dispatcher->Empty())
        g_Dispatcher->behaviours.next->Unlink();
    TARVO_DELETE(g_Dispatcher, kMemEditorGui);
    g_Dispatcher = nullptr;
    PlayerLoopStepTable& table = GetPlayerLoopStepTable();
    // Only an entry that still points at this module's function is cleared, so one that somebody
    // else has installed since then stays.
    if (table.steps[kStepGUIInputEvents] == &DispatchQueuedGUIEvents)
        table.steps[kStepGUIInputEvents] = nullptr;
    if (table.hooks.guiDisplay == &GUIDisplayHook)
        table.hooks.guiDisplay = nullptr;
    if (GetIMGUIModule() == g_Module)
        SetIMGUIModule(nullptr);
    TARVO_DELETE(g_Module, kMemEditorGui);
    g_Module = nullptr;
}

void DispatchQueuedGUIEvents()
{
    if (g_Dispatcher == nullptr)
        return;
    GUIEventQueue& queue = GetInputEventQueue();
    // Recorded before the loop below skips mouse moves and erases used events. A display with
    // nothing queued keeps its older record.
    for (int d = 0; d < kGUIDisplayCount; ++d)
        if (InputEvent* newest = queue.FindLastForDisplay(d))
            g_Dispatcher->lastEvent[d] = *newest;
    dynamic_array<size_t> usedEvents(kMemTempAlloc);
    // The size is read again each round, so an event that a handler appends is dispatched in this
    // same call.
    for (size_t j = 0; j < queue.Size(); ++j)
    {
        InputEvent e(queue.Get(j));
        // The display range is checked here because the index goes straight into lastInputTime.
        if (e.type == kInputEventMouseMove || e.displayIndex < 0 || e.displayIndex >= kGUIDisplayCount)
            continue;
        if (e.type == kInputEventMouseDown || e.type == kInputEventMouseUp || e.type == kInputEventKeyDown)
            if (TimeManager* time = GetTimeManagerPtr())
            {
                // The text cursor's blink restarts from the last press, release or key.
                const float now = static_cast<float>(time->GetRealtimeSinceStartup());
                g_Dispatcher->lastInputTime[e.displayIndex] = now;
                GetGUIState(e.displayIndex).cursorFlashOffset = now;
            }
        DoGUIEvent(e, true);
        if (e.type == kInputEventUsed)
            usedEvents.push_back(j);
    }
    // Erasing from the back keeps the remaining indices valid: for used events 1 and 3, removing 1
    // first would shift event 3 to index 2.
    for (size_t i = usedEvents.size(); i-- > 0;)
        queue.Erase(usedEvents[i]);
}

void RepaintGUIForDisplay(int32_t display)
{
    if (g_Dispatcher == nullptr || display < 0 || display >= kGUIDisplayCount)
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->textFieldHasFocus = false;
    // The repaint borrows the mouse position and modifiers of the newest event. The type is
    // changed on a copy, so the record keeps its own.
    InputEvent e(g_Dispatcher->lastEvent[display]);
    e.type = kInputEventRepaint;
    e.displayIndex = display;
    DoGUIEvent(e, false);
}

void DoGUIEvent(InputEvent& event, bool isInput)
{
    const int32_t d = event.displayIndex;
    if (g_Dispatcher == nullptr || !GUIStatesExist() || d < 0 || d >= kGUIDisplayCount)
        return;
    // After a successful push each way out has to pop, including the early return for an empty
    // list.
    if (!PushCurrentDisplay(d))
        return;
    OnGUIDispatcher& dispatcher = *g_Dispatcher;
    // With no OnGUI behaviour no managed code runs, so the master event is left alone (and a player
    // without GUI code never builds the GUI's class table).
    if (g_OnGUIHooks.makeMasterEventCurrent != nullptr && !dispatcher.Empty())
        g_OnGUIHooks.makeMasterEventCurrent(d);
    GUIState& s = GetGUIState(d);
    *s.event = event;
    MoveSavedIn(s, dispatcher.saved[d]);
    s.pixelsPerPoint = 1.0f;
    if (dispatcher.Empty())
    {
        MoveSavedOut(s, dispatcher.saved[d]);
        ReleaseWindowHandles(dispatcher.saved[d].windows);
        dispatcher.mouseUsed = 0;
        PopCurrentDisplay();
        return;
    }
    DispatchEvent(dispatcher, s, d, isInput);
    MoveSavedOut(s, dispatcher.saved[d]);
    ReleaseWindowHandles(dispatcher.saved[d].windows);
    // Remembered for the display's next input event, since the GUIState can serve another display
    // in between.
    dispatcher.mouseUsed = s.mouseUsed != 0 ? 1 : 0;
    if (dispatcher.mouseUsed && g_OnGUIHooks.setMouseMoved != nullptr)
        g_OnGUIHooks.setMouseMoved();
    event.type = s.event->type;
    PopCurrentDisplay();
}

// The reference points into the dispatcher and ends with it at clean-up; the static fallback
// covers a bad display or a module that is not running.
const InputEvent& GetLastGUIEvent(int32_t display)
{
    static const InputEvent kNone;
    if (g_Dispatcher == nullptr || display < 0 || display >= kGUIDisplayCount)
        return kNone;
    return g_Dispatcher->lastEvent[display];
}

float GetLastInputTime(int32_t display)
{
    if (g_Dispatcher == nullptr || display < 0 || display >= kGUIDisplayCount)
        return 0.0f;
    return g_Dispatcher->lastInputTime[display];
}
