#pragma once
// Trails: after each step every chosen particle records a point where it is once it has moved far
// enough from its newest one, and points older than the trail lifetime expire. Points live in the
// particle arrays' per-slot rings (ParticleTrails); the renderer draws them later from the render
// settings kept here.
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

class ParticleArrays;
class ParticleSystemSettings;
class ParticlePlaybackState;

enum class TrailTextureMode : int32_t
{
    StretchByDistance = 0,
    TileByDistance = 1,
    StretchByPoint = 2,
    TileByPoint = 3,
};

class TrailModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kLifetimeRandomOffset = 884714267u;
    static constexpr uint32_t kRatioRandomOffset = static_cast<uint32_t>(-1967131808);

    TrailModule();
    static const char* GetTypeString() { return "TrailModule"; }

    float ratio;
    MinMaxCurve lifetime;
    float minVertexDistance;
    int32_t textureMode;
    bool worldSpace;
    bool dieWithParticles;
    bool sizeAffectsWidth;
    bool sizeAffectsLifetime;
    bool inheritParticleColor;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;

    // Run-time state, written only by the system's own update (and resetTrailsPending by loads).
    float trailClock = 0.0f;
    uint64_t trailVertexCount = 0;
    bool resetTrailsPending = false;

    template <typename TF> void Transfer(TF& transfer);
    // ratio into [0, 1], the lifetime scalar into [0, 1], minVertexDistance at least 0, the width
    // scalar at least 0 (NaN 0 each); a texture mode outside 0..3 reads 0.
    void Validate();
    // The texture mode as the renderer reads it: 0 for values outside 0..3.
    TrailTextureMode GetTextureMode() const;

    // One step of [first, count): expiry, then recording.
    void Update(const ParticleSystemSettings& settings, const ParticlePlaybackState& state, ParticleArrays& p,
                size_t first, float deltaTime);
    // 2n + 4 for every slot with n > 0 points.
    void UpdateVertexCount(const ParticleArrays& p);
};

template <typename TF> void TrailModule::Transfer(TF& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(ratio, "ratio");
    transfer.Transfer(lifetime, "lifetime");
    transfer.Transfer(minVertexDistance, "minVertexDistance");
    transfer.Transfer(textureMode, "textureMode");
    const bool worldSpaceBefore = worldSpace;
    transfer.Transfer(worldSpace, "worldSpace");
    if (worldSpace != worldSpaceBefore)
        resetTrailsPending = true;
    transfer.Transfer(dieWithParticles, "dieWithParticles");
    transfer.Transfer(sizeAffectsWidth, "sizeAffectsWidth");
    transfer.Transfer(sizeAffectsLifetime, "sizeAffectsLifetime");
    transfer.Transfer(inheritParticleColor, "inheritParticleColor");
    transfer.Align();
    transfer.Transfer(colorOverLifetime, "colorOverLifetime");
    transfer.Transfer(widthOverTrail, "widthOverTrail");
    transfer.Transfer(colorOverTrail, "colorOverTrail");
}
