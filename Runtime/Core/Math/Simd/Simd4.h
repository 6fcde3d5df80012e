#pragma once
// Four-lane float and 32-bit integer values for the per-particle kernels: SSE2 on x86-64, plain
// arrays elsewhere, with the same results lane for lane. Only what the kernels use is here.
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
#endif

// Lane-wise a + r * (b - a).
inline float4 Lerp(float4 a, float4 b, float4 r)
{
    return a + r * (b - a);
}
