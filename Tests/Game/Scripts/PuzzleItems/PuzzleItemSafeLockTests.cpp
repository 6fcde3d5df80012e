// The safe wheel lock on the user's path (fixed steps of 0.02 s, touches through the receiver),
// with 8 segments and three wheels: a segment move every 45 degrees and none for a jitter inside a
// half-segment; the first move fixes the direction only, then the wheel being set follows the dial;
// the shorter way round decides the direction across 0; reversals step through the wheels and one
// after the last starts again; a wrong lift plays the fail clip once per lift; all wheels right and
// no finger solves.
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeLock.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <vector>

namespace GameTest
{
namespace SafeLockTests
{
using TarvoEngine::Vector3;

class SafeLockTest : public RotateFixture
{
  protected:
    qv::Ref<Game::PuzzleItemSafeLock> Lock(int32_t targetNotch = -1)
    {
        qv::Ref<Game::PuzzleItemSafeLock> lock = Item<Game::PuzzleItemSafeLock>("Safe Lock");
        for (int i = 0; i < 3; ++i)
        {
            qv::Ref<Game::NotchedRotator> wheel = Add<Game::NotchedRotator>(Make("Wheel"));
            wheel->targetNotch = targetNotch;
            wheel->Start();
            lock->wheels->Add(wheel);
        }
        lock->tickClips->Add(Clip("tick.wav", 1.0f));
        lock->reverseClip = Clip("reverse.wav", 1.0f);
        lock->failClip = Clip("fail.wav", 1.0f);
        return Begin(lock);
    }
    // Held, turned by `by` degrees in steps of 2.
    static void Turn(const qv::Ref<Game::PuzzleItemSafeLock>& lock, float by)
    {
        if (Receiver(lock)->get_TouchCount() == 0)
            Grab(lock, Vector3{0.3f, 0, 0});
        for (float left = std::fabs(by); left > 1e-4f; left -= 2.0f)
        {
            lock->set_Velocity(std::copysign(std::fmin(left, 2.0f), by) / kStep);
            Step(lock);
        }
    }
    static float WheelAngle(const qv::Ref<Game::PuzzleItemSafeLock>& lock, int i)
    {
        return lock->wheels->get_Item(i)->get_Angle();
    }
};

TEST_F(SafeLockTest, ASegmentMoveComesEveryFortyFiveDegreesAndNotForAJitterInsideAHalfSegment)
{
    const struct
    {
        const char* name;
        std::vector<float> turns;
        int ticks;
    } cases[] = {
        {"90 forwards", {92.0f}, 2},
        {"44 forwards", {44.0f}, 0},
        {"jitter", {20.0f, -16.0f, 16.0f, -16.0f}, 0},
        {"90 backwards: the wrap below 0 is a move too", {-92.0f}, 3},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemSafeLock> lock = Lock();
        for (float t : c.turns)
            Turn(lock, t);
        EXPECT_EQ(PooledWith(lock->tickClips->get_Item(0)), c.ticks) << c.name;
    }
}

TEST_F(SafeLockTest, TheFirstMoveFixesTheDirectionOnlyThenTheWheelBeingSetFollowsTheDial)
{
    qv::Ref<Game::PuzzleItemSafeLock> lock = Lock();
    Turn(lock, 44.0f);
    EXPECT_EQ(lock->get_LastDirection(), 0);
    EXPECT_FLOAT_EQ(WheelAngle(lock, 0), 3600.0f) << "no direction yet";
    Turn(lock, 2.0f);
    EXPECT_EQ(lock->get_LastDirection(), 1);
    EXPECT_FLOAT_EQ(WheelAngle(lock, 0), 3600.0f) << "the move itself only fixes the direction";
    Turn(lock, 20.0f);
    EXPECT_NEAR(WheelAngle(lock, 0), 3620.0f, 1e-2f);
    EXPECT_FLOAT_EQ(WheelAngle(lock, 1), 3600.0f);
    EXPECT_FALSE(lock->wheels->get_Item(0)->snapping) << "the wheel being set";
    EXPECT_TRUE(lock->wheels->get_Item(1)->snapping);
}

TEST_F(SafeLockTest, TheShorterWayRoundGivesTheDirectionAndReversalsStepThroughTheWheels)
{
    const struct
    {
        int32_t from, to, direction;
    } moves[] = {{7, 0, 1}, {0, 7, -1}, {2, 3, 1}, {3, 2, -1}, {0, 4, 1}};
    for (const auto& m : moves)
    {
        qv::Ref<Game::PuzzleItemSafeLock> lock = Lock();
        lock->OnSegmentMoved(m.from, m.to);
        EXPECT_EQ(lock->get_LastDirection(), m.direction) << m.from << " to " << m.to;
    }

    qv::Ref<Game::PuzzleItemSafeLock> lock = Lock();
    const int32_t wheels[] = {0, 1, 2, 0};
    for (int i = 0; i < 4; ++i)
    {
        lock->OnSegmentMoved(i % 2, 1 - i % 2);
        EXPECT_EQ(lock->get_CurrentWheel(), wheels[i]) << "move " << i;
    }
    EXPECT_EQ(lock->get_LastDirection(), -1) << "the new direction after the restart";
    EXPECT_EQ(PooledWith(lock->reverseClip), 3);
}

TEST_F(SafeLockTest, AWrongLiftPlaysTheFailClipOncePerLiftAndAllRightUntouchedSolves)
{
    qv::Ref<Game::PuzzleItemSafeLock> wrong = Lock();
    Turn(wrong, 60.0f);
    qv::Ref<Game::TouchInfo> touch = Receiver(wrong)->GetTouch(0);
    Lift(wrong, touch);
    EXPECT_FLOAT_EQ(wrong->get_Velocity(), 0.0f) << "it stops dead";
    EXPECT_EQ(wrong->get_CurrentWheel(), 0);
    Step(wrong, 20);
    EXPECT_EQ(PooledWith(wrong->failClip), 1);
    EXPECT_TRUE(wrong->wheels->get_Item(2)->returning);
    EXPECT_FALSE(wrong->get_IsSolved());
    wrong->WakeUp();
    touch = Grab(wrong, Vector3{0.3f, 0, 0});
    Step(wrong);
    EXPECT_FALSE(wrong->wheels->get_Item(2)->returning);
    Lift(wrong, touch);
    Step(wrong, 5);
    EXPECT_EQ(PooledWith(wrong->failClip), 2);

    qv::Ref<Game::PuzzleItemSafeLock> right = Lock(0);
    touch = Grab(right, Vector3{0.3f, 0, 0});
    Step(right, 3);
    EXPECT_FALSE(right->get_IsSolved()) << "not while held";
    Lift(right, touch);
    Step(right);
    EXPECT_TRUE(right->get_IsSolved());
    EXPECT_EQ(PooledWith(right->failClip), 0);
}
} // namespace SafeLockTests
} // namespace GameTest
