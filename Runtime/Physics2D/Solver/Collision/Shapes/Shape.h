#pragma once
// The shape base: every shape answers point tests, ray casts, bounds and mass in its own
// coordinates placed by a body transform. Shapes live in a world's block allocator: Clone copies
// one into it, and freeing runs the destructor and returns sizeof the concrete class.
#include "Runtime/Physics2D/Solver/Common/BlockAllocator.h"
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"

#include <cstdint>

struct b2MassData
{
    float mass = 0.0f;
    // Centre of mass in shape coordinates.
    b2Vec2 center;
    // Rotational inertia about the shape origin.
    float I = 0.0f;
    float area = 0.0f;
};

// The ray p1 + t (p2 - p1), 0 <= t <= maxFraction, in world coordinates.
struct b2RayCastInput
{
    b2Vec2 p1, p2;
    float maxFraction = 1.0f;
};

struct b2RayCastOutput
{
    b2Vec2 normal;
    float fraction = 0.0f;
};

class b2Shape
{
  public:
    // The numbers index the contact registry and pick the block size when a shape is freed.
    enum Type : int32_t
    {
        e_circle = 0,
        e_edge = 1,
        e_polygon = 2,
        e_chain = 3,
        e_capsule = 4,
        e_typeCount = 5
    };

    virtual ~b2Shape() {}
    virtual b2Shape* Clone(b2BlockAllocator* allocator) const = 0;
    virtual int32_t GetChildCount() const = 0;
    // p is a world point.
    virtual bool TestPoint(const b2Transform& xf, const b2Vec2& p) const = 0;
    virtual bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                         int32_t childIndex) const = 0;
    virtual void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool withRadius) const = 0;
    virtual void ComputeMass(b2MassData* massData, float density) const = 0;
    // The margin ComputeAABB adds when withRadius is set.
    virtual float GetAABBRadius() const = 0;

    Type GetType() const { return m_type; }

    Type m_type;
    float m_radius;

  protected:
    b2Shape(Type type, float radius) : m_type(type), m_radius(radius) {}
    b2Shape(const b2Shape&) = default;
    b2Shape& operator=(const b2Shape&) = default;
};

// The point of segment a-b closest to p (a for a segment shorter than epsilon).
b2Vec2 b2ClosestPointOnSegment(const b2Vec2& p, const b2Vec2& a, const b2Vec2& b);

// A ray against the segment a-b seen from its right-hand side only (world coordinates).
bool b2RayCastOneSidedSegment(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& a, const b2Vec2& b);

// The margin of shapes whose radius may exceed the contact offset: a thin shape's whole radius,
// a rounded shape's radius beyond the contact offset.
inline float b2RoundedAABBRadius(float radius)
{
    return radius <= b2_polygonRadius ? radius : radius - b2_polygonRadius;
}
