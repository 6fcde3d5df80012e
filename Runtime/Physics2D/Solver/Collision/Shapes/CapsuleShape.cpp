/*
 * Point tests and ray casts on a capsule come down to distances from its core segment. TestPoint
 * works in shape coordinates, while RayCast moves the segment into world coordinates, since the
 * ray is given there. RayCast first rules out a start inside, then tries the straight side facing
 * the start, and last the two end circles. Bounds and mass are computed from the same two end
 * points and m_radius.
 */
#include "Runtime/Physics2D/Solver/Collision/Shapes/CapsuleShape.h"

#include <new>

// Clone allocates exactly this size, so a new field has to be matched here.
static_assert(sizeof(b2CapsuleShape) == 32);

b2Shape* b2CapsuleShape::Clone(b2BlockAllocator* allocator) const
{
    return new (allocator->Allocate(sizeof(b2CapsuleShape))) b2CapsuleShape(*this);
}

bool b2CapsuleShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    const b2Vec2 local = b2MulT(xf, p);
    return b2DistanceSquared(b2ClosestPointOnSegment(local, m_p1, m_p2), local) <= m_radius * m_radius;
}

bool b2CapsuleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t) const
{
    if (TestPoint(xf, input.p1))
        return false;

    const b2Vec2 w1 = b2Mul(xf, m_p1);
    const b2Vec2 w2 = b2Mul(xf, m_p2);
    const b2Vec2 e = w2 - w1;
    const float cr = b2Cross(e, w1 - input.p1);
    const float ee = b2Dot(e, e);
    // A start farther than the radius from the capsule's line may hit the side facing it.
    if (ee * m_radius * m_radius < cr * cr)
    {
        // The test above also keeps a zero-length segment out, so ee is not 0 here. n points right
        // of w1-w2 with length m_radius; for a start on the left the offset is negated and the
        // ends swapped, because the helper only sees a segment from its right.
        const float k = m_radius / std::sqrt(ee);
        const b2Vec2 n(e.y * k, -e.x * k);
        const bool hit = cr >= 0.0f ? b2RayCastOneSidedSegment(output, input, w1 + n, w2 + n)
                                    : b2RayCastOneSidedSegment(output, input, w2 - n, w1 - n);
        if (hit)
            return true;
    }

    const b2Vec2 d = input.p2 - input.p1;
    const float rr = b2Dot(d, d);
    if (rr < b2_epsilon)
        return false;
    // The loop returns its first hit, so the end nearer the start goes first.
    const bool secondNearer = b2DistanceSquared(w2, input.p1) < b2DistanceSquared(w1, input.p1);
    const b2Vec2 caps[2] = {secondNearer ? w2 : w1, secondNearer ? w1 : w2};
    for (const b2Vec2& center : caps)
    {
        const b2Vec2 s = input.p1 - center;
        const float c = b2Dot(d, s);
        const float sigma = c * c - rr * (b2Dot(s, s) - m_radius * m_radius);
        if (sigma < 0.0f)
            continue;
        // The smaller root is where the ray enters the circle; it stays scaled by rr until the
        // range check passes.
        const float a = -(c + std::sqrt(sigma));
        if (a < 0.0f || a > input.maxFraction * rr)
            continue;
        output->fraction = a / rr;
        output->normal = s + output->fraction * d;
        output->normal.Normalize();
        return true;
    }
    return false;
}

void b2CapsuleShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t, bool) const
{
    const b2Vec2 w1 = b2Mul(xf, m_p1);
    const b2Vec2 w2 = b2Mul(xf, m_p2);
    const b2Vec2 r(m_radius, m_radius);
    aabb->lowerBound = b2Min(w1, w2) - r;
    aabb->upperBound = b2Max(w1, w2) + r;
}

void b2CapsuleShape::ComputeMass(b2MassData* massData, float density) const
{
    const float length = b2Distance(m_p1, m_p2);
    const float rectArea = 2.0f * m_radius * length;
    const float circleArea = b2_pi * m_radius * m_radius;
    const float rectMass = density * rectArea;
    const float circleMass = density * circleArea;
    massData->mass = rectMass + circleMass;
    massData->area = rectArea + circleArea;
    massData->center = 0.5f * (m_p1 + m_p2);
    const float ll = length * length;
    const float rr = m_radius * m_radius;
    // The last term moves the inertia from the centre of mass to the shape origin.
    massData->I = rectMass * (ll + 4.0f * rr) / 12.0f + circleMass * (0.25f * ll + 0.5f * rr) +
                  massData->mass * b2Dot(massData->center, massData->center);
}
