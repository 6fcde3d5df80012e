// PlayerPrefs.GetInt from managed code (internal call, key conversion, the shell's store) on a store
// of 1,000 keys, against a std::unordered_map<std::string, int> lookup of the same keys.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Classes/Shell/Preferences.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kPreferenceKeys = 1000;

std::string KeyName(int i)
{
    return "player.progress.level" + std::to_string(i);
}

// The managed keys, kept reachable by a statics-like root block.
qv::Ref<qv::Array<qv::Ref<System::String>>>& ManagedKeys()
{
    static qv::Ref<qv::Array<qv::Ref<System::String>>>* keys = []
    {
        GetMemoryManager().InitializeMainThread();
        qv::Start();
        qv::RegisterInternalCalls(&PlayerPrefsInternalCalls);
        static PreferencesStore store("");
        SetPreferencesStore(&store);
        ScriptingShellQueries queries{};
        queries.setPreferenceInt = &::PlayerPrefs::SetInt;
        queries.getPreferenceInt = &::PlayerPrefs::GetIntOfMappedKey;
        SetScriptingShellQueries(queries);
        auto* root = static_cast<qv::Ref<qv::Array<qv::Ref<System::String>>>*>(
            qv::Heap::AllocRoot(sizeof(qv::Ref<qv::Array<qv::Ref<System::String>>>)));
        *root = qv::Array<qv::Ref<System::String>>::New(kPreferenceKeys);
        for (int i = 0; i < kPreferenceKeys; ++i)
        {
            (**root)[i] = System::String::FromUtf8(KeyName(i));
            TarvoEngine::PlayerPrefs::SetInt((**root)[i], i);
        }
        return root;
    }();
    return *keys;
}

void BM_PlayerPrefsGetInt(benchmark::State& state)
{
    qv::Ref<qv::Array<qv::Ref<System::String>>> keys = ManagedKeys();
    int64_t sum = 0;
    for (auto _ : state)
        for (int i = 0; i < kPreferenceKeys; ++i)
            sum += TarvoEngine::PlayerPrefs::GetInt((*keys)[i]);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kPreferenceKeys);
}
BENCHMARK(BM_PlayerPrefsGetInt);

// Baseline: the same keys in a standard hash map, looked up by ready-made std::string keys.
void BM_UnorderedMapGetInt(benchmark::State& state)
{
    // Lookups allocate nothing, so the map's allocator does not enter the figure.
    std::unordered_map<std::string, int> map;
    std::vector<std::string> keys;
    for (int i = 0; i < kPreferenceKeys; ++i)
    {
        keys.push_back(KeyName(i));
        map.emplace(keys.back(), i);
    }
    int64_t sum = 0;
    for (auto _ : state)
        for (int i = 0; i < kPreferenceKeys; ++i)
            sum += map.find(keys[i])->second;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kPreferenceKeys);
    state.SetLabel("baseline");
}
BENCHMARK(BM_UnorderedMapGetInt);
} // namespace
