// The Lab's hub corner (variants "lab-hub", "lab-hub-no-layer-b") on the Lab corners' frame
// (LabRoom.h): every name the LAB_Hub graph looks up, before the main camera on the hub's entrance.
// The top row holds the two step dials (hidden until the middle cutscene's end), the first and the
// final item (waiting for the graph); beside them the colour grid's two rows of seven cells. Below
// them the objects the chains hide, reveal and destroy, the particles, the movie player, the switched
// audio source and the culling camera (layer A on, layer B off). The hub's face holds the row; the
// locked face and the ending face stand below it. The ending movie is written in both aspect
// folders under Data/Raw. The replay (lab-hub.touches, .moments, and the -continue run from the
// second checkpoint) plays the hub from its "Start" to the level's end.
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/LAB_Hub.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/Objects/VideoPlayer.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "tools/datagen/content/LabRoom.h"
#include "tools/datagen/content/Playthrough.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Its own namespace: the part files and the frame share one unity source.
namespace LabHubPart
{
namespace
{
using namespace LabRoom;

#define LAB_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LabData.def"
#undef LAB_DATA

// The faults of the bad variants, each its own bit.
constexpr int kNoLayerB = 1;

enum HubScript : size_t
{
    kButton = kCornerScripts,
    kDial,
    kGrid,
    kSolvedEvent,
    kCutscene,
    kPlayer,
    kMusic,
    kLevelEnd,
    kLevelEndGroup,
    kOwnCount
};

// The two layers the graph names (unused by the other corners).
constexpr int kLayerIndexA = 20, kLayerIndexB = 21;
constexpr const char* kEntranceName = "Lab.Hub.Entrance";
constexpr const char* kParticleMaterial = "Lab.Hub.Sparkle";
constexpr const char* kLevelEndName = "Lab.Hub.LevelEnd";
// A mark on each layer, drawn by the culling camera only.
constexpr const char* kLayerMarks[2] = {"Lab.Hub.LayerAMark", "Lab.Hub.LayerBMark"};
constexpr Vector3f kLayerMarkAt[2] = {{-6.0f, 3.5f, 0.0f}, {-4.5f, 3.5f, 0.0f}};
constexpr Vector3f kSize{0.8f, 0.8f, 0.5f};
// A dial is deep, so that a drag over its front turns it far: its segments are kDialStep apart.
constexpr Vector3f kDialSize{0.8f, 0.8f, 1.6f};
constexpr float kDialStep = 20.0f;
constexpr int kRowCount = 2;
constexpr float kCellPitch = 0.5f;
constexpr Vector3f kCellSize{0.4f, 0.4f, 0.2f};
constexpr Vector3f kGridAt{4.0f, 2.6f, 0.0f};
// The ending movie's length on the media clock, in 1/1000 s.
constexpr uint32_t kMovieMilliseconds = 500;
// The ending cutscene's wait starts the movie in its frame 106 (as played at 60 frames a second;
// about 113 at 64, the fastest a replay runs); a few frames spare.
constexpr int kHubMovieStartsBy = 120;
// The hub's face sees the row from nearer than the entrance.
constexpr Vector3f kFaceAt{0.0f, 0.0f, 0.6f};
constexpr Vector3f kHubViewFrom{0.0f, 0.0f, -8.6f};

constexpr float kGrey[3] = {0.6f, 0.6f, 0.65f};
constexpr float kWhite[3] = {0.95f, 0.95f, 0.95f};
constexpr float kRed[3] = {0.9f, 0.2f, 0.2f};
constexpr float kGreen[3] = {0.2f, 0.9f, 0.3f};
constexpr float kBlue[3] = {0.2f, 0.4f, 0.95f};
constexpr float kOrange[3] = {0.95f, 0.55f, 0.1f};

struct Shape
{
    const char* name;
    Vector3f at;
    const float (*rgb)[3];
    bool collider;
};
const Shape kShapes[] = {
    // The row the hub's face holds.
    {kHubColumnDial, {-3.0f, 2.0f, 0.0f}, &kWhite, true},
    {kHubRowDial, {-1.5f, 2.0f, 0.0f}, &kWhite, true},
    {kHubFirstPuzzle, {0.0f, 2.0f, 0.0f}, &kRed, true},
    {kHubFinalPuzzle, {1.5f, 2.0f, 0.0f}, &kBlue, true},
    // Hidden by a chain, revealed by one.
    {kHubHidden1, {-4.5f, 0.0f, 0.0f}, &kGrey, false},
    {kHubHidden2, {-3.0f, 0.0f, 0.0f}, &kGrey, false},
    {kHubEndingHidden, {-1.5f, 0.0f, 0.0f}, &kGrey, false},
    {kHubRevealed1, {0.0f, 0.0f, 0.0f}, &kGreen, false},
    {kHubRevealed2, {1.5f, 0.0f, 0.0f}, &kGreen, false},
    {kHubEndingShown, {3.0f, 0.0f, 0.0f}, &kGreen, false},
    // Destroyed after the ending cutscene.
    {kHubDestroyed1, {-4.5f, -1.5f, 0.0f}, &kOrange, false},
    {kHubDestroyed2, {-3.0f, -1.5f, 0.0f}, &kOrange, false},
    {kHubDestroyed3, {-1.5f, -1.5f, 0.0f}, &kOrange, false},
    {kHubDestroyed4, {0.0f, -1.5f, 0.0f}, &kOrange, false},
    {kHubDestroyed5, {1.5f, -1.5f, 0.0f}, &kOrange, false},
};
const char* const kHidden[] = {kHubRevealed1, kHubRevealed2, kHubEndingShown, kHubColumnDial, kHubRowDial};
const char* const kShown[] = {kHubHidden1, kHubHidden2, kHubEndingHidden};

std::string CellName(int i)
{
    return "Lab.Hub.Cell" + std::to_string(i);
}

template <class T> qv::Ref<T> Wrap(::Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

bool HubShapes(SmokeRoom::Content& out, int)
{
    for (const Shape& s : kShapes)
    {
        const bool dial = std::string(s.name) == kHubColumnDial || std::string(s.name) == kHubRowDial;
        if (Box(out, s.name, s.at, dial ? kDialSize : kSize, *s.rgb, s.collider) == nullptr)
            return false;
    }
    // The grid's cells, row by row; each lights in the first cell's colour.
    for (int i = 0; i < kRowCount * Game::LabColourGrid::kColumns; ++i)
    {
        const int column = i % Game::LabColourGrid::kColumns, row = i / Game::LabColourGrid::kColumns;
        const Vector3f at = kGridAt + Vector3f(kCellPitch * float(column), -kCellPitch * float(row), 0.0f);
        if (Box(out, CellName(i).c_str(), at, kCellSize, kOrange, false) == nullptr)
            return false;
    }
    const int layers[2] = {kLayerIndexA, kLayerIndexB};
    for (int i = 0; i < 2; ++i)
    {
        GameObject* mark = Box(out, kLayerMarks[i], kLayerMarkAt[i], kCellSize, i == 0 ? kGreen : kBlue, false);
        if (mark == nullptr)
            return false;
        mark->SetLayer(layers[i]);
    }
    return ColourMaterial(out, kParticleMaterial, ColorRGBAf(kWhite[0], kWhite[1], kWhite[2], 1.0f)) != nullptr;
}

Game::Cutscene* OneSecondCutscene(Room& room, GameObject& go)
{
    auto* cutscene = room.Add<Game::Cutscene>(go, kCutscene);
    if (cutscene == nullptr)
        return nullptr;
    qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
    track->target = Wrap<TarvoEngine::GameObject>(&go);
    track->duration = 1.0f;
    cutscene->tracks = Game::CutsceneTrackArray::New(1);
    cutscene->tracks->Data()[0] = track;
    return cutscene;
}

bool HubBuild(Room& room, int)
{
    // The entrance (the start face) sees the whole corner; the hub's face, where the arrival ends,
    // holds the row. In the whole Lab the arrival's camera move brings the player here.
    room.NoEntry();
    Game::Face* entrance = room.Face(kEntranceName, kFaceAt, Vector3f(0.0f, 0.0f, -10.6f), false, {});
    Game::Face* hub =
        room.Face(kHubFace, kFaceAt, kHubViewFrom, false,
                  {kHubColumnDial, kHubRowDial, kHubFirstPuzzle, kHubFinalPuzzle}, Vector3f(12.0f, 7.0f, 0.2f));
    Game::Face* locked = room.Face(kHubLockedFace, Vector3f(3.0f, -3.0f, 0.6f), Vector3f(0.0f, 0.0f, -5.0f), false, {},
                                   Vector3f(1.6f, 1.6f, 0.2f));
    Game::Face* ending = room.Face(kHubEndingFace, Vector3f(0.0f, -3.0f, 0.6f), Vector3f(0.0f, 0.0f, -5.0f), false, {});
    if (!room.Ok() || entrance == nullptr || hub == nullptr || locked == nullptr || ending == nullptr)
        return false;
    for (Game::Face* face : {hub, ending})
        face->FaceLink = entrance;
    hub->AdjacentFaces->Add(locked->get_transform());
    locked->FaceLink = hub;

    // The two items wait for the graph; their solved events are made with the scene.
    for (const char* name : {kHubFirstPuzzle, kHubFinalPuzzle})
        if (room.Item(name, kButton, 0) != nullptr)
            room.Add(*room.Object(name), kSolvedEvent);
    // The dials turn edge-on about x from their first segment: the column's seven segments, the
    // row's two. Active, they wait hidden for the middle cutscene's end.
    for (const auto& [name, segments] :
         {std::pair{kHubColumnDial, Game::LabColourGrid::kColumns}, std::pair{kHubRowDial, kRowCount}})
        if (auto* dial = room.Item<Game::PuzzleItemRotateBetweenPointsWithSegments>(name, kDial, 2))
        {
            dial->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
            dial->segmentCount = segments;
            dial->lowerAngle = 0.0f;
            dial->upperAngle = kDialStep * float(segments);
            dial->solveAtUpper = false;
            dial->springStiffness = 400.0f;
        }
    for (const char* name : kHidden)
        if (auto* v = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            v->visible = false;
    for (const char* name : kShown)
        room.Add(*room.Object(name), kVisibility);
    if (!room.Ok())
        return false;

    // The colour grid over its cells.
    GameObject& gridObject = room.Plain(kHubColourGrid, kGridAt);
    auto* grid = room.Add<Game::LabColourGrid>(gridObject, kGrid);
    if (grid == nullptr)
        return false;
    for (int i = 0; i < kRowCount * Game::LabColourGrid::kColumns; ++i)
        if (GameObject* cell = room.Object(CellName(i)))
            grid->cells->Add(Wrap<TarvoEngine::Renderer>(cell->QueryComponent<MeshRenderer>()));

    // The cutscenes, a second each, and the objects only the graph's steps find.
    for (const char* name : {kHubMiddleCutscene, kHubEndingCutscene})
        OneSecondCutscene(room, room.Plain(name, Vector3f(0.0f, 0.0f, 0.0f)));
    // The graph adds its loaded game's event here (it hooks the save manager before the first frame
    // reads the level state).
    room.Plain(kHubSaveEvents, Vector3f(0.0f, 0.0f, 0.0f));
    room.Add(room.Plain(kHubMoviePlayer, Vector3f(0.0f, 0.0f, 0.0f)), kPlayer);
    room.Movies({kHubEndingMovie}, kMovieMilliseconds);
    if (auto* source = static_cast<AudioSource*>(
            room.AddComponent(room.Plain(kHubComponentSwitch, Vector3f(0.0f, 0.0f, 0.0f)), "AudioSource")))
        source->SetPlayOnAwake(false);
    room.Plain(kHubParticles, Vector3f(-6.5f, -3.5f, 2.0f));
    if (!room.Particles(kHubParticles, kParticleMaterial, 41))
        return false;
    // The culling camera, over the main one (its child), draws layer A's mark and not layer B's until
    // a loaded game swaps them.
    GameObject& culling = room.Plain(kHubCullingCamera, Vector3f(0.0f, 0.0f, -kCameraDistance));
    culling.QueryTransform()->SetParent(room.MainCamera().QueryTransform(), Transform::kLocalPositionStays);
    culling.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    if (auto* camera = static_cast<Camera*>(room.AddComponent(culling, "Camera")))
    {
        camera->SetClearFlags(kCameraClearDepthOnly);
        camera->SetDepth(0.5f);
        camera->SetCullingMask(1u << kLayerIndexA);
    }
    // The music, with the hub's mood.
    room.Moods(kMusic, {kHubMood});

    // The level's end records the slot's next level: a panel (the hub ends the Lab).
    if (AddLevelEndPanel(room, kLevelEndName, kLevelEnd, kLevelEndGroup) == nullptr)
        return false;

    // The sub-room's own set-up (in the whole Lab the master's objects serve): the cutscene camera.
    if (room.Whole())
        return room.Ok();
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 0.0f, -kCameraDistance));
    if (auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera")))
    {
        camera->SetEnabled(false);
        camera->SetCullingMask(1u);
    }
    return room.Ok();
}

std::map<std::string, std::string> HubObjects(const Built&)
{
    return {};
}

std::vector<Playthrough::Step> HubSteps(const Built&)
{
    using namespace Playthrough;
    const std::string host = std::string(HubCorner().hostName);
    // A drag up from a dial's centre turns it about x by the travel over the distance of its front
    // from the axis (half its depth), seen from the hub's face: `segments` steps.
    auto pixelsPerUnit = [](float distance)
    { return float(kScreenHeight) / (2.0f * distance * std::tan(3.14159265f / 6.0f)); };
    const float radius = kDialSize.z / 2.0f;
    const float distance = -(kFaceAt.z + kHubViewFrom.z) - radius;
    auto turn = [&](const char* dial, int segments)
    {
        const float radians = kDialStep * float(segments) * 3.14159265f / 180.0f;
        return DragBy(dial, kHubFace, 0.0f, -radians * radius * pixelsPerUnit(distance), 30);
    };
    // "Start" (the table's closing in the whole Lab): a second, the first item and black, the
    // goggles off and back, the hub's face (checkpoint 1). The first item solved: the middle
    // cutscene, then the dials and the final item (checkpoint 2). The dials to column 3, row 1; the
    // final item solved: black, the ending cutscene, the movie and the level's end.
    std::vector<std::vector<Step>> parts = {
        {Moment("start"), Message(host + " CallInput Start"), Wait(200), Moment("arrived")},
        {Tap(kHubFirstPuzzle, kHubFace), Wait(240), Moment("revealed")},
        {turn(kHubColumnDial, 3), Wait(60), Moment("column-set"), turn(kHubRowDial, 1), Wait(60), Moment("row-set")},
        {Tap(kHubFinalPuzzle, kHubFace), Wait(60), Look("ending-black"), Wait(120), Look("ending-cutscene"),
         MovieWait(240, kHubMovieStartsBy, kMovieMilliseconds), Moment("ended")},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

bool HubReplay(const Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, HubObjects(built));
    // Each moment logs the input blocks held: none where the player may act.
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    return Playthrough::WriteCampaign(HubSteps(built), scene, 39, "revealed", folder, HubCorner().replayName, error);
}
} // namespace
} // namespace LabHubPart

namespace LabRoom
{
const Corner& HubCorner()
{
    using namespace LabHubPart;
    static const Corner corner{
        "LabHub",
        "Lab.Hub.Graph",
        "lab-hub",
        {{"lab-hub",
          "the Lab's hub corner (tools/datagen/content/LabHubPart.cpp): the hub graph's 30 names, two step dials "
          "over a colour grid, two cutscenes, the ending movie under Data/Raw and the graph's host with its saver; "
          "its replay in lab-hub.touches, lab-hub.moments and lab-hub-continue.touches",
          0},
         {"lab-hub-no-layer-b", "lab-hub with layer B (\"HubLayerB\") left out of the tag manager", kNoLayerB, true,
          kHubLayerB}},
        &Game::LAB_HubComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemRotateBetweenPointsWithSegments::s_Type,
         &Game::LabColourGrid::s_Type, &Game::PuzzleItemSolvedEvent::s_Type, &Game::Cutscene::s_Type,
         &Game::VideoPlayer::s_Type, &Game::MusicManager::s_Type, &Game::LevelEndPanel::s_Type,
         &Game::PanelGroupAlpha::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Lab/LAB_Hub.literals.inc"
#undef GRAPH_LITERAL
        },
        4,
        {{kLayerIndexA, kHubLayerA}, {kLayerIndexB, kHubLayerB}},
        &HubShapes,
        &HubBuild,
        &HubReplay,
        &HubObjects,
        &HubSteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 9);
    return corner;
}
} // namespace LabRoom
