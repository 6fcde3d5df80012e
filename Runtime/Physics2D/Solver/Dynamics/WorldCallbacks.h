#pragma once
// The two callback interfaces of a world: the pair filter and the contact listener, with the
// process-wide defaults a new world starts with.
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

#include <cstdint>

class b2Contact;
class b2Fixture;
struct b2Manifold;

class b2ContactFilter
{
  public:
    virtual ~b2ContactFilter() {}
    // Equal non-zero groups decide by the group's sign; otherwise each side's mask must accept
    // the other's category.
    virtual bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB);
};

// The impulses the solver applied at each manifold point.
struct b2ContactImpulse
{
    float normalImpulses[b2_maxManifoldPoints];
    float tangentImpulses[b2_maxManifoldPoints];
    int32_t count;
};

class b2ContactListener
{
  public:
    virtual ~b2ContactListener() {}
    virtual void BeginContact(b2Contact* contact) { (void)contact; }
    virtual void EndContact(b2Contact* contact) { (void)contact; }
    virtual void PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
    {
        (void)contact;
        (void)oldManifold;
    }
    virtual void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
    {
        (void)contact;
        (void)impulse;
    }
};

extern b2ContactFilter b2_defaultFilter;
extern b2ContactListener b2_defaultListener;
