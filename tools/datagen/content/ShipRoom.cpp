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

namespace ShipRoom
{
// The corners, one line each (each Corner is its part file's).
const std::vector<const Corner*>& Corners()
{
    static const std::vector<const Corner*> corners = {
        &FirstSectionCorner(),  &ChestDarienCorner(), &WaterChestCorner(), &ChestExteriorCorner(),
        &SecondSectionCorner(), &WeightsCorner(),     &ChronographCorner()};
    return corners;
}

const RoomSet& Set()
{
    static const RoomSet set{"Ship", &Corners};
    return set;
}

} // namespace ShipRoom
