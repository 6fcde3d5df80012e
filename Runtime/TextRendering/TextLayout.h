#pragma once
// Lays one UTF-16 text out with one font: a quad of four vertices per character, triangle lists
// per material, each character's cursor position and advance, line metrics, wrapping, alignment
// and the text's bounds. Coordinates grow downward from the top of the first line. Main thread.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/TextRendering/RichText.h"

#include <cstdint>

class Font;

// The vertex record of the scripting API's "UIVertex" (76 bytes). The layout writes position,
// colour and uv0; the caller's array holds the rest (default vertices).
struct UIVertex
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, -1.0f};
    ColorRGBA32 color{255, 255, 255, 255};
    Vector2f uv0, uv1, uv2, uv3;
    Vector4f tangent{1.0f, 0.0f, 0.0f, -1.0f};
};
static_assert(sizeof(UIVertex) == 76, "UIVertex is the managed struct's layout");

struct UILineInfo
{
    int32_t startCharIdx = 0;
    int32_t height = 0;
    float topY = 0.0f;
    float leading = 0.0f;
};

constexpr int kTextMaterialCount = 8;
constexpr int kTextMaxCharacters = 16382; // 4 x (L + 1) vertices stay within 16-bit indices

struct TextLayoutSettings
{
    const uint16_t* text = nullptr;
    int32_t length = 0;
    Font* font = nullptr;
    ColorRGBA32 color{255, 255, 255, 255};
    float size = 0.0f;      // 0: the font's size
    float wrapWidth = 0.0f; // 0 or less: no wrapping
    float maxHeight = 0.0f;
    bool richText = false;
    int32_t style = 0;
    float scaleFactor = 1.0f; // applied to sizes given in markup
    float lineSpacing = 1.0f;
    float glyphScale = 1.0f; // pixels per point; coordinates round to it
    float sizeRatio = 1.0f;
    int32_t alignment = 0; // 0 left, 1 centre, 2 right, other: none
    int32_t tabSize = 4;   // in widths of a space
    bool pixelCorrect = false;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
    dynamic_array<UIVertex>* output = nullptr; // its size fixes the character limit
};

class TextLayout
{
  public:
    explicit TextLayout(const TextLayoutSettings& settings);

    bool Prepare();
    // Lays the text out; false when a line fell below the maximum height or a word did not fit
    // the wrap width. errorFlags collects a static font's override flags.
    bool Run(int* errorFlags);
    Rectf GetExtents() const;

    // Outputs.
    int32_t GetCharacterLimit() const { return m_Limit; }
    int32_t GetVertexCount() const { return m_VertexCount; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    const dynamic_array<uint16_t>& GetTriangles(int material) const { return m_Triangles[material]; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_Cursor; }
    const dynamic_array<float>& GetAdvances() const { return m_Advance; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
    const dynamic_array<FormatChange>& GetFormatChanges() const { return m_Changes; }
    int32_t GetPixelSize() const { return m_PixelSize; }
    float GetTabWidth() const { return m_TabWidth; }

  private:
    float R(float v) const;
    float Ascent(float size) const;
    float Descent(float size) const;
    float LineHeight(float size) const;
    float Scaled(float metric, float size) const;
    int32_t TopSize() const { return FormatStack::Top(m_Stack).size; }

    void PutVertex(int32_t index, float x, float y, float u, float v);
    void DegenerateQuad(int32_t i);
    void AddTriangles(int32_t i);
    void MoveCharacters(int32_t first, int32_t last, float dx, float dy);
    void CloseWhitespaceRun(int32_t i);
    bool RunCharacters(int* errorFlags);
    bool ApplyFormatChanges(int32_t& i);
    bool ImageQuad(int32_t& i, const FormatChange& change);
    void Space(int32_t i);
    bool Tab(int32_t i);
    bool Glyph(int32_t i, uint16_t c, int* errorFlags);
    bool Newline(int32_t i);
    bool Wrap(int32_t i);
    bool FinishLine(int32_t s, int32_t e);
    void AlignLine(int32_t s, int32_t e, int32_t l);

    TextLayoutSettings m_Settings;
    dynamic_array<uint16_t> m_Text{kMemUTF16String};
    Font* m_Font;
    dynamic_array<UIVertex>& m_Out;
    float m_Scale;
    int32_t m_PixelSize = 0;
    float m_TabWidth = 0.0f;
    int32_t m_Limit = 0;
    int32_t m_VertexCount = 0;

    dynamic_array<FormatChange> m_Changes;
    dynamic_array<uint16_t> m_Triangles[kTextMaterialCount];
    int32_t m_MaterialCount = 1;
    dynamic_array<FormatState> m_Stack;
    size_t m_NextChange = 0;
    int32_t m_Previous = -1;
    int32_t m_WordStart = 0;
    float m_WordStartX = 0.0f;
    int32_t m_LineStart = 0;
    int32_t m_LastVisible = 0;
    Vector3f m_Pen;
    float m_WordWidth = 0.0f;
    float m_LineWidth = 0.0f;
    int32_t m_Whitespace = 0;
    float m_Widest = 0.0f;
    float m_MinY;
    float m_MaxY = 0.0f;
    float m_PreviousDescent = 0.0f;
    bool m_Fits = true;
    bool m_FirstLine = true;
    dynamic_array<Vector2f> m_Cursor;
    dynamic_array<float> m_Advance;
    dynamic_array<float> m_Size;
    dynamic_array<UILineInfo> m_Lines;
    // A glyph's rounded quad edges, advance and uv rectangle at the current size and style.
    // Trivial: the memo's entries are written before use (its known flags say which).
    struct GlyphMetrics
    {
        float advance;
        float left, right, upper, lower;
        float uvX, uvY, uvWidth, uvHeight;
        bool flipped;
    };
    GlyphMetrics MeasureGlyph(uint16_t c, int32_t size, int32_t style, int* errorFlags) const;
    static constexpr uint16_t kGlyphMemoSize = 128;
    GlyphMetrics m_GlyphMemo[kGlyphMemoSize];
    bool m_GlyphMemoKnown[kGlyphMemoSize] = {};
    size_t m_TriangleCount[kTextMaterialCount] = {};
    int32_t m_SpaceMemoSize = -1;
    int32_t m_SpaceMemoStyle = -1;
    float m_SpaceAdvance = 0.0f;
    int32_t m_GlyphMemoSize = -1;
    int32_t m_GlyphMemoStyle = -1;
};

// The offset that places a text rect (tx, ty, tw, th) in a rect of size (w, h) at an anchor
// (0..8: rows upper, middle, lower times columns left, centre, right) and pivot.
Vector3f ComputeTextAnchorOffset(Vector2f rectSize, const Rectf& textRect, int anchor, Vector2f pivot, bool round);

// Saturating float to int with NaN as 0 (script values: sizes, minimum, maximum).
int32_t TextSizeToInt(double v);
