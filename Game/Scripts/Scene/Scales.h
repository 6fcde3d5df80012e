#pragma once
// A balance beam: the weights on its two pans set the angle it swings to as a damped spring (the
// frame time enters the spring twice, as the beam was tuned), it bounces off its end stops and
// creaks while it moves. Level graphs add weight to either side. A weight, a loaded value or an
// amount that is not finite keeps the current value (one report naming the object).
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_SCALES_STATE_FIELDS(F)                                                                                    \
    F(public, TarvoEngine::Vector3, position, )                                                                        \
    F(public, float, leftWeight, )                                                                                     \
    F(public, float, rightWeight, )                                                                                    \
    F(public, float, angle, )                                                                                          \
    F(public, float, angularVelocity, )
class ScalesState final : public SavedState
{
    QV_CLASS(ScalesState, SavedState)
    QV_FIELDS(ScalesState, GAME_SCALES_STATE_FIELDS)
};
#undef GAME_SCALES_STATE_FIELDS

#define GAME_SCALES_FIELDS(F)                                                                                          \
    F(public, TarvoEngine::Vector3, axis, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                                    \
    F(public, float, balanceGain, 0.3f)                                                                                \
    F(public, float, stiffness, 30.0f)                                                                                 \
    F(public, float, damping, 0.9f)                                                                                    \
    F(public, float, leftWeight, )                                                                                     \
    F(public, float, rightWeight, )                                                                                    \
    F(public, float, maxAngle, 15.0f)                                                                                  \
    F(public, float, bounce, 0.75f)                                                                                    \
    F(public, qv::Ref<TarvoEngine::AudioClip>, creakSound, )                                                           \
    F(public, float, minSoundSpeed, 1.0f)                                                                              \
    F(public, float, maxSoundSpeed, 10.0f)                                                                             \
    F(public_nonserialized, TarvoEngine::Quaternion, restRotation, (TarvoEngine::Quaternion::get_identity()))          \
    F(public_nonserialized, float, angle, )                                                                            \
    F(public_nonserialized, float, angularVelocity, )                                                                  \
    F(public_nonserialized, qv::Ref<TarvoEngine::AudioSource>, creakSource, )
class Scales final : public SaveableBehaviour
{
    QV_CLASS(Scales, SaveableBehaviour)
    QV_FIELDS(Scales, GAME_SCALES_FIELDS)
  public:
    void Start();
    void Update();
    // Negative amounts take weight off.
    void AddLeftWeight(float amount);
    void AddRightWeight(float amount);
    float get_Angle() const { return angle; }
    float get_AngularVelocity() const { return angularVelocity; }
    // The creak's volume at a tilt speed: full when the two sound speeds are equal.
    float CreakVolume(float speed) const;

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void AddWeight(float& pan, float amount);
};
#undef GAME_SCALES_FIELDS
} // namespace Game
