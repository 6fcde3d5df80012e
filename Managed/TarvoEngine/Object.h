#pragma once
// The engine's managed object classes: the wrappers of native engine objects. The native pointer
// sits at byte 16 (qv::EngineObject); managed code treats it as opaque, only Runtime/Bindings
// reads it.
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
} // namespace TarvoEngine

QV_ENUM(TarvoEngine::SendMessageOptions, "TarvoEngine", "SendMessageOptions")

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

// The component a typed search found, through the fast path's result slot.
template <class T, class Self> qv::Ref<T> GetComponentThroughSlot(Self* self, qv::Ref<System::Type> type)
{
    qv::Ref<Component> slot;
    self->GetComponentFastPath(type, qv::IntPtr(reinterpret_cast<intptr_t>(&slot + 1)));
    return qv::Cast<T>(slot);
}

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
    // FindObjectsOfType, FindSceneObjectsOfType: every loaded object of the type that lives in the
    // scenes (active, not an asset, not hidden); FindObjectsOfTypeIncludingAssets: with assets.
    QV_API_TarvoEngine_Object Object() = default;
    // Whether the native object still exists (the managed truth test of an engine object).
    bool IsNativeObjectAlive() const { return m_NativeObjectPtr != nullptr; }
    template <class T> static qv::Ref<qv::Array<qv::Ref<T>>> FindObjectsOfType()
    {
        return ArrayOfClass<T>(FindObjectsOfType(TypeObjectOf<T>()));
    }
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

    template <class T, class Self> friend qv::Ref<T> GetComponentThroughSlot(Self*, qv::Ref<System::Type>);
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
    // Coroutines: started from an enumerator or by method name (with at most one argument); the
    // result is null when the coroutine finished within its first step. Invoke, InvokeRepeating,
    // CancelInvoke, IsInvoking: delayed calls of a parameterless method by name.
    QV_API_TarvoEngine_GameBehaviour GameBehaviour() = default;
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
} // namespace TarvoEngine
