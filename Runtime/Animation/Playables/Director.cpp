/*
 * Drives playable graphs from the player loop. The begin steps store the frame's or the fixed
 * step's time and advance the frame ids of the graphs in the matching phases; a phase step then
 * carries out queued graph commands, evaluates that phase's graphs and calls output callbacks.
 * Commands move graphs between the playing and idle lists, and once they are carried out the
 * per-phase lists that evaluation reads are rebuilt. Evaluation may be spread over jobs, whose
 * fence is waited on before the phase goes on. The director has to exist before playables are
 * made, since its constructor publishes the port pool they draw from.
 */
#include "Runtime/Animation/Playables/Director.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
// Set once the constructor has finished and nulled once the destructor has, so code that runs
// during teardown still finds the director through GetDirector().
DirectorRuntime* g_Director = nullptr;
// Commands posted while others are carried out are taken up by a further pass of the same call.
// The limit keeps commands that go on posting new ones from holding up the frame: what is left
// after ten passes stays on the stack for the next call.
constexpr int kMaxCommandPasses = 10;

struct StepSlot
{
    int position;
    PlayerLoopStep step;
};
// Read at creation to fill the player loop's positions and at destruction to empty them, so a step
// added here is both installed and removed.
const StepSlot kDirectorSteps[] = {
    {kStepDirectorBeginFrame, &DirectorBeginFrameStep}, {kStepDirectorBeginFixed, &DirectorBeginFixedStep},
    {kStepDirectorPhase0, &DirectorPhaseStep<0>},       {kStepDirectorPhase1, &DirectorPhaseStep<1>},
    {kStepDirectorPhase2, &DirectorPhaseStep<2>},       {kStepDirectorPhase3, &DirectorPhaseStep<3>},
    {kStepDirectorPhase4, &DirectorPhaseStep<4>},       {kStepDirectorPhase5, &DirectorPhaseStep<5>},
    {kStepDirectorPhase6, &DirectorPhaseStep<6>},       {kStepDirectorNotPlaying, &DirectorNotPlayingStep},
};

// Script-callback indices handed out before the engine destroys its objects go stale.
void ClearScriptCallbackCacheAtShutdown()
{
    if (g_Director != nullptr)
        g_Director->ClearScriptCallbackCache();
}

// Without a time manager the record keeps its zeros: graphs are still evaluated, with a delta of
// 0.
DirectorTimeRecord FrameTimeFromTimeManager()
{
    DirectorTimeRecord r;
    if (TimeManager* time = GetTimeManagerPtr())
    {
        r.deltaTime = time->GetDeltaTime();
        r.unscaledDeltaTime = time->GetUnscaledDeltaTime();
    }
    r.sampledDelta = r.deltaTime;
    return r;
}

DirectorTimeRecord FixedTimeFromTimeManager()
{
    DirectorTimeRecord r;
    if (TimeManager* time = GetTimeManagerPtr())
    {
        r.deltaTime = time->GetFixedDeltaTime();
        r.unscaledDeltaTime = time->GetUnscaledDeltaTime();
    }
    r.sampledDelta = r.deltaTime;
    return r;
}
} // namespace

DirectorRuntime::DirectorRuntime()
{
    m_Commands = AtomicStack::Create();
    m_SingleProcessor = GetProcessorCount() < 2;
    m_JobEntries.set_memory_label(kMemDirector);
    m_CallbackSnapshot.set_memory_label(kMemDirector);
    m_CallbackOutputs.set_memory_label(kMemDirector);
    m_MovedToMainThread.set_memory_label(kMemDirector);
    // The pool has to be set before the first playable is constructed, because the Playable
    // constructor takes its port block from GetPlayablePortPool().
    m_PortPool = TARVO_NEW(PlayablePortPool, kMemDirector)(1.0f);
    SetPlayablePortPool(m_PortPool);
    CreateHandleNodeLists();
    for (int p = 0; p < kDirectorPhaseCount; ++p)
    {
        m_Parallel[p].set_memory_label(kMemDirector);
        m_MainThread[p].set_memory_label(kMemDirector);
    }
}

// The order matters. Queued commands are carried out first; then the graphs go while the port pool
// and the handle nodes still exist, since ~Playable gives its ports and its node back. The pool is
// withdrawn before it is deleted, so a playable destroyed later finds null and skips the release.
DirectorRuntime::~DirectorRuntime()
{
    // Graphs still alive go with the director (their handles turn stale).
    ProcessGraphCommands();
    for (IntrusiveList<PlayableGraph>* list : {&m_PlayingGraphs, &m_IdleGraphs})
        while (!list->IsEmpty())
        {
            // Read anew from the head each turn: the loop ends only if CarryOutDestroy takes the
            // graph out of its list.
            PlayableGraph* graph = list->head.next->owner;
            if (graph->m_HandleNode != nullptr)
            {
                ++graph->m_HandleNode->version;
                graph->m_HandleNode->target = nullptr;
            }
            graph->CarryOutDestroy();
        }
    // Commands posted during the teardown above are freed without being carried out.
    while (AtomicNode* node = m_Commands->Pop())
        TARVO_DELETE(reinterpret_cast<Command*>(node), kMemTempJobAlloc);
    AtomicStack::Destroy(m_Commands);
    ReleaseHandleNodeLists();
    SetPlayablePortPool(nullptr);
    TARVO_DELETE(m_PortPool, kMemDirector);
}

// Phases 2 to 6 run on frame time, so their graphs get a new frame id here. The lists are those of
// the last rebuild; a graph that a command starts later in the frame has its id advanced by
// ProcessGraphCommands.
void DirectorRuntime::SampleFrameTime(const DirectorTimeRecord& time)
{
    m_PortPool->Refill();
    m_FrameTime = time;
    for (int p = 2; p < kDirectorPhaseCount; ++p)
    {
        for (Entry& e : m_Parallel[p])
            e.graph->AdvanceFrameId();
        for (Entry& e : m_MainThread[p])
            e.graph->AdvanceFrameId();
    }
}

// Counterpart for phases 0 and 1, whose graphs advance with the fixed step and not with the frame.
void DirectorRuntime::SampleFixedTime(const DirectorTimeRecord& time)
{
    m_FixedTime = time;
    for (int p = 0; p < 2; ++p)
    {
        for (Entry& e : m_Parallel[p])
            e.graph->AdvanceFrameId();
        for (Entry& e : m_MainThread[p])
            e.graph->AdvanceFrameId();
    }
}

// Commands come first so that a graph played since the last step is already evaluated in this one;
// callbacks come last so that they see this phase's results.
void DirectorRuntime::RunPhaseStep(int phase)
{
    ProcessGraphCommands();
    EvaluatePhase(phase);
    RunOutputCallbacks(phase);
}

void DirectorRuntime::RunLatePhaseStep(bool playing)
{
    if (playing)
        RunPhaseStep(5);
    // Deleting playables posts no command and unlinks no graph: the list can be walked as it is.
    m_PlayingGraphs.ForEach([](PlayableGraph& g) { g.ProcessPendingDestroys(); });
    // Takes up commands posted during phase 5's evaluation and callbacks. When not playing,
    // RunPhaseStep was skipped and this is where the step's queued commands are carried out.
    ProcessGraphCommands();
}

void DirectorRuntime::RunDeferredStep()
{
    // The graphs are gathered before the first one is evaluated, so the walk over m_PlayingGraphs
    // is over by the time an evaluation could change that list.
    dynamic_array<PlayableGraph*> graphs(kMemTempAlloc);
    m_PlayingGraphs.ForEach(
        [&](PlayableGraph& g)
        {
            if ((g.GetFlags() & kGraphDeferredEvaluation) != 0)
                graphs.push_back(&g);
        });
    for (PlayableGraph* graph : graphs)
        graph->EvaluateNow(0.0);
    ProcessGraphCommands();
}

// Posting only queues: the graph stays in its present list until ProcessGraphCommands runs. The
// address of link goes on the stack and is later cast back to Command, so link has to remain the
// first member.
void DirectorRuntime::PostCommand(PlayableGraph* graph, int32_t kind)
{
    Command* command = TARVO_NEW(Command, kMemTempJobAlloc)();
    command->graph = graph;
    command->kind = kind;
    m_Commands->Push(&command->link);
}

// Each pass takes the whole stack at once and carries it out in posting order; the lists are
// rebuilt once, after the last pass, however many commands there were. Example: Play A, Stop A,
// Play B come off the stack as Play B, Stop A, Play A, and the index loop runs from 2 down to 0.
void DirectorRuntime::ProcessGraphCommands()
{
    if (m_Commands->IsEmpty())
        return;
    bool carriedOut = false;
    dynamic_array<Command> batch(kMemTempAlloc);
    for (int pass = 0; pass < kMaxCommandPasses; ++pass)
    {
        AtomicNode* top = m_Commands->PopAll();
        if (top == nullptr)
            break;
        batch.clear();
        while (top != nullptr)
        {
            // Read before the delete below, because the node is part of the command being freed.
            AtomicNode* next = top->Next();
            Command* command = reinterpret_cast<Command*>(top);
            batch.push_back(*command);
            TARVO_DELETE(command, kMemTempJobAlloc);
            top = next;
        }
        // Newest first on the stack: oldest first here.
        for (size_t i = batch.size(); i-- > 0;)
        {
            PlayableGraph* graph = batch[i].graph;
            // A graph has a single link and can stand in one list at a time, so it leaves its
            // present list before a case puts it into the next.
            graph->m_DirectorLink.Unlink();
            graph->AdvanceFrameId();
            switch (batch[i].kind)
            {
            case kDirectorPlay:
                // The start evaluation runs while the graph is in neither list; only afterwards
                // does it join the playing graphs, ahead of those played earlier.
                graph->Evaluate(kEvaluateGraphStart, 0.0);
                m_PlayingGraphs.PushFront(graph->m_DirectorLink);
                break;
            case kDirectorStop:
                graph->Evaluate(kEvaluateGraphStop, 0.0);
                m_IdleGraphs.PushFront(graph->m_DirectorLink);
                break;
            case kDirectorDestroy:
                // A destroy command is the graph's last: the graph takes no command once Destroy
                // was asked for, and any newer one in this batch is dropped with it.
                for (size_t j = i; j-- > 0;)
                    if (batch[j].graph == graph)
                        batch[j].kind = -1;
                graph->CarryOutDestroy();
                break;
            default:
                break;
            }
            carriedOut = true;
        }
    }
    if (carriedOut)
        RebuildPhaseLists();
}

// Builds everything from m_PlayingGraphs, so idle graphs are neither evaluated nor called back.
// Callbacks are grouped by function within a phase: if outputs X and Y ask for f in phase 3 and Z
// asks for g, phase 3 holds f with X and Y, and g with Z, and each function is called once with
// its whole array.
void DirectorRuntime::RebuildPhaseLists()
{
    ++m_RebuildCount;
    for (int p = 0; p < kDirectorPhaseCount; ++p)
    {
        m_Parallel[p].clear();
        m_MainThread[p].clear();
        m_OutputCallbacks[p].clear();
    }
    dynamic_array<PlayableEvaluationCallback> requested(kMemTempAlloc);
    m_PlayingGraphs.ForEach(
        [&](PlayableGraph& graph)
        {
            // Fixed until the next rebuild: a graph whose phase changes meanwhile stays in its old
            // list. The thread choice is checked again by EvaluatePhase.
            const int phase = graph.GetPhase();
            (graph.CanEvaluateOffMainThread() ? m_Parallel[phase] : m_MainThread[phase])
                .push_back({m_FrameTime, &graph});
            graph.ForEachOutput(
                [&](PlayableOutput& output)
                {
                    requested.clear();
                    output.GetEvaluationCallbacks(requested);
                    for (const PlayableEvaluationCallback& c : requested)
                    {
                        // The phase is the output's own request and may differ from its graph's
                        // phase. It is used as an array index, so a value outside 0 to 6 is passed
                        // over, as is a null function.
                        if (c.phase < 0 || c.phase >= kDirectorPhaseCount || c.callback == nullptr)
                            continue;
                        std::vector<CallbackGroup>& groups = m_OutputCallbacks[c.phase];
                        CallbackGroup* group = nullptr;
                        for (CallbackGroup& g : groups)
                            if (g.callback == c.callback)
                                group = &g;
                        if (group == nullptr)
                        {
                            groups.push_back({c.callback, dynamic_array<PlayableOutput*>(kMemDynamicArray)});
                            // Taken after push_back, which may move the groups to new storage.
                            group = &groups.back();
                        }
                        group->outputs.push_back(&output);
                    }
                });
        });
}

// The record decides between frame and fixed time, the update mode only which of its fields is
// read. In any other mode the delta is 0, so the graph is evaluated without its time moving on.
double DirectorRuntime::DeltaOf(const PlayableGraph& graph, const DirectorTimeRecord& time)
{
    switch (graph.GetUpdateMode())
    {
    case kGraphUpdateScaled:
        return time.sampledDelta;
    case kGraphUpdateScaledTime:
        return time.deltaTime;
    case kGraphUpdateUnscaled:
        return time.unscaledDeltaTime;
    default:
        return 0.0;
    }
}

void DirectorRuntime::EvaluateGraphs(const Entry* entries, size_t count, bool afterEvaluate)
{
    // A graph's walk is a few dependent loads per playable: two graphs ahead its object is asked
    // for, one ahead what its last walk touched, so that the misses overlap the current walk.
    // Only graphs of this call are touched (a job's range is its own).
    for (size_t i = 0; i < count; ++i)
    {
        if (i + 2 < count)
            entries[i + 2].graph->PrefetchObject();
        if (i + 1 < count)
            entries[i + 1].graph->PrefetchLastWalk();
        PlayableGraph* graph = entries[i].graph;
        graph->Evaluate(kEvaluateFrame, DeltaOf(*graph, entries[i].time));
        if (afterEvaluate)
            graph->AfterEvaluate();
    }
}

// Job body: data is the director and index picks one of the ranges EvaluatePhase has laid out.
// AfterEvaluate is left out because it runs on the main thread, after the fence.
void DirectorRuntime::EvaluateBlockJob(void* data, unsigned index)
{
    DirectorRuntime& director = *static_cast<DirectorRuntime*>(data);
    const BlockRange& range = director.m_JobRanges[index];
    EvaluateGraphs(director.m_JobEntries.data() + range.start, size_t(range.count), false);
}

// Graphs that may leave the main thread go first, in jobs or right here, then those moved over,
// then the main-thread list. The parallel list gets its AfterEvaluate at the very end.
void DirectorRuntime::EvaluatePhase(int phase)
{
    const DirectorTimeRecord& time = phase < 2 ? m_FixedTime : m_FrameTime;
    dynamic_array<Entry>& parallel = m_Parallel[phase];
    // A playable that must run on the main thread may have joined a graph since the lists were
    // built: such a graph is evaluated on the main thread this frame.
    m_JobEntries.clear();
    m_MovedToMainThread.clear();
    uint64_t cost = 0;
    for (Entry& e : parallel)
    {
        if (e.graph->CanEvaluateOffMainThread())
        {
            // The entry in the phase list still holds the time of the last rebuild, so the job
            // entry is given the current record instead.
            m_JobEntries.push_back({time, e.graph});
            cost += e.graph->GetWalkCost();
        }
        else
            m_MovedToMainThread.push_back(e.graph);
    }
    // Waking a worker, and the graphs' lines moving to its cache, cost more than a small walk: jobs
    // are made only for at least two jobs' worth. On one processor a worker could only take turns
    // with this thread (a wake-up and two context switches each).
    const int count = int(m_JobEntries.size());
    int jobs = 1;
    if (!m_SingleProcessor && !IsJobWorkSmall(int64_t(cost), kWalkCostPerJob))
    {
        // The cost is summed in 64 bits and capped to fit the int parameter. A graph is never
        // split between jobs, so the graph count is a second limit: 3 graphs with a byCost of 5
        // ask for 3 jobs.
        const int byCost = CalculateJobCountForBlocks(int(std::min<uint64_t>(cost, INT32_MAX)), kWalkCostPerJob);
        jobs = ConfigureBlockRangesWithJobCount(m_JobRanges, count, std::min(count, byCost));
    }
    if (jobs <= 1)
        EvaluateGraphs(m_JobEntries.data(), m_JobEntries.size(), false);
    else
    {
        JobFence fence;
        ScheduleJobForEach(fence, &EvaluateBlockJob, this, unsigned(jobs), nullptr, kJobScheduleStartAtOnce);
        // The workers read m_JobEntries and m_JobRanges, which the next phase overwrites, so this
        // call must not go on before they are done.
        WaitForJobFence(fence);
    }
    // AfterEvaluate is not called here: these graphs are still in the parallel list, and the last
    // loop reaches them there.
    for (PlayableGraph* graph : m_MovedToMainThread)
        graph->Evaluate(kEvaluateFrame, DeltaOf(*graph, time));
    // Walked by index with the size read each turn, so no iterator into the list is held while a
    // graph runs.
    for (size_t i = 0; i < m_MainThread[phase].size(); ++i)
    {
        PlayableGraph* graph = m_MainThread[phase][i].graph;
        graph->Evaluate(kEvaluateFrame, DeltaOf(*graph, time));
        graph->AfterEvaluate();
    }
    for (Entry& e : parallel)
        e.graph->AfterEvaluate();
}

// Groups become offsets into one flat array, because pointers would break when the array grows.
// Groups of 3 and 2 outputs give the runs {first 0, count 3} and {first 3, count 2}.
void DirectorRuntime::RunOutputCallbacks(int phase)
{
    const std::vector<CallbackGroup>& groups = m_OutputCallbacks[phase];
    if (groups.empty())
        return;
    // A copy, flattened into arrays kept between frames: callbacks may change the lists.
    m_CallbackSnapshot.clear();
    m_CallbackOutputs.clear();
    for (const CallbackGroup& group : groups)
    {
        m_CallbackSnapshot.push_back({group.callback, m_CallbackOutputs.size(), group.outputs.size()});
        m_CallbackOutputs.insert(m_CallbackOutputs.end(), group.outputs.begin(), group.outputs.end());
    }
    for (size_t i = 0; i < m_CallbackSnapshot.size(); ++i)
    {
        const CallbackRun run = m_CallbackSnapshot[i];
        run.callback(m_CallbackOutputs.data() + run.first, run.count);
    }
}

// Returns the index of the class's callback record, or -1 if it has none; 0 is never returned, as
// Playable uses it for "not resolved yet". Results, -1 included, are cached by class, so the
// method search runs once per key until the cache is cleared.
int16_t DirectorRuntime::ResolveScriptCallbacks(ScriptPlayableClass* scriptClass)
{
    const ScriptPlayableBridge* bridge = GetScriptPlayableBridge();
    if (scriptClass == nullptr || bridge == nullptr)
        return -1;
    auto found = m_ScriptClassIndex.find(scriptClass);
    if (found != m_ScriptClassIndex.end())
        return found->second;
    // The search ends before the bridge's scriptPlayableClass, so methods declared there don't
    // count as callbacks. For a class that doesn't derive from it, stop becomes null and the whole
    // base chain is searched.
    ScriptPlayableClass* stop = scriptClass;
    while (stop != nullptr && stop != bridge->scriptPlayableClass)
        stop = bridge->baseClass(stop);
    // Generic type definitions are skipped in favour of their first base that isn't one, and the
    // record is stored under that class. Classes that lead to the same key thus share a record.
    ScriptPlayableClass* key = scriptClass;
    while (key != nullptr && key != stop && bridge->isGenericTypeDefinition(key))
        key = bridge->baseClass(key);
    if (key == nullptr)
        key = scriptClass;
    found = m_ScriptClassIndex.find(key);
    if (found != m_ScriptClassIndex.end())
        return found->second;
    ScriptPlayableCallbacks record;
    bool any = false;
    // Walks from the key towards its bases and takes the first declaration, so an override in a
    // derived class wins over the one it replaces.
    for (int c = 0; c < kScriptPlayableCallbackCount; ++c)
        for (ScriptPlayableClass* k = key; k != nullptr && k != stop; k = bridge->baseClass(k))
            if (ScriptPlayableMethod* method = bridge->findDeclaredMethod(k, kScriptPlayableCallbackNames[c]))
            {
                record.methods[c] = method;
                any = true;
                break;
            }
    if (!any)
    {
        m_ScriptClassIndex[key] = -1;
        return -1;
    }
    m_ScriptCallbacks.push_back(record);
    // The record's position plus one, shifted by two, with the generation in the low bits. The
    // third record in generation 1 gives (3 << 2) | 1 = 13; GetScriptCallbacks finds 13 & 3 = 1
    // and 13 / 4 - 1 = 2, the third record again. An int16_t has room for 8191 records: (8191 <<
    // 2) | 3 = 32767.
    const int16_t index = int16_t((int32_t(m_ScriptCallbacks.size()) << 2) | (m_CacheGeneration & 3));
    m_ScriptClassIndex[key] = index;
    return index;
}

// The reference points into m_ScriptCallbacks and holds only until the next record is added or the
// cache is cleared. Unresolved (0), empty (-1) and outdated indices all lead to the empty record,
// so callers need only test the method for null.
const ScriptPlayableCallbacks& DirectorRuntime::GetScriptCallbacks(int16_t index) const
{
    if (index <= 0 || (index & 3) != (m_CacheGeneration & 3))
        return m_NoCallbacks;
    const size_t record = size_t(index / 4 - 1);
    if (record >= m_ScriptCallbacks.size())
        return m_NoCallbacks;
    return m_ScriptCallbacks[record];
}

void DirectorRuntime::ClearScriptCallbackCache()
{
    // Done before the clearing, while existing indices still lead to their methods: graphs that
    // start or stop here can still reach their script callbacks.
    ProcessGraphCommands();
    m_ScriptClassIndex.clear();
    m_ScriptCallbacks.clear();
    m_CacheGeneration = uint8_t((m_CacheGeneration + 1) & 3);
}

size_t DirectorRuntime::PlayingGraphCount() const
{
    // The list is circular with head as its sentinel. Commands not yet carried out don't show in
    // the count.
    size_t n = 0;
    for (const IntrusiveListNode<PlayableGraph>* g = m_PlayingGraphs.head.next; g != &m_PlayingGraphs.head; g = g->next)
        ++n;
    return n;
}

DirectorRuntime* GetDirector()
{
    return g_Director;
}

// A second call does nothing. The steps are installed after g_Director is set.
void CreateDirectorRuntime()
{
    if (g_Director != nullptr)
        return;
    g_Director = TARVO_NEW(DirectorRuntime, kMemDirector)();
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    for (const StepSlot& slot : kDirectorSteps)
        steps[slot.position] = slot.step;
    GetGlobalCallbacks().shutdownBegins.Register(&ClearScriptCallbackCacheAtShutdown);
    NoteSeamInstalled("CreateDirectorRuntime", true);
}

void DestroyDirectorRuntime()
{
    if (g_Director == nullptr)
        return;
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    // A position is emptied only if it still holds the director's own step; one that has been
    // given another function since is left alone.
    for (const StepSlot& slot : kDirectorSteps)
        if (steps[slot.position] == slot.step)
            steps[slot.position] = nullptr;
    GetGlobalCallbacks().shutdownBegins.Unregister(&ClearScriptCallbackCacheAtShutdown);
    // The global stays set during the delete, because playables destroyed with their graphs look
    // up their OnDestroy callback through GetDirector().
    DirectorRuntime* director = g_Director;
    TARVO_DELETE(director, kMemDirector);
    g_Director = nullptr;
    NoteSeamInstalled("CreateDirectorRuntime", false);
}

void DirectorBeginFrameStep()
{
    if (g_Director != nullptr)
        g_Director->SampleFrameTime(FrameTimeFromTimeManager());
}

void DirectorBeginFixedStep()
{
    if (g_Director != nullptr)
        g_Director->SampleFixedTime(FixedTimeFromTimeManager());
}

template <int Phase> void DirectorPhaseStep()
{
    static_assert(Phase >= 0 && Phase < kDirectorPhaseCount, "the director has seven phases");
    if (g_Director == nullptr)
        return;
    if constexpr (Phase == 5)
        g_Director->RunLatePhaseStep(IsGamePlayingThisFrame());
    else if constexpr (Phase == 6)
    {
        // Without a valid device the whole phase step is left out, its command processing
        // included; queued commands wait for a later step.
        GfxDevice* device = GetGfxDevicePtr();
        if (device != nullptr && device->IsValidState())
            g_Director->RunPhaseStep(6);
    }
    else
        g_Director->RunPhaseStep(Phase);
}
// The template's body is in this source file, so other units can link only to the instantiations
// listed here.
template void DirectorPhaseStep<0>();
template void DirectorPhaseStep<1>();
template void DirectorPhaseStep<2>();
template void DirectorPhaseStep<3>();
template void DirectorPhaseStep<4>();
template void DirectorPhaseStep<5>();
template void DirectorPhaseStep<6>();

void DirectorNotPlayingStep()
{
    if (g_Director != nullptr)
        g_Director->RunDeferredStep();
}
