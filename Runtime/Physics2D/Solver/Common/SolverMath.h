/*
 * Supplies the vectors, rotations, transforms, matrices and boxes that the solver computes with.
 * Rotations are kept as a sine and cosine pair, so applying one needs no trigonometry, and
 * transforms combine a rotation with a translation applied after it. The b2Mul overloads apply or
 * compose, while the b2MulT overloads apply the transpose, which for a rotation is its inverse. A
 * sweep interpolates a body's centre of mass and angle and turns the result into a transform of
 * the body origin.
 */
#pragma once
// The solver's value records and their inline operations. Plain values, copied freely; field
// order is part of the contract (a transform is p.x, p.y, q.s, q.c in memory).
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

#include <cmath>

struct b2Vec2
{
    b2Vec2() = default;
    constexpr b2Vec2(float xIn, float yIn) : x(xIn), y(yIn) {}

    void SetZero()
    {
        x = 0.0f;
        y = 0.0f;
    }
    void Set(float xIn, float yIn)
    {
        x = xIn;
        y = yIn;
    }
    b2Vec2 operator-() const { return b2Vec2(-x, -y); }
    void operator+=(const b2Vec2& v)
    {
        x += v.x;
        y += v.y;
    }
    void operator-=(const b2Vec2& v)
    {
        x -= v.x;
        y -= v.y;
    }
    void operator*=(float a)
    {
        x *= a;
        y *= a;
    }
    float Length() const { return std::sqrt(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }
    // Below epsilon the vector stays as it is and 0 comes back.
    float Normalize()
    {
        const float length = Length();
        // Also guards the division below, since a zero vector has no direction. Callers can test
        // the returned length for 0 to detect this case.
        if (length < b2_epsilon)
            return 0.0f;
        const float invLength = 1.0f / length;
        x *= invLength;
        y *= invLength;
        return length;
    }

    float x = 0.0f;
    float y = 0.0f;
};

struct b2Vec3
{
    b2Vec3() = default;
    constexpr b2Vec3(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}

    void SetZero()
    {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
    }
    b2Vec3 operator-() const { return b2Vec3(-x, -y, -z); }
    void operator+=(const b2Vec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    void operator-=(const b2Vec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    void operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
    }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A rotation stored as sine and cosine, the identity by default. The products below assume s * s +
// c * c is 1; nothing here renormalizes it.
struct b2Rot
{
    b2Rot() = default;
    explicit b2Rot(float angle) { Set(angle); }

    void Set(float angle)
    {
        s = std::sin(angle);
        c = std::cos(angle);
    }
    void SetIdentity()
    {
        s = 0.0f;
        c = 1.0f;
    }
    // The result lies in [-pi, pi], so whole turns given to Set are lost; a sweep keeps its angles
    // as plain floats for that reason.
    float GetAngle() const { return std::atan2(s, c); }
    b2Vec2 GetXAxis() const { return b2Vec2(c, s); }
    b2Vec2 GetYAxis() const { return b2Vec2(-s, c); }

    float s = 0.0f;
    float c = 1.0f;
};

struct b2Transform
{
    b2Transform() = default;
    b2Transform(const b2Vec2& position, const b2Rot& rotation) : p(position), q(rotation) {}

    void SetIdentity()
    {
        p.SetZero();
        q.SetIdentity();
    }
    void Set(const b2Vec2& position, float angle)
    {
        p = position;
        q.Set(angle);
    }

    b2Vec2 p;
    b2Rot q;
};

// The motion of a body over one step: the centre of mass moves from c0 to c, the angle from a0
// to a; alpha0 is the fraction of the step already covered by c0/a0.
struct b2Sweep
{
    // beta runs from 0 at c0/a0 to 1 at c/a, so it is a fraction of the remaining motion and not
    // of the whole step once alpha0 is above 0.
    void GetTransform(b2Transform* xf, float beta) const;
    // Brings a0 into [0, 2 pi) and moves a by the same amount.
    void Normalize();
    // Moves c0/a0 forward to alpha (alpha0 < 1).
    void Advance(float alpha);

    // Centre of mass in body coordinates; c0 and c are world positions of that centre, not of the
    // body origin.
    b2Vec2 localCenter;
    b2Vec2 c0, c;
    float a0 = 0.0f, a = 0.0f;
    float alpha0 = 0.0f;
};

// Stored by columns: ex is the first column and ey the second, so the element in row 1, column 2
// is ey.x.
struct b2Mat22
{
    b2Mat22() = default;
    b2Mat22(const b2Vec2& c1, const b2Vec2& c2) : ex(c1), ey(c2) {}

    void SetZero()
    {
        ex.SetZero();
        ey.SetZero();
    }
    // A singular matrix gives the zero matrix.
    b2Mat22 GetInverse() const;
    // A singular matrix gives the zero vector.
    b2Vec2 Solve(const b2Vec2& b) const;

    b2Vec2 ex, ey;
};

struct b2Mat33
{
    b2Mat33() = default;
    b2Mat33(const b2Vec3& c1, const b2Vec3& c2, const b2Vec3& c3) : ex(c1), ey(c2), ez(c3) {}

    void SetZero()
    {
        ex.SetZero();
        ey.SetZero();
        ez.SetZero();
    }
    // Singular matrices give zero results (a zero determinant stays zero).
    b2Vec3 Solve33(const b2Vec3& b) const;
    // Uses only the upper left 2 by 2 block; the z parts and ez are ignored.
    b2Vec2 Solve22(const b2Vec2& b) const;
    // Inverts the upper left 2 by 2 block and fills the third row and column of M with zeros.
    void GetInverse22(b2Mat33* M) const;
    void GetSymInverse33(b2Mat33* M) const;

    b2Vec3 ex, ey, ez;
};

// An axis-aligned box. The methods expect lowerBound <= upperBound on both axes; the default box
// is the single point at the origin.
struct b2AABB
{
    b2Vec2 GetCenter() const
    {
        return b2Vec2(0.5f * (lowerBound.x + upperBound.x), 0.5f * (lowerBound.y + upperBound.y));
    }
    b2Vec2 GetExtents() const
    {
        return b2Vec2(0.5f * (upperBound.x - lowerBound.x), 0.5f * (upperBound.y - lowerBound.y));
    }
    float GetPerimeter() const { return 2.0f * ((upperBound.x - lowerBound.x) + (upperBound.y - lowerBound.y)); }
    void Combine(const b2AABB& aabb);
    void Combine(const b2AABB& aabb1, const b2AABB& aabb2);
    // True when aabb lies inside this box (edges may touch).
    bool Contains(const b2AABB& aabb) const
    {
        return lowerBound.x <= aabb.lowerBound.x && lowerBound.y <= aabb.lowerBound.y &&
               aabb.upperBound.x <= upperBound.x && aabb.upperBound.y <= upperBound.y;
    }

    b2Vec2 lowerBound;
    b2Vec2 upperBound;
};

inline b2Vec2 operator+(const b2Vec2& a, const b2Vec2& b)
{
    return b2Vec2(a.x + b.x, a.y + b.y);
}
inline b2Vec2 operator-(const b2Vec2& a, const b2Vec2& b)
{
    return b2Vec2(a.x - b.x, a.y - b.y);
}
inline b2Vec2 operator*(float s, const b2Vec2& a)
{
    return b2Vec2(s * a.x, s * a.y);
}
// Exact comparison without tolerance, so values that differ by rounding are unequal.
inline bool operator==(const b2Vec2& a, const b2Vec2& b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const b2Vec2& a, const b2Vec2& b)
{
    return !(a == b);
}
inline b2Vec3 operator+(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline b2Vec3 operator-(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline b2Vec3 operator*(float s, const b2Vec3& a)
{
    return b2Vec3(s * a.x, s * a.y, s * a.z);
}

inline float b2Dot(const b2Vec2& a, const b2Vec2& b)
{
    return a.x * b.x + a.y * b.y;
}
// The z component of the 3D product: positive when b lies counter-clockwise from a, zero when they
// are parallel.
inline float b2Cross(const b2Vec2& a, const b2Vec2& b)
{
    return a.x * b.y - a.y * b.x;
}
// Turns a clockwise by 90 degrees and scales it by s; the overload with the scalar first turns
// counter-clockwise. Swapping the arguments therefore flips the sign: (1, 0) with s = 2 gives (0,
// -2) here and (0, 2) there.
inline b2Vec2 b2Cross(const b2Vec2& a, float s)
{
    return b2Vec2(s * a.y, -s * a.x);
}
inline b2Vec2 b2Cross(float s, const b2Vec2& a)
{
    return b2Vec2(-s * a.y, s * a.x);
}
inline float b2Dot(const b2Vec3& a, const b2Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline b2Vec3 b2Cross(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float b2Distance(const b2Vec2& a, const b2Vec2& b)
{
    return (a - b).Length();
}
// Avoids the square root, which is enough for comparing distances.
inline float b2DistanceSquared(const b2Vec2& a, const b2Vec2& b)
{
    const b2Vec2 c = a - b;
    return b2Dot(c, c);
}

template <typename T> inline T b2Min(T a, T b)
{
    return a < b ? a : b;
}
template <typename T> inline T b2Max(T a, T b)
{
    return a > b ? a : b;
}
// The lower bound is applied last, so it wins if low is greater than high.
template <typename T> inline T b2Clamp(T a, T low, T high)
{
    return b2Max(low, b2Min(a, high));
}
inline b2Vec2 b2Min(const b2Vec2& a, const b2Vec2& b)
{
    return b2Vec2(b2Min(a.x, b.x), b2Min(a.y, b.y));
}
inline b2Vec2 b2Max(const b2Vec2& a, const b2Vec2& b)
{
    return b2Vec2(b2Max(a.x, b.x), b2Max(a.y, b.y));
}
inline b2Vec2 b2Abs(const b2Vec2& a)
{
    return b2Vec2(std::fabs(a.x), std::fabs(a.y));
}

inline b2Vec2 b2Mul(const b2Mat22& A, const b2Vec2& v)
{
    return b2Vec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}
// Multiplies by the transpose: each component is the dot product of v with one column.
inline b2Vec2 b2MulT(const b2Mat22& A, const b2Vec2& v)
{
    return b2Vec2(b2Dot(v, A.ex), b2Dot(v, A.ey));
}
inline b2Vec3 b2Mul(const b2Mat33& A, const b2Vec3& v)
{
    return v.x * A.ex + v.y * A.ey + v.z * A.ez;
}
inline b2Vec2 b2Mul22(const b2Mat33& A, const b2Vec2& v)
{
    return b2Vec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}

inline b2Vec2 b2Mul(const b2Rot& q, const b2Vec2& v)
{
    return b2Vec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y);
}
// The inverse rotation, which takes a world direction into the rotated frame.
inline b2Vec2 b2MulT(const b2Rot& q, const b2Vec2& v)
{
    return b2Vec2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y);
}
// q * r and transpose(q) * r.
inline b2Rot b2Mul(const b2Rot& q, const b2Rot& r)
{
    b2Rot qr;
    // The angle addition formulas, so composing two rotations needs no sine or cosine call.
    qr.s = q.s * r.c + q.c * r.s;
    qr.c = q.c * r.c - q.s * r.s;
    return qr;
}
inline b2Rot b2MulT(const b2Rot& q, const b2Rot& r)
{
    b2Rot qr;
    qr.s = q.c * r.s - q.s * r.c;
    qr.c = q.c * r.c + q.s * r.s;
    return qr;
}

inline b2Vec2 b2Mul(const b2Transform& T, const b2Vec2& v)
{
    // Rotate first, then translate. The inverse below must undo these in the opposite order,
    // subtracting the translation before rotating back.
    return b2Mul(T.q, v) + T.p;
}
inline b2Vec2 b2MulT(const b2Transform& T, const b2Vec2& v)
{
    return b2MulT(T.q, v - T.p);
}
// A's inverse times B: B seen from A.
inline b2Transform b2MulT(const b2Transform& A, const b2Transform& B)
{
    return b2Transform(b2MulT(A.q, B.p - A.p), b2MulT(A.q, B.q));
}
inline b2Transform b2Mul(const b2Transform& A, const b2Transform& B)
{
    // Applies B first and then A, so b2Mul(b2Mul(A, B), v) equals b2Mul(A, b2Mul(B, v)) up to
    // rounding.
    return b2Transform(b2Mul(A.q, B.p) + A.p, b2Mul(A.q, B.q));
}

inline void b2AABB::Combine(const b2AABB& aabb)
{
    lowerBound = b2Min(lowerBound, aabb.lowerBound);
    upperBound = b2Max(upperBound, aabb.upperBound);
}
inline void b2AABB::Combine(const b2AABB& aabb1, const b2AABB& aabb2)
{
    lowerBound = b2Min(aabb1.lowerBound, aabb2.lowerBound);
    upperBound = b2Max(aabb1.upperBound, aabb2.upperBound);
}

inline void b2Sweep::GetTransform(b2Transform* xf, float beta) const
{
    xf->p = (1.0f - beta) * c0 + beta * c;
    // The angle is interpolated, not the sine and cosine, so the rotation keeps unit length at
    // every beta.
    xf->q.Set((1.0f - beta) * a0 + beta * a);
    // Until here p holds the centre of mass; taking off the rotated local centre gives the body
    // origin. It needs the rotation set just above.
    xf->p -= b2Mul(xf->q, localCenter);
}

inline void b2Sweep::Advance(float alpha)
{
    // Rescales alpha to the part of the step still ahead: from alpha0 = 0.5 to alpha = 0.75 beta
    // is 0.5, half of the remaining motion. At alpha0 = 1 the divisor would be zero.
    float beta = (alpha - alpha0) / (1.0f - alpha0);
    c0 += beta * (c - c0);
    a0 += beta * (a - a0);
    alpha0 = alpha;
}

inline void b2Sweep::Normalize()
{
    // Whole turns in a0, rounded down so that negative angles also end up positive: a0 = 7 and a =
    // 7.5 become about 0.717 and 1.217. Both lose the same amount, which preserves the rotation
    // still to be made.
    const float d = std::floor(a0 * 0.15915494f) * 6.2831855f;
    a0 -= d;
    a -= d;
}
