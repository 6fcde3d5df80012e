#pragma once
// Rich-text markup: tags that change style, colour, size and material for a stretch of text, and
// the quad tag that inserts an image. The tag characters stay in the text; the parser lists where
// the formatting changes, and the format stack applies those changes as the layout walks the text.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"

#include <cstdint>

// Kind bits of a format change.
constexpr uint32_t kFormatBold = 1;
constexpr uint32_t kFormatItalic = 2;
constexpr uint32_t kFormatColor = 4;
constexpr uint32_t kFormatSize = 8;
constexpr uint32_t kFormatMaterial = 16;
constexpr uint32_t kFormatQuad = 32;
constexpr uint32_t kFormatClosing = 0x8000;

struct FormatChange
{
    int32_t position = 0; // the '<' that starts the tag
    int32_t length = 0;   // characters up to and including its '>' (0 for a quad's closing copy)
    int32_t reserved = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
    uint32_t kind = 0;
};

struct FormatState
{
    int32_t style = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0; // 0: the font's size
    int32_t material = 0;
};

// Fills changes (cleared first); leaves it empty when the tags do not nest.
void ParseRichText(const uint16_t* text, int32_t count, dynamic_array<FormatChange>& changes);

namespace FormatStack
{
// A stack of one entry from the caller's style, colour and size, material 0.
void Init(dynamic_array<FormatState>& stack, int32_t style, ColorRGBA32 color, int32_t size);
// A closing change pops the top (never the base entry); any other pushes a copy of the top and
// applies the change's kind bits to it.
void Apply(dynamic_array<FormatState>& stack, const FormatChange& change);
inline const FormatState& Top(const dynamic_array<FormatState>& stack)
{
    return stack.back();
}
} // namespace FormatStack
