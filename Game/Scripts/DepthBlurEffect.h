#pragma once
// The main camera's depth blur: the image reduced to a quarter of the screen, blurred and mixed back
// by depth, fading in and out over `fadeTime`. Its three owners' switches (the camera controllers turn
// it on and fade it out, the eyepiece suppresses it while worn, the device profile allows or forbids
// it) decide together: the component is enabled exactly while `active`, `gogglesOff` and
// `allowedByProfile` all hold.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_DEPTH_BLUR_EFFECT_FIELDS(F)                                                                               \
    F(public, qv::Ref<TarvoEngine::Shader>, shader, )                                                                  \
    F(public, float, valueA, 1.0f)                                                                                     \
    F(public, float, valueATarget, 1.0f)                                                                               \
    F(public, float, followSpeed, 4.0f)                                                                                \
    F(public, float, valueB, 0.5f)                                                                                     \
    F(public, float, valueBTarget, 0.5f)                                                                               \
    F(public, bool, alternatePasses, false)                                                                            \
    F(public, float, fadeTime, 0.5f)                                                                                   \
    F(public, bool, wanted, true)                                                                                      \
    F(public, bool, active, true)                                                                                      \
    F(public, bool, gogglesOff, true)                                                                                  \
    F(public, bool, allowedByProfile, true)                                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, material, )                                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, smallTarget, )                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, blurTarget, )                                        \
    F(public_nonserialized, float, blend, 0.0f)                                                                        \
    F(private_nonserialized, bool, flipForPlatform, false)                                                             \
    F(private_nonserialized, bool, m_WarnedNonFinite, )
class DepthBlurEffect final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DepthBlurEffect, TarvoEngine::GameBehaviour)
    QV_FIELDS(DepthBlurEffect, GAME_DEPTH_BLUR_EFFECT_FIELDS)
  public:
    // Switches the effect on (wanted and active) or off, then recomputes the enabled state.
    void SetActive(bool on);
    // Enabled: no longer wanted (the fade then ends it). Disabled: switched off at once.
    void FadeOut();
    void SetGogglesOff(bool off);
    void SetAllowedByProfile(bool allowed);
    bool IsAllowedByProfile() const { return allowedByProfile; }
    // The switch the owners and the developer menu set.
    bool get_IsActive() const { return active; }
    // The focus the effect moves toward: distance (first value) and size (second value).
    void SetFocusTargets(float distance, float size);

    // The camera renders no depth texture until the effect is enabled.
    void Awake();
    // The material, the two quarter-screen targets (at least 1 x 1, kept for the component's life), the
    // enabled state, and whether the platform asks for the flipped final passes.
    void Start();
    void OnEnable();
    void OnDisable();
    // The fade toward `wanted` (at once when `fadeTime` is not a positive number; the fade out ends by
    // switching off) and both values following their targets (a target that is not finite keeps the
    // value, with one warning).
    void Update();
    // Pass 2 into the small target, 3 into the blur target, then the final pass 0 or 1 over the source;
    // without a shader the image passes unchanged.
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    qv::Ref<TarvoEngine::RenderTexture> get_SmallTarget() const { return smallTarget; }
    qv::Ref<TarvoEngine::Material> get_Material() const { return material; }

  private:
    void Recompute();
    bool CheckResources();
    void SetDepthMode(int32_t mode);
};
#undef GAME_DEPTH_BLUR_EFFECT_FIELDS
} // namespace Game
