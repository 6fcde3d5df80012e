// The Ship's sway on real transforms and lights at 1/60 s frames: the phases never jump (also past
// 120 s and 180 s, where a reduction by 360 read as radians would snap the poses), a zero axis stays
// zero and turns nothing, the lights follow the noise between the bounds, the record keeps only the
// second and third lights' switches, bad scene values warn once naming the field and leave their
// motion at its start pose, and with nothing assigned only the clocks move.
#include "Game/Scripts/Ship/ShipSway.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <limits>
#include <string>

namespace ShipSwayTests
{
using Game::ShipSway;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

class ShipSwayTest : public GameTest::PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
    }
    qv::Ref<ShipSway> Sway(bool withObjects)
    {
        qv::Ref<ShipSway> s = Add<ShipSway>(Make("Ship Sway"));
        if (withObjects)
        {
            s->body = Make("Ship Body")->get_transform();
            s->bobObject1 = Make("Bob 1");
            s->bobObject1->get_transform()->set_localPosition(Vector3{1.0f, 2.0f, 3.0f});
            s->rockObject1 = Make("Rock 1");
            for (int i = 0; i < 3; ++i)
            {
                lights[i] = Add<TarvoEngine::Light>(Make(("Lamp " + std::to_string(i + 1)).c_str()));
                lights[i]->set_intensity(5.0f);
            }
            s->light1 = lights[0];
            s->light2 = lights[1];
            s->light3 = lights[2];
        }
        return s;
    }
    static float Angle(Quaternion a, Quaternion b)
    {
        const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
        return 2.0f * std::acos(std::fmin(d, 1.0f)) * 57.29578f;
    }
    qv::Ref<TarvoEngine::Light> lights[3];
};

TEST_F(ShipSwayTest, ThePhasesAndPosesNeverJumpAcrossTwoAndThreeMinutes)
{
    qv::Ref<ShipSway> s = Sway(true);
    s->Start();
    const float dt = s_DeltaTime;
    float lastA = std::sin(s->get_PhaseA()), lastB = std::sin(s->get_PhaseB());
    Quaternion lastRock = s->rockObject1->get_transform()->get_localRotation();
    float worstA = 0.0f, worstB = 0.0f, worstRock = 0.0f;
    // Past 120 s (phase B's 360) and 180 s (phase A's).
    for (int frame = 0; frame < 190 * 60; ++frame)
    {
        s->Update();
        const float a = std::sin(s->get_PhaseA()), b = std::sin(s->get_PhaseB());
        worstA = std::fmax(worstA, std::fabs(a - lastA));
        worstB = std::fmax(worstB, std::fabs(b - lastB));
        const Quaternion rock = s->rockObject1->get_transform()->get_localRotation();
        worstRock = std::fmax(worstRock, Angle(rock, lastRock));
        lastA = a;
        lastB = b;
        lastRock = rock;
        ASSERT_GE(s->get_PhaseA(), 0.0f);
        ASSERT_LT(s->get_PhaseA(), 6.2832f);
    }
    EXPECT_LE(worstA, s->phaseSpeedA * dt * 1.001f);
    EXPECT_LE(worstB, s->phaseSpeedB * dt * 1.001f);
    // Both rock angles at their fastest: (10 x 2 + 5 x 3) degrees a second, and a little.
    EXPECT_LE(worstRock, 36.0f * dt);
}

TEST_F(ShipSwayTest, AZeroAxisStaysZeroAndTurnsNothing)
{
    qv::Ref<ShipSway> s = Sway(true);
    s->bodyAxisA = Vector3{0.0f, 0.0f, 0.0f};
    s->bodyAngleB = 0.0f;
    s->Start();
    EXPECT_EQ(s->bodyAxisA, (Vector3{0.0f, 0.0f, 0.0f}));
    for (int i = 0; i < 30; ++i)
        s->Update();
    EXPECT_LT(Angle(s->body->get_transform()->get_localRotation(), Quaternion::get_identity()), 1e-3f);
}

TEST_F(ShipSwayTest, TheLightsFollowTheNoiseBetweenTheBoundsEvenWhenOff)
{
    qv::Ref<ShipSway> s = Sway(true);
    lights[2]->set_enabled(false);
    s->Start();
    EXPECT_FLOAT_EQ(s->IntensityAt(0.5f), 0.9f);
    for (int i = 0; i < 5; ++i)
    {
        s->Update();
        const float n = TarvoEngine::Mathf::PerlinNoise(s->get_FlickerTime() * s->flickerRate, 0.0f);
        for (const auto& light : lights)
            EXPECT_FLOAT_EQ(light->get_intensity(), 0.8f + n * 0.2f);
    }
}

TEST_F(ShipSwayTest, TheRecordKeepsTheSecondAndThirdLightsSwitchesOnly)
{
    qv::Ref<ShipSway> s = Sway(true);
    s->Start();
    // Saved with the second light missing and the third off: both flags false.
    qv::Ref<TarvoEngine::Light> second = s->light2;
    s->light2 = nullptr;
    lights[2]->set_enabled(false);
    qv::Ref<Game::SavedState> record = s->CreateState();
    qv::As<Game::ShipSwayState>(record)->light2Enabled = false;
    s->SaveState(record);
    EXPECT_FALSE(qv::As<Game::ShipSwayState>(record)->light2Enabled);
    EXPECT_FALSE(qv::As<Game::ShipSwayState>(record)->light3Enabled);
    // Loaded with both back and on: both switched off, the first light untouched.
    s->light2 = second;
    lights[2]->set_enabled(true);
    s->LoadState(record, 0);
    EXPECT_FALSE(lights[1]->get_enabled());
    EXPECT_FALSE(lights[2]->get_enabled());
    EXPECT_TRUE(lights[0]->get_enabled());
    // Another class's record changes nothing.
    lights[1]->set_enabled(true);
    s->LoadState(qv::New<Game::SavedState>(), 0);
    EXPECT_TRUE(lights[1]->get_enabled());
}

// A bad scene value: the field, the pose that must stay at its start, and the one that still moves.
struct BadValue
{
    const char* field;
    void (*spoil)(ShipSway&);
    bool bodyStill, rockStill;
};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const BadValue kBadValues[] = {
    {"bodyAngleA", [](ShipSway& s) { s.bodyAngleA = kNaN; }, true, false},
    {"rockAxisB",
     [](ShipSway& s) {
         s.rockAxisB = Vector3{kNaN, 0.0f, 1.0f};
     },
     false, true},
    {"phaseSpeedA", [](ShipSway& s) { s.phaseSpeedA = std::numeric_limits<float>::infinity(); }, true, true},
};

TEST_F(ShipSwayTest, ANonFiniteRateAngleOrAxisWarnsOnceAndLeavesItsMotionAtTheStartPose)
{
    for (const BadValue& bad : kBadValues)
    {
        qv::Ref<ShipSway> s = Sway(true);
        bad.spoil(*s);
        GameTest::FailedAsserts asserts;
        GameTest::LogLines().clear();
        s->Start();
        for (int i = 0; i < 20; ++i)
            s->Update();
        size_t warned = 0;
        for (const std::string& line : GameTest::LogLines())
            warned += line.find(std::string("Ship Sway: ") + bad.field) != std::string::npos ? 1 : 0;
        EXPECT_EQ(warned, 1u) << bad.field;
        EXPECT_EQ(asserts.size(), 1u) << bad.field;
        const float body = Angle(s->body->get_transform()->get_localRotation(), Quaternion::get_identity());
        const float rock = Angle(s->rockObject1->get_transform()->get_localRotation(), Quaternion::get_identity());
        EXPECT_EQ(body < 1e-4f, bad.bodyStill) << bad.field << " " << body;
        EXPECT_EQ(rock < 1e-4f, bad.rockStill) << bad.field << " " << rock;
        EXPECT_TRUE(std::isfinite(s->get_PhaseA()) && std::isfinite(s->get_PhaseB())) << bad.field;
        TarvoEngine::Object::DestroyImmediate(s->get_gameObject());
    }
}

TEST_F(ShipSwayTest, WithNothingAssignedOnlyThePhasesAndTheFlickerClockMove)
{
    qv::Ref<ShipSway> s = Sway(false);
    GameTest::FailedAsserts asserts;
    s->Start();
    for (int i = 0; i < 10; ++i)
        s->Update();
    EXPECT_NEAR(s->get_PhaseA(), 10 * s_DeltaTime * 2.0f, 1e-4f);
    EXPECT_NEAR(s->get_PhaseB(), 10 * s_DeltaTime * 3.0f, 1e-4f);
    EXPECT_NEAR(s->get_FlickerTime(), 10 * s_DeltaTime, 1e-5f);
    EXPECT_TRUE(asserts.empty());
    EXPECT_TRUE(GameTest::LogLines().empty());
}
} // namespace ShipSwayTests
