// One ferrofluid frame on a 65 x 65 grid with two magnets blended (positions 2 and 7, no dominant
// position or combination): the pool's whole Update (the two atlas lookups, the two Perlin terms
// and the lerp per vertex, the mesh reassignment and the normals) against a plain C++ loop doing
// the same on std::vectors (the same pass, the copy into the mesh's arrays and an area-weighted
// normal pass over the triangles), with a counter of the managed bytes a frame allocates. Figures
// (release preset, 3 runs at a load average of 30 on 13 cores): 0.87-0.94 ms against 0.91-1.05 ms,
// ratio 0.8-1.0 (goal 2), no managed bytes a frame.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFerroFluid.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <gc/gc.h>
#include <vector>

namespace FerroFluidBench
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// Counts vertices a side, so there are 64 cells a side, 4,225 vertices and 8,192 triangles. Both
// benchmarks size their data from it, which keeps the two times comparable.
constexpr int kGrid = 65;
constexpr int kAtlas = 64;
constexpr float kDt = 1.0f / 30.0f;
constexpr int kMagnetA = 2, kMagnetB = 7;

// Stands in for the engine's clock, so the pool's Update sees the same step as the plain loop,
// which reads kDt directly.
float FluidBenchDeltaTime()
{
    return kDt;
}

float TexelValue(int i, int channel)
{
    // The modulo keeps the result between 0 and 250/255, a whole number of 255ths that an 8-bit
    // channel can hold. Texel 40, channel 1: 280 + 31 = 311, 311 % 251 = 60, so 60/255.
    return float((i * 7 + channel * 31) % 251) / 255.0f;
}

// Made by NewBenchRecords, where the collector scans them.
struct Pool
{
    qv::Ref<Game::PuzzleItemFerroFluid> pool;
    qv::Ref<TarvoEngine::Texture2D> atlas;
};
Pool* g_Pool = nullptr;

// Builds the scene on the first call only and hands back the same record afterwards. A failed
// build is not retried: the record is still returned, but its pool reference stays null, and the
// caller has to test for that.
Pool& World()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        // Static because Update runs long after this lambda has returned; a plain local would be
        // destroyed at its end.
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_deltaTime)> delta{
            TarvoEngine::icall::Time_get_deltaTime, &FluidBenchDeltaTime};
        // The game bench world registers no texture classes; the atlas is made on the null device
        // when the world has none.
        RegisterTextureClasses();
        if (GetGfxDevicePtr() == nullptr)
        {
            // The global device pointers keep this address after the block ends, hence the static
            // storage.
            static GfxDeviceNull device;
            SetGfxDevice(&device);
            SetRealGfxDevice(&device);
        }
        // Set before the step that may throw, since World dereferences g_Pool even when the build
        // gives up.
        g_Pool = GameBench::NewBenchRecords<Pool>();
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Ferro Pool"));
        qv::Ref<TarvoEngine::Mesh> grid = TarvoEngine::Mesh::Create();
        qv::Ref<qv::Array<Vector3>> v = qv::Array<Vector3>::New(kGrid * kGrid);
        qv::Ref<qv::Array<Vector2>> uv = qv::Array<Vector2>::New(kGrid * kGrid);
        for (int i = 0; i < kGrid * kGrid; ++i)
        {
            // Column and row are divided by 64, not 65, so the last ones land exactly on 1. Vertex
            // 66 is column 1, row 1: uv (1/64, 1/64), position (-0.96875, -0.96875).
            uv->Data()[i] = Vector2{float(i % kGrid) / float(kGrid - 1), float(i / kGrid) / float(kGrid - 1)};
            v->Data()[i] = Vector3{uv->Data()[i].x * 2.0f - 1.0f, uv->Data()[i].y * 2.0f - 1.0f, 0.0f};
        }
        qv::Ref<qv::Array<int32_t>> t = qv::Array<int32_t>::New(6 * (kGrid - 1) * (kGrid - 1));
        int k = 0;
        // Each cell gives two triangles sharing a diagonal; the first cell writes 0, 65, 1 and 1,
        // 65, 66. Both wind the same way, so on the flat grid their cross products point to -z.
        for (int y = 0; y + 1 < kGrid; ++y)
            for (int x = 0; x + 1 < kGrid; ++x)
                for (int corner : {0, kGrid, 1, 1, kGrid, kGrid + 1})
                    t->Data()[k++] = y * kGrid + x + corner;
        grid->set_vertices(v);
        grid->set_uv(uv);
        grid->set_triangles(t);
        go->AddComponent<TarvoEngine::MeshFilter>()->set_sharedMesh(grid);
        try
        {
            g_Pool->atlas =
                TarvoEngine::Texture2D::Create(kAtlas, kAtlas, TarvoEngine::TextureFormat::RGBA32, false, true);
            qv::Ref<qv::Array<TarvoEngine::Color>> c = qv::Array<TarvoEngine::Color>::New(kAtlas * kAtlas);
            for (int i = 0; i < kAtlas * kAtlas; ++i)
                c->Data()[i] =
                    TarvoEngine::Color{TexelValue(i, 0), TexelValue(i, 1), TexelValue(i, 2), TexelValue(i, 3)};
            g_Pool->atlas->SetPixels(c);
            g_Pool->atlas->Apply(false, false);
        }
        catch (System::Exception*)
        {
            return false; // the world cannot make the atlas: the frame is skipped
        }
        qv::Ref<Game::PuzzleItemFerroFluid> pool = go->AddComponent<Game::PuzzleItemFerroFluid>();
        qv::Ref<Game::PuzzleItemFerroFluidShapeSet> set = qv::New<Game::PuzzleItemFerroFluidShapeSet>();
        set->atlas = g_Pool->atlas;
        pool->shapeSets = Game::FerroFluidShapeSets::New(1);
        pool->shapeSets->Data()[0] = set;
        pool->noiseAmountX = 0.3f;
        pool->noiseAmountY = 0.3f;
        pool->Start();
        pool->OnFaceFocusChanged(true);
        // These two positions must agree with the patterns table in BM_PlainFluidLoop65; changing
        // one side alone makes the loops read different texels.
        pool->SetMagnetA(kMagnetA);
        pool->SetMagnetB(kMagnetB);
        // Stored last, so a non-null pool means that the whole setup ran.
        g_Pool->pool = pool;
        return true;
    }();
    (void)built;
    return *g_Pool;
}

void BM_FerroFluidFrame65(benchmark::State& state)
{
    Pool& p = World();
    if (p.pool.IsNull())
    {
        state.SkipWithError("the bench world cannot make the atlas texture");
        return;
    }
    // The collector's running total of bytes allocated, which a collection does not lower. It is
    // read after World(), so the setup's allocations stay out of the figure.
    const size_t before = GC_get_total_bytes();
    int64_t frames = 0;
    for (auto _ : state)
    {
        p.pool->Update();
        ++frames;
    }
    state.counters["managed_bytes_per_frame"] =
        frames > 0 ? double(GC_get_total_bytes() - before) / double(frames) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kGrid * kGrid);
    state.SetLabel("vs BM_PlainFluidLoop65");
}
BENCHMARK(BM_FerroFluidFrame65);

void BM_PlainFluidLoop65(benchmark::State& state)
{
    const int n = kGrid * kGrid;
    const size_t count = static_cast<size_t>(n);
    // vertices carries its heights from one iteration to the next, as the easing needs;
    // meshVertices plays the mesh's own copy.
    std::vector<Vector3> vertices(count), meshVertices(count), normals(count);
    std::vector<Vector2> uvs(count);
    for (int i = 0; i < n; ++i)
    {
        uvs[size_t(i)] = Vector2{float(i % kGrid) / float(kGrid - 1), float(i / kGrid) / float(kGrid - 1)};
        vertices[size_t(i)] = Vector3{uvs[size_t(i)].x * 2.0f - 1.0f, uvs[size_t(i)].y * 2.0f - 1.0f, 0.0f};
    }
    std::vector<int> triangles;
    for (int y = 0; y + 1 < kGrid; ++y)
        for (int x = 0; x + 1 < kGrid; ++x)
            for (int corner : {0, kGrid, 1, 1, kGrid, kGrid + 1})
                triangles.push_back(y * kGrid + x + corner);
    std::vector<float> atlas(size_t(kAtlas) * kAtlas * 4);
    for (int i = 0; i < kAtlas * kAtlas; ++i)
        for (int ch = 0; ch < 4; ++ch)
            atlas[size_t(i) * 4 + size_t(ch)] = TexelValue(i, ch);
    // Position 2: quarter 1 (upper right), red; position 7: quarter 2 (lower left), green.
    const struct
    {
        float u0, v0;
        int channel;
    } patterns[2] = {{0.5f, 0.5f, 0}, {0.0f, 0.0f, 1}};
    // flow comes to 3/30 = 0.1, so each frame closes a tenth of the gap between a vertex's height
    // and its target.
    const float amount = 0.3f * 0.3f, heightScale = 0.2f, flow = std::clamp(3.0f * kDt, 0.0f, 1.0f);
    float noiseTime = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
        {
            Vector3& v = vertices[size_t(i)];
            const Vector2 uv = uvs[size_t(i)];
            float d = 0.0f;
            for (const auto& p : patterns)
            {
                // Halving uv maps the grid onto one quarter of the atlas, and u0 picks which. The
                // clamp matters at the edge: uv.x = 1 with u0 = 0.5 gives 64, one past the last
                // texel, and is held at 63.
                const int x = int(std::fmin(std::fmax(float(kAtlas) * (uv.x * 0.5f + p.u0), 0.0f), kAtlas - 1.0f));
                const int y = int(std::fmin(std::fmax(float(kAtlas) * (uv.y * 0.5f + p.v0), 0.0f), kAtlas - 1.0f));
                d += atlas[size_t(y * kAtlas + x) * 4 + size_t(p.channel)];
            }
            // Advances once a vertex, not once a frame, so a frame moves it by 4,225/30, about
            // 141, and neighbouring vertices sample the noise at different offsets.
            noiseTime += kDt;
            const float n1 = PerlinNoise2D(v.x + noiseTime, 0.0f);
            const float n2 = PerlinNoise2D(0.0f, v.y + noiseTime);
            const float target = n1 * amount + n2 * amount + d * heightScale;
            v.z = v.z + (target - v.z) * flow;
        }
        std::copy(vertices.begin(), vertices.end(), meshVertices.begin());
        // The face loop below only adds, so without this reset the last frame's unit normals would
        // leak into the new sums.
        std::fill(normals.begin(), normals.end(), Vector3{0, 0, 0});
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const Vector3 a = meshVertices[size_t(triangles[t])], b = meshVertices[size_t(triangles[t + 1])],
                          c = meshVertices[size_t(triangles[t + 2])];
            // Left unnormalised on purpose: its length is twice the triangle's area, which is what
            // weights larger faces more in the sum.
            const Vector3 face = Vector3::Cross(b - a, c - a);
            for (size_t j = 0; j < 3; ++j)
                normals[size_t(triangles[t + j])] = normals[size_t(triangles[t + j])] + face;
        }
        for (Vector3& nrm : normals)
            nrm = Vector3::Normalize(nrm);
        // Nothing else reads these results, so the compiler could otherwise drop the work being
        // timed.
        benchmark::DoNotOptimize(normals.data());
        benchmark::DoNotOptimize(meshVertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainFluidLoop65);
} // namespace FerroFluidBench
