// Walks of a dynamic tree against Box2D 2.4.1's, side by side, over the same 10,000 proxies put in
// one by one (not timed): 1,000 query boxes of a quarter to one cell, each counting the leaves it
// finds, and 1,000 rays of 10 units reaching every leaf whose fat box they may cross (both sides must
// find as many). Ratios to read: BM_Tree2DQuery<Engine> / <Box2D> and BM_Tree2DRayCast<Engine> /
// <Box2D> (aim 1.1). Query figures (release, pinned CPUs of a loaded machine): 1.07 (0.92-1.11) with
// the stack's push inline, 1.05 (0.92-1.09) with it out of line; 0.87 (0.86-0.94) pushing only the
// children that overlap. Rays: 0.90 (0.86-1.01).
// Sanitized builds have no peer and run the engine side only.
#include "Benchmarks/Runtime/Physics2D/Solver/Box2DPeer/PeerModule.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Solver/Collision/DynamicTree.h"

#include <benchmark/benchmark.h>

namespace
{
const bool g_TreeQueryMemoryReady = (GetMemoryManager().InitializeMainThread(), true);

void* CreateEngineTree()
{
    return peer::BuildTreeScene<b2DynamicTree, b2AABB>();
}

int32_t QueryEngineTree(void* tree)
{
    return peer::QueryTreeScene<b2AABB>(*static_cast<const b2DynamicTree*>(tree));
}

int32_t CastEngineTreeRays(void* tree)
{
    return peer::CastTreeSceneRays<b2RayCastInput>(*static_cast<const b2DynamicTree*>(tree));
}

void DestroyEngineTree(void* tree)
{
    delete static_cast<b2DynamicTree*>(tree);
}

void RunTreeWalks(benchmark::State& state, void* (*create)(), int32_t (*walk)(void*), void (*destroy)(void*),
                  int32_t walks)
{
    void* tree = create();
    int32_t found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = walk(tree));
    destroy(tree);
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * walks);
}

// The engine's walks over the tree; the same leaves as the peer finds (the same tree built by the
// same inserts).
void RunEngineTreeWalks(benchmark::State& state, int32_t (*walk)(void*), int32_t walks,
                        int32_t (*peer::PeerApi::*peerWalk)(void*))
{
    RunTreeWalks(state, CreateEngineTree, walk, DestroyEngineTree, walks);
#ifdef TARVO_BOX2D_PEER_PATH
    if (const peer::PeerApi* api = peer::OpenBox2DPeer())
    {
        void* theirs = api->createTree();
        const int32_t expected = (api->*peerWalk)(theirs);
        api->destroyTree(theirs);
        if (state.counters["found"] != expected)
            state.SkipWithError("the engine's tree found other leaves than the peer's");
    }
#else
    (void)peerWalk;
#endif
}

void BM_Tree2DQueryEngine(benchmark::State& state)
{
    RunEngineTreeWalks(state, QueryEngineTree, peer::kTreeQueries, &peer::PeerApi::queryTree);
}

void BM_Tree2DRayCastEngine(benchmark::State& state)
{
    RunEngineTreeWalks(state, CastEngineTreeRays, peer::kTreeRays, &peer::PeerApi::castTreeRays);
}

#ifdef TARVO_BOX2D_PEER_PATH
void RunPeerTreeWalks(benchmark::State& state, int32_t (*peer::PeerApi::*walk)(void*), int32_t walks)
{
    const peer::PeerApi* api = peer::OpenBox2DPeer();
    if (api == nullptr)
    {
        state.SkipWithError("the Box2D peer module did not open");
        return;
    }
    RunTreeWalks(state, api->createTree, api->*walk, api->destroyTree, walks);
}

void BM_Tree2DQueryBox2D(benchmark::State& state)
{
    RunPeerTreeWalks(state, &peer::PeerApi::queryTree, peer::kTreeQueries);
}

void BM_Tree2DRayCastBox2D(benchmark::State& state)
{
    RunPeerTreeWalks(state, &peer::PeerApi::castTreeRays, peer::kTreeRays);
}
#endif
} // namespace

BENCHMARK(BM_Tree2DQueryEngine)->Name("BM_Tree2DQuery<Engine>")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tree2DRayCastEngine)->Name("BM_Tree2DRayCast<Engine>")->Unit(benchmark::kMicrosecond);
#ifdef TARVO_BOX2D_PEER_PATH
BENCHMARK(BM_Tree2DQueryBox2D)->Name("BM_Tree2DQuery<Box2D>")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tree2DRayCastBox2D)->Name("BM_Tree2DRayCast<Box2D>")->Unit(benchmark::kMicrosecond);
#endif
