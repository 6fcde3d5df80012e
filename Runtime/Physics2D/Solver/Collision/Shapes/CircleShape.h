/*
 * Declares the circle shape, which has one child and uses m_radius whole in its tests, bounds and
 * mass.
 */
#pragma once
#include "Runtime/Physics2D/Solver/Collision/Shapes/Shape.h"

// A disc of m_radius around m_p. New circles have radius 0 (no contact-offset default).
class b2CircleShape : public b2Shape
{
  public:
    // Until a radius is set, area and mass come out as 0.
    b2CircleShape() : b2Shape(e_circle, 0.0f) {}

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                 int32_t childIndex) const override;
    // The disc's full extent is returned whether withRadius is set or not.
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool withRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetAABBRadius() const override { return m_radius; }

    b2Vec2 m_p;
};
