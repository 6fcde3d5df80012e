/*
 * Runs the vertex transform on one or two hand-made vertices and compares the output bytes with
 * values worked out by hand. The cases cover attributes missing from the source, mirroring against
 * the inverse transpose, and the extra bytes copied behind the position. Expected floats are
 * exact, as the inputs are small numbers that floats represent without rounding.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/TransformVertices.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// The translation goes into column 3 of row 0, so x becomes sx * x + tx.
Matrix4x4f ScaleTranslate(float sx, float sy, float sz, float tx)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = sx;
    m.Get(1, 1) = sy;
    m.Get(2, 2) = sz;
    m.Get(0, 3) = tx;
    return m;
}

// `first` is a byte offset while `count` is in floats; the copy avoids reading floats through a
// byte pointer.
std::vector<float> Floats(const std::vector<uint8_t>& bytes, size_t first, size_t count)
{
    std::vector<float> out(count);
    std::memcpy(out.data(), bytes.data() + first, count * 4);
    return out;
}
} // namespace

TEST(TransformVertices, DefaultNormalAndTangentFlipped)
{
    const float source[2][3] = {{1, 2, 3}, {4, 5, 6}};
    const Matrix4x4f m = ScaleTranslate(2, 3, 4, 10);
    // 40 bytes a vertex: position 12, normal 12, tangent 16.
    std::vector<uint8_t> out(2 * 40);
    // An offset of -1 says that the source has no such attribute, so the flags supply defaults.
    const size_t written =
        TransformVertices(out.data(), m, 2, reinterpret_cast<const uint8_t*>(source), -1, -1, 12, nullptr, 0,
                          kTransformDefaultNormal | kTransformDefaultTangent | kTransformFlip);
    ASSERT_EQ(2u * 40u, written);
    // x is 1 * 2 + 10 = 12. The normal takes the z scale 4 and the tangent the x scale 2, without
    // normalising.
    EXPECT_EQ((std::vector<float>{12, 6, 12, 0, 0, -4, 2, 0, 0, -1}), Floats(out, 0, 10));
    EXPECT_EQ((std::vector<float>{18, 15, 24}), Floats(out, 40, 3));
}

TEST(TransformVertices, MirrorLeavesNormalsAndInverseTransposeScalesThem)
{
    struct Vertex
    {
        float p[3];
        float n[3];
    } v = {{1, 1, 1}, {0, 1, 0}};
    const Matrix4x4f m = ScaleTranslate(1, 2, 1, 0);
    std::vector<uint8_t> out(24);
    TransformVertices(out.data(), m, 1, reinterpret_cast<const uint8_t*>(&v), 12, -1, 24, nullptr, 0,
                      kTransformMirrorX);
    // Mirroring negates the position's x; the normal's y is doubled by the matrix.
    EXPECT_EQ((std::vector<float>{-1, 2, 1, 0, 2, 0}), Floats(out, 0, 6));
    TransformVertices(out.data(), m, 1, reinterpret_cast<const uint8_t*>(&v), 12, -1, 24, nullptr, 0,
                      kTransformNormalInverseTranspose);
    // The inverse transpose divides by the scale instead: 1 / 2 = 0.5.
    EXPECT_EQ((std::vector<float>{1, 2, 1, 0, 0.5f, 0}), Floats(out, 0, 6));
}

TEST(TransformVertices, ExtraBytesAreWholeWordsWithColourAndZeroes)
{
    const float position[3] = {0, 0, 0};
    const uint8_t extra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Matrix4x4f identity;
    identity.SetIdentity();
    // The filler shows where writing stops.
    std::vector<uint8_t> out(64, 0xAB);
    // The upper 32 bits of the flags carry the colour.
    const uint64_t flags = kTransformConstantColor | kTransformZeroTexCoord | (static_cast<uint64_t>(0x11223344) << 32);
    // The size argument packs 6 extra bytes in its upper half and their stride of 8 in the lower.
    const size_t written = TransformVertices(out.data(), identity, 1, reinterpret_cast<const uint8_t*>(position), -1,
                                             -1, 12, extra, (static_cast<uint64_t>(6) << 32) | 8, flags);
    ASSERT_EQ(12u + 4u + 4u + 8u, written); // 6 extra bytes copy one word
    uint32_t color;
    std::memcpy(&color, out.data() + 12, 4);
    EXPECT_EQ(0x11223344u, color);
    EXPECT_EQ(0, std::memcmp(out.data() + 16, extra, 4));
    for (size_t i = 20; i < 28; ++i)
        EXPECT_EQ(0, out[i]);
    EXPECT_EQ(0xAB, out[28]);
}
