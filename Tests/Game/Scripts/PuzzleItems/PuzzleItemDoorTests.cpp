// The door, the chronometer winder and the clock on the rotating base (fixed steps of 0.02 s,
// touches through the receiver): the door's stops, its solve past the open angle and its settling
// when let go; the winder's one-way turning, its count after arming, the dropped finger and the
// locked message; the clock's start time brought into range (a huge or non-finite one included),
// its solve at twelve o'clock and not while held, and its hands and solvable flag from a record.
#include "Game/Objects/HUD.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemDoor.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace GameTest
{
namespace DoorTests
{
using TarvoEngine::Vector3;

// The tests set an item's fields, start it with Begin, and then either drive it through touches
// and velocity or put it at an exact angle with PlaceDoorItem. Step runs the fixed updates in
// which the item turns and checks whether it is solved.
class DoorTest : public RotateFixture
{
  protected:
    // Turned there at rest (the transform too), as a restored record puts it.
    template <class T> static void PlaceDoorItem(const qv::Ref<T>& item, float degrees)
    {
        // SaveState fills the record first, so whatever else the item keeps, such as a winder's
        // arming or a clock's solvable flag, survives the load. Only the angle and the turns are
        // replaced. The cast to the shared base lets one helper serve all three items.
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(item->CreateState());
        item->SaveState(record);
        // floor, not truncation, keeps the angle in 0 to 360 for negative totals too: -5184 / 360
        // = -14.4 gives -15 turns and an angle of 216.
        const float turns = std::floor(degrees / 360.0f);
        record->angle = degrees - turns * 360.0f;
        record->turns = int32_t(turns);
        item->LoadState(record, 1);
        item->WakeUp();
    }
    // The hand's up axis.
    static Vector3 HandUp(const qv::Ref<TarvoEngine::Transform>& hand)
    {
        return hand->get_rotation() * Vector3{0, 1, 0};
    }
    // Where a hand at rest points once turned by `degrees` about the clock's hand axis.
    Vector3 HandUpAfter(float degrees)
    {
        // A new object has no rotation, so the probe stands for a hand whose rest pose is
        // unrotated, as the hands made in Clock are. Turned by 72 degrees, its up axis is about
        // (0.95, 0.31, 0).
        qv::Ref<TarvoEngine::Transform> probe = Make("Probe")->get_transform();
        probe->Rotate(Vector3{0, 0, -1}, degrees, TarvoEngine::Space::Self);
        return HandUp(probe);
    }
    static void ExpectSameDirection(Vector3 a, Vector3 b, const std::string& what)
    {
        EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
        EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
        EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
    }
    qv::Ref<Game::PuzzleItemClock> Clock(const char* name, float startHours)
    {
        qv::Ref<Game::PuzzleItemClock> clock = Item<Game::PuzzleItemClock>(name);
        clock->minuteHand = Make("Minute")->get_transform();
        clock->hourHand = Make("Hour")->get_transform();
        // Set before Begin, because the tests read the time back already brought into range and
        // find the hands already showing it.
        clock->startHours = startHours;
        return Begin(clock);
    }
};

TEST_F(DoorTest, ADoorIsHeldAtItsStopsAndSolvedForGoodOncePastItsOpenAngle)
{
    const struct
    {
        float at, velocity, restsAt;
        // At 900 degrees a second a step turns 18 degrees. From 140 the first step would reach 158
        // and from 10 it would reach -8, so both run into a stop at once. From 60 the door needs
        // five steps to reach 150.
        bool solved;
    } cases[] = {{140.0f, 900.0f, 150.0f, true}, {10.0f, -900.0f, 0.0f, false}, {60.0f, 900.0f, 150.0f, true}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemDoor> door = Begin(Item<Game::PuzzleItemDoor>("Door"));
        PlaceDoorItem(door, c.at);
        qv::Ref<Game::TouchInfo> touch = Grab(door, Vector3{0.3f, 0, 0});
        for (int i = 0; i < 20; ++i)
        {
            // Set again before each step, so the door is pushed against its stop for the whole
            // loop and the bounds are checked under that load.
            door->set_Velocity(c.velocity);
            Step(door);
            ASSERT_GE(door->GetTotalAngle(), -1e-3f) << c.at;
            ASSERT_LE(door->GetTotalAngle(), 150.0f + 1e-3f) << c.at;
        }
        EXPECT_NEAR(door->GetTotalAngle(), c.restsAt, 1e-3f) << c.at;
        EXPECT_EQ(door->get_IsSolved(), c.solved) << c.at;
        Lift(door, touch);
        // Shut again, it stays solved.
        door->set_Velocity(-900.0f);
        // At 18 degrees a step at most, closing from 150 takes nine steps or more; 50 leave room
        // for the door to slow down.
        Step(door, 50);
        EXPECT_EQ(door->get_IsSolved(), c.solved) << c.at;
    }
}

TEST_F(DoorTest, ASwingingDoorSettlesOpenOnlyWhenLetGoInsideTheBandAndWaitsForReleaseWhenAsked)
{
    const struct
    {
        float releasedAt, restsAt;
        // The band holds 80 and 99 but neither 60 nor 120. The row at 120 swings shut and is
        // solved all the same, because solving depends on the open angle and not on where the door
        // comes to rest.
        bool solved;
    } cases[] = {{80.0f, 150.0f, true}, {60.0f, 0.0f, false}, {120.0f, 0.0f, true}, {99.0f, 150.0f, true}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemDoor> door = Item<Game::PuzzleItemDoor>("Door");
        door->swing = true;
        door->swingAcceleration = 300.0f;
        door->damping = 0.0f;
        door->waitForRelease = true;
        Begin(door);
        PlaceDoorItem(door, c.releasedAt);
        qv::Ref<Game::TouchInfo> touch = Grab(door, Vector3{0.3f, 0, 0});
        // One step with the finger still down gives the door the chance to solve too early, which
        // waitForRelease has to prevent.
        Step(door);
        EXPECT_FALSE(door->get_IsSolved()) << c.releasedAt << ": not while held";
        Lift(door, touch);
        // 300 steps are 6 s, enough for the swing to end at a stop.
        Step(door, 300);
        EXPECT_NEAR(door->GetTotalAngle(), c.restsAt, 1e-3f) << c.releasedAt;
        EXPECT_EQ(door->get_IsSolved(), c.solved) << c.releasedAt;
    }
}

TEST_F(DoorTest, AWinderTurnsOneWayAndIsSolvedOnlyPastItsWindAngleAfterArmingDroppingTheFinger)
{
    qv::Ref<Game::PuzzleItemChronometerWinder> winder = Begin(Item<Game::PuzzleItemChronometerWinder>("Winder"));
    qv::Ref<Game::TouchInfo> touch = Grab(winder, Vector3{0.3f, 0, 0});
    // -200 degrees a second would be -4 degrees in one step. The angle and the velocity must both
    // be exactly 0, so the blocked turn is not stored up for a later step.
    winder->set_Velocity(-200.0f);
    Step(winder);
    EXPECT_EQ(winder->GetTotalAngle(), 0.0f) << "a backward drag turns nothing";
    EXPECT_EQ(winder->get_Velocity(), 0.0f);
    winder->set_Velocity(200.0f);
    Step(winder);
    EXPECT_NEAR(winder->GetTotalAngle(), 4.0f, 1e-3f);
    Lift(winder, touch);
    Step(winder);
    EXPECT_EQ(winder->get_Velocity(), 0.0f) << "no free spin";

    const struct
    {
        float wound;
        // The count runs from the arming angle of 30. 719 more is a total of 749, already past
        // 720, and still must not solve; 721 more does. Without arming, no amount of winding
        // solves.
        bool armed, solved;
    } cases[] = {{719.0f, true, false}, {721.0f, true, true}, {2000.0f, false, false}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemChronometerWinder> w = Begin(Item<Game::PuzzleItemChronometerWinder>("Winder"));
        PlaceDoorItem(w, 30.0f);
        if (c.armed)
            w->Arm();
        // The placing goes through a record that carries the arming along, so the winder still
        // counts from 30 here.
        PlaceDoorItem(w, 30.0f + c.wound);
        Grab(w, Vector3{0.3f, 0, 0});
        Step(w);
        EXPECT_EQ(w->get_IsSolved(), c.solved) << c.wound;
        // Solving makes the receiver let go of the finger, so the touch count falls to 0 although
        // nothing lifted it.
        EXPECT_EQ(Receiver(w)->get_TouchCount(), c.solved ? 0 : 1) << c.wound;
    }
}

TEST_F(DoorTest, AWinderShowsItsLockedMessageWhenLetGoBeforeArmingAndTurnsItsFollower)
{
    Add<Game::HUD>(Make("HUD"));
    qv::Ref<Game::PuzzleItemChronometerWinder> winder = Item<Game::PuzzleItemChronometerWinder>("Winder");
    winder->lockedMessage = QV_STR(u"It will not turn yet");
    winder->follower = Make("Gear")->get_transform();
    // The axis has length 5 on purpose: only its direction may matter, so the follower's angle
    // still comes out as 30 x -2 = -60.
    winder->followerAxis = Vector3{0, 0, 5};
    winder->followerRatio = -2.0f;
    Begin(winder);
    // The armed winder is let go first, while the HUD has shown nothing yet. In the other order
    // the first message would still be there and hide a wrong one.
    qv::Ref<Game::PuzzleItemChronometerWinder> armed = Item<Game::PuzzleItemChronometerWinder>("Armed");
    armed->lockedMessage = QV_STR(u"Armed");
    Begin(armed)->Arm();
    Lift(armed, Grab(armed, Vector3{0.3f, 0, 0}));
    EXPECT_TRUE(System::String::IsNullOrEmpty(Game::HUD::get_Instance()->get_MessageText()))
        << "armed, nothing is said";
    Lift(winder, Grab(winder, Vector3{0.3f, 0, 0}));
    ASSERT_FALSE(Game::HUD::get_Instance()->get_MessageText().IsNull());
    EXPECT_EQ(Game::HUD::get_Instance()->get_MessageText()->ToUtf8(), "It will not turn yet");

    PlaceDoorItem(winder, 30.0f);
    Step(winder);
    // The follower turns about z, so the angle of its right axis in the x-y plane is its rotation,
    // read in degrees from -180 to 180.
    const Vector3 right = winder->follower->get_rotation() * Vector3{1, 0, 0};
    EXPECT_NEAR(std::atan2(right.y, right.x) * 57.29578f, -60.0f, 1e-2f) << "twice the knob's turn, backwards";
}

TEST_F(DoorTest, ARestoredWinderKeepsItsArmingAndOlderOrBrokenRecordsLoadSafely)
{
    // Armed at 30 degrees and wound 400 more before the save: 320 more solve it after the load.
    qv::Ref<Game::PuzzleItemChronometerWinder> played = Begin(Item<Game::PuzzleItemChronometerWinder>("Winder"));
    PlaceDoorItem(played, 30.0f);
    played->Arm();
    PlaceDoorItem(played, 430.0f);
    qv::Ref<Game::SavedState> saved = played->CreateState();
    played->SaveState(saved);
    ASSERT_FALSE(qv::As<Game::PuzzleItemChronometerWinderState>(saved).IsNull());

    // An older slot's record is of the plain rotating kind.
    qv::Ref<Game::PuzzleItemRotateState> older = qv::New<Game::PuzzleItemRotateState>();
    older->angle = 70.0f;
    older->turns = 1;
    qv::Ref<Game::PuzzleItemChronometerWinderState> broken = qv::New<Game::PuzzleItemChronometerWinderState>();
    broken->angle = 70.0f;
    broken->turns = 1;
    broken->armed = true;
    // Armed without a usable angle, the winder counts from where the record puts it: 360 + 70 =
    // 430, so it solves past 430 + 720 = 1150.
    broken->armedAngle = std::numeric_limits<float>::quiet_NaN();

    const struct
    {
        const char* what;
        qv::Ref<Game::SavedState> record;
        bool armed;
        float solvedPast; // total angle past which it solves; 0: never
        size_t asserts;
    } cases[] = {{"saved armed", saved, true, 750.0f, 0},
                 {"older record", older, false, 0.0f, 0},
                 {"broken angle", broken, true, 1150.0f, 1}};
    for (const auto& c : cases)
    {
        FailedAsserts asserts;
        qv::Ref<Game::PuzzleItemChronometerWinder> w = Begin(Item<Game::PuzzleItemChronometerWinder>("Restored"));
        w->LoadState(c.record, 1);
        EXPECT_EQ(w->get_Armed(), c.armed) << c.what;
        EXPECT_EQ(asserts.size(), c.asserts) << c.what;
        // A winder that must never solve is tried around 3000 degrees, more than eight turns and
        // well past any of the other limits.
        const float at = c.solvedPast == 0.0f ? 3000.0f : c.solvedPast;
        for (const auto& [wound, solved] : {std::pair{at - 1.0f, false}, std::pair{at + 1.0f, c.solvedPast != 0.0f}})
        {
            PlaceDoorItem(w, wound);
            Step(w);
            EXPECT_EQ(w->get_IsSolved(), solved) << c.what << " at " << wound;
        }
    }
    // One warning for the whole loop: the placings after the broken load save and load the winder
    // again, and the replaced angle must not be reported a second time.
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("armedAngle"), std::string::npos);
    EXPECT_NE(Warnings()[0].find("on Restored"), std::string::npos);
}

TEST_F(DoorTest, AClockBringsItsStartTimeIntoRangeByARemainder)
{
    const struct
    {
        // The stored time lies from -12 up to but not including 0, in hours before twelve. So 0
        // itself becomes -12, 7.2 becomes 7.2 - 12 = -4.8 and -30 becomes -30 + 24 = -6.
        float startHours, stored;
    } cases[] = {{-4.8f, -4.8f}, {0.0f, -12.0f}, {-12.0f, -12.0f}, {7.2f, -4.8f}, {-30.0f, -6.0f}, {36.0f, -12.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(Clock("Clock", c.startHours)->get_StartHours(), c.stored, 1e-4f) << c.startHours;
    EXPECT_TRUE(Warnings().empty());

    // Repeated adds would never end for this one.
    const float huge = Clock("Huge", 1e30f)->get_StartHours();
    // Neighbouring floats near 1e30 are about 7.6e22 apart, so 12 added or taken away changes
    // nothing. The remainder's exact value is of no interest, only that it lies in the range.
    EXPECT_GE(huge, -12.0f);
    EXPECT_LT(huge, 0.0f);

    FailedAsserts asserts;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(Clock("Broken", bad)->get_StartHours(), -12.0f);
    EXPECT_EQ(asserts.size(), 2u);
    // The list was empty before the huge value, so a count of 2 also shows that the huge one
    // raised no warning.
    ASSERT_EQ(Warnings().size(), 2u);
    EXPECT_NE(Warnings()[0].find("startHours"), std::string::npos);
    EXPECT_NE(Warnings()[0].find("on Broken"), std::string::npos);
}

TEST_F(DoorTest, AClockShowsItsStartTimeAndIsSolvedAtTwelveOnlyWhenSolvableAndLetGo)
{
    // -4.8 is 7.2 hours past twelve: 7.2 x 30 = 216 degrees for the hour hand, and the 0.2 of an
    // hour x 360 = 72 for the minute hand.
    qv::Ref<Game::PuzzleItemClock> shown = Clock("Clock", -4.8f);
    // 7:12: the hour hand 216 degrees round, the minute hand 72.
    ExpectSameDirection(HandUp(shown->hourHand), HandUpAfter(216.0f), "hour hand at 7:12");
    ExpectSameDirection(HandUp(shown->minuteHand), HandUpAfter(72.0f), "minute hand at 7:12");

    const struct
    {
        // 720 degrees of the knob are one hour. From -4.8, twelve is 4.8 x 720 = 3456 degrees
        // ahead, once more after a further 12 x 720 = 8640, and 7.2 x 720 = 5184 degrees back.
        // 3400 stops nearly five minutes short.
        float knob;
        bool solvable, held, solved;
    } cases[] = {
        {3456.0f, true, false, true},   {3456.0f + 8640.0f, true, false, true}, {3456.0f, true, true, false},
        {3456.0f, false, false, false}, {3400.0f, true, false, false},          {-5184.0f, true, false, true},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemClock> clock = Clock("Clock", -4.8f);
        clock->SetSolvable(c.solvable);
        PlaceDoorItem(clock, c.knob);
        qv::Ref<Game::TouchInfo> touch;
        if (c.held)
            touch = Grab(clock, Vector3{0.3f, 0, 0});
        Step(clock);
        EXPECT_EQ(clock->get_IsSolved(), c.solved) << c.knob << (c.held ? " held" : "");
        if (c.solved)
            ExpectSameDirection(HandUp(clock->hourHand), Vector3{0, 1, 0}, "hour hand at twelve");
        if (!c.held)
            continue;
        Lift(clock, touch);
        Step(clock);
        EXPECT_TRUE(clock->get_IsSolved()) << "let go at twelve";
        // The unsolving needs a clock that has been solved, so it is checked only after the held
        // row has been let go.
        PlaceDoorItem(clock, 3000.0f);
        Step(clock);
        EXPECT_FALSE(clock->get_IsSolved()) << "turned away it unsolves";
    }
}

TEST_F(DoorTest, ARestoredClockHasItsHandsOnItsKnobAndItsSolvableFlag)
{
    qv::Ref<Game::PuzzleItemClock> played = Clock("Clock", -4.8f);
    played->SetSolvable(true);
    // An angle that is no whole number of hours puts both hands at odd positions, so hands left at
    // the start time could not match by chance.
    PlaceDoorItem(played, 1234.5f);
    Step(played);
    qv::Ref<Game::SavedState> record = played->CreateState();
    played->SaveState(record);
    ASSERT_FALSE(qv::As<Game::PuzzleItemClockState>(record).IsNull());

    qv::Ref<Game::PuzzleItemClock> restored = Clock("Clock", -4.8f);
    // A new clock is not solvable, so the flag found after the load can only come from the record.
    ASSERT_FALSE(restored->get_Solvable());
    restored->LoadState(record, 1);
    EXPECT_TRUE(restored->get_Solvable());
    EXPECT_NEAR(restored->GetTotalAngle(), played->GetTotalAngle(), 1e-3f);
    // No step runs between the load and these checks: LoadState itself has to put the hands in
    // place.
    ExpectSameDirection(HandUp(restored->hourHand), HandUp(played->hourHand), "hour hand");
    ExpectSameDirection(HandUp(restored->minuteHand), HandUp(played->minuteHand), "minute hand");
}
} // namespace DoorTests
} // namespace GameTest
