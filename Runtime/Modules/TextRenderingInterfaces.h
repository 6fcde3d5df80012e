#pragma once
// The text-rendering module's face for the immediate-mode GUI and the layers below: cached text
// meshes (one per text, font and layout settings), cursor lookups in them, and measuring.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

class Font;
class UTF16String;
struct TextMeshGenerator;

namespace TextRendering
{
class ITextRendering
{
  public:
    virtual ~ITextRendering() = default;
    // The cached generator of that request, made and laid out on a miss. No font: the built-in
    // font (null when there is none).
    virtual TextMeshGenerator* GetGenerator(const UTF16String& text, Font* font, int anchor, int alignment,
                                            bool richText, bool pixelCorrect, ColorRGBA32 color, float wrapWidth,
                                            float tabSize, float lineSpacing, float scale, int fontSize,
                                            int fontStyle) = 0;
    virtual Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int index) = 0;
    virtual int GetCursorIndex(const TextMeshGenerator& generator, const Rectf& rect, Vector2f point) = 0;
    // Drops every cached text generator (their meshes point into a font texture that was rebuilt).
    virtual void ClearGenerators() = 0;
    // How many leading characters fit the width; -1 when a character has no advance in the font.
    virtual int GetCharactersThatFit(Font& font, const UTF16String& text, int fontSize, int fontStyle, float width) = 0;
};
} // namespace TextRendering
