/*
 * Implements a graph's node: its input and output ports, its script object with the callbacks, and
 * the handle others hold on it. Connect and Disconnect keep both ends of a connection in step, and
 * port changes go through MarkConnectionsChanged, which tells the owning graph. Notifications and
 * frame calls end in InvokeScript, which looks up the method in the director's cache and calls it
 * through the bridge. OnDestroy has to run before the destructor if the script is to hear of the
 * end, as the destructor only gives resources back.
 */
#include "Runtime/Animation/Playables/Playable.h"

#include "Runtime/Animation/Playables/Director.h"
#include "Runtime/Animation/Playables/PlayableGraph.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"

const char* const kPlayableNoSuchOutputPortMessage =
    "attempting to explicitely set an output connection to a non-existing port";
const char* const kPlayableOutputConnectedFormat =
    "Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first";
const char* const kPlayableInvalidInputFormat = "Attempt to disconnect invalid input (%d)";
const char* const kPlayableInvalidOutputFormat = "Attempt to disconnect invalid output (%d)";
const char* const kPlayableOtherGraphMessage = "Cannot connect playables of different graphs";

// ResolveScriptCallbacks stores the method found for name c in methods[c], and InvokeScript reads
// it by enum value, so the order here must match ScriptPlayableCallback.
const char* const kScriptPlayableCallbackNames[kScriptPlayableCallbackCount] = {
    "PrepareFrame", "ProcessFrame", "OnDestroy", "OnPlayStateChanged", "OnGraphStart", "OnGraphStop"};

namespace
{
// While this is null, playables get no script object and InvokeScript does nothing.
const ScriptPlayableBridge* g_ScriptBridge = nullptr;

ScriptFrameInfo ScriptInfoOf(const PlayableFrameInfo& info, bool timeJumped)
{
    ScriptFrameInfo s;
    s.frameId = info.frameId;
    s.deltaTime = info.deltaTime;
    s.weight = info.weight;
    s.effectiveWeight = info.effectiveWeight;
    s.effectiveSpeed = info.effectiveSpeed;
    // Bit 0 marks an explicit evaluation, bit 1 a time jump; an explicit evaluation after a jump
    // gives 3.
    s.flags = (info.kind == kEvaluateExplicit ? 1 : 0) | (timeJumped ? 2 : 0);
    return s;
}
} // namespace

const ScriptPlayableBridge* GetScriptPlayableBridge()
{
    return g_ScriptBridge;
}

void SetScriptPlayableBridge(const ScriptPlayableBridge* bridge)
{
    g_ScriptBridge = bridge;
}

Playable::Playable(int32_t playableType, ScriptPlayableClass* scriptClass)
    : m_GraphLink(this), m_PlayableType(playableType)
{
    m_Ports = GetPlayablePortPool()->Acquire(0);
    // One output port exists from the start, so a new playable can be connected as a source
    // without further setup.
    m_Ports->outputs.push_back({0.0f, nullptr});
    const ScriptPlayableBridge* bridge = GetScriptPlayableBridge();
    if (scriptClass != nullptr && bridge != nullptr)
    {
        m_ScriptObject = bridge->createObject(scriptClass);
        SetFlag(kPlayableHasScriptObject, m_ScriptObject != nullptr);
        // Without a director the index isn't resolved here; ResolveCallbacks makes up for it at
        // the first callback other than OnDestroy.
        if (m_ScriptObject != nullptr)
            if (DirectorRuntime* director = GetDirector())
                m_ScriptCallbacksIndex = director->ResolveScriptCallbacks(scriptClass);
    }
}

Playable::~Playable()
{
    // The pool is already withdrawn if the director went first; the ports are then not given back.
    if (PlayablePortPool* pool = GetPlayablePortPool())
        pool->Release(m_Ports);
    m_Ports = nullptr;
    if (m_HandleNode != nullptr)
        RecycleHandleNode(kPlayableHandleNode, m_HandleNode);
    m_HandleNode = nullptr;
    // OnDestroy nulls the object once it has released it, so this releases only an object whose
    // OnDestroy never ran.
    if (m_ScriptObject != nullptr && GetScriptPlayableBridge() != nullptr)
        GetScriptPlayableBridge()->releaseObject(m_ScriptObject);
    m_ScriptObject = nullptr;
}

// A script object is enough to keep a playable on the main thread, even if its class has no
// callbacks: the index is then -1, not 0.
bool Playable::CanEvaluateOffMainThread() const
{
    return m_ScriptCallbacksIndex == 0 && m_ScriptObject == nullptr;
}

void Playable::SetInputWeight(int32_t index, float weight)
{
    // Negative weights and NaN fail the comparison and are ignored without a message. Stored
    // weights therefore can't be mistaken for the -1 that GetInputWeight returns for an invalid
    // index.
    if (weight >= 0.0f && index >= 0 && index < GetInputCount())
        m_Ports->inputs[size_t(index)].weight = weight;
}

float Playable::GetInputWeight(int32_t index) const
{
    if (index < 0 || index >= GetInputCount())
        return -1.0f;
    return m_Ports->inputs[size_t(index)].weight;
}

void Playable::PrepareFrame(const PlayableVisit& visit)
{
    InvokeScript(kPlayableScriptPrepareFrame, visit.info, nullptr, nullptr);
}

void Playable::SetTime(double time)
{
    m_Time = time;
    m_Flags |= kPlayableTimeSet;
}

// Only passes the values on, depth first; empty inputs are skipped, and the recursion ends where
// nothing is connected. Connections must not form a cycle.
void Playable::ForwardToInputs(uintptr_t a, uintptr_t b)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->ForwardToInputs(a, b);
}

void Playable::ProcessFrame(const PlayableFrameInfo& info)
{
    InvokeScript(kPlayableScriptProcessFrame, &info, info.playerData, nullptr);
}

ScriptPlayableClass* Playable::GetScriptClass() const
{
    const ScriptPlayableBridge* bridge = GetScriptPlayableBridge();
    if (bridge == nullptr)
        return nullptr;
    if (m_ScriptObject != nullptr)
        return bridge->classOf(m_ScriptObject);
    // Without a script object the bridge's general playable class stands in.
    return bridge->playableClass;
}

// A playable whose graph was started gets OnGraphStop before OnDestroy; NotifyGraphStop drops the
// call if it was never started or has already stopped.
void Playable::OnDestroy()
{
    PlayableFrameInfo info = {};
    info.kind = kEvaluateGraphDestroy;
    NotifyGraphStop(info);
    InvokeScript(kPlayableScriptOnDestroy, nullptr, nullptr, nullptr);
    // Clearing the flag makes later InvokeScript calls return at once, and the raised version
    // makes handles given out earlier mismatch. The object is released only after OnDestroy has
    // run on it.
    if (m_ScriptObject != nullptr)
    {
        if (const ScriptPlayableBridge* bridge = GetScriptPlayableBridge())
            bridge->releaseObject(m_ScriptObject);
        m_ScriptObject = nullptr;
        m_Flags &= uint16_t(~kPlayableHasScriptObject);
        m_ScriptCallbacksIndex = 0;
        if (m_HandleNode != nullptr)
            ++m_HandleNode->version;
    }
}

void Playable::AdvanceTime(double dt)
{
    AdvanceOwnTime(dt);
}

// Index -1 appends an input with weight 1; a valid index replaces the source and keeps the weight
// that was set. An index out of range returns false without a message, which Connect relies on to
// undo the output side.
bool Playable::SetInputConnection(Playable* source, int32_t index)
{
    if (index == -1)
    {
        // Moves to a larger block while one slot is still free: with a capacity of 4, the fourth
        // input triggers it (3 + 1 >= 4). Both port arrays are copied before the old block goes
        // back, so references into m_Ports don't survive an append. The largest size class grows
        // in place instead.
        if (m_Ports->inputs.size() + 1 >= m_Ports->inputs.capacity())
        {
            const int sizeClass = m_Ports->SizeClass();
            if (sizeClass < kPortSizeClassCount - 1)
            {
                PlayablePortBlock* bigger = GetPlayablePortPool()->Acquire(sizeClass + 1);
                for (const PortConnection& entry : m_Ports->inputs)
                    bigger->inputs.push_back(entry);
                for (const PortConnection& entry : m_Ports->outputs)
                    bigger->outputs.push_back(entry);
                GetPlayablePortPool()->Release(m_Ports);
                m_Ports = bigger;
            }
            else
                m_Ports->Grow();
        }
        m_Ports->inputs.push_back({1.0f, source});
        m_Flags |= kPlayableHasInputs;
    }
    else if (index >= 0 && index < GetInputCount())
        m_Ports->inputs[size_t(index)].playable = source;
    else
        return false;
    MarkConnectionsChanged();
    return true;
}

// Index -1 means port 0. An output takes one target at a time, so an occupied port refuses a new
// one, while a null target is accepted and empties the port; Connect uses that to roll back.
bool Playable::SetOutputConnection(Playable* target, int32_t index)
{
    const int32_t port = index == -1 ? 0 : index;
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorString(kPlayableNoSuchOutputPortMessage);
        return false;
    }
    PortConnection& entry = m_Ports->outputs[size_t(port)];
    if (target != nullptr && entry.playable != nullptr)
    {
        ErrorString(Format(kPlayableOutputConnectedFormat, port).c_str());
        return false;
    }
    entry.playable = target;
    MarkConnectionsChanged();
    return true;
}

void Playable::ClearInput(int32_t index)
{
    if (index < 0 || index >= GetInputCount())
    {
        ErrorString(Format(kPlayableInvalidInputFormat, index).c_str());
        return;
    }
    // The slot is emptied, not removed, so the indices of the other inputs stay as they are. Only
    // this end changes; Disconnect also clears the source's end.
    m_Ports->inputs[size_t(index)] = {1.0f, nullptr};
    MarkConnectionsChanged();
}

void Playable::ClearOutput(int32_t index)
{
    if (index < 0 || index >= GetOutputCount())
    {
        ErrorString(Format(kPlayableInvalidOutputFormat, index).c_str());
        return;
    }
    m_Ports->outputs[size_t(index)] = {1.0f, nullptr};
    MarkConnectionsChanged();
}

// The node is acquired at the first request, so playables nobody holds a handle on need none. The
// handle carries the version of this moment and stops matching once the node's version is raised.
PlayableHandle Playable::GetHandle()
{
    if (m_HandleNode == nullptr)
    {
        m_HandleNode = AcquireHandleNode(kPlayableHandleNode);
        m_HandleNode->target = this;
    }
    return {m_HandleNode, m_HandleNode->version};
}

Playable* Playable::GetInput(int32_t index) const
{
    if (index < 0 || index >= GetInputCount())
        return nullptr;
    return m_Ports->inputs[size_t(index)].playable;
}

Playable* Playable::GetOutput(int32_t index) const
{
    if (index < 0 || index >= GetOutputCount())
        return nullptr;
    return m_Ports->outputs[size_t(index)].playable;
}

// A playable outside a graph only sets its flag; otherwise the graph has to recount it, since its
// figures depend on the connections.
void Playable::MarkConnectionsChanged()
{
    m_Flags |= kPlayableConnectionsChanged;
    if (m_Graph != nullptr)
        m_Graph->RecountPlayable(*this);
}

// Repeated calls reach the script once: the started flag blocks them until NotifyGraphStop clears
// it. A playable is thus new (neither flag), started or stopped, and can be started again after a
// stop.
void Playable::NotifyGraphStart(const PlayableFrameInfo& info)
{
    if ((m_Flags & kPlayableGraphStarted) != 0)
        return;
    InvokeScript(kPlayableScriptOnGraphStart, nullptr, nullptr, nullptr);
    (void)info;
    m_Flags = uint16_t((m_Flags & ~kPlayableGraphStopped) | kPlayableGraphStarted);
}

void Playable::NotifyGraphStop(const PlayableFrameInfo& info)
{
    if ((m_Flags & kPlayableGraphStarted) == 0 || (m_Flags & kPlayableGraphStopped) != 0)
        return;
    InvokeScript(kPlayableScriptOnGraphStop, nullptr, nullptr, nullptr);
    (void)info;
    m_Flags = uint16_t((m_Flags & ~kPlayableGraphStarted) | kPlayableGraphStopped);
}

void Playable::NotifyPlayStateChange(const PlayableFrameInfo& info, int32_t effectivePlayState)
{
    // The state is stored first, so both the virtual hook and the script already find the new
    // value in the playable.
    m_NotifiedPlayState = SmallEnum(effectivePlayState);
    OnPlayStateChanged(effectivePlayState);
    InvokeScript(kPlayableScriptOnPlayStateChanged, &info, nullptr, &effectivePlayState);
}

// Only index 0 is resolved, at the first use; -1 means the class was searched and has nothing, and
// isn't searched again. The static empty record gives callers a valid reference when there is no
// director.
const ScriptPlayableCallbacks& Playable::ResolveCallbacks()
{
    static const ScriptPlayableCallbacks kNone;
    DirectorRuntime* director = GetDirector();
    if (director == nullptr)
        return kNone;
    if (m_ScriptCallbacksIndex == 0 && m_ScriptObject != nullptr && GetScriptPlayableBridge() != nullptr)
        m_ScriptCallbacksIndex = director->ResolveScriptCallbacks(GetScriptPlayableBridge()->classOf(m_ScriptObject));
    return director->GetScriptCallbacks(m_ScriptCallbacksIndex);
}

void Playable::InvokeScript(ScriptPlayableCallback callback, const PlayableFrameInfo* info, void* playerData,
                            const int32_t* state)
{
    if ((m_Flags & kPlayableHasScriptObject) == 0) // the walk's cache line, not m_ScriptObject's
        return;
    const ScriptPlayableBridge* bridge = GetScriptPlayableBridge();
    if (bridge == nullptr)
        return;
    // OnDestroy never resolves a still-unresolved index.
    const ScriptPlayableCallbacks& callbacks = callback == kPlayableScriptOnDestroy
                                                   ? GetDirector()->GetScriptCallbacks(m_ScriptCallbacksIndex)
                                                   : ResolveCallbacks();
    // Copied out before the call: a script may create playables of new classes, and the records
    // the reference points into can then move. With index 0, as for an OnDestroy before any
    // resolving, the method is null and nothing is called.
    ScriptPlayableMethod* method = callbacks.methods[callback];
    if (method == nullptr)
        return;
    if (info != nullptr)
    {
        // Lives on the stack, so the script side gets a pointer that is good only for the length
        // of the call.
        const ScriptFrameInfo s = ScriptInfoOf(*info, HasFlag(kPlayableTimeJumped));
        bridge->invoke(method, m_ScriptObject, &s, playerData, state);
    }
    else
        bridge->invoke(method, m_ScriptObject, nullptr, playerData, state);
}

// Sets the output end first, since it can refuse an occupied port, then the input end, and undoes
// the output if that fails. Example: input port 5 on a target with 2 inputs returns false and
// leaves the source's output empty again. A null target counts as success and changes nothing; a
// null source with port -1 appends an empty input.
bool Playable::Connect(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    if (target == nullptr)
        return true;
    // Graphs are walked on several workers at once: a playable reachable from two graphs would be
    // walked by two of them at the same time.
    if (source != nullptr && source->m_Graph != target->m_Graph)
    {
        ErrorString(kPlayableOtherGraphMessage);
        return false;
    }
    if (source != nullptr && !source->SetOutputConnection(target, sourceOutputPort))
        return false;
    if (!target->SetInputConnection(source, targetInputPort))
    {
        if (source != nullptr)
            source->SetOutputConnection(nullptr, sourceOutputPort);
        return false;
    }
    return true;
}

void Playable::Disconnect(Playable* playable, int32_t inputIndex)
{
    if (playable == nullptr)
        return;
    if (inputIndex < 0 || inputIndex >= playable->GetInputCount())
    {
        ErrorString(Format(kPlayableInvalidInputFormat, inputIndex).c_str());
        return;
    }
    // Fetched before ClearInput, which wipes the only pointer from this side to the source.
    Playable* former = playable->GetInput(inputIndex);
    playable->ClearInput(inputIndex);
    if (former != nullptr && former->GetOutputCount() > 0)
    {
        former->m_Ports->outputs[0].playable = nullptr;
        former->MarkConnectionsChanged();
    }
}

void Playable::DisconnectAllInputs(Playable* playable)
{
    if (playable == nullptr)
        return;
    // Disconnecting empties slots without removing them, so the count stays the same and counting
    // upwards skips none.
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        if (playable->GetInput(i) != nullptr)
            Disconnect(playable, i);
}

void Playable::DisconnectFromTargets(Playable* playable)
{
    if (playable == nullptr)
        return;
    for (int32_t o = 0; o < playable->GetOutputCount(); ++o)
    {
        Playable* target = playable->GetOutput(o);
        if (target == nullptr)
            continue;
        // An output knows its target but not the input it feeds, so the target's inputs are
        // searched for this playable, and the first match ends the search.
        for (int32_t i = 0; i < target->GetInputCount(); ++i)
            if (target->GetInput(i) == playable)
            {
                Disconnect(target, i);
                break;
            }
    }
}
