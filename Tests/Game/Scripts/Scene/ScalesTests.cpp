// The balance beam in frames of a set time: the angle it settles at for a weight difference and its
// end stop, the rebound off a stop, the creak's start, stop and volume (also with equal sound
// speeds), and the saved record with a hostile one.
#include "Game/Scripts/Scene/Scales.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace ScalesTests
{
using TarvoEngine::Vector3;

// Keeps one beam for the helpers: Beam makes and starts it, Frames steps it, and Tilt reads the
// angle back from the transform.
class ScalesTest : public PuzzleFixture
{
  protected:
    // Each call replaces the beam with a new one, so table rows do not inherit weight or speed.
    // The creak clip is set before Start so that Start finds it.
    qv::Ref<Game::Scales> Beam(bool creaks = false)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Beam");
        beam = Add<Game::Scales>(go);
        if (creaks)
            beam->creakSound = Clip("creak.wav", 1.0f);
        beam->Start();
        return beam;
    }
    void Frames(int n, float dt = 0.1f)
    {
        s_DeltaTime = dt;
        for (int i = 0; i < n; ++i)
            beam->Update();
    }
    // ToAngleAxis gives a positive angle and puts the direction into the axis. A tilt of -6 comes
    // back as 6 about an axis pointing to negative z, so the sign is restored from there.
    float Tilt()
    {
        float angle = 0.0f;
        Vector3 axis;
        beam->get_transform()->get_localRotation().ToAngleAxis(angle, axis);
        return axis.z < 0.0f ? -angle : angle;
    }

    qv::Ref<Game::Scales> beam;
};

TEST_F(ScalesTest, AWeightDifferenceSettlesAtItsBalanceAngleOrRestsOnTheStop)
{
    // Only the difference counts, at 0.3 degrees per unit and positive when the right side is
    // heavier: 20 gives 6, with or without 5 more on both sides. A difference of 60 would give 18
    // and is held at the stop of 15.
    const struct
    {
        float left, right, angle;
    } rows[] = {{0, 20, 6}, {20, 0, -6}, {5, 25, 6}, {0, 60, 15}, {60, 0, -15}, {0, 0, 0}};
    for (const auto& row : rows)
    {
        Beam();
        beam->AddLeftWeight(row.left);
        beam->AddRightWeight(row.right);
        // A hundred seconds of beam time let the swing die down before the angle is read.
        Frames(1000);
        EXPECT_NEAR(beam->get_Angle(), row.angle, 1e-3f) << row.left << " " << row.right;
        EXPECT_NEAR(Tilt(), row.angle, 1e-2f) << "the beam turns about its axis";
    }
    Beam();
    beam->AddRightWeight(20);
    beam->AddRightWeight(-20);
    Frames(1000);
    EXPECT_NEAR(beam->get_Angle(), 0.0f, 1e-3f) << "a negative amount takes weight off";
}

TEST_F(ScalesTest, ReachingAStopReboundsAtThreeQuartersOfItsSpeed)
{
    for (float side : {1.0f, -1.0f})
    {
        Beam();
        // Without stiffness and damping nothing else changes the speed, so the rebound can be
        // checked exactly.
        beam->stiffness = 0.0f;
        beam->damping = 0.0f;
        beam->angle = 14.5f * side;
        beam->angularVelocity = 10.0f * side;
        // In one frame of 0.1 s the angle would go from 14.5 to 15.5. It is set to the stop at 15
        // and the speed turns from 10 to -7.5; the second pass mirrors this.
        Frames(1);
        EXPECT_EQ(beam->get_Angle(), 15.0f * side);
        EXPECT_FLOAT_EQ(beam->get_AngularVelocity(), -7.5f * side);
    }
}

TEST_F(ScalesTest, TheCreakFollowsTheTiltSpeedAndPlaysFullWithEqualSoundSpeeds)
{
    // The volume is the speed's size divided by the distance between the two sound speeds: 5.5 /
    // (10 - 1), or 4 / 9 for -4. Creaking needs more than the lower speed, so a speed of exactly 1
    // is silent. With 5 and 5 that distance is zero, and full volume is expected in place of a
    // division.
    const struct
    {
        float speed, minSpeed, maxSpeed;
        bool playing;
        float volume; // the source's, capped at 1
    } rows[] = {{10, 1, 10, true, 1.0f}, {5.5f, 1, 10, true, 5.5f / 9.0f},
                {1, 1, 10, false, 0.0f}, {0.5f, 1, 10, false, 0.0f},
                {6, 5, 5, true, 1.0f},   {-4, 1, 10, true, 4.0f / 9.0f}};
    for (const auto& row : rows)
    {
        Beam(true);
        beam->stiffness = 0.0f;
        beam->damping = 0.0f;
        beam->minSoundSpeed = row.minSpeed;
        beam->maxSoundSpeed = row.maxSpeed;
        beam->angularVelocity = row.speed;
        // The short frame turns the beam by at most 0.1 degrees, so no stop can change the speed
        // under test.
        Frames(1, 0.01f);
        ASSERT_TRUE(qv::IsLive(beam->creakSource.get()));
        EXPECT_EQ(beam->creakSource->get_isPlaying(), row.playing) << row.speed;
        EXPECT_NEAR(beam->creakSource->get_volume(), row.volume, 1e-5f) << row.speed;
        EXPECT_TRUE(std::isfinite(beam->CreakVolume(row.speed)));
    }
    Beam(true);
    EXPECT_FLOAT_EQ(beam->CreakVolume(10.0f), 10.0f / 9.0f) << "capped by the source, not here";
    beam->angularVelocity = 5.0f;
    beam->stiffness = 0.0f;
    beam->damping = 0.0f;
    Frames(1, 0.01f);
    // The speed is lowered to exactly the lower limit, where the creak has to end.
    beam->angularVelocity = 1.0f;
    Frames(1, 0.01f);
    EXPECT_FALSE(beam->creakSource->get_isPlaying()) << "stops when it slows to the lower speed";
}

TEST_F(ScalesTest, TheRecordRestoresWeightsAngleSpeedAndPlaceAndAHostileOneKeepsValues)
{
    FailedAsserts asserted;
    Beam();
    beam->get_transform()->set_position(Vector3{1, 2, 3});
    beam->AddRightWeight(10);
    // Five frames leave the beam in motion, so the record holds a speed as well as an angle.
    Frames(5);
    qv::Ref<Game::SavedState> saved = beam->CreateState();
    beam->SaveState(saved);
    EXPECT_EQ(qv::FullNameOf(saved->GetClass()), "ScalesState");
    const float angle = beam->get_Angle();
    const float speed = beam->get_AngularVelocity();
    // Weight, place, angle and speed are all moved away from the saved values, so a field that is
    // not restored shows up below.
    beam->AddLeftWeight(30);
    beam->get_transform()->set_position(Vector3{0, 0, 0});
    Frames(5);
    beam->LoadState(saved, 1);
    EXPECT_EQ(beam->leftWeight, 0.0f);
    EXPECT_EQ(beam->rightWeight, 10.0f);
    EXPECT_EQ(beam->get_Angle(), angle);
    EXPECT_EQ(beam->get_AngularVelocity(), speed);
    EXPECT_EQ(beam->get_transform()->get_position().y, 2.0f);
    EXPECT_TRUE(asserted.empty());

    // This is the same record under its own type, so the fields not overwritten still hold the
    // values saved above.
    auto hostile = qv::As<Game::ScalesState>(saved);
    hostile->angle = std::nanf("");
    hostile->rightWeight = INFINITY;
    // One bad component is enough for the beam to keep its x of 1.
    hostile->position = Vector3{std::nanf(""), 0, 0};
    beam->LoadState(hostile, 1);
    EXPECT_EQ(beam->get_Angle(), angle);
    EXPECT_EQ(beam->rightWeight, 10.0f);
    EXPECT_EQ(beam->get_transform()->get_position().x, 1.0f);
    EXPECT_EQ(asserted.size(), 1u) << "one report for the record";
    // A weight that is not a number is ignored. If it were added, it would spread into the angle,
    // and no later weight could remove it.
    beam->AddLeftWeight(std::nanf(""));
    EXPECT_EQ(beam->leftWeight, 0.0f);
    Frames(3);
    EXPECT_TRUE(std::isfinite(beam->get_Angle()));
}
} // namespace ScalesTests
} // namespace GameTest
