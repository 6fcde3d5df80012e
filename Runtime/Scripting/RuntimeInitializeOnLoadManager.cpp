/*
 * Runs a recorded list of static script methods around the player's first scene load. Two scene
 * callbacks, registered when the class starts up, find the manager and ask it for one phase; a
 * phase walks its engine order list and then its project order list. Each list element is an index
 * into the method table, whose entry leads to the class table and from there to the assembly and
 * namespace names, so a method is resolved by name only at the moment it is called. The tables
 * link to each other by position alone, and a bad entry costs only its own call.
 */
#include "Runtime/Scripting/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

// The order of these calls is the serialized layout: moving a field or dropping an Align would
// make existing data read wrongly. An Align follows the string and the bool because their sizes
// need not be a multiple of the alignment.
template <typename TransferFunction> void RuntimeInitializeClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(assemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(namespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(className, "m_ClassName");
    transfer.Align();
    transfer.Transfer(numOfMethods, "m_NumOfMethods");
    transfer.Transfer(methodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(isTarvoClass, "m_IsTarvoClass");
    transfer.Align();
}

template <typename TransferFunction> void RuntimeInitializeMethodInfo::Transfer(TransferFunction& transfer)
{
    // A position in the manager's class table. The transfer accepts whatever value is stored; the
    // range is checked only when the entry runs.
    transfer.Transfer(classIndex, "m_ClassIndex");
    transfer.Transfer(methodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(orderNumber, "m_OrderNumber");
    transfer.Align();
}

// The tables start empty and allocate under kMemManager, whatever label the manager object itself
// is given.
RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabel label)
    : GlobalGameManager(label), m_AssemblyNames(kMemManager), m_NamespaceNames(kMemManager), m_ClassInfos(kMemManager),
      m_ClassMethodInfos(kMemManager), m_BeforeTarvoMethodExecutionOrders(kMemManager),
      m_AfterTarvoMethodExecutionOrders(kMemManager), m_BeforeMethodExecutionOrders(kMemManager),
      m_AfterMethodExecutionOrders(kMemManager)
{
}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager() = default;

// The eight arrays belong together: the order lists index the method table, methods index the
// class table, and classes index the two name tables. Changing one array's positions without the
// others makes entries call the wrong method or be skipped.
template <typename TransferFunction> void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    // No object references: nothing to remap.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
        transfer.Align();
        transfer.Transfer(m_ClassInfos, "m_ClassInfos");
        transfer.Align();
        transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
        transfer.Align();
        transfer.Transfer(m_BeforeTarvoMethodExecutionOrders, "m_BeforeTarvoMethodExecutionOrders");
        transfer.Transfer(m_AfterTarvoMethodExecutionOrders, "m_AfterTarvoMethodExecutionOrders");
        transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
        transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
        transfer.Align();
        transfer.Align();
    }
}

TARVO_IMPLEMENT_TRANSFERS(RuntimeInitializeOnLoadManager)

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(RuntimeInitializeLoadPhase phase)
{
    // Any phase value other than the before phase runs the after lists. Engine methods go first,
    // so a project method can rely on what they set up in the same phase.
    if (phase == kRuntimeInitializeBeforeSceneLoad)
    {
        ExecuteList(m_BeforeTarvoMethodExecutionOrders, "m_BeforeTarvoMethodExecutionOrders");
        ExecuteList(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    }
    else
    {
        ExecuteList(m_AfterTarvoMethodExecutionOrders, "m_AfterTarvoMethodExecutionOrders");
        ExecuteList(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    }
}

// Calls the entries exactly as listed: with {4, 1, 4}, method 4 runs, then 1, then 4 again.
// Nothing is sorted or deduplicated here, and the methods' orderNumber is not consulted.
void RuntimeInitializeOnLoadManager::ExecuteList(const dynamic_array<int32_t>& order, const char* listName)
{
    // A called method may change the tables; walk a copy of the order.
    const dynamic_array<int32_t> copy(order, kMemManager);
    // The copy fixes only the order. Each index is looked up in the tables as they stand when its
    // turn comes, so an entry that an earlier call removed from the end of the table fails the
    // range check.
    for (int32_t methodIndex : copy)
        ExecuteEntry(methodIndex, listName);
}

namespace
{
// Stored indices are not trusted: every one is checked against its table.
bool IsInTable(int32_t index, size_t size)
{
    // The sign is tested before the cast, which would turn -1 into a huge unsigned value. With a
    // size of 3, indices 0 to 2 pass while -1 and 3 fail; with an empty table nothing passes.
    return index >= 0 && static_cast<size_t>(index) < size;
}
} // namespace

// Follows the chain from method to class to names, checking each index before it is used. For
// example, method 5 with class index 2 reads m_ClassInfos[2], and that record supplies the
// assembly and namespace positions for the class lookup.
void RuntimeInitializeOnLoadManager::ExecuteEntry(int32_t methodIndex, const char* listName)
{
    if (!IsInTable(methodIndex, m_ClassMethodInfos.size()))
    {
        ErrorFormat("Initialize-on-load entry skipped: %s names method %d of %u.", listName, methodIndex,
                    static_cast<unsigned>(m_ClassMethodInfos.size()));
        return;
    }
    // This reference and the class reference below point into the tables. The invoked method may
    // change those tables, so neither may be read after Invoke.
    const RuntimeInitializeMethodInfo& method = m_ClassMethodInfos[static_cast<size_t>(methodIndex)];
    if (!IsInTable(method.classIndex, m_ClassInfos.size()))
    {
        ErrorFormat("Initialize-on-load method '%s' skipped: it names class %d of %u.", method.methodName.c_str(),
                    method.classIndex, static_cast<unsigned>(m_ClassInfos.size()));
        return;
    }
    const RuntimeInitializeClassInfo& info = m_ClassInfos[static_cast<size_t>(method.classIndex)];
    // Both indices are checked together and the message prints both with their table sizes, so one
    // error shows which of them is out of range.
    if (!IsInTable(info.assemblyNameIndex, m_AssemblyNames.size()) ||
        !IsInTable(info.namespaceIndex, m_NamespaceNames.size()))
    {
        ErrorFormat("Initialize-on-load class '%s' skipped: it names assembly %d of %u and namespace %d of %u.",
                    info.className.c_str(), info.assemblyNameIndex, static_cast<unsigned>(m_AssemblyNames.size()),
                    info.namespaceIndex, static_cast<unsigned>(m_NamespaceNames.size()));
        return;
    }
    ScriptingClassPtr klass =
        FindScriptingClass(m_AssemblyNames[static_cast<size_t>(info.assemblyNameIndex)].c_str(),
                           m_NamespaceNames[static_cast<size_t>(info.namespaceIndex)].c_str(), info.className.c_str());
    if (klass == nullptr)
        return;
    // Only a static method without parameters can be called with no object and no arguments.
    ScriptingMethodPtr target = FindScriptingMethodWithFlags(klass, method.methodName.c_str(), -1,
                                                             kScriptingMethodStaticOnly | kScriptingMethodNoArguments);
    if (target == nullptr)
        return;
    ScriptingInvocation invocation(target);
    // Receives the exception and is then dropped without being read, so a throwing method does not
    // stop the loop in ExecuteList.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception); // an exception is logged by the invocation
}

void RuntimeInitializeOnLoadManager::BeforeSceneLoadHook(int, void*, int loadMode)
{
    // This test alone keeps the methods to the first scene. The manager keeps no record of having
    // run, so another load with the same mode would call them all again.
    if (loadMode != kRuntimeInitializeFirstSceneLoadMode)
        return;
    // Without a manager the phase passes quietly and no method is called.
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(kRuntimeInitializeBeforeSceneLoad);
}

void RuntimeInitializeOnLoadManager::AfterSceneLoadHook(int, void*, int loadMode)
{
    if (loadMode != kRuntimeInitializeFirstSceneLoadMode)
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(kRuntimeInitializeAfterSceneLoad);
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    // The lookup returns a plain Object, so the type is tested before the cast; a slot that holds
    // an object of another class gives null, just like an empty one.
    Object* manager = GetManagerByIndexUnchecked(kRuntimeInitializeOnLoadManager);
    return manager != nullptr && manager->IsDerivedFrom<RuntimeInitializeOnLoadManager>()
               ? static_cast<RuntimeInitializeOnLoadManager*>(manager)
               : nullptr;
}

namespace
{
void RuntimeInitializeOnLoadClassInit()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The check keeps a repeated class start-up from adding the hook twice, which would run every
    // listed method twice for one scene load.
    if (!callbacks.sceneLoaded.IsRegistered(&RuntimeInitializeOnLoadManager::BeforeSceneLoadHook))
        callbacks.sceneLoaded.Register(&RuntimeInitializeOnLoadManager::BeforeSceneLoadHook);
    if (!callbacks.sceneLoadedProcessed.IsRegistered(&RuntimeInitializeOnLoadManager::AfterSceneLoadHook))
        callbacks.sceneLoadedProcessed.Register(&RuntimeInitializeOnLoadManager::AfterSceneLoadHook);
}

// Takes out both hooks, so that a later class start-up finds them absent and registers them again.
void RuntimeInitializeOnLoadClassCleanup()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneLoaded.Unregister(&RuntimeInitializeOnLoadManager::BeforeSceneLoadHook);
    callbacks.sceneLoadedProcessed.Unregister(&RuntimeInitializeOnLoadManager::AfterSceneLoadHook);
}
} // namespace

void RegisterClass_RuntimeInitializeOnLoadManager()
{
    // The two callbacks at the start and end of the last line connect the manager to scene
    // loading. Without the first, the manager could still be created and filled, but neither hook
    // would be registered here.
    CompleteNativeClass({&TypeContainer<RuntimeInitializeOnLoadManager>::rtti, TypeOf<GlobalGameManager>(),
                         "RuntimeInitializeOnLoadManager", "", 300, sizeof(RuntimeInitializeOnLoadManager),
                         &ProduceObjectOfClass<RuntimeInitializeOnLoadManager>, false, false,
                         &RuntimeInitializeOnLoadClassInit, nullptr, &RuntimeInitializeOnLoadClassCleanup});
}
