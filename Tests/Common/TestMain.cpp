// Shared entry of every test executable. Suites run with the real allocator set, as the engine
// does after its static start-up: the memory manager is set up on the main thread and the
// registered static initialisers have run.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    SetupCommandLine(argc, argv);
    GetMemoryManager().InitializeMainThread();
    RunStaticInitializers();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    RunStaticCleanups();
    return result;
}
