#pragma once
// The button, toggle and label controls and the common control repaint with tooltips, on the
// current event of a GUI state. Main thread only.
#include "Runtime/Core/Math/Rect.h"

#include <cstdint>

struct GUIContent;
struct GUIState;
struct GUIStyle;

constexpr int32_t kGUIButtonHint = 2001146706;

bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
bool DoButtonControl(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style, int32_t id);
bool DoToggle(GUIState& state, const Rectf& rect, int32_t id, bool value, const GUIContent& content,
              const GUIStyle& style);
void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// The repaint of a control: hover, active and focus from the hot and keyboard controls; the
// content's tooltip becomes the mouse or keyboard tooltip.
void DrawControl(GUIState& state, const GUIStyle& style, const Rectf& rect, const GUIContent& content, int32_t id,
                 bool on);
