#pragma once
// The second family's depth of field: what lies outside a focal range of the camera's depth blurred
// at half and quarter size (the foreground too at the higher qualities), with bokeh sprites for bright
// out-of-focus points drawn from a cached grid of quads, one per texel of the bokeh accumulation.
#include "Game/Camera/ImageEffects/PostEffect.h"
#include "Managed/TarvoEngine/Mesh.h"

namespace Game
{
// The bokeh grids, shared by every depth of field of the process: one quad a texel, at most kQuadsPerMesh
// quads a mesh, rebuilt only when the texel count changes.
#define GAME_BOKEH_QUAD_MESHES_STATICS(F)                                                                              \
    F(private, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Mesh>>>, meshes, )                                               \
    F(private, int32_t, currentQuads, )
class BokehQuadMeshes final : public System::Object
{
    QV_CLASS(BokehQuadMeshes, System::Object)
    QV_STATICS(BokehQuadMeshes, GAME_BOKEH_QUAD_MESHES_STATICS)
  public:
    static constexpr int32_t kQuadsPerMesh = 10833;
    BokehQuadMeshes() = default;
    // False without an array or with any element missing.
    static bool HasMeshes();
    static void Cleanup();
    // The cached grid while the texel count holds, else a new one of ceil(w h / kQuadsPerMesh) meshes
    // (the old grid's meshes destroyed first).
    static qv::Ref<qv::Array<qv::Ref<TarvoEngine::Mesh>>> GetMeshes(int32_t totalWidth, int32_t totalHeight);
    // `quadCount` quads from `quadOffset` on: four vertices at the texel's clip-space corner, first
    // texture coordinates the sprite's corners, second the texel's position.
    static qv::Ref<TarvoEngine::Mesh> GetMesh(int32_t quadCount, int32_t quadOffset, int32_t totalWidth,
                                              int32_t totalHeight);
};
#undef GAME_BOKEH_QUAD_MESHES_STATICS

#define GAME_DEPTH_OF_FIELD_FIELDS(F)                                                                                  \
    F(public, int32_t, quality, 1)                                                                                     \
    F(public, int32_t, resolution, 4)                                                                                  \
    F(public, bool, simpleMode, true)                                                                                  \
    F(public, float, focalPoint, 1.0f)                                                                                 \
    F(public, float, smoothness, 0.5f)                                                                                 \
    F(public, float, focalDistance, 0.0f)                                                                              \
    F(public, float, focalNearCurve, 1.0f)                                                                             \
    F(public, float, focalFarCurve, 1.0f)                                                                              \
    F(public, qv::Ref<TarvoEngine::Transform>, focusObject, )                                                          \
    F(public, float, focalSize, 0.0f)                                                                                  \
    F(public, int32_t, blurIterations, 2)                                                                              \
    F(public, float, maxBlurSpread, 1.75f)                                                                             \
    F(public, float, foregroundOverlap, 1.15f)                                                                         \
    F(public, qv::Ref<TarvoEngine::Shader>, dofBlurShader, )                                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, dofBlurMaterial, )                                        \
    F(public, qv::Ref<TarvoEngine::Shader>, dofShader, )                                                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, dofMaterial, )                                            \
    F(public, qv::Ref<TarvoEngine::Shader>, bokehShader, )                                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, bokehMaterial, )                                          \
    F(public, qv::Ref<TarvoEngine::Texture>, bokehTexture, )                                                           \
    F(public, bool, visualize, false)                                                                                  \
    F(public, bool, bokehEnabled, false)                                                                               \
    F(public, int32_t, bokehTargets, 1)                                                                                \
    F(public, float, bokehScale, 2.4f)                                                                                 \
    F(public, float, bokehIntensity, 0.15f)                                                                            \
    F(public, float, bokehContrastThreshold, 0.1f)                                                                     \
    F(public, float, bokehLuminanceThreshold, 0.55f)                                                                   \
    F(public, int32_t, bokehDownsample, 1)                                                                             \
    F(public_nonserialized, float, nearCurve, 2.0f)                                                                    \
    F(public_nonserialized, float, farCurve, 2.0f)                                                                     \
    F(public_nonserialized, float, focalDistance01, 0.1f)                                                              \
    F(public_nonserialized, float, widthOverHeight, 1.25f)                                                             \
    F(public_nonserialized, float, oneOverBaseSize, 0.001953125f)                                                      \
    F(public_nonserialized, bool, bokehSupported, true)                                                                \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, foregroundTexture, )                                 \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, mediumTexture, )                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, defocusTexture, )                                    \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, lowTexture, )                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, bokehAccumTexture, )                                 \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, bokehPointsTexture, )
class DepthOfField final : public PostEffect
{
    QV_CLASS(DepthOfField, PostEffect)
    QV_FIELDS(DepthOfField, GAME_DEPTH_OF_FIELD_FIELDS)
  public:
    static constexpr int32_t smoothDownsamplePass = 6;
    static constexpr float bokehExtraBlur = 2.0f;

    // The blur and main materials; the bokeh material only while bokeh is on and its shader is set and
    // supported (a missing bokeh shader counts as unsupported).
    virtual void CreateMaterials();
    virtual void Start();
    // Destroys the shared bokeh grids.
    virtual void OnDisable();
    // Asks the camera for its depth texture.
    virtual void OnEnable();
    // The camera's viewport depth of the point `worldDistance` ahead, as a fraction of far - near.
    virtual float FocalDistanceNormalized(float worldDistance);
    // 2 for `resolution` 3 or 4, else 1.
    virtual int32_t BaseDivider();
    // baseDivider x 2 for `resolution` 2 or 4, else baseDivider.
    virtual int32_t LowResolutionDivider(int32_t baseDivider);
    // The background (and the foreground above quality 1) blurred by depth and blended over the source;
    // a camera whose far plane is not beyond its near plane passes the source unchanged.
    virtual void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                               qv::Ref<TarvoEngine::RenderTexture> destination);
    // Two blits for fewer than 2 iterations, the four directions for 2, and two more for 3 and above.
    virtual void Blur(qv::Ref<TarvoEngine::RenderTexture> from, qv::Ref<TarvoEngine::RenderTexture> to,
                      int32_t iterations, int32_t pass, float spread);
    virtual void BlurForeground(qv::Ref<TarvoEngine::RenderTexture> from, qv::Ref<TarvoEngine::RenderTexture> to,
                                int32_t iterations, int32_t pass, float spread);
    virtual void BlurFourDirections(qv::Ref<TarvoEngine::RenderTexture> from, qv::Ref<TarvoEngine::RenderTexture> to,
                                    int32_t pass, float spread, qv::Ref<TarvoEngine::RenderTexture> temp);
    virtual void Downsample(qv::Ref<TarvoEngine::RenderTexture> from, qv::Ref<TarvoEngine::RenderTexture> to);
    virtual void DrawBokeh(qv::Ref<TarvoEngine::RenderTexture> bokehInfo, qv::Ref<TarvoEngine::RenderTexture> accum,
                           qv::Ref<TarvoEngine::RenderTexture> target);
    virtual void ReleaseTextures();
    virtual void AllocateTextures(bool blurForeground, qv::Ref<TarvoEngine::RenderTexture> source, int32_t divider,
                                  int32_t lowDivider);
    qv::Ref<TarvoEngine::Material> get_DofMaterial() const { return dofMaterial; }
    qv::Ref<TarvoEngine::Material> get_BokehMaterial() const { return bokehMaterial; }
};
#undef GAME_DEPTH_OF_FIELD_FIELDS
} // namespace Game
