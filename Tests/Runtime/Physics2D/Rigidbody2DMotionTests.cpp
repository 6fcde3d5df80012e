// Rigid body motion: the static-body warnings, impulses and forces, the rotation move through the
// pending angular velocity, and following a moved Transform.
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"

#include <cmath>

using Rigidbody2DMotionTest = Physics2DTest;

TEST_F(Rigidbody2DMotionTest, StaticBodiesRefuseVelocitiesAndRotationMovesWithAWarning)
{
    Rigidbody2D* body = MakeBody("Static", kRigidbodyStatic);
    ConsoleCapture console;
    body->SetVelocity(Vector2f(1.0f, 0.0f));
    body->SetAngularVelocity(30.0f);
    body->MoveRotation(45.0f);
    EXPECT_TRUE(console.Contains("Cannot use 'velocity' on a static body."));
    EXPECT_TRUE(console.Contains("Cannot use 'angularVelocity' on a static body."));
    EXPECT_TRUE(console.Contains("Cannot use 'MoveRotation' on a static body."));
    EXPECT_EQ(body->GetVelocity().x, 0.0f);
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    // Kinematic bodies take velocities, but no forces.
    Rigidbody2D* kinematic = MakeBody("Kinematic", kRigidbodyKinematic);
    kinematic->SetVelocity(Vector2f(0.0f, 2.0f));
    EXPECT_EQ(kinematic->GetVelocity().y, 2.0f);
    kinematic->AddForce(Vector2f(5.0f, 0.0f), 1);
    EXPECT_EQ(kinematic->GetVelocity().x, 0.0f);
    EXPECT_EQ(console.Count("Cannot use"), 3u);
}

TEST_F(Rigidbody2DMotionTest, ImpulsesChangeTheVelocityAtOnceAndForcesOnlyAccumulate)
{
    Rigidbody2D* body = MakeBody("Body");
    body->SetMass(2.0f);
    body->AddForce(Vector2f(2.0f, 0.0f), 1);
    EXPECT_FLOAT_EQ(body->GetVelocity().x, 1.0f);
    body->AddForce(Vector2f(2.0f, 0.0f), 0);
    EXPECT_FLOAT_EQ(body->GetVelocity().x, 1.0f);
    EXPECT_FLOAT_EQ(body->GetBody()->m_force.x, 2.0f);
    // At a point off the centre: a torque r x f as well.
    body->AddForceAtPosition(Vector2f(0.0f, 1.0f), Vector2f(2.0f, 0.0f), 0);
    EXPECT_FLOAT_EQ(body->GetBody()->m_torque, 2.0f);
    body->AddTorque(0.5f, 0);
    EXPECT_FLOAT_EQ(body->GetBody()->m_torque, 2.5f);
    // Forces wake a sleeping body.
    body->SetSleeping(true);
    body->AddTorque(1.0f, 1);
    EXPECT_TRUE(body->GetBody()->IsAwake());
}

TEST_F(Rigidbody2DMotionTest, MoveRotationTurnsTheShortWayWithinOneStepAndRestoresTheSavedSpin)
{
    settings->SetGravity(Vector2f(0.0f, 0.0f));
    Rigidbody2D* body = MakeBody("Turner");
    body->SetAngularVelocity(20.0f);
    const float saved = body->GetBody()->GetAngularVelocity();
    body->MoveRotation(100.0f); // overridden by the second call
    body->MoveRotation(350.0f);
    EXPECT_EQ(body->GetBody()->m_angularDamping, 0.0f);
    EXPECT_FLOAT_EQ(body->GetAngularVelocity(), saved * 57.29578f) << "reads the saved spin until the step";
    manager->FixedUpdate();
    EXPECT_NEAR(body->GetBody()->GetAngle() * 57.29578f, -10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(body->GetBody()->GetAngularVelocity(), saved) << "the first call's saved spin returns";
    EXPECT_FLOAT_EQ(body->GetBody()->m_angularDamping, body->m_AngularDrag);

    // A velocity set while a move is pending is the one the body gets after the step.
    body->MoveRotation(0.0f);
    body->SetAngularVelocity(90.0f);
    EXPECT_FLOAT_EQ(body->GetAngularVelocity(), 90.0f);
    manager->FixedUpdate();
    EXPECT_FLOAT_EQ(body->GetBody()->GetAngularVelocity(), 1.5707963f);
}

TEST_F(Rigidbody2DMotionTest, ABodyFollowsItsMovedTransform)
{
    Rigidbody2D* body = MakeBody("Moved", kRigidbodyDynamic, nullptr, Vector3f(), 1);
    Transform& t = *body->GetGameObject().QueryTransform();
    t.SetPosition(Vector3f(3.0f, 4.0f, 5.0f));
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().y, 4.0f);
    const float turn = 0.5f;
    t.SetRotation(Quaternionf(0.0f, 0.0f, std::sin(turn / 2), std::cos(turn / 2)));
    EXPECT_NEAR(body->GetBody()->GetAngle(), turn, 1e-6f);

    // An interpolating body ignores moves within 0.0001 of the pose last written.
    manager->FixedUpdate();
    manager->FixedUpdate();
    const b2Vec2 before = body->GetBody()->GetPosition();
    const Vector3f p = t.GetPosition();
    t.SetPosition(Vector3f(p.x + 0.00005f, p.y, p.z));
    EXPECT_EQ(body->GetBody()->GetPosition().x, before.x);
    t.SetPosition(Vector3f(p.x + 0.5f, p.y, p.z));
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, p.x + 0.5f);
}

TEST_F(Rigidbody2DMotionTest, RootMotionBlendsTheUpAxisByTheGravityWeight)
{
    Rigidbody2D* body = MakeBody("Animated");
    const float inv = time->GetInverseDeltaTime();
    ASSERT_GT(inv, 0.0f);
    for (float weight : {1.0f, 0.0f})
    {
        body->GetBody()->m_force = b2Vec2(0.0f, 0.0f);
        body->SetVelocity(Vector2f(0.0f, -3.0f));
        AnimatorMoveRecord2D record{Vector3f(0.1f, 0.5f, 0.0f), Quaternionf::identity(), weight, false};
        body->OnAnimatorMove(record);
        EXPECT_TRUE(record.consumed);
        EXPECT_FLOAT_EQ(body->GetVelocity().x, 0.1f * inv) << weight;
        // Weight 1 keeps the body's own vertical velocity and adds no counter-force; weight 0
        // takes the animation's and cancels gravity in full.
        EXPECT_FLOAT_EQ(body->GetVelocity().y, weight == 1.0f ? -3.0f : 0.5f * inv) << weight;
        EXPECT_FLOAT_EQ(body->GetBody()->m_force.y, weight == 1.0f ? 0.0f : 9.81f) << weight;
        // A consumed record changes nothing.
        body->SetVelocity(Vector2f(7.0f, 7.0f));
        body->OnAnimatorMove(record);
        EXPECT_EQ(body->GetVelocity().x, 7.0f);
    }
}

TEST_F(Rigidbody2DMotionTest, AutoMassIsClampedWhenTheSolverWritesItBack)
{
    Rigidbody2D* body = MakeBody("Auto");
    body->StoreAutoMass(0.00001f);
    EXPECT_FLOAT_EQ(body->m_Mass, 0.0001f);
    body->StoreAutoMass(5e7f);
    EXPECT_FLOAT_EQ(body->m_Mass, 1000000.0f);
    // Without fixtures the solver's auto mass is 1.
    body->m_UseAutoMass = true;
    body->GetBody()->ResetMassData();
    EXPECT_FLOAT_EQ(body->m_Mass, 1.0f);
}
