#pragma once
// Plain geometric value types shared by culling, shadows, physics, particles and the UI canvas.
#include "Runtime/Core/Math/Vector3.h"

// Centre and extents (half sizes).
class AABB
{
  public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    static constexpr AABB Zero() { return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }
};

class MinMaxAABB
{
  public:
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB() = default;
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& a) : m_Min(a.GetMin()), m_Max(a.GetMax()) {}

    // An inverted box that any Encapsulate turns into a point.
    void Init()
    {
        m_Min = Vector3f(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
        m_Max = -m_Min;
    }
    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
};

// A point p is in front when Dot(normal, p) + distance >= 0.
class Plane
{
  public:
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

// Direction not necessarily of unit length.
class Ray
{
  public:
    Vector3f m_Origin;
    Vector3f m_Direction;

    Ray() = default;
    constexpr Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}
    Vector3f GetPoint(float t) const { return m_Origin + m_Direction * t; }
};

class Sphere
{
  public:
    Vector3f m_Center;
    float m_Radius;

    Sphere() = default;
    constexpr Sphere(const Vector3f& center, float radius) : m_Center(center), m_Radius(radius) {}
};
