#pragma once
// A small object a launcher item shoots into the room: it rides on the launcher, aimed along the
// launcher's right axis, until the launcher sets it flying; then it flies under gravity with one
// ray along its velocity a frame, bounces off surfaces with a spin, hands itself to an active
// target, and after the hit or the time limit ends its flight: hidden, its own item and the
// companion active, the launcher locked. A missing launcher, companion, own item or visibility
// controller is reported once and its step skipped.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/ParticleSystem.h"

namespace Game
{
#define GAME_PROJECTILE_FIELDS(F)                                                                                      \
    F(public, float, lowSpeedGravity, )                                                                                \
    F(public, float, flightGravity, )                                                                                  \
    F(public, TarvoEngine::LayerMask, collisionLayers, )                                                               \
    F(public, float, bounceDamping, 0.1f)                                                                              \
    F(public_nonserialized, bool, armed, true)                                                                         \
    F(public, qv::Ref<PuzzleItem>, launcher, )                                                                         \
    F(public_nonserialized, TarvoEngine::Vector3, velocity, )                                                          \
    F(public_nonserialized, bool, flying, )                                                                            \
    F(public, float, spinFactor, 100.0f)                                                                               \
    F(public, float, timeLimit, 1.0f)                                                                                  \
    F(public, qv::Ref<TarvoEngine::AudioClip>, impactClip, )                                                           \
    F(public, qv::Ref<TarvoEngine::ParticleSystem>, impactParticles, )                                                 \
    F(public, qv::Ref<PuzzleItem>, companionItem, )                                                                    \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, impactSource, )                                        \
    F(private_nonserialized, TarvoEngine::Vector3, restOffset, )                                                       \
    F(private_nonserialized, bool, spinning, )                                                                         \
    F(private_nonserialized, TarvoEngine::Vector3, spin, )                                                             \
    F(private_nonserialized, float, flightTime, )                                                                      \
    F(private_nonserialized, bool, reportedLauncher, )                                                                 \
    F(private_nonserialized, bool, reportedCompanion, )                                                                \
    F(private_nonserialized, bool, reportedOwnItem, )                                                                  \
    F(private_nonserialized, bool, reportedVisibility, )
class Projectile final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Projectile, TarvoEngine::GameBehaviour)
    QV_FIELDS(Projectile, GAME_PROJECTILE_FIELDS)
  public:
    // Below this speed (units a second) the low-speed gravity pulls.
    static constexpr float kLowSpeed = 0.5f;

    void Start();
    void Update();
    bool get_IsSpinning() const { return spinning; }
    TarvoEngine::Vector3 get_Spin() const { return spin; }
    float get_FlightTime() const { return flightTime; }

  private:
    void FlightStep();
    void EndFlight();
    // The model's long axis is not its forward axis.
    void AimAlong(TarvoEngine::Vector3 direction);
    // Whether the reference is live; the first time it is not, one warning naming the object.
    bool Present(const qv::Ref<TarvoEngine::Object>& reference, bool& reported, qv::Ref<System::String> what);
};
#undef GAME_PROJECTILE_FIELDS
} // namespace Game
