#pragma once
// The windows of one display: declared from OnGUI code (DoWindow), kept front to back with one
// focused and at most one modal window, and run by the dispatcher's window passes (their
// functions are called back to front on repaint, front to back on layout, and the one window an
// input event belongs to gets it before the behaviours). A window not declared in a layout pass is
// removed. The managed objects a window holds (its function, skin and style) are held strongly
// only from the declaration to the end of the event. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/ScriptingGCHandle.h"

#include <cstdint>

struct GUIStyle;

struct GUIWindow
{
    int32_t id = 0;
    int32_t instanceID = 0;
    ControlIDState controlIDs;
    Rectf rect;
    int32_t order = -1; // -1: to the front at the next sort
    GUIContent title;   // owned copies
    uint8_t used = 0;   // declared in the current layout pass
    uint8_t moved = 0;  // a script moved the window since its last declaration
    uint8_t windowFlag = 0;
    ScriptingGCHandle function;
    ScriptingGCHandle skin;
    ScriptingGCHandle style;
    ColorRGBAf color{1, 1, 1, 1};
    ColorRGBAf backgroundColor{1, 1, 1, 1};
    ColorRGBAf contentColor{1, 1, 1, 1};
    Matrix4x4f matrix = Matrix4x4f::identity;
    uint8_t enabled = 1;
};

struct GUIWindowList
{
    dynamic_array<GUIWindow*> windows{kMemEditorGui}; // front-most first
    int32_t focusedWindowID = -1;
    uint8_t dirty = 0;
    GUIWindow* current = nullptr; // the window whose function runs now
    GUIWindow* modal = nullptr;   // not in `windows`
};

// What windows need of the scripting layer, installed by the bindings. Without hooks a window
// holds nothing, draws no style and its function is not called.
struct GUIWindowScriptHooks
{
    // Strong handles on a managed object (null gives none).
    void (*hold)(ScriptingGCHandle& handle, void* object);
    void (*release)(ScriptingGCHandle& handle);
    // The native record of the managed style the handle holds, null when none.
    const GUIStyle* (*styleOf)(const ScriptingGCHandle& handle);
    // Calls the window's function through the managed window call; an exception is closed and
    // logged there.
    void (*callFunction)(GUIState& state, GUIWindow& window);
};
GUIWindowScriptHooks SetGUIWindowScriptHooks(const GUIWindowScriptHooks& hooks);
const GUIWindowScriptHooks& GetGUIWindowScriptHooks();

// Declares (or updates) a window of the state's display and answers its rectangle. A declaration
// while a window function runs logs an error and answers (0, 0, 0, 0); a second modal window logs
// an error and answers `rect`.
Rectf DoWindow(GUIState& state, int32_t id, int32_t instanceID, const Rectf& rect, void* function,
               const GUIContent& title, void* style, void* skin, bool windowFlag, bool isModal);
// Only a different rectangle marks the window moved.
void MoveWindow(GUIState& state, int32_t id, const Rectf& rect);
// (0, 0, 0, 0) when no window has the ID.
Rectf GetWindowRect(const GUIState& state, int32_t id);

// The dispatcher's window passes; each does nothing on a display without windows. `noModal` is
// true when the event started with no modal window up.
void BeginWindows(GUIState& state, bool pushClip, bool noModal);
void EndWindows(GUIState& state, bool noModal);
void RepaintModalWindow(GUIState& state);
GUIWindow* FindFocusedWindow(GUIState& state);
// Releases the managed objects every window holds.
void ReleaseWindowHandles(GUIWindowList* list);

// Frees the list and its windows; null does nothing.
void DestroyGUIWindowList(GUIWindowList* list);
