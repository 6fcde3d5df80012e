#pragma once
// External forces: the scene's wind zones push particles. Before an update the zones are copied
// into flat WindSource records (pulse applied) on the main thread; the kernel adds each source's
// force x the multiplier x dt to the velocities, directional everywhere, spherical with a falloff
// inside its radius and only for systems whose bounds the sphere touches.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

class ParticleSystemSettings;
class ParticlePlaybackState;

struct WindSource
{
    Vector3f position;  // world position of the zone
    Vector3f direction; // the zone's z axis in world space (carries its scale)
    int32_t mode;       // WindMode
    float radius;
    float strength; // with the pulse applied
};
static_assert(sizeof(WindSource) == 36, "a wind source is nine words");

class ExternalForcesModule : public ParticleSystemModule
{
  public:
    ExternalForcesModule() : ParticleSystemModule(false), multiplier(1.0f) {}
    static const char* GetTypeString() { return "ExternalForcesModule"; }

    float multiplier;

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
    void Validate() {}

    // The strength of a zone at windTime: main x (pulse magnitude x pulse + 1).
    static float PulsedStrength(float windMain, float pulseMagnitude, float pulseFrequency, float windTime);
    // One record per listed wind zone, in list order (main thread).
    static void GatherWindSources(dynamic_array<WindSource>& out, float windTime);

    void Update(const ParticleSystemSettings& settings, const ParticlePlaybackState& state, const WindSource* sources,
                size_t sourceCount, ParticleArrays& p, size_t first, size_t end, const float4& deltaTime) const;
    static void ApplyDirectionalWind(ParticleArrays& p, size_t first, size_t end, const Vector3f& direction,
                                     const float4& forces);
    static void ApplySphericalWind(ParticleArrays& p, size_t first, size_t end, const Vector3f& center,
                                   const float4& forces, float radius);
};
