/*
 * Solves a sliding joint as an equality block, motion across the axis plus relative rotation, with
 * an optional limit row and a motor along the axis. InitVelocityConstraints has to run first in a
 * step: it caches body data, builds the axes, lever terms and matrix from the current positions,
 * picks the limit state and applies the stored impulses. SolveVelocityConstraints refines those
 * impulses over that cache and writes velocities straight into the solver arrays.
 * SolvePositionConstraints reuses the cached masses but derives its own geometry, because
 * positions change between its passes. Impulses are subtracted from body A and added to body B.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Joints/PrismaticJoint.h"

#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

b2PrismaticJoint::b2PrismaticJoint(const b2PrismaticJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_localXAxisA = def->localAxisA;
    // Translation is measured as a dot product with this axis, so it must have unit length: an
    // unnormalized (2, 0) would double the distances compared with the limits.
    m_localXAxisA.Normalize();
    // A quarter turn counterclockwise, so (1, 0) gives (0, 1). Being derived from the unit axis,
    // it needs no normalizing.
    m_localYAxisA = b2Cross(1.0f, m_localXAxisA);
    m_referenceAngle = def->referenceAngle;
    m_impulse.SetZero();
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;
    m_lowerTranslation = def->lowerTranslation;
    m_upperTranslation = def->upperTranslation;
    m_maxMotorForce = def->maxMotorForce;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    m_limitState = e_inactiveLimit;
    m_axis.SetZero();
    m_perp.SetZero();
    m_s1 = m_s2 = m_a1 = m_a2 = 0.0f;
}

void b2PrismaticJoint::InitVelocityConstraints(const b2SolverData& data)
{
    // Must come first: the indices and inverse masses used below and in both solve methods are
    // read from this cache.
    m_bodies.Cache(m_bodyA, m_bodyB);
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB;
    const float iA = m_bodies.invIA, iB = m_bodies.invIB;
    const b2Position& pA = data.positions[m_bodies.indexA];
    const b2Position& pB = data.positions[m_bodies.indexB];
    const b2Rot qA(pA.a), qB(pB.a);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_bodies.localCenterA);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_bodies.localCenterB);
    const b2Vec2 d = (pB.c - pA.c) + rB - rA;

    m_axis = b2Mul(qA, m_localXAxisA);
    // The axis turns with body A, so rotating A also sweeps the separation d. Hence the arm is d +
    // rA, not rA alone. The translation then changes at dot(axis, vB - vA) + m_a2 * wB - m_a1 *
    // wA.
    m_a1 = b2Cross(d + rA, m_axis);
    m_a2 = b2Cross(rB, m_axis);
    m_motorMass = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    // Stays zero when neither body can respond along the axis, which makes the motor impulse zero
    // instead of dividing by zero.
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;

    m_perp = b2Mul(qA, m_localYAxisA);
    m_s1 = b2Cross(d + rA, m_perp);
    m_s2 = b2Cross(rB, m_perp);

    // Rows and columns are ordered perpendicular, angular, limit, matching m_impulse. The matrix
    // is symmetric, so six terms fill it.
    const float k11 = mA + mB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
    const float k12 = iA * m_s1 + iB * m_s2;
    const float k13 = iA * m_s1 * m_a1 + iB * m_s2 * m_a2;
    float k22 = iA + iB;
    // With both inverse inertias zero, k12 and k23 are zero too. A 1 on the diagonal keeps the
    // matrix solvable, and the resulting angular impulse changes nothing because it is multiplied
    // by those zero inertias.
    if (k22 == 0.0f)
        k22 = 1.0f; // fixed rotation
    const float k23 = iA * m_a1 + iB * m_a2;
    const float k33 = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    m_K.ex = b2Vec3(k11, k12, k13);
    m_K.ey = b2Vec3(k12, k22, k23);
    m_K.ez = b2Vec3(k13, k23, k33);

    // The limit state is settled before warm starting, since it decides whether last step's limit
    // impulse may be applied again.
    if (m_enableLimit)
    {
        const float translation = b2Dot(m_axis, d);
        // Limits closer together than twice the slop are treated as one fixed translation, and the
        // impulse may then take either sign.
        if (std::fabs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop)
        {
            m_limitState = e_equalLimits;
        }
        else if (translation <= m_lowerTranslation)
        {
            // The stored impulse is dropped only on entering the state. At the lower limit it is
            // never negative and at the upper never positive, so a value carried from the other
            // side would pull the wrong way.
            if (m_limitState != e_atLowerLimit)
            {
                m_limitState = e_atLowerLimit;
                m_impulse.z = 0.0f;
            }
        }
        else if (translation >= m_upperTranslation)
        {
            if (m_limitState != e_atUpperLimit)
            {
                m_limitState = e_atUpperLimit;
                m_impulse.z = 0.0f;
            }
        }
        else
        {
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    }
    else
    {
        m_limitState = e_inactiveLimit;
        m_impulse.z = 0.0f;
    }

    // Clearing this here keeps a switched-off motor from acting once more through the warm start.
    if (!m_enableMotor)
        m_motorImpulse = 0.0f;

    if (data.step.warmStarting)
    {
        // Impulses are force times time, so they scale with the step length: if the step halves, a
        // ratio of 0.5 halves an impulse of 4 to 2.
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        // Motor and limit act along the same axis and share the lever terms, so they can be
        // applied as one sum.
        const float axial = m_motorImpulse + m_impulse.z;
        const b2Vec2 P = m_impulse.x * m_perp + axial * m_axis;
        const float LA = m_impulse.x * m_s1 + m_impulse.y + axial * m_a1;
        const float LB = m_impulse.x * m_s2 + m_impulse.y + axial * m_a2;
        b2Velocity& vA = data.velocities[m_bodies.indexA];
        b2Velocity& vB = data.velocities[m_bodies.indexB];
        vA.v -= mA * P;
        vA.w -= iA * LA;
        vB.v += mB * P;
        vB.w += iB * LB;
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
}

void b2PrismaticJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB;
    const float iA = m_bodies.invIA, iB = m_bodies.invIB;
    b2Velocity& velA = data.velocities[m_bodies.indexA];
    b2Velocity& velB = data.velocities[m_bodies.indexB];

    // Takes impulse changes, not accumulated totals; passing a total would apply earlier
    // iterations again.
    auto apply = [&](const b2Vec2& P, float LA, float LB)
    {
        velA.v -= mA * P;
        velA.w -= iA * LA;
        velB.v += mB * P;
        velB.w += iB * LB;
    };

    // The motor goes first so that the limit and the lock, solved later, have the last word on
    // velocity. With equal limits there is no travel to drive.
    if (m_enableMotor && m_limitState != e_equalLimits)
    {
        const float Cdot = b2Dot(m_axis, velB.v - velA.v) + m_a2 * velB.w - m_a1 * velA.w;
        float impulse = m_motorMass * (m_motorSpeed - Cdot);
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = data.step.dt * m_maxMotorForce;
        // The running total is clamped, not the single change. With a force of 300 and a step of
        // 1/60 the bound is 5: a total of 4 plus 3 becomes 5, and just 1 is applied below.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        apply(impulse * m_axis, impulse * m_a1, impulse * m_a2);
    }

    b2Vec2 Cdot1;
    // Read after the motor has changed the velocities, so the block also cancels sideways motion
    // or spin that the motor caused.
    Cdot1.x = b2Dot(m_perp, velB.v - velA.v) + m_s2 * velB.w - m_s1 * velA.w;
    Cdot1.y = velB.w - velA.w;

    if (m_enableLimit && m_limitState != e_inactiveLimit)
    {
        const float Cdot2 = b2Dot(m_axis, velB.v - velA.v) + m_a2 * velB.w - m_a1 * velA.w;
        const b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        const b2Vec3 f1 = m_impulse;
        m_impulse += m_K.Solve33(-Cdot);
        // A limit can push back into the range but not pull: non-negative at the lower end,
        // non-positive at the upper. Equal limits skip both clamps.
        if (m_limitState == e_atLowerLimit)
            m_impulse.z = b2Max(m_impulse.z, 0.0f);
        else if (m_limitState == e_atUpperLimit)
            m_impulse.z = b2Min(m_impulse.z, 0.0f);

        // Re-solve the first two rows with the clamped limit impulse.
        const b2Vec2 b = -Cdot1 - (m_impulse.z - f1.z) * b2Vec2(m_K.ez.x, m_K.ez.y);
        // If the limit impulse was 2 and the solve gives -1 at the lower limit, it clamps to 0, a
        // change of -2, so b becomes -Cdot1 plus 2 times the coupling column. Solve22 yields a
        // change, so the old x and y are added back to get totals.
        const b2Vec2 f2r = m_K.Solve22(b) + b2Vec2(f1.x, f1.y);
        m_impulse.x = f2r.x;
        m_impulse.y = f2r.y;

        const b2Vec3 df = m_impulse - f1;
        const b2Vec2 P = df.x * m_perp + df.z * m_axis;
        apply(P, df.x * m_s1 + df.y + df.z * m_a1, df.x * m_s2 + df.y + df.z * m_a2);
    }
    else
    {
        // Without an active limit the upper-left 2x2 part is enough, and the limit impulse stays
        // untouched.
        const b2Vec2 df = m_K.Solve22(-Cdot1);
        m_impulse.x += df.x;
        m_impulse.y += df.y;
        apply(df.x * m_perp, df.x * m_s1 + df.y, df.x * m_s2 + df.y);
    }
}

bool b2PrismaticJoint::SolvePositionConstraints(const b2SolverData& data)
{
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB;
    const float iA = m_bodies.invIA, iB = m_bodies.invIB;
    b2Position& posA = data.positions[m_bodies.indexA];
    b2Position& posB = data.positions[m_bodies.indexB];
    const b2Rot qA(posA.a), qB(posB.a);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_bodies.localCenterA);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_bodies.localCenterB);
    const b2Vec2 d = posB.c + rB - posA.c - rA;

    // Local copies leave m_axis and m_perp as the velocity phase set them, which GetReactionForce
    // relies on.
    const b2Vec2 axis = b2Mul(qA, m_localXAxisA);
    const float a1 = b2Cross(d + rA, axis);
    const float a2 = b2Cross(rB, axis);
    const b2Vec2 perp = b2Mul(qA, m_localYAxisA);
    const float s1 = b2Cross(d + rA, perp);
    const float s2 = b2Cross(rB, perp);

    const b2Vec2 C1(b2Dot(perp, d), posB.a - posA.a - m_referenceAngle);
    float linearError = std::fabs(C1.x);
    const float angularError = std::fabs(C1.y);

    // The limit case is chosen again from the translation at this pass, not from m_limitState,
    // since the bodies may have crossed a limit since then.
    bool active = false;
    float C2 = 0.0f;
    if (m_enableLimit)
    {
        const float translation = b2Dot(axis, d);
        if (std::fabs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop)
        {
            // Held at the limit's translation (not at the anchor's origin).
            const float offset = translation - m_lowerTranslation;
            // The correction per pass is capped, but the reported error below uses the full
            // offset, so a capped pass cannot pass as converged.
            C2 = b2Clamp(offset, -b2_maxLinearCorrection, b2_maxLinearCorrection);
            linearError = b2Max(linearError, std::fabs(offset));
            active = true;
        }
        else if (translation <= m_lowerTranslation)
        {
            // Aims to leave one slop of overlap so the limit stays in touch. With a slop of 0.01,
            // a lower limit of 1 and a translation of 0.9, C2 is -0.09 before the cap; within the
            // slop it is 0.
            C2 = b2Clamp(translation - m_lowerTranslation + b2_linearSlop, -b2_maxLinearCorrection, 0.0f);
            linearError = b2Max(linearError, m_lowerTranslation - translation);
            active = true;
        }
        else if (translation >= m_upperTranslation)
        {
            C2 = b2Clamp(translation - m_upperTranslation - b2_linearSlop, 0.0f, b2_maxLinearCorrection);
            linearError = b2Max(linearError, translation - m_upperTranslation);
            active = true;
        }
    }

    const float k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
    const float k12 = iA * s1 + iB * s2;
    float k22 = iA + iB;
    if (k22 == 0.0f)
        k22 = 1.0f;
    b2Vec3 impulse;
    if (active)
    {
        const float k13 = iA * s1 * a1 + iB * s2 * a2;
        const float k23 = iA * a1 + iB * a2;
        const float k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;
        b2Mat33 K(b2Vec3(k11, k12, k13), b2Vec3(k12, k22, k23), b2Vec3(k13, k23, k33));
        impulse = K.Solve33(-b2Vec3(C1.x, C1.y, C2));
    }
    else
    {
        // The limit row is left out altogether; a zero C2 in the 3x3 system would still resist
        // movement along the axis.
        b2Mat22 K(b2Vec2(k11, k12), b2Vec2(k12, k22));
        const b2Vec2 impulse1 = K.Solve(-C1);
        impulse = b2Vec3(impulse1.x, impulse1.y, 0.0f);
    }

    const b2Vec2 P = impulse.x * perp + impulse.z * axis;
    const float LA = impulse.x * s1 + impulse.y + impulse.z * a1;
    const float LB = impulse.x * s2 + impulse.y + impulse.z * a2;
    posA.c -= mA * P;
    posA.a -= iA * LA;
    posB.c += mB * P;
    posB.a += iB * LB;
    // The errors were measured before this pass moved the bodies, so a pass that fixes a large
    // error still returns false and convergence shows on a later one.
    return linearError <= b2_linearSlop && angularError <= b2_angularSlop;
}

b2Vec2 b2PrismaticJoint::GetAnchorA() const
{
    return b2Mul(m_bodyA->GetTransform(), m_localAnchorA);
}

b2Vec2 b2PrismaticJoint::GetAnchorB() const
{
    return b2Mul(m_bodyB->GetTransform(), m_localAnchorB);
}

// Dividing impulse by time gives force: 5 at an inv_dt of 60 is 300. The motor's share is
// included, and the directions date from the last InitVelocityConstraints.
b2Vec2 b2PrismaticJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}

// Prints source code that rebuilds the definition. In "%.15lef" the conversion ends at "e" and the
// "f" is literal, so 0.5 prints as 5.000000000000000e-01f, a float literal.
void b2PrismaticJoint::Dump()
{
    DumpHead("  b2PrismaticJointDef jd;\n");
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    // This is the normalized axis, so a definition given (2, 0) is printed as (1, 0).
    b2Log("  jd.localAxisA.Set(%.15lef, %.15lef);\n", double(m_localXAxisA.x), double(m_localXAxisA.y));
    b2Log("  jd.referenceAngle = %.15lef;\n", double(m_referenceAngle));
    b2Log("  jd.enableLimit = bool(%d);\n", m_enableLimit ? 1 : 0);
    b2Log("  jd.lowerTranslation = %.15lef;\n", double(m_lowerTranslation));
    b2Log("  jd.upperTranslation = %.15lef;\n", double(m_upperTranslation));
    b2Log("  jd.enableMotor = bool(%d);\n", m_enableMotor ? 1 : 0);
    b2Log("  jd.motorSpeed = %.15lef;\n", double(m_motorSpeed));
    b2Log("  jd.maxMotorForce = %.15lef;\n", double(m_maxMotorForce));
    DumpCreate();
}
