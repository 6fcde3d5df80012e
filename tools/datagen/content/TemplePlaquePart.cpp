// The Temple's plaque (variant "temple-plaque") on the Temple's frame (tools/datagen/content/TempleRoom.h):
// every object the Temple_PlaquePuzzle graph looks up by name, from the Temple's name table, on one
// board seen from the start face. The three stage items are sliders along x that solve at their end
// while still held, each standing where the one before ends, so one drag pulls stage 1 and the touch
// handed on pulls stage 2 and then stage 3; stages 2 and 3 start hidden and waiting, stage 1 active.
// The revealed, closing and completion items are buttons (the closing item tapped once stage 3 has
// made it active). The focus face's view stands above the start face's, so its focus moves the
// camera; the three clips lift their targets. The replay (temple-plaque.touches, .moments, and the
// -continue run after the checkpoint) calls "Begin" through the host's driver, drags the stages in
// one touch and taps the closing item to "End" (Tests/Classes/PlayerEndToEnd.py, cases
// player_e2e_temple_plaque*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Graphs/Temple/Temple_PlaquePuzzle.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/TempleRoom.h"

#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace TemplePlaquePart
{
using namespace TempleRoom;
#define TEMPLE_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Temple/TempleData.def"
#undef TEMPLE_DATA

enum OwnScript : size_t
{
    kButton = kCornerScripts,
    kSlider,
    kOwnCount
};

constexpr const char* kStartFace = "Temple.Plaque.StartFace";
// Each stage's track: the next stage stands where it ends.
constexpr float kStageTravel = 1.2f;
constexpr float kStageX = -4.8f, kStageY = -2.0f;
constexpr float kClipSeconds = 0.5f;

struct Shape
{
    const char* name;
    Vector3f at;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kItem{0.8f, 0.8f, 0.4f};
const Shape kShapes[] = {
    // The top row: the buttons (the middle column stays free: the frame's own check casts a ray
    // down it).
    {kPlaqueClosingItem, {-4.5f, 2.0f, 0.0f}, {0.9f, 0.3f, 0.2f}, true},
    {kPlaqueRevealedItem, {-3.0f, 2.0f, 0.0f}, {0.9f, 0.8f, 0.2f}, true},
    {kPlaqueCompletionItem, {3.0f, 2.0f, 0.0f}, {0.2f, 0.9f, 0.5f}, true},
    // The middle row: the clips' targets.
    {kPlaqueAnimTarget1, {1.5f, 0.0f, 0.0f}, {0.6f, 0.3f, 0.8f}, false},
    {kPlaqueAnimTarget2, {3.0f, 0.0f, 0.0f}, {0.3f, 0.5f, 0.8f}, false},
    {kPlaqueAnimTarget3, {4.5f, 0.0f, 0.0f}, {0.8f, 0.3f, 0.6f}, false},
    // The low row: the stages, each at the end of the one before.
    {kPlaqueStageItem1, {kStageX, kStageY, 0.0f}, {0.8f, 0.4f, 0.2f}, true},
    {kPlaqueStageItem2, {kStageX + kStageTravel, kStageY, 0.0f}, {0.8f, 0.6f, 0.2f}, true},
    {kPlaqueStageItem3, {kStageX + 2.0f * kStageTravel, kStageY, 0.0f}, {0.8f, 0.8f, 0.2f}, true},
};
const char* const kStages[] = {kPlaqueStageItem1, kPlaqueStageItem2, kPlaqueStageItem3};
const char* const kButtons[] = {kPlaqueClosingItem, kPlaqueRevealedItem, kPlaqueCompletionItem};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kPlaqueStageItem1,  kPlaqueStageItem2,   kPlaqueStageItem3,
                                kPlaqueClosingItem, kPlaqueRevealedItem, kPlaqueCompletionItem};

// The faces: the start face (a frame object) straight before the board, the graph's two beside it;
// the focus face's view apart from the others' so that the camera is seen to move onto it.
struct FaceAt
{
    const char* name;
    Vector3f at;
    Vector3f view;
    bool locked;
};
constexpr Vector3f kView{0.0f, 0.0f, -kCameraDistance};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}, kView, false},
    {kPlaqueBeginFace, {-2.0f, -4.5f, 0.5f}, kView, true},
    {kPlaqueFocusFace, {2.0f, -4.5f, 0.5f}, {0.0f, 1.0f, -kCameraDistance}, true},
};

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& s : kShapes)
        if (Box(shapes, s.name, s.at, kItem, s.rgb, s.collider) == nullptr)
            return false;
    return LiftClip(shapes, kPlaqueClip1, kShapes[3].at, kClipSeconds) &&
           LiftClip(shapes, kPlaqueClip2, kShapes[4].at, kClipSeconds) &&
           LiftClip(shapes, kPlaqueClip3, kShapes[5].at, kClipSeconds);
}

bool Build(Room& room, int)
{
    // In the whole Temple stage 1 is also the sarcophagus's final item, which that graph's end makes
    // active: it stands at the plaque's stage 1, where the drag hands the touch on to stage 2.
    if (room.Whole() && room.Claim(kPlaqueStageItem1, Vector3f(kStageX, kStageY, 0.0f)) == nullptr)
        return false;
    const int firstState = room.Whole() ? 0 : 2;
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    for (const FaceAt& f : kFaces)
        if (room.Face(f.name, f.at, f.view - f.at, f.locked, items) == nullptr)
            return false;
    for (const char* name : kStages)
    {
        auto* slider = room.Item<Game::PuzzleItemSlider>(name, kSlider, name == kPlaqueStageItem1 ? firstState : 0);
        if (slider == nullptr)
            return false;
        slider->slideAxis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        slider->slideLength = kStageTravel;
        slider->solveOnlyWhenReleased = false;
        slider->damping = 1.0f;
        slider->hints->Add(System::String::FromUtf8("TEMPLE_HINT_PLAQUE"));
        slider->hintAvailable = false;
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = name == kPlaqueStageItem1;
    }
    for (const char* name : kButtons)
    {
        auto* button = room.Item<Game::PuzzleItemButton>(name, kButton, 0);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        button->hints->Add(System::String::FromUtf8("TEMPLE_HINT_PLAQUE"));
        button->hintAvailable = false;
    }
    // Stage 3 shows the revealed item.
    if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(kPlaqueRevealedItem), kVisibility))
        visibility->visible = false;
    if (!room.Ok())
        return false;
    if (!room.Clip(kPlaqueAnimTarget1, kPlaqueClip1) || !room.Clip(kPlaqueAnimTarget2, kPlaqueClip2) ||
        !room.Clip(kPlaqueAnimTarget3, kPlaqueClip3))
        return false;
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {{"stage-1", kPlaqueStageItem1}, {"closing", kPlaqueClosingItem}};
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    const std::string input = std::string(PlaqueCorner().hostName) + " CallInput ";
    // Stage 1 pulled over the three tracks and a little past, in pixels from where it stands.
    const float pixelsPerUnit = float(kScreenHeight) / (2.0f * kCameraDistance * std::tan(3.14159265f / 6.0f));
    const float travel = (3.0f * kStageTravel + 0.5f) * pixelsPerUnit;
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the begin face unlocked.
        {Wait(10), Message(input + "Begin"), Wait(10), Moment("begun")},
        // One drag: stage 1 solved at its end hands the finger on to stage 2 (clip 2), which hands it
        // on to stage 3 (clip 1); stage 3's solve shows the revealed item and makes the closing item
        // active.
        {DragBy("stage-1", start, travel, 0.0f, 90), Wait(60), Moment("staged")},
        // The closing item: the focus face unlocked, the camera onto it, clip 3 on arrival; its end
        // makes the completion item active, saves the checkpoint and raises "End".
        {Tap("closing", start, 2), Wait(15), Look("focusing"), Wait(120), Moment("end")},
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
    // A continued run goes on after the checkpoint ("End").
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "end", folder, "temple-plaque", error);
}
} // namespace TemplePlaquePart

namespace TempleRoom
{
const Corner& PlaqueCorner()
{
    using namespace TemplePlaquePart;
    static const Corner corner{
        "TemplePlaque",
        "Temple.Plaque.Graph",
        "temple-plaque",
        {{"temple-plaque",
          "the Temple's plaque (tools/datagen/content/TemplePlaquePart.cpp on TempleRoom.h): the "
          "Temple_PlaquePuzzle graph's 11 objects on the room frame; its replay in temple-plaque.touches, "
          "temple-plaque.moments and temple-plaque-continue.touches",
          0}},
        &Game::Temple_PlaquePuzzleComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemSlider::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/Temple_PlaquePuzzle.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 2);
    return corner;
}
} // namespace TempleRoom
