#pragma once
// Colour over lifetime: multiplies each particle's drawn colour by a gradient colour at its
// normalised age. Runs on the renderer's per-frame colours, never on the stored start colours.
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

class ColorModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kRandomOffset = 0x591BC05Cu;

    ColorModule();
    static const char* GetTypeString() { return "ColorModule"; }

    MinMaxGradient gradient;

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
    }

    // colors: particles.count entries plus the spare slots up to a multiple of four.
    void Update(const ParticleRenderInput& particles, ColorRGBA32* colors) const;
    void UpdateSingle(const SingleParticle& particle, ColorRGBA32& color) const;
};
