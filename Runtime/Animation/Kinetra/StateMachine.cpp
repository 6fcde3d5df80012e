/*
 * Builds, validates and searches the data of an animation state machine. The Create functions
 * allocate records whose pointer arrays refer to states, transitions, conditions and blend trees
 * without owning them, and CheckStateMachineConstant tests the indices and pointers that the other
 * functions use unchecked. CreateStateMachineTransitionTable flattens the transition lists into
 * one block for the search. SearchTransitionsGeneral picks a search over that table or over the
 * constant; both go through TakeFirstPassing, which tests exit times and conditions, marks
 * triggers and starts the first transition that passes. On the way ResolveDestination may walk
 * selectors and send messages, after which the messenger's validity decides whether memory may
 * still be written.
 */
#include "Runtime/Animation/Kinetra/StateMachine.h"

#include "Runtime/Animation/Kinetra/BlendTree.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"

#include <cmath>
#include <cstring>
#include <new>

namespace kinetra
{
namespace
{
// The block is aligned to 16 bytes or more whatever T asks for. T() gives the fields their
// defaults, which lets the Destroy functions run on a record whose later allocations failed. Null
// means the allocation failed, and the Create functions pass it on.
template <typename T> T* NewMachineRecord(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return memory ? new (memory) T() : nullptr;
}

// Frees the record alone. Arrays held in its slots have to go first, through FreeMachineArray,
// because the slots cannot be read once the record is gone.
template <typename T> void DeleteMachineRecord(T* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    record->~T();
    allocator.Deallocate(record);
}

// `count` offset pointers to `targets` in `slot`; true with nothing to hold.
template <typename T>
bool StoreMachineArray(OffsetPtr<OffsetPtr<T>>& slot, uint32_t& countField, uint32_t count, T* const* targets,
                       memory::Allocator& allocator)
{
    // The count is cleared first and written again after the slot is set, so a failed allocation
    // leaves a count of 0 rather than one that promises elements.
    countField = 0;
    if (count == 0)
        return true;
    void* memory = allocator.Allocate(sizeof(OffsetPtr<T>) * size_t(count), alignof(OffsetPtr<T>));
    if (memory == nullptr)
        return false;
    OffsetPtr<T>* array = static_cast<OffsetPtr<T>*>(memory);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The memory is raw, so each offset pointer is constructed in place before it is set.
        new (array + i) OffsetPtr<T>();
        // A null `targets` gives an array of null pointers with the full count.
        // CreateStateConstant uses this to reserve its tree array and fills the elements
        // afterwards.
        array[i].Set(targets != nullptr ? targets[i] : nullptr);
    }
    slot.Set(array);
    countField = count;
    return true;
}

// Releases the pointer array, not what its elements point to, and clears the slot so that it
// cannot be freed twice through the same record. An array that was not allocated is skipped.
template <typename T> void FreeMachineArray(OffsetPtr<T>& slot, memory::Allocator& allocator)
{
    if (!slot.IsNull())
        allocator.Deallocate(slot.Get());
    slot.Set(nullptr);
}

// Passes when every pointer is present and, given a parameter list, every condition names a
// parameter in it. A count of 0 needs no array. `owner` is used just for the text of the reason.
bool CheckMachineConditions(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count,
                            const ValueArrayConstant* parameters, const char* owner, core::string& reason)
{
    if (count != 0 && conditions.IsNull())
    {
        reason = Format("%s has no condition array", owner);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (conditions[i].IsNull())
        {
            reason = Format("%s lacks condition %u", owner, i);
            return false;
        }
        // Without a parameter list the lookup is skipped, so a machine can be checked before its
        // controller's parameters are known; the pointers are still tested.
        if (parameters != nullptr && FindValueIndex(parameters, conditions[i]->m_EventID) < 0)
        {
            reason = Format("%s: condition %u reads parameter %u, which the controller does not have", owner, i,
                            conditions[i]->m_EventID);
            return false;
        }
    }
    return true;
}

// A destination is a state index, a selector index offset by kSelectorStateEncoding, or
// kNoDestination. With 5 states and 2 selectors that allows 0 to 4, kSelectorStateEncoding and
// kSelectorStateEncoding + 1, and kNoDestination.
bool CheckMachineDestination(uint32_t destination, const StateMachineConstant& c, const char* owner,
                             core::string& reason)
{
    if (destination == kNoDestination || destination < c.m_StateConstantCount)
        return true;
    // The lower bound is tested before the subtraction, which is unsigned and would wrap for a
    // smaller destination.
    if (destination >= kSelectorStateEncoding && destination - kSelectorStateEncoding < c.m_SelectorStateConstantCount)
        return true;
    if (destination < kSelectorStateEncoding)
        reason = Format("%s goes to state %u of %u", owner, destination, c.m_StateConstantCount);
    else
        reason = Format("%s goes to selector %u of %u", owner, destination - kSelectorStateEncoding,
                        c.m_SelectorStateConstantCount);
    return false;
}

// Checks one list, the any state's or a state's own, against the machine's counts. The search
// dereferences each transition and condition without a test, so a null anywhere in the list has to
// be refused here. It stops at the first failure and leaves that reason.
bool CheckMachineTransitions(const OffsetPtr<OffsetPtr<TransitionConstant>>& list, uint32_t count,
                             const StateMachineConstant& c, const ValueArrayConstant* parameters, const char* owner,
                             core::string& reason)
{
    if (count != 0 && list.IsNull())
    {
        reason = Format("%s has no transition array", owner);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const core::string name = Format("transition %u of %s", i, owner);
        if (list[i].IsNull())
        {
            reason = name + " is missing";
            return false;
        }
        const TransitionConstant& t = *list[i];
        // Both helpers write their own reason, with this transition's name as the owner, so the
        // failure is returned without another message.
        if (!CheckMachineDestination(t.m_DestinationState, c, name.c_str(), reason) ||
            !CheckMachineConditions(t.m_ConditionConstantArray, t.m_ConditionConstantCount, parameters, name.c_str(),
                                    reason))
            return false;
        // A NaN exit time would fail each comparison in the exit test and the transition would
        // silently not fire. The interruption source is bounded because ListOfPass and OwnPassOf
        // choose by its value.
        if (!std::isfinite(t.m_TransitionDuration) || !std::isfinite(t.m_TransitionOffset) ||
            !std::isfinite(t.m_ExitTime) || t.m_InterruptionSource > kInterruptionDestinationThenSource)
        {
            reason = name + " has a non-finite time or an unknown interruption source";
            return false;
        }
    }
    return true;
}
} // namespace

ConditionConstant* CreateConditionConstant(uint32_t mode, uint32_t parameterID, float threshold,
                                           memory::Allocator& allocator)
{
    ConditionConstant* c = NewMachineRecord<ConditionConstant>(allocator);
    if (c != nullptr)
        *c = {mode, parameterID, threshold};
    return c;
}

void DestroyConditionConstant(ConditionConstant* condition, memory::Allocator& allocator)
{
    DeleteMachineRecord(condition, allocator);
}

// The conditions are referred to, not copied, so they have to outlive the transition. `duration`,
// `offset` and `exitTime` are stored unchecked; CheckStateMachineConstant is where they are tested
// for being finite.
TransitionConstant* CreateTransitionConstant(ConditionConstant* const* conditions, uint32_t conditionCount,
                                             uint32_t destination, float duration, float offset, float exitTime,
                                             bool hasExitTime, bool hasFixedDuration, uint32_t interruptionSource,
                                             bool orderedInterruption, bool canTransitionToSelf,
                                             memory::Allocator& allocator)
{
    TransitionConstant* t = NewMachineRecord<TransitionConstant>(allocator);
    if (t == nullptr)
        return nullptr;
    if (!StoreMachineArray(t->m_ConditionConstantArray, t->m_ConditionConstantCount, conditionCount, conditions,
                           allocator))
    {
        // StoreMachineArray failed, so there is no array to release and deleting the record is
        // enough.
        DeleteMachineRecord(t, allocator);
        return nullptr;
    }
    t->m_DestinationState = destination;
    t->m_TransitionDuration = duration;
    t->m_TransitionOffset = offset;
    t->m_ExitTime = exitTime;
    t->m_HasExitTime = hasExitTime;
    t->m_HasFixedDuration = hasFixedDuration;
    t->m_InterruptionSource = interruptionSource;
    t->m_OrderedInterruption = orderedInterruption;
    t->m_CanTransitionToSelf = canTransitionToSelf;
    return t;
}

// Frees the transition and its pointer array. The conditions stay alive and are released one by
// one by whoever created them, through DestroyConditionConstant.
void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& allocator)
{
    if (transition == nullptr)
        return;
    FreeMachineArray(transition->m_ConditionConstantArray, allocator);
    DeleteMachineRecord(transition, allocator);
}

// The same failure handling as for a state's transition, but with conditions alone: a selector
// transition has no exit time, duration or offset, since ResolveDestination passes through it at
// once.
SelectorTransitionConstant* CreateSelectorTransitionConstant(uint32_t destination, ConditionConstant* const* conditions,
                                                             uint32_t conditionCount, memory::Allocator& allocator)
{
    SelectorTransitionConstant* t = NewMachineRecord<SelectorTransitionConstant>(allocator);
    if (t == nullptr)
        return nullptr;
    t->m_Destination = destination;
    if (!StoreMachineArray(t->m_ConditionConstantArray, t->m_ConditionConstantCount, conditionCount, conditions,
                           allocator))
    {
        DeleteMachineRecord(t, allocator);
        return nullptr;
    }
    return t;
}

void DestroySelectorTransitionConstant(SelectorTransitionConstant* transition, memory::Allocator& allocator)
{
    if (transition == nullptr)
        return;
    FreeMachineArray(transition->m_ConditionConstantArray, allocator);
    DeleteMachineRecord(transition, allocator);
}

// The order of `transitions` matters: ResolveDestination takes the first whose conditions hold, so
// one without conditions belongs last, where it serves as the fallback.
SelectorStateConstant* CreateSelectorStateConstant(SelectorTransitionConstant* const* transitions, uint32_t count,
                                                   uint32_t fullPathID, bool isEntry, memory::Allocator& allocator)
{
    SelectorStateConstant* s = NewMachineRecord<SelectorStateConstant>(allocator);
    if (s == nullptr)
        return nullptr;
    s->m_FullPathID = fullPathID;
    s->m_IsEntry = isEntry;
    if (!StoreMachineArray(s->m_TransitionConstantArray, s->m_TransitionConstantCount, count, transitions, allocator))
    {
        DeleteMachineRecord(s, allocator);
        return nullptr;
    }
    return s;
}

// The selector's transitions are not released with it; each needs its own
// DestroySelectorTransitionConstant.
void DestroySelectorStateConstant(SelectorStateConstant* selector, memory::Allocator& allocator)
{
    if (selector == nullptr)
        return;
    FreeMachineArray(selector->m_TransitionConstantArray, allocator);
    DeleteMachineRecord(selector, allocator);
}

// Stores the trees in two arrays: a compact one holding the trees that exist, and an index with
// one entry per motion set. For three motion sets with trees {A, null, B} the compact array is {A,
// B} and the index {0, kNoDestination, 1}. GetStateBlendTree reads them back in the same way.
// Transitions and trees are referred to, not owned.
StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t transitionCount,
                                   uint32_t speedParamID, bool ikOnFeet, bool writeDefaultValues, bool mirror,
                                   uint32_t mirrorParamID, uint32_t cycleOffsetParamID, float speed, float cycleOffset,
                                   BlendTreeConstant* const* blendTrees, uint32_t motionSetCount, uint32_t nameID,
                                   uint32_t pathID, uint32_t fullPathID, uint32_t tagID, bool loop,
                                   memory::Allocator& allocator)
{
    StateConstant* s = NewMachineRecord<StateConstant>(allocator);
    if (s == nullptr)
        return nullptr;
    uint32_t trees = 0;
    // Counting the present trees first gives the compact array its exact size. A null `blendTrees`
    // ends the loop at once and counts as no trees at all.
    for (uint32_t i = 0; blendTrees != nullptr && i < motionSetCount; ++i)
        trees += blendTrees[i] != nullptr ? 1u : 0u;
    bool ok = StoreMachineArray(s->m_TransitionConstantArray, s->m_TransitionConstantCount, transitionCount,
                                transitions, allocator) &&
              StoreMachineArray<BlendTreeConstant>(s->m_BlendTreeConstantArray, s->m_BlendTreeCount, trees, nullptr,
                                                   allocator);
    // The index array is made even when no motion set has a tree; its entries are then all
    // kNoDestination. With no motion sets there is no index and its count stays at the default.
    if (ok && motionSetCount != 0)
    {
        void* memory = allocator.Allocate(sizeof(uint32_t) * motionSetCount, alignof(uint32_t));
        ok = memory != nullptr;
        if (ok)
        {
            uint32_t* indices = static_cast<uint32_t*>(memory);
            uint32_t next = 0;
            for (uint32_t i = 0; i < motionSetCount; ++i)
            {
                BlendTreeConstant* tree = blendTrees != nullptr ? blendTrees[i] : nullptr;
                // `next` advances on the following step, when the tree is stored, so the index
                // written here is the slot that the tree is about to take.
                indices[i] = tree != nullptr ? next : kNoDestination;
                if (tree != nullptr)
                    s->m_BlendTreeConstantArray[next++].Set(tree);
            }
            s->m_BlendTreeConstantIndexArray.Set(indices);
            s->m_BlendTreeConstantIndexCount = motionSetCount;
        }
    }
    if (!ok)
    {
        // Either of the two pointer arrays may exist by now. DestroyStateConstant frees those that
        // do and skips the empty slots, so one exit serves each of the failures above.
        DestroyStateConstant(s, allocator);
        return nullptr;
    }
    s->m_SpeedParamID = speedParamID;
    s->m_IKOnFeet = ikOnFeet;
    s->m_WriteDefaultValues = writeDefaultValues;
    s->m_Mirror = mirror;
    s->m_MirrorParamID = mirrorParamID;
    s->m_CycleOffsetParamID = cycleOffsetParamID;
    s->m_Speed = speed;
    s->m_CycleOffset = cycleOffset;
    s->m_NameID = nameID;
    s->m_PathID = pathID;
    s->m_FullPathID = fullPathID;
    s->m_TagID = tagID;
    s->m_Loop = loop;
    return s;
}

// Frees the three arrays and the record. The transitions and blend trees that the arrays pointed
// to are left to their creator.
void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    FreeMachineArray(state->m_TransitionConstantArray, allocator);
    FreeMachineArray(state->m_BlendTreeConstantArray, allocator);
    FreeMachineArray(state->m_BlendTreeConstantIndexArray, allocator);
    DeleteMachineRecord(state, allocator);
}

// Assembles the machine from records made beforehand and keeps pointers to them. Nothing is
// validated here: `defaultState`, the destinations and the motion set count are tested by
// CheckStateMachineConstant, which should pass before a search runs on the result.
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t stateCount,
                                                 uint32_t defaultState, TransitionConstant* const* anyState,
                                                 uint32_t anyStateCount, SelectorStateConstant* const* selectors,
                                                 uint32_t selectorCount, uint32_t motionSetCount,
                                                 memory::Allocator& allocator)
{
    StateMachineConstant* c = NewMachineRecord<StateMachineConstant>(allocator);
    if (c == nullptr)
        return nullptr;
    if (!StoreMachineArray(c->m_StateConstantArray, c->m_StateConstantCount, stateCount, states, allocator) ||
        !StoreMachineArray(c->m_AnyStateTransitionConstantArray, c->m_AnyStateTransitionConstantCount, anyStateCount,
                           anyState, allocator) ||
        !StoreMachineArray(c->m_SelectorStateConstantArray, c->m_SelectorStateConstantCount, selectorCount, selectors,
                           allocator))
    {
        // The arrays are stored in order and the first failure stops the rest, so the destroy call
        // meets a mix of filled and empty slots.
        DestroyStateMachineConstant(c, allocator);
        return nullptr;
    }
    c->m_DefaultState = defaultState;
    c->m_MotionSetCount = motionSetCount;
    return c;
}

// Releases the three pointer arrays and the record but no state, any-state transition or selector,
// so those can be destroyed before or after the machine.
void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    FreeMachineArray(constant->m_StateConstantArray, allocator);
    FreeMachineArray(constant->m_AnyStateTransitionConstantArray, allocator);
    FreeMachineArray(constant->m_SelectorStateConstantArray, allocator);
    DeleteMachineRecord(constant, allocator);
}

// Makes the per-instance state of a machine, standing in the default state with no transition
// under way. The constant is read during the call and no pointer to it is kept.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* m = NewMachineRecord<StateMachineMemory>(allocator);
    if (m == nullptr)
        return nullptr;
    if (constant.m_MotionSetCount != 0)
    {
        void* weights = allocator.Allocate(sizeof(float) * constant.m_MotionSetCount, alignof(float));
        if (weights == nullptr)
        {
            DeleteMachineRecord(m, allocator);
            return nullptr;
        }
        // The weights start at 0 for each motion set, as the allocator's memory is not taken to be
        // cleared.
        memset(weights, 0, sizeof(float) * constant.m_MotionSetCount);
        m->m_MotionSetAutoWeightArray.Set(static_cast<float*>(weights));
    }
    m->m_MotionSetCount = constant.m_MotionSetCount;
    m->m_CurrentStateIndex = constant.m_DefaultState;
    // An index of -1 is how GetCurrentTransition tells that no transition is in progress, and it
    // also lets SearchTransitionsGeneral choose the idle search. In the source field, -1 stands
    // for the any state.
    m->m_TransitionIndex = -1;
    m->m_TransitionSourceStateIndex = -1;
    m->m_TransitionType = 1;
    return m;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    FreeMachineArray(memory->m_MotionSetAutoWeightArray, allocator);
    DeleteMachineRecord(memory, allocator);
}

// The largest node count among the blend trees of every state, and 1 for a machine without trees.
// Scratch and result buffers of this size fit whichever state's tree is evaluated, so they need
// not be reallocated when the state changes. The state pointers must not be null.
uint32_t GetStateMachineLeafCapacity(const StateMachineConstant& constant)
{
    uint32_t nodes = 1;
    for (uint32_t i = 0; i < constant.m_StateConstantCount; ++i)
    {
        const StateConstant& state = *constant.m_StateConstantArray[i];
        // A null tree is passed over here, although CheckStateMachineConstant would refuse it.
        for (uint32_t b = 0; b < state.m_BlendTreeCount; ++b)
            if (const BlendTreeConstant* tree = state.m_BlendTreeConstantArray[b].Get())
                nodes = tree->m_NodeCount > nodes ? tree->m_NodeCount : nodes;
    }
    return nodes;
}

namespace
{
// The table's form of a condition on parameter `p`: its kind, comparison and threshold.
void DeriveCondition(uint32_t mode, const ValueConstant& p, float threshold, StateMachineTransitionTable::Condition& c)
{
    using Table = StateMachineTransitionTable;
    // The slot is the parameter's index within the values of its own type, not its position in the
    // parameter list, so the search reads the value without looking up the identifier again.
    c.m_Slot = p.m_Index;
    c.m_Threshold = threshold;
    // Starts as a comparison that does not hold. A mode that makes no sense for the parameter's
    // type, such as kConditionIf on an int, keeps this result, in agreement with ConditionHolds.
    c.m_Comparison = Table::kNever;
    switch (p.m_Type)
    {
    case kIntType:
        c.m_Kind = Table::kIntValue;
        c.m_Comparison = mode == kConditionEquals     ? Table::kEqual
                         : mode == kConditionNotEqual ? Table::kNotEqual
                         : mode == kConditionGreater  ? Table::kGreater
                         : mode == kConditionLess     ? Table::kLess
                                                      : Table::kNever;
        break;
    case kBoolType:
    case kTriggerType:
        c.m_Kind = Table::kBoolValue;
        // The authored threshold is replaced, because a bool is read as 0 or 1: kConditionIf
        // becomes value > 0.5 and kConditionIfNot becomes value < 0.5.
        c.m_Threshold = 0.5f;
        c.m_Comparison = mode == kConditionIf      ? Table::kGreater
                         : mode == kConditionIfNot ? Table::kLess
                                                   : Table::kNever;
        // A trigger is noted for consumption just when the condition asks for it to be set. A
        // kConditionIfNot test on a trigger takes nothing from it.
        if (mode == kConditionIf && p.m_Type == kTriggerType)
            c.m_Trigger = int32_t(p.m_Index);
        break;
    case kFloatType:
        c.m_Kind = Table::kFloatValue;
        c.m_Comparison = mode == kConditionGreater ? Table::kGreater
                         : mode == kConditionLess  ? Table::kLess
                                                   : Table::kNever;
        break;
    default:
        break;
    }
}

// Sums the conditions of one list so that the table's block can be sized before anything is
// written. Every pointer in the list must be valid.
uint32_t CountListConditions(const OffsetPtr<OffsetPtr<TransitionConstant>>& list, uint32_t count)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i)
        n += list[i]->m_ConditionConstantCount;
    return n;
}

// Appends one list to the table. `transition` and `condition` are running positions shared by
// successive calls, so the lists lie back to back and each transition's conditions are contiguous
// from m_FirstCondition. The lists must be visited with the same counts that were used to size the
// block.
void FillTableList(StateMachineTransitionTable& table, const OffsetPtr<OffsetPtr<TransitionConstant>>& list,
                   uint32_t count, uint32_t& transition, uint32_t& condition)
{
    for (uint32_t i = 0; i < count; ++i, ++transition)
    {
        const TransitionConstant& t = *list[i];
        StateMachineTransitionTable::Transition& out = table.m_Transitions[transition];
        out = {t.m_DestinationState,
               t.m_ExitTime,
               condition,
               t.m_ConditionConstantCount,
               t.m_TransitionDuration,
               t.m_TransitionOffset,
               t.m_HasExitTime,
               t.m_CanTransitionToSelf,
               t.m_HasFixedDuration,
               {}};
        for (uint32_t c = 0; c < t.m_ConditionConstantCount; ++c, ++condition)
        {
            const ConditionConstant& from = *t.m_ConditionConstantArray[c];
            StateMachineTransitionTable::Condition& to = table.m_Conditions[condition];
            // Reset to the defaults first, so a condition whose parameter is not found is still a
            // complete record.
            to = StateMachineTransitionTable::Condition();
            const int32_t found = FindValueIndex(table.m_Parameters, from.m_EventID);
            if (found >= 0)
                DeriveCondition(from.m_ConditionMode, table.m_Parameters->m_ValueArray[found], from.m_EventThreshold,
                                to);
            // The first condition is kept twice, inside the transition and in the condition array.
            // TableList::Check reads the copy and goes to the array just from the second condition
            // on, while Consume reads all of them from the array.
            if (c == 0)
                out.m_Condition = to;
        }
    }
}

// The packed form of a transition; false when it has more than one condition, a condition other
// than a float or bool comparison, or a selector destination.
bool PackTransition(const StateMachineTransitionTable::Transition& t, uint32_t state,
                    StateMachineTransitionTable::Packed& out)
{
    using Table = StateMachineTransitionTable;
    // The packed form has room for one test and a plain state index. A selector has to be walked
    // when the transition fires, which this form cannot express.
    if (t.m_ConditionCount > 1 || t.m_Destination >= kSelectorStateEncoding)
        return false;
    out.m_ExitTime = t.m_ExitTime;
    out.m_Destination = uint16_t(t.m_Destination);
    // An exit time of 0.75 sets kPackedExitTime alone; 1.5 also sets kPackedOnce, since an exit
    // point beyond 1 does not recur each cycle. kPackedHeld records in advance that the transition
    // leads back to its own state without permission to do so, the case TakeFirstPassing finds by
    // comparing with the current state.
    out.m_Flags =
        uint8_t((t.m_HasExitTime ? Table::kPackedExitTime : 0) | (t.m_CanTransitionToSelf ? Table::kPackedToSelf : 0) |
                (t.m_HasExitTime && t.m_ExitTime > 1.0f ? Table::kPackedOnce : 0) |
                (t.m_Destination == state && !t.m_CanTransitionToSelf ? Table::kPackedHeld : 0));
    // With no condition, m_Test keeps the default it was constructed with.
    if (t.m_ConditionCount == 0)
        return true;
    const Table::Condition& c = t.m_Condition;
    const bool greater = c.m_Comparison == Table::kGreater;
    // Equality tests and comparisons that do not hold have no packed test, and the slot has to fit
    // 16 bits: slot 65535 is accepted and 65536 is not.
    if ((!greater && c.m_Comparison != Table::kLess) || c.m_Slot > 0xFFFFu)
        return false;
    out.m_Slot = uint16_t(c.m_Slot);
    out.m_Threshold = c.m_Threshold;
    if (c.m_Kind == Table::kFloatValue)
        out.m_Test = greater ? Table::kFloatGreater : Table::kFloatLess;
    else if (c.m_Kind == Table::kBoolValue)
    {
        // A bool compares as 0 or 1 against 0.5.
        out.m_Test = greater ? Table::kBoolSet : Table::kBoolClear;
        // The trigger's own index need not be stored: DeriveCondition sets it to the same value as
        // the slot.
        if (c.m_Trigger >= 0)
            out.m_Flags |= Table::kPackedTrigger;
    }
    else
        return false;
    return true;
}

// Prepares the compact view of one state's list. The state is plain when every transition packs
// and the machine has no any-state transitions, because those are tested before the state's own
// and are not part of this list. One that cannot be packed makes the whole state not plain.
void PackState(StateMachineTransitionTable& table, uint32_t state, bool noAnyState)
{
    using Table = StateMachineTransitionTable;
    // Entry 0 of the lists is the any state's, so state 0 is at entry 1.
    const Table::ListEntry& list = table.m_Lists[state + 1];
    Table::PackedState& out = *new (table.m_PackedStates + state) Table::PackedState();
    out.m_First = table.m_Packed + list.m_Begin;
    out.m_Count = uint16_t(list.m_Count);
    // m_Count holds 16 bits, so a longer list is not plain and its narrowed count must not be
    // used. The loop stops at the first transition that fails, leaving later packed records at
    // their defaults.
    bool plain = noAnyState && list.m_Count <= 0xFFFFu;
    for (uint32_t i = 0; i < list.m_Count && plain; ++i)
        plain = PackTransition(table.m_Transitions[list.m_Begin + i], state, table.m_Packed[list.m_Begin + i]);
    out.m_Plain = plain;
    if (!plain)
        return;
    for (uint32_t i = 0; i < list.m_Count; ++i)
    {
        const Table::Packed& p = table.m_Packed[list.m_Begin + i];
        // True for an exit point at or below 1, the kind that recurs each cycle. m_Cycles marks
        // that at least one transition of the state needs the cycle of the current time.
        if ((p.m_Flags & (Table::kPackedExitTime | Table::kPackedOnce)) == Table::kPackedExitTime)
            out.m_Cycles = true;
    }
}
} // namespace

// Makes two passes over the constant: the first counts, the second fills one block of exactly that
// size. The table keeps the addresses of `constant` and `parameters`, which must outlive it, and
// SearchTransitionsGeneral compares those addresses to decide whether the table applies. Changes
// made to the constant afterwards do not reach the table. The constant's lists must be free of
// null pointers.
StateMachineTransitionTable* CreateStateMachineTransitionTable(const StateMachineConstant& constant,
                                                               const ValueArrayConstant* parameters,
                                                               memory::Allocator& allocator)
{
    using Table = StateMachineTransitionTable;
    const uint32_t states = constant.m_StateConstantCount;
    uint32_t transitions = constant.m_AnyStateTransitionConstantCount;
    uint32_t conditions =
        CountListConditions(constant.m_AnyStateTransitionConstantArray, constant.m_AnyStateTransitionConstantCount);
    for (uint32_t i = 0; i < states; ++i)
    {
        const StateConstant& state = *constant.m_StateConstantArray[i];
        transitions += state.m_TransitionConstantCount;
        conditions += CountListConditions(state.m_TransitionConstantArray, state.m_TransitionConstantCount);
    }
    // One block: the record, the transitions, the list entries, the conditions, then the packed
    // states and transitions.
    const size_t transitionsAt = (sizeof(Table) + 15) & ~size_t(15);
    const size_t listsAt = transitionsAt + sizeof(Table::Transition) * transitions;
    // One entry more than there are states, for the any state's list.
    const size_t conditionsAt = listsAt + sizeof(Table::ListEntry) * (size_t(states) + 1);
    // The conditions can end at an offset that does not suit PackedState, so it is rounded up.
    // With an alignment of 8, an end at 212 moves to 216.
    const size_t packedStatesAt =
        (conditionsAt + sizeof(Table::Condition) * conditions + alignof(Table::PackedState) - 1) &
        ~(alignof(Table::PackedState) - 1);
    const size_t packedAt = packedStatesAt + sizeof(Table::PackedState) * states;
    char* block = static_cast<char*>(allocator.Allocate(packedAt + sizeof(Table::Packed) * transitions, 16));
    if (block == nullptr)
        return nullptr;
    Table* table = new (block) Table();
    table->m_Constant = &constant;
    table->m_Parameters = parameters;
    table->m_Transitions = reinterpret_cast<Table::Transition*>(block + transitionsAt);
    table->m_Conditions = reinterpret_cast<Table::Condition*>(block + conditionsAt);
    table->m_Lists = reinterpret_cast<Table::ListEntry*>(block + listsAt);
    table->m_PackedStates = reinterpret_cast<Table::PackedState*>(block + packedStatesAt);
    table->m_Packed = reinterpret_cast<Table::Packed*>(block + packedAt);
    uint32_t transition = 0, condition = 0;
    // List 0 is the any state's and list i belongs to state i - 1. Searches number their sources
    // from -1 for the any state, which is why they add 1 to reach an entry.
    for (uint32_t i = 0; i <= states; ++i)
    {
        const OffsetPtr<OffsetPtr<TransitionConstant>>& list =
            i == 0 ? constant.m_AnyStateTransitionConstantArray
                   : constant.m_StateConstantArray[i - 1]->m_TransitionConstantArray;
        const uint32_t count = i == 0 ? constant.m_AnyStateTransitionConstantCount
                                      : constant.m_StateConstantArray[i - 1]->m_TransitionConstantCount;
        Table::ListEntry* entry = new (table->m_Lists + i) Table::ListEntry();
        entry->m_Begin = transition;
        entry->m_Count = count;
        FillTableList(*table, list, count, transition, condition);
        // The entry carries a copy of its first transition, so a search that goes no further than
        // that one does not touch the transition array. An empty list has none, and its entry
        // keeps the default.
        if (count != 0)
            entry->m_First = table->m_Transitions[entry->m_Begin];
    }
    // Every packed record is constructed, also those that PackState does not fill: the any
    // state's, and those behind a transition that could not be packed.
    for (uint32_t i = 0; i < transitions; ++i)
        new (table->m_Packed + i) Table::Packed();
    // This has to follow the fill above, as PackState reads the finished transitions and list
    // entries.
    for (uint32_t i = 0; i < states; ++i)
        PackState(*table, i, constant.m_AnyStateTransitionConstantCount == 0);
    return table;
}

// The record lies at the start of the single block, so freeing it releases the lists, conditions
// and packed data as well. The constant and the parameters are left alone.
void DestroyStateMachineTransitionTable(StateMachineTransitionTable* table, memory::Allocator& allocator)
{
    DeleteMachineRecord(table, allocator);
}

// Allocates what a search and the blend tree evaluation need besides the memory record: the
// transition table, and for each motion set one set of parameters, results and scratch.
// `leafCapacity` is recorded in the scratch; the blend buffers are sized from the constant's
// largest tree.
StateMachineScratch* CreateStateMachineScratch(const StateMachineConstant& constant, uint32_t leafCapacity,
                                               memory::Allocator& allocator, const ValueArrayConstant* parameters)
{
    StateMachineScratch* s = NewMachineRecord<StateMachineScratch>(allocator);
    if (s == nullptr)
        return nullptr;
    s->m_LeafCapacity = leafCapacity;
    // Without parameters no table is built, and the search then reads the lists in the constant.
    if (parameters != nullptr)
    {
        s->m_Transitions = CreateStateMachineTransitionTable(constant, parameters, allocator);
        if (s->m_Transitions == nullptr)
        {
            DeleteMachineRecord(s, allocator);
            return nullptr;
        }
    }
    const uint32_t nodes = GetStateMachineLeafCapacity(constant);
    const uint32_t sets = constant.m_MotionSetCount;
    StateMachineBlendWorkspace& w = s->m_BlendTrees;
    if (sets != 0)
    {
        // One block holds the three pointer arrays end to end. For two motion sets, slots 0 and 1
        // are the parameters, 2 and 3 the results, 4 and 5 the scratches.
        void* memory = allocator.Allocate(sizeof(void*) * 3 * size_t(sets), alignof(void*));
        if (memory == nullptr)
        {
            DestroyStateMachineScratch(s, allocator);
            return nullptr;
        }
        // Cleared so that a failure in the loop below leaves null, not garbage, in the slots not
        // yet filled, because DestroyStateMachineScratch visits all of them.
        memset(memory, 0, sizeof(void*) * 3 * size_t(sets));
        void** slots = static_cast<void**>(memory);
        w.m_Params = reinterpret_cast<BlendTreeParams**>(slots);
        w.m_Results = reinterpret_cast<BlendTreeResult**>(slots + sets);
        w.m_Scratches = reinterpret_cast<BlendTreeScratch**>(slots + 2 * size_t(sets));
        // Set after the block exists. If the block fails, the count keeps its default and the
        // destroy call has no sets to visit.
        w.m_MotionSetCount = sets;
    }
    for (uint32_t m = 0; m < sets; ++m)
    {
        w.m_Params[m] = CreateBlendTreeParams(allocator);
        w.m_Results[m] = CreateBlendTreeResult(nodes, allocator);
        w.m_Scratches[m] = CreateBlendTreeScratch(nodes, allocator);
        // The three results are tested together, so a failure in one still leaves the other two
        // stored where the destroy call finds them.
        if (w.m_Params[m] == nullptr || w.m_Results[m] == nullptr || w.m_Scratches[m] == nullptr)
        {
            DestroyStateMachineScratch(s, allocator);
            return nullptr;
        }
    }
    return s;
}

void DestroyStateMachineScratch(StateMachineScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    StateMachineBlendWorkspace& w = scratch->m_BlendTrees;
    for (uint32_t m = 0; m < w.m_MotionSetCount; ++m)
    {
        DestroyBlendTreeParams(w.m_Params[m], allocator);
        DestroyBlendTreeResult(w.m_Results[m], allocator);
        DestroyBlendTreeScratch(w.m_Scratches[m], allocator);
    }
    // m_Params is the start of the block that also holds m_Results and m_Scratches, so this one
    // call frees all three arrays. It comes after the loop, which still reads the slots.
    if (w.m_Params != nullptr)
        allocator.Deallocate(w.m_Params);
    DestroyStateMachineTransitionTable(scratch->m_Transitions, allocator);
    DeleteMachineRecord(scratch, allocator);
}

StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator)
{
    return NewMachineRecord<StateMachineOutput>(allocator);
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    DeleteMachineRecord(output, allocator);
}

// Establishes what the rest of the code takes for granted: the arrays and their elements exist,
// destinations and blend tree indices are in range, and times are finite. A null `parameters`
// leaves out just the test that conditions name known parameters. Checking stops at the first
// failure, and `reason` then names the state, selector or transition.
bool CheckStateMachineConstant(const StateMachineConstant& c, const ValueArrayConstant* parameters,
                               core::string& reason)
{
    // These two arrays are tested before the transitions, whose destinations are judged against
    // the counts that go with them.
    if ((c.m_StateConstantCount != 0 && c.m_StateConstantArray.IsNull()) ||
        (c.m_SelectorStateConstantCount != 0 && c.m_SelectorStateConstantArray.IsNull()))
    {
        reason = "the state or selector array is missing";
        return false;
    }
    // A machine without states is accepted whatever its default state says; the searches compare
    // the current state with the state count before using it.
    if (c.m_StateConstantCount != 0 && c.m_DefaultState >= c.m_StateConstantCount)
    {
        reason = Format("the default state is %u of %u", c.m_DefaultState, c.m_StateConstantCount);
        return false;
    }
    if (!CheckMachineTransitions(c.m_AnyStateTransitionConstantArray, c.m_AnyStateTransitionConstantCount, c,
                                 parameters, "the any state", reason))
        return false;
    for (uint32_t i = 0; i < c.m_StateConstantCount; ++i)
    {
        const core::string name = Format("state %u", i);
        if (c.m_StateConstantArray[i].IsNull())
        {
            reason = name + " is missing";
            return false;
        }
        const StateConstant& s = *c.m_StateConstantArray[i];
        if (!CheckMachineTransitions(s.m_TransitionConstantArray, s.m_TransitionConstantCount, c, parameters,
                                     name.c_str(), reason))
            return false;
        if (s.m_BlendTreeConstantIndexCount != 0 && s.m_BlendTreeConstantIndexArray.IsNull())
        {
            reason = name + " has no blend tree index array";
            return false;
        }
        if (s.m_BlendTreeCount != 0 && s.m_BlendTreeConstantArray.IsNull())
        {
            reason = name + " has no blend tree array";
            return false;
        }
        // A state may have no blend tree indices at all, but if it has some there must be one for
        // each motion set. With 3 motion sets, counts of 0, 3 and 4 pass and 1 and 2 do not.
        if (s.m_BlendTreeConstantIndexCount != 0 && s.m_BlendTreeConstantIndexCount < c.m_MotionSetCount)
        {
            reason = Format("%s has blend tree indices for %u of %u motion sets", name.c_str(),
                            s.m_BlendTreeConstantIndexCount, c.m_MotionSetCount);
            return false;
        }
        for (uint32_t m = 0; m < s.m_BlendTreeConstantIndexCount; ++m)
        {
            const uint32_t index = s.m_BlendTreeConstantIndexArray.Get()[m];
            // kNoDestination is the mark for a motion set without a tree, as CreateStateConstant
            // writes it. Any other index must lie within the compact tree array, which
            // GetStateBlendTree does not test again.
            if (index != kNoDestination && index >= s.m_BlendTreeCount)
            {
                reason = Format("%s names blend tree %u of %u", name.c_str(), index, s.m_BlendTreeCount);
                return false;
            }
        }
        for (uint32_t b = 0; b < s.m_BlendTreeCount; ++b)
        {
            if (s.m_BlendTreeConstantArray[b].IsNull())
            {
                reason = Format("%s lacks blend tree %u", name.c_str(), b);
                return false;
            }
            // The tree's own reason goes into a separate string, so that the state and the tree
            // number can be put in front of it.
            core::string tree;
            if (!CheckBlendTreeConstant(*s.m_BlendTreeConstantArray[b], tree))
            {
                reason = Format("%s, blend tree %u: %s", name.c_str(), b, tree.c_str());
                return false;
            }
        }
    }
    // Loops among the selectors are not looked for here. ResolveDestination limits its number of
    // steps instead.
    for (uint32_t i = 0; i < c.m_SelectorStateConstantCount; ++i)
    {
        const core::string name = Format("selector %u", i);
        if (c.m_SelectorStateConstantArray[i].IsNull())
        {
            reason = name + " is missing";
            return false;
        }
        const SelectorStateConstant& s = *c.m_SelectorStateConstantArray[i];
        if (s.m_TransitionConstantCount != 0 && s.m_TransitionConstantArray.IsNull())
        {
            reason = name + " has no transition array";
            return false;
        }
        for (uint32_t t = 0; t < s.m_TransitionConstantCount; ++t)
        {
            const core::string owner = Format("transition %u of %s", t, name.c_str());
            if (s.m_TransitionConstantArray[t].IsNull())
            {
                reason = owner + " is missing";
                return false;
            }
            const SelectorTransitionConstant& st = *s.m_TransitionConstantArray[t];
            if (!CheckMachineDestination(st.m_Destination, c, owner.c_str(), reason) ||
                !CheckMachineConditions(st.m_ConditionConstantArray, st.m_ConditionConstantCount, parameters,
                                        owner.c_str(), reason))
                return false;
        }
    }
    return true;
}

// An identifier may be that of the full path, the path or the name. The first state that matches
// by any of the three wins, so an earlier state's name identifier goes before a later state's full
// path identifier.
int32_t FindStateByID(const StateMachineConstant& constant, uint32_t id)
{
    for (uint32_t i = 0; i < constant.m_StateConstantCount; ++i)
    {
        const StateConstant& s = *constant.m_StateConstantArray[i];
        if (s.m_FullPathID == id || s.m_PathID == id || s.m_NameID == id)
            return int32_t(i);
    }
    return -1;
}

// Turns the indices in the memory back into a transition: the source says whose list (below 0 for
// the any state) and the index says which entry. Both are checked against the constant, so indices
// outside it give null. A transition started by ExecuteGotoState has index -1 and gives null as
// well.
const TransitionConstant* GetCurrentTransition(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = uint32_t(memory.m_TransitionIndex);
    if (memory.m_TransitionSourceStateIndex < 0)
        return index < constant.m_AnyStateTransitionConstantCount
                   ? constant.m_AnyStateTransitionConstantArray[index].Get()
                   : nullptr;
    const uint32_t source = uint32_t(memory.m_TransitionSourceStateIndex);
    if (source >= constant.m_StateConstantCount)
        return nullptr;
    const StateConstant& state = *constant.m_StateConstantArray[source];
    return index < state.m_TransitionConstantCount ? state.m_TransitionConstantArray[index].Get() : nullptr;
}

// Goes through the index array to the compact tree array. Null means that the state has no entry
// for this motion set or that the entry is kNoDestination; the compact index itself is taken as
// checked.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const uint32_t index = state.m_BlendTreeConstantIndexArray.Get()[motionSet];
    return index == kNoDestination ? nullptr : state.m_BlendTreeConstantArray[index].Get();
}

// The parameter's value scales the speed and is also kept in the memory, in the field of the
// current or the next state as `next` tells. An identifier of 0 means no parameter. One that is
// missing, not a float or outside the values gives a modifier of 1, so the state plays at its own
// speed.
float ComputeStateSpeed(const StateConstant& state, const ValueArrayConstant* parameters, const ValueArray& values,
                        float inputSpeed, StateMachineMemory& memory, bool next)
{
    float modifier = 1.0f;
    if (state.m_SpeedParamID != 0)
    {
        const int32_t found = FindValueIndex(parameters, state.m_SpeedParamID);
        if (found >= 0 && parameters->m_ValueArray[found].m_Type == kFloatType &&
            parameters->m_ValueArray[found].m_Index < values.m_FloatCount)
            modifier = values.m_FloatValues.Get()[parameters->m_ValueArray[found].m_Index];
    }
    (next ? memory.m_NextStateSpeedModifier : memory.m_CurrentStateSpeedModifier) = modifier;
    // The sign of the state's own speed is dropped while that of the modifier stays: an input of
    // 1, a modifier of 0.5 and a state speed of -2 give 1, and a modifier of -0.5 gives -1.
    return inputSpeed * modifier * std::fabs(state.m_Speed);
}

namespace
{
// Inlined into the transition search (the exported forms below call them): each call returned its
// result through a register assembled from byte stores.
[[gnu::always_inline]] inline bool ConditionHolds(const ConditionConstant& condition,
                                                  const ValueArrayConstant* parameters, const ValueArray& values)
{
    const uint32_t mode = condition.m_ConditionMode;
    // Modes that no case below accepts are refused before the parameter lookup, which saves the
    // search through the list.
    if (mode == 0 || mode == 5 || mode > kConditionNotEqual)
        return false;
    const int32_t found = FindValueIndex(parameters, condition.m_EventID);
    // An unknown parameter makes the condition fail, and so does a value index beyond the values'
    // count further down; neither is reported.
    if (found < 0)
        return false;
    const ValueConstant& p = parameters->m_ValueArray[found];
    const float threshold = condition.m_EventThreshold;
    switch (p.m_Type)
    {
    case kIntType:
    {
        if (p.m_Index >= values.m_IntCount)
            return false;
        // Integers are compared as floats because the threshold is one. TableConditionHolds
        // converts in the same way, so both searches decide alike. The conversion is exact up to
        // 2^24 in magnitude.
        const float v = float(values.m_IntValues.Get()[p.m_Index]);
        switch (mode)
        {
        case kConditionEquals:
            return v == threshold;
        case kConditionNotEqual:
            return v != threshold;
        case kConditionGreater:
            return v > threshold;
        case kConditionLess:
            return v < threshold;
        default:
            return false;
        }
    }
    case kBoolType:
    case kTriggerType:
    {
        if (p.m_Index >= values.m_BoolCount)
            return false;
        const bool v = values.m_BoolValues.Get()[p.m_Index];
        return mode == kConditionIf ? v : (mode == kConditionIfNot ? !v : false);
    }
    case kFloatType:
    {
        if (p.m_Index >= values.m_FloatCount)
            return false;
        const float v = values.m_FloatValues.Get()[p.m_Index];
        return mode == kConditionGreater ? v > threshold : (mode == kConditionLess ? v < threshold : false);
    }
    default:
        return false;
    }
}

// Each condition inlined too: through the exported form every condition cost a call.
[[gnu::always_inline]] inline bool ConditionsHold(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions,
                                                  uint32_t count, const ValueArrayConstant* parameters,
                                                  const ValueArray& values)
{
    // An empty list holds. That is what makes a selector transition without conditions a fallback;
    // for the transitions of states, CheckExitAndConditions deals with a count of 0 before it gets
    // here.
    for (uint32_t i = 0; i < count; ++i)
        if (!ConditionHolds(*conditions[i], parameters, values))
            return false;
    return true;
}

// A frame's step from a normalised time `previous` to `current`, against which exit points are
// tested. An exit point at or below 1 recurs each cycle: it is tested in the cycles of both times,
// found once for all the transitions tested in the frame.
struct ExitWindow
{
    float current = 0.0f;
    float previous = 0.0f;
    float p = 0.0f, c = 0.0f; // the cycles of previous and current, once `cycles` is set
    bool cycles = false;

    ExitWindow(float currentTime, float previousTime) : current(currentTime), previous(previousTime) {}

    // True when the step crosses `e`, with the normalised time past it.
    [[gnu::always_inline]] bool Crosses(float e, float& overshoot)
    {
        // An exit point beyond 1 is compared with the running time itself, so it is crossed once:
        // with e = 2.5 a step from 2.4 to 2.6 passes with an overshoot of 0.1. The start of the
        // step is left out and its end included, so two consecutive steps cannot both cross the
        // same point, and a step of no length crosses nothing.
        if (e > 1.0f)
        {
            if (!(previous < e && e <= current))
                return false;
            overshoot = current - e;
            return true;
        }
        if (!cycles)
        {
            p = detail::FloorOf(previous);
            // Less than one cycle past p, current is in p's cycle (rounding never brings a
            // difference of 1 or more below 1); before p, no exit point lies in the second window.
            c = current - p < 1.0f ? p : detail::FloorOf(current);
            cycles = true;
        }
        // The first window is measured from the cycle of `previous`. In a step from 2.9 to 3.2 it
        // runs from 0.9 to 1.2, so e = 0.95 is crossed with an overshoot of 0.25, and e = 1 is
        // caught here as the end of the cycle.
        if (previous - p < e && e <= current - p)
        {
            overshoot = current - p - e;
            return true;
        }
        // The second window covers the cycle that the step ended in. For the same step, c is 3 and
        // the window runs from -0.1 to 0.2, so e = 0.1 is crossed with an overshoot of 0.1. When
        // both times share a cycle this window would repeat the first one, hence the test of p and
        // c.
        if (p != c && previous - c < e && e <= current - c)
        {
            overshoot = current - c - e;
            return true;
        }
        return false;
    }
};

// A transition's exit time and conditions: `conditionsHold` runs only when the exit point (if any)
// was crossed and there are conditions.
template <typename ConditionsHoldFn>
[[gnu::always_inline]] inline TransitionCheck CheckExitAndConditions(bool hasExitTime, float e, uint32_t conditionCount,
                                                                     ExitWindow& window,
                                                                     const ConditionsHoldFn& conditionsHold)
{
    // Four cases follow. With neither exit time nor conditions the transition does not pass by
    // itself. With an exit time alone, the crossing decides; with conditions alone, they decide on
    // any frame; with both, the crossing and the conditions have to fall in the same frame.
    TransitionCheck result;
    result.m_Pass = conditionCount != 0;
    if (hasExitTime)
    {
        result.m_Pass = window.Crosses(e, result.m_Overshoot);
        if (!result.m_Pass || conditionCount == 0)
            return result;
    }
    else if (conditionCount == 0)
        return result;
    // The overshoot stays in the result even when the conditions fail, so it has meaning just
    // together with m_Pass.
    result.m_Pass = conditionsHold();
    return result;
}

// Binds the shared exit and condition logic to a transition as the constant stores it.
// TableList::Check does the same for the table's form, so a change to the rules belongs in
// CheckExitAndConditions, where both pick it up.
[[gnu::always_inline]] inline TransitionCheck CheckTransition(const TransitionConstant& transition,
                                                              const ValueArrayConstant* parameters,
                                                              const ValueArray& values, ExitWindow& window)
{
    return CheckExitAndConditions(
        transition.m_HasExitTime, transition.m_ExitTime, transition.m_ConditionConstantCount,
        window, [&]() __attribute__((always_inline)) {
            return ConditionsHold(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount, parameters,
                                  values);
        });
}

// The kind and the slot were settled when the table was built, so there is no lookup here. The
// value counts are still tested, since the values are handed in anew with each search, and a slot
// beyond them makes the condition fail.
[[gnu::always_inline]] inline bool TableConditionHolds(const StateMachineTransitionTable::Condition& c,
                                                       const ValueArray& values)
{
    using Table = StateMachineTransitionTable;
    float v;
    if (c.m_Kind == Table::kFloatValue)
    {
        if (c.m_Slot >= values.m_FloatCount)
            return false;
        v = values.m_FloatValues.Get()[c.m_Slot];
    }
    else if (c.m_Kind == Table::kBoolValue)
    {
        if (c.m_Slot >= values.m_BoolCount)
            return false;
        // Read as 1 or 0, to be compared with the 0.5 that DeriveCondition stored as the
        // threshold.
        v = values.m_BoolValues.Get()[c.m_Slot] ? 1.0f : 0.0f;
    }
    else
    {
        if (c.m_Slot >= values.m_IntCount)
            return false;
        v = float(values.m_IntValues.Get()[c.m_Slot]);
    }
    // A branch per comparison kind: each condition's kind is fixed, so these predict well, and the
    // frame's search ran 7% faster than with the four comparisons combined without branches.
    const float t = c.m_Threshold;
    const uint32_t k = c.m_Comparison;
    if (k == Table::kGreater)
        return v > t;
    if (k == Table::kLess)
        return v < t;
    // Inequality is written as the negation of equality, so a NaN counts as not equal, just as `v
    // != threshold` does in ConditionHolds. kNever matches none of the four and gives false.
    return k == Table::kEqual ? v == t : (k == Table::kNotEqual && !(v == t));
}

// The transition search's two views of a list: as the constant holds it, and as the table does.
struct ConstantList
{
    const OffsetPtr<OffsetPtr<TransitionConstant>>& list;
    const ValueArrayConstant* parameters;

    // Copies the fields that describe the start of the transition. The destination and the
    // conditions are left at their defaults, because the search passes the destination separately
    // and has tested the conditions by then.
    StateMachineTransitionTable::Transition Start(uint32_t i) const
    {
        const TransitionConstant& t = *list[i];
        StateMachineTransitionTable::Transition start;
        start.m_ExitTime = t.m_ExitTime;
        start.m_Duration = t.m_TransitionDuration;
        start.m_Offset = t.m_TransitionOffset;
        start.m_HasExitTime = t.m_HasExitTime;
        start.m_HasFixedDuration = t.m_HasFixedDuration;
        return start;
    }
    // ConstantList and TableList offer the same member functions, which TakeFirstPassing calls
    // through its template parameter. A new question about a transition has to be answered in
    // both.
    uint32_t Destination(uint32_t i) const { return list[i]->m_DestinationState; }
    bool CanTransitionToSelf(uint32_t i) const { return list[i]->m_CanTransitionToSelf; }
    TransitionCheck Check(uint32_t i, const ValueArray& values, ExitWindow& window) const
    {
        return CheckTransition(*list[i], parameters, values, window);
    }
    void Consume(uint32_t i, bool* consumed) const
    {
        ConsumeTriggers(list[i]->m_ConditionConstantArray, list[i]->m_ConditionConstantCount, parameters, consumed);
    }
};

// `first` is the list's first transition, where the search reads it (the list's own or its entry's
// copy); the others are read from `list`.
struct TableList
{
    const StateMachineTransitionTable::Transition* first;
    const StateMachineTransitionTable::Transition* list;
    const StateMachineTransitionTable::Condition* conditions;

    // Takes the first transition from the list itself. For an empty list, `first` is not read,
    // since the search asks for entry i just when i is below the count.
    TableList(const StateMachineTransitionTable::Transition* l, const StateMachineTransitionTable::Condition* c)
        : first(l), list(l), conditions(c)
    {
    }
    // Points `first` at the copy in the list entry. The source is -1 for the any state, which is
    // entry 0.
    TableList(const StateMachineTransitionTable& table, int32_t source)
        : first(&table.m_Lists[source + 1].m_First), list(table.List(source)), conditions(table.m_Conditions)
    {
    }

    [[gnu::always_inline]] const StateMachineTransitionTable::Transition& At(uint32_t i) const
    {
        return i == 0 ? *first : list[i];
    }
    const StateMachineTransitionTable::Transition& Start(uint32_t i) const { return At(i); }
    uint32_t Destination(uint32_t i) const { return At(i).m_Destination; }
    bool CanTransitionToSelf(uint32_t i) const { return At(i).m_CanTransitionToSelf; }
    [[gnu::always_inline]] TransitionCheck Check(uint32_t i, const ValueArray& values, ExitWindow& window) const
    {
        const StateMachineTransitionTable::Transition& t = At(i);
        return CheckExitAndConditions(
            t.m_HasExitTime, t.m_ExitTime, t.m_ConditionCount, window, [&]() __attribute__((always_inline)) {
                // Runs just when there is at least one condition, so the copy of the first is
                // filled in. The loop then starts at 1, as that copy stands for element 0 of the
                // array.
                if (!TableConditionHolds(t.m_Condition, values))
                    return false;
                const StateMachineTransitionTable::Condition* c = conditions + t.m_FirstCondition;
                for (uint32_t k = 1; k < t.m_ConditionCount; ++k)
                    if (!TableConditionHolds(c[k], values))
                        return false;
                return true;
            });
    }
    // Gives the same marks as ConsumeTriggers without a parameter lookup: m_Trigger was set at
    // build time for the kConditionIf tests on triggers and is negative for the rest.
    void Consume(uint32_t i, bool* consumed) const
    {
        if (consumed == nullptr)
            return;
        const StateMachineTransitionTable::Transition& t = At(i);
        const StateMachineTransitionTable::Condition* c = conditions + t.m_FirstCondition;
        for (uint32_t k = 0; k < t.m_ConditionCount; ++k)
            if (c[k].m_Trigger >= 0)
                consumed[c[k].m_Trigger] = true;
    }
};
} // namespace

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters,
                       const ValueArray& values)
{
    return ConditionHolds(condition, parameters, values);
}

// Tests one transition by itself, with a window of its own, and changes nothing: no trigger is
// marked and no transition is started. `previousTime` is where the step began and `currentTime`
// where it ended.
TransitionCheck EvaluateTransitionConditions(const TransitionConstant& transition, const ValueArrayConstant* parameters,
                                             const ValueArray& values, float currentTime, float previousTime)
{
    ExitWindow window(currentTime, previousTime);
    return CheckTransition(transition, parameters, values, window);
}

// Marks the triggers that a taken transition used up. The flags are indexed as the bool values
// are, so `consumed` must have room for each of them. The values are not changed here, so within
// the same walk the trigger still reads as set.
void ConsumeTriggers(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count,
                     const ValueArrayConstant* parameters, bool* consumed)
{
    if (consumed == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant& condition = *conditions[i];
        if (condition.m_ConditionMode != kConditionIf)
            continue;
        const int32_t found = FindValueIndex(parameters, condition.m_EventID);
        if (found >= 0 && parameters->m_ValueArray[found].m_Type == kTriggerType)
            consumed[parameters->m_ValueArray[found].m_Index] = true;
    }
}

// Follows selectors until a state index comes out. State 0 is the answer whenever the walk cannot
// finish: no destination, a selector outside the machine, no transition that holds, or a messenger
// that is no longer valid. The last looks like an ordinary result, so a caller with a messenger
// has to ask IsValid before it writes anything.
uint32_t ResolveDestination(const StateMachineConstant& constant, const ValueArrayConstant* parameters,
                            const ValueArray& values, uint32_t destination, uint32_t& transitionType, bool* consumed,
                            StateMachineMessenger* messenger, int32_t layer)
{
    // Selectors can lead back to one another, so the steps are limited to one more than their
    // number. With two selectors, three steps are enough to pass both and return the state on the
    // third; a walk that needs more has visited a selector twice.
    for (uint32_t hop = 0; hop <= constant.m_SelectorStateConstantCount; ++hop)
    {
        if ((messenger != nullptr && !messenger->IsValid()) || destination == kNoDestination)
            return 0;
        if (destination < kSelectorStateEncoding)
            return destination;
        const uint32_t index = destination - kSelectorStateEncoding;
        if (index >= constant.m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant& selector = *constant.m_SelectorStateConstantArray[index];
        // Each selector passed adds its bit to the caller's value. Starting from the 1 that
        // StartTransition sets, a walk through an entry selector and another kind gives 1 | 2 | 4
        // = 7. This is written before the message is sent, while the memory behind the reference
        // is sure to exist.
        transitionType |= selector.m_IsEntry ? 2u : 4u;
        if (messenger != nullptr && messenger->SendsStateMachineMessages())
        {
            messenger->SendStateMachineMessage(selector.m_FullPathID, layer, selector.m_IsEntry ? 32 : 64);
            // The callback may have reset the controller. The selector and the values could be
            // gone with it, so neither is read again.
            if (!messenger->IsValid())
                return 0;
        }
        const SelectorTransitionConstant* taken = nullptr;
        // The first transition that holds is taken, so the order in which the selector was given
        // its transitions sets their priority.
        for (uint32_t t = 0; t < selector.m_TransitionConstantCount && taken == nullptr; ++t)
        {
            const SelectorTransitionConstant& st = *selector.m_TransitionConstantArray[t];
            if (ConditionsHold(st.m_ConditionConstantArray, st.m_ConditionConstantCount, parameters, values))
                taken = &st;
        }
        if (taken == nullptr)
            return 0;
        // Triggers of each hop are marked as it is taken, and they stay marked even if a later hop
        // finds no way on.
        ConsumeTriggers(taken->m_ConditionConstantArray, taken->m_ConditionConstantCount, parameters, consumed);
        destination = taken->m_Destination;
    }
    ErrorString(Format("State machine: the selector walk did not reach a state in %u steps; state 0 is used",
                       constant.m_SelectorStateConstantCount + 1)
                    .c_str());
    // Reached when the selectors form a loop. The error is logged and the machine goes on in state
    // 0.
    return 0;
}

namespace
{
// Starts the transition found (its triggers already consumed). Inlined into each search: as a
// call out of the loop the frame's search ran 10% slower.
[[gnu::always_inline]] inline void StartTransition(const StateMachineTransitionTable::Transition& t, uint32_t index,
                                                   uint32_t destination, float currentTime,
                                                   const TransitionCheck& check, const StateMachineConstant& constant,
                                                   const StateMachineInput& input, StateMachineOutput& output,
                                                   StateMachineMemory& memory, const StateMachineScratch& scratch,
                                                   int32_t source)
{
    // Both fields are set before the walk: ResolveDestination adds its bits to m_TransitionType,
    // and after a callback it may be too late to write to the memory.
    memory.m_InTransition = true;
    memory.m_TransitionType = 1;
    // A state needs no walk; an invalid messenger is caught below as the walk would.
    const uint32_t next =
        destination < kSelectorStateEncoding
            ? destination
            : ResolveDestination(constant, scratch.m_Parameters, *input.m_Values, destination, memory.m_TransitionType,
                                 scratch.m_TriggerConsumed, input.m_Messenger, input.m_LayerIndex);
    // A callback that reset the controller freed this memory with it: nothing more is written.
    if (input.m_Messenger != nullptr && !input.m_Messenger->IsValid())
        return;
    // The overshoot goes along with the start, so that the time between the exit point and the end
    // of the frame can be counted.
    detail::WriteStart(t, index, next, currentTime, check.m_Overshoot, input, output, memory, source);
}

// The list's search into the caller's flags, inlined into the frame's search: a result assembled
// field by field and returned through registers stalled every call on a store the load could not
// take its bytes from.
template <typename List>
[[gnu::always_inline]] inline bool
TakeFirstPassing(const List& list, uint32_t count, ExitWindow& window, const StateMachineConstant& constant,
                 const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                 const StateMachineScratch& scratch, int32_t source, TransitionCheck& last)
{
    // `last` reports the check made last, whether or not it led to a start. Its m_Pass can be true
    // while the function returns false, when the transition that passed was held back from its own
    // state, so callers decide by the return value.
    last = TransitionCheck();
    // Without values no condition can be tested, so nothing is taken, not even a transition with
    // an exit time alone.
    if (input.m_Values == nullptr)
        return false;
    const ValueArray& values = *input.m_Values;
    for (uint32_t i = 0; i < count; ++i)
    {
        last = list.Check(i, values, window);
        if (!last.m_Pass)
            continue;
        const uint32_t destination = list.Destination(i);
        // Holds back a transition into the state the machine is already in, unless it is allowed
        // to. The rule applies when no transition is running. The destination is compared before
        // any selector is walked, so one that reaches the current state through a selector is not
        // held back.
        if (!list.CanTransitionToSelf(i) && !memory.m_InTransition && destination == memory.m_CurrentStateIndex)
            continue;
        // The triggers are marked before the start, because the start may send a message that
        // resets the controller and frees its records.
        list.Consume(i, scratch.m_TriggerConsumed);
        StartTransition(list.Start(i), i, destination, window.current, last, constant, input, output, memory, scratch,
                        source);
        return true;
    }
    return false;
}
} // namespace

// Searches one given list directly in the constant and does not use the table, even if the scratch
// has one. `source` is stored as the origin of a transition that is started: -1 for the any state,
// else the index of the state that owns the list.
TransitionSearch EvaluateTransitions(const OffsetPtr<OffsetPtr<TransitionConstant>>& list, uint32_t count,
                                     float currentTime, float previousTime, const StateMachineConstant& constant,
                                     const StateMachineInput& input, StateMachineOutput& output,
                                     StateMachineMemory& memory, const StateMachineScratch& scratch, int32_t source)
{
    TransitionSearch search;
    ExitWindow window(currentTime, previousTime);
    search.m_Taken = TakeFirstPassing(ConstantList{list, scratch.m_Parameters}, count, window, constant, input, output,
                                      memory, scratch, source, search.m_LastCheck);
    return search;
}

namespace
{
// Which list a pass of the search reads.
enum class SearchList
{
    // kNone stands for a pass with nothing to search. The next state's list counts just while a
    // transition is in progress.
    kNone,
    kAny,
    kCurrent,
    kNext,
};

// Gives the list to read in each pass. The any state comes first every time. With no transition in
// progress the current state follows; otherwise the interruption source of the transition decides
// whether the current state, the next one or both follow, and in which order.
SearchList ListOfPass(int pass, const TransitionConstant* current, uint32_t interruption)
{
    if (pass == 0)
        return SearchList::kAny;
    if (current == nullptr)
        return pass == 1 ? SearchList::kCurrent : SearchList::kNone;
    switch (interruption)
    {
    case kInterruptionSource:
        return pass == 1 ? SearchList::kCurrent : SearchList::kNone;
    case kInterruptionDestination:
        return pass == 1 ? SearchList::kNext : SearchList::kNone;
    case kInterruptionSourceThenDestination:
        return pass == 1 ? SearchList::kCurrent : SearchList::kNext;
    case kInterruptionDestinationThenSource:
        return pass == 1 ? SearchList::kNext : SearchList::kCurrent;
    default:
        return SearchList::kNone;
    }
}

// The pass that searches the list the transition in progress came from; -1 for none.
int OwnPassOf(const TransitionConstant& t, int kind)
{
    // `kind` says where the transition came from: 0 for the any state, 1 for the current state, 2
    // for another state. The numbers returned have to agree with ListOfPass: with
    // kInterruptionSourceThenDestination, pass 1 reads the current state's list and pass 2 the
    // next state's, so kinds 1 and 2 give 1 and 2.
    if (kind == 0)
        return 0;
    switch (t.m_InterruptionSource)
    {
    case kInterruptionSource:
        return kind == 1 ? 1 : -1;
    case kInterruptionDestination:
        return kind == 2 ? 1 : -1;
    case kInterruptionSourceThenDestination:
        return kind == 1 ? 1 : 2;
    case kInterruptionDestinationThenSource:
        return kind == 2 ? 1 : 2;
    default:
        return -1;
    }
}

[[gnu::always_inline]] inline void WriteSearchResult(bool taken, bool wasInTransition, const TransitionCheck& last,
                                                     TransitionSearch& result)
{
    result.m_Taken = taken;
    // An interruption is a start that replaces a transition. The caller passes in whether one was
    // running before the search, as the memory has changed by the time this is written.
    result.m_Interrupted = taken && wasInTransition;
    // Field by field: one 8-byte copy of `last` waited on its two narrower stores.
    result.m_LastCheck.m_Pass = last.m_Pass;
    result.m_LastCheck.m_Overshoot = last.m_Overshoot;
}

// The usual frame, no transition in progress, searched with the machine's table: the any-state
// list, then the current state's. Its own small function: within the general search it paid that
// search's register saves and setup on every frame.
[[gnu::noinline]] void SearchIdle(const StateMachineConstant& constant, const StateMachineInput& input,
                                  StateMachineOutput& output, StateMachineMemory& memory,
                                  const StateMachineScratch& scratch, float currentBefore, bool wasInTransition,
                                  TransitionSearch& result)
{
    const StateMachineTransitionTable& table = *scratch.m_Transitions;
    bool taken = false;
    TransitionCheck last;
    // m_CurrentStatePreviousTime has already been moved on by this frame's step, so it is the end
    // of the window, and `currentBefore` is its start. One window serves both lists, so the cycles
    // are worked out at most once.
    ExitWindow window(memory.m_CurrentStatePreviousTime, currentBefore);
    taken = TakeFirstPassing(TableList(table, -1), table.Count(-1), window, constant, input, output, memory, scratch,
                             -1, last);
    // Not taken, nothing ran that could start a dynamic transition.
    const uint32_t state = memory.m_CurrentStateIndex;
    // The state's own list is read when the any state gave nothing. The bound also covers a
    // machine without states, whose current index of 0 is not below a count of 0.
    if (!taken && state < constant.m_StateConstantCount)
        taken = TakeFirstPassing(TableList(table, int32_t(state)), table.Count(int32_t(state)), window, constant, input,
                                 output, memory, scratch, int32_t(state), last);
    WriteSearchResult(taken, wasInTransition, last, result);
}

// Every other frame: a transition in progress, or a search without a table.
[[gnu::noinline]] void SearchAll(const StateMachineConstant& constant, const StateMachineInput& input,
                                 StateMachineOutput& output, StateMachineMemory& memory,
                                 const StateMachineScratch& scratch, float currentBefore, bool wasInTransition,
                                 TransitionSearch& result)
{
    // Cleared at once, so that the early return below reports that nothing was taken. A transition
    // started by request has no entry in any list and is not interrupted by the lists.
    result = TransitionSearch();
    if (memory.m_InDynamicTransition)
        return;
    const StateMachineTransitionTable* table = scratch.m_Transitions;
    // A table built for another constant or another parameter list would give wrong slots and
    // indices, so it is ignored and the constant's lists are searched instead.
    if (table != nullptr && (table->m_Constant != &constant || table->m_Parameters != scratch.m_Parameters))
        table = nullptr;
    bool taken = false;
    TransitionCheck last;
    const TransitionConstant* current = GetCurrentTransition(constant, memory);
    int passCount = 2;
    int kind = 0, ownPass = -1;
    uint32_t interruption = kInterruptionNone;
    if (current != nullptr)
    {
        interruption = current->m_InterruptionSource;
        // Without an interruption source there are no passes at all, so even the any state cannot
        // break into the transition. A single source means the any state and one list, and the two
        // combined sources mean the any state and both lists.
        passCount = interruption == kInterruptionNone                                                   ? 0
                    : (interruption == kInterruptionSource || interruption == kInterruptionDestination) ? 2
                    : interruption <= kInterruptionDestinationThenSource                                ? 3
                                                                                                        : 0;
        // A source that is not the current state counts as kind 2. It can differ from the current
        // state because one transition may interrupt another.
        kind = memory.m_TransitionSourceStateIndex < 0                                       ? 0
               : uint32_t(memory.m_TransitionSourceStateIndex) == memory.m_CurrentStateIndex ? 1
                                                                                             : 2;
        ownPass = OwnPassOf(*current, kind);
    }
    // Ordered interruption gives way just to transitions of higher priority, meaning earlier in
    // the search than the one in progress. It needs a pass that reads the list it came from; if
    // there is none, the whole search runs.
    const bool ordered = current != nullptr && current->m_OrderedInterruption && wasInTransition && ownPass >= 0;
    const uint32_t before = memory.m_TransitionIndex < 0 ? 0u : uint32_t(memory.m_TransitionIndex);
    // `taken` is tested before the memory is read, because a start may have run a callback that
    // freed the memory.
    for (int pass = 0; pass < passCount && !taken && !memory.m_InDynamicTransition; ++pass)
    {
        if (ordered && pass > ownPass)
            break;
        const SearchList which = ListOfPass(pass, current, interruption);
        if (which == SearchList::kNone)
            continue;
        const OffsetPtr<OffsetPtr<TransitionConstant>>* list = &constant.m_AnyStateTransitionConstantArray;
        uint32_t count = constant.m_AnyStateTransitionConstantCount;
        float now = memory.m_CurrentStatePreviousTime, then = currentBefore;
        int32_t source = -1;
        // Read afresh in each pass, which is sound because a pass that took nothing has changed
        // neither index.
        const uint32_t state = which == SearchList::kNext ? memory.m_NextStateIndex : memory.m_CurrentStateIndex;
        if (which != SearchList::kAny)
        {
            if (state >= constant.m_StateConstantCount)
                continue;
            source = int32_t(state);
            if (table == nullptr)
            {
                const StateConstant& s = *constant.m_StateConstantArray[state];
                list = &s.m_TransitionConstantArray;
                count = s.m_TransitionConstantCount;
            }
        }
        // The table counts its lists by the same source number, with -1 for the any state, so this
        // replaces the count for that list as well.
        if (table != nullptr)
            count = table->Count(source);
        if (which == SearchList::kNext)
        {
            now = memory.m_NextStatePreviousTime;
            // The memory holds just the end of the next state's step, so its start is worked out
            // from the frame: with a time of 0.45, a delta of 0.1, a speed of 1 and a duration of
            // 2, the step began at 0.4. A duration of 0 gives a window of no length, in which no
            // exit point is crossed, though transitions on conditions alone can still pass.
            then = memory.m_NextStateDuration != 0.0f
                       ? now - input.m_DeltaTime * input.m_Speed / memory.m_NextStateDuration
                       : now;
        }
        // In its own list, an ordered transition yields just to the entries before it: with entry
        // 2 of the current state's list in progress, the any state is searched in full and then
        // entries 0 and 1. Kind 2 is not cut short here and its list is read whole.
        if (ordered && pass == ownPass && kind != 2 && before < count)
            count = before;
        ExitWindow window(now, then);
        // Here the first transition is read from the list and not from the entry's copy. The two
        // are equal, so the result is the same as in the idle search.
        taken = table != nullptr ? TakeFirstPassing(TableList(table->List(source), table->m_Conditions), count, window,
                                                    constant, input, output, memory, scratch, source, last)
                                 : TakeFirstPassing(ConstantList{*list, scratch.m_Parameters}, count, window, constant,
                                                    input, output, memory, scratch, source, last);
    }
    WriteSearchResult(taken, wasInTransition, last, result);
}
} // namespace

namespace detail
{
// Finishes the start of a packed transition after its messages were sent. The messenger must not
// be null. If a callback has reset the controller, the memory is gone and nothing is written. The
// source is the current state, since a state with packed transitions is plain and has no any-state
// list before it.
void StartPackedTold(const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                     const StateMachineTransitionTable::Transition& t, uint32_t index, uint32_t destination,
                     float currentTime, float overshoot)
{
    if (!input.m_Messenger->IsValid())
        return;
    WriteStart(t, index, destination, currentTime, overshoot, input, output, memory,
               int32_t(memory.m_CurrentStateIndex));
}

void SearchTransitionsGeneral(const StateMachineConstant& constant, const StateMachineInput& input,
                              StateMachineOutput& output, StateMachineMemory& memory,
                              const StateMachineScratch& scratch, float currentBefore, bool wasInTransition,
                              TransitionSearch& result)
{
    const StateMachineTransitionTable* table = scratch.m_Transitions;
    // The idle search needs a table made for just this constant and parameter list, and a memory
    // with neither a listed nor a requested transition in progress. Everything else goes to
    // SearchAll, which can also work without a table.
    if (table == nullptr || memory.m_TransitionIndex >= 0 || memory.m_InDynamicTransition ||
        table->m_Constant != &constant || table->m_Parameters != scratch.m_Parameters)
        return SearchAll(constant, input, output, memory, scratch, currentBefore, wasInTransition, result);
    SearchIdle(constant, input, output, memory, scratch, currentBefore, wasInTransition, result);
}

// Moves a transition's time, a fraction of its duration, on by one frame. A fixed transition is
// measured in plain time, any other in the state's normalised time. With a delta of 0.1, a speed
// of 1, a state duration of 2 and a transition duration of 0.25, the time grows by 0.1 / 0.25 =
// 0.4 when fixed and by 0.05 / 0.25 = 0.2 when not.
void AdvanceTimedTransition(const StateMachineInput& input, StateMachineMemory& memory, bool fixed, bool passed,
                            float overshoot)
{
    const float duration = memory.m_CurrentStateDuration;
    float elapsed = 0.0f;
    // In the frame where the transition passed, just the part after the exit point counts, so the
    // full step is left out and the overshoot is used in its place.
    if (!passed)
        elapsed = input.m_DeltaTime * input.m_Speed / (fixed ? 1.0f : (duration == 0.0f ? 1.0f : duration));
    // The overshoot is in normalised time, and a fixed transition needs it in plain time: 0.1 of a
    // state lasting 2 is 0.2. An infinite duration would make the product infinite or NaN, so it
    // is left at a scale of 1.
    const float scale = fixed && std::isfinite(duration) ? duration : 1.0f;
    memory.m_TransitionTime += (elapsed + (passed ? overshoot : 0.0f) * scale) / memory.m_TransitionDuration;
}
} // namespace detail

// Starts a transition that was asked for directly, without a list entry, conditions or exit time.
// It takes the place of whatever was in progress, and `wasInTransition` becomes the interrupted
// flag in the output.
bool ExecuteGotoState(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                      StateMachineMemory& memory, bool wasInTransition)
{
    const GotoStateRequest* request = input.m_GotoStateRequest;
    if (!memory.m_ActiveGotoState || request == nullptr)
        return false;
    const int32_t state = FindStateByID(constant, uint32_t(request->m_StateID));
    // An unknown state leaves the request active and the memory as it was. The request is marked
    // as served just below, once the state is known.
    if (state < 0)
        return false;
    memory.m_ActiveGotoState = false;
    memory.m_InTransition = true;
    memory.m_InDynamicTransition = true;
    memory.m_NextStateIndex = uint32_t(state);
    // No list entry stands behind this transition, so both indices are -1 and GetCurrentTransition
    // gives null. m_InDynamicTransition is what keeps the search from reading this as an idle
    // machine.
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_TransitionDuration = request->m_TransitionDuration;
    memory.m_TransitionOffset = request->m_NormalizedTime;
    memory.m_TransitionTime = request->m_TransitionTime;
    memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
    memory.m_FixedTransition = request->m_Fixed;
    // AdvanceStateTime starts the next state from this value when it is called with `started` set,
    // and adds the request's fixed time there.
    memory.m_NextStatePreviousTime = request->m_NormalizedTime + request->m_TransitionTime;
    output.m_TransitionInterrupted = wasInTransition;
    output.m_NextEventMode = kStateEnteredEventMode;
    return true;
}

// Gives the new normalised time of a state and, after a jump, moves `previous` as well. There are
// three cases: a request with state identifier 0 repositions the state that is playing, a state
// just started by a request begins at its stored time, and otherwise the time grows by one step
// and `previous` is left alone.
float AdvanceStateTime(StateMachineMemory& memory, GotoStateRequest* request, float& previous, float step,
                       float sideDuration, bool started)
{
    // Turns the request's fixed time into normalised time: 0.5 in a state lasting 2 is 0.25. In a
    // state of infinite length it comes to nothing. It has to be called before m_FixedTime is
    // cleared.
    const auto fixedPart = [&] { return std::isinf(sideDuration) ? 0.0f : request->m_FixedTime / sideDuration; };
    float t;
    if (request != nullptr && memory.m_ActiveGotoState && request->m_StateID == 0)
    {
        // With a normalised time of 0.25, a fixed time of 0.5, a duration of 2 and a step of 0.05,
        // the new time is 0.5 and `previous` becomes 0.45. Setting `previous` one step back keeps
        // the exit points that were jumped over from counting as crossed.
        t = request->m_NormalizedTime + fixedPart();
        memory.m_ActiveGotoState = false;
        // Cleared once used, so that the offset is not added again on a later frame while the same
        // request object is passed in.
        request->m_FixedTime = 0.0f;
        previous = t - step;
    }
    else if (request != nullptr && started)
    {
        t = memory.m_NextStatePreviousTime + fixedPart();
        request->m_FixedTime = 0.0f;
        previous = t - step;
    }
    else
        t = previous + step;
    return t;
}

} // namespace kinetra
