/*
 * Checks the services that scripting start-up relies on: platform answers, one-time module
 * registration, the lists of internal calls, and the registry through which plugins find
 * interfaces. Much of this state belongs to the whole process and cannot be taken back, so the
 * start-up failure and most of the plugin checks run in a child process that reports through its
 * exit code. Callbacks leave their traces in file-level counters and a vector of events, which the
 * tests reset or compare with exact values. Tests that share the process put back what they can,
 * such as the installed lists and the device callbacks.
 */
#include "Platform/Qorvex/InternalCalls.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Scripting/PlatformIdentity.h"
#include "Runtime/Scripting/PluginInterfaceRegistry.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// ---- platform identity and module registry -------------------------------------------------------
TEST(PlatformIdentity, AnswersAndLanguageCodes)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_EQ(GetOperatingSystemFamily(), 0);
    EXPECT_TRUE(SupportsAccelerometer());
    EXPECT_TRUE(SupportsLocationService());
    // The running platform's value 8 lies outside the range, so a value inside it, 4, is passed as
    // well to see the other answer.
    EXPECT_FALSE(IsRuntimePlatformInRange3To5(GetRuntimePlatform()));
    EXPECT_TRUE(IsRuntimePlatformInRange3To5(4));
    // Covers both ends of the table and the indexes just outside it: 39 is the last with a code,
    // while 40, -1 and 1000 give an empty string. EXPECT_STREQ tells an empty string from a null
    // pointer, so a null result would fail.
    struct Case
    {
        int32_t index;
        const char* code;
    } cases[] = {{0, "af"}, {10, "en"}, {22, "ja"}, {31, "hr"}, {39, "vi"}, {40, ""}, {-1, ""}, {1000, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(GetSystemLanguageCode(c.index), c.code) << c.index;
}

int s_Registered = 0;
void OnModulesRegistered(ModuleRegistry&)
{
    s_Registered++;
}

TEST(PlatformIdentity, StaticModulesRegisterOnce)
{
    ModuleRegistry& r = GetModuleRegistry();
    EXPECT_EQ(&r, &GetModuleRegistry());
    // The callback must be registered before the modules are, or it would miss the notification.
    // The count of 1 also needs this to be the first registration on this registry in the process,
    // since a repeated one notifies nobody.
    r.modulesRegistered.Register(&OnModulesRegistered);
    RegisterStaticModules(r);
    EXPECT_TRUE(r.staticModulesRegistered);
    EXPECT_EQ(s_Registered, 1);
    RegisterStaticModules(r);
    EXPECT_EQ(s_Registered, 1) << "a second call does nothing";
}

// ---- registration lists ------------------------------------------------------------------------------
void NativeA() {}
// NativeA and NativeB serve as two different addresses to register and compare; the tests do not
// call them.
void NativeB() {}

// The names carry the full signature: a slash before a nested class, two colons before the method,
// and the parameter types in brackets.
const InternalCallEntry kTestCalls[] = {
    {"TarvoEngine.Test::A()", reinterpret_cast<const void*>(&NativeA)},
    {"TarvoEngine.Test/Nested::B(System.Int32)", reinterpret_cast<const void*>(&NativeB)},
};
// The count is written by hand and must match the number of entries in kTestCalls.
const InternalCallEntry* TestCalls(size_t* count)
{
    *count = 2;
    return kTestCalls;
}
int s_ModuleCalls = 0;
void TestModule()
{
    s_ModuleCalls++;
}

TEST(RegistrationLists, InstalledListsRegisterTheirModulesAndInternalCalls)
{
    const StaticModuleEntry modules[] = {{"RegisterTestModule", &TestModule}};
    const InternalCallTable tables[] = {{"Test", &TestCalls}};
    const EngineRegistrationLists lists = {modules, 1, tables, 1};
    s_ModuleCalls = 0;
    {
        // The lists and the arrays they point to are locals of this test, so they are installed
        // for this block alone. The current lists are fetched as an argument, before the new ones
        // are installed, which makes them the ones to go back to.
        const ScopedGlobal<const EngineRegistrationLists*> installed(&SetEngineRegistrationLists, &lists,
                                                                     GetEngineRegistrationLists());
        RegisterAllStaticModules();
        EXPECT_TRUE(RegisterAllInternalCalls());
    }
    EXPECT_EQ(s_ModuleCalls, 1);
    // This runs after the block has ended: names once registered still resolve when their lists
    // are no longer installed.
    for (const InternalCallEntry& e : kTestCalls)
        EXPECT_EQ(qv::ResolveInternalCall(e.name), e.function) << e.name;
}

TEST(RegistrationLists, ValidationRefusesDuplicatesMalformedNamesAndMissingFunctions)
{
    const InternalCallEntry bad[] = {
        {"TarvoEngine.Transform::get_position()", reinterpret_cast<const void*>(&NativeA)},
        {"TarvoEngine.Transform::get_position()", reinterpret_cast<const void*>(&NativeB)},
        {"Transform.get_position()", reinterpret_cast<const void*>(&NativeA)},
        {"TarvoEngine.ParticleSystem/EmissionModule::get_enabled()", nullptr},
        {"TarvoEngine.Transform::get_position", reinterpret_cast<const void*>(&NativeA)},
    };
    // Only the first entry is good. The second repeats its name, the third has no "::", the fourth
    // has no function and the fifth has no parameter brackets, which makes 4. With a count of 1
    // just the good entry is looked at.
    EXPECT_EQ(ValidateInternalCallList(bad, 5), 4u);
    EXPECT_EQ(ValidateInternalCallList(bad, 1), 0u);
    EXPECT_EQ(qv::ResolveInternalCall("TarvoEngine.Nothing::Here()"), nullptr) << "a name not in the list is unknown";
}

// Two tables that register one text (an overload listed twice, or a class's table named twice).
const InternalCallEntry kOtherCalls[] = {
    {"TarvoEngine.Test::C()", reinterpret_cast<const void*>(&NativeA)},
    {"TarvoEngine.Test/Nested::B(System.Int32)", reinterpret_cast<const void*>(&NativeA)},
};
const InternalCallEntry* OtherCalls(size_t* count)
{
    *count = 2;
    return kOtherCalls;
}

TEST(RegistrationListsDeathTest, OneTextRegisteredTwiceFailsStartUpNamingBothTables)
{
    // Both tables contain the text for Nested::B, with different functions. Start-up has to return
    // false and name the two tables, so that the clash can be found.
    const InternalCallTable tables[] = {{"FirstTable", &TestCalls}, {"SecondTable", &OtherCalls}};
    const EngineRegistrationLists lists = {nullptr, 0, tables, 2};
    // The runtime's start-up cannot be undone: in a child.
    EXPECT_EXIT(
        {
            SetEngineRegistrationLists(&lists);
            const char* argv[] = {"tarvo_scripting_tests"};
            ConsoleCapture console;
            CHILD_CHECK(!InitializeScriptingRuntime("/tmp", "/tmp", 1, argv));
            CHILD_CHECK(console.Contains(
                "The internal call TarvoEngine.Test/Nested::B(System.Int32) is registered by both FirstTable and "
                "SecondTable"));
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- plugin interface registry -----------------------------------------------------------------------
std::vector<int> s_Events;
// Records the event types in order of arrival, so the tests can check how often a callback ran as
// well as with what.
void OnDeviceEvent(int type)
{
    s_Events.push_back(type);
}

// Registrations and the renderer code cannot be undone: the checks run in a forked child.
void CheckPluginRegistryInChild()
{
    s_Events.clear();
    PluginInterfaceRegistry* r = GetPluginInterfaceRegistry();
    // The graphics interface is registered by the static initialisers (order 0).
    void* graphics = r->GetInterfaceSplit(kPluginGraphicsInterfaceHigh, kPluginGraphicsInterfaceLow);
    CHILD_CHECK(graphics != nullptr);
    PluginInterfaceGUID guid{kPluginGraphicsInterfaceHigh, kPluginGraphicsInterfaceLow};
    CHILD_CHECK(r->GetInterface(&guid) == graphics);
    int other = 0;
    // The GUID is already taken, so this call must leave the graphics interface in place.
    r->RegisterInterface(&guid, &other);
    CHILD_CHECK(r->GetInterface(&guid) == graphics); // the first registration is kept
    CHILD_CHECK(r->GetInterfaceSplit(1, 2) == nullptr);
    r->RegisterInterfaceSplit(1, 2, &other);
    CHILD_CHECK(r->GetInterfaceSplit(1, 2) == &other);
    // The two halves of the GUID are not interchangeable: what was registered as (1, 2) must not
    // be found as (2, 1).
    CHILD_CHECK(r->GetInterfaceSplit(2, 1) == nullptr);

    auto* gfx = static_cast<PluginGraphicsInterface*>(graphics);
    CHILD_CHECK(gfx->GetRenderer() == kPluginRendererNone);
    gfx->RegisterDeviceEventCallback(&OnDeviceEvent);
    gfx->RegisterDeviceEventCallback(&OnDeviceEvent);
    // The second argument becomes the renderer code and the third is the event type passed to the
    // callbacks, here 16 and 0.
    DispatchGraphicsDeviceEvent(nullptr, 16, 0);
    CHILD_CHECK(gfx->GetRenderer() == 16);
    const std::vector<int> twice{0, 0}; // a callback registered twice is called twice
    CHILD_CHECK(s_Events == twice);
    // Removes one of the two registrations, so the next event is recorded once and the list grows
    // from {0, 0} to {0, 0, 1}.
    gfx->UnregisterDeviceEventCallback(&OnDeviceEvent);
    DispatchGraphicsDeviceEvent(nullptr, 8, 1);
    CHILD_CHECK(gfx->GetRenderer() == 16); // shut-down leaves the renderer code
    const std::vector<int> thenShutDown{0, 0, 1};
    CHILD_CHECK(s_Events == thenShutDown);
    gfx->UnregisterDeviceEventCallback(&OnDeviceEvent);
    gfx->UnregisterDeviceEventCallback(&OnDeviceEvent); // not registered: nothing changes
    _exit(0);
}

TEST(PluginInterfaceRegistryDeathTest, LookupsFirstRegistrationWinsAndRenderer)
{
    EXPECT_EXIT(CheckPluginRegistryInChild(), ::testing::ExitedWithCode(0), "");
}

void Noop(int) {}

// Fills the 64 places with Noop and tries one more callback, which must not be called. Repeated
// registrations take a place each, so one function is enough to fill the table. The loop relies on
// the table being empty at the start.
TEST(PluginInterfaceRegistry, SixtyFifthDeviceCallbackIsRefused)
{
    auto* gfx = static_cast<PluginGraphicsInterface*>(
        GetPluginInterfaceRegistry()->GetInterfaceSplit(kPluginGraphicsInterfaceHigh, kPluginGraphicsInterfaceLow));
    ASSERT_NE(gfx, nullptr);
    for (int i = 0; i < 64; ++i)
        gfx->RegisterDeviceEventCallback(&Noop);
    s_Events.clear();
    gfx->RegisterDeviceEventCallback(&OnDeviceEvent); // logs "Callback registration failed. ..."
    // Event type 1 leaves the renderer code as it was, so this dispatch does not change it for
    // later tests in the process.
    DispatchGraphicsDeviceEvent(nullptr, 16, 1);
    EXPECT_TRUE(s_Events.empty());
    // Each call removes a single registration, so 64 are needed to empty the table. The refused
    // callback never got a place and needs no removal.
    for (int i = 0; i < 64; ++i)
        gfx->UnregisterDeviceEventCallback(&Noop);
}

} // namespace
