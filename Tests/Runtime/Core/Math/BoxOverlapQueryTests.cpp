/*
 * Checks an overlap test of four boxes, stored one per lane with a row per axis, against a list of
 * queries of six floats each: centre, then extents.
 */
#include "Runtime/Core/Math/Geometry/BoxOverlapQuery.h"

#include <gtest/gtest.h>

TEST(BoxOverlapQuery, BoxQueriesOverlapPerLaneAndWhenTouching)
{
    // Lanes 0-2 far away, lane 3 at the origin with extent 1.
    const float centres[3][4] = {{100, 100, 100, 0}, {100, 100, 100, 0}, {100, 100, 100, 0}};
    const float extents[3][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    const float far[6] = {50, 0, 0, 1, 1, 1};
    const float touching[6] = {2, 0, 0, 1, 1, 1}; // distance 2 = extents 1 + 1
    const float apart[6] = {2.001f, 0, 0, 1, 1, 1};
    EXPECT_FALSE(AnyBoxOverlapsQuery(centres, extents, far, 1));
    EXPECT_TRUE(AnyBoxOverlapsQuery(centres, extents, touching, 1));
    EXPECT_FALSE(AnyBoxOverlapsQuery(centres, extents, apart, 1));
    // Two queries back to back: the first misses every lane, the second lies inside lane 3.
    const float both[12] = {50, 0, 0, 1, 1, 1, 0, 0, 0, 0.5f, 0.5f, 0.5f};
    EXPECT_TRUE(AnyBoxOverlapsQuery(centres, extents, both, 2));
    // With a count of 0 no query is read.
    EXPECT_FALSE(AnyBoxOverlapsQuery(centres, extents, both, 0));
}
