/*
 * Declares the pulley's definition and the joint itself. Ground anchors are world points while
 * local anchors belong to the bodies, which is why just the former move in ShiftOrigin. Geometry
 * and mass are refreshed by InitVelocityConstraints, and m_impulse carries over between steps for
 * warm starting.
 */
#pragma once
// lengthA + ratio * lengthB stays constant, each side measured from its ground anchor.
#include "Runtime/Physics2D/Solver/Dynamics/Joints/Joint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/JointBodies.h"

struct b2PulleyJointDef : public b2JointDef
{
    b2PulleyJointDef()
    {
        type = e_pulleyJoint;
        // Lets the two joined bodies still collide with each other.
        collideConnected = true;
    }
    b2Vec2 groundAnchorA = b2Vec2(-1.0f, 1.0f);
    b2Vec2 groundAnchorB = b2Vec2(1.0f, 1.0f);
    b2Vec2 localAnchorA = b2Vec2(-1.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(1.0f, 0.0f);
    // Both lengths default to zero, giving a constant sum of zero, so a caller should set them to
    // the real side lengths.
    float lengthA = 0.0f;
    float lengthB = 0.0f;
    float ratio = 1.0f;
};

class b2PulleyJoint : public b2Joint
{
  public:
    explicit b2PulleyJoint(const b2PulleyJointDef* def);
    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_uB; }
    // The constraint has no angular row of its own.
    float GetReactionTorque(float) const override { return 0.0f; }
    void Dump() override;
    void ShiftOrigin(const b2Vec2& newOrigin) override
    {
        // Both must shift with the world or the side lengths would jump: an anchor at (10, 5) with
        // a new origin of (10, 0) becomes (0, 5).
        m_groundAnchorA -= newOrigin;
        m_groundAnchorB -= newOrigin;
    }
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_groundAnchorA;
    b2Vec2 m_groundAnchorB;
    float m_lengthA;
    float m_lengthB;
    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    // Fixed at construction from lengths and ratio; changing m_ratio alone would leave it out of
    // step.
    float m_constant;
    float m_ratio;
    float m_impulse;

    b2JointBodies m_bodies;
    b2Vec2 m_uA;
    b2Vec2 m_uB;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    float m_mass;
};
