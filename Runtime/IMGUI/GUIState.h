#pragma once
// The immediate-mode GUI's state: one GUIState per display (0..7) and one SharedGUIState for all,
// the current-display stack that picks the state the internal calls use, control IDs that stay the
// same from event to event, the event filtering that decides which control sees an event, and
// named controls with keyboard focus by name. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/NamedControls.h"
#include "Runtime/Input/InputEvent.h"

#include <cstdint>

struct GUIWindowList;

enum
{
    kGUIDisplayCount = 8,
    kGUIDisplayStackCapacity = 128,
};

// The focus types of GetControlID: 1 and anything above 2 take keyboard focus; 2 is never named.
enum GUIFocusType
{
    kGUIFocusNative = 0,
    kGUIFocusKeyboard = 1,
    kGUIFocusPassive = 2,
};

struct ControlIDRecord
{
    int32_t hint;
    int32_t id;
    uint8_t keyboardFocusable;
    Rectf rect; // -1 each until a rect is given
};

// The IDs of one OnGUI method or window function, kept from event to event: the records are never
// cleared, so the same calls in the same order with the same hints get the same IDs.
struct ControlIDState
{
    uint32_t pass = 1; // 1 before the focused control, 2 just after meeting it, 3 after it
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t previousFocusable = -1;
    int32_t nextFocusable = -1;
    uint8_t containsKeyboardFocus = 0;
    dynamic_array<ControlIDRecord> ids{kMemDynamicArray};
    uint32_t cursor = 0;
};

struct SharedGUIState
{
    uint32_t nextControlID = 1;
    int32_t hotControl = 0;
    uint8_t hoverAllowed = 1;
    uint8_t suspended = 0; // while set, OnGUI methods are not run
};

struct GUIState
{
    int32_t keyboardControl = 0;
    GUINamedControls* namedControls = nullptr; // created on first use
    GUIWindowList* windows = nullptr;
    ColorRGBAf color{1, 1, 1, 1};
    ColorRGBAf backgroundColor{1, 1, 1, 1};
    ColorRGBAf contentColor{1, 1, 1, 1};
    uint32_t enabled = 1;
    uint32_t changed = 0;
    int32_t depth = 0;
    uint32_t keyboardFocusAllowed = 1;
    core::string* nextControlName = nullptr;
    UTF16String* mouseTooltip = nullptr;
    UTF16String* keyboardTooltip = nullptr;
    ControlIDState* currentControlIDs = nullptr; // null outside OnGUI and window functions
    GUIClipState clip;
    uint32_t mouseUsed = 0;
    SharedGUIState* shared = nullptr;
    InputEvent* event = nullptr;
    uint8_t ownsEvent = 0;
    uint32_t displayIndex = 0;
    int32_t onGUIDepth = 0;
    float pixelsPerPoint = 1.0f;
    float cursorFlashOffset = 0.0f; // the real time the text cursor's blink restarts from
};

// The module's start-up makes the shared state and the eight display states (each owning a fresh
// event of its display) and joins the two suspend notifications; clean-up frees it all. Both are
// idempotent.
void CreateGUIStates();
void DestroyGUIStates();
bool GUIStatesExist();
SharedGUIState& GetSharedGUIState();

// The state of a display; any display outside 0..7 (an event's display is outside data) answers
// display 0's state. The states must exist.
GUIState& GetGUIState(int display);

// The current display: the top of the stack, 0 when it is empty. A push beyond the 128 entries is
// refused with an error (false) and the caller does not run the nested work; a pop of an empty
// stack does nothing.
bool PushCurrentDisplay(int display);
void PopCurrentDisplay();
int GetCurrentDisplay();
GUIState& GetCurrentGUIState();

// Outside any OnGUI call the shared counter answers 1, 2, 3 ...; inside, the record found by hint
// from the cursor on (or a new one). A used event answers -1 and records nothing. A pending control
// name is given to the answered ID (unless focusType is passive). `rect` may be null.
int32_t GetControlID(GUIState& state, int32_t hint, int32_t focusType, const Rectf* rect = nullptr);
// Bracket every OnGUI call and window function.
void BeginControlIDPass(GUIState& state, ControlIDState& ids);
void EndControlIDPass(GUIState& state);

// The type a control sees: ignore (11) for what a disabled GUI or a mouse outside the clip hides.
int32_t FilterEventType(const GUIState& state, const InputEvent& event);
int32_t GetTypeForControl(const GUIState& state, const InputEvent& event, int32_t id);

// The name is given to the next control that asks for an ID; null clears it.
void SetNextControlName(GUIState& state, const char* name);
// The name of the keyboard control, "" when it has none.
core::string GetNameOfFocusedControl(const GUIState& state);
// Focus on the named control (and its window); an unknown name clears keyboard focus and, unless a
// modal window holds it, the focused window.
void FocusControl(GUIState& state, const char* name);

// The state reads and writes the given event from now on; an event the state owned is destroyed.
void SetNativeEvent(GUIState& state, InputEvent* event);

// Replace the stored tooltip with an owned copy; null clears it.
void SetMouseTooltip(GUIState& state, const UTF16String* tooltip);
void SetKeyboardTooltip(GUIState& state, const UTF16String* tooltip);
// The mouse tooltip when set, else the keyboard one; null when neither is set or its text is empty.
const UTF16String* GetTooltip(const GUIState& state);
