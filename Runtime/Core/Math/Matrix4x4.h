#pragma once
// 4x4 float matrix, column-major: element (row r, column c) at index r + 4c; points are column
// vectors (M * v), the translation is elements 12, 13, 14.
#include "Runtime/Core/Math/Vector3.h"

class Matrix3x3f;
struct Quaternionf;

class Matrix4x4f
{
  public:
    float m_Data[16];

    Matrix4x4f() = default;
    explicit Matrix4x4f(const float data[16]) { SetFromArray(data); }
    explicit Matrix4x4f(const Matrix3x3f& m) { FromMatrix3x3(m); }
    constexpr Matrix4x4f(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                         float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : m_Data{m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33}
    {
    }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetFromArray(const float data[16]);
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);

    // this = this * other
    Matrix4x4f& Multiply(const Matrix4x4f& other);
    Matrix4x4f& operator*=(const Matrix4x4f& other) { return Multiply(other); }
    float GetDeterminant() const;
    Matrix4x4f& Transpose();

    // General inverse (Gauss-Jordan, partial pivoting). False and an all-zero out when singular.
    static bool InvertGaussJordan(const Matrix4x4f& source, Matrix4x4f& out);
    // Inverse of an affine matrix. False and an all-zero out when det^2 < 1e-25.
    static bool InvertAffineTransform(const Matrix4x4f& source, Matrix4x4f& out);
    static bool Invert_Full(const Matrix4x4f& source, Matrix4x4f& out) { return InvertGaussJordan(source, out); }
    static bool Invert_Affine(const Matrix4x4f& source, Matrix4x4f& out) { return InvertAffineTransform(source, out); }
    bool Invert_Full();
    bool Invert_Affine();

    // 0 no scale, 1 uniform scale, 2 non-uniform scale.
    int ClassifyScale(float epsilon) const;

    Matrix4x4f& SetTranslate(const Vector3f& v);
    Matrix4x4f& SetScale(const Vector3f& v);
    Matrix4x4f& ScaleColumns(const Vector3f& v);
    Matrix4x4f& Translate(const Vector3f& v);
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    Matrix4x4f& SetInverseTR(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
    {
        return SetInverseTR(position, rotation);
    }

    // Note the argument order: top edge before bottom edge.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float nearPlane, float farPlane);
    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
    Matrix4x4f& SetPerspectiveFromCotangent(float cotangent, float nearPlane, float farPlane);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float nearPlane, float farPlane)
    {
        return SetPerspectiveFromCotangent(cotangent, nearPlane, farPlane);
    }
    // Note the argument order: bottom edge before top edge.
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    Matrix4x4f& SetDepthRange(float previousNear, float nearPlane, float farPlane);

    bool IsAffine() const { return m_Data[3] == 0.0f && m_Data[7] == 0.0f && m_Data[11] == 0.0f && m_Data[15] == 1.0f; }

    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetAxis(int i) const { return Vector3f(m_Data[i * 4], m_Data[i * 4 + 1], m_Data[i * 4 + 2]); }
    void SetPosition(const Vector3f& p)
    {
        m_Data[12] = p.x;
        m_Data[13] = p.y;
        m_Data[14] = p.z;
    }

    // M * (v, 1) without a divide by w.
    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    // Upper 3x3 * v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    // M * (v, 1) divided by w; false (and a zero point) when |w| <= 1e-7.
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const;

    static const Matrix4x4f identity;
};

// The engine-wide 64-byte matrix copy.
void CopyMatrix4x4(const float* source, float* destination);
inline void CopyMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination)
{
    CopyMatrix4x4(source.m_Data, destination.m_Data);
}
// out = a * b (out may alias neither).
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// out = a * b reading only the upper 3x4 of each; out's bottom row is (0, 0, 0, 1).
void MultiplyAffine(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
bool MatricesNearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);
// Strides are in bytes; nothing happens for count <= 0.
void TransformDirections(const Matrix4x4f& m, const Vector3f* input, int inputStride, Vector3f* output,
                         int outputStride, int count);
void TransformPositions(const Matrix4x4f& m, const Vector3f* input, int inputStride, Vector3f* output, int outputStride,
                        int count);
