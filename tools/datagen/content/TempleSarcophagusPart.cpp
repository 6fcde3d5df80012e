// The Temple's sarcophagus (variant "temple-sarcophagus") on the Temple's frame
// (tools/datagen/content/TempleRoom.h): every object the Temple_Sarcophagus graph looks up by name,
// from the Temple's name table, on one board seen from faces whose views stand where the start face's
// does. The pickup is a button carrying its inventory item (the graph itself adds it with its message:
// an item already held would get no message and so never wake the sarcophagus); the sarcophagus item
// and the six final items are buttons, waiting locked. The end face holds its camera target; the hint
// sound's source carries the generator's tone; the eyepiece is the frame's, available from the start.
// The replay (temple-sarcophagus.touches, .moments, and the -continue run after checkpoint 2) calls
// "Begin" through the host's driver, wears the eyepiece twice, taps the pickup and dismisses its
// message, then taps the sarcophagus to the cutscene and "End" (Tests/Classes/PlayerEndToEnd.py,
// cases player_e2e_temple_sarcophagus*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Temple/Temple_Sarcophagus.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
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
namespace TempleSarcophagusPart
{
using namespace TempleRoom;
#define TEMPLE_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Temple/TempleData.def"
#undef TEMPLE_DATA

enum OwnScript : size_t
{
    kButton = kCornerScripts,
    kCutscene,
    kMusic,
    kOwnCount
};

constexpr const char* kStartFace = "Temple.Sarcophagus.StartFace";
constexpr const char* kToneName = "Temple.Sarcophagus.Tone";

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
};
constexpr Vector3f kItem{0.9f, 0.9f, 0.4f};
const Shape kShapes[] = {
    // The top row: the sarcophagus and the pickup (the middle column stays free: the frame's own
    // check casts a ray down it).
    {kSarcophagusItem, {-3.0f, 2.0f, 0.0f}, {2.4f, 1.2f, 0.6f}, {0.55f, 0.45f, 0.3f}},
    {kSarcophagusPickup, {3.0f, 2.0f, 0.0f}, kItem, {0.9f, 0.8f, 0.2f}},
    // The low row: the six final items.
    {kBoardGameHintedItem, {-4.5f, -1.0f, 0.0f}, kItem, {0.2f, 0.6f, 0.9f}},
    {kSarcophagusFinalItem2, {-3.0f, -1.0f, 0.0f}, kItem, {0.8f, 0.6f, 0.2f}},
    {kPlaqueStageItem1, {-1.5f, -1.0f, 0.0f}, kItem, {0.8f, 0.4f, 0.2f}},
    {kSarcophagusFinalItem4, {1.5f, -1.0f, 0.0f}, kItem, {0.6f, 0.3f, 0.8f}},
    {kSarcophagusFinalItem5, {3.0f, -1.0f, 0.0f}, kItem, {0.9f, 0.9f, 0.9f}},
    {kSarcophagusFinalItem6, {4.5f, -1.0f, 0.0f}, kItem, {0.2f, 0.9f, 0.5f}},
};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kSarcophagusItem,       kSarcophagusPickup,    kBoardGameHintedItem,
                                kSarcophagusFinalItem2, kPlaqueStageItem1,     kSarcophagusFinalItem4,
                                kSarcophagusFinalItem5, kSarcophagusFinalItem6};

// The faces: the start face (a frame object) straight before the board, the graph's two beside it,
// their views where the start face's stands.
struct FaceAt
{
    const char* name;
    Vector3f at;
};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}},
    {kSarcophagusBeginFace, {-2.0f, -3.0f, 0.5f}},
    {kSarcophagusEndFace, {2.0f, -3.0f, 0.5f}},
};
constexpr Vector3f kView{0.0f, 0.0f, -kCameraDistance};
// The end face's view, apart from the others' so that a camera on it is seen (a loaded solved game).
constexpr Vector3f kEndView{0.0f, 1.0f, -kCameraDistance};

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& s : kShapes)
        if (Box(shapes, s.name, s.at, s.size, s.rgb, true) == nullptr)
            return false;
    if (!HeldModel(shapes, kSarcophagusPickup, 0, kShapes[1].rgb))
        return false;
    // The hint sound's clip: the generator's tone beside the data.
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
    {
        const Vector3f view = f.name == kSarcophagusEndFace ? kEndView : kView;
        if (room.Face(f.name, f.at, view - f.at, f.name != kStartFace, items) == nullptr)
            return false;
    }
    // The pickup: active and shown, carrying the item the graph adds to the inventory.
    if (room.Carried(kSarcophagusPickup, "ITEM_TEMPLE_SARCOPHAGUS_PICKUP") == nullptr)
        return false;
    if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(kSarcophagusPickup), kVisibility))
        visibility->visible = true;
    for (const char* name : kTouched)
    {
        // In the whole Temple the plaque's first stage is the plaque's slider, which this graph's end
        // makes active with the other final items.
        if (room.Whole() && std::string(name) == kPlaqueStageItem1)
            continue;
        auto* button = room.Item<Game::PuzzleItemButton>(name, kButton, name == kSarcophagusPickup ? 2 : 0);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        button->hints->Add(System::String::FromUtf8("TEMPLE_HINT_SARCOPHAGUS"));
        button->hintAvailable = false;
    }
    if (!room.Ok())
        return false;
    // The hint sound's source, carrying its own clip (the graph sets none).
    AudioClip* tone = Tone(room);
    if (tone == nullptr)
        return room.Fail("the tone was not made");
    if (auto* source = static_cast<AudioSource*>(
            room.AddComponent(room.Plain(kSarcophagusHintSound, Vector3f(0.0f, 0.0f, 0.0f)), "AudioSource")))
    {
        source->SetClip(tone);
        source->SetPlayOnAwake(false);
    }
    // The graph adds its loaded game's event here.
    room.Plain(kSarcophagusLoadEvents, Vector3f(0.0f, 0.0f, 0.0f));
    room.Moods(kMusic, {kSarcophagusMood});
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
    if (OneTrackCutscene(room, room.Plain(kSarcophagusCutscene, Vector3f(-3.0f, 2.0f, -1.0f)), kCutscene) == nullptr)
        return false;
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {{"pickup", kSarcophagusPickup}, {"sarcophagus", kSarcophagusItem}};
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    const std::string input = std::string(SarcophagusCorner().hostName) + " CallInput ";
    const std::string eyepiece = "Temple.HUD OnGogglesButton";
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the begin face unlocked.
        {Wait(10), Message(input + "Begin"), Wait(10), Moment("begun")},
        // The eyepiece worn twice while the sarcophagus is unsolved: the hint sound the first time only.
        {Message(eyepiece), Wait(20), Moment("eyepiece-on"), Message(eyepiece), Wait(20), Message(eyepiece), Wait(20),
         Moment("eyepiece-again"), Message(eyepiece), Wait(20), Moment("eyepiece-off")},
        // The pickup tapped: into the inventory with its message, hidden; the message dismissed: the
        // sarcophagus active (checkpoint 1).
        {Tap("pickup", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("pickup-taken")},
        // The sarcophagus tapped: the cutscene, blended in; after it the six final items, the mood,
        // checkpoint 2 and "End".
        {Tap("sarcophagus", start, 2), Wait(30), Look("cutscene"), Wait(150), Moment("end")},
        {Wait(30), Moment("settled")},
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
    // A continued run goes on after checkpoint 2 ("End"): the loaded game starts on the end face.
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "end", folder, "temple-sarcophagus", error);
}
} // namespace TempleSarcophagusPart

namespace TempleRoom
{
const Corner& SarcophagusCorner()
{
    using namespace TempleSarcophagusPart;
    static const Corner corner{
        "TempleSarcophagus",
        "Temple.Sarcophagus.Graph",
        "temple-sarcophagus",
        {{"temple-sarcophagus",
          "the Temple's sarcophagus (tools/datagen/content/TempleSarcophagusPart.cpp on TempleRoom.h): the "
          "Temple_Sarcophagus graph's 16 objects on the room frame, the eyepiece available; its replay in "
          "temple-sarcophagus.touches, temple-sarcophagus.moments and temple-sarcophagus-continue.touches",
          0}},
        &Game::Temple_SarcophagusComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::Cutscene::s_Type, &Game::MusicManager::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/Temple_Sarcophagus.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 3);
    return corner;
}
} // namespace TempleRoom
