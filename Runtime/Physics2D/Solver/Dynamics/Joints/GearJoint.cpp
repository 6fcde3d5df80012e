/*
 * Couples two revolute or prismatic joints so that coordinate 1 plus ratio times coordinate 2
 * keeps the value it had at construction. Four bodies take part: A and B are the moving bodies of
 * the two joints, C and D the ones they move against. The constructor copies anchors, axes and
 * reference angles out of the joints, so solving does not read them again. Each step builds a
 * Jacobian and mass per side, warm starts, removes velocity error by impulses and then corrects
 * the poses with freshly computed terms.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Joints/GearJoint.h"

#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/PrismaticJoint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/RevoluteJoint.h"

namespace
{
// One side of the gear: the joint's fixed body (C or D) and its moving body (A or B).
struct GearSide
{
    b2Vec2 localAnchorFixed, localAnchorMoving, localAxis;
    float referenceAngle;
};

// Any type other than revolute is cast to prismatic, so the gear must be given joints of these two
// kinds.
GearSide ReadSide(b2Joint* joint)
{
    GearSide side{};
    if (joint->GetType() == e_revoluteJoint)
    {
        auto* revolute = static_cast<b2RevoluteJoint*>(joint);
        side.localAnchorFixed = revolute->m_localAnchorA;
        side.localAnchorMoving = revolute->m_localAnchorB;
        side.referenceAngle = revolute->m_referenceAngle;
        // An angle needs no axis; the zero vector merely fills the field.
        side.localAxis.SetZero();
    }
    else
    {
        auto* prismatic = static_cast<b2PrismaticJoint*>(joint);
        side.localAnchorFixed = prismatic->m_localAnchorA;
        side.localAnchorMoving = prismatic->m_localAnchorB;
        side.referenceAngle = prismatic->m_referenceAngle;
        side.localAxis = prismatic->m_localXAxisA;
    }
    return side;
}

// The prismatic coordinate: the moving anchor along the axis, in the fixed body's frame.
float PrismaticCoordinate(const b2Rot& qFixed, const b2Vec2& cFixed, const b2Vec2& lcFixed, const b2Rot& qMoving,
                          const b2Vec2& cMoving, const b2Vec2& lcMoving, const b2Vec2& localAnchorFixed,
                          const b2Vec2& localAnchorMoving, const b2Vec2& localAxis)
{
    const b2Vec2 pFixed = localAnchorFixed - lcFixed;
    // Example: with both bodies unrotated, anchors at the centers, the moving center 3 right and 4
    // up of the fixed one and the axis (1, 0), the coordinate is 3. Motion across the axis does
    // not count.
    const b2Vec2 pMoving = b2MulT(qFixed, b2Mul(qMoving, localAnchorMoving - lcMoving) + (cMoving - cFixed));
    return b2Dot(pMoving - pFixed, localAxis);
}
} // namespace

// Bodies must already be in the pose the gear is to preserve, since the constant is measured here.
b2GearJoint::b2GearJoint(const b2GearJointDef* def) : b2Joint(def)
{
    m_joint1 = def->joint1;
    m_joint2 = def->joint2;
    m_typeA = m_joint1->GetType();
    m_typeB = m_joint2->GetType();
    m_ratio = def->ratio;

    float coordinateA, coordinateB;

    // The joint's body A becomes C and its body B becomes A, so the gear acts on the moving parts.
    m_bodyC = m_joint1->GetBodyA();
    m_bodyA = m_joint1->GetBodyB();
    {
        const GearSide side = ReadSide(m_joint1);
        m_localAnchorC = side.localAnchorFixed;
        m_localAnchorA = side.localAnchorMoving;
        m_referenceAngleA = side.referenceAngle;
        m_localAxisC = side.localAxis;
        const b2Transform& xfA = m_bodyA->GetTransform();
        const b2Transform& xfC = m_bodyC->GetTransform();
        if (m_typeA == e_revoluteJoint)
        {
            // Angles are subtracted without wrapping, so full turns count towards the coordinate.
            coordinateA = m_bodyA->m_sweep.a - m_bodyC->m_sweep.a - m_referenceAngleA;
        }
        else
        {
            const b2Vec2 pC = m_localAnchorC;
            // Transforms refer to body origins, so the anchors are used as they are, without
            // subtracting local centers as the position solver does.
            const b2Vec2 pA = b2MulT(xfC.q, b2Mul(xfA.q, m_localAnchorA) + (xfA.p - xfC.p));
            coordinateA = b2Dot(pA - pC, m_localAxisC);
        }
    }

    m_bodyD = m_joint2->GetBodyA();
    m_bodyB = m_joint2->GetBodyB();
    {
        const GearSide side = ReadSide(m_joint2);
        m_localAnchorD = side.localAnchorFixed;
        m_localAnchorB = side.localAnchorMoving;
        m_referenceAngleB = side.referenceAngle;
        m_localAxisD = side.localAxis;
        const b2Transform& xfB = m_bodyB->GetTransform();
        const b2Transform& xfD = m_bodyD->GetTransform();
        if (m_typeB == e_revoluteJoint)
        {
            coordinateB = m_bodyB->m_sweep.a - m_bodyD->m_sweep.a - m_referenceAngleB;
        }
        else
        {
            const b2Vec2 pD = m_localAnchorD;
            const b2Vec2 pB = b2MulT(xfD.q, b2Mul(xfB.q, m_localAnchorB) + (xfB.p - xfD.p));
            coordinateB = b2Dot(pB - pD, m_localAxisD);
        }
    }

    // With ratio 2 and both coordinates at 0 the constant is 0; if the first coordinate then grows
    // by 1, the second must go to -0.5.
    m_constant = coordinateA + m_ratio * coordinateB;
    m_impulse = 0.0f;
    m_JvAC.SetZero();
    m_JvBD.SetZero();
    m_JwA = m_JwB = m_JwC = m_JwD = 0.0f;
    m_mass = 0.0f;
}

void b2GearJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_bodiesAB.Cache(m_bodyA, m_bodyB);
    // In this pair the A slot stands for C and the B slot for D, so cd.invMassA is C's inverse
    // mass.
    m_bodiesCD.Cache(m_bodyC, m_bodyD);
    const b2JointBodies& ab = m_bodiesAB;
    const b2JointBodies& cd = m_bodiesCD;
    const b2Rot qA(data.positions[ab.indexA].a), qB(data.positions[ab.indexB].a);
    const b2Rot qC(data.positions[cd.indexA].a), qD(data.positions[cd.indexB].a);

    m_mass = 0.0f;
    if (m_typeA == e_revoluteJoint)
    {
        // A revolute side involves spin only, so linear motion adds nothing to the error or to the
        // mass.
        m_JvAC.SetZero();
        m_JwA = 1.0f;
        m_JwC = 1.0f;
        m_mass += ab.invIA + cd.invIA;
    }
    else
    {
        // The axis is fixed in C and turns with it.
        const b2Vec2 u = b2Mul(qC, m_localAxisC);
        const b2Vec2 rC = b2Mul(qC, m_localAnchorC - cd.localCenterA);
        const b2Vec2 rA = b2Mul(qA, m_localAnchorA - ab.localCenterA);
        m_JvAC = u;
        m_JwC = b2Cross(rC, u);
        m_JwA = b2Cross(rA, u);
        m_mass += cd.invMassA + ab.invMassA + cd.invIA * m_JwC * m_JwC + ab.invIA * m_JwA * m_JwA;
    }

    if (m_typeB == e_revoluteJoint)
    {
        m_JvBD.SetZero();
        m_JwB = m_ratio;
        m_JwD = m_ratio;
        // The ratio enters squared, once through the Jacobian and once through the impulse it
        // spreads. With ratio 2, two revolute sides and all inverse inertias 1, the sum is 1 + 1 +
        // 4 * 2 = 10.
        m_mass += m_ratio * m_ratio * (ab.invIB + cd.invIB);
    }
    else
    {
        const b2Vec2 u = b2Mul(qD, m_localAxisD);
        const b2Vec2 rD = b2Mul(qD, m_localAnchorD - cd.localCenterB);
        const b2Vec2 rB = b2Mul(qB, m_localAnchorB - ab.localCenterB);
        m_JvBD = m_ratio * u;
        m_JwD = m_ratio * b2Cross(rD, u);
        m_JwB = m_ratio * b2Cross(rB, u);
        m_mass += m_ratio * m_ratio * (cd.invMassB + ab.invMassB) + cd.invIB * m_JwD * m_JwD + ab.invIB * m_JwB * m_JwB;
    }
    // The sum is zero when no body can react; a zero mass then makes every impulse zero instead of
    // dividing by zero.
    m_mass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;

    if (data.step.warmStarting)
        m_impulse *= data.step.dtRatio;
    else
        m_impulse = 0.0f;

    // References matter because C and D can be the same body: both updates then add up in one
    // slot, where separate copies would overwrite each other.
    b2Velocity& vA = data.velocities[ab.indexA];
    b2Velocity& vB = data.velocities[ab.indexB];
    b2Velocity& vC = data.velocities[cd.indexA];
    b2Velocity& vD = data.velocities[cd.indexB];
    vA.v += (ab.invMassA * m_impulse) * m_JvAC;
    vA.w += ab.invIA * m_impulse * m_JwA;
    vB.v += (ab.invMassB * m_impulse) * m_JvBD;
    vB.w += ab.invIB * m_impulse * m_JwB;
    // The Jacobian of C and D is stored without its minus sign, hence the subtraction here and in
    // the solvers.
    vC.v -= (cd.invMassA * m_impulse) * m_JvAC;
    vC.w -= cd.invIA * m_impulse * m_JwC;
    vD.v -= (cd.invMassB * m_impulse) * m_JvBD;
    vD.w -= cd.invIB * m_impulse * m_JwD;
}

void b2GearJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    const b2JointBodies& ab = m_bodiesAB;
    const b2JointBodies& cd = m_bodiesCD;
    b2Velocity& vA = data.velocities[ab.indexA];
    b2Velocity& vB = data.velocities[ab.indexB];
    b2Velocity& vC = data.velocities[cd.indexA];
    b2Velocity& vD = data.velocities[cd.indexB];

    const float Cdot = b2Dot(m_JvAC, vA.v - vC.v) + b2Dot(m_JvBD, vB.v - vD.v) + (m_JwA * vA.w - m_JwC * vC.w) +
                       (m_JwB * vB.w - m_JwD * vD.w);
    // Taking the sum of 10 from above, mass is 0.1. If A spins at 1 and the rest stand still, Cdot
    // is 1 and the impulse -0.1: A goes to 0.9, C to 0.1, B to -0.2 and D to 0.2, and Cdot becomes
    // 0.8 - 0.8 = 0.
    const float impulse = -m_mass * Cdot;
    // Not clamped, since the gear transmits load in both directions.
    m_impulse += impulse;

    vA.v += (ab.invMassA * impulse) * m_JvAC;
    vA.w += ab.invIA * impulse * m_JwA;
    vB.v += (ab.invMassB * impulse) * m_JvBD;
    vB.w += ab.invIB * impulse * m_JwB;
    vC.v -= (cd.invMassA * impulse) * m_JvAC;
    vC.w -= cd.invIA * impulse * m_JwC;
    vD.v -= (cd.invMassB * impulse) * m_JvBD;
    vD.w -= cd.invIB * impulse * m_JwD;
}

// Jacobians and mass are computed again in locals because the poses have changed since the
// velocity pass; the members keep the values that belong to the accumulated impulse.
bool b2GearJoint::SolvePositionConstraints(const b2SolverData& data)
{
    const b2JointBodies& ab = m_bodiesAB;
    const b2JointBodies& cd = m_bodiesCD;
    b2Position& pA = data.positions[ab.indexA];
    b2Position& pB = data.positions[ab.indexB];
    b2Position& pC = data.positions[cd.indexA];
    b2Position& pD = data.positions[cd.indexB];
    const b2Rot qA(pA.a), qB(pB.a), qC(pC.a), qD(pD.a);

    float coordinateA, coordinateB;
    b2Vec2 JvAC, JvBD;
    float JwA, JwB, JwC, JwD;
    float mass = 0.0f;

    if (m_typeA == e_revoluteJoint)
    {
        JvAC.SetZero();
        JwA = 1.0f;
        JwC = 1.0f;
        mass += ab.invIA + cd.invIA;
        coordinateA = pA.a - pC.a - m_referenceAngleA;
    }
    else
    {
        const b2Vec2 u = b2Mul(qC, m_localAxisC);
        const b2Vec2 rC = b2Mul(qC, m_localAnchorC - cd.localCenterA);
        const b2Vec2 rA = b2Mul(qA, m_localAnchorA - ab.localCenterA);
        JvAC = u;
        JwC = b2Cross(rC, u);
        JwA = b2Cross(rA, u);
        mass += cd.invMassA + ab.invMassA + cd.invIA * JwC * JwC + ab.invIA * JwA * JwA;
        // Measured from the solver's positions, as the bodies' transforms are not updated until
        // the island writes back.
        coordinateA = PrismaticCoordinate(qC, pC.c, cd.localCenterA, qA, pA.c, ab.localCenterA, m_localAnchorC,
                                          m_localAnchorA, m_localAxisC);
    }

    if (m_typeB == e_revoluteJoint)
    {
        JvBD.SetZero();
        JwB = m_ratio;
        JwD = m_ratio;
        mass += m_ratio * m_ratio * (ab.invIB + cd.invIB);
        coordinateB = pB.a - pD.a - m_referenceAngleB;
    }
    else
    {
        const b2Vec2 u = b2Mul(qD, m_localAxisD);
        const b2Vec2 rD = b2Mul(qD, m_localAnchorD - cd.localCenterB);
        const b2Vec2 rB = b2Mul(qB, m_localAnchorB - ab.localCenterB);
        JvBD = m_ratio * u;
        JwD = m_ratio * b2Cross(rD, u);
        JwB = m_ratio * b2Cross(rB, u);
        mass += m_ratio * m_ratio * (cd.invMassB + ab.invMassB) + cd.invIB * JwD * JwD + ab.invIB * JwB * JwB;
        coordinateB = PrismaticCoordinate(qD, pD.c, cd.localCenterB, qB, pB.c, ab.localCenterB, m_localAnchorD,
                                          m_localAnchorB, m_localAxisD);
    }

    // Drift from the constant, which may mix angle and length when the two joints differ in kind.
    const float C = (coordinateA + m_ratio * coordinateB) - m_constant;
    const float impulse = mass > 0.0f ? -C / mass : 0.0f;
    pA.c += (ab.invMassA * impulse) * JvAC;
    pA.a += ab.invIA * impulse * JwA;
    pB.c += (ab.invMassB * impulse) * JvBD;
    pB.a += ab.invIB * impulse * JwB;
    pC.c -= (cd.invMassA * impulse) * JvAC;
    pC.a -= cd.invIA * impulse * JwC;
    pD.c -= (cd.invMassB * impulse) * JvBD;
    pD.a -= cd.invIB * impulse * JwD;
    // The result does not depend on C, so a gear does not prolong the island's position
    // iterations.
    return true;
}

// The anchors reported are those on the moving bodies A and B, not on C and D.
b2Vec2 b2GearJoint::GetAnchorA() const
{
    return b2Mul(m_bodyA->GetTransform(), m_localAnchorA);
}

b2Vec2 b2GearJoint::GetAnchorB() const
{
    return b2Mul(m_bodyB->GetTransform(), m_localAnchorB);
}

void b2GearJoint::Dump()
{
    DumpHead("  b2GearJointDef jd;\n");
    // The two source joints are read here, so they must still exist, and the printed code needs
    // them created earlier under these indices.
    b2Log("  jd.joint1 = joints[%d];\n", m_joint1->m_index);
    b2Log("  jd.joint2 = joints[%d];\n", m_joint2->m_index);
    b2Log("  jd.ratio = %.15lef;\n", double(m_ratio));
    DumpCreate();
}
