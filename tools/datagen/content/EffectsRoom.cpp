/*
 * Builds a test room of visual effects in two passes: a localised sign, a particle fountain, a
 * mirror, a flickering lamp, a material-switching panel, and a camera with a frame overlay and a
 * logo. BuildShapes runs first and fills a Content with meshes, materials, shaders and scene
 * objects. Build then takes that Content, finds the shapes by name, adds scripts to them, and
 * makes the textures, the camera and the controller objects. The passes are tied together by
 * object and material names and by positions in the shader list, so a rename or reorder in one
 * must be matched in the other. The bad flag adds objects with missing, zero or NaN inputs and
 * must have the same value in both passes.
 */
#include "tools/datagen/content/EffectsRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/EffectsRoomCheck.h"
#include "Game/Scripts/Scene/MaterialLightFlicker.h"
#include "Game/Scripts/Scene/MaterialSwitcher.h"
#include "Game/Scripts/Scene/MeshBlender.h"
#include "Game/Scripts/Scene/ParticlePlayer.h"
#include "Game/Scripts/Scene/PlanarMirror.h"
#include "Game/Scripts/Scene/ScreenOverlayEffect.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/LocalizeTexture.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/MakeObject.h"
#include "tools/datagen/content/MirrorRoom.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace EffectsRoom
{
namespace
{
// Turns each entry of the included list into a constant named k plus its id, holding the entry's
// text; the role is dropped here. The shader texts and the resource names below are built from
// these constants, so they follow the list when it changes.
#define GRAPH_RUNTIME_LITERAL(id, text, role) constexpr const char* k##id = text;
#include "Game/VisualScripting/Runtime/RuntimeLiterals.inc"
#undef GRAPH_RUNTIME_LITERAL

// Build puts the camera at (0, 0, -10), so the shapes around z = 0 lie on its +z side.
constexpr float kCameraDistance = 10.0f;
constexpr Vector3f kPedestalAt{2.0f, -1.5f, 0.0f};
// 0.3 above the pedestal's position. The particle player's object is placed here too.
constexpr Vector3f kFountainAt{2.0f, -1.2f, 0.0f};
constexpr Vector3f kBadSignAt{-3.5f, -2.5f, 0.0f};
constexpr float kPedestalRgb[3] = {0.5f, 0.5f, 0.55f};
constexpr float kSparkRgb[4] = {1.0f, 0.85f, 0.4f, 1.0f};
// The spark colour without its alpha, for AddUnlitBox, which is given three floats. The lamp uses
// it, so a change to kSparkRgb has to be repeated here for the two to keep matching.
constexpr float kSparkRgb3[3] = {1.0f, 0.85f, 0.4f};
constexpr const char* kSignTexture = "EffectsRoom.Sign";
// Build makes no texture of this name; the bad variant's second sign asks for it.
constexpr const char* kMissingTexture = "EffectsRoom.Missing";

// The sign: its texture times its colour, unlit.
const char* const kSignEs3 = TARVO_TOOLS_UV_VERTEX_ES3 "#ifdef FRAGMENT\n"
                                                       "#version 300 es\n"
                                                       "uniform lowp vec4 _Color;\n"
                                                       "uniform lowp sampler2D _MainTex;\n"
                                                       "in highp vec2 uv;\n"
                                                       "out mediump vec4 SV_Target0;\n"
                                                       "void main() { SV_Target0 = texture(_MainTex, uv) * _Color; }\n"
                                                       "#endif\n";

using DataGen::Make;

// A unit quad in the plane z = 0 facing the camera (-z), its texture upright.
Mesh* MakeQuad()
{
    // One mesh serves both signs. The position, normal and uv arrays run in the same corner order,
    // from lower left anticlockwise as the camera sees them, so a corner moved in one must be
    // moved in the others.
    Mesh* mesh = Make<Mesh>();
    if (mesh == nullptr)
        return nullptr;
    mesh->SetName("EffectsRoom.Quad");
    const Vector3f positions[] = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    const Vector3f normals[] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    // Clockwise seen from the camera: the front faces -z.
    const uint16_t indices[] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUVs(0, uvs, 2, 4);
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    // Has to follow SetVertices, since the bounds come from the positions; with stale bounds the
    // quad could be culled while in view.
    mesh->RecalculateBounds();
    return mesh;
}

// The colour is taken as a reference to an array of three, so a caller with another length does
// not compile. Returns null when the texture cannot be made or initialised.
Texture2D* PlainTexture(const std::string& name, int width, int height, const unsigned char (&rgb)[3])
{
    auto* t = Make<Texture2D>();
    if (t == nullptr || !t->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0))
        return nullptr;
    t->SetName(name.c_str());
    uint8_t* texels = t->GetCPUImage()->GetData();
    // RGBA32 has four bytes a texel with no gap between rows, so texel i starts at byte i * 4:
    // texel 5 fills bytes 20 to 23. Alpha is set to 255 because FrameTexture counts on starting
    // from an opaque picture.
    for (int i = 0; i < width * height; ++i)
    {
        std::memcpy(texels + i * 4, rgb, 3);
        texels[i * 4 + 3] = 255;
    }
    return t;
}

// A frame of the overlay: a one-texel ring of `rgb` round a clear middle.
Texture2D* FrameTexture(const char* name, int width, int height, const unsigned char (&rgb)[3])
{
    Texture2D* t = PlainTexture(name, width, height, rgb);
    if (t == nullptr)
        return nullptr;
    uint8_t* texels = t->GetCPUImage()->GetData();
    // Clears the alpha of the inner texels and leaves their colour, so filtering between ring and
    // middle blends in no other colour. At 16 x 12, x runs 1 to 14 and y 1 to 10: 140 texels turn
    // clear and 52 stay opaque. A side under 3 texels has no inner part, and the picture stays
    // solid.
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x)
            texels[(y * width + x) * 4 + 3] = 0;
    return t;
}

// Mesh and material are shared by instance ID, not copied, so a change to the shared material
// shows on both signs. The quad is a unit square, which makes kSignSize the sign's width and
// height in world units.
bool AddSign(SmokeRoom::Content& out, const char* name, Vector3f at, Mesh* quad, Material* material)
{
    GameObject& go = CreateGameObject(name, {"Transform", "MeshFilter", "MeshRenderer"});
    Transform* transform = go.QueryTransform();
    transform->SetLocalPositionRotationAndScale(at, Quaternionf(0, 0, 0, 1), Vector3f(kSignSize, kSignSize, 1.0f));
    auto* filter = go.QueryComponent<MeshFilter>();
    auto* renderer = go.QueryComponent<MeshRenderer>();
    filter->SetSharedMesh(quad->GetInstanceID());
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, material->GetInstanceID());
    // The components are listed beside their object; a component added to a shape later needs its
    // own entry here.
    out.scene.insert(out.scene.end(), {&go, transform, filter, renderer});
    return true;
}

// The sparks: small unlit squares (out.shaders[0]) from a fixed seed, rising from the pedestal.
bool AddFountain(SmokeRoom::Content& out)
{
    // Must run after the pedestal is made, because the material takes the unlit shader from
    // out.shaders[0]. The rotation below is -90 degrees about x: sin(-45) = -0.7071068 in x and
    // cos(-45) = 0.7071068 in w, which carries +z to +y.
    auto* sparkMaterial = Make<Material>();
    GameObject& fountain = CreateGameObject("EffectsRoom.Fountain", {"Transform"});
    // The cone's axis (local +z) up.
    fountain.QueryTransform()->SetLocalPositionRotationAndScale(
        kFountainAt, Quaternionf(-0.7071068f, 0.0f, 0.0f, 0.7071068f), Vector3f(1, 1, 1));
    auto* system = static_cast<ParticleSystem*>(AddComponentUnchecked(fountain, TypeOf<ParticleSystem>()));
    auto* renderer = fountain.QueryComponent<ParticleSystemRenderer>();
    // Adding the particle system may already have brought a renderer with it, so one is added by
    // hand just when the lookup found none.
    if (system != nullptr && renderer == nullptr)
        renderer =
            static_cast<ParticleSystemRenderer*>(AddComponentUnchecked(fountain, TypeOf<ParticleSystemRenderer>()));
    // One test covers the three results, so nothing above it may use them unchecked.
    if (sparkMaterial == nullptr || system == nullptr || renderer == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the effects room's fountain cannot be made\n");
        return false;
    }
    sparkMaterial->SetName("EffectsRoom.Spark");
    sparkMaterial->SetShader(static_cast<Shader*>(out.shaders[0]));
    // Writes the colour straight into the saved properties, under the name the flicker script is
    // also given for the lamp.
    sparkMaterial->GetSavedProperties().m_Colors[FastPropertyName("_Color")] =
        ColorRGBAf(kSparkRgb[0], kSparkRgb[1], kSparkRgb[2], kSparkRgb[3]);
    out.assets.push_back(sparkMaterial);
    // The automatic seed has to be off for the fixed one to count; with it on, the sparks would
    // differ from run to run and pictures could not be compared.
    system->GetSettings().autoRandomSeed = false;
    system->GetSettings().randomSeed = 11;
    // The particle player starts it.
    system->GetSettings().playOnAwake = false;
    system->GetModules().emissionModule.enabled = true;
    // At 40 sparks a second, each living 0.4 seconds, about 16 are alive once the flow is steady.
    // At speed 2 a spark travels about 2 * 0.4 = 0.8 units before it dies.
    system->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 40.0f);
    InitialModule& initial = system->GetModules().initialModule;
    initial.startLifetime.Reset(MinMaxCurveMode::Constant, 0.4f);
    initial.startSpeed.Reset(MinMaxCurveMode::Constant, 2.0f);
    initial.startSize.Reset(MinMaxCurveMode::Constant, 0.15f);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, sparkMaterial->GetInstanceID());
    out.scene.insert(out.scene.end(), {&fountain, fountain.QueryTransform(), system, renderer});
    return true;
}
// The mirror below the room, the lamp, the switched panel and its second material (after the
// room's other assets), and the bad variant's blenders, mirror and flicker.
bool AddMirrorLampAndSwitcher(SmokeRoom::Content& out, bool bad)
{
    // The lower and upper corners of the mirror's surface: 6 units across and 4 along its other
    // axis, not centred on the mirror's position.
    const float mirrorMin[2] = {-3.0f, -1.0f}, mirrorMax[2] = {3.0f, 3.0f};
    if (MirrorRoom::AddMirrorShape(out, "EffectsRoom.Mirror", Vector3f(0.0f, -2.6f, 0.0f), mirrorMin, mirrorMax) ==
            nullptr ||
        SmokeRoom::AddUnlitBox(out, "EffectsRoom.Lamp", kLampAt, Vector3f(0.6f, 0.6f, 0.6f), kSparkRgb3, false) ==
            nullptr ||
        SmokeRoom::AddUnlitBox(out, "EffectsRoom.Switched", kSwitchedAt, Vector3f(0.8f, 0.8f, 0.8f), kSwitchedRgb[0],
                               false) == nullptr)
        return false;
    // No renderer uses this material yet. It travels in out.assets, and
    // AddMirrorLampAndSwitcherScripts finds it there by its name to make it the switcher's second
    // entry, so the name must stay the same in both places.
    auto* second = Make<Material>();
    if (second == nullptr)
        return false;
    second->SetName("EffectsRoom.Switched.Second");
    second->SetShader(static_cast<Shader*>(out.shaders[0]));
    second->GetSavedProperties().m_Colors[FastPropertyName("_Color")] =
        ColorRGBAf(kSwitchedRgb[1][0], kSwitchedRgb[1][1], kSwitchedRgb[1][2], 1.0f);
    out.assets.push_back(second);
    GameObject& lampLight = CreateGameObject("EffectsRoom.LampLight", {"Transform", "Light"});
    // The light stands one unit from the lamp towards the camera, so it falls on the side the
    // camera sees. Its range of 3 is enough to reach the lamp.
    lampLight.QueryTransform()->SetLocalPositionRotationAndScale(kLampAt + Vector3f(0.0f, 0.0f, -1.0f),
                                                                 Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    auto* light = lampLight.QueryComponent<Light>();
    light->SetType(2); // point
    light->SetRange(3.0f);
    light->SetIntensity(1.0f);
    out.scene.insert(out.scene.end(), {&lampLight, lampLight.QueryTransform(), light});
    // The normal room is complete here; the objects below exist in the bad variant alone, and
    // their scripts are added under the same flag.
    if (!bad)
        return true;
    const float grey[3] = {0.4f, 0.4f, 0.4f};
    const float badMirrorMin[2] = {-0.5f, -0.5f}, badMirrorMax[2] = {0.5f, 0.5f};
    // Has a Transform and no renderer. It is later handed to the bad flicker as one of its
    // renderer objects.
    GameObject& bare = CreateGameObject("EffectsRoom.Bare", {"Transform"});
    out.scene.insert(out.scene.end(), {&bare, bare.QueryTransform()});
    return SmokeRoom::AddUnlitBox(out, "EffectsRoom.BadBlender", Vector3f(-3.5f, -1.0f, 0.0f),
                                  Vector3f(0.4f, 0.4f, 0.4f), grey, false) != nullptr &&
           SmokeRoom::AddUnlitBox(out, "EffectsRoom.NaNBlender", Vector3f(-2.8f, -1.0f, 0.0f),
                                  Vector3f(0.4f, 0.4f, 0.4f), grey, false) != nullptr &&
           SmokeRoom::AddUnlitBox(out, "EffectsRoom.BadFlicker", Vector3f(-2.1f, -1.0f, 0.0f),
                                  Vector3f(0.4f, 0.4f, 0.4f), grey, false) != nullptr &&
           MirrorRoom::AddMirrorShape(out, "EffectsRoom.BadMirror", Vector3f(0.5f, -1.8f, -2.0f), badMirrorMin,
                                      badMirrorMax) != nullptr;
}
// The overlay, a blit: the frame texture over the camera image by its alpha, scaled across so that
// a frame painted for its aspect spans the screen's.
std::string OverlayEs3()
{
    // The factor stretches the lookup about the middle of the frame. With a screen aspect of 1.5
    // and a frame aspect of 2.0 it is 0.75, so uv.x from 0 to 1 reads the frame from 0.125 to
    // 0.875 and crops its sides evenly. A frame aspect of zero or less gives a factor of 1, which
    // avoids the division.
    return std::string(TARVO_TOOLS_UV_VERTEX_ES3) + "#ifdef FRAGMENT\n#version 300 es\n" +
           "uniform lowp sampler2D _MainTex;\nuniform lowp sampler2D " + kFrameTextureProperty +
           ";\nuniform mediump float " + kFrameScreenAspectProperty + ";\nuniform mediump float " +
           kFrameTextureAspectProperty + ";\nin highp vec2 uv;\nout mediump vec4 SV_Target0;\nvoid main() {\n" +
           "    mediump vec4 image = texture(_MainTex, uv);\n" +
           "    highp float across = " + kFrameTextureAspectProperty + " > 0.0 ? " + kFrameScreenAspectProperty +
           " / " + kFrameTextureAspectProperty + " : 1.0;\n" + "    mediump vec4 frame = texture(" +
           kFrameTextureProperty + ", vec2((uv.x - 0.5) * across + 0.5, uv.y));\n" +
           "    SV_Target0 = vec4(mix(image.rgb, frame.rgb, frame.a), 1.0);\n}\n#endif\n";
}
} // namespace

// The order matters: the scripts are added by index constants such as kScreenOverlay, and the
// result is cast to the class expected at that index. An entry moved without its constant would
// give a wrong cast that the compiler cannot catch.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,        &Game::ControlManagerIOS::s_Type, &Game::GameController::s_Type,
        &Game::EffectsRoomCheck::s_Type,     &Game::ParticlePlayer::s_Type,    &Game::LocalizeTexture::s_Type,
        &Game::ScreenOverlayEffect::s_Type,  &Game::LogoOverlay::s_Type,       &Game::PlanarMirror::s_Type,
        &Game::MaterialLightFlicker::s_Type, &Game::MaterialSwitcher::s_Type,  &Game::MeshBlender::s_Type,
    };
    return classes;
}

// Both texts are static because the returned descriptions hold bare pointers into them. In the
// projection, the surface point is the origin plus uv.x and uv.y along the two axes. With the eye
// 3 units out along the normal and a direction of -1 along it, facing is 3 - 1 = 2 and the texture
// keeps its brightness; with the eye at 0.5 it is -0.5 and the colour is halved.
std::vector<GlslShaderForTools> ShadersFoundByName()
{
    // The plane projection: the texture tinted by where the surface faces the viewer through the
    // projection plane (the eye's height above it along its normal).
    static const std::string projection =
        std::string(TARVO_TOOLS_UV_VERTEX_ES3) + "#ifdef FRAGMENT\n#version 300 es\n" +
        "uniform lowp sampler2D _MainTex;\n" + "uniform highp vec4 " + kProjectionDirectionProperty +
        ";\nuniform highp vec4 " + kProjectionOriginProperty + ";\nuniform highp vec4 " + kProjectionNormalProperty +
        ";\nuniform highp vec4 " + kProjectionFirstAxisProperty + ";\nuniform highp vec4 " +
        kProjectionSecondAxisProperty + ";\nuniform highp vec4 " + kProjectionEyeProperty +
        ";\nin highp vec2 uv;\nout mediump vec4 SV_Target0;\nvoid main() {\n" +
        "    highp vec3 p = " + kProjectionOriginProperty + ".xyz + uv.x * " + kProjectionFirstAxisProperty +
        ".xyz + uv.y * " + kProjectionSecondAxisProperty + ".xyz;\n" + "    highp float facing = dot(" +
        kProjectionEyeProperty + ".xyz - p, " + kProjectionNormalProperty + ".xyz) + dot(" +
        kProjectionDirectionProperty + ".xyz, " + kProjectionNormalProperty + ".xyz);\n" +
        "    SV_Target0 = texture(_MainTex, uv) * (facing >= 0.0 ? 1.0 : 0.5);\n}\n#endif\n";
    // The clip plane: what lies before the plane (along its normal, past its distance) is cut away.
    static const std::string clip =
        "#ifdef VERTEX\n#version 300 es\nuniform highp mat4 tarvo_ObjectToWorld;\nuniform highp mat4 tarvo_MatrixVP;\n"
        "in highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\nout highp vec2 uv;\nout highp vec3 world;\n"
        "void main() {\n    highp vec4 w = tarvo_ObjectToWorld * in_POSITION0;\n    world = w.xyz;\n"
        "    gl_Position = tarvo_MatrixVP * w;\n    uv = in_TEXCOORD0;\n}\n#endif\n"
        "#ifdef FRAGMENT\n#version 300 es\nuniform lowp sampler2D _MainTex;\nuniform highp vec4 " +
        std::string(kClipPlaneNormalProperty) + ";\nuniform highp float " + kClipPlaneDistanceProperty +
        ";\nin highp vec2 uv;\nin highp vec3 world;\nout mediump vec4 SV_Target0;\nvoid main() {\n" +
        "    if (dot(world, " + kClipPlaneNormalProperty + ".xyz) > " + kClipPlaneDistanceProperty + ") discard;\n" +
        "    SV_Target0 = texture(_MainTex, uv);\n}\n#endif\n";
    // The clip shader has its own vertex stage because its test needs the world position. With
    // normal (0, 1, 0) and distance 2, a fragment at y = 3 is discarded, while one at exactly y =
    // 2 stays, as the comparison is strict.
    return {{kPlaneProjectionShader, projection.c_str(), nullptr, "", nullptr, false},
            {kClipPlaneShader, clip.c_str(), nullptr, "", nullptr, false}};
}

// Fixes the shader order later code relies on: unlit at 0, sign at 1, overlay at 2. That holds
// when out arrives with no shaders, so a new shader belongs after these. On failure out is left
// partly filled and should not be used.
bool BuildShapes(SmokeRoom::Content& out, bool bad)
{
    // The pedestal first: it makes the unlit shader, out.shaders[0].
    if (SmokeRoom::AddUnlitBox(out, "EffectsRoom.Pedestal", kPedestalAt, Vector3f(0.8f, 0.4f, 0.8f), kPedestalRgb,
                               false) == nullptr)
        return false;
    const GlslShaderForTools desc = {"EffectsRoom/Sign", kSignEs3, nullptr, "", nullptr, false};
    // shaderBytes and shaders grow in step, one entry each per shader, so that an index means the
    // same shader in both. The bytes entry comes first because the writer below fills it in place.
    out.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    auto* material = Make<Material>();
    Mesh* quad = MakeQuad();
    // The writer stands last in the chain, so the shader text is written just when the three
    // objects exist.
    if (shader == nullptr || material == nullptr || quad == nullptr ||
        !WriteGlslShaderForTools(desc, out.shaderBytes.back()))
    {
        std::fprintf(stderr, "tarvo-datagen: the effects room's sign cannot be made\n");
        return false;
    }
    shader->SetName(desc.name);
    out.shaders.push_back(shader);
    material->SetName("EffectsRoom.Sign");
    material->SetShader(shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // Added once, here, and not in AddSign, which runs twice in the bad variant and would list
    // them twice.
    out.assets.insert(out.assets.end(), {quad, material});
    // The overlay's blit shader, out.shaders[2].
    const std::string overlayText = OverlayEs3();
    out.shaderBytes.emplace_back();
    auto* overlay = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (overlay == nullptr ||
        !WriteBlitShaderForTools(kScreenOverlayShader, overlayText.c_str(), nullptr, out.shaderBytes.back()))
    {
        std::fprintf(stderr, "tarvo-datagen: the effects room's overlay shader cannot be made\n");
        return false;
    }
    overlay->SetName(kScreenOverlayShader);
    // Lands at index 2, where Build looks for the overlay's shader.
    out.shaders.push_back(overlay);
    if (!AddSign(out, "EffectsRoom.Sign", kSignAt, quad, material))
        return false;
    if (bad && !AddSign(out, "EffectsRoom.BadSign", kBadSignAt, quad, material))
        return false;
    // Both helpers take the unlit shader from out.shaders[0], so they have to come after the
    // pedestal.
    return AddFountain(out) && AddMirrorLampAndSwitcher(out, bad);
}

namespace
{
// The scripts of AddMirrorLampAndSwitcher's objects, each added while its object is inactive.
bool AddMirrorLampAndSwitcherScripts(Sink& sink, const SmokeRoom::Content& shapes, bool bad,
                                     Game::EffectsRoomCheck& check, std::string& error)
{
    // Managed fields and lists cannot hold a native object directly; this gets the scripting
    // wrapper that stands for it.
    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };
    // Finds a shape by name and adds the script with the given index. Returns null with the reason
    // in error when the shape is missing or the script cannot be added.
    auto script = [&](const char* name, size_t index) -> ScriptingObjectPtr
    {
        GameObject* go = FindShape(shapes, name);
        if (go == nullptr)
        {
            error = std::string("no shape is named ") + name;
            return nullptr;
        }
        go->SetActive(false);
        ScriptingObjectPtr made = sink.addScript(*go, index);
        // Restored before the result is tested, so a failed add does not leave the shape inactive.
        go->SetSelfActiveFromData(true);
        if (made == nullptr)
            error = std::string("a script cannot be added to ") + name;
        return made;
    };
    // The assets mix meshes and materials, so the cast filters before names are compared. The
    // first match wins, and null means none. The lookup of the panel's first material expects it
    // to carry the name of its box.
    auto material = [](const SmokeRoom::Content& c, const char* name) -> Material*
    {
        for (Object* o : c.assets)
            if (auto* m = dynamic_cast<Material*>(o); m != nullptr && std::strcmp(m->GetName(), name) == 0)
                return m;
        return nullptr;
    };
    // The static casts are unchecked and hold just because each index names the class it is cast
    // to. A null result stays null through the cast and is caught below.
    auto* mirror = static_cast<Game::PlanarMirror*>(script("EffectsRoom.Mirror", kPlanarMirror));
    auto* flicker = static_cast<Game::MaterialLightFlicker*>(script("EffectsRoom.Lamp", kFlicker));
    auto* switcher = static_cast<Game::MaterialSwitcher*>(script("EffectsRoom.Switched", kSwitcher));
    GameObject* lamp = FindShape(shapes, "EffectsRoom.Lamp");
    GameObject* lampLight = FindShape(shapes, "EffectsRoom.LampLight");
    Material* first = material(shapes, "EffectsRoom.Switched");
    Material* second = material(shapes, "EffectsRoom.Switched.Second");
    // lamp needs no test of its own: flicker is added to the shape of that name, so a flicker that
    // exists proves the lamp does.
    if (mirror == nullptr || flicker == nullptr || switcher == nullptr || lampLight == nullptr || first == nullptr ||
        second == nullptr)
    {
        // Keeps the more exact message from script() and falls back to the general one for a
        // missing light or material. This relies on error being empty on entry.
        if (error.empty())
            error = "the mirror, lamp or switcher is missing";
        return false;
    }
    mirror->textureSize = 128;
    flicker->rendererObjects->Add(qv::AsObject<TarvoEngine::GameObject>(wrap(lamp)));
    flicker->colourProperties->Add(System::String::FromUtf8("_Color"));
    flicker->lights->Add(qv::AsObject<TarvoEngine::Light>(wrap(lampLight->QueryComponent<Light>())));
    flicker->range = 0.5f;
    flicker->speed = 2.0f;
    // The order sets the switcher's indices: 0 is the material the panel starts with, 1 is the
    // second colour.
    for (Material* m : {first, second})
        switcher->materials->Add(qv::AsObject<TarvoEngine::Material>(wrap(m)));
    check.switcher = switcher;
    if (!bad)
        return true;
    auto* nullTarget = static_cast<Game::MeshBlender*>(script("EffectsRoom.BadBlender", kMeshBlender));
    auto* nanWeight = static_cast<Game::MeshBlender*>(script("EffectsRoom.NaNBlender", kMeshBlender));
    auto* badMirror = static_cast<Game::PlanarMirror*>(script("EffectsRoom.BadMirror", kPlanarMirror));
    auto* badFlicker = static_cast<Game::MaterialLightFlicker*>(script("EffectsRoom.BadFlicker", kFlicker));
    GameObject* bare = FindShape(shapes, "EffectsRoom.Bare");
    if (nullTarget == nullptr || nanWeight == nullptr || badMirror == nullptr || badFlicker == nullptr ||
        bare == nullptr)
    {
        if (error.empty())
            error = "a bad object is missing";
        return false;
    }
    // Borrows the box mesh from the first blender's own filter. The shape is known to exist, since
    // nullTarget was added to it under the same name.
    qv::Ref<TarvoEngine::Mesh> cube = qv::AsObject<TarvoEngine::Mesh>(
        wrap(FindShape(shapes, "EffectsRoom.BadBlender")->QueryComponent<MeshFilter>()->GetSharedMesh()));
    // The two blenders differ in slot 1 alone. The first has a null target there with a weight of
    // 0.5; the second has a valid target with a NaN weight. Slot 0 is valid in both, so one good
    // and one bad entry sit side by side.
    for (Game::MeshBlender* b : {nullTarget, nanWeight})
    {
        b->sourceMesh = cube;
        b->targetSlots = qv::Array<qv::Ref<TarvoEngine::Object>>::New(2);
        b->targets = Game::MeshArray::New(2);
        b->weights = qv::Array<float>::New(2);
        (*b->targets)[0] = cube;
        (*b->targets)[1] = b == nullTarget ? nullptr : cube;
        (*b->weights)[0] = 0.5f;
        (*b->weights)[1] = b == nullTarget ? 0.5f : std::nanf("");
    }
    // A mirror texture of no size, against 128 for the normal mirror.
    badMirror->textureSize = 0;
    badFlicker->rendererObjects->Add(qv::AsObject<TarvoEngine::GameObject>(wrap(bare)));
    badFlicker->colourProperties->Add(System::String::FromUtf8("_Color"));
    return true;
}
} // namespace

// Expects shapes filled by BuildShapes with the same bad flag; otherwise the bad variant's shapes
// are not found and the build fails. On false, error has the reason, and built may already hold
// some textures and the camera.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool bad, Built& built, std::string& error)
{
    // The builder shares error with this function. Its Add can come back empty, so each group of
    // calls is followed by a test of Ok() before the new scripts' fields are set.
    TouchRoomBuilder room(sink, shapes, error);
    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };

    // The resources: the sign a language, the two frames and the logo.
    const char* suffixes[] = {"",
                              kLocalizedSuffixFrench,
                              kLocalizedSuffixItalian,
                              kLocalizedSuffixGerman,
                              kLocalizedSuffixPortuguese,
                              kLocalizedSuffixSpanish};
    // Suffix i goes with colour kSignRgb[i]: French, at index 1, takes kSignRgb[1]. A new language
    // needs an entry in both lists and a higher loop bound.
    for (int i = 0; i < 6; ++i)
    {
        const std::string name = std::string(kSignTexture) + suffixes[i];
        Texture2D* t = PlainTexture(name, 4, 4, kSignRgb[i]);
        if (t == nullptr)
        {
            error = "the sign's textures cannot be made";
            return false;
        }
        // The folder is part of the resource path but not of the texture's own name.
        built.resources.emplace_back(std::string(kLocalizedTextureFolder) + name, t);
    }
    // The frames differ in shape and colour: narrow is 16 x 12, an aspect of about 1.33, in dark
    // red; wide is 18 x 12, an aspect of 1.5, in dark green. The ring's colour in a picture
    // therefore tells which one was chosen.
    const unsigned char narrowRgb[3] = {120, 20, 20}, wideRgb[3] = {20, 120, 20};
    Texture2D* narrow = FrameTexture("EffectsRoom.FrameNarrow", 16, 12, narrowRgb);
    Texture2D* wide = FrameTexture("EffectsRoom.FrameWide", 18, 12, wideRgb);
    Texture2D* logo = PlainTexture("EffectsRoom.Logo", kLogoWidth, kLogoHeight, kLogoRgb);
    // Tested together before the first is stored, so a failure here adds none of the three to the
    // resources.
    if (narrow == nullptr || wide == nullptr || logo == nullptr)
    {
        error = "the overlay's textures cannot be made";
        return false;
    }
    built.resources.emplace_back(kFrameNarrowTexture, narrow);
    built.resources.emplace_back(kFrameWideTexture, wide);
    built.resources.emplace_back(kLogoTexture, logo);

    // The camera with its overlay and logo; inactive while its scripts are added, so that they wake
    // in the player.
    GameObject& cameraObject = CreateGameObject("EffectsRoom.Camera", {"Transform", "Camera"});
    cameraObject.SetTag(5); // "MainCamera"
    cameraObject.SetActive(false);
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.08f, 0.1f, 0.16f, 1.0f));
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    sink.place(cameraObject, Vector3f(0.0f, 0.0f, -kCameraDistance));
    sink.addComponent(camera);
    built.mainCamera = &cameraObject;
    auto* overlay = room.Add<Game::ScreenOverlayEffect>(cameraObject, kScreenOverlay);
    auto* corner = room.Add<Game::LogoOverlay>(cameraObject, kLogo);
    if (!room.Ok())
        return false;
    // The bad room's overlay has no shader: the camera image passes unchanged.
    if (!bad)
        overlay->shader = qv::AsObject<TarvoEngine::Shader>(wrap(shapes.shaders[2]));
    // The same offset is used across and up, so the logo sits equally far from both edges of its
    // corner.
    corner->anchor = Game::LogoOverlay::kBottomRight;
    corner->pixelOffset = TarvoEngine::Vector2{float(kLogoOffset), float(kLogoOffset)};

    GameObject& controls = CreateGameObject("Game Controller", {"Transform"});
    sink.place(controls, Vector3f(0.0f, 0.0f, 0.0f));
    room.Add(controls, kTouchReceiver);
    room.Add(controls, kControlManager);
    auto* controller = room.Add<Game::GameController>(controls, kController);
    auto* check = room.Add<Game::EffectsRoomCheck>(controls, kCheck);
    if (!room.Ok())
        return false;
    // The controller is given the camera's transform, not the Camera component.
    controller->mainCamera = ManagedTransform(cameraObject);

    // The signs, inactive while their localisers are added.
    auto sign = [&](const char* name, const char* texture) -> Game::LocalizeTexture*
    {
        GameObject* go = room.Shape(name);
        if (go == nullptr)
            return nullptr;
        go->SetActive(false);
        auto* localizer = room.Add<Game::LocalizeTexture>(*go, kLocalizeTexture);
        go->SetSelfActiveFromData(true);
        if (localizer != nullptr)
            localizer->baseTextureName = System::String::FromUtf8(texture);
        return localizer;
    };
    // The result is not tested here; the Ok() test below comes before mainSign is handed to the
    // check.
    Game::LocalizeTexture* mainSign = sign("EffectsRoom.Sign", kSignTexture);
    if (bad)
        sign("EffectsRoom.BadSign", kMissingTexture);
    GameObject* fountain = room.Shape("EffectsRoom.Fountain");
    if (!room.Ok())
        return false;
    GameObject& playerObject = CreateGameObject("EffectsRoom.ParticlePlayer", {"Transform"});
    sink.place(playerObject, kFountainAt);
    auto* particles = room.Add<Game::ParticlePlayer>(playerObject, kParticlePlayer);
    if (!room.Ok())
        return false;
    // The fountain's own playOnAwake is off, so without this flag the sparks would not start with
    // the scene.
    particles->PlayOnStart = true;
    particles->Systems->Add(
        qv::AsObject<TarvoEngine::ParticleSystem>(wrap(fountain->QueryComponent<ParticleSystem>())));

    check->particles = particles;
    check->sign = mainSign;
    check->switchFrame = kSwitchFrame;
    check->saveFrame = kSaveFrame;
    // The managed array takes its length from kReportFrames and so does the copy loop, so frames
    // can be added to that list without a change here.
    check->reportFrames = qv::Array<int32_t>::New(int32_t(std::size(kReportFrames)));
    for (size_t i = 0; i < std::size(kReportFrames); ++i)
        check->reportFrames->Data()[i] = kReportFrames[i];
    // Gets the check as well, because the switcher the check needs is first made in there.
    if (!AddMirrorLampAndSwitcherScripts(sink, shapes, bad, *check, error))
        return false;
    // Comes last, when the camera's scripts have their fields and the rest of the room is built.
    // The early returns above leave the camera inactive.
    cameraObject.SetSelfActiveFromData(true);
    return true;
}
} // namespace EffectsRoom
