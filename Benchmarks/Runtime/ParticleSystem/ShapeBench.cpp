// The shape module's emission of 100,000 particles on a sphere volume against a plain scalar loop
// making the same draws and the same placement with the library's sin, cos, sqrt and cbrt.
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
constexpr size_t kShapeParticles = 100000;

// Starts each particle at the origin with a speed of 5 along +z. The placement turns the velocity
// outwards, and the plain loop reads its speed from here.
void FillShapeParticles(ParticleArrays& p)
{
    p.Reserve(ParticleArrays::RoundCapacity(kShapeParticles));
    p.Resize(kShapeParticles);
    for (size_t i = 0; i < kShapeParticles; ++i)
        for (int a = 0; a < 3; ++a)
        {
            p.position[a][i] = 0.0f;
            p.velocity[a][i] = a == 2 ? 5.0f : 0.0f;
        }
}

void BM_ShapeEmitSphereVolume(benchmark::State& state)
{
    ParticleArrays p;
    FillShapeParticles(p);
    ShapeModule shape;
    shape.type = static_cast<int32_t>(ShapeType::SphereVolume);
    // Must equal the radius constant in the scalar loop, or the two would fill different spheres.
    shape.radius.value = 2.0f;
    ParticlePlaybackState playback;
    EmissionState emission;
    for (auto _ : state)
    {
        shape.Emit(playback, p, emission, Matrix4x4f::identity, 0, false, kShapeParticles);
        benchmark::DoNotOptimize(p.position[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kShapeParticles));
}

// The peer: one particle at a time, the same generator and draw order.
void BM_ScalarSphereVolume(benchmark::State& state)
{
    ParticleArrays p;
    FillShapeParticles(p);
    RandomGenerator4 random;
    const float radius = 2.0f;
    for (auto _ : state)
    {
        // Each draw yields four floats, so a block takes r1 for its four particles, then r2, then
        // r3. The count is a multiple of 4, so j never runs past the arrays.
        for (size_t block = 0; block < kShapeParticles; block += 4)
        {
            float r1[4], r2[4], r3[4];
            random.NextFloats(r1);
            random.NextFloats(r2);
            random.NextFloats(r3);
            for (size_t j = 0; j < 4; ++j)
            {
                const size_t i = block + j;
                // Even steps in z cover the sphere's surface evenly. r1 = 0.25 gives z = 0.5 and a
                // ring radius q of about 0.866.
                const float z = 1.0f - 2.0f * r1[j];
                const float psi = (1.0f - r2[j]) * 6.2831853f;
                // The cube root spreads the points evenly through the volume rather than crowding
                // the centre. r3 = 0 gives 1, the surface, and r3 near 1 gives about 0.171, so a
                // small core stays empty.
                const float f = std::cbrt(0.005f * r3[j] + (1.0f - r3[j]));
                // The clamp keeps a rounding error from putting a negative number under the root,
                // which would give NaN.
                const float q = std::sqrt(std::fmax(1.0f - z * z, 0.0f));
                const float px = radius * f * q * std::cos(psi), py = radius * f * q * std::sin(psi),
                            pz = radius * f * z;
                const float length = std::sqrt(px * px + py * py + pz * pz);
                const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
                // The old velocity is read before the lines below overwrite it, as only its length
                // is kept.
                const float vx = p.velocity[0][i], vy = p.velocity[1][i], vz = p.velocity[2][i];
                const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
                // Positions are added to, not set, so they wander from one iteration to the next,
                // while the speed stays near 5.
                p.position[0][i] += px;
                p.position[1][i] += py;
                p.position[2][i] += pz;
                p.velocity[0][i] = px * inverse * speed;
                p.velocity[1][i] = py * inverse * speed;
                p.velocity[2][i] = pz * inverse * speed;
            }
        }
        benchmark::DoNotOptimize(p.position[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kShapeParticles));
}
} // namespace

BENCHMARK(BM_ShapeEmitSphereVolume)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScalarSphereVolume)->Unit(benchmark::kMillisecond);
