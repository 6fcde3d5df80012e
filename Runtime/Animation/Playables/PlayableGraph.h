#pragma once
// A graph owns playables and outputs; each output drives the subtree below its source. Evaluation
// walks every output's subtree depth-first, hands time, weight and play state down and visits each
// playable once per frame. Play, Stop and Destroy post commands that the director carries out
// between phases. Main thread, except Evaluate of kind 0 on a worker for a graph whose flag 0x04 is
// set (its own graph, its own frame info).
#include "Runtime/Animation/Playables/Playable.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

class PlayableOutput;

enum PlayableEvaluationKind : int32_t
{
    kEvaluateFrame = 0,
    kEvaluateGraphStart = 1,
    kEvaluateGraphStop = 2,
    kEvaluateExplicit = 3,
    kEvaluateGraphDestroy = 4,
};

enum PlayableGraphFlags : uint8_t
{
    kGraphPlaying = 0x01,
    kGraphDeferredEvaluation = 0x02,
    kGraphOffMainThread = 0x04,
    // Set by Destroy: the destroy command must stay the graph's last, so Play, Stop and the update
    // mode posted afterwards (by its own playables' callbacks while it goes) are dropped.
    kGraphDestroyRequested = 0x08,
};

enum PlayableGraphUpdateMode : int32_t
{
    kGraphUpdateScaled = 0,
    kGraphUpdateScaledTime = 1,
    kGraphUpdateUnscaled = 2,
    kGraphUpdateManual = 3,
};

constexpr int kDirectorPhaseCount = 7;

struct PlayableFrameInfo
{
    uint64_t frameId;
    double deltaTime;
    void* playerData;
    float effectiveWeight;
    float weight;
    float effectiveSpeed;
    int32_t effectivePlayState;
    int32_t kind;
};

// What PrepareFrame receives for each visited playable.
struct PlayableVisit
{
    PlayableFrameInfo* info;
    Playable* playable;
    Playable* parent;
    float edgeWeight;
    bool connectionsChanged;
};

// Called once per phase with every output of the playing graphs that asked for it.
using PlayableOutputCallback = void (*)(PlayableOutput* const* outputs, size_t count);

struct PlayableEvaluationCallback
{
    PlayableOutputCallback callback;
    int32_t phase;
};

class PlayableOutput
{
  public:
    PlayableOutput(PlayableGraph* graph, uint32_t nameHash);
    virtual ~PlayableOutput();
    PlayableOutput(const PlayableOutput&) = delete;
    PlayableOutput& operator=(const PlayableOutput&) = delete;

    // Handle node: target := null, version + 1, back to its free list.
    virtual void ReleaseResources();
    virtual int32_t GetAcceptedPlayableType() const = 0;
    virtual void GetEvaluationCallbacks(dynamic_array<PlayableEvaluationCallback>& list) = 0;
    virtual bool SetSourcePlayable(Playable* playable);
    virtual void OnTargetDestroyed(void*) {}
    virtual void OnSourceChanged() = 0;

    // Null when the source handle went stale or the source is marked destroyed.
    Playable* GetSourcePlayable() const;
    PlayableHandle GetSourceHandle() const { return m_Source; }
    PlayableOutputHandle GetHandle();
    PlayableGraph* GetGraph() const { return m_Graph; }
    uint32_t GetNameHash() const { return m_NameHash; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    int32_t GetSourceInputPort() const { return m_SourceInputPort; }
    void SetSourceInputPort(int32_t port) { m_SourceInputPort = port; }
    bool IsSourceChanged() const { return m_SourceChanged != 0; }
    void SetSourceChanged(bool changed) { m_SourceChanged = changed ? 1 : 0; }

  private:
    friend class PlayableGraph;

    IntrusiveListNode<PlayableOutput> m_GraphLink;
    HandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph;
    PlayableHandle m_Source = kNullPlayableHandle;
    float m_Weight = 1.0f;
    uint32_t m_NameHash;
    int32_t m_SourceInputPort = 0;
    uint8_t m_SourceChanged = 0;
};

class alignas(64) PlayableGraph
{
  public:
    // Only through Create and a destroy command.
    PlayableGraph() = default;
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    // Allocated with the director's label and linked at the front of its not-playing list.
    static PlayableGraph* Create();
    static PlayableGraph* FromHandle(const PlayableGraphHandle& handle) { return handle.Resolve(); }

    PlayableGraphHandle GetHandle();

    // Moves the playable out of another graph's list if it was in one.
    void AddPlayable(Playable* playable);
    // Creates a playable of type T (label Director) in this graph.
    template <typename T, typename... Args> T* CreatePlayable(Args&&... args);
    // Creates an output of type T (label Director) named `name` and links it at the front.
    template <typename T, typename... Args> PlayableOutputHandle CreateOutput(const char* name, Args&&... args);

    void Play();
    void Stop();
    void SetUpdateMode(int32_t mode);
    void SetPhase(int32_t phase);
    // Invalid handles do nothing; every handle to the graph is invalid at once, the graph goes when
    // the director carries out the command. Play, Stop and SetUpdateMode do nothing from then on.
    static void Destroy(const PlayableGraphHandle& handle);
    // Invalid handles, and playables of another graph, do nothing.
    void DestroyPlayable(const PlayableHandle& handle);
    void DestroySubgraph(const PlayableHandle& handle);
    void Evaluate(int32_t kind, double dt);
    void EvaluateNow(double dt);
    void RequestDeferredEvaluation() { m_Flags |= kGraphDeferredEvaluation; }
    void ProcessPendingDestroys();
    // What the director runs after evaluating the graph: OnSourceChanged of every changed output.
    void AfterEvaluate();
    // The graph keeps, as each playable is added, connected or destroyed, the sum of their walk
    // costs and how many answer no to CanEvaluateOffMainThread() (flag 0x04 while none does).
    // RecountPlayable counts one playable again (its answer or cost changed); the full recount asks
    // every playable (Play does, for answers that changed unannounced).
    void RecountPlayable(Playable& playable);
    void RecomputeOffMainThreadFlag();

    int32_t GetUpdateMode() const { return m_UpdateMode; }
    int32_t GetPhase() const { return m_Phase; }
    uint8_t GetFlags() const { return m_Flags; }
    bool IsPlaying() const { return (m_Flags & kGraphPlaying) != 0; }
    bool CanEvaluateOffMainThread() const { return (m_Flags & kGraphOffMainThread) != 0; }
    uint64_t GetFrameId() const { return m_FrameId; }
    void AdvanceFrameId() { ++m_FrameId; }
    int32_t GetPlayableCount() const { return m_PlayableCount; }
    int32_t GetMainThreadOnlyCount() const { return m_MainThreadOnlyCount; }
    // What a frame's walk of the graph costs, roughly: its playables' walk costs (below).
    uint32_t GetWalkCost() const { return m_WalkCost; }
    double GetLastDeltaTime() const { return m_LastDeltaTime; }
    size_t GetOutputCount() const;
    template <typename F> void ForEachOutput(F&& f) { m_Outputs.ForEach(f); }

    // Evaluating a list of graphs, the director asks for the next graphs' memory ahead of their
    // turn: first the graph object, then (its lines arrived) what its last walk touched first.
    void PrefetchObject() const;
    void PrefetchLastWalk() const;

  private:
    friend class DirectorRuntime;

    void LinkOutput(PlayableOutput* output);
    void CountPlayable(Playable& playable);
    void UncountPlayable(const Playable& playable);
    // The walk below an output's source: Process for each playable, VisitInputs below it.
    template <int32_t Kind> void Visit(PlayableFrameInfo& info, Playable* source, bool& changed);
    template <int32_t Kind> void VisitInputs(PlayableFrameInfo& info, Playable* node, bool& changed);
    template <int32_t Kind> bool Process(PlayableFrameInfo& info, Playable* node, bool& changed);
    void DestroySubtree(Playable* playable);
    // The destroy command's body: deletes the graph.
    void CarryOutDestroy();

    // The first lines the last frame's walk touched (outputs, playables, their port blocks), in
    // walk order. Only ever prefetched, never dereferenced: a stale entry costs one wasted request.
    static constexpr uint32_t kWalkLineCapacity = 16;
    void RecordWalkLine(const void* line)
    {
        if (m_WalkLineCount < kWalkLineCapacity)
            m_WalkLines[m_WalkLineCount++] = line;
        else
            m_WalkLinesOverflowed = true;
    }

    // What the frame's passes over the playing graphs read (time sampling, list checks, the
    // evaluation) fills the first cache line; the walk's lines follow.
    uint64_t m_FrameId = 0xdeadbeef;
    uint64_t m_NotifyWalk = 0;
    double m_LastDeltaTime = 0.0;
    IntrusiveList<PlayableOutput> m_Outputs;
    int32_t m_UpdateMode = kGraphUpdateScaled;
    uint32_t m_WalkLineCount = 0;
    uint8_t m_Flags = kGraphOffMainThread;
    bool m_RecordWalk = true;
    // The last recorded walk touched more lines than are kept: the rest are asked for in the walk.
    bool m_WalkLinesOverflowed = false;
    uint32_t m_WalkCost = 0;
    const void* m_WalkLines[kWalkLineCapacity] = {};

    IntrusiveListNode<PlayableGraph> m_DirectorLink{this};
    HandleNode* m_HandleNode = nullptr;
    int32_t m_Phase = 2;
    int32_t m_PlayableCount = 0;
    int32_t m_MainThreadOnlyCount = 0;
    IntrusiveList<Playable> m_Playables;
    dynamic_array<PlayableHandle> m_PendingDestroys;
};

// A frame's walk cost of one playable, in units of a playable running only Playable's own bodies
// (about ten nanoseconds). Its own AdvanceTime or GetPlayState is bookkeeping; its own PrepareFrame
// (or a script object) is where a playable does its frame's work, a state machine's or a script's.
constexpr uint32_t kPlayableOwnAdvanceWalkCost = 2;
constexpr uint32_t kPlayableOwnPrepareWalkCost = 64;

// The warning a graph without outputs logs at every evaluation, word for word.
extern const char* const kPlayableGraphNoOutputsMessage;

// CRC-32 of an output name.
uint32_t PlayableOutputNameHash(const char* name);

// The walk's virtuals T replaces. A member found in Playable itself is inherited; one declared
// below it (also an inaccessible or overloaded one) counts as replaced.
template <typename T> constexpr uint16_t PlayableOwnWalkCalls()
{
    uint16_t own = 0;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::AdvanceTime), void (Playable::*)(double)>; })
        own |= kPlayableOwnAdvanceTime;
    if constexpr (!requires {
                      requires std::is_same_v<decltype(&T::PrepareFrame), void (Playable::*)(const PlayableVisit&)>;
                  })
        own |= kPlayableOwnPrepareFrame;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::GetPlayState), int32_t (Playable::*)() const>; })
        own |= kPlayableOwnPlayState;
    return own;
}

template <typename T, typename... Args> T* PlayableGraph::CreatePlayable(Args&&... args)
{
    T* playable = TARVO_NEW(T, kMemDirector)(std::forward<Args>(args)...);
    if (playable != nullptr)
    {
        playable->m_Flags &= uint16_t(~kPlayableOwnWalkCalls | PlayableOwnWalkCalls<T>());
        AddPlayable(playable);
    }
    return playable;
}

template <typename T, typename... Args>
PlayableOutputHandle PlayableGraph::CreateOutput(const char* name, Args&&... args)
{
    T* output = TARVO_NEW(T, kMemDirector)(this, PlayableOutputNameHash(name), std::forward<Args>(args)...);
    if (output == nullptr)
        return kNullPlayableOutputHandle;
    LinkOutput(output);
    return output->GetHandle();
}
