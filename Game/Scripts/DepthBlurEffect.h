#pragma once
// The main camera's depth-of-field effect, in least form so far: its three owners' switches (the
// camera controllers turn it on and fade it out, the eyepiece suppresses it while worn, the device
// profile allows or forbids it) and the focus targets the camera controller sets. The component is
// enabled exactly while `active`, `gogglesOff` and `allowedByProfile` all hold. The blur itself, its
// fade and the focus follow come with the effect's rendering.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_DEPTH_BLUR_EFFECT_FIELDS(F)                                                                               \
    F(public, float, valueATarget, 1.0f)                                                                               \
    F(public, float, valueBTarget, 0.5f)                                                                               \
    F(public, bool, wanted, true)                                                                                      \
    F(public, bool, active, true)                                                                                      \
    F(public, bool, gogglesOff, true)                                                                                  \
    F(public, bool, allowedByProfile, true)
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

  private:
    void Recompute();
};
#undef GAME_DEPTH_BLUR_EFFECT_FIELDS
} // namespace Game
