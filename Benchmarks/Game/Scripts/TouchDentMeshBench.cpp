// One dent on a 65 x 65 grid (3 units wide, a radius of 0.46: about 300 vertices inside) under a
// fast touch: the whole step (the camera's ray at the collider, the mesh's vertex array read, the
// vertex pass, the write-back and the normals) and its vertex pass alone, against a plain C++ loop
// doing the same pass on std::vector<Vector3>; the mesh read, the write-back and the normals are
// reported beside, with a counter of the managed bytes a step allocates (one vertex array). The
// sink is far below a float step of z, so every step does the same work. Figures (release preset,
// 5 runs at a load average of 16-18 on 13 cores; 293 vertices inside): the pass 7.7-16.7 us against
// 8.0-14.8 us, ratio 0.8-1.3 (goal 2); beside it the read 10.5-13.1 us, the write-back 3.8-5.4 us and
// the normals 111-145 us, the whole step 159-203 us with one vertex array (50.7 kB) a step.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Scripts/Scene/TouchDentMesh.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Settings/TagManager.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <vector>

namespace TouchDentMeshBench
{
using TarvoEngine::Vector3;

constexpr int kGrid = 65;
constexpr float kSize = 3.0f, kZ = 2.0f, kRadius = 0.46f, kFloor = 1.4f;
constexpr float kDt = 1.0f / 30.0f;
constexpr float kWidth = 640.0f, kHeight = 360.0f;
// A speed of 1.5 screens a second; the depth per speed leaves z as it is.
constexpr float kMoved = 0.05f;
constexpr float kDepthPerSpeed = 1e-9f;

float DentBenchDeltaTime()
{
    return kDt;
}
int32_t DentBenchScreenWidth()
{
    return int32_t(kWidth);
}
int32_t DentBenchScreenHeight()
{
    return int32_t(kHeight);
}
class DentBenchScreen final : public ScreenManager
{
  public:
    int GetWidth() const override { return int(kWidth); }
    int GetHeight() const override { return int(kHeight); }
};

Vector3 GridPoint(int i)
{
    const float step = kSize / float(kGrid - 1);
    return Vector3{float(i % kGrid) * step - kSize * 0.5f, float(i / kGrid) * step - kSize * 0.5f, kZ};
}

// Made by NewBenchRecords, where the collector scans them.
struct Dent
{
    qv::Ref<Game::TouchDentMesh> dent;
    qv::Ref<Game::TouchInfo> touch;
    qv::Ref<TarvoEngine::Mesh> mesh;
    qv::Ref<qv::Array<Vector3>> vertices;
};
Dent* g_Dent = nullptr;

Dent& World()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_deltaTime)> delta{
            TarvoEngine::icall::Time_get_deltaTime, &DentBenchDeltaTime};
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_width)> width{
            TarvoEngine::icall::Screen_get_width, &DentBenchScreenWidth};
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_height)> height{
            TarvoEngine::icall::Screen_get_height, &DentBenchScreenHeight};
        InitScreenManager(new DentBenchScreen());
        if (GetManagerByIndexUnchecked(kTagManager) == nullptr)
            SetManagerByIndex(kTagManager, MakeBenchObject<TagManager>());
        if (GetManagerByIndexUnchecked(kPhysicsManager) == nullptr)
        {
            InitializePhysics();
            SetManagerByIndex(kPhysicsManager, MakeBenchObject<PhysicsManager>());
        }
        if (!TarvoEngine::Camera::get_main())
        {
            qv::Ref<TarvoEngine::GameObject> camera = TarvoEngine::GameObject::Create(QV_STR(u"Main Camera"));
            camera->set_tag(QV_STR(u"MainCamera"));
            camera->get_transform()->set_position(Vector3{0, 0, -10});
            camera->AddComponent<TarvoEngine::Camera>();
        }
        g_Dent = GameBench::NewBenchRecords<Dent>();
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Dent Surface"));
        go->get_transform()->set_rotation(TarvoEngine::Quaternion::Euler(0, 180, 0));
        qv::Ref<TarvoEngine::Mesh> grid = TarvoEngine::Mesh::Create();
        qv::Ref<qv::Array<Vector3>> v = qv::Array<Vector3>::New(kGrid * kGrid);
        for (int i = 0; i < kGrid * kGrid; ++i)
            v->Data()[i] = GridPoint(i);
        qv::Ref<qv::Array<int32_t>> t = qv::Array<int32_t>::New(6 * (kGrid - 1) * (kGrid - 1));
        int k = 0;
        for (int y = 0; y + 1 < kGrid; ++y)
            for (int x = 0; x + 1 < kGrid; ++x)
                for (int corner : {0, kGrid, 1, 1, kGrid, kGrid + 1})
                    t->Data()[k++] = y * kGrid + x + corner;
        grid->set_vertices(v);
        grid->set_triangles(t);
        go->AddComponent<TarvoEngine::MeshFilter>()->set_sharedMesh(grid);
        qv::Ref<TarvoEngine::BoxCollider> box = go->AddComponent<TarvoEngine::BoxCollider>();
        box->set_center(Vector3{0, 0, kZ - 0.5f});
        box->set_size(Vector3{kSize, kSize, 1});
        g_Dent->dent = go->AddComponent<Game::TouchDentMesh>();
        g_Dent->dent->radius = kRadius;
        g_Dent->dent->floorZ = kFloor;
        g_Dent->dent->depthPerSpeed = kDepthPerSpeed;
        g_Dent->dent->Start();
        g_Dent->mesh = go->GetComponent<TarvoEngine::MeshFilter>()->get_mesh();
        g_Dent->vertices = g_Dent->mesh->get_vertices();
        qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
        const Vector3 p = TarvoEngine::Camera::get_main()->WorldToScreenPoint(Vector3{0, 0, -kZ});
        touch->pixelPosition = TarvoEngine::Vector2{p.x, p.y};
        touch->position = TarvoEngine::Vector2{0.5f, 0.5f};
        touch->previousPosition = TarvoEngine::Vector2{0.5f - kMoved, 0.5f};
        g_Dent->touch = touch;
        return true;
    }();
    (void)built;
    return *g_Dent;
}

int InsideCount()
{
    int inside = 0;
    for (int i = 0; i < kGrid * kGrid; ++i)
    {
        const Vector3 d = GridPoint(i) - Vector3{0, 0, kZ};
        inside += d.get_sqrMagnitude() < kRadius * kRadius ? 1 : 0;
    }
    return inside;
}

void BM_TouchDentMeshDent65(benchmark::State& state)
{
    Dent& d = World();
    const size_t before = GC_get_total_bytes();
    int64_t steps = 0;
    for (auto _ : state)
    {
        d.dent->OnTouchUpdate(d.touch);
        ++steps;
    }
    state.counters["managed_bytes_per_step"] = steps > 0 ? double(GC_get_total_bytes() - before) / double(steps) : 0.0;
    state.counters["inside"] = InsideCount();
    state.SetItemsProcessed(int64_t(state.iterations()) * kGrid * kGrid);
    state.SetLabel("the whole step");
}
BENCHMARK(BM_TouchDentMeshDent65);

void BM_TouchDentMeshPass65(benchmark::State& state)
{
    Dent& d = World();
    std::vector<float> dwell(size_t(kGrid) * kGrid);
    const float sink = kMoved / kDt * kDepthPerSpeed;
    for (auto _ : state)
    {
        const int32_t last =
            d.dent->SinkVertices(d.vertices->Data(), dwell.data(), kGrid * kGrid, Vector3{0, 0, kZ}, sink, kDt);
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGrid * kGrid);
    state.SetLabel("vs BM_PlainDentLoop65");
}
BENCHMARK(BM_TouchDentMeshPass65);

void BM_PlainDentLoop65(benchmark::State& state)
{
    std::vector<Vector3> vertices(size_t(kGrid) * kGrid);
    std::vector<float> dwell(vertices.size());
    for (int i = 0; i < kGrid * kGrid; ++i)
        vertices[size_t(i)] = GridPoint(i);
    const Vector3 hit{0, 0, kZ};
    const float sink = kMoved / kDt * kDepthPerSpeed;
    for (auto _ : state)
    {
        int last = -1;
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            Vector3& v = vertices[i];
            if (v.z > kFloor && (v - hit).get_sqrMagnitude() < kRadius * kRadius)
            {
                dwell[i] += kDt;
                if (dwell[i] > 0.0f)
                {
                    v.z = std::max(v.z - sink, kFloor);
                    last = int(i);
                }
            }
            else
                dwell[i] = 0.0f;
        }
        benchmark::DoNotOptimize(last);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGrid * kGrid);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainDentLoop65);

void BM_DentMeshRead65(benchmark::State& state)
{
    Dent& d = World();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.mesh->get_vertices());
    state.SetLabel("beside: the vertex array read");
}
BENCHMARK(BM_DentMeshRead65);

void BM_DentMeshWriteBack65(benchmark::State& state)
{
    Dent& d = World();
    for (auto _ : state)
        d.mesh->set_vertices(d.vertices);
    state.SetLabel("beside: the write-back");
}
BENCHMARK(BM_DentMeshWriteBack65);

void BM_DentMeshNormals65(benchmark::State& state)
{
    Dent& d = World();
    for (auto _ : state)
        d.mesh->RecalculateNormals();
    state.SetLabel("beside: the normals");
}
BENCHMARK(BM_DentMeshNormals65);
} // namespace TouchDentMeshBench
