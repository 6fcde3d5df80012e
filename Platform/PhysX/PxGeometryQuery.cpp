// Placeholder narrow phase: replaced by the geometry routines.
#include "Platform/PhysX/PxGeometryQuery.h"

namespace physx
{
PxU32 PxGeometryQuery::raycast(const PxVec3&, const PxVec3&, const PxGeometry&, const PxTransform&, PxReal, PxHitFlags,
                               PxU32, PxRaycastHit*, bool)
{
    return 0;
}
bool PxGeometryQuery::sweep(const PxVec3&, PxReal, const PxGeometry&, const PxTransform&, const PxGeometry&,
                            const PxTransform&, PxSweepHit&, PxHitFlags, PxReal)
{
    return false;
}
bool PxGeometryQuery::overlap(const PxGeometry&, const PxTransform&, const PxGeometry&, const PxTransform&)
{
    return false;
}
bool PxGeometryQuery::computePenetration(PxVec3&, PxReal&, const PxGeometry&, const PxTransform&, const PxGeometry&,
                                         const PxTransform&)
{
    return false;
}
PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry&, const PxTransform& pose, PxReal)
{
    return PxBounds3(pose.p, pose.p);
}
} // namespace physx
