#pragma once
// The engine's managed object classes: the wrappers of native engine objects. The native pointer
// sits at byte 16 (qv::EngineObject); managed code treats it as opaque, only Runtime/Bindings
// reads it.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Runtime.h"

#include <type_traits>

namespace TarvoEngine
{
class Coroutine;
class Object;
class Component;
class GameObject;
class ScriptableObject;
class Transform;
struct Vector3;
struct Quaternion;
// Declared with the animator classes.
class Animator;
struct AnimatorStateInfo;
namespace Experimental::Director
{
class AnimatorControllerPlayable;
}

} // namespace TarvoEngine

// The members of the classes below, from Object.api.
#include "Managed/TarvoEngine/Object.api.h"

namespace TarvoEngine
{
// The message overloads without a value, of Component and GameObject; the others are one member
// each, with defaults.
#define TARVO_MESSAGE_SHORTCUTS                                                                                        \
    void SendMessage(qv::Ref<System::String> methodName, SendMessageOptions options)                                   \
    {                                                                                                                  \
        SendMessage(methodName, nullptr, options);                                                                     \
    }                                                                                                                  \
    void SendMessageUpwards(qv::Ref<System::String> methodName, SendMessageOptions options)                            \
    {                                                                                                                  \
        SendMessageUpwards(methodName, nullptr, options);                                                              \
    }                                                                                                                  \
    void BroadcastMessage(qv::Ref<System::String> methodName, SendMessageOptions options)                              \
    {                                                                                                                  \
        BroadcastMessage(methodName, nullptr, options);                                                                \
    }

// The component a typed search found, through the fast path's result slot. The native stores only
// a component of the type asked for (or null), so for a component class T the slot is read without a
// cast; other classes and interfaces are cast.
template <class T, class Self> qv::Ref<T> GetComponentThroughSlot(Self* self, qv::Ref<System::Type> type)
{
    qv::Ref<Component> slot;
    self->GetComponentFastPath(type, qv::IntPtr(reinterpret_cast<intptr_t>(&slot + 1)));
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(slot.get());
    else
        return qv::Cast<T>(slot);
}

// The System.Type object of a managed class (made once, then read from its class).
template <class T> qv::Ref<System::Type> TypeObjectOf()
{
    const qv::TypeInfo* type = qv::TypeOf<T>();
    const qv::Ref<System::Object> made = type->typeObject.load(std::memory_order_acquire);
    if (!made.IsNull()) [[likely]]
        return static_cast<System::Type*>(made.get());
    return qv::GetTypeObject(type);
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
    // FindObjectsOfType, FindSceneObjectsOfType: every loaded object of the type that lives in the
    // scenes (active, not an asset, not hidden); FindObjectsOfTypeIncludingAssets: with assets.
    // Destroy and DestroyObject: after the delay (at the end of the frame for none); DestroyImmediate
    // at once; neither raises for null or destroyed objects. name, hideFlags and ToString ("Cube
    // (TarvoEngine.GameObject)", "null" once destroyed) are the native object's.
    QV_API_TarvoEngine_Object Object() = default;
    // Whether the native object still exists (the managed truth test of an engine object).
    bool IsNativeObjectAlive() const { return m_NativeObjectPtr != nullptr; }
    intptr_t GetCachedPtr() const { return reinterpret_cast<intptr_t>(m_NativeObjectPtr); }
    // 0 without a native object; else read from the native object (no internal call after the first).
    int32_t GetInstanceID();
    // Both null, the same object, or one null and the other destroyed.
    static bool CompareBaseObjects(qv::Ref<Object> a, qv::Ref<Object> b) { return a == b; }
    // A destroyed object equals null; anything that is not an engine object is unequal.
    bool Equals(qv::Ref<System::Object> other) override;
    int32_t GetHashCode() override { return System::Object::GetHashCode(); }

    // Copies of the object (a game object or component with its whole hierarchy), named
    // "<name>(Clone)". A null original raises ArgumentException where the API checks it.
    static qv::Ref<Object> Instantiate(qv::Ref<Object> original);
    static qv::Ref<Object> Instantiate(qv::Ref<Object> original, Vector3 position, Quaternion rotation);
    static qv::Ref<Object> Instantiate(qv::Ref<Object> original, Vector3 position, Quaternion rotation,
                                       qv::Ref<Transform> parent);
    static qv::Ref<Object> Instantiate(qv::Ref<Object> original, qv::Ref<Transform> parent,
                                       bool instantiateInWorldSpace = false);
    template <class T> static qv::Ref<T> Instantiate(qv::Ref<T> original)
    {
        CheckNullArgument(original, kInstantiateNullMessage);
        return qv::Cast<T>(Internal_CloneSingle(original));
    }
    template <class T, class... A> static qv::Ref<T> Instantiate(qv::Ref<T> original, A... args)
    {
        return qv::Cast<T>(Instantiate(qv::Ref<Object>(original), args...));
    }
    // Element 0 of FindObjectsOfType, null when there is none.
    static qv::Ref<Object> FindObjectOfType(qv::Ref<System::Type> type);
    template <class T> static qv::Ref<T> FindObjectOfType() { return qv::Cast<T>(FindObjectOfType(TypeObjectOf<T>())); }
    template <class T> static qv::Ref<qv::Array<qv::Ref<T>>> FindObjectsOfType()
    {
        return ArrayOfClass<T>(FindObjectsOfType(TypeObjectOf<T>()));
    }

  protected:
    static constexpr const char* kInstantiateNullMessage = "The Object you want to instantiate is null.";
    // ArgumentException with the message for a null reference (a destroyed object passes).
    static void CheckNullArgument(qv::Ref<System::Object> argument, const char* message);
};

class Component : public Object
{
    QV_CLASS(Component, Object)
    // GetComponent(name): the first component of that class name on the game object;
    // GetComponents(type, results) fills `results` (a List) in place.
    QV_API_TarvoEngine_Component TARVO_MESSAGE_SHORTCUTS Component() = default;

    // The first component of the type on this component's game object (null when none).
    qv::Ref<Component> GetComponent(qv::Ref<System::Type> type);
    template <class T> qv::Ref<T> GetComponent() { return GetComponentThroughSlot<T>(this, TypeObjectOf<T>()); }
    qv::Ref<Component> GetComponentInChildren(qv::Ref<System::Type> type, bool includeInactive = false);
    qv::Ref<Component> GetComponentInParent(qv::Ref<System::Type> type);
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponents(qv::Ref<System::Type> type);
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponentsInChildren(qv::Ref<System::Type> type,
                                                                   bool includeInactive = false);
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponentsInParent(qv::Ref<System::Type> type,
                                                                 bool includeInactive = false);
    // The game object's tag.
    qv::Ref<System::String> get_tag();
    void set_tag(qv::Ref<System::String> value);

    template <class T, class Self> friend qv::Ref<T> GetComponentThroughSlot(Self*, qv::Ref<System::Type>);
};

class Behaviour : public Component
{
    QV_CLASS(Behaviour, Component)
    // enabled: in the update lists while the game object is active; isActiveAndEnabled: it is.
    QV_API_TarvoEngine_Behaviour Behaviour() = default;
};

// Base class of every script.
class GameBehaviour : public Behaviour
{
    QV_CLASS(GameBehaviour, Behaviour)
    // Coroutines: started from an enumerator or by method name (with at most one argument); the
    // result is null when the coroutine finished within its first step. Invoke, InvokeRepeating,
    // CancelInvoke, IsInvoking: delayed calls of a parameterless method by name.
    QV_API_TarvoEngine_GameBehaviour GameBehaviour() = default;
    // The older name of StartCoroutine(IEnumerator).
    qv::Ref<Coroutine> StartCoroutine_Auto(qv::Ref<System::Collections::IEnumerator> routine)
    {
        return StartCoroutine(routine);
    }
};

class ScriptableObject : public Object
{
    QV_CLASS(ScriptableObject, Object)
  public:
    ScriptableObject() = default;
    // An object made with `new` reports itself to the engine, which gives it its native object (and
    // warns that CreateInstance should be used). Objects the engine makes never run it.
    void QvAfterNew();

    QV_API_TarvoEngine_ScriptableObject template <class T> static qv::Ref<T> CreateInstance()
    {
        return qv::Cast<T>(CreateInstance(TypeObjectOf<T>()));
    }
};

// A scriptable object an animator state machine calls back into. Scripts override the messages
// they want, in the long form (with the controller playable) or the short one; these do nothing.
// The layer index of the state messages; the sub-state machine's full path ID of the others.
class StateMachineBehaviour : public ScriptableObject
{
    QV_CLASS(StateMachineBehaviour, ScriptableObject)
  public:
    StateMachineBehaviour() = default;
    using Controller = qv::Ref<Experimental::Director::AnimatorControllerPlayable>;
    virtual void OnStateEnter(qv::Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex);
    virtual void OnStateUpdate(qv::Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex);
    virtual void OnStateExit(qv::Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex);
    virtual void OnStateMove(qv::Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex);
    virtual void OnStateIK(qv::Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex);
    virtual void OnStateMachineEnter(qv::Ref<Animator> animator, int32_t stateMachinePathHash);
    virtual void OnStateMachineExit(qv::Ref<Animator> animator, int32_t stateMachinePathHash);
    virtual void OnStateEnter(qv::Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                              Controller controller);
    virtual void OnStateUpdate(qv::Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                               Controller controller);
    virtual void OnStateExit(qv::Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                             Controller controller);
    virtual void OnStateMove(qv::Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                             Controller controller);
    virtual void OnStateIK(qv::Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                           Controller controller);
    virtual void OnStateMachineEnter(qv::Ref<Animator> animator, int32_t stateMachinePathHash, Controller controller);
    virtual void OnStateMachineExit(qv::Ref<Animator> animator, int32_t stateMachinePathHash, Controller controller);
};
} // namespace TarvoEngine
