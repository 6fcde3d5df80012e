// The mesh's collision-data cache against a counting physics module: one cooking per kind, failed
// cookings asked again, the modified mark, usage-flag preparation, release, the mesh's own calls
// (geometry changes, tear-down) and many threads asking at once (run under the tsan preset).
#include "MeshTestSupport.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Tests/Common/ScopedGlobal.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Runs during static initialisation, before a test body can start, so the mesh classes are already
// listed when the factory is asked for a Mesh.
const bool s_CollisionCacheMeshClasses = AddSuiteClassList(&RegisterMeshClasses);

// Compares exactly, with no tolerance: the cache is expected to pass a true identity, and a NaN
// element fails as well.
bool IsIdentity(const Matrix4x4f& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.Get(r, c) != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

// Hands out distinct fake handles and counts what the cache asks of it.
class CountingPhysics final : public IPhysics
{
  public:
    void* CreateKitMesh(Mesh&, bool convex, bool inflate, const Matrix4x4f& matrix, int32_t scaleFlags,
                        float skinWidth) override
    {
        // The stress test enters here from several threads; the lock covers failNext, next and
        // argumentsAsCacheSends, which are plain fields.
        std::lock_guard<std::mutex> lock(m_Lock);
        (convex ? convexCooks : triangleCooks)++;
        // Accumulates with &=, so a single call with other arguments leaves the flag false for the
        // rest of the test.
        argumentsAsCacheSends &= !inflate && scaleFlags == 0 && skinWidth == 0.0f && IsIdentity(matrix);
        // A one-shot failure. The cooking was counted above, so a failed attempt still shows in
        // the counters.
        if (failNext)
        {
            failNext = false;
            return nullptr;
        }
        // Only the address matters; nothing is stored behind it. Successive cookings get different
        // addresses, so an unchanged pointer proves that no new cooking took place. After 64
        // handles the index wraps to 0, which the stress test reaches with its 100 cookings;
        // neighbours still differ.
        return &m_Handles[next++ % kHandles];
    }
    void ReleaseTriangleMesh(physx::PxTriangleMesh&) override { ++triangleReleases; }
    void ReleaseConvexMesh(physx::PxConvexMesh&) override { ++convexReleases; }
    // Keeps the length of the last baked block per kind, and answers null for an empty one as if
    // there were nothing to build from.
    void* CreateMeshFromBakedData(bool convex, const void*, uint32_t length) override
    {
        (convex ? bakedConvex : bakedTriangle) = length;
        return length > 0 ? &m_Handles[next++ % kHandles] : nullptr;
    }

    // From here to FreeBlock the overrides just complete the interface, with empty bodies or
    // neutral results.
    void OverlapBox(const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, QueryTriggerInteraction,
                    IOverlapCallback&) override
    {
    }
    bool DescribeCollider(Collider&, ColliderDescription&) override { return false; }
    void CollectEnabledColliders(GameObject&, bool, bool, dynamic_array<Collider*>&) override {}
    void SetRigidbodyState(Rigidbody&, const RigidbodyState&) override {}
    void GetRigidbodyState(Rigidbody&, RigidbodyState&) override {}
    Vector3f GetRigidbodyVelocity(Rigidbody&) override { return Vector3f(0, 0, 0); }
    Vector3f GetGravity() override { return Vector3f(0, 0, 0); }
    bool IsRigidbodyKinematic(Rigidbody&) override { return false; }
    void SetCapsuleHeight(Collider&, float) override {}
    qv::Object* CreateManagedCollision(Collision&) override { return nullptr; }
    int32_t GetColliderMaterial(Collider&) override { return 0; }
    int32_t GetMeshColliderMesh(Collider&) override { return 0; }
    bool CookMeshToBytes(Mesh&, bool, bool, bool, dynamic_array<uint8_t>&) override { return false; }
    void ReleaseHeightField(physx::PxHeightField&) override {}
    physx::PxHeightField* CreateHeightField(const physx::PxHeightFieldDesc&) override { return nullptr; }
    void FreeBlock(void*) override {}

    // Atomic because the release counters are raised without m_Lock and the tests read all four
    // without it.
    std::atomic<int> triangleCooks{0}, convexCooks{0}, triangleReleases{0}, convexReleases{0};
    uint32_t bakedConvex = 0, bakedTriangle = 0;
    bool failNext = false;
    bool argumentsAsCacheSends = true;

  private:
    static constexpr int kHandles = 64;
    std::mutex m_Lock;
    uint64_t m_Handles[kHandles] = {};
    int next = 0;
};

class CollisionMeshDataTest : public ::testing::Test
{
  protected:
    // Each scope installs its object through the setter and is given the previous occupant, read
    // beforehand, to put back at the end.
    CollisionMeshDataTest()
        : m_DeviceScope(&SetGfxDevice, &m_Device, GetGfxDevicePtr()),
          m_PhysicsScope(&SetPhysicsModule, &physics, GetPhysicsModule())
    {
    }
    ~CollisionMeshDataTest() override
    {
        // The destructor body runs before the members are destroyed, so meshes that still hold
        // cooked data release it while the counting module and the null device are installed.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }
    Mesh* NewCube()
    {
        Mesh* mesh = NewTestMesh(m_Objects);
        MakeCube(*mesh);
        return mesh;
    }

    // The order of declaration matters: members are destroyed in reverse, so both scopes put the
    // old globals back before the physics module and the device they point to are gone.
    CountingPhysics physics;
    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    ScopedGlobal<IPhysics*> m_PhysicsScope;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(CollisionMeshDataTest, EachKindIsCookedOnceWithIdentityAndKeptUntilReleased)
{
    Mesh* mesh = NewCube();
    CollisionMeshData& cache = mesh->GetCollisionMeshData();
    physx::PxTriangleMesh* triangles = cache.GetTriangleMesh(*mesh);
    ASSERT_NE(triangles, nullptr);
    // The fake gives a new address per cooking, so equal pointers mean that the second call was
    // answered from the cache.
    EXPECT_EQ(triangles, cache.GetTriangleMesh(*mesh));
    physx::PxConvexMesh* convex = cache.GetConvexMesh(*mesh);
    EXPECT_EQ(convex, cache.GetConvexMesh(*mesh));
    EXPECT_EQ(1, physics.triangleCooks.load());
    EXPECT_EQ(1, physics.convexCooks.load());
    EXPECT_TRUE(physics.argumentsAsCacheSends) << "identity matrix, no inflation, flags 0, skin width 0";

    cache.Release();
    EXPECT_EQ(1, physics.triangleReleases.load());
    EXPECT_EQ(1, physics.convexReleases.load());
    EXPECT_FALSE(cache.HasTriangleMesh());
    // Convex count goes from 1 to 2 here, while the triangle mesh, not asked for again, stays
    // released.
    cache.GetConvexMesh(*mesh);
    EXPECT_EQ(2, physics.convexCooks.load()) << "a released cache cooks afresh";
}

TEST_F(CollisionMeshDataTest, AFailedCookingIsStoredAsNullAndAskedAgain)
{
    Mesh* mesh = NewCube();
    // Fails the next cooking alone: the first request gets null, the second cooks again and
    // succeeds, which makes two cookings in the count.
    physics.failNext = true;
    EXPECT_EQ(nullptr, mesh->GetCollisionMeshData().GetTriangleMesh(*mesh));
    EXPECT_NE(nullptr, mesh->GetCollisionMeshData().GetTriangleMesh(*mesh));
    EXPECT_EQ(2, physics.triangleCooks.load());
}

TEST_F(CollisionMeshDataTest, GeometryChangesMarkACookedCacheModifiedOnly)
{
    Mesh* mesh = NewCube();
    CollisionMeshData& cache = mesh->GetCollisionMeshData();
    // As many entries as the cube has vertices, so the vertex count stays 24 and the cube's
    // indices stay in range.
    const Vector3f moved[24] = {};
    mesh->SetVertices(moved, 24);
    EXPECT_FALSE(cache.IsModified()) << "nothing cooked: nothing to mark";

    cache.GetTriangleMesh(*mesh);
    // These are the positions the mesh already has: the mark follows the call, not a difference in
    // content.
    mesh->SetVertices(moved, 24);
    EXPECT_TRUE(cache.IsModified());
    cache.Release();
    EXPECT_TRUE(cache.IsModified()) << "release leaves the mark";
}

TEST_F(CollisionMeshDataTest, PrepareCooksWhatTheUsageFlagsAskFor)
{
    struct Case
    {
        int32_t flags;
        int triangles, convex;
    };
    // Bit value 2 asks for the convex form and 4 for the triangle form, so 6 cooks both and 0
    // neither.
    for (const Case& c : {Case{0, 0, 0}, Case{2, 0, 1}, Case{4, 1, 0}, Case{6, 1, 1}})
    {
        // A new mesh per case starts with an empty cache; a reused one would answer from what the
        // case before had cooked.
        Mesh* mesh = NewCube();
        mesh->SetMeshUsageFlags(c.flags);
        // The counters run on across the cases, so each case compares against its own starting
        // values.
        const int t0 = physics.triangleCooks, c0 = physics.convexCooks;
        mesh->PrepareLoadedData();
        // The second call must find the first one's results and add nothing to the counts.
        mesh->PrepareLoadedData();
        EXPECT_EQ(c.triangles, physics.triangleCooks - t0) << "flags " << c.flags;
        EXPECT_EQ(c.convex, physics.convexCooks - c0) << "flags " << c.flags;
    }
}

TEST_F(CollisionMeshDataTest, DestroyingTheMeshReleasesWhatItCooked)
{
    Mesh* mesh = NewTestMesh(m_Objects);
    MakeCube(*mesh);
    mesh->GetCollisionMeshData().GetTriangleMesh(*mesh);
    mesh->GetCollisionMeshData().GetConvexMesh(*mesh);
    // Takes the mesh, pushed last by NewTestMesh, off the owned list; otherwise the fixture's
    // destructor would destroy it a second time.
    m_Objects.pop_back();
    DestroySingleObject(mesh);
    EXPECT_EQ(1, physics.triangleReleases.load());
    EXPECT_EQ(1, physics.convexReleases.load());
}

TEST_F(CollisionMeshDataTest, ReadingTheStoredFormDropsWhatWasCookedFromTheOldGeometry)
{
    Mesh* mesh = NewCube();
    Mesh* copy = NewTestMesh(m_Objects, "Copy");
    // The copy has no geometry yet, but the fake cooks regardless, which gives the read something
    // to drop.
    copy->GetCollisionMeshData().GetTriangleMesh(*copy);
    CopyThroughStoredForm(*mesh, *copy);
    EXPECT_EQ(1, physics.triangleReleases.load());
    EXPECT_FALSE(copy->GetCollisionMeshData().HasTriangleMesh());
    // The field starts at 0 and would hold a length if baked bytes had been handed to the module.
    EXPECT_EQ(0u, physics.bakedTriangle) << "the writer stores no baked bytes";
}

// Six threads per round race for an empty cache. One cooking per kind and round, 50 of each in the
// end, shows that no two threads cooked the same kind side by side.
TEST(CollisionMeshDataStress, ManyThreadsAskingAtOnceCookEachKindOnce)
{
    CountingPhysics physics;
    GfxDeviceNull device;
    ScopedGlobal<GfxDevice*> deviceScope(&SetGfxDevice, &device, GetGfxDevicePtr());
    ScopedGlobal<IPhysics*> physicsScope(&SetPhysicsModule, &physics, GetPhysicsModule());
    std::vector<Object*> owned;
    Mesh* mesh = NewTestMesh(owned);
    MakeCube(*mesh);
    // With both bits set, thread 0's PrepareLoadedData cooks the same two kinds that the other
    // threads are asking for.
    mesh->SetMeshUsageFlags(6);
    CollisionMeshData& cache = mesh->GetCollisionMeshData();

    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round)
    {
        // Holds the threads back until the last one has been created, so that their first requests
        // overlap.
        std::atomic<bool> go{false};
        // Each thread writes its own element and the vector is not resized meanwhile, so the slots
        // need no lock; they are read after the joins.
        std::vector<physx::PxTriangleMesh*> seen(6, nullptr);
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back(
                [&, t]
                {
                    while (!go.load())
                        std::this_thread::yield();
                    if (t == 0)
                        mesh->PrepareLoadedData(); // the loading thread's part
                    for (int i = 0; i < 20; ++i)
                    {
                        seen[t] = cache.GetTriangleMesh(*mesh);
                        cache.GetConvexMesh(*mesh);
                        (void)cache.IsModified();
                    }
                });
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        // A thread that had seen a second cooking would hold a different address.
        for (physx::PxTriangleMesh* handle : seen)
            EXPECT_EQ(seen[0], handle);
        // Called with the threads joined, so no one still uses the handles; the next round starts
        // from an empty cache.
        cache.Release();
    }
    EXPECT_EQ(kRounds, physics.triangleCooks.load());
    EXPECT_EQ(kRounds, physics.convexCooks.load());
    EXPECT_EQ(kRounds, physics.triangleReleases.load());
    // Has to come before the function ends, while physicsScope and deviceScope still keep the
    // fakes installed.
    for (Object* object : owned)
        DestroySingleObject(object);
}
