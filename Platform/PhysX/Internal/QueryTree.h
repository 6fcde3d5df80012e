#pragma once
// Kit-internal: a scene's query shapes in Bullet's dynamic box trees, one for static actors and one
// for dynamic ones. Bookkeeping marks the actors whose query shapes moved, came or went; the next
// query updates only their leaves (refitted in place while a moved box stays inside its grown one,
// else reinserted), under a lock: queries may run on several threads at once, while nothing
// changes the scene. An actor leaving the scene leaves the trees at once.
#include "Platform/PhysX/Internal/BulletBridge.h"
#include "Platform/PhysX/PxScene.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace physx
{
class SceneQueryTree
{
  public:
    struct Entry
    {
        PxShape* shape = nullptr;
        PxRigidActor* actor = nullptr;
        PxU32 shapeIndex = 0;
        btDbvtNode* leaf = nullptr; // null for shapes without finite bounds
        // The place in the scene's order (actors' places shift as others leave).
        PxU64 order() const { return PxU64(actor->m_SceneIndex) << 32 | shapeIndex; }
    };
    // What a query walks: origin + t * direction for t from 0 up to the limit, grown by `extents`.
    struct Test
    {
        PxVec3 origin, direction, extents;
    };

    ~SceneQueryTree();
    // On the host thread, between queries.
    void changed(const PxActor& actor);
    void removed(const PxActor& actor);
    // visit(entry) for the boxes of the actor kinds asked for that the test meets, nearest first and
    // none beyond limit() (which visits may shorten), until visit answers false.
    template <typename Limit, typename Visit>
    void nearest(const PxScene& scene, bool statics, bool dynamics, const Test& test, Limit limit, Visit visit)
    {
        update(scene);
        for (int s = 0; s < 2; ++s)
            for (const PxU32 slot : m_Sets[s].unbounded)
                if ((s == 0 ? statics : dynamics) && !visit(&m_Sets[s].entries[slot]))
                    return;
        struct Item
        {
            const btDbvtNode* node;
            PxReal enter;
        };
        thread_local std::vector<Item> stack;
        const size_t base = stack.size(); // a visit may query again
        const Slabs slabs = slabsOf(test);
        for (int s = 0; s < 2; ++s)
        {
            const btDbvt& tree = m_Sets[s].tree;
            if (!(s == 0 ? statics : dynamics) || !tree.m_root)
                continue;
            stack.push_back({tree.m_root, entry(tree.m_root->volume, slabs, limit())});
            while (stack.size() > base)
            {
                const Item item = stack.back();
                stack.pop_back();
                if (item.enter > limit())
                    continue;
                if (item.node->isleaf())
                {
                    if (!visit(&m_Sets[s].entries[reinterpret_cast<std::uintptr_t>(item.node->data)]))
                    {
                        stack.resize(base);
                        return;
                    }
                    continue;
                }
                const PxReal l = limit();
                Item near{item.node->childs[0], entry(item.node->childs[0]->volume, slabs, l)};
                Item far{item.node->childs[1], entry(item.node->childs[1]->volume, slabs, l)};
                if (far.enter < near.enter)
                    std::swap(near, far);
                if (far.enter <= l)
                    stack.push_back(far);
                if (near.enter <= l)
                    stack.push_back(near);
            }
        }
    }

  private:
    void update(const PxScene& scene);
    // A test made ready for many boxes: per axis the reciprocal of the direction, so that each box
    // costs products rather than quotients. A reciprocal too large to be finite gives infinite
    // products (or NaN, which the min and max pass over) where the quotients overflow alike.
    struct Slabs
    {
        PxReal origin[3], direction[3], inverse[3], extents[3];
    };
    static Slabs slabsOf(const Test& test);
    // Where the ray grown by the test's extents enters the box, PX_MAX_F32 when not before `limit`.
    // Never later than the exact quotients give (a box they enter is never skipped; a box touching
    // the ray within rounding may be visited, and its exact test decides).
    [[gnu::always_inline]] static PxReal entry(const btDbvtVolume& box, const Slabs& slabs, PxReal limit)
    {
        PxReal enter = 0, leave = limit;
        for (int axis = 0; axis < 3; ++axis)
        {
            const PxReal d = slabs.direction[axis], o = slabs.origin[axis];
            const PxReal lo = box.Mins()[axis] - slabs.extents[axis];
            const PxReal hi = box.Maxs()[axis] + slabs.extents[axis];
            if (d == 0)
            {
                if (o < lo || o > hi)
                    return PX_MAX_F32;
                continue;
            }
            const PxReal t0 = (lo - o) * slabs.inverse[axis], t1 = (hi - o) * slabs.inverse[axis];
            enter = std::max(enter, std::min(t0, t1));
            leave = std::min(leave, std::max(t0, t1));
        }
        // The products lie within a few units in the last place of the quotients.
        constexpr PxReal kSlack = 1e-6f;
        enter -= std::fabs(enter) * kSlack;
        leave += std::fabs(leave) * kSlack;
        return enter <= leave ? enter : PX_MAX_F32;
    }
    struct Set
    {
        btDbvt tree;
        std::vector<Entry> entries; // slots; free ones have no shape
        std::vector<PxU32> free, unbounded;
    };
    void drop(const PxActor& actor);
    // Static leaves inserted or moved since the statics' tree was last built from the top.
    PxU32 m_StaticChanges = 0;
    static constexpr PxU32 kStaticRebuildChanges = 16;
    // Subtrees this small are paired bottom up when the tree is built again.
    static constexpr int kStaticRebuildLeaves = 8;
    void place(const PxRigidActor& actor);
    PxU32 add(Set& set, const Entry& entry, const PxBounds3& bounds, PxReal margin);
    Set m_Sets[2];                                                  // static, dynamic
    std::unordered_map<const PxActor*, std::vector<PxU32>> m_Slots; // an actor's entries, in shape order
    std::unordered_set<const PxActor*> m_Dirty;
    std::atomic<PxU64> m_Version{1};
    std::atomic<PxU64> m_Built{0};
    std::mutex m_Mutex;
};
} // namespace physx
