#pragma once
// The graphic that draws a sprite into its rect transform: once over the drawing rectangle (its
// padding kept out, optionally in the sprite's aspect), nine-sliced with fixed corners, or tiled at
// the sprite's size inside its border. It picks the renderer's texture and material from the
// sprite (or a filled part of it), reports layout sizes from it, can size its rect to it, and can
// refuse raycasts on pixels
// whose alpha lies below a threshold.
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Managed/TarvoEngine/Sprite.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Layout/LayoutInterfaces.h"
#include "Managed/UI/Rendering/MaskableGraphic.h"
#include "Managed/UI/Rendering/VertexHelper.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Statics.h"

#include <cstdint>

namespace TarvoEngine::UI
{
enum class ImageKind : int32_t
{
    Plain = 0,
    NineSliced = 1,
    Tiled = 2,
    Filled = 3,
};
enum class FillShape : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    QuarterRadial = 2,
    HalfRadial = 3,
    FullRadial = 4,
};
// What m_FillStart means for each shape (it is stored as a plain integer).
enum class FillStartHorizontal : int32_t
{
    Left = 0,
    Right = 1,
};
enum class FillStartVertical : int32_t
{
    Bottom = 0,
    Top = 1,
};
enum class FillStartQuarter : int32_t
{
    BottomLeft = 0,
    TopLeft = 1,
    TopRight = 2,
    BottomRight = 3,
};
enum class FillStartHalf : int32_t
{
    Bottom = 0,
    Left = 1,
    Top = 2,
    Right = 3,
};
enum class FillStartFull : int32_t
{
    Bottom = 0,
    Right = 1,
    Top = 2,
    Left = 3,
};
} // namespace TarvoEngine::UI
QV_ENUM(TarvoEngine::UI::ImageKind, "TarvoEngine.UI", "ImageKind")
QV_ENUM(TarvoEngine::UI::FillShape, "TarvoEngine.UI", "FillShape")
QV_ENUM(TarvoEngine::UI::FillStartHorizontal, "TarvoEngine.UI", "FillStartHorizontal")
QV_ENUM(TarvoEngine::UI::FillStartVertical, "TarvoEngine.UI", "FillStartVertical")
QV_ENUM(TarvoEngine::UI::FillStartQuarter, "TarvoEngine.UI", "FillStartQuarter")
QV_ENUM(TarvoEngine::UI::FillStartHalf, "TarvoEngine.UI", "FillStartHalf")
QV_ENUM(TarvoEngine::UI::FillStartFull, "TarvoEngine.UI", "FillStartFull")

namespace TarvoEngine::UI
{
#define TARVO_UI_IMAGE_FIELDS(F)                                                                                       \
    F(private, qv::Ref<TarvoEngine::Sprite>, m_Sprite, )                                                               \
    F(private, ImageKind, m_Kind, ImageKind::Plain)                                                                    \
    F(private, bool, m_KeepAspect, false)                                                                              \
    F(private, bool, m_DrawCenter, true)                                                                               \
    F(private, FillShape, m_FillShape, FillShape::FullRadial)                                                          \
    F(private, float, m_FillFraction, 1.0f)                                                                            \
    F(private, bool, m_FillClockwise, true)                                                                            \
    F(private, int32_t, m_FillStart, 0)                                                                                \
    F(private_nonserialized, qv::Ref<TarvoEngine::Sprite>, m_ReplacementSprite, )                                      \
    F(private_nonserialized, float, m_AlphaHitThreshold, 0.0f)
#define TARVO_UI_IMAGE_STATICS(F)                                                                                      \
    F(private, qv::Ref<TarvoEngine::Material>, s_AlphaSplitMaterial, )                                                 \
    F(private, qv::Ref<qv::Array<TarvoEngine::Vector2>>, s_EdgePositions, qv::Array<TarvoEngine::Vector2>::New(4))     \
    F(private, qv::Ref<qv::Array<TarvoEngine::Vector2>>, s_EdgeUVs, qv::Array<TarvoEngine::Vector2>::New(4))           \
    F(private, qv::Ref<qv::Array<TarvoEngine::Vector3>>, s_QuadPositions, qv::Array<TarvoEngine::Vector3>::New(4))     \
    F(private, qv::Ref<qv::Array<TarvoEngine::Vector3>>, s_QuadUVs, qv::Array<TarvoEngine::Vector3>::New(4))
class Image : public MaskableGraphic,
              public ILayoutSizeSource,
              public TarvoEngine::IRaycastLocationFilter,
              public TarvoEngine::ISerializationCallbackReceiver
{
    QV_CLASS(Image, MaskableGraphic)
    QV_FIELDS(Image, TARVO_UI_IMAGE_FIELDS)
    QV_STATICS(Image, TARVO_UI_IMAGE_STATICS)
  public:
    // More tiles than this many vertices are enlarged until they fit.
    static constexpr int32_t kMaxTiledVertices = 65000;

    // Images always build through OnPopulateMesh.
    void Constructor() { SetUseLegacyMeshPath(false); }

    qv::Ref<TarvoEngine::Sprite> get_sprite() { return m_Sprite; }
    void set_sprite(qv::Ref<TarvoEngine::Sprite> value);
    // The shown sprite: a set replacement reads back until it is cleared.
    qv::Ref<TarvoEngine::Sprite> get_replacementSprite() { return get_shownSprite(); }
    void set_replacementSprite(qv::Ref<TarvoEngine::Sprite> value);
    ImageKind get_kind() const { return m_Kind; }
    void set_kind(ImageKind value);
    bool get_keepAspect() const { return m_KeepAspect; }
    void set_keepAspect(bool value);
    bool get_drawCenter() const { return m_DrawCenter; }
    void set_drawCenter(bool value);
    FillShape get_fillShape() const { return m_FillShape; }
    // A change also resets the start to 0.
    void set_fillShape(FillShape value);
    float get_fillFraction() const { return m_FillFraction; }
    // Clamped to 0..1 first (NaN passes unchanged).
    void set_fillFraction(float value);
    bool get_fillClockwise() const { return m_FillClockwise; }
    void set_fillClockwise(bool value);
    int32_t get_fillStart() const { return m_FillStart; }
    // Wrapped into the shape's starts (0..1 linear, 0..3 radial), so no start names a corner past
    // the four of a quad.
    void set_fillStart(int32_t value);
    float get_alphaHitTestMinimumThreshold() const { return m_AlphaHitThreshold; }
    void set_alphaHitTestMinimumThreshold(float value) { m_AlphaHitThreshold = value; }
    // Obsolete (Literals::kEventAlphaThresholdObsolete): one minus the threshold.
    float get_eventAlphaThreshold() const { return 1.0f - m_AlphaHitThreshold; }
    void set_eventAlphaThreshold(float value) { m_AlphaHitThreshold = 1.0f - value; }

    // The replacement while it is alive, else the sprite.
    qv::Ref<TarvoEngine::Sprite> get_shownSprite();
    bool HasSpriteBorder();
    // The sprite's pixels per unit over the canvas's reference (100 for either when missing).
    float GetPixelsPerUnitRatio();
    static qv::Ref<TarvoEngine::Material> GetAlphaSplitMaterial();
    // Scales a border (left, bottom, right, top) with the snapping's growth of `rect`, then shrinks
    // each axis's pair to fill a rectangle too small for it.
    TarvoEngine::Vector4 FitBordersToRect(TarvoEngine::Vector4 border, TarvoEngine::Rect rect);

    qv::Ref<TarvoEngine::Texture> GetMainTexture() override;
    qv::Ref<TarvoEngine::Material> GetMaterial() override;
    void SetMaterial(qv::Ref<TarvoEngine::Material> value) override { Graphic::SetMaterial(value); }
    void RefreshMaterial() override;
    void ApplyNativeSize() override;
    using Graphic::OnPopulateMesh;
    void OnPopulateMesh(qv::Ref<VertexHelper> vh) override;

    void GatherHorizontalSizes() override {}
    void GatherVerticalSizes() override {}
    float MinWidth() override { return 0; }
    float PreferredWidth() override;
    float FlexibleWidth() override { return -1; }
    float MinHeight() override { return 0; }
    float PreferredHeight() override;
    float FlexibleHeight() override { return -1; }
    int32_t LayoutPriority() override { return 0; }

    // The alpha test: accepted at a threshold of at most 0 or without a sprite, refused above 1,
    // else whether the sprite's alpha under the point reaches the threshold. A texture that cannot
    // be read, or a sprite without a texture rectangle, logs one error and accepts.
    bool IsLocationValid(TarvoEngine::Vector2 screenPoint, qv::Ref<TarvoEngine::Camera> eventCamera) override;

    void OnBeforeSerialize() override {}
    // Starts outside the shape's table become 0; the fraction is clamped to 0..1.
    void OnAfterDeserialize() override;

    // The drawing rectangle (x min, y min, x max, y max): the snapped rect less the sprite's padding,
    // in the sprite's aspect when asked.
    TarvoEngine::Vector4 ComputeDrawBounds(bool keepAspect);
    void BuildPlainMesh(qv::Ref<VertexHelper> vh, bool keepAspect);
    void BuildNineSliceMesh(qv::Ref<VertexHelper> vh);
    void BuildTiledMesh(qv::Ref<VertexHelper> vh);
    static void AppendQuad(qv::Ref<VertexHelper> vh, TarvoEngine::Vector2 positionMin, TarvoEngine::Vector2 positionMax,
                           TarvoEngine::Color32 color, TarvoEngine::Vector2 uvMin, TarvoEngine::Vector2 uvMax);
    // The four corners of each array in order, uv from x and y of the uvs.
    static void AppendQuad(qv::Ref<VertexHelper> vh, qv::Ref<qv::Array<TarvoEngine::Vector3>> positions,
                           TarvoEngine::Color32 color, qv::Ref<qv::Array<TarvoEngine::Vector3>> uvs);
    // A strip of the drawing rectangle (linear shapes) or a pie slice around a corner, an edge's
    // midpoint or the centre (radial ones); empty below a fraction of 0.001, and for NaN.
    void BuildFilledMesh(qv::Ref<VertexHelper> vh, bool keepAspect);
    // Whether the quad is drawn; if so its corners have been cut to the sweep of `fill` around
    // `corner` (masked to the four).
    static bool CutRadialQuad(qv::Ref<qv::Array<TarvoEngine::Vector3>> positions,
                              qv::Ref<qv::Array<TarvoEngine::Vector3>> uvs, float fill, bool invert, int32_t corner);
    static void CutQuadCorners(qv::Array<TarvoEngine::Vector3>& xy, float cos, float sin, bool invert, int32_t corner);

  private:
    TarvoEngine::Vector2 MapToSpriteSpace(TarvoEngine::Vector2 local, TarvoEngine::Rect rect);
    // Logs the engine's refusal to read the sprite with this image as context; the hit is accepted.
    bool AcceptUnreadable(qv::Ref<System::Exception> e);
};
#undef TARVO_UI_IMAGE_FIELDS
#undef TARVO_UI_IMAGE_STATICS
} // namespace TarvoEngine::UI
