// A bounded run of the shader fuzz body on deterministic mutations of valid records, so that
// every build exercises the hostile paths (the open-ended run is tools/fuzz/run-fuzzer.sh shader).
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/ShaderData/ShaderRecordFuzzBody.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

namespace
{
void RunBoundedShaderMutations()
{
    ScopedGlobal<int> renderer(&SetShaderBlobRenderer, 11, 4);
    ConsoleCapture console; // the damaged inputs log; keep the test output readable
    const std::vector<std::vector<uint8_t>> seeds = MakeShaderFuzzSeeds();
    for (const auto& seed : seeds)
        FuzzShaderRecordInput(seed.data(), seed.size());

    std::mt19937 random(12345);
    for (int run = 0; run < 3000; ++run)
    {
        std::vector<uint8_t> input = seeds[static_cast<size_t>(run) % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && input.size() > 1; ++e)
        {
            const size_t at = 1 + random() % (input.size() - 1);
            switch (random() % 5)
            {
            case 0:
                input[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1:
                input[at] = static_cast<uint8_t>(random());
                break;
            case 2:
            {
                // A 32-bit word set to a boundary value (counts, lengths, offsets).
                static const uint32_t kValues[] = {0, 1, 0x7fffffff, 0x80000000u, 0xffffffffu, 0x7ffffffe, 255, 65536};
                const uint32_t v = kValues[random() % 8];
                if (at + 4 <= input.size())
                    memcpy(&input[at], &v, 4);
                break;
            }
            case 3:
                input.resize(at);
                break;
            default:
                input.insert(input.begin() + static_cast<long>(at), static_cast<uint8_t>(random()));
                break;
            }
        }
        FuzzShaderRecordInput(input.data(), input.size());
    }
}
} // namespace

// In a child: mutated keyword names fill the process-wide keyword registry.
TEST(ShaderRecordFuzz, BoundedMutations)
{
    EXPECT_EXIT(
        {
            RunBoundedShaderMutations();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
