#pragma once
// The particles variant's script, on the emitting parent: every LateUpdate it reports the living
// particles of its system and of the child system below it through the managed API; at frame 12
// it stops both (the particles stay), at frame 24 it clears both. Frame 6 sets the parent's rate;
// frame 1 reports how many of the two hold a renderer.
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/ParticleSystem.h"

#include <cstdint>

namespace PlayerCheck
{
#define TARVO_PARTICLE_CHECK_FIELDS(F)                                                                                 \
    F(private, qv::Ref<TarvoEngine::ParticleSystem>, m_System, )                                                       \
    F(private, qv::Ref<TarvoEngine::ParticleSystem>, m_Child, )                                                        \
    F(private, int32_t, m_Frame, )
class ParticleCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ParticleCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(ParticleCheck, TARVO_PARTICLE_CHECK_FIELDS)
  public:
    void LateUpdate();
};
#undef TARVO_PARTICLE_CHECK_FIELDS

// The particle-extras variant's script, on the trigger system's object (the box ahead of it has
// an enter callback): each "OnParticleTrigger" with entered particles reports them and the running
// total; every LateUpdate reports the trigger system's particles whose sphere has reached the box's
// near face (centre at `boxNear` along z or beyond: the face less their radius), and the
// clip-driven rate and count of the child system "Rate"; the first frame "ParticleLights.System"
// holds particles, it reports where they rest.
#define TARVO_PARTICLE_EXTRAS_CHECK_FIELDS(F)                                                                          \
    F(public, float, boxNear, )                                                                                        \
    F(private, qv::Ref<TarvoEngine::ParticleSystem>, m_System, )                                                       \
    F(private, qv::Ref<TarvoEngine::ParticleSystem>, m_Rate, )                                                         \
    F(private, qv::Ref<qv::Array<TarvoEngine::ParticleSystemParticle>>, m_Particles, )                                 \
    F(private, int32_t, m_Entered, )                                                                                   \
    F(private, bool, m_LightsReported, )
class ParticleExtrasCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ParticleExtrasCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(ParticleExtrasCheck, TARVO_PARTICLE_EXTRAS_CHECK_FIELDS)
  public:
    void OnParticleTrigger();
    void LateUpdate();

  private:
    bool FindSystems();
    void ReportLitParticles();
};
#undef TARVO_PARTICLE_EXTRAS_CHECK_FIELDS
} // namespace PlayerCheck
