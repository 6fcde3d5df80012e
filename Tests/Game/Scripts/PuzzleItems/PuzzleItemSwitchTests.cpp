// The switch on the user's path (fixed steps of 0.02 s, touches through its receiver): snapping to
// the nearer side when let go, one change event and click per side change, solved only at rest on
// the on side, forced moves from the graphs (waiting to be woken, unsolving at once), a save during
// a forced move, a restored switch that raises nothing for where it stands, and sleeping at rest.
#include "Game/Scripts/PuzzleItems/PuzzleItemSwitch.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <string>

namespace GameTest
{
namespace SwitchTests
{
using TarvoEngine::Vector3;

// Drives a real switch through its touch receiver and counts what it raises. MakeSwitch gives a
// started switch, TurnHeld and Lift play the finger, and Settle lets it come to rest. `changes`
// and `click` are shared by the switches a test makes, so a test that makes several zeroes
// `changes` itself.
class SwitchTest : public RotateFixture
{
  protected:
    qv::Ref<Game::PuzzleItemSwitch> MakeSwitch()
    {
        qv::Ref<Game::PuzzleItemSwitch> lever = Item<Game::PuzzleItemSwitch>("Switch");
        // High enough that TurnHeld's one-step turns are not cut short: 89 degrees in 0.02 s needs
        // 4450 degrees a second.
        lever->maxSpeed = 100000.0f;
        // Replaced for each switch, so PooledWith(click) asks about the clip of the last one made.
        click = Clip("click.wav", 0.1f);
        lever->clickClip = click;
        Begin(lever);
        // Added after Begin, so the count covers only what happens once the switch has started.
        lever->add_SwitchChanged(qv::MakeDelegateFromLambda<Game::PuzzleItemSwitch::Handler>(
            [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++changes; }));
        return lever;
    }
    // Held, turned to `degrees` in one step, then let go.
    qv::Ref<Game::TouchInfo> TurnHeld(const qv::Ref<Game::PuzzleItemSwitch>& lever, float degrees)
    {
        qv::Ref<Game::TouchInfo> touch = Grab(lever, Vector3{0.3f, 0, 0});
        // The speed that covers the remaining angle in exactly one step: from 0 to 46 degrees it
        // is 46 / 0.02 = 2300 degrees a second.
        lever->set_Velocity((degrees - lever->GetTotalAngle()) / kStep);
        Step(lever);
        // Without this the switch would still carry that speed into the held steps and the
        // release.
        lever->set_Velocity(0.0f);
        return touch;
    }
    // Untouched steps until it sleeps (at most 10 s).
    static void Settle(const qv::Ref<Game::PuzzleItemSwitch>& lever) { Step(lever, 500); }
    // The switch fills the record itself, so the other fields stay valid and only the angle and
    // the turns are replaced.
    static void Restore(const qv::Ref<Game::PuzzleItemSwitch>& lever, float degrees)
    {
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(lever->CreateState());
        lever->SaveState(record);
        record->angle = degrees;
        record->turns = 0;
        lever->LoadState(record, 1);
    }
    qv::Ref<TarvoEngine::AudioClip> click;
    int changes = 0;
};

// The throw is 90 degrees, so 44 and 46 lie just on either side of the half at 45, while 5 and 89
// start close to a stop.
TEST_F(SwitchTest, LetGoItRunsToTheNearerSideAndChangesAndSolvesOnlyPastHalfItsThrow)
{
    const struct
    {
        float letGo, rest;
        int changes;
        bool solved;
    } cases[] = {{44.0f, 0.0f, 0, false}, {46.0f, 90.0f, 1, true}, {89.0f, 90.0f, 1, true}, {5.0f, 0.0f, 0, false}};
    for (const auto& c : cases)
    {
        changes = 0;
        qv::Ref<Game::PuzzleItemSwitch> lever = MakeSwitch();
        qv::Ref<Game::TouchInfo> touch = TurnHeld(lever, c.letGo);
        EXPECT_NEAR(lever->GetTotalAngle(), c.letGo, 1e-3f) << c.letGo;
        // Checked before the release and again after settling: the change belongs to the crossing,
        // and running on to the stop adds no second one.
        EXPECT_EQ(changes, c.changes) << c.letGo << ": raised as it passed half the throw";
        EXPECT_FALSE(lever->get_IsSolved()) << c.letGo << ": not solved while held";
        Step(lever, 5);
        EXPECT_FALSE(lever->get_IsSolved()) << c.letGo << ": still held";
        Lift(lever, touch);
        Settle(lever);
        EXPECT_NEAR(lever->GetTotalAngle(), c.rest, 1e-3f) << c.letGo;
        EXPECT_EQ(changes, c.changes) << c.letGo;
        EXPECT_EQ(PooledWith(click), c.changes) << c.letGo << ": one click per change";
        EXPECT_EQ(lever->get_IsSolved(), c.solved) << c.letGo;
        EXPECT_FALSE(lever->get_enabled()) << c.letGo << ": at rest against its stop it sleeps";
    }
}

TEST_F(SwitchTest, AForcedStateWaitsToBeWokenRunsOffAndStaysSolvedWhileForceOffUnsolvesAtOnce)
{
    qv::Ref<Game::PuzzleItemSwitch> lever = MakeSwitch();
    Lift(lever, TurnHeld(lever, 60.0f));
    Settle(lever);
    ASSERT_TRUE(lever->get_IsSolved());
    ASSERT_FALSE(lever->get_enabled());
    // The turn to 60 degrees has already counted one change, which must not mix with the forced
    // move's.
    changes = 0;

    lever->SetForcedState(false);
    Settle(lever);
    EXPECT_FALSE(lever->get_enabled()) << "nothing until it is woken";
    EXPECT_NEAR(lever->GetTotalAngle(), 90.0f, 1e-3f);
    lever->WakeUp();
    Settle(lever);
    EXPECT_NEAR(lever->GetTotalAngle(), 0.0f, 1e-3f);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(lever->get_Forced()) << "the forced move has arrived";
    EXPECT_TRUE(lever->get_IsSolved()) << "it never unsolves itself";

    // The first switch now rests at 0, so a second one is brought to the on side to give ForceOff
    // a way to go.
    qv::Ref<Game::PuzzleItemSwitch> other = MakeSwitch();
    Lift(other, TurnHeld(other, 60.0f));
    Settle(other);
    ASSERT_FALSE(other->get_enabled());
    other->ForceOff();
    EXPECT_FALSE(other->get_IsSolved()) << "at once";
    EXPECT_TRUE(other->get_enabled()) << "and woken";
    Settle(other);
    EXPECT_NEAR(other->GetTotalAngle(), 0.0f, 1e-3f);
    EXPECT_FALSE(other->get_IsSolved());
}

TEST_F(SwitchTest, ASaveDuringAForcedMoveStoresTheForcedSide)
{
    for (bool on : {true, false})
    {
        qv::Ref<Game::PuzzleItemSwitch> lever = MakeSwitch();
        // A switch starts on the off side, so forcing it off needs it turned on first; otherwise
        // there would be no move to save in the middle of.
        if (!on)
        {
            Lift(lever, TurnHeld(lever, 60.0f));
            Settle(lever);
        }
        lever->SetForcedState(on);
        lever->WakeUp();
        Step(lever, 30);
        const float between = lever->GetTotalAngle();
        // After 30 steps (0.6 s) it must still be under way, or the saved side would prove
        // nothing: a switch already at rest stores that angle anyway.
        ASSERT_TRUE(between > 1.0f && between < 89.0f) << on << " " << between;
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(lever->CreateState());
        lever->SaveState(record);
        EXPECT_EQ(record->angle, on ? 90.0f : 0.0f) << on;
        EXPECT_EQ(record->turns, 0) << on;
        EXPECT_NEAR(lever->GetTotalAngle(), between, 1e-4f) << on << ": saving moves nothing";
    }
}

TEST_F(SwitchTest, ARestoredSwitchRaisesNoChangeForWhereItStands)
{
    qv::Ref<Game::PuzzleItemSwitch> lever = MakeSwitch();
    Restore(lever, 90.0f);
    // Read before any step, so the side comes from the load alone.
    EXPECT_TRUE(lever->get_IsOn());
    lever->WakeUp();
    Settle(lever);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(PooledWith(click), 0);
    EXPECT_NEAR(lever->GetTotalAngle(), 90.0f, 1e-3f);
    // The record was taken from a switch not yet solved, so this solve comes from standing on the
    // on side.
    EXPECT_TRUE(lever->get_IsSolved());
}
} // namespace SwitchTests
} // namespace GameTest
