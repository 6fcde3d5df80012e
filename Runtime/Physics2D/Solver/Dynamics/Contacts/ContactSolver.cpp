/*
 * Keeps touching bodies from moving into each other by applying impulses, one contact after
 * another, to shared velocity and position arrays indexed by island index. The constructor copies
 * masses, manifold data and old impulses into two constraint arrays. InitializeVelocityConstraints
 * must then run before WarmStart and SolveVelocityConstraints, which use the normals, arms and
 * masses it computes. StoreImpulses writes the totals back to the manifolds, where a later solver
 * can pick them up. The position passes use only their own constraints and the current positions,
 * and push overlapping bodies apart without touching velocities.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/ContactSolver.h"

#include "Runtime/Physics2D/Solver/Common/StackAllocator.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"

namespace
{
// Beyond this condition number the two-point block is solved as one point.
constexpr float kMaxConditionNumber = 1000.0f;

// Positions track the centre of mass, while shapes are placed relative to the body origin, so the
// rotated local centre is subtracted. With centre (5, 3), angle 0 and local centre (1, 0), the
// origin is (4, 3). The rotation must be set first because the next line uses it.
b2Transform TransformAt(const b2Position& position, const b2Vec2& localCenter)
{
    b2Transform xf;
    xf.q.Set(position.a);
    xf.p = position.c - b2Mul(xf.q, localCenter);
    return xf;
}
} // namespace

// Every body's m_islandIndex must already be assigned, and the arrays in def must outlive the
// solver, which keeps only pointers to them.
b2ContactSolver::b2ContactSolver(const b2ContactSolverDef* def)
{
    m_step = def->step;
    m_allocator = def->allocator;
    m_count = def->count;
    // Both arrays are raw memory and no constructors run, so each field must be assigned before it
    // is read. The allocator works as a stack, which ties the order here to the order of frees in
    // the destructor.
    m_positionConstraints = static_cast<b2ContactPositionConstraint*>(
        m_allocator->Allocate(m_count * static_cast<int32_t>(sizeof(b2ContactPositionConstraint))));
    m_velocityConstraints = static_cast<b2ContactVelocityConstraint*>(
        m_allocator->Allocate(m_count * static_cast<int32_t>(sizeof(b2ContactVelocityConstraint))));
    m_positions = def->positions;
    m_velocities = def->velocities;
    m_contacts = def->contacts;

    for (int32_t i = 0; i < m_count; ++i)
    {
        b2Contact* contact = m_contacts[i];
        b2Body* bodyA = contact->m_fixtureA->m_body;
        b2Body* bodyB = contact->m_fixtureB->m_body;
        const b2Manifold* manifold = contact->GetManifold();
        int32_t pointCount = manifold->pointCount;

        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        vc->friction = contact->m_friction;
        vc->restitution = contact->m_restitution;
        vc->tangentSpeed = contact->m_tangentSpeed;
        vc->indexA = bodyA->m_islandIndex;
        vc->indexB = bodyB->m_islandIndex;
        vc->invMassA = bodyA->m_invMass;
        vc->invMassB = bodyB->m_invMass;
        vc->invIA = bodyA->m_invI;
        vc->invIB = bodyB->m_invI;
        vc->contactIndex = i;
        vc->pointCount = pointCount;
        // These stay zero unless InitializeVelocityConstraints finds two well-conditioned points.
        vc->K.SetZero();
        vc->normalMass.SetZero();

        b2ContactPositionConstraint* pc = m_positionConstraints + i;
        pc->indexA = bodyA->m_islandIndex;
        pc->indexB = bodyB->m_islandIndex;
        pc->invMassA = bodyA->m_invMass;
        pc->invMassB = bodyB->m_invMass;
        pc->localCenterA = bodyA->m_sweep.localCenter;
        pc->localCenterB = bodyB->m_sweep.localCenter;
        pc->invIA = bodyA->m_invI;
        pc->invIB = bodyB->m_invI;
        // What localNormal and localPoint mean, and which body's frame they are in, depends on the
        // manifold type. b2PositionSolverManifold::Initialize decodes them.
        pc->localNormal = manifold->localNormal;
        pc->localPoint = manifold->localPoint;
        // Kept apart from the velocity constraint's count, which may later drop to 1. The position
        // pass still corrects both points.
        pc->pointCount = pointCount;
        pc->radiusA = contact->m_radiusA;
        pc->radiusB = contact->m_radiusB;
        pc->type = manifold->type;

        for (int32_t j = 0; j < pointCount; ++j)
        {
            const b2ManifoldPoint* cp = manifold->points + j;
            b2VelocityConstraintPoint* vcp = vc->points + j;
            if (m_step.warmStarting)
            {
                // An impulse grows with the length of the step, so the old total is scaled by the
                // step ratio: 2.0 stored with a ratio of 0.5 starts at 1.0.
                vcp->normalImpulse = m_step.dtRatio * cp->normalImpulse;
                vcp->tangentImpulse = m_step.dtRatio * cp->tangentImpulse;
            }
            else
            {
                vcp->normalImpulse = 0.0f;
                vcp->tangentImpulse = 0.0f;
            }
            vcp->rA.SetZero();
            vcp->rB.SetZero();
            vcp->normalMass = 0.0f;
            vcp->tangentMass = 0.0f;
            vcp->velocityBias = 0.0f;
            pc->localPoints[j] = cp->localPoint;
        }
    }
}

b2ContactSolver::~b2ContactSolver()
{
    // Freed in reverse order of allocation, as a stack allocator requires.
    m_allocator->Free(m_velocityConstraints);
    m_allocator->Free(m_positionConstraints);
}

// Computes the world-space data that stays fixed during the velocity iterations. It must run
// before WarmStart, because the restitution bias is taken from the approach speed before any
// contact impulse is applied.
void b2ContactSolver::InitializeVelocityConstraints()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        const b2ContactPositionConstraint* pc = m_positionConstraints + i;
        const b2Manifold* manifold = m_contacts[vc->contactIndex]->GetManifold();

        int32_t indexA = vc->indexA;
        int32_t indexB = vc->indexB;
        float mA = vc->invMassA, mB = vc->invMassB;
        float iA = vc->invIA, iB = vc->invIB;
        b2Vec2 cA = m_positions[indexA].c;
        b2Vec2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vec2 cB = m_positions[indexB].c;
        b2Vec2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;

        b2Transform xfA = TransformAt(m_positions[indexA], pc->localCenterA);
        b2Transform xfB = TransformAt(m_positions[indexB], pc->localCenterB);

        b2WorldManifold worldManifold;
        worldManifold.Initialize(manifold, xfA, pc->radiusA, xfB, pc->radiusB);
        vc->normal = worldManifold.normal;
        // The tangent is the normal turned a quarter turn clockwise: normal (0, 1) gives (1, 0).
        // WarmStart and SolveVelocityConstraints derive it the same way, so the sign of a stored
        // tangentImpulse keeps its meaning.
        b2Vec2 tangent = b2Cross(vc->normal, 1.0f);

        int32_t pointCount = vc->pointCount;
        for (int32_t j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            // The arms run from each centre of mass, not from the body origin, because torque and
            // spin are taken about the centre.
            vcp->rA = worldManifold.points[j] - cA;
            vcp->rB = worldManifold.points[j] - cB;

            float rnA = b2Cross(vcp->rA, vc->normal);
            float rnB = b2Cross(vcp->rB, vc->normal);
            // kNormal is the change in normal speed per unit of impulse. With inverse masses 1 and
            // 1 and no lever arm it is 2, so normalMass is 0.5. If neither body can move it is 0,
            // and the guard makes the mass 0 instead of dividing by zero.
            float kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;

            float rtA = b2Cross(vcp->rA, tangent);
            float rtB = b2Cross(vcp->rB, tangent);
            float kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

            // Restitution only above the threshold (strictly), so resting contacts do not jitter.
            vcp->velocityBias = 0.0f;
            // Speed of B relative to A along the normal, negative when they approach. With
            // restitution 0.5 and vRel -4, beyond the threshold, the bias is 2: the solver then
            // aims for a separating speed of 2.
            float vRel = b2Dot(vc->normal, vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA));
            if (vRel < -b2_velocityThreshold)
                vcp->velocityBias = -vc->restitution * vRel;
        }

        if (vc->pointCount == 2)
        {
            b2VelocityConstraintPoint* vcp1 = vc->points + 0;
            b2VelocityConstraintPoint* vcp2 = vc->points + 1;
            float rn1A = b2Cross(vcp1->rA, vc->normal);
            float rn1B = b2Cross(vcp1->rB, vc->normal);
            float rn2A = b2Cross(vcp2->rA, vc->normal);
            float rn2B = b2Cross(vcp2->rB, vc->normal);
            float k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            float k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            // The off-diagonal term says how much an impulse at one point changes the normal speed
            // at the other. This coupling is why the two points are solved together.
            float k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;
            // The determinant shrinks as the two points become alike. With k11, k22 and k12 all 2
            // it is 0, so 4 < 0 fails and one point is dropped. With k11 and k22 at 2 and k12 at 0
            // it is 4, and 4 < 4000 keeps both.
            if (k11 * k11 < kMaxConditionNumber * (k11 * k22 - k12 * k12))
            {
                vc->K.ex.Set(k11, k12);
                vc->K.ey.Set(k12, k22);
                vc->normalMass = vc->K.GetInverse();
            }
            else
            {
                // Nearly the same point twice: keep the first.
                vc->pointCount = 1;
            }
        }
    }
}

// Applies the impulses carried over from the manifolds so that the iterations start near the
// answer. Call it once: a second call would add the same impulses to the velocities again.
void b2ContactSolver::WarmStart()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        int32_t indexA = vc->indexA;
        int32_t indexB = vc->indexB;
        float mA = vc->invMassA, iA = vc->invIA;
        float mB = vc->invMassB, iB = vc->invIB;
        b2Vec2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vec2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;
        b2Vec2 normal = vc->normal;
        b2Vec2 tangent = b2Cross(normal, 1.0f);

        for (int32_t j = 0; j < vc->pointCount; ++j)
        {
            const b2VelocityConstraintPoint* vcp = vc->points + j;
            b2Vec2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
            // A receives the impulse negated and B receives it as it is, so momentum is conserved.
            // All impulse code here follows this sign rule, with the normal pointing from A to B.
            wA -= iA * b2Cross(vcp->rA, P);
            vA -= mA * P;
            wB += iB * b2Cross(vcp->rB, P);
            vB += mB * P;
        }
        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

// One iteration over all contacts. Each contact reads velocities already changed by the contacts
// before it, so a single pass does not satisfy them all and repeated calls bring the result
// closer.
void b2ContactSolver::SolveVelocityConstraints()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        int32_t indexA = vc->indexA;
        int32_t indexB = vc->indexB;
        float mA = vc->invMassA, iA = vc->invIA;
        float mB = vc->invMassB, iB = vc->invIB;
        int32_t pointCount = vc->pointCount;
        b2Vec2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vec2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;
        b2Vec2 normal = vc->normal;
        b2Vec2 tangent = b2Cross(normal, 1.0f);
        float friction = vc->friction;

        // Friction first: its bound depends on the normal impulse of the previous iteration.
        for (int32_t j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            // Subtracting tangentSpeed makes friction drive the surfaces towards that relative
            // speed instead of towards rest, as on a conveyor belt.
            float vt = b2Dot(dv, tangent) - vc->tangentSpeed;
            float lambda = vcp->tangentMass * (-vt);
            float maxFriction = friction * vcp->normalImpulse;
            // The running total is clamped, not the increment, so later iterations can take back
            // earlier friction. With friction 0.5 and normal impulse 4 the limit is 2; a total of
            // 1.5 plus lambda 1.0 is cut to 2, and only 0.5 is applied.
            float newImpulse = b2Clamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
            lambda = newImpulse - vcp->tangentImpulse;
            vcp->tangentImpulse = newImpulse;
            b2Vec2 P = lambda * tangent;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }

        if (pointCount == 1)
        {
            b2VelocityConstraintPoint* vcp = vc->points + 0;
            b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            float vn = b2Dot(dv, normal);
            float lambda = -vcp->normalMass * (vn - vcp->velocityBias);
            // Contacts can push but not pull, so the total may not go below zero, though a single
            // increment may. From a total of 3, a lambda of -5 gives a new total of 0 and applies
            // -3.
            float newImpulse = b2Max(vcp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - vcp->normalImpulse;
            vcp->normalImpulse = newImpulse;
            b2Vec2 P = lambda * normal;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }
        else if (pointCount == 2)
        {
            // Block solver: the linear complementarity problem of both points, case by case.
            b2VelocityConstraintPoint* cp1 = vc->points + 0;
            b2VelocityConstraintPoint* cp2 = vc->points + 1;
            b2Vec2 a(cp1->normalImpulse, cp2->normalImpulse);

            b2Vec2 dv1 = vB + b2Cross(wB, cp1->rB) - vA - b2Cross(wA, cp1->rA);
            b2Vec2 dv2 = vB + b2Cross(wB, cp2->rB) - vA - b2Cross(wA, cp2->rA);
            float vn1 = b2Dot(dv1, normal);
            float vn2 = b2Dot(dv2, normal);
            b2Vec2 b(vn1 - cp1->velocityBias, vn2 - cp2->velocityBias);
            // Removes the effect of the impulses already applied, so that x below is the new total
            // and not an increment. For any x the normal speeds minus their bias are K * x + b.
            // Each case must leave both impulses and both of these speeds at zero or more, with
            // one of the two being zero at each point.
            b -= b2Mul(vc->K, a);

            b2Vec2 x;
            bool accepted = false;
            // Case 1: both points push and both end at their target speed. A negative component
            // would mean pulling, so the case is then rejected.
            x = -b2Mul(vc->normalMass, b);
            if (x.x >= 0.0f && x.y >= 0.0f)
                accepted = true;
            if (!accepted)
            {
                // Case 2: only the first point pushes, and the second must not end up approaching.
                // With K diagonal (2, 2), no coupling and b (-4, 2), case 1 gives (2, -1) and
                // fails; here x is (2, 0), the second speed is 2, and it is accepted.
                x.x = -cp1->normalMass * b.x;
                x.y = 0.0f;
                if (x.x >= 0.0f && vc->K.ex.y * x.x + b.y >= 0.0f)
                    accepted = true;
            }
            if (!accepted)
            {
                // Case 3 mirrors case 2: only the second point pushes, and the first point's speed
                // is checked.
                x.x = 0.0f;
                x.y = -cp2->normalMass * b.y;
                if (x.y >= 0.0f && vc->K.ey.x * x.y + b.x >= 0.0f)
                    accepted = true;
            }
            if (!accepted)
            {
                // Case 4: neither point pushes, which holds only if both already separate fast
                // enough without any impulse.
                x.SetZero();
                if (b.x >= 0.0f && b.y >= 0.0f)
                    accepted = true;
            }
            // If rounding makes every case fail, velocities and stored impulses both stay as they
            // were, so the two remain consistent.
            if (accepted)
            {
                // The bodies already carry the old totals a, so only the difference is applied,
                // while x is stored as the new total.
                b2Vec2 d = x - a;
                b2Vec2 P1 = d.x * normal;
                b2Vec2 P2 = d.y * normal;
                vA -= mA * (P1 + P2);
                wA -= iA * (b2Cross(cp1->rA, P1) + b2Cross(cp2->rA, P2));
                vB += mB * (P1 + P2);
                wB += iB * (b2Cross(cp1->rB, P1) + b2Cross(cp2->rB, P2));
                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
            }
        }

        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

// Call after the last velocity iteration. It loops over the velocity constraint's count, so a
// second point dropped as nearly identical is not written.
void b2ContactSolver::StoreImpulses()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        const b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        b2Manifold* manifold = m_contacts[vc->contactIndex]->GetManifold();
        for (int32_t j = 0; j < vc->pointCount; ++j)
        {
            manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
        }
    }
}

// Recomputes normal, contact point and separation from the given transforms, since the bodies move
// between corrections. In every case the normal ends up pointing from A to B, and a negative
// separation means overlap.
void b2PositionSolverManifold::Initialize(const b2ContactPositionConstraint* pc, const b2Transform& xfA,
                                          const b2Transform& xfB, int32_t index)
{
    switch (pc->type)
    {
    case b2Manifold::e_circles:
    {
        // There is a single point, so index is not used. Centres 1.5 apart with radii 1 and 1 give
        // a separation of -0.5.
        b2Vec2 pointA = b2Mul(xfA, pc->localPoint);
        b2Vec2 pointB = b2Mul(xfB, pc->localPoints[0]);
        normal = pointB - pointA;
        normal.Normalize();
        point = 0.5f * (pointA + pointB);
        separation = b2Dot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
        break;
    }
    case b2Manifold::e_faceA:
    {
        // The reference plane belongs to A, and the indexed point comes from B. Its distance from
        // the plane, less both radii, is the separation.
        normal = b2Mul(xfA.q, pc->localNormal);
        b2Vec2 planePoint = b2Mul(xfA, pc->localPoint);
        b2Vec2 clipPoint = b2Mul(xfB, pc->localPoints[index]);
        separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
        point = clipPoint;
        break;
    }
    case b2Manifold::e_faceB:
    {
        normal = b2Mul(xfB.q, pc->localNormal);
        b2Vec2 planePoint = b2Mul(xfB, pc->localPoint);
        b2Vec2 clipPoint = b2Mul(xfA, pc->localPoints[index]);
        separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
        point = clipPoint;
        // Flipped only after the separation is measured, because the distance must be taken along
        // B's outward normal. Callers then get the A to B direction they expect.
        normal = -normal;
        break;
    }
    }
}

namespace
{
// One pass over the position constraints. toiA/toiB < 0: every body counts with its own mass.
float SolvePositions(b2ContactPositionConstraint* constraints, int32_t count, b2Position* positions, float baumgarte,
                     int32_t toiIndexA, int32_t toiIndexB, bool toi)
{
    // Starts at zero, so the result is never positive. With no constraints it stays 0 and both
    // callers report success.
    float minSeparation = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const b2ContactPositionConstraint* pc = constraints + i;
        int32_t indexA = pc->indexA;
        int32_t indexB = pc->indexB;
        // Zero inverse mass and inertia make a body immovable. In a time-of-impact pass this holds
        // for all but the two named bodies, so the others act as fixed obstacles.
        float mA = 0.0f, iA = 0.0f, mB = 0.0f, iB = 0.0f;
        if (!toi || indexA == toiIndexA || indexA == toiIndexB)
        {
            mA = pc->invMassA;
            iA = pc->invIA;
        }
        if (!toi || indexB == toiIndexA || indexB == toiIndexB)
        {
            mB = pc->invMassB;
            iB = pc->invIB;
        }

        b2Vec2 cA = positions[indexA].c;
        float aA = positions[indexA].a;
        b2Vec2 cB = positions[indexB].c;
        float aB = positions[indexB].a;

        for (int32_t j = 0; j < pc->pointCount; ++j)
        {
            // Rebuilt for every point, because correcting the first point has already moved the
            // bodies held in cA, aA, cB and aB.
            b2Transform xfA, xfB;
            xfA.q.Set(aA);
            xfB.q.Set(aB);
            xfA.p = cA - b2Mul(xfA.q, pc->localCenterA);
            xfB.p = cB - b2Mul(xfB.q, pc->localCenterB);

            b2PositionSolverManifold psm;
            psm.Initialize(pc, xfA, xfB, j);
            b2Vec2 normal = psm.normal;
            b2Vec2 point = psm.point;
            float separation = psm.separation;
            b2Vec2 rA = point - cA;
            b2Vec2 rB = point - cB;

            // Measured before this point's own correction, so the result describes the overlap
            // found during the pass, not what is left after it.
            minSeparation = b2Min(minSeparation, separation);
            // Slop left alone, so resting contacts do not chatter; steps bounded.
            float C = b2Clamp(baumgarte * (separation + b2_linearSlop), -b2_maxLinearCorrection, 0.0f);
            float rnA = b2Cross(rA, normal);
            float rnB = b2Cross(rB, normal);
            float K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            // C is zero or negative, so the impulse pushes the bodies apart or does nothing. If
            // baumgarte is 0.2, the slop 0.005 and the separation -0.105, C is -0.02 unless
            // clamped; with inverse masses 1 and 1 and no lever arm the impulse is 0.01, and each
            // body moves 0.01.
            float impulse = K > 0.0f ? -C / K : 0.0f;
            b2Vec2 P = impulse * normal;
            // The impulse moves positions directly, so removing overlap adds no speed to the
            // bodies.
            cA -= mA * P;
            aA -= iA * b2Cross(rA, P);
            cB += mB * P;
            aB += iB * b2Cross(rB, P);
        }

        // Written back before the next constraint, which may share a body and must start from the
        // corrected position.
        positions[indexA].c = cA;
        positions[indexA].a = aA;
        positions[indexB].c = cB;
        positions[indexB].a = aB;
    }
    return minSeparation;
}
} // namespace

bool b2ContactSolver::SolvePositionConstraints()
{
    // The two -1 indices are not looked at because toi is false, so every body uses its real mass.
    float minSeparation = SolvePositions(m_positionConstraints, m_count, m_positions, b2_baumgarte, -1, -1, false);
    // The correction aims for an overlap of one slop, not zero, so the test must allow more than
    // that. A true result tells the caller that further passes are not needed.
    return minSeparation >= -3.0f * b2_linearSlop;
}

bool b2ContactSolver::SolveTOIPositionConstraints(int32_t toiIndexA, int32_t toiIndexB)
{
    float minSeparation =
        SolvePositions(m_positionConstraints, m_count, m_positions, b2_toiBaumgarte, toiIndexA, toiIndexB, true);
    // Stricter than the regular pass: only half a slop beyond the overlap that the correction
    // leaves alone is accepted.
    return minSeparation >= -1.5f * b2_linearSlop;
}
