#pragma once
// The native record behind a managed GUIStyle: which state to draw, how image and text share a
// rectangle, the font and its line height, the text module's generators, every measurement the
// managed layout asks for, and drawing (backgrounds, content, text, cursor, selection) through the
// clip materials and the 16 x 16 clip mask. Main thread only.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

class Font;
class Material;
class Texture;
class Texture2D;
class UTF16String;
struct GUIContent;
struct GUIState;
struct TextMeshGenerator;

struct GUIStyleState
{
    int32_t background = 0; // instance ID of a texture, 0 = none
    ColorRGBAf textColor{0, 0, 0, 1};
};

struct RectOffset
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    int32_t Horizontal() const { return left + right; }
    int32_t Vertical() const { return top + bottom; }
    // The rectangle with the offsets taken off its edges.
    Rectf Shrink(const Rectf& r) const
    {
        return Rectf{r.x + static_cast<float>(left), r.y + static_cast<float>(top),
                     r.width - static_cast<float>(Horizontal()), r.height - static_cast<float>(Vertical())};
    }
};

enum GUIStyleStateIndex
{
    kGUIStyleNormal = 0,
    kGUIStyleHover,
    kGUIStyleActive,
    kGUIStyleFocused,
    kGUIStyleOnNormal,
    kGUIStyleOnHover,
    kGUIStyleOnActive,
    kGUIStyleOnFocused,
    kGUIStyleStateCount
};

enum GUIStyleOffsetIndex
{
    kGUIStyleBorder = 0,
    kGUIStyleSpacing,
    kGUIStylePadding,
    kGUIStyleOverflow,
    kGUIStyleOffsetCount
};

enum GUIImagePosition
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

struct GUIStyle
{
    core::string name{kMemEditorGui};
    GUIStyleState states[kGUIStyleStateCount];
    RectOffset offsets[kGUIStyleOffsetCount];
    int32_t font = 0;
    int32_t alignment = 0; // 0..8: column = value mod 3, row = value div 3
    uint8_t wordWrap = 0;
    uint8_t richText = 1;
    int32_t clipping = 0;
    int32_t imagePosition = 0;
    Vector2f contentOffset{0, 0};
    Vector2f clipOffset{0, 0};
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    uint8_t stretchWidth = 1;
    uint8_t stretchHeight = 0;

    const RectOffset& Border() const { return offsets[kGUIStyleBorder]; }
    const RectOffset& Padding() const { return offsets[kGUIStylePadding]; }
    const RectOffset& Overflow() const { return offsets[kGUIStyleOverflow]; }

    // Outside 0..8 becomes 0: the value indexes the column and row tables. `fromFile` warns.
    void SetAlignment(int32_t value, bool fromFile = false);

    // --- state, font, layout and measurement ---
    // `isHover` counts only while the shared hover flag is set.
    const GUIStyleState& GetStyleState(const GUIState& state, bool isHover, bool isActive, bool on,
                                       bool hasKeyboardFocus) const;
    Font* GetFont() const;
    float GetLineHeight() const;
    // `imageSize` comes back scaled to fit; rects of parts not placed are left untouched.
    static void LayoutContent(const Rectf& contentRect, Vector2f& imageSize, Vector2f textSize, Rectf& imageRect,
                              Rectf& textRect, float& totalWidth, float& totalHeight, int imagePosition, int alignment,
                              Vector2f contentOffset);
    // Null without the text module, a font or (word-wrapped image-only) text to lay out.
    TextMeshGenerator* GetGenerator(const GUIState& state, const Rectf& rect, const GUIContent& content) const;
    TextMeshGenerator* GetGenerator(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                    const ColorRGBAf& textColor) const;
    Vector2f CalcSizeWithConstraints(const GUIState& state, const GUIContent& content, Vector2f maxSize) const;
    Vector2f CalcSize(const GUIState& state, const GUIContent& content) const;
    float CalcHeight(const GUIState& state, const GUIContent& content, float width) const;
    // Without the text module the outputs keep what the caller put in them.
    void CalcMinMaxWidth(const GUIState& state, const GUIContent& content, float& minWidth, float& maxWidth) const;
    Vector2f GetCursorPixelPosition(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                    int index) const;
    int GetCursorStringIndex(const GUIState& state, const Rectf& rect, const GUIContent& content, Vector2f point) const;
    int GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const;

    // --- drawing (repaint only) ---
    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    void DrawBackground(GUIState& state, const Rectf& rect, const GUIStyleState& styleState) const;
    void DrawContent(GUIState& state, const Rectf& rect, const GUIContent& content,
                     const GUIStyleState& styleState) const;
    void DrawText(const Rectf& textRect, const TextMeshGenerator& generator, const ColorRGBAf& color) const;
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, int first, int last, bool compositionFlag,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int index,
                    const ColorRGBAf& cursorColor) const;
};
static_assert(sizeof(GUIStyleState) == 20, "style states are 20 bytes");
static_assert(sizeof(GUIStyle) == 320, "native style records are 320 bytes");

// The texture of a state's background, null when it does not resolve.
Texture* GetGUIStyleBackground(const GUIStyleState& state);

// The process-wide default font (0 = none) and the remembered built-in font.
void SetGUIDefaultFont(int32_t fontInstanceID);
int32_t GetGUIDefaultFont();
void ForgetGUIBuiltinFont();

// Made once, kept to the end of the process (made again when destroyed).
Material* GetGUIClipMaterial();
Material* GetGUIBlitMaterial();
Material* GetGUIClipTextMaterial();
// The 16 x 16 one-channel mask "TarvoGUIClip": 255 inside, 0 on the outer texel ring; the global
// shader texture "_GUIClipTexture". Null while no device exists (made at the first draw after).
Texture2D* EnsureGUIClipTexture();
void DrawStyleTexture(const Rectf& rect, Texture* texture, const ColorRGBAf& color, int left, int right, int top,
                      int bottom);
