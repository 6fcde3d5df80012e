#include "tools/datagen/content/TempleRoom.h"

#include <set>
#include <string>

namespace TempleRoom
{
// The corners, one line each (each Corner is its part file's), in the master's chain (the crossbow's
// shots after the first crossbow section, whose crossbow they fire): in the whole Temple an object
// several graphs name is made by the first of them the chain begins.
const std::vector<const Corner*>& Corners()
{
    static const std::vector<const Corner*> corners = {
        &SarcophagusCorner(), &PlaqueCorner(),  &FirstCrossbowCorner(), &CrossbowShotsCorner(),
        &BoardGameCorner(),   &HammerCorner(),  &MirrorCorner(),        &NewBoxDoorCorner(),
        &DaggerCorner(),      &FireRunCorner(), &CompassCorner(),       &SkullCorner()};
    return corners;
}

bool SharedName(const std::string& name)
{
    static const std::set<std::string> shared = NamedByTwoGraphs(WholeCorner().literals);
    return shared.count(name) != 0;
}

const RoomSet& Set()
{
    static const RoomSet set{"Temple", &Corners, [] { return &WholeCorner(); }, &CampaignLevels, &SharedName};
    return set;
}
} // namespace TempleRoom
