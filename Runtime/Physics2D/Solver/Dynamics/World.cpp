#include "Runtime/Physics2D/Solver/Dynamics/World.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"

#include <new>

b2World::b2World(const b2Vec2& gravity)
{
    m_flags = e_clearForces;
    m_contactManager.m_allocator = &m_blockAllocator;
    m_bodyList = nullptr;
    m_jointList = nullptr;
    m_bodyCount = 0;
    m_jointCount = 0;
    m_gravity = gravity;
    m_allowSleep = true;
    m_inv_dt0 = 0.0f;
}

b2World::~b2World()
{
    // The block allocator's destructor returns every block; only the shapes' own heap (chain
    // vertices) and the proxy arrays need their destroy paths.
    for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
    {
        for (b2Fixture* f = b->m_fixtureList; f != nullptr; f = f->m_next)
        {
            f->m_proxyCount = 0;
            f->Destroy(&m_blockAllocator);
        }
    }
}

b2Body* b2World::CreateBody(const b2BodyDef* def)
{
    if (IsLocked())
        return nullptr;

    void* memory = m_blockAllocator.Allocate(static_cast<int32_t>(sizeof(b2Body)));
    b2Body* b = new (memory) b2Body(def, this);
    b->m_prev = nullptr;
    b->m_next = m_bodyList;
    if (m_bodyList != nullptr)
        m_bodyList->m_prev = b;
    m_bodyList = b;
    ++m_bodyCount;
    return b;
}

void b2World::DestroyBody(b2Body* b)
{
    if (IsLocked())
        return;

    // Joints arrive with the joint types; until then no body has a joint edge.
    TARVO_ASSERT(b->m_jointList == nullptr);

    b2ContactEdge* ce = b->m_contactList;
    while (ce != nullptr)
    {
        b2ContactEdge* next = ce->next;
        m_contactManager.Destroy(ce->contact);
        ce = next;
    }
    b->m_contactList = nullptr;

    b2Fixture* f = b->m_fixtureList;
    while (f != nullptr)
    {
        b2Fixture* next = f->m_next;
        f->DestroyProxies(&m_contactManager.m_broadPhase);
        f->Destroy(&m_blockAllocator);
        f->~b2Fixture();
        m_blockAllocator.Free(f, static_cast<int32_t>(sizeof(b2Fixture)));
        b->m_fixtureList = next;
        --b->m_fixtureCount;
        f = next;
    }
    b->m_fixtureList = nullptr;
    b->m_fixtureCount = 0;

    if (b->m_prev != nullptr)
        b->m_prev->m_next = b->m_next;
    if (b->m_next != nullptr)
        b->m_next->m_prev = b->m_prev;
    if (b == m_bodyList)
        m_bodyList = b->m_next;

    --m_bodyCount;
    b->~b2Body();
    m_blockAllocator.Free(b, static_cast<int32_t>(sizeof(b2Body)));
}
