#include "tools/datagen/content/TempleRoom.h"

namespace TempleRoom
{
// The corners, one line each (each Corner is its part file's).
const std::vector<const Corner*>& Corners()
{
    static const std::vector<const Corner*> corners = {
        &DaggerCorner(),      &MirrorCorner(),     &FireRunCorner(),       &CompassCorner(),
        &SarcophagusCorner(), &NewBoxDoorCorner(), &FirstCrossbowCorner(), &BoardGameCorner(),
        &HammerCorner(),      &PlaqueCorner(),     &CrossbowShotsCorner(), &SkullCorner()};
    return corners;
}

const RoomSet& Set()
{
    static const RoomSet set{"Temple", &Corners};
    return set;
}
} // namespace TempleRoom
