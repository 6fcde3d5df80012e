/*
 * Registers the glyph, font and symbol classes with the runtime's type system and implements their
 * lookups, clipping and metrics. A font holds its glyphs twice: savedGlyphs is the stored list and
 * glyphIndex a dictionary built from it on the first lookup, and GetGlyph and Clear change both so
 * that they stay in step. Kerning is a flat list of pairs, which the index build and SetKerning
 * cut to an even length. A symbol works out its metrics once in Validate and keeps them until
 * MarkAsChanged.
 */
#include "Game/UI/Widgets/BitmapFont.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE_FULL(Game::BitmapGlyph, "", "BitmapGlyph", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
    t.Method<&BitmapGlyph::GetKerning>("GetKerning");
    t.Method<&BitmapGlyph::SetKerning>("SetKerning");
    t.Method<&BitmapGlyph::Trim>("Trim");
}
QV_DEFINE_TYPE_FULL(Game::BitmapFont, "", "BitmapFont", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
    t.Method<&BitmapFont::get_IsValid>("get_IsValid");
    t.Method<&BitmapFont::get_GlyphCount>("get_GlyphCount");
    t.Method<static_cast<qv::Ref<Game::BitmapGlyph> (BitmapFont::*)(int32_t, bool)>(&BitmapFont::GetGlyph)>("GetGlyph");
    t.Method<&BitmapFont::Clear>("Clear");
    t.Method<&BitmapFont::Trim>("Trim");
}
QV_DEFINE_TYPE_FULL(Game::BitmapSymbol, "", "BitmapSymbol", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
    t.Method<&BitmapSymbol::get_Length>("get_Length");
    t.Method<&BitmapSymbol::MarkAsChanged>("MarkAsChanged");
    t.Method<&BitmapSymbol::Validate>("Validate");
}

namespace Game
{
using System::String;

int32_t BitmapGlyph::GetKerning(int32_t previous)
{
    qv::Ref<IntList> k = Kerning;
    if (!k)
        return 0;
    // Clearing the lowest bit rounds the count down to even: a list of 5 is read as 4 values, so
    // [i + 1] stays in range.
    const int32_t whole = k->Count() & ~1;
    for (int32_t i = 0; i < whole; i += 2)
        if ((*k)[i] == previous)
            return (*k)[i + 1];
    return 0;
}

bool BitmapGlyph::DropOddKerning()
{
    qv::Ref<IntList> k = Kerning;
    if (!k || (k->Count() & 1) == 0)
        return false;
    k->RemoveAt(k->Count() - 1);
    return true;
}

void BitmapGlyph::SetKerning(int32_t previous, int32_t amount)
{
    if (!Kerning)
        Kerning = qv::New<IntList>();
    qv::Ref<IntList> k = Kerning;
    // Must come before the search and the append: with a stray last value still there, [i + 1]
    // could pass the end and the two Adds would form a shifted pair.
    DropOddKerning();
    for (int32_t i = 0; i < k->Count(); i += 2)
    {
        if ((*k)[i] == previous)
        {
            (*k)[i + 1] = amount;
            return;
        }
    }
    k->Add(previous);
    k->Add(amount);
}

void BitmapGlyph::Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax)
{
    // Both far edges are taken before X and Y move. With X 10, Width 20 and an area from 15 to 25,
    // right is 30; the left cut gives X 15, Width 15 and OffsetX 5 more, then the right cut takes
    // off 30 - 25 and leaves Width 10.
    const int32_t right = X + Width;
    const int32_t bottom = Y + Height;
    if (X < xMin)
    {
        const int32_t d = xMin - X;
        X = xMin;
        Width -= d;
        OffsetX += d;
    }
    if (Y < yMin)
    {
        const int32_t d = yMin - Y;
        Y = yMin;
        Height -= d;
        OffsetY += d;
    }
    if (right > xMax)
        Width -= right - xMax;
    if (bottom > yMax)
        Height -= bottom - yMax;
}

bool BitmapFont::get_IsValid()
{
    if (savedGlyphs == nullptr || savedGlyphs->Count() == 0)
        return false;
    if (TexWidth > 0 && TexHeight > 0)
        return true;
    // No method clears the flag, so a font that is asked again and again still logs once.
    if (!badSizeLogged)
    {
        badSizeLogged = true;
        TarvoEngine::Debug::LogError(String::FromUtf8(Names::kFontTextureSizeInvalid));
    }
    return false;
}

int32_t BitmapFont::get_GlyphCount()
{
    return get_IsValid() ? savedGlyphs->Count() : 0;
}

void BitmapFont::BuildIndex()
{
    if (!savedGlyphs)
        savedGlyphs = qv::New<BitmapGlyphList>();
    bool odd = false;
    for (int32_t i = 0; i < savedGlyphs->Count(); ++i)
    {
        qv::Ref<BitmapGlyph> g = (*savedGlyphs)[i];
        if (!g)
            continue;
        // |= does not short-circuit, so lists after the first odd one are mended too.
        odd |= g->DropOddKerning();
        // set_Item overwrites, where Add would throw on a code stored twice.
        glyphIndex->set_Item(g->Index, g);
    }
    if (odd)
        TarvoEngine::Debug::LogWarning(String::FromUtf8(Names::kFontOddKerning));
}

qv::Ref<BitmapGlyph> BitmapFont::GetGlyph(int32_t index, bool create)
{
    // An empty index counts as not built yet. BuildIndex also creates a missing savedGlyphs, which
    // the Add further down relies on.
    if (glyphIndex->Count() == 0)
        BuildIndex();
    qv::Ref<BitmapGlyph> g;
    if (glyphIndex->TryGetValue(index, g))
        return g;
    if (!create)
        return nullptr;
    g = qv::New<BitmapGlyph>();
    g->Index = index;
    savedGlyphs->Add(g);
    glyphIndex->set_Item(index, g);
    return g;
}

void BitmapFont::Clear()
{
    glyphIndex->Clear();
    if (savedGlyphs)
        savedGlyphs->Clear();
}

void BitmapFont::Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax)
{
    // This also covers a null savedGlyphs before the loop reads it.
    if (!get_IsValid())
        return;
    for (int32_t i = 0; i < savedGlyphs->Count(); ++i)
        if (qv::Ref<BitmapGlyph> g = (*savedGlyphs)[i])
            g->Trim(xMin, yMin, xMax, yMax);
}

int32_t BitmapSymbol::get_Length()
{
    // 0 doubles as "not measured yet", so an empty sequence is simply measured again on each call.
    if (length == 0)
        length = Sequence ? Sequence->Length() : 0;
    return length;
}

bool BitmapSymbol::Validate(qv::Ref<WidgetAtlas> atlas)
{
    if (!atlas)
        return false;
    // The atlas argument is not compared with the earlier one: after a change of atlas or
    // SpriteName, MarkAsChanged must be called or the old metrics stay.
    if (isValid)
        return sprite != nullptr;
    if (String::IsNullOrEmpty(SpriteName))
        return false;
    sprite = atlas->GetSprite(SpriteName);
    if (!sprite)
        return false;
    qv::Ref<TarvoEngine::Texture> tex = atlas->get_Texture();
    if (!tex)
    {
        sprite = nullptr;
        return false;
    }
    const TarvoEngine::Rect outer = sprite->outerRect;
    TarvoEngine::Rect px;
    if (atlas->get_Units() == AtlasUnits::Normalized)
    {
        UvRect = outer;
        px = WidgetMath::UvToPixels(outer, tex->get_width(), tex->get_height(), true);
    }
    else
    {
        px = outer;
        UvRect = WidgetMath::PixelsToUv(outer, tex->get_width(), tex->get_height());
    }
    auto nearest = [](float v) { return int32_t(std::nearbyint(v)); };
    // The pads are fractions of the sprite's size. With a width of 20, padLeft 0.1 and padRight
    // 0.05, OffsetX is 2, Width 20 and Advance 20 + 3 = 23.
    OffsetX = nearest(sprite->padLeft * px.m_Width);
    OffsetY = nearest(sprite->padTop * px.m_Height);
    Width = nearest(px.m_Width);
    Height = nearest(px.m_Height);
    Advance = nearest(px.m_Width + (sprite->padRight + sprite->padLeft) * px.m_Width);
    isValid = true;
    return true;
}
} // namespace Game
