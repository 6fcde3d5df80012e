// Scenes a puzzle game builds, at the physics module's settings: stacks and pyramids that must
// stand, a small box on a wide floor box that must never fall in, the same scene giving the same
// poses bit for bit, and actors released in any combination while a step runs.
#include "Tests/Platform/PhysX/SimulationTestSupport.h"

#include <bit>
#include <cstring>
#include <random>

namespace
{
using namespace simtest;

// The height of the lowest corner of a unit box.
PxReal LowestCorner(const PxTransform& pose)
{
    PxReal lowest = PX_MAX_F32;
    for (int corner = 0; corner < 8; ++corner)
        lowest = std::min(
            lowest,
            pose.transform(PxVec3(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f)).y);
    return lowest;
}

class SimulationStabilityTest : public SimulationFixture
{
  protected:
    // A body as the module makes one: its solver counts, sleep threshold and contact offset.
    PxRigidDynamic* addModuleBox(const PxTransform& pose, const PxVec3& half = PxVec3(0.5f))
    {
        PxRigidDynamic* actor = physics->createRigidDynamic(pose);
        actor->createShape(PxBoxGeometry(half), *material)->setContactOffset(0.01f);
        PxRigidBodyExt::setMassAndUpdateInertia(*actor, 1.0f);
        actor->setSolverIterationCounts(6, 1);
        actor->setSleepThreshold(0.005f);
        return adopt(actor);
    }
    PxRigidStatic* addFloor(const PxVec3& half = PxVec3(20, 0.5f, 20))
    {
        PxRigidStatic* floor = addStaticBox(PxVec3(0, -half.y, 0), half);
        firstShape(floor)->setContactOffset(0.01f);
        return floor;
    }
    void moduleScene()
    {
        makeScene(&inlineDispatcher);
        scene->setBounceThresholdVelocity(2.0f);
    }
    void steps(int count)
    {
        for (int i = 0; i < count; ++i)
            step();
    }
};

TEST_F(SimulationStabilityTest, StacksAndPyramidsStandTenSecondsAndFallAsleep)
{
    struct Case
    {
        const char* name;
        std::vector<PxVec3> centres;
    };
    std::vector<Case> cases(2);
    cases[0].name = "aligned stack of 10";
    for (int i = 0; i < 10; ++i)
        cases[0].centres.emplace_back(0, 0.5f + static_cast<PxReal>(i), 0);
    cases[1].name = "pyramid of 55";
    for (int row = 0; row < 10; ++row)
        for (int i = 0; i < 10 - row; ++i)
            cases[1].centres.emplace_back(static_cast<PxReal>(i) - 0.5f * static_cast<PxReal>(9 - row),
                                          0.5f + static_cast<PxReal>(row), 0);
    for (const Case& c : cases)
    {
        moduleScene();
        addFloor();
        std::vector<PxRigidDynamic*> boxes;
        for (const PxVec3& centre : c.centres)
            boxes.push_back(addModuleBox(PxTransform(centre)));
        steps(500);
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            const PxTransform pose = boxes[i]->getGlobalPose();
            // Settling sinks each layer a little into the one below it.
            EXPECT_LT((pose.p - c.centres[i]).magnitude(), 0.05f) << c.name << " box " << i;
            EXPECT_GT(std::fabs(pose.q.w), 0.9995f) << c.name << " box " << i;
            EXPECT_TRUE(boxes[i]->isSleeping()) << c.name << " box " << i;
        }
        EXPECT_EQ(errors.count(), 0u) << c.name;
    }
}

TEST_F(SimulationStabilityTest, ABoxSunkIntoAWideFloorBoxAlwaysTouchesIt)
{
    // Queries: every tilt and depth reports the contact, pushing the box out upwards.
    const PxBoxGeometry floor(20, 0.5f, 20), box(0.5f, 0.5f, 0.5f);
    const PxTransform floorPose(PxVec3(0, -0.5f, 0));
    std::mt19937 random(35);
    std::uniform_real_distribution<PxReal> unit(-1, 1), sink(0.0001f, 0.02f), place(-2, 2);
    int missed = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const PxQuat tilt =
            PxQuat(unit(random), unit(random), unit(random), 1 + std::fabs(unit(random))).getNormalized();
        // The lowest corner `sink` below the floor's top.
        const PxReal depth = sink(random);
        const PxTransform pose(PxVec3(place(random), -LowestCorner(PxTransform(tilt)) - depth, place(random)), tilt);
        PxVec3 direction;
        PxReal found = 0;
        if (!PxGeometryQuery::computePenetration(direction, found, box, pose, floor, floorPose) ||
            std::fabs(found - depth) > 1e-4f || direction.y < 0.99f)
            ++missed;
        if (!PxGeometryQuery::overlap(box, pose, floor, floorPose))
            ++missed;
    }
    EXPECT_EQ(missed, 0);

    // Steps: tilted boxes dropped onto it and a stack of two all come to rest on top.
    moduleScene();
    addFloor();
    std::vector<PxRigidDynamic*> boxes;
    for (int i = 0; i < 30; ++i)
    {
        const PxQuat tilt = PxQuat(unit(random), unit(random), unit(random), 2).getNormalized();
        boxes.push_back(
            addModuleBox(PxTransform(PxVec3(place(random) * 4, 0.9f + 0.01f * i, place(random) * 4), tilt)));
    }
    PxRigidDynamic* bottom = addModuleBox(PxTransform(PxVec3(12, 0.5f, 12)));
    PxRigidDynamic* top = addModuleBox(PxTransform(PxVec3(12, 1.5f, 12)));
    for (int i = 0; i < 250; ++i)
    {
        step();
        for (PxRigidDynamic* b : boxes)
            ASSERT_GT(b->getGlobalPose().p.y, 0.45f) << "step " << i;
        ASSERT_NEAR(bottom->getGlobalPose().p.y, 0.5f, 0.02f) << "step " << i;
        ASSERT_NEAR(top->getGlobalPose().p.y, 1.5f, 0.02f) << "step " << i;
    }
}

// The same 20,000 kinds of sinking in steps: boxes start sunk into the floor at random tilts and
// depths, 400 to a scene. A box tipping onto a corner dips up to about 2 cm further; one whose
// contact is lost falls 6 cm in the 5 steps.
TEST_F(SimulationStabilityTest, TwentyThousandBoxesSunkIntoAWideFloorAreHeldUpInSteps)
{
    std::mt19937 random(36);
    std::uniform_real_distribution<PxReal> unit(-1, 1), sink(0.0001f, 0.02f);
    int sank = 0;
    for (int round = 0; round < 50; ++round)
    {
        moduleScene();
        addFloor();
        std::vector<std::pair<PxRigidDynamic*, PxReal>> boxes; // box, starting depth
        for (int x = 0; x < 20; ++x)
            for (int z = 0; z < 20; ++z)
            {
                const PxQuat tilt =
                    PxQuat(unit(random), unit(random), unit(random), 1 + std::fabs(unit(random))).getNormalized();
                const PxReal depth = sink(random);
                PxTransform pose(PxVec3(-19 + 2.0f * static_cast<PxReal>(x), 0, -19 + 2.0f * static_cast<PxReal>(z)),
                                 tilt);
                pose.p.y = -LowestCorner(pose) - depth;
                boxes.emplace_back(addModuleBox(pose), depth);
            }
        steps(5);
        for (const auto& [box, depth] : boxes)
            if (LowestCorner(box->getGlobalPose()) < -depth - 0.025f)
                ++sank;
    }
    EXPECT_EQ(sank, 0);
}

TEST_F(SimulationStabilityTest, TheSameSceneTwiceGivesTheSamePosesBitForBit)
{
    auto run = [&]
    {
        moduleScene();
        addFloor();
        std::vector<PxRigidDynamic*> bodies;
        std::mt19937 random(7);
        std::uniform_real_distribution<PxReal> unit(-1, 1);
        for (int i = 0; i < 40; ++i)
        {
            const PxQuat tilt = PxQuat(unit(random), unit(random), unit(random), 2).getNormalized();
            bodies.push_back(addModuleBox(PxTransform(PxVec3(unit(random), 1 + 1.1f * i, unit(random)), tilt),
                                          PxVec3(0.3f, 0.2f, 0.4f)));
        }
        PxRigidDynamic* ball = addDynamic(PxVec3(0.2f, 60, 0), PxSphereGeometry(0.5f));
        bodies.push_back(ball);
        steps(150);
        std::vector<PxTransform> poses;
        for (PxRigidDynamic* body : bodies)
            poses.push_back(body->getGlobalPose());
        releaseScene();
        return poses;
    };
    const std::vector<PxTransform> first = run(), second = run();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(PxTransform)), 0);
}

TEST_F(SimulationStabilityTest, ReleasingAnyActorsDuringAStepEndsTheirPairsSafely)
{
    // A floor box, two boxes stacked on it, a ball against them and a trigger around it all: every
    // subset of the five is released between simulate and fetchResults.
    for (unsigned mask = 1; mask < 32; ++mask)
    {
        moduleScene();
        std::vector<PxRigidActor*> five;
        five.push_back(addFloor(PxVec3(5, 0.5f, 5)));
        five.push_back(addModuleBox(PxTransform(PxVec3(0, 0.5f, 0))));
        five.push_back(addModuleBox(PxTransform(PxVec3(0, 1.5f, 0))));
        five.push_back(addDynamic(PxVec3(1.0f, 0.5f, 0), PxSphereGeometry(0.5f)));
        PxRigidStatic* trigger = physics->createRigidStatic(PxTransform(PxVec3(0, 1, 0)));
        trigger->createShape(PxBoxGeometry(3, 3, 3), *material, PxShapeFlag::eTRIGGER_SHAPE);
        five.push_back(adopt(trigger));
        for (PxRigidActor* actor : five)
            firstShape(actor)->setSimulationFilterData(PxFilterData(1, 0, 0, 0)); // contacts reported
        steps(10);
        events.clear();
        completion.start(*scene);
        scene->simulate(1.0f / 50.0f, &completion);
        completion.removeReference();
        std::vector<PxShape*> released;
        for (unsigned i = 0; i < five.size(); ++i)
            if (mask & (1u << i))
            {
                released.push_back(firstShape(five[i]));
                releaseActor(five[i]);
            }
        completion.wait();
        ASSERT_TRUE(scene->fetchResults(true));
        EXPECT_EQ(errors.count(), static_cast<size_t>(std::popcount(mask))) << mask;
        errors.messages.clear();
        // Pairs with a released shape end with its removed flag; no report names it otherwise.
        for (const ContactRecord& r : events.contacts)
            for (int side = 0; side < 2; ++side)
                if (std::find(released.begin(), released.end(), r.shapes[side]) != released.end())
                {
                    EXPECT_TRUE(r.events & PxPairFlag::eNOTIFY_TOUCH_LOST) << mask;
                    EXPECT_TRUE(r.flags &
                                (side == 0 ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1))
                        << mask;
                }
        steps(5);
        EXPECT_EQ(errors.count(), 0u) << mask;
    }
}
} // namespace
