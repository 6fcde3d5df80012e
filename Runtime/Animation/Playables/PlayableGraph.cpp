/*
 * Keeps each graph's lists and counts of playables and outputs, walks the playables below each
 * output's source and tears graphs down in stages. The frame id must move on before a frame's
 * Evaluate, which goes through Visit, Process and VisitInputs; these share one PlayableFrameInfo
 * that is overwritten on the way, and mark the outputs whose subtree changed for AfterEvaluate.
 * Destroying a playable only disconnects, marks and queues it, and ProcessPendingDestroys deletes
 * it later. Destroying a graph cuts off its handles at once and leaves the deletion to
 * CarryOutDestroy, through a director command if there is a director.
 */
#include "Runtime/Animation/Playables/PlayableGraph.h"

#include "Runtime/Animation/Playables/Director.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Logging/Log.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

const char* const kPlayableGraphNoOutputsMessage =
    "PlayableGraph being evaluated with no outputs. Playables will not be updated";

// A null name hashes to 0 without reaching strlen, which must not be given null.
uint32_t PlayableOutputNameHash(const char* name)
{
    return name == nullptr ? 0 : ComputeCRC32(name, std::strlen(name));
}

// ---- outputs

PlayableOutput::PlayableOutput(PlayableGraph* graph, uint32_t nameHash)
    : m_GraphLink(this), m_Graph(graph), m_NameHash(nameHash)
{
}

PlayableOutput::~PlayableOutput()
{
    if (m_HandleNode != nullptr)
        RecycleHandleNode(kOutputHandleNode, m_HandleNode);
}

// Clears the node pointer after recycling it, so the destructor that follows does not hand the
// same node back a second time.
void PlayableOutput::ReleaseResources()
{
    if (m_HandleNode != nullptr)
        RecycleHandleNode(kOutputHandleNode, m_HandleNode);
    m_HandleNode = nullptr;
}

// Null clears the source and succeeds, without raising the changed mark. Otherwise the playable
// must be generic or of the accepted type, and belong to this output's graph; a refusal leaves the
// old source in place. Only the graph mismatch logs an error.
bool PlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (playable == nullptr)
    {
        m_Source = kNullPlayableHandle;
        return true;
    }
    const int32_t type = playable->GetPlayableType();
    if (type != kPlayableTypeGeneric && type != GetAcceptedPlayableType())
        return false;
    if (playable->GetGraph() != GetGraph())
    {
        ErrorString(kPlayableOtherGraphMessage); // its walk would run beside the other graph's
        return false;
    }
    m_SourceChanged = 1;
    m_Source = playable->GetHandle();
    return true;
}

// A playable queued by DestroyPlayable can still resolve until ProcessPendingDestroys deletes it,
// so the destroyed mark is tested as well as the handle.
Playable* PlayableOutput::GetSourcePlayable() const
{
    Playable* source = m_Source.Resolve();
    if (source == nullptr || source->HasFlag(kPlayableDestroyed))
        return nullptr;
    return source;
}

// The handle node is acquired on the first request and kept, so an output nobody asks a handle for
// costs no node. Later calls return the same node with its current version.
PlayableOutputHandle PlayableOutput::GetHandle()
{
    if (m_HandleNode == nullptr)
    {
        m_HandleNode = AcquireHandleNode(kOutputHandleNode);
        m_HandleNode->target = this;
    }
    return {m_HandleNode, m_HandleNode->version};
}

// ---- graphs

namespace
{
// The dearest trait decides and costs are not added: a class with its own AdvanceTime and its own
// PrepareFrame costs 64, not 66; one with only its own AdvanceTime costs 2, a plain one 1.
// CountPlayable stores the result in a uint8_t, so the constants must stay below 256.
uint32_t WalkCostOf(const Playable& playable)
{
    const uint16_t flags = playable.GetFlags();
    if ((flags & (kPlayableOwnPrepareFrame | kPlayableHasScriptObject)) != 0)
        return kPlayableOwnPrepareWalkCost;
    return (flags & (kPlayableOwnAdvanceTime | kPlayableOwnPlayState)) != 0 ? kPlayableOwnAdvanceWalkCost : 1;
}
} // namespace

PlayableGraph* PlayableGraph::Create()
{
    PlayableGraph* graph = TARVO_NEW(PlayableGraph, kMemDirector)();
    graph->m_PendingDestroys.set_memory_label(kMemDirector);
    // Without a director the graph is still made, just linked to no list.
    if (DirectorRuntime* director = GetDirector())
        director->LinkIdle(graph);
    return graph;
}

PlayableGraph::~PlayableGraph() = default;

PlayableGraphHandle PlayableGraph::GetHandle()
{
    if (m_HandleNode == nullptr)
    {
        m_HandleNode = AcquireHandleNode(kGraphHandleNode);
        m_HandleNode->target = this;
    }
    return {m_HandleNode, m_HandleNode->version};
}

// Null, or a playable already in this graph, changes nothing, so repeated calls cannot count it
// twice.
void PlayableGraph::AddPlayable(Playable* playable)
{
    if (playable == nullptr || playable->m_Graph == this)
        return;
    if (PlayableGraph* previous = playable->m_Graph)
    {
        --previous->m_PlayableCount;
        // Must come before CountPlayable below, which overwrites the counted values that this
        // subtraction from the old graph relies on.
        previous->UncountPlayable(*playable);
    }
    m_Playables.PushBack(playable->m_GraphLink);
    ++m_PlayableCount;
    playable->m_Graph = this;
    CountPlayable(*playable);
}

// Notes on the playable exactly what it added to the totals. UncountPlayable takes away those
// stored values rather than asking again, so the totals stay right when an answer has changed
// meanwhile: a playable counted as 1 that gains a script object is recounted by subtracting 1 and
// adding 64.
void PlayableGraph::CountPlayable(Playable& playable)
{
    playable.m_CountedWalkCost = uint8_t(WalkCostOf(playable));
    playable.m_CountedMainThreadOnly = !playable.CanEvaluateOffMainThread();
    m_WalkCost += playable.m_CountedWalkCost;
    m_MainThreadOnlyCount += playable.m_CountedMainThreadOnly ? 1 : 0;
    m_Flags =
        m_MainThreadOnlyCount == 0 ? uint8_t(m_Flags | kGraphOffMainThread) : uint8_t(m_Flags & ~kGraphOffMainThread);
}

void PlayableGraph::UncountPlayable(const Playable& playable)
{
    // Clamped at zero, because an unsigned sum that went below it would wrap to a huge cost.
    m_WalkCost -= std::min<uint32_t>(m_WalkCost, playable.m_CountedWalkCost);
    if (playable.m_CountedMainThreadOnly && m_MainThreadOnlyCount > 0)
        --m_MainThreadOnlyCount;
    // Removing a playable can only turn the flag on, so there is no branch that clears it.
    if (m_MainThreadOnlyCount == 0)
        m_Flags |= kGraphOffMainThread;
}

void PlayableGraph::RecountPlayable(Playable& playable)
{
    UncountPlayable(playable);
    CountPlayable(playable);
}

// New outputs go to the front, so the newest output is walked first. A playable shared by two
// outputs is therefore processed with the weight, speed and play state of the newer one's path.
void PlayableGraph::LinkOutput(PlayableOutput* output)
{
    m_Outputs.PushFront(output->m_GraphLink);
}

size_t PlayableGraph::GetOutputCount() const
{
    size_t n = 0;
    for (const IntrusiveListNode<PlayableOutput>* o = m_Outputs.head.next; o != &m_Outputs.head; o = o->next)
        ++n;
    return n;
}

// Totals start from zero and CountPlayable refreshes each playable's stored values. A graph with
// no playables ends with the flag set.
void PlayableGraph::RecomputeOffMainThreadFlag()
{
    m_WalkCost = 0;
    m_MainThreadOnlyCount = 0;
    m_Flags |= kGraphOffMainThread;
    for (IntrusiveListNode<Playable>* p = m_Playables.head.next; p != &m_Playables.head; p = p->next)
        CountPlayable(*p->owner);
}

void PlayableGraph::Play()
{
    if (IsPlaying() || (m_Flags & kGraphDestroyRequested) != 0)
        return;
    RecomputeOffMainThreadFlag();
    // A manual graph posts no play command; it only gets the playing flag.
    if (m_UpdateMode != kGraphUpdateManual)
        if (DirectorRuntime* director = GetDirector())
            director->PostCommand(this, kDirectorPlay);
    m_Flags |= kGraphPlaying;
}

void PlayableGraph::Stop()
{
    if (!IsPlaying() || (m_Flags & kGraphDestroyRequested) != 0)
        return;
    if (DirectorRuntime* director = GetDirector())
        director->PostCommand(this, kDirectorStop);
    m_Flags &= uint8_t(~kGraphPlaying);
}

void PlayableGraph::SetUpdateMode(int32_t mode)
{
    if ((m_Flags & kGraphDestroyRequested) != 0)
        return;
    if (mode == kGraphUpdateManual)
        if (DirectorRuntime* director = GetDirector())
            director->PostCommand(this, kDirectorStop);
    m_UpdateMode = mode;
}

// Ignored while the graph plays, and for a phase outside 0 to 6.
void PlayableGraph::SetPhase(int32_t phase)
{
    if (IsPlaying() || phase < 0 || phase >= kDirectorPhaseCount)
        return;
    m_Phase = phase;
}

void PlayableGraph::Destroy(const PlayableGraphHandle& handle)
{
    PlayableGraph* graph = handle.Resolve();
    if (graph == nullptr)
        return;
    // Raising the version and clearing the target makes the existing handles stale at once, so a
    // second Destroy through one of them returns above. The node itself is recycled only in
    // CarryOutDestroy.
    ++graph->m_HandleNode->version;
    graph->m_HandleNode->target = nullptr;
    graph->m_Flags |= kGraphDestroyRequested;
    if (DirectorRuntime* director = GetDirector())
        director->PostCommand(graph, kDirectorDestroy);
    else
        graph->CarryOutDestroy();
}

// Disconnecting happens now, so later walks no longer reach the playable through a connection,
// while its memory stays valid until the queue is processed. The destroyed mark keeps it from
// being queued twice.
void PlayableGraph::DestroyPlayable(const PlayableHandle& handle)
{
    Playable* playable = handle.Resolve();
    if (playable == nullptr || playable->m_Graph != this || playable->HasFlag(kPlayableDestroyed))
        return;
    Playable::DisconnectAllInputs(playable);
    Playable::DisconnectFromTargets(playable);
    playable->m_Flags |= kPlayableDestroyed;
    m_PendingDestroys.push_back(handle);
}

void PlayableGraph::DestroySubtree(Playable* playable)
{
    // Inputs first; the cycle guard is the destroyed mark set before descending.
    dynamic_array<Playable*> inputs(kMemTempAlloc);
    // Collected before the playable is destroyed, since DestroyPlayable disconnects its inputs and
    // they could not be found afterwards.
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        if (Playable* input = playable->GetInput(i))
            inputs.push_back(input);
    PlayableGraph* owner = playable->m_Graph;
    if (owner != nullptr)
        owner->DestroyPlayable(playable->GetHandle());
    // Tested at this point rather than while collecting: an input reached along another branch may
    // have been destroyed by an earlier pass of this loop. An input that also feeds a playable
    // outside the subtree is destroyed all the same, and disconnected from it.
    for (Playable* input : inputs)
        if (!input->HasFlag(kPlayableDestroyed))
            DestroySubtree(input);
}

void PlayableGraph::DestroySubgraph(const PlayableHandle& handle)
{
    Playable* playable = handle.Resolve();
    if (playable == nullptr || playable->m_Graph != this || playable->HasFlag(kPlayableDestroyed))
        return;
    Playable::DisconnectFromTargets(playable);
    DestroySubtree(playable);
}

// Inlined into the walk: a leaf costs no call of its own. The walk is instantiated per kind, so a
// frame's walk tests no kind.
template <int32_t Kind>
[[gnu::always_inline]] inline bool PlayableGraph::Process(PlayableFrameInfo& info, Playable* node, bool& changed)
{
    if constexpr (Kind == kEvaluateGraphStart || Kind == kEvaluateGraphStop || Kind == kEvaluateGraphDestroy)
    {
        // Notification walks have no frame mark; their own mark stops a cycle.
        if (node->m_LastNotifyWalk == m_NotifyWalk)
            return false;
        node->m_LastNotifyWalk = m_NotifyWalk;
        if constexpr (Kind == kEvaluateGraphStart)
            node->NotifyGraphStart(info);
        // A start walk reports the graph start before the play state, a stop walk the play state
        // before the graph stop. A node thus hears of its pause while the graph still counts as
        // started for it.
        node->NotifyPlayState(info, info.effectivePlayState);
        if constexpr (Kind == kEvaluateGraphStop)
            node->NotifyGraphStop(info);
        (void)changed;
        return node->HasFlag(kPlayableTraverseInputs);
    }
    // A playable reachable along several paths (or a cycle) is processed once, on the first path.
    if (node->m_LastFrameId == info.frameId)
        return false;
    // Marked before any callback or descent, so a cycle leading back here finds the mark and ends.
    node->m_LastFrameId = info.frameId;
    if (m_RecordWalk)
    {
        RecordWalkLine(node);
        if (node->HasFlag(kPlayableHasInputs))
            RecordWalkLine(node->m_Ports);
    }
    // Time moves before PrepareFrame, which therefore sees this frame's time. A paused node keeps
    // its time, but its notifications and its inputs are still handled.
    if (info.effectivePlayState == kPlayablePlaying)
        node->WalkAdvanceTime(info.deltaTime * info.effectiveSpeed);
    // EvaluateNow does no separate start walk, so each node is told of the start here, ahead of
    // its play state.
    if constexpr (Kind == kEvaluateExplicit)
        node->NotifyGraphStart(info);
    node->NotifyPlayState(info, info.effectivePlayState);
    // Read before PrepareFrame: if that call changes the connections of a node whose flag was
    // clear, the flag survives for the next walk.
    const bool nodeChanged = node->HasFlag(kPlayableConnectionsChanged);
    if (info.effectivePlayState == kPlayablePlaying && node->WalkCallsPrepareFrame())
    {
        PlayableVisit visit{&info, node, nullptr, info.weight, nodeChanged};
        node->PrepareFrame(visit);
    }
    if (nodeChanged)
    {
        node->m_Flags &= uint16_t(~kPlayableConnectionsChanged);
        changed = true; // carried up to the output, also from below the source
    }
    return node->HasFlag(kPlayableTraverseInputs);
}

// Sets up the values for the source itself. Weights start at 1, so the output's own weight is not
// part of what the playables receive. In stop and destroy walks the state is already paused and
// the source's own state is not asked for.
template <int32_t Kind> void PlayableGraph::Visit(PlayableFrameInfo& info, Playable* source, bool& changed)
{
    if (info.effectivePlayState == kPlayablePlaying)
        info.effectivePlayState = source->WalkPlayState();
    info.effectiveSpeed = float(source->m_Speed);
    info.effectiveWeight = info.weight = 1.0f;
    if (Process<Kind>(info, source, changed))
        VisitInputs<Kind>(info, source, changed);
}

template <int32_t Kind> void PlayableGraph::VisitInputs(PlayableFrameInfo& info, Playable* node, bool& changed)
{
    // Kept in locals because the visits below overwrite info, and each sibling must start from
    // this node's values. With a node weight of 0.5 and an input weight of 0.5 the child gets
    // 0.25; with speeds 2 and 0.5 it advances by dt times 1. One paused ancestor makes everything
    // below it paused.
    const float w0 = info.effectiveWeight;
    const float v0 = info.effectiveSpeed;
    const int32_t p0 = info.effectivePlayState;
    // Past the recorded lines nothing asked for the inputs ahead: ask for all of them at once.
    if (m_WalkLinesOverflowed)
        for (const PortConnection& entry : node->m_Ports->inputs)
            __builtin_prefetch(entry.playable);
    // Counts are read again each step: a playable's callbacks may connect or disconnect inputs.
    for (int32_t i = 0; i < node->GetInputCount(); ++i)
    {
        const PortConnection entry = node->m_Ports->inputs[size_t(i)];
        Playable* child = entry.playable;
        if (child == nullptr)
            continue;
        info.weight = entry.weight;
        info.effectiveWeight = w0 * entry.weight;
        info.effectiveSpeed = float(double(v0) * child->m_Speed);
        info.effectivePlayState =
            (p0 == kPlayablePlaying && child->WalkPlayState() == kPlayablePlaying) ? kPlayablePlaying : kPlayablePaused;
        // A leaf is processed here, without a call of its own.
        if (Process<Kind>(info, child, changed) && child->HasFlag(kPlayableHasInputs))
            VisitInputs<Kind>(info, child, changed);
    }
}

// Does not move the frame id itself: a second frame walk with the same id would find every
// playable already marked and skip it. A graph without outputs logs a warning and walks nothing.
void PlayableGraph::Evaluate(int32_t kind, double dt)
{
    PlayableFrameInfo info = {};
    info.frameId = m_FrameId;
    info.deltaTime = dt;
    info.playerData = nullptr;
    info.effectiveWeight = info.weight = info.effectiveSpeed = 1.0f;
    info.effectivePlayState = (kind == kEvaluateGraphStop || kind == kEvaluateGraphDestroy) ? 0 : 1;
    info.kind = kind;
    m_LastDeltaTime = dt;
    // Raised before the walk, so the first walk has mark 1 and differs from the 0 that playables
    // start with.
    ++m_NotifyWalk;
    // The lines a walk touches change only with the connections: they are recorded again on the
    // walk after one that met a change (every playable starts changed).
    const bool frameWalk = kind == kEvaluateFrame || kind == kEvaluateExplicit;
    m_RecordWalk = frameWalk && m_RecordWalk;
    if (m_RecordWalk)
    {
        m_WalkLineCount = 0;
        m_WalkLinesOverflowed = false;
    }
    bool anyChanged = false;
    if (m_Outputs.IsEmpty())
        WarningString(kPlayableGraphNoOutputsMessage);
    for (IntrusiveListNode<PlayableOutput>* o = m_Outputs.head.next; o != &m_Outputs.head; o = o->next)
    {
        PlayableOutput* output = o->owner;
        Playable* source = output->GetSourcePlayable();
        if (source == nullptr)
            continue;
        if (m_RecordWalk)
        {
            // The source is reached through the output and its handle node, so these two lines are
            // recorded ahead of the source's own.
            RecordWalkLine(output);
            RecordWalkLine(output->m_Source.m_Node);
        }
        // A fresh copy for each output, since the walk leaves the values of the last visited node
        // in it.
        PlayableFrameInfo copy = info;
        bool changed = false;
        switch (kind)
        {
        case kEvaluateGraphStart:
            Visit<kEvaluateGraphStart>(copy, source, changed);
            break;
        case kEvaluateGraphStop:
            Visit<kEvaluateGraphStop>(copy, source, changed);
            break;
        case kEvaluateGraphDestroy:
            Visit<kEvaluateGraphDestroy>(copy, source, changed);
            break;
        case kEvaluateExplicit:
            Visit<kEvaluateExplicit>(copy, source, changed);
            break;
        default:
            Visit<kEvaluateFrame>(copy, source, changed);
            break;
        }
        if (changed)
            output->m_SourceChanged = 1;
        anyChanged = anyChanged || changed;
    }
    // A change met in one frame walk makes the next frame walk record, when the new connections
    // are settled; a walk that meets no change leaves the recorded lines as they are.
    if (frameWalk)
        m_RecordWalk = anyChanged;
}

void PlayableGraph::PrefetchObject() const
{
    // The loop below steps by whole lines, so it depends on this layout. With 8-byte pointers it
    // covers 64 + 16 * 8 = 192 bytes, three requests.
    static_assert(offsetof(PlayableGraph, m_WalkLines) == 64 && offsetof(PlayableGraph, m_WalkCost) < 64,
                  "the evaluation's fields fill the first line");
    const char* lines = reinterpret_cast<const char*>(this);
    for (size_t offset = 0; offset < offsetof(PlayableGraph, m_WalkLines) + sizeof(m_WalkLines); offset += 64)
        __builtin_prefetch(lines + offset);
}

void PlayableGraph::PrefetchLastWalk() const
{
    // All of them, without a loop: the entries past the count are null or older lines, and a
    // prefetch never faults.
    [this]<size_t... I>(std::index_sequence<I...>)
    {
        (__builtin_prefetch(m_WalkLines[I]), ...);
    }
    (std::make_index_sequence<kWalkLineCapacity>());
}

void PlayableGraph::AfterEvaluate()
{
    for (IntrusiveListNode<PlayableOutput>* o = m_Outputs.head.next; o != &m_Outputs.head; o = o->next)
        if (o->owner->m_SourceChanged != 0)
        {
            o->owner->OnSourceChanged();
            // Cleared after the callback, so a mark raised inside OnSourceChanged does not lead to
            // another call.
            o->owner->m_SourceChanged = 0;
        }
}

void PlayableGraph::EvaluateNow(double dt)
{
    // A new id lets playables already visited in this frame be processed again.
    ++m_FrameId;
    Evaluate(kEvaluateExplicit, dt);
    struct Pair
    {
        PlayableOutputCallback callback;
        PlayableOutput* output;
    };
    dynamic_array<Pair> byPhase[kDirectorPhaseCount];
    dynamic_array<PlayableEvaluationCallback> requested(kMemTempAlloc);
    for (IntrusiveListNode<PlayableOutput>* o = m_Outputs.head.next; o != &m_Outputs.head; o = o->next)
    {
        // One array is reused for all outputs, so it must be emptied before each output adds its
        // requests.
        requested.clear();
        o->owner->GetEvaluationCallbacks(requested);
        for (const PlayableEvaluationCallback& c : requested)
            if (c.phase >= 0 && c.phase < kDirectorPhaseCount)
                byPhase[c.phase].push_back({c.callback, o->owner});
    }
    dynamic_array<PlayableOutput*> group(kMemTempAlloc);
    for (dynamic_array<Pair>& pairs : byPhase)
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            if (pairs[i].callback == nullptr)
                continue;
            const PlayableOutputCallback callback = pairs[i].callback;
            group.clear();
            // Gathers the outputs that share a callback into one call and nulls the entries it
            // took, which the outer loop then skips. If outputs 1, 2 and 3 ask for A, B and A in a
            // phase, A is called with 1 and 3, then B with 2. Phases run in ascending order.
            for (size_t j = i; j < pairs.size(); ++j)
                if (pairs[j].callback == callback)
                {
                    group.push_back(pairs[j].output);
                    pairs[j].callback = nullptr;
                }
            callback(group.data(), group.size());
        }
    m_Flags &= uint8_t(~kGraphDeferredEvaluation);
    ProcessPendingDestroys();
}

void PlayableGraph::ProcessPendingDestroys()
{
    // Outputs let go of destroyed sources before anything is deleted. This also runs with an empty
    // queue, for sources whose handle went stale in another way.
    for (IntrusiveListNode<PlayableOutput>* o = m_Outputs.head.next; o != &m_Outputs.head; o = o->next)
        if (o->owner->GetSourcePlayable() == nullptr && !(o->owner->m_Source == kNullPlayableHandle))
            o->owner->SetSourcePlayable(nullptr);
    if (m_PendingDestroys.empty())
        return;
    dynamic_array<PlayableHandle> pending(kMemTempAlloc);
    // OnDestroy may queue more playables. They land in the emptied member array and wait for the
    // next call, so the array being iterated never changes.
    pending.swap(m_PendingDestroys);
    for (const PlayableHandle& handle : pending)
    {
        Playable* playable = handle.Resolve();
        if (playable == nullptr)
            continue;
        playable->OnDestroy();
        playable->m_GraphLink.Unlink();
        playable->m_Graph = nullptr;
        --m_PlayableCount;
        // Uses the counts stored on the playable, so it must run before the delete.
        UncountPlayable(*playable);
        TARVO_DELETE(playable, kMemDirector);
    }
}

void PlayableGraph::CarryOutDestroy()
{
    m_Flags |= kGraphDestroyRequested; // also when the director goes with the graph still alive
    // Tells the playables still reachable from an output that they are paused, while the
    // connections are intact. It sends no graph stop.
    Evaluate(kEvaluateGraphDestroy, 0.0);
    // OnDestroy may make playables in the graph that is going: they go with it, in a few rounds;
    // what a playable that always leaves a successor still left is deleted without its callbacks.
    constexpr int kDestroyRounds = 4;
    dynamic_array<Playable*> all(kMemTempAlloc);
    for (int round = 0; !m_Playables.IsEmpty(); ++round)
    {
        // Works on a snapshot, because deleting playables unlinks them from the list being read.
        // Rounds 0 to 3 destroy normally; whatever is left at round 4 is deleted directly.
        all.clear();
        for (IntrusiveListNode<Playable>* p = m_Playables.head.next; p != &m_Playables.head; p = p->next)
            all.push_back(p->owner);
        if (round == kDestroyRounds)
        {
            for (Playable* playable : all)
            {
                playable->m_GraphLink.Unlink();
                playable->m_Graph = nullptr;
                TARVO_DELETE(playable, kMemDirector);
            }
            m_PlayableCount = 0;
            break;
        }
        for (Playable* playable : all)
            DestroyPlayable(playable->GetHandle());
        ProcessPendingDestroys();
    }
    // Outputs go after the playables, since ProcessPendingDestroys still walks the output list.
    // ReleaseResources is called while the object is whole, so a derived override still runs.
    while (!m_Outputs.IsEmpty())
    {
        PlayableOutput* output = m_Outputs.head.next->owner;
        output->ReleaseResources();
        output->m_GraphLink.Unlink();
        TARVO_DELETE(output, kMemDirector);
    }
    if (m_HandleNode != nullptr)
    {
        // The node's version already moved on when the destroy was requested.
        RecycleHandleNode(kGraphHandleNode, m_HandleNode);
        m_HandleNode = nullptr;
    }
    m_DirectorLink.Unlink();
    // The graph deletes itself, so neither this method nor its caller may touch the graph
    // afterwards.
    TARVO_DELETE(this, kMemDirector);
}
