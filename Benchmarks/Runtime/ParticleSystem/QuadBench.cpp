// Camera-facing quads for 100,000 particles: the geometry job's generator against a plain scalar
// loop writing the same four 36-byte vertices per particle (position offset by the camera's axes,
// a normal, the colour and the default UVs), both into one buffer of the same size.
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kQuadParticles = 100000;

// The input of both generators and the buffer they write. The constructor allocates the render
// scratch and the destructor frees it, so pointers into this object, such as those in
// ParticleQuadSource, must not outlive it.
struct QuadBenchData
{
    ParticleArrays p;
    ParticleJobScratch scratch;
    ParticleGeometryJobRecord record;
    // Four vertices of 36 bytes for each particle, 14,400,000 bytes in all. The size is passed in
    // parentheses because braces would be read as a list of elements.
    std::vector<uint8_t> out = std::vector<uint8_t>(kQuadParticles * 4 * 36);
    QuadBenchData()
    {
        p.Resize(kQuadParticles);
        AllocateParticleRenderScratch(scratch, kQuadParticles, false, false, false);
        for (size_t i = 0; i < kQuadParticles; ++i)
        {
            // The axes step through the 97 values at strides 3, 4 and 5. Particle 40 gets x = 2.3,
            // y = 6.3 and z = 0.6, which the next step moves to -19.4.
            for (int a = 0; a < 3; ++a)
                p.position[a][i] = static_cast<float>((i * (a + 3)) % 97) * 0.1f;
            p.position[2][i] -= 20.0f;
            // Angles in radians from 0 to 6, almost a full turn.
            p.rotation[2][i] = static_cast<float>(i % 31) * 0.2f;
            p.agePercent[i] = 50.0f;
            p.randomSeed[i] = static_cast<uint32_t>(i);
            scratch.values.sizes[0][i] = 0.5f;
            scratch.values.colors[i] = ColorRGBA32(255, 0, 0, 255);
        }
        // With all of these the identity, world, camera and particle space coincide, which lets
        // the scalar loop use positions without any transform.
        for (Matrix4x4f* m : {&record.worldToCamera, &record.cameraToWorld, &record.particleToWorld,
                              &record.particleToCamera, &record.systemRotation})
            m->SetIdentity();
        record.depthRow[2] = 1.0f;
        record.maxSizeConstant = 1e6f;
        record.normalBlend = 0.70710677f;
        record.generator.generator = ParticleGenerator::ViewWorldLocal;
    }
    ~QuadBenchData() { FreeParticleRenderScratch(scratch); }
};

void BM_GenerateParticleQuads(benchmark::State& state)
{
    QuadBenchData d;
    ParticleQuadSource source;
    source.arrays = &d.p;
    source.values = &d.scratch.values;
    for (auto _ : state)
    {
        GenerateParticleQuads(d.record, source, d.out.data());
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kQuadParticles));
}
BENCHMARK(BM_GenerateParticleQuads)->Unit(benchmark::kMicrosecond);

void BM_ScalarParticleQuads(benchmark::State& state)
{
    QuadBenchData d;
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Corner n uses entry n of uvs, sx and sy, so the three tables must keep one order: upper
    // left, upper right, lower right, lower left.
    const float sx[4] = {-1, 1, 1, -1}, sy[4] = {1, 1, -1, -1};
    for (auto _ : state)
    {
        // Back to the start of the buffer each iteration, so every pass overwrites the same
        // vertices.
        uint8_t* out = d.out.data();
        for (size_t i = 0; i < kQuadParticles; ++i)
        {
            const float h = d.scratch.values.sizes[0][i] * 0.5f;
            const float s = std::sin(d.p.rotation[2][i]), c = std::cos(d.p.rotation[2][i]);
            uint32_t colour;
            std::memcpy(&colour, &d.scratch.values.colors[i], 4);
            for (int n = 0; n < 4; ++n)
            {
                const float ox = sx[n] * h, oy = sy[n] * h;
                // A positive angle turns the corner clockwise with y up. At size 0.5, h is 0.25:
                // angle 0 leaves corner 0 at (-0.25, 0.25), and a quarter turn takes it to (0.25,
                // 0.25).
                const float v[6] = {d.p.position[0][i] + ox * c + oy * s,
                                    d.p.position[1][i] - ox * s + oy * c,
                                    d.p.position[2][i],
                                    sx[n] * 0.5f,
                                    sy[n] * 0.5f,
                                    0.0f};
                // The vertex layout is 24 bytes of position and normal, 4 of colour at offset 24
                // and 8 of UV at offset 28.
                std::memcpy(out, v, 24);
                std::memcpy(out + 24, &colour, 4);
                std::memcpy(out + 28, uvs[n], 8);
                out += 36;
            }
        }
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kQuadParticles));
}
BENCHMARK(BM_ScalarParticleQuads)->Unit(benchmark::kMicrosecond);
} // namespace
