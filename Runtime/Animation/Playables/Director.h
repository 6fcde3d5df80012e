#pragma once
// The one object that runs every playable graph: ten player-loop steps (frame and fixed-step time
// sampling, seven phases, the deferred step), the queue of graph commands carried out at the start of
// each phase step, the per-phase lists of playing graphs (rebuilt only when a command changed the
// set) and the cache of script-playable callbacks. It also owns the port pool and the handle-node
// free lists. Main thread; the parallel evaluation jobs touch only their own graph.
#include "Runtime/Animation/Playables/PlayableGraph.h"
#include "Runtime/Animation/Playables/ScriptPlayable.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Threads/AtomicContainers.h"
#include "Runtime/Jobs/Jobs.h"

#include <cstdint>
#include <map>
#include <vector>

struct DirectorTimeRecord
{
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double sampledDelta = 0.0;
};

enum DirectorCommandKind : int32_t
{
    kDirectorPlay = 0,
    kDirectorStop = 1,
    kDirectorDestroy = 2,
};

class DirectorRuntime
{
  public:
    DirectorRuntime();
    ~DirectorRuntime();
    DirectorRuntime(const DirectorRuntime&) = delete;
    DirectorRuntime& operator=(const DirectorRuntime&) = delete;

    // The bodies of the ten steps. SampleFrameTime and SampleFixedTime take the time manager's
    // values in the player; tests hand in their own.
    void SampleFrameTime(const DirectorTimeRecord& time);
    void SampleFixedTime(const DirectorTimeRecord& time);
    void RunPhaseStep(int phase);
    // Phase 5's body runs only when playing; the pending destroys and commands always.
    void RunLatePhaseStep(bool playing);
    void RunDeferredStep();

    void PostCommand(PlayableGraph* graph, int32_t kind);
    void ProcessGraphCommands();
    void EvaluatePhase(int phase);
    void RunOutputCallbacks(int phase);

    // The script-callback cache. Indices carry the cache generation in their low two bits.
    int16_t ResolveScriptCallbacks(ScriptPlayableClass* scriptClass);
    const ScriptPlayableCallbacks& GetScriptCallbacks(int16_t index) const;
    void ClearScriptCallbackCache();

    void LinkIdle(PlayableGraph* graph) { m_IdleGraphs.PushFront(graph->m_DirectorLink); }
    // Lists as the next phase steps see them (tests).
    size_t PlayingGraphCount() const;
    size_t ParallelListSize(int phase) const { return m_Parallel[phase].size(); }
    size_t MainThreadListSize(int phase) const { return m_MainThread[phase].size(); }
    size_t OutputCallbackCount(int phase) const { return m_OutputCallbacks[phase].size(); }
    uint32_t RebuildCount() const { return m_RebuildCount; }

  private:
    struct Entry
    {
        DirectorTimeRecord time;
        PlayableGraph* graph;
    };
    struct CallbackGroup
    {
        PlayableOutputCallback callback;
        dynamic_array<PlayableOutput*> outputs;
    };
    struct CallbackRun
    {
        PlayableOutputCallback callback;
        size_t first;
        size_t count;
    };
    struct Command
    {
        AtomicNode link;
        PlayableGraph* graph;
        int32_t kind;
    };

    void RebuildPhaseLists();
    static void EvaluateGraphs(const Entry* entries, size_t count, bool afterEvaluate);
    static void EvaluateBlockJob(void* data, unsigned index);
    // In walk-cost units (PlayableGraph::GetWalkCost). A job gets at least this much, about 80 µs
    // of walk: less loses to a worker's wake-up and the graphs' lines moving to its cache (measured:
    // a few hundred plain graphs walk faster on one thread than on four).
    static constexpr int kWalkCostPerJob = 8192;
    static double DeltaOf(const PlayableGraph& graph, const DirectorTimeRecord& time);

    DirectorTimeRecord m_FrameTime;
    DirectorTimeRecord m_FixedTime;
    dynamic_array<Entry> m_Parallel[kDirectorPhaseCount];
    dynamic_array<Entry> m_MainThread[kDirectorPhaseCount];
    std::vector<CallbackGroup> m_OutputCallbacks[kDirectorPhaseCount];
    std::map<ScriptPlayableClass*, int16_t> m_ScriptClassIndex;
    dynamic_array<ScriptPlayableCallbacks> m_ScriptCallbacks;
    IntrusiveList<PlayableGraph> m_PlayingGraphs;
    IntrusiveList<PlayableGraph> m_IdleGraphs;
    ScriptPlayableCallbacks m_NoCallbacks;
    uint8_t m_CacheGeneration = 0;
    AtomicStack* m_Commands = nullptr;
    PlayablePortPool* m_PortPool = nullptr;
    uint32_t m_RebuildCount = 0;
    // The process may run on one processor only: the parallel lists are evaluated here.
    bool m_SingleProcessor = false;
    // The current EvaluatePhase's work, kept between frames so that a frame allocates nothing.
    dynamic_array<Entry> m_JobEntries;
    dynamic_array<PlayableGraph*> m_MovedToMainThread;
    BlockRange m_JobRanges[kMaxJobsForBlocks];
    dynamic_array<CallbackRun> m_CallbackSnapshot;
    dynamic_array<PlayableOutput*> m_CallbackOutputs;
};

// Null before CreateDirectorRuntime and after DestroyDirectorRuntime.
DirectorRuntime* GetDirector();
// The one instance with its pools; the player-loop steps are installed into their positions
// (and null again at destruction).
void CreateDirectorRuntime();
void DestroyDirectorRuntime();
// The step functions (what the positions hold). DirectorPhaseStep is instantiated for phases 0 to 6;
// phase 5 runs its phase only while playing and its after-LateUpdate pass always, phase 6 only with a
// valid device.
void DirectorBeginFrameStep();
void DirectorBeginFixedStep();
template <int Phase> void DirectorPhaseStep();
void DirectorNotPlayingStep();
