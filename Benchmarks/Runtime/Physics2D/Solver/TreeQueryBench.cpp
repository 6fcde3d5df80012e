// Box queries over a dynamic tree against Box2D 2.4.1, side by side: 10,000 proxies put in one by
// one (not timed), then 1,000 query boxes of a quarter to one cell, each counting the leaves it finds (both
// sides must find as many). Ratio to read: BM_Tree2DQuery<Engine> / BM_Tree2DQuery<Box2D> (aim 1.1).
// Figures (release, pinned CPUs of a loaded machine): 1.07 (0.92-1.11) with the stack's push inline,
// 1.05 (0.92-1.09) with it out of line; 0.87 (0.86-0.94) pushing only the children that overlap.
// Sanitized builds have no peer and run the engine side only.
#include "Benchmarks/Runtime/Physics2D/Solver/Box2DPeer/PeerModule.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Solver/Collision/DynamicTree.h"

#include <benchmark/benchmark.h>

namespace
{
const bool g_TreeQueryMemoryReady = (GetMemoryManager().InitializeMainThread(), true);

struct Counter
{
    bool QueryCallback(int32_t) { return ++found, true; }
    int32_t found = 0;
};

void* CreateEngineTree()
{
    auto* tree = new b2DynamicTree();
    for (int32_t i = 0; i < peer::kTreeProxies; ++i)
    {
        const peer::Box box = peer::TreeProxyBox(i);
        b2AABB aabb;
        aabb.lowerBound.Set(box.lowerX, box.lowerY);
        aabb.upperBound.Set(box.upperX, box.upperY);
        tree->CreateProxy(aabb, nullptr);
    }
    return tree;
}

int32_t QueryEngineTree(void* tree)
{
    Counter counter;
    for (int32_t i = 0; i < peer::kTreeQueries; ++i)
    {
        const peer::Box box = peer::TreeQueryBox(i);
        b2AABB aabb;
        aabb.lowerBound.Set(box.lowerX, box.lowerY);
        aabb.upperBound.Set(box.upperX, box.upperY);
        static_cast<const b2DynamicTree*>(tree)->Query(&counter, aabb);
    }
    return counter.found;
}

void DestroyEngineTree(void* tree)
{
    delete static_cast<b2DynamicTree*>(tree);
}

void RunTreeQueries(benchmark::State& state, void* (*create)(), int32_t (*query)(void*), void (*destroy)(void*))
{
    void* tree = create();
    int32_t found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = query(tree));
    destroy(tree);
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * peer::kTreeQueries);
}

void BM_Tree2DQueryEngine(benchmark::State& state)
{
    RunTreeQueries(state, CreateEngineTree, QueryEngineTree, DestroyEngineTree);
#ifdef TARVO_BOX2D_PEER_PATH
    // The same leaves as the peer finds: the same tree built by the same inserts.
    if (const peer::PeerApi* api = peer::OpenBox2DPeer())
    {
        void* theirs = api->createTree();
        const int32_t expected = api->queryTree(theirs);
        api->destroyTree(theirs);
        if (state.counters["found"] != expected)
            state.SkipWithError("the engine's tree found other leaves than the peer's");
    }
#endif
}

#ifdef TARVO_BOX2D_PEER_PATH
void BM_Tree2DQueryBox2D(benchmark::State& state)
{
    const peer::PeerApi* api = peer::OpenBox2DPeer();
    if (api == nullptr)
    {
        state.SkipWithError("the Box2D peer module did not open");
        return;
    }
    RunTreeQueries(state, api->createTree, api->queryTree, api->destroyTree);
}
#endif
} // namespace

BENCHMARK(BM_Tree2DQueryEngine)->Name("BM_Tree2DQuery<Engine>")->Unit(benchmark::kMicrosecond);
#ifdef TARVO_BOX2D_PEER_PATH
BENCHMARK(BM_Tree2DQueryBox2D)->Name("BM_Tree2DQuery<Box2D>")->Unit(benchmark::kMicrosecond);
#endif
