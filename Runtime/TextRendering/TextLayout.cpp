/*
 * Places a text character by character, four vertices each, and collects cursor positions,
 * advances, lines and a triangle list per material. Prepare must precede Run: it parses the
 * markup, requests the glyphs and sizes the arrays that Run indexes. Run moves a pen and a format
 * stack through the text; an open line is placed at the previous baseline until FinishLine knows
 * its largest size and moves it down. y grows downwards throughout. GetExtents and
 * ComputeTextAnchorOffset then let a caller position the finished block.
 */
#include "Runtime/TextRendering/TextLayout.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

int32_t TextSizeToInt(double v)
{
    // NaN and values outside the int range are sorted out before the cast, because converting them
    // is undefined behaviour.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int32_t>(v);
}

namespace
{
// A markup size after scaling: clamped to 1..500 before it becomes an int (every use caps at 500).
int32_t ClampMarkupSize(double v)
{
    // Written as a negated comparison so that NaN also ends up as 1.
    if (!(v >= 1.0))
        return 1;
    return v >= kMaxFontSize ? kMaxFontSize : static_cast<int32_t>(v);
}
} // namespace

TextLayout::TextLayout(const TextLayoutSettings& settings)
    : m_Settings(settings), m_Font(settings.font), m_Out(*settings.output), m_MinY(FLT_MAX)
{
    if (settings.text != nullptr && settings.length > 0)
        m_Text.assign(settings.text, settings.text + settings.length);
    // A glyph scale that is no positive number would divide every rounding by zero.
    m_Scale = settings.glyphScale > 0.0f && std::isfinite(settings.glyphScale) ? settings.glyphScale : 1.0f;
    const double size = settings.size == 0.0f ? static_cast<double>(m_Font->m_FontSize) : settings.size;
    // Rounds to the nearest whole size: 20 at a ratio of 0.75 gives 15. NaN is handled apart on
    // the next line because clamp would pass it on to the cast.
    const double pixel = std::floor(size * settings.sizeRatio + 0.5);
    m_PixelSize = std::isnan(pixel) ? 0 : static_cast<int32_t>(std::clamp(pixel, 0.0, double(kMaxFontSize)));
    FormatStack::Init(m_Stack, settings.style, settings.color, m_PixelSize);
}

// Rounds to the nearest step of 1 / m_Scale. At scale 2, 3.3 becomes 6.6 + 0.5 = 7.1, then 7, then
// 3.5.
float TextLayout::R(float v) const
{
    if (!m_Settings.pixelCorrect)
        return v;
    const float t = v * m_Scale + 0.5f;
    // floor without the library call on the common range (the layout rounds several times a glyph).
    if (!(t > -1e18f && t < 1e18f))
        return std::floor(t) / m_Scale;
    // The cast truncates towards zero, so negative values need the correction: -1.2 gives t =
    // -0.7, which truncates to 0 and is then lowered to -1.
    float f = static_cast<float>(static_cast<int64_t>(t));
    if (f > t)
        f -= 1.0f;
    return m_Scale == 1.0f ? f : f / m_Scale;
}

// Font metrics are stored at the font's own size: an ascent of 12 at font size 16 becomes 24 at
// size 32. A size of 0, on either side, leaves the metric unscaled.
float TextLayout::Scaled(float metric, float size) const
{
    const int32_t fontSize = m_Font->m_FontSize;
    if (size != 0.0f && fontSize != 0)
        return metric * std::min(size, float(kMaxFontSize)) / static_cast<float>(fontSize);
    return metric;
}
float TextLayout::Ascent(float size) const
{
    return Scaled(m_Font->GetImpl().m_Ascent, size);
}
float TextLayout::Descent(float size) const
{
    return Scaled(m_Font->GetImpl().m_Descent, size);
}
float TextLayout::LineHeight(float size) const
{
    return Scaled(m_Font->m_LineSpacing, size);
}

bool TextLayout::Prepare()
{
    const int32_t length = static_cast<int32_t>(m_Text.size());
    if (m_Settings.richText)
        ParseRichText(m_Text.data(), length, m_Changes);
    m_MaterialCount = 1;
    for (FormatChange& change : m_Changes)
    {
        // Sizes in the changes are rewritten to final pixels here, so the format stack needs no
        // further scaling. A size of 40 with scale factor 1.5 and ratio 0.5 becomes 30.
        if (change.kind & kFormatSize)
        {
            const double scaled = change.size == 0
                                      ? double(m_PixelSize) * m_Settings.scaleFactor
                                      : double(change.size) * m_Settings.scaleFactor * m_Settings.sizeRatio;
            change.size = ClampMarkupSize(scaled);
        }
        if (change.kind & (kFormatMaterial | kFormatQuad))
        {
            // The index later selects a triangle list, so one out of range falls back to material
            // 0.
            if (change.material < 0 || change.material >= kTextMaterialCount)
            {
                WarningString(Format("Only %d materials are allowed per TextMesh.", kTextMaterialCount).c_str());
                change.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }

    // The characters at every size and style the markup gives them, after a space at the base.
    const uint16_t space = ' ';
    m_Font->RequestCharacters(&space, 1, m_PixelSize, m_Settings.style, m_Scale);
    {
        // A separate stack walks the markup here, because m_Stack must still be at its base when
        // Run starts.
        dynamic_array<FormatState> stack;
        FormatStack::Init(stack, m_Settings.style, m_Settings.color, m_PixelSize);
        size_t next = 0;
        for (int32_t start = 0; start < length;)
        {
            // For "ab<b>cd</b>" the changes lie at 2 and 7, so the requests are 0..2 at the base
            // style, 2..7 in bold and the rest at the base again. The characters of the tags are
            // requested along with the text.
            while (next < m_Changes.size() && m_Changes[next].position <= start)
                FormatStack::Apply(stack, m_Changes[next++]);
            // Positions ascend, so the next change lies past start.
            const int32_t end = next < m_Changes.size() ? std::min(m_Changes[next].position, length) : length;
            m_Font->RequestCharacters(m_Text.data() + start, end - start, FormatStack::Top(stack).size,
                                      FormatStack::Top(stack).style, m_Scale);
            start = end;
        }
    }

    float spaceAdvance = m_Font->GetCharacterAdvance(' ', m_PixelSize, m_Settings.style, nullptr, m_Scale);
    if (spaceAdvance == 0.0f)
        spaceAdvance = 4.0f;
    // At least one pixel: a zero tab width would divide the pen by zero.
    m_TabWidth = std::max(1.0f, std::trunc(static_cast<float>(m_Settings.tabSize) * spaceAdvance));

    // Four vertices are held back for the closing newline. The signed type turns an empty output
    // into -1, which the next line raises to 0.
    const int64_t fromOutput = (static_cast<int64_t>(m_Out.size()) - 4) / 4;
    int64_t limit = std::max<int64_t>(0, std::min<int64_t>(fromOutput, length));
    // Triangle indices are 16 bits wide: 16382 characters need 65532 vertices and pass, 16383
    // would need 65536 and are cut.
    if (limit * 4 + 4 > 0xFFFF)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        limit = kTextMaxCharacters;
    }
    m_Limit = static_cast<int32_t>(limit);
    if (m_Out.size() < static_cast<size_t>(m_Limit) * 4 + 4)
        m_Out.resize(static_cast<size_t>(m_Limit) * 4 + 4);
    // One entry more than the limit, because the closing newline has its own cursor, advance and
    // size.
    m_Cursor.resize(static_cast<size_t>(m_Limit) + 1);
    m_Advance.resize(static_cast<size_t>(m_Limit) + 1, 0.0f);
    m_Size.resize(static_cast<size_t>(m_Limit) + 1, 0.0f);
    m_Triangles[0].resize_uninitialized(static_cast<size_t>(m_Limit) * 6);
    return true;
}

// Colour comes from the top of the stack, so the format changes for a character must be applied
// before its vertices are written.
void TextLayout::PutVertex(int32_t index, float x, float y, float u, float v)
{
    // Normals, tangents and the other uv sets are the caller's (default vertices).
    UIVertex& out = m_Out[static_cast<size_t>(index)];
    out.position = Vector3f(x, y, m_Pen.z);
    out.color = FormatStack::Top(m_Stack).color;
    out.uv0 = Vector2f(u, v);
}

// Gives characters that draw nothing their four vertices anyway. Character i must own vertices 4 *
// i to 4 * i + 3, since moving, aligning and dropping lines all compute indices that way.
void TextLayout::DegenerateQuad(int32_t i)
{
    for (int k = 0; k < 4; ++k)
        PutVertex(4 * i + k, m_Pen.x, m_Pen.y, 0.0f, 0.0f);
    m_VertexCount = std::max(m_VertexCount, 4 * i + 4);
}

void TextLayout::AddTriangles(int32_t i)
{
    // The material in force now decides the list. Character 2 starts at vertex 8 and adds 9, 10, 8
    // and 10, 11, 8.
    const int material = std::clamp(FormatStack::Top(m_Stack).material, 0, kTextMaterialCount - 1);
    const uint16_t v = static_cast<uint16_t>(4 * i);
    // Lists grow in steps and are cut to their counts when the run ends.
    dynamic_array<uint16_t>& list = m_Triangles[material];
    const size_t n = m_TriangleCount[material];
    // The list size is capacity here and m_TriangleCount holds the part in use; doubling avoids a
    // resize for each character.
    if (n + 6 > list.size())
        list.resize_uninitialized(std::max<size_t>(n + 6, list.size() * 2));
    m_TriangleCount[material] = n + 6;
    uint16_t* out = list.data() + n;
    out[0] = static_cast<uint16_t>(v + 1);
    out[1] = static_cast<uint16_t>(v + 2);
    out[2] = v;
    out[3] = static_cast<uint16_t>(v + 2);
    out[4] = static_cast<uint16_t>(v + 3);
    out[5] = v;
}

// Shifts vertices and cursors together for first to last inclusive. A range with last below first
// moves nothing.
void TextLayout::MoveCharacters(int32_t first, int32_t last, float dx, float dy)
{
    for (int32_t c = first; c <= last && c <= m_Limit; ++c)
    {
        for (int k = 0; k < 4; ++k)
        {
            m_Out[static_cast<size_t>(4 * c + k)].position.x += dx;
            m_Out[static_cast<size_t>(4 * c + k)].position.y += dy;
        }
        m_Cursor[static_cast<size_t>(c)].x += dx;
        m_Cursor[static_cast<size_t>(c)].y += dy;
    }
}

// Called for the first glyph or image after blanks, which starts a new word. It must run before
// the width test, so that Wrap breaks in front of this character and not in front of the previous
// word.
void TextLayout::CloseWhitespaceRun(int32_t i)
{
    if (m_Whitespace == 0)
        return;
    m_Whitespace = 0;
    m_WordStart = i;
    m_WordStartX = m_Pen.x;
}

bool TextLayout::Run(int* errorFlags)
{
    const bool fits = RunCharacters(errorFlags);
    // The lists are cut after a failed run too, so they never expose uninitialized indices beyond
    // the count.
    for (int m = 0; m < kTextMaterialCount; ++m)
        m_Triangles[m].resize_uninitialized(m_TriangleCount[m]);
    return fits;
}

bool TextLayout::RunCharacters(int* errorFlags)
{
    int32_t ascentSize = TopSize();
    float ascent = R(Ascent(static_cast<float>(ascentSize)));
    // The loop runs one step past the text, where a newline is supplied, so the last line is
    // aligned and finished like the others.
    for (int32_t i = 0; i <= m_Limit; ++i)
    {
        if (m_NextChange < m_Changes.size() && m_Changes[m_NextChange].position <= i)
        {
            if (!ApplyFormatChanges(i))
                return false;
            if (i > m_Limit)
                break;
        }
        else
            m_Size[static_cast<size_t>(i)] = static_cast<float>(TopSize());
        const uint16_t c = i == m_Limit ? uint16_t('\n') : m_Text[static_cast<size_t>(i)];
        // The rounded ascent changes only with the top size.
        if (TopSize() != ascentSize)
        {
            ascentSize = TopSize();
            ascent = R(Ascent(static_cast<float>(ascentSize)));
        }
        // The cursor marks the top of the character, not its baseline.
        m_Cursor[static_cast<size_t>(i)] = Vector2f(m_Pen.x, m_Pen.y - ascent);
        bool ok = true;
        switch (c)
        {
        case '\t':
            ok = Tab(i);
            break;
        case ' ':
            Space(i);
            break;
        case '\n':
            ok = Newline(i);
            if (!ok && m_Settings.generateOutOfBounds)
                ok = true;
            break;
        default:
            ok = Glyph(i, c, errorFlags);
            break;
        }
        if (!ok)
            return false;
    }
    return m_Fits;
}

// Applies every change that starts at or before i and moves i behind the tags, so "<b><i>x" is
// handled in one call with i going 0, 3, 6.
bool TextLayout::ApplyFormatChanges(int32_t& i)
{
    while (m_NextChange < m_Changes.size() && m_Changes[m_NextChange].position <= i)
    {
        const FormatChange& change = m_Changes[m_NextChange++];
        FormatStack::Apply(m_Stack, change);
        // The image takes the tag's first character and the loop below blanks the others: for
        // "<quad size=20>" at 3, character 3 is the image, 4..16 are degenerate and i ends at 17.
        if ((change.kind & kFormatQuad) && !(change.kind & kFormatClosing) && i < m_Limit)
            if (!ImageQuad(i, change))
                return false;
        const int32_t end = std::min(change.position + change.length, m_Limit);
        for (; i < end; ++i)
        {
            DegenerateQuad(i);
            m_Cursor[static_cast<size_t>(i)] = Vector2f(m_Pen.x, m_Pen.y);
            m_Advance[static_cast<size_t>(i)] = 0.0f;
            // Size 0 keeps tag characters from raising the line height, which FinishLine takes
            // from the largest size.
            m_Size[static_cast<size_t>(i)] = 0.0f;
        }
    }
    // The character behind the tags gets its size here, because the caller sets it only when no
    // change was due.
    if (i <= m_Limit)
        m_Size[static_cast<size_t>(i)] = static_cast<float>(TopSize());
    return true;
}

bool TextLayout::ImageQuad(int32_t& i, const FormatChange& change)
{
    float x = change.x, y = change.y, w = change.width, h = change.height;
    // A rectangle that is not all finite numbers would carry NaN through the pen.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        x = 0.0f, y = 0.0f, w = 1.0f, h = 1.0f;
    // The size in force is the image's height. When it is 0, the font's size stands in, and then
    // the ascent.
    float s = R(static_cast<float>(TopSize()));
    if (s == 0.0f)
        s = R(m_Font->m_FontSize != 0 ? static_cast<float>(m_Font->m_FontSize) : m_Font->GetImpl().m_Ascent);
    // The width follows the proportions of the rectangle: size 20 with width 2 and height 1 gives
    // 40. A height of 0 gives no width instead of a division by zero.
    float wq = h != 0.0f ? R(s * w / h) : 0.0f;
    if (!std::isfinite(wq))
        wq = 0.0f;
    const float px = m_Pen.x, py = m_Pen.y;
    // The image stands on the baseline and reaches s upwards. Its v coordinate runs against y, so
    // the upper corners take y + h.
    PutVertex(4 * i + 0, px, py - s, x, y + h);
    PutVertex(4 * i + 1, px + wq, py - s, x + w, y + h);
    PutVertex(4 * i + 2, px + wq, py, x + w, y);
    PutVertex(4 * i + 3, px, py, x, y);
    m_VertexCount = std::max(m_VertexCount, 4 * i + 4);
    AddTriangles(i);
    m_Cursor[static_cast<size_t>(i)] = Vector2f(px, py);
    m_Advance[static_cast<size_t>(i)] = wq;
    m_Size[static_cast<size_t>(i)] = s;
    CloseWhitespaceRun(i);
    if (m_Settings.wrapWidth > 0.0f && m_Pen.x + wq > m_Settings.wrapWidth && !Wrap(i))
        return false;
    m_Pen.x += wq;
    m_LineWidth += wq;
    m_WordWidth += wq;
    // Clears the left partner for kerning, so the next glyph forms no pair with the character
    // before the image.
    m_Previous = 0;
    ++i;
    return true;
}

void TextLayout::Space(int32_t i)
{
    const FormatState& top = FormatStack::Top(m_Stack);
    // The advance is looked up again only when size or style differ from the last space.
    if (top.size != m_SpaceMemoSize || top.style != m_SpaceMemoStyle)
    {
        m_SpaceMemoSize = top.size;
        m_SpaceMemoStyle = top.style;
        m_SpaceAdvance = R(m_Font->GetCharacterAdvance(' ', top.size, top.style, nullptr, m_Scale));
    }
    const float a = m_SpaceAdvance;
    PutVertex(4 * i + 0, m_Pen.x, m_Pen.y, 0.0f, 0.0f);
    PutVertex(4 * i + 1, m_Pen.x + a, m_Pen.y, 0.0f, 0.0f);
    PutVertex(4 * i + 2, m_Pen.x + a, m_Pen.y, 0.0f, 0.0f);
    PutVertex(4 * i + 3, m_Pen.x, m_Pen.y, 0.0f, 0.0f);
    m_VertexCount = std::max(m_VertexCount, 4 * i + 4);
    m_Advance[static_cast<size_t>(i)] = a;
    // The first blank of a run records the character before it, so that Wrap aligns the line
    // without its trailing spaces. Spaces never test the wrap width and may hang over the edge.
    if (m_Whitespace == 0)
        m_LastVisible = i - 1;
    ++m_Whitespace;
    m_LineWidth += a;
    m_WordWidth = 0.0f;
    m_Pen.x += a;
}

bool TextLayout::Tab(int32_t i)
{
    if (m_Whitespace == 0)
        m_LastVisible = i;
    ++m_Whitespace;
    // Picks the next stop strictly beyond the pen: with stops 22 apart, a pen at 30 or at exactly
    // 22 goes to 44.
    const float n = std::floor(m_Pen.x / m_TabWidth) + 1.0f;
    const float x = R(n * m_TabWidth);
    m_Advance[static_cast<size_t>(i)] = x - m_Pen.x;
    m_Pen.x = x;
    m_LineWidth = x;
    DegenerateQuad(i);
    m_WordWidth = 0.0f;
    if (m_Settings.wrapWidth > 0.0f && m_Settings.wrapWidth < n * m_TabWidth)
        return Wrap(i);
    return true;
}

TextLayout::GlyphMetrics TextLayout::MeasureGlyph(uint16_t c, int32_t size, int32_t style, int* errorFlags) const
{
    GlyphMetrics m{};
    const CharacterInfo* info = m_Font->FindCharacter(c, size, style, errorFlags, m_Scale);
    Rectf vert{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf uv{0.0f, 0.0f, 0.0f, 0.0f};
    if (info != nullptr)
    {
        vert = info->vert;
        uv = info->uv;
        m.flipped = info->flipped;
        m.advance = R(info->advance * m_Font->GetImpl().m_Tracking);
    }
    // A glyph without width, such as an empty one, becomes a flat quad as wide as its advance.
    if (vert.width == 0.0f)
    {
        vert.width = m.advance;
        vert.height = 0.0f;
    }
    m.left = R(vert.x);
    m.right = R(vert.x + vert.width);
    // Glyph rectangles have y pointing up, so both edges are negated for the layout.
    m.upper = R(-vert.y);
    m.lower = R(-(vert.y + vert.height));
    if (m_Font->GetImpl().m_CharacterPadding == 0)
        if (const Texture2D* texture = PPtr<Texture2D>(m_Font->GetTexture()).Dereference();
            texture != nullptr && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0)
        {
            // Without padding the quad grows by half a pixel on each side and the uv rectangle by
            // half a texel on each side: in a texture 256 wide, uv.width gains 1/256 and uv.x
            // moves by 1/512.
            const float grow = 0.5f / m_Scale;
            m.left -= grow;
            m.right += grow;
            m.upper -= grow;
            m.lower += grow;
            // uv sizes can be negative, and copying the sign makes the rectangle grow outwards in
            // that case as well.
            const float su = std::copysign(1.0f, uv.width) / static_cast<float>(texture->GetDataWidth());
            const float sv = std::copysign(1.0f, uv.height) / static_cast<float>(texture->GetDataHeight());
            uv.width += su;
            uv.x -= su / 2.0f;
            uv.height += sv;
            uv.y -= sv / 2.0f;
        }
    m.uvX = uv.x;
    m.uvY = uv.y;
    m.uvWidth = uv.width;
    m.uvHeight = uv.height;
    return m;
}

bool TextLayout::Glyph(int32_t i, uint16_t c, int* errorFlags)
{
    const FormatState& top = FormatStack::Top(m_Stack);
    const int32_t size = top.size;
    // ASCII glyphs are measured once per (size, style): the font's cache does not change during a
    // run, and a static font's override flags depend on the size and style alone.
    if (size != m_GlyphMemoSize || top.style != m_GlyphMemoStyle)
    {
        m_GlyphMemoSize = size;
        m_GlyphMemoStyle = top.style;
        // Remembered metrics hold for one size and style only, so a change of either forgets them
        // all.
        std::fill(std::begin(m_GlyphMemoKnown), std::end(m_GlyphMemoKnown), false);
    }
    GlyphMetrics measured{};
    const GlyphMetrics* g = &measured;
    if (c < kGlyphMemoSize)
    {
        if (!m_GlyphMemoKnown[c])
        {
            m_GlyphMemo[c] = MeasureGlyph(c, size, top.style, errorFlags);
            m_GlyphMemoKnown[c] = true;
        }
        g = &m_GlyphMemo[c];
    }
    else
        measured = MeasureGlyph(c, size, top.style, errorFlags);
    const float a = g->advance;
    m_Advance[static_cast<size_t>(i)] = a;

    const FontImpl& d = m_Font->GetImpl();
    if (!d.m_KerningValues.empty() && m_Previous >= 0)
    {
        // Pairs are keyed by left and right character. Their values belong to the font's own size,
        // so -1 at font size 16 becomes -2 at size 32.
        const auto it = d.m_KerningValues.find({static_cast<uint16_t>(m_Previous), c});
        if (it != d.m_KerningValues.end())
        {
            float k = it->second;
            if (m_PixelSize != 0 && size != 0 && m_Font->m_FontSize != 0)
                k *= static_cast<float>(size) / static_cast<float>(m_Font->m_FontSize);
            k = R(k);
            // The pen moves before the quad is placed, so kerning shifts this glyph and not the
            // next one.
            m_Pen.x += k;
            m_LineWidth += k;
            m_WordWidth += k;
        }
    }

    const Rectf uv{g->uvX, g->uvY, g->uvWidth, g->uvHeight};
    const bool flipped = g->flipped;
    const float left = g->left, right = g->right, upper = g->upper, lower = g->lower;
    const float px = m_Pen.x, py = m_Pen.y;
    // A flipped glyph is stored mirrored along its diagonal, so corners 0 and 2 swap their uv
    // while 1 and 3 keep theirs.
    const float u0 = flipped ? uv.x + uv.width : uv.x, v0 = flipped ? uv.y : uv.y + uv.height;
    const float u2 = flipped ? uv.x : uv.x + uv.width, v2 = flipped ? uv.y + uv.height : uv.y;
    PutVertex(4 * i + 0, px + left, py + upper, u0, v0);
    PutVertex(4 * i + 1, px + right, py + upper, uv.x + uv.width, uv.y + uv.height);
    PutVertex(4 * i + 2, px + right, py + lower, u2, v2);
    PutVertex(4 * i + 3, px + left, py + lower, uv.x, uv.y);
    m_VertexCount = std::max(m_VertexCount, 4 * i + 4);
    AddTriangles(i);

    CloseWhitespaceRun(i);
    // A glyph that ends exactly at the width still fits. The quad is already written at this
    // point, and Wrap moves it along with the rest of its word.
    if (m_Settings.wrapWidth > 0.0f && m_Pen.x + a > m_Settings.wrapWidth && !Wrap(i))
        return false;
    m_WordWidth += a;
    m_LineWidth += a;
    m_Pen.x += a;
    m_Previous = c;
    return true;
}

bool TextLayout::Newline(int32_t i)
{
    DegenerateQuad(i);
    m_Advance[static_cast<size_t>(i)] = 0.0f;
    // The newline moves with its line but does not count for the width. On an empty line i - 1
    // lies before the start, so AlignLine does nothing.
    AlignLine(m_LineStart, i, i - 1);
    m_Widest = std::max(m_Widest, m_LineWidth);
    // Including the newline gives an empty line a size and so a height.
    if (!FinishLine(m_LineStart, i + 1))
        return false;
    m_Pen.x = 0.0f;
    m_LineWidth = 0.0f;
    m_Whitespace = 0;
    m_LineStart = m_WordStart = m_LastVisible = i + 1;
    return true;
}

bool TextLayout::Wrap(int32_t i)
{
    // The word began the line, so there is no earlier place to break and it is split in front of
    // character i. That counts as not fitting, which makes a best-fit search try a smaller size.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = i;
        m_WordWidth = 0.0f;
        m_WordStartX = m_Pen.x;
        m_LastVisible = i - 1;
        m_Fits = false;
    }
    // Only the part before the word is aligned; the word gets its own alignment when its new line
    // ends.
    AlignLine(m_LineStart, m_WordStart - 1, m_LastVisible);
    m_Widest = std::max(m_Widest, m_WordStartX);
    const float penBefore = m_Pen.y;
    if (!FinishLine(m_LineStart, m_WordStart))
        return false;
    // The word was placed on the old line and now follows the pen. If it began at x = 80 and the
    // pen stands at 96, its characters move left by 80, the pen goes to 16, and all drop by the
    // new line's offset.
    MoveCharacters(m_WordStart, i, -m_WordStartX, m_Pen.y - penBefore);
    m_Pen.x -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_LastVisible = m_WordStart;
    m_WordStartX = 0.0f;
    return true;
}

// Closes the characters s to e - 1: moves them down to their baseline, tests the height limit and
// records the line. Returns false only when the line was dropped.
bool TextLayout::FinishLine(int32_t s, int32_t e)
{
    float largest = 0.0f;
    for (int32_t c = s; c < e; ++c)
        largest = std::max(largest, m_Size[static_cast<size_t>(c)]);
    const float m = std::trunc(largest);
    const float a = R(Ascent(m)), d = R(Descent(m)), h = R(LineHeight(m));
    const float leading = h - (a - d);
    // The first baseline lies one ascent below 0. With ascent 16, descent -4 and line height 24
    // the leading is 4, so the next baseline follows 4 + 16 + 4 = 24 lower, or 36 at a line
    // spacing of 1.5.
    const float offset = m_FirstLine ? R(Ascent(m)) : R(m_Settings.lineSpacing * (leading + a - m_PreviousDescent));
    MoveCharacters(s, e - 1, 0.0f, offset);
    m_Pen.y += offset;
    const float bottom = m_Pen.y - d;
    if (bottom > m_Settings.maxHeight)
    {
        m_Fits = false;
        if (!m_Settings.generateOutOfBounds)
        {
            // The dropped line's vertices, triangles and characters go.
            const int32_t firstVertex = 4 * s;
            m_VertexCount = firstVertex;
            for (int m = 0; m < kTextMaterialCount; ++m)
            {
                const uint16_t* list = m_Triangles[m].data();
                size_t& count = m_TriangleCount[m];
                // Triangles are appended in character order, so removing whole quads from the end
                // until one lies before the line is enough. This also catches a word placed beyond
                // e that was waiting to wrap.
                while (count >= 6 && *std::max_element(list + count - 6, list + count) >= firstVertex)
                    count -= 6;
            }
            m_Cursor.resize(static_cast<size_t>(s));
            m_Advance.resize(static_cast<size_t>(s));
            m_Size.resize(static_cast<size_t>(s));
            return false;
        }
    }
    // Bounds come from the font metrics by default. With alignByGeometry they come from the
    // vertices, which must already have been moved to their final y.
    if (!m_Settings.alignByGeometry)
    {
        m_MinY = std::min(m_MinY, m_Pen.y - a - (m_Font->GetImpl().m_UseLegacyBoundsCalculation ? leading : 0.0f));
        m_MaxY = std::max(m_MaxY, bottom);
    }
    else
        for (int32_t v = 4 * s; v < 4 * e && v < m_VertexCount; ++v)
        {
            m_MinY = std::min(m_MinY, m_Out[static_cast<size_t>(v)].position.y);
            m_MaxY = std::max(m_MaxY, m_Out[static_cast<size_t>(v)].position.y);
        }
    m_PreviousDescent = d;
    m_FirstLine = false;
    UILineInfo line;
    line.startCharIdx = s;
    line.height = static_cast<int32_t>(std::trunc(LineHeight(m)));
    line.topY = m_Pen.y - a;
    line.leading = leading;
    m_Lines.push_back(line);
    return true;
}

// Shifts characters s to e, measuring only up to l, so that trailing blanks move along without
// counting. Nothing moves when l lies before s.
void TextLayout::AlignLine(int32_t s, int32_t e, int32_t l)
{
    if (l < s)
        return;
    float x0 = m_Cursor[static_cast<size_t>(s)].x;
    float x1 = m_Cursor[static_cast<size_t>(l)].x + m_Advance[static_cast<size_t>(l)];
    if (m_Settings.alignByGeometry)
    {
        // Vertex 0 of the first character and vertex 1 of the last hold the drawn left and right
        // edges.
        x0 = m_Out[static_cast<size_t>(4 * s)].position.x;
        x1 = m_Out[static_cast<size_t>(4 * l + 1)].position.x;
    }
    float dx = 0.0f;
    // Lines are aligned around x = 0: left starts there, centre straddles it, right ends there. A
    // centred line from 0 to 50 moves by -25.
    switch (m_Settings.alignment)
    {
    case 0:
        dx = -R(x0);
        break;
    case 1:
        dx = -R((x0 + x1) / 2.0f);
        break;
    case 2:
        dx = -R(x1);
        break;
    default:
        return;
    }
    if (dx != 0.0f)
        MoveCharacters(s, e, dx, 0.0f);
}

Rectf TextLayout::GetExtents() const
{
    Rectf r{0.0f, 0.0f, 0.0f, 0.0f};
    // The test fails while no line has been recorded, and the rectangle then keeps zero height.
    if (m_MinY <= m_MaxY)
    {
        r.y = R(m_MinY);
        r.height = R(m_MaxY) - r.y;
    }
    const float w = R(m_Widest);
    // The rectangle follows the origin AlignLine used, so right-aligned text extends from -w to 0.
    switch (m_Settings.alignment)
    {
    case 2:
        r.x = -w;
        r.width = std::fabs(w);
        break;
    case 1:
        r.x = -R(m_Widest / 2.0f);
        r.width = w;
        break;
    case 0:
        r.width = w;
        break;
    default:
        break;
    }
    return r;
}

Vector3f ComputeTextAnchorOffset(Vector2f rectSize, const Rectf& t, int anchor, Vector2f pivot, bool round)
{
    const float w = rectSize.x, h = rectSize.y;
    float x = 0.0f, y = 0.0f;
    if (anchor >= 0 && anchor <= 8)
    {
        const int column = anchor % 3, row = anchor / 3;
        // Aligned lines have their origin at the left edge, centre or right edge, so x only moves
        // that origin to the matching place in the rectangle.
        x = column == 0 ? 0.0f : column == 1 ? w / 2.0f : w;
        y = row == 0 ? -t.y : row == 1 ? (h - t.height) / 2.0f - t.y : h - (t.y + t.height);
    }
    x -= pivot.x * w;
    // The pivot is measured from the bottom while y grows downwards here, hence 1 - pivot.y. For
    // height 100, text from 0 to 40, anchor 4 and pivot 0.5, y is 30 - 50 = -20, which centres the
    // text on the pivot.
    y -= (1.0f - pivot.y) * h;
    if (round)
    {
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector3f(x, y, 0.0f);
}
