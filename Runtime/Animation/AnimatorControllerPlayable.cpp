/*
 * Runs a controller's state machines inside a playable graph and blends the clips they choose.
 * SetAnimatorController creates the input, memory and scratch records from the controller's
 * constant, then builds a private tree: a layer mixer, one state-machine mixer per layer, and two
 * side mixers of clips under each. PrepareFrame advances the state machines, which drive that
 * tree, and ProcessAnimation later evaluates it. Parameter setters, SetLayerWeight and GotoState
 * just write into the records, and the next update acts on them. Behaviour callbacks can reset the
 * controller in mid-update, so m_DataVersion rises whenever the records are freed and callers
 * compare it before going on.
 */
#include "Runtime/Animation/AnimatorControllerPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorStateMachine.h"
#include "Runtime/Animation/ClipCurveBindings.h"
#include "Runtime/Animation/Kinetra/StateMachine.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Marks a layer without a state machine. GetAnimatorStateInfo also starts its state index from it:
// as the largest uint32_t it fails the range check unless a slot fills it in.
constexpr uint32_t kNoStateMachine = 0xFFFFFFFFu;

// The controller's log lines carry no file and these fixed lines.
void LogControllerMessage(int line, uint32_t mode, int32_t context, const char* text)
{
    LogMessageFormat("", line, mode, context, "%s", text);
}

const ClipSet& EmptyClipSet()
{
    // The state-machine calls take the clip set by reference, so a controller without a table
    // needs a real, empty object to pass.
    static const ClipSet empty;
    return empty;
}
} // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable()
{
    // The graph's walk stops here: the state machines drive the internal tree's times.
    SetFlag(kPlayableTraverseInputs, false);
    // The messenger points at the live version counter, while runningVersion holds a copy taken
    // when an update starts. A difference between the two shows that a callback freed the records.
    m_Messenger.playable = this;
    m_Messenger.sender = this;
    m_Messenger.dataVersion = &m_DataVersion;
}

// OnDestroy takes the same steps and leaves the lists empty and the pointers null, so after it
// these calls find nothing left to free.
AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    DestroyBehaviours();
    FreeControllerData();
    DeallocateBindings();
}

// ---- behaviours

namespace
{
// A behaviour the Animators share is used as it is: no script class, or a class marked so.
bool IsSharedBehaviour(Object& behaviour, const char*& className)
{
    const GameBehaviour* script = dynamic_cast<GameBehaviour*>(&behaviour);
    const ScriptingClassPtr klass = script != nullptr ? script->GetClass() : nullptr;
    if (klass == nullptr)
        return true;
    className = ScriptingClassGetName(klass);
    // A script without a cache counts as not shared and gets cloned. DestroyBehaviours asks the
    // same question, so the answer decides both who is copied and who is destroyed.
    return script->GetScriptCache() != nullptr && script->GetScriptCache()->sharedBetweenAnimators;
}
} // namespace

// Fills m_Behaviours with one entry for each behaviour of the controller, in the same order,
// because the ranges from GetBehaviourIndices index this list. Returns true at once when there are
// no records yet or the list is already filled; otherwise the result tells whether it holds
// anything.
bool AnimatorControllerPlayable::CreateBehaviours()
{
    if (!IsInitialized() || !m_Behaviours.empty())
        return true;
    m_Behaviours.reserve(m_Controller->GetBehaviourInstanceIDs().size());
    m_Messenger.playable = this;
    const char* className = "";
    // The list is read again each step: a clone's Awake may reset the Animator and the controller.
    for (size_t i = 0; m_Controller != nullptr && i < m_Controller->GetBehaviourInstanceIDs().size(); ++i)
    {
        const int32_t id = m_Controller->GetBehaviourInstanceIDs()[i];
        Object* behaviour = InstanceIDToObjectNoLoad(id);
        if (behaviour == nullptr || IsSharedBehaviour(*behaviour, className))
        {
            // A behaviour that isn't loaded keeps its own ID here, so the entries after it don't
            // shift.
            m_Behaviours.push_back(id);
            continue;
        }
        Object* copy = CloneObject(*behaviour);
        if (copy != nullptr)
            copy->SetHideFlags(61);
        // A failed clone leaves 0 as a placeholder, again to keep the positions. With three
        // behaviours and a failure on the second, the list is {a, 0, c}.
        m_Behaviours.push_back(copy != nullptr ? copy->GetInstanceID() : 0);
    }
    // Entries were made but the controller is gone or its list is now empty, so an Awake reset it
    // during the loop. The half-built list and the records are given up, and the log names the
    // last class looked at.
    if (m_Controller == nullptr || (m_Controller->GetBehaviourInstanceIDs().empty() && !m_Behaviours.empty()))
    {
        m_Behaviours.clear();
        FreeControllerData();
        LogMessageFormat("", 633, 1, 0,
                         "An animator Reset was caused during %s::Awake. This will lead to undefined behaviour",
                         className);
    }
    return !m_Behaviours.empty();
}

void AnimatorControllerPlayable::DestroyBehaviours()
{
    // Taken first: a behaviour's OnDestroy may reach this playable again.
    dynamic_array<int32_t> behaviours;
    behaviours.swap(m_Behaviours);
    for (int32_t id : behaviours)
    {
        Object* behaviour = InstanceIDToObjectNoLoad(id);
        const char* className = "";
        // Shared behaviours are still in use by other Animators, so just the clones made by
        // CreateBehaviours are destroyed.
        if (behaviour != nullptr && !IsSharedBehaviour(*behaviour, className))
            DestroyObjectChecked(behaviour, false);
    }
}

StateMachineBehaviourIndices AnimatorControllerPlayable::GetBehaviourIndices(uint32_t id, int32_t layer) const
{
    return m_Controller != nullptr ? m_Controller->GetBehaviourIndices(id, layer) : StateMachineBehaviourIndices();
}

// Sends the events of the last update to the behaviours, limited to the kinds in mask. Nothing
// goes out while m_FirstEval is 0, that is, before a frame with a non-zero time step. Returns true
// if at least one message was delivered.
bool AnimatorControllerPlayable::FireStateMachineBehaviourMessages(int32_t mask)
{
    if (!IsInitialized() || !HasBehaviours() || m_Memory->m_FirstEval == 0)
        return false;
    // A callback may reset or replace the controller: nothing more is sent then.
    const uint32_t version = m_DataVersion;
    // Checked before each send and at each loop step, since the loop bounds themselves are read
    // from records that a callback may have freed.
    const auto valid = [&] { return IsInitialized() && m_DataVersion == version; };
    bool delivered = false;
    const auto send = [&](int32_t layer, int32_t mode, int32_t slot)
    {
        // Only bits both asked for and raised are sent: mode 5 with mask 4 sends 4, and mode 3
        // with mask 4 sends nothing.
        const int32_t bits = mode & mask;
        ClipStateInfo info;
        if (valid() && bits != 0 && GetAnimatorStateInfo(layer, slot, info))
            delivered = SendStateMessage(m_Messenger, info, layer, bits) || delivered;
    };
    // Goes machine by machine and then layer by layer, so synced layers on one state machine get
    // its events one after another, each with its own layer index.
    for (uint32_t sm = 0; valid() && sm < m_Constant->m_StateMachineCount; ++sm)
        for (uint32_t l = 0; valid() && l < m_Constant->m_LayerCount; ++l)
        {
            if (m_Constant->m_LayerArray[l]->m_StateMachineIndex != sm)
                continue;
            // Read before the calls: the scratch goes with a controller a callback resets.
            const kinetra::StateMachineOutput o = *m_Scratch->m_StateMachineOutput[sm];
            // The event modes keep the roles the states had during the update, but memory has
            // moved on if the transition finished. The state that was left is then found in the
            // exit slot, and the one that was next is found in the current slot. Without the swap
            // the leaving events would carry the info of the newly entered state.
            send(int32_t(l), o.m_CurrentEventMode, o.m_TransitionFinished ? kExitStateSlot : kCurrentStateSlot);
            send(int32_t(l), o.m_InterruptedEventMode, kInterruptedStateSlot);
            send(int32_t(l), o.m_NextEventMode, o.m_TransitionFinished ? kCurrentStateSlot : kNextStateSlot);
        }
    return delivered;
}

// m_FirstEval goes from 0 to 1 in PrepareFrame and from 1 to 2 here. A value of 0 stays, so a
// frame without a time step doesn't use up the first evaluation.
void AnimatorControllerPlayable::EndFirstEvaluation()
{
    if (IsInitialized() && m_Memory->m_FirstEval == 1)
        m_Memory->m_FirstEval = 2;
}

// ---- the controller's records and the internal tree

void AnimatorControllerPlayable::SetAnimatorController(RuntimeAnimatorController* controller)
{
    if (controller == m_Controller)
        return;
    // Everything built from the old controller goes while m_Controller still points at it. The
    // tree goes before the records, since the layer mixer was given the constant and pointers to
    // its body masks.
    DestroyBehaviours();
    DestroyTree();
    FreeControllerData();
    DeallocateBindings();
    m_Controller = controller;
    // Each step needs the one before: BuildTree reads layer weights and leaf counts from the new
    // records. The behaviours come last because an Awake may tear the records down again.
    CreateControllerData();
    BuildTree();
    CreateBehaviours();
    m_BindingsDirty = true;
    m_CanEvaluateOffMainThread = controller != nullptr && controller->CanEvaluateOffMainThread();
    if (GetGraph() != nullptr)
        GetGraph()->RecountPlayable(*this);
}

// Creates the three records as a set. If one allocation fails all are freed, so later code doesn't
// meet a partly filled playable. A controller without a valid constant stays assigned, but with no
// records it plays nothing.
void AnimatorControllerPlayable::CreateControllerData()
{
    m_Messenger.runningVersion = m_DataVersion;
    if (m_Controller == nullptr)
        return;
    m_Constant = m_Controller->GetControllerConstant();
    if (m_Constant == nullptr)
    {
        LogMessageFormat("", 678, kLogModeWarning, m_Controller->GetInstanceID(),
                         "The Animator Controller (%s) you have used is not valid. Animations will not play",
                         m_Controller->GetName());
        return;
    }
    kinetra::memory::Allocator& al = GetAllocator();
    m_Input = kinetra::CreateControllerInput(*m_Constant, al);
    m_Memory = kinetra::CreateControllerMemory(*m_Constant, al);
    m_Scratch = kinetra::CreateControllerScratch(*m_Constant, al);
    if (m_Input == nullptr || m_Memory == nullptr || m_Scratch == nullptr)
        FreeControllerData();
}

void AnimatorControllerPlayable::FreeControllerData()
{
    // Raised before anything is freed and also when there was nothing to free, so a caller that
    // saved the version sees each reset.
    ++m_DataVersion;
    kinetra::memory::Allocator& al = GetAllocator();
    kinetra::DestroyControllerInput(m_Input, al);
    kinetra::DestroyControllerMemory(m_Memory, al);
    kinetra::DestroyControllerScratch(m_Scratch, al);
    m_Input = nullptr;
    m_Memory = nullptr;
    m_Scratch = nullptr;
    // The constant and the clip table belong to the controller; this just forgets them.
    m_Constant = nullptr;
    m_ClipTable = nullptr;
    m_ClipList = kinetra::BlendTreeClipList();
}

// Gives the layer mixer only while it is alive and still plugged into input 0. Others can destroy
// or disconnect it through the graph, so callers ask again each time and treat null as having no
// tree.
AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const
{
    AnimationLayerMixerPlayable* mixer = static_cast<AnimationLayerMixerPlayable*>(m_LayerMixer.Resolve());
    return mixer != nullptr && !mixer->HasFlag(kPlayableDestroyed) && GetInput(0) == mixer ? mixer : nullptr;
}

// Null when an index is out of range, when no layer plays that motion set, or when
// FillStateMachineInput found that the mixer had left the tree.
AnimationStateMachineMixerPlayable* AnimatorControllerPlayable::GetStateMachineMixer(uint32_t stateMachine,
                                                                                     uint32_t motionSet) const
{
    if (stateMachine >= m_StateMachineCount || motionSet >= m_StateMachineMixers[stateMachine].count)
        return nullptr;
    return m_StateMachineMixers[stateMachine].mixers[motionSet];
}

void AnimatorControllerPlayable::DestroyTree()
{
    // Goes through the handle and not a stored pointer, since the mixer may already have been
    // destroyed from outside.
    if (AnimationLayerMixerPlayable* mixer = static_cast<AnimationLayerMixerPlayable*>(m_LayerMixer.Resolve()))
        if (mixer->GetGraph() != nullptr)
            mixer->GetGraph()->DestroySubgraph(m_LayerMixer);
    m_LayerMixer = kNullPlayableHandle;
    kinetra::memory::Allocator& al = GetAllocator();
    // These arrays hold plain pointers to playables owned by the graph, so only the arrays are
    // freed here.
    for (uint32_t i = 0; i < m_StateMachineCount; ++i)
        al.Deallocate(m_StateMachineMixers[i].mixers);
    al.Deallocate(m_StateMachineMixers);
    m_StateMachineMixers = nullptr;
    m_StateMachineCount = 0;
}

// Builds the private tree. Under the layer mixer, each layer gets a machine mixer with three
// inputs: the current side at 0, the next side at 1 and a pose playable at 2. Each side mixer has
// one clip playable per leaf and a pose playable as its last input. With a leaf capacity of 3, a
// layer is 12 playables: 1 machine mixer, 2 side mixers, 6 clips and 3 poses.
void AnimatorControllerPlayable::BuildTree()
{
    if (m_Constant == nullptr || m_Memory == nullptr)
        return;
    PlayableGraph& graph = *GetGraph();
    kinetra::memory::Allocator& al = GetAllocator();
    const kinetra::ControllerConstant& c = *m_Constant;
    AnimationLayerMixerPlayable* layerMixer = graph.CreatePlayable<AnimationLayerMixerPlayable>();
    if (layerMixer == nullptr)
        return;
    // Port 0 is reused when it exists, so rebuilding doesn't grow the input list; -1 asks Connect
    // for a new port at the end.
    if (GetInputCount() > 0 && GetInput(0) != nullptr)
        Playable::Disconnect(this, 0);
    Playable::Connect(layerMixer, this, 0, GetInputCount() > 0 ? 0 : -1);
    m_LayerMixer = layerMixer->GetHandle();
    layerMixer->SetLayerConstants(m_Constant);

    m_StateMachineMixers =
        static_cast<MixerSet*>(al.Allocate(sizeof(MixerSet) * (c.m_StateMachineCount + 1), alignof(MixerSet)));
    if (m_StateMachineMixers == nullptr)
        return;
    // Set only once the array exists, because DestroyTree uses this count to walk it.
    m_StateMachineCount = c.m_StateMachineCount;
    for (uint32_t i = 0; i < c.m_StateMachineCount; ++i)
    {
        const uint32_t sets = c.m_StateMachineArray[i]->m_MotionSetCount;
        MixerSet& set = m_StateMachineMixers[i];
        // The count stays 0 until the array is there, so a failed allocation reads as a machine
        // without motion sets.
        set.count = 0;
        set.mixers =
            static_cast<AnimationStateMachineMixerPlayable**>(al.Allocate(sizeof(void*) * (sets + 1), alignof(void*)));
        if (set.mixers != nullptr)
        {
            // Zeroed so that a motion set no layer fills is seen as null and not as a stray
            // pointer.
            memset(set.mixers, 0, sizeof(void*) * (sets + 1));
            set.count = sets;
        }
    }
    // Plugs source into a new last port of target and sets the weight there; a playable that could
    // not be created is skipped. The source has to be an AnimationPlayable, because the cast is
    // unchecked. Its m_InputsChanged flag is lowered, as is done for the mixers below, so building
    // the tree leaves no change pending.
    const auto append = [](Playable* source, Playable* target, float weight)
    {
        if (source == nullptr || target == nullptr || !Playable::Connect(source, target, 0, -1))
            return;
        target->SetInputWeight(target->GetInputCount() - 1, weight);
        static_cast<AnimationPlayable*>(source)->m_InputsChanged = false;
    };
    for (uint32_t i = 0; i < c.m_LayerCount; ++i)
    {
        const kinetra::LayerConstant& layer = *c.m_LayerArray[i];
        const uint32_t sm = layer.m_StateMachineIndex;
        m_Memory->m_StateMachineMemory[sm]->m_InInterruptedTransition = false;
        auto* machine = graph.CreatePlayable<AnimationStateMachineMixerPlayable>();
        append(machine, layerMixer, i == 0 ? 1.0f : m_Memory->m_LayerWeights[i]);
        const uint32_t leaves = m_Scratch->m_StateMachineScratch[sm]->m_LeafCapacity;
        for (int side = 0; side < 2; ++side)
        {
            auto* mixer = graph.CreatePlayable<AnimationMixerPlayable>();
            for (uint32_t k = 0; k < leaves; ++k)
                append(graph.CreatePlayable<AnimationClipPlayable>(), mixer, 0.0f);
            append(graph.CreatePlayable<AnimationPosePlayable>(), mixer, 0.0f);
            // The current side starts at full weight and the next side at 0, which is the state
            // without a transition.
            append(mixer, machine, side == 0 ? 1.0f : 0.0f);
            if (mixer != nullptr)
                mixer->m_InputsChanged = false;
        }
        append(graph.CreatePlayable<AnimationPosePlayable>(), machine, 0.0f);
        if (machine != nullptr)
            machine->m_InputsChanged = false;
        MixerSet& set = m_StateMachineMixers[sm];
        // Layers sharing a state machine have their mixers filed by motion set. This is how the
        // state machine reaches the mixers of all its layers.
        if (layer.m_StateMachineMotionSetIndex < set.count)
            set.mixers[layer.m_StateMachineMotionSetIndex] = machine;
    }
    layerMixer->m_InputsChanged = false;

    // The start states need clips, so the table is fetched before the state machines are
    // initialized.
    RefreshClipTable();
    const ClipSet* table = m_ClipTable;
    for (uint32_t sm = 0; sm < c.m_StateMachineCount; ++sm)
    {
        kinetra::StateMachineInput input;
        if (!FillStateMachineInput(sm, 0.0f, input))
            continue;
        // The start state is set up with a time step of 0 and speed 1, whatever speed the input
        // record holds.
        input.m_Speed = 1.0f;
        memset(m_Scratch->m_TriggerConsumed, 0, m_Scratch->m_TriggerConsumedCount);
        InitializeStateMachine(*c.m_StateMachineArray[sm], input, table != nullptr ? *table : EmptyClipSet(),
                               *m_Scratch->m_StateMachineOutput[sm], *m_Memory->m_StateMachineMemory[sm],
                               *m_Scratch->m_StateMachineScratch[sm]);
    }
    // Reads the automatic weights in the state-machine memory, so it has to follow the
    // initialization above.
    ApplyLayerWeights();
}

void AnimatorControllerPlayable::RefreshClipTable()
{
    // GetClipTable comes first because it may rebuild, and the muscle list belongs to that same
    // build. Both members are replaced together so that their indices agree.
    m_ClipTable = m_Controller != nullptr ? m_Controller->GetClipTable() : nullptr;
    m_ClipList = m_ClipTable != nullptr ? m_Controller->GetClipMuscleConstants() : kinetra::BlendTreeClipList();
}

void AnimatorControllerPlayable::ApplyLayerWeights()
{
    AnimationLayerMixerPlayable* mixer = GetLayerMixer();
    if (mixer == nullptr || m_Memory == nullptr)
        return;
    const kinetra::ControllerConstant& c = *m_Constant;
    // The input count is checked too, since a layer whose mixer could not be created has no port.
    for (uint32_t i = 0; i < c.m_LayerCount && int32_t(i) < mixer->GetInputCount(); ++i)
    {
        const kinetra::LayerConstant& layer = *c.m_LayerArray[i];
        const kinetra::StateMachineMemory& memory = *m_Memory->m_StateMachineMemory[layer.m_StateMachineIndex];
        const float own = m_Memory->m_LayerWeights[i];
        const float autoWeight = layer.m_StateMachineMotionSetIndex < memory.m_MotionSetCount
                                     ? memory.m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex]
                                     : 0.0f;
        // The blend weight is the layer's own weight times the automatic weight of its motion set:
        // 0.5 and 0.8 give 0.4. The base layer is fixed at 1, whatever weight is stored for it.
        mixer->SetInputWeight(int32_t(i), i == 0 ? 1.0f : own * autoWeight);
        if (i < mixer->GetLayerInfoCount())
        {
            LayerMixerInfo& info = mixer->GetLayerInfoForUpdate(int32_t(i));
            // Carries the layer's own weight without the automatic part, so 0.5 in the example
            // above and not 0.4.
            info.layerWeight = i == 0 ? 1.0f : own;
            info.additive = layer.m_LayerBlendingMode == kinetra::kLayerAdditive;
            // Points into the constant and is valid only while the controller keeps it.
            info.bodyMask = &layer.m_BodyMask;
        }
    }
}

// ---- the frame

bool AnimatorControllerPlayable::FillStateMachineInput(uint32_t sm, float deltaTime, kinetra::StateMachineInput& input)
{
    // Prepares one state machine's input. The first layer that plays motion set 0 owns the
    // machine: its index is reported to the machine and its GotoState request is the one read.
    // Layers with other motion sets are synced and only add timing weights.
    const kinetra::ControllerConstant& c = *m_Constant;
    int32_t owner = -1;
    // One scratch array serves all the state machines and is refilled here each time, so an input
    // must be used before the next one is filled.
    float* timing = m_Scratch->m_MotionSetTimingWeights;
    for (uint32_t i = 0; i < c.m_LayerCount; ++i)
    {
        const kinetra::LayerConstant& layer = *c.m_LayerArray[i];
        if (layer.m_StateMachineIndex != sm)
            continue;
        const uint32_t set = layer.m_StateMachineMotionSetIndex;
        if (set == 0 && owner == -1)
            owner = int32_t(i);
        // Motion set 0 always counts fully for timing. A synced layer at weight 0.25 gives {1,
        // 0.25} if it affects timing and {1, 0} if not.
        if (set < m_Scratch->m_MotionSetCapacity)
            timing[set] = set == 0 ? 1.0f : layer.m_SyncedLayerAffectsTiming ? m_Memory->m_LayerWeights[i] : 0.0f;
    }
    if (owner == -1)
        return false; // no layer plays this state machine
    input.m_DeltaTime = deltaTime;
    input.m_Clips = m_ClipList;
    input.m_Speed = m_Input->m_Speed;
    input.m_Values = m_Memory->m_Values.Get();
    input.m_MotionSetTimingWeights = timing;
    input.m_GotoStateRequest = &m_Input->m_GotoStateRequests[owner];
    input.m_LayerIndex = owner;
    input.m_FirstEval = m_Memory->m_FirstEval;
    input.m_Messenger = &m_Messenger;
    kinetra::StateMachineScratch& scratch = *m_Scratch->m_StateMachineScratch[sm];
    kinetra::BindStateMachineParameters(scratch, c.m_Values.Get());
    // All state machines mark used triggers in the same array, which UpdateStateMachines clears
    // once before its loop.
    scratch.m_TriggerConsumed = m_Scratch->m_TriggerConsumed;
    // A state-machine mixer that left the tree (destroyed through a handle) is not driven.
    MixerSet& set = m_StateMachineMixers[sm];
    // Compares the recorded mixers with what is really plugged into the layer mixer. A mismatch is
    // set to null for good, so the state machine doesn't write through a pointer to a destroyed
    // playable.
    AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
    for (uint32_t i = 0; i < c.m_LayerCount; ++i)
    {
        const kinetra::LayerConstant& layer = *c.m_LayerArray[i];
        if (layer.m_StateMachineIndex == sm && layer.m_StateMachineMotionSetIndex < set.count &&
            (layerMixer == nullptr ||
             layerMixer->GetInput(int32_t(i)) != set.mixers[layer.m_StateMachineMotionSetIndex]))
            set.mixers[layer.m_StateMachineMotionSetIndex] = nullptr;
    }
    m_Scratch->m_StateMachineOutput[sm]->m_StateMachineMixers = set.mixers;
    return true;
}

// Advances each state machine that has an owning layer, then uses up triggers and refreshes the
// layer weights. Runs behaviours through the messenger, so the records may be gone when an
// evaluation returns.
void AnimatorControllerPlayable::UpdateStateMachines(float deltaTime)
{
    m_PoseCaptureRequested = false;
    if (!IsInitialized() || m_StateMachineMixers == nullptr)
        return;
    // Taken anew for each update, so that a reset before this one doesn't count as a reset during
    // it.
    m_Messenger.runningVersion = m_DataVersion;
    const kinetra::ControllerConstant& c = *m_Constant;
    memset(m_Scratch->m_TriggerConsumed, 0, m_Scratch->m_TriggerConsumedCount);
    const ClipSet* table = m_ClipTable;
    for (uint32_t sm = 0; sm < c.m_StateMachineCount; ++sm)
    {
        kinetra::StateMachineInput input;
        if (!FillStateMachineInput(sm, deltaTime, input))
            continue;
        kinetra::StateMachineMemory& memory = *m_Memory->m_StateMachineMemory[sm];
        kinetra::StateMachineOutput& output = *m_Scratch->m_StateMachineOutput[sm];
        EvaluateStateMachine(*c.m_StateMachineArray[sm], input, table != nullptr ? *table : EmptyClipSet(), output,
                             memory, *m_Scratch->m_StateMachineScratch[sm]);
        // A behaviour reset or replaced the controller: its records are gone.
        if (!m_Messenger.IsValid())
            return;
        // One state machine in an interrupted transition or holding a pose is enough to ask for a
        // capture for the whole playable.
        m_PoseCaptureRequested = m_PoseCaptureRequested || memory.m_InInterruptedTransition || output.m_PoseHeld;
        if (output.m_ClipsRebound)
            m_RebindRequested = true;
        memory.m_ResetPlayableGraph = false;
    }
    // Triggers a taken transition read are used up once every state machine ran.
    const kinetra::ValueArrayConstant* parameters = c.m_Values.Get();
    // Clearing a trigger inside the loop would hide it from the machines that run later. If
    // machines 0 and 1 both wait for the same trigger, both take their transition in this update
    // and the trigger is lowered once, here.
    kinetra::ValueArray& values = *m_Memory->m_Values;
    if (parameters != nullptr)
        for (uint32_t i = 0; i < parameters->m_ValueArray.size(); ++i)
            if (const kinetra::ValueConstant& v = parameters->m_ValueArray[i];
                v.m_Type == kinetra::kTriggerType && v.m_Index < m_Scratch->m_TriggerConsumedCount &&
                m_Scratch->m_TriggerConsumed[v.m_Index])
                values.m_BoolValues[v.m_Index] = false;
    ApplyLayerWeights();
}

// Advances the state machines for this frame and passes rebind and pose-capture requests up to the
// animation root. Does nothing in playback, so the recorded state isn't advanced as well.
void AnimatorControllerPlayable::PrepareFrame(const PlayableVisit& visit)
{
    if (!IsInitialized() || GetLayerMixer() == nullptr || m_Memory->m_InPlayback)
        return;
    // The graph's step scaled by the speed that applies here: 0.02 at speed 0.5 advances the
    // states by 0.01.
    const float dt = float(visit.info->deltaTime * visit.info->effectiveSpeed);
    // A step of 0 still updates the state machines below but leaves the first evaluation open,
    // which holds back behaviour messages.
    if (dt != 0.0f && m_Memory->m_FirstEval == 0)
        m_Memory->m_FirstEval = 1;
    UpdateStateMachines(dt);
    // The animation root above: the last animation playable reached through single outputs. A walk
    // longer than any graph holds is a cycle: no root.
    AnimationPlayable* root = this;
    for (int hops = 0;; ++hops)
    {
        // With several outputs there is no single root, so the requests aren't passed on in this
        // frame.
        if (root->GetOutputCount() > 1 || hops == 1 << 20)
            return;
        Playable* up = root->GetOutputCount() == 1 ? root->GetOutput(0) : nullptr;
        // Nothing further up: the playable reached so far is the root.
        if (up == nullptr)
            break;
        if (up->GetPlayableType() != 0)
            return;
        root = static_cast<AnimationPlayable*>(up);
    }
    // The flags are read and not cleared here, so the request is repeated each frame while they
    // stand.
    if (m_BindingsDirty || m_RebindRequested || !m_BindingsAllocated)
        root->m_RebindRequested = true;
    if (m_PoseCaptureRequested)
        root->m_PoseCaptureRequested = true;
}

// Evaluates the private tree and lets animation curves drive parameters. Mapped parameters first
// go into the result as their default values, then the tree is evaluated over them, and what comes
// out is copied back into the controller's memory for the next state-machine update.
void AnimatorControllerPlayable::ProcessAnimation(const AnimationEvalConstant& constant,
                                                  const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    AnimationLayerMixerPlayable* mixer = GetLayerMixer();
    if (mixer == nullptr)
        return;
    // Without a map, a constant or values to bind to, no parameter is driven by a curve and the
    // tree is evaluated alone.
    const bool mapped = m_CurveParameterMap != nullptr && m_Constant != nullptr && constant.m_Values != nullptr;
    if (mapped)
        kinetra::ValueArrayScatter(m_Constant->m_Values.Get(), m_Constant->m_DefaultValues.Get(), constant.m_Values,
                                   output.m_Result->m_Values, m_CurveParameterMap);
    // A copy, because the caller's input is const and only this tree should see the defaults held
    // in m_CurveValues.
    AnimationEvalInput own = input;
    if (m_CurveValues != nullptr)
        own.m_DefaultValues = m_CurveValues;
    mixer->Evaluate(constant, own, output);
    if (mapped && IsInitialized())
        kinetra::ValueArrayGather(constant.m_Values, output.m_Result->m_Values, m_Constant->m_Values.Get(),
                                  m_Memory->m_Values.Get(), m_CurveParameterMap);
}

// Links parameters to the curves that animate them. Runs once until DeallocateBindings, and it
// needs the binding constant because the map stores positions in that constant's value array.
void AnimatorControllerPlayable::AllocateBindings(const AnimationEvalConstant& constant)
{
    if (m_BindingsAllocated || m_Controller == nullptr)
        return;
    RefreshClipTable();
    const kinetra::ValueArrayConstant* parameters = m_Constant != nullptr ? m_Constant->m_Values.Get() : nullptr;
    if (parameters != nullptr && constant.m_Values != nullptr)
    {
        kinetra::memory::Allocator& al = GetAllocator();
        const uint32_t count = parameters->m_ValueArray.size();
        m_CurveParameterMap = static_cast<int32_t*>(al.Allocate(sizeof(int32_t) * (count + 1), alignof(int32_t)));
        if (m_CurveParameterMap != nullptr)
        {
            // -1 means no curve drives the parameter; CheckParameter and
            // IsParameterControlledByCurve test for it.
            for (uint32_t i = 0; i < count; ++i)
                m_CurveParameterMap[i] = -1;
            for (uint32_t b = 0; b < constant.m_FloatBindingCount; ++b)
            {
                // A float curve on the Animator whose attribute equals a parameter ID drives that
                // parameter. If binding 4 names parameter 1, map[1] becomes 4 and setters for
                // parameter 1 are refused from then on. When two bindings name the same parameter,
                // the later one wins.
                const GenericBinding& binding = constant.m_FloatBindings[b];
                const int32_t p = binding.typeID == kAnimatorClassID ? ParameterIndex(binding.attribute) : -1;
                if (p >= 0 && b < constant.m_Values->m_ValueArray.size())
                    m_CurveParameterMap[p] = int32_t(b);
            }
        }
        if (AnimationLayerMixerPlayable* mixer = GetLayerMixer())
            mixer->SetLayerConstants(m_Constant);
        // These are the defaults ProcessAnimation hands to the tree: the constant's defaults,
        // overlaid by the scatter below with the present values of the mapped parameters.
        m_CurveValues = kinetra::CreateValueArray(constant.m_Values, al);
        if (m_CurveValues != nullptr && constant.m_DefaultValues != nullptr)
            kinetra::ValueArrayCopy(constant.m_DefaultValues, m_CurveValues);
        if (m_CurveValues != nullptr && m_CurveParameterMap != nullptr && m_Memory != nullptr)
            kinetra::ValueArrayScatter(parameters, m_Memory->m_Values.Get(), constant.m_Values, m_CurveValues,
                                       m_CurveParameterMap);
    }
    AnimationPlayable::AllocateBindings(constant);
}

// With the map gone, setters accept formerly curve-driven parameters again until the next
// AllocateBindings.
void AnimatorControllerPlayable::DeallocateBindings()
{
    kinetra::memory::Allocator& al = GetAllocator();
    al.Deallocate(m_CurveParameterMap);
    m_CurveParameterMap = nullptr;
    kinetra::DestroyValueArray(m_CurveValues, al);
    m_CurveValues = nullptr;
    AnimationPlayable::DeallocateBindings();
}

// Gathers events from the clips that play on both sides of each layer, with the weight each clip
// has in the final blend. The weight passed in is that of this playable in its parent.
void AnimatorControllerPlayable::CollectClipEvents(dynamic_array<AnimationClipEventRecord>& events, float weight)
{
    if (!IsInitialized() || GetLayerMixer() == nullptr)
        return;
    const kinetra::ControllerConstant& c = *m_Constant;
    for (uint32_t i = 0; i < c.m_LayerCount; ++i)
    {
        const float layerWeight = i == 0 ? 1.0f : m_Memory->m_LayerWeights[i];
        // A silent layer fires no events, whatever its states do.
        if (layerWeight == 0.0f)
            continue;
        const kinetra::LayerConstant& layer = *c.m_LayerArray[i];
        const kinetra::StateMachineMemory& memory = *m_Memory->m_StateMachineMemory[layer.m_StateMachineIndex];
        const kinetra::StateMachineOutput& output = *m_Scratch->m_StateMachineOutput[layer.m_StateMachineIndex];
        AnimationStateMachineMixerPlayable* machine =
            GetStateMachineMixer(layer.m_StateMachineIndex, layer.m_StateMachineMotionSetIndex);
        if (machine == nullptr)
            continue;
        const float w = layerWeight * weight;
        for (int32_t side = 0; side < 2; ++side)
        {
            // In an interrupted transition the current side isn't played from its clips, so they
            // give no events.
            if (side == kCurrentStateSide && memory.m_InInterruptedTransition)
                continue;
            const int32_t mode = side == kCurrentStateSide ? output.m_CurrentEventMode : output.m_NextEventMode;
            const float s = machine->GetInputWeight(side);
            Playable* mixer = machine->GetInput(side);
            for (int32_t k = 0; mixer != nullptr && k < mixer->GetInputCount(); ++k)
            {
                const float clipWeight = mixer->GetInputWeight(k);
                auto* clip = dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(k));
                // The cast also drops the pose playable in the last port of the side mixer.
                if (clip == nullptr || clipWeight == 0.0f)
                    continue;
                // Product of all the weights on the way down: a layer at 0.5, a side at 0.4 and a
                // clip at 0.5, with an outer weight of 1, give 0.1.
                const float t = w * s * clipWeight;
                // The total can be 0 because the side has no weight yet. Events are then still
                // collected if either of the two lowest bits of the side's event mode is set.
                if (t != 0.0f || (mode & 3) != 0)
                    clip->CollectClipEvents(events, t);
            }
        }
    }
}

// Hands the capture on to each layer with that layer's own result, not the blended result passed
// in, and then withdraws the request.
void AnimatorControllerPlayable::CapturePoses(const AnimationEvalConstant& constant,
                                              const kinetra::AnimationEvalResult*)
{
    AnimationLayerMixerPlayable* mixer = GetLayerMixer();
    if (!IsInitialized() || mixer == nullptr)
        return;
    for (int32_t i = 0; i < mixer->GetInputCount(); ++i)
        if (AnimationPlayable* layer = mixer->GetAnimationInput(i))
            layer->CapturePoses(constant, mixer->GetLayerResult(i));
    m_PoseCaptureRequested = false;
}

void AnimatorControllerPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (!IsInitialized())
        return;
    // Works from IDs and doesn't load, so clips that aren't in memory are left out. A clip the
    // controller lists twice is added twice.
    for (int32_t id : m_Controller->GetClipInstanceIDs())
        if (auto* clip = dynamic_cast<AnimationClip*>(InstanceIDToObjectNoLoad(id)))
            clips.push_back(clip);
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    playables.push_back(this);
}

void AnimatorControllerPlayable::AddObjectUsers(UserList& users)
{
    // Ties this playable's user list to the controller's, which is the one the controller notifies
    // of changes.
    if (m_Controller != nullptr)
        users.AddMutualUser(m_Controller->GetUsers());
    AnimationPlayable::AddObjectUsers(users);
}

Object* AnimatorControllerPlayable::GetAnimatedAsset() const
{
    return m_Controller;
}

void AnimatorControllerPlayable::OnDestroy()
{
    // The tree goes first: a behaviour whose OnDestroy calls back into this playable then finds no
    // layer mixer and no state-machine mixers to drive.
    DestroyTree();
    DestroyBehaviours();
    FreeControllerData();
    DeallocateBindings();
    AnimationPlayable::OnDestroy();
}

// Puts the clips of the refreshed table into the existing tree while each state machine stays in
// its state at its time. The memory is read and not changed.
void AnimatorControllerPlayable::ReassignStateClips()
{
    if (!IsInitialized() || m_StateMachineMixers == nullptr)
        return;
    RefreshClipTable();
    const ClipSet* table = m_ClipTable;
    for (uint32_t sm = 0; sm < m_StateMachineCount; ++sm)
    {
        const kinetra::StateMachineConstant& constant = *m_Constant->m_StateMachineArray[sm];
        const kinetra::StateMachineMemory& memory = *m_Memory->m_StateMachineMemory[sm];
        kinetra::StateMachineOutput& output = *m_Scratch->m_StateMachineOutput[sm];
        // Normally set by FillStateMachineInput, which isn't run here, but BindStateClips gets its
        // mixers through the output.
        output.m_StateMachineMixers = m_StateMachineMixers[sm].mixers;
        const ClipSet& clips = table != nullptr ? *table : EmptyClipSet();
        // The index is out of range when there is no next state.
        if (memory.m_NextStateIndex < constant.m_StateConstantCount)
            BindStateClips(constant, clips, output, memory, kNextStateSide);
        // During an interrupted transition the current side isn't played from clips, so there is
        // nothing to bind.
        if (!memory.m_InInterruptedTransition && memory.m_CurrentStateIndex < constant.m_StateConstantCount)
            BindStateClips(constant, clips, output, memory, kCurrentStateSide);
    }
    // The tree now holds other clips, so PrepareFrame has to ask the root for new bindings.
    m_RebindRequested = true;
}

// ---- parameters

int32_t AnimatorControllerPlayable::ParameterIndex(uint32_t id) const
{
    return m_Constant != nullptr ? kinetra::FindValueIndex(m_Constant->m_Values.Get(), id) : -1;
}

// Common check of the getters and setters; the first failing test decides the status. The index
// found is the parameter's position in the constant, while its m_Index is the slot in the array of
// its type: parameter 2 may be float slot 1. Callers use the index only after kParameterSucceeded.
int32_t AnimatorControllerPlayable::CheckParameter(uint32_t id, bool setter, uint32_t typeA, uint32_t typeB,
                                                   int32_t& index) const
{
    index = -1;
    if (!IsInitialized())
        return kParameterNotInitialized;
    index = ParameterIndex(id);
    if (index < 0)
        return kParameterDoesNotExist;
    // Only setters are refused: the curve would overwrite the value at the next evaluation.
    // Getters may still read it.
    if (setter && m_CurveParameterMap != nullptr && m_CurveParameterMap[index] != -1)
        return kParameterControlledByCurve;
    const uint32_t type = m_Constant->m_Values->m_ValueArray[uint32_t(index)].m_Type;
    return type == typeA || type == typeB ? kParameterSucceeded : kParameterTypeMismatch;
}

// There is no conversion between types: an integer parameter gives a type mismatch and 0.
int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    int32_t index;
    const int32_t status = CheckParameter(id, false, kinetra::kFloatType, kinetra::kFloatType, index);
    value = status == kParameterSucceeded
                ? m_Memory->m_Values->m_FloatValues[m_Constant->m_Values->m_ValueArray[uint32_t(index)].m_Index]
                : 0.0f;
    return status;
}

// Writes straight into memory without range limits; the state machines see the value in their next
// update.
int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    int32_t index;
    const int32_t status = CheckParameter(id, true, kinetra::kFloatType, kinetra::kFloatType, index);
    if (status == kParameterSucceeded)
        m_Memory->m_Values->m_FloatValues[m_Constant->m_Values->m_ValueArray[uint32_t(index)].m_Index] = value;
    return status;
}

int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    int32_t index;
    const int32_t status = CheckParameter(id, false, kinetra::kIntType, kinetra::kIntType, index);
    value = status == kParameterSucceeded
                ? m_Memory->m_Values->m_IntValues[m_Constant->m_Values->m_ValueArray[uint32_t(index)].m_Index]
                : 0;
    return status;
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    int32_t index;
    const int32_t status = CheckParameter(id, true, kinetra::kIntType, kinetra::kIntType, index);
    if (status == kParameterSucceeded)
        m_Memory->m_Values->m_IntValues[m_Constant->m_Values->m_ValueArray[uint32_t(index)].m_Index] = value;
    return status;
}

// Triggers are stored as bools and can be read here too; a set trigger reads true until a
// transition uses it up.
int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& value) const
{
    int32_t index;
    const int32_t status = CheckParameter(id, false, kinetra::kBoolType, kinetra::kTriggerType, index);
    value = status == kParameterSucceeded &&
            m_Memory->m_Values->m_BoolValues[m_Constant->m_Values->m_ValueArray[uint32_t(index)].m_Index];
    return status;
}

// Also sets and clears triggers. A trigger set here stays true over several frames if no
// transition reads it.
int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    int32_t index;
    const int32_t status = CheckParameter(id, true, kinetra::kBoolType, kinetra::kTriggerType, index);
    if (status == kParameterSucceeded)
        m_Memory->m_Values->m_BoolValues[m_Constant->m_Values->m_ValueArray[uint32_t(index)].m_Index] = value;
    return status;
}

// Answers with a status, not a bool: kParameterSucceeded means that the parameter exists and no
// curve drives it.
int32_t AnimatorControllerPlayable::IsParameterControlledByCurve(uint32_t id) const
{
    if (!IsInitialized())
        return kParameterNotInitialized;
    const int32_t index = ParameterIndex(id);
    if (index < 0)
        return kParameterDoesNotExist;
    return m_CurveParameterMap != nullptr && m_CurveParameterMap[index] != -1 ? kParameterControlledByCurve
                                                                              : kParameterSucceeded;
}

// Statuses are tested as bits, so a value combining several gives one warning for each bit set,
// and a status with none of these bits logs nothing.
void AnimatorControllerPlayable::ReportParameterStatus(int32_t status, const char* name) const
{
    static const struct
    {
        int32_t bit;
        int line;
        const char* format;
    } kReports[] = {
        {kParameterTypeMismatch, 882, "Parameter type '%s' does not match."},
        {kParameterDoesNotExist, 886, "Parameter '%s' does not exist."},
        {kParameterNotInitialized, 890, "Animator has not been initialized."},
        {kParameterControlledByCurve, 894, "Parameter '%s' is controlled by a curve."},
    };
    const int32_t context = m_Controller != nullptr ? m_Controller->GetInstanceID() : 0;
    for (const auto& report : kReports)
        if ((status & report.bit) != 0)
            LogMessageFormat("", report.line, kLogModeWarning, context, report.format, name);
}

void AnimatorControllerPlayable::ReportParameterStatus(int32_t status, uint32_t id) const
{
    // Used when only the ID is known. It is printed as a signed number, so 0xFFFFFFFF appears as
    // "Hash -1". The temporary string lives until the call returns, so its c_str() may be passed.
    ReportParameterStatus(status, Format("Hash %d", int32_t(id)).c_str());
}

// Lists the parameters in the order of the constant with the defaults of the asset, not their
// present values. The name is empty when the controller's name table lacks the ID.
dynamic_array<AnimatorControllerParameterRecord> AnimatorControllerPlayable::GetParameters() const
{
    dynamic_array<AnimatorControllerParameterRecord> records;
    if (!IsInitialized() || m_Constant->m_Values.IsNull())
        return records;
    const kinetra::ValueArray* defaults = m_Constant->m_DefaultValues.Get();
    for (uint32_t i = 0; i < m_Constant->m_Values->m_ValueArray.size(); ++i)
    {
        const kinetra::ValueConstant& v = m_Constant->m_Values->m_ValueArray[i];
        AnimatorControllerParameterRecord r = InitControllerParameter();
        r.m_Name = m_Controller->GetNameString(v.m_ID);
        r.m_Type = int32_t(v.m_Type);
        if (defaults != nullptr)
        {
            // Each type has its own array and count, so the slot is checked against the count of
            // its type. A slot out of range keeps the value from InitControllerParameter.
            if (v.m_Type == kinetra::kFloatType && v.m_Index < defaults->m_FloatCount)
                r.m_DefaultFloat = defaults->m_FloatValues[v.m_Index];
            else if (v.m_Type == kinetra::kIntType && v.m_Index < defaults->m_IntCount)
                r.m_DefaultInt = defaults->m_IntValues[v.m_Index];
            else if ((v.m_Type == kinetra::kBoolType || v.m_Type == kinetra::kTriggerType) &&
                     v.m_Index < defaults->m_BoolCount)
                r.m_DefaultBool = defaults->m_BoolValues[v.m_Index];
        }
        records.push_back(r);
    }
    return records;
}

// ---- layers, states and transitions

bool AnimatorControllerPlayable::ValidLayer(int32_t layer) const
{
    if (IsInitialized() && layer >= 0 && uint32_t(layer) < m_Constant->m_LayerCount)
        return true;
    // Also reached when nothing is initialized, so a query on an empty playable logs this too.
    // Callers that may legitimately have no layer should test IsInitialized first.
    LogMessageFormat("", 866, kLogModeWarning, m_Controller != nullptr ? m_Controller->GetInstanceID() : 0,
                     "Invalid Layer Index '%d'", layer);
    return false;
}

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsInitialized() ? int32_t(m_Constant->m_LayerCount) : 0;
}

core::string AnimatorControllerPlayable::GetLayerName(int32_t layer) const
{
    return ValidLayer(layer) ? m_Controller->GetNameString(m_Constant->m_LayerArray[uint32_t(layer)]->m_LayerNameID)
                             : core::string();
}

int32_t AnimatorControllerPlayable::GetLayerIndex(const char* name) const
{
    if (!IsInitialized() || name == nullptr)
        return -1;
    // Layers store the CRC32 of their name, so the match is exact and depends on case. With equal
    // IDs the lowest layer answers.
    const uint32_t id = ComputeCRC32(name, strlen(name));
    for (uint32_t i = 0; i < m_Constant->m_LayerCount; ++i)
        if (m_Constant->m_LayerArray[i]->m_LayerNameID == id)
            return int32_t(i);
    return -1;
}

float AnimatorControllerPlayable::GetLayerWeight(int32_t layer) const
{
    // An uninitialized playable reports 1 for the base layer, the weight that layer always blends
    // with.
    if (!ValidLayer(layer))
        return layer == 0 ? 1.0f : 0.0f;
    return m_Memory->m_LayerWeights[uint32_t(layer)];
}

// Stored as given. The tree takes it at the next ApplyLayerWeights; for layer 0 the value can be
// read back but the blend stays at 1.
void AnimatorControllerPlayable::SetLayerWeight(int32_t layer, float weight)
{
    if (ValidLayer(layer))
        m_Memory->m_LayerWeights[uint32_t(layer)] = weight;
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    return ValidLayer(layer) &&
           m_Memory->m_StateMachineMemory[m_Constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex]
               ->m_InTransition;
}

bool AnimatorControllerPlayable::HasState(int32_t layer, uint32_t id) const
{
    // A synced layer answers for the state machine it shares, so its states are those of the
    // owning layer.
    return ValidLayer(layer) &&
           kinetra::FindStateByID(
               *m_Constant->m_StateMachineArray[m_Constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex], id) !=
               -1;
}

core::string AnimatorControllerPlayable::ResolveHash(uint32_t id) const
{
    return m_Controller != nullptr ? m_Controller->GetNameString(id) : core::string();
}

// Fills info for one of the four state slots. Returns false and leaves info untouched when the
// slot holds no state.
bool AnimatorControllerPlayable::GetAnimatorStateInfo(int32_t layer, int32_t slot, ClipStateInfo& info) const
{
    if (!ValidLayer(layer))
        return false;
    const uint32_t sm = m_Constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    const kinetra::StateMachineConstant& constant = *m_Constant->m_StateMachineArray[sm];
    const kinetra::StateMachineMemory& m = *m_Memory->m_StateMachineMemory[sm];
    uint32_t index = kNoStateMachine;
    float time = 0.0f, length = 0.0f, modifier = 0.0f;
    switch (slot)
    {
    case kCurrentStateSlot:
        index = m.m_CurrentStateIndex, time = m.m_CurrentStatePreviousTime, length = m.m_CurrentStateDuration,
        modifier = m.m_CurrentStateSpeedModifier;
        break;
    case kNextStateSlot:
        // Outside a transition the next-state fields aren't a live state, so the index is left at
        // its out-of-range start value.
        if (m.m_InTransition)
            index = m.m_NextStateIndex, time = m.m_NextStatePreviousTime, length = m.m_NextStateDuration,
            modifier = m.m_NextStateSpeedModifier;
        break;
    case kExitStateSlot:
        index = m.m_ExitStateIndex, time = m.m_ExitStatePreviousTime, length = m.m_ExitStateDuration,
        modifier = m.m_ExitStateSpeedModifier;
        break;
    case kInterruptedStateSlot:
        index = m.m_InterruptedStateIndex, time = m.m_InterruptedStatePreviousTime,
        length = m.m_InterruptedStateDuration, modifier = m.m_InterruptedStateSpeedModifier;
        break;
    default:
        break;
    }
    // Catches both an empty slot and an unknown slot number, since neither gives an index below
    // the state count.
    if (index >= constant.m_StateConstantCount)
        return false;
    const kinetra::StateConstant& state = *constant.m_StateConstantArray[index];
    info.m_NameID = state.m_NameID;
    info.m_PathID = state.m_PathID;
    info.m_FullPathID = state.m_FullPathID;
    info.m_NormalizedTime = time;
    info.m_Length = length;
    info.m_Speed = state.m_Speed;
    info.m_SpeedMultiplier = modifier;
    info.m_TagID = state.m_TagID;
    info.m_Loop = state.m_Loop;
    return true;
}

bool AnimatorControllerPlayable::GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfoRecord& info) const
{
    if (!ValidLayer(layer))
        return false;
    const uint32_t sm = m_Constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    const kinetra::StateMachineMemory& m = *m_Memory->m_StateMachineMemory[sm];
    if (!m.m_InTransition)
        return false;
    info = AnimatorTransitionInfoRecord();
    info.m_NormalizedTime = m.m_TransitionTime;
    // Stays true when no transition constant is found for the running transition; the IDs then
    // keep the defaults of the record.
    info.m_AnyState = true;
    if (const kinetra::TransitionConstant* t = kinetra::GetCurrentTransition(*m_Constant->m_StateMachineArray[sm], m))
    {
        info.m_FullPathID = t->m_FullPathID;
        info.m_UserID = t->m_UserID;
        info.m_NameID = t->m_ID;
        // A source index of -1 means the transition doesn't start from one particular state.
        info.m_AnyState = m.m_TransitionSourceStateIndex == -1;
        info.m_TransitionType = m.m_TransitionType;
    }
    return true;
}

// Finds the mixer holding the clips of the current or next side. The layer isn't checked here, so
// callers go through ValidLayer first.
AnimationMixerPlayable* AnimatorControllerPlayable::SideMixer(int32_t layer, bool current) const
{
    const kinetra::LayerConstant& l = *m_Constant->m_LayerArray[uint32_t(layer)];
    AnimationStateMachineMixerPlayable* machine =
        GetStateMachineMixer(l.m_StateMachineIndex, l.m_StateMachineMotionSetIndex);
    if (machine == nullptr)
        return nullptr;
    // After a finished transition the new current state still sits in input 1 until the next update.
    const bool finished = m_Scratch->m_StateMachineOutput[l.m_StateMachineIndex]->m_TransitionFinished;
    return dynamic_cast<AnimationMixerPlayable*>(machine->GetInput(current && !finished ? 0 : 1));
}

float AnimatorControllerPlayable::SideWeight(int32_t layer, bool current) const
{
    const kinetra::LayerConstant& l = *m_Constant->m_LayerArray[uint32_t(layer)];
    AnimationStateMachineMixerPlayable* machine =
        GetStateMachineMixer(l.m_StateMachineIndex, l.m_StateMachineMotionSetIndex);
    const bool finished = m_Scratch->m_StateMachineOutput[l.m_StateMachineIndex]->m_TransitionFinished;
    const float f = machine != nullptr ? machine->GetInputWeight(0) : 0.0f;
    // The two sides share a weight of 1, so only input 0 is read. At 0.7 the current side has 0.7
    // and the next side 0.3; after a finished transition the current state takes 1 - f, as it
    // still sits in input 1.
    return current && !finished ? f : 1.0f - f;
}

// Counts clip playables with a non-zero weight. Unused leaves stay in the tree at weight 0 and
// aren't counted, nor is the pose playable in the last port.
int32_t AnimatorControllerPlayable::GetAnimatorClipInfoCount(int32_t layer, bool current) const
{
    if (!ValidLayer(layer))
        return 0;
    const kinetra::LayerConstant& l = *m_Constant->m_LayerArray[uint32_t(layer)];
    if (m_Memory->m_StateMachineMemory[l.m_StateMachineIndex]->m_InInterruptedTransition)
        return 0;
    AnimationMixerPlayable* mixer = SideMixer(layer, current);
    int32_t count = 0;
    for (int32_t k = 0; mixer != nullptr && k < mixer->GetInputCount(); ++k)
        count +=
            dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(k)) != nullptr && mixer->GetInputWeight(k) != 0.0f;
    return count;
}

void AnimatorControllerPlayable::GetAnimatorClipInfo(int32_t layer, bool current,
                                                     dynamic_array<AnimatorClipInfoRecord>& infos) const
{
    infos.clear();
    if (!ValidLayer(layer))
        return;
    const kinetra::LayerConstant& l = *m_Constant->m_LayerArray[uint32_t(layer)];
    if (current && m_Memory->m_StateMachineMemory[l.m_StateMachineIndex]->m_InInterruptedTransition)
        return;
    AnimationMixerPlayable* mixer = SideMixer(layer, current);
    const float side = SideWeight(layer, current);
    for (int32_t k = 0; mixer != nullptr && k < mixer->GetInputCount(); ++k)
    {
        auto* clip = dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(k));
        const float w = mixer->GetInputWeight(k);
        if (clip == nullptr || w == 0.0f || clip->GetClip() == nullptr)
            continue;
        AnimatorClipInfoRecord r;
        r.m_Clip = clip->GetClip();
        // The clip's share within the layer: a side at 0.3 and a clip at 0.5 give 0.15. The
        // layer's own weight isn't part of it.
        r.m_Weight = side * w;
        infos.push_back(r);
    }
}

// ---- GotoState

bool AnimatorControllerPlayable::GotoState(int32_t layer, int32_t stateID, bool fixed, float time,
                                           float transitionDuration, float transitionTime)
{
    if (!IsInitialized())
        return false;
    const kinetra::ControllerConstant& c = *m_Constant;
    const int32_t context = m_Controller->GetInstanceID();
    // A layer of -1 asks for a search. State ID 0 goes to the base layer; otherwise the first
    // layer that owns a state machine with this state is taken, and synced layers are passed over.
    if (layer == -1)
    {
        if (stateID == 0)
            layer = 0;
        else
        {
            for (uint32_t i = 0; i < c.m_LayerCount && layer == -1; ++i)
            {
                const kinetra::LayerConstant& l = *c.m_LayerArray[i];
                if (l.m_StateMachineMotionSetIndex == 0 &&
                    kinetra::FindStateByID(*c.m_StateMachineArray[l.m_StateMachineIndex], uint32_t(stateID)) != -1)
                    layer = int32_t(i);
            }
            if (layer == -1)
                LogControllerMessage(1297, kLogModeWarning, context, "Animator.GotoState: State could not be found");
        }
    }
    // A failed search arrives here with -1 and is turned down, so the log gets a second line about
    // the layer index.
    if (!ValidLayer(layer))
        return false;
    const kinetra::LayerConstant& l = *c.m_LayerArray[uint32_t(layer)];
    if (l.m_StateMachineIndex == kNoStateMachine)
        return false;
    if (l.m_StateMachineIndex >= c.m_StateMachineCount)
    {
        LogControllerMessage(1311, kLogModeWarning, context, "Animator.GotoState: Cannot find statemachine");
        return false;
    }
    // A synced layer follows the state machine of its owning layer, and FillStateMachineInput
    // reads only the owner's request, so a request stored here would have no effect.
    if (l.m_StateMachineMotionSetIndex != 0)
    {
        LogControllerMessage(1318, kLogModeWarning, context, "Calling Animator.GotoState on Synchronize layer");
        return false;
    }
    const kinetra::StateMachineConstant& machine = *c.m_StateMachineArray[l.m_StateMachineIndex];
    kinetra::StateMachineMemory& memory = *m_Memory->m_StateMachineMemory[l.m_StateMachineIndex];
    // Negative infinity stands for no start time given. If the layer already rests in the wanted
    // state, named by any of its three IDs, the call succeeds without restarting it; otherwise the
    // state starts at 0.
    if (time == -std::numeric_limits<float>::infinity())
    {
        if (!memory.m_InTransition && memory.m_CurrentStateIndex < machine.m_StateConstantCount)
        {
            const kinetra::StateConstant& now = *machine.m_StateConstantArray[memory.m_CurrentStateIndex];
            const uint32_t id = uint32_t(stateID);
            if (id == now.m_NameID || id == now.m_PathID || id == now.m_FullPathID)
                return true;
        }
        time = 0.0f;
    }
    // The request is only recorded here, one per layer, and a second call before the next update
    // replaces the first. A true result means it was stored; with an explicit layer the state ID
    // hasn't been looked up.
    memory.m_ActiveGotoState = true;
    kinetra::GotoStateRequest& request = m_Input->m_GotoStateRequests[uint32_t(layer)];
    request.m_StateID = stateID;
    request.m_Fixed = fixed;
    // Only one of the two times is used, and the other is 0. A time of 0.5 with fixed set gives
    // m_FixedTime 0.5 and m_NormalizedTime 0; without it the values swap.
    request.m_NormalizedTime = fixed ? 0.0f : time;
    request.m_FixedTime = fixed ? time : 0.0f;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
    return true;
}
