// The Temple's fire run (variant "temple-fire-run") on the Temple's frame
// (tools/datagen/content/TempleRoom.h): every object the Temple_FireRun graph looks up by name, from
// the Temple's name table, on one board seen from faces whose views stand where the start face's
// does. The three items are pickups (item 2, the dagger's final item, active from the start); the
// mechanism and placed object 3 are buttons the player taps, placed object 1 a button nothing asks
// for; receivers 1 and 3 start active, receiver 2 touchable but locked (a touch shows a message box)
// and hidden until its match shows it. The mechanism's clip is half a second, the second object's a
// second; the cutscene is blended in by its camera; the ambience object's clip player has three
// groups. Bad scene data: "--rename-object AmbienceObject" (the finale skips its clip group). The
// replay (temple-fire-run.touches, .moments, and the -continue run after checkpoint 5) calls "Begin"
// through the host's driver, touches receiver 2 early and closes its box, and plays the fire run to
// its "End" (Tests/Classes/PlayerEndToEnd.py, cases player_e2e_temple_fire_run*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Temple/Temple_FireRun.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Runtime/Audio/AudioClip.h"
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
namespace TempleFireRunPart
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
    kClipPlayer,
    kMusic,
    kMessageBox,
    kOwnCount
};

constexpr const char* kStartFace = "Temple.FireRun.StartFace";
constexpr const char* kToneName = "Temple.FireRun.Tone";
constexpr const char* kMessagePrefix = "Temple.FireRun.MessageBox";
constexpr const char* kMessageGrey = "Temple.FireRun.MessageBox.Grey";
constexpr float kClipASeconds = 0.5f, kClipBSeconds = 1.0f;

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
    // The top row: the three receivers, the placed objects and the mechanism (the middle column stays
    // free: the frame's own check casts a ray down it).
    {kFireRunReceiver1, {-4.5f, 2.0f, 0.0f}, kReceiverSize, {0.5f, 0.5f, 0.5f}, true},
    {kFireRunReceiver2, {-3.0f, 2.0f, 0.0f}, kReceiverSize, {0.6f, 0.4f, 0.3f}, true},
    {kFireRunReceiver3, {-1.5f, 2.0f, 0.0f}, kReceiverSize, {0.4f, 0.4f, 0.6f}, true},
    {kFireRunPlacedObject1, {1.5f, 2.0f, 0.0f}, kItem, {0.9f, 0.5f, 0.1f}, true},
    {kFireRunPlacedObject3, {3.0f, 2.0f, 0.0f}, kItem, {0.9f, 0.2f, 0.1f}, true},
    {kFireRunMechanism, {4.5f, 2.0f, 0.0f}, kItem, {0.7f, 0.7f, 0.2f}, true},
    // The low row: the three items, the companion, the hint anchor and the sandbag target.
    {kDaggerFinalItem, {-4.5f, -1.0f, 0.0f}, kItem, {0.9f, 0.9f, 0.9f}, true},
    {kFireRunItem1, {-3.0f, -1.0f, 0.0f}, kItem, {0.2f, 0.6f, 0.9f}, true},
    {kFireRunItem3, {-1.5f, -1.0f, 0.0f}, kItem, {0.9f, 0.6f, 0.2f}, true},
    {kFireRunItem3Companion, {1.5f, -1.0f, 0.0f}, kItem, {0.5f, 0.3f, 0.7f}, true},
    {kFireRunHintAnchor, {3.0f, -1.0f, 0.0f}, kItem, {0.3f, 0.8f, 0.8f}, true},
    {kSandbagTarget, {4.5f, -1.0f, 0.0f}, kItem, {0.6f, 0.5f, 0.3f}, true},
    // Below them: the second animated object and the finale object.
    {kFireRunSecondAnimated, {-3.0f, -3.0f, 0.0f}, kItem, {0.2f, 0.9f, 0.4f}, false},
    {kFireRunFinaleObject, {3.0f, -3.0f, 0.0f}, kItem, {1.0f, 0.8f, 0.1f}, false},
};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kFireRunReceiver1,      kFireRunReceiver2,     kFireRunReceiver3,
                                kFireRunPlacedObject1,  kFireRunPlacedObject3, kFireRunMechanism,
                                kDaggerFinalItem,       kFireRunItem1,         kFireRunItem3,
                                kFireRunItem3Companion, kFireRunHintAnchor,    kSandbagTarget};

struct FaceAt
{
    const char* name;
    Vector3f at;
    bool locked;
};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}, false},          {kFireRunEntryFaceA, {-3.0f, -4.5f, 0.5f}, true},
    {kFireRunEntryFaceB, {-1.5f, -4.5f, 0.5f}, true}, {kFireRunFinaleFace, {1.5f, -4.5f, 0.5f}, true},
    {kFireRunEndFace, {0.0f, -4.5f, 0.5f}, false},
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
    {kDaggerFinalItem, {0.9f, 0.9f, 0.9f}, 2, "ITEM_TEMPLE_FIRE_RUN_ITEM2"},
    {kFireRunItem1, {0.2f, 0.6f, 0.9f}, 0, "ITEM_TEMPLE_FIRE_RUN_ITEM1"},
    {kFireRunItem3, {0.9f, 0.6f, 0.2f}, 0, "ITEM_TEMPLE_FIRE_RUN_ITEM3"},
};

// The buttons with the state each starts in.
struct ButtonAt
{
    const char* name;
    int state;
};
const ButtonAt kButtons[] = {{kFireRunPlacedObject1, 0},  {kFireRunPlacedObject3, 0}, {kFireRunMechanism, 0},
                             {kFireRunItem3Companion, 0}, {kFireRunHintAnchor, 0},    {kSandbagTarget, 0}};

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& s : kShapes)
        if (Box(shapes, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    for (int i = 0; i < int(std::size(kHeld)); ++i)
        if (!HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    if (!LiftClip(shapes, kFireRunClipA, kShapes[5].at, kClipASeconds) ||
        !LiftClip(shapes, kFireRunClipB, kShapes[12].at, kClipBSeconds) || !MessageBoxGrey(shapes, kMessageGrey))
        return false;
    // The ambience's clip: the generator's tone beside the data.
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
    // In the whole Temple item 2 is the dagger's final item: it stands on this board, to be taken here.
    for (const Shape& sh : kShapes)
        if (room.Whole() && sh.name == std::string(kDaggerFinalItem) && room.Claim(sh.name, sh.at) == nullptr)
            return false;
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    for (const FaceAt& f : kFaces)
        if (room.Face(f.name, f.at, kView - f.at, f.locked, items) == nullptr)
            return false;
    for (const Held& h : kHeld)
        if (room.Held(h.name, h.state, h.displayKey) == nullptr)
            return false;
    std::vector<std::pair<std::string, Game::PuzzleItem*>> hinted;
    for (const ButtonAt& b : kButtons)
    {
        // In the whole Temple the final item is the shots' sandbag, a crossbow target: a button of its
        // own beside it would load its locked state over the target's and switch its collider off.
        if (room.Whole() && b.name == std::string(kSandbagTarget))
            continue;
        auto* button = room.Item<Game::PuzzleItemButton>(b.name, kButton, b.state);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        hinted.emplace_back(b.name, button);
    }
    // The receivers: 1 and 3 active, 2 touchable but locked (its touch is heard) and hidden.
    for (const auto& [receiverName, itemName, state] :
         {std::tuple{kFireRunReceiver1, kFireRunItem1, 2}, std::tuple{kFireRunReceiver2, kDaggerFinalItem, 1},
          std::tuple{kFireRunReceiver3, kFireRunItem3, 2}})
    {
        auto* receiving = room.Item<Game::PuzzleItemReceiveInventory>(receiverName, kReceiver, state);
        if (receiving == nullptr)
            return false;
        receiving->items->Add(room.HeldItem(itemName));
        hinted.emplace_back(receiverName, receiving);
    }
    // What the matches and the finale show, hidden until then.
    for (const char* name : {kFireRunReceiver2, kFireRunPlacedObject1, kFireRunPlacedObject3, kFireRunFinaleObject})
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = false;
    if (!room.Ok())
        return false;
    // Every hint starts unavailable; the flows offer them.
    for (auto& [name, item] : hinted)
    {
        const std::string key = "TEMPLE_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = false;
    }
    if (!room.Clip(kFireRunMechanism, kFireRunClipA) || !room.Clip(kFireRunSecondAnimated, kFireRunClipB))
        return false;
    // The ambience's clip player, three groups of the tone, rarely played.
    AudioClip* tone = Tone(room);
    if (tone == nullptr)
        return room.Fail("the tone was not made");
    qv::Ref<TarvoEngine::AudioClip> toneRef = qv::AsObject<TarvoEngine::AudioClip>(GetOrCreateScriptingWrapper(tone));
    auto* player =
        room.Add<Game::RandomClipPlayer>(room.Plain(kAmbienceObject, Vector3f(0.0f, 0.0f, 0.0f)), kClipPlayer);
    if (player == nullptr)
        return false;
    for (qv::Ref<TarvoEngine::AudioClipArray>* group : {&player->clips0, &player->clips1, &player->clips2})
    {
        *group = TarvoEngine::AudioClipArray::New(1);
        (*group)->Data()[0] = toneRef;
    }
    player->minDelay = 1000.0f;
    player->maxDelay = 1000.0f;
    if (!room.Moods(kMusic, {kFireRunMood}) || room.HudMessageBox(kMessagePrefix, kMessageBox, kMessageGrey) == nullptr)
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
    if (OneTrackCutscene(room, room.Plain(kFireRunCutscene, Vector3f(3.0f, 2.0f, -1.0f)), kCutscene) == nullptr)
        return false;
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"item-1", kFireRunItem1},         {"item-2", kDaggerFinalItem},        {"item-3", kFireRunItem3},
        {"receiver-1", kFireRunReceiver1}, {"receiver-2", kFireRunReceiver2},   {"receiver-3", kFireRunReceiver3},
        {"mechanism", kFireRunMechanism},  {"placed-3", kFireRunPlacedObject3},
    };
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names. The strip keeps the items in the order taken (item 2 in slot 0).
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    const std::string input = std::string(FireRunCorner().hostName) + " CallInput ";
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the two entry faces unlocked.
        {Wait(10), Message(input + "Begin"), Wait(10), Moment("begun")},
        // Receiver 2 touched before its time: the box (closable after its second's hold), closed by a
        // touch.
        {Tap("receiver-2", start, 2), Wait(20), Look("box-shown"), Wait(90), Tap("receiver-3", start, 2), Wait(20),
         Moment("box-closed")},
        // Item 2 taken, its prompt closed: item 1 and receiver 2 active (checkpoint 1).
        {Tap("item-2", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("item-2-taken")},
        // Item 1 taken: receiver 1 hinted (checkpoint 2).
        {Tap("item-1", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("item-1-taken")},
        // Item 1 on receiver 1: placed object 1 shown, the mechanism active (checkpoint 4).
        {HudDrag("slot1", "receiver-1", start, 22), Wait(30), Moment("item-1-placed")},
        // The mechanism: both clips (input held), then item 3 active (checkpoint 5).
        {Tap("mechanism", start, 2), Wait(20), Look("clips"), Wait(80), Moment("clips-done")},
        // Item 3 taken: receiver 3 hinted (checkpoint 3).
        {Wait(20), Tap("item-3", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("item-3-taken")},
        // Item 3 on receiver 3: placed object 3 shown and active, receiver 2 hinted (checkpoint 6).
        {HudDrag("slot1", "receiver-3", start, 22), Wait(30), Moment("item-3-placed")},
        // Item 2 on receiver 2: it is shown, the anchor hinted, the receiver locked (checkpoint 7); a
        // touch on it then does nothing.
        {HudDrag("slot0", "receiver-2", start, 22), Wait(30), Tap("receiver-2", start, 2), Wait(30),
         Moment("item-2-placed")},
        // Placed object 3: the cutscene, then the finale (checkpoint 8) and "End".
        {Tap("placed-3", start, 2), Wait(30), Look("cutscene"), Wait(200), Moment("end")},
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
    // A continued run goes on after checkpoint 5 (the clips' end).
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "clips-done", folder, "temple-fire-run", error);
}
} // namespace TempleFireRunPart

namespace TempleRoom
{
const Corner& FireRunCorner()
{
    using namespace TempleFireRunPart;
    static const Corner corner{
        "TempleFireRun",
        "Temple.FireRun.Graph",
        "temple-fire-run",
        {{"temple-fire-run",
          "the Temple's fire run (tools/datagen/content/TempleFireRunPart.cpp on TempleRoom.h): the Temple_FireRun "
          "graph's 22 objects on the room frame; its replay in temple-fire-run.touches, temple-fire-run.moments and "
          "temple-fire-run-continue.touches",
          0}},
        &Game::Temple_FireRunComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type,
         &Game::RandomClipPlayer::s_Type, &Game::MusicManager::s_Type, &Game::MessageBox::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/Temple_FireRun.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 6);
    return corner;
}
} // namespace TempleRoom
