/*
 * Lays out one text for a UI element and publishes vertices, characters and lines in y-up
 * coordinates around the element's pivot. Populate scales the sizes, builds a TextLayout for each
 * trial size, and either narrows the best-fit range or stores the result. Only the last pass fills
 * the public results, apart from the vertex array, which serves as scratch space in every pass.
 * m_Valid stays false until the end, so an early return leaves it false.
 */
#include "Runtime/TextRendering/TextGenerator.h"

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/TextRendering/Font.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Rounds down, so 15 at a factor of 1.5 gives 22, and caps the result at kMaxFontSize. There is no
// lower bound here.
int32_t ScaledSize(double size, double scaleFactor)
{
    return std::min(TextSizeToInt(std::floor(size * scaleFactor)), kMaxFontSize);
}
} // namespace

void TextGenerator::Populate(const core::string& text, Font* font, const TextGeneratorSettings& settings,
                             uint32_t* error)
{
    if (error != nullptr)
        *error = 0;
    m_Valid = false;
    if (font == nullptr)
    {
        if (error != nullptr)
            *error = kTextGeneratorNoFont;
        return;
    }
    const int32_t anchor = settings.anchor;
    // Anchors run row by row, so the remainder is the column: anchor 7 is row 2, column 1, which
    // is centred.
    const int32_t alignment = anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
    const float sf = settings.scaleFactor;
    // The small slack keeps a line that exactly fills the box from wrapping through float error.
    // It also keeps a zero extent positive, since the layout takes a wrap width of 0 as no
    // wrapping.
    const float ex = settings.extents.x * sf + 0.0001f;
    const float ey = settings.extents.y * sf + 0.0001f;
    const bool hOverflow = settings.horizontalOverflow == kTextOverflow;
    const bool vOverflow = settings.verticalOverflow == kTextOverflow;
    const bool bestFit = settings.resizeForBestFit && !(hOverflow && vOverflow);

    double fontSize = settings.fontSize;
    // A static font keeps 0 here, and the layout then uses the font's own size without the scale
    // factor.
    if (fontSize == 0.0)
        fontSize = font->IsDynamic() ? font->m_FontSize : 0;
    int32_t s = ScaledSize(fontSize, sf);
    int32_t lo = ScaledSize(settings.minSize, sf);
    int32_t hi = ScaledSize(std::max(settings.minSize, settings.maxSize), sf);
    if (bestFit)
        s = s < lo ? lo : (s > hi ? hi : s);

    const UTF16String utf16(text.c_str(), kMemUTF16String);
    // Four vertices per character plus four for the closing newline. The layout derives its
    // character limit from this size, so a smaller array would cut the text.
    const size_t vertexCount = 4 * (text.size() + 1);
    int32_t g = s;
    int errorFlags = 0;
    for (;;)
    {
        m_Vertices.resize(vertexCount);
        TextLayoutSettings ls;
        ls.text = utf16.data;
        ls.length = utf16.length;
        ls.font = font;
        ls.color = settings.color;
        ls.size = static_cast<float>(s);
        // The trial size travels as a ratio so that markup sizes shrink with it: with s = 20 and g
        // = 15 the ratio is 0.75, and a size tag of 40 is laid out at 30.
        ls.sizeRatio = s != 0 ? static_cast<float>(g) / static_cast<float>(s) : 1.0f;
        ls.wrapWidth = hOverflow ? FLT_MAX : ex;
        ls.maxHeight = vOverflow ? FLT_MAX : ey;
        ls.richText = settings.richText;
        ls.style = settings.style;
        ls.scaleFactor = sf;
        ls.lineSpacing = settings.lineSpacing;
        ls.glyphScale = 1.0f;
        ls.alignment = alignment;
        ls.tabSize = 4;
        ls.pixelCorrect = true;
        ls.generateOutOfBounds = settings.generateOutOfBounds;
        ls.alignByGeometry = settings.alignByGeometry;
        ls.output = &m_Vertices;
        TextLayout layout(ls);
        layout.Prepare();
        errorFlags = 0;
        const bool fits = layout.Run(&errorFlags);
        // Binary search for the largest size that fits. If even lo fails, hi drops to lo - 1, g
        // comes out as lo again, and the next pass publishes that size.
        if (bestFit && lo < hi)
        {
            if (fits)
                lo = g;
            else
                hi = g - 1;
            // Rounding up makes lo = 14, hi = 15 try 15; rounding down would repeat 14 forever.
            g = static_cast<int32_t>((static_cast<int64_t>(lo) + hi + 1) / 2);
            continue;
        }

        m_FontSizeUsedForBestFit = g;
        const Rectf t = layout.GetExtents();
        m_RectSize.x = hOverflow && settings.updateBounds ? t.width : ex;
        m_RectSize.y = vOverflow && settings.updateBounds ? t.height : ey;
        const Vector3f o = ComputeTextAnchorOffset(m_RectSize, t, anchor, settings.pivot, true);
        m_VertexCount = layout.GetVertexCount();
        m_Vertices.resize(static_cast<size_t>(m_VertexCount));
        for (UIVertex& v : m_Vertices)
        {
            // The layout's y grows downwards, so the offset is added first and the sum negated.
            // Cursor positions and line tops below need the same order to stay aligned with the
            // vertices.
            v.position.x += o.x;
            v.position.y = -(o.y + v.position.y);
        }
        const dynamic_array<Vector2f>& cursor = layout.GetCursorPositions();
        const dynamic_array<float>& advances = layout.GetAdvances();
        m_Characters.resize(cursor.size());
        for (size_t i = 0; i < cursor.size(); ++i)
        {
            m_Characters[i].cursorPos = Vector2f(cursor[i].x + o.x, -(o.y + cursor[i].y));
            m_Characters[i].charWidth = advances[i];
        }
        m_Lines.assign(layout.GetLines().begin(), layout.GetLines().end());
        for (UILineInfo& line : m_Lines)
            line.topY = -(line.topY + o.y);
        break;
    }
    if (error != nullptr)
        *error = static_cast<uint32_t>(errorFlags);
    m_Valid = true;
}
