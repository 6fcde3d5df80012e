#pragma once
// Rotation quaternion (x, y, z, w); a * b rotates by b first, then by a.
#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>

class Matrix3x3f;
class Matrix4x4f;

// Order in which the three Euler rotations are applied to a vector.
enum RotationOrder
{
    kRotationOrderXYZ = 0, // qZ * qY * qX
    kRotationOrderXZY = 1, // qY * qZ * qX
    kRotationOrderYZX = 2, // qX * qZ * qY
    kRotationOrderYXZ = 3, // qZ * qX * qY
    kRotationOrderZXY = 4, // qY * qX * qZ
    kRotationOrderZYX = 5, // qX * qY * qZ
    kRotationOrderDefault = kRotationOrderZXY,
};

struct Quaternionf
{
    float x, y, z, w;

    constexpr Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternionf(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    constexpr bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    constexpr Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
};

inline constexpr Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline constexpr Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline constexpr Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline constexpr Quaternionf operator*(const Quaternionf& a, float s)
{
    return Quaternionf(a.x * s, a.y * s, a.z * s, a.w * s);
}
inline constexpr Quaternionf operator/(const Quaternionf& a, float s)
{
    return Quaternionf(a.x / s, a.y / s, a.z / s, a.w / s);
}
inline constexpr float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline constexpr Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}

// q * v * q^-1 for a unit quaternion.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);
// The same rotation of n vectors in place, the quaternion's terms worked out once; each result is
// exactly RotateVectorByQuat's.
void RotateVectorsByQuat(const Quaternionf& q, Vector3f* v, size_t n);

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
Quaternionf QuaternionMultiply3(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c);
Quaternionf EulerToQuaternion(const Vector3f& radians, RotationOrder order = kRotationOrderDefault);
// Defined for orders 0-5; angles in radians.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order = kRotationOrderDefault);
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out);
void Matrix3x3ToQuaternion(const Matrix3x3f& m, Quaternionf& out);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& out);
// Leaves out untouched and returns false when no rotation can be built.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out);
Quaternionf FromToRotationChecked(const Vector3f& from, const Vector3f& to);
Quaternionf FromToRotationUnit(const Vector3f& unitFrom, const Vector3f& unitTo);
