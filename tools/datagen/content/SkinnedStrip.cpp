/*
 * Makes a two-bone skinned strip with its shader, material and bend clip, plus a camera that faces
 * it, and hands them to the caller through Content. Build first makes the assets, the mesh coming
 * from MakeStrip, then the scene objects that refer to them. The halves are tied by order and by
 * name: the mesh's bone indices follow the renderer's bone array, and the clip finds its bone by
 * the path of object names under the strip.
 */
#include "tools/datagen/content/SkinnedStrip.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/datagen/content/MakeObject.h"
#include "tools/datagen/content/SmokeRoom.h"

#include <cstdio>
#include <cstring>

namespace SkinnedStrip
{
namespace
{
using DataGen::Make;

// Two quads drawn from both sides: the lower one (y -1.5..0) on bone 0, the upper one (y 0..1.5)
// on bone 1, each with its own vertices at the joint. Both bind poses are the identity.
Mesh* MakeStrip()
{
    Mesh* mesh = Make<Mesh>();
    if (mesh == nullptr)
        return nullptr;
    mesh->SetName("SkinnedStrip");
    const float rows[2][2] = {{-1.5f, 0.0f}, {0.0f, 1.5f}};
    Vector3f positions[8], normals[8];
    for (int q = 0; q < 2; ++q)
        for (int r = 0; r < 2; ++r)
            for (int side = 0; side < 2; ++side)
            {
                // Quad q owns vertices 4q to 4q+3, bottom row first, left before right: q 1, r 0,
                // side 1 is vertex 5 at (0.5, 0, 0). Vertices 2 and 3 lie where 4 and 5 do but
                // follow different bones, so the quads part at the joint when bone 1 turns.
                const int v = q * 4 + r * 2 + side;
                positions[v] = Vector3f(side == 0 ? -0.5f : 0.5f, rows[q][r], 0.0f);
                normals[v] = Vector3f(0.0f, 0.0f, -1.0f);
            }
    mesh->SetVertices(positions, 8);
    mesh->SetNormals(normals, 8);
    uint16_t indices[24];
    int n = 0;
    for (uint16_t q = 0; q < 2; ++q)
    {
        const uint16_t b = static_cast<uint16_t>(q * 4);
        // For the lower quad this is 0 2 1 and 1 2 3, clockwise as seen from the camera on the
        // negative z side.
        const uint16_t front[6] = {
            b, uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3)};
        for (uint16_t i : front)
            indices[n++] = i;
        // The same six indices backwards turn the winding round, which draws the back from the
        // same vertices. Two quads with two sides of six indices fill the 24 exactly.
        for (int i = 5; i >= 0; --i)
            indices[n++] = front[i];
    }
    mesh->SetIndices(indices, 24, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->RecalculateBounds();
    SharedMeshData& data = mesh->GetWritableSharedData();
    Matrix4x4f identity;
    identity.SetIdentity();
    data.bindPoses.push_back(identity);
    data.bindPoses.push_back(identity);
    // One full weight per vertex: 0 to 3 follow bone 0, 4 to 7 bone 1. The indices point into the
    // bind poses above and the renderer's bones in Build, so all three must keep one order.
    for (int v = 0; v < 8; ++v)
        data.skin.push_back(BoneInfluence{{1, 0, 0, 0}, {v < 4 ? 0 : 1, 0, 0, 0}});
    // Hashes go in bone order too, from the names Build gives the bone objects.
    for (const char* name : {"Bone0", "Bone1"})
        mesh->GetWritableBoneNameHashes().push_back(ComputeCRC32(name, std::strlen(name)));
    // The skin data was written straight into the mesh's storage, so the caches are dropped after
    // the last write.
    mesh->ClearSkinCaches();
    return mesh;
}
} // namespace

// Returns false after a message on stderr if an asset or a strip component is missing. The second
// of these failures comes when out.shader and out.assets are already filled.
bool Build(Content& out)
{
    const GlslShaderForTools desc = {
        "SkinnedStrip/Unlit", SmokeRoom::kUnlitEs3, SmokeRoom::kUnlitEs2, "", nullptr, false};
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    Mesh* mesh = MakeStrip();
    auto* material = Make<Material>();
    auto* clip = Make<AnimationClip>();
    if (shader == nullptr || !WriteGlslShaderForTools(desc, out.shaderBytes) || mesh == nullptr ||
        material == nullptr || clip == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the skinned strip's assets cannot be made\n");
        return false;
    }
    shader->SetName(desc.name);
    out.shader = shader;
    material->SetName("SkinnedStrip");
    material->SetShader(shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] =
        ColorRGBAf(kStripColor[0] / 255.0f, kStripColor[1] / 255.0f, kStripColor[2] / 255.0f, 1.0f);

    // Bone 1 turns from 0 to 90 degrees about z over half a second, then rests there.
    clip->SetName("Bend");
    clip->m_Legacy = true;
    clip->m_WrapMode = 1;
    Vector3Curve bend;
    // Relative to the strip, which carries the Animation; renaming or reparenting a bone object
    // breaks this path.
    bend.path = "Bone0/Bone1";
    for (float t : {0.0f, 0.5f})
    {
        // The key at 0.5 s holds 180 * 0.5 = 90 degrees. Both slopes equal that rate of 180
        // degrees a second, so the turn is even: 45 degrees at 0.25 s.
        KeyframeTpl<Vector3f> key(t, Vector3f(0.0f, 0.0f, 180.0f * t));
        key.inSlope = key.outSlope = Vector3f(0.0f, 0.0f, 180.0f);
        bend.curve.GetKeys().push_back(key);
    }
    clip->m_EulerCurves.push_back(bend);
    out.assets.insert(out.assets.end(), {mesh, material, clip});

    GameObject& cameraObject = CreateGameObject("SkinnedStrip.Camera", {"Transform", "Camera"});
    cameraObject.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -6.0f));
    Camera* camera = cameraObject.QueryComponent<Camera>();
    const uint8_t* clear = SmokeRoom::kClearColor;
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, 1.0f));

    GameObject& strip = CreateGameObject("SkinnedStrip", {"Transform", "SkinnedMeshRenderer", "Animation"});
    GameObject& bone0 = CreateGameObject("Bone0", {"Transform"});
    GameObject& bone1 = CreateGameObject("Bone1", {"Transform"});
    // Neither bone is given an offset, which agrees with the identity bind poses and puts the
    // pivot of bone 1 at the joint, y 0.
    bone0.QueryTransform()->SetParent(strip.QueryTransform(), Transform::kLocalPositionStays);
    bone1.QueryTransform()->SetParent(bone0.QueryTransform(), Transform::kLocalPositionStays);
    auto* renderer = strip.QueryComponent<SkinnedMeshRenderer>();
    Animation* animation = strip.QueryComponent<Animation>();
    if (renderer == nullptr || animation == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the skinned strip's components cannot be made\n");
        return false;
    }
    renderer->SetMesh(mesh->GetInstanceID());
    const int32_t bones[2] = {bone0.QueryTransform()->GetInstanceID(), bone1.QueryTransform()->GetInstanceID()};
    renderer->SetBones(bones, 2);
    renderer->SetMaterialCount(1);
    // The box spans x -1.5 to 0.5 and y -1.5 to 1.5: turned by 90 degrees, the upper quad's top
    // edge lies at x -1.5.
    renderer->SetMaterial(0, material->GetInstanceID());
    // Bounds around the straight and the bent strip, relative to the root.
    renderer->SetStoredAABB(AABB(Vector3f(-0.5f, 0.0f, 0.0f), Vector3f(1.0f, 1.5f, 0.1f)));
    dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
    clips.push_back(PPtr<AnimationClip>(clip));
    animation->SetClips(clips);
    animation->SetClip(clip);
    out.scene.insert(out.scene.end(),
                     {&cameraObject, cameraObject.QueryTransform(), camera, &strip, strip.QueryTransform(), renderer,
                      animation, &bone0, bone0.QueryTransform(), &bone1, bone1.QueryTransform()});
    return true;
}
} // namespace SkinnedStrip
