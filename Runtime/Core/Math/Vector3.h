/*
 * Supplies the float vector types and the component-wise arithmetic that the rest of the math code
 * builds on. Results are returned by value and only the compound assignments and the mutable
 * accessors change an operand. The inline helpers check nothing, while the functions declared at
 * the end handle degenerate input themselves.
 */
#pragma once
// Small value types of the math library. Plain scalar code, inline, no allocation.
#include <cmath>

struct Vector2f
{
    float x, y;
    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float x_, float y_) : x(x_), y(y_) {}
};

struct Vector3f
{
    float x, y, z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // Indexing walks from x, so the three floats must stay adjacent and in this order. i must be 0
    // to 2; nothing checks it.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    constexpr Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    // Exact comparison without tolerance: 0 equals -0, and a vector holding NaN is unequal even to
    // itself.
    constexpr bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const Vector3f& v) const { return !(*this == v); }
};

inline constexpr Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline constexpr Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline constexpr Vector3f operator*(const Vector3f& a, float s)
{
    return Vector3f(a.x * s, a.y * s, a.z * s);
}
inline constexpr Vector3f operator*(float s, const Vector3f& a)
{
    return Vector3f(a.x * s, a.y * s, a.z * s);
}
inline constexpr Vector3f operator/(const Vector3f& a, float s)
{
    return Vector3f(a.x / s, a.y / s, a.z / s);
}

inline constexpr float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Order matters, since swapping the operands negates the result: (1, 0, 0) with (0, 1, 0) gives
// (0, 0, 1). Parallel inputs give zero, which Normalize cannot take.
inline constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline constexpr Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
// Saves the square root where lengths are only compared; the limit must then be squared too, as
// MoveTowards does.
inline constexpr float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}
// v must not be zero: 0 / 0 makes every component NaN. NormalizeStable covers that case.
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}
// Works per component, so the result may equal neither input: (1, 5, 0) and (2, 3, 0) give (1, 3,
// 0). When a comparison involves NaN, b's component is taken; Max does the same.
inline constexpr Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline constexpr Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
// t is not clamped: 0.5 gives the midpoint and 2 lands as far beyond b as a lies before it. At t =
// 1 rounding may leave the result slightly off b.
inline constexpr Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}

struct Vector4f
{
    float x, y, z, w;
    constexpr Vector4f() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    constexpr bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
};

// A unit vector perpendicular to the unit vector n.
Vector3f PerpendicularVector(const Vector3f& n);
// Moves current towards target by at most maxDistance.
Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance);
// Turns current towards target by at most maxRadians while its length moves by at most maxMagnitudeDelta.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians, float maxMagnitudeDelta);
// Spherical interpolation of direction and linear interpolation of length.
Vector3f SlerpVector(const Vector3f& a, const Vector3f& b, float t);
// Normalises without overflow or underflow: tiny components count as zero; a zero vector gives
// (0, 1, 0) and an inverse length of 0.
Vector3f NormalizeStable(const Vector3f& v, float* outInverseLength = nullptr);
// Takes y before x, like std::atan2, and returns radians from -pi to pi.
float Atan2Angle(float y, float x);
// Clamps v to -1..1 before the arcsine, then multiplies by scale: scale 2 and v = 5 give 2 *
// asin(1), about 3.1416.
float ScaledAsinAngle(float scale, float v);
