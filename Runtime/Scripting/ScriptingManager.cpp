/*
 * Starts and stops the managed runtime and keeps the tables that tie managed classes to native
 * types. InitializeScriptingRuntime has to succeed first; a loaded ScriptRuntimeManager then opens
 * its listed assemblies, fetches the common classes and builds the tables, each step using earlier
 * ones. Lookups by name search the opened images, while lookups between class and native type read
 * the tables. The free functions reach the manager through the global manager list, and those that
 * test for it answer null when there is none. A generation counter outdates answers cached on the
 * classes when the tables change.
 */
#include "Runtime/Scripting/ScriptingManager.h"

#include "Platform/Qorvex/Heap.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Serialization/ManagedTransfer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
bool g_RuntimeInitialized = false;
ScriptCacheMapRelease g_ScriptCacheMapRelease = nullptr;

constexpr size_t kMaxClassCallbacks = 64;
struct ClassCallbackArray
{
    ScriptingClassesCallback items[kMaxClassCallbacks];
    size_t count = 0;
    // Skips null and functions already listed, so registering twice still gives one call per load.
    // A new function beyond 64 is logged and dropped.
    void AddOnce(ScriptingClassesCallback fn)
    {
        if (fn == nullptr)
            return;
        for (size_t i = 0; i < count; ++i)
            if (items[i] == fn)
                return;
        if (count < kMaxClassCallbacks)
            items[count++] = fn;
        else
            ErrorString("Too many scripting class callbacks registered");
    }
};
ClassCallbackArray g_RebuildCallbacks;
ClassCallbackArray g_ClearCallbacks;

// "TarvoEngine" matches an image named ".../TarvoEngine.dll"; the reverse does not.
bool AssemblyNameMatches(const char* wanted, const char* imageName)
{
    // The exact comparison comes first. Otherwise the directory and the last extension are cut
    // from the image name, so "/x/TarvoEngine.UI.dll" counts as "TarvoEngine.UI", 14 characters,
    // and the 11 of "TarvoEngine" do not match it.
    if (std::strcmp(wanted, imageName) == 0)
        return true;
    const char* base = std::strrchr(imageName, '/');
    base = base ? base + 1 : imageName;
    const char* dot = std::strrchr(base, '.');
    const size_t length = dot ? size_t(dot - base) : std::strlen(base);
    return std::strlen(wanted) == length && std::strncmp(wanted, base, length) == 0;
}

bool IsCorlibName(const char* name)
{
    return std::strcmp(name, "mscorlib.dll") == 0 || std::strcmp(name, "mscorlib") == 0;
}

// The order is a priority: FindEngineClassByName takes the first namespace that has the name, so a
// class name used in two of them resolves to the earlier.
const char* const kEngineNamespaces[] = {
    "TarvoEngine",           "TarvoEngine.Audio",     "TarvoEngine.Experimental.Director",
    "TarvoEngine.AI",        "TarvoEngine.Profiling", "TarvoEngine.VR",
    "TarvoEngine.Rendering", "TarvoEngine.Video",
};
} // namespace

// ---- runtime start and stop ----------------------------------------------------------------------

bool InitializeScriptingRuntime(const char* configDirectory, const char* dataDirectory, int argc,
                                const char* const* argv)
{
    // Internal calls are registered before the backend starts, and the corlib is asked for only
    // once it runs. A failed step logs its own message and returns before the object hooks are
    // installed.
    if (!RegisterAllInternalCalls())
    {
        ErrorString("The managed runtime could not register its internal calls");
        return false;
    }
    if (!ScriptingBackendStart(argc, argv, configDirectory, dataDirectory, "QORVEX Root Domain"))
    {
        ErrorString("The managed runtime could not start");
        return false;
    }
    if (GetScriptingCorlib() == nullptr || !RegisterAllManagedAssemblies())
    {
        ErrorString("The managed runtime could not register its assemblies");
        return false;
    }
    InstallObjectScriptingHooks();
    g_RuntimeInitialized = true;
    return true;
}

void CleanupScriptingRuntime()
{
    // Taken away first, so that a message logged while the backend stops does not call into
    // managed code for a trace.
    SetStackTraceProvider(nullptr);
    ScriptingBackendStop();
    g_RuntimeInitialized = false;
}

bool IsScriptingRuntimeInitialized()
{
    return g_RuntimeInitialized;
}

void ExitAfterScriptingRuntimeFailure()
{
    fprintf(stderr, "QORVEX intialization failed\n");
    fflush(stderr);
    exit(1);
}

void InitializeScriptingRuntimeOrExit(const char* configDirectory, const char* dataDirectory, int argc,
                                      const char* const* argv)
{
    if (!InitializeScriptingRuntime(configDirectory, dataDirectory, argc, argv))
        ExitAfterScriptingRuntimeFailure();
}

int RunPendingScriptingFinalizers()
{
    if (!qv::IsStarted())
        return 0;
    return qv::Heap::InvokeFinalizers();
}

// ---- the manager -----------------------------------------------------------------------------

void SetScriptCacheMapRelease(ScriptCacheMapRelease release)
{
    g_ScriptCacheMapRelease = release;
}

ScriptRuntimeManager::ScriptRuntimeManager(MemLabel label)
    : GlobalGameManager(label), m_Scripts(kMemScriptManager), m_AssemblyNames(kMemScriptManager),
      m_AssemblyImages(kMemScriptManager), m_ClassByNativeType(kMemScriptManager),
      m_NativeTypeByClass(kMemScriptManager)
{
    // Makes the manager reachable through GetScriptRuntimeManagerPtr at once, while its tables are
    // still empty. Until OnAfterLoad has run, class lookups in engine assemblies therefore find
    // nothing.
    SetManagerByIndex(kScriptRuntimeManager, this);
}

namespace scripting_detail
{
// Stamps the answers cached on classes. BuildClassTables raises it before and after changing the
// tables, so the first build takes it from 2 through 3 to 4; an answer looked up at 3 may come
// from half-built tables and is not stored.
std::atomic<uint64_t> g_ClassTableGeneration{2};

// Searches the sorted table and stores the answer, also a negative one, in the class. The
// generation is the caller's and is not read again, so if a rebuild begins meanwhile the answer
// carries the old number.
const TypeRecord* FindNativeTypeForClassAndCache(ScriptingClassPtr klass, uint64_t generation)
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const TypeRecord* type = manager->FindNativeTypeForClass(klass);
    // The cache holds an index, not a pointer, so a type is stored only if its index leads back to
    // the same record; others are returned uncached.
    const bool indexed = type == nullptr || (type->runtimeTypeIndex < GetRuntimeTypes().count &&
                                             GetTypeByRuntimeIndex(type->runtimeTypeIndex) == type);
    // The generation goes into the upper 32 bits and the index plus one into the lower, which
    // leaves 0 for a class without a native type. At generation 4 a type with index 7 is stored as
    // 0x400000008.
    if (indexed && (generation & 1) == 0)
        klass->hostCache.store(generation << 32 | (type != nullptr ? uint64_t(type->runtimeTypeIndex) + 1 : 0),
                               std::memory_order_release);
    return type;
}
} // namespace scripting_detail

namespace
{
void BumpClassTableGeneration()
{
    scripting_detail::g_ClassTableGeneration.fetch_add(1, std::memory_order_acq_rel);
}
} // namespace

ScriptRuntimeManager::~ScriptRuntimeManager()
{
    // Cached answers must stop matching before the tables go away, and the trace provider looks
    // classes up in this manager.
    BumpClassTableGeneration();
    SetStackTraceProvider(nullptr);
    if (scriptCaches != nullptr && g_ScriptCacheMapRelease != nullptr)
        g_ScriptCacheMapRelease(scriptCaches);
    scriptCaches = nullptr;
}

// The order matters. Lookups need the opened images; BuildClassTables pairs the boolean, int32 and
// single classes that LoadCommonClasses has fetched; and the trace provider, which searches
// TarvoEngine.dll, is installed after the assemblies are open.
void ScriptRuntimeManager::OnAfterLoad(uint32_t mode)
{
    GlobalGameManager::OnAfterLoad(mode);
    OpenAssemblies();
    RegisterUnhandledExceptionCatcher();
    LoadCommonClasses();
    BuildClassTables();
    SetStackTraceProvider(&ExtractStackTraceForLog);
    BuildManagedTransferCommandTables();
}

void ScriptRuntimeManager::OpenAssemblies()
{
    // Keeps images and names parallel: an empty name or an assembly that does not open leaves null
    // at its own position, so the indexes of the others do not shift.
    m_AssemblyImages.resize_initialized(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i].empty())
            continue;
        ScriptingAssemblyPtr assembly =
            ScriptingDomainOpenAssembly(GetScriptingRootDomain(), m_AssemblyNames[i].c_str());
        m_AssemblyImages[i] = assembly ? ScriptingAssemblyGetImage(assembly) : nullptr;
    }
}

void ScriptRuntimeManager::RegisterUnhandledExceptionCatcher()
{
    ScriptingClassPtr klass = FindClassInAssembly("TarvoEngine.dll", "TarvoEngine", "UnhandledExceptionHandler");
    ScriptingMethodPtr method = klass ? FindScriptingMethod(klass, "RegisterUECatcher", -1) : ScriptingMethodPtr();
    if (method.IsNull())
    {
        // Nothing to invoke: say so instead of calling through a null method.
        ErrorString(
            "Unable to find method RegisterUECatcher in [TarvoEngine.dll]TarvoEngine.UnhandledExceptionHandler");
        return;
    }
    ScriptingInvocation invocation(method);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// A missing class is logged and does not stop the load, so readers of the common classes can meet
// null entries.
ScriptingClassPtr ScriptRuntimeManager::GetCorlibClass(const char* ns, const char* name)
{
    ScriptingClassPtr klass = ScriptingClassFromName(GetScriptingCorlib(), ns, name);
    if (klass == nullptr)
        ErrorFormat("Unable to find corlib type %s.%s", ns, name);
    return klass;
}

ScriptingMethodPtr ScriptRuntimeManager::GetCorlibMethod(const char* ns, const char* className, const char* methodName)
{
    ScriptingClassPtr klass = ScriptingClassFromName(GetScriptingCorlib(), ns, className);
    ScriptingMethodPtr method = klass ? FindScriptingMethod(klass, methodName, -1) : ScriptingMethodPtr();
    if (method.IsNull())
        ErrorFormat("Unable to find method %s in corlib %s.%s", methodName, ns, className);
    return method;
}

void ScriptRuntimeManager::LoadCommonClasses()
{
    // Callbacks run in registration order and before the common classes are reset, so a callback
    // must not count on new values in m_CommonClasses.
    for (size_t i = 0; i < g_RebuildCallbacks.count; ++i)
        g_RebuildCallbacks.items[i]();
    CommonScriptingClasses& c = m_CommonClasses;
    c = CommonScriptingClasses();
    // The core class table is built on its first use, here; later loads rebuild it above.
    ScriptingClassPtr engineObject = GetCoreScriptingClasses().engineObject;
    c.engineImage = engineObject ? ScriptingClassGetImage(engineObject) : nullptr;
    c.enumClass = GetCorlibClass("System", "Enum");
    c.ienumerator = GetCorlibClass("System.Collections", "IEnumerator");
    c.systemObject = GetCorlibClass("System", "Object");
    c.valueType = GetCorlibClass("System", "ValueType");
    c.attribute = GetCorlibClass("System", "Attribute");
    c.intPtr = GetCorlibClass("System", "IntPtr");
    c.uInt16 = GetCorlibClass("System", "UInt16");
    c.uInt32 = GetCorlibClass("System", "UInt32");
    c.uInt64 = GetCorlibClass("System", "UInt64");
    c.int16 = GetCorlibClass("System", "Int16");
    c.int32 = GetCorlibClass("System", "Int32");
    c.int64 = GetCorlibClass("System", "Int64");
    c.boolean = GetCorlibClass("System", "Boolean");
    c.multicastDelegate = GetCorlibClass("System", "MulticastDelegate");
    c.attributeUsageAttribute = GetCorlibClass("System", "AttributeUsageAttribute");
    c.hashtable = GetCorlibClass("System.Collections", "Hashtable");
    c.arrayList = GetCorlibClass("System.Collections", "ArrayList");
    c.iList = GetCorlibClass("System.Collections", "IList");
    c.iDictionary = GetCorlibClass("System.Collections", "IDictionary");
    c.dateTime = GetCorlibClass("System", "DateTime");
    c.sByte = GetCorlibClass("System", "SByte");
    c.byte = GetCorlibClass("System", "Byte");
    c.char_ = GetCorlibClass("System", "Char");
    c.string = GetCorlibClass("System", "String");
    c.single = GetCorlibClass("System", "Single");
    // Without Single there is no float array class: leave it null rather than ask for one of null.
    if (c.single != nullptr)
        c.floatArray = ScriptingArrayClassGet(c.single, 1);
    else
        ErrorString("Unable to make the float array class: System.Single is missing");
    c.double_ = GetCorlibClass("System", "Double");
    c.moveNext = GetCorlibMethod("System.Collections", "IEnumerator", "MoveNext");
    c.getCurrent = GetCorlibMethod("System.Collections", "IEnumerator", "get_Current");
    c.dispose = GetCorlibMethod("System", "IDisposable", "Dispose");
}

ScriptingClassPtr ScriptRuntimeManager::FindEngineClassByName(const char* name) const
{
    for (const char* ns : kEngineNamespaces)
        if (ScriptingClassPtr klass = FindClassInAssembly("TarvoEngine.dll", ns, name))
            return klass;
    return nullptr;
}

// The two tables are not mirror images. m_ClassByNativeType gives a type without a class of its
// own the class of its nearest base that has one; m_NativeTypeByClass lists only a type's own
// class, plus a few fixed pairs. If Base has a class and Derived has none, Derived maps to Base's
// class, but that class maps only to Base.
void ScriptRuntimeManager::BuildClassTables()
{
    // Answers cached under the old tables stop matching: once now, once when the new ones are whole.
    BumpClassTableGeneration();
    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    FindAllDerivedTypes(TypeOf<Object>(), types, 0);
    m_ClassByNativeType.clear_dealloc();
    m_ClassByNativeType.resize_initialized(GetRuntimeTypes().count, nullptr);
    m_NativeTypeByClass.clear_dealloc();

    ScriptingClassPtr managedObject = FindClassInAssembly("TarvoEngine.dll", "TarvoEngine", "Object");
    auto engineClassOf = [&](const TypeRecord* t) -> ScriptingClassPtr
    {
        // A matching name is not enough: the class must also descend from the managed Object, so
        // an unrelated engine class that shares a native type's name is not paired with it.
        ScriptingClassPtr klass = FindEngineClassByName(t->className);
        if (klass != nullptr && managedObject != nullptr && ScriptingClassHasParent(klass, managedObject))
            return klass;
        return nullptr;
    };
    for (const TypeRecord* t : types)
    {
        ScriptingClassPtr own = t == TypeOf<Object>() ? managedObject : engineClassOf(t);
        ScriptingClassPtr entry = own;
        // Walks up the native bases until one has a class, at the latest Object, which stands for
        // the managed Object if that was found.
        for (const TypeRecord* at = t->base; entry == nullptr && at != nullptr; at = at->base)
            entry = at == TypeOf<Object>() ? managedObject : engineClassOf(at);
        if (t->runtimeTypeIndex < m_ClassByNativeType.size())
            m_ClassByNativeType[t->runtimeTypeIndex] = entry;
        if (own != nullptr)
            m_NativeTypeByClass.push_back({own, t});
    }
    // Adds classes that need not descend from the managed Object, such as the corlib's Int32 for
    // int. A pair with either side missing is left out.
    auto addFixedPair = [&](ScriptingClassPtr klass, const char* nativeName)
    {
        const TypeRecord* type = FindTypeByName(nativeName);
        if (klass != nullptr && type != nullptr)
            m_NativeTypeByClass.push_back({klass, type});
    };
    addFixedPair(FindEngineClassByName("Collision"), "Collision");
    addFixedPair(FindEngineClassByName("Collision2D"), "Collision2D");
    addFixedPair(m_CommonClasses.boolean, "bool");
    addFixedPair(m_CommonClasses.int32, "int");
    addFixedPair(m_CommonClasses.single, "float");

    // First appended wins among equal classes.
    std::stable_sort(m_NativeTypeByClass.begin(), m_NativeTypeByClass.end(),
                     [](const NativeTypeForClass& a, const NativeTypeForClass& b) { return a.klass < b.klass; });
    // From (A, x), (B, y), (A, z) the sort gives (A, x), (A, z), (B, y), and this pass leaves (A,
    // x), (B, y). The fixed pairs were appended last, so they yield to pairs from the loop.
    size_t kept = 0;
    for (size_t i = 0; i < m_NativeTypeByClass.size(); ++i)
        if (kept == 0 || m_NativeTypeByClass[kept - 1].klass != m_NativeTypeByClass[i].klass)
            m_NativeTypeByClass[kept++] = m_NativeTypeByClass[i];
    m_NativeTypeByClass.resize_uninitialized(kept);
    BumpClassTableGeneration();
}

ScriptingClassPtr ScriptRuntimeManager::FindClassInAssembly(const char* assemblyName, const char* ns,
                                                            const char* className) const
{
    if (assemblyName == nullptr || ns == nullptr || className == nullptr)
        return nullptr;
    if (IsCorlibName(assemblyName))
        return ScriptingClassFromName(GetScriptingCorlib(), ns, className);
    // Goes on after a matching image that lacks the class, because more than one image can match
    // the name. A miss is not logged here.
    for (ScriptingImagePtr image : m_AssemblyImages)
    {
        if (image == nullptr || !AssemblyNameMatches(assemblyName, ScriptingImageGetFileName(image)))
            continue;
        if (ScriptingClassPtr klass = ScriptingClassFromName(image, ns, className))
            return klass;
    }
    return nullptr;
}

// Slashes separate nested types, and only the outermost is looked up by namespace. For
// "Outer/Inner/Leaf", 16 characters long, the first slash is at 5, the loop takes "Inner" from 6
// and "Leaf" from 12, and start becomes 17, which ends it. A missing segment ends it with null.
ScriptingClassPtr ScriptRuntimeManager::GetScriptingClass(const char* assemblyName, const char* ns,
                                                          const char* className) const
{
    if (className == nullptr || std::strchr(className, '/') == nullptr)
        return FindClassInAssembly(assemblyName, ns, className);
    core::string path(className, kMemString);
    size_t start = 0;
    size_t slash = path.find('/');
    core::string first(path.c_str(), slash, kMemString);
    ScriptingClassPtr klass = FindClassInAssembly(assemblyName, ns, first.c_str());
    start = slash + 1;
    // The test allows start to equal the length, so "Outer/" still looks for a nested type with an
    // empty name and gives null instead of Outer.
    while (klass != nullptr && start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == core::string::npos)
            end = path.size();
        core::string segment(path.c_str() + start, end - start, kMemString);
        ScriptingList<ScriptingClassPtr> nested;
        ScriptingClassGetNestedTypes(klass, nested);
        ScriptingClassPtr found = nullptr;
        for (ScriptingClassPtr n : nested)
            if (std::strcmp(ScriptingClassGetName(n), segment.c_str()) == 0)
            {
                found = n;
                break;
            }
        klass = found;
        start = end + 1;
    }
    return klass;
}

ScriptingMethodPtr ScriptRuntimeManager::GetScriptingMethod(const char* assemblyName, const char* ns,
                                                            const char* className, const char* methodName) const
{
    ScriptingClassPtr klass = GetScriptingClass(assemblyName, ns, className);
    return klass ? FindScriptingMethod(klass, methodName, -1) : ScriptingMethodPtr();
}

// Finds exact classes only: a script class derived from an engine class gives null here, so a
// caller that wants the engine type has to go up the parents itself.
const TypeRecord* ScriptRuntimeManager::FindNativeTypeForClass(ScriptingClassPtr klass) const
{
    auto it = std::lower_bound(m_NativeTypeByClass.begin(), m_NativeTypeByClass.end(), klass,
                               [](const NativeTypeForClass& p, ScriptingClassPtr k) { return p.klass < k; });
    return it != m_NativeTypeByClass.end() && it->klass == klass ? it->type : nullptr;
}

// The class may belong to a base of the type, as BuildClassTables fills gaps from there. Null
// before the tables are built, when no index is in range.
ScriptingClassPtr ScriptRuntimeManager::GetScriptingClassForNativeType(const TypeRecord* type) const
{
    if (type == nullptr || type->runtimeTypeIndex >= m_ClassByNativeType.size())
        return nullptr;
    return m_ClassByNativeType[type->runtimeTypeIndex];
}

// The index is the position in the assembly name list; -1 means no match, and GetAssemblyImage
// answers it with null.
int ScriptRuntimeManager::GetAssemblyImageIndex(ScriptingImagePtr image) const
{
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (m_AssemblyImages[i] == image)
            return int(i);
    return -1;
}

ScriptingImagePtr ScriptRuntimeManager::GetAssemblyImage(int index) const
{
    return index >= 0 && size_t(index) < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr;
}

// ---- access and registration --------------------------------------------------------------------

void RegisterScriptingNativeClasses()
{
    TypeRecord& record = TypeContainer<ScriptRuntimeManager>::rtti;
    if (record.factory == nullptr)
    {
        record.factory = &ProduceObjectOfClass<ScriptRuntimeManager>;
        record.size = sizeof(ScriptRuntimeManager);
    }
    RegisterClass_GameBehaviour();
}

ScriptRuntimeManager& GetScriptRuntimeManager()
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    TARVO_ASSERT(manager != nullptr);
    return *manager;
}

ScriptRuntimeManager* GetScriptRuntimeManagerPtr()
{
    return static_cast<ScriptRuntimeManager*>(GetManagerByIndexUnchecked(kScriptRuntimeManager));
}

const CommonScriptingClasses& GetCommonScriptingClasses()
{
    return GetScriptRuntimeManager().GetCommonClasses();
}

void RegisterScriptingClassCallbacks(ScriptingClassesCallback rebuild, ScriptingClassesCallback clear)
{
    // Only records the functions: rebuild runs at the next LoadCommonClasses, so registering after
    // a load has no effect until another one.
    g_RebuildCallbacks.AddOnce(rebuild);
    g_ClearCallbacks.AddOnce(clear);
}

// ---- lookups ------------------------------------------------------------------------------------

ScriptingClassPtr FindScriptingClass(const char* assemblyName, const char* ns, const char* className)
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    return manager ? manager->FindClassInAssembly(assemblyName, ns, className) : nullptr;
}

// Despite its name this is a lookup that logs only a miss. It accepts nested names with slashes,
// which FindScriptingClass does not.
ScriptingClassPtr ScriptingClassNotFoundError(const char* assemblyName, const char* ns, const char* className)
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    ScriptingClassPtr klass = manager ? manager->GetScriptingClass(assemblyName, ns, className) : nullptr;
    if (klass == nullptr)
        ErrorFormat("Unable to find type [%s]%s.%s", assemblyName, ns, className);
    return klass;
}

ScriptingMethodPtr ScriptingMethodNotFoundError(const char* assemblyName, const char* ns, const char* className,
                                                const char* methodName)
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    ScriptingMethodPtr method =
        manager ? manager->GetScriptingMethod(assemblyName, ns, className, methodName) : ScriptingMethodPtr();
    if (method.IsNull())
        ErrorFormat("Unable to find method %s in [%s]%s.%s", methodName, assemblyName, ns, className);
    return method;
}

ScriptingMethodPtr FindScriptingMethodByNames(const char* assemblyName, const char* ns, const char* className,
                                              const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClass(assemblyName, ns, className);
    return klass ? FindScriptingMethod(klass, methodName, -1) : ScriptingMethodPtr();
}

// Searches from the class up through its bases for the first method that passes the filters. If a
// class has only Foo(int) and its base Foo(), asking for Foo with 0 parameters returns the base's,
// while -1 returns Foo(int). A null class gives a null method.
ScriptingMethodPtr FindScriptingMethodWithFlags(ScriptingClassPtr klass, const char* name, int parameterCount,
                                                int flags)
{
    if (name == nullptr)
        return ScriptingMethodPtr();
    for (ScriptingClassPtr at = klass; at != nullptr; at = ScriptingClassGetParent(at))
    {
        ScriptingList<ScriptingMethodPtr> methods;
        ScriptingClassGetMethods(at, methods);
        for (ScriptingMethodPtr m : methods)
        {
            if (std::strcmp(ScriptingMethodGetName(m), name) != 0)
                continue;
            const int count = ScriptingMethodGetParameterCount(m);
            if (parameterCount != -1 && count != parameterCount)
                continue;
            // An open generic definition has no concrete type arguments and cannot be invoked, so
            // only inflated ones count.
            if (ScriptingMethodIsGeneric(m) && !ScriptingMethodIsInflated(m))
                continue;
            const bool isInstance = ScriptingMethodIsInstance(m);
            if ((flags & kScriptingMethodInstanceOnly) && !isInstance)
                continue;
            if ((flags & kScriptingMethodStaticOnly) && isInstance)
                continue;
            if ((flags & kScriptingMethodNoArguments) && count > 0)
                continue;
            return m;
        }
        if (flags & kScriptingMethodThisClassOnly)
            break;
    }
    return ScriptingMethodPtr();
}

ScriptingMethodPtr FindScriptingMethod(ScriptingClassPtr klass, const char* name, int parameterCount)
{
    return FindScriptingMethodWithFlags(klass, name, parameterCount, 0);
}

ScriptingMethodPtr FindScriptingMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags)
{
    return FindScriptingMethodWithFlags(klass, name, -1, flags);
}

// Searches one class at a time so as not to climb past stopClass, whose own methods are left out.
// A null stopClass means the whole chain.
ScriptingMethodPtr FindScriptingMethodUpTo(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr at = klass; at != nullptr && at != stopClass; at = ScriptingClassGetParent(at))
    {
        ScriptingMethodPtr m = FindScriptingMethodWithFlags(at, name, -1, kScriptingMethodThisClassOnly);
        if (!m.IsNull())
            return m;
    }
    return ScriptingMethodPtr();
}

// Returns stopClass when the walk meets no non-generic class before it, so the result can be null
// when stopClass is.
ScriptingClassPtr GetFirstNonGenericBaseClass(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr at = klass; at != nullptr && at != stopClass; at = ScriptingClassGetParent(at))
        if (!ScriptingClassIsGeneric(at))
            return at;
    return stopClass;
}

ScriptingClassPtr GetScriptingClassForNativeType(const TypeRecord* type)
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    return manager ? manager->GetScriptingClassForNativeType(type) : nullptr;
}
