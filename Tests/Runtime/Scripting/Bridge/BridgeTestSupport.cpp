#include "Tests/Runtime/Scripting/Bridge/BridgeTestSupport.h"

#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Scripting/Bridge/BridgeTestTypes.h"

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
    SetEngineRegistrationLists(&kBridgeLists);
    const char* argv[] = {"tarvo_bridge_tests"};
    EXPECT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
    RegisterScriptingNativeClasses();
    auto* manager = static_cast<ScriptRuntimeManager*>(
        Object::Produce(TypeOf<ScriptRuntimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_NE(manager, nullptr);
    manager->GetAssemblyNames().push_back(core::string("TarvoEngine.dll"));
    manager->GetAssemblyNames().push_back(core::string(""));
    manager->GetAssemblyNames().push_back(core::string("BridgeTest.dll"));
    {
        ConsoleCapture console;
        manager->OnAfterLoad(0);
        g_AfterLoadLog = console.Text();
    }
    if (GetDelayedCallManagerPtr() == nullptr)
        SetManagerByIndex(kDelayedCallManager,
                          Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    return manager;
}
} // namespace

ScriptRuntimeManager& BridgeWorld()
{
    static ScriptRuntimeManager* manager = CreateWorld();
    return *manager;
}

const std::string& BridgeAfterLoadLog()
{
    BridgeWorld();
    return g_AfterLoadLog;
}
