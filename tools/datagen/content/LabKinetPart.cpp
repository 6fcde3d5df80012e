// The Lab's kinetic corner (variant "lab-kinet") on the Lab corners' frame (LabRoom.h): every name
// the LAB_Kinet graph looks up, before the main camera on the start face. Three rows of items: the
// arm's receiver (active) with the arm item to take, the arm and the gauge's receiver (locked, it
// waits for the arm), the return lever (hidden, locked), the gauge, the hatch and the coil (their
// clips); the lens marks and the prism (hidden), three hint items and the two lamps; the beam
// (hidden), the second target and the sparks. Below them three faces reached from the start face:
// the movie face (locked until the cell charges the gauge), the screen face and the laser's face,
// where the laser mirror stands aimed at its first target (its second, a swipe away, is where the
// cabinet re-aims it in the whole Lab). The charged cell (state text "Charged")
// is in the inventory from the start. The projector plays two short movies, written in both
// aspect folders under Data/Raw. The replay (lab-kinet.touches, .moments, and the -continue run from
// the movie's checkpoint) plays the corner through, the beam given by the graph's input.
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/LAB_Kinet.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/PropertyDrivers.h"
#include "Game/Objects/SmallEffects.h"
#include "Game/Objects/VideoPlayer.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/LabRoom.h"

#include <cstdint>
#include <string>
#include <vector>

namespace LabKinetPart
{
using namespace LabRoom;
namespace
{
#define LAB_DATA(id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LabData.def"
#undef LAB_DATA

constexpr Vector3f kItemSize{0.8f, 0.8f, 0.5f};
constexpr float kItemRgb[3] = {0.6f, 0.6f, 0.65f};
constexpr float kClipSeconds = 0.5f;
constexpr const char* kSparkName = "Lab.Kinet.Spark";
constexpr const char* kLaserFaceName = "Lab.Kinet.LaserFace";
constexpr const char* kStartFaceName = "Lab.Kinet.Face";
// The laser's parts: the mirror turns about the vertical through its pivot; the laser comes from
// the left front and leaves, at home, to the right front, where the first target stands. The second
// target, where the cabinet re-aims the mirror in the whole Lab, is a swipe of kMirrorSwipe away.
constexpr const char* kBeamName = "Lab.Kinet.LaserEmitter.Beam";
constexpr const char* kTargetNames[2] = {"Lab.Kinet.LaserTarget0", "Lab.Kinet.LaserTarget1"};
constexpr Vector3f kSourceFrom{-2.0f, 0.0f, -2.0f};
constexpr Vector3f kTargetFrom[2] = {{2.0f, 0.0f, -2.0f}, kMirrorTargetFrom};
// The movies' length, in media-clock units of 1/1000 s.
constexpr uint32_t kMovieMilliseconds = 250;
// The eyepiece's wait after the spread starts the movie in its frame 23 (as played at 64 frames a
// second, the fastest a replay runs; fewer at 60); a few frames spare.
constexpr int kKinetMovieStartsBy = 30;

struct Shape
{
    const char* name;
    Vector3f at;
    bool collider;
};
const Shape kShapes[] = {
    {kKinetArmReceiver, {-6.0f, 3.0f, 0.0f}, true},  {kKinetArmItem, {-4.5f, 3.0f, 0.0f}, true},
    {kKinetArm, {-3.0f, 3.0f, 0.0f}, false},         {kKinetGaugeReceiver, {-1.5f, 3.0f, 0.0f}, true},
    {kKinetReturnLever, {0.0f, 3.0f, 0.0f}, true},   {kKinetGauge, {1.5f, 3.0f, 0.0f}, false},
    {kKinetHatch, {3.0f, 3.0f, 0.0f}, false},        {kKinetCoil, {4.5f, 3.0f, 0.0f}, false},
    {kKinetLensMark, {-6.0f, 1.0f, 0.0f}, false},    {kKinetPrism, {-4.5f, 1.0f, 0.0f}, true},
    {kKinetLensTrace, {-3.0f, 1.0f, 0.0f}, false},   {kKinetHintA, {-1.5f, 1.0f, 0.0f}, false},
    {kKinetHintB, {0.0f, 1.0f, 0.0f}, false},        {kKinetHintC, {1.5f, 1.0f, 0.0f}, false},
    {kKinetLampA, {3.0f, 1.0f, 0.0f}, false},        {kKinetLampB, {4.5f, 1.0f, 0.0f}, false},
    {kKinetBeam, {-6.0f, -1.0f, 0.0f}, false},       {kKinetSecondTarget, {-4.5f, -1.0f, 0.0f}, false},
    {kKinetSparks, {-3.0f, -1.0f, 0.0f}, false},     {kChargedCell, {-1.5f, -1.0f, 0.0f}, false},
    {kKinetLaserEmitter, {4.5f, -2.4f, 0.0f}, true},
};
// The faces below the rows, each seen from 5 units before it.
struct FacePlace
{
    const char* name;
    Vector3f at;
};
const FacePlace kFaces[] = {{kKinetMovieFace, {-1.5f, -3.0f, 0.4f}},
                            {kKinetScreenFace, {1.5f, -3.0f, 0.4f}},
                            {kLaserFaceName, {4.5f, -3.6f, 0.4f}}};
// The laser's face reaches below its mirror, where two fingers spread on the face, not the mirror.
constexpr Vector3f kFaceSize{1.6f, 1.6f, 0.2f};
constexpr Vector3f kFaceViewFrom{0.0f, 0.0f, -5.0f};

const Shape* ShapeNamed(const char* name)
{
    for (const Shape& s : kShapes)
        if (std::string(s.name) == name)
            return &s;
    return nullptr;
}

// The corner's scripts, after the frame's and its graph, in the order of the corner's list.
enum Own : size_t
{
    kReceiver = kCornerScripts,
    kButton,
    kGauge,
    kSwitch,
    kMirror,
    kProjector,
    kDriver,
    kOwnCount
};

bool KinetShapes(SmokeRoom::Content& out, int)
{
    // In the whole Lab the charged cell is the power corner's, which hands it on.
    for (const Shape& s : kShapes)
        if ((!Whole() || s.name != kChargedCell) && Box(out, s.name, s.at, kItemSize, kItemRgb, s.collider) == nullptr)
            return false;
    const std::pair<const char*, const char*> clips[] = {
        {kKinetArm, kKinetArmSwing}, {kKinetHatch, kKinetHatchOpen}, {kKinetCoil, kKinetCoilHum}};
    for (const auto& [target, clip] : clips)
        if (!LiftClip(out, clip, ShapeNamed(target)->at, kClipSeconds))
            return false;
    // The held items' icons: the arm item and the charged cell.
    const float armRgb[3] = {0.1f, 0.9f, 0.1f}, cellRgb[3] = {0.9f, 0.9f, 0.1f};
    if (!HeldModel(out, kKinetArmItem, 0, armRgb) || (!Whole() && !HeldModel(out, kChargedCell, 1, cellRgb)))
        return false;
    // The laser: its mirror's rig, its beam and two targets on the laser-target layer.
    const Vector3f at = ShapeNamed(kKinetLaserEmitter)->at;
    if (!MirrorRig(out, kKinetLaserEmitter, kSourceFrom))
        return false;
    const float beamRgb[3] = {1.0f, 0.1f, 0.1f};
    if (Box(out, kBeamName, at, Vector3f(0.05f, 0.05f, 1.0f), beamRgb, false) == nullptr)
        return false;
    const float targetRgb[3] = {1.0f, 0.2f, 0.2f};
    for (int i = 0; i < 2; ++i)
    {
        GameObject* target =
            Box(out, kTargetNames[i], at + kTargetFrom[i], Vector3f(0.4f, 1.2f, 1.2f), targetRgb, true);
        if (target == nullptr)
            return false;
        target->SetLayer(kLaserTargetLayer);
    }
    // The sparks' material.
    return ColourMaterial(out, kSparkName, ColorRGBAf(0.4f, 0.8f, 1.0f, 1.0f)) != nullptr;
}

// A puzzle item that only offers a hint.
Game::PuzzleItem* HintItem(Room& room, const char* name, int state)
{
    Game::PuzzleItem* item = room.Item(name, kButton, state);
    if (item != nullptr)
    {
        item->hints->Add(System::String::FromUtf8((std::string("HINT_") + name).c_str()));
        item->hintAvailable = false;
    }
    return item;
}

Game::VisibilityController* Hidden(Room& room, const char* name)
{
    GameObject* go = room.Object(name);
    auto* v = go != nullptr ? room.Add<Game::VisibilityController>(*go, kVisibility) : nullptr;
    if (v != nullptr)
        v->visible = false;
    return v;
}

bool KinetBuild(Room& room, int)
{
    // The held items: the arm item to take; the charged cell in the inventory with its state text,
    // its scene object out of sight (in the whole Lab the power corner's, handed on charged).
    Game::InventoryItem* armItem = room.Held(kKinetArmItem, 2, "ITEM_LAB_KINET_ARM");
    Game::InventoryItem* cell =
        room.Whole() ? room.HeldItem(kChargedCell) : room.Held(kChargedCell, 1, "ITEM_LAB_CHARGED_CELL");
    if (!room.Ok())
        return false;
    if (!room.Whole())
    {
        cell->State = System::String::FromUtf8(kChargedState);
        room.Give(cell);
        Hidden(room, kChargedCell);
    }
    // The receivers: the arm's active (it shows itself again on a match), the gauge's locked.
    auto* armReceiver = room.Item<Game::PuzzleItemReceiveInventory>(kKinetArmReceiver, kReceiver, 2);
    auto* cellReceiver = room.Item<Game::PuzzleItemReceiveInventory>(kKinetGaugeReceiver, kReceiver, 0);
    if (!room.Ok())
        return false;
    armReceiver->items->Add(armItem);
    armReceiver->items->Add(cell); // refused by the graph: only the arm item swings the arm
    cellReceiver->items->Add(cell);
    room.Add(*room.Object(kKinetArmReceiver), kVisibility);
    // The return lever: a button, hidden and locked.
    if (auto* lever = room.Item<Game::PuzzleItemButton>(kKinetReturnLever, kButton, 0))
    {
        lever->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        lever->pressDistance = 0.1f;
    }
    Hidden(room, kKinetReturnLever);
    room.Add(*room.Object(kKinetGauge), kGauge);
    for (const auto& [object, clip] : {std::pair{kKinetArm, kKinetArmSwing}, std::pair{kKinetHatch, kKinetHatchOpen},
                                       std::pair{kKinetCoil, kKinetCoilHum}})
        room.Clip(object, clip);
    if (auto* driver = room.Add<Game::MaterialSlotPropertyDriver>(*room.Object(kKinetCoil), kDriver))
    {
        driver->PropertyName = System::String::FromUtf8("_Color");
        driver->Kind = Game::PropertyKind::Colour;
        driver->Colour = TarvoEngine::Color{0.6f, 0.6f, 0.65f, 1.0f};
    }
    // The lens marks and the prism wait hidden; the hint items offer none yet.
    Hidden(room, kKinetLensMark);
    Hidden(room, kKinetLensTrace);
    HintItem(room, kKinetPrism, 1);
    Hidden(room, kKinetPrism);
    for (const char* name : {kKinetHintA, kKinetHintB, kKinetHintC, kKinetSecondTarget})
        HintItem(room, name, 1);
    for (const char* name : {kKinetLampA, kKinetLampB})
        if (auto* lamp = room.Add<Game::LabMaterialFloatSwitch>(*room.Object(name), kSwitch))
        {
            // A box has one material, whose colour's first channel the switch drives.
            lamp->materialIndex = 0;
            lamp->propertyName = System::String::FromUtf8("_Color");
        }
    Hidden(room, kKinetBeam);
    if (!room.Ok())
        return false;
    // The sparks, still until the graph plays them.
    if (!room.Particles(kKinetSparks, kSparkName, 23))
        return false;
    // The projector.
    room.Add(room.Plain(kKinetProjector, Vector3f(0.0f, 0.0f, 0.0f)), kProjector);
    room.Movies({kKinetEyepieceMovie, kKinetPlainMovie}, kMovieMilliseconds);

    // The laser mirror, at home on its first target, taking no touches until its face is seen.
    auto* mirror = room.Mirror(kKinetLaserEmitter, kMirror, 2, {kTargetNames[0], kTargetNames[1]});
    GameObject* beam = room.Object(kBeamName);
    if (mirror == nullptr || beam == nullptr)
        return false;
    mirror->beam = ManagedTransform(*beam);
    mirror->hints->Add(System::String::FromUtf8("HINT_LAB_KINET_LASER"));
    mirror->hintAvailable = false;
    // The cabinet's re-aim selects the mirror's first hint set.
    qv::Ref<Game::PuzzleItemHintSet> second = qv::New<Game::PuzzleItemHintSet>();
    second->hints->Add(System::String::FromUtf8("HINT_LAB_KINET_LASER_SECOND"));
    mirror->hintSets->Add(second);

    // The start face holds the rows' touched items; the three faces below are reached from it.
    std::vector<std::string> items;
    for (const Shape& s : kShapes)
        if (s.collider && std::string(s.name) != kKinetLaserEmitter)
            items.push_back(s.name);
    Game::Face* start = room.Face(kStartFaceName, Vector3f(0.0f, 0.0f, 0.6f), Vector3f(0.0f, 0.0f, -10.6f), false,
                                  items, Vector3f(14.0f, 8.0f, 0.2f));
    Game::Face* faces[3] = {};
    for (int i = 0; i < 3; ++i)
        faces[i] =
            room.Face(kFaces[i].name, kFaces[i].at, kFaceViewFrom, i == 0,
                      i == 2 ? std::vector<std::string>{kKinetLaserEmitter} : std::vector<std::string>{}, kFaceSize);
    if (!room.Ok())
        return false;
    for (Game::Face* face : faces)
    {
        face->FaceLink = start; // the way back
        start->AdjacentFaces->Add(face->get_transform());
    }
    faces[0]->Hints->Add(System::String::FromUtf8("HINT_LAB_KINET_MOVIE_FACE"));
    faces[0]->HintAvailable = false;
    return room.Ok();
}

std::map<std::string, std::string> KinetObjects(const LabRoom::Built&)
{
    return {
        {"arm-receiver", kKinetArmReceiver}, {"arm-item", kKinetArmItem},    {"cell-receiver", kKinetGaugeReceiver},
        {"movie-face", kKinetMovieFace},     {"laser-face", kLaserFaceName}, {"screen-face", kKinetScreenFace},
        {"mirror", kKinetLaserEmitter},
    };
}

std::vector<Playthrough::Step> KinetSteps(const LabRoom::Built&)
{
    using namespace Playthrough;
    const std::string host = std::string(KinetCorner().hostName);
    // A pickup touched, its presentation over and tapped away: the item goes to the strip.
    auto take = [](const char* object) -> std::vector<Step> {
        return {Tap(object, "start", 2), Wait(78), HudTap("prompt", 2), Wait(18)};
    };
    // The strip holds the cell (slot 0) from the start, then the arm item (slot 1). The cell is
    // refused by the arm's receiver; the arm item swings the arm (KC5 at its pickup, KC2 after the
    // swing); the cell charges the gauge (KC3 once the hatch is open); the movie face is looked at
    // with the eyepiece on: its movie, then the screen face and the hatch closing (KC4); the
    // screen face left by a pinch; the movie face looked at again (no movie: the sequence is done)
    // and left; the table's beam (KC1); the laser's face seen and its view left
    // by the HUD's back button with the mirror on
    // its first target ("LaserPuzzleSolved"); a save, so that the slot holds the laser's solve.
    std::vector<std::vector<Step>> parts = {
        {Moment("start"), HudDrag("slot0", "arm-receiver", "start", 22), Wait(20), Moment("cell-refused")},
        take("arm-item"),
        {Moment("arm-taken"), HudDrag("slot1", "arm-receiver", "start", 22), Wait(50), Moment("arm-placed")},
        {HudDrag("slot0", "cell-receiver", "start", 22), Wait(110), Moment("cell-charged")},
        {Message(std::string(kHudObject) + " OnGogglesButton"), Wait(10), Spread("movie-face", "start"),
         MovieWait(240, kKinetMovieStartsBy, kMovieMilliseconds), Moment("movie-seen")},
        {Pinch("screen-face", kKinetScreenFace), Wait(60), Moment("screen-left")},
        {Spread("movie-face", "start"), Wait(80), Moment("movie-face-again"), Pinch("movie-face", kKinetMovieFace),
         Wait(60)},
        {Message(host + " CallInput Beam_3_Active"), Wait(10), Moment("beam-on")},
        {Spread("laser-face", "start"), Wait(140), HudTap("back", 2), Wait(90), Moment("laser-solved"),
         Message(LoaderCopy() + " RequestSave"), Wait(5), Moment("saved")},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

bool KinetReplay(const LabRoom::Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, KinetObjects(built));
    // Each moment logs the input blocks held: none where the player may act.
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    return Playthrough::WriteCampaign(KinetSteps(built), scene, 39, "movie-seen", folder, "lab-kinet", error);
}
} // namespace
} // namespace LabKinetPart

const LabRoom::Corner& LabRoom::KinetCorner()
{
    using namespace LabKinetPart;
    static const Corner corner{
        "LabKinet",
        "Lab.Kinet.Graph",
        "lab-kinet",
        {{"lab-kinet",
          "the Lab's kinetic corner (tools/datagen/content/LabKinetPart.cpp on LabRoom.h): the LAB_Kinet graph's 24 "
          "names with the components its chains reach, three faces, two short movies under Data/Raw and the "
          "graph's host with its saver; its replay in lab-kinet.touches, lab-kinet.moments and "
          "lab-kinet-continue.touches",
          0}},
        &Game::LAB_KinetComponent::s_Type,
        {&Game::PuzzleItemReceiveInventory::s_Type, &Game::PuzzleItemButton::s_Type, &Game::TremblingGauge::s_Type,
         &Game::LabMaterialFloatSwitch::s_Type, &Game::PuzzleItemLaserMirror::s_Type, &Game::VideoPlayer::s_Type,
         &Game::MaterialSlotPropertyDriver::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Lab/LAB_Kinet.literals.inc"
#undef GRAPH_LITERAL
        },
        2,
        {{kLaserTargetLayer, "LaserTarget"}},
        &KinetShapes,
        &KinetBuild,
        &KinetReplay,
        &KinetObjects,
        &KinetSteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 7);
    return corner;
}
