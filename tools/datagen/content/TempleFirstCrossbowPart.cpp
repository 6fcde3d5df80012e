// The Temple's first crossbow section (variant "temple-first-crossbow", and "temple-first-crossbow-no-face"
// with focus face 2 a plain object) on the Temple's frame (tools/datagen/content/TempleRoom.h): every
// object the Temple_FirstCrossbowSection graph looks up by name, from the Temple's name table, on one
// board. The faces' views stand near the start face's, a little apart, so the camera sequence moves
// the camera; face F1 is a panel beside focus face 3, spread onto from it. Roles: the five items are
// pickups (items 1 and 2 active from the start); placed object 2, the swap-out and swap-in items,
// mechanism 2, the retired, end and follow-up objects are buttons the player taps (the swap-out item
// active from the start, so the swap can be played; the retired objects active until the cutscene
// retires them); receivers 1, 2, 3 and the shared receiver start active, receivers 4 and 5 touchable
// but not active; mechanism 1 carries a saved flag pair (first flag true) and its saved clip; the
// crossbow is a crossbow with its trigger and bolt, pulled back by a drag until it latches. The
// not-ready box is the frame's message box; the eye-shot source sounds the generator's tone. The
// replay (temple-first-crossbow.touches, .moments, and the -continue run after checkpoint 8) calls
// "Begin", plays the swap, drops item 4 on receiver 4 and on the shared receiver early and closes the
// boxes, fills receivers 1 and
// 2, plays the cutscene, fills receivers 3 and 4 (the camera sequence), solves mechanism 2, fills
// receiver 5, spreads onto face F1, drags the crossbow into its latch there and goes back, and calls
// "EyeGetsShot" through the host's driver (Tests/Classes/PlayerEndToEnd.py, cases
// player_e2e_temple_first_crossbow*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/Mechanisms/Projectile.h"
#include "Game/Graphs/Temple/Temple_FirstCrossbowSection.graph.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Scene/MeshBlender.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/TempleRoom.h"

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace TempleFirstCrossbowPart
{
using namespace TempleRoom;
#define TEMPLE_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Temple/TempleData.def"
#undef TEMPLE_DATA

enum OwnScript : size_t
{
    kButton = kCornerScripts,
    kReceiver,
    kCutscene,
    kFlagPair,
    kMessageBox,
    kCrossbow,
    kTrigger,
    kBolt,
    kBlender,
    kOwnCount
};

// The variants' faults: focus face 2 without its face.
enum Fault
{
    kPlain,
    kNoFace,
};

constexpr const char* kStartFace = "Temple.FirstCrossbow.StartFace";
constexpr const char* kToneName = "Temple.FirstCrossbow.Tone";
constexpr const char* kMessagePrefix = "Temple.FirstCrossbow.MessageBox";
constexpr const char* kMessageGrey = "Temple.FirstCrossbow.MessageBox.Grey";
constexpr const char* kTriggerName = "Temple.FirstCrossbow.Trigger";
constexpr const char* kBoltName = "Temple.FirstCrossbow.Bolt";
constexpr const char* kFollower = "Temple.FirstCrossbow.Follower";
constexpr const char* kMovedFace = "Temple.FirstCrossbow.MovedFace";
constexpr float kClipSeconds = 0.5f;

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kItem{0.9f, 0.9f, 0.4f};
constexpr Vector3f kReceiverSize{1.2f, 1.2f, 0.4f};
const Shape kShapes[] = {
    // The top row: the six receivers (the middle column stays free: the frame's own check casts a ray
    // down it).
    {kCrossbowSectionReceiver1, {-7.5f, 2.6f, 0.0f}, kReceiverSize, {0.6f, 0.4f, 0.3f}, true},
    {kCrossbowSectionReceiver2, {-6.0f, 2.6f, 0.0f}, kReceiverSize, {0.4f, 0.6f, 0.3f}, true},
    {kCrossbowSectionReceiver3, {-4.5f, 2.6f, 0.0f}, kReceiverSize, {0.3f, 0.4f, 0.6f}, true},
    {kCrossbowSectionReceiver4, {-3.0f, 2.6f, 0.0f}, kReceiverSize, {0.6f, 0.3f, 0.6f}, true},
    {kCrossbowSectionReceiver5, {-1.5f, 2.6f, 0.0f}, kReceiverSize, {0.6f, 0.6f, 0.3f}, true},
    {kCrossbowSectionSharedReceiver, {1.5f, 2.6f, 0.0f}, kReceiverSize, {0.5f, 0.5f, 0.5f}, true},
    {kCrossbowSectionRevealObject4, {3.0f, 2.6f, 0.0f}, kItem, {1.0f, 0.8f, 0.1f}, false},
    {kCrossbowSectionFollowUpHint, {4.5f, 2.6f, 0.0f}, kItem, {0.3f, 0.8f, 0.8f}, true},
    // The middle row: the five items, placed object 2 and the swap.
    {kCrossbowSectionItem1, {-7.5f, 0.6f, 0.0f}, kItem, {0.9f, 0.6f, 0.2f}, true},
    {kCrossbowSectionItem2, {-6.0f, 0.6f, 0.0f}, kItem, {0.5f, 0.3f, 0.7f}, true},
    {kCrossbowSectionItem3, {-4.5f, 0.6f, 0.0f}, kItem, {0.9f, 0.2f, 0.1f}, true},
    {kCrossbowSectionItem4, {-3.0f, 0.6f, 0.0f}, kItem, {0.2f, 0.9f, 0.4f}, true},
    {kCrossbowSectionItem5, {-1.5f, 0.6f, 0.0f}, kItem, {0.2f, 0.6f, 0.9f}, true},
    {kCrossbowSectionPlacedObject2, {1.5f, 0.6f, 0.0f}, kItem, {0.8f, 0.3f, 0.8f}, true},
    {kCrossbowSectionSwapOut, {3.0f, 0.6f, 0.0f}, kItem, {0.9f, 0.9f, 0.9f}, true},
    {kCrossbowSectionSwapIn, {4.5f, 0.6f, 0.0f}, kItem, {0.9f, 0.5f, 0.5f}, true},
    // The low row: the mechanisms, the retired and the end objects.
    {kCrossbowSectionMechanism1, {-7.5f, -1.4f, 0.0f}, kItem, {0.5f, 0.9f, 0.5f}, false},
    {kCrossbowSectionMechanism2, {-6.0f, -1.4f, 0.0f}, kItem, {0.5f, 0.5f, 0.9f}, true},
    {kCrossbowSectionRetired1, {-4.5f, -1.4f, 0.0f}, kItem, {0.9f, 0.9f, 0.5f}, true},
    {kCrossbowSectionRetired2, {-3.0f, -1.4f, 0.0f}, kItem, {0.5f, 0.9f, 0.9f}, true},
    {kCrossbowSectionRetired3, {-1.5f, -1.4f, 0.0f}, kItem, {0.9f, 0.5f, 0.9f}, true},
    {kCrossbowSectionEndObject1, {1.5f, -1.4f, 0.0f}, kItem, {0.6f, 0.6f, 0.6f}, true},
    {kCrossbowSectionEndObject2, {3.0f, -1.4f, 0.0f}, kItem, {0.7f, 0.4f, 0.4f}, true},
    // The crossbow row: the crossbow pulled along +x, its trigger and bolt.
    {kTempleCrossbow, {-6.0f, -3.2f, 0.0f}, {1.2f, 0.6f, 0.4f}, {0.6f, 0.4f, 0.2f}, true},
    {kTriggerName, {-3.0f, -3.2f, 0.0f}, {0.4f, 0.6f, 0.4f}, {0.3f, 0.3f, 0.3f}, true},
    {kBoltName, {-6.0f, -2.7f, 0.0f}, {0.8f, 0.1f, 0.1f}, {0.9f, 0.9f, 0.9f}, false},
};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kCrossbowSectionReceiver1,
                                kCrossbowSectionReceiver2,
                                kCrossbowSectionReceiver3,
                                kCrossbowSectionReceiver4,
                                kCrossbowSectionReceiver5,
                                kCrossbowSectionSharedReceiver,
                                kCrossbowSectionItem1,
                                kCrossbowSectionItem2,
                                kCrossbowSectionItem3,
                                kCrossbowSectionItem4,
                                kCrossbowSectionItem5,
                                kCrossbowSectionPlacedObject2,
                                kCrossbowSectionSwapOut,
                                kCrossbowSectionSwapIn,
                                kCrossbowSectionMechanism2,
                                kCrossbowSectionRetired1,
                                kCrossbowSectionRetired2,
                                kCrossbowSectionRetired3,
                                kCrossbowSectionEndObject1,
                                kCrossbowSectionEndObject2,
                                kCrossbowSectionFollowUpHint,
                                kTempleCrossbow,
                                kTriggerName};

struct FaceAt
{
    const char* name;
    Vector3f at;
    Vector3f view; // where its view stands
    bool locked;
};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, false},
    {kCrossbowSectionFaceF2, {-7.5f, -4.6f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, true},
    {kCrossbowSectionFaceF3, {-6.5f, -4.6f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, true},
    {kCrossbowSectionFaceF4, {-5.5f, -4.6f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, true},
    {kCrossbowSectionFaceF5, {-4.5f, -4.6f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, true},
    {kCrossbowSectionFaceF6, {-3.5f, -4.6f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, true},
    {kCrossbowSectionFaceF7, {-2.5f, -4.6f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, true},
    {kCrossbowSectionFaceF8, {-1.5f, -4.6f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, true},
    {kCrossbowSectionCutsceneFace, {1.5f, -4.6f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, true},
    {kCrossbowSectionFocusFace1, {2.5f, -4.6f, 0.5f}, {-0.4f, 0.2f, -10.4f}, true},
    {kCrossbowSectionFocusFace2, {3.5f, -4.6f, 0.5f}, {0.4f, -0.2f, -10.3f}, true},
    {kCrossbowSectionFocusFace3, {4.5f, -4.6f, 0.5f}, {0.2f, 0.1f, -10.2f}, true},
};
// Face F1: a panel of its own right of the board, spread onto from focus face 3.
constexpr Vector3f kFaceF1At{7.0f, -2.6f, 0.3f};
constexpr Vector3f kFaceF1Size{1.6f, 1.6f, 0.2f};
constexpr Vector3f kFaceF1View{0.3f, -0.1f, -10.5f};

struct Held
{
    const char* name;
    float rgb[3];
    int state;
    const char* displayKey;
};
const Held kHeld[] = {
    {kCrossbowSectionItem1, {0.9f, 0.6f, 0.2f}, 2, "ITEM_TEMPLE_CROSSBOW_SECTION_ITEM1"},
    {kCrossbowSectionItem2, {0.5f, 0.3f, 0.7f}, 2, "ITEM_TEMPLE_CROSSBOW_SECTION_ITEM2"},
    {kCrossbowSectionItem3, {0.9f, 0.2f, 0.1f}, 0, "ITEM_TEMPLE_CROSSBOW_SECTION_ITEM3"},
    {kCrossbowSectionItem4, {0.2f, 0.9f, 0.4f}, 0, "ITEM_TEMPLE_CROSSBOW_SECTION_ITEM4"},
    {kCrossbowSectionItem5, {0.2f, 0.6f, 0.9f}, 0, "ITEM_TEMPLE_CROSSBOW_SECTION_ITEM5"},
};

struct ButtonAt
{
    const char* name;
    int state;
};
const ButtonAt kButtons[] = {
    {kCrossbowSectionPlacedObject2, 0}, {kCrossbowSectionSwapOut, 2},    {kCrossbowSectionSwapIn, 0},
    {kCrossbowSectionMechanism2, 0},    {kCrossbowSectionRetired1, 2},   {kCrossbowSectionRetired2, 2},
    {kCrossbowSectionRetired3, 2},      {kCrossbowSectionEndObject1, 0}, {kCrossbowSectionEndObject2, 0},
    {kCrossbowSectionFollowUpHint, 0},
};

// In the whole Temple the crossbow stands on the shots' mount with the shots' trigger and bolt
// (TempleCrossbowPart.cpp): this board makes neither.
bool ShotsPart(const char* name)
{
    return Whole() && (name == std::string(kTriggerName) || name == std::string(kBoltName));
}

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& s : kShapes)
        if (!ShotsPart(s.name) && Box(shapes, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (Box(shapes, kCrossbowSectionFaceF1, kFaceF1At, kFaceF1Size, {0.25f, 0.25f, 0.35f}, true) == nullptr)
        return false;
    for (int i = 0; i < int(std::size(kHeld)); ++i)
        if (!HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    if (!LiftClip(shapes, kCrossbowSectionSwapInClip, kShapes[15].at, kClipSeconds) ||
        !LiftClip(shapes, kCrossbowSectionMechanism1Clip, kShapes[16].at, kClipSeconds) ||
        !LiftClip(shapes, kCrossbowSectionMechanism2Clip, kShapes[17].at, kClipSeconds) ||
        !MessageBoxGrey(shapes, kMessageGrey))
        return false;
    // The eye-shot sound: the generator's tone beside the data.
    auto* tone =
        static_cast<AudioClip*>(::Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (tone == nullptr)
        return false;
    tone->ResetDefaults();
    tone->SetName(kToneName);
    tone->m_Channels = 1;
    tone->m_Frequency = 48000;
    tone->m_BitsPerSample = 16;
    tone->m_Length = 1.0f;
    tone->m_Resource.m_Source = kToneResource;
    tone->m_Resource.m_Size = kToneBytes;
    shapes.assets.push_back(tone);
    return true;
}

AudioClip* Tone(const Room& room)
{
    for (::Object* o : room.Shapes().assets)
        if (auto* clip = dynamic_cast<AudioClip*>(o); clip != nullptr && std::string(clip->GetName()) == kToneName)
            return clip;
    return nullptr;
}

bool Build(Room& room, int fault)
{
    std::vector<std::string> items;
    for (const char* name : kTouched)
        if (!ShotsPart(name))
            items.push_back(name);
    Game::Face* focus3 = nullptr;
    for (const FaceAt& f : kFaces)
    {
        // Bad scene data: focus face 2's face on an object of another name, the name on a plain one.
        const bool moved = fault == kNoFace && f.name == kCrossbowSectionFocusFace2;
        Game::Face* face = room.Face(moved ? kMovedFace : f.name, f.at, f.view - f.at, f.locked, items);
        if (face == nullptr)
            return false;
        if (f.name == kCrossbowSectionFocusFace3)
            focus3 = face;
    }
    // Face F1 on its panel; from focus face 3 a spread reaches it, the back button returns.
    Game::Face* f1 = room.FaceOn(kCrossbowSectionFaceF1, kFaceF1View - kFaceF1At, true, items);
    if (f1 == nullptr || focus3 == nullptr)
        return false;
    focus3->AdjacentFaces->Add(f1->get_transform());
    f1->FaceLink = focus3;
    for (const Held& h : kHeld)
        if (room.Held(h.name, h.state, h.displayKey) == nullptr)
            return false;
    std::vector<std::pair<std::string, Game::PuzzleItem*>> hinted;
    for (const ButtonAt& b : kButtons)
    {
        auto* button = room.Item<Game::PuzzleItemButton>(b.name, kButton, b.state);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        hinted.emplace_back(b.name, button);
    }
    // The receivers: 1, 2, 3 and the shared one active, 4 and 5 touchable but not active.
    struct ReceiverAt
    {
        const char* name;
        std::vector<const char*> takes;
        int state;
    };
    const ReceiverAt receivers[] = {
        {kCrossbowSectionReceiver1, {kCrossbowSectionItem1}, 2},
        {kCrossbowSectionReceiver2, {kCrossbowSectionItem2}, 2},
        {kCrossbowSectionReceiver3, {kCrossbowSectionItem3}, 2},
        {kCrossbowSectionReceiver4, {kCrossbowSectionItem4}, 1},
        {kCrossbowSectionReceiver5, {kCrossbowSectionItem5}, 1},
        {kCrossbowSectionSharedReceiver, {kCrossbowSectionItem1, kCrossbowSectionItem3, kCrossbowSectionItem4}, 2},
    };
    for (const ReceiverAt& r : receivers)
    {
        auto* receiving = room.Item<Game::PuzzleItemReceiveInventory>(r.name, kReceiver, r.state);
        if (receiving == nullptr)
            return false;
        for (const char* item : r.takes)
            receiving->items->Add(room.HeldItem(item));
        hinted.emplace_back(r.name, receiving);
    }
    if (room.Whole() ? room.Item<Game::PuzzleItemCrossbow>(kTempleCrossbow, kCrossbow, 0) == nullptr
                     : !TempleRoom::Crossbow(room, {kTempleCrossbow, kTriggerName, kBoltName, kFollower},
                                             kShapes[23].at, kCrossbow))
        return false;
    // What the flows show and hide: placed object 2, the swap-in item and reveal object 4 hidden.
    for (const char* name : {kCrossbowSectionReceiver1, kCrossbowSectionReceiver3, kCrossbowSectionReceiver4,
                             kCrossbowSectionReceiver5, kCrossbowSectionPlacedObject2, kCrossbowSectionSwapOut,
                             kCrossbowSectionSwapIn, kCrossbowSectionRevealObject4})
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = name != kCrossbowSectionPlacedObject2 && name != kCrossbowSectionSwapIn &&
                                  name != kCrossbowSectionRevealObject4;
    if (!room.Ok())
        return false;
    // Every hint starts unavailable; the flows offer them.
    for (auto& [name, item] : hinted)
    {
        const std::string key = "TEMPLE_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = false;
    }
    if (!room.Clip(kCrossbowSectionSwapIn, kCrossbowSectionSwapInClip) ||
        !room.Clip(kCrossbowSectionMechanism1, kCrossbowSectionMechanism1Clip) ||
        !room.Clip(kCrossbowSectionMechanism2, kCrossbowSectionMechanism2Clip))
        return false;
    // Mechanism 1: its clip is saved; its flag pair's first flag starts true.
    GameObject& mechanism1 = *room.Object(kCrossbowSectionMechanism1);
    room.Add(mechanism1, kAnimationSaver);
    auto* flags = room.Add<Game::SavedFlagPair>(mechanism1, kFlagPair);
    if (flags == nullptr)
        return false;
    flags->FirstFlag = true;
    AudioClip* tone = Tone(room);
    if (tone == nullptr)
        return room.Fail("the tone was not made");
    if (auto* source = static_cast<AudioSource*>(
            room.AddComponent(room.Plain(kCrossbowSectionEyeSound, Vector3f(0.0f, 2.0f, -1.0f)), "AudioSource")))
    {
        source->SetClip(tone);
        source->SetPlayOnAwake(false);
    }
    if (room.HudMessageBox(kMessagePrefix, kMessageBox, kMessageGrey) == nullptr)
        return false;
    // The cutscene and its camera; the cutscene's controller must be the frame's.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscene's controller ") + kGameController +
                         " is not the controller's object");
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    if (auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera")))
    {
        camera->SetEnabled(false);
        camera->SetCullingMask(1u);
    }
    if (OneTrackCutscene(room, room.Plain(kCrossbowSectionCutscene, Vector3f(1.5f, 0.6f, -1.0f)), kCutscene) == nullptr)
        return false;
    if (fault == kNoFace)
        room.Plain(kCrossbowSectionFocusFace2, kFaces[10].at);
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"receiver-1", kCrossbowSectionReceiver1},
        {"receiver-2", kCrossbowSectionReceiver2},
        {"receiver-3", kCrossbowSectionReceiver3},
        {"receiver-4", kCrossbowSectionReceiver4},
        {"receiver-5", kCrossbowSectionReceiver5},
        {"item-1", kCrossbowSectionItem1},
        {"item-2", kCrossbowSectionItem2},
        {"item-3", kCrossbowSectionItem3},
        {"item-4", kCrossbowSectionItem4},
        {"item-5", kCrossbowSectionItem5},
        {"placed-2", kCrossbowSectionPlacedObject2},
        {"swap-out", kCrossbowSectionSwapOut},
        {"swap-in", kCrossbowSectionSwapIn},
        {"mechanism-2", kCrossbowSectionMechanism2},
        {"crossbow", kTempleCrossbow},
        {"face-f1", kCrossbowSectionFaceF1},
        {"shared", kCrossbowSectionSharedReceiver},
    };
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names. The strip fills from slot 0 in pick-up order.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace, last = kCrossbowSectionFocusFace3, f1 = kCrossbowSectionFaceF1;
    const std::string input = std::string(FirstCrossbowCorner().hostName) + " CallInput ";
    const std::vector<std::vector<Step>> rows = {
        // "Begin": seven faces unlocked, three hints, a save.
        {Wait(10), Message(input + "Begin"), Wait(10), Moment("begun")},
        // The swap: the swap-out item hidden, the swap-in item shown with its clip (input held); then
        // active (checkpoint 1); its solve wakes item 4 (checkpoint 2).
        {Tap("swap-out", start, 2), Wait(10), Look("swap-clip"), Wait(40), Moment("swapped")},
        {Tap("swap-in", start, 2), Wait(20), Moment("swap-in-solved")},
        // Item 4 taken (checkpoint 6) and dropped on receiver 4 before its time: the not-ready box
        // (closable after its second's hold), closed by a touch; item 4 stays in slot 0.
        {Tap("item-4", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("item-4-taken")},
        {HudDrag("slot0", "receiver-4", start, 22), Wait(20), Look("not-ready-box"), Wait(90),
         Tap("swap-out", start, 2), Wait(20), Moment("box-closed")},
        // Item 4 on the shared receiver while receiver 1 is unfilled: the same box, closed; item 4 stays.
        {HudDrag("slot0", "shared", start, 22), Wait(20), Look("shared-box"), Wait(90), Tap("swap-out", start, 2),
         Wait(20), Moment("shared-box-closed")},
        // Item 1 on receiver 1: solved, receiver 4 active (checkpoint 7).
        {Tap("item-1", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), HudDrag("slot1", "receiver-1", start, 22),
         Wait(20), Moment("receiver-1-filled")},
        // Item 2 taken (its hints moved on) and on receiver 2: placed object 2 shown (checkpoint 3).
        {Tap("item-2", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), HudDrag("slot1", "receiver-2", start, 22),
         Wait(20), Moment("receiver-2-filled")},
        // Placed object 2: the cutscene; after it item 3 active (checkpoint 4).
        {Tap("placed-2", start, 2), Wait(20), Look("cutscene"), Wait(160), Moment("cutscene-done")},
        // Item 3 taken (checkpoint 5) and on receiver 3 (checkpoint 8).
        {Tap("item-3", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), HudDrag("slot1", "receiver-3", start, 22),
         Wait(20), Moment("receiver-3-filled")},
        // Item 4 on receiver 4 (checkpoint 9): the camera sequence over the three focus faces with
        // the mechanisms' clips; at its end checkpoint 10.
        {HudDrag("slot0", "receiver-4", start, 22), Wait(60), Look("sequence"), Wait(440), Moment("sequence-done")},
        // Mechanism 2: item 5 active (a save); item 5 taken and on receiver 5: the crossbow armed.
        {Tap("mechanism-2", last, 2), Wait(20), Tap("item-5", last, 2), Wait(78), HudTap("prompt", 2), Wait(20),
         HudDrag("slot0", "receiver-5", last, 22), Wait(20), Moment("crossbow-armed")},
        // Face F1 by a spread (mechanism 1's first flag off); there the crossbow pulled back into its
        // latch: its hints withdrawn, the follow-up hints (save 7, the flag off in it); back (the flag
        // on again).
        {Spread("face-f1", last), Wait(60), Moment("face-f1"), DragBy("crossbow", f1, 120.0f, 0.0f, 90), Wait(30),
         Moment("crossbow-latched"), HudTap("back", 2), Wait(60), Moment("face-f1-left")},
        // The eye shot, as the master passes it on: the flag and the sound.
        {Message(input + "EyeGetsShot"), Wait(30), Moment("eye-shot")},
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
    // A continued run goes on after checkpoint 8 (receiver 3 filled).
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "receiver-3-filled", folder,
                                      "temple-first-crossbow", error);
}
} // namespace TempleFirstCrossbowPart

namespace TempleRoom
{
const Corner& FirstCrossbowCorner()
{
    using namespace TempleFirstCrossbowPart;
    static const Corner corner{
        "TempleFirstCrossbow",
        "Temple.FirstCrossbow.Graph",
        "temple-first-crossbow",
        {{"temple-first-crossbow",
          "the Temple's first crossbow section (tools/datagen/content/TempleFirstCrossbowPart.cpp on TempleRoom.h): "
          "the Temple_FirstCrossbowSection graph's 40 objects on the room frame; its replay in "
          "temple-first-crossbow.touches, temple-first-crossbow.moments and temple-first-crossbow-continue.touches",
          kPlain},
         {"temple-first-crossbow-no-face", "temple-first-crossbow with focus face 2 a plain object", kNoFace, false}},
        &Game::Temple_FirstCrossbowSectionComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type,
         &Game::SavedFlagPair::s_Type, &Game::MessageBox::s_Type, &Game::PuzzleItemCrossbow::s_Type,
         &Game::PuzzleItemCrossbowTrigger::s_Type, &Game::Projectile::s_Type, &Game::MeshBlender::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/Temple_FirstCrossbowSection.literals.inc"
#undef GRAPH_LITERAL
        },
        4,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 9);
    return corner;
}

// The crossbow, its trigger and its bolt; the limbs' blender on the crossbow's own box (its mesh
// the source and its one target, at weight 0), the follower a bare object at `followerAt`.
Game::PuzzleItemCrossbow* Crossbow(Room& room, const CrossbowNames& names, Vector3f followerAt, size_t script)
{
    auto* crossbow = room.Item<Game::PuzzleItemCrossbow>(names.crossbow, script, 0);
    auto* trigger = room.Item<Game::PuzzleItemCrossbowTrigger>(names.trigger, script + 1, 0);
    GameObject* boltObject = room.Object(names.bolt);
    if (crossbow == nullptr || trigger == nullptr || boltObject == nullptr)
        return nullptr;
    auto* bolt = room.Add<Game::Projectile>(*boltObject, script + 2);
    GameObject& crossbowObject = *room.Object(names.crossbow);
    auto* blend = room.Add<Game::MeshBlender>(crossbowObject, script + 3);
    GameObject& follower = room.Plain(names.follower, followerAt);
    auto* filter = crossbowObject.QueryComponent<MeshFilter>();
    if (bolt == nullptr || blend == nullptr || filter == nullptr || !room.Ok())
    {
        room.Fail("the crossbow's parts were not made");
        return nullptr;
    }
    blend->sourceMesh = qv::AsObject<TarvoEngine::Mesh>(GetOrCreateScriptingWrapper(filter->GetSharedMesh()));
    blend->targetSlots = qv::Array<qv::Ref<TarvoEngine::Object>>::New(1);
    blend->targets = Game::MeshArray::New(1);
    (*blend->targets)[0] = blend->sourceMesh;
    blend->weights = qv::Array<float>::New(1);
    crossbow->slideAxis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    crossbow->slideLength = 1.0f;
    // The spring slams it home within its fire window once the trigger lets the latch go.
    crossbow->springStrength = 2.0f;
    crossbow->bolt = bolt;
    crossbow->blendTarget = blend;
    crossbow->follower = ManagedTransform(follower);
    crossbow->linkedItem = trigger;
    crossbow->hints->Add(System::String::FromUtf8("TEMPLE_HINT_crossbow"));
    crossbow->hintAvailable = false;
    trigger->slideAxis = TarvoEngine::Vector3{0.0f, 1.0f, 0.0f};
    trigger->slideLength = 0.3f;
    trigger->crossbow = crossbow;
    // The trigger stays enabled when pushed home: it releases the latch from its own step.
    trigger->disableWhenSolved = false;
    bolt->launcher = crossbow;
    // The bolt meets what its ray finds on any layer; its flight locks the trigger, its companion.
    bolt->collisionLayers.m_Mask = ~0u;
    bolt->companionItem = trigger;
    return crossbow;
}
} // namespace TempleRoom
