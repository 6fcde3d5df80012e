/*
 * Picks the contact flags of shape pairs, records the trigger and contact callbacks of a step, and
 * later turns those records into enter, exit and stay messages. The callbacks send no messages;
 * ProcessReports does, once the step's results have been fetched. Touching trigger pairs are
 * remembered in two maps: the staying map is walked for stay messages, the quiet map is not. An
 * entry that ends is first flagged and its key queued, and FlushRemovedTriggerPairs erases it
 * afterwards, so message handlers can change the maps while a walk is in progress.
 */
#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxScene.h"
#include "Platform/PhysX/PxShape.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsSimulation.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
constexpr physx::PxU32 kWord2CollisionsOff = 0x10;
constexpr physx::PxU16 kTriggerPairFlags = 0x414; // touch found, touch lost, discrete contact
constexpr physx::PxU16 kSolvePairFlags = 0x401;   // solve, discrete contact
constexpr physx::PxU16 kCCDPairFlags = 0x801;     // solve, CCD contact

// The collider's address travels in the filter data as two halves, word1 low and word3 high: word1
// 0x5678 with word3 0x1 gives 0x100005678. The code that fills the filter data must split it the
// same way.
Collider* ColliderFromWords(const physx::PxFilterData& data)
{
    const uintptr_t address = static_cast<uintptr_t>(data.word1) | (static_cast<uintptr_t>(data.word3) << 32);
    return reinterpret_cast<Collider*>(address);
}

Collider* ReportedCollider(const physx::PxShape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

// Only a dynamic actor's userData is read as a Rigidbody. A static actor gives null, and
// SendCollisionMessage then falls back to the collider.
Rigidbody* ReportedBody(physx::PxRigidActor* actor)
{
    if (actor == nullptr || actor->getType() != physx::PxActorType::eRIGID_DYNAMIC)
        return nullptr;
    return static_cast<Rigidbody*>(actor->userData);
}

physx::PxVec3 ReportedVelocity(physx::PxRigidActor* actor)
{
    physx::PxRigidDynamic* dynamic = actor != nullptr ? actor->is<physx::PxRigidDynamic>() : nullptr;
    return dynamic != nullptr ? dynamic->getLinearVelocity() : physx::PxVec3();
}

bool HasStayReceiver(GameObject* go)
{
    return go != nullptr && MessageMaskHolds(go->GetMessageMask(), kOnTriggerStay);
}

// The game object of the collider's body, else of the collider.
GameObject* ReceiverObject(Collider& collider)
{
    Rigidbody* body = collider.GetAttachedRigidbody();
    return body != nullptr ? body->GetGameObjectPtr() : collider.GetGameObjectPtr();
}

// Looks at the objects SendTriggerMessage can send to: both colliders' own objects and the objects
// of their bodies. A receiver on any of them is enough to put the pair in the staying map.
bool PairWantsStay(Collider& trigger, Collider& other)
{
    return HasStayReceiver(trigger.GetGameObjectPtr()) || HasStayReceiver(other.GetGameObjectPtr()) ||
           HasStayReceiver(ReceiverObject(trigger)) || HasStayReceiver(ReceiverObject(other));
}

void SendColliderMessage(GameObject* go, const MessageDescriptor& message, Collider* argument)
{
    if (go == nullptr)
        return;
    MessageData data = MessageData::FromObject(TypeOf<Collider>(), argument);
    go->SendMessage(message, data);
}

// Flags the entry of `key` removed (once) and queues its erasure; answers whether it did.
bool FlagRemoved(std::map<TriggerPairKey, TriggerPairEntry>& pairs, std::vector<TriggerPairKey>& removals,
                 const TriggerPairKey& key, TriggerPairEntry* taken = nullptr)
{
    // An entry already flagged counts as absent, so a repeated report neither queues the key again
    // nor answers true twice.
    auto it = pairs.find(key);
    if (it == pairs.end() || it->second.removed)
        return false;
    // Copied before the flag is set, so the caller gets the entry as it was, with its two
    // colliders.
    if (taken != nullptr)
        *taken = it->second;
    it->second.removed = true;
    removals.push_back(key);
    return true;
}

// Flags each live entry that the predicate accepts. Nothing is erased here, because erasing the
// current entry would invalidate the iterator of this range loop.
template <typename Predicate>
void ForgetPairs(std::map<TriggerPairKey, TriggerPairEntry>& pairs, std::vector<TriggerPairKey>& removals,
                 Predicate&& names)
{
    for (auto& [key, entry] : pairs)
    {
        if (entry.removed || !names(entry))
            continue;
        entry.removed = true;
        removals.push_back(key);
    }
}

void FlushRemovals(std::map<TriggerPairKey, TriggerPairEntry>& pairs, std::vector<TriggerPairKey>& removals)
{
    for (const TriggerPairKey& key : removals)
    {
        // A queued key may be live again: if a pair is lost and found in one batch, the found
        // record overwrites the entry with removed = false, and the check keeps it. A key queued
        // twice is harmless, since the second lookup finds nothing.
        auto it = pairs.find(key);
        if (it != pairs.end() && it->second.removed)
            pairs.erase(it);
    }
    removals.clear();
}
} // namespace

// The low byte of word0 is the layer and the bits above it are extra pair flags. Word2 holds the
// collisions-off bit and the CCD bits, and word1 and word3 hold the collider. The constant block
// is unused; the layer matrix is read from the manager.
physx::PxFilterFlags SimulationFilterShader(physx::PxFilterObjectAttributes attributes0,
                                            physx::PxFilterData filterData0,
                                            physx::PxFilterObjectAttributes attributes1,
                                            physx::PxFilterData filterData1, physx::PxPairFlags& pairFlags, const void*,
                                            physx::PxU32)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool ignoredByLayer =
        manager != nullptr && manager->GetIgnoreLayerCollision(static_cast<int>(filterData0.word0 & 0xFF),
                                                               static_cast<int>(filterData1.word0 & 0xFF));
    Collider* collider0 = ColliderFromWords(filterData0);
    Collider* collider1 = ColliderFromWords(filterData1);
    const bool ignoredPair = collider0 != nullptr && collider1 != nullptr && collider0->IsIgnoring(*collider1);
    // Suppressing, unlike killing, lets the kit filter the pair again when the filter data of
    // either side changes. pairFlags is left untouched on this path.
    if ((filterData0.word2 & kWord2CollisionsOff) || (filterData1.word2 & kWord2CollisionsOff) || ignoredByLayer ||
        ignoredPair)
        return physx::PxFilterFlag::eSUPPRESS;

    // Either side can ask for extra reports, as the two words are merged. With word0 0x0403 and
    // 0x0005, layers 3 and 5, the merged word is 0x0407 and the shift leaves 0x04; a solid pair
    // then ends with 0x405.
    physx::PxU32 flags = (filterData0.word0 | filterData1.word0) >> 8;
    if (physx::PxFilterObjectIsTrigger(attributes0) || physx::PxFilterObjectIsTrigger(attributes1))
        flags |= kTriggerPairFlags;
    else
        flags |= kSolvePairFlags;
    const physx::PxU32 w2a = filterData0.word2;
    const physx::PxU32 w2b = filterData1.word2;
    // CCD needs a match between the sides: bit n of one word2 with bit n + 2 of the other. 0x1
    // against 0x4 matches, since 0x4 >> 2 is 0x1, while 0x1 against 0x1 does not. The mask drops
    // matches at bits 2 and 3.
    if (((w2a & (w2b >> 2)) | (w2b & (w2a >> 2))) & 0x3FF3)
        flags |= kCCDPairFlags;
    pairFlags = static_cast<physx::PxPairFlags>(flags & 0xFFFF);
    return physx::PxFilterFlag::eDEFAULT;
}

// Part of the callback interface, so it needs a body, but there is nothing to record.
void PhysicsManager::onConstraintBreak(physx::PxConstraintInfo*, physx::PxU32) {}

// Runs while the kit delivers its results, so it only stores records; the messages wait for
// ProcessReports.
void PhysicsManager::onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count)
{
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxTriggerPair& pair = pairs[i];
        TriggerRecord record{static_cast<int32_t>(pair.status), nullptr, nullptr};
        if (pair.flags &
            (physx::PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | physx::PxTriggerPairFlag::eREMOVED_SHAPE_OTHER))
        {
            // A removed shape's collider may be gone: take the colliders the maps remember.
            const TriggerPairKey key{pair.triggerShape, pair.otherShape};
            TriggerPairEntry taken;
            // Both maps are tried, since a promoted pair sits in the two at once. The |= makes the
            // second call run even when the first one found the pair.
            bool found = FlagRemoved(m_StayingTriggerPairs, m_StayingRemovals, key, &taken);
            found |= FlagRemoved(m_QuietTriggerPairs, m_QuietRemovals, key, &taken);
            // The pair is unknown or was already flagged, so there are no colliders left to name
            // and no record is made.
            if (!found)
                continue;
            record.trigger = taken.trigger;
            record.other = taken.other;
        }
        else
        {
            record.trigger = ReportedCollider(pair.triggerShape);
            record.other = ReportedCollider(pair.otherShape);
        }
        m_TriggerRecords.push_back(record);
    }
}

void PhysicsManager::onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                               physx::PxU32 count)
{
    if ((header.flags &
         (physx::PxContactPairHeaderFlag::eREMOVED_ACTOR_0 | physx::PxContactPairHeaderFlag::eREMOVED_ACTOR_1)) ||
        count == 0)
        return;
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxContactPair& pair = pairs[i];
        // A removed shape's actor may be gone already: nothing of the pair is read.
        if (pair.flags & (physx::PxContactPairFlag::eREMOVED_SHAPE_0 | physx::PxContactPairFlag::eREMOVED_SHAPE_1))
            continue;
        // Velocity of actor 0 relative to actor 1, read at callback time. The order matches
        // bodies[0] and bodies[1].
        const physx::PxVec3 relative = ReportedVelocity(header.actors[0]) - ReportedVelocity(header.actors[1]);
        // The reference holds only for this pass: the next emplace_back may move the vector's
        // storage.
        Collision& record = m_CollisionRecords.emplace_back();
        record.events = pair.events;
        record.bodies[0] = ReportedBody(header.actors[0]);
        record.bodies[1] = ReportedBody(header.actors[1]);
        record.colliders[0] = ReportedCollider(pair.shapes[0]);
        record.colliders[1] = ReportedCollider(pair.shapes[1]);
        if (pair.contactCount > 0)
        {
            // Scratch space for this pair alone. The points are copied into the record below and
            // the block is freed before the next pair.
            physx::PxContactPairPoint* points = static_cast<physx::PxContactPairPoint*>(
                TARVO_MALLOC(kMemTempAlloc, sizeof(physx::PxContactPairPoint) * pair.contactCount));
            const physx::PxU32 extracted = pair.extractContacts(points, pair.contactCount);
            // Point impulses are summed only when the kit says the pair carries them.
            const bool impulses = (pair.flags & physx::PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0;
            physx::PxVec3 impulse;
            record.contacts.reserve(extracted);
            for (physx::PxU32 p = 0; p < extracted; ++p)
            {
                const physx::PxContactPairPoint& point = points[p];
                record.contacts.push_back({record.colliders[0], record.colliders[1],
                                           Vector3f(point.position.x, point.position.y, point.position.z),
                                           Vector3f(point.normal.x, point.normal.y, point.normal.z), point.separation});
                if (impulses)
                    impulse += point.impulse;
            }
            record.impulse = Vector3f(impulse.x, impulse.y, impulse.z);
            TARVO_FREE(kMemTempAlloc, points);
        }
        record.relativeVelocity = Vector3f(relative.x, relative.y, relative.z);
    }
}

// The trigger's own object hears first, then the other side's receiver, then the trigger's body
// object if that is a different one. Take a bodiless door trigger touched by a hand collider whose
// body sits on a player: the door gets the hand, the player gets the door, and the hand's own
// object is told only if its collider is a trigger too. Each receiver gets the collider of the
// opposite side as argument.
void SendTriggerMessage(Collider& trigger, Collider& other, const MessageDescriptor& message)
{
    GameObject* triggerObject = trigger.GetGameObjectPtr();
    GameObject* otherObject = other.GetGameObjectPtr();
    SendColliderMessage(triggerObject, message, &other);
    GameObject* otherReceiver = ReceiverObject(other);
    SendColliderMessage(otherReceiver, message, &trigger);
    if (otherReceiver != otherObject && other.GetIsTrigger())
        SendColliderMessage(otherObject, message, &trigger);
    GameObject* triggerReceiver = ReceiverObject(trigger);
    if (triggerReceiver != triggerObject)
        SendColliderMessage(triggerReceiver, message, &other);
}

// Both sides receive the same Collision object, so receiverSide is set before each send to tell
// which side is being addressed. A body takes the message in place of its collider, and a side
// with neither is skipped.
void PhysicsManager::SendCollisionMessage(Collision& collision, const MessageDescriptor& message)
{
    for (int side = 0; side < 2; ++side)
    {
        Component* receiver = collision.bodies[side] != nullptr ? static_cast<Component*>(collision.bodies[side])
                                                                : static_cast<Component*>(collision.colliders[side]);
        collision.receiverSide = side == 1;
        if (receiver == nullptr)
            continue;
        MessageData data = MessageData::FromObject(TypeOf<Collision>(), &collision);
        receiver->SendMessage(message, data);
    }
}

// Must run after the step's results are fetched, as that is when the records are filled. Trigger
// enter and exit go out first, then trigger stay, then collisions.
void PhysicsManager::ProcessReports()
{
    // The lists and maps hold plain collider pointers, so handlers run with immediate destruction
    // disallowed. The saved flags go back after the last message.
    const uint32_t previousFlags =
        SetDisallowedOperationFlags(GetDisallowedOperationFlags() | kDisallowDestroyImmediate);

    // The lists are taken first: a message handler may run another step's callbacks.
    std::vector<TriggerRecord> triggers;
    triggers.swap(m_TriggerRecords);
    for (const TriggerRecord& record : triggers)
    {
        // A collider that has lost its shape since the callback gets no message, not even an exit.
        if (record.trigger == nullptr || record.other == nullptr || record.trigger->GetShape() == nullptr ||
            record.other->GetShape() == nullptr)
            continue;
        const TriggerPairKey key{record.trigger->GetShape(), record.other->GetShape()};
        // Status is compared as a whole value here, while collision events further down are tested
        // bit by bit.
        if (record.status == physx::PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            FlagRemoved(m_StayingTriggerPairs, m_StayingRemovals, key);
            FlagRemoved(m_QuietTriggerPairs, m_QuietRemovals, key);
            SendTriggerMessage(*record.trigger, *record.other, kOnTriggerExit);
        }
        else if (record.status == physx::PxPairFlag::eNOTIFY_TOUCH_FOUND)
        {
            // The map is chosen once, when the touch begins. A stay receiver that turns up later
            // needs one of the Promote methods.
            auto& pairs = PairWantsStay(*record.trigger, *record.other) ? m_StayingTriggerPairs : m_QuietTriggerPairs;
            pairs[key] = TriggerPairEntry{false, record.trigger, record.other};
            SendTriggerMessage(*record.trigger, *record.other, kOnTriggerEnter);
        }
    }

    // Stay messages come from the staying map. A handler may add or flag entries: walk a copy of
    // the keys and look each up again.
    std::vector<TriggerPairKey> staying;
    staying.reserve(m_StayingTriggerPairs.size());
    // Collected after the records are handled, so a pair that entered in this call also gets its
    // first stay message now.
    for (const auto& [key, entry] : m_StayingTriggerPairs)
        if (!entry.removed)
            staying.push_back(key);
    for (const TriggerPairKey& key : staying)
    {
        auto it = m_StayingTriggerPairs.find(key);
        if (it == m_StayingTriggerPairs.end() || it->second.removed)
            continue;
        Collider* trigger = it->second.trigger;
        Collider* other = it->second.other;
        // The key must still name the colliders' current shapes. If a collider's shape was
        // rebuilt, the entry describes a touch of the old shape and is dropped without an exit
        // message.
        if (trigger->GetShape() != nullptr && other->GetShape() != nullptr && trigger->GetShape() == key.triggerShape &&
            other->GetShape() == key.otherShape)
            SendTriggerMessage(*trigger, *other, kOnTriggerStay);
        else
        {
            it->second.removed = true;
            m_StayingRemovals.push_back(key);
        }
    }

    std::vector<Collision> collisions;
    collisions.swap(m_CollisionRecords);
    for (Collision& collision : collisions)
    {
        // One record can carry several events: 0x14, found and lost together, sends enter and then
        // exit.
        if (collision.events & physx::PxPairFlag::eNOTIFY_TOUCH_FOUND)
            SendCollisionMessage(collision, kOnCollisionEnter);
        if (collision.events & physx::PxPairFlag::eNOTIFY_TOUCH_LOST)
            SendCollisionMessage(collision, kOnCollisionExit);
        if (collision.events & physx::PxPairFlag::eNOTIFY_TOUCH_PERSISTS)
            SendCollisionMessage(collision, kOnCollisionStay);
    }
    SetDisallowedOperationFlags(previousFlags);

    // No joints exist: the broken-constraint list stays empty.
    m_BrokenConstraints.clear();
    FlushRemovedTriggerPairs();
}

// Must not be called while either map is being walked, because this is where entries really go
// away.
void PhysicsManager::FlushRemovedTriggerPairs()
{
    FlushRemovals(m_StayingTriggerPairs, m_StayingRemovals);
    FlushRemovals(m_QuietTriggerPairs, m_QuietRemovals);
}

// Copies the collider's live quiet pairs into the staying map, so pairs that began without a stay
// receiver are included the next time staying keys are collected. The quiet entry remains, which
// is why removal handles both maps. Only the staying map is written, so the walk over the quiet
// one stays valid.
void PhysicsManager::PromoteTriggerPairsOfCollider(Collider& collider)
{
    for (const auto& [key, entry] : m_QuietTriggerPairs)
    {
        if (entry.removed || (entry.trigger != &collider && entry.other != &collider))
            continue;
        // The new key is built from the current shapes, so both must exist.
        if (entry.trigger->GetShape() == nullptr || entry.other->GetShape() == nullptr)
            continue;
        m_StayingTriggerPairs[TriggerPairKey{entry.trigger->GetShape(), entry.other->GetShape()}] =
            TriggerPairEntry{false, entry.trigger, entry.other};
    }
}

// Same copy as for a collider, but matched through the attached body, so the colliders must
// already be attached to it when this is called.
void PhysicsManager::PromoteTriggerPairsOfBody(Rigidbody& body)
{
    for (const auto& [key, entry] : m_QuietTriggerPairs)
    {
        if (entry.removed ||
            (entry.trigger->GetAttachedRigidbody() != &body && entry.other->GetAttachedRigidbody() != &body))
            continue;
        if (entry.trigger->GetShape() == nullptr || entry.other->GetShape() == nullptr)
            continue;
        m_StayingTriggerPairs[TriggerPairKey{entry.trigger->GetShape(), entry.other->GetShape()}] =
            TriggerPairEntry{false, entry.trigger, entry.other};
    }
}

// Call it while the colliders are still attached: once GetAttachedRigidbody answers something
// else, their pairs are no longer found. No exit message is sent.
void PhysicsManager::ForgetTriggerPairsOfBody(Rigidbody& body)
{
    auto names = [&body](const TriggerPairEntry& entry)
    { return entry.trigger->GetAttachedRigidbody() == &body || entry.other->GetAttachedRigidbody() == &body; };
    ForgetPairs(m_QuietTriggerPairs, m_QuietRemovals, names);
    ForgetPairs(m_StayingTriggerPairs, m_StayingRemovals, names);
}

// Compares addresses only and reads nothing through the stored pointers. The entries are flagged
// and stay in the maps until the next flush.
void PhysicsManager::ForgetTriggerPairsOfCollider(Collider& collider)
{
    auto names = [&collider](const TriggerPairEntry& entry)
    { return entry.trigger == &collider || entry.other == &collider; };
    ForgetPairs(m_QuietTriggerPairs, m_QuietRemovals, names);
    ForgetPairs(m_StayingTriggerPairs, m_StayingRemovals, names);
}
