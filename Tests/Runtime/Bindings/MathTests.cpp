// The managed math at the engine's tolerances, through its internal calls where it has them.
#include "Managed/TarvoEngine/EngineString.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Runtime/Core/Math/Random.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <cmath>
#include <limits>

// In a namespace of its own: the unity batch goes on with other files.
namespace ManagedMathTest
{
using namespace TarvoEngine;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each component is checked on its own against an absolute tolerance. A NaN on either side fails
// the check, because no difference with NaN is within a tolerance.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Tells whether f throws an E by pointer, the way the managed exceptions are raised here. The
// caller names E and F is deduced. An exception of an unrelated type is not caught and travels on
// instead of counting as false.
template <class E, class F> bool Raises(F&& f)
{
    try
    {
        f();
    }
    catch (E*)
    {
        return true;
    }
    return false;
}
} // namespace

using ManagedMath = QueryFixture;

TEST_F(ManagedMath, VectorEqualityNormalisationAndClamping)
{
    EXPECT_TRUE((Vector3{1e-6f, 0, 0} == Vector3::get_zero()));
    EXPECT_FALSE((Vector3{1e-5f, 0, 0} == Vector3::get_zero())); // exactly the tolerance: strict
    // Under the operators a NaN makes a vector unequal to itself, while Equals takes it as equal
    // to itself. Equals also needs the boxed type to match, so a Vector4 with the same first three
    // values is refused.
    EXPECT_FALSE((Vector3{kNaN, 0, 0} == Vector3{kNaN, 0, 0}));
    EXPECT_TRUE((Vector3{kNaN, 0, 0} != Vector3{kNaN, 0, 0}));
    EXPECT_TRUE((Vector3{kNaN, 1, 0}.Equals(qv::BoxOf(Vector3{kNaN, 1, 0}))));
    EXPECT_FALSE((Vector3{1, 2, 3}.Equals(qv::BoxOf(Vector4{1, 2, 3, 0}))));
    EXPECT_FALSE(Vector3::get_one().Equals(nullptr));

    // A length of 1e-6 is too short to give a direction and comes out as zero, while 2e-5 is
    // scaled up to a full unit.
    ExpectNear(Vector3::Normalize(Vector3{1e-6f, 0, 0}), Vector3{0, 0, 0});
    ExpectNear(Vector3::Normalize(Vector3{2e-5f, 0, 0}), Vector3{1, 0, 0});
    // (3, 4, 0) has length 5, so a limit of 2 scales it by 0.4 to (1.2, 1.6, 0); a limit of 10
    // changes nothing.
    ExpectNear(Vector3::ClampMagnitude(Vector3{3, 4, 0}, 2), Vector3{1.2f, 1.6f, 0});
    ExpectNear(Vector3::ClampMagnitude(Vector3{3, 4, 0}, 10), Vector3{3, 4, 0});
    ExpectNear(Vector3::Lerp(Vector3{0, 0, 0}, Vector3{2, 4, 6}, 2), Vector3{2, 4, 6});
    ExpectNear(Vector3::Lerp(Vector3{0, 0, 0}, Vector3{2, 4, 6}, -1), Vector3{0, 0, 0});
    ExpectNear(Vector3::Min(Vector3{1, kNaN, 0}, Vector3{0, 0, 0}), Vector3{0, 0, 0});

    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::get_zero(), Vector3::get_up()), 90);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3{1, 0, 0}, Vector3{1, 0, 0}), 0);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3{1, 0, 0}, Vector3{-1, 0, 0}), 180);

    EXPECT_TRUE(Raises<System::IndexOutOfRangeException>([] { (void)Vector3::get_one().get_Item(3); }));
    EXPECT_TRUE(Raises<System::IndexOutOfRangeException>([] { (void)Vector2::get_one().get_Item(-1); }));
    EXPECT_TRUE(Raises<System::IndexOutOfRangeException>([] { (void)Vector4::get_one().get_Item(4); }));
    Vector2 v{1, 2};
    // A refused write must leave the vector as it was, which the next check confirms.
    EXPECT_TRUE(Raises<System::IndexOutOfRangeException>([&] { v.set_Item(2, 9); }));
    EXPECT_TRUE((v == Vector2{1, 2}));

    // Hashes: h(x) ^ h(y) << 2 ^ h(z) >> 2 over the bit patterns.
    EXPECT_EQ((Vector3{1, 2, 3}.GetHashCode()), 0x3f800000 ^ int32_t(uint32_t(0x40000000) << 2) ^ (0x40400000 >> 2));
    // Shifted left by two, the one set bit of 2.0 leaves the 32-bit word, so (1, 2, 3) hashes to
    // 0x3f800000 ^ 0 ^ 0x10100000 = 0x2f900000. The boxed value has to agree.
    EXPECT_EQ(qv::BoxOf(Vector3{1, 2, 3})->GetHashCode(), (Vector3{1, 2, 3}.GetHashCode()));
    EXPECT_EQ(qv::BoxOf(Vector3{1, 2, 3})->ToString()->ToUtf8(), "(1.0, 2.0, 3.0)");
}

TEST_F(ManagedMath, EngineStringFormatIsTheClassLibrarysCompositeFormatting)
{
    using TarvoEngine::EngineString;
    auto args = qv::Array<qv::Ref<System::Object>>::New(3);
    args->Data()[0] = qv::BoxOf(int32_t(7));
    args->Data()[1] = qv::BoxOf(2.5f);
    args->Data()[2] = qv::BoxOf(Vector2{1, 2});
    const struct
    {
        const char* format;
        const char* text;
    } cases[] = {
        {"{0}|{1:F2}|{2}", "7|2.50|(1.0, 2.0)"},
        {"{1,6}|{0,-3}|", "   2.5|7  |"},
        {"{{{0}}}", "{7}"},
        {"none", "none"},
    };
    // In the second row 6 right-aligns 2.5 in six columns and -3 left-aligns 7 in three. In the
    // third, the doubled braces become literal ones around the value.
    for (const auto& c : cases)
        EXPECT_EQ(EngineString::Format(System::String::FromUtf8(c.format), args)->ToUtf8(), c.text) << c.format;
    // With three arguments the highest index is 2, so {3} is refused just like an unclosed item or
    // an index that is no number.
    for (const char* bad : {"{3}", "{0", "{x}"})
        EXPECT_TRUE(Raises<System::FormatException>([&] { EngineString::Format(System::String::FromUtf8(bad), args); }))
            << bad;
}

TEST_F(ManagedMath, QuaternionsThroughTheirInternalCalls)
{
    const Quaternion identity = Quaternion::get_identity();
    // Negating all four components gives the same rotation. The operator still tells the two
    // apart, while Angle ignores the sign and gives 0.
    EXPECT_FALSE((identity == Quaternion{0, 0, 0, -1}));
    EXPECT_FLOAT_EQ(Quaternion::Angle(identity, Quaternion{0, 0, 0, -1}), 0);

    // AngleAxis: a zero axis gives the identity; (180, 2y) is (0, 1, 0, ~0).
    const Quaternion none = Quaternion::AngleAxis(90, Vector3::get_zero());
    EXPECT_TRUE(none.Equals(identity));
    const Quaternion half = Quaternion::AngleAxis(180, Vector3{0, 2, 0});
    EXPECT_NEAR(half.y, 1, 1e-6f);
    EXPECT_NEAR(half.w, 0, 1e-6f);

    // Euler round trip and the wrap-around: -10 degrees about x reads 350.
    EXPECT_NEAR(Quaternion::Euler(-10, 0, 0).get_eulerAngles().x, 350, 1e-3f);
    ExpectNear(Quaternion::Euler(30, 60, 90).get_eulerAngles(), Vector3{30, 60, 90}, 1e-3f);
    // -90 gains a full turn and 360 loses one, but -0.001 is close enough to zero to stay;
    // wrapped, it would read 359.999.
    ExpectNear(Quaternion::MakePositive(Vector3{-90, 360, -0.001f}), Vector3{270, 0, -0.001f});

    // Rotating a point, and the product order.
    const Quaternion yaw = Quaternion::AngleAxis(90, Vector3::get_up());
    ExpectNear(yaw * Vector3::get_forward(), Vector3{1, 0, 0});
    ExpectNear((yaw * yaw) * Vector3::get_forward(), Vector3{0, 0, -1});
    ExpectNear(Quaternion::Inverse(yaw) * (yaw * Vector3{1, 2, 3}), Vector3{1, 2, 3});
    // The expected inverse negates x, y and z and keeps w. For zeros that shows only in the sign
    // bits, since -0 compares equal to 0.
    const Quaternion zero = Quaternion::Inverse(Quaternion{0, 0, 0, 0});
    EXPECT_TRUE(std::signbit(zero.x) && std::signbit(zero.y) && std::signbit(zero.z) && !std::signbit(zero.w));

    float angle = 0;
    Vector3 axis{};
    yaw.ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 90, 1e-3f);
    ExpectNear(axis, Vector3::get_up());

    EXPECT_TRUE((Quaternion::Lerp(identity, yaw, 2) == yaw));
    EXPECT_TRUE((Quaternion::Slerp(identity, yaw, -1) == identity));
    ExpectNear(Quaternion::FromToRotation(Vector3{1, 0, 0}, Vector3{0, 1, 0}) * Vector3{1, 0, 0}, Vector3{0, 1, 0});

    ConsoleCapture console;
    EXPECT_TRUE(Quaternion::LookRotation(Vector3::get_zero()).Equals(identity));
    EXPECT_NE(console.Text().find("Look rotation viewing vector is zero"), std::string::npos) << console.Text();
    // Forward along up: the rotation turning z into y.
    ExpectNear(Quaternion::LookRotation(Vector3{0, 5, 0}, Vector3::get_up()) * Vector3::get_forward(),
               Vector3{0, 1, 0});
}

TEST_F(ManagedMath, MatricesMathfAndRounding)
{
    const Matrix4x4 identity = Matrix4x4::get_identity();
    EXPECT_TRUE(identity.get_inverse().Equals(identity));
    EXPECT_TRUE(Matrix4x4::Inverse(Matrix4x4::get_zero()).Equals(Matrix4x4::get_zero()));
    // Clearing one row makes the determinant 0. A matrix without an inverse gives the zero matrix,
    // not infinities or an exception.
    Matrix4x4 singular = identity;
    singular.SetRow(2, Vector4::get_zero());
    EXPECT_TRUE(Matrix4x4::Inverse(singular).Equals(Matrix4x4::get_zero()));
    EXPECT_TRUE(Raises<System::IndexOutOfRangeException>([&] { (void)identity.get_Item(16); }));
    EXPECT_TRUE(Raises<System::IndexOutOfRangeException>([&] { (void)identity.GetColumn(4); }));
    const Matrix4x4 trs =
        Matrix4x4::TRS(Vector3{1, 2, 3}, Quaternion::AngleAxis(90, Vector3::get_up()), Vector3{2, 2, 2});
    // Scale comes first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), (2, 0, 0)
    // and finally (3, 2, 3). MultiplyVector below leaves out the translation and so ends at (2, 0,
    // 0).
    ExpectNear(trs.MultiplyPoint3x4(Vector3::get_forward()), Vector3{3, 2, 3});
    ExpectNear(trs.get_inverse().MultiplyPoint(trs.MultiplyPoint(Vector3{4, 5, 6})), Vector3{4, 5, 6}, 1e-4f);
    ExpectNear(trs.MultiplyVector(Vector3::get_forward()), Vector3{2, 0, 0});

    struct Rounding
    {
        float value;
        float round;
        int32_t roundToInt, floorToInt, ceilToInt;
    };
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. 0.49999997 is the float just
    // below 0.5, where adding 0.5 and taking the floor would give 1. In the integer columns NaN
    // becomes 0 and values beyond int stop at its limits.
    const Rounding cases[] = {
        {2.5f, 2, 2, 2, 3},
        {-3.5f, -4, -4, -4, -3},
        {3.5f, 4, 4, 3, 4},
        {-2.5f, -2, -2, -3, -2},
        {0.49999997f, 0, 0, 0, 1},
        {kNaN, kNaN, 0, 0, 0},
        {1e20f, 1e20f, INT32_MAX, INT32_MAX, INT32_MAX},
        {-1e20f, -1e20f, INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const Rounding& c : cases)
    {
        SCOPED_TRACE(c.value);
        // NaN is unequal to itself, so an equality check could not pass on that row.
        if (std::isnan(c.round))
            EXPECT_TRUE(std::isnan(Mathf::Round(c.value)));
        else
            EXPECT_EQ(Mathf::Round(c.value), c.round);
        EXPECT_EQ(Mathf::RoundToInt(c.value), c.roundToInt);
        EXPECT_EQ(Mathf::FloorToInt(c.value), c.floorToInt);
        EXPECT_EQ(Mathf::CeilToInt(c.value), c.ceilToInt);
    }

    EXPECT_TRUE(Mathf::Approximately(0, 1e-38f));
    EXPECT_FALSE(Mathf::Approximately(0, 1e-37f));
    EXPECT_EQ(Mathf::Sign(0), 1);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1);
    EXPECT_EQ(Mathf::InverseLerp(5, 5, 7), 0);
    EXPECT_EQ(Mathf::InverseLerp(0, 10, 15), 1);
    // The result is the shorter way round, with its sign: 350 - 10 = 340 is over 180, so 360 comes
    // off and -20 is left. Exactly 180 stays positive.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0, 180), 180);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 360), 359);
    EXPECT_EQ(Mathf::Abs(INT32_MIN), INT32_MIN);
    EXPECT_EQ(Mathf::Min(qv::Array<float>::New(0)), 0);
    EXPECT_TRUE(Raises<System::NullReferenceException>([] { (void)Mathf::Max(nullptr); }));
    float velocity = 0;
    EXPECT_EQ(Mathf::SmoothDamp(5, 5, velocity, 0.3f, 100, 0.02f), 5);
    EXPECT_EQ(velocity, 0);
    // The answers fit a test for at most one set bit: 0 and the lowest int pass, while 6, binary
    // 110, has two.
    EXPECT_TRUE(Mathf::IsPowerOfTwo(0));
    EXPECT_TRUE(Mathf::IsPowerOfTwo(1));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(6));
    EXPECT_TRUE(Mathf::IsPowerOfTwo(INT32_MIN));
    // Mirrored about both axes, roughly in [0, 1].
    EXPECT_EQ(Mathf::PerlinNoise(-1.3f, 2.7f), Mathf::PerlinNoise(1.3f, 2.7f));
    for (float x = 0; x < 8; x += 0.37f)
    {
        const float n = Mathf::PerlinNoise(x, x * 0.5f);
        EXPECT_GE(n, -0.05f);
        EXPECT_LE(n, 1.05f);
    }
}

TEST_F(ManagedMath, RandomIsTheEnginesOneGenerator)
{
    Random::InitState(0);
    // A reference, so later reads see the live state. After the seed 0, each word below is
    // 1812433253 times the word before it plus 1, modulo 2^32.
    const RandomGenerator& g = GetGlobalRandomGenerator();
    EXPECT_EQ(g.x, 0u);
    EXPECT_EQ(g.y, 1u);
    EXPECT_EQ(g.z, 1812433254u);
    EXPECT_EQ(g.w, 1900727103u);
    // A separate generator with the same seed has to draw the same first number, so nothing may be
    // drawn from the global one before this comparison.
    RandomGenerator reference(0);
    EXPECT_EQ(Random::get_value(), reference.NextFloat());

    Random::InitState(7);
    for (int i = 0; i < 100; ++i)
    {
        // The second integer bound is left out in either order: from 0 to 1 only 0 can come, and
        // from 1 down to 0 only 1.
        EXPECT_EQ(Random::Range(0, 1), 0);
        EXPECT_EQ(Random::Range(1, 0), 1);
        const int32_t wide = Random::Range(INT32_MIN, INT32_MAX);
        EXPECT_NE(wide, INT32_MAX);
        const float f = Random::Range(2.0f, 3.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LE(f, 3.0f);
        const Quaternion q = Random::get_rotationUniform();
        EXPECT_GE(q.w, 0);
        EXPECT_NEAR(Quaternion::Dot(q, q), 1, 1e-5f);
    }
    // A copy, unlike g, so it keeps the earlier state. An empty range returns its bound without a
    // draw, which leaves w unchanged.
    const RandomGenerator before = g;
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(g.w, before.w);
}

TEST_F(ManagedMath, ColoursBoundsRectsAndMasks)
{
    // Channels are clamped and then cut off, not rounded: 0.999 * 255 = 254.7 gives 254, and 0.5 *
    // 255 = 127.5 gives 127.
    const Color32 c = Color32::FromColor(Color{1.5f, -0.2f, 0.999f, 0.5f});
    EXPECT_TRUE((c.Equals(Color32{255, 0, 254, 127})));
    EXPECT_EQ(Color32::FromColor(Color{kNaN, 0, 0, 0}).r, 0);
    const Color back = Color32{255, 0, 128, 1}.ToColor();
    EXPECT_FLOAT_EQ(back.b, 0.5019608f);
    EXPECT_FLOAT_EQ(back.a, 0.003921569f);
    const Color a = Color::get_white();
    EXPECT_TRUE((a == Color{1, 1, 1, 1.000001f}));
    EXPECT_FALSE(a.Equals(qv::BoxOf(Color{1, 1, 1, 1.000001f})));
    EXPECT_FALSE((a == Color{1, 1, 1, 1.001f}));
    EXPECT_TRUE(Color::Lerp(Color::get_black(), a, 1.5f).Equals(a));

    // Make takes the full size, so 2 gives extents of 1. Taking in x = 3 stretches x to -1 through
    // 3, which is centre 1 and extent 2.
    Bounds b = Bounds::Make(Vector3::get_zero(), Vector3{2, 2, 2});
    ExpectNear(b.get_min(), Vector3{-1, -1, -1});
    b.Encapsulate(Vector3{3, 0, 0});
    ExpectNear(b.get_center(), Vector3{1, 0, 0});
    ExpectNear(b.get_extents(), Vector3{2, 1, 1});

    const Rect r{0, 0, 10, 10};
    EXPECT_TRUE(r.Contains(Vector2{0, 0}));
    EXPECT_TRUE(r.Contains(Vector2{9.99f, 5}));
    EXPECT_FALSE(r.Contains(Vector2{10, 5}));
    EXPECT_FALSE(r.Contains(Vector2{5, 10}));
    EXPECT_FALSE(r.Overlaps(Rect{10, 0, 5, 5}));
    // A width of -10 from x = 10 covers 0 to 10, but only when the last argument allows inverted
    // rectangles; without it the same pair does not overlap.
    EXPECT_TRUE((Rect{10, 10, -10, -10}.Overlaps(Rect{5, 5, 1, 1}, true)));
    EXPECT_FALSE((Rect{10, 10, -10, -10}.Overlaps(Rect{5, 5, 1, 1}, false)));
    EXPECT_TRUE((Rect::OrderMinMax(Rect{10, 0, -4, 3}) == Rect{6, 0, 4, 3}));
    Rect edited = r;
    // Moving the left edge keeps the right one at 10, so the width shrinks to 8. Moving xMax keeps
    // the left edge instead.
    edited.set_xMin(2);
    EXPECT_TRUE((edited == Rect{2, 0, 8, 10}));
    edited = r;
    edited.set_xMax(4);
    EXPECT_TRUE((edited == Rect{0, 0, 4, 10}));
    const Rect nan{kNaN, 0, 1, 1};
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_TRUE(nan.Equals(qv::BoxOf(nan)));
    EXPECT_TRUE(qv::BoxOf(nan)->Equals(qv::BoxOf(nan)));
    // The four floats are the same, but the boxed type is not a Rect.
    EXPECT_FALSE(r.Equals(qv::BoxOf(Quaternion{0, 0, 10, 10})));
    // Zero and negative zero: equal, hashed apart (the sign bit of a width shifts out of the hash).
    EXPECT_TRUE((Rect{0, 0, 1, 0} == Rect{0, 0, 1, -0.0f}));
    EXPECT_TRUE((Rect{0, 0, 1, 0}.Equals(qv::BoxOf(Rect{0, 0, 1, -0.0f}))));
    EXPECT_NE((Rect{0, 0, 1, 0}.GetHashCode()), (Rect{0, 0, 1, -0.0f}.GetHashCode()));

    EXPECT_EQ(LayerMask::FromInt(-1).get_value(), -1);
    EXPECT_EQ(LayerMask::NameToLayer(System::String::FromUtf8("Default")), 0);
    EXPECT_EQ(LayerMask::NameToLayer(System::String::FromUtf8("No Such Layer")), -1);
}
} // namespace ManagedMathTest
