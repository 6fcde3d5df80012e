#pragma once
#include "Runtime/Physics2D/Solver/Collision/Shapes/Shape.h"

// A convex polygon of up to 8 counter-clockwise vertices with outward unit normals (normal i
// belongs to the edge from vertex i to vertex i + 1, the last closing to vertex 0). A polygon
// whose radius exceeds the contact offset is rounded: point tests and ray casts see its edges as
// capsules of the radius beyond the offset.
class b2PolygonShape : public b2Shape
{
  public:
    b2PolygonShape() : b2Shape(e_polygon, b2_polygonRadius) {}

    // The two-vertex polygon of a capsule, thick edge or chain segment (radius untouched).
    void SetAsSegment(const b2Vec2& a, const b2Vec2& b);
    // A polygon of 3..8 points as given: false (the polygon unchanged) for other counts, points
    // that are not finite, closer together than the linear slop, clockwise or not strictly convex.
    // The radius is untouched.
    bool SetConvex(const b2Vec2* points, int32_t count);

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                 int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool withRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetAABBRadius() const override { return b2RoundedAABBRadius(m_radius); }

    b2Vec2 m_centroid;
    b2Vec2 m_vertices[b2_maxPolygonVertices];
    b2Vec2 m_normals[b2_maxPolygonVertices];
    int32_t m_count = 0;
};
