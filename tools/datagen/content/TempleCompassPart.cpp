// The Temple's compass (variant "temple-compass") on the Temple's frame
// (tools/datagen/content/TempleRoom.h): every object the Temple_CompassPuzzle graph looks up by name,
// from the Temple's name table, on one board seen from faces whose views stand where the start face's
// does. The two keys are pickups (the first active from the start); items 1 to 4, the hint item and
// the final hint item are buttons the player taps; receiver C starts active (so the first key's one
// continuation is reached from it), receiver B waits for the first key's pick-up and receiver A,
// touchable but locked (a touch shows a message box), for the second's. Receiver A's clip and item
// 3's are half a second; item 3 sounds the generator's tone; the cutscene is seen by the cutscene
// camera. The eyepiece is the frame's, available from the start; the switch holder carries a saved
// flag pair whose first flag starts false. The replay (temple-compass.touches, .moments, and the
// -continue run after checkpoint 2) calls "Begin" through the host's driver, touches receiver A early
// and closes its box, drops the first key on receiver C, puts the eyepiece on before item 3 and plays
// the compass to its "End" (Tests/Classes/PlayerEndToEnd.py, cases player_e2e_temple_compass*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Temple/Temple_CompassPuzzle.graph.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/TempleRoom.h"

#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace TempleCompassPart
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
    kOwnCount
};

constexpr const char* kStartFace = "Temple.Compass.StartFace";
constexpr const char* kToneName = "Temple.Compass.Tone";
constexpr const char* kMessagePrefix = "Temple.Compass.MessageBox";
constexpr const char* kMessageGrey = "Temple.Compass.MessageBox.Grey";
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
    // The top row: the three receivers, the cover, the revealed object and the two hinted items (the
    // middle column stays free: the frame's own check casts a ray down it).
    {kCompassReceiverA, {-4.5f, 2.0f, 0.0f}, kReceiverSize, {0.5f, 0.5f, 0.5f}, true},
    {kCompassReceiverB, {-3.0f, 2.0f, 0.0f}, kReceiverSize, {0.6f, 0.4f, 0.3f}, true},
    {kCompassReceiverC, {-1.5f, 2.0f, 0.0f}, kReceiverSize, {0.4f, 0.4f, 0.6f}, true},
    {kCompassCover, {1.5f, 2.0f, 0.0f}, kItem, {0.3f, 0.3f, 0.3f}, false},
    {kCompassRevealed, {3.0f, 2.0f, 0.0f}, kItem, {1.0f, 0.8f, 0.1f}, false},
    {kCompassHintItem, {4.5f, 2.0f, 0.0f}, kItem, {0.3f, 0.8f, 0.8f}, true},
    {kCompassFinalHintItem, {6.0f, 2.0f, 0.0f}, kItem, {0.8f, 0.3f, 0.8f}, true},
    // The low row: the two keys and the four items.
    {kCompassFirstKey, {-4.5f, -1.0f, 0.0f}, kItem, {0.9f, 0.9f, 0.9f}, true},
    {kCompassSecondKey, {-3.0f, -1.0f, 0.0f}, kItem, {0.2f, 0.6f, 0.9f}, true},
    {kCompassItem1, {-1.5f, -1.0f, 0.0f}, kItem, {0.9f, 0.6f, 0.2f}, true},
    {kCompassItem2, {1.5f, -1.0f, 0.0f}, kItem, {0.5f, 0.3f, 0.7f}, true},
    {kCompassItem3, {3.0f, -1.0f, 0.0f}, kItem, {0.9f, 0.2f, 0.1f}, true},
    {kCompassItem4, {4.5f, -1.0f, 0.0f}, kItem, {0.2f, 0.9f, 0.4f}, true},
    // Below them: the toggled objects.
    {kCompassToggle1, {-4.5f, -3.0f, 0.0f}, kItem, {0.9f, 0.5f, 0.5f}, false},
    {kCompassToggle2, {-3.0f, -3.0f, 0.0f}, kItem, {0.5f, 0.9f, 0.5f}, false},
    {kCompassGroup1, {-1.5f, -3.0f, 0.0f}, kItem, {0.5f, 0.5f, 0.9f}, false},
    {kCompassGroup2, {1.5f, -3.0f, 0.0f}, kItem, {0.9f, 0.9f, 0.5f}, false},
    {kCompassGroup3, {3.0f, -3.0f, 0.0f}, kItem, {0.5f, 0.9f, 0.9f}, false},
    {kCompassGroup4, {4.5f, -3.0f, 0.0f}, kItem, {0.9f, 0.5f, 0.9f}, false},
};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kCompassReceiverA,     kCompassReceiverB, kCompassReceiverC, kCompassHintItem,
                                kCompassFinalHintItem, kCompassFirstKey,  kCompassSecondKey, kCompassItem1,
                                kCompassItem2,         kCompassItem3,     kCompassItem4};

struct FaceAt
{
    const char* name;
    Vector3f at;
    bool locked;
};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}, false},
    {kCompassStartFace, {-3.0f, -4.5f, 0.5f}, true},
    {kCompassSecondFace, {-1.5f, -4.5f, 0.5f}, true},
    {kCompassCutsceneFace, {1.5f, -4.5f, 0.5f}, true},
};
constexpr Vector3f kView{0.0f, 0.0f, -kCameraDistance};

struct Held
{
    const char* name;
    float rgb[3];
    int state;
    const char* displayKey;
};
const Held kHeld[] = {
    {kCompassFirstKey, {0.9f, 0.9f, 0.9f}, 2, "ITEM_TEMPLE_COMPASS_FIRST_KEY"},
    {kCompassSecondKey, {0.2f, 0.6f, 0.9f}, 0, "ITEM_TEMPLE_COMPASS_SECOND_KEY"},
};

const char* const kButtons[] = {kCompassItem1, kCompassItem2,    kCompassItem3,
                                kCompassItem4, kCompassHintItem, kCompassFinalHintItem};

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& s : kShapes)
        if (Box(shapes, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    for (int i = 0; i < int(std::size(kHeld)); ++i)
        if (!HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    if (!LiftClip(shapes, kCompassReceiverClip, kShapes[0].at, kClipSeconds) ||
        !LiftClip(shapes, kCompassItem3Clip, kShapes[11].at, kClipSeconds) || !MessageBoxGrey(shapes, kMessageGrey))
        return false;
    // Item 3's sound: the generator's tone beside the data.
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

bool Build(Room& room, int)
{
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    for (const FaceAt& f : kFaces)
        if (room.Face(f.name, f.at, kView - f.at, f.locked, items) == nullptr)
            return false;
    for (const Held& h : kHeld)
        if (room.Held(h.name, h.state, h.displayKey) == nullptr)
            return false;
    std::vector<std::pair<std::string, Game::PuzzleItem*>> hinted;
    for (const char* name : kButtons)
    {
        auto* button = room.Item<Game::PuzzleItemButton>(name, kButton, 0);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        hinted.emplace_back(name, button);
    }
    // The receivers: A touchable but locked (its touch is heard), B locked, C active.
    for (const auto& [receiverName, itemName, state] :
         {std::tuple{kCompassReceiverA, kCompassSecondKey, 1}, std::tuple{kCompassReceiverB, kCompassFirstKey, 0},
          std::tuple{kCompassReceiverC, kCompassFirstKey, 2}})
    {
        auto* receiving = room.Item<Game::PuzzleItemReceiveInventory>(receiverName, kReceiver, state);
        if (receiving == nullptr)
            return false;
        receiving->items->Add(room.HeldItem(itemName));
        hinted.emplace_back(receiverName, receiving);
    }
    // What the flows show, hide and toggle: all shown but the revealed object.
    for (const char* name : {kCompassReceiverA, kCompassReceiverB, kCompassReceiverC, kCompassCover, kCompassRevealed,
                             kCompassItem1, kCompassItem3, kCompassToggle1, kCompassToggle2, kCompassGroup1,
                             kCompassGroup2, kCompassGroup3, kCompassGroup4})
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = name != kCompassRevealed;
    if (!room.Ok())
        return false;
    // Every hint starts unavailable; the flows offer them. The hint item has one hint set.
    for (auto& [name, item] : hinted)
    {
        const std::string key = "TEMPLE_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = false;
        if (name == kCompassHintItem)
        {
            qv::Ref<Game::PuzzleItemHintSet> set = qv::New<Game::PuzzleItemHintSet>();
            set->hints->Add(System::String::FromUtf8((key + "_SET").c_str()));
            item->hintSets->Add(set);
        }
    }
    if (!room.Clip(kCompassReceiverA, kCompassReceiverClip) || !room.Clip(kCompassItem3, kCompassItem3Clip))
        return false;
    AudioClip* tone = Tone(room);
    if (tone == nullptr)
        return room.Fail("the tone was not made");
    if (auto* source = static_cast<AudioSource*>(room.AddComponent(*room.Object(kCompassItem3), "AudioSource")))
    {
        source->SetClip(tone);
        source->SetPlayOnAwake(false);
    }
    // The switch holder's flag pair, its first flag false until item 2's flow.
    auto* flags =
        room.Add<Game::SavedFlagPair>(room.Plain(kCompassSwitchHolder, Vector3f(0.0f, 0.0f, 0.0f)), kFlagPair);
    if (flags == nullptr)
        return false;
    flags->FirstFlag = false;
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
    if (OneTrackCutscene(room, room.Plain(kCompassCutscene, Vector3f(3.0f, -1.0f, -1.0f)), kCutscene) == nullptr)
        return false;
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"first-key", kCompassFirstKey},   {"second-key", kCompassSecondKey}, {"receiver-a", kCompassReceiverA},
        {"receiver-c", kCompassReceiverC}, {"item-1", kCompassItem1},         {"item-2", kCompassItem2},
        {"item-3", kCompassItem3},         {"item-4", kCompassItem4},
    };
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names. A key taken goes to slot 0 (the strip is empty otherwise).
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    const std::string input = std::string(CompassCorner().hostName) + " CallInput ";
    const std::string eyepiece = "Temple.HUD OnGogglesButton";
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the start face unlocked, a save.
        {Wait(10), Message(input + "Begin"), Wait(10), Moment("begun")},
        // Receiver A touched while locked: the box (closable after its second's hold), closed by a
        // touch.
        {Tap("receiver-a", start, 2), Wait(20), Look("box-shown"), Wait(90), Tap("receiver-c", start, 2), Wait(20),
         Moment("box-closed")},
        // The first key taken, its prompt closed: receiver B active (a save).
        {Tap("first-key", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("first-key-taken")},
        // The first key on receiver C: both locked, item 1 active, the second face (checkpoint 1).
        {HudDrag("slot0", "receiver-c", start, 22), Wait(30), Moment("first-key-placed")},
        // Item 1: receiver B shown, C hidden, the second key active, the hint (checkpoint 3).
        {Tap("item-1", start, 2), Wait(30), Moment("item-1-solved")},
        // The second key taken: receiver A active (a save).
        {Tap("second-key", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("second-key-taken")},
        // The second key on receiver A: the cover hidden, A's clip (input held); then A locked and
        // toggled, item 2 active (checkpoint 2).
        {HudDrag("slot0", "receiver-a", start, 22), Wait(10), Look("receiver-a-clip"), Wait(60),
         Moment("receiver-a-done")},
        // Item 2: the seven toggled, item 3's clip (input held); then item 3 active, the switch's flag
        // (checkpoint 4).
        {Wait(20), Tap("item-2", start, 2), Wait(10), Look("item-3-clip"), Wait(60), Moment("item-2-solved")},
        // The eyepiece put on.
        {Message(eyepiece), Wait(20), Moment("eyepiece-on")},
        // Item 3: its sound, the cutscene face, the eyepiece off, the cutscene; then item 4 active
        // (checkpoint 5).
        {Tap("item-3", start, 2), Wait(30), Look("cutscene"), Wait(200), Moment("item-3-solved")},
        // Item 4: the final hint (checkpoint 6) and "End".
        {Tap("item-4", start, 2), Wait(30), Moment("end")},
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
    // A continued run goes on after checkpoint 2 (receiver A's clip over).
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "receiver-a-done", folder, "temple-compass",
                                      error);
}
} // namespace TempleCompassPart

namespace TempleRoom
{
const Corner& CompassCorner()
{
    using namespace TempleCompassPart;
    static const Corner corner{
        "TempleCompass",
        "Temple.Compass.Graph",
        "temple-compass",
        {{"temple-compass",
          "the Temple's compass (tools/datagen/content/TempleCompassPart.cpp on TempleRoom.h): the "
          "Temple_CompassPuzzle graph's 27 objects on the room frame, the eyepiece available; its replay in "
          "temple-compass.touches, temple-compass.moments and temple-compass-continue.touches",
          0}},
        &Game::Temple_CompassPuzzleComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type,
         &Game::SavedFlagPair::s_Type, &Game::MessageBox::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/Temple_CompassPuzzle.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 5);
    return corner;
}
} // namespace TempleRoom
