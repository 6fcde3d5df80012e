/*
 * Answers script queries by crossing between managed classes and native types. Searches over live
 * objects and built-in resources first map the managed class to a native type, which narrows the
 * candidates; the wrapper's class then decides, because many script classes share one native type.
 * Resource loading makes that test in a callback, which passes its answer back through a request
 * on the caller's stack. The message functions look the method up per behaviour, and the hierarchy
 * walks hold instance IDs instead of pointers, since a called script may destroy what comes next.
 */
#include "Runtime/Scripting/ObjectQueries.h"

#include "Runtime/Assets/LoadOperation.h"
#include "Runtime/Assets/LoadSceneOperation.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/MessageInvocation.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstring>

namespace
{
// Tells on which side of the script divide a managed class lies. Either core class may be missing,
// and a missing one counts as no match.
bool IsGameBehaviourOrScriptableClass(ScriptingClassPtr klass)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    return (core.gameBehaviour != nullptr && ScriptingClassHasParent(klass, core.gameBehaviour)) ||
           (core.scriptableObject != nullptr && ScriptingClassHasParent(klass, core.scriptableObject));
}

// Mode 0 and 1 leave out hidden objects; mode 1 also assets and what is inactive in the hierarchy.
bool PassesFindObjectsFilter(Object& o, int32_t mode)
{
    if (mode == kFindObjectsAll)
        return true;
    // Tested before the scene-only rules, so mode 0 drops hidden objects too while still keeping
    // assets and inactive objects.
    if ((o.GetHideFlags() & kHideFlagDontSaveInEditor) != 0)
        return false;
    if (mode != kFindSceneObjects)
        return true;
    if (o.IsPersistent())
        return false;
    if (o.IsDerivedFrom<GameObject>())
        return static_cast<GameObject&>(o).IsActive();
    if (o.IsDerivedFrom<Component>())
    {
        // A scriptable-object behaviour is accepted before its game object is looked at; the test
        // below turns down a component that has none.
        if (o.IsDerivedFrom<GameBehaviour>() && static_cast<GameBehaviour&>(o).IsScriptableObjectKind())
            return true;
        GameObject* go = static_cast<Component&>(o).GetGameObjectPtr();
        return go != nullptr && go->IsActive();
    }
    // Other objects have no active state to test here, so not being persistent is enough for mode
    // 1.
    return true;
}

// Turns a stored ID back into a game object, or null when the object is gone or is of another
// type. The lookup does not load, so walking over IDs brings nothing in.
GameObject* GameObjectByID(int32_t instanceID)
{
    Object* o = InstanceIDToObjectNoLoad(instanceID);
    return o != nullptr && o->IsDerivedFrom<GameObject>() ? static_cast<GameObject*>(o) : nullptr;
}
} // namespace

const TypeRecord* FindNativeTypeForScriptingClass(ScriptingClassPtr klass)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (klass == nullptr || core.engineObject == nullptr)
        return nullptr;
    // Taken once from the requested class, not from each base, so the whole walk is held to one
    // side.
    const bool scriptSide = IsGameBehaviourOrScriptableClass(klass);
    // For a script class Player derived from GameBehaviour, an unrelated native type that is also
    // called Player fails the side test; the walk then moves on to the base class and matches
    // GameBehaviour.
    for (ScriptingClassPtr at = klass; at != nullptr && ScriptingClassHasParent(at, core.engineObject);
         at = ScriptingClassGetParent(at))
    {
        const char* name = ScriptingClassGetName(at);
        // The namespace is compared as well, so a class called ScriptableObject in another
        // namespace is looked up under its own name.
        if (std::strcmp(name, "ScriptableObject") == 0 &&
            std::strcmp(ScriptingClassGetNamespace(at), "TarvoEngine") == 0)
            name = "GameBehaviour";
        const TypeRecord* native = FindTypeByName(name);
        if (native != nullptr && native->IsDerivedFrom(TypeOf<GameBehaviour>()) == scriptSide)
            return native;
    }
    return nullptr;
}

ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int32_t mode)
{
    ScriptingClassPtr klass = GetScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const TypeRecord* native = FindNativeTypeForScriptingClass(klass);
    if (native == nullptr)
    {
        ErrorString(Format("FindAllObjectsOfType: The type has to be derived from TarvoEngine.Object. Type is %s.",
                           ScriptingClassGetName(klass))
                        .c_str());
        return nullptr;
    }
    // Matches are collected first because the array needs its length at creation; they keep the
    // order of the search.
    dynamic_array<Object*> kept(kMemTempAlloc);
    {
        // The inner scope releases the candidate list before the managed array is made.
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfType(native, objects, true);
        for (Object* o : objects)
        {
            if (!PassesFindObjectsFilter(*o, mode))
                continue;
            // Wrappers stay alive through their objects' handles until they are stored below.
            ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(o);
            // The native type is only a coarse filter: a search for a script class Player yields
            // other GameBehaviour objects too, and this test drops them. An object without a
            // wrapper is dropped as well.
            if (wrapper != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), klass))
                kept.push_back(o);
        }
    }
    const int32_t n = static_cast<int32_t>(kept.size());
    ScriptingArrayPtr result = CreateScriptingArray(klass, 8, n);
    for (int32_t i = 0; i < n; ++i)
        SetScriptingArrayElementRef(result, i, GetOrCreateScriptingWrapper(kept[i]));
    return result;
}

namespace
{
// What Resources.Load asked for and, once matched, the managed object to answer (the stack is a
// root of the collector).
struct ResourceLoadRequest
{
    // Kept beside klass because the component search takes the type object, not the class.
    ScriptingObjectPtr systemType; // lint: allow (on the stack only)
    ScriptingClassPtr klass;
    // Stays null until a candidate matches, and that null is the answer of LoadResourceOfType when
    // nothing does.
    ScriptingObjectPtr result; // lint: allow (on the stack only)
};

// Callback for the resource manager; a non-null return reports a match. The asset itself is tried
// first, then, for a game object, its components: a request for Transform fails the first test on
// a prefab and is met by the prefab's own Transform.
Object* MatchResourceOfType(Object* candidate, void* user)
{
    ResourceLoadRequest& request = *static_cast<ResourceLoadRequest*>(user);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(candidate);
    if (wrapper != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), request.klass))
    {
        request.result = wrapper;
        return candidate;
    }
    if (!candidate->IsDerivedFrom<GameObject>())
        return nullptr;
    ComponentSearchRequest search;
    search.gameObject = static_cast<GameObject*>(candidate);
    search.systemType = request.systemType;
    // With firstOnly the result is used below as one component, not as an array.
    search.firstOnly = true;
    // Without this, a component on an inactive asset object would not be found.
    search.includeInactive = true;
    search.arrayOfRequestedType = true;
    ScriptingObjectPtr component = GetComponentsImpl(search);
    if (component == nullptr)
        return nullptr;
    request.result = component;
    // The component's native object is returned instead of the candidate, so it and request.result
    // stand for the same object.
    return GetCachedNativePointer(component);
}
} // namespace

ScriptingObjectPtr LoadResourceOfType(ScriptingStringPtr path, ScriptingObjectPtr systemType)
{
    if (systemType == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    ResourceLoadRequest request{systemType, GetScriptingClassFromSystemType(systemType), nullptr};
    const ResourceManager* resources = GetResourceManagerPtr();
    if (request.klass == nullptr || resources == nullptr)
        return nullptr;
    // The return value is not needed: the callback has left the managed object in request.result.
    resources->LoadResource(ScriptingStringObjectToCoreString(path), &MatchResourceOfType, &request);
    // Procedural materials loaded with the asset have their outputs before it is handed out.
    if (const auto wait = GetLoadOperationHooks().waitForProceduralMaterials)
        wait();
    return request.result;
}

ScriptingObjectPtr GetBuiltinResourceOfType(ScriptingObjectPtr systemType, ScriptingStringPtr path)
{
    if (systemType == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    ScriptingClassPtr klass = GetScriptingClassFromSystemType(systemType);
    const core::string name = ScriptingStringObjectToCoreString(path);
    bool invalidPath = false;
    Object* object = GetBuiltinResourceForScripting(FindNativeTypeForScriptingClass(klass), name.c_str(), &invalidPath);
    if (invalidPath)
        RaiseArgumentException("Invalid path");
    ScriptingObjectPtr wrapper = object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
    // The native type can be broader than the requested class, so the wrapper is checked before it
    // is handed out.
    if (wrapper == nullptr || !ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), klass))
        return nullptr;
    return wrapper;
}

AsyncOperation* LoadSceneFromScripting(ScriptingStringPtr sceneName, int32_t buildIndex, bool additive,
                                       bool mustCompleteNextFrame)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    if (scenes == nullptr)
        return nullptr;
    return scenes->LoadScene(ScriptingStringObjectToCoreString(sceneName), buildIndex,
                             additive ? kSceneLoadAdditive : kSceneLoadSingle, mustCompleteNextFrame);
}

GameScript* FindBuildScriptByClassName(const char* name)
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    if (manager == nullptr || name == nullptr)
        return nullptr;
    // "Namespace.Class" splits at the last dot; a bare name matches the class name alone.
    const char* dot = std::strrchr(name, '.');
    // "Game.UI.Menu" gives the class name "Menu" and a namespace length of 7. "Menu" alone skips
    // the namespace test, so the first script of that name in list order wins whatever its
    // namespace; ".Menu" gives length 0 and matches only a script without a namespace.
    const char* className = dot != nullptr ? dot + 1 : name;
    const size_t namespaceLength = dot != nullptr ? size_t(dot - name) : 0;
    const dynamic_array<int32_t>& scripts = manager->GetScripts();
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        // Resolving may load the script asset; IDs that no longer resolve are skipped.
        GameScript* script = PPtr<GameScript>(scripts[i]).Dereference();
        if (script == nullptr || std::strcmp(script->GetScriptClassName().c_str(), className) != 0)
            continue;
        if (dot != nullptr)
        {
            const core::string& ns = script->GetNamespace();
            // The lengths must agree first, since strncmp alone would take "Game.UIExtra" for
            // "Game.UI".
            if (ns.size() != namespaceLength || std::strncmp(ns.c_str(), name, namespaceLength) != 0)
                continue;
        }
        return script;
    }
    return nullptr;
}

ScriptingClassPtr FindScriptClassByClassName(const char* name)
{
    GameScript* script = FindBuildScriptByClassName(name);
    return script != nullptr ? script->GetClass() : nullptr;
}

bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActive() || methodName == nullptr)
        return false;
    // This only logs; the message is still sent.
    if ((GetDisallowedOperationFlags() & kDisallowSendMessage) != 0)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    bool called = false;
    // A receiver may add or destroy components, its own included, or the game object.
    gameObject.ForEachComponentOnce(
        [&](Component& c, int32_t)
        {
            if (!c.IsDerivedFrom<GameBehaviour>())
                return GameObject::ComponentVisit::kSkipped;
            GameBehaviour& behaviour = static_cast<GameBehaviour&>(c);
            // A behaviour without a managed instance has nothing to call the method on.
            if (behaviour.GetInstance() == nullptr)
                return GameObject::ComponentVisit::kSkipped;
            // Misses are cached too, so behaviours that lack the method stay cheap on repeated
            // sends.
            ScriptingMethodPtr method = FindMethodCached(behaviour.GetClass(), methodName);
            if (method.IsNull())
                return GameObject::ComponentVisit::kSkipped;
            behaviour.CallMethodOrCoroutine(method, argument);
            called = true;
            return GameObject::ComponentVisit::kVisited;
        });
    return called;
}

bool SendMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    // The chain is taken before the first call, so a receiver that destroys or moves an object never
    // leaves the walk on freed transforms.
    dynamic_array<int32_t> chain(kMemScriptManager);
    for (GameObject* go = &gameObject; go != nullptr;)
    {
        chain.push_back(go->GetInstanceID());
        Transform* t = go->QueryTransform();
        Transform* parent = t != nullptr ? t->GetParent() : nullptr;
        // A missing transform or parent ends the chain; the starting object is in it even then.
        go = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    bool called = false;
    // An ancestor destroyed by an earlier receiver no longer resolves and is passed over. The send
    // stands left of ||, so it runs even when called is already true; swapped, the calls would
    // stop after the first success.
    for (int32_t id : chain)
        if (GameObject* go = GameObjectByID(id))
            called = SendMessageToGameObject(*go, methodName, argument) || called;
    return called;
}

bool BroadcastMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    // Pre-order over the hierarchy without recursion: after each object's send its children's IDs
    // are taken (last child pushed first), and an ID is sent to only when its object still exists.
    dynamic_array<int32_t> pending(kMemScriptManager);
    // With A having children B and C, and B having child D, popping A pushes C then B, popping B
    // pushes D, and the sends go A, B, D, C.
    pending.push_back(gameObject.GetInstanceID());
    bool called = false;
    while (!pending.empty())
    {
        const int32_t id = pending.back();
        pending.pop_back();
        GameObject* go = GameObjectByID(id);
        if (go == nullptr)
            continue;
        called = SendMessageToGameObject(*go, methodName, argument) || called;
        // Resolved again because a receiver may have destroyed the object during the send; its
        // children are then not taken.
        go = GameObjectByID(id);
        Transform* t = go != nullptr ? go->QueryTransform() : nullptr;
        if (t == nullptr)
            continue;
        // Counts down so that the first child ends on top of the stack. Comparing before the
        // decrement keeps the body from running with a wrapped index when there are no children.
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                pending.push_back(child->GetInstanceID());
    }
    return called;
}
