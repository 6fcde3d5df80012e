#pragma once
// ScreenSpaceAmbientOcclusion: occlusion from the camera's depth-and-normals texture at a fraction of
// the screen size, blurred in two separable passes at full size and laid over the frame; one shader
// of exactly five passes (three sample counts, the blur, the composite).
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_SSAO_FIELDS(F)                                                                                            \
    F(public, float, radius, 0.4f)                                                                                     \
    F(public, int32_t, sampleCount, 1)                                                                                 \
    F(public, float, occlusionIntensity, 1.5f)                                                                         \
    F(public, int32_t, blur, 2)                                                                                        \
    F(public, int32_t, downsampling, 2)                                                                                \
    F(public, float, occlusionAttenuation, 1.0f)                                                                       \
    F(public, float, minZ, 0.01f)                                                                                      \
    F(public, qv::Ref<TarvoEngine::Shader>, ssaoShader, )                                                              \
    F(public, qv::Ref<TarvoEngine::Texture2D>, randomTexture, )                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_SSAOMaterial, )                                         \
    F(private_nonserialized, bool, supported, )                                                                        \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
class ScreenSpaceAmbientOcclusion final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ScreenSpaceAmbientOcclusion, TarvoEngine::GameBehaviour)
    QV_FIELDS(ScreenSpaceAmbientOcclusion, GAME_SSAO_FIELDS)
  public:
    // Null without a shader, else a new material (hide flags 61).
    static qv::Ref<TarvoEngine::Material> CreateMaterial(qv::Ref<TarvoEngine::Shader> shader);
    static void DestroyMaterial(qv::Ref<TarvoEngine::Material> material);
    void CreateMaterials();
    // Supported only with image effects, depth textures and a material of exactly five passes; else off.
    void Start();
    void OnEnable();
    void OnDisable();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    qv::Ref<TarvoEngine::Material> get_Material() const { return m_SSAOMaterial; }
    bool get_Supported() const { return supported; }
};
#undef GAME_SSAO_FIELDS
} // namespace Game
