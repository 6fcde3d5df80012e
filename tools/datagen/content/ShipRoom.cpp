#include "tools/datagen/content/ShipRoom.h"

#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Objects/HUD.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/HudStripPart.h"

#include <string>

namespace ShipRoom
{
// The corners, one line each (each Corner is its part file's), in the master's chain: in the whole
// Ship an object several graphs name is made by the first of them the chain begins.
const std::vector<const Corner*>& Corners()
{
    static const std::vector<const Corner*> corners = {
        &FirstSectionCorner(),  &ChestExteriorCorner(), &ChestDarienCorner(), &WaterChestCorner(),
        &SecondSectionCorner(), &WeightsCorner(),       &ChronographCorner()};
    return corners;
}

bool SharedName(const std::string& name)
{
    return NamedByTwoGraphs(WholeCorner().literals, name);
}

const RoomSet& Set()
{
    static const RoomSet set{"Ship", &Corners, [] { return &WholeCorner(); }, &CampaignLevels, &SharedName};
    return set;
}

} // namespace ShipRoom
