/*
 * Turns projector records into render nodes and later draws a projector's material over the
 * renderers its frustum touches. AppendProjectorNodes runs once the renderer nodes are queued: for
 * a record that passes its tests it computes the matrices, culls the existing nodes and appends a
 * node holding their indices. DrawProjectorNode reads those indices back from the same queue, so
 * the earlier nodes must keep their positions in between. The node's data lives in the queue's
 * memory, while its material reference is given back by the cleanup callback.
 */
#include "Runtime/Cameras/RenderLoops/ProjectorNodes.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoops/NodeBatcher.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <cstring>

namespace
{
struct ProjectorSlots
{
    // -1 fails the range test in WriteProjectorMatrix, so a slot the lookup leaves unset makes its
    // write do nothing.
    int projector = -1, distance = -1, clip = -1;
    ProjectorSlots()
    {
        IsMatrixParamName("tarvo_Projector", &projector);
        IsMatrixParamName("tarvo_ProjectorDistance", &distance);
        IsMatrixParamName("tarvo_ProjectorClip", &clip);
    }
};

const ProjectorSlots& ProjectorMatrixSlots()
{
    static const ProjectorSlots slots;
    return slots;
}

void WriteProjectorMatrix(GfxDevice& device, int slot, const Matrix4x4f& m)
{
    if (slot >= 0 && slot < kBuiltinMatrixParamCount)
        std::memcpy(device.GetBuiltinParamValues().matrices[slot], m.GetPtr(), sizeof(float) * 16);
}

// A matrix whose x and z rows read the local depth as scale * z + offset.
Matrix4x4f ProjectorDepthMatrix(float scale, float offset)
{
    // Entries are (row, column): column 2 multiplies local z and column 3 adds the offset. Row 1
    // stays zero, so y comes out as 0.
    Matrix4x4f m;
    m.SetZero();
    m.Get(0, 2) = scale;
    m.Get(0, 3) = offset;
    m.Get(2, 2) = scale;
    m.Get(2, 3) = offset;
    m.Get(3, 3) = 1.0f;
    return m;
}

// Clears both pointers after the release, so a second call on the node releases nothing. The data
// block is not freed here because it came from the queue's allocator.
void ProjectorNodeCleanup(RenderNode* nodes, int nodeIndex)
{
    RenderNode& node = nodes[nodeIndex];
    ProjectorNodeData* data = static_cast<ProjectorNodeData*>(node.customData);
    if (data != nullptr && data->material != nullptr)
    {
        data->material->Release(kMemMaterial);
        data->material = nullptr;
    }
    node.customData = nullptr;
}

uint32_t ProjectorLayer(const ProjectorRecord& record)
{
    const GameObject* go = record.transform != nullptr ? record.transform->GetGameObjectPtr() : nullptr;
    return go != nullptr ? go->GetLayer() : 0;
}

bool CameraExcludesProjectors(const Camera* camera, uint32_t layer)
{
    if (camera == nullptr)
        return false;
    // The layer is masked to 0..31 to keep the shift defined; layer 35 would test bit 3.
    if ((camera->GetCullingMask() & (1u << (layer & 31u))) == 0)
        return true;
    return PPtr<Shader>(camera->GetReplacementShaderID()).Dereference() != nullptr;
}

// Makes every check that can reject the record before it allocates or grows the queue, so a
// rejected record leaves no node and no material reference behind.
bool AppendProjectorNode(RenderNodeQueue& queue, int32_t key, const ProjectorRecord& record, const Camera* camera,
                         uint32_t receiverEnd)
{
    Material* material = PPtr<Material>(record.material).Dereference();
    if (material == nullptr || CameraExcludesProjectors(camera, ProjectorLayer(record)))
        return false;
    Matrix4x4f worldToLocal;
    if (record.transform != nullptr)
        record.transform->GetWorldToLocalMatrix(worldToLocal);
    else
        worldToLocal.SetIdentity();
    ProjectorNodeData data;
    Plane planes[6];
    // One call fills the draw matrices in data and answers the clip matrix for the planes, so
    // culling and drawing use the same frustum.
    ExtractFrustumPlanes(ComputeProjectorMatrices(record, worldToLocal, data), planes);

    int32_t count = 0;
    for (uint32_t i = 0; i < receiverEnd; ++i)
    {
        const RenderNode& node = queue.GetNode(static_cast<int>(i));
        if ((record.ignoreLayers & (1u << (node.layer & 31u))) == 0 && IntersectAABBFrustum(node.worldAABB, planes))
            ++count;
    }
    if (count == 0)
        return false;
    // Taken after the other rejections: once it succeeds, no path returns before the node owns the
    // reference.
    SharedMaterialData* shared = material->AcquireSharedDataForRender();
    if (shared == nullptr)
        return false;
    int32_t* receivers = static_cast<int32_t*>(queue.Allocate(sizeof(int32_t) * static_cast<uint32_t>(count)));
    ProjectorNodeData* stored = static_cast<ProjectorNodeData*>(queue.Allocate(sizeof(ProjectorNodeData)));
    int32_t n = 0;
    // The condition must stay the same as in the counting loop; accepting one node more would
    // write past the end of receivers.
    for (uint32_t i = 0; i < receiverEnd; ++i)
    {
        const RenderNode& node = queue.GetNode(static_cast<int>(i));
        if ((record.ignoreLayers & (1u << (node.layer & 31u))) == 0 && IntersectAABBFrustum(node.worldAABB, planes))
            receivers[n++] = static_cast<int32_t>(i);
    }
    data.material = shared;
    data.receivers = receivers;
    data.receiverCount = count;
    new (stored) ProjectorNodeData(data);

    RenderNode& node = queue.GetNode(queue.Grow(1));
    node.nodeKind = kRenderNodeKindProjector;
    // For this kind of node, layer carries the record's key. Culling stops at receiverEnd, so the
    // key is not tested against another projector's ignoreLayers.
    node.layer = static_cast<uint32_t>(key);
    node.customData = stored;
    node.cleanupCallback = &ProjectorNodeCleanup;
    return true;
}
} // namespace

// The right-hand matrix of a product acts first: a world point goes to local space, has its z
// flipped and is then projected. The material and receiver fields of out are left alone.
Matrix4x4f ComputeProjectorMatrices(const ProjectorRecord& record, const Matrix4x4f& worldToLocal,
                                    ProjectorNodeData& out)
{
    Matrix4x4f projection;
    if (record.orthographic)
    {
        // The size is half the height: size 10 with aspect 2 spans x -20..20 and y -10..10.
        const float size = record.orthographicSize;
        projection.SetOrtho(-size * record.aspect, size * record.aspect, -size, size, record.nearClip, record.farClip);
    }
    else
        projection.SetPerspective(record.fieldOfView, record.aspect, record.nearClip, record.farClip);
    // The projector looks along its local +z; the projection along -z.
    Matrix4x4f flipZ, localToClip, worldToClip;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(projection, flipZ, localToClip);
    MultiplyMatrices4x4(localToClip, worldToLocal, worldToClip);

    // Clip x and y in -w..w to 0..w: translate(0.5, 0.5, 0) * scale(0.5, 0.5, 1).
    Matrix4x4f toTexture, half;
    toTexture.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    half.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
    // At x = -w the scale gives -0.5w and the translation adds 0.5w, making 0; at x = w the sum is
    // w. The later divide by w therefore lands in 0..1.
    toTexture *= half;
    MultiplyMatrices4x4(toTexture, worldToClip, out.projector);

    const float range = record.farClip - record.nearClip;
    const Matrix4x4f distance = ProjectorDepthMatrix(record.farClip != 0.0f ? 1.0f / record.farClip : 0.0f, 0.0f);
    MultiplyMatrices4x4(distance, worldToLocal, out.distance);
    // Near 1 and far 5 give scale 0.25 and offset -0.25, so z 1 reads 0, z 3 reads 0.5 and z 5
    // reads 1. Equal planes give scale 0 instead of a division by zero.
    const float clipScale = range != 0.0f ? 1.0f / range : 0.0f;
    const Matrix4x4f clip = ProjectorDepthMatrix(clipScale, -record.nearClip * clipScale);
    MultiplyMatrices4x4(clip, worldToLocal, out.clip);
    return worldToClip;
}

uint32_t AppendProjectorNodes(RenderNodeQueue& queue, const ProjectorMap& projectors, const Camera* camera)
{
    // Receivers are the renderer nodes only, never an earlier projector node.
    const uint32_t receiverEnd = static_cast<uint32_t>(queue.GetSize());
    uint32_t appended = 0;
    for (const auto& [key, record] : projectors)
        if (record != nullptr && AppendProjectorNode(queue, key, *record, camera, receiverEnd))
            ++appended;
    return appended;
}

void DrawProjectorNode(const RenderNodeQueue& queue, int nodeIndex, PassContext& passState)
{
    const RenderNode& projectorNode = queue.GetNode(nodeIndex);
    const ProjectorNodeData* data = static_cast<const ProjectorNodeData*>(projectorNode.customData);
    if (projectorNode.nodeKind != kRenderNodeKindProjector || data == nullptr || data->material == nullptr)
        return;
    SharedMaterialData& material = *data->material;
    Shader* shader = material.shader;
    Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
    if (runtime == nullptr || runtime->activeSubShader < 0 ||
        static_cast<size_t>(runtime->activeSubShader) >= runtime->subShaders.size())
        return;
    const Pallastre::SubShader& subShader = *runtime->subShaders[static_cast<size_t>(runtime->activeSubShader)];

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const RenderNode* nodes = queue.GetNodes();
    NodeBatcher batcher(nodes, false, false, false);
    for (int32_t r = 0; r < data->receiverCount; ++r)
    {
        const int32_t receiverIndex = data->receivers[r];
        const RenderNode& receiver = nodes[receiverIndex];
        Matrix4x4f m;
        MultiplyMatrices4x4(data->projector, receiver.worldMatrix, m);
        WriteProjectorMatrix(device, ProjectorMatrixSlots().projector, m);
        MultiplyMatrices4x4(data->distance, receiver.worldMatrix, m);
        WriteProjectorMatrix(device, ProjectorMatrixSlots().distance, m);
        MultiplyMatrices4x4(data->clip, receiver.worldMatrix, m);
        WriteProjectorMatrix(device, ProjectorMatrixSlots().clip, m);
        device.SetWorldMatrixAndType(receiver.worldMatrix, receiver.transformType);
        // A pass covers all slots before the next pass starts: two passes over two slots run as
        // pass 0 slots 0 and 1, then pass 1 slots 0 and 1.
        for (size_t p = 0; p < subShader.passes.size(); ++p)
            for (int slot = 0; slot < receiver.materialCount; ++slot)
            {
                const SharedMaterialData* slotMaterial = receiver.materials[slot].data;
                const Shader* slotShader = slotMaterial != nullptr ? slotMaterial->shader : nullptr;
                const Pallastre::RuntimeShader* slotRuntime =
                    slotShader != nullptr ? slotShader->GetRuntime() : nullptr;
                // The slot's own shader decides whether it is covered; the draw itself uses the
                // projector's material and shader.
                if (slotRuntime == nullptr || slotRuntime->ignoreProjector)
                    continue;
                const int count = receiver.subMeshCount;
                // With start 3 and count 2, slots 0, 1 and 2 draw submeshes 3, 4 and 4: extra
                // slots repeat the last one. A count of 0 turns the clamp off.
                const int subMesh = receiver.subMeshStart + (count == 0 || slot < count ? slot : count - 1);
                batcher.DrawNode(passState, material, shader, *subShader.passes[p], static_cast<int>(p), nullptr,
                                 static_cast<uint32_t>(receiverIndex), static_cast<uint32_t>(subMesh), false);
            }
    }
    // Flushed before the saved matrices return, so draws still held by the batcher go out first.
    batcher.Flush();
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
