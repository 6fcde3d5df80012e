#pragma once
// Kit-internal: a scene's query shapes in Bullet's dynamic box trees, one for static actors and one
// for dynamic ones. Bookkeeping that moves, adds or removes query shapes marks a tree stale; the
// next query brings it up to date (under a lock: queries may run on several threads at once, while
// nothing changes the scene). Candidates come back in the scene's order, so hits and touches keep
// the order an exhaustive walk would give.
#include "Platform/PhysX/Internal/BulletBridge.h"
#include "Platform/PhysX/PxScene.h"

#include <atomic>
#include <mutex>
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
        PxU64 order = 0;
    };
    // What a query walks: the shapes whose boxes pass the tree test, then the unbounded ones (planes).
    struct Test
    {
        enum Kind
        {
            eRAY,   // origin + t * direction, t in [0, length], grown by `extents` (sweeps)
            eVOLUME // boxes meeting `volume`
        } kind = eRAY;
        PxVec3 origin, direction, extents;
        PxReal length = 0;
        PxBounds3 volume;
    };

    void changed() { m_Version.fetch_add(1, std::memory_order_release); }
    // Candidates of the actor kinds asked for, sorted into the scene's order.
    void candidates(const PxScene& scene, bool statics, bool dynamics, const Test& test,
                    std::vector<const Entry*>& out);

  private:
    struct Set
    {
        btDbvt tree;
        std::vector<Entry> entries, unbounded;
    };
    void refresh(const PxScene& scene);
    Set m_Sets[2]; // static, dynamic
    std::atomic<PxU64> m_Version{1};
    std::atomic<PxU64> m_Built{0};
    std::mutex m_Mutex;
};
} // namespace physx
