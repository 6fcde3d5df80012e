// The line ribbon builder: vertex counts, sides and texture coordinates, miters and corners, the
// degenerate segments, and the fast trigonometry against the C library's.
#include "Runtime/Rendering/LineGeometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

struct Built
{
    std::vector<LineVertex> vertices;
    uint32_t written = 0;
};

Built Build(const LineParameters& p, const std::vector<Vector3f>& points, bool loop, bool reference = false)
{
    Built b;
    const uint64_t expected = LineVertexCount(points.size(), loop, p.numCornerVertices, p.numCapVertices);
    b.vertices.resize(static_cast<size_t>(expected) + 4);
    const Matrix4x4f id = Identity();
    b.written = reference ? BuildLineGeometryReference(b.vertices.data(), p, id, id, points.data(),
                                                       static_cast<uint32_t>(points.size()), loop)
                          : BuildLineGeometry(b.vertices.data(), p, id, id, points.data(),
                                              static_cast<uint32_t>(points.size()), loop);
    b.vertices.resize(b.written);
    return b;
}

// A line lying in the XY plane (alignment 1) so that perpendiculars do not depend on a camera.
LineParameters Flat(int corners = 0, int caps = 0)
{
    LineParameters p(kMemTempAlloc);
    p.alignment = 1;
    p.numCornerVertices = corners;
    p.numCapVertices = caps;
    return p;
}

bool Finite(const LineVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.u) && std::isfinite(v.v);
}
} // namespace

TEST(LineGeometry, EveryShapeWritesExactlyItsVertexCount)
{
    EXPECT_EQ(LineVertexCount(3, true, 2, 0), 20u);
    EXPECT_EQ(LineVertexCount(4, false, 0, 3), 28u);
    EXPECT_EQ(LineVertexCount(2, false, 0, 0), 4u);
    EXPECT_EQ(LineVertexCount(1, false, 0, 0), 0u);
    // 64-bit: an overlong line's count does not wrap.
    EXPECT_EQ(LineVertexCount(uint64_t(1) << 31, false, 90, 0),
              2 * (uint64_t(1) << 31) + 180 * ((uint64_t(1) << 31) - 2));
    const std::vector<Vector3f> square = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0),
                                          Vector3f(0, 2, 0)};
    const struct
    {
        size_t points;
        bool loop;
        int corners, caps;
    } cases[] = {{2, false, 0, 0}, {2, false, 3, 2}, {3, false, 1, 0}, {3, true, 2, 0},   {4, false, 0, 3},
                 {5, true, 4, 4},  {5, false, 4, 4}, {4, true, 0, 0},  {5, false, 90, 90}};
    for (const auto& c : cases)
    {
        const std::vector<Vector3f> points(square.begin(), square.begin() + static_cast<long>(c.points));
        const LineParameters p = Flat(c.corners, c.caps);
        for (bool reference : {false, true})
        {
            const Built b = Build(p, points, c.loop, reference);
            EXPECT_EQ(b.written, LineVertexCount(c.points, c.loop, c.corners, c.caps))
                << c.points << " " << c.loop << " " << c.corners << " " << c.caps;
            for (const LineVertex& v : b.vertices)
                EXPECT_TRUE(Finite(v));
        }
    }
    // Below two points nothing is written.
    const Built one = Build(Flat(), {Vector3f(0, 0, 0)}, false);
    EXPECT_EQ(one.written, 0u);
}

TEST(LineGeometry, TwoPointsMakeAQuadWithVOneOnTheMinusNormalSide)
{
    LineParameters p = Flat();
    p.widthMultiplier = 2.0f;
    const Built b = Build(p, {Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, false);
    ASSERT_EQ(b.written, 4u);
    // The perpendicular of (-1, 0) is (0, 1): v = 1 at -nrm, v = 0 at +nrm.
    const float expected[4][4] = {{0, -1, 1, 0}, {0, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 0, 1}}; // x, y, v, u
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(b.vertices[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(b.vertices[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(b.vertices[i].v, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(b.vertices[i].u, expected[i][3]) << i;
        EXPECT_EQ(b.vertices[i].color, 0xFFFFFFFFu);
    }
}

TEST(LineGeometry, TextureModesGiveDistanceOrSegmentCoordinates)
{
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(6, 0, 0), Vector3f(8, 0, 0),
                                          Vector3f(10, 0, 0)};
    const struct
    {
        int mode;
        float u[5];
    } cases[] = {{0, {0.0f, 0.2f, 0.6f, 0.8f, 1.0f}},
                 {1, {0.0f, 2.0f, 6.0f, 8.0f, 10.0f}},
                 {2, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
                 {3, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}}};
    for (const auto& c : cases)
    {
        LineParameters p = Flat();
        p.textureMode = c.mode;
        const Built b = Build(p, points, false);
        ASSERT_EQ(b.written, 10u);
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(b.vertices[2 * k].u, c.u[k], 1e-5f) << c.mode << " point " << k;
    }
}

TEST(LineGeometry, MitersFollowTheJointAndStayWithinFourHalfWidths)
{
    // Collinear: the middle pair sits on the plain perpendicular.
    const Built straight = Build(Flat(), {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)}, false);
    ASSERT_EQ(straight.written, 6u);
    EXPECT_FLOAT_EQ(straight.vertices[2].x, 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(straight.vertices[2].y), 0.5f);
    // A hairpin-like sharp turn: every vertex of the joint within 4 half-widths of the point.
    LineParameters p = Flat();
    p.widthMultiplier = 0.1f;
    const Built sharp = Build(p, {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(0, 0.3f, 0)}, false);
    ASSERT_EQ(sharp.written, 6u);
    for (int i = 2; i < 4; ++i)
    {
        const float dx = sharp.vertices[i].x - 10.0f, dy = sharp.vertices[i].y;
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), 4.0f * 0.05f + 1e-5f) << i;
    }
    // A right angle: the miter reaches the corner of the two offset edges (length sqrt 2 half-widths).
    const Built corner = Build(Flat(), {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(10, 10, 0)}, false);
    const float dx = corner.vertices[2].x - 10.0f, dy = corner.vertices[2].y;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 0.5f * std::sqrt(2.0f), 1e-4f);
}

TEST(LineGeometry, DegenerateSegmentsBorrowADirectionAndNeverGiveNaN)
{
    // Two equal points in a row take the next segment's direction.
    const Built repeated = Build(Flat(), {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, false);
    ASSERT_EQ(repeated.written, 6u);
    for (const LineVertex& v : repeated.vertices)
    {
        EXPECT_TRUE(Finite(v));
        EXPECT_FLOAT_EQ(std::fabs(v.y), 0.5f);
    }
    // All points equal: the default direction.
    const Built same = Build(Flat(2, 2), {Vector3f(1, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 1, 0)}, false);
    for (const LineVertex& v : same.vertices)
        EXPECT_TRUE(Finite(v));
    // Camera-facing, along the viewing direction through the origin's axis: no perpendicular exists
    // for the first segment, so the fallback (0, 1) is used and nothing is NaN.
    LineParameters facing(kMemTempAlloc);
    facing.numCornerVertices = 3;
    const Built parallel =
        Build(facing, {Vector3f(0.01f, 0.01f, 1), Vector3f(0.02f, 0.02f, 2), Vector3f(1, 0, 3)}, false);
    EXPECT_EQ(parallel.written, LineVertexCount(3, false, 3, 0));
    for (const LineVertex& v : parallel.vertices)
        EXPECT_TRUE(Finite(v));
}

TEST(LineGeometry, RoundedShapesMatchTheLibraryTrigonometry)
{
    LineParameters p = Flat(5, 4);
    p.textureMode = 1;
    Gradient::ColorKey keys[2] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    p.colorGradient.SetColorKeys(keys, 2);
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(3, 1, 0), Vector3f(4, 4, 0), Vector3f(1, 6, 0),
                                          Vector3f(-2, 3, 0)};
    for (bool loop : {false, true})
    {
        const Built fast = Build(p, points, loop);
        const Built reference = Build(p, points, loop, true);
        ASSERT_EQ(fast.written, reference.written);
        for (size_t i = 0; i < fast.vertices.size(); ++i)
        {
            EXPECT_NEAR(fast.vertices[i].x, reference.vertices[i].x, 1e-4f) << i;
            EXPECT_NEAR(fast.vertices[i].y, reference.vertices[i].y, 1e-4f) << i;
            EXPECT_EQ(fast.vertices[i].color, reference.vertices[i].color) << i;
            EXPECT_EQ(fast.vertices[i].v, reference.vertices[i].v) << i;
        }
    }
    for (float y = -3.0f; y <= 3.0f; y += 0.37f)
        for (float x = -3.0f; x <= 3.0f; x += 0.41f)
            EXPECT_NEAR(FastAtan2(y, x), std::atan2(y, x), 2e-6f) << x << " " << y;
    EXPECT_NEAR(FastAtan2(0.0f, -1.0f), std::atan2(0.0f, -1.0f), 2e-6f);
    for (float a = -7.0f; a <= 7.0f; a += 0.013f)
    {
        float s, c;
        FastSinCos(a, s, c);
        EXPECT_NEAR(s, std::sin(a), 2e-6f) << a;
        EXPECT_NEAR(c, std::cos(a), 2e-6f) << a;
    }
}

TEST(LineGeometry, ANegativeWidthSwapsTheCornerSides)
{
    LineParameters p = Flat(2, 0);
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(4, 4, 0)};
    const Built positive = Build(p, points, false);
    p.widthMultiplier = -1.0f;
    const Built negative = Build(p, points, false);
    ASSERT_EQ(positive.written, negative.written);
    // The corner's pairs keep v = 1 first; with the sign flipped, the inner point moves to the other side.
    EXPECT_EQ(negative.vertices[2].v, 1.0f);
    EXPECT_NEAR(negative.vertices[3].x, 8.0f - positive.vertices[3].x, 1e-4f);
}
