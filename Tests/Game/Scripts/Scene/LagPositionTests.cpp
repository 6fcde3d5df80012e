// The smoothed followers on the update dispatcher: a lagging position closes a sixth of the gap a
// frame at speed 10 and 60 frames/s and converges; the real-time kind moves at time scale 0, the
// late-update kind does not; re-enabling restarts from where the object is; a lagging turn and
// the look-at turn gradually, a target at the object's own place turns nothing.
#include "Game/Scripts/Scene/LagPosition.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedRealTime.h"

#include <cmath>
#include <optional>

namespace GameTest::FollowerSuite
{
using Game::LagPosition;
using Game::UpdateDispatcher;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Steps followers frame by frame without an engine loop: the fixture makes the application count
// as playing through this function, replaces the real-time clock, and calls the update dispatcher
// by hand. A lag test puts a follower under a parent, calls the follower's Start and then the
// dispatcher's, moves the parent and compares world poses after some frames. The look-at follower
// gets its LateUpdate directly instead. The dispatcher instance is static and shared, so the
// teardown has to remove it.
bool FollowersPlaying()
{
    return true;
}

class FollowerTest : public PuzzleFixture
{
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        PuzzleFixture::SetUp();
        playing.emplace(TarvoEngine::icall::Application_get_isPlaying, &FollowersPlaying);
        clock.emplace(10.0f);
        s_DeltaTime = kFrame;
    }
    void TearDown() override
    {
        if (qv::Ref<UpdateDispatcher> d = UpdateDispatcher::get_Instance(); qv::IsLive(d.get()))
            TarvoEngine::Object::DestroyImmediate(d->get_gameObject());
        // The static outlives the test, so it must not keep pointing at the destroyed dispatcher.
        UpdateDispatcher::S().instance = nullptr;
        PuzzleFixture::TearDown();
        // The replacements end after the base teardown, so code it runs still sees the test's time
        // and playing state.
        clock.reset();
        playing.reset();
    }
    // A child one unit right of its parent at the origin.
    qv::Ref<TarvoEngine::GameObject> Child(qv::Ref<TarvoEngine::GameObject>& parent)
    {
        parent = Make("Parent");
        qv::Ref<TarvoEngine::GameObject> child = Make("Follower");
        child->get_transform()->SetParent(parent->get_transform(), false);
        child->get_transform()->set_localPosition(Vector3{1.0f, 0.0f, 0.0f});
        return child;
    }
    // One frame: the late update with the scaled frame time and a real-time step of a frame.
    void Frame()
    {
        UpdateDispatcher::get_Instance()->LateUpdate();
        // The clock has to move before RealTimeStep, which would otherwise find no time passed.
        ScopedRealTime::Now() += kFrame;
        UpdateDispatcher::get_Instance()->RealTimeStep();
    }
    static float X(const qv::Ref<TarvoEngine::GameObject>& go) { return go->get_transform()->get_position().x; }
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)>> playing;
    std::optional<ScopedRealTime> clock;
};

TEST_F(FollowerTest, AfterAParentJumpASixthOfTheGapClosesEachFrameUntilItConverges)
{
    qv::Ref<TarvoEngine::GameObject> parent;
    qv::Ref<TarvoEngine::GameObject> child = Child(parent);
    qv::Ref<LagPosition> lag = Add<LagPosition>(child);
    lag->Start();
    UpdateDispatcher::get_Instance()->Start();
    parent->get_transform()->set_position(Vector3{6.0f, 0.0f, 0.0f});
    EXPECT_EQ(X(child), 7.0f) << "the jump carries the child along until the lag steps";
    Frame();
    float gap = 7.0f - X(child);
    // Speed 10 over 1/60 s closes 1/6 of the gap: from 6 to 5, with the child at 2.
    EXPECT_NEAR(gap, 6.0f * 5.0f / 6.0f, 1e-4f) << "from its old place: a sixth of 6";
    for (int i = 0; i < 4; ++i)
    {
        Frame();
        const float next = 7.0f - X(child);
        // The part closed does not depend on the size of the gap, so the gaps run 5, 4.17, 3.47
        // and on.
        EXPECT_NEAR(next / gap, 5.0f / 6.0f, 1e-3f) << i;
        gap = next;
    }
    for (int i = 0; i < 200; ++i)
        Frame();
    EXPECT_NEAR(X(child), 7.0f, 1e-4f);
    EXPECT_EQ(child->get_transform()->get_position().y, 0.0f);
}

TEST_F(FollowerTest, IgnoringTheTimeScaleItMovesAtTimeScaleZeroAndTheScaledKindDoesNot)
{
    // No scaled time passes, while Frame still moves the real clock on.
    s_DeltaTime = 0.0f;
    for (const bool realTime : {true, false})
    {
        qv::Ref<TarvoEngine::GameObject> parent;
        qv::Ref<TarvoEngine::GameObject> child = Child(parent);
        qv::Ref<LagPosition> lag = Add<LagPosition>(child);
        lag->ignoreTimeScale = realTime;
        lag->Start();
        UpdateDispatcher::get_Instance()->Start();
        parent->get_transform()->set_position(Vector3{6.0f, 0.0f, 0.0f});
        Frame();
        Frame();
        // The jump alone would leave the child at 7. Below 6 shows that the real-time kind was
        // held back, and exactly 1 that the other kind kept its old world place although its
        // parent moved.
        if (realTime)
            EXPECT_LT(X(child), 6.0f) << "two frames of real time";
        else
            EXPECT_EQ(X(child), 1.0f) << "no game time passed";
        // The dispatcher serves both rounds, so the first follower is removed before the second is
        // built.
        TarvoEngine::Object::DestroyImmediate(child);
    }
}

TEST_F(FollowerTest, ReEnablingStartsFromWhereTheObjectIs)
{
    qv::Ref<TarvoEngine::GameObject> parent;
    qv::Ref<TarvoEngine::GameObject> child = Child(parent);
    qv::Ref<LagPosition> lag = Add<LagPosition>(child);
    lag->Start();
    UpdateDispatcher::get_Instance()->Start();
    parent->get_transform()->set_position(Vector3{6.0f, 0.0f, 0.0f});
    Frame();
    lag->set_enabled(false);
    Frame();
    // The goal stays at 7, one unit right of the parent, so from 3 the gap is 4 and a sixth of it
    // leads to 3.667. Starting from the old place at 2 would give 2.833.
    child->get_transform()->set_position(Vector3{3.0f, 0.0f, 0.0f});
    lag->set_enabled(true);
    Frame();
    EXPECT_NEAR(X(child), 3.0f + 4.0f / 6.0f, 1e-4f) << "not from the place it had before it was disabled";
}

TEST_F(FollowerTest, TheTurningFollowersTurnGraduallyAndATargetAtTheOwnPlaceTurnsNothing)
{
    qv::Ref<TarvoEngine::GameObject> parent;
    qv::Ref<TarvoEngine::GameObject> child = Child(parent);
    qv::Ref<Game::LagRotation> lag = Add<Game::LagRotation>(child);
    lag->Start();
    UpdateDispatcher::get_Instance()->Start();
    const Quaternion turned = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    parent->get_transform()->set_rotation(turned);
    Frame();
    // A sixth of 90 degrees is 15, which leaves 75.
    EXPECT_NEAR(Quaternion::Angle(child->get_transform()->get_rotation(), turned), 75.0f, 0.1f);

    // A target 0.0005 away counts as the looker's own place too, so both near targets leave the
    // full 90 degrees.
    const struct
    {
        Vector3 target;
        float angleAfter;
    } cases[] = {{{0.0f, 0.0f, 0.0f}, 90.0f}, {{0.0005f, 0.0f, 0.0f}, 90.0f}, {{10.0f, 0.0f, 0.0f}, 78.0f}};
    for (const auto& c : cases)
    {
        qv::Ref<TarvoEngine::GameObject> looker = Make("Looker");
        qv::Ref<TarvoEngine::GameObject> target = Make("Target");
        target->get_transform()->set_position(c.target);
        qv::Ref<Game::LookAtTarget> look = Add<Game::LookAtTarget>(looker);
        look->target = target->get_transform();
        look->Start();
        look->LateUpdate();
        // Facing +z at first, +x is 90 degrees away; speed 8 over a frame turns 8/60 of it.
        const Quaternion along = Quaternion::LookRotation(Vector3{1.0f, 0.0f, 0.0f});
        // The angle is what remains to +x: 90 - 12 = 78 for the far target.
        EXPECT_NEAR(Quaternion::Angle(looker->get_transform()->get_rotation(), along), c.angleAfter, 0.1f)
            << c.target.x;
    }
}
} // namespace GameTest::FollowerSuite
