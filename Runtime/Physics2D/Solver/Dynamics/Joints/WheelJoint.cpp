#include "Runtime/Physics2D/Solver/Dynamics/Joints/WheelJoint.h"

#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

void b2WheelJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = b2MulT(bodyA->GetTransform(), anchor);
    localAnchorB = b2MulT(bodyB->GetTransform(), anchor);
    localAxisA = b2MulT(bodyA->GetTransform().q, axis);
}

b2WheelJoint::b2WheelJoint(const b2WheelJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_localXAxisA = def->localAxisA;
    m_localYAxisA = b2Cross(1.0f, m_localXAxisA);
    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;
    m_springMass = 0.0f;
    m_springImpulse = 0.0f;
    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableMotor = def->enableMotor;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_bias = 0.0f;
    m_gamma = 0.0f;
    m_ax.SetZero();
    m_ay.SetZero();
    m_sAx = m_sBx = m_sAy = m_sBy = 0.0f;
}

void b2WheelJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_bodies.Cache(m_bodyA, m_bodyB);
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB;
    const float iA = m_bodies.invIA, iB = m_bodies.invIB;
    const b2Position& pA = data.positions[m_bodies.indexA];
    const b2Position& pB = data.positions[m_bodies.indexB];
    const b2Rot qA(pA.a), qB(pB.a);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_bodies.localCenterA);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_bodies.localCenterB);
    const b2Vec2 d = pB.c + rB - pA.c - rA;

    m_ay = b2Mul(qA, m_localYAxisA);
    m_sAy = b2Cross(d + rA, m_ay);
    m_sBy = b2Cross(rB, m_ay);
    m_mass = mA + mB + iA * m_sAy * m_sAy + iB * m_sBy * m_sBy;
    if (m_mass > 0.0f)
        m_mass = 1.0f / m_mass;

    m_springMass = 0.0f;
    m_bias = 0.0f;
    m_gamma = 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        m_ax = b2Mul(qA, m_localXAxisA);
        m_sAx = b2Cross(d + rA, m_ax);
        m_sBx = b2Cross(rB, m_ax);
        const float invMass = mA + mB + iA * m_sAx * m_sAx + iB * m_sBx * m_sBx;
        if (invMass > 0.0f)
        {
            m_springMass = 1.0f / invMass;
            const float C = b2Dot(d, m_ax);
            const float h = data.step.dt;
            b2SoftConstraint soft;
            soft.Compute(m_springMass, m_frequencyHz, m_dampingRatio, h);
            m_gamma = soft.gamma;
            m_bias = C * h * soft.k * m_gamma;
            m_springMass = invMass + m_gamma;
            if (m_springMass > 0.0f)
                m_springMass = 1.0f / m_springMass;
        }
        else
        {
            m_springImpulse = 0.0f;
        }
    }
    else
    {
        m_springImpulse = 0.0f;
    }

    if (m_enableMotor)
    {
        m_motorMass = iA + iB;
        if (m_motorMass > 0.0f)
            m_motorMass = 1.0f / m_motorMass;
    }
    else
    {
        m_motorMass = 0.0f;
        m_motorImpulse = 0.0f;
    }

    // A plain point-on-line joint starts every step from zero.
    const bool sprungOrDriven = m_frequencyHz > 0.0f || m_enableMotor;
    if (data.step.warmStarting && sprungOrDriven)
    {
        m_impulse *= data.step.dtRatio;
        m_springImpulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        const b2Vec2 P = m_impulse * m_ay + m_springImpulse * m_ax;
        const float LA = m_impulse * m_sAy + m_springImpulse * m_sAx + m_motorImpulse;
        const float LB = m_impulse * m_sBy + m_springImpulse * m_sBx + m_motorImpulse;
        b2Velocity& vA = data.velocities[m_bodies.indexA];
        b2Velocity& vB = data.velocities[m_bodies.indexB];
        vA.v -= mA * P;
        vA.w -= iA * LA;
        vB.v += mB * P;
        vB.w += iB * LB;
    }
    else
    {
        m_impulse = 0.0f;
        m_springImpulse = 0.0f;
        m_motorImpulse = 0.0f;
    }
}

void b2WheelJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB;
    const float iA = m_bodies.invIA, iB = m_bodies.invIB;
    b2Velocity& velA = data.velocities[m_bodies.indexA];
    b2Velocity& velB = data.velocities[m_bodies.indexB];

    if (m_frequencyHz > 0.0f)
    {
        const float Cdot = b2Dot(m_ax, velB.v - velA.v) + m_sBx * velB.w - m_sAx * velA.w;
        const float impulse = -m_springMass * (Cdot + m_bias + m_gamma * m_springImpulse);
        m_springImpulse += impulse;
        const b2Vec2 P = impulse * m_ax;
        velA.v -= mA * P;
        velA.w -= iA * impulse * m_sAx;
        velB.v += mB * P;
        velB.w += iB * impulse * m_sBx;
    }

    if (m_enableMotor)
    {
        const float Cdot = velB.w - velA.w - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = data.step.dt * m_maxMotorTorque;
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        velA.w -= iA * impulse;
        velB.w += iB * impulse;
    }

    {
        const float Cdot = b2Dot(m_ay, velB.v - velA.v) + m_sBy * velB.w - m_sAy * velA.w;
        const float impulse = -m_mass * Cdot;
        m_impulse += impulse;
        const b2Vec2 P = impulse * m_ay;
        velA.v -= mA * P;
        velA.w -= iA * impulse * m_sAy;
        velB.v += mB * P;
        velB.w += iB * impulse * m_sBy;
    }
}

bool b2WheelJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Position& pA = data.positions[m_bodies.indexA];
    b2Position& pB = data.positions[m_bodies.indexB];
    const b2Rot qA(pA.a), qB(pB.a);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_bodies.localCenterA);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_bodies.localCenterB);
    const b2Vec2 d = (pB.c - pA.c) + rB - rA;
    const b2Vec2 ay = b2Mul(qA, m_localYAxisA);
    const float sAy = b2Cross(d + rA, ay);
    const float sBy = b2Cross(rB, ay);
    const float C = b2Dot(d, ay);
    // The effective mass uses the lever arms of the velocity pass.
    const float k =
        m_bodies.invMassA + m_bodies.invMassB + m_bodies.invIA * m_sAy * m_sAy + m_bodies.invIB * m_sBy * m_sBy;
    const float impulse = k != 0.0f ? -C / k : 0.0f;
    const b2Vec2 P = impulse * ay;
    pA.c -= m_bodies.invMassA * P;
    pA.a -= m_bodies.invIA * impulse * sAy;
    pB.c += m_bodies.invMassB * P;
    pB.a += m_bodies.invIB * impulse * sBy;
    return std::fabs(C) <= b2_linearSlop;
}

b2Vec2 b2WheelJoint::GetAnchorA() const
{
    return b2Mul(m_bodyA->GetTransform(), m_localAnchorA);
}

b2Vec2 b2WheelJoint::GetAnchorB() const
{
    return b2Mul(m_bodyB->GetTransform(), m_localAnchorB);
}

b2Vec2 b2WheelJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * (m_impulse * m_ay + m_springImpulse * m_ax);
}

void b2WheelJoint::Dump()
{
    DumpHead("  b2WheelJointDef jd;\n");
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.localAxisA.Set(%.15lef, %.15lef);\n", double(m_localXAxisA.x), double(m_localXAxisA.y));
    b2Log("  jd.enableMotor = bool(%d);\n", m_enableMotor ? 1 : 0);
    b2Log("  jd.motorSpeed = %.15lef;\n", double(m_motorSpeed));
    b2Log("  jd.maxMotorTorque = %.15lef;\n", double(m_maxMotorTorque));
    b2Log("  jd.frequencyHz = %.15lef;\n", double(m_frequencyHz));
    b2Log("  jd.dampingRatio = %.15lef;\n", double(m_dampingRatio));
    DumpCreate();
}
