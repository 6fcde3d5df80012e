#pragma once
// Puts the main camera into a second view (another culling mask) in step with the eyepiece's
// flicker sequence, and back. Graphs arm it and play its animation; the animation's events, called
// by name, start a flicker sequence, hide or show the controlled objects, or switch at once. A
// switch plays one of its clips through the sound pool.
#include "Game/Camera/VisibilityController.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/EventArgs.h"

namespace Game
{
using VisibilityControllerList = System::Collections::Generic::List<qv::Ref<VisibilityController>>;
using ViewSwitchClips = qv::Array<qv::Ref<TarvoEngine::AudioClip>>;

#define GAME_GOGGLES_VIEW_SWITCH_FIELDS(F)                                                                             \
    F(public, TarvoEngine::LayerMask, ViewMask, )                                                                      \
    F(public, qv::Ref<VisibilityControllerList>, Controlled, )                                                         \
    F(public, qv::Ref<ViewSwitchClips>, Clips, )                                                                       \
    F(private_nonserialized, TarvoEngine::LayerMask, SavedMask, )                                                      \
    F(private_nonserialized, bool, Armed, )                                                                            \
    F(private_nonserialized, int32_t, State, )                                                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Animation>, AnimationComponent, )                                    \
    F(private_nonserialized, bool, m_Subscribed, )
class GogglesViewSwitch final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GogglesViewSwitch, TarvoEngine::GameBehaviour)
    QV_FIELDS(GogglesViewSwitch, GAME_GOGGLES_VIEW_SWITCH_FIELDS)
  public:
    // 0 normal view, 1 waiting to enter the second view, 2 second view, 3 waiting to leave it.
    static constexpr int32_t kNormal = 0, kEntering = 1, kSecond = 2, kLeaving = 3;

    void Start();
    void OnDestroy();
    // Arming captures the mask in use now; the eyepiece's overlay mode follows.
    void SetArmed(bool armed);
    // False stops the animation and, outside the normal view, switches back at once.
    void PlayAnimation(bool play);
    // Animation events. Unarmed, each only asserts.
    void StartSwitchIn(int32_t steps);
    void StartSwitchOut(int32_t steps);
    void SwitchInNow();
    void SwitchOutNow();
    void HideControlled() { SetControlledVisible(false); }
    void ShowControlled() { SetControlledVisible(true); }
    // Any flicker sequence's end, whoever started it.
    void OnSequenceFinished(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);

    int32_t get_State() const { return State; }
    bool get_Armed() const { return Armed; }
    TarvoEngine::LayerMask get_SavedMask() const { return SavedMask; }

  private:
    bool CheckArmed();
    void StartSequence(int32_t steps, int32_t waiting);
    void SetMask(TarvoEngine::LayerMask mask, int32_t state);
    void PlaySwitchSound();
    void SetControlledVisible(bool visible);
};
#undef GAME_GOGGLES_VIEW_SWITCH_FIELDS
} // namespace Game
