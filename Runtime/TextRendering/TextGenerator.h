#pragma once
// The native object behind the scripting API's text generator: lays a text out for one UI text
// element (best-fit size search, overflow modes), anchors it in the element's rectangle and flips
// it to y-up. Main thread; owned by its managed wrapper.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/TextRendering/TextLayout.h"

#include <cstdint>

struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth = 0.0f;
};

// Overflow value 1: no limit on that axis; anything else truncates (vertical) or wraps (horizontal).
constexpr int32_t kTextOverflow = 1;
// Reported when there is no font to lay out with.
constexpr uint32_t kTextGeneratorNoFont = 4;

struct TextGeneratorSettings
{
    ColorRGBA32 color{255, 255, 255, 255};
    float fontSize = 0.0f; // 0: the font's own size (dynamic), 0 (static)
    int32_t style = 0;
    bool richText = false;
    bool resizeForBestFit = false;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    float minSize = 0.0f;
    float maxSize = 0.0f;
    int32_t verticalOverflow = 0;
    int32_t horizontalOverflow = 0;
    bool updateBounds = false;
    int32_t anchor = 0;
    Vector2f extents;
    Vector2f pivot;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

class TextGenerator
{
  public:
    // Sizes arrive as script numbers: they convert saturating, NaN giving 0.
    void Populate(const core::string& text, Font* font, const TextGeneratorSettings& settings, uint32_t* error);

    dynamic_array<UIVertex> m_Vertices;
    dynamic_array<UICharInfo> m_Characters;
    dynamic_array<UILineInfo> m_Lines;
    bool m_Valid = false;
    Vector2f m_RectSize;
    int32_t m_VertexCount = 0;
    int32_t m_FontSizeUsedForBestFit = 0;
};
