#pragma once
// The mirror room (variant "mirror"): a camera at kCameraAt looking down at the point kLookAt over a
// horizontal mirror quad (kMirrorMin..kMirrorMax in x and z at y 0) whose planar mirror renders the
// reflection into its texture; above the mirror an unlit red cube (kRedAt) and a green one on layer
// 4 (kGreenAt, which no reflection shows), below it a blue one (kBlueAt, which the oblique near plane
// keeps out of the reflection). The mirror's shader (Game/Core/GameNames.h kMirrorShader) samples
// the reflection through the projection matrix the mirror sets. Tests/Classes/PlayerEndToEnd.py
// (case mirror) checks the reflection's pixels at 320 x 240. AddMirror gives other rooms the same
// mirror.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <functional>
#include <string>
#include <vector>

class GameObject;
namespace qv
{
struct TypeInfo;
}

namespace MirrorRoom
{
constexpr Vector3f kCameraAt{0.0f, 2.5f, -4.0f};
constexpr Vector3f kLookAt{0.0f, 0.0f, 2.0f};
constexpr float kMirrorMin[2] = {-4.0f, -2.0f}, kMirrorMax[2] = {4.0f, 6.0f};
constexpr Vector3f kRedAt{0.0f, 0.8f, 2.0f};
constexpr Vector3f kGreenAt{-2.0f, 3.5f, 3.0f};
constexpr Vector3f kBlueAt{1.8f, -0.7f, 0.0f};
constexpr int kHiddenLayer = 4;

// The mirror's shader (ES 3 and ES 2).
GlslShaderForTools MirrorShader();

// A horizontal mirror quad `name` at `at` spanning (min, max) in x and z around it, facing +y, with
// the mirror's material (its shader made once into out.shaders): the game object, its transform,
// filter and renderer join out.scene. Null when it cannot be made.
GameObject* AddMirrorShape(SmokeRoom::Content& out, const char* name, Vector3f at, const float (&min)[2],
                           const float (&max)[2]);

// The cubes and the mirror: out.scene, out.assets and out.shaders for the caller to write.
bool BuildShapes(SmokeRoom::Content& out);

using Sink = TouchRoomSink;

// The room's one script class: the planar mirror.
const std::vector<const qv::TypeInfo*>& ScriptClasses();

// The planar mirror on the mirror shape `mirror` (the class at `scriptIndex` of the caller's list).
bool AddMirror(Sink& sink, GameObject& mirror, size_t scriptIndex, std::string& error);

// The camera and the mirror's script. False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, std::string& error);
} // namespace MirrorRoom
