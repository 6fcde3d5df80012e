/*
 * Turns the solver's contact callbacks into enter, stay and exit messages for pairs of colliders.
 * BeginContact and EndContact count the touching contacts of a pair and move its state, while
 * PreSolve and PostSolve fill the contact records that collision messages carry. ProcessContacts
 * then copies the pairs to report, advances or erases the originals and gives the copies to
 * DispatchMessages, so handlers run on copies and not on table slots. Pairs sit in a hash table
 * keyed with the lower instance ID first, and records follow that order instead of the solver's A
 * and B. s_Dispatching lets the erase and forget calls reach events being sent.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Solver/Collision/Collision.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/Shape.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"

#include <utility>

// ---------------------------------------------------------------------------------------------
// The pair table

template <typename Value> uint32_t ColliderPairTable2D<Value>::StartSlot(int32_t a, int32_t b, uint32_t slotCount)
{
    // The arithmetic is unsigned, so it wraps without undefined behaviour, also for negative IDs.
    // The hash is not symmetric in a and b: callers must order the pair first, and slotCount must
    // be a power of two for the final mask to work.
    const uint32_t h = static_cast<uint32_t>(a) * 4097u + 2127912214u;
    const uint32_t l = static_cast<uint32_t>(b) ^ h ^ (h >> 19) ^ 0xC761C23Cu;
    return ((l * 16896u - 1395695104u) ^ (l * 33u - 369570787u)) & (slotCount - 1u);
}

// Open addressing with growing steps: the offsets from the start slot are 0, 1, 3, 6 and so on.
// With 8 slots and start 0 this visits 0, 1, 3, 6, 2, 7, 5, 4, so a power-of-two table is covered
// completely before the loop gives up. The colliders may come in either order.
template <typename Value> Value* ColliderPairTable2D<Value>::Find(Collider2D* a, Collider2D* b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    OrderColliders2D(a, b);
    const uint32_t mask = static_cast<uint32_t>(m_Slots.size()) - 1u;
    uint32_t index = StartSlot(a->GetInstanceID(), b->GetInstanceID(), mask + 1u);
    for (uint32_t probe = 1; probe <= mask + 1u; ++probe)
    {
        Slot& slot = m_Slots[index];
        // An empty slot (kind 0) ends the chain, but an erased one (kind 2) does not, because the
        // wanted pair may have been placed beyond it.
        if (slot.kind == 0)
            return nullptr;
        if (slot.kind == 1 && slot.first == a && slot.second == b)
            return &slot.value;
        index = (index + probe) & mask;
    }
    return nullptr;
}

// Returns the existing value or a fresh one. Both colliders must be non-null here, since their IDs
// are read. The reference, like a pointer from Find, lasts only until the next rehash, which a
// later Insert or Compact can cause.
template <typename Value> Value& ColliderPairTable2D<Value>::Insert(Collider2D* a, Collider2D* b, bool& inserted)
{
    if (Value* found = Find(a, b))
    {
        inserted = false;
        return *found;
    }
    // Erased slots count towards the load because they lengthen probe chains too. With 64 slots,
    // 30 used and 2 erased, 33 * 2 exceeds 64, yet 31 * 2 does not, so the table is rehashed at
    // the same size just to drop the erased marks.
    if ((m_Used + m_Erased + 1) * 2 > m_Slots.size())
    {
        size_t count = m_Slots.size();
        while ((m_Used + 1) * 2 > count)
            count *= 2;
        Rehash(count);
    }
    OrderColliders2D(a, b);
    const uint32_t mask = static_cast<uint32_t>(m_Slots.size()) - 1u;
    uint32_t index = StartSlot(a->GetInstanceID(), b->GetInstanceID(), mask + 1u);
    // This loop has no bound of its own; it ends because the load check above leaves at least half
    // the slots unused. Taking an erased slot cannot create a duplicate, as Find has already
    // searched the whole chain.
    for (uint32_t probe = 1; m_Slots[index].kind == 1; ++probe)
        index = (index + probe) & mask;
    Slot& slot = m_Slots[index];
    if (slot.kind == 2)
        --m_Erased;
    slot.first = a;
    slot.second = b;
    slot.firstID = a->GetInstanceID();
    slot.secondID = b->GetInstanceID();
    slot.kind = 1;
    slot.value = Value{};
    ++m_Used;
    inserted = true;
    return slot.value;
}

template <typename Value> void ColliderPairTable2D<Value>::EraseAt(size_t i)
{
    Slot& slot = m_Slots[i];
    if (slot.kind != 1)
        return;
    // The slot is marked erased instead of empty so that chains running through it stay intact.
    // Nothing moves, which is why callers can erase while they walk the slots by index.
    slot.kind = 2;
    slot.first = nullptr;
    slot.second = nullptr;
    slot.value = Value{};
    --m_Used;
    ++m_Erased;
}

// Shrinks a table that is less than a fifth full. With 64 slots and 10 used, 50 is below 64, so
// the count halves to 32 and stops there if the minimum allows it. The result stays under half
// full, so the next Insert does not have to grow it straight back. Slots move, so this must not
// run inside a loop over them.
template <typename Value> void ColliderPairTable2D<Value>::Compact()
{
    if (m_Slots.size() <= kMinimumSlots || m_Used * 5 >= m_Slots.size())
        return;
    size_t count = m_Slots.size();
    while (count > kMinimumSlots && m_Used * 5 < count)
        count /= 2;
    Rehash(count);
}

template <typename Value> void ColliderPairTable2D<Value>::Clear()
{
    // Goes back to the minimum size and not to zero, because Insert grows by doubling and the
    // probe mask is the size minus one.
    m_Slots.clear();
    m_Slots.resize(kMinimumSlots);
    m_Used = 0;
    m_Erased = 0;
}

template <typename Value> void ColliderPairTable2D<Value>::Rehash(size_t slotCount)
{
    std::vector<Slot> old;
    old.swap(m_Slots);
    m_Slots.resize(slotCount);
    m_Erased = 0;
    const uint32_t mask = static_cast<uint32_t>(slotCount) - 1u;
    for (Slot& from : old)
    {
        if (from.kind != 1)
            continue;
        // Uses the IDs stored in the slot, so rehashing never reads through the collider pointers.
        uint32_t index = StartSlot(from.firstID, from.secondID, mask + 1u);
        for (uint32_t probe = 1; m_Slots[index].kind == 1; ++probe)
            index = (index + probe) & mask;
        m_Slots[index] = std::move(from);
    }
}

// The member templates are defined in this source file, so each value type used elsewhere has to
// be instantiated here.
template class ColliderPairTable2D<Collision2D>;
template class ColliderPairTable2D<bool>;

// Puts the collider with the lower instance ID first and tells whether it swapped. The solver may
// report the same two colliders as A and B in either order; this gives them one key. Neither
// pointer may be null.
bool OrderColliders2D(Collider2D*& a, Collider2D*& b)
{
    if (b->GetInstanceID() < a->GetInstanceID())
    {
        std::swap(a, b);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The listener

namespace
{
Collider2D* ColliderOfFixture(b2Fixture* fixture)
{
    return static_cast<Collider2D*>(fixture->GetUserData());
}

Rigidbody2D* RigidbodyOfCollider(Collider2D* collider)
{
    if (collider->GetFixtures().empty())
        return nullptr;
    // Reads the body of the first fixture only, which relies on a collider having all its fixtures
    // on one body. The result is null when that body carries no user data.
    return static_cast<Rigidbody2D*>(collider->GetFixtures().front()->GetBody()->GetUserData());
}

struct ContactSides
{
    Collider2D* colliders[2];
    b2Fixture* fixtures[2];
    int32_t children[2];
    bool aIsSecond;
};

// Maps the solver's A and B to the pair's order. If A's collider has ID 20 and B's has ID 10, they
// swap: aIsSecond is true, fixture B goes to index 0 and fixture A to index 1. On false, when a
// fixture has no collider, sides is left unfilled.
bool SidesOf(b2Contact* contact, ContactSides& sides)
{
    Collider2D* a = ColliderOfFixture(contact->GetFixtureA());
    Collider2D* b = ColliderOfFixture(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return false;
    sides.aIsSecond = OrderColliders2D(a, b);
    sides.colliders[0] = a;
    sides.colliders[1] = b;
    const int first = sides.aIsSecond ? 1 : 0;
    sides.fixtures[first] = contact->GetFixtureA();
    sides.children[first] = contact->GetChildIndexA();
    sides.fixtures[1 - first] = contact->GetFixtureB();
    sides.children[1 - first] = contact->GetChildIndexB();
    return true;
}

// A record is identified by both fixtures and both child indices, since one pair of colliders can
// touch through several fixtures, or through several children of one shape.
Collision2DContact* FindRecord(Collision2D& pair, const ContactSides& sides, size_t* index = nullptr)
{
    for (size_t i = 0; i < pair.contacts.size(); ++i)
    {
        Collision2DContact& record = pair.contacts[i];
        if (record.fixtures[0] == sides.fixtures[0] && record.fixtures[1] == sides.fixtures[1] &&
            record.children[0] == sides.children[0] && record.children[1] == sides.children[1])
        {
            if (index != nullptr)
                *index = i;
            return &record;
        }
    }
    return nullptr;
}

// Fills the gap with the last record, so the order of records is not kept. A loop that removes
// must run from the back.
void RemoveRecordAt(Collision2D& pair, size_t index)
{
    pair.contacts[index] = pair.contacts.back();
    pair.contacts.pop_back();
}

bool IsAsleep(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr && rigidbody->GetBody() != nullptr && !rigidbody->GetBody()->IsAwake();
}

// The pairs of the dispatch under way: a collider going away mid-dispatch stops its events.
std::vector<Collision2D>* s_Dispatching = nullptr;
} // namespace

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    ContactSides sides;
    if (!SidesOf(contact, sides))
        return;
    Collider2D* a = ColliderOfFixture(contact->GetFixtureA());
    Collider2D* b = ColliderOfFixture(contact->GetFixtureB());
    // Effectors hear of the contact before the pair is recorded. Side 0 means the receiver owns
    // fixture A and side 1 fixture B, which is the solver's order and not the pair's.
    a->NotifyEffectorBegin(0, b, contact);
    b->NotifyEffectorBegin(1, a, contact);

    bool inserted = false;
    Collision2D& pair = m_Pairs.Insert(sides.colliders[0], sides.colliders[1], inserted);
    pair.enabled = contact->IsEnabled();
    pair.trigger = contact->GetFixtureA()->m_isSensor || contact->GetFixtureB()->m_isSensor;
    // Only the first contact of a pair sets the colliders, the rigid bodies and the entered state.
    // Further contacts just raise the count, so a pair touching at three places still enters once.
    if (inserted)
    {
        pair.contacts.reserve(4);
        pair.touchCount = 1;
        pair.state = kCollision2DEntered;
        pair.colliders[0] = sides.colliders[0];
        pair.colliders[1] = sides.colliders[1];
        pair.rigidbodies[0] = RigidbodyOfCollider(sides.colliders[0]);
        pair.rigidbodies[1] = RigidbodyOfCollider(sides.colliders[1]);
        return;
    }
    ++pair.touchCount;
    // An expiring pair keeps its staying state while its contacts come and go; ProcessContacts
    // decides from the final count.
    if (pair.expiring)
        return;
    // The pair touched again before its exit was reported, so the exit is cancelled: a known pair
    // goes on staying, and a new one is back to a plain enter.
    if (pair.state == kCollision2DExited)
        pair.state = kCollision2DStaying;
    else if (pair.state == kCollision2DEnteredAndExited)
        pair.state = kCollision2DEntered;
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    Collider2D* a = ColliderOfFixture(contact->GetFixtureA());
    Collider2D* b = ColliderOfFixture(contact->GetFixtureB());
    if (a != nullptr)
        a->RemoveEffectorContact(contact);
    if (b != nullptr)
        b->RemoveEffectorContact(contact);
    // Clears what effectors or the engine flag did to this contact, so that the disabled state
    // does not outlast the touch.
    contact->SetEnabled(true);
    contact->m_flags &= ~static_cast<uint32_t>(b2Contact::e_engineDisabledFlag);

    ContactSides sides;
    if (!SidesOf(contact, sides))
        return;
    Collision2D* pair = m_Pairs.Find(sides.colliders[0], sides.colliders[1]);
    // The pair can already be gone, for instance after EraseColliderPairs, while its contacts are
    // still ending.
    if (pair == nullptr)
        return;
    --pair->touchCount;
    if (!pair->trigger)
    {
        size_t index = 0;
        if (Collision2DContact* record = FindRecord(*pair, sides, &index))
        {
            // An enter that is still unreported must show the contact that caused it, so its
            // record is only marked; ProcessContacts drops it after copying. In other states the
            // record goes at once.
            if (pair->state == kCollision2DEntered || pair->state == kCollision2DEnteredAndExited)
                record->ended = 1;
            else
                RemoveRecordAt(*pair, index);
        }
    }
    // Only the last contact to end changes the state. A pair that entered since the last pass
    // becomes entered-and-exited, so that both messages are still sent.
    if (pair->touchCount <= 0 && !pair->expiring)
    {
        if (pair->state == kCollision2DStaying)
            pair->state = kCollision2DExited;
        else if (pair->state == kCollision2DEntered)
            pair->state = kCollision2DEnteredAndExited;
    }
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    Collider2D* a = ColliderOfFixture(contact->GetFixtureA());
    Collider2D* b = ColliderOfFixture(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    // The solver enables a contact again on each update, so the engine's flag has to be applied
    // here every time. Effectors are not asked about a contact the engine has disabled.
    if ((contact->m_flags & b2Contact::e_engineDisabledFlag) != 0)
        contact->SetEnabled(false);
    else
    {
        a->NotifyEffectorPreSolve(0, b, contact);
        b->NotifyEffectorPreSolve(1, a, contact);
    }
    ContactSides sides;
    // The result can be ignored because both colliders were checked for null above.
    SidesOf(contact, sides);
    Collision2D* pair = m_Pairs.Find(sides.colliders[0], sides.colliders[1]);
    if (pair == nullptr)
        return;
    Collision2DContact* record = FindRecord(*pair, sides);
    // Records are created here and not in BeginContact, because the manifold is first read here.
    // Sensor contacts get no PreSolve call, so trigger pairs have no records.
    if (record == nullptr)
    {
        pair->contacts.emplace_back();
        record = &pair->contacts.back();
        for (int side = 0; side < 2; ++side)
        {
            record->fixtures[side] = sides.fixtures[side];
            record->children[side] = sides.children[side];
        }
    }
    pair->enabled = contact->IsEnabled();
    record->enabled = pair->enabled ? 1 : 0;

    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    b2Body* ba = fa->GetBody();
    b2Body* bb = fb->GetBody();
    const b2Manifold* manifold = contact->GetManifold();
    b2WorldManifold world;
    world.Initialize(manifold, ba->GetTransform(), fa->GetShape()->m_radius, bb->GetTransform(),
                     fb->GetShape()->m_radius);
    // The solver's normal points from A to B; ours from the second collider to the first.
    record->normal = sides.aIsSecond ? world.normal : -world.normal;
    record->pointCount = manifold->pointCount;
    b2Body* first = sides.aIsSecond ? bb : ba;
    b2Body* second = sides.aIsSecond ? ba : bb;
    for (int32_t i = 0; i < manifold->pointCount && i < 2; ++i)
    {
        const b2Vec2 p = world.points[i];
        record->points[i] = p;
        record->separations[i] = world.separations[i];
        // The velocity of a body at the contact point is its linear velocity plus its spin crossed
        // with the arm from its centre of mass. The stored value is the second body's velocity as
        // seen from the first, taken before the solver changes it.
        const b2Vec2 r1 = p - first->GetWorldCenter();
        const b2Vec2 r2 = p - second->GetWorldCenter();
        const b2Vec2 v1 = first->GetLinearVelocity() + b2Cross(first->GetAngularVelocity(), r1);
        const b2Vec2 v2 = second->GetLinearVelocity() + b2Cross(second->GetAngularVelocity(), r2);
        record->relativeVelocities[i] = v2 - v1;
    }
}

void CollisionListener2D::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
{
    ContactSides sides;
    if (impulse == nullptr || !SidesOf(contact, sides))
        return;
    Collision2D* pair = m_Pairs.Find(sides.colliders[0], sides.colliders[1]);
    if (pair == nullptr)
        return;
    Collision2DContact* record = FindRecord(*pair, sides);
    if (record == nullptr)
        return;
    // The point count comes from the last PreSolve, and the impulses overwrite earlier ones
    // instead of adding up.
    for (int32_t i = 0; i < record->pointCount && i < impulse->count && i < 2; ++i)
    {
        record->normalImpulses[i] = impulse->normalImpulses[i];
        record->tangentImpulses[i] = impulse->tangentImpulses[i];
    }
}

// Runs once over the table, for one collider's pairs or, with a null filter, for all of them.
// Without send the states still advance, so those enters and exits are consumed silently.
void CollisionListener2D::ProcessContacts(Collider2D* filter, bool send)
{
    std::vector<Collision2D> events;
    for (size_t i = 0; i < m_Pairs.SlotCount(); ++i)
    {
        PairTable::Slot& slot = m_Pairs.At(i);
        if (slot.kind != 1)
            continue;
        Collision2D& pair = slot.value;
        if (filter != nullptr && pair.colliders[0] != filter && pair.colliders[1] != filter)
            continue;
        // Settles a pair whose collider was marked by ExpireColliderPairs. If the count fell from
        // 1 to 0 and new fixtures brought it back to 1, the pair simply stays; if it is still 0,
        // it exits.
        if (pair.expiring)
        {
            pair.expiring = false;
            if (pair.touchCount == 0)
                pair.state = kCollision2DExited;
        }
        // Enters and exits are reported regardless of sleep. A staying pair is reported only if at
        // least one side has a rigid body that is not asleep.
        const bool copy = send && (pair.state != kCollision2DStaying ||
                                   !(IsAsleep(pair.rigidbodies[0]) || pair.rigidbodies[0] == nullptr) ||
                                   !(IsAsleep(pair.rigidbodies[1]) || pair.rigidbodies[1] == nullptr));
        if (copy)
            events.push_back(pair);
        size_t ended = 0;
        for (const Collision2DContact& record : pair.contacts)
            ended += record.ended;
        // A contact that ended and began again before this pass leaves one marked record and a
        // count of 1; the sizes match and the record is kept. With two records, one marked, and a
        // count of 1, the marked one is removed. The copy above still holds it.
        if (ended != 0 && pair.contacts.size() != static_cast<size_t>(pair.touchCount))
            for (size_t r = pair.contacts.size(); r-- > 0;)
                if (pair.contacts[r].ended)
                    RemoveRecordAt(pair, r);
        switch (pair.state)
        {
        // One stored state becomes two events, the enter with its contacts and then an exit
        // without any. The exit is built as a separate copy because growing the vector may move
        // its elements.
        case kCollision2DEnteredAndExited:
            if (copy)
            {
                events.back().state = kCollision2DEntered;
                Collision2D exit = events.back();
                exit.state = kCollision2DExited;
                exit.contacts.clear();
                exit.touchCount = 0;
                events.push_back(std::move(exit));
            }
            m_Pairs.EraseAt(i);
            break;
        case kCollision2DExited:
            m_Pairs.EraseAt(i);
            break;
        case kCollision2DEntered:
            pair.state = kCollision2DStaying;
            break;
        default:
            break;
        }
    }
    // Compacting waits until the walk is over, and messages go out last, so no slot reference is
    // held while handlers run.
    m_Pairs.Compact();
    if (send)
        DispatchMessages(events);
}

void CollisionListener2D::DispatchMessages(std::vector<Collision2D>& events)
{
    // Immediate destruction is disallowed while handlers run. The previous flags and the outer
    // event list are put back at the end, so a dispatch started from within a handler leaves both
    // as it found them.
    const uint32_t previous = SetDisallowedOperationFlags(GetDisallowedOperationFlags() | kDisallowDestroyImmediate);
    std::vector<Collision2D>* outer = s_Dispatching;
    s_Dispatching = &events;
    for (size_t i = 0; i < events.size(); ++i)
    {
        Collision2D& event = events[i];
        if (event.state == kCollision2DNone)
            continue;
        // Only a collider going away clears an event's state: its remaining deliveries are dropped
        // whatever m_ChangeStopsCallbacks says, so no handler hears about a dying collider.
        auto stopped = [&event] { return event.state == kCollision2DNone; };
        Component* extra[2] = {nullptr, nullptr};
        // A rigid body on another game object than its collider, such as a parent, gets its own
        // delivery. On the same object a second one would repeat the message.
        for (int side = 0; side < 2; ++side)
            if (event.rigidbodies[side] != nullptr &&
                event.rigidbodies[side]->GetGameObjectPtr() != event.colliders[side]->GetGameObjectPtr())
                extra[side] = event.rigidbodies[side];
        if (event.trigger)
        {
            const MessageDescriptor& message = event.state == kCollision2DEntered  ? kOnTriggerEnter2D
                                               : event.state == kCollision2DExited ? kOnTriggerExit2D
                                                                                   : kOnTriggerStay2D;
            // The event is checked again before each delivery, because the handler just called may
            // have led to EraseColliderPairs clearing it.
            for (int side = 0; side < 2 && !stopped(); ++side)
            {
                Collider2D* argument = event.colliders[1 - side];
                MessageData data = MessageData::FromObject(TypeOf<Collider2D>(), argument);
                event.colliders[side]->SendMessage(message, data);
                if (extra[side] != nullptr && !stopped())
                {
                    MessageData again = MessageData::FromObject(TypeOf<Collider2D>(), event.colliders[1 - side]);
                    extra[side]->SendMessage(message, again);
                }
            }
        }
        else
        {
            const MessageDescriptor& message = event.state == kCollision2DEntered  ? kOnCollisionEnter2D
                                               : event.state == kCollision2DExited ? kOnCollisionExit2D
                                                                                   : kOnCollisionStay2D;
            for (int side = 0; side < 2 && !stopped(); ++side)
            {
                // The message carries the event itself, so the receiver must be set before each
                // send for the handler to see the pair from its own side.
                event.receiver = event.colliders[side];
                MessageData data = MessageData::FromObject(TypeOf<Collision2D>(), &event);
                event.colliders[side]->SendMessage(message, data);
                if (extra[side] != nullptr && !stopped())
                {
                    event.receiver = event.colliders[side];
                    MessageData again = MessageData::FromObject(TypeOf<Collision2D>(), &event);
                    extra[side]->SendMessage(message, again);
                }
            }
            event.receiver = nullptr;
        }
    }
    s_Dispatching = outer;
    SetDisallowedOperationFlags(previous);
}

// Keeps a collider's pairs alive while its contacts are rebuilt, so that ending and beginning
// contacts does not produce an exit and a new enter. The flag lasts until the next ProcessContacts
// pass that covers the pair.
void CollisionListener2D::ExpireColliderPairs(Collider2D* collider)
{
    for (size_t i = 0; i < m_Pairs.SlotCount(); ++i)
    {
        PairTable::Slot& slot = m_Pairs.At(i);
        if (slot.kind == 1 && (slot.first == collider || slot.second == collider))
        {
            slot.value.expiring = true;
            slot.value.state = kCollision2DStaying;
        }
    }
}

// Drops the collider's pairs without an exit message, and clears its events in the dispatch under
// way so that their remaining deliveries stop. The event list itself is not shortened, since
// DispatchMessages is walking it.
void CollisionListener2D::EraseColliderPairs(Collider2D* collider)
{
    for (size_t i = 0; i < m_Pairs.SlotCount(); ++i)
    {
        const PairTable::Slot& slot = m_Pairs.At(i);
        if (slot.kind == 1 && (slot.first == collider || slot.second == collider))
            m_Pairs.EraseAt(i);
    }
    if (s_Dispatching != nullptr)
        for (Collision2D& event : *s_Dispatching)
            if (event.colliders[0] == collider || event.colliders[1] == collider)
                event.state = kCollision2DNone;
    m_Pairs.Compact();
}

// Takes the rigid body out of stored pairs and out of the events being sent, while the pairs and
// their states remain. A side without a rigid body no longer counts as awake when staying pairs
// are reported.
void CollisionListener2D::ForgetRigidbody(Rigidbody2D* rigidbody)
{
    auto forget = [rigidbody](Collision2D& pair)
    {
        for (Rigidbody2D*& side : pair.rigidbodies)
            if (side == rigidbody)
                side = nullptr;
    };
    for (size_t i = 0; i < m_Pairs.SlotCount(); ++i)
        if (m_Pairs.At(i).kind == 1)
            forget(m_Pairs.At(i).value);
    if (s_Dispatching != nullptr)
        for (Collision2D& event : *s_Dispatching)
            forget(event);
}
