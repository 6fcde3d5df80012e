#pragma once
// The ui-events scene: an event system with a standalone input module, a rectangle raycaster and a
// root (no receivers) holding A and B's parent P, which holds B. The raycaster hits A at x 10..40 and
// B at x 60..90, both at y 40..80 in screen pixels (the same band counted from either edge of a
// 120-pixel-high screen). A's log takes the tap kinds (enter, exit, down, up, click, drop); B's and
// P's take every kind. Each prints "EventLog: <frame> <object> <event>". The broken preset stores a
// drag threshold of 2^31 - 1 and repeat timings that are not numbers.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <functional>
#include <string>
#include <vector>

class Object;
class GameObject;
namespace qv
{
struct TypeInfo;
}

namespace UiEventsRoom
{
struct Sink
{
    std::function<void(GameObject&, Vector3f)> place;
    std::function<ScriptingObjectPtr(GameObject&, size_t)> addScript;
    bool broken = false;
};

// The UI and check script classes the scene uses (their scripts join the assets in this order).
const std::vector<const qv::TypeInfo*>& ScriptClasses();

// False with the reason when an object or script cannot be made.
bool Build(Sink& sink, std::string& error);
} // namespace UiEventsRoom
