/*
 * Builds a small puzzle scene in code and writes a touch replay that plays it through. BuildShapes
 * comes first and fills a content list with coloured boxes, the key's icon model and that model's
 * two cameras. Build then finds those objects by name, adds script components to them, creates the
 * faces, cutscenes, HUD and level-end objects, and links them through their fields. Along the way
 * it records a few object pointers and HUD positions in Built. WritePlaythrough reads that record
 * to aim its gestures, so it has to run after a Build that returned true.
 */
#include "tools/datagen/content/BoatRoom.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Graphs/Boat/Boat.graph.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/Objects/SceneEffects.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPlank.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/HudStripPart.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace BoatRoom
{
namespace
{
// Each entry of the included list becomes one string constant: an entry with id Foo declares kFoo
// holding its text. The graph and role arguments are dropped here. The macro is undefined straight
// after, so another include can give it a different body.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Boat/Boat.literals.inc"
#undef GRAPH_LITERAL

constexpr float kFocusViewDistance = 5.0f;
// Used for both the main camera and the overview face's view, so the two stand at the same place
// when the level starts on that face.
constexpr float kMainCameraDistance = 10.0f;
// With a depth of 0.5 around z = 0.75 the face's collider fills z 0.5 to 1.0. The unit cubes at z
// = 0 end at 0.5 and the deck starts at 1.0, so a ray going towards +z meets a puzzle item before
// the face behind it. Moving the face forward or making it deeper would let it cover the items.
constexpr Vector3f kFocusFaceAt{0.0f, 0.0f, 0.75f};
constexpr Vector3f kFocusFaceSize{8.0f, 4.4f, 0.5f};
// Thirty units above the deck, which keeps the closing shapes apart from the puzzle; the last two
// marks and the end mark in kBoxes use the same height.
constexpr Vector3f kEndFaceAt{0.0f, 30.0f, 0.0f};
constexpr Vector3f kKeyModelAt{100.0f, 0.0f, 0.0f};
constexpr const char* kKeyModelName = "Boat.KeyModel";
constexpr const char* kEndBackdropName = "Boat.LevelEndBackdrop";
constexpr const char* kKeyShapeName = "Boat.KeyShape";
constexpr const char* kKeyIconCameraName = "Boat.KeyIconCamera";
constexpr const char* kKeyExamineCameraName = "Boat.KeyExamineCamera";

// The drawn boxes: name, centre, size, colour, whether it has a collider.
struct Box
{
    // Also the key by which Build finds the object again, so each name has to be different and has
    // to match the constant used there.
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
// The four rows with a collider are the ones Build lists as the focus face's items; the replay
// aims at the collider centres of three of them, so these rows need theirs. The other rows are
// only drawn.
const Box kBoxes[] = {
    {"Boat.Deck", {0.0f, 0.0f, 1.25f}, {9.0f, 5.0f, 0.5f}, {0.35f, 0.22f, 0.1f}, false},
    {kKeyItemObject, {-2.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, true},
    {kReceiverObject, {2.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}, true},
    {kPlacedObject, {2.0f, 1.25f, 0.0f}, {0.8f, 0.8f, 0.8f}, {1.0f, 0.0f, 1.0f}, true},
    {kSpinnerObject, {0.0f, -1.4f, 0.0f}, {2.5f, 0.4f, 0.4f}, {1.0f, 1.0f, 0.0f}, true},
    {kEndHiddenObject, {-3.2f, 1.6f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.0f}, false},
    {kIntroObject, {3.2f, 1.6f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.8f, 1.0f}, false},
    {"Boat.EndMark", kEndFaceAt, {2.0f, 2.0f, 2.0f}, {kEndMarkColour[0], kEndMarkColour[1], kEndMarkColour[2]}, false},
    {kLastHiddenObject, {-2.5f, 30.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, false},
    {kLastShownObject,
     {2.5f, 30.0f, 0.0f},
     {1.0f, 1.0f, 1.0f},
     {kLastShownColour[0], kLastShownColour[1], kLastShownColour[2]},
     false},
    {kEndBackdropName, kEndBackdropAt, {1.6f, 0.5f, 0.2f}, {1.0f, 1.0f, 1.0f}, false},
    {kKeyShapeName, kKeyModelAt, {1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, false},
};

// Script fields hold managed objects, not native pointers. This returns the object's existing
// wrapper or makes one, and callers cast the result to the field's type with qv::AsObject.
ScriptingObjectPtr Wrap(Object* o)
{
    return GetOrCreateScriptingWrapper(o);
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &Game::Face::s_Type,
        &Game::PuzzleItemButton::s_Type,
        &Game::InventoryItem::s_Type,
        &Game::PuzzleItemReceiveInventory::s_Type,
        &Game::VisibilityController::s_Type,
        &Game::PuzzleItemPlank::s_Type,
        &Game::Cutscene::s_Type,
        &Game::AnimationRewinder::s_Type,
        &Game::BoatComponent::s_Type,
        &Game::InventoryManager::s_Type,
        &Game::FaceView::s_Type,
        &Game::CameraController::s_Type,
        &Game::CameraLimitsFixed::s_Type,
        &Game::InventoryItemPickup::s_Type,
        &Game::InventoryItemRenderer::s_Type,
        &Game::HUD::s_Type,
        &Game::WidgetEventCamera::s_Type,
        &Game::WidgetPanel::s_Type,
        &Game::TextureWidget::s_Type,
        &Game::HUDFlash::s_Type,
        &Game::InventorySlot::s_Type,
        &Game::InventoryViewer::s_Type,
        &Game::HUDButton::s_Type,
        &Game::ItemPrompt::s_Type,
        &Game::LabelWidget::s_Type,
        &Game::LevelEndPanel::s_Type,
        &Game::LevelLoader::s_Type,
        &Game::Goggles::s_Type,
        &Game::AnimationSaver::s_Type,
        &Game::GraphStateSaver::s_Type,
        &Game::PanelGroupAlpha::s_Type,
    };
    // Compares the constant with the literal, not with the vector's length. The list above has 34
    // entries, so adding or removing a class means changing the list, kScriptCount and this number
    // together.
    static_assert(kScriptCount == 34);
    return classes;
}

// Stops at the first box that cannot be made and returns false, leaving the earlier ones in the
// content. The three objects made by hand after the loop are appended together with their
// components, because Build looks them up by name just like the boxes.
bool BuildShapes(SmokeRoom::Content& out)
{
    for (const Box& box : kBoxes)
        if (SmokeRoom::AddUnlitBox(out, box.name, box.at, box.size, box.rgb, box.collider) == nullptr)
            return false;
    // The key item's icon model: its shape on the model layer under the model, with a camera 3
    // units before it that draws the icon layer only (the item renderer moves the model there).
    GameObject& model = CreateGameObject(kKeyModelName, {"Transform"});
    model.SetLayer(kModelLayer);
    model.QueryTransform()->SetLocalPosition(kKeyModelAt);
    out.scene.insert(out.scene.end(), {&model, model.QueryTransform()});
    // Used without a null check because the loop has just added the kKeyShapeName row or returned;
    // removing that row from kBoxes would break this line.
    GameObject* shape = FindShape(out, kKeyShapeName);
    shape->SetLayer(kModelLayer);
    shape->QueryTransform()->SetParent(model.QueryTransform(), Transform::kLocalPositionStays);
    // The box was made at x = 100 and parenting keeps its local position, which under a model also
    // at x = 100 would put it at x = 200. Zeroing the local position brings it back onto the
    // model.
    shape->QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& iconObject = CreateGameObject(kKeyIconCameraName, {"Transform", "Camera"});
    iconObject.SetLayer(kModelLayer);
    iconObject.QueryTransform()->SetParent(model.QueryTransform(), Transform::kLocalPositionStays);
    // SetPosition takes world coordinates, unlike the local call used for the shape, so the
    // model's own position has to be added: the camera ends up at (100, 0, -3).
    iconObject.QueryTransform()->SetPosition(kKeyModelAt + Vector3f(0.0f, 0.0f, -3.0f));
    Camera* icon = iconObject.QueryComponent<Camera>();
    icon->SetClearFlags(kCameraClearSolidColor);
    // Alpha is zero as well, so the parts of the icon that the model does not cover stay
    // transparent.
    icon->SetBackgroundColor(ColorRGBAf(0, 0, 0, 0));
    icon->SetCullingMask(1u << kIconLayer);
    // Left off here; Build hands this camera to the item renderer as its IconCamera.
    icon->SetEnabled(false);
    out.scene.insert(out.scene.end(), {&iconObject, iconObject.QueryTransform(), icon});
    // The key's examine view (its camera controller, which Build adds), resting disabled.
    GameObject& examineObject = CreateGameObject(kKeyExamineCameraName, {"Transform", "Camera"});
    examineObject.SetLayer(kModelLayer);
    examineObject.QueryTransform()->SetParent(model.QueryTransform(), Transform::kLocalPositionStays);
    examineObject.QueryTransform()->SetPosition(kKeyModelAt + Vector3f(0.0f, 0.0f, -3.0f));
    Camera* examine = examineObject.QueryComponent<Camera>();
    examine->SetCullingMask(1u << kIconLayer);
    examine->SetEnabled(false);
    out.scene.insert(out.scene.end(), {&examineObject, examineObject.QueryTransform(), examine});
    return true;
}

// Components are added in groups, with room.Ok() tested after each group and before the returned
// pointers are used. Keep that order when adding code, since a failed Add or Shape gives nothing
// to dereference. On failure the objects already handed to the sink stay there and built is only
// partly filled, so its contents count only when this returns true.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, Built& built, std::string& error)
{
    TouchRoomBuilder room(sink, shapes, error);
    // Makes an object with nothing but a Transform, hands it to the sink at the given position and
    // returns it so that scripts can be added.
    auto plain = [&](const char* name, Vector3f at) -> GameObject&
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        sink.place(go, at);
        return go;
    };
    // A disabled camera at `at` facing +z (a view, the cutscene's camera); under `parent` when given.
    auto camera = [&](const char* name, Vector3f at, GameObject* parent) -> GameObject&
    {
        GameObject& go = CreateGameObject(name, {"Transform", "Camera"});
        // Parented before it is placed, so the position given to the sink is applied with the
        // parent already set.
        if (parent != nullptr)
            go.QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLocalPositionStays);
        sink.place(go, at);
        Camera* c = go.QueryComponent<Camera>();
        c->SetEnabled(false);
        // Bit 0 only, so these cameras draw layer 0, the same as the main camera.
        c->SetCullingMask(1u);
        sink.addComponent(c);
        return go;
    };

    // The main camera and its controller, moves that settle within a second.
    GameObject& mainCamera = room.MainCamera("Boat.Camera", ColorRGBAf(0.08f, 0.1f, 0.16f, 1.0f),
                                             Vector3f(0.0f, 0.0f, -kMainCameraDistance));
    mainCamera.QueryComponent<Camera>()->SetCullingMask(1u);
    room.Add(mainCamera, kTouchReceiver);
    auto* rig = room.Add<Game::CameraController>(mainCamera, kCameraController);
    if (!room.Ok())
        return false;
    rig->moveRate = 8.0f;
    rig->startRate = 8.0f;

    // The controller's object: touches, the controller, the inventory and the eyepiece.
    GameObject& controls = plain(kControllerObject, Vector3f(0.0f, 0.0f, 0.0f));
    room.Add(controls, kTouchReceiver);
    room.Add(controls, kControlManager);
    auto* controller = room.Add<Game::GameController>(controls, kController);
    room.Add(controls, kInventory);
    room.Add(controls, kGoggles);
    if (!room.Ok())
        return false;

    // The faces, each with its view (a disabled camera under it with fixed limits).
    GameObject& overview = plain(kSecondFaceObject, Vector3f(0.0f, 0.0f, 0.0f));
    // The only face with a collider: it is the one the player has to hit from the overview, and
    // the replay's first gesture is aimed at its centre. The other two are bare Transforms.
    GameObject& focus = CreateGameObject(kFocusFaceObject, {"Transform", "BoxCollider"});
    sink.place(focus, kFocusFaceAt);
    focus.QueryComponent<BoxCollider>()->SetSize(kFocusFaceSize);
    sink.addComponent(focus.QueryComponent<BoxCollider>());
    GameObject& ending = plain(kEndFaceObject, kEndFaceAt);
    // The order matters, as later code picks faces by index: 0 is the overview, 1 the focus face
    // and 2 the end face. The end view's position already includes kEndFaceAt, so it is written in
    // scene coordinates and not as an offset from its parent.
    struct
    {
        GameObject* face;
        const char* view;
        Vector3f at;
    } const faces[] = {{&overview, "Boat.SecondFace.View", Vector3f(0.0f, 0.0f, -kMainCameraDistance)},
                       {&focus, "Boat.FocusFace.View", Vector3f(0.0f, 0.0f, -kFocusViewDistance)},
                       {&ending, "Boat.EndFace.View", kEndFaceAt + Vector3f(0.0f, 0.0f, -6.0f)}};
    Game::Face* face[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        face[i] = room.Add<Game::Face>(*faces[i].face, kFace);
        GameObject& view = camera(faces[i].view, faces[i].at, faces[i].face);
        room.Add(view, kFaceView);
        room.Add(view, kLimits);
        // Kept for the replay, which needs this camera to work out where the items appear on
        // screen once the focus face is in view.
        if (i == 1)
            built.focusView = &view;
    }
    if (!room.Ok())
        return false;
    // Both puzzle faces start unlocked: the overview makes the focus face tappable.
    face[0]->Locked = false;
    // The end face is not touched here and keeps its default Locked value.
    face[1]->Locked = false;
    // The link goes one way: the focus face is adjacent to the overview, and nothing is added to
    // the focus face's own list.
    face[0]->AdjacentFaces->Add(ManagedTransform(focus));

    // The puzzle's items on the focus face.
    GameObject* key = room.Shape(kKeyItemObject);
    GameObject* receiverObject = room.Shape(kReceiverObject);
    GameObject* placedObject = room.Shape(kPlacedObject);
    GameObject* spinner = room.Shape(kSpinnerObject);
    GameObject* keyModel = room.Shape(kKeyModelName);
    GameObject* keyIcon = room.Shape(kKeyIconCameraName);
    GameObject* keyExamine = room.Shape(kKeyExamineCameraName);
    if (!room.Ok())
        return false;
    // The examine camera object was made in BuildShapes with only its Camera; its touch receiver,
    // controller and limits are added here.
    room.Add(*keyExamine, kTouchReceiver);
    room.Add(*keyExamine, kCameraController);
    room.Add(*keyExamine, kLimits);
    // The renderer sits on the separate icon model at x = 100, while the pickup and the item sit
    // on the box lying on the deck. Setting keyItem->Renderer below is what joins the two.
    auto* renderer = room.Add<Game::InventoryItemRenderer>(*keyModel, kItemRenderer);
    room.Add(*key, kTouchReceiver);
    room.Add(*key, kPickup);
    auto* keyItem = room.Add<Game::InventoryItem>(*key, kItem);
    room.Add(*key, kVisibility);
    room.Add(*receiverObject, kTouchReceiver);
    auto* receiver = room.Add<Game::PuzzleItemReceiveInventory>(*receiverObject, kReceiver);
    room.Add(*placedObject, kTouchReceiver);
    auto* push = room.Add<Game::PuzzleItemButton>(*placedObject, kButton);
    auto* placedVisibility = room.Add<Game::VisibilityController>(*placedObject, kVisibility);
    room.Add(*spinner, kTouchReceiver);
    room.Add(*spinner, kPlank);
    if (!room.Ok())
        return false;
    renderer->IconCamera = qv::AsObject<TarvoEngine::Camera>(Wrap(keyIcon->QueryComponent<Camera>()));
    keyItem->Renderer = renderer;
    keyItem->DisplayNameKey = System::String::FromUtf8("ITEM_BOAT_KEY");
    // This entry makes the key the receiver's one listed item; the replay later drags the key's
    // slot onto this object.
    receiver->items->Add(keyItem);
    // Points along +z, away from the views, which stand at negative z.
    push->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
    push->pressDistance = 0.1f;
    // Starts hidden. The replay taps it only as its last step, after the key has been dragged onto
    // the receiver.
    placedVisibility->visible = false;
    for (GameObject* item : {key, receiverObject, placedObject, spinner})
        face[1]->Items->Add(ManagedTransform(*item));

    // The shown and hidden marks; the intro and the last one to show start hidden. The intro plays
    // its clip (half a second in place) once.
    for (const char* name : {kIntroObject, kEndHiddenObject, kLastHiddenObject, kLastShownObject})
    {
        GameObject* go = room.Shape(name);
        if (go == nullptr)
            return false;
        auto* visibility = room.Add<Game::VisibilityController>(*go, kVisibility);
        if (visibility == nullptr)
            return false;
        // Compares pointers, not text. It works because name is copied from these same constants;
        // a separately written string with equal characters might not match.
        if (name == kIntroObject || name == kLastShownObject)
            visibility->visible = false;
    }
    // Dereferenced directly because the loop above has already looked this object up and returned
    // if it was missing.
    room.Add(*room.Shape(kIntroObject), kSaver);
    GameObject* intro = room.Shape(kIntroObject);
    auto* introClip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (introClip == nullptr)
        return false;
    introClip->ResetDefaults();
    introClip->SetName(kIntroClip);
    // The Animation component plays legacy clips only.
    introClip->m_Legacy = true;
    introClip->m_WrapMode = 1;
    // Two keys, at 0 and 0.5 seconds, give the clip its length, and both hold the object's current
    // local position. A position curve overwrites the Transform while it plays, so any other value
    // would make the box jump away from (3.2, 1.6, 0).
    Vector3Curve still;
    for (float t : {0.0f, 0.5f})
        still.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(t, intro->QueryTransform()->GetLocalPosition()));
    introClip->m_PositionCurves.push_back(still);
    sink.addAsset(introClip);
    core::string why;
    Animation* introAnimation = static_cast<Animation*>(AddComponentByName(*intro, "Animation", &why));
    if (introAnimation == nullptr)
        return room.Fail(std::string("the intro's Animation cannot be added: ") + why.c_str());
    dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
    clips.push_back(PPtr<AnimationClip>(introClip));
    introAnimation->SetClips(clips);
    // Adding the component must not start the clip; it waits until something plays it.
    introAnimation->SetPlayAutomatically(false);
    sink.addComponent(introAnimation);

    // The three cutscenes: one second each, their one track on their own object.
    for (const char* name : {kCutsceneOneObject, kCutsceneTwoObject, kCutsceneThreeObject})
    {
        GameObject& go = plain(name, Vector3f(0.0f, 0.0f, 0.0f));
        auto* cutscene = room.Add<Game::Cutscene>(go, kCutscene);
        if (cutscene == nullptr)
            return false;
        // The track targets the very object that carries the cutscene, so it needs no other actor,
        // and its one-second duration gives the cutscene its length.
        qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
        track->target = qv::AsObject<TarvoEngine::GameObject>(Wrap(&go));
        track->duration = 1.0f;
        cutscene->tracks = Game::CutsceneTrackArray::New(1);
        cutscene->tracks->Data()[0] = track;
    }
    camera(kCutsceneCameraObject, Vector3f(0.0f, 2.0f, -10.0f), nullptr);
    room.Add(plain(kRewindObject, Vector3f(0.0f, 0.0f, 0.0f)), kRewinder);
    // Plain Transforms standing under the particle objects' names, 20 units below the deck.
    for (const char* name : {kIntroParticlesAObject, kIntroParticlesBObject, kPushParticlesObject})
        plain(name, Vector3f(0.0f, -20.0f, 0.0f));
    if (!room.Ok())
        return false;

    // The HUD: the strip of two slots along the bottom with the drag icon, the back button and the
    // item prompt (tools/datagen/content/HudStripPart.h).
    auto* grey = static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The comma expression runs ResetDefaults before InitTexture, and the null test in front keeps
    // both from running when the object could not be made.
    if (grey == nullptr || (grey->ResetDefaults(), !grey->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0)))
        return false;
    grey->SetName("Boat.Grey");
    // 4 x 4 pixels of four bytes each make 64 bytes. Alpha gets 160 too, so the grey is about 63
    // percent opaque. A change of size or format has to be repeated in this count.
    std::memset(grey->GetCPUImage()->GetData(), 160, 4 * 4 * 4);
    sink.addAsset(grey);
    HudStripPart::Built hudPlaces;
    // The part places objects and adds components through these callbacks, so they land in the
    // same sink and script failures are recorded in room. That is why room.Ok() is tested as well
    // as the part's own result.
    if (!HudStripPart::Build(
            {sink.place, sink.addComponent, [&](GameObject& go, size_t script) { return room.Add(go, script); }},
            {kEventCamera, kPanel, kTexture, kFlash, kSlot, kViewer, kHudButton, kLabel, kPrompt, kHud}, "Boat", grey,
            {kScreenWidth, kScreenHeight, kHudLayer, 2}, hudPlaces) ||
        !room.Ok())
        return false;
    // Saved in HUD coordinates, counted from the bottom of the screen; WritePlaythrough flips
    // them.
    built.slotCentre = hudPlaces.slotCentre;
    built.promptCentre = hudPlaces.promptCentre;

    // The level's end and its loader (the campaign's one level); the panel's backdrop (a white bar
    // over the end face's mark) shows only once the level ends.
    auto* panel = BuildLevelEndPanel([&](const std::string& name) -> GameObject&
                                     { return plain(name.c_str(), Vector3f(0.0f, 0.0f, 0.0f)); },
                                     [&](GameObject& go, size_t script) { return room.Add(go, script); },
                                     "Boat.LevelEndPanel", {kEndPanel, kEndGroup, kPanel}, kHudLayer);
    // Only looked up here; it is not used until the room.Ok() test below has passed.
    GameObject* backdrop = room.Shape(kEndBackdropName);
    auto* loader = room.Add<Game::LevelLoader>(plain("LevelLoader", Vector3f(0.0f, 0.0f, 0.0f)), kLoader);
    // The graph's host keeps its exposed flag (the opening played) in the saves.
    GameObject& graphHost = plain("Boat Graph", Vector3f(0.0f, 0.0f, 0.0f));
    // Graph and saver share one host object.
    room.Add(graphHost, kGraph);
    room.Add(graphHost, kGraphSaver);
    if (!room.Ok())
        return false;
    panel->Backdrop = qv::AsObject<TarvoEngine::GameObject>(Wrap(backdrop));
    // Switched off once the panel holds its reference, which is how the panel can still reach the
    // inactive object.
    backdrop->SetActive(false);
    // The same name as controller->levelName below; change both together.
    ListOneLevel(*loader, "Boat");

    controller->mainCamera = ManagedTransform(mainCamera);
    // The overview's view stands where the main camera does, at z = -10, so the level opens
    // without a camera move.
    controller->startFace = face[0];
    // Both masks have only bit 0 set, which selects layer 0, the layer the main camera draws.
    controller->faceLayerMask = 1;
    controller->examineLayerMask = 1;
    controller->levelName = System::String::FromUtf8("Boat");
    controller->levelEndPanel = panel;

    // These pointers are borrowed from the scene, so built is usable only while those objects
    // exist.
    built.focusFace = &focus;
    built.keyItem = key;
    built.receiver = receiverObject;
    built.placed = placedObject;
    built.mainCamera = &mainCamera;
    return true;
}

// Turns the named steps into touches by asking the scene callbacks where each target is, then
// saves the result. The names in the steps have to match the keys of the two maps and the two HUD
// names; a callback returns false for a name it does not know.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    const std::map<std::string, GameObject*> objects = {
        {"face", built.focusFace}, {"key", built.keyItem}, {"receiver", built.receiver}, {"placed", built.placed}};
    // "overview" is the main camera at the start, "focus" the focus face's view.
    const std::map<std::string, GameObject*> cameras = {{"overview", built.mainCamera}, {"focus", built.focusView}};
    Scene scene;
    scene.width = float(kScreenWidth);
    scene.height = float(kScreenHeight);
    scene.ticksPerFrame = kDefaultTicksPerFrame;
    // This callback and the two after it capture local variables by reference, so scene must not
    // be kept after this function returns.
    scene.colliderCentre = [&](const std::string& name, Vector3f& centre)
    {
        auto it = objects.find(name);
        return it != objects.end() && ColliderCentreOf(it->second, centre);
    };
    scene.faceCamera = [&](const std::string& face, FixedCamera& camera)
    {
        auto it = cameras.find(face);
        return it != cameras.end() && FixedCameraOf(it->second, camera);
    };
    scene.hudPoint = [&](const std::string& name, Point& at)
    {
        // The HUD's places count pixels from the bottom; the replay's rows from the top.
        const Vector3f* hud = name == "prompt" ? &built.promptCentre : name == "slot" ? &built.slotCentre : nullptr;
        // Flips y only: a HUD point 40 pixels above the bottom becomes row kScreenHeight - 40,
        // while x is unchanged.
        if (hud != nullptr)
            at = {hud->x, float(kScreenHeight) - hud->y};
        return hud != nullptr;
    };
    // After the opening's input block (1.1 s at frame 80): two fingers spreading over the focus face
    // seen from the overview; once the camera has arrived, the key item, then (past the prompt's first
    // second) the prompt; the first slot dragged onto the receiver; the placed object.
    const std::vector<Step> steps = {Spread("face", "overview", 6),
                                     Wait(64),
                                     Tap("key", "focus", 2),
                                     Wait(78),
                                     HudTap("prompt", 2),
                                     Wait(18),
                                     HudDrag("slot", "receiver", "focus", 22),
                                     Wait(28),
                                     Tap("placed", "focus", 2)};
    Replay replay;
    // Read as frames and added up from the start at 80, the step counts put the key tap at 150,
    // the prompt tap at 230, the drag from 250 to 272 and the last tap at 300. Lengthening one
    // step therefore delays all that follow. Save runs only if Write succeeded, so a failed replay
    // is not saved.
    return Write(steps, scene, 80, replay, error) && Save(replay, folder, "boat", error);
}
} // namespace BoatRoom
