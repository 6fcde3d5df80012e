// The Lab's cabinet corner (variants "lab-cabinet", "lab-cabinet-no-dial-script") on the Lab corners'
// frame (tools/datagen/content/LabRoom.h): every object the cabinet graph looks up by name (its
// literal table, Game/Graphs/Lab/LAB_Cabinet.graph) on exactly one object, with the components its
// chains reach. The first receiver, the three receivers' items, the carrier's third piece and the
// carrier start active (no graph sets them); everything else the graph makes active starts locked.
// The angle dial turns edge-on about x between 0 and 90 degrees and lets go at either stop; the
// return slider pulls out 1.2 units to the right. The pieces are collection pickups of the carrier,
// whose model (the piece display) shows the gathered pieces on its slots. The shown piece objects and
// the first receiver's shown item start hidden; the hatch's two layers are the corner's and drawn by
// every camera; every clip sits on its target with an animation saver; the gears, the display, the
// glow switches and the emitters carry their scripts (the second emitter is the kinetic corner's laser
// mirror: the corner makes a stand-in of it only in its sub-room); the graph's faces all look from the main
// camera's place and own every object, and the first emitter's face is reached by spreading two
// fingers over it. Generation fails when the slider, the dial or a piece lacks its script (the
// no-dial-script variant). The replays (lab-cabinet.touches, continued in lab-cabinet-continue and
// lab-cabinet-pieces) play it, the Lab master's inputs by the graph-input driver's lines
// (Tests/Classes/PlayerEndToEnd.py, cases lab_cabinet*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Graphs/Lab/LAB_Cabinet.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/Lab/LabItemSlots.h"
#include "Game/Scripts/Lab/LabMachinery.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"
#include "Game/Scripts/PuzzleItems/ReturnSliderItem.h"
#include "Game/Scripts/Saving/LayerSaver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "tools/datagen/content/LabRoom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace LabCabinetPart
{
using namespace LabRoom;
namespace
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LAB_Cabinet.literals.inc"
#undef GRAPH_LITERAL

enum Fault
{
    kPlain,
    kNoDialScript
};

// The hatch's two layers (the graph's names for them), drawn by the main camera and every face's view.
constexpr int kSwingingLayer = 13, kRestingLayer = 14;
constexpr float kClipSeconds = 0.5f;
constexpr Vector3f kSmallSize{0.5f, 0.5f, 0.3f};
constexpr float kItemRgb[3] = {0.6f, 0.6f, 0.65f};
constexpr float kSceneryRgb[3] = {0.35f, 0.4f, 0.45f};
// The float the glow switches set (their default property).
constexpr const char* kSwitchedProperty = "_Glow";
// The sub-room's own prop: an item no receiver of the cabinet wants, taken and dropped on the first
// receiver by the replay (in the whole Lab another corner's item plays it). Its uses: kTouched, kHeld
// and the replay's "wrong".
constexpr const char* kWrongItemObject = "Lab.Cabinet.WrongItem";
// The inventory items with icon models, each with its model's colour. The carrier's model is the
// piece display.
const HeldLook kHeld[] = {{kWrongItemObject, {0.9f, 0.1f, 0.1f}},
                          {kReceiver1ItemObject, {0.1f, 0.9f, 0.1f}},
                          {kReceiver2ItemObject, {0.9f, 0.9f, 0.1f}},
                          {kReceiver3ItemObject, {0.1f, 0.9f, 0.9f}},
                          {kPieceCarrierObject, {0.9f, 0.5f, 0.1f}}};
// The display's three pieces, each beside the model until the slots place it.
constexpr float kPieceRgb[3][3] = {{1.0f, 0.3f, 0.3f}, {0.3f, 1.0f, 0.3f}, {0.3f, 0.3f, 1.0f}};
constexpr float kSliderLength = 1.2f;
// Each emitter's laser comes from the left front.
constexpr Vector3f kEmitterSourceFrom{-2.0f, 0.0f, -2.0f};

// The objects the player touches, in rows across the view: name, place.
struct Place
{
    const char* name;
    Vector3f at;
};
const Place kTouched[] = {
    {kReceiver1Object, {-7.0f, 4.2f, 0.0f}},     {kReceiver1ItemObject, {-5.5f, 4.2f, 0.0f}},
    {kWrongItemObject, {-2.5f, 4.2f, 0.0f}},     {kAngleDialObject, {-0.5f, 4.2f, 0.0f}},
    {kReturnSliderObject, {1.5f, 4.2f, 0.0f}},   {kCabObj03Object, {5.0f, 4.2f, 0.0f}},
    {kCabObj12Object, {-7.0f, 2.6f, 0.0f}},      {kCabObj13Object, {-5.5f, 2.6f, 0.0f}},
    {kCabObj17Object, {-4.0f, 2.6f, 0.0f}},      {kCabObj18Object, {-2.5f, 2.6f, 0.0f}},
    {kReceiver3ItemObject, {-1.0f, 2.6f, 0.0f}}, {kReceiver3Object, {0.5f, 2.6f, 0.0f}},
    {kCabObj26Object, {2.0f, 2.6f, 0.0f}},       {kCabObj27Object, {3.5f, 2.6f, 0.0f}},
    {kCabObj29Object, {5.0f, 2.6f, 0.0f}},       {kReceiver2ItemObject, {-7.0f, 1.0f, 0.0f}},
    {kReceiver2Object, {-5.5f, 1.0f, 0.0f}},     {kPiece1Object, {-4.0f, 1.0f, 0.0f}},
    {kPiece2Object, {-2.5f, 1.0f, 0.0f}},        {kPiece3Object, {-1.0f, 1.0f, 0.0f}},
    {kReceiver4Object, {0.5f, 1.0f, 0.0f}},      {kCabObj51Object, {2.0f, 1.0f, 0.0f}},
    {kCabObj37Object, {5.0f, 1.0f, 0.0f}},       {kLaserEmitter1Object, {3.5f, -2.4f, 0.0f}},
    {kKinetLaserEmitter, {-6.0f, -2.4f, 0.0f}},
};
constexpr const char* kFaceName = "Lab.Cabinet.Face";
// The faces the graph moves the camera to or locks and unlocks; each looks from the main camera's
// place (the first emitter's face, cabObj37, from before its mirror).
const char* const kGraphFaces[] = {kCabObj10Object, kCabObj11Object, kCabObj16Object, kCabObj22Object, kCabObj37Object,
                                   kCabObj52Object, kCabObj55Object, kCabObj56Object, kCabObj57Object, kCabObj58Object};
// The clip targets, each with its clip (the eighth clip is its target's own name).
const std::pair<const char*, const char*> kClips[] = {
    {kHatchObject, kClipHatch},         {kCabObj14Object, kClip3},  {kCabObj15Object, kClip4},
    {kCabObj19Object, kClip5},          {kCabObj23Object, kClip6},  {kCabObj24Object, kClip7},
    {kCabObj25Object, kCabObj25Object}, {kCabObj09Object, kClip9},  {kCabObj35Object, kClip10},
    {kCabObj50Object, kClip11},         {kCabObj54Object, kClip12}, {kCabObj59Object, kClip13},
    {kCabObj65Object, kClip14},         {kCabObj66Object, kClip14},
};
// Items the player taps: solved by a press.
const char* const kButtons[] = {kCabObj03Object, kCabObj12Object, kCabObj13Object, kCabObj17Object, kCabObj18Object,
                                kCabObj26Object, kCabObj27Object, kCabObj29Object, kCabObj51Object};
// Items the graph makes active (or locks) that nothing hears; and the two that only take hints.
const char* const kOtherItems[] = {kCabObj20Object, kCabObj21Object, kCabObj28Object, kCabObj32Object, kCabObj61Object,
                                   kCabObj68Object, kCabObj69Object, kCabObj70Object, kCabObj71Object};
const char* const kHintItems[] = {kCabObj53Object, kCabObj62Object};
// The placed pieces' objects: shown (start hidden) and hidden by the fourth receiver's lanes.
const char* const kLaneShown[] = {kCabObj44Object, kCabObj46Object, kCabObj48Object};
const char* const kLaneHidden[] = {kCabObj45Object, kCabObj47Object, kCabObj49Object};

// The corner's scripts, after the frame's and its graph, in the order of the corner's list.
enum Own : size_t
{
    kReceiver = kCornerScripts,
    kCollectionPickup,
    kButton,
    kSlider,
    kDial,
    kMirror,
    kCogTrain,
    kItemSlots,
    kSwitch,
    kLayerSaver,
    kDropEvent,
    kOwnCount
};

// Whether the corner makes the object: in the whole Lab the second emitter is the kinetic corner's.
bool Made(const std::string& name)
{
    return !Whole() || name != kKinetLaserEmitter;
}

// Where every object of the table stands: the touched ones in their rows, the rest in rows of small
// boxes behind them; the piece display is the carrier's icon model, out of sight.
std::map<std::string, Vector3f> Layout()
{
    std::map<std::string, Vector3f> at;
    for (const Place& p : kTouched)
        if (Made(p.name))
            at[p.name] = p.at;
    int slot = 0;
    for (const ObjectRename::Literal& l : CabinetCorner().literals)
    {
        if (std::strcmp(l.role, "object") != 0 || at.count(l.text) != 0 ||
            std::strcmp(l.text, kPieceDisplayObject) == 0 || !Made(l.text))
            continue;
        at[l.text] = Vector3f(-9.0f + float(slot % 19), -0.4f - 1.3f * float(slot / 19), 1.0f);
        ++slot;
    }
    return at;
}

bool IsTouched(const std::string& name)
{
    for (const Place& p : kTouched)
        if (name == p.name)
            return true;
    return false;
}

std::string DisplayPart(const char* part)
{
    return std::string(kPieceDisplayObject) + "." + part;
}

std::string EmitterPart(const char* emitter, const char* part)
{
    return std::string(emitter) + "." + part;
}

// Whether one of the object's scripts is of that class.
bool HasScript(GameObject& go, const qv::TypeInfo& type)
{
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        if (auto* b = dynamic_cast<GameBehaviour*>(&go.GetComponentAtIndex(i)))
            if (ScriptingObjectPtr instance = b->GetInstance();
                instance != nullptr && qv::IsInstanceOf(instance, &type))
                return true;
    return false;
}

bool CabinetShapes(SmokeRoom::Content& out, int)
{
    const std::map<std::string, Vector3f> layout = Layout();
    for (const auto& [name, at] : layout)
    {
        const bool touched = IsTouched(name);
        // The glow switches' boxes glow by the property the switches set.
        const bool glows = name == kGlowSwitch1Object || name == kGlowSwitch2Object;
        if ((glows ? SmokeRoom::AddGlowBox(out, name.c_str(), at, touched ? kHeldSize : kSmallSize,
                                           touched ? kItemRgb : kSceneryRgb, kSwitchedProperty)
                   : Box(out, name.c_str(), at, touched ? kHeldSize : kSmallSize, touched ? kItemRgb : kSceneryRgb,
                         touched)) == nullptr)
            return false;
    }
    // Each clip lifts its target half a unit and sets it back; two targets share the fourteenth.
    for (size_t i = 0; i < std::size(kClips); ++i)
    {
        const auto& [target, name] = kClips[i];
        const bool made =
            std::any_of(kClips, kClips + i, [&](const auto& c) { return std::strcmp(c.second, name) == 0; });
        if (!made && !LiftClip(out, name, layout.at(target), kClipSeconds))
            return false;
    }
    // Each emitter on its mirror's rig with its targets (the first on the target layer, where the
    // rig's swipe aims it; two for the second, which the graph aims at its second) and the beam, laid
    // along its transform's x by the mirror and drawn while the laser is on. The whole Lab's second
    // emitter is the kinetic corner's.
    const float targetRgb[3] = {1.0f, 0.2f, 0.2f}, beamRgb[3] = {1.0f, 0.1f, 0.1f};
    for (const char* emitter : {kLaserEmitter1Object, kKinetLaserEmitter})
    {
        if (!Made(emitter))
            continue;
        const Vector3f at = layout.at(emitter);
        if (!MirrorRig(out, emitter, kEmitterSourceFrom) ||
            Box(out, EmitterPart(emitter, "Beam").c_str(), at, Vector3f(1.0f, 0.05f, 0.05f), beamRgb, false) == nullptr)
            return false;
        GameObject* target = Box(out, EmitterPart(emitter, "Target0").c_str(), at + kMirrorTargetFrom,
                                 Vector3f(0.4f, 1.5f, 1.5f), targetRgb, true);
        if (target == nullptr)
            return false;
        target->SetLayer(kLaserTargetLayer);
        if (std::strcmp(emitter, kKinetLaserEmitter) == 0)
            Point(out, EmitterPart(emitter, "Target1"), nullptr, at + Vector3f(-kMirrorTargetFrom.x, 0.0f, -0.52f),
                  false);
    }
    // The held items' icon models. The carrier's model is the piece display: its three pieces
    // (hidden until picked up), the anchors of one, two and three pieces, and the holder of its text.
    for (size_t i = 0; i < std::size(kHeld); ++i)
        if (!HeldModel(out, kHeld[i].name, int(i), kHeld[i].rgb))
            return false;
    GameObject* display = FindShape(out, std::string(kPieceCarrierObject) + ".Model");
    if (display == nullptr)
        return false;
    display->SetName(kPieceDisplayObject);
    const Vector3f displayAt = display->QueryTransform()->GetPosition();
    for (int i = 0; i < 3; ++i)
    {
        GameObject* piece =
            Box(out, DisplayPart(("Piece" + std::to_string(i + 1)).c_str()).c_str(),
                displayAt + Vector3f(0.0f, -2.0f, 0.0f), Vector3f(0.3f, 0.3f, 0.3f), kPieceRgb[i], false);
        if (piece == nullptr)
            return false;
        piece->SetLayer(kModelLayer);
        piece->QueryTransform()->SetParent(display->QueryTransform(), Transform::kWorldPositionStays);
    }
    const Vector3f anchors[] = {{0.0f, 0.0f, -0.4f},   {-0.2f, 0.0f, -0.4f}, {0.2f, 0.0f, -0.4f},
                                {-0.25f, 0.0f, -0.4f}, {0.0f, 0.0f, -0.4f},  {0.25f, 0.0f, -0.4f}};
    const char* anchorNames[] = {"Single", "Pair0", "Pair1", "Triple0", "Triple1", "Triple2"};
    for (size_t i = 0; i < std::size(anchors); ++i)
        Point(out, DisplayPart(anchorNames[i]), display->QueryTransform(), displayAt + anchors[i], false);
    Point(out, DisplayPart("Choice"), display->QueryTransform(), displayAt, false).SetLayer(kModelLayer);
    return true;
}

// A puzzle item of that script in that state (2 active, 0 locked, 1 inactive); a touched one takes
// touches.
Game::PuzzleItem* ItemOf(Room& room, const char* name, size_t script, int state)
{
    if (IsTouched(name))
        return room.Item(name, script, state);
    GameObject* go = room.Object(name);
    auto* made = go != nullptr ? room.Add<Game::PuzzleItem>(*go, script) : nullptr;
    if (made != nullptr)
        made->SetState(state);
    return made;
}

// The visibility controller of the named object, shown or hidden from the start; null on a failure.
Game::VisibilityController* Visibility(Room& room, const std::string& name, bool visible)
{
    GameObject* go = room.Object(name);
    auto* made = go != nullptr ? room.Add<Game::VisibilityController>(*go, kVisibility) : nullptr;
    if (made != nullptr)
        made->visible = visible;
    return made;
}

// The inventory items: the wrong item and the receivers' items are pickups to take (no graph sets
// them: they wait active from the start), the carrier is what the pieces are gathered into.
bool BuildHeld(Room& room, std::map<std::string, Game::InventoryItem*>& held)
{
    for (const HeldLook& h : kHeld)
    {
        const std::string name = h.name;
        const std::string key = "ITEM_" + name;
        held[name] = name == kPieceCarrierObject ? room.Carried(name, key.c_str(), kPieceDisplayObject)
                                                 : room.Held(name, 2, key.c_str());
        if (held[name] == nullptr)
            return false;
    }
    return true;
}

// The pieces are gathered into the carrier, each revealing its piece on the display; the third is
// active from the start (no graph sets it), the other two wait for the graph.
bool BuildPieces(Room& room, Game::InventoryItem* carrier)
{
    const char* pieces[] = {kPiece1Object, kPiece2Object, kPiece3Object};
    GameObject* display = room.Object(kPieceDisplayObject);
    auto* slots = display != nullptr ? room.Add<Game::LabItemSlots>(*display, kItemSlots) : nullptr;
    if (slots == nullptr)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        auto* pickup =
            static_cast<Game::InventoryCollectionPickup*>(ItemOf(room, pieces[i], kCollectionPickup, i == 2 ? 2 : 0));
        const std::string shownName = DisplayPart(("Piece" + std::to_string(i + 1)).c_str());
        GameObject* shown = room.Object(shownName);
        if (pickup == nullptr || shown == nullptr)
            return room.Fail(std::string("the piece ") + pieces[i] + " has no script");
        Visibility(room, pieces[i], true);
        auto* reveal = Visibility(room, shownName, false);
        if (reveal == nullptr)
            return false;
        pickup->CollectionItem = carrier;
        pickup->CollectionNameKey = System::String::FromUtf8("ITEM_Lab.Cabinet.Pieces");
        pickup->RevealedObjects = reveal;
        slots->pieces->Add(
            qv::AsObject<TarvoEngine::Renderer>(GetOrCreateScriptingWrapper(shown->QueryComponent<MeshRenderer>())));
    }
    auto anchor = [&](const std::string& part) { return ManagedTransform(*room.Object(DisplayPart(part.c_str()))); };
    GameObject* choice = room.Object(DisplayPart("Choice"));
    if (!room.Ok())
        return false;
    slots->singleAnchor = anchor("Single");
    for (int i = 0; i < 2; ++i)
        slots->pairAnchors->Data()[i] = anchor("Pair" + std::to_string(i));
    for (int i = 0; i < 3; ++i)
        slots->tripleAnchors->Data()[i] = anchor("Triple" + std::to_string(i));
    slots->choiceHolder = room.Add<Game::LabelWidget>(*choice, kLabel);
    slots->singleChoice = System::String::FromUtf8("ITEM_Lab.Cabinet.OnePiece");
    slots->multiChoice = System::String::FromUtf8("ITEM_Lab.Cabinet.Pieces");
    return room.Ok();
}

// The graph's faces beside the start face: locked until the graph unlocks them, the way back the
// start face, every one owning every object. The emitter's face holds the emitter (whose view it
// switches to) and is reached from every face.
bool BuildFaces(Room& room)
{
    const Vector3f seenFrom(0.0f, 0.0f, -kCameraDistance);
    Game::Face* start = room.Face(kFaceName, Vector3f(0.0f, 0.0f, 0.6f), seenFrom - Vector3f(0.0f, 0.0f, 0.6f), false,
                                  {}, Vector3f(20.0f, 11.0f, 0.4f));
    if (start == nullptr)
        return false;
    start->OwnsAllObjects = true;
    const std::map<std::string, Vector3f> layout = Layout();
    // The emitter's face looks at it from 5 units before it.
    const Vector3f emitterSeenFrom = layout.at(kLaserEmitter1Object) + Vector3f(0.0f, 0.0f, -5.0f);
    std::vector<Game::Face*> faces = {start};
    Game::Face* emitterFace = nullptr;
    for (const char* name : kGraphFaces)
    {
        const bool emitter = std::strcmp(name, kCabObj37Object) == 0;
        Game::Face* face =
            room.FaceOn(name, (emitter ? emitterSeenFrom : seenFrom) - layout.at(name), true,
                        emitter ? std::vector<std::string>{kLaserEmitter1Object} : std::vector<std::string>{});
        if (face == nullptr)
            return false;
        face->OwnsAllObjects = true;
        face->FaceLink = start;
        if (emitter)
            emitterFace = face;
        else
            faces.push_back(face);
    }
    for (Game::Face* face : faces)
        face->AdjacentFaces->Add(emitterFace->get_transform());
    return room.Ok();
}

bool CabinetBuild(Room& room, int fault)
{
    room.DrawLayers(1u << kSwingingLayer | 1u << kRestingLayer);
    std::map<std::string, Game::InventoryItem*> held;
    if (!BuildHeld(room, held))
        return false;
    // The receivers, each told of its drops and listing its item; only the first is active at the
    // start. The first receiver's shown item waits hidden.
    const std::pair<const char*, const char*> receivers[] = {{kReceiver1Object, kReceiver1ItemObject},
                                                             {kReceiver2Object, kReceiver2ItemObject},
                                                             {kReceiver3Object, kReceiver3ItemObject},
                                                             {kReceiver4Object, kPieceCarrierObject}};
    for (const auto& [name, wanted] : receivers)
    {
        auto* receiver = room.Item<Game::PuzzleItemReceiveInventory>(name, kReceiver,
                                                                     std::strcmp(name, kReceiver1Object) == 0 ? 2 : 0);
        if (receiver == nullptr)
            return false;
        room.Add(*room.Object(name), kDropEvent);
        receiver->items->Add(held[wanted]);
    }
    Visibility(room, kReceiver1ShownObject, false);
    // The buttons and the other items the graph makes active start locked; the hint-only items wait
    // inactive.
    for (const char* name : kButtons)
        ItemOf(room, name, kButton, 0);
    for (const char* name : kOtherItems)
        ItemOf(room, name, kButton, 0);
    for (const char* name : kHintItems)
        ItemOf(room, name, kButton, 1);
    // The third receiver's second look-up hides the last button when it is solved.
    Visibility(room, kCabObj29Object, true);
    for (const char* name : kLaneShown)
        Visibility(room, name, false);
    for (const char* name : kLaneHidden)
        Visibility(room, name, true);
    if (!room.Ok())
        return false;

    // The return slider pulls out to the right; the angle dial turns edge-on about x between its stops
    // and lets go at either. Both wait locked for the first receiver.
    if (auto* slider = room.Item<Game::ReturnSliderItem>(kReturnSliderObject, kSlider, 0))
    {
        slider->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        slider->length = kSliderLength;
    }
    // The bad variant's dial is a plain button, which the check below refuses.
    if (fault == kNoDialScript)
        room.Item(kAngleDialObject, kButton, 0);
    else if (auto* dial = room.Item<Game::PuzzleItemRotateBetweenPoints>(kAngleDialObject, kDial, 0))
    {
        dial->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        dial->lowerAngle = 0.0f;
        dial->upperAngle = 90.0f;
        dial->releaseOnLimit = true;
        // Solved at its upper stop, it would let go of every finger there each step: it could never
        // be turned back to its start.
        dial->releaseOnSolve = false;
    }
    if (!BuildPieces(room, held[kPieceCarrierObject]))
        return false;

    // The gears: two cogs, the second turning the other way at half the speed.
    GameObject* gearsObject = room.Object(kHatchGearsObject);
    auto* gears = gearsObject != nullptr ? room.Add<Game::LabCogTrain>(*gearsObject, kCogTrain) : nullptr;
    if (gears == nullptr)
        return false;
    for (int teeth : {10, 20})
    {
        GameObject& cog = room.Plain((std::string(kHatchGearsObject) + ".Cog" + std::to_string(teeth)).c_str(),
                                     Vector3f(0.0f, 0.0f, 0.0f));
        cog.QueryTransform()->SetParent(gearsObject->QueryTransform(), Transform::kLocalPositionStays);
        cog.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
        qv::Ref<Game::LabCog> made = qv::New<Game::LabCog>();
        made->transform = ManagedTransform(cog);
        made->teeth = teeth;
        gears->gears->Add(made);
    }
    // The glow switches work the boxes' one material.
    for (const char* name : {kGlowSwitch1Object, kGlowSwitch2Object})
        if (auto* glow = room.Add<Game::LabMaterialFloatSwitch>(*room.Object(name), kSwitch))
            glow->materialIndex = 0;
    for (const char* name : {kCabObj08Object, kCabObj09Object})
        room.Add(*room.Object(name), kLayerSaver);
    if (!room.Ok())
        return false;

    // The emitters: mirrors locked until the third receiver; the second (the sub-room's stand-in for
    // the kinetic corner's mirror) holds one hint set.
    for (const char* name : {kLaserEmitter1Object, kKinetLaserEmitter})
    {
        if (!Made(name))
            continue;
        const bool second = std::strcmp(name, kKinetLaserEmitter) == 0;
        std::vector<std::string> targets = {EmitterPart(name, "Target0")};
        if (second)
            targets.push_back(EmitterPart(name, "Target1"));
        auto* mirror = room.Mirror(name, kMirror, 0, targets);
        GameObject* beam = room.Object(EmitterPart(name, "Beam"));
        if (mirror == nullptr || beam == nullptr)
            return false;
        mirror->beam = ManagedTransform(*beam);
        if (second)
        {
            qv::Ref<Game::PuzzleItemHintSet> hints = qv::New<Game::PuzzleItemHintSet>();
            hints->hints->Add(System::String::FromUtf8("HINT_Lab.Cabinet.SecondEmitter"));
            mirror->hintSets->Add(hints);
        }
    }
    // The clip targets, each with its clip (its plays saved), played by the graph only.
    for (const auto& [target, name] : kClips)
        room.Clip(target, name);
    // The sounds of the finale and of the laser sequence: sources without clips.
    for (const char* name : {kCabObj50Object, kCabObj26Object})
        if (GameObject* go = room.Object(name))
            room.AddComponent(*go, "AudioSource");
    if (!room.Ok() || !BuildFaces(room))
        return false;

    // The graph's calls on the slider, the dial and the pieces skip an object without its script, and
    // the dial and the slider would stay locked for good: such data is refused.
    const std::pair<const char*, const qv::TypeInfo*> scripted[] = {
        {kReturnSliderObject, &Game::ReturnSliderItem::s_Type},
        {kAngleDialObject, &Game::PuzzleItemRotateBetweenPoints::s_Type},
        {kPiece1Object, &Game::InventoryCollectionPickup::s_Type},
        {kPiece2Object, &Game::InventoryCollectionPickup::s_Type},
        {kPiece3Object, &Game::InventoryCollectionPickup::s_Type}};
    for (const auto& [name, type] : scripted)
        if (GameObject* go = room.Object(name); go == nullptr || !HasScript(*go, *type))
            return room.Fail(std::string(name) + " has no " + type->name +
                             ": the graph's steps there would be skipped");
    return room.Ok();
}

// The replay's short names of the objects it touches.
std::map<std::string, std::string> ReplayObjects()
{
    return {
        {"wrong", kWrongItemObject},     {"receiver1", kReceiver1Object},  {"item1", kReceiver1ItemObject},
        {"dial", kAngleDialObject},      {"slider", kReturnSliderObject},  {"obj03", kCabObj03Object},
        {"obj12", kCabObj12Object},      {"obj13", kCabObj13Object},       {"obj17", kCabObj17Object},
        {"obj18", kCabObj18Object},      {"item3", kReceiver3ItemObject},  {"receiver3", kReceiver3Object},
        {"obj26", kCabObj26Object},      {"obj27", kCabObj27Object},       {"obj29", kCabObj29Object},
        {"item2", kReceiver2ItemObject}, {"receiver2", kReceiver2Object},  {"piece1", kPiece1Object},
        {"piece2", kPiece2Object},       {"piece3", kPiece3Object},        {"receiver4", kReceiver4Object},
        {"obj51", kCabObj51Object},      {"emitterFace", kCabObj37Object}, {"emitter", kLaserEmitter1Object},
    };
}

// The replay's steps on the objects of ReplayObjects, from the start face ("start"); the Lab master's
// inputs are the "<host> CallInput NAME" message lines.
std::vector<Playthrough::Step> ReplaySteps()
{
    using namespace Playthrough;
    // An edge-on drag from the dial's centre turns it by the travel over the distance of the face
    // before the finger from the axis: half the dial's depth at the start, half its height once it
    // stands turned. Two and a half quarter turns of the first carry it onto either stop.
    const float radius = kHeldSize.z / 2.0f;
    auto pixelsPerUnit = [](float distance)
    { return float(kScreenHeight) / (2.0f * distance * std::tan(3.14159265f / 6.0f)); };
    const float dialTravel = 2.5f * (3.14159265f / 2.0f) * radius * pixelsPerUnit(kCameraDistance - radius);
    // The slider pulled past its end.
    const float sliderTravel = (kSliderLength + 0.4f) * pixelsPerUnit(kCameraDistance);
    const std::string input = std::string(CabinetCorner().hostName) + " CallInput ";
    // A pickup touched and its prompt tapped away: the item goes to the strip.
    auto take = [](const char* object) -> std::vector<Step> {
        return {Tap(object, "start", 2), Wait(78), HudTap("prompt", 2), Wait(18)};
    };
    auto drop = [](const char* slot, const char* receiver, int wait) -> std::vector<Step> {
        return {HudDrag(slot, receiver, "start", 22), Wait(wait)};
    };
    // The strip holds the wrong item in slot 0 throughout; the receivers' items come and go in slot 1
    // or 2 beside the carrier. Each wait covers its chain (a camera move takes a little over a
    // second): a toggle is the slider's return (at once from rest, 1.2 units at 1 unit a second once
    // pulled), the hatch's clip and a move; a branch its half second, a move and its clip; the laser
    // sequence half a second, six clips and a move; the finale a move and a clip.
    const std::vector<std::vector<Step>> parts = {
        {Moment("start"), Message(input + "Start"), Wait(4)},
        take("wrong"),
        drop("slot0", "receiver1", 20),
        {Moment("wrong-dropped")},
        take("item1"),
        drop("slot1", "receiver1", 20),
        {Moment("dial-free"), DragBy("dial", "start", 0.0f, -dialTravel, 30), Wait(130), Moment("hatch-open")},
        {DragBy("slider", "start", sliderTravel, 0.0f, 30), Wait(20), Moment("open-set")},
        {Tap("obj13", "start"), Wait(150), Moment("first-branch")},
        take("piece2"),
        {Moment("piece2-held"), DragBy("dial", "start", 0.0f, dialTravel, 30), Wait(220), Moment("hatch-closed")},
        {DragBy("slider", "start", sliderTravel, 0.0f, 30), Wait(20), Moment("closed-set")},
        {Tap("obj03", "start"), Wait(10), Tap("obj12", "start"), Wait(150), Moment("joined")},
        {Tap("obj17", "start"), Wait(10), Tap("obj18", "start"), Wait(100), Moment("trays")},
        take("item3"),
        drop("slot2", "receiver3", 50),
        {Moment("third-receiver"), Message(input + "LaserAimedAtBeetle"), Wait(320), Moment("laser-sequence")},
        {Tap("obj26", "start"), Wait(10), Tap("obj29", "start"), Wait(10), Moment("second-item-free")},
        take("item2"),
        drop("slot2", "receiver2", 40),
        {Moment("second-receiver"), Tap("obj27", "start"), Wait(10)},
        take("piece1"),
        {Moment("piece1-held")},
        drop("slot1", "receiver4", 20),
        {Moment("two-placed")},
        take("piece3"),
        drop("slot1", "receiver4", 130),
        {Moment("finale"), Tap("obj51", "start"), Wait(10), Moment("last-checkpoint")},
        // The swipe once the camera has arrived and the mirror's view has faded in (input held).
        {Message(input + "LaserBeamActive"), Wait(4), Spread("emitterFace", "start"), Wait(160),
         DragBy("emitter", kCabObj37Object, kMirrorSwipe, 0.0f, 30), Wait(10), Moment("emitter-aimed"),
         HudTap("back", 2), Wait(100), Moment("end")},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// The campaign's replay on slot 0: the "Start" input, a wrong item dropped on the first receiver (it
// stays in the strip), then every chain in a playable order to the first emitter swiped onto its
// target, its face left and "Cab_Beam_Solved" raised; lab-cabinet-continue continues slot 0 after the
// hatch has opened (moment "hatch-open"), lab-cabinet-pieces after the first piece is held
// ("piece1-held").
bool CabinetReplay(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    Scene scene = SceneOf(built, ReplayObjects());
    // Each moment logs the input blocks: none where the player may act.
    scene.momentMessage = LoaderCopy() + " LogInputBlocks";
    const std::vector<Step> steps = ReplaySteps();
    return WriteCampaign(steps, scene, 39, "hatch-open", folder, "lab-cabinet", error) &&
           WriteContinue(steps, steps, scene, 39, "piece1-held", folder, "lab-cabinet-pieces", error);
}
} // namespace
} // namespace LabCabinetPart

const LabRoom::Corner& LabRoom::CabinetCorner()
{
    using namespace LabCabinetPart;
    static const Corner corner{
        "LabCabinet",
        "Lab.Cabinet.Graph",
        "lab-cabinet",
        {{"lab-cabinet",
          "the Lab's cabinet corner (tools/datagen/content/LabCabinetPart.cpp on LabRoom.h): the cabinet graph's 71 "
          "objects (named from LAB_Cabinet.literals.inc) with the components its chains reach, its clips, faces, "
          "sounds and the graph's host with its state saver and the graph-input driver; its replay in "
          "lab-cabinet.touches, continued in lab-cabinet-continue.touches and lab-cabinet-pieces.touches",
          kPlain},
         {"lab-cabinet-no-dial-script", "lab-cabinet with the angle dial a plain button, which generation refuses",
          kNoDialScript}},
        &Game::LAB_CabinetComponent::s_Type,
        {&Game::PuzzleItemReceiveInventory::s_Type, &Game::InventoryCollectionPickup::s_Type,
         &Game::PuzzleItemButton::s_Type, &Game::ReturnSliderItem::s_Type, &Game::PuzzleItemRotateBetweenPoints::s_Type,
         &Game::PuzzleItemLaserMirror::s_Type, &Game::LabCogTrain::s_Type, &Game::LabItemSlots::s_Type,
         &Game::LabMaterialFloatSwitch::s_Type, &Game::LayerSaver::s_Type,
         &Game::InventoryDroppedOnReceiverEvent::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Lab/LAB_Cabinet.literals.inc"
#undef GRAPH_LITERAL
        },
        4,
        {{kLaserTargetLayer, "LaserTarget"}, {kSwingingLayer, kLayerSwinging}, {kRestingLayer, kLayerResting}},
        &CabinetShapes,
        &CabinetBuild,
        &CabinetReplay,
        [](const Built&) { return ReplayObjects(); },
        [](const Built&) { return ReplaySteps(); }};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 11);
    return corner;
}
