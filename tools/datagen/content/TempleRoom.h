#pragma once
// The Temple's corners on the room frame (tools/datagen/content/RoomFrame.h). A sub-room (variants
// "temple-dagger" and its bad scene data) is one corner's part file (TempleDaggerPart.cpp), whose
// frame objects are named "Temple.*".
#include "tools/datagen/content/RoomFrame.h"

#include <string>
#include <vector>

namespace Game
{
class PuzzleItemCrossbow;
}

namespace TempleRoom
{
using namespace RoomFrame;

// Every corner, registered in TempleRoom.cpp; each is defined by its part file.
const Corner& DaggerCorner();
const Corner& MirrorCorner();
const Corner& FireRunCorner();
const Corner& CompassCorner();
const Corner& SarcophagusCorner();
const Corner& NewBoxDoorCorner();
const Corner& FirstCrossbowCorner();
const Corner& BoardGameCorner();
const Corner& HammerCorner();
const Corner& PlaqueCorner();
const Corner& CrossbowShotsCorner();
const Corner& SkullCorner();
// The Temple's corners, in build order.
const std::vector<const Corner*>& Corners();
// The whole Temple (variant "temple" and its bad scene data; TempleWholePart.cpp).
const Corner& WholeCorner();
// The whole Temple's campaign: the loaders' level list.
std::vector<std::string> CampaignLevels();
// Whether two or more of the Temple's graphs name the object or clip, which the whole Temple makes once.
bool SharedName(const std::string& name);
// The Temple's set on the frame.
const RoomSet& Set();
// The objects of a crossbow (made by Crossbow; the crossbow's, the trigger's and the bolt's are shapes).
struct CrossbowNames
{
    const char* crossbow;
    const char* trigger;
    const char* bolt;
    const char* follower;
};
// A crossbow pulled along +x with its trigger and bolt (scripts `script` to `script` + 3: the crossbow,
// the trigger, the bolt's projectile, the limbs' blender), both locked, tuned to fire when the trigger
// is pushed home; null on a failure.
Game::PuzzleItemCrossbow* Crossbow(Room& room, const CrossbowNames& names, Vector3f followerAt, size_t script);
} // namespace TempleRoom
