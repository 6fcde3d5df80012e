#pragma once
// Inherit velocity: how much of the emitter's velocity particles take, at birth (Initial) or all
// their life (Current). Only systems simulating in world space inherit: in local space the
// particles already move with their transform. Initial with a constant factor is applied once at
// emission (ApplyStartSpeed); the update kernel covers the curves and Current.
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

class ParticleSystemSettings;
class ParticlePlaybackState;

enum class InheritVelocityMode : int32_t
{
    Initial = 0,
    Current = 1,
};

class InheritVelocityModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kRandomOffset = 0x33E627u;

    InheritVelocityModule();
    static const char* GetTypeString() { return "InheritVelocityModule"; }

    int32_t m_Mode;
    MinMaxCurve m_Curve;

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        if constexpr (TF::IsReading())
            SetMode(m_Mode);
        transfer.Transfer(m_Curve, "m_Curve");
    }
    // The mode as the kernels read it: anything but Initial and Current is Initial.
    InheritVelocityMode GetMode() const
    {
        return m_Mode == static_cast<int32_t>(InheritVelocityMode::Current) ? InheritVelocityMode::Current
                                                                            : InheritVelocityMode::Initial;
    }
    void SetMode(int32_t mode) { m_Mode = mode == 1 ? 1 : 0; }
    // A mode other than Initial and Current reads as Initial (only those two have kernels); the
    // curve's scalar is clamped to [-100000, 100000].
    void Validate();

    // animatedVelocity += the source velocity x the factor: the present emitter velocity (Current)
    // or each particle's velocity of its emitter at birth (Initial with a curve).
    void Update(const ParticleSystemSettings& settings, const ParticlePlaybackState& state, ParticleArrays& p,
                size_t first, size_t end) const;
};
