// The dial-stop button: the segment a held button settles on (the lead in the spinning direction,
// halves to even, the wrap past the last segment), Solved once per correct press and the release
// unsolving at once without the button's solve, an inactive dial settling without touching the
// solved flag, and segment counts and solution segments the dial cannot use.
#include "Game/Scripts/PuzzleItems/PuzzleItemDialStopButton.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

namespace GameTest::DialStopSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Each test builds its buttons through Button, moves them with Frames, and then reads the dial's
// transform, the solved flag or the event list. All buttons of one test write into the same list,
// so a test that compares events should make just one button.
class DialStopTest : public RotateFixture
{
  protected:
    // An active button of 8 segments (solution 1) with its dial, started.
    qv::Ref<Game::PuzzleItemDialStopButton> Button(int32_t segments = 8, int32_t solution = 1)
    {
        qv::Ref<Game::PuzzleItemDialStopButton> b = Item<Game::PuzzleItemDialStopButton>("Dial Stop");
        b->pressAxis = Vector3{0, 0, 1};
        b->dial = Make("Dial")->get_transform();
        b->segmentCount = segments;
        b->solutionSegment = solution;
        // The handlers go on before Start, so an event raised from Start onwards is recorded. The
        // lambda keeps the literal's pointer, which stays valid, and the fixture's this, so a
        // button must not raise events once the fixture is gone.
        for (const char* name : {"Solved", "Unsolved"})
        {
            auto note = qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
                [this, name](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { events.push_back(name); });
            std::string(name) == "Solved" ? b->add_Solved(note) : b->add_Unsolved(note);
        }
        b->Start();
        b->SetState(2);
        return b;
    }
    static void Frames(const qv::Ref<Game::PuzzleItemDialStopButton>& b, int n, float dt = 0.02f)
    {
        // The step stays in the global after the call, but each call sets it again, so a longer dt
        // in one call does not leak into the next.
        s_DeltaTime = dt;
        for (int i = 0; i < n; ++i)
            b->Update();
    }
    static float DialOffBy(const qv::Ref<Game::PuzzleItemDialStopButton>& b, float degrees)
    {
        // Comparing rotations rather than numbers makes a dial at 360 degrees count as one at 0.
        // The axis has to match the pressAxis given in Button.
        return Quaternion::Angle(b->dial->get_localRotation(), Quaternion::AngleAxis(degrees, Vector3{0, 0, 1}));
    }
    std::vector<std::string> events;
};

TEST_F(DialStopTest, AHeldButtonSettlesOnTheSegmentAheadAndSolvesOnlyThere)
{
    const struct
    {
        float angle, speed;
        int32_t segment;
        float settles;
    } cases[] = {
        {44.0f, 1.0f, 1, 45.0f}, // 44 / 45 + 0.5 = 1.48
        {359.0f, 1.0f, 0, 0.0f}, // k 8 wraps to 0
        {44.0f, -1.0f, 0, 0.0f}, // 0.48: the lead follows the spinning direction
        {0.0f, 1.0f, 0, 0.0f},   // exactly 0.5: half to even
        {45.0f, 1.0f, 2, 90.0f}, // exactly 1.5
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemDialStopButton> b = Button();
        b->dialAngle = c.angle;
        b->spinSpeed = c.speed;
        b->OnTouchAdded(qv::New<Game::TouchInfo>());
        EXPECT_EQ(b->SegmentAhead(), c.segment) << c.angle << " at speed " << c.speed;
        // 80 frames of 0.02 s give the dial 1.6 s to come to rest.
        Frames(b, 80);
        EXPECT_LT(DialOffBy(b, c.settles), 0.05f) << c.angle << " at speed " << c.speed;
        EXPECT_EQ(b->get_IsSolved(), c.segment == 1) << c.angle << " at speed " << c.speed;
    }
}

TEST_F(DialStopTest, OneSolvedPerCorrectPressAndTheReleaseSpinsAndUnsolvesAtOnce)
{
    qv::Ref<Game::PuzzleItemDialStopButton> b = Button();
    b->spinSpeed = 90.0f;
    // With 45 degree segments, 100 / 45 + 0.5 = 2.72 rounds down to 2 only without the lead's
    // half; with it the result is 3. For 30 the sum is 1.17, which gives the solution, 1.
    for (float at : {44.0f, 100.0f, 30.0f}) // right, wrong (segment 3), right
    {
        b->dialAngle = at;
        b->OnTouchAdded(qv::New<Game::TouchInfo>());
        Frames(b, 20);
        b->OnTouchRemoved(qv::New<Game::TouchInfo>());
        EXPECT_FALSE(b->get_IsSolved()) << "released at " << at << ": unsolved before the next frame";
        // Read after the release, so the next frame alone accounts for the difference: 90 degrees
        // a second for 0.1 s is 9 degrees.
        const float before = b->dialAngle;
        Frames(b, 1, 0.1f);
        EXPECT_NEAR(b->dialAngle, before + 9.0f, 1e-3f) << "spinning again";
    }
    EXPECT_EQ(events, (std::vector<std::string>{"Solved", "Unsolved", "Solved", "Unsolved"}))
        << "the wrong press's release solves nothing";
}

TEST_F(DialStopTest, AnInactiveDialSettlesAndLeavesTheSolvedFlagAlone)
{
    for (bool solvedBefore : {false, true})
    {
        qv::Ref<Game::PuzzleItemDialStopButton> b = Button();
        if (solvedBefore)
            b->Solve();
        b->SetState(1);
        // Both rows set the flag against the segment, so a dial that updated it on settling would
        // fail either way. 100 degrees leads to segment 3, at 135. spinSpeed keeps its default,
        // and both angles expected below need a forward lead.
        b->dialAngle = solvedBefore ? 100.0f : 44.0f; // the wrong segment when solved, the right one when not
        Frames(b, 80);
        EXPECT_LT(DialOffBy(b, solvedBefore ? 135.0f : 45.0f), 0.05f) << "settles without a press, not spinning";
        EXPECT_EQ(b->get_IsSolved(), solvedBefore);
    }
}

TEST_F(DialStopTest, SegmentsTheDialCannotUseAreReportedOnceAndABadCountOnlySpins)
{
    const struct
    {
        int32_t segments, solution;
        const char* report;
    } cases[] = {{0, 0, "segmentCount below 1, the dial only spins, on Dial Stop"},
                 {-3, 0, "segmentCount below 1, the dial only spins, on Dial Stop"},
                 {8, 8, "solutionSegment outside the segments on Dial Stop"},
                 {8, -1, "solutionSegment outside the segments on Dial Stop"}};
    for (const auto& c : cases)
    {
        FailedAsserts asserts;
        // Warnings pile up over the rows, so each row counts from where the last one ended, while
        // the assert list starts empty each time.
        const size_t warningsBefore = Warnings().size();
        qv::Ref<Game::PuzzleItemDialStopButton> b = Button(c.segments, c.solution);
        ASSERT_EQ(asserts.size(), 1u) << c.segments << "/" << c.solution;
        EXPECT_NE(asserts[0].find(c.report), std::string::npos) << asserts[0];
        ASSERT_EQ(Warnings().size(), warningsBefore + 1);
        EXPECT_NE(Warnings().back().find(c.report), std::string::npos) << Warnings().back();
        b->spinSpeed = 10.0f;
        b->OnTouchAdded(qv::New<Game::TouchInfo>());
        Frames(b, 10, 0.1f);
        // Ten frames of 0.1 s at 10 degrees a second make 10 degrees. With 8 segments the held
        // dial settles instead, so the angle is checked only for the bad counts.
        if (c.segments <= 0)
        {
            EXPECT_NEAR(b->dialAngle, 10.0f, 1e-3f) << "held, it spins on";
        }
        EXPECT_FALSE(b->get_IsSolved());
        // A segment width taken from a count of 0 would turn the angle into infinity or NaN.
        EXPECT_TRUE(std::isfinite(b->dialAngle));
        EXPECT_EQ(asserts.size(), 1u) << "reported at Start only";
    }
}
} // namespace GameTest::DialStopSuite
