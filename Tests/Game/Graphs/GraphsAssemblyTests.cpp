// The game's one assembly as the registration unit makes it: the hand-written classes, then the
// room graphs, with plain (empty-namespace) names.
#include "Game/GameAssembly.h"
#include "Game/Graphs/GraphsAssembly.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestWorld.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Turns each (Table, Name) pair of the generated list into one initializer, name first and table
// address second; the trailing comma separates it from the next.
#define GAME_GRAPHS_TEST_TABLE_(Table, Name) {Name, &Table},
const InternalCallTable kCalls[] = {QV_GENERATED_INTERNAL_CALL_TABLES(GAME_GRAPHS_TEST_TABLE_)};
#undef GAME_GRAPHS_TEST_TABLE_
// Two entries share one DLL name, so the second registration has to add to the first's assembly.
// The size is written out: a fifth entry won't compile until it is raised, and a removed one
// leaves a zeroed entry at the end.
const std::array<ManagedAssemblyEntry, 4> kAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"TarvoGame.dll", &Game::RegisterGameAssembly},
    {"TarvoGame.dll", &Game::RegisterGraphsAssembly},
}};
// Holds bare pointers and counts, so both arrays stay at namespace scope and above this line.
const EngineRegistrationLists kLists = {nullptr, 0, kCalls, std::size(kCalls), kAssemblies.data(), kAssemblies.size()};

TEST(GameAssembly, HoldsTheGameClassesUnderPlainNamesAndEveryDefinedGameClass)
{
    // The object environment (type registry and test classes) comes with the test objects library.
    (void)BuildLogText();
    RegisterScriptAssetClasses();
    // Fatal on failure, since the lookups below need the started world.
    ASSERT_NE(
        ScriptingTest::StartScriptingWorld(kLists, "tarvo_game_graphs_tests", {"TarvoEngine.dll", "TarvoGame.dll"}),
        nullptr);
    const qv::Assembly* game = qv::FindAssembly("TarvoGame.dll");
    ASSERT_NE(game, nullptr);
    for (const char* name : {"LogicNode", "EventNode", "GraphComponent", "GraphRuntime", "GraphMasterComponent"})
        EXPECT_NE(qv::FindClass(game, "", name), nullptr) << name;
    // Both registrations named one assembly.
    EXPECT_EQ(Game::RegisterGraphsAssembly(), game);
    // Compares addresses, as two separate assemblies could carry the same name.
    EXPECT_EQ(Game::RegisterGameAssembly(), game);
    std::string unregistered;
    qv::ForEachUnregisteredDefinedType(
        [](const qv::TypeInfo* t, void* text)
        {
            // The lambda captures nothing and reaches the string through `text`. Types in a
            // namespace are skipped; leftovers A and B would give "A B ", so a failure lists them.
            if (std::string(t->ns).empty())
                *static_cast<std::string*>(text) += std::string(t->name) + " ";
        },
        &unregistered);
    EXPECT_EQ(unregistered, "");
}
} // namespace
