// The tilt slider on the touch world's accelerometer and orientation: rolling, damping and the
// track's ends, the solve zone, focus, the click off the phone, and bad tracks.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTiltSlider.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/ScopedPlatform.h"
#include "Tests/Game/TouchTestSupport.h"

#include <cmath>
#include <string>

namespace GameTest
{
namespace TiltSliderTests
{
using Game::PuzzleItemTiltSlider;
using TarvoEngine::Vector3;

// The device and the beads are stepped separately: Tilt runs frames of the device only, and Roll
// updates one bead only. A reading can therefore settle without moving any bead.
class TiltSliderTest : public TouchFixture
{
  protected:
    void SetUp() override
    {
        TouchFixture::SetUp();
        device = Add<Game::ControlManagerIOS>(Make("Device"));
        Add<Game::TouchReceiver>(device->get_gameObject());
    }
    // A bead at x on a track from 0 to 10 along x, the target at 9 (solved within 0.5 of it),
    // no damping unless given; started, active and focused.
    qv::Ref<PuzzleItemTiltSlider> Bead(float x, float damping = 0.0f, Vector3 end = Vector3{10, 0, 0})
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Bead");
        go->get_transform()->set_position(Vector3{x, 0, 0});
        qv::Ref<PuzzleItemTiltSlider> bead = Add<PuzzleItemTiltSlider>(go);
        bead->trackStart = Point("Start", Vector3{0, 0, 0});
        bead->trackEnd = Point("End", end);
        bead->target = Point("Target", Vector3{9, 0, 0});
        bead->damping = damping;
        EXPECT_FALSE(bead->get_enabled()) << "off until its face is focused";
        bead->Start();
        // The order matters: gaining focus switches the bead on only if the item is active, so
        // state 2 has to be set before the focus call.
        bead->SetState(2);
        bead->OnFaceFocusChanged(true);
        return bead;
    }
    qv::Ref<TarvoEngine::Transform> Point(const char* name, Vector3 at)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        return go->get_transform();
    }
    // The reading the device keeps answering (ten frames fill its running mean), in an orientation.
    void Tilt(float y, int32_t orientation = 0)
    {
        Device().acceleration = Vector3{0, y, 0};
        Device().orientation = orientation;
        for (int i = 0; i < Game::ControlManagerIOS::kSampleCount; ++i)
            Frame(device);
    }
    // Frames of dt of the bead alone (none while it is off).
    void Roll(const qv::Ref<PuzzleItemTiltSlider>& bead, int n, float dt = 0.1f)
    {
        Device().deltaTime = dt;
        for (int i = 0; i < n; ++i)
            if (bead->get_enabled())
                bead->Update();
    }
    static float X(const qv::Ref<PuzzleItemTiltSlider>& bead) { return bead->get_transform()->get_position().x; }
    qv::Ref<Game::ControlManagerIOS> device;
};

TEST_F(TiltSliderTest, TheTiltRollsTheBeadWhichRestsAtAnEndKeepingItsSpeedAndOrientationFourReversesIt)
{
    qv::Ref<PuzzleItemTiltSlider> bead = Bead(5);
    Tilt(-1); // a reading below 0 rolls towards the track's end
    Roll(bead, 1);
    // One frame of 0.1 at a reading of -1 adds 0.1 to the velocity. The position then uses the new
    // velocity: 5 + 0.1 * 0.1 = 5.01. Moving before accelerating would leave the bead at 5.
    EXPECT_NEAR(bead->get_Velocity(), 0.1f, 1e-5f);
    EXPECT_NEAR(X(bead), 5.01f, 1e-5f);

    qv::Ref<PuzzleItemTiltSlider> atStart = Bead(0.2f);
    Tilt(1);
    // The velocity falls by 0.1 a frame, so the steps are 0.01, 0.02 and so on. After six frames
    // they add up to 0.21, more than the 0.2 available, and the bead is held at 0 while its speed
    // goes on growing to -1.
    Roll(atStart, 10);
    EXPECT_EQ(X(atStart), 0.0f) << "held at the track's start";
    EXPECT_NEAR(atStart->get_Velocity(), -1.0f, 1e-4f) << "its speed kept";
    Tilt(-1);
    // Nine frames the other way bring -1.0 to about -0.1, which still presses against the end. Two
    // more take it past zero, and only then does the bead leave.
    Roll(atStart, 9);
    EXPECT_EQ(X(atStart), 0.0f) << "tilting back first overcomes that speed";
    Roll(atStart, 2);
    EXPECT_GT(X(atStart), 0.0f);

    qv::Ref<PuzzleItemTiltSlider> turned = Bead(5);
    // The same reading as the first bead's, so the reversed sign can come only from the
    // orientation.
    Tilt(-1, 4);
    Roll(turned, 1);
    EXPECT_NEAR(turned->get_Velocity(), -0.1f, 1e-5f) << "the same reading, held the other way up";
}

TEST_F(TiltSliderTest, ABeadIsSolvedInsideTheZoneNotWhenItJumpsOverItAndStopsWhenTheFaceIsLeft)
{
    const struct
    {
        const char* name;
        float from, velocity;
        bool solved;
    } cases[] = {
        {"lands inside the zone", 7.5f, 11.0f, true},     // 8.6, 0.4 from the target
        {"lands on the zone's edge", 7.5f, 10.0f, false}, // 8.5: not nearer than 0.5
        {"jumps over the zone", 8.0f, 20.0f, false},      // 10, the track's end
    };
    // A level reading adds no speed, so each bead moves by exactly its velocity times 0.1 in its
    // single frame.
    Tilt(0);
    for (const auto& c : cases)
    {
        qv::Ref<PuzzleItemTiltSlider> bead = Bead(c.from);
        bead->set_Velocity(c.velocity);
        // Only the place where the bead lands counts, not the path to it. From 8 it passes over
        // the target at 9 and ends at 10, a full 1 away, so it stays unsolved.
        Roll(bead, 1);
        EXPECT_EQ(bead->get_IsSolved(), c.solved) << c.name << " at " << X(bead);
    }

    qv::Ref<PuzzleItemTiltSlider> bead = Bead(3);
    Tilt(-1);
    Roll(bead, 5);
    const float where = X(bead);
    bead->OnFaceFocusChanged(false);
    EXPECT_FALSE(bead->get_enabled());
    Roll(bead, 5);
    EXPECT_EQ(X(bead), where) << "stopped where it is";
    bead->SetState(1);
    bead->OnFaceFocusChanged(true);
    EXPECT_FALSE(bead->get_enabled()) << "an inactive item stays off";
    bead->SetState(2);
    bead->OnFaceFocusChanged(true);
    EXPECT_TRUE(bead->get_enabled());
    // The five frames at a reading of -1 had built up a velocity of 0.5. It is dropped by the time
    // the bead is focused again.
    EXPECT_EQ(bead->get_Velocity(), 0.0f) << "refocused from rest";
}

TEST_F(TiltSliderTest, AClickSolvesOnlyOffThePhoneAndBadTracksOrDampingAreHandled)
{
    qv::Ref<PuzzleItemTiltSlider> bead = Bead(5);
    // The bead is active and focused here, so the platform is the only reason for the click to be
    // ignored.
    bead->OnMouseDown();
    EXPECT_FALSE(bead->get_IsSolved()) << "the player's own platform";
    {
        // The other platform applies only within this block, so the beads made afterwards run on
        // the usual one again.
        ScopedPlatform desktop(7);
        bead->OnMouseDown();
    }
    EXPECT_TRUE(bead->get_IsSolved());

    LogLines().clear();
    // Start and end coincide, so the track has no direction to roll along. The bead warns with its
    // object's name and refuses to switch on, although it is made active and focused like the
    // others.
    qv::Ref<PuzzleItemTiltSlider> flat = Bead(0, 0.0f, Vector3{0, 0, 0});
    ASSERT_EQ(WarningLines().size(), 1u);
    EXPECT_NE(WarningLines()[0].find(std::string(Game::Names::kTiltSliderZeroTrack) + "Bead"), std::string::npos)
        << WarningLines()[0];
    EXPECT_FALSE(flat->get_enabled()) << "focused, it stays off";

    Tilt(-1);
    // Both values lie outside 0 to 1. 1.5 acts as a full loss, leaving no velocity, and -1 as no
    // loss, so three frames add up to 0.3 as without damping.
    for (float damping : {1.5f, -1.0f})
    {
        qv::Ref<PuzzleItemTiltSlider> damped = Bead(5, damping);
        Roll(damped, 3);
        EXPECT_TRUE(std::isfinite(X(damped))) << damping;
        if (damping > 1.0f)
            EXPECT_EQ(damped->get_Velocity(), 0.0f) << "all of it lost";
        else
            EXPECT_NEAR(damped->get_Velocity(), 0.3f, 1e-5f) << "none lost";
    }
}
} // namespace TiltSliderTests
} // namespace GameTest
