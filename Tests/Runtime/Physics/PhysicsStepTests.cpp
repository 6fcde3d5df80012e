// The fixed step's bookkeeping, the filter shader and the kit's reports turned into records.
#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Platform/PhysX/PxScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Physics/PhysicsSimulation.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"

#include <cstdint>

namespace
{
using PhysicsStep = PhysicsManagerTest;

// Carries the two scene flags into a manager through its reading code: WriteLayout turns this
// struct into bytes and a type tree, and ReadTolerant reads them into the real object. The type
// string and the field names are what tie the two together, so they must stay equal to the
// manager's own.
struct FlagsLayout
{
    // The defaults match the shared scene (no adaptive force, PCM on, flags 516), so a test
    // changes only the flag it is about.
    bool adaptive = false;
    bool pcm = true;
    static const char* GetTypeString() { return "PhysicsManager"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(adaptive, "m_EnableAdaptiveForce");
        t.Transfer(pcm, "m_EnablePCM");
    }
};

// Words 1 and 3 stay zero. In the job worker test below they carry the two halves of a collider's
// address, so zero here means that no collider is named and only layers and type bits decide.
physx::PxFilterData StepFilter(uint32_t word0, uint32_t word2)
{
    return physx::PxFilterData(word0, 0, word2, 0);
}

// Calls the shader directly with hand-made filter words. In word 0 the low bits hold the layer and
// the bits from 0x400 up ask for reports; word 2 holds the type and detection bits.
TEST_F(PhysicsStep, TheFilterShaderDropsIgnoredPairsAndAsksForTheRightReports)
{
    // The shader gets no constant block (null, size 0) in the calls below, so it has to find this
    // layer setting through the installed manager.
    manager->IgnoreLayerCollision(8, 9, true);
    constexpr physx::PxFilterObjectAttributes kTrigger = physx::PxFilterObjectFlag::eTRIGGER;
    struct Case
    {
        const char* what;
        physx::PxFilterData a, b;
        physx::PxFilterObjectAttributes attributesA;
        physx::PxFilterFlags result;
        physx::PxPairFlags pairFlags; // when kept
    };
    // Report bits move down by eight: 0x21C00 >> 8 = 0x21C, and with the plain 0x401 the pair gets
    // 0x61D. The trigger case lacks the 0x1 that the plain pair has. The continuous cases add
    // 0x800, giving 0xC01: bit 4 alone does so against a static shape but not against a dynamic
    // one, where 0xC is needed.
    const Case cases[] = {
        {"plain pair", StepFilter(0, 2), StepFilter(0, 1), 0, physx::PxFilterFlag::eDEFAULT, 0x401},
        {"ignored layers", StepFilter(8, 2), StepFilter(9, 1), 0, physx::PxFilterFlag::eSUPPRESS, 0},
        {"collisions off", StepFilter(0, 2 | 0x10), StepFilter(0, 1), 0, physx::PxFilterFlag::eSUPPRESS, 0},
        {"trigger", StepFilter(0, 2), StepFilter(0, 1), kTrigger, physx::PxFilterFlag::eDEFAULT, 0x414},
        {"stay reports", StepFilter(0x21C00, 2), StepFilter(0, 1), 0, physx::PxFilterFlag::eDEFAULT, 0x401 | 0x21C},
        {"enter reports on the other", StepFilter(1, 2), StepFilter(0x21400 | 2, 2), 0, physx::PxFilterFlag::eDEFAULT,
         0x401 | 0x214},
        {"continuous against static", StepFilter(0, 2 | 4), StepFilter(0, 1), 0, physx::PxFilterFlag::eDEFAULT, 0xC01},
        {"continuous dynamic against dynamic", StepFilter(0, 2 | 0xC), StepFilter(0, 2), 0,
         physx::PxFilterFlag::eDEFAULT, 0xC01},
        {"continuous against dynamic", StepFilter(0, 2 | 4), StepFilter(0, 2), 0, physx::PxFilterFlag::eDEFAULT, 0x401},
    };
    for (const Case& c : cases)
    {
        // The kit may present a pair in either order, so each case must give the same answer both
        // ways. The attributes travel with shape a when the arguments are swapped.
        for (bool swapped : {false, true})
        {
            // A recognisable start value: a suppressed pair must leave it untouched, while a kept
            // pair must overwrite it completely rather than OR bits into it.
            physx::PxPairFlags flags = 0xBEEF;
            const physx::PxFilterFlags result =
                swapped ? SimulationFilterShader(0, c.b, c.attributesA, c.a, flags, nullptr, 0)
                        : SimulationFilterShader(c.attributesA, c.a, 0, c.b, flags, nullptr, 0);
            EXPECT_EQ(result, c.result) << c.what << (swapped ? " (swapped)" : "");
            EXPECT_EQ(flags, c.result == physx::PxFilterFlag::eSUPPRESS ? 0xBEEF : c.pairFlags)
                << c.what << (swapped ? " (swapped)" : "");
        }
    }
    // A layer number past 31 in a filter word is reported and not treated as ignored.
    ConsoleCapture capture;
    physx::PxPairFlags flags = 0;
    EXPECT_EQ(SimulationFilterShader(0, StepFilter(40, 2), 0, StepFilter(0, 1), flags, nullptr, 0),
              physx::PxFilterFlag::eDEFAULT);
    EXPECT_TRUE(capture.Contains("layer numbers must be between 0 and 31"));
}

// Queued warnings are drained by Simulate even when there is nothing to step. The list links nodes
// inside the ColliderWarning objects, which stay owned by the test.
TEST_F(PhysicsStep, ASceneWithoutBodiesIsNotSteppedButQueuedWarningsAreLoggedOnce)
{
    ColliderWarning warning;
    warning.message = "Something about a collider.";
    ColliderWarning error;
    error.message = "A worse thing.";
    error.kind = 0;
    manager->QueueColliderWarning(warning.node);
    manager->QueueColliderWarning(warning.node); // linked once
    // Both messages have to come out of the same Simulate call, although their kinds are set
    // differently.
    manager->QueueColliderWarning(error.node);
    {
        ConsoleCapture capture;
        manager->Simulate(0.02f);
        EXPECT_EQ(capture.Count("Something about a collider."), 1u) << capture.Text();
        EXPECT_EQ(capture.Count("A worse thing."), 1u);
    }
    // Logging also unlinks the node, which is what allows it to be queued again below and lets the
    // local object go out of scope.
    EXPECT_FALSE(warning.node.IsLinked());
    {
        // Queued again: the same text is not logged a second time.
        ConsoleCapture capture;
        // Linking works a second time, but the log remembers the text, so the node is drained
        // without any output.
        manager->QueueColliderWarning(warning.node);
        manager->Simulate(0.02f);
        EXPECT_FALSE(capture.Contains("Something about a collider."));
    }
    // The history outlives this test; without clearing it, the same texts would stay silent later
    // on.
    ClearLogMessageOnceHistory();
    EXPECT_TRUE(manager->GetCollisionRecords().empty());
    EXPECT_TRUE(manager->GetTriggerRecords().empty());
}

// There are 64 lists, for depths 0 to 63. Depth 70 therefore ends up in list 63, together with a
// warning.
TEST_F(PhysicsStep, BodiesAreOrderedByDepthAndTooDeepOnesShareTheLastList)
{
    // Bare nodes without bodies are enough, since the test looks only at how they are linked.
    PhysicsListNode<Rigidbody> parent, child, deep;
    manager->SetBodyDepth(0, parent);
    manager->SetBodyDepth(1, child);
    EXPECT_EQ(manager->GetBodyDepthList(0).head.next, &parent);
    EXPECT_EQ(manager->GetBodyDepthList(1).head.next, &child);
    {
        ConsoleCapture capture;
        manager->SetBodyDepth(70, deep);
        EXPECT_TRUE(capture.Contains(
            "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    }
    EXPECT_EQ(manager->GetBodyDepthList(63).head.next, &deep);
    // A new depth moves the node; newer nodes go to the head.
    manager->SetBodyDepth(1, parent);
    // The node must leave list 0 when it enters list 1, as it has a single pair of links. List 1
    // then reads parent, child: the later arrival comes first.
    EXPECT_TRUE(manager->GetBodyDepthList(0).IsEmpty());
    EXPECT_EQ(manager->GetBodyDepthList(1).head.next, &parent);
    EXPECT_EQ(parent.next, &child);
    // Releasing the manager unlinks the nodes; they stay with their owners.
    DestroySingleObject(manager);
    // Cleared so that nothing afterwards, the fixture included, uses the destroyed object.
    manager = nullptr;
    // One node from list 1 and one from the last list, so the release has to go through the lists
    // up to the end. A node left linked would point into freed memory.
    EXPECT_FALSE(parent.IsLinked());
    EXPECT_FALSE(deep.IsLinked());
}

// Two unloads with different outcomes: the first finds an actor and keeps the scene, the second
// finds the scene empty and rebuilds it from the manager's stored values.
TEST_F(PhysicsStep, UnloadingALevelRebuildsAnEmptySceneWithTheStoredFlags)
{
    FlagsLayout layout;
    // Both flags are the opposite of those of the current scene, so a rebuild is visible as 4 + 16
    // = 20 instead of 516.
    layout.adaptive = true;
    layout.pcm = false;
    TypeTree tree;
    const PhysicsBytes bytes = WriteLayout(layout, "PhysicsManager", tree);
    ReadTolerant(*manager, tree, bytes);
    manager->SetGravity(Vector3f(0, -2, 0));

    PhysicsSDK& sdk = GetPhysicsSDK();
    // An actor in the scene keeps it.
    physx::PxRigidStatic* ground = sdk.physics->createRigidStatic(physx::PxTransform());
    sdk.scene->addActor(*ground);
    physx::PxScene* before = sdk.scene;
    manager->OnLevelUnloaded();
    EXPECT_EQ(sdk.scene, before);
    // The address alone would not prove much, as a new scene could land in the memory of the old
    // one. The old flags show that no rebuild took place, and also that reading the new values did
    // not touch the scene.
    EXPECT_EQ(sdk.scene->getFlags(), 516u);
    // Releasing the actor also takes it out of the scene, which leaves the scene empty for the
    // second unload.
    ground->release();

    manager->OnLevelUnloaded();
    ASSERT_NE(sdk.scene, nullptr);
    EXPECT_EQ(sdk.scene->getFlags(), 20u); // adaptive force, no PCM
    // A new scene knows nothing of the manager. Unless the rebuild connects it again, contact and
    // trigger events would no longer arrive, and gravity would not be the manager's either.
    EXPECT_EQ(sdk.scene->getSimulationEventCallback(), manager);
    EXPECT_EQ(sdk.scene->getGravity(), physx::PxVec3(0, -2, 0));
    EXPECT_EQ(sdk.scene->m_FilterShader, &SimulationFilterShader);

    // Puts back the usual flags for the tests that follow, as the scene outlives this one.
    ReleasePhysicsScene();
    CreatePhysicsScene(false, true);
}

// Goes through the global callback instead of calling the manager, so it covers the registration
// and the lookup of the installed manager. With PCM off and adaptive force off only the base value
// 4 is left.
TEST_F(PhysicsStep, TheLevelUnloadCallbackReachesTheInstalledManager)
{
    FlagsLayout layout;
    layout.pcm = false;
    TypeTree tree;
    const PhysicsBytes bytes = WriteLayout(layout, "PhysicsManager", tree);
    ReadTolerant(*manager, tree, bytes);
    GetGlobalCallbacks().objectsUnloaded.Invoke();
    EXPECT_EQ(GetPhysicsSDK().scene->getFlags(), 4u);
    ReleasePhysicsScene();
    CreatePhysicsScene(false, true);
}

TEST_F(PhysicsStep, TheStepsDoNothingWithoutAManagerOrBeforeAStepIsDue)
{
    // A fixed clock, so that only the missing manager keeps the fixed step from running; a queued
    // collider warning shows whether a step ran (every step logs and unlinks it).
    auto* time =
        static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    loose.push_back(time);
    // Installs the clock for the whole test, while the guard for the missing manager below covers
    // just its own block. The manager is therefore back as soon as that block ends.
    const ScopedManager clock(kTimeManager, time);
    ColliderWarning warning;
    warning.message = "Queued before the step.";
    manager->QueueColliderWarning(warning.node);
    {
        ConsoleCapture console;
        const ScopedManager none(kPhysicsManager, nullptr);
        PhysicsRestoreInterpolatedPosesStep();
        PhysicsFixedUpdateStep();
        PhysicsInterpolationStep();
        EXPECT_TRUE(console.Text().empty()) << console.Text();
    }
    EXPECT_TRUE(warning.node.IsLinked()) << "no step ran without a manager";
    {
        // With the manager, the steps that are not the fixed step still leave the scene alone.
        ConsoleCapture console;
        // These two run before the fixed step on purpose: once that has drained the queue, a
        // linked node could no longer show that they did nothing.
        PhysicsInterpolationStep();
        PhysicsRestoreInterpolatedPosesStep();
        EXPECT_TRUE(warning.node.IsLinked());
        // The fixed step is what runs a step.
        PhysicsFixedUpdateStep();
        EXPECT_TRUE(console.Contains("Queued before the step."));
    }
    EXPECT_FALSE(warning.node.IsLinked());
    ClearLogMessageOnceHistory();
}

// Feeds hand-built reports to onContact. The actors are in no scene, so no simulation step can add
// records of its own.
TEST_F(PhysicsStep, ContactReportsBecomeCollisionRecordsWithImpulseAndRelativeVelocity)
{
    physx::PxPhysics& physics = *GetPhysicsSDK().physics;
    physx::PxRigidDynamic* a = physics.createRigidDynamic(physx::PxTransform());
    physx::PxRigidStatic* b = physics.createRigidStatic(physx::PxTransform());
    physx::PxShape* shapeA = a->createShape(physx::PxSphereGeometry(1), *GetDefaultKitMaterial());
    physx::PxShape* shapeB = b->createShape(physx::PxBoxGeometry(1, 1, 1), *GetDefaultKitMaterial());
    // The second argument asks the kit not to wake the body; only the stored velocity matters
    // here.
    a->setLinearVelocity(physx::PxVec3(0, -3, 0), false);

    physx::PxContactPairPoint points[2];
    points[0].position = physx::PxVec3(1, 0, 0);
    points[0].normal = physx::PxVec3(0, 1, 0);
    points[0].separation = -0.01f;
    points[0].impulse = physx::PxVec3(0, 2, 0);
    points[1].position = physx::PxVec3(-1, 0, 0);
    points[1].normal = physx::PxVec3(0, 1, 0);
    points[1].impulse = physx::PxVec3(0, 1, 0);
    physx::PxContactPair pairs[2];
    pairs[0].shapes[0] = shapeA;
    pairs[0].shapes[1] = shapeB;
    pairs[0].contactCount = 2;
    pairs[0].points = points;
    pairs[0].flags = physx::PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
    pairs[0].events = physx::PxPairFlag::eNOTIFY_TOUCH_FOUND;
    // The copy has the same shapes, points and events, so only the flags assigned next can be the
    // reason it is dropped.
    pairs[1] = pairs[0];
    pairs[1].flags = physx::PxContactPairFlag::eREMOVED_SHAPE_1; // dropped
    physx::PxContactPairHeader header;
    header.actors[0] = a;
    header.actors[1] = b;
    manager->onContact(header, pairs, 2);
    ASSERT_EQ(manager->GetCollisionRecords().size(), 1u);
    // A reference into the manager's list: it is read before the next onContact and must not be
    // used once ProcessReports has emptied the list.
    const Collision& record = manager->GetCollisionRecords()[0];
    EXPECT_EQ(record.events, physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    ASSERT_EQ(record.contacts.size(), 2u);
    EXPECT_EQ(record.contacts[0].point.x, 1.0f);
    EXPECT_EQ(record.contacts[0].normal.y, 1.0f);
    EXPECT_FLOAT_EQ(record.contacts[0].separation, -0.01f);
    // The impulses of all points are added up: 2 + 1 = 3.
    EXPECT_FLOAT_EQ(record.impulse.y, 3.0f);
    // First actor minus second: -3 - 0 = -3. The opposite order would give +3.
    EXPECT_FLOAT_EQ(record.relativeVelocity.y, -3.0f); // the static side counts as still

    // A header naming a removed actor, or no pairs, adds nothing.
    header.flags = physx::PxContactPairHeaderFlag::eREMOVED_ACTOR_1;
    // Passes the good pair alone, so the header flag is the only reason for adding nothing. The
    // next call clears that flag, which leaves the count of zero as the only reason.
    manager->onContact(header, pairs, 1);
    header.flags = 0;
    manager->onContact(header, pairs, 0);
    EXPECT_EQ(manager->GetCollisionRecords().size(), 1u);

    // The reports empty the list (nobody receives: the shapes have no colliders).
    manager->ProcessReports();
    EXPECT_TRUE(manager->GetCollisionRecords().empty());
    // Released after the reports have run, as the records were made from the shapes of these
    // actors.
    a->release();
    b->release();
}

// The first pair has a removed shape and is unknown to the maps, so it is dropped; the second
// becomes a record without colliders.
TEST_F(PhysicsStep, TriggerEventsOfRemovedShapesOnlyReportPairsTheMapsKnow)
{
    physx::PxTriggerPair pairs[2];
    pairs[0].status = physx::PxPairFlag::eNOTIFY_TOUCH_LOST;
    pairs[0].flags = physx::PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
    // Made-up addresses that can only serve as lookup keys. A removed shape may already be freed,
    // so the code must not dereference it, and doing so here would crash.
    pairs[0].triggerShape = reinterpret_cast<physx::PxShape*>(0x100);
    pairs[0].otherShape = reinterpret_cast<physx::PxShape*>(0x200);
    pairs[1].status = physx::PxPairFlag::eNOTIFY_TOUCH_FOUND;
    manager->onTrigger(pairs, 2);
    ASSERT_EQ(manager->GetTriggerRecords().size(), 1u);
    // The status tells which of the two pairs was kept: found belongs to the second, lost to the
    // first.
    EXPECT_EQ(manager->GetTriggerRecords()[0].status, physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(manager->GetTriggerRecords()[0].trigger, nullptr);
    // Records without colliders are skipped by the reports and the list empties.
    manager->ProcessReports();
    EXPECT_TRUE(manager->GetTriggerRecords().empty());
    EXPECT_TRUE(manager->GetStayingTriggerPairs().empty());
    EXPECT_TRUE(manager->GetQuietTriggerPairs().empty());
}
// Each Simulate call must return only when its step is complete, because the bodies are read and
// released right after the last one.
TEST_F(PhysicsStep, StressStepsOnTheJobWorkersWaitForTheirCompletion)
{
    // The kit's tasks run as engine jobs; the main thread helps until the step's completion task ran.
    CreateJobSystem();
    physx::PxPhysics& physics = *GetPhysicsSDK().physics;
    physx::PxScene& scene = *GetPhysicsSDK().scene;
    std::vector<physx::PxRigidDynamic*> bodies;
    for (int i = 0; i < 24; ++i)
    {
        // Centres are 2 apart and the radius is 0.5, so neighbours start with a gap of 1.
        physx::PxRigidDynamic* body = physics.createRigidDynamic(physx::PxTransform(physx::PxVec3(0, 2.0f * i, 0)));
        physx::PxShape* shape = body->createShape(physx::PxSphereGeometry(0.5f), *GetDefaultKitMaterial());
        // Word 2 gets the value 2, the one the dynamic side has in the filter shader cases.
        shape->setSimulationFilterData(physx::PxFilterData(0, 0, 2, 0));
        scene.addActor(*body);
        bodies.push_back(body);
    }
    for (int step = 0; step < 200; ++step)
        manager->Simulate(0.02f);
    for (physx::PxRigidDynamic* body : bodies)
    {
        EXPECT_TRUE(body->getGlobalPose().isFinite());
        body->release();
    }
    DestroyJobSystem();
}

// Neighbouring spheres overlap from the start, which gives the filter shader pairs to decide on
// while the workers run.
TEST_F(PhysicsStep, StressTheFilterShaderReadsLayersAndIgnoredPairsOnTheJobWorkers)
{
    // The scene's filter shader runs in the broad phase on the workers: it reads the manager's layer
    // matrix and the colliders' ignore sets named by the filter words.
    CreateJobSystem();
    Collider* colliders[2];
    for (Collider*& collider : colliders)
        collider =
            static_cast<Collider*>(Object::Produce(TypeOf<BoxCollider>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Set in both directions, so the other collider is found whichever shape of the pair the kit
    // passes first.
    colliders[0]->SetIgnoreCollision(*colliders[1], true);
    colliders[1]->SetIgnoreCollision(*colliders[0], true);
    // Written before the first step, while no worker is reading the matrix.
    manager->IgnoreLayerCollision(1, 2, true);
    physx::PxPhysics& physics = *GetPhysicsSDK().physics;
    physx::PxScene& scene = *GetPhysicsSDK().scene;
    std::vector<physx::PxRigidDynamic*> bodies;
    for (int i = 0; i < 24; ++i)
    {
        // Neighbours are 0.6 apart in height and at most 0.2 sideways, less than the diameter of
        // 1, so they overlap. Spheres two places apart differ by 1.2 in height and do not.
        physx::PxRigidDynamic* body =
            physics.createRigidDynamic(physx::PxTransform(physx::PxVec3(0.1f * (i % 3), 0.6f * i, 0)));
        physx::PxShape* shape = body->createShape(physx::PxSphereGeometry(0.5f), *GetDefaultKitMaterial());
        // Neighbours get different colliders, which ignore each other. Layers repeat every three
        // bodies, so bodies 0 and 1 (layers 0 and 1) are ignored through their colliders alone,
        // while 1 and 2 (layers 1 and 2) are ignored by the layer matrix as well.
        const uint64_t address = reinterpret_cast<uintptr_t>(colliders[i % 2]);
        // The address is split over two 32-bit words: 0x00007F1234567890 becomes 0x34567890 in
        // word 1 and 0x00007F12 in word 3. Word 0 combines the layer with the stay report bits.
        shape->setSimulationFilterData(physx::PxFilterData(static_cast<uint32_t>(i % 3) | 0x21C00u,
                                                           static_cast<uint32_t>(address), 2,
                                                           static_cast<uint32_t>(address >> 32)));
        scene.addActor(*body);
        bodies.push_back(body);
    }
    for (int step = 0; step < 200; ++step)
    {
        manager->Simulate(0.02f);
        // Empties the records after every step, so they do not pile up over 200 steps.
        manager->ProcessReports();
    }
    for (physx::PxRigidDynamic* body : bodies)
    {
        EXPECT_TRUE(body->getGlobalPose().isFinite());
        body->release();
    }
    // The filter words hold raw collider addresses that keep nothing alive, so the colliders may
    // go only after the steps are over and the bodies are released.
    for (Collider* collider : colliders)
        DestroySingleObject(collider);
    DestroyJobSystem();
}
} // namespace
