// The older dials at frames of 1/60 s. The rotary dial: the deprecation notice at every start, the
// blocked arc's edges reached exactly in the frame that would enter it, the snap onto the solution
// and the unsolve of every untouched frame outside it, a finger turning it around its axis, gravity
// without a pivot. The segment dial: the integer segment rule, rest and wake, settling on solution
// segments or elsewhere, clicks, and segment counts it cannot use.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotaryDial.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace GameTest::RotaryDialSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// Matches a substring of any captured line, so text wrapped around the searched words does not
// matter. The lines pile up in one shared list: clear LogLines() before the step under test, or an
// earlier case can satisfy the search.
bool Logged(const std::string& text)
{
    return std::any_of(LogLines().begin(), LogLines().end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The tests write angle and velocity straight into the dial and call Update by hand, one call per
// frame, so each expected number follows from the frame time set in SetUp.
class RotaryDialTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        // Set after the base SetUp, so nothing done there can overwrite it. At this frame time 600
        // degrees a second is 10 degrees a frame.
        s_DeltaTime = 1.0f / 60.0f;
    }
    // Returns the dial before its Start, because the arc, pivot, gravity and solution fields have
    // to be in place when Start checks them. Each call replaces `receiver`, so a test with two
    // dials must touch the first one before making the second.
    qv::Ref<Game::PuzzleItemRotaryDial> MakeDial()
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Rotary");
        receiver = Add<Game::TouchReceiver>(go);
        Add<TarvoEngine::BoxCollider>(go);
        return Add<Game::PuzzleItemRotaryDial>(go);
    }
    qv::Ref<Game::TouchReceiver> receiver;
};

TEST_F(RotaryDialTest, EveryStartReportsTheDeprecationAndTheArcIsNormalised)
{
    // Angles are brought into one turn: 450 - 360 = 90 and -180 + 360 = 180. An arc whose start
    // lies past its end, 200 to 100, is left as it is and costs a second failed assert and a
    // warning.
    const struct
    {
        bool arc;
        float start, end;
        bool gravity;
        size_t asserts;
        float normalStart, normalEnd;
    } starts[] = {
        {false, 0, 0, false, 1, 0, 0},
        {true, 450, -180, false, 1, 90, 180},
        {true, 270, 0, false, 1, 270, 360}, // an end of 0 is the full turn
        {true, 200, 100, false, 2, 200, 100},
        {false, 0, 0, true, 1, 0, 0}, // gravity without a pivot: warned, switched off
    };
    for (const auto& s : starts)
    {
        // Declared inside the loop so that each start is counted from zero.
        FailedAsserts failed;
        LogLines().clear();
        qv::Ref<Game::PuzzleItemRotaryDial> dial = MakeDial();
        dial->hasBlockedArc = s.arc;
        dial->blockedArcStart = s.start;
        dial->blockedArcEnd = s.end;
        dial->useGravity = s.gravity;
        dial->Start();
        EXPECT_EQ(failed.size(), s.asserts) << s.start;
        // The deprecation notice comes last, after any complaint about the arc, hence the look at
        // the final entry.
        EXPECT_NE(failed[failed.size() - 1].find("deprecated"), std::string::npos);
        EXPECT_FLOAT_EQ(dial->blockedArcStart, s.normalStart);
        EXPECT_FLOAT_EQ(dial->blockedArcEnd, s.normalEnd);
        EXPECT_FALSE(dial->useGravity);
        // Only the gravity row and the reversed arc give a warning line. The deprecation notice
        // counts as a failed assert and not as a warning.
        EXPECT_EQ(WarningLines().size(), s.gravity || s.asserts == 2 ? 1u : 0u) << s.start;
    }
}

TEST_F(RotaryDialTest, TheBlockedArcStopsTheDialOnItsEdgeInTheFrameThatWouldEnterIt)
{
    const struct
    {
        float angle, velocity, end, after;
    } turns[] = {
        {85, 600, 180, 90},    // next angle 95: held at the start edge
        {185, -600, 180, 180}, // next angle 175: held at the end edge
        {60, 600, 180, 70},    // 70 is outside: turns on
        {355, 600, 0, 5},      // wraps past 360 below the arc
        {265, 600, 0, 270},    // the arc up to the full turn
    };
    for (const auto& t : turns)
    {
        FailedAsserts failed;
        qv::Ref<Game::PuzzleItemRotaryDial> dial = MakeDial();
        dial->hasBlockedArc = true;
        // The end picks the arc: rows ending at 0 use 270 to the full turn, the others 90 to 180.
        dial->blockedArcStart = t.end == 0 ? 270.0f : 90.0f;
        dial->blockedArcEnd = t.end;
        dial->Start();
        // Written after Start, and only into the field: the transform is still unturned. The
        // rotation measured below is therefore the turn of this one frame, not the whole angle.
        dial->angle = t.angle;
        dial->velocity = t.velocity;
        // Above the 600 used in the rows, so that a speed limit plays no part in the expected 10
        // degrees a frame.
        dial->maxSpeed = 1000.0f;
        dial->Update();
        EXPECT_NEAR(dial->angle, t.after, 1e-3f) << t.angle;
        // The signed turn of the frame. From 85 to 90 it is 5 and from 185 to 180 it is -5; from
        // 355 to 5 the plain difference is -350, which the added 360 turns into the real 10.
        const float turned = t.after - t.angle + (t.after < t.angle - 180 ? 360.0f : 0.0f);
        EXPECT_NEAR(
            Quaternion::Angle(dial->get_transform()->get_rotation(), Quaternion::AngleAxis(turned, Vector3{0, 0, 1})),
            0.0f, 0.05f)
            << t.angle;
        // These three results are arc edges, where the dial was held and must also lose its speed,
        // or it would push against the edge again in the next frame. The rows ending at 70 and 5
        // turn freely.
        if (t.after == 90 || t.after == 180 || t.after == 270)
        {
            EXPECT_EQ(dial->velocity, 0.0f);
        }
    }
}

TEST_F(RotaryDialTest, ReleasedNearItsSolutionItIsSolvedAtOnceAndCreepsOnOutsideItIsUnsolved)
{
    FailedAsserts failed;
    qv::Ref<Game::PuzzleItemRotaryDial> dial = MakeDial();
    dial->solutionAngle = 100.0f;
    dial->Start();
    dial->SetState(2);
    dial->angle = 95.0f;
    dial->Update();
    EXPECT_TRUE(dial->get_IsSolved());
    // The pull grows with the distance left: 5 degrees times 180 / 60 gives 15 degrees a second, a
    // quarter of a degree in a frame. As the distance shrinks so does the speed, which is why the
    // dial nears 100 below without reaching it.
    EXPECT_FLOAT_EQ(dial->velocity, 5.0f / 60.0f * 180.0f);
    for (int i = 0; i < 30; ++i)
        dial->Update();
    EXPECT_GT(dial->angle, 96.0f);
    EXPECT_LT(dial->angle, 100.0f);
    EXPECT_TRUE(dial->get_IsSolved());
    // Above the solution it creeps back down.
    dial->angle = 104.0f;
    dial->Update();
    EXPECT_LT(dial->velocity, 0.0f);

    // Outside the tolerance: unsolved in every untouched frame, never while held.
    dial->angle = 150.0f;
    dial->velocity = 0.0f;
    dial->Update();
    EXPECT_FALSE(dial->get_IsSolved());
    // Solved by hand while standing at 150, to show that the check runs in each untouched frame
    // and not just when the dial leaves the tolerance.
    dial->Solve();
    dial->Update();
    EXPECT_FALSE(dial->get_IsSolved());
    receiver->AddTouch(TouchAt(Vector3{0, 0, 0}));
    dial->Solve();
    dial->angle = 96.0f;
    dial->Update();
    EXPECT_TRUE(dial->get_IsSolved()) << "a held dial neither solves nor unsolves";
}

TEST_F(RotaryDialTest, AFingerAroundTheAxisSetsTheVelocityAndANonFiniteOneIsIgnored)
{
    FailedAsserts failed;
    qv::Ref<Game::PuzzleItemRotaryDial> dial = MakeDial();
    dial->Start();
    qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3{0.2f, 0, 0});
    dial->OnTouchAdded(touch);
    // 6 degrees counter-clockwise as the camera sees it, in one frame.
    const float a = 6.0f * TarvoEngine::Mathf::Deg2Rad;
    // Two moves are needed: the first puts the finger at angle 0 on a radius of 1, so that the
    // second is exactly the 6 degree arc. 6 degrees in 1/60 s is 360 degrees a second.
    MoveTo(touch, Vector3{1, 0, 0});
    MoveTo(touch, Vector3{std::cos(a), std::sin(a), 0});
    dial->OnTouchUpdate(touch);
    EXPECT_NEAR(dial->velocity, 360.0f, 1.0f);
    // The same arc backwards, so only the sign of the velocity changes.
    MoveTo(touch, Vector3{1, 0, 0});
    dial->OnTouchUpdate(touch);
    EXPECT_NEAR(dial->velocity, -360.0f, 1.0f);

    // The finger's last movement is still in the touch, so dividing it by this frame time would
    // give an infinite velocity. The old velocity has to stay.
    s_DeltaTime = 0.0f;
    dial->OnTouchUpdate(touch);
    EXPECT_NEAR(dial->velocity, -360.0f, 1.0f) << "a frame of time 0 gives no velocity";
    s_DeltaTime = 1.0f / 60.0f;
    // Written past the touch code, straight into the field, so Update itself has to keep it out of
    // the angle and the rotation. Once in either, it would spread to each later frame.
    dial->velocity = std::numeric_limits<float>::quiet_NaN();
    dial->Update();
    const Quaternion r = dial->get_transform()->get_rotation();
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.w) && std::isfinite(dial->angle));
}

TEST_F(RotaryDialTest, ASaveBringsBackItsAngleAroundThePivotAndItsSolve)
{
    FailedAsserts failed;
    qv::Ref<TarvoEngine::Transform> pivot = Make("Pivot")->get_transform();
    pivot->set_position(Vector3{1, 0, 0});
    // Builds both dials with the same pivot and solution, so that a difference after loading can
    // only come from the record. It goes through MakeDial and so also moves `receiver` on to the
    // new dial.
    auto turned = [&](const char* name)
    {
        qv::Ref<Game::PuzzleItemRotaryDial> dial = MakeDial();
        dial->get_gameObject()->set_name(Text(name));
        dial->pivotTransform = pivot;
        dial->solutionAngle = 120.0f;
        dial->Start();
        dial->SetState(2);
        return dial;
    };
    qv::Ref<Game::PuzzleItemRotaryDial> dial = turned("Rotary");
    // Held while it turns, so the solution neither pulls nor unsolves it on the way. 20 frames of
    // 6 degrees aim at the solution of 120.
    receiver->AddTouch(TouchAt(Vector3{0, 0, 0}));
    dial->velocity = 360.0f;
    for (int i = 0; i < 20; ++i)
        dial->Update();
    receiver->ReleaseAllTouches();
    // The solution is tested only in an untouched frame, so the release has to come before this
    // Update.
    dial->Update();
    ASSERT_TRUE(dial->get_IsSolved());
    qv::Ref<Game::SavedState> record = SavedThroughTheFile(dial);
    ASSERT_FALSE(record.IsNull());

    qv::Ref<Game::PuzzleItemRotaryDial> again = turned("Rotary Again");
    int events = 0;
    // Subscribed before the load, so a Solved event raised by restoring the solved flag would be
    // counted. Loading must set the flag silently, and the Update after it must not announce it
    // either.
    again->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&events](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++events; }));
    again->LoadState(record, 0);
    EXPECT_EQ(again->angle, dial->angle);
    EXPECT_EQ(again->velocity, 0.0f);
    // The pivot lies one unit away, so turning about it also moves the dial. Comparing rotations
    // alone would not notice a dial that was turned on the spot.
    const qv::Ref<TarvoEngine::Transform> a = dial->get_transform(), b = again->get_transform();
    EXPECT_LT((a->get_position() - b->get_position()).get_magnitude(), 1e-4f) << "turned about the pivot";
    EXPECT_NEAR(Quaternion::Angle(a->get_rotation(), b->get_rotation()), 0.0f, 0.05f);
    again->Update();
    EXPECT_TRUE(again->get_IsSolved()) << "still within the tolerance of its solution";
    EXPECT_EQ(events, 0);

    // A record written before the angle was saved brings back the flags and keeps the pose.
    qv::Ref<Game::PuzzleItemState> older = qv::New<Game::PuzzleItemState>();
    // Only these two fields are set; the solved flag keeps its default, and loading the record
    // takes the solve away from a dial that had it.
    older->State = 1;
    older->Enabled = true;
    const float kept = again->angle;
    again->LoadState(older, 0);
    EXPECT_EQ(again->get_State(), 1);
    EXPECT_FALSE(again->get_IsSolved());
    EXPECT_EQ(again->angle, kept);

    // An angle that is not a number keeps the pose, warned about.
    LogLines().clear();
    qv::As<Game::PuzzleItemRotateState>(record)->angle = std::numeric_limits<float>::infinity();
    const float before = again->angle;
    // The same record as before with just its angle replaced. The log was emptied after the
    // earlier loads, so the single warning belongs to this one.
    again->LoadState(record, 0);
    EXPECT_EQ(again->angle, before);
    ASSERT_EQ(WarningLines().size(), 1u);
    EXPECT_NE(WarningLines()[0].find("Rotary Again"), std::string::npos) << WarningLines()[0];
}

class SegmentDialTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
    }
    // As with the rotary dial, Start is left to the caller and `receiver` follows the newest dial.
    // The audio source is optional and goes on before the dial, so that it is there when Start
    // looks for one.
    qv::Ref<Game::PuzzleItemRotateDial> MakeDial(int32_t segments, bool withSource = false)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Segments");
        receiver = Add<Game::TouchReceiver>(go);
        if (withSource)
            Add<TarvoEngine::AudioSource>(go)->set_clip(Clip("click.wav", 0.5f));
        qv::Ref<Game::PuzzleItemRotateDial> dial = Add<Game::PuzzleItemRotateDial>(go);
        dial->segmentCount = segments;
        return dial;
    }
    qv::Ref<Game::TouchReceiver> receiver;
};

TEST_F(SegmentDialTest, TheSegmentRuleTruncatesLikeIntegers)
{
    // The whole widths are counted with the integer width 360 / 7 = 51, but the rest is taken from
    // the real 51.43. So 77 leaves 25.57, under half, and stays at 1, while 78 leaves 26.57 and
    // moves to 2. 357 counts 7 widths, its rest of 48.43 makes that 8, and 8 wraps to 1.
    const struct
    {
        int32_t segments;
        float angle;
        int32_t segment;
    } cases[] = {
        {7, 25, 0}, {7, 30, 1}, {7, 51, 2},               // 51 / 51 is 1, and 51 is past half of 51.43
        {7, 77, 1}, {7, 78, 2}, {7, 300, 6}, {7, 357, 1}, // 357 / 51 is 7
        {5, 35, 0}, {5, 37, 1}, {5, 359, 0},
    };
    for (const auto& c : cases)
    {
        // No Start here: the rule needs nothing but the segment count.
        qv::Ref<Game::PuzzleItemRotateDial> dial = MakeDial(c.segments);
        EXPECT_EQ(dial->SegmentAt(c.angle), c.segment) << c.segments << " at " << c.angle;
    }
}

TEST_F(SegmentDialTest, WithoutSnappingItRestsBelowOneDegreeASecondAndATouchWakesIt)
{
    qv::Ref<Game::PuzzleItemRotateDial> dial = MakeDial(5);
    // Segment 1 of 5 starts at 360 / 5 = 72 degrees.
    dial->startSegment = 1;
    dial->Start();
    EXPECT_FLOAT_EQ(dial->angle, 72.0f);
    dial->velocity = 2.0f;
    int frames = 0;
    // The dial switches itself off when it comes to rest, which ends the loop. The limit of 100
    // keeps a dial that never rests from hanging the test.
    while (dial->get_enabled() && frames < 100)
    {
        dial->Update();
        ++frames;
    }
    EXPECT_FALSE(dial->get_enabled());
    EXPECT_EQ(dial->velocity, 0.0f);
    EXPECT_EQ(frames, 26) << "2 x 0.2^(n/60) falls below 1 in the 26th frame";
    EXPECT_NEAR(Quaternion::Angle(dial->get_transform()->get_localRotation(),
                                  Quaternion::AngleAxis(dial->angle, Vector3{0, 0, 1})),
                0.0f, 0.05f);
    // Waking does not look at the touch, so null is enough.
    dial->OnTouchAdded(nullptr);
    EXPECT_TRUE(dial->get_enabled());
}

TEST_F(SegmentDialTest, SettlingOnASolutionSegmentSolvesAndElsewhereUnsolves)
{
    // Segments are 72 degrees wide: 140 and 148 reach 144 from either side, 70 goes to 72, and 359
    // goes up over the full turn to segment 0.
    const struct
    {
        float from;
        int32_t segment;
        bool solved;
    } settles[] = {{140, 2, true}, {148, 2, true}, {70, 1, false}, {359, 0, false}};
    for (const auto& s : settles)
    {
        LogLines().clear();
        qv::Ref<Game::PuzzleItemRotateDial> dial = MakeDial(5);
        dial->snapToSegments = true;
        dial->snapSpeed = 30.0f;
        dial->solutionSegments = qv::New<Game::DialSegmentList>();
        dial->solutionSegments->Add(2);
        dial->Start();
        dial->SetState(2);
        // Solved beforehand, so that the expected false proves an unsolve and not merely that
        // nothing was ever solved.
        if (!s.solved)
            dial->Solve();
        dial->angle = s.from;
        for (int i = 0; i < 60 && dial->get_enabled(); ++i)
            dial->Update();
        EXPECT_FALSE(dial->get_enabled()) << s.from;
        EXPECT_EQ(dial->currentSegment, s.segment);
        // The wrapped difference is needed for the last row, where the dial may rest just below
        // 360 while its target is written as 0.
        EXPECT_NEAR(std::fabs(TarvoEngine::Mathf::DeltaAngle(dial->angle, s.segment * 72.0f)), 0.0f, 1.0f);
        EXPECT_EQ(dial->get_IsSolved(), s.solved) << s.from;
        EXPECT_TRUE(Logged("PuzzleItemRotateDial snapping to segment " + std::to_string(s.segment)));
    }
}

TEST_F(SegmentDialTest, ItClicksAtEverySegmentAndTurnsSilentlyWithoutASource)
{
    for (bool withSource : {true, false})
    {
        qv::Ref<Game::PuzzleItemRotateDial> dial = MakeDial(5, withSource);
        dial->Start();
        EXPECT_EQ(qv::IsLive(dial->clickSource.get()), withSource);
        dial->angle = 30.0f;
        // From 30 the first frame reaches 40, past the border at 36 between segments 0 and 1.
        dial->velocity = 600.0f; // 10 degrees a frame: past 36 in the first
        receiver->AddTouch(TouchAt(Vector3{0, 0, 0}));
        dial->Update();
        EXPECT_EQ(dial->currentSegment, 1);
        if (withSource)
        {
            EXPECT_TRUE(dial->clickSource->get_isPlaying());
        }
        // The silent dial gets a plain null here, and the next frame must cope with it.
        dial->clickSource = withSource ? dial->clickSource : nullptr;
        dial->Update();
        EXPECT_EQ(dial->lastSegment, 1);
    }
}

TEST_F(SegmentDialTest, ASegmentCountItCannotDivideByIsWarnedAboutOnceAndTheDialStaysStill)
{
    // 361 is refused as well as 0 and -3, since the integer width 360 / 361 is 0 and the segment
    // rule would divide by it.
    for (int32_t segments : {0, -3, 361})
    {
        FailedAsserts failed;
        LogLines().clear();
        qv::Ref<Game::PuzzleItemRotateDial> dial = MakeDial(segments);
        dial->Start();
        dial->velocity = 100.0f;
        // Two frames, so a warning repeated in each Update would show up in the counts below. The
        // velocity of 100 would have turned a usable dial.
        dial->Update();
        dial->Update();
        EXPECT_EQ(failed.size(), 1u) << segments;
        EXPECT_EQ(WarningLines().size(), 1u) << segments;
        EXPECT_EQ(dial->angle, 0.0f);
        EXPECT_EQ(dial->get_transform()->get_localRotation(), Quaternion::get_identity());
    }
}

TEST_F(SegmentDialTest, ASaveBringsBackItsAngleAtRestWithoutAClick)
{
    // -72 is brought into the turn as 288, segment 4. The value that is not a number keeps the
    // pose Start gave, 72 at segment 1, and costs one warning.
    const struct
    {
        float stored;
        float angle;
        int32_t segment;
        size_t warnings;
    } rows[] = {{144, 144, 2, 0}, {-72, 288, 4, 0}, {std::numeric_limits<float>::quiet_NaN(), 72, 1, 1}};
    for (const auto& row : rows)
    {
        FailedAsserts failed;
        LogLines().clear();
        qv::Ref<Game::PuzzleItemRotateDial> dial = MakeDial(5);
        dial->snapToSegments = true;
        dial->solutionSegments = qv::New<Game::DialSegmentList>();
        dial->solutionSegments->Add(2);
        dial->Start();
        // Put on the centre of solution segment 2 with currentSegment to match, so there is
        // nothing left to turn or click.
        dial->angle = 144.0f;
        dial->currentSegment = 2;
        dial->Update(); // settles at once, solved and asleep
        ASSERT_TRUE(dial->get_IsSolved());
        ASSERT_FALSE(dial->get_enabled());
        qv::Ref<Game::SavedState> record = SavedThroughTheFile(dial);
        ASSERT_FALSE(record.IsNull());
        // Only the angle changes; the saved solved flag and the sleeping state stay. That is why
        // even the row with the unusable angle comes back solved and asleep.
        qv::As<Game::PuzzleItemRotateState>(record)->angle = row.stored;

        // This one has an audio source, so that a click during the load could be noticed.
        qv::Ref<Game::PuzzleItemRotateDial> again = MakeDial(5, true);
        again->startSegment = 1;
        again->Start();
        again->velocity = 50.0f;
        again->LoadState(record, 0);
        EXPECT_EQ(again->angle, row.angle) << row.stored;
        EXPECT_EQ(again->currentSegment, row.segment) << row.stored;
        // Were lastSegment left behind currentSegment, the next frame could take the restored pose
        // for a change.
        EXPECT_EQ(again->lastSegment, row.segment) << row.stored;
        EXPECT_EQ(again->velocity, 0.0f);
        EXPECT_TRUE(again->get_IsSolved());
        EXPECT_FALSE(again->get_enabled()) << "asleep as it was saved";
        EXPECT_FALSE(again->clickSource->get_isPlaying());
        EXPECT_NEAR(Quaternion::Angle(again->get_transform()->get_localRotation(),
                                      Quaternion::AngleAxis(row.angle, Vector3{0, 0, 1})),
                    0.0f, 0.05f);
        EXPECT_EQ(WarningLines().size(), row.warnings) << row.stored;
    }
}
} // namespace GameTest::RotaryDialSuite
