/*
 * A circle is tested and cast against in world coordinates, where only its centre needs
 * transforming. Bounds and mass follow directly from m_p and m_radius.
 */
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"

#include <new>

static_assert(sizeof(b2CircleShape) == 24);

b2Shape* b2CircleShape::Clone(b2BlockAllocator* allocator) const
{
    return new (allocator->Allocate(sizeof(b2CircleShape))) b2CircleShape(*this);
}

bool b2CircleShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    const b2Vec2 d = p - b2Mul(xf, m_p);
    return b2Dot(d, d) <= m_radius * m_radius;
}

bool b2CircleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t) const
{
    const b2Vec2 d = input.p2 - input.p1;
    const float rr = b2Dot(d, d);
    if (rr < b2_epsilon)
        return false;
    const b2Vec2 s = input.p1 - b2Mul(xf, m_p);
    const float c = b2Dot(s, d);
    // Quarter discriminant of |s + t d| = m_radius. With s = (-3, 0), d = (10, 0) and radius 1, c
    // is -30 and sigma 900 - 100 * 8 = 100, so a = 20 and the fraction is 0.2.
    const float sigma = c * c - rr * (b2Dot(s, s) - m_radius * m_radius);
    if (sigma < 0.0f)
        return false;
    const float a = -(c + std::sqrt(sigma));
    // A start inside the circle makes a negative and so misses.
    if (a < 0.0f || a > input.maxFraction * rr)
        return false;
    output->fraction = a / rr;
    output->normal = s + output->fraction * d;
    output->normal.Normalize();
    return true;
}

void b2CircleShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t, bool) const
{
    const b2Vec2 center = b2Mul(xf, m_p);
    aabb->lowerBound.Set(center.x - m_radius, center.y - m_radius);
    aabb->upperBound.Set(center.x + m_radius, center.y + m_radius);
}

void b2CircleShape::ComputeMass(b2MassData* massData, float density) const
{
    massData->area = b2_pi * m_radius * m_radius;
    massData->mass = density * massData->area;
    massData->center = m_p;
    // Disc inertia about its centre, moved to the shape origin by the m_p term.
    massData->I = massData->mass * (0.5f * m_radius * m_radius + b2Dot(m_p, m_p));
}
