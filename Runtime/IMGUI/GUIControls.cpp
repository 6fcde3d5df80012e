/*
 * Runs buttons, toggles and labels against the state's current event. Buttons and toggles share
 * one event handler: mouse down claims the shared hot control, mouse up releases it and decides
 * the click, space clicks the control with keyboard focus, and repaint goes to the common drawing
 * routine. That routine works out the look from the hot and keyboard controls and stores tooltips.
 * Labels take no control ID and act only on repaint.
 */
#include "Runtime/IMGUI/GUIControls.h"

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Input/GUIEventQueue.h"

namespace
{
bool MouseInRect(const InputEvent& event, const Rectf& rect)
{
    // Left and top edges count, right and bottom do not: with x 10 and width 20, 10 hits and 30
    // misses, so two rectangles sharing an edge do not both hit.
    const float x = event.mousePosition[0], y = event.mousePosition[1];
    return rect.x <= x && x < rect.x + rect.width && rect.y <= y && y < rect.y + rect.height;
}

// Clicked is -1 for no click; the event is used where the control reacts.
int ButtonEvent(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style, int32_t id,
                bool on)
{
    InputEvent& event = *state.event;
    SharedGUIState& shared = *state.shared;
    switch (GetTypeForControl(state, event, id))
    {
    case kInputEventMouseDown:
        if (MouseInRect(event, rect))
        {
            shared.hotControl = id;
            event.type = kInputEventUsed;
        }
        return 0;
    case kInputEventMouseUp:
        // In an enabled GUI the hot control gets its mouse up even outside the clip, so the claim
        // is dropped wherever the button is released; only a release over the rectangle is a
        // click.
        if (shared.hotControl == id)
        {
            shared.hotControl = 0;
            event.type = kInputEventUsed;
            return MouseInRect(event, rect) ? 1 : 0;
        }
        return 0;
    case kInputEventMouseDrag:
        if (shared.hotControl == id)
            event.type = kInputEventUsed;
        return 0;
    case kInputEventKeyDown:
        if (event.character == 32 && state.keyboardControl == id)
        {
            event.type = kInputEventUsed;
            return 1;
        }
        return 0;
    case kInputEventRepaint:
        DrawControl(state, style, rect, content, id, on);
        return 0;
    default:
        return 0;
    }
}
} // namespace

bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    const int32_t id = GetControlID(state, kGUIButtonHint, kGUIFocusNative, &rect);
    return DoButtonControl(state, rect, content, style, id);
}

bool DoButtonControl(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style, int32_t id)
{
    if (ButtonEvent(state, rect, content, style, id, false) == 0)
        return false;
    state.changed = 1;
    return true;
}

bool DoToggle(GUIState& state, const Rectf& rect, int32_t id, bool value, const GUIContent& content,
              const GUIStyle& style)
{
    if (ButtonEvent(state, rect, content, style, id, value) == 0)
        return value;
    // Controls here only raise the flag; BeginControlIDPass lowers it, so it sums up the whole
    // pass.
    state.changed = 1;
    return !value;
}

void DrawControl(GUIState& state, const GUIStyle& style, const Rectf& rect, const GUIContent& content, int32_t id,
                 bool on)
{
    const SharedGUIState& shared = *state.shared;
    const bool enabled = state.enabled != 0;
    const bool inRect = MouseInRect(*state.event, rect);
    bool isHover = false, underMouse = false;
    if (inRect && state.clip.mouseInside != 0)
    {
        // Another control being held suppresses hover, so dragging from one button across its
        // neighbours does not light them up.
        isHover = shared.hotControl == id || shared.hotControl == 0;
        state.mouseUsed = 1;
        underMouse = true;
    }
    const bool isActive = enabled && inRect && shared.hotControl == id;
    const bool hasKeyboardFocus = state.keyboardControl == id && enabled && state.keyboardFocusAllowed != 0;
    style.Draw(state, rect, content, isHover, isActive, on, hasKeyboardFocus);
    if (content.tooltip.length != 0)
    {
        // The held control keeps its tooltip even after the mouse has left its rectangle.
        if (shared.hotControl == id || underMouse)
            SetMouseTooltip(state, &content.tooltip);
        if (hasKeyboardFocus)
            SetKeyboardTooltip(state, &content.tooltip);
    }
}

void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    if (state.event->type != kInputEventRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    if (content.tooltip.length != 0 && MouseInRect(*state.event, rect) &&
        MouseInRect(*state.event, state.clip.visibleRect))
        SetMouseTooltip(state, &content.tooltip);
}
