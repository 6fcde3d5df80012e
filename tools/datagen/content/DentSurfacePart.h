#pragma once
// The soft surface the rooms dent by rubbing: a kGrid x kGrid mesh 3 units wide in its local plane
// z = kGridZ, turned half round about y so that local +z faces a camera looking along +z and a dent
// goes away from it, drawn in a colour lit by a fixed direction from its normals so that a dent
// shows; a puzzle item with a touch receiver (the controller hands it the touches) and a
// touch-dented mesh; the rub: a finger to and fro across its middle.
#include "Runtime/Core/Math/Vector3.h"
#include "tools/datagen/content/SmokeRoom.h"

#include <cstddef>

class GameObject;
class Material;
class TouchRoomBuilder;
namespace Game
{
class TouchDentMesh;
}

namespace DentSurfacePart
{
constexpr int kGrid = 9;
constexpr float kSize = 3.0f;
constexpr float kGridZ = 2.0f;

// The shaded material (its shader `shaderName` appended to out.shaders, the material to
// out.assets); null when it cannot be made.
Material* AddShadedMaterial(SmokeRoom::Content& out, const char* shaderName, const char* materialName,
                            const float (&rgba)[4]);
// A surface object at `at` (game object, transform, filter, renderer and, when asked, a box
// collider behind its grid) with a grid mesh of its own named `name`.
bool AddSurface(SmokeRoom::Content& out, const char* name, Vector3f at, Material* material, bool collider);
// The surface's front face centre in the world.
inline Vector3f FrontCentre(Vector3f at)
{
    return at - Vector3f(0.0f, 0.0f, kGridZ);
}

// The receiver, the puzzle item (solvable) and the dent (its depth, radius, floor and least speed)
// on the surface's object, by the room's script indices; null when one cannot be added.
struct Scripts
{
    size_t receiver, item, dent;
};
Game::TouchDentMesh* AddDent(TouchRoomBuilder& room, GameObject& surface, const Scripts& scripts);

// The rub's finger at its i-th frame: a triangle wave from 0.9 units left of `front` to 0.9 right
// and back, 6 frames a way.
Vector3f RubPoint(Vector3f front, int i);
} // namespace DentSurfacePart
