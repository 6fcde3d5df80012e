/*
 * An edge borrows a temporary capsule for point tests and for ray casts when it is rounded. A thin
 * edge is cast against as a bare line through b2RayCastSegmentCrossing. Bounds take their margin
 * from GetAABBRadius, and the edge has no mass.
 */
#include "Runtime/Physics2D/Solver/Collision/Shapes/EdgeShape.h"

#include "Runtime/Physics2D/Solver/Collision/Shapes/CapsuleShape.h"

#include <new>

static_assert(sizeof(b2EdgeShape) == 56);

b2Shape* b2EdgeShape::Clone(b2BlockAllocator* allocator) const
{
    return new (allocator->Allocate(sizeof(b2EdgeShape))) b2EdgeShape(*this);
}

bool b2EdgeShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    b2CapsuleShape capsule;
    capsule.m_p1 = m_vertex1;
    capsule.m_p2 = m_vertex2;
    capsule.m_radius = m_radius;
    return capsule.TestPoint(xf, p);
}

bool b2RayCastSegmentCrossing(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                              const b2Vec2& c, const b2Vec2& d)
{
    const b2Vec2 a = b2MulT(xf, input.p1);
    const b2Vec2 b = b2MulT(xf, input.p2);
    // Signed areas: the ray's ends on either side of the segment, the segment's ends on either
    // side of the ray.
    const float a1 = b2Cross(a - d, b - d);
    const float a2 = b2Cross(a - c, b - c);
    // A product of 0 passes, so a ray through an end point of the segment can still hit.
    if (a1 * a2 > 0.0f)
        return false;
    const float a3 = b2Cross(c - a, d - a);
    const float a4 = a3 + a2 - a1;
    // Also refuses a ray that starts or ends on the segment's line or runs parallel to it. Past
    // this, a3 and a4 have opposite signs and the division below is not by 0. For c = (0, 0), d =
    // (2, 0) and a ray from (1, 1) to (1, -3), a3 = 2 and a4 = -6 give the fraction 0.25.
    if (!(a3 * a4 < 0.0f))
        return false;
    output->fraction = a3 / (a3 - a4);
    b2Vec2 normal(d.y - c.y, -(d.x - c.x));
    normal.Normalize();
    // The normal is turned to face the ray's start, so both sides can be hit.
    if (b2Dot(normal, c - a) > 0.0f)
        normal = -normal;
    output->normal = b2Mul(xf.q, normal);
    return true;
}

bool b2EdgeShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t) const
{
    if (m_radius <= b2_polygonRadius)
        return b2RayCastSegmentCrossing(output, input, xf, m_vertex1, m_vertex2);
    b2CapsuleShape capsule;
    capsule.m_p1 = m_vertex1;
    capsule.m_p2 = m_vertex2;
    capsule.m_radius = m_radius - b2_polygonRadius;
    return capsule.RayCast(output, input, xf, 0);
}

void b2EdgeShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t, bool withRadius) const
{
    const b2Vec2 v1 = b2Mul(xf, m_vertex1);
    const b2Vec2 v2 = b2Mul(xf, m_vertex2);
    const float margin = withRadius ? GetAABBRadius() : 0.0f;
    const b2Vec2 r(margin, margin);
    aabb->lowerBound = b2Min(v1, v2) - r;
    aabb->upperBound = b2Max(v1, v2) + r;
}

void b2EdgeShape::ComputeMass(b2MassData* massData, float) const
{
    massData->mass = 0.0f;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = 0.0f;
    massData->area = 0.0f;
}
