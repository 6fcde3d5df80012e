/*
 * Sets up small solver scenes and reads back what the solver did with them. AddBody turns a
 * BodyOptions into a body in the world, Pass then brings its contacts up to date without moving
 * anything, and ContactCount reads the outcome from the body. FakeOwner and RecordingListener only
 * answer from plain fields and note the calls they get, so a test sets the fields first and checks
 * the counts and lists afterwards.
 */
#pragma once
// Worlds, bodies and listeners for the dynamics suites. Without a step, a pass is the pair
// search followed by the contact update, as the step runs them.
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Runtime/Physics2D/Solver/Dynamics/WorldCallbacks.h"
#include "Tests/Runtime/Physics2D/Solver/SolverTestSupport.h"

#include <vector>

namespace solvertest
{
// The rigid-body component as the mass rules see it.
class FakeOwner : public b2BodyOwner
{
  public:
    bool GetUseAutoMass() const override { return useAutoMass; }
    float GetMass() const override { return mass; }
    // Overwrites the field GetMass returns, so a stored automatic mass replaces the value the test
    // had set.
    void StoreAutoMass(float value) override { mass = value; }
    // The value is written even when the result is false; only the result says whether it counts.
    bool GetExplicitInertia(float* value) const override
    {
        *value = inertia;
        return hasInertia;
    }
    bool GetExplicitCenterOfMass(b2Vec2* value) const override
    {
        *value = center;
        return hasCenter;
    }
    void OnMassDataReset(b2Body*, bool fromDestruction) override
    {
        // Destruction resets are counted here as well: three resets with one from destruction
        // leave resets at 3 and destructionResets at 1.
        ++resets;
        if (fromDestruction)
            ++destructionResets;
    }

    bool useAutoMass = true;
    float mass = 1.0f;
    bool hasInertia = false;
    float inertia = 0.0f;
    bool hasCenter = false;
    b2Vec2 center;
    int resets = 0;
    int destructionResets = 0;
};

class RecordingListener : public b2ContactListener
{
  public:
    void BeginContact(b2Contact* contact) override { begins.push_back(contact); }
    void EndContact(b2Contact* contact) override { ends.push_back(contact); }
    void PreSolve(b2Contact* contact, const b2Manifold*) override { preSolves.push_back(contact); }

    std::vector<b2Contact*> begins, ends, preSolves;
};

inline void Pass(b2World& world)
{
    // The search goes first so that a pair it creates is updated by Collide in the same pass.
    world.m_contactManager.FindNewContacts();
    world.m_contactManager.Collide();
}

struct BodyOptions
{
    b2BodyType type = b2_dynamicBody;
    b2Vec2 position;
    bool awake = true;
    bool sensor = false;
    float density = 1.0f;
    float friction = 0.2f;
    float restitution = 0.0f;
    b2BodyOwner* owner = nullptr;
};

inline BodyOptions At(float x, float y, b2BodyType type = b2_dynamicBody)
{
    BodyOptions options;
    options.type = type;
    options.position = b2Vec2(x, y);
    return options;
}

// A body with one fixture of the given shape.
inline b2Body* AddBody(b2World& world, const b2Shape& shape, const BodyOptions& options = {})
{
    b2BodyDef def;
    def.type = options.type;
    def.position = options.position;
    def.awake = options.awake;
    def.userData = options.owner;
    b2Body* body = world.CreateBody(&def);
    b2FixtureDef fixtureDef;
    fixtureDef.shape = &shape;
    fixtureDef.density = options.density;
    fixtureDef.friction = options.friction;
    fixtureDef.restitution = options.restitution;
    fixtureDef.isSensor = options.sensor;
    body->CreateFixture(&fixtureDef);
    return body;
}

inline int ContactCount(b2Body* body)
{
    int count = 0;
    // A contact exists once the bounds of two fixtures overlap, so this also counts pairs that do
    // not touch.
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
        ++count;
    return count;
}
} // namespace solvertest
