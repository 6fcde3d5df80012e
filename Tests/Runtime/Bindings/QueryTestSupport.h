#pragma once
// One scripting world for the query tests: the runtime with the engine assembly (plus a managed
// Transform that implements a test interface) and a script assembly, the object-query internal
// calls, GameBehaviour, and the script manager after its after-load step. The fixture makes game
// objects with script behaviours and destroys them afterwards.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class ScriptRuntimeManager;
class GameScript;

namespace QueryTest
{
// What the scripts did, in order.
std::vector<std::string>& Calls();
std::string CallsText();
// Run by Mover.Kill (a receiver that destroys its own game object).
extern void (*g_OnKill)(GameBehaviour* self);

class IHittable
{
    QV_INTERFACE(IHittable)
  public:
    virtual void Hit() = 0;

  protected:
    ~IHittable() = default;
};

class Mover : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Mover, TarvoEngine::GameBehaviour)
  public:
    Mover() = default;
    void Ping(int32_t v);
    void Kill();
};

class FastMover : public Mover
{
    QV_CLASS(FastMover, Mover)
  public:
    FastMover() = default;
};

class Target final : public TarvoEngine::GameBehaviour, public IHittable
{
    QV_CLASS(Target, TarvoEngine::GameBehaviour)
  public:
    Target() = default;
    void Hit() override { Calls().push_back("hit"); }
    void Ping(int32_t v);
};

// Notes the levels single scene loads announce.
class LevelListener : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LevelListener, TarvoEngine::GameBehaviour)
  public:
    LevelListener() = default;
    void OnLevelWasLoaded(int32_t level) { Calls().push_back("level " + std::to_string(level)); }
};

// Notes its Awake and OnEnable ("<object>.Awake"). The first to wake on an object named "adder" while
// g_WakeTargets is set adds one to each game object named there (the list is used up then).
class WakeAdder : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WakeAdder, TarvoEngine::GameBehaviour)
  public:
    WakeAdder() = default;
    void Awake();
    void OnEnable();
};
extern std::vector<std::string> g_WakeTargets;

// Notes the collisions and controller hits the physics module reports to it.
class Bumper : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Bumper, TarvoEngine::GameBehaviour)
  public:
    Bumper() = default;
    void OnCollisionEnter(qv::Ref<TarvoEngine::Collision> collision);
    void OnControllerColliderHit(qv::Ref<TarvoEngine::ControllerColliderHit> hit);
};

// Image effects: note the textures they are handed ("<class>: <source> -> <destination>").
class ImageEffect : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ImageEffect, TarvoEngine::GameBehaviour)
  public:
    ImageEffect() = default;
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};
// Its OnRenderImage carries ImageEffectOpaque and ImageEffectTransformsToLDR.
class OpaqueImageEffect : public TarvoEngine::GameBehaviour
{
    QV_CLASS(OpaqueImageEffect, TarvoEngine::GameBehaviour)
  public:
    OpaqueImageEffect() = default;
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};

// Runs before other effects: its class carries DefaultExecutionOrder -5.
class EarlyImageEffect : public TarvoEngine::GameBehaviour
{
    QV_CLASS(EarlyImageEffect, TarvoEngine::GameBehaviour)
  public:
    EarlyImageEffect() = default;
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};

// Doubles every sample handed to it (a script filter).
class AudioDoubler : public TarvoEngine::GameBehaviour
{
    QV_CLASS(AudioDoubler, TarvoEngine::GameBehaviour)
  public:
    AudioDoubler() = default;
    void OnAudioFilterRead(qv::Ref<qv::Array<float>> data, int32_t channels);
    std::atomic<int32_t> reads{0};
    std::atomic<int32_t> lastChannels{0};
    // Set by a test: on the next read, 1 destroys the script, 2 destroys its game object at once.
    std::atomic<int32_t> destroyOnRead{0};
};

// Notes each mouse message as "<game object>.<message>".
class MouseListener : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MouseListener, TarvoEngine::GameBehaviour)
  public:
    MouseListener() = default;
    void OnMouseEnter() { Note("OnMouseEnter"); }
    void OnMouseOver() { Note("OnMouseOver"); }
    void OnMouseExit() { Note("OnMouseExit"); }
    void OnMouseDown() { Note("OnMouseDown"); }
    void OnMouseUp() { Note("OnMouseUp"); }
    void OnMouseUpAsButton() { Note("OnMouseUpAsButton"); }
    void OnMouseDrag() { Note("OnMouseDrag"); }

  private:
    void Note(const char* message);
};

// An OnGUI script whose behaviour the test picks: note the event ("<game object>.OnGUI:<type>"),
// throw an argument exception, or use the event and leave the GUI the orderly way.
class GUIScript : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GUIScript, TarvoEngine::GameBehaviour)
  public:
    GUIScript() = default;
    void OnGUI();
    int32_t mode = 0; // 0 note, 1 throw, 2 use and exit, 3 note and run GUIScriptBody
};
// What a GUIScript in mode 3 runs after noting the event (empty: nothing).
std::function<void(GUIScript&)>& GUIScriptBody();

class Settings : public TarvoEngine::ScriptableObject
{
    QV_CLASS(Settings, TarvoEngine::ScriptableObject)
  public:
    Settings() = default;
    void Awake() { Calls().push_back("Settings.Awake"); }
    void OnEnable() { Calls().push_back("Settings.OnEnable"); }
    void OnDisable() { Calls().push_back("Settings.OnDisable"); }
};

class AbstractSettings : public TarvoEngine::ScriptableObject
{
    QV_CLASS(AbstractSettings, TarvoEngine::ScriptableObject)
  public:
    AbstractSettings() = default;
};

// The engine's managed Transform in this world (found by name before the engine's own): implements
// the test interface, so that an engine component answers an interface search.
class EngineTransform final : public TarvoEngine::Transform, public IHittable
{
    QV_CLASS(EngineTransform, TarvoEngine::Transform)
  public:
    EngineTransform() = default;
    void Hit() override {}
};
} // namespace QueryTest

ScriptRuntimeManager& QueryWorld();

// "Class: message" of a managed exception (qv::Catch), "<none>" without one.
inline std::string ManagedExceptionText(System::Exception* e)
{
    return e != nullptr ? std::string(e->GetClass()->name) + ": " + e->get_Message()->ToUtf8() : std::string("<none>");
}

class QueryFixture : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    // A registered game object (destroyed after the test), optionally under a parent.
    GameObject* Make(const char* name, bool active = true, GameObject* parent = nullptr);
    // A script behaviour of the class on the game object, with its managed instance.
    GameBehaviour* AddScript(GameObject* go, const qv::TypeInfo& klass);
    // An object destroyed after the test.
    template <typename T> T* Keep(T* o)
    {
        loose.push_back(o->GetInstanceID());
        return o;
    }
    static ScriptingObjectPtr TypeOf(const qv::TypeInfo& klass) { return qv::GetTypeObject(&klass).get(); }

    // Script assets of the build (the script manager's list) for this test; the list comes back
    // afterwards.
    void SetBuildScripts(std::initializer_list<GameScript*> scripts);

    std::vector<int32_t> roots;
    std::vector<int32_t> loose;
    std::vector<int32_t> savedBuildScripts;
    bool buildScriptsSet = false;
};
