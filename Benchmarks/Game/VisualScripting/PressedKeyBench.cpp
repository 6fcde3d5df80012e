// "Get Pressed KeyCode" with no key held (the whole key-code enumeration walked, each value asked
// through the input binding) against a plain C++ loop over the same key-state table: the same
// values in the same order, each tested in the table, and the name text made the same way. With a
// counter of the managed bytes a call allocates (the name text's alone: 32 bytes).
// Figures (release, CPUs 13, 5 and 9, median of 5 each, load 13-15 on 15 CPUs): 941-951 ns against
// 643-648 ns (1.46-1.48x, aim 2x), 32.0 managed bytes a call, the name text's own. The walk costs one
// internal call per value (478 values); the two managed wrappers in front of it are inline (2.8x
// before; 2.2x, 1.09 us against 0.49 us, measured on the branch's earlier build).
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/VisualScripting/Nodes/EngineQueryNodes.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Primitives.h"
#include "Platform/Qorvex/Reflection.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <gc/gc.h>
#include <vector>

namespace
{
// The held set as the input manager keeps it: key k is bit k mod 32 of word k div 32.
std::array<uint32_t, 18> g_Held{};

bool HeldInTable(int32_t key)
{
    return key >= 0 && key <= 569 && (g_Held[uint32_t(key) >> 5] & (1u << (uint32_t(key) & 31u))) != 0;
}

void UseKeyTable()
{
    GameBench::EnsureGameBenchWorld();
    static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetKeyInt)> keys{
        TarvoEngine::icall::Input_GetKeyInt, &HeldInTable};
}

// The managed bytes of one name text, as the collector counts them: an average over many, since a
// thread's small objects come off free lists that are counted a block at a time.
double NameTextBytes()
{
    constexpr int kTexts = 200000;
    GC_gcollect();
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < kTexts; ++i)
        benchmark::DoNotOptimize(System::String::FromUtf8("None").get());
    return double(GC_get_total_bytes() - before) / kTexts;
}

void BM_GetPressedKeyCodeNoKey(benchmark::State& state)
{
    UseKeyTable();
    qv::Ref<Game::GetPressedKeyCodeNode> node = qv::New<Game::GetPressedKeyCodeNode>();
    TarvoEngine::KeyCode code = TarvoEngine::KeyCode::F1;
    qv::Ref<System::String> name;
    node->In(code, name); // the enumeration's table is made once
    const double text = NameTextBytes();
    GC_gcollect();
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        node->In(code, name);
        benchmark::DoNotOptimize(name.get());
    }
    const double perCall =
        state.iterations() > 0 ? double(GC_get_total_bytes() - before) / double(state.iterations()) : 0.0;
    state.counters["managed_bytes_per_call"] = perCall;
    state.counters["name_text_bytes"] = text;
    if (code != TarvoEngine::KeyCode::None)
        state.SkipWithError("a key was found with none held");
    else if (state.iterations() >= 10000 && perCall > text * 1.05 + 1.0)
        state.SkipWithError("a call allocated more than its name text");
    state.SetLabel("vs BM_PlainKeyTableLoop");
}
BENCHMARK(BM_GetPressedKeyCodeNoKey);

void BM_PlainKeyTableLoop(benchmark::State& state)
{
    UseKeyTable();
    const qv::TypeInfo* type = qv::TypeOf<TarvoEngine::KeyCode>();
    qv::EnsureDescribed(type);
    std::vector<qv::EnumEntry> keys(type->enumEntries.begin(), type->enumEntries.end());
    std::sort(keys.begin(), keys.end(),
              [](const qv::EnumEntry& a, const qv::EnumEntry& b) { return a.value < b.value; });
    qv::Ref<System::String> name;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(g_Held.data());
        const char* found = keys.front().name;
        for (const qv::EnumEntry& key : keys)
            if (key.value != 0 && HeldInTable(int32_t(key.value)))
            {
                found = key.name;
                break;
            }
        name = System::String::FromUtf8(found);
        benchmark::DoNotOptimize(name.get());
    }
}
BENCHMARK(BM_PlainKeyTableLoop);
} // namespace
