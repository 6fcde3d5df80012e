// The whole Seance (variants "seance", "seance-duplicate-checkpoint") on the Seance's frame
// (SeanceRoom.h): one campaign level with every Seance corner in one scene, each built as its plain
// sub-room builds it and moved under a root at its place in a row. An object two or more of the
// Seance's graphs name is made once, by the first corner that makes it; the later corners find it and
// add their roles (SeanceRoom::SharedName, Room::Shared). This part gives the whole Seance's own: the
// master object's graph start, the introduction's objects (its end face, the level's start face
// before the row; its cutscene, the object it hides and the sound's object), the focus camera's own
// host (it is no nested graph) with its saver, and the one literal table of every graph the level
// holds. The master's host with the level's saver is the frame's.
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Seance/Seance.graph.h"
#include "Game/Graphs/Seance/Seance_FocusCamera.graph.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/RoomWholeReplay.h"
#include "tools/datagen/content/SeanceRoom.h"

#include <string>
#include <vector>

namespace SeanceWholePart
{
namespace
{
using namespace SeanceRoom;

enum Own : size_t
{
    kStartEvent = kCornerScripts,
    kCutscene,
    kFocusCameraGraph,
    kOwnCount
};

#define SEANCE_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Seance/SeanceData.def"
#undef SEANCE_DATA

// The introduction cutscene's one track: two seconds on its own object.
constexpr float kIntroSeconds = 2.0f;

// The introduction's sound: the generator's tone.
constexpr const char* kIntroTone = "Seance.IntroTone";

// The object the introduction shows until it is over: a box above the start face.
const float kIntroRgb[3] = {0.6f, 0.4f, 0.7f};

bool WholeShapes(SmokeRoom::Content& shapes, int)
{
    return Box(shapes, kMasterIntroObject, Vector3f(0.0f, 2.0f, 0.0f), Vector3f(2.0f, 0.5f, 0.2f), kIntroRgb, false) !=
               nullptr &&
           AddToneClip(shapes, kIntroTone) != nullptr;
}

// The object the generator placed with the save path's services under that name, or null.
GameObject* PlacedObject(const std::string& name)
{
    std::vector<::Object*> objects;
    FindObjectsOfType(TypeOf<GameObject>(), objects, true);
    for (::Object* o : objects)
        if (auto* go = static_cast<GameObject*>(o); name == go->GetName())
            return go;
    return nullptr;
}

bool WholeBuild(Room& room, int)
{
    // The master object hears the graphs' start from the scene's first wake.
    GameObject* master = PlacedObject(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8());
    if (master == nullptr)
        return room.Fail("the whole Seance has no master object");
    room.Add(*master, kStartEvent);
    // The introduction's end face, made first: the level's start face; its view stands before the
    // row of corners, seeing each.
    if (room.Face(kMasterIntroFace, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -WholeViewDistance()), false,
                  {}) == nullptr)
        return false;
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the master's controller ") + kGameController + " is not the controller's object");
    GameObject* shown = room.Object(kMasterIntroObject);
    if (shown == nullptr)
        return false;
    room.Add(*shown, kVisibility);
    // The frame's cutscene camera, which every corner's cutscenes share, above the start face's view.
    GameObject& cameraObject = room.Plain(kCutsceneCamera, Vector3f(0.0f, 4.0f, -WholeViewDistance()));
    auto* camera = static_cast<Camera*>(room.AddComponent(cameraObject, "Camera"));
    GameObject& soundObject = room.Plain(kMasterIntroSound, Vector3f(0.0f, 3.0f, 0.0f));
    auto* sound = static_cast<AudioSource*>(room.AddComponent(soundObject, "AudioSource"));
    AudioClip* tone = ToneClip(room, kIntroTone);
    if (camera == nullptr || sound == nullptr || tone == nullptr)
        return false;
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    sound->SetPlayOnAwake(false);
    sound->SetClip(tone);
    GameObject& cutsceneObject = room.Plain(kMasterIntroCutscene, Vector3f(0.0f, 0.0f, 0.0f));
    auto* cutscene = room.Add<Game::Cutscene>(cutsceneObject, kCutscene);
    if (cutscene == nullptr)
        return false;
    qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
    track->target = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(&cutsceneObject));
    track->duration = kIntroSeconds;
    cutscene->tracks = Game::CutsceneTrackArray::New(1);
    cutscene->tracks->Data()[0] = track;
    // The focus camera runs on its own host, whose saver keeps its armed button.
    GameObject& focusHost = room.Plain(FocusCameraCorner().hostName, Vector3f(0.0f, 0.0f, 0.0f));
    if (room.Add(focusHost, kFocusCameraGraph) == nullptr)
        return false;
    room.Add(focusHost, kGraphSaver);
    room.Add(focusHost, kInputDriver);
    return room.Ok();
}

// The Seance's place in the campaign (CampaignLevels), the frames a corner's table waits before its
// first step, and a camera's move between two faces.
constexpr int kSeanceLevel = 2, kStartFrames = 39, kMoveFrames = 90;
// The first load's black, its 2 s fade-in and the introduction's cutscene: every input block given
// back by the level's 300th frame; a continued load plays no introduction.
constexpr int kOpeningFrames = 330, kResumedFrames = 120;

// A desk piece touched from the level's start face before the camera's "End" began the desk (its
// faces are locked, the camera stays): nothing answers.
std::vector<Playthrough::Step> EarlyDeskSteps()
{
    using namespace Playthrough;
    return {Wait(10), Tap("item14", kMasterIntroFace, 2), Wait(60), Moment("item14")};
}

// The master raises the camera's, the cabinet's and the table's "Begin" at the graph start, the
// table's "SetPictureFlag" inside the camera's "Picture taken" and the desk's "Begin" inside the
// camera's "End"; the focus camera runs on its own. The level's strip holds every corner's given item
// from the start in the corners' order (the camera's wrong item, the cabinet's item B, the focus
// camera's wrong item and three items, the table's three cards), then what is taken, each last; an
// item placed leaves it and the later ones move up.
const std::vector<RoomWholeReplay::Piece>& Story()
{
    static const std::vector<RoomWholeReplay::Piece> story = {
        // Its three items placed, the focus camera's wrong item is the strip's third.
        {.corner = "SeanceFocusCamera", .input = nullptr, .from = nullptr, .slotOffset = 2},
        // Item B is the strip's second; given back by chain K it goes last, after the table's cards,
        // and each item the cabinet takes after it.
        // Its closing cutscene holds input past its last moment: the way out waits for it.
        {.corner = "SeanceCabinet", .input = "Begin", .from = nullptr, .slotOffset = 5, .settle = 240, .slots = {1, 6}},
        {.corner = "SeanceDesk",
         .input = nullptr,
         .from = nullptr,
         .slotOffset = 6,
         .early = true,
         .steps = &EarlyDeskSteps},
        // The table's second "Begin" (the master's is the graph start's), to the picture: its cards are
        // the strip's third to fifth, each item it takes after item B.
        {.corner = "SeanceTable",
         .input = "Begin",
         .from = nullptr,
         .slotOffset = 3,
         .slack = 60,
         .slots = {2, 3, 4, 6},
         .call = 1},
        // The camera's wrong item is the strip's first; each item it takes after the table's.
        // The refusal's and the picture's cutscenes hold input longer in the whole level.
        {.corner = "SeanceCamera",
         .input = "Begin",
         .from = nullptr,
         .slotOffset = 6,
         .slack = 60,
         .settle = 240,
         .until = "refused",
         .slots = {0, 7}},
        {.corner = "SeanceCamera",
         .input = "Begin",
         .from = nullptr,
         .slotOffset = 6,
         .slack = 60,
         .settle = 240,
         .after = "refused",
         .until = "picture-taken",
         .slots = {0, 7},
         .stays = true},
        {.corner = "SeanceCamera",
         .input = "Begin",
         .from = nullptr,
         .slotOffset = 6,
         .slack = 60,
         .settle = 60,
         .after = "picture-taken",
         .slots = {0, 7},
         .stays = true},
        {.corner = "SeanceTable",
         .input = "SetPictureFlag",
         .from = "SeanceCamera",
         .slotOffset = 3,
         .slack = 60,
         .until = "last-active",
         .slots = {2, 3, 4, 6}},
        // The desk's items after item B.
        // The board's words are not saved: a continued run among them types those before again. After
        // item 7 the camera stands on the face its chain focused, from which the watched faces' row
        // goes back to the desk's first face by a pinch: a continued run enters by that face.
        {.corner = "SeanceDesk",
         .input = "Begin",
         .from = "SeanceCamera",
         .slotOffset = 6,
         .slack = 60,
         .settle = 240,
         .againAfter = "out-of-order",
         .againUntil = "riddle-4",
         .backByPinch = {"item7", "item6", "singles"}},
        {.corner = "SeanceTable",
         .input = "SetPictureFlag",
         .from = "SeanceCamera",
         .slotOffset = 3,
         .slack = 60,
         .settle = 240,
         .after = "last-active",
         .slots = {2, 3, 4, 6}},
    };
    return story;
}

// The whole Seance's writeReplay: seance.touches and its continued replays.
bool WriteSeance(const Built& built, const std::string& folder, std::string& error)
{
    RoomWholeReplay::Level seance = RoomWholeReplay::FrameOf(built, Corners(), kSeanceLevel, kStartFrames, kMoveFrames);
    seance.name = "seance";
    seance.title = "Seance";
    seance.openingFrames = kOpeningFrames;
    seance.resumedFrames = kResumedFrames;
    seance.story = Story();
    return RoomWholeReplay::Write(built, seance, {}, folder, error);
}

std::vector<ObjectRename::Literal> AllLiterals()
{
    std::vector<ObjectRename::Literal> all = {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Seance/Seance.literals.inc"
#undef GRAPH_LITERAL
    };
    for (const Corner* c : Corners())
        all.insert(all.end(), c->literals.begin(), c->literals.end());
    return all;
}
} // namespace
} // namespace SeanceWholePart

std::vector<std::string> SeanceRoom::CampaignLevels()
{
    return {"Tutorial", "Lab", WholeCorner().levelName, "Ship", "Temple"};
}

bool SeanceRoom::SharedName(const std::string& name)
{
    return NamedByTwoGraphs(WholeCorner().literals, name);
}

const SeanceRoom::Corner& SeanceRoom::WholeCorner()
{
    using namespace SeanceWholePart;
    static const Corner corner{
        "Seance",
        "Seance.Graph",
        nullptr,
        {{"seance",
          "the whole Seance (tools/datagen/content/SeanceWholePart.cpp on SeanceRoom.h): every Seance corner in one "
          "scene, each under a root at its place, the objects several graphs name made once, with the master object",
          kWholePlain},
         {"seance-duplicate-checkpoint",
          "seance with a checkpoint added whose hash is another's, which generation refuses naming both",
          kWholeDuplicateCheckpoint}},
        &Game::SeanceComponent::s_Type,
        {&Game::GraphStartEvent::s_Type, &Game::Cutscene::s_Type, &Game::Seance_FocusCameraComponent::s_Type},
        AllLiterals(),
        8,
        {},
        &WholeShapes,
        &WholeBuild,
        &WriteSeance};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 3);
    return corner;
}
