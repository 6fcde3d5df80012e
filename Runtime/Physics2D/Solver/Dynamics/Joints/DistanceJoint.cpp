/*
 * Solves two joints that act along the line between two anchors: one holds the distance at a
 * length, the other limits it to a maximum. Each step InitVelocityConstraints caches arms, axis
 * and mass and warm starts, SolveVelocityConstraints then adds impulses to the shared velocity
 * array, and SolvePositionConstraints removes leftover error from the position array. The free
 * helpers carry the math common to both joints. Impulses are signed along the axis from A to B, so
 * a negative one pulls the anchors together.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Joints/DistanceJoint.h"

#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

namespace
{
// Effective mass along u of the two anchors.
float AxialInverseMass(const b2JointBodies& b, const b2Vec2& rA, const b2Vec2& rB, const b2Vec2& u)
{
    // The sum is the inverse of that mass, and callers take the reciprocal. Inverse masses of 1
    // and 1 give 2 when both arms lie along u; an arm of length 1 at right angles to u, with
    // inverse inertia 1, adds another 1.
    const float crA = b2Cross(rA, u);
    const float crB = b2Cross(rB, u);
    return b.invMassA + b.invIA * crA * crA + b.invMassB + b.invIB * crB * crB;
}

// B gets P and A gets its opposite, so the pair's total momentum is unchanged. A body with zero
// inverse mass and inertia does not react.
void ApplyAxial(const b2JointBodies& b, const b2SolverData& data, const b2Vec2& rA, const b2Vec2& rB, const b2Vec2& P)
{
    b2Velocity& a = data.velocities[b.indexA];
    b2Velocity& c = data.velocities[b.indexB];
    a.v -= b.invMassA * P;
    a.w -= b.invIA * b2Cross(rA, P);
    c.v += b.invMassB * P;
    c.w += b.invIB * b2Cross(rB, P);
}

// The same split applied to poses: it shifts bodies without giving them speed.
void ApplyPositional(const b2JointBodies& b, const b2SolverData& data, const b2Vec2& rA, const b2Vec2& rB,
                     const b2Vec2& P)
{
    b2Position& a = data.positions[b.indexA];
    b2Position& c = data.positions[b.indexB];
    a.c -= b.invMassA * P;
    a.a -= b.invIA * b2Cross(rA, P);
    c.c += b.invMassB * P;
    c.a += b.invIB * b2Cross(rB, P);
}

b2Vec2 RelativeAnchorVelocity(const b2JointBodies& b, const b2SolverData& data, const b2Vec2& rA, const b2Vec2& rB)
{
    const b2Velocity& a = data.velocities[b.indexA];
    const b2Velocity& c = data.velocities[b.indexB];
    // Velocity of B's anchor minus that of A's, each being the center's velocity plus the part due
    // to spin.
    return c.v + b2Cross(c.w, rB) - a.v - b2Cross(a.w, rA);
}
} // namespace

b2DistanceJoint::b2DistanceJoint(const b2DistanceJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_length = def->length;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    // Starting at zero makes the first warm start apply nothing.
    m_impulse = 0.0f;
    m_gamma = 0.0f;
    m_bias = 0.0f;
    m_mass = 0.0f;
}

void b2DistanceJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_bodies.Cache(m_bodyA, m_bodyB);
    const b2Position& pA = data.positions[m_bodies.indexA];
    const b2Position& pB = data.positions[m_bodies.indexB];
    // Arms are measured from the centers of mass, since those are what the position array stores.
    m_rA = b2Mul(b2Rot(pA.a), m_localAnchorA - m_bodies.localCenterA);
    m_rB = b2Mul(b2Rot(pB.a), m_localAnchorB - m_bodies.localCenterB);
    m_u = pB.c + m_rB - pA.c - m_rA;

    const float length = m_u.Length();
    // Nearly coincident anchors give no reliable direction; a zero axis turns every impulse along
    // it into nothing.
    if (length > b2_linearSlop)
        m_u *= 1.0f / length;
    else
        m_u.Set(0.0f, 0.0f);

    float invMass = AxialInverseMass(m_bodies, m_rA, m_rB, m_u);
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (m_frequencyHz > 0.0f)
    {
        const float h = data.step.dt;
        b2SoftConstraint soft;
        // The spring is tuned with the rigid mass, so this must precede the softened one below.
        // Adding gamma lowers the mass: an inverse mass of 2 with gamma 0.5 gives 1 / 2.5 = 0.4
        // instead of 0.5.
        soft.Compute(m_mass, m_frequencyHz, m_dampingRatio, h);
        m_gamma = soft.gamma;
        m_bias = (length - m_length) * h * soft.k * m_gamma;
        invMass += m_gamma;
        m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    }
    else
    {
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // An impulse is force times time, so it is rescaled when the step length changes: 4
        // becomes 2 at a ratio of 0.5.
        m_impulse *= data.step.dtRatio;
        ApplyAxial(m_bodies, data, m_rA, m_rB, m_impulse * m_u);
    }
    else
    {
        m_impulse = 0.0f;
    }
}

void b2DistanceJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    const float Cdot = b2Dot(m_u, RelativeAnchorVelocity(m_bodies, data, m_rA, m_rB));
    // In the rigid case bias and gamma are zero and this cancels the axial speed: with m_mass 0.5
    // and anchors parting at 2, the impulse is -1, and two bodies of unit mass change by 1 each.
    // No clamp follows, because the joint both pushes and pulls.
    const float impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;
    ApplyAxial(m_bodies, data, m_rA, m_rB, impulse * m_u);
}

bool b2DistanceJoint::SolvePositionConstraints(const b2SolverData& data)
{
    // A soft joint corrects through its bias only.
    if (m_frequencyHz > 0.0f)
        return true;
    const b2Position& pA = data.positions[m_bodies.indexA];
    const b2Position& pB = data.positions[m_bodies.indexB];
    // Arms and axis are rebuilt from the current poses, which have moved since the velocity pass;
    // m_mass is reused.
    const b2Vec2 rA = b2Mul(b2Rot(pA.a), m_localAnchorA - m_bodies.localCenterA);
    const b2Vec2 rB = b2Mul(b2Rot(pB.a), m_localAnchorB - m_bodies.localCenterB);
    b2Vec2 u = pB.c + rB - pA.c - rA;
    const float length = u.Normalize();
    const float C = b2Clamp(length - m_length, -b2_maxLinearCorrection, b2_maxLinearCorrection);
    const float impulse = -m_mass * C;
    ApplyPositional(m_bodies, data, rA, rB, impulse * u);
    return std::fabs(C) < b2_linearSlop;
}

b2Vec2 b2DistanceJoint::GetAnchorA() const
{
    return b2Mul(m_bodyA->GetTransform(), m_localAnchorA);
}

b2Vec2 b2DistanceJoint::GetAnchorB() const
{
    return b2Mul(m_bodyB->GetTransform(), m_localAnchorB);
}

b2RopeJoint::b2RopeJoint(const b2RopeJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_maxLength = def->maxLength;
    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_state = e_inactiveLimit;
    m_length = 0.0f;
}

void b2RopeJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_bodies.Cache(m_bodyA, m_bodyB);
    const b2Position& pA = data.positions[m_bodies.indexA];
    const b2Position& pB = data.positions[m_bodies.indexB];
    m_rA = b2Mul(b2Rot(pA.a), m_localAnchorA - m_bodies.localCenterA);
    m_rB = b2Mul(b2Rot(pB.a), m_localAnchorB - m_bodies.localCenterB);
    m_u = pB.c + m_rB - pA.c - m_rA;
    m_length = m_u.Length();
    m_state = m_length - m_maxLength > 0.0f ? e_atUpperLimit : e_inactiveLimit;

    // Unlike the distance joint, a degenerate rope drops its mass and impulse, so it does nothing
    // for the rest of the step.
    if (m_length > b2_linearSlop)
    {
        m_u *= 1.0f / m_length;
    }
    else
    {
        m_u.SetZero();
        m_mass = 0.0f;
        m_impulse = 0.0f;
        return;
    }

    const float invMass = AxialInverseMass(m_bodies, m_rA, m_rB, m_u);
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        ApplyAxial(m_bodies, data, m_rA, m_rB, m_impulse * m_u);
    }
    else
    {
        m_impulse = 0.0f;
    }
}

void b2RopeJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    const float C = m_length - m_maxLength;
    float Cdot = b2Dot(m_u, RelativeAnchorVelocity(m_bodies, data, m_rA, m_rB));
    // While slack, allow the motion that closes the slack within this step.
    if (C < 0.0f)
        Cdot += data.step.inv_dt * C;
    float impulse = -m_mass * Cdot;
    const float oldImpulse = m_impulse;
    // The accumulated impulse is clamped, not the increment, so a later iteration can take back
    // pull that proved too strong while the rope still never pushes.
    m_impulse = b2Min(0.0f, m_impulse + impulse);
    impulse = m_impulse - oldImpulse;
    ApplyAxial(m_bodies, data, m_rA, m_rB, impulse * m_u);
}

bool b2RopeJoint::SolvePositionConstraints(const b2SolverData& data)
{
    const b2Position& pA = data.positions[m_bodies.indexA];
    const b2Position& pB = data.positions[m_bodies.indexB];
    const b2Vec2 rA = b2Mul(b2Rot(pA.a), m_localAnchorA - m_bodies.localCenterA);
    const b2Vec2 rB = b2Mul(b2Rot(pB.a), m_localAnchorB - m_bodies.localCenterB);
    b2Vec2 u = pB.c + rB - pA.c - rA;
    const float length = u.Normalize();
    // Slack clamps to zero and moves nothing: length 3 with a maximum of 4 gives C = 0.
    const float C = b2Clamp(length - m_maxLength, 0.0f, b2_maxLinearCorrection);
    const float impulse = -m_mass * C;
    ApplyPositional(m_bodies, data, rA, rB, impulse * u);
    // Tests the unclamped error, so a stretch larger than one correction counts as unsolved.
    return length - m_maxLength < b2_linearSlop;
}

b2Vec2 b2RopeJoint::GetAnchorA() const
{
    return b2Mul(m_bodyA->GetTransform(), m_localAnchorA);
}

b2Vec2 b2RopeJoint::GetAnchorB() const
{
    return b2Mul(m_bodyB->GetTransform(), m_localAnchorB);
}

// Prints C++ statements that rebuild the joint; the definition has to be declared before its
// fields are set and the create call comes last.
void b2DistanceJoint::Dump()
{
    DumpHead("  b2DistanceJointDef jd;\n");
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.length = %.15lef;\n", double(m_length));
    b2Log("  jd.frequencyHz = %.15lef;\n", double(m_frequencyHz));
    b2Log("  jd.dampingRatio = %.15lef;\n", double(m_dampingRatio));
    DumpCreate();
}

// Records the maximum only; the current length is found anew in each step.
void b2RopeJoint::Dump()
{
    DumpHead("  b2RopeJointDef jd;\n");
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.maxLength = %.15lef;\n", double(m_maxLength));
    DumpCreate();
}
