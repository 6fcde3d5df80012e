// Interim implementation of the behaviour's seams until the script cache, script assets and the
// wrapper code are in: one cache per class with the fixed message slots filled by name.
#include "Runtime/Scripting/GameBehaviourSeams.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

#include <cstdio>
#include <cstring>

struct GameScriptCache
{
    int32_t refCount = 1;
    ScriptingClassPtr klass = nullptr;
    dynamic_array<ScriptingMethodPtr> methods{kMemScriptManager};
    int32_t scriptType = -1;
    bool isStateMachineBehaviour = false;
    bool sharedBetweenAnimators = false;
    int32_t executionOrder = 0;
};

namespace
{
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

ScriptingClassPtr EngineClass(const char* name)
{
    ScriptingAssemblyPtr a = ScriptingDomainOpenAssembly(GetScriptingRootDomain(), "TarvoEngine.dll");
    return a != nullptr ? ScriptingClassFromName(ScriptingAssemblyGetImage(a), "TarvoEngine", name) : nullptr;
}

bool ReturnsEnumerator(ScriptingMethodPtr m)
{
    ScriptingClassPtr r = ScriptingTypeGetClassOrElementClass(ScriptingMethodGetReturnType(m));
    return r != nullptr && r == GetBehaviourScriptingClasses().ienumerator;
}

GameScriptCache* BuildInterimCache(ScriptingClassPtr klass)
{
    GameScriptCache* c = TARVO_NEW(GameScriptCache, kMemScriptManager)();
    c->klass = klass;
    ScriptingClassPtr behaviour = EngineClass("GameBehaviour");
    ScriptingClassPtr scriptable = EngineClass("ScriptableObject");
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
    c->methods.resize_initialized(29 + GetMessageCount(), ScriptingMethodPtr());
    for (int i = 0; i < 29; ++i)
    {
        if (kInterimSlotNames[i] == nullptr)
            continue;
        ScriptingMethodPtr m = FindInstanceMethodInHierarchy(klass, kInterimSlotNames[i]);
        if (m.IsNull() || (i != 13 && i != 17 && i != 18 && i != 20 && ScriptingMethodGetParameterCount(m) != 0))
            continue;
        const bool coroutine = ReturnsEnumerator(m);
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
        ScriptingMethodPtr m = FindInstanceMethodInHierarchy(klass, d->name);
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
void CacheMethodTable(const GameScriptCache* cache, const ScriptingMethodPtr** methods, uint32_t* count)
{
    *methods = cache->methods.data();
    *count = static_cast<uint32_t>(cache->methods.size());
}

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
    ++c->refCount;
    return c;
}

void ReleaseCacheReference(GameScriptCache* cache)
{
    --cache->refCount;
}

core::string ScriptValidationText(int32_t kind, const core::string& className)
{
    const char* name = className.empty() ? "Unknown" : className.c_str();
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

void LogBehaviourException(ScriptingExceptionPtr exception, int32_t instanceID)
{
    ErrorStringObject(ScriptingExceptionGetClassName(exception), instanceID);
}

ScriptingMethodPtr FindInstanceMethodInHierarchy(ScriptingClassPtr klass, const char* name)
{
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        ScriptingList<ScriptingMethodPtr> methods;
        ScriptingClassGetMethods(k, methods);
        for (ScriptingMethodPtr m : methods)
            if (ScriptingMethodIsInstance(m) && std::strcmp(ScriptingMethodGetName(m), name) == 0)
                return m;
    }
    return ScriptingMethodPtr();
}

ScriptingMethodPtr FindParameterlessInstanceMethod(ScriptingClassPtr klass, const char* name)
{
    ScriptingMethodPtr m = FindInstanceMethodInHierarchy(klass, name);
    return !m.IsNull() && ScriptingMethodGetParameterCount(m) == 0 ? m : ScriptingMethodPtr();
}

void BindBehaviourWrapper(Object* native, ScriptingObjectPtr managed)
{
    std::memcpy(reinterpret_cast<char*>(managed) + 16, &native, sizeof native);
    native->SetManagedWrapper(managed);
}

ScriptingObjectPtr CreateBehaviourWrapperWithConstructor(ScriptingClassPtr klass, Object* native,
                                                         ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr o = CreateScriptingObject(klass);
    if (o == nullptr)
        return nullptr;
    // The engine object's constructor clears the native pointer: bind after it here.
    *exception = RunScriptingConstructorReturningException(o);
    BindBehaviourWrapper(native, o);
    return o;
}

ScriptingObjectPtr WrapperOfObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    const ScriptingGCHandle& h = object->GetManagedWrapper();
    return h.HasTarget() ? static_cast<ScriptingObjectPtr>(h.cachedObject) : nullptr;
}

const BehaviourScriptingClasses& GetBehaviourScriptingClasses()
{
    static BehaviourScriptingClasses classes;
    if (classes.ienumerator == nullptr)
    {
        ScriptingImagePtr corlib = GetScriptingCorlib();
        classes.ienumerator = ScriptingClassFromName(corlib, "System.Collections", "IEnumerator");
        classes.int32Class = ScriptingClassFromName(corlib, "System", "Int32");
        classes.singleClass = ScriptingClassFromName(corlib, "System", "Single");
        classes.doubleClass = ScriptingClassFromName(corlib, "System", "Double");
        if (classes.ienumerator != nullptr)
        {
            classes.moveNext = FindInstanceMethodInHierarchy(classes.ienumerator, "MoveNext");
            classes.getCurrent = FindInstanceMethodInHierarchy(classes.ienumerator, "get_Current");
        }
        classes.coroutine = EngineClass("Coroutine");
        classes.waitForSeconds = EngineClass("WaitForSeconds");
        classes.waitForFixedUpdate = EngineClass("WaitForFixedUpdate");
        classes.waitForEndOfFrame = EngineClass("WaitForEndOfFrame");
        classes.asyncOperation = EngineClass("AsyncOperation");
        if (ScriptingClassPtr setup = EngineClass("SetupCoroutine"))
        {
            ScriptingList<ScriptingMethodPtr> methods;
            ScriptingClassGetMethods(setup, methods);
            for (ScriptingMethodPtr m : methods)
            {
                if (std::strcmp(ScriptingMethodGetName(m), "InvokeMoveNext") == 0)
                    classes.invokeMoveNext = m;
                if (std::strcmp(ScriptingMethodGetName(m), "InvokeMember") == 0)
                    classes.invokeMember = m;
            }
        }
    }
    return classes;
}
