#pragma once
// The two callback interfaces of a world: the pair filter and the contact listener, with the
// process-wide defaults a new world starts with.
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

#include <cstdint>

class b2Contact;
class b2Fixture;
struct b2FixtureProxy;
struct b2Manifold;
struct b2Vec2;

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

// The world's box query asks one of these for each fixture child whose fat box overlaps the box.
class b2QueryCallback
{
  public:
    virtual ~b2QueryCallback() {}
    // False ends the query.
    virtual bool ReportFixture(b2Fixture* fixture) = 0;
};

// The same query handing over the proxy (fixture, child index and the child's fat box).
class b2QueryProxyCallback
{
  public:
    virtual ~b2QueryProxyCallback() {}
    virtual bool ReportProxy(b2FixtureProxy* proxy) = 0;
};

// The world's ray cast asks one of these for each fixture child the segment hits. The answer
// steers the cast: 0 ends it, a negative value ignores this fixture, a positive one clips the
// segment there (the fraction itself finds the closest hit, 1 finds every hit).
class b2RayCastCallback
{
  public:
    virtual ~b2RayCastCallback() {}
    virtual float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) = 0;
};

extern b2ContactFilter b2_defaultFilter;
extern b2ContactListener b2_defaultListener;
