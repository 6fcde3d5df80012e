/*
 * Checks that the registration lists name what the build declares, in the order start-up needs,
 * and that installing them brings the runtime up and down properly. The plain tests compare the
 * tables from the list getters with the declared tables of DeclaredModules.inc and the generated
 * internal call table macros. Where they swap the installed lists, they put the earlier pointer
 * back so that later tests see no change. The death tests run start-up steps that have no undo in
 * a child process, which reports its result through its exit code. Two of them share a recorder
 * callback that logs device events as plug-ins see them.
 */
#include "Classes/EngineEntry.h"
#include "Classes/GameRegistration.h"
#include "Classes/PlayerStartup.h"
#include "Classes/ShellWiring.h"
#include "Game/Bindings/GameInternalCallTables.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetalFactory.h"
#include "Runtime/GfxDevice/Metal/GraphicsMetalInterface.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Registration/EngineRegistration.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScriptExecutionOrder.h"
#include "Runtime/Scripting/PluginInterfaceRegistry.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceFixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// clang-format off
// Needs StaticModuleEntry, ClassListEntry and ManagedAssemblyEntry first.
#include "DeclaredModules.inc"
// clang-format on

// Written by the build (tarvo_build_paths).
extern const char kTarvoDefaultBundle[];
// Root of the source tree without a trailing slash being needed: the reader of the architecture
// map appends a path that starts with one.
extern const char kTarvoSourceRoot[];

namespace
{
// Catches a module that is built but never registered. Entries are matched by the address of their
// register function, not by name, so an entry with the right name and another function still
// counts as absent.
TEST(EngineRegistration, NamesEveryDeclaredModule)
{
    // The engine's own lists are read directly from their getter, so the test does not depend on
    // which lists are installed at the moment.
    const EngineRegistrationLists& lists = GetEngineRegistrations();
    // The declared table carries no count; an entry with a null name ends it.
    for (const StaticModuleEntry* declared = kDeclaredModules; declared->name; ++declared)
    {
        bool found = false;
        for (size_t i = 0; i < lists.moduleCount; ++i)
            found |= lists.modules[i].registerModule == declared->registerModule;
        // EXPECT rather than ASSERT lets the loop go on, so one run reports all the absent
        // modules.
        EXPECT_TRUE(found) << declared->name << " is a module library but Runtime/Registration does not name it";
    }
}

// Does the same for three more kinds of entry. Class lists come from their own getter with an
// out-parameter count, while assemblies and internal call tables are looked up in the player's
// lists, because the game's entries appear only there.
TEST(EngineRegistration, NamesEveryDeclaredClassListAssemblyAndInternalCallTable)
{
    // The player's lists: the engine's, then the game's tables and assembly.
    const EngineRegistrationLists& lists = GetPlayerRegistrations();
    size_t classListCount = 0;
    const ClassListEntry* classLists = GetEngineClassLists(&classListCount);
    for (const ClassListEntry* declared = kDeclaredClassLists; declared->name; ++declared)
    {
        bool found = false;
        for (size_t i = 0; i < classListCount; ++i)
            found |= classLists[i].registerClasses == declared->registerClasses;
        EXPECT_TRUE(found) << declared->name << " is a class list but Runtime/Registration does not name it";
    }
    for (const ManagedAssemblyEntry* declared = kDeclaredAssemblies; declared->name; ++declared)
    {
        bool found = false;
        for (size_t i = 0; i < lists.assemblyCount; ++i)
            found |= lists.assemblies[i].registerAssembly == declared->registerAssembly;
        EXPECT_TRUE(found) << declared->name << " is an assembly but the player's lists do not name it";
    }
// Expanded once for each generated table. The braces give each expansion its own found flag, and
// the comparison is between addresses of table functions, so no table is called here. Name is
// unused; the failure text is made from the Table token.
#define REGISTRATION_TEST_TABLE_(Table, Name)                                                                          \
    {                                                                                                                  \
        bool found = false;                                                                                            \
        for (size_t i = 0; i < lists.internalCallTableCount; ++i)                                                      \
            found |= lists.internalCallTables[i].entries == &Table;                                                    \
        EXPECT_TRUE(found) << #Table " is generated from a member list but the player's lists do not name it";         \
    }
    // The macro is applied to the engine's tables and then to the game's. A table that a member
    // list generates is therefore checked without being named by hand in this test.
    QV_GENERATED_INTERNAL_CALL_TABLES(REGISTRATION_TEST_TABLE_)
    QV_GENERATED_GAME_INTERNAL_CALL_TABLES(REGISTRATION_TEST_TABLE_)
#undef REGISTRATION_TEST_TABLE_
}

// Guards the layering in both directions: the engine's lists must stay free of game entries, and
// the player's lists must be the engine's lists as a prefix with the game's entries behind them.
TEST(EngineRegistration, TheEngineNamesNoGameTableOrAssemblyAndThePlayerAddsThemAfterItsOwn)
{
    const EngineRegistrationLists& engine = GetEngineRegistrations();
    const EngineRegistrationLists& player = GetPlayerRegistrations();
    for (size_t i = 0; i < engine.assemblyCount; ++i)
        EXPECT_STRNE(engine.assemblies[i].name, "TarvoGame.dll");
// Each expansion is a complete for statement with its own index, so the expansions can follow one
// another in the same function.
#define REGISTRATION_TEST_GAME_TABLE_(Table, Name)                                                                     \
    for (size_t i = 0; i < engine.internalCallTableCount; ++i)                                                         \
        EXPECT_NE(engine.internalCallTables[i].entries, &Table) << #Table " is the game's";
    QV_GENERATED_GAME_INTERNAL_CALL_TABLES(REGISTRATION_TEST_GAME_TABLE_)
#undef REGISTRATION_TEST_GAME_TABLE_
    // The engine's entries first, in their order (the class library before any assembly using it).
    ASSERT_GT(player.assemblyCount, engine.assemblyCount);
    // The two strict comparisons are ASSERTs because the loops below index the player's arrays
    // with the engine's counts. They also ensure that the player has at least one assembly, so
    // assemblyCount - 1 further down cannot wrap around.
    ASSERT_GT(player.internalCallTableCount, engine.internalCallTableCount);
    for (size_t i = 0; i < engine.assemblyCount; ++i)
        EXPECT_EQ(player.assemblies[i].registerAssembly, engine.assemblies[i].registerAssembly);
    for (size_t i = 0; i < engine.internalCallTableCount; ++i)
        EXPECT_EQ(player.internalCallTables[i].entries, engine.internalCallTables[i].entries);
    // The game's assembly has to be the very last one, after the assemblies it may build on.
    EXPECT_STREQ(player.assemblies[player.assemblyCount - 1].name, "TarvoGame.dll");
    // Unlike assemblies and internal call tables, modules are not extended for the player: both
    // lists refer to the same module table.
    EXPECT_EQ(player.modules, engine.modules);

    // The installed lists are process-wide state. The check between install and restore is an
    // EXPECT, since a failing ASSERT would return early and leave the player's lists in place for
    // the tests that follow.
    const EngineRegistrationLists* previous = GetEngineRegistrationLists();
    InstallPlayerRegistrations();
    EXPECT_EQ(GetEngineRegistrationLists(), &player);
    SetEngineRegistrationLists(previous);
    // Starts behind the engine's tables, so just the game's are validated here; the next test
    // validates the engine's. With 5 engine tables and 7 player tables, t would take the values 5
    // and 6.
    for (size_t t = engine.internalCallTableCount; t < player.internalCallTableCount; ++t)
    {
        size_t count = 0;
        const InternalCallEntry* entries = player.internalCallTables[t].entries(&count);
        // The validator returns zero for a well-formed list; the table's name in the message tells
        // which one failed.
        EXPECT_EQ(ValidateInternalCallList(entries, count), 0u) << player.internalCallTables[t].name;
    }
}

// Covers the engine-only installation, then walks the engine's lists for null register functions
// and malformed internal call tables.
TEST(EngineRegistration, InstallsItsListsAndEveryInternalCallTableIsWellFormed)
{
    // Saved before the install and restored right after the comparison, as in the test above.
    const EngineRegistrationLists* previous = GetEngineRegistrationLists();
    InstallEngineRegistrations();
    EXPECT_EQ(GetEngineRegistrationLists(), &GetEngineRegistrations());
    SetEngineRegistrationLists(previous);

    const EngineRegistrationLists& lists = GetEngineRegistrations();
    for (size_t i = 0; i < lists.moduleCount; ++i)
        EXPECT_NE(lists.modules[i].registerModule, nullptr) << lists.modules[i].name;
    for (size_t t = 0; t < lists.internalCallTableCount; ++t)
    {
        // The table function returns its entries and writes their number through this pointer, so
        // it has to be called before the list can be validated.
        size_t count = 0;
        const InternalCallEntry* entries = lists.internalCallTables[t].entries(&count);
        EXPECT_EQ(ValidateInternalCallList(entries, count), 0u) << lists.internalCallTables[t].name;
    }
}

TEST(EngineRegistration, ClassListsStartWithTheNativeClasses)
{
    size_t count = 0;
    const ClassListEntry* classLists = GetEngineClassLists(&count);
    // Must stop the test when the list is empty, because the next line reads element 0.
    ASSERT_GE(count, 1u);
    EXPECT_STREQ(classLists[0].name, "NativeClasses");
}

TEST(EngineRegistration, NamesTheOpenGLESBackEndForBothESRenderersAndMetalFor16)
{
    size_t count = 0;
    const GfxBackendEntry* backends = GetEngineGfxBackends(&count);
    // An exact count, and an ASSERT, because the lines below read indices 0 to 2. A new back end
    // has to be added to this test as well.
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(backends[0].renderer, 8);
    EXPECT_EQ(backends[1].renderer, 11);
    EXPECT_EQ(backends[2].renderer, 16);
    // Renderers 8 and 11 share one factory, so the factory alone does not tell which of the two is
    // wanted; the entry's renderer number does.
    EXPECT_EQ(backends[0].factory, &CreateGfxDeviceGLES);
    EXPECT_EQ(backends[1].factory, &CreateGfxDeviceGLES);
    EXPECT_EQ(backends[2].factory, &CreateGfxDeviceMetal);
}

// Function and name must match within the same entry. A Physics name on one entry and the Physics
// function on another would not satisfy it.
TEST(EngineRegistration, NamesThePhysicsModuleInItsPlace)
{
    const EngineRegistrationLists& lists = GetEngineRegistrations();
    bool found = false;
    for (size_t i = 0; i < lists.moduleCount; ++i)
        found |=
            lists.modules[i].registerModule == &RegisterPhysicsModule && strcmp(lists.modules[i].name, "Physics") == 0;
    EXPECT_TRUE(found);
}

TEST(EngineRegistration, NamesTheAudioModuleBeforePhysicsAsTheFixedOrderSays)
{
    const EngineRegistrationLists& lists = GetEngineRegistrations();
    // The module count doubles as the not-found value, since valid indices end one below it.
    size_t audio = lists.moduleCount;
    size_t physics = lists.moduleCount;
    for (size_t i = 0; i < lists.moduleCount; ++i)
    {
        if (strcmp(lists.modules[i].name, "Audio") == 0)
            audio = i;
        if (strcmp(lists.modules[i].name, "Physics") == 0)
            physics = i;
    }
    // Has to pass before audio is used as an index in the next line.
    ASSERT_LT(audio, lists.moduleCount);
    EXPECT_EQ(lists.modules[audio].registerModule, &RegisterAudioModule);
    EXPECT_LT(audio, physics);
}

// Checks relative order rather than adjacency: indices 2, 5, 6 and 9 for the four names would
// pass, so other modules may stand between them.
TEST(EngineRegistration, NamesTheParticleSystemModuleBetweenAudioAndPhysics)
{
    const EngineRegistrationLists& lists = GetEngineRegistrations();
    const char* const order[] = {"Animation", "Audio", "ParticleSystem", "Physics"};
    // Parallel to the order array: at[k] is the position of the module named order[k], or the
    // module count while it has not been found.
    size_t at[4] = {lists.moduleCount, lists.moduleCount, lists.moduleCount, lists.moduleCount};
    for (size_t i = 0; i < lists.moduleCount; ++i)
        for (size_t k = 0; k < 4; ++k)
            if (strcmp(lists.modules[i].name, order[k]) == 0)
                at[k] = i;
    // All four positions are confirmed first, since at[2] is used as an index below and the
    // comparisons mean something only for modules that exist.
    for (size_t k = 0; k < 4; ++k)
        ASSERT_LT(at[k], lists.moduleCount) << order[k];
    EXPECT_EQ(lists.modules[at[2]].registerModule, &RegisterParticleSystemModule);
    EXPECT_LT(at[0], at[1]);
    EXPECT_LT(at[1], at[2]);
    EXPECT_LT(at[2], at[3]);
}

// Follows one full cycle in the child: install the lists, initialise, look at what the modules
// left behind, clean up, and look again. The lists must be installed before initialisation, which
// is what brings in the modules. The checks after clean-up confirm that the pointers are null
// again, not merely that clean-up returned true.
TEST(EngineRegistrationDeathTest, ThePlayersStartUpInstallsTheModulesAndItsShutDownFreesThem)
{
    // A fresh process, not a fork: the parent's threads (device, collector, jobs) may hold locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The player's own start-up and clean-up, which cannot be undone: in a child.
    EXPECT_EXIT(
        {
            InstallEngineRegistrations();
            CHILD_CHECK(InitializeEngineNoGraphics());
            CHILD_CHECK(GetPhysicsModule() != nullptr);
            CHILD_CHECK(GetAudioModule() != nullptr);
            CHILD_CHECK(GetPlayerLoopStepTable().steps[kStepAudioUpdate] != nullptr);
            CHILD_CHECK(GetPlayerLoopStepTable().steps[kStepAudioFixedUpdate] != nullptr);
            CHILD_CHECK(GetPlayerLoopStepTable().steps[kStepAudioLateFrame] != nullptr);
            CHILD_CHECK(GetAudioScriptHooks().invokeFilterRead != nullptr);
            CHILD_CHECK(TypeOf<AudioSource>()->factory != nullptr);
            CHILD_CHECK(TypeOf<AudioListener>()->factory != nullptr);
            CHILD_CHECK(TypeOf<PhysicsManager>()->factory != nullptr);
            CHILD_CHECK(TypeOf<AudioManager>()->factory != nullptr);
            CHILD_CHECK(TypeOf<AudioManager>()->size == sizeof(AudioManager));
            CHILD_CHECK(GetPhysicsSDK().physics != nullptr);
            CHILD_CHECK(GetPhysicsSDK().initialised);
            CHILD_CHECK(GetRaycastInterface() != nullptr);
            // The texture classes' start-up makes the streamed-upload manager for the device, and
            // a frame step drives it.
            CHILD_CHECK(GetAsyncTextureUploadHooks() != nullptr);
            CHILD_CHECK(GetAsyncTextureUploadHooks() == GetAsyncUploadManagerPtr());
            CHILD_CHECK(GetPlayerLoopStepTable().steps[kStepQualitySettingsToDevice] != nullptr);
            CHILD_CHECK(PlayerCleanup(true));
            CHILD_CHECK(GetAsyncTextureUploadHooks() == nullptr);
            CHILD_CHECK(GetPhysicsModule() == nullptr);
            CHILD_CHECK(GetAudioModule() == nullptr);
            CHILD_CHECK(GetPlayerLoopStepTable().steps[kStepAudioUpdate] == nullptr);
            CHILD_CHECK(GetPhysicsSDK().physics == nullptr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The table must hold one entry for each runtime type, hence the comparison with the type count.
// Its presence must not move classes between awake queues: GameObject stays in queue 1 and
// GameBehaviour in queue 15. After clean-up the table is null, its count is reset to 0 and the
// override hook is no longer installed.
TEST(EngineRegistrationDeathTest, ThePlayersStartUpMakesTheExecutionOrderTableAndItsCleanUpFreesIt)
{
    // GoogleTest restores its flags after each test, so each death test has to choose the style
    // for itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The awake queue orders loaded script behaviours through this table's rules.
    EXPECT_EXIT(
        {
            InstallEngineRegistrations();
            CHILD_CHECK(InitializeEngineNoGraphics());
            uint32_t count = 0;
            CHILD_CHECK(GetExecutionOrderTable(&count) != nullptr);
            CHILD_CHECK(count == GetRuntimeTypes().count);
            // The table leaves the class rules in charge of the queues: scripts still wake last.
            CHILD_CHECK(GetAwakeQueueIndex(TypeOf<GameBehaviour>()) == 15);
            CHILD_CHECK(GetAwakeQueueIndex(TypeOf<GameObject>()) == 1);
            CHILD_CHECK(IsSeamInstalled("SetAwakeExecutionOrderOverride"));
            CHILD_CHECK(PlayerCleanup(true));
            CHILD_CHECK(GetExecutionOrderTable(&count) == nullptr && count == 0);
            CHILD_CHECK(!IsSeamInstalled("SetAwakeExecutionOrderOverride"));
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The hooks of the map's seam table that the player's start-up installs: rows whose step names an
// entry point of the start-up (static init, `main`, `TarvoInit...`).
std::vector<std::string> StartUpSeamsOfTheMap()
{
    // A file that cannot be opened gives no lines and thus an empty result; the caller's minimum
    // count turns that into a failure.
    std::ifstream map(std::string(kTarvoSourceRoot) + "/docs/ARCHITECTURE.md");
    std::vector<std::string> seams;
    bool inside = false;
    for (std::string line; std::getline(map, line);)
    {
        // Rows are taken only between the two markers, so other tables in the document are
        // ignored. Reading ends at the closing marker.
        if (line.find("<!-- seam-table:begin -->") != std::string::npos)
            inside = true;
        else if (line.find("<!-- seam-table:end -->") != std::string::npos)
            break;
        else if (inside && line.rfind("| `", 0) == 0)
        {
            // The row is known to begin with a bar, a space and a backquote, so the name starts at
            // index 3. For a hook named Hook the closing backquote is at 7, and the name is the 4
            // characters from index 3.
            const size_t nameEnd = line.find('`', 3);
            // Takes the last cell. The search starts one character before the end to step over the
            // row's closing bar and find the bar that opens the cell. The row must end exactly
            // with its bar: with a space after it, the cell would come out blank and the row would
            // be dropped. The prefix test above guarantees at least three characters, so size() -
            // 2 cannot wrap.
            const std::string step = line.substr(line.rfind('|', line.size() - 2) + 1);
            // Comparing with 0 asks for a match at the start of the cell, and the patterns begin
            // with the space that follows the bar. The last pattern has no closing backquote, so
            // it accepts each entry point whose name begins with TarvoInit.
            const bool atStartUp =
                step.find(" static init") == 0 || step.find(" `main`") == 0 || step.find(" `TarvoInit") == 0;
            if (nameEnd != std::string::npos && atStartUp)
                seams.push_back(line.substr(3, nameEnd - 3));
        }
    }
    return seams;
}

// Ties the document to the code: a start-up hook listed in the table but not installed by the real
// start-up sequence fails here. The calls run in the player's order, up to one pass of the player
// loop, before the hooks are looked at.
TEST(EngineRegistrationDeathTest, ThePlayersStartUpInstallsEveryHookOfTheSeamTable)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<std::string> seams = StartUpSeamsOfTheMap();
    // Without a lower bound, an empty or badly parsed table would leave nothing to check and the
    // test would pass.
    ASSERT_GE(seams.size(), 30u) << "the seam table of docs/ARCHITECTURE.md was not found or lost rows";
    // The player's start-up as its main runs it, on the default Data folder; no undo: in a child.
    EXPECT_EXIT(
        {
            const char* const argv[] = {"tarvo-player"};
            TarvoInitRuntime(1, argv);
            InstallLinuxShellServices();
            TarvoInitApplicationNoGraphics(kTarvoDefaultBundle);
            TarvoSetSelectedRenderingAPI(0);
            TarvoInitApplicationGraphics(false);
            TarvoLoadApplication();
            TarvoPlayerLoopImpl(true);
            bool all = true;
            for (const std::string& seam : seams)
                if (!IsSeamInstalled(seam.c_str()))
                {
                    // Names each hook that is absent instead of stopping at the first; the flag
                    // then makes the child exit with 1, which fails the parent's expectation.
                    std::fprintf(stderr, "not installed after start-up: %s\n", seam.c_str());
                    all = false;
                }
            _exit(all ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Filled only inside the children of the two device tests, so each of them starts with an empty
// log.
std::vector<std::pair<int, int>> s_PluginDeviceEvents; // (event, renderer the plug-in reads)
// Looks the interface up again through the registry, as a plug-in would, and reads the renderer
// while the event is being delivered. That shows whether the renderer is already set at creation
// and still set at destruction.
void RecordPluginDeviceEvent(int eventType)
{
    // The tests check that this interface exists before they register the callback.
    auto* graphics = static_cast<PluginGraphicsInterface*>(
        GetPluginInterfaceRegistry()->GetInterfaceSplit(kPluginGraphicsInterfaceHigh, kPluginGraphicsInterfaceLow));
    s_PluginDeviceEvents.emplace_back(eventType, graphics->GetRenderer());
}

// The callback is registered before the device is made, so that it hears the creation event.
// Argument 3 selects the device whose renderer number is 11. The expected log is event 0 from
// creation and event 1 from destruction, both still reading 11.
TEST(EngineRegistrationDeathTest, OpenGLES3MakesTheGLESDeviceOnceTheBackEndsAreInstalled)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Decided before the child is started, so a machine without a context reports a skip rather
    // than a failed exit.
    if (!EAGLContext::IsAvailable())
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    // Installing has no undo: in a child.
    EXPECT_EXIT(
        {
            InstallGfxBackends();
            // Native plug-ins hear of the device through the plug-in registry's graphics interface.
            auto* graphics = static_cast<PluginGraphicsInterface*>(GetPluginInterfaceRegistry()->GetInterfaceSplit(
                kPluginGraphicsInterfaceHigh, kPluginGraphicsInterfaceLow));
            CHILD_CHECK(graphics != nullptr);
            graphics->RegisterDeviceEventCallback(&RecordPluginDeviceEvent);
            GfxDevice* device = InitializeGfxDevice(0, 3, true);
            CHILD_CHECK(device != nullptr);
            CHILD_CHECK(device->GetRenderer() == 11);
            CHILD_CHECK(device->UsesParameterBlocks());
            DestroyGfxDevice();
            CHILD_CHECK(s_PluginDeviceEvents == (std::vector<std::pair<int, int>>{{0, 11}, {1, 11}}));
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EngineRegistrationDeathTest, TheMetalDeviceReachesPluginsThroughTheRegistry)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The shell object lives on the child's stack while a global pointer refers to it; the child
    // leaves through _exit inside the same block, so the pointer does not outlive it.
    EXPECT_EXIT(
        {
            PluginInterfaceRegistry& registry = *GetPluginInterfaceRegistry();
            auto* graphics = static_cast<PluginGraphicsInterface*>(
                registry.GetInterfaceSplit(kPluginGraphicsInterfaceHigh, kPluginGraphicsInterfaceLow));
            auto* metal = static_cast<GraphicsMetalInterface*>(
                registry.GetInterfaceSplit(kGraphicsMetalInterfaceHigh, kGraphicsMetalInterfaceLow));
            CHILD_CHECK(graphics != nullptr && metal == GetGraphicsMetalInterface());
            CHILD_CHECK(registry.GetInterfaceSplit(kGraphicsMetalInterfaceLow, kGraphicsMetalInterfaceHigh) == nullptr);
            CHILD_CHECK(graphics->GetRenderer() == kPluginRendererNone);
            InstallGfxBackends();
            MetalStandInConfig config;
            config.frameworkPresent = true;
            SetMetalStandInConfig(config);
            MetalTestShell shell;
            MetalTestShell::Current() = &shell;
            SetMetalShellHooks(MetalTestShell::Hooks());
            // A callback registered twice hears each event twice.
            graphics->RegisterDeviceEventCallback(&RecordPluginDeviceEvent);
            graphics->RegisterDeviceEventCallback(&RecordPluginDeviceEvent);
            GfxDevice* device = InitializeGfxDevice(0, 4, true);
            CHILD_CHECK(device != nullptr && device->GetRenderer() == 16);
            CHILD_CHECK(graphics->GetRenderer() == 16);
            CHILD_CHECK(metal->MetalDevice() != nullptr && metal->MetalDevice() == device->GetNativeDevicePointer());
            CHILD_CHECK(metal->MetalBundle() != nullptr);
            DestroyGfxDevice();
            CHILD_CHECK(metal->MetalDevice() == nullptr);
            CHILD_CHECK(s_PluginDeviceEvents == (std::vector<std::pair<int, int>>{{0, 16}, {0, 16}, {1, 16}, {1, 16}}));
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
