#pragma once
// The controller side of the runtime: the `ControllerConstant` with its `LayerConstant`s (made at
// run time for single-clip controllers, otherwise loaded) and the per-controller records made from
// it: memory, scratch and input. A constant from stored data is checked once
// (CheckControllerConstant), its state machines included; evaluation relies on that check.
#include "Runtime/Animation/Kinetra/ClipData.h"
#include "Runtime/Animation/Kinetra/HumanPoseBlend.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/Memory.h"
#include "Runtime/Animation/Kinetra/OffsetPtr.h"
#include "Runtime/Animation/Kinetra/ValueArray.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>
#include <new>

namespace kinetra
{
struct GotoStateRequest;
struct StateMachineConstant;
struct StateMachineOutput;
struct StateMachineScratch;

// A layer's weight per transform path (path identifier, weight).
struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_PathHash, "m_PathHash");
        t.Transfer(m_Weight, "m_Weight");
    }
};
struct SkeletonMask
{
    OffsetArray<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(m_Data, "m_Data"); }
};

enum LayerBlendingMode : uint32_t
{
    kLayerOverride = 0,
    kLayerAdditive = 1,
};

// The stored form of a controller's default values: its floats, ints and bools (a controller's
// parameters have no other kinds; a stored array holding them fails the constant's check).
struct StoredValueArray
{
    OffsetArray<float> m_FloatValues;
    OffsetArray<int32_t> m_IntValues;
    OffsetArray<bool> m_BoolValues;

    static const char* GetTypeString() { return "ValueArray"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_FloatValues, "m_FloatValues");
        t.Transfer(m_IntValues, "m_IntValues");
        t.Transfer(m_BoolValues, "m_BoolValues");
        t.Align();
    }
};

template <typename TF> void TransferStoredValueArray(TF& t, OffsetPtr<ValueArray>& values, const char* name)
{
    StoredValueArray stored;
    if (const ValueArray* v = values.Get())
    {
        stored.m_FloatValues.m_Count = v->m_FloatCount;
        stored.m_FloatValues.m_Data.Set(v->m_FloatValues.Get());
        stored.m_IntValues.m_Count = v->m_IntCount;
        stored.m_IntValues.m_Data.Set(v->m_IntValues.Get());
        stored.m_BoolValues.m_Count = v->m_BoolCount;
        stored.m_BoolValues.m_Data.Set(v->m_BoolValues.Get());
    }
    t.Transfer(stored, name);
    if constexpr (TF::IsReading())
    {
        memory::Allocator* allocator = GetTransferAllocator(t);
        void* memory = allocator != nullptr ? allocator->Allocate(sizeof(ValueArray), 64) : nullptr;
        ValueArray* v = memory != nullptr ? new (memory) ValueArray() : nullptr;
        if (v != nullptr)
        {
            v->m_FloatCount = stored.m_FloatValues.m_Count;
            v->m_FloatValues.Set(stored.m_FloatValues.data());
            v->m_IntCount = stored.m_IntValues.m_Count;
            v->m_IntValues.Set(stored.m_IntValues.data());
            v->m_BoolCount = stored.m_BoolValues.m_Count;
            v->m_BoolValues.Set(stored.m_BoolValues.data());
        }
        values.Set(v);
    }
}

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0; // 0: the layer owns its state machine; above: synchronised
    human::HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask; // null: every value admitted
    uint32_t m_LayerNameID = 0;             // CRC-32 of the layer's name
    uint32_t m_LayerBlendingMode = kLayerOverride;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        t.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        t.Transfer(m_BodyMask, "m_BodyMask");
        TransferOptional(t, m_SkeletonMask, "m_SkeletonMask");
        t.Transfer(m_LayerNameID, "m_LayerNameID");
        t.Transfer(m_LayerBlendingMode, "m_LayerBlendingMode");
        t.Transfer(m_DefaultWeight, "m_DefaultWeight");
        t.Transfer(m_IKPass, "m_IKPass");
        t.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        t.Align();
    }
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray; // bottom first
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static const char* GetTypeString() { return "ControllerConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        TransferCountedArray(t, m_LayerCount, m_LayerArray, "m_LayerArray");
        TransferCountedArray(t, m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
        t.Transfer(m_Values, "m_Values");
        TransferStoredValueArray(t, m_DefaultValues, "m_DefaultValues");
    }
};

// The header and both offset arrays (zeroed; none for a count of 0) holding the given records,
// which stay the caller's.
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers,
                                             uint32_t stateMachineCount, StateMachineConstant* const* stateMachines,
                                             ValueArrayConstant* values, ValueArray* defaultValues,
                                             memory::Allocator& allocator);
// The two offset arrays, then the header (not the layers or state machines).
void DestroyControllerConstant(ControllerConstant* constant, memory::Allocator& allocator);
// A zeroed layer with the two indices, an empty body mask, IK pass on.
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& allocator);
void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& allocator);

// False with the reason when a layer or state machine record is missing, a layer names a state
// machine past the count or a motion set past its machine's, a state machine fails its own check
// (conditions against the values constant), the values constant fails its own check or the
// default values do not have its counts.
bool CheckControllerConstant(const ControllerConstant& constant, core::string& reason);

// Counts from the constant, the values from its defaults, each layer's default weight, one
// state-machine memory per state machine (in its default state), first evaluation 0 and not in
// playback. Null when memory runs out.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);

// The per-frame workspace of a controller: per state machine its scratch and output, one
// trigger-consumed flag per bool value (triggers included), and the motion-set timing weights
// (sized for the state machine with the most motion sets).
struct ControllerScratch
{
    StateMachineScratch** m_StateMachineScratch = nullptr;
    StateMachineOutput** m_StateMachineOutput = nullptr;
    bool* m_TriggerConsumed = nullptr;
    uint32_t m_StateMachineCount = 0;
    float* m_MotionSetTimingWeights = nullptr;
    uint32_t m_TriggerConsumedCount = 0;
    uint32_t m_MotionSetCapacity = 0;
};

// What the controller playable hands its state machines besides the memory.
struct ControllerInput
{
    float m_Speed = 1.0f;
    uint64_t m_Reserved[2] = {0, 0};
    GotoStateRequest* m_GotoStateRequests = nullptr; // one per layer
};

// Per state machine an output and a scratch sized by its leaf capacity; flags and weights zeroed.
// Null when memory runs out (what was taken is given back).
ControllerScratch* CreateControllerScratch(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerScratch(ControllerScratch* scratch, memory::Allocator& allocator);
// Speed 1 and one zeroed request per layer. Null when memory runs out.
ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator);

// At class registration: old names of two fields of stored controller constants.
void RegisterControllerFieldRenames();
} // namespace kinetra
