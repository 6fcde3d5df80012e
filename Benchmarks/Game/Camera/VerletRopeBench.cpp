// One frame of a 256-node rope (255 links, 3 passes, the first node on an anchor, gravity): each
// node's transform read and written once, the anchor read once; against a plain C++ loop doing the
// same integration, passes and orientation on std::vector<Vector3> and writing the same poses into
// 256 native transforms, with a counter of the managed bytes a frame allocates. Figures (release
// preset, 5 runs at a load average of 16-18 on 13 cores): 93-99 us against 63-68 us, ratio 1.4-1.5
// (goal 3); 0 managed bytes a frame.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Camera/VerletRope.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <gc/gc.h>
#include <vector>

namespace VerletRopeBench
{
using TarvoEngine::Vector3;

constexpr int kNodes = 256;
constexpr int kIterations = 3;
constexpr float kLength = 0.1f;
constexpr float kDt = 1.0f / 60.0f;
const Vector3 kGravity{0.0f, -9.8f, 0.0f};

// In static storage, which the collector scans.
qv::Ref<Game::VerletRope> g_Rope;

Game::VerletRope& Rope()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Rope"));
        g_Rope = go->AddComponent<Game::VerletRope>();
        g_Rope->set_gravity(kGravity);
        g_Rope->set_iterations(kIterations);
        qv::Ref<TarvoEngine::GameObject> anchor = TarvoEngine::GameObject::Create(QV_STR(u"Anchor"));
        std::vector<qv::Ref<Game::VerletRopeNode>> nodes;
        for (int i = 0; i < kNodes; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> n = TarvoEngine::GameObject::Create(QV_STR(u"Node"));
            n->get_transform()->set_position(Vector3{kLength * float(i), 0.0f, 0.0f});
            nodes.push_back(n->AddComponent<Game::VerletRopeNode>());
            g_Rope->AddNode(nodes.back());
        }
        nodes[0]->anchor = anchor->get_transform();
        for (int i = 1; i < kNodes; ++i)
        {
            qv::Ref<Game::VerletRopeLink> link =
                nodes[size_t(i)]->get_gameObject()->AddComponent<Game::VerletRopeLink>();
            link->Setup(nodes[size_t(i) - 1], nodes[size_t(i)]);
            link->SetLength(kLength);
            g_Rope->AddLink(link);
        }
        return true;
    }();
    (void)built;
    return *g_Rope;
}

void BM_VerletRopeFrame256(benchmark::State& state)
{
    Game::VerletRope& rope = Rope();
    const size_t before = GC_get_total_bytes();
    int64_t frames = 0;
    for (auto _ : state)
    {
        rope.Step(kDt);
        ++frames;
    }
    state.counters["managed_bytes_per_frame"] =
        frames > 0 ? double(GC_get_total_bytes() - before) / double(frames) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
    state.SetLabel("vs BM_PlainRopeLoop256");
}
BENCHMARK(BM_VerletRopeFrame256);

// The rotation whose forward is f and up u, as the engine's look rotation builds it.
Quaternionf PlainLook(Vector3 f, Vector3 u)
{
    const Vector3 z = Vector3::Normalize(f);
    const Vector3 x = Vector3::Normalize(Vector3::Cross(u, z));
    const Vector3 y = Vector3::Cross(z, x);
    const float trace = x.x + y.y + z.z;
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        return Quaternionf((y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s);
    }
    const float s = std::sqrt(1.0f + x.x - y.y - z.z) * 2.0f;
    return Quaternionf(0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s);
}

void BM_PlainRopeLoop256(benchmark::State& state)
{
    // Its own set-up: the table runs each benchmark in a process of its own.
    GameBench::EnsureGameBenchWorld();
    std::vector<Vector3> points(kNodes), previous(kNodes);
    std::vector<::Transform*> transforms(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        points[size_t(i)] = previous[size_t(i)] = Vector3{kLength * float(i), 0.0f, 0.0f};
        transforms[size_t(i)] = CreateGameObject("Plain", {"Transform"}).QueryTransform();
        transforms[size_t(i)]->SetPosition(Vector3f(points[size_t(i)].x, 0.0f, 0.0f));
    }
    ::Transform* anchor = CreateGameObject("Plain Anchor", {"Transform"}).QueryTransform();
    bool sweep = true;
    const float dt2 = kDt * kDt;
    for (auto _ : state)
    {
        for (int i = 0; i < kNodes; ++i)
        {
            const Vector3f t = transforms[size_t(i)]->GetPosition();
            const Vector3 p{t.x, t.y, t.z};
            points[size_t(i)] = p + ((p - previous[size_t(i)]) + kGravity * dt2);
            previous[size_t(i)] = p;
        }
        const Vector3f a = anchor->GetPosition();
        const Vector3 pin{a.x, a.y, a.z};
        points[0] = previous[0] = pin;
        for (int pass = 0; pass < kIterations; ++pass)
        {
            const bool backward = sweep;
            sweep = !sweep;
            for (int k = 0; k < kNodes - 1; ++k)
            {
                const int i = backward ? kNodes - 2 - k : k;
                Vector3& pa = points[size_t(i)];
                Vector3& pb = points[size_t(i) + 1];
                const Vector3 d = Vector3::Normalize(pb - pa);
                const Vector3 m = pa + (pb - pa) * 0.5f;
                pa = m - d * (kLength * 0.5f);
                pb = m + d * (kLength * 0.5f);
            }
            points[0] = previous[0] = pin;
        }
        for (int i = 0; i < kNodes; ++i)
        {
            const Vector3 p = points[size_t(i)];
            transforms[size_t(i)]->SetPosition(Vector3f(p.x, p.y, p.z));
            if (i + 1 == kNodes)
                continue;
            const Vector3 s = points[size_t(i) + 1] - p;
            const Vector3 f = Vector3::Cross(Vector3::get_up(), s);
            if (f.get_sqrMagnitude() > 1e-12f)
                transforms[size_t(i)]->SetRotation(PlainLook(f, Vector3::Cross(s, f)));
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainRopeLoop256);
} // namespace VerletRopeBench
