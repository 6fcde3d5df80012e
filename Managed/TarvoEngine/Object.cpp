#include "Managed/TarvoEngine/Object.h"

#include "Managed/TarvoEngine/BehaviourCalls.h"
#include "Managed/TarvoEngine/GameObject.h"

QV_DEFINE_TYPE(TarvoEngine::Object, "TarvoEngine", "Object") {}
QV_DEFINE_TYPE(TarvoEngine::Component, "TarvoEngine", "Component") {}
QV_DEFINE_TYPE(TarvoEngine::Behaviour, "TarvoEngine", "Behaviour") {}
QV_DEFINE_TYPE(TarvoEngine::GameBehaviour, "TarvoEngine", "GameBehaviour") {}
QV_DEFINE_TYPE(TarvoEngine::ScriptableObject, "TarvoEngine", "ScriptableObject") {}
QV_DEFINE_TYPE(TarvoEngine::GameObject, "TarvoEngine", "GameObject") {}

namespace TarvoEngine
{
namespace
{
// The game object a component forwards to: a component without one raises NullReferenceException.
qv::Ref<GameObject> ForwardTarget(Component* self)
{
    qv::Ref<GameObject> go = icall::Component::get_gameObject(self);
    if (go.IsNull())
        qv::ThrowNullReference();
    return go;
}
} // namespace

// ---- Object -----------------------------------------------------------------------------------------

qv::Ref<System::Array> Object::FindObjectsOfType(qv::Ref<System::Type> type)
{
    return icall::Object::FindObjectsOfType(type);
}
qv::Ref<System::Array> Object::FindSceneObjectsOfType(qv::Ref<System::Type> type)
{
    return icall::Object::FindSceneObjectsOfType(type);
}
qv::Ref<System::Array> Object::FindObjectsOfTypeIncludingAssets(qv::Ref<System::Type> type)
{
    return icall::Object::FindObjectsOfTypeIncludingAssets(type);
}

// ---- Component ------------------------------------------------------------------------------------

qv::Ref<GameObject> Component::get_gameObject()
{
    return icall::Component::get_gameObject(this);
}
qv::Ref<Component> Component::GetComponent(qv::Ref<System::Type> type)
{
    return ForwardTarget(this)->GetComponent(type);
}
qv::Ref<Component> Component::GetComponent(qv::Ref<System::String> type)
{
    return icall::Component::GetComponent(this, type);
}
qv::Ref<Component> Component::GetComponentInChildren(qv::Ref<System::Type> type, bool includeInactive)
{
    return ForwardTarget(this)->GetComponentInChildren(type, includeInactive);
}
qv::Ref<Component> Component::GetComponentInChildren(qv::Ref<System::Type> type)
{
    return GetComponentInChildren(type, false);
}
qv::Ref<Component> Component::GetComponentInParent(qv::Ref<System::Type> type)
{
    return ForwardTarget(this)->GetComponentInParent(type);
}
qv::Ref<qv::Array<qv::Ref<Component>>> Component::GetComponents(qv::Ref<System::Type> type)
{
    return ForwardTarget(this)->GetComponents(type);
}
void Component::GetComponents(qv::Ref<System::Type> type, qv::Ref<System::Object> results)
{
    icall::Component::GetComponentsForListInternal(this, type, results);
}
qv::Ref<qv::Array<qv::Ref<Component>>> Component::GetComponentsInChildren(qv::Ref<System::Type> type,
                                                                          bool includeInactive)
{
    return ForwardTarget(this)->GetComponentsInChildren(type, includeInactive);
}
qv::Ref<qv::Array<qv::Ref<Component>>> Component::GetComponentsInChildren(qv::Ref<System::Type> type)
{
    return GetComponentsInChildren(type, false);
}
qv::Ref<qv::Array<qv::Ref<Component>>> Component::GetComponentsInParent(qv::Ref<System::Type> type,
                                                                        bool includeInactive)
{
    return ForwardTarget(this)->GetComponentsInParent(type, includeInactive);
}
qv::Ref<qv::Array<qv::Ref<Component>>> Component::GetComponentsInParent(qv::Ref<System::Type> type)
{
    return GetComponentsInParent(type, false);
}

void Component::SendMessage(qv::Ref<System::String> methodName, qv::Ref<System::Object> value,
                            SendMessageOptions options)
{
    icall::Component::SendMessage(this, methodName, value, options);
}
void Component::SendMessage(qv::Ref<System::String> methodName, qv::Ref<System::Object> value)
{
    SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
}
void Component::SendMessage(qv::Ref<System::String> methodName)
{
    SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
}
void Component::SendMessage(qv::Ref<System::String> methodName, SendMessageOptions options)
{
    SendMessage(methodName, nullptr, options);
}
void Component::SendMessageUpwards(qv::Ref<System::String> methodName, qv::Ref<System::Object> value,
                                   SendMessageOptions options)
{
    icall::Component::SendMessageUpwards(this, methodName, value, options);
}
void Component::SendMessageUpwards(qv::Ref<System::String> methodName, qv::Ref<System::Object> value)
{
    SendMessageUpwards(methodName, value, SendMessageOptions::RequireReceiver);
}
void Component::SendMessageUpwards(qv::Ref<System::String> methodName)
{
    SendMessageUpwards(methodName, nullptr, SendMessageOptions::RequireReceiver);
}
void Component::SendMessageUpwards(qv::Ref<System::String> methodName, SendMessageOptions options)
{
    SendMessageUpwards(methodName, nullptr, options);
}
void Component::BroadcastMessage(qv::Ref<System::String> methodName, qv::Ref<System::Object> value,
                                 SendMessageOptions options)
{
    icall::Component::BroadcastMessage(this, methodName, value, options);
}
void Component::BroadcastMessage(qv::Ref<System::String> methodName, qv::Ref<System::Object> value)
{
    BroadcastMessage(methodName, value, SendMessageOptions::RequireReceiver);
}
void Component::BroadcastMessage(qv::Ref<System::String> methodName)
{
    BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
}
void Component::BroadcastMessage(qv::Ref<System::String> methodName, SendMessageOptions options)
{
    BroadcastMessage(methodName, nullptr, options);
}

// ---- GameObject -----------------------------------------------------------------------------------

qv::Ref<Component> GameObject::GetComponent(qv::Ref<System::Type> type)
{
    return icall::GameObject::GetComponent(this, type);
}
qv::Ref<Component> GameObject::GetComponent(qv::Ref<System::String> type)
{
    return icall::GameObject::GetComponentByName(this, type);
}
qv::Ref<Component> GameObject::GetComponentInChildren(qv::Ref<System::Type> type, bool includeInactive)
{
    return icall::GameObject::GetComponentInChildren(this, type, includeInactive);
}
qv::Ref<Component> GameObject::GetComponentInChildren(qv::Ref<System::Type> type)
{
    return GetComponentInChildren(type, false);
}
qv::Ref<Component> GameObject::GetComponentInParent(qv::Ref<System::Type> type)
{
    return icall::GameObject::GetComponentInParent(this, type);
}
qv::Ref<qv::Array<qv::Ref<Component>>> GameObject::GetComponents(qv::Ref<System::Type> type)
{
    return ArrayOfClass<Component>(
        icall::GameObject::GetComponentsInternal(this, type, false, false, true, false, nullptr));
}
qv::Ref<qv::Array<qv::Ref<Component>>> GameObject::GetComponentsInChildren(qv::Ref<System::Type> type,
                                                                           bool includeInactive)
{
    return ArrayOfClass<Component>(
        icall::GameObject::GetComponentsInternal(this, type, false, true, includeInactive, false, nullptr));
}
qv::Ref<qv::Array<qv::Ref<Component>>> GameObject::GetComponentsInParent(qv::Ref<System::Type> type,
                                                                         bool includeInactive)
{
    return ArrayOfClass<Component>(
        icall::GameObject::GetComponentsInternal(this, type, false, true, includeInactive, true, nullptr));
}

void GameObject::SendMessage(qv::Ref<System::String> methodName, qv::Ref<System::Object> value,
                             SendMessageOptions options)
{
    icall::GameObject::SendMessage(this, methodName, value, options);
}
void GameObject::SendMessage(qv::Ref<System::String> methodName, qv::Ref<System::Object> value)
{
    SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
}
void GameObject::SendMessage(qv::Ref<System::String> methodName)
{
    SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
}
void GameObject::SendMessage(qv::Ref<System::String> methodName, SendMessageOptions options)
{
    SendMessage(methodName, nullptr, options);
}
void GameObject::SendMessageUpwards(qv::Ref<System::String> methodName, qv::Ref<System::Object> value,
                                    SendMessageOptions options)
{
    icall::GameObject::SendMessageUpwards(this, methodName, value, options);
}
void GameObject::SendMessageUpwards(qv::Ref<System::String> methodName, qv::Ref<System::Object> value)
{
    SendMessageUpwards(methodName, value, SendMessageOptions::RequireReceiver);
}
void GameObject::SendMessageUpwards(qv::Ref<System::String> methodName)
{
    SendMessageUpwards(methodName, nullptr, SendMessageOptions::RequireReceiver);
}
void GameObject::SendMessageUpwards(qv::Ref<System::String> methodName, SendMessageOptions options)
{
    SendMessageUpwards(methodName, nullptr, options);
}
void GameObject::BroadcastMessage(qv::Ref<System::String> methodName, qv::Ref<System::Object> value,
                                  SendMessageOptions options)
{
    icall::GameObject::BroadcastMessage(this, methodName, value, options);
}
void GameObject::BroadcastMessage(qv::Ref<System::String> methodName, qv::Ref<System::Object> value)
{
    BroadcastMessage(methodName, value, SendMessageOptions::RequireReceiver);
}
void GameObject::BroadcastMessage(qv::Ref<System::String> methodName)
{
    BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
}
void GameObject::BroadcastMessage(qv::Ref<System::String> methodName, SendMessageOptions options)
{
    BroadcastMessage(methodName, nullptr, options);
}

// ---- ScriptableObject -------------------------------------------------------------------------------

void ScriptableObject::QvAfterNew()
{
    icall::ScriptableObject::Internal_CreateScriptableObject(this);
}
qv::Ref<ScriptableObject> ScriptableObject::CreateInstance(qv::Ref<System::String> className)
{
    return icall::ScriptableObject::CreateInstance(className);
}
qv::Ref<ScriptableObject> ScriptableObject::CreateInstance(qv::Ref<System::Type> type)
{
    return icall::ScriptableObject::CreateInstanceFromType(type);
}
} // namespace TarvoEngine

namespace TarvoEngine
{
qv::Ref<Coroutine> GameBehaviour::StartCoroutine(qv::Ref<System::Collections::IEnumerator> routine)
{
    return icall::GameBehaviour::StartCoroutine_Auto_Internal(this, routine);
}
qv::Ref<Coroutine> GameBehaviour::StartCoroutine(qv::Ref<System::String> methodName, qv::Ref<System::Object> value)
{
    return icall::GameBehaviour::StartCoroutine(this, methodName, value);
}
void GameBehaviour::StopCoroutine(qv::Ref<System::Collections::IEnumerator> routine)
{
    icall::GameBehaviour::StopCoroutineViaEnumerator_Auto(this, routine);
}
void GameBehaviour::StopCoroutine(qv::Ref<Coroutine> routine)
{
    icall::GameBehaviour::StopCoroutine_Auto(this, routine);
}
void GameBehaviour::StopCoroutine(qv::Ref<System::String> methodName)
{
    icall::GameBehaviour::StopCoroutine(this, methodName);
}
void GameBehaviour::StopAllCoroutines()
{
    icall::GameBehaviour::StopAllCoroutines(this);
}
bool GameBehaviour::get_useGUILayout()
{
    return icall::GameBehaviour::get_useGUILayout(this);
}
void GameBehaviour::set_useGUILayout(bool value)
{
    icall::GameBehaviour::set_useGUILayout(this, value);
}
void GameBehaviour::Invoke(qv::Ref<System::String> methodName, float time)
{
    icall::GameBehaviour::Invoke(this, methodName, time);
}
void GameBehaviour::InvokeRepeating(qv::Ref<System::String> methodName, float time, float repeatRate)
{
    icall::GameBehaviour::InvokeRepeating(this, methodName, time, repeatRate);
}
void GameBehaviour::CancelInvoke()
{
    icall::GameBehaviour::Internal_CancelInvokeAll(this);
}
void GameBehaviour::CancelInvoke(qv::Ref<System::String> methodName)
{
    icall::GameBehaviour::CancelInvoke(this, methodName);
}
bool GameBehaviour::IsInvoking()
{
    return icall::GameBehaviour::Internal_IsInvokingAll(this);
}
bool GameBehaviour::IsInvoking(qv::Ref<System::String> methodName)
{
    return icall::GameBehaviour::IsInvoking(this, methodName);
}
} // namespace TarvoEngine
