#pragma once
// Start values of new particles. Its settings and kernels come later; here it carries what the
// component's load needs of it: always enabled, version 3, and the start inherit-velocity value
// of version-1 data, which the load hands to the inherit-velocity module.
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

class InitialModule : public ParticleSystemModule
{
  public:
    InitialModule() : ParticleSystemModule(true), inheritVelocity(0.0f) {}
    static const char* GetTypeString() { return "InitialModule"; }

    // Read only from version-1 data (0 otherwise); never written.
    float inheritVelocity;

    template <typename TF> void Transfer(TF& transfer)
    {
        enabled = true;
        transfer.SetVersion(3);
        TransferEnabled(transfer);
        if constexpr (TF::IsVersionTolerant())
        {
            if (transfer.IsVersionSmallerOrEqual(1))
                transfer.Transfer(inheritVelocity, "inheritVelocity");
        }
    }
    void Validate() {}
};
