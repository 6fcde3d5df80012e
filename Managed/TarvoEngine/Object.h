#pragma once
// The engine's managed object classes: the wrappers of native engine objects. The native pointer
// sits at byte 16 (qv::EngineObject); managed code treats it as opaque, only Runtime/Bindings
// reads it.
#include "Platform/Qorvex/InternalCalls.h"
#include "Platform/Qorvex/Runtime.h"

#include <type_traits>

namespace TarvoEngine
{
class Coroutine;
class Object;
class Component;
class GameObject;
class ScriptableObject;

// How a message by name treats an object none of whose behaviours has the method. The engine
// accepts the value and reports nothing either way.
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

#define TARVO_OBJECT_ICALLS(QV_ICALL)                                                                                  \
    QV_ICALL("TarvoEngine", Object, FindObjectsOfType, qv::Ref<System::Array>, (qv::Ref<System::Type> type),           \
             "(System.Type)")                                                                                          \
    QV_ICALL("TarvoEngine", Object, FindSceneObjectsOfType, qv::Ref<System::Array>, (qv::Ref<System::Type> type),      \
             "(System.Type)")                                                                                          \
    QV_ICALL("TarvoEngine", Object, FindObjectsOfTypeIncludingAssets, qv::Ref<System::Array>,                          \
             (qv::Ref<System::Type> type), "(System.Type)")

#define TARVO_COMPONENT_ICALLS(QV_ICALL)                                                                               \
    QV_ICALL("TarvoEngine", Component, get_gameObject, qv::Ref<TarvoEngine::GameObject>,                               \
             (qv::Ref<TarvoEngine::Component> self), "()")                                                             \
    QV_ICALL("TarvoEngine", Component, GetComponentFastPath, qv::Ref<TarvoEngine::Component>,                          \
             (qv::Ref<TarvoEngine::Component> self, qv::Ref<System::Type> type), "(System.Type)")                      \
    QV_ICALL("TarvoEngine", Component, GetComponent, qv::Ref<TarvoEngine::Component>,                                  \
             (qv::Ref<TarvoEngine::Component> self, qv::Ref<System::String> type), "(System.String)")                  \
    QV_ICALL("TarvoEngine", Component, GetComponentsForListInternal, void,                                             \
             (qv::Ref<TarvoEngine::Component> self, qv::Ref<System::Type> type, qv::Ref<System::Object> results),      \
             "(System.Type,System.Object)")                                                                            \
    QV_ICALL("TarvoEngine", Component, SendMessage, void,                                                              \
             (qv::Ref<TarvoEngine::Component> self, qv::Ref<System::String> methodName, qv::Ref<System::Object> value, \
              TarvoEngine::SendMessageOptions options),                                                                \
             "(System.String,System.Object,TarvoEngine.SendMessageOptions)")                                           \
    QV_ICALL("TarvoEngine", Component, SendMessageUpwards, void,                                                       \
             (qv::Ref<TarvoEngine::Component> self, qv::Ref<System::String> methodName, qv::Ref<System::Object> value, \
              TarvoEngine::SendMessageOptions options),                                                                \
             "(System.String,System.Object,TarvoEngine.SendMessageOptions)")                                           \
    QV_ICALL("TarvoEngine", Component, BroadcastMessage, void,                                                         \
             (qv::Ref<TarvoEngine::Component> self, qv::Ref<System::String> methodName, qv::Ref<System::Object> value, \
              TarvoEngine::SendMessageOptions options),                                                                \
             "(System.String,System.Object,TarvoEngine.SendMessageOptions)")

#define TARVO_SCRIPTABLEOBJECT_ICALLS(QV_ICALL)                                                                        \
    QV_ICALL("TarvoEngine", ScriptableObject, Internal_CreateScriptableObject, void,                                   \
             (qv::Ref<TarvoEngine::ScriptableObject> self), "(TarvoEngine.ScriptableObject)")                          \
    QV_ICALL("TarvoEngine", ScriptableObject, CreateInstance, qv::Ref<TarvoEngine::ScriptableObject>,                  \
             (qv::Ref<System::String> className), "(System.String)")                                                   \
    QV_ICALL("TarvoEngine", ScriptableObject, CreateInstanceFromType, qv::Ref<TarvoEngine::ScriptableObject>,          \
             (qv::Ref<System::Type> type), "(System.Type)")

QV_ICALL_STUBS(TARVO_OBJECT_ICALLS)
QV_ICALL_STUBS(TARVO_COMPONENT_ICALLS)
QV_ICALL_STUBS(TARVO_SCRIPTABLEOBJECT_ICALLS)

// The System.Type object of a managed class.
template <class T> qv::Ref<System::Type> TypeObjectOf()
{
    return qv::GetTypeObject(qv::TypeOf<T>());
}

// An array the engine returned, as a typed array of its element class T (null when it holds another
// class). The engine's arrays are untyped on the C++ side, so the elements are copied into one made
// here. Only classes: their references are the object's address.
template <class T> qv::Ref<qv::Array<qv::Ref<T>>> ArrayOfClass(qv::Ref<System::Array> array)
{
    static_assert(std::is_base_of_v<System::Object, T>, "arrays of interfaces hold object references");
    if (array.IsNull() || array->GetClass() != qv::ArrayClassOf(qv::TypeOf<T>()))
        return nullptr;
    const int32_t n = array->Length();
    qv::Ref<qv::Array<qv::Ref<T>>> typed = qv::Array<qv::Ref<T>>::New(n);
    for (int32_t i = 0; i < n; ++i)
        typed->Data()[i] = *static_cast<T**>(array->ElementAddress(i, sizeof(void*)));
    return typed;
}

class Object : public qv::EngineObject
{
    QV_CLASS(Object, qv::EngineObject)
  public:
    Object() = default;
    // Whether the native object still exists (the managed truth test of an engine object).
    bool IsNativeObjectAlive() const { return m_NativeObjectPtr != nullptr; }

    // Every loaded object of the type that lives in the scenes: active, not an asset, not hidden.
    static qv::Ref<System::Array> FindObjectsOfType(qv::Ref<System::Type> type);
    static qv::Ref<System::Array> FindSceneObjectsOfType(qv::Ref<System::Type> type);
    // The same with assets.
    static qv::Ref<System::Array> FindObjectsOfTypeIncludingAssets(qv::Ref<System::Type> type);
    template <class T> static qv::Ref<qv::Array<qv::Ref<T>>> FindObjectsOfType()
    {
        return ArrayOfClass<T>(FindObjectsOfType(TypeObjectOf<T>()));
    }
};

class Component : public Object
{
    QV_CLASS(Component, Object)
  public:
    Component() = default;

    qv::Ref<GameObject> get_gameObject();
    // The first component of the type on this component's game object (null when none).
    qv::Ref<Component> GetComponent(qv::Ref<System::Type> type);
    qv::Ref<Component> GetComponent(qv::Ref<System::String> type);
    template <class T> qv::Ref<T> GetComponent()
    {
        return qv::Cast<T>(icall::Component::GetComponentFastPath(this, TypeObjectOf<T>()));
    }
    qv::Ref<Component> GetComponentInChildren(qv::Ref<System::Type> type, bool includeInactive);
    qv::Ref<Component> GetComponentInChildren(qv::Ref<System::Type> type);
    qv::Ref<Component> GetComponentInParent(qv::Ref<System::Type> type);
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponents(qv::Ref<System::Type> type);
    // Fills `results` (a List) in place.
    void GetComponents(qv::Ref<System::Type> type, qv::Ref<System::Object> results);
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponentsInChildren(qv::Ref<System::Type> type, bool includeInactive);
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponentsInChildren(qv::Ref<System::Type> type);
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponentsInParent(qv::Ref<System::Type> type, bool includeInactive);
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponentsInParent(qv::Ref<System::Type> type);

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

class Behaviour : public Component
{
    QV_CLASS(Behaviour, Component)
  public:
    Behaviour() = default;
};

// Base class of every script.
class GameBehaviour : public Behaviour
{
    QV_CLASS(GameBehaviour, Behaviour)
  public:
    GameBehaviour() = default;

    // Coroutines: started from an enumerator or by method name (with at most one argument); the
    // result is null when the coroutine finished within its first step.
    qv::Ref<Coroutine> StartCoroutine(qv::Ref<System::Collections::IEnumerator> routine);
    qv::Ref<Coroutine> StartCoroutine(qv::Ref<System::String> methodName, qv::Ref<System::Object> value = nullptr);
    void StopCoroutine(qv::Ref<System::Collections::IEnumerator> routine);
    void StopCoroutine(qv::Ref<Coroutine> routine);
    void StopCoroutine(qv::Ref<System::String> methodName);
    void StopAllCoroutines();
    bool get_useGUILayout();
    void set_useGUILayout(bool value);

    // Delayed calls of a parameterless method by name.
    void Invoke(qv::Ref<System::String> methodName, float time);
    void InvokeRepeating(qv::Ref<System::String> methodName, float time, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(qv::Ref<System::String> methodName);
    bool IsInvoking();
    bool IsInvoking(qv::Ref<System::String> methodName);
};

class ScriptableObject : public Object
{
    QV_CLASS(ScriptableObject, Object)
  public:
    ScriptableObject() = default;
    // An object made with `new` reports itself to the engine, which gives it its native object (and
    // warns that CreateInstance should be used). Objects the engine makes never run it.
    void QvAfterNew();

    static qv::Ref<ScriptableObject> CreateInstance(qv::Ref<System::String> className);
    static qv::Ref<ScriptableObject> CreateInstance(qv::Ref<System::Type> type);
    template <class T> static qv::Ref<T> CreateInstance() { return qv::Cast<T>(CreateInstance(TypeObjectOf<T>())); }
};
} // namespace TarvoEngine
