/*
 * Declares the hinge's definition and joint. Settings are copied at construction, impulses and the
 * limit state persist between steps, and the remaining fields are a per-step cache that
 * InitVelocityConstraints fills and the two solve methods read.
 */
#pragma once
// Two bodies share a point; optional angle limit and motor on their relative rotation.
#include "Runtime/Physics2D/Solver/Dynamics/Joints/Joint.h"

struct b2RevoluteJointDef : public b2JointDef
{
    b2RevoluteJointDef() { type = e_revoluteJoint; }
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    // The relative angle, B minus A, that counts as zero: bodies at 0.2 and 0.7 with a reference
    // of 0.5 have a joint angle of 0.
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    float maxMotorTorque = 0.0f;
};

class b2RevoluteJoint : public b2Joint
{
  public:
    explicit b2RevoluteJoint(const b2RevoluteJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    // The limit's torque only, not the motor's.
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;
    // The impulse is clamped to torque times step, so with the inverse of that step the result
    // stays within m_maxMotorTorque.
    float GetMotorTorque(float inv_dt) const { return inv_dt * m_motorImpulse; }
    b2LimitState GetLimitState() const { return m_limitState; }

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    // x and y hold the point in world directions; z is the limit's angular impulse.
    b2Vec3 m_impulse;
    float m_motorImpulse;
    bool m_enableMotor;
    float m_maxMotorTorque;
    float m_motorSpeed;
    bool m_enableLimit;
    float m_referenceAngle;
    float m_lowerAngle;
    float m_upperAngle;

    int32_t m_indexA;
    int32_t m_indexB;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    b2Vec2 m_localCenterA;
    b2Vec2 m_localCenterB;
    float m_invMassA;
    float m_invMassB;
    float m_invIA;
    float m_invIB;
    b2Mat33 m_mass;
    float m_motorMass;
    // Outlives the step on purpose: comparing it with the new state tells whether the stored limit
    // impulse can be reused.
    b2LimitState m_limitState;
};
