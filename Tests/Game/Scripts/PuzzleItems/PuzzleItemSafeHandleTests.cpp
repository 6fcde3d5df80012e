// The safe handle, the spin-to-point dial and the spring lever on the user's path (fixed steps of
// 0.02 s, touches through the receiver): the handle is frozen until its lock is solved, then swings
// to its upper stop by itself and solves, locking both and switching off; the dial let go near a
// target (or an extra one) solves and is pulled in by its distance, between targets it unsolves and
// damps, and its target wraps at start; the lever solves only after 0.1 s at its upper stop, lets
// the finger go, stays solved just over three seconds and springs back.
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeHandle.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSpinToPoint.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSpringLever.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <vector>

namespace GameTest
{
namespace SmallRotatorTests
{
using TarvoEngine::Vector3;

class SmallRotatorTest : public RotateFixture
{
  protected:
    static void PlaceAt(const qv::Ref<Game::PuzzleItemRotate>& item, float degrees)
    {
        qv::Ref<Game::PuzzleItemRotateState> record = qv::New<Game::PuzzleItemRotateState>();
        item->SaveState(record);
        const float turns = std::floor(degrees / 360.0f);
        record->angle = degrees - turns * 360.0f;
        record->turns = int32_t(turns);
        item->LoadState(record, 1);
        item->WakeUp();
    }
};

TEST_F(SmallRotatorTest, ASafeHandleIsFrozenUntilItsLockIsSolvedThenSwingsUpSolvesAndLocksBoth)
{
    qv::Ref<Game::PuzzleItemSafeHandle> handle = Item<Game::PuzzleItemSafeHandle>("Safe Handle");
    handle->damping = 0.0f;
    handle->swingAcceleration = 200.0f;
    handle->lockItem = Add<Game::PuzzleItem>(Make("Lock"));
    handle->lockItem->SetState(2);
    Begin(handle);
    qv::Ref<Game::TouchInfo> touch = Grab(handle, Vector3{0.3f, 0, 0});
    handle->set_Velocity(100.0f);
    Step(handle, 5);
    EXPECT_FLOAT_EQ(handle->GetTotalAngle(), 0.0f) << "frozen";

    handle->lockItem->Solve();
    handle->set_Velocity(100.0f);
    Step(handle, 5);
    EXPECT_NEAR(handle->GetTotalAngle(), 10.0f, 1e-3f);
    Lift(handle, touch);
    for (int i = 0; i < 200 && handle->get_enabled(); ++i)
        Step(handle);
    EXPECT_NEAR(handle->GetTotalAngle(), 90.0f, 1e-3f);
    EXPECT_TRUE(handle->get_IsSolved());
    EXPECT_TRUE(handle->get_IsLocked());
    EXPECT_TRUE(handle->lockItem->get_IsLocked());
    EXPECT_FALSE(handle->get_enabled());
}

TEST_F(SmallRotatorTest, ASpinToPointDialLetGoNearATargetSolvesAndIsPulledInElsewhereItUnsolvesAndDamps)
{
    const struct
    {
        const char* name;
        float at;
        std::vector<float> extras;
        bool solved;
        float velocity;
    } cases[] = {
        {"5 short", 175.0f, {}, true, 5.0f * kStep * 180.0f},
        {"5 past", 185.0f, {}, true, -5.0f * kStep * 180.0f},
        {"near an extra", 90.0f, {95.0f}, true, 5.0f * kStep * 180.0f},
        {"past an extra", 100.0f, {95.0f}, true, -5.0f * kStep * 180.0f},
        {"between targets", 130.0f, {95.0f}, false, 50.0f * std::pow(0.01f, kStep)},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemSpinToPoint> dial = Item<Game::PuzzleItemSpinToPoint>("Spin Dial");
        for (float g : c.extras)
            dial->extraTargets->Add(g);
        Begin(dial);
        PlaceAt(dial, c.at);
        qv::Ref<Game::TouchInfo> touch = Grab(dial, Vector3{0.3f, 0, 0});
        dial->set_Velocity(0.0f);
        Step(dial);
        EXPECT_FALSE(dial->get_IsSolved()) << c.name << ": nothing is tested while held";
        if (!c.solved)
            dial->Solve();
        Lift(dial, touch);
        dial->set_Velocity(c.solved ? 0.0f : 50.0f);
        Step(dial);
        EXPECT_EQ(dial->get_IsSolved(), c.solved) << c.name;
        EXPECT_NEAR(dial->get_Velocity(), c.velocity, 1e-3f) << c.name;
    }
}

TEST_F(SmallRotatorTest, ASpinToPointTargetWrapsAtStartAndItsExtraTargetsDoNot)
{
    qv::Ref<Game::PuzzleItemSpinToPoint> dial = Item<Game::PuzzleItemSpinToPoint>("Spin Dial");
    dial->targetAngle = -90.0f;
    dial->startAngle = 30.0f;
    dial->extraTargets->Add(-45.0f);
    Begin(dial);
    EXPECT_FLOAT_EQ(dial->targetAngle, 270.0f);
    EXPECT_FLOAT_EQ(dial->extraTargets->get_Item(0), -45.0f);
    EXPECT_FLOAT_EQ(dial->get_Angle(), 30.0f);
    EXPECT_NEAR(TurnAboutZ(dial), 30.0f, 1e-3f) << "turned to its start angle";
}

TEST_F(SmallRotatorTest, ASpringLeverSolvesAfterATenthAtItsStopStaysSolvedThreeSecondsThenSpringsBack)
{
    qv::Ref<Game::PuzzleItemSpringLever> lever = Item<Game::PuzzleItemSpringLever>("Spring Lever");
    lever->returnAcceleration = 100.0f;
    lever->damping = 0.0f;
    Begin(lever);
    PlaceAt(lever, 90.0f);
    Grab(lever, Vector3{0.3f, 0, 0});
    Step(lever, 4);
    EXPECT_FALSE(lever->get_IsSolved()) << "within 0.1 s of start-up";
    Step(lever, 3);
    EXPECT_TRUE(lever->get_IsSolved());
    EXPECT_EQ(Receiver(lever)->get_TouchCount(), 0) << "the finger is let go";
    Step(lever, 148);
    EXPECT_TRUE(lever->get_IsSolved()) << "about 3 s";
    EXPECT_NEAR(lever->GetTotalAngle(), 90.0f, 1e-3f) << "solved, it does not spring";
    Step(lever, 4);
    EXPECT_FALSE(lever->get_IsSolved()) << "just over 3 s";
    Step(lever, 5);
    EXPECT_LT(lever->get_Velocity(), 0.0f);
    EXPECT_LT(lever->GetTotalAngle(), 90.0f) << "springing back";
}
} // namespace SmallRotatorTests
} // namespace GameTest
