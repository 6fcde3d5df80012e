/*
 * Declares two joints that work on the axis between a pair of anchors, with the definitions that
 * configure them. Anchors and lengths persist, the impulse carries over between steps for warm
 * starting, and axis, arms and mass are rebuilt when a step starts.
 */
#pragma once
// Keeps the anchor distance at a length; soft when given a frequency.
#include "Runtime/Physics2D/Solver/Dynamics/Joints/Joint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/JointBodies.h"

struct b2DistanceJointDef : public b2JointDef
{
    b2DistanceJointDef() { type = e_distanceJoint; }
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float length = 1.0f;
    // Zero makes the joint rigid; above zero it acts as a spring, and dampingRatio then takes
    // effect.
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

class b2DistanceJoint : public b2Joint
{
  public:
    explicit b2DistanceJoint(const b2DistanceJointDef* def);
    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    // Dividing the step's impulse by its time gives a force: impulse 2 at inv_dt 60 is 120 along
    // m_u.
    b2Vec2 GetReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_u; }
    float GetReactionTorque(float) const override { return 0.0f; }
    void Dump() override;
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_length;
    float m_frequencyHz;
    float m_dampingRatio;
    float m_impulse;
    float m_bias;
    // Softness added to the inverse mass; zero while rigid.
    float m_gamma;

    b2JointBodies m_bodies;
    // Unit vector from anchor A to anchor B, or zero when they nearly coincide.
    b2Vec2 m_u;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    float m_mass;
};

// The anchor distance never exceeds a maximum; slack is free.
struct b2RopeJointDef : public b2JointDef
{
    b2RopeJointDef() { type = e_ropeJoint; }
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float maxLength = 0.0f;
};

class b2RopeJoint : public b2Joint
{
  public:
    explicit b2RopeJoint(const b2RopeJointDef* def);
    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_u; }
    float GetReactionTorque(float) const override { return 0.0f; }
    void Dump() override;
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_maxLength;
    float m_length;
    // Zero or negative after a velocity solve, as a rope can pull but not push.
    float m_impulse;

    b2JointBodies m_bodies;
    b2Vec2 m_u;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    float m_mass;
    b2LimitState m_state;
};
