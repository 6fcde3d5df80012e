// The Lab's ferrofluid corner (variants "lab-ferrofluid", "lab-ferrofluid-no-pool-script") on the Lab
// frame (tools/datagen/content/LabRoom.h): every object the Lab_FerroFluid graph looks up by name
// (its literal table) with what its chains reach, on one face before the main camera: the pool (two
// shape sets; the second's combination of positions 1 and 2 shows its solution), the fixed dial
// (left, active) and the placed dial (right, hidden and locked), five segments each with a pointer
// bar, the dial piece (a pickup, green) and its receiver (grey, active), and the hidden revealed item
// (a button, magenta). The graph's bad scene data: "--rename-object ferroFluidObject" (the pool named
// otherwise) and "lab-ferrofluid-no-pool-script" (the pool a plain button). The replay
// (lab-ferrofluid.touches, .moments and the -continue run from the placement's checkpoint): the fixed
// dial turned onto its segment, the piece taken, its prompt closed, its slot dragged onto the
// receiver ("dial-placed"), the placed dial turned ("pool-solved"), the revealed item tapped
// ("revealed-solved") and the fixed dial, active again, turned on ("dial-freed").
#include "Game/Camera/VisibilityController.h"
#include "Game/Graphs/Lab/Lab_FerroFluid.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFerroFluid.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/HudStripPart.h"
#include "tools/datagen/content/LabRoom.h"
#include "tools/datagen/content/Playthrough.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: the part files and the frame share one unity source.
namespace LabFerroFluidPart
{
using namespace LabRoom;
namespace
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/Lab_FerroFluid.literals.inc"
#undef GRAPH_LITERAL

enum Fault : int
{
    kPlain,
    kNoPoolScript, // the pool is a plain button: the pool's calls are skipped
};

// The corner's scripts, after the frame's and its graph, in the order of the corner's list.
enum Own : size_t
{
    kFerroFluid = kCornerScripts,
    kDial,
    kReceiver,
    kButton,
    kOwnCount
};

constexpr const char* kFaceName = "Lab.FerroFluid.Face";
constexpr const char* kAtlasNames[2] = {"Lab.FerroFluid.AtlasA", "Lab.FerroFluid.AtlasB"};
// The dials' segments: the fixed dial is turned onto the first, the placed one onto the second;
// together they show the second shape set's solution.
constexpr int kSegments = 5;
constexpr int kFixedDialSegment = 1, kPlacedDialSegment = 2;
constexpr int kSolution = 5;
constexpr Vector3f kDialSize{1.6f, 1.6f, 0.4f};
// The pointer bar on each dial, in the dial's scaled frame: up from the pivot.
constexpr Vector3f kPointerAt{0.0f, 0.3f, -0.7f};
constexpr Vector3f kPointerScale{0.12f, 0.45f, 0.4f};
constexpr float kPointerRgb[3] = {1.0f, 1.0f, 1.0f};
// The finger's distance from a dial's pivot while it turns it.
constexpr float kGrip = 0.6f;

// The pool's box, the dials' (each with its pointer bar), the piece's, the receiver's and the
// revealed item's; false when one cannot be made.
bool FerroFluidShapes(SmokeRoom::Content& out, int)
{
    GameObject* dials[2] = {Box(out, kFixedDialObject, {-4.0f, 1.6f, 0.0f}, kDialSize, {0.2f, 0.5f, 0.9f}, true),
                            Box(out, kPlacedDialObject, {4.0f, 1.6f, 0.0f}, kDialSize, {0.9f, 0.6f, 0.2f}, true)};
    const float pieceRgb[3] = {0.0f, 1.0f, 0.0f};
    if (dials[0] == nullptr || dials[1] == nullptr ||
        Box(out, kFerroFluidObject, {0.0f, 1.6f, 0.2f}, {3.0f, 1.6f, 0.2f}, {0.1f, 0.1f, 0.12f}, false) == nullptr ||
        Box(out, kDialPieceItem, {-4.0f, -2.0f, 0.0f}, {0.8f, 0.8f, 0.4f}, pieceRgb, true) == nullptr ||
        Box(out, kDialReceiverObject, {4.0f, -2.0f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.5f, 0.5f, 0.5f}, true) == nullptr ||
        Box(out, kRevealedObject, {0.0f, -2.0f, 0.0f}, {1.0f, 1.0f, 0.4f}, {1.0f, 0.0f, 1.0f}, true) == nullptr)
        return false;
    for (GameObject* dial : dials)
    {
        Transform* at = dial->QueryTransform();
        GameObject* pointer = Box(out, (std::string(dial->GetName()) + ".Pointer").c_str(), at->GetPosition(),
                                  kPointerScale, kPointerRgb, false);
        if (pointer == nullptr)
            return false;
        pointer->QueryTransform()->SetParent(at, Transform::kLocalPositionStays);
        pointer->QueryTransform()->SetLocalPosition(kPointerAt);
    }
    // The piece's icon model and its examine view; the pool's two atlases (readable, evenly grey).
    if (!HeldModel(out, kDialPieceItem, 0, pieceRgb))
        return false;
    for (const char* name : kAtlasNames)
    {
        Texture2D* atlas = HudStripPart::MakeFilledTexture(name, 128);
        if (atlas == nullptr)
            return false;
        out.assets.push_back(atlas);
    }
    return true;
}

// The pool: its first value from the fixed dial, its second from the placed one; its second set
// shows the solution for positions 1 and 2. Null on a failure.
Game::PuzzleItemFerroFluid* Pool(Room& room, GameObject& pool)
{
    auto* ferroFluid = room.Add<Game::PuzzleItemFerroFluid>(pool, kFerroFluid);
    Texture2D* atlases[2] = {room.Texture(kAtlasNames[0]), room.Texture(kAtlasNames[1])};
    if (ferroFluid == nullptr || !room.Ok())
        return nullptr;
    ferroFluid->shapeSets = Game::FerroFluidShapeSets::New(2);
    for (int i = 0; i < 2; ++i)
    {
        qv::Ref<Game::PuzzleItemFerroFluidShapeSet> set = qv::New<Game::PuzzleItemFerroFluidShapeSet>();
        set->atlas = qv::AsObject<TarvoEngine::Texture2D>(GetOrCreateScriptingWrapper(atlases[i]));
        ferroFluid->shapeSets->Data()[i] = set;
    }
    qv::Ref<Game::PuzzleItemFerroFluidCombination> rule = qv::New<Game::PuzzleItemFerroFluidCombination>();
    rule->positionA = kFixedDialSegment;
    rule->positionB = kPlacedDialSegment;
    rule->result = kSolution;
    ferroFluid->shapeSets->Data()[1]->combinations = Game::FerroFluidCombinations::New(1);
    ferroFluid->shapeSets->Data()[1]->combinations->Data()[0] = rule;
    ferroFluid->solutionPosition = kSolution;
    ferroFluid->noiseAmountX = 0.0f;
    ferroFluid->noiseAmountY = 0.0f;
    return ferroFluid;
}

bool FerroFluidBuild(Room& room, int fault)
{
    GameObject* pool = room.Object(kFerroFluidObject);
    if (pool == nullptr)
        return false;
    // The pool's hint waits for the placement.
    Game::PuzzleItem* poolItem = nullptr;
    if (fault == kNoPoolScript)
        poolItem = room.Item(kFerroFluidObject, kButton, 0);
    else
        poolItem = Pool(room, *pool);
    if (poolItem == nullptr || !room.Ok())
        return false;
    poolItem->SetState(0);
    poolItem->hints->Add(System::String::FromUtf8("LAB_FERROFLUID_HINT"));
    poolItem->hintAvailable = false;

    // The dials turn about the view axis in five segments; the placed one waits hidden and locked.
    for (const auto& [name, state] : {std::pair{kFixedDialObject, 2}, std::pair{kPlacedDialObject, 0}})
        if (auto* dial = room.Item<Game::PuzzleItemRotateSegments>(name, kDial, state))
            dial->segmentCount = kSegments;
    GameObject* placed = room.Object(kPlacedDialObject);
    GameObject* revealedObject = room.Object(kRevealedObject);
    if (!room.Ok())
        return false;
    auto* placedVisibility = room.Add<Game::VisibilityController>(*placed, kVisibility);

    // The piece, a pickup; its receiver, active.
    Game::InventoryItem* piece = room.Held(kDialPieceItem, 2, "ITEM_LAB_DIAL_PIECE");
    auto* receiver = room.Item<Game::PuzzleItemReceiveInventory>(kDialReceiverObject, kReceiver, 2);

    // The revealed item: a button, hidden and locked until the pool is solved.
    auto* revealed = room.Item<Game::PuzzleItemButton>(kRevealedObject, kButton, 0);
    auto* revealedVisibility = room.Add<Game::VisibilityController>(*revealedObject, kVisibility);
    if (!room.Ok())
        return false;
    placedVisibility->visible = false;
    placedVisibility->includeChildren = true; // its pointer too
    receiver->items->Add(piece);
    revealed->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
    revealed->pressDistance = 0.1f;
    revealedVisibility->visible = false;

    // The one face, the start face, with its view where the main camera stands.
    return room.Face(kFaceName, Vector3f(0.0f, 0.0f, 0.6f), Vector3f(0.0f, 0.0f, -kCameraDistance - 0.6f), false,
                     {kFerroFluidObject, kFixedDialObject, kPlacedDialObject, kDialPieceItem, kDialReceiverObject,
                      kRevealedObject},
                     Vector3f(12.0f, 7.0f, 0.4f)) != nullptr;
}

// The replay's short names for the corner's objects.
std::map<std::string, std::string> FerroFluidObjects(const Built&)
{
    return {{"piece", kDialPieceItem}, {"receiver", kDialReceiverObject}, {"revealed", kRevealedObject}};
}

// The replay's points on the dials: a dial's grip (right of its pivot, at the pointer's start) and
// the grip turned by a segment's share of a turn per segment, on the dial's face, where the dial stands.
std::map<std::string, Vector3f> FerroFluidPoints(const Built& built)
{
    const std::pair<const char*, std::pair<const char*, int>> grips[] = {
        {"fixed-grip", {kFixedDialObject, 0}},
        {"fixed-turned", {kFixedDialObject, -kFixedDialSegment}},
        {"fixed-turned-again", {kFixedDialObject, -kFixedDialSegment - 1}},
        {"placed-grip", {kPlacedDialObject, 0}},
        {"placed-turned", {kPlacedDialObject, -kPlacedDialSegment}},
    };
    std::map<std::string, Vector3f> points;
    for (const auto& [name, grip] : grips)
        if (GameObject* dial = FindShape(*built.shapes, grip.first))
        {
            const float a = 2.0f * 3.14159265f * float(grip.second) / float(kSegments);
            Transform& t = *dial->QueryTransform();
            points[name] = t.GetPosition() + RotateVectorByQuat(t.GetRotation(), Vector3f(kGrip * std::sin(a),
                                                                                          kGrip * std::cos(a), -0.2f));
        }
    return points;
}

// One of those points by name; false for a name that is none of them.
bool FerroFluidPoint(const Built& built, const std::string& name, Vector3f& at)
{
    const std::map<std::string, Vector3f> points = FerroFluidPoints(built);
    auto it = points.find(name);
    if (it == points.end())
        return false;
    at = it->second;
    return true;
}

// The replay's steps on the start face ("start"); none calls the graph's input.
std::vector<Playthrough::Step> FerroFluidSteps(const Built&)
{
    using namespace Playthrough;
    return {Drag("fixed-grip", "fixed-turned", "start", 24), Wait(60), Tap("piece", "start", 2), Wait(78),
            HudTap("prompt", 2), Wait(18), HudDrag("slot0", "receiver", "start", 22), Wait(20), Moment("dial-placed"),
            Wait(40), Drag("placed-grip", "placed-turned", "start", 36), Wait(150), Moment("pool-solved"),
            Tap("revealed", "start", 2), Wait(20), Moment("revealed-solved"),
            // Active again, the fixed dial turns on by a segment.
            Drag("fixed-turned", "fixed-turned-again", "start", 24), Wait(40), Moment("dial-freed")};
}

bool FerroFluidReplay(const Built& built, const std::string& folder, std::string& error)
{
    // On slot 0's campaign; the continued run goes on from the placement's checkpoint.
    return Playthrough::WriteCampaign(FerroFluidSteps(built),
                                      SceneOf(built, FerroFluidObjects(built), FerroFluidPoints(built)), 39,
                                      "dial-placed", folder, "lab-ferrofluid", error);
}
} // namespace
} // namespace LabFerroFluidPart

const LabRoom::Corner& LabRoom::FerroFluidCorner()
{
    using namespace LabFerroFluidPart;
    static const Corner corner{
        "LabFerroFluid",
        "Lab FerroFluid Graph",
        "lab-ferrofluid",
        {{"lab-ferrofluid",
          "the Lab ferrofluid corner (tools/datagen/content/LabFerroFluidPart.cpp on LabRoom.h): the "
          "Lab_FerroFluid graph's six objects on one face, the HUD's strip and prompt, the inventory and the save "
          "path's services; its replay in lab-ferrofluid.touches, lab-ferrofluid.moments and "
          "lab-ferrofluid-continue.touches",
          kPlain},
         {"lab-ferrofluid-no-pool-script", "lab-ferrofluid with the pool a plain button, without its pool script",
          kNoPoolScript}},
        &Game::Lab_FerroFluidComponent::s_Type,
        {&Game::PuzzleItemFerroFluid::s_Type, &Game::PuzzleItemRotateSegments::s_Type,
         &Game::PuzzleItemReceiveInventory::s_Type, &Game::PuzzleItemButton::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Lab/Lab_FerroFluid.literals.inc"
#undef GRAPH_LITERAL
        },
        2,
        {},
        &FerroFluidShapes,
        &FerroFluidBuild,
        &FerroFluidReplay,
        &FerroFluidObjects,
        &FerroFluidSteps,
        &FerroFluidPoint};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 4);
    return corner;
}
