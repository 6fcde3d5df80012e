#pragma once
#include "Runtime/Physics2D/Solver/Collision/Shapes/Shape.h"

// A segment m_p1-m_p2 with end caps of m_radius. New capsules have the contact offset as radius.
class b2CapsuleShape : public b2Shape
{
  public:
    b2CapsuleShape() : b2Shape(e_capsule, b2_polygonRadius) {}

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    // A ray that starts inside misses.
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                 int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool withRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetAABBRadius() const override { return m_radius; }

    b2Vec2 m_p1, m_p2;
};
