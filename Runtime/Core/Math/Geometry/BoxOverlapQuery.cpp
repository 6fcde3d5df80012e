/*
 * Compares centre distance with summed extents axis by axis; one separated axis ends that lane, a
 * NaN makes the comparison false and so counts as separated, and zero boxes give false.
 */
#include "Runtime/Core/Math/Geometry/BoxOverlapQuery.h"

#include <cmath>

bool AnyBoxOverlapsQuery(const float queryCentres[3][4], const float queryExtents[3][4], const float* boxes,
                         size_t count)
{
    for (size_t b = 0; b < count; ++b)
    {
        const float* box = boxes + 6 * b;
        for (int lane = 0; lane < 4; ++lane)
        {
            bool overlaps = true;
            for (int axis = 0; axis < 3 && overlaps; ++axis)
                overlaps = std::fabs(queryCentres[axis][lane] - box[axis]) <= queryExtents[axis][lane] + box[3 + axis];
            if (overlaps)
                return true;
        }
    }
    return false;
}
