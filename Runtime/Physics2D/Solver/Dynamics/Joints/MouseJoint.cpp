/*
 * Solves three joints purely through velocities: a spring to a world target, a friction-like brake
 * and a drive to a relative pose. In each step InitVelocityConstraints must run first, since it
 * caches masses and arms, builds the effective masses and applies the impulse kept from the last
 * step. SolveVelocityConstraints then refines that accumulated impulse, holding it within force or
 * torque times the step length. Friction and motor share the helpers at the top and differ in the
 * bias they pass.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Joints/MouseJoint.h"

#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

#include <cfloat>

namespace
{
// The point-to-point effective mass of two anchors (the 2x2 block of the revolute joint).
b2Mat22 PointMass(const b2JointBodies& b, const b2Vec2& rA, const b2Vec2& rB)
{
    // K maps an impulse at the anchors to the change in their relative velocity, so its inverse
    // turns a velocity error into an impulse. With both inverse masses 1 and both inverse inertias
    // 0, K is 2 on the diagonal and the result is 0.5.
    const float mA = b.invMassA, mB = b.invMassB, iA = b.invIA, iB = b.invIB;
    b2Mat22 K;
    K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
    K.ex.y = -iA * rA.y * rA.x - iB * rB.y * rB.x;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
    return K.GetInverse();
}

float AngularMass(const b2JointBodies& b)
{
    // A zero sum means neither body can be turned; a zero mass then yields a zero angular impulse
    // instead of a division by zero.
    const float sum = b.invIA + b.invIB;
    return sum > 0.0f ? 1.0f / sum : 0.0f;
}

// Applies P at the anchors plus a pure angular impulse L, negative on A and positive on B, so the
// pair adds no net linear momentum. Warm starting and solving must use this same sign convention.
void ApplyPair(const b2JointBodies& b, const b2SolverData& data, const b2Vec2& rA, const b2Vec2& rB, const b2Vec2& P,
               float L)
{
    b2Velocity& a = data.velocities[b.indexA];
    b2Velocity& c = data.velocities[b.indexB];
    a.v -= b.invMassA * P;
    a.w -= b.invIA * (b2Cross(rA, P) + L);
    c.v += b.invMassB * P;
    c.w += b.invIB * (b2Cross(rB, P) + L);
}

// The friction and motor joints share this solve; bias terms are zero for the friction joint.
void SolveClampedPair(const b2JointBodies& b, const b2SolverData& data, const b2Vec2& rA, const b2Vec2& rB,
                      float angularMass, const b2Mat22& linearMass, float angularBias, const b2Vec2& linearBias,
                      float maxTorque, float maxForce, float* angularImpulse, b2Vec2* linearImpulse)
{
    const float h = data.step.dt;
    {
        // The angular part goes first, so the linear part below sees the spin it has just changed.
        const float Cdot = data.velocities[b.indexB].w - data.velocities[b.indexA].w + angularBias;
        float impulse = -angularMass * Cdot;
        const float oldImpulse = *angularImpulse;
        // The limit applies to the running total, not to this pass's share. With a total of 3, a
        // limit of 4 and a new impulse of 2, the total stops at 4 and only 1 is applied; a later
        // pass can also take impulse back.
        const float maxImpulse = h * maxTorque;
        *angularImpulse = b2Clamp(*angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = *angularImpulse - oldImpulse;
        data.velocities[b.indexA].w -= b.invIA * impulse;
        data.velocities[b.indexB].w += b.invIB * impulse;
    }
    {
        const b2Velocity& va = data.velocities[b.indexA];
        const b2Velocity& vb = data.velocities[b.indexB];
        const b2Vec2 Cdot = vb.v + b2Cross(vb.w, rB) - va.v - b2Cross(va.w, rA) + linearBias;
        b2Vec2 impulse = -b2Mul(linearMass, Cdot);
        const b2Vec2 oldImpulse = *linearImpulse;
        *linearImpulse += impulse;
        const float maxImpulse = h * maxForce;
        // The vector's length is limited rather than each axis, so the force limit is the same in
        // every direction.
        if (linearImpulse->LengthSquared() > maxImpulse * maxImpulse)
        {
            linearImpulse->Normalize();
            *linearImpulse *= maxImpulse;
        }
        impulse = *linearImpulse - oldImpulse;
        // L is zero because the angular impulse was already applied above.
        ApplyPair(b, data, rA, rB, impulse, 0.0f);
    }
}
} // namespace

b2MouseJoint::b2MouseJoint(const b2MouseJointDef* def) : b2Joint(def)
{
    m_targetA = def->target;
    m_localAnchorB = def->localAnchorB;
    m_maxForce = def->maxForce;
    m_impulse.SetZero();
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_beta = 0.0f;
    m_gamma = 0.0f;
}

void b2MouseJoint::InitVelocityConstraints(const b2SolverData& data)
{
    // Cache reads both bodies, so body A must be set even though only body B is moved.
    m_bodies.Cache(m_bodyA, m_bodyB);
    const int32_t indexB = m_bodies.indexB;
    const b2Vec2 cB = data.positions[indexB].c;
    const float aB = data.positions[indexB].a;
    b2Velocity& velocityB = data.velocities[indexB];

    const float mass = m_bodyB->GetMass();
    // A zero frequency would make a rigid, unbounded spring.
    const float omega = 2.0f * b2_pi * b2Max(m_frequencyHz, 0.0001f);
    // d is the spring's damping and k its stiffness, both scaled by mass so the response depends
    // on frequency and not on weight. For mass 1, 5 Hz, damping 0.7 and h = 1/60, d is about 44
    // and k about 987, giving m_gamma near 0.99 and m_beta near 16.3.
    const float d = 2.0f * mass * m_dampingRatio * omega;
    float k = mass * (omega * omega);
    const float h = data.step.dt;
    // A zero mass makes both d and k zero; the tiny k keeps the divisor below from vanishing while
    // h is positive.
    if (d + h * k <= FLT_EPSILON)
        k = FLT_EPSILON;
    m_gamma = h * (d + h * k);
    // Still zero when h is zero, hence the guard.
    if (m_gamma != 0.0f)
        m_gamma = 1.0f / m_gamma;
    m_beta = h * k * m_gamma;

    m_rB = b2Mul(b2Rot(aB), m_localAnchorB - m_bodies.localCenterB);
    const float mB = m_bodies.invMassB, iB = m_bodies.invIB;
    b2Mat22 K;
    // Adding m_gamma to the diagonal is what softens the constraint: the same error yields a
    // smaller impulse.
    K.ex.x = mB + iB * m_rB.y * m_rB.y + m_gamma;
    K.ex.y = -iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mB + iB * m_rB.x * m_rB.x + m_gamma;
    m_mass = K.GetInverse();
    // The position error becomes a velocity bias, taken once here and held fixed through the
    // step's iterations.
    m_C = m_beta * (cB + m_rB - m_targetA);

    // A little spin damping keeps a dragged body from whirling.
    velocityB.w *= 0.98f;

    if (data.step.warmStarting)
    {
        // The stored impulse is force times time, so it is rescaled when the step length changes;
        // a ratio of 2 turns 3 into 6.
        m_impulse *= data.step.dtRatio;
        velocityB.v += mB * m_impulse;
        velocityB.w += iB * b2Cross(m_rB, m_impulse);
    }
    else
    {
        m_impulse.SetZero();
    }
}

void b2MouseJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Velocity& velocityB = data.velocities[m_bodies.indexB];
    const b2Vec2 Cdot = velocityB.v + b2Cross(velocityB.w, m_rB);
    // Feeding back m_gamma times the total impulse lets the spring yield: the solve settles where
    // Cdot + m_C + m_gamma * m_impulse is zero, not where Cdot alone cancels the bias.
    b2Vec2 impulse = b2Mul(m_mass, -(Cdot + m_C + m_gamma * m_impulse));
    const b2Vec2 oldImpulse = m_impulse;
    m_impulse += impulse;
    const float maxImpulse = data.step.dt * m_maxForce;
    // The strict comparison means the length is above zero whenever it is divided by, even with a
    // zero m_maxForce.
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
        m_impulse *= maxImpulse / m_impulse.Length();
    impulse = m_impulse - oldImpulse;
    velocityB.v += m_bodies.invMassB * impulse;
    velocityB.w += m_bodies.invIB * b2Cross(m_rB, impulse);
}

b2Vec2 b2MouseJoint::GetAnchorB() const
{
    return b2Mul(m_bodyB->GetTransform(), m_localAnchorB);
}

b2FrictionJoint::b2FrictionJoint(const b2FrictionJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;
    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
    m_angularMass = 0.0f;
}

void b2FrictionJoint::InitVelocityConstraints(const b2SolverData& data)
{
    // The cache must be filled first, as the arms, both masses and the warm start all read it.
    m_bodies.Cache(m_bodyA, m_bodyB);
    m_rA = b2Mul(b2Rot(data.positions[m_bodies.indexA].a), m_localAnchorA - m_bodies.localCenterA);
    m_rB = b2Mul(b2Rot(data.positions[m_bodies.indexB].a), m_localAnchorB - m_bodies.localCenterB);
    m_linearMass = PointMass(m_bodies, m_rA, m_rB);
    m_angularMass = AngularMass(m_bodies);

    if (data.step.warmStarting)
    {
        m_linearImpulse *= data.step.dtRatio;
        m_angularImpulse *= data.step.dtRatio;
        ApplyPair(m_bodies, data, m_rA, m_rB, m_linearImpulse, m_angularImpulse);
    }
    else
    {
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }
}

void b2FrictionJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    // With zero bias the solve aims for no relative motion but does not undo drift that has
    // already happened.
    SolveClampedPair(m_bodies, data, m_rA, m_rB, m_angularMass, m_linearMass, 0.0f, b2Vec2(0, 0), m_maxTorque,
                     m_maxForce, &m_angularImpulse, &m_linearImpulse);
}

b2Vec2 b2FrictionJoint::GetAnchorA() const
{
    return b2Mul(m_bodyA->GetTransform(), m_localAnchorA);
}

b2Vec2 b2FrictionJoint::GetAnchorB() const
{
    return b2Mul(m_bodyB->GetTransform(), m_localAnchorB);
}

b2MotorJoint::b2MotorJoint(const b2MotorJointDef* def) : b2Joint(def)
{
    m_linearOffset = def->linearOffset;
    m_angularOffset = def->angularOffset;
    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;
    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
    m_correctionFactor = def->correctionFactor;
    m_angularError = 0.0f;
    m_angularMass = 0.0f;
}

void b2MotorJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_bodies.Cache(m_bodyA, m_bodyB);
    const b2Position& pA = data.positions[m_bodies.indexA];
    const b2Position& pB = data.positions[m_bodies.indexB];
    const b2Rot qA(pA.a), qB(pB.a);
    // The anchors are the body origins.
    m_rA = b2Mul(qA, -m_bodies.localCenterA);
    // Each arm runs from the centre of mass to the body origin, hence the negated local centre.
    m_rB = b2Mul(qB, -m_bodies.localCenterB);
    m_linearMass = PointMass(m_bodies, m_rA, m_rB);
    m_angularMass = AngularMass(m_bodies);
    // The offset is turned by A's angle, so it follows A. With A unrotated at the origin, offset
    // (2, 0) and B's origin at (3, 0), the error is (1, 0).
    m_linearError = pB.c + m_rB - pA.c - m_rA - b2Mul(qA, m_linearOffset);
    // The angles are not wrapped, so an extra full turn of B counts as an error of 2 pi and is
    // driven back.
    m_angularError = pB.a - pA.a - m_angularOffset;

    if (data.step.warmStarting)
    {
        m_linearImpulse *= data.step.dtRatio;
        m_angularImpulse *= data.step.dtRatio;
        ApplyPair(m_bodies, data, m_rA, m_rB, m_linearImpulse, m_angularImpulse);
    }
    else
    {
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }
}

void b2MotorJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    const float inv_h = data.step.inv_dt;
    // Dividing the error by the step length makes the correction factor a share per step: error 1,
    // factor 0.3 and 60 steps a second ask for a closing speed of 18, which covers 0.3 in one
    // step.
    SolveClampedPair(m_bodies, data, m_rA, m_rB, m_angularMass, m_linearMass,
                     inv_h * m_correctionFactor * m_angularError, inv_h * m_correctionFactor * m_linearError,
                     m_maxTorque, m_maxForce, &m_angularImpulse, &m_linearImpulse);
}

void b2FrictionJoint::Dump()
{
    DumpHead("  b2FrictionJointDef jd;\n");
    // The final f of each format is literal text after %.15le, so 0.5 prints as
    // 5.000000000000000e-01f, a valid float literal.
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.maxForce = %.15lef;\n", double(m_maxForce));
    b2Log("  jd.maxTorque = %.15lef;\n", double(m_maxTorque));
    DumpCreate();
}

void b2MotorJoint::Dump()
{
    DumpHead("  b2MotorJointDef jd;\n");
    b2Log("  jd.linearOffset.Set(%.15lef, %.15lef);\n", double(m_linearOffset.x), double(m_linearOffset.y));
    b2Log("  jd.angularOffset = %.15lef;\n", double(m_angularOffset));
    b2Log("  jd.maxForce = %.15lef;\n", double(m_maxForce));
    b2Log("  jd.maxTorque = %.15lef;\n", double(m_maxTorque));
    b2Log("  jd.correctionFactor = %.15lef;\n", double(m_correctionFactor));
    DumpCreate();
}

void b2MouseJoint::Dump()
{
    // Neither the head nor the creation line is written, so the dump has no joints entry for this
    // joint's index.
    b2Log("Mouse joint dumping is not supported.\n");
}
