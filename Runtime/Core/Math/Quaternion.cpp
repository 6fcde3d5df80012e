/*
 * Converts rotations between quaternions, Euler angles and matrices, and rotates and interpolates
 * with them. Matrix3x3ToQuaternion is the common way back from matrices: the 4x4, look-rotation
 * and from-to functions each build a 3x3 matrix and pass it there. Angles are in radians, and the
 * formulas expect unit quaternions, which most functions here do not check or enforce. The
 * functions share no changing state.
 */
#include "Runtime/Core/Math/Quaternion.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cmath>

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    Vector3f r = v;
    RotateVectorsByQuat(q, &r, 1);
    return r;
}

void RotateVectorsByQuat(const Quaternionf& q, Vector3f* v, size_t n)
{
    // These products are the terms of the rotation matrix, and they hold only for a unit
    // quaternion. A quarter turn about z has z = w = sqrt(0.5), so zz and wz are both 1, and (1,
    // 0, 0) becomes (1 - 1, 0 + 1, 0) = (0, 1, 0).
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f p = v[i];
        v[i] = Vector3f((1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
                        (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
                        (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z);
    }
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    Quaternionf q2 = q2In;
    float d = Dot(q1, q2);
    // q and -q are the same rotation, so flipping one end when the dot product is negative takes
    // the shorter arc: -0.8 becomes 0.8.
    if (d < 0.0f)
    {
        q2 = -q2;
        d = -d;
    }
    // The limit also keeps acos inside its domain when rounding pushes the dot product of equal
    // quaternions just above 1. The angle between quaternions is half the rotation angle, so
    // rotations less than about 36 degrees apart take the lerp below.
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        const float sinA = std::sin(angle);
        const float a = std::sin((1.0f - t) * angle);
        const float b = std::sin(t * angle);
        return (q1 * a + q2 * b) / sinA;
    }
    // Nearly parallel: normalised lerp avoids dividing by a tiny sine.
    return Normalize(q1 + (q2 - q1) * t);
}

Quaternionf QuaternionMultiply3(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c)
{
    // The rightmost factor acts first: c, then b, then a.
    return (a * b) * c;
}

Quaternionf EulerToQuaternion(const Vector3f& r, RotationOrder order)
{
    // A quaternion holds half the rotation angle: a half turn about x gives sin = 1 and cos = 0,
    // that is (1, 0, 0, 0) up to rounding.
    const Quaternionf qx(std::sin(r.x * 0.5f), 0.0f, 0.0f, std::cos(r.x * 0.5f));
    const Quaternionf qy(0.0f, std::sin(r.y * 0.5f), 0.0f, std::cos(r.y * 0.5f));
    const Quaternionf qz(0.0f, 0.0f, std::sin(r.z * 0.5f), std::cos(r.z * 0.5f));
    switch (order)
    {
    // The arguments run opposite to the order's name, since the last one is applied first. A value
    // outside the enum falls through to the identity.
    case kRotationOrderXYZ:
        return QuaternionMultiply3(qz, qy, qx);
    case kRotationOrderXZY:
        return QuaternionMultiply3(qy, qz, qx);
    case kRotationOrderYZX:
        return QuaternionMultiply3(qx, qz, qy);
    case kRotationOrderYXZ:
        return QuaternionMultiply3(qz, qx, qy);
    case kRotationOrderZXY:
        return QuaternionMultiply3(qy, qx, qz);
    case kRotationOrderZYX:
        return QuaternionMultiply3(qx, qy, qz);
    }
    return Quaternionf::identity();
}

Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const float xy = x * y, xz = x * z, xw = x * w, yz = y * z, yw = y * w, zw = z * w;
    // In each case 2 * s is the sine of the middle angle, up to sign. Above this limit that angle
    // is within about 0.12 degrees of a quarter turn, where the two outer axes line up and only
    // their combined turn is defined. The angle applied first is then set to 0 and the one applied
    // last takes the whole turn.
    const float kLock = 0.499999f;
    Vector3f r;
    switch (order)
    {
    case kRotationOrderXYZ:
    {
        const float s = xz - yw;
        r.y = ScaledAsinAngle(-1.0f, 2.0f * s);
        if (std::fabs(s) < kLock)
        {
            r.x = Atan2Angle(2.0f * (yz + xw), ww - xx - yy + zz);
            r.z = Atan2Angle(2.0f * (xy + zw), ww + xx - yy - zz);
        }
        else
        {
            r.x = 0.0f;
            r.z = Atan2Angle((xz - yw) * (xw - yz) + (yz + xw) * (xz + yw),
                             (yz + xw) * (xw - yz) - (xz - yw) * (xz + yw));
        }
        break;
    }
    case kRotationOrderXZY:
    {
        const float s = xy + zw;
        r.z = ScaledAsinAngle(1.0f, 2.0f * s);
        if (std::fabs(s) < kLock)
        {
            r.x = Atan2Angle(2.0f * (xw - yz), ww - xx + yy - zz);
            r.y = Atan2Angle(2.0f * (yw - xz), ww + xx - yy - zz);
        }
        else
        {
            r.x = 0.0f;
            r.y = Atan2Angle((xy + zw) * (yz + xw) + (xw - yz) * (xy - zw),
                             (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
        }
        break;
    }
    case kRotationOrderYZX:
    {
        const float s = xy - zw;
        r.z = ScaledAsinAngle(-1.0f, 2.0f * s);
        if (std::fabs(s) < kLock)
        {
            r.x = Atan2Angle(2.0f * (yz + xw), ww - xx + yy - zz);
            r.y = Atan2Angle(2.0f * (xz + yw), ww + xx - yy - zz);
        }
        else
        {
            r.y = 0.0f;
            r.x = Atan2Angle((xy - zw) * (yw - xz) + (xz + yw) * (xy + zw),
                             (xz + yw) * (yw - xz) - (xy - zw) * (xy + zw));
        }
        break;
    }
    case kRotationOrderYXZ:
    {
        const float s = yz + xw;
        r.x = ScaledAsinAngle(1.0f, 2.0f * s);
        if (std::fabs(s) < kLock)
        {
            r.y = Atan2Angle(2.0f * (yw - xz), ww - xx - yy + zz);
            r.z = Atan2Angle(2.0f * (zw - xy), ww - xx + yy - zz);
        }
        else
        {
            r.y = 0.0f;
            r.z = Atan2Angle((yz + xw) * (xz + yw) + (yw - xz) * (yz - xw),
                             (yw - xz) * (xz + yw) - (yz + xw) * (yz - xw));
        }
        break;
    }
    case kRotationOrderZXY:
    {
        // For a quarter turn about x, x = w = sqrt(0.5) and s = 0 - 0.5 = -0.5, so the locked
        // branch runs and finds y from the arguments (0, 0.25).
        const float s = yz - xw;
        r.x = ScaledAsinAngle(-1.0f, 2.0f * s);
        if (std::fabs(s) < kLock)
        {
            r.y = Atan2Angle(2.0f * (xz + yw), ww - xx - yy + zz);
            r.z = Atan2Angle(2.0f * (xy + zw), ww - xx + yy - zz);
        }
        else
        {
            r.z = 0.0f;
            r.y = Atan2Angle((xy + zw) * (yz + xw) + (xw - yz) * (xy - zw),
                             (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
        }
        break;
    }
    case kRotationOrderZYX:
    {
        const float s = xz + yw;
        r.y = ScaledAsinAngle(1.0f, 2.0f * s);
        if (std::fabs(s) < kLock)
        {
            r.x = Atan2Angle(2.0f * (xw - yz), ww - xx - yy + zz);
            r.z = Atan2Angle(2.0f * (zw - xy), ww + xx - yy - zz);
        }
        else
        {
            r.z = 0.0f;
            r.x = Atan2Angle((xz + yw) * (xy + zw) + (zw - xy) * (xz - yw),
                             (zw - xy) * (xy + zw) - (xz + yw) * (xz - yw));
        }
        break;
    }
    }
    return r;
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    // Elements are stored column by column: entry 1 is row 1, column 0, and entry 3 is row 0,
    // column 1. Swapping the two signs would give the inverse rotation.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    m.m_Data[0] = 1.0f - (q.y * y2 + q.z * z2);
    m.m_Data[1] = q.x * y2 + q.w * z2;
    m.m_Data[2] = q.x * z2 - q.w * y2;
    m.m_Data[3] = q.x * y2 - q.w * z2;
    m.m_Data[4] = 1.0f - (q.x * x2 + q.z * z2);
    m.m_Data[5] = q.y * z2 + q.w * x2;
    m.m_Data[6] = q.x * z2 + q.w * y2;
    m.m_Data[7] = q.y * z2 - q.w * x2;
    m.m_Data[8] = 1.0f - (q.x * x2 + q.y * y2);
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(q, r);
    m.FromMatrix3x3(r);
}

void Matrix3x3ToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // For a rotation matrix trace + 1 is 4 * w * w, so s is 2 * |w|, and each difference of
        // mirrored elements is 4 * w times a component. The identity has trace 3, so s = 2 and w =
        // 1. A positive trace keeps s above 1, so the division is well conditioned.
        const float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        const float k = 0.5f / s;
        q.x = k * (m.Get(2, 1) - m.Get(1, 2));
        q.y = k * (m.Get(0, 2) - m.Get(2, 0));
        q.z = k * (m.Get(1, 0) - m.Get(0, 1));
    }
    else
    {
        static const int next[3] = {1, 2, 0};
        // Here w is small, so the largest diagonal element picks the largest of x, y and z to
        // divide by instead. A half turn about z has the diagonal (-1, -1, 1): i = 2, s = sqrt(1 +
        // 1 + 1 + 1) = 2, z = 1 and w = 0.
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // The cyclic order i, j, k keeps the sign of w right for each choice of i.
        const int j = next[i];
        const int k = next[j];
        const float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = 0.5f * s;
        const float f = 0.5f / s;
        q.w = f * (m.Get(k, j) - m.Get(j, k));
        q[j] = f * (m.Get(j, i) + m.Get(i, j));
        q[k] = f * (m.Get(k, i) + m.Get(i, k));
    }
    // Takes out the length error left by rounding or by a matrix that is not quite orthonormal.
    q = Normalize(q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    Matrix3x3f r(m);
    Matrix3x3ToQuaternion(r, q);
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(view, up, &m))
        return false;
    Matrix3x3ToQuaternion(m, *out);
    return true;
}

Quaternionf FromToRotationUnit(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    Quaternionf q;
    Matrix3x3ToQuaternion(m, q);
    return q;
}

Quaternionf FromToRotationChecked(const Vector3f& from, const Vector3f& to)
{
    const float lf = Magnitude(from), lt = Magnitude(to);
    // Too short a vector has no usable direction; the identity is returned rather than dividing by
    // a length near zero.
    if (lf < 1e-5f || lt < 1e-5f)
        return Quaternionf::identity();
    return FromToRotationUnit(from / lf, to / lt);
}
