#pragma once
// Inherit velocity: how much of the emitter's velocity particles take, at birth (Initial) or all
// their life (Current). Its kernels come later.
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <cstdint>

enum class InheritVelocityMode : int32_t
{
    Initial = 0,
    Current = 1,
};

class InheritVelocityModule : public ParticleSystemModule
{
  public:
    InheritVelocityModule();
    static const char* GetTypeString() { return "InheritVelocityModule"; }

    int32_t m_Mode;
    MinMaxCurve m_Curve;

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Curve, "m_Curve");
    }
    // A mode other than Initial and Current reads as Initial (only those two have kernels); the
    // curve's scalar is clamped to [-100000, 100000].
    void Validate();
};
