/*
 * Two segment helpers: the closest point serves the capsule and rounded polygon point tests, and
 * the one-sided cast serves the sides of a capsule.
 */
#include "Runtime/Physics2D/Solver/Collision/Shapes/Shape.h"

b2Vec2 b2ClosestPointOnSegment(const b2Vec2& p, const b2Vec2& a, const b2Vec2& b)
{
    const b2Vec2 e = b - a;
    const float ee = b2Dot(e, e);
    if (ee < b2_epsilonSquared)
        return a;
    float t = b2Dot(p - a, e) / ee;
    t = b2Min(t, 1.0f);
    t = b2Max(t, 0.0f);
    return a + t * e;
}

bool b2RayCastOneSidedSegment(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& a, const b2Vec2& b)
{
    constexpr float kSlop = 1.1920929e-5f;
    const b2Vec2 d = input.p2 - input.p1;
    const b2Vec2 e = b - a;
    const float den = b2Cross(d, e);
    // den is the ray's direction along the right normal, so rays leaving or running parallel are
    // refused.
    if (!(den < -kSlop))
        return false;
    const b2Vec2 rightNormal(e.y, -e.x);
    const float num = b2Dot(input.p1 - a, rightNormal);
    if (num < 0.0f || num > input.maxFraction * -den)
        return false;
    const float mu = d.y * (input.p1.x - a.x) - d.x * (input.p1.y - a.y);
    // mu / -den is the position along a-b, allowed slightly past both ends.
    if (mu < den * kSlop || mu > -den * 1.0000119f)
        return false;
    b2Vec2 normal = rightNormal;
    normal.Normalize();
    output->normal = normal;
    output->fraction = num / -den;
    return true;
}
