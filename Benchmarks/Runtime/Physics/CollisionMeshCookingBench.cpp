// Cooking a 10,000-triangle Mesh into a kit triangle mesh (extraction, welding, the kit's tree and
// byte format, the mesh read back) against Bullet building its own tree over the same triangles.
// Figures: release preset, `tarvo_physics_bench`; the pair is in Benchmarks/peers.txt.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Runtime/Physics/PhysicsBenchClasses.h"
#include "Platform/PhysX/PxMeshes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/CollisionMeshCooking.h"
#include "Runtime/Physics/PhysicsClassRegistration.h"
#include "Runtime/Physics/PhysicsSDK.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
// 71 x 71 quads of a rolling height field: 10,082 triangles, 5,184 vertices.
struct CookingModel
{
    CookingModel()
    {
        // Must come first: producing the mesh below needs the engine started and the classes
        // registered.
        StartSceneBenchEngine(&RegisterPhysicsBenchClasses);
        const int n = 71;
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x)
            {
                // The cast makes this a float division, so the grid runs evenly from -10 at x = 0
                // to 10 at x = n.
                const float fx = -10.0f + 20.0f * static_cast<float>(x) / n;
                const float fz = -10.0f + 20.0f * static_cast<float>(z) / n;
                positions.emplace_back(fx, std::sin(fx * 0.7f) * std::cos(fz * 0.9f), fz);
            }
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
            {
                // For x = 2, z = 1 the corners are a = 74, b = 75, c = 146 and d = 147. The last
                // quad ends at d = 5183; a grid of more than 65,536 vertices would wrap in these
                // casts.
                const uint16_t a = static_cast<uint16_t>(z * (n + 1) + x), b = static_cast<uint16_t>(a + 1),
                               c = static_cast<uint16_t>(a + n + 1), d = static_cast<uint16_t>(c + 1);
                // Both triangles share the diagonal a-d and wind the same way, with the cross
                // product of their edges pointing towards +y.
                indices.insert(indices.end(), {a, c, d, a, d, b});
            }
        mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->ResetDefaults();
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                         kMeshIndices16Bit);
        // Bullet is given int indices, so it gets a widened copy of the same triangles in the same
        // order.
        indices32.assign(indices.begin(), indices.end());
    }
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    std::vector<int> indices32;
    Mesh* mesh = nullptr;
};

CookingModel& Model()
{
    // Built on the first call and shared by both benchmarks, outside their timed loops.
    static CookingModel model;
    return model;
}

void BM_CookMeshCollider10k(benchmark::State& state)
{
    CookingModel& model = Model();
    if (GetPhysicsSDK().cooking == nullptr)
    {
        state.SkipWithError("no physics kit");
        return;
    }
    for (auto _ : state)
    {
        auto* kitMesh = static_cast<physx::PxTriangleMesh*>(
            CreateKitMeshFromMesh(*model.mesh, false, false, Matrix4x4f::identity, 0, 0.0f));
        benchmark::DoNotOptimize(kitMesh);
        // The release is timed along with the cooking. A null result skips it, and the iteration
        // still counts.
        if (kitMesh != nullptr)
            kitMesh->release();
    }
}
BENCHMARK(BM_CookMeshCollider10k)->Unit(benchmark::kMillisecond);

// Bullet's quantised tree over the same vertices and triangles (its own cooking).
void BM_BulletBvhBuild10k(benchmark::State& state)
{
    CookingModel& model = Model();
    for (auto _ : state)
    {
        // The array points into the model's vectors instead of copying them, so they must not
        // change while the tree is in use.
        btTriangleIndexVertexArray triangles(static_cast<int>(model.indices32.size() / 3), model.indices32.data(),
                                             3 * sizeof(int), static_cast<int>(model.positions.size()),
                                             &model.positions[0].x, sizeof(Vector3f));
        // The constructor builds the tree itself, as its build flag defaults to true. Declared
        // after the array it reads, the shape is destroyed before it.
        btBvhTriangleMeshShape tree(&triangles, true);
        benchmark::DoNotOptimize(tree.getOptimizedBvh());
    }
}
BENCHMARK(BM_BulletBvhBuild10k)->Unit(benchmark::kMillisecond);
} // namespace
