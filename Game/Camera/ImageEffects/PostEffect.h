#pragma once
// The second family of camera image effects: the PostEffect base, whose operations are all
// overridable (materials built from the scene's shaders, never saved and re-checked every frame, the
// platform test, the one-texel border), the empty CameraInfo, and Fisheye. A frame whose material
// cannot be built is copied, never left unwritten.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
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
} // namespace Game
