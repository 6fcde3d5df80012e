#pragma once
// A contact exists for every pair of fixture children whose fat boxes overlap. It owns the pair's
// manifold, decides each pass whether the pair touches, carries the warm-start impulses of
// persisting points over by feature id, mixes the materials and tells the listener when touching
// begins and ends. A 5 x 5 registry keyed by the shape types picks the class.
#include "Runtime/Physics2D/Solver/Collision/Collision.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"

#include <cmath>
#include <cstdint>

class b2Body;
class b2Contact;
class b2ContactListener;
class b2BlockAllocator;

// A contact's link into one body's contact list; other is the body on the far side.
struct b2ContactEdge
{
    b2Body* other;
    b2Contact* contact;
    b2ContactEdge* prev;
    b2ContactEdge* next;
};

using b2ContactCreateFcn = b2Contact* (*)(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB,
                                          b2BlockAllocator* allocator);
using b2ContactDestroyFcn = void (*)(b2Contact* contact, b2BlockAllocator* allocator);

struct b2ContactRegister
{
    b2ContactCreateFcn createFcn;
    b2ContactDestroyFcn destroyFcn;
    bool primary;
};

inline float b2MixFriction(float friction1, float friction2)
{
    return std::sqrt(friction1 * friction2);
}

inline float b2MixRestitution(float restitution1, float restitution2)
{
    return restitution1 > restitution2 ? restitution1 : restitution2;
}

class b2Contact
{
  public:
    enum Flags : uint32_t
    {
        e_islandFlag = 0x0001,
        e_touchingFlag = 0x0002,
        e_enabledFlag = 0x0004,
        e_filterFlag = 0x0008,
        e_toiFlag = 0x0020,
        // Set by the engine's listener: Update leaves the enabled flag as it is.
        e_engineDisabledFlag = 0x0040,
        e_newContactFlag = 0x0080
    };

    // Shape A of the new contact has the first type of its registry row (the sides may swap).
    // Null for pairs without a class (edge or chain against edge or chain). The registry is
    // filled once per process, whichever thread comes first.
    static b2Contact* Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB,
                             b2BlockAllocator* allocator);
    // Wakes both bodies first when the manifold had points and neither side is a sensor.
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);
    // Fills the registry once per process behind a once flag; Create and GetRegister call it.
    static void InitializeRegisters();
    // The class registered for [typeA][typeB], for tests and the particle query.
    static const b2ContactRegister& GetRegister(int32_t typeA, int32_t typeB);

    // The manifold in the shapes' coordinates for the current transforms.
    virtual void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) = 0;
    virtual ~b2Contact() {}

    // The per-pass update: sensors by the overlap test, others by Evaluate; impulses carried
    // over by id; begin, end and pre-solve reported in that order.
    void Update(b2ContactListener* listener);

    b2Manifold* GetManifold() { return &m_manifold; }
    const b2Manifold* GetManifold() const { return &m_manifold; }
    void GetWorldManifold(b2WorldManifold* worldManifold) const;
    bool IsTouching() const { return (m_flags & e_touchingFlag) != 0; }
    void SetEnabled(bool flag)
    {
        if (flag)
            m_flags |= e_enabledFlag;
        else
            m_flags &= ~static_cast<uint32_t>(e_enabledFlag);
    }
    bool IsEnabled() const { return (m_flags & e_enabledFlag) != 0; }
    void FlagForFiltering() { m_flags |= e_filterFlag; }
    b2Contact* GetNext() { return m_next; }
    b2Fixture* GetFixtureA() { return m_fixtureA; }
    const b2Fixture* GetFixtureA() const { return m_fixtureA; }
    int32_t GetChildIndexA() const { return m_indexA; }
    b2Fixture* GetFixtureB() { return m_fixtureB; }
    const b2Fixture* GetFixtureB() const { return m_fixtureB; }
    int32_t GetChildIndexB() const { return m_indexB; }
    float GetFriction() const { return m_friction; }
    float GetRestitution() const { return m_restitution; }
    void SetTangentSpeed(float speed) { m_tangentSpeed = speed; }
    float GetTangentSpeed() const { return m_tangentSpeed; }

    uint32_t m_flags;
    b2Contact* m_prev;
    b2Contact* m_next;
    b2ContactEdge m_nodeA;
    b2ContactEdge m_nodeB;
    b2Fixture* m_fixtureA;
    b2Fixture* m_fixtureB;
    int32_t m_indexA;
    int32_t m_indexB;
    b2Manifold m_manifold;
    // The shapes' radii as of the last Update; the solvers read these.
    float m_radiusA;
    float m_radiusB;
    int32_t m_toiCount;
    float m_toi;
    float m_friction;
    float m_restitution;
    float m_tangentSpeed;

  protected:
    b2Contact(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB);
};
