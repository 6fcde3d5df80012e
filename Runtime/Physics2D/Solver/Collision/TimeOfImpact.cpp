/*
 * Finds when two moving convex shapes first come within a target distance, by advancing t1 from 0
 * without stepping over the contact. Each outer step runs b2Distance at t1, and the simplex it
 * leaves in the cache fixes a separating axis. The inner loop starts at tMax and pulls t2 back
 * until the deepest vertices along that axis are at the target. t1 then moves to t2 and a new axis
 * is chosen. The search ends as overlapped, touching, separated or failed.
 */
#include "Runtime/Physics2D/Solver/Collision/TimeOfImpact.h"

#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

#include <cmath>

namespace
{
// The separation of the two shapes along an axis fixed by the simplex at the start of an
// advancement step: between two points, or from a face of A or of B.
struct b2SeparationFunction
{
    enum Type : int32_t
    {
        e_points = 0,
        e_faceA = 1,
        e_faceB = 2
    };

    // The cache must hold the simplex b2Distance found at this same t1, since its indices choose
    // the axis. The proxies are kept by pointer and must outlive this object; the sweeps are
    // copied.
    void Initialize(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Sweep& sweepA,
                    const b2DistanceProxy* proxyB, const b2Sweep& sweepB, float t1)
    {
        m_proxyA = proxyA;
        m_proxyB = proxyB;
        m_sweepA = sweepA;
        m_sweepB = sweepB;

        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t1);
        m_sweepB.GetTransform(&xfB, t1);

        if (cache->count == 1)
        {
            m_type = e_points;
            const b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(cache->indexA[0]));
            const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(cache->indexB[0]));
            // Not a zero vector here: b2TimeOfImpact has already returned for shapes closer than
            // the target.
            m_axis = pointB - pointA;
            m_axis.Normalize();
            m_localPoint.SetZero();
            return;
        }

        // The same vertex of A twice means that A touches the simplex with one point and B with an
        // edge, so the axis is the normal of B's edge.
        if (cache->indexA[0] == cache->indexA[1])
        {
            m_type = e_faceB;
            const b2Vec2 localPointB1 = proxyB->GetVertex(cache->indexB[0]);
            const b2Vec2 localPointB2 = proxyB->GetVertex(cache->indexB[1]);
            m_axis = b2Cross(localPointB2 - localPointB1, 1.0f);
            m_axis.Normalize();
            const b2Vec2 normal = b2Mul(xfB.q, m_axis);
            m_localPoint = 0.5f * (localPointB1 + localPointB2);
            const b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            const b2Vec2 pointA = b2Mul(xfA, proxyA->GetVertex(cache->indexA[0]));
            // The perpendicular may point either way; it is flipped so that A's vertex starts on
            // its positive side.
            if (b2Dot(pointA - pointB, normal) < 0.0f)
                m_axis = -m_axis;
            return;
        }

        m_type = e_faceA;
        const b2Vec2 localPointA1 = m_proxyA->GetVertex(cache->indexA[0]);
        const b2Vec2 localPointA2 = m_proxyA->GetVertex(cache->indexA[1]);
        m_axis = b2Cross(localPointA2 - localPointA1, 1.0f);
        m_axis.Normalize();
        const b2Vec2 normal = b2Mul(xfA.q, m_axis);
        m_localPoint = 0.5f * (localPointA1 + localPointA2);
        const b2Vec2 pointA = b2Mul(xfA, m_localPoint);
        const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(cache->indexB[0]));
        if (b2Dot(pointB - pointA, normal) < 0.0f)
            m_axis = -m_axis;
    }

    // Picks the vertices that reach farthest towards the other shape at time t and returns their
    // separation along the axis. A negative result means overlap along this axis. The indices are
    // handed to Evaluate, with -1 standing for the side that supplies the face.
    float FindMinSeparation(int32_t* indexA, int32_t* indexB, float t) const
    {
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);

        switch (m_type)
        {
        case e_points:
        {
            *indexA = m_proxyA->GetSupport(b2MulT(xfA.q, m_axis));
            *indexB = m_proxyB->GetSupport(b2MulT(xfB.q, -m_axis));
            const b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(*indexA));
            const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(*indexB));
            return b2Dot(pointB - pointA, m_axis);
        }
        case e_faceA:
        {
            const b2Vec2 normal = b2Mul(xfA.q, m_axis);
            const b2Vec2 pointA = b2Mul(xfA, m_localPoint);
            *indexA = -1;
            *indexB = m_proxyB->GetSupport(b2MulT(xfB.q, -normal));
            const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(*indexB));
            return b2Dot(pointB - pointA, normal);
        }
        default:
        {
            const b2Vec2 normal = b2Mul(xfB.q, m_axis);
            const b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            *indexB = -1;
            *indexA = m_proxyA->GetSupport(b2MulT(xfA.q, -normal));
            const b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(*indexA));
            return b2Dot(pointA - pointB, normal);
        }
        }
    }

    // Measures like FindMinSeparation but with the vertices held fixed. The root search needs
    // this, because choosing new vertices at each time would change the function it is solving.
    float Evaluate(int32_t indexA, int32_t indexB, float t) const
    {
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);

        switch (m_type)
        {
        case e_points:
        {
            const b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
            const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
            return b2Dot(pointB - pointA, m_axis);
        }
        case e_faceA:
        {
            const b2Vec2 normal = b2Mul(xfA.q, m_axis);
            const b2Vec2 pointA = b2Mul(xfA, m_localPoint);
            const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
            return b2Dot(pointB - pointA, normal);
        }
        default:
        {
            const b2Vec2 normal = b2Mul(xfB.q, m_axis);
            const b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            const b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
            return b2Dot(pointA - pointB, normal);
        }
        }
    }

    const b2DistanceProxy* m_proxyA = nullptr;
    const b2DistanceProxy* m_proxyB = nullptr;
    b2Sweep m_sweepA, m_sweepB;
    Type m_type = e_points;
    // Middle of the face in its owner's coordinates; zero and unread for e_points.
    b2Vec2 m_localPoint;
    // Unit axis: in world coordinates for e_points, otherwise in the coordinates of the face's
    // owner, so that it turns with that body.
    b2Vec2 m_axis;
};
} // namespace

void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input)
{
    output->state = b2TOIOutput::e_unknown;
    output->t = input->tMax;

    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;
    // A shape without vertices can't be hit, so the whole interval counts as free.
    if (proxyA->m_count <= 0 || proxyB->m_count <= 0 || proxyA->m_vertices == nullptr || proxyB->m_vertices == nullptr)
    {
        output->state = b2TOIOutput::e_separated;
        return;
    }

    b2Sweep sweepA = input->sweepA;
    b2Sweep sweepB = input->sweepB;
    sweepA.Normalize();
    sweepB.Normalize();

    const float tMax = input->tMax;
    const float totalRadius = proxyA->m_radius + proxyB->m_radius;
    // The target lies three slops inside the summed radii, so that the rounded skins already
    // overlap a little at the reported time, but is at least one slop. A total radius of 10 slops
    // gives 7, and one of 2 slops gives 1.
    const float target = b2Max(b2_linearSlop, totalRadius - 3.0f * b2_linearSlop);
    const float tolerance = 0.25f * b2_linearSlop;

    float t1 = 0.0f;
    constexpr int32_t kMaxIterations = 20;
    int32_t iter = 0;

    // Lives outside the loop, so that each distance query can start from the simplex of the
    // previous step.
    b2SimplexCache cache;
    b2DistanceInput distanceInput;
    distanceInput.proxyA = input->proxyA;
    distanceInput.proxyB = input->proxyB;
    // Distances are between the unrounded shapes, since the target already accounts for the radii.
    distanceInput.useRadii = false;

    for (;;)
    {
        b2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);

        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        b2DistanceOutput distanceOutput;
        b2Distance(&distanceOutput, &cache, &distanceInput);

        if (distanceOutput.distance <= 0.0f)
        {
            output->state = b2TOIOutput::e_overlapped;
            // Overlap reports 0 whatever t1 has reached.
            output->t = 0.0f;
            break;
        }
        if (distanceOutput.distance < target + tolerance)
        {
            output->state = b2TOIOutput::e_touching;
            output->t = t1;
            break;
        }

        b2SeparationFunction fcn;
        fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);

        bool done = false;
        float t2 = tMax;
        int32_t pushBackIter = 0;
        for (;;)
        {
            int32_t indexA, indexB;
            float s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);

            // Even the deepest vertices are still apart along this axis at t2, which is tMax on
            // the first pass.
            if (s2 > target + tolerance)
            {
                output->state = b2TOIOutput::e_separated;
                output->t = tMax;
                done = true;
                break;
            }
            // At t2 no vertex is deeper than the target allows, so t1 can advance there and the
            // outer loop picks a new axis.
            if (s2 > target - tolerance)
            {
                t1 = t2;
                break;
            }

            float s1 = fcn.Evaluate(indexA, indexB, t1);
            // This pair is already too close at t1, so there is no crossing between t1 and t2 to
            // search for.
            if (s1 < target - tolerance)
            {
                output->state = b2TOIOutput::e_failed;
                output->t = t1;
                done = true;
                break;
            }
            if (s1 <= target + tolerance)
            {
                output->state = b2TOIOutput::e_touching;
                output->t = t1;
                done = true;
                break;
            }

            // Mixed bisection and secant steps on s(t) = target.
            int32_t rootIterCount = 0;
            // From here on s1 is above the target and s2 below it. Each step replaces the end on
            // its own side, so the crossing stays between a1 and a2 and s2 - s1 is never 0.
            float a1 = t1, a2 = t2;
            for (;;)
            {
                float t;
                // Even counts bisect and odd ones use the secant. With times 0 and 1, separations
                // 5 and 1 and target 2, bisection tries 0.5, where the secant would give 0.75.
                if (rootIterCount & 1)
                    t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
                else
                    t = 0.5f * (a1 + a2);
                ++rootIterCount;

                const float s = fcn.Evaluate(indexA, indexB, t);
                if (std::fabs(s - target) < tolerance)
                {
                    t2 = t;
                    break;
                }
                if (s > target)
                {
                    a1 = t;
                    s1 = s;
                }
                else
                {
                    a2 = t;
                    s2 = s;
                }
                // Giving up leaves t2 where it was.
                if (rootIterCount == 50)
                    break;
            }

            ++pushBackIter;
            // Another vertex may be deepest at the new t2, so the check repeats, but only this
            // many times. Leaving here keeps t1, and the outer loop tries again from the same
            // time.
            if (pushBackIter == b2_maxPolygonVertices)
                break;
        }

        ++iter;
        if (done)
            break;
        // The iteration limit reports the last t1 reached as a failure.
        if (iter == kMaxIterations)
        {
            output->state = b2TOIOutput::e_failed;
            output->t = t1;
            break;
        }
    }
}
