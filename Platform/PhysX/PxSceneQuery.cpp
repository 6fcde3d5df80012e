// Scene queries: a walk over every scene-query shape in the scene's actor order, culled by world
// bounds, filtered (fixed-function words, pre-filter), tested exactly by PxGeometryQuery and
// post-filtered. Queries only read the scene: workers may run them at once while nothing changes
// the scene.
#include "Platform/PhysX/PxGeometryQuery.h"
#include "Platform/PhysX/PxScene.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace physx
{
namespace
{
// Hits one mesh shape may give a ray with eMESH_MULTIPLE.
constexpr PxU32 kQueryMeshHitsPerShape = 32;

void PxQueryReport(int line, const char* message)
{
    if (PxFoundation* foundation = PxGetFoundation())
        foundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, line, "%s", message);
}

bool PxQueryWordsPass(const PxFilterData& query, const PxFilterData& shape)
{
    if (query.isZero())
        return true;
    return ((query.word0 & shape.word0) | (query.word1 & shape.word1) | (query.word2 & shape.word2) |
            (query.word3 & shape.word3)) != 0;
}

// Whether the segment origin + t * dir, 0 <= t <= maxDistance, meets the box.
bool PxQuerySegmentMeetsBounds(const PxVec3& origin, const PxVec3& dir, PxReal maxDistance, const PxBounds3& bounds)
{
    if (bounds.isEmpty())
        return false;
    PxReal enter = 0, leave = maxDistance;
    for (unsigned axis = 0; axis < 3; ++axis)
    {
        const PxReal o = origin[axis], d = dir[axis];
        const PxReal lo = bounds.minimum[axis], hi = bounds.maximum[axis];
        if (std::fabs(d) < 1e-12f)
        {
            if (o < lo || o > hi)
                return false;
            continue;
        }
        PxReal t0 = (lo - o) / d, t1 = (hi - o) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

// Gathers one query's hits into the caller's callback: the closest block, touches closer than it,
// full touch buffers handed over as they fill.
template <typename HitType> class PxQueryCollector
{
  public:
    PxQueryCollector(PxHitCallback<HitType>& callback, bool hasDistance)
        : m_Callback(callback), m_HasDistance(hasDistance)
    {
        m_Callback.hasBlock = false;
        m_Callback.nbTouches = 0;
        m_Callback.block = HitType();
    }

    bool stopped() const { return m_Stopped; }
    void stop() { m_Stopped = true; }

    // The distance beyond which no hit matters any more.
    PxReal limit(PxReal distance) const
    {
        return m_Callback.hasBlock && m_HasDistance ? std::min(distance, distanceOf(m_Callback.block)) : distance;
    }

    void addBlock(const HitType& hit)
    {
        if (m_Callback.hasBlock && (!m_HasDistance || distanceOf(hit) >= distanceOf(m_Callback.block)))
            return;
        m_Callback.block = hit;
        m_Callback.hasBlock = true;
        if (!m_HasDistance)
            return;
        // Touches beyond the new block are behind it.
        HitType* touches = m_Callback.touches;
        const PxU32 count = m_Callback.nbTouches;
        PxU32 kept = 0;
        for (PxU32 i = 0; i < count; ++i)
            if (distanceOf(touches[i]) < distanceOf(hit))
                touches[kept++] = touches[i];
        m_Callback.nbTouches = kept;
    }

    void addTouch(const HitType& hit)
    {
        if (m_Callback.maxNbTouches == 0 || !m_Callback.touches)
            return;
        if (m_HasDistance && m_Callback.hasBlock && !(distanceOf(hit) < distanceOf(m_Callback.block)))
            return;
        if (m_Callback.nbTouches >= m_Callback.maxNbTouches)
        {
            m_Delivered = true;
            if (!m_Callback.processTouches(m_Callback.touches, m_Callback.nbTouches))
            {
                m_Stopped = m_Abandoned = true;
                return;
            }
            m_Callback.nbTouches = 0;
        }
        m_Callback.touches[m_Callback.nbTouches++] = hit;
    }

    bool finish()
    {
        if (!m_Abandoned && m_Callback.nbTouches > 0)
        {
            m_Delivered = true;
            m_Callback.processTouches(m_Callback.touches, m_Callback.nbTouches);
        }
        m_Callback.finalizeQuery();
        return m_Callback.hasBlock || m_Delivered;
    }

  private:
    static PxReal distanceOf(const HitType& hit)
    {
        if constexpr (std::is_base_of_v<PxLocationHit, HitType>)
            return hit.distance;
        else
            return 0;
    }

    PxHitCallback<HitType>& m_Callback;
    bool m_HasDistance;
    bool m_Stopped = false;
    bool m_Abandoned = false; // processTouches asked to stop: the buffer was handed over already
    bool m_Delivered = false;
};

// The walk shared by the three queries. `cull(bounds)` rejects shapes early; `test(shape geometry,
// shape pose, hit flags, limit, hits)` answers the exact hits (at most kQueryMeshHitsPerShape).
template <typename HitType, typename Cull, typename Test>
void PxQueryWalk(const std::vector<PxActor*>& actors, const PxQueryFilterData& filterData,
                 PxQueryFilterCallback* filterCall, PxHitFlags hitFlags, PxReal distance,
                 PxQueryCollector<HitType>& collector, Cull cull, Test test)
{
    const PxQueryFlags flags = filterData.flags;
    const bool preFilter = filterCall && (flags & PxQueryFlag::ePREFILTER);
    const bool postFilter = filterCall && (flags & PxQueryFlag::ePOSTFILTER);
    HitType hits[kQueryMeshHitsPerShape];
    for (PxActor* actor : actors)
    {
        const bool isStatic = actor->getType() == PxActorType::eRIGID_STATIC;
        if (!(flags & (isStatic ? PxQueryFlag::eSTATIC : PxQueryFlag::eDYNAMIC)))
            continue;
        PxRigidActor* rigid = static_cast<PxRigidActor*>(actor);
        for (PxShape* shape : rigid->m_Shapes)
        {
            if (!(shape->getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE) ||
                !PxQueryWordsPass(filterData.data, shape->getQueryFilterData()))
                continue;
            const PxGeometryHolder geometry = shape->getGeometry();
            const PxTransform pose = shape->getGlobalPose();
            if (!cull(PxGeometryQuery::getWorldBounds(geometry.any(), pose), collector.limit(distance)))
                continue;
            PxHitFlags shapeFlags = hitFlags;
            PxQueryHitType::Enum shapeType = PxQueryHitType::eBLOCK;
            if (preFilter)
            {
                shapeType = filterCall->preFilter(filterData.data, shape, rigid, shapeFlags);
                if (shapeType == PxQueryHitType::eNONE)
                    continue;
            }
            const PxU32 count = test(geometry, pose, shapeFlags, collector.limit(distance), hits);
            const bool isTriangleMesh = geometry.getType() == PxGeometryType::eTRIANGLEMESH;
            for (PxU32 i = 0; i < count; ++i)
            {
                HitType& hit = hits[i];
                if constexpr (std::is_base_of_v<PxLocationHit, HitType>)
                    if (hit.distance > collector.limit(distance))
                        continue;
                hit.actor = rigid;
                hit.shape = shape;
                if (!isTriangleMesh)
                    hit.faceIndex = 0xFFFFFFFFu;
                PxQueryHitType::Enum type = shapeType;
                if (postFilter)
                    type = filterCall->postFilter(filterData.data, hit);
                if (type == PxQueryHitType::eNONE)
                    continue;
                if (flags & PxQueryFlag::eANY_HIT)
                    type = PxQueryHitType::eBLOCK;
                if (flags & PxQueryFlag::eNO_BLOCK)
                    type = PxQueryHitType::eTOUCH;
                if (type == PxQueryHitType::eBLOCK)
                    collector.addBlock(hit);
                else
                    collector.addTouch(hit);
                if (flags & PxQueryFlag::eANY_HIT)
                    collector.stop();
                if (collector.stopped())
                    return;
            }
        }
    }
}

bool PxQueryDistanceIsValid(PxReal distance)
{
    return !std::isnan(distance) && distance >= 0;
}
} // namespace

bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                      PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                      const PxQueryCache*) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (!origin.isFinite() || !unitDir.isNormalized() || !PxQueryDistanceIsValid(distance))
    {
        PxQueryReport(__LINE__, "PxScene::raycast: the origin must be finite, the direction a unit vector and the "
                                "distance not negative");
        return false;
    }
    const bool anyHit = (filterData.flags & PxQueryFlag::eANY_HIT) != 0;
    PxQueryCollector<PxRaycastHit> collector(hitCall, true);
    PxQueryWalk<PxRaycastHit>(
        m_Actors, filterData, filterCall, hitFlags, distance, collector,
        [&](const PxBounds3& bounds, PxReal limit)
        { return PxQuerySegmentMeetsBounds(origin, unitDir, limit, bounds); },
        [&](const PxGeometryHolder& geometry, const PxTransform& pose, PxHitFlags flags, PxReal limit,
            PxRaycastHit* hits)
        {
            const PxU32 maxHits = (flags & PxHitFlag::eMESH_MULTIPLE) ? kQueryMeshHitsPerShape : 1;
            std::fill_n(hits, maxHits, PxRaycastHit()); // nothing carries over from the previous shape
            return std::min(
                PxGeometryQuery::raycast(origin, unitDir, geometry.any(), pose, limit, flags, maxHits, hits, anyHit),
                maxHits);
        });
    return collector.finish();
}

bool PxScene::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
                    PxSweepCallback& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                    PxQueryFilterCallback* filterCall, const PxQueryCache*, PxReal inflation) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    const PxGeometryType::Enum type = geometry.getType();
    const bool sweepable = type == PxGeometryType::eSPHERE || type == PxGeometryType::eCAPSULE ||
                           type == PxGeometryType::eBOX || type == PxGeometryType::eCONVEXMESH;
    if (!sweepable || !PxGeometryIsValid(geometry) || !pose.isValid() || !unitDir.isNormalized() ||
        !PxQueryDistanceIsValid(distance) || !std::isfinite(inflation) || inflation < 0)
    {
        PxQueryReport(__LINE__, "PxScene::sweep: needs a valid sphere, capsule, box or convex geometry, a valid pose, "
                                "a unit direction, a distance and an inflation that are not negative");
        return false;
    }
    // The swept box meets a shape's box when its centre's path meets the shape's box grown by the
    // swept box's extents.
    const PxBounds3 moving = PxGeometryQuery::getWorldBounds(geometry, pose);
    const PxVec3 centre = moving.getCenter();
    const PxVec3 extents = moving.getExtents() + PxVec3(inflation);
    PxQueryCollector<PxSweepHit> collector(hitCall, true);
    PxQueryWalk<PxSweepHit>(
        m_Actors, filterData, filterCall, hitFlags, distance, collector,
        [&](const PxBounds3& bounds, PxReal limit)
        {
            return PxQuerySegmentMeetsBounds(centre, unitDir, limit,
                                             PxBounds3(bounds.minimum - extents, bounds.maximum + extents));
        },
        [&](const PxGeometryHolder& shapeGeometry, const PxTransform& shapePose, PxHitFlags flags, PxReal limit,
            PxSweepHit* hits) -> PxU32
        {
            hits[0] = PxSweepHit();
            return PxGeometryQuery::sweep(unitDir, limit, geometry, pose, shapeGeometry.any(), shapePose, hits[0],
                                          flags, inflation)
                       ? 1
                       : 0;
        });
    return collector.finish();
}

bool PxScene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                      const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (!PxGeometryIsValid(geometry) || !pose.isValid())
    {
        PxQueryReport(__LINE__, "PxScene::overlap: needs a valid geometry and pose");
        return false;
    }
    const PxBounds3 queryBounds = PxGeometryQuery::getWorldBounds(geometry, pose);
    PxQueryCollector<PxOverlapHit> collector(hitCall, false);
    PxQueryWalk<PxOverlapHit>(
        m_Actors, filterData, filterCall, 0, 0, collector,
        [&](const PxBounds3& bounds, PxReal) { return bounds.intersects(queryBounds); },
        [&](const PxGeometryHolder& shapeGeometry, const PxTransform& shapePose, PxHitFlags, PxReal,
            PxOverlapHit* hits) -> PxU32
        {
            hits[0] = PxOverlapHit();
            return PxGeometryQuery::overlap(geometry, pose, shapeGeometry.any(), shapePose) ? 1 : 0;
        });
    return collector.finish();
}
} // namespace physx
