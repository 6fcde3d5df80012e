#pragma once
// The scene scripts' room (variant "scene-scripts"): one face before a main camera at (0, 0, -10)
// facing +z on the 640 x 360 screen. Top left a rack (a point slider 2 units long, resting at either
// end) drives a gear beside it (45 degrees per unit about the view axis, its pointer showing the
// turn; a transform saver keeps its pose) and a slide below it (0.75 units up per unit). Right: a
// doorway and a bell, both touch items. Two environment zones, each with a cubemap and a
// directional light; the first shows its sky behind the room (the camera clears to the skybox);
// the second's object is inactive until the doorway's solve makes it active (it becomes current,
// and having no skybox takes the first's away) and shows a full-screen picture between two black
// fades of 0.25 s. Far right a sphere whose shader reads the zone globals. Below the gear a lamp
// the doorway's solve shakes for 0.5 s; beside it a sphere whose shader shows the gear's up
// direction as colour (0.5 + 0.5 x up), fed by a shader driver on the gear. Over the top of the
// screen, on a UI camera over the screen's pixels, a title bar opens from its centre at a time
// scale of 2 (1 s of real time) while a marker below it eases onto its target. The touch-screen
// controls and the scene scripts check (Game/Graphs/Check/SceneScriptsCheck.h) log and save.
// The broken preset adds, out of view, parts of bad scene data: a driven rotation without a driver
// ("Scene.BadGear", also a warm-up marker of material index 9 of its renderer's 2), a zone without
// cubemaps ("Scene.BadZone", disabled), a picture without images ("Scene.BadPicture") and a shake of
// NaN magnitude ("Scene.BadLamp"), the check showing and shaking the last two at the doorway too,
// and a shader warm-up ("Scene.Warmup", its camera and the bad lamp as the preview).
// Tests/Classes/PlayerEndToEnd.py (cases scene_scripts, scene_scripts_broken) plays it with the
// replay of WritePlaythrough.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <string>
#include <vector>

class GameObject;
namespace qv
{
struct TypeInfo;
}

namespace SceneScriptsRoom
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kTouchPick,
    kRack,
    kTouchItem,
    kDrivenRotation,
    kDrivenTranslation,
    kTransformSaver,
    kZone,
    kPicture,
    kEventCamera,
    kPanel,
    kTexture,
    kTitle,
    kFollower,
    kShake,
    kShaderDriver,
    kCheck,
    kCushionItem,
    kCushionDent,
    kWarmup,
    kWarmupTarget,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The save after the rack's drag and the frames the check reports at: while the marker eases, mid-drag,
// after the drag, while the picture shows, after it has gone.
constexpr int kSaveFrame = 90;
constexpr int kReportFrames[] = {10, 30, 90, 160, 240};
// The picture: every channel of every texel at this level (opaque white).
constexpr unsigned char kPictureLevel = 255;
// The title's bar (the picture's white) and the marker, in screen pixels from the bottom left: the
// bar's centre and size, the marker's start and its target's place.
// The sphere's centre (world units) and radius.
constexpr float kSphereAt[3] = {0.5f, -2.0f, 0.0f}, kSphereRadius = 0.6f;
// The zones: each one's cubemap (every face one colour) and its directional light's colour (intensity
// 1, shining along +z onto the front of the zone sphere, whose shader adds the current zone's
// first cubemap times the published intensity to the first light); the first zone's sky cubemap,
// which its skybox shows behind the room. The second zone's intensity, 2, is published gamma-encoded.
constexpr unsigned char kZoneCube[2][3] = {{153, 77, 26}, {26, 77, 128}};
constexpr float kZoneLight[2][3] = {{0.25f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.25f}};
constexpr unsigned char kZoneSky[3] = {40, 60, 110};
constexpr float kSecondZoneIntensity = 2.0f;
constexpr float kZoneSphereAt[3] = {6.5f, 2.0f, 0.0f}, kZoneSphereRadius = 0.8f;
// The cushion (tools/datagen/content/DentSurfacePart.h), bottom right.
constexpr float kCushionAt[3] = {6.0f, -2.3f, 0.0f};
constexpr float kTitleAt[2] = {320.0f, 330.0f}, kTitleSize[2] = {200.0f, 20.0f};
constexpr float kMarkerFrom[2] = {260.0f, 300.0f}, kMarkerTo[2] = {380.0f, 300.0f};

// The zone skybox shader (the current zone's third cubemap around the camera), which the zones find
// by name: the data's preload shaders hold it.
GlslShaderForTools ZoneSkyShader();

bool BuildShapes(SmokeRoom::Content& out, bool broken);

struct Built
{
    GameObject* mainCamera = nullptr;
    Vector3f rack, doorway, bell, cushion;
};

bool Build(TouchRoomSink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error);

// FOLDER/scripts.replay: the rack dragged right past its end (frames 20 to 50), a tap on the doorway
// (frame 100), a tap on the bell while the picture shows (frame 170, which only dismisses it), the
// cushion rubbed (frames 210 to 246, once the picture has let the input go) and a tap on the bell
// (frame 260). FOLDER/continued.replay, for a run continued from the save after the drag: the same
// after the drag, kContinuedShift frames earlier.
constexpr int kContinuedShift = 60;
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
} // namespace SceneScriptsRoom
