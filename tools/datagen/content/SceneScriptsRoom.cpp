/*
 * Builds a room where dragging one box drives others, beside touch items, light zones, a shaking
 * lamp, a dented cushion and a title on a second camera, and writes the replays that play it.
 * BuildShapes makes the objects and assets, and Build finds them again by name, adds the scripts
 * and links them, with the check script holding references to the parts it watches. The helpers
 * share the name constants below, so a name has to change in one place only. WritePlaythrough
 * comes last, as it needs the camera and positions Build leaves in Built.
 */
#include "tools/datagen/content/SceneScriptsRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Graphs/Check/SceneScriptsCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/Scene/ShaderUtilities.h"
#include "Game/Scripts/Scene/SmallSceneScripts.h"
#include "Game/Scripts/Scene/TouchDentMesh.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/RealtimeReveal.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/DentSurfacePart.h"
#include "tools/datagen/content/HudStripPart.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/StrokeReplay.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace SceneScriptsRoom
{
namespace
{
constexpr float kCameraDistance = 10.0f;
constexpr float kRackLength = 2.0f;
// Shared by the good gear and the broken preset's gear, so the two differ in their driver and not
// in their factor.
constexpr float kGearFactor = 45.0f;
constexpr float kSlideFactor = 0.75f;
constexpr Vector3f kPointerAt{0.0f, 0.35f, -0.7f};
// As a child of the gear the bar is sized by the gear's box: 0.4 of 1.4 is 0.56 high and 0.4 of
// 0.3 is 0.12 deep. Its centre lies 0.21 before the gear's centre, so its back, at 0.15, meets the
// gear's face.
constexpr Vector3f kPointerScale{0.15f, 0.4f, 0.4f};
// One texture with two uses: the full-screen picture shows it, and BuildTitle takes it as the fill
// of the title's bar and marker.
constexpr const char* kPictureName = "Scene.Picture";
// The UI camera draws this layer alone, through the mask 1 << 5, so a title object left on another
// layer would not be seen by it.
constexpr int kUiLayer = 5;
constexpr float kTitleTimeScale = 2.0f;
constexpr const char* kSphereName = "Scene.Sphere";
// BuildShapes gives this shader and property to the sphere's material, and Build gives the same
// two strings to the driver script that feeds it. They must stay equal for the driver to name the
// property the sphere really has.
constexpr const char* kSphereShader = "Scene/Driven Direction";
constexpr const char* kSphereProperty = "_DrivenUp";
constexpr float kShakeMagnitude = 0.05f, kShakeSeconds = 0.5f;
constexpr const char* kZoneNames[2] = {"Scene.ZoneA", "Scene.ZoneB"};
constexpr const char* kZoneCubeNames[2] = {"Scene.ZoneA.Cube", "Scene.ZoneB.Cube"};
constexpr const char* kZoneSkyName = "Scene.ZoneA.Sky";
constexpr const char* kZoneSphereName = "Scene.ZoneSphere";
constexpr const char* kCushionName = "Scene.Cushion";
constexpr float kCushionRgb[4] = {0.85f, 0.55f, 0.65f, 1.0f};
// The rub runs from frame 210 to 246, between the bell presses at 170 and 260; a longer one would
// run into the second press.
constexpr int kRubFirstFrame = 210, kRubFrames = 36;

// The zone sphere: the current zone's first cubemap along the normal (turned by the zone's
// rotation) times the published intensity, plus the forward loop's main light.
const std::string kZoneLitEs3 = std::string(TARVO_WORLD_NORMAL_VERTEX_ES3 "#ifdef FRAGMENT\n"
                                                                          "#version 300 es\n"
                                                                          "uniform lowp samplerCube ") +
                                Game::Names::kZoneCubemapA + ";\nuniform highp vec4 " + Game::Names::kZoneIntensity +
                                ";\nuniform highp mat4 " + Game::Names::kZoneRotation +
                                ";\n"
                                "uniform highp vec4 _LightColor0;\n"
                                "uniform highp vec4 _WorldSpaceLightPos0;\n"
                                "in highp vec3 worldNormal;\n"
                                "out mediump vec4 SV_Target0;\n"
                                "void main() {\n"
                                "    highp vec3 n = normalize(worldNormal);\n"
                                "    mediump vec3 zone = texture(" +
                                Game::Names::kZoneCubemapA + ", mat3(" + Game::Names::kZoneRotation + ") * n).rgb * " +
                                Game::Names::kZoneIntensity +
                                ".x;\n"
                                "    SV_Target0 = vec4(zone + _LightColor0.rgb * max(dot(n, _WorldSpaceLightPos0.xyz), "
                                "0.0), 1.0);\n"
                                "}\n"
                                "#endif\n";

// The zone skybox: the current zone's third cubemap along the sky sphere's direction.
const std::string kZoneSkyEs3 = std::string("#ifdef VERTEX\n"
                                            "#version 300 es\n"
                                            "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                            "uniform highp mat4 tarvo_MatrixVP;\n"
                                            "in highp vec4 in_POSITION0;\n"
                                            "out highp vec3 direction;\n"
                                            "void main() {\n"
                                            "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
                                            "    direction = in_POSITION0.xyz;\n"
                                            "}\n"
                                            "#endif\n"
                                            "#ifdef FRAGMENT\n"
                                            "#version 300 es\n"
                                            "uniform lowp samplerCube ") +
                                Game::Names::kZoneCubemapC + ";\nuniform highp mat4 " + Game::Names::kZoneRotation +
                                ";\n"
                                "in highp vec3 direction;\n"
                                "out mediump vec4 SV_Target0;\n"
                                "void main() { SV_Target0 = vec4(texture(" +
                                Game::Names::kZoneCubemapC + ", mat3(" + Game::Names::kZoneRotation +
                                ") * direction).rgb, 1.0); }\n"
                                "#endif\n";

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    // Adds a small bar before the box's face, so that a turn can be seen. Only the gear asks for
    // it.
    bool pointer;
};
// Clear of the default data's check target at the origin.
const Shape kShapes[] = {
    {"Scene.Rack", {-6.0f, 2.0f, 0.0f}, {1.2f, 0.6f, 0.4f}, {0.9f, 0.6f, 0.2f}, false},
    {"Scene.Gear", {-1.5f, 2.0f, 0.0f}, {1.4f, 1.4f, 0.3f}, {0.3f, 0.5f, 0.9f}, true},
    {"Scene.Slide", {-6.0f, -2.5f, 0.0f}, {0.8f, 0.8f, 0.3f}, {0.3f, 0.9f, 0.4f}, false},
    {"Scene.Doorway", {3.0f, 2.0f, 0.0f}, {1.2f, 1.6f, 0.3f}, {0.6f, 0.4f, 0.2f}, false},
    {"Scene.Bell", {3.0f, -2.0f, 0.0f}, {1.0f, 1.0f, 0.3f}, {0.9f, 0.8f, 0.1f}, false},
    {"Scene.Lamp", {-1.5f, -2.0f, 0.0f}, {0.6f, 0.6f, 0.3f}, {1.0f, 0.9f, 0.6f}, false},
};
constexpr float kPointerRgb[3] = {1.0f, 1.0f, 1.0f};
// The broken preset's parts, far below the view: the gear first, then the lamp.
const Shape kBadShapes[] = {
    {"Scene.BadGear", {-2.0f, -20.0f, 0.0f}, {1.0f, 1.0f, 0.3f}, {0.3f, 0.5f, 0.9f}, false},
    {"Scene.BadLamp", {2.0f, -20.0f, 0.0f}, {0.6f, 0.6f, 0.3f}, {1.0f, 0.9f, 0.6f}, false},
};
constexpr const char* kBadZoneName = "Scene.BadZone";
constexpr const char* kBadPictureName = "Scene.BadPicture";
constexpr const char* kWarmupName = "Scene.Warmup";

// An unknown name falls back to the first shape, the rack, without an error. Build passes names
// that are in the table; a misspelt one would put the replay's finger on the rack.
const Shape& ShapeNamed(const char* name)
{
    for (const Shape& s : kShapes)
        if (std::string(s.name) == name)
            return s;
    return kShapes[0];
}

// Turns an engine object into the typed managed reference that script fields hold. The wrapper is
// fetched or made on the way, so the object needs none beforehand.
template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

// Every face of the 4 x 4 cubemap one opaque colour.
Cubemap* MakeFilledCubemap(const char* name, const unsigned char (&rgb)[3])
{
    auto* cube = static_cast<Cubemap*>(Object::Produce(TypeOf<Cubemap>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The comma runs ResetDefaults before InitTexture, and the null test before both keeps either
    // from being called on a missing object. A texture that cannot be set up counts as a failure
    // too.
    if (cube == nullptr || (cube->ResetDefaults(), !cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1, 0)))
        return nullptr;
    cube->SetName(name);
    uint8_t* texels = cube->GetCPUImage()->GetData();
    // The bound comes from the image itself: six faces of 4 x 4 texels at four bytes each are 384
    // bytes, or 96 rounds. Testing i + 4 keeps the last write inside the data whatever its size.
    for (size_t i = 0; i + 4 <= cube->GetCPUImage()->GetDataSize(); i += 4)
    {
        std::memcpy(texels + i, rgb, 3);
        texels[i + 3] = 255;
    }
    return cube;
}

// Finds an asset by type and name together, so an asset of another type under the same name is
// passed over. With two matches the first wins, and with none the result is null, which the caller
// has to test.
template <class T> T* AssetNamed(const SmokeRoom::Content& shapes, const char* name)
{
    for (::Object* o : shapes.assets)
        if (auto* t = dynamic_cast<T*>(o); t != nullptr && std::string(t->GetName()) == name)
            return t;
    return nullptr;
}

// The UI camera over the screen's pixels and its panel, the title "Scene.Title" (a white bar its
// reveal opens, clipped by the panel) and below it the marker easing onto "Scene.Title.Target".
bool BuildTitle(TouchRoomBuilder& room, const TouchRoomSink& sink, Texture2D* white, Game::SceneScriptsCheck& check)
{
    // This camera is made here and not in BuildShapes, so it is handed to the sink piece by piece:
    // its place, its camera component and then the event script.
    GameObject& cameraObject = CreateGameObject("Scene.UICamera", {"Transform", "Camera"});
    Camera* ui = cameraObject.QueryComponent<Camera>();
    // Clearing depth alone keeps the room's picture, over which the title is drawn.
    ui->SetClearFlags(kCameraClearDepthOnly);
    ui->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    ui->SetOrthographic(true);
    // An orthographic size is half the view's height, so half the screen's height makes one unit
    // one pixel. With the camera over the screen's centre, the point (0, 0) is the bottom left
    // corner, and the title's positions can be given in pixels.
    ui->SetOrthographicSize(float(kScreenHeight) / 2.0f);
    ui->SetCullingMask(1u << kUiLayer);
    ui->SetDepth(1.0f);
    sink.place(cameraObject, Vector3f(float(kScreenWidth) / 2.0f, float(kScreenHeight) / 2.0f, -10.0f));
    sink.addComponent(ui);
    room.Add(cameraObject, kEventCamera);
    // Makes one object on the UI layer. Positions are given on the screen and not relative to the
    // parent: the title and the bar under it are both placed at kTitleAt. The scale is local,
    // which is why the panel and title stay at 1 and only the bar and marker carry a size in
    // pixels.
    auto object = [&](const char* name, GameObject* parent, const float(&at)[2], Vector3f scale) -> GameObject&
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        go.SetLayer(kUiLayer);
        if (parent != nullptr)
            go.QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLocalPositionStays);
        go.QueryTransform()->SetLocalScale(scale);
        sink.place(go, Vector3f(at[0], at[1], 0.0f));
        return go;
    };
    // The panel stands at the origin with scale 1, so its own space is the screen's pixel space
    // and the clip region below can use kTitleAt as it is.
    constexpr float kOrigin[2] = {0.0f, 0.0f};
    GameObject& panelObject = object("Scene.TitlePanel", nullptr, kOrigin, Vector3f(1.0f, 1.0f, 1.0f));
    auto* panel = room.Add<Game::WidgetPanel>(panelObject, kPanel);
    GameObject& titleObject = object("Scene.Title", &panelObject, kTitleAt, Vector3f(1.0f, 1.0f, 1.0f));
    auto* title = room.Add<Game::ClipRevealTitle>(titleObject, kTitle);
    GameObject& barObject =
        object("Scene.Title.Bar", &titleObject, kTitleAt, Vector3f(kTitleSize[0], kTitleSize[1], 1.0f));
    auto* bar = room.Add<Game::TextureWidget>(barObject, kTexture);
    // The target hangs under the panel, not under the title as the marker does, so the two have
    // different parents.
    GameObject& targetObject = object("Scene.Title.Target", &panelObject, kMarkerTo, Vector3f(1.0f, 1.0f, 1.0f));
    GameObject& markerObject = object("Scene.Title.Marker", &titleObject, kMarkerFrom, Vector3f(16.0f, 16.0f, 1.0f));
    auto* marker = room.Add<Game::TextureWidget>(markerObject, kTexture);
    auto* follower = room.Add<Game::RealtimeFollower>(markerObject, kFollower);
    // An add that failed may have left a null pointer above, so no field is touched before this
    // test.
    if (!room.Ok())
        return false;
    // The clip region about the bar's centre, tall enough for the marker, in the panel's space; the
    // title collapses its width.
    panel->SetClipMode(int32_t(Game::PanelClipMode::Hard));
    // Centre x and y, then width and height. The height is four times the bar's because the marker
    // sits below the bar and would be cut off by a region of the bar's own height.
    panel->SetClipRegion(TarvoEngine::Vector4{kTitleAt[0], kTitleAt[1], kTitleSize[0], kTitleSize[1] * 4.0f});
    for (Game::TextureWidget* widget : {bar, marker})
    {
        widget->texture = Wrap<TarvoEngine::Texture>(white);
        widget->set_Depth(1);
    }
    title->panel = qv::AsObject<Game::WidgetPanel>(panel);
    title->label = qv::AsObject<Game::Widget>(bar);
    title->timeScale = kTitleTimeScale;
    // The follower's target is a component, so it gets the target object's transform and not the
    // object itself.
    follower->target = Wrap<TarvoEngine::Component>(targetObject.QueryTransform());
    check.title = qv::AsObject<Game::ClipRevealTitle>(title);
    check.marker = qv::AsObject<Game::RealtimeFollower>(follower);
    return true;
}
} // namespace

// The shader keeps a pointer into kZoneSkyEs3, which lives as long as the program, so the result
// can be returned by value. The string is filled during static initialisation, so this must not be
// called from another file's static initialiser.
GlslShaderForTools ZoneSkyShader()
{
    GlslShaderForTools sky{Game::Names::kZoneSkyboxShader, kZoneSkyEs3.c_str(), nullptr, "", "Background", false};
    // The sky is seen from inside its sphere, where the faces would otherwise be culled as back
    // faces.
    sky.twoSided = true;
    return sky;
}

// Build adds scripts by their index in this list (kRack, kZone, kCheck and so on), so the order is
// part of the contract: an entry put in the middle shifts every later index. The list is built on
// the first call and the same one is returned from then on.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::PuzzleItemPointSlider::s_Type,
        &Game::PuzzleItemTouch::s_Type,
        &Game::TranslationDrivenRotation::s_Type,
        &Game::TranslationDrivenTranslation::s_Type,
        &Game::TransformSaver::s_Type,
        &Game::EnvironmentZone::s_Type,
        &Game::FullScreenImage::s_Type,
        &Game::WidgetEventCamera::s_Type,
        &Game::WidgetPanel::s_Type,
        &Game::TextureWidget::s_Type,
        &Game::ClipRevealTitle::s_Type,
        &Game::RealtimeFollower::s_Type,
        &Game::ShakeTrigger::s_Type,
        &Game::ShaderTransformDriver::s_Type,
        &Game::SceneScriptsCheck::s_Type,
        &Game::PuzzleItem::s_Type,
        &Game::TouchDentMesh::s_Type,
        &Game::ShaderWarmup::s_Type,
        &Game::ShaderWarmupTarget::s_Type,
    };
    return classes;
}

// Makes all that Build later looks up by name. The caller must pass both the same broken flag:
// with broken set in Build alone, the bad parts' names would not be found. After a false return,
// out still holds what was added before the failure.
bool BuildShapes(SmokeRoom::Content& out, bool broken)
{
    for (const Shape& s : kShapes)
    {
        GameObject* item = SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, true);
        if (item == nullptr)
            return false;
        if (!s.pointer)
            continue;
        GameObject* pointer = SmokeRoom::AddUnlitBox(out, (std::string(s.name) + ".Pointer").c_str(), s.at,
                                                     kPointerScale, kPointerRgb, false);
        if (pointer == nullptr)
            return false;
        pointer->QueryTransform()->SetParent(item->QueryTransform(), Transform::kLocalPositionStays);
        pointer->QueryTransform()->SetLocalPosition(kPointerAt);
    }
    // Each zone an empty object with a directional light below it and a cubemap.
    for (int i = 0; i < 2; ++i)
    {
        GameObject& go = CreateGameObject(kZoneNames[i], {"Transform"});
        GameObject& lamp = CreateGameObject((std::string(kZoneNames[i]) + ".Light").c_str(), {"Transform", "Light"});
        // The light is the zone's child, so it goes off and on with the zone: while Build keeps
        // the second zone inactive, its light does not shine either. Its position has no effect on
        // the shading, as a directional light has only a direction.
        lamp.QueryTransform()->SetParent(go.QueryTransform(), Transform::kLocalPositionStays);
        lamp.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -2.0f));
        auto* light = lamp.QueryComponent<Light>();
        light->SetType(1); // directional
        light->SetColor(ColorRGBAf(kZoneLight[i][0], kZoneLight[i][1], kZoneLight[i][2], 1.0f));
        light->SetIntensity(1.0f);
        // Objects made by hand have to be listed with each of their components, or those would be
        // absent from the written scene.
        out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), &lamp, lamp.QueryTransform(), light});
        Cubemap* cube = MakeFilledCubemap(kZoneCubeNames[i], kZoneCube[i]);
        if (cube == nullptr)
            return false;
        out.assets.push_back(cube);
    }
    // Only the first zone has a sky, as the second is set to use no skybox.
    Cubemap* sky = MakeFilledCubemap(kZoneSkyName, kZoneSky);
    if (sky == nullptr)
        return false;
    out.assets.push_back(sky);
    Material* cushion = DentSurfacePart::AddShadedMaterial(out, "Scene/Cushion Shaded", kCushionName, kCushionRgb);
    if (cushion == nullptr ||
        !DentSurfacePart::AddSurface(out, kCushionName, Vector3f(kCushionAt[0], kCushionAt[1], kCushionAt[2]), cushion,
                                     true))
        return false;
    // The pass is tagged ForwardBase because the shader reads _LightColor0 and
    // _WorldSpaceLightPos0, which the forward loop fills with the main light for that pass.
    const GlslShaderForTools zoneLit{"Scene/Zone Lit", kZoneLitEs3.c_str(), nullptr, "ForwardBase", nullptr, false};
    if (!SmokeRoom::AddShadedSphere(out, kZoneSphereName, zoneLit,
                                    Vector3f(kZoneSphereAt[0], kZoneSphereAt[1], kZoneSphereAt[2]), kZoneSphereRadius))
        return false;
    if (!SmokeRoom::AddDirectionShadedSphere(out, kSphereName, kSphereShader, kSphereProperty,
                                             Vector3f(kSphereAt[0], kSphereAt[1], kSphereAt[2]), kSphereRadius))
        return false;
    if (broken)
    {
        // Neither bad box has a collider, unlike the good ones, so no touch can land on them. The
        // second is made only if the first was, because the test stops at a null gear.
        GameObject* gear = SmokeRoom::AddUnlitBox(out, kBadShapes[0].name, kBadShapes[0].at, kBadShapes[0].size,
                                                  kBadShapes[0].rgb, false);
        if (gear == nullptr || SmokeRoom::AddUnlitBox(out, kBadShapes[1].name, kBadShapes[1].at, kBadShapes[1].size,
                                                      kBadShapes[1].rgb, false) == nullptr)
            return false;
        // The bad gear's renderer draws two materials (the same one twice).
        auto* renderer = gear->QueryComponent<MeshRenderer>();
        // The material is noted before the count changes. Slot 0 keeps it, and the new slot 1 has
        // nothing to draw with until it is set to the same one.
        const int32_t material = renderer->GetSharedMaterial(0)->GetInstanceID();
        renderer->SetMaterialCount(2);
        renderer->SetMaterial(1, material);
        // These two need no mesh, as their scripts are all BuildBroken puts on them.
        for (const char* name : {kBadZoneName, kBadPictureName})
        {
            GameObject& go = CreateGameObject(name, {"Transform"});
            out.scene.insert(out.scene.end(), {&go, go.QueryTransform()});
        }
        GameObject& warmup = CreateGameObject(kWarmupName, {"Transform", "Camera"});
        Camera* camera = warmup.QueryComponent<Camera>();
        // The camera is there to be referenced by the warm-up script; enabled, it would draw the
        // room as a further camera.
        camera->SetEnabled(false);
        out.scene.insert(out.scene.end(), {&warmup, warmup.QueryTransform(), camera});
    }
    Texture2D* picture = HudStripPart::MakeFilledTexture(kPictureName, kPictureLevel);
    if (picture == nullptr)
        return false;
    out.assets.push_back(picture);
    return true;
}

namespace
{
// The broken preset's parts of bad scene data (the room's header says which).
bool BuildBroken(TouchRoomBuilder& room, Game::SceneScriptsCheck& check)
{
    // The parts are found by the names BuildShapes gave them under its broken flag. One missing
    // part makes room.Ok() false, and Build then fails as a whole.
    GameObject* gear = room.Shape(kBadShapes[0].name);
    GameObject* lamp = room.Shape(kBadShapes[1].name);
    GameObject* zone = room.Shape(kBadZoneName);
    GameObject* pictureObject = room.Shape(kBadPictureName);
    GameObject* warmupObject = room.Shape(kWarmupName);
    if (!room.Ok())
        return false;
    auto* turn = room.Add<Game::TranslationDrivenRotation>(*gear, kDrivenRotation);
    auto* marker = room.Add<Game::ShaderWarmupTarget>(*gear, kWarmupTarget);
    auto* shake = room.Add<Game::ShakeTrigger>(*lamp, kShake);
    auto* bare = room.Add<Game::EnvironmentZone>(*zone, kZone);
    auto* picture = room.Add<Game::FullScreenImage>(*pictureObject, kPicture);
    auto* warmup = room.Add<Game::ShaderWarmup>(*warmupObject, kWarmup);
    if (!room.Ok())
        return false;
    // The axis and factor are set as on the good gear, but the driver stays unset: this gear has
    // nothing to follow.
    turn->axis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
    turn->factor = kGearFactor;
    // The gear's renderer has two materials, so valid indices are 0 and 1. The array holds one
    // valid index, 0, and one far past the end, 9.
    marker->materialIndices = qv::Array<int32_t>::New(2);
    marker->materialIndices->Data()[0] = 0;
    marker->materialIndices->Data()[1] = 9;
    qv::Ref<Game::ShakeEntry> entry = qv::New<Game::ShakeEntry>();
    entry->target = ManagedTransform(*lamp);
    // Only the magnitude is bad here. The target and duration are valid, so the entry differs from
    // the good lamp's in this one value.
    entry->magnitude = std::numeric_limits<float>::quiet_NaN();
    entry->duration = kShakeSeconds;
    shake->shakes = qv::Array<qv::Ref<Game::ShakeEntry>>::New(1);
    shake->shakes->Data()[0] = entry;
    // Disabled, so that it never becomes current.
    bare->set_enabled(false);
    bare->useSkybox = false;
    // An array of length 0 and not a null one, so the script has a list with no image in it.
    picture->images = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(0);
    warmup->warmupCamera = Wrap<TarvoEngine::Camera>(warmupObject->QueryComponent<Camera>());
    warmup->previewObject = ManagedTransform(*lamp);
    // The check gets the picture and lamp by their scripts, and the bad gear and lamp once more as
    // plain transforms in others.
    check.badPicture = qv::AsObject<Game::FullScreenImage>(picture);
    check.badLamp = qv::AsObject<Game::ShakeTrigger>(shake);
    check.others = qv::Array<qv::Ref<TarvoEngine::Transform>>::New(2);
    check.others->Data()[0] = ManagedTransform(*gear);
    check.others->Data()[1] = ManagedTransform(*lamp);
    return true;
}
} // namespace

// Works in stages: find the objects, add the scripts, then fill in the fields, with room.Ok()
// tested between them. A failed lookup or add may leave a null pointer, so a new object or script
// belongs before the test that guards its first use.
bool Build(TouchRoomSink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error)
{
    TouchRoomBuilder room(sink, shapes, error);
    GameObject& mainCamera =
        room.MainCamera("Scene.Camera", ColorRGBAf(0.12f, 0.1f, 0.08f, 1.0f), Vector3f(0.0f, 0.0f, -kCameraDistance));
    built.mainCamera = &mainCamera;
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    auto* check = room.Add<Game::SceneScriptsCheck>(controls, kCheck);
    GameObject* rackObject = room.Shape("Scene.Rack");
    GameObject* gearObject = room.Shape("Scene.Gear");
    GameObject* slideObject = room.Shape("Scene.Slide");
    GameObject* doorwayObject = room.Shape("Scene.Doorway");
    GameObject* bellObject = room.Shape("Scene.Bell");
    GameObject* lampObject = room.Shape("Scene.Lamp");
    GameObject* sphereObject = room.Shape(kSphereName);
    GameObject* zoneA = room.Shape(kZoneNames[0]);
    GameObject* zoneB = room.Shape(kZoneNames[1]);
    GameObject* cushionObject = room.Shape(kCushionName);
    if (!room.Ok())
        return false;
    // The dent part adds the cushion's three scripts itself, so it is told which indices this
    // room's class list gives them.
    Game::TouchDentMesh* cushion =
        DentSurfacePart::AddDent(room, *cushionObject, {kTouchReceiver, kCushionItem, kCushionDent});
    if (cushion == nullptr)
        return false;

    // The rack is the one dragged part: the gear and the slide get no touch receiver, because they
    // only follow it.
    room.Add(*rackObject, kTouchReceiver);
    auto* rack = room.Add<Game::PuzzleItemPointSlider>(*rackObject, kRack);
    auto* turn = room.Add<Game::TranslationDrivenRotation>(*gearObject, kDrivenRotation);
    room.Add(*gearObject, kTransformSaver);
    auto* push = room.Add<Game::TranslationDrivenTranslation>(*slideObject, kDrivenTranslation);
    // Index 0 is the doorway and 1 the bell; the check's fields below are filled by the same
    // positions.
    Game::PuzzleItemTouch* touchItems[2] = {};
    GameObject* touchObjects[2] = {doorwayObject, bellObject};
    for (int i = 0; i < 2; ++i)
    {
        room.Add(*touchObjects[i], kTouchReceiver);
        touchItems[i] = room.Add<Game::PuzzleItemTouch>(*touchObjects[i], kTouchItem);
    }
    auto* first = room.Add<Game::EnvironmentZone>(*zoneA, kZone);
    auto* second = room.Add<Game::EnvironmentZone>(*zoneB, kZone);
    // The picture covers the screen and belongs to no box, so its script sits on the controls'
    // object.
    auto* picture = room.Add<Game::FullScreenImage>(controls, kPicture);
    auto* shake = room.Add<Game::ShakeTrigger>(*lampObject, kShake);
    auto* feed = room.Add<Game::ShaderTransformDriver>(*gearObject, kShaderDriver);
    if (!room.Ok())
        return false;
    // The driver sits on the gear but targets the sphere. That makes a chain of three: the rack
    // drives the gear, and the gear's driver feeds the sphere's material. The list must be made
    // before the sphere can be added to it.
    feed->targets = qv::New<Game::GameObjectList>();
    feed->targets->Add(Wrap<TarvoEngine::GameObject>(sphereObject));
    feed->shaderName = System::String::FromUtf8(kSphereShader);
    feed->upProperty = System::String::FromUtf8(kSphereProperty);
    qv::Ref<Game::ShakeEntry> lampShake = qv::New<Game::ShakeEntry>();
    lampShake->target = ManagedTransform(*lampObject);
    lampShake->magnitude = kShakeMagnitude;
    lampShake->duration = kShakeSeconds;
    shake->shakes = qv::Array<qv::Ref<Game::ShakeEntry>>::New(1);
    shake->shakes->Data()[0] = lampShake;
    // The rack slides along x, the direction WritePlaythrough drags it, and kRackLength sets both
    // this length and the length of that drag. A change of axis here needs the same change in the
    // replay.
    rack->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    rack->length = kRackLength;
    rack->points = qv::Array<float>::New(2);
    rack->points->Data()[0] = 0.0f;
    rack->points->Data()[1] = 1.0f;
    rack->pointTolerance = 0.2f;
    rack->SetState(2);
    for (Game::PuzzleItemTouch* item : touchItems)
        item->SetState(2);
    // The gear turns about z, the view axis, so its pointer bar is seen going round face-on.
    turn->driver = ManagedTransform(*rackObject);
    turn->axis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
    turn->factor = kGearFactor;
    push->driver = ManagedTransform(*rackObject);
    // The same sideways drag of the rack moves the slide along y, so the two motions are easy to
    // tell apart on the screen.
    push->axis = TarvoEngine::Vector3{0.0f, 1.0f, 0.0f};
    push->factor = kSlideFactor;
    // The first zone shows its sky behind the room (the camera clears to the skybox); the second is
    // brighter, gamma-encoded and without a skybox (which takes the first's away); its object waits
    // inactive. Its missing cubemaps publish black.
    mainCamera.QueryComponent<Camera>()->SetClearFlags(kCameraClearSkybox);
    second->intensity = kSecondZoneIntensity;
    second->linearValues = false;
    second->useSkybox = false;
    zoneB->SetActive(false);
    // The names are those BuildShapes used. The picture is looked up as a Texture2D and the others
    // as cubemaps, and one missing asset fails the build before a null could be wrapped.
    Cubemap* cubes[2] = {AssetNamed<Cubemap>(shapes, kZoneCubeNames[0]),
                         AssetNamed<Cubemap>(shapes, kZoneCubeNames[1])};
    Cubemap* sky = AssetNamed<Cubemap>(shapes, kZoneSkyName);
    Texture2D* image = AssetNamed<Texture2D>(shapes, kPictureName);
    if (cubes[0] == nullptr || cubes[1] == nullptr || sky == nullptr || image == nullptr)
        return room.Fail("no zone cubemap or picture texture");
    // The zone sphere's shader samples cubemap A and the sky's shader samples C, so the first zone
    // gets both. The second gets only A, having no skybox to draw.
    first->cubemapA = Wrap<TarvoEngine::Cubemap>(cubes[0]);
    first->cubemapC = Wrap<TarvoEngine::Cubemap>(sky);
    second->cubemapA = Wrap<TarvoEngine::Cubemap>(cubes[1]);
    picture->images = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(1);
    picture->images->Data()[0] = Wrap<TarvoEngine::Texture>(image);
    // The picture's texture is handed on as the title's fill, so a change of kPictureLevel also
    // changes the bar and the marker.
    if (!BuildTitle(room, sink, image, *check))
        return false;

    check->rack = qv::AsObject<Game::PuzzleItemPointSlider>(rack);
    check->gear = qv::AsObject<Game::TranslationDrivenRotation>(turn);
    check->slide = qv::AsObject<Game::TranslationDrivenTranslation>(push);
    check->doorway = qv::AsObject<Game::PuzzleItemTouch>(touchItems[0]);
    check->bell = qv::AsObject<Game::PuzzleItemTouch>(touchItems[1]);
    check->firstZone = qv::AsObject<Game::EnvironmentZone>(first);
    // The first zone is given by its script, the second by its object, since it is the object that
    // was made inactive and has to be switched on.
    check->secondZone = Wrap<TarvoEngine::GameObject>(zoneB);
    check->picture = qv::AsObject<Game::FullScreenImage>(picture);
    check->lamp = qv::AsObject<Game::ShakeTrigger>(shake);
    check->sphereFeed = qv::AsObject<Game::ShaderTransformDriver>(feed);
    check->cushion = qv::AsObject<Game::TouchDentMesh>(cushion);
    check->checkpoint = System::String::FromUtf8("Rack moved");
    check->saveFrame = kSaveFrame;
    // The array takes its length from kReportFrames, so a frame added to that table reaches the
    // check without a change here.
    check->reportFrames = qv::Array<int32_t>::New(int32_t(std::size(kReportFrames)));
    for (size_t i = 0; i < std::size(kReportFrames); ++i)
        check->reportFrames->Data()[i] = kReportFrames[i];
    // The bad parts come last, when the good ones are fully wired, and add only to the check's
    // fields kept for them.
    if (broken && !BuildBroken(room, *check))
        return false;
    // The pivots come from the shape table, so the replay follows when a box is moved there. The
    // cushion's point is the centre of its front, where the finger has to meet it.
    built.rack = ShapeNamed("Scene.Rack").at;
    built.doorway = ShapeNamed("Scene.Doorway").at;
    built.bell = ShapeNamed("Scene.Bell").at;
    built.cushion = DentSurfacePart::FrontCentre(Vector3f(kCushionAt[0], kCushionAt[1], kCushionAt[2]));
    return room.Ok();
}

bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    FixedCamera camera;
    if (!FixedCameraOf(built.mainCamera, camera))
    {
        error = "the main camera has no camera";
        return false;
    }
    // Makes a path that ignores the time it is given, so a finger on it stays at one point: a
    // press and not a drag.
    auto still = [](Vector3f at) { return [=](float) { return at; }; };
    const Vector3f front = built.cushion;
    // Turns the stroke's time from 0 to 1 back into a whole step of the rub: 0.5 gives step 18 of
    // 36. Rounding matters, as a product such as 6.9999 would be cut to step 6 instead of 7.
    auto rub = [=](float t) { return DentSurfacePart::RubPoint(front, int(std::lround(t * float(kRubFrames)))); };
    // After the drag, at the frames of the first run.
    const std::vector<Stroke> later = {
        {still(built.doorway), 100, 4},
        {still(built.bell), 170, 4},
        {rub, kRubFirstFrame, kRubFrames},
        {still(built.bell), 260, 4},
    };
    // Past the rack's end, which holds it there.
    std::vector<Stroke> first = {{Along(built.rack, built.rack + Vector3f(kRackLength + 0.5f, 0.0f, 0.0f)), 20, 30}};
    // Holds the later strokes only. The rack's drag, from frame 20 to 50, is in the first run
    // alone.
    std::vector<Stroke> continued;
    for (const Stroke& s : later)
    {
        first.push_back(s);
        // Each stroke moves earlier by the same shift, so the gaps stay: the doorway's press still
        // comes 70 frames before the bell's. The shift must not exceed 100, the doorway's first
        // frame, or that stroke would begin before frame 0.
        continued.push_back({s.at, s.first - kContinuedShift, s.frames});
    }
    // The continued replay is written only if the first one was, and error then tells of the one
    // that failed.
    return WriteStrokes(camera, first, kScreenWidth, kScreenHeight, folder + "/scripts.replay", error) &&
           WriteStrokes(camera, continued, kScreenWidth, kScreenHeight, folder + "/continued.replay", error);
}
} // namespace SceneScriptsRoom
