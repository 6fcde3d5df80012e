#pragma once
// Exact tests of one geometry at a pose, outside any scene: the building blocks the scene queries,
// the simulation and the host use.
#include "Platform/PhysX/PxGeometry.h"
#include "Platform/PhysX/PxQuery.h"

namespace physx
{
class PxGeometryQuery
{
  public:
    // Up to maxHits hits of the ray against the geometry (meshes may give several with
    // eMESH_MULTIPLE); a ray starting inside a solid gives a hit at distance 0. Answers the count.
    // Triangle meshes are one-sided unless eMESH_BOTH_SIDES or the double-sided mesh flag.
    static PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry,
                         const PxTransform& pose, PxReal maxDistance, PxHitFlags hitFlags, PxU32 maxHits,
                         PxRaycastHit* rayHits, bool anyHit = false);
    // Moves geometry0 (sphere, capsule, box or convex) from pose0 along unitDir up to distance
    // (infinite allowed) against geometry1 at pose1. Initial overlap gives distance 0.
    static bool sweep(const PxVec3& unitDir, PxReal distance, const PxGeometry& geometry0, const PxTransform& pose0,
                      const PxGeometry& geometry1, const PxTransform& pose1, PxSweepHit& sweepHit,
                      PxHitFlags hitFlags = PxHitFlag::eDEFAULT, PxReal inflation = 0);
    static bool overlap(const PxGeometry& geometry0, const PxTransform& pose0, const PxGeometry& geometry1,
                        const PxTransform& pose1);
    // Smallest translation (direction * depth) that separates two overlapping geometries; false when
    // they do not overlap.
    static bool computePenetration(PxVec3& direction, PxReal& depth, const PxGeometry& geometry0,
                                   const PxTransform& pose0, const PxGeometry& geometry1, const PxTransform& pose1);
    // World box of the geometry at the pose, scaled about its centre by `inflation`.
    static PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation = 1.01f);
};
} // namespace physx
