#pragma once
// The engine's value types as script fields hold them, and the serialization callback interface.
// The structs' layouts are the engine's own (a Vector3 is three floats, a Matrix4x4 sixteen in
// column order): the field serialization reads and writes them in place.
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine
{
struct Vector2
{
    QV_STRUCT(Vector2)
    float x, y;
};
struct Vector3
{
    QV_STRUCT(Vector3)
    float x, y, z;
};
struct Vector4
{
    QV_STRUCT(Vector4)
    float x, y, z, w;
};
struct Quaternion
{
    QV_STRUCT(Quaternion)
    float x, y, z, w;
};
struct Color
{
    QV_STRUCT(Color)
    float r, g, b, a;
};
struct Color32
{
    QV_STRUCT(Color32)
    uint8_t r, g, b, a;
};
struct Rect
{
    QV_STRUCT(Rect)
    float m_XMin, m_YMin, m_Width, m_Height;
};
struct Bounds
{
    QV_STRUCT(Bounds)
    Vector3 m_Center;
    Vector3 m_Extents;
};
// Column-major: element (row r, column c) is m[c * 4 + r].
struct Matrix4x4
{
    QV_STRUCT(Matrix4x4)
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
};
struct LayerMask
{
    QV_STRUCT(LayerMask)
    int32_t m_Mask;
};
struct PropertyName
{
    QV_STRUCT(PropertyName)
    int32_t id;
};

// Classes whose serialized fields need work before they are written or after they were read.
class ISerializationCallbackReceiver
{
    QV_INTERFACE(ISerializationCallbackReceiver)
  public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;

  protected:
    ~ISerializationCallbackReceiver() = default;
};
} // namespace TarvoEngine
