/*
 * Builds the one scripting world that the bridge tests share and keeps what was logged while it
 * started. BridgeAfterLoadLog goes through BridgeWorld first, so the log is filled whichever of
 * the two is called first.
 */
#include "Tests/Runtime/Scripting/Bridge/BridgeTestSupport.h"

#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Tests/Runtime/Scripting/Bridge/BridgeTestTypes.h"
#include "Tests/Runtime/Scripting/ScriptingTestWorld.h"

#include <array>
#include <string>

namespace
{
std::string g_AfterLoadLog;

const std::array<ManagedAssemblyEntry, 3> kBridgeAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"BridgeTest.dll", &RegisterBridgeTestAssembly},
}};
const EngineRegistrationLists kBridgeLists = {
    nullptr, 0, nullptr, 0, kBridgeAssemblies.data(), kBridgeAssemblies.size()};

ScriptRuntimeManager* CreateWorld()
{
    ScriptRuntimeManager* manager = ScriptingTest::StartScriptingWorld(
        kBridgeLists, "tarvo_bridge_tests", {"TarvoEngine.dll", "", "BridgeTest.dll"}, &g_AfterLoadLog);
    // The slot may already be taken once the world has started, so a manager is produced only when
    // there is none.
    if (GetDelayedCallManagerPtr() == nullptr)
        SetManagerByIndex(kDelayedCallManager,
                          Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    return manager;
}
} // namespace

ScriptRuntimeManager& BridgeWorld()
{
    // A local static is initialised once, on the first call; later calls get the same world.
    static ScriptRuntimeManager* manager = CreateWorld();
    return *manager;
}

const std::string& BridgeAfterLoadLog()
{
    BridgeWorld();
    return g_AfterLoadLog;
}
