#include "tools/datagen/content/ShipRoom.h"

namespace ShipRoom
{
// The corners, one line each (each Corner is its part file's).
const std::vector<const Corner*>& Corners()
{
    static const std::vector<const Corner*> corners = {&FirstSectionCorner(), &WeightsCorner()};
    return corners;
}

const RoomSet& Set()
{
    static const RoomSet set{"Ship", &Corners};
    return set;
}
} // namespace ShipRoom
