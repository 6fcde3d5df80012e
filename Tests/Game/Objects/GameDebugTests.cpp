// The assertion channel (switch, default handlers per platform) and the math helpers the game's
// scripts compare and ease with.
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Application.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/DrawnLines.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/ScopedPlatform.h"

#include <cmath>
#include <optional>
#include <string>

namespace
{
using Game::GameDebug;
using Game::MathUtil;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// The values ScriptedValue hands out in turn while it stands in for the engine's random source.
float g_Draws[2] = {0, 0};
int g_DrawIndex = 0;
float ScriptedValue()
{
    // Alternates between the two values: index 0 gives the first, 1 the second, 2 the first again.
    // A test has to reset the index to know which comes first.
    return g_Draws[g_DrawIndex++ % 2];
}

// Runs the tests on a pretended platform, 8 unless a test sets another. The override lives from
// the end of SetUp to the start of TearDown, inside the life of the world.
class GameDebugTest : public GameTest::GameFixture
{
  protected:
    // After the world is made: its registration would put the native back.
    void SetUp() override
    {
        GameFixture::SetUp();
        m_Platform.emplace(8);
    }
    void TearDown() override
    {
        // Undone in reverse order: the platform override goes while the world it was laid over
        // still exists.
        m_Platform.reset();
        GameFixture::TearDown();
    }
    // Optional so that the override can start in SetUp, after the world, and not when the fixture
    // is constructed.
    std::optional<GameTest::ScopedPlatform> m_Platform;
};

// Which assertion, on which platform, switched on or off: what reaches the log.
TEST_F(GameDebugTest, AssertionsLogByPlatformAndSwitch)
{
    // Platform 7 is the editor and 8 the device. A false condition is logged only while the switch
    // is on; the plain assertion then logs on both platforms, the one with a context object only
    // in the editor.
    struct Case
    {
        const char* name;
        bool enabled;
        int32_t platform;
        bool withContext;
        bool condition;
        const char* expected; // the log line, or null for none
    } cases[] = {
        {"switched off, plain", false, 7, false, false, nullptr},
        {"switched off, context", false, 7, true, false, nullptr},
        {"device, context", true, 8, true, false, nullptr},
        {"device, plain", true, 8, false, false, "0 broken"},
        {"editor, context", true, 7, true, false, "0 broken"},
        {"editor, plain", true, 7, false, false, "0 broken"},
        {"holding condition", true, 7, true, true, nullptr},
        {"holding condition, plain", true, 8, false, true, nullptr},
    };
    qv::Ref<TarvoEngine::GameObject> go = Make("Asserting");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both logs are cleared for each case, so an expected line has to come from this case
        // alone.
        GameTest::LogLines().clear();
        GameTest::LogContextIds().clear();
        m_Platform->Set(c.platform);
        // Restores the switch to on at the end of each pass, also when a failed ASSERT leaves the
        // test early.
        ScopedGlobal<bool> enabled([](bool on) { GameDebug::SetEnabled(on); }, c.enabled, true);
        EXPECT_EQ(GameDebug::IsEnabled(), c.enabled);
        if (c.withContext)
            GameDebug::AssertWithContext(c.condition, Text("broken"), go);
        else
            GameDebug::Assert(c.condition, Text("broken"));
        if (c.expected == nullptr)
            EXPECT_TRUE(GameTest::LogLines().empty());
        else
        {
            ASSERT_EQ(GameTest::LogLines(), std::vector<std::string>{c.expected});
            // The context ids run alongside the log lines; an assertion without an object logs id
            // 0.
            EXPECT_EQ(GameTest::LogContextIds()[0], c.withContext ? go->GetInstanceID() : 0);
        }
    }
    EXPECT_TRUE(GameDebug::IsEnabled());
}

TEST_F(GameDebugTest, WarnNamesItsObject)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Warned");
    GameDebug::Warn(Text("odd data"), go);
    // The fixture's platform is still 8 here: a warning with an object is logged on the device,
    // where an assertion with one is dropped.
    EXPECT_EQ(GameTest::LogLines(), std::vector<std::string>{"2 odd data"});
    EXPECT_EQ(GameTest::LogContextIds(), std::vector<int32_t>{go->GetInstanceID()});
}

// Debug lines show only in the editor's scene view: there each helper draws its lines, on the
// device none reach the engine.
TEST_F(GameDebugTest, DebugLinesAreDrawnOnlyOnTheEditorsPlatform)
{
    using Draw = void (*)();
    const struct
    {
        const char* name;
        Draw draw;
        // Lines expected in the editor: one per axis for the cross and the axes, and one per edge
        // for the box, which has 12.
        size_t lines;
    } helpers[] = {
        {"cross",
         [] {
             GameDebug::DrawCross(Vector3{1, 2, 3}, 0.5f, 2.0f);
         },
         3},
        {"axes",
         [] {
             GameDebug::DrawAxes(Vector3{1, 2, 3}, 1.0f, Quaternion::get_identity());
         },
         3},
        {"box",
         [] {
             GameDebug::DrawBox(Vector3{}, Quaternion::get_identity(), Vector3{-1, -1, -1}, Vector3{1, 1, 1});
         },
         12},
    };
    const GameTest::ScopedDrawnLines drawn;
    // Lines are drawn on the same platform that logs assertions with a context; on 8 each helper
    // must give 0.
    for (const int32_t platform : {GameDebug::kContextAssertPlatform, 8})
        for (const auto& h : helpers)
        {
            SCOPED_TRACE(std::string(h.name) + " on platform " + std::to_string(platform));
            m_Platform->Set(platform);
            GameTest::DrawnLines().clear();
            h.draw();
            EXPECT_EQ(GameTest::DrawnLines().size(), platform == GameDebug::kContextAssertPlatform ? h.lines : 0u);
        }
    m_Platform->Set(GameDebug::kContextAssertPlatform);
    GameTest::DrawnLines().clear();
    GameDebug::DrawCross(Vector3{1, 2, 3}, 0.5f, 2.0f);
    const TarvoEngine::Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    // The size is the full length of an arm, so half of 0.5 lies on each side of the centre: the
    // red line runs from (0.75, 2, 3) to (1.25, 2, 3).
    const Vector3 half[] = {{0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}};
    // Stops the test if lines are missing, since the loop below indexes three of them.
    ASSERT_EQ(GameTest::DrawnLines().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const GameTest::DrawnLine& line = GameTest::DrawnLines()[i];
        EXPECT_EQ(line.start, (Vector3{1, 2, 3} - half[i])) << i;
        EXPECT_EQ(line.end, (Vector3{1, 2, 3} + half[i])) << i;
        EXPECT_EQ(line.colour, colours[i]) << i;
        EXPECT_EQ(line.duration, 2.0f) << i;
    }
}

TEST_F(GameDebugTest, ToleranceComparisons)
{
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    // A quaternion and its negation in all four parts describe the same rotation, so the two must
    // count as equal.
    EXPECT_TRUE(MathUtil::ApproxEqual(q, Quaternion{-q.x, -q.y, -q.z, -q.w}));
    EXPECT_TRUE(MathUtil::ApproxEqual(q, q));
    EXPECT_FALSE(MathUtil::ApproxEqual(q, Quaternion::Euler(10, 20, 31)));
    // Mixed signs are neither q nor -q.
    EXPECT_FALSE(MathUtil::ApproxEqual(q, Quaternion{-q.x, q.y, q.z, q.w}));
    // A difference of 0.00005 is within the vector tolerance, 0.001 in the next line is outside
    // it.
    EXPECT_TRUE(MathUtil::ApproxEqual(Vector3{1, 2, 3}, Vector3{1.00005f, 2, 3}));
    EXPECT_FALSE(MathUtil::ApproxEqual(Vector3{1, 2, 3}, Vector3{1, 2, 3.001f}));
    // The tolerance itself is included: the difference is exactly 0.5.
    EXPECT_TRUE(MathUtil::ApproxEqual(1.0f, 1.5f, 0.5f));
    EXPECT_FALSE(MathUtil::ApproxEqualDefault(1.0f, 1.001f));
}

TEST_F(GameDebugTest, AnglesAndEasing)
{
    const struct
    {
        // Whole turns in either direction give 0, not 360, and -30 gives -30 + 360 = 330. For 1e9
        // the result is 280; floats are 64 apart there, so taking off 360 again and again would
        // drift.
        float in, out;
    } wraps[] = {{-30, 330}, {720, 0}, {359.5f, 359.5f}, {360, 0}, {-720, 0}, {1e9f, std::fmod(1e9f, 360.0f)}};
    for (const auto& w : wraps)
        EXPECT_FLOAT_EQ(MathUtil::WrapAngle360(w.in), w.out) << w.in;

    const struct
    {
        int32_t power;
        // The first half is half of (2t) to the power, the second its mirror image. For power 2, t
        // = 0.25 gives 0.5 * 0.5 * 0.5 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875; for power 3,
        // t = 0.75 gives 1 - 0.0625 = 0.9375.
        float t, out;
    } eases[] = {{2, 0.25f, 0.125f}, {2, 0.75f, 0.875f}, {3, 0.75f, 0.9375f}, {1, 0.5f, 0.5f}, {2, 1, 1}, {2, 0, 0}};
    for (const auto& e : eases)
        EXPECT_NEAR(MathUtil::EaseInOutPower(e.power, e.t), e.out, 1e-6f) << e.power << " " << e.t;
    EXPECT_TRUE(GameTest::LogLines().empty());
    // A power of 0 is refused: the result is 0 and one assertion line is logged, while the valid
    // powers above logged nothing.
    EXPECT_EQ(MathUtil::EaseInOutPower(0, 0.5f), 0.0f);
    ASSERT_EQ(GameTest::LogLines().size(), 1u);
    EXPECT_EQ(GameTest::LogLines()[0].rfind("0 ", 0), 0u);

    EXPECT_NEAR(MathUtil::CosineEase(0.5f), 0.5f, 1e-6f);
    // Input outside -1 to 1 is clamped first: 1.5 counts as 1 and gives 0, -2 as -1 and gives pi.
    // A plain arc cosine would return NaN for both.
    EXPECT_NEAR(MathUtil::SafeAcos(1.5f), 0.0f, 1e-6f);
    EXPECT_NEAR(MathUtil::SafeAcos(-2.0f), TarvoEngine::Mathf::PI, 1e-6f);
}

TEST_F(GameDebugTest, TwistAboutAnAxis)
{
    // The axes are unit vectors; the diagonal one is normalised for that reason.
    for (Vector3 axis : {Vector3{0, 1, 0}, Vector3{1, 0, 0}, Vector3::Normalize(Vector3{1, 1, 1})})
    {
        const float plus = MathUtil::TwistAngle(Quaternion::AngleAxis(30, axis), axis);
        const float minus = MathUtil::TwistAngle(Quaternion::AngleAxis(-30, axis), axis);
        // Only the size is fixed here. Which direction counts as positive is left open, as long as
        // opposite turns give opposite signs, which the next line checks.
        EXPECT_NEAR(std::fabs(plus), 30, 1e-3f);
        EXPECT_NEAR(plus, -minus, 1e-3f);
    }
    // A turn about an axis across the given one does not twist about it.
    EXPECT_NEAR(MathUtil::TwistAngle(Quaternion::AngleAxis(30, Vector3{1, 0, 0}), Vector3{0, 1, 0}), 0, 1e-3f);
}

TEST_F(GameDebugTest, SegmentQueries)
{
    auto through = MathUtil::LineSphereIntersections(Vector3{-2, 0, 0}, Vector3{2, 0, 0}, Vector3{0, 0, 0}, 1);
    ASSERT_EQ(through->get_Count(), 2);
    // The crossing farther along the segment comes first: the line starts at x = -2, yet index 0
    // holds x = 1.
    EXPECT_TRUE(MathUtil::ApproxEqual(through->get_Item(0), Vector3{1, 0, 0}));
    EXPECT_TRUE(MathUtil::ApproxEqual(through->get_Item(1), Vector3{-1, 0, 0}));
    // Ending inside: only the near crossing lies on the segment.
    auto inside = MathUtil::LineSphereIntersections(Vector3{-2, 0, 0}, Vector3{0, 0, 0}, Vector3{0, 0, 0}, 1);
    ASSERT_EQ(inside->get_Count(), 1);
    EXPECT_TRUE(MathUtil::ApproxEqual(inside->get_Item(0), Vector3{-1, 0, 0}));
    // The line passes at height 3 over a sphere of radius 1; a miss gives an empty list, not null.
    EXPECT_EQ(MathUtil::LineSphereIntersections(Vector3{-2, 3, 0}, Vector3{2, 3, 0}, Vector3{0, 0, 0}, 1)->get_Count(),
              0);

    const Vector2 a{1, 1}, b{3, 1};
    EXPECT_EQ(MathUtil::ClosestPointOnSegment(a, b, Vector2{2, 5}), (Vector2{2, 1}));
    // The nearest point of the endless line would be (9, 1), past the end, so the result is held
    // at b.
    EXPECT_EQ(MathUtil::ClosestPointOnSegment(a, b, Vector2{9, 0}), b);
    // A segment of length 0 has no direction to project on. The result must be its one point, not
    // the NaN of a division by zero.
    const Vector2 degenerate = MathUtil::ClosestPointOnSegment(a, a, Vector2{5, 5});
    EXPECT_EQ(degenerate.x, a.x);
    EXPECT_EQ(degenerate.y, a.y);
}

// A first draw of exactly 0 would take the logarithm of 0; 100,000 real draws stay finite.
TEST_F(GameDebugTest, GaussianDrawsStayFinite)
{
    {
        // Replaces the engine's random source for this block only; the loop after it uses real
        // draws again.
        GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Random_get_value)> zero{
            TarvoEngine::icall::Random_get_value, &ScriptedValue};
        g_Draws[0] = 0;
        g_Draws[1] = 0.25f;
        g_DrawIndex = 0;
        // Mean 1 and deviation 2, fed with the draws 0 and 0.25. The result has to be finite and,
        // with these draws, above the mean.
        const float draw = MathUtil::RandomGaussian(1, 2);
        EXPECT_TRUE(std::isfinite(draw)) << draw;
        EXPECT_GT(draw, 1);
    }
    double sum = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const float draw = MathUtil::RandomGaussian(5, 2);
        ASSERT_TRUE(std::isfinite(draw)) << i;
        sum += draw;
    }
    // The mean of 100,000 draws with deviation 2 strays by about 2 / 316 = 0.006, so a limit of
    // 0.05 leaves some eight times that and chance failures are practically ruled out.
    EXPECT_NEAR(sum / 100000, 5, 0.05);
}
} // namespace
