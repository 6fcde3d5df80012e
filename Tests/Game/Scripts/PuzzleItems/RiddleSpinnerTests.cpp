// Riddle tokens, their two rings and the ratchet dial on the user's path (fixed steps of 0.02 s,
// touches through the receiver): the slot rule and snapping, one Moved per arrival at a stop, the
// re-based angle after new stops, the programmed turn ending through the message relay, the rings'
// slot table (shared slots, a slot equal to the count read as 0, out-of-table slots taken), the
// coordinator's state passed to every token and the solve, the ratchet's clicks, and bad counts.
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemShipChestRiddleSpinners.h"
#include "Game/Scripts/PuzzleItems/RiddleSpinner.h"
#include "Tests/Game/Objects/RelayProbe.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace GameTest
{
namespace RiddleSpinnerTests
{
using TarvoEngine::Vector3;

// The tokens made here share the one `moved` counter, so a test that reads it should listen to a
// single token. Tokens and rings come back unstarted, which leaves room to set stops, targets and
// counts before Start reads them.
class RiddleTest : public RotateFixture
{
  protected:
    // Turned there at rest, as a restored record puts it.
    template <class T> static void Place(const qv::Ref<T>& item, float degrees)
    {
        // The record is filled from the item first, so that only the angle and the turns differ
        // from its present state when it is loaded back.
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(item->CreateState());
        item->SaveState(record);
        // Rounding down keeps the stored angle in 0 to 360 for negative totals too: -10 is stored
        // as turn -1 and angle 350, and 420 as turn 1 and angle 60.
        const float turns = std::floor(degrees / 360.0f);
        record->angle = degrees - turns * 360.0f;
        record->turns = int32_t(turns);
        item->LoadState(record, 1);
    }
    qv::Ref<Game::RiddleSpinner> Token(const char* name, int32_t slots, int32_t start = 0)
    {
        qv::Ref<Game::RiddleSpinner> token = Item<Game::RiddleSpinner>(name);
        token->slotCount = slots;
        token->startSlot = start;
        // TurnHeld covers its whole distance in one step: 90 to 130 degrees in 0.02 s asks for
        // 2000 degrees per second, so the speed limit has to lie far above that.
        token->maxSpeed = 100000.0f;
        token->add_Moved(qv::MakeDelegateFromLambda<Game::RiddleSpinner::Callback>([this](qv::Ref<Game::RiddleSpinner>)
                                                                                   { ++moved; }));
        return token;
    }
    // One held step to `degrees`, then still.
    static void TurnHeld(const qv::Ref<Game::RiddleSpinner>& token, float degrees)
    {
        // The velocity is the distance still to go over one step's time, so a single step gets
        // there unless a stop holds the token back. It is zeroed afterwards, or the next step
        // would carry the token on by the same amount.
        token->set_Velocity((degrees - token->GetTotalAngle()) / kStep);
        Step(token);
        token->set_Velocity(0.0f);
    }
    // Two rings of six slots with tokens in the given slots (not started).
    qv::Ref<Game::PuzzleItemShipChestRiddleSpinners> Rings(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
    {
        qv::Ref<Game::PuzzleItemShipChestRiddleSpinners> rings =
            Add<Game::PuzzleItemShipChestRiddleSpinners>(Make("Rings"));
        rings->ringA = Game::RiddleSpinnerArray::New(int32_t(a.size()));
        rings->ringB = Game::RiddleSpinnerArray::New(int32_t(b.size()));
        // Each token is started and active before the rings are, so its slot can already be read
        // when they start. Its list index gives its name (A0, A1, B0), and a start slot of 6 is
        // let through on purpose for the wrap-round cases.
        for (size_t i = 0; i < a.size(); ++i)
            (*rings->ringA)[int32_t(i)] = Begin(Token(("A" + std::to_string(i)).c_str(), 6, a[i]));
        for (size_t i = 0; i < b.size(); ++i)
            (*rings->ringB)[int32_t(i)] = Begin(Token(("B" + std::to_string(i)).c_str(), 6, b[i]));
        return rings;
    }
    int moved = 0;
};

// Five slots lie 72 degrees apart. A release at 100 is 1.39 slots along and goes back to slot 1;
// 110 is 1.53 slots along and goes on to slot 2 at 144.
TEST_F(RiddleTest, ALetGoTokenSnapsToTheNearestSlotCentreAndIsSolvedOnlyThere)
{
    const struct
    {
        float released, rest;
        int32_t slot;
        bool solved;
    } cases[] = {
        {100.0f, 72.0f, 1, true}, {110.0f, 144.0f, 2, false}, {73.5f, 72.0f, 1, true}, {350.0f, 0.0f, 0, false}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::RiddleSpinner> token = Token("Token", 5);
        // Stops two turns away on both sides leave the snap free to choose its direction: from 350
        // the nearest centre is at 360, past the end of the turn.
        token->lowerStop = -720.0f;
        token->upperStop = 720.0f;
        token->solutionSlot = 1;
        Begin(token);
        Place(token, c.released);
        Step(token);
        // One step is too short to bring the token within a degree of the centre, even from 73.5,
        // which is 1.5 degrees off slot 1. Being nearest to the solution slot must not count as
        // solved yet.
        EXPECT_FALSE(token->get_IsSolved()) << c.released << ": more than 1 degree off the centre";
        Step(token, 100);
        // Adding two turns keeps the first argument of fmod from being negative, and a rest at 360
        // then compares as 0.
        EXPECT_NEAR(std::fmod(token->GetTotalAngle() + 720.0f, 360.0f), c.rest, 1e-3f) << c.released;
        EXPECT_EQ(token->GetSlot(), c.slot) << c.released;
        EXPECT_EQ(token->get_CurrentSlot(), c.slot) << c.released;
        EXPECT_EQ(token->get_IsSolved(), c.solved) << c.released;
    }
}

TEST_F(RiddleTest, MovedIsInvokedOncePerArrivalAtAStopAndNeverOnLeaving)
{
    qv::Ref<Game::RiddleSpinner> token = Token("Token", 3);
    token->lowerStop = 60.0f;
    token->upperStop = 120.0f;
    Begin(token);
    Place(token, 90.0f);
    // The token stays held for the whole test; let go, it would snap towards a slot centre between
    // the turns and could reach a stop by itself.
    Grab(token, Vector3{0.3f, 0, 0});
    TurnHeld(token, 130.0f);
    EXPECT_NEAR(token->GetTotalAngle(), 120.0f, 1e-3f) << "held at the stop";
    EXPECT_EQ(moved, 1);
    EXPECT_TRUE(token->get_AtUpperStop());
    Step(token, 10);
    EXPECT_EQ(moved, 1) << "not while it stays";
    // 20 degrees off the stop is far enough to count as having left it, so the next turn upwards
    // is a new arrival.
    TurnHeld(token, 100.0f);
    EXPECT_EQ(moved, 1) << "not on leaving";
    TurnHeld(token, 125.0f);
    EXPECT_EQ(moved, 2) << "again on the next arrival";
    // 61 is still one degree short of the lower stop and already counts as an arrival, so a stop
    // is reached within a small margin and not only exactly.
    TurnHeld(token, 61.0f);
    EXPECT_EQ(moved, 3) << "the lower stop too";
}

// A total angle is moved by whole turns into the new range: 350 becomes -10, 420 becomes 60 and
// 301 becomes -59. The last lies one degree above its stop of -60 and so reads as at the stop, as
// 119 does below 120.
TEST_F(RiddleTest, ApplyStopsReBasesTheAngleKeepingARangeAcrossZeroOnItsNegativeSide)
{
    const struct
    {
        float total, lower, upper, angle;
        bool atLower, atUpper;
    } cases[] = {{350.0f, -60.0f, 60.0f, -10.0f, false, false},
                 {-10.0f, -60.0f, 60.0f, -10.0f, false, false},
                 {420.0f, 0.0f, 120.0f, 60.0f, false, false},
                 {119.0f, 0.0f, 120.0f, 119.0f, false, true},
                 {301.0f, -60.0f, 60.0f, -59.0f, true, false}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::RiddleSpinner> token = Begin(Token("Token", 6));
        Place(token, c.total);
        token->lowerStop = c.lower;
        token->upperStop = c.upper;
        token->ApplyStops();
        EXPECT_NEAR(token->get_Angle(), c.angle, 1e-3f) << c.total;
        // The turns are 0 even for a negative angle. Place stores -10 as turn -1 and angle 350, so
        // ApplyStops has to rewrite both fields together to give -10 and 0.
        EXPECT_EQ(token->get_Turns(), 0) << c.total;
        EXPECT_EQ(token->get_AtLowerStop(), c.atLower) << c.total;
        EXPECT_EQ(token->get_AtUpperStop(), c.atUpper) << c.total;
    }
}

TEST_F(RiddleTest, GoToSlotWakesTheTokenTurnsItThereAndEndsTheRelayOnce)
{
    qv::Ref<Game::RiddleSpinner> token = Token("Token", 6);
    token->lowerStop = 0.0f;
    token->upperStop = 360.0f;
    token->get_gameObject()->AddComponent<Game::MessageRelay>();
    Add<RelayProbe>(token->get_gameObject());
    // Start alone, without the active state that Begin adds, leaves the token switched off, so it
    // is GoToSlot that has to switch it on.
    token->Start();
    ASSERT_FALSE(token->get_enabled());
    // Whatever the relay passed on during the start is dropped, so that the counts below belong to
    // the programmed turn.
    Calls().clear();
    token->GoToSlot(2);
    EXPECT_TRUE(token->get_enabled());
    int steps = 0;
    // The limit of 500 steps, 10 s of game time, makes a turn that never ends fail the test
    // instead of hanging it.
    while (token->get_MovingToTarget() && steps++ < 500)
        Step(token);
    EXPECT_FALSE(token->get_MovingToTarget());
    // Slot 2 of six lies at 2 * 60 = 120 degrees.
    EXPECT_NEAR(token->GetTotalAngle(), 120.0f, 0.1f);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "end"), 1);
    // Two more seconds at rest must not report the end a second time.
    Step(token, 100);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "end"), 1);
    EXPECT_EQ(token->get_CurrentSlot(), 2);
}

// With six slots a free neighbour puts the stop 60 degrees away, and a taken one puts it at the
// token's own centre. A token in slot 3 has 120 to 240 when alone; with one of ring B in slot 4
// its upper stop falls to 180.
TEST_F(RiddleTest, TheRingsNarrowEachTokenToItsFreeNeighbouringSlots)
{
    const struct
    {
        const char* name;
        std::vector<int32_t> a, b;
        bool ofA;
        int32_t index;
        float lower, upper;
    } cases[] = {
        {"slots 0 and 2, both neighbours free", {0, 2}, {}, true, 0, -60.0f, 60.0f},
        {"slot 1 taken", {0, 1}, {}, true, 0, -60.0f, 0.0f},
        {"slot 5 taken", {0, 5}, {}, true, 0, 0.0f, 60.0f},
        {"ring B in slot 4 blocks ring A's slot 3", {3}, {4}, true, 0, 120.0f, 180.0f},
        {"ring A in slot 5 blocks ring B's slot 0", {5}, {0}, false, 0, 0.0f, 60.0f},
        {"a free shared slot", {3}, {}, true, 0, 120.0f, 240.0f},
        {"slot 6 reads 0 in ring A", {6, 1}, {}, true, 1, 60.0f, 120.0f},
        {"slot 6 reads 0 in ring B", {}, {6, 5}, false, 1, 240.0f, 300.0f},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemShipChestRiddleSpinners> rings = Rings(c.a, c.b);
        rings->Start();
        // The stops are read after Start and one Update, with no token moved in between, so they
        // follow from the start slots alone.
        rings->Update();
        const qv::Ref<Game::RiddleSpinner>& token = (*(c.ofA ? rings->ringA : rings->ringB))[c.index];
        EXPECT_FLOAT_EQ(token->lowerStop, c.lower) << c.name;
        EXPECT_FLOAT_EQ(token->upperStop, c.upper) << c.name;
    }
}

TEST_F(RiddleTest, TheRingsPassTheirStateToEveryTokenAndSolveAndLockOnTheCompletingMove)
{
    // Ring B's token already stands on its target slot 2, so moving ring A's first token from slot
    // 0 to slot 1 completes the solution.
    qv::Ref<Game::PuzzleItemShipChestRiddleSpinners> rings = Rings({0, 3}, {2});
    rings->keyTokenA = (*rings->ringA)[0];
    rings->keyTargetA = 1;
    rings->keyTokenB = (*rings->ringB)[0];
    rings->keyTargetB = 2;
    rings->Start();
    rings->Update();
    // State 1 reaches the tokens as 0; only 2 makes them active. It comes last because the tokens
    // must be active for the move that follows.
    for (int32_t state : {1, 0, 2})
    {
        rings->SetState(state);
        for (const qv::Ref<Game::RiddleSpinnerArray>& ring : {rings->ringA, rings->ringB})
            for (int32_t i = 0; i < ring->get_Length(); ++i)
                EXPECT_EQ((*ring)[i]->get_State(), state == 2 ? 2 : 0) << state;
    }
    int32_t solves = 0;
    rings->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
        {
            ++solves;
            // The order matters to listeners: Solved is raised while the tokens are still active,
            // and the lock to state 0 comes after it.
            EXPECT_EQ((*rings->ringB)[0]->get_State(), 2) << "solved inside the move, before the lock";
        }));
    const qv::Ref<Game::RiddleSpinner> key = rings->keyTokenA;
    Grab(key, Vector3{0.3f, 0, 0});
    // 90 is asked for but the token ends at 60, since its upper stop allows one slot per move
    // until the table is rebuilt.
    TurnHeld(key, 90.0f);
    EXPECT_NEAR(key->GetTotalAngle(), 60.0f, 1e-3f) << "one slot forward";
    EXPECT_EQ(key->get_CurrentSlot(), 1);
    EXPECT_EQ(solves, 1);
    EXPECT_TRUE(rings->get_IsSolved());
    for (const qv::Ref<Game::RiddleSpinnerArray>& ring : {rings->ringA, rings->ringB})
        for (int32_t i = 0; i < ring->get_Length(); ++i)
            EXPECT_EQ((*ring)[i]->get_State(), 0) << "all locked";
    // The table follows the move: slots 0 and 2 of ring A are free.
    EXPECT_FLOAT_EQ(key->upperStop, 120.0f);
    EXPECT_FLOAT_EQ(key->lowerStop, 0.0f);
}

TEST_F(RiddleTest, SlotsOutsideTheTableCountAsTakenWithOneAssertionPerToken)
{
    qv::Ref<Game::PuzzleItemShipChestRiddleSpinners> rings =
        Add<Game::PuzzleItemShipChestRiddleSpinners>(Make("Rings"));
    rings->ringA = Game::RiddleSpinnerArray::New(2);
    // Ring B is an empty array and not a null one, so loops over its length simply do nothing.
    rings->ringB = Game::RiddleSpinnerArray::New(0);
    // Eight slots of their own on a ring table of six.
    (*rings->ringA)[0] = Begin(Token("Far", 8, 7));
    (*rings->ringA)[1] = Begin(Token("Edge", 8, 5));
    rings->Start();
    const size_t before = Warnings().size();
    // The table is rebuilt three times, yet each token may be reported only once; the two lines
    // come in the order of the array, Far before Edge.
    for (int i = 0; i < 3; ++i)
        rings->RebuildSlots();
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), before + 2);
    EXPECT_NE(warnings[before].find("outside the slot table"), std::string::npos);
    EXPECT_NE(warnings[before].find(" on Far"), std::string::npos);
    EXPECT_NE(warnings[before + 1].find(" on Edge"), std::string::npos);
    const qv::Ref<Game::RiddleSpinner>& far = (*rings->ringA)[0];
    EXPECT_FLOAT_EQ(far->lowerStop, far->upperStop) << "its own slot is outside: it cannot move";
    const qv::Ref<Game::RiddleSpinner>& edge = (*rings->ringA)[1];
    // The stops are counted in the rings' slots of 60 degrees and not in the token's own of 45:
    // slot 5 gives 300, where 5 * 45 would be 225.
    EXPECT_FLOAT_EQ(edge->upperStop, 300.0f) << "slot 6 lies outside the table: taken";
    EXPECT_FLOAT_EQ(edge->lowerStop, 240.0f);
}

TEST_F(RiddleTest, ASlotCountBelowOneSwitchesTheTokenAndTheRingsOffWithOneWarning)
{
    for (int32_t count : {0, -3})
    {
        const size_t before = Warnings().size();
        qv::Ref<Game::RiddleSpinner> token = Token("Bad token", count);
        Begin(token);
        EXPECT_FALSE(token->get_enabled()) << count;
        // On a good token this call switches the component on; with a bad count it must stay off,
        // or the steps that follow would run with it.
        token->GoToSlot(2);
        Step(token, 20);
        EXPECT_FALSE(token->get_enabled()) << count;
        // The tokens in these rings have a good count of six, so the second warning can come only
        // from the rings' own slotCount.
        qv::Ref<Game::PuzzleItemShipChestRiddleSpinners> rings = Rings({0}, {});
        rings->get_gameObject()->set_name(System::String::FromUtf8("Bad rings"));
        rings->slotCount = count;
        rings->Start();
        EXPECT_FALSE(rings->get_enabled()) << count;
        // Called directly on the disabled rings, the rebuild must neither fail on the bad count
        // nor warn again.
        rings->RebuildSlots();
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), before + 2) << count;
        EXPECT_NE(warnings[before].find("slotCount"), std::string::npos);
        EXPECT_NE(warnings[before].find("Bad token"), std::string::npos);
        EXPECT_NE(warnings[before + 1].find("Bad rings"), std::string::npos);
    }
}

// Clicks belong to the marks at multiples of 15 and not to the distance: 14 to 16 passes 15 and
// clicks, while 16 to 29 is longer but passes none. 358 to 362 passes 360, and 31 to 29 passes 30
// backwards.
TEST_F(RiddleTest, TheRatchetClicksOncePerFifteenDegreesCrossed)
{
    const struct
    {
        float from, to;
        int32_t clicks;
    } cases[] = {{14.0f, 16.0f, 1}, {16.0f, 29.0f, 0}, {29.0f, 31.0f, 1}, {358.0f, 362.0f, 1}, {31.0f, 29.0f, 1}};
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string name = "ratchet" + std::to_string(n++) + ".wav";
        // Each case has its own clip, so the count does not include the clicks of the cases before
        // it.
        qv::Ref<TarvoEngine::AudioClip> click = Clip(name.c_str(), 0.05f);
        qv::Ref<Game::RotateSegmentsRatchet> dial = Item<Game::RotateSegmentsRatchet>("Ratchet");
        dial->segmentCount = 4;
        dial->maxSpeed = 100000.0f;
        dial->ratchetSounds->Add(click);
        Begin(dial);
        Place(dial, c.from);
        Grab(dial, Vector3{0.3f, 0, 0});
        // For 14 to 16 this is 2 / 0.02 = 100 degrees per second, so the single step below crosses
        // the whole span.
        dial->set_Velocity((c.to - c.from) / kStep);
        Step(dial);
        EXPECT_EQ(PooledWith(click), c.clicks) << c.from << " to " << c.to;
    }
}
} // namespace RiddleSpinnerTests
} // namespace GameTest
