// Scene queries: placeholder until the query walk lands.
#include "Platform/PhysX/PxScene.h"

namespace physx
{
bool PxScene::raycast(const PxVec3&, const PxVec3&, PxReal, PxRaycastCallback& hitCall, PxHitFlags,
                      const PxQueryFilterData&, PxQueryFilterCallback*, const PxQueryCache*) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    hitCall.finalizeQuery();
    return false;
}

bool PxScene::sweep(const PxGeometry&, const PxTransform&, const PxVec3&, PxReal, PxSweepCallback& hitCall, PxHitFlags,
                    const PxQueryFilterData&, PxQueryFilterCallback*, const PxQueryCache*, PxReal) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    hitCall.finalizeQuery();
    return false;
}

bool PxScene::overlap(const PxGeometry&, const PxTransform&, PxOverlapCallback& hitCall, const PxQueryFilterData&,
                      PxQueryFilterCallback*) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    hitCall.finalizeQuery();
    return false;
}
} // namespace physx
