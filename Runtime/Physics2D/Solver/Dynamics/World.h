#pragma once
// The world owns everything the solver simulates: bodies with their fixtures, joints, contacts,
// the broad phase and the two allocators that hold them. Creating and destroying is refused while
// the world is locked (inside a step, and so inside every listener and filter callback).
#include "Runtime/Physics2D/Solver/Common/BlockAllocator.h"
#include "Runtime/Physics2D/Solver/Common/StackAllocator.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/ContactManager.h"
#include "Runtime/Physics2D/Solver/Dynamics/WorldCallbacks.h"

class b2Joint;
struct b2JointDef;
struct b2TimeStep;

// Milliseconds of the last step.
struct b2Profile
{
    float step = 0.0f;
    float collide = 0.0f;
    float solve = 0.0f;
    float solveInit = 0.0f;
    float solveVelocity = 0.0f;
    float solvePosition = 0.0f;
    float broadphase = 0.0f;
    float solveTOI = 0.0f;
};

class b2World
{
  public:
    enum Flags : uint32_t
    {
        e_newFixture = 0x0001,
        e_locked = 0x0002,
        e_clearForces = 0x0004
    };

    explicit b2World(const b2Vec2& gravity);
    // Releases every body, fixture, joint and contact at once with the block allocator.
    ~b2World();
    b2World(const b2World&) = delete;
    b2World& operator=(const b2World&) = delete;

    void SetContactFilter(b2ContactFilter* filter) { m_contactManager.m_contactFilter = filter; }
    void SetContactListener(b2ContactListener* listener) { m_contactManager.m_contactListener = listener; }

    // Null while locked.
    b2Body* CreateBody(const b2BodyDef* def);
    // Nothing while locked. Touching contacts report their end.
    void DestroyBody(b2Body* body);

    // Null while locked, for a null body, for body A equal to body B, and for a definition its
    // joint class refuses. Does not wake the bodies.
    b2Joint* CreateJoint(const b2JointDef* def);
    // Nothing while locked. Wakes both bodies.
    void DestroyJoint(b2Joint* joint);

    // Collides, solves the islands, then the bullets' time-of-impact events, clears forces and
    // refreshes sensor contacts. dt 0 only collides, clears and refreshes.
    void Step(float dt, int32_t velocityIterations, int32_t positionIterations);

    // The queries read the broad phase only: they take no lock and may run between steps, from
    // inside callbacks and (read-only, one world) from several threads at once.
    // Each fixture child whose fat box overlaps aabb (touching counts); false from the callback ends it.
    void QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const;
    void QueryAABBProxies(b2QueryProxyCallback* callback, const b2AABB& aabb) const;
    // Each fixture child the segment from point1 to point2 hits, as the callback's answers clip it.
    void RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const;

    bool IsLocked() const { return (m_flags & e_locked) != 0; }
    b2Body* GetBodyList() { return m_bodyList; }
    int32_t GetBodyCount() const { return m_bodyCount; }
    b2Contact* GetContactList() { return m_contactManager.m_contactList; }
    int32_t GetContactCount() const { return m_contactManager.m_contactCount; }
    const b2ContactManager& GetContactManager() const { return m_contactManager; }
    const b2Profile& GetProfile() const { return m_profile; }
    b2Joint* GetJointList() { return m_jointList; }
    int32_t GetJointCount() const { return m_jointCount; }

    void Solve(const b2TimeStep& step);
    void SolveTOI(const b2TimeStep& step);

    b2BlockAllocator m_blockAllocator;
    b2StackAllocator m_stackAllocator;
    uint32_t m_flags;
    b2ContactManager m_contactManager;
    b2Body* m_bodyList;
    b2Joint* m_jointList;
    int32_t m_bodyCount;
    int32_t m_jointCount;
    b2Vec2 m_gravity;
    bool m_allowSleep;
    float m_inv_dt0;
    b2Profile m_profile;
};
