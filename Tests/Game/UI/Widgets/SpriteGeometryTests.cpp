// The sprite drawing modes as plain geometry: quads, slices, tiles and the partial fills.
#include "Game/UI/Widgets/SpriteGeometry.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
using namespace Game::SpriteGeometry;
using Game::FillDirection;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;

// A 16 x 16 frame with 4-pixel borders in a 64 x 64 texture, as texture coordinates.
const Rect kOuterUV{0.0f, 0.75f, 0.25f, 0.25f};
const Rect kInnerUV{0.0625f, 0.8125f, 0.125f, 0.125f};

SlicedFrame Frame(float width, float height)
{
    SlicedFrame f;
    f.outerUV = kOuterUV;
    f.innerUV = kInnerUV;
    f.haveTexture = true;
    f.textureWidth = f.textureHeight = 64.0f;
    f.scaleX = width;
    f.scaleY = height;
    return f;
}

// Whether the point lies strictly inside one of the quads (quads may be triangles with a repeated corner).
bool Covered(const Quads& q, float x, float y)
{
    for (size_t base = 0; base + 4 <= q.positions.size(); base += 4)
    {
        int positive = 0, negative = 0;
        for (size_t k = 0; k < 4; ++k)
        {
            const auto& a = q.positions[base + k];
            const auto& b = q.positions[base + (k + 1) % 4];
            if (std::fabs(b.x - a.x) + std::fabs(b.y - a.y) < 1e-6f)
                continue;
            const float c = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            (c > 1e-6f ? positive : (c < -1e-6f ? negative : positive)) += 1;
        }
        if (positive == 0 || negative == 0)
            return true;
    }
    return false;
}

TEST(SpriteGeometryTest, SimpleQuadAndRotatedEntry)
{
    Quads q;
    AddSimple(q, Rect{0.1f, 0.2f, 0.3f, 0.4f}, false);
    ASSERT_EQ(q.positions.size(), 4u);
    const Vector2 a{0.1f, 0.2f}, b{0.4f, 0.6f};
    const float xs[4] = {1, 1, 0, 0}, ys[4] = {0, -1, -1, 0};
    const Vector2 plain[4] = {{b.x, b.y}, {b.x, a.y}, {a.x, a.y}, {a.x, b.y}};
    const Vector2 turned[4] = {{b.x, a.y}, {a.x, a.y}, {a.x, b.y}, {b.x, b.y}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(q.positions[k].x, xs[k]);
        EXPECT_EQ(q.positions[k].y, ys[k]);
        EXPECT_FLOAT_EQ(q.uvs[k].x, plain[k].x);
        EXPECT_FLOAT_EQ(q.uvs[k].y, plain[k].y);
    }
    q.Clear();
    AddSimple(q, Rect{0.1f, 0.2f, 0.3f, 0.4f}, true);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(q.uvs[k].x, turned[k].x) << k;
        EXPECT_FLOAT_EQ(q.uvs[k].y, turned[k].y) << k;
    }
}

TEST(SpriteGeometryTest, SlicedCellsAndBorders)
{
    // Equal inner and outer: one quad.
    SlicedFrame same = Frame(100, 40);
    same.innerUV = same.outerUV;
    Quads q;
    AddSliced(q, same);
    EXPECT_EQ(q.positions.size(), 4u);
    q.Clear();
    SlicedFrame f = Frame(100, 40);
    AddSliced(q, f);
    EXPECT_EQ(q.positions.size(), 36u);
    // 4-pixel bands on 100 x 40: the stops at 0.04 and 0.96 across, 0.1 and 0.9 down.
    EXPECT_FLOAT_EQ(q.positions[0].x, 0.04f);
    EXPECT_FLOAT_EQ(q.positions[1].y, -0.1f);
    EXPECT_FLOAT_EQ(q.positions[12].x, 0.96f);
    EXPECT_FLOAT_EQ(q.positions[8].y, -0.9f);
    q.Clear();
    f.fillCenter = false;
    AddSliced(q, f);
    EXPECT_EQ(q.positions.size(), 32u);
    EXPECT_FALSE(Covered(q, 0.5f, -0.5f));
    EXPECT_TRUE(Covered(q, 0.02f, -0.5f));
    // Without a texture the cells keep the starting stops and zero texture coordinates.
    q.Clear();
    SlicedFrame bare = Frame(100, 40);
    bare.haveTexture = false;
    AddSliced(q, bare);
    ASSERT_EQ(q.positions.size(), 36u);
    for (const Vector2& uv : q.uvs)
        EXPECT_TRUE(uv.x == 0.0f && uv.y == 0.0f);
}

TEST(SpriteGeometryTest, SlicedNarrowerThanItsBordersKeepsThemWhole)
{
    // 6 pixels wide: both 4-pixel borders stay whole, so the frame reaches to 8 / 6.
    SlicedFrame f = Frame(6, 40);
    Quads q;
    AddSliced(q, f);
    float minX = 10, maxX = -10;
    for (const auto& p : q.positions)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_FLOAT_EQ(minX, 0.0f);
    EXPECT_FLOAT_EQ(maxX, 8.0f / 6.0f);
    // A right-hand pivot keeps the right edge at 1 and shifts the frame left.
    for (Pivot pivot : {Pivot::TopRight, Pivot::Right, Pivot::BottomRight})
    {
        f.pivot = pivot;
        q.Clear();
        AddSliced(q, f);
        minX = 10, maxX = -10;
        for (const auto& p : q.positions)
        {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
        }
        EXPECT_FLOAT_EQ(maxX, 1.0f);
        EXPECT_FLOAT_EQ(minX, 1.0f - 8.0f / 6.0f);
    }
}

TEST(SpriteGeometryTest, TiledColumnsCutAtTheEdge)
{
    // Inner 8 x 8 texels of a 64 x 64 texture, tiles 0.4 wide and 0.5 high.
    const Rect inner{8.0f, 8.0f, 8.0f, 8.0f};
    bool small = true;
    const Vector2 tile = TileSize(inner, 20.0f, 16.0f, 1.0f, small);
    EXPECT_FALSE(small);
    EXPECT_FLOAT_EQ(tile.x, 0.4f);
    EXPECT_FLOAT_EQ(tile.y, 0.5f);
    Quads q;
    AddTiled(q, inner, 64.0f, 64.0f, tile);
    ASSERT_EQ(q.positions.size(), 3u * 2u * 4u);
    // The third column of the first row: from 0.8 to the edge, its texture cut to half the tile.
    const size_t last = 2 * 4;
    EXPECT_FLOAT_EQ(q.positions[last].x, 1.0f);
    EXPECT_FLOAT_EQ(q.positions[last + 2].x, 0.8f);
    EXPECT_NEAR(q.uvs[last].x, 8.0f / 64.0f + 0.5f * 8.0f / 64.0f, 1e-6f);
    EXPECT_FLOAT_EQ(q.uvs[last + 2].x, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(q.uvs[last].y, 1.0f - 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(q.uvs[last + 1].y, 1.0f - 16.0f / 64.0f);
    // A tile far below a hundredth, or a zero scale's infinity turned NaN, is floored at 0.01.
    for (float scale : {100000.0f, NAN})
    {
        small = false;
        const Vector2 tiny = TileSize(inner, scale, 16.0f, 1.0f, small);
        EXPECT_TRUE(small);
        EXPECT_EQ(tiny.x, 0.01f);
        EXPECT_EQ(tiny.y, 0.01f);
    }
    q.Clear();
    AddTiled(q, inner, 64.0f, 64.0f, Vector2{0.01f, 0.01f});
    EXPECT_LE(q.positions.size(), 101u * 101u * 4u);
}

TEST(SpriteGeometryTest, LinearFills)
{
    struct Case
    {
        FillDirection direction;
        bool invert;
        float inside[2], outside[2];
    } const cases[] = {
        {FillDirection::Horizontal, false, {0.25f, -0.5f}, {0.75f, -0.5f}},
        {FillDirection::Horizontal, true, {0.75f, -0.5f}, {0.25f, -0.5f}},
        {FillDirection::Vertical, false, {0.5f, -0.75f}, {0.5f, -0.25f}},
        {FillDirection::Vertical, true, {0.5f, -0.25f}, {0.5f, -0.75f}},
    };
    for (const Case& c : cases)
    {
        Quads q;
        AddPartial(q, Rect{0.0f, 0.0f, 1.0f, 1.0f}, c.direction, 0.5f, c.invert);
        ASSERT_EQ(q.positions.size(), 4u);
        EXPECT_TRUE(Covered(q, c.inside[0], c.inside[1])) << static_cast<int>(c.direction) << c.invert;
        EXPECT_FALSE(Covered(q, c.outside[0], c.outside[1])) << static_cast<int>(c.direction) << c.invert;
    }
    // Horizontal half: the texture's left half, right half inverted.
    Quads q;
    AddPartial(q, Rect{0.2f, 0.0f, 0.4f, 1.0f}, FillDirection::Horizontal, 0.5f, false);
    EXPECT_FLOAT_EQ(q.uvs[0].x, 0.4f);
    EXPECT_FLOAT_EQ(q.uvs[2].x, 0.2f);
}

TEST(SpriteGeometryTest, RadialFillEnds)
{
    const Rect uv{0.0f, 0.0f, 1.0f, 1.0f};
    for (FillDirection d : {FillDirection::Radial90, FillDirection::Radial180, FillDirection::Radial360})
        for (bool invert : {false, true})
        {
            Quads q;
            AddPartial(q, uv, d, 0.0f, invert);
            EXPECT_TRUE(q.positions.empty()) << static_cast<int>(d);
            q.Clear();
            AddPartial(q, uv, d, NAN, invert);
            EXPECT_TRUE(q.positions.empty()) << static_cast<int>(d);
        }
    // Radial 90 at 1, not inverted: the full quad, unchanged.
    Quads full, simple;
    AddPartial(full, uv, FillDirection::Radial90, 1.0f, false);
    AddPartial(simple, uv, FillDirection::Horizontal, 1.0f, false);
    ASSERT_EQ(full.positions.size(), 4u);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(full.positions[k].x, simple.positions[k].x);
        EXPECT_EQ(full.positions[k].y, simple.positions[k].y);
        EXPECT_EQ(full.uvs[k].x, simple.uvs[k].x);
    }
    EXPECT_EQ(ClampFill(1.5f), 1.0f);
    EXPECT_EQ(ClampFill(-2.0f), 0.0f);
    EXPECT_EQ(ClampFill(NAN), 0.0f);
}

// The angle of a point about the sprite's centre, clockwise from twelve o'clock, in turns.
float TurnsClockwise(float x, float y)
{
    const float turns = std::atan2(x - 0.5f, y + 0.5f) / (2.0f * 3.14159265f);
    return turns < 0.0f ? turns + 1.0f : turns;
}

TEST(SpriteGeometryTest, Radial360SweepsClockwiseFromTwelve)
{
    // Fill 0.25 shows exactly the top-right quadrant (inverted: the top-left one).
    Quads q;
    AddPartial(q, Rect{0.0f, 0.0f, 1.0f, 1.0f}, FillDirection::Radial360, 0.25f, false);
    EXPECT_EQ(q.positions.size(), 4u);
    EXPECT_TRUE(Covered(q, 0.6f, -0.1f) && Covered(q, 0.9f, -0.4f));
    EXPECT_FALSE(Covered(q, 0.4f, -0.1f) || Covered(q, 0.6f, -0.6f) || Covered(q, 0.4f, -0.6f));
    q.Clear();
    AddPartial(q, Rect{0.0f, 0.0f, 1.0f, 1.0f}, FillDirection::Radial360, 0.25f, true);
    EXPECT_TRUE(Covered(q, 0.4f, -0.1f) && Covered(q, 0.1f, -0.4f));
    EXPECT_FALSE(Covered(q, 0.6f, -0.1f) || Covered(q, 0.6f, -0.6f) || Covered(q, 0.4f, -0.6f));
    // Every fill covers exactly the points whose angle is below it (inverted: anticlockwise), and
    // the texture coordinates follow the positions.
    for (float fill : {0.1f, 0.3f, 0.45f, 0.6f, 0.8f, 0.95f})
        for (bool invert : {false, true})
        {
            q.Clear();
            AddPartial(q, Rect{0.0f, 0.0f, 1.0f, 1.0f}, FillDirection::Radial360, fill, invert);
            for (int i = 0; i < 20; ++i)
                for (int j = 0; j < 20; ++j)
                {
                    const float x = 0.025f + 0.05f * i, y = -(0.025f + 0.05f * j);
                    float turns = TurnsClockwise(x, y);
                    if (invert)
                        turns = 1.0f - turns;
                    if (std::fabs(turns - fill) < 0.01f)
                        continue;
                    EXPECT_EQ(Covered(q, x, y), turns < fill) << fill << " " << invert << " at " << x << ", " << y;
                }
            // Every part turns as the simple quad does (clockwise with y up), so culling keeps them all.
            for (size_t base = 0; base + 4 <= q.positions.size(); base += 4)
            {
                float area = 0.0f;
                for (size_t k = 0; k < 4; ++k)
                {
                    const auto& p0 = q.positions[base + k];
                    const auto& p1 = q.positions[base + (k + 1) % 4];
                    area += p0.x * p1.y - p1.x * p0.y;
                }
                EXPECT_LE(area, 1e-6f) << fill << " " << invert;
            }
            for (size_t k = 0; k < q.positions.size(); ++k)
            {
                // The unit texture rectangle maps x straight and y flipped (v = 1 + y).
                EXPECT_NEAR(q.uvs[k].x, q.positions[k].x, 1e-5f);
                EXPECT_NEAR(q.uvs[k].y, 1.0f + q.positions[k].y, 1e-5f);
            }
        }
}

TEST(SpriteGeometryTest, Radial180AndRadial90Sweep)
{
    // Radial 180 at 0.5 shows one half; radial 90 at 0.5 cuts the quad on its diagonal.
    Quads q;
    AddPartial(q, Rect{0.0f, 0.0f, 1.0f, 1.0f}, FillDirection::Radial180, 0.5f, false);
    int covered = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            covered += Covered(q, 0.05f + 0.1f * i, -(0.05f + 0.1f * j)) ? 1 : 0;
    EXPECT_EQ(covered, 50);
    q.Clear();
    AddPartial(q, Rect{0.0f, 0.0f, 1.0f, 1.0f}, FillDirection::Radial180, 1.0f, true);
    EXPECT_TRUE(Covered(q, 0.1f, -0.1f) && Covered(q, 0.9f, -0.9f) && Covered(q, 0.9f, -0.1f));
    q.Clear();
    AddPartial(q, Rect{0.0f, 0.0f, 1.0f, 1.0f}, FillDirection::Radial90, 0.5f, false);
    covered = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            covered += Covered(q, 0.05f + 0.1f * i, -(0.05f + 0.1f * j)) ? 1 : 0;
    EXPECT_EQ(covered, 45); // the diagonal's ten points are on the edge
}

TEST(SpriteGeometryTest, RotateQuadCorners)
{
    Corners v = {Vector2{0, 0}, Vector2{0, 1}, Vector2{1, 1}, Vector2{1, 0}};
    RotateQuadCorners(v, 1);
    const Vector2 once[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(v[k].x == once[k].x && v[k].y == once[k].y) << k;
    RotateQuadCorners(v, 3);
    const Vector2 back[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(v[k].x == back[k].x && v[k].y == back[k].y) << k;
}
} // namespace
