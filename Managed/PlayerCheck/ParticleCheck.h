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
} // namespace PlayerCheck
