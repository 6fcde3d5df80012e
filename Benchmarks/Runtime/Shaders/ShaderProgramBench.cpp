// A cached variant selection beside a hash map look-up of the same 1,000 keyword sets, keyed by
// four 64-bit words and hashed with the same XXH32.
#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
// Both benchmarks walk the same reproducible key list in order and wrap at its end, so the timed
// loops differ only in the look-up. The program side holds one variant and is asked for every key
// once before timing starts; the map side is filled with the same words beforehand.
constexpr size_t kVariantKeys = 1000;

std::vector<ShaderKeywordSet> VariantKeys()
{
    // The fixed seed gives both benchmarks identical keys. ANDing two draws leaves each bit set
    // with probability 1/4, about 64 of a key's 256 bits.
    std::mt19937_64 random(1234);
    std::vector<ShaderKeywordSet> keys(kVariantKeys);
    for (ShaderKeywordSet& k : keys)
        for (uint64_t& w : k.words)
            w = random() & random(); // sparse, as keyword sets are
    return keys;
}

void BM_CachedGetSubProgram(benchmark::State& state)
{
    const std::vector<ShaderKeywordSet> keys = VariantKeys();
    Pallastre::Program* program = TARVO_NEW(Pallastre::Program, kMemShader)(1, -1, 1);
    const char code[] = "// bench";
    // The length leaves out the terminating zero, so the 8 characters of the text are passed as 8
    // bytes.
    program->AddSubProgram(TARVO_NEW(Pallastre::SubProgram, kMemShader)(
        "Bench", 4, reinterpret_cast<const uint8_t*>(code), sizeof(code) - 1, ShaderKeywordSet(), nullptr));
    int status;
    // Each key is selected once untimed, so the timed loop measures repeats and not first
    // selections.
    for (const ShaderKeywordSet& k : keys)
        program->GetSubProgram(k, nullptr, status);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(program->GetSubProgram(keys[i], nullptr, status));
        if (++i == keys.size())
            i = 0;
    }
    program->Release(kMemShader);
}
BENCHMARK(BM_CachedGetSubProgram);

struct KeywordWordsHash
{
    size_t operator()(const std::array<uint64_t, 4>& key) const
    {
        return HashXXH32(key.data(), sizeof(key), 0x8F37154Bu);
    }
};

void BM_CachedGetSubProgram_UnorderedMap(benchmark::State& state)
{
    const std::vector<ShaderKeywordSet> keys = VariantKeys();
    // Sized once and never grown, because the map's values are pointers to its elements.
    std::vector<std::array<uint64_t, 4>> mapKeys(keys.size());
    std::unordered_map<std::array<uint64_t, 4>, void*, KeywordWordsHash> map;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        memcpy(mapKeys[k].data(), keys[k].words, sizeof(keys[k].words));
        map.emplace(mapKeys[k], &mapKeys[k]);
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(mapKeys[i])->second);
        if (++i == mapKeys.size())
            i = 0;
    }
}
BENCHMARK(BM_CachedGetSubProgram_UnorderedMap);
} // namespace
