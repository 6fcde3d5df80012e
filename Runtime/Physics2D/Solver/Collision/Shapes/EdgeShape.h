#pragma once
#include "Runtime/Physics2D/Solver/Collision/Shapes/Shape.h"

// A segment m_vertex1-m_vertex2 with optional ghost neighbours (m_vertex0 before, m_vertex3
// after) that keep sliding shapes from catching on inner corners. An edge whose radius exceeds
// the contact offset is rounded: point tests and ray casts see a capsule.
class b2EdgeShape : public b2Shape
{
  public:
    b2EdgeShape() : b2Shape(e_edge, b2_polygonRadius) {}

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    // A thin edge reports fractions along the whole ray, beyond maxFraction too.
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                 int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool withRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetAABBRadius() const override { return b2RoundedAABBRadius(m_radius); }

    b2Vec2 m_vertex1, m_vertex2;
    b2Vec2 m_vertex0, m_vertex3;
    bool m_hasVertex0 = false;
    bool m_hasVertex3 = false;
};

// A thin segment c-d crossed by a ray, in the segment's coordinates.
bool b2RayCastSegmentCrossing(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                              const b2Vec2& c, const b2Vec2& d);
