#pragma once
// A target hung on a rope from an anchor, with a counterweight on the rope's other end. A hit sets
// it swinging under gravity inside the rope's reach; as the swing's energy drains the counterweight
// wins and draws the target up, until the rope reaches its shortest length, bounces and the target
// rests. Without an anchor it is reported at Start and disabled; without a counterweight it is
// reported and swings alone. A hit direction that is not finite is ignored with a warning.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/ParticleSystem.h"

namespace Game
{
#define GAME_SWINGING_TARGET_STATE_FIELDS(F)                                                                           \
    F(public, TarvoEngine::Vector3, position, )                                                                        \
    F(public, TarvoEngine::Vector3, counterweightPosition, )
class SwingingTargetState final : public SavedState
{
    QV_CLASS(SwingingTargetState, SavedState)
    QV_FIELDS(SwingingTargetState, GAME_SWINGING_TARGET_STATE_FIELDS)
};
#undef GAME_SWINGING_TARGET_STATE_FIELDS

#define GAME_SWINGING_TARGET_FIELDS(F)                                                                                 \
    F(public, float, energyDecay, )                                                                                    \
    F(public, float, stopEnergy, 0.5f)                                                                                 \
    F(public, float, pullStrength, 300.0f)                                                                             \
    F(public, float, gravity, 100.0f)                                                                                  \
    F(public, float, impulseScale, 100.0f)                                                                             \
    F(public, float, damping, )                                                                                        \
    F(public, float, minLength, 5.0f)                                                                                  \
    F(public, float, bounce, 0.1f)                                                                                     \
    F(public, qv::Ref<TarvoEngine::Transform>, anchor, )                                                               \
    F(public, qv::Ref<TarvoEngine::ParticleSystem>, swingParticles, )                                                  \
    F(public, qv::Ref<TarvoEngine::AudioClip>, hitSound, )                                                             \
    F(public, qv::Ref<TarvoEngine::Transform>, counterweight, )                                                        \
    F(public, qv::Ref<TarvoEngine::ParticleSystem>, hitParticles, )                                                    \
    F(public_nonserialized, TarvoEngine::Vector3, velocity, )                                                          \
    F(public_nonserialized, bool, active, )                                                                            \
    F(public_nonserialized, float, energy, 1.0f)                                                                       \
    F(public_nonserialized, float, counterweightDrop, )                                                                \
    F(public_nonserialized, float, ropeLength, )                                                                       \
    F(public_nonserialized, float, ropeSpeed, )                                                                        \
    F(public_nonserialized, TarvoEngine::Vector3, counterweightTop, )                                                  \
    F(public_nonserialized, TarvoEngine::Vector3, upDirection, )
class SwingingTarget final : public SaveableBehaviour
{
    QV_CLASS(SwingingTarget, SaveableBehaviour)
    QV_FIELDS(SwingingTarget, GAME_SWINGING_TARGET_FIELDS)
  public:
    void Start();
    void Update();
    void Hit(TarvoEngine::Vector3 direction);
    bool get_IsActive() const { return active; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // Back at the saved positions, at rest; a position that is not finite keeps the current one.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    bool HasCounterweight() const { return qv::IsLive(counterweight.get()); }
};
#undef GAME_SWINGING_TARGET_FIELDS
} // namespace Game
