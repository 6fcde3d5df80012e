/*
 * Answers managed component searches, object searches and messages by unwrapping the arguments,
 * calling the engine's query functions and casting what they find back to managed types. Component
 * natives first step to their game object and then follow the same path as the GameObject natives.
 * General searches are described by a ComponentSearchRequest and run by GetComponentsImpl, which
 * delivers a single object, an array or a filled list depending on the request. The fast-path
 * searches bypass the request and also write their result into memory supplied by the caller. No
 * state is kept between calls.
 */
#include "Managed/TarvoEngine/GameObject.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/ObjectQueries.h"
#include "Runtime/Scripting/ScriptableObjectCreation.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// A component's game object; a component without one raises NullReferenceException too.
::GameObject& QueryGameObjectOf(qv::Ref<TarvoEngine::Component> self)
{
    ::GameObject* go = NativeReceiverOf<Component>(self).GetGameObjectPtr();
    if (go == nullptr)
        RaiseNullReferenceException(self.get());
    return *go;
}

// Uses the class-testing cast, for results of the general and by-name searches. Fast-path results
// go through FoundComponent instead.
qv::Ref<TarvoEngine::Component> AsManagedComponent(ScriptingObjectPtr found)
{
    return qv::AsObject<TarvoEngine::Component>(found);
}

// What the fast path found: a component's wrapper, a TarvoEngine.Component, or null (no class test).
qv::Ref<TarvoEngine::Component> FoundComponent(ScriptingObjectPtr found)
{
    // The static_cast below does not look at the object's class, so this assertion states what
    // GetComponentFastPath has to deliver: null or a TarvoEngine.Component.
    TARVO_ASSERT(found == nullptr || qv::IsInstanceOf(found, &TarvoEngine::Component::s_Type));
    return static_cast<TarvoEngine::Component*>(found);
}

// An unchecked cast: it is valid only for requests that make GetComponentsImpl answer with an
// array or null, so never for one with firstOnly set.
qv::Ref<System::Array> AsManagedArray(ScriptingObjectPtr array)
{
    return static_cast<System::Array*>(array);
}

// Shared by the GameObject searches that want one component. The flags choose the range: recursive
// false stays on the object itself, recursive with upward 0 goes through the children, and
// recursive with upward 1 goes through the parents.
qv::Ref<TarvoEngine::Component> FirstComponent(::GameObject& go, qv::Ref<System::Type> type, bool recursive,
                                               bool includeInactive, int32_t upward)
{
    ComponentSearchRequest request;
    request.gameObject = &go;
    request.systemType = type.get();
    request.recursive = recursive;
    // With firstOnly the search answers with the component itself, which is why the result is cast
    // to a component below and not to an array.
    request.firstOnly = true;
    request.includeInactive = includeInactive;
    request.upward = upward;
    request.arrayOfRequestedType = true;
    return AsManagedComponent(GetComponentsImpl(request));
}

// The typed result slot of a fast-path search: the 8 bytes before the address passed.
qv::Ref<TarvoEngine::Component>& ResultSlotOf(qv::IntPtr oneFurtherThanResultValue)
{
    // Index -1 steps back by one reference. For a passed address of 0x1008 the slot is at 0x1000.
    // The caller has to pass the address directly after a live reference-sized field, because the
    // result is written there.
    return reinterpret_cast<qv::Ref<TarvoEngine::Component>*>(static_cast<intptr_t>(oneFurtherThanResultValue))[-1];
}

// Callers take c_str() of the returned temporary inside the call expression. The characters stay
// valid until that call returns, so the pointer must not be stored.
core::string QueryNameOf(qv::Ref<System::String> name)
{
    return ScriptingStringObjectToCoreString(name.get());
}
} // namespace

// ---- TarvoEngine.Object ---------------------------------------------------------------------------------

qv::Ref<System::Array> Object_FindObjectsOfType(qv::Ref<System::Type> type)
{
    // Searches scene objects only; Object_FindObjectsOfTypeIncludingAssets is the one that widens
    // the range.
    return FindAllObjectsOfType(type.get(), kFindSceneObjects);
}
qv::Ref<System::Array> Object_FindSceneObjectsOfType(qv::Ref<System::Type> type)
{
    // The same search as Object_FindObjectsOfType, reachable under a second managed name.
    return FindAllObjectsOfType(type.get(), kFindSceneObjects);
}
qv::Ref<System::Array> Object_FindObjectsOfTypeIncludingAssets(qv::Ref<System::Type> type)
{
    return FindAllObjectsOfType(type.get(), kFindObjectsIncludingAssets);
}

// ---- TarvoEngine.Component ------------------------------------------------------------------------------

qv::Ref<TarvoEngine::Component> Component_GetComponentFastPath(qv::Ref<TarvoEngine::Component> self,
                                                               qv::Ref<System::Type> type,
                                                               qv::IntPtr oneFurtherThanResultValue)
{
    qv::Ref<TarvoEngine::Component>& slot = ResultSlotOf(oneFurtherThanResultValue);
    // Cleared before the lookup because QueryGameObjectOf can raise. The caller's field then reads
    // null instead of whatever it held before.
    slot = nullptr;
    slot = FoundComponent(GetComponentFastPath(QueryGameObjectOf(self), type.get()));
    // The result is handed over twice, through the caller's slot and as the return value; both are
    // the same reference.
    return slot;
}
qv::Ref<TarvoEngine::Component> Component_GetComponent(qv::Ref<TarvoEngine::Component> self,
                                                       qv::Ref<System::String> type)
{
    // The type is given by name, so the lookup goes through GetComponentByName and needs no
    // request.
    return AsManagedComponent(GetComponentByName(QueryGameObjectOf(self), QueryNameOf(type).c_str()));
}
void Component_GetComponentsForListInternal(qv::Ref<TarvoEngine::Component> self, qv::Ref<System::Type> type,
                                            qv::Ref<System::Object> results)
{
    // Fields not set here keep the defaults of ComponentSearchRequest. Inactive objects are
    // included, so a component on an inactive game object still finds its siblings.
    ComponentSearchRequest request;
    request.gameObject = &QueryGameObjectOf(self);
    request.systemType = type.get();
    request.resultList = results.get();
    request.includeInactive = true;
    // The return value is dropped because the findings are delivered through resultList.
    GetComponentsImpl(request);
}
// The options are accepted and not used: a message nobody receives is not reported.
void Component_SendMessage(qv::Ref<TarvoEngine::Component> self, qv::Ref<System::String> methodName,
                           qv::Ref<System::Object> value, TarvoEngine::SendMessageOptions)
{
    // The component serves only to find the game object. The message is addressed to that object,
    // not to this component alone.
    SendMessageToGameObject(QueryGameObjectOf(self), QueryNameOf(methodName).c_str(), value.get());
}
void Component_SendMessageUpwards(qv::Ref<TarvoEngine::Component> self, qv::Ref<System::String> methodName,
                                  qv::Ref<System::Object> value, TarvoEngine::SendMessageOptions)
{
    // The options are ignored here as well; only the route differs, starting at the component's
    // game object and going up.
    SendMessageUpwards(QueryGameObjectOf(self), QueryNameOf(methodName).c_str(), value.get());
}
void Component_BroadcastMessage(qv::Ref<TarvoEngine::Component> self, qv::Ref<System::String> methodName,
                                qv::Ref<System::Object> value, TarvoEngine::SendMessageOptions)
{
    // The third route, a broadcast that starts at the component's game object.
    BroadcastMessage(QueryGameObjectOf(self), QueryNameOf(methodName).c_str(), value.get());
}

// ---- TarvoEngine.GameObject -----------------------------------------------------------------------------

qv::Ref<TarvoEngine::Component> GameObject_GetComponent(qv::Ref<TarvoEngine::GameObject> self,
                                                        qv::Ref<System::Type> type)
{
    // Not recursive and with inactive objects included: only this game object is searched, and it
    // is searched even while inactive.
    return FirstComponent(NativeReceiverOf<::GameObject>(self), type, false, true, 0);
}
qv::Ref<TarvoEngine::Component> GameObject_GetComponentFastPath(qv::Ref<TarvoEngine::GameObject> self,
                                                                qv::Ref<System::Type> type,
                                                                qv::IntPtr oneFurtherThanResultValue)
{
    qv::Ref<TarvoEngine::Component>& slot = ResultSlotOf(oneFurtherThanResultValue);
    // The same order as in Component_GetComponentFastPath: the slot is emptied before the receiver
    // is resolved, so an exception leaves null in it.
    slot = nullptr;
    slot = FoundComponent(GetComponentFastPath(NativeReceiverOf<::GameObject>(self), type.get()));
    return slot;
}
qv::Ref<TarvoEngine::Component> GameObject_GetComponentByName(qv::Ref<TarvoEngine::GameObject> self,
                                                              qv::Ref<System::String> type)
{
    // Name lookup on the receiver itself; the result passes the same class-testing cast as in
    // Component_GetComponent.
    return AsManagedComponent(GetComponentByName(NativeReceiverOf<::GameObject>(self), QueryNameOf(type).c_str()));
}
qv::Ref<TarvoEngine::Component> GameObject_GetComponentInChildren(qv::Ref<TarvoEngine::GameObject> self,
                                                                  qv::Ref<System::Type> type, bool includeInactive)
{
    // Recursive with upward 0, so the search goes down the hierarchy. The script decides whether
    // inactive objects count.
    return FirstComponent(NativeReceiverOf<::GameObject>(self), type, true, includeInactive, 0);
}
qv::Ref<TarvoEngine::Component> GameObject_GetComponentInParent(qv::Ref<TarvoEngine::GameObject> self,
                                                                qv::Ref<System::Type> type)
{
    // The 1 turns the recursive search upwards. Inactive objects are left out here, and the
    // managed signature offers no way to include them.
    return FirstComponent(NativeReceiverOf<::GameObject>(self), type, true, false, 1);
}
qv::Ref<System::Array> GameObject_GetComponentsInternal(qv::Ref<TarvoEngine::GameObject> self,
                                                        qv::Ref<System::Type> type, bool useSearchTypeAsArrayReturnType,
                                                        bool recursive, bool includeInactive, bool reverse,
                                                        qv::Ref<System::Object> resultList)
{
    // The general form: the script's flags are copied into the request one by one, and firstOnly
    // is left alone so that the answer can be treated as an array.
    ComponentSearchRequest request;
    request.gameObject = &NativeReceiverOf<::GameObject>(self);
    request.systemType = type.get();
    // A result list is optional here, whereas Component_GetComponentsForListInternal exists only
    // to fill one.
    request.resultList = resultList.get();
    request.recursive = recursive;
    request.includeInactive = includeInactive;
    // The managed reverse flag is what selects the upward direction, stored as the number 1 or 0
    // that the request expects.
    request.upward = reverse ? 1 : 0;
    request.arrayOfRequestedType = useSearchTypeAsArrayReturnType;
    return AsManagedArray(GetComponentsImpl(request));
}
qv::Ref<TarvoEngine::GameObject> GameObject_GetEnabledComponentsUpwards(qv::Ref<TarvoEngine::GameObject> self,
                                                                        qv::Ref<System::Type> type,
                                                                        qv::Ref<System::Object> results)
{
    ::GameObject* found = GetEnabledComponentsUpwards(&NativeReceiverOf<::GameObject>(self), type.get(), results.get());
    // The components go into results, while the game object the search reports is returned
    // separately. Its wrapper is created at this point if it has none yet.
    return qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(found));
}
void GameObject_SendMessage(qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::String> methodName,
                            qv::Ref<System::Object> value, TarvoEngine::SendMessageOptions)
{
    // Needs no detour over a component: the receiver is already the game object the message is
    // addressed to.
    SendMessageToGameObject(NativeReceiverOf<::GameObject>(self), QueryNameOf(methodName).c_str(), value.get());
}
void GameObject_SendMessageUpwards(qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::String> methodName,
                                   qv::Ref<System::Object> value, TarvoEngine::SendMessageOptions)
{
    // Shares the engine function with Component_SendMessageUpwards, so both managed entries behave
    // alike once the game object is known.
    SendMessageUpwards(NativeReceiverOf<::GameObject>(self), QueryNameOf(methodName).c_str(), value.get());
}
void GameObject_BroadcastMessage(qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::String> methodName,
                                 qv::Ref<System::Object> value, TarvoEngine::SendMessageOptions)
{
    // Shares the engine function with Component_BroadcastMessage in the same way.
    BroadcastMessage(NativeReceiverOf<::GameObject>(self), QueryNameOf(methodName).c_str(), value.get());
}

// ---- TarvoEngine.ScriptableObject -----------------------------------------------------------------------

void ScriptableObject_Internal_CreateScriptableObject(qv::Ref<TarvoEngine::ScriptableObject> self)
{
    // Runs for an instance that managed code has already allocated. The native side is attached to
    // self, so there is nothing to return.
    CreateScriptableObjectForNewedInstance(self.get());
}
qv::Ref<TarvoEngine::ScriptableObject> ScriptableObject_CreateInstance(qv::Ref<System::String> className)
{
    // Creates the managed instance as well, in contrast to the native above, and therefore has to
    // return it.
    return qv::AsObject<TarvoEngine::ScriptableObject>(
        CreateScriptableObjectByName(ScriptingStringObjectToCoreString(className.get()).c_str()));
}
qv::Ref<TarvoEngine::ScriptableObject> ScriptableObject_CreateInstanceFromType(qv::Ref<System::Type> type)
{
    // The class comes from the type object, so no lookup by name takes place.
    return qv::AsObject<TarvoEngine::ScriptableObject>(CreateScriptableObjectOfClass(type.get(), true));
}
