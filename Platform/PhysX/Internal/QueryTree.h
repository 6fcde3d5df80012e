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
#include <cstring>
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
    // Names what queries see: any change of the scene's query shapes (kind, geometry, pose, flags,
    // filter words, order) gives a new value, never used by any tree of the process before.
    PxU64 version() const { return m_Version.load(std::memory_order_acquire); }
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
        const Slabs slabs = slabsOf(test);
        for (int s = 0; s < 2; ++s)
        {
            const btDbvt& tree = m_Sets[s].tree;
            if (!(s == 0 ? statics : dynamics) || !tree.m_root)
                continue;
            // The nearer child is walked at once, the farther one waits on the call's own stack (a
            // visit may query again).
            FarChildren pending;
            const btDbvtNode* node = tree.m_root;
            PxReal enter = entry(node->volume, slabs, limit());
            for (;;)
            {
                if (enter <= limit())
                {
                    if (node->isleaf())
                    {
                        if (!visit(&m_Sets[s].entries[reinterpret_cast<std::uintptr_t>(node->data)]))
                            return;
                    }
                    else
                    {
                        const PxReal l = limit();
                        const btDbvtNode* near = node->childs[0];
                        const btDbvtNode* far = node->childs[1];
                        PxReal nearEnter = entry(near->volume, slabs, l), farEnter = entry(far->volume, slabs, l);
                        if (farEnter < nearEnter)
                        {
                            std::swap(near, far);
                            std::swap(nearEnter, farEnter);
                        }
                        if (farEnter <= l)
                            pending.push(far, farEnter);
                        if (nearEnter <= l)
                        {
                            node = near;
                            enter = nearEnter;
                            continue;
                        }
                    }
                }
                if (!pending.pop(node, enter))
                    break;
            }
        }
    }

  private:
    // The boxes a walk still has to enter, last in first out: a few dozen in place, deeper trees
    // (built one insertion at a time) on the heap. Node and distance apart, each read back as
    // written.
    class FarChildren
    {
      public:
        void push(const btDbvtNode* node, PxReal enter)
        {
            if (m_Count < kInPlace)
            {
                m_Nodes[m_Count] = node;
                m_Enters[m_Count++] = enter;
            }
            else
                m_Deeper.push_back({node, enter});
        }
        bool pop(const btDbvtNode*& node, PxReal& enter)
        {
            if (!m_Deeper.empty())
            {
                node = m_Deeper.back().first;
                enter = m_Deeper.back().second;
                m_Deeper.pop_back();
                return true;
            }
            if (m_Count == 0)
                return false;
            --m_Count;
            node = m_Nodes[m_Count];
            enter = m_Enters[m_Count];
            return true;
        }

      private:
        static constexpr unsigned kInPlace = 64;
        unsigned m_Count = 0;
        const btDbvtNode* m_Nodes[kInPlace];
        PxReal m_Enters[kInPlace];
        std::vector<std::pair<const btDbvtNode*, PxReal>> m_Deeper;
    };
    void update(const PxScene& scene);
    // A box's three axes at once (the fourth lane unused).
    using Lanes = PxReal __attribute__((vector_size(16)));
    static_assert(sizeof(btVector3) == sizeof(Lanes));
    static Lanes lanesOf(const btVector3& v)
    {
        Lanes lanes;
        std::memcpy(&lanes, &v, sizeof lanes);
        return lanes;
    }
    // A test made ready for many boxes: per axis the reciprocal of the direction, so that each box
    // costs products rather than quotients and no branch. A reciprocal too large to be finite gives
    // infinite products (or NaN, which the min and max pass over) where the quotients overflow alike;
    // an axis the test does not move along has an infinite one, so that a box beside the test on it
    // gives two infinities of one sign (entered never, or left before the start) and a box about it
    // none that counts.
    struct Slabs
    {
        Lanes origin, inverse, extents;
    };
    static Slabs slabsOf(const Test& test);
    // Where the ray grown by the test's extents enters the box, PX_MAX_F32 when not before `limit`.
    // Never later than the exact quotients give (a box they enter is never skipped; a box touching
    // the ray within rounding may be visited, and its exact test decides).
    [[gnu::always_inline]] static PxReal entry(const btDbvtVolume& box, const Slabs& slabs, PxReal limit)
    {
        const Lanes t0 = (lanesOf(box.Mins()) - slabs.extents - slabs.origin) * slabs.inverse;
        const Lanes t1 = (lanesOf(box.Maxs()) + slabs.extents - slabs.origin) * slabs.inverse;
        // std::min(t0, t1) and std::max(t0, t1) lane by lane: a NaN lane gives t0.
        const Lanes first = t1 < t0 ? t1 : t0, last = t0 < t1 ? t1 : t0;
        PxReal enter = std::max(std::max(std::max(PxReal(0), first[0]), first[1]), first[2]);
        PxReal leave = std::min(std::min(std::min(limit, last[0]), last[1]), last[2]);
        // The products lie within a few units in the last place of the quotients. An infinite end
        // becomes NaN here, which no comparison passes.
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
    static PxU64 nextVersion();
    std::atomic<PxU64> m_Version{nextVersion()};
    std::atomic<PxU64> m_Built{0};
    std::mutex m_Mutex;
};
} // namespace physx
