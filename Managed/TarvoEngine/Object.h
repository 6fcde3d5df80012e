#pragma once
// The engine's managed object classes: the wrappers of native engine objects. The native pointer
// sits at byte 16 (qv::EngineObject); managed code treats it as opaque, only Runtime/Bindings
// reads it.
#include "Platform/Qorvex/Runtime.h"

namespace TarvoEngine
{
class Coroutine;

class Object : public qv::EngineObject
{
    QV_CLASS(Object, qv::EngineObject)
  public:
    Object() = default;
    // Whether the native object still exists (the managed truth test of an engine object).
    bool IsNativeObjectAlive() const { return m_NativeObjectPtr != nullptr; }
};

class Component : public Object
{
    QV_CLASS(Component, Object)
  public:
    Component() = default;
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
};
} // namespace TarvoEngine
