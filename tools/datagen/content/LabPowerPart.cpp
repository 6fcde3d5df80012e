// The Lab's power corner (variants "lab-power", "lab-power-broken") on the Lab corners' frame
// (tools/datagen/content/LabRoom.h): every object the LAB_Power graph looks up by name, from the
// Lab's name table, with what its chains reach, on one board seen from four faces whose views stand
// a little apart before it (the cutscene's face is the start face; the hatch's starts locked). The
// cell receiver starts active and the fuse and plug receivers locked, the crank limited, the lever
// locked, the cell slot and the fuse box hidden; the two cells (state "Drained"), the fuse and the
// plug start in the inventory. The broken variant names the notes otherwise and leaves the charge
// gauge without its gauge. The replay plays the whole corner from its scenario table; its moments
// name where each step has settled (Tests/Classes/PlayerEndToEnd.py, cases lab_power*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/LAB_Power.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/SceneEffects.h"
#include "Game/Objects/SmallEffects.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrank.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwitch.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "tools/datagen/content/LabRoom.h"
#include "tools/datagen/content/ObjectRename.h"
#include "tools/datagen/content/Playthrough.h"

#include <iterator>
#include <map>
#include <string>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace LabPowerPart
{
using namespace LabRoom;
#define LAB_DATA(id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LabData.def"
#undef LAB_DATA

// The corner's own scripts, from kCornerScripts.
enum PowerScript : size_t
{
    kReceiver = kCornerScripts,
    kButton,
    kCrank,
    kLever,
    kGauge,
    kLamp,
    kCutscene,
    kMusic,
    kScroller,
};

enum Fault
{
    kPlain,
    kBroken, // the notes named otherwise, the charge gauge without its gauge
};

// The board's boxes: name, centre, size, colour, collider.
struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kMachine{1.2f, 1.2f, 0.4f};
constexpr Vector3f kLampSize{0.6f, 0.4f, 0.2f};
constexpr Vector3f kPanelItem{1.2f, 1.0f, 0.4f};
const Shape kBoxes[] = {
    // The machine's row, animated by the chains.
    {kPowerPiston, {-7.0f, 3.0f, 0.0f}, kMachine, {0.6f, 0.6f, 0.7f}, false},
    {kPowerFlywheel, {-5.0f, 3.0f, 0.0f}, kMachine, {0.7f, 0.6f, 0.4f}, false},
    {kPowerGenerator, {-3.0f, 3.0f, 0.0f}, kMachine, {0.3f, 0.5f, 0.8f}, false},
    {kPowerCoil, {-1.0f, 3.0f, 0.0f}, kMachine, {0.8f, 0.4f, 0.2f}, false},
    {kPowerHatch, {1.0f, 3.0f, 0.0f}, kMachine, {0.5f, 0.3f, 0.6f}, false},
    {kPowerPanel, {3.0f, 3.0f, 0.0f}, kMachine, {0.4f, 0.7f, 0.5f}, false},
    {kPowerGauge, {5.0f, 3.0f, 0.0f}, {0.3f, 1.2f, 0.2f}, {0.9f, 0.9f, 0.9f}, false},
    {kPowerChargeGauge, {7.0f, 3.0f, 0.0f}, {0.3f, 1.2f, 0.2f}, {0.9f, 0.8f, 0.5f}, false},
    // What the player touches: the receivers, the crank, the lever, the slot and the box.
    {kPowerCellReceiver, {-6.0f, 0.5f, 0.0f}, {1.6f, 1.6f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
    {kPowerCellSlot, {-6.0f, -1.2f, 0.0f}, {1.0f, 0.8f, 0.4f}, {0.2f, 0.9f, 0.9f}, true},
    {kPowerCrank, {-3.0f, 0.5f, 0.0f}, {1.2f, 2.0f, 0.6f}, {0.8f, 0.2f, 0.2f}, true},
    {kPowerLever, {0.0f, 0.5f, 0.0f}, {0.6f, 1.8f, 0.6f}, {0.9f, 0.5f, 0.1f}, true},
    {kPowerFuseReceiver, {3.0f, 0.5f, 0.0f}, {1.4f, 1.4f, 0.4f}, {0.4f, 0.4f, 0.6f}, true},
    {kPowerFuseBox, {6.0f, 0.5f, 0.0f}, {1.4f, 1.4f, 0.4f}, {0.2f, 0.8f, 0.3f}, true},
    {kPowerKey, {-4.5f, -2.6f, 0.0f}, kPanelItem, {0.9f, 0.8f, 0.1f}, true},
    {kPowerSocket, {-1.5f, -2.6f, 0.0f}, kPanelItem, {0.3f, 0.3f, 0.3f}, true},
    {kPowerNotes, {1.5f, -2.6f, 0.0f}, kPanelItem, {0.9f, 0.9f, 0.8f}, true},
    {kKinetGaugeReceiver, {4.5f, -2.6f, 0.0f}, kPanelItem, {0.4f, 0.5f, 0.4f}, true},
};

const char* const kLamps[] = {kPowerLamp1, kPowerLamp2, kPowerLamp3, kPowerLamp4, kPowerLamp5, kPowerLamp6};
// The crank's arc: its box above the crank, its clip.
constexpr const char* kCrankArc = "Lab.Power.Crank.Arc";
constexpr const char* kCrankArcClip = "PowerCrankArcFlicker";
constexpr Vector3f kCrankArcAt{-3.0f, 1.8f, -0.4f};
constexpr float kCrankArcRgb[3] = {0.6f, 0.8f, 1.0f};
// The arc's clip as the shapes made it (the build makes it its animation's default).
AnimationClip* g_ArcClip = nullptr;
// The float a lamp's switch sets (the switch's default property).
constexpr const char* kLampProperty = "_Glow";

// The replay's timings, in frames of 1/64 s: a finger's travel on the crank (edge-on) and
// the lever (both up), and what the chains after them take.
constexpr float kCrankTravel = -150.0f, kLeverTravel = -150.0f;
constexpr int kCrankFrames = 30, kLeverFrames = 20;
constexpr int kCutsceneFrames = 240, kCrankSettleFrames = 120, kRunFrames = 220, kThirdRunFrames = 170,
              kPanelFrames = 60;

// The held items: the four the inventory starts with, in its order, then the key on the panel.
struct Held
{
    const char* name;
    float rgb[3];
    const char* displayKey;
    const char* state; // its item state, or null
};
const Held kHeld[] = {
    {kPowerFuse, {0.2f, 0.3f, 0.9f}, "ITEM_LAB_POWER_FUSE", nullptr},
    {kPowerFirstCell, {0.9f, 0.2f, 0.6f}, "ITEM_LAB_POWER_FIRST_CELL", kDrainedState},
    {kChargedCell, {0.2f, 0.9f, 0.2f}, "ITEM_LAB_CHARGED_CELL", kDrainedState},
    {kPowerPlug, {0.9f, 0.5f, 0.1f}, "ITEM_LAB_POWER_PLUG", nullptr},
    {kPowerKey, {0.9f, 0.8f, 0.1f}, "ITEM_LAB_POWER_KEY", nullptr},
};
constexpr int kGivenCount = 4;

// Each clip on its one object, a quarter to a whole second long.
struct ClipOn
{
    const char* clip;
    const char* object;
    float seconds;
};
const ClipOn kClips[] = {
    {kPowerPistonClip, kPowerPiston, 0.5f},        {kPowerFlywheelClip, kPowerFlywheel, 0.5f},
    {kPowerGeneratorClip, kPowerGenerator, 0.75f}, {kPowerCoilClip, kPowerCoil, 0.25f},
    {kPowerHatchClip, kPowerHatch, 1.0f},          {kPowerPanelClip, kPowerPanel, 0.5f},
};

// The faces: the cutscene's (the start face) straight before the board, the others' views a little
// apart, so each focus moves the camera. Every face holds every touched item: the board is one.
struct FaceAt
{
    const char* name;
    Vector3f at;
    Vector3f viewFrom;
    bool locked;
};
const FaceAt kFaces[] = {
    {kPowerCutsceneFace, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -kCameraDistance - 0.5f}, false},
    {kPowerCrankFace, {-1.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -10.0f}, false},
    {kPowerGeneratorFace, {0.0f, 0.3f, 0.5f}, {0.0f, 0.0f, -11.0f}, false},
    {kPowerHatchFace, {1.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -10.2f}, true},
};
const char* const kTouched[] = {kPowerCellReceiver, kPowerCellSlot, kPowerCrank,  kPowerLever, kPowerFuseReceiver,
                                kPowerFuseBox,      kPowerKey,      kPowerSocket, kPowerNotes, kKinetGaugeReceiver};

// The particle systems' places.
struct Spot
{
    const char* name;
    Vector3f at;
};
const Spot kParticles[] = {
    {kPowerSparks1, {0.5f, 3.5f, -0.5f}},          {kPowerSparks2, {1.0f, 3.5f, -0.5f}},
    {kPowerSparks3, {1.5f, 3.5f, -0.5f}},          {kPowerLeverSparks, {0.0f, 1.5f, -0.5f}},
    {kPowerGeneratorSparks, {-3.0f, 3.8f, -0.5f}},
};

// The notes under their own name, or another when broken.
std::string NotesName(int fault)
{
    return fault == kBroken ? ObjectRename::RenamedText(kPowerNotes) : std::string(kPowerNotes);
}

template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

bool BuildShapes(SmokeRoom::Content& shapes, int fault)
{
    for (const Shape& b : kBoxes)
    {
        // The kinetic corner's gauge receiver is its own in the whole Lab.
        if (Whole() && b.name == kKinetGaugeReceiver)
            continue;
        const std::string name = b.name == kPowerNotes ? NotesName(fault) : std::string(b.name);
        if (Box(shapes, name.c_str(), b.at, b.size, b.rgb, b.collider) == nullptr)
            return false;
    }
    // The crank's arc, lit while it holds a charge, with the flicker clip its charge plays.
    if (Box(shapes, kCrankArc, kCrankArcAt, Vector3f(0.8f, 0.2f, 0.1f), kCrankArcRgb, false) == nullptr ||
        !LiftClip(shapes, kCrankArcClip, kCrankArcAt, 0.25f, Vector3f(0.0f, 0.1f, 0.0f)))
        return false;
    g_ArcClip = static_cast<AnimationClip*>(shapes.assets.back());
    // The lamps above the machine, dim until their switches light them.
    const float lampRgb[3] = {0.9f, 0.9f, 0.3f};
    for (int i = 0; i < int(std::size(kLamps)); ++i)
        if (SmokeRoom::AddGlowBox(shapes, kLamps[i], Vector3f(-5.0f + 2.0f * float(i), 4.6f, 0.0f), kLampSize, lampRgb,
                                  kLampProperty) == nullptr)
            return false;
    // The given items wait out of sight; their icons are their models'.
    for (int i = 0; i < int(std::size(kHeld)); ++i)
    {
        const Held& h = kHeld[i];
        if (i < kGivenCount &&
            Box(shapes, h.name, Vector3f(-20.0f - 2.0f * float(i), 0.0f, 0.0f), kPanelItem, h.rgb, true) == nullptr)
            return false;
        if (!HeldModel(shapes, h.name, i, h.rgb))
            return false;
    }
    for (const ClipOn& c : kClips)
    {
        const Shape* on = nullptr;
        for (const Shape& b : kBoxes)
            if (std::string(b.name) == c.object)
                on = &b;
        if (on == nullptr || !LiftClip(shapes, c.clip, on->at, c.seconds))
            return false;
    }
    return true;
}

bool Build(Room& room, int fault)
{
    // The faces first: the cutscene's is the start face.
    for (const FaceAt& f : kFaces)
    {
        std::vector<std::string> items;
        for (const char* name : kTouched)
            if (!room.Whole() || name != kKinetGaugeReceiver)
                items.push_back(name == kPowerNotes ? NotesName(fault) : std::string(name));
        if (room.Face(f.name, f.at, f.viewFrom, f.locked, items) == nullptr)
            return false;
    }

    // The held items: four in the inventory (their world boxes out of sight), the key on the panel,
    // locked until the panel opens.
    std::map<std::string, Game::InventoryItem*> held;
    for (int i = 0; i < int(std::size(kHeld)); ++i)
    {
        const Held& h = kHeld[i];
        Game::InventoryItem* item = room.Held(h.name, 0, h.displayKey);
        if (item == nullptr)
            return false;
        if (h.state != nullptr)
            item->State = System::String::FromUtf8(h.state);
        if (i < kGivenCount)
            room.Give(item);
        held[h.name] = item;
    }

    // The receivers: the cell receiver active, the fuse's and the plug's locked; the kinetic
    // corner's gauge receiver locked here (only its hint changes), the kinetic corner's own in the
    // whole Lab.
    struct Receiver
    {
        const char* name;
        int state;
        std::vector<const char*> items;
    };
    const Receiver receivers[] = {
        {kPowerCellReceiver, 2, {kPowerFirstCell, kChargedCell}},
        {kPowerFuseReceiver, 0, {kPowerFuse}},
        {kPowerSocket, 0, {kPowerPlug}},
        {kKinetGaugeReceiver, 0, {kChargedCell}},
    };
    std::map<std::string, Game::PuzzleItem*> items;
    for (const Receiver& r : receivers)
    {
        if (room.Whole() && r.name == kKinetGaugeReceiver)
            continue;
        auto* receiver = room.Item<Game::PuzzleItemReceiveInventory>(r.name, kReceiver, r.state);
        if (receiver == nullptr)
            return false;
        for (const char* name : r.items)
            receiver->items->Add(held[name]);
        items[r.name] = receiver;
    }
    // The socket is shown by its match; it stands shown from the start.
    room.Add(*room.Object(kPowerSocket), kVisibility);

    // The buttons, locked: the cell slot (hidden until a cell is placed; its solve gives the cell
    // back), the fuse box (hidden until the fuse is), the notes.
    for (const std::string& name : {std::string(kPowerCellSlot), std::string(kPowerFuseBox), NotesName(fault)})
    {
        auto* button = room.Item<Game::PuzzleItemButton>(name, kButton, 0);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        items[name] = button;
        if (name == kPowerNotes || name == NotesName(fault))
            continue;
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = false;
    }

    // The crank: active but limited until a cell is placed; seen edge-on about the screen's x axis,
    // a finger's fast travel up or down charges it within half a second.
    auto* crank = room.Item<Game::PuzzleItemCrank>(kPowerCrank, kCrank, 2);
    // The lever: locked until the crank's solve, thrown a quarter turn about the screen's x axis.
    auto* lever = room.Item<Game::PuzzleItemSwitch>(kPowerLever, kLever, 0);
    if (crank == nullptr || lever == nullptr)
        return false;
    crank->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    crank->maxSpeed = 3000.0f;
    crank->minChargeSpeed = 20.0f;
    crank->fullChargeSpeed = 200.0f;
    crank->chargeRate = 4.0f;
    crank->limited = true;
    crank->arcRenderers = Game::CrankRendererArray::New(0);
    // Its arc: the flicker clip (the default one, which the charge plays), a light and the charge's
    // material level.
    GameObject* arc = room.Object(kCrankArc);
    if (arc == nullptr || !room.Clip(kCrankArc, kCrankArcClip))
        return false;
    auto* arcAnimation = arc->QueryComponent<Animation>();
    auto* arcLight = room.AddComponent(*arc, "Light");
    auto* scroller = room.Add<Game::MaterialScroller>(*arc, kScroller);
    if (arcAnimation == nullptr || arcLight == nullptr || scroller == nullptr)
        return false;
    arcAnimation->SetClip(g_ArcClip);
    crank->arcAnimation = Wrap<TarvoEngine::Animation>(arcAnimation);
    crank->arcLight = Wrap<TarvoEngine::Light>(arcLight);
    crank->chargeEffect = scroller;
    lever->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    lever->maxSpeed = 720.0f;
    items[kPowerCrank] = crank;
    items[kPowerLever] = lever;

    // Every hint starts unavailable; the chains offer them. The crank has two hint sets (the plug
    // picks the second), the receiver and the lever one each.
    for (auto& [name, item] : items)
    {
        std::string key = "LAB_POWER_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = false;
        const int sets = name == kPowerCrank ? 2 : name == kPowerCellReceiver || name == kPowerLever ? 1 : 0;
        for (int set = 0; set < sets; ++set)
        {
            qv::Ref<Game::PuzzleItemHintSet> hints = qv::New<Game::PuzzleItemHintSet>();
            hints->hints->Add(System::String::FromUtf8((key + "_" + std::to_string(set)).c_str()));
            item->hintSets->Add(hints);
        }
    }

    // The gauges (the broken charge gauge has none) and the lamps, switched through their first
    // material.
    for (const char* name : {kPowerGauge, kPowerChargeGauge})
        if (!(fault == kBroken && name == kPowerChargeGauge))
            room.Add(*room.Object(name), kGauge);
    for (const char* name : kLamps)
        if (auto* lamp = room.Add<Game::LabMaterialFloatSwitch>(*room.Object(name), kLamp))
            lamp->materialIndex = 0;

    // The animated objects, each with its clip (the frame adds its saver); the hatch also hides and
    // sounds, the lever sounds.
    for (const ClipOn& c : kClips)
        room.Clip(c.object, c.clip);
    room.Add(*room.Object(kPowerHatch), kVisibility);
    for (const char* name : {kPowerLever, kPowerHatch})
        room.AddComponent(*room.Object(name), "AudioSource");
    if (!room.Ok())
        return false;

    // The cutscene both placements play: half a second on its own object, seen by its camera. A
    // cutscene that cannot start would hold the corner, so its controller must be the frame's.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscenes' controller ") + kGameController +
                         " is not the controller's object");
    GameObject& cutsceneObject = room.Plain(kPowerCutscene, Vector3f(0.0f, 0.0f, 0.0f));
    auto* cutscene = room.Add<Game::Cutscene>(cutsceneObject, kCutscene);
    GameObject& cutsceneCamera = room.Plain(kPowerCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera"));
    if (cutscene == nullptr || camera == nullptr)
        return false;
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
    track->target = Wrap<TarvoEngine::GameObject>(&cutsceneObject);
    track->duration = 0.5f;
    cutscene->tracks = Game::CutsceneTrackArray::New(1);
    cutscene->tracks->Data()[0] = track;

    // The music the first placement turns to the corner's mood.
    if (!room.Moods(kMusic, {kPowerMood}))
        return false;

    // The particles' places.
    for (const Spot& s : kParticles)
        room.Plain(s.name, s.at);
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"cell-receiver", kPowerCellReceiver},
        {"cell-slot", kPowerCellSlot},
        {"crank", kPowerCrank},
        {"lever", kPowerLever},
        {"fuse-receiver", kPowerFuseReceiver},
        {"fuse-box", kPowerFuseBox},
        {"key", kPowerKey},
        {"socket", kPowerSocket},
    };
}

// The playthrough's scenario table: each row a step of the player's and the frames its chain
// needs to settle, ending on the moment it names (the last of a row); the faces are where the
// camera stands when the row begins.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string board = kPowerCutsceneFace, crankFace = kPowerCrankFace, generator = kPowerGeneratorFace,
                      hatch = kPowerHatchFace;
    // The strip holds the fuse, the first cell, the charged cell and the plug; a placed item leaves
    // its slot to the next, an item given back takes the last.
    auto crank = [](const std::string& face) { return DragBy("crank", face, 0.0f, kCrankTravel, kCrankFrames); };
    auto lever = [](const std::string& face) { return DragBy("lever", face, 0.0f, kLeverTravel, kLeverFrames); };
    const std::vector<std::vector<Step>> rows = {
        // The fuse on the cell receiver: not its item, it stays in the strip.
        {Wait(10), HudDrag("slot0", "cell-receiver", board, 22), Wait(20), Moment("fuse-refused")},
        // The first cell: the cutscene, then the crank is free (checkpoint 1).
        {HudDrag("slot1", "cell-receiver", board, 22), Wait(kCutsceneFrames), Moment("first-placed")},
        // The crank charged: the camera to its face, the piston and the flywheel, the lever active (2).
        {crank(board), Wait(kCrankSettleFrames), Moment("lever-active")},
        // The lever: the first run (3).
        {lever(crankFace), Look("first-lever"), Wait(kRunFrames), Moment("first-run")},
        // The cell taken back, its prompt closed (4).
        {Tap("cell-slot", generator), Wait(80), HudTap("prompt", 2), Wait(20), Moment("first-back")},
        // The charged cell: the cutscene, FirstStage false (5).
        {HudDrag("slot1", "cell-receiver", generator, 22), Wait(kCutsceneFrames), Moment("second-placed")},
        {crank(board), Wait(kCrankSettleFrames), Moment("lever-active-again")},
        // No plug yet: the third run, the hatch opens, the fuse receiver active (7).
        {lever(crankFace), Wait(kThirdRunFrames), Moment("third-run")},
        // The fuse: the fuse box shown and active (11); its solve opens the panel (9).
        {HudDrag("slot0", "fuse-receiver", hatch, 22), Wait(20), Moment("fuse-placed")},
        {Tap("fuse-box", hatch), Wait(kPanelFrames), Moment("panel-open")},
        // The key taken (its prompt closed): the socket active (10).
        {Tap("key", hatch), Wait(80), HudTap("prompt", 2), Wait(20), Moment("socket-active")},
        // The plug: the panel back, FourthReceiverDone, the crank free again (12).
        {HudDrag("slot0", "socket", hatch, 22), Wait(kPanelFrames), Moment("plug-placed")},
        {crank(hatch), Wait(kCrankSettleFrames), Moment("lever-active-last")},
        // The second run (6), and the charged cell taken back (8).
        {lever(crankFace), Wait(kRunFrames), Moment("second-run")},
        {Tap("cell-slot", generator), Wait(80), HudTap("prompt", 2), Wait(20), Moment("end")},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& row : rows)
        steps.insert(steps.end(), row.begin(), row.end());
    return steps;
}

bool WriteReplay(const Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, ReplayObjects(built));
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    // A continued run goes on from the second cell's placement.
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "second-placed", folder, "lab-power", error);
}
} // namespace LabPowerPart

namespace LabRoom
{
const Corner& PowerCorner()
{
    static const Corner corner{
        "LabPower",
        "Lab Power Graph",
        "lab-power",
        {{"lab-power",
          "the Lab's power corner (tools/datagen/content/LabPowerPart.cpp): the LAB_Power graph's 40 objects on "
          "the Lab corners' frame; its replay in lab-power.touches, lab-power.moments and lab-power-continue.touches",
          LabPowerPart::kPlain},
         {"lab-power-broken", "lab-power with the notes named otherwise and the charge gauge without its gauge",
          LabPowerPart::kBroken, false}},
        &Game::LAB_PowerComponent::s_Type,
        {&Game::PuzzleItemReceiveInventory::s_Type, &Game::PuzzleItemButton::s_Type, &Game::PuzzleItemCrank::s_Type,
         &Game::PuzzleItemSwitch::s_Type, &Game::TremblingGauge::s_Type, &Game::LabMaterialFloatSwitch::s_Type,
         &Game::Cutscene::s_Type, &Game::MusicManager::s_Type, &Game::MaterialScroller::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Lab/LAB_Power.literals.inc"
#undef GRAPH_LITERAL
        },
        4,
        {},
        &LabPowerPart::BuildShapes,
        &LabPowerPart::Build,
        &LabPowerPart::WriteReplay,
        &LabPowerPart::ReplayObjects,
        &LabPowerPart::ReplaySteps};
    return corner;
}
} // namespace LabRoom
