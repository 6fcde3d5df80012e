/*
 * Binds a cloned shape to a body and mirrors it into the broad phase, one proxy per shape child.
 * The calls run Create, CreateProxies, Synchronize as the body moves, DestroyProxies, then
 * Destroy. The proxy array is sized in Create, while m_proxyCount tells how many of its entries
 * are live in the broad phase, so it stays zero until CreateProxies runs.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Physics2D/Solver/Collision/BroadPhase.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CapsuleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/ChainShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/EdgeShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"
#include "Runtime/Physics2D/Solver/Common/BlockAllocator.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"

namespace
{
// T must be the shape's concrete class: its size is what the allocator gets back, and the
// destructor is called by hand because the memory is returned to the block allocator, not to
// delete.
template <typename T> void FreeShapeAs(b2Shape* shape, b2BlockAllocator* allocator)
{
    static_cast<T*>(shape)->~T();
    allocator->Free(shape, static_cast<int32_t>(sizeof(T)));
}
} // namespace

b2Fixture::b2Fixture()
{
    m_density = 0.0f;
    m_next = nullptr;
    m_body = nullptr;
    m_shape = nullptr;
    m_friction = 0.0f;
    m_restitution = 0.0f;
    m_proxies = nullptr;
    m_proxyCount = 0;
    m_isSensor = false;
    m_userData = nullptr;
}

// def->shape must be set, since it is cloned without a check. The definition's own shape is not
// kept, so the caller may drop it afterwards.
void b2Fixture::Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def)
{
    m_userData = def->userData;
    m_friction = def->friction;
    m_restitution = def->restitution;
    m_filter = def->filter;
    m_isSensor = def->isSensor;
    m_density = def->density;
    m_body = body;
    m_next = nullptr;
    m_shape = def->shape->Clone(allocator);

    const int32_t childCount = m_shape->GetChildCount();
    m_proxies = childCount > 0 ? static_cast<b2FixtureProxy*>(
                                     allocator->Allocate(childCount * static_cast<int32_t>(sizeof(b2FixtureProxy))))
                               : nullptr;
    for (int32_t i = 0; i < childCount; ++i)
    {
        m_proxies[i].fixture = nullptr;
        m_proxies[i].childIndex = 0;
        // Null ids mark the entries as not yet in the broad phase.
        m_proxies[i].proxyId = b2BroadPhase::e_nullProxy;
    }
    m_proxyCount = 0;
    m_massData = b2MassData();
}

void b2Fixture::Destroy(b2BlockAllocator* allocator)
{
    TARVO_ASSERT(m_proxyCount == 0);
    // The array's size is worked out again from the shape, as m_proxyCount is zero by now. This
    // has to come before the shape is freed.
    const int32_t childCount = m_shape->GetChildCount();
    if (m_proxies != nullptr)
        allocator->Free(m_proxies, childCount * static_cast<int32_t>(sizeof(b2FixtureProxy)));
    m_proxies = nullptr;

    switch (m_shape->GetType())
    {
    case b2Shape::e_circle:
        FreeShapeAs<b2CircleShape>(m_shape, allocator);
        break;
    case b2Shape::e_edge:
        FreeShapeAs<b2EdgeShape>(m_shape, allocator);
        break;
    case b2Shape::e_polygon:
        FreeShapeAs<b2PolygonShape>(m_shape, allocator);
        break;
    case b2Shape::e_chain:
        FreeShapeAs<b2ChainShape>(m_shape, allocator);
        break;
    case b2Shape::e_capsule:
        FreeShapeAs<b2CapsuleShape>(m_shape, allocator);
        break;
    // A new shape type needs its own case above, or its memory is not given back.
    default:
        TARVO_ASSERT(false);
        break;
    }
    m_shape = nullptr;
}

void b2Fixture::CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf)
{
    TARVO_ASSERT(m_proxyCount == 0);
    m_proxyCount = m_shape->GetChildCount();
    for (int32_t i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        m_shape->ComputeAABB(&proxy->aabb, xf, i, true);
        // The broad phase receives the address of the array entry, so the array must stay in place
        // while proxies exist.
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
        proxy->fixture = this;
        proxy->childIndex = i;
    }
}

// Keeps the array, so CreateProxies can fill it again later.
void b2Fixture::DestroyProxies(b2BroadPhase* broadPhase)
{
    for (int32_t i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        broadPhase->DestroyProxy(proxy->proxyId);
        proxy->proxyId = b2BroadPhase::e_nullProxy;
    }
    m_proxyCount = 0;
}

void b2Fixture::Synchronize(b2BroadPhase* broadPhase, const b2Transform& transform1, const b2Transform& transform2)
{
    for (int32_t i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        b2AABB aabb1, aabb2;
        m_shape->ComputeAABB(&aabb1, transform1, proxy->childIndex, true);
        m_shape->ComputeAABB(&aabb2, transform2, proxy->childIndex, true);
        // The union covers start and end of the motion: a box spanning x 0 to 1 that moves by 10
        // gives 0 to 11.
        proxy->aabb.Combine(aabb1, aabb2);
        const b2Vec2 displacement = transform2.p - transform1.p;
        broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, displacement);
    }
}

void b2Fixture::Refilter()
{
    if (m_body == nullptr)
        return;
    // The list holds the contacts of the whole body, so those of its other fixtures are passed
    // over.
    for (b2ContactEdge* edge = m_body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        if (contact->GetFixtureA() == this || contact->GetFixtureB() == this)
            contact->FlagForFiltering();
    }
    b2World* world = m_body->GetWorld();
    if (world == nullptr)
        return;
    b2BroadPhase* broadPhase = &world->m_contactManager.m_broadPhase;
    // Flagging reaches existing contacts only; touching the proxies lets pairs without a contact
    // be looked at again.
    for (int32_t i = 0; i < m_proxyCount; ++i)
        broadPhase->TouchProxy(m_proxies[i].proxyId);
}
