/*
 * Packs rotation curves with FromRotationCurve, checks the packed fields, and compares what
 * ToRotationCurve gives back. Times become whole hundredths stored as differences, rotations lose
 * a little precision, and slopes are packed into a few bits each, or into a single start value
 * when they are all equal. Small helpers build the source curves and unpack the results, recording
 * a failure if unpacking is refused. The last tests send a packed curve through three kinds of
 * reader, then damage its fields and expect an empty curve.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace animtest;

namespace
{
using QKey = KeyframeTpl<Quaternionf>;

// Both sides of the key get the same slope, so out slopes differ from in slopes only where a test
// changes one afterwards.
QKey Key(float time, Quaternionf value, Quaternionf slope = Quaternionf(0, 0, 0, 0))
{
    QKey k(time, value);
    k.inSlope = slope;
    k.outSlope = slope;
    return k;
}

QuaternionCurve Curve(const std::vector<QKey>& keys, const char* path = "Root/Hips")
{
    QuaternionCurve c;
    c.path = path;
    for (const QKey& k : keys)
        c.curve.m_Curve.push_back(k);
    // The two infinities differ so that mixing them up would show.
    c.curve.m_PreInfinity = 1;
    c.curve.m_PostInfinity = 0;
    return c;
}

// Returns the stored differences as they are, without adding them up to times. EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
std::vector<uint32_t> TimeItems(const CompressedAnimationCurve& c)
{
    std::vector<uint32_t> items(c.m_Times.m_NumItems);
    EXPECT_TRUE(c.m_Times.UnpackInts(items.data()));
    return items;
}

QuaternionCurve Expand(const CompressedAnimationCurve& c)
{
    QuaternionCurve out;
    EXPECT_TRUE(c.ToRotationCurve(out));
    return out;
}
} // namespace

TEST(CompressedAnimationCurve, TimesAreHundredthsStoredAsDifferences)
{
    struct Case
    {
        std::vector<float> times;
        std::vector<uint32_t> items;
        std::vector<float> readBack;
    };
    // Each time is rounded to hundredths and stored as the step from the one before: 0.5 and 1.25
    // give 50 and 125 - 50 = 75. Equal times give a step of 0 and both keys stay. With a negative
    // first time the first item is 0, so -0.5 and 1.0 come back as 0 and 1.5.
    const Case cases[] = {
        {{0.0f, 0.5f, 1.25f}, {0, 50, 75}, {0.0f, 0.5f, 1.25f}},
        {{0.0f, 1.234f}, {0, 123}, {0.0f, 1.23f}},
        {{0.333f}, {33}, {0.33f}},
        {{0.5f, 0.5f}, {50, 0}, {0.5f, 0.5f}},
        // Times before zero: the curve comes back starting at zero.
        {{-1.0f, 0.0f}, {0, 100}, {0.0f, 1.0f}},
        {{-0.5f, 1.0f}, {0, 150}, {0.0f, 1.5f}},
    };
    for (const Case& c : cases)
    {
        std::vector<QKey> keys;
        for (float t : c.times)
            keys.push_back(Key(t, Quaternionf(0, 0, 0, 1)));
        CompressedAnimationCurve compressed;
        compressed.FromRotationCurve(Curve(keys));
        EXPECT_EQ(TimeItems(compressed), c.items);
        const QuaternionCurve out = Expand(compressed);
        ASSERT_EQ(out.curve.GetKeyCount(), static_cast<int>(c.readBack.size()));
        for (size_t i = 0; i < c.readBack.size(); ++i)
            EXPECT_FLOAT_EQ(out.curve.GetKey(static_cast<int>(i)).time, c.readBack[i]);
    }
}

TEST(CompressedAnimationCurve, ValuesPathAndInfinitiesComeBack)
{
    QuaternionCurve source =
        Curve({Key(0, Quaternionf(0, 0, 0, 1)), Key(1, Quaternionf(0, 0.7071068f, 0, 0.7071068f))}, "A/B");
    CompressedAnimationCurve compressed;
    compressed.FromRotationCurve(source);
    QuaternionCurve out;
    // Set beforehand to show that expanding leaves it alone.
    out.curve.m_RotationOrder = 2;
    ASSERT_TRUE(compressed.ToRotationCurve(out));
    EXPECT_STREQ(out.path.c_str(), "A/B");
    EXPECT_EQ(out.curve.m_PreInfinity, 1);
    EXPECT_EQ(out.curve.m_PostInfinity, 0);
    EXPECT_EQ(out.curve.m_RotationOrder, 2) << "the rotation order is not stored";
    // The identity does not come back exactly: x lands slightly below zero and w slightly below
    // one. The narrow tolerance pins this rounding, while the second key only has to be within
    // 0.003.
    EXPECT_NEAR(out.curve.GetKey(0).value.x, -0.0019569f, 1e-6f);
    EXPECT_NEAR(out.curve.GetKey(0).value.w, 0.9999971f, 1e-6f);
    EXPECT_NEAR(out.curve.GetKey(1).value.y, 0.7071068f, 0.003f);
    EXPECT_NEAR(out.curve.GetKey(1).value.w, 0.7071068f, 0.003f);
}

TEST(CompressedAnimationCurve, OutSlopesAreStoredOnlyWhenTheyDiffer)
{
    const Quaternionf a(0.1f, 0.2f, -0.3f, 0.4f), b(-1.0f, 0.5f, 0.25f, 0.0f);
    std::vector<QKey> keys = {Key(0, Quaternionf(0, 0, 0, 1), a), Key(1, Quaternionf(0, 0, 0, 1), b)};
    CompressedAnimationCurve same;
    same.FromRotationCurve(Curve(keys));
    // Two keys with four components each make 8 in slopes; no out slopes are stored.
    EXPECT_EQ(same.m_Slopes.m_NumItems, 8u);
    EXPECT_EQ(same.m_Slopes.m_BitSize, CompressedAnimationCurve::kSlopeBitSize);
    QuaternionCurve out = Expand(same);
    // The out slopes are filled from the in slopes, so they must match exactly, not just closely.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(out.curve.GetKey(1).outSlope[c], out.curve.GetKey(1).inSlope[c]);

    // One key with a different out slope is enough to store out slopes for the whole curve, 16
    // items in place of 8.
    keys[1].outSlope = a;
    CompressedAnimationCurve differ;
    differ.FromRotationCurve(Curve(keys));
    EXPECT_EQ(differ.m_Slopes.m_NumItems, 16u);
    out = Expand(differ);
    // The slopes run from -1.0 to 0.4, a range of 1.4, and six bits give 63 steps, about 0.022
    // each.
    const float step = 1.4f / 63.0f;
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(out.curve.GetKey(1).inSlope[c], b[c], step);
        EXPECT_NEAR(out.curve.GetKey(1).outSlope[c], a[c], step);
        EXPECT_NEAR(out.curve.GetKey(0).outSlope[c], a[c], step);
    }
}

TEST(CompressedAnimationCurve, ConstantAndEmptyCurves)
{
    const Quaternionf s(0.5f, 0.5f, 0.5f, 0.5f);
    CompressedAnimationCurve constant;
    constant.FromRotationCurve(Curve({Key(0, Quaternionf(), s), Key(2, Quaternionf(), s)}));
    // Equal slopes have a range of 0 and need no bits: the start value 0.5 alone restores them.
    EXPECT_EQ(constant.m_Slopes.m_BitSize, 0);
    EXPECT_TRUE(constant.m_Slopes.m_Data.empty());
    EXPECT_EQ(constant.m_Slopes.m_Range, 0.0f);
    EXPECT_EQ(constant.m_Slopes.m_Start, 0.5f);
    EXPECT_EQ(Expand(constant).curve.GetKey(1).outSlope.z, 0.5f);

    CompressedAnimationCurve empty;
    empty.FromRotationCurve(Curve({}));
    EXPECT_EQ(empty.m_Times.m_NumItems, 0u);
    EXPECT_EQ(empty.m_Values.m_NumItems, 0u);
    EXPECT_EQ(empty.m_Slopes.m_NumItems, 0u);
    EXPECT_TRUE(empty.m_Slopes.m_Data.empty());
    // With no slopes there is no smallest or largest value, and the range and start stay infinite.
    // The bit size is still 6 here, unlike the 0 of a constant curve.
    EXPECT_EQ(empty.m_Slopes.m_Range, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(empty.m_Slopes.m_Start, std::numeric_limits<float>::infinity());
    EXPECT_EQ(empty.m_Slopes.m_BitSize, 6);
    EXPECT_EQ(Expand(empty).curve.GetKeyCount(), 0);
}

TEST(CompressedAnimationCurve, StoredFormReadsBackUnderEveryKind)
{
    std::vector<QKey> keys;
    for (int i = 0; i < 5; ++i)
        keys.push_back(Key(i * 0.25f, Quaternionf(0, 0.6f, 0, 0.8f), Quaternionf(0.1f * i, 0, 0, -0.1f * i)));
    // This one changed out slope makes the curve store 5 x 8 = 40 slopes and not 20.
    keys[2].outSlope = Quaternionf(1, 1, 1, 1);
    CompressedAnimationCurve written;
    written.FromRotationCurve(Curve(keys, "Path5"));
    const Bytes bytes = Write(written);

    // Path 4+5+3; times 8 + data (5 items x 5 bits = 4 bytes) + 4; values 8 + 20; slopes
    // 16 + data (40 x 6 bits = 30 -> 32) + 4; infinities 8.
    EXPECT_EQ(written.m_Times.m_BitSize, 5);
    EXPECT_EQ(bytes.size(), 12u + (8 + 4 + 4) + (8 + 20) + (16 + 32 + 4) + 8);

    // Packing loses precision, so the reads are compared with the expanded packed curve and not
    // with the source keys.
    const QuaternionCurve expected = Expand(written);
    const auto check = [&](const CompressedAnimationCurve& read)
    {
        QuaternionCurve out;
        ASSERT_TRUE(read.ToRotationCurve(out));
        ASSERT_EQ(out.curve.GetKeyCount(), 5);
        EXPECT_STREQ(out.path.c_str(), "Path5");
        EXPECT_EQ(0, memcmp(out.curve.m_Curve.data(), expected.curve.m_Curve.data(), 5 * sizeof(QKey)));
    };
    CompressedAnimationCurve streamed, swapped, tolerant;
    ASSERT_TRUE(Read<BinaryStreamReader>(bytes, streamed));
    check(streamed);
    ASSERT_TRUE(Read<SwappedBinaryStreamReader>(BigEndianCopy(written, bytes), swapped, kSwapEndianess));
    check(swapped);
    ASSERT_TRUE(ReadTolerant(bytes, TreeOf(written), tolerant));
    check(tolerant);
}

TEST(CompressedAnimationCurve, InconsistentStoredCurvesExpandEmpty)
{
    std::vector<QKey> keys = {Key(0, Quaternionf()), Key(1, Quaternionf()), Key(2, Quaternionf())};
    CompressedAnimationCurve good;
    good.FromRotationCurve(Curve(keys));
    struct Case
    {
        const char* what;
        void (*spoil)(CompressedAnimationCurve&);
    };
    // The good curve has 3 keys, 12 bytes of rotations and equal slopes without data. Eleven bytes
    // are thus one too few, and 12 slopes of 6 bits need 9 bytes where 8 are given. Slopes must be
    // 4 or 8 per key, so 18 is refused.
    const Case cases[] = {
        {"integer bit size 200", [](CompressedAnimationCurve& c) { c.m_Times.m_BitSize = 200; }},
        {"float bit size 25", [](CompressedAnimationCurve& c) { c.m_Slopes.m_BitSize = 25; }},
        {"short time data", [](CompressedAnimationCurve& c) { c.m_Times.m_Data.resize(c.m_Times.m_Data.size() - 1); }},
        {"short rotation data", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize(11); }},
        {"short slope data",
         [](CompressedAnimationCurve& c)
         {
             c.m_Slopes.m_BitSize = 6;
             c.m_Slopes.m_Data.resize(8, 0);
         }},
        {"fewer rotations than times", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 2; }},
        {"more rotations than times", [](CompressedAnimationCurve& c) { c.m_Times.m_NumItems = 2; }},
        {"six slopes per key", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 18; }},
        {"huge key count",
         [](CompressedAnimationCurve& c)
         {
             c.m_Times.m_NumItems = 0x80000000u;
             // With 0 bits per item no data is needed, so the data length cannot expose the huge
             // count; it has to be compared with the other counts.
             c.m_Times.m_BitSize = 0;
         }},
    };
    for (const Case& c : cases)
    {
        CompressedAnimationCurve bad = good;
        c.spoil(bad);
        // The target starts with three keys, so a count of 0 shows that a refused curve clears it.
        QuaternionCurve out = Expand(good);
        EXPECT_FALSE(bad.ToRotationCurve(out)) << c.what;
        EXPECT_EQ(out.curve.GetKeyCount(), 0) << c.what;
    }
}
