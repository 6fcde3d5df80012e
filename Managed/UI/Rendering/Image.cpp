#include "Managed/UI/Rendering/Image.h"

#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/TarvoException.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/UI/Core/PropertySetter.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Platform/Qorvex/String.h"

#include <cmath>

QV_DEFINE_ENUM(TarvoEngine::UI::ImageKind, "TarvoEngine.UI", "ImageKind", qv::g_Int32Type,
               {{0, "Plain"}, {1, "NineSliced"}, {2, "Tiled"}, {3, "Filled"}})
QV_DEFINE_ENUM(TarvoEngine::UI::FillShape, "TarvoEngine.UI", "FillShape", qv::g_Int32Type,
               {{0, "Horizontal"}, {1, "Vertical"}, {2, "QuarterRadial"}, {3, "HalfRadial"}, {4, "FullRadial"}})
QV_DEFINE_ENUM(TarvoEngine::UI::FillStartHorizontal, "TarvoEngine.UI", "FillStartHorizontal", qv::g_Int32Type,
               {{0, "Left"}, {1, "Right"}})
QV_DEFINE_ENUM(TarvoEngine::UI::FillStartVertical, "TarvoEngine.UI", "FillStartVertical", qv::g_Int32Type,
               {{0, "Bottom"}, {1, "Top"}})
QV_DEFINE_ENUM(TarvoEngine::UI::FillStartQuarter, "TarvoEngine.UI", "FillStartQuarter", qv::g_Int32Type,
               {{0, "BottomLeft"}, {1, "TopLeft"}, {2, "TopRight"}, {3, "BottomRight"}})
QV_DEFINE_ENUM(TarvoEngine::UI::FillStartHalf, "TarvoEngine.UI", "FillStartHalf", qv::g_Int32Type,
               {{0, "Bottom"}, {1, "Left"}, {2, "Top"}, {3, "Right"}})
QV_DEFINE_ENUM(TarvoEngine::UI::FillStartFull, "TarvoEngine.UI", "FillStartFull", qv::g_Int32Type,
               {{0, "Bottom"}, {1, "Right"}, {2, "Top"}, {3, "Left"}})

QV_DEFINE_TYPE(TarvoEngine::UI::Image, "TarvoEngine.UI", "Image")
{
    using Former = TarvoEngine::Serialization::FormerlySerializedAsAttribute;
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "UI/Image");
    t.Interface<TarvoEngine::UI::ILayoutSizeSource>()
        .Interface<TarvoEngine::IRaycastLocationFilter>()
        .Interface<TarvoEngine::ISerializationCallbackReceiver>();
    for (const char* field : {"m_Sprite", "m_Kind", "m_KeepAspect", "m_DrawCenter", "m_FillShape", "m_FillFraction",
                              "m_FillClockwise", "m_FillStart"})
        t.FieldAttr(field, &TarvoEngine::SerializeField::s_Type);
    t.FieldAttr("m_Sprite", &Former::s_Type, "m_Frame");
    using I = TarvoEngine::UI::Image;
    t.StaticField("s_AlphaSplitMaterial", &I::Statics::s_AlphaSplitMaterial, qv::kFieldAttrPrivate);
    t.StaticField("s_EdgePositions", &I::Statics::s_EdgePositions, qv::kFieldAttrPrivate);
    t.StaticField("s_EdgeUVs", &I::Statics::s_EdgeUVs, qv::kFieldAttrPrivate);
    t.StaticField("s_QuadPositions", &I::Statics::s_QuadPositions, qv::kFieldAttrPrivate);
    t.StaticField("s_QuadUVs", &I::Statics::s_QuadUVs, qv::kFieldAttrPrivate);
}

namespace TarvoEngine::UI
{
using TarvoEngine::Color32;
using TarvoEngine::Mathf;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

namespace
{
// The engine's null test: a destroyed object counts as absent.
template <class T> bool Alive(const qv::Ref<T>& o)
{
    return !o.IsNull() && o->IsNativeObjectAlive();
}

// Component `axis` of a (left, bottom, right, top) vector: 0 and 1 the near ones, 2 and 3 the far.
float& At(Vector4& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : axis == 2 ? v.z : v.w;
}
float& At(Vector2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}
float SizeOf(const Rect& r, int axis)
{
    return axis == 0 ? r.get_width() : r.get_height();
}

// A tile count from a float quotient: NaN or negative gives 0, and it never passes what a mesh can
// hold several times over (the reduction below brings it down).
int64_t TileCount(double value)
{
    if (!(value > 0))
        return 0;
    return value >= 1e9 ? int64_t(1e9) : int64_t(value);
}

// The start wrapped into the shape's table: 0..1 for the linear shapes, 0..3 for the radial ones.
int32_t WrapFillStart(FillShape shape, int32_t start)
{
    const int32_t count = shape == FillShape::Horizontal || shape == FillShape::Vertical ? 2 : 4;
    return ((start % count) + count) % count;
}
} // namespace

void Image::set_sprite(qv::Ref<TarvoEngine::Sprite> value)
{
    if (PropertySetter::SetReference(m_Sprite, value))
        MarkAllDirty();
}

void Image::set_replacementSprite(qv::Ref<TarvoEngine::Sprite> value)
{
    if (PropertySetter::SetReference(m_ReplacementSprite, value))
        MarkAllDirty();
}

void Image::set_kind(ImageKind value)
{
    if (PropertySetter::SetValue(m_Kind, value))
        MarkGeometryDirty();
}

void Image::set_keepAspect(bool value)
{
    if (PropertySetter::SetValue(m_KeepAspect, value))
        MarkGeometryDirty();
}

void Image::set_drawCenter(bool value)
{
    if (PropertySetter::SetValue(m_DrawCenter, value))
        MarkGeometryDirty();
}

void Image::set_fillShape(FillShape value)
{
    if (!PropertySetter::SetValue(m_FillShape, value))
        return;
    MarkGeometryDirty();
    m_FillStart = 0;
}

void Image::set_fillFraction(float value)
{
    if (PropertySetter::SetValue(m_FillFraction, Mathf::Clamp01(value)))
        MarkGeometryDirty();
}

void Image::set_fillClockwise(bool value)
{
    if (PropertySetter::SetValue(m_FillClockwise, value))
        MarkGeometryDirty();
}

void Image::set_fillStart(int32_t value)
{
    if (PropertySetter::SetValue(m_FillStart, WrapFillStart(m_FillShape, value)))
        MarkGeometryDirty();
}

qv::Ref<TarvoEngine::Sprite> Image::get_shownSprite()
{
    return Alive(m_ReplacementSprite) ? m_ReplacementSprite : m_Sprite;
}

bool Image::HasSpriteBorder()
{
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    return Alive(sprite) && sprite->get_border().get_sqrMagnitude() > 0;
}

float Image::GetPixelsPerUnitRatio()
{
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    qv::Ref<TarvoEngine::Canvas> canvas = GetCanvas();
    const float spritePixels = Alive(sprite) ? sprite->get_pixelsPerUnit() : 100.0f;
    const float referencePixels = Alive(canvas) ? canvas->get_referencePixelsPerUnit() : 100.0f;
    return spritePixels / referencePixels;
}

qv::Ref<TarvoEngine::Material> Image::GetAlphaSplitMaterial()
{
    Statics& s = S();
    if (!Alive(s.s_AlphaSplitMaterial))
        s.s_AlphaSplitMaterial = TarvoEngine::Canvas::GetETC1SupportedCanvasMaterial();
    return s.s_AlphaSplitMaterial;
}

Vector4 Image::FitBordersToRect(Vector4 border, Rect rect)
{
    const Rect unsnapped = GetRectTransform()->get_rect();
    for (int axis = 0; axis < 2; ++axis)
    {
        float& nearSide = At(border, axis);
        float& farSide = At(border, axis + 2);
        const float size = SizeOf(rect, axis);
        if (SizeOf(unsnapped, axis) != 0)
        {
            const float growth = size / SizeOf(unsnapped, axis);
            nearSide *= growth;
            farSide *= growth;
        }
        const float combined = nearSide + farSide;
        if (combined != 0 && size < combined)
        {
            const float shrink = size / combined;
            nearSide *= shrink;
            farSide *= shrink;
        }
    }
    return border;
}

qv::Ref<TarvoEngine::Texture> Image::GetMainTexture()
{
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    if (Alive(sprite))
        return sprite->get_texture();
    qv::Ref<TarvoEngine::Material> material = GetMaterial();
    if (Alive(material) && Alive(material->get_mainTexture()))
        return material->get_mainTexture();
    return Graphic::GetMainTexture();
}

qv::Ref<TarvoEngine::Material> Image::GetMaterial()
{
    if (Alive(m_Material))
        return m_Material;
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    if (Alive(sprite) && Alive(sprite->get_associatedAlphaSplitTexture()))
        return GetAlphaSplitMaterial();
    return GetDefaultMaterial();
}

void Image::RefreshMaterial()
{
    Graphic::RefreshMaterial();
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    if (!Alive(sprite))
    {
        GetCanvasRenderer()->SetAlphaTexture(nullptr);
        return;
    }
    qv::Ref<TarvoEngine::Texture2D> alpha = sprite->get_associatedAlphaSplitTexture();
    if (Alive(alpha))
        GetCanvasRenderer()->SetAlphaTexture(alpha);
}

void Image::ApplyNativeSize()
{
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    if (!Alive(sprite))
        return;
    const float ratio = GetPixelsPerUnitRatio();
    const Rect r = sprite->get_rect();
    qv::Ref<TarvoEngine::RectTransform> rt = GetRectTransform();
    rt->set_anchorMax(rt->get_anchorMin());
    rt->set_sizeDelta(Vector2{r.get_width() / ratio, r.get_height() / ratio});
    MarkAllDirty();
}

float Image::PreferredWidth()
{
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    if (!Alive(sprite))
        return 0;
    if (m_Kind == ImageKind::NineSliced || m_Kind == ImageKind::Tiled)
        return TarvoEngine::Sprites::DataUtility::GetMinSize(sprite).x / GetPixelsPerUnitRatio();
    return sprite->get_rect().get_width() / GetPixelsPerUnitRatio();
}

float Image::PreferredHeight()
{
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    if (!Alive(sprite))
        return 0;
    if (m_Kind == ImageKind::NineSliced || m_Kind == ImageKind::Tiled)
        return TarvoEngine::Sprites::DataUtility::GetMinSize(sprite).y / GetPixelsPerUnitRatio();
    return sprite->get_rect().get_height() / GetPixelsPerUnitRatio();
}

Vector2 Image::MapToSpriteSpace(Vector2 local, Rect r)
{
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    const Rect sr = sprite->get_rect();
    if (m_Kind == ImageKind::Plain || m_Kind == ImageKind::Filled)
        return Vector2{local.x * sr.get_width() / r.get_width(), local.y * sr.get_height() / r.get_height()};
    Vector4 b = sprite->get_border();
    const float ratio = GetPixelsPerUnitRatio();
    Vector4 a = FitBordersToRect(Vector4{b.x / ratio, b.y / ratio, b.z / ratio, b.w / ratio}, r);
    for (int axis = 0; axis < 2; ++axis)
    {
        float& c = At(local, axis);
        const float size = SizeOf(r, axis), spriteSize = SizeOf(sr, axis);
        const float aNear = At(a, axis), aFar = At(a, axis + 2), bNear = At(b, axis), bFar = At(b, axis + 2);
        if (c <= aNear)
            continue;
        if (size - c <= aFar)
            c -= size - spriteSize;
        else if (m_Kind == ImageKind::NineSliced)
            c = Mathf::Lerp(bNear, spriteSize - bFar, Mathf::InverseLerp(aNear, size - aFar, c));
        else
            c = Mathf::Repeat(c - aNear, spriteSize - bNear - bFar) + bNear;
    }
    return local;
}

bool Image::AcceptUnreadable(qv::Ref<System::Exception> e)
{
    TarvoEngine::Debug::LogError(System::String::Concat(System::String::FromUtf8(Literals::kAlphaHitTestFailedPrefix),
                                                        e->get_Message(),
                                                        System::String::FromUtf8(Literals::kAlphaHitTestFailedSuffix)),
                                 this);
    return true;
}

bool Image::IsLocationValid(Vector2 screenPoint, qv::Ref<TarvoEngine::Camera> eventCamera)
{
    if (m_AlphaHitThreshold <= 0)
        return true;
    if (m_AlphaHitThreshold > 1)
        return false;
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    if (!Alive(sprite))
        return true;
    Vector2 local;
    if (!TarvoEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(GetRectTransform(), screenPoint,
                                                                               eventCamera, local))
        return false;
    const Rect r = GetPixelSnappedRect();
    const Vector2 pivot = GetRectTransform()->get_pivot();
    local.x += pivot.x * r.get_width();
    local.y += pivot.y * r.get_height();
    local = MapToSpriteSpace(local, r);
    Rect t;
    try
    {
        // A tightly packed sprite has no texture rectangle: one error, and the hit stands, so input
        // never stops under such an image.
        t = sprite->get_textureRect();
    }
    catch (TarvoEngine::TarvoException* e)
    {
        return AcceptUnreadable(e);
    }
    qv::Ref<TarvoEngine::Texture2D> texture = sprite->get_texture();
    if (!Alive(texture))
        return true;
    const float u = local.x / t.get_width(), v = local.y / t.get_height();
    const float s = Mathf::Lerp(t.get_x(), t.get_xMax(), u) / float(texture->get_width());
    const float q = Mathf::Lerp(t.get_y(), t.get_yMax(), v) / float(texture->get_height());
    try
    {
        return texture->GetPixelBilinear(s, q).a >= m_AlphaHitThreshold;
    }
    catch (TarvoEngine::TarvoException* e)
    {
        return AcceptUnreadable(e);
    }
}

void Image::OnAfterDeserialize()
{
    const bool linear = m_FillShape == FillShape::Horizontal || m_FillShape == FillShape::Vertical;
    if (m_FillStart < 0 || (linear && m_FillStart >= 2) || (!linear && m_FillStart >= 4))
        m_FillStart = 0;
    m_FillFraction = Mathf::Clamp01(m_FillFraction);
}

void Image::OnPopulateMesh(qv::Ref<VertexHelper> vh)
{
    if (!Alive(get_shownSprite()))
    {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    switch (m_Kind)
    {
    case ImageKind::Plain:
        BuildPlainMesh(vh, m_KeepAspect);
        break;
    case ImageKind::NineSliced:
        BuildNineSliceMesh(vh);
        break;
    case ImageKind::Tiled:
        BuildTiledMesh(vh);
        break;
    case ImageKind::Filled:
        BuildFilledMesh(vh, m_KeepAspect);
        break;
    default:
        // Stored kinds outside the four add nothing to the cleared helper.
        vh->Clear();
        break;
    }
}

Vector4 Image::ComputeDrawBounds(bool keepAspect)
{
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    const Vector4 padding = TarvoEngine::Sprites::DataUtility::GetPadding(sprite);
    const Vector2 size = Alive(sprite) ? sprite->get_rect().get_size() : Vector2{0, 0};
    Rect r = GetPixelSnappedRect();
    const float w = float(Mathf::RoundToInt(size.x)), h = float(Mathf::RoundToInt(size.y));
    // A sprite without pixels has no padding to keep out.
    const float fx0 = w != 0 ? padding.x / w : 0, fy0 = h != 0 ? padding.y / h : 0;
    const float fx1 = w != 0 ? (w - padding.z) / w : 1, fy1 = h != 0 ? (h - padding.w) / h : 1;
    if (keepAspect && size.get_sqrMagnitude() > 0)
    {
        const float spriteRatio = size.x / size.y, rectRatio = r.get_width() / r.get_height();
        const Vector2 pivot = GetRectTransform()->get_pivot();
        if (spriteRatio > rectRatio)
        {
            const float old = r.get_height();
            r.set_height(r.get_width() * (1.0f / spriteRatio));
            r.set_y(r.get_y() + (old - r.get_height()) * pivot.y);
        }
        else
        {
            const float old = r.get_width();
            r.set_width(r.get_height() * spriteRatio);
            r.set_x(r.get_x() + (old - r.get_width()) * pivot.x);
        }
    }
    return Vector4{r.get_x() + r.get_width() * fx0, r.get_y() + r.get_height() * fy0, r.get_x() + r.get_width() * fx1,
                   r.get_y() + r.get_height() * fy1};
}

void Image::AppendQuad(qv::Ref<VertexHelper> vh, Vector2 positionMin, Vector2 positionMax, Color32 color, Vector2 uvMin,
                       Vector2 uvMax)
{
    const int32_t first = vh->GetVertexCount();
    vh->AddVertex(Vector3{positionMin.x, positionMin.y, 0}, color, Vector2{uvMin.x, uvMin.y});
    vh->AddVertex(Vector3{positionMin.x, positionMax.y, 0}, color, Vector2{uvMin.x, uvMax.y});
    vh->AddVertex(Vector3{positionMax.x, positionMax.y, 0}, color, Vector2{uvMax.x, uvMax.y});
    vh->AddVertex(Vector3{positionMax.x, positionMin.y, 0}, color, Vector2{uvMax.x, uvMin.y});
    vh->AddTriangle(first, first + 1, first + 2);
    vh->AddTriangle(first + 2, first + 3, first);
}

void Image::BuildPlainMesh(qv::Ref<VertexHelper> vh, bool keepAspect)
{
    const Vector4 v = ComputeDrawBounds(keepAspect);
    const Vector4 uv = TarvoEngine::Sprites::DataUtility::GetOuterUV(get_shownSprite());
    const Color32 color = Color32::FromColor(GetColor());
    vh->Clear();
    AppendQuad(vh, Vector2{v.x, v.y}, Vector2{v.z, v.w}, color, Vector2{uv.x, uv.y}, Vector2{uv.z, uv.w});
}

void Image::BuildNineSliceMesh(qv::Ref<VertexHelper> vh)
{
    if (!HasSpriteBorder())
    {
        BuildPlainMesh(vh, false);
        return;
    }
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    const Vector4 outer = TarvoEngine::Sprites::DataUtility::GetOuterUV(sprite);
    const Vector4 inner = TarvoEngine::Sprites::DataUtility::GetInnerUV(sprite);
    const Vector4 padding = TarvoEngine::Sprites::DataUtility::GetPadding(sprite);
    const Vector4 border = sprite->get_border();
    const Rect r = GetPixelSnappedRect();
    const float ratio = GetPixelsPerUnitRatio();
    const Vector4 a =
        FitBordersToRect(Vector4{border.x / ratio, border.y / ratio, border.z / ratio, border.w / ratio}, r);
    const Vector4 p{padding.x / ratio, padding.y / ratio, padding.z / ratio, padding.w / ratio};
    Statics& s = S();
    qv::Array<Vector2>& positions = *s.s_EdgePositions;
    qv::Array<Vector2>& uvs = *s.s_EdgeUVs;
    positions[0] = Vector2{p.x, p.y};
    positions[3] = Vector2{r.get_width() - p.z, r.get_height() - p.w};
    positions[1] = Vector2{a.x, a.y};
    positions[2] = Vector2{r.get_width() - a.z, r.get_height() - a.w};
    for (int32_t i = 0; i < 4; ++i)
        positions[i] = Vector2{positions[i].x + r.get_x(), positions[i].y + r.get_y()};
    uvs[0] = Vector2{outer.x, outer.y};
    uvs[1] = Vector2{inner.x, inner.y};
    uvs[2] = Vector2{inner.z, inner.w};
    uvs[3] = Vector2{outer.z, outer.w};
    vh->Clear();
    for (int32_t x = 0; x < 3; ++x)
        for (int32_t y = 0; y < 3; ++y)
        {
            if (!m_DrawCenter && x == 1 && y == 1)
                continue;
            AppendQuad(vh, Vector2{positions[x].x, positions[y].y}, Vector2{positions[x + 1].x, positions[y + 1].y},
                       Color32::FromColor(GetColor()), Vector2{uvs[x].x, uvs[y].y},
                       Vector2{uvs[x + 1].x, uvs[y + 1].y});
        }
}

void Image::BuildTiledMesh(qv::Ref<VertexHelper> vh)
{
    qv::Ref<TarvoEngine::Sprite> sprite = get_shownSprite();
    const bool hasSprite = Alive(sprite);
    const Vector4 outer = hasSprite ? TarvoEngine::Sprites::DataUtility::GetOuterUV(sprite) : Vector4{};
    const Vector4 inner = hasSprite ? TarvoEngine::Sprites::DataUtility::GetInnerUV(sprite) : Vector4{};
    const Vector4 border = hasSprite ? sprite->get_border() : Vector4{};
    const Vector2 spriteSize = hasSprite ? sprite->get_rect().get_size() : Vector2{100, 100};
    const Rect r = GetPixelSnappedRect();
    const float ratio = GetPixelsPerUnitRatio();
    float tileWidth = (spriteSize.x - border.x - border.z) / ratio;
    float tileHeight = (spriteSize.y - border.y - border.w) / ratio;
    const Vector4 a =
        FitBordersToRect(Vector4{border.x / ratio, border.y / ratio, border.z / ratio, border.w / ratio}, r);
    const Vector2 uvMin{inner.x, inner.y}, uvMax{inner.z, inner.w};
    const float xMin = a.x, xMax = r.get_width() - a.z, yMin = a.y, yMax = r.get_height() - a.w;
    vh->Clear();
    Vector2 clipped = uvMax;
    if (tileWidth <= 0)
        tileWidth = xMax - xMin;
    if (tileHeight <= 0)
        tileHeight = yMax - yMin;
    // A region or tile of no size (or none a float can measure) holds no tiles.
    const bool noTiles = !(tileWidth > 0) || !(tileHeight > 0);
    const bool hasBorder = HasSpriteBorder();
    qv::Ref<TarvoEngine::Texture2D> texture;
    if (hasSprite)
        texture = sprite->get_texture();
    const bool meshTiling = hasSprite && (hasBorder || sprite->get_packed() || !Alive(texture) ||
                                          texture->get_wrapMode() != TarvoEngine::TextureWrapMode::Repeat);
    const Vector2 origin{r.get_x(), r.get_y()};
    auto quad = [&](float x1, float y1, float x2, float y2, Vector2 uv1, Vector2 uv2)
    {
        AppendQuad(vh, Vector2{x1 + origin.x, y1 + origin.y}, Vector2{x2 + origin.x, y2 + origin.y},
                   Color32::FromColor(GetColor()), uv1, uv2);
    };
    if (!meshTiling)
    {
        if (m_DrawCenter && !noTiles)
        {
            const Vector2 scale{(xMax - xMin) / tileWidth, (yMax - yMin) / tileHeight};
            quad(xMin, yMin, xMax, yMax, Vector2{uvMin.x * scale.x, uvMin.y * scale.y},
                 Vector2{uvMax.x * scale.x, uvMax.y * scale.y});
        }
        return;
    }
    int64_t n = 0, m = 0;
    auto tooMany = [&]
    {
        TarvoEngine::Debug::LogError(System::String::Concat(System::String::FromUtf8(Literals::kTooManyTilesPrefix),
                                                            get_name(),
                                                            System::String::FromUtf8(Literals::kTooManyTilesSuffix)),
                                     this);
    };
    auto resize = [&]
    {
        tileWidth = n > 0 ? (xMax - xMin) / float(n) : 0;
        tileHeight = m > 0 ? (yMax - yMin) / float(m) : 0;
    };
    if (!noTiles && m_DrawCenter)
    {
        n = TileCount(std::ceil(double(xMax - xMin) / tileWidth));
        m = TileCount(std::ceil(double(yMax - yMin) / tileHeight));
        const double count = hasBorder ? 4.0 * double(n + 2) * double(m + 2) : 4.0 * double(n) * double(m);
        if (count > kMaxTiledVertices)
        {
            tooMany();
            const double q = hasBorder ? double(n + 2) / double(m + 2) : double(n) / double(m);
            double tn = std::sqrt(16250.0 / q), tm = tn * q;
            if (hasBorder)
            {
                tn -= 2;
                tm -= 2;
            }
            n = TileCount(std::floor(tn));
            m = TileCount(std::floor(tm));
            resize();
        }
    }
    else if (!noTiles && hasBorder)
    {
        n = TileCount(std::ceil(double(xMax - xMin) / tileWidth));
        m = TileCount(std::ceil(double(yMax - yMin) / tileHeight));
        if (double(m + n + 2) * 8.0 > kMaxTiledVertices && m > 0)
        {
            tooMany();
            const double q = double(n) / double(m);
            const double tn = 16246.0 / (2.0 * (1.0 + q)), tm = tn * q;
            n = TileCount(std::floor(tn));
            m = TileCount(std::floor(tm));
            resize();
        }
    }
    // Row j's or column i's far edge, cut at the region's edge with its uv cut in proportion.
    auto rowEdges = [&](int64_t j, float& y1, float& y2)
    {
        y1 = yMin + float(j) * tileHeight;
        y2 = yMin + float(j + 1) * tileHeight;
        if (y2 > yMax)
        {
            clipped.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
            y2 = yMax;
        }
    };
    auto columnEdges = [&](int64_t i, float& x1, float& x2)
    {
        x1 = xMin + float(i) * tileWidth;
        x2 = xMin + float(i + 1) * tileWidth;
        if (x2 > xMax)
        {
            clipped.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
            x2 = xMax;
        }
    };
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    if (m_DrawCenter)
        for (int64_t j = 0; j < m; ++j)
        {
            rowEdges(j, y1, y2);
            clipped.x = uvMax.x;
            for (int64_t i = 0; i < n; ++i)
            {
                columnEdges(i, x1, x2);
                quad(x1, y1, x2, y2, uvMin, clipped);
            }
        }
    if (!hasBorder)
        return;
    clipped = uvMax;
    for (int64_t j = 0; j < m; ++j)
    {
        rowEdges(j, y1, y2);
        quad(0, y1, xMin, y2, Vector2{outer.x, uvMin.y}, Vector2{uvMin.x, clipped.y});
        quad(xMax, y1, r.get_width(), y2, Vector2{uvMax.x, uvMin.y}, Vector2{outer.z, clipped.y});
    }
    clipped = uvMax;
    for (int64_t i = 0; i < n; ++i)
    {
        columnEdges(i, x1, x2);
        quad(x1, 0, x2, yMin, Vector2{uvMin.x, outer.y}, Vector2{clipped.x, uvMin.y});
        quad(x1, yMax, x2, r.get_height(), Vector2{uvMin.x, uvMax.y}, Vector2{clipped.x, outer.w});
    }
    quad(0, 0, xMin, yMin, Vector2{outer.x, outer.y}, Vector2{uvMin.x, uvMin.y});
    quad(xMax, 0, r.get_width(), yMin, Vector2{uvMax.x, outer.y}, Vector2{outer.z, uvMin.y});
    quad(0, yMax, xMin, r.get_height(), Vector2{outer.x, uvMax.y}, Vector2{uvMin.x, outer.w});
    quad(xMax, yMax, r.get_width(), r.get_height(), Vector2{uvMax.x, uvMax.y}, Vector2{outer.z, outer.w});
}

void Image::AppendQuad(qv::Ref<VertexHelper> vh, qv::Ref<qv::Array<Vector3>> positions, Color32 color,
                       qv::Ref<qv::Array<Vector3>> uvs)
{
    const int32_t first = vh->GetVertexCount();
    for (int32_t i = 0; i < 4; ++i)
        vh->AddVertex((*positions)[i], color, Vector2{(*uvs)[i].x, (*uvs)[i].y});
    vh->AddTriangle(first, first + 1, first + 2);
    vh->AddTriangle(first + 2, first + 3, first);
}

void Image::BuildFilledMesh(qv::Ref<VertexHelper> vh, bool keepAspect)
{
    vh->Clear();
    const float f = m_FillFraction;
    // NaN passes the fraction's clamp; like a fraction too small it draws nothing.
    if (!(f >= 0.001f))
        return;
    Vector4 v = ComputeDrawBounds(keepAspect);
    const Vector4 outer = TarvoEngine::Sprites::DataUtility::GetOuterUV(get_shownSprite());
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;
    if (m_FillShape == FillShape::Horizontal)
    {
        const float fill = (tx1 - tx0) * f;
        if (m_FillStart == 1)
        {
            v.x = v.z - (v.z - v.x) * f;
            tx0 = tx1 - fill;
        }
        else
        {
            v.z = v.x + (v.z - v.x) * f;
            tx1 = tx0 + fill;
        }
    }
    else if (m_FillShape == FillShape::Vertical)
    {
        const float fill = (ty1 - ty0) * f;
        if (m_FillStart == 1)
        {
            v.y = v.w - (v.w - v.y) * f;
            ty0 = ty1 - fill;
        }
        else
        {
            v.w = v.y + (v.w - v.y) * f;
            ty1 = ty0 + fill;
        }
    }
    Statics& s = S();
    qv::Array<Vector3>& positions = *s.s_QuadPositions;
    qv::Array<Vector3>& uvs = *s.s_QuadUVs;
    // Corner order 0 (min, min), 1 (min, max), 2 (max, max), 3 (max, min) over fractions of the
    // rectangle and the uv range.
    auto setQuad = [&](float fx0, float fy0, float fx1, float fy1)
    {
        const float x0 = Mathf::Lerp(v.x, v.z, fx0), x1 = Mathf::Lerp(v.x, v.z, fx1);
        const float y0 = Mathf::Lerp(v.y, v.w, fy0), y1 = Mathf::Lerp(v.y, v.w, fy1);
        const float u0 = Mathf::Lerp(tx0, tx1, fx0), u1 = Mathf::Lerp(tx0, tx1, fx1);
        const float w0 = Mathf::Lerp(ty0, ty1, fy0), w1 = Mathf::Lerp(ty0, ty1, fy1);
        positions[0] = Vector3{x0, y0, 0};
        positions[1] = Vector3{x0, y1, 0};
        positions[2] = Vector3{x1, y1, 0};
        positions[3] = Vector3{x1, y0, 0};
        uvs[0] = Vector3{u0, w0, 0};
        uvs[1] = Vector3{u0, w1, 0};
        uvs[2] = Vector3{u1, w1, 0};
        uvs[3] = Vector3{u1, w0, 0};
    };
    const Color32 color = Color32::FromColor(GetColor());
    auto appendIfCut = [&](float fill, int32_t corner)
    {
        if (CutRadialQuad(s.s_QuadPositions, s.s_QuadUVs, fill, m_FillClockwise, corner))
            AppendQuad(vh, s.s_QuadPositions, color, s.s_QuadUVs);
    };
    setQuad(0, 0, 1, 1);
    if (f >= 1 || m_FillShape == FillShape::Horizontal || m_FillShape == FillShape::Vertical)
    {
        AppendQuad(vh, s.s_QuadPositions, color, s.s_QuadUVs);
        return;
    }
    const int32_t start = m_FillStart;
    switch (m_FillShape)
    {
    case FillShape::QuarterRadial:
        appendIfCut(f, start);
        break;
    case FillShape::HalfRadial:
        for (int32_t side = 0; side < 2; ++side)
        {
            const int32_t even = start > 1 ? 1 : 0;
            const bool first = side == even;
            if (start == 0 || start == 2)
                setQuad(first ? 0.0f : 0.5f, 0, first ? 0.5f : 1.0f, 1);
            else
                setQuad(0, first ? 0.5f : 0.0f, 1, first ? 1.0f : 0.5f);
            const float value = m_FillClockwise ? f * 2 - float(side) : f * 2 - float(1 - side);
            appendIfCut(Mathf::Clamp01(value), side + start + 3);
        }
        break;
    case FillShape::FullRadial:
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const bool left = corner < 2, bottom = corner == 0 || corner == 3;
            setQuad(left ? 0.0f : 0.5f, bottom ? 0.0f : 0.5f, left ? 0.5f : 1.0f, bottom ? 0.5f : 1.0f);
            const int32_t k = (corner + start) & 3;
            const float value = m_FillClockwise ? f * 4 - float(k) : f * 4 - float(3 - k);
            appendIfCut(Mathf::Clamp01(value), corner + 2);
        }
        break;
    default:
        // Shapes outside the five append nothing.
        break;
    }
}

bool Image::CutRadialQuad(qv::Ref<qv::Array<Vector3>> positions, qv::Ref<qv::Array<Vector3>> uvs, float fill,
                          bool invert, int32_t corner)
{
    if (fill < 0.001f)
        return false;
    if ((corner & 1) != 0)
        invert = !invert;
    if (!invert && fill > 0.999f)
        return true;
    float angle = Mathf::Clamp01(fill);
    if (invert)
        angle = 1.0f - angle;
    angle *= 1.5707964f;
    const float c = std::cos(angle), s = std::sin(angle);
    CutQuadCorners(*positions, c, s, invert, corner);
    CutQuadCorners(*uvs, c, s, invert, corner);
    return true;
}

void Image::CutQuadCorners(qv::Array<Vector3>& xy, float cos, float sin, bool invert, int32_t corner)
{
    // Masked: a corner index never leaves the four (any start a caller passes).
    const int32_t i0 = corner & 3, i1 = (corner + 1) & 3, i2 = (corner + 2) & 3, i3 = (corner + 3) & 3;
    float c = cos, s = sin;
    if ((corner & 1) != 0)
    {
        if (s > c)
        {
            c /= s;
            s = 1;
            if (invert)
            {
                xy[i1].x = Mathf::Lerp(xy[i0].x, xy[i2].x, c);
                xy[i2].x = xy[i1].x;
            }
        }
        else if (c > s)
        {
            s /= c;
            c = 1;
            if (!invert)
            {
                xy[i2].y = Mathf::Lerp(xy[i0].y, xy[i2].y, s);
                xy[i3].y = xy[i2].y;
            }
        }
        else
        {
            c = 1;
            s = 1;
        }
        if (!invert)
            xy[i3].x = Mathf::Lerp(xy[i0].x, xy[i2].x, c);
        else
            xy[i1].y = Mathf::Lerp(xy[i0].y, xy[i2].y, s);
        return;
    }
    if (c > s)
    {
        s /= c;
        c = 1;
        if (!invert)
        {
            xy[i1].y = Mathf::Lerp(xy[i0].y, xy[i2].y, s);
            xy[i2].y = xy[i1].y;
        }
    }
    else if (s > c)
    {
        c /= s;
        s = 1;
        if (invert)
        {
            xy[i2].x = Mathf::Lerp(xy[i0].x, xy[i2].x, c);
            xy[i3].x = xy[i2].x;
        }
    }
    else
    {
        c = 1;
        s = 1;
    }
    if (invert)
        xy[i3].y = Mathf::Lerp(xy[i0].y, xy[i2].y, s);
    else
        xy[i1].x = Mathf::Lerp(xy[i0].x, xy[i2].x, c);
}
} // namespace TarvoEngine::UI
