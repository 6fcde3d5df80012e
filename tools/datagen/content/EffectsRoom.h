#pragma once
// The effects room (variants "effects-room" and "effects-room-bad"): a main camera at (0, 0, -10)
// facing +z before a localised sign (a quad whose texture follows the stored language: a plain
// colour a language, stored under the localised resource folder with the five suffixes) and a
// particle fountain on a pedestal under a particle player; the camera draws through the screen
// overlay effect (a frame texture for narrow and one for wide screens) and carries the corner logo
// (anchor 3, 10 pixels from the right and bottom edges). The effects check
// (Game/Graphs/Check/EffectsRoomCheck.h) switches the particles off at kSwitchFrame, saves at
// kSaveFrame and reports the particles and the sign at kReportFrames. The bad variant adds a sign
// whose texture is missing. A planar mirror lies below the room (tools/datagen/content/MirrorRoom.h),
// a lamp flickers with its light, and the check sets a material switcher's material at kSwitchFrame
// and reports it; the bad variant adds a mesh blender with a null target, one with a weight that is
// not a number, a mirror of texture size 0 and a flicker whose renderer object has no renderer.
// Tests/Classes/PlayerEndToEnd.py (cases effects_room, effects_room_bad) plays it.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class Object;
class GameObject;
class Shader;
class Texture2D;
namespace qv
{
struct TypeInfo;
}

namespace EffectsRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kCheck,
    kParticlePlayer,
    kLocalizeTexture,
    kScreenOverlay,
    kLogo,
    kPlanarMirror,
    kFlicker,
    kSwitcher,
    kMeshBlender,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kSwitchFrame = 60, kSaveFrame = 90;
constexpr int kReportFrames[] = {30, 110};
// The sign's colour a language (default, French, Italian, German, Portuguese, Spanish: the
// suffixes' order).
constexpr unsigned char kSignRgb[6][3] = {{40, 120, 220}, {220, 80, 40},  {40, 200, 80},
                                          {200, 200, 40}, {160, 60, 200}, {40, 200, 200}};
constexpr Vector3f kSignAt{-1.5f, 0.5f, 0.0f};
constexpr float kSignSize = 3.0f;
constexpr unsigned char kLogoRgb[3] = {250, 220, 40};
constexpr int kLogoWidth = 24, kLogoHeight = 12, kLogoOffset = 10;
// The switcher's materials (0 authored, 1 set by the check) and the lamp.
constexpr float kSwitchedRgb[2][3] = {{0.9f, 0.9f, 0.9f}, {0.2f, 0.8f, 0.8f}};
constexpr Vector3f kSwitchedAt{3.5f, 2.5f, 0.0f};
constexpr Vector3f kLampAt{-3.5f, 2.5f, 0.0f};

// The plane-projection and clip-plane shaders, found by name and declaring the components'
// properties.
std::vector<GlslShaderForTools> ShadersFoundByName();

// The pedestal, sign and fountain (and the bad sign): out.scene, out.assets and out.shaders (the
// pedestal's unlit shader first, then the sign's textured one, then the overlay's blit shader) for
// the caller to write.
bool BuildShapes(SmokeRoom::Content& out, bool bad);

using Sink = TouchRoomSink;

struct Built
{
    GameObject* mainCamera = nullptr;
    // The textures the room loads by resource name (name, texture), for the caller to store.
    std::vector<std::pair<std::string, Texture2D*>> resources;
};

// False with the reason.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool bad, Built& built, std::string& error);
} // namespace EffectsRoom
