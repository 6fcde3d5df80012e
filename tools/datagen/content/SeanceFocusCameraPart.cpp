// The Seance focus camera (variants "seance-focus-camera", "seance-focus-camera-broken") on the room
// frame (SeanceRoom.h): every name the Seance_FocusCamera graph looks up (Game/Graphs/Seance/
// SeanceData.def) on exactly one object with its role's components, on one board before the main
// camera seen from four faces whose views stand where the start face's does (so a touch lands alike
// whichever face the camera is on). The initial states no graph sets: the three receivers and the
// button active, their three items and a wrong one in the strip, the pieces waiting, faces 2 and 3
// locked. The pieces are buttons the player taps; the four animated boxes carry their clips. The
// picture camera and the face camera render into targets of their own, which two plates below the
// board show (black until a render); the reveal box stands on the graph's layer, which the main camera
// does not draw until the press's chain switches it on. The broken variant takes both cameras' Camera
// away and leaves the layer out of the tag manager. The replay (seance-focus-camera.touches, .moments,
// and the -continue run from the button armed and saved) refuses a wrong item, presses the button
// unarmed, then plays the receivers, the two solved pieces to "End", the arming and two presses
// (Tests/Classes/PlayerEndToEnd.py, cases player_e2e_seance_focus_camera*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Graphs/Seance/Seance_FocusCamera.graph.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/SeanceRoom.h"

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace SeanceFocusCameraPart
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
    kBroken, // both cameras without their Camera, the layer unnamed
};

enum Own : size_t
{
    kButton = kCornerScripts,
    kReceiver,
    kSolvedEvent,
    kDropEvent,
    kOwnCount
};

constexpr const char* kWrongItem = "Seance.FocusCamera.WrongItem";
constexpr const char* kStartFace = "Seance.FocusCamera.StartFace";
constexpr const char* kRevealBox = "Seance.FocusCamera.RevealBox";
// The graph's layer: the reveal box stands on it.
constexpr int kRevealLayer = 25;
constexpr float kClipSeconds = 0.5f;
// The plates that show the two cameras' targets, on a textured shader of their own.
constexpr const char* kPlateShader = "Seance.FocusCamera/Plate";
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
struct Plate
{
    const char* camera; // the camera whose target it shows
    const char* plate;
    const char* material;
    const char* target;
    Vector3f at;
    ColorRGBAf clear; // the camera's clear colour
};
const Plate kPlates[] = {
    {kFocusPictureCamera,
     "Seance.FocusCamera.PicturePlate",
     "Seance.FocusCamera.PicturePlateMaterial",
     "Seance.FocusCamera.PictureTarget",
     {1.5f, -2.5f, 0.0f},
     ColorRGBAf(0.9f, 0.5f, 0.1f, 1.0f)},
    {kFocusFaceCamera,
     "Seance.FocusCamera.FacePlate",
     "Seance.FocusCamera.FacePlateMaterial",
     "Seance.FocusCamera.FaceTarget",
     {3.5f, -2.5f, 0.0f},
     ColorRGBAf(0.1f, 0.7f, 0.3f, 1.0f)},
};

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
    // The top row: the three receivers, the button and the two pieces (the middle column stays free:
    // the frame's own check casts a ray down it).
    {kFocusReceiver1, {-4.5f, 2.0f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
    {kFocusReceiver2, {-3.0f, 2.0f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.4f, 0.4f, 0.6f}, true},
    {kFocusReceiver3, {-1.5f, 2.0f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.6f, 0.4f, 0.4f}, true},
    {kFocusButton, {1.5f, 2.0f, 0.0f}, kItem, {0.9f, 0.2f, 0.2f}, true},
    {kFocusPiece1, {3.0f, 2.0f, 0.0f}, kItem, {0.3f, 0.8f, 0.8f}, true},
    {kFocusPiece2, {4.5f, 2.0f, 0.0f}, kItem, {0.3f, 0.9f, 0.4f}, true},
    // The low row, not touched: the four animated boxes, the shown piece and the three items' boxes.
    {kFocusAnimated1, {-4.5f, -1.0f, 0.0f}, kSmallBox, {0.8f, 0.8f, 0.2f}, false},
    {kFocusAnimated2, {-3.0f, -1.0f, 0.0f}, kSmallBox, {0.2f, 0.8f, 0.8f}, false},
    {kFocusAnimated3, {-1.5f, -1.0f, 0.0f}, kSmallBox, {0.8f, 0.2f, 0.8f}, false},
    {kFocusAnimated4, {1.5f, -1.0f, 0.0f}, kSmallBox, {0.2f, 0.2f, 0.8f}, false},
    {kFocusShown, {3.0f, -1.0f, 0.0f}, kSmallBox, {0.9f, 0.9f, 0.9f}, false},
};
const char* const kAnimated[][2] = {{kFocusAnimated1, kFocusClip1},
                                    {kFocusAnimated2, kFocusClip2},
                                    {kFocusAnimated3, kFocusClip3},
                                    {kFocusAnimated4, kFocusClip4}};
// The reveal box, large, on the graph's layer.
constexpr Vector3f kRevealAt{-3.0f, -3.0f, 0.0f};
constexpr float kRevealRgb[3] = {1.0f, 0.0f, 1.0f};

// The touched objects, which every face holds (the board is one).
const char* const kTouched[] = {kFocusReceiver1, kFocusReceiver2, kFocusReceiver3,
                                kFocusButton,    kFocusPiece1,    kFocusPiece2};
struct FaceAt
{
    const char* name;
    bool locked;
};
// The start face (a frame object) first, then the graph's three.
const FaceAt kFaces[] = {{kStartFace, false}, {kFocusFace1, false}, {kFocusFace2, true}, {kFocusFace3, true}};
constexpr Vector3f kView{0.0f, 0.0f, -kCameraDistance};

struct Held
{
    const char* name;
    float rgb[3];
    const char* displayKey;
};
// In the strip from the start, in this order.
const Held kHeld[] = {
    {kWrongItem, {0.9f, 0.1f, 0.1f}, "ITEM_SEANCE_FOCUS_WRONG_ITEM"},
    {kFocusItem1, {0.2f, 0.6f, 0.9f}, "ITEM_SEANCE_FOCUS_ITEM1"},
    {kFocusItem2, {0.9f, 0.6f, 0.2f}, "ITEM_SEANCE_FOCUS_ITEM2"},
    {kFocusItem3, {0.6f, 0.2f, 0.9f}, "ITEM_SEANCE_FOCUS_ITEM3"},
};
struct ButtonAt
{
    const char* name;
    int state;
};
const ButtonAt kButtons[] = {{kFocusButton, 2}, {kFocusPiece1, 0}, {kFocusPiece2, 0}};
struct ReceiverOf
{
    const char* name;
    const char* item;
};
const ReceiverOf kReceivers[] = {
    {kFocusReceiver1, kFocusItem1}, {kFocusReceiver2, kFocusItem2}, {kFocusReceiver3, kFocusItem3}};
// The objects the graph shows and hides, and whether each starts shown.
struct Shown
{
    const char* name;
    bool visible;
};
const Shown kShown[] = {{kFocusReceiver1, true},
                        {kFocusReceiver3, true},
                        {kFocusPiece1, false},
                        {kFocusShown, false},
                        {kFocusAnimated2, true}};

template <class T> T* AssetNamed(const SmokeRoom::Content& shapes, const char* name)
{
    for (Object* o : shapes.assets)
        if (auto* t = dynamic_cast<T*>(o); t != nullptr && std::string(t->GetName()) == name)
            return t;
    return nullptr;
}

bool Shapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& b : kBoxes)
        if (Box(shapes, b.name, b.at, b.size, b.rgb, b.collider) == nullptr)
            return false;
    // The held items' pickups stand out of sight: the items are in the strip from the start.
    for (int i = 0; i < int(std::size(kHeld)); ++i)
        if (Box(shapes, kHeld[i].name, Vector3f(-20.0f - 2.0f * float(i), 0.0f, 0.0f), kItem, kHeld[i].rgb, true) ==
                nullptr ||
            !HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    GameObject* reveal = Box(shapes, kRevealBox, kRevealAt, Vector3f(1.6f, 1.0f, 0.2f), kRevealRgb, false);
    if (reveal == nullptr)
        return false;
    reveal->SetLayer(kRevealLayer);
    // The plates' shader, then each camera's target and its plate drawing it.
    const GlslShaderForTools desc = {kPlateShader, kPlateEs3, kPlateEs2, "", nullptr, false};
    shapes.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(::Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (shader == nullptr || !WriteGlslShaderForTools(desc, shapes.shaderBytes.back()))
        return false;
    shader->SetName(kPlateShader);
    shapes.shaders.push_back(shader);
    const float plateRgb[3] = {1.0f, 1.0f, 1.0f};
    for (const Plate& p : kPlates)
    {
        auto* target = static_cast<RenderTexture*>(
            ::Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        auto* material =
            static_cast<Material*>(::Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
        GameObject* plate = Box(shapes, p.plate, p.at, Vector3f(1.6f, 1.0f, 0.2f), plateRgb, false);
        auto* renderer = plate == nullptr ? nullptr : plate->QueryComponent<MeshRenderer>();
        if (target == nullptr || material == nullptr || renderer == nullptr)
            return false;
        target->SetName(p.target);
        target->SetWidth(64);
        target->SetHeight(64);
        target->SetDepthFormat(2);
        shapes.assets.push_back(target);
        material->ResetDefaults();
        material->SetName(p.material);
        material->SetShader(shader);
        material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = target;
        shapes.assets.push_back(material);
        renderer->SetMaterial(0, material->GetInstanceID());
    }
    for (const Shape& b : kBoxes)
        for (const auto& [object, clip] : kAnimated)
            if (b.name == object && !LiftClip(shapes, clip, b.at, kClipSeconds, Vector3f(0.0f, 0.3f, 0.0f)))
                return false;
    return true;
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
    float x = -4.0f;
    for (const FaceAt& f : kFaces)
    {
        const Vector3f at(x += 1.0f, -4.5f, 0.5f);
        if (room.Face(f.name, at, kView - at, f.locked, items) == nullptr)
            return false;
    }
    for (const Held& h : kHeld)
    {
        Game::InventoryItem* item = room.Held(h.name, 0, h.displayKey);
        if (item == nullptr)
            return false;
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
        auto* receiving = room.Item<Game::PuzzleItemReceiveInventory>(r.name, kReceiver, 2);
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
        const std::string key = "SEANCE_FOCUS_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = false;
    }
    for (const char* name : {kFocusPiece1, kFocusPiece2})
        room.Add(*room.Object(name), kSolvedEvent);
    for (const Shown& s : kShown)
        if (auto* v = room.Add<Game::VisibilityController>(*room.Object(s.name), kVisibility))
            v->visible = s.visible;
    for (const auto& [object, clip] : kAnimated)
        if (!room.Clip(object, clip))
            return false;
    // The two cameras render into their own targets; the broken room's have no Camera.
    float y = 0.5f;
    for (const Plate& p : kPlates)
    {
        GameObject& go = room.Plain(p.camera, Vector3f(0.0f, y -= 0.5f, -6.0f));
        if (fault == kBroken)
            continue;
        Camera* camera = DisabledCamera(room, go);
        auto* target = AssetNamed<RenderTexture>(room.Shapes(), p.target);
        if (camera == nullptr || target == nullptr)
            return room.Fail(std::string("the camera cannot be made: ") + p.camera);
        camera->SetTargetTexture(target);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(p.clear);
    }
    // The main camera (the frame's) is the one whose mask the press's chain changes.
    if (room.Object(kFocusMainCamera) != &room.MainCamera())
        return room.Fail(std::string(kFocusMainCamera) + " is not the main camera");
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"receiver-1", kFocusReceiver1}, {"receiver-2", kFocusReceiver2}, {"receiver-3", kFocusReceiver3},
        {"button", kFocusButton},        {"piece-1", kFocusPiece1},       {"piece-2", kFocusPiece2},
    };
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names. The strip holds the wrong item (slot 0) and the three items from the
// start; an item placed leaves its slot and the later ones move up.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    // A press of the armed button: 0.5 s, the white flash (its middle frame a look), the picture camera's
    // render, 1.0 s, face 2 unlocked and focused (face 1 left: the face camera renders), clip 4, the
    // layer on the main camera, face 3 unlocked.
    const auto press = [&](const std::string& n)
    {
        return std::vector<Step>{Tap("button", start, 2), Wait(33),  Look("white-" + n),    Wait(60),
                                 Look("focus-" + n),      Wait(100), Moment("pressed-" + n)};
    };
    std::vector<std::vector<Step>> rows = {
        // The wrong item on receiver 2: not its item, it stays in the strip.
        {Wait(10), HudDrag("slot0", "receiver-2", start, 22), Wait(30), Moment("wrong-refused")},
        // The button before arming: nothing.
        {Tap("button", start, 2), Wait(60), Moment("unarmed")},
        // Item 1 on receiver 1: the receiver and the piece shown, face 1 focused, clip 1, item 2 active.
        {HudDrag("slot1", "receiver-1", start, 22), Wait(20), Look("first-placed"), Wait(100), Moment("first")},
        // Item 2 on receiver 2: piece 1 shown and active; its tap makes piece 2 active, whose tap plays
        // clips 3 and 2, then hides the second clip's box and raises "End".
        {HudDrag("slot1", "receiver-2", start, 22), Wait(30), Moment("second")},
        {Tap("piece-1", start, 2), Wait(20), Moment("piece-1-solved")},
        {Tap("piece-2", start, 2), Wait(90), Moment("ended")},
        // Item 3 on receiver 3: the button armed; a save keeps the flag.
        {HudDrag("slot1", "receiver-3", start, 22), Wait(20), Message(LoaderCopy() + " RequestSave"), Wait(5),
         Moment("armed")},
    };
    rows.push_back(press("1"));
    rows.push_back(press("2"));
    std::vector<Step> steps;
    for (const std::vector<Step>& row : rows)
        steps.insert(steps.end(), row.begin(), row.end());
    steps.push_back(Moment("end"));
    return steps;
}

bool WriteReplay(const Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, ReplayObjects(built));
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    // A continued run goes on from the button armed and saved: its first press runs the sequence.
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "armed", folder, "seance-focus-camera", error);
}
} // namespace
} // namespace SeanceFocusCameraPart

const SeanceRoom::Corner& SeanceRoom::FocusCameraCorner()
{
    using namespace SeanceFocusCameraPart;
    static const Corner corner{
        "SeanceFocusCamera",
        "Seance.FocusCamera.Graph",
        "seance-focus-camera",
        {{"seance-focus-camera",
          "the Seance focus camera (tools/datagen/content/SeanceFocusCameraPart.cpp on SeanceRoom.h): the "
          "Seance_FocusCamera graph's 20 names with the components its flows reach, its faces, the two cameras' "
          "targets, the reveal layer's box and the graph's host with its saver; its replay in "
          "seance-focus-camera.touches, seance-focus-camera.moments and seance-focus-camera-continue.touches",
          kPlain},
         {"seance-focus-camera-broken",
          "seance-focus-camera with the picture and face cameras' Camera taken away and the reveal layer out of the "
          "tag manager",
          kBroken, false, kFocusRevealLayer}},
        &Game::Seance_FocusCameraComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type,
         &Game::PuzzleItemSolvedEvent::s_Type, &Game::InventoryDroppedOnReceiverEvent::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Seance/Seance_FocusCamera.literals.inc"
#undef GRAPH_LITERAL
        },
        4,
        {{kRevealLayer, kFocusRevealLayer}},
        &Shapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 4);
    return corner;
}
