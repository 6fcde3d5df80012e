// The manager: the fixed step's write-back (parents first, static bodies by depth, sleeping bodies
// left alone, non-finite bodies put back), the interpolation, the module's start-up and shut-down
// and the world's reset after a scene unload.
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"

#include <cmath>
#include <limits>

using Physics2DManagerTest = Physics2DTest;

namespace
{
// Dereferences the result at once, so the body's game object must have a Transform.
Transform& TransformOf2D(Rigidbody2D* body)
{
    return *body->GetGameObject().QueryTransform();
}
} // namespace

TEST_F(Physics2DManagerTest, BodiesGoIntoTheListOfTheirDepthAndParentsAreWrittenFirst)
{
    // Parent and child are both dynamic, so each has its own solver body and the child's pose does
    // not come from the parent's movement.
    Rigidbody2D* parent = MakeBody("Parent", kRigidbodyDynamic, nullptr, Vector3f(0.0f, 5.0f, 2.0f));
    Rigidbody2D* child = MakeBody("Child", kRigidbodyDynamic, &parent->GetGameObject(), Vector3f(1.0f, 5.0f, 2.0f));
    EXPECT_FALSE(manager->GetDepthList(0).IsEmpty());
    // The lists are indexed by depth in the hierarchy: a root body goes into list 0 and its direct
    // child into list 1.
    EXPECT_EQ(manager->GetDepthList(1).head.next->owner, child);
    // New bodies mark the interpolation list as out of date, and the fixed step below clears the
    // mark.
    EXPECT_TRUE(manager->IsInterpolationListDirty());

    // A sideways speed for the child alone makes the two poses differ in x as well, so a wrong
    // write order would show.
    child->SetVelocity(Vector2f(1.0f, 0.0f));
    for (int i = 0; i < 3; ++i)
        manager->FixedUpdate();
    EXPECT_FALSE(manager->IsInterpolationListDirty());
    // Had the parent been written after its child, the child would have moved with it once more.
    for (Rigidbody2D* body : {parent, child})
    {
        const Vector3f p = TransformOf2D(body).GetPosition();
        EXPECT_FLOAT_EQ(p.x, body->GetBody()->GetPosition().x);
        EXPECT_FLOAT_EQ(p.y, body->GetBody()->GetPosition().y);
        EXPECT_FLOAT_EQ(p.z, 2.0f);
    }
    // Shows that gravity really moved the parent. Without this, the comparisons above would also
    // hold if nothing had moved.
    EXPECT_LT(TransformOf2D(parent).GetPosition().y, 5.0f);
}

TEST_F(Physics2DManagerTest, StaticBodiesAreWrittenBelowTheRootOnlyAndSleepingBodiesNever)
{
    // The holder puts the second static body at depth 1, while the first stays at depth 0. That is
    // the only difference between them that matters here.
    Rigidbody2D* root = MakeBody("Root", kRigidbodyStatic, nullptr, Vector3f(1.0f, 1.0f, 0.0f));
    GameObject* holder = MakeObject("Holder");
    Rigidbody2D* nested = MakeBody("Nested", kRigidbodyStatic, holder, Vector3f(2.0f, 2.0f, 0.0f));
    // The last argument turns interpolation on, so this body could be written by Interpolate as
    // well as by the fixed step, and both must leave it alone.
    Rigidbody2D* sleeper = MakeBody("Sleeper", kRigidbodyDynamic, nullptr, Vector3f(3.0f, 3.0f, 0.0f), 1);
    manager->FixedUpdate();
    manager->FixedUpdate();
    sleeper->SetSleeping(true);
    // The transforms are moved without notification, so the solver bodies stay where they were.
    // From here an x of 9 means "not written", and the body's own x means "written".
    for (Rigidbody2D* body : {root, nested, sleeper})
        TransformOf2D(body).SetPositionAndRotationWithoutNotification(Vector3f(9.0f, 9.0f, 0.0f),
                                                                      Quaternionf::identity());
    for (int step = 0; step < 2; ++step)
    {
        manager->FixedUpdate();
        manager->Interpolate();
        EXPECT_FLOAT_EQ(TransformOf2D(root).GetPosition().x, 9.0f) << "depth 0: never written";
        EXPECT_FLOAT_EQ(TransformOf2D(nested).GetPosition().x, 2.0f) << "depth 1: written every step";
        EXPECT_FLOAT_EQ(TransformOf2D(sleeper).GetPosition().x, 9.0f) << "asleep: neither written nor interpolated";
        // Puts the marker back, so the second pass proves a fresh write and not a leftover of the
        // first.
        TransformOf2D(nested).SetPositionAndRotationWithoutNotification(Vector3f(9.0f, 9.0f, 0.0f),
                                                                        Quaternionf::identity());
    }
}

// While physics writes, a kinematic or sleeping body below a written parent moves its solver body
// with the parent (it is not written itself); an awake dynamic child keeps its own pose. Outside
// the write-back a moved transform still moves its body, in a world without such children too.
TEST_F(Physics2DManagerTest, BodiesBelowAWrittenParentFollowItOnlyWhenTheyAreNotWrittenThemselves)
{
    // `follows` is the expected result: true where the child is not written itself and so has to
    // be carried along by its parent.
    const struct
    {
        const char* name;
        int32_t childType;
        bool asleep, follows;
    } cases[] = {
        {"kinematic child", kRigidbodyKinematic, false, true},
        {"sleeping child", kRigidbodyDynamic, true, true},
        {"awake child", kRigidbodyDynamic, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody2D* parent = MakeBody("Parent", kRigidbodyDynamic, nullptr, Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D* child = MakeBody("Child", c.childType, &parent->GetGameObject(), Vector3f(2.0f, 0.0f, 0.0f));
        // Without gravity no body drifts, so the only change in y is the one made by hand below.
        parent->SetGravityScale(0.0f);
        child->SetGravityScale(0.0f);
        manager->FixedUpdate();
        // Sleep is set after the step, so the body is asleep when the write-back runs.
        if (c.asleep)
            child->SetSleeping(true);
        // Moves only the parent's solver body; its transform learns of it in the write-back.
        // WriteBackPoses is called directly so that no simulation step changes the numbers.
        parent->GetBody()->SetTransform(b2Vec2(0.0f, 3.0f), 0.0f);
        manager->WriteBackPoses();
        const b2Vec2 body = child->GetBody()->GetPosition();
        EXPECT_FLOAT_EQ(TransformOf2D(parent).GetPosition().y, 3.0f);
        EXPECT_FLOAT_EQ(body.x, 2.0f);
        // The child starts at (2, 0). Carried with the parent's move of (0, 3) its body lands at
        // (2, 3), while an awake dynamic child stays at (2, 0) and its transform is written back
        // to that.
        EXPECT_FLOAT_EQ(body.y, c.follows ? 3.0f : 0.0f) << "the child's solver body";
        EXPECT_FLOAT_EQ(TransformOf2D(child).GetPosition().y, c.follows ? 3.0f : 0.0f) << "the child's transform";
        // Takes this pair out of play before the next case places its bodies at the same spot.
        parent->GetGameObject().Deactivate(0);
    }
    Rigidbody2D* alone = MakeBody("Alone", kRigidbodyDynamic, nullptr, Vector3f(1.0f, 1.0f, 0.0f));
    manager->FixedUpdate();
    // SetPosition does notify, unlike the silent setter used elsewhere in these tests, and this is
    // what carries the solver body along.
    TransformOf2D(alone).SetPosition(Vector3f(5.0f, 6.0f, 0.0f));
    EXPECT_FLOAT_EQ(alone->GetBody()->GetPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(alone->GetBody()->GetPosition().y, 6.0f);
}

TEST_F(Physics2DManagerTest, ANonFiniteBodyIsPutBackAtTheOriginAtRestBeforeItsWrite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The three rounds break x, y and the angle in turn. One bad value is enough to reset the
    // whole pose: with NaN in x, the still finite y also goes to 0.
    for (int which = 0; which < 3; ++which)
    {
        Rigidbody2D* body = MakeBody("Broken", kRigidbodyDynamic, nullptr, Vector3f(4.0f, 4.0f, 1.0f));
        body->SetVelocity(Vector2f(3.0f, 3.0f));
        manager->FixedUpdate();
        b2Body* b = body->GetBody();
        (which == 0 ? b->m_xf.p.x : which == 1 ? b->m_xf.p.y : b->m_sweep.a) = nan;
        // Called without a fixed step, so the solver never simulates with the NaN.
        manager->WriteBackPoses();
        const Vector3f p = TransformOf2D(body).GetPosition();
        EXPECT_EQ(p.x, 0.0f) << which;
        EXPECT_EQ(p.y, 0.0f) << which;
        // The depth is not part of the 2D pose, so it survives the reset.
        EXPECT_EQ(p.z, 1.0f) << which;
        EXPECT_EQ(b->GetAngle(), 0.0f) << which;
        EXPECT_EQ(b->GetLinearVelocity().x, 0.0f) << which;
        EXPECT_EQ(b->GetLinearVelocity().y, 0.0f) << which;
        body->GetGameObject().Deactivate(0);
    }
}

TEST_F(Physics2DManagerTest, InterpolationWaitsForAStoredPoseAndNeverChangesZ)
{
    Rigidbody2D* body = MakeBody("Smooth", kRigidbodyDynamic, nullptr, Vector3f(0.0f, 10.0f, 4.0f), 1);
    manager->Interpolate(); // nothing listed yet
    manager->FixedUpdate();
    ASSERT_FALSE(manager->GetInterpolationList().IsEmpty());
    // A reference to the live record, so the checks further down see what later steps store in it.
    const Rigidbody2DInterpolation& record = body->GetInterpolation();
    // The first step fills only the current pose. It takes a second step to turn that one into the
    // previous pose.
    EXPECT_FALSE(record.hasPreviousPose);
    const float firstY = TransformOf2D(body).GetPosition().y;
    manager->Interpolate();
    EXPECT_FLOAT_EQ(TransformOf2D(body).GetPosition().y, firstY) << "no previous pose yet: nothing moves";

    manager->FixedUpdate();
    EXPECT_TRUE(record.hasPreviousPose);
    // The second step moved the old current pose into `previous` before storing the new one.
    EXPECT_FLOAT_EQ(record.previous.position.y, firstY);
    EXPECT_LT(record.current.position.y, firstY);
    // The clock stands at the last fixed step (ratio 0): the previous pose, with the present z.
    body->GetInterpolation().previous.position.z = 100.0f;
    // The 100 planted in the stored z would show up in the transform if z were interpolated too,
    // but the transform keeps its 4.
    manager->Interpolate();
    EXPECT_FLOAT_EQ(TransformOf2D(body).GetPosition().y, firstY);
    EXPECT_FLOAT_EQ(TransformOf2D(body).GetPosition().z, 4.0f);
    // The interpolation's own write does not move the body.
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().y, record.current.position.y);

    // Extrapolation moves along the velocity from the current pose (elapsed 0: stays there).
    body->m_Interpolate = 2;
    // Mode 2 extrapolates. It starts from the current pose, so with no time elapsed the transform
    // jumps from the previous pose to the current one.
    manager->Interpolate();
    EXPECT_FLOAT_EQ(TransformOf2D(body).GetPosition().y, record.current.position.y);
    EXPECT_FLOAT_EQ(TransformOf2D(body).GetPosition().z, 4.0f);
}

TEST_F(Physics2DManagerTest, AnUnloadLeavingOnlyTheGroundBodyRebuildsTheWorldWithTheSettingsGravity)
{
    // Written straight to the field, so the running world keeps its -9.81. The new value reaches
    // the world only when it is rebuilt, which is how the test tells the two outcomes apart.
    settings->m_Gravity = Vector2f(0.0f, -2.0f);
    {
        Rigidbody2D* body = MakeBody("Kept");
        // The ground body counts as one, so "Kept" makes two. The world is rebuilt only when the
        // count is down to the ground body.
        ASSERT_EQ(World().GetBodyCount(), 2);
        GetGlobalCallbacks().objectsUnloaded.Invoke();
        EXPECT_EQ(World().m_gravity.y, -9.81f) << "a body is left: the same world stays";
        EXPECT_EQ(World().GetBodyCount(), 2);
        // Deactivating the object removes its body from the world, which leaves the ground body
        // alone for the next unload.
        body->GetGameObject().Deactivate(0);
    }
    GetGlobalCallbacks().objectsUnloaded.Invoke();
    EXPECT_EQ(World().m_gravity.y, -2.0f);
    EXPECT_EQ(World().GetBodyCount(), 1);
    EXPECT_NE(GetPhysics2DGroundBody(), nullptr);
    EXPECT_EQ(World().GetBodyList(), GetPhysics2DGroundBody());
}

TEST_F(Physics2DManagerTest, ModuleStartupInstallsTheManagerAndShutdownFreesIt)
{
    // Empties the module slot for this test and hands back the present module at the end, so the
    // fixture's manager is in place again.
    const ScopedGlobal<IPhysics2D*> slot(&SetPhysics2DModule, nullptr, GetPhysics2DModule());
    Physics2DModuleShutdown(); // nothing installed: nothing freed
    EXPECT_EQ(GetPhysics2DModule(), nullptr);
    Physics2DModuleStartup();
    ASSERT_NE(GetPhysics2DModule(), nullptr);
    EXPECT_NE(dynamic_cast<Physics2DManager*>(GetPhysics2DModule()), nullptr);
    Physics2DModuleShutdown();
    EXPECT_EQ(GetPhysics2DModule(), nullptr);
}

// A written body keeps its world z and the tilt of its chain: below a parent turned, moved and
// scaled about z only (read without the world rotation), and below a parent tilted about x.
TEST_F(Physics2DManagerTest, AWriteKeepsTheWorldZAndTiltOfFlatAndTiltedChains)
{
    // Quaternions hold the sine and cosine of half the angle, so 0.25 here means a turn of 0.5
    // radians.
    const float half = 0.25f;
    const struct
    {
        const char* name;
        Quaternionf parentRotation;
    } cases[] = {
        {"turned about z", Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half))},
        {"tilted about x", Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* holder = MakeObject("Holder", nullptr, Vector3f(1.0f, 2.0f, 5.0f));
        Transform& parent = *holder->QueryTransform();
        // The scale differs in z only. In the turned case the local z of 1.5 becomes a world z of
        // 5 + 2 * 1.5 = 8, which the write has to preserve.
        parent.SetLocalScale(Vector3f(1.0f, 1.0f, 2.0f));
        parent.SetRotation(c.parentRotation);
        Rigidbody2D* body = MakeBody("Body", kRigidbodyDynamic, holder, Vector3f(0.0f, 0.0f, 0.0f));
        TransformOf2D(body).SetLocalPosition(Vector3f(1.0f, 0.0f, 1.5f));
        Vector3f before;
        Quaternionf beforeRotation;
        // Taken before the solver body is moved, as the reference for the z and the tilt that must
        // survive.
        TransformOf2D(body).GetPositionAndRotation(before, beforeRotation);
        body->GetBody()->SetTransform(b2Vec2(3.0f, 4.0f), 0.5f);
        // A sleeping body is skipped by the write-back, so the body must be awake for the write
        // under test to happen.
        body->GetBody()->SetAwake(true);
        manager->WriteBackPoses();
        Vector3f after;
        Quaternionf rotation;
        TransformOf2D(body).GetPositionAndRotation(after, rotation);
        EXPECT_NEAR(after.x, 3.0f, 1e-5f);
        EXPECT_NEAR(after.y, 4.0f, 1e-5f);
        EXPECT_NEAR(after.z, before.z, 1e-5f);
        const Quaternionf expected = ComposeZRotation(beforeRotation, 0.5f);
        // A quaternion and its negation are the same rotation, so the absolute value of the dot
        // product is compared with 1.
        EXPECT_NEAR(std::fabs(Dot(rotation, expected)), 1.0f, 1e-5f);
        holder->Deactivate(0);
    }
}

TEST_F(Physics2DManagerTest, ComposingAZAngleKeepsTheTiltAboutXAndY)
{
    const float half = 0.3f;
    const Quaternionf tiltX(std::sin(half), 0.0f, 0.0f, std::cos(half));
    // The angles lie between -pi and pi, so the angle read back can be compared directly without
    // wrapping.
    for (float angle : {0.0f, 0.5f, -2.0f, 3.0f})
        for (const Quaternionf& q : {Quaternionf::identity(), tiltX, -tiltX})
        {
            const Quaternionf r = ComposeZRotation(q, angle);
            EXPECT_NEAR(ZAngleOfRotation(r), angle, 1e-5f) << angle;
            // The turn is about the world z axis: the tilt of the local z axis stays.
            const Vector3f z = RotateVectorByQuat(r, Vector3f(0.0f, 0.0f, 1.0f));
            const Vector3f expected = RotateVectorByQuat(q, Vector3f(0.0f, 0.0f, 1.0f));
            // The turn may swing the tilted axis round z, so x and y are compared only by their
            // squared length. For the tilt of 0.6 radians, z stays at cos 0.6, about 0.83.
            EXPECT_NEAR(z.z, expected.z, 1e-5f);
            EXPECT_NEAR(z.x * z.x + z.y * z.y, expected.x * expected.x + expected.y * expected.y, 1e-5f);
        }
    // A quaternion and its negation name the same angle.
    const Quaternionf turn(0.0f, 0.0f, std::sin(1.0f), std::cos(1.0f));
    // The half angle 1 stands for a turn of 2 radians, and the negated quaternion must give 2 as
    // well.
    EXPECT_NEAR(ZAngleOfRotation(-turn), 2.0f, 1e-6f);
}
