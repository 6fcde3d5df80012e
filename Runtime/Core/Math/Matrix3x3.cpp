/*
 * Multiplies, transposes and inverts 3x3 matrices in place and builds rotations from an axis and
 * angle, a pair of directions, or a view and up vector. Inversion borrows the 4x4 Gauss-Jordan
 * code and copies the upper 3x3 back. The rotation builders expect unit vectors, except
 * LookRotationToMatrix, which normalises view itself and reports degenerate input.
 */
#include "Runtime/Core/Math/Matrix3x3.h"

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cmath>

const Matrix3x3f Matrix3x3f::identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
const Matrix3x3f Matrix3x3f::zero(0, 0, 0, 0, 0, 0, 0, 0, 0);

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

bool Matrix3x3f::Invert()
{
    // The widened matrix has (0, 0, 0, 1) as its last row and column, so the 3x3 part alone
    // decides whether it is singular.
    Matrix4x4f m(*this);
    Matrix4x4f inverse;
    bool ok = Matrix4x4f::InvertGaussJordan(m, inverse);
    FromMatrix4x4(inverse);
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    bool ok = Invert();
    Transpose();
    return ok;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    float t;
    t = Get(0, 1);
    Get(0, 1) = Get(1, 0);
    Get(1, 0) = t;
    t = Get(0, 2);
    Get(0, 2) = Get(2, 0);
    Get(2, 0) = t;
    t = Get(1, 2);
    Get(1, 2) = Get(2, 1);
    Get(2, 1) = t;
    return *this;
}

Matrix3x3f& Matrix3x3f::Multiply(const Matrix3x3f& b)
{
    // Collected apart because each row of this is still read for later columns; it also lets b be
    // this matrix.
    Matrix3x3f r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = Get(row, 0) * b.Get(0, c) + Get(row, 1) * b.Get(1, c) + Get(row, 2) * b.Get(2, c);
    *this = r;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    // Rodrigues' formula. A quarter turn about (0, 0, 1) has s = 1, c = 0, t = 1, so column 0
    // becomes (0, 1, 0): x turns to y.
    const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    m_Data[0] = c + t * x * x;
    m_Data[1] = t * x * y + s * z;
    m_Data[2] = t * x * z - s * y;
    m_Data[3] = t * x * y - s * z;
    m_Data[4] = c + t * y * y;
    m_Data[5] = t * y * z + s * x;
    m_Data[6] = t * x * z + s * y;
    m_Data[7] = t * y * z - s * x;
    m_Data[8] = c + t * z * z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& f, const Vector3f& to)
{
    const float e = Dot(f, to);
    // Near-parallel vectors have a vanishing cross product, and h below would divide by zero.
    if ((double)e > 0.999999)
        return SetIdentity();
    if ((double)e < -0.999999)
    {
        // Half turn about an axis perpendicular to f.
        Vector3f u(0.0f, f.z, -f.y);
        // For f close to the x axis the first choice of u is nearly zero and could not be
        // normalised.
        if (f.y * f.y + f.z * f.z < 1e-6f)
            u = Vector3f(-f.z, 0.0f, f.x);
        u = Normalize(u);
        const Vector3f v = Cross(u, f);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                Get(r, c) = v[r] * v[c] - f[r] * f[c] - u[r] * u[c];
        return *this;
    }
    const Vector3f v = Cross(f, to);
    // For unit vectors this equals 1 / (1 + e). From (1, 0, 0) to (0, 1, 0): e = 0, v = (0, 0, 1),
    // h = 1, and column 0 becomes (0, 1, 0).
    const float h = (1.0f - e) / Dot(v, v);
    m_Data[0] = e + h * v.x * v.x;
    m_Data[1] = v.z + h * v.x * v.y;
    m_Data[2] = h * v.x * v.z - v.y;
    m_Data[3] = h * v.x * v.y - v.z;
    m_Data[4] = e + h * v.y * v.y;
    m_Data[5] = v.x + h * v.y * v.z;
    m_Data[6] = v.y + h * v.x * v.z;
    m_Data[7] = h * v.y * v.z - v.x;
    m_Data[8] = e + h * v.z * v.z;
    return *this;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out)
{
    const float viewLength = Magnitude(view);
    if (viewLength < 1e-5f)
    {
        out->SetIdentity();
        return false;
    }
    const Vector3f z = view / viewLength;
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    // Catches up parallel to view; up is not normalised, so a very short up fails too.
    if (xLength < 1e-5f)
    {
        out->SetIdentity();
        return false;
    }
    x /= xLength;
    const Vector3f y = Cross(z, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) > 1e-6f)
        return false;
    for (int r = 0; r < 3; ++r)
    {
        out->Get(r, 0) = x[r];
        out->Get(r, 1) = y[r];
        out->Get(r, 2) = z[r];
    }
    return true;
}
