#pragma once
// Couples two revolute or prismatic joints: coordinate1 + ratio * coordinate2 stays constant.
// Body C is joint 1's body A and this joint's body A joint 1's body B; body D and body B likewise
// from joint 2.
#include "Runtime/Physics2D/Solver/Dynamics/Joints/Joint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/JointBodies.h"

struct b2GearJointDef : public b2JointDef
{
    b2GearJointDef() { type = e_gearJoint; }
    // Each revolute or prismatic; they must outlive the gear.
    b2Joint* joint1 = nullptr;
    b2Joint* joint2 = nullptr;
    float ratio = 1.0f;
};

class b2GearJoint : public b2Joint
{
  public:
    explicit b2GearJoint(const b2GearJointDef* def);
    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_JvAC; }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_impulse * m_JwA; }
    void Dump() override;
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Joint* m_joint1;
    b2Joint* m_joint2;
    b2JointType m_typeA;
    b2JointType m_typeB;
    b2Body* m_bodyC;
    b2Body* m_bodyD;
    b2Vec2 m_localAnchorA, m_localAnchorB, m_localAnchorC, m_localAnchorD;
    b2Vec2 m_localAxisC, m_localAxisD;
    float m_referenceAngleA, m_referenceAngleB;
    float m_constant;
    float m_ratio;
    float m_impulse;

    b2JointBodies m_bodiesAB; // A and B
    b2JointBodies m_bodiesCD; // C and D
    b2Vec2 m_JvAC, m_JvBD;
    float m_JwA, m_JwB, m_JwC, m_JwD;
    float m_mass;
};
