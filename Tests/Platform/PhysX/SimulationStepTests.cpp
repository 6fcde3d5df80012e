// The step end to end: resting, bouncing, triggers, contact reports as the filter asks, removal,
// filtering, kinematic targets, sleeping, the completion task and the thread of the events.
#include "Tests/Platform/PhysX/SimulationTestSupport.h"

#include <algorithm>
#include <deque>

namespace
{
using namespace simtest;

// Builds small scenes, steps them and checks poses, velocities, sleep state and recorded events
// against values worked out by hand. Tests add actors through the fixture, advance with step() and
// read what the callbacks stored in the shared events record, which keeps growing until a test
// clears it, so counts depend on where clear() is called. The error count adds up over a test in
// the same way. Tests that bring their own dispatcher replace the fixture's scene and release it
// before that dispatcher leaves scope.
class SimulationStepTest : public SimulationFixture
{
  protected:
    void steps(int count)
    {
        for (int i = 0; i < count; ++i)
            step();
    }
    // Looks on both sides of each record, since a shape may be reported as shape 0 or shape 1.
    // Returns copies, in the order received, of everything recorded since the last events.clear().
    std::vector<ContactRecord> contactsOf(PxShape* shape)
    {
        std::vector<ContactRecord> found;
        for (const ContactRecord& r : events.contacts)
            if (r.shapes[0] == shape || r.shapes[1] == shape)
                found.push_back(r);
        return found;
    }
};

TEST_F(SimulationStepTest, BoxFallingOnStaticBoxComesToRestAndSleeps)
{
    addStaticBox(PxVec3(0, 0, 0), PxVec3(5, 0.5f, 5));
    // The floor's top is at y = 0.5 and the box's half height is 0.5, so it must come to rest with
    // its centre at y = 1.0.
    PxRigidDynamic* box = addDynamic(PxVec3(0.3f, 3, -0.2f), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    steps(100);
    const PxTransform pose = box->getGlobalPose();
    EXPECT_NEAR(pose.p.y, 1.0f, 0.03f);
    EXPECT_NEAR(pose.p.x, 0.3f, 0.05f);
    EXPECT_NEAR(pose.p.z, -0.2f, 0.05f);
    // The absolute value is taken because q and -q are the same rotation. A w of 0.999 allows a
    // tilt of about 5 degrees.
    EXPECT_GT(std::fabs(pose.q.w), 0.999f) << "the box stays flat";
    steps(100);
    EXPECT_TRUE(box->isSleeping());
    // An exact comparison: a sleeping body must have no leftover velocity at all, not merely a
    // small one.
    EXPECT_EQ(box->getLinearVelocity(), PxVec3());
    EXPECT_NEAR(box->getGlobalPose().p.y, 1.0f, 0.03f);
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(SimulationStepTest, TallStackOfBoxesStandsAndSleeps)
{
    // Faces that line up exactly and a small offset between the layers.
    addStaticBox(PxVec3(0, 0, 0), PxVec3(20, 0.5f, 20));
    std::vector<PxRigidDynamic*> boxes;
    // Box i starts at its resting height, 1 + i, so the stack has no fall to absorb. Odd layers
    // are shifted 0.05 in x: box 3 starts at (0.05, 4, 0.1).
    for (int i = 0; i < 8; ++i)
        boxes.push_back(addDynamic(PxVec3(0.05f * static_cast<PxReal>(i % 2), 1.0f + static_cast<PxReal>(i), 0.1f),
                                   PxBoxGeometry(0.5f, 0.5f, 0.5f)));
    steps(300);
    for (int i = 0; i < 8; ++i)
    {
        const PxVec3 p = boxes[i]->getGlobalPose().p;
        EXPECT_NEAR(p.y, 1.0f + static_cast<PxReal>(i), 0.05f) << i;
        EXPECT_NEAR(p.x, 0.05f * static_cast<PxReal>(i % 2), 0.05f) << i;
        EXPECT_NEAR(p.z, 0.1f, 0.05f) << i;
        EXPECT_TRUE(boxes[i]->isSleeping()) << i;
    }
}

TEST_F(SimulationStepTest, TheSameSceneGivesTheSameResultWhereverItsObjectsLive)
{
    // The same actors added in the same order, made once first to last and once last to first (so
    // their addresses run the other way).
    auto run = [&](bool madeBackwards)
    {
        makeScene(&inlineDispatcher);
        addStaticBox(PxVec3(0, 0, 0), PxVec3(20, 0.5f, 20));
        // Sized up front so that each body can be stored at its own index whichever way the loop
        // runs.
        std::vector<PxRigidDynamic*> bodies(12);
        for (int n = 0; n < 12; ++n)
        {
            // Creation order is n, identity is i. Backwards, the first body made is i = 11, a box
            // at (0.6, 4.15, 0.2), the same place it gets in the forward run.
            const int i = madeBackwards ? 11 - n : n;
            const PxVec3 position(0.3f * static_cast<PxReal>(i % 3), 1.0f + 1.05f * static_cast<PxReal>(i / 3),
                                  0.2f * static_cast<PxReal>(i % 2));
            bodies[i] = track(physics->createRigidDynamic(PxTransform(position)));
            if (i % 2)
                bodies[i]->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
            else
                bodies[i]->createShape(PxSphereGeometry(0.5f), *material);
            PxRigidBodyExt::setMassAndUpdateInertia(*bodies[i], 1);
        }
        // Bodies join the scene here, in index order for both runs. Adding them in the creation
        // loop would change the scene's order too, and the test could no longer tell that apart
        // from the effect of addresses.
        for (PxRigidDynamic* body : bodies)
            scene->addActor(*body);
        steps(60);
        std::vector<PxTransform> poses;
        for (PxRigidDynamic* body : bodies)
            poses.push_back(body->getGlobalPose());
        return poses;
    };
    const std::vector<PxTransform> first = run(false), second = run(true);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
    {
        // Compared without a tolerance: a difference in the last bit, such as one from visiting
        // pairs in pointer order, must fail.
        EXPECT_EQ(first[i].p, second[i].p) << i;
        EXPECT_EQ(first[i].q, second[i].q) << i;
    }
}

TEST_F(SimulationStepTest, RestitutionDecidesTheBounce)
{
    // The peaks are heights of the ball's underside above the floor. A drop from height h rebounds
    // to about restitution squared times h, so 3 m gives 3.0 for 1, 0.75 for 0.5 and 0 for 0; each
    // range leaves room around that value.
    struct Case
    {
        PxReal restitution;
        PxReal minPeak, maxPeak;
    };
    for (const Case& c : {Case{1.0f, 2.6f, 3.2f}, Case{0.0f, 0.0f, 0.6f}, Case{0.5f, 0.6f, 1.0f}})
    {
        makeScene(&inlineDispatcher);
        PxMaterial* bouncy = physics->createMaterial(0.5f, 0.5f, c.restitution);
        // Ball and floor share this material, and with the maximum the pair's restitution is
        // exactly the case's value. Multiplying would turn 0.5 into 0.25.
        bouncy->setRestitutionCombineMode(PxCombineMode::eMAX);
        addStaticBox(PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5), bouncy);
        // Falls 3 m onto the floor at y = 0 (its centre at 0.5 when touching).
        PxRigidDynamic* ball = addDynamic(PxVec3(0, 3.5f, 0), PxSphereGeometry(0.5f), bouncy);
        // lowest starts above any height the ball reaches, so the first sample replaces it.
        // peakAfter stays 0 when the ball never rebounds, which satisfies the case with
        // restitution 0.
        PxReal lowest = 10, peakAfter = 0;
        bool bounced = false;
        for (int i = 0; i < 150; ++i)
        {
            // 150 steps of 0.01 s cover 1.5 s. The fall takes about 0.78 s and a full rebound as
            // long again, so the window ends within about 2 cm of the highest possible peak.
            step(1.0f / 100.0f);
            const PxReal y = ball->getGlobalPose().p.y - 0.5f;
            lowest = std::min(lowest, y);
            // Peaks count only after the ball has been seen moving up. Otherwise the 3 m it starts
            // from would be taken for the bounce.
            if (ball->getLinearVelocity().y > 0.5f)
                bounced = true;
            if (bounced)
                peakAfter = std::max(peakAfter, y);
        }
        EXPECT_GT(lowest, -0.05f) << "restitution " << c.restitution;
        EXPECT_GE(peakAfter, c.minPeak) << "restitution " << c.restitution;
        EXPECT_LE(peakAfter, c.maxPeak) << "restitution " << c.restitution;
        // Gives up the test's own reference; the shapes in the scene keep theirs, so the material
        // outlives this call while they use it.
        bouncy->release();
    }
}

TEST_F(SimulationStepTest, TriggerReportsFoundThenLostAsABodyPassesThrough)
{
    PxRigidStatic* trigger = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    PxShape* triggerShape = trigger->createShape(PxBoxGeometry(2, 0.5f, 2), *material,
                                                 PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
    ASSERT_NE(triggerShape, nullptr);
    adopt(trigger);
    PxRigidDynamic* ball = addDynamic(PxVec3(0, 3, 0), PxSphereGeometry(0.25f));
    std::vector<std::pair<PxPairFlag::Enum, PxReal>> seen;
    for (int i = 0; i < 100; ++i)
    {
        // Cleared before each step so that an event is counted once and paired with the height of
        // the step that reported it.
        events.clear();
        step();
        for (const PxTriggerPair& t : events.triggers)
        {
            EXPECT_EQ(t.triggerShape, triggerShape);
            EXPECT_EQ(t.triggerActor, trigger);
            EXPECT_EQ(t.otherActor, ball);
            // No flag is set because both changes come from movement; neither shape was removed.
            EXPECT_EQ(t.flags, 0);
            seen.emplace_back(t.status, ball->getGlobalPose().p.y);
        }
    }
    // The ball of radius 0.25 touches the box of half height 0.5 while its centre is between 0.75
    // and -0.75. Exactly one found and one lost are expected, with nothing for the steps in
    // between.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_LE(seen[0].second, 0.8f);
    EXPECT_EQ(seen[1].first, PxPairFlag::eNOTIFY_TOUCH_LOST);
    // The height is read after the step, so it lies beyond the crossing at -0.75. The ball falls
    // at about 8.6 m/s there, roughly 0.17 m in a step of 1/50 s, hence the lower bound of -1.5
    // below.
    EXPECT_LE(seen[1].second, -0.7f);
    EXPECT_GT(seen[1].second, -1.5f);
}

TEST_F(SimulationStepTest, StaticBodiesDoNotTriggerAStaticTrigger)
{
    PxRigidStatic* trigger = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    trigger->createShape(PxBoxGeometry(2, 2, 2), *material, PxShapeFlag::eTRIGGER_SHAPE);
    adopt(trigger);
    addStaticBox(PxVec3(0, 0, 0), PxVec3(1, 1, 1));
    // A moving trigger does see statics.
    PxRigidDynamic* mover = physics->createRigidDynamic(PxTransform(PxVec3(10, 0, 0)));
    mover->createShape(PxSphereGeometry(0.5f), *material, PxShapeFlag::eTRIGGER_SHAPE);
    // A trigger shape is not held up by contacts, so a plain dynamic body would fall away. As a
    // kinematic it stays at x = 10 until it is given a target.
    mover->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    adopt(mover);
    steps(3);
    // The static box lies wholly inside the static trigger, yet three steps report nothing; the
    // mover is still too far away to touch either.
    EXPECT_TRUE(events.triggers.empty());
    // Pairs are found at the poses a step starts from: the trigger reports once it is there.
    mover->setKinematicTarget(PxTransform(PxVec3(0, 0, 0)));
    // The first step carries the mover to the origin and the second finds the overlap there. One
    // event is expected although the mover now overlaps the static trigger as well: two triggers
    // do not report each other.
    step();
    step();
    ASSERT_EQ(events.triggers.size(), 1u);
    EXPECT_EQ(events.triggers[0].triggerActor, mover);
    EXPECT_EQ(events.triggers[0].otherActor->getType(), PxActorType::eRIGID_STATIC);
}

TEST_F(SimulationStepTest, ATriggerMovedByItsPoseIsSeenAfterItsBodyFellAsleep)
{
    PxRigidStatic* trigger = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    trigger->createShape(PxBoxGeometry(1, 1, 1), *material, PxShapeFlag::eTRIGGER_SHAPE);
    adopt(trigger);
    PxRigidDynamic* mover = addDynamic(PxVec3(10, 0, 0), PxSphereGeometry(0.5f));
    mover->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    // A kinematic without a target has nothing to do and falls asleep. The assertion after this
    // matters, because an awake body would not exercise the case.
    steps(40);
    ASSERT_TRUE(mover->isSleeping());
    // Setting the pose moves the body at once, so one step is enough to find the touch, unlike a
    // kinematic target, which is reached during a step. The second move relies on the same thing
    // to lose it.
    mover->setGlobalPose(PxTransform(PxVec3(0.5f, 0, 0)));
    step();
    ASSERT_EQ(events.triggers.size(), 1u);
    EXPECT_EQ(events.triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    mover->setGlobalPose(PxTransform(PxVec3(10, 0, 0)));
    step();
    ASSERT_EQ(events.triggers.size(), 2u);
    EXPECT_EQ(events.triggers[1].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
}

TEST_F(SimulationStepTest, ContactReportsFollowTheFilterShader)
{
    // The three boxes differ only in the first filter word: 0 gives no reports, 1 gives found, and
    // 3 gives found and persists. They are 3 m apart, so their one contact is with the ground.
    PxRigidStatic* ground = addStaticBox(PxVec3(0, 0, 0), PxVec3(10, 0.5f, 10));
    PxRigidDynamic* quiet = addDynamic(PxVec3(-3, 1.5f, 0), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    PxRigidDynamic* loud = addDynamic(PxVec3(3, 1.5f, 0), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    PxRigidDynamic* chatty = addDynamic(PxVec3(0, 1.5f, 0), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    firstShape(loud)->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    firstShape(chatty)->setSimulationFilterData(PxFilterData(3, 0, 0, 0));
    steps(30);
    EXPECT_TRUE(contactsOf(firstShape(quiet)).empty());

    const auto loudReports = contactsOf(firstShape(loud));
    ASSERT_EQ(loudReports.size(), 1u) << "found only: persists was not asked for";
    const ContactRecord& found = loudReports[0];
    EXPECT_EQ(found.events, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_TRUE(found.flags & PxContactPairFlag::eACTOR_PAIR_HAS_FIRST_TOUCH);
    // Which actor comes first is left open here, so both orders pass; the expected normal below is
    // chosen from the order actually reported.
    EXPECT_TRUE((found.actors[0] == ground && found.actors[1] == loud) ||
                (found.actors[0] == loud && found.actors[1] == ground));
    ASSERT_GE(found.points.size(), 1u);
    EXPECT_LE(found.points.size(), 4u);
    // The normal points from shape 1 towards shape 0.
    const PxReal expectedY = found.shapes[0] == firstShape(loud) ? 1.0f : -1.0f;
    for (const PxContactPairPoint& p : found.points)
    {
        EXPECT_NEAR(p.normal.y, expectedY, 1e-3f);
        // The contact must lie at the ground's top, y = 0.5.
        EXPECT_NEAR(p.position.y, 0.5f, 0.06f);
        EXPECT_LT(p.separation, 0.05f);
    }

    const auto chattyReports = contactsOf(firstShape(chatty));
    // The box falls 0.5 m, about 16 steps of 1/50 s, so of the 30 steps about a dozen are left to
    // report the touch persisting.
    ASSERT_GT(chattyReports.size(), 5u);
    EXPECT_EQ(chattyReports[0].events, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(chattyReports[1].events, PxPairFlag::eNOTIFY_TOUCH_PERSISTS);
    // A resting box carries its weight through the impulses: m * g * dt per step.
    const ContactRecord& resting = chattyReports.back();
    // The impulses in the points mean something only when this flag is set, so it is checked
    // before they are summed. The weight is shared among the points; for 1 kg the sum is 9.81 /
    // 50, about 0.196.
    ASSERT_TRUE(resting.flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES);
    PxReal total = 0;
    for (const PxContactPairPoint& p : resting.points)
        total += std::fabs(p.impulse.y);
    EXPECT_NEAR(total, 9.81f / 50.0f, 0.05f);
}

TEST_F(SimulationStepTest, EachStepsContactReportsComeInTheScenesOrder)
{
    // Six boxes on one floor, the last added landing first: every step's persisting touches are
    // reported floor and box in the order the boxes were added, not the order they came to touch.
    PxRigidStatic* floor = addStaticBox(PxVec3(0, -0.5f, 0), PxVec3(10, 0.5f, 10));
    std::vector<PxRigidDynamic*> boxes;
    for (int i = 0; i < 6; ++i)
    {
        // Box 0 starts at y = 2.5 and box 5 at 0.5, already on the floor, so they land in the
        // reverse of the order they were added. With 1.5 m between centres and boxes 1 m wide they
        // never meet, leaving exactly one pair each.
        boxes.push_back(addDynamic(PxVec3(1.5f * static_cast<PxReal>(i), 0.5f + 0.4f * static_cast<PxReal>(5 - i), 0),
                                   PxBoxGeometry(0.5f, 0.5f, 0.5f)));
        firstShape(boxes.back())->setSimulationFilterData(PxFilterData(3, 0, 0, 0));
        boxes.back()->setSleepThreshold(0); // sleeping pairs report nothing
    }
    // The highest box falls 2 m in about 0.64 s, or 32 steps of 1/50 s, so all six rest before the
    // reports are compared.
    steps(60);
    for (int round = 0; round < 3; ++round)
    {
        events.clear();
        step();
        ASSERT_EQ(events.contacts.size(), boxes.size()) << round;
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            EXPECT_EQ(events.contacts[i].actors[0], floor) << round << " report " << i;
            EXPECT_EQ(events.contacts[i].actors[1], boxes[i]) << round << " report " << i;
        }
    }
}

TEST_F(SimulationStepTest, ABouncingBallReportsEachTouchFoundAndLost)
{
    PxMaterial* bouncy = physics->createMaterial(0.5f, 0.5f, 0.9f);
    bouncy->setRestitutionCombineMode(PxCombineMode::eMAX);
    addStaticBox(PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5), bouncy);
    PxRigidDynamic* ball = addDynamic(PxVec3(0.1f, 2.5f, 0.2f), PxSphereGeometry(0.5f), bouncy);
    firstShape(ball)->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    steps(120);
    std::vector<PxPairFlags> sequence;
    for (const ContactRecord& r : events.contacts)
        sequence.push_back(r.events);
    // The ball falls 2 m in about 0.64 s, and with restitution 0.9 the next flight lasts about
    // 1.15 s. The second touch therefore comes near 1.8 s, inside the 2.4 s of 120 steps, which
    // makes two found and two lost.
    ASSERT_GE(sequence.size(), 4u);
    // A touch must end before the next can begin, so even entries are found and odd ones lost. Two
    // equal entries in a row would mean a dropped or doubled report.
    for (size_t i = 0; i < sequence.size(); ++i)
        EXPECT_EQ(sequence[i], i % 2 ? PxPairFlag::eNOTIFY_TOUCH_LOST : PxPairFlag::eNOTIFY_TOUCH_FOUND) << i;
    bouncy->release();
}

TEST_F(SimulationStepTest, RemovedActorEndsItsTouchWithRemovedFlags)
{
    addStaticBox(PxVec3(0, 0, 0), PxVec3(5, 0.5f, 5));
    // Starts 0.02 above its resting height, so it touches within the five steps and gives a single
    // found report.
    PxRigidDynamic* box = addDynamic(PxVec3(0.2f, 1.02f, 0.1f), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    PxShape* shape = firstShape(box);
    shape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    steps(5);
    ASSERT_EQ(contactsOf(shape).size(), 1u);
    events.clear();
    // The box leaves the scene but is not released, so its shape pointer can still be compared
    // with the one in the report. The loss is delivered by the next step, not by this call.
    scene->removeActor(*box);
    step();
    ASSERT_EQ(events.contacts.size(), 1u);
    const ContactRecord& lost = events.contacts[0];
    EXPECT_EQ(lost.events, PxPairFlag::eNOTIFY_TOUCH_LOST);
    const int side = lost.shapes[0] == shape ? 0 : 1;
    EXPECT_TRUE(lost.flags & (side == 0 ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1));
    EXPECT_TRUE(lost.headerFlags &
                (side == 0 ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1));
    // The touch has ended, so there are no contact points to hand over.
    EXPECT_TRUE(lost.points.empty());
    events.clear();
    step();
    EXPECT_TRUE(events.contacts.empty()) << "the loss is reported once";
    releaseActor(box);
}

TEST_F(SimulationStepTest, RemovedTriggerOtherReportsLostWithItsFlag)
{
    PxRigidStatic* trigger = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    trigger->createShape(PxBoxGeometry(2, 2, 2), *material, PxShapeFlag::eTRIGGER_SHAPE);
    adopt(trigger);
    PxRigidDynamic* ball = addDynamic(PxVec3(0, 0, 0), PxSphereGeometry(0.25f));
    // Without gravity the ball stays inside the trigger, so the loss below can come only from
    // detaching its shape.
    ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    step();
    ASSERT_EQ(events.triggers.size(), 1u);
    events.clear();
    PxShape* ballShape = firstShape(ball);
    // The body stays in the scene and only its shape goes. The trigger must still report the end
    // of the touch, marked as a removal rather than as moving apart.
    ball->detachShape(*ballShape);
    step();
    ASSERT_EQ(events.triggers.size(), 1u);
    EXPECT_EQ(events.triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_EQ(events.triggers[0].flags, PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
}

TEST_F(SimulationStepTest, SuppressedPairsPassThroughUntilTheFilterDataChanges)
{
    PxRigidStatic* ground = addStaticBox(PxVec3(0, 0, 0), PxVec3(5, 0.5f, 5));
    // With 4 in the first word of either shape's data the filter suppresses the pair, so the box
    // falls through the ground's top.
    firstShape(ground)->setSimulationFilterData(PxFilterData(4, 0, 0, 0));
    PxRigidDynamic* box = addDynamic(PxVec3(0, 1.2f, 0), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    steps(12);
    // Resting on the ground would hold the centre at 1.0. Falling freely for 12 steps of 1/50 s
    // from 1.2 takes it to about 0.9.
    EXPECT_LT(box->getGlobalPose().p.y, 0.95f) << "sinks into the ground";
    // Changing the data is all the test does: the overlapping pair must be filtered again without
    // the actors being added anew.
    firstShape(ground)->setSimulationFilterData(PxFilterData(0, 0, 0, 0));
    steps(40);
    EXPECT_NEAR(box->getGlobalPose().p.y, 1.0f, 0.03f) << "pushed back out once the pair collides";
}

TEST_F(SimulationStepTest, KinematicBodyReachesItsTargetAndPushesBodies)
{
    PxRigidDynamic* pusher = addDynamic(PxVec3(-3, 0, 0), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    pusher->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxRigidDynamic* box = addDynamic(PxVec3(0, 0, 0), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    // There is no floor in this scene; without gravity the box stays level with the pusher, which
    // as a kinematic does not fall.
    box->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    const PxTransform target(PxVec3(-2.9f, 0, 0));
    pusher->setKinematicTarget(target);
    PxTransform read;
    ASSERT_TRUE(pusher->getKinematicTarget(read));
    EXPECT_EQ(read.p, target.p);
    step(0.02f);
    EXPECT_EQ(pusher->getGlobalPose().p, target.p);
    // The velocity is derived from the move: 0.1 m in 0.02 s is 5 m/s. Contacts use it to push
    // other bodies.
    EXPECT_NEAR(pusher->getLinearVelocity().x, 5.0f, 1e-3f);
    EXPECT_FALSE(pusher->getKinematicTarget(read)) << "a target lasts one step";
    for (int i = 1; i <= 40; ++i)
    {
        pusher->setKinematicTarget(PxTransform(PxVec3(-2.9f + 0.1f * i, 0, 0)));
        step(0.02f);
    }
    // The last target is -2.9 + 0.1 * 40 = 1.1. The pusher's front face is then at 1.6, so a box
    // kept ahead of it has its centre near 2.1 or beyond; 1.9 leaves room for some overlap.
    EXPECT_NEAR(pusher->getGlobalPose().p.x, 1.1f, 1e-4f);
    EXPECT_GT(box->getGlobalPose().p.x, 1.9f) << "the box was pushed ahead";
}

TEST_F(SimulationStepTest, ForceModesChangeVelocityAsTheyShould)
{
    struct Case
    {
        PxForceMode::Enum mode;
        PxReal expected; // velocity after one step of 0.1 s with a push of 10 on a 2 kg body
    };
    // For a push of 10 on 2 kg over 0.1 s: force gives 10 / 2 * 0.1 = 0.5, acceleration 10 * 0.1 =
    // 1, impulse 10 / 2 = 5, and velocity change 10 as it is.
    for (const Case& c : {Case{PxForceMode::eFORCE, 0.5f}, Case{PxForceMode::eACCELERATION, 1.0f},
                          Case{PxForceMode::eIMPULSE, 5.0f}, Case{PxForceMode::eVELOCITY_CHANGE, 10.0f}})
    {
        PxRigidDynamic* body = addDynamic(PxVec3(0, 50, 0), PxSphereGeometry(0.5f), nullptr, 2.0f);
        body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        // Any damping would take a little off the velocity each step and break the comparison at
        // 1e-4.
        body->setLinearDamping(0);
        body->addForce(PxVec3(10, 0, 0), c.mode);
        step(0.1f);
        EXPECT_NEAR(body->getLinearVelocity().x, c.expected, 1e-4f) << c.mode;
        step(0.1f);
        EXPECT_NEAR(body->getLinearVelocity().x, c.expected, 1e-4f) << "forces last one step, mode " << c.mode;
        // The next case puts its body in the same place, so this one has to go first or the two
        // would collide.
        releaseActor(body);
    }
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(SimulationStepTest, TorqueSpinsABodyAndForceAtAPointDoesBoth)
{
    PxRigidDynamic* body = addDynamic(PxVec3(0, 50, 0), PxBoxGeometry(0.5f, 0.5f, 0.5f), nullptr, 6.0f);
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    body->setAngularDamping(0);
    // Inertia of a 6 kg unit cube: 6 / 6 = 1 about each axis.
    EXPECT_NEAR(body->getMassSpaceInertiaTensor().x, 1.0f, 1e-4f);
    body->addTorque(PxVec3(0, 2, 0), PxForceMode::eIMPULSE);
    step(0.01f);
    EXPECT_NEAR(body->getAngularVelocity().y, 2.0f, 1e-4f);
    // Clears the spin from the first half so that the next result comes from the off-centre push
    // alone.
    body->setAngularVelocity(PxVec3());
    // The arm from the centre is (1, 0, 0). Its cross product with (0, 0, 6) is (0, -6, 0), which
    // with inertia 1 gives -6 rad/s about Y, and 6 / 6 gives 1 m/s along Z.
    PxRigidBodyExt::addForceAtPos(*body, PxVec3(0, 0, 6), PxVec3(1, 50, 0), PxForceMode::eIMPULSE);
    step(0.01f);
    EXPECT_NEAR(body->getLinearVelocity().z, 1.0f, 1e-4f);
    EXPECT_NEAR(body->getAngularVelocity().y, -6.0f, 1e-3f);
}

TEST_F(SimulationStepTest, ForcesAtLocalPointsFollowTheBodysTurn)
{
    // A unit-inertia cube turned a quarter about Y: its local X is world -Z, its local Z world X.
    struct Case
    {
        bool localForce;
        PxVec3 linear, angular;
    };
    // The world arm is (0, 0, -1). A world push along Z runs through the centre and gives no spin.
    // A local push along Z becomes (6, 0, 0) in the world, and the arm's cross product with it is
    // (0, -6, 0).
    for (const Case& c : {Case{false, PxVec3(0, 0, 1), PxVec3(0, 0, 0)}, Case{true, PxVec3(1, 0, 0), PxVec3(0, -6, 0)}})
    {
        PxRigidDynamic* body = addDynamic(PxVec3(0, 50, 0), PxBoxGeometry(0.5f, 0.5f, 0.5f), nullptr, 6.0f);
        body->setGlobalPose(PxTransform(PxVec3(0, 50, 0), PxQuat(1.5707963f, PxVec3(0, 1, 0))));
        body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        body->setAngularDamping(0);
        // A push along Z at local point (1, 0, 0), which lies at world (0, 50, -1).
        if (c.localForce)
            PxRigidBodyExt::addLocalForceAtLocalPos(*body, PxVec3(0, 0, 6), PxVec3(1, 0, 0), PxForceMode::eIMPULSE);
        else
            PxRigidBodyExt::addForceAtLocalPos(*body, PxVec3(0, 0, 6), PxVec3(1, 0, 0), PxForceMode::eIMPULSE);
        step(0.01f);
        EXPECT_NEAR((body->getLinearVelocity() - c.linear).magnitude(), 0, 1e-3f) << c.localForce;
        EXPECT_NEAR((body->getAngularVelocity() - c.angular).magnitude(), 0, 1e-2f) << c.localForce;
        releaseActor(body);
    }
}

TEST_F(SimulationStepTest, BadForcesAndVelocitiesAreRefusedWithAnError)
{
    PxRigidDynamic* body = addDynamic(PxVec3(0, 5, 0), PxSphereGeometry(0.5f));
    const PxReal nan = std::nanf("");
    body->addForce(PxVec3(nan, 0, 0));
    body->addTorque(PxVec3(0, INFINITY, 0));
    body->setLinearVelocity(PxVec3(0, nan, 0));
    body->setAngularVelocity(PxVec3(INFINITY, 0, 0));
    // One error for each of the four calls: a NaN or an infinity in a single component is enough
    // to refuse the whole vector.
    EXPECT_EQ(errors.count(), 4u);
    PxRigidDynamic* kinematic = addDynamic(PxVec3(3, 5, 0), PxSphereGeometry(0.5f));
    kinematic->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    kinematic->addForce(PxVec3(1, 0, 0));
    PxRigidDynamic* outside = track(physics->createRigidDynamic(PxTransform(PxVec3(0))));
    outside->addForce(PxVec3(1, 0, 0));
    outside->setKinematicTarget(PxTransform(PxVec3(0)));
    // Three more errors: a force on a kinematic, then a force and a kinematic target on a body
    // that is in no scene.
    EXPECT_EQ(errors.count(), 7u);
    step();
    // Had one bad value been stored, this step would have spread it from the velocity into the
    // pose.
    EXPECT_TRUE(body->getLinearVelocity().isFinite());
    EXPECT_TRUE(body->getGlobalPose().isFinite());
    EXPECT_EQ(kinematic->getGlobalPose().p, PxVec3(3, 5, 0));
    releaseActor(outside);
}

TEST_F(SimulationStepTest, DampingSlowsABody)
{
    PxRigidDynamic* body = addDynamic(PxVec3(0, 50, 0), PxSphereGeometry(0.5f));
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    body->setLinearDamping(1.0f);
    body->setLinearVelocity(PxVec3(10, 0, 0));
    steps(50);
    EXPECT_LT(body->getLinearVelocity().x, 4.0f);
    // Damping of 1 per second over 50 steps of 1/50 s leaves 10 / e, about 3.7. Scaling by 0.98
    // each step gives about 3.6, so both ways of computing it fit the bounds.
    EXPECT_GT(body->getLinearVelocity().x, 3.0f); // about e^-1
}

TEST_F(SimulationStepTest, SleepersWakeWhenTouchedOrAskedAndReportIt)
{
    addStaticBox(PxVec3(0, 0, 0), PxVec3(5, 0.5f, 5));
    PxRigidDynamic* sleeper = addDynamic(PxVec3(0, 1.0f, 0), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    sleeper->setActorFlag(PxActorFlag::eSEND_SLEEP_NOTIFIES, true);
    steps(60);
    ASSERT_TRUE(sleeper->isSleeping());
    // Going to sleep is reported once, on the change, not for every step spent asleep.
    EXPECT_EQ(std::count(events.slept.begin(), events.slept.end(), sleeper), 1);

    // Asked: a sleeping body does not move, wakeUp and forces bring it back.
    sleeper->putToSleep();
    steps(2);
    EXPECT_NEAR(sleeper->getGlobalPose().p.y, 1.0f, 0.03f);
    // Adding a force wakes the body at once, before any step. On 1 kg, 400 for one step of 1/50 s
    // gives about 8 m/s upwards.
    sleeper->addForce(PxVec3(0, 400, 0));
    EXPECT_FALSE(sleeper->isSleeping());
    step();
    EXPECT_GT(sleeper->getLinearVelocity().y, 1.0f);
    // The throw keeps the box in the air for about 1.6 s, so 150 steps leave time to land, settle
    // and fall asleep again.
    steps(150);
    ASSERT_TRUE(sleeper->isSleeping());

    // Touched: a box dropped on it wakes it.
    events.clear();
    addDynamic(PxVec3(0, 3, 0), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    bool woke = false;
    // Stops at the first step that finds the body awake, so the count of wake events below covers
    // a single waking. The dropped box has 1 m to fall, about 23 steps of 1/50 s.
    for (int i = 0; i < 60 && !woke; ++i)
    {
        step();
        woke = !sleeper->isSleeping();
    }
    EXPECT_TRUE(woke);
    EXPECT_EQ(std::count(events.woken.begin(), events.woken.end(), sleeper), 1);
}

TEST_F(SimulationStepTest, CompletionRunsOnceAndEventsArriveOnTheFetchingThread)
{
    // The dispatcher is a local that the scene uses through a pointer, so the scene has to be
    // released before this goes out of scope.
    ThreadDispatcher dispatcher(3);
    makeScene(&dispatcher);
    PxRigidStatic* trigger = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    trigger->createShape(PxBoxGeometry(1, 1, 1), *material, PxShapeFlag::eTRIGGER_SHAPE);
    adopt(trigger);
    // Starts inside the trigger, so the first step has an event to deliver and the list of threads
    // cannot be empty.
    addDynamic(PxVec3(0, 0, 0), PxSphereGeometry(0.25f));
    for (int i = 0; i < 10; ++i)
    {
        completion.runs = 0;
        step();
        EXPECT_EQ(completion.runs, 1);
    }
    // More than one task per step on average, which shows that work really went through the
    // dispatcher.
    EXPECT_GT(dispatcher.submitted.load(), 10);
    ASSERT_FALSE(events.threads.empty());
    // Worker threads may do the simulating, but callbacks must run on the thread that calls
    // fetchResults, here the test's own.
    for (std::thread::id id : events.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    releaseScene(); // before the dispatcher goes
}

// Holds submitted tasks until the host thread runs them, as an engine without worker threads does
// while it waits for the completion task.
class SimPendingDispatcher final : public PxCpuDispatcher
{
  public:
    // Only queues the task; nothing runs until runOne is called. The queue has no lock, so
    // submitting and running must stay on one thread.
    void submitTask(PxBaseTask& task) override { m_Pending.push_back(&task); }
    PxU32 getWorkerCount() const override { return 1; }
    // Runs the oldest task and returns false when none is waiting, which lets a caller tell a
    // stalled step from one in progress.
    bool runOne()
    {
        if (m_Pending.empty())
            return false;
        PxBaseTask* task = m_Pending.front();
        // Taken off the queue before it runs, because running or releasing a task can submit
        // further tasks to this same queue.
        m_Pending.pop_front();
        task->run();
        // Releasing after the run drops the reference held on the task's continuation; without it
        // the following tasks, and in the end the completion, would never be submitted.
        task->release();
        return true;
    }

  private:
    std::deque<PxBaseTask*> m_Pending;
};

TEST_F(SimulationStepTest, AHostRunningPendingJobsWhileItWaitsFinishesTheStep)
{
    SimPendingDispatcher dispatcher;
    makeScene(&dispatcher);
    addStaticBox(PxVec3(0, 0, 0), PxVec3(5, 0.5f, 5));
    PxRigidDynamic* box = addDynamic(PxVec3(0.2f, 1.5f, 0.1f), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    for (int i = 0; i < 50; ++i)
    {
        completion.runs = 0;
        completion.start(*scene);
        scene->simulate(0.02f, &completion);
        // Gives up the reference the test took in start(). From here the completion waits only for
        // the step's own work.
        completion.removeReference();
        // Nothing has run yet, as the dispatcher just holds the tasks, so the calls that do not
        // block must all report an unfinished step.
        EXPECT_FALSE(completion.done());
        EXPECT_FALSE(scene->checkResults(false));
        EXPECT_FALSE(scene->fetchResults(false)) << "nothing to fetch before the work ran";
        int jobs = 0;
        while (!completion.done())
        {
            // An empty queue before completion would mean the step waits for something no one will
            // run; the assertion ends the test instead of looping forever.
            ASSERT_TRUE(dispatcher.runOne()) << "the step waits on nothing but its own tasks";
            ++jobs;
        }
        EXPECT_GE(jobs, 3);
        // No task may be left over once the completion has run, or it would spill into the next
        // step.
        EXPECT_FALSE(dispatcher.runOne());
        ASSERT_TRUE(scene->fetchResults(false));
        EXPECT_EQ(completion.runs, 1);
    }
    EXPECT_NEAR(box->getGlobalPose().p.y, 1.0f, 0.03f);
    releaseScene();
}

TEST_F(SimulationStepTest, SimulateRefusesBadCallsAndFetchWithoutStep)
{
    EXPECT_FALSE(scene->fetchResults(true)) << "nothing was started";
    completion.start(*scene);
    scene->simulate(-1.0f, &completion);
    EXPECT_EQ(errors.count(), 1u);
    // The refused call kept no reference, so dropping the test's own is enough to run the
    // completion.
    completion.removeReference();
    EXPECT_EQ(completion.runs, 1) << "a refused step leaves the completion to its owner";
    EXPECT_FALSE(scene->fetchResults(true));

    addDynamic(PxVec3(0, 5, 0), PxSphereGeometry(0.5f));
    completion.start(*scene);
    scene->simulate(0.02f, &completion);
    // Refused because a step is already under way. The first step must be unharmed by it: its
    // results are still fetched below.
    scene->simulate(0.02f, nullptr);
    EXPECT_EQ(errors.count(), 2u) << "a second simulate before fetchResults";
    completion.removeReference();
    completion.wait();
    EXPECT_TRUE(scene->checkResults(false));
    EXPECT_TRUE(scene->fetchResults(false));
    // The counter is not reset in this test: one run from the refused step and one from the real
    // step.
    EXPECT_EQ(completion.runs, 2);
}

TEST_F(SimulationStepTest, FiftyBodiesOnThreeThreadsForTwoHundredSteps)
{
    ThreadDispatcher dispatcher(3);
    makeScene(&dispatcher);
    addStaticBox(PxVec3(0, 0, 0), PxVec3(20, 0.5f, 20));
    PxRigidStatic* trigger = physics->createRigidStatic(PxTransform(PxVec3(0, 3, 0)));
    trigger->createShape(PxBoxGeometry(20, 1, 20), *material, PxShapeFlag::eTRIGGER_SHAPE);
    adopt(trigger);
    std::vector<PxRigidDynamic*> bodies;
    for (int i = 0; i < 50; ++i)
    {
        // Ten layers of five, 1.2 m apart. Body 49 starts at (2.2, 12.8, 0.3); the lowest layer
        // starts at y = 2, inside the trigger, which spans y = 2 to 4.
        const PxVec3 position(static_cast<PxReal>(i % 5) * 1.1f - 2.2f, 2.0f + static_cast<PxReal>(i / 5) * 1.2f,
                              static_cast<PxReal>(i % 3) * 0.3f);
        bodies.push_back(i % 2 ? addDynamic(position, PxBoxGeometry(0.5f, 0.5f, 0.5f))
                               : addDynamic(position, PxSphereGeometry(0.5f)));
        // Every fourth body asks for found and persisting reports and the others for none, so both
        // kinds of pair are handled in the same steps.
        firstShape(bodies.back())->setSimulationFilterData(PxFilterData(i % 4 == 0 ? 3u : 0u, 0, 0, 0));
    }
    for (int i = 0; i < 200; ++i)
    {
        completion.runs = 0;
        step();
        ASSERT_EQ(completion.runs, 1);
    }
    for (PxRigidDynamic* body : bodies)
    {
        EXPECT_TRUE(body->getGlobalPose().isValid());
        // A body lying on the floor has its centre near y = 1.0 or higher, so one below 0.3 has
        // sunk through the top at 0.5.
        EXPECT_GT(body->getGlobalPose().p.y, 0.3f) << "nothing fell through the floor";
    }
    EXPECT_FALSE(events.contacts.empty());
    EXPECT_FALSE(events.triggers.empty());
    releaseScene(); // before the dispatcher goes
}
} // namespace
