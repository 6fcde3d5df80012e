#pragma once
// A director for one scope, a playable that records what the walk did to it, and an output whose
// evaluation callbacks the test chooses.
#include "Runtime/Animation/Playables/Director.h"
#include "Runtime/Animation/Playables/Playable.h"
#include "Runtime/Animation/Playables/PlayableGraph.h"
#include "Runtime/Jobs/Jobs.h"

#include <atomic>
#include <vector>

namespace playables_test
{
struct ScopedDirector
{
    ScopedDirector() { CreateDirectorRuntime(); }
    ~ScopedDirector() { DestroyDirectorRuntime(); }
    ScopedDirector(const ScopedDirector&) = delete;
    ScopedDirector& operator=(const ScopedDirector&) = delete;
    DirectorRuntime& operator*() const { return *GetDirector(); }
    DirectorRuntime* operator->() const { return GetDirector(); }
};

// PrepareFrame calls made on job workers, by every RecordingPlayable (a test that means the parallel
// path checks that it was taken).
inline std::atomic<int> g_PreparedOnWorkers{0};

class RecordingPlayable : public Playable
{
  public:
    explicit RecordingPlayable(int32_t type = 0, bool mainThreadOnly = false)
        : Playable(type), m_MainThreadOnly(mainThreadOnly)
    {
    }
    bool CanEvaluateOffMainThread() const override { return !m_MainThreadOnly && Playable::CanEvaluateOffMainThread(); }
    void PrepareFrame(const PlayableVisit& visit) override
    {
        ++prepared;
        if (GetJobWorkerNumber() != 0)
            g_PreparedOnWorkers.fetch_add(1, std::memory_order_relaxed);
        lastEffectiveWeight = visit.info->effectiveWeight;
        lastDelta = visit.info->deltaTime * visit.info->effectiveSpeed;
        Playable::PrepareFrame(visit);
    }
    void OnPlayStateChanged(int32_t state) override { stateChanges.push_back(state); }

    bool m_MainThreadOnly;
    int prepared = 0;
    float lastEffectiveWeight = 0.0f;
    double lastDelta = 0.0;
    std::vector<int32_t> stateChanges;
};

class TestOutput : public PlayableOutput
{
  public:
    TestOutput(PlayableGraph* graph, uint32_t nameHash) : PlayableOutput(graph, nameHash) {}
    int32_t GetAcceptedPlayableType() const override { return 0; }
    void GetEvaluationCallbacks(dynamic_array<PlayableEvaluationCallback>& list) override
    {
        for (const PlayableEvaluationCallback& c : callbacks)
            list.push_back(c);
    }
    void OnSourceChanged() override { ++sourceChanges; }

    std::vector<PlayableEvaluationCallback> callbacks;
    int sourceChanges = 0;
};

// A graph with one test output; the output's source is `source` when given.
inline PlayableGraph* MakeGraph(TestOutput** output = nullptr, Playable* source = nullptr)
{
    PlayableGraph* graph = PlayableGraph::Create();
    TestOutput* o = static_cast<TestOutput*>(graph->CreateOutput<TestOutput>("out").Resolve());
    if (source != nullptr)
        o->SetSourcePlayable(source);
    if (output != nullptr)
        *output = o;
    return graph;
}

inline DirectorTimeRecord Delta(float dt)
{
    DirectorTimeRecord r;
    r.deltaTime = r.unscaledDeltaTime = dt;
    r.sampledDelta = dt;
    return r;
}
} // namespace playables_test
