/*
 * Creates and maintains a rigid body: its fixtures, mass, sweep, flags and links to contacts.
 * Fixtures come from the world's block allocator and have broad-phase proxies while the body is
 * active. Changes to fixtures, type or fixed rotation lead to ResetMassData, which combines the
 * shapes' masses with the values the owning component supplies. The transform describes the body
 * origin and the sweep the centre of mass, so methods that move either must keep the two in
 * agreement. Several methods return without effect while the world is locked.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/Joint.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"

#include <cmath>
#include <new>

namespace
{
constexpr float kMinAutoMass = 0.0001f;
constexpr float kMaxAutoMass = 1000000.0f;
} // namespace

b2Body::b2Body(const b2BodyDef* def, b2World* world)
{
    m_flags = 0;
    if (def->bullet)
        m_flags |= e_bulletFlag;
    if (def->fixedRotation)
        m_flags |= e_fixedRotationFlag;
    if (def->allowSleep)
        m_flags |= e_autoSleepFlag;
    if (def->awake)
        m_flags |= e_awakeFlag;
    if (def->active)
        m_flags |= e_activeFlag;

    m_world = world;
    m_islandIndex = 0;
    m_xf.p = def->position;
    m_xf.q.Set(def->angle);

    m_sweep.localCenter.SetZero();
    // The local centre is still zero, so origin and centre of mass coincide; ResetMassData
    // separates them once there are fixtures.
    m_sweep.c0 = m_xf.p;
    m_sweep.c = m_xf.p;
    m_sweep.a0 = def->angle;
    m_sweep.a = def->angle;
    m_sweep.alpha0 = 0.0f;

    m_jointList = nullptr;
    m_contactList = nullptr;
    m_prev = nullptr;
    m_next = nullptr;

    m_linearVelocity = def->linearVelocity;
    m_angularVelocity = def->angularVelocity;
    m_linearDamping = def->linearDamping;
    m_angularDamping = def->angularDamping;
    m_gravityScale = def->gravityScale;

    m_force.SetZero();
    m_torque = 0.0f;
    m_sleepTime = 0.0f;

    m_type = def->type;
    m_mass = m_type == b2_dynamicBody ? 1.0f : 0.0f;
    // Works for both cases, because 1 is its own inverse and a mass of 0 stands for an immovable
    // body with inverse mass 0.
    m_invMass = m_mass;
    m_I = 0.0f;
    m_invI = 0.0f;

    m_userData = def->userData;
    m_fixtureList = nullptr;
    m_fixtureCount = 0;
}

b2Fixture* b2Body::CreateFixture(const b2FixtureDef* def, bool resetMass)
{
    // Callers must be ready for null: no fixture is made while the world is locked.
    if (m_world->IsLocked())
        return nullptr;

    b2BlockAllocator* allocator = &m_world->m_blockAllocator;
    void* memory = allocator->Allocate(static_cast<int32_t>(sizeof(b2Fixture)));
    b2Fixture* fixture = new (memory) b2Fixture;
    fixture->Create(allocator, this, def);

    // An inactive body has no proxies; SetActive(true) creates them later.
    if (m_flags & e_activeFlag)
        fixture->CreateProxies(&m_world->m_contactManager.m_broadPhase, m_xf);

    fixture->m_next = m_fixtureList;
    m_fixtureList = fixture;
    ++m_fixtureCount;
    fixture->m_body = this;

    if (resetMass && fixture->m_density > 0.0f)
        ResetMassData();

    m_world->m_flags |= b2World::e_newFixture;
    return fixture;
}

void b2Body::DestroyFixture(b2Fixture* fixture, bool resetMass)
{
    if (fixture == nullptr || fixture->m_body != this || m_world->IsLocked())
        return;
    // Walks the addresses of the links, so removing the first fixture needs no special case.
    b2Fixture** link = &m_fixtureList;
    while (*link != nullptr && *link != fixture)
        link = &(*link)->m_next;
    if (*link == nullptr)
        return;
    *link = fixture->m_next;

    b2ContactEdge* edge = m_contactList;
    while (edge != nullptr)
    {
        b2Contact* contact = edge->contact;
        // Moves on before the contact is destroyed, because its edge does not outlive it.
        edge = edge->next;
        if (contact->GetFixtureA() == fixture || contact->GetFixtureB() == fixture)
            m_world->m_contactManager.Destroy(contact);
    }

    b2BlockAllocator* allocator = &m_world->m_blockAllocator;
    if (m_flags & e_activeFlag)
        fixture->DestroyProxies(&m_world->m_contactManager.m_broadPhase);
    fixture->m_body = nullptr;
    fixture->m_next = nullptr;
    fixture->Destroy(allocator);
    fixture->~b2Fixture();
    // Placement new built the fixture, so the destructor is run by hand and the memory is returned
    // with the same size it was allocated with.
    allocator->Free(fixture, static_cast<int32_t>(sizeof(b2Fixture)));
    --m_fixtureCount;
    if (resetMass)
        ResetMassData();
}

// Recomputes mass, inertia and centre of mass in stages: sum the fixtures, apply the owner's mass
// and inertia, choose the centre, then shift the sweep. Must be called after a change to the
// fixtures or to the flags and type it reads.
void b2Body::ResetMassData()
{
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();

    // Zero inverse mass and inertia keep such bodies from reacting to forces. They leave before
    // the owner is asked or notified.
    if (m_type == b2_staticBody || m_type == b2_kinematicBody)
    {
        m_sweep.c0 = m_xf.p;
        m_sweep.c = m_xf.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }

    b2Vec2 localCenter(0.0f, 0.0f);
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        // Sensors and fixtures without density add no mass, and their stored mass data is left as
        // it was.
        if (f->m_density == 0.0f || f->m_isSensor)
            continue;
        b2MassData massData;
        f->m_shape->ComputeMass(&massData, f->m_density);
        f->m_massData = massData;
        m_mass += massData.mass;
        // A mass-weighted sum, divided by the total below: mass 1 at x = 0 and mass 3 at x = 4
        // give 12 / 4 = 3.
        localCenter += massData.mass * massData.center;
        m_I += massData.I;
    }

    if (m_mass > 0.0f)
    {
        m_invMass = 1.0f / m_mass;
        localCenter *= m_invMass;
    }
    else
    {
        // A dynamic body needs a positive mass, so one without massive fixtures gets 1.
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }

    b2BodyOwner* owner = m_userData;
    if (owner != nullptr && owner->GetUseAutoMass())
    {
        m_mass = b2Clamp(m_mass, kMinAutoMass, kMaxAutoMass);
        owner->StoreAutoMass(m_mass);
    }

    // The component's mass rules; a body without a component (or with a mass that cannot be
    // inverted) keeps the computed mass.
    float ownerMass = owner != nullptr ? owner->GetMass() : m_mass;
    // Written as a negated test so that NaN is rejected along with zero and negative masses.
    if (!(ownerMass > 0.0f) || !std::isfinite(ownerMass))
        ownerMass = m_mass;
    float explicitInertia = 0.0f;
    const bool hasExplicitInertia = owner != nullptr && owner->GetExplicitInertia(&explicitInertia) &&
                                    explicitInertia > 0.0f && std::isfinite(explicitInertia);

    if (m_flags & e_fixedRotationFlag)
    {
        m_mass = ownerMass;
        m_invMass = 1.0f / ownerMass;
        m_I = 0.0f;
        m_invI = 0.0f;
    }
    else if (m_I > 0.0f)
    {
        // Shifts the summed inertia from the body origin to the centre of mass (parallel axis
        // theorem). With inertia 50, mass 4 and the centre at distance 3 this is 50 - 36 = 14; an
        // owner mass of 8 then scales it to 28. The lower limit keeps rounding from producing zero
        // or less, which could not be inverted.
        const float centroidal = b2Max(m_I - m_mass * b2Dot(localCenter, localCenter), b2_epsilon);
        m_I = hasExplicitInertia ? explicitInertia : (ownerMass / m_mass) * centroidal;
        m_mass = ownerMass;
        m_invI = 1.0f / m_I;
        m_invMass = 1.0f / m_mass;
    }
    else
    {
        // No fixture contributed inertia, so 1 is used to let the body still rotate.
        m_I = hasExplicitInertia ? explicitInertia : 1.0f;
        m_mass = ownerMass;
        m_invI = 1.0f / m_I;
        m_invMass = 1.0f / m_mass;
    }

    b2Vec2 explicitCenter;
    if (owner != nullptr && owner->GetExplicitCenterOfMass(&explicitCenter) && std::isfinite(explicitCenter.x) &&
        std::isfinite(explicitCenter.y))
        localCenter = explicitCenter;

    // Move the centre of mass, keeping the velocity of the body origin.
    const b2Vec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = localCenter;
    m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_sweep.c0 = m_sweep.c;
    // The new centre moves relative to the old one by the spin: with angular velocity 2 and a
    // shift of (1, 0), the velocity gains (0, 2).
    m_linearVelocity += b2Cross(m_angularVelocity, m_sweep.c - oldCenter);

    if (owner != nullptr)
        owner->OnMassDataReset(this, false);
}

void b2Body::SetAwake(bool flag)
{
    // A static body falls through to the sleep branch even when asked to wake, so it never gets
    // the awake flag here.
    if (flag && m_type != b2_staticBody)
    {
        if ((m_flags & e_awakeFlag) == 0)
        {
            m_flags |= e_awakeFlag;
            m_sleepTime = 0.0f;
        }
        // A body that was already awake keeps its sleep time.
        return;
    }
    m_flags &= static_cast<uint16_t>(~e_awakeFlag);
    m_sleepTime = 0.0f;
    // Sleeping discards velocities and pending forces, so a later wake starts from rest.
    m_linearVelocity.SetZero();
    m_angularVelocity = 0.0f;
    m_force.SetZero();
    m_torque = 0.0f;
}

void b2Body::DestroyContacts()
{
    b2ContactEdge* edge = m_contactList;
    while (edge != nullptr)
    {
        // Read before Destroy, which ends the life of the edge along with its contact.
        b2ContactEdge* next = edge->next;
        m_world->m_contactManager.Destroy(edge->contact);
        edge = next;
    }
    m_contactList = nullptr;
}

void b2Body::SetType(b2BodyType type)
{
    if (m_world->IsLocked() || m_type == type)
        return;

    m_type = type;
    // Reads m_type, so the new type must be stored first.
    ResetMassData();

    if (m_type == b2_staticBody)
    {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        // Start and end of the sweep are made equal, so the proxies below cover no motion.
        m_sweep.a0 = m_sweep.a;
        m_sweep.c0 = m_sweep.c;
        SynchronizeFixtures();
    }

    SetAwake(true);
    m_force.SetZero();
    m_torque = 0.0f;

    // The old contacts were made for the previous type. Touching the proxies afterwards makes the
    // broad phase consider their pairs again, so contacts that are still wanted can be rebuilt.
    DestroyContacts();

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        for (int32_t i = 0; i < f->m_proxyCount; ++i)
            broadPhase->TouchProxy(f->m_proxies[i].proxyId);
    }
}

void b2Body::SetTransform(const b2Vec2& position, float angle)
{
    if (m_world->IsLocked())
        return;

    m_xf.q.Set(angle);
    m_xf.p = position;
    // The centre is derived from the new transform, so m_xf must be set first. Start and end of
    // the sweep are equal: the body jumps, with no motion in between and its velocity unchanged.
    m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_sweep.a = angle;
    m_sweep.c0 = m_sweep.c;
    m_sweep.a0 = angle;

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        f->Synchronize(broadPhase, m_xf, m_xf);
}

void b2Body::SynchronizeFixtures()
{
    b2Transform xf1;
    xf1.q.Set(m_sweep.a0);
    // Rebuilds the body origin at the start of the sweep. Passing it with the current transform
    // lets the proxies span the whole motion, not just its end.
    xf1.p = m_sweep.c0 - b2Mul(xf1.q, m_sweep.localCenter);

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        f->Synchronize(broadPhase, xf1, m_xf);
}

void b2Body::SetActive(bool flag)
{
    if (flag == IsActive())
        return;

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    if (flag)
    {
        // Set before the proxies are made; contacts are not created here but left to the broad
        // phase.
        m_flags |= e_activeFlag;
        for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
            f->CreateProxies(broadPhase, m_xf);
        return;
    }

    m_flags &= static_cast<uint16_t>(~e_activeFlag);
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        f->DestroyProxies(broadPhase);
    // Without proxies nothing would refresh these contacts, so they go as well.
    DestroyContacts();
}

void b2Body::SetFixedRotation(bool flag)
{
    if (flag == IsFixedRotation())
        return;
    if (flag)
        m_flags |= e_fixedRotationFlag;
    else
        m_flags &= static_cast<uint16_t>(~e_fixedRotationFlag);
    // Cleared for either value of the flag, and before the mass reset, so a shift of the centre
    // adds no linear velocity there.
    m_angularVelocity = 0.0f;
    ResetMassData();
}

bool b2Body::ShouldCollide(const b2Body* other) const
{
    if (m_type == b2_staticBody && other->m_type == b2_staticBody)
        return false;
    for (const b2JointEdge* jn = m_jointList; jn != nullptr; jn = jn->next)
    {
        // A single joint that forbids collision is enough, even if another joint between the same
        // two bodies allows it.
        if (jn->other == other && !jn->joint->GetCollideConnected())
            return false;
    }
    return true;
}
