// The particle emitter nodes on real particle systems driven by the particle frame update: clearing
// before playing and stopping, targets without systems, destroyed and missing targets, the walk over
// child systems, and "Particle System" in a generated graph.
#include "Game/VisualScripting/Nodes/ParticleEmitterNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/ParticleSystem.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Game/VisualScripting/Graphs/ParticleEmitterGraph.graph.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <initializer_list>

namespace GameTest
{
namespace
{
using Game::GameObjectArray;

// The bool is there so that its initialiser runs the registration during static initialisation,
// ahead of the tests.
const bool s_ParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);

// Tests here start and stop emitters through the nodes, then call Frame to let the native update
// act on it; particle counts change with Frame, except for a clear, which shows at once.
class ParticleEmitterNodesTest : public GameFixture
{
  protected:
    // A stopped system on `go` emitting 100 a second, each particle living half a second.
    ParticleSystem* AddEmitter(qv::Ref<TarvoEngine::GameObject> go)
    {
        // The component goes onto the native object directly, so the returned pointer is raw and
        // must not be used once `go` is destroyed.
        auto* native = static_cast<GameObject*>(GetCachedNativePointer(go.get()));
        ParticleSystem* ps = ::AddComponent<ParticleSystem>(native);
        // With play on awake off, a system that plays was started by the node under test; the
        // fixed seed keeps runs repeatable.
        ps->GetSettings().playOnAwake = false;
        ps->GetSettings().autoRandomSeed = false;
        ps->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 100.0f);
        ps->GetModules().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 0.5f);
        // Puts the system in the stopped state before a node touches it, whatever adding the
        // component did.
        ps->Stop(false);
        return ps;
    }
    qv::Ref<TarvoEngine::GameObject> Child(const char* name, qv::Ref<TarvoEngine::GameObject> parent)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(parent->get_transform());
        return go;
    }
    static qv::Ref<GameObjectArray> Targets(std::initializer_list<qv::Ref<TarvoEngine::GameObject>> list)
    {
        // An empty list gives an array of length zero, which the nodes treat differently from a
        // null array; null entries in the list stay null elements.
        qv::Ref<GameObjectArray> a = GameObjectArray::New(static_cast<int32_t>(list.size()));
        int32_t i = 0;
        for (const qv::Ref<TarvoEngine::GameObject>& go : list)
            a->Data()[i++] = go;
        return a;
    }
    // One frame of the particle update.
    void Frame(double seconds = 0.05)
    {
        // The clock moves before the update so that the update works with the new frame time.
        // Begin and End belong together, and counts are read after End.
        m_Clock.Step(seconds);
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    FrameClock m_Clock;
    // Holds the game in its playing state for the length of a test; the third argument is the
    // state read beforehand, to be put back.
    ScopedGlobal<bool> m_Playing{&SetGamePlaying, true, IsGamePlaying()};
};

TEST_F(ParticleEmitterNodesTest, ClearingComesBeforeStartingAndStopping)
{
    struct Case
    {
        const char* what;
        bool stop, clear;
        bool emptyAtOnce;      // right after the call
        bool emitsAfterwards;  // the next frames add particles
        bool flyingAfterwards; // the particles already there live on for a frame
    };
    // Clearing and stopping vary independently, so each row differs from its neighbours in one
    // flag and shows which effect belongs to which.
    const Case cases[] = {
        {"Stop Emitting with Clear Particles", true, true, true, false, false},
        {"Stop Emitting", true, false, false, false, true},
        {"Start Emitting with Clear Particles", false, true, true, true, true},
        {"Start Emitting", false, false, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qv::Ref<TarvoEngine::GameObject> go = Make("Sparks");
        ParticleSystem* ps = AddEmitter(go);
        ps->Play();
        Frame();
        Frame();
        const size_t before = ps->GetArrays().Count();
        // Without living particles here, an empty system after the call would prove nothing about
        // clearing. Two frames of 0.05 s at 100 a second give about ten.
        ASSERT_GT(before, 0u);

        qv::Ref<Game::ParticleSystemNode> node = qv::New<Game::ParticleSystemNode>();
        if (c.stop)
            node->Stop(Targets({go}), c.clear);
        else
            node->Play(Targets({go}), c.clear);
        EXPECT_TRUE(node->get_Out());
        EXPECT_EQ(ps->GetArrays().Count() == 0, c.emptyAtOnce);
        const size_t after = ps->GetArrays().Count();
        // At 100 a second a 0.02 s frame adds about two particles. The case has then run 0.12 s,
        // well inside the 0.5 s lifetime, so a drop to zero can come from clearing but not from
        // ageing.
        Frame(0.02);
        EXPECT_EQ(ps->GetArrays().Count() > after, c.emitsAfterwards);
        // For a start with clearing the old particles are gone, and the count is above zero
        // because of the newly emitted ones.
        EXPECT_EQ(ps->GetArrays().Count() > 0, c.flyingAfterwards);
        if (c.stop)
        {
            // Stopped: nothing new, and the kept particles die with their lifetime.
            for (int i = 0; i < 20; ++i)
                Frame();
            // Twenty frames of 0.05 s make one second, twice the lifetime.
            EXPECT_EQ(ps->GetArrays().Count(), 0u);
        }
        // Removes the emitter so that the next case's updates don't also run this one; `ps`
        // dangles from here on.
        TarvoEngine::Object::DestroyImmediate(go);
    }
}

TEST_F(ParticleEmitterNodesTest, TargetsWithoutSystemsDeadAndMissingTargets)
{
    qv::Ref<TarvoEngine::GameObject> bare = Make("Bare");
    qv::Ref<TarvoEngine::GameObject> lit = Make("Lit");
    qv::Ref<TarvoEngine::GameObject> gone = Make("Gone");
    ParticleSystem* litPs = AddEmitter(lit);
    AddEmitter(gone);
    // `gone` still refers to the managed object, so the node receives a non-null reference to a
    // destroyed target.
    TarvoEngine::Object::DestroyImmediate(gone);

    qv::Ref<Game::ParticlesNode> node = qv::New<Game::ParticlesNode>();
    // The target with a system comes last, so it starts only if the walk carries on past the bare,
    // destroyed and null entries.
    node->Play(Targets({bare, gone, nullptr, lit}), false);
    EXPECT_TRUE(litPs->IsPlaying()) << "only the target with a system starts";
    EXPECT_TRUE(LogLines().empty()) << "skipped without a message";

    node->Play(Targets({}), false);
    node->Stop(Targets({}), true);
    EXPECT_TRUE(litPs->IsPlaying()) << "an empty array does nothing";

    // A null array fails where an empty one is accepted. Catch hands back the exception, or null
    // if none was thrown, hence the assertion before it is read.
    qv::Ref<System::Exception> e = qv::Catch([&] { node->Stop(nullptr, false); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
    EXPECT_TRUE(litPs->IsPlaying());
}

TEST_F(ParticleEmitterNodesTest, ChildSystemsPlayButNotBelowAChildWithoutOne)
{
    qv::Ref<TarvoEngine::GameObject> root = Make("Root");
    qv::Ref<TarvoEngine::GameObject> child = Child("Child", root);
    qv::Ref<TarvoEngine::GameObject> bare = Child("Bare", root);
    qv::Ref<TarvoEngine::GameObject> under = Child("UnderBare", bare);
    ParticleSystem* rootPs = AddEmitter(root);
    ParticleSystem* childPs = AddEmitter(child);
    ParticleSystem* underPs = AddEmitter(under);

    qv::Ref<Game::ParticleSystemNode> node = qv::New<Game::ParticleSystemNode>();
    // Just the root is passed, so whatever else plays was reached through the hierarchy.
    node->Play(Targets({root}), false);
    EXPECT_TRUE(rootPs->IsPlaying());
    EXPECT_TRUE(childPs->IsPlaying()) << "a child system plays too";
    EXPECT_FALSE(underPs->IsPlaying()) << "nothing below a child without a system";

    // Gives the child about five particles (100 a second for 0.05 s), so that the clear below has
    // something to remove.
    Frame();
    node->Stop(Targets({root}), true);
    EXPECT_EQ(childPs->GetArrays().Count(), 0u) << "the children are cleared too";
    EXPECT_TRUE(childPs->GetState().emissionStopped);
}

TEST_F(ParticleEmitterNodesTest, AGraphStartsAndLaterStopsTheSystem)
{
    Add<Game::GraphMasterComponent>(Make("Graph Master"));
    qv::Ref<TarvoEngine::GameObject> fire = Make("Fire");
    ParticleSystem* ps = AddEmitter(fire);
    qv::Ref<Game::ParticleEmitterGraphComponent> graph = Add<Game::ParticleEmitterGraphComponent>(Make("Room"));
    graph->set_targets(Targets({fire}));
    graph->Start();
    // Drops anything recorded while the graph started, leaving the log to the signals that follow.
    Calls().clear();

    qv::Ref<SignalEvent> signal = TarvoEngine::Object::FindObjectOfType<SignalEvent>();
    signal->Signal();
    EXPECT_EQ(Calls(), std::vector<std::string>{"started"});
    size_t count = 0;
    // Each 0.02 s frame adds about two particles, and after 0.06 s none has reached its 0.5 s
    // lifetime, so the count must rise strictly.
    for (int i = 0; i < 3; ++i)
    {
        Frame(0.02);
        EXPECT_GT(ps->GetArrays().Count(), count) << "emitting after the start, frame " << i;
        count = ps->GetArrays().Count();
    }

    signal->Value(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"started", "stopped"}));
    // Five more frames bring the oldest particle to about 0.16 s, still under its lifetime, which
    // is why some must remain after the loop.
    for (int i = 0; i < 5; ++i)
    {
        Frame(0.02);
        EXPECT_LE(ps->GetArrays().Count(), count) << "no longer rising after the stop, frame " << i;
        count = ps->GetArrays().Count();
    }
    EXPECT_GT(count, 0u) << "the stop keeps the living particles";
    EXPECT_TRUE(LogLines().empty());
}
} // namespace
} // namespace GameTest
