#pragma once
// The mechanisms-c room's typewriter (variants "mechanisms-c", "mechanisms-c-broken"). The working
// room has a typewriter on the right: a daisy wheel left on kWheelLetter, the hammer key and the
// return key (each with its relay), the type bar, carriage, platen and the paper with its two
// ribbon labels; the replay's taps strike the hammer key kTypedCount times and then the return key,
// which prints kTypedLine and ends the line (the paper's texts are saved). The broken variant adds, small along the
// bottom edge away from the replay's touches, a whole second typewriter whose paperGears is empty (one warning naming
// it; it counts its paper as never moving).
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class GameObject;
namespace qv
{
struct TypeInfo;
}
namespace Game
{
class PuzzleItemTypewriter;
}

namespace MechanismsCTypewriterPart
{
// The classes the part adds.
const std::vector<const qv::TypeInfo*>& ScriptClasses();
// The room's classes followed by those of the part's it lacks: the list the room's scripts are made
// from and Build finds its indices in.
std::vector<const qv::TypeInfo*> WithScriptClasses(const std::vector<const qv::TypeInfo*>& room);

constexpr char kWheelLetter = 'H';
constexpr int kTypedCount = 2;
constexpr char kTypedLine[] = "HH";
constexpr char kWorkingName[] = "MechC.Typewriter";
constexpr char kBrokenName[] = "MechC.GearlessTypewriter";

// One whole typewriter's boxes: NAME.Wheel (its daisy wheel), .HammerKey, .ReturnKey, .Hammer, .Carriage
// and .Platen, placed from `origin` and scaled with it.
bool AddShapes(SmokeRoom::Content& out, const char* name, Vector3f origin, float scale);
// How a room builds a typewriter on those boxes: a script added by class (null on a failure, which
// `ok` then reports), a new object of a name placed at a point.
struct Rig
{
    std::function<ScriptingObjectPtr(GameObject&, const qv::TypeInfo&)> add;
    std::function<bool()> ok;
    std::function<GameObject&(const std::string&, Vector3f)> make;
};
// The typewriter NAME (its object made by the rig) on its boxes, every part with what it needs, its
// wheel left on kWheelLetter, its paper gears the platen (none without `withGears`); null with the
// reason.
Game::PuzzleItemTypewriter* BuildTypewriter(const Rig& rig, const SmokeRoom::Content& shapes, const char* name,
                                            Vector3f origin, float scale, bool withGears, std::string& error);

// The boxes (the working typewriter's when `working`, the broken one's when `broken`).
bool BuildShapes(SmokeRoom::Content& out, bool working, bool broken);

struct Built
{
    Vector3f hammerKey; // the hammer key's centre (working room)
    Vector3f returnKey; // the return key's centre
};

// False with the reason.
bool Build(TouchRoomSink& sink, const std::vector<const qv::TypeInfo*>& roomClasses, const SmokeRoom::Content& shapes,
           bool working, bool broken, Built& built, std::string& error);

// The replay's taps (first frame, finger point), each held kTapFrames: the hammer key kTypedCount
// times, then the return key.
constexpr int kFirstTapFrame = 160;
constexpr int kTapFrames = 3;
constexpr int kTapSpacing = 10;
std::vector<std::pair<int, Vector3f>> Taps(const Built& built);
} // namespace MechanismsCTypewriterPart
