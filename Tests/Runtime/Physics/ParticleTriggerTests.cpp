// The particle trigger module against real 3D colliders: its four situations and actions over
// steps, the removal of a killed particle, shapes that are not colliders, the 3D query alone.
#include "Runtime/Lighting/Light.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Physics/ColliderTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using ParticleTriggerTest = PhysicsComponentTest;

namespace particle_trigger_tests
{
// The initialiser runs for its side effect: before main it adds the class registration to the
// suite's list, so the particle system type is known when the first test builds one.
const bool s_ParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);
const bool s_LightClass = AddSuiteClassList(&RegisterLightClass);

constexpr ParticleTriggerAction kIgnore = ParticleTriggerAction::Ignore, kKill = ParticleTriggerAction::Kill,
                                kCallback = ParticleTriggerAction::Callback;

// A resting particle system of particles of size 0.1, each either in the unit box at the origin
// or 3 units beside it.
struct TriggerSystem
{
    // Declared before ps because members initialise in declaration order and ps is added to this
    // object. The destructor destroys the object's tree, and the component with it.
    GameObject* go;
    ParticleSystem* ps;
    TriggerSystem(size_t count) : go(MakeGameObject("Triggered", true)), ps(AddComponent<ParticleSystem>(go))
    {
        ps->GetSettings().autoRandomSeed = false;
        ps->GetSettings().moveWithTransform = 1;
        ParticleModuleSet& m = ps->GetModules();
        // With no emission and no gravity, the system holds just the particles set below and they
        // stay where Place puts them, so every count and index in the tests is fixed.
        m.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
        m.initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 0.0f);
        m.triggerModule.enabled = true;
        std::vector<ScriptParticle> particles(count);
        for (ScriptParticle& s : particles)
        {
            s = ScriptParticle{};
            s.axisOfRotation = Vector3f(0, 0, 1);
            s.startSize = Vector3f(0.1f, 0.1f, 0.1f);
            s.color = 0xffffffffu;
            // A lifetime of 100 seconds is far longer than the steps of at most 0.1 taken here, so
            // a particle that disappears was killed and did not run out of age.
            s.startLifetime = s.remainingLifetime = 100.0f;
        }
        ps->SetParticles(particles.data(), particles.size());
    }
    ~TriggerSystem() { DestroyGameObjectTree(go); }
    TriggerSystem(const TriggerSystem&) = delete;
    TriggerSystem& operator=(const TriggerSystem&) = delete;

    TriggerModule& T() { return ps->GetModules().triggerModule; }
    ParticleArrays& P() { return ps->GetArrays(); }
    // Writes x alone; y and z keep what they had, zero unless a test changes them. The list must
    // not be longer than the particle count, since its length drives the writes. At x = 3 a
    // particle of size 0.1 is far from the box face at 0.5.
    void Place(const std::vector<bool>& inside)
    {
        for (size_t i = 0; i < inside.size(); ++i)
            P().position[0][i] = inside[i] ? 0.0f : 3.0f;
    }
    // The module's call as the update makes it: shapes resolved on this thread, then the kernel.
    void Test(size_t first = 0)
    {
        // The job data is made anew on each call because it carries the resolved shapes: a slot
        // changed between two calls takes effect in the next one. It must be destroyed after the
        // kernel has used it.
        ParticleUpdateJobData* d = ps->CreateUpdateJobData();
        T().Update(*d, P(), first, 0.1f);
        ParticleSystem::DestroyUpdateJobData(d);
    }
    // Reads the kill mark, an age of exactly 100 percent. The exact comparison is enough because
    // natural ageing stays far below it: 0.1 seconds out of 100 is 0.1 percent. A killed particle
    // can still be found here because it stays in the arrays until a later step removes it.
    std::vector<uint32_t> Killed()
    {
        std::vector<uint32_t> out;
        for (size_t i = 0; i < P().Count(); ++i)
            if (P().agePercent[i] == 100.0f)
                out.push_back(static_cast<uint32_t>(i));
        return out;
    }
};

std::vector<uint32_t> List(const dynamic_array<uint32_t>& list)
{
    return std::vector<uint32_t>(list.begin(), list.end());
}

using Ids = std::vector<uint32_t>;
// Filled by position in the table below, so the field order matters. For example {{true, false,
// true}, false, 0, {}, {}, {}, {}, {0, 2}} rests particles 0 and 2 in the box, keeps the shape,
// tests from index 0 and expects four empty lists and two kills.
struct TriggerStep
{
    std::vector<bool> inside; // where each particle rests
    // Empties the shape slot before the test. The slot is not filled again within a row, so later
    // steps would run without a shape too.
    bool shapesCleared;
    // Index of the first particle tested; those below it appear in no list of that call. With
    // first = 2 and three particles, only particle 2 is looked at.
    size_t first;
    // Indices in ascending order. An empty list is an expectation as well: nothing may be reported
    // there.
    Ids insideList, outsideList, enterList, exitList, killed;
};
} // namespace particle_trigger_tests

using namespace particle_trigger_tests;

// Each row runs its steps in order; after each, the lists are compared and the enter and exit
// lists emptied as the message step does.
TEST_F(ParticleTriggerTest, SituationsAndActionsOverSteps)
{
    // Enter and exit compare a particle with its state at the previous test, so the steps of a row
    // depend on each other. A particle inside at its very first test counts as entering: the enter
    // Callback row expects {0} in step 0. With the shape cleared, a particle that has not moved
    // counts as leaving, which is why the exit Kill row kills 0 and 2 in step 1. In the last row
    // particle 0 dies by entering and particle 1 by being outside.
    const struct
    {
        const char* name;
        ParticleTriggerAction inside, outside, enter, exit;
        std::vector<particle_trigger_tests::TriggerStep> steps;
    } cases[] = {
        {"inside Kill (the default) kills what touches the shape",
         kKill,
         kIgnore,
         kIgnore,
         kIgnore,
         {{{true, false, true}, false, 0, {}, {}, {}, {}, {0, 2}}}},
        {"enter Callback lists on first touch, not while staying, again after leaving and returning",
         kIgnore,
         kIgnore,
         kCallback,
         kIgnore,
         {{{true, false}, false, 0, {}, {}, {0}, {}, {}},
          {{true, true}, false, 0, {}, {}, {1}, {}, {}},
          {{true, true}, false, 0, {}, {}, {}, {}, {}},
          {{false, true}, false, 0, {}, {}, {}, {}, {}},
          {{true, true}, false, 0, {}, {}, {0}, {}, {}}}},
        {"exit Kill with every shape cleared kills what was inside at the last test",
         kIgnore,
         kIgnore,
         kIgnore,
         kKill,
         {{{true, false, true}, false, 0, {}, {}, {}, {}, {}}, {{true, false, true}, true, 0, {}, {}, {}, {}, {0, 2}}}},
        {"exit Callback lists a particle leaving the shape, or every shape going",
         kIgnore,
         kIgnore,
         kIgnore,
         kCallback,
         {{{true, true}, false, 0, {}, {}, {}, {}, {}},
          {{false, true}, false, 0, {}, {}, {}, {0}, {}},
          {{false, true}, true, 0, {}, {}, {}, {1}, {}}}},
        {"outside Callback lists only the last call's particles; inside Callback likewise",
         kCallback,
         kCallback,
         kIgnore,
         kIgnore,
         {{{false, true, false}, false, 0, {1}, {0, 2}, {}, {}, {}},
          {{false, true, false}, false, 2, {}, {2}, {}, {}, {}}}},
        {"outside Kill and enter Kill",
         kIgnore,
         kKill,
         kKill,
         kIgnore,
         {{{true, false}, false, 0, {}, {}, {}, {}, {0, 1}}}},
    };
    for (const auto& c : cases)
    {
        BoxCollider* box = Add<BoxCollider>(MakeObject("Volume"));
        PhysXRaycast raycast;
        // Declared after raycast, so the previous interface is put back before raycast is
        // destroyed, and before the slot the system goes. The global therefore never points at a
        // dead object.
        const ScopedGlobal<IRaycast*> slot(&SetRaycastInterface, &raycast, GetRaycastInterface());
        // Sized from the first step; all steps of a row must list the same number of particles, as
        // Place writes one position per entry.
        TriggerSystem s(c.steps[0].inside.size());
        // All four actions are set in every row. The inside action defaults to Kill, so a row that
        // left it alone would also kill what it only means to list.
        s.T().inside = static_cast<int32_t>(c.inside);
        s.T().outside = static_cast<int32_t>(c.outside);
        s.T().enter = static_cast<int32_t>(c.enter);
        s.T().exit = static_cast<int32_t>(c.exit);
        // Uses slot 3 with 0 to 2 empty: an empty slot must be passed over and must not end the
        // search for shapes.
        s.T().collisionShapes[3] = PPtr<Component>(box);
        for (size_t k = 0; k < c.steps.size(); ++k)
        {
            const particle_trigger_tests::TriggerStep& step = c.steps[k];
            const std::string what = std::string(c.name) + ", step " + std::to_string(k);
            if (step.shapesCleared)
                s.T().collisionShapes[3] = PPtr<Component>();
            s.Place(step.inside);
            s.Test(step.first);
            // The inside and outside lists are not emptied by this loop, because each call has to
            // rewrite them. In the outside Callback row the inside list is {1} after step 0 and
            // must be empty after step 1, which tests particle 2 alone.
            EXPECT_EQ(List(s.P().triggerInside), step.insideList) << what;
            EXPECT_EQ(List(s.P().triggerOutside), step.outsideList) << what;
            EXPECT_EQ(List(s.P().triggerEnter), step.enterList) << what;
            EXPECT_EQ(List(s.P().triggerExit), step.exitList) << what;
            EXPECT_EQ(s.Killed(), step.killed) << what;
            // Without this an entry from one step would still be there in the next: the enter
            // Callback row expects {1} in step 1, not {0, 1}.
            s.P().triggerEnter.resize_uninitialized(0);
            s.P().triggerExit.resize_uninitialized(0);
        }
    }
}

TEST_F(ParticleTriggerTest, AKilledParticleGoesAtTheNextStepAndASweepThroughTheShapeCounts)
{
    BoxCollider* box = Add<BoxCollider>(MakeObject("Volume"));
    PhysXRaycast raycast;
    const ScopedGlobal<IRaycast*> slot(&SetRaycastInterface, &raycast, GetRaycastInterface());
    // The actions stay at their defaults, so being inside kills.
    TriggerSystem s(3);
    s.T().collisionShapes[0] = PPtr<Component>(box);
    s.Place({true, false, false});
    // Particle 2 crosses the whole box within the step: its swept sphere touches it.
    s.P().position[0][2] = 0.0f;
    // At 40 units a second, a step of 0.1 moves the particle 4 units, from z = -2 to z = 2. Both
    // ends lie outside the box, which spans -0.5 to 0.5, so a test of the end position alone would
    // miss it.
    s.P().position[2][2] = -2.0f;
    s.P().velocity[2][2] = 40.0f;
    ParticleUpdateJobData* d = s.ps->CreateUpdateJobData();
    // Both values are equal so that the update makes a single step; a second one within the same
    // call would already remove the killed particles and the count of 3 below would fail.
    d->maxParticleTimestep = d->deltaTime = 0.1f;
    ParticleSystem::Update(*d, 0, 0, 0.1f);
    ParticleSystem::DestroyUpdateJobData(d);
    // The parentheses around the list keep the preprocessor from taking the comma in the braces as
    // a macro argument separator.
    EXPECT_EQ(s.Killed(), (Ids{0, 2}));
    ASSERT_EQ(s.P().Count(), 3u) << "killed in the step, removed only at the next";
    d = s.ps->CreateUpdateJobData();
    d->maxParticleTimestep = d->deltaTime = 0.1f;
    ParticleSystem::Update(*d, 0, 0, 0.1f);
    ParticleSystem::DestroyUpdateJobData(d);
    // Particles 0 and 2 are gone; particle 1 rests at x = 3 and survives.
    EXPECT_EQ(s.P().Count(), 1u);
}

TEST_F(ParticleTriggerTest, AShapeThatIsNoColliderIsLeftOutWithOneWarningPerSystem)
{
    BoxCollider* box = Add<BoxCollider>(MakeObject("Volume"));
    GameObject* plain = MakeObject("Plain", nullptr, Vector3f(0, 0, 0));
    PhysXRaycast raycast;
    const ScopedGlobal<IRaycast*> slot(&SetRaycastInterface, &raycast, GetRaycastInterface());
    TriggerSystem s(1);
    // A Transform is a component and can fill the slot, but it is no collider, so it has to be
    // dropped when the shapes are resolved.
    s.T().collisionShapes[0] = PPtr<Component>(plain->QueryComponent<Transform>());
    s.T().exit = static_cast<int32_t>(kCallback);
    s.Place({true});
    ConsoleCapture console;
    // Two tests of one system, so that a warning given on each call would show up twice in the
    // text.
    s.Test();
    s.Test();
    EXPECT_TRUE(s.Killed().empty()) << "a transform on the same spot is no trigger shape";
    const std::string text = console.Text();
    EXPECT_NE(text.find("Particle trigger shape 'Plain' is not a 3D or 2D collider"), std::string::npos) << text;
    // First and last occurrence at the same place means exactly one; the check above has already
    // ruled out none.
    EXPECT_EQ(text.find("Plain"), text.rfind("Plain")) << "once per system: " << text;
    // The collider beside it still counts.
    s.T().collisionShapes[1] = PPtr<Component>(box);
    // The transform is still in slot 0, so a rejected shape must not stop the ones after it from
    // being tested.
    s.Test();
    EXPECT_EQ(s.Killed(), (Ids{0}));
}

TEST_F(ParticleTriggerTest, ALightNamedAsShapeIsLeftOutWithOneWarningPerSystem)
{
    GameObject* lamp = MakeObject("Lamp");
    Light* light = Add<Light>(lamp);
    // This box covers the particle's position but is named in no slot. A kill would mean that the
    // query looks at the whole scene and not just at the listed shapes.
    Add<BoxCollider>(MakeObject("Beside"));
    PhysXRaycast raycast;
    const ScopedGlobal<IRaycast*> slot(&SetRaycastInterface, &raycast, GetRaycastInterface());
    ConsoleCapture console;
    // Two systems with several resolves each: the warning must appear twice in all, which rules
    // out both one for the whole run and one for each call.
    for (int system = 0; system < 2; ++system)
    {
        TriggerSystem s(1);
        s.T().collisionShapes[2] = PPtr<Component>(light);
        s.Place({true});
        s.Test();
        s.Test();
        EXPECT_TRUE(s.Killed().empty()) << "a light is no trigger shape";
        // Looks at the resolved list itself: the light must be missing from the 3D and the 2D
        // count alike, not merely fail to hit anything.
        ParticleUpdateJobData* d = s.ps->CreateUpdateJobData();
        EXPECT_EQ(d->triggerShapes.count + d->triggerShapes.count2D, 0);
        ParticleSystem::DestroyUpdateJobData(d);
    }
    const std::string text = console.Text();
    const std::string warning = "Particle trigger shape 'Lamp' is not a 3D or 2D collider";
    const size_t first = text.find(warning);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(warning, first + 1), std::string::npos) << "one for each system: " << text;
    // Searches for a third warning behind the second. If there were no second, npos + 1 wraps to 0
    // and the first is found again, so this check fails too.
    EXPECT_EQ(text.find(warning, text.find(warning, first + 1) + 1), std::string::npos) << "not one a step: " << text;
}

TEST_F(ParticleTriggerTest, TheQueryMarksLanesWhoseSweptSphereTouchesAndSkipsOtherComponents)
{
    BoxCollider* box = Add<BoxCollider>(MakeObject("Volume", nullptr, Vector3f(0, 0, 5)));
    // A collider flagged as trigger has to be hit by the query just like a solid one.
    box->SetIsTrigger(true);
    GameObject* plain = MakeObject("Plain");
    TriggerQueryBlock block{};
    // The box is centred at z = 5 with its near face at 4.5. Lane 1 reaches 4.45 + 0.1 = 4.55 and
    // touches; lane 2 reaches 4.35 + 0.1 = 4.45 and misses. Lane 3 does not move: its sphere
    // extends to x = 0.6 - 0.2 = 0.4, inside the side face at 0.5.
    const float lanes[4][7] = {
        // start xyz, end xyz, radius
        {0, 0, 0, 0, 0, 10, 0.1f},      // through the box
        {0, 0, 0, 0, 0, 4.45f, 0.1f},   // stops short, its sphere reaches the face
        {0, 0, 0, 0, 0, 4.35f, 0.1f},   // stops short
        {0.6f, 0, 5, 0.6f, 0, 5, 0.2f}, // at rest beside the box, touching it
    };
    // The block stores each coordinate as an array over its four lanes, so each table row is
    // spread over the arrays.
    for (int k = 0; k < 4; ++k)
    {
        block.index[k] = static_cast<uint32_t>(k);
        block.startX[k] = lanes[k][0];
        block.startY[k] = lanes[k][1];
        block.startZ[k] = lanes[k][2];
        block.endX[k] = lanes[k][3];
        block.endY[k] = lanes[k][4];
        block.endZ[k] = lanes[k][5];
        block.radius[k] = lanes[k][6];
    }
    PhysXRaycast raycast;
    // A list holding nothing but a non-collider must leave all four lanes unmarked, even lane 0,
    // which passes through the box in the scene.
    Component* const onlyPlain[1] = {plain->QueryComponent<Transform>()};
    raycast.TestParticleTriggers(&block, 1, onlyPlain, 1);
    EXPECT_EQ(block.result[0] | block.result[1] | block.result[2] | block.result[3], 0u);
    // The null entry comes first, so the query has to skip it and still reach the box behind it.
    Component* const colliders[2] = {nullptr, box};
    raycast.TestParticleTriggers(&block, 1, colliders, 2);
    EXPECT_EQ(block.result[0], 1u);
    EXPECT_EQ(block.result[1], 1u);
    EXPECT_EQ(block.result[2], 0u);
    EXPECT_EQ(block.result[3], 1u);
}

TEST_F(ParticleTriggerTest, ASphereShapeMarksLanesWithinBothRadiiOfItsCentre)
{
    // Radius 1 at (0, 0, 5), scaled by 2: the world radius is 2.
    GameObject* go = MakeObject("Ball", nullptr, Vector3f(0, 0, 5));
    go->QueryTransform()->SetLocalScale(Vector3f(2, 2, 2));
    SphereCollider* sphere = Add<SphereCollider>(go);
    sphere->SetRadius(1.0f);
    // A lane hits when its segment comes within 2 plus its own radius of the centre. Sideways with
    // radius 0.1 the limit is 2.1, so 2.05 hits and 2.15 misses. Along z the ball begins at 3:
    // 2.95 + 0.1 reaches it, 2.85 + 0.1 does not. From behind, 7.05 - 0.1 = 6.95 is within its far
    // side at 7. Segments of no length must work too, even with radius 0.
    const struct
    {
        float lane[7]; // start xyz, end xyz, radius
        uint32_t hit;
    } cases[] = {
        {{0, 0, 0, 0, 0, 10, 0.1f}, 1u},         // through the centre
        {{2.05f, 0, 0, 2.05f, 0, 10, 0.1f}, 1u}, // passing by within the radii
        {{2.15f, 0, 0, 2.15f, 0, 10, 0.1f}, 0u}, // passing by beyond them
        {{0, 0, 0, 0, 0, 2.95f, 0.1f}, 1u},      // stops short, its sphere reaches the ball
        {{0, 0, 0, 0, 0, 2.85f, 0.1f}, 0u},      // stops short
        {{0, 0, 5, 0, 0, 5, 0.0f}, 1u},          // at rest inside, no radius
        {{0, 0, 12, 0, 0, 7.05f, 0.1f}, 1u},     // coming back, its sphere reaches the ball
        {{3, 0, 5, 3, 0, 5, 0.5f}, 0u},          // at rest beside it
    };
    PhysXRaycast raycast;
    Component* const colliders[1] = {sphere};
    for (const auto& c : cases)
    {
        // A new zeroed block for each case, so that no mark from the case before can pass for a
        // hit.
        TriggerQueryBlock block{};
        // All four lanes get the same sweep, so the block is full; the check below reads lane 0.
        for (int k = 0; k < 4; ++k)
        {
            block.index[k] = static_cast<uint32_t>(k);
            block.startX[k] = c.lane[0];
            block.startY[k] = c.lane[1];
            block.startZ[k] = c.lane[2];
            block.endX[k] = c.lane[3];
            block.endY[k] = c.lane[4];
            block.endZ[k] = c.lane[5];
            block.radius[k] = c.lane[6];
        }
        raycast.TestParticleTriggers(&block, 1, colliders, 1);
        EXPECT_EQ(block.result[0], c.hit) << c.lane[0] << " " << c.lane[2] << " to " << c.lane[5];
    }
}

// Many systems' update jobs test their particles against one shape at once on four workers (run
// under tsan too): each removes exactly its particles inside the box.
TEST_F(ParticleTriggerTest, UpdateJobsTestTheirShapesConcurrently)
{
    BoxCollider* box = Add<BoxCollider>(MakeObject("Volume"));
    PhysXRaycast raycast;
    const ScopedGlobal<IRaycast*> slot(&SetRaycastInterface, &raycast, GetRaycastInterface());
    ParticleSystemGlobals* g = GetParticleSystemGlobals();
    const ScopedGlobal<float> frame([g](float v) { g->frameDeltaTime = v; }, 1.0f / 30.0f, g->frameDeltaTime);
    // Declared last, so the workers are gone before the frame time and the raycast interface are
    // restored.
    const ScopedJobWorkers jobs(4);
    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::unique_ptr<TriggerSystem>> systems;
        std::vector<bool> inside(64);
        size_t outside = 0;
        for (size_t i = 0; i < inside.size(); ++i)
        {
            // Every third particle is inside: 22 of 64 (0, 3, up to 63), which leaves 42 that must
            // survive.
            inside[i] = i % 3 == 0;
            outside += inside[i] ? 0 : 1;
        }
        for (int i = 0; i < 8; ++i)
        {
            // Held by pointer because a TriggerSystem can be neither copied nor moved, which a
            // growing vector would need.
            systems.push_back(std::make_unique<TriggerSystem>(inside.size()));
            systems.back()->T().collisionShapes[0] = PPtr<Component>(box);
            systems.back()->Place(inside);
        }
        // All jobs are scheduled before the first is waited for, so that they can overlap on the
        // workers and query the one box at the same time.
        for (auto& s : systems)
        {
            ParticleUpdateJobData* d = s->ps->CreateUpdateJobData();
            s->ps->jobPending = true;
            // The job data passes to the job here, so unlike in Test this thread does not destroy
            // it.
            ScheduleJob(s->ps->updateFence, &ParticleSystem::UpdateJob, d);
        }
        for (auto& s : systems)
        {
            // The arrays may be read only after this wait; before it a worker can still be
            // changing them.
            s->ps->SyncJobs(false);
            ASSERT_EQ(s->P().Count(), outside) << "round " << round;
            // Survivors may have moved to other indices, so each is checked by its position and
            // not by its old index. The value 3 is stored exactly and nothing moves the particles,
            // so exact equality holds.
            for (size_t i = 0; i < s->P().Count(); ++i)
                EXPECT_EQ(s->P().position[0][i], 3.0f) << "round " << round << ", a particle inside survived";
        }
    }
}
