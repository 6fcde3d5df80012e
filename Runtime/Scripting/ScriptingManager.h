#pragma once
// The script manager (global manager slot 5): the managed runtime's start and stop, the assembly
// images of the build, the class-library classes the engine uses, the native <-> managed class
// tables, and the lookups of managed classes and methods by assembly, namespace and name.
#include "Platform/Qorvex/TypeInfo.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <atomic>
#include <cstdint>

// Starts the managed runtime: registers every internal call, then every managed assembly of the
// installed lists, then starts the runtime with `dataDirectory`/`configDirectory` (the Data/Managed
// folder) and the root domain. False when the runtime or a required assembly could not start: the
// platform start-up treats that as fatal.
bool InitializeScriptingRuntime(const char* configDirectory, const char* dataDirectory, int argc,
                                const char* const* argv);
// Removes the log's stack-trace provider, then stops the runtime.
void CleanupScriptingRuntime();
bool IsScriptingRuntimeInitialized();
// The platform start-up's failure path: prints "QORVEX intialization failed" and ends the process
// with status 1. Does not return.
[[noreturn]] void ExitAfterScriptingRuntimeFailure();
// The start-up step: InitializeScriptingRuntime, else ExitAfterScriptingRuntimeFailure.
void InitializeScriptingRuntimeOrExit(const char* configDirectory, const char* dataDirectory, int argc,
                                      const char* const* argv);

// Runs the finalizers of managed objects the collector found unreachable; main thread only (they
// free engine records). Returns how many ran. The player loop calls it once a frame; also after
// CollectScriptingGarbage.
int RunPendingScriptingFinalizers();

// Classes and methods of the class library the engine uses, looked up once after load.
struct CommonScriptingClasses
{
    ScriptingImagePtr engineImage = nullptr;
    ScriptingClassPtr enumClass = nullptr;
    ScriptingClassPtr ienumerator = nullptr;
    ScriptingClassPtr systemObject = nullptr;
    ScriptingClassPtr valueType = nullptr;
    ScriptingClassPtr attribute = nullptr;
    ScriptingClassPtr intPtr = nullptr;
    ScriptingClassPtr uInt16 = nullptr;
    ScriptingClassPtr uInt32 = nullptr;
    ScriptingClassPtr uInt64 = nullptr;
    ScriptingClassPtr int16 = nullptr;
    ScriptingClassPtr int32 = nullptr;
    ScriptingClassPtr int64 = nullptr;
    ScriptingClassPtr boolean = nullptr;
    ScriptingClassPtr multicastDelegate = nullptr;
    ScriptingClassPtr attributeUsageAttribute = nullptr;
    ScriptingClassPtr hashtable = nullptr;
    ScriptingClassPtr arrayList = nullptr;
    ScriptingClassPtr iList = nullptr;
    ScriptingClassPtr iDictionary = nullptr;
    ScriptingClassPtr dateTime = nullptr;
    ScriptingClassPtr sByte = nullptr;
    ScriptingClassPtr byte = nullptr;
    ScriptingClassPtr char_ = nullptr;
    ScriptingClassPtr string = nullptr;
    ScriptingClassPtr single = nullptr;
    ScriptingClassPtr floatArray = nullptr;
    ScriptingClassPtr double_ = nullptr;
    ScriptingMethodPtr moveNext;
    ScriptingMethodPtr getCurrent;
    ScriptingMethodPtr dispose;
};

// The per-class script caches (keyed by the complement of the class pointer) belong to the script
// cache code, which defines this type and installs how to free it with the manager.
struct ScriptCacheMap;
using ScriptCacheMapRelease = void (*)(ScriptCacheMap* caches);
void SetScriptCacheMapRelease(ScriptCacheMapRelease release);

struct NativeTypeForClass
{
    ScriptingClassPtr klass;
    const TypeRecord* type;
};

class ScriptRuntimeManager : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(ScriptRuntimeManager, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    // Enters manager slot 5.
    explicit ScriptRuntimeManager(MemLabel label);
    ~ScriptRuntimeManager() override;

    // Opens the assemblies, registers the unhandled-exception catcher, loads the common classes,
    // builds the class tables and installs the log's stack-trace provider.
    void OnAfterLoad(uint32_t mode) override;

    // Serialized: the scripts of the build and the assembly file names (index 0: the engine's API).
    dynamic_array<int32_t>& GetScripts() { return m_Scripts; }
    dynamic_array<core::string>& GetAssemblyNames() { return m_AssemblyNames; }

    // Class in an assembly: "mscorlib"/"mscorlib.dll" is the class library; otherwise every opened
    // image whose name matches, in order. No message.
    ScriptingClassPtr FindClassInAssembly(const char* assemblyName, const char* ns, const char* className) const;
    // As FindClassInAssembly; "Outer/Inner" names a nested class.
    ScriptingClassPtr GetScriptingClass(const char* assemblyName, const char* ns, const char* className) const;
    ScriptingMethodPtr GetScriptingMethod(const char* assemblyName, const char* ns, const char* className,
                                          const char* methodName) const;
    const TypeRecord* FindNativeTypeForClass(ScriptingClassPtr klass) const;
    ScriptingClassPtr GetScriptingClassForNativeType(const TypeRecord* type) const;
    int GetAssemblyImageIndex(ScriptingImagePtr image) const;
    ScriptingImagePtr GetAssemblyImage(int index) const;
    size_t GetAssemblyImageCount() const { return m_AssemblyImages.size(); }
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }
    const dynamic_array<NativeTypeForClass>& GetNativeTypeByClass() const { return m_NativeTypeByClass; }

    // Steps of OnAfterLoad, public for the start-up sequence and tests.
    void OpenAssemblies();
    void RegisterUnhandledExceptionCatcher();
    void LoadCommonClasses();
    void BuildClassTables();

    // Owned by the script cache code (null until it creates the map).
    ScriptCacheMap* scriptCaches = nullptr;

    // Serialized form, version 2: "m_Scripts" (a set of PPtr<GameScript>), "m_AssemblyNames" (a vector
    // of strings). The reference remapper rewrites each script reference.
    static const char* GetTypeString() { return "ScriptRuntimeManager"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    ScriptingClassPtr GetCorlibClass(const char* ns, const char* name);
    ScriptingMethodPtr GetCorlibMethod(const char* ns, const char* className, const char* methodName);
    ScriptingClassPtr FindEngineClassByName(const char* name) const;

    dynamic_array<int32_t> m_Scripts;
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<ScriptingImagePtr> m_AssemblyImages;
    CommonScriptingClasses m_CommonClasses;
    dynamic_array<ScriptingClassPtr> m_ClassByNativeType;
    dynamic_array<NativeTypeForClass> m_NativeTypeByClass;
};

namespace scripting_detail
{
// The class tables' generation: odd while a rebuild runs, never 0 (a zeroed host word never matches).
extern std::atomic<uint64_t> g_ClassTableGeneration;
const TypeRecord* FindNativeTypeForClassAndCache(ScriptingClassPtr klass, uint64_t generation);
} // namespace scripting_detail

// FindNativeTypeForClass of the current script manager (null without one), for any thread: the answer
// is kept in the class's host word until the class tables are rebuilt or the manager goes. Host word:
// the generation in the high half, the runtime index + 1 (0: no native type) in the low half.
inline const TypeRecord* FindNativeTypeForClassCached(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    const uint64_t generation = scripting_detail::g_ClassTableGeneration.load(std::memory_order_acquire);
    const uint64_t word = klass->hostCache.load(std::memory_order_acquire);
    if ((word >> 32) == generation) [[likely]]
        return uint32_t(word) == 0 ? nullptr : GetTypeByRuntimeIndex(uint32_t(word) - 1);
    return scripting_detail::FindNativeTypeForClassAndCache(klass, generation);
}

// Fills the implementations of the scripting layer's classes (the script manager, script
// behaviours) into their records of the native class list; the registration unit runs it after
// the native classes.
void RegisterScriptingNativeClasses();

ScriptRuntimeManager& GetScriptRuntimeManager();
ScriptRuntimeManager* GetScriptRuntimeManagerPtr();
const CommonScriptingClasses& GetCommonScriptingClasses();

// Class tables of modules (the core API table and others): rebuilt when the manager loads its
// common classes, in registration order. Each function is added once.
using ScriptingClassesCallback = void (*)();
void RegisterScriptingClassCallbacks(ScriptingClassesCallback rebuild, ScriptingClassesCallback clear);

// Lookups; all give null when nothing is found.
ScriptingClassPtr FindScriptingClass(const char* assemblyName, const char* ns, const char* className);
// The same with nested names; logs "Unable to find type [%s]%s.%s" when missing.
ScriptingClassPtr ScriptingClassNotFoundError(const char* assemblyName, const char* ns, const char* className);
// Logs "Unable to find method %s in [%s]%s.%s" when missing.
ScriptingMethodPtr ScriptingMethodNotFoundError(const char* assemblyName, const char* ns, const char* className,
                                                const char* methodName);
ScriptingMethodPtr FindScriptingMethodByNames(const char* assemblyName, const char* ns, const char* className,
                                              const char* methodName);

enum ScriptingMethodFlags : int
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoArguments = 4,
    kScriptingMethodThisClassOnly = 8,
};
// parameterCount -1 accepts any count. Open generic methods never match.
ScriptingMethodPtr FindScriptingMethod(ScriptingClassPtr klass, const char* name, int parameterCount);
ScriptingMethodPtr FindScriptingMethodWithFlags(ScriptingClassPtr klass, const char* name, int parameterCount,
                                                int flags);
ScriptingMethodPtr FindScriptingMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags);
// In `klass` and each base, each time that class only, stopping before `stopClass` (null: the root).
ScriptingMethodPtr FindScriptingMethodUpTo(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
ScriptingClassPtr GetFirstNonGenericBaseClass(ScriptingClassPtr klass, ScriptingClassPtr stopClass);
ScriptingClassPtr GetScriptingClassForNativeType(const TypeRecord* type);
