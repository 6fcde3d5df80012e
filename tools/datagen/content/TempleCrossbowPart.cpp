// The Temple's crossbow shots (variant "temple-crossbow-shots") on the Temple's frame
// (tools/datagen/content/TempleRoom.h): every object the Temple_CrossbowFired graph looks up by name,
// from the Temple's name table, on one board. The crossbow (the first crossbow section's, made by
// TempleRoom::Crossbow) stands right, active with its trigger; its bolt flies left along the shot row,
// where the eye target stands first and the sandbag target behind it, both crossbow targets in state
// 2 whose colliders span the row, so the bolt's ray meets them whatever its frame step. The eye locks
// when solved (its collider off), so the second bolt flies on to the sandbag. Roles: the reward, final
// and hint objects are buttons, locked; the pickup is a pickup, touchable but locked (a touch shows
// the message box); the ambience carries a clip player with two groups of the tone. Every face views
// the board from the main camera's place. The replay (temple-crossbow-shots.touches, .moments, and the
// -continue run after checkpoint 1) calls "Fired at sandbag" with the fire unlit, "Fired at eye" with
// no bolt flying (a miss), cocks the crossbow by a drag, fires it by pushing its trigger and calls
// "Fired at eye" as the bolt flies to the eye; after the first cutscene it re-arms the crossbow (the
// bolt's flight locks it), shoots again and calls "Fired at sandbag" with the fire lit, to "End"
// (Tests/Classes/PlayerEndToEnd.py, cases player_e2e_temple_crossbow_shots*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/Mechanisms/Projectile.h"
#include "Game/Graphs/Temple/Temple_CrossbowFired.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbowTarget.h"
#include "Game/Scripts/Scene/MeshBlender.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/TempleRoom.h"

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace TempleCrossbowPart
{
using namespace TempleRoom;
#define TEMPLE_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Temple/TempleData.def"
#undef TEMPLE_DATA

enum OwnScript : size_t
{
    kButton = kCornerScripts,
    kCutscene,
    kMessageBox,
    kCrossbow,
    kTrigger,
    kBolt,
    kBlender,
    kTarget,
    kClipPlayer,
    kMusic,
    kOwnCount
};

constexpr const char* kStartFace = "Temple.CrossbowShots.StartFace";
constexpr const char* kToneName = "Temple.CrossbowShots.Tone";
constexpr const char* kMessagePrefix = "Temple.CrossbowShots.MessageBox";
constexpr const char* kMessageGrey = "Temple.CrossbowShots.MessageBox.Grey";
constexpr const char* kTriggerName = "Temple.CrossbowShots.Trigger";
constexpr const char* kBoltName = "Temple.CrossbowShots.Bolt";
constexpr const char* kFollower = "Temple.CrossbowShots.Follower";

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kItem{0.9f, 0.9f, 0.4f};
// The shot row: the bolt's height. The targets' colliders reach well above and below it and are deep
// along the flight, so no frame's step passes them.
constexpr float kShotRow = -1.5f;
const Shape kShapes[] = {
    // The top row: the rewards, the finals and the hint objects (the middle column stays free: the
    // frame's own check casts a ray down it).
    {kCrossbowRewardItem1, {-6.0f, 2.6f, 0.0f}, kItem, {0.9f, 0.6f, 0.2f}, true},
    {kCrossbowRewardItem2, {-4.5f, 2.6f, 0.0f}, kItem, {0.5f, 0.3f, 0.7f}, true},
    {kCrossbowRewardItem3, {-3.0f, 2.6f, 0.0f}, kItem, {0.9f, 0.2f, 0.1f}, true},
    {kCrossbowRewardItem4, {-1.5f, 2.6f, 0.0f}, kItem, {0.2f, 0.9f, 0.4f}, true},
    {kCrossbowFinalItem1, {1.5f, 2.6f, 0.0f}, kItem, {0.2f, 0.6f, 0.9f}, true},
    {kCrossbowFinalItem2, {3.0f, 2.6f, 0.0f}, kItem, {0.8f, 0.3f, 0.8f}, true},
    {kCrossbowFinalItem3, {4.5f, 2.6f, 0.0f}, kItem, {0.9f, 0.9f, 0.9f}, true},
    {kCrossbowHintObject1, {-4.5f, 1.0f, 0.0f}, kItem, {0.5f, 0.9f, 0.5f}, true},
    {kCrossbowHintObject2, {-3.0f, 1.0f, 0.0f}, kItem, {0.5f, 0.5f, 0.9f}, true},
    {kCrossbowPickupItem, {3.0f, 1.0f, 0.0f}, kItem, {0.9f, 0.5f, 0.5f}, true},
    // The shot row: the sandbag, the eye, the crossbow pulled along +x, its bolt and trigger.
    {kSandbagTarget, {-6.0f, kShotRow, 0.0f}, {1.2f, 1.6f, 1.2f}, {0.7f, 0.6f, 0.4f}, true},
    {kTempleEyeTarget, {-3.0f, kShotRow, 0.0f}, {0.8f, 1.2f, 1.2f}, {0.9f, 0.9f, 0.6f}, true},
    {kTempleCrossbow, {2.0f, kShotRow - 0.5f, 0.0f}, {1.2f, 0.6f, 0.4f}, {0.6f, 0.4f, 0.2f}, true},
    {kBoltName, {2.0f, kShotRow, 0.0f}, {0.8f, 0.1f, 0.1f}, {0.9f, 0.9f, 0.9f}, false},
    {kTriggerName, {5.0f, kShotRow - 0.5f, 0.0f}, {0.4f, 0.6f, 0.4f}, {0.3f, 0.3f, 0.3f}, true},
};
constexpr size_t kCrossbowShape = 12;

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kCrossbowRewardItem1, kCrossbowRewardItem2, kCrossbowRewardItem3, kCrossbowRewardItem4,
                                kCrossbowFinalItem1,  kCrossbowFinalItem2,  kCrossbowFinalItem3,  kCrossbowHintObject1,
                                kCrossbowHintObject2, kCrossbowPickupItem,  kTempleCrossbow,      kTriggerName};

struct FaceAt
{
    const char* name;
    Vector3f at;
    bool locked;
};
// The faces along the bottom; every view stands where the main camera does.
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}, false},
    {kCrossbowEyeFace, {-7.5f, -4.6f, 0.5f}, true},
    {kCrossbowSandbagFace, {-6.5f, -4.6f, 0.5f}, true},
    {kCrossbowReturnFace, {-5.5f, -4.6f, 0.5f}, true},
    {kCrossbowRewardFace1, {-4.5f, -4.6f, 0.5f}, true},
    {kCrossbowRewardFace2, {-3.5f, -4.6f, 0.5f}, true},
    {kCrossbowRewardFace3, {-2.5f, -4.6f, 0.5f}, true},
    {kCrossbowRewardFace4, {-1.5f, -4.6f, 0.5f}, true},
    {kCrossbowRewardFace5, {1.5f, -4.6f, 0.5f}, true},
    {kCrossbowFinalFace, {2.5f, -4.6f, 0.5f}, true},
    {kFireRunEndFace, {3.5f, -4.6f, 0.5f}, true},
};
constexpr Vector3f kView{0.0f, 0.0f, -kCameraDistance};

const char* const kButtons[] = {kCrossbowRewardItem1, kCrossbowRewardItem2, kCrossbowRewardItem3,
                                kCrossbowRewardItem4, kCrossbowFinalItem1,  kCrossbowFinalItem2,
                                kCrossbowFinalItem3,  kCrossbowHintObject1, kCrossbowHintObject2};

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& s : kShapes)
        if (Box(shapes, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (!HeldModel(shapes, kCrossbowPickupItem, 0, {0.9f, 0.5f, 0.5f}) || !MessageBoxGrey(shapes, kMessageGrey))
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
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    for (const FaceAt& f : kFaces)
        if (room.Face(f.name, f.at, kView - f.at, f.locked, items) == nullptr)
            return false;
    if (room.Held(kCrossbowPickupItem, 1, "ITEM_TEMPLE_CROSSBOW_PICKUP") == nullptr)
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
    // The crossbow and its trigger active. The spring slams it home within its fire window; the
    // trigger stays enabled when pushed home (it releases the latch from its own step).
    Game::PuzzleItemCrossbow* crossbow = TempleRoom::Crossbow(
        room, {kTempleCrossbow, kTriggerName, kBoltName, kFollower}, kShapes[kCrossbowShape].at, kCrossbow);
    if (crossbow == nullptr)
        return false;
    crossbow->springStrength = 2.0f;
    crossbow->SetState(2);
    qv::Ref<Game::PuzzleItem> trigger = crossbow->linkedItem;
    qv::As<Game::PuzzleItemSlider>(trigger)->disableWhenSolved = false;
    trigger->SetState(2);
    // The bolt meets what its ray finds on any layer; its flight ends hidden, its own item and the
    // trigger (its companion, locked while it flies) active again.
    GameObject& boltObject = *room.Object(kBoltName);
    Game::Projectile* bolt = crossbow->bolt.get();
    bolt->collisionLayers.m_Mask = ~0u;
    room.Add(boltObject, kVisibility);
    auto* boltItem = room.Item<Game::PuzzleItemButton>(kBoltName, kButton, 0);
    if (boltItem == nullptr)
        return false;
    bolt->companionItem = trigger;
    // The two targets, active; the eye locks when solved, opening the way to the sandbag.
    for (const char* name : {kTempleEyeTarget, kSandbagTarget})
    {
        auto* target = room.Item<Game::PuzzleItemCrossbowTarget>(name, kTarget, 2);
        if (target == nullptr)
            return false;
        target->lockWhenSolved = true;
    }
    if (!room.Ok())
        return false;
    // Every hint starts unavailable.
    for (auto& [name, item] : hinted)
    {
        const std::string key = "TEMPLE_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = false;
    }
    // The ambience's clip player, two groups of the tone, rarely played; the music with the mood.
    AudioClip* tone = Tone(room);
    if (tone == nullptr)
        return room.Fail("the tone was not made");
    qv::Ref<TarvoEngine::AudioClip> toneRef = qv::AsObject<TarvoEngine::AudioClip>(GetOrCreateScriptingWrapper(tone));
    auto* player =
        room.Add<Game::RandomClipPlayer>(room.Plain(kAmbienceObject, Vector3f(0.0f, 0.0f, 0.0f)), kClipPlayer);
    if (player == nullptr)
        return false;
    for (qv::Ref<TarvoEngine::AudioClipArray>* group : {&player->clips0, &player->clips1})
    {
        *group = TarvoEngine::AudioClipArray::New(1);
        (*group)->Data()[0] = toneRef;
    }
    player->minDelay = 1000.0f;
    player->maxDelay = 1000.0f;
    if (!room.Moods(kMusic, {kCrossbowFiredMood}) ||
        room.HudMessageBox(kMessagePrefix, kMessageBox, kMessageGrey) == nullptr)
        return false;
    // The two cutscenes and their camera; the cutscenes' controller must be the frame's.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscenes' controller ") + kGameController +
                         " is not the controller's object");
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    if (auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera")))
    {
        camera->SetEnabled(false);
        camera->SetCullingMask(1u);
    }
    if (OneTrackCutscene(room, room.Plain(kCrossbowFirstCutscene, Vector3f(-3.0f, -1.0f, -1.0f)), kCutscene) ==
            nullptr ||
        OneTrackCutscene(room, room.Plain(kCrossbowSecondCutscene, Vector3f(-6.0f, -1.0f, -1.0f)), kCutscene) ==
            nullptr)
        return false;
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {{"crossbow", kTempleCrossbow}, {"trigger", kTriggerName}, {"pickup", kCrossbowPickupItem}};
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names. The shots' inputs come through the host's driver as the master
// passes on the crossbow's shots: each right after the trigger's push, while the bolt flies.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    const std::string input = std::string(CrossbowShotsCorner().hostName) + " CallInput ";
    const std::vector<std::vector<Step>> rows = {
        // The pickup touched while locked: the message box, closed by a touch after its hold.
        {Wait(10), Tap("pickup", start, 2), Wait(20), Look("pickup-box"), Wait(90), Tap("pickup", start, 2), Wait(20),
         Moment("pickup-box-closed")},
        // At the sandbag with the fire unlit: nothing.
        {Message(input + "Fired at sandbag false"), Wait(20), Moment("sandbag-unlit")},
        // At the eye with no bolt in flight: the eye face, 2.0 s held, then the return face.
        {Message(input + "Fired at eye false"), Wait(10), Look("eye-face"), Wait(130), Moment("missed")},
        // The crossbow pulled into its latch; its trigger pushed home: the bolt flies to the eye. Its
        // hit raises "EyeHasBeenShot"; after the wait the first cutscene, after it checkpoint 1.
        {DragBy("crossbow", start, 120.0f, 0.0f, 90), Wait(30), Moment("latched"),
         DragBy("trigger", start, 0.0f, -60.0f, 20), Message(input + "Fired at eye false"), Wait(20), Look("eye-hit"),
         Wait(380), Moment("eye-done")},
        // The crossbow re-armed and shot again: the bolt flies past the locked eye to the sandbag;
        // at its hit the second cutscene, after it checkpoint 2 and "End".
        {Message(std::string(kTempleCrossbow) + " SetState 2"), Wait(10), DragBy("crossbow", start, 120.0f, 0.0f, 90),
         Wait(30), Moment("relatched"), DragBy("trigger", start, 0.0f, -60.0f, 20),
         Message(input + "Fired at sandbag true"), Wait(20), Look("sandbag-hit"), Wait(380), Moment("end")},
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
    // A continued run goes on after checkpoint 1 (the eye's reward).
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "eye-done", folder, "temple-crossbow-shots",
                                      error);
}
} // namespace TempleCrossbowPart

namespace TempleRoom
{
const Corner& CrossbowShotsCorner()
{
    using namespace TempleCrossbowPart;
    static const Corner corner{
        "TempleCrossbowShots",
        "Temple.CrossbowShots.Graph",
        "temple-crossbow-shots",
        {{"temple-crossbow-shots",
          "the Temple's crossbow shots (tools/datagen/content/TempleCrossbowPart.cpp on TempleRoom.h): the "
          "Temple_CrossbowFired graph's 27 objects on the room frame; its replay in temple-crossbow-shots.touches, "
          "temple-crossbow-shots.moments and temple-crossbow-shots-continue.touches",
          0}},
        &Game::Temple_CrossbowFiredComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::Cutscene::s_Type, &Game::MessageBox::s_Type,
         &Game::PuzzleItemCrossbow::s_Type, &Game::PuzzleItemCrossbowTrigger::s_Type, &Game::Projectile::s_Type,
         &Game::MeshBlender::s_Type, &Game::PuzzleItemCrossbowTarget::s_Type, &Game::RandomClipPlayer::s_Type,
         &Game::MusicManager::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/Temple_CrossbowFired.literals.inc"
#undef GRAPH_LITERAL
        },
        2,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 10);
    return corner;
}
} // namespace TempleRoom
