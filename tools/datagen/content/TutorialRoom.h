#pragma once
// The tutorial room: every object the tutorial graph looks up by name (102 names, each on exactly
// one object, all active at Start; start-hidden ones hidden through their VisibilityController),
// with the components its role asks for, the short clips its play-animation nodes name, and the
// graph's host with `flag12` preset true. Names, clips and the version come from the graph's
// literal table (Game/Graphs/Tutorial/Tutorial.graph).
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "tools/datagen/content/SmokeRoom.h"

#include <functional>
#include <map>
#include <span>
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
    // What the player sees (assets the caller writes): a unit cube, the faces' colour, the colour of
    // the first face's marker and the backdrop's colour (lit materials, kLight).
    Object* cubeMesh = nullptr;
    Object* faceMaterial = nullptr;
    Object* markerMaterial = nullptr;
    Object* backdropMaterial = nullptr;
    Object* hiddenMaterial = nullptr; // the cube of the object the opening and the resume hide
    // The touch receiver's script index (a touched puzzle item hands its touches to it).
    size_t touchReceiverScript = size_t(-1);
};

// The face whose cube is the marker (the first instruction's glide ends on it) and the face the
// opening cutscene returns to, by lookup number.
constexpr int kMarkerFace = 16;
constexpr int kOpeningEndFace = 87;
// The object the opening (after its cutscene) and the resume hide, set beside the resume's face.
constexpr int kHiddenAtStart = 88;
constexpr int kResumeFace = 51;
// Where a face's view camera sits before the face (its fixed camera looks along +z, 60 degrees).
constexpr float kViewDistance = 5.0f;
// The room's light. A face seen straight on (normal -z) meets the sun at cos 20 x cos 25 = 0.85:
// 1.5 x 0.85 is above 1 even beside the eyepiece's fifth of the ambient, so the faces' pure
// colours stay full there; the cubes' sides show the light's direction (the left 0.3 + 1.5 x 0.40,
// the top 0.3 + 1.5 x 0.34, the right and bottom the ambient alone). The backdrop's grey albedo
// is low enough that it stays a mid grey lit so (0.32 x 1.58, 0.32 x 1.34 with the eyepiece),
// far below the white of the text. Tests/Classes/PlayerEndToEnd.py (TUTORIAL_LIGHT) derives the
// frames' colours from them.
inline const SmokeRoom::RoomLight kLight = {0.3f, Vector3f(20.0f, 25.0f, 0.0f), 1.5f};
constexpr float kBackdropAlbedo = 0.32f;
// The backdrop is tiled (SmokeRoom::SurfacePattern::kTiles): a tile this many units square.
constexpr float kBackdropTile = 2.5f;

// The game script classes the room uses (their scripts join the assets in this order); the HUD's
// inventory viewer, the text line, the text box's title and the music manager come last, then the
// atlas, font and panel the title is drawn with.
const std::vector<const qv::TypeInfo*>& ScriptClasses();
constexpr size_t kViewerScript = 20, kTextLineScript = 21, kTextTitleScript = 22, kMusicScript = 23, kAtlasScript = 24,
                 kFontScript = 25, kPanelScript = 26;
// The graph state saver beside the graph's component (its flags survive a reload).
constexpr size_t kGraphStateSaverScript = 27;
// The HUD's message box (the chains' boxes, each closed by a touch).
constexpr size_t kMessageBoxScript = 28;
// The HUD's item prompt (a pickup's item shown until a touch).
constexpr size_t kItemPromptScript = 29;
// The HUD's goggles button (its click relay and its flash) and the UI camera's touch front end.
constexpr size_t kHudButtonScript = 30, kHudFlashScript = 31, kEventCameraScript = 32;
// The goggles button's centre on the UI camera's screen, in pixels from the bottom left.
constexpr float kGogglesButtonX = 600.0f, kGogglesButtonY = 30.0f;
// The inventory strip's slots (64 pixels square, bottom left, clear of the text line) and their
// centres, as the goggles button's; the strip's script classes.
constexpr int kStripSlots = 3;
constexpr float kStripSlotX = 40.0f, kStripSlotStep = 72.0f, kStripSlotY = 40.0f;
constexpr size_t kInventorySlotScript = 33, kTextureScript = 34;
// The hint manager, and the HUD's hint button above the goggles button (hidden until a hint is
// revealed).
constexpr size_t kHintManagerScript = 35;
constexpr float kHintButtonX = 600.0f, kHintButtonY = 90.0f;

// The code lock's keys (lookup name 23's): a row before the lock, each key's symbol its place in
// the row; the code the right entry presses, and the keys' object names.
constexpr int kLockKeys = 3;
constexpr int kLockCode[] = {2, 0};
const Vector3f kLockKeyOffset(-0.3f, 0.0f, -0.6f);
constexpr float kLockKeyStep = 0.3f, kLockKeySize = 0.25f;
inline std::string LockKeyName(int k)
{
    return "Tutorial Code Lock Key " + std::to_string(k);
}

// The staged spinner's (lookup name 39's) targets, one a stage, in degrees from its rest, and the
// degrees a pixel of horizontal drag turns it.
constexpr float kSpinnerTargets[] = {45.0f, 90.0f, 135.0f};
constexpr float kSpinnerDegreesPerPixel = 0.5f;
// Its hints: the default list's, then hint set 0's (the second stage's target) and set 1's (the
// third's), one hint each.
constexpr const char* kSpinnerHints[] = {"TURN THE SPINNER", "LISTEN FOR THE SECOND SOUND",
                                         "TURN ON TO THE LAST SOUND"};
// The joined third and fourth receivers' hint item (lookup name 98): the default list's (offered
// once the graph shows its text line), then hint sets 0 and 1; the graph picks set 1 once either
// receiver's animation has finished.
constexpr const char* kJoinedReceiversHints[] = {"PLACE THE LAST TWO ITEMS", "EACH ITEM HAS ITS RECEIVER",
                                                 "ONE RECEIVER STILL WAITS"};
constexpr int kJoinedReceiversHintItem = 98;

struct Built
{
    GameObject* controller = nullptr; // the game controller's object (lookup name 3)
    GameObject* hud = nullptr;        // the HUD's object (lookup name 60)
    GameObject* inventory = nullptr;  // the inventory manager's object (lookup name 8)
    ScriptingObjectPtr startFace = nullptr;
    // Every lookup name's object, by its text.
    std::map<std::string, GameObject*> named;
};

// The graph's literal table, in its order.
struct Literal
{
    const char* id;
    const char* text;
    const char* role;
};
std::span<const Literal> Literals();

// False with the reason: a name matching no object or two, a clip missing on its target, a
// reference to an object the room does not hold.
bool Build(Sink& sink, Built& built, std::string& error);

// The pointer object one variant renames (lookup name 49, the indicator of two pointer steps).
constexpr int kRenamedPointer = 49;
// Appends " Renamed" to that object's name, so the graph's lookup finds nothing; false without it.
bool RenamePointerObject(Built& built);
} // namespace TutorialRoom
