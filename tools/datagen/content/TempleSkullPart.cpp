// The Temple's skull (variant "temple-skull") on the Temple's frame (tools/datagen/content/TempleRoom.h):
// every object the Temple_Skull graph looks up by name, from the Temple's name table, on one board.
// Roles: the expected item is a pickup (active from the start); the receiver takes it, touchable but
// not active until the activator's first solve; the activator, the second item and the final item
// are buttons the player taps (the activator active, its button reset by the replay before its second
// tap: no built mechanism solves twice); the animated object holds clips 1 and 2, the loop object
// clip 3; the sequence is the eyepiece's view switch with a short clip of its own; the eyepiece is the
// frame's; the activator's and the delayed sound's sources sound the generator's tone. The reveals,
// the final item and the loop object start hidden. The replay (temple-skull.touches, .moments, and the
// -continue run after checkpoint 2) calls "Begin" through the host's driver, takes the expected item
// and drops it on the inactive receiver (it stays held), taps the activator (cutscene 2 and the
// delayed sound), places the item (checkpoint 1), taps the activator again (cutscene 1, checkpoint 2),
// taps the second item (the clips, the white fade, the eyepiece's sequence and cutscene 3) and the
// final item (cutscene 4, 15 s, the black fade, "End") (Tests/Classes/PlayerEndToEnd.py, cases
// player_e2e_temple_skull*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Temple/Temple_Skull.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Scene/GogglesViewSwitch.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/TempleRoom.h"

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace TempleSkullPart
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
    kViewSwitch,
    kMusic,
    kOwnCount
};

constexpr const char* kStartFace = "Temple.Skull.StartFace";
constexpr const char* kToneName = "Temple.Skull.Tone";
constexpr const char* kSequenceClip = "Temple.Skull.SequenceClip";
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
const Shape kShapes[] = {
    // The top row: the receiver and its two reveals; the activator, the second and the final item (the
    // middle column stays free: the frame's own check casts a ray down it).
    {kSkullReceiver, {-4.5f, 2.0f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.6f, 0.5f, 0.4f}, true},
    {kSkullReveal1, {-3.0f, 2.0f, 0.0f}, kItem, {0.9f, 0.3f, 0.2f}, false},
    {kSkullReveal2, {-1.5f, 2.0f, 0.0f}, kItem, {0.9f, 0.6f, 0.2f}, false},
    {kSkullActivator, {1.5f, 2.0f, 0.0f}, kItem, {0.8f, 0.8f, 0.8f}, true},
    {kSkullSecondItem, {3.0f, 2.0f, 0.0f}, kItem, {0.5f, 0.3f, 0.7f}, true},
    {kSkullFinalItem, {4.5f, 2.0f, 0.0f}, kItem, {0.9f, 0.9f, 0.2f}, true},
    // The middle row: the expected item, the animated and the loop object, reveals 3 to 5.
    {kSkullExpectedItem, {-4.5f, -0.5f, 0.0f}, kItem, {0.9f, 0.9f, 0.9f}, true},
    {kSkullAnimated, {-3.0f, -0.5f, 0.0f}, kItem, {0.3f, 0.6f, 0.9f}, false},
    {kSkullLoopObject, {-1.5f, -0.5f, 0.0f}, kItem, {0.2f, 0.9f, 0.5f}, false},
    {kSkullReveal3, {1.5f, -0.5f, 0.0f}, kItem, {0.9f, 0.4f, 0.6f}, false},
    {kSkullReveal4, {3.0f, -0.5f, 0.0f}, kItem, {0.6f, 0.4f, 0.9f}, false},
    {kSkullReveal5, {4.5f, -0.5f, 0.0f}, kItem, {0.4f, 0.9f, 0.9f}, false},
    // The low row: the closing objects.
    {kSkullEndReveal1, {-4.5f, -2.5f, 0.0f}, kItem, {0.7f, 0.2f, 0.2f}, false},
    {kSkullEndReveal2, {-3.0f, -2.5f, 0.0f}, kItem, {0.2f, 0.7f, 0.2f}, false},
    {kSkullEndReveal3, {-1.5f, -2.5f, 0.0f}, kItem, {0.2f, 0.2f, 0.7f}, false},
};
// Hidden until a chain shows them.
const char* const kHidden[] = {kSkullReveal1,    kSkullReveal2,   kSkullReveal3,    kSkullReveal4,    kSkullReveal5,
                               kSkullLoopObject, kSkullFinalItem, kSkullEndReveal1, kSkullEndReveal2, kSkullEndReveal3};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kSkullReceiver, kSkullActivator, kSkullSecondItem, kSkullFinalItem, kSkullExpectedItem};
const char* const kButtons[] = {kSkullActivator, kSkullSecondItem, kSkullFinalItem};

struct FaceAt
{
    const char* name;
    Vector3f at;
    bool locked;
};
// The faces along the bottom; every view stands where the main camera does.
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}, false},    {kSkullStartFace, {-4.5f, -4.6f, 0.5f}, true},
    {kSkullFace1, {-3.0f, -4.6f, 0.5f}, false}, {kSkullFace2, {-1.5f, -4.6f, 0.5f}, true},
    {kSkullFace3, {1.5f, -4.6f, 0.5f}, true},   {kSkullFace4, {3.0f, -4.6f, 0.5f}, false},
};
constexpr Vector3f kView{0.0f, 0.0f, -kCameraDistance};

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& s : kShapes)
        if (Box(shapes, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (!HeldModel(shapes, kSkullExpectedItem, 0, {0.9f, 0.9f, 0.9f}))
        return false;
    if (!LiftClip(shapes, kSkullClip1, kShapes[7].at, kClipSeconds) ||
        !LiftClip(shapes, kSkullClip2, kShapes[7].at, kClipSeconds) ||
        !LiftClip(shapes, kSkullClip3, kShapes[8].at, kClipSeconds) ||
        !LiftClip(shapes, kSequenceClip, Vector3f(0.0f, 0.0f, 0.0f), kClipSeconds, Vector3f(0.0f, 0.0f, 0.0f)))
        return false;
    // The sounds' clip: the generator's tone beside the data.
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
    if (room.Held(kSkullExpectedItem, 2, "ITEM_TEMPLE_SKULL_EXPECTED") == nullptr)
        return false;
    std::vector<std::pair<std::string, Game::PuzzleItem*>> hinted;
    for (const char* name : kButtons)
    {
        auto* button = room.Item<Game::PuzzleItemButton>(name, kButton, name == kSkullActivator ? 2 : 0);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        hinted.emplace_back(name, button);
    }
    // The receiver touchable but not active: the activator's first solve wakes it.
    auto* receiving = room.Item<Game::PuzzleItemReceiveInventory>(kSkullReceiver, kReceiver, 1);
    if (receiving == nullptr)
        return false;
    receiving->items->Add(room.HeldItem(kSkullExpectedItem));
    hinted.emplace_back(kSkullReceiver, receiving);
    for (const char* name : kHidden)
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = false;
    for (const char* name : {kSkullReceiver, kSkullAnimated})
        room.Add(*room.Object(name), kVisibility);
    if (!room.Ok())
        return false;
    // Every hint starts unavailable but the receiver's, which the match withdraws.
    for (auto& [name, item] : hinted)
    {
        const std::string key = "TEMPLE_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = name == kSkullReceiver;
    }
    if (!room.Clip(kSkullAnimated, kSkullClip1) || !room.Clip(kSkullAnimated, kSkullClip2) ||
        !room.Clip(kSkullLoopObject, kSkullClip3))
        return false;
    // The eyepiece's view switch, its short clip its default one.
    GameObject& sequence = room.Plain(kSkullSequence, Vector3f(0.0f, 0.0f, 0.0f));
    auto* view = room.Add<Game::GogglesViewSwitch>(sequence, kViewSwitch);
    if (view == nullptr || !room.Clip(kSkullSequence, kSequenceClip))
        return false;
    view->ViewMask = TarvoEngine::LayerMask::FromInt(1);
    // The two sources, each carrying its own clip (the graph sets none).
    AudioClip* tone = Tone(room);
    if (tone == nullptr)
        return room.Fail("the tone was not made");
    for (GameObject* go : {room.Object(kSkullActivator), &room.Plain(kSkullDelayedSound, Vector3f(0.0f, 0.0f, 0.0f))})
        if (auto* source = static_cast<AudioSource*>(room.AddComponent(*go, "AudioSource")))
        {
            source->SetClip(tone);
            source->SetPlayOnAwake(false);
        }
    if (!room.Moods(kMusic, {kSkullMood}))
        return false;
    // The four cutscenes and their camera; the cutscenes' controller and the eyepiece must be the
    // frame's.
    if (room.Object(kGameController) != &room.Controls() || room.Object(kSkullGoggles) != &room.Controls())
        return room.Fail(std::string("the cutscenes' controller and the eyepiece ") + kGameController +
                         " are not the controller's object");
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    if (auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera")))
    {
        camera->SetEnabled(false);
        camera->SetCullingMask(1u);
    }
    for (const char* name : {kSkullCutscene1, kSkullCutscene2, kSkullCutscene3, kSkullCutscene4})
        if (OneTrackCutscene(room, room.Plain(name, Vector3f(0.0f, 1.0f, -1.0f)), kCutscene) == nullptr)
            return false;
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {{"receiver", kSkullReceiver},
            {"expected-item", kSkullExpectedItem},
            {"activator", kSkullActivator},
            {"second-item", kSkullSecondItem},
            {"final-item", kSkullFinalItem}};
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names. A taken item goes to slot 0 (the strip is empty otherwise).
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    const std::string input = std::string(SkullCorner().hostName) + " CallInput ";
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the start face unlocked.
        {Wait(10), Message(input + "Begin"), Wait(10), Moment("begun")},
        // The expected item taken, its prompt closed; dropped on the inactive receiver, it stays held.
        {Tap("expected-item", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("taken")},
        {HudDrag("slot0", "receiver", start, 22), Wait(30), Moment("dropped-early")},
        // The activator with the receiver empty: the receiver active, cutscene 2, 0.5 s held, the
        // delayed sound.
        {Tap("activator", start, 2), Wait(20), Look("short-cutscene"), Wait(180), Moment("activated")},
        // The item placed: the receiver solved and shown with two objects (checkpoint 1).
        {HudDrag("slot0", "receiver", start, 22), Wait(30), Moment("placed")},
        // The activator again (its button reset): face 1 locked, face 2 unlocked, cutscene 1; after it
        // the second item active (checkpoint 2).
        {Message(std::string(kSkullActivator) + " Unsolve"), Wait(5), Tap("activator", start, 2), Wait(20),
         Look("cutscene-1"), Wait(200), Moment("second-ready")},
        // The second item: four shown, clip 1 held and clip 3 looping; after clip 1, clip 2 and 2.0 s
        // held; the white fade; behind it the eyepiece, the sequence, the final item and cutscene 3.
        {Tap("second-item", start, 2), Wait(20), Look("clips"), Wait(150), Look("white"), Wait(200),
         Moment("revealed")},
        // The final item: hidden, three shown, cutscene 4; 15 s held, the black fade, "End".
        {Tap("final-item", start, 2), Wait(20), Look("cutscene-4"), Wait(942), Look("black"), Wait(60), Moment("end")},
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
    // A continued run goes on after checkpoint 2 (the second item active).
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "second-ready", folder, "temple-skull", error);
}
} // namespace TempleSkullPart

namespace TempleRoom
{
const Corner& SkullCorner()
{
    using namespace TempleSkullPart;
    static const Corner corner{
        "TempleSkull",
        "Temple.Skull.Graph",
        "temple-skull",
        {{"temple-skull",
          "the Temple's skull (tools/datagen/content/TempleSkullPart.cpp on TempleRoom.h): the Temple_Skull "
          "graph's 29 objects on the room frame; its replay in temple-skull.touches, temple-skull.moments and "
          "temple-skull-continue.touches",
          0}},
        &Game::Temple_SkullComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type,
         &Game::GogglesViewSwitch::s_Type, &Game::MusicManager::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/Temple_Skull.literals.inc"
#undef GRAPH_LITERAL
        },
        2,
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
