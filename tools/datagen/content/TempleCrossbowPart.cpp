// The Temple's crossbow shots (variant "temple-crossbow-shots") on the Temple's frame
// (tools/datagen/content/TempleRoom.h): every object the Temple_CrossbowFired graph looks up by name,
// from the Temple's name table, on one board. The crossbow (the first crossbow section's, made by
// TempleRoom::Crossbow) stands right, active with its trigger, on a mount the player turns by a drag
// to one of three aims about the crossbow's middle: 10 degrees up, its bolt flies just above the eye
// (a miss inside the eye's aim cone); level, along the shot row to the eye target; 10 degrees down,
// to the sandbag target. Both
// are crossbow targets whose colliders reach well about their line, so the bolt's ray meets them
// whatever its frame step; the eye starts active, the sandbag touchable but not active until the fire
// is lit (the fire run activates it in the whole room; here the replay does), so a bolt at it before
// bounces off. The crossbow carries its shot relay, which no graph hears, and the relay's check,
// which logs each shot passed on. Roles: the reward, final
// and hint objects are buttons, locked; the pickup is a pickup, touchable but locked (a touch shows
// the message box); the ambience carries a clip player with two groups of the tone. Every face views
// the board from the main camera's place. The replay (temple-crossbow-shots.touches, .moments, and the
// -continue run after checkpoint 1) aims, cocks the crossbow by a drag and fires it by pushing its
// trigger four times, each time calling the input the master calls as the bolt flies: at the sandbag
// with the fire unlit ("Fired at sandbag", nothing), past the eye ("Fired at eye", a miss), at the eye,
// and, the sandbag activated, at the sandbag with the fire lit, to "End"; each shot but the first re-arms
// the crossbow (the bolt's flight locks it) (Tests/Classes/PlayerEndToEnd.py, cases
// player_e2e_temple_crossbow_shots*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/Mechanisms/Projectile.h"
#include "Game/Graphs/Check/CrossbowRelayCheck.h"
#include "Game/Graphs/Temple/Temple_CrossbowFired.graph.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/Nodes/TempleCrossbowFiredEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbowTarget.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"
#include "Game/Scripts/Scene/MeshBlender.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/TempleRoom.h"

#include <cmath>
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
    kMount,
    kRelay,
    kShotRelay,
    kShotRelayCheck,
    kOwnCount
};

constexpr const char* kStartFace = "Temple.CrossbowShots.StartFace";
constexpr const char* kToneName = "Temple.CrossbowShots.Tone";
constexpr const char* kMessagePrefix = "Temple.CrossbowShots.MessageBox";
constexpr const char* kMessageGrey = "Temple.CrossbowShots.MessageBox.Grey";
constexpr const char* kTriggerName = "Temple.CrossbowShots.Trigger";
constexpr const char* kBoltName = "Temple.CrossbowShots.Bolt";
constexpr const char* kFollower = "Temple.CrossbowShots.Follower";
constexpr const char* kMountName = "Temple.CrossbowShots.Mount";
constexpr const char* kPivotName = "Temple.CrossbowShots.Pivot";
// The mount's three aims, degrees apart: up (past the eye, inside its aim cone: a miss), level (the
// eye), down (the sandbag). It rests on the first; the turns below go from there.
constexpr float kAimStep = 10.0f;
// The angle about the crossbow's middle (counterclockwise on the screen) at which the player grabs
// the mount's bar, resting on the first aim.
constexpr float kGrabDegrees = 90.0f - kAimStep;
constexpr float kPI = 3.14159265f;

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
    // The shot row: the eye, the crossbow pulled along +x, its bolt and trigger; the sandbag on the
    // line of the mount's second aim, the mount's bar above the crossbow.
    {kSandbagTarget, {-5.97f, -2.9f, 0.0f}, {1.2f, 1.6f, 1.2f}, {0.7f, 0.6f, 0.4f}, true},
    {kTempleEyeTarget, {-3.0f, kShotRow, 0.0f}, {0.8f, 1.2f, 1.2f}, {0.9f, 0.9f, 0.6f}, true},
    {kTempleCrossbow, {2.0f, kShotRow - 0.5f, 0.0f}, {1.2f, 0.6f, 0.4f}, {0.6f, 0.4f, 0.2f}, true},
    {kBoltName, {2.0f, kShotRow, 0.0f}, {0.8f, 0.1f, 0.1f}, {0.9f, 0.9f, 0.9f}, false},
    {kTriggerName, {5.0f, kShotRow - 0.5f, 0.0f}, {0.4f, 0.6f, 0.4f}, {0.3f, 0.3f, 0.3f}, true},
    {kMountName, {2.0f, kShotRow + 1.0f, 0.0f}, {1.6f, 0.5f, 0.4f}, {0.4f, 0.3f, 0.2f}, true},
};
constexpr size_t kCrossbowShape = 12;

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kCrossbowRewardItem1,
                                kCrossbowRewardItem2,
                                kCrossbowRewardItem3,
                                kCrossbowRewardItem4,
                                kCrossbowFinalItem1,
                                kCrossbowFinalItem2,
                                kCrossbowFinalItem3,
                                kCrossbowHintObject1,
                                kCrossbowHintObject2,
                                kCrossbowPickupItem,
                                kTempleCrossbow,
                                kTriggerName,
                                kMountName};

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
// In the whole Temple, the first crossbow section's face F1 over the crossbow, a little off the others.
constexpr Vector3f kFaceF1View{0.3f, -0.1f, -kCameraDistance};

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
    // In the whole Temple the first crossbow section's crossbow stands here, on this mount, and face
    // F1 looks at it from beside this board's faces; the section arms it.
    if (room.Whole() && (room.Claim(kTempleCrossbow, kShapes[kCrossbowShape].at) == nullptr ||
                         !room.ClaimView(kCrossbowSectionFaceF1, kFaceF1View)))
        return false;
    // The crossbow and its trigger active. The spring slams it home within its fire window; the
    // trigger stays enabled when pushed home (it releases the latch from its own step).
    Game::PuzzleItemCrossbow* crossbow = TempleRoom::Crossbow(
        room, {kTempleCrossbow, kTriggerName, kBoltName, kFollower}, kShapes[kCrossbowShape].at, kCrossbow);
    if (crossbow == nullptr)
        return false;
    if (!room.Whole())
        crossbow->SetState(2);
    qv::Ref<Game::PuzzleItem> trigger = crossbow->linkedItem;
    trigger->SetState(2);
    // The bolt's flight ends hidden, its own item and the trigger (its companion) active again.
    room.Add(*room.Object(kBoltName), kVisibility);
    if (room.Item<Game::PuzzleItemButton>(kBoltName, kButton, 0) == nullptr)
        return false;
    // The mount turns the crossbow (and its follower) about the crossbow's middle; it rests on each
    // aim. The bolt rides on the crossbow by itself; the trigger stays where it is.
    auto* mount = room.Item<Game::PuzzleItemRotateBetweenPointsWithSegments>(kMountName, kMount, 2);
    if (mount == nullptr)
        return false;
    GameObject& pivot = room.Plain(kPivotName, kShapes[kCrossbowShape].at);
    mount->axisTransform = ManagedTransform(pivot);
    mount->axis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
    mount->segmentCount = 2;
    mount->lowerAngle = 0.0f;
    mount->upperAngle = 2.0f * kAimStep;
    mount->solveAtUpper = false;
    mount->springStiffness = 400.0f;
    mount->releaseOnSolve = false;
    // Its relay hears the end of a move to an aim.
    if (room.Add<Game::MessageRelay>(*room.Object(kMountName), kRelay) == nullptr)
        return false;
    Transform* mountTransform = room.Object(kMountName)->QueryTransform();
    for (const char* name : {kTempleCrossbow, kFollower})
        room.Object(name)->QueryTransform()->SetParent(mountTransform, Transform::kWorldPositionStays);
    // At rest on its first aim: the mount, with the crossbow, and the bolt riding on it turned up about
    // the crossbow's middle.
    const Vector3f pivotAt = kShapes[kCrossbowShape].at;
    const float up = -kAimStep * kPI / 180.0f;
    const auto turned = [&](Vector3f at)
    {
        const Vector3f d = at - pivotAt;
        return pivotAt +
               Vector3f(d.x * std::cos(up) - d.y * std::sin(up), d.x * std::sin(up) + d.y * std::cos(up), d.z);
    };
    mountTransform->SetPositionAndRotation(turned(mountTransform->GetPosition()),
                                           EulerToQuaternion(Vector3f(0.0f, 0.0f, up)));
    Transform* boltTransform = room.Object(kBoltName)->QueryTransform();
    boltTransform->SetPositionAndRotation(turned(boltTransform->GetPosition()),
                                          EulerToQuaternion(Vector3f(0.0f, 0.0f, up)));
    // The crossbow's shot relay, which no graph hears: its check logs each shot it passes on.
    auto* shotRelay = room.Add<Game::TempleCrossbowFiredEvent>(*room.Object(kTempleCrossbow), kShotRelay);
    auto* relayCheck = room.Add<Game::CrossbowRelayCheck>(*room.Object(kTempleCrossbow), kShotRelayCheck);
    if (shotRelay == nullptr || relayCheck == nullptr)
        return false;
    relayCheck->relay = shotRelay;
    // The two targets; the eye locks when solved.
    for (const char* name : {kTempleEyeTarget, kSandbagTarget})
    {
        auto* target = room.Item<Game::PuzzleItemCrossbowTarget>(name, kTarget, name == kSandbagTarget ? 1 : 2);
        if (target == nullptr)
            return false;
        target->lockWhenSolved = true;
        // The sandbag's aim cone narrower than the eye's, so that no aim has both in line.
        if (name == kSandbagTarget)
            target->aimAngle = 5.0f;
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
    return {{"crossbow", kTempleCrossbow},
            {"trigger", kTriggerName},
            {"pickup", kCrossbowPickupItem},
            {"mount", kMountName}};
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names. The shots' inputs come through the host's driver as the master
// passes on the crossbow's shots: each right after the trigger's push, while the bolt flies.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    const std::string input = std::string(CrossbowShotsCorner().hostName) + " CallInput ";
    // The mount's bar is grabbed above the crossbow's middle, 1.5 units up; the finger ends 5 units
    // out at the new aim's angle, so the bar turns by that angle from wherever it stands (on the
    // screen's 31.2 pixels a unit; y down). Let go, it settles on the nearest aim.
    const auto turn = [&](float degrees)
    {
        const float from = kGrabDegrees * kPI / 180.0f, to = (kGrabDegrees + degrees) * kPI / 180.0f;
        const float dx = 5.0f * std::cos(to) - 1.5f * std::cos(from), dy = 5.0f * std::sin(to) - 1.5f * std::sin(from);
        return DragBy("mount", start, dx * 31.2f, -dy * 31.2f, 40);
    };
    // Re-armed (a bolt's flight locks the crossbow), pulled into its latch, its trigger pushed home.
    const auto shoot = [&](bool rearm, const std::string& latched, const std::string& called)
    {
        std::vector<Step> row;
        if (rearm)
            row = {Message(std::string(kTempleCrossbow) + " SetState 2"), Wait(10)};
        row.push_back(DragBy("crossbow", start, 120.0f, 0.0f, 90));
        row.push_back(Wait(30));
        if (!latched.empty())
            row.push_back(Moment(latched));
        row.push_back(DragBy("trigger", start, 0.0f, -60.0f, 20));
        row.push_back(Message(input + called));
        return row;
    };
    std::vector<Step> lit = {Wait(10), turn(kAimStep), Wait(40)};
    if (!Whole())
        lit.insert(lit.begin(), Message(std::string(kSandbagTarget) + " SetState 2"));
    std::vector<std::vector<Step>> rows = {
        // The pickup touched while locked: the message box, closed by a touch after its hold.
        {Wait(10), Tap("pickup", start, 2), Wait(20), Look("pickup-box"), Wait(90), Tap("pickup", start, 2), Wait(20),
         Moment("pickup-box-closed")},
        // Aimed at the sandbag, not yet active, with the fire unlit: the bolt bounces off; nothing.
        {turn(2.0f * kAimStep), Wait(40), Moment("aimed-sandbag")},
        shoot(false, "", "Fired at sandbag false"),
        {Wait(60), Moment("sandbag-unlit")},
        // Aimed at the eye, up inside its cone, the bolt passing above it: the eye face, 2.0 s held,
        // then the return face.
        {turn(-2.0f * kAimStep), Wait(40)},
        shoot(true, "", "Fired at eye false"),
        {Wait(10), Look("eye-face"), Wait(130), Moment("missed")},
        // Aimed level: the bolt hits the eye, which raises "EyeHasBeenShot"; after the wait the first
        // cutscene, after it checkpoint 1.
        {turn(kAimStep), Wait(40)},
        shoot(true, "latched", "Fired at eye false"),
        {Wait(20), Look("eye-hit"), Wait(380), Moment("eye-done")},
        // The fire lit (the sandbag active: in the whole Temple by the fire run's end) and the sandbag
        // aimed at again: at its hit the second cutscene, after it checkpoint 2 and "End".
        lit,
        shoot(true, "relatched", "Fired at sandbag true"),
        {Wait(20), Look("sandbag-hit"), Wait(380), Moment("end")},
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
         &Game::MusicManager::s_Type, &Game::PuzzleItemRotateBetweenPointsWithSegments::s_Type,
         &Game::MessageRelay::s_Type, &Game::TempleCrossbowFiredEvent::s_Type, &Game::CrossbowRelayCheck::s_Type},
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
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 14);
    return corner;
}
} // namespace TempleRoom
