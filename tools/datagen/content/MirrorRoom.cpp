/*
 * Builds a small scene in which a flat quad shows a planar reflection of coloured cubes.
 * BuildShapes makes the cubes, the quad and the quad's shader and must run first; Build then adds
 * the camera, finds the quad by its name and passes it to AddMirror for its script. The shader and
 * the script meet only through the property names in GameNames. AddMirrorShape and AddMirror do
 * not depend on this room's layout, and several mirrors in one content share a single shader.
 */
#include "tools/datagen/content/MirrorRoom.h"

#include "Game/Core/GameNames.h"
#include "Game/Scripts/Scene/PlanarMirror.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/datagen/content/MakeObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace MirrorRoom
{
namespace
{
constexpr float kRed[3] = {1.0f, 0.0f, 0.0f}, kGreen[3] = {0.0f, 1.0f, 0.0f}, kBlue[3] = {0.0f, 0.0f, 1.0f};

// The mirror samples its reflection where the viewing camera projects the surface point: the
// mirror sets the projection matrix for the object's unscaled space, so the quad's mesh carries
// its size and its transform keeps scale 1.
const std::string& MirrorEs3()
{
    // The property names are spliced in from GameNames, so the shader text follows when they
    // change. textureProj divides by the last component for each pixel: a `proj` of (1, 1, 1, 2)
    // samples at (0.5, 0.5). Dividing in the vertex stage instead would bend the image across the
    // quad.
    static const std::string text =
        std::string("#ifdef VERTEX\n#version 300 es\nuniform highp mat4 tarvo_ObjectToWorld;\n"
                    "uniform highp mat4 tarvo_MatrixVP;\nuniform highp mat4 ") +
        Game::Names::kMirrorProjectionMatrixProperty +
        ";\nin highp vec4 in_POSITION0;\nout highp vec4 proj;\nvoid main() {\n"
        "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n    proj = " +
        Game::Names::kMirrorProjectionMatrixProperty + " * in_POSITION0;\n}\n#endif\n" +
        "#ifdef FRAGMENT\n#version 300 es\nuniform lowp sampler2D " + Game::Names::kMirrorReflectionTextureProperty +
        ";\nin highp vec4 proj;\nout mediump vec4 SV_Target0;\nvoid main() {\n    SV_Target0 = textureProj(" +
        Game::Names::kMirrorReflectionTextureProperty + ", proj);\n}\n#endif\n";
    return text;
}

// The same calculation in the older ES 2 syntax. A change to one text has to be made in the other
// as well, or the mirror will look different between the two.
const std::string& MirrorEs2()
{
    static const std::string text =
        std::string("#ifdef VERTEX\nuniform highp mat4 tarvo_ObjectToWorld;\nuniform highp mat4 tarvo_MatrixVP;\n"
                    "uniform highp mat4 ") +
        Game::Names::kMirrorProjectionMatrixProperty +
        ";\nattribute highp vec4 in_POSITION0;\nvarying highp vec4 proj;\nvoid main() {\n"
        "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n    proj = " +
        Game::Names::kMirrorProjectionMatrixProperty + " * in_POSITION0;\n}\n#endif\n" +
        "#ifdef FRAGMENT\nuniform lowp sampler2D " + Game::Names::kMirrorReflectionTextureProperty +
        ";\nvarying highp vec4 proj;\nvoid main() {\n    gl_FragColor = texture2DProj(" +
        Game::Names::kMirrorReflectionTextureProperty + ", proj);\n}\n#endif\n";
    return text;
}

using DataGen::Make;

// The cast is unchecked, so `out.shaders` may hold nothing but shaders. Null tells the caller to
// make the shader itself.
Shader* FindShader(const SmokeRoom::Content& out, const char* name)
{
    for (Object* o : out.shaders)
        if (std::strcmp(o->GetName(), name) == 0)
            return static_cast<Shader*>(o);
    return nullptr;
}
} // namespace

// The result points into the static strings above, which live as long as the program, so it may be
// copied and kept.
GlslShaderForTools MirrorShader()
{
    return {Game::Names::kMirrorShader, MirrorEs3().c_str(), MirrorEs2().c_str(), "", nullptr, false};
}

GameObject* AddMirrorShape(SmokeRoom::Content& out, const char* name, Vector3f at, const float (&min)[2],
                           const float (&max)[2])
{
    Shader* shader = FindShader(out, Game::Names::kMirrorShader);
    if (shader == nullptr)
    {
        // One entry of bytes is added for the one shader added below, which keeps the two lists in
        // step.
        out.shaderBytes.emplace_back();
        shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (shader == nullptr || !WriteGlslShaderForTools(MirrorShader(), out.shaderBytes.back()))
        {
            std::fprintf(stderr, "tarvo-datagen: the mirror's shader cannot be made\n");
            return nullptr;
        }
        // This name is what FindShader matches on the next call; without it each mirror would add
        // a shader of its own.
        shader->SetName(Game::Names::kMirrorShader);
        out.shaders.push_back(shader);
    }
    auto* mesh = Make<Mesh>();
    auto* material = Make<Material>();
    if (mesh == nullptr || material == nullptr)
        return nullptr;
    mesh->SetName((std::string(name) + ".Quad").c_str());
    // The second number of `min` and `max` is a z, not a y. For this room the corners run (-4, 0,
    // -2), (4, 0, -2), (4, 0, 6), (-4, 0, 6), and the normals, texture coordinates and indices
    // follow that order.
    const Vector3f positions[] = {{min[0], 0, min[1]}, {max[0], 0, min[1]}, {max[0], 0, max[1]}, {min[0], 0, max[1]}};
    const Vector3f normals[] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    // Clockwise seen from above: the front faces +y.
    const uint16_t indices[] = {0, 3, 2, 0, 2, 1};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUVs(0, uvs, 2, 4);
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    // Comes after the vertices because the bounds are worked out from them.
    mesh->RecalculateBounds();
    material->SetName(name);
    material->SetShader(shader);
    // Mesh and material are assets, while the game object and its components belong to the scene;
    // the filter and the renderer refer to the assets by instance ID.
    out.assets.insert(out.assets.end(), {mesh, material});
    GameObject& go = CreateGameObject(name, {"Transform", "MeshFilter", "MeshRenderer"});
    Transform* transform = go.QueryTransform();
    transform->SetLocalPositionRotationAndScale(at, Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    auto* filter = go.QueryComponent<MeshFilter>();
    auto* renderer = go.QueryComponent<MeshRenderer>();
    filter->SetSharedMesh(mesh->GetInstanceID());
    // The slot has to exist before a material can be put into it.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, material->GetInstanceID());
    out.scene.insert(out.scene.end(), {&go, transform, filter, renderer});
    return &go;
}

bool BuildShapes(SmokeRoom::Content& out)
{
    // The red cube first: it makes the cubes' unlit shader, out.shaders[0].
    const Vector3f unit(1, 1, 1);
    if (SmokeRoom::AddUnlitBox(out, "Mirror.Red", kRedAt, unit, kRed, false) == nullptr)
        return false;
    GameObject* green = SmokeRoom::AddUnlitBox(out, "Mirror.Green", kGreenAt, unit, kGreen, false);
    // Blue lies wholly below the mirror plane at y 0: a unit cube centred at -0.7 spans -1.2 to
    // -0.2. Red, centred at 0.8, spans 0.3 to 1.3 and lies wholly above it. A cube crossing the
    // plane would be cut in the reflection.
    if (green == nullptr || SmokeRoom::AddUnlitBox(out, "Mirror.Blue", kBlueAt, unit, kBlue, false) == nullptr)
        return false;
    green->SetLayer(kHiddenLayer);
    return AddMirrorShape(out, "Mirror.Surface", Vector3f(0, 0, 0), kMirrorMin, kMirrorMax) != nullptr;
}

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {&Game::PlanarMirror::s_Type};
    return classes;
}

bool AddMirror(Sink& sink, GameObject& mirror, size_t scriptIndex, std::string& error)
{
    // Inactive while its script is added, so that it wakes in the player.
    const bool active = mirror.IsSelfActive();
    mirror.SetActive(false);
    auto* component = static_cast<Game::PlanarMirror*>(sink.addScript(mirror, scriptIndex));
    // Runs before the null check, so the object gets its former state back even when the script
    // could not be added.
    mirror.SetSelfActiveFromData(active);
    if (component == nullptr)
    {
        error = std::string("a planar mirror cannot be added to ") + mirror.GetName();
        return false;
    }
    return true;
}

// Expects shapes filled by BuildShapes, and a sink whose class list has the planar mirror at index
// 0, as ScriptClasses does.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, std::string& error)
{
    GameObject& cameraObject = CreateGameObject("Mirror.Camera", {"Transform", "Camera"});
    cameraObject.SetTag(5); // "MainCamera"
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.3f, 0.3f, 0.3f, 1.0f));
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    sink.place(cameraObject, kCameraAt);
    // Looking down at kLookAt: a pitch about x.
    const Vector3f toward = kLookAt - kCameraAt;
    // The direction is (0, -2.5, 6), which gives atan2(2.5, 6), about 0.395 radians or 22.6
    // degrees downwards. A pitch alone is enough because both points have x 0; moving one sideways
    // would call for a turn about y too.
    const float pitch = std::atan2(-toward.y, toward.z);
    // A quaternion takes half the angle, here about (0.196, 0, 0, 0.981).
    cameraObject.QueryTransform()->SetRotation(Quaternionf(std::sin(pitch * 0.5f), 0, 0, std::cos(pitch * 0.5f)));
    sink.addComponent(camera);
    // The scene list mixes game objects with their components, so the cast picks out the objects
    // before names are compared.
    for (Object* o : shapes.scene)
        if (auto* go = dynamic_cast<GameObject*>(o); go != nullptr && std::strcmp(go->GetName(), "Mirror.Surface") == 0)
            return AddMirror(sink, *go, 0, error);
    error = "no mirror surface";
    return false;
}
} // namespace MirrorRoom
