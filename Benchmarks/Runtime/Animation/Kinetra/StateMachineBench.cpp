// One frame of state-machine decisions for 100 controllers of 2 layers (200 machines of 6 states
// and 10 transitions on a float parameter, triggers and exit times, zero durations so taken
// transitions complete in the frame), against a plain loop testing the same conditions and exit
// times on flat arrays. The engine side runs the transition search, the transition progress and
// its completion; the playable side (blend trees, clip times) is not part of either. Goal: 2x.
// Nothing is allocated per frame. The pair in Benchmarks/peers.txt.
// Both sides store the frame's parameters first, each where its frame reads them: the plain loop
// into its flat arrays, the engine into each machine's value array as the controller's setters
// do. The engine side used to write them into temporary arrays and copy them over, work neither
// the controller's frame nor the plain loop does.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/StateMachine.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using namespace kinetra;

constexpr int kMachines = 200;
constexpr float kStep = 1.0f / 30.0f;

// Per state: destination, exit time (< 0: none), mode, parameter (0 the float, 1 the trigger), threshold.
struct Row
{
    uint32_t state, destination;
    float exit;
    uint32_t mode, parameter;
    float threshold;
};
const Row kRows[10] = {
    {0, 1, -1.0f, kConditionGreater, 0, 0.5f},
    {0, 2, 0.9f, 0, 0, 0.0f},
    {1, 0, -1.0f, kConditionIf, 1, 0.0f},
    {1, 3, 0.75f, 0, 0, 0.0f},
    {2, 4, -1.0f, kConditionLess, 0, 0.2f},
    {2, 0, 1.0f, 0, 0, 0.0f},
    {3, 5, -1.0f, kConditionIf, 1, 0.0f},
    {3, 1, 0.5f, 0, 0, 0.0f},
    {4, 0, 0.8f, 0, 0, 0.0f},
    {5, 2, -1.0f, kConditionGreater, 0, 0.1f},
};

struct Machines
{
    memory::KinetraAllocator allocator{kMemAnimation};
    ValueArrayConstant* parameters = nullptr;
    std::vector<ValueArray*> values;
    std::vector<ConditionConstant*> conditions;
    std::vector<TransitionConstant*> transitions;
    std::vector<StateConstant*> states;
    StateMachineConstant* constant = nullptr;
    std::vector<StateMachineMemory*> memories;
    StateMachineScratch* scratch = nullptr; // shared: it holds nothing per machine the frame keeps
    std::vector<GotoStateRequest> requests;
    std::vector<uint8_t> consumed;

    Machines()
    {
        parameters = CreateValueArrayConstant(kFloatType, 2, allocator);
        parameters->m_ValueArray[0] = {100, kFloatType, 0};
        parameters->m_ValueArray[1] = {101, kTriggerType, 0};
        std::vector<TransitionConstant*> perState[6];
        for (const Row& r : kRows)
        {
            std::vector<ConditionConstant*> list;
            if (r.mode != 0)
                list.push_back(conditions.emplace_back(
                    CreateConditionConstant(r.mode, 100 + r.parameter, r.threshold, allocator)));
            perState[r.state].push_back(transitions.emplace_back(CreateTransitionConstant(
                list.data(), uint32_t(list.size()), r.destination, 0.0f, 0.0f, r.exit < 0.0f ? 0.0f : r.exit,
                r.exit >= 0.0f, false, kInterruptionNone, false, false, allocator)));
        }
        for (uint32_t s = 0; s < 6; ++s)
            states.push_back(CreateStateConstant(perState[s].data(), uint32_t(perState[s].size()), 0, false, true,
                                                 false, 0, 0, 1.0f, 0.0f, nullptr, 1, s, s, s, 0, true, allocator));
        constant = CreateStateMachineConstant(states.data(), 6, 0, nullptr, 0, nullptr, 0, 1, allocator);
        for (int i = 0; i < kMachines; ++i)
        {
            values.push_back(CreateValueArray(parameters, allocator));
            memories.push_back(CreateStateMachineMemory(*constant, allocator));
            memories.back()->m_CurrentStateDuration = 1.0f;
        }
        // As the controller playable makes it: with the machine's transition table.
        scratch = CreateStateMachineScratch(*constant, 1, allocator, parameters);
        requests.resize(kMachines);
        consumed.resize(kMachines);
    }
};

Machines& GetMachines()
{
    static Machines machines;
    return machines;
}

// The frame's parameters of machine `i`: the float sweeps, the trigger is set on every third machine.
float FloatParameter(int i, int frame)
{
    return float((i * 7 + frame) % 11) / 10.0f;
}
bool TriggerParameter(int i, int frame)
{
    return (i + frame) % 3 == 0;
}

void BM_StateMachineFrame(benchmark::State& state)
{
    Machines& m = GetMachines();
    StateMachineOutput output;
    StateMachineScratch& scratch = *m.scratch;
    BindStateMachineParameters(scratch, m.parameters);
    StateMachineInput input;
    input.m_DeltaTime = kStep;
    // The frame's records once: reached through the static machines, every machine read them again.
    const StateMachineConstant& constant = *m.constant;
    ValueArray* const* values = m.values.data();
    StateMachineMemory* const* memories = m.memories.data();
    GotoStateRequest* requests = m.requests.data();
    bool consumed = false; // the machine's trigger flag, cleared for each
    scratch.m_TriggerConsumed = &consumed;
    int frame = 0;
    for (auto _ : state)
    {
        // As the controller's setters do: each value stored where the machine reads it.
        for (int i = 0; i < kMachines; ++i)
        {
            ValueArray& v = *values[i];
            v.m_FloatValues.Get()[0] = FloatParameter(i, frame);
            v.m_BoolValues.Get()[0] = TriggerParameter(i, frame);
        }
        ++frame;
        for (int i = 0; i < kMachines; ++i)
        {
            ValueArray& v = *values[i];
            StateMachineMemory& memory = *memories[i];
            consumed = false;
            input.m_Values = &v;
            input.m_GotoStateRequest = &requests[i];
            const float before = memory.m_CurrentStatePreviousTime;
            memory.m_CurrentStatePreviousTime += kStep;
            const TransitionSearch search =
                SearchTransitions(constant, input, output, memory, scratch, before, memory.m_InTransition);
            if (memory.m_InTransition)
            {
                memory.m_NextStatePreviousTime = 0.0f;
                AdvanceTransition(input, memory, memory.m_FixedTransition, search);
                CompleteTransition(output, memory);
            }
            if (consumed)
                v.m_BoolValues.Get()[0] = false;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMachines);
}

void BM_StateMachineFrameBaselineFlat(benchmark::State& state)
{
    std::vector<uint32_t> current(kMachines, 0);
    std::vector<float> time(kMachines, 0.0f);
    std::vector<float> floats(kMachines);
    std::vector<uint8_t> triggers(kMachines);
    // Each state's first row and row count.
    uint32_t first[7] = {};
    for (const Row& r : kRows)
        ++first[r.state + 1];
    for (int s = 0; s < 6; ++s)
        first[s + 1] += first[s];
    int frame = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kMachines; ++i)
        {
            floats[size_t(i)] = FloatParameter(i, frame);
            triggers[size_t(i)] = TriggerParameter(i, frame);
        }
        ++frame;
        for (int i = 0; i < kMachines; ++i)
        {
            const float previous = time[size_t(i)], now = previous + kStep;
            time[size_t(i)] = now;
            const uint32_t s = current[size_t(i)];
            for (uint32_t k = first[s]; k < first[s + 1]; ++k)
            {
                const Row& r = kRows[k];
                bool pass = r.mode != 0;
                if (r.exit >= 0.0f)
                {
                    const float p = std::floor(previous), c = std::floor(now);
                    pass = (previous - p < r.exit && r.exit <= now - p) ||
                           (p != c && previous - c < r.exit && r.exit <= now - c);
                    if (!pass)
                        continue;
                }
                else if (r.mode == 0)
                    continue;
                if (r.mode == kConditionGreater)
                    pass = floats[size_t(i)] > r.threshold;
                else if (r.mode == kConditionLess)
                    pass = floats[size_t(i)] < r.threshold;
                else if (r.mode == kConditionIf)
                    pass = triggers[size_t(i)] != 0;
                if (!pass || r.destination == s)
                    continue;
                if (r.mode == kConditionIf)
                    triggers[size_t(i)] = 0;
                current[size_t(i)] = r.destination;
                time[size_t(i)] = 0.0f;
                break;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMachines);
}
} // namespace

BENCHMARK(BM_StateMachineFrame);
BENCHMARK(BM_StateMachineFrameBaselineFlat);
