#pragma once
// Lights carried by particles: a share of the new particles (`ratio`, at random or evenly) is
// chosen at birth to carry a copy of a template light. The per-step light placement and the
// submission to the camera's light culling come later; until then no light is submitted.
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstddef>
#include <cstdint>

class ParticleArrays;
struct ActiveLights;
struct LightCullingSetup;

class LightsModule : public ParticleSystemModule
{
  public:
    LightsModule();
    static const char* GetTypeString() { return "LightsModule"; }

    float ratio;
    PPtr<Light> light;
    bool randomDistribution;
    bool color;     // the light's colour is the particle's
    bool range;     // the range scales with the particle's size
    bool intensity; // the intensity scales with the particle's alpha
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights;

    template <typename TF> void Transfer(TF& transfer);
    // ratio within [0, 1] (NaN gives 0), curve scalars not below 0, maxLights not below 0.
    void Validate();

    // The random choice from `seed` (one generator lane), the even choice from 0.
    void SeedDistribution(uint32_t seed);
    // Sets or clears the light bit of the particles [first, Count()) just born, `count` of them.
    void ChooseLightParticles(ParticleArrays& p, size_t first, size_t count);

    // The particle lights of one type (spot or point) visible to the culled view, appended to
    // `out` with `count` raised per light. Main thread, after the frame's update jobs. Nothing is
    // submitted until the lights are placed per step.
    void AddVisibleLights(const LightCullingSetup&, ActiveLights&, int&, int32_t) const {}

  private:
    RandomGenerator m_DistributionRandom;
    float m_DistributionAccumulator = 0.0f;
};

template <typename TF> void LightsModule::Transfer(TF& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(ratio, "ratio");
    transfer.Transfer(light, "light");
    transfer.Transfer(randomDistribution, "randomDistribution");
    transfer.Transfer(color, "color");
    transfer.Transfer(range, "range");
    transfer.Transfer(intensity, "intensity");
    transfer.Align();
    transfer.Transfer(rangeCurve, "rangeCurve");
    transfer.Transfer(intensityCurve, "intensityCurve");
    transfer.Transfer(maxLights, "maxLights");
}
