// The widget math: counts, angles and hexadecimal digits, packed colours and binary text, pixel and
// texture-coordinate rectangles, the constrain offset, springs (1 ms steps, closed-form damping) and
// the distances to a segment and a quadrilateral.
#include "Game/UI/WidgetMath.h"
#include "Tests/Game/UI/UiTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace
{
using Game::WidgetMath;
using TarvoEngine::Color;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

class WidgetMathTest : public UiFixture
{
};

// The two helpers differ most at a count of 0: wrapping gives 0, while clamping gives -1, which is
// no valid index, so a caller with an empty list must check the clamped result first.
TEST_F(WidgetMathTest, CountsWrapAndClamp)
{
    struct Case
    {
        int32_t value, count, wrapped, clamped;
    };
    // The numbers in a row are value, count, wrapped and clamped. For -9 of 4 the remainder is -1,
    // and adding the count brings it to 3; clamping the same value stops at 0.
    for (const Case& c : {Case{-1, 4, 3, 0}, Case{9, 4, 1, 3}, Case{2, 0, 0, -1}, Case{7, 5, 2, 4}, Case{-9, 4, 3, 0},
                          Case{3, 4, 3, 3}})
    {
        EXPECT_EQ(WidgetMath::WrapToCount(c.value, c.count), c.wrapped) << c.value << " of " << c.count;
        EXPECT_EQ(WidgetMath::ClampToCount(c.value, c.count), c.clamped) << c.value << " of " << c.count;
    }
    EXPECT_EQ(WidgetMath::WrapDegrees(190.0f), -170.0f);
    // Both ends of the range stay as they are, so a half turn has two valid forms, 180 and -180,
    // and neither is folded into the other.
    EXPECT_EQ(WidgetMath::WrapDegrees(180.0f), 180.0f);
    EXPECT_EQ(WidgetMath::WrapDegrees(-180.0f), -180.0f);
    EXPECT_NEAR(WidgetMath::WrapDegrees(720.0f + 45.0f), 45.0f, 1e-4f);
    // A float of 1e30 does not change when 360 is taken from it, so a loop that takes off whole
    // turns would not end here.
    EXPECT_NEAR(WidgetMath::WrapDegrees(1e30f), WidgetMath::WrapDegrees(std::fmod(1e30f, 360.0f)), 1e-3f)
        << "a huge angle by remainder, not by turns";
    EXPECT_NEAR(WidgetMath::Fraction(-0.25f), 0.75f, 1e-6f);
    // From 170 to -170 the way across the half turn is 20 degrees and the way back is 340, so a
    // step of 5 goes up to 175.
    EXPECT_EQ(WidgetMath::StepAngleTowards(170.0f, -170.0f, 5.0f), 175.0f) << "the short way round";
}

TEST_F(WidgetMathTest, HexDigitsColoursAndBinaryText)
{
    // These characters sit next to the digit ranges: '/' and ':' enclose '0' to '9', and 'g' and
    // 'G' follow the last hexadecimal letters. They read as 15, not as an error.
    for (char16_t c : {u'g', u':', u'G', u' ', u'/'})
        EXPECT_EQ(WidgetMath::HexDigitValue(c), 15) << char(c);
    EXPECT_EQ(WidgetMath::HexDigitValue(u'a'), 10);
    EXPECT_EQ(WidgetMath::HexDigitValue(u'F'), 15);
    EXPECT_EQ(WidgetMath::HexDigitValue(u'9'), 9);
    EXPECT_EQ(WidgetMath::HexDigitChar(16), u'F');
    EXPECT_EQ(WidgetMath::HexDigitChar(11), u'B');
    // Six digits hold the low 24 bits, so the top byte 0x12 is dropped.
    EXPECT_EQ(WidgetMath::ToHex24(0x12ABCDEF)->ToUtf8(), "ABCDEF");
    // Red is the top byte and alpha the lowest. Half green is 0.5 * 255 = 127.5, which rounds up
    // to 128, or 0x80; that is why the way back gives 128 / 255 and not 0.5.
    EXPECT_EQ(uint32_t(WidgetMath::ColorToInt(Color{1, 0.5f, 0, 1})), 0xFF8000FFu);
    const Color back = WidgetMath::HexToColor(0xFF8000FFu);
    EXPECT_NEAR(back.r, 1.0f, 1e-6f);
    EXPECT_NEAR(back.g, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(back.b, 0.0f);
    EXPECT_NEAR(back.a, 1.0f, 1e-6f);
    // A space goes in wherever 8, 16 or 24 bits are left to write, so an 8-bit text begins with
    // one and a 32-bit text does not.
    EXPECT_EQ(WidgetMath::ToBinaryText(5, 8)->ToUtf8(), " 00000101");
    EXPECT_EQ(WidgetMath::ToBinaryText(-1, 32)->ToUtf8(), "11111111 11111111 11111111 11111111");
    EXPECT_EQ(WidgetMath::ToBinaryText(5, 3)->ToUtf8(), "101");
}

TEST_F(WidgetMathTest, PixelAndUvRectanglesRoundTripWithYFlipped)
{
    const Rect pixels{16, 8, 32, 16};
    // A texture side of 0 cannot be divided by, so the rectangle comes back in pixels as it went
    // in.
    EXPECT_EQ(WidgetMath::PixelsToUv(pixels, 0, 64), pixels) << "width 0: unchanged";
    EXPECT_EQ(WidgetMath::PixelsToUv(pixels, 64, 0), pixels) << "height 0: unchanged";
    // Pixels count from the top and texture coordinates from the bottom. Rows 8 to 24 of 32 become
    // 1 - 24/32 = 0.25 up to 1 - 8/32 = 0.75; columns 16 to 48 of 64 become 0.25 to 0.75.
    const Rect uv = WidgetMath::PixelsToUv(pixels, 64, 32);
    EXPECT_EQ(uv, (Rect::MinMaxRect(0.25f, 1.0f - 24.0f / 32.0f, 0.75f, 1.0f - 8.0f / 32.0f)));
    EXPECT_EQ(WidgetMath::UvToPixels(uv, 64, 32, false), pixels);
    // 1.5 and 2.5 both go to 2; rounding halves up would turn 2.5 into 3 and make the rectangle
    // wider.
    EXPECT_EQ(WidgetMath::RoundRect(Rect::MinMaxRect(0.4f, 1.5f, 2.5f, 3.6f)), Rect::MinMaxRect(0, 2, 2, 4))
        << "halves to even";
    // The edges snap to whole pixels and go back to texture coordinates: 0.251 * 64 is about
    // 16.06, so the left edge becomes pixel 16, which is 0.25.
    const Rect nudged = WidgetMath::RoundUvRect(Rect::MinMaxRect(0.251f, 0.249f, 0.749f, 0.751f), 64, 32);
    EXPECT_EQ(nudged, Rect::MinMaxRect(0.25f, 0.25f, 0.75f, 0.75f));
}

// The result is the offset to add to the content, not its new position. In the last case the area
// 0 to 10 grows to -10 to 20, so content at -15 to 5 moves by 5 and ends at -10 to 10.
TEST_F(WidgetMathTest, ConstrainOffsetMovesContentInsideAndCentresWhatIsTooLarge)
{
    // Inside: nothing; sticking out right by 5: moved left by 5.
    EXPECT_EQ(WidgetMath::ConstrainOffset({1, 1}, {5, 5}, {0, 0}, {10, 10}), (Vector2{0, 0}));
    EXPECT_EQ(WidgetMath::ConstrainOffset({8, 0}, {15, 5}, {0, 0}, {10, 10}), (Vector2{-5, 0}));
    EXPECT_EQ(WidgetMath::ConstrainOffset({-3, -2}, {2, 5}, {0, 0}, {10, 10}), (Vector2{3, 2}));
    // Content 20 wide in an area 10 wide: the area widens by 10 on both sides.
    EXPECT_EQ(WidgetMath::ConstrainOffset({-15, 0}, {5, 1}, {0, 0}, {10, 10}), (Vector2{5, 0}));
}

TEST_F(WidgetMathTest, SpringsStepPerMillisecondAndDampingIsClosedForm)
{
    // The velocity is passed by reference and slowed in place, while the return value is the
    // distance travelled; the checks below have to look at both.
    Vector3 v{10, 0, -4};
    EXPECT_EQ(WidgetMath::DampVelocity(v, 9.0f, 0.0f), (Vector3{0, 0, 0})) << "time 0 travels nothing";
    EXPECT_EQ(v, (Vector3{10, 0, -4})) << "and keeps the velocity";
    const Vector3 travelled = WidgetMath::DampVelocity(v, 9.0f, 0.016f);
    // Damping 9 takes 0.009 of the speed per millisecond, so 0.991 is kept; over 16 ms that leaves
    // about 0.865 of it, and 10 becomes about 8.65.
    const float d = 1.0f - 0.009f, t = std::pow(d, 16.0f);
    EXPECT_NEAR(v.x, 10.0f * t, 1e-4f);
    // The sum over the milliseconds is taken as an integral, hence the division by the logarithm.
    // It would be 0 / 0 without damping, where d is 1, so that case needs its own path.
    EXPECT_NEAR(travelled.x, 10.0f * (t - 1.0f) / std::log(d) * 0.06f, 1e-4f);
    // No damping travels the whole time; full damping stops at once; neither is NaN.
    Vector2 free{1, 0};
    EXPECT_NEAR(WidgetMath::DampVelocity(free, 0.0f, 0.5f).x, 500.0f * 0.06f, 1e-3f);
    Vector2 stopped{1, 0};
    // Damping 1000 keeps 1 - 1000 * 0.001 = 0 of the speed after the first millisecond, and the
    // logarithm of 0 is not finite.
    EXPECT_EQ(WidgetMath::DampVelocity(stopped, 1000.0f, 0.5f).x, 0.0f);
    EXPECT_EQ(stopped.x, 0.0f);

    // The expected factor is built step by step: 16 steps of 1 ms, with 0.008 of what is left
    // closed in a step. That is 1 - 0.992^16, about 0.12, so a spring from 0 to 10 gets to about
    // 1.2.
    float f = 0;
    for (int i = 0; i < 16; ++i)
        f += (1.0f - f) * 0.008f;
    EXPECT_NEAR(WidgetMath::SpringFactor(8.0f, 0.016f), f, 1e-6f);
    EXPECT_EQ(WidgetMath::SpringFactor(8.0f, 5.0f), WidgetMath::SpringFactor(8.0f, 1.0f)) << "at most a second";
    EXPECT_NEAR(WidgetMath::SpringTowards(0.0f, 10.0f, 8.0f, 0.016f), 10.0f * f, 1e-4f);
    const Vector3 moved = WidgetMath::SpringTowards(Vector3{0, 0, 0}, Vector3{0, 10, 0}, 8.0f, 0.016f);
    EXPECT_NEAR(moved.y, 10.0f * f, 1e-4f);
}

TEST_F(WidgetMathTest, DistancesToSegmentsAndQuads)
{
    // A segment without length has no direction to project on, so the distance is taken to its one
    // point: 3 and 4 give 5.
    EXPECT_EQ(WidgetMath::DistanceToSegment({3, 4}, {0, 0}, {0, 0}), 5.0f) << "a point segment";
    // The projection falls at -3 along the segment and is held at its start, so the distance is to
    // the point (0, 0) and not the 4 to the endless line.
    EXPECT_EQ(WidgetMath::DistanceToSegment({-3, 4}, {0, 0}, {10, 0}), 5.0f) << "before the start";
    EXPECT_EQ(WidgetMath::DistanceToSegment({13, 4}, {0, 0}, {10, 0}), 5.0f) << "past the end";
    EXPECT_EQ(WidgetMath::DistanceToSegment({5, 4}, {0, 0}, {10, 0}), 4.0f);

    // A square of side 2 around the origin. The corners go round in order, so neighbours in the
    // array are the ends of an edge.
    auto quad = qv::Array<Vector2>::New(4);
    (*quad)[0] = {-1, 1};
    (*quad)[1] = {-1, -1};
    (*quad)[2] = {1, -1};
    (*quad)[3] = {1, 1};
    EXPECT_EQ(WidgetMath::DistanceToQuad(quad, {0, 0}), 0.0f) << "centre";
    EXPECT_EQ(WidgetMath::DistanceToQuad(quad, {0.9f, -0.5f}), 0.0f) << "inside";
    EXPECT_EQ(WidgetMath::DistanceToQuad(quad, {4, 0}), 3.0f) << "3 right of the edge";
    // The nearest point is the corner (1, 1), which is 3 across and 4 up from here.
    EXPECT_NEAR(WidgetMath::DistanceToQuad(quad, {4, 5}), 5.0f, 1e-6f) << "off a corner";
    // Four corners are read, so an array of three raises the managed exception instead of giving a
    // distance.
    auto shortArray = qv::Array<Vector2>::New(3);
    EXPECT_EQ(RaisedBy([&] { WidgetMath::DistanceToQuad(shortArray, {0, 0}); }), "IndexOutOfRangeException");
}
} // namespace
} // namespace GameTest
