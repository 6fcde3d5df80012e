// The Lab's workbench corner (variant "lab-bench") on the Lab corners' frame (LabRoom.h): every
// object the workbench graph looks up by name (its literal table, Game/Graphs/Lab/LAB_Bench.graph)
// with the components its chains reach, all on the start face. The receivers start active; the five
// clip targets carry their clips; the two laser faces have views and lead back to the start face;
// the three sounds are sources without clips; the spring handle and the lens swing edge-on about x;
// the emitter is a mirror on its rig with a target on the "LaserTarget" layer. The inventory items
// (the two key items, the pickup and a wrong item no receiver wants) are held items with icon
// models. "--rename-object benchSpringSound" (the generator's) leaves the graph no source for the
// spring's sound step. Tests/Classes/PlayerEndToEnd.py (cases lab_bench*) plays it with its replay.
#include "Game/Camera/VisibilityController.h"
#include "Game/Graphs/Lab/LAB_Bench.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/SmallEffects.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLabLaserLens.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/LabRoom.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace LabBenchPart
{
using namespace LabRoom;
namespace
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LAB_Bench.literals.inc"
#undef GRAPH_LITERAL

constexpr Vector3f kItemSize{0.8f, 0.8f, 0.5f};
constexpr float kItemRgb[3] = {0.6f, 0.6f, 0.65f};
// Each clip's length, in seconds.
constexpr float kClipSeconds = 0.5f;
// The float the material switches set (their default property).
constexpr const char* kSwitchedProperty = "_Glow";
constexpr const char* kFaceName = "LabBench.Face";
// An item no receiver of the bench wants.
constexpr const char* kWrongItemObject = "LabBench.WrongItem";
constexpr const char* kSparkName = "LabBench.Spark";
// The held items, each with its icon model's colour.
const HeldLook kHeld[] = {{kWrongItemObject, {0.9f, 0.1f, 0.1f}},
                          {kKeyItem1Object, {0.1f, 0.9f, 0.1f}},
                          {kPickupObject, {0.1f, 0.3f, 0.9f}},
                          {kKeyItem2Object, {0.9f, 0.9f, 0.1f}}};
// The emitter is a mirror turning about the vertical through its pivot: the laser comes from the
// left front, and its target stands to the right, 80 degrees from the view axis, where the frame's
// swipe turns it (home sends the beam at 45).
constexpr const char* kEmitterTargetName = "LabBench.LaserEmitter.Target";
constexpr Vector3f kEmitterSourceFrom{-2.0f, 0.0f, -2.0f};

// The bench's objects in rows across the view: name, place, whether it is touched.
struct Shape
{
    const char* name;
    Vector3f at;
    bool collider;
};
const Shape kShapes[] = {
    {kReceiver1Object, {-5.0f, 3.0f, 0.0f}, true},         {kKeyItem1Object, {-4.0f, 3.0f, 0.0f}, true},
    {kReceiver1ShownObject, {-3.0f, 3.0f, 0.0f}, true},    {kReceiver1PartnerObject, {-2.0f, 3.0f, 0.0f}, false},
    {kAnimTarget1Object, {-1.0f, 3.0f, 0.0f}, false},      {kAnimTarget2Object, {0.0f, 3.0f, 0.0f}, false},
    {kAnimTarget3Object, {1.0f, 3.0f, 0.0f}, false},       {kAnimTarget4Object, {2.0f, 3.0f, 0.0f}, false},
    {kAnimTarget5Object, {3.0f, 3.0f, 0.0f}, false},       {kPickupObject, {-5.0f, 1.0f, 0.0f}, true},
    {kReleaseItemObject, {-4.0f, 1.0f, 0.0f}, true},       {kKeyItem2Object, {-3.0f, 1.0f, 0.0f}, true},
    {kHintItemObject, {-2.0f, 1.0f, 0.0f}, true},          {kReceiver2Object, {-1.0f, 1.0f, 0.0f}, true},
    {kReceiver2ShownObject, {0.0f, 1.0f, 0.0f}, true},     {kSwitchAObject, {2.0f, 1.0f, 0.0f}, false},
    {kSwitchBObject, {3.0f, 1.0f, 0.0f}, false},           {kPoweredParticlesObject, {-5.0f, -1.0f, 0.0f}, false},
    {kSpringParticlesObject, {-4.0f, -1.0f, 0.0f}, false}, {kSpringHandleObject, {-3.0f, -1.0f, 0.0f}, true},
    {kAlignItemObject, {-3.0f, -3.0f, 0.0f}, true},        {kLaserEmitterObject, {3.0f, -3.0f, 0.0f}, true},
    {kWrongItemObject, {-1.0f, -1.0f, 0.0f}, true},        {kReceiverGaugeObject, {1.0f, 1.0f, 0.0f}, false},
    {kLaserGaugeObject, {0.0f, -3.0f, 0.0f}, false},       {kPickupFlickerObject, {-2.0f, -1.0f, 0.0f}, false},
};
// The laser faces, each looked at from 5 units before its item (the lens, the emitter).
struct LaserFace
{
    const char* name;
    Vector3f at;
    const char* item;
};
const LaserFace kFaces[] = {
    {kLaserFace1Object, {-3.0f, -3.0f, 0.0f}, kAlignItemObject},
    {kLaserFace2Object, {3.0f, -3.0f, 0.0f}, kLaserEmitterObject},
};
constexpr Vector3f kFaceViewFrom{0.0f, 0.0f, -5.0f};
// Each clip target's clip.
const std::pair<const char*, const char*> kClips[] = {{kAnimTarget1Object, kClip1},
                                                      {kAnimTarget2Object, kClip2},
                                                      {kAnimTarget3Object, kClip3},
                                                      {kAnimTarget4Object, kClip4},
                                                      {kAnimTarget5Object, kClip5}};

// The corner's scripts, after the frame's and its graph, in the order of the corner's list.
enum Own : size_t
{
    kReceiver = kCornerScripts,
    kButton,
    kGauge,
    kSwitch,
    kLever,
    kLens,
    kMirror,
    kCorruption,
    kDropEvent,
    kOwnCount
};

bool BenchShapes(SmokeRoom::Content& out, int)
{
    // The switched boxes glow by the property their switches set; the others are plain.
    for (const Shape& s : kShapes)
    {
        const bool glows = std::strcmp(s.name, kSwitchAObject) == 0 || std::strcmp(s.name, kSwitchBObject) == 0;
        if ((glows ? SmokeRoom::AddGlowBox(out, s.name, s.at, kItemSize, kItemRgb, kSwitchedProperty)
                   : Box(out, s.name, s.at, kItemSize, kItemRgb, s.collider)) == nullptr)
            return false;
    }
    auto placeOf = [&](const char* name) { return FindShape(out, name)->QueryTransform()->GetPosition(); };
    for (const auto& [target, clip] : kClips)
        if (!LiftClip(out, clip, placeOf(target), kClipSeconds))
            return false;
    // The emitter's target on the target layer, and its rig.
    const float targetRgb[3] = {1.0f, 0.2f, 0.2f};
    GameObject* target = Box(out, kEmitterTargetName, placeOf(kLaserEmitterObject) + kMirrorTargetFrom,
                             Vector3f(0.4f, 1.5f, 1.5f), targetRgb, true);
    if (target == nullptr || !MirrorRig(out, kLaserEmitterObject, kEmitterSourceFrom))
        return false;
    target->SetLayer(kLaserTargetLayer);
    for (int i = 0; i < int(std::size(kHeld)); ++i)
        if (!HeldModel(out, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    // The particles' material.
    return ColourMaterial(out, kSparkName, ColorRGBAf(1.0f, 0.8f, 0.3f, 1.0f)) != nullptr;
}

bool BenchBuild(Room& room, int)
{
    // The receivers (active, each telling the graph of its drops) and their shown items (hidden
    // until placed).
    Game::PuzzleItemReceiveInventory* receivers[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        const char* name = i == 0 ? kReceiver1Object : kReceiver2Object;
        receivers[i] = room.Item<Game::PuzzleItemReceiveInventory>(name, kReceiver, 2);
        if (receivers[i] != nullptr)
            room.Add(*room.Object(name), kDropEvent);
    }
    for (const char* name : {kReceiver1ShownObject, kReceiver2ShownObject})
        if (room.Item(name, kButton, 1) != nullptr)
            if (auto* v = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
                v->visible = false;
    if (!room.Ok())
        return false;
    room.Add(*room.Object(kReceiver1PartnerObject), kVisibility);
    // The held items: the wrong item and the first key are there to take, the pickup and the
    // second key wait for the graph. The second key's state is the expected one.
    for (const HeldLook& h : kHeld)
    {
        const std::string name = h.name;
        const bool takeable = name == kWrongItemObject || name == kKeyItem1Object;
        Game::InventoryItem* item = room.Held(name, takeable ? 2 : 1, ("ITEM_" + name).c_str());
        if (item == nullptr)
            return false;
        if (name == kKeyItem2Object)
            item->State = System::String::FromUtf8(kExpectedState);
        if (name == kKeyItem1Object)
            receivers[0]->items->Add(item);
        if (name == kKeyItem2Object)
            receivers[1]->items->Add(item);
    }
    room.Item(kReleaseItemObject, kButton, 1);
    room.Item(kHintItemObject, kButton, 1);
    if (!room.Ok())
        return false;
    // The gauges tremble and the flicker moves on the global random generator, which a replay at a
    // fixed frame time seeds the same every run.
    for (const char* name : {kReceiverGaugeObject, kLaserGaugeObject})
        room.Add(*room.Object(name), kGauge);
    // The switches work their boxes' one material.
    for (const char* name : {kSwitchAObject, kSwitchBObject})
        if (auto* glow = room.Add<Game::LabMaterialFloatSwitch>(*room.Object(name), kSwitch))
            glow->materialIndex = 0;
    room.Add(*room.Object(kPickupFlickerObject), kCorruption);
    // The spring handle and the lens swing about the screen's x axis, seen edge-on: a finger's
    // travel up or down turns them. Both take touches from the start; the graph arms the one and
    // powers the other.
    for (const char* name : {kSpringHandleObject, kAlignItemObject})
        if (auto* turned = room.Item<Game::PuzzleItemRotate>(
                name, std::strcmp(name, kSpringHandleObject) == 0 ? kLever : kLens, 2))
            turned->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    if (room.Mirror(kLaserEmitterObject, kMirror, 1, {kEmitterTargetName}) == nullptr)
        return false;
    // The clip targets (their plays saved), played by the graph only; the two particle systems,
    // still until the graph plays them; the sounds, sources the graph starts and stops.
    for (const auto& [target, clip] : kClips)
        room.Clip(target, clip);
    for (const char* name : {kPoweredParticlesObject, kSpringParticlesObject})
        room.Particles(name, kSparkName, 17);
    for (const char* name : {kRunningSound1Object, kRunningSound2Object, kSpringSoundObject})
        room.AddComponent(room.Plain(name, Vector3f(0.0f, 0.0f, 0.0f)), "AudioSource");
    if (!room.Ok())
        return false;
    // The start face, before every bench object, seen from where the main camera stands, holds the
    // touched items but the laser faces' own; those lead back to it.
    std::vector<std::string> items;
    for (const Shape& s : kShapes)
        if (s.collider && std::strcmp(s.name, kAlignItemObject) != 0 && std::strcmp(s.name, kLaserEmitterObject) != 0)
            items.push_back(s.name);
    Game::Face* start = room.Face(kFaceName, Vector3f(0.0f, 0.0f, 0.6f), Vector3f(0.0f, 0.0f, -kCameraDistance - 0.6f),
                                  false, items, Vector3f(12.0f, 8.0f, 0.4f));
    if (start == nullptr)
        return false;
    for (const LaserFace& f : kFaces)
        if (Game::Face* face = room.Face(f.name, f.at, kFaceViewFrom, false, {f.item}))
            face->FaceLink = start;
    return room.Ok();
}

// The replay's short names of the bench's objects.
std::map<std::string, std::string> BenchObjects(const Built&)
{
    return {
        {"wrong", kWrongItemObject},       {"key1", kKeyItem1Object},        {"receiver1", kReceiver1Object},
        {"shown1", kReceiver1ShownObject}, {"pickup", kPickupObject},        {"release", kReleaseItemObject},
        {"key2", kKeyItem2Object},         {"receiver2", kReceiver2Object},  {"lever", kSpringHandleObject},
        {"lens", kAlignItemObject},        {"emitter", kLaserEmitterObject},
    };
}

// The replay's steps, by touches only: a wrong item taken and dropped on the first receiver (it
// stays in the strip), the first key taken and placed, the shown item tapped, the pickup taken and
// its presentation tapped away, the release item tapped, the second key taken and dropped on the
// second receiver, the spring handle pushed past its stop and the lens turned half a turn by
// fingers, the emitter swiped onto its target in its view and the view left by the HUD's back
// button. A moment after each.
std::vector<Playthrough::Step> BenchSteps(const Built&)
{
    using namespace Playthrough;
    // An edge-on drag from an item's centre turns it by the travel over the front face's distance
    // from the axis (half its depth): the lens by half a turn, seen from its face 5 units away; the
    // lever, seen from the start face, on past its upper stop (half a turn).
    const float radius = kItemSize.z / 2.0f, halfTurn = 3.14159265f * radius;
    auto pixelsPerUnit = [](float distance)
    { return float(kScreenHeight) / (2.0f * distance * std::tan(3.14159265f / 6.0f)); };
    const float lensTravel = halfTurn * pixelsPerUnit(-kFaceViewFrom.z - radius);
    const float leverTravel = 1.5f * halfTurn * pixelsPerUnit(kCameraDistance - radius);
    // A pickup touched, its presentation over and tapped away: the item goes to the strip.
    auto take = [](const char* object) -> std::vector<Step> {
        return {Tap(object, "start", 2), Wait(78), HudTap("prompt", 2), Wait(18)};
    };
    // The strip holds the wrong item (slot 0, where it stays), then the first key (slot 1), taken
    // by its receiver and given back by the bench; the pickup follows it and leaves it for the
    // second key (slot 2). Each wait covers its chain: the bench's two clips; one clip; one clip;
    // one clip, the half second and the camera's move; the half second and the camera's move.
    // The emitter, seen through its view, is swiped onto its target once the view has faded in (the
    // fades hold input), and solved as the back button leaves its face.
    const std::vector<std::vector<Step>> parts = {
        {Moment("start")},
        take("wrong"),
        {HudDrag("slot0", "receiver1", "start", 22), Wait(20), Moment("wrong-dropped")},
        take("key1"),
        {HudDrag("slot1", "receiver1", "start", 22), Wait(20), Moment("key-placed")},
        {Tap("shown1", "start"), Wait(90), Moment("bench")},
        take("pickup"),
        {Moment("pickup-taken"), Tap("release", "start"), Wait(50), Moment("release")},
        take("key2"),
        {Moment("second-key"), HudDrag("slot2", "receiver2", "start", 22), Wait(60), Moment("spring-armed")},
        {DragBy("lever", "start", 0.0f, -leverTravel, 40), Wait(120), Moment("first-face")},
        {DragBy("lens", kLaserFace1Object, 0.0f, -lensTravel, 60), Wait(120), Moment("second-face")},
        {Wait(90), DragBy("emitter", kLaserFace2Object, kMirrorSwipe, 0.0f, 30), Wait(10), Moment("emitter-aimed"),
         HudTap("back", 2), Wait(80), Moment("end")},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

bool BenchReplay(const Built& built, const std::string& folder, std::string& error)
{
    // On slot 0's campaign; the continued run goes on from checkpoint 4.
    return Playthrough::WriteCampaign(BenchSteps(built), SceneOf(built, BenchObjects(built)), 39, "release", folder,
                                      "lab-bench", error);
}
} // namespace
} // namespace LabBenchPart

const LabRoom::Corner& LabRoom::BenchCorner()
{
    using namespace LabBenchPart;
    static const Corner corner{
        "LabBench",
        "LabBench.Graph",
        "lab-bench",
        {{"lab-bench",
          "the Lab's workbench corner (tools/datagen/content/LabBenchPart.cpp on LabRoom.h): the workbench "
          "graph's 30 objects (named from LAB_Bench.literals.inc) with the components its chains reach, its "
          "five clips, two laser faces with views, three sound sources and the graph's host with its state "
          "saver; its replay in lab-bench.touches, lab-bench.moments and lab-bench-continue.touches",
          0}},
        &Game::LAB_BenchComponent::s_Type,
        {&Game::PuzzleItemReceiveInventory::s_Type, &Game::PuzzleItemButton::s_Type, &Game::TremblingGauge::s_Type,
         &Game::LabMaterialFloatSwitch::s_Type, &Game::PuzzleItemLabLever::s_Type,
         &Game::PuzzleItemLabLaserLens::s_Type, &Game::PuzzleItemLaserMirror::s_Type,
         &Game::LabCorruptionEffect::s_Type, &Game::InventoryDroppedOnReceiverEvent::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Lab/LAB_Bench.literals.inc"
#undef GRAPH_LITERAL
        },
        4,
        {{kLaserTargetLayer, "LaserTarget"}},
        &BenchShapes,
        &BenchBuild,
        &BenchReplay,
        &BenchObjects,
        &BenchSteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 9);
    return corner;
}
