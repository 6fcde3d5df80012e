// libFuzzer target: mutated save files go through the LZF decoder, the header checks and both XML
// readers (progress and level state) in the game's scripting world. Any crash, hang, sanitizer
// report or huge allocation is a failure; refusals are the expected answer.
#include "Runtime/Core/Startup/EngineStaticInit.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/Scripts/Saving/SaveFileFuzzing.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
void WriteSeeds(const char* dir)
{
    int k = 0;
    for (const std::vector<uint8_t>& seed : GameTest::SaveFileFuzzSeeds())
        if (FILE* f = fopen((std::string(dir) + "/save-file-seed" + std::to_string(k++)).c_str(), "wb"))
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
        // The test executables' start-up (the player's static start-up), then the suite's world.
        static char name[] = "tarvo_save_file_fuzzer";
        static char* argv[] = {name, nullptr};
        EngineStaticInitialize(1, argv);
        GameTest::EnsureGameWorld();
        if (const char* dir = getenv("TARVO_FUZZ_WRITE_SEEDS"))
            WriteSeeds(dir);
        return true;
    }();
    (void)once;
    GameTest::FuzzSaveFileOnce(data, size);
    return 0;
}
