/*
 * Keeps one world-wide contact list plus each body's edge list in step with the pairs the broad
 * phase reports. FindNewContacts has the broad phase call back into AddPair, which drops refused
 * or duplicate pairs and links a new contact into three lists. Collide later walks the world list,
 * destroying contacts that are refused or whose fat boxes have parted and updating those with an
 * awake, non-static body. Destroy undoes the links of AddPair, so the two must change together.
 */
#include "Runtime/Physics2D/Solver/Dynamics/ContactManager.h"

#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"
#include "Runtime/Physics2D/Solver/Dynamics/WorldCallbacks.h"

// Shared by every manager until its pointers are replaced. A null pointer is also accepted:
// without a filter no fixture pair is refused, without a listener nothing is reported.
b2ContactFilter b2_defaultFilter;
b2ContactListener b2_defaultListener;

// A shared non-zero group decides alone: two fixtures in group 3 collide, two in group -2 never
// do. Otherwise, as with groups 3 and 4, each side's mask must contain the other's category, so
// one unwilling side is enough to refuse the pair.
bool b2ContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const b2Filter& filterA = fixtureA->GetFilterData();
    const b2Filter& filterB = fixtureB->GetFilterData();
    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0)
        return filterA.groupIndex > 0;
    return (filterA.maskBits & filterB.categoryBits) != 0 && (filterA.categoryBits & filterB.maskBits) != 0;
}

b2ContactManager::b2ContactManager()
{
    m_contactList = nullptr;
    m_contactCount = 0;
    m_contactFilter = &b2_defaultFilter;
    m_contactListener = &b2_defaultListener;
    m_allocator = nullptr;
    m_flushing = false;
}

void b2ContactManager::Destroy(b2Contact* c)
{
    b2Fixture* fixtureA = c->GetFixtureA();
    b2Fixture* fixtureB = c->GetFixtureB();
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();

    // Reported before any unlinking, so the listener still sees the contact in its lists with both
    // fixtures attached.
    if (m_contactListener != nullptr && c->IsTouching())
        m_contactListener->EndContact(c);

    // The contact may be first, last or alone in the list, so each neighbour is patched only if it
    // exists and the head moves only if it pointed here.
    if (c->m_prev != nullptr)
        c->m_prev->m_next = c->m_next;
    if (c->m_next != nullptr)
        c->m_next->m_prev = c->m_prev;
    if (c == m_contactList)
        m_contactList = c->m_next;

    // The edges are members of the contact, so both must leave their bodies' lists before the
    // contact is freed.
    if (c->m_nodeA.prev != nullptr)
        c->m_nodeA.prev->next = c->m_nodeA.next;
    if (c->m_nodeA.next != nullptr)
        c->m_nodeA.next->prev = c->m_nodeA.prev;
    if (&c->m_nodeA == bodyA->m_contactList)
        bodyA->m_contactList = c->m_nodeA.next;

    if (c->m_nodeB.prev != nullptr)
        c->m_nodeB.prev->next = c->m_nodeB.next;
    if (c->m_nodeB.next != nullptr)
        c->m_nodeB.next->prev = c->m_nodeB.prev;
    if (&c->m_nodeB == bodyB->m_contactList)
        bodyB->m_contactList = c->m_nodeB.next;

    // Last, because the links above are read from the contact's own memory. It can also wake both
    // bodies.
    b2Contact::Destroy(c, m_allocator);
    --m_contactCount;
}

void b2ContactManager::Collide()
{
    b2Contact* c = m_contactList;
    while (c != nullptr)
    {
        b2Fixture* fixtureA = c->GetFixtureA();
        b2Fixture* fixtureB = c->GetFixtureB();
        const int32_t indexA = c->GetChildIndexA();
        const int32_t indexB = c->GetChildIndexB();
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();

        // Filtering is repeated only on request through FlagForFiltering. The flag is cleared once
        // the pair passes, so later passes skip the filter.
        if (c->m_flags & b2Contact::e_filterFlag)
        {
            if (!bodyB->ShouldCollide(bodyA) ||
                (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB)))
            {
                // The successor is read first, since Destroy frees the contact that holds the
                // link.
                b2Contact* next = c->GetNext();
                Destroy(c);
                c = next;
                continue;
            }
            c->m_flags &= ~static_cast<uint32_t>(b2Contact::e_filterFlag);
        }

        // With both sides asleep or static nothing has moved, so the contact keeps its manifold
        // and touching state and is not tested for overlap.
        const bool activeA = bodyA->IsAwake() && bodyA->m_type != b2_staticBody;
        const bool activeB = bodyB->IsAwake() && bodyB->m_type != b2_staticBody;
        if (!activeA && !activeB)
        {
            c = c->GetNext();
            continue;
        }

        const int32_t proxyIdA = fixtureA->m_proxies[indexA].proxyId;
        const int32_t proxyIdB = fixtureB->m_proxies[indexB].proxyId;
        // Tests the fat boxes, not the shapes: a contact whose shapes have separated lives on, not
        // touching, until the boxes part.
        if (!m_broadPhase.TestOverlap(proxyIdA, proxyIdB))
        {
            b2Contact* next = c->GetNext();
            Destroy(c);
            c = next;
            continue;
        }

        c->Update(m_contactListener);
        c = c->GetNext();
    }
}

void b2ContactManager::FindNewContacts()
{
    m_broadPhase.UpdatePairs(this);
}

void b2ContactManager::FlushNewPairs()
{
    // While this is set AddPair returns at once, so the search runs through its pairs without
    // making contacts.
    m_flushing = true;
    FindNewContacts();
    m_flushing = false;
}

void b2ContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    if (m_flushing)
        return;

    const b2FixtureProxy* proxyA = static_cast<const b2FixtureProxy*>(proxyUserDataA);
    const b2FixtureProxy* proxyB = static_cast<const b2FixtureProxy*>(proxyUserDataB);
    b2Fixture* fixtureA = proxyA->fixture;
    b2Fixture* fixtureB = proxyB->fixture;
    int32_t indexA = proxyA->childIndex;
    int32_t indexB = proxyB->childIndex;
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();

    if (bodyA == bodyB)
        return;

    // A proxy that moved is paired again with neighbours it already has a contact with. Both
    // orders are compared because Create may have stored the sides swapped; the child indices
    // matter because two fixtures can share several contacts, one per child pair.
    for (b2ContactEdge* edge = bodyB->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if (edge->other != bodyA)
            continue;
        const b2Fixture* fA = edge->contact->GetFixtureA();
        const b2Fixture* fB = edge->contact->GetFixtureB();
        const int32_t iA = edge->contact->GetChildIndexA();
        const int32_t iB = edge->contact->GetChildIndexB();
        if (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB)
            return;
        if (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA)
            return;
    }

    if (!bodyB->ShouldCollide(bodyA))
        return;
    if (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
        return;

    // Null for shape types without a contact class, such as edge against chain; nothing has been
    // linked yet.
    b2Contact* c = b2Contact::Create(fixtureA, indexA, fixtureB, indexB, m_allocator);
    if (c == nullptr)
        return;
    c->m_flags |= b2Contact::e_newContactFlag;

    // The sides may have swapped.
    fixtureA = c->GetFixtureA();
    // Bodies are read again too, so that m_nodeA goes into the list of fixture A's body, where
    // Destroy looks for it.
    fixtureB = c->GetFixtureB();
    bodyA = fixtureA->GetBody();
    bodyB = fixtureB->GetBody();

    c->m_prev = nullptr;
    c->m_next = m_contactList;
    if (m_contactList != nullptr)
        m_contactList->m_prev = c;
    m_contactList = c;

    c->m_nodeA.contact = c;
    c->m_nodeA.other = bodyB;
    c->m_nodeA.prev = nullptr;
    c->m_nodeA.next = bodyA->m_contactList;
    if (bodyA->m_contactList != nullptr)
        bodyA->m_contactList->prev = &c->m_nodeA;
    bodyA->m_contactList = &c->m_nodeA;

    c->m_nodeB.contact = c;
    c->m_nodeB.other = bodyA;
    c->m_nodeB.prev = nullptr;
    c->m_nodeB.next = bodyB->m_contactList;
    if (bodyB->m_contactList != nullptr)
        bodyB->m_contactList->prev = &c->m_nodeB;
    bodyB->m_contactList = &c->m_nodeB;

    // A sensor on a moving body does not wake what it finds; a static sensor (a trigger) does.
    const bool sensorA = fixtureA->IsSensor();
    const bool sensorB = fixtureB->IsSensor();
    // A moving sensor against a solid fixture fails all three tests, so both bodies keep their
    // sleep state; two solid fixtures pass the first.
    if ((!sensorA && !sensorB) || (sensorA && bodyA->m_type == b2_staticBody) ||
        (sensorB && bodyB->m_type == b2_staticBody))
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
    }

    ++m_contactCount;
}
