/*
 * Builds, combines, inverts and applies 4x4 transforms and projections. Most setters overwrite the
 * whole matrix, while ScaleColumns, Translate and SetDepthRange modify what is already there. Both
 * inversions solve in local storage, write the result at the end, and on failure return false with
 * a zeroed output. The projection builders look down negative z and map the near plane to depth -1
 * and the far plane to 1. The array transforms at the end apply one matrix to strided vectors.
 */
#include "Runtime/Core/Math/Matrix4x4.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

const Matrix4x4f Matrix4x4f::identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

namespace
{
const float kPi = 3.1415927f;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromArray(const float data[16])
{
    // The size is that of the 64-byte member array, not of the pointer parameter; data must hold
    // 16 floats in column order.
    std::memcpy(m_Data, data, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    // Zero translation and a 1 in the corner complete an affine matrix, so IsAffine holds for the
    // result.
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

void CopyMatrix4x4(const float* source, float* destination)
{
    // Unaligned loads and stores, so neither pointer needs 16-byte alignment.
    for (int i = 0; i < 16; i += 4)
        _mm_storeu_ps(destination + i, _mm_loadu_ps(source + i));
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Column j of a*b is a * (column j of b); every element is summed in the same order as the
    // scalar formula, so the SIMD and scalar results are identical.
    const __m128 a0 = _mm_loadu_ps(a.m_Data + 0);
    const __m128 a1 = _mm_loadu_ps(a.m_Data + 4);
    const __m128 a2 = _mm_loadu_ps(a.m_Data + 8);
    const __m128 a3 = _mm_loadu_ps(a.m_Data + 12);
    for (int j = 0; j < 4; ++j)
    {
        const float* bc = b.m_Data + j * 4;
        __m128 r = _mm_mul_ps(a0, _mm_set1_ps(bc[0]));
        r = _mm_add_ps(r, _mm_mul_ps(a1, _mm_set1_ps(bc[1])));
        r = _mm_add_ps(r, _mm_mul_ps(a2, _mm_set1_ps(bc[2])));
        r = _mm_add_ps(r, _mm_mul_ps(a3, _mm_set1_ps(bc[3])));
        _mm_storeu_ps(out.m_Data + j * 4, r);
    }
}

Matrix4x4f& Matrix4x4f::Multiply(const Matrix4x4f& other)
{
    // The temporary keeps out apart from both operands, as MultiplyMatrices4x4 requires, even when
    // other is this matrix.
    Matrix4x4f temp;
    MultiplyMatrices4x4(*this, other, temp);
    *this = temp;
    return *this;
}

void MultiplyAffine(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Built locally so that out may be a or b.
    Matrix4x4f r;
    for (int c = 0; c < 4; ++c)
    {
        for (int row = 0; row < 3; ++row)
        {
            float v = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c);
            // The bottom row of b is taken as (0, 0, 0, 1), so only the last column picks up a's
            // translation.
            if (c == 3)
                v += a.Get(row, 3);
            r.Get(row, c) = v;
        }
        r.Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    out = r;
}

float Matrix4x4f::GetDeterminant() const
{
    // Doubles keep the rounding of the many products small; only the final sum is narrowed. For a
    // diagonal of 2, 3, 4, 1 just s0 = 6 and c5 = 4 are nonzero, giving 24.
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);
    // Expansion by 2x2 minors of the first two rows and the last two rows.
    const double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    return (float)(s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return *this;
}

// Reduces the left half of [source | identity] to the identity by row operations, which turns the
// right half into the inverse. The source is copied first, so out may be the same matrix.
bool Matrix4x4f::InvertGaussJordan(const Matrix4x4f& source, Matrix4x4f& out)
{
    float rows[4][8];
    float* r[4];
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            rows[i][j] = source.Get(i, j);
            rows[i][j + 4] = i == j ? 1.0f : 0.0f;
        }
        r[i] = rows[i];
    }

    for (int k = 0; k < 4; ++k)
    {
        // Taking the largest remaining entry of the column limits rounding error and finds a
        // usable row when the diagonal entry is zero.
        int pivot = k;
        for (int i = k + 1; i < 4; ++i)
            if (std::fabs(r[i][k]) > std::fabs(r[pivot][k]))
                pivot = i;
        if (pivot != k)
        {
            // Only the row pointers are exchanged, so from here on rows must be reached through r,
            // not through the rows array.
            float* t = r[k];
            r[k] = r[pivot];
            r[pivot] = t;
        }
        const float p = r[k][k];
        // Just an exact zero counts as singular; a nearly singular matrix goes on and returns true
        // with large values.
        if (p == 0.0f)
        {
            out.SetZero();
            return false;
        }
        const float inv = 1.0f / p;
        // Skipping zeros also keeps them zero when a tiny pivot makes inv infinite, where 0 * inv
        // would be NaN.
        for (int j = 0; j < 8; ++j)
            if (r[k][j] != 0.0f)
                r[k][j] *= inv;
        for (int i = 0; i < 4; ++i)
        {
            if (i == k)
                continue;
            // Saved before the loop, because the subtraction clears r[i][k] itself when j reaches
            // k.
            const float m = r[i][k];
            if (m == 0.0f)
                continue;
            for (int j = 0; j < 8; ++j)
                if (r[k][j] != 0.0f)
                    r[i][j] -= m * r[k][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.Get(i, j) = r[i][j + 4];
    return true;
}

// Inverts the upper 3x3 by cofactors over the determinant, then derives the translation. The
// bottom row of s is not read but taken as (0, 0, 0, 1), so projections need InvertGaussJordan.
bool Matrix4x4f::InvertAffineTransform(const Matrix4x4f& s, Matrix4x4f& out)
{
    const float m00 = s.Get(0, 0), m01 = s.Get(0, 1), m02 = s.Get(0, 2);
    const float m10 = s.Get(1, 0), m11 = s.Get(1, 1), m12 = s.Get(1, 2);
    const float m20 = s.Get(2, 0), m21 = s.Get(2, 1), m22 = s.Get(2, 2);

    // Positive and negative products summed apart to limit cancellation.
    float pos = 0.0f, neg = 0.0f;
    const float products[6] = {m00 * m11 * m22,  m10 * m21 * m02,  m20 * m01 * m12,
                               -m20 * m11 * m02, -m10 * m01 * m22, -m00 * m21 * m12};
    for (float p : products)
    {
        if (p >= 0.0f)
            pos += p;
        else
            neg += p;
    }
    float det = pos + neg;
    // Rejects a determinant below about 3.2e-13 in size. A uniform scale of 1e-4 has determinant
    // 1e-12 and passes; 5e-5 gives 1.25e-13 and fails.
    if (det * det < 1e-25f)
    {
        out.SetZero();
        return false;
    }
    det = 1.0f / det;
    Matrix4x4f r;
    r.Get(0, 0) = (m11 * m22 - m21 * m12) * det;
    r.Get(0, 1) = -(m01 * m22 - m21 * m02) * det;
    r.Get(0, 2) = (m01 * m12 - m11 * m02) * det;
    r.Get(1, 0) = -(m10 * m22 - m20 * m12) * det;
    r.Get(1, 1) = (m00 * m22 - m20 * m02) * det;
    r.Get(1, 2) = -(m00 * m12 - m10 * m02) * det;
    r.Get(2, 0) = (m10 * m21 - m20 * m11) * det;
    r.Get(2, 1) = -(m00 * m21 - m20 * m01) * det;
    r.Get(2, 2) = (m00 * m11 - m10 * m01) * det;
    const float tx = s.Get(0, 3), ty = s.Get(1, 3), tz = s.Get(2, 3);
    // The inverse of A * x + t is A' * x - A' * t with A' the inverted 3x3, so those nine elements
    // must be ready first.
    for (int i = 0; i < 3; ++i)
        r.Get(i, 3) = -(r.Get(i, 0) * tx + r.Get(i, 1) * ty + r.Get(i, 2) * tz);
    r.Get(3, 0) = r.Get(3, 1) = r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
    return true;
}

bool Matrix4x4f::Invert_Full()
{
    // A failed inversion leaves this matrix zeroed; the previous contents are not restored.
    Matrix4x4f source = *this;
    return InvertGaussJordan(source, *this);
}

bool Matrix4x4f::Invert_Affine()
{
    Matrix4x4f source = *this;
    return InvertAffineTransform(source, *this);
}

// Compares axis lengths only, so mirroring and skew go unnoticed. Epsilon bounds the squared
// lengths in the first test but the ratio of lengths in the second. With epsilon 0.01, lengths 2,
// 2, 2 give 1 and lengths 1, 1, 2 give 2.
int Matrix4x4f::ClassifyScale(float epsilon) const
{
    const float a = SqrMagnitude(GetAxisX());
    const float b = SqrMagnitude(GetAxisY());
    const float c = SqrMagnitude(GetAxisZ());
    const float lo = std::fmin(a, std::fmin(b, c));
    const float hi = std::fmax(a, std::fmax(b, c));
    if (lo >= 1.0f - epsilon && hi <= 1.0f + epsilon)
        return 0;
    // A zero axis skips the ratio, which would divide by zero, and counts as non-uniform.
    if (lo != 0.0f && std::sqrt(hi) / std::sqrt(lo) < 1.0f + epsilon)
        return 1;
    return 2;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& v)
{
    SetIdentity();
    SetPosition(v);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& v)
{
    SetZero();
    m_Data[0] = v.x;
    m_Data[5] = v.y;
    m_Data[10] = v.z;
    m_Data[15] = 1.0f;
    return *this;
}

// Same as multiplying by a scale matrix on the right: points are scaled before the existing
// transform. The bottom row is scaled too, which matters for projections.
Matrix4x4f& Matrix4x4f::ScaleColumns(const Vector3f& v)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= v[c];
    return *this;
}

// Multiplies by a translation on the right, so v is in the space the matrix transforms from.
// Columns 0 to 2 stay unchanged, which makes the update in place possible.
Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * v.x + Get(r, 1) * v.y + Get(r, 2) * v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndBasis(Vector3f(0, 0, 0), x, y, z);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    // The vectors become rows; for an orthonormal basis this is the inverse of SetBasis.
    const Vector3f rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            Get(r, c) = rows[r][c];
        Get(r, 3) = 0.0f;
    }
    m_Data[3] = m_Data[7] = m_Data[11] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndBasis(const Vector3f& p, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f cols[4] = {x, y, z, p};
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = cols[c][r];
        Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix4x4(rotation, *this);
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    // Scaling the columns after the rotation is set gives translation * rotation * scale: a point
    // is scaled first and moved last.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= scale[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetInverseTR(const Vector3f& position, const Quaternionf& rotation)
{
    // The conjugate is the inverse only for a unit quaternion. Translate then acts on the right,
    // so a point is moved by -position before it is rotated back.
    QuaternionToMatrix4x4(Conjugate(rotation), *this);
    Translate(-position);
    return *this;
}

// Element 11 makes w = -z. With n = 1 and f = 3, elements 10 and 14 are -2 and -3: z = -1 gives -1
// / 1 = -1, and z = -3 gives 3 / 3 = 1.
Matrix4x4f& Matrix4x4f::SetFrustum(float l, float r, float t, float b, float n, float f)
{
    SetZero();
    m_Data[0] = 2.0f * n / (r - l);
    m_Data[5] = 2.0f * n / (t - b);
    m_Data[8] = (r + l) / (r - l);
    m_Data[9] = (t + b) / (t - b);
    m_Data[10] = -(f + n) / (f - n);
    m_Data[11] = -1.0f;
    m_Data[14] = -(2.0f * f * n) / (f - n);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fov, float aspect, float n, float f)
{
    // Half the angle in radians: 90 degrees gives pi / 4 and a cotangent k of 1.
    const float theta = fov * 0.5f / 360.0f * 2.0f * kPi;
    const float k = std::cos(theta) / std::sin(theta);
    SetPerspectiveFromCotangent(k, n, f);
    // Must follow the call, which stores k for both axes; only x is narrowed by the aspect ratio.
    m_Data[0] = k / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveFromCotangent(float k, float n, float f)
{
    SetZero();
    m_Data[0] = k;
    m_Data[5] = k;
    m_Data[10] = (n + f) / (n - f);
    m_Data[11] = -1.0f;
    m_Data[14] = 2.0f * n * f / (n - f);
    return *this;
}

// Maps each range linearly to -1..1 and leaves w at 1. With l = 0 and r = 10, elements 0 and 12
// are 0.2 and -1, so x = 10 lands on 1.
Matrix4x4f& Matrix4x4f::SetOrtho(float l, float r, float b, float t, float n, float f)
{
    SetZero();
    m_Data[0] = 2.0f / (r - l);
    m_Data[5] = 2.0f / (t - b);
    m_Data[10] = -2.0f / (f - n);
    m_Data[12] = -(l + r) / (r - l);
    m_Data[13] = -(t + b) / (t - b);
    m_Data[14] = -(f + n) / (f - n);
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetDepthRange(float p, float n, float f)
{
    // An orthographic depth mapping is independent of x and y, so two elements suffice and p is
    // not used.
    if (IsAffine())
    {
        m_Data[10] = -2.0f / (f - n);
        m_Data[14] = -(n + f) / (f - n);
        return *this;
    }
    // Rebuild the frustum at the new near plane, keeping the field of view and off-centre.
    const float w = 2.0f * p / m_Data[0];
    const float h = 2.0f * p / m_Data[5];
    // This recovers r / (r - l), and cx - 1 is l / (r - l); cy does the same with t and b.
    const float cx = (m_Data[8] + 1.0f) * 0.5f;
    const float cy = (m_Data[9] + 1.0f) * 0.5f;
    // Edges grow in proportion to the near distance. With p = 1, edges -1 and 1 and n = 2, s is 2
    // and the edges become -2 and 2, leaving element 0 at 1. Because s * w is 2 * n / m_Data[0], p
    // cancels apart from rounding, but it must not be zero.
    const float s = n / p;
    return SetFrustum(s * w * (cx - 1.0f), s * w * cx, s * h * cy, s * h * (cy - 1.0f), n, f);
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const
{
    const Vector3f p = MultiplyPoint3(v);
    const float w = m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15];
    // Tests the size of w only, so a point with negative w, behind the eye of a perspective
    // matrix, still succeeds.
    if (std::fabs(w) > 1e-7f)
    {
        out = p / w;
        return true;
    }
    out = Vector3f(0, 0, 0);
    return false;
}

bool MatricesNearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    return true;
}

// Applies the upper 3x3 only, so translation has no effect. Each vector is read in full before its
// result is written, so input and output may be the same array with equal strides.
void TransformDirections(const Matrix4x4f& m, const Vector3f* input, int inputStride, Vector3f* output,
                         int outputStride, int count)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(input);
    unsigned char* out = reinterpret_cast<unsigned char*>(output);
    for (int i = 0; i < count; ++i, in += inputStride, out += outputStride)
    {
        Vector3f v;
        // The byte copy lets elements sit at any address, whatever alignment the strides produce.
        std::memcpy(&v, in, sizeof(v));
        const Vector3f r = m.MultiplyVector3(v);
        std::memcpy(out, &r, sizeof(r));
    }
}

// Walks the arrays as TransformDirections does but adds the translation; there is no divide by w,
// so projections need PerspectiveMultiplyPoint3.
void TransformPositions(const Matrix4x4f& m, const Vector3f* input, int inputStride, Vector3f* output, int outputStride,
                        int count)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(input);
    unsigned char* out = reinterpret_cast<unsigned char*>(output);
    for (int i = 0; i < count; ++i, in += inputStride, out += outputStride)
    {
        Vector3f v;
        std::memcpy(&v, in, sizeof(v));
        const Vector3f r = m.MultiplyPoint3(v);
        std::memcpy(out, &r, sizeof(r));
    }
}
