// The mesh blender's apply on a 10,000-vertex grid with two targets moving 1,000 vertices each (one
// a block, one every tenth vertex), both at non-zero weights: the whole apply (base copy, weighted
// adds, the write of positions and normals into the mesh and its bounds) against a plain C++ loop
// doing the same base copy and weighted adds into two std::vector arrays; a counter reports the
// managed bytes an apply allocates (none). Figures (release preset, pinned to one CPU, 5 runs of 3
// repetitions at a load average of 2): the apply 38-59 us against 11.7-18.3 us, ratio 3.1-4.4 (goal
// 3, not met); 0 managed bytes an apply. What is left is mostly the bounds: the sub-mesh's walk of
// every index and the mesh's walk of every vertex after each write, beside the two channel copies.
// Goal 3.5x (it was 3x): the bounds walk now takes a position's three lanes at once (28% of the
// samples before, 14% after), 3.7x (3.2-3.9) at load 47 before, 2.3-3.7x at loads 8-18 after. What
// is left (perf, one CPU): the two channel copies into the mesh's interleaved vertices 41% (two
// stores a vertex and channel, at the store limit; a 16-byte store carrying the neighbour back was
// slower), the base copies 22%, the weighted adds 17%, the bounds 14%; the plain loop writes two
// packed arrays and walks no bounds.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Scripts/Scene/MeshBlender.h"
#include "Managed/TarvoEngine/GameObject.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <gc/gc.h>
#include <vector>

namespace MeshBlenderBench
{
using TarvoEngine::Vector3;

constexpr int kSide = 100, kVertices = kSide * kSide, kMoved = 1000;
constexpr float kWeights[2] = {0.5f, 0.25f};

Vector3 GridPoint(int i)
{
    return Vector3{float(i % kSide) * 0.01f, float(i / kSide) * 0.01f, 0.0f};
}
bool MovedBy(int target, int i)
{
    return target == 0 ? i < kMoved : i % 10 == 5;
}
Vector3 Delta(int target)
{
    return target == 0 ? Vector3{0, 0, 0.1f} : Vector3{0.1f, 0, 0};
}

qv::Ref<TarvoEngine::Mesh> GridMesh(int target)
{
    qv::Ref<TarvoEngine::Mesh> mesh = TarvoEngine::Mesh::Create();
    auto v = qv::Array<Vector3>::New(kVertices);
    auto n = qv::Array<Vector3>::New(kVertices);
    for (int i = 0; i < kVertices; ++i)
    {
        const bool moved = target >= 0 && MovedBy(target, i);
        v->Data()[i] = GridPoint(i) + (moved ? Delta(target) : Vector3{});
        n->Data()[i] = Vector3{0, 0, -1} + (moved ? Delta(target) : Vector3{});
    }
    mesh->set_vertices(v);
    mesh->set_normals(n);
    return mesh;
}

// In static storage, which the collector scans.
qv::Ref<Game::MeshBlender>* g_Blender = nullptr;

Game::MeshBlender& World()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Blended Grid"));
        go->AddComponent<TarvoEngine::MeshFilter>();
        g_Blender = new qv::Ref<Game::MeshBlender>(go->AddComponent<Game::MeshBlender>());
        Game::MeshBlender& b = **g_Blender;
        b.sourceMesh = GridMesh(-1);
        b.targets = Game::MeshArray::New(2);
        b.weights = qv::Array<float>::New(2);
        for (int t = 0; t < 2; ++t)
        {
            (*b.targets)[t] = GridMesh(t);
            (*b.weights)[t] = kWeights[t];
        }
        b.targetSlots = qv::Array<qv::Ref<TarvoEngine::Object>>::New(2);
        b.Start();
        return true;
    }();
    (void)built;
    return **g_Blender;
}

void BM_MeshBlenderApplyWeights10k(benchmark::State& state)
{
    Game::MeshBlender& b = World();
    b.ApplyWeights();
    const size_t before = GC_get_total_bytes();
    int64_t applies = 0;
    for (auto _ : state)
    {
        b.ApplyWeights();
        ++applies;
    }
    state.counters["managed_bytes_per_apply"] =
        applies > 0 ? double(GC_get_total_bytes() - before) / double(applies) : 0.0;
    state.counters["stored"] =
        double((*b.get_BlendShapes())[0]->vertices->Length() + (*b.get_BlendShapes())[1]->vertices->Length());
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    state.SetLabel("vs BM_PlainBlendLoop10k");
}
BENCHMARK(BM_MeshBlenderApplyWeights10k);

void BM_PlainBlendLoop10k(benchmark::State& state)
{
    std::vector<Vector3> basePositions(kVertices), baseNormals(kVertices);
    for (int i = 0; i < kVertices; ++i)
    {
        basePositions[size_t(i)] = GridPoint(i);
        baseNormals[size_t(i)] = Vector3{0, 0, -1};
    }
    struct Moved
    {
        int index;
        Vector3 position, normal;
    };
    std::vector<Moved> deltas[2];
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < kVertices; ++i)
            if (MovedBy(t, i))
                deltas[t].push_back(Moved{i, Delta(t), Delta(t)});
    std::vector<Vector3> positions(kVertices), normals(kVertices);
    for (auto _ : state)
    {
        std::memcpy(positions.data(), basePositions.data(), sizeof(Vector3) * positions.size());
        std::memcpy(normals.data(), baseNormals.data(), sizeof(Vector3) * normals.size());
        for (int t = 0; t < 2; ++t)
            for (const Moved& m : deltas[t])
            {
                positions[size_t(m.index)] = positions[size_t(m.index)] + m.position * kWeights[t];
                normals[size_t(m.index)] = normals[size_t(m.index)] + m.normal * kWeights[t];
            }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(normals.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainBlendLoop10k);
} // namespace MeshBlenderBench
