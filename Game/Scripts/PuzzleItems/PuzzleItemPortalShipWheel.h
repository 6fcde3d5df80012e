#pragma once
// A small ship seen through a portal, steered with a separate handle until its aim lines up: the
// ship rocks on two sine waves, its two wheels turn by a velocity the handle's steering value
// accelerates, two spinners turn against each other, and while its face is looked at through the
// eyepiece the main camera drifts towards cameraTarget. Once any aim target has lain in the aiming
// plane for aimTime, the screen fades to white, the wheel resets, fades back and is solved (once
// per load; without cameraTarget it is triggered but never fades). Two looping sounds follow the
// graph's sound switch and the wheel speed; an absent clip makes no source and is skipped. Missing
// required references are reported at Start, naming the object; the parts that need them stay
// still.
#include "Game/Objects/Face.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemAutoRotateBetweenPoints.h"

namespace Game
{
using ShipWheelTargets = qv::Array<qv::Ref<TarvoEngine::Transform>>;

#define GAME_PUZZLE_ITEM_PORTAL_SHIP_WHEEL_FIELDS(F)                                                                   \
    F(public, qv::Ref<PuzzleItemShipWheelHandle>, handle, )                                                            \
    F(public, qv::Ref<TarvoEngine::Transform>, ship, )                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, wheelA, )                                                               \
    F(public, qv::Ref<TarvoEngine::Transform>, wheelB, )                                                               \
    F(public, qv::Ref<TarvoEngine::Transform>, spinnerA, )                                                             \
    F(public, qv::Ref<TarvoEngine::Transform>, spinnerB, )                                                             \
    F(public, qv::Ref<TarvoEngine::Transform>, aimReference, )                                                         \
    F(public, qv::Ref<TarvoEngine::Transform>, alignStart, )                                                           \
    F(public, qv::Ref<ShipWheelTargets>, aimTargets, )                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, alignEnd, )                                                             \
    F(public, float, rockFrequencyA, 1.0f)                                                                             \
    F(public, float, rockAmplitudeA, 1.0f)                                                                             \
    F(public, float, rockFrequencyB, 1.0f)                                                                             \
    F(public, float, rockAmplitudeB, 1.0f)                                                                             \
    F(public, TarvoEngine::Vector3, rockAxisA, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                               \
    F(public, TarvoEngine::Vector3, rockAxisB, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                               \
    F(public, TarvoEngine::Vector3, wheelAxis, (TarvoEngine::Vector3{0.0f, 1.0f, 0.0f}))                               \
    F(public, float, steerResponse, 1.0f)                                                                              \
    F(public, float, steerGain, 1.0f)                                                                                  \
    F(public, float, damping, 1.0f)                                                                                    \
    F(public, float, tiltAmount, 1.0f)                                                                                 \
    F(public, float, spinSpeed, 1.0f)                                                                                  \
    F(public, TarvoEngine::Vector3, spinAxis, (TarvoEngine::Vector3{0.0f, 1.0f, 0.0f}))                                \
    F(public, float, startAngle, 45.0f)                                                                                \
    F(public, float, aimTolerance, 0.99f)                                                                              \
    F(public, qv::Ref<TarvoEngine::AudioClip>, loopClip, )                                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, motionClip, )                                                           \
    F(public, float, soundFadeSpeed, 1.0f)                                                                             \
    F(public, float, fullVolumeSpeed, 10.0f)                                                                           \
    F(public, qv::Ref<Face>, face, )                                                                                   \
    F(public, float, aimTime, 1.0f)                                                                                    \
    F(public, qv::Ref<TarvoEngine::Transform>, cameraTarget, )                                                         \
    F(public, float, cameraSpeed, 1.0f)                                                                                \
    F(protected_nonserialized, TarvoEngine::Quaternion, shipRest, (TarvoEngine::Quaternion::get_identity()))           \
    F(protected_nonserialized, TarvoEngine::Quaternion, wheelARest, (TarvoEngine::Quaternion::get_identity()))         \
    F(protected_nonserialized, TarvoEngine::Quaternion, wheelBRest, (TarvoEngine::Quaternion::get_identity()))         \
    F(protected_nonserialized, float, rockClock, )                                                                     \
    F(protected_nonserialized, float, wheelAngle, )                                                                    \
    F(protected_nonserialized, float, wheelVelocity, )                                                                 \
    F(protected_nonserialized, float, steering, )                                                                      \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, loopSource, )                                        \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, motionSource, )                                      \
    F(protected_nonserialized, float, volumeFade, )                                                                    \
    F(protected_nonserialized, bool, soundOn, )                                                                        \
    F(protected_nonserialized, bool, triggered, )                                                                      \
    F(protected_nonserialized, bool, fadeStarted, )                                                                    \
    F(protected_nonserialized, float, aimTimer, )
class PuzzleItemPortalShipWheel : public PuzzleItem
{
    QV_CLASS(PuzzleItemPortalShipWheel, PuzzleItem)
    QV_FIELDS(PuzzleItemPortalShipWheel, GAME_PUZZLE_ITEM_PORTAL_SHIP_WHEEL_FIELDS)
  public:
    static constexpr float kFadeSeconds = 0.3f;
    static constexpr int32_t kSpinnerRenderQueue = 3001;

    void Start();
    void Update();
    // Passed on to the handle; the base hook is not called.
    void OnStateChanged(int32_t newState) override;
    void StartSounds();
    void StopSounds();

    float get_WheelAngle() const { return wheelAngle; }
    float get_WheelVelocity() const { return wheelVelocity; }
    float get_Steering() const { return steering; }
    float get_AimTimer() const { return aimTimer; }
    float get_VolumeFade() const { return volumeFade; }
    bool get_Triggered() const { return triggered; }
    bool get_FadeStarted() const { return fadeStarted; }
    qv::Ref<TarvoEngine::AudioSource> get_LoopSource() const { return loopSource; }
    qv::Ref<TarvoEngine::AudioSource> get_MotionSource() const { return motionSource; }
    // The fader's completions: the reset and the fade back, then the solve.
    void OnFadedWhite();
    void OnFadedClear();

  private:
    bool IsFaceCurrent();
    void DriftCamera(float dt);
    void UpdateAim(float dt);
};
#undef GAME_PUZZLE_ITEM_PORTAL_SHIP_WHEEL_FIELDS
} // namespace Game
