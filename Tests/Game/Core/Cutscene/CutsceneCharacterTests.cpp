// The cutscene character in a physics scene stepped at 1/60 s (FixedUpdate, the step, Update, as the
// player runs them): running while far and walking once near, the clip by speed, the ground hover
// and damping (none off the ground), the animation lock, a walk repeated exactly; bad scene data (a
// missing capsule, numbers that are not finite, a target destroyed mid-walk). The camera mount's
// hand-over and return, the key mover's direction and force factor.
#include "Game/Core/Cutscene/CutsceneCharacter.h"
#include "Game/Core/Cutscene/CutsceneSupport.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Tests/Game/Core/Cutscene/CutsceneKitTestSupport.h"

#include <cmath>
#include <limits>
#include <set>

namespace GameTest::CutsceneCharacterSuite
{
using Game::CutsceneCharacter;
using TarvoEngine::Vector3;

// One step length for the replaced fixed delta time and for Simulate. The expected pushes are
// worked out from it, so the two must not differ.
constexpr float kStep = 1.0f / 60.0f;

// Puts figures into a real physics scene and steps it by hand. Key input and the fixed delta time
// are replaced for the length of a test, so the results depend neither on the keyboard nor on the
// player's clock.
class CutsceneCharacterTest : public CutsceneKitFixture
{
  public:
    // Static because the function that replaces the key query is a plain function without access
    // to the fixture. It outlives each test, so SetUp empties it.
    static inline std::set<std::string> s_Held;

  protected:
    void SetUp() override
    {
        CutsceneKitFixture::SetUp();
        s_Held.clear();
        m_Held.emplace(TarvoEngine::icall::Input_GetKeyString, &Held);
        m_Fixed.emplace(TarvoEngine::icall::Time_get_fixedDeltaTime, &Fixed);
    }
    void TearDown() override
    {
        // The replaced calls are put back in reverse order and before the base fixture takes its
        // world down.
        m_Fixed.reset();
        m_Held.reset();
        CutsceneKitFixture::TearDown();
    }
    // A static floor whose top is y = 0.
    void Floor()
    {
        qv::Ref<TarvoEngine::GameObject> floor = Make("floor");
        // The box is 1 high and centred at -0.5, so its top lies at -0.5 + 0.5 = 0. It has no
        // rigidbody and therefore never moves.
        floor->get_transform()->set_position(Vector3{0.0f, -0.5f, 0.0f});
        qv::Ref<TarvoEngine::BoxCollider> box = floor->AddComponent<TarvoEngine::BoxCollider>();
        box->set_size(Vector3{200.0f, 1.0f, 200.0f});
    }
    // A figure: body, capsule of height 2 and a child Animation with the three default clips.
    qv::Ref<CutsceneCharacter> Figure(Vector3 at, bool withCapsule = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("figure");
        go->get_transform()->set_position(at);
        if (withCapsule)
        {
            qv::Ref<TarvoEngine::CapsuleCollider> capsule = go->AddComponent<TarvoEngine::CapsuleCollider>();
            // With height 2 the bottom of the capsule is 1 below the object's position; the hover
            // height and the push angles in the tests are worked out from that.
            static_cast<::CapsuleCollider*>(GetCachedNativePointer(capsule.get()))->SetHeight(2.0f);
        }
        // Holds the body of the figure made last; a test that makes a second figure loses the
        // first one's body here.
        m_Body = Add<TarvoEngine::Rigidbody>(go);
        qv::Ref<TarvoEngine::GameObject> model =
            Animated("model", {Clip("idle", 1.0f), Clip("walk", 1.0f), Clip("run", 1.0f)});
        model->get_transform()->SetParent(go->get_transform(), false);
        qv::Ref<CutsceneCharacter> c = Add<CutsceneCharacter>(go);
        // Called by hand and last, once the body, the capsule and the child animation are in
        // place, because a missing part is reported at Start.
        c->Start();
        return c;
    }
    // One frame as the player runs it.
    static void Frame(const qv::Ref<CutsceneCharacter>& c)
    {
        // The order matters: FixedUpdate adds the forces, Simulate turns them into velocity and
        // movement, and Update then turns the figure and picks the clip from the result.
        c->FixedUpdate();
        GetPhysicsManager().Simulate(kStep);
        c->Update();
    }
    static qv::Ref<TarvoEngine::Animation> AnimationOf(const qv::Ref<CutsceneCharacter>& c)
    {
        return c->get_gameObject()->GetComponentInChildren<TarvoEngine::Animation>();
    }
    static std::string PlayingClip(const qv::Ref<CutsceneCharacter>& c)
    {
        qv::Ref<TarvoEngine::AnimationClip> clip = AnimationOf(c)->get_clip();
        return clip.IsNull() ? std::string() : clip->get_name()->ToUtf8();
    }
    static float SpeedOf(const qv::Ref<CutsceneCharacter>& c, const char* state)
    {
        // The state has to exist under this name; the item is used without a null check.
        return AnimationOf(c)->get_Item(Text(state))->get_speed();
    }
    static Vector3 Flat(Vector3 v) { return Vector3{v.x, 0.0f, v.z}; }
    qv::Ref<TarvoEngine::Rigidbody> m_Body;

  private:
    static bool Held(qv::Ref<System::String> name) { return s_Held.count(name->ToUtf8()) != 0; }
    static float Fixed() { return kStep; }
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetKeyString)>> m_Held;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_fixedDeltaTime)>> m_Fixed;
};

TEST_F(CutsceneCharacterTest, FarFromTheTargetItPushesAtRunSpeedThenAtTheOrdersSpeed)
{
    Floor();
    // 1.25 is half the capsule's height plus the clearance of 0.25, so the figure starts at its
    // hover height and does not bob while the pushes are measured.
    qv::Ref<CutsceneCharacter> c = Figure(Vector3{0.0f, 1.25f, 0.0f});
    c->WalkToPosition(Vector3{15.0f, 0.0f, 0.0f}, 1.0f);
    int32_t farFrames = 0, nearFrames = 0;
    // 900 frames are 15 s, a bound for a figure that never arrives; normally the loop ends after
    // 30 near frames.
    for (int32_t frame = 0; frame < 900 && nearFrames < 30; ++frame)
    {
        // Distance and velocity are read before FixedUpdate, so they describe the state the push
        // is worked out from.
        const float distance = c->GetDistanceToTarget();
        const Vector3 before = m_Body->get_velocity();
        c->FixedUpdate();
        GetPhysicsManager().Simulate(kStep);
        // The push this step, as the speed it was made for (force = direction x speed x 5, mass 1).
        const float pushed = Vector3::Magnitude(Flat(m_Body->get_velocity() - before)) / kStep / 5.0f;
        c->Update();
        if (frame == 0)
            continue; // the far flag is set by the first Update
        // The push points at the mark on the floor, 1.25 below the capsule's centre.
        const float flat = distance / std::sqrt(distance * distance + 1.25f * 1.25f);
        // Run speed holds beyond a distance of 10. The frames within 0.05 of that border are left
        // out, as rounding could put them on either side.
        if (distance > 10.05f)
        {
            // At distance 15 the level share is 15 / sqrt(225 + 1.5625) = 0.9965, so a run speed
            // of 3 shows as about 2.99. The remainder of the push points down towards the mark.
            EXPECT_NEAR(pushed, 3.0f * flat, 0.005f) << "frame " << frame << " at " << distance;
            ++farFrames;
        }
        else if (distance < 9.95f)
        {
            EXPECT_NEAR(pushed, 1.0f * flat, 0.005f) << "frame " << frame << " at " << distance;
            ++nearFrames;
        }
    }
    // Without this the test would also pass if the figure never ran and no far frame was checked.
    EXPECT_GT(farFrames, 30);
    EXPECT_EQ(nearFrames, 30);
}

TEST_F(CutsceneCharacterTest, TheClipFollowsTheSpeedOffTheGroundWhereNothingPushesOrDamps)
{
    // No floor: no ground hit, so the velocity set is the one the clip is chosen by.
    const struct
    {
        const char* name;
        Vector3 velocity;
        const char* clip;
        float rate;
    } cases[] = {
        {"standing", Vector3{0.0f, 0.0f, 0.0f}, "idle", 1.0f},
        {"walk speed", Vector3{1.0f, 0.0f, 0.0f}, "walk", 1.0f},
        {"half walk speed", Vector3{0.0f, 0.0f, 0.5f}, "walk", 0.5f},
        {"run speed", Vector3{3.0f, 0.0f, 0.0f}, "run", 1.0f},
        {"falling fast", Vector3{0.0f, -3.0f, 0.0f}, "run", 0.0f},
    };
    // The clip is chosen by the whole speed, but its rate is the level speed over the clip's own
    // speed. At 0.5 the walk clip runs at 0.5 / 1; falling at 3 picks the run clip, and its rate
    // is 0 / 3 = 0.
    for (const auto& k : cases)
    {
        qv::Ref<CutsceneCharacter> c = Figure(Vector3{0.0f, 5.0f, 0.0f});
        c->WalkToPosition(Vector3{0.0f, 5.0f, 10.0f}, 1.0f);
        m_Body->set_velocity(k.velocity);
        // The scene is not stepped between the two calls, so gravity does not alter the velocity
        // the clip is chosen by.
        c->FixedUpdate();
        c->Update();
        EXPECT_FALSE(c->get_Grounded()) << k.name;
        EXPECT_EQ(m_Body->get_velocity().x, k.velocity.x) << k.name; // neither pushed nor damped
        EXPECT_EQ(m_Body->get_velocity().z, k.velocity.z) << k.name;
        EXPECT_EQ(PlayingClip(c), k.clip) << k.name;
        EXPECT_FLOAT_EQ(SpeedOf(c, k.clip), k.rate) << k.name;
        // Destroyed at once, because the next case places its figure at the same point.
        TarvoEngine::Object::DestroyImmediate(c->get_gameObject());
    }
}

TEST_F(CutsceneCharacterTest, OffTheGroundItStillTurnsTowardsTheTarget)
{
    qv::Ref<CutsceneCharacter> c = Figure(Vector3{0.0f, 5.0f, 0.0f});
    // The target is at the figure's own height, and only Update runs below, so the figure stays
    // where it is and nothing but its heading changes.
    c->WalkToPosition(Vector3{10.0f, 5.0f, 0.0f}, 1.0f); // a quarter turn to the right
    float last = Vector3::Angle(c->get_transform()->get_forward(), Vector3{1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(last, 90.0f);
    for (int32_t i = 0; i < 600; ++i)
    {
        c->Update();
        const float angle = Vector3::Angle(c->get_transform()->get_forward(), Vector3{1.0f, 0.0f, 0.0f});
        // The angle has to shrink on every frame, which rules out overshooting and swinging back.
        if (last > 1.0f) // below a degree the float noise takes over
        {
            ASSERT_LT(angle, last) << "frame " << i;
        }
        last = angle;
    }
    const float now = Vector3::Angle(c->get_transform()->get_forward(), Vector3{1.0f, 0.0f, 0.0f});
    EXPECT_LT(now, 1.0f);
    // The turn is about the vertical axis only; the figure must not lean.
    EXPECT_NEAR(c->get_transform()->get_forward().y, 0.0f, 1e-5f);
}

TEST_F(CutsceneCharacterTest, AnOrderWithoutASpeedTakesTheWalkSpeedAndStoppingKeepsTheMomentum)
{
    qv::Ref<CutsceneCharacter> c = Figure(Vector3{0.0f, 5.0f, 0.0f});
    // Differs from the default walk speed of 1, so the order can only have taken its speed from
    // this field.
    c->walkSpeed = 1.5f;
    // Zero and negative speeds both count as no speed given.
    for (float speed : {0.0f, -2.0f})
    {
        c->WalkToPosition(Vector3{3.0f, 0.0f, 4.0f}, speed);
        ASSERT_FALSE(c->get_Order().IsNull());
        EXPECT_EQ(c->get_Order()->speed, 1.5f) << speed;
    }
    // From (0, 5, 0) to (3, 0, 4) the level distance is sqrt(9 + 16) = 5; with the height included
    // it would be about 7.07.
    EXPECT_FLOAT_EQ(c->GetDistanceToTarget(), 5.0f); // horizontal only
    m_Body->set_velocity(Vector3{2.0f, 0.0f, 0.0f});
    // Only the order is dropped. The body keeps its velocity, and off the ground nothing damps it,
    // so it is still 2 after FixedUpdate.
    c->StopWalking();
    EXPECT_TRUE(c->get_Order().IsNull());
    EXPECT_EQ(c->GetDistanceToTarget(), 0.0f);
    c->FixedUpdate();
    EXPECT_EQ(m_Body->get_velocity().x, 2.0f);
}

TEST_F(CutsceneCharacterTest, OnAFloorTheCapsuleHoversAtItsClearanceAndItsSlideIsDamped)
{
    Floor();
    // The bottom of the capsule starts at 0.5, twice the clearance, so the figure first has to
    // settle.
    qv::Ref<CutsceneCharacter> c = Figure(Vector3{0.0f, 1.5f, 0.0f});
    m_Body->set_velocity(Vector3{2.0f, 0.0f, 0.0f});
    for (int32_t i = 0; i < 60; ++i)
        Frame(c);
    EXPECT_TRUE(c->get_Grounded());
    // Position less half the height is the bottom of the capsule, which comes to rest 0.25 above
    // the floor, at a position of about 1.25.
    EXPECT_NEAR(c->get_transform()->get_position().y - 1.0f, 0.25f, 0.01f);
    // After 60 frames, one second, both the slide of 2 and the bobbing have to be gone, which
    // leaves the idle clip.
    EXPECT_LT(Vector3::Magnitude(m_Body->get_velocity()), 0.01f);
    EXPECT_EQ(PlayingClip(c), "idle");
    EXPECT_FLOAT_EQ(SpeedOf(c, "idle"), 1.0f);
}

TEST_F(CutsceneCharacterTest, WithTheAnimationLockedTheEarlierClipKeepsItsSpeed)
{
    qv::Ref<CutsceneCharacter> c = Figure(Vector3{0.0f, 5.0f, 0.0f});
    m_Body->set_velocity(Vector3{1.0f, 0.0f, 0.0f});
    c->Update();
    ASSERT_EQ(PlayingClip(c), "walk");
    // The lock holds against both ways of changing the clip: the choice by speed in Update, and a
    // direct PlayLoop. The walk clip also keeps the rate of 1 it had before.
    c->SetAnimationEnabled(false);
    m_Body->set_velocity(Vector3{3.0f, 0.0f, 0.0f});
    c->Update();
    c->PlayLoop(Text("run"), 2.0f);
    EXPECT_EQ(PlayingClip(c), "walk");
    EXPECT_FLOAT_EQ(SpeedOf(c, "walk"), 1.0f);
    EXPECT_FALSE(AnimationOf(c)->IsPlaying(Text("run")));
    // Unlocking alone changes nothing; the next Update sees the speed of 3 and switches to the run
    // clip.
    c->SetAnimationEnabled(true);
    c->Update();
    EXPECT_EQ(PlayingClip(c), "run");
}

TEST_F(CutsceneCharacterTest, AScriptedWalkEndsAtTheSamePoseOnTwoRuns)
{
    std::vector<float> poses[2];
    // Each run builds floor, mark and figure anew, so no contact or velocity is carried over from
    // the first.
    for (std::vector<float>& pose : poses)
    {
        Floor();
        qv::Ref<TarvoEngine::GameObject> mark = Make("mark");
        mark->get_transform()->set_position(Vector3{4.0f, 0.0f, 3.0f});
        qv::Ref<CutsceneCharacter> c = Figure(Vector3{0.0f, 1.25f, 0.0f});
        c->WalkTo(mark->get_transform(), 2.0f);
        // The mark is 5 away on the level (3 and 4), and 400 frames are about 6.7 s, enough to
        // arrive at an order speed of 2.
        for (int32_t i = 0; i < 400; ++i)
            Frame(c);
        EXPECT_LT(c->GetDistanceToTarget(), 0.3f);
        const Vector3 p = c->get_transform()->get_position();
        const TarvoEngine::Quaternion q = c->get_transform()->get_rotation();
        pose = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        TarvoEngine::Object::DestroyImmediate(c->get_gameObject());
        TarvoEngine::Object::DestroyImmediate(mark);
        // The floor is found by name, as Floor returns nothing. Left in place, it would give the
        // second run two floors on top of each other.
        TarvoEngine::Object::DestroyImmediate(TarvoEngine::GameObject::Find(Text("floor")));
    }
    // Compared without a tolerance: the same steps have to give the same floats in position and
    // rotation.
    EXPECT_EQ(poses[0], poses[1]);
}

TEST_F(CutsceneCharacterTest, CuesReachTheWalkOperationsByNameAndOverloadIndex)
{
    qv::Ref<CutsceneCharacter> c = Figure(Vector3{0.0f, 5.0f, 0.0f});
    qv::Ref<TarvoEngine::GameObject> mark = Make("mark");
    mark->get_transform()->set_position(Vector3{2.0f, 0.0f, 0.0f});
    // An argument carries its type beside the value, because the overload is called with values
    // put together at run time.
    auto value = [](qv::Ref<System::Object> v, const qv::TypeInfo* type)
    {
        qv::Ref<Game::CutsceneValue> cv = qv::New<Game::CutsceneValue>();
        cv->SetValue(v, qv::GetTypeObject(type));
        return cv;
    };
    // The track has no object; it spans 0 to 1 s, which covers both cue times.
    qv::Ref<Game::Cutscene> cutscene = MakeCutscene({Track(nullptr, 0.0f, 1.0f)});
    const auto cue =
        [&](float time, const char* method, int32_t index, std::initializer_list<qv::Ref<Game::CutsceneValue>> args)
    {
        qv::Ref<Game::CutsceneCue> k = Cue(c->get_gameObject(), c, time, method, 0);
        // The name alone does not decide between overloads; the index counts the methods of that
        // name from 0, so 1 is the second.
        k->methodIndex = index;
        k->arguments = Game::CutsceneValueArray::New(int32_t(args.size()));
        int32_t i = 0;
        for (const qv::Ref<Game::CutsceneValue>& a : args)
            k->arguments->Data()[i++] = a;
        cutscene->AddCue(k);
    };
    // WalkTo (Transform, float) is the second WalkTo; WalkToPosition (Vector3, float) the second of its.
    cue(0.0f, "WalkTo", 1,
        {value(mark->get_transform(), qv::TypeOf<TarvoEngine::Transform>()),
         value(qv::BoxOf(2.5f), qv::TypeOf<float>())});
    cue(0.5f, "WalkToPosition", 1,
        {value(qv::BoxOf(Vector3{0.0f, 0.0f, 7.0f}), qv::TypeOf<Vector3>()),
         value(qv::BoxOf(0.0f), qv::TypeOf<float>())});
    cutscene->Play();
    // Playback needs the clock to move on before Update, so that the cue at time 0 is passed.
    s_Now += s_DeltaTime;
    Send(cutscene, "Update");
    ASSERT_FALSE(c->get_Order().IsNull());
    EXPECT_EQ(c->get_Order()->target.get(), mark->get_transform().get());
    EXPECT_EQ(c->get_Order()->speed, 2.5f);
    // Jumps over the cue at 0.5 in one frame; it still has to be called.
    s_Now = 0.6f;
    Send(cutscene, "Update");
    // The second order replaces the first as a whole, so the old target must not linger beside the
    // new point.
    EXPECT_TRUE(c->get_Order()->target.IsNull());
    EXPECT_EQ(c->get_Order()->position.z, 7.0f);
    // The cue passed a speed of 0, which becomes the walk speed just as in a direct call.
    EXPECT_EQ(c->get_Order()->speed, c->walkSpeed);
    EXPECT_EQ(LogsWith("raised"), 0);
}

TEST_F(CutsceneCharacterTest, BadSceneDataWarnsOnceAndNothingNotFiniteReachesTheBody)
{
    // Without a capsule: one warning at Start, then it stays idle (no order, nothing moves).
    Floor();
    qv::Ref<CutsceneCharacter> broken = Figure(Vector3{0.0f, 3.0f, 0.0f}, false);
    broken->WalkToPosition(Vector3{5.0f, 0.0f, 0.0f}, 1.0f);
    for (int32_t i = 0; i < 3; ++i)
        Frame(broken);
    // The warning is not repeated by the order or by the three frames that follow Start.
    EXPECT_EQ(WarningsWith(Game::Names::kCutsceneCharacterIncomplete), 1);
    EXPECT_EQ(m_Body->get_velocity().x, 0.0f);

    qv::Ref<CutsceneCharacter> c = Figure(Vector3{0.0f, 1.25f, 0.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Bad values come in as a point, as a speed, and as a speed with a null target. Each is
    // refused before an order is made, and the three share one warning.
    c->WalkToPosition(Vector3{nan, 0.0f, 0.0f}, 1.0f);
    c->WalkToPosition(Vector3{1.0f, 0.0f, 0.0f}, inf);
    c->WalkTo(nullptr, nan);
    EXPECT_TRUE(c->get_Order().IsNull());
    EXPECT_EQ(WarningsWith(Game::Names::kCutsceneOrderNotFinite), 1);

    // A target destroyed mid-walk leaves the point it was last seen at.
    qv::Ref<TarvoEngine::GameObject> mark = Make("mark");
    mark->get_transform()->set_position(Vector3{3.0f, 0.0f, 0.0f});
    c->WalkTo(mark->get_transform(), 1.0f);
    // Some frames have to run while the mark exists, so that the character has seen its position
    // before it goes.
    for (int32_t i = 0; i < 10; ++i)
        Frame(c);
    TarvoEngine::Object::DestroyImmediate(mark);
    for (int32_t i = 0; i < 10; ++i)
        Frame(c);
    // The order is still there and answers with the remembered point; the destroyed transform must
    // not be read.
    const Vector3 aim = c->get_Order()->GetTargetPosition();
    EXPECT_EQ(aim.x, 3.0f);
    const Vector3 p = c->get_transform()->get_position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(CutsceneCharacterTest, TheCameraMountLendsItsCameraAndTakesItBackExactly)
{
    qv::Ref<TarvoEngine::GameObject> mountObject = Make("mount");
    mountObject->get_transform()->set_position(Vector3{1.0f, 2.0f, 3.0f});
    qv::Ref<TarvoEngine::GameObject> cameraObject = Make("camera");
    cameraObject->AddComponent<TarvoEngine::Camera>();
    qv::Ref<TarvoEngine::Transform> camera = cameraObject->get_transform();
    camera->SetParent(mountObject->get_transform(), false);
    camera->set_localPosition(Vector3{0.1f, 0.7f, -3.3f});
    camera->set_localEulerAngles(Vector3{12.5f, 33.0f, 0.0f});
    // Read back from the transform and not taken from the literals, so rounding in the angles does
    // not enter the comparison.
    const Vector3 localPosition = camera->get_localPosition();
    const TarvoEngine::Quaternion localRotation = camera->get_localRotation();
    qv::Ref<Game::CutsceneCameraMount> mount = Add<Game::CutsceneCameraMount>(mountObject);
    // Start finds the camera among the children, so the camera has to be parented before it.
    mount->Start();
    ASSERT_FALSE(mount->get_Camera().IsNull());

    qv::Ref<TarvoEngine::GameObject> rider = Make("rider");
    rider->get_transform()->set_position(Vector3{-4.0f, 0.5f, 8.0f});
    mount->AttachCamera(rider->get_transform());
    EXPECT_EQ(camera->get_parent().get(), rider->get_transform().get());
    // The camera sits at the rider itself: x is -4 and not -3.9, so the offset of 0.1 it had on
    // the mount is not carried over.
    EXPECT_EQ(camera->get_position().x, -4.0f);
    rider->get_transform()->set_position(Vector3{6.0f, 0.5f, 8.0f}); // the shot rides along
    EXPECT_EQ(camera->get_position().x, 6.0f);
    mount->DetachCamera();
    EXPECT_EQ(camera->get_parent().get(), mountObject->get_transform().get());
    const Vector3 back = camera->get_localPosition();
    EXPECT_NEAR(back.x, localPosition.x, 1e-6f);
    EXPECT_NEAR(back.y, localPosition.y, 1e-6f);
    EXPECT_NEAR(back.z, localPosition.z, 1e-6f);
    // The absolute value is taken because a quaternion and its negative are the same rotation;
    // their dot product is 1 or -1.
    EXPECT_NEAR(std::fabs(TarvoEngine::Quaternion::Dot(camera->get_localRotation(), localRotation)), 1.0f, 1e-6f);

    // A null parent: the scene root, keeping the world pose.
    const Vector3 world = camera->get_position();
    // The reverse of attaching to a rider: the camera stays where it is in the world, at about
    // (1.1, 2.7, -0.3), and only loses its parent.
    mount->AttachCamera(nullptr);
    EXPECT_TRUE(camera->get_parent().IsNull());
    EXPECT_NEAR(camera->get_position().x, world.x, 1e-5f);
    EXPECT_NEAR(camera->get_position().y, world.y, 1e-5f);
    EXPECT_NEAR(camera->get_position().z, world.z, 1e-5f);

    mount->anchor = rider->get_transform();
    mount->MoveToAnchor();
    // MoveToAnchor moves the mount object itself, here to the rider, which was left at x = 6.
    EXPECT_EQ(mountObject->get_transform()->get_position().x, 6.0f);
}

TEST_F(CutsceneCharacterTest, TheKeyMoverPushesAlongTheHeldKeysWithAFadingForce)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("box");
    go->AddComponent<TarvoEngine::BoxCollider>();
    qv::Ref<TarvoEngine::Rigidbody> body = Add<TarvoEngine::Rigidbody>(go);
    qv::Ref<Game::RigidbodyKeyMover> mover = Add<Game::RigidbodyKeyMover>(go);
    const struct
    {
        std::set<std::string> keys;
        Vector3 direction;
    } cases[] = {
        {{"w", "d"}, Vector3{0.70710677f, 0.0f, 0.70710677f}},
        {{"up", "right"}, Vector3{0.70710677f, 0.0f, 0.70710677f}},
        {{"s", "left"}, Vector3{-0.70710677f, 0.0f, -0.70710677f}},
        {{"a", "d"}, Vector3{0.0f, 0.0f, 0.0f}},
        {{"down"}, Vector3{0.0f, 0.0f, -1.0f}},
        {{}, Vector3{0.0f, 0.0f, 0.0f}},
    };
    // Letters and arrows drive the same two axes and can be mixed. Two keys give a direction of
    // length one, 1 / sqrt(2) on each axis, and opposite keys cancel to zero, which must not turn
    // into NaN when it is normalised.
    for (const auto& k : cases)
    {
        s_Held = k.keys;
        mover->Update();
        EXPECT_NEAR(mover->get_Direction().x, k.direction.x, 1e-6f) << k.keys.size();
        EXPECT_NEAR(mover->get_Direction().z, k.direction.z, 1e-6f) << k.keys.size();
    }
    // The factor falls in a straight line from 20 at 0 to 0 at 10, so 5 gives 20 * (1 - 5 / 10) =
    // 10. Past 10 it stays at 0; a negative factor would push against the held keys.
    EXPECT_FLOAT_EQ(mover->ForceFactor(5.0f), 10.0f);
    EXPECT_EQ(mover->ForceFactor(0.0f), 20.0f);
    EXPECT_EQ(mover->ForceFactor(10.0f), 0.0f);
    EXPECT_EQ(mover->ForceFactor(25.0f), 0.0f);

    // A force that is not finite pushes nothing, with one warning.
    s_Held = {"w"};
    // Update reads the held key first; with a zero direction there would be no push to refuse.
    mover->Update();
    mover->force = std::numeric_limits<float>::quiet_NaN();
    mover->FixedUpdate();
    // Called a second time to show that the warning is not repeated.
    mover->FixedUpdate();
    // A force shows in the velocity only after a step. A NaN that got through would fail the check
    // below, since it does not equal 0.
    GetPhysicsManager().Simulate(kStep);
    EXPECT_EQ(body->get_velocity().z, 0.0f);
    EXPECT_EQ(WarningsWith(Game::Names::kCutsceneKeyMoverNotFinite), 1);
}
} // namespace GameTest::CutsceneCharacterSuite
