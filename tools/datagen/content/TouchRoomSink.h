#pragma once
// What a touch room's builder hands its objects to: placing an object in the room, adding a
// component the level writes, and adding the room's script of a given index to an object. One type
// for every room, so the generator builds them all through one path.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstddef>
#include <functional>

class GameObject;
class Object;
namespace Game
{
class WidgetFont;
}

struct TouchRoomSink
{
    std::function<void(GameObject&, Vector3f)> place;
    std::function<void(Object*)> addComponent;
    std::function<ScriptingObjectPtr(GameObject&, size_t)> addScript;
    // The game's text font as "<prefix>.Atlas" and "<prefix>.Font" with the room's scripts of those
    // indices (its atlas among the assets), or null; unset where a room writes no text.
    std::function<Game::WidgetFont*(const char* prefix, size_t atlasScript, size_t fontScript)> textFont;
};
