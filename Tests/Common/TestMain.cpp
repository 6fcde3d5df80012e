// Shared entry of every test executable. Suites run with the real allocator set, after the same
// static start-up as the player (EngineStaticInitialize); each suite registers its classes on top.
#include "Runtime/Core/Startup/EngineStaticInit.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    EngineStaticInitialize(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The memory manager stays: the test framework frees its own objects after main.
    EngineStaticCleanup(false);
    return result;
}
