// Interim implementation of the behaviour's seams until the script cache and the script assets are
// in: one cache per class with the fixed message slots filled by name.
#include "Runtime/Scripting/GameBehaviourSeams.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <cstdio>
#include <cstring>

// One class's shared record. BuildInterimCache fills it once and the accessors below only read it;
// after that just the reference count changes.
struct GameScriptCache
{
    // Starts at 1 for the list in InterimCaches, so a cache handed out for the first time stands
    // at 2.
    int32_t refCount = 1;
    ScriptingClassPtr klass = nullptr;
    // Indexes 0 to 28 are the fixed slots and 29 + i is engine message i. Stays empty when
    // scriptType is negative.
    dynamic_array<ScriptingMethodPtr> methods{kMemScriptManager};
    int32_t scriptType = -1;
    bool isStateMachineBehaviour = false;
    bool sharedBetweenAnimators = false;
    int32_t executionOrder = 0;
};

namespace
{
// The position is the slot number, and BuildInterimCache tests slots by number, so entries must
// not be moved. "Start" and "Main" appear twice: 5 and 6 refuse coroutines, 11 and 12 accept them.
// The null entries at 22 to 28 keep their indexes but are never filled.
const char* const kInterimSlotNames[29] = {"Update",
                                           "LateUpdate",
                                           "FixedUpdate",
                                           "Awake",
                                           "__internalAwake",
                                           "Start",
                                           "Main",
                                           "OnRenderObject",
                                           "OnEnable",
                                           "OnDisable",
                                           "OnDisableINTERNAL",
                                           "Start",
                                           "Main",
                                           "OnRenderImage",
                                           "OnDrawGizmos",
                                           "OnGUI",
                                           "OnValidate",
                                           "OnSerializeNetworkView",
                                           "OnNetworkInstantiate",
                                           "OnDestroy",
                                           "OnAudioFilterRead",
                                           "OnDidApplyAnimationProperties",
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr};

dynamic_array<GameScriptCache*>& InterimCaches()
{
    static dynamic_array<GameScriptCache*> caches(kMemScriptManager);
    return caches;
}

bool ReturnsEnumerator(ScriptingMethodPtr m)
{
    // The return type must be exactly the common IEnumerator class; a type derived from it does
    // not count as a coroutine.
    ScriptingClassPtr r = ScriptingTypeGetClassOrElementClass(ScriptingMethodGetReturnType(m));
    return r != nullptr && r == GetCommonScriptingClasses().ienumerator;
}

ScriptingMethodPtr InstanceMethodNamed(ScriptingClassPtr klass, const char* name)
{
    return FindScriptingMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly);
}

// Makes a cache that is not yet in the list; AcquireCacheReference adds it. Always returns an
// object, even for a null class, with a negative scriptType saying why the class can't be used.
GameScriptCache* BuildInterimCache(ScriptingClassPtr klass)
{
    GameScriptCache* c = TARVO_NEW(GameScriptCache, kMemScriptManager)();
    c->klass = klass;
    ScriptingClassPtr behaviour = GetCoreScriptingClasses().gameBehaviour;
    ScriptingClassPtr scriptable = GetCoreScriptingClasses().scriptableObject;
    // The first match wins, so an abstract class derived from GameBehaviour gets -4 and not 0.
    if (klass == nullptr)
        c->scriptType = -7;
    else if (ScriptingClassIsAbstract(klass))
        c->scriptType = -4;
    else if (behaviour != nullptr && ScriptingClassIsSubclassOf(klass, behaviour))
        c->scriptType = 0;
    else if (scriptable != nullptr && ScriptingClassIsSubclassOf(klass, scriptable))
        c->scriptType = 1;
    else
        c->scriptType = -2;
    if (c->scriptType < 0)
        return c;
    // Sized once, with null methods, so every index below 29 + GetMessageCount() can be read
    // whether or not the class has that method.
    c->methods.resize_initialized(29 + GetMessageCount(), ScriptingMethodPtr());
    for (int i = 0; i < 29; ++i)
    {
        if (kInterimSlotNames[i] == nullptr)
            continue;
        ScriptingMethodPtr m = InstanceMethodNamed(klass, kInterimSlotNames[i]);
        // Slots 13, 17, 18 and 20 (OnRenderImage, OnSerializeNetworkView, OnNetworkInstantiate,
        // OnAudioFilterRead) may take parameters. Any other fixed slot needs a method without
        // them.
        if (m.IsNull() || (i != 13 && i != 17 && i != 18 && i != 20 && ScriptingMethodGetParameterCount(m) != 0))
            continue;
        const bool coroutine = ReturnsEnumerator(m);
        // A coroutine Start is left out of slot 5 here and stored at slot 11. A plain Start passes
        // both tests and fills 5 and 11 alike.
        if ((i == 5 || i == 6) && coroutine)
            continue;
        if (coroutine && i != 11 && i != 12)
            continue;
        c->methods[i] = m;
    }
    for (size_t i = 0; i < GetMessageCount(); ++i)
    {
        const MessageDescriptor* d = GetMessageDescriptor(static_cast<int>(i));
        if ((d->options & kSendToScripts) == 0)
            continue;
        ScriptingMethodPtr m = InstanceMethodNamed(klass, d->name);
        // Only the number of parameters is tested, not the type. Message 3, for example, goes to
        // index 32.
        if (!m.IsNull() && ScriptingMethodGetParameterCount(m) <= 1)
            c->methods[29 + i] = m;
    }
    return c;
}
} // namespace

ScriptingClassPtr CacheClass(const GameScriptCache* cache)
{
    return cache->klass;
}
int32_t CacheKind(const GameScriptCache* cache)
{
    return cache->scriptType;
}
bool CacheIsStateMachine(const GameScriptCache* cache)
{
    return cache->isStateMachineBehaviour;
}
bool CacheSharedBetweenAnimators(const GameScriptCache* cache)
{
    return cache->sharedBetweenAnimators;
}
int32_t CacheExecutionOrder(const GameScriptCache* cache)
{
    return cache->executionOrder;
}
// The pointer refers to the cache's own array, so it must not outlive the cache. The count is 0
// for a class with a negative kind.
void CacheMethodTable(const GameScriptCache* cache, const ScriptingMethodPtr** methods, uint32_t* count)
{
    *methods = cache->methods.data();
    *count = static_cast<uint32_t>(cache->methods.size());
}

// Searches by class alone; the object and the script asset play no part. A null class matches too,
// so all callers without a class share one cache of kind -7.
GameScriptCache* AcquireCacheReference(ScriptingClassPtr klass, Object*, GameScript*)
{
    for (GameScriptCache* c : InterimCaches())
        if (c->klass == klass)
        {
            ++c->refCount;
            return c;
        }
    GameScriptCache* c = BuildInterimCache(klass);
    InterimCaches().push_back(c);
    // The caller's reference, on top of the list's, to be given back with ReleaseCacheReference.
    ++c->refCount;
    return c;
}

void ReleaseCacheReference(GameScriptCache* cache)
{
    // Nothing is freed here: the list still holds the cache, and the next request for the class
    // finds it again.
    --cache->refCount;
}

core::string ScriptValidationText(int32_t kind, const core::string& className)
{
    // The text must name something, so an empty class name is replaced before it is formatted.
    const char* name = className.empty() ? "Unknown" : className.c_str();
    // snprintf cuts a message that would pass 255 characters and still ends it with a null.
    char text[256];
    switch (kind)
    {
    case -7:
        return "The referenced script on this Behaviour is missing!";
    case -4:
        snprintf(text, sizeof text, "The class named '%s' is abstract. The script class can't be abstract!", name);
        return text;
    case -2:
        snprintf(text, sizeof text, "The class named '%s' is not derived from GameBehaviour or ScriptableObject!",
                 name);
        return text;
    default:
        // An empty text means there is nothing to report, as for kinds 0 and 1.
        return core::string();
    }
}

GameScript* ScriptOf(int32_t)
{
    return nullptr;
}
int32_t ScriptInstanceIDOf(GameScript*)
{
    return 0;
}
GameScript* LoadedScriptOf(int32_t)
{
    return nullptr;
}
core::string ScriptFullClassName(GameScript*)
{
    return core::string();
}
int32_t ScriptKindOf(GameScript*)
{
    return -1;
}
ScriptingClassPtr ScriptClassOf(GameScript*)
{
    return nullptr;
}
void ReleaseScriptCacheOf(GameScript*) {}
GameScript* FindLoadedScriptByClass(ScriptingClassPtr)
{
    return nullptr;
}
