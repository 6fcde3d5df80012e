/*
 * Makes the pieces of a surface that is dented by rubbing: a material whose shade follows the
 * normals, a flat grid with its object, the scripts that take the touches, and the finger's path.
 * AddShadedMaterial and AddSurface append to the room's content, while AddDent works later,
 * through a room builder, on an object that already exists. The grid's plane, the collider's front
 * face and the dent's floor are all derived from kGridZ, so they move together.
 */
#include "tools/datagen/content/DentSurfacePart.h"

#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/Scene/TouchDentMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/datagen/content/MakeObject.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace DentSurfacePart
{
namespace
{
// Frames for one way across; there and back takes twice as many. The reach of 0.9 either side
// keeps the finger inside the grid's half width of 1.5.
constexpr int kRubSweep = 6;
constexpr float kRubReach = 0.9f;

// The surface's colour lit by a fixed direction from its normal, so that a dent shows.
const char* const kShadedEs3 =
    TARVO_WORLD_NORMAL_VERTEX_ES3 "#ifdef FRAGMENT\n"
                                  "#version 300 es\n"
                                  "uniform lowp vec4 _Color;\n"
                                  "in highp vec3 worldNormal;\n"
                                  "out mediump vec4 SV_Target0;\n"
                                  "void main() {\n"
                                  "    highp vec3 l = normalize(vec3(0.6, 0.8, -0.4));\n"
                                  "    highp float d = max(dot(normalize(worldNormal), l), 0.0);\n"
                                  "    SV_Target0 = vec4(_Color.rgb * (0.25 + 0.75 * d), 1.0);\n"
                                  "}\n"
                                  "#endif\n";

using DataGen::Make;

// The n x n grid in the plane z = kGridZ, its normals along +z, its triangles facing +z.
Mesh* MakeGrid(const char* name, int n)
{
    // With n = 9 the step is 3 / 8 = 0.375 and the points run from -1.5 to 1.5, giving 81 vertices
    // and 128 triangles. n must be at least 2, or the step divides by zero, and at most 256, or
    // the 16-bit indices wrap.
    Mesh* mesh = Make<Mesh>();
    if (mesh == nullptr)
        return nullptr;
    mesh->SetName(name);
    std::vector<Vector3f> positions, normals;
    const float step = kSize / float(n - 1), half = kSize * 0.5f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            positions.emplace_back(x * step - half, y * step - half, kGridZ);
            normals.emplace_back(0.0f, 0.0f, 1.0f);
        }
    std::vector<uint16_t> indices;
    const Vector3f outward(0.0f, 0.0f, 1.0f);
    auto triangle = [&](uint16_t a, uint16_t b, uint16_t c)
    {
        // A triangle whose normal points along -z has two corners swapped. Both triangles of a
        // cell already come in the right order here (the product's z is 0.375 * 0.375), so the
        // test matters only if the corner order below changes.
        if (Dot(Cross(positions[b] - positions[a], positions[c] - positions[a]), outward) < 0.0f)
            std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    };
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x)
        {
            const auto at = [&](int dx, int dy) { return static_cast<uint16_t>((y + dy) * n + x + dx); };
            triangle(at(0, 0), at(1, 0), at(1, 1));
            triangle(at(0, 0), at(1, 1), at(0, 1));
        }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                     kMeshIndices16Bit);
    mesh->RecalculateBounds();
    return mesh;
}

} // namespace

Material* AddShadedMaterial(SmokeRoom::Content& out, const char* shaderName, const char* materialName,
                            const float (&rgba)[4])
{
    const GlslShaderForTools desc = {shaderName, kShadedEs3, nullptr, "", nullptr, false};
    // The entry is added first so that the writer can fill it in place. The shader joins
    // out.shaders only once that has worked, so a successful call adds one entry to each list.
    out.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    auto* material = Make<Material>();
    if (shader == nullptr || material == nullptr || !WriteGlslShaderForTools(desc, out.shaderBytes.back()))
    {
        std::fprintf(stderr, "tarvo-datagen: the shaded material %s cannot be made\n", materialName);
        return nullptr;
    }
    shader->SetName(desc.name);
    out.shaders.push_back(shader);
    material->SetName(materialName);
    material->SetShader(shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] =
        ColorRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
    out.assets.push_back(material);
    return material;
}

bool AddSurface(SmokeRoom::Content& out, const char* name, Vector3f at, Material* material, bool collider)
{
    Mesh* grid = MakeGrid(name, kGrid);
    if (grid == nullptr)
        return false;
    out.assets.push_back(grid);
    GameObject& go = collider ? CreateGameObject(name, {"Transform", "MeshFilter", "MeshRenderer", "BoxCollider"})
                              : CreateGameObject(name, {"Transform", "MeshFilter", "MeshRenderer"});
    Transform* transform = go.QueryTransform();
    // The half turn takes local (x, y, z) to (-x, y, -z), so the grid at local z = 2 lies 2 units
    // nearer the camera than `at`.
    transform->SetLocalPositionRotationAndScale(at, Quaternionf(0.0f, 1.0f, 0.0f, 0.0f), Vector3f(1, 1, 1));
    auto* filter = go.QueryComponent<MeshFilter>();
    auto* renderer = go.QueryComponent<MeshRenderer>();
    filter->SetSharedMesh(grid->GetInstanceID());
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, material->GetInstanceID());
    out.scene.insert(out.scene.end(), {&go, transform, filter, renderer});
    if (collider)
    {
        // A slab behind the grid: its front face is the grid's plane.
        auto* box = go.QueryComponent<BoxCollider>();
        // The centre at z = 1.5 with a depth of 1 spans local z 1 to 2.
        box->SetCenter(Vector3f(0.0f, 0.0f, kGridZ - 0.5f));
        box->SetSize(Vector3f(kSize, kSize, 1.0f));
        out.scene.push_back(box);
    }
    return true;
}

Game::TouchDentMesh* AddDent(TouchRoomBuilder& room, GameObject& surface, const Scripts& scripts)
{
    room.Add(surface, scripts.receiver);
    auto* item = room.Add<Game::PuzzleItem>(surface, scripts.item);
    auto* dent = room.Add<Game::TouchDentMesh>(surface, scripts.dent);
    // One check covers the three additions above, and it has to come before the pointers are used.
    if (!room.Ok())
        return nullptr;
    item->SetState(2);
    dent->depthPerSpeed = 0.03f;
    dent->radius = 0.6f;
    // In local space the floor is at 2.0 - 0.6 = 1.4; after the half turn that is 0.6 units
    // farther from the camera than the undented face.
    dent->floorZ = kGridZ - 0.6f;
    dent->minSpeed = 0.25f;
    return dent;
}

// `i` must not be negative, or the finger starts beyond the left end. Frames 0, 3, 6, 9 and 12
// give x offsets of -0.9, 0, 0.9, 0 and -0.9.
Vector3f RubPoint(Vector3f front, int i)
{
    const int phase = i % (2 * kRubSweep);
    const float t = float(phase < kRubSweep ? phase : 2 * kRubSweep - phase) / float(kRubSweep);
    return front + Vector3f(-kRubReach + 2.0f * kRubReach * t, 0.0f, 0.0f);
}
} // namespace DentSurfacePart
