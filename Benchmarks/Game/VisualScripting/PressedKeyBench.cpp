// "Get Pressed KeyCode" with no key held (the whole key-code enumeration walked, each value asked
// through the input binding) against a plain C++ loop over the same key-state table: the same
// values in the same order, each tested in the table, and the name text made the same way. With a
// counter of the managed bytes a call allocates beyond the name text (it must be 0).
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

// The managed bytes of one name text, as the collector counts them.
size_t NameTextBytes()
{
    GC_gcollect();
    const size_t before = GC_get_total_bytes();
    benchmark::DoNotOptimize(System::String::FromUtf8("None").get());
    return GC_get_total_bytes() - before;
}

void BM_GetPressedKeyCodeNoKey(benchmark::State& state)
{
    UseKeyTable();
    qv::Ref<Game::GetPressedKeyCodeNode> node = qv::New<Game::GetPressedKeyCodeNode>();
    TarvoEngine::KeyCode code = TarvoEngine::KeyCode::F1;
    qv::Ref<System::String> name;
    node->In(code, name); // the enumeration's table is made once
    const size_t text = NameTextBytes();
    GC_gcollect();
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        node->In(code, name);
        benchmark::DoNotOptimize(name.get());
    }
    const size_t perCall = state.iterations() > 0 ? (GC_get_total_bytes() - before) / size_t(state.iterations()) : 0;
    state.counters["managed_bytes_beyond_name"] = double(perCall) - double(text);
    if (code != TarvoEngine::KeyCode::None || perCall > text)
        state.SkipWithError("no key should be found, and only the name text allocated");
    state.SetLabel("vs BM_PlainKeyTableLoop");
}
BENCHMARK(BM_GetPressedKeyCodeNoKey);

void BM_PlainKeyTableLoop(benchmark::State& state)
{
    UseKeyTable();
    const qv::TypeInfo* type = qv::TypeOf<TarvoEngine::KeyCode>();
    qv::EnsureDescribed(type);
    std::vector<qv::EnumEntry> keys(type->enumEntries.begin(), type->enumEntries.end());
    std::sort(keys.begin(), keys.end(), [](const qv::EnumEntry& a, const qv::EnumEntry& b) { return a.value < b.value; });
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
