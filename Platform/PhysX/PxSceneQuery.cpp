// Scene queries: candidates from the scene's query trees (in the scene's actor order), filtered
// (fixed-function words, pre-filter), tested exactly by PxGeometryQuery and post-filtered. Queries
// only read the scene: workers may run them at once while nothing changes the scene.
#include "Platform/PhysX/Internal/QueryTree.h"
#include "Platform/PhysX/PxGeometryQuery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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

    // A hit as far as the block replaces it only when asked (the scene's order breaks the tie).
    // True when the hit became the block.
    bool addBlock(const HitType& hit, bool replaceOnTie = false)
    {
        if (m_Callback.hasBlock && (!m_HasDistance || distanceOf(hit) > distanceOf(m_Callback.block) ||
                                    (distanceOf(hit) == distanceOf(m_Callback.block) && !replaceOnTie)))
            return false;
        m_Callback.block = hit;
        m_Callback.hasBlock = true;
        if (!m_HasDistance)
            return true;
        // Touches beyond the new block are behind it.
        HitType* touches = m_Callback.touches;
        const PxU32 count = m_Callback.nbTouches;
        PxU32 kept = 0;
        for (PxU32 i = 0; i < count; ++i)
            if (distanceOf(touches[i]) < distanceOf(hit))
                touches[kept++] = touches[i];
        m_Callback.nbTouches = kept;
        return true;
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

// Far enough for any ray the trees meet, finite for their slab tests.
constexpr PxReal kQueryFar = 1e18f;

// Without filters every hit blocks and only the closest counts: the tree is walked nearest box
// first and no further than the closest hit so far.
bool PxQueryClosestOnly(const PxQueryFilterData& filterData, const PxQueryFilterCallback* filterCall)
{
    return !filterCall && !(filterData.flags & (PxQueryFlag::eNO_BLOCK | PxQueryFlag::eANY_HIT));
}

// The walk shared by the three queries: `test(shape geometry, shape pose, hit flags, limit, hits)`
// answers the exact hits (at most kQueryMeshHitsPerShape).
template <typename HitType, typename Test>
void PxQueryWalk(const PxScene& scene, const SceneQueryTree::Test& treeTest, const PxQueryFilterData& filterData,
                 PxQueryFilterCallback* filterCall, PxHitFlags hitFlags, PxReal distance,
                 PxQueryCollector<HitType>& collector, Test test)
{
    const PxQueryFlags flags = filterData.flags;
    const bool preFilter = filterCall && (flags & PxQueryFlag::ePREFILTER);
    const bool postFilter = filterCall && (flags & PxQueryFlag::ePOSTFILTER);
    const bool closestOnly = std::is_base_of_v<PxLocationHit, HitType> && PxQueryClosestOnly(filterData, filterCall);
    // One hit a shape, unless a shape asks for several mesh hits: the full buffer is made then.
    HitType single[1];
    std::vector<HitType> several;
    // The scene's place of the current block: of two blocks as far, the one earlier in the scene
    // wins, whichever the walk meets first.
    PxU64 blockOrder = ~PxU64(0);
    // Tests one candidate; answers false once the query is done.
    auto visit = [&](const SceneQueryTree::Entry* entry) -> bool
    {
        PxShape* shape = entry->shape;
        PxRigidActor* rigid = entry->actor;
        if (!PxQueryWordsPass(filterData.data, shape->getQueryFilterData()))
            return true;
        PxHitFlags shapeFlags = hitFlags;
        PxQueryHitType::Enum shapeType = PxQueryHitType::eBLOCK;
        if (preFilter)
        {
            shapeType = filterCall->preFilter(filterData.data, shape, rigid, shapeFlags);
            if (shapeType == PxQueryHitType::eNONE)
                return true;
        }
        // The shape's geometry and pose only for the shapes the filters let through.
        const PxGeometryHolder geometry = shape->getGeometry();
        const PxTransform pose = shape->getGlobalPose();
        if ((shapeFlags & PxHitFlag::eMESH_MULTIPLE) && several.empty())
            several.resize(kQueryMeshHitsPerShape);
        HitType* hits = (shapeFlags & PxHitFlag::eMESH_MULTIPLE) ? several.data() : single;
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
            {
                if (collector.addBlock(hit, closestOnly && entry->order() < blockOrder))
                    blockOrder = entry->order();
            }
            else
                collector.addTouch(hit);
            if (flags & PxQueryFlag::eANY_HIT)
                collector.stop();
            if (collector.stopped())
                return false;
        }
        return true;
    };
    const bool statics = (flags & PxQueryFlag::eSTATIC) != 0, dynamics = (flags & PxQueryFlag::eDYNAMIC) != 0;
    if (closestOnly)
    {
        scene.m_QueryTree->nearest(
            scene, statics, dynamics, treeTest, [&] { return collector.limit(distance); }, visit);
        return;
    }
    // Otherwise every box the query meets, in the scene's order. A filter may query again: each query
    // keeps to its own end of the thread's list (by index: a nested query may grow it).
    thread_local std::vector<const SceneQueryTree::Entry*> candidates;
    const size_t base = candidates.size();
    scene.m_QueryTree->nearest(
        scene, statics, dynamics, treeTest, [&] { return distance; },
        [&](const SceneQueryTree::Entry* entry)
        {
            candidates.push_back(entry);
            return true;
        });
    const size_t end = candidates.size();
    std::sort(candidates.begin() + std::ptrdiff_t(base), candidates.begin() + std::ptrdiff_t(end),
              [](const auto* a, const auto* b) { return a->order() < b->order(); });
    for (size_t i = base; i < end; ++i)
        if (!visit(candidates[i]))
            break;
    candidates.resize(base);
}

bool PxQueryDistanceIsValid(PxReal distance)
{
    return !std::isnan(distance) && distance >= 0;
}

// A thread's recent closest-hit raycasts without filters and the tree version each saw: the same
// ray against the same version has the same answer (a beam cast every frame is mostly at rest).
// Versions are never reused, so a freed tree's memo matches no tree made after it.
struct PxRaycastMemo
{
    const SceneQueryTree* tree = nullptr;
    PxU64 version = 0;
    PxVec3 origin, unitDir;
    PxReal distance = 0;
    PxHitFlags hitFlags;
    PxQueryFilterData filterData;
    bool hasBlock = false;
    PxRaycastHit block;

    // Bit for bit (0 and -0 are two rays; no tolerance).
    bool asks(const PxVec3& o, const PxVec3& d, PxReal l, PxHitFlags f, const PxQueryFilterData& q) const
    {
        const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        return same(origin, o) && same(unitDir, d) && same(distance, l) && hitFlags == f &&
               filterData.flags == q.flags && same(filterData.data, q.data);
    }
};
// Several rays a frame (mirrors, lamps, receivers, touch picks) each keep their answer: a ray's bits
// choose one of 32 pairs, and a pair keeps the two rays it met last.
struct PxRaycastMemoPair
{
    PxRaycastMemo way[2];
    unsigned older = 0; // the way a miss overwrites
};
constexpr size_t kRaycastMemoPairs = 32;
thread_local PxRaycastMemoPair t_RecentRaycasts[kRaycastMemoPairs];

PxRaycastMemoPair& PxRaycastMemoPairOf(const PxVec3& origin, const PxVec3& unitDir, PxReal distance,
                                       const PxQueryFilterData& filterData)
{
    static_assert(sizeof(PxVec3) == 12 && sizeof(PxReal) == 4 && sizeof(PxFilterData) == 16);
    uint32_t words[11];
    std::memcpy(words, &origin, 12);
    std::memcpy(words + 3, &unitDir, 12);
    std::memcpy(words + 6, &distance, 4);
    std::memcpy(words + 7, &filterData.data, 16);
    uint64_t h = 0;
    for (uint32_t w : words) // each word mixed through every bit (a 64-bit finaliser step)
    {
        h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
    }
    return t_RecentRaycasts[(h ^ (h >> 32)) % kRaycastMemoPairs];
}
} // namespace

PxU64 SceneQueryTree::nextVersion()
{
    static std::atomic<PxU64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

SceneQueryTree::~SceneQueryTree()
{
    for (Set& set : m_Sets)
        set.tree.clear();
}

void SceneQueryTree::changed(const PxActor& actor)
{
    if (!actor.m_QueryDirty)
    {
        m_Dirty.insert(&actor);
        actor.m_QueryDirty = true;
    }
    m_Version.store(nextVersion(), std::memory_order_release);
}

void SceneQueryTree::removed(const PxActor& actor)
{
    m_Dirty.erase(&actor);
    actor.m_QueryDirty = false;
    drop(actor);
    m_Version.store(nextVersion(), std::memory_order_release);
}

void SceneQueryTree::drop(const PxActor& actor)
{
    const auto it = m_Slots.find(&actor);
    if (it == m_Slots.end())
        return;
    Set& set = m_Sets[actor.getType() == PxActorType::eRIGID_STATIC ? 0 : 1];
    for (const PxU32 slot : it->second)
    {
        Entry& entry = set.entries[slot];
        if (entry.leaf)
            set.tree.remove(entry.leaf);
        else
            std::erase(set.unbounded, slot);
        entry = Entry();
        set.free.push_back(slot);
    }
    m_Slots.erase(it);
}

PxU32 SceneQueryTree::add(Set& set, const Entry& entry, const PxBounds3& bounds, PxReal margin)
{
    PxU32 slot;
    if (set.free.empty())
    {
        slot = static_cast<PxU32>(set.entries.size());
        set.entries.push_back(entry);
    }
    else
    {
        slot = set.free.back();
        set.free.pop_back();
        set.entries[slot] = entry;
    }
    if (bounds.isEmpty() || !(bounds.getExtents().maxElement() < kQueryFar))
        set.unbounded.push_back(slot);
    else
    {
        const PxBounds3 grown(bounds.minimum - PxVec3(margin), bounds.maximum + PxVec3(margin));
        set.entries[slot].leaf = set.tree.insert(bullet::ToBt(grown), reinterpret_cast<void*>(std::uintptr_t(slot)));
        if (&set == &m_Sets[0])
            ++m_StaticChanges;
    }
    return slot;
}

void SceneQueryTree::place(const PxRigidActor& actor)
{
    const bool isStatic = actor.getType() == PxActorType::eRIGID_STATIC;
    Set& set = m_Sets[isStatic ? 0 : 1];
    std::vector<PxU32>& slots = m_Slots[&actor];
    // Moving bodies get boxes grown a little, so small moves refit nothing.
    auto marginOf = [&](const PxBounds3& b) { return isStatic ? 0.0f : 0.05f + 0.1f * b.getExtents().maxElement(); };
    size_t kept = 0;
    bool same = true;
    for (size_t i = 0; i < actor.m_Shapes.size() && same; ++i)
    {
        PxShape* shape = actor.m_Shapes[i];
        if (!(shape->getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE))
            continue;
        if (kept >= slots.size() || set.entries[slots[kept]].shape != shape || set.entries[slots[kept]].shapeIndex != i)
        {
            same = false;
            break;
        }
        Entry& entry = set.entries[slots[kept++]];
        const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(shape->getGeometry().any(), shape->getGlobalPose());
        const bool bounded = !bounds.isEmpty() && bounds.getExtents().maxElement() < kQueryFar;
        if (bounded != (entry.leaf != nullptr))
        {
            same = false;
            break;
        }
        if (!bounded)
            continue;
        const btDbvtVolume box = bullet::ToBt(bounds);
        if (entry.leaf->volume.Contain(box))
            continue;
        const PxReal margin = marginOf(bounds);
        btDbvtVolume grown = bullet::ToBt(PxBounds3(bounds.minimum - PxVec3(margin), bounds.maximum + PxVec3(margin)));
        set.tree.update(entry.leaf, grown);
        if (isStatic)
            ++m_StaticChanges;
    }
    if (same && kept == slots.size())
        return;
    // The shapes themselves changed: the actor's entries are made again.
    drop(actor);
    std::vector<PxU32>& fresh = m_Slots[&actor];
    for (size_t i = 0; i < actor.m_Shapes.size(); ++i)
    {
        PxShape* shape = actor.m_Shapes[i];
        if (!(shape->getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE))
            continue;
        const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(shape->getGeometry().any(), shape->getGlobalPose());
        const Entry entry{shape, const_cast<PxRigidActor*>(&actor), static_cast<PxU32>(i), nullptr};
        fresh.push_back(add(set, entry, bounds, marginOf(bounds)));
    }
}

void SceneQueryTree::update(const PxScene& scene)
{
    if (m_Built.load(std::memory_order_acquire) == m_Version.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const PxU64 version = m_Version.load(std::memory_order_acquire);
    if (m_Built.load(std::memory_order_relaxed) == version)
        return;
    for (const PxActor* actor : m_Dirty)
    {
        actor->m_QueryDirty = false;
        if (actor->getScene() == &scene)
            place(*static_cast<const PxRigidActor*>(actor));
        else
            drop(*actor);
    }
    m_Dirty.clear();
    // A few passes a query keep the moving bodies' tree in shape without rebuilding it.
    m_Sets[1].tree.optimizeIncremental(1);
    // Statics arrive one insertion at a time (a scene loading), which leaves a tree that rays
    // cross deep: after many changes it is built again from the top (the leaves stay).
    if (m_StaticChanges >= std::max(kStaticRebuildChanges, PxU32(m_Sets[0].tree.m_leaves) / 4))
    {
        m_Sets[0].tree.optimizeTopDown(kStaticRebuildLeaves);
        m_StaticChanges = 0;
    }
    m_Built.store(version, std::memory_order_release);
}

SceneQueryTree::Slabs SceneQueryTree::slabsOf(const Test& test)
{
    Slabs slabs{};
    for (unsigned axis = 0; axis < 3; ++axis)
    {
        const PxReal d = test.direction[axis];
        slabs.origin[axis] = test.origin[axis];
        slabs.extents[axis] = test.extents[axis];
        slabs.inverse[axis] = d != 0 ? 1 / d : std::numeric_limits<PxReal>::infinity();
    }
    return slabs;
}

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
    // The tree's version is read before the walk: nothing may change the scene while queries run.
    const bool memoable = PxQueryClosestOnly(filterData, filterCall);
    const PxU64 version = memoable ? m_QueryTree->version() : 0;
    PxRaycastMemoPair* pair = memoable ? &PxRaycastMemoPairOf(origin, unitDir, distance, filterData) : nullptr;
    for (unsigned w = 0; pair && w < 2; ++w)
    {
        const PxRaycastMemo& memo = pair->way[w];
        if (memo.tree == m_QueryTree && memo.version == version &&
            memo.asks(origin, unitDir, distance, hitFlags, filterData))
        {
            pair->older = 1 - w;
            const bool found = memo.hasBlock; // finalizeQuery may cast again
            hitCall.hasBlock = found;
            hitCall.block = memo.block;
            hitCall.finalizeQuery();
            return found;
        }
    }
    PxQueryCollector<PxRaycastHit> collector(hitCall, true);
    SceneQueryTree::Test ray;
    ray.origin = origin;
    ray.direction = unitDir;
    PxQueryWalk<PxRaycastHit>(
        *this, ray, filterData, filterCall, hitFlags, distance, collector,
        [&](const PxGeometryHolder& geometry, const PxTransform& pose, PxHitFlags flags, PxReal limit,
            PxRaycastHit* hits)
        {
            const PxU32 maxHits = (flags & PxHitFlag::eMESH_MULTIPLE) ? kQueryMeshHitsPerShape : 1;
            std::fill_n(hits, maxHits, PxRaycastHit()); // nothing carries over from the previous shape
            return std::min(
                PxGeometryQuery::raycast(origin, unitDir, geometry.any(), pose, limit, flags, maxHits, hits, anyHit),
                maxHits);
        });
    if (pair)
    {
        // Before finish: the caller's finalizeQuery may rewrite the block (or cast again).
        PxRaycastMemo& memo = pair->way[pair->older];
        pair->older ^= 1;
        memo.tree = m_QueryTree;
        memo.version = version;
        memo.origin = origin;
        memo.unitDir = unitDir;
        memo.distance = distance;
        memo.hitFlags = hitFlags;
        memo.filterData = filterData;
        memo.hasBlock = hitCall.hasBlock;
        memo.block = hitCall.block;
    }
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
    SceneQueryTree::Test swept;
    swept.origin = moving.getCenter();
    swept.direction = unitDir;
    swept.extents = moving.getExtents() + PxVec3(inflation);
    PxQueryCollector<PxSweepHit> collector(hitCall, true);
    PxQueryWalk<PxSweepHit>(*this, swept, filterData, filterCall, hitFlags, distance, collector,
                            [&](const PxGeometryHolder& shapeGeometry, const PxTransform& shapePose, PxHitFlags flags,
                                PxReal limit, PxSweepHit* hits) -> PxU32
                            {
                                hits[0] = PxSweepHit();
                                return PxGeometryQuery::sweep(unitDir, limit, geometry, pose, shapeGeometry.any(),
                                                              shapePose, hits[0], flags, inflation)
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
    // A box is a ray of no length grown by its extents.
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(geometry, pose);
    SceneQueryTree::Test box;
    box.origin = bounds.getCenter();
    box.extents = bounds.getExtents();
    PxQueryCollector<PxOverlapHit> collector(hitCall, false);
    PxQueryWalk<PxOverlapHit>(*this, box, filterData, filterCall, 0, 0, collector,
                              [&](const PxGeometryHolder& shapeGeometry, const PxTransform& shapePose, PxHitFlags,
                                  PxReal, PxOverlapHit* hits) -> PxU32
                              {
                                  hits[0] = PxOverlapHit();
                                  return PxGeometryQuery::overlap(geometry, pose, shapeGeometry.any(), shapePose) ? 1
                                                                                                                  : 0;
                              });
    return collector.finish();
}
} // namespace physx
