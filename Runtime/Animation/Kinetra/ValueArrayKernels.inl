// The blending kernels once, over a math path P: the four-lane path (float4 of Simd4.h) and the
// scalar reference, which runs the same operations in the same order lane by lane and differs only
// in the start of the reciprocal square root (exact instead of the hardware estimate). Included by
// ValueArrayKernels.cpp alone.
#include "Runtime/Animation/Kinetra/ValueArray.h"

#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace kinetra
{
namespace detail
{
// Lengths whose square is at most this normalise to the identity: a zero quaternion never becomes
// not-a-number lanes that would reach the transforms.
constexpr float kNormaliseEpsilon = 1e-30f;

struct SimdPath
{
    using V = float4;
    static V Load(const float4& p) { return p; }
    static void Store(float4& p, V v) { p = v; }
    static V Splat(float s) { return float4(s); }

    static V Signed(V s, V q) { return BitXor(s, SignBits(Dot4(q, s))); }
    static V Normalise(V q)
    {
        const float4 d = Dot4(q, q);
        return Select(q * FastReciprocalSqrt(d), float4(0.0f, 0.0f, 0.0f, 1.0f),
                      CompareLessEqual(d, float4(kNormaliseEpsilon)));
    }
    static V Conjugate(V q) { return BitXor(q, float4(-0.0f, -0.0f, -0.0f, 0.0f)); }
    static V Multiply(V a, V b)
    {
        const float4 t0 = Swizzle<3, 3, 3, 3>(a) * b;
        const float4 t1 = Swizzle<0, 0, 0, 0>(a) * Swizzle<3, 2, 1, 0>(b);
        const float4 t2 = Swizzle<1, 1, 1, 1>(a) * Swizzle<2, 3, 0, 1>(b);
        const float4 t3 = Swizzle<2, 2, 2, 2>(a) * Swizzle<1, 0, 3, 2>(b);
        return ((t0 + BitXor(t1, float4(0.0f, -0.0f, 0.0f, -0.0f))) + BitXor(t2, float4(0.0f, 0.0f, -0.0f, -0.0f))) +
               BitXor(t3, float4(-0.0f, 0.0f, 0.0f, -0.0f));
    }
    static V ScaleRotation(V q, float w) { return Normalise(q * float4(w, w, w, 1.0f)); }

    // a[i] += w and a[i] += w·b[i], four values at a time.
    static void AddToEach(float* __restrict a, uint32_t count, float w)
    {
        const float4 wv(w);
        uint32_t i = 0;
        for (; i + 4 <= count; i += 4)
            (float4::Load(a + i) + wv).Store(a + i);
        for (; i < count; ++i)
            a[i] += w;
    }
    static void AddScaled(float* __restrict a, const float* __restrict b, uint32_t count, float w)
    {
        const float4 wv(w);
        uint32_t i = 0;
        for (; i + 4 <= count; i += 4)
            (float4::Load(a + i) + wv * float4::Load(b + i)).Store(a + i);
        for (; i < count; ++i)
            a[i] += w * b[i];
    }
};

// Four plain floats with the lane operations the kernels use.
struct Lanes
{
    float x, y, z, w;
};
inline Lanes operator+(Lanes a, Lanes b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Lanes operator-(Lanes a, Lanes b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Lanes operator*(Lanes a, Lanes b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

struct ReferencePath
{
    using V = Lanes;
    static V Load(const float4& p)
    {
        V v;
        memcpy(&v, &p, sizeof v);
        return v;
    }
    static void Store(float4& p, V v) { memcpy(static_cast<void*>(&p), &v, sizeof v); }
    static V Splat(float s) { return {s, s, s, s}; }

    static float Dot(V a, V b) { return (a.x * b.x + a.y * b.y) + (a.z * b.z + a.w * b.w); }
    static V Signed(V s, V q) { return std::signbit(Dot(q, s)) ? V{-s.x, -s.y, -s.z, -s.w} : s; }
    static V Normalise(V q)
    {
        const float d = Dot(q, q);
        if (d <= kNormaliseEpsilon)
            return {0.0f, 0.0f, 0.0f, 1.0f};
#if defined(__SSE__)
        float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(d)));
#else
        float r = 1.0f / std::sqrt(d);
#endif
        r = r * (1.5f - 0.5f * d * r * r);
        r = r * (1.5f - 0.5f * d * r * r);
        return q * Splat(r);
    }
    static V Conjugate(V q)
    {
        return {-q.x, -q.y, -q.z, q.w};
    }
    static V Multiply(V a, V b)
    {
        return {((a.w * b.x + a.x * b.w) + a.y * b.z) + -(a.z * b.y),
                ((a.w * b.y + -(a.x * b.z)) + a.y * b.w) + a.z * b.x,
                ((a.w * b.z + a.x * b.y) + -(a.y * b.x)) + a.z * b.w,
                ((a.w * b.w + -(a.x * b.x)) + -(a.y * b.y)) + -(a.z * b.z)};
    }
    static V ScaleRotation(V q, float w)
    {
        return Normalise(q * V{w, w, w, 1.0f});
    }

    static void AddToEach(float* a, uint32_t count, float w)
    {
        for (uint32_t i = 0; i < count; ++i)
            a[i] += w;
    }
    static void AddScaled(float* a, const float* b, uint32_t count, float w)
    {
        for (uint32_t i = 0; i < count; ++i)
            a[i] += w * b[i];
    }
};

// True when each of the `count` flags is set, eight at a time (a bool holds 0 or 1).
inline bool AllFlagsSet(const bool* flags, uint32_t count)
{
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        uint64_t eight;
        memcpy(&eight, flags + i, sizeof eight);
        if (eight != 0x0101010101010101ull)
            return false;
    }
    for (; i < count; ++i)
        if (!flags[i])
            return false;
    return true;
}

template <typename P> struct Kernels
{
    using V = typename P::V;

    // Positions or scales: dst += w·src where the source defines a value.
    template <bool quaternions>
    static void AccumulateVectors(float4* __restrict dst, float* __restrict weights, bool* __restrict defined,
                                  const float4* __restrict src, const bool* __restrict srcMask, uint32_t count, float w)
    {
        const V wv = P::Splat(w);
        // After a blend's first input every value is usually defined and every source value
        // masked in: the same sums without a test per value.
        if (AllFlagsSet(srcMask, count) && AllFlagsSet(defined, count))
        {
            P::AddToEach(weights, count, w);
            for (uint32_t i = 0; i < count; ++i)
            {
                const V d = P::Load(dst[i]);
                const V s = P::Load(src[i]);
                if constexpr (quaternions)
                    P::Store(dst[i], d + wv * P::Signed(s, d));
                else
                    P::Store(dst[i], d + wv * s);
            }
            return;
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!srcMask[i])
                continue;
            if (!defined[i])
            {
                weights[i] = 0.0f;
                P::Store(dst[i], P::Splat(0.0f));
                defined[i] = true;
            }
            weights[i] += w;
            const V d = P::Load(dst[i]);
            const V s = P::Load(src[i]);
            if constexpr (quaternions)
                P::Store(dst[i], d + wv * P::Signed(s, d));
            else
                P::Store(dst[i], d + wv * s);
        }
    }

    static void Accumulate(ValueArray* dst, ValueArrayWeight* weights, ValueArrayMask* defined, const ValueArray* src,
                           const ValueArrayMask* srcMask, float w)
    {
        AccumulateVectors<false>(dst->m_PositionValues.Get(), weights->m_PositionValues.Get(),
                                 defined->m_PositionValues.Get(), src->m_PositionValues.Get(),
                                 srcMask->m_PositionValues.Get(), dst->m_PositionCount, w);
        AccumulateVectors<true>(dst->m_QuaternionValues.Get(), weights->m_QuaternionValues.Get(),
                                defined->m_QuaternionValues.Get(), src->m_QuaternionValues.Get(),
                                srcMask->m_QuaternionValues.Get(), dst->m_QuaternionCount, w);
        AccumulateVectors<false>(dst->m_ScaleValues.Get(), weights->m_ScaleValues.Get(), defined->m_ScaleValues.Get(),
                                 src->m_ScaleValues.Get(), srcMask->m_ScaleValues.Get(), dst->m_ScaleCount, w);
        {
            float* __restrict out = dst->m_FloatValues.Get();
            float* __restrict sum = weights->m_FloatValues.Get();
            bool* __restrict seen = defined->m_FloatValues.Get();
            const float* __restrict in = src->m_FloatValues.Get();
            const bool* __restrict mask = srcMask->m_FloatValues.Get();
            const uint32_t count = dst->m_FloatCount;
            if (AllFlagsSet(mask, count) && AllFlagsSet(seen, count))
            {
                P::AddToEach(sum, count, w);
                P::AddScaled(out, in, count, w);
            }
            else
            {
                for (uint32_t i = 0; i < count; ++i)
                {
                    if (!mask[i])
                        continue;
                    if (!seen[i])
                    {
                        sum[i] = 0.0f;
                        out[i] = 0.0f;
                        seen[i] = true;
                    }
                    sum[i] += w;
                    out[i] += w * in[i];
                }
            }
        }
        int32_t* out = dst->m_IntValues.Get();
        float* best = weights->m_IntValues.Get();
        bool* seen = defined->m_IntValues.Get();
        const int32_t* in = src->m_IntValues.Get();
        const bool* mask = srcMask->m_IntValues.Get();
        for (uint32_t i = 0; i < dst->m_IntCount; ++i)
        {
            if (!mask[i])
                continue;
            if (!seen[i])
            {
                best[i] = -1.0f;
                out[i] = 0;
                seen[i] = true;
            }
            if (best[i] < w)
            {
                best[i] = w;
                out[i] = in[i];
            }
        }
    }

    template <bool quaternions>
    static void CompleteVectors(float4* dst, const bool* mask, const float* weights, const float4* defaults,
                                uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!mask[i] || !(weights[i] < 1.0f))
                continue;
            const V r = P::Splat(1.0f - weights[i]);
            const V d = P::Load(dst[i]);
            const V def = P::Load(defaults[i]);
            if constexpr (quaternions)
                P::Store(dst[i], d + r * P::Signed(def, d));
            else
                P::Store(dst[i], d + r * def);
        }
    }

    static void CompleteBlend(ValueArray* values, const ValueArrayMask* mask, const ValueArrayWeight* weights,
                              const ValueArray* defaults)
    {
        if (defaults != nullptr)
        {
            CompleteVectors<false>(values->m_PositionValues.Get(), mask->m_PositionValues.Get(),
                                   weights->m_PositionValues.Get(), defaults->m_PositionValues.Get(),
                                   values->m_PositionCount);
            CompleteVectors<true>(values->m_QuaternionValues.Get(), mask->m_QuaternionValues.Get(),
                                  weights->m_QuaternionValues.Get(), defaults->m_QuaternionValues.Get(),
                                  values->m_QuaternionCount);
            CompleteVectors<false>(values->m_ScaleValues.Get(), mask->m_ScaleValues.Get(), weights->m_ScaleValues.Get(),
                                   defaults->m_ScaleValues.Get(), values->m_ScaleCount);
            float* out = values->m_FloatValues.Get();
            const bool* m = mask->m_FloatValues.Get();
            const float* sum = weights->m_FloatValues.Get();
            const float* def = defaults->m_FloatValues.Get();
            for (uint32_t i = 0; i < values->m_FloatCount; ++i)
                if (m[i] && sum[i] < 1.0f)
                    out[i] += (1.0f - sum[i]) * def[i];
        }
        float4* q = values->m_QuaternionValues.Get();
        const bool* m = mask->m_QuaternionValues.Get();
        const uint32_t count = values->m_QuaternionCount;
        if (AllFlagsSet(m, count))
        {
            for (uint32_t i = 0; i < count; ++i)
                P::Store(q[i], P::Normalise(P::Load(q[i])));
            return;
        }
        for (uint32_t i = 0; i < count; ++i)
            if (m[i])
                P::Store(q[i], P::Normalise(P::Load(q[i])));
    }

    static void BlendLayerVectors(const float4* defaults, const float4* layer, const bool* layerMask, float4* out,
                                  bool* untouched, uint32_t count, bool additive, float w, bool quaternions)
    {
        const V wv = P::Splat(w);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!layerMask[i])
                continue;
            const V base = P::Load(untouched[i] ? defaults[i] : out[i]);
            const V l = P::Load(layer[i]);
            V result;
            if (quaternions)
            {
                if (additive)
                    result = P::Multiply(base, P::ScaleRotation(l, w));
                else if (w < 1.0f)
                    result = P::Normalise(base + wv * (P::Signed(l, base) - base));
                else
                    result = l;
            }
            else if (additive)
                result = wv * l + base;
            else if (w < 1.0f)
                result = base + wv * (l - base);
            else
                result = l;
            P::Store(out[i], result);
            untouched[i] = false;
        }
    }

    static void BlendLayer(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask,
                           bool additive, ValueArray* out, ValueArrayMask* untouched, float w)
    {
        BlendLayerVectors(defaults->m_PositionValues.Get(), layer->m_PositionValues.Get(),
                          layerMask->m_PositionValues.Get(), out->m_PositionValues.Get(),
                          untouched->m_PositionValues.Get(), layer->m_PositionCount, additive, w, false);
        BlendLayerVectors(defaults->m_QuaternionValues.Get(), layer->m_QuaternionValues.Get(),
                          layerMask->m_QuaternionValues.Get(), out->m_QuaternionValues.Get(),
                          untouched->m_QuaternionValues.Get(), layer->m_QuaternionCount, additive, w, true);
        BlendLayerVectors(defaults->m_ScaleValues.Get(), layer->m_ScaleValues.Get(), layerMask->m_ScaleValues.Get(),
                          out->m_ScaleValues.Get(), untouched->m_ScaleValues.Get(), layer->m_ScaleCount, additive, w,
                          false);
        for (uint32_t i = 0; i < layer->m_FloatCount; ++i)
        {
            if (!layerMask->m_FloatValues[i])
                continue;
            const float base = untouched->m_FloatValues[i] ? defaults->m_FloatValues[i] : out->m_FloatValues[i];
            const float l = layer->m_FloatValues[i];
            out->m_FloatValues[i] = additive ? l * w + base : w < 1.0f ? l * w + (1.0f - w) * base : l;
            untouched->m_FloatValues[i] = false;
        }
        for (uint32_t i = 0; i < layer->m_IntCount; ++i)
        {
            if (!layerMask->m_IntValues[i])
                continue;
            const int32_t base = untouched->m_IntValues[i] ? defaults->m_IntValues[i] : out->m_IntValues[i];
            out->m_IntValues[i] = w > 0.5f ? layer->m_IntValues[i] : base;
            untouched->m_IntValues[i] = false;
        }
    }

    static void Subtract(const ValueArray* reference, ValueArray* target, const ValueArrayMask* mask)
    {
        auto vectors = [](const float4* ref, float4* t, const bool* m, uint32_t count)
        {
            for (uint32_t i = 0; i < count; ++i)
                if (m[i])
                    P::Store(t[i], P::Load(t[i]) - P::Load(ref[i]));
        };
        vectors(reference->m_PositionValues.Get(), target->m_PositionValues.Get(), mask->m_PositionValues.Get(),
                target->m_PositionCount);
        vectors(reference->m_ScaleValues.Get(), target->m_ScaleValues.Get(), mask->m_ScaleValues.Get(),
                target->m_ScaleCount);
        float4* q = target->m_QuaternionValues.Get();
        for (uint32_t i = 0; i < target->m_QuaternionCount; ++i)
            if (mask->m_QuaternionValues[i])
                P::Store(q[i], P::Normalise(P::Multiply(P::Conjugate(P::Load(reference->m_QuaternionValues[i])),
                                                        P::Load(q[i]))));
        for (uint32_t i = 0; i < target->m_FloatCount; ++i)
            if (mask->m_FloatValues[i])
                target->m_FloatValues[i] -= reference->m_FloatValues[i];
    }

    static void AddWeightedDifference(const ValueArray* a, const ValueArray* b, ValueArray* target,
                                      const ValueArrayMask* mask, float w)
    {
        const V wv = P::Splat(w);
        auto vectors = [wv](const float4* av, const float4* bv, float4* t, const bool* m, uint32_t count)
        {
            for (uint32_t i = 0; i < count; ++i)
                if (m[i])
                    P::Store(t[i], P::Load(t[i]) + wv * (P::Load(av[i]) - P::Load(bv[i])));
        };
        vectors(a->m_PositionValues.Get(), b->m_PositionValues.Get(), target->m_PositionValues.Get(),
                mask->m_PositionValues.Get(), target->m_PositionCount);
        vectors(a->m_ScaleValues.Get(), b->m_ScaleValues.Get(), target->m_ScaleValues.Get(), mask->m_ScaleValues.Get(),
                target->m_ScaleCount);
        float4* q = target->m_QuaternionValues.Get();
        for (uint32_t i = 0; i < target->m_QuaternionCount; ++i)
        {
            if (!mask->m_QuaternionValues[i])
                continue;
            const V d = P::Multiply(P::Conjugate(P::Load(b->m_QuaternionValues[i])), P::Load(a->m_QuaternionValues[i]));
            P::Store(q[i], P::Normalise(P::Multiply(P::Load(q[i]), P::ScaleRotation(d, w))));
        }
        for (uint32_t i = 0; i < target->m_FloatCount; ++i)
            if (mask->m_FloatValues[i])
                target->m_FloatValues[i] += w * (a->m_FloatValues[i] - b->m_FloatValues[i]);
    }
};
} // namespace detail
} // namespace kinetra
