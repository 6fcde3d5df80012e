/*
 * Checks what TransformVertices writes for each vertex: the transformed position, then normal,
 * tangent, constant colour, extra bytes and zeroed texture coordinates as the offsets and flags
 * ask. The first three tests compare the output with numbers worked out by hand. The last one runs
 * a table of vertex layouts through both TransformVertices and TransformVerticesGeneral and
 * demands identical bytes. It also checks that ChooseTransformVerticesPath picks the path the
 * table names, so the comparison is known to exercise the intended routine.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/MeshData/TransformVertices.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Builds a scale on the diagonal plus a move along x. With one non-zero term per row, expected
// results can be worked out by hand.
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

// The start is a byte offset while the count is in floats, so vertex 1 of a 40-byte output begins
// at 40, not 10. Copying the bytes avoids reading floats through a byte pointer.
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
    // An output vertex is 12 bytes of position, 12 of normal and 16 of tangent, 40 in all. The
    // source has positions only: offsets of -1 mean no normal or tangent, and the two default
    // flags supply them.
    std::vector<uint8_t> out(2 * 40);
    const size_t written =
        TransformVertices(out.data(), m, 2, reinterpret_cast<const uint8_t*>(source), -1, -1, 12, nullptr, 0,
                          kTransformDefaultNormal | kTransformDefaultTangent | kTransformFlip);
    ASSERT_EQ(2u * 40u, written);
    // Position (1, 2, 3) gives 1*2+10 = 12, 2*3 = 6 and 3*4 = 12. Normal and tangent take the
    // scale but not the move, and are not normalised: the normal has length 4 and the tangent's x
    // is 2 rather than 12. The tangent's w is not scaled.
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
    // The mirror turns position x from 1 to -1. The normal's y goes through the matrix like the
    // position's, so 1 becomes 2.
    EXPECT_EQ((std::vector<float>{-1, 2, 1, 0, 2, 0}), Floats(out, 0, 6));
    TransformVertices(out.data(), m, 1, reinterpret_cast<const uint8_t*>(&v), 12, -1, 24, nullptr, 0,
                      kTransformNormalInverseTranspose);
    // The inverse transpose divides by the scale instead, so the normal's y becomes 1/2 = 0.5
    // while the position still gets 2.
    EXPECT_EQ((std::vector<float>{1, 2, 1, 0, 0.5f, 0}), Floats(out, 0, 6));
}

TEST(TransformVertices, ExtraBytesAreWholeWordsWithColourAndZeroes)
{
    const float position[3] = {0, 0, 0};
    const uint8_t extra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Matrix4x4f identity;
    identity.SetIdentity();
    // The non-zero fill makes a written zero distinguishable from an untouched byte.
    std::vector<uint8_t> out(64, 0xAB);
    // The constant colour travels in the upper 32 bits of the flags. The cast must come before the
    // shift, because shifting a 32-bit value by 32 is undefined.
    const uint64_t flags = kTransformConstantColor | kTransformZeroTexCoord | (static_cast<uint64_t>(0x11223344) << 32);
    // The layout argument packs two numbers: the extra byte count (6) in the upper half and the
    // extra stride (8) in the lower. Output order is position at 0, colour at 12, one extra word
    // at 16 and zeroes from 20 to 27.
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

TEST(TransformVertices, FastPathsWriteTheGeneralRoutinesBytes)
{
    struct Case
    {
        const char* name;
        int normalOffset, tangentOffset, stride;
        // Counted from the start of the source vertex, so here the extra bytes always come from
        // the vertex buffer itself.
        int extraOffset; // -1: no extra source
        uint32_t extraStride, extraBytes;
        uint32_t flags;
        TransformVerticesPath path;
    };
    const uint32_t packed = kTransformConstantColor | kTransformFlip;
    // Neighbouring rows differ in little, to pin down where a path stops applying. For instance,
    // 23 extra bytes still take the strided path and copy five words, 20 bytes, while 24 go to the
    // general one.
    const Case cases[] = {
        {"position", -1, -1, 12, -1, 0, 0, 0, kTransformPathStrided},
        {"position, normal", 12, -1, 24, -1, 0, 0, 0, kTransformPathStrided},
        {"position, normal, tangent", 12, 24, 40, -1, 0, 0, 0, kTransformPathStrided},
        {"position, normal, uv", 12, -1, 32, 24, 32, 8, 0, kTransformPathStrided},
        {"position, 23 extra bytes", -1, -1, 36, 12, 36, 23, 0, kTransformPathStrided},
        {"normal, colour and uv, tangent", 12, 36, 52, 24, 52, 12, 0, kTransformPathStrided},
        {"tangent without normal", -1, 12, 28, -1, 0, 0, 0, kTransformPathGeneral},
        {"normal not after the position", 16, -1, 28, -1, 0, 0, 0, kTransformPathGeneral},
        {"extra bytes in another stream", 12, -1, 24, 0, 8, 8, 0, kTransformPathGeneral},
        {"24 extra bytes", -1, -1, 36, 12, 36, 24, 0, kTransformPathGeneral},
        {"default normal", -1, -1, 12, -1, 0, 0, kTransformDefaultNormal, kTransformPathGeneral},
        {"20-byte vertex", -1, -1, 20, 12, 20, 8, packed, kTransformPathPacked20},
        {"20-byte vertex, default normal", -1, -1, 20, 12, 20, 11, packed | kTransformDefaultNormal,
         kTransformPathPacked20},
        {"20-byte vertex, default normal and tangent", -1, -1, 20, 12, 20, 8,
         packed | kTransformDefaultNormal | kTransformDefaultTangent, kTransformPathPacked20},
        {"20-byte vertex, tangent without normal", -1, -1, 20, 12, 20, 8, packed | kTransformDefaultTangent,
         kTransformPathGeneral},
        {"20-byte vertex, inverse transpose", -1, -1, 20, 12, 20, 8,
         packed | kTransformDefaultNormal | kTransformNormalInverseTranspose, kTransformPathGeneral},
        {"20-byte vertex, mirrored", -1, -1, 20, 12, 20, 8, packed | kTransformMirrorY, kTransformPathGeneral},
        {"20-byte vertex, no flip", -1, -1, 20, 12, 20, 8, kTransformConstantColor, kTransformPathGeneral},
        {"20-byte vertex, zero texture coordinates", -1, -1, 20, 12, 20, 8, packed | kTransformZeroTexCoord,
         kTransformPathGeneral},
    };
    Matrix4x4f m;
    // The upper 3x3 has no zeroes and is not symmetric, so mixing up rows and columns or dropping
    // a term changes the result.
    const float values[16] = {0.8f, 0.3f, -0.5f, 0, -0.2f, 1.7f, 0.1f, 0, 0.4f, -0.6f, 2.3f, 0, 5.5f, -3.25f, 7.0f, 1};
    std::memcpy(m.m_Data, values, sizeof(values));
    // The colour is passed in every case, even where kTransformConstantColor is not set, so it
    // must not affect the path or the output there.
    const uint64_t colour = static_cast<uint64_t>(0xA1B2C3D4u) << 32;
    for (const Case& c : cases)
    {
        // One vertex, and two counts that are not multiples of 4, reach the start and the
        // leftovers of any loop that takes several vertices at a time.
        for (int count : {1, 7, 33})
        {
            for (size_t misalign : {0, 1, 3})
            {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " vertices, offset " +
                             std::to_string(misalign));
                // The 64 bytes behind the last vertex keep a load wider than the vertex inside the
                // buffer.
                std::vector<uint8_t> storage(misalign + static_cast<size_t>(c.stride) * count + 64);
                for (size_t i = 0; i < storage.size(); i += 4)
                {
                    const float f = static_cast<float>(static_cast<int>(i % 97) - 48) * 0.37f;
                    // The size is a multiple of 4 plus the misalignment, so the last copy may have
                    // only 1 or 3 bytes of room.
                    std::memcpy(&storage[i], &f, std::min<size_t>(4, storage.size() - i));
                }
                const uint8_t* source = storage.data() + misalign;
                const uint8_t* extra = c.extraOffset >= 0 ? source + c.extraOffset : nullptr;
                const uint64_t layout = (static_cast<uint64_t>(c.extraBytes) << 32) | c.extraStride;
                const uint64_t flags = c.flags | colour;
                // Without this check, a case that fell back to the general routine would compare
                // that routine with itself and still pass.
                EXPECT_EQ(c.path, ChooseTransformVerticesPath(source, c.normalOffset, c.tangentOffset, c.stride, extra,
                                                              layout, flags));
                // The largest vertex the table produces is 52 bytes (position, normal, tangent and
                // 12 more), so 80 per vertex leaves slack. Both buffers start with the same fill,
                // so comparing them whole also catches stray writes before the first vertex and
                // after the last.
                std::vector<uint8_t> fast(static_cast<size_t>(count) * 80 + 16, 0xCD);
                std::vector<uint8_t> general(fast.size(), 0xCD);
                const size_t fastBytes = TransformVertices(fast.data() + misalign, m, count, source, c.normalOffset,
                                                           c.tangentOffset, c.stride, extra, layout, flags);
                const size_t generalBytes =
                    TransformVerticesGeneral(general.data() + misalign, m, count, source, c.normalOffset,
                                             c.tangentOffset, c.stride, extra, layout, flags);
                ASSERT_EQ(generalBytes, fastBytes);
                EXPECT_EQ(general, fast) << "same bytes, nothing written past the last vertex";
            }
        }
    }
}
