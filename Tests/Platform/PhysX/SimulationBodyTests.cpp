// Bodies under the step: mass from shapes, friction, capsules at rest, shapes changed between
// steps, removal waking bodies, kinematic pairs, a body that overflows, removal while a step runs,
// and contact extraction.
#include "Platform/PhysX/PxMeshes.h"
#include "Tests/Platform/PhysX/SimulationTestSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace simtest;

// Tests in this class follow one of two patterns. The mass tests build bodies through bodyWith or
// createRigidDynamic, call setMassAndUpdateInertia and compare tensors without stepping. The
// others put actors in a scene, step a fixed number of times and read poses, sleep state, events
// or errors. The expected heights follow from the shapes' sizes, and the distances from a step of
// 0.02 s.
class SimulationBodyTest : public SimulationFixture
{
  protected:
    // The actor sits at the origin, so the shapes' local poses are also their world poses. The
    // body comes back without mass properties worked out from its shapes and outside any scene, so
    // the caller has to call setMassAndUpdateInertia before it reads the tensor.
    PxRigidDynamic* bodyWith(std::initializer_list<std::pair<PxTransform, PxBoxGeometry>> boxes)
    {
        PxRigidDynamic* body = track(physics->createRigidDynamic(PxTransform(PxVec3(0))));
        for (const auto& [pose, box] : boxes)
            body->createShape(box, *material)->setLocalPose(pose);
        return body;
    }
    // The inertia tensor about the centre of mass in the actor frame.
    static PxMat33 actorInertia(const PxRigidBody& body)
    {
        // The stored tensor is a diagonal in the mass frame, whose axes may come in any order. R *
        // D * R^T brings it back to the actor's axes: the diagonal (6.5, 5, 2.5) with a quarter
        // turn about Z gives the same matrix as (5, 6.5, 2.5) with no turn. Comparing the raw
        // diagonals would tie the tests to one choice of axes.
        const PxMat33 r(body.getCMassLocalPose().q);
        return r * PxMat33::createDiagonal(body.getMassSpaceInertiaTensor()) * r.getTranspose();
    }
    static void expectMatrixNear(const PxMat33& a, const PxMat33& b, PxReal tolerance)
    {
        // The first index of PxMat33 picks the column and the second the row, which is the order
        // the failure message names them in.
        for (unsigned c = 0; c < 3; ++c)
            for (unsigned r = 0; r < 3; ++r)
                EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "column " << c << " row " << r;
    }
};

TEST_F(SimulationBodyTest, MassAndInertiaComeFromTheShapes)
{
    // A 1 x 2 x 3 box of 6 kg: I = m / 12 * (b^2 + c^2).
    PxRigidDynamic* box = bodyWith({{PxTransform(PxVec3(0)), PxBoxGeometry(0.5f, 1, 1.5f)}});
    // Half extents go in, full sides count: 6 / 12 * (4 + 9) = 6.5 about X, 0.5 * (1 + 9) = 5
    // about Y and 0.5 * (1 + 4) = 2.5 about Z.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*box, 6));
    EXPECT_EQ(box->getMass(), 6);
    expectMatrixNear(actorInertia(*box), PxMat33::createDiagonal(PxVec3(6.5f, 5, 2.5f)), 1e-4f);
    EXPECT_NEAR(box->getCMassLocalPose().p.magnitude(), 0, 1e-6f);

    // Turned a quarter about Z the same box swaps its X and Y moments.
    PxRigidDynamic* turned =
        bodyWith({{PxTransform(PxVec3(0), PxQuat(1.5707963f, PxVec3(0, 0, 1))), PxBoxGeometry(0.5f, 1, 1.5f)}});
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*turned, 6));
    expectMatrixNear(actorInertia(*turned), PxMat33::createDiagonal(PxVec3(5, 6.5f, 2.5f)), 1e-3f);

    // Two unit boxes a metre either side: the centre between them, the parallel-axis terms added.
    PxRigidDynamic* pair = bodyWith({{PxTransform(PxVec3(-1, 0, 0)), PxBoxGeometry(0.5f, 0.5f, 0.5f)},
                                     {PxTransform(PxVec3(1, 0, 0)), PxBoxGeometry(0.5f, 0.5f, 0.5f)}});
    // The 2 kg are the total, shared by volume, so each box weighs 1 kg with a moment of 1/6 of
    // its own. About X that makes 1/3; about Y and Z each box adds 1 * 1^2 for its distance, which
    // makes 1/3 + 2 = 7/3.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*pair, 2));
    expectMatrixNear(actorInertia(*pair), PxMat33::createDiagonal(PxVec3(1 / 3.0f, 7 / 3.0f, 7 / 3.0f)), 1e-4f);

    // One box off centre; then with the centre of mass pinned at the origin.
    PxRigidDynamic* offset = bodyWith({{PxTransform(PxVec3(1, 0, 0)), PxBoxGeometry(0.5f, 0.5f, 0.5f)}});
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*offset, 1));
    EXPECT_NEAR((offset->getCMassLocalPose().p - PxVec3(1, 0, 0)).magnitude(), 0, 1e-5f);
    const PxVec3 origin(0);
    // The pinned centre also moves the point the tensor is taken about. The box now lies 1 m from
    // it along X, so Y and Z gain 1 * 1^2 and go from 1/6 to 7/6, while X keeps 1/6.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*offset, 1, &origin));
    EXPECT_NEAR(offset->getCMassLocalPose().p.magnitude(), 0, 1e-6f);
    expectMatrixNear(actorInertia(*offset), PxMat33::createDiagonal(PxVec3(1 / 6.0f, 7 / 6.0f, 7 / 6.0f)), 1e-4f);
}

TEST_F(SimulationBodyTest, RoundShapesHaveTheirTextbookMoments)
{
    PxRigidDynamic* ball = track(physics->createRigidDynamic(PxTransform(PxVec3(0))));
    ball->createShape(PxSphereGeometry(1), *material);
    // A solid sphere has 2/5 m r^2 = 0.4 * 5 * 1 = 2 about any axis through its centre.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*ball, 5));
    expectMatrixNear(actorInertia(*ball), PxMat33::createDiagonal(PxVec3(2)), 1e-4f);

    // A capsule without a cylinder is a sphere; a thin one is a rod along X: m L^2 / 12 across.
    PxRigidDynamic* round = track(physics->createRigidDynamic(PxTransform(PxVec3(0))));
    round->createShape(PxCapsuleGeometry(1, 1e-6f), *material);
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*round, 5));
    expectMatrixNear(actorInertia(*round), PxMat33::createDiagonal(PxVec3(2)), 1e-3f);
    PxRigidDynamic* rod = track(physics->createRigidDynamic(PxTransform(PxVec3(0))));
    rod->createShape(PxCapsuleGeometry(0.001f, 1), *material);
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*rod, 3));
    // This picks the tensor's Y row, which equals its Y column because the tensor is symmetric.
    const PxVec3 moments = actorInertia(*rod).transformTranspose(PxVec3(0, 1, 0));
    // The rod is 2 m long (half height 1), so m L^2 / 12 = 3 * 4 / 12 = 1. The tolerance leaves
    // room for the round ends.
    EXPECT_NEAR(moments.y, 3 * 4 / 12.0f, 1e-2f);
    EXPECT_NEAR(actorInertia(*rod)[0][0], 0, 1e-4f);
}

TEST_F(SimulationBodyTest, MassFromShapesSkipsWhatDoesNotCount)
{
    PxRigidDynamic* body = track(physics->createRigidDynamic(PxTransform(PxVec3(0))));
    EXPECT_FALSE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 1)) << "no shapes";
    body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material, PxShapeFlag::eTRIGGER_SHAPE);
    // A value that differs from the mass asked for below, so that a refused call which still wrote
    // to the body would show.
    body->setMass(7);
    EXPECT_FALSE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 1)) << "only a trigger";
    EXPECT_EQ(body->getMass(), 7) << "the body keeps its values";
    // The last argument lets shapes without the simulation flag count, so the same trigger is now
    // enough to give the body its mass.
    EXPECT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 1, nullptr, true));
    EXPECT_EQ(body->getMass(), 1);

    body->createShape(PxSphereGeometry(0.5f), *material)->setLocalPose(PxTransform(PxVec3(4, 0, 0)));
    // If the trigger box at the origin counted, its volume of 1 against the sphere's 0.52 would
    // pull the centre of mass to about x = 1.4 instead of 4.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 1));
    EXPECT_NEAR((body->getCMassLocalPose().p - PxVec3(4, 0, 0)).magnitude(), 0, 1e-5f) << "the trigger is left out";

    // Counted from here, so that whatever the refused calls above reported makes no difference. A
    // mass of zero and one that is not a number must then report one error each.
    const size_t before = errors.count();
    EXPECT_FALSE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 0));
    EXPECT_FALSE(PxRigidBodyExt::setMassAndUpdateInertia(*body, std::nanf("")));
    EXPECT_EQ(errors.count(), before + 2);
}

TEST_F(SimulationBodyTest, FrictionStopsASlidingBoxWhereItShould)
{
    struct Case
    {
        PxReal friction;
        // The bounds bracket the formula: 25 / (2 * 0.5 * 9.81) = 2.55 m for friction 0.5 and 1.27
        // m for friction 1. Without friction the box does not stop, and 100 steps of 0.02 s at 5
        // m/s take it 10 m.
        PxReal minDistance, maxDistance;
    };
    // From 5 m/s: d = v^2 / (2 mu g). A slab, since a cube with friction 1 is on the verge of tipping.
    for (const Case& c : {Case{0.5f, 2.2f, 2.9f}, Case{1.0f, 1.0f, 1.5f}, Case{0.0f, 9.5f, 10.5f}})
    {
        // A fresh scene for each friction keeps the previous floor and box out of the way of the
        // new ones.
        makeScene(&inlineDispatcher);
        PxMaterial* surface = physics->createMaterial(c.friction, c.friction, 0);
        addStaticBox(PxVec3(0, 0, 0), PxVec3(50, 0.5f, 50), surface);
        // The floor's top is at 0.5 and the slab is 0.25 half high, so at 0.75 it starts in
        // contact and friction acts from the beginning, with no drop to disturb the distance.
        PxRigidDynamic* box = addDynamic(PxVec3(0.1f, 0.75f, 0.2f), PxBoxGeometry(0.5f, 0.25f, 0.5f), surface);
        box->setAngularDamping(0);
        box->setLinearVelocity(PxVec3(5, 0, 0));
        for (int i = 0; i < 100; ++i)
            step();
        const PxReal distance = box->getGlobalPose().p.x - 0.1f;
        EXPECT_GE(distance, c.minDistance) << "friction " << c.friction;
        EXPECT_LE(distance, c.maxDistance) << "friction " << c.friction;
        EXPECT_NEAR(box->getGlobalPose().p.y, 0.75f, 0.03f) << "friction " << c.friction;
        surface->release();
    }
}

TEST_F(SimulationBodyTest, ASlidingBallStartsToRollAtFiveSeventhsOfItsSpeed)
{
    addStaticBox(PxVec3(0, 0, 0), PxVec3(50, 0.5f, 50));
    PxRigidDynamic* ball = addDynamic(PxVec3(0.1f, 1.0f, 0.2f), PxSphereGeometry(0.5f));
    ball->setAngularDamping(0);
    // The ball starts without spin. Friction acts at the contact point, so angular momentum about
    // that point is kept: v0 = v + 2/5 v, which gives v = 5/7 * 5 = 3.57 m/s. The friction value
    // affects how soon rolling begins, not the final speed, as long as it begins within the 50
    // steps.
    ball->setLinearVelocity(PxVec3(5, 0, 0));
    for (int i = 0; i < 50; ++i)
        step();
    // Friction at the contact turns sliding into rolling: v = 5/7 v0 and w = v / r for a solid ball.
    EXPECT_NEAR(ball->getLinearVelocity().x, 5.0f * 5.0f / 7.0f, 0.02f);
    // Rolling towards +X turns the ball negatively about Z: 3.57 / 0.5 gives about -7.1 rad/s.
    EXPECT_NEAR(ball->getAngularVelocity().z, -ball->getLinearVelocity().x / 0.5f, 0.05f);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 1.0f, 0.01f);
}

TEST_F(SimulationBodyTest, CapsuleLiesOnItsSide)
{
    addStaticBox(PxVec3(0, 0, 0), PxVec3(5, 0.5f, 5));
    PxRigidDynamic* capsule = addDynamic(PxVec3(0.2f, 1.5f, 0.3f), PxCapsuleGeometry(0.25f, 0.5f));
    for (int i = 0; i < 100; ++i)
        step();
    // A PhysX capsule runs along its local X axis, so unturned it already lies flat, with its
    // centre one radius above the floor's top: 0.5 + 0.25.
    EXPECT_NEAR(capsule->getGlobalPose().p.y, 0.75f, 0.03f);
    // The absolute value is needed because q and -q are the same rotation. A limit of 0.99 allows
    // a turn of about 16 degrees.
    EXPECT_GT(std::fabs(capsule->getGlobalPose().q.w), 0.99f);
}

TEST_F(SimulationBodyTest, PrimitivesRestOnAPlane)
{
    // The plane's normal (+X) turned to +Y.
    PxRigidStatic* ground =
        physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0), PxQuat(1.5707963f, PxVec3(0, 0, 1))));
    ground->createShape(PxPlaneGeometry(), *material);
    adopt(ground);
    PxRigidDynamic* box = addDynamic(PxVec3(0.2f, 2, 0.1f), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    PxRigidDynamic* ball = addDynamic(PxVec3(3.2f, 2, 0.1f), PxSphereGeometry(0.5f));
    PxRigidDynamic* capsule = addDynamic(PxVec3(-3.2f, 2, 0.1f), PxCapsuleGeometry(0.25f, 0.5f));
    for (int i = 0; i < 100; ++i)
        step();
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.02f);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.02f);
    EXPECT_NEAR(capsule->getGlobalPose().p.y, 0.25f, 0.02f);
    EXPECT_TRUE(box->isSleeping() && ball->isSleeping() && capsule->isSleeping());
}

TEST_F(SimulationBodyTest, ABodyOrItsShapeChangedBetweenStepsReachesTheStep)
{
    // A box resting on the floor (centre at 0.5) is changed after some steps, while still awake and
    // once asleep (then woken); where its actor then comes to rest, or that it tips, shows whether
    // the step took the change.
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything; what a
        // change needs has to come in through the body and its shape.
        void (*change)(PxRigidDynamic&, PxShape&);
        // The height of the actor's origin, not of the shape. It is not read when `tips` is set.
        PxReal restY;
        bool tips = false; // its centre of mass no longer over its base
    };
    // With the floor's top at 0, a box of half height 0.25 rests at 0.25. A shape moved 1 m up in
    // its body still rests at 0.5, so the actor ends at -0.5. The free fall is 0.5 - 9.81 * 2^2 /
    // 2 = -19.1.
    const Case cases[] = {
        {"geometry made lower", [](PxRigidDynamic&, PxShape& s) { s.setGeometry(PxBoxGeometry(0.5f, 0.25f, 0.5f)); },
         0.25f},
        {"moved up in its body", [](PxRigidDynamic&, PxShape& s) { s.setLocalPose(PxTransform(PxVec3(0, 1, 0))); },
         -0.5f},
        // Nothing holds it up: two seconds of falling from 0.5.
        {"no longer simulated", [](PxRigidDynamic&, PxShape& s) { s.setFlag(PxShapeFlag::eSIMULATION_SHAPE, false); },
         -19.1f},
        {"made kinematic and sent up",
         [](PxRigidDynamic& b, PxShape&)
         {
             // The flag has to be set first, since PhysX takes a kinematic target just for a body
             // that is already kinematic.
             b.setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
             b.setKinematicTarget(PxTransform(PxVec3(0, 3, 0)));
         },
         3.0f},
        {"centre of mass moved past its edge",
         [](PxRigidDynamic& b, PxShape&) { b.setCMassLocalPose(PxTransform(PxVec3(1.5f, 0, 0))); }, 0, true},
    };
    for (const bool asleep : {false, true})
        for (const Case& c : cases)
        {
            makeScene(&inlineDispatcher);
            addStaticBox(PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5));
            PxRigidDynamic* box = addDynamic(PxVec3(0, 0.5f, 0), PxBoxGeometry(0.5f, 0.5f, 0.5f));
            for (int i = 0; i < (asleep ? 100 : 10); ++i)
                step();
            // Guards the premise: if the box slept too early or too late, the two halves of the
            // test would check the same state.
            ASSERT_EQ(box->isSleeping(), asleep) << c.name;
            c.change(*box, *firstShape(box));
            // The test wakes the box itself, so a pass says nothing about whether the change alone
            // would wake it.
            if (asleep)
                box->wakeUp();
            for (int i = 0; i < 100; ++i)
                step();
            // A box that tips must lean more than 60 degrees (up axis below 0.5). For the rest the
            // tolerance grows with the height: 0.05 m near the floor, but about 0.96 m for the
            // long fall, where the step's integration differs a little from the formula.
            const PxTransform pose = box->getGlobalPose();
            if (c.tips)
                EXPECT_LT(pose.q.getBasisVector1().y, 0.5f) << c.name << (asleep ? " (asleep)" : "");
            else
                EXPECT_NEAR(pose.p.y, c.restY, 0.05f * std::max(1.0f, std::fabs(c.restY)))
                    << c.name << (asleep ? " (asleep)" : "");
            EXPECT_EQ(errors.count(), 0u) << c.name;
        }
}

TEST_F(SimulationBodyTest, ScaledConvexHullRestsAndWeighsLikeItsBox)
{
    // A unit cube hull made by hand (unit density mass properties as cooking leaves them).
    PxConvexMesh* hull = PxNew<PxConvexMesh>("PxConvexMesh");
    // The three low bits of i choose the signs of x, y and z; i = 5 gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        hull->m_Vertices.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    hull->m_Bounds = PxBounds3(PxVec3(-0.5f), PxVec3(0.5f));
    // A unit cube at density 1 weighs 1, and its moments are (1 + 1) / 12 = 1/6. These must match
    // the vertices, as the scaled mass properties checked below depend on them.
    hull->m_Mass = 1;
    hull->m_Inertia = PxMat33::createDiagonal(PxVec3(1 / 6.0f));
    addStaticBox(PxVec3(0, 0, 0), PxVec3(5, 0.5f, 5));
    PxRigidDynamic* body = track(physics->createRigidDynamic(PxTransform(PxVec3(0.2f, 1.5f, 0.1f))));
    body->createShape(PxConvexMeshGeometry(hull, PxMeshScale(PxVec3(1, 0.5f, 1), PxQuat())), *material);
    hull->release(); // the shape holds it
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 1));
    // The scale halves Y, leaving a 1 x 0.5 x 1 box brought to 1 kg: (0.25 + 1) / 12 about X and
    // Z, (1 + 1) / 12 about Y. It then rests at 0.5 + 0.25 = 0.75.
    expectMatrixNear(actorInertia(*body), PxMat33::createDiagonal(PxVec3(1.25f / 12, 2 / 12.0f, 1.25f / 12)), 1e-4f);
    scene->addActor(*body);
    for (int i = 0; i < 100; ++i)
        step();
    EXPECT_NEAR(body->getGlobalPose().p.y, 0.75f, 0.02f);
    EXPECT_GT(std::fabs(body->getGlobalPose().q.w), 0.999f);
}

TEST_F(SimulationBodyTest, BodiesRestOnATriangleMeshGround)
{
    // A 20 x 20 quad at y = 0 facing up: two triangles in one leaf, made by hand.
    PxTriangleMesh* mesh = PxNew<PxTriangleMesh>("PxTriangleMesh");
    mesh->m_Vertices = {PxVec3(-10, 0, -10), PxVec3(10, 0, -10), PxVec3(10, 0, 10), PxVec3(-10, 0, 10)};
    // The winding decides which side is the front. For 0, 2, 1 the cross product (20, 0, 20) x
    // (20, 0, 0) points to +Y; with 0, 1, 2 the ground would face down.
    mesh->m_Triangles = {0, 2, 1, 0, 3, 2};
    mesh->m_Remap = {0, 1};
    mesh->m_Bounds = PxBounds3(PxVec3(-10, 0, -10), PxVec3(10, 0, 10));
    PxMeshTreeNode leaf;
    leaf.bounds = mesh->m_Bounds;
    // The single leaf is the whole tree, so its count and bounds must cover both triangles or part
    // of the ground would be missed.
    leaf.triangleCount = 2;
    mesh->m_Tree = {leaf};
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0)));
    ASSERT_NE(ground->createShape(PxTriangleMeshGeometry(mesh), *material), nullptr);
    mesh->release(); // the shape holds it
    adopt(ground);
    PxRigidDynamic* box = addDynamic(PxVec3(0.2f, 1.5f, 0.1f), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    PxRigidDynamic* ball = addDynamic(PxVec3(3.2f, 1.5f, 0.1f), PxSphereGeometry(0.5f));
    for (int i = 0; i < 100; ++i)
        step();
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.02f);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.02f);
    EXPECT_GT(std::fabs(box->getGlobalPose().q.w), 0.999f);
}

TEST_F(SimulationBodyTest, FastBodiesDoNotTunnelThroughThinWalls)
{
    addStaticBox(PxVec3(0, 0, 0), PxVec3(0.05f, 5, 5));
    PxRigidDynamic* bullet = addDynamic(PxVec3(-3, 0.1f, 0.2f), PxSphereGeometry(0.1f));
    bullet->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    bullet->setLinearVelocity(PxVec3(150, 0, 0)); // three metres a step
    for (int i = 0; i < 5; ++i)
        step();
    // The wall's near face is at -0.05 and the ball's radius is 0.1, so it should stop near -0.15.
    // Moved without a sweep, its centre would go from -3 to 0 and then on to 3.
    EXPECT_LT(bullet->getGlobalPose().p.x, -0.1f);
    EXPECT_LE(bullet->getLinearVelocity().x, 0.0f);
}

TEST_F(SimulationBodyTest, RemovingTheGroundWakesTheSleepersOnItWhenAsked)
{
    for (const bool wake : {true, false})
    {
        makeScene(&inlineDispatcher);
        PxRigidStatic* ground = addStaticBox(PxVec3(0, 0, 0), PxVec3(5, 0.5f, 5));
        PxRigidDynamic* box = addDynamic(PxVec3(0.2f, 1.0f, 0.1f), PxBoxGeometry(0.5f, 0.5f, 0.5f));
        for (int i = 0; i < 60; ++i)
            step();
        ASSERT_TRUE(box->isSleeping());
        scene->removeActor(*ground, wake);
        // Checked before the next step, so the waking must happen within removeActor itself.
        EXPECT_EQ(box->isSleeping(), !wake);
        // Ten steps of 0.02 s drop the box by about 0.2 m, just past the 0.8 limit below, so fewer
        // steps would not be enough.
        for (int i = 0; i < 10; ++i)
            step();
        if (wake)
            EXPECT_LT(box->getGlobalPose().p.y, 0.8f) << "falls once the ground is gone";
        else
            EXPECT_NEAR(box->getGlobalPose().p.y, 1.0f, 0.03f) << "sleeps on in the air";
        scene->addActor(*ground); // released with the fixture
    }
}

TEST_F(SimulationBodyTest, KinematicAndStaticBodiesDoNotContactEachOther)
{
    addStaticBox(PxVec3(0, 0, 0), PxVec3(5, 0.5f, 5));
    std::vector<PxRigidDynamic*> kinematics;
    for (int i = 0; i < 2; ++i)
    {
        // The two boxes overlap each other by 0.7 m in X and reach 0.3 m into the floor, so both
        // kinds of pair really touch and an empty contact list means they were left out.
        PxRigidDynamic* k = addDynamic(PxVec3(0.3f * i, 0.7f, 0), PxBoxGeometry(0.5f, 0.5f, 0.5f));
        k->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
        firstShape(k)->setSimulationFilterData(PxFilterData(3, 0, 0, 0));
        kinematics.push_back(k);
    }
    for (int i = 0; i < 5; ++i)
    {
        for (PxRigidDynamic* k : kinematics)
            k->setKinematicTarget(k->getGlobalPose());
        step();
    }
    EXPECT_TRUE(events.contacts.empty());
    EXPECT_NEAR(kinematics[0]->getGlobalPose().p.y, 0.7f, 1e-6f);
}

TEST_F(SimulationBodyTest, APlatformWakesWhatRestsOnItOnlyWhenItMoves)
{
    PxRigidDynamic* platform = addDynamic(PxVec3(0, 0, 0), PxBoxGeometry(3, 0.5f, 3));
    platform->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxRigidDynamic* box = addDynamic(PxVec3(0.2f, 1.0f, 0.1f), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    for (int i = 0; i < 60; ++i)
    {
        // A target is set before each step even while the platform stands still, which shows that
        // a target equal to the present pose does not keep the box awake.
        platform->setKinematicTarget(PxTransform(PxVec3(0, 0, 0))); // held where it is
        step();
    }
    EXPECT_TRUE(box->isSleeping());
    for (int i = 1; i <= 20; ++i)
    {
        // One centimetre a step, 0.2 m in all, which lifts the box from 1.0 to 1.2.
        platform->setKinematicTarget(PxTransform(PxVec3(0, 0.01f * static_cast<PxReal>(i), 0)));
        step();
    }
    EXPECT_FALSE(box->isSleeping());
    EXPECT_NEAR(box->getGlobalPose().p.y, 1.2f, 0.03f) << "carried up";
}

TEST_F(SimulationBodyTest, ABodyThatOverflowsIsStoppedWithAnError)
{
    PxRigidDynamic* body = addDynamic(PxVec3(0, 5, 0), PxSphereGeometry(0.5f));
    body->setLinearVelocity(PxVec3(3e38f, 0, 0));
    // Either speed alone fits in a float, but their sum of 6e38 is above the largest one, about
    // 3.4e38, and becomes infinite. Neither call reports an error, as the next check shows, so it
    // is the step that has to catch it.
    body->addForce(PxVec3(3e38f, 0, 0), PxForceMode::eVELOCITY_CHANGE);
    ASSERT_EQ(errors.count(), 0u);
    step();
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_TRUE(body->getGlobalPose().isValid());
    // Compared exactly: the failed step leaves the body at its former pose, without even the fall
    // of one step, and clears its velocity.
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(0, 5, 0));
    EXPECT_EQ(body->getLinearVelocity(), PxVec3());
    step();
    EXPECT_EQ(errors.count(), 1u) << "it goes on from where it was";
    EXPECT_LT(body->getGlobalPose().p.y, 5.0f);
}

TEST_F(SimulationBodyTest, RemovalDuringAStepIsRefusedLaterButEndsThePairs)
{
    // The dispatcher is a local that the scene uses, so the scene must be released before the test
    // returns; that is why the test ends with releaseScene instead of leaving it to the fixture.
    ThreadDispatcher dispatcher(2);
    makeScene(&dispatcher);
    addStaticBox(PxVec3(0, 0, 0), PxVec3(5, 0.5f, 5));
    PxRigidDynamic* box = addDynamic(PxVec3(0.2f, 1.0f, 0.1f), PxBoxGeometry(0.5f, 0.5f, 0.5f));
    firstShape(box)->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    step();
    ASSERT_EQ(events.contacts.size(), 1u);
    // Drops the report of the first touch, so that what is collected next can come just from the
    // removal.
    events.clear();

    completion.start(*scene);
    scene->simulate(0.02f, &completion);
    // The call is reported as an error and still takes effect: the results of this step carry a
    // lost touch for the pair.
    scene->removeActor(*box);
    EXPECT_EQ(errors.count(), 1u) << "removing while the scene simulates is reported";
    // The test's own reference keeps the completion task from running until here, so the removal
    // above falls between simulate and the end of the step. Without this call the wait below would
    // not return.
    completion.removeReference();
    completion.wait();
    ASSERT_TRUE(scene->fetchResults(true));
    ASSERT_EQ(events.contacts.size(), 1u);
    EXPECT_EQ(events.contacts[0].events, PxPairFlag::eNOTIFY_TOUCH_LOST);
    // The header flags mark an actor of the pair as removed, which tells a listener not to rely on
    // its pointer.
    EXPECT_NE(events.contacts[0].headerFlags, 0);
    // The box is released after fetchResults, when the step no longer works on it. The step that
    // follows shows that the scene carries on without it.
    releaseActor(box);
    step();
    releaseScene();
}

TEST_F(SimulationBodyTest, AMeshShapeRemovedAndReleasedDuringAStepStaysAliveForTheWorkers)
{
    ThreadDispatcher dispatcher(3);
    makeScene(&dispatcher);
    addStaticBox(PxVec3(0, 0, 0), PxVec3(5, 0.5f, 5));
    // Whether a worker is still using the hull at the moment it is dropped depends on timing, so
    // one round would prove little.
    for (int round = 0; round < 50; ++round)
    {
        PxConvexMesh* hull = PxNew<PxConvexMesh>("PxConvexMesh");
        for (int i = 0; i < 8; ++i)
            hull->m_Vertices.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        hull->m_Bounds = PxBounds3(PxVec3(-0.5f), PxVec3(0.5f));
        hull->m_Mass = 1;
        hull->m_Inertia = PxMat33::createDiagonal(PxVec3(1 / 6.0f));
        PxRigidDynamic* body = track(physics->createRigidDynamic(PxTransform(PxVec3(0.1f, 1.0f, 0.0f))));
        PxShape* shape = body->createShape(PxConvexMeshGeometry(hull), *material);
        ASSERT_NE(shape, nullptr);
        scene->addActor(*body);
        step();

        // The host drops the shape and its own mesh reference while the workers still collide it.
        completion.start(*scene);
        scene->simulate(0.02f, &completion);
        // Detaching gives up the body's hold on the shape, and the release below gives up the
        // test's hold on the hull. From then on the running step must keep both alive by itself
        // until fetchResults.
        body->detachShape(*shape);
        hull->release();
        completion.removeReference();
        completion.wait();
        ASSERT_TRUE(scene->fetchResults(true));
        releaseActor(body);
        // Messages are thrown away after each round, so this test does not judge what the
        // detaching reports; it checks that the steps finish.
        errors.messages.clear();
    }
    releaseScene();
}

// Needs no fixture, because the pair is filled in by hand and no scene or physics object takes
// part.
TEST(SimulationContactPairTest, ExtractContactsCopiesWhatFitsAndImpulsesOnlyWhenPresent)
{
    PxContactPairPoint points[3];
    for (int i = 0; i < 3; ++i)
    {
        points[i].position = PxVec3(static_cast<PxReal>(i), 0, 0);
        points[i].impulse = PxVec3(0, 1, 0);
        points[i].separation = -0.01f * static_cast<PxReal>(i);
    }
    PxContactPair pair;
    pair.contactCount = 3;
    pair.points = points;
    PxContactPairPoint out[3];
    // There is room for two of the three points: the copy stops at the buffer's size and returns
    // the number copied, not the number present.
    EXPECT_EQ(pair.extractContacts(out, 2), 2u);
    EXPECT_EQ(out[1].position, PxVec3(1, 0, 0));
    EXPECT_EQ(out[1].impulse, PxVec3()) << "no impulses without the flag";
    // The same points now yield their impulses, so it is the flag, not the stored values, that
    // decides whether they are copied.
    pair.flags = PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
    EXPECT_EQ(pair.extractContacts(out, 3), 3u);
    EXPECT_EQ(out[2].impulse, PxVec3(0, 1, 0));
    EXPECT_EQ(out[2].separation, -0.02f);
    // A missing buffer or missing points give 0, even though the pair still claims three contacts.
    EXPECT_EQ(pair.extractContacts(nullptr, 3), 0u);
    pair.points = nullptr;
    EXPECT_EQ(pair.extractContacts(out, 3), 0u);
}
} // namespace
