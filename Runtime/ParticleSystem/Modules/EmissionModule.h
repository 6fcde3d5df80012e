#pragma once
// Emission: rates over time and distance, and bursts. Its settings and kernels come later; until
// then the module is its base, enabled by default.
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

class EmissionModule : public ParticleSystemModule
{
  public:
    EmissionModule() : ParticleSystemModule(true) {}
    static const char* GetTypeString() { return "EmissionModule"; }
    template <typename TF> void Transfer(TF& transfer) { TransferEnabled(transfer); }
    // The check is given the system's cycle length (bursts are clamped to it).
    void Validate(float lengthInSec) { (void)lengthInSec; }
};
