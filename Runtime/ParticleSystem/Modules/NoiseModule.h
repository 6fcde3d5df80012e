#pragma once
// Noise: particles drift through a smooth turbulence field, the curl of three gradient-noise
// potentials sampled at each particle's position (in one, two or three dimensions, up to four
// octaves, scrolled over time), optionally remapped, scaled by a strength curve of the age and
// added to animatedVelocity. A range is split into jobs of about 500 particles.
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

class ParticleSystemSettings;

enum class NoiseQuality : int32_t
{
    OneDimensional = 0,
    TwoDimensional = 1,
    ThreeDimensional = 2,
};

class NoiseModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kRandomOffset = 0x3EDCBA94u;
    static constexpr size_t kParticlesPerJob = 500;

    NoiseModule();
    static const char* GetTypeString() { return "NoiseModule"; }

    MinMaxCurve strength, strengthY, strengthZ;
    bool separateAxes;
    float frequency;
    bool damping;
    int32_t octaves;
    float octaveMultiplier;
    float octaveScale;
    int32_t quality;
    MinMaxCurve scrollSpeed;
    MinMaxCurve remap, remapY, remapZ;
    bool remapEnabled;
    // Not stored: how far the field has scrolled; written only by this system's update.
    float scrollOffset;

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(strength, "strength");
        transfer.Transfer(strengthY, "strengthY");
        transfer.Transfer(strengthZ, "strengthZ");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(frequency, "frequency");
        transfer.Transfer(damping, "damping");
        transfer.Align();
        transfer.Transfer(octaves, "octaves");
        transfer.Transfer(octaveMultiplier, "octaveMultiplier");
        transfer.Transfer(octaveScale, "octaveScale");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(scrollSpeed, "scrollSpeed");
        transfer.Transfer(remap, "remap");
        transfer.Transfer(remapY, "remapY");
        transfer.Transfer(remapZ, "remapZ");
        transfer.Transfer(remapEnabled, "remapEnabled");
    }
    // Scalars into [-100000, 100000]; frequency [0.0001, 100000]; octaves [1, 4]; multiplier
    // [0, 1]; scale [1, 4]; quality [0, 2]. NaNs take the lower end.
    void Validate();
    void ResetScrollOffset() { scrollOffset = 0.0f; }

    // [first, end) with first a multiple of 4; only deltaTime's first lane is read (the scroll of
    // a whole step). Jobs of one call run on the job system and are waited for here (the waiting
    // thread runs jobs meanwhile). A quality outside 0..2 logs an error and changes nothing.
    void Update(const ParticleSystemSettings& settings, ParticleArrays& p, size_t first, size_t end,
                const float4& deltaTime, bool wholeStep, float playbackTime);

    // The split of n particles: (n + 499) / 500 jobs of ceil(n / jobs) rounded up to 4.
    static void SplitJobs(size_t n, size_t& jobCount, size_t& perJob);
    // The field's offset for a system seed: 100 x three draws of a generator seeded with it.
    static void SystemOffset(uint32_t randomSeed, float out[3]);
};

// One octave of gradient noise at frequency f and its derivatives along the first (A) and second
// (B) coordinate; exposed for tests of the lattice.
void PerlinNoiseDerivatives1D(float x, float f, float& a, float& b);
void PerlinNoiseDerivatives2D(float x, float y, float f, float& a, float& b);
void PerlinNoiseDerivatives3D(float x, float y, float z, float f, float& a, float& b);
// The permutation table (256 entries, stored twice).
const int32_t* GetNoisePermutation();
