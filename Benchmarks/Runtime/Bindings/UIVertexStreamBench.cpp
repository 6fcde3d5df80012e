// CanvasRenderer.SplitUIVertexStreams of 4,000 vertices and CreateUIVertexStream of 6,000 indices
// from managed code (two or one internal calls, the lists checked and written in place), against
// a C++ loop splitting the same UIVertex array into seven plain arrays and one gathering 6,000
// vertices back from them.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Managed/TarvoEngine/UI.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Times a managed split and gather of UI vertices next to a plain C++ peer of each, all on the
// same generated quad mesh. The managed pair share the lists from Lists(), which starts the
// managed runtime on its first call and then keeps them for the whole process. The plain pair
// build their own PlainStreams before timing starts. A gather reads the streams a split wrote, so
// the managed gather runs one split of its own first. Splits count vertices as items and gathers
// count indices.
constexpr int kVertices = 4000;
constexpr int kIndices = 6000;

using TarvoEngine::Color32;
using TarvoEngine::UIVertex;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;
template <typename T> using List = System::Collections::Generic::List<T>;

// The managed lists, kept alive as roots: the vertices and the seven lists they split into, and
// a second vertex list that the gather writes.
struct StreamLists
{
    qv::Ref<List<UIVertex>> vertices, gathered;
    qv::Ref<List<Vector3>> positions, normals;
    qv::Ref<List<Color32>> colors;
    qv::Ref<List<Vector2>> uv0, uv1;
    qv::Ref<List<Vector4>> tangents;
    // The split writes indices, while quadIndices is fixed input for the gather. Keeping them
    // apart stops a split from overwriting the 6,000 quad indices.
    qv::Ref<List<int32_t>> indices, quadIndices;
};

// Positions, colours and uv0 vary with i so that entries differ. The red channel keeps the low
// eight bits of i, so vertex 300 gets 44, and uv0.x runs from 0 to just below 1.
UIVertex MakeVertex(int i)
{
    const float f = static_cast<float>(i);
    return UIVertex{Vector3{f, 2 * f, 0},
                    Vector3{0, 0, -1},
                    Color32{static_cast<uint8_t>(i), 128, 64, 255},
                    Vector2{f / kVertices, 0.5f},
                    Vector2{0, 0},
                    Vector2{0, 0},
                    Vector2{0, 0},
                    Vector4{1, 0, 0, 1}};
}

// Six indices per quad of four vertices: 1,000 quads give 6,000 indices over 4,000 entries.
int32_t QuadIndex(int k)
{
    static const int32_t kCorner[6] = {0, 1, 2, 2, 3, 0};
    // k = 8 is corner 2 of quad 1: 1 * 4 + 2 = 6. For k below kIndices the largest result is 999 *
    // 4 + 3 = 3999, the last of the kVertices entries.
    return (k / 6) * 4 + kCorner[k % 6];
}

StreamLists& Lists()
{
    // The initialiser runs once, on the first call. Both managed benchmarks call Lists() before
    // their timed loop, so the start-up cost stays out of the figures.
    static StreamLists* lists = []
    {
        GetMemoryManager().InitializeMainThread();
        qv::Start();
        qv::RegisterClassLibrary();
        RegisterTarvoEngineAssembly();
        qv::RegisterInternalCalls(&CanvasRendererInternalCalls);
        // The struct holds managed references from native code, so it lives in a root allocation,
        // where the collector can see them, and is not freed here.
        auto* l = static_cast<StreamLists*>(qv::Heap::AllocRoot(sizeof(StreamLists)));
        l->vertices = qv::New<List<UIVertex>>(kVertices);
        for (int i = 0; i < kVertices; ++i)
            l->vertices->Add(MakeVertex(i));
        l->gathered = qv::New<List<UIVertex>>();
        l->positions = qv::New<List<Vector3>>();
        l->normals = qv::New<List<Vector3>>();
        l->colors = qv::New<List<Color32>>();
        l->uv0 = qv::New<List<Vector2>>();
        l->uv1 = qv::New<List<Vector2>>();
        l->tangents = qv::New<List<Vector4>>();
        l->indices = qv::New<List<int32_t>>();
        l->quadIndices = qv::New<List<int32_t>>(kIndices);
        for (int k = 0; k < kIndices; ++k)
            l->quadIndices->Add(QuadIndex(k));
        return l;
    }();
    return *lists;
}

void BM_ManagedSplitUIVertexStreams4000(benchmark::State& state)
{
    StreamLists& l = Lists();
    for (auto _ : state)
    {
        // The streams go in as position, colour, uv0, uv1, normal, tangent, which isn't the field
        // order of UIVertex. uv0 and uv1 have the same type, as do positions and normals, so the
        // compiler would not catch a swap.
        TarvoEngine::CanvasRenderer::SplitUIVertexStreams(l.vertices, l.positions, l.colors, l.uv0, l.uv1, l.normals,
                                                          l.tangents, l.indices);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_ManagedSplitUIVertexStreams4000);

// The seven plain arrays the baselines split into and gather from.
struct PlainStreams
{
    // Sized for the 6,000 indices of the gather. The vertex streams use just their first 4,000
    // entries, in both baselines.
    std::vector<Vector3> positions = std::vector<Vector3>(kIndices), normals = std::vector<Vector3>(kIndices);
    std::vector<Color32> colors = std::vector<Color32>(kIndices);
    std::vector<Vector2> uv0 = std::vector<Vector2>(kIndices), uv1 = std::vector<Vector2>(kIndices);
    std::vector<Vector4> tangents = std::vector<Vector4>(kIndices);
    std::vector<int32_t> indices = std::vector<int32_t>(kIndices);
};

void BM_PlainSplitUIVertexArray4000(benchmark::State& state)
{
    std::vector<UIVertex> vertices;
    for (int i = 0; i < kVertices; ++i)
        vertices.push_back(MakeVertex(i));
    PlainStreams s;
    for (auto _ : state)
    {
        for (int i = 0; i < kVertices; ++i)
        {
            const UIVertex& v = vertices[static_cast<size_t>(i)];
            s.positions[static_cast<size_t>(i)] = v.position;
            s.colors[static_cast<size_t>(i)] = v.color;
            s.uv0[static_cast<size_t>(i)] = v.uv0;
            s.uv1[static_cast<size_t>(i)] = v.uv1;
            s.normals[static_cast<size_t>(i)] = v.normal;
            s.tangents[static_cast<size_t>(i)] = v.tangent;
        }
        for (int i = 0; i < kVertices; ++i)
            s.indices[static_cast<size_t>(i)] = i;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_PlainSplitUIVertexArray4000);

void BM_ManagedCreateUIVertexStream6000(benchmark::State& state)
{
    StreamLists& l = Lists();
    // Fills the streams before timing, so the benchmark also works when a filter leaves the split
    // benchmark out.
    TarvoEngine::CanvasRenderer::SplitUIVertexStreams(l.vertices, l.positions, l.colors, l.uv0, l.uv1, l.normals,
                                                      l.tangents, l.indices);
    for (auto _ : state)
    {
        TarvoEngine::CanvasRenderer::CreateUIVertexStream(l.gathered, l.positions, l.colors, l.uv0, l.uv1, l.normals,
                                                          l.tangents, l.quadIndices);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kIndices);
}
BENCHMARK(BM_ManagedCreateUIVertexStream6000);

void BM_PlainGatherUIVertexArray6000(benchmark::State& state)
{
    PlainStreams s;
    for (int i = 0; i < kVertices; ++i)
    {
        const UIVertex v = MakeVertex(i);
        s.positions[static_cast<size_t>(i)] = v.position;
        s.colors[static_cast<size_t>(i)] = v.color;
        s.uv0[static_cast<size_t>(i)] = v.uv0;
        s.uv1[static_cast<size_t>(i)] = v.uv1;
        s.normals[static_cast<size_t>(i)] = v.normal;
        s.tangents[static_cast<size_t>(i)] = v.tangent;
    }
    for (int k = 0; k < kIndices; ++k)
        s.indices[static_cast<size_t>(k)] = QuadIndex(k);
    std::vector<UIVertex> out(kIndices);
    for (auto _ : state)
    {
        for (int k = 0; k < kIndices; ++k)
        {
            // Corners 0 and 2 occur twice per quad, so six outputs come from four entries: k = 2
            // and k = 3 both read entry 2.
            const size_t e = static_cast<size_t>(s.indices[static_cast<size_t>(k)]);
            // The two zero vectors fill the UV sets that have no stream.
            out[static_cast<size_t>(k)] = UIVertex{s.positions[e], s.normals[e],  s.colors[e],   s.uv0[e],
                                                   s.uv1[e],       Vector2{0, 0}, Vector2{0, 0}, s.tangents[e]};
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kIndices);
}
BENCHMARK(BM_PlainGatherUIVertexArray6000);
} // namespace
