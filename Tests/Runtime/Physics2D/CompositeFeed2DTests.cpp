// Composite feeding: coordinates enter the clipper scaled and truncated, outlines merge, and
// shapes beyond the clipper's range are left out with a warning.
#include "Runtime/Physics2D/CompositeFeed2D.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "Tests/Runtime/Physics2D/TestCollider2D.h"

#include <limits>

namespace
{
// Counts regenerations instead of building anything, so the tests see both what CompositeAddShapes
// stored in the entries and how often it asked for a rebuild.
struct CountingComposite : CompositeFeed2D
{
    void Regenerate() override { ++regenerated; }
    int regenerated = 0;
};

b2PolygonShape Box(float x0, float y0, float x1, float y1)
{
    b2PolygonShape box;
    const b2Vec2 corners[4] = {b2Vec2(x0, y0), b2Vec2(x1, y0), b2Vec2(x1, y1), b2Vec2(x0, y1)};
    box.SetConvex(corners, 4);
    return box;
}
} // namespace

using CompositeFeed2DTest = Physics2DTest;

TEST(CompositeCoordinate2D, ScalesAndTruncatesTowardZero)
{
    EXPECT_EQ(CompositeCoordinate2D(0.5f), 5000000);
    // -0.00000015 times ten million is -1.5. Truncation gives -1, where rounding down would give
    // -2.
    EXPECT_EQ(CompositeCoordinate2D(-0.00000015f), -1);
    EXPECT_EQ(CompositeCoordinate2D(-2.0f), -20000000);
}

TEST_F(CompositeFeed2DTest, OverlappingBoxesMergeIntoOneOutline)
{
    auto* collider = Produce<TestCollider2D>();
    CountingComposite composite;
    b2PolygonShape a = Box(0, 0, 1, 1);
    b2PolygonShape b = Box(0.5f, 0, 1.5f, 1);
    CompositeAddShapes(composite, *collider, {&a, &b});
    ASSERT_EQ(composite.entries.size(), 1u);
    ASSERT_EQ(composite.entries[0].paths.size(), 1u);
    // The union spans 0 to 1.5 by 0 to 1. Four points mean that no extra vertex remains where the
    // boxes' top and bottom edges overlap.
    EXPECT_EQ(composite.entries[0].paths[0].size(), 4u);
    bool sawRight = false;
    for (const IntPoint2D& p : composite.entries[0].paths[0])
        sawRight = sawRight || p.x == 15000000;
    EXPECT_TRUE(sawRight);
    EXPECT_TRUE(composite.dirty);
    EXPECT_EQ(composite.regenerated, 1);

    // A second feed replaces the entry; a held composite does not regenerate.
    composite.hold = true;
    // The braces copy the path before the call, so replacing the entry it came from can't pull it
    // away.
    CompositeAddPaths(composite, *collider, {composite.entries[0].paths[0]});
    EXPECT_EQ(composite.entries.size(), 1u);
    EXPECT_EQ(composite.regenerated, 1);
    CompositeRemoveCollider(composite, *collider);
    EXPECT_TRUE(composite.entries.empty());
}

TEST_F(CompositeFeed2DTest, ShapesOutOfRangeAreLeftOutWithAWarning)
{
    auto* collider = Produce<TestCollider2D>();
    CountingComposite composite;
    b2PolygonShape good = Box(0, 0, 1, 1);
    b2PolygonShape huge = Box(0, 0, 1, 1);
    // Scaled, this becomes 5e18, which still fits a signed 64-bit integer but not the clipper's
    // range. The corner is overwritten after SetConvex, so the bad value skips the hull building.
    huge.m_vertices[1].x = 5e11f;
    b2PolygonShape nan = Box(2, 2, 3, 3);
    nan.m_vertices[2].y = std::numeric_limits<float>::quiet_NaN();
    ConsoleCapture console;
    CompositeAddShapes(composite, *collider, {&good, &huge, &nan});
    // One warning per dropped shape; the good box must still be fed.
    EXPECT_EQ(console.Count("left out of its composite"), 2u);
    ASSERT_EQ(composite.entries[0].paths.size(), 1u);
    EXPECT_EQ(composite.entries[0].paths[0].size(), 4u);
}
