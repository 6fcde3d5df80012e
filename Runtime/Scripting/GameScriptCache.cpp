#include "Runtime/Scripting/GameScriptCache.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <cstring>

namespace
{
// ---------------------------------------------------------------------------------------------
// Classes the cache checks against: the engine assembly's and the core library's.

ScriptingImagePtr ScriptCacheEngineImage()
{
    ScriptingDomainPtr domain = GetScriptingRootDomain();
    ScriptingAssemblyPtr assembly =
        domain != nullptr ? ScriptingDomainOpenAssembly(domain, "TarvoEngine.dll") : nullptr;
    return assembly != nullptr ? ScriptingAssemblyGetImage(assembly) : nullptr;
}

ScriptingClassPtr ScriptCacheEngineClass(const char* name)
{
    ScriptingImagePtr image = ScriptCacheEngineImage();
    return image != nullptr ? ScriptingClassFromName(image, "TarvoEngine", name) : nullptr;
}

ScriptingClassPtr ScriptCacheCorlibClass(const char* ns, const char* name)
{
    ScriptingImagePtr corlib = GetScriptingCorlib();
    return corlib != nullptr ? ScriptingClassFromName(corlib, ns, name) : nullptr;
}

ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
{
    ScriptingTypePtr type = ScriptingMethodGetParameterType(method, index);
    return type != nullptr ? GetScriptingClassFromType(type) : nullptr;
}

const char* ClassNameOrUnknown(ScriptingClassPtr klass)
{
    const char* name = klass != nullptr ? ScriptingClassGetName(klass) : nullptr;
    return name != nullptr ? name : "Unknown";
}

// ---------------------------------------------------------------------------------------------
// Reports

int32_t g_ReportIdentifier = 0;

void ReportScriptCacheProblem(const core::string& text, Object* context, uint32_t mode)
{
    LogMessage(text.c_str(), g_ReportIdentifier, "Runtime/Scripting/GameScriptCache", 0, mode,
               context != nullptr ? context->GetInstanceID() : 0);
}

// ---------------------------------------------------------------------------------------------
// The fixed message slots

bool CheckExpected(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context,
                   std::initializer_list<ScriptingClassPtr> expected)
{
    return CheckScriptMethodSignature(method, klass, expected.begin(), int(expected.size()), context);
}

bool CheckOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    ScriptingClassPtr rt = ScriptCacheEngineClass("RenderTexture");
    return CheckExpected(method, klass, context, {rt, rt});
}

bool CheckOnSerializeNetworkView(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    ScriptingClassPtr stream = ScriptCacheEngineClass("BitStream");
    if (ScriptingMethodGetParameterCount(method) == 1)
        return CheckExpected(method, klass, context, {stream});
    return CheckExpected(method, klass, context, {stream, ScriptCacheEngineClass("NetworkMessageInfo")});
}

bool CheckOnNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    return CheckExpected(method, klass, context, {ScriptCacheEngineClass("NetworkMessageInfo")});
}

bool CheckOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    ScriptingClassPtr single = ScriptCacheCorlibClass("System", "Single");
    return CheckExpected(
        method, klass, context,
        {single != nullptr ? ScriptingArrayClassGet(single, 1) : nullptr, ScriptCacheCorlibClass("System", "Int32")});
}

struct ScriptMessageSlot
{
    const char* name;
    ScriptMessageChecker checker;
};

ScriptMessageSlot g_ScriptMessages[kScriptMessageCount] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &CheckOnRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &CheckOnSerializeNetworkView},
    {"OnNetworkInstantiate", &CheckOnNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &CheckOnAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
};

ScriptCommandListRelease g_CommandListRelease = nullptr;

// ---------------------------------------------------------------------------------------------
// The cache map

typedef core::hash_map<uint64_t, GameScriptCache*> ScriptCacheMap;
Mutex g_ScriptCacheMapMutex;
ScriptCacheMap* g_ScriptCacheMap = nullptr;

uint64_t ScriptCacheKey(ScriptingClassPtr klass)
{
    return ~static_cast<uint64_t>(reinterpret_cast<uintptr_t>(klass));
}

ScriptCacheMap& ScriptCacheMapNoLock()
{
    if (g_ScriptCacheMap == nullptr)
        g_ScriptCacheMap = TARVO_NEW(ScriptCacheMap, kMemScriptManager)(kMemScriptManager);
    return *g_ScriptCacheMap;
}

void FreeScriptCache(GameScriptCache* cache)
{
    void* lists = cache->commandLists.exchange(nullptr, std::memory_order_acq_rel);
    if (lists != nullptr && g_CommandListRelease != nullptr)
        g_CommandListRelease(lists);
    TARVO_DELETE(cache, kMemScriptManager);
}

// ---------------------------------------------------------------------------------------------
// Building a cache

// Instance methods by name over the class chain up to the engine's Object, a derived class's
// method replacing a base method of the same name.
class ScriptMethodNameMap
{
  public:
    ScriptMethodNameMap(ScriptingClassPtr klass, ScriptingClassPtr root) : m_Methods(kMemTempAlloc)
    {
        dynamic_array<ScriptingClassPtr> chain(kMemTempAlloc);
        for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
        {
            chain.push_back(k);
            if (k == root)
                break;
        }
        for (size_t i = chain.size(); i-- > 0;)
        {
            ScriptingList<ScriptingMethodPtr> methods;
            ScriptingClassGetMethods(chain[i], methods);
            for (ScriptingMethodPtr m : methods)
                if (ScriptingMethodIsInstance(m))
                    Enter(m);
        }
    }
    ScriptingMethodPtr Find(const char* name) const
    {
        for (const ScriptingMethodPtr& m : m_Methods)
            if (strcmp(ScriptingMethodGetName(m), name) == 0)
                return m;
        return ScriptingMethodPtr();
    }

  private:
    void Enter(ScriptingMethodPtr method)
    {
        const char* name = ScriptingMethodGetName(method);
        for (ScriptingMethodPtr& m : m_Methods)
            if (strcmp(ScriptingMethodGetName(m), name) == 0)
            {
                m = method;
                return;
            }
        m_Methods.push_back(method);
    }
    dynamic_array<ScriptingMethodPtr> m_Methods;
};

int32_t DetermineScriptType(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return kScriptTypeMissing;
    if (ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return kScriptTypeAbstract;
    if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass))
        return kScriptTypeGeneric;
    ScriptingClassPtr behaviour = ScriptCacheEngineClass("GameBehaviour");
    if (behaviour != nullptr && ScriptingClassIsSubclassOf(klass, behaviour))
        return kScriptTypeBehaviour;
    ScriptingClassPtr scriptable = ScriptCacheEngineClass("ScriptableObject");
    if (scriptable != nullptr && ScriptingClassIsSubclassOf(klass, scriptable))
        return kScriptTypeScriptableObject;
    return kScriptTypeNotDerived;
}

bool IsCoroutine(ScriptingMethodPtr method)
{
    ScriptingClassPtr enumerator = ScriptCacheCorlibClass("System.Collections", "IEnumerator");
    ScriptingTypePtr result = ScriptingMethodGetReturnType(method);
    return enumerator != nullptr && result != nullptr && GetScriptingClassFromType(result) == enumerator;
}

void FillFixedSlots(GameScriptCache& cache, const ScriptMethodNameMap& names, Object* context)
{
    const char* className = ClassNameOrUnknown(cache.klass);
    for (int slot = 0; slot < kScriptMessageCount; ++slot)
    {
        const ScriptMessageSlot& s = g_ScriptMessages[slot];
        if (s.name == nullptr)
            continue;
        ScriptingMethodPtr m = names.Find(s.name);
        if (m.IsNull())
            continue;
        if (s.checker != nullptr)
        {
            if (s.checker(m, cache.klass, context))
                cache.methods[slot] = m;
            continue;
        }
        if (ScriptingMethodGetParameterCount(m) > 0)
        {
            ReportScriptCacheProblem(Format("Script error (%s): %s() can not take parameters.", className, s.name),
                                     context, kLogModeError);
            continue;
        }
        if (IsCoroutine(m))
        {
            if (slot == kScriptMessageCoroutineStart || slot == kScriptMessageCoroutineMain)
                cache.methods[slot] = m;
            else if (slot != kScriptMessageStart && slot != kScriptMessageMain)
                ReportScriptCacheProblem(Format("Script error (%s): %s() can not be a coroutine.", className, s.name),
                                         context, kLogModeError);
            continue;
        }
        cache.methods[slot] = m;
    }
}

// The engine type a managed engine class stands for (its own or its nearest engine base's).
const TypeRecord* NativeTypeOfScriptClass(ScriptingClassPtr klass, ScriptingImagePtr engineImage)
{
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        if (ScriptingClassGetImage(k) != engineImage || strcmp(ScriptingClassGetNamespace(k), "TarvoEngine") != 0)
            continue;
        const TypeRecord* t = FindTypeByName(ScriptingClassGetName(k));
        if (t != nullptr && t->IsDerivedFrom(TypeOf<Object>()))
            return t;
    }
    return nullptr;
}

// The managed class a plain native value type arrives as.
ScriptingClassPtr ValueClassOfNativeType(const TypeRecord* type)
{
    if (type == TypeOf<int>())
        return ScriptCacheCorlibClass("System", "Int32");
    if (type == TypeOf<float>())
        return ScriptCacheCorlibClass("System", "Single");
    if (type == TypeOf<bool>())
        return ScriptCacheCorlibClass("System", "Boolean");
    return nullptr;
}

bool AcceptsMessageParameter(const MessageDescriptor& message, ScriptingClassPtr p)
{
    if (p == nullptr)
        return false;
    ScriptingImagePtr engineImage = ScriptCacheEngineImage();
    if (message.scriptParameterName != nullptr && engineImage != nullptr &&
        ScriptingClassFromName(engineImage, "TarvoEngine", message.scriptParameterName) == p)
        return true;
    if (p == ScriptCacheCorlibClass("System", "Object"))
        return true;
    const TypeRecord* native = message.parameterType;
    if (native == nullptr)
        return false;
    ScriptingClassPtr valueClass = ValueClassOfNativeType(native);
    if (valueClass != nullptr)
        return valueClass == p;
    if (native->IsDerivedFrom(TypeOf<Object>()))
    {
        const TypeRecord* engineType = NativeTypeOfScriptClass(p, engineImage);
        return engineType != nullptr && engineType->IsDerivedFrom(native);
    }
    return strcmp(native->className, "ManagedObject") == 0;
}

void FillEngineMessages(GameScriptCache& cache, const ScriptMethodNameMap& names, Object* context)
{
    const size_t count = GetMessageCount();
    for (size_t i = 0; i < count && kScriptMessageCount + i < cache.methods.size(); ++i)
    {
        const MessageDescriptor* message = GetMessageDescriptor(int(i));
        if (message == nullptr || message->name == nullptr || (message->options & kSendToScripts) == 0)
            continue;
        ScriptingMethodPtr m = names.Find(message->name);
        if (m.IsNull())
            continue;
        if (strcmp(message->name, "OnLevelWasLoaded") == 0)
            ReportScriptCacheProblem(
                Format("%s was found on %s\n%s", message->name, ClassNameOrUnknown(cache.klass),
                       "This message has been deprecated and will be removed in a later version of Tarvo.\nAdd a "
                       "delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has "
                       "completed"),
                context, kLogModeWarning);
        const int params = ScriptingMethodGetParameterCount(m);
        bool keep = params == 0;
        core::string problem;
        if (params >= 2)
            problem = "The message must have 0 or 1 parameters.\n";
        else if (params == 1 && message->parameterType == nullptr && message->scriptParameterName == nullptr)
            problem = "The message may not have any parameters.\n";
        else if (params == 1)
        {
            keep = AcceptsMessageParameter(*message, ParameterClass(m, 0));
            if (!keep)
                problem = Format("This message parameter has to be of type: %s\n",
                                 message->scriptParameterName != nullptr ? message->scriptParameterName
                                                                         : message->parameterType->className);
        }
        if (keep)
            cache.methods[kScriptMessageCount + i] = m;
        else
            ReportScriptCacheProblem(
                Format("Script error: %s\n%sThe message will be ignored.", message->name, problem.c_str()), context,
                kLogModeError);
    }
}

int32_t DefaultExecutionOrderOf(ScriptingClassPtr klass)
{
    ScriptingClassPtr helper = ScriptCacheEngineClass("AttributeHelperEngine");
    if (helper == nullptr)
        return 0;
    ScriptingMethodPtr getter;
    ScriptingList<ScriptingMethodPtr> methods;
    ScriptingClassGetMethods(helper, methods);
    for (ScriptingMethodPtr m : methods)
        if (!ScriptingMethodIsInstance(m) && ScriptingMethodGetParameterCount(m) == 1 &&
            strcmp(ScriptingMethodGetName(m), "GetDefaultExecutionOrderFor") == 0)
            getter = m;
    if (getter.IsNull())
        return 0;
    void* args[] = {ScriptingClassGetTypeObject(klass)};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(getter, nullptr, args, &exception);
    if (exception != nullptr || result == nullptr)
        return 0;
    int32_t order = 0;
    memcpy(&order, ScriptingObjectUnbox(result), sizeof(order));
    return order;
}

GameScriptCache* BuildScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder)
{
    GameScriptCache* cache = TARVO_NEW(GameScriptCache, kMemScriptManager)();
    cache->klass = klass;
    cache->key = ScriptCacheKey(klass);
    cache->executionOrder = executionOrder;
    cache->scriptType = DetermineScriptType(klass);
    if (cache->scriptType < 0)
        return cache;
    cache->methods.resize_initialized(kScriptMessageCount + GetMessageCount(), ScriptingMethodPtr());
    {
        ScriptMethodNameMap names(klass, ScriptCacheEngineClass("Object"));
        FillFixedSlots(*cache, names, context);
        FillEngineMessages(*cache, names, context);
    }
    if (cache->executionOrder == 0)
        cache->executionOrder = DefaultExecutionOrderOf(klass);
    GetGlobalCallbacks().scriptClassMethodsResolved.Invoke(cache);
    return cache;
}
} // namespace

// -------------------------------------------------------------------------------------------------
// Messages and signatures

bool RegisterScriptMessage(int slot, ScriptMessageChecker checker, const char* name)
{
    if (slot < kScriptMessageFirstFreeSlot || slot >= kScriptMessageCount)
    {
        ErrorFormat("Script message slot %d cannot be registered (free slots are %d to %d).", slot,
                    int(kScriptMessageFirstFreeSlot), int(kScriptMessageCount) - 1);
        return false;
    }
    g_ScriptMessages[slot] = {name, name != nullptr ? checker : nullptr};
    return true;
}

const char* GetScriptMessageName(int slot)
{
    return slot >= 0 && slot < kScriptMessageCount ? g_ScriptMessages[slot].name : nullptr;
}

bool CheckScriptMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                const ScriptingClassPtr* expectedClasses, int expectedCount, Object* context)
{
    const char* className = ClassNameOrUnknown(klass);
    const char* methodName = ScriptingMethodGetName(method);
    if (ScriptingMethodGetParameterCount(method) != expectedCount)
    {
        core::string first = Format("Script error (%s): %s.\n", className, methodName);
        ReportScriptCacheProblem(Format("%sThe function must have exactly %i parameters.\n%s", first.c_str(),
                                        expectedCount, "The function will be ignored."),
                                 context, kLogModeError);
        return false;
    }
    ScriptingClassPtr object = ScriptCacheCorlibClass("System", "Object");
    for (int i = 0; i < expectedCount; ++i)
    {
        ScriptingClassPtr declared = ParameterClass(method, i);
        if (declared != nullptr && declared == object)
            continue;
        if (declared != nullptr && expectedClasses[i] != nullptr &&
            ScriptingClassIsSubclassOf(expectedClasses[i], declared))
            continue;
        core::string text = Format("Script error(%s): %s.\n", className, methodName);
        text += "The function parameters have to be of type: ";
        for (int k = 0; k < expectedCount; ++k)
        {
            if (k > 0)
                text += " and ";
            text += ClassNameOrUnknown(expectedClasses[k]);
        }
        text += ".\nThe function will be ignored.";
        ReportScriptCacheProblem(text, context, kLogModeError);
        return false;
    }
    return true;
}

void SetScriptCommandListRelease(ScriptCommandListRelease release)
{
    g_CommandListRelease = release;
}

// -------------------------------------------------------------------------------------------------
// The cache record

void GameScriptCache::AddRef()
{
    refCount.fetch_add(1, std::memory_order_relaxed);
    Mutex::AutoLock lock(g_ScriptCacheMapMutex);
    ScriptCacheMap& map = ScriptCacheMapNoLock();
    if (map.try_emplace(key, this).second)
        refCount.fetch_add(1, std::memory_order_relaxed); // the map's reference
}

void GameScriptCache::Release()
{
    const int32_t left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
    {
        FreeScriptCache(this);
        return;
    }
    if (left != 1)
        return;
    // Only the map may be left holding it: drop that entry too.
    bool dropped = false;
    {
        Mutex::AutoLock lock(g_ScriptCacheMapMutex);
        if (g_ScriptCacheMap != nullptr && refCount.load(std::memory_order_acquire) == 1)
        {
            ScriptCacheMap::iterator it = g_ScriptCacheMap->find(key);
            if (it != g_ScriptCacheMap->end() && it->second == this)
            {
                g_ScriptCacheMap->erase(it);
                dropped = true;
            }
        }
    }
    if (dropped && refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeScriptCache(this);
}

ScriptingMethodPtr GameScriptCache::GetMethod(int index) const
{
    return index >= 0 && size_t(index) < methods.size() ? methods[index] : ScriptingMethodPtr();
}

bool GameScriptCache::PublishCommandLists(void* lists)
{
    void* expected = nullptr;
    return commandLists.compare_exchange_strong(expected, lists, std::memory_order_acq_rel);
}

// -------------------------------------------------------------------------------------------------
// The cache map

GameScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder)
{
    if (GameScriptCache* existing = FindScriptCache(klass))
    {
        if (executionOrder != 0)
            existing->executionOrder = executionOrder;
        return existing;
    }
    // Built outside the lock: building calls into managed code.
    GameScriptCache* cache = BuildScriptCache(klass, context, executionOrder);
    Mutex::AutoLock lock(g_ScriptCacheMapMutex);
    ScriptCacheMap& map = ScriptCacheMapNoLock();
    std::pair<ScriptCacheMap::iterator, bool> r = map.try_emplace(cache->key, cache);
    if (!r.second)
    {
        // Entered meanwhile (a managed call made while building asked for the same class).
        FreeScriptCache(cache);
        return r.first->second;
    }
    return cache;
}

GameScriptCache* FindScriptCache(ScriptingClassPtr klass)
{
    Mutex::AutoLock lock(g_ScriptCacheMapMutex);
    if (g_ScriptCacheMap == nullptr)
        return nullptr;
    ScriptCacheMap::iterator it = g_ScriptCacheMap->find(ScriptCacheKey(klass));
    return it != g_ScriptCacheMap->end() ? it->second : nullptr;
}

size_t GetScriptCacheCount()
{
    Mutex::AutoLock lock(g_ScriptCacheMapMutex);
    return g_ScriptCacheMap != nullptr ? g_ScriptCacheMap->size() : 0;
}

void ClearScriptCaches()
{
    ScriptCacheMap* map = nullptr;
    {
        Mutex::AutoLock lock(g_ScriptCacheMapMutex);
        map = g_ScriptCacheMap;
        g_ScriptCacheMap = nullptr;
    }
    if (map == nullptr)
        return;
    for (auto& entry : *map)
        entry.second->Release();
    TARVO_DELETE(map, kMemScriptManager);
}

void SetScriptCacheReportIdentifier(int32_t instanceID)
{
    g_ReportIdentifier = instanceID;
}

// -------------------------------------------------------------------------------------------------
// Validation texts

core::string ValidateScriptClass(int scriptType, const char* className)
{
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    switch (scriptType)
    {
    case kScriptTypeMissing:
        return core::string("The referenced script on this Behaviour is missing!");
    case kScriptTypeGeneric:
        return Format("The class named '%s' is generic. Generic GameBehaviours are not supported!", name);
    case kScriptTypeInterface:
        return Format("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptTypeAbstract:
        return Format("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptTypeClassNotFound:
        return Format("The class named '%s' does not exist!", name);
    case kScriptTypeNotDerived:
        return Format("The class named '%s' is not derived from GameBehaviour or ScriptableObject!", name);
    case kScriptTypeNotInitialized:
        return Format("The class named '%s' is not yet initialized!", name);
    default:
        return core::string();
    }
}
