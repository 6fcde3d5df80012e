/*
 * Declares three joints that each pair a definition struct, whose constructor sets the tag the
 * factory switches on, with a class holding the copied settings. Each class also keeps an
 * accumulated impulse that survives between steps for warm starting, and working values that
 * InitVelocityConstraints rebuilds. Their position solve reports success at once, so any
 * correction of position error has to come from the velocity solve.
 */
#pragma once
// Pulls a point of body B towards a world target with a soft, force-limited spring.
#include "Runtime/Physics2D/Solver/Dynamics/Joints/Joint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/JointBodies.h"

struct b2MouseJointDef : public b2JointDef
{
    b2MouseJointDef() { type = e_mouseJoint; }
    b2Vec2 target;
    b2Vec2 localAnchorB;
    // At the default of zero the impulse is clamped to nothing, so the joint does not pull until
    // this is set.
    float maxForce = 0.0f;
    float frequencyHz = 5.0f;
    float dampingRatio = 0.7f;
};

class b2MouseJoint : public b2Joint
{
  public:
    explicit b2MouseJoint(const b2MouseJointDef* def);
    // Anchor A is the world target itself, not a point on body A.
    b2Vec2 GetAnchorA() const override { return m_targetA; }
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * m_impulse; }
    // The impulse acts at the anchor and has no separate angular part to report.
    float GetReactionTorque(float) const override { return 0.0f; }
    void Dump() override;
    // The target is stored in world coordinates and must move with the origin; the other two
    // joints store only body-relative values and keep the base no-op.
    void ShiftOrigin(const b2Vec2& newOrigin) override { m_targetA -= newOrigin; }
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData&) override { return true; }

    b2Vec2 m_localAnchorB;
    b2Vec2 m_targetA;
    float m_frequencyHz;
    float m_dampingRatio;
    float m_beta;
    // Total over the step's iterations, not the last change; times inv_dt it is the reaction
    // force.
    b2Vec2 m_impulse;
    float m_maxForce;
    float m_gamma;

    // From here on the values are valid only for the step whose InitVelocityConstraints set them.
    b2JointBodies m_bodies;
    b2Vec2 m_rB;
    b2Mat22 m_mass;
    // Already multiplied by m_beta, so it is a velocity and not a distance.
    b2Vec2 m_C;
};

// Resists relative motion of the anchors up to a force and relative rotation up to a torque.
struct b2FrictionJointDef : public b2JointDef
{
    b2FrictionJointDef() { type = e_frictionJoint; }
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    // Both limits start at zero, which leaves the joint without effect until they are raised.
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
};

class b2FrictionJoint : public b2Joint
{
  public:
    explicit b2FrictionJoint(const b2FrictionJointDef* def);
    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * m_linearImpulse; }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_angularImpulse; }
    void Dump() override;
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData&) override { return true; }

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    b2Vec2 m_linearImpulse;
    float m_angularImpulse;
    float m_maxForce;
    float m_maxTorque;

    b2JointBodies m_bodies;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    b2Mat22 m_linearMass;
    float m_angularMass;
};

// Drives body B towards an offset pose relative to body A, within a force and a torque.
struct b2MotorJointDef : public b2JointDef
{
    b2MotorJointDef() { type = e_motorJoint; }
    // Position of B's origin measured in A's frame.
    b2Vec2 linearOffset;
    float angularOffset = 0.0f;
    float maxForce = 1.0f;
    float maxTorque = 1.0f;
    // Share of the pose error removed per step while the limits allow it: at 0.3 an error of 1
    // falls to 0.7, then 0.49.
    float correctionFactor = 0.3f;
};

class b2MotorJoint : public b2Joint
{
  public:
    explicit b2MotorJoint(const b2MotorJointDef* def);
    b2Vec2 GetAnchorA() const override { return m_bodyA->GetPosition(); }
    b2Vec2 GetAnchorB() const override { return m_bodyB->GetPosition(); }
    b2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * m_linearImpulse; }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_angularImpulse; }
    void Dump() override;
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData&) override { return true; }

    b2Vec2 m_linearOffset;
    float m_angularOffset;
    b2Vec2 m_linearImpulse;
    float m_angularImpulse;
    float m_maxForce;
    float m_maxTorque;
    float m_correctionFactor;

    b2JointBodies m_bodies;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    // Both errors are measured at the start of the step and stay fixed while the solver iterates.
    b2Vec2 m_linearError;
    float m_angularError;
    b2Mat22 m_linearMass;
    float m_angularMass;
};
