// The auto-rotating two-stop item, the ship-wheel handle built on it and the removable turn key, on
// the user's path (fixed steps of 0.02 s, touches through the receiver): the push away from the
// switch angle held or not, the running sources, the handle's pull back to 0 once touched and its
// normalised position, and the start-up reports that leave the items working.
#include "Game/Scripts/PuzzleItems/PuzzleItemAutoRotateBetweenPoints.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRemovableTurnKey.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace GameTest
{
namespace AutoRotateTests
{
using Game::PuzzleItemAutoRotateBetweenPoints;
using Game::PuzzleItemShipWheelHandle;
using TarvoEngine::Vector3;

// Runs auto-rotating items through single fixed steps and compares the resulting velocity or angle
// with values worked out by hand. Lid and Handle set the stops and the acceleration before Begin,
// so the item starts with its final settings. Tests that need other stops or clips configure an
// item themselves and begin it afterwards. Place puts an item at a chosen angle, Step advances it,
// and Grab and Lift add or remove the finger in between, so each expected number can be traced to
// one known starting state.
class AutoRotateTest : public RotateFixture
{
  protected:
    // A lid between 0 and 90 whose balance is at 45.
    qv::Ref<PuzzleItemAutoRotateBetweenPoints> Lid(const char* name, float acceleration)
    {
        qv::Ref<PuzzleItemAutoRotateBetweenPoints> lid = Item<PuzzleItemAutoRotateBetweenPoints>(name);
        lid->switchAngle = 45.0f;
        lid->acceleration = acceleration;
        return Begin(lid);
    }
    qv::Ref<PuzzleItemShipWheelHandle> Handle(const char* name)
    {
        qv::Ref<PuzzleItemShipWheelHandle> handle = Item<PuzzleItemShipWheelHandle>(name);
        // The switch angle is left at its default, which lies below 30 degrees: the tests see a
        // handle at 30 pushed in the positive direction.
        handle->lowerAngle = -90.0f;
        handle->upperAngle = 90.0f;
        handle->acceleration = 5.0f;
        return Begin(handle);
    }
};

TEST_F(AutoRotateTest, WithoutAccelerationTheItemMovesExactlyAsItsTwoStopBase)
{
    qv::Ref<Game::PuzzleItemRotateBetweenPoints> base = Begin(Item<Game::PuzzleItemRotateBetweenPoints>("Base"));
    qv::Ref<PuzzleItemAutoRotateBetweenPoints> lid = Lid("Lid", 0.0f);
    // Both are converted to the common base by hand, since a braced list needs one element type.
    for (const qv::Ref<Game::PuzzleItemRotate>& item :
         {qv::Ref<Game::PuzzleItemRotate>(base), qv::Ref<Game::PuzzleItemRotate>(lid)})
    {
        Place(item, 30.0f);
        item->set_Velocity(200.0f);
        // 40 steps are 0.8 s. The results are compared exactly and not within a tolerance, so a
        // zero acceleration must leave the base's arithmetic untouched, even with a switch angle
        // of 45 set.
        Step(item, 40);
    }
    EXPECT_EQ(lid->GetTotalAngle(), base->GetTotalAngle());
    EXPECT_EQ(lid->get_Velocity(), base->get_Velocity());
    EXPECT_EQ(lid->get_IsSolved(), base->get_IsSolved());
}

TEST_F(AutoRotateTest, ThePushActsAwayFromTheSwitchAngleHeldOrNotAndAtItGoesLower)
{
    const struct
    {
        float at, acceleration;
        bool held;
        float velocity;
    } cases[] = {
        {46, 100, false, 2},  {45, 100, false, -2},  {44, 100, false, -2}, {60, 100, true, 2},
        {30, -100, false, 2}, {60, -100, false, -2}, {45, -100, true, 2},
    };
    // Each lid is new and starts at rest, so one step leaves the push alone: 100 * 0.02 = 2. It is
    // positive above 45 and negative at 45 or below, and a negative acceleration swaps the two, so
    // 30 with -100 gives +2. The held rows give the same size, so a finger does not suspend the
    // push.
    for (const auto& c : cases)
    {
        qv::Ref<PuzzleItemAutoRotateBetweenPoints> lid = Lid("Lid", c.acceleration);
        Place(lid, c.at);
        if (c.held)
            Grab(lid, Vector3{0.3f, 0, 0});
        Step(lid);
        EXPECT_NEAR(lid->get_Velocity(), c.velocity, 1e-5f) << c.at << " " << c.acceleration << " " << c.held;
    }

    // Past its balance a released lid falls all the way open and rests there.
    qv::Ref<PuzzleItemAutoRotateBetweenPoints> lid = Lid("Falling", 200.0f);
    Place(lid, 50.0f);
    // 200 steps are 4 s. Without damping, 40 degrees at 200 would take about 0.63 s, so there is
    // plenty of time left to come to rest at the stop.
    Step(lid, 200);
    EXPECT_NEAR(lid->GetTotalAngle(), 90.0f, 1e-3f);
    EXPECT_TRUE(lid->get_IsSolved());
}

TEST_F(AutoRotateTest, StartRunningPlaysTheLoopsOfTheClipsGivenAndStopRunningStopsThem)
{
    for (bool both : {true, false})
    {
        qv::Ref<PuzzleItemAutoRotateBetweenPoints> item = Item<PuzzleItemAutoRotateBetweenPoints>("Motor");
        // The clips are set before Begin because the sources exist as soon as it returns, one for
        // each clip given.
        item->runningClipA = Clip("hum.wav", 2.0f);
        if (both)
            item->runningClipB = Clip("rattle.wav", 2.0f);
        Begin(item);
        // This has to be an assertion that ends the test, as source A is dereferenced below.
        // Source B is null in the second round, hence the checks of `both` around its uses.
        ASSERT_FALSE(item->get_RunningSourceA().IsNull());
        EXPECT_EQ(item->get_RunningSourceB().IsNull(), !both) << "an empty clip makes no source";
        item->StopRunning(); // also when not running
        item->StartRunning();
        EXPECT_TRUE(item->get_IsRunning());
        EXPECT_TRUE(item->get_RunningSourceA()->get_isPlaying());
        if (both)
        {
            EXPECT_TRUE(item->get_RunningSourceB()->get_isPlaying());
        }
        item->StopRunning();
        EXPECT_FALSE(item->get_IsRunning());
        EXPECT_FALSE(item->get_RunningSourceA()->get_isPlaying());
        if (both)
        {
            EXPECT_FALSE(item->get_RunningSourceB()->get_isPlaying());
        }
    }
}

TEST_F(AutoRotateTest, AHandleCoastsUntilFirstTouchedThenIsPulledBackTowardsZeroWhenLetGo)
{
    qv::Ref<PuzzleItemShipWheelHandle> handle = Handle("Handle");
    Place(handle, 30.0f);
    handle->set_Velocity(10.0f);
    Step(handle);
    EXPECT_NEAR(handle->get_Velocity(), 10.0f + 5.0f * kStep, 1e-5f) << "no damping, no pull; only the push";
    EXPECT_FALSE(handle->get_HasBeenTouched());

    qv::Ref<Game::TouchInfo> touch = Grab(handle, Vector3{0.3f, 0, 0});
    // The touched flag is read after a step taken with the finger still down, so the touch is seen
    // before Lift ends it.
    Step(handle);
    EXPECT_TRUE(handle->get_HasBeenTouched());
    EXPECT_TRUE(handle->IsTouched());
    Lift(handle, touch);
    // Back to 30 so that the pull has a known size. The value expected next has no share of an
    // earlier velocity in it.
    Place(handle, 30.0f);
    Step(handle);
    // The pull takes 5 * 30 * 0.02 = 3 and the push adds 5 * 0.02 = 0.1, which leaves -2.9. Before
    // the touch the same angle gave only the push.
    EXPECT_NEAR(handle->get_Velocity(), -(5.0f * 30.0f * kStep) + 5.0f * kStep, 1e-5f) << "the pull, then the push";
    EXPECT_TRUE(handle->get_HasBeenTouched()) << "for good";
    Step(handle, 100);
    EXPECT_LT(handle->GetTotalAngle(), 30.0f) << "it goes back towards 0";
}

TEST_F(AutoRotateTest, TheNormalisedPositionRunsFromMinusOneToOneAndIsNotClamped)
{
    const struct
    {
        float lower, upper, at, expected;
    } cases[] = {{-90, 90, 0, 0}, {-90, 90, -90, -1}, {-90, 90, 90, 1}, {0, 90, 45, 0}, {0, 90, 135, 2}};
    // The position is the distance from the middle of the stops divided by half their range. For
    // 0..90 the middle is 45 and the half range 45, so 135 gives (135 - 45) / 45 = 2, beyond 1
    // because nothing clamps it.
    for (const auto& c : cases)
    {
        qv::Ref<PuzzleItemShipWheelHandle> handle = Item<PuzzleItemShipWheelHandle>("Handle");
        handle->lowerAngle = c.lower;
        handle->upperAngle = c.upper;
        Begin(handle);
        Place(handle, c.at);
        EXPECT_NEAR(handle->GetNormalizedPosition(), c.expected, 1e-5f) << c.lower << ".." << c.upper << " at " << c.at;
    }
}

TEST_F(AutoRotateTest, AHandleWithEqualStopsIsWarnedAboutOnceAndSwitchedOff)
{
    qv::Ref<PuzzleItemShipWheelHandle> handle = Item<PuzzleItemShipWheelHandle>("Flat handle");
    handle->lowerAngle = 10.0f;
    handle->upperAngle = 10.0f;
    // Counted relative to what is already logged, so only a warning raised from here on matters.
    const size_t before = Warnings().size();
    Begin(handle);
    ASSERT_EQ(Warnings().size(), before + 1);
    EXPECT_NE(Warnings().back().find("Flat handle"), std::string::npos);
    EXPECT_NE(Warnings().back().find("equal"), std::string::npos);
    EXPECT_FALSE(handle->get_enabled());
    // Half the range is 0 here, so the usual division has no result and the position is reported
    // as 0.
    EXPECT_EQ(handle->GetNormalizedPosition(), 0.0f);
    // Waking and stepping the switched-off handle must not repeat the warning.
    handle->WakeUp();
    Step(handle, 10);
    EXPECT_EQ(Warnings().size(), before + 1);
}

TEST_F(AutoRotateTest, ARemovableKeyReportsAMissingKeyObjectOrControllerAndStillTurnsAsAKey)
{
    const struct
    {
        const char* name;
        bool keyObject, controller;
        // Listed in the order the warnings are raised, since the loop below compares them by
        // index.
        std::vector<const char*> reported;
    } cases[] = {
        {"Whole key", true, true, {}},
        {"Keyless", false, true, {"keyObject"}},
        {"Hidden key", true, false, {"VisibilityController"}},
        {"Bare key", false, false, {"keyObject", "VisibilityController"}},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemRemovableTurnKey> key = Item<Game::PuzzleItemRemovableTurnKey>(c.name);
        if (c.keyObject)
            key->keyObject = Make("Key mesh");
        qv::Ref<Game::VisibilityController> controller;
        // The controller sits on the key's own object and is added before Begin, so the key can
        // find it when it starts.
        if (c.controller)
            controller = Add<Game::VisibilityController>(key->get_gameObject());
        EXPECT_FLOAT_EQ(key->keyValue, 0.25f);
        const size_t before = Warnings().size();
        Begin(key);
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), before + c.reported.size()) << c.name;
        for (size_t i = 0; i < c.reported.size(); ++i)
        {
            EXPECT_NE(warnings[before + i].find(c.reported[i]), std::string::npos) << c.name;
            EXPECT_NE(warnings[before + i].find(c.name), std::string::npos) << c.name;
        }
        // Compared as raw pointers, so the rows without a controller check for null in the same
        // line.
        EXPECT_EQ(key->get_Visibility().get(), controller.get()) << c.name;

        Grab(key, Vector3{0.3f, 0, 0});
        // The velocity is set again before each step so that neither the finger nor damping can
        // stall the key; 300 * 0.02 is up to 6 degrees a step. The limit of 100 steps makes a key
        // that never solves fail the check below instead of looping for ever.
        for (int i = 0; i < 100 && !key->get_IsSolved(); ++i)
        {
            key->set_Velocity(300.0f);
            Step(key);
        }
        EXPECT_TRUE(key->get_IsSolved()) << c.name << ": it works as a turn key";
    }
}
} // namespace AutoRotateTests
} // namespace GameTest
