#include "tools/datagen/content/LabCabinetRoom.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/LAB_Cabinet.graph.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Scripts/Lab/LabItemSlots.h"
#include "Game/Scripts/Lab/LabMachinery.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"
#include "Game/Scripts/PuzzleItems/ReturnSliderItem.h"
#include "Game/Scripts/Saving/LayerSaver.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/PlayerCheck/GraphInputCheck.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/HudStripPart.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

namespace LabCabinetRoom
{
namespace
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LAB_Cabinet.literals.inc"
#undef GRAPH_LITERAL

struct Literal
{
    const char* id;
    const char* text;
    const char* role;
};
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role},
const Literal kLiterals[] = {
#include "Game/Graphs/Lab/LAB_Cabinet.literals.inc"
};
#undef GRAPH_LITERAL

constexpr float kCameraDistance = 10.0f;
constexpr Vector3f kItemSize{0.8f, 0.8f, 0.5f};
constexpr Vector3f kSmallSize{0.5f, 0.5f, 0.3f};
constexpr float kItemRgb[3] = {0.6f, 0.6f, 0.65f};
constexpr float kSceneryRgb[3] = {0.35f, 0.4f, 0.45f};
// The float the glow switches set (their default property).
constexpr const char* kSwitchedProperty = "_Glow";
constexpr const char* kFaceName = "Lab.Cabinet.Face";
// An item no receiver of the cabinet wants.
constexpr const char* kWrongItemObject = "Lab.Cabinet.WrongItem";
constexpr const char* kGreyName = "Lab.Cabinet.Grey";
// The inventory items with icon models, each with its model's colour; the models stand apart, out
// of sight. The carrier's model is the piece display.
struct Held
{
    const char* name;
    float rgb[3];
};
const Held kHeld[] = {{kWrongItemObject, {0.9f, 0.1f, 0.1f}},
                      {kReceiver1ItemObject, {0.1f, 0.9f, 0.1f}},
                      {kReceiver2ItemObject, {0.9f, 0.9f, 0.1f}},
                      {kReceiver3ItemObject, {0.1f, 0.9f, 0.9f}},
                      {kPieceCarrierObject, {0.9f, 0.5f, 0.1f}}};
constexpr Vector3f kModelsAt{100.0f, 0.0f, 0.0f};
constexpr float kModelsApart = 10.0f;
// The display's three pieces, each beside the model until the slots place it.
constexpr float kPieceRgb[3][3] = {{1.0f, 0.3f, 0.3f}, {0.3f, 1.0f, 0.3f}, {0.3f, 0.3f, 1.0f}};
// Each mirror: a pivot above it, its mirror point and normal, the laser's source and its targets (the
// first emitter's one on the target layer, where the beam a 17.5-degree turn from home sends it).
constexpr Vector3f kEmitterSourceFrom{-2.0f, 0.0f, -2.0f};
constexpr Vector3f kEmitterTargetFrom{2.95f, 0.0f, -0.52f};
// The swipe that turns it there: 15 pixels a degree (the mirror's drag gain of 4 at 60 frames a
// second).
constexpr float kEmitterSwipe = 270.0f;
constexpr float kSliderLength = 1.2f;

// The objects the player touches, in rows across the view: name, place.
struct Place
{
    const char* name;
    Vector3f at;
};
const Place kTouched[] = {
    {kReceiver1Object, {-7.0f, 4.2f, 0.0f}},      {kReceiver1ItemObject, {-5.5f, 4.2f, 0.0f}},
    {kWrongItemObject, {-2.5f, 4.2f, 0.0f}},      {kAngleDialObject, {-0.5f, 4.2f, 0.0f}},
    {kReturnSliderObject, {1.5f, 4.2f, 0.0f}},    {kCabObj03Object, {5.0f, 4.2f, 0.0f}},
    {kCabObj12Object, {-7.0f, 2.6f, 0.0f}},       {kCabObj13Object, {-5.5f, 2.6f, 0.0f}},
    {kCabObj17Object, {-4.0f, 2.6f, 0.0f}},       {kCabObj18Object, {-2.5f, 2.6f, 0.0f}},
    {kReceiver3ItemObject, {-1.0f, 2.6f, 0.0f}},  {kReceiver3Object, {0.5f, 2.6f, 0.0f}},
    {kCabObj26Object, {2.0f, 2.6f, 0.0f}},        {kCabObj27Object, {3.5f, 2.6f, 0.0f}},
    {kCabObj29Object, {5.0f, 2.6f, 0.0f}},        {kReceiver2ItemObject, {-7.0f, 1.0f, 0.0f}},
    {kReceiver2Object, {-5.5f, 1.0f, 0.0f}},      {kPiece1Object, {-4.0f, 1.0f, 0.0f}},
    {kPiece2Object, {-2.5f, 1.0f, 0.0f}},         {kPiece3Object, {-1.0f, 1.0f, 0.0f}},
    {kReceiver4Object, {0.5f, 1.0f, 0.0f}},       {kCabObj51Object, {2.0f, 1.0f, 0.0f}},
    {kCabObj37Object, {5.0f, 1.0f, 0.0f}},        {kLaserEmitter1Object, {3.5f, -2.4f, 0.0f}},
    {kLaserEmitter2Object, {-6.0f, -2.4f, 0.0f}},
};
// The faces the graph moves the camera to or locks and unlocks; each looks from the main camera's
// place (the first emitter's face, cabObj37, from before its mirror).
const char* const kGraphFaces[] = {kCabObj10Object, kCabObj11Object, kCabObj16Object, kCabObj22Object, kCabObj37Object,
                                   kCabObj52Object, kCabObj55Object, kCabObj56Object, kCabObj57Object, kCabObj58Object};
// The clip targets, each with its clip (the eighth clip is its target's own name).
const std::pair<const char*, const char*> kClips[] = {
    {kHatchObject, kClipHatch},         {kCabObj14Object, kClip3},  {kCabObj15Object, kClip4},
    {kCabObj19Object, kClip5},          {kCabObj23Object, kClip6},  {kCabObj24Object, kClip7},
    {kCabObj25Object, kCabObj25Object}, {kCabObj09Object, kClip9},  {kCabObj35Object, kClip10},
    {kCabObj50Object, kClip11},         {kCabObj54Object, kClip12}, {kCabObj59Object, kClip13},
    {kCabObj65Object, kClip14},         {kCabObj66Object, kClip14},
};
// Items the player taps: solved by a press.
const char* const kButtons[] = {kCabObj03Object, kCabObj12Object, kCabObj13Object, kCabObj17Object, kCabObj18Object,
                                kCabObj26Object, kCabObj27Object, kCabObj29Object, kCabObj51Object};
// Items the graph makes active (or locks) that nothing hears; and the two that only take hints.
const char* const kOtherItems[] = {kCabObj20Object, kCabObj21Object, kCabObj28Object, kCabObj32Object, kCabObj61Object,
                                   kCabObj68Object, kCabObj69Object, kCabObj70Object, kCabObj71Object};
const char* const kHintItems[] = {kCabObj53Object, kCabObj62Object};
// The placed pieces' objects: shown (start hidden) and hidden by the fourth receiver's lanes.
const char* const kLaneShown[] = {kCabObj44Object, kCabObj46Object, kCabObj48Object};
const char* const kLaneHidden[] = {kCabObj45Object, kCabObj47Object, kCabObj49Object};

bool IsObjectLiteral(const Literal& l)
{
    return std::strcmp(l.role, "object") == 0;
}

// Where every object of the table stands: the touched ones in their rows, the rest in rows of small
// boxes behind them; the piece display is the carrier's icon model, out of sight.
std::map<std::string, Vector3f> Layout()
{
    std::map<std::string, Vector3f> at;
    for (const Place& p : kTouched)
        at[p.name] = p.at;
    int slot = 0;
    for (const Literal& l : kLiterals)
    {
        if (!IsObjectLiteral(l) || at.count(l.text) != 0 || std::strcmp(l.text, kPieceDisplayObject) == 0)
            continue;
        at[l.text] = Vector3f(-9.0f + float(slot % 19), -0.4f - 1.3f * float(slot / 19), 1.0f);
        ++slot;
    }
    return at;
}

bool IsTouched(const std::string& name)
{
    for (const Place& p : kTouched)
        if (name == p.name)
            return true;
    return false;
}

AnimationClip* FindClip(const SmokeRoom::Content& shapes, const char* name)
{
    for (Object* o : shapes.assets)
        if (auto* clip = dynamic_cast<AnimationClip*>(o); clip != nullptr && std::string(clip->GetName()) == name)
            return clip;
    return nullptr;
}

template <class T> T* FindAsset(const SmokeRoom::Content& shapes, const char* name)
{
    for (Object* o : shapes.assets)
        if (auto* t = dynamic_cast<T*>(o); t != nullptr && std::string(t->GetName()) == name)
            return t;
    return nullptr;
}

template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

std::string DisplayPart(const char* part)
{
    return std::string(kPieceDisplayObject) + "." + part;
}

std::string EmitterPart(const char* emitter, const char* part)
{
    return std::string(emitter) + "." + part;
}

// Whether one of the object's scripts is of that class.
bool HasScript(GameObject& go, const qv::TypeInfo& type)
{
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        if (auto* b = dynamic_cast<GameBehaviour*>(&go.GetComponentAtIndex(i)))
            if (ScriptingObjectPtr instance = b->GetInstance();
                instance != nullptr && qv::IsInstanceOf(instance, &type))
                return true;
    return false;
}
} // namespace

const char* SwingingLayerName()
{
    return kLayerSwinging;
}

const char* RestingLayerName()
{
    return kLayerResting;
}

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::InventoryManager::s_Type,
        &Game::PuzzleItemReceiveInventory::s_Type,
        &Game::InventoryItem::s_Type,
        &Game::InventoryItemPickup::s_Type,
        &Game::InventoryCollectionPickup::s_Type,
        &Game::PuzzleItemButton::s_Type,
        &Game::VisibilityController::s_Type,
        &Game::ReturnSliderItem::s_Type,
        &Game::PuzzleItemRotateBetweenPoints::s_Type,
        &Game::PuzzleItemLaserMirror::s_Type,
        &Game::LabCogTrain::s_Type,
        &Game::LabItemSlots::s_Type,
        &Game::LabMaterialFloatSwitch::s_Type,
        &Game::LayerSaver::s_Type,
        &Game::Face::s_Type,
        &Game::FaceView::s_Type,
        &Game::CameraLimitsFixed::s_Type,
        &Game::CameraController::s_Type,
        &Game::LAB_CabinetComponent::s_Type,
        &Game::GraphStateSaver::s_Type,
        &PlayerCheck::GraphInputCheck::s_Type,
        &Game::AnimationSaver::s_Type,
        &Game::InventoryDroppedOnReceiverEvent::s_Type,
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
    static_assert(kScriptCount == 38);
    return classes;
}

bool BuildShapes(SmokeRoom::Content& out, bool)
{
    const std::map<std::string, Vector3f> layout = Layout();
    for (const auto& [name, at] : layout)
    {
        const bool touched = IsTouched(name);
        // The glow switches' boxes glow by the property the switches set.
        const bool glows = name == kGlowSwitch1Object || name == kGlowSwitch2Object;
        if ((glows ? SmokeRoom::AddGlowBox(out, name.c_str(), at, touched ? kItemSize : kSmallSize,
                                           touched ? kItemRgb : kSceneryRgb, kSwitchedProperty)
                   : SmokeRoom::AddUnlitBox(out, name.c_str(), at, touched ? kItemSize : kSmallSize,
                                            touched ? kItemRgb : kSceneryRgb, touched)) == nullptr)
            return false;
    }
    // Each clip lifts its target half a unit and sets it back; two targets share the fourteenth.
    for (const auto& [target, name] : kClips)
    {
        if (FindClip(out, name) != nullptr)
            continue;
        auto* clip = static_cast<AnimationClip*>(
            Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (clip == nullptr)
            return false;
        clip->ResetDefaults();
        clip->SetName(name);
        clip->m_Legacy = true;
        clip->m_WrapMode = 1; // once
        Vector3Curve lift;
        const Vector3f from = layout.at(target);
        lift.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, from));
        lift.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(kClipSeconds / 2.0f, from + Vector3f(0.0f, 0.5f, 0.0f)));
        lift.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(kClipSeconds, from));
        clip->m_PositionCurves.push_back(lift);
        out.assets.push_back(clip);
    }
    auto point = [&](const std::string& name, Transform* parent, Vector3f at, bool camera) -> GameObject&
    {
        GameObject& go = camera ? CreateGameObject(name.c_str(), {"Transform", "Camera"})
                                : CreateGameObject(name.c_str(), {"Transform"});
        if (parent != nullptr)
            go.QueryTransform()->SetParent(parent, Transform::kLocalPositionStays);
        go.QueryTransform()->SetPosition(at);
        out.scene.insert(out.scene.end(), {&go, go.QueryTransform()});
        if (camera)
        {
            go.QueryComponent<Camera>()->SetEnabled(false);
            out.scene.push_back(go.QueryComponent<Camera>());
        }
        return go;
    };
    // Each emitter on a pivot, with its mirror and normal points, its laser's source, its targets (two
    // for the second, which the graph aims at its second), its view along the beam and the beam.
    const float targetRgb[3] = {1.0f, 0.2f, 0.2f};
    for (const char* emitter : {kLaserEmitter1Object, kLaserEmitter2Object})
    {
        GameObject* mirror = FindShape(out, emitter);
        if (mirror == nullptr)
            return false;
        const Vector3f at = layout.at(emitter);
        GameObject& pivot = point(EmitterPart(emitter, "Pivot"), nullptr, at, false);
        mirror->QueryTransform()->SetParent(pivot.QueryTransform(), Transform::kLocalPositionStays);
        mirror->QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
        point(EmitterPart(emitter, "MirrorPoint"), mirror->QueryTransform(), at, false);
        point(EmitterPart(emitter, "NormalPoint"), mirror->QueryTransform(), at + Vector3f(0.0f, 0.0f, -1.0f), false);
        point(EmitterPart(emitter, "Source"), nullptr, at + kEmitterSourceFrom, false);
        point(EmitterPart(emitter, "View"), nullptr, at, true);
        // The beam, laid along its transform's x by the mirror and drawn while the laser is on.
        const float beamRgb[3] = {1.0f, 0.1f, 0.1f};
        GameObject* beam = SmokeRoom::AddUnlitBox(out, EmitterPart(emitter, "Beam").c_str(), at,
                                                  Vector3f(1.0f, 0.05f, 0.05f), beamRgb, false);
        if (beam == nullptr)
            return false;
        GameObject* target =
            SmokeRoom::AddUnlitBox(out, EmitterPart(emitter, "Target0").c_str(), at + kEmitterTargetFrom,
                                   Vector3f(0.4f, 1.5f, 1.5f), targetRgb, true);
        if (target == nullptr)
            return false;
        target->SetLayer(kLaserTargetLayer);
        if (std::strcmp(emitter, kLaserEmitter2Object) == 0)
            point(EmitterPart(emitter, "Target1"), nullptr, at + Vector3f(-kEmitterTargetFrom.x, 0.0f, -0.52f), false);
    }
    // The held items' icon models and the HUD's grey. The carrier's model is the piece display:
    // its three pieces (hidden until picked up), the anchors of one, two and three pieces, and the
    // holder of its text.
    for (size_t i = 0; i < std::size(kHeld); ++i)
        if (!HudStripPart::AddItemModel(out, std::string(kHeld[i].name) + ".",
                                        kModelsAt + Vector3f(kModelsApart * float(i), 0.0f, 0.0f), kItemSize,
                                        kHeld[i].rgb, kModelLayer, kIconLayer))
            return false;
    GameObject* display = FindShape(out, std::string(kPieceCarrierObject) + ".Model");
    if (display == nullptr)
        return false;
    display->SetName(kPieceDisplayObject);
    const Vector3f displayAt = display->QueryTransform()->GetPosition();
    for (int i = 0; i < 3; ++i)
    {
        GameObject* piece = SmokeRoom::AddUnlitBox(out, DisplayPart(("Piece" + std::to_string(i + 1)).c_str()).c_str(),
                                                   displayAt + Vector3f(0.0f, -2.0f, 0.0f), Vector3f(0.3f, 0.3f, 0.3f),
                                                   kPieceRgb[i], false);
        if (piece == nullptr)
            return false;
        piece->SetLayer(kModelLayer);
        piece->QueryTransform()->SetParent(display->QueryTransform(), Transform::kWorldPositionStays);
    }
    const Vector3f anchors[] = {{0.0f, 0.0f, -0.4f},   {-0.2f, 0.0f, -0.4f}, {0.2f, 0.0f, -0.4f},
                                {-0.25f, 0.0f, -0.4f}, {0.0f, 0.0f, -0.4f},  {0.25f, 0.0f, -0.4f}};
    const char* anchorNames[] = {"Single", "Pair0", "Pair1", "Triple0", "Triple1", "Triple2"};
    for (size_t i = 0; i < std::size(anchors); ++i)
        point(DisplayPart(anchorNames[i]), display->QueryTransform(), displayAt + anchors[i], false);
    point(DisplayPart("Choice"), display->QueryTransform(), displayAt, false).SetLayer(kModelLayer);
    Texture2D* grey = HudStripPart::MakeFilledTexture(kGreyName, 160);
    if (grey == nullptr)
        return false;
    out.assets.push_back(grey);
    return true;
}

bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool noDialScript, Built& built, std::string& error)
{
    TouchRoomBuilder room(sink, shapes, error);
    auto plain = [&](const char* name, Vector3f at) -> GameObject&
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        sink.place(go, at);
        return go;
    };

    GameObject& mainCamera = room.MainCamera("Lab.Cabinet.Camera", ColorRGBAf(0.08f, 0.1f, 0.16f, 1.0f),
                                             Vector3f(0.0f, 0.0f, -kCameraDistance));
    mainCamera.QueryComponent<Camera>()->SetCullingMask(1u | 1u << kSwingingLayer | 1u << kRestingLayer);
    built.mainCamera = &mainCamera;
    room.Add(mainCamera, kTouchReceiver);
    auto* rig = room.Add<Game::CameraController>(mainCamera, kCameraController);
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    room.Add(controls, kInventory);
    if (!room.Ok())
        return false;
    rig->moveRate = 8.0f;
    rig->startRate = 8.0f;
    controller->levelName = System::String::FromUtf8(kLevelName);
    controller->mainCamera = Wrap<TarvoEngine::Transform>(mainCamera.QueryTransform());

    auto shape = [&](const char* name) -> GameObject* { return room.Shape(name); };
    // A puzzle item of that script in that state (2 active, 0 locked, 1 inactive); a touched one with
    // its touch receiver.
    auto item = [&](const char* name, size_t script, int32_t state) -> Game::PuzzleItem*
    {
        GameObject* go = shape(name);
        if (go == nullptr)
            return nullptr;
        if (IsTouched(name))
            room.Add(*go, kTouchReceiver);
        auto* made = room.Add<Game::PuzzleItem>(*go, script);
        if (made != nullptr)
            made->SetState(state);
        return made;
    };
    // The inventory items, each drawn by its icon model; the wrong item and the receivers' items are
    // pickups to take, the carrier is what the pieces are gathered into.
    std::map<std::string, Game::InventoryItem*> held;
    for (const Held& h : kHeld)
    {
        const std::string name = h.name;
        GameObject* go = shape(h.name);
        GameObject* model =
            room.Shape(name == kPieceCarrierObject ? std::string(kPieceDisplayObject) : name + ".Model");
        GameObject* icon = room.Shape(name + ".IconCamera");
        GameObject* examine = room.Shape(name + ".ExamineCamera");
        if (!room.Ok())
            return false;
        if (name != kPieceCarrierObject)
        {
            // No graph sets the receivers' items: they wait active from the start, as the wrong one does.
            if (item(h.name, kPickup, 2) == nullptr)
                return false;
            room.Add(*go, kVisibility);
        }
        held[name] = room.Add<Game::InventoryItem>(*go, kItem);
        room.Add(*examine, kTouchReceiver);
        room.Add(*examine, kCameraController);
        room.Add(*examine, kLimits);
        auto* renderer = room.Add<Game::InventoryItemRenderer>(*model, kItemRenderer);
        if (!room.Ok())
            return false;
        renderer->IconCamera = Wrap<TarvoEngine::Camera>(icon->QueryComponent<Camera>());
        held[name]->Renderer = renderer;
        held[name]->DisplayNameKey = System::String::FromUtf8(("ITEM_" + name).c_str());
    }
    // The receivers, each told of its drops and listing its item; only the first is active at the
    // start. The first receiver's shown item waits hidden.
    const std::pair<const char*, const char*> receivers[] = {{kReceiver1Object, kReceiver1ItemObject},
                                                             {kReceiver2Object, kReceiver2ItemObject},
                                                             {kReceiver3Object, kReceiver3ItemObject},
                                                             {kReceiver4Object, kPieceCarrierObject}};
    for (const auto& [name, wanted] : receivers)
    {
        auto* receiver = static_cast<Game::PuzzleItemReceiveInventory*>(
            item(name, kReceiver, std::strcmp(name, kReceiver1Object) == 0 ? 2 : 0));
        if (receiver == nullptr)
            return false;
        room.Add(*shape(name), kDropEvent);
        receiver->items->Add(held[wanted]);
    }
    if (auto* v = room.Add<Game::VisibilityController>(*shape(kReceiver1ShownObject), kVisibility))
        v->visible = false;
    // The buttons and the other items the graph makes active start locked; the hint-only items wait
    // inactive.
    for (const char* name : kButtons)
        item(name, kButton, 0);
    for (const char* name : kOtherItems)
        item(name, kButton, 0);
    for (const char* name : kHintItems)
        item(name, kButton, 1);
    // The third receiver's second look-up hides the last button when it is solved.
    room.Add(*shape(kCabObj29Object), kVisibility);
    for (const char* name : kLaneShown)
        if (auto* v = room.Add<Game::VisibilityController>(*shape(name), kVisibility))
            v->visible = false;
    for (const char* name : kLaneHidden)
        room.Add(*shape(name), kVisibility);
    if (!room.Ok())
        return false;

    // The return slider pulls out to the right; the angle dial turns edge-on about x between its stops
    // and lets go at either. Both wait locked for the first receiver.
    if (auto* slider = static_cast<Game::ReturnSliderItem*>(item(kReturnSliderObject, kSlider, 0)))
    {
        slider->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        slider->length = kSliderLength;
    }
    // The bad variant's dial is a plain button, which the check below refuses.
    if (noDialScript)
        item(kAngleDialObject, kButton, 0);
    else if (auto* dial = static_cast<Game::PuzzleItemRotateBetweenPoints*>(item(kAngleDialObject, kDial, 0)))
    {
        dial->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        dial->lowerAngle = 0.0f;
        dial->upperAngle = 90.0f;
        dial->releaseOnLimit = true;
        // Solved at its upper stop, it would let go of every finger there each step: it could never
        // be turned back to its start.
        dial->releaseOnSolve = false;
    }

    // The pieces are gathered into the carrier, each revealing its piece on the display; the third is
    // active from the start (no graph sets it), the other two wait for the graph.
    Game::InventoryItem* carrier = held[kPieceCarrierObject];
    const char* pieces[] = {kPiece1Object, kPiece2Object, kPiece3Object};
    auto* slots = room.Add<Game::LabItemSlots>(*shape(kPieceDisplayObject), kItemSlots);
    if (slots == nullptr)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        auto* pickup =
            static_cast<Game::InventoryCollectionPickup*>(item(pieces[i], kCollectionPickup, i == 2 ? 2 : 0));
        GameObject* shown = room.Shape(DisplayPart(("Piece" + std::to_string(i + 1)).c_str()));
        if (pickup == nullptr || shown == nullptr)
            return room.Fail(std::string("the piece ") + pieces[i] + " has no script");
        room.Add(*shape(pieces[i]), kVisibility);
        auto* reveal = room.Add<Game::VisibilityController>(*shown, kVisibility);
        if (reveal == nullptr)
            return false;
        reveal->visible = false;
        pickup->CollectionItem = carrier;
        pickup->CollectionNameKey = System::String::FromUtf8("ITEM_Lab.Cabinet.Pieces");
        pickup->RevealedObjects = reveal;
        slots->pieces->Add(Wrap<TarvoEngine::Renderer>(shown->QueryComponent<MeshRenderer>()));
    }
    auto anchor = [&](const char* part) { return ManagedTransform(*room.Shape(DisplayPart(part))); };
    GameObject* choice = room.Shape(DisplayPart("Choice"));
    if (!room.Ok())
        return false;
    slots->singleAnchor = anchor("Single");
    for (int i = 0; i < 2; ++i)
        slots->pairAnchors->Data()[i] = anchor(("Pair" + std::to_string(i)).c_str());
    for (int i = 0; i < 3; ++i)
        slots->tripleAnchors->Data()[i] = anchor(("Triple" + std::to_string(i)).c_str());
    slots->choiceHolder = room.Add<Game::LabelWidget>(*choice, kLabel);
    slots->singleChoice = System::String::FromUtf8("ITEM_Lab.Cabinet.OnePiece");
    slots->multiChoice = System::String::FromUtf8("ITEM_Lab.Cabinet.Pieces");

    // The gears: two cogs, the second turning the other way at half the speed.
    auto* gears = room.Add<Game::LabCogTrain>(*shape(kHatchGearsObject), kCogTrain);
    if (gears == nullptr)
        return false;
    for (int teeth : {10, 20})
    {
        GameObject& cog = plain((std::string(kHatchGearsObject) + ".Cog" + std::to_string(teeth)).c_str(),
                                Vector3f(0.0f, 0.0f, 0.0f));
        cog.QueryTransform()->SetParent(shape(kHatchGearsObject)->QueryTransform(), Transform::kLocalPositionStays);
        cog.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
        qv::Ref<Game::LabCog> made = qv::New<Game::LabCog>();
        made->transform = ManagedTransform(cog);
        made->teeth = teeth;
        gears->gears->Add(made);
    }
    // The glow switches work the boxes' one material.
    for (const char* name : {kGlowSwitch1Object, kGlowSwitch2Object})
        if (auto* glow = room.Add<Game::LabMaterialFloatSwitch>(*shape(name), kSwitch))
            glow->materialIndex = 0;
    for (const char* name : {kCabObj08Object, kCabObj09Object})
        room.Add(*shape(name), kLayerSaver);

    // The emitters: mirrors locked until the third receiver; the second holds one hint set.
    for (const char* name : {kLaserEmitter1Object, kLaserEmitter2Object})
    {
        auto* mirror = static_cast<Game::PuzzleItemLaserMirror*>(item(name, kMirror, 0));
        GameObject* pivot = room.Shape(EmitterPart(name, "Pivot"));
        GameObject* mirrorPoint = room.Shape(EmitterPart(name, "MirrorPoint"));
        GameObject* normalPoint = room.Shape(EmitterPart(name, "NormalPoint"));
        GameObject* source = room.Shape(EmitterPart(name, "Source"));
        GameObject* view = room.Shape(EmitterPart(name, "View"));
        GameObject* target = room.Shape(EmitterPart(name, "Target0"));
        GameObject* beam = room.Shape(EmitterPart(name, "Beam"));
        if (!room.Ok() || mirror == nullptr)
            return false;
        mirror->beam = ManagedTransform(*beam);
        const bool second = std::strcmp(name, kLaserEmitter2Object) == 0;
        mirror->pivot = ManagedTransform(*pivot);
        mirror->pivotAxis = TarvoEngine::Vector3{0.0f, 1.0f, 0.0f};
        mirror->mirrorPoint = ManagedTransform(*mirrorPoint);
        mirror->normalPoint = ManagedTransform(*normalPoint);
        mirror->laserSource = ManagedTransform(*source);
        mirror->targets = Game::LampTargets::New(second ? 2 : 1);
        mirror->targets->Data()[0] = ManagedTransform(*target);
        if (second)
        {
            GameObject* other = room.Shape(EmitterPart(name, "Target1"));
            if (other == nullptr)
                return false;
            mirror->targets->Data()[1] = ManagedTransform(*other);
            qv::Ref<Game::PuzzleItemHintSet> hints = qv::New<Game::PuzzleItemHintSet>();
            hints->hints->Add(System::String::FromUtf8("HINT_Lab.Cabinet.SecondEmitter"));
            mirror->hintSets->Add(hints);
        }
        mirror->viewCamera = Wrap<TarvoEngine::Behaviour>(view->QueryComponent<Camera>());
    }

    // The clip targets, each with its clip (its plays saved), played by the graph only.
    for (const auto& [target, name] : kClips)
    {
        GameObject* go = shape(target);
        AnimationClip* clip = FindClip(shapes, name);
        if (go == nullptr || clip == nullptr)
            return room.Fail(std::string("no clip ") + name + " for " + target);
        core::string why;
        auto* animation = static_cast<Animation*>(AddComponentByName(*go, "Animation", &why));
        if (animation == nullptr)
            return room.Fail(std::string("the Animation of ") + target + " cannot be added: " + why.c_str());
        dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
        clips.push_back(PPtr<AnimationClip>(clip));
        animation->SetClips(clips);
        animation->SetPlayAutomatically(false);
        sink.addComponent(animation);
        room.Add(*go, kAnimationSaver);
    }
    // The sounds of the finale and of the laser sequence: sources without clips.
    for (const char* name : {kCabObj50Object, kCabObj26Object})
    {
        core::string why;
        Component* source = AddComponentByName(*shape(name), "AudioSource", &why);
        if (source == nullptr)
            return room.Fail(std::string("the AudioSource of ") + name + " cannot be added: " + why.c_str());
        sink.addComponent(source);
    }

    // The start face, before every object, seen from where the main camera stands; it owns them all.
    GameObject& startFace = CreateGameObject(kFaceName, {"Transform", "BoxCollider"});
    sink.place(startFace, Vector3f(0.0f, 0.0f, 0.6f));
    startFace.QueryComponent<BoxCollider>()->SetSize(Vector3f(20.0f, 11.0f, 0.4f));
    sink.addComponent(startFace.QueryComponent<BoxCollider>());
    // A face's view: a disabled camera with fixed limits at `from`, facing +z.
    auto view = [&](GameObject& face, Vector3f from) -> GameObject&
    {
        GameObject& go = CreateGameObject((std::string(face.GetName()) + ".View").c_str(), {"Transform", "Camera"});
        go.QueryTransform()->SetParent(face.QueryTransform(), Transform::kLocalPositionStays);
        sink.place(go, from);
        Camera* camera = go.QueryComponent<Camera>();
        camera->SetEnabled(false);
        camera->SetCullingMask(1u | 1u << kSwingingLayer | 1u << kRestingLayer);
        sink.addComponent(camera);
        room.Add(go, kFaceView);
        room.Add(go, kLimits);
        return go;
    };
    view(startFace, Vector3f(0.0f, 0.0f, -kCameraDistance));
    auto* start = room.Add<Game::Face>(startFace, kFace);
    if (!room.Ok())
        return false;
    start->Locked = false;
    start->OwnsAllObjects = true;
    controller->startFace = start;
    controller->faceLayerMask = 1;
    controller->examineLayerMask = 1;
    // The graph's faces: locked until the graph unlocks them, the way back the start face. The
    // emitter's face holds the emitter (whose view it switches to) and is reached from every face.
    GameObject* emitterFace = shape(kCabObj37Object);
    GameObject* emitterObject = shape(kLaserEmitter1Object);
    if (emitterFace == nullptr || emitterObject == nullptr)
        return false;
    // The emitter's face looks at it from 5 units before it.
    const Vector3f emitterSeenFrom = emitterObject->QueryTransform()->GetPosition() + Vector3f(0.0f, 0.0f, -5.0f);
    std::vector<std::pair<GameObject*, Game::Face*>> faces = {{&startFace, start}};
    for (const char* name : kGraphFaces)
    {
        GameObject* go = shape(name);
        if (go == nullptr)
            return false;
        const bool emitter = go == emitterFace;
        GameObject& seen = view(*go, emitter ? emitterSeenFrom : Vector3f(0.0f, 0.0f, -kCameraDistance));
        auto* face = room.Add<Game::Face>(*go, kFace);
        if (!room.Ok())
            return false;
        face->Locked = true;
        face->OwnsAllObjects = true;
        face->FaceLink = start;
        if (emitter)
        {
            face->Items->Add(ManagedTransform(*emitterObject));
            built.emitterView = &seen;
        }
        faces.push_back({go, face});
    }
    for (const auto& [go, face] : faces)
        if (go != emitterFace)
            face->AdjacentFaces->Add(ManagedTransform(*emitterFace));

    Texture2D* grey = FindAsset<Texture2D>(shapes, kGreyName);
    if (grey == nullptr)
        return room.Fail("the HUD's grey texture was not made");
    HudStripPart::Built hud;
    if (!HudStripPart::Build(
            {sink.place, sink.addComponent, [&](GameObject& go, size_t i) { return room.Add(go, i); }},
            {kEventCamera, kPanel, kTexture, kFlash, kSlot, kViewer, kHudButton, kLabel, kPrompt, kHud}, "LabCabinet",
            grey, {kScreenWidth, kScreenHeight, kHudLayer, 4}, hud))
        return false;
    built.slotCentre = hud.slotCentre;
    built.promptCentre = hud.promptCentre;
    // The graph's host: its state kept in saves, its inputs called by the replay's lines.
    GameObject& host = plain(kHostName, Vector3f(0.0f, 0.0f, 0.0f));
    room.Add(host, kGraph);
    room.Add(host, kStateSaver);
    room.Add(host, kInputDriver);
    if (!room.Ok())
        return false;

    // The graph's calls on the slider, the dial and the pieces skip an object without its script, and
    // the dial and the slider would stay locked for good: such data is refused.
    const std::pair<const char*, const qv::TypeInfo*> scripted[] = {
        {kReturnSliderObject, &Game::ReturnSliderItem::s_Type},
        {kAngleDialObject, &Game::PuzzleItemRotateBetweenPoints::s_Type},
        {kPiece1Object, &Game::InventoryCollectionPickup::s_Type},
        {kPiece2Object, &Game::InventoryCollectionPickup::s_Type},
        {kPiece3Object, &Game::InventoryCollectionPickup::s_Type}};
    for (const auto& [name, type] : scripted)
        if (!HasScript(*shape(name), *type))
            return room.Fail(std::string(name) + " has no " + type->name +
                             ": the graph's steps there would be skipped");
    // Every name of the table on exactly one object.
    std::map<std::string, int> named;
    for (Object* o : shapes.scene)
        if (auto* go = dynamic_cast<GameObject*>(o))
            ++named[go->GetName()];
    for (const Literal& l : kLiterals)
        if (IsObjectLiteral(l) && named[l.text] != 1)
            return room.Fail(std::string("the name '") + l.text + "' (" + l.id + ") is on " +
                             std::to_string(named[l.text]) + " objects");
    return true;
}

bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    const std::map<std::string, Vector3f> layout = Layout();
    const std::map<std::string, const char*> objects = {
        {"wrong", kWrongItemObject},     {"receiver1", kReceiver1Object},  {"item1", kReceiver1ItemObject},
        {"dial", kAngleDialObject},      {"slider", kReturnSliderObject},  {"obj03", kCabObj03Object},
        {"obj12", kCabObj12Object},      {"obj13", kCabObj13Object},       {"obj17", kCabObj17Object},
        {"obj18", kCabObj18Object},      {"item3", kReceiver3ItemObject},  {"receiver3", kReceiver3Object},
        {"obj26", kCabObj26Object},      {"obj27", kCabObj27Object},       {"obj29", kCabObj29Object},
        {"item2", kReceiver2ItemObject}, {"receiver2", kReceiver2Object},  {"piece1", kPiece1Object},
        {"piece2", kPiece2Object},       {"piece3", kPiece3Object},        {"receiver4", kReceiver4Object},
        {"obj51", kCabObj51Object},      {"emitterFace", kCabObj37Object}, {"emitter", kLaserEmitter1Object},
    };
    // An edge-on drag from the dial's centre turns it by the travel over the distance of the face
    // before the finger from the axis: half the dial's depth at the start, half its height once it
    // stands turned. Two and a half quarter turns of the first carry it onto either stop.
    const float radius = kItemSize.z / 2.0f;
    auto pixelsPerUnit = [](float distance)
    { return float(kScreenHeight) / (2.0f * distance * std::tan(3.14159265f / 6.0f)); };
    const float dialTravel = 2.5f * (3.14159265f / 2.0f) * radius * pixelsPerUnit(kCameraDistance - radius);
    // The slider pulled past its end.
    const float sliderTravel = (kSliderLength + 0.4f) * pixelsPerUnit(kCameraDistance);
    Scene scene;
    scene.width = float(kScreenWidth);
    scene.height = float(kScreenHeight);
    scene.ticksPerFrame = kDefaultTicksPerFrame;
    // Each moment logs the input blocks: none where the player may act.
    scene.momentMessage = LoaderCopy() + " LogInputBlocks";
    scene.colliderCentre = [&](const std::string& name, Vector3f& centre)
    {
        auto it = objects.find(name);
        auto at = it != objects.end() ? layout.find(it->second) : layout.end();
        if (at != layout.end())
            centre = at->second;
        return at != layout.end();
    };
    scene.faceCamera = [&](const std::string& face, FixedCamera& camera)
    {
        GameObject* seen = face == "face" ? built.mainCamera : face == "emitter" ? built.emitterView : nullptr;
        return FixedCameraOf(seen, camera);
    };
    scene.hudPoint = [&](const std::string& name, Point& at)
    {
        // The HUD's places count pixels from the bottom; the replay's rows from the top.
        if (name == "prompt")
            at = {built.promptCentre.x, float(kScreenHeight) - built.promptCentre.y};
        else if (name == "back") // the HUD's back button, 40 pixels in from the top right
            at = {float(kScreenWidth) - 40.0f, 40.0f};
        else if (name.rfind("slot", 0) == 0 && name.size() == 5 && name[4] >= '0' && name[4] <= '3')
            at = {built.slotCentre.x + HudStripPart::kSlotPitch * float(name[4] - '0'),
                  float(kScreenHeight) - built.slotCentre.y};
        else
            return false;
        return true;
    };
    const std::string input = std::string(kHostName) + " CallInput ";
    // A pickup touched and its prompt tapped away: the item goes to the strip.
    auto take = [](const char* object) -> std::vector<Step> {
        return {Tap(object, "face", 2), Wait(78), HudTap("prompt", 2), Wait(18)};
    };
    auto drop = [](const char* slot, const char* receiver, int wait) -> std::vector<Step> {
        return {HudDrag(slot, receiver, "face", 22), Wait(wait)};
    };
    // The strip holds the wrong item in slot 0 throughout; the receivers' items come and go in slot 1
    // or 2 beside the carrier. Each wait covers its chain (a camera move takes a little over a
    // second): a toggle is the slider's return (at once from rest, 1.2 units at 1 unit a second once
    // pulled), the hatch's clip and a move; a branch its half second, a move and its clip; the laser
    // sequence half a second, six clips and a move; the finale a move and a clip.
    std::vector<std::vector<Step>> parts = {
        {Moment("start"), Message(input + "Start"), Wait(4)},
        take("wrong"),
        drop("slot0", "receiver1", 20),
        {Moment("wrong-dropped")},
        take("item1"),
        drop("slot1", "receiver1", 20),
        {Moment("dial-free"), DragBy("dial", "face", 0.0f, -dialTravel, 30), Wait(130), Moment("hatch-open")},
        {DragBy("slider", "face", sliderTravel, 0.0f, 30), Wait(20), Moment("open-set")},
        {Tap("obj13", "face"), Wait(150), Moment("first-branch")},
        take("piece2"),
        {Moment("piece2-held"), DragBy("dial", "face", 0.0f, dialTravel, 30), Wait(220), Moment("hatch-closed")},
        {DragBy("slider", "face", sliderTravel, 0.0f, 30), Wait(20), Moment("closed-set")},
        {Tap("obj03", "face"), Wait(10), Tap("obj12", "face"), Wait(150), Moment("joined")},
        {Tap("obj17", "face"), Wait(10), Tap("obj18", "face"), Wait(100), Moment("trays")},
        take("item3"),
        drop("slot2", "receiver3", 50),
        {Moment("third-receiver"), Message(input + "LaserAimedAtBeetle"), Wait(320), Moment("laser-sequence")},
        {Tap("obj26", "face"), Wait(10), Tap("obj29", "face"), Wait(10), Moment("second-item-free")},
        take("item2"),
        drop("slot2", "receiver2", 40),
        {Moment("second-receiver"), Tap("obj27", "face"), Wait(10)},
        take("piece1"),
        {Moment("piece1-held")},
        drop("slot1", "receiver4", 20),
        {Moment("two-placed")},
        take("piece3"),
        drop("slot1", "receiver4", 130),
        {Moment("finale"), Tap("obj51", "face"), Wait(10), Moment("last-checkpoint")},
        {Message(input + "LaserBeamActive"), Wait(4), Spread("emitterFace", "face"), Wait(100),
         DragBy("emitter", "emitter", kEmitterSwipe, 0.0f, 30), Wait(10), Moment("emitter-aimed"), HudTap("back", 2),
         Wait(100), Moment("end")},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    // On slot 0's campaign; the continued runs go on after the hatch has opened and after the first
    // piece is held.
    return WriteCampaign(steps, scene, 39, "hatch-open", folder, "lab-cabinet", error) &&
           WriteContinue(steps, scene, 39, "piece1-held", folder, "lab-cabinet-pieces", error);
}
} // namespace LabCabinetRoom
