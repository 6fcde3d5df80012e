/*
 * Picks a contact class from the two shape types, creates and frees contacts through it, and
 * refreshes a contact's manifold, touching state and impulses on each pass. Create and Destroy
 * dispatch through one process-wide table that is filled before its first use and not written
 * afterwards. Update then relies on the virtual Evaluate of the chosen class for solid pairs and
 * on a plain overlap test for sensors, and calls the listener last, when flags and manifold are
 * final.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Physics2D/Solver/Collision/Distance.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/ContactClasses.h"
#include "Runtime/Physics2D/Solver/Dynamics/WorldCallbacks.h"

#include <mutex>

namespace
{
struct ContactRegistry
{
    // Zeroed, so a pair that is never registered keeps a null createFcn, which Create takes as "no
    // contact".
    b2ContactRegister table[b2Shape::e_typeCount][b2Shape::e_typeCount] = {};
    std::once_flag filled;
};

ContactRegistry& Registry()
{
    static ContactRegistry registry;
    return registry;
}

// Also registers the mirrored pair with primary false, which tells Create to swap the sides. For
// polygon and circle, [polygon][circle] is primary and [circle][polygon] is not. The guard on
// equal types keeps the mirror from overwriting the primary entry.
void AddType(ContactRegistry& registry, b2ContactCreateFcn createFcn, b2ContactDestroyFcn destroyFcn,
             b2Shape::Type type1, b2Shape::Type type2)
{
    registry.table[type1][type2] = {createFcn, destroyFcn, true};
    if (type1 != type2)
        registry.table[type2][type1] = {createFcn, destroyFcn, false};
}

// Filled once, whichever thread comes first: particle jobs create contacts too.
void FillRegistry(ContactRegistry& registry)
{
    // A thread that arrives during the filling waits here until it is done, so no caller reads a
    // half-filled table.
    std::call_once(registry.filled,
                   [&registry]
                   {
                       // Five shape types give 15 unordered pairs; 12 are registered. Edge-edge,
                       // edge-chain and chain-chain are left out.
                       AddType(registry, b2CircleContact::Create, b2CircleContact::Destroy, b2Shape::e_circle,
                               b2Shape::e_circle);
                       AddType(registry, b2PolygonAndCircleContact::Create, b2PolygonAndCircleContact::Destroy,
                               b2Shape::e_polygon, b2Shape::e_circle);
                       AddType(registry, b2PolygonContact::Create, b2PolygonContact::Destroy, b2Shape::e_polygon,
                               b2Shape::e_polygon);
                       AddType(registry, b2EdgeAndCircleContact::Create, b2EdgeAndCircleContact::Destroy,
                               b2Shape::e_edge, b2Shape::e_circle);
                       AddType(registry, b2EdgeAndPolygonContact::Create, b2EdgeAndPolygonContact::Destroy,
                               b2Shape::e_edge, b2Shape::e_polygon);
                       AddType(registry, b2ChainAndCircleContact::Create, b2ChainAndCircleContact::Destroy,
                               b2Shape::e_chain, b2Shape::e_circle);
                       AddType(registry, b2ChainAndPolygonContact::Create, b2ChainAndPolygonContact::Destroy,
                               b2Shape::e_chain, b2Shape::e_polygon);
                       AddType(registry, b2CapsuleContact::Create, b2CapsuleContact::Destroy, b2Shape::e_capsule,
                               b2Shape::e_capsule);
                       AddType(registry, b2CapsuleAndCircleContact::Create, b2CapsuleAndCircleContact::Destroy,
                               b2Shape::e_capsule, b2Shape::e_circle);
                       AddType(registry, b2PolygonAndCapsuleContact::Create, b2PolygonAndCapsuleContact::Destroy,
                               b2Shape::e_polygon, b2Shape::e_capsule);
                       AddType(registry, b2EdgeAndCapsuleContact::Create, b2EdgeAndCapsuleContact::Destroy,
                               b2Shape::e_edge, b2Shape::e_capsule);
                       AddType(registry, b2ChainAndCapsuleContact::Create, b2ChainAndCapsuleContact::Destroy,
                               b2Shape::e_chain, b2Shape::e_capsule);
                   });
}

bool IsRegistryType(int32_t type)
{
    return 0 <= type && type < b2Shape::e_typeCount;
}
} // namespace

void b2Contact::InitializeRegisters()
{
    FillRegistry(Registry());
}

// The entry of an unregistered pair is returned as well, with null functions, so callers must
// check createFcn before calling it.
const b2ContactRegister& b2Contact::GetRegister(int32_t typeA, int32_t typeB)
{
    InitializeRegisters();
    ContactRegistry& registry = Registry();
    TARVO_ASSERT(IsRegistryType(typeA) && IsRegistryType(typeB));
    return registry.table[typeA][typeB];
}

b2Contact* b2Contact::Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB,
                             b2BlockAllocator* allocator)
{
    InitializeRegisters();
    ContactRegistry& registry = Registry();

    const int32_t type1 = fixtureA->GetType();
    const int32_t type2 = fixtureB->GetType();
    if (!IsRegistryType(type1) || !IsRegistryType(type2))
        return nullptr;
    const b2ContactRegister& entry = registry.table[type1][type2];
    if (entry.createFcn == nullptr)
        return nullptr;
    if (entry.primary)
        return entry.createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    // Fixtures and child indices swap together, so each index stays with its own fixture. A circle
    // against a polygon thus becomes polygon as A, circle as B.
    return entry.createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

void b2Contact::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    b2Fixture* fixtureA = contact->m_fixtureA;
    b2Fixture* fixtureB = contact->m_fixtureB;
    // Bodies that rested on each other must not sleep on once the support is gone. The sensor test
    // matters when a fixture became a sensor after the last Update, while the manifold still held
    // points.
    if (contact->m_manifold.pointCount > 0 && !fixtureA->IsSensor() && !fixtureB->IsSensor())
    {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }
    // No fill is needed, since Create filled the table before making the contact. Both orders of a
    // pair hold the same destroyFcn.
    const b2ContactRegister& entry = Registry().table[fixtureA->GetType()][fixtureB->GetType()];
    TARVO_ASSERT(entry.destroyFcn != nullptr);
    entry.destroyFcn(contact, allocator);
}

b2Contact::b2Contact(b2Fixture* fA, int32_t indexA, b2Fixture* fB, int32_t indexB)
{
    // Enabled but not touching, so the first Update that finds a touch reports BeginContact.
    m_flags = e_enabledFlag;
    m_fixtureA = fA;
    m_fixtureB = fB;
    m_indexA = indexA;
    m_indexB = indexB;
    m_manifold.pointCount = 0;

    m_prev = nullptr;
    m_next = nullptr;
    // Unlinked for now; the contact manager fills both edges once it knows the final sides.
    m_nodeA = {nullptr, nullptr, nullptr, nullptr};
    m_nodeB = {nullptr, nullptr, nullptr, nullptr};

    m_toiCount = 0;
    m_toi = 1.0f;
    // Mixed once here and not again in Update. Frictions 0.4 and 0.9 give sqrt(0.36) = 0.6; for
    // restitution the larger value wins.
    m_friction = b2MixFriction(m_fixtureA->m_friction, m_fixtureB->m_friction);
    m_restitution = b2MixRestitution(m_fixtureA->m_restitution, m_fixtureB->m_restitution);
    m_tangentSpeed = 0.0f;
    m_radiusA = m_fixtureA->GetShape()->m_radius;
    m_radiusB = m_fixtureB->GetShape()->m_radius;
}

void b2Contact::GetWorldManifold(b2WorldManifold* worldManifold) const
{
    const b2Body* bodyA = m_fixtureA->GetBody();
    const b2Body* bodyB = m_fixtureB->GetBody();
    worldManifold->Initialize(&m_manifold, bodyA->GetTransform(), m_fixtureA->GetShape()->m_radius,
                              bodyB->GetTransform(), m_fixtureB->GetShape()->m_radius);
}

void b2Contact::Update(b2ContactListener* listener)
{
    // Copied because Evaluate overwrites m_manifold, while the impulse matching and PreSolve still
    // need the previous points.
    const b2Manifold oldManifold = m_manifold;

    // Enabling again each pass makes a SetEnabled(false) from the listener last until the next
    // Update, unless the engine flag holds it.
    if ((m_flags & e_engineDisabledFlag) == 0)
        m_flags |= e_enabledFlag;

    bool touching = false;
    const bool wasTouching = (m_flags & e_touchingFlag) != 0;
    const bool sensor = m_fixtureA->IsSensor() || m_fixtureB->IsSensor();

    b2Body* bodyA = m_fixtureA->GetBody();
    b2Body* bodyB = m_fixtureB->GetBody();
    const b2Transform& xfA = bodyA->GetTransform();
    const b2Transform& xfB = bodyB->GetTransform();

    if (sensor)
    {
        touching = b2TestOverlap(m_fixtureA->GetShape(), m_indexA, m_fixtureB->GetShape(), m_indexB, xfA, xfB);
        // A sensor reports touching without points, so Destroy finds no support to wake the bodies
        // for.
        m_manifold.pointCount = 0;
    }
    else
    {
        m_radiusA = m_fixtureA->GetShape()->m_radius;
        m_radiusB = m_fixtureB->GetShape()->m_radius;
        Evaluate(&m_manifold, xfA, xfB);
        touching = m_manifold.pointCount > 0;

        // Persisting points keep their impulses: the first old point with the same id wins.
        for (int32_t i = 0; i < m_manifold.pointCount; ++i)
        {
            b2ManifoldPoint* mp2 = m_manifold.points + i;
            // A point without a predecessor starts from zero. With old ids 7 and 9 carrying
            // impulses 1.5 and 2.0, new ids 9 and 12 receive 2.0 and 0.
            mp2->normalImpulse = 0.0f;
            mp2->tangentImpulse = 0.0f;
            const uint32_t id2 = mp2->id.key;
            for (int32_t j = 0; j < oldManifold.pointCount; ++j)
            {
                const b2ManifoldPoint* mp1 = oldManifold.points + j;
                if (mp1->id.key == id2)
                {
                    mp2->normalImpulse = mp1->normalImpulse;
                    mp2->tangentImpulse = mp1->tangentImpulse;
                    break;
                }
            }
        }

        // Gaining or losing a touch changes what holds a body up, so a sleeping partner has to
        // react. Sensors never reach this.
        if (touching != wasTouching)
        {
            bodyA->SetAwake(true);
            bodyB->SetAwake(true);
        }
    }

    // Stored before the callbacks, so IsTouching already gives the new state inside them;
    // wasTouching keeps the old one for the comparisons below.
    if (touching)
        m_flags |= e_touchingFlag;
    else
        m_flags &= ~static_cast<uint32_t>(e_touchingFlag);

    if (!wasTouching && touching && listener != nullptr)
        listener->BeginContact(this);
    if (wasTouching && !touching && listener != nullptr)
        listener->EndContact(this);
    // Runs on every touching pass, the first included, where it follows BeginContact and gets an
    // old manifold that normally has no points.
    if (!sensor && touching && listener != nullptr)
        listener->PreSolve(this, &oldManifold);
}
