// The world step against Box2D 2.4.1, side by side: 1,000 boxes and 500 circles dropped onto a
// ground box, and a 20-row pyramid, 300 steps each at 1/60 s with 8 velocity and 3 position
// iterations; building and destroying the world is not timed. Ratios to read:
// BM_World2DStep<Engine>/<scene> / BM_World2DStep<Box2D>/<scene> (aim: 1.3 or better). Sanitized
// builds have no peer and run the engine side only.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Runtime/Physics2D/Solver/Box2DPeer/PeerModule.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"

#include <benchmark/benchmark.h>

namespace
{
// Times whole simulation runs through a small function table, so that one template drives the
// engine and the Box2D peer alike. Each benchmark pass creates a fresh world with the timer
// paused, steps it in one timed call and destroys it paused again. The world travels as a void
// pointer, so create, step and destroy have to come from the same table. The main thread's memory
// manager is initialised through the comma expression below, during static initialisation and so
// before a benchmark allocates a world.
const bool g_WorldStepMemoryReady = (GetMemoryManager().InitializeMainThread(), true);

b2PolygonShape Box(float hx, float hy)
{
    b2PolygonShape box;
    // The corners run counter-clockwise from the lower left. hx and hy are half extents: Box(0.5f,
    // 0.5f) is a square of side 1.
    const b2Vec2 points[4] = {b2Vec2(-hx, -hy), b2Vec2(hx, -hy), b2Vec2(hx, hy), b2Vec2(-hx, hy)};
    box.SetConvex(points, 4);
    return box;
}

struct Engine
{
    static void* Create(int32_t scene)
    {
        auto* world = new b2World(b2Vec2(0.0f, -10.0f));
        const b2PolygonShape ground = Box(peer::kGroundHalfWidth, 0.5f);
        const b2PolygonShape box = Box(0.5f, 0.5f);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        peer::ForEachSceneBody(scene,
                               [&](int32_t kind, float x, float y)
                               {
                                   b2BodyDef def;
                                   def.position = b2Vec2(x, y);
                                   def.type = kind == peer::kGround ? b2_staticBody : b2_dynamicBody;
                                   b2Body* body = world->CreateBody(&def);
                                   b2FixtureDef fixture;
                                   // The cast gives the inner conditional a common type: pointers
                                   // to a polygon and to a circle have none of their own. A kind
                                   // that is neither ground nor box becomes a circle.
                                   fixture.shape = kind == peer::kGround ? &ground
                                                   : kind == peer::kBox  ? static_cast<const b2Shape*>(&box)
                                                                         : &circle;
                                   fixture.density = kind == peer::kGround ? 0.0f : 1.0f;
                                   body->CreateFixture(&fixture);
                               });
        return world;
    }
    static void Step(void* world, int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
            static_cast<b2World*>(world)->Step(peer::kDt, peer::kVelocityIterations, peer::kPositionIterations);
    }
    static void Destroy(void* world) { delete static_cast<b2World*>(world); }
};

// Side is only a tag that tells the instantiations apart; which engine runs is decided by api
// alone.
template <typename Side> void BM_World2DStep(benchmark::State& state, const peer::PeerApi& api)
{
    (void)sizeof(Side);
    const int32_t scene = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        void* world = api.create(scene);
        state.ResumeTiming();
        api.step(world, peer::kSteps);
        // Pauses and resumes have to pair up, since the next pass begins by pausing a running
        // timer.
        state.PauseTiming();
        api.destroy(world);
        state.ResumeTiming();
    }
}

// The template calls only create, step and destroy, so the remaining entries stay null.
const peer::PeerApi g_engineApi = {Engine::Create, Engine::Step, Engine::Destroy, nullptr, nullptr,
                                   nullptr,        nullptr,      nullptr,         nullptr, nullptr};

void BM_World2DStepEngine(benchmark::State& state)
{
    BM_World2DStep<Engine>(state, g_engineApi);
}

#ifdef TARVO_BOX2D_PEER_PATH
struct Box2D
{
};

void BM_World2DStepBox2D(benchmark::State& state)
{
    const peer::PeerApi* api = peer::OpenBox2DPeer();
    if (api == nullptr)
    {
        // SkipWithError only marks the run; the return is what keeps the null api from being
        // dereferenced below.
        state.SkipWithError("the Box2D peer module did not open");
        return;
    }
    BM_World2DStep<Box2D>(state, *api);
}
#endif
} // namespace

BENCHMARK(BM_World2DStepEngine)
    ->Name("BM_World2DStep<Engine>")
    ->Arg(peer::kRain)
    ->Arg(peer::kPyramid)
    ->Unit(benchmark::kMillisecond);
#ifdef TARVO_BOX2D_PEER_PATH
BENCHMARK(BM_World2DStepBox2D)
    ->Name("BM_World2DStep<Box2D>")
    ->Arg(peer::kRain)
    ->Arg(peer::kPyramid)
    ->Unit(benchmark::kMillisecond);
#endif
