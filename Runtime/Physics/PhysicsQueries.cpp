/*
 * Answers ray, capsule, box and particle queries against the scene held by the physics SDK object,
 * and turns the kit's hits into engine records. The scene queries build a filter from the layer
 * mask and trigger mode; the kit calls it back per candidate shape, and it decides whether that
 * shape blocks, is passed through as a touch or is skipped. Single-hit casts read the one blocking
 * hit, while the gathering queries convert touches in batches or collect shapes from inside the
 * filter callback and leave the kit's own buffer empty. Shape userData leads back to the collider
 * and actor userData to the rigidbody. Without a scene these queries report nothing; the particle
 * trigger test needs no scene, as it works on the shapes of the colliders it is handed.
 */
#include "Runtime/Physics/PhysicsQueries.h"

#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxGeometryQuery.h"
#include "Platform/PhysX/PxMeshes.h"
#include "Platform/PhysX/PxQuery.h"
#include "Platform/PhysX/PxScene.h"
#include "Platform/PhysX/PxShape.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <limits>

namespace physics_queries_detail
{
// Both filter steps are switched on, so a query using these flags has to pass a filter callback or
// take the two filter bits out first, as BlockingRaycast does for its quick pass.
constexpr physx::PxQueryFlags kQueryFlags = physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::eDYNAMIC |
                                            physx::PxQueryFlag::ePREFILTER | physx::PxQueryFlag::ePOSTFILTER;
constexpr physx::PxU32 kTouchBufferSize = 128;

// Reads the backface setting on each call, so a change applies from the next query. Without a
// manager, mesh triangles are hit from their front side only, unless a mesh is itself
// double-sided.
physx::PxHitFlags QueryHitFlags()
{
    physx::PxHitFlags flags =
        physx::PxHitFlag::ePOSITION | physx::PxHitFlag::eNORMAL | physx::PxHitFlag::eDISTANCE | physx::PxHitFlag::eUV;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        if (manager->GetQueriesHitBackfaces())
            flags |= physx::PxHitFlag::eMESH_BOTH_SIDES;
    return flags;
}

// Only positive infinity is replaced; a finite length such as 100 goes through unchanged.
float RayLength(float maxDistance)
{
    return maxDistance == std::numeric_limits<float>::infinity() ? FLT_MAX : maxDistance;
}

// Null for a null shape and for one whose userData was never set, so callers test the result
// before using it.
Collider* ColliderOfShape(const physx::PxShape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

// The collider a query names in its filter data words 1 and 3 (none when both are 0).
Collider* ColliderOfFilterData(const physx::PxFilterData& data)
{
    // Word 3 is the high half of the pointer and word 1 the low half: word3 = 0x1 and word1 = 0x20
    // give 0x100000020. Word 2 stays free for the layer mask that BlockingRaycast puts there.
    const uint64_t address = (static_cast<uint64_t>(data.word3) << 32) | data.word1;
    return reinterpret_cast<Collider*>(static_cast<uintptr_t>(address));
}

// The filter every query uses: skips the ignored actor, triggers unless asked for, bodies that do
// not detect collisions, colliders the querying collider ignores and layers outside the mask;
// drops hits at distance 0 (a query starting inside a collider does not report it).
class CastFilter : public physx::PxQueryFilterCallback
{
  public:
    CastFilter(physx::PxQueryHitType::Enum hitType, const physx::PxRigidActor* ignoredActor, int32_t layerMask,
               QueryTriggerInteraction triggers)
        : m_HitType(hitType), m_IgnoredActor(ignoredActor), m_LayerMask(layerMask)
    {
        // The trigger mode is settled once here, so preFilter tests a plain bool per shape. Modes
        // other than the two explicit ones follow the manager's setting, and count as "hit
        // triggers" when there is no manager.
        if (triggers == kQueryTriggerCollide)
            m_HitTriggers = true;
        else if (triggers == kQueryTriggerIgnore)
            m_HitTriggers = false;
        else
        {
            PhysicsManager* manager = GetPhysicsManagerPtr();
            m_HitTriggers = manager != nullptr ? manager->GetQueriesHitTriggers() : true;
        }
    }

    // Runs before the kit's exact test of the shape, so a refusal here also saves that test.
    // Accepted shapes get m_HitType, which lets one filter serve both closest-hit and collect-all
    // queries.
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor, physx::PxHitFlags&) override
    {
        // With a null m_IgnoredActor nothing matches, because the kit passes a real actor.
        if (actor == m_IgnoredActor)
            return physx::PxQueryHitType::eNONE;
        if (!m_HitTriggers && (shape->getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE) != 0)
            return physx::PxQueryHitType::eNONE;
        // The cast is unchecked: an actor's userData must be a Rigidbody or null. Null, an actor
        // without a body, passes this test.
        if (const Rigidbody* body = static_cast<const Rigidbody*>(actor->userData))
            if (!body->GetDetectCollisions())
                return physx::PxQueryHitType::eNONE;
        const physx::PxFilterData shapeData = shape->getQueryFilterData();
        if (const Collider* querying = ColliderOfFilterData(filterData))
            if (const Collider* other = ColliderOfShape(shape))
                if (querying->IsIgnoring(*other))
                    return physx::PxQueryHitType::eNONE;
        // The layer is the low byte of word 0, and layer 8 tests bit 0x100 of the mask. The & 31
        // keeps the shift within the 32-bit width, and the unsigned cast lets layer 31 use the
        // mask's sign bit.
        const uint32_t layer = shapeData.word0 & 0xFFu;
        if ((static_cast<uint32_t>(m_LayerMask) & (1u << (layer & 31u))) != 0)
            return m_HitType;
        return physx::PxQueryHitType::eNONE;
    }

    // The cast holds for ray and sweep hits, which carry a distance. Overlap hits do not, so a
    // filter used for overlaps must override this method or leave ePOSTFILTER out of its flags;
    // the two collectors below do one each.
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData&, const physx::PxQueryHit& hit) override
    {
        return static_cast<const physx::PxLocationHit&>(hit).distance > 0 ? m_HitType : physx::PxQueryHitType::eNONE;
    }

  protected:
    // The answer for accepted shapes: eBLOCK makes the query settle on the closest hit, eTOUCH
    // lets it go on through the shape.
    physx::PxQueryHitType::Enum m_HitType;
    const physx::PxRigidActor* m_IgnoredActor;
    int32_t m_LayerMask;
    bool m_HitTriggers = false;
};

// Hands every shape that passed the prefilter to the caller and keeps no hit.
class PostFilteredUserCollector : public CastFilter
{
  public:
    PostFilteredUserCollector(int32_t layerMask, QueryTriggerInteraction triggers, IOverlapCallback& callback)
        : CastFilter(physx::PxQueryHitType::eTOUCH, nullptr, layerMask, triggers), m_Callback(callback)
    {
    }

    // Reached only for shapes that passed preFilter and the kit's exact overlap test. The user's
    // callback therefore runs while the scene query is still under way.
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData&, const physx::PxQueryHit& hit) override
    {
        if (Collider* collider = ColliderOfShape(hit.shape))
            m_Callback.OnOverlap(*collider);
        // Refusing the hit after reporting it keeps the kit's buffer empty, so it cannot fill up
        // and end the query early, however many shapes overlap.
        return physx::PxQueryHitType::eNONE;
    }

  private:
    // Borrowed, so the callback object must live until the query returns.
    IOverlapCallback& m_Callback;
};

// Touches arrive in the 128-entry scratch; each full buffer (and the rest at the end) is converted
// and appended, and the query goes on: there is no limit on the number of hits.
struct RaycastCallback : physx::PxRaycastCallback
{
    // The kit is told the buffer holds kTouchBufferSize entries whatever its real size, so the
    // caller must supply at least that many.
    RaycastCallback(physx::PxRaycastHit* buffer, std::vector<RaycastHit>& results)
        : physx::PxRaycastCallback(buffer, kTouchBufferSize), m_Results(results)
    {
    }

    // The kit reuses the buffer after this returns, so the hits are converted and copied out here.
    bool processTouches(const physx::PxRaycastHit* buffer, physx::PxU32 count) override
    {
        for (physx::PxU32 i = 0; i < count; ++i)
        {
            RaycastHit hit;
            ConvertRaycastHit(buffer[i], buffer[i].u, buffer[i].v, hit);
            m_Results.push_back(hit);
        }
        // True asks the kit to go on; false would end the query at the first full buffer. With 300
        // touches the batches are 128, 128 and 44.
        return true;
    }
    void finalizeQuery() override {}

    std::vector<RaycastHit>& m_Results;
};

physx::PxScene* QueryScene()
{
    return GetPhysicsSDK().scene;
}

// The closest blocking hit of a ray (the scene's answer in `buffer`); false without a scene.
bool BlockingRaycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, int32_t layerMask,
                     QueryTriggerInteraction triggers, physx::PxHitFlags hitFlags, physx::PxQueryFlags queryFlags,
                     physx::PxRaycastBuffer& buffer)
{
    physx::PxScene* scene = QueryScene();
    // The buffer is left as the caller made it in this case, so callers read it only after a true
    // result.
    if (scene == nullptr)
        return false;
    CastFilter filter(physx::PxQueryHitType::eBLOCK, nullptr, layerMask, triggers);
    // With a filter the kit tests every shape on the whole ray. The mask alone, as query word 2
    // against each shape's layer bit, lets it stop at the closest hit of those layers; that hit is
    // the answer unless the filter skips it (a trigger, a body not detecting collisions, a start
    // inside it), and any closer one the filter keeps would have been a closer hit of the layers.
    // A kit shape no collider made has no layer bit and counts as layer 0: masks holding layer 0
    // take the filtered walk.
    if (!(queryFlags & physx::PxQueryFlag::eANY_HIT) && (layerMask & 1) == 0)
    {
        // The filtered walk would refuse each shape for an empty mask as well. The early return is
        // needed because the kit takes all-zero filter words as "no word filter" and would hit
        // shapes of any layer.
        if (layerMask == 0)
            return false;
        // No callback is passed to this first ray, so its two flags come off. Mask 0x100 (layer 8)
        // gets here, while 0x101 also holds layer 0 and goes to the filtered walk.
        const physx::PxQueryFlags unfiltered =
            queryFlags & ~(physx::PxQueryFlag::ePREFILTER | physx::PxQueryFlag::ePOSTFILTER);
        scene->raycast(
            physics_math::ToPx(origin), physics_math::ToPx(direction), RayLength(maxDistance), buffer, hitFlags,
            physx::PxQueryFilterData(physx::PxFilterData(0, 0, static_cast<uint32_t>(layerMask), 0), unfiltered));
        // A miss is final: the filter can only take shapes away from the layers already tested.
        if (!buffer.hasBlock)
            return false;
        // preFilter takes the hit flags by non-const reference, so it gets a copy.
        physx::PxHitFlags shapeFlags = hitFlags;
        // Puts the found hit through the same two steps the kit would have called, so both routes
        // accept by the same rules.
        if (filter.preFilter(physx::PxFilterData(), buffer.block.shape, buffer.block.actor, shapeFlags) ==
                physx::PxQueryHitType::eBLOCK &&
            filter.postFilter(physx::PxFilterData(), buffer.block) == physx::PxQueryHitType::eBLOCK)
            return true;
    }
    // Reached for any-hit queries, for masks with layer 0 and when the filter refused the quick
    // hit. With triggers ignored, a trigger at distance 2 and a wall at 5, the first ray stops at
    // 2 and is refused, and this one passes the trigger and answers 5.
    scene->raycast(physics_math::ToPx(origin), physics_math::ToPx(direction), RayLength(maxDistance), buffer, hitFlags,
                   physx::PxQueryFilterData(physx::PxFilterData(), queryFlags), &filter);
    return buffer.hasBlock;
}
} // namespace physics_queries_detail

// Takes the base hit type so that rays and sweeps share it; u and v come separately because sweep
// hits have none.
void ConvertRaycastHit(const physx::PxLocationHit& hit, float u, float v, RaycastHit& out)
{
    out.point = physics_math::FromPx(hit.position);
    out.normal = physics_math::FromPx(hit.normal);
    out.distance = hit.distance;
    out.u = u;
    out.v = v;
    out.collider = physics_queries_detail::ColliderOfShape(hit.shape);
    // Set before the early returns, so a hit without a face, or on something other than a triangle
    // mesh, reports -1.
    out.faceIndex = -1;
    // 0xFFFFFFFF is the kit's mark for "no face index".
    if (hit.shape == nullptr || hit.faceIndex == 0xFFFFFFFFu)
        return;
    physx::PxTriangleMeshGeometry mesh;
    if (!hit.shape->getTriangleMeshGeometry(mesh) || mesh.triangleMesh == nullptr)
        return;
    // The kit reports the cooked triangle; scripts want the source mesh's.
    const physx::PxTriangleMesh& triangles = *mesh.triangleMesh;
    // Cooking may reorder triangles, and the remap table leads back: with remap[5] = 12, a hit on
    // cooked triangle 5 reports 12. The table can be null when the mesh was cooked without it; the
    // cooked index is then passed on, as it is when it lies past the triangle count.
    const physx::PxU32* remap = triangles.getTrianglesRemap();
    if (remap != nullptr && hit.faceIndex < triangles.getNbTriangles())
        out.faceIndex = static_cast<int32_t>(remap[hit.faceIndex]);
    else
        out.faceIndex = static_cast<int32_t>(hit.faceIndex);
}

// `hit` is written only when the result is true; on a miss it keeps what the caller had in it.
bool PhysXRaycast::Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, float maxDistance,
                           int32_t layerMask, QueryTriggerInteraction triggers)
{
    physx::PxRaycastBuffer buffer;
    if (!physics_queries_detail::BlockingRaycast(origin, direction, maxDistance, layerMask, triggers,
                                                 physics_queries_detail::QueryHitFlags(),
                                                 physics_queries_detail::kQueryFlags, buffer))
        return false;
    ConvertRaycastHit(buffer.block, buffer.block.u, buffer.block.v, hit);
    return true;
}

// Hits come in the order the kit delivers them, not sorted by distance, so a caller that wants the
// nearest has to look for it.
void PhysXRaycast::RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance, int32_t layerMask,
                              QueryTriggerInteraction triggers, dynamic_array<RaycastHit>& hits)
{
    // Cleared before the scene test, so a call without a scene gives an empty list and not the
    // previous hits.
    hits.clear();
    physx::PxScene* scene = physics_queries_detail::QueryScene();
    if (scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    std::vector<physx::PxRaycastHit> ownTouches;
    std::vector<RaycastHit> ownResults;
    // The manager's scratch vectors keep their capacity between calls, which spares an allocation
    // per query. They are shared, so only one call may use them at a time; the local vectors stand
    // in when there is no manager.
    std::vector<physx::PxRaycastHit>& touches = manager != nullptr ? manager->GetRaycastHitScratch() : ownTouches;
    std::vector<RaycastHit>& results = manager != nullptr ? manager->GetConvertedHitScratch() : ownResults;
    // Grows the scratch once and never shrinks it. RaycastCallback relies on the 128 entries being
    // there.
    if (touches.size() < physics_queries_detail::kTouchBufferSize)
        touches.resize(physics_queries_detail::kTouchBufferSize);
    // processTouches appends, so hits left from the previous call must go first.
    results.clear();

    // eTOUCH, because a blocking answer would cut off whatever lies behind the first accepted
    // shape.
    physics_queries_detail::CastFilter filter(physx::PxQueryHitType::eTOUCH, nullptr, layerMask, triggers);
    physics_queries_detail::RaycastCallback callback(touches.data(), results);
    scene->raycast(physics_math::ToPx(origin), physics_math::ToPx(direction),
                   physics_queries_detail::RayLength(maxDistance), callback, physics_queries_detail::QueryHitFlags(),
                   physx::PxQueryFilterData(physx::PxFilterData(), physics_queries_detail::kQueryFlags), &filter);
    // Copied out because the scratch is overwritten by the next call.
    hits.assign(results.data(), results.data() + results.size());
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit) const
{
    if (hit.collider == nullptr)
        return nullptr;
    // The body comes first, so a hit on a child collider of a compound body reports the body's
    // object and not the child's.
    if (Rigidbody* body = hit.collider->GetAttachedRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

bool RaycastAny(const Vector3f& origin, const Vector3f& direction, float maxDistance, int32_t layerMask,
                QueryTriggerInteraction triggers)
{
    physx::PxRaycastBuffer buffer;
    // No hit details are requested, since only yes or no is returned. eANY_HIT lets the kit stop
    // at the first accepted shape, near or far, and sends BlockingRaycast straight to the filtered
    // walk.
    return physics_queries_detail::BlockingRaycast(origin, direction, maxDistance, layerMask, triggers, 0,
                                                   physics_queries_detail::kQueryFlags | physx::PxQueryFlag::eANY_HIT,
                                                   buffer);
}

bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                 RaycastHit& hit, float maxDistance, int32_t layerMask, QueryTriggerInteraction triggers)
{
    physx::PxScene* scene = physics_queries_detail::QueryScene();
    if (scene == nullptr)
        return false;
    // The points are the centres of the capsule's end spheres. For (0,0,0) and (0,2,0), d is
    // (0,2,0) and the length 2, so the half height is 1 and the quaternion before scaling is
    // (0,0,2,2): a quarter turn about z that takes the kit's +X capsule axis to +Y.
    const Vector3f d = point2 - point1;
    const float length = Magnitude(d);
    const physx::PxCapsuleGeometry capsule(radius, length * 0.5f);
    // Shortest arc from +X to the axis; half a turn about z when the axis points along -X (or is 0).
    physx::PxQuat rotation(0, -d.z, d.y, length + d.x);
    // Near -X the quaternion shrinks towards zero and cannot be normalised: d = (-2,0,0) gives 2 -
    // 2 = 0. Coinciding points end up here too and make a capsule of half height 0, in effect a
    // sphere.
    if (length + d.x < 1e-4f)
        rotation = physx::PxQuat(0, 0, 1, 0);
    else
        rotation = rotation.getNormalized();
    // The kit's capsule is centred on its pose, hence the midpoint.
    const physx::PxTransform pose(physics_math::ToPx((point1 + point2) * 0.5f), rotation);

    physics_queries_detail::CastFilter filter(physx::PxQueryHitType::eBLOCK, nullptr, layerMask, triggers);
    physx::PxSweepBuffer buffer;
    scene->sweep(
        capsule, pose, physics_math::ToPx(direction), maxDistance, buffer, physics_queries_detail::QueryHitFlags(),
        physx::PxQueryFilterData(physx::PxFilterData(), physics_queries_detail::kQueryFlags), &filter, nullptr, 0);
    if (!buffer.hasBlock)
        return false;
    // A sweep hit has no barycentric coordinates, so u and v are 0.
    ConvertRaycastHit(buffer.block, 0, 0, hit);
    if (!(buffer.block.distance > 0))
        hit.point = Vector3f(0, 0, 0);
    return true;
}

// Results arrive only through the callback, during the call; when it returns, the query is over.
void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                QueryTriggerInteraction triggers, IOverlapCallback& callback)
{
    physx::PxScene* scene = physics_queries_detail::QueryScene();
    if (scene == nullptr)
        return;
    const physx::PxBoxGeometry box(physics_math::ToPx(halfExtents));
    const physx::PxTransform pose(physics_math::ToPx(center), physics_math::ToPx(rotation));
    // The collector reports from postFilter, so the ePOSTFILTER bit in kQueryFlags is what makes
    // this query produce anything.
    physics_queries_detail::PostFilteredUserCollector collector(layerMask, triggers, callback);
    // One entry is enough because the collector refuses each hit after reporting it.
    physx::PxOverlapBufferN<1> buffer;
    scene->overlap(box, pose, buffer,
                   physx::PxQueryFilterData(physx::PxFilterData(), physics_queries_detail::kQueryFlags), &collector);
}

namespace physics_queries_detail
{
// Margin of the particle query's bounds.
constexpr float kParticleQueryInflation = 1e-5f;

// A shape with its pose and grown world bounds worked out once per call, so that most of the
// per-particle work is a box test and not a kit query.
struct ParticleQueryShape
{
    const physx::PxShape* shape;
    physx::PxTransform pose;
    physx::PxBounds3 bounds;
    float sphereRadius = -1.0f; // a sphere's world radius (tested exactly), else below 0
};

// Sorts the shapes that pass the filter into two lists of at most `limit` each (height fields
// apart) and keeps no hit. Only the caller's lists are written: one collector per query.
class ParticleShapeCollector : public CastFilter
{
  public:
    ParticleShapeCollector(int32_t layerMask, QueryTriggerInteraction triggers, size_t limit,
                           dynamic_array<const physx::PxShape*>& others, dynamic_array<const physx::PxShape*>& fields)
        : CastFilter(physx::PxQueryHitType::eTOUCH, nullptr, layerMask, triggers), m_Limit(limit), m_Others(others),
          m_Fields(fields)
    {
    }

    // Collecting happens here, ahead of the kit's exact test, so the lists hold shapes whose
    // bounds meet the query box; their surfaces may still miss it. The later sweeps settle that.
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor, physx::PxHitFlags& flags) override
    {
        if (CastFilter::preFilter(filterData, shape, actor, flags) == physx::PxQueryHitType::eNONE)
            return physx::PxQueryHitType::eNONE;
        const bool field = shape->getGeometry().getType() == physx::PxGeometryType::eHEIGHTFIELD;
        dynamic_array<const physx::PxShape*>& list = field ? m_Fields : m_Others;
        // Once a list is full, further shapes are passed over, so which ones remain depends on the
        // order the kit visits them.
        if (list.size() < m_Limit)
            list.push_back(shape);
        // Refusing the shape also spares the kit's exact test and leaves its buffer unused.
        return physx::PxQueryHitType::eNONE;
    }

  private:
    size_t m_Limit;
    dynamic_array<const physx::PxShape*>& m_Others;
    dynamic_array<const physx::PxShape*>& m_Fields;
};

// Inlined into the per-lane loops: a call per particle lane was a third of the trigger test's time.
[[gnu::always_inline]] inline physx::PxBounds3 SegmentBounds(const physx::PxVec3& start, const physx::PxVec3& end,
                                                             float radius)
{
    // From (0,0,0) to (2,0,0) with radius 0.5, the result runs from (-0.5,-0.5,-0.5) to
    // (2.5,0.5,0.5).
    physx::PxBounds3 bounds(start.minimum(end), start.maximum(end));
    const physx::PxVec3 grow(radius, radius, radius);
    return physx::PxBounds3(bounds.minimum - grow, bounds.maximum + grow);
}

// Either block kind: the segment and trigger blocks share the start and end rows.
template <typename Block> physx::PxVec3 LaneStart(const Block& b, int k)
{
    return physx::PxVec3(b.startX[k], b.startY[k], b.startZ[k]);
}

template <typename Block> physx::PxVec3 LaneEnd(const Block& b, int k)
{
    return physx::PxVec3(b.endX[k], b.endY[k], b.endZ[k]);
}

int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
} // namespace physics_queries_detail

// Appends at most one hit per lane to `hits` and does not clear it, so a caller can gather several
// calls in one list.
void PhysXRaycast::CollideParticleSegments(const ParticleSegmentBlock* blocks, size_t blockCount, int32_t particleCount,
                                           dynamic_array<ParticleCollisionHit>& hits, int32_t layerMask,
                                           QueryTriggerInteraction triggers, int32_t maxColliders, bool includeDynamic,
                                           bool acceptZeroDistance)
{
    using namespace physics_queries_detail;
    physx::PxScene* scene = QueryScene();
    // The test for maxColliders <= 0 also keeps the cast to size_t further down from turning a
    // negative count into a huge limit.
    if (scene == nullptr || blocks == nullptr || blockCount == 0 || maxColliders <= 0)
        return;

    // 1. Bounds of every lane (padding lanes copy lane 0), grown by the largest radius.
    physx::PxBounds3 all = physx::PxBounds3::empty();
    // Starting from 0 means negative radii cannot shrink the bounds.
    float largestRadius = 0.0f;
    for (size_t b = 0; b < blockCount; ++b)
        for (int k = 0; k < 4; ++k)
        {
            all.include(LaneStart(blocks[b], k));
            all.include(LaneEnd(blocks[b], k));
            largestRadius = std::max(largestRadius, blocks[b].radius[k]);
        }
    // One infinite or NaN component makes the whole sum non-finite, so a single test covers six
    // numbers. The whole batch is then dropped, not just the lane at fault.
    if (!std::isfinite(all.minimum.x + all.minimum.y + all.minimum.z + all.maximum.x + all.maximum.y + all.maximum.z))
        return;
    all = SegmentBounds(all.minimum, all.maximum, largestRadius + kParticleQueryInflation);

    // 2. At most maxColliders shapes overlapping them; the lists grow with what is found, never
    // by the limit itself (a stored count).
    dynamic_array<const physx::PxShape*> others(kMemTempAlloc), fields(kMemTempAlloc);
    const size_t limit = static_cast<size_t>(maxColliders);
    ParticleShapeCollector collector(layerMask, triggers, limit, others, fields);
    // ePOSTFILTER is left out: the collector inherits CastFilter::postFilter, which reads a
    // distance that overlap hits do not have.
    physx::PxQueryFlags flags = physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::ePREFILTER;
    if (includeDynamic)
        flags |= physx::PxQueryFlag::eDYNAMIC;
    physx::PxOverlapBufferN<1> buffer;
    const physx::PxBoxGeometry box((all.maximum - all.minimum) * 0.5f);
    scene->overlap(box, physx::PxTransform((all.maximum + all.minimum) * 0.5f), buffer,
                   physx::PxQueryFilterData(physx::PxFilterData(), flags), &collector);
    // Height fields replace the last other shapes when the total is over the limit.
    const size_t total = std::min(others.size() + fields.size(), limit);
    // With limit 4, 3 others and 2 fields, the total is 4: the list grows to 4, fields[0] goes to
    // slot 3 and fields[1] to slot 2, replacing the last other shape. The slots added by the
    // resize never outnumber the fields, so none stays uninitialised.
    others.resize_uninitialized(total);
    for (size_t f = 0; f < fields.size() && f < total; ++f)
        others[total - 1 - f] = fields[f];

    // 3. Each shape's world bounds; triggers take no part.
    dynamic_array<ParticleQueryShape> shapes(kMemTempAlloc);
    shapes.reserve(total);
    for (const physx::PxShape* shape : others)
    {
        // The filter lets triggers through when the trigger mode asks for them, so they are taken
        // out here.
        if ((shape->getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE) != 0)
            continue;
        ParticleQueryShape entry{shape, shape->getGlobalPose(), {}};
        // The last argument scales the bounds, and 1 keeps them exact; the fixed margin is added
        // next so that shapes just touching are not lost to rounding.
        const physx::PxBounds3 b = physx::PxGeometryQuery::getWorldBounds(shape->getGeometry().any(), entry.pose, 1.0f);
        const physx::PxVec3 grow(kParticleQueryInflation, kParticleQueryInflation, kParticleQueryInflation);
        entry.bounds = physx::PxBounds3(b.minimum - grow, b.maximum + grow);
        shapes.push_back(entry);
    }
    if (shapes.empty())
        return;

    // 4. Each particle sweeps its sphere against the shapes its segment's box touches.
    const physx::PxHitFlags hitFlags =
        physx::PxHitFlag::ePOSITION | physx::PxHitFlag::eNORMAL | physx::PxHitFlag::eDISTANCE | physx::PxHitFlag::eMTD;
    for (size_t b = 0; b < blockCount; ++b)
    {
        const ParticleSegmentBlock& block = blocks[b];
        physx::PxBounds3 blockBounds = physx::PxBounds3::empty();
        for (int k = 0; k < 4; ++k)
            blockBounds.include(SegmentBounds(LaneStart(block, k), LaneEnd(block, k), block.radius[k]));
        bool touches = false;
        for (const ParticleQueryShape& s : shapes)
            touches = touches || s.bounds.intersects(blockBounds);
        // One box test per shape for four particles together; most of the saving comes when a
        // block is far from all shapes.
        if (!touches)
            continue;
        for (int k = 0; k < 4; ++k)
        {
            // A lane whose index is not in 0 to particleCount - 1 yields no hit, though its
            // segment counted towards the bounds.
            if (block.index[k] < 0 || block.index[k] >= particleCount)
                continue;
            const physx::PxVec3 start = LaneStart(block, k), end = LaneEnd(block, k);
            const float radius = std::max(block.radius[k], 0.0f);
            const physx::PxVec3 segment = end - start;
            const float length = segment.magnitude();
            // The sweep needs a unit direction. A particle that did not move has none, so it gets
            // straight up with length 0, which also avoids dividing by zero.
            const physx::PxVec3 direction = length > 0.0f ? segment * (1.0f / length) : physx::PxVec3(0, 1, 0);
            const physx::PxBounds3 laneBounds = SegmentBounds(start, end, radius);
            // The kit requires a positive radius, so a point particle becomes a sphere of 1e-6.
            const physx::PxSphereGeometry sphere(std::max(radius, 1e-6f));
            bool found = false;
            float nearest = 0.0f;
            physx::PxSweepHit best;
            for (const ParticleQueryShape& s : shapes)
            {
                if (!s.bounds.intersects(laneBounds))
                    continue;
                physx::PxSweepHit hit;
                if (!physx::PxGeometryQuery::sweep(direction, length, sphere, physx::PxTransform(start),
                                                   s.shape->getGeometry().any(), s.pose, hit, hitFlags))
                    continue;
                // A distance that is not above 0 means the sphere touched the shape at its start;
                // such hits count only when the caller accepts them.
                if (!(hit.distance > 0.0f) && !acceptZeroDistance)
                    continue;
                // Hits are ranked by how far the contact point is from the start, not by sweep
                // distance. Squares order the same way and need no root; on a tie the shape tested
                // first stays.
                const float d2 = (hit.position - start).magnitudeSquared();
                if (found && !(d2 < nearest))
                    continue;
                // A direct geometry query knows no shape, so it is filled in here for
                // ColliderOfShape below; the cast is needed because the hit's field is non-const.
                hit.shape = const_cast<physx::PxShape*>(s.shape);
                best = hit;
                nearest = d2;
                found = true;
            }
            if (!found)
                continue;
            // 5. A sphere that started inside is pushed back towards its start.
            physx::PxVec3 normal = best.normal;
            if (!(best.distance > 0.0f))
            {
                const physx::PxVec3 back = start - best.position;
                const float backLength = back.magnitude();
                // When the contact point all but coincides with the start there is no way back to
                // follow, so the particle is pushed upwards.
                normal = backLength > 1e-5f ? back * (1.0f / backLength) : physx::PxVec3(0, 1, 0);
            }
            const Collider* collider = ColliderOfShape(best.shape);
            const Rigidbody* body = collider != nullptr ? collider->GetAttachedRigidbody() : nullptr;
            ParticleCollisionHit out;
            out.particleIndex = block.index[k];
            out.position = physics_math::FromPx(start);
            out.direction = physics_math::FromPx(direction);
            out.normal = physics_math::FromPx(normal);
            // This is where the particle's centre should rest, just off the surface, not the
            // contact itself: contact (0,0,0), normal (0,1,0) and radius 0.5 give (0,0.500001,0).
            out.point = physics_math::FromPx(best.position + normal * (radius + 1e-6f));
            out.colliderInstanceID = InstanceIDOf(collider);
            // The body is the receiver when the collider has one, otherwise the collider; a shape
            // without a collider gives 0 for both.
            out.receiverInstanceID = body != nullptr ? InstanceIDOf(body) : out.colliderInstanceID;
            hits.push_back(out);
        }
    }
}

// Only sets bit 0 of a lane's result and never clears it, so the caller has to reset the results
// beforehand. Layers and trigger settings play no part: the colliders handed in are the ones
// tested.
void PhysXRaycast::TestParticleTriggers(TriggerQueryBlock* blocks, size_t blockCount, Component* const* colliders,
                                        size_t colliderCount)
{
    using namespace physics_queries_detail;
    if (blocks == nullptr || blockCount == 0 || colliders == nullptr || colliderCount == 0)
        return;
    // The shapes' poses and bounds once per call; each block is tested against their bounds
    // before its lanes are swept one by one.
    ParticleQueryShape shapes[8];
    size_t shapeCount = 0;
    // Null entries, components that are not colliders and colliders without a shape take no slot.
    // Once eight shapes are found, the remaining colliders are not looked at.
    for (size_t c = 0; c < colliderCount && shapeCount < std::size(shapes); ++c)
    {
        const Collider* collider = colliders[c] != nullptr && colliders[c]->IsDerivedFrom<Collider>()
                                       ? static_cast<const Collider*>(colliders[c])
                                       : nullptr;
        const physx::PxShape* shape = collider != nullptr ? collider->GetShape() : nullptr;
        if (shape == nullptr)
            continue;
        ParticleQueryShape& entry = shapes[shapeCount++];
        entry.shape = shape;
        entry.pose = shape->getGlobalPose();
        const auto holder = shape->getGeometry();
        const physx::PxBounds3 b = physx::PxGeometryQuery::getWorldBounds(holder.any(), entry.pose, 1.0f);
        const physx::PxVec3 grow(kParticleQueryInflation, kParticleQueryInflation, kParticleQueryInflation);
        entry.bounds = physx::PxBounds3(b.minimum - grow, b.maximum + grow);
        // Spheres keep their radius so that the lanes can be tested with plain arithmetic instead
        // of a kit call.
        if (holder.getType() == physx::PxGeometryType::eSPHERE)
            entry.sphereRadius = static_cast<const physx::PxSphereGeometry&>(holder.any()).radius;
    }
    for (size_t b = 0; b < blockCount; ++b)
    {
        TriggerQueryBlock& block = blocks[b];
        physx::PxBounds3 blockBounds = physx::PxBounds3::empty();
        for (int k = 0; k < 4; ++k)
            blockBounds.include(SegmentBounds(LaneStart(block, k), LaneEnd(block, k), std::max(block.radius[k], 0.0f)));
        bool touches = false;
        for (size_t s = 0; s < shapeCount && !touches; ++s)
            touches = shapes[s].bounds.intersects(blockBounds);
        if (!touches)
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const physx::PxVec3 start = LaneStart(block, k), end = LaneEnd(block, k);
            // Here a non-finite lane is skipped by itself, unlike in CollideParticleSegments,
            // where it stops the whole batch.
            if (!start.isFinite() || !end.isFinite())
                continue;
            const float radius = std::max(block.radius[k], 0.0f);
            const physx::PxVec3 segment = end - start;
            const physx::PxBounds3 laneBounds = SegmentBounds(start, end, radius);
            for (size_t s = 0; s < shapeCount; ++s)
            {
                if (!shapes[s].bounds.intersects(laneBounds))
                    continue;
                if (shapes[s].sphereRadius >= 0.0f)
                {
                    // Sphere against swept sphere: the segment within the two radii of the centre.
                    const float reach = shapes[s].sphereRadius + radius;
                    // Everything is measured from the start point. For a segment (0,0,0) to
                    // (4,0,0), centre (1,1,0) and radii 0.75 and 0.5: reach is 1.25, t = 4 / 16 =
                    // 0.25, the remaining vector is (0,1,0), and 1 <= 1.5625 is a hit.
                    const physx::PxVec3 toCentre = shapes[s].pose.p - start;
                    const float along = segment.dot(segment);
                    // A particle that did not move has along = 0; t = 0 then tests its start point
                    // alone.
                    float t = along > 0.0f ? toCentre.dot(segment) / along : 0.0f;
                    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
                    const physx::PxVec3 nearest = toCentre - segment * t;
                    if (nearest.dot(nearest) <= reach * reach)
                    {
                        block.result[k] |= 1u;
                        // The bit does not say which collider was touched, so one hit settles the
                        // lane.
                        break;
                    }
                    continue;
                }
                // The holder keeps the geometry its any() refers to.
                const auto holder = shapes[s].shape->getGeometry();
                const physx::PxGeometry& geometry = holder.any();
                const float length = segment.magnitude();
                const physx::PxSphereGeometry sphere(std::max(radius, 1e-6f));
                bool hit;
                // Below this length the direction cannot be computed reliably, so the sphere is
                // tested where it stands, at the segment's end.
                if (length > 1e-6f)
                {
                    physx::PxSweepHit sweepHit;
                    // A sphere that starts inside the shape counts as a hit too, since the
                    // distance is not examined here, unlike in the collision query.
                    hit = physx::PxGeometryQuery::sweep(segment * (1.0f / length), length, sphere,
                                                        physx::PxTransform(start), geometry, shapes[s].pose, sweepHit,
                                                        physx::PxHitFlag::eDISTANCE);
                }
                else
                    hit = physx::PxGeometryQuery::overlap(sphere, physx::PxTransform(end), geometry, shapes[s].pose);
                if (hit)
                {
                    block.result[k] |= 1u;
                    break;
                }
            }
        }
    }
}
