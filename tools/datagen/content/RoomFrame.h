#pragma once
// The frame every room's corners share, for a corner's sub-room and for a room's whole level. A
// sub-room (the Lab's "lab-kinet", "lab-power", ...) is a campaign level on
// the save path's services (the master object among them), the main camera with its rig, the
// controller's object (touches, routed as the game routes them: every new touch to the controller,
// which hands it to an active item only; controller, inventory, the eyepiece), the HUD's strip and
// prompt (tools/datagen/content/HudStripPart.h), the corner graph's host with its GraphStateSaver and
// the replay's input driver ("message HOST CallInput NAME"), and faces with their views and fixed
// limits. A room registers its corners with the frame (a RoomSet, listed in Rooms(): LabRoom.cpp,
// ShipRoom.cpp); a corner's part file gives a Corner: its variants, its graph, its own scripts, its
// shapes and its objects, added through a Room, and its replay. A room's whole level (the Lab's variant "lab",
// LabWholePart.cpp) builds every corner of its set in one scene under the master graph: each corner
// as its sub-room builds it, moved under a root at its place, its scripts mapped to the room's, its
// first face reached from the start face. What several corners make is made by the frame's helpers:
// a laser mirror's rig (MirrorRig, Room::Mirror), one-colour particles (ColourMaterial,
// Room::Particles), movies (Room::Movies), the one music manager (Room::Moods), a held item another
// corner made (Room::HeldItem). The Room checks names: a name that matches no object or two, or a
// clip that was not made, fails the generation with the name.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "tools/datagen/content/HudStripPart.h"
#include "tools/datagen/content/ObjectRename.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomBuilder.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class AnimationClip;
class AudioClip;
class Component;
class GameObject;
class Material;
class Texture2D;
class Transform;
namespace qv
{
struct TypeInfo;
}
namespace Game
{
class Cutscene;
class Face;
class GameController;
class HUD;
class InventoryItem;
class InventoryManager;
class LevelEndPanel;
class MessageBox;
class MusicManager;
class PuzzleItem;
class PuzzleItemLaserMirror;
class WidgetFont;
} // namespace Game

namespace RoomFrame
{
// The frame's scripts, the first indices of every corner's script list; then the corner's graph
// (kGraphScript) and the corner's own from kCornerScripts, in the order of Corner::scripts.
enum Script : size_t
{
    kTouchReceiver,
    kControlManager,
    kController,
    kTouchPick,
    kInventory,
    kGoggles,
    kFace,
    kFaceView,
    kLimits,
    kCameraController,
    kGraphSaver,
    kItem,
    kPickup,
    kVisibility,
    kItemRenderer,
    kEventCamera,
    kPanel,
    kTexture,
    kFlash,
    kSlot,
    kViewer,
    kHudButton,
    kLabel,
    kPrompt,
    kHud,
    kInputDriver,
    kAnimationSaver,
    kWidgetAtlas, // the text font's atlas and font (Room::HudMessageBox's label)
    kWidgetFont,
    kGraphScript,
    kCornerScripts
};

constexpr int kScreenWidth = 640, kScreenHeight = 360;
// The HUD's layer; the held items' models' layer and their icon cameras' (the inventory's shown and
// hidden layers are the icon layer and the next).
constexpr int kHudLayer = 5, kModelLayer = 9, kIconLayer = 10;
// The laser mirrors' targets' layer, named "LaserTarget" by every corner that has one.
constexpr int kLaserTargetLayer = 12;
// The main camera stands this far before the start face, at (0, 0, -kCameraDistance) facing +z.
constexpr float kCameraDistance = 10.0f;
// The generator's one-second tone (a 16-bit mono 48 kHz WAV) beside the data, which a corner's sound
// clips stream: its file and its size.
constexpr const char* kToneResource = "sharedassets0.resource";
constexpr uint64_t kToneBytes = 44 + 48000 * 2;
// A held item's box.
constexpr Vector3f kHeldSize{0.8f, 0.8f, 0.5f};

class Room;
struct Built;

// A whole level's variants' faults.
enum WholeFault
{
    kWholePlain,
    kWholeDuplicateCheckpoint, // a checkpoint added whose hash is another's
    kWholeNoLayerB,            // a corner's layer left out of the tag manager
};

// One of a corner's variants; `fault` is handed to the corner's steps (0: the plain room).
struct Variant
{
    const char* name;
    const char* meaning; // for the generator's usage text
    int fault;
    // Whether the room checks that every object and clip literal of the graph is there once (bad
    // scene data on purpose turns it off).
    bool checked = true;
    // A layer of the corner's list left out of the tag manager (bad scene data), or null.
    const char* unnamedLayer = nullptr;
};

struct Corner
{
    const char* levelName;  // the campaign level: its scene's and its controller's name
    const char* hostName;   // the graph's host object
    const char* replayName; // FOLDER/<replayName>.touches (and -continue), or null for none
    std::vector<Variant> variants;
    // The corner graph's component (on the host) and the corner's own scripts.
    const qv::TypeInfo* graph;
    std::vector<const qv::TypeInfo*> scripts;
    // The corner graph's literal table (its <Graph>.literals.inc): --rename-object resolves in it.
    std::vector<ObjectRename::Literal> literals;
    int hudSlots = 4;
    // Layers the corner names (index, name), registered with the tag manager.
    std::vector<std::pair<int, const char*>> layers;
    // The boxes, clips and textures (through the frame's shape helpers); false when one cannot be made.
    bool (*buildShapes)(SmokeRoom::Content& shapes, int fault);
    // The corner's objects and their scripts on the frame; false with the reason kept in the room.
    bool (*build)(Room& room, int fault);
    // The replay (Playthrough tables) into `folder`; false with the reason.
    bool (*writeReplay)(const Built& built, const std::string& folder, std::string& error);
    // The replay's object map (short name -> object name) and its step table, the room master's inputs
    // as "message HOST CallInput NAME" lines: the whole level's replay takes the steps split at those
    // lines (the master raises the inputs); writeReplay plays them, with the sub-room's own checks.
    std::map<std::string, std::string> (*replayObjects)(const Built& built) = nullptr;
    std::vector<Playthrough::Step> (*replaySteps)(const Built& built) = nullptr;
    // A touched point the steps name that is no object's (null: none): its world place, or false.
    bool (*replayPoint)(const Built& built, const std::string& name, Vector3f& at) = nullptr;
};

// A room's corners as the frame knows them: the names of the frame's own objects ("<prefix>.Camera",
// ".HUD", ".Music", ".Grey"), its sub-rooms, and its whole level (every corner in one scene), if any.
struct RoomSet
{
    const char* prefix;
    const std::vector<const Corner*>& (*corners)();
    const Corner* (*whole)() = nullptr;
    // The whole level's campaign, its loaders' level list.
    std::vector<std::string> (*campaign)() = nullptr;
    // Whether the whole level makes an object (or clip) of that name once for every corner that
    // names it: the first corner to make it makes it, the later ones find it and add their roles.
    bool (*shared)(const std::string& name) = nullptr;
    // The light its scenes are drawn in (its boxes lit, its sun "<prefix>.Sun"), or null: unlit.
    const SmokeRoom::RoomLight* light = nullptr;
};
// Every room, registered in RoomFrame.cpp; each set is defined by its room's file.
const std::vector<const RoomSet*>& Rooms();
// The selected room's set.
const RoomSet& SelectedSet();
// How far before the whole level's row of corners the view of its start face stands.
float WholeViewDistance();
// Whether the selected variant is a room's whole level (for a corner's buildShapes; its build asks the Room).
bool Whole();
// The selected whole level's campaign (empty for a sub-room).
std::vector<std::string> SelectedCampaign();

// The corner and its fault for a variant name, or null for a variant that is no room's corner.
const Corner* FindCorner(const std::string& variant, int* fault = nullptr, const RoomSet** in = nullptr);
// Every corner's variants, for the generator's variant list.
std::vector<Variant> AllVariants();

// The generator's steps for the chosen corner: Select first, then the touch room's steps with these.
bool Select(const std::string& variant);
const std::vector<const qv::TypeInfo*>& ScriptClasses();
bool BuildShapes(SmokeRoom::Content& shapes, bool unused);
bool Build(TouchRoomSink& sink, const SmokeRoom::Content& shapes, bool unused, Built& built, std::string& error);
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error);
const Corner& Selected();

// --- Shapes: for a corner's buildShapes ------------------------------------------------------------

// A box of the room's (lit in a lit room; with a box collider when `collider`), or null.
GameObject* Box(SmokeRoom::Content& shapes, const char* name, Vector3f at, Vector3f size, const float (&rgb)[3],
                bool collider);
// A large surface of the room (a wall, a floor, a table's top): in a lit room lit and textured by
// `pattern` repeating every `repeat` units (`repeatAlong` along x, SmokeRoom::AddSurfaceMaterial);
// else as Box (without collider).
GameObject* Surface(SmokeRoom::Content& shapes, const char* name, Vector3f at, Vector3f size, const float (&rgb)[3],
                    SmokeRoom::SurfacePattern pattern, float repeat, float repeatAlong = 0.0f);
// A legacy clip that lifts the object standing at `from` by `lift` and sets it back over `seconds`
// (played once), among the assets; false when it cannot be made.
bool LiftClip(SmokeRoom::Content& shapes, const char* name, Vector3f from, float seconds,
              Vector3f lift = Vector3f(0.0f, 0.5f, 0.0f));
// A held item's icon rig (HudStripPart::AddItemModel as "<name>.Model", ".IconCamera",
// ".ExamineCamera"), the `index`-th held item's place out of sight.
bool HeldModel(SmokeRoom::Content& shapes, const char* name, int index, const float (&rgb)[3]);
// A bare object at `at` (a disabled camera when `camera`), under `parent` when set.
GameObject& Point(SmokeRoom::Content& shapes, const std::string& name, Transform* parent, Vector3f at, bool camera);
// A laser mirror's rig about the box `mirror` (made first): "<mirror>.Pivot" at its place with the
// box under it, ".MirrorPoint" and ".NormalPoint" (a unit towards the viewer) on the box, the
// laser's ".Source" `sourceFrom` away and its ".View" (a disabled camera) at the box; false without
// the box.
bool MirrorRig(SmokeRoom::Content& shapes, const char* mirror, Vector3f sourceFrom);
// A cutscene of half a second on `go` (its Cutscene the corner's script `script`), one track moving
// that object; null on a failure.
Game::Cutscene* OneTrackCutscene(Room& room, GameObject& go, size_t script);
using HudStripPart::MessageBoxGrey;
// A material of one colour, unlit (SmokeRoom::UnlitShader: a particle system's), or null.
Material* ColourMaterial(SmokeRoom::Content& shapes, const char* name, const ColorRGBAf& colour);
// A held item and its icon model's colour, a row of a corner's table of held items.
struct HeldLook
{
    const char* name;
    float rgb[3];
};
// Where a rig's target stands from its mirror so that a turn of 17.5 degrees from home sends the beam
// there, and the swipe that turns it so: 15 pixels a degree (the mirror's drag gain of 4 at 60 frames
// a second).
constexpr Vector3f kMirrorTargetFrom{2.95f, 0.0f, -0.52f};
constexpr float kMirrorSwipe = 270.0f;

// --- The room: for a corner's build ------------------------------------------------------------------

struct Built
{
    GameObject* mainCamera = nullptr;
    std::map<std::string, GameObject*> views; // face name -> its view ("start": the main camera)
    // A whole level: each corner's level name -> its first face (reached from the start face by a
    // spread on it, left back to the start face by a pinch or the back button).
    std::map<std::string, std::string> cornerStarts;
    // The movies the room's objects play (Room::Movies), written under Data/Raw with the replay.
    std::vector<std::pair<std::vector<const char*>, uint32_t>> movies;
    Vector3f slotCentre;            // the HUD strip's first slot, in pixels from the bottom left
    Vector3f promptCentre;          // the item prompt
    std::vector<Rectf> hudControls; // where a touch begins on a HUD control, as promptCentre counts
    const SmokeRoom::Content* shapes = nullptr;
    int fault = 0;
};

class Room
{
  public:
    Room(TouchRoomSink& sink, const SmokeRoom::Content& shapes, Built& built, std::string& error);

    TouchRoomBuilder& Scripts() { return m_Builder; }
    // Whether the room is a whole level (every corner in one scene) rather than a corner's sub-room.
    bool Whole() const { return RoomFrame::Whole(); }
    const TouchRoomSink& Sink() const { return m_Sink; }
    int FaultOf() const { return m_Built.fault; }
    const SmokeRoom::Content& Shapes() const { return m_Shapes; }
    // The script of that index (the frame's, or kCornerScripts + i for the corner's own i-th), or null.
    ScriptingObjectPtr Add(GameObject& go, size_t script);
    template <class T> T* Add(GameObject& go, size_t script) { return static_cast<T*>(Add(go, script)); }
    bool Fail(const std::string& reason) { return m_Builder.Fail(reason); }
    bool Ok() const { return m_Builder.Ok(); }

    // The one object of that name among the shapes and the room's own objects; null (and the
    // generation fails) when none or two are named so.
    GameObject* Object(const std::string& name);
    // A plain object (a transform only, or with the named components) placed at `at`.
    GameObject& Plain(const char* name, Vector3f at);
    // A component added by its class name ("AudioSource", ...) and written with the level, or null.
    Component* AddComponent(GameObject& go, const char* className);
    // The object's touch receiver and puzzle script `script`, in state `state`; null on a failure.
    Game::PuzzleItem* Item(const std::string& name, size_t script, int state);
    template <class T> T* Item(const std::string& name, size_t script, int state)
    {
        return static_cast<T*>(Item(name, script, state));
    }
    // The clip of that name made by LiftClip on the object's Animation (not played automatically),
    // its plays saved by the object's AnimationSaver; false when the clip or a component is missing.
    bool Clip(const std::string& object, const char* clip);
    // A held item (its HeldModel made): a pickup in `state`, its inventory item drawn by its icon,
    // its visibility controller; null on a failure.
    Game::InventoryItem* Held(const std::string& name, int state, const char* displayKey);
    // The item in the inventory from the start (in a whole level, unless it is a shared item).
    void Give(Game::InventoryItem* item);
    // The texture of that name among the shapes' assets; null (and the generation fails) when none.
    Texture2D* Texture(const std::string& name);
    // The held item Held made of that name (in a whole level, maybe another corner's); null (and the
    // generation fails) when none was made.
    Game::InventoryItem* HeldItem(const std::string& name);
    // Movies of that length on the media clock that the corner's objects play, written in both
    // aspect folders under Data/Raw (WriteMovies) beside the sub-room's or the whole level's data.
    void Movies(const std::vector<const char*>& movies, uint32_t milliseconds)
    {
        m_Built.movies.emplace_back(movies, milliseconds);
    }
    // The HUD's message box, which the graphs' texts show: a box over the screen's middle on the grey
    // `grey` (made by MessageBoxGrey), its label and prompt in it, on a panel of its own on the HUD
    // layer (objects `root`, "<root>.Box" and in it "<root>.Backdrop", "<root>.Label", "<root>.Prompt");
    // a touch closes it (HudStripPart::BuildMessageBox). The label writes in the game's text font,
    // made once for the level ("<prefix>.Atlas", "<prefix>.Font"). `script` is the corner's MessageBox;
    // null on a failure.
    Game::MessageBox* HudMessageBox(const std::string& root, size_t script, const char* grey);
    // The room's one music manager (its object "<prefix>.Music", made with the script of that index on the
    // first call) gains the moods; false on a failure.
    bool Moods(size_t script, const std::vector<const char*>& moods);
    // An inventory item drawn by its icon (its HeldModel made, the model renamed `model` when set) that
    // is no pickup, such as one that pickups are gathered into; null on a failure.
    Game::InventoryItem* Carried(const std::string& name, const char* displayKey, const std::string& model = {});

    // A face at `at` (a box collider of `size` when set), its view `viewFrom` away (a disabled
    // camera with fixed limits), unlocked unless `locked`, holding the named items; the view is
    // Built::views[name]. The first face made is the start face.
    Game::Face* Face(const char* name, Vector3f at, Vector3f viewFrom, bool locked,
                     const std::vector<std::string>& items, Vector3f size = Vector3f(0.0f, 0.0f, 0.0f));
    // A face on an object already made (a shape), as Face; it adds no collider.
    Game::Face* FaceOn(const std::string& object, Vector3f viewFrom, bool locked,
                       const std::vector<std::string>& items);
    // The main camera and every face's view (those made and those to come) draw the layers of `mask`
    // beside the default one.
    void DrawLayers(uint32_t mask);
    // The object's laser mirror (script `script`, in `state`) on its MirrorRig, turning about the
    // vertical, aimed at the named targets; null on a failure.
    Game::PuzzleItemLaserMirror* Mirror(const std::string& name, size_t script, int state,
                                        const std::vector<std::string>& targets);
    // A particle system on the object drawn with the ColourMaterial `material`, still until played,
    // its seed fixed so every generation writes the same data; false on a failure.
    bool Particles(const std::string& object, const char* material, uint32_t seed);

    Game::GameController* Controller() const { return m_Controller; }
    Game::InventoryManager* Inventory() const { return m_Inventory; }
    GameObject& Controls() const { return *m_Controls; }
    // The HUD (its object "<prefix>.HUD"), made before the corner's objects.
    Game::HUD* Hud() const { return m_Hud; }
    GameObject& MainCamera() const { return *m_Built.mainCamera; }
    // The graph component on the host (after the corner's build: the room makes it last).
    ScriptingObjectPtr Graph() const { return m_Graph; }

    // The frame (with the HUD) before the corner's objects, and the host and checks after them.
    bool Begin();
    bool Finish();
    // A whole level: around each corner's build, its scripts mapped to the room's, then its objects
    // moved under a root at its place and its first face joined to the start face.
    void BeginCorner(size_t corner);
    bool EndCorner();
    // In a whole level, the corner's first face is reached by its graph's camera moves only, not from
    // the start face (call it before the corner's first face).
    void NoEntry();
    // In a whole level, the object of a name the room's set shares (or of one of its rigs, such as
    // "<name>.View") that an earlier corner or the level itself made, else null: the one way a part
    // asks for a shared object (Plain, Face, Held and Add go through it).
    GameObject* Shared(const std::string& name);
    // In a whole level, the shared object an earlier corner made stands from now on at `at` among
    // this corner's objects (its own coordinates, under its root): for one whose use here depends on
    // where it stands, such as a slider handing its touch on to the next. Null (and the generation
    // fails) when no earlier corner made it.
    GameObject* Claim(const std::string& name, Vector3f at);
    // In a whole level, the view of an earlier corner's face looks from `from` among this corner's
    // objects (its own coordinates, under its root), still its face's: for a face over an object this
    // corner claimed. False (and the generation fails) when no face of that name was made.
    bool ClaimView(const std::string& face, Vector3f from);
    // The level's start face (the first face made), or null before it.
    Game::Face* StartFace() const { return m_StartFace; }

  private:
    size_t ScriptOf(size_t script) const;
    bool NameLayers();
    bool CheckNames();
    Game::Face* FaceOf(GameObject& faceObject, Vector3f viewFrom, bool locked, const std::vector<std::string>& items);
    Game::Face* SharedFace(GameObject& faceObject, Vector3f viewFrom, bool locked,
                           const std::vector<std::string>& items);

    TouchRoomSink& m_Sink;
    const SmokeRoom::Content& m_Shapes;
    Built& m_Built;
    TouchRoomBuilder m_Builder;
    std::vector<GameObject*> m_Own;
    std::vector<GameObject*> m_Claimed; // the shared objects the corner being built moves to its place
    std::vector<std::pair<GameObject*, Vector3f>> m_ClaimedViews; // other corners' views, from its places
    std::map<GameObject*, std::vector<AnimationClip*>> m_Clips;   // each object's clips so far
    Game::GameController* m_Controller = nullptr;
    Game::InventoryManager* m_Inventory = nullptr;
    GameObject* m_Controls = nullptr;
    Game::Face* m_StartFace = nullptr;
    Game::HUD* m_Hud = nullptr;
    ScriptingObjectPtr m_Graph = nullptr;
    std::map<std::string, Game::InventoryItem*> m_Held;
    Game::MusicManager* m_Music = nullptr;
    Game::WidgetFont* m_TextFont = nullptr; // made by the first message box
    // A whole level: the corner being built (none: the level's own objects), where its own objects
    // begin among m_Own, and its first face.
    const Corner* m_Corner = nullptr;
    size_t m_CornerIndex = 0, m_OwnBegin = 0;
    Game::Face* m_CornerFace = nullptr;
    bool m_NoEntry = false;
    uint32_t m_Drawn = 1u; // the layers the cameras draw
    // A whole level: the scripts and components added to each shared object, each once.
    std::map<std::pair<GameObject*, size_t>, ScriptingObjectPtr> m_SharedScripts;
    std::map<std::pair<GameObject*, std::string>, Component*> m_SharedComponents;
    std::vector<std::string> m_Moods;
};

// --- The replay: for a corner's writeReplay ------------------------------------------------------------

// A replay scene on the room: an object's place is its transform's (the names of `objects`, a
// short name to the object's, or the object's own name; a face made by Room::Face by its name),
// a face's camera is its view's ("start"
// the main camera's), and the HUD's points are "prompt", "back" (the back button, 40 pixels in
// from the top right) and "slot0".."slot9"; a spread or pinch keeps its fingers off the HUD's
// controls within the object's box collider.
Playthrough::Scene SceneOf(const Built& built, const std::map<std::string, std::string>& objects);
// The same, with points that are no object's centre, found before the objects.
Playthrough::Scene SceneOf(const Built& built, const std::map<std::string, std::string>& objects,
                           const std::map<std::string, Vector3f>& points);
// The movies, each `milliseconds` long on the media clock, in both aspect folders under
// FOLDER/Data/Raw; false with the reason.
bool WriteMovies(const std::string& folder, const std::vector<const char*>& movies, uint32_t milliseconds,
                 std::string& error);

// --- The level's end: for a corner's build -----------------------------------------------------------

// The level's end panel (BuildLevelEndPanel) on the HUD layer, of the corner's LevelEndPanel and
// PanelGroupAlpha scripts `script` and `groupScript` and the frame's widget panel: the controller's
// panel. Null on a failure.
Game::LevelEndPanel* AddLevelEndPanel(Room& room, const std::string& name, size_t script, size_t groupScript);

// --- A whole level's shared names: for a RoomSet's `shared` ------------------------------------------

// The objects, clips and moods two or more graphs of a whole level's literal table name (what its
// RoomSet's `shared` makes once), and whether `name` is one of them (each table's set found once, a
// table known by its address).
std::set<std::string> NamedByTwoGraphs(const std::vector<ObjectRename::Literal>& literals);
bool NamedByTwoGraphs(const std::vector<ObjectRename::Literal>& literals, const std::string& name);

// --- Sounds: for a corner's buildShapes and build ------------------------------------------------------

// A clip of the generator's tone beside the data (kToneResource) named `name` among the assets, or
// null; ToneClip finds it again for the build (null, and the generation fails, when none was made).
AudioClip* AddToneClip(SmokeRoom::Content& shapes, const char* name);
AudioClip* ToneClip(Room& room, const char* name);
} // namespace RoomFrame
