/*
 * Implements the vector operations that need branches for degenerate input: turning, interpolating
 * and normalising. RotateTowards and SlerpVector share one scheme: build an axis from the cross
 * product, take PerpendicularVector when the inputs are opposite, and fall back to straight-line
 * motion when they are short or nearly parallel.
 */
#include "Runtime/Core/Math/Vector3.h"

#include "Runtime/Core/Math/Matrix3x3.h"

#include <cmath>

Vector3f PerpendicularVector(const Vector3f& n)
{
    // For a unit n the branch keeps the sum under the root at about 0.5 or more, so k stays
    // finite. (0, 0, 1) gives k = 1 and (0, -1, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -k * n.z, k * n.y);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-k * n.y, k * n.x, 0.0f);
}

Vector3f MoveTowards(const Vector3f& c, const Vector3f& t, float d)
{
    const Vector3f delta = t - c;
    if (SqrMagnitude(delta) > d * d)
    {
        const float length = Magnitude(delta);
        if (length > 1e-5f)
            return c + delta / length * d;
        // Reached when d is even smaller than a distance within 1e-5: dividing by such a length is
        // avoided and c stays put.
        return c;
    }
    return t;
}

Vector3f RotateTowards(const Vector3f& c, const Vector3f& t, float maxAngle, float maxDelta)
{
    const float lc = Magnitude(c), lt = Magnitude(t);
    if (lc <= 1e-5f || lt <= 1e-5f)
        return MoveTowards(c, t, maxDelta);
    const Vector3f u = c / lc;
    const Vector3f ut = t / lt;
    const float dot = Dot(u, ut);
    if (dot > 0.99999f)
        return MoveTowards(c, t, maxDelta);
    Vector3f axis;
    float angle;
    if (dot < -0.99999f)
    {
        // Opposite vectors: any perpendicular axis, and the full step (not clamped to pi).
        axis = PerpendicularVector(u);
        angle = maxAngle;
    }
    else
    {
        angle = std::fmin(std::acos(dot), maxAngle);
        axis = Normalize(Cross(u, ut));
    }
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    const Vector3f dir = m.MultiplyVector3(u);
    // Length moves separately from direction: lc = 2, lt = 5, maxDelta = 1 gives 3.
    const float length = lt - lc > 0.0f ? lc + std::fmin(maxDelta, lt - lc) : lc - std::fmin(maxDelta, lc - lt);
    return dir * length;
}

Vector3f SlerpVector(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a), lb = Magnitude(b);
    if (la >= 1e-5f && lb >= 1e-5f)
    {
        const float cosAngle = Dot(a, b) / (la * lb);
        // Near-parallel inputs leave no usable cross product, so they drop to the linear blend at
        // the end.
        if (cosAngle <= 0.99999f)
        {
            const Vector3f u = a / la;
            Matrix3x3f m;
            if (cosAngle < -0.99999f)
                m.SetAxisAngle(PerpendicularVector(u), t * 3.1415927f);
            else
                m.SetAxisAngle(Normalize(Cross(a, b)), std::acos(cosAngle) * t);
            return m.MultiplyVector3(u) * (la * (1.0f - t) + lb * t);
        }
    }
    return a * (1.0f - t) + b * t;
}

Vector3f NormalizeStable(const Vector3f& v, float* outInverseLength)
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::fabs(v[i]) <= 1e-5f ? 0.0f : v[i];
    if (c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f)
    {
        if (outInverseLength)
            *outInverseLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }
    int largest = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(c[i]) > std::fabs(c[largest]))
            largest = i;
    const float m = std::fabs(c[largest]);
    const int i1 = (largest + 1) % 3, i2 = (largest + 2) % 3;
    const float a = c[i1] / m, b = c[i2] / m;
    // Dividing by the largest component keeps the sum between 1 and 3. (3, 4, 0) gives m = 4, b =
    // 0.75, k = 0.8, hence (0.6, 0.8, 0) and inverse length 0.2.
    const float k = (float)(1.0 / std::sqrt((double)(a * a + b * b + 1.0f)));
    Vector3f r;
    r[i1] = a * k;
    r[i2] = b * k;
    r[largest] = c[largest] < 0.0f ? -k : k;
    if (outInverseLength)
        *outInverseLength = k / m;
    return r;
}

float Atan2Angle(float y, float x)
{
    return std::atan2(y, x);
}

float ScaledAsinAngle(float scale, float v)
{
    // Rounding can push a sine just past 1, where asin returns NaN.
    const float clamped = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    return scale * (float)std::asin((double)clamped);
}
