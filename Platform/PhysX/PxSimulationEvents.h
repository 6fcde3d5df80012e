#pragma once
// What the simulation tells the host after a step: contact pairs with their points and trigger
// pairs, delivered from fetchResults() on the calling thread.
#include "Platform/PhysX/PxFiltering.h"
#include "Platform/PhysX/PxMath.h"

#include <vector>

namespace physx
{
class PxActor;
class PxRigidActor;
class PxShape;

struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0;
    PxVec3 normal; // from shape 1 towards shape 0
    PxU32 internalFaceIndex0 = 0xFFFFFFFFu;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0xFFFFFFFFu;
};

struct PxContactPairFlag
{
    enum Enum : PxU16
    {
        eREMOVED_SHAPE_0 = 1,
        eREMOVED_SHAPE_1 = 2,
        eACTOR_PAIR_HAS_FIRST_TOUCH = 4,
        eACTOR_PAIR_LOST_TOUCH = 8,
        eINTERNAL_HAS_IMPULSES = 16,
        eINTERNAL_CONTACTS_ARE_FLIPPED = 32
    };
};
using PxContactPairFlags = PxU16;

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    PxU16 contactCount = 0;
    PxContactPairFlags flags = 0;
    PxPairFlags events = 0;
    // Copies up to bufferSize points (impulses filled when the pair has them); answers the count.
    PxU32 extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const;

    // Kit-internal: the pair's points.
    const PxContactPairPoint* points = nullptr;
};

struct PxContactPairHeaderFlag
{
    enum Enum : PxU16
    {
        eREMOVED_ACTOR_0 = 1,
        eREMOVED_ACTOR_1 = 2
    };
};
using PxContactPairHeaderFlags = PxU16;

struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxContactPairHeaderFlags flags = 0;
};

struct PxTriggerPairFlag
{
    enum Enum : PxU8
    {
        eREMOVED_SHAPE_TRIGGER = 1,
        eREMOVED_SHAPE_OTHER = 2
    };
};
using PxTriggerPairFlags = PxU8;

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    PxPairFlag::Enum status = PxPairFlag::eNOTIFY_TOUCH_FOUND; // touch found or touch lost
    PxTriggerPairFlags flags = 0;
};

struct PxConstraintInfo
{
    void* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};

class PxSimulationEventCallback
{
  public:
    virtual ~PxSimulationEventCallback() = default;
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
};
} // namespace physx
