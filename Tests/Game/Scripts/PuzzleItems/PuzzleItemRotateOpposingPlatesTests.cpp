// The opposing plates handle on the user's path (fixed steps of 0.02 s, touches through the
// receiver): forward turns drive only the first plate and backward ones only the second, by the
// speed factor; a slow release snaps both plates and solves (raising the event once with the index)
// only when they stand at the same solution entry; a touch while slowing cancels the check, and a
// missing plate drives nothing and never solves.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateOpposingPlates.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <vector>

namespace GameTest
{
namespace OpposingPlatesTests
{
using TarvoEngine::Vector3;

class OpposingPlatesTest : public RotateFixture
{
  protected:
    // Four segments make one step 90 degrees, and a solution entry counts steps: {1, 2} means 90
    // degrees at entry 0 and 180 at entry 1. The order of the list matters, because its position
    // is the index the handle reports.
    qv::Ref<Game::OpposingPlate> Plate(const char* name, std::vector<int32_t> solutions)
    {
        qv::Ref<Game::OpposingPlate> p = Add<Game::OpposingPlate>(Make(name));
        p->Segments = 4;
        p->Solutions = qv::Array<int32_t>::New(int32_t(solutions.size()));
        for (size_t i = 0; i < solutions.size(); ++i)
            p->Solutions->Data()[i] = solutions[i];
        p->Start();
        return p;
    }
    // The two lists mirror each other, so the plates agree at A 90 with B 180 (index 0) or A 180
    // with B 90 (index 1). Both at 90 is entry 0 for A but entry 1 for B, which must not solve.
    qv::Ref<Game::PuzzleItemRotateOpposingPlates> Handle(bool withB = true)
    {
        qv::Ref<Game::PuzzleItemRotateOpposingPlates> h = Item<Game::PuzzleItemRotateOpposingPlates>("Plates Handle");
        h->plateA = Plate("Plate A", {1, 2});
        if (withB)
            h->plateB = Plate("Plate B", {2, 1});
        // The handler appends to the fixture's list, which handles built in one test share; a loop
        // over several handles has to clear it before each case.
        h->add_OpposingPlatesSolved(qv::MakeDelegateFromLambda<Game::PuzzleItemRotateOpposingPlates::Handler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::PuzzleItemRotateOpposingPlates::SolvedArgs> a)
            { indices.push_back(a->get_SolutionIndex()); }));
        return Begin(h);
    }
    std::vector<int32_t> indices;
};

TEST_F(OpposingPlatesTest, ForwardTurnsDriveOnlyPlateAAndBackwardOnlyPlateBByTheFactor)
{
    const struct
    {
        // a and b are the plate angles after two steps: 100 * 0.02 * 2 = 4, and 250 * 0.04 = 10,
        // doubled by the factor to 20.
        float factor, velocity, a, b;
    } cases[] = {{1.0f, 100.0f, 4.0f, 0.0f}, {1.0f, -100.0f, 0.0f, -4.0f}, {2.0f, 250.0f, 20.0f, 0.0f}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemRotateOpposingPlates> h = Handle();
        h->plateSpeedFactor = c.factor;
        Grab(h, Vector3{0.3f, 0, 0});
        h->set_Velocity(c.velocity);
        Step(h, 2);
        // The factor scales the plates alone; the handle's own angle stays velocity times time.
        EXPECT_NEAR(h->GetTotalAngle(), c.velocity * 2 * kStep, 1e-3f);
        EXPECT_NEAR(h->plateA->get_Angle(), c.a, 1e-4f) << c.velocity;
        EXPECT_NEAR(h->plateB->get_Angle(), c.b, 1e-4f) << c.velocity;
    }
}

TEST_F(OpposingPlatesTest, ASlowReleaseSolvesOnlyAtACommonEntryRaisingTheEventOnceWithItsIndex)
{
    const struct
    {
        const char* name;
        float a, b;
        bool withB;
        // -1 stands for no common entry: no solve and no event.
        int32_t index;
    } cases[] = {
        {"both at entry 0", 90.0f, 180.0f, true, 0}, {"both at entry 1", 180.0f, 90.0f, true, 1},
        {"entries 0 and 1", 90.0f, 90.0f, true, -1}, {"plate A at no entry", 0.0f, 180.0f, true, -1},
        {"no plate B", 90.0f, 0.0f, false, -1},
    };
    for (const auto& c : cases)
    {
        indices.clear();
        qv::Ref<Game::PuzzleItemRotateOpposingPlates> h = Handle(c.withB);
        // Plate A starts 10 degrees past its step and plate B 10 short, so the snap has to round
        // in both directions: 100 goes to 90 and 170 to 180.
        h->plateA->Rotate(c.a + 10.0f);
        if (c.withB)
            h->plateB->Rotate(c.b - 10.0f);
        qv::Ref<Game::TouchInfo> touch = Grab(h, Vector3{0.3f, 0, 0});
        Lift(h, touch);
        EXPECT_TRUE(h->get_CheckPending()) << c.name;
        // The lift only arms the check. With the velocity at 0, this first step is already slow
        // enough to run it, so a single step decides the case.
        Step(h);
        EXPECT_FALSE(h->get_Driving()) << c.name;
        EXPECT_TRUE(h->plateA->get_Snapping()) << c.name << ": snapped to its step";
        EXPECT_EQ(h->get_IsSolved(), c.index >= 0) << c.name;
        EXPECT_EQ(indices, c.index >= 0 ? std::vector<int32_t>{c.index} : std::vector<int32_t>{}) << c.name;
        h->set_Velocity(-50.0f);
        Step(h, 20);
        EXPECT_EQ(indices.size(), c.index >= 0 ? 1u : 0u) << c.name << ": once";
        // Plate A still reads its unsnapped angle, 100 in the first case, although the handle is
        // already solved. The solve therefore goes by the step a plate is snapping to, not by
        // where it stands at that moment.
        EXPECT_NEAR(h->plateA->get_Angle(), c.a + 10.0f, 1e-3f) << c.name << ": the handle turns freely now";
    }
}

TEST_F(OpposingPlatesTest, ATouchWhileSlowingCancelsTheCheckAndTheNextReleaseArmsItAgain)
{
    qv::Ref<Game::PuzzleItemRotateOpposingPlates> h = Handle();
    h->plateA->Rotate(90.0f);
    h->plateB->Rotate(180.0f);
    qv::Ref<Game::TouchInfo> touch = Grab(h, Vector3{0.3f, 0, 0});
    Lift(h, touch);
    // Set after the lift, so the released handle is too fast for the check and the pending flag
    // has to survive the step.
    h->set_Velocity(200.0f);
    Step(h);
    ASSERT_TRUE(h->get_CheckPending()) << "still fast";
    touch = Grab(h, Vector3{0.3f, 0, 0});
    EXPECT_FALSE(h->get_CheckPending());
    // This step turns the handle back by 200 * 0.02 = 4 degrees and moves plate B, as the fast
    // step before moved plate A. Both are now a little off their entries but still nearest to
    // them, so the last release can solve.
    h->set_Velocity(-200.0f);
    Step(h);
    h->set_Velocity(0.0f);
    // The handle is at rest here, slow enough for a check, so only the touch still holding it
    // keeps it unsolved.
    Step(h, 3);
    EXPECT_FALSE(h->get_IsSolved()) << "held: nothing is checked";
    Lift(h, touch);
    Step(h);
    EXPECT_TRUE(h->get_IsSolved()) << "both plates snap back to their entries";
    EXPECT_EQ(indices.size(), 1u);
}
} // namespace OpposingPlatesTests
} // namespace GameTest
