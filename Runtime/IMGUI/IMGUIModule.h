#pragma once
// The immediate-mode GUI module: its interface (IIMGUI), the OnGUI dispatcher and the runner of one
// behaviour's OnGUI. Every frame the queued input events of displays 0..7 and one repaint per
// display go to the behaviours with OnGUI: a layout pass, then input front to back or repaint back
// to front by GUI depth with the windows in between, Tab navigation, used events leaving the
// queue. Main thread only.
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Modules/IMGUIInterfaces.h"

#include <cstdint>

// How one OnGUI call ended.
enum OnGUIOutcome
{
    kOnGUIReturned = 0,
    kOnGUIExited = 1, // the managed orderly exit from the GUI (not logged)
    kOnGUIFailed = 2, // an error (logged with the behaviour's instance ID)
};

// What the module needs of the scripting layer, installed by the bindings. Without hooks OnGUI runs
// nothing (the bracket still runs) and every class takes display 0 only.
struct OnGUIScriptHooks
{
    void (*makeMasterEventCurrent)(int32_t display);
    // GUIUtility.BeginGUI(skin, instance ID, layout), the OnGUI method on the behaviour of that
    // instance ID, then GUIUtility.EndGUI(layout); an exception goes to EndGUIFromException.
    OnGUIOutcome (*runOnGUI)(const void* method, int32_t instanceID, int32_t layoutFlag, int32_t skinIndex);
    int32_t (*targetDisplays)(const void* klass);
    const void* (*styleClass)();
    void (*setMouseMoved)();
    // At module clean-up: the managed GUI's static styles free their native records (the collector
    // never finalizes what its roots hold).
    void (*releaseStatics)();
};
OnGUIScriptHooks SetOnGUIScriptHooks(const OnGUIScriptHooks& hooks);

// From the engine's module list.
void RegisterIMGUIModule();
// Start-up and clean-up (the registry runs them; tests call them directly).
void InitIMGUIModule();
void CleanupIMGUIModule();

// The player-loop step: the queued events of displays 0..7 (an event of another display stays in
// the queue and reaches no script); the used ones leave the queue.
void DispatchQueuedGUIEvents();
// The per-display repaint after the display's cameras.
void RepaintGUIForDisplay(int32_t display);
// One event through every OnGUI behaviour; its type comes back 12 when a control used it. A
// display outside 0..7 runs nothing; a dispatch nested past 128 logs an error and runs nothing.
void DoGUIEvent(InputEvent& event, bool isInput);

// The dispatcher's record of a display (0..7): the newest queued event and the real time of the
// last press, release or key.
const InputEvent& GetLastGUIEvent(int32_t display);
float GetLastInputTime(int32_t display);
