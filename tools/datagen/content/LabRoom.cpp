#include "tools/datagen/content/LabRoom.h"

namespace LabRoom
{
// The corners, one line each (each Corner is its part file's), in the whole Lab's build order: a
// corner that hands an item on comes before the corners that take it (the power corner makes the
// charged cell the kinetic corner takes).
const std::vector<const Corner*>& Corners()
{
    static const std::vector<const Corner*> corners = {
        &PowerCorner(), &KinetCorner(),   &TableCorner(), &FerroFluidCorner(),
        &BenchCorner(), &CabinetCorner(), &HubCorner(),
    };
    return corners;
}

const RoomSet& Set()
{
    static const RoomSet set{"Lab",   &Corners,        [] { return &WholeCorner(); }, &LabRoom::CampaignLevels,
                             nullptr, &LabRoom::kLight};
    return set;
}
} // namespace LabRoom
