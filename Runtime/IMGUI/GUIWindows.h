#pragma once
// The windows of one display as the GUI state needs them: the window whose function runs now (its
// controls are named with its ID), the focused window and the modal one.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/IMGUI/GUIState.h"

#include <cstdint>

struct GUIWindow
{
    int32_t id = 0;
    int32_t instanceID = 0;
    ControlIDState controlIDs;
    Rectf rect;
    uint8_t moved = 0; // a script moved the window since the window pass last read it
};

struct GUIWindowList
{
    dynamic_array<GUIWindow*> windows{kMemEditorGui}; // front-most first
    int32_t focusedWindowID = -1;
    uint8_t dirty = 0;
    GUIWindow* current = nullptr; // the window whose function runs now
    GUIWindow* modal = nullptr;   // not in `windows`
};

// Frees the list and its windows; null does nothing.
void DestroyGUIWindowList(GUIWindowList* list);
