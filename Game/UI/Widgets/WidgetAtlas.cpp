/*
 * Looks up named sprite records and lets one atlas stand in for another through a chain of
 * replacement links. Reads and writes of the material, sprites, units and pixel scale go to the
 * last atlas of the chain, while the link itself belongs to the atlas it is set on. Replacing a
 * material, or changing the pixel scale or a link, calls RefreshUsers, which makes related
 * sprites, fonts and labels take their atlas or font again. A first material, a new sprite list
 * and new units refresh nobody.
 */
#include "Game/UI/Widgets/WidgetAtlas.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <string>
#include <vector>

QV_DEFINE_ENUM(Game::AtlasUnits, "", "AtlasUnits", qv::g_Int32Type, {{0, "Pixels"}, {1, "Normalized"}})
QV_DEFINE_TYPE_FULL(Game::AtlasSprite, "", "AtlasSprite", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::WidgetAtlas, "", "WidgetAtlas")
{
    t.Method<&WidgetAtlas::get_Material>("get_Material");
    t.Method<&WidgetAtlas::set_Material>("set_Material");
    t.Method<&WidgetAtlas::get_IsPremultiplied>("get_IsPremultiplied");
    t.Method<&WidgetAtlas::get_Sprites>("get_Sprites");
    t.Method<&WidgetAtlas::set_Sprites>("set_Sprites");
    t.Method<&WidgetAtlas::get_Texture>("get_Texture");
    t.Method<&WidgetAtlas::get_Units>("get_Units");
    t.Method<&WidgetAtlas::set_Units>("set_Units");
    t.Method<&WidgetAtlas::get_PixelScale>("get_PixelScale");
    t.Method<&WidgetAtlas::set_PixelScale>("set_PixelScale");
    t.Method<&WidgetAtlas::get_ReplacementAtlas>("get_ReplacementAtlas");
    t.Method<&WidgetAtlas::set_ReplacementAtlas>("set_ReplacementAtlas");
    t.Method<&WidgetAtlas::GetSprite>("GetSprite");
    t.Method<&WidgetAtlas::ChainContains>("ChainContains");
    t.Method<&WidgetAtlas::AreRelated>("AreRelated");
    t.Method<&WidgetAtlas::RefreshUsers>("RefreshUsers");
    t.Method<&WidgetAtlas::CompareNames>("CompareNames");
}

namespace Game
{
using System::String;

void AtlasSprite::Constructor()
{
    name = String::FromUtf8(Names::kNewAtlasSpriteName);
}

// One bad number among the twelve is enough: a NaN in padTop alone makes GetSprite and
// GetSpriteNames pass the record over.
bool AtlasSprite::IsFinite() const
{
    const float values[] = {outerRect.m_XMin,
                            outerRect.m_YMin,
                            outerRect.m_Width,
                            outerRect.m_Height,
                            innerRect.m_XMin,
                            innerRect.m_YMin,
                            innerRect.m_Width,
                            innerRect.m_Height,
                            padLeft,
                            padRight,
                            padTop,
                            padBottom};
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

bool WidgetAtlas::IsUsable(const qv::Ref<AtlasSprite>& sprite)
{
    return sprite != nullptr && sprite->IsFinite();
}

// The visitor returns true to stop the walk, which then becomes the result, and false to go on to
// the next link. FinalAtlas's result is used without a null test, so the walk has to visit at
// least this atlas.
template <class Visit> bool WidgetAtlas::WalkChain(Visit visit)
{
    return WalkLinkedChain(this, &WidgetAtlas::replacementAtlas, chainErrorLogged, Names::kAtlasChainLoop, visit);
}

qv::Ref<WidgetAtlas> WidgetAtlas::FinalAtlas()
{
    qv::Ref<WidgetAtlas> last;
    WalkChain(
        [&](const qv::Ref<WidgetAtlas>& a)
        {
            last = a;
            return false;
        });
    return last;
}

bool WidgetAtlas::ChainContains(qv::Ref<WidgetAtlas> atlas)
{
    if (!atlas)
        return false;
    return WalkChain([&](const qv::Ref<WidgetAtlas>& a) { return a.get() == atlas.get(); });
}

// The relation runs along a chain in either direction, not between branches. With A and B both
// linked to C, A and C are related and so are B and C, but A and B are not.
bool WidgetAtlas::AreRelated(qv::Ref<WidgetAtlas> a, qv::Ref<WidgetAtlas> b)
{
    if (!a || !b)
        return false;
    if (a.get() == b.get())
        return true;
    return a->ChainContains(b) || b->ChainContains(a);
}

qv::Ref<TarvoEngine::Material> WidgetAtlas::get_Material()
{
    return FinalAtlas()->material;
}

void WidgetAtlas::set_Material(qv::Ref<TarvoEngine::Material> m)
{
    qv::Ref<WidgetAtlas> final = FinalAtlas();
    if (!final->material)
    {
        final->premultipliedState = 0;
        final->material = m;
        return;
    }
    // The users are refreshed once with the old material in place and once with the new one.
    // Widgets on an atlas in front of final are reached too, because AreRelated looks in both
    // directions.
    final->RefreshUsers();
    final->premultipliedState = -1;
    final->material = m;
    final->RefreshUsers();
}

bool WidgetAtlas::get_IsPremultiplied()
{
    qv::Ref<WidgetAtlas> final = FinalAtlas();
    // -1 means not yet worked out. The answer, 0 also when the material, shader or name is
    // missing, is kept until set_Material resets it.
    if (final->premultipliedState == -1)
    {
        qv::Ref<TarvoEngine::Material> m = final->material;
        qv::Ref<TarvoEngine::Shader> shader = m ? m->get_shader() : nullptr;
        qv::Ref<String> shaderName = shader ? shader->get_name() : nullptr;
        final->premultipliedState =
            shaderName != nullptr && shaderName->Contains(String::FromUtf8(Names::kPremultipliedShaderMarker)) ? 1 : 0;
    }
    return final->premultipliedState == 1;
}

qv::Ref<AtlasSpriteList> WidgetAtlas::get_Sprites()
{
    return FinalAtlas()->sprites;
}

void WidgetAtlas::set_Sprites(qv::Ref<AtlasSpriteList> list)
{
    FinalAtlas()->sprites = list;
}

qv::Ref<TarvoEngine::Texture> WidgetAtlas::get_Texture()
{
    qv::Ref<TarvoEngine::Material> m = FinalAtlas()->material;
    return m ? m->get_mainTexture() : nullptr;
}

AtlasUnits WidgetAtlas::get_Units()
{
    return FinalAtlas()->units;
}

void WidgetAtlas::set_Units(AtlasUnits value)
{
    qv::Ref<WidgetAtlas> final = FinalAtlas();
    if (final->units == value)
        return;
    // The conversion needs the texture's size. Without a texture the units stay as they were, so
    // they still match the rectangles.
    qv::Ref<TarvoEngine::Texture> texture = final->material ? final->material->get_mainTexture() : nullptr;
    if (!texture)
    {
        TarvoEngine::Debug::LogError(String::FromUtf8(Names::kAtlasUnitsNeedTexture), qv::Ref<Object>(this));
        return;
    }
    final->units = value;
    const int32_t w = texture->get_width();
    const int32_t h = texture->get_height();
    qv::Ref<AtlasSpriteList> list = final->sprites;
    if (list == nullptr)
        return;
    // The records are converted in place, so one listed twice would be converted twice. On a
    // texture 256 wide, a width of 64 pixels becomes 0.25. The padding is left alone.
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        qv::Ref<AtlasSprite> s = list->get_Item(i);
        if (s == nullptr)
            continue;
        if (value == AtlasUnits::Normalized)
        {
            s->outerRect = WidgetMath::PixelsToUv(s->outerRect, w, h);
            s->innerRect = WidgetMath::PixelsToUv(s->innerRect, w, h);
        }
        else
        {
            s->outerRect = WidgetMath::UvToPixels(s->outerRect, w, h, true);
            s->innerRect = WidgetMath::UvToPixels(s->innerRect, w, h, true);
        }
    }
}

float WidgetAtlas::get_PixelScale()
{
    return FinalAtlas()->pixelScale;
}

void WidgetAtlas::set_PixelScale(float value)
{
    qv::Ref<WidgetAtlas> final = FinalAtlas();
    // NaN needs its own test, as both range comparisons are false for it and it would pass
    // through. Limiting comes before the equality test, so setting 10 twice stores 4 and refreshes
    // once.
    value = std::isnan(value) ? 1.0f : value < 0.25f ? 0.25f : value > 4.0f ? 4.0f : value;
    if (final->pixelScale == value)
        return;
    final->pixelScale = value;
    final->RefreshUsers();
}

void WidgetAtlas::set_ReplacementAtlas(qv::Ref<WidgetAtlas> atlas)
{
    if (atlas.get() == this)
        atlas = nullptr;
    if (qv::CompareRefs(atlas.get(), replacementAtlas.get()))
        return;
    // A direct back link is cut first, or the next test would refuse it: if B points to A, setting
    // B on A clears B's link and then links A to B. A longer loop is refused and no link changes:
    // with C linked to B and B to A, setting C on A just logs an error.
    if (atlas && atlas->replacementAtlas.get() == this)
        atlas->set_ReplacementAtlas(nullptr);
    if (atlas && atlas->ChainContains(this))
    {
        TarvoEngine::Debug::LogError(String::Concat(String::FromUtf8(Names::kAtlasLinkRefused), get_name()),
                                     qv::Ref<Object>(this));
        return;
    }
    // The old chain is refreshed while the link still exists; afterwards the walk from here would
    // no longer reach the atlases behind it.
    if (replacementAtlas)
        RefreshUsers();
    replacementAtlas = atlas;
    RefreshUsers();
}

void WidgetAtlas::NoteBadRecord()
{
    // One warning per atlas, however often a lookup meets bad data. GetSprite calls this on the
    // final atlas, so the warning names the one that holds the record.
    if (badRecordWarned)
        return;
    badRecordWarned = true;
    TarvoEngine::Debug::LogWarning(String::Concat(String::FromUtf8(Names::kAtlasBadRecord), get_name()),
                                   qv::Ref<Object>(this));
}

qv::Ref<AtlasSprite> WidgetAtlas::GetSprite(qv::Ref<String> spriteName)
{
    qv::Ref<WidgetAtlas> final = FinalAtlas();
    if (String::IsNullOrEmpty(spriteName) || final->sprites == nullptr)
        return nullptr;
    qv::Ref<AtlasSpriteList> list = final->sprites;
    // Names must match exactly, case included, and the first finite match wins. A match with a bad
    // number is skipped, so a later record of the same name can still be found. Bad records behind
    // the match go unnoticed.
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        qv::Ref<AtlasSprite> s = list->get_Item(i);
        if (s == nullptr)
        {
            final->NoteBadRecord();
            continue;
        }
        if (String::IsNullOrEmpty(s->name) || s->name->View() != spriteName->View())
            continue;
        if (!s->IsFinite())
        {
            final->NoteBadRecord();
            continue;
        }
        return s;
    }
    return nullptr;
}

qv::Ref<StringList> WidgetAtlas::GetSpriteNames()
{
    qv::Ref<WidgetAtlas> final = FinalAtlas();
    qv::Ref<StringList> names = qv::New<StringList>();
    qv::Ref<AtlasSpriteList> list = final->sprites;
    if (list == nullptr)
        return names;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        qv::Ref<AtlasSprite> s = list->get_Item(i);
        if (IsUsable(s) && !String::IsNullOrEmpty(s->name))
            names->Add(s->name);
    }
    return names;
}

qv::Ref<StringList> WidgetAtlas::GetSpriteNames(qv::Ref<String> filter)
{
    if (String::IsNullOrEmpty(filter))
        return GetSpriteNames();
    qv::Ref<WidgetAtlas> final = FinalAtlas();
    qv::Ref<StringList> names = qv::New<StringList>();
    qv::Ref<AtlasSpriteList> list = final->sprites;
    if (list == nullptr)
        return names;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        qv::Ref<AtlasSprite> s = list->get_Item(i);
        // A whole-name match, ignoring case, is returned alone. With the names Button and Button
        // Big, the filter "button" gives just the first, while "big but" falls through to the word
        // search and gives the second.
        if (IsUsable(s) && !String::IsNullOrEmpty(s->name) &&
            String::Compare(s->name, filter, System::StringComparison::OrdinalIgnoreCase) == 0)
        {
            names->Add(s->name);
            return names;
        }
    }
    // The words of the filter, lower-cased; blanks alone leave none, so every name matches.
    std::vector<std::u16string> words;
    const std::u16string lowered(filter->ToLower()->View());
    size_t start = 0;
    // start may equal the size, as after a trailing blank; the last piece sets it to size + 1,
    // which ends the loop. Double blanks give empty pieces, which are dropped.
    while (start <= lowered.size())
    {
        size_t end = lowered.find(u' ', start);
        if (end == std::u16string::npos)
            end = lowered.size();
        if (end > start)
            words.push_back(lowered.substr(start, end - start));
        start = end + 1;
    }
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        qv::Ref<AtlasSprite> s = list->get_Item(i);
        if (!IsUsable(s) || String::IsNullOrEmpty(s->name))
            continue;
        const std::u16string name(s->name->ToLower()->View());
        bool all = true;
        for (const std::u16string& w : words)
            all = all && name.find(w) != std::u16string::npos;
        if (all)
            names->Add(s->name);
    }
    return names;
}

void WidgetAtlas::RefreshUsers()
{
    // The whole chain, its far end first (the walk is bounded, so a loop from scene data ends).
    qv::Ref<WidgetAtlas> chain[kMaxChainLinks + 1]; // on the stack, which the collector scans
    size_t count = 0;
    WalkChain(
        [&](const qv::Ref<WidgetAtlas>& a)
        {
            // The walk's own bound is what limits count, so the array's size must stay in step
            // with it.
            chain[count++] = a;
            return false;
        });
    while (count > 0)
        chain[--count]->RefreshOwnUsers();
}

void WidgetAtlas::RefreshOwnUsers()
{
    // Three object searches run for each atlas in the chain, nine for a chain of three, so a
    // refresh is costly to repeat every frame.
    auto found = TarvoEngine::Object::FindObjectsOfType<SpriteWidget>();
    if (found == nullptr)
        return;
    for (int32_t i = 0; i < found->Length(); ++i)
    {
        qv::Ref<SpriteWidget> w = found->Data()[i];
        if (!w || !AreRelated(w->get_Atlas(), this))
            continue;
        // Held in a local because the next call clears it. Going through null makes the second
        // call a real change. The widget gets back its own atlas, which may be a different one of
        // the chain than this.
        qv::Ref<WidgetAtlas> atlas = w->get_Atlas();
        w->set_Atlas(nullptr);
        w->set_Atlas(atlas);
    }
    // The fonts packed into a related atlas take it again (material and rectangle found again),
    // then the labels drawing with them take their font again.
    if (auto fonts = TarvoEngine::Object::FindObjectsOfType<WidgetFont>())
    {
        for (int32_t i = 0; i < fonts->Length(); ++i)
        {
            qv::Ref<WidgetFont> f = fonts->Data()[i];
            if (!f || !AreRelated(f->GetAtlas(), this))
                continue;
            qv::Ref<WidgetAtlas> atlas = f->GetAtlas();
            f->SetAtlas(nullptr);
            f->SetAtlas(atlas);
        }
    }
    if (auto labels = TarvoEngine::Object::FindObjectsOfType<LabelWidget>())
    {
        for (int32_t i = 0; i < labels->Length(); ++i)
        {
            qv::Ref<LabelWidget> l = labels->Data()[i];
            // A label counts through its font's atlas. A font without an atlas is passed over,
            // since AreRelated is false for null.
            qv::Ref<WidgetFont> f = l ? l->GetFont() : nullptr;
            if (!f || !AreRelated(f->GetAtlas(), this))
                continue;
            l->SetFont(nullptr);
            l->SetFont(f);
        }
    }
}

int32_t WidgetAtlas::CompareNames(qv::Ref<String> a, qv::Ref<String> b)
{
    return String::Compare(a, b);
}
} // namespace Game
