/*
 * Builds, checks and frees the controller's constant data and the blocks made from it: memory,
 * scratch and input. The create functions for memory, scratch and input take their sizes from a
 * ControllerConstant, so CheckControllerConstant belongs before them: it establishes the non-null
 * entries and matching counts that they index by. Creation works in steps, and a count is stored
 * only once its array exists, so the matching destroy function can clean up a half-built object. A
 * failed allocation gives a null result, with whatever was already allocated handed back to the
 * same allocator.
 */
#include "Runtime/Animation/Kinetra/Controller.h"

#include "Runtime/Animation/Kinetra/StateMachine.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <cstring>
#include <new>

namespace kinetra
{
namespace
{
// The fill runs before the constructor, so any non-zero default the constructor sets survives.
// Callers can rely on pointers and counts the constructor leaves alone being zero, which the
// destroy functions need when creation stops early.
template <typename T> T* NewZeroed(memory::Allocator& allocator, size_t alignment = alignof(T))
{
    void* memory = allocator.Allocate(sizeof(T), alignment);
    if (memory == nullptr)
        return nullptr;
    memset(memory, 0, sizeof(T));
    return new (memory) T();
}

// `count` null offset pointers pointing at `targets`, stored in `slot`; true with nothing to hold.
template <typename T>
bool StoreArray(OffsetPtr<OffsetPtr<T>>& slot, uint32_t count, T* const* targets, memory::Allocator& allocator)
{
    // The slot is left untouched here, so an empty array stays a null pointer with a count of 0
    // and is not an error.
    if (count == 0)
        return true;
    void* memory = allocator.Allocate(sizeof(OffsetPtr<T>) * size_t(count), alignof(OffsetPtr<T>));
    if (memory == nullptr)
        return false;
    OffsetPtr<T>* array = static_cast<OffsetPtr<T>*>(memory);
    for (uint32_t i = 0; i < count; ++i)
    {
        new (array + i) OffsetPtr<T>();
        // A null `targets` asks for an array of null entries, which CreateControllerMemory fills
        // in one by one afterwards.
        array[i].Set(targets != nullptr ? targets[i] : nullptr);
    }
    slot.Set(array);
    return true;
}
} // namespace

// The layers, state machines, values and default values stay the caller's: only the two pointer
// arrays and the constant itself are allocated here. Nothing is validated, so a null entry or a
// bad index is stored as given until CheckControllerConstant refuses it.
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers,
                                             uint32_t stateMachineCount, StateMachineConstant* const* stateMachines,
                                             ValueArrayConstant* values, ValueArray* defaultValues,
                                             memory::Allocator& allocator)
{
    ControllerConstant* c = NewZeroed<ControllerConstant>(allocator);
    if (c == nullptr)
        return nullptr;
    c->m_LayerCount = layerCount;
    c->m_StateMachineCount = stateMachineCount;
    if (!StoreArray(c->m_LayerArray, layerCount, layers, allocator) ||
        !StoreArray(c->m_StateMachineArray, stateMachineCount, stateMachines, allocator))
    {
        // If the second array failed, the first is already stored in the constant and is released
        // here; an array that was never made is still null.
        DestroyControllerConstant(c, allocator);
        return nullptr;
    }
    c->m_Values.Set(values);
    c->m_DefaultValues.Set(defaultValues);
    return c;
}

// Frees just what CreateControllerConstant allocated. The objects the arrays point at have to be
// destroyed separately by whoever made them.
void DestroyControllerConstant(ControllerConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    allocator.Deallocate(constant->m_LayerArray.Get());
    allocator.Deallocate(constant->m_StateMachineArray.Get());
    allocator.Deallocate(constant);
}

// Both indices are stored unchecked, because the state machines they refer to are not known at
// this point.
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& allocator)
{
    LayerConstant* layer = NewZeroed<LayerConstant>(allocator);
    if (layer == nullptr)
        return nullptr;
    layer->m_StateMachineIndex = stateMachineIndex;
    layer->m_StateMachineMotionSetIndex = motionSetIndex;
    layer->m_IKPass = true;
    return layer;
}

void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& allocator)
{
    allocator.Deallocate(layer);
}

// The order of the tests matters, since each one makes the next dereference valid: arrays, then
// state machine entries, then layers, then values, then the contents of each machine. The first
// failure ends the check and is described in `reason`; on success `reason` is not written.
bool CheckControllerConstant(const ControllerConstant& c, core::string& reason)
{
    if ((c.m_LayerCount > 0 && c.m_LayerArray.IsNull()) ||
        (c.m_StateMachineCount > 0 && c.m_StateMachineArray.IsNull()))
    {
        reason = "a layer or state machine array is missing";
        return false;
    }
    for (uint32_t i = 0; i < c.m_StateMachineCount; ++i)
        if (c.m_StateMachineArray[i].IsNull())
        {
            reason = Format("state machine %u is missing", i);
            return false;
        }
    for (uint32_t i = 0; i < c.m_LayerCount; ++i)
    {
        const LayerConstant* layer = c.m_LayerArray[i].Get();
        if (layer == nullptr)
        {
            reason = Format("layer %u is missing", i);
            return false;
        }
        // Must precede the motion set lookup below, which indexes the state machine array with
        // this value.
        if (layer->m_StateMachineIndex >= c.m_StateMachineCount)
        {
            reason =
                Format("layer %u names state machine %u of %u", i, layer->m_StateMachineIndex, c.m_StateMachineCount);
            return false;
        }
        const uint32_t sets = c.m_StateMachineArray[layer->m_StateMachineIndex]->m_MotionSetCount;
        // Index 0 is accepted for a machine without motion sets. With 2 sets, indices 0 and 1 pass
        // and 2 is refused; with 0 sets, 0 passes and 1 is refused.
        if (layer->m_StateMachineMotionSetIndex >= sets && !(sets == 0 && layer->m_StateMachineMotionSetIndex == 0))
        {
            reason = Format("layer %u names motion set %u of %u", i, layer->m_StateMachineMotionSetIndex, sets);
            return false;
        }
    }
    const ValueArrayConstant* values = c.m_Values.Get();
    if (values != nullptr && !CheckValueArrayConstant(*values))
    {
        reason = "its values constant is refused";
        return false;
    }
    // Runs after the values constant has been accepted, because each machine is checked against
    // it. `values` may be null here.
    for (uint32_t i = 0; i < c.m_StateMachineCount; ++i)
    {
        core::string why;
        if (!CheckStateMachineConstant(*c.m_StateMachineArray[i], values, why))
        {
            reason = Format("state machine %u: %s", i, why.c_str());
            return false;
        }
    }
    if (const ValueArray* defaults = c.m_DefaultValues.Get())
    {
        // Every kind has to agree in count, because CreateControllerMemory copies these defaults
        // into an array built from the values constant.
        const ValueArrayCounts n = values != nullptr ? CountValueArrayConstant(*values) : ValueArrayCounts();
        if (defaults->m_PositionCount != n.position || defaults->m_QuaternionCount != n.quaternion ||
            defaults->m_ScaleCount != n.scale || defaults->m_FloatCount != n.floats || defaults->m_IntCount != n.ints ||
            defaults->m_BoolCount != n.bools)
        {
            reason = "its default values do not match its values constant";
            return false;
        }
    }
    return true;
}

ControllerMemory* CreateControllerMemory(const ControllerConstant& c, memory::Allocator& allocator)
{
    ControllerMemory* m = NewZeroed<ControllerMemory>(allocator, 16);
    if (m == nullptr)
        return nullptr;
    bool ok = StoreArray<StateMachineMemory>(m->m_StateMachineMemory, c.m_StateMachineCount, nullptr, allocator);
    // Stays 0 when the pointer array could not be allocated, so the cleanup loop has nothing to
    // visit.
    m->m_StateMachineCount = ok ? c.m_StateMachineCount : 0;
    for (uint32_t i = 0; ok && i < c.m_StateMachineCount; ++i)
    {
        const StateMachineConstant* machine = c.m_StateMachineArray[i].Get();
        // A missing machine still gets a zeroed memory, which keeps memory index i in step with
        // state machine index i.
        StateMachineMemory* s = machine != nullptr ? CreateStateMachineMemory(*machine, allocator)
                                                   : NewZeroed<StateMachineMemory>(allocator);
        ok = s != nullptr;
        if (ok)
            m->m_StateMachineMemory[i].Set(s);
    }
    if (ok && c.m_LayerCount > 0)
    {
        float* weights = static_cast<float*>(allocator.Allocate(sizeof(float) * c.m_LayerCount, alignof(float)));
        ok = weights != nullptr;
        if (ok)
        {
            for (uint32_t i = 0; i < c.m_LayerCount; ++i)
                weights[i] = c.m_LayerArray[i].IsNull() ? 0.0f : c.m_LayerArray[i]->m_DefaultWeight;
            m->m_LayerWeights.Set(weights);
            m->m_LayerCount = c.m_LayerCount;
        }
    }
    if (ok)
    {
        ValueArray* values = CreateValueArray(c.m_Values.Get(), allocator);
        ok = values != nullptr;
        if (ok)
        {
            // Without defaults the array keeps whatever CreateValueArray put in it.
            if (const ValueArray* defaults = c.m_DefaultValues.Get())
                ValueArrayCopy(defaults, values);
            m->m_Values.Set(values);
        }
    }
    if (!ok)
    {
        DestroyControllerMemory(m, allocator);
        return nullptr;
    }
    return m;
}

void DestroyControllerMemory(ControllerMemory* m, memory::Allocator& allocator)
{
    if (m == nullptr)
        return;
    if (!m->m_StateMachineMemory.IsNull())
        for (uint32_t i = 0; i < m->m_StateMachineCount; ++i)
        {
            StateMachineMemory* s = m->m_StateMachineMemory[i].Get();
            // The auto weight array is reached through `s`, so it has to go before `s` itself.
            if (s != nullptr)
                allocator.Deallocate(s->m_MotionSetAutoWeightArray.Get());
            allocator.Deallocate(s);
        }
    DestroyValueArray(m->m_Values.Get(), allocator);
    allocator.Deallocate(m->m_LayerWeights.Get());
    allocator.Deallocate(m->m_StateMachineMemory.Get());
    allocator.Deallocate(m);
}

// The constant must already have passed CheckControllerConstant: unlike CreateControllerMemory,
// this dereferences every state machine entry without a null test.
ControllerScratch* CreateControllerScratch(const ControllerConstant& c, memory::Allocator& allocator)
{
    ControllerScratch* s = NewZeroed<ControllerScratch>(allocator, 16);
    if (s == nullptr)
        return nullptr;
    const uint32_t machines = c.m_StateMachineCount;
    uint32_t sets = 0;
    // Takes the largest set count of all machines, as one weight buffer serves the whole
    // controller: machines with 1, 3 and 2 sets give a buffer of 3 floats.
    for (uint32_t i = 0; i < machines; ++i)
        sets = c.m_StateMachineArray[i]->m_MotionSetCount > sets ? c.m_StateMachineArray[i]->m_MotionSetCount : sets;
    const ValueArrayConstant* values = c.m_Values.Get();
    const uint32_t bools = values != nullptr ? CountValueArrayConstant(*values).bools : 0;
    bool ok = true;
    if (machines != 0)
    {
        // One block holds both pointer tables. With 3 machines it has 6 pointers: 0 to 2 are the
        // scratches and 3 to 5 the outputs.
        void* memory = allocator.Allocate(sizeof(void*) * 2 * size_t(machines), alignof(void*));
        ok = memory != nullptr;
        if (ok)
        {
            // Clearing the tables lets cleanup tell unfilled slots from created ones when a later
            // machine fails.
            memset(memory, 0, sizeof(void*) * 2 * size_t(machines));
            s->m_StateMachineScratch = static_cast<StateMachineScratch**>(memory);
            s->m_StateMachineOutput = reinterpret_cast<StateMachineOutput**>(static_cast<void**>(memory) + machines);
            s->m_StateMachineCount = machines;
        }
    }
    for (uint32_t i = 0; ok && i < machines; ++i)
    {
        const StateMachineConstant& machine = *c.m_StateMachineArray[i];
        s->m_StateMachineOutput[i] = CreateStateMachineOutput(allocator);
        s->m_StateMachineScratch[i] =
            CreateStateMachineScratch(machine, GetStateMachineLeafCapacity(machine), allocator, values);
        // Tested after both calls, so if just one succeeded its result is already in the table and
        // is destroyed below.
        ok = s->m_StateMachineOutput[i] != nullptr && s->m_StateMachineScratch[i] != nullptr;
    }
    if (ok && bools != 0)
    {
        s->m_TriggerConsumed = static_cast<bool*>(allocator.Allocate(bools, alignof(bool)));
        ok = s->m_TriggerConsumed != nullptr;
        if (ok)
        {
            memset(s->m_TriggerConsumed, 0, bools);
            s->m_TriggerConsumedCount = bools;
        }
    }
    if (ok && sets != 0)
    {
        s->m_MotionSetTimingWeights = static_cast<float*>(allocator.Allocate(sizeof(float) * sets, alignof(float)));
        ok = s->m_MotionSetTimingWeights != nullptr;
        if (ok)
        {
            memset(s->m_MotionSetTimingWeights, 0, sizeof(float) * sets);
            s->m_MotionSetCapacity = sets;
        }
    }
    if (!ok)
    {
        DestroyControllerScratch(s, allocator);
        return nullptr;
    }
    return s;
}

void DestroyControllerScratch(ControllerScratch* s, memory::Allocator& allocator)
{
    if (s == nullptr)
        return;
    // The tables are read here, so their shared block may be freed only after this loop.
    for (uint32_t i = 0; i < s->m_StateMachineCount; ++i)
    {
        DestroyStateMachineOutput(s->m_StateMachineOutput[i], allocator);
        DestroyStateMachineScratch(s->m_StateMachineScratch[i], allocator);
    }
    allocator.Deallocate(s->m_MotionSetTimingWeights);
    allocator.Deallocate(s->m_TriggerConsumed);
    allocator.Deallocate(s->m_StateMachineScratch); // the output pointers share its block
    allocator.Deallocate(s);
}

ControllerInput* CreateControllerInput(const ControllerConstant& c, memory::Allocator& allocator)
{
    ControllerInput* input = NewZeroed<ControllerInput>(allocator);
    if (input == nullptr)
        return nullptr;
    input->m_Speed = 1.0f;
    if (c.m_LayerCount != 0)
    {
        // One request per layer, indexed like the layer array. The count is not stored in the
        // input, so users need the constant's layer count.
        void* requests = allocator.Allocate(sizeof(GotoStateRequest) * c.m_LayerCount, 4);
        if (requests == nullptr)
        {
            allocator.Deallocate(input);
            return nullptr;
        }
        input->m_GotoStateRequests = static_cast<GotoStateRequest*>(requests);
        for (uint32_t i = 0; i < c.m_LayerCount; ++i)
            new (input->m_GotoStateRequests + i) GotoStateRequest();
    }
    return input;
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    // No destructor is run for the requests, so GotoStateRequest must not come to own anything.
    allocator.Deallocate(input->m_GotoStateRequests);
    allocator.Deallocate(input);
}

// The second name of each pair is the field as this code declares it; the first is another name
// under which serialized data may carry it.
void RegisterControllerFieldRenames()
{
    RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}
} // namespace kinetra
