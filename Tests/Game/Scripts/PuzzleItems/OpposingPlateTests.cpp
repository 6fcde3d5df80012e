// The opposing plate: its step and segment counted from the turns applied through it, the solution
// table, snapping (cancelled by a turn, ended within a degree), a bad segment count and the record.
#include "Game/Scripts/PuzzleItems/OpposingPlate.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <vector>

namespace GameTest::OpposingPlateSuite
{
// Turns a plate through Rotate or Snap and checks the step, segment and solution that follow from
// its accumulated angle. Plate() makes and starts a new plate and keeps it in `plate`, so the
// helpers and later checks refer to the newest one. Snapping advances only in Update, by
// s_DeltaTime, which the tests that snap set themselves.
class OpposingPlateTest : public PuzzleFixture
{
  protected:
    qv::Ref<Game::OpposingPlate> Plate(int32_t segments, const std::vector<int32_t>& solutions = {},
                                       const char* name = "Plate")
    {
        plate = Add<Game::OpposingPlate>(Make(name));
        plate->Segments = segments;
        // The axis has length 2 on purpose: the snap test finds the transform turned by the
        // plate's own angle, so the length must not scale the turn.
        plate->Axis = TarvoEngine::Vector3{0, 0, 2};
        plate->Solutions = Table(solutions);
        plate->Start();
        return plate;
    }
    static qv::Ref<qv::Array<int32_t>> Table(const std::vector<int32_t>& values)
    {
        qv::Ref<qv::Array<int32_t>> a = qv::Array<int32_t>::New(int32_t(values.size()));
        int32_t i = 0;
        for (int32_t v : values)
            a->Data()[i++] = v;
        return a;
    }
    // Reading z alone gives the plate's turn only because Axis points along z.
    float Twist() { return plate->get_transform()->get_localEulerAngles().z; }
    qv::Ref<Game::OpposingPlate> plate;
};

TEST_F(OpposingPlateTest, StepsAndSegmentsCountTheTurnsAppliedAHalfStepRoundingTowardZero)
{
    // With 8 segments a step is 45 degrees. The angle is rounded to the nearest step, and the
    // segment is the step without its sign, modulo 8: -67.6 / 45 = -1.502 gives step -2 and
    // segment 2, while 400 / 45 = 8.89 gives step 9 and segment 1.
    const struct
    {
        float angle;
        int32_t step, segment;
    } cases[] = {{22.4f, 0, 0},  {22.5f, 0, 0},   {22.6f, 1, 1},  {-22.6f, -1, 1},
                 {360.0f, 8, 0}, {-67.6f, -2, 2}, {400.0f, 9, 1}, {0.0f, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.angle);
        Plate(8);
        plate->Rotate(c.angle);
        EXPECT_FLOAT_EQ(plate->get_Angle(), c.angle);
        EXPECT_EQ(plate->get_CurrentStep(), c.step);
        EXPECT_EQ(plate->get_CurrentSegment(), c.segment);
    }
}

TEST_F(OpposingPlateTest, TheSolutionIsTheFirstEntryEqualToTheSegment)
{
    // The index is a position in the table, not a segment: 45 degrees is segment 1, first found in
    // {3, 1, 1} at index 1. A full turn is step 8 and so segment 0 again.
    const struct
    {
        std::vector<int32_t> table;
        float angle;
        bool found;
        int32_t index;
    } cases[] = {
        {{}, 0.0f, false, -1}, {{3, 1, 1}, 45.0f, true, 1}, {{3, 1, 1}, 0.0f, false, -1}, {{0, 0}, 360.0f, true, 0}};
    for (const auto& c : cases)
    {
        Plate(8, c.table);
        plate->Rotate(c.angle);
        // Starting from 99 shows that a miss writes -1 and does not leave the argument as it was.
        int32_t index = 99;
        EXPECT_EQ(plate->FindSolution(index), c.found);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(OpposingPlateTest, ASnapEndsWithinADegreeAndATurnCancelsItWhereItStands)
{
    Plate(8);
    plate->Rotate(30.0f);
    plate->Snap();
    EXPECT_TRUE(plate->get_Snapping());
    s_DeltaTime = 0.1f;
    plate->SnapSpeed = 2.0f;
    plate->Update();
    const float partway = plate->get_Angle();
    // 30 degrees rounds to step 1, so the snap heads for 45. A frame covers SnapSpeed * time = 0.2
    // of the remaining 15 degrees, which gives 33.
    EXPECT_NEAR(partway, 30.0f + 15.0f * 0.2f, 1e-3f);
    EXPECT_NEAR(Twist(), partway, 1e-2f) << "the transform turns with the angle";
    plate->Rotate(1.0f);
    EXPECT_FALSE(plate->get_Snapping()) << "a turn cancels the snap";
    plate->Update();
    EXPECT_FLOAT_EQ(plate->get_Angle(), partway + 1.0f);

    plate->Snap();
    int frames = 0;
    // The snap restarts at 34 with 11 degrees to go, and each frame leaves 0.8 of the rest: 1.18
    // degrees after ten frames, 0.94 after eleven. The frame limit keeps a snap that never ends
    // from hanging the run.
    while (plate->get_Snapping() && frames < 1000)
    {
        plate->Update();
        ++frames;
    }
    EXPECT_FALSE(plate->get_Snapping());
    EXPECT_LT(std::fabs(plate->get_Angle() - 45.0f), 1.0f);
    EXPECT_GT(std::fabs(plate->get_Angle() - 45.0f), 0.0f) << "no final correction to the exact target";
}

TEST_F(OpposingPlateTest, SegmentsBelowOneAreAssertedAndCountAsOne)
{
    // The collector has to exist before Plate() runs, since the assert is raised while the plate
    // is set up and started.
    FailedAsserts asserts;
    Plate(0, {0}, "Flat");
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Flat"), std::string::npos);
    plate->Rotate(200.0f);
    // One segment makes a step of 360 degrees: 200 / 360 = 0.56 rounds to step 1, and 1 modulo 1
    // is segment 0.
    EXPECT_EQ(plate->get_CurrentStep(), 1);
    EXPECT_EQ(plate->get_CurrentSegment(), 0);
    plate->Snap();
    s_DeltaTime = 0.1f;
    plate->Update();
    // Dividing the full turn by the authored count of 0 would make the step, and with it the
    // snapped angle, infinite or NaN.
    EXPECT_TRUE(std::isfinite(plate->get_Angle()));
}

TEST_F(OpposingPlateTest, TheRecordCarriesTheTableAndABadOneKeepsTheAuthoredTable)
{
    Plate(8, {2, 5});
    plate->Rotate(90.0f);
    qv::Ref<Game::OpposingPlateState> saved = qv::As<Game::OpposingPlateState>(plate->CaptureState());
    ASSERT_FALSE(saved.IsNull());
    ASSERT_EQ(saved->Solutions->get_Count(), 2);
    EXPECT_EQ(saved->Solutions->get_Item(1), 5);

    auto list = [](const std::vector<int32_t>& values)
    {
        qv::Ref<Game::SolutionList> l = qv::New<Game::SolutionList>();
        for (int32_t v : values)
            l->Add(v);
        return l;
    };
    // Entries must lie in 0 to 7 for 8 segments; {7, 0} holds both bounds. The overlong table is
    // filled with zeros, a valid segment, so its length alone can reject it.
    const struct
    {
        const char* record;
        qv::Ref<Game::SolutionList> table;
        bool applies;
    } cases[] = {
        {"in range", list({7, 0}), true},
        {"a segment past the count", list({8}), false},
        {"a negative segment", list({-1}), false},
        {"more than the limit", list(std::vector<int32_t>(Game::OpposingPlate::kMaxSolutions + 1, 0)), false},
        {"no table", nullptr, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.record);
        // The table is put back before each load, because a record that applies replaces it and
        // would hide whether the next one was rejected.
        plate->Solutions = Table({2, 5});
        LogLines().clear();
        qv::Ref<Game::OpposingPlateState> record = qv::New<Game::OpposingPlateState>();
        record->Solutions = c.table;
        plate->LoadState(record, 0);
        EXPECT_EQ(plate->Solutions->Data()[0], c.applies ? 7 : 2);
        size_t errors = 0;
        for (const std::string& line : LogLines())
            errors += line.rfind("0 ", 0) == 0 && line.find("PlateOpposingPlate") != std::string::npos ? 1 : 0;
        EXPECT_EQ(errors, c.applies ? 0u : 1u);
    }
    EXPECT_FLOAT_EQ(plate->get_Angle(), 90.0f) << "the turn is not part of the record";
}
} // namespace GameTest::OpposingPlateSuite
