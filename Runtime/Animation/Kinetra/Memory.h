/*
 * Gives each record a Transfer that hands its fields one by one to a templated transfer object, so
 * one field list serves whichever operation TF performs. A count goes just before the array it
 * measures, because the array call takes that count as an argument. From a controller memory the
 * walk goes down into its state machine memories and its value array, while the avatar memory
 * stands alone. The size assertions tie the compiled layout to the stated blob sizes, so a new
 * field has to be added to the declaration and to Transfer, and the assertion checked against it.
 */
#pragma once
// An animator's run-time memories: the avatar's (root and feet transforms, pivot), the
// controller's (one state machine memory per state machine, layer weights, parameter values) and
// each state machine's (current, next, exit and interrupted state, transition progress). Their
// field order is their blob layout: each transfers its fields in declaration order, and cloned
// (CloneBlob) they become one block that recording, playback and evaluation copy as bytes. The
// records are made from their constants elsewhere; here they are plain data, zeroed (identity
// transforms) until then.
#include "Runtime/Animation/Kinetra/BlobTransfer.h"
#include "Runtime/Animation/Kinetra/MathRecords.h"
#include "Runtime/Animation/Kinetra/OffsetPtr.h"
#include "Runtime/Animation/Kinetra/ValueArray.h"
#include "Runtime/Core/Math/Simd/Simd4.h"

#include <cstdint>

namespace kinetra
{
// 176 bytes in a blob, no pointers.
struct AvatarMemory
{
    math::xform m_AvatarX;
    math::xform m_LeftFootX;
    math::xform m_RightFootX;
    // The SIMD vector type, not math::float4; it lies at offset 144, straight after three
    // transforms of 48 bytes.
    float4 m_Pivot;
    float m_PivotWeight = 0.0f;
    bool m_FirstEval = false;
    bool m_SkeletonPoseOutputReady = false;

    template <typename TF> void Transfer(TF& t)
    {
        TransferBlob(t, m_AvatarX, "m_AvatarX");
        TransferBlob(t, m_LeftFootX, "m_LeftFootX");
        TransferBlob(t, m_RightFootX, "m_RightFootX");
        TransferBlob(t, m_Pivot, "m_Pivot");
        TransferBlob(t, m_PivotWeight, "m_PivotWeight");
        TransferBlob(t, m_FirstEval, "m_FirstEval");
        TransferBlob(t, m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
    }
};
// The fields end at 166 bytes (144 of transforms, 16 of pivot, 4 of weight, 2 flags) and the
// 16-byte alignment pads them to 176. A small field added in that padding does not trip this
// check, so it will not reveal a missing line in Transfer.
static_assert(sizeof(AvatarMemory) == 176 && alignof(AvatarMemory) == 16);

// 120 bytes in a blob.
struct StateMachineMemory
{
    // The length of m_MotionSetAutoWeightArray; the two must change together, since Transfer
    // passes this count along with the pointer.
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    uint32_t m_InterruptedStateIndex = 0;
    int32_t m_TransitionIndex = 0;
    int32_t m_TransitionSourceStateIndex = 0;
    uint32_t m_TransitionType = 0;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_InterruptedStatePreviousTime = 0.0f;
    float m_ExitStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_NextStateBaseDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_InterruptedStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_InterruptedStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    // The flags take one byte each from offset 112 and come last, which keeps padding out of the
    // middle of the record.
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;

    template <typename TF> void Transfer(TF& t)
    {
        TransferBlob(t, m_MotionSetCount, "m_MotionSetCount");
        // The one array of this record; every other field lies inside its 120 bytes.
        TransferOffsetArray(t, m_MotionSetAutoWeightArray, m_MotionSetCount, "m_MotionSetAutoWeightArray");
        TransferBlob(t, m_CurrentStateIndex, "m_CurrentStateIndex");
        TransferBlob(t, m_NextStateIndex, "m_NextStateIndex");
        TransferBlob(t, m_ExitStateIndex, "m_ExitStateIndex");
        TransferBlob(t, m_InterruptedStateIndex, "m_InterruptedStateIndex");
        TransferBlob(t, m_TransitionIndex, "m_TransitionIndex");
        TransferBlob(t, m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
        TransferBlob(t, m_TransitionType, "m_TransitionType");
        TransferBlob(t, m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
        TransferBlob(t, m_NextStatePreviousTime, "m_NextStatePreviousTime");
        TransferBlob(t, m_InterruptedStatePreviousTime, "m_InterruptedStatePreviousTime");
        TransferBlob(t, m_ExitStatePreviousTime, "m_ExitStatePreviousTime");
        TransferBlob(t, m_CurrentStateDuration, "m_CurrentStateDuration");
        TransferBlob(t, m_NextStateDuration, "m_NextStateDuration");
        TransferBlob(t, m_NextStateBaseDuration, "m_NextStateBaseDuration");
        TransferBlob(t, m_ExitStateDuration, "m_ExitStateDuration");
        TransferBlob(t, m_InterruptedStateDuration, "m_InterruptedStateDuration");
        TransferBlob(t, m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
        TransferBlob(t, m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
        TransferBlob(t, m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
        TransferBlob(t, m_InterruptedStateSpeedModifier, "m_InterruptedStateSpeedModifier");
        TransferBlob(t, m_TransitionStartTime, "m_TransitionStartTime");
        TransferBlob(t, m_TransitionTime, "m_TransitionTime");
        TransferBlob(t, m_TransitionDuration, "m_TransitionDuration");
        TransferBlob(t, m_TransitionOffset, "m_TransitionOffset");
        TransferBlob(t, m_InInterruptedTransition, "m_InInterruptedTransition");
        TransferBlob(t, m_InTransition, "m_InTransition");
        TransferBlob(t, m_InDynamicTransition, "m_InDynamicTransition");
        TransferBlob(t, m_ActiveGotoState, "m_ActiveGotoState");
        TransferBlob(t, m_FixedTransition, "m_FixedTransition");
        TransferBlob(t, m_CleanAfterTransition, "m_CleanAfterTransition");
        TransferBlob(t, m_ResetPlayableGraph, "m_ResetPlayableGraph");
    }
};
// 4 bytes of count, 4 of padding, 8 of pointer, 28 of indices and type, 68 of floats and 7 flags
// make 119. One more flag would still fit; a second would grow the record to 128 and stop the
// build.
static_assert(sizeof(StateMachineMemory) == 120 && alignof(StateMachineMemory) == 8);

// 48 bytes in a blob; its state machines, layer weights and values follow it.
struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    // Two levels: an array with one pointer per state machine, each leading to that machine's own
    // memory.
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    // Measures m_LayerWeights alone. It is stored apart from m_StateMachineCount, so an index
    // checked against one count is not thereby valid for the other array.
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    // A single record rather than an array, so no count stands beside it; the value array carries
    // a count for each kind of value.
    OffsetPtr<ValueArray> m_Values;
    // A four-byte integer here, while the avatar memory's field of the same name is a bool;
    // changing its type would alter the layout.
    int32_t m_FirstEval = 0;
    bool m_InPlayback = false;

    template <typename TF> void Transfer(TF& t)
    {
        TransferBlob(t, m_StateMachineCount, "m_StateMachineCount");
        TransferOffsetArray(t, m_StateMachineMemory, m_StateMachineCount, "m_StateMachineMemory");
        TransferBlob(t, m_LayerCount, "m_LayerCount");
        TransferOffsetArray(t, m_LayerWeights, m_LayerCount, "m_LayerWeights");
        TransferOffsetPtr(t, m_Values, "m_Values");
        TransferBlob(t, m_FirstEval, "m_FirstEval");
        TransferBlob(t, m_InPlayback, "m_InPlayback");
    }
};
// Each count takes 8 bytes with its padding, the three pointers 24, the integer 4 and the flag 1:
// 45 bytes, padded to 48.
static_assert(sizeof(ControllerMemory) == 48 && alignof(ControllerMemory) == 8);

// Defined here rather than inside the class, so code that instantiates it has to include this
// header. The six kinds of value are independent count and array pairs.
template <typename TF> void ValueArray::Transfer(TF& t)
{
    TransferBlob(t, m_PositionCount, "m_PositionCount");
    TransferOffsetArray(t, m_PositionValues, m_PositionCount, "m_PositionValues");
    TransferBlob(t, m_QuaternionCount, "m_QuaternionCount");
    TransferOffsetArray(t, m_QuaternionValues, m_QuaternionCount, "m_QuaternionValues");
    TransferBlob(t, m_ScaleCount, "m_ScaleCount");
    TransferOffsetArray(t, m_ScaleValues, m_ScaleCount, "m_ScaleValues");
    TransferBlob(t, m_FloatCount, "m_FloatCount");
    TransferOffsetArray(t, m_FloatValues, m_FloatCount, "m_FloatValues");
    TransferBlob(t, m_IntCount, "m_IntCount");
    TransferOffsetArray(t, m_IntValues, m_IntCount, "m_IntValues");
    TransferBlob(t, m_BoolCount, "m_BoolCount");
    TransferOffsetArray(t, m_BoolValues, m_BoolCount, "m_BoolValues");
}

// The clones of the roots, compiled once (Memory.cpp).
extern template AvatarMemory* CloneBlob(const AvatarMemory&, memory::Allocator&, size_t&);
extern template ControllerMemory* CloneBlob(const ControllerMemory&, memory::Allocator&, size_t&);
extern template StateMachineMemory* CloneBlob(const StateMachineMemory&, memory::Allocator&, size_t&);
// A root in its own right, although a controller memory also reaches one through m_Values. Each of
// these declarations needs its matching line in Memory.cpp, or the clone is left undefined at link
// time.
extern template ValueArray* CloneBlob(const ValueArray&, memory::Allocator&, size_t&);
} // namespace kinetra
