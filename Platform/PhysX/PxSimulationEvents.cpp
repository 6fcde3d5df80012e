// Reading a reported contact pair's points.
#include "Platform/PhysX/PxSimulationEvents.h"

namespace physx
{
// Copies the pair's stored points, in order, into the caller's array and answers how many were
// written.
PxU32 PxContactPair::extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const
{
    if (!userBuffer || !points)
        return 0;
    // Six points with room for four give 4; the rest are dropped silently.
    const PxU32 count = contactCount < bufferSize ? contactCount : bufferSize;
    const bool impulses = (flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0;
    for (PxU32 i = 0; i < count; ++i)
    {
        userBuffer[i] = points[i];
        // emitContactEvent sets this flag only for pairs with eSOLVE_CONTACT.
        if (!impulses)
            userBuffer[i].impulse = PxVec3();
    }
    return count;
}
} // namespace physx
