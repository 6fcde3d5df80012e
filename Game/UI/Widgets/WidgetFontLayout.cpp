// The widget font's text layout: measuring, wrapping, fitting a line's end, aligning and the glyph
// quads of a text. Work is in whole pixels of the nominal size; what is returned or emitted is in
// font units (pixels divided by the nominal size). Nothing is allocated per character.
#include "Game/Core/GameNames.h"
#include "Game/UI/Widgets/WidgetFont.h"
#include "Managed/TarvoEngine/Debug.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace
{
using System::String;
using TarvoEngine::Color;
using TarvoEngine::Color32;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// Casting to int32_t alone would cut the fraction off.
int32_t RoundEven(float v)
{
    return int32_t(std::nearbyint(v));
}

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A "[RRGGBB]" at i with six hexadecimal digits.
bool IsColorCodeAt(const char16_t* s, int32_t i, int32_t n)
{
    // Eight characters are needed, s[i] to s[i + 7], so this bounds test must come before any of
    // them is read. The opening bracket is not tested here; the caller has already matched it.
    if (i + 7 >= n || s[i + 7] != u']')
        return false;
    for (int32_t k = 1; k <= 6; ++k)
        if (!IsHexDigit(s[i + k]))
            return false;
    return true;
}

void AddQuadColour(Color32List& colors, Color32 c, int32_t times)
{
    for (int32_t k = 0; k < times; ++k)
        colors.Add(c);
}
} // namespace

// Factor from whole pixels to font units: a nominal size of 20 gives 0.05. A size below 1 gives 1,
// which avoids a division by zero and leaves pixel values as they are.
float WidgetFont::Scale()
{
    const int32_t size = GetNominalSize();
    return size < 1 ? 1.0f : 1.0f / float(size);
}

// Answered once before a character loop, so that texts without symbols never pay for a
// FindSymbolAt search per character. An engine font rules symbols out even when the list is
// filled.
bool WidgetFont::SymbolsTakePart(bool encoding, int32_t symbolStyle)
{
    return encoding && symbolStyle != 0 && !engineFont && symbolList && symbolList->Count() > 0;
}

// Works on this font's own engine font, so the layout methods call it only after they have moved
// to the final font. It comes before their first GetCharacterInfo, which can only describe
// characters already in the font texture.
void WidgetFont::RequestCharacters(qv::Ref<String> text)
{
    if (!engineFont || String::IsNullOrEmpty(text))
        return;
    // The delegate is made on first use and kept in the field, so later requests reuse it.
    if (!rebuiltCallback)
        rebuiltCallback =
            qv::MakeDelegate<TarvoEngine::Font::FontTextureRebuildCallback, &WidgetFont::OnEngineFontRebuilt>(this);
    // The callback is set only around the request, so OnEngineFontRebuilt hears of rebuilds this
    // request causes and of no others through this link. Clearing it afterwards also leaves no
    // delegate to this font behind in the engine font.
    engineFont->set_textureRebuildCallback(rebuiltCallback);
    engineFont->RequestCharactersInTexture(text, engineFontSize, TarvoEngine::FontStyle(engineFontStyle));
    engineFont->set_textureRebuildCallback(nullptr);
}

// Returns the first symbol in list order whose sequence starts at the offset, not the longest.
// With ":)" listed before ":))", the text ":))" yields ":)" and leaves one bracket over. Null
// means that the character is ordinary text.
qv::Ref<BitmapSymbol> WidgetFont::FindSymbolAt(qv::Ref<String> text, int32_t offset, int32_t textLength)
{
    qv::Ref<WidgetFont> f = FinalFont();
    if (f.get() != this)
        return f->FindSymbolAt(text, offset, textLength);
    if (!text || !symbolList)
        return nullptr;
    // The caller's length is capped at the real one, because the length test in the loop is what
    // keeps substr inside the text.
    textLength = std::min(textLength, text->Length());
    const std::u16string_view view = text->View();
    for (int32_t i = 0; i < symbolList->Count(); ++i)
    {
        qv::Ref<BitmapSymbol> s = (*symbolList)[i];
        if (!s || !s->Sequence)
            continue;
        const int32_t len = s->get_Length();
        if (len == 0 || len > textLength - offset)
            continue;
        if (view.substr(size_t(offset), size_t(len)) != s->Sequence->View().substr(0, size_t(len)))
            continue;
        // A match that does not validate against the atlas is passed over, and a later entry with
        // the same sequence can still be taken.
        if (s->Validate(spriteAtlas))
            return s;
    }
    return nullptr;
}

// Returns the widest line and the summed line heights. With size 20 and vertical spacing 4, "a\nb"
// has two lines of 24 pixels, so the height is 48 / 20 = 2.4 units. Null text measures zero.
Vector2 WidgetFont::MeasureText(qv::Ref<String> text, bool encoding, int32_t symbolStyle)
{
    // From here on the fields read must be those of the final font, so a font with a forward hands
    // the whole call over first.
    qv::Ref<WidgetFont> f = FinalFont();
    if (f.get() != this)
        return f->MeasureText(text, encoding, symbolStyle);
    if (!text)
        return Vector2{0, 0};
    const int32_t size = GetNominalSize();
    const float scale = Scale();
    const int32_t lineHeight = size + verticalSpacing;
    // Empty text differs by kind of font: a bitmap font measures zero in both directions, an
    // engine font keeps the height of one line.
    if (!engineFont && (!glyphData || !glyphData->get_IsValid() || text->Length() == 0))
        return Vector2{0, 0};
    if (engineFont && text->Length() == 0)
        return Vector2{0, float(lineHeight) * scale};
    // Tags are stripped before the characters are requested and before the pointer and length are
    // taken. Any later and s and n would still describe the tagged text.
    if (encoding)
        text = SceneUtil::RemoveColorTags(text);
    RequestCharacters(text);
    const bool symbols = SymbolsTakePart(encoding, symbolStyle);
    const char16_t* s = text->Chars();
    const int32_t n = text->Length();
    int32_t x = 0, widest = 0, y = 0, prev = 0;
    TarvoEngine::CharacterInfo info{};
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t ch = s[i];
        if (ch == u'\n')
        {
            widest = std::max(widest, x);
            y += lineHeight;
            x = 0;
            prev = 0;
            continue;
        }
        // Other control characters take no width, but they cut the kerning between their
        // neighbours.
        if (ch < u' ')
        {
            prev = 0;
            continue;
        }
        if (engineFont)
        {
            // Spacing and width are added first and the fraction is then cut: spacing 1 and width
            // 7.6 advance by 8. BuildTextGeometry advances the same way, so both agree on an
            // engine font's line width.
            if (engineFont->GetCharacterInfo(ch, info, engineFontSize, TarvoEngine::FontStyle(engineFontStyle)))
                x += int32_t(float(horizontalSpacing) + info.width);
            continue;
        }
        if (symbols)
        {
            if (qv::Ref<BitmapSymbol> sym = FindSymbolAt(text, i, n))
            {
                x += horizontalSpacing + sym->get_Width();
                // The loop's own increment covers the last character of the sequence, so a
                // three-character symbol adds 2 here.
                i += sym->get_Length() - 1;
                prev = 0;
                continue;
            }
        }
        // A character without a glyph adds nothing, not even spacing, and leaves prev alone, so
        // the next glyph kerns against the last one that had a glyph.
        if (qv::Ref<BitmapGlyph> g = glyphData->GetGlyph(ch))
        {
            // Kerning is stored with the right-hand glyph and looked up by the character to its
            // left; prev 0 means there is no such neighbour.
            x += horizontalSpacing + g->Advance + (prev != 0 ? g->GetKerning(prev) : 0);
            prev = ch;
        }
    }
    // The last line has no newline to count it, so its width and height are added here. Text
    // ending in a newline therefore measures one empty line more.
    return Vector2{float(std::max(widest, x)) * scale, float(y + lineHeight) * scale};
}

// Replacing the trailing space keeps it from widening the finished line: "ab " becomes "ab\n". A
// builder holding nothing but one space keeps it and gets the newline appended.
void WidgetFont::BreakLine(qv::Ref<System::Text::StringBuilder> builder)
{
    const int32_t n = builder->Length();
    if (n >= 2 && builder->get_Chars(n - 1) == u' ')
        builder->set_Chars(n - 1, u'\n');
    else
        builder->Append(u'\n');
}

// Greedy wrap: words are copied to the output when their closing space is reached, and start marks
// the first character not yet copied. With 10-pixel characters and a 50-pixel line, "abc def"
// copies "abc ", overflows at "e", turns the space into a newline and measures "def" again, giving
// "abc\ndef". A maxLines of 0 or less sets no limit, as lineCount starts at 1.
qv::Ref<String> WidgetFont::WrapLines(qv::Ref<String> text, float lineWidth, int32_t maxLines, bool encoding,
                                      int32_t symbolStyle)
{
    qv::Ref<WidgetFont> f = FinalFont();
    if (f.get() != this)
        return f->WrapLines(text, lineWidth, maxLines, encoding, symbolStyle);
    // The width arrives in font units: 10 units at size 20 are 200 pixels. If less than one pixel
    // results, the text is returned unwrapped rather than emptied.
    const int32_t full = RoundEven(float(GetNominalSize()) * lineWidth);
    if (!text || full < 1 || (!engineFont && !glyphData))
        return text;
    RequestCharacters(text);
    const bool symbols = SymbolsTakePart(encoding, symbolStyle);
    qv::Ref<System::Text::StringBuilder> out = qv::New<System::Text::StringBuilder>();
    const char16_t* s = text->Chars();
    const int32_t n = text->Length();
    // remaining is the pixels left on the current line, and stop is where the copied text ends,
    // which only a newline on the last permitted line moves forward.
    int32_t start = 0, remaining = full, prev = 0, lineCount = 1, offset = 0, stop = n;
    bool lineIsEmpty = true;
    TarvoEngine::CharacterInfo info{};
    const bool lastLine0 = maxLines == 1;
    while (offset < n)
    {
        const char16_t ch = s[offset];
        const bool lastLine = lastLine0 || lineCount == maxLines;
        if (ch == u'\n')
        {
            // On the last permitted line a newline ends the result; the newline and all text after
            // it are dropped.
            if (lastLine)
            {
                stop = offset;
                break;
            }
            out->Append(text, start, offset + 1 - start);
            start = offset + 1;
            remaining = full;
            prev = 0;
            lineIsEmpty = true;
            ++lineCount;
            ++offset;
            continue;
        }
        // Only the first space of a run closes a word. Further spaces stay uncopied in front of
        // the next word, where a line break can skip them.
        if (ch == u' ' && prev != u' ' && start < offset)
        {
            out->Append(text, start, offset + 1 - start);
            start = offset + 1;
            lineIsEmpty = false;
            prev = u' ';
        }
        // Colour tags cost no width and leave prev alone, so kerning works across them. start does
        // not move either, so the tag is copied along with its word.
        if (encoding && ch == u'[' && offset + 2 < n)
        {
            if (s[offset + 1] == u'-' && s[offset + 2] == u']')
            {
                offset += 3;
                continue;
            }
            if (IsColorCodeAt(s, offset, n))
            {
                offset += 8;
                continue;
            }
        }
        // Declared outside the branches because the step below needs it: a symbol is passed over
        // as a whole, so a break never falls inside its sequence.
        qv::Ref<BitmapSymbol> sym;
        int32_t width = horizontalSpacing;
        if (engineFont)
        {
            if (engineFont->GetCharacterInfo(ch, info, engineFontSize, TarvoEngine::FontStyle(engineFontStyle)))
                width += RoundEven(info.width);
        }
        else if (symbols && (sym = FindSymbolAt(text, offset, n)) != nullptr)
            width += sym->get_Advance();
        else
        {
            qv::Ref<BitmapGlyph> g = glyphData->GetGlyph(ch);
            // A character without a glyph costs nothing here but stays in the text, since the
            // output is copied by ranges.
            if (!g)
            {
                ++offset;
                continue;
            }
            width += g->Advance + (prev != 0 ? g->GetKerning(prev) : 0);
        }
        remaining -= width;
        const int32_t step = sym ? sym->get_Length() : 1;
        // A character that uses up the line exactly still fits; only a negative rest breaks the
        // line.
        if (remaining >= 0)
        {
            prev = sym ? 0 : ch;
            offset += step;
            continue;
        }
        // A line that already holds a complete word gives up the unfinished one. Setting
        // lineIsEmpty afterwards matters: if that word is too long for a whole line, the next
        // overflow splits it instead of moving it again without end.
        if (!lineIsEmpty && !lastLine)
        {
            // The unfinished word moves to a new line and is measured again there.
            while (start < n && s[start] == u' ')
                ++start;
            BreakLine(out);
            ++lineCount;
            lineIsEmpty = true;
            prev = 0;
            remaining = full;
            offset = start;
            continue;
        }
        out->Append(text, start, offset - start);
        if (lastLine)
            return out->ToString();
        // The line held no complete word, so the word is split here. With 10-pixel characters and
        // a 30-pixel line, "abcd" becomes "abc\nd".
        BreakLine(out);
        ++lineCount;
        lineIsEmpty = true;
        prev = 0;
        if (ch == u' ')
        {
            // A space that overflows is swallowed by the break, so the new line starts after it at
            // full width.
            start = offset + 1;
            remaining = full;
        }
        else
        {
            start = offset;
            // The overflowing character opens the new line and its width is already known, so it
            // is charged here and then stepped over.
            remaining = full - width;
        }
        offset += step;
    }
    // Copies the word still open when the loop ended; after a closing space at the very end of the
    // text there is nothing left to copy.
    if (stop > start)
        out->Append(text, start, stop - start);
    return out->ToString();
}

// Walks backwards from the end and charges each character until the width is used up, then returns
// the text from the first character that fits. Text that fits as a whole comes back as the same
// reference.
qv::Ref<String> WidgetFont::TailThatFits(qv::Ref<String> text, float lineWidth, bool encoding, int32_t symbolStyle)
{
    qv::Ref<WidgetFont> f = FinalFont();
    if (f.get() != this)
        return f->TailThatFits(text, lineWidth, encoding, symbolStyle);
    int32_t remaining = RoundEven(float(GetNominalSize()) * lineWidth);
    if (!text || remaining < 1 || (!engineFont && !glyphData))
        return text;
    RequestCharacters(text);
    const bool symbols = SymbolsTakePart(encoding, symbolStyle);
    const char16_t* s = text->Chars();
    const int32_t n = text->Length();
    qv::Ref<BitmapGlyph> right;
    TarvoEngine::CharacterInfo info{};
    int32_t i = n - 1;
    for (; i >= 0 && remaining > 0; --i)
    {
        const char16_t ch = s[i];
        int32_t cost = horizontalSpacing;
        if (engineFont)
        {
            if (engineFont->GetCharacterInfo(ch, info, engineFontSize, TarvoEngine::FontStyle(engineFontStyle)))
                cost += int32_t(info.width);
        }
        else if (qv::Ref<BitmapSymbol> sym = symbols ? FindSymbolAt(text, i, n) : nullptr)
            cost += sym->get_Advance();
        else if (qv::Ref<BitmapGlyph> g = glyphData->GetGlyph(ch))
        {
            // Going backwards, the neighbour to the right is the one already seen, so its glyph is
            // asked for the kerning against the current character.
            cost += g->Advance + (right ? right->GetKerning(ch) : 0);
            right = g;
        }
        else
        {
            cost = 0;
            right = nullptr;
        }
        remaining -= cost;
    }
    if (i < 0 && remaining > 0)
        return text;
    // i + 1 is the last character charged; if it pushed the rest below zero it does not fit and is
    // left out. With 10-pixel characters and 25 pixels, "abcd" charges d, c and b, ends at -5 with
    // i = 0, and gives first = 2, so "cd".
    const int32_t first = i + 1 + (remaining < 0 ? 1 : 0);
    return first <= 0 ? text : text->Substring(first);
}

// Shifts all vertices from firstIndex to the end of the list, so it must run before anything of
// the next line is added. A line wider than lineWidth is not pulled to the left: its rounded shift
// is held at zero.
void WidgetFont::AlignLine(Vector3List& vertices, int32_t firstIndex, int32_t alignment, int32_t usedWidth,
                           int32_t lineWidth)
{
    const int32_t size = GetNominalSize();
    if (alignment == 0 || size < 1)
        return;
    float shift;
    if (alignment == 2)
        shift = float(std::max(0, RoundEven(float(lineWidth - usedWidth)))) / float(size);
    else
    {
        // Every alignment other than 0 and 2 is centred. With size 20, line width 101 and used
        // width 60, half the rest is 20.5, rounded to 20, or 1.0 unit; the odd line width then
        // adds half a pixel, giving 1.025.
        shift = float(std::max(0, RoundEven(float(lineWidth - usedWidth) * 0.5f))) / float(size);
        if ((lineWidth & 1) != 0)
            shift += 0.5f / float(size);
    }
    for (int32_t i = firstIndex; i < vertices.used; ++i)
    {
        Vector3 v = vertices.Get(i);
        v.x += shift;
        vertices.Set(i, v);
    }
}

// Appends to the three lists without clearing them. Each quad adds four entries to every list, and
// those counts must stay equal, since a vertex, its UV and its colour share an index. Null text
// adds nothing, but the lists themselves are used unchecked.
void WidgetFont::BuildTextGeometry(qv::Ref<String> text, Color32 color, qv::Ref<Vector3List> vertices,
                                   qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors, bool encoding,
                                   int32_t symbolStyle, Color effectColor, Vector2 effectDistance, int32_t alignment,
                                   int32_t lineWidth, bool premultiply, int32_t effectStyle)
{
    qv::Ref<WidgetFont> f = FinalFont();
    if (f.get() != this)
        return f->BuildTextGeometry(text, color, vertices, uvs, colors, encoding, symbolStyle, effectColor,
                                    effectDistance, alignment, lineWidth, premultiply, effectStyle);
    if (!text)
        return;
    if (!HasGlyphData())
    {
        TarvoEngine::Debug::LogError(String::Concat(String::FromUtf8(Names::kFontNoGlyphData), get_name()),
                                     qv::Ref<Object>(this));
        return;
    }
    RequestCharacters(text);
    Vector3List& vs = *vertices;
    Vector2List& us = *uvs;
    Color32List& cs = *colors;
    // The stack is a field reused between calls, so leftovers of the previous text are removed
    // first. The base colour then lies at its bottom, beneath whatever the tags add.
    colorStack->Clear();
    const Color base = color.ToColor();
    colorStack->Add(base);
    Color current = base;
    const int32_t size = GetNominalSize();
    const float scale = Scale();
    int32_t firstIndex = vs.used;
    const int32_t lineHeight = size + verticalSpacing;
    const TarvoEngine::Rect rect = GetTextureRect();
    const float texW = float(glyphData ? glyphData->TexWidth : 1), texH = float(glyphData ? glyphData->TexHeight : 1);
    // UV distance per glyph pixel: a rectangle 0.5 wide over a 256-pixel table puts a glyph at X
    // 64 a distance of 0.125 from its left edge. A table size of zero gives 0 instead of a
    // division by zero.
    const float hf = texW != 0.0f ? rect.m_Width / texW : 0.0f;
    const float vf = texH != 0.0f ? rect.m_Height / texH : 0.0f;
    // Symbols also need the font's sprite to be found; without it their sequences are drawn as
    // ordinary characters.
    const bool symbols = SymbolsTakePart(encoding, symbolStyle) && ResolveSprite() != nullptr;
    const bool effect = effectStyle == 1 || effectStyle == 2;
    const float dx = effectDistance.x * scale, dy = effectDistance.y * scale;
    const char16_t* s = text->Chars();
    const int32_t n = text->Length();
    int32_t x = 0, y = 0, prev = 0;
    TarvoEngine::CharacterInfo info{};
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t ch = s[i];
        if (ch == u'\n')
        {
            // A line's width is known only at its end, so its vertices are aligned here, before x
            // is reset, and firstIndex moves on to the next line.
            if (alignment != 0)
            {
                AlignLine(vs, firstIndex, alignment, x, lineWidth);
                firstIndex = vs.used;
            }
            x = 0;
            y += lineHeight;
            prev = 0;
            continue;
        }
        if (ch < u' ')
        {
            prev = 0;
            continue;
        }
        if (encoding && ch == u'[')
        {
            // The result is the number of characters the tag takes up; at 0 the bracket is no tag
            // and is drawn like any other character.
            const int32_t used = SceneUtil::ParseColorTag(text, i, colorStack, premultiply);
            if (used > 0)
            {
                current = colorStack->get_Item(colorStack->Count() - 1);
                i += used - 1;
                continue;
            }
        }
        if (engineFont)
        {
            if (!engineFont->GetCharacterInfo(ch, info, engineFontSize, TarvoEngine::FontStyle(engineFontStyle)))
                continue;
            // The larger of the two y values is taken as the top, and the sizes below are made
            // absolute, so a rectangle with negative height still gives an upright quad.
            const float top0 = std::max(info.vert.get_yMin(), info.vert.get_yMax());
            const float left = scale * (float(x) + info.vert.get_xMin());
            const float right = left + scale * std::fabs(info.vert.m_Width);
            const float top = -scale * (float(y) - top0 + engineBaseline);
            const float bottom = top - scale * std::fabs(info.vert.m_Height);
            AddQuadColour(cs, Color32::FromColor(current), 4);
            const float ul = info.uv.get_xMin(), ur = info.uv.get_xMax(), ub = info.uv.get_yMin(),
                        ut = info.uv.get_yMax();
            // A flipped glyph lies turned in the texture: u runs along the quad's vertical edges
            // and v along its horizontal ones. Both UV orders belong to the vertex order below, so
            // neither may change alone.
            if (info.flipped)
            {
                us.Add(Vector2{ul, ut});
                us.Add(Vector2{ul, ub});
                us.Add(Vector2{ur, ub});
                us.Add(Vector2{ur, ut});
            }
            else
            {
                us.Add(Vector2{ur, ub});
                us.Add(Vector2{ul, ub});
                us.Add(Vector2{ul, ut});
                us.Add(Vector2{ur, ut});
            }
            vs.Add(Vector3{right, top, 0});
            vs.Add(Vector3{left, top, 0});
            vs.Add(Vector3{left, bottom, 0});
            vs.Add(Vector3{right, bottom, 0});
            x += int32_t(float(horizontalSpacing) + info.width);
            continue;
        }
        if (symbols)
        {
            if (qv::Ref<BitmapSymbol> sym = FindSymbolAt(text, i, n))
            {
                const float left = scale * float(x + sym->get_OffsetX());
                const float top = -scale * float(y + sym->get_OffsetY());
                const float right = left + scale * float(sym->get_Width());
                const float bottom = top - scale * float(sym->get_Height());
                const TarvoEngine::Rect uv = sym->get_UvRect();
                vs.Add(Vector3{right, top, 0});
                vs.Add(Vector3{right, bottom, 0});
                vs.Add(Vector3{left, bottom, 0});
                vs.Add(Vector3{left, top, 0});
                us.Add(Vector2{uv.get_xMax(), uv.get_yMax()});
                us.Add(Vector2{uv.get_xMax(), uv.get_yMin()});
                us.Add(Vector2{uv.get_xMin(), uv.get_yMin()});
                us.Add(Vector2{uv.get_xMin(), uv.get_yMax()});
                // Only style 2 takes the text colour; otherwise the symbol stays white. The alpha
                // follows the text in both cases, so symbols fade with it.
                Color c = symbolStyle == 2 ? current : Color{1, 1, 1, 1};
                c.a = current.a;
                AddQuadColour(cs, Color32::FromColor(c), 4);
                x += horizontalSpacing + sym->get_Advance();
                i += sym->get_Length() - 1;
                prev = 0;
                continue;
            }
        }
        qv::Ref<BitmapGlyph> g = glyphData->GetGlyph(ch);
        if (!g)
            continue;
        // Kerning moves x before the position is worked out, so that it shifts this glyph as well
        // as those after it; a space is kerned too.
        if (prev != 0)
            x += g->GetKerning(prev);
        // A space only advances and adds no quad.
        if (ch == u' ')
        {
            x += horizontalSpacing + g->Advance;
            prev = ch;
            continue;
        }
        const float left = scale * float(x + g->OffsetX);
        const float top = -scale * float(y + g->OffsetY);
        const float right = left + scale * float(g->Width);
        const float bottom = top - scale * float(g->Height);
        const float uvLeft = rect.get_xMin() + hf * float(g->X);
        const float uvRight = uvLeft + hf * float(g->Width);
        // Glyph Y counts down from the top of the table while v grows upwards. With a full
        // rectangle and a height of 256, Y 64 and Height 32 give v from 0.75 down to 0.625.
        const float uvTop = rect.get_yMax() - vf * float(g->Y);
        const float uvBottom = uvTop - vf * float(g->Height);
        Color gc = current;
        Color ec = effectColor;
        // Channels 1, 2, 4 and 8 pick blue, green, red and alpha. For components in 0..1 the
        // picked one ends at 0.51 or more and the others at 0.49 or less: white in channel 4
        // becomes red 1.0 and the rest 0.49. Channels 0 and 15 leave the colour as it is.
        if (g->Channel != 0 && g->Channel != 15)
        {
            auto tint = [&](Color& c)
            {
                c = Color{c.r * 0.49f, c.g * 0.49f, c.b * 0.49f, c.a * 0.49f};
                switch (g->Channel)
                {
                case 1:
                    c.b += 0.51f;
                    break;
                case 2:
                    c.g += 0.51f;
                    break;
                case 4:
                    c.r += 0.51f;
                    break;
                case 8:
                    c.a += 0.51f;
                    break;
                default:
                    break;
                }
            };
            tint(gc);
            tint(ec);
        }
        // Adds positions and UVs only; the matching four colours per quad must be added by the
        // caller.
        auto quad = [&](float ox, float oy)
        {
            vs.Add(Vector3{right + ox, top + oy, 0});
            vs.Add(Vector3{right + ox, bottom + oy, 0});
            vs.Add(Vector3{left + ox, bottom + oy, 0});
            vs.Add(Vector3{left + ox, top + oy, 0});
            us.Add(Vector2{uvRight, uvTop});
            us.Add(Vector2{uvRight, uvBottom});
            us.Add(Vector2{uvLeft, uvBottom});
            us.Add(Vector2{uvLeft, uvTop});
        };
        if (effect)
        {
            // The effect quads go into the lists before the glyph's own. An outline is four
            // copies, one per diagonal, hence 16 colours; a shadow is the single copy below, moved
            // down for a positive y distance.
            AddQuadColour(cs, Color32::FromColor(ec), effectStyle == 2 ? 16 : 4);
            quad(dx, -dy);
            if (effectStyle == 2)
            {
                quad(-dx, dy);
                quad(dx, dy);
                quad(-dx, -dy);
            }
        }
        AddQuadColour(cs, Color32::FromColor(gc), 4);
        quad(0, 0);
        x += horizontalSpacing + g->Advance;
        prev = ch;
    }
    // The last line has no newline to trigger its alignment, so it is done here, unless that line
    // added no vertices.
    if (alignment != 0 && firstIndex < vs.used)
        AlignLine(vs, firstIndex, alignment, x, lineWidth);
}
} // namespace Game
