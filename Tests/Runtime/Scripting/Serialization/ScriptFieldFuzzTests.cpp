// A bounded fuzz run over the script-field readers: mutated stored fields must never crash, hang or
// allocate without bound (the sanitizers catch what the checks miss).
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Scripting/Serialization/ScriptFieldFuzzing.h"
#include "Tests/Runtime/Scripting/Serialization/SerializationTestTypes.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
// The run's mutated inputs, the same in every build and for both halves of the run.
std::vector<std::vector<uint8_t>> ScriptFieldMutatedInputs(const std::vector<std::vector<uint8_t>>& seeds, int runs)
{
    uint64_t state = 0x9e3779b97f4a7c15ull;
    auto next = [&]
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::vector<std::vector<uint8_t>> inputs;
    for (int run = 0; run < runs; ++run)
    {
        std::vector<uint8_t> input = seeds[next() % seeds.size()];
        const int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits && input.size() > 1; ++e)
        {
            const size_t at = 1 + next() % (input.size() - 1);
            switch (next() % 4)
            {
            case 0: // a wild count or length
            {
                const int32_t values[] = {-1, 0x7fffffff, 0x10000000, -0x7fffffff, 3};
                const int32_t v = values[next() % 5];
                for (size_t i = 0; i < 4 && at + i < input.size(); ++i)
                    input[at + i] = uint8_t(uint32_t(v) >> (8 * i));
                break;
            }
            case 1:
                input[at] = uint8_t(next());
                break;
            case 2:
                input.resize(at); // cut short
                break;
            default:
                input.insert(input.begin() + long(at), uint8_t(next()));
                break;
            }
        }
        inputs.push_back(std::move(input));
    }
    return inputs;
}

// One half of the run (the first with the seeds themselves): the halves are two tests so that their
// collect-on-every-allocation entries run side by side.
void RunScriptFieldFuzzHalf(bool firstHalf)
{
    SerTest::EnsureSerializationWorld();
    ConsoleCapture console; // corrupted-data reports are expected
    const std::vector<std::vector<uint8_t>> seeds = SerTest::ScriptFieldFuzzSeeds();
    ASSERT_FALSE(seeds.empty());
    if (firstHalf)
        for (const std::vector<uint8_t>& seed : seeds)
            SerTest::FuzzScriptFieldsOnce(seed.data(), seed.size());
    // With a collection before every managed allocation, fewer runs keep the entries within their time.
    const int runs = std::getenv("QV_GC_TORTURE") != nullptr ? 150 : 3000;
    const std::vector<std::vector<uint8_t>> inputs = ScriptFieldMutatedInputs(seeds, runs);
    const size_t half = inputs.size() / 2;
    for (size_t i = firstHalf ? 0 : half; i < (firstHalf ? half : inputs.size()); ++i)
        SerTest::FuzzScriptFieldsOnce(inputs[i].data(), inputs[i].size());
}
} // namespace

TEST(ScriptFieldFuzz, BoundedMutationRunOverEveryReader)
{
    RunScriptFieldFuzzHalf(true);
}

TEST(ScriptFieldFuzzSecondHalf, BoundedMutationRunOverEveryReader)
{
    RunScriptFieldFuzzHalf(false);
}
