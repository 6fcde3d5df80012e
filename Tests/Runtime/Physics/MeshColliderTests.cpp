// Mesh colliders over real Mesh assets: collision data extraction and its faults, shared cached
// versus private baked kit meshes (cookings counted), rays against a terrain checked by brute
// force, the mesh's modify/delete messages, meshes destroyed during a step, resting contact on a
// convex mesh, deferred non-convex errors, the stored form and cooking from many threads at once.
#include "Platform/PhysX/PxCooking.h"
#include "Platform/PhysX/PxMeshes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CollisionMeshCooking.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/StoredFormTestSupport.h"
#include "Tests/Runtime/Physics/ColliderTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace mesh_collider_tests
{
// The value is never read; the call in the initialiser matters. It adds RegisterMeshClasses to the
// suite's class list during static initialisation, ahead of the tests that need the mesh classes.
const bool s_MeshClasses = AddSuiteClassList(&RegisterMeshClasses);

// The real module, with its cookings counted.
class CountingModule final : public IPhysics
{
  public:
    // The one override that does more than forward. The count goes up before the call, so a
    // cooking that fails is counted as well. CookMeshToBytes and direct calls to
    // CreateKitMeshFromMesh do not pass through here and leave the count unchanged.
    void* CreateKitMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int32_t scaleFlags,
                        float skinWidth) override
    {
        ++cookings;
        return real.CreateKitMesh(mesh, convex, inflate, matrix, scaleFlags, skinWidth);
    }
    void OverlapBox(const Vector3f& c, const Vector3f& e, const Quaternionf& r, int32_t m, QueryTriggerInteraction t,
                    IOverlapCallback& cb) override
    {
        real.OverlapBox(c, e, r, m, t, cb);
    }
    bool DescribeCollider(Collider& c, ColliderDescription& out) override { return real.DescribeCollider(c, out); }
    void CollectEnabledColliders(GameObject& go, bool a, bool b, dynamic_array<Collider*>& out) override
    {
        real.CollectEnabledColliders(go, a, b, out);
    }
    void SetRigidbodyState(Rigidbody& b, const RigidbodyState& s) override { real.SetRigidbodyState(b, s); }
    void GetRigidbodyState(Rigidbody& b, RigidbodyState& s) override { real.GetRigidbodyState(b, s); }
    Vector3f GetRigidbodyVelocity(Rigidbody& b) override { return real.GetRigidbodyVelocity(b); }
    Vector3f GetGravity() override { return real.GetGravity(); }
    bool IsRigidbodyKinematic(Rigidbody& b) override { return real.IsRigidbodyKinematic(b); }
    void SetCapsuleHeight(Collider& c, float h) override { real.SetCapsuleHeight(c, h); }
    qv::Object* CreateManagedCollision(Collision& c) override { return real.CreateManagedCollision(c); }
    int32_t GetColliderMaterial(Collider& c) override { return real.GetColliderMaterial(c); }
    int32_t GetMeshColliderMesh(Collider& c) override { return real.GetMeshColliderMesh(c); }
    bool CookMeshToBytes(Mesh& m, bool c, bool i, bool t, dynamic_array<uint8_t>& out) override
    {
        return real.CookMeshToBytes(m, c, i, t, out);
    }
    void ReleaseHeightField(physx::PxHeightField& h) override { real.ReleaseHeightField(h); }
    physx::PxHeightField* CreateHeightField(const physx::PxHeightFieldDesc& d) override
    {
        return real.CreateHeightField(d);
    }
    void ReleaseTriangleMesh(physx::PxTriangleMesh& m) override { real.ReleaseTriangleMesh(m); }
    void ReleaseConvexMesh(physx::PxConvexMesh& m) override { real.ReleaseConvexMesh(m); }
    void* CreateMeshFromBakedData(bool c, const void* b, uint32_t l) override
    {
        return real.CreateMeshFromBakedData(c, b, l);
    }
    void FreeBlock(void* b) override { real.FreeBlock(b); }

    PhysicsModule real;
    // Atomic because several threads can reach CreateKitMesh at once in the threading test.
    std::atomic<int> cookings{0};
};

// Replaces the whole geometry, so a second call on the same mesh counts as a modification. A
// failed assertion leaves this helper only: the calling test is marked as failed but runs on.
void SetGeometry(Mesh& mesh, const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices,
                 int topology = kMeshTopologyTriangles)
{
    // Vertices go in before the indices that refer to them, and the bounds are computed last from
    // the final positions.
    mesh.SetVertices(positions.data(), positions.size());
    ASSERT_TRUE(mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, topology, kMeshIndices16Bit));
    mesh.RecalculateBounds();
}

// A height field of nx * nz quads (two triangles each, facing up) over [0, nx] x [0, nz].
void MakeTerrain(Mesh& mesh, int nx, int nz)
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x)
            positions.emplace_back(static_cast<float>(x),
                                   1.5f * std::sin(0.37f * static_cast<float>(x)) *
                                       std::cos(0.29f * static_cast<float>(z)),
                                   static_cast<float>(z));
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x)
        {
            // a is the quad's corner at (x, z), b its neighbour along x, c the one a row further
            // along z and d the opposite corner. A row holds nx + 1 vertices: with nx = 40, the
            // quad at x = 0, z = 1 has a = 41, b = 42, c = 82, d = 83. The indices are 16-bit, so
            // (nx + 1) * (nz + 1) must not exceed 65536.
            const uint16_t a = static_cast<uint16_t>(z * (nx + 1) + x), b = static_cast<uint16_t>(a + 1),
                           c = static_cast<uint16_t>(a + nx + 1), d = static_cast<uint16_t>(c + 1);
            indices.insert(indices.end(), {a, c, d, a, d, b});
        }
    SetGeometry(mesh, positions, indices);
}

// A closed box of the given half extents (8 corners, 12 triangles, outward).
void MakeBox(Mesh& mesh, const Vector3f& h)
{
    std::vector<Vector3f> p;
    // The three low bits of i choose the signs of x, y and z: corner 5 (binary 101) is (+x, -y,
    // +z).
    for (int i = 0; i < 8; ++i)
        p.emplace_back((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    // Each run of six indices is one face, in the order -z, +z, -y, +y, -x, +x. The outward
    // winding matters: the mirrored case of the scale test checks that cooked triangles still face
    // away from the centre.
    const std::vector<uint16_t> indices = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                           2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    SetGeometry(mesh, p, indices);
}

// A sphere of `rings` x `segments` quads plus two poles (convex: every vertex is on the hull).
void MakeSphere(Mesh& mesh, float radius, int rings, int segments)
{
    std::vector<Vector3f> p;
    std::vector<uint16_t> indices;
    // Vertex 0 is the top pole, followed by rings - 1 circles of `segments` vertices and the
    // bottom pole. With 8 rings and 12 segments that makes 1 + 7 * 12 + 1 = 86 vertices.
    p.emplace_back(0.0f, radius, 0.0f);
    for (int r = 1; r < rings; ++r)
    {
        // The angle is measured from the top pole, and r runs from 1 to rings - 1, so the poles
        // are not repeated: with 8 rings, r = 4 is the equator.
        const float theta = 3.14159265f * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s < segments; ++s)
        {
            const float phi = 6.2831853f * static_cast<float>(s) / static_cast<float>(segments);
            p.emplace_back(radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
                           radius * std::sin(theta) * std::sin(phi));
        }
    }
    p.emplace_back(0.0f, -radius, 0.0f);
    // The 1 skips the top pole, and the remainder closes the circle: with 12 segments, ring(1, 12)
    // is vertex 1 again, the same as ring(1, 0).
    const auto ring = [&](int r, int s) { return static_cast<uint16_t>(1 + (r - 1) * segments + (s % segments)); };
    const uint16_t bottom = static_cast<uint16_t>(p.size() - 1);
    for (int s = 0; s < segments; ++s)
    {
        indices.insert(indices.end(), {0, ring(1, s + 1), ring(1, s)});
        // Stops one ring early because the last circle is joined to the bottom pole by the single
        // triangle after the loop.
        for (int r = 1; r + 1 < rings; ++r)
            indices.insert(indices.end(), {ring(r, s), ring(r, s + 1), ring(r + 1, s + 1), ring(r, s),
                                           ring(r + 1, s + 1), ring(r + 1, s)});
        indices.insert(indices.end(), {bottom, ring(rings - 1, s), ring(rings - 1, s + 1)});
    }
    SetGeometry(mesh, p, indices);
}

// Closest hit of a ray over every world triangle (both sides): the triangle index, or -1.
int BruteForceRay(const std::vector<Vector3f>& world, const std::vector<uint16_t>& indices, const Vector3f& origin,
                  const Vector3f& dir, float& bestT)
{
    int best = -1;
    bestT = std::numeric_limits<float>::infinity();
    // Adding to t instead of subtracting from the size keeps an empty index list from wrapping
    // around; an incomplete last triple is left out.
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        const Vector3f a = world[indices[t]], b = world[indices[t + 1]], c = world[indices[t + 2]];
        const Vector3f e1 = b - a, e2 = c - a;
        const Vector3f pv = Cross(dir, e2);
        const float det = Dot(e1, pv);
        // A determinant near zero means that the ray runs parallel to the triangle or that the
        // triangle has no area, and dividing by it would give useless numbers. Testing its
        // absolute value lets both sides of a triangle count as hits.
        if (std::fabs(det) < 1e-12f)
            continue;
        const float inv = 1.0f / det;
        const Vector3f tv = origin - a;
        // u and v are the hit's weights along the two edges. The point is inside when neither is
        // negative and their sum is at most 1.
        const float u = Dot(tv, pv) * inv;
        if (u < 0 || u > 1)
            continue;
        const Vector3f qv = Cross(tv, e1);
        const float v = Dot(dir, qv) * inv;
        if (v < 0 || u + v > 1)
            continue;
        const float d = Dot(e2, qv) * inv;
        // Hits behind the origin are dropped. The strict comparison keeps the first of two equally
        // near triangles, and with no hit at all bestT stays infinite.
        if (d > 0 && d < bestT)
        {
            bestT = d;
            // t counts indices and the kit's faceIndex counts triangles, so index 6 is reported as
            // triangle 2.
            best = static_cast<int>(t / 3);
        }
    }
    return best;
}

// Copies submesh 0 only and reads 16-bit indices, which is the form SetGeometry writes.
std::vector<uint16_t> MeshIndices(Mesh& mesh)
{
    const uint16_t* data = mesh.GetSubMeshIndexData(0);
    return std::vector<uint16_t>(data, data + mesh.GetSubMesh(0).indexCount);
}

std::vector<Vector3f> WorldVertices(Mesh& mesh, Transform& transform)
{
    // Positions keep the order they have in the mesh, so the list from MeshIndices fits the
    // transformed vertices unchanged.
    std::vector<Vector3f> local(mesh.GetVertexCount());
    mesh.ExtractPositions(local.data());
    Matrix4x4f m;
    transform.GetLocalToWorldMatrix(m);
    for (Vector3f& v : local)
        v = m.MultiplyPoint3(v);
    return local;
}

class ReferenceRecorder final : public GenerateIDFunctor
{
  public:
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        seen.push_back(instanceID);
        // Handing back the same ID leaves the walked object's references as they were; the walk is
        // used only to see which IDs come up.
        return instanceID;
    }
    std::vector<int32_t> seen;
};

class MeshColliderTest : public PhysicsComponentTest
{
  protected:
    // The two scopes are declared after the device and the module that they install. Members are
    // built in order of declaration and destroyed in reverse, so both targets exist for as long as
    // the scopes do.
    MeshColliderTest()
        : m_DeviceScope(&SetGfxDevice, &m_Device, GetGfxDevicePtr()),
          m_ModuleScope(&SetPhysicsModule, &module, GetPhysicsModule())
    {
    }
    void TearDown() override
    {
        // The base goes first, because it destroys the game objects, and with them the colliders,
        // while their meshes still exist. Meshes that a test has already destroyed no longer
        // resolve and are skipped.
        PhysicsComponentTest::TearDown();
        for (auto it = m_Meshes.rbegin(); it != m_Meshes.rend(); ++it)
            if (Object* o = InstanceIDToObjectNoLoad(*it))
                DestroySingleObject(o);
    }
    Mesh* NewMesh(const char* name = "Collision Mesh")
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->ResetDefaults();
        mesh->SetName(name);
        // The mesh stays in the fixture's care; tests may destroy it early but do not have to.
        m_Meshes.push_back(mesh->GetInstanceID());
        return mesh;
    }
    MeshCollider* AddMeshCollider(GameObject* go, Mesh* mesh, bool convex = false)
    {
        MeshCollider* collider = Add<MeshCollider>(go);
        // Convexity is chosen while there is no mesh yet. In the other order, a collider meant to
        // be convex would first try to build a triangle mesh, which would disturb the cooking
        // counts.
        collider->SetConvex(convex);
        collider->SetSharedMesh(PPtr<Mesh>(mesh));
        return collider;
    }
    static physx::PxRefCounted* KitMeshOf(const Collider& collider)
    {
        // Gives a borrowed pointer, or null for a collider without a shape. The tests compare
        // these pointers to tell a shared kit mesh from a private one.
        return collider.GetShape() != nullptr ? physx::PxShapeMeshOf(collider.GetShape()->getGeometry()) : nullptr;
    }

    CountingModule module;

  private:
    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    ScopedGlobal<IPhysics*> m_ModuleScope;
    std::vector<int32_t> m_Meshes;
};
} // namespace mesh_collider_tests

using namespace mesh_collider_tests;

TEST_F(MeshColliderTest, StripsBecomeListsAndEqualPositionsWeld)
{
    Mesh* mesh = NewMesh();
    // Vertices 3 and 5 share a position; vertex 4 differs from vertex 2 by one unit in the last place.
    const float ulp = std::nextafter(1.0f, 2.0f);
    SetGeometry(*mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {ulp, 1, 0}, {0, 1, 0}}, {0, 1, 2, 2, 3, 4, 5},
                kMeshTopologyTriangleStrip);
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    // Extraction turns the strip into a list of triangles, drops the degenerate ones and then
    // welds. remap gives, for each source vertex, its index after welding.
    ASSERT_TRUE(ExtractCollisionData(*mesh, vertices, indices, remap));
    // Strip 0,1,2,2,3,4,5: (0,1,2), degenerate (1,2,2) and (2,2,3), (3,2,4) swapped, (3,4,5).
    const std::vector<uint16_t> expectedSource = {0, 1, 2, 3, 2, 4, 3, 4, 5};
    ASSERT_EQ(expectedSource.size(), indices.size());
    EXPECT_EQ(5u, vertices.size()) << "vertex 5 welds into vertex 3; the one-ulp neighbour stays";
    ASSERT_EQ(6u, remap.size());
    EXPECT_EQ(remap[3], remap[5]);
    EXPECT_NE(remap[2], remap[4]);
    // Expected indices are sent through remap instead of being written out, so the test does not
    // fix the order in which welded vertices are numbered.
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(remap[expectedSource[i]], indices[i]) << "index " << i;
}

// The renderer's cube: four vertices of its own per face (24), a unit cube about the origin.
void MakeFacetedCube(Mesh& mesh)
{
    std::vector<Vector3f> p;
    std::vector<uint16_t> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-0.5f, 0.5f})
        {
            const uint16_t first = static_cast<uint16_t>(p.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                float c[3];
                // The other two axes follow in cyclic order: for axis 1, bit 0 of the corner sets
                // z and bit 1 sets x. This keeps the same handedness on all three axes, so one
                // winding rule, swapped by side, serves all six faces.
                c[axis] = side;
                c[(axis + 1) % 3] = (corner & 1) ? 0.5f : -0.5f;
                c[(axis + 2) % 3] = (corner & 2) ? 0.5f : -0.5f;
                p.emplace_back(c[0], c[1], c[2]);
            }
            // Facing out: counter-clockwise seen from outside.
            const uint16_t b = uint16_t(first + (side > 0 ? 1 : 2)), c = uint16_t(first + (side > 0 ? 2 : 1));
            // The two triangles meet along the diagonal from the first corner to the fourth.
            // Exchanging b and c for the negative side turns both over.
            indices.insert(indices.end(), {first, b, uint16_t(first + 3), first, uint16_t(first + 3), c});
        }
    SetGeometry(mesh, p, indices);
}

TEST_F(MeshColliderTest, TheRenderersCubeCollidesAsEightWeldedVertices)
{
    Mesh* cube = NewMesh("Cube");
    MakeFacetedCube(*cube);
    ASSERT_EQ(24u, cube->GetVertexCount());
    GameObject* go = MakeObject("Box");
    MeshCollider* collider = AddMeshCollider(go, cube);
    ASSERT_NE(nullptr, collider->GetShape());
    auto* kit = static_cast<physx::PxTriangleMesh*>(KitMeshOf(*collider));
    ASSERT_NE(nullptr, kit);
    // Three faces meet at each corner of a cube, so 24 vertices weld to 24 / 3 = 8. The triangles
    // are not merged: 6 faces of 2 make 12.
    EXPECT_EQ(8u, kit->getNbVertices());
    EXPECT_EQ(12u, kit->getNbTriangles());
    // A ray from 5 units out along each axis meets the face at +-0.5.
    PhysXRaycast raycast;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f})
        {
            SCOPED_TRACE(testing::Message() << "axis " << axis << " side " << sign);
            Vector3f origin(0, 0, 0), dir(0, 0, 0);
            // The start lies on one side of the cube and the direction points back at it, so the
            // distance is 5 - 0.5 = 4.5. A face wound the wrong way, or lost in welding, would
            // show up as a miss on its own side.
            origin[axis] = 5 * sign;
            dir[axis] = -sign;
            RaycastHit hit{};
            ASSERT_TRUE(raycast.Raycast(origin, dir, hit, 100.0f, -1, kQueryTriggerUseGlobal));
            EXPECT_EQ(collider, hit.collider);
            EXPECT_NEAR(4.5f, hit.distance, 1e-5f);
            EXPECT_NEAR(0.5f * sign, hit.point[axis], 1e-5f);
        }
}

TEST_F(MeshColliderTest, AMeshPastTheWeldingLimitCollidesUnweldedAndSaysSoOnce)
{
    // 70,000 vertices as stored data may hold them (scripts cannot set more than 65,000), every one
    // at a position of its own but the last 4,464, copies of the first: welded with 16-bit
    // entries they would wrap onto the first ones.
    Mesh* mesh = NewMesh("Huge");
    // Starts from a tiny mesh without indices. SetVertexCount then enlarges the vertex data with
    // positions only, which are filled in directly below.
    SetGeometry(*mesh, {{0, 0, 0}, {1, 0, 0}}, {});
    mesh->SetVertexCount(70000, 1u << kShaderChannelVertex);
    ASSERT_EQ(70000u, mesh->GetVertexCount());
    uint32_t stride = 0;
    uint8_t* p = mesh->GetWritableSharedData().vertexData.GetChannelDataPointer(kShaderChannelVertex, 0, stride);
    ASSERT_NE(nullptr, p);
    // The pointer moves by the channel's stride and not by the size of a position, so the loop
    // does not depend on how the vertex data is laid out.
    for (uint32_t i = 0; i < 70000; ++i, p += stride)
    {
        // Vertices 65536 to 69999 repeat positions 0 to 4463. The positions form a grid 256 wide:
        // k = 257 lies at (1, 0, 1).
        const uint32_t k = i < 65536 ? i : i - 65536;
        const Vector3f at(static_cast<float>(k % 256), 0.0f, static_cast<float>(k / 256));
        std::memcpy(p, &at, sizeof(at));
    }
    const std::vector<uint16_t> triangles = {0, 256, 1, 1, 256, 257};
    // The two triangles cover the grid cell at the origin and face up. They are set last, once the
    // vertices they name exist.
    ASSERT_TRUE(mesh->SetIndices(triangles.data(), 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    {
        ConsoleCapture console;
        ASSERT_TRUE(ExtractCollisionData(*mesh, vertices, indices, remap));
        EXPECT_EQ(70000u, vertices.size());
        // An empty remap means that nothing was welded, so the vertices and indices have to come
        // through exactly as they were stored.
        EXPECT_TRUE(remap.empty());
        EXPECT_EQ((std::vector<uint16_t>{0, 256, 1, 1, 256, 257}),
                  std::vector<uint16_t>(indices.begin(), indices.end()));
        EXPECT_EQ(1u, console.Count("Collision mesh is not welded: it has 70000 vertices, more than the 65536"));
        EXPECT_TRUE(console.Contains("Mesh name \"Huge\"")) << console.Text();
        EXPECT_EQ(0u, console.Count("WeldVertices"));
    }
    // A fresh capture replaces the one from the inner block, so the count of zero below covers the
    // collider's own extraction alone.
    ConsoleCapture console;
    GameObject* go = MakeObject("Field");
    MeshCollider* collider = AddMeshCollider(go, mesh);
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_EQ(70000u, static_cast<physx::PxTriangleMesh*>(KitMeshOf(*collider))->getNbVertices());
    EXPECT_EQ(0u, console.Count("Collision mesh is not welded")); // once per mesh
    PhysXRaycast raycast;
    RaycastHit hit{};
    // The field lies at y = 0 and (0.25, 0.25) is within the first triangle, so a ray straight
    // down from y = 3 travels 3.
    ASSERT_TRUE(
        raycast.Raycast(Vector3f(0.25f, 3, 0.25f), Vector3f(0, -1, 0), hit, 100.0f, -1, kQueryTriggerUseGlobal));
    EXPECT_EQ(collider, hit.collider);
    EXPECT_NEAR(3.0f, hit.distance, 1e-5f);
}

TEST_F(MeshColliderTest, DataThatCannotCollideIsRefusedWithTheMeshNamed)
{
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to plain function pointers, which lets the table hold
        // one mesh builder for each case.
        void (*make)(Mesh&);
        const char* message;
    };
    const Case cases[] = {
        {"Quads",
         [](Mesh& m) {
             SetGeometry(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3}, kMeshTopologyQuads);
         },
         "uses unsupported primitive type \"Quads\". Please use either \"TriangleStrip\" or \"Triangles\". Please make "
         "sure you have unchecked \"Keep Quads\""},
        {"Lines",
         [](Mesh& m) {
             SetGeometry(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 1, 2}, kMeshTopologyLines);
         },
         "Submesh 0 uses unsupported primitive type \"Lines\""},
        {"NaN",
         [](Mesh& m) {
             SetGeometry(m, {{0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<float>::quiet_NaN(), 0}}, {0, 1, 2});
         },
         "vertex at index 2 contains a non-finite value"},
        {"PastEnd",
         [](Mesh& m)
         {
             SetGeometry(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
             // The mesh gets its own copy of the data before the write. Writing to the buffer
             // directly goes round SetIndices, so the bad index first meets a check when the
             // collider extracts the data.
             m.UnshareMeshData();
             m.GetWritableSharedData().GetIndices()[1] = 7; // corrupt data, as a damaged file could hold
         },
         "Submesh 0 has an index (7) past the vertex count (3)"},
        {"OutsideIndexBuffer",
         [](Mesh& m)
         {
             SetGeometry(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
             m.UnshareMeshData();
             // The submesh now claims 3000 indices while the buffer holds 3. Extraction has to
             // notice this before it reads any of them.
             m.GetWritableSharedData().subMeshes[0].indexCount = 3000;
         },
         "Submesh 0 has indices outside the index buffer"},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = NewMesh(c.name);
        c.make(*mesh);
        // The capture starts after the mesh is built, so a message found here comes from making
        // the collider and not from preparing the data.
        ConsoleCapture console;
        MeshCollider* collider = AddMeshCollider(MakeObject(c.name), mesh);
        EXPECT_EQ(nullptr, collider->GetShape()) << c.name;
        EXPECT_TRUE(console.Contains(c.message)) << c.name << ": " << console.Text();
        EXPECT_TRUE(console.Contains(std::string("Mesh name \"") + c.name + "\"")) << c.name;
    }

    Mesh* empty = NewMesh("Empty");
    ConsoleCapture console;
    // A mesh that never got geometry fails earlier than the cases above and has a message of its
    // own.
    EXPECT_EQ(nullptr, AddMeshCollider(MakeObject("Empty"), empty)->GetShape());
    EXPECT_TRUE(console.Contains("MeshCollider cannot use a mesh without triangles. Mesh asset path \"\" Mesh name "
                                 "\"Empty\""))
        << console.Text();
}

TEST_F(MeshColliderTest, RaysHitTheTriangleTheBruteForceReferenceNames)
{
    Mesh* terrain = NewMesh("Terrain");
    MakeTerrain(*terrain, 40, 25);
    // 40 * 25 quads of two triangles each.
    ASSERT_EQ(2000u, terrain->GetIndexCount() / 3);
    GameObject* ground = MakeObject("Ground", nullptr, Vector3f(-20, -1, -12));
    // Position, rotation and uniform scale are all different from the identity, so agreement with
    // the reference shows that the hits come back in world space. None of them prevents the use of
    // the shared kit mesh.
    ground->QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0.4f, 0)));
    ground->QueryTransform()->SetLocalScale(Vector3f(1.25f, 1.25f, 1.25f));
    MeshCollider* collider = AddMeshCollider(ground, terrain);
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_TRUE(collider->UsesSharedKitMesh());

    const std::vector<Vector3f> world = WorldVertices(*terrain, *ground->QueryTransform());
    const std::vector<uint16_t> indices = MeshIndices(*terrain);
    PhysXRaycast raycast;
    // A fixed seed repeats the same rays in every run of a build, so the ray number in a failure
    // message can be looked up.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-14, 14), tilt(-0.3f, 0.3f);
    int hits = 0;
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f origin(spread(random), 10, spread(random));
        const Vector3f dir = Normalize(Vector3f(tilt(random), -1, tilt(random)));
        float expectedT = 0;
        const int expected = BruteForceRay(world, indices, origin, dir, expectedT);
        RaycastHit hit{};
        const bool found = raycast.Raycast(origin, dir, hit, 100.0f, -1, kQueryTriggerUseGlobal);
        // Misses have to agree too: a kit hit where the reference finds nothing is as wrong as the
        // reverse.
        ASSERT_EQ(expected >= 0, found) << "ray " << i;
        if (!found)
            continue;
        ++hits;
        // The face index must name a triangle of the source mesh, so any reordering done by
        // cooking has to be mapped back.
        EXPECT_EQ(expected, hit.faceIndex) << "ray " << i;
        EXPECT_NEAR(expectedT, hit.distance, 1e-3f) << "ray " << i;
        EXPECT_EQ(collider, hit.collider);
    }
    // Keeps the test from passing on a set of rays that nearly all miss, in which case little
    // would have been compared.
    EXPECT_GT(hits, 50);

    // The convex form: a hull of a convex mesh answers the distance of its nearest triangle.
    Mesh* sphere = NewMesh("Sphere");
    MakeSphere(*sphere, 2.0f, 8, 12);
    GameObject* ball = MakeObject("Ball", nullptr, Vector3f(0, 30, 0));
    ball->QueryTransform()->SetLocalScale(Vector3f(1.5f, 1.5f, 1.5f));
    MeshCollider* hull = AddMeshCollider(ball, sphere, true);
    ASSERT_NE(nullptr, hull->GetShape());
    const std::vector<Vector3f> ballWorld = WorldVertices(*sphere, *ball->QueryTransform());
    const std::vector<uint16_t> ballIndices = MeshIndices(*sphere);
    for (int i = 0; i < 50; ++i)
    {
        // The factor narrows the spread to 14 * 0.15 = 2.1 on x and z, because every ray here is
        // required to hit a ball of radius 2 * 1.5 = 3.
        const Vector3f origin(spread(random) * 0.15f, 40, spread(random) * 0.15f);
        const Vector3f dir(0, -1, 0);
        float expectedT = 0;
        ASSERT_GE(BruteForceRay(ballWorld, ballIndices, origin, dir, expectedT), 0);
        RaycastHit hit{};
        ASSERT_TRUE(raycast.Raycast(origin, dir, hit, 100.0f, -1, kQueryTriggerUseGlobal));
        EXPECT_EQ(hull, hit.collider);
        EXPECT_NEAR(expectedT, hit.distance, 2e-3f) << "ray " << i;
    }
}

TEST_F(MeshColliderTest, UniformScaleSharesOneCookingAndSkewBakesAPrivateCopy)
{
    Mesh* mesh = NewMesh();
    MakeBox(*mesh, Vector3f(1, 1, 1));
    GameObject* a = MakeObject("A", nullptr, Vector3f(0, 0, 0));
    a->QueryTransform()->SetLocalScale(Vector3f(2, 2, 2));
    GameObject* b = MakeObject("B", nullptr, Vector3f(10, 0, 0));
    MeshCollider* first = AddMeshCollider(a, mesh);
    MeshCollider* second = AddMeshCollider(b, mesh);
    // The colliders have scales 2 and 1. Scale is held by each shape's geometry and not by the
    // cooked vertices, so one kit mesh serves both.
    EXPECT_EQ(1, module.cookings.load()) << "one cooking for both colliders";
    ASSERT_NE(nullptr, KitMeshOf(*first));
    EXPECT_EQ(KitMeshOf(*first), KitMeshOf(*second));
    EXPECT_EQ(KitMeshOf(*first), mesh->GetCollisionMeshData().GetTriangleMesh(*mesh));
    physx::PxTriangleMeshGeometry geometry;
    ASSERT_TRUE(first->GetShape()->getTriangleMeshGeometry(geometry));
    EXPECT_EQ(physx::PxVec3(2, 2, 2), geometry.scale.scale);

    // Non-uniform scale under a rotated parent cannot be a mesh scale.
    GameObject* parent = MakeObject("Parent", nullptr, Vector3f(0, 10, 0));
    parent->QueryTransform()->SetLocalScale(Vector3f(1, 3, 1));
    GameObject* child = MakeObject("Child", parent);
    child->QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, 0.6f)));
    MeshCollider* skewed = AddMeshCollider(child, mesh);
    EXPECT_EQ(1, module.cookings.load()) << "a private copy leaves the shared cache alone";
    EXPECT_FALSE(skewed->UsesSharedKitMesh());
    // The kit mesh exists although the count did not rise, so a private bake does not go through
    // the module's CreateKitMesh.
    ASSERT_NE(nullptr, KitMeshOf(*skewed));
    EXPECT_NE(KitMeshOf(*first), KitMeshOf(*skewed));
    // Its private mesh holds the scale: its bounds are the skewed box, not the unit one.
    ASSERT_TRUE(skewed->GetShape()->getTriangleMeshGeometry(geometry));
    EXPECT_EQ(physx::PxVec3(1, 1, 1), geometry.scale.scale);
    // Turned about z by any angle, a box of half extent 1 reaches at most 1.414 on y. A bound over
    // 1.5 therefore shows that the parent's factor of 3 went into the vertices.
    EXPECT_GT(geometry.triangleMesh->getLocalBounds().maximum.y, 1.5f);

    // A non-readable mesh cannot be baked: a new collider gets no shape, a rescaled one keeps its own.
    mesh->SetIsReadable(false);
    {
        ConsoleCapture console;
        GameObject* other = MakeObject("Other", parent);
        other->QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, 0.6f)));
        EXPECT_EQ(nullptr, AddMeshCollider(other, mesh)->GetShape());
        EXPECT_TRUE(console.Contains("requires the mesh to be marked as readable"));
        // The pointer is remembered before the change of scale. That change needs a new bake,
        // which is refused, and the old shape must stay instead of vanishing.
        physx::PxRefCounted* kept = KitMeshOf(*skewed);
        child->QueryTransform()->SetLocalScale(Vector3f(1, 1, 2));
        EXPECT_TRUE(console.Contains("Setting scale failed, ignoring request.")) << console.Text();
        EXPECT_EQ(kept, KitMeshOf(*skewed));
    }
    // Readable again, because the mirrored and the inflated colliders below need bakes of their
    // own.
    mesh->SetIsReadable(true);

    // An odd number of negative axes in a skewed scale cooks the triangles turned over.
    GameObject* mirrored = MakeObject("Mirrored", parent);
    mirrored->QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, 0.6f)));
    mirrored->QueryTransform()->SetLocalScale(Vector3f(-1, 1, 1));
    MeshCollider* flipped = AddMeshCollider(mirrored, mesh);
    ASSERT_FALSE(flipped->UsesSharedKitMesh());
    ASSERT_TRUE(flipped->GetShape()->getTriangleMeshGeometry(geometry));
    {
        // Every cooked triangle still faces away from the box's centre.
        const physx::PxTriangleMesh& cooked = *geometry.triangleMesh;
        const physx::PxU32* t = static_cast<const physx::PxU32*>(cooked.getTriangles());
        for (physx::PxU32 i = 0; i < cooked.getNbTriangles(); ++i)
        {
            const physx::PxVec3 a = cooked.getVertices()[t[3 * i]], b = cooked.getVertices()[t[3 * i + 1]],
                                c = cooked.getVertices()[t[3 * i + 2]];
            // The box is centred on the origin, so a + b + c points from the centre towards the
            // triangle, and a positive product means that the normal points outward. A negative
            // scale on one axis reverses the winding; without turning the triangles over the
            // product would be negative.
            EXPECT_GT((b - a).cross(c - a).dot(a + b + c), 0.0f) << "triangle " << i;
        }
    }

    // Scaling a shared collider uniformly keeps the shared mesh; inflating a convex one bakes.
    a->QueryTransform()->SetLocalScale(Vector3f(3, 3, 3));
    ASSERT_TRUE(first->GetShape()->getTriangleMeshGeometry(geometry));
    EXPECT_EQ(physx::PxVec3(3, 3, 3), geometry.scale.scale);
    EXPECT_EQ(1, module.cookings.load());
    // Inflation on its own changes nothing about sharing a triangle mesh. Once the collider is
    // convex as well, the hull depends on this collider's skin width, so it can no longer come
    // from the shared cache.
    second->SetInflateMesh(true);
    second->SetConvex(true);
    EXPECT_FALSE(second->UsesSharedKitMesh());
    const auto hullReach = [&]
    {
        physx::PxConvexMeshGeometry hull;
        return second->GetShape()->getConvexMeshGeometry(hull) ? hull.convexMesh->getLocalBounds().maximum.x : 0.0f;
    };
    // The box reaches 1 and inflation pushes it out by the skin width: 1 + 0.01 here, and 1 + 0.2
    // = 1.2 after the change below.
    EXPECT_NEAR(1.01f, hullReach(), 1e-3f) << "inflated by the default skin width";
    second->SetSkinWidth(0.2f);
    EXPECT_NEAR(1.2f, hullReach(), 1e-3f) << "a new skin width re-bakes an inflated hull";
    physx::PxRefCounted* shared = KitMeshOf(*first);
    first->SetSkinWidth(0.3f);
    EXPECT_EQ(shared, KitMeshOf(*first)) << "a non-convex collider ignores its skin width";
    EXPECT_TRUE(first->UsesSharedKitMesh());
    // A negative width is raised to the smallest one accepted, 1e-20, so the stored value stays
    // above zero.
    first->SetSkinWidth(-5.0f);
    EXPECT_EQ(1e-20f, first->GetSkinWidth());
}

TEST_F(MeshColliderTest, ModifyRecooksAtTheNextUseAndDeleteDropsTheShape)
{
    Mesh* mesh = NewMesh();
    MakeBox(*mesh, Vector3f(1, 1, 1));
    MeshCollider* collider = AddMeshCollider(MakeObject("Box"), mesh);
    physx::PxRefCounted* before = KitMeshOf(*collider);
    ASSERT_NE(nullptr, before);
    EXPECT_FALSE(collider->IsMeshDirty());

    // Builds a larger box in the same mesh object. Two marks are expected: one on the collider,
    // and one on the mesh's cached collision data.
    MakeBox(*mesh, Vector3f(2, 2, 2));
    EXPECT_TRUE(collider->IsMeshDirty()) << "\"OnDidModifyMesh\" reached the collider";
    EXPECT_TRUE(mesh->GetCollisionMeshData().IsModified());
    // Read after the modification, so the comparison covers only what assigning the mesh again
    // does.
    const int cookings = module.cookings.load();
    collider->SetSharedMesh(PPtr<Mesh>(mesh));
    EXPECT_EQ(cookings, module.cookings.load()) << "the stale cache is not cooked again";
    EXPECT_FALSE(collider->IsMeshDirty());
    EXPECT_FALSE(collider->UsesSharedKitMesh()) << "the stale cache is not used";
    physx::PxTriangleMeshGeometry geometry;
    ASSERT_TRUE(collider->GetShape()->getTriangleMeshGeometry(geometry));
    // The new half extent of 2 shows that the shape was made from the current vertices and not
    // from the cooked box of half extent 1.
    EXPECT_NEAR(2.0f, geometry.triangleMesh->getLocalBounds().maximum.x, 1e-5f);

    // The collider must let go of the kit mesh while the asset is being destroyed; its own
    // reference to the mesh leads nowhere afterwards.
    DestroySingleObject(mesh);
    EXPECT_EQ(nullptr, collider->GetShape()) << "\"OnDidModifyMeshDelete\" dropped the shape";
    // Later transform changes try again and find no mesh (ASan watches for the freed kit mesh).
    collider->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(nullptr, collider->GetShape());
}

TEST_F(MeshColliderTest, AMeshDestroyedDuringAStepLivesUntilTheResultsAreFetched)
{
    Mesh* mesh = NewMesh();
    MakeBox(*mesh, Vector3f(1, 1, 1));
    GameObject* bodyObject = MakeObject("Falling", nullptr, Vector3f(0, 1.2f, 0));
    Add<Rigidbody>(bodyObject);
    // The same asset is used as a hull on the falling body and as a triangle mesh on the ground,
    // so destroying it takes both kit forms away at once.
    AddMeshCollider(bodyObject, mesh, true);
    MeshCollider* ground = AddMeshCollider(MakeObject("Ground", nullptr, Vector3f(0, -1, 0)), mesh);
    ASSERT_NE(nullptr, ground->GetShape());
    physx::PxRefCounted* kitMesh = KitMeshOf(*ground);
    kitMesh->acquireReference(); // the test's own, to watch the count
    // Only simulate is called, without fetching, so the step is still open when the mesh is
    // destroyed below.
    Scene().simulate(0.02f);
    {
        ConsoleCapture console; // the kit reports removals made during a step
        DestroySingleObject(mesh);
        // One reference is the test's own. Anything above that shows that the kit mesh is still
        // held by others until the step ends.
        EXPECT_GT(kitMesh->getReferenceCount(), 1u) << "the running step still holds the mesh";
        Scene().fetchResults(true);
    }
    EXPECT_EQ(1u, kitMesh->getReferenceCount()) << "only the test's reference is left";
    kitMesh->release();
    // One more step confirms that the scene still runs after the shapes and the mesh have gone.
    Step(0.02f);
}

TEST_F(MeshColliderTest, ABoxDroppedOntoAConvexMeshComesToRest)
{
    Mesh* slab = NewMesh("Slab");
    MakeBox(*slab, Vector3f(4, 0.25f, 4));
    MeshCollider* ground = AddMeshCollider(MakeObject("Ground"), slab, true);
    ASSERT_NE(nullptr, ground->GetShape());
    // Placed off the slab's centre on x and z, well inside its half width of 4, so the box lands
    // on the flat top and away from any edge.
    GameObject* boxObject = MakeObject("Box", nullptr, Vector3f(0.3f, 2.0f, -0.2f));
    Rigidbody* body = Add<Rigidbody>(boxObject);
    Add<BoxCollider>(boxObject);
    ASSERT_NE(nullptr, body->GetActor());
    // 200 steps of 0.02 make 4 seconds of simulated time for the fall and for settling.
    for (int i = 0; i < 200; ++i)
        Step(0.02f);
    const physx::PxTransform pose = body->GetActor()->getGlobalPose();
    // At rest the box's centre is the slab's half height plus the box's own: 0.25 + 0.5 = 0.75.
    // The speed check rules out a box that is merely passing through that height.
    EXPECT_NEAR(0.75f, pose.p.y, 0.03f);
    EXPECT_LT(body->GetActor()->getLinearVelocity().magnitude(), 0.05f);
}

TEST_F(MeshColliderTest, NonConvexMisuseGetsNoShapeAndOneDeferredError)
{
    Mesh* mesh = NewMesh("Rock");
    MakeBox(*mesh, Vector3f(1, 1, 1));
    GameObject* go = MakeObject("Dynamic");
    Rigidbody* body = Add<Rigidbody>(go);
    MeshCollider* collider = AddMeshCollider(go, mesh);
    EXPECT_EQ(nullptr, collider->GetShape());
    // The error is not written at once: it is queued while the collider is made and appears when
    // the manager simulates.
    ASSERT_NE(nullptr, collider->GetQueuedMessage());
    {
        ConsoleCapture console;
        // Goes through the manager and not the fixture's Step, which drives the kit's scene
        // directly and would leave the queued message unwritten.
        manager->Simulate(0.02f);
        EXPECT_EQ(1u, console.Count("Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported"));
        EXPECT_TRUE(console.Contains("Scene hierarchy path \"Dynamic\", Mesh asset path \"\" Mesh name \"Rock\""))
            << console.Text();
    }
    // A kinematic body may carry a triangle mesh. Assigning the mesh again makes the collider try
    // once more, and this time a shape is expected.
    body->SetIsKinematic(true);
    collider->SetSharedMesh(PPtr<Mesh>(mesh));
    collider->SetConvex(false);
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_EQ(physx::PxGeometryType::eTRIANGLEMESH, collider->GetShape()->getGeometryType());

    ConsoleCapture console;
    collider->SetIsTrigger(true);
    EXPECT_TRUE(console.Contains("Triggers on concave MeshColliders are not supported"));
    // The request is refused as a whole: the flag stays off, so the component and its shape do not
    // disagree.
    EXPECT_FALSE(collider->GetIsTrigger());
}

// The unused-asset collector follows a mesh collider through its reference walk: game object,
// material and mesh.

TEST_F(MeshColliderTest, TheReferenceWalkNamesTheMeshForTheUnusedAssetCollector)
{
    Mesh* mesh = NewMesh();
    MakeBox(*mesh, Vector3f(1, 1, 1));
    MeshCollider* collider = AddMeshCollider(MakeObject("Walked"), mesh);
    ReferenceRecorder recorder;
    PPtrRemapper remapper(recorder, 0, false);
    // The walk passes each reference of the collider to the recorder. A mesh missing from this
    // list would look unused to the collector even though a collider needs it.
    collider->TransferPPtrRemapper(remapper);
    EXPECT_NE(recorder.seen.end(), std::find(recorder.seen.begin(), recorder.seen.end(), mesh->GetInstanceID()));
    EXPECT_NE(recorder.seen.end(),
              std::find(recorder.seen.begin(), recorder.seen.end(), collider->GetGameObject().GetInstanceID()));
}

TEST_F(MeshColliderTest, StoredFormRoundTripsAndTheModuleDescribesTheCollider)
{
    Mesh* mesh = NewMesh();
    MakeBox(*mesh, Vector3f(1, 1, 1));
    MeshCollider* collider = AddMeshCollider(MakeObject("Stored", nullptr, Vector3f(1, 2, 3)), mesh, true);
    collider->SetInflateMesh(true);
    collider->SetSkinWidth(0.25f);
    const std::vector<uint8_t> bytes = WriteStoredForm(*collider);
    const TypeTree tree = StoredTypeTree(*collider, "MeshCollider");
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
    {
        // Both fields are changed before every read, so the checks can pass only if the stored
        // bytes bring the old values back. 0.25 has an exact binary form, which allows the
        // comparison without a tolerance.
        collider->SetInflateMesh(false);
        collider->SetSkinWidth(0.5f);
        ReadStoredForm(bytes, *collider, kind, &tree);
        EXPECT_TRUE(collider->GetConvex());
        EXPECT_TRUE(collider->GetInflateMesh());
        EXPECT_EQ(0.25f, collider->GetSkinWidth());
        EXPECT_EQ(mesh->GetInstanceID(), collider->GetSharedMesh().GetInstanceID());
    }

    ColliderDescription description;
    ASSERT_TRUE(module.DescribeCollider(*collider, description));
    EXPECT_EQ(0, description.kind);
    EXPECT_EQ(mesh, description.mesh);
    // The description's centre is the object's position in the world.
    EXPECT_EQ(Vector3f(1, 2, 3), description.center);
    EXPECT_EQ(mesh->GetInstanceID(), module.GetMeshColliderMesh(*collider));

    dynamic_array<uint8_t> cooked(kMemTempAlloc);
    // Cooks to bytes and builds a kit mesh from them; the box's 12 triangles have to survive the
    // trip. The result belongs to the test, which releases it.
    ASSERT_TRUE(module.CookMeshToBytes(*mesh, false, false, false, cooked));
    physx::PxTriangleMesh* baked = static_cast<physx::PxTriangleMesh*>(
        module.CreateMeshFromBakedData(false, cooked.data(), static_cast<uint32_t>(cooked.size())));
    ASSERT_NE(nullptr, baked);
    EXPECT_EQ(12u, baked->getNbTriangles());
    baked->release();
}

// Cooking runs on any thread (the loading thread prepares meshes while the main thread cooks for
// colliders): the shared cooking parameters change and come back under one lock (run under tsan).
TEST_F(MeshColliderTest, CookingFromManyThreadsAtOnce)
{
    // Each thread cooks its own terrain, with widths from 8 to 11, so the private cookings share
    // no mesh. The box made afterwards is the one asset that all the threads ask for.
    std::vector<Mesh*> meshes;
    for (int i = 0; i < 4; ++i)
    {
        meshes.push_back(NewMesh());
        MakeTerrain(*meshes.back(), 8 + i, 6);
    }
    Mesh* shared = NewMesh("Shared");
    MakeBox(*shared, Vector3f(1, 2, 3));
    // Cooking changes the skin width parameter for a time, so its value is noted before any thread
    // starts and compared once all have finished.
    const float skinWidth = GetPhysicsSDK().cooking->getParams().skinWidth;
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 10; ++round)
                {
                    // Threads with even and odd numbers are out of step, so in each round two are
                    // set to cook hulls and two triangle meshes. That mixes different parameter
                    // settings.
                    const bool convex = (round + t) % 2 == 0;
                    // Called directly and not through the module, so these 40 cookings stay out of
                    // the count, which can then show the shared mesh's single one.
                    void* kitMesh = CreateKitMeshFromMesh(*meshes[static_cast<size_t>(t)], convex, convex,
                                                          Matrix4x4f::identity, 0, 0.05f);
                    if (kitMesh == nullptr)
                        continue;
                    ++made;
                    if (convex)
                        static_cast<physx::PxConvexMesh*>(kitMesh)->release();
                    else
                        static_cast<physx::PxTriangleMesh*>(kitMesh)->release();
                    // Every thread asks the same cache. The first to arrive cooks, and the others
                    // must wait for that result or find it there.
                    shared->GetCollisionMeshData().GetTriangleMesh(*shared);
                }
            });
    // All the threads are joined before the results are read and before the locals they hold by
    // reference go away.
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads of 10 rounds. A failed cooking is skipped inside the thread and shows up here as a
    // lower total.
    EXPECT_EQ(40, made.load());
    EXPECT_EQ(1, module.cookings.load()) << "the shared mesh was cooked once";
    EXPECT_EQ(skinWidth, GetPhysicsSDK().cooking->getParams().skinWidth) << "the parameters came back";
}

// Stored baked bytes (the last field of a mesh) become the mesh's cached kit mesh without a
// cooking; damaged bytes are refused by the kit and the mesh cooks on demand instead.
TEST_F(MeshColliderTest, StoredBakedCollisionMeshesFillTheCache)
{
    Mesh* source = NewMesh();
    MakeBox(*source, Vector3f(1, 1, 1));
    dynamic_array<uint8_t> cooked(kMemTempAlloc);
    ASSERT_TRUE(module.CookMeshToBytes(*source, false, false, false, cooked));
    std::vector<uint8_t> stored = WriteStoredForm(*source);
    // Checked first because the next line steps back 8 bytes from the end: two empty arrays, each
    // written as a 4-byte count of zero.
    ASSERT_GE(stored.size(), 8u);
    ASSERT_EQ(std::vector<uint8_t>(8, 0), std::vector<uint8_t>(stored.end() - 8, stored.end()))
        << "both baked arrays are written empty, last";
    const auto withBakedTriangles = [&](const std::vector<uint8_t>& baked)
    {
        // Cuts off the last count only, so the array before it stays empty. A real count, the
        // baked bytes and the padding then take its place.
        std::vector<uint8_t> bytes(stored.begin(), stored.end() - 4);
        const uint32_t count = static_cast<uint32_t>(baked.size());
        // The count is written with its lowest byte first: 300 (0x12C) becomes 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(count >> (8 * i)));
        bytes.insert(bytes.end(), baked.begin(), baked.end());
        // Zeros fill the form up to a multiple of four bytes: a total of 1001 grows to 1004.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return bytes;
    };

    Mesh* loaded = NewMesh("Loaded");
    ReadStoredForm(withBakedTriangles(std::vector<uint8_t>(cooked.begin(), cooked.end())), *loaded,
                   StoredReadKind::Stream);
    // The cache is already filled by the read, before any collider asks for it.
    ASSERT_TRUE(loaded->GetCollisionMeshData().HasTriangleMesh());
    MeshCollider* collider = AddMeshCollider(MakeObject("Baked"), loaded);
    // Still zero although the source was cooked to bytes above, since CookMeshToBytes is not
    // counted. A collider that ignored the stored form would have raised it to 1.
    EXPECT_EQ(0, module.cookings.load()) << "the stored mesh was used";
    EXPECT_EQ(KitMeshOf(*collider), loaded->GetCollisionMeshData().GetTriangleMesh(*loaded));

    std::vector<uint8_t> damaged(cooked.begin(), cooked.end());
    // An exclusive or with a non-zero value always changes the byte, so the copy is sure to differ
    // from the good data in one place near the middle.
    damaged[damaged.size() / 2] ^= 0x5A;
    Mesh* refused = NewMesh("Refused");
    {
        ConsoleCapture console;
        ReadStoredForm(withBakedTriangles(damaged), *refused, StoredReadKind::Stream);
        EXPECT_TRUE(console.Contains("damaged")) << console.Text();
    }
    EXPECT_FALSE(refused->GetCollisionMeshData().HasTriangleMesh());
    // The geometry in the same stored form is intact, so the collider still gets a shape. It takes
    // one cooking, the first that this test counts.
    EXPECT_NE(nullptr, AddMeshCollider(MakeObject("Recooked"), refused)->GetShape());
    EXPECT_EQ(1, module.cookings.load());
}
