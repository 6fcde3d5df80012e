// Control IDs of one OnGUI pass with 500 controls whose hints repeat as a real OnGUI makes them
// (labels, buttons, toggles and fields in rows), against reading the IDs from a flat array by call
// order (the same call shape, no hint matching). Both count the controls as items. Figures:
// release preset, `tools/run-benchmarks.sh build/release --full --filter "GUIControlID"`.
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/GUIEventQueue.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kControls = 500;

std::vector<int32_t> MakeHints()
{
    const int32_t row[] = {11, 22, 22, 33, 44, 11, 22}; // label, two buttons, toggle, field, label, button
    std::vector<int32_t> hints;
    for (int i = 0; i < kControls; ++i)
        hints.push_back(row[i % 7]);
    return hints;
}

struct FlatControlIDs
{
    std::vector<int32_t> ids;
    size_t cursor = 0;
    int32_t next = 1;
};

__attribute__((noinline)) int32_t FlatControlID(FlatControlIDs& flat, int32_t hint)
{
    benchmark::DoNotOptimize(hint);
    if (flat.cursor < flat.ids.size())
        return flat.ids[flat.cursor++];
    flat.ids.push_back(flat.next++);
    ++flat.cursor;
    return flat.ids.back();
}

void BM_GUIControlIDPass(benchmark::State& state)
{
    CreateGUIStates();
    GUIState& gui = GetGUIState(0);
    gui.event->type = kInputEventRepaint;
    const std::vector<int32_t> hints = MakeHints();
    ControlIDState ids;
    int64_t sum = 0;
    for (auto _ : state)
    {
        BeginControlIDPass(gui, ids);
        for (int32_t hint : hints)
            sum += GetControlID(gui, hint, kGUIFocusKeyboard);
        EndControlIDPass(gui);
    }
    benchmark::DoNotOptimize(sum);
    DestroyGUIStates();
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_GUIControlIDPass);

void BM_GUIControlIDFlatArray(benchmark::State& state)
{
    const std::vector<int32_t> hints = MakeHints();
    FlatControlIDs flat;
    int64_t sum = 0;
    for (auto _ : state)
    {
        flat.cursor = 0;
        for (int32_t hint : hints)
            sum += FlatControlID(flat, hint);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_GUIControlIDFlatArray);
} // namespace
