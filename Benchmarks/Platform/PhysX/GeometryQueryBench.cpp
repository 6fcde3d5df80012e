// A ray against a 10k-triangle mesh: through the mesh's tree, through Bullet's tree and callback on
// the same triangles, and by a test of every triangle.
#include "Platform/PhysX/Internal/MeshCooking.h"
#include "Platform/PhysX/PxGeometryQuery.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <cmath>
#include <cstring>
#include <random>

namespace
{
using namespace physx;

// Measures how long the closest hit of a ray takes on one wavy grid mesh. RayScene builds the
// grid, cooks it to bytes, reads those back through the stream here and draws 256 rays. Scene
// hands the one built instance to each benchmark, which walks the rays in a ring, one per
// iteration. The three searches share a reach of 100 units and pass over back faces, so their
// times compare.
struct BenchInput : PxInputStream
{
    const std::vector<PxU8>& bytes;
    size_t position = 0;
    explicit BenchInput(const std::vector<PxU8>& b) : bytes(b) {}
    PxU32 read(void* destination, PxU32 count) override
    {
        // A request past the end gets what is left: with 10 bytes and position 8, asking for 4
        // copies 2, and the next read returns 0. position never passes the size, so the
        // subtraction can't wrap.
        const size_t n = std::min<size_t>(count, bytes.size() - position);
        std::memcpy(destination, bytes.data() + position, n);
        position += n;
        return static_cast<PxU32>(n);
    }
};

struct RayScene
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    PxTriangleMesh mesh;
    std::vector<std::pair<PxVec3, PxVec3>> rays;

    RayScene()
    {
        const int n = 71; // 2 * 71 * 71 = 10082 triangles
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x)
            {
                const PxReal fx = -10.0f + 20.0f * x / n, fz = -10.0f + 20.0f * z / n;
                vertices.emplace_back(fx, std::sin(fx * 0.7f) * std::cos(fz * 0.9f), fz);
            }
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
            {
                // A row holds 72 vertices: the cell at x = 1, z = 2 has a = 145, b = 146, c = 217,
                // d = 218.
                const PxU32 a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                // This winding turns the normals towards +y, so the rays coming down meet front
                // faces; the reverse order would make all three searches cull the mesh.
                indices.insert(indices.end(), {a, c, d, a, d, b});
            }
        PxTriangleMeshDesc desc;
        desc.points = {static_cast<PxU32>(vertices.size()), sizeof(PxVec3), vertices.data()};
        desc.triangles = {static_cast<PxU32>(indices.size() / 3), 3 * sizeof(PxU32), indices.data()};
        std::vector<PxU8> bytes;
        std::string error;
        cooking::CookTriangleMesh(desc, bytes, error);
        BenchInput input(bytes);
        cooking::ReadTriangleMesh(input, mesh, error);
        std::mt19937 random(5);
        // Starts stay 1 unit inside the grid's edge, but a ray can still leave it: from x = 9 with
        // a tilt of 0.5 it is at 11.5 after dropping 5 units, so misses are part of the load.
        std::uniform_real_distribution<PxReal> spread(-9, 9), tilt(-0.5f, 0.5f);
        for (int i = 0; i < 256; ++i)
            rays.emplace_back(PxVec3(spread(random), 5, spread(random)),
                              PxVec3(tilt(random), -1, tilt(random)).getNormalized());
    }
};

const RayScene& Scene()
{
    static const RayScene scene;
    return scene;
}

void BM_RaycastMeshTree(benchmark::State& state)
{
    const RayScene& scene = Scene();
    const PxTriangleMeshGeometry geometry(const_cast<PxTriangleMesh*>(&scene.mesh));
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& ray = scene.rays[i++ % scene.rays.size()];
        PxRaycastHit hit;
        benchmark::DoNotOptimize(PxGeometryQuery::raycast(ray.first, ray.second, geometry, PxTransform(), 100,
                                                          PxHitFlag::eDEFAULT, 1, &hit));
        benchmark::DoNotOptimize(hit.distance);
    }
}
BENCHMARK(BM_RaycastMeshTree);

// Bullet's own ray through its tree over the same triangles: the closest front-facing hit.
void BM_BulletMeshRay(benchmark::State& state)
{
    const RayScene& scene = Scene();
    // Bullet keeps these pointers and copies nothing, so the arrays must outlive the shape. The
    // casts rely on 32-bit indices and on btScalar being float.
    btTriangleIndexVertexArray triangles(
        static_cast<int>(scene.mesh.getNbTriangles()),
        reinterpret_cast<int*>(const_cast<PxU32*>(static_cast<const PxU32*>(scene.mesh.getTriangles()))),
        3 * sizeof(PxU32), static_cast<int>(scene.mesh.getNbVertices()),
        reinterpret_cast<btScalar*>(const_cast<PxVec3*>(scene.mesh.getVertices())), sizeof(PxVec3));
    btBvhTriangleMeshShape tree(&triangles, true);
    struct Closest final : btTriangleRaycastCallback
    {
        Closest(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, kF_FilterBackfaces) {}
        // The returned fraction becomes the new m_hitFraction, so farther triangles drop out and
        // the closest one remains.
        btScalar reportHit(const btVector3&, btScalar fraction, int, int) override { return fraction; }
    };
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& [origin, dir] = scene.rays[i++ % scene.rays.size()];
        const btVector3 from(origin.x, origin.y, origin.z), to = from + btVector3(dir.x, dir.y, dir.z) * 100;
        Closest closest(from, to);
        tree.performRaycast(&closest, from, to);
        benchmark::DoNotOptimize(closest.m_hitFraction);
    }
}
BENCHMARK(BM_BulletMeshRay);

// The same closest one-sided hit by testing every triangle.
void BM_RaycastMeshBruteForce(benchmark::State& state)
{
    const RayScene& scene = Scene();
    const PxVec3* v = scene.mesh.getVertices();
    const PxU32* t = static_cast<const PxU32*>(scene.mesh.getTriangles());
    const PxU32 count = scene.mesh.getNbTriangles();
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& [origin, dir] = scene.rays[i++ % scene.rays.size()];
        PxReal best = 100;
        for (PxU32 k = 0; k < count; ++k)
        {
            const PxVec3 a = v[t[k * 3]], e1 = v[t[k * 3 + 1]] - a, e2 = v[t[k * 3 + 2]] - a;
            const PxVec3 p = dir.cross(e2);
            const PxReal det = e1.dot(p);
            // det is positive when the triangle faces the ray and near zero when they are
            // parallel. This test drops back faces and keeps the division below away from zero.
            if (det <= 1e-12f)
                continue;
            const PxVec3 s = origin - a, q = s.cross(e1);
            // u and w are barycentric coordinates still scaled by det, which spares misses the
            // division: with det 2, u 0.5 and w 1, the sum 1.5 stays under 2, so the point is
            // inside.
            const PxReal u = s.dot(p), w = dir.dot(q);
            if (u < 0 || u > det || w < 0 || u + w > det)
                continue;
            const PxReal d = e2.dot(q) / det;
            if (d >= 0 && d < best)
                best = d;
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_RaycastMeshBruteForce);
} // namespace
