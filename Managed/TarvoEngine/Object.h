#pragma once
// The engine's managed object classes: the wrappers of native engine objects. The native pointer
// sits at byte 16 (qv::EngineObject); managed code treats it as opaque, only Runtime/Bindings
// reads it.
#include "Platform/Qorvex/Runtime.h"

namespace TarvoEngine
{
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
};

class ScriptableObject : public Object
{
    QV_CLASS(ScriptableObject, Object)
  public:
    ScriptableObject() = default;
};
} // namespace TarvoEngine
