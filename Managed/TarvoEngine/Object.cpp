#include "Managed/TarvoEngine/Object.h"

#include "Managed/TarvoEngine/GameObject.h"

QV_DEFINE_ENUM(TarvoEngine::SendMessageOptions, "TarvoEngine", "SendMessageOptions", qv::g_Int32Type,
               {{0, "RequireReceiver"}, {1, "DontRequireReceiver"}})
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
    qv::Ref<GameObject> go = self->get_gameObject();
    if (go.IsNull())
        qv::ThrowNullReference();
    return go;
}
} // namespace

// ---- Component: searches on the component's game object ---------------------------------------

qv::Ref<Component> Component::GetComponent(qv::Ref<System::Type> type)
{
    return ForwardTarget(this)->GetComponent(type);
}
qv::Ref<Component> Component::GetComponentInChildren(qv::Ref<System::Type> type, bool includeInactive)
{
    return ForwardTarget(this)->GetComponentInChildren(type, includeInactive);
}
qv::Ref<Component> Component::GetComponentInParent(qv::Ref<System::Type> type)
{
    return ForwardTarget(this)->GetComponentInParent(type);
}
qv::Ref<qv::Array<qv::Ref<Component>>> Component::GetComponents(qv::Ref<System::Type> type)
{
    return ForwardTarget(this)->GetComponents(type);
}
qv::Ref<qv::Array<qv::Ref<Component>>> Component::GetComponentsInChildren(qv::Ref<System::Type> type,
                                                                          bool includeInactive)
{
    return ForwardTarget(this)->GetComponentsInChildren(type, includeInactive);
}
qv::Ref<qv::Array<qv::Ref<Component>>> Component::GetComponentsInParent(qv::Ref<System::Type> type,
                                                                        bool includeInactive)
{
    return ForwardTarget(this)->GetComponentsInParent(type, includeInactive);
}

// ---- GameObject: arrays with the Component element class --------------------------------------

qv::Ref<qv::Array<qv::Ref<Component>>> GameObject::GetComponents(qv::Ref<System::Type> type)
{
    return ArrayOfClass<Component>(GetComponentsInternal(type, false, false, true, false, nullptr));
}
qv::Ref<qv::Array<qv::Ref<Component>>> GameObject::GetComponentsInChildren(qv::Ref<System::Type> type,
                                                                           bool includeInactive)
{
    return ArrayOfClass<Component>(GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
}
qv::Ref<qv::Array<qv::Ref<Component>>> GameObject::GetComponentsInParent(qv::Ref<System::Type> type,
                                                                         bool includeInactive)
{
    return ArrayOfClass<Component>(GetComponentsInternal(type, false, true, includeInactive, true, nullptr));
}

// ---- ScriptableObject -------------------------------------------------------------------------

void ScriptableObject::QvAfterNew()
{
    Internal_CreateScriptableObject(this);
}
} // namespace TarvoEngine
