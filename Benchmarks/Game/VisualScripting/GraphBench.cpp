// A generated graph's relays against hand-written C++ making the same node calls (10,000 a frame),
// and a node event raised to four handlers against the four handlers called directly; the raise's
// two parts apart: the new EventArgs alone, and the walk of the four-handler list with one args.
#include "Benchmarks/Game/VisualScripting/RelayBenchGraph.graph.h"
#include "Platform/ClassLibrary/System/EventArgs.h"
#include "Platform/Qorvex/Runtime.h"

#include <array>
#include <benchmark/benchmark.h>

namespace
{
constexpr int kChains = 1000; // ten relays each

void BM_GraphRelays10000(benchmark::State& state)
{
    qv::Start();
    qv::Ref<Game::RelayBenchGraph> graph = qv::New<Game::RelayBenchGraph>();
    for (auto _ : state)
    {
        for (int i = 0; i < kChains; ++i)
            graph->Relay_s0_In();
        benchmark::DoNotOptimize(graph->Value_total());
    }
    state.SetItemsProcessed(state.iterations() * kChains * 10);
    state.SetLabel("vs BM_HandWrittenNodeCalls10000");
}
BENCHMARK(BM_GraphRelays10000);

void BM_HandWrittenNodeCalls10000(benchmark::State& state)
{
    qv::Start();
    // The same nodes, called as a hand-written script would: each step's input, then its link.
    qv::Ref<qv::Array<qv::Ref<GameBench::StepNode>>> nodes = qv::Array<qv::Ref<GameBench::StepNode>>::New(10);
    for (int32_t i = 0; i < 10; ++i)
        nodes->Data()[i] = qv::New<GameBench::StepNode>();
    int32_t total = 0;
    const int32_t one = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < kChains; ++i)
            for (int32_t n = 0; n < 10; ++n)
            {
                qv::Ref<GameBench::StepNode> node = nodes->Data()[n];
                node->In(total, one, total);
                if (!node->get_Out())
                    break;
            }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kChains * 10);
    state.SetLabel("baseline");
}
BENCHMARK(BM_HandWrittenNodeCalls10000);

void BM_GraphRaiseTo4Handlers(benchmark::State& state)
{
    qv::Start();
    qv::Ref<Game::RelayBenchGraph> graph = qv::New<Game::RelayBenchGraph>();
    graph->Awake(); // subscribes the four handlers
    for (auto _ : state)
    {
        graph->Relay_pulse_Fire();
        benchmark::DoNotOptimize(graph->Value_total());
    }
    state.SetLabel("vs BM_FourDirectHandlerCalls");
}
BENCHMARK(BM_GraphRaiseTo4Handlers);

void BM_FourDirectHandlerCalls(benchmark::State& state)
{
    qv::Start();
    qv::Ref<Game::RelayBenchGraph> graph = qv::New<Game::RelayBenchGraph>();
    for (auto _ : state)
    {
        graph->Handle0(nullptr, nullptr);
        graph->Handle1(nullptr, nullptr);
        graph->Handle2(nullptr, nullptr);
        graph->Handle3(nullptr, nullptr);
        benchmark::DoNotOptimize(graph->Value_total());
    }
    state.SetLabel("baseline");
}
BENCHMARK(BM_FourDirectHandlerCalls);

// The raise's allocation: one new EventArgs, taken off the thread's list of 16-byte blocks, whose
// refills and collections are most of its cost.
void BM_RaiseArgsAllocation(benchmark::State& state)
{
    qv::Start();
    for (auto _ : state)
    {
        qv::Ref<System::EventArgs> args = qv::New<System::EventArgs>();
        benchmark::DoNotOptimize(args.get());
    }
}
BENCHMARK(BM_RaiseArgsAllocation);

// The raise's walk: the same four handlers in one invocation list, called with one args object.
void BM_FourHandlerListInvoke(benchmark::State& state)
{
    qv::Start();
    using Handler = GameBench::PulseNode::Handler;
    qv::Ref<Game::RelayBenchGraph> graph = qv::New<Game::RelayBenchGraph>();
    qv::Ref<Handler> list;
    list = qv::Combine<Handler>(list, qv::MakeDelegate<Handler, &Game::RelayBenchGraph::Handle0>(graph.get()));
    list = qv::Combine<Handler>(list, qv::MakeDelegate<Handler, &Game::RelayBenchGraph::Handle1>(graph.get()));
    list = qv::Combine<Handler>(list, qv::MakeDelegate<Handler, &Game::RelayBenchGraph::Handle2>(graph.get()));
    list = qv::Combine<Handler>(list, qv::MakeDelegate<Handler, &Game::RelayBenchGraph::Handle3>(graph.get()));
    qv::Ref<System::EventArgs> args = qv::New<System::EventArgs>();
    for (auto _ : state)
    {
        list->Invoke(graph, args);
        benchmark::DoNotOptimize(graph->Value_total());
    }
    state.SetLabel("vs BM_FourDirectHandlerCalls");
}
BENCHMARK(BM_FourHandlerListInvoke);
} // namespace
