/*
 * Adds a divergence-free noise velocity to the particles' animatedVelocity, four particles at a
 * time. Update advances the scroll on a whole step, picks a kernel by dimension, splits the range
 * and runs the kernel inline or as jobs, returning once the work is done. A kernel turns each
 * position plus the seed's offset into three sample points, gets two derivatives at each from the
 * octave sum, and subtracts them pairwise into a velocity that is remapped, weighted by strength
 * and damped. The jobs read one shared NoiseJobData and write separate groups of particles.
 */
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/ParticleSystem/Modules/ModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// The reference permutation of improved gradient noise, twice, so indices up to 511 need no wrap.
struct NoisePermutationTable
{
    // Values run from 0 to 255, so the largest index formed below, a value plus Y + 1 with both at
    // 255, is 511, the last entry.
    int32_t values[512];
    NoisePermutationTable()
    {
        static const uint8_t kBase[256] = {
            151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
            69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
            94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
            171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
            60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
            1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
            164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
            255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
            119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
            19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
            238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
            181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
            222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
        for (int i = 0; i < 512; ++i)
            values[i] = kBase[i & 255];
    }
};

const NoisePermutationTable& NoisePermutation()
{
    // C++ initialises a function-local static once, even when several jobs arrive here together.
    static const NoisePermutationTable table;
    return table;
}

constexpr float NoiseGradients1D[2] = {1.0f, -1.0f};
constexpr float kDiagonal = 0.70710677f;
// Eight unit vectors, so three low bits of a permutation value select one; kDiagonal, 1 / sqrt(2),
// gives the diagonals the same length as the axes.
constexpr float NoiseGradients2D[8][2] = {{1, 0},
                                          {-1, 0},
                                          {0, 1},
                                          {0, -1},
                                          {kDiagonal, kDiagonal},
                                          {-kDiagonal, kDiagonal},
                                          {kDiagonal, -kDiagonal},
                                          {-kDiagonal, -kDiagonal}};
// Sixteen rows let & 15 select one where twelve directions would need a modulo. Rows 12 to 15
// repeat rows 0, 1, 9 and 11, so those directions come up twice as often.
constexpr float NoiseGradients3D[16][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                           {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                                           {1, 1, 0},  {-1, 1, 0},  {0, -1, 1}, {0, -1, -1}};

// The quintic 6t^5 - 15t^4 + 10t^3, with first and second derivatives of 0 at t = 0 and 1, so
// neighbouring cells join smoothly. At t = 0.5 it gives 0.125 x (0.5 x (3 - 15) + 10) = 0.5.
float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// The derivative of Fade, 30 t^2 (t - 1)^2. Change one and the other must follow, or the noise
// functions no longer return derivatives of a single field. At t = 0.5 it is 1.875.
float FadeDerivative(float t)
{
    return 30.0f * t * t * (t * t - 2.0f * t + 1.0f);
}

// floor(x) through the saturating conversion (NaN gives 0); the lattice index is its low 8 bits.
int32_t LatticeFloor(float x)
{
    // The conversion truncates toward zero, so a negative fraction lands one too high and is
    // stepped down: -2.3 gives -2, then -3, with cell fraction 0.7 and lattice index -3 & 255 =
    // 253. INT_MIN is left alone because decrementing it would overflow.
    int32_t i = SaturatingFloatToInt(x);
    if (i > INT_MIN && static_cast<float>(i) > x)
        --i;
    return i;
}
} // namespace

const int32_t* GetNoisePermutation()
{
    return NoisePermutation().values;
}

// Differentiates the blend of two corner ramps, g0 * tx and g1 * (tx - 1): the blended gradients,
// plus Fade's slope times the difference of the ramps. The factor f comes from the chain rule on x
// * f. With g0 = g1 = 1 and tx = 0.5 the bracket is 1 + 0 + 1.875 x (-0.5 - 0.5) = -0.875. There
// is no second coordinate, so b is 0.
void PerlinNoiseDerivatives1D(float x, float f, float& a, float& b)
{
    const int32_t* P = NoisePermutation().values;
    x *= f;
    const int32_t i = LatticeFloor(x);
    const int32_t X = i & 255;
    const float tx = x - static_cast<float>(i);
    const float g0 = NoiseGradients1D[P[X] & 1], g1 = NoiseGradients1D[P[X + 1] & 1];
    a = 2.0f * f * (g0 + Fade(tx) * (g1 - g0) + FadeDerivative(tx) * ((tx - 1.0f) * g1 - tx * g0));
    b = 0.0f;
}

void PerlinNoiseDerivatives2D(float x, float y, float f, float& a, float& b)
{
    const int32_t* P = NoisePermutation().values;
    x *= f;
    y *= f;
    const int32_t ix = LatticeFloor(x), iy = LatticeFloor(y);
    const int32_t X = ix & 255, Y = iy & 255;
    const float tx = x - static_cast<float>(ix), ty = y - static_cast<float>(iy);
    // Each corner hashes x first and adds y to the result. At X = 255 the neighbour reads entry
    // 256, which repeats entry 0, so the field tiles every 256 cells without a seam.
    const float* g00 = NoiseGradients2D[P[P[X] + Y] & 7];
    const float* g10 = NoiseGradients2D[P[P[X + 1] + Y] & 7];
    const float* g01 = NoiseGradients2D[P[P[X] + Y + 1] & 7];
    const float* g11 = NoiseGradients2D[P[P[X + 1] + Y + 1] & 7];
    const float c00 = g00[0] * tx + g00[1] * ty;
    const float c10 = g10[0] * (tx - 1.0f) + g10[1] * ty;
    const float c01 = g01[0] * tx + g01[1] * (ty - 1.0f);
    const float c11 = g11[0] * (tx - 1.0f) + g11[1] * (ty - 1.0f);
    const float fx = Fade(tx), fy = Fade(ty);
    // The mixed term of the bilinear blend c00 + fx (c10 - c00) + fy (c01 - c00) + fx fy q. Its x
    // derivative is the blended x components of the gradients plus Fade's slope times (c10 - c00 +
    // fy q); b is the same with the axes exchanged.
    const float q = c00 + c11 - c01 - c10;
    const float scale = 1.4142135f * f;
    a = scale * (g00[0] + fx * (g10[0] - g00[0]) + fy * (g01[0] - g00[0] + fx * (g00[0] + g11[0] - g01[0] - g10[0])) +
                 FadeDerivative(tx) * (c10 - c00 + fy * q));
    b = scale * (g00[1] + fx * (g10[1] - g00[1]) + fy * (g01[1] - g00[1] + fx * (g00[1] + g11[1] - g01[1] - g10[1])) +
                 FadeDerivative(ty) * (c01 - c00 + fx * q));
}

// The 2D scheme over the eight corners of a cube. Derivatives are formed along x and y only, so
// the z component of a gradient enters solely through the corner values.
void PerlinNoiseDerivatives3D(float x, float y, float z, float f, float& a, float& b)
{
    const int32_t* P = NoisePermutation().values;
    x *= f;
    y *= f;
    z *= f;
    const int32_t ix = LatticeFloor(x), iy = LatticeFloor(y), iz = LatticeFloor(z);
    const int32_t X = ix & 255, Y = iy & 255, Z = iz & 255;
    const float t[3] = {x - static_cast<float>(ix), y - static_cast<float>(iy), z - static_cast<float>(iz)};
    // Corner c = i + 2j + 4k: its gradient and value.
    float value[8], gx[8], gy[8];
    for (int c = 0; c < 8; ++c)
    {
        const int i = c & 1, j = (c >> 1) & 1, k = (c >> 2) & 1;
        const float* g = NoiseGradients3D[P[P[P[X + i] + Y + j] + Z + k] & 15];
        value[c] = g[0] * (t[0] - static_cast<float>(i)) + g[1] * (t[1] - static_cast<float>(j)) +
                   g[2] * (t[2] - static_cast<float>(k));
        gx[c] = g[0];
        gy[c] = g[1];
    }
    const float u = Fade(t[0]), v = Fade(t[1]), w = Fade(t[2]);
    // Blends x pairs, then y, then z, and so relies on the corner order c = i + 2j + 4k used to
    // fill the arrays.
    const auto blend = [u, v, w](const float* s)
    {
        const float x00 = s[0] + u * (s[1] - s[0]), x10 = s[2] + u * (s[3] - s[2]);
        const float x01 = s[4] + u * (s[5] - s[4]), x11 = s[6] + u * (s[7] - s[6]);
        const float y0 = x00 + v * (x10 - x00), y1 = x01 + v * (x11 - x01);
        return y0 + w * (y1 - y0);
    };
    // d/du of the blend: the x differences blended over y and z; d/dv likewise.
    const float dx00 = value[1] - value[0], dx10 = value[3] - value[2], dx01 = value[5] - value[4],
                dx11 = value[7] - value[6];
    const float du = (dx00 + v * (dx10 - dx00)) + w * ((dx01 + v * (dx11 - dx01)) - (dx00 + v * (dx10 - dx00)));
    const float x00 = value[0] + u * dx00, x10 = value[2] + u * dx10, x01 = value[4] + u * dx01,
                x11 = value[6] + u * dx11;
    const float dv = (x10 - x00) + w * ((x11 - x01) - (x10 - x00));
    a = f * (blend(gx) + FadeDerivative(t[0]) * du);
    b = f * (blend(gy) + FadeDerivative(t[1]) * dv);
}

namespace
{
template <int Dims> void Octave(const float c[3], float f, float& a, float& b)
{
    if constexpr (Dims == 1)
        PerlinNoiseDerivatives1D(c[0], f, a, b);
    else if constexpr (Dims == 2)
        PerlinNoiseDerivatives2D(c[0], c[1], f, a, b);
    else
        PerlinNoiseDerivatives3D(c[0], c[1], c[2], f, a, b);
}

struct FractalSettings
{
    float frequency;
    int octaves;
    float octaveScale;
    float octaveMultiplier;
};

template <int Dims> void FractalNoiseDerivatives(const float c[3], const FractalSettings& s, float& a, float& b)
{
    Octave<Dims>(c, s.frequency, a, b);
    float amplitude = 1.0f, total = 1.0f, f = s.frequency;
    for (int o = 1; o < s.octaves; ++o)
    {
        f *= s.octaveScale;
        amplitude *= s.octaveMultiplier;
        float oa, ob;
        Octave<Dims>(c, f, oa, ob);
        a += amplitude * oa;
        b += amplitude * ob;
        total += amplitude;
    }
    a /= total;
    b /= total;
}

struct NoiseJobData
{
    // Filled completely before any job is scheduled, and only read by the jobs.
    const NoiseModule* module;
    ParticleArrays* particles;
    size_t first, end, perJob;
    float systemOffset[3];
    void (*kernel)(const NoiseJobData& set, size_t begin, size_t end);
};

template <int Dims> void NoiseJob(const NoiseJobData& set, size_t begin, size_t end)
{
    const NoiseModule& m = *set.module;
    ParticleArrays& p = *set.particles;
    // fmax returns its other operand for a NaN, so f is at least 0.00001 and the divisions by f
    // below stay finite.
    const float f = std::fmax(m.frequency, 0.00001f);
    // The derivatives carry a factor f; damping cancels it, so a higher frequency makes smaller
    // swirls without making them faster.
    const float damp = m.damping ? 1.0f / f : 1.0f;
    const FractalSettings fractal{f, std::clamp(m.octaves, 1, 4), m.octaveScale, m.octaveMultiplier};
    const bool separate = m.separateAxes;
    const MinMaxCurve* strengths[3] = {&m.strength, separate ? &m.strengthY : &m.strength,
                                       separate ? &m.strengthZ : &m.strength};
    const MinMaxCurve* remaps[3] = {&m.remap, separate ? &m.remapY : &m.remap, separate ? &m.remapZ : &m.remap};
    const float s = m.scrollOffset;
    for (size_t i = begin; i < end; i += 4)
    {
        const float4 t = LoadLanes(p.agePercent.data(), i, end) * float4(0.01f);
        uint32_t seeds[4];
        LoadGroupSeeds(p, i, end, seeds);
        float4 r[3];
        // With shared axes a single draw per particle serves all three; drawing three is needed
        // only when each axis has its own strength curve.
        DrawGroupFactors(seeds, NoiseModule::kRandomOffset, separate ? 3 : 1, r);
        float4 strength[3];
        strength[0] = strengths[0]->Evaluate4(t, r[0]);
        strength[1] = separate ? strengths[1]->Evaluate4(t, r[1]) : strength[0];
        strength[2] = separate ? strengths[2]->Evaluate4(t, r[2]) : strength[0];
        // Lanes beyond end are not sampled and keep 0.
        float n[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
        for (size_t k = 0; k < 4 && i + k < end; ++k)
        {
            const float px = p.position[0][i + k] + set.systemOffset[0];
            const float py = p.position[1][i + k] + set.systemOffset[1];
            const float pz = p.position[2][i + k] + set.systemOffset[2];
            // Without the shift, a particle with px = py = pz would sample one identical point
            // three times and get the same velocity on every axis.
            const float qx = px + 100.0f;
            float c1[3], c2[3], c3[3];
            if constexpr (Dims == 1)
            {
                // In one dimension b is 0, and each velocity component depends on another axis: x
                // on py, y on pz, z on qx. That keeps the field divergence-free.
                c1[0] = pz + s;
                c2[0] = qx + s;
                c3[0] = py + s;
            }
            else if constexpr (Dims == 2)
            {
                c1[0] = pz, c1[1] = py + s;
                c2[0] = qx, c2[1] = pz + s;
                c3[0] = py, c3[1] = qx + s;
            }
            else
            {
                // The scroll goes into the third coordinate, along which no derivative is
                // returned, so the field changes shape in place.
                c1[0] = pz, c1[1] = py, c1[2] = qx + s;
                c2[0] = qx, c2[1] = pz, c2[2] = py + s;
                c3[0] = py, c3[1] = qx, c3[2] = pz + s;
            }
            float a1, b1, a2, b2, a3, b3;
            FractalNoiseDerivatives<Dims>(c1, fractal, a1, b1);
            FractalNoiseDerivatives<Dims>(c2, fractal, a2, b2);
            FractalNoiseDerivatives<Dims>(c3, fractal, a3, b3);
            // The curl of the three potentials. The coordinate order above makes a3 the y
            // derivative and b2 the z derivative, as the x component requires; reordering c1, c2
            // or c3 alone would break this.
            n[0][k] = a3 - b2;
            n[1][k] = a1 - b3;
            n[2][k] = a2 - b1;
        }
        for (int a = 0; a < 3; ++a)
        {
            float4 value = float4::Load(n[a]);
            if (m.remapEnabled)
            {
                // Maps [-2f, 2f] onto curve time [0, 1], and the curve's result is scaled back by
                // 2f. A value of f gives u = 0.5 x 0.5 + 0.5 = 0.75; the default line gives 0.5
                // there, and 0.5 x 2f is f again.
                const float4 u =
                    Min(Max(value * float4(0.5f / f) * float4(0.5f) + float4(0.5f), float4(0.0f)), float4(1.0f));
                value = remaps[a]->Evaluate4(u, float4(1.0f)) * float4(2.0f * f);
            }
            AddToLanes(p.animatedVelocity[a].data(), i, end, value * strength[a] * float4(damp));
        }
    }
}

void RunNoiseJob(void* data, unsigned index)
{
    const NoiseJobData& set = *static_cast<const NoiseJobData*>(data);
    const size_t begin = set.first + index * set.perJob;
    // The rounded share can reach past the range, so the last job is cut at set.end.
    const size_t end = std::min(set.end, begin + set.perJob);
    if (begin < end)
        set.kernel(set, begin, end);
}

// One job runs inline; more are one group the caller waits for (running jobs meanwhile). The set
// lives on the caller's stack until the wait returns, which it does only once every job ran.
void RunJobs(NoiseJobData& set, size_t jobCount)
{
    if (jobCount == 1)
    {
        set.kernel(set, set.first, set.end);
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, RunNoiseJob, &set, static_cast<unsigned>(jobCount), nullptr);
    WaitForJobFence(fence);
}
} // namespace

NoiseModule::NoiseModule()
    : ParticleSystemModule(false), separateAxes(false), frequency(0.5f), damping(true), octaves(1),
      octaveMultiplier(0.5f), octaveScale(2.0f), quality(static_cast<int32_t>(NoiseQuality::ThreeDimensional)),
      remapEnabled(false), scrollOffset(0.0f)
{
    strength.Reset(MinMaxCurveMode::Constant, 1.0f);
    strengthY.Reset(MinMaxCurveMode::Constant, 1.0f);
    strengthZ.Reset(MinMaxCurveMode::Constant, 1.0f);
    scrollSpeed.Reset(MinMaxCurveMode::Constant, 0.0f);
    for (MinMaxCurve* c : {&remap, &remapY, &remapZ})
    {
        c->Reset(MinMaxCurveMode::Curve, 1.0f);
        AnimationCurve::Key keys[2];
        keys[0].time = 0.0f;
        keys[0].value = -1.0f;
        keys[1].time = 1.0f;
        keys[1].value = 1.0f;
        // The slope of the straight line from (0, -1) to (1, 1), so the default remap returns
        // values within 2f unchanged.
        for (AnimationCurve::Key& k : keys)
            k.inSlope = k.outSlope = 2.0f;
        c->EnsureMaxCurve().Assign(keys, keys + 2);
        c->Rebuild();
    }
}

void NoiseModule::Validate()
{
    for (MinMaxCurve* c : {&strength, &strengthY, &strengthZ, &scrollSpeed, &remap, &remapY, &remapZ})
    {
        // The test comes before fmin because a NaN fails it and takes the lower end; std::clamp
        // would let the NaN through. The float limits below follow the same pattern.
        c->scalar = c->scalar >= -100000.0f ? std::fmin(c->scalar, 100000.0f) : -100000.0f;
        c->Rebuild();
    }
    frequency = frequency >= 0.0001f ? std::fmin(frequency, 100000.0f) : 0.0001f;
    octaves = std::clamp(octaves, 1, 4);
    octaveMultiplier = octaveMultiplier >= 0.0f ? std::fmin(octaveMultiplier, 1.0f) : 0.0f;
    octaveScale = octaveScale >= 1.0f ? std::fmin(octaveScale, 4.0f) : 1.0f;
    quality = std::clamp(quality, 0, 2);
}

void NoiseModule::SplitJobs(size_t n, size_t& jobCount, size_t& perJob)
{
    jobCount = (n + kParticlesPerJob - 1) / kParticlesPerJob;
    // Rounding to 4 keeps a group of four lanes within one job. For 501 particles: 2 jobs,
    // ceil(501 / 2) = 251, rounded to 252, giving 252 and 249. The share never exceeds 500, itself
    // a multiple of 4.
    perJob = jobCount == 0 ? 0 : ((n + jobCount - 1) / jobCount + 3) & ~static_cast<size_t>(3);
}

void NoiseModule::SystemOffset(uint32_t randomSeed, float out[3])
{
    // Depends on the seed alone, so Update recomputes it on each call and still gets the same
    // field.
    RandomGenerator generator(randomSeed);
    for (int a = 0; a < 3; ++a)
        out[a] = 100.0f * generator.NextFloat();
}

void NoiseModule::Update(const ParticleSystemSettings& settings, ParticleArrays& p, size_t first, size_t end,
                         const float4& deltaTime, bool wholeStep, float playbackTime)
{
    // Comes before the empty-range return, so the field scrolls on even while no particle is
    // alive, and before the jobs start, since they read scrollOffset.
    if (wholeStep)
    {
        const float t = playbackTime / settings.lengthInSec;
        scrollOffset += deltaTime.Lane(0) * scrollSpeed.Evaluate(t, 1.0f);
    }
    NoiseJobData set;
    switch (quality)
    {
    case static_cast<int32_t>(NoiseQuality::OneDimensional):
        set.kernel = NoiseJob<1>;
        break;
    case static_cast<int32_t>(NoiseQuality::TwoDimensional):
        set.kernel = NoiseJob<2>;
        break;
    case static_cast<int32_t>(NoiseQuality::ThreeDimensional):
        set.kernel = NoiseJob<3>;
        break;
    default:
        ErrorString("Unexpected number of dimensions passed to particle noise");
        return;
    }
    // Also keeps end - first, which is unsigned, from wrapping.
    if (first >= end)
        return;
    size_t jobCount = 0;
    SplitJobs(end - first, jobCount, set.perJob);
    set.module = this;
    set.particles = &p;
    set.first = first;
    set.end = end;
    SystemOffset(settings.randomSeed, set.systemOffset);
    RunJobs(set, jobCount);
}
