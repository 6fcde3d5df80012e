/*
 * Draws a mesh whose vertices are moved by bones and blend shapes. Setters and load code store the
 * mesh, bones, root bone and bounds, then tell the skinned renderer manager what went stale.
 * UpdateSkinnedTransformInfo turns the root bone's transform into the render matrix and the local
 * and world bounds, and FillSkinnedNodeData later hands the skinned vertices to a render node,
 * skinning on the spot if they are missing or stale. The state shared along this path is the
 * cached mesh pointer, the pair of current and previous vertex buffers, and the manager slot. A
 * pending skinning job has to finish before the mesh or the buffers it uses are replaced.
 */
#include "Runtime/Rendering/SkinnedMeshRenderer.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/BlendShapeBinding.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Runtime/Rendering/RendererUpdateManager.h"
#include "Runtime/Rendering/SkinnedMeshRendererManager.h"
#include "Runtime/Rendering/Skinning.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/ShaderData/ShaderRecordTransfer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Size of one stored bone reference, used in Transfer to test a bone count against the data left:
// 100 bones need 1200 bytes.
constexpr uint64_t kStoredBoneBytes = 12;
// Process-wide bone limit, used by renderers whose own quality is 0.
int g_SkinningBlendWeights = 4;

// The receiver arrives as a Component pointer in a void*, so it is cast back to Component first.
// Casting straight to the derived type would skip any base offset adjustment.
SkinnedMeshRenderer& AsSkinned(void* receiver)
{
    return *static_cast<SkinnedMeshRenderer*>(static_cast<Component*>(receiver));
}

void OnSkinnedMeshModified(void* receiver, int, MessageData&)
{
    SkinnedMeshRenderer& renderer = AsSkinned(receiver);
    // A pending skin reads the mesh: it finishes before the mesh is used again.
    renderer.ReleaseGeometryJob();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->MarkDirty(renderer);
}

// The order matters: the job still reads the mesh, so it ends first, and the cached pointer is
// dropped last.
void OnSkinnedMeshDeleted(void* receiver, int, MessageData&)
{
    SkinnedMeshRenderer& renderer = AsSkinned(receiver);
    renderer.ReleaseGeometryJob();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->MarkDirty(renderer);
    renderer.ForgetDeletedMesh();
}

// An untouched box has its minimum at +infinity and its maximum at -infinity. Its centre would be
// (inf + -inf) * 0.5, which is NaN and would spoil a merged box, so CalculateBoundsFromBones skips
// such boxes.
bool IsEmptyBox(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) ||
           (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf);
}
} // namespace

void SetSkinningBlendWeights(int bones)
{
    // Anything but 1 or 2 becomes 4, so 0 and 3 both select four bones.
    g_SkinningBlendWeights = bones == 1 || bones == 2 ? bones : 4;
}

int GetSkinningBlendWeights()
{
    return g_SkinningBlendWeights;
}

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabel label)
    : Renderer(label, kRendererType), m_Bones(kMemDynamicArray), m_SkeletonIndices(kMemDynamicArray),
      m_BlendShapeWeights(label)
{
    // The node must name its owner before UpdateCachedMesh links it into a mesh's user list.
    m_MeshNode.owner = this;
}

// Repeats part of ReleaseBeforeDestroy; ReleaseSkinnedBuffers nulls the pointers, so a second pass
// releases nothing twice.
SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    m_MeshNode.Unlink();
    ReleaseSkinnedBuffers();
}

void SkinnedMeshRenderer::ReleaseBeforeDestroy()
{
    m_MeshNode.Unlink();
    // A pending skin ends before the buffers below are given up.
    ReleaseGeometryJob();
    if (m_GpuSkinPoseBuffer != nullptr && IsGfxDeviceCreated())
        GetGfxDevice().DeleteGpuSkinPoseBuffer(m_GpuSkinPoseBuffer);
    m_GpuSkinPoseBuffer = nullptr;
    ReleaseSkinnedBuffers();
    Renderer::ReleaseBeforeDestroy();
}

// Drops this renderer's own references. A render node that retained a buffer in
// FillSkinnedNodeData keeps its reference.
void SkinnedMeshRenderer::ReleaseSkinnedBuffers()
{
    if (m_SkinnedBuffer != nullptr)
        m_SkinnedBuffer->Release(kMemGeometry);
    if (m_PreviousSkinnedBuffer != nullptr)
        m_PreviousSkinnedBuffer->Release(kMemGeometry);
    m_SkinnedBuffer = m_PreviousSkinnedBuffer = nullptr;
}

void SkinnedMeshRenderer::OnAfterLoad(uint32_t mode)
{
    // Created once and kept over later loads; without a graphics device the pointer stays null.
    if (m_GpuSkinPoseBuffer == nullptr && IsGfxDeviceCreated())
        m_GpuSkinPoseBuffer = GetGfxDevice().CreateGpuSkinPoseBuffer();
    Renderer::OnAfterLoad(mode);
    // Transfer filled in the mesh reference but not the pointer derived from it, so the pointer,
    // user link and channel count are brought in line here, before the manager refreshes its
    // record.
    UpdateCachedMesh();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->RefreshRenderer(*this);
    // Vertices kept from before the load are no valid source for motion, so there is no previous
    // buffer until the next swap supplies one.
    if (m_PreviousSkinnedBuffer != nullptr)
        m_PreviousSkinnedBuffer->Release(kMemGeometry);
    m_PreviousSkinnedBuffer = nullptr;
}

void SkinnedMeshRenderer::ResetDefaults()
{
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->MarkDirty(*this);
    // Zero means no choice of its own: GetBonesPerVertex then returns the process-wide setting.
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_AABB = AABB::Zero();
}

void SkinnedMeshRenderer::Deactivate(int mode)
{
    Renderer::Deactivate(mode);
    UnbindFromAnimator();
}

void SkinnedMeshRenderer::RendererBecameVisible()
{
    Renderer::RendererBecameVisible();
    // The vertices may date from before the renderer left view, so the next FillSkinnedNodeData
    // must skin again instead of reusing them.
    m_NeedsSkinning = true;
    // With a root bone or bone-driven bounds, the box can have moved independently of this
    // object's own transform.
    if ((m_UpdateWhenOffscreen || !m_RootBone.IsNull()))
        BoundsChanged();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->SetVisible(m_ManagerSlot, true);
}

void SkinnedMeshRenderer::RendererBecameInvisible()
{
    Renderer::RendererBecameInvisible();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->SetVisible(m_ManagerSlot, false);
}

void SkinnedMeshRenderer::AddedToScene()
{
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        if (m_ManagerSlot == -1)
            m_ManagerSlot = manager->AddRenderer(*this);
}

void SkinnedMeshRenderer::RemovedFromScene()
{
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        if (m_ManagerSlot != -1)
            manager->RemoveRenderer(m_ManagerSlot);
    // Reset even when the manager is already gone, so that a later AddedToScene can register
    // again.
    m_ManagerSlot = -1;
}

void SkinnedMeshRenderer::UpdatePreviousFrameData()
{
    BaseRenderer::UpdatePreviousFrameData();
    // The buffers trade places without a copy: the current vertices become the previous ones.
    // FinishTransformUpdate makes the same trade at the first transform update of a frame.
    if (m_SkinnedMotionVectors)
        std::swap(m_SkinnedBuffer, m_PreviousSkinnedBuffer);
}

// ---- Mesh ----

void SkinnedMeshRenderer::SetMesh(int32_t meshInstanceID)
{
    m_Mesh = PPtr<Mesh>(meshInstanceID);
    UpdateCachedMesh();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->MarkDirty(*this);
}

// Brings everything derived from the mesh reference in line with it. The mesh-dependent state
// changes only if the pointer differs, but the animator binding is dropped on every call.
void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh != m_CachedMesh)
    {
        // The job may still be reading the old mesh, so it finishes while that mesh is still the
        // cached one.
        ReleaseGeometryJob();
        m_CachedMesh = mesh;
        if (IsInScene())
            BoundsChanged();
        // One node serves one user list, so it leaves the old mesh's list before it joins the new
        // one.
        m_MeshNode.Unlink();
        if (mesh != nullptr)
            mesh->AddUser(m_MeshNode);
        m_BlendShapeChannelCount = mesh != nullptr ? static_cast<uint32_t>(mesh->GetBlendShapes().channels.size()) : 0;
    }
    UnbindFromAnimator();
}

// Leaves the m_Mesh reference as it is. With a channel count of 0, weights read as 0 and
// SetBlendShapeWeight refuses every index, though the stored weights remain.
void SkinnedMeshRenderer::ForgetDeletedMesh()
{
    m_CachedMesh = nullptr;
    m_BlendShapeChannelCount = 0;
}

// ---- Bones ----

void SkinnedMeshRenderer::SetBones(const int32_t* ids, size_t count)
{
    // Order is meaningful: bone i is paired with bind pose i and bone box i of the mesh. Null
    // entries are allowed and keep their place.
    m_Bones.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_Bones[i] = PPtr<Transform>(ids[i]);
    UnbindFromAnimator();
    // Needed in addition to the unbind, which marks nothing when no animator data was held.
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->MarkDirty(*this);
}

void SkinnedMeshRenderer::SetRootBone(int32_t id)
{
    m_RootBone = PPtr<Transform>(id);
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->RefreshRenderer(*this);
    BoundsChanged();
}

// Looks the root bone up without loading it. If it is unset, not loaded or not a Transform, the
// object's own transform stands in; the result is null when there is no game object either.
Transform* SkinnedMeshRenderer::GetActualRootBone() const
{
    Object* root = InstanceIDToObjectNoLoad(m_RootBone.GetInstanceID());
    if (root != nullptr && root->IsDerivedFrom<Transform>())
        return static_cast<Transform*>(root);
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryTransform() : nullptr;
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    return m_Quality != 0 ? m_Quality : g_SkinningBlendWeights;
}

void SkinnedMeshRenderer::SetQuality(int quality)
{
    // Values other than 1, 2 and 4 are stored as 0, so 3 falls back to the process-wide setting.
    m_Quality = quality == 1 || quality == 2 || quality == 4 ? quality : 0;
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->MarkDirty(*this);
    BoundsChanged();
}

// True without a mesh. A mesh with no skin weights counts as unskinned even if it has blend
// shapes.
bool SkinnedMeshRenderer::IsSkinned() const
{
    return m_CachedMesh == nullptr || !m_CachedMesh->GetSharedData().skin.empty();
}

// Fills one matrix per bone and fails if fewer than count bones exist or none of them resolves.
// With three bones and the middle one missing, out[1] is identity and the result is still true.
bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int count) const
{
    if (count <= 0 || m_Bones.size() < static_cast<size_t>(count))
        return false;
    bool found = false;
    for (int i = 0; i < count; ++i)
    {
        Transform* bone = m_Bones[static_cast<size_t>(i)];
        if (bone == nullptr)
        {
            out[i].SetIdentity();
            continue;
        }
        bone->GetLocalToWorldMatrix(out[i]);
        found = true;
    }
    return found;
}

bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& base, Matrix4x4f* out, int count) const
{
    // Each bone needs its bind pose; a negative count turns into a huge unsigned value and is
    // refused here too.
    if (m_CachedMesh == nullptr || m_CachedMesh->GetSharedData().bindPoses.size() < static_cast<size_t>(count))
        return false;
    if (!GetBoneWorldMatrices(out, count))
        return false;
    const Matrix4x4f* bindPoses = m_CachedMesh->GetSharedData().bindPoses.data();
    for (int i = 0; i < count; ++i)
    {
        // The output array also holds the input world matrices, so each is copied before its slot
        // is overwritten.
        Matrix4x4f world = out[i];
        Matrix4x4f temp;
        MultiplyMatrices4x4(base, world, temp);
        // Result is base * boneWorld * bindPose: a vertex goes from mesh space to bone space, then
        // to world, then to the space base leads to.
        MultiplyMatrices4x4(temp, bindPoses[i], out[i]);
    }
    return true;
}

// Moves each bone's box by that bone's current pose into the root's unscaled space and merges
// them. Leaves out untouched when it returns false.
bool SkinnedMeshRenderer::CalculateBoundsFromBones(AABB& out) const
{
    if (m_CachedMesh == nullptr)
        return false;
    const dynamic_array<MinMaxAABB>& boxes = m_CachedMesh->GetBonesBounds();
    // The mesh and the renderer may disagree on the bone count; only indices present in both are
    // used.
    const int count = static_cast<int>(std::min(boxes.size(), m_Bones.size()));
    if (count == 0)
        return false;
    dynamic_array<Matrix4x4f> worlds(static_cast<size_t>(count), kMemTempAlloc);
    if (!GetBoneWorldMatrices(worlds.data(), count))
        return false;
    Transform* root = GetActualRootBone();
    Matrix4x4f rootInverse;
    if (root != nullptr)
        root->GetWorldToLocalMatrixNoScale(rootInverse);
    else
        rootInverse.SetIdentity();
    MinMaxAABB merged;
    merged.Init();
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (IsEmptyBox(boxes[static_cast<size_t>(i)]))
            continue;
        Matrix4x4f m;
        MultiplyMatrices4x4(rootInverse, worlds[static_cast<size_t>(i)], m);
        AABB box;
        // AABB takes centre and half size: a range from 1 to 5 becomes centre 3, extent 2.
        TransformAABB(AABB((boxes[i].m_Min + boxes[i].m_Max) * 0.5f, (boxes[i].m_Max - boxes[i].m_Min) * 0.5f), m, box);
        merged.Encapsulate(box.GetMin());
        merged.Encapsulate(box.GetMax());
        any = true;
    }
    // If every box was empty, merged still holds its starting infinities and must not be returned.
    if (!any)
        return false;
    out = AABB((merged.m_Min + merged.m_Max) * 0.5f, (merged.m_Max - merged.m_Min) * 0.5f);
    return true;
}

void SkinnedMeshRenderer::UnbindFromAnimator()
{
    // Animator binding comes with the Animator: nothing binds yet, only the map is forgotten.
    if (m_BoundAnimator == nullptr && m_SkeletonIndices.empty())
        return;
    m_SkeletonIndices.clear();
    m_BoundAnimator = nullptr;
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->MarkDirty(*this);
}

// ---- Blend shapes ----

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    // The weight array may be shorter than the channel count: with 5 channels and 2 stored
    // weights, index 3 reads as 0.
    const size_t limit = std::min<size_t>(m_BlendShapeChannelCount, m_BlendShapeWeights.size());
    return index >= 0 && static_cast<size_t>(index) < limit ? m_BlendShapeWeights[static_cast<size_t>(index)] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight)
{
    // The unsigned cast covers negatives as well: -1 becomes 4294967295 and fails the test.
    if (static_cast<uint32_t>(index) >= m_BlendShapeChannelCount)
    {
        ErrorFormatObject(GetInstanceID(), "Array index (%d) is out of bounds (size=%d)", index,
                          static_cast<int>(m_BlendShapeChannelCount));
        return;
    }
    // The array grows at the first write beyond its end, straight to the full channel count with
    // zeros in the gaps.
    if (m_BlendShapeWeights.size() <= static_cast<size_t>(index))
        m_BlendShapeWeights.resize(m_BlendShapeChannelCount, 0.0f);
    m_BlendShapeWeights[static_cast<size_t>(index)] = weight;
}

// ---- Bounds ----

void SkinnedMeshRenderer::SetStoredAABB(const AABB& bounds)
{
    m_AABB = bounds;
    // Clearing the flag keeps the next transform update from replacing this box with a computed
    // one.
    m_DirtyAABB = false;
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->SetRecordAABB(*this, bounds);
    BoundsChanged();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->RefreshRenderer(*this);
    BoundsChanged();
}

// Must run after the new world matrix is written. The first call for a frame rolls the matrix and
// vertex history; going from frame 7 to 8 rolls once, and a second call with 8 changes nothing.
void SkinnedMeshRenderer::FinishTransformUpdate(const Matrix4x4f& previousWorld, int32_t frame)
{
    TransformInfo& info = GetTransformInfo();
    const int32_t last = GetTransformUpdateFrame();
    if (last != frame)
    {
        // A last frame of -1 means never updated: previous is set equal to current, so the first
        // frame shows no motion.
        info.prevWorldMatrix = last == -1 ? info.worldMatrix : previousWorld;
        if (m_SkinnedMotionVectors)
            std::swap(m_SkinnedBuffer, m_PreviousSkinnedBuffer);
        SetTransformUpdateFrame(frame);
    }
}

// Computes the render matrix and bounds from the actual root bone. Bounds come from the live bone
// pose when updating offscreen is on and the bones yield a box, otherwise from the stored m_AABB.
void SkinnedMeshRenderer::UpdateSkinnedTransformInfo(int32_t frame, AABB* nodeBounds, int32_t* nodeFrames)
{
    TransformInfo& info = GetTransformInfo();
    // Copied by value, because the same field is overwritten below and FinishTransformUpdate needs
    // the old matrix.
    const Matrix4x4f previous = info.worldMatrix;
    Transform* root = GetActualRootBone();
    if (root == nullptr)
        return;
    const TransformAccess access = root->GetTransformAccess();
    const bool skinned = IsSkinned();
    Matrix4x4f rootWorld;
    access.hierarchy->GetLocalToWorldMatrix(access.index, rootWorld);
    const uint32_t scale = access.hierarchy->CombinedScaleFlags(access.index);
    ComputeSkinnedRenderMatrix(*access.hierarchy, access.index, rootWorld, skinned, GetBonesPerVertex() != 1,
                               info.worldMatrix, info.transformType);
    // For a skinned mesh the render matrix is treated as free of the root's scale; this decides
    // below whether the local box needs correcting.
    const bool renderHasScale = !skinned && scale != 0;
    bool done = false;
    if (m_UpdateWhenOffscreen && skinned)
    {
        AABB local;
        if (CalculateBoundsFromBones(local))
        {
            // Bone boxes were merged in root space; the render matrix is that space.
            info.localAABB = local;
            TransformAABB(local, info.worldMatrix, info.worldAABB);
            done = true;
        }
    }
    if (!done)
    {
        // The stored box is marked stale, so it is rebuilt once from the bones or, if unskinned,
        // taken from the mesh.
        if (m_DirtyAABB)
        {
            if (skinned)
            {
                AABB box;
                if (CalculateBoundsFromBones(box))
                {
                    m_AABB = box;
                    m_DirtyAABB = false;
                    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
                        manager->SetRecordAABB(*this, box);
                }
                else
                    m_AABB = AABB::Zero();
            }
            else if (m_CachedMesh != nullptr)
            {
                m_AABB = m_CachedMesh->GetLocalAABB();
                m_DirtyAABB = false;
            }
        }
        info.localAABB = m_AABB;
        // Without scale, position and rotation are enough; otherwise the full root matrix is
        // needed.
        if (scale == 0)
            TransformAABBByPositionRotation(m_AABB, root->GetPosition(), root->GetRotation(), info.worldAABB);
        else
            TransformAABB(m_AABB, rootWorld, info.worldAABB);
        // m_AABB is in scaled root space but the render matrix has no scale, so the difference
        // goes into the local box. With a root scale of 2, a half size of 1 becomes 2, and local
        // box and render matrix again match the world box.
        if (scale != 0 && !renderHasScale)
        {
            Matrix4x4f inverse, r;
            Matrix4x4f::InvertAffineTransform(info.worldMatrix, inverse);
            MultiplyMatrices4x4(inverse, rootWorld, r);
            TransformAABB(m_AABB, r, info.localAABB);
        }
    }
    FinishTransformUpdate(previous, frame);
    const int32_t handle = GetSceneHandle();
    // A negative handle means there is no scene entry to write; callers may also pass null arrays.
    if (nodeBounds != nullptr && handle >= 0)
    {
        nodeBounds[handle] = info.worldAABB;
        if (nodeFrames != nullptr)
            nodeFrames[handle] = frame;
    }
}

// ---- Render nodes ----

bool SkinnedMeshRenderer::FillSkinnedNodeData(RenderNode& node, LinearFrameAllocator* frame)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return false;
    if (mesh->IsDirty())
        mesh->UploadMeshData();
    // Skins immediately when the vertices are stale or no usable buffer exists yet.
    if (m_NeedsSkinning || m_SkinnedBuffer == nullptr || m_SkinnedBuffer->GetBuffer() == nullptr)
    {
        if (!SkinImmediate())
            return false;
    }
    // Any skin still pending has to finish before its vertices are handed to a node.
    ReleaseGeometryJob();
    if (m_SkinnedBuffer == nullptr)
        return false;
    MeshRenderNodeData* data = MeshRenderNodeData::Create(frame);
    if (data == nullptr)
        return false;
    data->Acquire(*mesh);
    data->rendererInstanceID = GetInstanceID();
    data->skinnedVertices = m_SkinnedBuffer;
    // The node data takes its own reference, so a later swap or release by the renderer does not
    // pull the buffer from under the draw.
    m_SkinnedBuffer->Retain();
    if (m_PreviousSkinnedBuffer != nullptr)
    {
        data->previousSkinnedVertices = m_PreviousSkinnedBuffer;
        m_PreviousSkinnedBuffer->Retain();
    }
    // A mesh without indices passes null, not a pointer to an empty array.
    data->batch.indices = data->meshData->GetIndexCount() > 0 ? data->meshData->GetIndices() : nullptr;
    node.meshID = mesh->GetMeshID();
    node.drawCallback = &DrawMeshNode;
    node.rendererData.mesh = &data->batch;
    node.rendererData.skinnedData = data->skinnedVertices;
    node.batchFlags = kNodeBatchNotStatic;
    if (m_SkinnedMotionVectors)
        node.rendererFlags |= kMotionVectorPassFlag;
    return true;
}

int SkinnedMeshRenderer::AddAsRenderNode(dynamic_array<RenderNode>& nodes)
{
    if (m_CachedMesh == nullptr)
        return -1;
    RenderNode node;
    node.worldMatrix = GetTransformInfo().worldMatrix;
    node.transformType = GetTransformInfo().transformType;
    node.rendererType = static_cast<uint16_t>(kRendererType);
    // The node is appended only once it is filled, so a failure returns -1 and leaves the array
    // unchanged.
    if (!FillSkinnedNodeData(node))
        return -1;
    nodes.push_back(node);
    return static_cast<int>(nodes.size()) - 1;
}

// ---- Stored form ----

template <typename TransferFunction> void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsReading())
    {
        // The base part did not load, so the position in the data cannot be relied on for these
        // fields.
        if (HasFailedLoad())
            return;
    }
    // Remapping concerns object references alone, so plain values are skipped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(m_Bones, "m_Bones", kNotEditableMetaFlag);
        transfer.Transfer(m_RootBone, "m_RootBone");
    }
    else
    {
        transfer.Transfer(m_Quality, "m_Quality");
        transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
        transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors");
        transfer.Align();
        transfer.Transfer(m_Mesh, "m_Mesh");
        // Stored counts are checked against the bytes left before anything grows.
        TransferRecordArray(transfer, m_Bones, "m_Bones", kStoredBoneBytes, kNotEditableMetaFlag | kAlignBytesFlag);
        bool corrupt = false;
        if constexpr (TransferFunction::IsReading())
            corrupt = transfer.GetCursor().IsOutOfBounds();
        // After a bad bone count the cursor is out of range, so reading the weights would be
        // meaningless.
        if (!corrupt)
        {
            TransferRecordArray(transfer, m_BlendShapeWeights, "m_BlendShapeWeights", 4);
            if constexpr (TransferFunction::IsReading())
                corrupt = transfer.GetCursor().IsOutOfBounds();
        }
        if (corrupt)
        {
            // Both arrays are emptied, so no half-read list survives, and the root bone and bounds
            // keep the values they had.
            m_Bones.clear();
            m_BlendShapeWeights.clear();
            ErrorStringObject("The stored skinned mesh renderer is corrupt (a bone or weight count exceeds the "
                              "data); its bones and weights were not loaded",
                              GetInstanceID());
            return;
        }
        transfer.Transfer(m_RootBone, "m_RootBone");
        transfer.Transfer(m_AABB, "m_AABB");
        transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", kNotEditableMetaFlag);
        transfer.Align();
    }
}

TARVO_IMPLEMENT_TRANSFERS(SkinnedMeshRenderer)

// ---- Class ----

void SkinnedMeshRenderer::InitializeClass()
{
    // The manager is created first, before the callbacks and the player loop step that rely on it
    // are installed.
    CreateSkinnedMeshRendererManager();
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<SkinnedMeshRenderer>(), kOnDidModifyMesh, &OnSkinnedMeshModified, nullptr);
    handler.RegisterMessageCallback(TypeOf<SkinnedMeshRenderer>(), kOnDidModifyMeshDelete, &OnSkinnedMeshDeleted,
                                    nullptr);
    // Data stored under the first name is read into the m_Mesh field.
    RegisterFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterFieldRename("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    RegisterBlendShapeBinding();
    InstallSkinningPlayerLoopStep();
}

void SkinnedMeshRenderer::CleanupClass()
{
    // Tears down in reverse: the loop step goes before the manager, so it cannot run without one.
    UninstallSkinningPlayerLoopStep();
    UnregisterBlendShapeBinding();
    DestroySkinnedMeshRendererManager();
}

void RegisterSkinnedMeshRendererClass()
{
    // Ties the type to its Renderer base, its factory and the two class hooks that set up and
    // remove the shared skinning state.
    CompleteNativeClass({&TypeContainer<SkinnedMeshRenderer>::rtti, TypeOf<Renderer>(), "SkinnedMeshRenderer", "", 137,
                         sizeof(SkinnedMeshRenderer), &ProduceObjectOfClass<SkinnedMeshRenderer>, false, false,
                         &SkinnedMeshRenderer::InitializeClass, nullptr, &SkinnedMeshRenderer::CleanupClass});
}
