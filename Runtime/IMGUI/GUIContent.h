#pragma once
// The native form of a managed GUIContent, made for the length of one internal call: text and
// tooltip borrow the managed strings' characters and own nothing.
#include "Runtime/Core/Strings/UTF16String.h"

#include <cstdint>

struct GUIContent
{
    UTF16String text{kMemEditorGui};
    UTF16String tooltip{kMemEditorGui};
    int32_t image = 0; // instance ID of a texture, 0 = none
};

// What the bindings read of a managed GUIContent: its strings' characters and the instance ID of
// its image's native texture (0 without one).
struct ManagedGUIContentFields
{
    const uint16_t* text;
    int32_t textLength;
    const uint16_t* tooltip;
    int32_t tooltipLength;
    int32_t image;
};

// A null managed content logs "GUIContent is null. Use GUIContent.none." and converts as empty.
void ConvertGUIContent(const ManagedGUIContentFields* managed, GUIContent& out);

// The process-wide conversion buffers: one for the controls, one for the prefix label.
GUIContent& GetGUIContentBuffer();
GUIContent& GetPrefixLabelContentBuffer();
