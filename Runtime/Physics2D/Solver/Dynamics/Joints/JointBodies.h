#pragma once
// What every joint caches of its two bodies at the start of a step.
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"

struct b2JointBodies
{
    void Cache(const b2Body* bodyA, const b2Body* bodyB)
    {
        indexA = bodyA->m_islandIndex;
        indexB = bodyB->m_islandIndex;
        localCenterA = bodyA->m_sweep.localCenter;
        localCenterB = bodyB->m_sweep.localCenter;
        invMassA = bodyA->m_invMass;
        invMassB = bodyB->m_invMass;
        invIA = bodyA->m_invI;
        invIB = bodyB->m_invI;
    }

    int32_t indexA = 0;
    int32_t indexB = 0;
    b2Vec2 localCenterA;
    b2Vec2 localCenterB;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
    float invIA = 0.0f;
    float invIB = 0.0f;
};

// The soft-constraint coefficients of a spring of the given frequency and damping ratio acting on
// an effective mass over one step: gamma softens the mass, bias = C * h * k * gamma.
struct b2SoftConstraint
{
    void Compute(float mass, float frequencyHz, float dampingRatio, float h)
    {
        const float omega = 2.0f * b2_pi * frequencyHz;
        const float d = 2.0f * mass * dampingRatio * omega;
        k = mass * omega * omega;
        gamma = h * (d + h * k);
        gamma = gamma != 0.0f ? 1.0f / gamma : 0.0f;
    }

    float k = 0.0f;
    float gamma = 0.0f;
};
