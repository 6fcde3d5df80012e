#pragma once
// Shared pieces of the per-particle module kernels: the seeds of a group of four, a property's
// random draws, writes limited to the live lanes, the space conversion of a value vector and the
// integral of one curve in its own mode.
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The seeds of the group at i; lanes past end copy the last live one (their values are unused).
inline void LoadGroupSeeds(const ParticleArrays& p, size_t i, size_t end, uint32_t seeds[4])
{
    for (size_t k = 0; k < 4; ++k)
        seeds[k] = p.randomSeed[std::min(i + k, end - 1)];
}

// The first `count` draws (at most 3) of the property's stream on the group's seeds.
inline void DrawGroupFactors(const uint32_t seeds[4], uint32_t randomOffset, int count, float4 r[3])
{
    RandomGenerator4 stream;
    stream.SeedFromParticles(seeds, randomOffset);
    for (int a = 0; a < count; ++a)
    {
        float f[4];
        stream.NextFloats(f);
        r[a] = float4::Load(f);
    }
}

// Lanes at or past end read 0.
inline float4 LoadLanes(const float* source, size_t i, size_t end)
{
    float v[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < 4 && i + k < end; ++k)
        v[k] = source[i + k];
    return float4::Load(v);
}

inline void AddToLanes(float* destination, size_t i, size_t end, float4 value)
{
    float v[4];
    value.Store(v);
    for (size_t k = 0; k < 4 && i + k < end; ++k)
        destination[i + k] += v[k];
}

inline void StoreLanes(float* destination, size_t i, size_t end, float4 value)
{
    float v[4];
    value.Store(v);
    for (size_t k = 0; k < 4 && i + k < end; ++k)
        destination[i + k] = v[k];
}

// v = m * v for three lanes of components.
inline void TransformLanes(const Matrix3x3f& m, float4 v[3])
{
    const float4 x = v[0], y = v[1], z = v[2];
    for (int r = 0; r < 3; ++r)
        v[r] = float4(m.Get(r, 0)) * x + float4(m.Get(r, 1)) * y + float4(m.Get(r, 2)) * z;
}

// Whether the curve's value reads its random factor.
inline bool CurveUsesRandom(const MinMaxCurve& c)
{
    const MinMaxCurveMode mode = c.GetMode();
    return mode == MinMaxCurveMode::RandomBetweenConstants || mode == MinMaxCurveMode::RandomBetweenCurves;
}

// The integral (or the double integral) over normalised time [0, t] of one curve, in the curve's
// own mode, prepared once per call on the kernel's stack. Constants are integrated directly; the
// curve modes use the two-segment form when it is ready, else the piecewise form.
class CurveIntegral4
{
  public:
    // False when the mode needs a form the curve cannot have (more than eight segments): the
    // integral then reads 0.
    bool Prepare(const MinMaxCurve& curve, bool doubleIntegral);
    float4 Evaluate4(float4 t, float4 r) const;

  private:
    enum class Kind
    {
        Constants,
        TwoSegment,
        Piecewise,
        None,
    };
    Kind m_Kind = Kind::None;
    bool m_Double = false;
    float m_Low = 0.0f, m_High = 0.0f;
    MinMaxTwoSegmentPolynomials m_Two;
    MinMaxPiecewisePolynomials m_Piecewise;
};

// The grow box of a closed-form displacement: lo and hi per axis scaled by `scale`, turned by
// `rotation` (corners, translation none) when `rotate` is set; then the bounds grow by it.
void GrowByDisplacementBox(Vector3f& boundsMin, Vector3f& boundsMax, const std::pair<float, float> ranges[3],
                           float scale, bool rotate, const Matrix3x3f& rotation);

// 1 / x as a reciprocal estimate refined by two Newton steps would give; 0 keeps the estimate's
// infinity out (an inverse lifetime of 0 means no lifetime).
inline float StartLifetimeOf(float inverseLifetime)
{
    return inverseLifetime > 0.0f ? 1.0f / inverseLifetime : 0.0f;
}

// The start lifetimes of the group of four at `i` (lanes past `end` 0).
inline float4 LoadStartLifetimes(const ParticleArrays& p, size_t i, size_t end)
{
    float lifetimes[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < 4 && i + k < end; ++k)
        lifetimes[k] = StartLifetimeOf(p.invStartLifetime[i + k]);
    return float4::Load(lifetimes);
}
