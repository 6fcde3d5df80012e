#pragma once
// The typewriter's parts in the machine parts' room (tools/datagen/content/MachinePartsRoom.h): a
// spinner (a free wheel the game controller hands touches to) at the top, the paper roll beside it
// whose texture its scroller moves as the spinner turns, and at the right the carriage (preset
// offset 2), the platen and the paper with its two ribbon labels (preset texts). The typewriter
// check (Game/Graphs/Check/TypewriterCheck.h) on the paper types at kTypeFrame, saves a checkpoint
// at kSaveFrame and reports the paper at kReportFrames. The broken preset adds a scroller with 0
// degrees per repeat and a paper without a platen, away from the touches.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/SmokeRoom.h"

#include <functional>
#include <string>
#include <vector>

class Object;
class GameObject;
namespace qv
{
struct TypeInfo;
}

namespace TypewriterPreset
{
// The classes the preset adds besides the room's touch receiver.
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kTypeFrame = 40;
constexpr int kSaveFrame = 90;
constexpr int kReportFrames[] = {3, 100};
constexpr float kCarriageOffset = 2.0f;
constexpr char kFirstText[] = "Dear ";
constexpr char kSecondText[] = "    T";
constexpr char kTyped[] = "Hi";
constexpr char kCheckpoint[] = "Typewriter";
// The spinner drag: a finger half round the spinner from kDragFirstFrame for kDragFrames frames.
constexpr int kDragFirstFrame = 84;
constexpr int kDragFrames = 20;

// The boxes (and the broken preset's), into the room's content after its own.
bool BuildShapes(SmokeRoom::Content& out, bool broken);

struct Sink
{
    std::function<void(GameObject&, Vector3f)> place;
    std::function<ScriptingObjectPtr(GameObject&, const qv::TypeInfo*)> addScript;
};

struct Built
{
    Vector3f spinner; // the spinner's pivot
};

// False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error);

// The spinner drag's "TICK touch ID PHASE X Y" lines (two ticks a frame) through the room's camera.
bool AppendSpinnerDrag(const Built& built, const Playthrough::FixedCamera& camera, float width, float height,
                       int touchId, std::string& lines, std::string& error);
} // namespace TypewriterPreset
