/*
 * Resolves a sprite name to an atlas record, keeps the record's rectangles as texture coordinates
 * and turns them into coloured vertices. Setters flag a change; Update reacts by dropping the
 * cached record and calling UpdateUVs, which finds it again through GetAtlasSprite. OnFill then
 * draws from the cached rectangles, so a forced UpdateUVs has to come first. The kind of drawing
 * is asked through the virtual get_Type, because the sliced, tiled and filled subclasses answer
 * with a constant and ignore the stored type.
 */
#include "Game/UI/Widgets/SpriteWidget.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_ENUM(Game::SpriteType, "", "SpriteType", qv::g_Int32Type,
               {{0, "Simple"}, {1, "Sliced"}, {2, "Tiled"}, {3, "Filled"}})
QV_DEFINE_ENUM(Game::FillDirection, "", "FillDirection", qv::g_Int32Type,
               {{0, "Horizontal"}, {1, "Vertical"}, {2, "Radial90"}, {3, "Radial180"}, {4, "Radial360"}})
QV_DEFINE_TYPE(Game::SpriteWidget, "", "SpriteWidget")
{
    constexpr uint32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&SpriteWidget::get_Material>("get_Material", kVirtual);
    t.Method<&SpriteWidget::Update>("Update", kVirtual);
    t.Method<&SpriteWidget::MakePixelPerfect>("MakePixelPerfect", kVirtual);
    t.Method<&SpriteWidget::get_RelativePadding>("get_RelativePadding", kVirtual);
    t.Method<&SpriteWidget::get_Border>("get_Border", kVirtual);
    t.Method<&SpriteWidget::get_PixelPerfectAfterResize>("get_PixelPerfectAfterResize", kVirtual);
    t.Method<&SpriteWidget::OnStart>("OnStart", kVirtual);
    t.Method<&SpriteWidget::OnFill>("OnFill", kVirtual);
    t.Method<&SpriteWidget::get_Type>("get_Type", kVirtual);
    t.Method<&SpriteWidget::set_Type>("set_Type", kVirtual);
    t.Method<&SpriteWidget::UpdateUVs>("UpdateUVs", kVirtual);
    t.Method<&SpriteWidget::get_Atlas>("get_Atlas");
    t.Method<&SpriteWidget::set_Atlas>("set_Atlas");
    t.Method<&SpriteWidget::get_SpriteName>("get_SpriteName");
    t.Method<&SpriteWidget::set_SpriteName>("set_SpriteName");
    t.Method<&SpriteWidget::get_IsValid>("get_IsValid");
    t.Method<&SpriteWidget::set_FillCenter>("set_FillCenter");
    t.Method<&SpriteWidget::set_FillDirection>("set_FillDirection");
    t.Method<&SpriteWidget::set_FillAmount>("set_FillAmount");
    t.Method<&SpriteWidget::set_Invert>("set_Invert");
    t.Method<&SpriteWidget::GetAtlasSprite>("GetAtlasSprite");
    t.Method<&SpriteWidget::SetAtlasSprite>("SetAtlasSprite");
}
QV_DEFINE_TYPE(Game::SlicedSpriteWidget, "", "SlicedSpriteWidget")
{
    t.Method<&SlicedSpriteWidget::get_Type>("get_Type", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
}
QV_DEFINE_TYPE(Game::TiledSpriteWidget, "", "TiledSpriteWidget")
{
    t.Method<&TiledSpriteWidget::get_Type>("get_Type", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
}
QV_DEFINE_TYPE(Game::FilledSpriteWidget, "", "FilledSpriteWidget")
{
    t.Method<&FilledSpriteWidget::get_Type>("get_Type", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
}

namespace Game
{
using System::String;
using TarvoEngine::Rect;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

namespace
{
// The engine's integer rounding: halves to the even neighbour.
float SpriteNearest(float v)
{
    return std::nearbyint(v);
}

// One scratch for every fill: fills run on the main thread, one at a time.
SpriteGeometry::Quads& SpriteScratch()
{
    // Cleared, the vectors keep their capacity for the next fill. Each user has to clear them
    // before adding and copy the result out before another fill starts.
    static SpriteGeometry::Quads quads;
    return quads;
}
} // namespace

void SpriteWidget::set_Atlas(qv::Ref<WidgetAtlas> value)
{
    if (value.get() == atlas.get())
        return;
    atlas = value;
    spriteSet = false;
    sprite = nullptr;
    set_Material(value ? value->get_Material() : nullptr);
    if (String::IsNullOrEmpty(spriteName) && value)
    {
        qv::Ref<AtlasSpriteList> list = value->get_Sprites();
        if (list != nullptr && list->get_Count() > 0 && WidgetAtlas::IsUsable(list->get_Item(0)))
        {
            SetAtlasSprite(list->get_Item(0));
            spriteName = sprite->name;
        }
    }
    if (!String::IsNullOrEmpty(spriteName))
    {
        // set_SpriteName returns at once when the name is unchanged, so the stored name is
        // replaced first to make it look the same name up in the new atlas.
        qv::Ref<String> remembered = spriteName;
        spriteName = String::FromUtf8("");
        set_SpriteName(remembered);
        changed = true;
        UpdateUVs(true);
    }
}

void SpriteWidget::set_SpriteName(qv::Ref<String> value)
{
    if (String::IsNullOrEmpty(value))
    {
        if (!String::IsNullOrEmpty(spriteName))
        {
            spriteName = String::FromUtf8("");
            sprite = nullptr;
            changed = true;
            spriteSet = false;
        }
        return;
    }
    // Compares the text, not the reference, so a new string with the same content costs no lookup.
    if (spriteName != nullptr && spriteName->View() == value->View())
        return;
    spriteName = value;
    sprite = nullptr;
    changed = true;
    spriteSet = false;
    if (GetAtlasSprite() != nullptr)
        UpdateUVs(true);
}

void SpriteWidget::set_FillCenter(bool value)
{
    if (fillCenter == value)
        return;
    fillCenter = value;
    MarkAsChanged();
}

// Subclasses that override get_Type still store the value and flag the change, but go on drawing
// their own kind.
void SpriteWidget::set_Type(SpriteType value)
{
    if (type == value)
        return;
    type = value;
    MarkAsChanged();
}

void SpriteWidget::set_FillDirection(FillDirection value)
{
    if (fillDirection == value)
        return;
    fillDirection = value;
    changed = true;
}

void SpriteWidget::set_FillAmount(float value)
{
    // Clamped before the comparison, so setting 1.5 on a full sprite changes nothing.
    const float clamped = SpriteGeometry::ClampFill(value);
    if (fillAmount == clamped)
        return;
    fillAmount = clamped;
    changed = true;
}

void SpriteWidget::set_Invert(bool value)
{
    if (invert == value)
        return;
    invert = value;
    changed = true;
}

// The unforced call notices a new scale but leaves the rectangle as the last forced refresh
// computed it; get_OuterUV works alike.
Rect SpriteWidget::get_InnerUV()
{
    UpdateUVs(false);
    return innerUV;
}

Rect SpriteWidget::get_OuterUV()
{
    UpdateUVs(false);
    return outerUV;
}

// Setting spriteSet lets GetAtlasSprite return the stored record without a lookup. A null entry
// drops the record but keeps its name, so the next GetAtlasSprite looks it up by name again.
void SpriteWidget::SetAtlasSprite(qv::Ref<AtlasSprite> entry)
{
    changed = true;
    spriteSet = true;
    if (entry != nullptr)
    {
        sprite = entry;
        spriteName = sprite->name;
        return;
    }
    spriteName = sprite != nullptr && sprite->name != nullptr ? sprite->name : String::FromUtf8("");
    sprite = nullptr;
}

// Returns the cached record while spriteSet holds. Otherwise a stored name is looked up; if the
// atlas lacks it the result is null, not the first record, and the miss is not cached, so the next
// call searches again. Without a name the first record is taken if it is usable, and its name is
// stored.
qv::Ref<AtlasSprite> SpriteWidget::GetAtlasSprite()
{
    if (!spriteSet)
        sprite = nullptr;
    else if (sprite != nullptr)
        return sprite;
    if (!atlas)
        return nullptr;
    if (!String::IsNullOrEmpty(spriteName))
    {
        qv::Ref<AtlasSprite> found = atlas->GetSprite(spriteName);
        if (found == nullptr)
            return nullptr;
        SetAtlasSprite(found);
    }
    if (sprite == nullptr)
    {
        qv::Ref<AtlasSpriteList> list = atlas->get_Sprites();
        if (list == nullptr || list->get_Count() == 0)
            return nullptr;
        qv::Ref<AtlasSprite> first = list->get_Item(0);
        if (!WidgetAtlas::IsUsable(first))
            return nullptr;
        SetAtlasSprite(first);
        spriteName = first->name;
    }
    set_Material(atlas->get_Material());
    // UpdateUVs calls back into this method. The recursion ends there because SetAtlasSprite has
    // already stored the record and set spriteSet, so the inner call returns at the top.
    UpdateUVs(true);
    return sprite;
}

qv::Ref<TarvoEngine::Material> SpriteWidget::get_Material()
{
    if (material)
        return material;
    qv::Ref<TarvoEngine::Material> m = atlas ? atlas->get_Material() : nullptr;
    // Dropping the record makes the forced UpdateUVs below fetch it again from the atlas.
    sprite = nullptr;
    set_Material(m);
    if (m)
        UpdateUVs(true);
    return m;
}

// Works in two stages. The scale check flags a change for sliced and tiled sprites, whose geometry
// depends on the widget's size in pixels. With force it also rereads the rectangles; if the record
// or the texture is missing, the previous ones stay.
void SpriteWidget::UpdateUVs(bool force)
{
    const SpriteType t = get_Type();
    if (t == SpriteType::Sliced || t == SpriteType::Tiled)
    {
        const Vector3 local = get_CachedTransform()->get_localScale();
        if (local.x != scale.x || local.y != scale.y || local.z != scale.z)
        {
            scale = local;
            changed = true;
        }
    }
    if (!force)
        return;
    qv::Ref<AtlasSprite> entry = GetAtlasSprite();
    if (entry == nullptr)
        return;
    qv::Ref<TarvoEngine::Texture> texture = get_MainTexture();
    if (!texture)
        return;
    // inner and outer keep the atlas's own units, and FillTiled starts from inner; the UV copies
    // are converted when those units are pixels.
    inner = innerUV = entry->innerRect;
    outer = outerUV = entry->outerRect;
    if (atlas->get_Units() == AtlasUnits::Pixels)
    {
        const int32_t w = texture->get_width(), h = texture->get_height();
        outerUV = WidgetMath::PixelsToUv(outerUV, w, h);
        innerUV = WidgetMath::PixelsToUv(innerUV, w, h);
    }
}

// Border widths in texels times the pixel scale, in the order min x, min y, max x, max y: an inner
// xMin of 18 against an outer of 10 at scale 0.5 gives 4.
Vector4 SpriteWidget::get_Border()
{
    if (get_Type() != SpriteType::Sliced)
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    qv::Ref<AtlasSprite> entry = GetAtlasSprite();
    if (entry == nullptr)
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    Rect o = entry->outerRect;
    Rect i = entry->innerRect;
    qv::Ref<TarvoEngine::Texture> texture = get_MainTexture();
    if (atlas->get_Units() == AtlasUnits::Normalized && texture)
    {
        const int32_t w = texture->get_width(), h = texture->get_height();
        o = WidgetMath::UvToPixels(o, w, h, true);
        i = WidgetMath::UvToPixels(i, w, h, true);
    }
    const float p = atlas->get_PixelScale();
    return Vector4{(i.get_xMin() - o.get_xMin()) * p, (i.get_yMin() - o.get_yMin()) * p,
                   (o.get_xMax() - i.get_xMax()) * p, (o.get_yMax() - i.get_yMax()) * p};
}

Vector4 SpriteWidget::get_RelativePadding()
{
    qv::Ref<AtlasSprite> entry = GetAtlasSprite();
    if (entry == nullptr || get_Type() != SpriteType::Simple)
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    return Vector4{entry->padLeft, entry->padTop, entry->padRight, entry->padBottom};
}

// Snaps position and scale to whole pixels. Sliced and tiled sprites keep roughly their size,
// while the others, given a texture, take the size of the atlas record times the pixel scale.
void SpriteWidget::MakePixelPerfect()
{
    qv::Ref<AtlasSprite> entry = GetAtlasSprite();
    if (entry == nullptr)
        return;
    UpdateUVs(false);
    qv::Ref<TarvoEngine::Transform> t = get_CachedTransform();
    const SpriteType kind = get_Type();
    Vector3 pos = t->get_localPosition();
    Vector3 local = t->get_localScale();
    if (kind == SpriteType::Tiled || kind == SpriteType::Sliced)
    {
        t->set_localPosition(Vector3{SpriteNearest(pos.x), SpriteNearest(pos.y), SpriteNearest(pos.z)});
        // A sliced frame gets an even size, so that half of it is whole and a centred frame has
        // its edges on pixels: 103 becomes 2 * 52 = 104, and 101 becomes 2 * 50 = 100.
        if (kind == SpriteType::Tiled)
            t->set_localScale(Vector3{SpriteNearest(local.x), SpriteNearest(local.y), 1.0f});
        else
            t->set_localScale(
                Vector3{2.0f * SpriteNearest(local.x / 2.0f), 2.0f * SpriteNearest(local.y / 2.0f), 1.0f});
        return;
    }
    float sx = local.x, sy = local.y;
    qv::Ref<TarvoEngine::Texture> texture = get_MainTexture();
    if (texture)
    {
        UpdateUVs(false);
        Rect px = WidgetMath::UvToPixels(outerUV, texture->get_width(), texture->get_height(), true);
        float pw = px.get_width(), ph = px.get_height();
        if (entry->rotated)
            std::swap(pw, ph);
        const float p = atlas->get_PixelScale();
        sx = SpriteNearest(p * pw) * (sx >= 0.0f ? 1.0f : -1.0f);
        sy = SpriteNearest(p * ph) * (sy >= 0.0f ? 1.0f : -1.0f);
        t->set_localScale(Vector3{sx, sy, 1.0f});
    }
    const float w = SpriteNearest(std::fabs(sx) * (1.0f + entry->padLeft + entry->padRight));
    const float h = SpriteNearest(std::fabs(sy) * (1.0f + entry->padTop + entry->padBottom));
    // ceil(4 p) >> 2: the quarter-pixel ceiling, floored to a whole pixel.
    float x = float(int32_t(std::ceil(4.0f * pos.x)) >> 2);
    // A position of 10.8 gives ceil(43.2) = 44 and so 11, while 10.7 gives 43 and so 10. The shift
    // rounds downwards for negative values too: -0.5 gives -2 and so -1.
    float y = float(int32_t(std::ceil(4.0f * pos.y)) >> 2);
    const float z = SpriteNearest(pos.z);
    // An odd size puts its edges on half pixels around a centred pivot, so the half step moves
    // them onto whole ones: a width of 33 at 10.5 runs from -6 to 27.
    const bool oddW = std::fmod(w, 2.0f) != 0.0f;
    const bool oddH = std::fmod(h, 2.0f) != 0.0f;
    if (oddW && (pivot == WidgetPivot::Top || pivot == WidgetPivot::Center || pivot == WidgetPivot::Bottom))
        x += 0.5f;
    if (oddH && (pivot == WidgetPivot::Left || pivot == WidgetPivot::Center || pivot == WidgetPivot::Right))
        y += 0.5f;
    t->set_localPosition(Vector3{x, y, z});
}

void SpriteWidget::OnStart()
{
    if (atlas)
        UpdateUVs(true);
}

void SpriteWidget::Update()
{
    Widget::Update();
    // Clearing the record forces a new lookup by name. spriteSet is set even though the lookup may
    // fail; left false, a name missing from the atlas would bring the full refresh back every
    // frame.
    if (changed || !spriteSet)
    {
        spriteSet = true;
        sprite = nullptr;
        changed = true;
        UpdateUVs(true);
    }
    else
        UpdateUVs(false);
}

TarvoEngine::Color32 SpriteWidget::VertexColour()
{
    TarvoEngine::Color c = colour;
    qv::Ref<WidgetPanel> p = panel;
    // The panel's alpha goes in before the premultiply, so the colour channels are scaled by the
    // final alpha.
    if (qv::IsLive(p.get()))
        c.a *= p->get_Alpha();
    if (atlas && atlas->get_IsPremultiplied())
        c = SceneUtil::PremultiplyAlpha(c);
    return TarvoEngine::Color32::FromColor(c);
}

void SpriteWidget::FillTiled(Vector3List& vertices, Vector2List& uvs, Color32List& colors)
{
    qv::Ref<TarvoEngine::Material> m = get_Material();
    qv::Ref<TarvoEngine::Texture> tex = m ? m->get_mainTexture() : nullptr;
    if (!tex)
        return;
    const int32_t tw = tex->get_width(), th = tex->get_height();
    // AddTiled works in texels, so a rectangle in normalized units is converted first.
    Rect r = inner;
    if (atlas && atlas->get_Units() == AtlasUnits::Normalized)
        r = WidgetMath::UvToPixels(r, tw, th, true);
    const Vector3 local = get_CachedTransform()->get_localScale();
    bool tooSmall = false;
    const TarvoEngine::Vector2 tile =
        SpriteGeometry::TileSize(r, local.x, local.y, atlas ? atlas->get_PixelScale() : 1.0f, tooSmall);
    if (tooSmall)
    {
        // Once for each scale, not at every refill.
        const TarvoEngine::Vector2 seen{local.x, local.y};
        // The flag is needed beside the stored scale: without it a first warning at a scale equal
        // to the field's initial value would be lost. The tiles are drawn either way, at the
        // minimum size.
        if (!smallTileWarned || !(seen.x == smallTileWarnedScale.x && seen.y == smallTileWarnedScale.y))
        {
            smallTileWarned = true;
            smallTileWarnedScale = seen;
            TarvoEngine::Debug::LogWarning(String::Concat(String::FromUtf8(Names::kTiledSpriteTooSmall),
                                                          SceneUtil::GetHierarchyName(get_gameObject())),
                                           qv::Ref<TarvoEngine::Object>(this));
        }
    }
    SpriteGeometry::Quads& q = SpriteScratch();
    q.Clear();
    SpriteGeometry::AddTiled(q, r, float(tw), float(th), tile);
    const TarvoEngine::Color32 c = VertexColour();
    for (size_t i = 0; i < q.positions.size(); ++i)
    {
        vertices.Add(q.positions[i]);
        uvs.Add(q.uvs[i]);
        colors.Add(c);
    }
}

// Appends one position, coordinate and colour per vertex, so the three lists grow in step, four
// entries to a quad. The lists are not cleared here.
void SpriteWidget::OnFill(qv::Ref<Vector3List> vertices, qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors)
{
    SpriteGeometry::Quads& q = SpriteScratch();
    q.Clear();
    const SpriteType kind = get_Type();
    const bool rotated = sprite != nullptr && sprite->rotated;
    switch (kind)
    {
    case SpriteType::Simple:
        SpriteGeometry::AddSimple(q, outerUV, rotated);
        break;
    case SpriteType::Sliced:
    {
        SpriteGeometry::SlicedFrame f;
        f.outerUV = outerUV;
        f.innerUV = innerUV;
        f.rotated = rotated;
        qv::Ref<TarvoEngine::Texture> texture = get_MainTexture();
        f.haveTexture = static_cast<bool>(texture);
        if (f.haveTexture)
        {
            f.textureWidth = float(texture->get_width());
            f.textureHeight = float(texture->get_height());
        }
        const Vector3 local = get_CachedTransform()->get_localScale();
        f.scaleX = local.x;
        f.scaleY = local.y;
        f.pixelScale = atlas ? atlas->get_PixelScale() : 1.0f;
        f.pivot = pivot;
        f.fillCenter = fillCenter;
        SpriteGeometry::AddSliced(q, f);
        break;
    }
    case SpriteType::Tiled:
        // FillTiled clears and refills the same scratch and copies it out itself, so going on to
        // the loop below would add the vertices twice.
        FillTiled(*vertices, *uvs, *colors);
        return;
    case SpriteType::Filled:
        SpriteGeometry::AddPartial(q, outerUV, fillDirection, fillAmount, invert);
        break;
    default:
        return;
    }
    const TarvoEngine::Color32 c = VertexColour();
    for (size_t i = 0; i < q.positions.size(); ++i)
    {
        vertices->Add(q.positions[i]);
        uvs->Add(q.uvs[i]);
        colors->Add(c);
    }
}
} // namespace Game
