#pragma once
// A fixture attaches a copy of one shape to a body with material, collision filter and sensor
// switch, and owns one broad-phase proxy per shape child while its body is active.
#include "Runtime/Physics2D/Solver/Collision/Shapes/Shape.h"

#include <cstdint>

class b2BlockAllocator;
class b2Body;
class b2BroadPhase;
class b2Fixture;

struct b2Filter
{
    uint16_t categoryBits = 0x0001;
    uint16_t maskBits = 0xFFFF;
    int16_t groupIndex = 0;
};

struct b2FixtureDef
{
    const b2Shape* shape = nullptr; // copied by the fixture
    void* userData = nullptr;       // the engine's collider
    float friction = 0.2f;
    float restitution = 0.0f;
    float density = 0.0f;
    bool isSensor = false;
    b2Filter filter;
};

// A proxy's address is the user data of its tree leaf.
struct b2FixtureProxy
{
    b2AABB aabb;
    b2Fixture* fixture;
    int32_t childIndex;
    int32_t proxyId;
};

class b2Fixture
{
  public:
    b2Fixture();

    b2Shape::Type GetType() const { return m_shape->GetType(); }
    b2Shape* GetShape() { return m_shape; }
    const b2Shape* GetShape() const { return m_shape; }
    bool IsSensor() const { return m_isSensor; }
    const b2Filter& GetFilterData() const { return m_filter; }
    b2Body* GetBody() { return m_body; }
    const b2Body* GetBody() const { return m_body; }
    b2Fixture* GetNext() { return m_next; }
    void* GetUserData() const { return m_userData; }
    float GetDensity() const { return m_density; }
    float GetFriction() const { return m_friction; }
    float GetRestitution() const { return m_restitution; }
    int32_t GetProxyCount() const { return m_proxyCount; }
    const b2FixtureProxy* GetProxy(int32_t index) const { return m_proxies + index; }
    const b2MassData& GetMassData() const { return m_massData; }

    // Flags the fixture's contacts for filtering and searches its pairs again.
    void Refilter();

    void Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def);
    // Frees the proxy array and the shape copy.
    void Destroy(b2BlockAllocator* allocator);
    void CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf);
    void DestroyProxies(b2BroadPhase* broadPhase);
    // Moves every proxy to the union of its child's boxes under both transforms.
    void Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2);

    b2MassData m_massData;
    float m_density;
    b2Fixture* m_next;
    b2Body* m_body;
    b2Shape* m_shape;
    float m_friction;
    float m_restitution;
    b2FixtureProxy* m_proxies;
    int32_t m_proxyCount;
    b2Filter m_filter;
    bool m_isSensor;
    void* m_userData;
};
