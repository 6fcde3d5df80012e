#pragma once
// Four-lane float and 32-bit integer values for the per-particle kernels: SSE2 on x86-64, plain
// arrays elsewhere, with the same results lane for lane. Only what the kernels use is here.
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TARVO_SIMD4_SSE2 1
#else
#define TARVO_SIMD4_SSE2 0
#endif

// Float to int32 by truncation that is defined for every input: NaN gives 0, values beyond the
// int32 range give its nearest end. Every particle kernel converts through this (or float4's
// form of it), never through a plain cast of an unbounded float.
inline int32_t SaturatingFloatToInt(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return (int32_t)v;
}

struct int4;

struct float4
{
#if TARVO_SIMD4_SSE2
    __m128 v;
    float4() : v(_mm_setzero_ps()) {}
    explicit float4(__m128 m) : v(m) {}
    explicit float4(float s) : v(_mm_set1_ps(s)) {}
    float4(float a, float b, float c, float d) : v(_mm_setr_ps(a, b, c, d)) {}
    static float4 Load(const float* p)
    {
        return float4(_mm_loadu_ps(p));
    }
    void Store(float* p) const
    {
        _mm_storeu_ps(p, v);
    }
#else
    float l[4];
    float4() : l{0, 0, 0, 0} {}
    explicit float4(float s) : l{s, s, s, s} {}
    float4(float a, float b, float c, float d) : l{a, b, c, d} {}
    static float4 Load(const float* p)
    {
        return float4(p[0], p[1], p[2], p[3]);
    }
    void Store(float* p) const
    {
        memcpy(p, l, sizeof l);
    }
#endif
    float Lane(int i) const
    {
        float out[4];
        Store(out);
        return out[i];
    }
};

struct int4
{
#if TARVO_SIMD4_SSE2
    __m128i v;
    int4() : v(_mm_setzero_si128()) {}
    explicit int4(__m128i m) : v(m) {}
    explicit int4(int32_t s) : v(_mm_set1_epi32(s)) {}
    static int4 Load(const void* p)
    {
        return int4(_mm_loadu_si128(static_cast<const __m128i*>(p)));
    }
    void Store(void* p) const
    {
        _mm_storeu_si128(static_cast<__m128i*>(p), v);
    }
#else
    int32_t l[4];
    int4() : l{0, 0, 0, 0} {}
    explicit int4(int32_t s) : l{s, s, s, s} {}
    static int4 Load(const void* p)
    {
        int4 r;
        memcpy(r.l, p, sizeof r.l);
        return r;
    }
    void Store(void* p) const
    {
        memcpy(p, l, sizeof l);
    }
#endif
    int32_t Lane(int i) const
    {
        int32_t out[4];
        Store(out);
        return out[i];
    }
};

#if TARVO_SIMD4_SSE2
inline float4 operator+(float4 a, float4 b)
{
    return float4(_mm_add_ps(a.v, b.v));
}
inline float4 operator-(float4 a, float4 b)
{
    return float4(_mm_sub_ps(a.v, b.v));
}
inline float4 operator*(float4 a, float4 b)
{
    return float4(_mm_mul_ps(a.v, b.v));
}
inline float4 Min(float4 a, float4 b)
{
    return float4(_mm_min_ps(a.v, b.v));
}
inline float4 Max(float4 a, float4 b)
{
    return float4(_mm_max_ps(a.v, b.v));
}
// Lane masks: all bits set where the comparison holds.
inline float4 CompareGreater(float4 a, float4 b)
{
    return float4(_mm_cmpgt_ps(a.v, b.v));
}
// b where the mask is set, else a.
inline float4 Select(float4 a, float4 b, float4 mask)
{
    return float4(_mm_or_ps(_mm_and_ps(mask.v, b.v), _mm_andnot_ps(mask.v, a.v)));
}
inline float4 IntToFloat(int4 a)
{
    return float4(_mm_cvtepi32_ps(a.v));
}
inline int4 SaturatingFloatToInt(float4 a)
{
    const __m128 ordered = _mm_cmpord_ps(a.v, a.v);
    const __m128 clean = _mm_and_ps(a.v, ordered);
    const __m128i t = _mm_cvttps_epi32(clean);
    // The conversion answers 0x80000000 for every out-of-range lane; flip the positive ones.
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(clean, _mm_set1_ps(2147483648.0f)));
    return int4(_mm_xor_si128(t, high));
}
inline int4 operator&(int4 a, int4 b)
{
    return int4(_mm_and_si128(a.v, b.v));
}
inline float4 operator/(float4 a, float4 b)
{
    return float4(_mm_div_ps(a.v, b.v));
}
inline float4 CompareGreaterEqual(float4 a, float4 b)
{
    return float4(_mm_cmpge_ps(a.v, b.v));
}
inline float4 BitAnd(float4 a, float4 b)
{
    return float4(_mm_and_ps(a.v, b.v));
}
inline float4 BitOr(float4 a, float4 b)
{
    return float4(_mm_or_ps(a.v, b.v));
}
inline float4 BitXor(float4 a, float4 b)
{
    return float4(_mm_xor_ps(a.v, b.v));
}
inline float4 AsFloat4(int4 a)
{
    return float4(_mm_castsi128_ps(a.v));
}
inline int4 AsInt4(float4 a)
{
    return int4(_mm_castps_si128(a.v));
}
inline int4 operator+(int4 a, int4 b)
{
    return int4(_mm_add_epi32(a.v, b.v));
}
inline int4 operator-(int4 a, int4 b)
{
    return int4(_mm_sub_epi32(a.v, b.v));
}
inline int4 operator|(int4 a, int4 b)
{
    return int4(_mm_or_si128(a.v, b.v));
}
inline int4 ShiftLeft(int4 a, int bits)
{
    return int4(_mm_slli_epi32(a.v, bits));
}
// Logical (zero-filling) shift.
inline int4 ShiftRight(int4 a, int bits)
{
    return int4(_mm_srli_epi32(a.v, bits));
}
// All bits set in the lanes whose sign bit is set (negative numbers, -0, negative NaN).
inline float4 SignMask(float4 a)
{
    return float4(_mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(a.v), 31)));
}
// Estimates (about 12 bits); callers refine them.
inline float4 ReciprocalSqrtEstimate(float4 a)
{
    return float4(_mm_rsqrt_ps(a.v));
}
inline float4 ReciprocalEstimate(float4 a)
{
    return float4(_mm_rcp_ps(a.v));
}
#else
template <typename F> inline float4 Lanewise(float4 a, float4 b, F f)
{
    return float4(f(a.l[0], b.l[0]), f(a.l[1], b.l[1]), f(a.l[2], b.l[2]), f(a.l[3], b.l[3]));
}
inline float4 operator+(float4 a, float4 b)
{
    return Lanewise(a, b, [](float x, float y) { return x + y; });
}
inline float4 operator-(float4 a, float4 b)
{
    return Lanewise(a, b, [](float x, float y) { return x - y; });
}
inline float4 operator*(float4 a, float4 b)
{
    return Lanewise(a, b, [](float x, float y) { return x * y; });
}
// The SSE forms answer the second operand when either is NaN.
inline float4 Min(float4 a, float4 b)
{
    return Lanewise(a, b, [](float x, float y) { return x < y ? x : y; });
}
inline float4 Max(float4 a, float4 b)
{
    return Lanewise(a, b, [](float x, float y) { return x > y ? x : y; });
}
inline float4 CompareGreater(float4 a, float4 b)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t bits = a.l[i] > b.l[i] ? 0xffffffffu : 0u;
        memcpy(&r.l[i], &bits, 4);
    }
    return r;
}
inline float4 Select(float4 a, float4 b, float4 mask)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
    {
        uint32_t m, x, y;
        memcpy(&m, &mask.l[i], 4);
        memcpy(&x, &a.l[i], 4);
        memcpy(&y, &b.l[i], 4);
        const uint32_t bits = (y & m) | (x & ~m);
        memcpy(&r.l[i], &bits, 4);
    }
    return r;
}
inline float4 IntToFloat(int4 a)
{
    return float4((float)a.l[0], (float)a.l[1], (float)a.l[2], (float)a.l[3]);
}
inline int4 SaturatingFloatToInt(float4 a)
{
    int4 r;
    for (int i = 0; i < 4; ++i)
        r.l[i] = SaturatingFloatToInt(a.l[i]);
    return r;
}
inline int4 operator&(int4 a, int4 b)
{
    int4 r;
    for (int i = 0; i < 4; ++i)
        r.l[i] = a.l[i] & b.l[i];
    return r;
}
template <typename F> inline int4 LanewiseInt(int4 a, int4 b, F f)
{
    int4 r;
    for (int i = 0; i < 4; ++i)
        r.l[i] = (int32_t)f((uint32_t)a.l[i], (uint32_t)b.l[i]);
    return r;
}
inline float4 AsFloat4(int4 a)
{
    float4 r;
    memcpy(r.l, a.l, sizeof r.l);
    return r;
}
inline int4 AsInt4(float4 a)
{
    int4 r;
    memcpy(r.l, a.l, sizeof r.l);
    return r;
}
inline float4 operator/(float4 a, float4 b)
{
    return Lanewise(a, b, [](float x, float y) { return x / y; });
}
inline float4 CompareGreaterEqual(float4 a, float4 b)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t bits = a.l[i] >= b.l[i] ? 0xffffffffu : 0u;
        memcpy(&r.l[i], &bits, 4);
    }
    return r;
}
inline float4 BitAnd(float4 a, float4 b)
{
    return AsFloat4(LanewiseInt(AsInt4(a), AsInt4(b), [](uint32_t x, uint32_t y) { return x & y; }));
}
inline float4 BitOr(float4 a, float4 b)
{
    return AsFloat4(LanewiseInt(AsInt4(a), AsInt4(b), [](uint32_t x, uint32_t y) { return x | y; }));
}
inline float4 BitXor(float4 a, float4 b)
{
    return AsFloat4(LanewiseInt(AsInt4(a), AsInt4(b), [](uint32_t x, uint32_t y) { return x ^ y; }));
}
inline int4 operator+(int4 a, int4 b)
{
    return LanewiseInt(a, b, [](uint32_t x, uint32_t y) { return x + y; });
}
inline int4 operator-(int4 a, int4 b)
{
    return LanewiseInt(a, b, [](uint32_t x, uint32_t y) { return x - y; });
}
inline int4 operator|(int4 a, int4 b)
{
    return LanewiseInt(a, b, [](uint32_t x, uint32_t y) { return x | y; });
}
inline int4 ShiftLeft(int4 a, int bits)
{
    return LanewiseInt(a, a, [bits](uint32_t x, uint32_t) { return x << bits; });
}
inline int4 ShiftRight(int4 a, int bits)
{
    return LanewiseInt(a, a, [bits](uint32_t x, uint32_t) { return x >> bits; });
}
inline float4 SignMask(float4 a)
{
    return AsFloat4(
        LanewiseInt(AsInt4(a), AsInt4(a), [](uint32_t x, uint32_t) { return (x >> 31) ? 0xffffffffu : 0u; }));
}
inline float4 ReciprocalSqrtEstimate(float4 a)
{
    return Lanewise(a, a, [](float x, float) { return 1.0f / __builtin_sqrtf(x); });
}
inline float4 ReciprocalEstimate(float4 a)
{
    return Lanewise(a, a, [](float x, float) { return 1.0f / x; });
}
#endif

// The lanes of a picked by index: (a[i0], a[i1], a[i2], a[i3]).
template <int i0, int i1, int i2, int i3> inline float4 Swizzle(float4 a)
{
    static_assert(i0 >= 0 && i0 < 4 && i1 >= 0 && i1 < 4 && i2 >= 0 && i2 < 4 && i3 >= 0 && i3 < 4);
#if TARVO_SIMD4_SSE2
    return float4(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(i3, i2, i1, i0)));
#else
    return float4(a.l[i0], a.l[i1], a.l[i2], a.l[i3]);
#endif
}

// Two lanes of a, then two of b: (a[i0], a[i1], b[j0], b[j1]).
template <int i0, int i1, int j0, int j1> inline float4 Shuffle(float4 a, float4 b)
{
    static_assert(i0 >= 0 && i0 < 4 && i1 >= 0 && i1 < 4 && j0 >= 0 && j0 < 4 && j1 >= 0 && j1 < 4);
#if TARVO_SIMD4_SSE2
    return float4(_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(j1, j0, i1, i0)));
#else
    return float4(a.l[i0], a.l[i1], b.l[j0], b.l[j1]);
#endif
}

// Lanes 0 to 2 of a, bit for bit, and lane 3 +0 (one mask, no shuffles).
inline float4 ZeroLane3(float4 a)
{
    alignas(16) static constexpr int32_t kXyz[4] = {-1, -1, -1, 0};
    return BitAnd(a, AsFloat4(int4::Load(kXyz)));
}

#if !TARVO_SIMD4_SSE2
// All bits set in the lanes where holds(a lane, b lane).
template <typename F> inline float4 CompareLanes(float4 a, float4 b, F holds)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t bits = holds(a.l[i], b.l[i]) ? 0xffffffffu : 0u;
        memcpy(&r.l[i], &bits, 4);
    }
    return r;
}
#endif

inline float4 CompareLessEqual(float4 a, float4 b)
{
#if TARVO_SIMD4_SSE2
    return float4(_mm_cmple_ps(a.v, b.v));
#else
    return CompareLanes(a, b, [](float x, float y) { return x <= y; });
#endif
}

inline float4 CompareEqual(float4 a, float4 b)
{
#if TARVO_SIMD4_SSE2
    return float4(_mm_cmpeq_ps(a.v, b.v));
#else
    return CompareLanes(a, b, [](float x, float y) { return x == y; });
#endif
}
// Set where CompareEqual is clear (NaNs included).
inline float4 CompareNotEqual(float4 a, float4 b)
{
#if TARVO_SIMD4_SSE2
    return float4(_mm_cmpneq_ps(a.v, b.v));
#else
    return CompareLanes(a, b, [](float x, float y) { return !(x == y); });
#endif
}

// The correctly rounded square root of each lane.
inline float4 Sqrt(float4 a)
{
#if TARVO_SIMD4_SSE2
    return float4(_mm_sqrt_ps(a.v));
#else
    return float4(std::sqrt(a.l[0]), std::sqrt(a.l[1]), std::sqrt(a.l[2]), std::sqrt(a.l[3]));
#endif
}

// Bit i set where lane i's sign bit is (so, of a compare, where it holds).
inline uint32_t LaneMask(float4 a)
{
#if TARVO_SIMD4_SSE2
    return static_cast<uint32_t>(_mm_movemask_ps(a.v));
#else
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
    {
        uint32_t bits;
        memcpy(&bits, &a.l[i], 4);
        mask |= (bits >> 31) << i;
    }
    return mask;
#endif
}
// LaneMask(a) | LaneMask(b) << 4 | LaneMask(c) << 8, in one mask move (packing keeps the signs).
inline uint32_t LaneMasks(float4 a, float4 b, float4 c)
{
#if TARVO_SIMD4_SSE2
    const __m128i ab = _mm_packs_epi32(_mm_castps_si128(a.v), _mm_castps_si128(b.v));
    const __m128i c0 = _mm_packs_epi32(_mm_castps_si128(c.v), _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(ab, c0)));
#else
    return LaneMask(a) | LaneMask(b) << 4 | LaneMask(c) << 8;
#endif
}

// The four-lane dot product in every lane, summed as (x·x' + y·y') + (z·z' + w·w') in each.
inline float4 Dot4(float4 a, float4 b)
{
    const float4 p = a * b;
    const float4 pairs = p + Swizzle<1, 0, 3, 2>(p);
    return pairs + Swizzle<2, 3, 0, 1>(pairs);
}

// Lane-wise a + r * (b - a).
inline float4 Lerp(float4 a, float4 b, float4 r)
{
    return a + r * (b - a);
}

inline float4 Abs(float4 a)
{
    return BitAnd(a, AsFloat4(int4(0x7fffffff)));
}
// The sign bit of each lane (as a float mask).
inline float4 SignBits(float4 a)
{
    return BitAnd(a, AsFloat4(int4((int32_t)0x80000000u)));
}

// Fast approximations of the particle kernels: sin, cos, square roots, reciprocals and atan2
// within about 2e-5 of the library functions, the cube root within 1%; nothing stored depends on
// their exact bits.

// 1 / sqrt(a): the estimate refined by two Newton steps.
inline float4 FastReciprocalSqrt(float4 a)
{
    float4 r = ReciprocalSqrtEstimate(a);
    const float4 half(0.5f), threeHalves(1.5f);
    r = r * (threeHalves - half * a * r * r);
    r = r * (threeHalves - half * a * r * r);
    return r;
}
// sqrt(a) as a times its refined reciprocal square root; 0 (and negatives) give 0.
inline float4 FastSqrt(float4 a)
{
    return BitAnd(a * FastReciprocalSqrt(a), CompareGreater(a, float4(0.0f)));
}
// 1 / a: the estimate refined by two Newton steps.
inline float4 FastReciprocal(float4 a)
{
    float4 r = ReciprocalEstimate(a);
    const float4 two(2.0f);
    r = r * (two - a * r);
    r = r * (two - a * r);
    return r;
}
// cos(2 pi x) of an angle in turns: y = 0.25 - |x - N(x)| (N the nearest integer, by adding and
// subtracting 2^23 with the sign of x), then an odd polynomial of y.
inline float4 FastCosTurns(float4 x)
{
    const float4 magic = BitOr(float4(8388608.0f), SignBits(x));
    const float4 nearest = (x + magic) - magic;
    const float4 y = float4(0.25f) - Abs(x - nearest);
    const float4 y2 = y * y;
    const float4 p =
        (((float4(39.657032f) * y2 - float4(76.56862f)) * y2 + float4(81.60182f)) * y2 - float4(41.34166f)) * y2 +
        float4(6.283185f);
    return y * p;
}
// sin(2 pi x) = cos(2 pi (x - 1/4)).
inline float4 FastSinTurns(float4 x)
{
    return FastCosTurns(x - float4(0.25f));
}
// Cube root of a positive value: 2^(log2(v) / 3) with polynomial log2 and exp2.
inline float4 FastCbrt(float4 v)
{
    const int4 bits = AsInt4(v);
    const float4 e = IntToFloat((ShiftRight(bits, 23) & int4(0xff)) - int4(127));
    const float4 m = AsFloat4((bits & int4(0x007fffff)) | int4(0x3f800000)) - float4(1.0f);
    const float4 log2v = e + m * float4(1.4379071f) + m * m * (float4(0.19438113f) * m - float4(0.6322882f));
    const float4 y = Max(log2v * float4(1.0f / 3.0f), float4(-127.0f));
    // floor(y): truncation, minus 1 where the truncation lies above y.
    const int4 truncated = SaturatingFloatToInt(y);
    const float4 t = IntToFloat(truncated);
    const float4 above = CompareGreater(t, y);
    const int4 n = truncated - (AsInt4(above) & int4(1));
    const float4 f = y - IntToFloat(n);
    const float4 scale = AsFloat4(ShiftLeft(n + int4(127), 23));
    return (float4(1.0f) + f * float4(0.6822701f) + f * f * float4(0.31772992f)) * scale;
}
// atan(t) for |t| <= 1.
inline float4 FastAtanUnit(float4 t)
{
    const float4 t2 = t * t;
    const float4 p =
        (((((float4(0.007862508f) * t2 - float4(0.037013143f)) * t2 + float4(0.08387136f)) * t2 - float4(0.13487266f)) *
              t2 +
          float4(0.19881524f)) *
             t2 -
         float4(0.3332646f)) *
            t2 +
        float4(0.99999946f);
    return t * p;
}
// atan2(y, x): A = atan(|y / x|) (pi/2 - atan(|x / y|) above 1), pi - A where x's sign bit is
// set, then y's sign bit.
inline float4 FastAtan2(float4 y, float4 x)
{
    const float4 ay = Abs(y), ax = Abs(x);
    const float4 swap = CompareGreater(ay, ax);
    const float4 num = Select(ay, ax, swap), den = Select(ax, ay, swap);
    // 0 / 0 gives 0, not NaN.
    const float4 ratio = BitAnd(num / den, CompareGreater(den, float4(0.0f)));
    const float4 base = FastAtanUnit(ratio);
    const float4 a = Select(base, float4(1.5707964f) - base, swap);
    const float4 mirrored = Select(a, float4(3.1415927f) - a, SignMask(x));
    return BitOr(Abs(mirrored), SignBits(y));
}
