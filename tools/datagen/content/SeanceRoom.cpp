#include "tools/datagen/content/SeanceRoom.h"

namespace SeanceRoom
{
// The corners, one line each (each Corner is its part file's).
const std::vector<const Corner*>& Corners()
{
    static const std::vector<const Corner*> corners = {&DeskCorner(), &CameraCorner(), &CabinetCorner(),
                                                       &FocusCameraCorner(), &TableCorner()};
    return corners;
}

const RoomSet& Set()
{
    static const RoomSet set{"Seance", &Corners, [] { return &WholeCorner(); }, &CampaignLevels, &SharedName};
    return set;
}
} // namespace SeanceRoom
