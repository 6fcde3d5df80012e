// The animation module's start-up and shut-down, the Animator operations it answers while the
// Animator's runtime is missing, the network view's access to the states, and the marks it puts on
// script classes.
#include "AnimationComponentTestSupport.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/GameScriptCache.h"

namespace AnimatorScriptTest
{
class StateMachineBehaviour : public qv::EngineObject
{
    QV_CLASS(StateMachineBehaviour, qv::EngineObject)
  public:
    StateMachineBehaviour() = default;
};
// Only its name matters: the test runtime has no System.Attribute.
class SharedBetweenAnimatorsAttribute : public System::Object
{
    QV_CLASS(SharedBetweenAnimatorsAttribute, System::Object)
  public:
    SharedBetweenAnimatorsAttribute() = default;
};
// Derives directly from the behaviour base and carries no attribute, so it should be marked as a
// behaviour but not as shared.
class Walk : public StateMachineBehaviour
{
    QV_CLASS(Walk, StateMachineBehaviour)
  public:
    Walk() = default;
};
// Reaches the base through Walk, which shows that the search goes up the whole chain and not just
// to the direct parent.
class Shared : public Walk
{
    QV_CLASS(Shared, Walk)
  public:
    Shared() = default;
};
// Same name, another namespace.
class OtherStateMachineBehaviour : public qv::EngineObject
{
    QV_CLASS(OtherStateMachineBehaviour, qv::EngineObject)
  public:
    OtherStateMachineBehaviour() = default;
};
// Its base is registered under the name StateMachineBehaviour too, but in the namespace Game. A
// check by short name alone would wrongly mark this class.
class NotAMachine : public OtherStateMachineBehaviour
{
    QV_CLASS(NotAMachine, OtherStateMachineBehaviour)
  public:
    NotAMachine() = default;
};
} // namespace AnimatorScriptTest

// The registered namespace and name can differ from the C++ ones, and the cases below depend on
// the registered pair.
QV_DEFINE_TYPE(AnimatorScriptTest::StateMachineBehaviour, "TarvoEngine", "StateMachineBehaviour") {}
QV_DEFINE_TYPE(AnimatorScriptTest::SharedBetweenAnimatorsAttribute, "TarvoEngine", "SharedBetweenAnimatorsAttribute") {}
QV_DEFINE_TYPE(AnimatorScriptTest::Walk, "Game", "Walk") {}
QV_DEFINE_TYPE(AnimatorScriptTest::Shared, "Game", "Shared")
{
    // Attached to Shared alone. Walk, its parent, stays without it, so the two cases differ in
    // this one flag.
    t.Attr(&AnimatorScriptTest::SharedBetweenAnimatorsAttribute::s_Type);
}
QV_DEFINE_TYPE(AnimatorScriptTest::OtherStateMachineBehaviour, "Game", "StateMachineBehaviour") {}
QV_DEFINE_TYPE(AnimatorScriptTest::NotAMachine, "Game", "NotAMachine") {}

namespace
{
using AnimationModuleTest = AnimationComponentTest;

TEST_F(AnimationModuleTest, StartUpInstallsTheRuntimeAndShutDownRemovesIt)
{
    // The three guards start each global at null and hold its earlier value, so the test sees just
    // what start-up installs and other tests get their runtime back.
    ScopedGlobal<IAnimation*> module(&SetAnimationModule, nullptr, GetAnimationModule());
    ScopedGlobal<IAnimationStateNetworkProvider*> provider(&SetAnimationStateNetworkProvider, nullptr,
                                                           GetAnimationStateNetworkProvider());
    ScopedGlobal<AnimatorSkinningFunction> skinning(&SetAnimatorSkinningHook, nullptr, GetAnimatorSkinningHook());
    CallbackArray<void*>& created = GetGlobalCallbacks().scriptClassMethodsResolved;
    ModuleRegistry registry;
    // Registering only adds callbacks to this local registry. Nothing is installed until
    // moduleStartup is invoked, as the next check shows.
    RegisterAnimationModuleCallbacks(registry);
    EXPECT_EQ(GetAnimationModule(), nullptr);

    registry.moduleStartup.Invoke(registry);
    IAnimation* runtime = GetAnimationModule();
    ASSERT_NE(runtime, nullptr);
    EXPECT_NE(dynamic_cast<KinetraAnimation*>(runtime), nullptr);
    // The runtime object has to sit on a 16-byte boundary, so a change in how it is allocated must
    // keep that alignment.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(runtime) % 16, 0u);
    EXPECT_NE(GetAnimationStateNetworkProvider(), nullptr);
    EXPECT_TRUE(created.IsRegistered(&OnScriptClassCacheCreated));
    // The Animator's operations answer "not available" until its runtime exists.
    const AnimatorSkinningFunction hook = GetAnimatorSkinningHook();
    // An assertion and not an expectation, because the hook is called through this pointer right
    // after.
    ASSERT_NE(hook, nullptr);
    EXPECT_FALSE(hook(*m_Root, nullptr));
    EXPECT_EQ(runtime->GetSkeletonPose(*m_Root), nullptr);
    EXPECT_EQ(runtime->GetJobFence(*m_Root), nullptr);
    const int32_t bones[2] = {11, 12};
    int16_t indices[2] = {7, 7};
    EXPECT_FALSE(runtime->MapBonesToSkeleton(*m_Root, bones, 2, indices));

    // Shut-down has to undo each step of start-up. A callback left in the global list would still
    // be called after the module is gone. The runtime pointer isn't used past this point.
    registry.moduleShutdown.Invoke(registry);
    EXPECT_EQ(GetAnimationModule(), nullptr);
    EXPECT_EQ(GetAnimationStateNetworkProvider(), nullptr);
    EXPECT_EQ(GetAnimatorSkinningHook(), nullptr);
    EXPECT_FALSE(created.IsRegistered(&OnScriptClassCacheCreated));
}

TEST_F(AnimationModuleTest, ScriptClassesDerivedFromTheStateMachineBehaviourAreMarked)
{
    // The attribute is found in the assembly of the state-machine base.
    qv::Assembly* engine = qv::GetOrCreateAssembly("AnimatorScriptTestEngine.dll");
    qv::RegisterType(engine, AnimatorScriptTest::StateMachineBehaviour::s_Type);
    qv::RegisterType(engine, AnimatorScriptTest::SharedBetweenAnimatorsAttribute::s_Type);
    struct Case
    {
        const qv::TypeInfo* klass;
        bool stateMachine, shared;
    };
    const Case cases[] = {{&AnimatorScriptTest::Walk::s_Type, true, false},
                          {&AnimatorScriptTest::Shared::s_Type, true, true},
                          {&AnimatorScriptTest::StateMachineBehaviour::s_Type, false, false},
                          {&AnimatorScriptTest::NotAMachine::s_Type, false, false}};
    for (const Case& c : cases)
    {
        GameScriptCache cache;
        cache.klass = c.klass;
        // The flag starts at the opposite of the expected value, so the callback has to write it
        // in both directions; leaving it alone would fail each case.
        cache.isStateMachineBehaviour = !c.stateMachine;
        OnScriptClassCacheCreated(&cache);
        EXPECT_EQ(cache.isStateMachineBehaviour, c.stateMachine) << c.klass->name;
        EXPECT_EQ(cache.sharedBetweenAnimators, c.shared) << c.klass->name;
    }
}

TEST_F(AnimationModuleTest, TheNetworkViewReadsAndWritesTheStatesInListOrder)
{
    AnimationClip* walk = NewClip("walk", kWrapLoop);
    AddPositionCurve(*walk, "", {{0.0f, Vector3f(0, 0, 0)}, {2.0f, Vector3f(2, 0, 0)}});
    AnimationClip* run = NewClip("run", kWrapLoop);
    AddPositionCurve(*run, "", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}});
    UseClips({walk, run});
    AnimationState* second = m_Animation->GetStateAtIndex(1);
    // Only the second state is changed, so the first record has to come back as not enabled.
    second->SetEnabled(true);
    second->SetWeight(0.25f);
    second->SetTime(0.5);

    AnimationStateNetworkProvider provider;
    ASSERT_EQ(provider.GetNetworkStateCount(*m_Animation), 2);
    AnimationStateNetworkRecord records[3] = {};
    // The array has one more record than there are states. The values of 9 are a marker that shows
    // whether the provider writes past the second state.
    records[2] = {true, 9.0f, 9.0f};
    provider.GetNetworkStates(*m_Animation, records, 3);
    EXPECT_FALSE(records[0].enabled);
    EXPECT_TRUE(records[1].enabled);
    EXPECT_FLOAT_EQ(records[1].weight, 0.25f);
    EXPECT_FLOAT_EQ(records[1].time, 0.5f);
    EXPECT_FLOAT_EQ(records[2].weight, 9.0f) << "no record past the states";

    const AnimationStateNetworkRecord received[2] = {{true, 0.75f, 3.0f}, {false, 0.0f, 0.25f}};
    // Records carry no names: record 0 goes to state 0 and record 1 to state 1. Sender and
    // receiver therefore need the same clips in the same order.
    provider.SetNetworkStates(*m_Animation, received, 2);
    const AnimationState* first = m_Animation->GetStateAtIndex(0);
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_FLOAT_EQ(first->GetWeight(), 0.75f);
    EXPECT_FLOAT_EQ(static_cast<float>(first->GetTime()), 3.0f);
    // walk loops over 2 seconds, so a received time of 3 wraps to 3 - 2 = 1. This holds right
    // after the write, without an update in between.
    EXPECT_FLOAT_EQ(static_cast<float>(first->GetWrappedTime()), 1.0f) << "the wrapped time follows";
    EXPECT_FALSE(second->IsEnabled());
}
} // namespace
