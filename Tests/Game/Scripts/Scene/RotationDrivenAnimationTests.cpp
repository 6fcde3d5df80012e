// The rotation followers and the simple rotators, driven by a rotating item placed at total angles:
// the animation follower's time is the angle over its rate (negative too), sampled at once; the
// translation follower moves by the angle's size, clamped to its distance; the notched rotator
// snaps to its nearest notch at its speed, winds on towards its rest angle when returning and eases
// inside a notch; the orbiter circles its start point once in two seconds.
#include "Game/Scripts/Scene/NotchedRotator.h"
#include "Game/Scripts/Scene/OrbitRotator.h"
#include "Game/Scripts/Scene/RotationDrivenAnimation.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace RotationFollowerTests
{
using TarvoEngine::Vector3;

// Holds the clips made by the tests and supplies the rotating items that the followers read their
// angle from.
class RotationFollowerTest : public RotateFixture
{
  protected:
    // The clips are destroyed here, after the base teardown, so they still exist while that runs.
    void TearDown() override
    {
        RotateFixture::TearDown();
        for (::AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }
    // Splits a total angle into whole turns and a rest from 0 up to 360 degrees, the form in which
    // the item is placed.
    qv::Ref<RotateProbe> Source(float total)
    {
        qv::Ref<RotateProbe> s = Begin(Item<RotateProbe>("Crank"));
        // Rounding down, not towards zero, keeps the rest from going negative: -30 becomes -1 turn
        // and 330 degrees, and -400 becomes -2 turns and 320 degrees.
        const float turns = std::floor(total / 360.0f);
        s->Place(total - turns * 360.0f, int32_t(turns));
        return s;
    }
    std::vector<::AnimationClip*> clips;
};

TEST_F(RotationFollowerTest, TheAnimationFollowerShowsTheAngleOverItsRateAtOnce)
{
    clips.push_back(MakeLegacyClip("Lift", 5.0f));
    qv::Ref<TarvoEngine::GameObject> rig = Make("Rig");
    qv::Ref<TarvoEngine::Animation> animation = Add<TarvoEngine::Animation>(rig);
    auto* native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
    // The clip is handed to the native component behind the managed one, and must be there before
    // the follower's Start looks for its state.
    dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
    used.push_back(PPtr<::AnimationClip>(clips.back()));
    native->SetClips(used);
    native->SetClip(clips.back());
    // The rate is 60 degrees for a second of clip time, and the offset is added first: 90 / 60 =
    // 1.5, -30 / 60 = -0.5 and (90 + 30) / 60 = 2.
    const struct
    {
        float total, offset, time;
    } cases[] = {{90.0f, 0.0f, 1.5f}, {-30.0f, 0.0f, -0.5f}, {90.0f, 30.0f, 2.0f}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::RotationDrivenAnimation> f = Add<Game::RotationDrivenAnimation>(rig);
        f->animation = animation;
        f->angleOffset = c.offset;
        f->source = Source(c.total);
        f->Start();
        ASSERT_FALSE(f->get_State().IsNull());
        f->LateUpdate();
        EXPECT_NEAR(f->get_State()->get_time(), c.time, 1e-4f) << c.total;
        // At speed 0 the clip does not advance by itself, so its time depends on the angle alone.
        EXPECT_FLOAT_EQ(f->get_State()->get_speed(), 0.0f);
        EXPECT_TRUE(animation->get_isPlaying());
        // The curve formula holds only between the keys, so the row with a negative time is left
        // out. For 1.5 s, u is 0.3 and the expected x is 0.09 * 2.4 = 0.216.
        if (c.time > 0.0f)
        {
            // The clip's curve eases in and out between its two keys.
            const float u = c.time / 5.0f;
            EXPECT_NEAR(rig->get_transform()->get_localPosition().x, u * u * (3.0f - 2.0f * u), 1e-3f)
                << "sampled at once";
        }
        // The rows share one rig, so each follower is removed before the next is added.
        TarvoEngine::Object::Destroy(f);
    }
}

TEST_F(RotationFollowerTest, TheTranslationFollowerMovesByTheAnglesSizeClampedToItsDistance)
{
    // The distance is 1 and a full turn covers it: 90 / 360 = 0.25, while 400 / 360 is over 1 and
    // is held at 1. The sign of the angle makes no difference.
    const struct
    {
        float total, along;
    } cases[] = {{180.0f, 0.5f}, {-180.0f, 0.5f}, {90.0f, 0.25f}, {400.0f, 1.0f}, {-400.0f, 1.0f}};
    for (const auto& c : cases)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Bolt");
        // The start is off the origin, to show that the follower adds its movement to the start
        // position and leaves x alone.
        go->get_transform()->set_localPosition(Vector3{2, 0, 0});
        qv::Ref<Game::RotationDrivenTranslation> f = Add<Game::RotationDrivenTranslation>(go);
        f->source = Source(c.total);
        f->Start();
        f->Update();
        const Vector3 p = go->get_transform()->get_localPosition();
        EXPECT_NEAR(p.y, c.along, 1e-4f) << c.total;
        EXPECT_NEAR(p.x, 2.0f, 1e-5f) << c.total;
    }
}

TEST_F(RotationFollowerTest, ANotchedRotatorSnapsAtItsSpeedWindsOnWhenReturningAndEasesInsideANotch)
{
    qv::Ref<Game::NotchedRotator> wheel = Add<Game::NotchedRotator>(Make("Wheel"));
    // Axis 2 is z, so the wheel's right vector stays in the xy plane and its angle can be measured
    // there further down.
    wheel->axisIndex = 2;
    wheel->targetNotch = 1;
    wheel->Start();
    // The rest angle is ten full turns, not 0, which matters for the return at the end.
    EXPECT_FLOAT_EQ(wheel->get_Angle(), 3600.0f);
    wheel->snapping = true;
    wheel->SetAngle(50.0f);
    s_DeltaTime = 0.02f;
    wheel->Update();
    // Notches are 45 degrees apart, so 50 is pulled back towards 45, by 15 * 0.02 = 0.3 degrees in
    // this frame.
    EXPECT_NEAR(wheel->get_Angle(), 49.7f, 1e-4f) << "15 degrees per second";
    // The remaining 4.7 degrees take 16 frames; the spare ones show that the wheel stays on the
    // notch and does not swing past it.
    for (int i = 0; i < 30; ++i)
        wheel->Update();
    EXPECT_NEAR(wheel->get_Angle(), 45.0f, 1e-4f);
    EXPECT_EQ(wheel->get_CurrentNotch(), 1);
    EXPECT_TRUE(wheel->IsAtTarget());

    wheel->snapping = false;
    // The shown angle is the mean of a linear and a cosine ease across the notch. At 11.25
    // degrees, a quarter of the way, these are 0.25 and 0.146447, so about 8.92 degrees are shown.
    // Halfway and on a notch, both agree with the true angle.
    const struct
    {
        float angle, shown;
    } poses[] = {{45.0f, 45.0f}, {22.5f, 22.5f}, {11.25f, 45.0f * (0.25f + 0.146447f) * 0.5f}};
    for (const auto& p : poses)
    {
        wheel->SetAngle(p.angle);
        wheel->ApplyRotation();
        const Vector3 right = wheel->get_transform()->get_localRotation() * Vector3{1, 0, 0};
        EXPECT_NEAR(std::atan2(right.y, right.x) * 57.29578f, p.shown, 1e-2f) << p.angle;
    }

    wheel->returning = true;
    wheel->SetAngle(90.0f);
    wheel->Update();
    // One frame covers a fifth of the 3510 degrees left, which gives 792.
    EXPECT_NEAR(wheel->get_Angle(), 90.0f + (3600.0f - 90.0f) * 0.2f, 1e-2f) << "forward, not the short way to 0";
    for (int i = 0; i < 100; ++i)
        wheel->Update();
    EXPECT_NEAR(wheel->get_Angle(), 3600.0f, 1e-2f);
}

TEST_F(RotationFollowerTest, AnOrbiterCirclesItsStartPointOnceInTwoSeconds)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Moth");
    go->get_transform()->set_position(Vector3{0, 1, 0});
    qv::Ref<Game::OrbitRotator> orbit = Add<Game::OrbitRotator>(go);
    orbit->Start();
    EXPECT_NEAR(go->get_transform()->get_position().x, 1.0f, 1e-5f);
    s_DeltaTime = 0.02f;
    // Fifty frames of 0.02 s are one second, or half a circle. The second stop goes on from the
    // first and closes the circle; y stays at the start height.
    const struct
    {
        int frames;
        Vector3 at;
    } stops[] = {{50, {-1, 1, 0}}, {50, {1, 1, 0}}};
    for (const auto& s : stops)
    {
        for (int i = 0; i < s.frames; ++i)
            orbit->Update();
        const Vector3 p = go->get_transform()->get_position();
        EXPECT_NEAR(p.x, s.at.x, 1e-3f);
        EXPECT_NEAR(p.y, s.at.y, 1e-4f);
        EXPECT_NEAR(p.z, s.at.z, 1e-3f);
    }
}
} // namespace RotationFollowerTests
} // namespace GameTest
