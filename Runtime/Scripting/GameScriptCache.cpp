/*
 * Works out, once per managed class, what kind of script it is and which of its methods answer
 * engine messages, and shares the result through a map owned by the script manager.
 * GetOrCreateScriptCache looks in the map, builds a missing cache outside the lock and then enters
 * it. Building fills one method table in two parts, the fixed slots first and the registered
 * engine messages after them, and reports methods with unsuitable signatures. The map holds a
 * reference of its own, and a cache is dropped from it when that is the last one left. One mutex
 * guards the map, while the counts are atomic.
 */
#include "Runtime/Scripting/GameScriptCache.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <cstring>

namespace
{
// ---------------------------------------------------------------------------------------------
// Classes the cache checks against: the core class table's and the script manager's common ones.

const CommonScriptingClasses& CacheCommonClasses()
{
    // Needs a script manager to exist. GetOrCreateScriptCache checks for one before it starts
    // building.
    return GetScriptRuntimeManager().GetCommonClasses();
}

ScriptingClassPtr ScriptParameterClass(ScriptingMethodPtr method, int index)
{
    // A parameter without a type gives null, which the callers treat as no match.
    ScriptingTypePtr type = ScriptingMethodGetParameterType(method, index);
    return type != nullptr ? GetScriptingClassFromType(type) : nullptr;
}

const char* ScriptClassNameOrUnknown(ScriptingClassPtr klass)
{
    const char* name = klass != nullptr ? ScriptingClassGetName(klass) : nullptr;
    return name != nullptr ? name : "Unknown";
}

// ---------------------------------------------------------------------------------------------
// Reports

void ReportScriptCacheProblem(const core::string& text, Object* context, uint32_t mode)
{
    // The manager is optional here, so a problem can still be logged without one, with 0 as its
    // ID.
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    LogMessage(text.c_str(), manager != nullptr ? manager->GetInstanceID() : 0, "Runtime/Scripting/GameScriptCache", 0,
               mode, context != nullptr ? context->GetInstanceID() : 0);
}

// ---------------------------------------------------------------------------------------------
// The fixed message slots

bool CheckExpectedScriptParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context,
                                   std::initializer_list<ScriptingClassPtr> expected)
{
    // The list's array lives only as long as this call, which is enough because the check stores
    // no pointer to it.
    return CheckScriptMethodSignature(method, klass, expected.begin(), int(expected.size()), context);
}

bool CheckOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    ScriptingClassPtr rt = GetCoreScriptingClasses().renderTexture;
    return CheckExpectedScriptParameters(method, klass, context, {rt, rt});
}

bool CheckOnSerializeNetworkView(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Two forms are allowed: the stream alone, or the stream with the message info. Any count
    // other than 1 is tested against the second form, so a method without parameters is told that
    // it needs exactly 2.
    if (ScriptingMethodGetParameterCount(method) == 1)
        return CheckExpectedScriptParameters(method, klass, context, {core.bitStream});
    return CheckExpectedScriptParameters(method, klass, context, {core.bitStream, core.networkMessageInfo});
}

bool CheckOnNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    return CheckExpectedScriptParameters(method, klass, context, {GetCoreScriptingClasses().networkMessageInfo});
}

bool CheckOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const CommonScriptingClasses& common = CacheCommonClasses();
    return CheckExpectedScriptParameters(method, klass, context, {common.floatArray, common.int32});
}

// An entry without a name is an unused slot. An entry without a checker falls under the general
// rule of FillFixedSlots: no parameters, and no coroutine except in the two coroutine slots.
struct ScriptMessageSlot
{
    const char* name;
    ScriptMessageChecker checker;
};

// The position in this table is also the index in each cache's method table, so the order is
// fixed. "Start" and "Main" are listed twice to give their coroutine forms slots of their own. The
// entries without a name can be filled by RegisterScriptMessage.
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

// Frees the command lists a cache owns. Null until SetScriptCommandListRelease installs it.
ScriptCommandListRelease g_CommandListRelease = nullptr;

// ---------------------------------------------------------------------------------------------
// The cache map

Mutex g_ScriptCacheMapMutex;

// Inverting the bits is one to one, so different classes never share a key. A null class has a key
// too, with all bits set; address 0x1000 gives 0xFFFFFFFFFFFFEFFF.
uint64_t ScriptCacheKey(ScriptingClassPtr klass)
{
    return ~static_cast<uint64_t>(reinterpret_cast<uintptr_t>(klass));
}

// Deletes the cache whatever its count says. The caller must know that no map entry and no holder
// still points to it.
void FreeScriptCache(GameScriptCache* cache)
{
    void* lists = cache->commandLists.exchange(nullptr, std::memory_order_acq_rel);
    if (lists != nullptr && g_CommandListRelease != nullptr)
        g_CommandListRelease(lists);
    TARVO_DELETE(cache, kMemScriptManager);
}

// The script manager's map; created on request. Null without a script manager.
ScriptCacheMap* ScriptCacheMapNoLock(bool create);

// The map's references go with it (the script manager's destruction, or its clearing). The map is
// detached first, so releases it causes never reach it.
void ReleaseScriptCacheMap(ScriptCacheMap* map);

// ---------------------------------------------------------------------------------------------
// Building a cache

// Instance methods by name over the class chain up to the engine's Object, a derived class's
// method replacing a base method of the same name.
class ScriptMethodNameMap
{
  public:
    // The chain is collected from the derived class upwards and then walked backwards, so that
    // base methods are entered first and can be replaced. If root is null or not among the
    // parents, the whole chain is used.
    ScriptMethodNameMap(ScriptingClassPtr klass, ScriptingClassPtr root) : m_Methods(kMemTempAlloc)
    {
        dynamic_array<ScriptingClassPtr> chain(kMemTempAlloc);
        for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
        {
            chain.push_back(k);
            if (k == root)
                break;
        }
        // The index is unsigned, so it is tested before it is lowered: a chain of 3 visits 2, 1
        // and 0, and an empty chain visits nothing.
        for (size_t i = chain.size(); i-- > 0;)
        {
            ScriptingList<ScriptingMethodPtr> methods;
            ScriptingClassGetMethods(chain[i], methods);
            // Static methods are left out, so a static Update neither fills the slot nor hides an
            // inherited instance method.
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
    // Holds one entry per name and ignores parameters. Of several overloads in one class, the last
    // one the backend lists is therefore the one that gets checked.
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

// The order decides what is reported: an abstract class derived from GameBehaviour counts as
// abstract, and so does an interface. BuildScriptCache makes no method table for a negative
// result.
int32_t DetermineScriptType(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return kScriptTypeMissing;
    if (ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return kScriptTypeAbstract;
    if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass))
        return kScriptTypeGeneric;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingClassPtr behaviour = core.gameBehaviour;
    if (behaviour != nullptr && ScriptingClassIsSubclassOf(klass, behaviour))
        return kScriptTypeBehaviour;
    ScriptingClassPtr scriptable = core.scriptableObject;
    if (scriptable != nullptr && ScriptingClassIsSubclassOf(klass, scriptable))
        return kScriptTypeScriptableObject;
    return kScriptTypeNotDerived;
}

bool IsScriptCoroutine(ScriptingMethodPtr method)
{
    ScriptingClassPtr enumerator = CacheCommonClasses().ienumerator;
    ScriptingTypePtr result = ScriptingMethodGetReturnType(method);
    // Compares with the one IEnumerator class itself; a method returning a type derived from it is
    // treated as an ordinary method.
    return enumerator != nullptr && result != nullptr && GetScriptingClassFromType(result) == enumerator;
}

// Leaves a slot null when the class has no such method or when the method is unsuitable. An
// unsuitable method is reported, with one exception: a coroutine met in the plain Start or Main
// slot.
void FillFixedSlots(GameScriptCache& cache, const ScriptMethodNameMap& names, Object* context)
{
    const char* className = ScriptClassNameOrUnknown(cache.klass);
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
            // The checker reports its own errors. Slots with a checker skip the parameter and
            // coroutine tests below.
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
        if (IsScriptCoroutine(m))
        {
            // "IEnumerator Start()" fills only the coroutine slot and is passed over silently in
            // the plain one, since it is not an error. "void Start()" goes on to the last line and
            // fills both slots of that name. "IEnumerator Update()" is reported and left out.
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

// The engine type a managed class stands for: its own or its nearest engine base's.
const TypeRecord* NativeTypeOfScriptClass(ScriptingClassPtr klass)
{
    // Walks up from the class itself, so a user's script class is judged by the closest parent the
    // engine knows. Null when no parent is known.
    const ScriptRuntimeManager& manager = GetScriptRuntimeManager();
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
        if (const TypeRecord* t = manager.FindNativeTypeForClass(k))
            return t;
    return nullptr;
}

// The managed class a plain native value type arrives as.
ScriptingClassPtr ValueClassOfNativeType(const TypeRecord* type)
{
    if (type == TypeOf<int>())
        return CacheCommonClasses().int32;
    if (type == TypeOf<float>())
        return CacheCommonClasses().single;
    if (type == TypeOf<bool>())
        return CacheCommonClasses().boolean;
    return nullptr;
}

// Tells whether a method may receive this message through a parameter of class p. The tests go
// from the message's declared script name, through System.Object, to its native type, and the
// first one that accepts ends the search.
bool AcceptsMessageParameter(const MessageDescriptor& message, ScriptingClassPtr p)
{
    if (p == nullptr)
        return false;
    ScriptingImagePtr engineImage = CacheCommonClasses().engineImage;
    if (message.scriptParameterName != nullptr && engineImage != nullptr &&
        ScriptingClassFromName(engineImage, "TarvoEngine", message.scriptParameterName) == p)
        return true;
    // A parameter declared as System.Object can receive any value, so the native type need not be
    // looked at.
    if (p == CacheCommonClasses().systemObject)
        return true;
    const TypeRecord* native = message.parameterType;
    if (native == nullptr)
        return false;
    // Plain values need the exact class: a float parameter is refused for a message that sends an
    // int.
    ScriptingClassPtr valueClass = ValueClassOfNativeType(native);
    if (valueClass != nullptr)
        return valueClass == p;
    if (native->IsDerivedFrom(TypeOf<Object>()))
    {
        // The parameter may be the sent engine type or one derived from it. A base type of the
        // sent one is refused by this test.
        const TypeRecord* engineType = NativeTypeOfScriptClass(p);
        return engineType != nullptr && engineType->IsDerivedFrom(native);
    }
    // A message of this native type accepts a parameter of any class.
    if (strcmp(native->className, "ManagedObject") == 0)
        return true;
    // The records the physics modules turn into managed objects ("Collision", "Collision2D") arrive
    // as the class the script manager pairs with them.
    return GetScriptRuntimeManager().FindNativeTypeForClass(p) == native;
}

// Message i goes to index kScriptMessageCount + i; with 29 fixed slots, message 3 lands at 32.
// Only messages flagged for scripts are looked up.
void FillEngineMessages(GameScriptCache& cache, const ScriptMethodNameMap& names, Object* context)
{
    const size_t count = GetMessageCount();
    // The second condition keeps the writes inside the table, whose size was fixed earlier in
    // BuildScriptCache.
    for (size_t i = 0; i < count && kScriptMessageCount + i < cache.methods.size(); ++i)
    {
        const MessageDescriptor* message = GetMessageDescriptor(int(i));
        if (message == nullptr || message->name == nullptr || (message->options & kSendToScripts) == 0)
            continue;
        ScriptingMethodPtr m = names.Find(message->name);
        if (m.IsNull())
            continue;
        // Only a warning: the method is still entered if its parameters pass the checks below.
        if (strcmp(message->name, "OnLevelWasLoaded") == 0)
            ReportScriptCacheProblem(
                Format("%s was found on %s\n%s", message->name, ScriptClassNameOrUnknown(cache.klass),
                       "This message has been deprecated and will be removed in a later version of Tarvo.\nAdd a "
                       "delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has "
                       "completed"),
                context, kLogModeWarning);
        const int params = ScriptingMethodGetParameterCount(m);
        // A method without parameters is always accepted, even when the message carries a value.
        bool keep = params == 0;
        core::string problem;
        if (params >= 2)
            problem = "The message must have 0 or 1 parameters.\n";
        else if (params == 1 && message->parameterType == nullptr && message->scriptParameterName == nullptr)
            problem = "The message may not have any parameters.\n";
        else if (params == 1)
        {
            keep = AcceptsMessageParameter(*message, ScriptParameterClass(m, 0));
            // At least one of the two names exists here, because a message with neither was dealt
            // with in the branch above. Reading className is therefore valid when the script name
            // is null.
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

// Returns a new cache that is not yet in the map. It is never null: an unusable class gets a cache
// with a negative kind and an empty method table.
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
        // Lives in its own block so that its temporary memory is given back before the managed
        // call and the callback below.
        ScriptMethodNameMap names(klass, GetCoreScriptingClasses().engineObject);
        FillFixedSlots(*cache, names, context);
        FillEngineMessages(*cache, names, context);
    }
    // An order of 0 stands for none given, so the class's own default is asked for. Any other
    // number from the caller is kept.
    if (cache->executionOrder == 0)
        cache->executionOrder = GetDefaultExecutionOrderFor(klass); // 0 when it throws (logged)
    // Handlers get the finished method table and order, but GetOrCreateScriptCache has not entered
    // the cache in the map yet.
    GetGlobalCallbacks().scriptClassMethodsResolved.Invoke(cache);
    return cache;
}
} // namespace

// The script manager holds it by this name only.
struct ScriptCacheMap : core::hash_map<uint64_t, GameScriptCache*>
{
    explicit ScriptCacheMap(MemLabel label) : core::hash_map<uint64_t, GameScriptCache*>(label) {}
};

// -------------------------------------------------------------------------------------------------
// Messages and signatures

bool RegisterScriptMessage(int slot, ScriptMessageChecker checker, const char* name)
{
    // Only slots from kScriptMessageFirstFreeSlot on may be changed; the built-in ones before it
    // are refused with an error.
    if (slot < kScriptMessageFirstFreeSlot || slot >= kScriptMessageCount)
    {
        ErrorFormat("Script message slot %d cannot be registered (free slots are %d to %d).", slot,
                    int(kScriptMessageFirstFreeSlot), int(kScriptMessageCount) - 1);
        return false;
    }
    // The name is kept as a pointer, so it must stay valid as long as the slot is in use. A null
    // name empties the slot and drops the checker with it. Caches built before this call keep the
    // table they have.
    g_ScriptMessages[slot] = {name, name != nullptr ? checker : nullptr};
    return true;
}

const char* GetScriptMessageName(int slot)
{
    // Null covers both a slot out of range and a slot without a name.
    return slot >= 0 && slot < kScriptMessageCount ? g_ScriptMessages[slot].name : nullptr;
}

// Checks the number of parameters first, then each class in turn. It stops at the first mismatch,
// so a method causes at most one report here. expectedClasses must hold expectedCount entries.
bool CheckScriptMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                const ScriptingClassPtr* expectedClasses, int expectedCount, Object* context)
{
    const char* className = ScriptClassNameOrUnknown(klass);
    const char* methodName = ScriptingMethodGetName(method);
    if (ScriptingMethodGetParameterCount(method) != expectedCount)
    {
        core::string first = Format("Script error (%s): %s.\n", className, methodName);
        ReportScriptCacheProblem(Format("%sThe function must have exactly %i parameters.\n%s", first.c_str(),
                                        expectedCount, "The function will be ignored."),
                                 context, kLogModeError);
        return false;
    }
    ScriptingClassPtr object = CacheCommonClasses().systemObject;
    for (int i = 0; i < expectedCount; ++i)
    {
        ScriptingClassPtr declared = ScriptParameterClass(method, i);
        // System.Object can take whatever is passed, so it matches even where the expected class
        // is null.
        if (declared != nullptr && declared == object)
            continue;
        // The argument will be of the expected class, so the parameter may be declared as a base
        // of it but not as something more derived.
        if (declared != nullptr && expectedClasses[i] != nullptr &&
            ScriptingClassIsSubclassOf(expectedClasses[i], declared))
            continue;
        core::string text = Format("Script error(%s): %s.\n", className, methodName);
        text += "The function parameters have to be of type: ";
        // Lists every expected class, not just the one that failed, so the message shows the full
        // signature.
        for (int k = 0; k < expectedCount; ++k)
        {
            if (k > 0)
                text += " and ";
            text += ScriptClassNameOrUnknown(expectedClasses[k]);
        }
        text += ".\nThe function will be ignored.";
        ReportScriptCacheProblem(text, context, kLogModeError);
        return false;
    }
    return true;
}

void SetScriptCommandListRelease(ScriptCommandListRelease release)
{
    // Install this before lists are published, since FreeScriptCache can release them only through
    // it.
    NoteSeamInstalled("SetScriptCommandListRelease", release != nullptr);
    g_CommandListRelease = release;
}

// -------------------------------------------------------------------------------------------------
// The cache map

namespace
{
// The caller must hold g_ScriptCacheMapMutex, as all callers here do. With create false the result
// may be null even though a manager exists.
ScriptCacheMap* ScriptCacheMapNoLock(bool create)
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    if (manager == nullptr)
        return nullptr;
    if (manager->scriptCaches == nullptr && create)
    {
        // The manager knows the map only by name, so it is given the function that can destroy it
        // before the map exists.
        SetScriptCacheMapRelease(&ReleaseScriptCacheMap);
        manager->scriptCaches = TARVO_NEW(ScriptCacheMap, kMemScriptManager)(kMemScriptManager);
    }
    return manager->scriptCaches;
}

void ReleaseScriptCacheMap(ScriptCacheMap* map)
{
    {
        // The lock covers only the detaching. Release takes the same mutex, so the entries are
        // released after this block.
        Mutex::AutoLock lock(g_ScriptCacheMapMutex);
        ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
        if (manager != nullptr && manager->scriptCaches == map)
            manager->scriptCaches = nullptr;
    }
    // A cache held by the map alone is freed here. One that a script asset also holds drops from 2
    // to 1 and lives on outside any map until the asset lets go.
    for (auto& entry : *map)
        entry.second->Release();
    TARVO_DELETE(map, kMemScriptManager);
}
} // namespace

void GameScriptCache::AddRef()
{
    // The caller's own reference, counted before the map is looked at.
    refCount.fetch_add(1, std::memory_order_relaxed);
    Mutex::AutoLock lock(g_ScriptCacheMapMutex);
    ScriptCacheMap* map = ScriptCacheMapNoLock(true);
    // Puts the cache back in the map if it is not there, for example after ClearScriptCaches: a
    // count of 1 then rises to 3, one for the new holder and one for the map. If the key is
    // already taken, the entry stays as it is and no map reference is added.
    if (map != nullptr && map->try_emplace(key, this).second)
        refCount.fetch_add(1, std::memory_order_relaxed); // the map's reference
}

void GameScriptCache::Release()
{
    // Three references leave 2 and nothing more happens. With one holder and the map, 2 becomes 1,
    // the entry is erased, and the second decrement below reaches 0 and frees the cache.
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
        ScriptCacheMap* map = ScriptCacheMapNoLock(false);
        // Read again under the lock, because an AddRef since the decrement may have raised the
        // count; the entry then has to stay.
        if (map != nullptr && refCount.load(std::memory_order_acquire) == 1)
        {
            ScriptCacheMap::iterator it = map->find(key);
            // After the map was cleared, the same class may have a new cache under this key. That
            // entry belongs to the other cache and must not be erased.
            if (it != map->end() && it->second == this)
            {
                map->erase(it);
                dropped = true;
            }
        }
    }
    // Gives back the map's reference once the lock is released. If someone has taken a reference
    // in the meantime, the cache stays alive for them.
    if (dropped && refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeScriptCache(this);
}

ScriptingMethodPtr GameScriptCache::GetMethod(int index) const
{
    // An index out of range gives a null method. For an unusable class that is every index, as its
    // table is empty.
    return index >= 0 && size_t(index) < methods.size() ? methods[index] : ScriptingMethodPtr();
}

// Only the first caller succeeds, and the cache then owns the lists until FreeScriptCache hands
// them to the release function. On false nothing was stored, so the lists remain the caller's.
bool GameScriptCache::PublishCommandLists(void* lists)
{
    void* expected = nullptr;
    return commandLists.compare_exchange_strong(expected, lists, std::memory_order_acq_rel);
}

// -------------------------------------------------------------------------------------------------
// Lookups in the map

GameScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder)
{
    // The only case that returns null. A null klass is allowed and gets a shared cache of kind
    // kScriptTypeMissing.
    if (GetScriptRuntimeManagerPtr() == nullptr)
        return nullptr;
    if (GameScriptCache* existing = FindScriptCache(klass))
    {
        // The order belongs to the shared cache, so it changes for every holder. With 50 stored, a
        // call with 0 leaves 50 and a call with 100 makes it 100.
        if (executionOrder != 0)
            existing->executionOrder = executionOrder;
        return existing;
    }
    // Built outside the lock: building calls into managed code.
    GameScriptCache* cache = BuildScriptCache(klass, context, executionOrder);
    Mutex::AutoLock lock(g_ScriptCacheMapMutex);
    ScriptCacheMap* map = ScriptCacheMapNoLock(true);
    std::pair<ScriptCacheMap::iterator, bool> r = map->try_emplace(cache->key, cache);
    if (!r.second)
    {
        // Entered meanwhile (a managed call made while building asked for the same class).
        FreeScriptCache(cache);
        return r.first->second;
    }
    // No reference is taken for the caller, who must call AddRef to keep the cache, as
    // GameScript::RebuildScriptCache does.
    return cache;
}

GameScriptCache* FindScriptCache(ScriptingClassPtr klass)
{
    // Takes the lock itself, so it must not be called with the mutex held. The pointer returned
    // carries no reference.
    Mutex::AutoLock lock(g_ScriptCacheMapMutex);
    ScriptCacheMap* map = ScriptCacheMapNoLock(false);
    if (map == nullptr)
        return nullptr;
    ScriptCacheMap::iterator it = map->find(ScriptCacheKey(klass));
    return it != map->end() ? it->second : nullptr;
}

size_t GetScriptCacheCount()
{
    Mutex::AutoLock lock(g_ScriptCacheMapMutex);
    ScriptCacheMap* map = ScriptCacheMapNoLock(false);
    // Counts only entries in the map, including the one for a null class; caches that outlived a
    // clearing are not counted.
    return map != nullptr ? map->size() : 0;
}

void ClearScriptCaches()
{
    ScriptCacheMap* map = nullptr;
    {
        // Held only to read the pointer, because ReleaseScriptCacheMap locks the same mutex
        // itself.
        Mutex::AutoLock lock(g_ScriptCacheMapMutex);
        map = ScriptCacheMapNoLock(false);
    }
    if (map != nullptr)
        ReleaseScriptCacheMap(map);
}

// -------------------------------------------------------------------------------------------------
// Validation texts

core::string ValidateScriptClass(int scriptType, const char* className)
{
    // A null or empty name is shown as "Unknown", so the texts always name something.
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
        // Empty for kinds without a text of their own, such as the two usable ones.
        return core::string();
    }
}
