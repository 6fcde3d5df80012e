#pragma once
// Four-lane transform arithmetic of the pose, human and IK operations: loads and stores of the
// stored records, quaternion products, rotations, normalisation (the reciprocal square root
// estimate and two Newton steps; a squared length of 1e-30 or less gives the identity), the
// composition of transforms, and the turn polynomial for sine and cosine.
#include "Runtime/Animation/Kinetra/MathRecords.h"
#include "Runtime/Core/Math/Simd/Simd4.h"

namespace kinetra
{
namespace pose
{
// The records are four contiguous lanes.
static_assert(sizeof(math::float4) == 16 && sizeof(math::float3) == 16);
inline float4 Load(const math::float4& v)
{
    return float4::Load(&v.x);
}
inline float4 Load(const math::float3& v)
{
    return float4::Load(&v.x);
}
inline void Store(math::float4& out, float4 v)
{
    v.Store(&out.x);
}
inline void Store(math::float3& out, float4 v)
{
    v.Store(&out.x);
}

inline math::float4 Store4(float4 v)
{
    return {v.Lane(0), v.Lane(1), v.Lane(2), v.Lane(3)};
}

struct X
{
    float4 t, q, s;
};
inline X Load(const math::xform& x)
{
    return {Load(x.t), Load(x.q), Load(x.s)};
}
inline void Store(math::xform& out, const X& x)
{
    Store(out.t, x.t);
    Store(out.q, x.q);
    Store(out.s, x.s);
}
inline X Identity()
{
    return {float4(0.0f), float4(0.0f, 0.0f, 0.0f, 1.0f), float4(1.0f)};
}

inline float4 Splat(float s)
{
    return float4(s);
}
// The first three lanes, the fourth cleared.
inline float4 Xyz(float4 v)
{
    return v * float4(1.0f, 1.0f, 1.0f, 0.0f);
}
inline float Dot3(float4 a, float4 b)
{
    const float4 p = a * b;
    return (p.Lane(0) + p.Lane(1)) + p.Lane(2);
}
inline float Dot(float4 a, float4 b)
{
    return Dot4(a, b).Lane(0);
}
inline float4 Cross(float4 a, float4 b)
{
    return Swizzle<1, 2, 0, 3>(a) * Swizzle<2, 0, 1, 3>(b) - Swizzle<2, 0, 1, 3>(a) * Swizzle<1, 2, 0, 3>(b);
}
inline float4 Sqrt(float4 a)
{
    return FastSqrt(a);
}
inline float Sqrt(float a)
{
    return FastSqrt(float4(a)).Lane(0);
}
inline float Length3(float4 v)
{
    return Sqrt(Dot3(v, v));
}
inline float Reciprocal(float a)
{
    return FastReciprocal(float4(a)).Lane(0);
}

constexpr float kNormaliseEpsilon = 1e-30f;
inline float4 Normalise(float4 q)
{
    const float4 d = Dot4(q, q);
    return Select(q * FastReciprocalSqrt(d), float4(0.0f, 0.0f, 0.0f, 1.0f),
                  CompareLessEqual(d, float4(kNormaliseEpsilon)));
}
// A three-lane vector of unit length (fourth lane 0); a zero vector stays zero.
inline float4 Normalise3(float4 v)
{
    const float d = Dot3(v, v);
    return d > 0.0f ? Xyz(v) * FastReciprocalSqrt(float4(d)) : float4(0.0f);
}
inline float4 Conjugate(float4 q)
{
    return BitXor(q, float4(-0.0f, -0.0f, -0.0f, 0.0f));
}
inline float4 Negate(float4 v)
{
    return BitXor(v, float4(-0.0f));
}
// The Hamilton product a · b.
inline float4 Multiply(float4 a, float4 b)
{
    const float4 t0 = Swizzle<3, 3, 3, 3>(a) * b;
    const float4 t1 = Swizzle<0, 0, 0, 0>(a) * Swizzle<3, 2, 1, 0>(b);
    const float4 t2 = Swizzle<1, 1, 1, 1>(a) * Swizzle<2, 3, 0, 1>(b);
    const float4 t3 = Swizzle<2, 2, 2, 2>(a) * Swizzle<1, 0, 3, 2>(b);
    return ((t0 + BitXor(t1, float4(0.0f, -0.0f, 0.0f, -0.0f))) + BitXor(t2, float4(0.0f, 0.0f, -0.0f, -0.0f))) +
           BitXor(t3, float4(-0.0f, 0.0f, 0.0f, -0.0f));
}
// v + 2w (u × v) + 2 u × (u × v), u = q.xyz; applied as is to a quaternion of any length. The
// fourth lane of v is carried.
inline float4 Rotate(float4 q, float4 v)
{
    const float4 u = Xyz(q);
    const float4 uv = Cross(u, v);
    const float4 uuv = Cross(u, uv);
    const float4 w2 = Swizzle<3, 3, 3, 3>(q) * float4(2.0f);
    return v + Xyz(w2 * uv + float4(2.0f) * uuv);
}
// q negated when its dot product with the reference is negative.
inline float4 Signed(float4 q, float4 reference)
{
    return BitXor(q, SignBits(Dot4(q, reference)));
}
inline float4 ScaleRotation(float4 q, float w)
{
    return Normalise(q * float4(w, w, w, 1.0f));
}
// The shortest rotation taking u onto v (normalised).
inline float4 FromTo(float4 u, float4 v)
{
    const float4 c = Xyz(Cross(u, v));
    const float w = Dot3(u, v) + Sqrt(Dot3(u, u) * Dot3(v, v));
    return Normalise(c + float4(0.0f, 0.0f, 0.0f, w));
}
// The images of the unit x and y axes under a unit quaternion.
inline float4 AxisX(float4 q)
{
    const float x = q.Lane(0), y = q.Lane(1), z = q.Lane(2), w = q.Lane(3);
    return float4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f);
}
inline float4 AxisY(float4 q)
{
    const float x = q.Lane(0), y = q.Lane(1), z = q.Lane(2), w = q.Lane(3);
    return float4(2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), 0.0f);
}

// Parent composed with child: t = P.t + rotate(P.q, P.s ⊙ C.t), q = P.q · C.q, s = P.s ⊙ C.s.
inline X Compose(const X& p, const X& c)
{
    return {p.t + Rotate(p.q, p.s * c.t), Multiply(p.q, c.q), p.s * c.s};
}
// The reciprocal of a parent scale, lanes below 1e-9 in magnitude taken as 1.
inline float4 SafeReciprocal(float4 s)
{
    const float4 small = CompareGreater(float4(1e-9f), Abs(s));
    return FastReciprocal(Select(s, float4(1.0f), small));
}
// The local transform of a node from its global g and its parent's global p.
inline X InverseCompose(const X& g, const X& p)
{
    const float4 r = SafeReciprocal(p.s);
    const float4 pc = Conjugate(p.q);
    return {Rotate(pc, g.t - p.t) * r, Multiply(pc, g.q), g.s * r};
}

// cos(a) and sin(a) of angles in radians through the turn polynomial.
inline float4 CosRadians(float4 a)
{
    return FastCosTurns(a * float4(0.15915494f));
}
inline float4 SinRadians(float4 a)
{
    return FastSinTurns(a * float4(0.15915494f));
}
} // namespace pose
} // namespace kinetra
