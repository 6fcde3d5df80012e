// The collision module against six planes (the faces of a cube, facing in) on 100,000 moving
// particles, against a plain loop making the same plane tests and reflections (bounce 1, dampen 0).
// Both move the particles by the same step first, so hits keep happening.
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <benchmark/benchmark.h>

namespace
{
// Fills the same particles for both benchmarks from one fixed sequence, then runs Integrate and a
// collision pass in each iteration. One pass is CollisionModule's Update, which gets its planes
// and settings through the job data; the other is written out in the second benchmark. Positions
// and velocities are not reset between iterations, so each step works on the result of the one
// before.
constexpr size_t kCollisionParticles = 100000;
constexpr float kCollisionStep = 0.02f;

void FillCube(ParticleArrays& p)
{
    p.Reserve(ParticleArrays::RoundCapacity(kCollisionParticles));
    p.Resize(kCollisionParticles);
    uint32_t r = 12345u;
    // Advances r through the reference and keeps its top 24 bits, which a float holds exactly,
    // scaled to at least -1 and below 1: 12582912 / 16777216 = 0.75 becomes 0.5. Positions thus
    // start within 0.9 of the centre on each axis, inside the planes.
    const auto next = [&r]()
    {
        r = r * 1664525u + 1013904223u;
        return static_cast<float>(r >> 8) / 16777216.0f * 2.0f - 1.0f;
    };
    for (size_t i = 0; i < kCollisionParticles; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            p.position[a][i] = next() * 0.9f;
            p.velocity[a][i] = next() * 3.0f;
            p.animatedVelocity[a][i] = 0.0f;
        }
        p.size[0][i] = 0.02f;
        p.agePercent[i] = 0.0f;
        p.invStartLifetime[i] = 1.0f;
        p.randomSeed[i] = static_cast<uint32_t>(i);
    }
}

void CubePlanes(dynamic_array<CollisionPlane>& planes)
{
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // With distance 1, the normal (1, 0, 0) gives the face x = -1, and points inside the cube have
    // a positive Dot(normal, point) + distance.
    for (const Vector3f& n : normals)
        planes.push_back(CollisionPlane{n, 1.0f, 1});
}

void Integrate(ParticleArrays& p)
{
    for (int a = 0; a < 3; ++a)
    {
        float* const position = p.position[a].data();
        const float* const velocity = p.velocity[a].data();
        for (size_t i = 0; i < kCollisionParticles; ++i)
            position[i] += velocity[i] * kCollisionStep;
    }
}

void BM_CollisionModuleSixPlanes(benchmark::State& state)
{
    ParticleArrays p;
    FillCube(p);
    ParticleSystemSettings settings;
    settings.moveWithTransform = 1;
    ParticlePlaybackState playback;
    ParticleUpdateJobData data;
    // The job data holds the addresses of these locals, so they must live as long as the loop uses
    // it.
    data.settings = &settings;
    data.state = &playback;
    CubePlanes(data.collisionPlanes);
    CollisionModule collision;
    collision.enabled = true;
    for (auto _ : state)
    {
        Integrate(p);
        collision.Update(data, p, 0, kCollisionStep);
        benchmark::DoNotOptimize(p.velocity[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCollisionParticles));
}
BENCHMARK(BM_CollisionModuleSixPlanes)->Unit(benchmark::kMicrosecond);

void BM_CollisionPlainLoopSixPlanes(benchmark::State& state)
{
    ParticleArrays p;
    FillCube(p);
    dynamic_array<CollisionPlane> planes(kMemTempAlloc);
    CubePlanes(planes);
    for (auto _ : state)
    {
        Integrate(p);
        for (size_t i = 0; i < kCollisionParticles; ++i)
        {
            const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
            const Vector3f v(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
            const float r = p.size[0][i] * 0.5f;
            for (const CollisionPlane& plane : planes)
            {
                const float d = Dot(plane.normal, position) + plane.distance;
                const float approach = Dot(plane.normal, v);
                // Skips particles farther from the plane than their radius, and those with no
                // motion along the normal, since approach is the divisor below.
                if (d > r || approach == 0.0f)
                    continue;
                // q is the point along v where the centre lies exactly r from the plane; the
                // overshoot past q is then mirrored. For normal (1, 0, 0), x = -1, speed -2 and r
                // = 0.01: d = 0, q.x = -0.99, mirrored.x = -0.98, and the speed becomes 2.
                const Vector3f q = position + v * ((r - d) / approach);
                const Vector3f back = position - q;
                const Vector3f mirrored = q + back - 2.0f * Dot(back, plane.normal) * plane.normal;
                const Vector3f u = v - 2.0f * Dot(v, plane.normal) * plane.normal;
                for (int a = 0; a < 3; ++a)
                {
                    p.position[a][i] = (&mirrored.x)[a];
                    p.velocity[a][i] = (&u.x)[a];
                }
                // At most one plane acts on a particle per step, the first match in list order, so
                // position and v need no rereading after the write.
                break;
            }
        }
        benchmark::DoNotOptimize(p.velocity[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCollisionParticles));
}
BENCHMARK(BM_CollisionPlainLoopSixPlanes)->Unit(benchmark::kMicrosecond);
} // namespace
