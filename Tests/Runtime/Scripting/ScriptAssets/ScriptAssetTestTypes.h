#pragma once
// Managed classes of the script-asset tests: a small engine assembly ("TarvoEngine.dll", namespace
// TarvoEngine) with the classes the script cache checks against, and script classes
// ("Assembly-CSharp.dll") covering each signature rule.
#include "Platform/Qorvex/Iterator.h"
#include "Platform/Qorvex/Runtime.h"
#include "Platform/Qorvex/Type.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace ScriptAssetTest
{
using Enumerator = qv::Ref<System::Collections::IEnumerator>;

// ---- the engine assembly
class EngineObject : public qv::EngineObject
{
    QV_CLASS(EngineObject, qv::EngineObject)
  public:
    EngineObject() = default;
};
class Component : public EngineObject
{
    QV_CLASS(Component, EngineObject)
  public:
    Component() = default;
};
class Behaviour : public Component
{
    QV_CLASS(Behaviour, Component)
  public:
    Behaviour() = default;
};
class GameBehaviour : public Behaviour
{
    QV_CLASS(GameBehaviour, Behaviour)
  public:
    GameBehaviour() = default;
    // A method of the engine base: scripts inherit it, the name map stops at Object.
    void OnValidate() {}
};
class ScriptableObject : public EngineObject
{
    QV_CLASS(ScriptableObject, EngineObject)
  public:
    ScriptableObject() = default;
};
class Texture : public EngineObject
{
    QV_CLASS(Texture, EngineObject)
  public:
    Texture() = default;
};
class RenderTexture : public Texture
{
    QV_CLASS(RenderTexture, Texture)
  public:
    RenderTexture() = default;
};
class Collider : public Component
{
    QV_CLASS(Collider, Component)
  public:
    Collider() = default;
};
class BoxCollider : public Collider
{
    QV_CLASS(BoxCollider, Collider)
  public:
    BoxCollider() = default;
};
class Rigidbody : public Component
{
    QV_CLASS(Rigidbody, Component)
  public:
    Rigidbody() = default;
};
class BitStream : public System::Object
{
    QV_CLASS(BitStream, System::Object)
  public:
    BitStream() = default;
};
class NetworkMessageInfo : public System::Object
{
    QV_CLASS(NetworkMessageInfo, System::Object)
  public:
    NetworkMessageInfo() = default;
};
// The default execution order of a class: -100 for "Early", a throw for "Throws", else 0.
class AttributeHelperEngine : public System::Object
{
    QV_CLASS(AttributeHelperEngine, System::Object)
  public:
    AttributeHelperEngine() = default;
    static int32_t GetDefaultExecutionOrderFor(qv::Ref<System::Type> type);
};

// ---- script classes
class Mover : public GameBehaviour
{
    QV_CLASS(Mover, GameBehaviour)
  public:
    Mover() = default;
    void Update() {}
    void Awake() {}
    Enumerator Start() { return Enumerator(); }
    void OnTriggerEnter(qv::Ref<BoxCollider>) {}
    void OnApplicationPause(bool) {}
    void OnLevelWasLoaded(int32_t) {}
    void OnRenderImage(qv::Ref<Texture>, qv::Ref<RenderTexture>) {}
    void OnAudioFilterRead(qv::Ref<qv::Array<float>>, int32_t) {}
    void OnSerializeNetworkView(qv::Ref<BitStream>) {}
    static void OnGUI() {} // static: never a message
};
class Faulty : public GameBehaviour
{
    QV_CLASS(Faulty, GameBehaviour)
  public:
    Faulty() = default;
    void Update(int32_t) {}
    Enumerator Awake() { return Enumerator(); }
    Enumerator Main() { return Enumerator(); }
    void OnTriggerEnter(qv::Ref<Rigidbody>) {}
    void OnApplicationQuit(int32_t) {}
    void OnApplicationPause(float) {}
    void OnTriggerExit(qv::Ref<Collider>, int32_t) {}
    void OnRenderImage(qv::Ref<RenderTexture>) {}
    void OnNetworkInstantiate(qv::Ref<BitStream>) {}
    void OnSerializeNetworkView(qv::Ref<BitStream>, qv::Ref<BitStream>) {}
};
class AnyParameter : public GameBehaviour
{
    QV_CLASS(AnyParameter, GameBehaviour)
  public:
    AnyParameter() = default;
    void OnTriggerEnter(qv::Ref<System::Object>) {}
    void OnApplicationPause(qv::Ref<System::Object>) {}
    void OnRenderImage(qv::Ref<System::Object>, qv::Ref<RenderTexture>) {}
};
class Base : public GameBehaviour
{
    QV_CLASS(Base, GameBehaviour)
  public:
    Base() = default;
    void Awake() {}
    void OnEnable() {}
};
class Derived : public Base
{
    QV_CLASS(Derived, Base)
  public:
    Derived() = default;
    void Awake() {}
};
class Early : public GameBehaviour
{
    QV_CLASS(Early, GameBehaviour)
  public:
    Early() = default;
};
class Throws : public GameBehaviour
{
    QV_CLASS(Throws, GameBehaviour)
  public:
    Throws() = default;
};
class Settings : public ScriptableObject
{
    QV_CLASS(Settings, ScriptableObject)
  public:
    Settings() = default;
    void OnEnable() {}
};
class AbstractScript : public GameBehaviour
{
    QV_CLASS(AbstractScript, GameBehaviour)
  public:
    AbstractScript() = default;
};
class GenericScript : public GameBehaviour
{
    QV_CLASS(GenericScript, GameBehaviour)
  public:
    GenericScript() = default;
};
class Plain : public System::Object
{
    QV_CLASS(Plain, System::Object)
  public:
    Plain() = default;
};
// A class of the same name in two namespaces.
class GameNamedScript : public GameBehaviour
{
    QV_CLASS(GameNamedScript, GameBehaviour)
  public:
    GameNamedScript() = default;
};
class ToolsNamedScript : public GameBehaviour
{
    QV_CLASS(ToolsNamedScript, GameBehaviour)
  public:
    ToolsNamedScript() = default;
};
} // namespace ScriptAssetTest

// One scripting world per test process: the object model with the scripting classes completed, the
// managed runtime with the class library and the two test assemblies, and the script manager after
// its after-load step (it holds the script caches).
ScriptRuntimeManager& ScriptAssetWorld();

class ScriptAssetFixture : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ScriptAssetWorld(); }
};
