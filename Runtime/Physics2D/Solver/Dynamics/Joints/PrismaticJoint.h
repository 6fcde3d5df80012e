/*
 * Declares the definition a caller fills in and the joint built from it. The constructor copies
 * the definition's settings, so later edits to the definition do not reach the joint. The joint's
 * fields fall into two groups: settings and accumulated impulses that last from step to step, and
 * working values below them that InitVelocityConstraints recomputes for the solve methods.
 */
#pragma once
// Body B slides along an axis fixed in body A with the relative rotation locked; optional
// translation limit and motor.
#include "Runtime/Physics2D/Solver/Dynamics/Joints/Joint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/JointBodies.h"

struct b2PrismaticJointDef : public b2JointDef
{
    b2PrismaticJointDef() { type = e_prismaticJoint; }
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    // Given in body A's frame; any non-zero length works because the constructor normalizes it.
    b2Vec2 localAxisA = b2Vec2(1.0f, 0.0f);
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
};

class b2PrismaticJoint : public b2Joint
{
  public:
    explicit b2PrismaticJoint(const b2PrismaticJointDef* def);
    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    // Covers the rotation lock, the y part of the impulse.
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_impulse.y; }
    void Dump() override;
    b2LimitState GetLimitState() const { return m_limitState; }
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    b2Vec2 m_localXAxisA;
    b2Vec2 m_localYAxisA;
    float m_referenceAngle;
    // Perpendicular, angular, limit.
    b2Vec3 m_impulse;
    // Kept apart from m_impulse.z, although both act along the axis, because each has its own
    // clamp.
    float m_motorImpulse;
    float m_lowerTranslation;
    float m_upperTranslation;
    float m_maxMotorForce;
    float m_motorSpeed;
    bool m_enableLimit;
    bool m_enableMotor;
    b2LimitState m_limitState;

    b2JointBodies m_bodies;
    b2Vec2 m_axis, m_perp;
    float m_s1, m_s2;
    float m_a1, m_a2;
    b2Mat33 m_K;
    float m_motorMass;
};
