/*
 * Checks WeldVertices, which merges equal positions in place, points the indices at the surviving
 * vertices and fills remap with one entry per original vertex. Its result is true when vertices
 * were merged and false for an empty mesh, a mesh without duplicates or one above the size limit.
 */
#include "Runtime/Core/Math/Geometry/VertexWelding.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// ---- vertex welding -------------------------------------------------------------------------------
TEST(VertexWelding, CubeOf24WeldsTo8)
{
    dynamic_array<Vector3f> v;
    dynamic_array<uint16_t> idx;
    // Six faces of four corners each.
    const int faces[6][4][3] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
    };
    for (int f = 0; f < 6; ++f)
    {
        for (int c = 0; c < 4; ++c)
            v.push_back(Vector3f(float(faces[f][c][0]), float(faces[f][c][1]), float(faces[f][c][2])));
        // Splits the face into triangles 0-1-2 and 0-2-3; the last face uses vertices 20 to 23.
        for (int k : {0, 1, 2, 0, 2, 3})
            idx.push_back(uint16_t(f * 4 + k));
    }
    // Both arrays are changed in place, so the comparison below needs copies from before.
    std::vector<Vector3f> before(v.begin(), v.end());
    std::vector<uint16_t> beforeIdx(idx.begin(), idx.end());
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertices(v, idx, remap));
    EXPECT_EQ(v.size(), 8u);
    ASSERT_EQ(remap.size(), 24u);
    for (size_t i = 0; i < idx.size(); ++i)
    {
        ASSERT_LT(idx[i], 8);
        const Vector3f& p = v[idx[i]];
        const Vector3f& q = before[beforeIdx[i]];
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << "index " << i << " keeps its position";
    }
}

TEST(VertexWelding, ZerosNaNsEmptyAndOversizedMeshes)
{
    dynamic_array<Vector3f> v;
    dynamic_array<uint16_t> idx, remap;
    EXPECT_FALSE(WeldVertices(v, idx, remap)) << "empty";

    v.push_back(Vector3f(0.0f, 1.0f, 2.0f));
    // -0 and +0 compare equal but differ in their bits, so a weld that compared raw bytes would
    // keep both.
    v.push_back(Vector3f(-0.0f, 1.0f, 2.0f));
    idx.push_back(1);
    EXPECT_TRUE(WeldVertices(v, idx, remap)) << "+0 and -0 merge";
    EXPECT_EQ(v.size(), 1u);
    EXPECT_EQ(idx[0], 0);

    dynamic_array<Vector3f> nan;
    nan.push_back(Vector3f(std::nanf(""), 0, 0));
    nan.push_back(Vector3f(std::nanf(""), 0, 0));
    dynamic_array<uint16_t> nanIdx;
    // A NaN is unequal even to itself, so nothing merges. remap is still filled, with each vertex
    // mapped to itself.
    EXPECT_FALSE(WeldVertices(nan, nanIdx, remap)) << "NaN never merges";
    EXPECT_EQ(nan.size(), 2u);
    EXPECT_EQ(remap[0], 0);
    EXPECT_EQ(remap[1], 1);

    dynamic_array<Vector3f> big;
    // All positions are equal, so without the limit they would shrink to one vertex. A 16-bit
    // index reaches 65,536 vertices, 0 to 65535.
    big.resize_initialized(kMaxWeldVertices + 1, Vector3f(1, 1, 1));
    dynamic_array<uint16_t> bigIdx;
    bigIdx.push_back(0);
    bigIdx.push_back(65535);
    EXPECT_FALSE(WeldVertices(big, bigIdx, remap)) << "over 65,536 vertices is refused";
    EXPECT_EQ(big.size(), kMaxWeldVertices + 1) << "and left unchanged";
    EXPECT_EQ(bigIdx[1], 65535);
}
} // namespace
