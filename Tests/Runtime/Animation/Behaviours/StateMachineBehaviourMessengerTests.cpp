// StateMachineBehaviours of a controller playable as script objects: each playable clones them,
// and they hear a sub-state machine's entry in list order, also when one destroys itself or
// resets the controller from inside its callback; the generator's controller read back with its
// behaviour, which hears each entry of its state; object curves on a script's engine-object field
// store only objects of the field's class.
#include "Managed/PlayerCheck/FrameCounter.h"
#include "Managed/PlayerCheck/StateEntryCheck.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/Kinetra/StateMachine.h"
#include "Runtime/Animation/Playables/Director.h"
#include "Runtime/Animation/StateMachineBehaviourMessenger.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Scripting/ScriptingTestWorld.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Written by the build (tarvo_build_paths).
extern const char kTarvoDatagenPath[];

namespace AnimatorBehaviourTest
{
// Each call: the listener's tag and the path ID it was given.
std::vector<std::string> g_Heard;
// Run by Listener::Enter with the listener's managed object. It usually captures a test's locals
// by reference, so it must be emptied before they go out of scope.
std::function<void(qv::EngineObject*)> g_OnEnter;

#define ANIMATORBEHAVIOURTEST_LISTENER_FIELDS(F) F(public, int32_t, tag, )
// The tag is a script field and is copied with the clone, so a line in g_Heard tells from which
// original the speaking clone was made.
class Listener : public TarvoEngine::StateMachineBehaviour
{
    QV_CLASS(Listener, TarvoEngine::StateMachineBehaviour)
    QV_FIELDS(Listener, ANIMATORBEHAVIOURTEST_LISTENER_FIELDS)
  public:
    // The path hash arrives signed and is printed unsigned, to match the text made from Id(). A
    // hash with its top bit set would otherwise appear as a negative number. The line is recorded
    // before the hook runs, so it stays even if the hook destroys this listener.
    void Enter(qv::Ref<TarvoEngine::Animator>, int32_t path)
    {
        g_Heard.push_back(std::to_string(tag) + " " + std::to_string(uint32_t(path)));
        // Must stay the last step: the hook may destroy this object or reset the playable that
        // owns it, so no member may be touched afterwards.
        if (g_OnEnter)
            g_OnEnter(this);
    }
    // The state messages: the listener's tag and the message.
    void StateEnter(qv::Ref<TarvoEngine::Animator>, TarvoEngine::AnimatorStateInfo, int32_t)
    {
        g_Heard.push_back(std::to_string(tag) + " enter");
    }
    void StateUpdate(qv::Ref<TarvoEngine::Animator>, TarvoEngine::AnimatorStateInfo, int32_t)
    {
        g_Heard.push_back(std::to_string(tag) + " update");
    }
    void StateExit(qv::Ref<TarvoEngine::Animator>, TarvoEngine::AnimatorStateInfo, int32_t)
    {
        g_Heard.push_back(std::to_string(tag) + " exit");
    }
};
#undef ANIMATORBEHAVIOURTEST_LISTENER_FIELDS

// A script with an engine-object field and a number.
#define ANIMATORBEHAVIOURTEST_HOLDER_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::Material>, material, )                                                              \
    F(public, float, amount, 0.0f)
// One field for object curves and one for float curves, so a test can check that neither kind
// binds the other's field.
class MaterialHolder : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MaterialHolder, TarvoEngine::GameBehaviour)
    QV_FIELDS(MaterialHolder, ANIMATORBEHAVIOURTEST_HOLDER_FIELDS)
};
#undef ANIMATORBEHAVIOURTEST_HOLDER_FIELDS

// One method per message slot, each of one parameter form.
class FormChecks : public TarvoEngine::StateMachineBehaviour
{
    QV_CLASS(FormChecks, TarvoEngine::StateMachineBehaviour)
  public:
    // The bodies are empty because only the parameter lists matter: they are checked when the
    // class's script cache is built.
    void ShortForm(qv::Ref<TarvoEngine::Animator>, TarvoEngine::AnimatorStateInfo, int32_t) {}
    // An Int32 stands where the state info belongs. The count is that of the short form, so the
    // types are checked and the method is refused.
    void LayerAsInfo(qv::Ref<TarvoEngine::Animator>, int32_t, int32_t) {}
    void NoParameters() {}
    // Only the last parameter is wrong, a float for the layer, and that is enough for a refusal.
    void FloatLayer(qv::Ref<TarvoEngine::Animator>, TarvoEngine::AnimatorStateInfo, float) {}
    void MachineShortForm(qv::Ref<TarvoEngine::Animator>, int32_t) {}
    // Correct for a state message, but it is registered for a sub-state machine message, whose
    // three-parameter form wants an Int32 in second place.
    void MachineStateForm(qv::Ref<TarvoEngine::Animator>, TarvoEngine::AnimatorStateInfo, int32_t) {}
    // Five parameters, one more than the longest form of a state message.
    void BeyondLongForm(qv::Ref<TarvoEngine::Animator>, TarvoEngine::AnimatorStateInfo, int32_t, int32_t, int32_t) {}
};
} // namespace AnimatorBehaviourTest

QV_DEFINE_TYPE(AnimatorBehaviourTest::FormChecks, "AnimatorBehaviourTest", "FormChecks")
{
    // The name given here, not the C++ method name, decides which message slot the method fills
    // and so which forms it is checked against.
    t.Method<&AnimatorBehaviourTest::FormChecks::ShortForm>("OnStateEnter");
    t.Method<&AnimatorBehaviourTest::FormChecks::LayerAsInfo>("OnStateExit");
    t.Method<&AnimatorBehaviourTest::FormChecks::NoParameters>("OnStateUpdate");
    t.Method<&AnimatorBehaviourTest::FormChecks::FloatLayer>("OnStateMove");
    t.Method<&AnimatorBehaviourTest::FormChecks::BeyondLongForm>("OnStateIK");
    t.Method<&AnimatorBehaviourTest::FormChecks::MachineShortForm>("OnStateMachineEnter");
    t.Method<&AnimatorBehaviourTest::FormChecks::MachineStateForm>("OnStateMachineExit");
}

QV_DEFINE_TYPE(AnimatorBehaviourTest::Listener, "AnimatorBehaviourTest", "Listener")
{
    // Takes the sub-state machine message in its short form, with the path hash but no controller
    // argument. The three state messages below use their short form as well.
    t.Method<&AnimatorBehaviourTest::Listener::Enter>("OnStateMachineEnter");
    t.Method<&AnimatorBehaviourTest::Listener::StateEnter>("OnStateEnter");
    t.Method<&AnimatorBehaviourTest::Listener::StateUpdate>("OnStateUpdate");
    t.Method<&AnimatorBehaviourTest::Listener::StateExit>("OnStateExit");
}

QV_DEFINE_TYPE(AnimatorBehaviourTest::MaterialHolder, "AnimatorBehaviourTest", "MaterialHolder") {}

namespace
{
using namespace kinetra;
using AnimatorBehaviourTest::g_Heard;
using AnimatorBehaviourTest::g_OnEnter;

// CRC32 of the name without its terminator. Parameters, states, nodes and behaviour lookups are
// all keyed by it, so the same text must be used wherever one thing is meant.
uint32_t Id(const char* name)
{
    return ComputeCRC32(name, strlen(name));
}

// The file name must be the one used in kAssemblies and in StartWorld, since the assembly is found
// by it.
qv::Assembly* RegisterTestAssembly()
{
    qv::Assembly* scripts = qv::GetOrCreateAssembly("AnimatorBehaviourTest.dll");
    qv::RegisterType(scripts, AnimatorBehaviourTest::Listener::s_Type);
    qv::RegisterType(scripts, AnimatorBehaviourTest::MaterialHolder::s_Type);
    qv::RegisterType(scripts, AnimatorBehaviourTest::FormChecks::s_Type);
    return scripts;
}

const std::array<InternalCallTable, 2> kCallTables = {{
    {"GameBehaviour", &GameBehaviourInternalCalls},
    {"Behaviour", &BehaviourInternalCalls},
}};
const std::array<ManagedAssemblyEntry, 4> kAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"AnimatorBehaviourTest.dll", &RegisterTestAssembly},
    {"TarvoPlayerCheck.dll", &RegisterPlayerCheckAssembly},
}};
// Points into the arrays above, which live as long as the program. The first list is empty.
const EngineRegistrationLists kLists = {
    nullptr, 0, kCallTables.data(), kCallTables.size(), kAssemblies.data(), kAssemblies.size()};

// Brings up the scripting world once for the whole process. The messages are registered first,
// because a class's methods are matched to message slots when it loads. The constant result only
// lets a static variable trigger the call.
bool StartWorld()
{
    RegisterStateMachineBehaviourMessages(true); // before the classes load
    ScriptingTest::StartScriptingWorld(kLists, "tarvo_animation_behaviour_tests",
                                       {"TarvoEngine.dll", "AnimatorBehaviourTest.dll", "TarvoPlayerCheck.dll"});
    InitializeGameBehaviourClass();
    GetMessageHandler().Build();
    return true;
}

// These constants exist for their initialisers, which add class lists to the suite during static
// initialisation, before the first fixture starts the world.
const bool s_ScriptClasses = AddSuiteClassList(&RegisterScriptAssetClasses);
const bool s_AnimationClasses = AddSuiteClassList(&RegisterAnimationClasses);
const bool s_MaterialClasses =
    AddSuiteClassList(&RegisterShaderRuntimeClasses) && AddSuiteClassList(&RegisterTextureClasses);

// Gives each test a fresh graph with one controller playable, on top of a scripting world shared
// by all tests. Objects are remembered by instance ID rather than by pointer, so a test is free to
// destroy some of them itself.
class StateMachineBehaviourMessengerTest : public ::testing::Test
{
  protected:
    StateMachineBehaviourMessengerTest()
    {
        // A function-local static, so the world starts with the first test and later tests reuse
        // it.
        static const bool started = StartWorld();
        (void)started;
        g_Heard.clear();
        g_OnEnter = nullptr;
        // Has to be asked before the next line, after which a director exists in any case. Only a
        // director made here is taken down again.
        m_OwnDirector = GetDirector() == nullptr;
        CreateDirectorRuntime();
        m_Graph = PlayableGraph::Create();
        m_Playable = m_Graph->CreatePlayable<AnimatorControllerPlayable>();
    }
    ~StateMachineBehaviourMessengerTest() override
    {
        // The hook may refer to locals of a test that has already returned, so it goes before the
        // teardown can destroy anything.
        g_OnEnter = nullptr;
        PlayableGraph::Destroy(m_Graph->GetHandle());
        // Runs the director's pending graph commands after the graph was given up and before the
        // director itself may go.
        GetDirector()->ProcessGraphCommands();
        if (m_OwnDirector)
            DestroyDirectorRuntime();
        // Comes after the graph, so no playable still uses these objects. An ID whose object is
        // already gone gives null and is passed over.
        for (int32_t id : m_Objects)
            if (Object* o = InstanceIDToObjectNoLoad(id))
                DestroyObjectChecked(o, true);
    }

    // Makes an original listener, to be cloned by each playable that takes a controller listing
    // it. The script asset is created once and shared by every listener. It is not in m_Objects,
    // so it outlives the single test.
    GameBehaviour* MakeListener(int32_t tag)
    {
        auto* b = static_cast<GameBehaviour*>(
            Object::Produce(TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Through a script asset, as loaded ones are: clones find their class by it.
        static GameScript* script = CreateGameScriptForClass(&AnimatorBehaviourTest::Listener::s_Type);
        // Must come before the tag is set, since the managed instance that holds the tag depends
        // on the script.
        b->SetScript(PPtr<GameScript>(script->GetInstanceID()));
        static_cast<AnimatorBehaviourTest::Listener*>(b->GetInstance())->tag = tag;
        b->OnAfterLoad(0);
        m_Objects.push_back(b->GetInstanceID());
        return b;
    }

    // "Idle" -> on trigger "Go" the entry node of sub-state machine "Base.Sub" -> "Move". Both
    // listeners sit on that node.
    AnimatorController* MakeController(GameBehaviour* first, GameBehaviour* second)
    {
        auto* controller = static_cast<AnimatorController*>(
            Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName("Listened");
        m_Objects.push_back(controller->GetInstanceID());
        memory::Allocator& al = controller->GetAllocator();
        const ValueConstant entries[] = {{Id("Go"), kTriggerType, 0}};
        ValueArrayConstant* values = CreateValueArrayConstantFromData(entries, 1, al);
        ValueArray* defaults = CreateValueArray(values, al);
        ConditionConstant* go = CreateConditionConstant(kConditionIf, Id("Go"), 0.0f, al);
        // The destination is the selector encoding with nothing added, which means selector node 0
        // and not a state. With a duration of 0 the move is complete in the step that starts it.
        TransitionConstant* toSub = CreateTransitionConstant(&go, 1, kSelectorStateEncoding, 0.0f, 0.0f, 0.0f, false,
                                                             false, kInterruptionNone, false, false, al);
        // Without conditions, so the node passes straight on to state 1, "Move", within the same
        // step.
        SelectorTransitionConstant* toMove = CreateSelectorTransitionConstant(1, nullptr, 0, al);
        SelectorStateConstant* sub = CreateSelectorStateConstant(&toMove, 1, Id("Base.Sub"), true, al);
        // One empty blend tree slot for each state: the states have no motion, which is enough to
        // test messages.
        BlendTreeConstant* none[1] = {nullptr};
        // Transitions name states by their index here, 0 for "Idle" and 1 for "Move", so the order
        // must not change.
        StateConstant* states[2] = {CreateStateConstant(&toSub, 1, 0, false, true, false, 0, 0, 1.0f, 0.0f, none, 1,
                                                        Id("Idle"), Id("Base.Idle"), Id("Base.Idle"), 0, true, al),
                                    CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1.0f, 0.0f, none, 1,
                                                        Id("Move"), Id("Base.Move"), Id("Base.Move"), 0, true, al)};
        StateMachineConstant* machine = CreateStateMachineConstant(states, 2, 0, nullptr, 0, &sub, 1, 1, al);
        LayerConstant* layer = CreateLayerConstant(0, 0, al);
        layer->m_LayerNameID = Id("Base");
        layer->m_DefaultWeight = 1.0f;
        EXPECT_TRUE(
            controller->SetControllerConstant(CreateControllerConstant(1, &layer, 1, &machine, values, defaults, al)));
        // A lookup index counts into this list, so its order decides which listener is number 0
        // and which is number 1.
        dynamic_array<PPtr<Object>> behaviours;
        behaviours.push_back(PPtr<Object>(first->GetInstanceID()));
        behaviours.push_back(PPtr<Object>(second->GetInstanceID()));
        controller->SetBehaviours(behaviours);
        StateMachineBehaviourLookup lookup;
        lookup.indices.push_back(0);
        lookup.indices.push_back(1);
        // Full path hash, layer, first index and count. This entry covers indices 0 and 1 and so
        // both listeners, which are called in that order.
        lookup.entries.push_back({Id("Base.Sub"), 0, 0, 2});
        controller->SetBehaviourLookup(lookup);
        return controller;
    }

    bool m_OwnDirector = false;
    PlayableGraph* m_Graph = nullptr;
    AnimatorControllerPlayable* m_Playable = nullptr;
    std::vector<int32_t> m_Objects;
};

// The clone of the playable whose managed object is `instance`.
GameBehaviour* CloneOf(AnimatorControllerPlayable& playable, qv::EngineObject* instance)
{
    // A callback knows only its managed object, so the native clone is found by comparing
    // instances. IDs whose object is gone are skipped, and null comes back if none matches.
    for (int32_t id : playable.GetBehaviours())
        if (auto* b = dynamic_cast<GameBehaviour*>(InstanceIDToObjectNoLoad(id));
            b != nullptr && b->GetInstance() == instance)
            return b;
    return nullptr;
}

TEST_F(StateMachineBehaviourMessengerTest, ClonesHearTheEntryInOrderWhateverTheirCallbacksDo)
{
    // The same unsigned decimal text that Listener::Enter writes.
    const std::string path = std::to_string(Id("Base.Sub"));
    // What each callback leaves behind. If the first clone destroys only itself, the second is
    // still called and the move completes. If the controller is reset or replaced, the second
    // clone went with the old controller: it is not called, and the step does not go on to "Move".
    struct Case
    {
        const char* name;
        std::function<void(AnimatorControllerPlayable&, qv::EngineObject*, AnimatorController*)> onFirst;
        std::vector<std::string> heard;
        // Whether the playable still has a controller after the step.
        bool initialized;
        bool moved; // to "Move" (a transition of no duration), the trigger used
    } cases[] = {
        {"both", nullptr, {"1 " + path, "2 " + path}, true, true},
        {"the first destroys itself",
         [](AnimatorControllerPlayable& p, qv::EngineObject* self, AnimatorController*)
         { DestroyObjectChecked(CloneOf(p, self), false); },
         {"1 " + path, "2 " + path},
         true,
         true},
        {"the first resets the controller",
         [](AnimatorControllerPlayable& p, qv::EngineObject*, AnimatorController*)
         { p.SetAnimatorController(nullptr); },
         {"1 " + path},
         false,
         false},
        {"the first replaces the controller",
         [](AnimatorControllerPlayable& p, qv::EngineObject*, AnimatorController* other)
         { p.SetAnimatorController(other); },
         {"1 " + path},
         true,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Heard.clear();
        GameBehaviour* first = MakeListener(1);
        GameBehaviour* second = MakeListener(2);
        AnimatorController* other = MakeController(first, second);
        // The replacement has the same states and trigger but no behaviours, so whatever is heard
        // comes from the first controller's clones.
        other->SetBehaviours(dynamic_array<PPtr<Object>>());
        AnimatorControllerPlayable* playable = m_Graph->CreatePlayable<AnimatorControllerPlayable>();
        playable->SetAnimatorController(MakeController(first, second));
        ASSERT_TRUE(playable->HasBehaviours());
        // A copy, because the playable's own list changes with the controller, while these IDs are
        // needed at the end to see that the clones are gone.
        const dynamic_array<int32_t> clones = playable->GetBehaviours();
        ASSERT_EQ(clones.size(), 2u);
        for (int32_t id : clones)
        {
            Object* clone = InstanceIDToObjectNoLoad(id);
            ASSERT_NE(clone, nullptr);
            EXPECT_NE(id, first->GetInstanceID());
            EXPECT_NE(id, second->GetInstanceID());
            EXPECT_EQ(clone->GetHideFlags(), 61u);
        }
        // Both listeners run the hook, but only the first may act. The flag is raised before the
        // action, so an entry caused by the action itself would not start it again.
        bool once = false;
        g_OnEnter = [&](qv::EngineObject* self)
        {
            if (c.onFirst && !once)
            {
                once = true;
                c.onFirst(*playable, self, other);
            }
        };
        bool on = false;
        EXPECT_EQ(playable->SetTrigger(Id("Go")), kParameterSucceeded);
        // A single step is enough: the transition has no duration and the entry node leads on at
        // once.
        playable->UpdateStateMachines(1.0f / 30.0f);
        // The hook captures this round's locals by reference and must not outlive them.
        g_OnEnter = nullptr;
        EXPECT_EQ(g_Heard, c.heard);
        EXPECT_EQ(playable->IsInitialized(), c.initialized);
        if (c.initialized)
        {
            // Read only when a controller is set, since a reset playable has no state memory to
            // look at.
            const StateMachineMemory& memory = *playable->GetControllerMemory()->m_StateMachineMemory[0];
            // In the replaced case this is the new controller's memory, still in its first state
            // and with its own trigger unset.
            EXPECT_EQ(memory.m_CurrentStateIndex, c.moved ? 1u : 0u);
            EXPECT_EQ(playable->GetBool(Id("Go"), on), kParameterSucceeded);
            EXPECT_FALSE(on) << "the trigger was used, or the new controller's is unset";
        }
        // The originals hear nothing and outlive the playable; its clones go with it.
        playable->SetAnimatorController(nullptr);
        for (int32_t id : clones)
            EXPECT_EQ(InstanceIDToObjectNoLoad(id), nullptr);
        EXPECT_NE(InstanceIDToObjectNoLoad(first->GetInstanceID()), nullptr);
    }
}

// A listener on "Idle" (1) and one on "Move" (2), "Idle" -> "Move" on trigger "Go" over a fixed
// 0.1 s: each frame's messages follow the states' course, the entered state's entry first, then
// its updates; in the frame the transition ends the former state hears its exit and the new one
// its update. Nothing before the first evaluation, nothing from a reset controller.
TEST_F(StateMachineBehaviourMessengerTest, StateMessagesFollowTheStatesCourse)
{
    auto* controller = static_cast<AnimatorController*>(
        Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(controller->GetInstanceID());
    memory::Allocator& al = controller->GetAllocator();
    const ValueConstant entries[] = {{Id("Go"), kTriggerType, 0}};
    ValueArrayConstant* values = CreateValueArrayConstantFromData(entries, 1, al);
    ConditionConstant* go = CreateConditionConstant(kConditionIf, Id("Go"), 0.0f, al);
    // Leads directly to state 1, without an entry node. At 1/30 s a frame, 0.1 s spans about three
    // frames, so there are frames in which both states are active.
    TransitionConstant* toMove =
        CreateTransitionConstant(&go, 1, 1, 0.1f, 0.0f, 0.0f, false, true, kInterruptionNone, false, false, al);
    BlendTreeConstant* none[1] = {nullptr};
    StateConstant* states[2] = {CreateStateConstant(&toMove, 1, 0, false, true, false, 0, 0, 1.0f, 0.0f, none, 1,
                                                    Id("Idle"), Id("Base.Idle"), Id("Base.Idle"), 0, true, al),
                                CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1.0f, 0.0f, none, 1,
                                                    Id("Move"), Id("Base.Move"), Id("Base.Move"), 0, true, al)};
    StateMachineConstant* machine = CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, 1, al);
    LayerConstant* layer = CreateLayerConstant(0, 0, al);
    layer->m_DefaultWeight = 1.0f;
    ASSERT_TRUE(controller->SetControllerConstant(
        CreateControllerConstant(1, &layer, 1, &machine, values, CreateValueArray(values, al), al)));
    dynamic_array<PPtr<Object>> behaviours;
    behaviours.push_back(PPtr<Object>(MakeListener(1)->GetInstanceID()));
    behaviours.push_back(PPtr<Object>(MakeListener(2)->GetInstanceID()));
    controller->SetBehaviours(behaviours);
    StateMachineBehaviourLookup lookup;
    lookup.indices.push_back(0);
    lookup.indices.push_back(1);
    // Each state gets one listener: "Base.Idle" takes index 0 and "Base.Move" takes index 1.
    lookup.entries.push_back({Id("Base.Idle"), 0, 0, 1});
    lookup.entries.push_back({Id("Base.Move"), 0, 1, 1});
    // The entries are ordered by hash, and the names do not show which of the two is smaller, so
    // they are sorted rather than written in order.
    std::sort(lookup.entries.begin(), lookup.entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    controller->SetBehaviourLookup(lookup);
    m_Playable->SetAnimatorController(controller);
    // The graph evaluates a playable through an output, so the playable must be the source of one
    // before EvaluateNow can drive it.
    auto* output = static_cast<AnimationPlayableOutput*>(
        m_Graph->CreateOutput<AnimationPlayableOutput>(kAnimatorOutputName).Resolve());
    ASSERT_TRUE(output->SetSourcePlayable(m_Playable));
    ASSERT_TRUE(m_Playable->HasBehaviours());
    EXPECT_FALSE(m_Playable->FireStateMachineBehaviourMessages(7)) << "before the first evaluation";
    EXPECT_TRUE(g_Heard.empty());

    // Refers into the playable's own memory and goes stale when the controller is reset, so its
    // last use stands before that call.
    const StateMachineMemory& m = *m_Playable->GetControllerMemory()->m_StateMachineMemory[0];
    bool wasInTransition = false;
    int finished = 0;
    for (int frame = 1; frame <= 10; ++frame)
    {
        // Frames 1 and 2 pass without the trigger, which shows the first entry and then a plain
        // update of "Idle".
        if (frame == 3)
            m_Playable->SetTrigger(Id("Go"));
        m_Graph->EvaluateNow(1.0f / 30.0f);
        // Cleared between evaluation and firing, so only what the firing call sends is compared.
        g_Heard.clear();
        m_Playable->FireStateMachineBehaviourMessages(7);
        // The first evaluation is closed only after its messages have gone out.
        m_Playable->EndFirstEvaluation();
        // The expectation follows the machine's own memory instead of fixed frame numbers, so
        // rounding in the transition time cannot upset it. The course is: 1 enter; 1 update; 1
        // update and 2 enter; 1 update and 2 update while the transition lasts; 1 exit and 2
        // update in the frame it ends; then 2 update.
        std::vector<std::string> expected;
        if (frame == 1)
            expected = {"1 enter"};
        else if (m.m_InTransition)
            expected = {"1 update", wasInTransition ? "2 update" : "2 enter"};
        else if (wasInTransition)
            expected = {"1 exit", "2 update"}, ++finished;
        else
            expected = {m.m_CurrentStateIndex == 0 ? "1 update" : "2 update"};
        EXPECT_EQ(g_Heard, expected) << frame;
        // Keeps this frame's state for the next one, which tells the start and the end of a
        // transition from its middle.
        wasInTransition = m.m_InTransition;
    }
    // Without this the loop would also pass if the transition never started or never ended.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(m.m_CurrentStateIndex, 1u);
    m_Playable->SetAnimatorController(nullptr);
    g_Heard.clear();
    EXPECT_FALSE(m_Playable->FireStateMachineBehaviourMessages(7)) << "reset";
    EXPECT_TRUE(g_Heard.empty());
}

// The avatar data's controller with its behaviour on "Move", run as the schedule of the data's
// suite runs it: the clone hears "Move" begin at the start of each transition into it (the next
// state's entry), with the state's full path and layer 0; the stored original hears nothing.
TEST_F(StateMachineBehaviourMessengerTest, TheStoredBehaviourOnMoveHearsEachEntryOfItsState)
{
    TemporaryFolder folder;
    // The generator runs as a separate process with its output discarded, so a failure shows only
    // in the exit code.
    const std::string generate =
        std::string(kTarvoDatagenPath) + " --out '" + folder.Path() + "' --variant avatar > /dev/null 2>&1";
    ASSERT_EQ(std::system(generate.c_str()), 0);
    // Declared after the folder and before the loaded objects. Destruction runs the other way
    // round: objects first, then the manager, then the files it read from.
    PathNamePersistentManager manager;
    ScopedPersistentManager installed(manager);
    const std::string path = folder.Path() + "/Data/sharedassets0.assets";
    // The behaviour's script lies in the file the shared one names by its data-folder name.
    const std::string scripts = "globalgamemanagers.assets";
    const std::string scriptsPath = folder.Path() + "/Data/" + scripts;
    manager.SetPathRemap(scripts.c_str(), scriptsPath.c_str());
    ConsoleCapture log;
    // Gone before the manager that loaded them (the controller first).
    struct Loaded : std::vector<Object*>
    {
        ~Loaded()
        {
            for (auto o = rbegin(); o != rend(); ++o)
                DestroySingleObject(*o);
        }
    } loaded;
    // As the player does: the script list's script first, then the scene's preload list (the
    // clips, the behaviour, the controller).
    const std::pair<const std::string&, int64_t> objects[] = {
        {scripts, 41}, {path, 50}, {path, 51}, {path, 62}, {path, 60}};
    for (const auto& [file, id] : objects)
    {
        // The file and the object's ID within it give an instance ID, by which the object is then
        // loaded.
        Object* o = manager.LoadObject(manager.GetInstanceIDFromPath(file.c_str(), id));
        ASSERT_NE(o, nullptr) << file << " " << id << log.Text();
        loaded.push_back(o);
    }
    // Positions follow the load order above: 3 is the behaviour (62) and 4 is the controller (60).
    auto* original = dynamic_cast<GameBehaviour*>(loaded[3]);
    ASSERT_NE(original, nullptr);
    ASSERT_TRUE(loaded[4]->IsDerivedFrom<AnimatorController>());
    auto* controller = static_cast<AnimatorController*>(loaded[4]);
    ASSERT_NE(controller->GetControllerConstant(), nullptr) << log.Text();
    ASSERT_EQ(controller->GetBehaviourInstanceIDs().size(), 1u);
    EXPECT_EQ(controller->GetBehaviourInstanceIDs()[0], original->GetInstanceID());
    // Null if the script's class could not be found, in which case there would be nothing to
    // count.
    auto* originalCheck = dynamic_cast<PlayerCheck::StateEntryCheck*>(original->GetInstance());
    ASSERT_NE(originalCheck, nullptr) << "the script class resolved";

    AnimatorControllerPlayable* playable = m_Graph->CreatePlayable<AnimatorControllerPlayable>();
    playable->SetAnimatorController(controller);
    auto* output = static_cast<AnimationPlayableOutput*>(
        m_Graph->CreateOutput<AnimationPlayableOutput>(kAnimatorOutputName).Resolve());
    ASSERT_TRUE(output->SetSourcePlayable(playable));
    ASSERT_TRUE(playable->HasBehaviours());
    // The controller has one behaviour, so the first clone is the only one.
    auto* clone = dynamic_cast<GameBehaviour*>(InstanceIDToObjectNoLoad(playable->GetBehaviours()[0]));
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, original);
    auto* check = dynamic_cast<PlayerCheck::StateEntryCheck*>(clone->GetInstance());
    ASSERT_NE(check, nullptr);
    const StateMachineMemory& m = *playable->GetControllerMemory()->m_StateMachineMemory[0];
    // Two lists of step numbers from separate sources: entered holds the steps in which the
    // clone's counter rose, expected those in which the state memory shows a transition into
    // "Move" beginning.
    std::vector<int> entered, expected;
    bool wasMoving = false;
    for (int step = 1; step <= 90; ++step)
    {
        // Sends "Move" back to "Idle", from which the second entry into "Move" follows before the
        // 90 steps, 3 seconds in all, are over.
        if (step == 60)
        {
            EXPECT_EQ(playable->SetTrigger(Id("Stop")), kParameterSucceeded);
        }
        const int before = check->entries;
        m_Graph->EvaluateNow(1.0f / 30.0f);
        playable->FireStateMachineBehaviourMessages(7);
        playable->EndFirstEvaluation();
        if (check->entries != before)
            entered.push_back(step);
        // Looks at the target too, because the way back to "Idle" is also a transition but not an
        // entry into "Move".
        const bool moving = m.m_InTransition && m.m_NextStateIndex == 1;
        // Counts only the first step of a transition. Its later steps are still moving but bring
        // no new entry.
        if (moving && !wasMoving)
            expected.push_back(step);
        wasMoving = moving;
    }
    // Two entries are required, so equal but empty lists cannot pass.
    ASSERT_EQ(expected.size(), 2u) << "Idle left at 0.5 twice";
    EXPECT_EQ(entered, expected);
    EXPECT_EQ(check->entries, 2);
    EXPECT_EQ(uint32_t(check->lastFullPath), Id("Base.Move"));
    EXPECT_EQ(check->lastLayer, 0);
    EXPECT_EQ(originalCheck->entries, 0);
    // Matches "Error" as well as "error".
    EXPECT_EQ(log.Text().find("rror"), std::string::npos) << log.Text();
    // The graph lives until the fixture's destructor, but the loaded objects are destroyed when
    // this function returns, so the playable must let go of the controller here.
    playable->SetAnimatorController(nullptr);
}

// Each message slot's parameter forms: the ones taken, and the signature error of each refused.
TEST_F(StateMachineBehaviourMessengerTest, AMessageSlotTakesOnlyItsLongOrShortFormOrAnotherParameterCount)
{
    // Must exist before the cache is built, because the signature errors are logged during that.
    // No other test in this suite uses FormChecks, so the cache is first built here.
    ConsoleCapture capture;
    GameScriptCache* cache = GetOrCreateScriptCache(&AnimatorBehaviourTest::FormChecks::s_Type, nullptr, 0);
    const std::string log = capture.Text();
    ASSERT_NE(nullptr, cache);
    struct Case
    {
        // 22 to 28 are OnStateEnter, OnStateExit, OnStateUpdate, OnStateMove, OnStateIK,
        // OnStateMachineEnter and OnStateMachineExit, in the order of the type's definition above.
        int slot;
        bool taken;
        const char* error; // the signature error logged for a rejected form
    };
    const Case cases[] = {
        {22, true, nullptr}, // the short form
        {23, false,
         "Script error(FormChecks): OnStateExit.\nThe function parameters have to be of type: Animator and "
         "AnimatorStateInfo and Int32.\nThe function will be ignored."},
        {24, true, nullptr}, // another parameter count is taken unchecked
        {25, false,
         "Script error(FormChecks): OnStateMove.\nThe function parameters have to be of type: Animator and "
         "AnimatorStateInfo and Int32.\nThe function will be ignored."},
        {26, false, // more parameters than the call has arguments for
         "Script error (FormChecks): OnStateIK.\nThe function must have exactly 4 parameters.\nThe function will "
         "be ignored."},
        {27, true, nullptr}, // the sub-state machine short form
        {28, false,          // a state message's short form has the sub-state machine long form's count
         "Script error(FormChecks): OnStateMachineExit.\nThe function parameters have to be of type: Animator and "
         "Int32 and "},
    };
    size_t errors = 0;
    for (const Case& c : cases)
    {
        // A refused method leaves its slot null, so the message is later passed over.
        EXPECT_EQ(c.taken, !cache->GetMethod(c.slot).IsNull()) << c.slot;
        if (c.error != nullptr)
        {
            ++errors;
            EXPECT_NE(std::string::npos, log.find(c.error)) << c.slot << "\n--- log:\n" << log;
        }
    }
    size_t logged = 0;
    // Counts every signature error, with or without a space before the bracket. Being equal to the
    // four expected ones shows that the accepted forms logged nothing.
    for (size_t at = log.find("Script error"); at != std::string::npos; at = log.find("Script error", at + 1))
        ++logged;
    EXPECT_EQ(errors, logged) << log;
}

// An object curve on a script's Material field: a material is stored (and read back), no object
// stores null, a texture stores null with one error however often it is written, and a destroyed
// script is not written at all. Float and object curves do not bind each other's fields.
TEST_F(StateMachineBehaviourMessengerTest, ObjectCurvesStoreOnlyObjectsOfTheFieldsClass)
{
    GameObject& go = CreateGameObject("Holder", {"Transform"});
    m_Objects.push_back(go.GetInstanceID());
    core::string error;
    GameScript* script = CreateGameScriptForClass(&AnimatorBehaviourTest::MaterialHolder::s_Type);
    m_Objects.push_back(script->GetInstanceID());
    // The native type is the same for every script, so the script class is passed along with it.
    auto* holder = static_cast<GameBehaviour*>(
        AddComponent(go, TypeOf<GameBehaviour>(),
                     const_cast<qv::TypeInfo*>(&AnimatorBehaviourTest::MaterialHolder::s_Type), &error));
    ASSERT_NE(holder, nullptr) << error.c_str();
    // A binding names its script by instance ID, so the component must carry the ID used in the
    // bindings below.
    holder->SetScriptInstanceIDInternal(script->GetInstanceID());
    auto* fields = static_cast<AnimatorBehaviourTest::MaterialHolder*>(holder->GetInstance());
    ASSERT_NE(fields, nullptr);
    auto* material =
        static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    auto* texture =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(material->GetInstanceID());
    m_Objects.push_back(texture->GetInstanceID());
    Transform& transform = *go.QueryTransform();
    // The empty path means the object itself. The last argument chooses between an object curve
    // and a float curve for the same field name.
    const auto binding = [&](const char* attribute, bool object)
    { return GenerateGenericBinding("", TypeOf<GameBehaviour>(), script->GetInstanceID(), attribute, object); };

    BoundProperty bound;
    // A successful bind returns the type the field accepts, which for this field is Material.
    EXPECT_EQ(BindObjectProperty(binding("material", true), transform, bound), TypeOf<Material>());
    ASSERT_EQ(bound.kind, kBindObjectField);
    // A separate record, so the refused binds below cannot disturb the one used for writing.
    BoundProperty other;
    EXPECT_EQ(BindFloatProperty(binding("material", false), transform, other), nullptr);
    EXPECT_EQ(BindObjectProperty(binding("amount", true), transform, other), nullptr);
    EXPECT_EQ(BindFloatProperty(binding("amount", false), transform, other), TypeOf<float>());

    // The cases share one binding and run in order, because the error for a wrong class is logged
    // only once: the second texture is refused like the first, but silently.
    struct Case
    {
        const char* what;
        int32_t value;
        Object* stored;
        // New messages in this case alone, not the total so far.
        size_t errors;
    } const cases[] = {
        {"a material", material->GetInstanceID(), material, 0},
        {"a texture", texture->GetInstanceID(), nullptr, 1},
        {"the material again", material->GetInstanceID(), material, 0},
        {"a texture again: logged once", texture->GetInstanceID(), nullptr, 0},
        {"none", 0, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so an earlier error is not counted again.
        ConsoleCapture log;
        WriteObjects(&bound, &c.value, 1);
        // The field holds the managed wrapper, not the native object. An object keeps one wrapper,
        // so comparing pointers is enough.
        EXPECT_EQ(fields->material.get(), c.stored != nullptr ? GetOrCreateScriptingWrapper(c.stored) : nullptr);
        EXPECT_EQ(ReadObject(bound), c.stored != nullptr ? c.stored->GetInstanceID() : 0);
        size_t errors = 0;
        for (size_t at = log.Text().find("cannot store"); at != std::string::npos;
             at = log.Text().find("cannot store", at + 1))
            ++errors;
        EXPECT_EQ(errors, c.errors) << log.Text();
        if (c.errors != 0)
        {
            // The message has to name both the class that was offered and the class the field
            // takes.
            EXPECT_NE(log.Text().find("Texture2D"), std::string::npos) << log.Text();
            EXPECT_NE(log.Text().find("Material"), std::string::npos) << log.Text();
        }
    }

    // Gone: the write leaves the script's former instance alone.
    DestroyObjectChecked(holder, false);
    // The material itself still exists, so if nothing is written it is because the target is gone.
    const int32_t id = material->GetInstanceID();
    WriteObjects(&bound, &id, 1);
    // The binding keeps its target's ID, and that no longer leads to an object.
    EXPECT_EQ(InstanceIDToObjectNoLoad(bound.targetID), nullptr);
}
} // namespace
