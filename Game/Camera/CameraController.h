#pragma once
// The player's camera: on the camera rig's object with its Camera and a TouchReceiver. Three modes:
// free (the target camera's limits move the camera from touches, with a pinch zoom offset on top),
// transition (a timed move to a new target camera, through the old limits' exit waypoint) and
// cutscene (follow a cutscene camera, then settle on an end camera). Every mode keeps the field of
// view, the clip planes and the depth-of-field effect in step with the target; a Perlin shake can go
// on top. Pinches and double taps are reported to the game controller through two public delegates.
#include "Game/Camera/CameraLimits.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
class Cutscene;
class DepthBlurEffect;
class TouchReceiver;

#define GAME_CAMERA_CONTROLLER_FIELDS(F)                                                                               \
    F(public, float, moveRate, 0.2f)                                                                                   \
    F(public, float, moveRateZoomOut, 12.0f)                                                                           \
    F(public, float, startRate, 0.2f)                                                                                  \
    F(public, float, startRateZoomOut, 0.4f)                                                                           \
    F(public, float, pinchZoomFactor, 1.0f)                                                                            \
    F(public, float, zoomReturnRate, 5.0f)                                                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, transitionClip, )                                                       \
    F(public, float, shakeFrequency, )                                                                                 \
    F(public, float, shakeAmplitude, )                                                                                 \
    F(public, bool, restorePoseOnActivate, )                                                                           \
    F(public_nonserialized, qv::Ref<PinchHandler>, pinchCallback, )                                                    \
    F(public_nonserialized, qv::Ref<DoubleTapHandler>, doubleTapCallback, )                                            \
    F(public_nonserialized, bool, zoomOut, )                                                                           \
    F(private_nonserialized, int32_t, m_Mode, )                                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, m_Camera, )                                                 \
    F(private_nonserialized, qv::Ref<TouchReceiver>, m_Receiver, )                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, m_TargetCamera, )                                           \
    F(private_nonserialized, qv::Ref<CameraLimits>, m_Limits, )                                                        \
    F(private_nonserialized, qv::Ref<CameraLimitsState>, m_LimitsState, )                                              \
    F(private_nonserialized, TarvoEngine::Vector3, m_ZoomOffset, )                                                     \
    F(private_nonserialized, float, m_PinchStartSpacing, )                                                             \
    F(private_nonserialized, float, m_LastTapTime, -1.0e9f)                                                            \
    F(private_nonserialized, TarvoEngine::Ray, m_LastTapRay, )                                                         \
    F(private_nonserialized, qv::Ref<DepthBlurEffect>, m_DepthBlur, )                                                  \
    F(private_nonserialized, float, m_TransitionTime, )                                                                \
    F(private_nonserialized, TarvoEngine::Vector3, m_TargetPosition, )                                                 \
    F(private_nonserialized, TarvoEngine::Quaternion, m_TargetRotation, )                                              \
    F(private_nonserialized, TarvoEngine::Vector3, m_AimPosition, )                                                    \
    F(private_nonserialized, qv::Ref<FocusDoneHandler>, m_FocusDone, )                                                 \
    F(private_nonserialized, qv::Ref<FocusDoneHandler>, m_FocusDropped, )                                              \
    F(private_nonserialized, qv::Ref<Cutscene>, m_Cutscene, )                                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, m_CutsceneCamera, )                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, m_EndCamera, )                                              \
    F(private_nonserialized, bool, m_Attach, )                                                                         \
    F(private_nonserialized, float, m_CutsceneTime, )                                                                  \
    F(private_nonserialized, float, m_BlendTime, 2.0f)                                                                 \
    F(private_nonserialized, float, m_BlendRate, 2.0f)                                                                 \
    F(private_nonserialized, float, m_ExitRate, 2.0f)                                                                  \
    F(private_nonserialized, qv::Ref<CutsceneDoneHandler>, m_CutsceneDone, )                                           \
    F(private_nonserialized, TarvoEngine::Quaternion, m_InitialLocalRotation, )                                        \
    F(private_nonserialized, TarvoEngine::Vector3, m_InitialLocalPosition, )                                           \
    F(private_nonserialized, float, m_InitialNear, )                                                                   \
    F(private_nonserialized, float, m_InitialFar, )                                                                    \
    F(private_nonserialized, bool, m_Shaking, )                                                                        \
    F(private_nonserialized, float, m_ShakeTime, )                                                                     \
    F(private_nonserialized, TarvoEngine::Vector3, m_PreShakePosition, )                                               \
    F(private_nonserialized, bool, m_PreShakeStored, )
// Stored inverted, so that the class's zeroed statics mean "enabled".
#define GAME_CAMERA_CONTROLLER_STATICS(F) F(private, bool, s_ZoomGesturesDisabled, )
class CameraController final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CameraController, TarvoEngine::GameBehaviour)
  public:
    struct FocusDoneHandler final : qv::DelegateOf<void()>
    {
        QV_DELEGATE(FocusDoneHandler, void())
    };
    struct CutsceneDoneHandler final : qv::DelegateOf<void()>
    {
        QV_DELEGATE(CutsceneDoneHandler, void())
    };
    // The two touches and the finger spacing relative to the spacing when the second one landed.
    struct PinchHandler final : qv::DelegateOf<void(qv::Ref<TouchInfo>, qv::Ref<TouchInfo>, float)>
    {
        QV_DELEGATE(PinchHandler, void(qv::Ref<TouchInfo>, qv::Ref<TouchInfo>, float))
    };
    // The second tap and the first tap's ray.
    struct DoubleTapHandler final : qv::DelegateOf<void(qv::Ref<TouchInfo>, TarvoEngine::Ray)>
    {
        QV_DELEGATE(DoubleTapHandler, void(qv::Ref<TouchInfo>, TarvoEngine::Ray))
    };
    QV_FIELDS(CameraController, GAME_CAMERA_CONTROLLER_FIELDS)
    QV_STATICS(CameraController, GAME_CAMERA_CONTROLLER_STATICS)
  public:
    static constexpr int32_t kModeFree = 0;
    static constexpr int32_t kModeTransition = 1;
    static constexpr int32_t kModeCutscene = 2;
    // A touch held this long is no tap; two taps this close (real time) are a double tap.
    static constexpr float kTapAge = 0.2f;
    static constexpr float kDoubleTapGap = 0.4f;
    // Finger spacings below this (pixels; normalised units for the pinch start) measure nothing.
    static constexpr float kMinFingerSpacing = 1e-3f;

    void Awake();
    void Start();
    void Update();
    void LateUpdate();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);

    void SetActive(bool active);
    // Clears the zoom-out flag and cuts to the target.
    void FocusInstant(qv::Ref<TarvoEngine::Camera> target);
    // A timed transition; `done` runs once on arrival.
    void Focus(qv::Ref<TarvoEngine::Camera> target, bool zoomOutMove, qv::Ref<FocusDoneHandler> done);
    // A target that is missing or carries no CameraLimits is asserted and warned about (naming this
    // object); nothing changes and `done` runs at once, so no caller waits for an arrival.
    void SetTarget(qv::Ref<TarvoEngine::Camera> target, bool instant, qv::Ref<FocusDoneHandler> done);
    // As SetTarget; when another target replaces this move before it arrives, `dropped` runs instead
    // of `done`, so whoever waits on the move (an input block) is let go.
    void SetTargetOrDrop(qv::Ref<TarvoEngine::Camera> target, bool instant, qv::Ref<FocusDoneHandler> done,
                         qv::Ref<FocusDoneHandler> dropped);
    void StartCutscene(qv::Ref<Cutscene> cutscene, qv::Ref<TarvoEngine::Camera> cutsceneCamera,
                       qv::Ref<TarvoEngine::Camera> endCamera, qv::Ref<CutsceneDoneHandler> done, bool attach,
                       bool depthOfField, float blendTime, float blendRate, float exitRate);
    // Asserts cutscene mode, and copies the cutscene camera's pose and field of view anyway.
    void SnapToCutsceneCamera();
    void SetShaking(bool on);
    bool IsInCutscene() const { return m_Mode == kModeCutscene; }
    qv::Ref<TarvoEngine::Camera> get_TargetCamera() const { return m_TargetCamera; }
    static bool get_ZoomGesturesEnabled() { return !S().s_ZoomGesturesDisabled; }
    static void set_ZoomGesturesEnabled(bool value) { S().s_ZoomGesturesDisabled = !value; }

    int32_t get_Mode() const { return m_Mode; }
    TarvoEngine::Vector3 get_ZoomOffset() const { return m_ZoomOffset; }
    qv::Ref<CameraLimits> get_Limits() const { return m_Limits; }
    qv::Ref<CameraLimitsState> get_LimitsState() const { return m_LimitsState; }
    float get_TransitionTime() const { return m_TransitionTime; }

  private:
    void FreeStep();
    void ZoomStep();
    void ClipPlaneStep(float factor);
    void TransitionStep();
    void ApplyTarget(qv::Ref<TarvoEngine::Camera> target, qv::Ref<CameraLimits> limits, bool instant,
                     qv::Ref<FocusDoneHandler> done, qv::Ref<FocusDoneHandler> dropped);
    void CutsceneStep();
    void HandOver();
    // SetFocusActive(true) when the limits want depth of field here, else a fade out.
    void ApplyDepthOfField(bool on);
    void ReleaseTwoTouches();
};
#undef GAME_CAMERA_CONTROLLER_STATICS
#undef GAME_CAMERA_CONTROLLER_FIELDS
} // namespace Game
