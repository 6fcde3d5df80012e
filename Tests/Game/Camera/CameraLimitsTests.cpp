// The five limits kinds: the clamps (pitch relative or absolute, outward pitch and yaw, the cone),
// the frame-rate independent glide, the speed correction that stops a turn at the limit, touches,
// target poses, the exit waypoint, the focus distance, the state-kind check and the name marker.
#include "Game/Camera/CameraLimits.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <algorithm>
#include <cmath>

namespace CameraLimitsTests
{
using Game::CameraLimits;
using Game::CameraLimitsFixed;
using Game::CameraLimitsOutwardPitch;
using Game::CameraLimitsOutwardPitchAndYaw;
using Game::CameraLimitsPitch;
using Game::CameraLimitsRadial;
using TarvoEngine::GameObject;
using TarvoEngine::Quaternion;
using TarvoEngine::Transform;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// A rotation looking `down` degrees below the horizon, turned `yaw` degrees about the world up.
Quaternion Looking(float down, float yaw = 0)
{
    // A positive x angle in Euler turns the forward axis downwards, so a positive `down` looks
    // below the horizon and the cases that look up use negative values.
    return Quaternion::Euler(down, yaw, 0);
}

// Most tests put the limits object at (0, 0, -5) with no rotation, so it stands 5 units from the
// pivot at the origin and looks straight at it along +z. With the pivot at the origin, the length
// of a position is also its pivot distance.
class CameraLimitsTest : public GameTest::PuzzleFixture
{
  protected:
    // A limits object at `at` (looking as `rotation`) under a pivot at the origin.
    template <class T> qv::Ref<T> MakeLimits(Vector3 at, Quaternion rotation = Quaternion::get_identity())
    {
        qv::Ref<GameObject> centre = Make("Pivot");
        qv::Ref<GameObject> go = Make("Limits");
        go->get_transform()->SetParent(centre->get_transform(), false);
        go->get_transform()->set_position(at);
        go->get_transform()->set_rotation(rotation);
        // The component goes on last, once the parent and the pose are set, because the pivot and
        // its distance are already resolved when Add returns. Awake's own test reads a distance of
        // 5 for (3, 0, 4) with no further call.
        return Add<T>(go);
    }
    qv::Ref<Transform> MakeCamera(Vector3 at, Quaternion rotation)
    {
        // The limits steer a bare transform, so the rig needs no Camera component.
        qv::Ref<Transform> t = Make("Rig")->get_transform();
        t->set_position(at);
        t->set_rotation(rotation);
        return t;
    }
    static qv::Ref<Game::TouchInfo> Moving(Vector2 velocity)
    {
        // Only the velocity is filled in, as the touch steps under test turn a finger's velocity
        // into yaw and pitch speeds.
        qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
        touch->velocity = velocity;
        return touch;
    }
};

TEST_F(CameraLimitsTest, PitchClampsRelativeToALevelLimitsObject)
{
    qv::Ref<CameraLimitsPitch> limits = MakeLimits<CameraLimitsPitch>(Vector3{0, 0, -5});
    // `changed` is the answer expected from ClampRotation: true only when it altered the rotation.
    // With a limit of 60, 70 down is cut to 60 while 40 up passes, and the two rows at 89 lie
    // close to straight up and down, where a pitch within 90 must still pass untouched.
    struct Case
    {
        float max, down, expectedDown;
        bool changed;
    } cases[] = {
        {60, 30, 30, false}, {60, 70, 60, true}, {60, -40, -40, false}, {90, 89, 89, false}, {90, -89, -89, false},
    };
    for (const Case& c : cases)
    {
        limits->maxPitch = c.max;
        // The heading of 25 is there to catch a clamp that rebuilds the rotation from the pitch
        // alone. It is read back below as the angle of the forward vector on the level plane,
        // turned from radians into degrees.
        Quaternion q = Looking(c.down, 25);
        EXPECT_EQ(limits->ClampRotation(q), c.changed) << c.down;
        EXPECT_NEAR(CameraLimits::PitchDown(q), c.expectedDown, 0.01f) << c.down;
        const Vector3 f = q * Vector3::get_forward();
        EXPECT_NEAR(std::atan2(f.x, f.z) * 57.29578f, 25.0f, 0.01f) << "the yaw is kept, " << c.down;
    }
    // A tilted limits object moves the range with it: 20 down is its level, so 70 down is 50 past it.
    limits->get_transform()->set_rotation(Looking(20));
    // With the limits object tilted 20 down, a maximum of 40 puts the lowest view at 20 + 40 = 60
    // below the horizon, so 70 comes back as 60.
    limits->maxPitch = 40;
    Quaternion q = Looking(70);
    EXPECT_TRUE(limits->ClampRotation(q));
    EXPECT_NEAR(CameraLimits::PitchDown(q), 60.0f, 0.01f);
    limits->absolutePitch = true;
    q = Looking(30);
    EXPECT_FALSE(limits->ClampRotation(q)) << "absolute: measured from the horizon";
}

TEST_F(CameraLimitsTest, TheGlideDecaysAlikeAtEveryFrameRate)
{
    qv::Ref<CameraLimitsPitch> limits = MakeLimits<CameraLimitsPitch>(Vector3{0, 0, -5});
    for (int fps : {30, 60})
    {
        // Each frame rate gets its own camera and state, so the second run does not start from the
        // decayed speed and moved camera of the first.
        qv::Ref<Transform> camera = MakeCamera(Vector3{0, 0, -5}, Quaternion::get_identity());
        qv::Ref<CameraLimits::State> state = limits->CreateState();
        state->yawSpeed = 100;
        s_DeltaTime = 1.0f / static_cast<float>(fps);
        // The loop runs `fps` steps of 1/fps, one second in all, which must leave a hundredth of
        // the speed: 100 becomes 1. A factor of 0.01 to the power of the frame time does this,
        // about 0.858 a frame at 30 and 0.926 at 60. A fixed factor per frame would decay twice as
        // fast at 60.
        for (int i = 0; i < fps; ++i)
            limits->UpdateCamera(state, camera, 0.2f);
        EXPECT_NEAR(state->yawSpeed, 1.0f, 0.01f) << fps;
        EXPECT_NEAR(Vector3::Distance(camera->get_position(), Vector3{0, 0, 0}), 5.0f, 0.01f)
            << "the orbit keeps the pivot distance";
    }
}

TEST_F(CameraLimitsTest, ASteadyPushDownStopsAtTheLimitInsteadOfPassingIt)
{
    qv::Ref<CameraLimitsPitch> limits = MakeLimits<CameraLimitsPitch>(Vector3{0, 0, -5});
    limits->maxPitch = 45;
    limits->damping = 0;
    qv::Ref<Transform> camera = MakeCamera(Vector3{0, 0, -5}, Quaternion::get_identity());
    qv::Ref<CameraLimits::State> state = limits->CreateState();
    s_DeltaTime = 1.0f / 30;
    float deepest = 0;
    for (int i = 0; i < 120; ++i)
    {
        // The speed is set again before each step, because the update may lower it at the limit
        // and one push would then prove little. A positive pitch speed turns the view down.
        state->pitchSpeed = 200; // a finger keeps pushing
        limits->UpdateCamera(state, camera, 10.0f);
        // The deepest pitch of all 120 frames is kept, so a frame that overshoots and is pulled
        // back in the next one still fails the test. The final pitch alone would hide that.
        deepest = std::max(deepest, CameraLimits::PitchDown(camera->get_rotation()));
    }
    EXPECT_LT(deepest, 45.5f);
    EXPECT_NEAR(CameraLimits::PitchDown(camera->get_rotation()), 45.0f, 1.0f);
    const Vector3 p = camera->get_position();
    // std::max keeps its first argument when the second is not a number, so the running maximum
    // cannot reveal a broken pose. The position is therefore tested for finite values separately.
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(CameraLimitsTest, TouchesStopTheGlideAndReplaceTheSpeeds)
{
    struct Kind
    {
        qv::Ref<CameraLimits> limits;
        // The kinds that look at the pivot and those that look outwards answer the same finger
        // movement with opposite signs, and yaw has the opposite sign to pitch in both. The 0 of
        // the fixed kind means that touches leave both of its speeds at zero.
        float pitchSign; // pitch speed for an upward finger velocity, by its sign
    } kinds[] = {
        {MakeLimits<CameraLimitsPitch>(Vector3{0, 0, -5}), -1},
        {MakeLimits<CameraLimitsRadial>(Vector3{0, 0, -5}), -1},
        {MakeLimits<CameraLimitsOutwardPitch>(Vector3{0, 0, -5}), 1},
        {MakeLimits<CameraLimitsOutwardPitchAndYaw>(Vector3{0, 0, -5}), 1},
        {MakeLimits<CameraLimitsFixed>(Vector3{0, 0, -5}), 0},
    };
    // The yaw speed is scaled by the main camera's aspect, so it is read here and the expectation
    // holds for whatever aspect the test camera has.
    const float aspect = TarvoEngine::Camera::get_main()->get_aspect();
    for (const Kind& k : kinds)
    {
        qv::Ref<CameraLimits::State> state = k.limits->CreateState();
        EXPECT_EQ(state->yawSpeed, 0.0f);
        k.limits->OnTouchMoved(state, Moving(Vector2{0.5f, 0.25f}));
        // The same touch is sent twice to tell replacing from adding. A vertical velocity of 0.25
        // gives 0.07 x 768 x 0.25 = 13.44 after either call, where adding would give 26.88.
        k.limits->OnTouchMoved(state, Moving(Vector2{0.5f, 0.25f}));
        EXPECT_NEAR(state->pitchSpeed, k.pitchSign * 0.07f * 768 * 0.25f, 1e-3f) << "replaced, not added";
        EXPECT_NEAR(state->yawSpeed, -k.pitchSign * 0.07f * 1024 * 0.5f * aspect, 1e-3f);
        // A finger put down without moving must stop a running glide. The speeds left by the moves
        // above are not zero, except for the fixed kind, so this shows the reset.
        k.limits->OnTouchAdded(state, Moving(Vector2{0, 0}));
        EXPECT_EQ(state->yawSpeed, 0.0f);
        EXPECT_EQ(state->pitchSpeed, 0.0f);
    }
}

TEST_F(CameraLimitsTest, ARecordOfAnotherKindIsAssertedAndLeftAlone)
{
    GameTest::FailedAsserts failed;
    qv::Ref<CameraLimitsPitch> pitch = MakeLimits<CameraLimitsPitch>(Vector3{0, 0, -5});
    qv::Ref<CameraLimitsRadial> radial = MakeLimits<CameraLimitsRadial>(Vector3{0, 0, -5});
    // A record belongs to the kind that created it. This one comes from the radial limits and is
    // handed to the pitch limits below, in both the touch step and the camera step.
    qv::Ref<CameraLimits::State> foreign = radial->CreateState();
    qv::Ref<Transform> camera = MakeCamera(Vector3{0, 0, -5}, Quaternion::get_identity());
    pitch->OnTouchMoved(foreign, Moving(Vector2{1, 1}));
    pitch->UpdateCamera(foreign, camera, 1);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0], failed[1]) << "one text for every kind";
    // The assertion alone is not enough: the step must also return before it uses the record. The
    // touch of (1, 1) would have set a pitch speed, and the camera must stand where it was.
    EXPECT_EQ(foreign->pitchSpeed, 0.0f);
    EXPECT_EQ(camera->get_position(), (Vector3{0, 0, -5}));
    // The outward pitch and yaw kind has its own record, which the outward steps accept.
    qv::Ref<CameraLimitsOutwardPitchAndYaw> both = MakeLimits<CameraLimitsOutwardPitchAndYaw>(Vector3{0, 0, -5});
    // This kind shares its touch step with the plain outward pitch kind, so the check there has to
    // accept the record of the more specific kind too. The count staying at 2 shows that it does.
    both->OnTouchMoved(both->CreateState(), Moving(Vector2{1, 1}));
    EXPECT_EQ(failed.size(), 2u);
}

TEST_F(CameraLimitsTest, TheRadialConeClampsOnlyWithAPositiveAngle)
{
    qv::Ref<CameraLimitsRadial> limits = MakeLimits<CameraLimitsRadial>(Vector3{0, 0, -5});
    // An angle of zero or less switches the cone off, so yaws of 120 and 60 pass unchanged. With
    // 30, a yaw of 45 is brought back to the edge of the cone on its own side, and so -45 ends at
    // -30 and not at 30.
    struct Case
    {
        float maxAngle, yaw;
        bool changed;
        float expectedYaw;
    } cases[] = {
        {0, 120, false, 120}, {-5, 60, false, 60}, {30, 20, false, 20}, {30, 45, true, 30}, {30, -45, true, -30}};
    for (const Case& c : cases)
    {
        limits->maxAngle = c.maxAngle;
        Quaternion q = Looking(0, c.yaw);
        EXPECT_EQ(limits->ClampRotation(q), c.changed) << c.maxAngle << " " << c.yaw;
        // The angle between the two rotations is compared and not their components, since a
        // quaternion and its negation stand for the same rotation.
        EXPECT_NEAR(Quaternion::Angle(q, Looking(0, c.expectedYaw)), 0.0f, 0.05f) << c.maxAngle << " " << c.yaw;
    }
}

TEST_F(CameraLimitsTest, OutwardPitchAndYawClampsTheYawAndAnswersThePitchOnTheLimit)
{
    qv::Ref<CameraLimitsOutwardPitchAndYaw> limits = MakeLimits<CameraLimitsOutwardPitchAndYaw>(Vector3{0, 0, 1});
    limits->minYaw = -40;
    limits->maxYaw = 40;
    limits->maxPitch = 30;
    // Yaw and pitch are clamped independently of each other: a yaw of 70 becomes 40 with the pitch
    // kept, and a view 50 up becomes 30 up with the yaw of 10 kept.
    struct Case
    {
        float down, yaw;
        bool changed;
        float expectedDown, expectedYaw;
    } cases[] = {
        {0, 70, true, 0, 40},
        {0, -70, true, 0, -40},
        {-10, 10, false, -10, 10},
        {-50, 10, true, -30, 10},
    };
    for (const Case& c : cases)
    {
        Quaternion q = Looking(c.down, c.yaw);
        EXPECT_EQ(limits->ClampRotation(q), c.changed) << c.down << " " << c.yaw;
        EXPECT_NEAR(Quaternion::Angle(q, Looking(c.expectedDown, c.expectedYaw)), 0.0f, 0.05f)
            << c.down << " " << c.yaw;
    }
    // Exactly on the yaw limit (the limit set to the measured yaw): the pitch clamp's answer alone.
    for (float down : {0.0f, -50.0f})
    {
        const Quaternion q0 = Looking(down, 25);
        const Vector3 f = q0 * Vector3::get_forward();
        // Euler angles go through rounding, so a plain 25 might fall just inside or outside the
        // limit. The limit is taken from the rotation itself, as the angle between forward and the
        // view direction laid flat. It must be normalised after flattening: looking 50 up, its
        // level part is only about 0.64 long, which would give a wrong angle.
        limits->maxYaw =
            Game::MathUtil::SafeAcos(Vector3::Dot(Vector3::get_forward(), Vector3::Normalize(Vector3{f.x, 0, f.z}))) *
            57.29578f;
        Quaternion q = q0;
        // With the yaw exactly on its limit, the result must come from the pitch: false for a
        // level view, true for 50 up, which ends at 30 up with the yaw still 25.
        EXPECT_EQ(limits->ClampRotation(q), down < -30) << down;
        EXPECT_NEAR(Quaternion::Angle(q, Looking(std::max(down, -30.0f), 25)), 0.0f, 0.05f) << down;
    }
}

TEST_F(CameraLimitsTest, AwakeResolvesThePivotAndAssertsABadYawRange)
{
    qv::Ref<CameraLimitsPitch> limits = MakeLimits<CameraLimitsPitch>(Vector3{3, 0, 4});
    EXPECT_EQ(limits->get_Pivot(), limits->get_transform()->get_parent()) << "no pivot: the parent";
    EXPECT_FLOAT_EQ(limits->get_Distance(), 5.0f);
    qv::Ref<GameObject> other = Make("Other Pivot");
    other->get_transform()->set_position(Vector3{3, 4, 4});
    limits->pivot = other->get_transform();
    // The pivot was resolved when the component was added, so Awake runs again by hand to take in
    // the new one. From (3, 0, 4) to (3, 4, 4) the distance is 4.
    limits->Awake();
    EXPECT_EQ(limits->get_Pivot(), other->get_transform());
    EXPECT_FLOAT_EQ(limits->get_Distance(), 4.0f);

    GameTest::FailedAsserts failed;
    // The assertion collector is declared before this object is made, so a complaint about the
    // default range would be caught too.
    qv::Ref<CameraLimitsOutwardPitchAndYaw> yaw = MakeLimits<CameraLimitsOutwardPitchAndYaw>(Vector3{0, 0, 2});
    EXPECT_TRUE(failed.empty()) << "the defaults are a valid range";
    // Each range has one bad end: a minimum as low as -190, a minimum above 0, or a maximum of 0.
    // Each Awake must assert once, which makes 3 in all.
    for (auto range : {std::pair{-190.0f, 40.0f}, std::pair{10.0f, 40.0f}, std::pair{-40.0f, 0.0f}})
    {
        yaw->minYaw = range.first;
        yaw->maxYaw = range.second;
        yaw->Awake();
    }
    EXPECT_EQ(failed.size(), 3u);
    EXPECT_FLOAT_EQ(yaw->get_Distance(), 2.0f) << "goes on after the assertion";
}

TEST_F(CameraLimitsTest, TargetPosesStandAtThePivotDistance)
{
    qv::Ref<CameraLimitsPitch> pitch = MakeLimits<CameraLimitsPitch>(Vector3{0, 0, -5});
    pitch->maxPitch = 30;
    Vector3 position{0, 10, -1};
    Quaternion rotation = Quaternion::get_identity();
    // Position and rotation go in as the present pose and come out as the target. From (0, 10, -1)
    // the pivot is seen about 84 degrees down, which the limit cuts to 30. At distance 5 the
    // camera then stands about 2.5 up and 4.3 back.
    pitch->GetTargetPose(position, rotation);
    EXPECT_NEAR(CameraLimits::PitchDown(rotation), 30.0f, 0.01f) << "the view from above, clamped";
    EXPECT_NEAR(Vector3::Magnitude(position), 5.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(position + (rotation * Vector3::get_forward()) * 5.0f, Vector3{0, 0, 0}), 0, 1e-3f)
        << "looking at the pivot";

    qv::Ref<CameraLimitsOutwardPitch> outward =
        MakeLimits<CameraLimitsOutwardPitch>(Vector3{0, 0, 2}, Quaternion::get_identity());
    position = Vector3{7, 7, 7};
    outward->GetTargetPose(position, rotation);
    EXPECT_NEAR(Vector3::Distance(position, Vector3{0, 0, 2}), 0, 1e-3f) << "toward the look point";
    // Without the look point the incoming position picks the side of the pivot. (-3, 0, 0) lies
    // along -x, so the target is pulled in to the object's distance of 2 on that side and looks
    // further out along -x.
    outward->useLookPoint = false;
    position = Vector3{-3, 0, 0};
    outward->GetTargetPose(position, rotation);
    EXPECT_NEAR(Vector3::Distance(position, Vector3{-2, 0, 0}), 0, 1e-3f) << "away from the pivot";
    EXPECT_NEAR(Vector3::Distance(rotation * Vector3::get_forward(), Vector3{-1, 0, 0}), 0, 1e-3f);

    qv::Ref<CameraLimitsFixed> fixed = MakeLimits<CameraLimitsFixed>(Vector3{1, 2, 3}, Looking(10, 20));
    // The position still holds the outward result (-2, 0, 0), and the fixed kind must replace it
    // with the limits object's own pose.
    fixed->GetTargetPose(position, rotation);
    EXPECT_EQ(position, (Vector3{1, 2, 3}));
    EXPECT_EQ(rotation, Looking(10, 20));
}

TEST_F(CameraLimitsTest, TheFixedKindFollowsSmoothlyOrBlendsAfterArriving)
{
    qv::Ref<CameraLimitsFixed> fixed = MakeLimits<CameraLimitsFixed>(Vector3{0, 0, 4}, Looking(0, 90));
    qv::Ref<Transform> camera = MakeCamera(Vector3{0, 0, 0}, Quaternion::get_identity());
    qv::Ref<CameraLimits::State> state = fixed->CreateState();
    s_DeltaTime = 0.5f;
    fixed->UpdateCamera(state, camera, 1.0f);
    EXPECT_NEAR(camera->get_position().z, 2.0f, 1e-4f) << "smooth: half way at dt x rate 0.5";
    // A second smooth step would cover half of the remaining 2 units and bring the camera to 3, so
    // an unwanted move here would show.
    fixed->LateUpdateCamera(state, camera, 1.0f);
    EXPECT_NEAR(camera->get_position().z, 2.0f, 1e-4f) << "not in LateUpdate unless asked";

    fixed->smoothFollow = false;
    fixed->UpdateCamera(state, camera, 1.0f);
    EXPECT_EQ(camera->get_position(), (Vector3{0, 0, 4})) << "hard follow without a blend";
    camera->set_position(Vector3{0, 0, 1});
    // Arriving starts a timed blend, which takes the place of the hard jump seen just before. The
    // camera is put back to z = 1 first, to leave a stretch to blend over.
    fixed->OnArrived();
    s_DeltaTime = 0.1f;
    fixed->UpdateCamera(state, camera, 1.0f);
    EXPECT_TRUE(fixed->get_IsBlending());
    // The bounds are wide on purpose: after 0.1 s the camera must be under way between 1 and 4,
    // whatever the shape of the blend.
    EXPECT_GT(camera->get_position().z, 1.1f);
    EXPECT_LT(camera->get_position().z, 3.9f);
    // Four more steps bring the clock to 0.5 s, past the end of the blend, and the camera must
    // then sit exactly on the target again.
    for (int i = 0; i < 4; ++i)
        fixed->UpdateCamera(state, camera, 1.0f);
    EXPECT_FALSE(fixed->get_IsBlending()) << "ends once the clock passes the blend time";
    EXPECT_EQ(camera->get_position(), (Vector3{0, 0, 4}));
    EXPECT_NEAR(Quaternion::Angle(camera->get_rotation(), Looking(0, 90)), 0, 0.05f);
}

TEST_F(CameraLimitsTest, TheExitWaypointMustLieNearerOnTheWayAndWithinTheAngle)
{
    qv::Ref<CameraLimitsPitch> limits = MakeLimits<CameraLimitsPitch>(Vector3{0, 0, -5});
    qv::Ref<Transform> camera = MakeCamera(Vector3{0, 0, 0}, Quaternion::get_identity());
    qv::Ref<GameObject> waypoint = Make("Waypoint");
    Vector3 out{0, 0, 0};
    EXPECT_FALSE(limits->TryGetExitWaypoint(camera, out, Vector3{0, 0, 10}, Quaternion::get_identity()))
        << "no waypoint";
    limits->exitWaypoint = waypoint->get_transform();
    // The camera is at the origin and the target at (0, 0, 10). A waypoint 12 away is farther than
    // the target and refused unless `waypointAlways` is set, and one at z = -4 lies behind. (4, 0,
    // 4) is 45 degrees off the way, so it fails with a maximum of 44 and passes with 46.
    struct Case
    {
        Vector3 at;
        bool always;
        float maxAngle;
        bool expected;
    } cases[] = {
        {{0, 1, 4}, false, 180, true},   {{0, 0, 12}, false, 180, false}, {{0, 0, 12}, true, 180, true},
        {{0, 0, -4}, false, 180, false}, {{4, 0, 4}, false, 44, false},   {{4, 0, 4}, false, 46, true},
    };
    for (const Case& c : cases)
    {
        waypoint->get_transform()->set_position(c.at);
        limits->waypointAlways = c.always;
        limits->waypointMaxAngle = c.maxAngle;
        // The output is overwritten with a value that no case uses, so the result of an earlier
        // case cannot pass for this one's.
        out = Vector3{9, 9, 9};
        EXPECT_EQ(limits->TryGetExitWaypoint(camera, out, Vector3{0, 0, 10}, Quaternion::get_identity()), c.expected)
            << c.at.x << " " << c.at.z;
        if (c.expected)
        {
            EXPECT_EQ(out, c.at);
        }
    }
}

TEST_F(CameraLimitsTest, FocusDistanceMeasuresThePivotUnlessSet)
{
    qv::Ref<CameraLimitsPitch> limits = MakeLimits<CameraLimitsPitch>(Vector3{0, 6, 8});
    // Zero counts as unset just like a negative value. The distance is then measured to the pivot:
    // (0, 6, 8) is 10 away.
    for (float set : {-1.0f, 0.0f})
    {
        limits->focusDistance = set;
        EXPECT_FLOAT_EQ(limits->GetFocusDistance(), 10.0f) << set;
    }
    limits->get_transform()->set_position(Vector3{0, 0, 3});
    EXPECT_FLOAT_EQ(limits->GetFocusDistance(), 3.0f) << "measured now, not at Awake";
    limits->focusDistance = 2.5f;
    EXPECT_FLOAT_EQ(limits->GetFocusDistance(), 2.5f);
    EXPECT_TRUE(limits->IsDepthOfFieldEnabled());
    limits->depthOfField = false;
    EXPECT_FALSE(limits->IsDepthOfFieldEnabled());
}

TEST_F(CameraLimitsTest, TheNameMarkerFollowsItsSwitch)
{
    qv::Ref<CameraLimitsRadial> limits = MakeLimits<CameraLimitsRadial>(Vector3{0, 0, -5});
    limits->nameMarker = true;
    limits->OnValidate();
    const std::string marked = limits->get_gameObject()->get_name()->ToUtf8();
    EXPECT_NE(marked, "Limits");
    // Finding the old name at position 0 means that the marker is appended after it and leaves the
    // name itself readable.
    EXPECT_EQ(marked.rfind("Limits", 0), 0u);
    limits->OnValidate();
    EXPECT_EQ(limits->get_gameObject()->get_name()->ToUtf8(), marked) << "added once";
    // "Limits" has 6 letters, so substr(6) is the marker alone. The new name carries it in the
    // middle and again at the end, as a renamed copy might, and both must go when the switch is
    // off.
    limits->get_gameObject()->set_name(Text((marked + " copy" + marked.substr(6)).c_str()));
    limits->nameMarker = false;
    limits->OnValidate();
    EXPECT_EQ(limits->get_gameObject()->get_name()->ToUtf8(), "Limits copy") << "every occurrence removed";
}
} // namespace CameraLimitsTests
