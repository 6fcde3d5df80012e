// The rotating items built on the base, on the user's path (fixed steps of 0.02 s, touches through
// the receiver): free rotators (coasting, stops with rebound, solving at rest), two-stop items and
// their stop events, the segmented two-stop item (snap, SetSegment through the message relay), the
// segment dial (segment rule, snapping, solving, clicks) and the turn key; the marked fields, a
// restored pose's stops, and bad scene data warned about once per item.
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTurnKey.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Objects/RelayProbe.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateProbe.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace GameTest
{
namespace RotateFamilyTests
{
using TarvoEngine::Vector3;

// Handlers here write into one list shared by the items of a test, so a test that makes several
// must clear it in between. The handlers keep a pointer to the fixture.
class RotateFamilyTest : public RotateFixture
{
  protected:
    // Counts of each raise, by name, through the item's add_ operations.
    template <class T> void Count(const qv::Ref<T>& item)
    {
        // Makes a handler that notes a fixed name. The name is kept as a bare pointer, so pass
        // only string literals.
        auto note = [this](const char* name)
        {
            return qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
                [this, name](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { events.push_back(name); });
        };
        item->add_HitUpperLimit(note("HitUpper"));
        item->add_LeftUpperLimit(note("LeftUpper"));
        item->add_HitLowerLimit(note("HitLower"));
        item->add_LeftLowerLimit(note("LeftLower"));
    }
    // Notes each change as old-new, for example "0-3", so a test can check both the number of
    // changes and where they led.
    template <class T> void CountSegments(const qv::Ref<T>& item)
    {
        item->add_SegmentChanged(qv::MakeDelegateFromLambda<Game::RotateSegmentHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::RotateSegmentChangedArgs> a)
            { events.push_back(std::to_string(a->get_OldSegment()) + "-" + std::to_string(a->get_NewSegment())); }));
    }
    int Seen(const std::string& name) const { return int(std::count(events.begin(), events.end(), name)); }
    // In the order raised; some tests compare the whole list, so order and repeats matter.
    std::vector<std::string> events;
};

TEST_F(RotateFamilyTest, AReleasedFreeRotatorKeepsAHundredthOfItsSpeedAfterASecond)
{
    qv::Ref<Game::PuzzleItemFreeRotate> wheel = Begin(Item<Game::PuzzleItemFreeRotate>("Wheel"));
    wheel->set_Velocity(360.0f);
    // 50 steps of 0.02 s make one second, and a hundredth of 360 is 3.6.
    Step(wheel, 50);
    EXPECT_NEAR(wheel->get_Velocity(), 3.6f, 0.01f);
    EXPECT_TRUE(wheel->get_enabled());
}

TEST_F(RotateFamilyTest, ABetweenPointsRotatorLandsOnItsStopThenRebondsOrStopsDeadAndSolvesAtRest)
{
    // The rebound needs both a free lid and an arrival faster than 40: then a tenth of the speed
    // comes back, 100 to -10. At exactly 40, or under a finger, the lid stops dead.
    const struct
    {
        const char* name;
        float arrival;
        bool held, waitForRelease;
        float afterImpact;
        bool solvedOnArrival, solvedAfterImpact;
    } cases[] = {
        {"100 untouched rebounds at a tenth", 100.0f, false, false, -10.0f, false, true},
        {"100 held stops dead", 100.0f, true, false, 0.0f, false, true},
        {"exactly 40 stops dead", 40.0f, false, false, 0.0f, false, true},
        {"held with waitForRelease", 40.0f, true, true, 0.0f, false, false},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemFreeRotateBetweenPoints> lid = Item<Game::PuzzleItemFreeRotateBetweenPoints>("Lid");
        // No damping, so the arrival speed is exactly the one in the row. Set before Begin, like
        // waitForRelease.
        lid->damping = 0.0f;
        lid->waitForRelease = c.waitForRelease;
        Begin(lid);
        // Half a degree short of the stop: 100 would move the lid 2 degrees and 40 would move it
        // 0.8, so either speed overshoots and must be cut at 90 within one step.
        Place(lid, 89.5f);
        qv::Ref<Game::TouchInfo> touch;
        if (c.held)
            touch = Grab(lid, Vector3{0.3f, 0, 0});
        lid->set_Velocity(c.arrival);
        Step(lid);
        EXPECT_FLOAT_EQ(lid->GetTotalAngle(), 90.0f) << c.name << ": lands on the stop";
        EXPECT_FLOAT_EQ(lid->get_Velocity(), c.arrival) << c.name << ": the impact acts in the next step";
        EXPECT_EQ(lid->get_IsSolved(), c.solvedOnArrival) << c.name;
        // The second step deals with the impact: the speed changes while the angle stays, and the
        // solve follows here and not on arrival.
        Step(lid);
        EXPECT_FLOAT_EQ(lid->GetTotalAngle(), 90.0f) << c.name;
        EXPECT_NEAR(lid->get_Velocity(), c.afterImpact, 1e-3f) << c.name;
        EXPECT_EQ(lid->get_IsSolved(), c.solvedAfterImpact) << c.name;
        if (c.waitForRelease)
        {
            Lift(lid, touch);
            Step(lid);
            EXPECT_TRUE(lid->get_IsSolved()) << c.name << ": solved once the finger lifts";
        }
    }
}

TEST_F(RotateFamilyTest, LeavingTheUpperStopUnsolvesUnlessLocked)
{
    for (bool lock : {false, true})
    {
        qv::Ref<Game::PuzzleItemFreeRotateBetweenPoints> lid = Item<Game::PuzzleItemFreeRotateBetweenPoints>("Lid");
        lid->damping = 0.0f;
        lid->lockWhenSolved = lock;
        Begin(lid);
        Place(lid, 90.0f);
        // Standing on the stop for a step is enough to solve the lid; no arrival is needed.
        Step(lid);
        ASSERT_TRUE(lid->get_IsSolved()) << lock;
        lid->set_Velocity(-100.0f);
        // Moves 2 degrees back, to 88. Only the unlocked lid may lose its solve.
        Step(lid);
        EXPECT_LT(lid->GetTotalAngle(), 90.0f) << lock;
        EXPECT_EQ(lid->get_IsSolved(), lock) << lock;
    }
}

TEST_F(RotateFamilyTest, AToAngleRotatorIsSolvedWithinItsToleranceWithoutWrapping)
{
    // In the last row the plain distance from 0 to 359.5 is 359.5. Measured around the circle it
    // would be half a degree and would wrongly count as solved.
    const struct
    {
        float target, angle;
        bool solved;
    } cases[] = {{90, 89, true}, {90, 91, true}, {90, 91.5f, false}, {0, 0.5f, true}, {0, 359.5f, false}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemFreeRotateToAngle> knob = Item<Game::PuzzleItemFreeRotateToAngle>("Knob");
        knob->targetAngle = c.target;
        Begin(knob);
        Place(knob, c.angle);
        Step(knob);
        EXPECT_EQ(knob->get_IsSolved(), c.solved) << c.target << " at " << c.angle;

        // Held, nothing changes.
        Grab(knob, Vector3{0.3f, 0, 0});
        // A solved knob is turned 10 degrees a step, far out of its tolerance, and an unsolved one
        // is left at rest. Neither flag may change, because the test waits until the finger is
        // gone.
        knob->set_Velocity(c.solved ? 500.0f : 0.0f);
        Step(knob, 3);
        EXPECT_EQ(knob->get_IsSolved(), c.solved) << c.target << " at " << c.angle << ", held";
    }
}

TEST_F(RotateFamilyTest, ATwoStopLeverStopsAtItsUpperStopWithOneHitSolvesAndLetsTheFingerGo)
{
    qv::Ref<Game::PuzzleItemRotateBetweenPoints> lever = Item<Game::PuzzleItemRotateBetweenPoints>("Lever");
    qv::Ref<TarvoEngine::AudioClip> knock = Clip("knock.wav", 1.0f);
    lever->limitSound = knock;
    Begin(lever);
    Count(lever);
    Place(lever, 85.0f);
    Grab(lever, Vector3{0.3f, 0, 0});
    // 6 degrees in a step from 85 would reach 91, so the lever is cut at its stop in the first
    // step.
    lever->set_Velocity(300.0f);
    Step(lever);
    EXPECT_FLOAT_EQ(lever->GetTotalAngle(), 90.0f);
    EXPECT_EQ(PooledWith(knock), 1);
    EXPECT_EQ(Seen("HitUpper"), 1);
    EXPECT_TRUE(lever->get_IsSolved());
    EXPECT_EQ(Receiver(lever)->get_TouchCount(), 0) << "released on solving";
    // Standing on the stop must not repeat the hit: the event belongs to the arrival.
    Step(lever, 5);
    EXPECT_EQ(Seen("HitUpper"), 1);

    // 2 degrees a step, so the lever leaves the stop at 88.
    lever->set_Velocity(-100.0f);
    Step(lever);
    EXPECT_NEAR(lever->GetTotalAngle(), 88.0f, 1e-3f);
    EXPECT_EQ(Seen("LeftUpper"), 1);
    EXPECT_TRUE(lever->get_IsSolved()) << "it never unsolves";
}

TEST_F(RotateFamilyTest, ReleaseOnLimitNeedsASubscriberAndAStartOnAStopRaisesNothing)
{
    qv::Ref<Game::PuzzleItemRotateBetweenPoints> lever = Item<Game::PuzzleItemRotateBetweenPoints>("Lever");
    lever->releaseOnLimit = true;
    // Switched off because reaching the upper stop also solves the lever, and the release on
    // solving would hide what releaseOnLimit does.
    lever->releaseOnSolve = false;
    Begin(lever);
    Place(lever, 85.0f);
    Grab(lever, Vector3{0.3f, 0, 0});
    lever->set_Velocity(300.0f);
    Step(lever);
    EXPECT_TRUE(lever->get_AtUpperLimit());
    EXPECT_EQ(Receiver(lever)->get_TouchCount(), 1) << "no HitUpperLimit subscriber: the finger stays";

    qv::Ref<Game::PuzzleItemRotateBetweenPoints> flat = Item<Game::PuzzleItemRotateBetweenPoints>("Flat");
    // With an upper stop of 0 this lever already stands on it when it begins. Only an arrival is a
    // hit, so nothing may be raised.
    flat->upperAngle = 0.0f;
    flat->lowerAngle = -90.0f;
    Begin(flat);
    Count(flat);
    Step(flat, 3);
    EXPECT_EQ(Seen("HitUpper"), 0);
}

TEST_F(RotateFamilyTest, TheSegmentedLeverSnapsToTheNearestPointAndClicksOncePerChange)
{
    // The points lie 18 degrees apart from 0 to 90. 26 is 8 from 18 and 10 from 36, so it goes
    // back to point 1; 28 is 10 from 18 and 8 from 36, so it goes on to point 2.
    const struct
    {
        float released, lands;
        int32_t point;
    } cases[] = {{26, 18, 1}, {28, 36, 2}, {90, 90, 5}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemRotateBetweenPointsWithSegments> lever =
            Item<Game::PuzzleItemRotateBetweenPointsWithSegments>("Notched");
        // Added before Begin, since a lever that starts without a relay gives a warning.
        lever->get_gameObject()->AddComponent<Game::MessageRelay>();
        // Keeps the row at 90, the upper stop, from also solving the lever, so that only the
        // snapping is tested.
        lever->solveAtUpper = false;
        qv::Ref<TarvoEngine::AudioClip> click = Clip("click.wav", 1.0f);
        lever->segmentSounds->Add(click);
        Begin(lever);
        events.clear();
        // Subscribed before Place, because being placed can itself change the segment, and such a
        // change must be counted along with its click.
        CountSegments(lever);
        Place(lever, c.released);
        const int32_t changes = int32_t(events.size());
        EXPECT_EQ(PooledWith(click), changes) << c.released << ": one click per change";
        Step(lever, 20);
        EXPECT_NEAR(lever->GetTotalAngle(), c.lands, 1e-4f) << c.released;
        EXPECT_EQ(lever->GetSegment(), c.point) << c.released;
        // Compared again after the snap, so a click without a change, or a change without a click,
        // on the way to the point would show.
        EXPECT_EQ(PooledWith(click), int32_t(events.size())) << c.released;
    }
}

TEST_F(RotateFamilyTest, SetSegmentSpringsASleepingLeverToItsPointAndEndsTheRelayOnce)
{
    qv::Ref<Game::PuzzleItemRotateBetweenPointsWithSegments> lever =
        Item<Game::PuzzleItemRotateBetweenPointsWithSegments>("Crank");
    lever->get_gameObject()->AddComponent<Game::MessageRelay>();
    Add<RelayProbe>(lever->get_gameObject());
    // Start alone leaves the lever asleep, as the next line checks, and SetSegment has to get it
    // going from there.
    lever->Start();
    ASSERT_FALSE(lever->get_enabled());
    // The probe's calls go into a shared list; emptied here so that only those of this move count.
    Calls().clear();
    lever->SetSegment(3);
    EXPECT_TRUE(lever->get_enabled());
    int ends = 0;
    // Stops at the first "end", or after 1500 steps, 30 seconds, if none comes.
    for (int i = 0; i < 1500 && ends == 0; ++i)
    {
        Step(lever);
        ends = int(std::count(Calls().begin(), Calls().end(), "end"));
        if (ends > 0)
        {
            // Point 3 is 3 x 18 = 54 degrees. Looked at in the very step that reports the end,
            // which must not come before the lever is within a degree.
            EXPECT_NEAR(lever->GetTotalAngle(), 54.0f, 1.0f + 1e-3f);
        }
    }
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(lever->get_IsMovingToSegment());

    Calls().clear();
    const float at = lever->GetTotalAngle();
    // There is no point 7 on this lever. The move still has to report its end, or whoever waits
    // for it through the relay would wait forever, and the lever must not turn.
    lever->SetSegment(7);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "end"), 1) << "ends at once";
    EXPECT_FALSE(lever->get_IsMovingToSegment());
    EXPECT_EQ(lever->GetTotalAngle(), at);
}

// SetSegment switches a sleeping lever on for its move without the wake hook (a graph's move is
// not the player's touch); a touch or becoming active does call it, once.
TEST_F(RotateFamilyTest, SetSegmentMovesASleepingLeverWithoutWakingItAsATouchOrTheActiveStateDoes)
{
    const struct
    {
        const char* how;
        // Each row rouses the lever in its own way, and the probe's `wakes` counts the calls of
        // the wake hook.
        std::function<void(const qv::Ref<SegmentLeverProbe>&)> rouse;
        int32_t wakes;
    } cases[] = {
        {"SetSegment", [](const qv::Ref<SegmentLeverProbe>& lever) { lever->SetSegment(3); }, 0},
        {"active state", [](const qv::Ref<SegmentLeverProbe>& lever) { lever->SetState(2); }, 1},
        {"touch",
         [](const qv::Ref<SegmentLeverProbe>& lever) {
             Grab(lever, Vector3{0.3f, 0, 0});
         },
         1},
    };
    for (const auto& c : cases)
    {
        qv::Ref<SegmentLeverProbe> lever = Item<SegmentLeverProbe>("Crank");
        lever->get_gameObject()->AddComponent<Game::MessageRelay>();
        // Start without Begin, so the lever is still asleep when it is roused.
        lever->Start();
        ASSERT_FALSE(lever->get_enabled()) << c.how << ": asleep after Start";
        c.rouse(lever);
        EXPECT_TRUE(lever->get_enabled()) << c.how;
        EXPECT_EQ(lever->wakes, c.wakes) << c.how;
    }
    // Nor does the move itself wake it, to its end.
    qv::Ref<SegmentLeverProbe> lever = Item<SegmentLeverProbe>("Crank");
    lever->get_gameObject()->AddComponent<Game::MessageRelay>();
    lever->Start();
    lever->SetSegment(3);
    // Runs until the move is over, with 1500 steps as the limit; the checks after it tell a
    // finished move from one that ran out.
    for (int i = 0; i < 1500 && lever->get_IsMovingToSegment(); ++i)
        Step(lever);
    EXPECT_FALSE(lever->get_IsMovingToSegment());
    EXPECT_NEAR(lever->GetTotalAngle(), 54.0f, 1.0f + 1e-3f);
    EXPECT_EQ(lever->wakes, 0);
}

TEST_F(RotateFamilyTest, TheTravelFractionIsTheTotalAngleOverTheUpperStopAndZeroWithoutOne)
{
    const struct
    {
        // 45 of 90 is 0.5. In the last row the upper stop is 0, so the quotient would divide by
        // zero and 0 is returned instead.
        float lower, upper, at, fraction;
    } cases[] = {{0, 90, 45, 0.5f}, {0, 90, 90, 1.0f}, {-90, 0, -45, 0.0f}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemRotateBetweenPointsWithSegments> lever =
            Item<Game::PuzzleItemRotateBetweenPointsWithSegments>("Gauge");
        lever->get_gameObject()->AddComponent<Game::MessageRelay>();
        lever->lowerAngle = c.lower;
        lever->upperAngle = c.upper;
        Begin(lever);
        Place(lever, c.at);
        const float fraction = lever->GetTravelFraction();
        // Checked apart from the value, so that an infinite or undefined fraction is reported as
        // such.
        EXPECT_TRUE(std::isfinite(fraction)) << c.upper;
        EXPECT_FLOAT_EQ(fraction, c.fraction) << c.upper << " at " << c.at;
    }
}

TEST_F(RotateFamilyTest, TheSegmentDialsRuleFindsTheNearestSegmentAndTheDialSnapsExactlyOntoItsCentre)
{
    // Five segments of 72 degrees, each centred on a multiple of 72. A border belongs to the
    // segment below it: 36 is still 0 and anything above it is 1. Past 324 the dial is nearer to
    // the full turn, which is segment 0 again.
    const struct
    {
        float angle;
        int32_t segment;
    } rule[] = {{0, 0}, {36, 0}, {36.0001f, 1}, {108, 1}, {324.0001f, 0}, {360, 0}};
    qv::Ref<Game::PuzzleItemRotateSegments> dial = Begin(Item<Game::PuzzleItemRotateSegments>("Dial"));
    for (const auto& r : rule)
    {
        Place(dial, r.angle);
        EXPECT_EQ(dial->GetSegment(), r.segment) << r.angle;
    }

    // The snap turns towards the nearest centre at 360 degrees a second: from 40, past the border
    // at 36, up to 72, and from 30 down to 0. The spring row starts with 100 and has no
    // acceleration, so it keeps 100.
    const struct
    {
        const char* name;
        float released, velocity;
        bool spring;
        float firstSpeed, lands;
    } snaps[] = {
        {"at 40 on to 72", 40, 0, false, 360, 72},
        {"at 30 back to 0", 30, 0, false, -360, 0},
        {"spring without acceleration keeps its speed", 40, 100, true, 100, 72},
    };
    for (const auto& s : snaps)
    {
        qv::Ref<Game::PuzzleItemRotateSegments> d = Item<Game::PuzzleItemRotateSegments>("Snap");
        // Chosen before Begin, like the other settings of an item.
        d->springSnap = s.spring;
        Begin(d);
        Place(d, s.released);
        d->set_Velocity(s.velocity);
        Step(d);
        EXPECT_FLOAT_EQ(d->get_Velocity(), s.firstSpeed) << s.name;
        float before = d->GetTotalAngle();
        for (int i = 0; i < 100; ++i)
        {
            Step(d);
            const float now = d->GetTotalAngle();
            // The distance to the centre may never grow. A step covers 7.2 degrees and 32 is not a
            // multiple of that, so the last step has to be shortened; a full one would pass 72 and
            // swing back. It asserts, so a bad snap stops at its first wrong step.
            ASSERT_LE(std::fabs(now - s.lands), std::fabs(before - s.lands) + 1e-4f) << s.name << ": no overshoot";
            before = now;
        }
        // Wrapped, so that landing on 360 would count as 0.
        EXPECT_NEAR(TarvoEngine::Mathf::DeltaAngle(d->get_Angle(), s.lands), 0.0f, 1e-4f) << s.name;
        EXPECT_TRUE(d->IsAtSegmentCentre()) << s.name;
    }
}

TEST_F(RotateFamilyTest, TheSegmentDialIsSolvedOnlyWhileRestingNearItsSolutionCentre)
{
    qv::Ref<Game::PuzzleItemRotateSegments> dial = Item<Game::PuzzleItemRotateSegments>("Lock");
    dial->solutionSegment = 2;
    Begin(dial);
    // Half a degree from the centre of segment 2, at 2 x 72 = 144.
    Place(dial, 144.5f);
    Step(dial);
    EXPECT_TRUE(dial->get_IsSolved());
    qv::Ref<Game::TouchInfo> touch = Grab(dial, Vector3{0.3f, 0, 0});
    dial->set_Velocity(100.0f);
    // 2 degrees a step, so the dial is about 6 degrees from where it was solved and well out of
    // its tolerance, but the finger is still on it.
    Step(dial, 3);
    EXPECT_TRUE(dial->get_IsSolved()) << "held: no test";
    Lift(dial, touch);
    Step(dial);
    EXPECT_FALSE(dial->get_IsSolved()) << "the first untouched step outside 1 degree";

    qv::Ref<Game::PuzzleItemRotateSegments> shy = Item<Game::PuzzleItemRotateSegments>("Shy");
    shy->snapAfterFirstTouch = true;
    Begin(shy);
    // 40 is nearer to 72 than to 0, so without the setting the dial would leave at once. Being
    // placed does not count as a touch.
    Place(shy, 40.0f);
    Step(shy, 30);
    EXPECT_FLOAT_EQ(shy->GetTotalAngle(), 40.0f) << "no snapping before the first touch";
    qv::Ref<Game::TouchInfo> first = Grab(shy, Vector3{0.3f, 0, 0});
    Step(shy);
    Lift(shy, first);
    // 32 degrees at 7.2 a step take 5 steps; 30 leave ample room.
    Step(shy, 30);
    EXPECT_FLOAT_EQ(shy->GetTotalAngle(), 72.0f);
}

TEST_F(RotateFamilyTest, AFastDialRaisesOneChangeAStepAndPlaysEitherClip)
{
    qv::Ref<Game::PuzzleItemRotateSegments> dial = Item<Game::PuzzleItemRotateSegments>("Spinner");
    // Raised because the speeds below are far above ordinary turning, and a lower limit would
    // change the segments reached.
    dial->maxSpeed = 20000.0f;
    qv::Ref<TarvoEngine::AudioClip> a = Clip("a.wav", 1.0f), b = Clip("b.wav", 1.0f);
    dial->segmentSounds->Add(a);
    dial->segmentSounds->Add(b);
    Begin(dial);
    CountSegments(dial);
    Grab(dial, Vector3{0.3f, 0, 0});
    // 11000 x 0.02 = 220 degrees in one step, which lies in segment 3 (180 to 252). Segments 1 and
    // 2 are jumped over, yet a single change from 0 to 3 is raised.
    dial->set_Velocity(11000.0f);
    Step(dial);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "0-3");

    // A fixed seed makes the random choice between the clips the same in each run; otherwise 20
    // draws could by chance all pick one clip.
    TarvoEngine::Random::InitState(7);
    // Exactly one segment a step, so 20 steps add 20 changes to the first one.
    dial->set_Velocity(72.0f / kStep);
    Step(dial, 20);
    EXPECT_EQ(events.size(), 21u);
    EXPECT_GT(PooledWith(a), 0);
    EXPECT_GT(PooledWith(b), 0);
}

TEST_F(RotateFamilyTest, ATurnKeySolvesHalfATurnEitherWayInsideItsStrictWindow)
{
    const struct
    {
        const char* name;
        float velocity;
        float stopsAt;
    } turns[] = {{"clockwise", 300.0f, 180.0f}, {"anticlockwise", -300.0f, -180.0f}};
    for (const auto& t : turns)
    {
        qv::Ref<Game::PuzzleItemTurnKey> key = Begin(Item<Game::PuzzleItemTurnKey>("Key"));
        Grab(key, Vector3{0.3f, 0, 0});
        int i = 0;
        // 6 degrees a step reach half a turn in about 30 steps. The limit of 100 would be 600
        // degrees, so a key that fails to solve ends the loop instead of hanging it.
        for (; i < 100 && !key->get_IsSolved(); ++i)
        {
            // Set again before each step, as a finger that keeps turning would do.
            key->set_Velocity(t.velocity);
            Step(key);
        }
        EXPECT_TRUE(key->get_IsSolved()) << t.name;
        EXPECT_EQ(Receiver(key)->get_TouchCount(), 0) << t.name;
        EXPECT_LE(std::fabs(key->GetTotalAngle()), 180.0f) << t.name << ": the stop holds it";
    }

    qv::Ref<Game::PuzzleItemTurnKey> edge = Begin(Item<Game::PuzzleItemTurnKey>("Edge"));
    // The window around 180 is 2 degrees wide and leaves out its own edge.
    Place(edge, 178.0f);
    Step(edge);
    EXPECT_FALSE(edge->get_IsSolved()) << "exactly 178 is outside";

    qv::Ref<Game::PuzzleItemTurnKey> loose = Begin(Item<Game::PuzzleItemTurnKey>("Loose"));
    loose->set_Velocity(100.0f);
    Step(loose);
    // Taken after the first step, in which the key loses its speed. From then on the angle must
    // not change at all, hence the exact comparison.
    const float at = loose->GetTotalAngle();
    Step(loose, 3);
    EXPECT_EQ(loose->GetTotalAngle(), at) << "let go, it stops at once";
}

TEST_F(RotateFamilyTest, AKeyWaitingForReleaseStopsInItsWindowAndSolvesOnTheFirstStepWithoutATouch)
{
    qv::Ref<Game::PuzzleItemTurnKey> key = Item<Game::PuzzleItemTurnKey>("Key");
    key->waitForRelease = true;
    Begin(key);
    Place(key, 175.0f);
    qv::Ref<Game::TouchInfo> touch = Grab(key, Vector3{0.3f, 0, 0});
    // 8 degrees in a step from 175 are enough to get into the window. The key notes that it was
    // reached, but holds back the solve while the finger stays.
    key->set_Velocity(400.0f);
    Step(key);
    ASSERT_TRUE(key->get_ReachedTarget());
    const float at = key->GetTotalAngle();
    // Without the stop these three steps would carry the key 24 degrees further.
    key->set_Velocity(400.0f);
    Step(key, 3);
    EXPECT_EQ(key->GetTotalAngle(), at) << "it no longer turns under the finger";
    EXPECT_FALSE(key->get_IsSolved());
    Lift(key, touch);
    Step(key);
    EXPECT_TRUE(key->get_IsSolved());
}

TEST_F(RotateFamilyTest, MarkedFieldsBringBackTheSnapTargetAndTheSegmentWithoutAChange)
{
    qv::Ref<Game::PuzzleItemRotateSegments> dial = Begin(Item<Game::PuzzleItemRotateSegments>("Dial"));
    dial->set_SnapToStartSegment(true);
    Place(dial, 144.0f);
    // Held, so that the dial does not snap during the step before it is captured.
    Grab(dial, Vector3{0.3f, 0, 0});
    Step(dial);
    // Registered before its state is captured, as is the fresh dial before the fields are applied
    // to it.
    dial->Register();
    qv::Ref<Game::SavedState> saved = dial->CaptureState();
    qv::Ref<Game::PuzzleItemRotateSegments> fresh = Begin(Item<Game::PuzzleItemRotateSegments>("Dial 2"));
    fresh->Register();
    // Subscribed before the restore, so a change raised by ApplyFields or LoadState would be
    // caught as well as one from the first step after waking.
    CountSegments(fresh);
    // The fields go in first and the pose second, the same order for both kinds of item below.
    fresh->ApplyFields(saved);
    fresh->LoadState(saved, 1);
    EXPECT_TRUE(fresh->snapToStartSegment);
    EXPECT_EQ(fresh->get_CurrentSegment(), 2);
    fresh->WakeUp();
    Grab(fresh, Vector3{0.3f, 0, 0});
    Step(fresh);
    EXPECT_TRUE(events.empty()) << "the restored segment raises no change";

    qv::Ref<Game::PuzzleItemRotateBetweenPointsWithSegments> lever =
        Begin(Item<Game::PuzzleItemRotateBetweenPointsWithSegments>("Lever"));
    // Point 3 of the lever, 3 x 18 degrees.
    Place(lever, 54.0f);
    Step(lever);
    lever->Register();
    saved = lever->CaptureState();
    qv::Ref<Game::PuzzleItemRotateBetweenPointsWithSegments> again =
        Begin(Item<Game::PuzzleItemRotateBetweenPointsWithSegments>("Lever 2"));
    again->Register();
    // The list is shared with the dial above, so it is emptied before the levers are watched.
    events.clear();
    CountSegments(again);
    again->ApplyFields(saved);
    again->LoadState(saved, 1);
    EXPECT_EQ(again->get_CurrentSegment(), 3);
    again->WakeUp();
    Grab(again, Vector3{0.3f, 0, 0});
    Step(again);
    EXPECT_TRUE(events.empty());
}

// A record restored into a started item, which a finger then wakes: where it stands raises nothing
// and keeps the finger (the dial that lets go at either stop, restored on one, must turn back off it);
// turned away, it leaves that stop and reaches the other once each.
TEST_F(RotateFamilyTest, ATwoStopItemRestoredOnAStopRaisesNoArrivalWhenWokenAndTurnsBackOffIt)
{
    const struct
    {
        const char* name;
        bool segmented;
        float restoredAt, velocity;
        // The events expected after turning away, in order. A row that starts between the stops
        // has no stop to leave and gets only the arrival.
        std::vector<std::string> turned;
        float endsAt;
    } cases[] = {
        {"two-stop on its upper stop", false, 90.0f, -100.0f, {"LeftUpper", "HitLower"}, 0.0f},
        {"two-stop on its lower stop", false, 0.0f, 100.0f, {"LeftLower", "HitUpper"}, 90.0f},
        {"two-stop between its stops", false, 45.0f, -100.0f, {"HitLower"}, 0.0f},
        {"segmented on its upper stop", true, 90.0f, -100.0f, {"LeftUpper", "HitLower"}, 0.0f},
        {"segmented on its lower stop", true, 0.0f, 100.0f, {"LeftLower", "HitUpper"}, 90.0f},
    };
    for (const auto& c : cases)
    {
        events.clear();
        qv::Ref<Game::PuzzleItemRotate> item;
        if (c.segmented)
        {
            qv::Ref<Game::PuzzleItemRotateBetweenPointsWithSegments> lever =
                Item<Game::PuzzleItemRotateBetweenPointsWithSegments>("Lever");
            // The upper stop solves this lever. Releasing on that would take the finger away, and
            // the row checks that it stays.
            lever->releaseOnSolve = false;
            Begin(lever);
            Count(lever);
            Place(lever, c.restoredAt);
            item = lever;
        }
        else
        {
            // The cabinet's angle dial: it lets go at either stop, not on solving.
            qv::Ref<Game::PuzzleItemRotateBetweenPoints> dial = Item<Game::PuzzleItemRotateBetweenPoints>("Dial");
            // With Count subscribed, a false arrival would not only raise an event but also drop
            // the finger, so the touch count below catches it too.
            dial->releaseOnLimit = true;
            dial->releaseOnSolve = false;
            Begin(dial);
            Count(dial);
            Place(dial, c.restoredAt);
            item = dial;
        }
        // Asleep as a restored item is, until the finger lands.
        item->set_enabled(false);
        Grab(item, Vector3{0.3f, 0, 0});
        ASSERT_TRUE(item->get_enabled()) << c.name;
        // One step without speed: the item is awake and held on its stop, and has to know that it
        // was already there.
        Step(item);
        EXPECT_TRUE(events.empty()) << c.name << ": woken where it was restored, it raised " << events.size();
        EXPECT_EQ(Receiver(item)->get_TouchCount(), 1) << c.name << ": the finger stays";
        item->set_Velocity(c.velocity);
        // 2 degrees a step for 50 steps is 100 degrees, more than the 90 between the stops, so the
        // item surely arrives at the other one.
        Step(item, 50);
        EXPECT_EQ(events, c.turned) << c.name;
        EXPECT_NEAR(item->GetTotalAngle(), c.endsAt, 1e-3f) << c.name;
    }
}

TEST_F(RotateFamilyTest, BadSegmentDataAndAMissingWeightOrRelayAreWarnedAboutOncePerItem)
{
    const struct
    {
        const char* name;
        // Returns the base type so that dials, levers and pendulums fit one table. It also begins
        // the item, because that is when the warnings are given.
        std::function<qv::Ref<Game::PuzzleItemRotate>(RotateFamilyTest&)> make;
        const char* text;
        bool switchedOff;
    } cases[] = {
        {"dial without segments",
         [](RotateFamilyTest& t)
         {
             auto d = t.Item<Game::PuzzleItemRotateSegments>("Dial0");
             d->segmentCount = 0;
             return qv::Ref<Game::PuzzleItemRotate>(t.Begin(d));
         },
         "segmentCount", true},
        {"lever without segments",
         [](RotateFamilyTest& t)
         {
             auto d = t.Item<Game::PuzzleItemRotateBetweenPointsWithSegments>("Lever0");
             d->get_gameObject()->AddComponent<Game::MessageRelay>();
             // A negative count is refused just like 0.
             d->segmentCount = -2;
             return qv::Ref<Game::PuzzleItemRotate>(t.Begin(d));
         },
         "segmentCount", true},
        {"lever with equal stops",
         [](RotateFamilyTest& t)
         {
             auto d = t.Item<Game::PuzzleItemRotateBetweenPointsWithSegments>("LeverEq");
             d->get_gameObject()->AddComponent<Game::MessageRelay>();
             // Puts the upper stop onto the lower one, so there is no travel to divide into
             // segments.
             d->upperAngle = 0.0f;
             return qv::Ref<Game::PuzzleItemRotate>(t.Begin(d));
         },
         "stops", true},
        {"lever without a relay",
         [](RotateFamilyTest& t) {
             return qv::Ref<Game::PuzzleItemRotate>(
                 t.Begin(t.Item<Game::PuzzleItemRotateBetweenPointsWithSegments>("Mute")));
         },
         "MessageRelay", false},
        {"gravity without a weight",
         [](RotateFamilyTest& t)
         {
             auto d = t.Item<Game::PuzzleItemFreeRotate>("Pendulum");
             d->useGravity = true;
             return qv::Ref<Game::PuzzleItemRotate>(t.Begin(d));
         },
         "weightPoint", false},
    };
    for (const auto& c : cases)
    {
        // Warnings add up over the rows, so each row counts from here.
        const size_t before = Warnings().size();
        qv::Ref<Game::PuzzleItemRotate> item = c.make(*this);
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), before + 1) << c.name;
        // The warning has to name both the object and the field or part at fault, so that it can
        // be found in the scene.
        EXPECT_NE(warnings.back().find(item->get_gameObject()->get_name()->ToUtf8()), std::string::npos) << c.name;
        EXPECT_NE(warnings.back().find(c.text), std::string::npos) << c.name;
        // An item whose data it cannot divide by is switched off. A missing relay or weight costs
        // only that feature, and the item goes on working.
        EXPECT_EQ(item->get_enabled(), !c.switchedOff) << c.name;
        // 60 steps with some speed, so that a warning given in each step would show up at once.
        item->set_Velocity(100.0f);
        Step(item, 60);
        EXPECT_EQ(Warnings().size(), before + 1) << c.name << ": once, not every step";
    }

    // Without a relay SetSegment still moves.
    qv::Ref<Game::PuzzleItemRotateBetweenPointsWithSegments> mute =
        Begin(Item<Game::PuzzleItemRotateBetweenPointsWithSegments>("Mute 2"));
    // Point 2 is 2 x 18 = 36 degrees. Nobody can be told of the end here, so the angle after 6
    // seconds is the check.
    mute->SetSegment(2);
    Step(mute, 300);
    EXPECT_NEAR(mute->GetTotalAngle(), 36.0f, 1.0f);
}
} // namespace RotateFamilyTests
} // namespace GameTest
