// 2D queries. Rays: 1,000 closest-hit casts of 20 units into 2,000 static unit boxes through the
// scripting API's native entry (Physics2DManager::Raycast with the legacy filter: layer mask -5,
// every depth), against Box2D 2.4.1's own b2World::RayCast with a closest-hit callback on the same
// boxes, side by side (aim 1.5x: the engine filters each fixture it meets). Particles: 10,000
// particles in 2,500 records against 500 boxes through IntersectParticles, against a plain loop
// doing the same swept-circle tests (time of impact per particle and overlapping proxy) over the
// same proxy query (aim 2x: the engine also builds a contact and a manifold per hit). Ratios:
// BM_Raycast2D<Engine> / BM_Raycast2D<Box2D> and BM_IntersectParticles2D<Engine> /
// BM_IntersectParticles2D<PlainLoop>. Sanitized builds have no peer; BM_Raycast2D<Solver> (this
// solver's own b2World::RayCast with a closest-hit callback on the same world, the peer's
// algorithm) is the reference every build has.
// Figures (ci preset: sanitized Debug, a loaded machine, medians of 3 over four runs): rays 1.0-1.5
// of the solver's own cast (7.7-12.4 ms per 1,000 rays; the single-hit cast clips at each accepted
// hit), particles 0.8-1.3 of the plain loop. The Box2D ratio needs the release preset.
#include "Benchmarks/Runtime/Physics2D/Physics2DBenchSupport.h"
#include "Benchmarks/Runtime/Physics2D/Solver/Box2DPeer/PeerModule.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Physics2D/Solver/Collision/Distance.h"
#include "Runtime/Physics2D/Solver/Collision/DynamicTree.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/TimeOfImpact.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cfloat>
#include <vector>

namespace
{
constexpr int32_t kParticleColliders = 500;
constexpr int32_t kParticles = 10000;

GameObject& AddBox(float x, float y)
{
    GameObject& go = CreateGameObject("Box", {"Transform", "BenchBoxCollider2D"});
    go.QueryTransform()->SetPosition(Vector3f(x, y, 0.0f));
    go.QueryComponent<BenchBoxCollider2D>()->Recreate(nullptr);
    return go;
}

// The ray field at the origin; the particle field at x = 1000 (out of the rays' reach).
struct QueryScene
{
    std::vector<ParticleSegmentBlock> blocks;

    QueryScene()
    {
        StartPhysics2DBench();
        for (int32_t i = 0; i < peer::kRayBoxes; ++i)
        {
            float x, y;
            peer::RayBoxCenter(i, x, y);
            AddBox(x, y);
        }
        for (int32_t i = 0; i < kParticleColliders; ++i)
            AddBox(1000.0f + 2.0f * static_cast<float>(i % 25), 2.0f * static_cast<float>(i / 25));
        blocks.resize(kParticles / 4);
        for (int32_t i = 0; i < kParticles; ++i)
        {
            ParticleSegmentBlock& b = blocks[static_cast<size_t>(i / 4)];
            const int k = i % 4;
            const uint32_t seed = 0x40000U + 3U * static_cast<uint32_t>(i);
            b.startX[k] = 1000.0f + 50.0f * peer::Unit(seed);
            b.startY[k] = 40.0f * peer::Unit(seed + 1U);
            b.startZ[k] = b.endZ[k] = 0.0f;
            b.endX[k] = b.startX[k] + 0.5f * (peer::Unit(seed + 2U) - 0.5f);
            b.endY[k] = b.startY[k] - 0.5f;
            b.radius[k] = 0.05f;
            b.index[k] = i;
        }
    }
};

QueryScene& Scene()
{
    static QueryScene scene;
    return scene;
}

int32_t CastEngineRays()
{
    ContactFilter2D filter;
    filter.useLayerMask = true;
    filter.layerMask = -5;
    filter.useDepth = true;
    filter.minDepth = -FLT_MAX;
    filter.maxDepth = FLT_MAX;
    Physics2DManager& manager = *GetPhysics2DManager();
    int32_t hits = 0;
    for (int32_t i = 0; i < peer::kRays; ++i)
    {
        const peer::Segment s = peer::RaySegment(i);
        const b2Vec2 from(s.fromX, s.fromY), to(s.toX, s.toY);
        RaycastHit2D hit;
        hits += manager.Raycast(from, (1.0f / peer::kRayLength) * (to - from), filter, &hit, 1, peer::kRayLength);
    }
    return hits;
}

void BM_Raycast2DEngine(benchmark::State& state)
{
    Scene();
    int32_t hits = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hits = CastEngineRays());
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * peer::kRays);
#ifdef TARVO_BOX2D_PEER_PATH
    if (const peer::PeerApi* api = peer::OpenBox2DPeer())
    {
        void* theirs = api->createRayScene();
        const int32_t expected = api->castRays(theirs);
        api->destroyRayScene(theirs);
        if (hits != expected)
            state.SkipWithError("the engine's casts hit other rays than the peer's");
    }
#endif
}

struct ClosestHit2D : b2RayCastCallback
{
    float ReportFixture(b2Fixture*, const b2Vec2&, const b2Vec2&, float fraction) override
    {
        hit = true;
        return fraction;
    }
    bool hit = false;
};

void BM_Raycast2DSolver(benchmark::State& state)
{
    Scene();
    const b2World& world = *GetPhysics2DWorld();
    int32_t hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int32_t i = 0; i < peer::kRays; ++i)
        {
            const peer::Segment s = peer::RaySegment(i);
            ClosestHit2D closest;
            world.RayCast(&closest, b2Vec2(s.fromX, s.fromY), b2Vec2(s.toX, s.toY));
            hits += closest.hit ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * peer::kRays);
}

#ifdef TARVO_BOX2D_PEER_PATH
void BM_Raycast2DBox2D(benchmark::State& state)
{
    const peer::PeerApi* api = peer::OpenBox2DPeer();
    if (api == nullptr)
    {
        state.SkipWithError("the Box2D peer module did not open");
        return;
    }
    void* world = api->createRayScene();
    int32_t hits = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hits = api->castRays(world));
    api->destroyRayScene(world);
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * peer::kRays);
}
#endif

int32_t PlainParticleLoop();

ParticleCollision2DArgs ParticleArgs(dynamic_array<ParticleCollisionHit>& hits)
{
    ParticleCollision2DArgs args;
    args.blocks = Scene().blocks.data();
    args.blockCount = Scene().blocks.size();
    args.particleCount = kParticles;
    args.layerMask = -1;
    args.maxColliders = 1 << 20;
    args.hits = &hits;
    return args;
}

void BM_IntersectParticles2DEngine(benchmark::State& state)
{
    Scene();
    dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
    for (auto _ : state)
    {
        hits.clear();
        ParticleCollision2DArgs args = ParticleArgs(hits);
        GetPhysics2DManager()->IntersectParticles(args);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
    state.SetItemsProcessed(state.iterations() * kParticles);
    if (static_cast<int32_t>(hits.size()) != PlainParticleLoop())
        state.SkipWithError("the engine's particles hit other than the plain loop's");
}

// The baseline: the same proxy query over the particles' bounds, then per particle every overlapping
// proxy's time of impact, keeping the earliest.
struct ProxyList : b2QueryProxyCallback
{
    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        proxies.push_back(proxy);
        return true;
    }
    std::vector<const b2FixtureProxy*> proxies;
};

int32_t PlainParticleLoop()
{
    const std::vector<ParticleSegmentBlock>& blocks = Scene().blocks;
    b2AABB bounds;
    bounds.lowerBound.Set(FLT_MAX, FLT_MAX);
    bounds.upperBound.Set(-FLT_MAX, -FLT_MAX);
    for (const ParticleSegmentBlock& b : blocks)
        for (int k = 0; k < 4; ++k)
        {
            bounds.lowerBound.x = std::min({bounds.lowerBound.x, b.startX[k] - b.radius[k], b.endX[k] - b.radius[k]});
            bounds.lowerBound.y = std::min({bounds.lowerBound.y, b.startY[k] - b.radius[k], b.endY[k] - b.radius[k]});
            bounds.upperBound.x = std::max({bounds.upperBound.x, b.startX[k] + b.radius[k], b.endX[k] + b.radius[k]});
            bounds.upperBound.y = std::max({bounds.upperBound.y, b.startY[k] + b.radius[k], b.endY[k] + b.radius[k]});
        }
    ProxyList list;
    GetPhysics2DWorld()->QueryAABBProxies(&list, bounds);
    b2CircleShape circle;
    int32_t hits = 0;
    for (const ParticleSegmentBlock& b : blocks)
        for (int k = 0; k < 4; ++k)
        {
            const float r = b.radius[k];
            b2AABB swept;
            swept.lowerBound.Set(std::min(b.startX[k], b.endX[k]) - r, std::min(b.startY[k], b.endY[k]) - r);
            swept.upperBound.Set(std::max(b.startX[k], b.endX[k]) + r, std::max(b.startY[k], b.endY[k]) + r);
            circle.m_radius = r;
            b2TOIInput input;
            input.proxyA.Set(&circle, 0);
            input.sweepA.localCenter.SetZero();
            input.sweepA.c0.Set(b.startX[k], b.startY[k]);
            input.sweepA.c.Set(b.endX[k], b.endY[k]);
            input.tMax = 1.0f;
            bool hit = false;
            for (const b2FixtureProxy* proxy : list.proxies)
            {
                if (!b2TestOverlap(swept, proxy->aabb))
                    continue;
                const b2Body* body = proxy->fixture->GetBody();
                input.sweepB.localCenter = body->GetLocalCenter();
                input.sweepB.c0 = input.sweepB.c = body->GetWorldCenter();
                input.sweepB.a0 = input.sweepB.a = body->GetAngle();
                input.proxyB.Set(proxy->fixture->GetShape(), proxy->childIndex);
                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);
                if (output.state == b2TOIOutput::e_overlapped || output.state == b2TOIOutput::e_touching)
                {
                    hit = true;
                    input.tMax = output.t;
                }
            }
            hits += hit ? 1 : 0;
        }
    return hits;
}

void BM_IntersectParticles2DPlainLoop(benchmark::State& state)
{
    Scene();
    int32_t hits = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hits = PlainParticleLoop());
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * kParticles);
}
} // namespace

BENCHMARK(BM_Raycast2DEngine)->Name("BM_Raycast2D<Engine>")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raycast2DSolver)->Name("BM_Raycast2D<Solver>")->Unit(benchmark::kMicrosecond);
#ifdef TARVO_BOX2D_PEER_PATH
BENCHMARK(BM_Raycast2DBox2D)->Name("BM_Raycast2D<Box2D>")->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_IntersectParticles2DEngine)->Name("BM_IntersectParticles2D<Engine>")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntersectParticles2DPlainLoop)->Name("BM_IntersectParticles2D<PlainLoop>")->Unit(benchmark::kMicrosecond);
