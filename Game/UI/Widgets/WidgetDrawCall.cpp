/*
 * Turns a panel's vertex lists into a quad mesh and keeps the renderer's materials in step with
 * the clip mode and the depth prepass. Fill checks the lists, writes the mesh whose turn it is and
 * gives it to the filter. The setters only mark the materials dirty; OnWillRenderObject rebuilds
 * them and then sends the clip rectangle. Fill also rebuilds them itself when it adds the renderer
 * or finds that the clipped copy's texture no longer matches the shared one.
 */
#include "Game/UI/Widgets/WidgetDrawCall.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/SceneUtil.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::WidgetDrawCall, "", "WidgetDrawCall")
{
    t.Method<&WidgetDrawCall::OnWillRenderObject>("OnWillRenderObject", qv::kMethodAttrPrivate);
    t.Method<&WidgetDrawCall::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&WidgetDrawCall::Fill>("Fill");
}

namespace Game
{
namespace
{
qv::Ref<System::String> DrawCallText(const char* text)
{
    return System::String::FromUtf8(text);
}

// The shader name without either clip suffix.
std::string ClipBaseName(std::string name)
{
    for (const char* suffix : {Names::kWidgetHardClipSuffix, Names::kWidgetSoftClipSuffix})
    {
        const std::string s = suffix;
        for (size_t at = name.find(s); at != std::string::npos; at = name.find(s))
            name.erase(at, s.size());
    }
    return name;
}

} // namespace

void WidgetDrawCall::SetDepthPrepass(bool value)
{
    if (depthPrepass != value)
    {
        depthPrepass = value;
        materialsDirty = true;
    }
}

qv::Ref<TarvoEngine::Transform> WidgetDrawCall::GetOwnTransform()
{
    if (!qv::IsLive(ownTransform.get()))
        ownTransform = get_transform();
    return ownTransform;
}

int32_t WidgetDrawCall::GetTriangleCount()
{
    qv::Ref<TarvoEngine::Mesh> last = GetFilledMesh();
    // A quad has four vertices and two triangles, so 8 vertices give 4.
    return qv::IsLive(last.get()) ? last->get_vertexCount() >> 1 : 0;
}

void WidgetDrawCall::SetClipMode(int32_t mode)
{
    // RebuildMaterials puts the mode back to 0 when it finds no clipped shader, so the same
    // request made again then counts as a change and starts another search.
    if (clipMode != mode)
    {
        clipMode = mode;
        materialsDirty = true;
    }
}

void WidgetDrawCall::RefuseFill(int32_t count, const char* text)
{
    // The filter's mesh is the one filled last (reading the filter's would copy it).
    if (qv::IsLive(meshFilter.get()))
    {
        qv::Ref<TarvoEngine::Mesh> shown = GetFilledMesh();
        if (qv::IsLive(shown.get()))
            shown->Clear();
    }
    // Once a count: a refused batch is refused again every frame it stays the same.
    if (count == lastRefusedCount)
        return;
    lastRefusedCount = count;
    std::string message = text;
    // The text must contain {0}: without it find gives npos and replace throws.
    message.replace(message.find("{0}"), 3, std::to_string(count));
    TarvoEngine::Debug::LogError(System::String::FromUtf8(message), this);
}

void WidgetDrawCall::Fill(qv::Ref<Vector3List> vertices, qv::Ref<Vector3List> normals, qv::Ref<Vector4List> tangents,
                          qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors)
{
    const int32_t count = vertices.IsNull() ? 0 : vertices->used;
    // The count must be whole quads because the index loop below steps by four vertices; 6
    // vertices would make it index past the end.
    if (count <= 0 || uvs.IsNull() || colors.IsNull() || colors->used != uvs->used || uvs->used != count ||
        count % 4 != 0)
    {
        RefuseFill(count, Names::kWidgetFillRefused);
        return;
    }
    qv::Ref<TarvoEngine::GameObject> go = get_gameObject();
    if (!qv::IsLive(meshFilter.get()))
    {
        meshFilter = go->GetComponent<TarvoEngine::MeshFilter>();
        if (!qv::IsLive(meshFilter.get()))
            meshFilter = go->AddComponent<TarvoEngine::MeshFilter>();
    }
    if (!qv::IsLive(meshRenderer.get()))
    {
        meshRenderer = go->GetComponent<TarvoEngine::MeshRenderer>();
        if (!qv::IsLive(meshRenderer.get()))
        {
            meshRenderer = go->AddComponent<TarvoEngine::MeshRenderer>();
            RebuildMaterials();
        }
    }
    // The clipped material is a copy, so a new texture on the shared one does not reach it until a
    // rebuild copies the properties again.
    if (qv::IsLive(clippedMaterial.get()) && qv::IsLive(sharedMaterial.get()) &&
        !qv::CompareRefs(clippedMaterial->get_mainTexture().get(), sharedMaterial->get_mainTexture().get()))
        RebuildMaterials();
    if (count > kMaxVertices)
    {
        RefuseFill(count, Names::kWidgetFillTooLarge);
        return;
    }
    // An accepted batch resets this, so a later refusal with the same count is logged again.
    lastRefusedCount = -1;

    // Six indices for each four vertices: 8 vertices give 8 / 2 * 3 = 12, and the second quad gets
    // 4, 5, 6, 6, 7, 4.
    const int32_t indexCount = count / 2 * 3;
    bool uploadTriangles = false;
    // The indices depend on the vertex count alone, so one array serves both meshes and is kept
    // while the count stays the same.
    if (triangleList.IsNull() || triangleList->Length() != indexCount)
    {
        triangleList = qv::Array<int32_t>::New(indexCount);
        int32_t* t = triangleList->Data();
        for (int32_t v = 0, i = 0; v < count; v += 4, i += 6)
        {
            t[i] = v;
            t[i + 1] = v + 1;
            t[i + 2] = v + 2;
            t[i + 3] = v + 2;
            t[i + 4] = v + 3;
            t[i + 5] = v;
        }
        uploadTriangles = true;
    }

    // A reference, so a mesh created below lands in the member itself. The turn passes only after
    // all refusals: RefuseFill relies on GetFilledMesh still naming the mesh on show.
    qv::Ref<TarvoEngine::Mesh>& slot = nextUsesMeshB ? meshB : meshA;
    const char* prefix = nextUsesMeshB ? Names::kWidgetMeshPrefixB : Names::kWidgetMeshPrefixA;
    nextUsesMeshB = !nextUsesMeshB;
    if (!qv::IsLive(slot.get()))
    {
        slot = TarvoEngine::Mesh::Create();
        slot->set_hideFlags(TarvoEngine::HideFlags(kMadeHideFlags));
        qv::Ref<System::String> materialName =
            qv::IsLive(sharedMaterial.get()) ? sharedMaterial->get_name() : System::String::FromUtf8("");
        slot->set_name(System::String::Concat(DrawCallText(prefix), materialName));
        slot->MarkDynamic();
        uploadTriangles = true;
    }
    else if (uploadTriangles || slot->get_vertexCount() != count)
    {
        slot->Clear(true);
        uploadTriangles = true;
    }
    qv::Ref<TarvoEngine::Mesh> mesh = slot;
    mesh->set_vertices(vertices->TrimmedStorage());
    if (!normals.IsNull())
        mesh->set_normals(normals->TrimmedStorage());
    if (!tangents.IsNull())
        mesh->set_tangents(tangents->TrimmedStorage());
    mesh->set_uv(uvs->TrimmedStorage());
    mesh->set_colors32(colors->TrimmedStorage());
    if (uploadTriangles)
        mesh->set_triangles(triangleList);
    // Needed on each fill, since vertices can move while the count and the indices stay the same.
    mesh->RecalculateBounds();
    meshFilter->set_mesh(mesh);
}

void WidgetDrawCall::RebuildMaterials()
{
    if (clipMode != 0 && qv::IsLive(sharedMaterial.get()))
    {
        qv::Ref<TarvoEngine::Shader> current = sharedMaterial->get_shader();
        std::string base = qv::IsLive(current.get()) ? ClipBaseName(current->get_name()->ToUtf8()) : std::string();
        // Mode 3 takes the soft clip shader; any other mode but 0 takes the hard one.
        base += clipMode == 3 ? Names::kWidgetSoftClipSuffix : Names::kWidgetHardClipSuffix;
        qv::Ref<TarvoEngine::Shader> shader = TarvoEngine::Shader::Find(System::String::FromUtf8(base));
        if (!qv::IsLive(shader.get()))
            clipMode = 0;
        else
        {
            if (!qv::IsLive(clippedMaterial.get()))
            {
                clippedMaterial = TarvoEngine::Material::Create(sharedMaterial);
                clippedMaterial->set_hideFlags(TarvoEngine::HideFlags(kMadeHideFlags));
            }
            clippedMaterial->set_shader(shader);
            clippedMaterial->CopyPropertiesFromMaterial(sharedMaterial);
        }
    }
    else if (clipMode != 0)
        clipMode = 0;
    // Tested after the branch above, which may itself have lowered the mode to 0; the renderer
    // then falls back to the shared material.
    if (clipMode == 0 && !clippedMaterial.IsNull())
    {
        SceneUtil::DestroySafely(clippedMaterial);
        clippedMaterial = nullptr;
    }
    if (depthPrepass)
    {
        if (!qv::IsLive(depthMaterial.get()))
        {
            qv::Ref<TarvoEngine::Shader> depthShader =
                TarvoEngine::Shader::Find(System::String::FromUtf8(Names::kWidgetDepthShader));
            if (qv::IsLive(depthShader.get()))
            {
                depthMaterial = TarvoEngine::Material::Create(depthShader);
                depthMaterial->set_hideFlags(TarvoEngine::HideFlags(kMadeHideFlags));
            }
        }
        if (qv::IsLive(depthMaterial.get()) && qv::IsLive(sharedMaterial.get()))
            depthMaterial->set_mainTexture(sharedMaterial->get_mainTexture());
    }
    else if (!depthMaterial.IsNull())
    {
        SceneUtil::DestroySafely(depthMaterial);
        depthMaterial = nullptr;
    }
    // Fill calls this again when it adds the renderer, so materials made before that still reach
    // it.
    if (!qv::IsLive(meshRenderer.get()))
        return;
    // The list is assigned only when it differs. The depth material goes first and the visible one
    // second. Once the prepass is off, slot 0 still holds the old depth material, so the pair is
    // replaced by a single entry.
    qv::Ref<TarvoEngine::Material> drawn = qv::IsLive(clippedMaterial.get()) ? clippedMaterial : sharedMaterial;
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> list = meshRenderer->get_sharedMaterials();
    const int32_t n = list.IsNull() ? 0 : list->Length();
    if (qv::IsLive(depthMaterial.get()))
    {
        if (n == 2 && qv::CompareRefs(list->Data()[1].get(), drawn.get()))
            return;
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> pair = qv::Array<qv::Ref<TarvoEngine::Material>>::New(2);
        pair->Data()[0] = depthMaterial;
        pair->Data()[1] = drawn;
        meshRenderer->set_sharedMaterials(pair);
    }
    else if (n == 0 || !qv::CompareRefs(list->Data()[0].get(), drawn.get()))
    {
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> one = qv::Array<qv::Ref<TarvoEngine::Material>>::New(1);
        one->Data()[0] = drawn;
        meshRenderer->set_sharedMaterials(one);
    }
}

void WidgetDrawCall::OnWillRenderObject()
{
    // The rebuild comes first: it may create or drop the clipped material, and it copies the
    // shared properties over the values sent below.
    if (materialsDirty)
    {
        materialsDirty = false;
        RebuildMaterials();
    }
    if (!qv::IsLive(clippedMaterial.get()))
        return;
    // clipRect holds the centre in x, y and the half size in z, w. Centre 100 and half width 200
    // give offset -0.5 and scale 0.005, so x * scale + offset is 0 at the centre and 1 at the
    // right edge, x = 300. An edge of 10 gives sharpness 20; an edge of 0 or less gives 1000.
    const float hw = clipRect.z;
    const float hh = clipRect.w;
    const TarvoEngine::Vector2 offset{-clipRect.x / hw, -clipRect.y / hh};
    const TarvoEngine::Vector2 scale{1.0f / hw, 1.0f / hh};
    const TarvoEngine::Vector4 sharpness{clipEdge.x > 0.0f ? hw / clipEdge.x : 1000.0f,
                                         clipEdge.y > 0.0f ? hh / clipEdge.y : 1000.0f, 0.0f, 0.0f};
    // A zero or non-finite half size (a zero-sized screen) would hand the shader NaN: the material
    // keeps what it had.
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(scale.x) || !std::isfinite(scale.y) ||
        !std::isfinite(sharpness.x) || !std::isfinite(sharpness.y))
        return;
    clippedMaterial->set_mainTextureOffset(offset);
    clippedMaterial->set_mainTextureScale(scale);
    clippedMaterial->SetVector(System::String::FromUtf8(Names::kWidgetClipSharpnessProperty), sharpness);
}

void WidgetDrawCall::OnDestroy()
{
    // Only what this component created is destroyed; the shared material came in through
    // SetMaterial and is left alone.
    SceneUtil::DestroyNow(meshA);
    SceneUtil::DestroyNow(meshB);
    SceneUtil::DestroyNow(clippedMaterial);
    SceneUtil::DestroyNow(depthMaterial);
}
} // namespace Game
