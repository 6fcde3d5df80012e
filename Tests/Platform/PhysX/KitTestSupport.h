/*
 * Gives a test a working kit whose errors and memory can be inspected. The scope passes its own
 * allocator and error callback to the foundation, creates physics and a material on top, and tears
 * them down in reverse. The allocator counts live blocks so that the scope can check for leaks at
 * the end, while the callback stores reports until a test takes them.
 */
#pragma once
// Test support for the physics kit: recording host callbacks and a scope that owns a foundation,
// a physics object and a default material, and releases them (no kit state outlives a test).
#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxFoundation.h"
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Platform/PhysX/PxScene.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace kittest
{
class RecordingErrorCallback : public physx::PxErrorCallback
{
  public:
    struct Report
    {
        physx::PxErrorCode::Enum code;
        std::string message;
    };

    // The lock allows reports from several threads at once. A null message is stored as an empty
    // string, since building a std::string from null is undefined.
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Reports.push_back({code, message ? message : ""});
    }
    // Swapping empties the stored list, so the next call returns only what was reported since this
    // one.
    std::vector<Report> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<Report> reports;
        reports.swap(m_Reports);
        return reports;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Reports.size();
    }

  private:
    std::mutex m_Mutex;
    std::vector<Report> m_Reports;
};

class CountingAllocator : public physx::PxAllocatorCallback
{
  public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++m_Live;
        ++m_Total;
        // std::aligned_alloc expects a size that is a multiple of the alignment, so it is rounded
        // up to 16: a request for 20 becomes 32, and 32 stays 32.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* pointer) override
    {
        // Freeing null is allowed and must not lower the count, because no allocation raised it.
        if (pointer)
            --m_Live;
        std::free(pointer);
    }
    int Live() const { return m_Live.load(); }
    int Total() const { return m_Total.load(); }

  private:
    std::atomic<int> m_Live{0};
    std::atomic<int> m_Total{0};
};

// Foundation + physics + one default material; everything the kit made is freed at the end.
class KitScope
{
  public:
    KitScope()
    {
        foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, allocator, errors);
        physics = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *foundation, physx::PxTolerancesScale());
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
    }
    ~KitScope()
    {
        if (physics)
            physics->release();
        if (foundation)
            foundation->release();
        // Checked after both releases, when no kit block should remain. A test must release its
        // own cooking objects and meshes before the scope ends.
        EXPECT_EQ(allocator.Live(), 0) << "kit blocks leaked";
    }
    KitScope(const KitScope&) = delete;
    KitScope& operator=(const KitScope&) = delete;

    physx::PxScene* CreateScene(const physx::PxVec3& gravity = physx::PxVec3(0, -9.81f, 0))
    {
        physx::PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = gravity;
        return physics->createScene(desc);
    }

    // The foundation is given these two objects, so they must outlive it; as members they are
    // destroyed only after the destructor body has released it.
    RecordingErrorCallback errors;
    CountingAllocator allocator;
    physx::PxFoundation* foundation = nullptr;
    physx::PxPhysics* physics = nullptr;
    physx::PxMaterial* material = nullptr;
};
} // namespace kittest
