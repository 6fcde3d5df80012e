#pragma once
// Colour by speed: like colour over lifetime, with the particle's speed mapped into [0, 1]
// through a speed range.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

class ColorBySpeedModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kRandomOffset = 0x40EB95E4u;

    ColorBySpeedModule();
    static const char* GetTypeString() { return "ColorBySpeedModule"; }

    MinMaxGradient gradient;
    Vector2f range; // speed mapped to 0 (x) and to 1 (y)

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range");
    }
    // range.x = min(range.x, range.y - 0.001).
    void Validate();

    void Update(const ParticleRenderInput& particles, ColorRGBA32* colors) const;
    void UpdateSingle(const SingleParticle& particle, ColorRGBA32& color) const;
};
