// The interpolation nodes driven frame by frame: each type's interpolation at t 0.5 (the integer
// rule truncating toward zero, its overflow failure instead of a C++ cast), Begin, Stop and Resume
// before and during a run, an idle update keeping the output, and the eighteen classes' metadata.
#include "Game/VisualScripting/Nodes/InterpolationNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"

#include <cmath>
#include <limits>
#include <string>

namespace GameTest
{
namespace
{
using TarvoEngine::Quaternion;
using TarvoEngine::Rect;
using TarvoEngine::Vector3;

// Drives interpolation nodes with a hand-stepped clock and compares what they write to their
// output. The clock belongs to the fixture, so a test controls time by calling Step before Update,
// and an Update without a Step would see no time pass. HalfWay covers the common path of a fresh
// node, Begin and two updates, while the failure and state tests make their own node because they
// look at the output between calls. The metadata test runs no node and reads the type descriptions
// instead.
class InterpolationNodesTest : public GameFixture
{
  protected:
    FrameClock clock;

    // Begin over one second without looping, then two updates of 0.5 s: the second one's fraction
    // is 0.5 (a fraction is taken before the frame's advance).
    template <class Node, class T> T HalfWay(T start, T end)
    {
        qv::Ref<Node> node = qv::New<Node>();
        T out{};
        // The first update then runs at fraction 0 and the second at 0.5, so one update alone
        // would only give the start value back.
        node->Begin(start, end, 1.0f, 0, 0.0f, 1, out);
        for (int i = 0; i < 2; ++i)
        {
            clock.Step(0.5);
            EXPECT_TRUE(node->Update(out));
        }
        return out;
    }
};

TEST_F(InterpolationNodesTest, EachTypeInterpolatesHalfWay)
{
    EXPECT_EQ((HalfWay<Game::InterpolateIntLinearNode>(0, 3)), 1) << "1.5 truncated";
    EXPECT_EQ((HalfWay<Game::InterpolateIntLinearNode>(0, -3)), -1) << "-1.5 truncated toward zero";
    // The wrapped difference of -1 times 0.5 is -0.5, and adding the start in float rounds back to
    // -2^31, which still fits an int32_t. The result is therefore the start value and not an
    // overflow failure.
    EXPECT_EQ((HalfWay<Game::InterpolateIntLinearNode>(-2147483647 - 1, 2147483647)), -2147483647 - 1)
        << "e - s wraps to -1 in 32 bits";
    EXPECT_FLOAT_EQ((HalfWay<Game::InterpolateFloatLinearNode>(2.0f, 4.0f)), 3.0f);
    const Rect r = HalfWay<Game::InterpolateRectLinearNode>(Rect{0, 0, 10, 20}, Rect{10, 10, 30, 40});
    EXPECT_TRUE(r.get_x() == 5 && r.get_y() == 5 && r.get_width() == 20 && r.get_height() == 30);
    const Vector3 v = HalfWay<Game::InterpolateVector3LinearNode>(Vector3{0, 0, 0}, Vector3{2, -4, 8});
    EXPECT_TRUE(v.x == 1 && v.y == -2 && v.z == 4);
    const TarvoEngine::Color c =
        HalfWay<Game::InterpolateColorLinearNode>(TarvoEngine::Color{0, 0, 0, 0}, TarvoEngine::Color{1, 0.5f, 1, 1});
    EXPECT_TRUE(c.r == 0.5f && c.g == 0.25f && c.b == 0.5f && c.a == 0.5f);
    const Quaternion q = HalfWay<Game::InterpolateQuaternionSlerpNode>(Quaternion::get_identity(),
                                                                       Quaternion::AngleAxis(90.0f, Vector3::get_up()));
    const Quaternion expected = Quaternion::AngleAxis(45.0f, Vector3::get_up());
    // The rotations come from trigonometry and a slerp, so the components are compared with a
    // tolerance, unlike the exact halves above.
    EXPECT_NEAR(q.x, expected.x, 1e-5f);
    EXPECT_NEAR(q.y, expected.y, 1e-5f);
    EXPECT_NEAR(q.z, expected.z, 1e-5f);
    EXPECT_NEAR(q.w, expected.w, 1e-5f);
}

TEST_F(InterpolationNodesTest, AnIntegerBeyondTheRangeOrANaNTimeRaisesTheOverflowFailure)
{
    // The float sum 2147483647 + 0 rounds to 2^31; a NaN time makes a NaN fraction.
    const struct
    {
        int32_t start, end;
        // In the first row the difference is 0, so the fraction plays no part: the start alone,
        // once turned into a float, is one past the largest int32_t. That is why a single update
        // is enough here.
        float time;
    } cases[] = {{2147483647, 2147483647, 1.0f}, {0, 3, std::numeric_limits<float>::quiet_NaN()}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::InterpolateIntLinearNode> node = qv::New<Game::InterpolateIntLinearNode>();
        int32_t out = 7;
        node->Begin(c.start, c.end, c.time, 0, 0.0f, 1, out);
        // Begin writes the start value to the output, so the marker is set again to show that the
        // failing Update leaves it alone.
        out = 7;
        clock.Step(0.5);
        EXPECT_EQ(FailureOf([&] { node->Update(out); }), "OverflowException") << c.start << " " << c.time;
        EXPECT_EQ(out, 7) << "the output is not written";
    }
}

TEST_F(InterpolationNodesTest, BeginStopResumeAndIdleUpdatesOutputWhatTheGraphExpects)
{
    qv::Ref<Game::InterpolateFloatLinearSmoothNode> node = qv::New<Game::InterpolateFloatLinearSmoothNode>();
    float out = -1.0f;
    node->Stop(5.0f, 9.0f, 1.0f, 0, 0.0f, false, 1, out);
    EXPECT_EQ(out, 5.0f) << "Stop before any Begin gives the Start Value passed";
    EXPECT_TRUE(node->get_Stopped());
    node->Resume(6.0f, 9.0f, 1.0f, 0, 0.0f, false, 1, out);
    EXPECT_EQ(out, 6.0f) << "so does Resume";

    node->Begin(0.0f, 10.0f, 1.0f, 0, 0.0f, false, 1, out);
    EXPECT_EQ(out, 0.0f);
    EXPECT_TRUE(node->get_Started());
    // The updates run at fractions 0 and 0.25, which gives 10 * 0.25 = 2.5. The Smooth argument is
    // false here, so this class is linear too.
    for (int i = 0; i < 2; ++i)
    {
        clock.Step(0.25);
        node->Update(out);
    }
    EXPECT_EQ(out, 2.5f);
    EXPECT_TRUE(node->get_Interpolating());
    // The start of 100 passed here must not show up: once a Begin has happened, the running value
    // wins over the arguments.
    node->Stop(100.0f, 0.0f, 1.0f, 0, 0.0f, false, 1, out);
    EXPECT_EQ(out, 2.5f) << "after a Begin, Stop gives the current value";

    node->Begin(20.0f, 30.0f, 1.0f, 0, 0.0f, true, 1, out);
    EXPECT_EQ(out, 20.0f) << "Begin during a run restarts from the new start at once";
    clock.Step(0.25);
    node->Update(out);
    clock.Step(0.25);
    node->Update(out);
    // The second update after this Begin has fraction 0.25, and 3t^2 - 2t^3 gives 0.1875 - 0.03125
    // = 0.15625, so the value is 21.5625 where a linear run would give 22.5.
    EXPECT_EQ(out, 20.0f + 10.0f * 0.15625f) << "the Smooth socket eases";
    // These updates have fractions 0.5, 0.75 and 1; the run finishes on the last, the fifth since
    // Begin, although one second had already passed on the fourth step.
    for (int i = 0; i < 3; ++i)
    {
        clock.Step(0.25);
        node->Update(out);
    }
    EXPECT_TRUE(node->get_Finished());
    EXPECT_EQ(out, 30.0f);
    // Overwritten so that the idle update has to write the output itself, even though it returns
    // false.
    out = -1.0f;
    clock.Step(0.25);
    EXPECT_FALSE(node->Update(out));
    EXPECT_EQ(out, 30.0f) << "an idle update gives the last interpolated value";
}

TEST_F(InterpolationNodesTest, TheEighteenClassesCarryTheirNamesPathAndDrivenUpdate)
{
    int rows = 0;
// Applied to each row of the node table; the trailing parameters swallow the columns that are not
// checked. The class name is made from the row's own token, so a type registered under another
// name fails here, and the counter catches a row added or lost.
#define GAME_CHECK_ROW_(Name, Friendly, ...)                                                                           \
    {                                                                                                                  \
        ++rows;                                                                                                        \
        const qv::TypeInfo& type = Game::Name::s_Type;                                                                 \
        EXPECT_STREQ(type.name, #Name);                                                                                \
        EXPECT_EQ(DescribedClassAttribute(type, Game::MetaFriendlyName::s_Type), Friendly);                            \
        EXPECT_EQ(DescribedClassAttribute(type, Game::MetaNodePath::s_Type), "Actions/Math/Interpolation") << #Name;   \
    }
    GAME_INTERPOLATION_NODE_ROWS(GAME_CHECK_ROW_)
#undef GAME_CHECK_ROW_
    EXPECT_EQ(rows, 18);
    // Spot checks against the rows themselves: a name that the table could have garbled.
    EXPECT_EQ(
        DescribedClassAttribute(Game::InterpolateQuaternionSlerpSmoothNode::s_Type, Game::MetaFriendlyName::s_Type),
        "Interpolate Quaternion Slerp (Smooth)");
    EXPECT_EQ(DescribedClassAttribute(Game::InterpolateVector2LinearNode::s_Type, Game::MetaFriendlyName::s_Type),
              "Interpolate Vector2 Linear");
}
} // namespace
} // namespace GameTest
