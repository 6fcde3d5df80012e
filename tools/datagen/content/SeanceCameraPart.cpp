// The Seance camera (variants "seance-camera", "seance-camera-small", "seance-camera-broken") on the
// room frame (SeanceRoom.h): every name the Seance_Camera graph looks up (Game/Graphs/Seance/
// SeanceData.def) on exactly one object with its role's components, on one board before the main
// camera seen from 13 faces whose views stand where the start face's does (so a touch lands alike
// whichever face the camera is on). The initial states no graph sets: receivers 1 and 3 and the
// shutter active, items 1 and 3 to take, receiver 2, item 2 and the pieces waiting; the entry face,
// the picture face and the four faces the flash opens locked. The shutter is a button that solves on
// release; the pieces are buttons the player taps; a wrong item starts in the inventory. The picture
// camera renders into a texture of its own, which a plate below the shutter shows (black until the
// picture); the snapshot's blur has its own camera, targets and the blur shader, and a plate beside
// the picture's shows its result (black until the first capture); the flipbook object carries the
// flipbook and two
// materials to switch; the rig (its own camera, camera controller and shake clip, its layer in the
// tag manager) stands beside the main camera; six half-second cutscenes are seen by the cutscene
// camera. "seance-camera-small" is the same room, played on a phone-sized screen (--screen-dpi 326)
// so the first receiver takes the small screen's cutscene. The broken variant takes the picture
// camera's Camera away, leaves the rig's layer out of the tag manager and renames the flash's
// cutscene object. The replay (seance-camera.touches, .moments, and the -continue run from the camera
// armed) calls "Begin" through the host's driver, refuses a wrong item, releases the shutter before
// arming, then plays the receivers, the picture, the flash and the closing to "End"
// (Tests/Classes/PlayerEndToEnd.py, cases player_e2e_seance_camera*).
#include "Game/Camera/CameraController.h"
#include "Game/Camera/SnapshotImpostors.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameNames.h"
#include "Game/Graphs/Seance/Seance_Camera.graph.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/ViewEffects.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Scene/MaterialSwitcher.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/TextureFlipbook.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Material.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/SeanceRoom.h"
#include "tools/datagen/content/ViewEffectShaders.h"

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace SeanceCameraPart
{
using namespace SeanceRoom;
namespace
{
#define SEANCE_DATA(id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Seance/SeanceData.def"
#undef SEANCE_DATA

enum Fault
{
    kPlain,
    kSmall,  // the same room, for a run on a phone-sized screen
    kBroken, // the picture camera without its Camera, the rig's layer unnamed, the flash's cutscene renamed
};

enum Own : size_t
{
    kButton = kCornerScripts,
    kReceiver,
    kCutscene,
    kSolvedEvent,
    kDropEvent,
    kFlipbook,
    kSwitcher,
    kSnapshot,
    kImpostor,
    kFlagPair,
    kMusic,
    kOwnCount
};

constexpr const char* kWrongItem = "Seance.CameraPuzzle.WrongItem";
constexpr const char* kStartFace = "Seance.CameraPuzzle.StartFace";
constexpr const char* kRenamedCutscene = "Seance.CameraPuzzle.FlashCutscene Renamed";
constexpr const char* kPictureTarget = "Seance.CameraPuzzle.PictureTarget";
// The plate that shows the picture camera's target, on a textured shader of its own.
constexpr const char* kPlate = "Seance.CameraPuzzle.Plate";
constexpr const char* kPlateMaterial = "Seance.CameraPuzzle.PlateMaterial";
constexpr const char* kPlateShader = "Seance.CameraPuzzle/Plate";
const char* const kPlateEs3 = TARVO_TOOLS_UV_VERTEX_ES3 "#ifdef FRAGMENT\n"
                                                        "#version 300 es\n"
                                                        "uniform lowp vec4 _Color;\n"
                                                        "uniform lowp sampler2D _MainTex;\n"
                                                        "in highp vec2 uv;\n"
                                                        "out mediump vec4 SV_Target0;\n"
                                                        "void main() { SV_Target0 = texture(_MainTex, uv) * _Color; }\n"
                                                        "#endif\n";
const char* const kPlateEs2 =
    TARVO_TOOLS_UV_VERTEX_ES2 "#ifdef FRAGMENT\n"
                              "uniform lowp vec4 _Color;\n"
                              "uniform lowp sampler2D _MainTex;\n"
                              "varying highp vec2 uv;\n"
                              "void main() { gl_FragColor = texture2D(_MainTex, uv) * _Color; }\n"
                              "#endif\n";
// The snapshot: its camera renders the first receiver into the capture target, the blur's steps run
// between the scratch and the result, and a plate beside the picture's shows the result (texels
// drawn as they are, so a frame tells a blurred snapshot from a sharp one).
constexpr const char* kSnapshotCamera = "Seance.CameraPuzzle.SnapshotCamera";
constexpr const char* kSnapshotTargets[] = {
    "Seance.CameraPuzzle.SnapshotCapture", "Seance.CameraPuzzle.SnapshotScratch", "Seance.CameraPuzzle.SnapshotResult"};
constexpr const char* kSnapshotPlate = "Seance.CameraPuzzle.SnapshotPlate";
constexpr const char* kSnapshotPlateMaterial = "Seance.CameraPuzzle.SnapshotPlateMaterial";
// The board's boxes carry no texture coordinates, so the snapshot's plate takes them from its own
// x and y (a unit box): the whole result across its face, texel by texel.
constexpr const char* kSnapshotPlateShader = "Seance.CameraPuzzle/SnapshotPlate";
const char* const kSnapshotPlateEs3 = "#ifdef VERTEX\n"
                                      "#version 300 es\n"
                                      "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                      "uniform highp mat4 tarvo_MatrixVP;\n"
                                      "in highp vec4 in_POSITION0;\n"
                                      "out highp vec2 uv;\n"
                                      "void main() {\n"
                                      "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
                                      "    uv = in_POSITION0.xy + 0.5;\n"
                                      "}\n"
                                      "#endif\n"
                                      "#ifdef FRAGMENT\n"
                                      "#version 300 es\n"
                                      "uniform lowp sampler2D _MainTex;\n"
                                      "in highp vec2 uv;\n"
                                      "out mediump vec4 SV_Target0;\n"
                                      "void main() { SV_Target0 = texture(_MainTex, uv); }\n"
                                      "#endif\n";
const char* const kSnapshotPlateEs2 = "#ifdef VERTEX\n"
                                      "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                      "uniform highp mat4 tarvo_MatrixVP;\n"
                                      "attribute highp vec4 _glesVertex;\n"
                                      "varying highp vec2 uv;\n"
                                      "void main() {\n"
                                      "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
                                      "    uv = _glesVertex.xy + 0.5;\n"
                                      "}\n"
                                      "#endif\n"
                                      "#ifdef FRAGMENT\n"
                                      "uniform lowp sampler2D _MainTex;\n"
                                      "varying highp vec2 uv;\n"
                                      "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
                                      "#endif\n";
constexpr int kSnapshotSize = 32;
// What the snapshot's camera sees, away from the board on a layer of its own: a dark box over the
// left half of its view before its white clear colour, one sharp vertical edge down the middle.
constexpr const char* kSnapshotMark = "Seance.CameraPuzzle.SnapshotMark";
constexpr int kSnapshotLayer = 25;
constexpr Vector3f kSnapshotCameraAt{0.0f, 20.0f, -10.0f};
constexpr const char* kFlashMaterials[] = {"Seance.CameraPuzzle.FlashMaterial0", "Seance.CameraPuzzle.FlashMaterial1"};
// The rig's layer (the flash switches it on in the rig's mask).
constexpr int kRevealLayer = 24;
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
constexpr Vector3f kSmallBox{0.5f, 0.5f, 0.3f};
const Shape kBoxes[] = {
    // The top row: the three receivers, the shutter, the flash piece and piece 1 (the middle column
    // stays free: the frame's own check casts a ray down it).
    {kCameraReceiver1, {-4.5f, 2.0f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
    {kCameraReceiver2, {-3.0f, 2.0f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.4f, 0.4f, 0.6f}, true},
    {kCameraReceiver3, {-1.5f, 2.0f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.6f, 0.4f, 0.4f}, true},
    {kCameraShutter, {1.5f, 2.0f, 0.0f}, kItem, {0.9f, 0.2f, 0.2f}, true},
    {kCameraFlashPiece, {3.0f, 2.0f, 0.0f}, kItem, {0.9f, 0.9f, 0.3f}, true},
    {kCameraPiece1, {4.5f, 2.0f, 0.0f}, kItem, {0.3f, 0.8f, 0.8f}, true},
    // The low row: the three items to take and piece 2.
    {kCameraItem1, {-4.5f, -1.0f, 0.0f}, kItem, {0.2f, 0.6f, 0.9f}, true},
    {kCameraItem2, {-3.0f, -1.0f, 0.0f}, kItem, {0.9f, 0.6f, 0.2f}, true},
    {kCameraItem3, {-1.5f, -1.0f, 0.0f}, kItem, {0.6f, 0.2f, 0.9f}, true},
    {kCameraPiece2, {1.5f, -1.0f, 0.0f}, kItem, {0.3f, 0.9f, 0.4f}, true},
    // Under the rows, not touched: the flipbook where the flash piece stands, the result beside it,
    // the plate the picture camera looks at, the shown and toggled pieces and the other states.
    {kCameraFlipbook, {3.0f, 2.0f, -0.3f}, kItem, {1.0f, 1.0f, 1.0f}, false},
    {kCameraFlashResult, {3.0f, 0.5f, 0.0f}, kSmallBox, {0.9f, 0.5f, 0.9f}, false},
    {kCameraShown1, {-4.5f, 0.5f, 0.0f}, kSmallBox, {0.8f, 0.8f, 0.2f}, false},
    {kCameraShown2, {-3.0f, 0.5f, 0.0f}, kSmallBox, {0.2f, 0.8f, 0.8f}, false},
    {kCameraPiece3, {4.5f, -1.0f, 0.0f}, kSmallBox, {0.5f, 0.3f, 0.2f}, false},
    {kCameraPiece4, {-4.5f, -2.5f, 0.0f}, kSmallBox, {0.4f, 0.4f, 0.4f}, false},
    {kCameraPiece5, {-3.5f, -2.5f, 0.0f}, kSmallBox, {0.4f, 0.4f, 0.4f}, false},
    {kCameraHintObject, {-2.5f, -2.5f, 0.0f}, kSmallBox, {0.4f, 0.4f, 0.4f}, false},
};

// The touched objects, which every face holds (the board is one).
const char* const kTouched[] = {kCameraReceiver1, kCameraReceiver2, kCameraReceiver3, kCameraShutter, kCameraFlashPiece,
                                kCameraPiece1,    kCameraItem1,     kCameraItem2,     kCameraItem3,   kCameraPiece2};

struct FaceAt
{
    const char* name;
    bool locked;
};
// The start face (a frame object) first, then the graph's twelve.
const FaceAt kFaces[] = {
    {kStartFace, false},         {kCameraEntryFace, true},    {kCameraFace1, false},     {kCameraFace2, false},
    {kCameraPictureFace, true},  {kCameraRefusalFace, false}, {kCameraFlashFace, false}, {kCameraFlashEndFace, false},
    {kCameraClosingFace, false}, {kCameraFace3, true},        {kCameraFace4, true},      {kCameraFace5, true},
    {kCameraFace6, true},
};
constexpr Vector3f kView{0.0f, 0.0f, -kCameraDistance};

struct Held
{
    const char* name;
    float rgb[3];
    int state;
    const char* displayKey;
};
const Held kHeld[] = {
    {kCameraItem1, {0.2f, 0.6f, 0.9f}, 2, "ITEM_SEANCE_CAMERA_ITEM1"},
    {kCameraItem2, {0.9f, 0.6f, 0.2f}, 0, "ITEM_SEANCE_CAMERA_ITEM2"},
    {kCameraItem3, {0.6f, 0.2f, 0.9f}, 2, "ITEM_SEANCE_CAMERA_ITEM3"},
    {kWrongItem, {0.9f, 0.1f, 0.1f}, 0, "ITEM_SEANCE_CAMERA_WRONG_ITEM"},
};

// The tapped and watched pieces as buttons, with the state each starts in.
struct ButtonAt
{
    const char* name;
    int state;
};
const ButtonAt kButtons[] = {{kCameraShutter, 2}, {kCameraFlashPiece, 0}, {kCameraPiece1, 0}, {kCameraPiece2, 0},
                             {kCameraPiece3, 0},  {kCameraPiece4, 0},     {kCameraPiece5, 0}, {kCameraHintObject, 0}};
// The receivers, each taking its item, and whether it starts active.
struct ReceiverOf
{
    const char* name;
    const char* item;
    bool active;
};
const ReceiverOf kReceivers[] = {{kCameraReceiver1, kCameraItem1, true},
                                 {kCameraReceiver2, kCameraItem2, false},
                                 {kCameraReceiver3, kCameraItem3, true}};
const char* const kSolvedSources[] = {kCameraItem1,  kCameraItem2,  kCameraPiece1,
                                      kCameraPiece2, kCameraPiece3, kCameraFlashPiece};
// The objects the graph shows and hides, and whether each starts shown.
struct Shown
{
    const char* name;
    bool visible;
};
const Shown kShown[] = {{kCameraReceiver1, true},    {kCameraPiece1, false},   {kCameraReceiver3, true},
                        {kCameraShown1, false},      {kCameraShown2, false},   {kCameraFlipbook, false},
                        {kCameraFlashResult, false}, {kCameraFlashPiece, true}};
const char* const kSounding[] = {kCameraReceiver1, kCameraReceiver2, kCameraPiece2, kCameraRefusalSound,
                                 kCameraShutter};
struct CutsceneAt
{
    const char* name;
    Vector3f at;
};
const CutsceneAt kCutscenes[] = {
    {kCameraCutsceneLarge, {-4.5f, 2.0f, -1.0f}},  {kCameraCutsceneSmall, {-4.5f, 1.5f, -1.0f}},
    {kCameraPictureCutscene, {1.5f, 2.0f, -1.0f}}, {kCameraRefusalCutscene, {1.5f, 1.5f, -1.0f}},
    {kCameraFlashCutscene, {3.0f, 2.0f, -1.0f}},   {kCameraClosingCutscene, {1.5f, -1.0f, -1.0f}},
};
constexpr Vector3f kRigAt{6.0f, 4.0f, -kCameraDistance};
struct Marker
{
    const char* cutscene;
    const char* camera;
    ColorRGBAf colour;
};
const Marker kMarkers[] = {
    {kCameraCutsceneLarge, "Seance.CameraPuzzle.CutsceneLargeMarker", ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f)},
    {kCameraCutsceneSmall, "Seance.CameraPuzzle.CutsceneSmallMarker", ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f)},
};

template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

// The snapshot's three targets, the blur's shader (the one the data's named shaders hold, made here
// for the room's own file), the mark its camera sees and the plate showing the result.
bool SnapshotShapes(SmokeRoom::Content& shapes)
{
    RenderTexture* result = nullptr;
    for (const char* name : kSnapshotTargets)
    {
        auto* target = static_cast<RenderTexture*>(
            ::Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (target == nullptr)
            return false;
        target->SetName(name);
        target->SetWidth(kSnapshotSize);
        target->SetHeight(kSnapshotSize);
        target->SetDepthFormat(0);
        target->SetFilterMode(0);
        shapes.assets.push_back(target);
        result = target;
    }
    shapes.shaderBytes.emplace_back();
    auto* blur = static_cast<Shader*>(::Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (blur == nullptr || !ViewEffectShaders::WriteBlurShader(shapes.shaderBytes.back()))
        return false;
    blur->SetName(Game::Names::kBlurShader);
    shapes.shaders.push_back(blur);
    const float markRgb[3] = {0.1f, 0.1f, 0.1f};
    GameObject* mark = Box(shapes, kSnapshotMark, kSnapshotCameraAt + Vector3f(-1.5f, 0.0f, 4.0f),
                           Vector3f(3.0f, 8.0f, 0.2f), markRgb, false);
    if (mark == nullptr)
        return false;
    mark->SetLayer(kSnapshotLayer);
    const float plateRgb[3] = {1.0f, 1.0f, 1.0f};
    GameObject* plate =
        Box(shapes, kSnapshotPlate, Vector3f(3.5f, -2.5f, 0.0f), Vector3f(1.6f, 1.0f, 0.2f), plateRgb, false);
    const GlslShaderForTools desc = {kSnapshotPlateShader, kSnapshotPlateEs3, kSnapshotPlateEs2, "", nullptr, false};
    shapes.shaderBytes.emplace_back();
    auto* plateShader =
        static_cast<Shader*>(::Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    auto* material =
        static_cast<Material*>(::Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    auto* renderer = plate == nullptr ? nullptr : plate->QueryComponent<MeshRenderer>();
    if (plateShader == nullptr || material == nullptr || renderer == nullptr ||
        !WriteGlslShaderForTools(desc, shapes.shaderBytes.back()))
        return false;
    plateShader->SetName(kSnapshotPlateShader);
    shapes.shaders.push_back(plateShader);
    material->ResetDefaults();
    material->SetName(kSnapshotPlateMaterial);
    material->SetShader(plateShader);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = result;
    shapes.assets.push_back(material);
    renderer->SetMaterial(0, material->GetInstanceID());
    return true;
}

bool Shapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& b : kBoxes)
        if (Box(shapes, b.name, b.at, b.size, b.rgb, b.collider) == nullptr)
            return false;
    const float wrongRgb[3] = {0.9f, 0.1f, 0.1f};
    if (Box(shapes, kWrongItem, Vector3f(-20.0f, 0.0f, 0.0f), kItem, wrongRgb, true) == nullptr)
        return false;
    for (int i = 0; i < int(std::size(kHeld)); ++i)
        if (!HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    const ColorRGBAf flash[] = {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), ColorRGBAf(0.2f, 0.2f, 0.9f, 1.0f)};
    for (int i = 0; i < 2; ++i)
        if (ColourMaterial(shapes, kFlashMaterials[i], flash[i]) == nullptr)
            return false;
    // The picture camera's own target.
    auto* target = static_cast<RenderTexture*>(
        ::Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (target == nullptr)
        return false;
    target->SetName(kPictureTarget);
    target->SetWidth(64);
    target->SetHeight(64);
    target->SetDepthFormat(2);
    shapes.assets.push_back(target);
    // The plate below the shutter, drawing the target (black until the picture is rendered into it).
    const float plateRgb[3] = {1.0f, 1.0f, 1.0f};
    GameObject* plate = Box(shapes, kPlate, Vector3f(1.5f, -2.5f, 0.0f), Vector3f(1.6f, 1.0f, 0.2f), plateRgb, false);
    const GlslShaderForTools desc = {kPlateShader, kPlateEs3, kPlateEs2, "", nullptr, false};
    shapes.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(::Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    auto* material =
        static_cast<Material*>(::Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    auto* renderer = plate == nullptr ? nullptr : plate->QueryComponent<MeshRenderer>();
    if (shader == nullptr || material == nullptr || renderer == nullptr ||
        !WriteGlslShaderForTools(desc, shapes.shaderBytes.back()))
        return false;
    shader->SetName(kPlateShader);
    shapes.shaders.push_back(shader);
    material->ResetDefaults();
    material->SetName(kPlateMaterial);
    material->SetShader(shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = target;
    shapes.assets.push_back(material);
    renderer->SetMaterial(0, material->GetInstanceID());
    return SnapshotShapes(shapes) &&
           LiftClip(shapes, kCameraShakeClip, kRigAt, kClipSeconds, Vector3f(0.0f, 0.1f, 0.0f));
}

template <class T> T* AssetNamed(const SmokeRoom::Content& shapes, const char* name)
{
    for (Object* o : shapes.assets)
        if (auto* t = dynamic_cast<T*>(o); t != nullptr && std::string(t->GetName()) == name)
            return t;
    return nullptr;
}

Camera* DisabledCamera(Room& room, GameObject& go)
{
    auto* camera = static_cast<Camera*>(room.AddComponent(go, "Camera"));
    if (camera == nullptr)
        return nullptr;
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    return camera;
}

bool Build(Room& room, int fault)
{
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    float x = -6.0f;
    for (const FaceAt& f : kFaces)
    {
        const Vector3f at(x += 1.0f, -4.5f, 0.5f);
        if (room.Face(f.name, at, kView - at, f.locked, items) == nullptr)
            return false;
    }
    for (const Held& h : kHeld)
    {
        Game::InventoryItem* item = room.Held(h.name, h.state, h.displayKey);
        if (item == nullptr)
            return false;
        if (h.name == kWrongItem)
            room.Give(item);
    }
    std::vector<std::pair<std::string, Game::PuzzleItem*>> hinted;
    for (const ButtonAt& b : kButtons)
    {
        auto* button = room.Item<Game::PuzzleItemButton>(b.name, kButton, b.state);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        hinted.emplace_back(b.name, button);
    }
    for (const ReceiverOf& r : kReceivers)
    {
        auto* receiving = room.Item<Game::PuzzleItemReceiveInventory>(r.name, kReceiver, r.active ? 2 : 0);
        if (receiving == nullptr)
            return false;
        receiving->items->Add(room.HeldItem(r.item));
        hinted.emplace_back(r.name, receiving);
        room.Add(*room.Object(r.name), kDropEvent);
    }
    if (!room.Ok())
        return false;
    for (auto& [name, item] : hinted)
    {
        const std::string key = "SEANCE_CAMERA_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = false;
    }
    for (const char* name : kSolvedSources)
        room.Add(*room.Object(name), kSolvedEvent);
    for (const Shown& s : kShown)
        if (auto* v = room.Add<Game::VisibilityController>(*room.Object(s.name), kVisibility))
            v->visible = s.visible;
    for (const char* name : {kCameraRefusalSound, kCameraFlagPair, kCameraSnapshot, kCameraFaceViews})
        room.Plain(name, Vector3f(0.0f, -8.0f, 0.0f));
    for (const char* name : kSounding)
        if (auto* source = static_cast<AudioSource*>(room.AddComponent(*room.Object(name), "AudioSource")))
            source->SetPlayOnAwake(false);
    room.Add(*room.Object(kCameraFlagPair), kFlagPair);
    room.Add(*room.Object(kCameraFaceViews), kImpostor);
    // The snapshot: its own camera on the first receiver, clearing black around it, and the blur's
    // targets and shader.
    if (auto* snapshot = room.Add<Game::ProgressiveBlurCapture>(*room.Object(kCameraSnapshot), kSnapshot))
    {
        GameObject& view = room.Plain(kSnapshotCamera, kSnapshotCameraAt);
        Camera* camera = DisabledCamera(room, view);
        RenderTexture* targets[3] = {};
        for (int i = 0; i < 3; ++i)
            targets[i] = AssetNamed<RenderTexture>(room.Shapes(), kSnapshotTargets[i]);
        Shader* blur = nullptr;
        for (Object* o : room.Shapes().shaders)
            if (std::string(o->GetName()) == Game::Names::kBlurShader)
                blur = static_cast<Shader*>(o);
        if (camera == nullptr || targets[0] == nullptr || targets[1] == nullptr || targets[2] == nullptr ||
            blur == nullptr)
            return room.Fail("the snapshot cannot be made");
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        camera->SetCullingMask(1u << kSnapshotLayer);
        snapshot->SourceCamera = Wrap<TarvoEngine::Camera>(camera);
        snapshot->CaptureTarget = Wrap<TarvoEngine::RenderTexture>(targets[0]);
        snapshot->Scratch = Wrap<TarvoEngine::RenderTexture>(targets[1]);
        snapshot->Result = Wrap<TarvoEngine::RenderTexture>(targets[2]);
        snapshot->BlurShader = Wrap<TarvoEngine::Shader>(blur);
    }
    // The flipbook and its two materials (the flash puts the first back).
    GameObject* flipbookObject = room.Object(kCameraFlipbook);
    if (flipbookObject == nullptr)
        return false;
    room.Add(*flipbookObject, kFlipbook);
    if (auto* switcher = room.Add<Game::MaterialSwitcher>(*flipbookObject, kSwitcher))
        for (const char* name : kFlashMaterials)
            switcher->materials->Add(Wrap<TarvoEngine::Material>(AssetNamed<Material>(room.Shapes(), name)));
    // The eyepiece is the frame's, on the controller's object.
    if (room.Object(kCameraGoggles) != &room.Controls() || room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the eyepiece and the cutscenes' controller are not on ") + kGameController);
    // The rig: its own camera drawing the default layer, its camera controller, its shake clip.
    GameObject& rig = room.Plain(kCameraRig, kRigAt);
    if (DisabledCamera(room, rig) == nullptr || room.Add(rig, kCameraController) == nullptr ||
        !room.Clip(kCameraRig, kCameraShakeClip))
        return false;
    // The picture camera renders into its own target; the broken room's has no Camera.
    GameObject& picture = room.Plain(kCameraPictureCamera, Vector3f(0.0f, 0.5f, -6.0f));
    if (fault != kBroken)
    {
        Camera* camera = DisabledCamera(room, picture);
        auto* target = AssetNamed<RenderTexture>(room.Shapes(), kPictureTarget);
        if (camera == nullptr || target == nullptr)
            return room.Fail("the picture camera cannot be made");
        camera->SetTargetTexture(target);
        // A clear colour of its own, so the plate shows the picture where the board leaves it free.
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.9f, 0.5f, 0.1f, 1.0f));
    }
    if (!room.Moods(kMusic, {kCameraClosingMood}))
        return false;
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    if (DisabledCamera(room, cutsceneCamera) == nullptr)
        return false;
    for (const CutsceneAt& c : kCutscenes)
    {
        const bool renamed = fault == kBroken && c.name == kCameraFlashCutscene;
        Game::Cutscene* cutscene =
            OneTrackCutscene(room, room.Plain(renamed ? kRenamedCutscene : c.name, c.at), kCutscene);
        if (cutscene == nullptr)
            return false;
        // The first receiver's two cutscenes each show a marker of their own in the screen's bottom
        // right corner from their track on (its camera's clear colour), so a frame tells them apart.
        // The broken room has none: with them its graph's look-up missed face 1.
        for (const Marker& m : kMarkers)
            if (c.name == m.cutscene && fault != kBroken)
            {
                GameObject& view = room.Plain(m.camera, Vector3f(0.0f, 30.0f, -5.0f));
                Camera* marker = DisabledCamera(room, view);
                if (marker == nullptr)
                    return false;
                marker->SetCullingMask(0u);
                marker->SetClearFlags(kCameraClearSolidColor);
                marker->SetBackgroundColor(m.colour);
                marker->SetNormalizedViewportRect(Rectf(0.9f, 0.0f, 0.1f, 0.1f));
                cutscene->tracks->Data()[0]->camera = Wrap<TarvoEngine::Camera>(marker);
            }
    }
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"receiver-1", kCameraReceiver1}, {"receiver-2", kCameraReceiver2},   {"receiver-3", kCameraReceiver3},
        {"item-1", kCameraItem1},         {"item-2", kCameraItem2},           {"item-3", kCameraItem3},
        {"shutter", kCameraShutter},      {"flash-piece", kCameraFlashPiece}, {"piece-1", kCameraPiece1},
        {"piece-2", kCameraPiece2},
    };
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names. The strip holds the wrong item (slot 0) from the start; each item
// taken goes to slot 1 and leaves it when placed.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    const std::string input = std::string(CameraCorner().hostName) + " CallInput ";
    const auto take = [&](const char* item) {
        return std::vector<Step>{Tap(item, start, 2), Wait(78), HudTap("prompt", 2), Wait(20)};
    };
    std::vector<std::vector<Step>> rows = {
        // "Begin": the entry face unlocked.
        {Wait(10), Message(input + "Begin"), Wait(10), Moment("begun")},
        // The wrong item on receiver 1: not its item, it stays in the strip.
        {HudDrag("slot0", "receiver-1", start, 22), Wait(30), Moment("wrong-refused")},
        // The shutter before arming: its press (checkpoint 9), its release refused (a sound and the
        // refusal's cutscene).
        {Tap("shutter", start, 4), Wait(10), Look("refusal"), Wait(80), Moment("refused")},
    };
    // Item 1 taken (checkpoint 1) and on receiver 1: the cutscene that suits the screen, then item 2
    // active (checkpoint 2).
    rows.push_back(take("item-1"));
    rows.push_back({HudDrag("slot1", "receiver-1", start, 22), Wait(40), Look("first-cutscene"), Wait(120),
                    Moment("first-placed")});
    // Item 2 taken (checkpoint 3) and on receiver 2: piece 1 shown and active (checkpoint 4).
    rows.push_back(take("item-2"));
    rows.push_back({HudDrag("slot1", "receiver-2", start, 22), Wait(30), Moment("second-placed")});
    // Item 3 taken and on receiver 3: the camera armed (checkpoint 7).
    rows.push_back(take("item-3"));
    rows.push_back({HudDrag("slot1", "receiver-3", start, 22), Wait(30), Moment("armed")});
    // The shutter again: the picture rendered, the picture cutscene, checkpoint 8 and "Picture taken".
    rows.push_back({Tap("shutter", start, 4), Wait(2), Look("picture"), Wait(100), Moment("picture-taken")});
    // The flash piece: the flash sequence (2.5 s, then 0.8 s to the white flash), its cutscene and
    // checkpoint 10.
    rows.push_back({Tap("flash-piece", start, 2), Wait(60), Look("flipbook"), Wait(142), Look("white"), Wait(150),
                    Moment("flashed")});
    // Piece 1 (checkpoint 5), then piece 2: the closing cutscene and the mood; checkpoint 6 and "End".
    rows.push_back({Tap("piece-1", start, 2), Wait(20), Moment("piece-1-solved")});
    rows.push_back({Tap("piece-2", start, 2), Wait(30), Look("closing"), Wait(100), Moment("end")});
    std::vector<Step> steps;
    for (const std::vector<Step>& row : rows)
        steps.insert(steps.end(), row.begin(), row.end());
    return steps;
}

bool WriteReplay(const Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, ReplayObjects(built));
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    // A continued run goes on from the camera armed (checkpoint 7): its first release takes the picture.
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "armed", folder, "seance-camera", error);
}
} // namespace
} // namespace SeanceCameraPart

const SeanceRoom::Corner& SeanceRoom::CameraCorner()
{
    using namespace SeanceCameraPart;
    static const Corner corner{
        "SeanceCamera",
        "Seance.Camera.Graph",
        "seance-camera",
        {{"seance-camera",
          "the Seance camera (tools/datagen/content/SeanceCameraPart.cpp on SeanceRoom.h): the Seance_Camera graph's "
          "45 names with the components its chains reach, its 12 faces, six cutscenes and the graph's host with its "
          "saver; its replay in seance-camera.touches, seance-camera.moments and seance-camera-continue.touches",
          kPlain},
         {"seance-camera-small", "seance-camera, for a run on a phone-sized screen (--screen-dpi 326)", kSmall},
         {"seance-camera-broken",
          "seance-camera with the picture camera's Camera taken away, the rig's layer out of the tag manager and the "
          "flash's cutscene object named otherwise",
          kBroken, false, kCameraRevealLayer}},
        &Game::Seance_CameraComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type,
         &Game::PuzzleItemSolvedEvent::s_Type, &Game::InventoryDroppedOnReceiverEvent::s_Type,
         &Game::TextureFlipbook::s_Type, &Game::MaterialSwitcher::s_Type, &Game::ProgressiveBlurCapture::s_Type,
         &Game::FaceImpostor::s_Type, &Game::SavedFlagPair::s_Type, &Game::MusicManager::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Seance/Seance_Camera.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {{kRevealLayer, kCameraRevealLayer}},
        &Shapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 11);
    return corner;
}
