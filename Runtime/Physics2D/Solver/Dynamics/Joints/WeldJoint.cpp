/*
 * Locks two bodies together at a point and an angle, or with a positive frequency keeps the point
 * rigid and turns the angle into a damped spring. PointAngleK builds the 3x3 matrix for a given
 * pose. InitVelocityConstraints inverts it into m_mass for the velocity iterations, while
 * SolvePositionConstraints builds a new one each pass and solves it directly. The spring lives in
 * the velocity phase alone, through m_gamma and m_bias.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Joints/WeldJoint.h"

#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

namespace
{
// The revolute joint's 3x3 effective mass of a point and an angle.
b2Mat33 PointAngleK(const b2JointBodies& b, const b2Vec2& rA, const b2Vec2& rB)
{
    const float mA = b.invMassA, mB = b.invMassB, iA = b.invIA, iB = b.invIB;
    // Not inverted here, as callers need different parts of it. If both inertias are zero, the
    // angular row and column are zero and the full matrix cannot be inverted.
    b2Mat33 K;
    K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    K.ez.x = -rA.y * iA - rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    K.ez.y = rA.x * iA + rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;
    return K;
}
} // namespace

b2WeldJoint::b2WeldJoint(const b2WeldJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse.SetZero();
    m_bias = 0.0f;
    m_gamma = 0.0f;
}

void b2WeldJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_bodies.Cache(m_bodyA, m_bodyB);
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB;
    const float iA = m_bodies.invIA, iB = m_bodies.invIB;
    const b2Position& pA = data.positions[m_bodies.indexA];
    const b2Position& pB = data.positions[m_bodies.indexB];
    m_rA = b2Mul(b2Rot(pA.a), m_localAnchorA - m_bodies.localCenterA);
    m_rB = b2Mul(b2Rot(pB.a), m_localAnchorB - m_bodies.localCenterB);
    const b2Mat33 K = PointAngleK(m_bodies, m_rA, m_rB);

    if (m_frequencyHz > 0.0f)
    {
        // Inverts the point part alone; the angular entry is set separately below and must come
        // after this call, which writes to the same matrix.
        K.GetInverse22(&m_mass);
        float invM = iA + iB;
        // Zero when neither body can rotate, leaving the spring nothing to act on.
        const float m = invM > 0.0f ? 1.0f / invM : 0.0f;
        const float C = pB.a - pA.a - m_referenceAngle;
        const float h = data.step.dt;
        b2SoftConstraint soft;
        soft.Compute(m, m_frequencyHz, m_dampingRatio, h);
        m_gamma = soft.gamma;
        // Feeds the current angle error into the velocity target, so the spring drives the angle
        // back to the reference.
        m_bias = C * h * soft.k * m_gamma;
        // The softness adds to the inverse inertia, so the constraint gives way: an inverse
        // inertia of 1 with a gamma of 1 yields 0.5 instead of 1.
        invM += m_gamma;
        m_mass.ez.z = invM != 0.0f ? 1.0f / invM : 0.0f;
    }
    else if (K.ez.z == 0.0f)
    {
        // Neither body can rotate. Box2D's GetInverse22 zeroes the third row and column, so the
        // full multiply in the velocity solve gives no angular impulse.
        K.GetInverse22(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }
    else
    {
        K.GetSymInverse33(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    b2Velocity& vA = data.velocities[m_bodies.indexA];
    b2Velocity& vB = data.velocities[m_bodies.indexB];
    if (data.step.warmStarting)
    {
        // Scales the point and angle impulses alike to the new step length.
        m_impulse *= data.step.dtRatio;
        const b2Vec2 P(m_impulse.x, m_impulse.y);
        vA.v -= mA * P;
        vA.w -= iA * (b2Cross(m_rA, P) + m_impulse.z);
        vB.v += mB * P;
        vB.w += iB * (b2Cross(m_rB, P) + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
    }
}

void b2WeldJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB;
    const float iA = m_bodies.invIA, iB = m_bodies.invIB;
    b2Velocity& vA = data.velocities[m_bodies.indexA];
    b2Velocity& vB = data.velocities[m_bodies.indexB];

    if (m_frequencyHz > 0.0f)
    {
        const float Cdot2 = vB.w - vA.w;
        // Including the accumulated impulse is what makes this converge as a spring. With a mass
        // of 0.5, spin 1, bias 0.5, gamma 1 and nothing accumulated, the impulse is -0.75; at an
        // inverse inertia of 1 the spin becomes 0.25, and 0.25 + 0.5 - 0.75 = 0.
        const float impulse2 = -m_mass.ez.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
        m_impulse.z += impulse2;
        vA.w -= iA * impulse2;
        vB.w += iB * impulse2;

        // Read after the spring has changed the spins, so the rigid point constraint has the last
        // word.
        const b2Vec2 Cdot1 = vB.v + b2Cross(vB.w, m_rB) - vA.v - b2Cross(vA.w, m_rA);
        const b2Vec2 impulse1 = -b2Mul22(m_mass, Cdot1);
        m_impulse.x += impulse1.x;
        m_impulse.y += impulse1.y;
        vA.v -= mA * impulse1;
        vA.w -= iA * b2Cross(m_rA, impulse1);
        vB.v += mB * impulse1;
        vB.w += iB * b2Cross(m_rB, impulse1);
    }
    else
    {
        const b2Vec2 Cdot1 = vB.v + b2Cross(vB.w, m_rB) - vA.v - b2Cross(vA.w, m_rA);
        const float Cdot2 = vB.w - vA.w;
        // Point and angle are solved together, so fixing one does not undo the other. m_mass is
        // already inverted, hence a multiply and not a solve.
        const b2Vec3 impulse = -b2Mul(m_mass, b2Vec3(Cdot1.x, Cdot1.y, Cdot2));
        m_impulse += impulse;
        const b2Vec2 P(impulse.x, impulse.y);
        vA.v -= mA * P;
        vA.w -= iA * (b2Cross(m_rA, P) + impulse.z);
        vB.v += mB * P;
        vB.w += iB * (b2Cross(m_rB, P) + impulse.z);
    }
}

bool b2WeldJoint::SolvePositionConstraints(const b2SolverData& data)
{
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB;
    const float iA = m_bodies.invIA, iB = m_bodies.invIB;
    b2Position& pA = data.positions[m_bodies.indexA];
    b2Position& pB = data.positions[m_bodies.indexB];
    const b2Vec2 rA = b2Mul(b2Rot(pA.a), m_localAnchorA - m_bodies.localCenterA);
    const b2Vec2 rB = b2Mul(b2Rot(pB.a), m_localAnchorB - m_bodies.localCenterB);
    // Rebuilt from the current angles because earlier passes and other joints may have moved the
    // bodies.
    const b2Mat33 K = PointAngleK(m_bodies, rA, rB);

    float positionError, angularError;
    if (m_frequencyHz > 0.0f)
    {
        const b2Vec2 C1 = pB.c + rB - pA.c - rA;
        positionError = C1.Length();
        // A soft angle is allowed to deviate, so it is neither corrected here nor counted against
        // convergence.
        angularError = 0.0f;
        const b2Vec2 P = -K.Solve22(C1);
        pA.c -= mA * P;
        pA.a -= iA * b2Cross(rA, P);
        pB.c += mB * P;
        pB.a += iB * b2Cross(rB, P);
    }
    else
    {
        const b2Vec2 C1 = pB.c + rB - pA.c - rA;
        const float C2 = pB.a - pA.a - m_referenceAngle;
        positionError = C1.Length();
        angularError = std::fabs(C2);
        b2Vec3 impulse;
        // Guards the 3x3 solve against an empty angular row; bodies that cannot rotate get a point
        // correction and an angular impulse of zero.
        if (K.ez.z > 0.0f)
        {
            impulse = -K.Solve33(b2Vec3(C1.x, C1.y, C2));
        }
        else
        {
            const b2Vec2 impulse2 = -K.Solve22(C1);
            impulse = b2Vec3(impulse2.x, impulse2.y, 0.0f);
        }
        const b2Vec2 P(impulse.x, impulse.y);
        pA.c -= mA * P;
        pA.a -= iA * (b2Cross(rA, P) + impulse.z);
        pB.c += mB * P;
        pB.a += iB * (b2Cross(rB, P) + impulse.z);
    }
    // In the rigid case with fixed rotations, an angle error beyond the slop keeps this false,
    // since no correction can reduce it.
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}

b2Vec2 b2WeldJoint::GetAnchorA() const
{
    return b2Mul(m_bodyA->GetTransform(), m_localAnchorA);
}

b2Vec2 b2WeldJoint::GetAnchorB() const
{
    return b2Mul(m_bodyB->GetTransform(), m_localAnchorB);
}

// Prints the settings as source text that fills in a definition, with floats written as literals
// ending in "f".
void b2WeldJoint::Dump()
{
    DumpHead("  b2WeldJointDef jd;\n");
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.referenceAngle = %.15lef;\n", double(m_referenceAngle));
    b2Log("  jd.frequencyHz = %.15lef;\n", double(m_frequencyHz));
    b2Log("  jd.dampingRatio = %.15lef;\n", double(m_dampingRatio));
    DumpCreate();
}
