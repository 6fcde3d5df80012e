#pragma once
// The tutorial room: every object the tutorial graph looks up by name (102 names, each on exactly
// one object, all active at Start; start-hidden ones hidden through their VisibilityController),
// with the components its role asks for, the short clips its play-animation nodes name, and the
// graph's host with `flag12` preset true. Names, clips and the version come from the graph's
// literal table (Game/Graphs/Tutorial/Tutorial.graph).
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

namespace TutorialRoom
{
// Where the built objects go: the level (game objects with their transforms, and native
// components), the shared assets (clips), and script instances of ScriptClasses()[index].
struct Sink
{
    std::function<void(GameObject&, Vector3f)> place;
    std::function<void(Object*)> addComponent;
    std::function<void(Object*)> addAsset;
    std::function<ScriptingObjectPtr(GameObject&, size_t)> addScript;
    // The fading indicators' material (an asset the caller writes, its fade property among its floats).
    Object* indicatorMaterial = nullptr;
};

// The game script classes the room uses (their scripts join the assets in this order).
const std::vector<const qv::TypeInfo*>& ScriptClasses();

struct Built
{
    GameObject* controller = nullptr; // the game controller's object (lookup name 3)
    GameObject* hud = nullptr;        // the HUD's object (lookup name 60)
    GameObject* inventory = nullptr;  // the inventory manager's object (lookup name 8)
    ScriptingObjectPtr startFace = nullptr;
};

// False with the reason: a name matching no object or two, a clip missing on its target, a
// reference to an object the room does not hold.
bool Build(Sink& sink, Built& built, std::string& error);
} // namespace TutorialRoom
