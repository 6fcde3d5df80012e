#pragma once
// The common start of the scripting suites: the managed runtime over a suite's registration lists,
// then the script manager opening the named assemblies (once per test executable).
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace ScriptingTest
{
// `afterLoadLog` receives what the manager's after-load step reported (the core classes a suite's
// test assembly leaves out, say).
inline ScriptRuntimeManager* StartScriptingWorld(const EngineRegistrationLists& lists, const char* programName,
                                                 std::initializer_list<const char*> assemblyNames,
                                                 std::string* afterLoadLog = nullptr)
{
    SetEngineRegistrationLists(&lists);
    const char* argv[] = {programName};
    EXPECT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
    RegisterScriptingNativeClasses();
    auto* manager = static_cast<ScriptRuntimeManager*>(
        Object::Produce(TypeOf<ScriptRuntimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_NE(manager, nullptr);
    if (manager == nullptr)
        return nullptr;
    for (const char* name : assemblyNames)
        manager->GetAssemblyNames().push_back(core::string(name));
    ConsoleCapture console;
    manager->OnAfterLoad(0);
    if (afterLoadLog != nullptr)
        *afterLoadLog = console.Text();
    return manager;
}
} // namespace ScriptingTest
