// The launched bolt over a stand-in for the physics ray (a wall at z = 2 facing the bolt): riding on
// the launcher, a flight without a hit ending at the time limit, a bounce at a tenth of the speed
// with a spin and the low-speed gravity after it, the hand-over to a target (passing on disarmed,
// or ending the flight with the states changed), and missing references reported once.
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Mechanisms/Projectile.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbowTarget.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <optional>

namespace GameTest::ProjectileSuite
{
using Game::Projectile;
using Game::PuzzleItem;
using TarvoEngine::Quaternion;
using TarvoEngine::RaycastHit;
using TarvoEngine::Vector3;

// The one wall the stand-in ray meets: the plane z = 2, hit only when moving towards +z.
struct Wall
{
    // While this is null the ray misses everything, so tests that never call MakeWall have no wall
    // at all.
    qv::Ref<TarvoEngine::Collider> collider;
    // Counts calls, misses included, so an unchanged count proves that no ray was cast.
    int32_t rays = 0;
    int32_t mask = 0;
};
// The replacement ray is a plain function without captures, so it can reach its wall only through
// static state. That state outlives a test, which is why SetUp and TearDown both reset it.
Wall& TheWall()
{
    static Wall wall;
    return wall;
}

// Takes the place of the engine's ray call, so its signature must match that call exactly. The
// unnamed float is ignored: a wall ahead is reported however far away it is, and tests have to
// choose speeds whose step really crosses z = 2.
bool WallRaycast(Vector3& origin, Vector3& direction, RaycastHit& hit, float, int32_t mask,
                 TarvoEngine::QueryTriggerInteraction)
{
    Wall& wall = TheWall();
    ++wall.rays;
    wall.mask = mask;
    const Vector3 d = Vector3::Normalize(direction);
    // The test on d.z also guards the division below. An origin on the plane or beyond it misses,
    // so a bolt that has passed through cannot hit the wall again.
    if (wall.collider.IsNull() || d.z <= 0.0f || origin.z >= 2.0f)
        return false;
    // The direction is normalized, so t is a true distance. From the origin along (5, 0, 10), d.z
    // is about 0.894 and t about 2.236, which puts the hit point at (1, 0, 2).
    const float t = (2.0f - origin.z) / d.z;
    hit = RaycastHit{};
    hit.m_Point = origin + d * t;
    hit.m_Normal = Vector3{0, 0, -1};
    hit.m_Distance = t;
    hit.m_Collider = wall.collider;
    return true;
}

class ProjectileTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        TheWall() = Wall{};
        // Has to be in place before the first Update of the bolt; TearDown takes it out again by
        // resetting the optional.
        m_Ray.emplace(TarvoEngine::icall::Physics_INTERNAL_CALL_Internal_Raycast, &WallRaycast);
        // A quarter second is exact in binary, so four frames add up to exactly 1 s. The time
        // limit test depends on that.
        s_DeltaTime = 0.25f;
        qv::Ref<TarvoEngine::GameObject> crossbow = Make("Crossbow");
        launcher = Add<PuzzleItem>(crossbow);
        // Launcher and companion start in states other than the 0 and 2 a finished flight leaves,
        // so ExpectEnded sees real changes.
        launcher->SetState(2);
        companion = Add<PuzzleItem>(Make("Trigger"));
        companion->SetState(1);
        boltObject = Make("Bolt");
        boltObject->get_transform()->set_position(Vector3{1, 0, 0});
        shown = Add<Game::VisibilityController>(boltObject);
        shown->SetVisible(true);
        ownItem = Add<PuzzleItem>(boltObject);
        bolt = Add<Projectile>(boltObject);
        bolt->launcher = launcher;
        bolt->companionItem = companion;
        // The two gravities differ widely, so one frame's change of velocity.y tells which one
        // acted: -0.25 for this one, -2 for the flight gravity.
        bolt->lowSpeedGravity = -1.0f;
        bolt->flightGravity = -8.0f;
        bolt->collisionLayers.m_Mask = 1 << 8;
        impact = Clip("thud.wav", 0.5f);
        bolt->impactClip = impact;
        bolt->Start();
    }
    void TearDown() override
    {
        // Lets go of the collider before the fixture takes down the objects of the test.
        TheWall() = Wall{};
        m_Ray.reset();
        PuzzleFixture::TearDown();
    }
    // Starts a flight by writing the two fields directly; the next Update is its first flying
    // frame. The position is left alone, so callers place the bolt first.
    void Release(Vector3 velocity)
    {
        bolt->velocity = velocity;
        bolt->flying = true;
    }
    // The wall's object, optionally a target in the given state.
    qv::Ref<TarvoEngine::GameObject> MakeWall(std::optional<int32_t> targetState)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Wall");
        TheWall().collider = Add<TarvoEngine::BoxCollider>(go);
        if (targetState)
        {
            // Without a state, `target` keeps its value from an earlier call, so callers should
            // read it only after asking for a target.
            target = Add<Game::PuzzleItemCrossbowTarget>(go);
            target->SetState(*targetState);
            target->hitSound = Clip("hit.wav", 0.5f);
        }
        return go;
    }
    Vector3 Position() const { return boltObject->get_transform()->get_position(); }
    // What a finished flight leaves behind: the bolt hidden, its own item and the companion in
    // state 2, the launcher in state 0. A test that ends two flights must set these back in
    // between, or the second check proves nothing.
    void ExpectEnded()
    {
        EXPECT_FALSE(bolt->flying);
        EXPECT_FALSE(shown->get_IsVisible());
        EXPECT_EQ(ownItem->get_State(), 2);
        EXPECT_EQ(companion->get_State(), 2);
        EXPECT_EQ(launcher->get_State(), 0);
    }
    int Warnings(const char* containing) const
    {
        // Log lines start with their level and a space, and "2 " marks a warning. Searching
        // backwards from position 0 can match only at the start of the line.
        int n = 0;
        for (const std::string& line : LogLines())
            n += line.rfind("2 ", 0) == 0 && line.find(containing) != std::string::npos ? 1 : 0;
        return n;
    }

    qv::Ref<PuzzleItem> launcher, companion, ownItem;
    qv::Ref<TarvoEngine::GameObject> boltObject;
    qv::Ref<Game::VisibilityController> shown;
    qv::Ref<Projectile> bolt;
    qv::Ref<Game::PuzzleItemCrossbowTarget> target;
    qv::Ref<TarvoEngine::AudioClip> impact;

  private:
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Physics_INTERNAL_CALL_Internal_Raycast)>> m_Ray;
};

TEST_F(ProjectileTest, RidingItFollowsTheLauncherAimedAlongItsRightAxis)
{
    qv::Ref<TarvoEngine::Transform> carrier = launcher->get_transform();
    struct Case
    {
        Vector3 position;
        Vector3 euler;
    };
    // The second pose turns the launcher's right axis to -z, so the bolt belongs at (3, -2, 6).
    // The third turns about all three axes, which would expose a wrong order of rotations.
    for (const Case& c : {Case{{0, 0, 0}, {0, 0, 0}}, Case{{3, -2, 7}, {0, 90, 0}}, Case{{-1, 4, 0}, {30, 45, 60}}})
    {
        carrier->set_position(c.position);
        carrier->set_rotation(Quaternion::Euler(c.euler));
        bolt->Update();
        EXPECT_EQ(Position(), carrier->TransformPoint(Vector3{1, 0, 0}));
        // Undoing the model's turn, its forward axis points along the launcher's right.
        qv::Ref<TarvoEngine::Transform> self = boltObject->get_transform();
        // The model's fixed turn is the rightmost factor of the bolt's rotation, so multiplying by
        // its inverse on the right cancels it and leaves the aim alone.
        const Vector3 forward =
            self->get_rotation() * Quaternion::Inverse(Quaternion::Euler(-90, 0, 180)) * Vector3{0, 0, 1};
        EXPECT_EQ(forward, carrier->get_right()) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
        EXPECT_TRUE(bolt->armed);
        EXPECT_EQ(bolt->get_FlightTime(), 0.0f);
    }
    EXPECT_EQ(TheWall().rays, 0) << "no ray while riding";
}

TEST_F(ProjectileTest, WithoutAHitItFliesUnderGravityAndEndsAfterTheTimeLimit)
{
    Release(Vector3{0, 0, -10});
    bolt->Update();
    EXPECT_EQ(companion->get_State(), 0) << "the companion is locked while it flies";
    // The height is still 0 although velocity.y is already -2: the frame moves the bolt with the
    // old velocity and adds gravity afterwards.
    EXPECT_EQ(Position(), (Vector3{1, 0, -2.5f}));
    EXPECT_FLOAT_EQ(bolt->velocity.y, -2.0f) << "the flight gravity at speed";
    EXPECT_EQ(TheWall().mask, 1 << 8);
    // Four frames bring the flight time to 1 s, which the fifth still accepts; the sixth finds
    // 1.25 s and ends the flight.
    for (int frame = 2; frame <= 5; ++frame)
        bolt->Update();
    EXPECT_TRUE(bolt->flying) << "the check at 1 s exactly does not end it";
    bolt->Update();
    ExpectEnded();
    // Back on the launcher with the next frame.
    bolt->Update();
    EXPECT_EQ(Position(), (Vector3{1, 0, 0}));
}

TEST_F(ProjectileTest, ASurfaceThatIsNoActiveTargetBouncesItAtATenthOfTheSpeedSpinning)
{
    // No value builds a plain wall; state 1 builds a target that is not active, as state 2 would
    // be.
    for (std::optional<int32_t> state : {std::optional<int32_t>{}, std::optional<int32_t>{1}})
    {
        SCOPED_TRACE(state ? "an inactive target" : "a plain wall");
        qv::Ref<TarvoEngine::GameObject> wall = MakeWall(state);
        boltObject->get_transform()->set_position(Vector3{0, 0, 0});
        bolt->flying = false;
        bolt->Update();
        // The riding frame just above put the bolt back at the launcher's (1, 0, 0), so it has to
        // be placed again before the release.
        boltObject->get_transform()->set_position(Vector3{0, 0, 0});
        qv::Ref<TarvoEngine::AudioSource> source = boltObject->GetComponent<TarvoEngine::AudioSource>();
        // Silences the source, so that a sound left from the previous round cannot satisfy the
        // isPlaying check below.
        source->Stop();
        // One frame would carry the bolt 2.5 along z, past the wall at 2, so the hit falls within
        // this step.
        Release(Vector3{5, 0, 10});
        bolt->Update();
        EXPECT_EQ(Position(), (Vector3{0, 0, 0})) << "the bouncing frame does not move it";
        // Mirrored at the normal (0, 0, -1), the velocity becomes (5, 0, -10); a tenth of that is
        // left.
        EXPECT_EQ(bolt->velocity, (Vector3{0.5f, 0, -1}));
        EXPECT_TRUE(bolt->get_IsSpinning());
        EXPECT_EQ(bolt->get_Spin(), (Vector3{0, -50, 0}));
        EXPECT_TRUE(source->get_isPlaying()) << "the impact sound on the bolt's own source";
        bolt->Update();
        // The speed is about 1.1 here, at which a bolt that does not spin would get the flight
        // gravity. So the spin decides, not the speed.
        EXPECT_FLOAT_EQ(bolt->velocity.y, -0.25f) << "spinning: the low-speed gravity";
        EXPECT_EQ(Position(), (Vector3{0.125f, 0, -0.25f}));
        if (state)
        {
            EXPECT_EQ(PooledWith(target->hitSound), 0) << "an inactive target is not hit";
        }
        TarvoEngine::Object::DestroyImmediate(wall);
    }
}

TEST_F(ProjectileTest, TheGravityDependsOnTheSpeedAndTheSpin)
{
    struct Case
    {
        Vector3 velocity;
        float gravityStep; // velocity.y after one frame minus before
    };
    // Speeds 0.4 and 0.6 lie on either side of the switch between the gravities. With 0.25 s
    // frames the steps are -1 * 0.25 and -8 * 0.25. All cases move towards -z, away from any wall.
    for (const Case& c : {Case{{0, 0, -0.4f}, -0.25f}, Case{{0, 0, -0.6f}, -2.0f}, Case{{0, 0, -10}, -2.0f}})
    {
        Release(c.velocity);
        bolt->Update();
        EXPECT_FLOAT_EQ(bolt->velocity.y - c.velocity.y, c.gravityStep) << c.velocity.z;
        // A riding frame between the cases puts the bolt back on the launcher before its next
        // release.
        bolt->flying = false;
        bolt->Update();
    }
}

TEST_F(ProjectileTest, AnActiveTargetTakesTheHitAndEndsTheFlightOnlyWithAStuckCopy)
{
    // Without a copy: disarmed, it passes on and tests no more hits.
    MakeWall(2);
    boltObject->get_transform()->set_position(Vector3{0, 0, 0});
    Release(Vector3{0, 0, 10});
    bolt->Update();
    EXPECT_FALSE(bolt->armed);
    EXPECT_TRUE(bolt->flying);
    EXPECT_EQ(PooledWith(target->hitSound), 1);
    EXPECT_EQ(Position(), (Vector3{0, 0, 2.5f})) << "it flies on through";
    const int32_t rays = TheWall().rays;
    bolt->Update();
    EXPECT_EQ(TheWall().rays, rays);
    // With the two updates above these make six, the same length as a flight without a hit.
    for (int i = 0; i < 4; ++i)
        bolt->Update();
    ExpectEnded();

    // With one: the copy shows at the bolt's pose and the flight ends in the hitting frame.
    launcher->SetState(2);
    // Undoes what the first flight left, so that the second ExpectEnded has changes to find.
    companion->SetState(1);
    ownItem->SetState(1);
    shown->SetVisible(true);
    // A riding frame arms the bolt again; without it the second release would test no hits. It
    // also moves the bolt, hence the new position after it.
    bolt->Update();
    boltObject->get_transform()->set_position(Vector3{0, 0, 0});
    qv::Ref<TarvoEngine::GameObject> copy = Make("Stuck Bolt");
    qv::Ref<Game::VisibilityController> copyShown = Add<Game::VisibilityController>(copy);
    // Hidden beforehand, so only the hit can account for its being visible later.
    copyShown->SetVisible(false);
    target->stuckBolt = copy;
    Release(Vector3{0, 0, 10});
    bolt->Update();
    ExpectEnded();
    EXPECT_TRUE(copyShown->get_IsVisible());
    // The copy takes the pose the bolt had before the step, not the point on the wall at z = 2.
    EXPECT_EQ(copy->get_transform()->get_position(), (Vector3{0, 0, 0}));
    // The count runs over both halves of the test: one hit each.
    EXPECT_EQ(PooledWith(target->hitSound), 2);
}

TEST_F(ProjectileTest, MissingReferencesAreReportedOnceAndTheirStepsSkipped)
{
    qv::Ref<TarvoEngine::GameObject> bare = Make("Loose Bolt");
    bare->get_transform()->set_position(Vector3{4, 5, 6});
    // The object carries nothing but the Projectile, so launcher, companion, VisibilityController
    // and own puzzle item are all absent.
    qv::Ref<Projectile> loose = Add<Projectile>(bare);
    loose->Start();
    // The second round repeats both riding and a whole flight, so a warning given each time would
    // be counted twice below.
    for (int round = 0; round < 2; ++round)
    {
        bare->get_transform()->set_position(Vector3{4, 5, 6});
        loose->Update();
        EXPECT_EQ(bare->get_transform()->get_position(), (Vector3{4, 5, 6})) << "no launcher to ride on";
        loose->velocity = Vector3{0, 0, -1};
        loose->flying = true;
        for (int i = 0; i < 6; ++i)
            loose->Update();
        EXPECT_FALSE(loose->flying) << "the time limit still ends it";
    }
    EXPECT_EQ(Warnings("no launcher"), 1);
    EXPECT_EQ(Warnings("no companion item"), 1);
    EXPECT_EQ(Warnings("no VisibilityController"), 1);
    EXPECT_EQ(Warnings("no puzzle item of its own"), 1);
    // One for each missing reference, all naming the object; a fifth warning about it would fail
    // here.
    EXPECT_EQ(Warnings("Loose Bolt"), 4);
}
} // namespace GameTest::ProjectileSuite
