/*
 * Runs whole particle frames and checks how systems are grouped, scheduled and finished. A test
 * advances PlayingTime, calls BeginUpdateAll to schedule the jobs and EndUpdateAll to wait for
 * them, and reads particles afterwards or through script calls in between. Emitter and DeathFamily
 * build parents and sub-emitters with fixed settings, so that counts and lifetimes can be
 * predicted. Further tests go through the module registry and player loop table, which hold shared
 * state that a shutdown has to take back out. The last ones cover collision messages and the
 * binding of animated property paths.
 */
#include "Runtime/Cameras/Lights/LightCulling.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ParticleSystemInterfaces.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/ParticleSystem/ParticleCollisionCounter.h"
#include "Tests/Runtime/ParticleSystem/PlayingTime.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace frame_update_tests
{
// Owns a game object with one particle system and destroys the whole object tree at the end of its
// scope. Copying is disabled because two copies would destroy the same tree.
struct Emitter
{
    GameObject* go;
    ParticleSystem* ps;
    Emitter() : go(MakeGameObject("Family", true)), ps(AddComponent<ParticleSystem>(go))
    {
        // A fixed seed makes runs repeatable, and a constant rate of 0 means that particles appear
        // only where a test asks for them.
        ps->GetSettings().autoRandomSeed = false;
        ps->GetSettings().randomSeed = 5;
        ps->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
    }
    ~Emitter() { DestroyGameObjectTree(go); }
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;
    // Links the child through a PPtr to its system. The child keeps its own game object and its
    // own Emitter as owner, and a child may be added to several parents.
    void AddSub(Emitter& child, SubEmitterType type)
    {
        SubModule& sub = ps->GetModules().subModule;
        sub.enabled = true;
        sub.subEmitters.push_back(SubEmitterData{PPtr<ParticleSystem>(child.ps), static_cast<int32_t>(type), 0});
    }
    void Start()
    {
        // Stopping first makes Play begin from a stopped system, whatever state it was in before.
        ps->Stop(false);
        ps->Play();
    }
};

// Particles given directly, so that a test controls the counts.
void Fill(ParticleSystem& ps, size_t count)
{
    std::vector<ScriptParticle> particles(count);
    for (ScriptParticle& s : particles)
    {
        s = ScriptParticle{};
        s.startSize = Vector3f(1, 1, 1);
        s.axisOfRotation = Vector3f(0, 0, 1);
        s.color = 0xffffffffu;
        s.randomSeed = 1;
        // Remaining time equals start lifetime, so the age is 0. At 100 s no particle dies within
        // the few short frames of a test, and the lost time shows how often the system was
        // updated.
        s.remainingLifetime = s.startLifetime = 100.0f;
    }
    ps.SetParticles(particles.data(), particles.size());
}
} // namespace frame_update_tests

using frame_update_tests::Emitter;
using particle_test_time::PlayingTime;

TEST(ParticleFrameUpdate, RaycastBudgetEvenSharesThenTheRestInListOrder)
{
    struct Case
    {
        int32_t budget;
        std::vector<int32_t> counts, expected;
    };
    // For 100 among {10, 80, 80} the even share is 33. The first takes only 10, so 10 + 33 + 33 =
    // 76 are given out, and the remaining 24 go to the first system that still wants more: 33 + 24
    // = 57.
    const Case cases[] = {
        {100, {10, 80, 80}, {10, 57, 33}},
        {100, {200}, {100}},
        {5, {10, 10, 10, 10, 10, 10}, {5, 0, 0, 0, 0, 0}}, // a share of 0, then the rest in order
        {0, {3, 3}, {0, 0}},
        {-4, {3}, {0}},
    };
    for (const Case& c : cases)
    {
        // The -1 marks shares that were not written; a budget of 0 or below has to write 0 into
        // each one.
        std::vector<int32_t> shares(c.counts.size(), -1);
        ParticleSystem::DistributeRaycastBudget(c.budget, c.counts.data(), shares.data(), c.counts.size());
        EXPECT_EQ(shares, c.expected) << "budget " << c.budget;
    }
}

TEST(ParticleFrameUpdate, AFrameOfNoTimeSchedulesNothing)
{
    PlayingTime time;
    Emitter a;
    a.ps->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 100.0f);
    a.Start();
    // With a time scale of 0 the delta time becomes 0 while the frames still advance. The rate of
    // 100 would otherwise give particles at once, so a count of 0 shows that no step ran.
    time.tm->SetTimeScale(0.0f);
    time.Advance(0.1); // the first frame after a reset has a fixed length
    time.Advance(0.1);
    ASSERT_EQ(time.tm->GetDeltaTime(), 0.0f);
    ParticleSystem::BeginUpdateAll();
    EXPECT_FALSE(a.ps->jobPending);
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(a.ps->GetArrays().Count(), 0u);
    time.tm->SetTimeScale(1.0f);
    time.Advance(0.1);
    ParticleSystem::BeginUpdateAll();
    // The same system gets a job as soon as time moves again, so the skipped frame left it able to
    // play.
    EXPECT_TRUE(a.ps->jobPending);
    ParticleSystem::EndUpdateAll();
    EXPECT_FALSE(a.ps->jobPending);
    EXPECT_GT(a.ps->GetArrays().Count(), 0u);
}

TEST(ParticleFrameUpdate, SubEmittersRunInTheirParentsFamilyAfterTheParent)
{
    PlayingTime time;
    Emitter parent, child, grandchild;
    parent.AddSub(child, SubEmitterType::Death);
    child.AddSub(grandchild, SubEmitterType::Death);
    // The child and grandchild are also direct sub-emitters of the parent: each runs once, at its
    // deepest position.
    parent.AddSub(grandchild, SubEmitterType::Birth);
    // Both sub-emitters are stopped, so what gets them a job below is their place in the parent's
    // family.
    child.ps->Stop(false);
    grandchild.ps->Stop(false);
    parent.Start();
    time.Advance(0.05);

    dynamic_array<ParticleFamilyEntry> family(kMemTempAlloc);
    // The caller puts the root in as the first entry; BuildFamily then appends what hangs below
    // the entry at the given index.
    family.push_back(ParticleFamilyEntry{parent.ps, nullptr, 0});
    parent.ps->BuildFamily(family, 0);
    std::vector<ParticleSystem*> order;
    // Entries without a system are passed over, so only the order of the live ones is compared.
    for (const ParticleFamilyEntry& e : family)
        if (e.system != nullptr)
            order.push_back(e.system);
    EXPECT_EQ(order, (std::vector<ParticleSystem*>{parent.ps, child.ps, grandchild.ps}));
    // The grandchild waits for the child's fence and not for the root's, although the root lists
    // it directly too. Waiting only for the root could let it run before the child that feeds it.
    EXPECT_EQ(family.back().parentFence, &child.ps->updateFence);
    // Met deeper first (the birth entry's subtree comes before the death entry): still once.
    Emitter root, middle, leaf;
    root.AddSub(middle, SubEmitterType::Birth);
    root.AddSub(leaf, SubEmitterType::Death);
    middle.AddSub(leaf, SubEmitterType::Death);
    family.resize_uninitialized(0);
    family.push_back(ParticleFamilyEntry{root.ps, nullptr, 0});
    root.ps->BuildFamily(family, 0);
    order.clear();
    for (const ParticleFamilyEntry& e : family)
        if (e.system != nullptr)
            order.push_back(e.system);
    EXPECT_EQ(order, (std::vector<ParticleSystem*>{root.ps, middle.ps, leaf.ps}));
    // Stopping and clearing the root keeps this second family from taking part in the frame below,
    // which is about the first one.
    root.ps->Stop(false);
    root.ps->Clear();

    ParticleSystem::BeginUpdateAll();
    EXPECT_TRUE(child.ps->GetState().drivenByParent);
    EXPECT_TRUE(grandchild.ps->GetState().drivenByParent);
    // A sub-emitter driven by its parent gets a job and a place in the update list while its own
    // emission stays stopped.
    EXPECT_TRUE(child.ps->GetState().emissionStopped);
    EXPECT_GE(child.ps->GetUpdateListIndex(), 0) << "a scheduled sub-emitter joins the update list";
    EXPECT_TRUE(child.ps->jobPending);
    EXPECT_TRUE(grandchild.ps->jobPending);
    ParticleSystem::EndUpdateAll();
    EXPECT_FALSE(parent.ps->jobPending);
    EXPECT_FALSE(grandchild.ps->jobPending);
}

TEST(ParticleFrameUpdate, ASubEmitterOfTwoFamiliesIsReportedAndWaitedFor)
{
    PlayingTime time;
    Emitter first, second, shared;
    first.AddSub(shared, SubEmitterType::Death);
    second.AddSub(shared, SubEmitterType::Death);
    first.Start();
    second.Start();
    time.Advance(0.05);
    // With two workers the families can really run at the same time, which is why the shared
    // system must not be scheduled for both without a wait.
    const ScopedJobWorkers workers(2);
    ConsoleCapture console;
    ParticleSystem::BeginUpdateAll();
    // The message is expected once per frame for the shared system, not once per family.
    EXPECT_EQ(console.Count("Sub-emitters must be children of the system that spawns them"), 1u);
    EXPECT_TRUE(shared.ps->jobPending);
    ParticleSystem::EndUpdateAll();
    EXPECT_FALSE(shared.ps->jobPending);
}

namespace frame_update_tests
{
// The first particle's remaining lifetime (the particles of Fill start at 100 s).
float FirstRemaining(ParticleSystem& ps)
{
    // If the system has no particle, the count check fails and the zeroed record gives 0 instead
    // of stray memory.
    ScriptParticle first{};
    EXPECT_EQ(ps.ScriptGetParticles(&first, 1), 1);
    return first.remainingLifetime;
}
} // namespace frame_update_tests

// The shared system is met while the second family is half prepared: the first family is kicked
// and waited for, the half-prepared one keeps its entries and runs whole, parents first.
TEST(ParticleFrameUpdate, ASharedSubEmitterBelowTheRootKicksTheFamiliesBeforeIt)
{
    PlayingTime time;
    Emitter first, second, middle, shared;
    first.AddSub(shared, SubEmitterType::Death);
    second.AddSub(middle, SubEmitterType::Death);
    middle.AddSub(shared, SubEmitterType::Death);
    first.Start();
    second.Start();
    // Both roots get particles with 100 s left, so that the loss of time after the frame tells
    // whether each family ran exactly once.
    for (Emitter* e : {&first, &second})
        frame_update_tests::Fill(*e->ps, 40);
    time.Advance(0.05);
    const ScopedJobWorkers workers(2);
    ConsoleCapture console;
    ParticleSystem::BeginUpdateAll();
    EXPECT_EQ(console.Count("Sub-emitters must be children of the system that spawns them"), 1u);
    // The first family is left out on purpose: it was waited for inside the begin step, so its job
    // need not be pending any more.
    for (Emitter* e : {&second, &middle, &shared})
        EXPECT_TRUE(e->ps->jobPending);
    ParticleSystem::EndUpdateAll();
    for (Emitter* e : {&first, &second, &middle, &shared})
        EXPECT_FALSE(e->ps->jobPending);
    // The delta time is read back because the first frame after a reset has a fixed length, not
    // the 0.05 passed in. A family run twice would show 100 - 2 * dt, far outside the tolerance.
    const float dt = time.tm->GetDeltaTime();
    for (Emitter* e : {&first, &second})
        EXPECT_NEAR(frame_update_tests::FirstRemaining(*e->ps), 100.0f - dt, 1e-4f);
    // A laneWorker of -1 means that the root did not run in a lane. Both roots did, even though
    // the families were started in two goes.
    EXPECT_NE(first.ps->laneWorker, -1);
    EXPECT_NE(second.ps->laneWorker, -1);
}

// Families run whole on one thread each, which every root remembers; one with triggers keeps out
// of the lanes and is done when the begin step returns.
TEST(ParticleFrameUpdate, LanesRunEveryFamilyOncePerFrameAndTriggersFinishInTheBeginStep)
{
    PlayingTime time;
    const ScopedJobWorkers workers(4);
    // More roots than workers, so a worker has to take several families and none may be lost or
    // taken twice.
    constexpr int kRoots = 9;
    std::vector<std::unique_ptr<Emitter>> roots;
    for (int i = 0; i < kRoots; ++i)
    {
        roots.push_back(std::make_unique<Emitter>());
        roots.back()->Start();
        frame_update_tests::Fill(*roots.back()->ps, 200);
    }
    // The triggered family sits in the middle of the list, so lanes have to be built around it.
    Emitter& triggered = *roots[4];
    triggered.ps->GetModules().triggerModule.enabled = true;
    float expected = 100.0f;
    for (int frame = 0; frame < 3; ++frame)
    {
        time.Advance(0.05);
        // The expected time is carried over the frames, so one skipped or doubled update in any
        // frame remains visible in the later ones.
        expected -= time.tm->GetDeltaTime();
        ParticleSystem::BeginUpdateAll();
        // This has to be checked before EndUpdateAll, which would finish the job anyway.
        EXPECT_TRUE(IsJobFenceDone(triggered.ps->updateFence));
        ParticleSystem::EndUpdateAll();
        for (int i = 0; i < kRoots; ++i)
        {
            ParticleSystem& ps = *roots[static_cast<size_t>(i)]->ps;
            EXPECT_NEAR(frame_update_tests::FirstRemaining(ps), expected, 1e-4f) << i;
            if (&ps == triggered.ps)
                EXPECT_EQ(ps.laneWorker, -1);
            else
                EXPECT_TRUE(ps.laneWorker >= 0 && ps.laneWorker <= 4) << ps.laneWorker;
        }
    }
}

TEST(ParticleFrameUpdate, ACycleOfSubEmittersIsReportedNotFollowed)
{
    PlayingTime time;
    Emitter a, b;
    a.AddSub(b, SubEmitterType::Death);
    b.AddSub(a, SubEmitterType::Death);
    a.Start();
    time.Advance(0.05);
    ConsoleCapture console;
    dynamic_array<ParticleFamilyEntry> family(kMemTempAlloc);
    family.push_back(ParticleFamilyEntry{a.ps, nullptr, 0});
    a.ps->BuildFamily(family, 0);
    // The family holds a and b once each. Meeting a again below b adds no third entry, where
    // following it would never end.
    EXPECT_EQ(family.size(), 2u);
    EXPECT_TRUE(console.Contains("Sub-emitters must be children of the system that spawns them"));
    a.ps->MarkSubEmitters(); // ends
}

TEST(ParticleFrameUpdate, TheModuleInterfaceSyncsEverySystemAndLeavesWithTheModule)
{
    PlayingTime time;
    ModuleRegistry registry;
    RegisterParticleSystemModuleCallbacks(registry);
    // The secondary phase alone must not install the interface; it appears only with the startup
    // phase.
    registry.moduleSecondary.Invoke(registry);
    ASSERT_EQ(GetParticleSystemModule(), nullptr);
    registry.moduleStartup.Invoke(registry);
    IParticleSystem* installed = GetParticleSystemModule();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(installed) % 16, 0u);
    // The table is shared by the process, so the steps that startup puts in have to be null again
    // after shutdown.
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    EXPECT_NE(steps[kStepParticleSystemBeginUpdate], nullptr);
    EXPECT_NE(steps[kStepParticleSystemEndUpdate], nullptr);
    {
        // The emitter lives in its own scope so that its system is gone before the module shuts
        // down.
        Emitter a;
        a.Start();
        time.Advance(0.05);
        // Only the begin step runs, which leaves the job pending. SyncAllParticleSystems then has
        // to finish it without the end step.
        steps[kStepParticleSystemBeginUpdate]();
        EXPECT_TRUE(a.ps->jobPending);
        installed->SyncAllParticleSystems();
        EXPECT_FALSE(a.ps->jobPending);
    }
    registry.moduleShutdown.Invoke(registry);
    EXPECT_EQ(GetParticleSystemModule(), nullptr);
    EXPECT_EQ(steps[kStepParticleSystemBeginUpdate], nullptr);
    EXPECT_EQ(steps[kStepParticleSystemEndUpdate], nullptr);
}

namespace frame_update_tests
{
int LightsCallbackRegistrations()
{
    const CallbackArray<void*>& culling = GetGlobalCallbacks().cullingExtension;
    int n = 0;
    // Counts matches instead of stopping at the first, so a double registration is noticed. The
    // array stores functions without their type, hence the cast before comparing.
    for (uint32_t i = 0; i < culling.GetCount(); ++i)
        n += culling.GetEntry(i).function == reinterpret_cast<void (*)()>(&ParticleSystem::LightsRenderCallback);
    return n;
}
} // namespace frame_update_tests

// The player frame's applied results put the lights callback into camera culling once a system
// with the lights module updates, once only; the module's shut-down takes it out. Culling then
// walks the visible renderers, passing over those that are not lit particle systems.
TEST(ParticleFrameUpdate, TheLightsCallbackJoinsCullingWithALitUpdateAndLeavesWithTheModule)
{
    using frame_update_tests::LightsCallbackRegistrations;
    PlayingTime time;
    ModuleRegistry registry;
    RegisterParticleSystemModuleCallbacks(registry);
    registry.moduleStartup.Invoke(registry);
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    const auto frame = [&]
    {
        time.Advance(0.05);
        steps[kStepParticleSystemBeginUpdate]();
        steps[kStepParticleSystemEndUpdate]();
    };
    {
        Emitter unlit, lit;
        unlit.Start();
        frame();
        EXPECT_EQ(LightsCallbackRegistrations(), 0) << "no system has the lights module";
        lit.ps->GetModules().lightsModule.enabled = true;
        lit.Start();
        // Two frames in a row: the first registers the callback, and the second must find it there
        // and not add another.
        frame();
        frame();
        EXPECT_EQ(LightsCallbackRegistrations(), 1);

        GameObject* bare = MakeGameObject("Renderer alone", true);
        ParticleSystemRenderer* lone = AddComponent<ParticleSystemRenderer>(bare);
        ParticleSystemRenderer* litRenderer = AddComponent<ParticleSystemRenderer>(lit.go);
        ParticleSystemRenderer* unlitRenderer = AddComponent<ParticleSystemRenderer>(unlit.go);
        // The list covers a missing renderer, one without a particle system, one whose system has
        // no lights and the lit one. The callback must get past the first three without failing.
        const SceneEntry entries[] = {
            {nullptr, 0, -1, 0, 0}, {lone, 0, -1, 0, 0}, {unlitRenderer, 0, -1, 0, 0}, {litRenderer, 0, -1, 0, 0}};
        // The indices are out of order, so the walk has to go through visibleIndices and not
        // through the entries in sequence: lit, missing, unlit, lone.
        const int32_t visible[] = {3, 0, 2, 1};
        LightCullingSetup setup;
        setup.sceneEntries = entries;
        setup.visibleIndices = visible;
        setup.visibleCount = 4;
        ActiveLights out;
        // No light records are passed in, so a light in the output could only come from the
        // callback.
        CullLightRecords(setup, nullptr, 0, out);
        EXPECT_TRUE(out.lights.empty()) << "the module has no template light yet";
        // The bare object has no Emitter as owner and is destroyed by hand; the other two
        // renderers go with their emitters' trees.
        DestroyGameObjectTree(bare);
    }
    registry.moduleShutdown.Invoke(registry);
    EXPECT_EQ(LightsCallbackRegistrations(), 0);
}

// Many families on four workers while the main thread reads systems as LateUpdate scripts do
// (each read waits for that system's job first).
TEST(ParticleFrameUpdateStress, FiftySystemsReadByScriptsBetweenTheSteps)
{
    PlayingTime time;
    const ScopedGlobal<bool> quiet{&SetParticleGravityWarningLogged, true, SetParticleGravityWarningLogged(true)};
    const ScopedJobWorkers workers(4);
    constexpr int kSystems = 50;
    std::vector<std::unique_ptr<Emitter>> systems;
    for (int i = 0; i < kSystems; ++i)
    {
        systems.push_back(std::make_unique<Emitter>());
        ParticleModuleSet& m = systems.back()->ps->GetModules();
        // At 200 particles per second living 0.5 s a system settles near 100. The 20 frames cover
        // about 0.67 s, so particles also die and feed the death sub-emitters before the test
        // ends.
        m.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 200.0f);
        m.initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 1.0f);
        m.initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 0.5f);
    }
    // Every fifth system feeds the next one as its death sub-emitter.
    for (int i = 0; i + 1 < kSystems; i += 5)
        systems[static_cast<size_t>(i)]->AddSub(*systems[static_cast<size_t>(i + 1)], SubEmitterType::Death);
    for (auto& s : systems)
        s->Start();
    std::vector<ScriptParticle> buffer(64);
    for (int frame = 0; frame < 20; ++frame)
    {
        time.Advance(1.0 / 30.0);
        ParticleSystem::BeginUpdateAll();
        int64_t total = 0;
        // Every third index reaches roots such as 0 and 15 as well as sub-emitters such as 6 and
        // 21, while the systems between are left to their jobs.
        for (size_t i = 0; i < systems.size(); i += 3)
        {
            total += systems[i]->ps->ScriptGetParticleCount();
            // The buffer holds 64 records, which may be fewer than the system has, so its size is
            // passed as the limit.
            systems[i]->ps->ScriptGetParticles(buffer.data(), buffer.size());
        }
        EXPECT_GE(total, 0);
        ParticleSystem::EndUpdateAll();
    }
    for (auto& s : systems)
        EXPECT_FALSE(s->ps->jobPending);
    // System 2 has no sub-emitter link and is never read by the loop above, so its particles come
    // from scheduled updates alone.
    EXPECT_GT(systems[2]->ps->GetArrays().Count(), 0u);
}

namespace frame_update_tests
{
// A parent whose `count` particles die in the first step of the next frame, feeding `child` on
// death; the child has one burst of exactly three and no speed or shape.
struct DeathFamily
{
    Emitter parent, child;
    explicit DeathFamily(bool withBurst = true)
    {
        parent.AddSub(child, SubEmitterType::Death);
        ParticleModuleSet& c = child.ps->GetModules();
        c.shapeModule.enabled = false;
        // Without speed, and with a lifetime of 5 s, new children stay where they were born and
        // are still alive when the test counts them.
        c.initialModule.startSpeed.Reset(MinMaxCurveMode::Constant, 0.0f);
        c.initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 5.0f);
        // Without a burst the child has nothing to emit, as its rate is already 0. The burst entry
        // is filled in either way and only the count decides whether it is used.
        c.emissionModule.m_BurstCount = withBurst ? 1 : 0;
        c.emissionModule.bursts[0].time = 0.0f;
        c.emissionModule.bursts[0].minCount = 3;
        c.emissionModule.bursts[0].maxCount = 3;
        child.ps->GetSettings().moveWithTransform = 1; // world space
        // The child is left stopped and runs only when the parent's family pulls it in.
        child.ps->Stop(false);
        parent.ps->GetModules().shapeModule.enabled = false;
        parent.Start();
    }
    // Replaces the parent's particles with ones that have 1 ms left. Call it right before the
    // frame that should kill them, since any earlier update would use them up.
    void Doomed(size_t count, const Vector3f& at = Vector3f(0, 0, 0))
    {
        std::vector<ScriptParticle> particles(count);
        for (ScriptParticle& s : particles)
        {
            s = ScriptParticle{};
            s.position = at;
            s.startSize = Vector3f(1, 1, 1);
            s.axisOfRotation = Vector3f(0, 0, 1);
            s.color = 0xffffffffu;
            s.randomSeed = 3;
            s.startLifetime = 1.0f;
            s.remainingLifetime = 0.001f;
        }
        parent.ps->SetParticles(particles.data(), particles.size());
    }
};

void Frame(PlayingTime& time, double seconds)
{
    // A complete frame: on return no job of it is left running, so the arrays can be read
    // directly.
    time.Advance(seconds);
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}
} // namespace frame_update_tests

namespace frame_update_tests
{
// Every particle (the script records) and the bounds of families of systems after 30 frames run
// with the given number of workers.
std::vector<uint8_t> FramesWithWorkers(unsigned workerCount)
{
    PlayingTime time;
    const ScopedGlobal<bool> quiet{&SetParticleGravityWarningLogged, true, SetParticleGravityWarningLogged(true)};
    const ScopedJobWorkers workers(workerCount);
    constexpr int kSystems = 12;
    std::vector<std::unique_ptr<Emitter>> systems;
    for (int i = 0; i < kSystems; ++i)
    {
        systems.push_back(std::make_unique<Emitter>());
        ParticleSystem& ps = *systems.back()->ps;
        // Seeds differ between systems but depend only on the index, so two calls with different
        // worker counts start from the same random values.
        ps.GetSettings().randomSeed = static_cast<uint32_t>(100 + i);
        ParticleModuleSet& m = ps.GetModules();
        // Rates that leave groups of four partly filled.
        m.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 301.0f + 37.0f * static_cast<float>(i));
        m.initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 1.0f);
        MinMaxCurve& lifetime = m.initialModule.startLifetime;
        lifetime.Reset(MinMaxCurveMode::RandomBetweenConstants, 0.9f);
        lifetime.minScalar = 0.2f;
        // minScalar is written directly after Reset, so Rebuild has to follow for the curve to
        // take in the lower bound of 0.2.
        lifetime.Rebuild();
    }
    for (int i = 0; i + 1 < kSystems; i += 4)
        systems[static_cast<size_t>(i)]->AddSub(*systems[static_cast<size_t>(i + 1)], SubEmitterType::Death);
    for (auto& s : systems)
        s->Start();
    // Thirty frames cover about one second, more than the longest lifetime of 0.9 s, so births,
    // deaths and sub-emission all enter the result.
    for (int frame = 0; frame < 30; ++frame)
        Frame(time, 1.0 / 30.0);
    std::vector<uint8_t> bytes;
    for (auto& s : systems)
    {
        ParticleSystem& ps = *s->ps;
        std::vector<ScriptParticle> particles(ps.GetArrays().Count());
        ps.ScriptGetParticles(particles.data(), particles.size());
        const auto* raw = reinterpret_cast<const uint8_t*>(particles.data());
        // Raw bytes are collected instead of values, so a difference in the last bit of one float
        // is enough to make two runs unequal.
        bytes.insert(bytes.end(), raw, raw + particles.size() * sizeof(ScriptParticle));
        const ParticlePlaybackState& st = ps.GetState();
        const auto* bounds = reinterpret_cast<const uint8_t*>(&st.boundsMin);
        bytes.insert(bytes.end(), bounds, bounds + sizeof st.boundsMin);
        bounds = reinterpret_cast<const uint8_t*>(&st.boundsMax);
        bytes.insert(bytes.end(), bounds, bounds + sizeof st.boundsMax);
    }
    return bytes;
}
} // namespace frame_update_tests

// The kernels and the job split give the same bytes whether the jobs run on four workers or on
// the waiting thread.
TEST(ParticleFrameUpdateStress, FourWorkersGiveTheBytesOfNone)
{
    const std::vector<uint8_t> none = frame_update_tests::FramesWithWorkers(0);
    const std::vector<uint8_t> four = frame_update_tests::FramesWithWorkers(4);
    // More than 1000 records are required first, as two empty runs would also be equal.
    ASSERT_GT(none.size(), 1000u * sizeof(ScriptParticle));
    ASSERT_EQ(none.size(), four.size());
    // The comparison is wrapped in EXPECT_TRUE so that a failure does not print the two long byte
    // vectors.
    EXPECT_TRUE(none == four);
}

TEST(ParticleSubEmitters, ADeathChildEmitsItsBurstPerDyingParentAndNothingWithoutOne)
{
    const ScopedGlobal<bool> quiet{&SetParticleGravityWarningLogged, true, SetParticleGravityWarningLogged(true)};
    struct Case
    {
        bool burst;
        size_t dying;
        size_t expected;
    };
    // Each dying parent triggers the burst of three: 4 * 3 = 12 and 1 * 3 = 3. Without a burst
    // four deaths give 0.
    for (const Case c : {Case{true, 4, 12}, Case{true, 1, 3}, Case{false, 4, 0}})
    {
        PlayingTime time;
        frame_update_tests::DeathFamily family(c.burst);
        // This advance uses up the fixed-length first frame after the reset, before the particles
        // with 1 ms left are set.
        time.Advance(0.05);
        family.Doomed(c.dying);
        frame_update_tests::Frame(time, 0.05);
        EXPECT_EQ(family.parent.ps->GetArrays().Count(), 0u);
        EXPECT_EQ(family.child.ps->GetArrays().Count(), c.expected) << "burst " << c.burst << " dying " << c.dying;
    }
}

TEST(ParticleSubEmitters, ATriggerLaterThanTheChildsLifetimeEmitsNothing)
{
    const ScopedGlobal<bool> quiet{&SetParticleGravityWarningLogged, true, SetParticleGravityWarningLogged(true)};
    // The parents die near the start of a 0.3 s frame. Children living 5 s survive to its end,
    // giving 2 * 3 = 6, while those living 0.01 s would be dead long before, so none may remain.
    for (const float lifetime : {5.0f, 0.01f})
    {
        PlayingTime time;
        frame_update_tests::DeathFamily family;
        family.child.ps->GetModules().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, lifetime);
        time.Advance(0.05);
        family.Doomed(2);
        // A long frame: the parents die in its first step with most of it still to simulate.
        frame_update_tests::Frame(time, 0.3);
        EXPECT_EQ(family.child.ps->GetArrays().Count(), lifetime > 1.0f ? 6u : 0u) << lifetime;
    }
}

TEST(ParticleSubEmitters, ALocalSpaceParentsChildrenAppearAtWorldPositions)
{
    const ScopedGlobal<bool> quiet{&SetParticleGravityWarningLogged, true, SetParticleGravityWarningLogged(true)};
    PlayingTime time;
    frame_update_tests::DeathFamily family;
    family.parent.ps->GetSettings().moveWithTransform = 0; // local
    // Gravity is switched off because the exact position is checked, and falling children would
    // leave y = 2.
    family.child.ps->GetModules().initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 0.0f);
    family.parent.go->QueryTransform()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    time.Advance(0.05);
    ParticleSystem::BeginUpdateAll(); // the emitter matrices follow the move
    ParticleSystem::EndUpdateAll();
    // Set only after the extra frame, which would have killed these particles with the old
    // matrices. The local point (0, 2, 0) under a transform at (10, 0, 0) is (10, 2, 0) in world
    // space.
    family.Doomed(1, Vector3f(0.0f, 2.0f, 0.0f));
    frame_update_tests::Frame(time, 0.05);
    const ParticleArrays& p = family.child.ps->GetArrays();
    ASSERT_EQ(p.Count(), 3u);
    for (size_t i = 0; i < p.Count(); ++i)
    {
        EXPECT_NEAR(p.position[0][i], 10.0f, 1e-3f);
        EXPECT_NEAR(p.position[1][i], 2.0f, 1e-3f);
    }
}

namespace frame_update_tests
{
void CountParticleCollision(void* receiver, int, MessageData& data)
{
    // The void pointer is turned into a Component first and only then into the derived class. The
    // flags are read here because they matter only while the message is being delivered.
    auto* counter = static_cast<ParticleCollisionCounter*>(static_cast<Component*>(receiver));
    counter->others.push_back(static_cast<GameObject*>(data.value.objectValue));
    counter->flagsSeen |= GetDisallowedOperationFlags();
}

void RegisterParticleCollisionCounter()
{
    RegisterNativeClass({&TypeContainer<ParticleCollisionCounter>::rtti, TypeOf<Component>(),
                         "ParticleCollisionCounter", "", 990601, sizeof(ParticleCollisionCounter),
                         &ProduceObjectOfClass<ParticleCollisionCounter>, false, false,
                         &ParticleCollisionCounter::InitializeClass, nullptr, nullptr});
}
// Initialising this constant adds the registration function to the suite's class list, so no test
// has to call it.
const bool s_CollisionCounterClass = AddSuiteClassList(&RegisterParticleCollisionCounter);

// Both ID fields get the same value, so it makes no difference which one a lookup uses.
ParticleCollisionEvent EventWith(int32_t id)
{
    ParticleCollisionEvent e{};
    e.instanceID = id;
    e.colliderInstanceID = id;
    return e;
}
} // namespace frame_update_tests

void ParticleCollisionCounter::InitializeClass()
{
    // The parameter type given here has to match the cast to GameObject in the callback.
    GetMessageHandler().RegisterMessageCallback(TypeOf<ParticleCollisionCounter>(), kOnParticleCollision,
                                                &frame_update_tests::CountParticleCollision, TypeOf<GameObject>());
}

TEST(ParticleFrameUpdate, CollisionMessagesGoOncePerRunOfOneHitObjectBothWays)
{
    Emitter system;
    auto* self = AddComponent<ParticleCollisionCounter>(system.go);
    GameObject* a = MakeGameObject("A", true);
    GameObject* b = MakeGameObject("B", true);
    auto* atA = AddComponent<ParticleCollisionCounter>(a);
    auto* atB = AddComponent<ParticleCollisionCounter>(b);
    CollisionModule& collision = system.ps->GetModules().collisionModule;
    collision.enabled = true;
    collision.collisionMessages = true;
    using frame_update_tests::EventWith;
    // Sorted by hit object as the collision module leaves them; an ID without an object between.
    const int32_t idA = atA->GetInstanceID(), idB = b->GetInstanceID();
    // Lies well above both real IDs, so that it names no object; its run must send nothing and
    // must not stop the runs after it.
    const int32_t missing = std::max(idA, idB) + 100000;
    dynamic_array<ParticleCollisionEvent>& events = system.ps->GetArrays().collisionEvents;
    for (const int32_t id : {idA, idA, idA, missing, idB, idB})
        events.push_back(EventWith(id));
    const uint32_t before = GetDisallowedOperationFlags();
    system.ps->SendParticleEvents();
    // Six events form three runs, and the two with an object send one message each way: the
    // system's object hears of a and b, and each of them hears of the system once.
    EXPECT_EQ(self->others, (std::vector<GameObject*>{a, b}));
    EXPECT_EQ(atA->others, (std::vector<GameObject*>{system.go}));
    EXPECT_EQ(atB->others, (std::vector<GameObject*>{system.go}));
    EXPECT_NE(self->flagsSeen & kDisallowDestroyImmediate, 0u);
    // The flag that was seen during the messages has to be gone afterwards, leaving the flags as
    // they were before.
    EXPECT_EQ(GetDisallowedOperationFlags(), before);
    collision.collisionMessages = false;
    system.ps->SendParticleEvents();
    // Still two entries, so with messages switched off the call delivered nothing.
    EXPECT_EQ(self->others.size(), 2u);
    DestroyGameObjectTree(a);
    DestroyGameObjectTree(b);
}

TEST(ParticlePropertyBinding, PathsResolveByKeyAndUnknownOnesKeepTheirKey)
{
    ParticleSystemPropertyBinding binding(ParticleSystemPropertyBinding::kEmpty);
    uint32_t attribute = 0;
    // Nothing is registered yet: every path fails, yet its key is stored.
    EXPECT_FALSE(binding.GenerateBinding("InitialModule.startLifetime", false, attribute));
    // The key is computed from the path alone and is written even though the call returns false,
    // so a caller can keep it for a path that is not known.
    EXPECT_EQ(attribute, ParticleSystemPropertyBinding::KeyOf("InitialModule.startLifetime"));
    int entry = -1;
    EXPECT_EQ(binding.GetValueType(attribute, false, entry), nullptr);
    Emitter system;
    // An index outside the entries, negative ones included, reads as 0 and a write to it does
    // nothing.
    EXPECT_EQ(binding.GetFloatValue(system.ps, 0), 0.0f);
    EXPECT_EQ(binding.GetFloatValue(system.ps, -1), 0.0f);
    binding.SetFloatValue(system.ps, 3, 1.0f); // nothing to write
    // CRC-32 of the path's bytes, the standard check value.
    EXPECT_EQ(ParticleSystemPropertyBinding::KeyOf("123456789"), 0xCBF43926u);
    EXPECT_EQ(binding.GetObjectReferenceValue(system.ps, 0), 0);
}

TEST(ParticlePropertyBinding, RegisteredEntriesAreFoundAfterSortingAndReadThroughTheirOwner)
{
    // Returns and records values made from the index it is given, so the test can tell which
    // registered entry was reached. last is mutable because the setter is const.
    struct Owner : ParticleModulePropertyBindings
    {
        float GetFloatValue(ParticleSystem&, int index) const override { return static_cast<float>(index) + 0.5f; }
        void SetFloatValue(ParticleSystem&, int index, float value) const override { last = index + value; }
        mutable float last = 0.0f;
    } owner;
    // Declared after owner, whose address goes into the entries, so the binding is destroyed
    // first.
    ParticleSystemPropertyBinding binding(ParticleSystemPropertyBinding::kEmpty);
    const char* const paths[] = {"SizeModule.curve.scalar", "looping", "InitialModule.startLifetime.scalar"};
    for (int i = 0; i < 3; ++i)
        binding.Register(paths[i], &owner, TypeOf<float>(), 10 + i);
    // Sorting comes after the last Register and before the first lookup. It may move entries, so
    // the position found later need not be the order of registration.
    binding.Sort();
    Emitter system;
    for (int i = 0; i < 3; ++i)
    {
        uint32_t attribute = 0;
        ASSERT_TRUE(binding.GenerateBinding(paths[i], false, attribute)) << paths[i];
        int entry = -1;
        EXPECT_EQ(binding.GetValueType(attribute, false, entry), TypeOf<float>());
        EXPECT_EQ(binding.GetValueType(attribute, true, entry), nullptr) << "no reference curves";
        // The entry is a position in the binding, while the owner gets the index it registered:
        // path 1 reads 11 + 0.5 = 11.5, and writing 100 leaves 111 in last.
        EXPECT_EQ(binding.GetFloatValue(system.ps, entry), 10.5f + static_cast<float>(i));
        binding.SetFloatValue(system.ps, entry, 100.0f);
        EXPECT_EQ(owner.last, 110.0f + static_cast<float>(i));
    }
}
