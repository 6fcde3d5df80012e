// One frame of 200 let-go gravity sliders on a 50-node track network (a ladder of 25 rungs sloping
// down to the right: rails down each side, a rung across each row): GravitySlider::Update each,
// that is gravity and drag, the edge constraint, the speed bound, the step and the clamp, the
// arrival test and, on arrival, the steep-branch edge choice and the bounce; against a plain C++
// loop doing the same vector arithmetic on position, velocity and edge arrays, with a counter of
// the managed bytes a frame allocates. Figures (release preset, the median of 3 repetitions, one
// pinned CPU, load 9-12): 25-26 us against 14 us, ratio 1.8 (goal 2; 29-30 us, ratio 2.0-2.1,
// before an arrival read its links once for both edge choices, kept the chosen edge's direction for
// the bounce and the step's constraint and clamp were inlined; 32-34 us, ratio 2.2-2.3,
// before a position read lost its out-of-line hops: value conversion, transform, a root's walk;
// 47 us, ratio 3.3, before debug crosses were skipped off the editor and a slider standing still
// stopped writing and re-reading its transform; 81-115 us, ratio 5-6, before the sliders and points
// kept their transforms); 0 managed bytes a frame. Most of what is left: the chain of dependent
// loads of a transform read (wrapper, native object, its class, hierarchy, node) and the link
// directions' normalising, which the plain loop does too.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Scripts/PuzzleItems/GravitySlider.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <gc/gc.h>
#include <vector>

namespace
{
using TarvoEngine::Vector3;

constexpr int kNodes = 50, kSliders = 200;
constexpr float kSliderFrame = 1.0f / 60.0f, kGravity = -9.8f, kDrag = 0.1f, kRestitution = 0.5f, kMaxSpeed = 6.0f,
                kArrive = 0.01f, kSteep = -0.7f;

float SliderDeltaTime()
{
    return kSliderFrame;
}

Vector3 NodeAt(int i)
{
    const int row = i / 2;
    return Vector3{float(i % 2) * 2.0f + float(row) * 0.3f, -float(row) * 0.8f, 0};
}
// Down the rail, across the rung, up the rail: the network's links of node i, in list order.
std::vector<int> LinksOf(int i)
{
    std::vector<int> links;
    if (i + 2 < kNodes)
        links.push_back(i + 2);
    links.push_back(i ^ 1);
    if (i >= 2)
        links.push_back(i - 2);
    return links;
}
// Slider k starts halfway down a rail.
int StartNode(int k)
{
    return k % (kNodes - 2);
}

struct Sliders
{
    GameBench::BenchRefVector<Game::GravitySlider> sliders;
};
Sliders* g_Sliders = nullptr;

Sliders& SliderWorld()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_deltaTime)> delta{
            TarvoEngine::icall::Time_get_deltaTime, &SliderDeltaTime};
        g_Sliders = GameBench::NewBenchRecords<Sliders>();
        GameBench::BenchRefVector<Game::TrackNode> nodes;
        for (int i = 0; i < kNodes; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Node"));
            go->get_transform()->set_position(NodeAt(i));
            nodes.push_back(go->AddComponent<Game::TrackNode>());
        }
        for (int i = 0; i < kNodes; ++i)
            for (int j : LinksOf(i))
                nodes[size_t(i)]->Neighbours->Add(nodes[size_t(j)]);
        for (int k = 0; k < kSliders; ++k)
        {
            const int a = StartNode(k);
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Slider"));
            go->get_transform()->set_position((NodeAt(a) + NodeAt(a + 2)) * 0.5f);
            go->AddComponent<Game::TouchReceiver>();
            qv::Ref<Game::GravitySlider> s = go->AddComponent<Game::GravitySlider>();
            s->InitialFrom = nodes[size_t(a)];
            s->InitialTo = nodes[size_t(a + 2)];
            s->gravity = kGravity;
            s->drag = kDrag;
            s->restitution = kRestitution;
            s->maxSpeed = kMaxSpeed;
            s->Start();
            g_Sliders->sliders.push_back(s);
        }
        return true;
    }();
    (void)built;
    return *g_Sliders;
}

void BM_GravitySliderFrame200(benchmark::State& state)
{
    Sliders& world = SliderWorld();
    for (const auto& s : world.sliders)
        s->Update();
    int64_t n = 0;
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        ++n;
        for (const auto& s : world.sliders)
            s->Update();
    }
    state.counters["managed_bytes_per_frame"] = n > 0 ? double(GC_get_total_bytes() - before) / double(n) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kSliders);
    state.SetLabel("vs BM_PlainGravitySliderLoop200");
}
BENCHMARK(BM_GravitySliderFrame200);

// The same steps on arrays: each slider's position, velocity and edge (two node indices), the
// nodes' positions and link lists.
void BM_PlainGravitySliderLoop200(benchmark::State& state)
{
    SliderWorld();
    std::vector<Vector3> nodes(kNodes);
    std::vector<std::vector<int>> links(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        nodes[size_t(i)] = NodeAt(i);
        links[size_t(i)] = LinksOf(i);
    }
    std::vector<Vector3> at(kSliders), velocity(kSliders);
    std::vector<int> from(kSliders), to(kSliders);
    for (int k = 0; k < kSliders; ++k)
    {
        from[size_t(k)] = StartNode(k);
        to[size_t(k)] = StartNode(k) + 2;
        at[size_t(k)] = (nodes[size_t(from[size_t(k)])] + nodes[size_t(to[size_t(k)])]) * 0.5f;
    }
    const auto choose = [&](int k, int node)
    {
        const Vector3 p = nodes[size_t(node)];
        int pick = -1;
        float best = 0.0f;
        for (int j : links[size_t(node)])
        {
            const Vector3 u = (nodes[size_t(j)] - p).get_normalized();
            if (u.y < kSteep)
            {
                pick = j;
                break;
            }
            const float d = Vector3::Dot(u, velocity[size_t(k)]);
            if (pick < 0 || d > best)
            {
                pick = j;
                best = d;
            }
        }
        if (pick >= 0)
        {
            from[size_t(k)] = node;
            to[size_t(k)] = pick;
        }
    };
    for (auto _ : state)
        for (int k = 0; k < kSliders; ++k)
        {
            Vector3& v = velocity[size_t(k)];
            Vector3& p = at[size_t(k)];
            const Vector3 before = p;
            const Vector3 a = nodes[size_t(from[size_t(k)])], b = nodes[size_t(to[size_t(k)])];
            v = v + Vector3::get_up() * (kGravity * kSliderFrame);
            v = v - v * (kDrag * kSliderFrame);
            const Vector3 d = (b - a).get_normalized();
            const float s = Vector3::Dot(v, d);
            const bool atA = (p - a).get_sqrMagnitude() < 1e-8f, atB = (p - b).get_sqrMagnitude() < 1e-8f;
            if (!((s < 0.0f && atA) || (s > 0.0f && atB)))
                v = d * s;
            v = Vector3::ClampMagnitude(v, kMaxSpeed);
            p = p + v * kSliderFrame;
            const float t = Vector3::Dot(d, p - a), length = (b - a).get_magnitude();
            p = t < 0.0f ? a : t > length ? b : a + d * t;
            const float along = Vector3::Dot(d, (p - before).get_normalized());
            const bool nearB = (b - p).get_sqrMagnitude() < kArrive * kArrive;
            const bool nearA = (a - p).get_sqrMagnitude() < kArrive * kArrive;
            const int reached = along > 0.0f ? (nearB   ? to[size_t(k)]
                                                : nearA ? from[size_t(k)]
                                                        : -1)
                                             : (nearA   ? from[size_t(k)]
                                                : nearB ? to[size_t(k)]
                                                        : -1);
            if (reached < 0)
                continue;
            choose(k, reached);
            const Vector3 e = (nodes[size_t(to[size_t(k)])] - nodes[size_t(from[size_t(k)])]).get_normalized();
            const float forward = Vector3::Dot(v, e);
            const Vector3 kept = e * forward;
            v = forward < 0.0f && links[size_t(reached)].size() == 1 ? v * -kRestitution
                                                                     : kept - (v - kept) * kRestitution;
            choose(k, from[size_t(k)]);
        }
    benchmark::DoNotOptimize(at.data());
    state.SetItemsProcessed(int64_t(state.iterations()) * kSliders);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainGravitySliderLoop200);
} // namespace
