#pragma once
// The build's record of static script methods to call once when the player starts: before the
// first scene's objects are awakened and after that scene has loaded, engine methods first.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>

struct RuntimeInitializeClassInfo
{
    int32_t assemblyNameIndex = 0;
    int32_t namespaceIndex = 0;
    core::string className;
    int32_t numOfMethods = 0; // recorded by the build, not used when running
    int32_t methodIndex = 0;  // recorded by the build, not used when running
    bool isTarvoClass = false;

    static const char* GetTypeString() { return "ClassInfo"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

struct RuntimeInitializeMethodInfo
{
    int32_t classIndex = 0;
    core::string methodName;
    int32_t orderNumber = 0; // the execution-order lists already carry the order

    static const char* GetTypeString() { return "ClassMethodInfo"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

enum RuntimeInitializeLoadPhase
{
    kRuntimeInitializeBeforeSceneLoad = 0,
    kRuntimeInitializeAfterSceneLoad = 1,
};

// The scene load mode of the player's load of its first scene.
constexpr int kRuntimeInitializeFirstSceneLoadMode = 2;

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit RuntimeInitializeOnLoadManager(MemLabel label);
    ~RuntimeInitializeOnLoadManager() override;

    // Runs the engine list of the phase, then the project list. An entry whose class or method
    // is not found is skipped silently; one whose index lies outside its table is skipped with an
    // error; a method's exception is logged and the next entry runs.
    void ExecuteInitializeOnLoad(RuntimeInitializeLoadPhase phase);

    static const char* GetTypeString() { return "RuntimeInitializeOnLoadManager"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    dynamic_array<core::string>& GetAssemblyNames() { return m_AssemblyNames; }
    dynamic_array<core::string>& GetNamespaceNames() { return m_NamespaceNames; }
    dynamic_array<RuntimeInitializeClassInfo>& GetClassInfos() { return m_ClassInfos; }
    dynamic_array<RuntimeInitializeMethodInfo>& GetClassMethodInfos() { return m_ClassMethodInfos; }
    dynamic_array<int32_t>& GetBeforeEngineMethodOrder() { return m_BeforeTarvoMethodExecutionOrders; }
    dynamic_array<int32_t>& GetAfterEngineMethodOrder() { return m_AfterTarvoMethodExecutionOrders; }
    dynamic_array<int32_t>& GetBeforeMethodOrder() { return m_BeforeMethodExecutionOrders; }
    dynamic_array<int32_t>& GetAfterMethodOrder() { return m_AfterMethodExecutionOrders; }

    // The scene hooks the class's start-up callback registers: the before phase in the
    // scene-integration array (global callbacks 5), the after phase in the array scene loading
    // invokes after the scene-loaded notification (global callbacks 6). Both act only for the
    // first-scene load mode.
    static void BeforeSceneLoadHook(int sceneHandle, void* awakeQueue, int loadMode);
    static void AfterSceneLoadHook(int sceneHandle, void* awakeQueue, int loadMode);

  private:
    void ExecuteList(const dynamic_array<int32_t>& order, const char* listName);
    void ExecuteEntry(int32_t methodIndex, const char* listName);

    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<core::string> m_NamespaceNames;
    dynamic_array<RuntimeInitializeClassInfo> m_ClassInfos;
    dynamic_array<RuntimeInitializeMethodInfo> m_ClassMethodInfos;
    dynamic_array<int32_t> m_BeforeTarvoMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterTarvoMethodExecutionOrders;
    dynamic_array<int32_t> m_BeforeMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterMethodExecutionOrders;
};

// Manager slot 19; null when the global managers did not hold one.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();

// Completes the class's record (class ID 300; its place in the class list is kept by the object
// layer's list); a class list of the registration unit.
void RegisterClass_RuntimeInitializeOnLoadManager();
