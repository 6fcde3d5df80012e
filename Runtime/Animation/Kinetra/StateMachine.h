#pragma once
// State machines of the controller runtime: their read-only constants (states, transitions,
// conditions, selector nodes), the per-frame records the controller playable hands them, and the
// decision steps: conditions, exit times, trigger consumption and the walk through selector nodes.
// Indices read from a stored constant are checked once (CheckStateMachineConstant); evaluation
// relies on that check.
#include "Runtime/Animation/Kinetra/BlendTree.h"
#include "Runtime/Animation/Kinetra/ClipData.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/Memory.h"
#include "Runtime/Animation/Kinetra/OffsetPtr.h"
#include "Runtime/Animation/Kinetra/ValueArray.h"
#include "Runtime/Core/Strings/String.h"

#include <cmath>
#include <cstdint>

namespace kinetra
{
// Destinations at or above this number name selector state (destination - it).
constexpr uint32_t kSelectorStateEncoding = 30000;
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;

enum ConditionMode : uint32_t
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionEquals = 6,
    kConditionNotEqual = 7,
};

enum InterruptionSource : uint32_t
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4,
};

struct ConditionConstant
{
    uint32_t m_ConditionMode = 0;
    uint32_t m_EventID = 0; // the parameter's identifier
    float m_EventThreshold = 0.0f;

    static const char* GetTypeString() { return "ConditionConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_ConditionMode, "m_ConditionMode");
        t.Transfer(m_EventID, "m_EventID");
        t.Transfer(m_EventThreshold, "m_EventThreshold");
    }
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f; // normalised to the source state, or seconds when fixed
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.0f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    uint32_t m_InterruptionSource = kInterruptionNone;
    bool m_OrderedInterruption = false;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "TransitionConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        TransferCountedArray(t, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
        t.Transfer(m_DestinationState, "m_DestinationState");
        t.Transfer(m_FullPathID, "m_FullPathID");
        t.Transfer(m_ID, "m_ID");
        t.Transfer(m_UserID, "m_UserID");
        t.Transfer(m_TransitionDuration, "m_TransitionDuration");
        t.Transfer(m_TransitionOffset, "m_TransitionOffset");
        t.Transfer(m_ExitTime, "m_ExitTime");
        t.Transfer(m_HasExitTime, "m_HasExitTime");
        t.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
        t.Align();
        t.Transfer(m_InterruptionSource, "m_InterruptionSource");
        t.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
        t.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        t.Align();
    }
};

struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray; // in priority order
    uint32_t m_BlendTreeConstantIndexCount = 0;
    OffsetPtr<uint32_t> m_BlendTreeConstantIndexArray; // per motion set; kNoDestination for no motion
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = false;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "StateConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        TransferCountedArray(t, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        TransferCountedArray(t, m_BlendTreeConstantIndexCount, m_BlendTreeConstantIndexArray,
                             "m_BlendTreeConstantIndexArray");
        TransferCountedArray(t, m_BlendTreeCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        t.Transfer(m_NameID, "m_NameID");
        t.Transfer(m_PathID, "m_PathID");
        t.Transfer(m_FullPathID, "m_FullPathID");
        t.Transfer(m_TagID, "m_TagID");
        t.Transfer(m_SpeedParamID, "m_SpeedParamID");
        t.Transfer(m_MirrorParamID, "m_MirrorParamID");
        t.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
        t.Transfer(m_Speed, "m_Speed");
        t.Transfer(m_CycleOffset, "m_CycleOffset");
        t.Transfer(m_IKOnFeet, "m_IKOnFeet");
        t.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
        t.Transfer(m_Loop, "m_Loop");
        t.Transfer(m_Mirror, "m_Mirror");
        t.Align();
    }
};

struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_Destination, "m_Destination");
        TransferCountedArray(t, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
    }
};

struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = true;

    static const char* GetTypeString() { return "SelectorStateConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        TransferCountedArray(t, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        t.Transfer(m_FullPathID, "m_FullPathID");
        t.Transfer(m_IsEntry, "m_IsEntry");
        t.Align();
    }
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 1;

    static const char* GetTypeString() { return "StateMachineConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        TransferCountedArray(t, m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray");
        TransferCountedArray(t, m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray,
                             "m_AnyStateTransitionConstantArray");
        TransferCountedArray(t, m_SelectorStateConstantCount, m_SelectorStateConstantArray,
                             "m_SelectorStateConstantArray");
        t.Transfer(m_DefaultState, "m_DefaultState");
        t.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

// A layer's pending jump: state ID 0 is a start offset for the state being entered.
struct GotoStateRequest
{
    int32_t m_StateID = 0;
    float m_NormalizedTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_FixedTime = 0.0f; // seconds
    bool m_Fixed = false;
};

struct StateMachineOutput
{
    int32_t m_CurrentEventMode = 128;
    int32_t m_NextEventMode = 128;
    int32_t m_InterruptedEventMode = 128;
    void* m_StateMachineMixers = nullptr; // one per motion set, set by the controller playable
    bool m_FootIK = false;
    bool m_PoseHeld = false;
    bool m_TransitionInterrupted = false;
    bool m_ClipsRebound = false;
    bool m_TransitionFinished = false;
};

// The controller playable's behaviour messenger as the evaluation sees it. A behaviour's callback
// may reset or replace the controller: once IsValid answers false the evaluation stops at once.
class StateMachineMessenger
{
  public:
    virtual bool IsValid() const = 0;
    // Sub-state machine entry and exit go out only when there are behaviours and the controller
    // evaluates on the main thread.
    virtual bool SendsStateMachineMessages() const = 0;
    // Bits 32 (entry) or 64 (exit) for the sub-state machine `pathID` on `layer`; true when delivered.
    virtual bool SendStateMachineMessage(uint32_t pathID, int32_t layer, int32_t bits) = 0;

  protected:
    ~StateMachineMessenger() = default;
};

// What a state machine reads of its controller each frame (the blend-tree side is the playables').
struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    BlendTreeClipList m_Clips; // the controller's clips, in its clip table's order
    float m_Speed = 1.0f;
    const ValueArray* m_Values = nullptr;
    const float* m_MotionSetTimingWeights = nullptr; // one per motion set; null: 1 for each
    GotoStateRequest* m_GotoStateRequest = nullptr;
    int32_t m_FirstEval = 0;
    int32_t m_LayerIndex = 0;
    StateMachineMessenger* m_Messenger = nullptr; // null: no behaviours to tell
};

// Per motion set the blend-tree parameters, result and scratch a state's tree is evaluated with.
struct StateMachineBlendWorkspace
{
    BlendTreeParams** m_Params = nullptr;
    BlendTreeResult** m_Results = nullptr;
    BlendTreeScratch** m_Scratches = nullptr;
    uint32_t m_MotionSetCount = 0;
};

// What the transition search reads of one state machine, laid out flat and derived once per
// controller instance from its constant and parameters (never stored): each list's transitions in
// order with their destination, exit time and flags, and each condition as a test on a resolved
// value slot. The search walks these arrays instead of offset-pointer lists and parameter look-ups.
struct StateMachineTransitionTable
{
    // Every test compares a value as a float: an int converted, a bool as 0 or 1 (an "if" is
    // "greater than 0.5", an "if not" "less than 0.5").
    enum ValueKind : uint8_t
    {
        kFloatValue,
        kIntValue,
        kBoolValue,
    };
    enum Comparison : uint8_t
    {
        kGreater,
        kLess,
        kEqual,
        kNotEqual,
        kNever, // an unknown mode or parameter, or a mode the parameter's type has no test for
    };
    struct Condition
    {
        uint8_t m_Kind = kFloatValue;
        uint8_t m_Comparison = kNever;
        uint32_t m_Slot = 0; // the value's index among its kind's values
        float m_Threshold = 0.0f;
        int32_t m_Trigger = -1; // the trigger value an "if" condition consumes, -1 for none
    };
    // With what starting it writes, so that a start reads nothing but this record.
    struct Transition
    {
        uint32_t m_Destination = 0;
        float m_ExitTime = 0.0f;
        uint32_t m_FirstCondition = 0;
        uint32_t m_ConditionCount = 0;
        float m_Duration = 0.0f;
        float m_Offset = 0.0f;
        bool m_HasExitTime = false;
        bool m_CanTransitionToSelf = false;
        bool m_HasFixedDuration = false;
        // A copy of the first condition: most transitions have at most one, and the search reads
        // it with the transition instead of after it.
        Condition m_Condition;
    };

    // A list's place among the transitions, with a copy of its first transition: a frame without a
    // transition in progress reads the state's entry and, mostly, nothing else of the table.
    struct ListEntry
    {
        uint32_t m_Begin = 0;
        uint32_t m_Count = 0;
        Transition m_First;
    };

    // A transition of a plain state packed into 16 bytes: its exit point and a single test on a
    // float or bool value. Plain states (no any-state transitions, each transition at most one
    // float or bool comparison, each destination a state) are searched from these alone while no
    // transition is in progress; a taken one starts from its Transition record.
    enum PackedTest : uint8_t
    {
        kNoTest, // no conditions
        kFloatGreater,
        kFloatLess,
        kBoolSet,
        kBoolClear,
    };
    enum PackedFlags : uint8_t
    {
        kPackedExitTime = 1,
        kPackedToSelf = 2,
        kPackedTrigger = 4, // the test consumes its bool value, a trigger
        kPackedOnce = 8,    // an exit time above 1: crossed once, not in each cycle
        kPackedHeld = 16,   // back to its own state without "to self": passed over while idle
    };
    struct Packed
    {
        float m_ExitTime = 0.0f;
        float m_Threshold = 0.0f;
        uint16_t m_Destination = 0;
        uint16_t m_Slot = 0;
        uint8_t m_Test = kNoTest;
        uint8_t m_Flags = 0;
    };
    struct PackedState
    {
        // The state's first packed record, its list's place in m_Packed and m_Transitions alike.
        const Packed* m_First = nullptr;
        uint16_t m_Count = 0;
        bool m_Plain = false;
        bool m_Cycles = false; // an exit time at or below 1: the frame's cycles are found first
    };

    const StateMachineConstant* m_Constant = nullptr;
    const ValueArrayConstant* m_Parameters = nullptr;
    // State count + 1 lists: the any-state list at 0, state s's at s + 1.
    ListEntry* m_Lists = nullptr;
    Transition* m_Transitions = nullptr;
    Condition* m_Conditions = nullptr;
    // One per state, and one packed record per transition (those of plain states filled).
    PackedState* m_PackedStates = nullptr;
    Packed* m_Packed = nullptr;

    // The list of `source` (-1: the any-state list).
    const Transition* List(int32_t source) const { return m_Transitions + m_Lists[source + 1].m_Begin; }
    uint32_t Count(int32_t source) const { return m_Lists[source + 1].m_Count; }
};

// Null when memory runs out. Built from a checked constant: indices are copied, not followed.
StateMachineTransitionTable* CreateStateMachineTransitionTable(const StateMachineConstant& constant,
                                                               const ValueArrayConstant* parameters,
                                                               memory::Allocator& allocator);
void DestroyStateMachineTransitionTable(StateMachineTransitionTable* table, memory::Allocator& allocator);

struct StateMachineScratch
{
    StateMachineBlendWorkspace m_BlendTrees;
    // Set through BindStateMachineParameters by the controller playable each frame.
    const ValueArrayConstant* m_Parameters = nullptr;
    bool* m_TriggerConsumed = nullptr; // one flag per bool value, triggers included
    uint32_t m_LeafCapacity = 0;
    // Owned; null: the search reads the constant. Used only while it was derived from the
    // constant searched and the parameters above.
    StateMachineTransitionTable* m_Transitions = nullptr;
    // The constant m_Transitions was derived from while it was derived with m_Parameters too, else
    // null: the plain search's one test of the table, instead of its two facts every frame. Kept by
    // BindStateMachineParameters, which runs after either field changes.
    const StateMachineConstant* m_TableConstant = nullptr;
};

// Sets the parameters the scratch's searches resolve conditions with, and whether its table serves them.
inline void BindStateMachineParameters(StateMachineScratch& scratch, const ValueArrayConstant* parameters)
{
    scratch.m_Parameters = parameters;
    const StateMachineTransitionTable* table = scratch.m_Transitions;
    scratch.m_TableConstant = table != nullptr && table->m_Parameters == parameters ? table->m_Constant : nullptr;
}

// Event modes: bit sets of the behaviour message kinds (1 enter, 2 exit, 4 update, 8 move, 16 IK).
constexpr int32_t kStateEnteredEventMode = 25;
constexpr int32_t kStateLeftEventMode = 26;
constexpr int32_t kStateContinuesEventMode = 28;
constexpr int32_t kEventModeUnset = 128;

// Construction. Every record holds references to the caller's records; each Destroy frees the
// record's own arrays and then the record, and ignores null.
ConditionConstant* CreateConditionConstant(uint32_t mode, uint32_t parameterID, float threshold,
                                           memory::Allocator& allocator);
void DestroyConditionConstant(ConditionConstant* condition, memory::Allocator& allocator);
TransitionConstant* CreateTransitionConstant(ConditionConstant* const* conditions, uint32_t conditionCount,
                                             uint32_t destination, float duration, float offset, float exitTime,
                                             bool hasExitTime, bool hasFixedDuration, uint32_t interruptionSource,
                                             bool orderedInterruption, bool canTransitionToSelf,
                                             memory::Allocator& allocator);
void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& allocator);
SelectorTransitionConstant* CreateSelectorTransitionConstant(uint32_t destination, ConditionConstant* const* conditions,
                                                             uint32_t conditionCount, memory::Allocator& allocator);
void DestroySelectorTransitionConstant(SelectorTransitionConstant* transition, memory::Allocator& allocator);
SelectorStateConstant* CreateSelectorStateConstant(SelectorTransitionConstant* const* transitions, uint32_t count,
                                                   uint32_t fullPathID, bool isEntry, memory::Allocator& allocator);
void DestroySelectorStateConstant(SelectorStateConstant* selector, memory::Allocator& allocator);
// The blend tree index array numbers the non-null trees in order, kNoDestination for null.
StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t transitionCount,
                                   uint32_t speedParamID, bool ikOnFeet, bool writeDefaultValues, bool mirror,
                                   uint32_t mirrorParamID, uint32_t cycleOffsetParamID, float speed, float cycleOffset,
                                   BlendTreeConstant* const* blendTrees, uint32_t motionSetCount, uint32_t nameID,
                                   uint32_t pathID, uint32_t fullPathID, uint32_t tagID, bool loop,
                                   memory::Allocator& allocator);
void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator);
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t stateCount,
                                                 uint32_t defaultState, TransitionConstant* const* anyState,
                                                 uint32_t anyStateCount, SelectorStateConstant* const* selectors,
                                                 uint32_t selectorCount, uint32_t motionSetCount,
                                                 memory::Allocator& allocator);
void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& allocator);
// Starts in the default state, no transition (index and source -1, type 1), auto weights 0.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
// The largest node count over the states' blend trees of every motion set, at least 1: the clip
// playables each state mixer needs.
uint32_t GetStateMachineLeafCapacity(const StateMachineConstant& constant);
// The blend-tree workspace sized for the largest tree (node count) of any state and motion set;
// `leafCapacity` is the number of clip playables each state mixer has. With `parameters` (the
// controller's) the scratch also holds the machine's transition table. Null when memory runs out.
StateMachineScratch* CreateStateMachineScratch(const StateMachineConstant& constant, uint32_t leafCapacity,
                                               memory::Allocator& allocator,
                                               const ValueArrayConstant* parameters = nullptr);
void DestroyStateMachineScratch(StateMachineScratch* scratch, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);

// False with the reason when a record is missing or an index read from the constant is out of
// range: the default state, transition and selector destinations, condition parameters (by
// identifier in `parameters`, null: not checked), blend tree indices, and each blend tree's own
// invariants.
bool CheckStateMachineConstant(const StateMachineConstant& constant, const ValueArrayConstant* parameters,
                               core::string& reason);

// The first state whose full path, path or name identifier (in that order) is `id`; -1 for none.
int32_t FindStateByID(const StateMachineConstant& constant, uint32_t id);
// The transition in progress, null for none.
const TransitionConstant* GetCurrentTransition(const StateMachineConstant& constant, const StateMachineMemory& memory);
// Null for a motion set without motion.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);

// The effective speed of a state: the input's speed times the speed parameter's value (1 when the
// state names none or it does not exist) times |state speed|; the modifier is stored for the side.
float ComputeStateSpeed(const StateConstant& state, const ValueArrayConstant* parameters, const ValueArray& values,
                        float inputSpeed, StateMachineMemory& memory, bool next);

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters,
                       const ValueArray& values);

struct TransitionCheck
{
    bool m_Pass = false;
    float m_Overshoot = 0.0f; // normalised time past the exit point
};
// The conditions and exit time of a transition between two normalised times of its source.
TransitionCheck EvaluateTransitionConditions(const TransitionConstant& transition, const ValueArrayConstant* parameters,
                                             const ValueArray& values, float currentTime, float previousTime);
// Marks each trigger an "if" condition reads in `consumed` (one flag per bool value, triggers
// included); the controller clears the marked triggers once every state machine ran.
void ConsumeTriggers(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count,
                     const ValueArrayConstant* parameters, bool* consumed);
// The state a destination ends in, walking selector nodes: the first selector transition whose
// conditions hold (its triggers consumed), none holding gives state 0. The walk takes at most
// selector count + 1 hops; a longer one ends in state 0 with one logged error. `transitionType`
// gains 2 for each entry node and 4 for each exit node passed. Each node passed tells the
// messenger's behaviours (entry 32, exit 64, on `layer`); a messenger gone invalid ends in state 0.
uint32_t ResolveDestination(const StateMachineConstant& constant, const ValueArrayConstant* parameters,
                            const ValueArray& values, uint32_t destination, uint32_t& transitionType, bool* consumed,
                            StateMachineMessenger* messenger = nullptr, int32_t layer = 0);

struct TransitionSearch
{
    bool m_Taken = false;
    bool m_Interrupted = false; // a transition was in progress and another was taken
    TransitionCheck m_LastCheck;
};
// Takes the first passing transition of a list (source -1: the any-state list): a transition back
// to the current state without "can transition to self" is passed over while idle. The taken one
// consumes its triggers, starts the transition and writes the destination's start request.
TransitionSearch EvaluateTransitions(const OffsetPtr<OffsetPtr<TransitionConstant>>& list, uint32_t count,
                                     float currentTime, float previousTime, const StateMachineConstant& constant,
                                     const StateMachineInput& input, StateMachineOutput& output,
                                     StateMachineMemory& memory, const StateMachineScratch& scratch, int32_t source);
namespace detail
{
// floor(x), exact for every float and without the library's call (a call in the transition search
// made it save registers on every frame): below 2^23 in magnitude truncated and stepped down when
// truncation went up, its sign kept for -0; at or above, and inf and NaN, x is its own floor.
[[gnu::always_inline]] inline float FloorOf(float x)
{
    if (!(std::fabs(x) < 8388608.0f))
        return x;
    const float t = float(int32_t(x));
    return std::copysign(t > x ? t - 1.0f : t, x);
}

// Every frame but a plain state's idle one (SearchTransitions below).
void SearchTransitionsGeneral(const StateMachineConstant& constant, const StateMachineInput& input,
                              StateMachineOutput& output, StateMachineMemory& memory,
                              const StateMachineScratch& scratch, float currentBefore, bool wasInTransition,
                              TransitionSearch& result);
// What a start writes once the next state is known, into the memory, the start request and the output.
[[gnu::always_inline]] inline void WriteStart(const StateMachineTransitionTable::Transition& t, uint32_t index,
                                              uint32_t next, float currentTime, float overshoot,
                                              const StateMachineInput& input, StateMachineOutput& output,
                                              StateMachineMemory& memory, int32_t source)
{
    memory.m_NextStateIndex = next;
    memory.m_TransitionIndex = int32_t(index);
    memory.m_TransitionSourceStateIndex = source;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionDuration = t.m_Duration;
    memory.m_TransitionOffset = t.m_Offset;
    memory.m_TransitionStartTime = t.m_HasExitTime ? t.m_ExitTime : currentTime;
    memory.m_ActiveGotoState = true;
    memory.m_FixedTransition = t.m_HasFixedDuration;
    if (GotoStateRequest* request = input.m_GotoStateRequest)
    {
        *request = GotoStateRequest();
        request->m_NormalizedTime = t.m_Offset;
        request->m_FixedTime =
            std::isinf(memory.m_CurrentStateDuration) ? 0.0f : overshoot * memory.m_CurrentStateDuration;
    }
    output.m_NextEventMode = kStateEnteredEventMode;
}
// The start with a messenger, asked first as the general start asks it: a controller already
// reset writes nothing more.
[[gnu::noinline]] void StartPackedTold(const StateMachineInput& input, StateMachineOutput& output,
                                       StateMachineMemory& memory, const StateMachineTransitionTable::Transition& t,
                                       uint32_t index, uint32_t destination, float currentTime, float overshoot);
// Starts the current state's packed transition, `t` its record and the `index`th of its list, passed
// with `overshoot`; a trigger it tests is marked in `consumed` (null: none). A packed destination
// is a state: no walk, no callback but through a messenger.
[[gnu::always_inline]] inline void StartPackedTransition(const StateMachineInput& input, StateMachineOutput& output,
                                                         StateMachineMemory& memory, bool* consumed,
                                                         const StateMachineTransitionTable::Transition& t,
                                                         uint32_t index, float currentTime, float overshoot)
{
    if (t.m_Condition.m_Trigger >= 0 && consumed != nullptr)
        consumed[t.m_Condition.m_Trigger] = true;
    memory.m_InTransition = true;
    memory.m_TransitionType = 1;
    if (input.m_Messenger != nullptr) [[unlikely]]
        return StartPackedTold(input, output, memory, t, index, t.m_Destination, currentTime, overshoot);
    WriteStart(t, index, t.m_Destination, currentTime, overshoot, input, output, memory,
               int32_t(memory.m_CurrentStateIndex));
}
// AdvanceTransition of a transition with a duration, given the search's last check (by value:
// a reference kept the caller's search record out of registers).
void AdvanceTimedTransition(const StateMachineInput& input, StateMachineMemory& memory, bool fixed, bool passed,
                            float overshoot);
} // namespace detail

// The frame's search through the any-state list and the lists the transition in progress may be
// interrupted from (its interruption source and ordering). `currentBefore` is the current state's
// normalised time before this frame's update; `wasInTransition` whether a transition was running.
// The result is written into `result`: returned through registers, a record built from byte
// stores stalled the load that read it back.
// The usual frame, a plain state with no transition in progress searched with the machine's table,
// runs here in the caller from the state's packed records alone, deciding as the general search
// over its lists: as a call, its register saves and argument shuffle cost as much as the search.
// A taken transition starts inline too (a call cost ~18 instructions on each), but with a messenger.
[[gnu::always_inline]] inline void SearchTransitions(const StateMachineConstant& constant,
                                                     const StateMachineInput& input, StateMachineOutput& output,
                                                     StateMachineMemory& memory, const StateMachineScratch& scratch,
                                                     float currentBefore, bool wasInTransition,
                                                     TransitionSearch& result)
{
    using Table = StateMachineTransitionTable;
    const Table* table = scratch.m_Transitions;
    const ValueArray* values = input.m_Values;
    const uint32_t state = memory.m_CurrentStateIndex;
    // The machine's and the table's facts combined before one test: as a chain of tests each took a
    // branch of its own. The table's (present, this constant's and these parameters') are one,
    // proved when the parameters were bound.
    if (((values == nullptr) | (scratch.m_TableConstant != &constant) | (memory.m_TransitionIndex >= 0) |
         memory.m_InTransition | memory.m_InDynamicTransition | (state >= constant.m_StateConstantCount)) ||
        !table->m_PackedStates[state].m_Plain)
    {
        // Through a record of its own: `result` handed out would be kept in memory on every path.
        TransitionSearch general;
        detail::SearchTransitionsGeneral(constant, input, output, memory, scratch, currentBefore, wasInTransition,
                                         general);
        result.m_Taken = general.m_Taken;
        result.m_Interrupted = general.m_Interrupted;
        result.m_LastCheck.m_Pass = general.m_LastCheck.m_Pass;
        result.m_LastCheck.m_Overshoot = general.m_LastCheck.m_Overshoot;
        return;
    }
    const Table::PackedState& packed = table->m_PackedStates[state];
    const Table::Packed* const first = packed.m_First;
    const Table::Packed* const end = first + packed.m_Count;
    const float now = memory.m_CurrentStatePreviousTime, then = currentBefore;
    // The cycle of the time before, against which exit points at or below 1 are tested, and the
    // current time's (less than one cycle past p, now is in p's cycle: rounding never brings a
    // difference of 1 or more below 1), found only where p's window missed: mostly it is p's.
    float p = 0.0f;
    if (packed.m_Cycles)
    {
        // In the first cycle, where a state's time starts, the floor is +0 (-0 for -0).
        p = then >= 0.0f && then < 1.0f ? then * 0.0f : detail::FloorOf(then);
    }
    // Found by the tests that read them (once a frame, mostly), below the kind's count: set.
    const auto floats = [values]() __attribute__((always_inline))
    {
        return values->m_FloatValues.GetSet();
    };
    const auto bools = [values]() __attribute__((always_inline))
    {
        return values->m_BoolValues.GetSet();
    };
    bool pass = false;
    float overshoot = 0.0f;
    for (const Table::Packed* t = first; t != end; ++t)
    {
        pass = false;
        overshoot = 0.0f;
        const uint32_t flags = t->m_Flags, test = t->m_Test;
        if ((flags & Table::kPackedExitTime) != 0)
        {
            const float e = t->m_ExitTime;
            if ((flags & Table::kPackedOnce) != 0)
            {
                if (!(then < e && e <= now))
                    continue;
                overshoot = now - e;
            }
            else if (then - p < e && e <= now - p)
                overshoot = now - p - e;
            else if (now - p < 1.0f)
                continue;
            else if (const float c = detail::FloorOf(now); p != c && then - c < e && e <= now - c)
                overshoot = now - c - e;
            else
                continue;
        }
        else if (test == Table::kNoTest)
            continue;
        // A value the array lacks fails its test, as in the general search.
        if (test == Table::kFloatGreater)
            pass = t->m_Slot < values->m_FloatCount && floats()[t->m_Slot] > t->m_Threshold;
        else if (test == Table::kFloatLess)
            pass = t->m_Slot < values->m_FloatCount && floats()[t->m_Slot] < t->m_Threshold;
        else if (test == Table::kBoolSet)
            pass = t->m_Slot < values->m_BoolCount && bools()[t->m_Slot];
        else if (test == Table::kBoolClear)
            pass = t->m_Slot < values->m_BoolCount && !bools()[t->m_Slot];
        else
            pass = true;
        if (!pass || (flags & Table::kPackedHeld) != 0)
            continue;
        result.m_Taken = true;
        result.m_Interrupted = wasInTransition;
        result.m_LastCheck.m_Pass = true;
        result.m_LastCheck.m_Overshoot = overshoot;
        // Packed records and transition records are parallel: the record found by its packed one,
        // without keeping the state's entry past the loop.
        const uint32_t index = uint32_t(t - first);
        return detail::StartPackedTransition(input, output, memory, scratch.m_TriggerConsumed,
                                             table->m_Transitions[t - table->m_Packed], index, now, overshoot);
    }
    result.m_Taken = false;
    result.m_Interrupted = false;
    result.m_LastCheck.m_Pass = pass;
    result.m_LastCheck.m_Overshoot = overshoot;
}
[[gnu::always_inline]] inline TransitionSearch SearchTransitions(const StateMachineConstant& constant,
                                                                 const StateMachineInput& input,
                                                                 StateMachineOutput& output, StateMachineMemory& memory,
                                                                 const StateMachineScratch& scratch,
                                                                 float currentBefore, bool wasInTransition)
{
    TransitionSearch result;
    SearchTransitions(constant, input, output, memory, scratch, currentBefore, wasInTransition, result);
    return result;
}

// A pending GotoState request naming a state of this machine starts a dynamic transition towards
// it; a request for an unknown state stays pending. True when a transition started.
bool ExecuteGotoState(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                      StateMachineMemory& memory, bool wasInTransition);
// A side's new normalised time from its previous one `previous` (updated to the time one step
// back when a request sets the time): a pending start offset (request state ID 0) or, with
// `started`, the start of a GotoState transition moves it to the requested time plus the fixed
// time over the side's duration.
float AdvanceStateTime(StateMachineMemory& memory, GotoStateRequest* request, float& previous, float step,
                       float sideDuration, bool started);
// The frame's progress of the transition in progress (`fixed`: its duration is in seconds); a
// duration of 0 completes at once. `search` is the frame's transition search.
[[gnu::always_inline]] inline void AdvanceTransition(const StateMachineInput& input, StateMachineMemory& memory,
                                                     bool fixed, const TransitionSearch& search)
{
    if (memory.m_TransitionDuration == 0.0f)
        memory.m_TransitionTime += 1.0f;
    else
        detail::AdvanceTimedTransition(input, memory, fixed, search.m_LastCheck.m_Pass, search.m_LastCheck.m_Overshoot);
}
// Once the progress reaches 1: the current state becomes the exit state and the next one current,
// the mixers are rearranged on the next evaluation. True when it completed.
[[gnu::always_inline]] inline bool CompleteTransition(StateMachineOutput& output, StateMachineMemory& memory)
{
    if (!(memory.m_TransitionTime >= 1.0f))
        return false;
    output.m_TransitionFinished = true;
    memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
    memory.m_ExitStatePreviousTime = memory.m_CurrentStatePreviousTime;
    memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
    memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
    output.m_CurrentEventMode = kStateLeftEventMode;
    memory.m_InTransition = false;
    memory.m_InDynamicTransition = false;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_TransitionOffset = 0.0f;
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
    memory.m_CleanAfterTransition = true;
    return true;
}
} // namespace kinetra
