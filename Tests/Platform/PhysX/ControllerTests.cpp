// Character controllers: descriptor checks, the manager's bookkeeping, and moves through a scene
// (ground, walls, steps, slopes, hit reports, query and controller filters). Moves need the exact
// sweeps of the geometry routines and skip while those answer nothing.
#include "Platform/PhysX/PxController.h"
#include "Platform/PhysX/PxGeometryQuery.h"
#include "Tests/Platform/PhysX/KitTestSupport.h"
#include "Tests/Platform/PhysX/SimulationTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace physx;

namespace
{
// Probes the sweep routine with a case whose answer is known. The capsule lies along x with radius
// 0.5 at y = 5, so its lowest point is at 4.5, and the box's top is at y = 0: the distance must be
// 4.5. Both a false result and another distance count as no answer.
bool ControllerSweepsAnswer()
{
    PxSweepHit hit;
    return PxGeometryQuery::sweep(PxVec3(0, -1, 0), 10, PxCapsuleGeometry(0.5f, 0.5f), PxTransform(PxVec3(0, 5, 0)),
                                  PxBoxGeometry(5, 0.5f, 5), PxTransform(PxVec3(0, -0.5f, 0)), hit) &&
           std::fabs(hit.distance - 4.5f) < 1e-3f;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body,
// ahead of the first move. Inside a helper it would leave the helper and let the test run on. The
// caller supplies the closing semicolon.
#define TARVO_REQUIRE_CONTROLLER_SWEEPS()                                                                              \
    if (!ControllerSweepsAnswer())                                                                                     \
    GTEST_SKIP() << "needs the geometry routines' sweeps"

// Keeps copies of the hits so a test can look at them after move has returned. The lists grow over
// successive moves; a test that counts the hits of one later move must clear them first. Obstacle
// hits are dropped.
struct RecordingHitReport : PxUserControllerHitReport
{
    std::vector<PxControllerShapeHit> shapeHits;
    std::vector<PxControllersHit> controllerHits;
    void onShapeHit(const PxControllerShapeHit& hit) override { shapeHits.push_back(hit); }
    void onControllerHit(const PxControllersHit& hit) override { controllerHits.push_back(hit); }
    void onObstacleHit(const PxControllerObstacleHit&) override {}
};

// Ignores shapes whose query word 0 has any of the given bits.
struct LayerQueryFilter : PxQueryFilterCallback
{
    // With 0 the mask matches no shape, so the pre-filter lets everything block.
    PxU32 ignoredBits = 0;
    int postCalls = 0;
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxHitFlags&) override
    {
        return (shape->getQueryFilterData().word0 & ignoredBits) ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override
    {
        // Counted so a test can tell that the post-filter stage ran at all; the answer itself is
        // the same for any hit.
        ++postCalls;
        return PxQueryHitType::eBLOCK;
    }
};

struct ControllerPairFilter : PxControllerFilterCallback
{
    // The answer given for any pair of controllers; a test may change it between moves, as the
    // filters hold a pointer to this object.
    bool collide = true;
    int calls = 0;
    bool filter(const PxController&, const PxController&) override
    {
        ++calls;
        return collide;
    }
};

// A capsule of radius 0.5 and cylinder height 1 standing on the ground (top at y = 0): its centre
// rests at 1 plus the skin.
constexpr PxReal kSkin = 0.05f;
constexpr PxReal kStandY = 1.0f + kSkin;

// Gives each test a scene with a ground box, a controller manager and one shared hit report. Tests
// add boxes through AddBox and controllers through Create, then move them and read the position
// with At and the hits from the report.
class ControllerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        scene = kit.CreateScene();
        manager = PxCreateControllerManager(*scene);
        // Half height 0.5 around a centre at y = -0.5 puts the top face at y = 0, the level all
        // the heights in these tests are counted from.
        ground = AddBox(PxVec3(50, 0.5f, 50), PxTransform(PxVec3(0, -0.5f, 0)));
    }
    void TearDown() override
    {
        // The manager goes first, since its controllers have actors in the scene. It is null here
        // when a test has already released it.
        if (manager)
            manager->release();
        scene->release();
        // The scene is released before the static actors that were added to it; this list is what
        // keeps them reachable until then.
        for (PxRigidStatic* actor : statics)
            actor->release();
    }

    // Returns the shape rather than the actor, because hit reports name the shape and tests
    // compare against it. The actor is remembered in statics for TearDown to release.
    PxShape* AddBox(const PxVec3& half, const PxTransform& pose)
    {
        PxRigidStatic* actor = kit.physics->createRigidStatic(pose);
        PxShape* shape = actor->createShape(PxBoxGeometry(half), *kit.material);
        scene->addActor(*actor);
        statics.push_back(actor);
        return shape;
    }

    // Builds a valid descriptor that the validation test then breaks one field at a time. It is
    // const yet hands out a non-const pointer to the report, which is why that member is mutable.
    PxCapsuleControllerDesc Desc(const PxVec3& centre = PxVec3(0, kStandY, 0)) const
    {
        PxCapsuleControllerDesc desc;
        desc.position = PxExtendedVec3(centre.x, centre.y, centre.z);
        desc.radius = 0.5f;
        desc.height = 1.0f;
        desc.contactOffset = kSkin;
        desc.stepOffset = 0.5f;
        // The limit is given as the cosine of the steepest angle, not the angle: 45 degrees gives
        // about 0.707, and a steeper slope has a smaller cosine.
        desc.slopeLimit = std::cos(45.0f * 3.14159265f / 180.0f);
        desc.material = kit.material;
        desc.reportCallback = &report;
        return desc;
    }

    // The cast holds because Desc describes a capsule, so the manager's controller is a capsule
    // controller. A null result stays null through the cast.
    PxCapsuleController* Create(const PxVec3& centre = PxVec3(0, kStandY, 0))
    {
        return static_cast<PxCapsuleController*>(manager->createController(Desc(centre)));
    }

    // Narrows the double-precision position to floats, which is enough near the origin; the test
    // of far positions reads getPosition directly.
    static PxVec3 At(const PxController& controller) { return toVec3(controller.getPosition()); }

    // Declared first and so destroyed last: the physics objects and the error log outlive the
    // other members.
    kittest::KitScope kit;
    PxScene* scene = nullptr;
    PxControllerManager* manager = nullptr;
    PxShape* ground = nullptr;
    std::vector<PxRigidStatic*> statics;
    mutable RecordingHitReport report;
    PxControllerFilters filters;
};

// Each row changes one field of the valid descriptor. isValid and createController must agree on
// the outcome, and a refusal must log exactly one error.
TEST_F(ControllerTest, DescriptorValidationFollowsEveryRule)
{
    struct Case
    {
        const char* name;
        std::function<void(PxCapsuleControllerDesc&)> change;
        bool valid;
    };
    // Several limits are tried from both sides. The step offset, for one, may reach height + 2 *
    // radius = 1 + 2 * 0.5 = 2, so 2.0 is accepted and 2.01 is refused.
    const Case cases[] = {
        {"defaults of the test", [](PxCapsuleControllerDesc&) {}, true},
        {"scale coefficient below 0", [](PxCapsuleControllerDesc& d) { d.scaleCoeff = -0.1f; }, false},
        {"scale coefficient 0", [](PxCapsuleControllerDesc& d) { d.scaleCoeff = 0; }, true},
        {"volume growth below 1", [](PxCapsuleControllerDesc& d) { d.volumeGrowth = 0.99f; }, false},
        {"volume growth 1", [](PxCapsuleControllerDesc& d) { d.volumeGrowth = 1; }, true},
        {"density below 0", [](PxCapsuleControllerDesc& d) { d.density = -1; }, false},
        {"slope limit below 0", [](PxCapsuleControllerDesc& d) { d.slopeLimit = -0.01f; }, false},
        {"slope limit 0", [](PxCapsuleControllerDesc& d) { d.slopeLimit = 0; }, true},
        {"step offset below 0", [](PxCapsuleControllerDesc& d) { d.stepOffset = -0.01f; }, false},
        {"contact offset 0", [](PxCapsuleControllerDesc& d) { d.contactOffset = 0; }, false},
        {"no material", [](PxCapsuleControllerDesc& d) { d.material = nullptr; }, false},
        {"radius 0", [](PxCapsuleControllerDesc& d) { d.radius = 0; }, false},
        {"height 0", [](PxCapsuleControllerDesc& d) { d.height = 0; }, false},
        {"step offset at height + 2 radius", [](PxCapsuleControllerDesc& d) { d.stepOffset = 2.0f; }, true},
        {"step offset above height + 2 radius", [](PxCapsuleControllerDesc& d) { d.stepOffset = 2.01f; }, false},
        {"non-finite position", [](PxCapsuleControllerDesc& d) { d.position.x = NAN; }, false},
    };
    for (const Case& c : cases)
    {
        PxCapsuleControllerDesc desc = Desc();
        c.change(desc);
        EXPECT_EQ(desc.isValid(), c.valid) << c.name;
        // Empties the error log, so the count below covers this row's createController call alone.
        kit.errors.Take();
        PxController* controller = manager->createController(desc);
        EXPECT_EQ(controller != nullptr, c.valid) << c.name;
        EXPECT_EQ(kit.errors.Count(), c.valid ? 0u : 1u) << c.name;
        if (controller)
            controller->release();
    }
    // Accepted rows released their controller and refused rows must not have left one behind in
    // the manager.
    EXPECT_EQ(manager->getNbControllers(), 0u);
}

// Follows one controller through its life: the actor it creates, resizing, positioning, a refused
// move and release, and finally the manager releasing what is left.
TEST_F(ControllerTest, ControllerOwnsAnUprightKinematicCapsuleInTheScene)
{
    PxCapsuleController* controller = Create(PxVec3(1, 2, 3));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(manager->getNbControllers(), 1u);
    EXPECT_EQ(manager->getController(0), controller);
    PxRigidDynamic* actor = controller->getActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->getScene(), scene);
    EXPECT_TRUE(actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC);
    ASSERT_EQ(actor->getNbShapes(), 1u);
    PxShape* shape = nullptr;
    actor->getShapes(&shape, 1);
    PxCapsuleGeometry capsule;
    ASSERT_TRUE(shape->getCapsuleGeometry(capsule));
    EXPECT_FLOAT_EQ(capsule.radius, 0.5f);
    // The descriptor gives the full cylinder height of 1, the geometry stores half of it.
    EXPECT_FLOAT_EQ(capsule.halfHeight, 0.5f);
    // The capsule's axis points up in the world.
    const PxVec3 axis = shape->getGlobalPose().q.rotate(PxVec3(1, 0, 0));
    // A PhysX capsule extends along its local x axis, so rotating (1, 0, 0) by the pose gives its
    // world axis; y = 1 means upright.
    EXPECT_NEAR(axis.y, 1.0f, 1e-5f);
    EXPECT_NEAR(shape->getGlobalPose().p.z, 3.0f, 1e-6f);

    // Resizing changes the shape already in the scene, so the shape pointer taken above stays in
    // use. The geometry is a copy and has to be fetched again.
    EXPECT_TRUE(controller->setRadius(0.25f));
    EXPECT_TRUE(controller->setHeight(3.0f));
    ASSERT_TRUE(shape->getCapsuleGeometry(capsule));
    EXPECT_FLOAT_EQ(capsule.radius, 0.25f);
    EXPECT_FLOAT_EQ(capsule.halfHeight, 1.5f);
    // A refused size leaves the old one in place: the radius is still 0.25 afterwards.
    EXPECT_FALSE(controller->setRadius(0));
    EXPECT_FALSE(controller->setHeight(NAN));
    EXPECT_FLOAT_EQ(controller->getRadius(), 0.25f);

    // Far from the origin the position keeps double precision.
    EXPECT_TRUE(controller->setPosition(PxExtendedVec3(1e7 + 0.25, 2, 0)));
    // Near 1e7 neighbouring floats are 1 apart, so the 0.25 would be lost if the position passed
    // through a float anywhere.
    EXPECT_DOUBLE_EQ(controller->getPosition().x, 1e7 + 0.25);
    EXPECT_FALSE(controller->setPosition(PxExtendedVec3(INFINITY, 0, 0)));
    EXPECT_TRUE(controller->setFootPosition(PxExtendedVec3(0, 0, 0)));
    // The centre lies above the foot by half the height, the radius and the skin: 1.5 + 0.25 +
    // 0.05 = 1.8, using the sizes set above.
    EXPECT_NEAR(controller->getPosition().y, 1.5 + 0.25 + kSkin, 1e-6);

    // A displacement that is not finite moves nothing.
    kit.errors.Take();
    const PxExtendedVec3 before = controller->getPosition();
    // The move is refused as a whole: no collision flags, one logged error and an unchanged
    // position.
    EXPECT_EQ(controller->move(PxVec3(NAN, 0, 0), 0.001f, 0.02f, filters), 0);
    EXPECT_EQ(kit.errors.Count(), 1u);
    EXPECT_DOUBLE_EQ(controller->getPosition().x, before.x);

    controller->release();
    // Releasing the controller takes it off the manager's list and its actor out of the scene.
    EXPECT_EQ(manager->getNbControllers(), 0u);
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
    // The manager releases the controllers it still has.
    Create();
    Create(PxVec3(5, kStandY, 0));
    manager->release();
    // Cleared so that TearDown does not release the manager a second time.
    manager = nullptr;
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
}

TEST_F(ControllerTest, FallsOntoTheGroundAndReportsIt)
{
    TARVO_REQUIRE_CONTROLLER_SWEEPS();
    PxController* controller = Create(PxVec3(0, 3, 0));
    // From y = 3 a fall of 1 ends at 2, still clear of the standing height of 1.05, so there is
    // neither a flag nor a report.
    EXPECT_EQ(controller->move(PxVec3(0, -1, 0), 0.001f, 0.02f, filters), 0);
    EXPECT_NEAR(At(*controller).y, 2.0f, 1e-4f);
    EXPECT_TRUE(report.shapeHits.empty());

    // Asks for far more than the 0.95 or so that is left, so the ground has to cut the move short.
    const PxControllerCollisionFlags flags = controller->move(PxVec3(0, -5, 0), 0.001f, 0.02f, filters);
    EXPECT_EQ(flags, PxControllerCollisionFlag::eCOLLISION_DOWN);
    EXPECT_NEAR(At(*controller).y, kStandY, 0.02f);
    ASSERT_EQ(report.shapeHits.size(), 1u);
    const PxControllerShapeHit& hit = report.shapeHits[0];
    EXPECT_EQ(hit.shape, ground);
    EXPECT_EQ(hit.actor, ground->getActor());
    EXPECT_EQ(hit.controller, controller);
    // The reported point lies on the ground's surface at y = 0, not at the bottom of the capsule,
    // which hovers a skin above it.
    EXPECT_NEAR(hit.worldPos.y, 0.0, 1e-3);
    EXPECT_NEAR(hit.worldNormal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.dir.y, -1.0f, 1e-6f);
    // The report carries the length that was asked for, 5, not the shorter way actually travelled.
    EXPECT_FLOAT_EQ(hit.length, 5.0f);

    // Standing: walking keeps it on the ground.
    report.shapeHits.clear();
    // The small downward part is what presses the capsule on the ground and yields the down flag;
    // it must not hold back the sideways part.
    EXPECT_EQ(controller->move(PxVec3(1, -0.1f, 0), 0.001f, 0.02f, filters),
              PxControllerCollisionFlag::eCOLLISION_DOWN);
    EXPECT_NEAR(At(*controller).x, 1.0f, 1e-3f);
    EXPECT_NEAR(At(*controller).y, kStandY, 0.02f);
}

TEST_F(ControllerTest, WallStopsTheSideMoveAndTheCapsuleSlidesAlongIt)
{
    TARVO_REQUIRE_CONTROLLER_SWEEPS();
    PxShape* wall = AddBox(PxVec3(0.5f, 5, 50), PxTransform(PxVec3(3, 5, 0)));
    PxController* controller = Create();
    // One diagonal move meets two surfaces: the ground through its downward part and the wall
    // through its x part, while the z part stays free for sliding.
    const PxControllerCollisionFlags flags = controller->move(PxVec3(5, -0.1f, 2), 0.001f, 0.02f, filters);
    EXPECT_TRUE(flags & PxControllerCollisionFlag::eCOLLISION_SIDES);
    EXPECT_TRUE(flags & PxControllerCollisionFlag::eCOLLISION_DOWN);
    const PxVec3 at = At(*controller);
    // The wall's near face is at x = 3 - 0.5 = 2.5. Less the radius of 0.5 and the skin of 0.05,
    // the centre should stop near 1.95.
    EXPECT_LE(at.x, 2.0f);
    EXPECT_GT(at.x, 1.8f);
    EXPECT_GT(at.z, 1.0f) << "slides along the wall";
    EXPECT_NEAR(at.y, kStandY, 0.02f);
    bool wallReported = false;
    // The ground may be reported by the same move, so the wall's hits are picked out by shape.
    for (const PxControllerShapeHit& hit : report.shapeHits)
        if (hit.shape == wall)
        {
            wallReported = true;
            // The normal points out of the wall towards the capsule, against the direction of
            // travel.
            EXPECT_NEAR(hit.worldNormal.x, -1.0f, 1e-3f);
        }
    EXPECT_TRUE(wallReported);
}

TEST_F(ControllerTest, CeilingStopsARiseWithTheUpFlag)
{
    TARVO_REQUIRE_CONTROLLER_SWEEPS();
    // Ceiling underside at y = 3: the capsule's top (centre + 1) stops a skin below it.
    PxShape* ceiling = AddBox(PxVec3(5, 0.5f, 5), PxTransform(PxVec3(0, 3.5f, 0)));
    PxController* controller = Create();
    const PxControllerCollisionFlags flags = controller->move(PxVec3(0, 3, 0), 0.001f, 0.02f, filters);
    // Equality, not a bit test: a pure rise must not also report the ground it started from.
    EXPECT_EQ(flags, PxControllerCollisionFlag::eCOLLISION_UP);
    // The underside at 3, less the capsule's upper half of 1 and the skin of 0.05, gives 1.95.
    EXPECT_NEAR(At(*controller).y, 2.0f - kSkin, 0.02f);
    ASSERT_EQ(report.shapeHits.size(), 1u);
    EXPECT_EQ(report.shapeHits[0].shape, ceiling);
    EXPECT_NEAR(report.shapeHits[0].worldNormal.y, -1.0f, 1e-3f);
}

TEST_F(ControllerTest, ClimbsStepsUpToTheStepOffsetOnly)
{
    TARVO_REQUIRE_CONTROLLER_SWEEPS();
    // Low step (0.3) on one side, high step (0.8) on the other; the step offset is 0.5.
    AddBox(PxVec3(2, 0.15f, 10), PxTransform(PxVec3(3, 0.15f, 0)));
    // This step spans x = -5 to -1 and its top is at 0.8, above the step offset.
    AddBox(PxVec3(2, 0.4f, 10), PxTransform(PxVec3(-3, 0.4f, 0)));
    PxController* up = Create();
    up->move(PxVec3(3, -0.2f, 0), 0.001f, 0.02f, filters);
    EXPECT_NEAR(At(*up).x, 3.0f, 1e-3f);
    // The lower step's top is at 0.3, so the centre stands at 0.3 + 1.05 = 1.35.
    EXPECT_NEAR(At(*up).y, 0.3f + kStandY, 0.02f);

    // Placed at z = 5, well away from the first controller, so the two cannot get in each other's
    // way.
    PxController* blocked = Create(PxVec3(0, kStandY, 5));
    const PxControllerCollisionFlags flags = blocked->move(PxVec3(-3, -0.2f, 0), 0.001f, 0.02f, filters);
    EXPECT_TRUE(flags & PxControllerCollisionFlag::eCOLLISION_SIDES);
    // The high step's face is at x = -1. Radius and skin keep the centre near -1 + 0.55 = -0.45,
    // and it must not have been lifted either.
    EXPECT_GT(At(*blocked).x, -0.6f);
    EXPECT_NEAR(At(*blocked).y, kStandY, 0.02f);
}

TEST_F(ControllerTest, SmallMovesWalkUpAStepAndOffALedge)
{
    TARVO_REQUIRE_CONTROLLER_SWEEPS();
    // A platform of height 0.3 from x = 1 to x = 5; past it the ground.
    AddBox(PxVec3(2, 0.15f, 10), PxTransform(PxVec3(3, 0.15f, 0)));
    PxController* controller = Create();
    int downFlags = 0;
    // 60 moves of 0.05 cover 3 units, from the ground up over the edge at x = 1 and on to the
    // platform's middle. Stepping up must lose neither sideways progress nor ground contact.
    for (int i = 0; i < 60; ++i)
        if (controller->move(PxVec3(0.05f, -0.1f, 0), 0.001f, 0.02f, filters) &
            PxControllerCollisionFlag::eCOLLISION_DOWN)
            ++downFlags;
    EXPECT_EQ(downFlags, 60) << "grounded on every step of the walk";
    EXPECT_NEAR(At(*controller).x, 3.0f, 1e-3f);
    EXPECT_NEAR(At(*controller).y, 0.3f + kStandY, 0.02f);
    // Walking on past the far edge: up on the platform, then a fall that lands on the ground.
    for (int i = 0; i < 60; ++i)
        controller->move(PxVec3(0.05f, -0.1f, 0), 0.001f, 0.02f, filters);
    // Another 3 units end at x = 6, past the platform's end at 5. The drop of 0.3 takes about
    // three moves of 0.1, which leaves enough of the walk to land.
    EXPECT_NEAR(At(*controller).x, 6.0f, 1e-3f);
    EXPECT_NEAR(At(*controller).y, kStandY, 0.02f);
    // In the air nothing is touched.
    controller->setPosition(PxExtendedVec3(20, 10, 0));
    EXPECT_EQ(controller->move(PxVec3(0.5f, -0.1f, 0), 0.001f, 0.02f, filters), 0);
}

TEST_F(ControllerTest, SlopesSteeperThanTheLimitAreNotClimbed)
{
    TARVO_REQUIRE_CONTROLLER_SWEEPS();
    // Two ramps rising away from the start: 60 degrees towards +x, 30 degrees towards -x.
    const auto addRamp = [&](float degrees, float sign)
    {
        const float a = degrees * 3.14159265f / 180.0f;
        // Unit vectors along the ramp's surface and out of it. The sign mirrors both in x, so one
        // formula serves both ramps.
        const PxVec3 along(sign * std::cos(a), std::sin(a), 0), normal(-sign * std::sin(a), std::cos(a), 0);
        const PxVec3 foot(sign * 2, 0, 0);
        // The box centre lies 4 along the slope from the foot and half a thickness beneath the
        // surface. With a half length of 5 the surface starts 1 unit below the foot, under the
        // ground, so no lip is left there to step on.
        AddBox(PxVec3(5, 0.5f, 10), PxTransform(foot + along * 4 - normal * 0.5f, PxQuat(sign * a, PxVec3(0, 0, 1))));
    };
    addRamp(60, 1);
    addRamp(30, -1);
    // The two walk in lanes 10 apart in z and never meet. Against the limit of 0.707, the steep
    // ramp's cosine is 0.5 and the gentle one's 0.866.
    PxController* steep = Create(PxVec3(0.5f, kStandY, -5));
    PxController* gentle = Create(PxVec3(-0.5f, kStandY, 5));
    for (int i = 0; i < 20; ++i)
    {
        steep->move(PxVec3(0.3f, -0.3f, 0), 0.001f, 0.02f, filters);
        gentle->move(PxVec3(-0.3f, -0.3f, 0), 0.001f, 0.02f, filters);
    }
    EXPECT_LT(At(*steep).y, kStandY + 0.35f) << "the steep ramp is climbed by no more than the bottom of the cap";
    // The walk of 6 units in x takes the gentle one well past the ramp's foot at x = -2, where a
    // 30 degree slope rises about 0.58 per unit, so 1 is a wide margin.
    EXPECT_GT(At(*gentle).y, kStandY + 1.0f) << "the gentle ramp is walked up";
}

TEST_F(ControllerTest, QueryFilterExcludesShapesAndControllersFilterEachOther)
{
    TARVO_REQUIRE_CONTROLLER_SWEEPS();
    ground->setQueryFilterData(PxFilterData(4, 0, 0, 0));
    LayerQueryFilter layerFilter;
    layerFilter.ignoredBits = 4;
    PxFilterData data(1, 0, 0, 0);
    // The filters keep pointers to the data and the callbacks, so both have to live until the last
    // move that uses them.
    PxControllerFilters ignoreGround(&data, &layerFilter);
    // Adds the post-filter stage to the flags already set; without it postCalls would have nothing
    // to count.
    ignoreGround.mFilterFlags |= PxQueryFlag::ePOSTFILTER;
    PxController* controller = Create();
    EXPECT_EQ(controller->move(PxVec3(0, -2, 0), 0.001f, 0.02f, ignoreGround), 0);
    // With the ground ignored the full fall of 2 is made, down to 1.05 - 2 = -0.95, through the
    // ground box.
    EXPECT_NEAR(At(*controller).y, kStandY - 2, 1e-3f);
    EXPECT_TRUE(report.shapeHits.empty());

    // Clearing the mask turns the same filter object into one that blocks, so the ground counts
    // again on the next move.
    layerFilter.ignoredBits = 0;
    controller->setPosition(PxExtendedVec3(0, kStandY + 1, 0));
    EXPECT_EQ(controller->move(PxVec3(0, -2, 0), 0.001f, 0.02f, ignoreGround),
              PxControllerCollisionFlag::eCOLLISION_DOWN);
    EXPECT_GT(layerFilter.postCalls, 0);

    // Statics left out of the query flags are passed through.
    PxControllerFilters dynamicOnly;
    // Leaves out the static flag. The ground is a static actor, so the fall that was stopped just
    // above now goes through.
    dynamicOnly.mFilterFlags = PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    controller->setPosition(PxExtendedVec3(0, kStandY + 1, 0));
    EXPECT_EQ(controller->move(PxVec3(0, -2, 0), 0.001f, 0.02f, dynamicOnly), 0);

    // Two controllers: the controller filter decides, and a hit names the other controller.
    controller->setPosition(PxExtendedVec3(0, kStandY, 0));
    PxController* other = Create(PxVec3(3, kStandY, 0));
    ControllerPairFilter pair;
    PxControllerFilters withPairs(nullptr, nullptr, &pair);
    pair.collide = false;
    report.controllerHits.clear();
    // With the pair refused, the controller may end exactly where the other one stands. The call
    // count shows that the filter was asked and the other was not simply overlooked.
    controller->move(PxVec3(3, 0, 0), 0.001f, 0.02f, withPairs);
    EXPECT_NEAR(At(*controller).x, 3.0f, 1e-3f);
    EXPECT_GT(pair.calls, 0);
    controller->setPosition(PxExtendedVec3(0, kStandY, 0));
    pair.collide = true;
    EXPECT_TRUE(controller->move(PxVec3(4, 0, 0), 0.001f, 0.02f, withPairs) &
                PxControllerCollisionFlag::eCOLLISION_SIDES);
    // Two radii of 0.5 keep the centres at least 1 apart, so with the other at x = 3 the centre
    // cannot get past 2.
    EXPECT_LT(At(*controller).x, 2.01f);
    ASSERT_EQ(report.controllerHits.size(), 1u);
    EXPECT_EQ(report.controllerHits[0].other, other);
}

// The controller's kinematic capsule takes part in the step: bodies land on it, and the step
// leaves it where the controller put it.
class ControllerSimulationTest : public simtest::SimulationFixture
{
  protected:
    // The manager has to go before the base class tears down the scene its controllers live in.
    void TearDown() override
    {
        if (manager)
            manager->release();
        SimulationFixture::TearDown();
    }
    PxControllerManager* manager = nullptr;
};

TEST_F(ControllerSimulationTest, BodiesLandOnTheCapsuleAndTheStepKeepsItInPlace)
{
    manager = PxCreateControllerManager(*scene);
    PxCapsuleControllerDesc desc;
    desc.position = PxExtendedVec3(0, 1, 0);
    desc.radius = 0.5f;
    desc.height = 1;
    desc.contactOffset = kSkin;
    desc.material = material;
    PxController* controller = manager->createController(desc);
    ASSERT_NE(controller, nullptr);
    PxRigidDynamic* ball = addDynamic(PxVec3(0, 3, 0), PxSphereGeometry(0.25f));
    // Time enough for the ball to fall and come to rest before its height is read.
    for (int i = 0; i < 100; ++i)
        step();
    // The capsule's top is at 2: the ball rests on it.
    EXPECT_NEAR(ball->getGlobalPose().p.y, 2.25f, 0.05f);
    // The capsule is kinematic, so the ball's weight must not push it down.
    EXPECT_NEAR(controller->getActor()->getGlobalPose().p.y, 1.0f, 1e-5f);

    // Moved away, the capsule no longer holds the ball.
    controller->move(PxVec3(5, 0, 0), 0.001f, 0.02f, PxControllerFilters());
    for (int i = 0; i < 25; ++i)
        step();
    EXPECT_NEAR(controller->getActor()->getGlobalPose().p.x, 5.0f, 1e-4f);
    // Resting on the capsule the ball's centre was at 2.25; below 1.5 it has fallen past the place
    // where the top used to be.
    EXPECT_LT(ball->getGlobalPose().p.y, 1.5f);
}

#undef TARVO_REQUIRE_CONTROLLER_SWEEPS
} // namespace
