#pragma once
// Managed script classes, managers and hooks for the script-behaviour tests.
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace BehaviourTest
{
extern bool g_ThrowInAwake;
extern bool g_DisableInAwake;
extern bool g_DestroyInAwake;
extern GameBehaviour* g_Self;

// What the scripts did, in order; the text leaves out FixedUpdate (its count follows the clock).
std::vector<std::string>& Calls();
std::string CallsText();

class ScriptBase : public qv::EngineObject
{
    QV_CLASS(ScriptBase, qv::EngineObject)
  public:
    ScriptBase() = default;
};

// Records its lifecycle; switches change what its messages do.
class Recorder : public ScriptBase
{
    QV_CLASS(Recorder, ScriptBase)
  public:
    Recorder() = default;
    void Awake();
    void OnEnable();
    void Start();
    void Update();
    void LateUpdate();
    void FixedUpdate();
    void OnDisable();
    void OnDestroy();
    void TakeInt(int32_t v);
    void TakeFloat(float v);
    void TakeDouble(double v);
    void TakeString(qv::Ref<System::String> s);
    void TakeObject(qv::Ref<System::Object> o);
    void TwoArgs(int32_t a, int32_t b);
    void NoArgs();
    void Hit(float v);
};

class UpdateOnly : public ScriptBase
{
    QV_CLASS(UpdateOnly, ScriptBase)
  public:
    UpdateOnly() = default;
    void Update() { ++updates; }
    int32_t updates = 0;
};

// Coroutines of every wait kind.
class Runner : public ScriptBase
{
    QV_CLASS(Runner, ScriptBase)
  public:
    Runner() = default;
    qv::Ref<System::Collections::IEnumerator> Frames(int32_t n);
    qv::Ref<System::Collections::IEnumerator> Seconds(float s);
    qv::Ref<System::Collections::IEnumerator> Fixed();
    qv::Ref<System::Collections::IEnumerator> EndOfFrame();
    qv::Ref<System::Collections::IEnumerator> Outer();
    qv::Ref<System::Collections::IEnumerator> Inner();
    qv::Ref<System::Collections::IEnumerator> OuterOfFailing();
    qv::Ref<System::Collections::IEnumerator> Throwing();
    qv::Ref<System::Collections::IEnumerator> Immediate();
    qv::Ref<System::Collections::IEnumerator> WaitOperation(intptr_t operation);
    qv::Ref<System::Collections::IEnumerator> Start();
};

// Start-up of the scripting side of these tests (once), and per test the time and delayed-call
// managers with a fake clock and the wrapper hooks.
class BehaviourFixture : public ::testing::Test
{
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    void NextFrame(double seconds = 0.02);
    // Runs one frame of the loop's script steps: fixed steps, Update, delayed calls, LateUpdate,
    // end of frame.
    void RunFrame(double seconds = 0.02);
    // A behaviour of `klass` on a new game object (active or not), awoken as after loading.
    GameBehaviour* MakeBehaviour(const qv::TypeInfo& klass, bool active = true, const char* name = "go");
    template <class T> T* InstanceOf(GameBehaviour* b) { return static_cast<T*>(b->GetInstance()); }

    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    std::vector<int32_t> objects;
    ObjectScriptingHooks* hooks = nullptr;
    ScopedObjectScriptingHooks* scopedHooks = nullptr;
};
} // namespace BehaviourTest
