// The Temple's mirror (variants "temple-mirror", "temple-mirror-no-layer") on the Temple's frame
// (tools/datagen/content/TempleRoom.h): every object the Temple_Mirror graph looks up by name, from
// the Temple's name table, on one board seen from faces whose views stand where the start face's
// does. The receiver box (active, shown) takes the expected item, a pickup; the spinner box (hidden,
// inactive until cutscene A's end) is a box spinner whose two sliders, dragged onto their ends, solve
// it (a swap each time, with its swap event); each box renders its reflection camera into its own
// render texture, which its material shows on its front face as in a mirror. The two cameras over the main one draw the
// left and the right half of the screen, the first on layer A, the second on layer B, each layer holding a mark. The
// companion items, the swapped-side item, the watched item and the hint item are buttons (the watched one active); a
// wrong item starts in the inventory. Bad scene data: "temple-mirror-no-layer" (layer B left out of the tag manager).
// The replay (temple-mirror.touches, .moments, and the -continue run after the first swap) calls "Begin" through the
// host's driver, refuses a wrong item, places the expected one and swaps the boxes twice
// (Tests/Classes/PlayerEndToEnd.py, cases player_e2e_temple_mirror*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Temple/Temple_Mirror.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemBoxSpinner.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/PlaneProjectionMaterial.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/TempleRoom.h"

#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace TempleMirrorPart
{
using namespace TempleRoom;
#define TEMPLE_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Temple/TempleData.def"
#undef TEMPLE_DATA

enum OwnScript : size_t
{
    kButton = kCornerScripts,
    kReceiver,
    kCutscene,
    kSpinner,
    kSlider,
    kProjection,
    kMusic,
    kOwnCount
};

enum Fault
{
    kPlain,
    kNoLayer, // layer B left out of the tag manager
};

// The two layers the graph names (unused by the other corners).
constexpr int kLayerIndexA = 22, kLayerIndexB = 23;
constexpr const char* kWrongItem = "Temple.Mirror.WrongItem";
constexpr const char* kStartFace = "Temple.Mirror.StartFace";
constexpr const char* kToneName = "Temple.Mirror.Tone";
constexpr const char* kLayerMarks[2] = {"Temple.Mirror.LayerAMark", "Temple.Mirror.LayerBMark"};
const char* const kSliders[2] = {"Temple.Mirror.SliderA", "Temple.Mirror.SliderB"};
constexpr float kSliderTravel = 1.5f;
constexpr Vector3f kSliderSize{0.5f, 0.5f, 0.4f};

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kItem{0.9f, 0.9f, 0.4f};
constexpr Vector3f kBox{1.6f, 1.6f, 0.6f};
const Shape kShapes[] = {
    // The top row: the two boxes with the sliders between them (the middle column stays free: the
    // frame's own check casts a ray down it).
    {kMirrorReceiverBox, {-4.0f, 2.0f, 0.0f}, kBox, {0.5f, 0.5f, 0.55f}, true},
    {kMirrorSpinnerBox, {3.5f, 2.0f, 0.0f}, kBox, {0.3f, 0.5f, 0.8f}, true},
    {kSliders[0], {-2.5f, 2.6f, 0.0f}, kSliderSize, {1.0f, 0.8f, 0.1f}, true},
    {kSliders[1], {-2.5f, 1.2f, 0.0f}, kSliderSize, {0.3f, 0.9f, 0.4f}, true},
    // The low row: the buttons.
    {kMirrorWatchedItem, {-4.5f, -1.0f, 0.0f}, kItem, {0.2f, 0.9f, 0.5f}, true},
    {kMirrorCompanionItem1, {-3.0f, -1.0f, 0.0f}, kItem, {0.8f, 0.6f, 0.2f}, true},
    {kMirrorCompanionItem2, {-1.5f, -1.0f, 0.0f}, kItem, {0.8f, 0.4f, 0.2f}, true},
    {kMirrorSwappedSideItem, {1.5f, -1.0f, 0.0f}, kItem, {0.6f, 0.3f, 0.8f}, true},
    {kMirrorHintItem, {3.0f, -1.0f, 0.0f}, kItem, {0.9f, 0.9f, 0.9f}, true},
    {kMirrorExpectedItem, {4.5f, -1.0f, 0.0f}, kItem, {0.2f, 0.6f, 0.9f}, true},
    // The marks the two cameras draw, one on each layer.
    {kLayerMarks[0], {-1.5f, -3.0f, 0.0f}, kItem, {0.2f, 0.9f, 0.3f}, false},
    {kLayerMarks[1], {1.5f, -3.0f, 0.0f}, kItem, {0.2f, 0.4f, 0.95f}, false},
};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kMirrorReceiverBox,    kMirrorSpinnerBox,      kSliders[0],
                                kSliders[1],           kMirrorWatchedItem,     kMirrorCompanionItem1,
                                kMirrorCompanionItem2, kMirrorSwappedSideItem, kMirrorHintItem,
                                kMirrorExpectedItem};

// The faces: the start face (a frame object) straight before the board, the graph's faces beside it,
// their views where the start face's stands. Face A is the true side's, open at the start.
struct FaceAt
{
    const char* name;
    Vector3f at;
    bool locked;
};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}, false},
    {kMirrorEntryFace, {-3.0f, -4.5f, 0.5f}, true},
    {kMirrorPlacementFace, {-1.5f, -4.5f, 0.5f}, true},
    {kMirrorFaceA, {0.0f, -4.5f, 0.5f}, false},
    {kMirrorFaceB, {1.5f, -4.5f, 0.5f}, true},
    {kMirrorCutsceneBFace, {3.0f, -4.5f, 0.5f}, true},
};
constexpr Vector3f kView{0.0f, 0.0f, -kCameraDistance};

const HeldLook kHeld[] = {
    {kMirrorExpectedItem, {0.2f, 0.6f, 0.9f}},
    {kWrongItem, {0.9f, 0.1f, 0.1f}},
};

// The buttons with the state each starts in.
struct ButtonAt
{
    const char* name;
    int state;
};
const ButtonAt kButtons[] = {{kMirrorWatchedItem, 2},
                             {kMirrorCompanionItem1, 0},
                             {kMirrorCompanionItem2, 0},
                             {kMirrorSwappedSideItem, 0},
                             {kMirrorHintItem, 0}};

// The boxes' material: the reflection target seen as in a mirror on the box's front face (the
// frame's cube has no texture coordinates: the face's own place is the look-up, turned left for
// right), every other face the target's edge.
constexpr const char* kReflectionShader = "Temple.Mirror.ReflectionShader";
const char* const kReflectionEs3 = "#ifdef VERTEX\n"
                                   "#version 300 es\n"
                                   "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                   "uniform highp mat4 tarvo_MatrixVP;\n"
                                   "in highp vec4 in_POSITION0;\n"
                                   "out highp vec2 uv;\n"
                                   "void main() {\n"
                                   "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
                                   "    uv = vec2(0.5 - in_POSITION0.x, 0.5 + in_POSITION0.y);\n"
                                   "}\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "#version 300 es\n"
                                   "uniform lowp vec4 _Color;\n"
                                   "uniform lowp sampler2D _MainTex;\n"
                                   "in highp vec2 uv;\n"
                                   "out mediump vec4 SV_Target0;\n"
                                   "void main() { SV_Target0 = texture(_MainTex, uv) * _Color; }\n"
                                   "#endif\n";
const char* const kReflectionEs2 = "#ifdef VERTEX\n"
                                   "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                   "uniform highp mat4 tarvo_MatrixVP;\n"
                                   "attribute highp vec4 _glesVertex;\n"
                                   "varying highp vec2 uv;\n"
                                   "void main() {\n"
                                   "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
                                   "    uv = vec2(0.5 - _glesVertex.x, 0.5 + _glesVertex.y);\n"
                                   "}\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "uniform lowp vec4 _Color;\n"
                                   "uniform lowp sampler2D _MainTex;\n"
                                   "varying highp vec2 uv;\n"
                                   "void main() { gl_FragColor = texture2D(_MainTex, uv) * _Color; }\n"
                                   "#endif\n";
// What a reflection camera clears to: the middle of each box's picture, where no object stands.
constexpr float kReflectionClear[3] = {0.95f, 0.45f, 0.1f};

template <class T> qv::Ref<T> Wrap(::Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

std::string TargetName(const char* box)
{
    return std::string(box) + ".Reflection";
}

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& s : kShapes)
    {
        GameObject* go = Box(shapes, s.name, s.at, s.size, s.rgb, s.collider);
        if (go == nullptr)
            return false;
        if (s.name == kLayerMarks[0] || s.name == kLayerMarks[1])
            go->SetLayer(s.name == kLayerMarks[0] ? kLayerIndexA : kLayerIndexB);
    }
    const float wrongRgb[3] = {0.9f, 0.1f, 0.1f};
    if (Box(shapes, kWrongItem, Vector3f(-20.0f, 0.0f, 0.0f), kItem, wrongRgb, true) == nullptr)
        return false;
    for (int i = 0; i < int(std::size(kHeld)); ++i)
        if (!HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    // Each box's reflection target, which its material (on the reflection shader, made after every
    // box: the boxes share the first shader) shows.
    const GlslShaderForTools desc = {kReflectionShader, kReflectionEs3, kReflectionEs2, "", nullptr, false};
    shapes.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(::Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (shader == nullptr || !WriteGlslShaderForTools(desc, shapes.shaderBytes.back()))
        return false;
    shader->SetName(kReflectionShader);
    shapes.shaders.push_back(shader);
    for (const char* box : {kMirrorReceiverBox, kMirrorSpinnerBox})
    {
        auto* target = static_cast<RenderTexture*>(
            ::Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        auto* material =
            static_cast<Material*>(::Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
        MeshRenderer* renderer = nullptr;
        for (::Object* o : shapes.scene)
            if (auto* go = dynamic_cast<GameObject*>(o); go != nullptr && std::string(go->GetName()) == box)
                renderer = go->QueryComponent<MeshRenderer>();
        if (target == nullptr || material == nullptr || renderer == nullptr)
            return false;
        target->SetName(TargetName(box).c_str());
        target->SetWidth(64);
        target->SetHeight(64);
        target->SetDepthFormat(2);
        shapes.assets.push_back(target);
        material->ResetDefaults();
        material->SetName((TargetName(box) + "Material").c_str());
        material->SetShader(shader);
        material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = target;
        shapes.assets.push_back(material);
        renderer->SetMaterial(0, material->GetInstanceID());
    }
    // The sounds' clip: the generator's tone beside the data.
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

template <class T> T* Asset(const Room& room, const std::string& name)
{
    for (::Object* o : room.Shapes().assets)
        if (auto* asset = dynamic_cast<T*>(o); asset != nullptr && name == asset->GetName())
            return asset;
    return nullptr;
}

// A box's reflection: a disabled camera before it rendering into the box's target, which the box's
// material shows; the box's PlaneProjectionMaterial renders it on request.
bool Reflection(Room& room, const char* box)
{
    auto* target = Asset<RenderTexture>(room, TargetName(box));
    GameObject* boxObject = room.Object(box);
    if (target == nullptr || boxObject == nullptr)
        return room.Fail(std::string("the reflection of ") + box + " was not made");
    GameObject& view = room.Plain(TargetName(box).c_str(), Vector3f(0.0f, 0.0f, -kCameraDistance));
    auto* camera = static_cast<Camera*>(room.AddComponent(view, "Camera"));
    auto* projection = room.Add<Game::PlaneProjectionMaterial>(*boxObject, kProjection);
    if (camera == nullptr || projection == nullptr)
        return false;
    camera->SetEnabled(false);
    camera->SetTargetTexture(target);
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(kReflectionClear[0], kReflectionClear[1], kReflectionClear[2], 1.0f));
    projection->ProjectionCamera = Wrap<TarvoEngine::Camera>(camera);
    return true;
}

bool Build(Room& room, int fault)
{
    (void)fault; // the missing layer is the frame's (Variant::unnamedLayer)
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    for (const FaceAt& f : kFaces)
        if (room.Face(f.name, f.at, kView - f.at, f.locked, items) == nullptr)
            return false;
    for (const HeldLook& h : kHeld)
    {
        Game::InventoryItem* item =
            room.Held(h.name, h.name == kWrongItem ? 0 : 2,
                      h.name == kWrongItem ? "ITEM_TEMPLE_MIRROR_WRONG_ITEM" : "ITEM_TEMPLE_MIRROR_ITEM");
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
    // The receiver box, active and shown from the start, taking the expected item.
    auto* receiving = room.Item<Game::PuzzleItemReceiveInventory>(kMirrorReceiverBox, kReceiver, 2);
    if (receiving == nullptr)
        return false;
    receiving->items->Add(room.HeldItem(kMirrorExpectedItem));
    hinted.emplace_back(kMirrorReceiverBox, receiving);
    // The spinner box, hidden and inactive until cutscene A's end, and its two sliders (active from
    // the start: the player reaches them once the box is shown), each solved on its end.
    auto* spinner = room.Item<Game::PuzzleItemBoxSpinner>(kMirrorSpinnerBox, kSpinner, 0);
    if (spinner == nullptr)
        return false;
    hinted.emplace_back(kMirrorSpinnerBox, spinner);
    spinner->sliders = Game::BoxSpinnerSliderArray::New(2);
    spinner->sliderTargets = Game::BoxSliderTransformArray::New(2);
    for (int i = 0; i < 2; ++i)
    {
        auto* slider = room.Item<Game::PuzzleItemBoxSpinnerSlider>(kSliders[i], kSlider, 2);
        if (slider == nullptr)
            return false;
        GameObject& end = room.Plain((std::string(kSliders[i]) + ".End").c_str(),
                                     kShapes[2 + i].at + Vector3f(kSliderTravel, 0.0f, 0.0f));
        slider->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        slider->length = kSliderTravel;
        slider->maxSpeed = 2.0f;
        slider->lockWhenDone = false;
        slider->markerA = ManagedTransform(*room.Object(kSliders[i]));
        slider->markerB = ManagedTransform(end);
        (*spinner->sliders)[i] = qv::AsObject<Game::PuzzleItemBoxSpinnerSlider>(slider);
        (*spinner->sliderTargets)[i] = slider->markerB;
    }
    for (const auto& [name, shown] : {std::pair{kMirrorReceiverBox, true}, std::pair{kMirrorSpinnerBox, false}})
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = shown;
    if (!room.Ok() || !Reflection(room, kMirrorReceiverBox) || !Reflection(room, kMirrorSpinnerBox))
        return false;
    // Every hint starts available on the boxes (the flows take them off), unavailable on the hint
    // item (the flows offer it).
    for (auto& [name, item] : hinted)
    {
        const std::string key = "TEMPLE_HINT_" + name.substr(name.rfind('.') + 1);
        item->hints->Add(System::String::FromUtf8(key.c_str()));
        item->hintAvailable = name != kMirrorHintItem;
    }
    // The sounds: the placement's object and the spinner box play their own clip.
    AudioClip* tone = Asset<AudioClip>(room, kToneName);
    if (tone == nullptr)
        return room.Fail("the tone was not made");
    for (GameObject* go :
         {&room.Plain(kMirrorPlacementSound, Vector3f(0.0f, 0.0f, 0.0f)), room.Object(kMirrorSpinnerBox)})
        if (auto* source = static_cast<AudioSource*>(room.AddComponent(*go, "AudioSource")))
        {
            source->SetClip(tone);
            source->SetPlayOnAwake(false);
        }
    // The graph adds its loaded game's event here.
    room.Plain(kMirrorLoadEvents, Vector3f(0.0f, 0.0f, 0.0f));
    // The two cameras over the main one: the first draws the left half, the second the right, each on
    // its layer of the true side.
    const std::pair<const char*, int> cameras[2] = {{kMirrorFirstCamera, kLayerIndexA},
                                                    {kMirrorSecondCamera, kLayerIndexB}};
    for (int i = 0; i < 2; ++i)
    {
        GameObject& go = room.Plain(cameras[i].first, Vector3f(0.0f, 0.0f, -kCameraDistance));
        go.QueryTransform()->SetParent(room.MainCamera().QueryTransform(), Transform::kLocalPositionStays);
        go.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
        if (auto* camera = static_cast<Camera*>(room.AddComponent(go, "Camera")))
        {
            camera->SetClearFlags(kCameraClearDepthOnly);
            camera->SetDepth(0.5f + 0.1f * float(i));
            camera->SetCullingMask(1u << cameras[i].second);
            camera->SetNormalizedViewportRect(Rectf(0.5f * float(i), 0.0f, 0.5f, 1.0f));
        }
    }
    room.Moods(kMusic, {kMirrorMood});
    // The two cutscenes and their camera; the cutscenes' controller must be the frame's.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscenes' controller ") + kGameController +
                         " is not the controller's object");
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    if (auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera")))
    {
        camera->SetEnabled(false);
        camera->SetCullingMask(1u);
    }
    if (OneTrackCutscene(room, room.Plain(kMirrorCutsceneA, Vector3f(-4.0f, 2.0f, -1.0f)), kCutscene) == nullptr ||
        OneTrackCutscene(room, room.Plain(kMirrorCutsceneB, Vector3f(3.5f, 2.0f, -1.0f)), kCutscene) == nullptr)
        return false;
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"item", kMirrorExpectedItem}, {"receiver", kMirrorReceiverBox}, {"slider-a", kSliders[0]},
        {"slider-b", kSliders[1]},     {"watched", kMirrorWatchedItem},
    };
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names. The strip holds the wrong item (slot 0) from the start; the item
// taken goes to slot 1. A slider is dragged along x by its travel and a little more (at the view's
// distance, pixels per unit).
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    const std::string input = std::string(MirrorCorner().hostName) + " CallInput ";
    const float pixelsPerUnit = float(kScreenHeight) / (2.0f * (kCameraDistance + 0.5f) * std::tan(3.14159265f / 6.0f));
    const float onto = (kSliderTravel + 0.3f) * pixelsPerUnit;
    const float back = -(kSliderTravel + 0.3f) * pixelsPerUnit;
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the entry face unlocked.
        {Wait(10), Message(input + "Begin"), Wait(10), Moment("begun")},
        // The wrong item on the receiver box: not its item, it stays in the strip.
        {HudDrag("slot0", "receiver", start, 22), Wait(30), Moment("wrong-refused")},
        // The expected item taken, its prompt closed.
        {Tap("item", start, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("item-taken")},
        // The item on the receiver box: flash, 0.1 s held, the boxes swapped, cutscene A; after it the
        // spinner group active, the mood and the checkpoint.
        {HudDrag("slot1", "receiver", start, 22), Wait(12), Look("placed"), Wait(320), Moment("spinner-ready")},
        // The watched item tapped (solved) before the swapped side: nothing yet.
        {Tap("watched", start, 2), Wait(20), Moment("watched-solved")},
        // Both sliders onto their ends: the box solved, the first swap (the false side: the cameras'
        // layers crossed, face B open, the hint item hinted) and cutscene B.
        {DragBy("slider-a", start, onto, 0.0f, 30), Wait(20), DragBy("slider-b", start, onto, 0.0f, 30), Wait(12),
         Look("first-swap"), Wait(320), Moment("swapped-once")},
        // Slider B back from its end and onto it again: the second swap (the true side again) and
        // cutscene B.
        {DragBy("slider-b-end", start, back, 0.0f, 30), Wait(40), DragBy("slider-b", start, onto, 0.0f, 30), Wait(12),
         Look("second-swap"), Wait(320), Moment("swapped-twice")},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& row : rows)
        steps.insert(steps.end(), row.begin(), row.end());
    return steps;
}

// Where slider B stands once solved, in the scene built (in the whole Temple, under its corner's root).
bool ReplayPoint(const Built& built, const std::string& name, Vector3f& at)
{
    GameObject* slider = built.shapes == nullptr ? nullptr : FindShape(*built.shapes, kShapes[3].name);
    if (name != "slider-b-end" || slider == nullptr)
        return false;
    at = slider->QueryTransform()->GetPosition() + Vector3f(kSliderTravel, 0.0f, 0.0f);
    return true;
}

bool WriteReplay(const Built& built, const std::string& folder, std::string& error)
{
    // Where slider B stands once solved (the objects' places are theirs as generated).
    Playthrough::Scene scene =
        SceneOf(built, ReplayObjects(built), {{"slider-b-end", kShapes[3].at + Vector3f(kSliderTravel, 0.0f, 0.0f)}});
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    // A continued run goes on after the first swap.
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "swapped-once", folder, "temple-mirror", error);
}
} // namespace TempleMirrorPart

namespace TempleRoom
{
const Corner& MirrorCorner()
{
    using namespace TempleMirrorPart;
    static const Corner corner{
        "TempleMirror",
        "Temple.Mirror.Graph",
        "temple-mirror",
        {{"temple-mirror",
          "the Temple's mirror (tools/datagen/content/TempleMirrorPart.cpp on TempleRoom.h): the Temple_Mirror "
          "graph's 21 objects on the room frame, two boxes with their reflections, a box spinner and two cameras "
          "on two layers; its replay in temple-mirror.touches, temple-mirror.moments and "
          "temple-mirror-continue.touches",
          kPlain},
         {"temple-mirror-no-layer", "temple-mirror with layer B (\"TempleMirrorB\") left out of the tag manager",
          kNoLayer, true, kMirrorLayerB}},
        &Game::Temple_MirrorComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type,
         &Game::PuzzleItemBoxSpinner::s_Type, &Game::PuzzleItemBoxSpinnerSlider::s_Type,
         &Game::PlaneProjectionMaterial::s_Type, &Game::MusicManager::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/Temple_Mirror.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {{kLayerIndexA, kMirrorLayerA}, {kLayerIndexB, kMirrorLayerB}},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps,
        &ReplayPoint};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 7);
    return corner;
}
} // namespace TempleRoom
