// The four-lane kernels against the scalar reference on seeded random arrays: every float lane
// within 2 ulp, ints and flags equal.
#include "Runtime/Animation/Kinetra/ValueArrayKernelPaths.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace kinetra_test;

namespace
{
// Maps a float to an integer that rises by one from a float to the next larger one, so a
// difference of two results counts ulps. Negative floats have bit patterns that grow as the value
// falls, hence the subtraction: -0.0f has the bits INT32_MIN and gives 0, the same as +0.0f, and
// the smallest negative denormal gives -1. The result is 64-bit because the distance between two
// floats of opposite sign can exceed the range of int32_t.
int64_t Ordered(float f)
{
    int32_t bits;
    memcpy(&bits, &f, 4);
    return bits < 0 ? int64_t(INT32_MIN) - bits : bits;
}

// True for values at most 2 ulp apart, so +0 and -0 match. The tolerance is relative to magnitude,
// which makes it strict for results close to zero.
bool Near(float a, float b)
{
    // NaNs are settled before the bit distance, since two NaNs with different payloads could lie
    // far apart in Ordered. A NaN matches another NaN whatever its payload or sign, and does not
    // match a number.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    const int64_t d = Ordered(a) - Ordered(b);
    return d >= -2 && d <= 2;
}

// One trial's inputs, all built from the same constant and therefore of the same shape. The
// constant is declared first, so it is destroyed last, after the arrays and masks made from it.
struct Arrays
{
    ConstantPtr constant;
    ArrayPtr a, b, c, defaults;
    MaskPtr maskA, maskB, all;
};

// Four independent normal draws, scaled to unit length, give a direction spread evenly over the 4D
// sphere. The braced list fixes the order of the draws from left to right.
float4 RandomUnitQuaternion(std::mt19937& rng)
{
    std::normal_distribution<float> n(0.0f, 1.0f);
    float q[4] = {n(rng), n(rng), n(rng), n(rng)};
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return float4(q[0] / len, q[1] / len, q[2] / len, q[3] / len);
}

// Overwrites the positions, quaternions, scales, floats and ints of `v`. `nearQuaternions` may be
// null; otherwise it must hold at least as many quaternions as `v`.
void Fill(ValueArray& v, std::mt19937& rng, const float4* nearQuaternions)
{
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    for (uint32_t i = 0; i < v.m_PositionCount; ++i)
        v.m_PositionValues[i] = float4(u(rng), u(rng), u(rng), u(rng));
    for (uint32_t i = 0; i < v.m_QuaternionCount; ++i)
    {
        // Often the opposite hemisphere of the first array's, more than 90 degrees apart.
        float4 q = RandomUnitQuaternion(rng);
        // The negated quaternion is the same rotation with the opposite sign, which makes the
        // kernels take their sign-flip branch. With a null pointer the && stops early and no coin
        // flip is drawn from the generator.
        if (nearQuaternions != nullptr && rng() % 2 == 0)
            q = float4(0.0f) - nearQuaternions[i];
        v.m_QuaternionValues[i] = q;
    }
    // The fourth lane of a scale is set to zero instead of a random number; Agree compares that
    // lane too.
    for (uint32_t i = 0; i < v.m_ScaleCount; ++i)
        v.m_ScaleValues[i] = float4(u(rng), u(rng), u(rng), 0.0f);
    for (uint32_t i = 0; i < v.m_FloatCount; ++i)
        v.m_FloatValues[i] = u(rng);
    for (uint32_t i = 0; i < v.m_IntCount; ++i)
        v.m_IntValues[i] = int32_t(rng() % 100);
}

// Lets about three values in four through, so neighbouring values in a group of four often differ
// in their mask.
void RandomMask(ValueArrayMask& m, std::mt19937& rng)
{
    auto fill = [&](OffsetPtr<bool>& f, uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            f[i] = rng() % 4 != 0;
    };
    fill(m.m_PositionValues, m.m_PositionCount);
    fill(m.m_QuaternionValues, m.m_QuaternionCount);
    fill(m.m_ScaleValues, m.m_ScaleCount);
    fill(m.m_FloatValues, m.m_FloatCount);
    fill(m.m_IntValues, m.m_IntCount);
}

Arrays MakeRandom(std::mt19937& rng)
{
    // Counts around the four-lane width: none, fewer than four, and one past a multiple of four (5
    // = 4 + 1, 17 = 4 * 4 + 1), so both full groups and leftovers occur.
    static const uint32_t kSizes[] = {0, 1, 3, 5, 17};
    std::vector<uint32_t> types;
    // The count is drawn once per type, in the loop's initialiser. Values of one type end up next
    // to each other in the list.
    for (uint32_t type : {kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType, kBoolType})
        for (uint32_t n = kSizes[rng() % 5]; n > 0; --n)
            types.push_back(type);
    ValueArrayConstant* c = CreateValueArrayConstant(kLastType, uint32_t(types.size()), TestAllocator());
    // One running counter per type, indexed by the type's number, which must therefore stay below
    // 16. Three positions followed by two quaternions get the ids 0 to 4 and the per-type indices
    // 0, 1, 2, 0, 1.
    uint32_t next[16] = {};
    for (size_t i = 0; i < types.size(); ++i)
        c->m_ValueArray[i] = {uint32_t(i), types[i], next[types[i]]++};
    Arrays r;
    // Ownership passes to `r` here; the raw pointer stays usable below because `r` keeps the
    // constant alive.
    r.constant.reset(c);
    r.a = MakeArray(c);
    r.b = MakeArray(c);
    r.c = MakeArray(c);
    r.defaults = MakeArray(c);
    Fill(*r.a, rng, nullptr);
    // The first array must be filled before this line and the next, which negate some of its
    // quaternions.
    Fill(*r.b, rng, r.a->m_QuaternionValues.Get());
    Fill(*r.c, rng, r.a->m_QuaternionValues.Get());
    Fill(*r.defaults, rng, nullptr);
    r.maskA = MakeMask(c, false);
    r.maskB = MakeMask(c, false);
    r.all = MakeMask(c, true);
    RandomMask(*r.maskA, rng);
    RandomMask(*r.maskB, rng);
    return r;
}

// A copy of `v` made from the same constant.
ArrayPtr Clone(const ValueArrayConstant* c, const ValueArray& v)
{
    ArrayPtr r = MakeArray(c);
    ValueArrayCopy(&v, r.get());
    return r;
}

::testing::AssertionResult Agree(const ValueArray& x, const ValueArray& y)
{
    // Stops at the first lane that differs and names it. The counts here and below come from `x`
    // alone, so both arrays must be made from the same constant.
    auto vectors = [](const float4* p, const float4* q, uint32_t n, const char* kind) -> ::testing::AssertionResult
    {
        for (uint32_t i = 0; i < n; ++i)
            for (int l = 0; l < 4; ++l)
            {
                if (!Near(p[i].Lane(l), q[i].Lane(l)))
                    return ::testing::AssertionFailure()
                           << kind << " " << i << " lane " << l << ": " << p[i].Lane(l) << " vs " << q[i].Lane(l);
            }
        return ::testing::AssertionSuccess();
    };
    if (auto r = vectors(x.m_PositionValues.Get(), y.m_PositionValues.Get(), x.m_PositionCount, "position"); !r)
        return r;
    if (auto r = vectors(x.m_QuaternionValues.Get(), y.m_QuaternionValues.Get(), x.m_QuaternionCount, "quaternion"); !r)
        return r;
    if (auto r = vectors(x.m_ScaleValues.Get(), y.m_ScaleValues.Get(), x.m_ScaleCount, "scale"); !r)
        return r;
    for (uint32_t i = 0; i < x.m_FloatCount; ++i)
        if (!Near(x.m_FloatValues[i], y.m_FloatValues[i]))
            return ::testing::AssertionFailure() << "float " << i;
    for (uint32_t i = 0; i < x.m_IntCount; ++i)
        if (x.m_IntValues[i] != y.m_IntValues[i])
            return ::testing::AssertionFailure() << "int " << i;
    return ::testing::AssertionSuccess();
}

// Gathers one namespace's five kernels under common names. Both namespaces must declare them with
// the same signatures, since the tests pick between the two pointers with a conditional
// expression.
#define KINETRA_PATH(Name, ns)                                                                                         \
    struct Name                                                                                                        \
    {                                                                                                                  \
        static constexpr auto Accumulate = &kinetra::ns::ValueArrayAccumulate;                                         \
        static constexpr auto Complete = &kinetra::ns::ValueArrayCompleteBlend;                                        \
        static constexpr auto Layer = &kinetra::ns::ValueArrayBlendLayer;                                              \
        static constexpr auto Subtract = &kinetra::ns::ValueArraySubtract;                                             \
        static constexpr auto AddDifference = &kinetra::ns::ValueArrayAddWeightedDifference;                           \
    };
KINETRA_PATH(SimdKernels, simd)
KINETRA_PATH(ReferenceKernels, reference)
#undef KINETRA_PATH
} // namespace

// Each kernel runs on both paths from identical inputs (so that a difference of one kernel never
// reaches the next one's inputs): accumulation of three inputs, completion with defaults, two
// layers, subtraction and the weighted difference.
TEST(ValueArrayKernelPaths, FourLanesAgreeWithTheScalarReference)
{
    // A fixed seed repeats the same trials on a given standard library; the distributions may
    // yield other numbers on another one.
    std::mt19937 rng(20261229);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    for (int trial = 0; trial < 1000; ++trial)
    {
        SCOPED_TRACE(trial);
        Arrays r = MakeRandom(rng);
        const ValueArrayConstant* c = r.constant.get();
        const float w0 = weight(rng), w1 = weight(rng);
        // A weight inside the range, exactly 1, and one above 1. With the parity of the trial
        // choosing additive or not, six consecutive trials cover all six combinations: trial 1 is
        // weight 1 not additive, trial 4 is weight 1 additive.
        const float layerWeights[] = {weight(rng), 1.0f, 1.5f};
        const float lw = layerWeights[trial % 3];
        const bool additive = trial % 2 == 0;

        // Each path has its own sums, weights and defined flags, because these carry state from
        // one accumulate call to the next.
        ArrayPtr out[2] = {MakeArray(c), MakeArray(c)};
        MaskPtr defined[2] = {MakeMask(c, false), MakeMask(c, false)};
        WeightPtr weights[2] = {MakeWeight(c), MakeWeight(c)};
        for (int p = 0; p < 2; ++p)
        {
            auto accumulate = p == 0 ? SimdKernels::Accumulate : ReferenceKernels::Accumulate;
            accumulate(out[p].get(), weights[p].get(), defined[p].get(), r.a.get(), r.maskA.get(), w0);
            accumulate(out[p].get(), weights[p].get(), defined[p].get(), r.b.get(), r.maskB.get(), w1);
            // The last input masks everything in, so a value that both random masks left out still
            // ends with a weight of 0.25.
            accumulate(out[p].get(), weights[p].get(), defined[p].get(), r.c.get(), r.all.get(), 0.25f);
        }
        ASSERT_TRUE(Agree(*out[0], *out[1])) << "accumulate";

        // Both completions start from the four-lane path's sums, weights and flags. Starting each
        // from its own would add the accumulation's rounding difference to the one measured here.
        ArrayPtr completed[2] = {Clone(c, *out[0]), Clone(c, *out[0])};
        SimdKernels::Complete(completed[0].get(), defined[0].get(), weights[0].get(), r.defaults.get());
        ReferenceKernels::Complete(completed[1].get(), defined[0].get(), weights[0].get(), r.defaults.get());
        ASSERT_TRUE(Agree(*completed[0], *completed[1])) << "complete";

        ArrayPtr layered[2] = {Clone(c, *r.defaults), Clone(c, *r.defaults)};
        MaskPtr untouched[2] = {MakeMask(c, true), MakeMask(c, true)};
        SimdKernels::Layer(r.defaults.get(), completed[0].get(), r.maskA.get(), false, layered[0].get(),
                           untouched[0].get(), 1.0f);
        ReferenceKernels::Layer(r.defaults.get(), completed[0].get(), r.maskA.get(), false, layered[1].get(),
                                untouched[1].get(), 1.0f);
        ASSERT_TRUE(Agree(*layered[0], *layered[1])) << "first layer";
        // The second layer goes onto each path's own first result and mask, so this check covers
        // the two calls together.
        SimdKernels::Layer(r.defaults.get(), r.b.get(), r.maskB.get(), additive, layered[0].get(), untouched[0].get(),
                           lw);
        ReferenceKernels::Layer(r.defaults.get(), r.b.get(), r.maskB.get(), additive, layered[1].get(),
                                untouched[1].get(), lw);
        ASSERT_TRUE(Agree(*layered[0], *layered[1])) << "second layer, weight " << lw << ", additive " << additive;

        // Subtract and AddDifference write into their second and third argument, so each path gets
        // a fresh clone and the inputs stay intact for the other.
        ArrayPtr subtracted[2] = {Clone(c, *r.b), Clone(c, *r.b)};
        SimdKernels::Subtract(r.a.get(), subtracted[0].get(), r.maskB.get());
        ReferenceKernels::Subtract(r.a.get(), subtracted[1].get(), r.maskB.get());
        ASSERT_TRUE(Agree(*subtracted[0], *subtracted[1])) << "subtract";

        ArrayPtr difference[2] = {Clone(c, *r.c), Clone(c, *r.c)};
        SimdKernels::AddDifference(r.b.get(), r.a.get(), difference[0].get(), r.maskA.get(), w1);
        ReferenceKernels::AddDifference(r.b.get(), r.a.get(), difference[1].get(), r.maskA.get(), w1);
        ASSERT_TRUE(Agree(*difference[0], *difference[1])) << "weighted difference";
    }
}

// An input on the far hemisphere joins the running sum's: q and -q blend to q, not to zero.
TEST(ValueArrayKernelPaths, OppositeQuaternionsJoinTheRunningHemisphere)
{
    ConstantPtr c = MakeConstant({kQuaternionType});
    // Already of unit length (0.36 + 0.64 = 1), so the completed blend can be compared with it
    // directly.
    const float4 q(0.0f, 0.6f, 0.0f, 0.8f);
    for (int path = 0; path < 2; ++path)
    {
        ArrayPtr out = MakeArray(c.get()), a = MakeArray(c.get()), b = MakeArray(c.get());
        MaskPtr defined = MakeMask(c.get(), false), all = MakeMask(c.get(), true);
        WeightPtr w = MakeWeight(c.get());
        a->m_QuaternionValues[0] = q;
        b->m_QuaternionValues[0] = float4(0.0f) - q;
        auto accumulate = path == 0 ? SimdKernels::Accumulate : ReferenceKernels::Accumulate;
        auto complete = path == 0 ? SimdKernels::Complete : ReferenceKernels::Complete;
        accumulate(out.get(), w.get(), defined.get(), a.get(), all.get(), 0.5f);
        // The sum is 0.5 * q = (0, 0.3, 0, 0.4) by now. Its dot product with -q is -0.18 - 0.32 =
        // -0.5, so the input is negated and the sum becomes q. The order matters: the first input
        // sets the hemisphere.
        accumulate(out.get(), w.get(), defined.get(), b.get(), all.get(), 0.5f);
        complete(out.get(), defined.get(), w.get(), nullptr);
        for (int l = 0; l < 4; ++l)
            EXPECT_NEAR(out->m_QuaternionValues[0].Lane(l), q.Lane(l), 1e-6f) << path << " " << l;
    }
}

// Inputs that mask every value in, onto values all defined (the usual blend after its first
// input), and one input that masks the first value of each kind out: on both paths the sums are
// exactly the plain ones, in order, also past a multiple of four values.
TEST(ValueArrayKernelPaths, FullyMaskedInputsSumExactlyInOrder)
{
    std::mt19937 rng(20261230);
    for (uint32_t n : {1u, 4u, 5u, 17u})
    {
        std::vector<uint32_t> types;
        for (uint32_t type : {kPositionType, kQuaternionType, kScaleType, kFloatType})
            types.insert(types.end(), n, type);
        ValueArrayConstant* raw = CreateValueArrayConstant(kLastType, uint32_t(types.size()), TestAllocator());
        ConstantPtr c(raw);
        uint32_t next[16] = {};
        for (size_t i = 0; i < types.size(); ++i)
            raw->m_ValueArray[i] = {uint32_t(i), types[i], next[types[i]]++};
        ArrayPtr inputs[4] = {MakeArray(raw), MakeArray(raw), MakeArray(raw), MakeArray(raw)};
        for (ArrayPtr& input : inputs)
            Fill(*input, rng, inputs[0]->m_QuaternionValues.Get());
        MaskPtr all = MakeMask(raw, true), allButFirst = MakeMask(raw, true);
        allButFirst->m_PositionValues[0] = allButFirst->m_QuaternionValues[0] = allButFirst->m_ScaleValues[0] =
            allButFirst->m_FloatValues[0] = false;
        // The partial mask comes last, so the first value of each kind has the weights 0.3 + 0.25
        // + 0.125 = 0.675 and the others 0.875. No completion follows; the raw sums are compared.
        const ValueArrayMask* masks[4] = {all.get(), all.get(), all.get(), allButFirst.get()};
        const float w[4] = {0.3f, 0.25f, 0.125f, 0.2f};

        for (int path = 0; path < 2; ++path)
        {
            SCOPED_TRACE(::testing::Message() << n << " values, path " << path);
            auto accumulate = path == 0 ? SimdKernels::Accumulate : ReferenceKernels::Accumulate;
            ArrayPtr out = MakeArray(raw);
            MaskPtr defined = MakeMask(raw, false);
            WeightPtr weights = MakeWeight(raw);
            for (int k = 0; k < 4; ++k)
                accumulate(out.get(), weights.get(), defined.get(), inputs[k].get(), masks[k], w[k]);

            for (uint32_t i = 0; i < n; ++i)
            {
                const int inputsHere = i == 0 ? 3 : 4;
                float sum = 0.0f;
                float p[4] = {}, q[4] = {}, s[4] = {}, f = 0.0f;
                for (int k = 0; k < inputsHere; ++k)
                {
                    const float4 qk = inputs[k]->m_QuaternionValues[i];
                    // The grouping of the four products decides the rounding, and with it the sign
                    // when the result is close to zero.
                    const float dot = (q[0] * qk.Lane(0) + q[1] * qk.Lane(1)) + (q[2] * qk.Lane(2) + q[3] * qk.Lane(3));
                    // signbit also catches -0.0, which a comparison with zero would miss. It
                    // matters for the first input: against a sum of +0 lanes, a quaternion with
                    // four negative lanes gives a dot product of -0.0 and is therefore negated.
                    const float sign = std::signbit(dot) ? -1.0f : 1.0f;
                    for (int l = 0; l < 4; ++l)
                    {
                        // The product is rounded before the addition. Fusing the two, or adding
                        // the inputs in another order, could change the last bit, and the checks
                        // below allow no tolerance.
                        p[l] = p[l] + w[k] * inputs[k]->m_PositionValues[i].Lane(l);
                        q[l] = q[l] + w[k] * (sign * qk.Lane(l));
                        s[l] = s[l] + w[k] * inputs[k]->m_ScaleValues[i].Lane(l);
                    }
                    f = f + w[k] * inputs[k]->m_FloatValues[i];
                    sum = sum + w[k];
                }
                for (int l = 0; l < 4; ++l)
                {
                    EXPECT_EQ(out->m_PositionValues[i].Lane(l), p[l]) << "position " << i;
                    EXPECT_EQ(out->m_QuaternionValues[i].Lane(l), q[l]) << "quaternion " << i;
                    EXPECT_EQ(out->m_ScaleValues[i].Lane(l), s[l]) << "scale " << i;
                }
                EXPECT_EQ(out->m_FloatValues[i], f) << "float " << i;
                for (const float* kind : {weights->m_PositionValues.Get(), weights->m_QuaternionValues.Get(),
                                          weights->m_ScaleValues.Get(), weights->m_FloatValues.Get()})
                    EXPECT_EQ(kind[i], sum) << "weight " << i;
            }
        }
    }
}
