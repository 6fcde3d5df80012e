#pragma once
// The managed game object: component queries by type or name, and messages by method name.
#include "Managed/TarvoEngine/Object.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace TarvoEngine
{
#define TARVO_GAMEOBJECT_ICALLS(QV_ICALL)                                                                              \
    QV_ICALL("TarvoEngine", GameObject, GetComponent, qv::Ref<TarvoEngine::Component>,                                 \
             (qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::Type> type), "(System.Type)")                     \
    QV_ICALL("TarvoEngine", GameObject, GetComponentFastPath, qv::Ref<TarvoEngine::Component>,                         \
             (qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::Type> type), "(System.Type)")                     \
    QV_ICALL("TarvoEngine", GameObject, GetComponentByName, qv::Ref<TarvoEngine::Component>,                           \
             (qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::String> type), "(System.String)")                 \
    QV_ICALL("TarvoEngine", GameObject, GetComponentInChildren, qv::Ref<TarvoEngine::Component>,                       \
             (qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::Type> type, bool includeInactive),                \
             "(System.Type,System.Boolean)")                                                                           \
    QV_ICALL("TarvoEngine", GameObject, GetComponentInParent, qv::Ref<TarvoEngine::Component>,                         \
             (qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::Type> type), "(System.Type)")                     \
    QV_ICALL("TarvoEngine", GameObject, GetComponentsInternal, qv::Ref<System::Array>,                                 \
             (qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::Type> type, bool useSearchTypeAsArrayReturnType,  \
              bool recursive, bool includeInactive, bool reverse, qv::Ref<System::Object> resultList),                 \
             "(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)")                \
    QV_ICALL("TarvoEngine", GameObject, SendMessage, void,                                                             \
             (qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::String> methodName,                               \
              qv::Ref<System::Object> value, TarvoEngine::SendMessageOptions options),                                 \
             "(System.String,System.Object,TarvoEngine.SendMessageOptions)")                                           \
    QV_ICALL("TarvoEngine", GameObject, SendMessageUpwards, void,                                                      \
             (qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::String> methodName,                               \
              qv::Ref<System::Object> value, TarvoEngine::SendMessageOptions options),                                 \
             "(System.String,System.Object,TarvoEngine.SendMessageOptions)")                                           \
    QV_ICALL("TarvoEngine", GameObject, BroadcastMessage, void,                                                        \
             (qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::String> methodName,                               \
              qv::Ref<System::Object> value, TarvoEngine::SendMessageOptions options),                                 \
             "(System.String,System.Object,TarvoEngine.SendMessageOptions)")

QV_ICALL_STUBS(TARVO_GAMEOBJECT_ICALLS)

class GameObject : public Object
{
    QV_CLASS(GameObject, Object)
  public:
    GameObject() = default;

    qv::Ref<GameObject> get_gameObject() { return this; }
    qv::Ref<Component> GetComponent(qv::Ref<System::Type> type);
    qv::Ref<Component> GetComponent(qv::Ref<System::String> type);
    template <class T> qv::Ref<T> GetComponent()
    {
        return qv::Cast<T>(icall::GameObject::GetComponentFastPath(this, TypeObjectOf<T>()));
    }
    qv::Ref<Component> GetComponentInChildren(qv::Ref<System::Type> type, bool includeInactive);
    qv::Ref<Component> GetComponentInChildren(qv::Ref<System::Type> type);
    template <class T> qv::Ref<T> GetComponentInChildren(bool includeInactive = false)
    {
        return qv::Cast<T>(GetComponentInChildren(TypeObjectOf<T>(), includeInactive));
    }
    qv::Ref<Component> GetComponentInParent(qv::Ref<System::Type> type);
    template <class T> qv::Ref<T> GetComponentInParent()
    {
        return qv::Cast<T>(GetComponentInParent(TypeObjectOf<T>()));
    }

    // Arrays with the Component element class.
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponents(qv::Ref<System::Type> type);
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponentsInChildren(qv::Ref<System::Type> type,
                                                                   bool includeInactive = false);
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponentsInParent(qv::Ref<System::Type> type,
                                                                 bool includeInactive = false);
    // Typed arrays (element class T).
    template <class T> qv::Ref<qv::Array<qv::Ref<T>>> GetComponents()
    {
        return ArrayOfClass<T>(
            icall::GameObject::GetComponentsInternal(this, TypeObjectOf<T>(), true, false, true, false, nullptr));
    }
    template <class T> qv::Ref<qv::Array<qv::Ref<T>>> GetComponentsInChildren(bool includeInactive = false)
    {
        return ArrayOfClass<T>(icall::GameObject::GetComponentsInternal(this, TypeObjectOf<T>(), true, true,
                                                                        includeInactive, false, nullptr));
    }
    template <class T> qv::Ref<qv::Array<qv::Ref<T>>> GetComponentsInParent(bool includeInactive = false)
    {
        return ArrayOfClass<T>(icall::GameObject::GetComponentsInternal(this, TypeObjectOf<T>(), true, true,
                                                                        includeInactive, true, nullptr));
    }
    // Into a List<T>, filled in place (entries past the matches are cleared).
    template <class T> void GetComponents(qv::Ref<System::Collections::Generic::List<qv::Ref<T>>> results)
    {
        icall::GameObject::GetComponentsInternal(this, TypeObjectOf<T>(), false, false, true, false, results);
    }
    template <class T>
    void GetComponentsInChildren(bool includeInactive, qv::Ref<System::Collections::Generic::List<qv::Ref<T>>> results)
    {
        icall::GameObject::GetComponentsInternal(this, TypeObjectOf<T>(), true, true, includeInactive, false, results);
    }

    void SendMessage(qv::Ref<System::String> methodName, qv::Ref<System::Object> value, SendMessageOptions options);
    void SendMessage(qv::Ref<System::String> methodName, qv::Ref<System::Object> value);
    void SendMessage(qv::Ref<System::String> methodName);
    void SendMessage(qv::Ref<System::String> methodName, SendMessageOptions options);
    void SendMessageUpwards(qv::Ref<System::String> methodName, qv::Ref<System::Object> value,
                            SendMessageOptions options);
    void SendMessageUpwards(qv::Ref<System::String> methodName, qv::Ref<System::Object> value);
    void SendMessageUpwards(qv::Ref<System::String> methodName);
    void SendMessageUpwards(qv::Ref<System::String> methodName, SendMessageOptions options);
    void BroadcastMessage(qv::Ref<System::String> methodName, qv::Ref<System::Object> value,
                          SendMessageOptions options);
    void BroadcastMessage(qv::Ref<System::String> methodName, qv::Ref<System::Object> value);
    void BroadcastMessage(qv::Ref<System::String> methodName);
    void BroadcastMessage(qv::Ref<System::String> methodName, SendMessageOptions options);
};
} // namespace TarvoEngine
