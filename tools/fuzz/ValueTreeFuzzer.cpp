// libFuzzer target: mutated inputs go through the value tree's text reader, binary reader and Base64
// reader, and whatever they accept back through the writers, in the game's scripting world. Any
// crash, hang, sanitizer report, huge allocation or exception other than a refusal is a failure.
#include "Runtime/Core/Startup/EngineStaticInit.h"
#include "Tests/Game/Core/Data/ValueTree/ValueTreeFuzzing.h"
#include "Tests/Game/GameTestWorld.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
void WriteSeeds(const char* dir)
{
    int k = 0;
    for (const std::vector<uint8_t>& seed : GameTest::ValueTreeFuzzSeeds())
        if (FILE* f = fopen((std::string(dir) + "/value-tree-seed" + std::to_string(k++)).c_str(), "wb"))
        {
            fwrite(seed.data(), 1, seed.size(), f);
            fclose(f);
        }
}
} // namespace

// The managed runtime and the engine's registries live for the process: no leak report.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = []
    {
        static char name[] = "tarvo_value_tree_fuzzer";
        static char* argv[] = {name, nullptr};
        EngineStaticInitialize(1, argv);
        GameTest::EnsureGameWorld();
        if (const char* dir = getenv("TARVO_FUZZ_WRITE_SEEDS"))
            WriteSeeds(dir);
        return true;
    }();
    (void)once;
    if (!GameTest::FuzzValueTreeOnce(data, size))
        abort();
    return 0;
}
