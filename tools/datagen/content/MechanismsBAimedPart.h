#pragma once
// The mechanisms-b room's drawer, lamp and gyro item (and the broken variant's bad pools, drawer
// and mirror): a drop handle over a drawer sliding right (unlocked; pulled open by a drag, it
// solves), a lamp turning about y that a swipe turns, and a gyro item tilted 25 degrees that the
// replay's accelerometer lines level. The broken variant adds, along the top edge away from the
// replay's touches, a ferrofluid pool whose set has no atlas, one whose shapeSetIndex is 9, a drawer
// handle without its drawer and a laser mirror without its points.
#include "tools/datagen/content/MechanismsBRoom.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

namespace Game
{
class MechanismsBCheck;
}

namespace MechanismsBAimedPart
{
// The boxes and the atlas texture, into the room's content.
bool BuildShapes(SmokeRoom::Content& out, bool broken);

// The items on their boxes, their positions into `built`; the check is given the three items.
bool Build(MechanismsBRoom::Sink& sink, TouchRoomBuilder& room, const SmokeRoom::Content& shapes, bool broken,
           MechanismsBRoom::Built& built, Game::MechanismsBCheck& check);
} // namespace MechanismsBAimedPart
