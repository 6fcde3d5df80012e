#pragma once
// The second family of camera image effects: the PostEffect base, whose operations are all
// overridable (materials built from the scene's shaders, never saved and re-checked every frame, the
// platform test, the one-texel border), the static drawing helpers of PostEffectUtil, the empty
// CameraInfo, and the small effects: ImageAntialiasing, Fisheye, EdgeDetectionGeometry and
// VignetteAndChromaticAberration. A frame whose material cannot be built is copied, never left
// unwritten.
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/Reflection.h"

namespace Game
{
constexpr const char* kPostEffectCamera = "TarvoEngine.Camera, TarvoEngine";
// The family's own operations: public and virtual, in their slot order.
constexpr uint32_t kPostEffectVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;

// The menu path, the edit-mode mark and the camera requirement every effect of the family carries.
template <class Builder> void PostEffectClass(Builder& t, const char* menu)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, menu);
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    t.Attr(&TarvoEngine::RequiredComponentsAttribute::s_Type, kPostEffectCamera);
}

class PostEffect : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PostEffect, TarvoEngine::GameBehaviour)
  public:
    PostEffect() = default;
    // The material when it exists and holds this shader; else a new one (hide flags 52), or null with
    // the reason logged: no shader (a log line), an unsupported one (an error and the report).
    virtual qv::Ref<TarvoEngine::Material> CheckShaderAndCreateMaterial(qv::Ref<TarvoEngine::Shader> shader,
                                                                        qv::Ref<TarvoEngine::Material> material);
    // The same; an unsupported shader gives null without a report.
    virtual qv::Ref<TarvoEngine::Material> CreateMaterial(qv::Ref<TarvoEngine::Shader> shader,
                                                          qv::Ref<TarvoEngine::Material> material);
    virtual bool CheckSupport();
    // Image effects and render textures, and the depth format when asked; else the report and false.
    virtual bool CheckSupport(bool needDepth);
    virtual void ShaderNotice(qv::Ref<TarvoEngine::Shader> shader);
    virtual void ReportUnsupported();
    // A border one texel wide around the destination, with every pass of the material.
    virtual void DrawBorder(qv::Ref<TarvoEngine::RenderTexture> destination, qv::Ref<TarvoEngine::Material> material);
    virtual void Nothing() {}
};

// Quads drawn by hand, with every pass of a material; nothing calls them but tests and scripts.
class PostEffectUtil final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PostEffectUtil, TarvoEngine::GameBehaviour)
  public:
    PostEffectUtil() = default;
    static void DrawBorder(qv::Ref<TarvoEngine::RenderTexture> destination, qv::Ref<TarvoEngine::Material> material);
    // One quad over (x1, y1)..(x2, y2) in orthographic coordinates, the source as the main texture.
    static void DrawQuad(float x1, float x2, float y1, float y2, qv::Ref<TarvoEngine::RenderTexture> source,
                         qv::Ref<TarvoEngine::RenderTexture> destination, qv::Ref<TarvoEngine::Material> material);
    // One quad filling the camera's view at `distance` in front of it, under its projection.
    static void DrawCameraPlane(float distance, qv::Ref<TarvoEngine::RenderTexture> source,
                                qv::Ref<TarvoEngine::RenderTexture> destination,
                                qv::Ref<TarvoEngine::Material> material, qv::Ref<TarvoEngine::Camera> camera);
    // Only logs; the frame is copied so that it is still written.
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};

// Marks a camera for the effects; no settings and no behaviour.
class CameraInfo final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CameraInfo, TarvoEngine::GameBehaviour)
  public:
    CameraInfo() = default;
};

#define GAME_FISHEYE_FIELDS(F)                                                                                         \
    F(public, float, strengthX, 0.05f)                                                                                 \
    F(public, float, strengthY, 0.05f)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Shader>, fisheyeShader, )                                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, fisheyeMaterial, )
class Fisheye final : public PostEffect
{
    QV_CLASS(Fisheye, PostEffect)
    QV_FIELDS(Fisheye, GAME_FISHEYE_FIELDS)
  public:
    virtual void CreateMaterials();
    void Start();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    qv::Ref<TarvoEngine::Material> get_Material() const { return fisheyeMaterial; }
};
#undef GAME_FISHEYE_FIELDS

#define GAME_IMAGE_ANTIALIASING_FIELDS(F)                                                                              \
    F(public, int32_t, mode, 0)                                                                                        \
    F(public, bool, alternatePass, false)                                                                              \
    F(public, float, sampleOffsetScale, 0.2f)                                                                          \
    F(public, float, sampleRadius, 18.0f)                                                                              \
    F(public, bool, alternateSecondPass, false)                                                                        \
    F(public, qv::Ref<TarvoEngine::Shader>, shaderMode4, )                                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, materialMode4, )                                          \
    F(public, qv::Ref<TarvoEngine::Shader>, shaderMode5, )                                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, materialMode5, )                                          \
    F(public, qv::Ref<TarvoEngine::Shader>, shaderMode3, )                                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, materialMode3, )                                          \
    F(public, qv::Ref<TarvoEngine::Shader>, shaderMode1, )                                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, materialMode1, )                                          \
    F(public, qv::Ref<TarvoEngine::Shader>, shaderMode2, )                                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, materialMode2, )                                          \
    F(public, qv::Ref<TarvoEngine::Shader>, shaderMode0, )                                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, materialMode0, )                                          \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
class ImageAntialiasing final : public PostEffect
{
    QV_CLASS(ImageAntialiasing, PostEffect)
    QV_FIELDS(ImageAntialiasing, GAME_IMAGE_ANTIALIASING_FIELDS)
  public:
    virtual void CreateMaterials();
    void Start();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    // The material of mode 0 to 5; null for any other.
    qv::Ref<TarvoEngine::Material> MaterialOfMode(int32_t m) const;
};
#undef GAME_IMAGE_ANTIALIASING_FIELDS

#define GAME_EDGE_DETECTION_GEOMETRY_FIELDS(F)                                                                         \
    F(public, int32_t, mode, 0)                                                                                        \
    F(public, float, sensitivityDepth, 1.0f)                                                                           \
    F(public, float, sensitivityNormals, 1.0f)                                                                         \
    F(public, float, edgesOnly, 0.0f)                                                                                  \
    F(public, TarvoEngine::Color, edgesOnlyBackground, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))                   \
    F(public, qv::Ref<TarvoEngine::Shader>, edgeShader, )                                                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, edgeMaterial, )
class EdgeDetectionGeometry final : public PostEffect
{
    QV_CLASS(EdgeDetectionGeometry, PostEffect)
    QV_FIELDS(EdgeDetectionGeometry, GAME_EDGE_DETECTION_GEOMETRY_FIELDS)
  public:
    virtual void CreateMaterials();
    void Start();
    // Asks the camera for its depth-and-normals texture.
    void OnEnable();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    qv::Ref<TarvoEngine::Material> get_Material() const { return edgeMaterial; }
};
#undef GAME_EDGE_DETECTION_GEOMETRY_FIELDS

#define GAME_VIGNETTE_FIELDS(F)                                                                                        \
    F(public, float, intensity, 0.375f)                                                                                \
    F(public, float, chromaticAberration, 0.2f)                                                                        \
    F(public, float, blur, 0.1f)                                                                                       \
    F(public, float, blurSpread, 1.5f)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Shader>, vignetteShader, )                                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, vignetteMaterial, )                                       \
    F(public, qv::Ref<TarvoEngine::Shader>, separableBlurShader, )                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, separableBlurMaterial, )                                  \
    F(public, qv::Ref<TarvoEngine::Shader>, chromaticAberrationShader, )                                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, chromaticAberrationMaterial, )                            \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
class VignetteAndChromaticAberration final : public PostEffect
{
    QV_CLASS(VignetteAndChromaticAberration, PostEffect)
    QV_FIELDS(VignetteAndChromaticAberration, GAME_VIGNETTE_FIELDS)
  public:
    virtual void Start();
    virtual void CreateMaterials();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    qv::Ref<TarvoEngine::Material> get_VignetteMaterial() const { return vignetteMaterial; }
    qv::Ref<TarvoEngine::Material> get_BlurMaterial() const { return separableBlurMaterial; }
    qv::Ref<TarvoEngine::Material> get_ChromaticMaterial() const { return chromaticAberrationMaterial; }
};
#undef GAME_VIGNETTE_FIELDS
} // namespace Game
