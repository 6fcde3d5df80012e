#pragma once
// The component searches behind GetComponent and its family: by managed type (a class standing for
// a native engine class, a script class, or an interface), over one game object, its children or
// its parents, answering the first match, an array, or filling a managed List in place.
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstdint>

// Lives on the stack only, where the collector sees its managed references.
struct ComponentSearchRequest
{
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr systemType = nullptr; // lint: allow; the requested System.Type; null raises
    ScriptingObjectPtr resultList = nullptr; // lint: allow; a List<T> filled in place, or null: an array
    bool recursive = false;                  // also children (upward 0) or parents (upward 1)
    bool firstOnly = false;
    bool includeInactive = false;
    int32_t upward = 0;
    bool arrayOfRequestedType = false; // else the element class is the managed Component
};

// The first match's wrapper (firstOnly), a new array of exactly the matches, or null after filling
// the result list. A null type raises ArgumentException "Type cannot be null.". A result list that
// is not a List of a reference class accepting the matches raises ArgumentException too. A list
// whose item array is too short grows to exactly the matches through the list itself; after the
// matches, its older entries are cleared, so it keeps no stale wrapper alive.
ScriptingObjectPtr GetComponentsImpl(const ComponentSearchRequest& request);

// The search of an event sent up a hierarchy: from `start` up through its parents, the first object
// active in the hierarchy that holds components of the type other than disabled behaviours (a
// behaviour counts while active and enabled, any other component always). The list is filled with
// them in component order, as GetComponentsImpl fills one (empty when no object has any), and that
// object is returned, else null. A null type or a missing or unfit list raises ArgumentException.
GameObject* GetEnabledComponentsUpwards(GameObject* start, ScriptingObjectPtr systemType,
                                        ScriptingObjectPtr resultList);

// GetComponent<T>'s search for a class without a native counterpart (GetComponentFastPath below):
// the first match of the search on the game object alone.
ScriptingObjectPtr GetComponentFastPathFallback(GameObject& gameObject, ScriptingObjectPtr systemType);
// GetComponent<T>: for a class with a native counterpart, the game object's first component of that
// native type or a subclass; otherwise the first match of the search on the game object alone.
// Inline: scripts call it every frame, and the common case (a native class whose native type the
// class keeps) costs no more calls than the native query and the wrapper read.
inline ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    const TypeRecord* native = FindNativeTypeForClassCached(qv::ClassFromTypeObject(systemType));
    if (native == nullptr) [[unlikely]]
        return GetComponentFastPathFallback(gameObject, systemType);
    Component* found = gameObject.QueryComponentByType(native);
    if (found == nullptr)
        return nullptr;
    if (ScriptingObjectPtr wrapper = StrongWrapperOnMainThread(found->GetManagedWrapper())) [[likely]]
        return wrapper;
    return GetOrCreateScriptingWrapper(found);
}

// GetComponent(string): a native component class of exactly that name, else a script class (a script
// asset of the build by class name, else the full class names of the object's script behaviours);
// the first script behaviour with a live instance of that class or a subclass. Null when none.
ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const char* name);
