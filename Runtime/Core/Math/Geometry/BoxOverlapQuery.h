#pragma once
#include <cstddef>

// Four box queries at once (x, y, z rows of four lanes each) against `count` boxes stored as
// {centre x, y, z, extent x, y, z}: true at the first box that overlaps the query of any lane.
// Touching counts as overlapping.
bool AnyBoxOverlapsQuery(const float queryCentres[3][4], const float queryExtents[3][4], const float* boxes,
                         size_t count);
