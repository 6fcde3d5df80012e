/*
 * Checks the flat records that hold animated values by kind: their block layout, their masks and
 * weights, and the copy, gather, blend and subtract operations on them. A constant made from a
 * list of types fixes how many values of each kind exist, and the arrays, masks and weights built
 * from that same constant then agree on their slots. Most tests set a few slots by hand, run an
 * operation and read the slots back, so the argument order of the operations matters throughout.
 * The blending cases share one constant but build their own records, so no case depends on
 * another. The last test feeds bad stored data and oversized counts to the checks that run before
 * a constant is accepted.
 */
#include "Runtime/Animation/Kinetra/ValueArray.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace kinetra_test;

namespace
{
// With the default tolerance of 0, EXPECT_NEAR accepts only equal values, so copies and defaults
// are held to exact results. A NaN lane fails at any tolerance, since its difference compares
// false.
void ExpectLanes(const float4& v, float x, float y, float z, float w, float tolerance = 0.0f)
{
    EXPECT_NEAR(v.Lane(0), x, tolerance);
    EXPECT_NEAR(v.Lane(1), y, tolerance);
    EXPECT_NEAR(v.Lane(2), z, tolerance);
    EXPECT_NEAR(v.Lane(3), w, tolerance);
}

// One of every kind, plus a trigger and an entry of no kind.
ConstantPtr EveryKind()
{
    // The position in this list is the value index that the gather and scatter maps use: 0 is the
    // position, 3 the float, 4 the int. Reordering the list would break those maps. The trigger
    // takes bool slot 1, behind the real bool in slot 0.
    return MakeConstant({kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType, kBoolType, kTriggerType, 2});
}
} // namespace

TEST(ValueArray, EmptyConstantGivesHeaderOnlyRecords)
{
    // A count of zero still yields a constant that can be passed on; only its data pointer is
    // null.
    ConstantPtr empty(CreateValueArrayConstant(kFloatType, 0, TestAllocator()));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_ValueArray.size(), 0u);
    EXPECT_TRUE(empty->m_ValueArray.m_Data.IsNull());
    ArrayPtr values = MakeArray(empty.get());
    ASSERT_NE(values, nullptr);
    // The record itself must start on a 64-byte boundary, even when no values follow the header.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values.get()) % 64, 0u);
    const uint32_t counts[] = {values->m_PositionCount, values->m_QuaternionCount, values->m_ScaleCount,
                               values->m_FloatCount,    values->m_IntCount,        values->m_BoolCount};
    for (uint32_t c : counts)
        EXPECT_EQ(c, 0u);
    // A kind with no values has a null pointer, not one that points just past the header, so code
    // must go by the counts before it reads a slot.
    EXPECT_TRUE(values->m_PositionValues.IsNull() && values->m_QuaternionValues.IsNull() &&
                values->m_ScaleValues.IsNull() && values->m_FloatValues.IsNull() && values->m_IntValues.IsNull() &&
                values->m_BoolValues.IsNull());
    EXPECT_EQ(GetValueArrayBlockSize(CountValueArrayConstant(*empty)), sizeof(ValueArray));
    MaskPtr mask = MakeMask(empty.get(), true);
    WeightPtr weights = MakeWeight(empty.get());
    EXPECT_TRUE(mask->m_PositionValues.IsNull() && mask->m_IntValues.IsNull());
    EXPECT_TRUE(weights->m_PositionValues.IsNull() && weights->m_FloatValues.IsNull());
}

TEST(ValueArray, OneBlockLaidOutByKindWithDefaults)
{
    // Slots per kind: two positions, one quaternion, one scale, one float, one int and two bools;
    // type 5 gets none. The list is not in storage order, so the offsets below can only come from
    // grouping by kind.
    ConstantPtr c = MakeConstant(
        {kBoolType, kFloatType, kPositionType, kScaleType, kQuaternionType, kIntType, kTriggerType, kPositionType, 5});
    ArrayPtr v = MakeArray(c.get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_PositionCount, 2u);
    EXPECT_EQ(v->m_BoolCount, 2u); // triggers share the bools
    const uint8_t* base = reinterpret_cast<const uint8_t*>(v.get());
    // Header (96 bytes), then positions, quaternions, scales, floats, ints and bools back to back.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(v->m_PositionValues.Get()) - base, 96);
    // Each offset adds the bytes of the kinds before it: two positions of 16 bytes give 32, then
    // 16 for the quaternion makes 48, 16 for the scale 64, 4 for the float 68 and 4 for the int
    // 72.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(v->m_QuaternionValues.Get()) - base, 96 + 32);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(v->m_ScaleValues.Get()) - base, 96 + 48);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(v->m_FloatValues.Get()) - base, 96 + 64);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(v->m_IntValues.Get()) - base, 96 + 68);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(v->m_BoolValues.Get()) - base, 96 + 72);
    // The two bools at offset 72 take one byte each, which ends the values at 74; the size has no
    // padding added at the tail.
    EXPECT_EQ(GetValueArrayBlockSize(CountValueArrayConstant(*c)), 96u + 74u);
    ExpectLanes(v->m_PositionValues[1], 0, 0, 0, 0);
    // Defaults are neutral for their kind: no translation, the identity rotation with w = 1, and a
    // scale of one whose unused fourth lane is 0.
    ExpectLanes(v->m_QuaternionValues[0], 0, 0, 0, 1);
    ExpectLanes(v->m_ScaleValues[0], 1, 1, 1, 0);
    EXPECT_EQ(v->m_FloatValues[0], 0.0f);
    EXPECT_EQ(v->m_IntValues[0], 0);
    EXPECT_FALSE(v->m_BoolValues[1]);

    // Weight records list ints before floats, but their block holds floats first.
    WeightPtr w = MakeWeight(c.get());
    // Weights hold one float per value, whatever its kind, so this pointer difference counts
    // values: two positions, one quaternion and one scale put the floats at 4 and the ints, after
    // one float, at 5.
    EXPECT_EQ(w->m_FloatValues.Get() - w->m_PositionValues.Get(), 4);
    EXPECT_EQ(w->m_IntValues.Get() - w->m_PositionValues.Get(), 5);
    MaskPtr m = MakeMask(c.get(), false);
    // Masks hold one element per value too, and the ints again come after the floats: 2 + 1 + 1 +
    // 1 = 5.
    EXPECT_EQ(m->m_IntValues.Get() - m->m_PositionValues.Get(), 5);
}

TEST(ValueArray, ConstantsCreateCopyAndFind)
{
    ConstantPtr made(CreateValueArrayConstant(kIntType, 3, TestAllocator()));
    // A constant created from a type and a count has entries of that one type, each given the next
    // slot of its kind, with the ID left at 0 for the caller to fill in.
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(made->m_ValueArray[i].m_ID, 0u);
        EXPECT_EQ(made->m_ValueArray[i].m_Type, uint32_t(kIntType));
        EXPECT_EQ(made->m_ValueArray[i].m_Index, i);
    }
    made->m_ValueArray[0].m_ID = 7;
    // The ID 9 is stored twice on purpose for the lookup below, which must return the first match,
    // index 1, and not index 2.
    made->m_ValueArray[1].m_ID = 9;
    made->m_ValueArray[2].m_ID = 9;
    // The count may be smaller than the source: two of the three entries are copied, from the
    // front.
    ConstantPtr copy(CopyValueArrayConstant(made.get(), 2, TestAllocator()));
    ASSERT_EQ(copy->m_ValueArray.size(), 2u);
    EXPECT_EQ(memcmp(copy->m_ValueArray.data(), made->m_ValueArray.data(), 2 * sizeof(ValueConstant)), 0);

    ConstantPtr empty(CreateValueArrayConstant(kIntType, 0, TestAllocator()));
    // A lookup reports -1 for an unknown ID, and also for a null or empty constant, so callers
    // need no check of their own before the call.
    struct Case
    {
        const ValueArrayConstant* constant;
        uint32_t id;
        int32_t expected;
    } cases[] = {{nullptr, 7, -1}, {empty.get(), 7, -1}, {made.get(), 8, -1}, {made.get(), 9, 1}, {made.get(), 7, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(FindValueIndex(k.constant, k.id), k.expected) << k.id;
    // Destroying null does nothing for all four kinds of record, so cleanup code may pass pointers
    // that were never set.
    DestroyValueArrayConstant(nullptr, TestAllocator());
    DestroyValueArray(nullptr, TestAllocator());
    DestroyValueArrayMask(nullptr, TestAllocator());
    DestroyValueArrayWeight(nullptr, TestAllocator());
}

TEST(ValueArray, MaskOperations)
{
    ConstantPtr c = EveryKind();
    MaskPtr a = MakeMask(c.get(), true);
    MaskPtr b = MakeMask(c.get(), false);
    b->m_QuaternionValues[0] = true;
    // The result goes into the first mask. Since b holds true only for the quaternion, a keeps
    // that one slot and loses the position.
    AndValueArrayMask(a.get(), b.get());
    EXPECT_FALSE(a->m_PositionValues[0]);
    EXPECT_TRUE(a->m_QuaternionValues[0]);
    InvertValueArrayMask(a.get());
    EXPECT_TRUE(a->m_PositionValues[0] && a->m_ScaleValues[0] && a->m_FloatValues[0] && a->m_IntValues[0]);
    EXPECT_FALSE(a->m_QuaternionValues[0]);
    // Masks are copied with the destination first: b takes over a's inverted slots. ValueArrayCopy
    // takes its arguments the other way round, source first, so the two are easy to mix up.
    CopyValueArrayMask(b.get(), a.get());
    EXPECT_TRUE(b->m_IntValues[0]);
    EXPECT_FALSE(b->m_QuaternionValues[0]);
    ClearValueArrayMask(b.get());
    EXPECT_FALSE(b->m_PositionValues[0] || b->m_IntValues[0]);

    WeightPtr w = MakeWeight(c.get());
    // The slots get values other than 0 first, so that the clear has something to undo in both a
    // vector kind and the ints.
    w->m_PositionValues[0] = 2.0f;
    w->m_IntValues[0] = 3.0f;
    ClearValueArrayWeight(w.get());
    EXPECT_EQ(w->m_PositionValues[0], 0.0f);
    EXPECT_EQ(w->m_IntValues[0], 0.0f);
}

TEST(ValueArray, CopiesGatherScatterAndMaskedCopy)
{
    ConstantPtr c = EveryKind();
    ArrayPtr src = MakeArray(c.get()), dst = MakeArray(c.get());
    src->m_PositionValues[0] = float4(1, 2, 3, 4);
    src->m_FloatValues[0] = 5.0f;
    src->m_IntValues[0] = 6;
    src->m_BoolValues[1] = true;
    // Source first, destination second. Both arrays come from the same constant, so their slots
    // match one for one.
    ValueArrayCopy(src.get(), dst.get());
    ExpectLanes(dst->m_PositionValues[0], 1, 2, 3, 4);
    EXPECT_TRUE(dst->m_BoolValues[1]);

    // Gather: a destination of (float, position) fed from the source by value index; entries of
    // another type or mapped to -1 stay.
    ConstantPtr small = MakeConstant({kFloatType, kPositionType, kIntType});
    ArrayPtr gathered = MakeArray(small.get());
    // The map has one entry per destination value, and each names a source value index: the float
    // reads value 3, the position value 0. The int also asks for 3, which has the wrong type, so
    // it keeps its default.
    const int32_t map[] = {3, 0, 3};
    ValueArrayGather(c.get(), src.get(), small.get(), gathered.get(), map);
    EXPECT_EQ(gathered->m_FloatValues[0], 5.0f);
    ExpectLanes(gathered->m_PositionValues[0], 1, 2, 3, 4);
    EXPECT_EQ(gathered->m_IntValues[0], 0); // source 3 is a float

    ArrayPtr scattered = MakeArray(c.get());
    // For a scatter the map runs the other way: one entry per source value, naming the destination
    // value it goes to. The float goes to 3, the position to 0, and the int's -1 drops it.
    const int32_t back[] = {3, 0, -1};
    ValueArrayScatter(small.get(), gathered.get(), c.get(), scattered.get(), back);
    EXPECT_EQ(scattered->m_FloatValues[0], 5.0f);
    ExpectLanes(scattered->m_PositionValues[0], 1, 2, 3, 4);

    ArrayPtr masked = MakeArray(c.get());
    MaskPtr mask = MakeMask(c.get(), false);
    mask->m_FloatValues[0] = true;
    mask->m_IntValues[0] = true;
    // Only slots whose mask is true are written, so the position keeps its default although the
    // source holds (1, 2, 3, 4).
    ValueArrayMaskedCopy(src.get(), masked.get(), mask.get());
    EXPECT_EQ(masked->m_FloatValues[0], 5.0f);
    EXPECT_EQ(masked->m_IntValues[0], 6);
    ExpectLanes(masked->m_PositionValues[0], 0, 0, 0, 0);
    EXPECT_FALSE(masked->m_BoolValues[1]); // bools are never masked
}

// The blending cases, one table: each builds a small blend and checks its outcome.
TEST(ValueArray, BlendingCases)
{
    ConstantPtr c = MakeConstant({kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType});
    struct Case
    {
        const char* name;
        // A plain function pointer accepts only lambdas that capture nothing, which is why the
        // constant is passed in as a parameter.
        void (*run)(const ValueArrayConstant* c);
    } cases[] = {
        {"one input of weight 0.3, completed with defaults",
         [](const ValueArrayConstant* c)
         {
             ArrayPtr out = MakeArray(c), in = MakeArray(c), defaults = MakeArray(c);
             MaskPtr defined = MakeMask(c, false), inMask = MakeMask(c, true);
             WeightPtr w = MakeWeight(c);
             in->m_PositionValues[0] = float4(10, 20, 30, 40);
             defaults->m_PositionValues[0] = float4(1, 2, 3, 4);
             in->m_FloatValues[0] = 10.0f;
             defaults->m_FloatValues[0] = 2.0f;
             in->m_QuaternionValues[0] = float4(0.0f, 0.7071068f, 0.0f, 0.7071068f);
             // Accumulating adds the input times its weight, records the weight and marks the slot
             // as defined. The completion after it relies on those three records belonging
             // together.
             ValueArrayAccumulate(out.get(), w.get(), defined.get(), in.get(), inMask.get(), 0.3f);
             ValueArrayCompleteBlend(out.get(), defined.get(), w.get(), defaults.get());
             // The defaults fill the missing weight of 0.7: 0.3 * 10 + 0.7 * 1 = 3.7 in the first
             // lane and 0.3 * 40 + 0.7 * 4 = 14.8 in the last.
             ExpectLanes(out->m_PositionValues[0], 3.7f, 7.4f, 11.1f, 14.8f, 1e-5f);
             EXPECT_NEAR(out->m_FloatValues[0], 0.3f * 10 + 0.7f * 2, 1e-5f);
             const float4 q = out->m_QuaternionValues[0];
             // A weighted sum of quaternions is no longer of unit length, so completion has to
             // normalise it.
             EXPECT_NEAR(Dot4(q, q).Lane(0), 1.0f, 1e-6f);
         }},
        {"ints 0.4 then 0.4: the first stays; 0.4 then 0.6: the second wins; weight 0 replaces -1",
         [](const ValueArrayConstant* c)
         {
             struct Step
             {
                 float w0, w1;
                 // Ints cannot be mixed, so the input with the largest weight wins whole. The
                 // comparison is strict: an equal 0.4 does not replace the first. In the last step
                 // -2 loses against the recorded 0, and the value 1 stays.
                 int32_t expected;
             } steps[] = {{0.4f, 0.4f, 1}, {0.4f, 0.6f, 2}, {0.0f, -2.0f, 1}};
             for (const Step& s : steps)
             {
                 ArrayPtr out = MakeArray(c), a = MakeArray(c), b = MakeArray(c);
                 MaskPtr defined = MakeMask(c, false), all = MakeMask(c, true);
                 WeightPtr w = MakeWeight(c);
                 a->m_IntValues[0] = 1;
                 b->m_IntValues[0] = 2;
                 ValueArrayAccumulate(out.get(), w.get(), defined.get(), a.get(), all.get(), s.w0);
                 ValueArrayAccumulate(out.get(), w.get(), defined.get(), b.get(), all.get(), s.w1);
                 EXPECT_EQ(out->m_IntValues[0], s.expected) << s.w0 << " " << s.w1;
                 // The recorded int weight is the largest seen so far and not the sum, so 0.4 and
                 // 0.6 leave 0.6.
                 EXPECT_EQ(w->m_IntValues[0], std::max(s.w0, s.w1));
             }
         }},
        {"override layer at weight 1 copies quaternions unnormalised; an int at 0.5 keeps the base",
         [](const ValueArrayConstant* c)
         {
             ArrayPtr defaults = MakeArray(c), layer = MakeArray(c), out = MakeArray(c);
             MaskPtr layerMask = MakeMask(c, true), untouched = MakeMask(c, true);
             layer->m_QuaternionValues[0] = float4(0, 0, 2, 2);
             layer->m_IntValues[0] = 9;
             layer->m_PositionValues[0] = float4(2, 4, 6, 8);
             defaults->m_IntValues[0] = 4;
             defaults->m_PositionValues[0] = float4(1, 1, 1, 1);
             // The false selects an override layer. At weight 1 the values are copied as they are,
             // so the quaternion (0, 0, 2, 2) keeps its length of about 2.83.
             ValueArrayBlendLayer(defaults.get(), layer.get(), layerMask.get(), false, out.get(), untouched.get(),
                                  1.0f);
             ExpectLanes(out->m_QuaternionValues[0], 0, 0, 2, 2);
             EXPECT_EQ(out->m_IntValues[0], 9);
             // Writing the int clears its untouched flag, which tells later layers that the output
             // already holds a value and must not be reset to the default.
             EXPECT_FALSE(untouched->m_IntValues[0]);
             out->m_IntValues[0] = 5;
             // Weight 0.5 (and NaN): the int keeps what the output has; NaN overrides the rest.
             for (float w : {0.5f, std::nanf("")})
             {
                 ValueArrayBlendLayer(defaults.get(), layer.get(), layerMask.get(), false, out.get(), untouched.get(),
                                      w);
                 // The value 5 differs from both the default 4 and the layer's 9, so finding it
                 // here proves that the output slot was left alone.
                 EXPECT_EQ(out->m_IntValues[0], 5) << w;
             }
             ExpectLanes(out->m_PositionValues[0], 2, 4, 6, 8);
             // A fresh stack: the untouched int starts from the default; additive positions add.
             SetValueArrayMask(untouched.get(), true);
             // With the flags set again, the base is the default and not the old output: 1 + 0.5 *
             // (2, 4, 6, 8) gives (2, 3, 4, 5). Starting from the old output would have given (3,
             // 6, 9, 12).
             ValueArrayBlendLayer(defaults.get(), layer.get(), layerMask.get(), true, out.get(), untouched.get(), 0.5f);
             EXPECT_EQ(out->m_IntValues[0], 4);
             ExpectLanes(out->m_PositionValues[0], 2, 3, 4, 5);
         }},
        {"subtracting an array from itself",
         [](const ValueArrayConstant* c)
         {
             ArrayPtr a = MakeArray(c);
             MaskPtr all = MakeMask(c, true);
             a->m_PositionValues[0] = float4(1, -2, 3, 0.5f);
             a->m_ScaleValues[0] = float4(2, 2, 2, 0);
             a->m_FloatValues[0] = 7.0f;
             a->m_QuaternionValues[0] = float4(0.5f, 0.5f, 0.5f, 0.5f);
             ArrayPtr b = MakeArray(c);
             ValueArrayCopy(a.get(), b.get());
             // The first array is the reference and the second receives the difference, so a is
             // overwritten here and b stays as copied.
             ValueArraySubtract(b.get(), a.get(), all.get());
             ExpectLanes(a->m_PositionValues[0], 0, 0, 0, 0);
             ExpectLanes(a->m_ScaleValues[0], 0, 0, 0, 0);
             EXPECT_EQ(a->m_FloatValues[0], 0.0f);
             // The difference of two equal rotations is the identity, not zero, whereas equal
             // scales leave 0 and not 1.
             ExpectLanes(a->m_QuaternionValues[0], 0, 0, 0, 1, 1e-6f);
         }},
        {"a zero-length quaternion completes to the identity",
         [](const ValueArrayConstant* c)
         {
             ArrayPtr out = MakeArray(c), in = MakeArray(c);
             MaskPtr defined = MakeMask(c, false), inMask = MakeMask(c, true);
             WeightPtr w = MakeWeight(c);
             in->m_QuaternionValues[0] = float4(0, 0, 0, 0);
             ValueArrayAccumulate(out.get(), w.get(), defined.get(), in.get(), inMask.get(), 1.0f);
             // No defaults are passed, as the accumulated weight is already 1. The zero quaternion
             // cannot be divided by its length, so completion puts the identity in its place.
             ValueArrayCompleteBlend(out.get(), defined.get(), w.get(), nullptr);
             ExpectLanes(out->m_QuaternionValues[0], 0, 0, 0, 1);
             // Also just above the guard's square: 1e-16 per lane squares to 4e-32.
             out->m_QuaternionValues[0] = float4(1e-16f, 1e-16f, 1e-16f, 1e-16f);
             ValueArrayCompleteBlend(out.get(), defined.get(), w.get(), nullptr);
             ExpectLanes(out->m_QuaternionValues[0], 0, 0, 0, 1);
         }},
    };
    for (const Case& k : cases)
    {
        // The case name is added to any failure inside the run, since the table alone would not
        // tell which lambda failed.
        SCOPED_TRACE(k.name);
        k.run(c.get());
    }
}

// Stored constants are checked once when built; each refusal is one error and no constant.
TEST(ValueArray, HostileConstantsAreRefusedWithOneError)
{
    // Three ints give slots 0 to 2. The first two entries fit, but index 70000 would reach far
    // past the int values, so the whole constant is refused and not just that entry.
    const ValueConstant outOfRange[] = {{1, kIntType, 0}, {2, kIntType, 1}, {3, kIntType, 70000}};
    {
        ConsoleCapture capture;
        EXPECT_EQ(CreateValueArrayConstantFromData(outOfRange, 3, TestAllocator()), nullptr);
        EXPECT_EQ(capture.Count("Value array constant refused"), 1u);
        EXPECT_TRUE(capture.Contains("index 70000 of 3"));
    }
    {
        // A block past 32 bits (2^28 positions need 4 GiB): counts too large for any real constant.
        ValueArrayCounts huge;
        huge.position = 1u << 28;
        // 2^28 positions of 16 bytes make exactly 2^32 bytes before the header. The size must be
        // computed in 64 bits: in 32 bits it would wrap to 96 and look like an empty record.
        EXPECT_GT(GetValueArrayBlockSize(huge), uint64_t(UINT32_MAX));
        ConsoleCapture capture;
        EXPECT_FALSE(CheckValueArrayCounts(huge));
        EXPECT_EQ(capture.Count("Value array constant refused"), 1u);
        // The largest position count that still fits: the division rounds down to 268435449, which
        // makes a block of 4294967280 bytes, just below the limit.
        huge.position = (UINT32_MAX - 96) / 16;
        EXPECT_TRUE(CheckValueArrayCounts(huge));
    }
    {
        // Type 2 belongs to no array: skipped (whatever its index), never an error.
        const ValueConstant unknown[] = {{1, 2, 70000}, {2, kFloatType, 0}};
        ConsoleCapture capture;
        ConstantPtr c(CreateValueArrayConstantFromData(unknown, 2, TestAllocator()));
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(capture.Text().empty());
        ArrayPtr v = MakeArray(c.get());
        EXPECT_EQ(v->m_FloatCount, 1u);
        // The skipped entry adds to no count, so the array built from this constant holds the one
        // float and nothing else.
        EXPECT_EQ(v->m_IntCount + v->m_PositionCount + v->m_BoolCount, 0u);
    }
}
