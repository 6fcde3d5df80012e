#pragma once
// The grid-and-tracks room's flipbook (tools/datagen/content/GridTracksRoom.h): a flat box at the top
// middle, away from the replay's touches, whose material shows a 2 x 2 tile sheet (four colours,
// point sampled, repeating) through the tile offset and scale of "_MainTex", and a texture flipbook
// on it looping the four tiles at 2 frames a second, so the room's frames change with it. The bad
// variant adds, along the top edge, a flipbook of 0 rows (reported at its start, then off).
#include "Runtime/Scripting/ScriptingBackend.h"
#include "tools/datagen/content/SmokeRoom.h"

#include <functional>
#include <string>

class GameObject;

namespace GridFlipbookPart
{
constexpr const char* kQuadName = "Grid.Flipbook";
constexpr const char* kBadQuadName = "Grid.BadFlipbook";
constexpr int kColumns = 2, kRows = 2;
constexpr float kFramesPerSecond = 2.0f;

// The boxes, the tile sheet and its shader; after the room's own boxes (their shader stays first).
bool BuildShapes(SmokeRoom::Content& out, bool bad);
// The flipbooks on the boxes through `addFlipbook` (the room's script index for the class).
bool Build(const std::function<GameObject*(const char*)>& shape,
           const std::function<ScriptingObjectPtr(GameObject&)>& addFlipbook, bool bad, std::string& error);
} // namespace GridFlipbookPart
