/*
 * Holds the data and settings of a widget font and keeps labels in step with them. A font may
 * forward to another, so most getters and setters first walk the chain with FinalFont and work on
 * the font at its end. Setters compare, store, then call NotifyChanged, which clears the caches of
 * the fonts on the chain and re-assigns the font on the active labels related to them. Glyphs come
 * from an engine font or from bitmap data; in the bitmap case an atlas sprite can supply the
 * texture rectangle, resolved lazily and kept until the next notification.
 */
#include "Game/UI/Widgets/WidgetFont.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::WidgetFont, "", "WidgetFont")
{
    t.Method<&WidgetFont::GetGlyphData>("GetGlyphData");
    t.Method<&WidgetFont::GetAtlas>("GetAtlas");
    t.Method<&WidgetFont::SetAtlas>("SetAtlas");
    t.Method<&WidgetFont::GetMaterial>("GetMaterial");
    t.Method<&WidgetFont::SetMaterial>("SetMaterial");
    t.Method<&WidgetFont::GetPixelScale>("GetPixelScale");
    t.Method<&WidgetFont::SetPixelScale>("SetPixelScale");
    t.Method<&WidgetFont::GetNominalSize>("GetNominalSize");
    t.Method<&WidgetFont::GetForwardFont>("GetForwardFont");
    t.Method<&WidgetFont::SetForwardFont>("SetForwardFont");
    t.Method<&WidgetFont::NotifyChanged>("NotifyChanged");
    t.Method<&WidgetFont::OnEngineFontRebuilt>("OnEngineFontRebuilt");
    t.Method<&WidgetFont::MeasureText>("MeasureText");
    t.Method<&WidgetFont::TailThatFits>("TailThatFits");
    t.Method<&WidgetFont::FindSymbolAt>("FindSymbolAt");
    t.Method<&WidgetFont::BreakLine>("BreakLine");
}

namespace Game
{
using System::String;
using TarvoEngine::Rect;

// The visitor returns true to stop the walk, and that true becomes the result; returning false
// moves on to the next forwardFont. The walk starts at this font, and its log flag and loop
// message go to the shared walker.
template <class Visit> bool WidgetFont::WalkChain(Visit visit)
{
    return WalkLinkedChain(this, &WidgetFont::forwardFont, chainErrorLogged, Names::kFontChainLoop, visit);
}

// The visitor never stops the walk, so the last font seen is the end of the chain. A font that
// forwards to nothing gets itself, which is why callers use the result without a null test.
qv::Ref<WidgetFont> WidgetFont::FinalFont()
{
    qv::Ref<WidgetFont> last;
    WalkChain(
        [&](const qv::Ref<WidgetFont>& f)
        {
            last = f;
            return false;
        });
    return last;
}

// Counts this font itself as part of its chain. SetForwardFont relies on this walk to refuse links
// that would close a loop.
bool WidgetFont::ChainContains(qv::Ref<WidgetFont> font)
{
    if (!font)
        return false;
    return WalkChain([&](const qv::Ref<WidgetFont>& f) { return f.get() == font.get(); });
}

bool WidgetFont::AreRelated(qv::Ref<WidgetFont> a, qv::Ref<WidgetFont> b)
{
    if (!a || !b)
        return false;
    // Two separate fonts count as related when their engine fonts share a name. NotifyOne uses
    // this, so a change to one also refreshes labels that use the other.
    if (a->engineFont && b->engineFont && String::Equals(a->engineFont->get_name(), b->engineFont->get_name()))
        return true;
    if (a.get() == b.get())
        return true;
    // The link may run either way: a label's font can forward to the changed font or be one that
    // the changed font forwards to.
    return a->ChainContains(b) || b->ChainContains(a);
}

qv::Ref<BitmapFont> WidgetFont::GetGlyphData()
{
    return FinalFont()->glyphData;
}

int32_t WidgetFont::GetTextureWidth()
{
    qv::Ref<BitmapFont> g = GetGlyphData();
    // Falls back to 1 rather than 0 without glyph data, so a caller can still divide by the size.
    return g ? g->TexWidth : 1;
}

int32_t WidgetFont::GetTextureHeight()
{
    qv::Ref<BitmapFont> g = GetGlyphData();
    return g ? g->TexHeight : 1;
}

bool WidgetFont::HasSymbolDefinitions()
{
    qv::Ref<BitmapSymbolList> list = GetSymbolList();
    return list && list->Count() > 0;
}

qv::Ref<BitmapSymbolList> WidgetFont::GetSymbolList()
{
    return FinalFont()->symbolList;
}

qv::Ref<WidgetAtlas> WidgetFont::GetAtlas()
{
    return FinalFont()->spriteAtlas;
}

void WidgetFont::SetAtlas(qv::Ref<WidgetAtlas> atlas)
{
    qv::Ref<WidgetFont> f = FinalFont();
    // Hands over to the end font, so everything below can use the fields of this object directly.
    if (f.get() != this)
        return f->SetAtlas(atlas);
    if (spriteAtlas.get() == atlas.get())
        return;
    // Before the atlas goes, its material and the sprite's rectangle are copied into the font's
    // own fields, so it can keep drawing from the same texture. This must come before spriteAtlas
    // is replaced, because both values are read through it.
    if (!atlas && spriteAtlas)
    {
        ownMaterial = spriteAtlas->get_Material();
        const Rect r = GetTextureRect();
        if (ResolveSprite())
            textureRect = r;
    }
    premultipliedState = -1;
    spriteAtlas = atlas;
    NotifyChanged();
}

qv::Ref<TarvoEngine::Material> WidgetFont::GetMaterial()
{
    // Order of choice: the atlas material, then the font's own, then the engine font's. The result
    // may be null.
    qv::Ref<WidgetFont> f = FinalFont();
    if (f->spriteAtlas)
        return f->spriteAtlas->get_Material();
    qv::Ref<TarvoEngine::Material> engineMaterial = f->engineFont ? f->engineFont->get_material() : nullptr;
    if (f->ownMaterial)
    {
        // This getter also writes: an own material takes over the engine material's current
        // texture on each call, so it follows the engine font when that texture is replaced.
        if (engineMaterial && engineMaterial.get() != f->ownMaterial.get())
            f->ownMaterial->set_mainTexture(engineMaterial->get_mainTexture());
        return f->ownMaterial;
    }
    return engineMaterial;
}

void WidgetFont::SetMaterial(qv::Ref<TarvoEngine::Material> m)
{
    qv::Ref<WidgetFont> f = FinalFont();
    // Reset before the equality test, so assigning the same material again still forces the shader
    // name to be read anew.
    f->premultipliedState = -1;
    if (f->ownMaterial.get() == m.get())
        return;
    f->ownMaterial = m;
    f->NotifyChanged();
}

float WidgetFont::GetPixelScale()
{
    qv::Ref<WidgetFont> f = FinalFont();
    return f->spriteAtlas ? f->spriteAtlas->get_PixelScale() : f->pixelScale;
}

void WidgetFont::SetPixelScale(float value)
{
    qv::Ref<WidgetFont> f = FinalFont();
    // With an atlas, the scale belongs to the atlas: the value is passed on unclamped and the
    // font's own pixelScale stays as it was.
    if (f->spriteAtlas)
    {
        f->spriteAtlas->set_PixelScale(value);
        return;
    }
    // NaN is caught first because clamp would let it through, and as NaN never equals itself each
    // call would then notify again. Otherwise 10 becomes 4 and 0 becomes 0.25.
    value = std::isnan(value) ? 1.0f : std::clamp(value, 0.25f, 4.0f);
    if (f->pixelScale == value)
        return;
    f->pixelScale = value;
    f->NotifyChanged();
}

bool WidgetFont::UsesPremultipliedAlpha()
{
    qv::Ref<WidgetFont> f = FinalFont();
    if (f->spriteAtlas)
        return f->spriteAtlas->get_IsPremultiplied();
    // -1 means not yet known; 0 and 1 are the cached answer. The shader name is searched only once
    // until a setter puts -1 back. A missing material, shader or name counts as 0.
    if (f->premultipliedState == -1)
    {
        qv::Ref<TarvoEngine::Material> m = f->GetMaterial();
        qv::Ref<TarvoEngine::Shader> shader = m ? m->get_shader() : nullptr;
        qv::Ref<String> name = shader ? shader->get_name() : nullptr;
        f->premultipliedState =
            name != nullptr && name->Contains(String::FromUtf8(Names::kPremultipliedShaderMarker)) ? 1 : 0;
    }
    return f->premultipliedState == 1;
}

qv::Ref<TarvoEngine::Texture> WidgetFont::GetTexture()
{
    qv::Ref<TarvoEngine::Material> m = GetMaterial();
    qv::Ref<TarvoEngine::Texture> t = m ? m->get_mainTexture() : nullptr;
    // Tests for exactly Texture2D, so a texture of any other class, even a derived one, gives
    // null.
    return t && t->GetClass() == &TarvoEngine::Texture2D::s_Type ? t : nullptr;
}

qv::Ref<TarvoEngine::Texture> WidgetFont::GetEngineFontTexture()
{
    qv::Ref<WidgetFont> f = FinalFont();
    if (!f->engineFont)
        return nullptr;
    qv::Ref<TarvoEngine::Material> m = f->engineFont->get_material();
    return m ? m->get_mainTexture() : nullptr;
}

Rect WidgetFont::GetTextureRect()
{
    qv::Ref<WidgetFont> f = FinalFont();
    if (f.get() != this)
        return f->GetTextureRect();
    // rectFromSprite marks textureRect as already computed from the sprite. Without an atlas,
    // textureRect is the stored setting itself.
    if (!spriteAtlas || rectFromSprite)
        return textureRect;
    qv::Ref<AtlasSprite> sprite = ResolveSprite();
    qv::Ref<TarvoEngine::Texture> tex = sprite ? spriteAtlas->get_Texture() : nullptr;
    if (!tex)
        return textureRect;
    // Set only once both sprite and texture are at hand; if either is missing, the stored
    // rectangle is returned and the next call tries again.
    rectFromSprite = true;
    Rect r = sprite->outerRect;
    if (spriteAtlas->get_Units() == AtlasUnits::Pixels)
        r = WidgetMath::PixelsToUv(r, tex->get_width(), tex->get_height());
    // Padding is a fraction of the sprite's size, so the rectangle grows back to its untrimmed
    // extent. With x from 0.2 to 0.6 and padLeft 0.25, the width is 0.4 and the left edge moves to
    // 0.1.
    if (sprite->get_IsPadded())
    {
        const float w = r.m_Width, h = r.m_Height;
        r = Rect::MinMaxRect(r.get_xMin() - sprite->padLeft * w, r.get_yMin() - sprite->padBottom * h,
                             r.get_xMax() + sprite->padRight * w, r.get_yMax() + sprite->padTop * h);
        // Stored before the clip because ClipGlyphsToSprite reads textureRect as the full, padded
        // area.
        textureRect = r;
        ClipGlyphsToSprite();
    }
    textureRect = r;
    return textureRect;
}

// Trims glyphs to the part of the padded area the sprite really covers. It reads spriteCache
// directly, so ResolveSprite must have run, as it has in GetTextureRect.
void WidgetFont::ClipGlyphsToSprite()
{
    qv::Ref<TarvoEngine::Texture> tex = spriteAtlas ? spriteAtlas->get_Texture() : nullptr;
    qv::Ref<AtlasSprite> sprite = spriteCache;
    if (!tex || !sprite || !glyphData)
        return;
    const int32_t w = tex->get_width(), h = tex->get_height();
    // Both rectangles are brought to pixels before they are subtracted; a sprite from a pixel-unit
    // atlas already is in pixels.
    const Rect full = WidgetMath::UvToPixels(textureRect, w, h, true);
    const Rect sp = spriteAtlas->get_Units() == AtlasUnits::Normalized
                        ? WidgetMath::UvToPixels(sprite->outerRect, w, h, true)
                        : sprite->outerRect;
    auto nearest = [](float v) { return int32_t(std::nearbyint(v)); };
    // All four edges are measured from the full area's minimum corner. If that area starts at x
    // 100 and the sprite spans 104 to 150, the horizontal limits are 4 and 50.
    glyphData->Trim(nearest(sp.get_xMin() - full.get_xMin()), nearest(sp.get_yMin() - full.get_yMin()),
                    nearest(sp.get_xMax() - full.get_xMin()), nearest(sp.get_yMax() - full.get_yMin()));
}

void WidgetFont::SetTextureRect(Rect rect)
{
    qv::Ref<WidgetFont> f = FinalFont();
    // While a sprite resolves, the rectangle is derived from it, so a value set by hand is
    // ignored.
    if (f->ResolveSprite())
        return;
    const Rect o = f->textureRect;
    if (o.m_XMin == rect.m_XMin && o.m_YMin == rect.m_YMin && o.m_Width == rect.m_Width && o.m_Height == rect.m_Height)
        return;
    f->textureRect = rect;
    f->NotifyChanged();
}

qv::Ref<String> WidgetFont::GetSpriteName()
{
    qv::Ref<BitmapFont> g = GetGlyphData();
    return g ? g->SpriteName : nullptr;
}

void WidgetFont::SetSpriteName(qv::Ref<String> name)
{
    qv::Ref<WidgetFont> f = FinalFont();
    // Without glyph data there is nowhere to store the name, and the call does nothing. After a
    // real change, the notification drops the cached sprite, so the next ResolveSprite looks up
    // the new name.
    if (!f->glyphData || String::CompareOrdinal(f->glyphData->SpriteName, name) == 0)
        return;
    f->glyphData->SpriteName = name;
    f->NotifyChanged();
}

int32_t WidgetFont::GetHorizontalSpacing()
{
    return FinalFont()->horizontalSpacing;
}

void WidgetFont::SetHorizontalSpacing(int32_t value)
{
    qv::Ref<WidgetFont> f = FinalFont();
    if (f->horizontalSpacing == value)
        return;
    f->horizontalSpacing = value;
    f->NotifyChanged();
}

int32_t WidgetFont::GetVerticalSpacing()
{
    return FinalFont()->verticalSpacing;
}

void WidgetFont::SetVerticalSpacing(int32_t value)
{
    qv::Ref<WidgetFont> f = FinalFont();
    if (f->verticalSpacing == value)
        return;
    f->verticalSpacing = value;
    f->NotifyChanged();
}

bool WidgetFont::HasGlyphData()
{
    // Tests this font's own fields and does not follow the chain, unlike the getters around it.
    if (engineFont)
        return true;
    return glyphData && glyphData->get_IsValid();
}

int32_t WidgetFont::GetNominalSize()
{
    qv::Ref<WidgetFont> f = FinalFont();
    // An engine font takes precedence over bitmap data; with neither, the size is 0.
    if (f->engineFont)
        return f->engineFontSize;
    return f->glyphData ? f->glyphData->CharSize : 0;
}

void WidgetFont::SetForwardFont(qv::Ref<WidgetFont> font)
{
    // Linking a font to itself means removing the link.
    if (font.get() == this)
        font = nullptr;
    if (font.get() == forwardFont.get())
        return;
    // A direct two-font loop is resolved by dropping the other side: if B forwards to A and A is
    // now set to forward to B, B's link is cleared first.
    if (font && font->forwardFont.get() == this)
        font->SetForwardFont(nullptr);
    // Longer loops are refused, leaving the current link unchanged. With A to B to C in place,
    // pointing C at A fails because A's chain contains C.
    if (font && font->ChainContains(this))
    {
        TarvoEngine::Debug::LogError(String::Concat(String::FromUtf8(Names::kFontLinkRefused), get_name()),
                                     qv::Ref<Object>(this));
        return;
    }
    // Notifies twice: once while the old link stands, so the fonts on the old chain and their
    // labels are reached, and once after the switch for the new chain.
    if (forwardFont)
        NotifyChanged();
    forwardFont = font;
    NotifyChanged();
}

qv::Ref<TarvoEngine::Font> WidgetFont::GetEngineFont()
{
    return FinalFont()->engineFont;
}

void WidgetFont::SetEngineFont(qv::Ref<TarvoEngine::Font> font)
{
    qv::Ref<WidgetFont> f = FinalFont();
    if (f->engineFont.get() == font.get())
        return;
    // A material set for the previous engine font is dropped before the new font goes in;
    // GetMaterial then falls through to the new font's own material.
    if (f->engineFont)
        f->SetMaterial(nullptr);
    f->engineFont = font;
    f->NotifyChanged();
}

int32_t WidgetFont::GetEngineFontSize()
{
    return FinalFont()->engineFontSize;
}

void WidgetFont::SetEngineFontSize(int32_t size)
{
    qv::Ref<WidgetFont> f = FinalFont();
    // Clamped before the comparison, so 200 and 300 both become 128 and the second call causes no
    // notification.
    size = std::clamp(size, 4, 128);
    if (f->engineFontSize == size)
        return;
    f->engineFontSize = size;
    f->NotifyChanged();
}

int32_t WidgetFont::GetEngineFontStyle()
{
    return FinalFont()->engineFontStyle;
}

void WidgetFont::SetEngineFontStyle(int32_t style)
{
    qv::Ref<WidgetFont> f = FinalFont();
    if (f->engineFontStyle == style)
        return;
    f->engineFontStyle = style;
    f->NotifyChanged();
}

qv::Ref<AtlasSprite> WidgetFont::ResolveSprite()
{
    qv::Ref<WidgetFont> f = FinalFont();
    if (f.get() != this)
        return f->ResolveSprite();
    // A cached sprite is returned at once. A null cache falls through to a new search even after
    // an earlier lookup, which is how NotifyOne forces a refresh by clearing spriteCache alone.
    if (!spriteLookedUp)
    {
        spriteCache = nullptr;
        rectFromSprite = false;
    }
    else if (spriteCache)
        return spriteCache;
    if (spriteAtlas && glyphData && !String::IsNullOrEmpty(glyphData->SpriteName))
    {
        qv::Ref<AtlasSprite> s = spriteAtlas->GetSprite(glyphData->SpriteName);
        // When the atlas lacks the recorded sprite, the font's own name is tried. If that fails
        // too, the recorded name is cleared in the glyph data, so later calls skip the search.
        if (!s)
            s = spriteAtlas->GetSprite(get_name());
        if (!s)
            glyphData->SpriteName = String::Empty();
        spriteCache = s;
        rectFromSprite = false;
        spriteLookedUp = true;
    }
    // Reached only when no cached sprite was returned above, so symbols are told to refresh
    // whenever the font's sprite had to be resolved again.
    for (int32_t i = 0; symbolList && i < symbolList->Count(); ++i)
        if (qv::Ref<BitmapSymbol> s = (*symbolList)[i])
            s->MarkAsChanged();
    return spriteCache;
}

qv::Ref<BitmapSymbol> WidgetFont::FindOrCreateSymbol(qv::Ref<String> sequence, bool create)
{
    qv::Ref<WidgetFont> f = FinalFont();
    // The list is created on the end font even when create is false, so DeleteSymbol can use
    // GetSymbolList afterwards without a null test.
    if (!f->symbolList)
        f->symbolList = qv::New<BitmapSymbolList>();
    qv::Ref<BitmapSymbolList> list = f->symbolList;
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        qv::Ref<BitmapSymbol> s = (*list)[i];
        // Sequences match ordinally, with case counting, and the first match wins; null entries
        // are skipped.
        if (s && String::CompareOrdinal(s->Sequence, sequence) == 0)
            return s;
    }
    if (!create)
        return nullptr;
    qv::Ref<BitmapSymbol> s = qv::New<BitmapSymbol>();
    s->Sequence = sequence;
    list->Add(s);
    return s;
}

void WidgetFont::DefineSymbol(qv::Ref<String> sequence, qv::Ref<String> spriteName)
{
    // Defining an existing sequence changes its sprite instead of adding a duplicate. The symbol
    // lives on the end font, and NotifyChanged on this font reaches that one too.
    qv::Ref<BitmapSymbol> s = FindOrCreateSymbol(sequence, true);
    s->SpriteName = spriteName;
    s->MarkAsChanged();
    NotifyChanged();
}

void WidgetFont::DeleteSymbol(qv::Ref<String> sequence)
{
    if (qv::Ref<BitmapSymbol> s = FindOrCreateSymbol(sequence, false))
        GetSymbolList()->Remove(s);
    NotifyChanged();
}

void WidgetFont::ChangeSymbolSequence(qv::Ref<String> before, qv::Ref<String> after)
{
    if (qv::Ref<BitmapSymbol> s = FindOrCreateSymbol(before, false))
        s->set_Sequence(after);
    NotifyChanged();
}

bool WidgetFont::DependsOnSprite(qv::Ref<String> name)
{
    // An empty name never counts as a dependency, so fonts or symbols without a sprite do not
    // match it.
    if (String::IsNullOrEmpty(name))
        return false;
    qv::Ref<BitmapFont> g = GetGlyphData();
    if (g && String::CompareOrdinal(g->SpriteName, name) == 0)
        return true;
    qv::Ref<BitmapSymbolList> list = GetSymbolList();
    for (int32_t i = 0; list && i < list->Count(); ++i)
        if (qv::Ref<BitmapSymbol> s = (*list)[i]; s && String::CompareOrdinal(s->SpriteName, name) == 0)
            return true;
    return false;
}

void WidgetFont::NotifyChanged()
{
    // From the far end of the chain back to this font, each once (a loop from scene data ends
    // where the walk ends).
    qv::Ref<WidgetFont> chain[kMaxChainLinks + 1];
    int32_t count = 0;
    WalkChain(
        [&](const qv::Ref<WidgetFont>& f)
        {
            chain[count++] = f;
            return false;
        });
    while (count > 0)
        chain[--count]->NotifyOne();
}

void WidgetFont::NotifyOne()
{
    // The baseline is updated and the sprite caches are cleared before labels are touched, so a
    // label that reads the font while being reset finds fresh values.
    UpdateDynamicBaseline();
    spriteCache = nullptr;
    rectFromSprite = false;
    if (auto found = TarvoEngine::Object::FindObjectsOfType<LabelWidget>())
    {
        for (int32_t i = 0; i < found->Length(); ++i)
        {
            qv::Ref<LabelWidget> label = found->Data()[i];
            // Disabled labels and those on inactive objects are left alone.
            if (!label || !label->get_enabled() || !SceneUtil::GetActive(label->get_gameObject()))
                continue;
            qv::Ref<WidgetFont> font = label->GetFont();
            if (!AreRelated(font, this))
                continue;
            // Setting null first makes the second call a real change of font instead of a repeat
            // of the one the label already has.
            label->SetFont(nullptr);
            label->SetFont(font);
        }
    }
    for (int32_t i = 0; symbolList && i < symbolList->Count(); ++i)
        if (qv::Ref<BitmapSymbol> s = (*symbolList)[i])
            s->MarkAsChanged();
}

void WidgetFont::OnEngineFontRebuilt()
{
    // NotifyChanged requests characters from the engine font, and a rebuild reported during that
    // request would arrive here again. The flag ends that recursion.
    if (inRebuildNotice)
        return;
    inRebuildNotice = true;
    NotifyChanged();
    inRebuildNotice = false;
}

bool WidgetFont::UpdateDynamicBaseline()
{
    if (!engineFont)
        return false;
    const auto style = TarvoEngine::FontStyle(engineFontStyle);
    // The sample characters are requested before the metrics are read, with the same size and
    // style, because the lookup of j fails if the glyph is not available in that form.
    engineFont->RequestCharactersInTexture(String::FromUtf8(Names::kFontBaselineSample), engineFontSize, style);
    TarvoEngine::CharacterInfo info{};
    if (!engineFont->GetCharacterInfo(u'j', info, engineFontSize, style))
        return false;
    // Size plus the higher vertical edge of j; taking the maximum makes it irrelevant which edge
    // is stored as yMin. At size 16 with edges -12 and -20 the baseline is 4.
    const float baseline = float(engineFontSize) + std::max(info.vert.get_yMin(), info.vert.get_yMax());
    // Returns true only when the stored baseline changed; no engine font, a missing glyph and an
    // equal value all give false.
    if (baseline == engineBaseline)
        return false;
    engineBaseline = baseline;
    return true;
}
} // namespace Game
