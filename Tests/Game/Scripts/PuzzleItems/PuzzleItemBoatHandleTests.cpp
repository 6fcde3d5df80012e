// The boat's winch on the user's path (fixed steps of 0.02 s, touches through the receiver): slack
// taken up before the weight moves, the weight's damped coasting, the bottom's single solve with the
// hints withdrawn, the rope's links and nodes, the slack loop with a range of 0, and missing ends.
#include "Game/Scripts/PuzzleItems/PuzzleItemBoatHandle.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <string>

namespace GameTest
{
namespace BoatHandleTests
{
using TarvoEngine::Vector3;

class BoatHandleTest : public RotateFixture
{
  protected:
    // A handle at the origin with a weight, a rope of three nodes (two links) between a top and a
    // bottom 2 units apart, and a hint; `start` runs Start and makes it active.
    qv::Ref<Game::PuzzleItemBoatHandle> Winch(bool start = true, float nodeSpacing = 1.0f)
    {
        qv::Ref<Game::PuzzleItemBoatHandle> h = Item<Game::PuzzleItemBoatHandle>("Winch");
        // No damping, so a velocity set by a test stays as it is and the rope taken up can be
        // counted in steps.
        h->damping = 0.0f;
        h->weight = Make("Weight")->get_transform();
        // The weight starts at z 0 and travels along z, so its z coordinate gives the depth
        // directly.
        h->weight->set_position(Vector3{5, 3, 0});
        h->ropeTop = Make("Top")->get_transform();
        h->ropeTop->set_position(Vector3{5, 5, 0});
        h->ropeBottom = Make("Bottom")->get_transform();
        h->ropeBottom->set_position(Vector3{5, 3, 0});
        h->rope = Add<Game::VerletRope>(Make("Rope"));
        qv::Ref<Game::VerletRopeNode> previous;
        for (int i = 0; i < 3; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> go = Make(("Node " + std::to_string(i)).c_str());
            // With the default spacing the nodes are at y 5, 4 and 3, and the outer two coincide
            // with the rope's top and bottom.
            go->get_transform()->set_position(Vector3{5, 5.0f - nodeSpacing * float(i), 0});
            qv::Ref<Game::VerletRopeNode> node = Add<Game::VerletRopeNode>(go);
            h->rope->AddNode(node);
            // The first node has nothing before it, which is why three nodes give two links.
            if (!previous.IsNull())
            {
                qv::Ref<Game::VerletRopeLink> link = Add<Game::VerletRopeLink>(Make("Link"));
                link->Setup(previous, node);
                h->rope->AddLink(link);
            }
            previous = node;
        }
        h->hints->Add(Text("Wind the handle"));
        if (start)
            Begin(h);
        return h;
    }
};

TEST_F(BoatHandleTest, TurningNegativeTakesUpTheSlackFirstThenLowersTheWeightAndTheOtherWayOnlyPaysOut)
{
    qv::Ref<Game::PuzzleItemBoatHandle> h = Winch();
    qv::Ref<Game::TouchInfo> touch = Grab(h, Vector3{0.3f, 0, 0});
    h->set_Velocity(-10.0f); // -0.02 of rope a step
    // -10 degrees a second for 0.02 s is 0.2 degrees, worth 0.02 of rope. Twelve steps take 0.24
    // from 0.75 and leave 0.51, just short of taut.
    Step(h, 12);
    EXPECT_NEAR(h->get_RopeLength(), 0.51f, 1e-4f);
    EXPECT_EQ(h->get_WeightSpeed(), 0.0f) << "slack: the weight waits";
    EXPECT_NEAR(h->weight->get_position().z, 0.0f, 1e-6f);
    // The first of these steps reaches 0.5, and the rope stays there while the others pull on the
    // weight.
    Step(h, 5);
    EXPECT_FLOAT_EQ(h->get_RopeLength(), 0.5f);
    EXPECT_LT(h->get_WeightSpeed(), 0.0f) << "taut: the weight moves";
    EXPECT_LT(h->get_Depth(), 0.0f);
    // The weight runs along (0, 0, -1) by the depth, the links share the rope's length.
    EXPECT_NEAR(h->weight->get_position().z, -h->get_Depth(), 1e-5f);
    // The ends are 2 apart, scaled by the rope length 0.5 and shared by two links: 0.5 each.
    EXPECT_NEAR(h->rope->FirstLink()->GetLength(), 2.0f * 0.5f / 2.0f, 1e-5f);

    // A weight in motion only loses its speed gradually, so it is stopped by hand; otherwise the
    // check for 0 below would see the old motion.
    h->set_WeightSpeed(0.0f);
    h->set_Velocity(10.0f);
    Step(h, 5);
    EXPECT_NEAR(h->get_RopeLength(), 0.6f, 1e-4f);
    EXPECT_EQ(h->get_WeightSpeed(), 0.0f) << "paying out never lifts the weight";
    Lift(h, touch);
}

TEST_F(BoatHandleTest, AMovingWeightHalvesItsSpeedEachSecondAndThenPullsTheSlackOut)
{
    qv::Ref<Game::PuzzleItemBoatHandle> h = Winch();
    h->set_WeightSpeed(-1.0f);
    Step(h, 50);
    EXPECT_NEAR(h->get_WeightSpeed(), -0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(h->get_RopeLength(), 0.75f);
    // Together with the first 50 steps this makes 3 s, so the speed is halved three times: -1
    // becomes -0.125.
    Step(h, 100);
    EXPECT_TRUE(h->get_enabled()) << "the handle at rest stays awake while the weight moves";
    EXPECT_NEAR(h->get_WeightSpeed(), -0.125f, 1e-3f);
}

TEST_F(BoatHandleTest, AtTheBottomItSolvesOnceWithdrawsItsHintsAndStaysClamped)
{
    qv::Ref<Game::PuzzleItemBoatHandle> h = Winch();
    // A counter is needed because a second solve would leave get_IsSolved just as true.
    int solves = 0;
    h->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++solves; }));
    h->set_WeightSpeed(-200.0f);
    h->set_Velocity(-50.0f);
    // The bottom is reached before the 20 steps are over, so the remaining ones run with the
    // weight already there and must neither solve again nor go deeper.
    Step(h, 20);
    EXPECT_TRUE(h->get_IsSolved());
    EXPECT_EQ(solves, 1);
    EXPECT_FALSE(h->get_HintAvailable());
    EXPECT_FLOAT_EQ(h->get_Depth(), -13.44f);
    EXPECT_NEAR(h->weight->get_position().z, 13.44f, 1e-4f);
}

TEST_F(BoatHandleTest, ASlackRangeOfZeroKeepsTheSlackLoopSilentAndMeetingEndsKeepTheNodeScales)
{
    for (float range : {0.0f, 0.25f})
    {
        qv::Ref<Game::PuzzleItemBoatHandle> h = Winch(false);
        h->slackSound = Clip("slack.wav", 1.0f);
        h->slackRange = range;
        Begin(h);
        Grab(h, Vector3{0.3f, 0, 0});
        h->set_Velocity(-100.0f);
        Step(h);
        EXPECT_NEAR(h->get_RopeLength(), 0.55f, 1e-4f);
        const float volume = h->get_SlackSource()->get_volume();
        EXPECT_TRUE(std::isfinite(volume));
        // One step at -100 takes 0.2 of rope and leaves 0.55, which is 0.05 above taut. For a
        // range of 0.25 that is (0.25 - 0.05) / 0.25 = 0.8, times 100 / 360 for the handle's
        // speed, about 0.222. A range of 0 would divide by zero, so silence is expected instead.
        const float expected = range == 0.0f ? 0.0f : (0.5f + 0.25f - 0.55f) / 0.25f * 100.0f / 360.0f;
        EXPECT_NEAR(volume, expected, 1e-4f) << range;
    }

    // A spacing of 0 puts all three nodes on (5, 5, 0), so the distance between the rope's ends at
    // start is 0 and no stretch ratio can be formed from it.
    qv::Ref<Game::PuzzleItemBoatHandle> bunched = Winch(true, 0.0f);
    Step(bunched, 3);
    const Vector3 scale = bunched->rope->FirstNode()->get_transform()->get_localScale();
    EXPECT_EQ(scale.x, 1.0f) << "a rope whose ends met at start keeps its node scales";
}

TEST_F(BoatHandleTest, WithoutARopeEndItAssertsOnceAndOnlyTheReelTurns)
{
    // Declared before Begin so that it is already collecting when the missing end is found.
    FailedAsserts asserts;
    qv::Ref<Game::PuzzleItemBoatHandle> h = Winch(false);
    h->ropeBottom = nullptr;
    h->reel = Make("Reel")->get_transform();
    Begin(h);
    EXPECT_EQ(asserts.size(), 1u);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("Winch"), std::string::npos);
    Grab(h, Vector3{0.3f, 0, 0});
    h->set_Velocity(-100.0f);
    // Five steps at -100 degrees a second turn the handle by -10 degrees. The rope length and the
    // depth keep their starting values.
    Step(h, 5);
    EXPECT_EQ(h->get_Depth(), 0.0f);
    EXPECT_FLOAT_EQ(h->get_RopeLength(), 0.75f);
    const Vector3 up = h->reel->get_rotation() * Vector3{0, 1, 0};
    // Turning (0, 1, 0) about x by an angle gives (0, cos, sin), so atan2 of z and y recovers the
    // angle, and the factor converts radians to degrees.
    EXPECT_NEAR(std::atan2(up.z, up.y) * 57.29578f, -10.0f, 1e-3f) << "turned about its own x by the handle";
}
} // namespace BoatHandleTests
} // namespace GameTest
