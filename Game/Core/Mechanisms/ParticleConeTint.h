#pragma once
// Colours the particles of the system on its object by a cone in front of a reference transform: a
// few particles a frame (cycling through the live ones) take the inside colour, now and then the
// flicker colour, or the outside colour. The particle array is kept and reused while the live
// count fits, so a frame allocates nothing managed.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/ParticleSystem.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_PARTICLE_CONE_TINT_FIELDS(F)                                                                              \
    F(public, qv::Ref<TarvoEngine::Transform>, reference, )                                                            \
    F(public, float, coneAngle, 20.0f)                                                                                 \
    F(public, int32_t, particlesPerFrame, 10)                                                                          \
    F(public, TarvoEngine::Color, outsideColour, )                                                                     \
    F(public, TarvoEngine::Color, insideColour, )                                                                      \
    F(public, TarvoEngine::Color, flickerColour, )                                                                     \
    F(public, int32_t, flickerOdds, 10)                                                                                \
    F(private_nonserialized, qv::Ref<TarvoEngine::ParticleSystem>, system, )                                           \
    F(private_nonserialized, int32_t, index, )                                                                         \
    F(private_nonserialized, float, cosHalfAngle, )                                                                    \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::ParticleSystemParticle>>, particles, )                     \
    F(private_nonserialized, bool, reportedMissing, )
class ParticleConeTint final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ParticleConeTint, TarvoEngine::GameBehaviour)
    QV_FIELDS(ParticleConeTint, GAME_PARTICLE_CONE_TINT_FIELDS)
  public:
    void Start();
    // Without a particle system or a reference: one warning naming the object, then nothing.
    void Update();
    int32_t get_Index() const { return index; }

  private:
    bool Ready();
};
#undef GAME_PARTICLE_CONE_TINT_FIELDS
} // namespace Game
