#pragma once
// A rigid body of a world: type, pose, motion, mass and the lists tying it to fixtures, joints
// and contacts. Every body belongs to an engine component, reached through b2BodyOwner: the mass
// rules read its mass settings and tell it when the mass data changed.
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"

#include <cstdint>

class b2Body;
class b2Fixture;
class b2World;
struct b2ContactEdge;
struct b2FixtureDef;
struct b2JointEdge;

enum b2BodyType : int32_t
{
    b2_staticBody = 0,
    b2_kinematicBody = 1,
    b2_dynamicBody = 2
};

// What the mass rules need of the component that owns a dynamic body.
class b2BodyOwner
{
  public:
    virtual ~b2BodyOwner() {}
    virtual bool GetUseAutoMass() const = 0;
    // Positive (the component keeps it so).
    virtual float GetMass() const = 0;
    // Auto mass writes the clamped computed mass back.
    virtual void StoreAutoMass(float mass) = 0;
    // An explicit rotational inertia about the centre of mass, when the component has one.
    virtual bool GetExplicitInertia(float* inertia) const = 0;
    // An explicit centre of mass in body coordinates, when the component has one.
    virtual bool GetExplicitCenterOfMass(b2Vec2* center) const = 0;
    // After every mass reset of a dynamic body; the component re-applies its constraints, which
    // may change the body's fixed rotation.
    virtual void OnMassDataReset(b2Body* body, bool fromDestruction) = 0;
};

struct b2BodyDef
{
    b2BodyType type = b2_staticBody;
    b2Vec2 position;
    float angle = 0.0f;
    b2Vec2 linearVelocity;
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    bool awake = true;
    bool fixedRotation = false;
    bool bullet = false;
    bool active = true;
    b2BodyOwner* userData = nullptr;
    float gravityScale = 1.0f;
};

class b2Body
{
  public:
    enum Flags : uint16_t
    {
        e_islandFlag = 0x0001,
        e_awakeFlag = 0x0002,
        e_autoSleepFlag = 0x0004,
        e_bulletFlag = 0x0008,
        e_fixedRotationFlag = 0x0010,
        e_activeFlag = 0x0020
    };

    b2Body(const b2BodyDef* def, b2World* world);

    // Null while the world is locked. With resetMass and a positive density the mass is reset.
    b2Fixture* CreateFixture(const b2FixtureDef* def, bool resetMass = true);
    // Nothing while locked. Its contacts end first (EndContact for the touching ones).
    void DestroyFixture(b2Fixture* fixture, bool resetMass = true);

    // Nothing while locked or when unchanged.
    void SetType(b2BodyType type);
    b2BodyType GetType() const { return m_type; }
    // Nothing while locked. Moved proxies wait for the next pair search.
    void SetTransform(const b2Vec2& position, float angle);
    const b2Transform& GetTransform() const { return m_xf; }
    const b2Vec2& GetPosition() const { return m_xf.p; }
    float GetAngle() const { return m_sweep.a; }
    const b2Vec2& GetWorldCenter() const { return m_sweep.c; }
    const b2Vec2& GetLocalCenter() const { return m_sweep.localCenter; }

    void SetLinearVelocity(const b2Vec2& v) { m_linearVelocity = v; }
    const b2Vec2& GetLinearVelocity() const { return m_linearVelocity; }
    void SetAngularVelocity(float w) { m_angularVelocity = w; }
    float GetAngularVelocity() const { return m_angularVelocity; }

    float GetMass() const { return m_mass; }
    float GetInverseMass() const { return m_invMass; }
    // About the centre of mass.
    float GetInertia() const { return m_I; }
    float GetInverseInertia() const { return m_invI; }
    // The engine's mass rules (see the folder's README).
    void ResetMassData();

    // true: the wake rule (a static body is put to sleep instead); false: sleep.
    void SetAwake(bool flag);
    bool IsAwake() const { return (m_flags & e_awakeFlag) != 0; }
    // Deactivating drops the proxies and the contacts; activating makes proxies again, and the
    // contacts return at the next pair search.
    void SetActive(bool flag);
    bool IsActive() const { return (m_flags & e_activeFlag) != 0; }
    void SetFixedRotation(bool flag);
    bool IsFixedRotation() const { return (m_flags & e_fixedRotationFlag) != 0; }
    bool IsBullet() const { return (m_flags & e_bulletFlag) != 0; }

    // False for two static bodies and for bodies joined by a joint that does not collide them.
    bool ShouldCollide(const b2Body* other) const;
    // Moves the proxies along the sweep from (c0, a0) to the current transform.
    void SynchronizeFixtures();

    b2Fixture* GetFixtureList() { return m_fixtureList; }
    int32_t GetFixtureCount() const { return m_fixtureCount; }
    b2ContactEdge* GetContactList() { return m_contactList; }
    b2JointEdge* GetJointList() { return m_jointList; }
    b2Body* GetNext() { return m_next; }
    b2World* GetWorld() { return m_world; }
    b2BodyOwner* GetUserData() const { return m_userData; }

    b2BodyType m_type;
    uint16_t m_flags;
    int32_t m_islandIndex;
    b2Transform m_xf;
    b2Sweep m_sweep;
    b2Vec2 m_linearVelocity;
    float m_angularVelocity;
    b2Vec2 m_force;
    float m_torque;
    b2World* m_world;
    b2Body* m_prev;
    b2Body* m_next;
    b2Fixture* m_fixtureList;
    int32_t m_fixtureCount;
    b2JointEdge* m_jointList;
    b2ContactEdge* m_contactList;
    float m_mass, m_invMass;
    float m_I, m_invI;
    float m_linearDamping;
    float m_angularDamping;
    float m_gravityScale;
    float m_sleepTime;
    b2BodyOwner* m_userData;

  private:
    void DestroyContacts();
};
