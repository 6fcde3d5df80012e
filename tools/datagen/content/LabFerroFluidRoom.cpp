/*
 * Makes a playable puzzle room in two stages, then scripts the touches that solve it. BuildShapes
 * draws the boxes and grey textures into a content set. Build then finds them there by name, so it
 * must run second, and adds the scripts, the face, the HUD and the graph's host. The box table
 * feeds both stages and also gives the item centres that Build stores in its result.
 * WritePlaythrough reads those centres, the HUD points and the main camera from that result, so a
 * box moved in the table moves its touch too.
 */
#include "tools/datagen/content/LabFerroFluidRoom.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/Lab_FerroFluid.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFerroFluid.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/HudStripPart.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <map>

namespace LabFerroFluidRoom
{
namespace
{
// Each row of the included list becomes a string constant with a k before its id, which is where
// names such as kFerroFluidObject and kFixedDialObject come from. The macro is undefined right
// after, so that another list can be read with a different expansion.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/Lab_FerroFluid.literals.inc"
#undef GRAPH_LITERAL

// Shared by the main camera and the start face's view, so that the two keep the same distance.
constexpr float kCameraDistance = 10.0f;
constexpr const char* kFaceName = "Lab.FerroFluid.Face";
constexpr const char* kPieceName = "Lab.FerroFluid.Piece";
// AddItemModel is given only kPieceName, yet Build looks up the model and its two cameras under
// these three names. They have to stay equal to what that call makes from the prefix.
constexpr const char* kPieceModelName = "Lab.FerroFluid.PieceModel";
constexpr const char* kPieceIconCameraName = "Lab.FerroFluid.PieceIconCamera";
constexpr const char* kPieceExamineCameraName = "Lab.FerroFluid.PieceExamineCamera";
// Far to the side of the room, whose boxes stay within 5 units of the centre.
constexpr Vector3f kPieceModelAt{100.0f, 0.0f, 0.0f};
constexpr const char* kGreyName = "Lab.FerroFluid.Grey";
// The index is also the shape set's index: Build gives atlas i to set i.
constexpr const char* kAtlasNames[2] = {"Lab.FerroFluid.AtlasA", "Lab.FerroFluid.AtlasB"};
constexpr Vector3f kDialSize{1.6f, 1.6f, 0.4f};
// The pointer bar on each dial, in the dial's scaled frame: up from the pivot.
constexpr Vector3f kPointerAt{0.0f, 0.3f, -0.7f};
// Scaled by the dial (1.6, 1.6, 0.4), the bar is 0.192 wide, 0.72 high and 0.16 deep. Its centre
// lies 0.28 before the pivot, so it spans 0.20 to 0.36 and rests on the dial's front, which is at
// 0.20.
constexpr Vector3f kPointerScale{0.12f, 0.45f, 0.4f};
constexpr float kPointerRgb[3] = {1.0f, 1.0f, 1.0f};
// The finger's distance from a dial's pivot while it turns it.
constexpr float kGrip = 0.6f;
// The second shape set's rule: positions 1 and 2 together show the solution.
constexpr int kSolution = 5;

// One drawn box of the room, the source of both its shape and its touch point.
struct Box
{
    // The key by which Build and CentreOf find the box again; it must be unique in the table.
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    // Whether a touch can hit the box. The pool has none, since it is worked through the dials.
    bool collider;
    // Adds a child box named after this one with ".Pointer" appended.
    bool pointer;
};
// Found by name, so the order of rows is free. Each box has to stay within the face's 12 by 7 area
// and before its collider, whose front is at z 0.4; the pool reaches furthest back, to 0.3.
const Box kBoxes[] = {
    {kFerroFluidObject, {0.0f, 1.6f, 0.2f}, {3.0f, 1.6f, 0.2f}, {0.1f, 0.1f, 0.12f}, false, false},
    {kFixedDialObject, {-4.0f, 1.6f, 0.0f}, kDialSize, {0.2f, 0.5f, 0.9f}, true, true},
    {kPlacedDialObject, {4.0f, 1.6f, 0.0f}, kDialSize, {0.9f, 0.6f, 0.2f}, true, true},
    {kDialPieceItem, {-4.0f, -2.0f, 0.0f}, {0.8f, 0.8f, 0.4f}, {0.0f, 1.0f, 0.0f}, true, false},
    {kDialReceiverObject, {4.0f, -2.0f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.5f, 0.5f, 0.5f}, true, false},
    {kRevealedObject, {0.0f, -2.0f, 0.0f}, {1.0f, 1.0f, 0.4f}, {1.0f, 0.0f, 1.0f}, true, false},
};

// Takes the first texture with this name and passes over assets of other types. A miss gives null
// without telling the room builder, so callers check the result themselves instead of relying on
// room.Ok().
Texture2D* FindTexture(const SmokeRoom::Content& shapes, const char* name)
{
    for (Object* o : shapes.assets)
        if (auto* t = dynamic_cast<Texture2D*>(o); t != nullptr && std::string(t->GetName()) == name)
            return t;
    return nullptr;
}

// A name that is not in the table gives a default vector and no error, so pass only names that
// kBoxes holds.
Vector3f CentreOf(const char* name)
{
    for (const Box& b : kBoxes)
        if (std::string(b.name) == name)
            return b.at;
    return {};
}
} // namespace

// The position in this list is the script's number: room.Add(object, kDial) means the entry at
// kDial. Keep the order equal to the Script enum's.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::Face::s_Type,
        &Game::FaceView::s_Type,
        &Game::CameraLimitsFixed::s_Type,
        &Game::CameraController::s_Type,
        &Game::PuzzleItemFerroFluid::s_Type,
        &Game::PuzzleItemRotateSegments::s_Type,
        &Game::PuzzleItemReceiveInventory::s_Type,
        &Game::VisibilityController::s_Type,
        &Game::InventoryItem::s_Type,
        &Game::InventoryItemPickup::s_Type,
        &Game::PuzzleItemButton::s_Type,
        &Game::InventoryManager::s_Type,
        &Game::Lab_FerroFluidComponent::s_Type,
        &Game::GraphStateSaver::s_Type,
        &Game::WidgetEventCamera::s_Type,
        &Game::WidgetPanel::s_Type,
        &Game::TextureWidget::s_Type,
        &Game::HUDFlash::s_Type,
        &Game::InventorySlot::s_Type,
        &Game::InventoryViewer::s_Type,
        &Game::HUDButton::s_Type,
        &Game::LabelWidget::s_Type,
        &Game::ItemPrompt::s_Type,
        &Game::HUD::s_Type,
        &Game::InventoryItemRenderer::s_Type,
    };
    // This checks the enum's count only. A new script needs an enum value, a list entry at the
    // same position and a new number here.
    static_assert(kScriptCount == 29);
    return classes;
}

// Stops at the first object that cannot be made and returns false; what was added before then
// stays in out. The second parameter is not used.
bool BuildShapes(SmokeRoom::Content& out, bool)
{
    for (const Box& b : kBoxes)
    {
        GameObject* go = SmokeRoom::AddUnlitBox(out, b.name, b.at, b.size, b.rgb, b.collider);
        if (go == nullptr)
            return false;
        if (!b.pointer)
            continue;
        // Made without a collider, so a touch on the bar is left to the dial behind it.
        GameObject* pointer = SmokeRoom::AddUnlitBox(out, (std::string(b.name) + ".Pointer").c_str(), b.at,
                                                     kPointerScale, kPointerRgb, false);
        if (pointer == nullptr)
            return false;
        // The bar was made at the dial's room position, and that number is kept as its local
        // position here. The next call must follow, or the dial's offset would count twice.
        pointer->QueryTransform()->SetParent(go->QueryTransform(), Transform::kLocalPositionStays);
        pointer->QueryTransform()->SetLocalPosition(kPointerAt);
    }
    // The piece's icon model and its examine view.
    const float green[3] = {0.0f, 1.0f, 0.0f};
    if (!HudStripPart::AddItemModel(out, kPieceName, kPieceModelAt, {0.8f, 0.8f, 0.4f}, green, kModelLayer, kIconLayer))
        return false;
    // The pool's two atlases (readable, evenly grey) and the HUD's grey.
    for (const char* name : kAtlasNames)
    {
        // The name given here is what FindTexture later compares, and the null check keeps a
        // failed texture out of the assets.
        Texture2D* atlas = HudStripPart::MakeFilledTexture(name, 128);
        if (atlas == nullptr)
            return false;
        out.assets.push_back(atlas);
    }
    Texture2D* grey = HudStripPart::MakeFilledTexture(kGreyName, 160);
    if (grey == nullptr)
        return false;
    out.assets.push_back(grey);
    return true;
}

// The builder gathers failures, so results of room.Add and room.Shape are used only after a null
// check or a room.Ok() that covers them. Keep those checks before the first use when adding
// objects. On failure the sink may already hold part of the room.
bool Build(TouchRoomSink& sink, const SmokeRoom::Content& shapes, Fault fault, Built& built, std::string& error)
{
    TouchRoomBuilder room(sink, shapes, error);
    GameObject& mainCamera = room.MainCamera("Lab.FerroFluid.Camera", ColorRGBAf(0.06f, 0.08f, 0.1f, 1.0f),
                                             Vector3f(0.0f, 0.0f, -kCameraDistance));
    // Bit 0 alone, so this camera draws layer 0 and leaves out the HUD (5), the piece's model (9)
    // and its icon layer (10).
    mainCamera.QueryComponent<Camera>()->SetCullingMask(1u);
    built.mainCamera = &mainCamera;
    room.Add(mainCamera, kTouchReceiver);
    // Moves that settle within a second.
    if (auto* rig = room.Add<Game::CameraController>(mainCamera, kCameraController); rig != nullptr)
    {
        rig->moveRate = 8.0f;
        rig->startRate = 8.0f;
    }
    // Filled in by AddControls and set up only at the end, once the start face exists.
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    room.Add(controls, kInventory);
    if (!room.Ok())
        return false;

    // The one face, the start face, with its view where the main camera stands.
    GameObject& faceObject = CreateGameObject(kFaceName, {"Transform", "BoxCollider"});
    sink.place(faceObject, Vector3f(0.0f, 0.0f, 0.6f));
    // The collider lies behind the boxes, its front at z 0.6 - 0.2 = 0.4, so a ray from the camera
    // meets a box before it meets the face.
    faceObject.QueryComponent<BoxCollider>()->SetSize(Vector3f(12.0f, 7.0f, 0.4f));
    sink.addComponent(faceObject.QueryComponent<BoxCollider>());
    GameObject& view = CreateGameObject("Lab.FerroFluid.Face.View", {"Transform", "Camera"});
    view.QueryTransform()->SetParent(faceObject.QueryTransform(), Transform::kLocalPositionStays);
    sink.place(view, Vector3f(0.0f, 0.0f, -kCameraDistance));
    Camera* viewCamera = view.QueryComponent<Camera>();
    // Disabled, it draws nothing and only marks the viewpoint for the face.
    viewCamera->SetEnabled(false);
    viewCamera->SetCullingMask(1u);
    sink.addComponent(viewCamera);
    room.Add(view, kFaceView);
    room.Add(view, kLimits);
    auto* face = room.Add<Game::Face>(faceObject, kFace);
    if (!room.Ok())
        return false;
    face->Locked = false;

    // These lookups are checked together by the room.Ok() below, before any of the pointers is
    // used.
    GameObject* pool = room.Shape(kFerroFluidObject);
    GameObject* fixed = room.Shape(kFixedDialObject);
    GameObject* placed = room.Shape(kPlacedDialObject);
    GameObject* pieceObject = room.Shape(kDialPieceItem);
    GameObject* receiverObject = room.Shape(kDialReceiverObject);
    GameObject* revealedObject = room.Shape(kRevealedObject);
    Texture2D* grey = FindTexture(shapes, kGreyName);
    if (!room.Ok())
        return false;
    if (grey == nullptr)
        return room.Fail("the HUD's grey texture was not made");

    // The pool: its first value from the fixed dial, its second from the placed one; its second
    // set shows the solution for positions 1 and 2. Its hint waits for the placement.
    Game::PuzzleItem* poolItem = nullptr;
    // Both branches end in poolItem, a pointer to the shared base type, so the state and hint
    // below are set up the same way with or without the pool's own script.
    if (fault == Fault::NoPoolScript)
    {
        room.Add(*pool, kTouchReceiver);
        poolItem = room.Add<Game::PuzzleItemButton>(*pool, kButton);
    }
    else
    {
        auto* ferroFluid = room.Add<Game::PuzzleItemFerroFluid>(*pool, kFerroFluid);
        if (ferroFluid != nullptr)
        {
            // The new array's two slots are filled by the loop; a missing atlas ends Build before
            // the second rule is set.
            ferroFluid->shapeSets = Game::FerroFluidShapeSets::New(2);
            for (int i = 0; i < 2; ++i)
            {
                Texture2D* atlas = FindTexture(shapes, kAtlasNames[i]);
                if (atlas == nullptr)
                    return room.Fail("the pool's atlases were not made");
                qv::Ref<Game::PuzzleItemFerroFluidShapeSet> set = qv::New<Game::PuzzleItemFerroFluidShapeSet>();
                set->atlas = qv::AsObject<TarvoEngine::Texture2D>(GetOrCreateScriptingWrapper(atlas));
                ferroFluid->shapeSets->Data()[i] = set;
            }
            // Reads as: first value 1 and second value 2 give result 5. That equals
            // solutionPosition below, so turning the fixed dial to 1 and the placed dial to 2
            // shows the solution.
            qv::Ref<Game::PuzzleItemFerroFluidCombination> rule = qv::New<Game::PuzzleItemFerroFluidCombination>();
            rule->positionA = kFixedDialSegment;
            rule->positionB = kPlacedDialSegment;
            rule->result = kSolution;
            // Only the second set, index 1, gets the rule; the first keeps the combinations it was
            // constructed with.
            ferroFluid->shapeSets->Data()[1]->combinations = Game::FerroFluidCombinations::New(1);
            ferroFluid->shapeSets->Data()[1]->combinations->Data()[0] = rule;
            ferroFluid->solutionPosition = kSolution;
            ferroFluid->noiseAmountX = 0.0f;
            ferroFluid->noiseAmountY = 0.0f;
        }
        // May be null if the script could not be added; the room.Ok() that follows catches it
        // before poolItem is used.
        poolItem = ferroFluid;
    }
    if (!room.Ok())
        return false;
    poolItem->SetState(0);
    poolItem->hints->Add(System::String::FromUtf8("LAB_FERROFLUID_HINT"));
    poolItem->hintAvailable = false;

    // The dials turn about the view axis in five segments; the placed one waits hidden and locked.
    for (GameObject* dialObject : {fixed, placed})
    {
        room.Add(*dialObject, kTouchReceiver);
        auto* dial = room.Add<Game::PuzzleItemRotateSegments>(*dialObject, kDial);
        if (dial == nullptr)
            return false;
        dial->segmentCount = kSegments;
        // State 2 is the active one and 0 the locked one, so only the fixed dial can be turned at
        // the start.
        dial->SetState(dialObject == fixed ? 2 : 0);
    }
    // Used only after the later room.Ok(), as are the pickup, the piece, the renderer, the
    // receiver and the revealed item's scripts.
    auto* placedVisibility = room.Add<Game::VisibilityController>(*placed, kVisibility);

    // The piece, a pickup; its receiver, active.
    room.Add(*pieceObject, kTouchReceiver);
    auto* pickup = room.Add<Game::InventoryItemPickup>(*pieceObject, kPickup);
    auto* piece = room.Add<Game::InventoryItem>(*pieceObject, kItem);
    room.Add(*pieceObject, kVisibility);
    GameObject* pieceModel = room.Shape(kPieceModelName);
    GameObject* pieceIcon = room.Shape(kPieceIconCameraName);
    GameObject* pieceExamine = room.Shape(kPieceExamineCameraName);
    if (!room.Ok())
        return false;
    room.Add(*pieceExamine, kTouchReceiver);
    room.Add(*pieceExamine, kCameraController);
    room.Add(*pieceExamine, kLimits);
    auto* renderer = room.Add<Game::InventoryItemRenderer>(*pieceModel, kItemRenderer);
    room.Add(*receiverObject, kTouchReceiver);
    auto* receiver = room.Add<Game::PuzzleItemReceiveInventory>(*receiverObject, kReceiver);

    // The revealed item: a button, hidden and locked until the pool is solved.
    room.Add(*revealedObject, kTouchReceiver);
    auto* revealed = room.Add<Game::PuzzleItemButton>(*revealedObject, kButton);
    auto* revealedVisibility = room.Add<Game::VisibilityController>(*revealedObject, kVisibility);
    if (!room.Ok())
        return false;
    placedVisibility->visible = false;
    placedVisibility->includeChildren = true; // its pointer too
    pickup->SetState(2);
    renderer->IconCamera =
        qv::AsObject<TarvoEngine::Camera>(GetOrCreateScriptingWrapper(pieceIcon->QueryComponent<Camera>()));
    piece->Renderer = renderer;
    piece->DisplayNameKey = System::String::FromUtf8("ITEM_LAB_DIAL_PIECE");
    // Links the receiver to this very piece, so that dragging its slot there is what places the
    // dial.
    receiver->items->Add(piece);
    receiver->SetState(2);
    // The press goes along z, away from the camera, by 0.1.
    revealed->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
    revealed->pressDistance = 0.1f;
    revealed->SetState(0);
    revealedVisibility->visible = false;
    // The face lists the hidden items as well, so they already belong to it when they are
    // revealed.
    for (GameObject* item : {pool, fixed, placed, pieceObject, receiverObject, revealedObject})
        face->Items->Add(ManagedTransform(*item));

    HudStripPart::Built hud;
    // The HUD part adds its scripts through this room's Add, so its failures land in the same
    // error state. The script numbers are passed by position and must keep their order.
    if (!HudStripPart::Build(
            {sink.place, sink.addComponent, [&](GameObject& go, size_t i) { return room.Add(go, i); }},
            {kEventCamera, kPanel, kTexture, kFlash, kSlot, kViewer, kHudButton, kLabel, kPrompt, kHud},
            "Lab.FerroFluid", grey, {kScreenWidth, kScreenHeight, kHudLayer, 2}, hud))
        return false;
    built.slotCentre = hud.slotCentre;
    built.promptCentre = hud.promptCentre;

    // The graph's host, whose saver keeps the graph's exposed fields with the level.
    GameObject& host = CreateGameObject("Lab FerroFluid Graph", {"Transform"});
    sink.place(host, Vector3f(0.0f, 0.0f, 0.0f));
    room.Add(host, kGraph);
    room.Add(host, kGraphSaver);
    if (!room.Ok())
        return false;

    controller->startFace = face;
    controller->levelName = System::String::FromUtf8(kLevelName);
    controller->faceLayerMask = 1;
    controller->examineLayerMask = 1;
    // Copied from the box table, not from the objects, for WritePlaythrough to aim at.
    built.fixedDial = CentreOf(kFixedDialObject);
    built.placedDial = CentreOf(kPlacedDialObject);
    built.piece = CentreOf(kDialPieceItem);
    built.receiver = CentreOf(kDialReceiverObject);
    built.revealed = CentreOf(kRevealedObject);
    return true;
}

// Needs a Built filled by a successful Build, with the main camera still alive, because the face
// camera is read from it.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    // A dial's grip (right of its pivot, at the pointer's start) and the grip turned by a segment's
    // share of a turn per segment, on the dial's face.
    auto turned = [](Vector3f pivot, int segments)
    {
        // Segment 0 is straight up from the pivot and negative counts go to the left as the camera
        // sees it. One segment is 72 degrees: for the fixed dial at (-4, 1.6), -1 gives about
        // (-4.57, 1.79). For the placed dial at (4, 1.6), -2 gives about (3.65, 1.11). The z of
        // -0.2 is the dial's front.
        const float a = 2.0f * 3.14159265f * float(segments) / float(kSegments);
        return pivot + Vector3f(kGrip * std::sin(a), kGrip * std::cos(a), -0.2f);
    };
    // The names the steps below use; a step with a name missing here finds no point.
    const std::map<std::string, Vector3f> points = {
        {"fixed-grip", turned(built.fixedDial, 0)},
        {"fixed-turned", turned(built.fixedDial, -kFixedDialSegment)},
        {"fixed-turned-again", turned(built.fixedDial, -kFixedDialSegment - 1)},
        {"placed-grip", turned(built.placedDial, 0)},
        {"placed-turned", turned(built.placedDial, -kPlacedDialSegment)},
        {"piece", built.piece},
        {"receiver", built.receiver},
        {"revealed", built.revealed},
    };
    Scene scene;
    scene.width = float(kScreenWidth);
    scene.height = float(kScreenHeight);
    scene.ticksPerFrame = kDefaultTicksPerFrame;
    // Returns false for an unknown name and leaves centre as it was. The lambdas hold references
    // to this function's locals, so scene must not outlive the call.
    scene.colliderCentre = [&](const std::string& name, Vector3f& centre)
    {
        auto it = points.find(name);
        if (it != points.end())
            centre = it->second;
        return it != points.end();
    };
    // Only the name "face" is known, and it is always seen through the main camera, since the room
    // has a single face.
    scene.faceCamera = [&](const std::string& face, FixedCamera& camera)
    { return face == "face" && FixedCameraOf(built.mainCamera, camera); };
    scene.hudPoint = [&](const std::string& name, Point& at)
    {
        // The HUD's places count pixels from the bottom; the replay's rows from the top.
        const Vector3f* hud = name == "prompt" ? &built.promptCentre : name == "slot" ? &built.slotCentre : nullptr;
        // Flips the row: with a height of 360, a place 40 pixels above the bottom becomes row 320.
        if (hud != nullptr)
            at = {hud->x, float(kScreenHeight) - hud->y};
        return hud != nullptr;
    };
    // Ends on the moment "dial-placed". WriteCampaign below is given the same text as the point to
    // continue from, so the two must change together.
    const std::vector<Step> before = {Drag("fixed-grip", "fixed-turned", "face", 24),
                                      Wait(60),
                                      Tap("piece", "face", 2),
                                      Wait(78),
                                      HudTap("prompt", 2),
                                      Wait(18),
                                      HudDrag("slot", "receiver", "face", 22),
                                      Wait(20),
                                      Moment("dial-placed")};
    // The placed dial is turned only here because it stays hidden and locked until the piece is in
    // the receiver. The last drag starts at "fixed-turned", where the first drag left the fixed
    // dial's pointer, and ends one segment further.
    const std::vector<Step> after = {
        Wait(40), Drag("placed-grip", "placed-turned", "face", 36), Wait(150), Moment("pool-solved"),
        Tap("revealed", "face", 2), Wait(20), Moment("revealed-solved"),
        // Active again, the fixed dial turns on by a segment.
        Drag("fixed-turned", "fixed-turned-again", "face", 24), Wait(40), Moment("dial-freed")};
    // The full run is one list, so the continued run repeats the very steps that follow the
    // checkpoint.
    std::vector<Step> all = before;
    all.insert(all.end(), after.begin(), after.end());
    // On slot 0's campaign; the continued run goes on from the placement's checkpoint.
    return WriteCampaign(all, scene, 39, "dial-placed", folder, "lab-ferrofluid", error);
}
} // namespace LabFerroFluidRoom
