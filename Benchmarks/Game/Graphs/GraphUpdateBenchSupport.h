#pragma once
// The room graphs' Update benchmarks: a started graph's frames timed with the managed bytes a frame
// allocates, and the plain loop they are measured against, making the same node updates.
#include "Game/Scripts/Nodes/PlayAnimationNodes.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Game/VisualScripting/Nodes/AnimationPlaybackNodes.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace GraphUpdateBench
{
// A game object of each name, with `spare` empty places after them for the caller (kept where the
// collector scans: the caller stores the array in static storage).
inline qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> NamedObjects(const std::vector<const char*>& names,
                                                                         int32_t spare = 0)
{
    auto objects = qv::Array<qv::Ref<TarvoEngine::GameObject>>::New(int32_t(names.size()) + spare);
    for (size_t i = 0; i < names.size(); ++i)
        objects->Data()[i] = TarvoEngine::GameObject::Create(System::String::FromUtf8(names[i]));
    return objects;
}

// Starts the graph's delays delay1, delay2, ... by their relays (in that order), each for `seconds`
// and holding no input (the bench world has no game controller to count blocks): their socket fields
// set first. False, with the benchmark skipped, when a socket is missing.
template <class Graph>
bool StartDelaysBySockets(benchmark::State& state, Graph& graph, std::initializer_list<void (Graph::*)()> relays,
                          float seconds)
{
    int32_t n = 0;
    for (void (Graph::*relay)() : relays)
    {
        const std::string prefix = "delay" + std::to_string(++n) + "_In_";
        const qv::FieldInfo* duration = graph.GetClass()->FindField((prefix + "0").c_str());
        const qv::FieldInfo* block = graph.GetClass()->FindField((prefix + "2").c_str());
        if (duration == nullptr || block == nullptr)
        {
            state.SkipWithError("no delay socket");
            return false;
        }
        *reinterpret_cast<float*>(reinterpret_cast<char*>(&graph) + duration->offset) = seconds;
        *reinterpret_cast<bool*>(reinterpret_cast<char*>(&graph) + block->offset) = false;
        (graph.*relay)();
    }
    return true;
}

// One warm-up frame, then `graph.Update()` a benchmark iteration; `nodesPerFrame` items a frame.
template <class Graph>
void TimeGraphUpdates(benchmark::State& state, Graph& graph, int64_t nodesPerFrame, const char* label)
{
    graph.Update();
    const size_t before = GC_get_total_bytes();
    int64_t frames = 0;
    for (auto _ : state)
    {
        graph.Update();
        ++frames;
    }
    const size_t allocated = GC_get_total_bytes() - before;
    state.counters["managed_bytes_per_frame"] = frames > 0 ? double(allocated) / double(frames) : 0.0;
    state.SetItemsProcessed(state.iterations() * nodesPerFrame);
    state.SetLabel(label);
}

// What a graph's Update tests before its nodes (none by default); returns the completions it counts.
struct NoFrameStep
{
    int32_t operator()() const { return 0; }
};

// A frame of `step`, the animation nodes, the nodes of the second kind and the delays (those
// `running` updated, the others only their flag tested), in that order, as a graph's Update drives
// them.
template <class Other, class Step>
void TimeNodeArrays(benchmark::State& state, const qv::Ref<qv::Array<qv::Ref<Game::PlayAnimationNode>>>& animationNodes,
                    const qv::Ref<qv::Array<qv::Ref<Other>>>& otherNodes,
                    const qv::Ref<qv::Array<qv::Ref<Game::DelayNode>>>& delayNodes, std::vector<char> running,
                    Step step)
{
    const int32_t animations = animationNodes->Length();
    const int32_t others = otherNodes->Length();
    const int32_t delays = delayNodes->Length();
    int32_t completions = 0;
    for (auto _ : state)
    {
        completions += step();
        for (int32_t i = 0; i < animations; ++i)
            animationNodes->Data()[i]->Update();
        for (int32_t i = 0; i < others; ++i)
            otherNodes->Data()[i]->Update();
        for (int32_t i = 0; i < delays; ++i)
        {
            if (!running[size_t(i)])
                continue;
            running[size_t(i)] = delayNodes->Data()[i]->Update();
            if (running[size_t(i)] && delayNodes->Data()[i]->get_AfterDelay())
                ++completions;
        }
        benchmark::DoNotOptimize(completions);
    }
    state.SetItemsProcessed(state.iterations() * (animations + others + delays));
    state.SetLabel("baseline");
}

// A frame of `step`, `animations` animation nodes, `others` nodes of the second kind (named-clip
// nodes unless given) and the delays (those `running` started on `delay` seconds, the others only
// their flag tested), in that order, as a graph's Update drives them.
template <class Other = Game::PlayNamedAnimationNode, class Step = NoFrameStep>
void TimePlainNodeUpdates(benchmark::State& state, int32_t animations, int32_t others, std::vector<char> running,
                          float delay, Step step = {})
{
    auto animationNodes = qv::Array<qv::Ref<Game::PlayAnimationNode>>::New(animations);
    for (int32_t i = 0; i < animations; ++i)
        animationNodes->Data()[i] = qv::New<Game::PlayAnimationNode>();
    auto otherNodes = qv::Array<qv::Ref<Other>>::New(others);
    for (int32_t i = 0; i < others; ++i)
        otherNodes->Data()[i] = qv::New<Other>();
    const int32_t delays = int32_t(running.size());
    auto delayNodes = qv::Array<qv::Ref<Game::DelayNode>>::New(delays);
    for (int32_t i = 0; i < delays; ++i)
    {
        delayNodes->Data()[i] = qv::New<Game::DelayNode>();
        if (running[size_t(i)])
            delayNodes->Data()[i]->In(delay, false, false);
    }
    TimeNodeArrays(state, animationNodes, otherNodes, delayNodes, std::move(running), step);
}

// The node a graph holds in its field `name`; null when it has no such field.
template <class Node, class Graph> qv::Ref<Node> NodeField(Graph& graph, const std::string& name)
{
    const qv::FieldInfo* field = graph.GetClass()->FindField(name.c_str());
    if (field == nullptr)
        return nullptr;
    return *reinterpret_cast<qv::Ref<Node>*>(reinterpret_cast<char*>(&graph) + field->offset);
}

// Starts the graph's delay node `name` on `length` with its driven flag set, as its chain would but
// without the chain's relay (holding no input); false when the node or its flag is missing.
template <class Graph> bool RunDelay(Graph& graph, const std::string& name, float length)
{
    qv::Ref<Game::DelayNode> node = NodeField<Game::DelayNode>(graph, name);
    const qv::FieldInfo* driven = graph.GetClass()->FindField((name + "_active").c_str());
    if (node.IsNull() || driven == nullptr)
        return false;
    node->In(length, false, false);
    *reinterpret_cast<bool*>(reinterpret_cast<char*>(&graph) + driven->offset) = true;
    return true;
}

// The graph's own nodes of those field names, in that order; null when one is missing.
template <class Node, class Graph>
qv::Ref<qv::Array<qv::Ref<Node>>> NodeFieldsNamed(Graph& graph, std::initializer_list<const char*> names)
{
    auto nodes = qv::Array<qv::Ref<Node>>::New(int32_t(names.size()));
    int32_t i = 0;
    for (const char* name : names)
    {
        nodes->Data()[i] = NodeField<Node>(graph, name);
        if (nodes->Data()[i++].IsNull())
            return nullptr;
    }
    return nodes;
}

// The graph's own nodes `prefix`1 ... `prefix`N, in that order; null when one is missing.
template <class Node, class Graph>
qv::Ref<qv::Array<qv::Ref<Node>>> NodeFields(Graph& graph, const char* prefix, int32_t count)
{
    auto nodes = qv::Array<qv::Ref<Node>>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        nodes->Data()[i] = NodeField<Node>(graph, prefix + std::to_string(i + 1));
        if (nodes->Data()[i].IsNull())
            return nullptr;
    }
    return nodes;
}

// A started graph's rebind over unchanged references (its OnEnable), `shadows` shadows a call.
template <class Graph> void TimeRebinds(benchmark::State& state, Graph& graph, int64_t shadows, const char* label)
{
    for (auto _ : state)
    {
        graph.OnEnable();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * shadows);
    state.SetLabel(label);
}

// The rebind's peer: `shadows` engine-object comparisons of equal references, the last `nulls` of
// them null, the others cycling over `objects`.
inline void TimeObjectComparisons(benchmark::State& state,
                                  const qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>>& objects, int32_t shadows,
                                  int32_t nulls)
{
    auto current = qv::Array<qv::Ref<TarvoEngine::GameObject>>::New(shadows);
    auto shadow = qv::Array<qv::Ref<TarvoEngine::GameObject>>::New(shadows);
    for (int32_t i = 0; i < shadows - nulls; ++i)
        current->Data()[i] = shadow->Data()[i] = objects->Data()[i % objects->Length()];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(current->Data());
        benchmark::DoNotOptimize(shadow->Data());
        int32_t changed = 0;
        for (int32_t i = 0; i < shadows; ++i)
            if (!(current->Data()[i] == shadow->Data()[i]))
                ++changed;
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(state.iterations() * shadows);
    state.SetLabel("baseline");
}
// A master graph's driven nodes, graph by graph in fan-out order: its animation nodes, the one other
// clip node kind the room drives (`Special`: the Seance's and Ship's named clips, the Temple's portal),
// its sound nodes and its delays' flags.
struct MasterDriven
{
    int32_t animations;
    int32_t special;
    int32_t sounds;
    int32_t delays;
};

constexpr int32_t MasterNodesPerFrame(std::span<const MasterDriven> graphs)
{
    int32_t n = 0;
    for (const MasterDriven& d : graphs)
        n += d.animations + d.special + d.sounds + d.delays;
    return n;
}

// An object of each name and the master object after them, as in a whole level's scene: every look-up
// is bound once and none repeats a frame (the caller keeps the array in static storage).
inline qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> MasterRoom(const std::vector<const char*>& names)
{
    auto objects = NamedObjects(names, 1);
    qv::Ref<TarvoEngine::GameObject> master =
        TarvoEngine::GameObject::Create(Game::GraphRuntimeLiterals::MasterObjectName());
    master->AddComponent<Game::GraphMasterComponent>();
    objects->Data()[names.size()] = master;
    return objects;
}

// The plain loop a master's Update is measured against: the same node updates, graph by graph in the
// same order (no delay running, as on most frames).
template <class Special> void TimeMasterPlainNodeUpdates(benchmark::State& state, std::span<const MasterDriven> graphs)
{
    struct Nodes
    {
        qv::Ref<qv::Array<qv::Ref<Game::PlayAnimationNode>>> animations;
        qv::Ref<qv::Array<qv::Ref<Special>>> special;
        qv::Ref<qv::Array<qv::Ref<Game::PlayAudioSourceNode>>> sounds;
        qv::Ref<qv::Array<qv::Ref<Game::DelayNode>>> delays;
        std::vector<char> running;
    };
    std::vector<Nodes> nodes;
    for (const MasterDriven& d : graphs)
    {
        Nodes n{qv::Array<qv::Ref<Game::PlayAnimationNode>>::New(d.animations),
                qv::Array<qv::Ref<Special>>::New(d.special),
                qv::Array<qv::Ref<Game::PlayAudioSourceNode>>::New(d.sounds),
                qv::Array<qv::Ref<Game::DelayNode>>::New(d.delays), std::vector<char>(size_t(d.delays), 0)};
        for (int32_t i = 0; i < d.animations; ++i)
            n.animations->Data()[i] = qv::New<Game::PlayAnimationNode>();
        for (int32_t i = 0; i < d.special; ++i)
            n.special->Data()[i] = qv::New<Special>();
        for (int32_t i = 0; i < d.sounds; ++i)
            n.sounds->Data()[i] = qv::New<Game::PlayAudioSourceNode>();
        for (int32_t i = 0; i < d.delays; ++i)
            n.delays->Data()[i] = qv::New<Game::DelayNode>();
        nodes.push_back(n);
    }
    int32_t completions = 0;
    for (auto _ : state)
    {
        for (Nodes& n : nodes)
        {
            for (int32_t i = 0; i < n.animations->Length(); ++i)
                n.animations->Data()[i]->Update();
            for (int32_t i = 0; i < n.special->Length(); ++i)
                n.special->Data()[i]->Update();
            for (int32_t i = 0; i < n.sounds->Length(); ++i)
                n.sounds->Data()[i]->Update();
            for (int32_t i = 0; i < n.delays->Length(); ++i)
            {
                if (!n.running[size_t(i)])
                    continue;
                n.running[size_t(i)] = n.delays->Data()[i]->Update();
                if (n.running[size_t(i)] && n.delays->Data()[i]->get_AfterDelay())
                    ++completions;
            }
        }
        benchmark::DoNotOptimize(completions);
    }
    state.SetItemsProcessed(state.iterations() * MasterNodesPerFrame(graphs));
    state.SetLabel("baseline");
}
} // namespace GraphUpdateBench
