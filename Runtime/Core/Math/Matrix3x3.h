#pragma once
// 3x3 float matrix, column-major: element (row r, column c) at index r + 3c.
#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
  public:
    float m_Data[9];

    Matrix3x3f() = default;
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                         float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }
    explicit Matrix3x3f(const Matrix4x4f& m) { FromMatrix4x4(m); }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // Inverse through the general 4x4 inversion; false (and all zeros) when singular.
    bool Invert();
    // Invert, then transpose; the transpose happens even when the inversion failed.
    bool InvertTranspose();
    Matrix3x3f& Transpose();
    // this = this * other
    Matrix3x3f& Multiply(const Matrix3x3f& other);
    Matrix3x3f& SetAxisAngle(const Vector3f& unitAxis, float radians);
    Matrix3x3f& SetFromToRotation(const Vector3f& unitFrom, const Vector3f& unitTo);

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f GetColumn(int c) const { return Vector3f(m_Data[c * 3], m_Data[c * 3 + 1], m_Data[c * 3 + 2]); }

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

// Orthonormal basis with z along view. False and identity for a degenerate view or up; false
// with out untouched when the result is not orthonormal.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out);
