/*
 * Keeps a weighted sum of two side lengths constant with a single scalar impulse that acts on both
 * bodies. Measure turns a pair of positions into arms, directions, lengths and effective mass.
 * InitVelocityConstraints stores that result for the velocity iterations, while
 * SolvePositionConstraints measures afresh in each pass. Measure reads the cached masses, so
 * InitVelocityConstraints has to fill the cache before either solve method runs.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Joints/PulleyJoint.h"

#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

namespace
{
// Shorter sides than this have no direction.
constexpr float kMinPulleyLength = 10.0f * b2_linearSlop;

// Snapshot for one pair of positions. The directions point from ground anchor to body anchor and
// are either unit length or zero.
struct PulleyGeometry
{
    b2Vec2 rA, rB, uA, uB;
    float lengthA, lengthB;
    float mass;
};

PulleyGeometry Measure(const b2PulleyJoint& j, const b2Position& pA, const b2Position& pB)
{
    PulleyGeometry g;
    g.rA = b2Mul(b2Rot(pA.a), j.m_localAnchorA - j.m_bodies.localCenterA);
    g.rB = b2Mul(b2Rot(pB.a), j.m_localAnchorB - j.m_bodies.localCenterB);
    g.uA = pA.c + g.rA - j.m_groundAnchorA;
    g.uB = pB.c + g.rB - j.m_groundAnchorB;
    g.lengthA = g.uA.Length();
    g.lengthB = g.uB.Length();
    // Dividing by a tiny length would give a wild direction. A zero direction means no impulse on
    // that side, though its length still counts in the position error.
    if (g.lengthA > kMinPulleyLength)
        g.uA *= 1.0f / g.lengthA;
    else
        g.uA.SetZero();
    if (g.lengthB > kMinPulleyLength)
        g.uB *= 1.0f / g.lengthB;
    else
        g.uB.SetZero();
    const float ruA = b2Cross(g.rA, g.uA);
    const float ruB = b2Cross(g.rB, g.uB);
    const float mA = j.m_bodies.invMassA + j.m_bodies.invIA * ruA * ruA;
    const float mB = j.m_bodies.invMassB + j.m_bodies.invIB * ruB * ruB;
    // The impulse reaches B multiplied by the ratio and B's speed is weighted by it again, hence
    // the square. With inverse masses of 1, no lever arms and a ratio of 2, the sum is 1 + 4 = 5
    // and the stored mass is 0.2.
    g.mass = mA + j.m_ratio * j.m_ratio * mB;
    if (g.mass > 0.0f)
        g.mass = 1.0f / g.mass;
    return g;
}
} // namespace

b2PulleyJoint::b2PulleyJoint(const b2PulleyJointDef* def) : b2Joint(def)
{
    m_groundAnchorA = def->groundAnchorA;
    m_groundAnchorB = def->groundAnchorB;
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_lengthA = def->lengthA;
    m_lengthB = def->lengthB;
    m_ratio = def->ratio;
    // Taken from the definition, not from where the bodies are, so bodies placed at other
    // distances get pulled towards this sum. Lengths 4 and 3 with ratio 2 give 10.
    m_constant = def->lengthA + m_ratio * def->lengthB;
    m_impulse = 0.0f;
    m_mass = 0.0f;
}

void b2PulleyJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_bodies.Cache(m_bodyA, m_bodyB);
    const PulleyGeometry g = Measure(*this, data.positions[m_bodies.indexA], data.positions[m_bodies.indexB]);
    m_rA = g.rA;
    m_rB = g.rB;
    m_uA = g.uA;
    m_uB = g.uB;
    m_mass = g.mass;

    b2Velocity& vA = data.velocities[m_bodies.indexA];
    b2Velocity& vB = data.velocities[m_bodies.indexB];
    if (data.step.warmStarting)
    {
        // Rescaled for a changed step length before being applied again.
        m_impulse *= data.step.dtRatio;
        const b2Vec2 PA = -m_impulse * m_uA;
        const b2Vec2 PB = (-m_ratio * m_impulse) * m_uB;
        vA.v += m_bodies.invMassA * PA;
        vA.w += m_bodies.invIA * b2Cross(m_rA, PA);
        vB.v += m_bodies.invMassB * PB;
        vB.w += m_bodies.invIB * b2Cross(m_rB, PB);
    }
    else
    {
        m_impulse = 0.0f;
    }
}

void b2PulleyJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Velocity& vA = data.velocities[m_bodies.indexA];
    b2Velocity& vB = data.velocities[m_bodies.indexB];
    const b2Vec2 vpA = vA.v + b2Cross(vA.w, m_rA);
    const b2Vec2 vpB = vB.v + b2Cross(vB.w, m_rB);
    // The rate of change of m_constant - lengthA - ratio * lengthB, so a side that grows counts as
    // negative.
    const float Cdot = -b2Dot(m_uA, vpA) - m_ratio * b2Dot(m_uB, vpB);
    const float impulse = -m_mass * Cdot;
    // No clamp: this is an equality, so the impulse may take either sign and the joint also
    // resists the sum getting shorter.
    m_impulse += impulse;
    const b2Vec2 PA = -impulse * m_uA;
    const b2Vec2 PB = (-m_ratio * impulse) * m_uB;
    vA.v += m_bodies.invMassA * PA;
    vA.w += m_bodies.invIA * b2Cross(m_rA, PA);
    vB.v += m_bodies.invMassB * PB;
    vB.w += m_bodies.invIB * b2Cross(m_rB, PB);
}

bool b2PulleyJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Position& pA = data.positions[m_bodies.indexA];
    b2Position& pB = data.positions[m_bodies.indexB];
    const PulleyGeometry g = Measure(*this, pA, pB);
    // With a constant of 10, ratio 2 and lengths 5 and 3, C is -1. At a mass of 0.2 the impulse is
    // 0.2, which shortens A by 0.2 and B by 0.4: 4.8 + 2 * 2.6 = 10.
    const float C = m_constant - g.lengthA - m_ratio * g.lengthB;
    const float impulse = -g.mass * C;
    const b2Vec2 PA = -impulse * g.uA;
    const b2Vec2 PB = (-m_ratio * impulse) * g.uB;
    pA.c += m_bodies.invMassA * PA;
    pA.a += m_bodies.invIA * b2Cross(g.rA, PA);
    pB.c += m_bodies.invMassB * PB;
    pB.a += m_bodies.invIB * b2Cross(g.rB, PB);
    // Tests the error found before this pass's correction.
    return std::fabs(C) < b2_linearSlop;
}

b2Vec2 b2PulleyJoint::GetAnchorA() const
{
    return b2Mul(m_bodyA->GetTransform(), m_localAnchorA);
}

b2Vec2 b2PulleyJoint::GetAnchorB() const
{
    return b2Mul(m_bodyB->GetTransform(), m_localAnchorB);
}

// Emits the definition as source text. The two lengths are kept as members so they can be printed
// here; m_constant alone could not give them back.
void b2PulleyJoint::Dump()
{
    DumpHead("  b2PulleyJointDef jd;\n");
    b2Log("  jd.groundAnchorA.Set(%.15lef, %.15lef);\n", double(m_groundAnchorA.x), double(m_groundAnchorA.y));
    b2Log("  jd.groundAnchorB.Set(%.15lef, %.15lef);\n", double(m_groundAnchorB.x), double(m_groundAnchorB.y));
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.lengthA = %.15lef;\n", double(m_lengthA));
    b2Log("  jd.lengthB = %.15lef;\n", double(m_lengthB));
    b2Log("  jd.ratio = %.15lef;\n", double(m_ratio));
    DumpCreate();
}
