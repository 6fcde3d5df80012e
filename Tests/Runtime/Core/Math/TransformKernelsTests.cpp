/*
 * Compares the strided, sprite, skinning and matrix-array kernels with results worked out one
 * vertex or matrix at a time through Matrix4x4f. The tests build packed inputs from fixed seeds or
 * literals, run a kernel, then walk the output by record size and check positions, directions and
 * the bytes that must pass through unchanged. Stray writes show up either as changed kGuard bytes
 * behind the last record or, with ExactBytes buffers that have no slack, as an address sanitizer
 * report. BlendReference supplies the expected skinning matrix.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Simd/TransformKernels.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// Fills output buffers before a kernel runs; a byte behind the last record that no longer holds
// this value was written by the kernel.
const uint8_t kGuard = 0xcd;

// Combines translation, rotation and non-uniform scale, so a kernel that dropped one of them or
// treated points and directions alike would give other numbers. The seed shifts the x translation
// and the first Euler angle: seed 0.1 gives x = 1.1 and angle 0.4.
Matrix4x4f TestMatrix(float seed)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1 + seed, -2, 3), EulerToQuaternion(Vector3f(0.3f + seed, -0.7f, 1.1f)),
             Vector3f(1.5f, 0.5f, 2.0f));
    return m;
}

// The generator is local and seeded by the caller, so the same n and seed repeat the same values
// and a failure can be reproduced.
std::vector<float> RandomFloats(size_t n, uint32_t seed)
{
    RandomGenerator r(seed);
    std::vector<float> v(n);
    for (float& f : v)
        f = r.RangeFloat(-10.0f, 10.0f);
    return v;
}

// Copies the 12 bytes out first because a record may start at an address unfit for a float load.
// EXPECT_FLOAT_EQ allows 4 units in the last place, which leaves room for a kernel that orders its
// sums differently.
void ExpectVec3(const uint8_t* record, const Vector3f& expected)
{
    float f[3];
    std::memcpy(f, record, 12);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(f[i], expected[i]);
}

Vector3f ReadVec3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, 12);
    return v;
}
} // namespace

class StridedKernel : public ::testing::TestWithParam<std::tuple<int, int, int>>
{
};

TEST_P(StridedKernel, MatchesScalarAndWritesOnlyItsRecords)
{
    const int content = std::get<0>(GetParam());
    const int extraBytes = std::get<1>(GetParam()) * 4;
    const int count = std::get<2>(GetParam());
    const int stride = 64;
    // Vertex layout: position, normal, 16 bytes of extra data at 24, tangent at 40.
    std::vector<uint8_t> input(stride * count);
    // At first the whole 64-byte stride is random, gaps included, so a kernel reading from a wrong
    // offset picks up wrong numbers rather than zeros.
    const std::vector<float> values = RandomFloats(input.size() / 4, 7);
    std::memcpy(input.data(), values.data(), input.size());
    for (int i = 0; i < count; ++i)
    {
        // These bytes sit where the layout puts extra data, but the kernel gets another pointer
        // for it. At equal positions the two patterns differ by 0x40 + 4 * i, so copying from here
        // would fail the comparison below.
        for (int b = 0; b < 16; ++b)
            input[i * stride + 24 + b] = (uint8_t)(i * 16 + b);
        const float w = i % 2 ? -1.0f : 1.0f; // mirrored tangent spaces included
        // The tangent starts at 40, so its fourth float lies at 40 + 12 = 52.
        std::memcpy(&input[i * stride + 52], &w, 4);
    }
    // Extra bytes come from their own pointer; give them 20 readable bytes via a second buffer.
    std::vector<uint8_t> extra(stride * count, 0);
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < 20; ++b)
            extra[i * stride + b] = (uint8_t)(0x40 + i * 20 + b);

    // For content 2 and 8 extra bytes this is 12 position + 12 normal + 8 extra + 16 tangent = 48.
    const int recordSize = StridedTransformOutputSize(content, extraBytes);
    std::vector<uint8_t> output(recordSize * count + 64, kGuard);
    const Matrix4x4f m = TestMatrix(0.1f);
    // The second table index counts 4-byte words, so 20 extra bytes select column 5. The tangent
    // pointer is passed for content 0 and 1 too, where the output has no tangent.
    StridedTransformKernelTable[content][extraBytes / 4](input.data(), input.data() + stride * count, extra.data(), m,
                                                         output.data(), stride, input.data() + 40);

    for (int i = 0; i < count; ++i)
    {
        const uint8_t* in = &input[i * stride];
        const uint8_t* out = &output[i * recordSize];
        ExpectVec3(out, m.MultiplyPoint3(ReadVec3(in)));
        int offset = 12;
        if (content >= 1)
        {
            ExpectVec3(out + offset, m.MultiplyVector3(ReadVec3(in + 12)));
            offset += 12;
        }
        // With extraBytes 0 memcmp compares nothing and returns 0, so no special case is needed.
        EXPECT_EQ(std::memcmp(out + offset, &extra[i * stride], extraBytes), 0);
        offset += extraBytes;
        if (content >= 2)
        {
            ExpectVec3(out + offset, m.MultiplyVector3(ReadVec3(in + 40)));
            float w;
            std::memcpy(&w, out + offset + 12, 4);
            // Compared exactly: w carries a sign and must not be touched by the matrix.
            EXPECT_EQ(w, i % 2 ? -1.0f : 1.0f);
            offset += 16;
        }
        // Ties the layout walked here to StridedTransformOutputSize; a wrong size would also shift
        // the start of each later record.
        EXPECT_EQ(offset, recordSize);
    }
    for (size_t i = recordSize * count; i < output.size(); ++i)
        ASSERT_EQ(output[i], kGuard) << "write past the last record at byte " << i;
}

// 3 contents * 6 extra sizes * 2 counts = 36 cases. A count of 5 also tests the step from record
// to record, which a count of 1 cannot.
INSTANTIATE_TEST_SUITE_P(AllMembers, StridedKernel,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(0, 1, 2, 3, 4, 5),
                                            ::testing::Values(1, 5)));

namespace
{
// A buffer of exactly `size` bytes starting `offset` bytes into its own allocation, so that a
// read or write past its end shows under the address sanitizer, and any 4-byte alignment is gone.
class ExactBytes
{
  public:
    // m_Data is computed from m_Block, so m_Block must stay declared first: members are
    // initialised in declaration order, not in the order of this list.
    ExactBytes(size_t size, size_t offset) : m_Block(new uint8_t[size + offset]), m_Data(m_Block.get() + offset) {}
    uint8_t* data() { return m_Data; }

  private:
    std::unique_ptr<uint8_t[]> m_Block;
    uint8_t* m_Data;
};
} // namespace

TEST(StridedKernel, OddStridesAndUnalignedBasesReadAndWriteOnlyTheirBytes)
{
    // Vertex: position 0, normal 12, extra 24 (up to 20 bytes), tangent 44; odd stride.
    const int stride = 61;
    const int count = 3;
    const Matrix4x4f m = TestMatrix(0.4f);
    for (int content = 0; content < 3; ++content)
        for (int extraBytes = 0; extraBytes <= 20; extraBytes += 4)
            for (size_t offset : {1, 2, 3})
            {
                // Bytes of the last vertex that the chosen kernel may read: 44 + 16 = 60 with a
                // tangent, otherwise up to the end of the extra bytes, the normal or the position.
                // Content 1 with 8 extra bytes gives 32, so inputSize is 2 * 61 + 32 = 154 and no
                // padding follows the last vertex.
                const int used = content == 2 ? 60 : extraBytes > 0 ? 24 + extraBytes : content == 1 ? 24 : 12;
                const size_t inputSize = static_cast<size_t>((count - 1) * stride + used);
                ExactBytes input(inputSize, offset);
                // Rounds up to whole floats: 154 bytes take 39 floats, of which the first 154
                // bytes are copied. From vertex 1 on the odd stride makes fields straddle two of
                // these floats, so their values can fall outside -10 to 10. Another seed could
                // produce a NaN there, which EXPECT_FLOAT_EQ never accepts.
                const std::vector<float> values = RandomFloats(inputSize / 4 + 1, 17);
                std::memcpy(input.data(), values.data(), inputSize);
                const int recordSize = StridedTransformOutputSize(content, extraBytes);
                // Shifted one byte further than the input, so that source and destination do not
                // share the same misalignment.
                ExactBytes output(static_cast<size_t>(recordSize * count), offset + 1);
                const uint8_t* begin = input.data();
                // The end pointer lies one byte into the last vertex, at 2 * 61 + 1 = 123. The
                // kernel has to go on while the current vertex starts before the end; a count
                // taken as 123 / 61 would be 2 and lose the third record.
                StridedTransformKernelTable[content][extraBytes / 4](begin, begin + (count - 1) * stride + 1,
                                                                     begin + 24, m, output.data(), stride, begin + 44);
                for (int i = 0; i < count; ++i)
                {
                    SCOPED_TRACE(::testing::Message() << "content " << content << " extra " << extraBytes << " offset "
                                                      << offset << " vertex " << i);
                    const uint8_t* in = begin + i * stride;
                    const uint8_t* out = output.data() + i * recordSize;
                    ExpectVec3(out, m.MultiplyPoint3(ReadVec3(in)));
                    int at = 12;
                    if (content >= 1)
                    {
                        ExpectVec3(out + at, m.MultiplyVector3(ReadVec3(in + 12)));
                        at += 12;
                    }
                    EXPECT_EQ(std::memcmp(out + at, in + 24, extraBytes), 0);
                    at += extraBytes;
                    if (content >= 2)
                    {
                        ExpectVec3(out + at, m.MultiplyVector3(ReadVec3(in + 44)));
                        EXPECT_EQ(std::memcmp(out + at + 12, in + 56, 4), 0);
                    }
                }
            }
}

TEST(StridedKernelSizes, RecordSizesFollowTheTable)
{
    // Each row is a base size plus the extra bytes: 12 for a position, 24 with a normal, 40 with a
    // 16-byte tangent as well.
    const int expected[3][6] = {{12, 16, 20, 24, 28, 32}, {24, 28, 32, 36, 40, 44}, {40, 44, 48, 52, 56, 60}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(StridedTransformOutputSize(r, c * 4), expected[r][c]);
}

TEST(SpriteKernels, LayoutsAndConstantNormalTangent)
{
    const float in[2][5] = {{1, 2, 3, 0.25f, 0.75f}, {-1, 0, 4, 1, 0}};
    const Matrix4x4f m = TestMatrix(0.3f);
    const uint32_t color = 0x11223344;
    struct Form
    {
        void (*fn)(const void*, const void*, const Matrix4x4f&, void*, uint32_t);
        // An offset of -1 marks a field that the form does not write, and its check is skipped.
        int size, colorOffset, normalOffset, tangentOffset;
    };
    // The sizes add up as 12 + 4 + 8 = 24, then 12 more for the normal = 36, then 16 more for the
    // tangent = 52. The normal goes in before the colour, which moves the colour from 12 to 24.
    const Form forms[] = {{&TransformSpriteVertices, 24, 12, -1, -1},
                          {&TransformSpriteVerticesWithNormal, 36, 24, 12, -1},
                          {&TransformSpriteVerticesWithNormalTangent, 52, 24, 12, 36}};
    for (const Form& f : forms)
    {
        std::vector<uint8_t> out(f.size * 2 + 32, kGuard);
        // Each input vertex is five floats, so in + 2 is the end of the array, 40 bytes on.
        f.fn(in, in + 2, m, out.data(), color);
        for (int v = 0; v < 2; ++v)
        {
            const uint8_t* rec = &out[v * f.size];
            ExpectVec3(rec, m.MultiplyPoint3(Vector3f(in[v][0], in[v][1], in[v][2])));
            uint32_t c;
            std::memcpy(&c, rec + f.colorOffset, 4);
            EXPECT_EQ(c, color);
            EXPECT_EQ(std::memcmp(rec + f.colorOffset + 4, &in[v][3], 8), 0);
            // The input has no normal or tangent, so both are expected to come from the matrix
            // alone: the negated Z axis here, the X axis with w = -1 below.
            if (f.normalOffset >= 0)
                ExpectVec3(rec + f.normalOffset, -m.GetAxisZ());
            if (f.tangentOffset >= 0)
            {
                ExpectVec3(rec + f.tangentOffset, m.GetAxisX());
                float w;
                std::memcpy(&w, rec + f.tangentOffset + 12, 4);
                EXPECT_EQ(w, -1.0f);
            }
        }
        for (size_t i = f.size * 2; i < out.size(); ++i)
            ASSERT_EQ(out[i], kGuard);
    }
}

namespace
{
// Sums the weighted bone matrices element by element and leaves the transform to the caller. n
// must be at least 1, since the first term starts the sum; with one bone of weight 1 the result is
// that bone's matrix.
Matrix4x4f BlendReference(const Matrix4x4f* bones, const float* w, const uint32_t* idx, int n)
{
    Matrix4x4f r;
    for (int i = 0; i < 16; ++i)
    {
        float v = w[0] * bones[idx[0]].m_Data[i];
        for (int k = 1; k < n; ++k)
            v = v + w[k] * bones[idx[k]].m_Data[i];
        r.m_Data[i] = v;
    }
    return r;
}
} // namespace

TEST(SkinningKernels, AllNineMatchTheBlendedMatrixTransform)
{
    Matrix4x4f bones[6];
    for (int i = 0; i < 6; ++i)
        bones[i] = TestMatrix(0.2f * i);
    const int count = 4;
    const int boneCounts[3] = {1, 2, 4};
    for (int row = 0; row < 3; ++row)
    {
        const int nb = boneCounts[row];
        // Influence records.
        std::vector<uint8_t> influences;
        std::vector<std::vector<float>> weights(count);
        std::vector<std::vector<uint32_t>> indices(count);
        RandomGenerator r(5 + row);
        for (int v = 0; v < count; ++v)
        {
            for (int k = 0; k < nb; ++k)
            {
                // The weights of several bones are not normalised and a bone may be drawn twice,
                // so the kernel has to use the records just as they are. A single bone has the
                // fixed weight 1, which is not stored.
                weights[v].push_back(nb == 1 ? 1.0f : r.NextFloat());
                indices[v].push_back(r.Next() % 6);
            }
            // A record is all weights followed by all indices: 16 bytes for two bones, 32 for
            // four. With one bone it is the 4-byte index alone.
            if (nb > 1)
            {
                const uint8_t* wb = reinterpret_cast<const uint8_t*>(weights[v].data());
                influences.insert(influences.end(), wb, wb + nb * 4);
            }
            const uint8_t* ib = reinterpret_cast<const uint8_t*>(indices[v].data());
            influences.insert(influences.end(), ib, ib + nb * 4);
        }
        for (int content = 0; content < 3; ++content)
        {
            // Gives 3, 6 or 10 floats, that is 12, 24 or 40 bytes, for the input and the output
            // vertex alike.
            const int floats = 3 + (content >= 1 ? 3 : 0) + (content >= 2 ? 4 : 0);
            std::vector<float> in = RandomFloats(floats * count, 11);
            // Float 9 is the tangent w of the first vertex. The other vertices keep random values
            // there, which must come through unchanged as well.
            if (content == 2)
                in[9] = -1.0f;
            std::vector<uint8_t> outBytes(floats * 4 * count + 32, kGuard);
            float* out = reinterpret_cast<float*>(outBytes.data());
            SkinningKernelTable[row][content](bones, in.data(), in.data() + floats * count, influences.data(), out);
            for (int v = 0; v < count; ++v)
            {
                const Matrix4x4f m = BlendReference(bones, weights[v].data(), indices[v].data(), nb);
                const float* src = &in[v * floats];
                const uint8_t* dst = outBytes.data() + v * floats * 4;
                ExpectVec3(dst, m.MultiplyPoint3(Vector3f(src[0], src[1], src[2])));
                if (content >= 1)
                    ExpectVec3(dst + 12, m.MultiplyVector3(Vector3f(src[3], src[4], src[5])));
                if (content >= 2)
                {
                    ExpectVec3(dst + 24, m.MultiplyVector3(Vector3f(src[6], src[7], src[8])));
                    EXPECT_EQ(out[v * floats + 9], src[9]);
                }
            }
            for (size_t i = floats * 4 * count; i < outBytes.size(); ++i)
                ASSERT_EQ(outBytes[i], kGuard);
        }
    }
}

TEST(SkinningKernels, UnalignedStreamsReadAndWriteOnlyTheirBytes)
{
    Matrix4x4f bones[3] = {TestMatrix(0.1f), TestMatrix(0.6f), TestMatrix(1.3f)};
    const int count = 3;
    const int boneCounts[3] = {1, 2, 4};
    for (int row = 0; row < 3; ++row)
        for (int content = 0; content < 3; ++content)
            for (size_t offset : {1, 3})
            {
                const int nb = boneCounts[row];
                const int floats = 3 + (content >= 1 ? 3 : 0) + (content >= 2 ? 4 : 0);
                const int influenceBytes = nb == 1 ? 4 : nb * 8;
                // The three streams are shifted by 1, 2, 3 or by 3, 4, 5 bytes, so no two share a
                // shift. None has spare bytes behind its last record.
                ExactBytes vertices(static_cast<size_t>(floats * 4 * count), offset);
                ExactBytes influences(static_cast<size_t>(influenceBytes * count), offset + 1);
                ExactBytes output(static_cast<size_t>(floats * 4 * count), offset + 2);
                const std::vector<float> values = RandomFloats(static_cast<size_t>(floats * count), 23);
                std::memcpy(vertices.data(), values.data(), values.size() * 4);
                std::vector<float> weights;
                std::vector<uint32_t> indices;
                for (int v = 0; v < count; ++v)
                {
                    const float w[4] = {0.5f, 0.25f, 0.125f, 0.125f};
                    // The last vertex gets {2, 0, 2, 0}, so with four bones the repeated ones have
                    // to add up: bone 2 weighs 0.5 + 0.125 = 0.625.
                    const uint32_t idx[4] = {static_cast<uint32_t>(v % 3), static_cast<uint32_t>((v + 1) % 3), 2u, 0u};
                    const float one = 1.0f;
                    uint8_t* record = influences.data() + v * influenceBytes;
                    if (nb == 1)
                        std::memcpy(record, idx, 4);
                    else
                    {
                        std::memcpy(record, w, nb * 4);
                        std::memcpy(record + nb * 4, idx, nb * 4);
                    }
                    // Mirrors the records in flat arrays for BlendReference, where vertex v starts
                    // at v * nb.
                    for (int k = 0; k < nb; ++k)
                    {
                        weights.push_back(nb == 1 ? one : w[k]);
                        indices.push_back(idx[k]);
                    }
                }
                SkinningKernelTable[row][content](bones, vertices.data(), vertices.data() + floats * 4 * count,
                                                  influences.data(), output.data());
                for (int v = 0; v < count; ++v)
                {
                    SCOPED_TRACE(::testing::Message() << "bones " << nb << " content " << content << " offset "
                                                      << offset << " vertex " << v);
                    const Matrix4x4f blended = BlendReference(bones, &weights[v * nb], &indices[v * nb], nb);
                    const uint8_t* in = vertices.data() + v * floats * 4;
                    const uint8_t* out = output.data() + v * floats * 4;
                    ExpectVec3(out, blended.MultiplyPoint3(ReadVec3(in)));
                    if (content >= 1)
                        ExpectVec3(out + 12, blended.MultiplyVector3(ReadVec3(in + 12)));
                    if (content >= 2)
                    {
                        ExpectVec3(out + 24, blended.MultiplyVector3(ReadVec3(in + 24)));
                        EXPECT_EQ(std::memcmp(out + 36, in + 36, 4), 0);
                    }
                }
            }
}

TEST(SkinningKernels, TwoBonesWithWeightsOneZeroEqualOneBone)
{
    Matrix4x4f bones[3] = {TestMatrix(0), TestMatrix(1), TestMatrix(2)};
    const float in[6] = {1, 2, 3, 0, 1, 0};
    struct TwoBone
    {
        // Must keep the layout of a two-bone influence record: weights first, then indices.
        float w[2];
        uint32_t i[2];
    } two = {{1.0f, 0.0f}, {2, 0}};
    const uint32_t one = 2;
    float a[6], b[6];
    SkinVerticesKernel<2, 1>(bones, in, in + 6, &two, a);
    SkinVerticesKernel<1, 1>(bones, in, in + 6, &one, b);
    // Exact equality is expected: 1 * x + 0 * y is x for finite values, so the blend adds no
    // rounding.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a[i], b[i]);
}

TEST(MatrixArray, MultiplyWithBase)
{
    const Matrix4x4f base = TestMatrix(0.5f);
    Matrix4x4f a[3] = {TestMatrix(1), TestMatrix(2), TestMatrix(3)};
    Matrix4x4f b[3] = {TestMatrix(4), TestMatrix(5), TestMatrix(6)};
    Matrix4x4f out[4];
    // A fourth matrix stands behind the three requested ones and must still be the identity
    // afterwards.
    out[3] = Matrix4x4f::identity;
    MultiplyMatrixArrayWithBase4x4(base, a, b, out, 3);
    for (int i = 0; i < 3; ++i)
    {
        Matrix4x4f expected = base;
        expected.Multiply(a[i]).Multiply(b[i]);
        // Tolerance 0 ties the kernel to the order base, a, b; grouping the products differently
        // could round differently.
        EXPECT_TRUE(MatricesNearlyEqual(out[i], expected, 0.0f));
    }
    EXPECT_TRUE(MatricesNearlyEqual(out[3], Matrix4x4f::identity, 0.0f));
}
