/*
 * Keeps the render matrices and bounds of skinned renderers current, in jobs where possible and on
 * the main thread otherwise. A registered renderer has a slot, an index into parallel arrays, and
 * may have a record there: a flat node list that a job can evaluate from the hierarchy's arrays. A
 * pass has a fixed order: BeginPass rebuilds dirty records, the jobs compute from them and list
 * the renderers without one, then EndPass updates that list and the forced renderers no job
 * reached. Hierarchy changes drop records, because these hold a raw hierarchy pointer and node
 * indices.
 */
#include "Runtime/Rendering/SkinnedMeshRendererManager.h"

#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/NodeComponents.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Runtime/Rendering/RendererUpdateManager.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/Skinning.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace
{
// The dispatch and update manager take plain function pointers, so their callbacks reach the
// manager through this global. It is null before creation and after destruction, hence the tests
// in the callbacks.
SkinnedMeshRendererManager* g_SkinnedManager = nullptr;

Transform* TransformOfRenderer(const SkinnedMeshRenderer& renderer)
{
    GameObject* go = renderer.GetGameObjectPtr();
    return go != nullptr ? go->QueryTransform() : nullptr;
}

// True when all three minima are +inf or all three maxima are -inf, so a box with a single
// infinite axis still counts as filled.
bool IsEmptyBoneBox(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) ||
           (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf);
}

// Climbs the parent indices from node until candidate or the top (-1) is met; a node counts as its
// own ancestor.
bool IsSelfOrAncestor(const TransformHierarchy& h, int32_t candidate, int32_t node)
{
    for (int32_t x = node; x != -1; x = h.m_ParentIndices[x])
        if (x == candidate)
            return true;
    return false;
}

void OwnTransformChanged(const TransformAccess* nodes, unsigned count)
{
    if (g_SkinnedManager != nullptr)
        g_SkinnedManager->OnOwnTransformChanged(nodes, count);
}

void RootChanged(const TransformAccess* nodes, unsigned count)
{
    if (g_SkinnedManager != nullptr)
        g_SkinnedManager->OnRootChanged(nodes, count);
}

// ---- Renderer update manager, type 2 ----

struct SkinnedJobData
{
    // Must stay the first member: the callbacks receive a pointer to it and cast that back to
    // SkinnedJobData.
    RendererJobData base;
    // Number of renderers the jobs tried to list. It can pass capacity, so readers clamp it.
    std::atomic<int> mainCount{0};
    int capacity = 0;
    // Set for an update of one renderer, which must not run the manager's EndPass.
    bool single = false;
    SkinnedMeshRenderer** mainList = nullptr;
};

SkinnedJobData* MakeJobData(RenderableScene& scene, MemLabel label, int capacity, bool single)
{
    SkinnedJobData* data = TARVO_NEW(SkinnedJobData, label)();
    data->base = RendererJobData{scene.GetBounds(), -1, -1, scene.GetUpdateFrames(), nullptr, nullptr};
    data->capacity = capacity;
    data->single = single;
    // Sized once up front because jobs append concurrently and the array cannot grow under them.
    data->mainList = capacity > 0 ? static_cast<SkinnedMeshRenderer**>(TARVO_MALLOC(
                                        label, static_cast<size_t>(capacity) * sizeof(SkinnedMeshRenderer*)))
                                  : nullptr;
    return data;
}

RendererJobData* BeginSkinnedBatch(RenderableScene& scene, MemLabel label)
{
    // One entry per slot is enough for each registered renderer to fall back to the main thread
    // once.
    const int slots = g_SkinnedManager != nullptr ? g_SkinnedManager->GetSlotCount() : 0;
    if (g_SkinnedManager != nullptr)
        g_SkinnedManager->BeginPass();
    return &MakeJobData(scene, label, slots, false)->base;
}

// Rebuilds just this renderer's record when it is dirty. BeginPass is left out because it would
// reset the handled flags and raise the forced flags of the other slots.
RendererJobData* BeginSkinnedSingle(RenderableScene& scene, Renderer& renderer, MemLabel label)
{
    SkinnedMeshRenderer& skinned = static_cast<SkinnedMeshRenderer&>(renderer);
    const int slot = skinned.GetManagerSlot();
    if (g_SkinnedManager != nullptr && slot != -1 && g_SkinnedManager->IsDirty(slot))
        g_SkinnedManager->RebuildRecord(slot);
    return &MakeJobData(scene, label, 1, true)->base;
}

void SkinnedJob(RendererJobData* base, unsigned, const TransformAccess* transforms, unsigned count)
{
    SkinnedJobData& data = *reinterpret_cast<SkinnedJobData*>(base);
    ForEachComponentOfNodes<SkinnedMeshRenderer>(
        transforms, count,
        [&](SkinnedMeshRenderer& renderer, const TransformAccess&)
        {
            // A renderer with a usable record is finished here, in the job. The others need live
            // Transform objects and are put off to EndSkinned on the main thread.
            if (g_SkinnedManager != nullptr &&
                g_SkinnedManager->UpdateFromRecordInJob(renderer, base->frame, base->nodeBounds, base->nodeFrames))
                return;
            // The atomic add gives each job its own index, so two jobs do not write the same
            // entry; an index at or past capacity is counted but not stored.
            const int at = data.mainCount.fetch_add(1);
            if (at < data.capacity)
                data.mainList[at] = &renderer;
        });
}

// Finishes the main-thread part and frees the batch data. The label must be the one MakeJobData
// allocated with.
void EndSkinned(RendererJobData* base, MemLabel label)
{
    SkinnedJobData* data = reinterpret_cast<SkinnedJobData*>(base);
    const int count = std::min(data->mainCount.load(), data->capacity);
    if (g_SkinnedManager != nullptr)
    {
        // A single update goes straight to its renderer. EndPass would also walk the forced slots
        // and use up flags meant for the next full pass.
        if (data->single)
            for (int i = 0; i < count; ++i)
                data->mainList[i]->UpdateSkinnedTransformInfo(base->frame, base->nodeBounds, base->nodeFrames);
        else
            g_SkinnedManager->EndPass(data->mainList, count, base->frame, base->nodeBounds, base->nodeFrames);
    }
    if (data->mainList != nullptr)
        TARVO_FREE(label, data->mainList);
    TARVO_DELETE(data, label);
}

// Bounds and matrices from a record, reading only the hierarchy's arrays.
void ComputeFromRecord(const BoneHierarchyRecord& record, SkinnedMeshRenderer& renderer, int32_t frame,
                       AABB* nodeBounds, int32_t* nodeFrames)
{
    const TransformHierarchy& h = *record.hierarchy;
    TransformInfo& info = renderer.GetTransformInfo();
    // Copied before ComputeSkinnedRenderMatrix overwrites it; FinishTransformUpdate needs the
    // matrix of the last update.
    const Matrix4x4f previous = info.worldMatrix;
    Matrix4x4f rootWorld;
    h.GetLocalToWorldMatrix(record.rootBoneIndex, rootWorld);
    const uint32_t scale = h.CombinedScaleFlags(record.rootBoneIndex);
    ComputeSkinnedRenderMatrix(h, record.rootBoneIndex, rootWorld, record.skinned, record.multiBone, info.worldMatrix,
                               info.transformType);
    // A skinned render matrix carries the root bone's position and rotation without its scale, so
    // root scale counts as part of the matrix just for unskinned meshes.
    const bool renderHasScale = !record.skinned && scale != 0;
    Matrix4x4f inverseRender;
    Matrix4x4f::InvertAffineTransform(info.worldMatrix, inverseRender);
    // With no usable bone box the merge below would have nothing to enclose, so such a record
    // falls through to the stored box.
    if (record.boundsFromBones && !record.bounds.empty())
    {
        const size_t nodeCount = record.nodeParents.size();
        // Up to 31 nodes, the identity node included, stay on the stack; larger skeletons take
        // temporary heap memory.
        Matrix4x4f stackNodes[31];
        dynamic_array<Matrix4x4f> heapNodes(kMemTempAlloc);
        Matrix4x4f* nodes = stackNodes;
        if (nodeCount > 31)
        {
            heapNodes.resize_uninitialized(nodeCount);
            nodes = heapNodes.data();
        }
        // Node 0 stands for the space above the topmost transform. A missing bone also maps to it
        // and so gets an identity matrix.
        nodes[0].SetIdentity();
        for (size_t k = 1; k < nodeCount; ++k)
        {
            const TransformTRS& trs = h.m_LocalTRS[record.nodeIndices[k]];
            Matrix4x4f local;
            local.SetTRS(trs.position, trs.rotation, trs.scale);
            // One forward sweep is enough because RebuildRecord appends parents before children,
            // so the parent's matrix is already final here.
            MultiplyMatrices4x4(nodes[record.nodeParents[k]], local, nodes[k]);
        }
        MinMaxAABB world;
        world.Init();
        for (size_t e = 0; e < record.bounds.size(); ++e)
        {
            AABB box;
            // Bone boxes become axis-aligned world boxes first and are then merged. The local box
            // is derived from the merged world box, so it can be looser than the bones need.
            TransformAABB(record.bounds[e], nodes[record.boundsNodes[e]], box);
            world.Encapsulate(box.GetMin());
            world.Encapsulate(box.GetMax());
        }
        info.worldAABB = AABB((world.m_Min + world.m_Max) * 0.5f, (world.m_Max - world.m_Min) * 0.5f);
        TransformAABB(info.worldAABB, inverseRender, info.localAABB);
    }
    else
    {
        TransformAABB(record.aabb, rootWorld, info.worldAABB);
        // The stored box is relative to the scaled root bone, while the render matrix lacks that
        // scale, so the scale must go into the local box. With a root scale of 2 and a stored
        // extent of 1, r scales by 2 and the local extent becomes 2; the world extent is 2 either
        // way.
        if (scale != 0 && !renderHasScale)
        {
            Matrix4x4f r;
            MultiplyMatrices4x4(inverseRender, rootWorld, r);
            TransformAABB(record.aabb, r, info.localAABB);
        }
        else
            info.localAABB = record.aabb;
    }
    renderer.FinishTransformUpdate(previous, frame);
    const int32_t handle = renderer.GetSceneHandle();
    // A negative handle has no entry in the scene arrays. The frame stamp is written along with
    // the bounds so the two stay in step.
    if (nodeBounds != nullptr && handle >= 0)
    {
        nodeBounds[handle] = info.worldAABB;
        if (nodeFrames != nullptr)
            nodeFrames[handle] = frame;
    }
}
} // namespace

// Mixes the bits of an instance ID so that nearby IDs spread over the root table. The arithmetic
// is unsigned and wraps by definition.
uint32_t JenkinsHash32(uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4ec3u) ^ (a >> 16);
    return a;
}

SkinnedMeshRendererManager::SkinnedMeshRendererManager()
{
    // -1 marks an empty bucket and also ends a chain; 0 would be a valid slot.
    std::fill(m_RootTable, m_RootTable + kRootTableSize, -1);
    RegisterHierarchySystems();
}

// The manager owns the records and deletes them here; the renderers are merely pointed at.
SkinnedMeshRendererManager::~SkinnedMeshRendererManager()
{
    for (BoneHierarchyRecord*& record : m_Records)
    {
        TARVO_DELETE(record, kMemRenderer);
        record = nullptr;
    }
}

// Without a dispatch nothing is registered. The renderer's own transform is watched for storage
// changes alone. The root key is also watched for parent, child and destroy changes, since each
// can make a record's node list wrong.
void SkinnedMeshRendererManager::RegisterHierarchySystems()
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    if (dispatch == nullptr)
        return;
    m_OwnSystem = dispatch->RegisterSystem(kHierarchyChangeStorage, &OwnTransformChanged);
    m_RootSystem = dispatch->RegisterSystem(kHierarchyChangeStorage | kHierarchyChangeChildren |
                                                kHierarchyChangeParent | kHierarchyChangeDestroy,
                                            &RootChanged);
}

// Reuses the most recently freed slot, or grows all the parallel arrays by one entry so that one
// index fits them all. The slot starts dirty and without a record, so the next BeginPass tries to
// build one.
int SkinnedMeshRendererManager::AddRenderer(SkinnedMeshRenderer& renderer)
{
    int slot;
    if (!m_FreeSlots.empty())
    {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    }
    else
    {
        slot = static_cast<int>(m_Renderers.size());
        m_Renderers.push_back(nullptr);
        m_Records.push_back(nullptr);
        m_NextInChain.push_back(-1);
        for (dynamic_array<uint8_t>* bits :
             {&m_Dirty, &m_Visible, &m_Offscreen, &m_NeedsForced, &m_ForcedThisFrame, &m_Handled})
            bits->push_back(0);
        m_PassUpdates.push_back(0);
    }
    const size_t s = static_cast<size_t>(slot);
    m_Renderers[s] = &renderer;
    m_Records[s] = nullptr;
    m_NextInChain[s] = -1;
    m_Dirty[s] = 1;
    m_Visible[s] = 0;
    m_Offscreen[s] = renderer.GetUpdateWhenOffscreen() ? 1 : 0;
    m_ForcedThisFrame[s] = 0;
    m_Handled[s] = 0;
    m_PassUpdates[s] = 0;
    renderer.SetManagerSlot(slot);
    // Comes after the renderer, visible and offscreen entries are set, because the forced flag is
    // derived from them.
    RefreshForced(slot);
    return slot;
}

// Does nothing for a slot that is out of range or already free, so a slot cannot enter the free
// list twice.
void SkinnedMeshRendererManager::RemoveRenderer(int slot)
{
    if (slot < 0 || slot >= GetSlotCount() || m_Renderers[static_cast<size_t>(slot)] == nullptr)
        return;
    // Must run while m_Renderers still holds the renderer: SetOwnInterest finds the transform to
    // unsubscribe through it.
    RemoveRecord(slot);
    const size_t s = static_cast<size_t>(slot);
    m_Renderers[s] = nullptr;
    m_Dirty[s] = m_Visible[s] = m_Offscreen[s] = m_NeedsForced[s] = m_ForcedThisFrame[s] = 0;
    m_FreeSlots.push_back(slot);
}

void SkinnedMeshRendererManager::SetVisible(int slot, bool visible)
{
    if (slot < 0 || slot >= GetSlotCount())
        return;
    m_Visible[static_cast<size_t>(slot)] = visible ? 1 : 0;
    RefreshForced(slot);
}

void SkinnedMeshRendererManager::RefreshForced(int slot)
{
    const size_t s = static_cast<size_t>(slot);
    const SkinnedMeshRenderer* r = m_Renderers[s];
    // Forced renderers are updated in a pass even if no job visited their node. A root bone is one
    // reason: it can move while the renderer's own transform stands still. Call this after any of
    // the three inputs changes.
    m_NeedsForced[s] = r != nullptr && (r->GetRootBoneID() != 0 || m_Visible[s] != 0 || m_Offscreen[s] != 0) ? 1 : 0;
}

void SkinnedMeshRendererManager::RefreshRenderer(SkinnedMeshRenderer& renderer)
{
    const int slot = renderer.GetManagerSlot();
    if (slot < 0 || slot >= GetSlotCount())
        return;
    // Drops the record as well, since the offscreen setting decides whether it holds bone boxes.
    MarkDirty(renderer);
    m_Offscreen[static_cast<size_t>(slot)] = renderer.GetUpdateWhenOffscreen() ? 1 : 0;
    RefreshForced(slot);
}

// Deletes the record at once instead of waiting for the rebuild, so its pointer and indices cannot
// be used after they went stale. Until a rebuild succeeds, the main thread handles the renderer.
void SkinnedMeshRendererManager::MarkDirty(SkinnedMeshRenderer& renderer)
{
    const int slot = renderer.GetManagerSlot();
    if (slot < 0 || slot >= GetSlotCount())
        return;
    m_Dirty[static_cast<size_t>(slot)] = 1;
    RemoveRecord(slot);
}

// The stored box is a plain copy in the record, so it is patched in place without a rebuild. With
// no record there is nothing to do: RebuildRecord reads the renderer's current box.
void SkinnedMeshRendererManager::SetRecordAABB(SkinnedMeshRenderer& renderer, const AABB& bounds)
{
    const int slot = renderer.GetManagerSlot();
    if (slot >= 0 && slot < GetSlotCount() && m_Records[static_cast<size_t>(slot)] != nullptr)
        m_Records[static_cast<size_t>(slot)]->aabb = bounds;
}

void SkinnedMeshRendererManager::CollectRenderersToSkin(dynamic_array<SkinnedMeshRenderer*>& out) const
{
    out.clear();
    // Narrower than the forced rule: a root bone alone keeps bounds current but does not ask for
    // skinning.
    for (size_t s = 0; s < m_Renderers.size(); ++s)
        if (m_Renderers[s] != nullptr && (m_Visible[s] != 0 || m_Offscreen[s] != 0))
            out.push_back(m_Renderers[s]);
}

void SkinnedMeshRendererManager::RebuildDirtyRecords()
{
    for (int slot = 0; slot < GetSlotCount(); ++slot)
        if (m_Renderers[static_cast<size_t>(slot)] != nullptr && m_Dirty[static_cast<size_t>(slot)] != 0)
            RebuildRecord(slot);
}

// Builds and installs the record of a slot. On false the dirty flag is left as it was, so a dirty
// slot is tried again at the next BeginPass and the main thread serves it meanwhile.
bool SkinnedMeshRendererManager::RebuildRecord(int slot)
{
    SkinnedMeshRenderer* renderer = m_Renderers[static_cast<size_t>(slot)];
    if (renderer == nullptr || renderer->GetDirtyAABB())
        return false;
    RemoveRecord(slot);
    Mesh* mesh = renderer->GetCachedMesh();
    const dynamic_array<PPtr<Transform>>& bones = renderer->GetBones();
    // Animator-driven renderers get their record with the Animator; until then the main thread.
    if (bones.empty() && mesh != nullptr && !mesh->GetSharedData().bindPoses.empty())
        return false;
    Transform* own = TransformOfRenderer(*renderer);
    Transform* root = renderer->GetActualRootBone();
    // A record reads the arrays of a single hierarchy, so the renderer and its root bone must
    // share one; the same is asked of each found bone below.
    if (own == nullptr || root == nullptr || own->GetHierarchy() == nullptr ||
        root->GetHierarchy() != own->GetHierarchy())
        return false;
    TransformHierarchy& h = *own->GetHierarchy();

    const size_t boneCount = bones.size();
    dynamic_array<int32_t> boneIndices(boneCount, kMemTempAlloc);
    // The key starts at the root bone and climbs until it is at or above each found bone, so one
    // watched node covers them all. With root bone 2 under node 1 and a bone 5 also under node 1,
    // the key moves from 2 to 1.
    int32_t key = root->GetHierarchyIndex();
    bool found = false;
    for (size_t i = 0; i < boneCount; ++i)
    {
        Object* o = InstanceIDToObjectNoLoad(bones[i].GetInstanceID());
        Transform* bone = o != nullptr && o->IsDerivedFrom<Transform>() ? static_cast<Transform*>(o) : nullptr;
        if (bone == nullptr)
        {
            // A missing bone keeps its position in the array, as the mesh's boxes are matched to
            // bones by index.
            boneIndices[i] = -1;
            continue;
        }
        if (bone->GetHierarchy() != &h)
            return false;
        boneIndices[i] = bone->GetHierarchyIndex();
        found = true;
        while (key != -1 && !IsSelfOrAncestor(h, key, boneIndices[i]))
            key = h.m_ParentIndices[key];
        // The climb passed the top without finding a common ancestor, so no single node could be
        // watched.
        if (key == -1)
            return false;
    }
    Transform* keyTransform = h.m_Transforms[key];
    GameObject* keyObject = keyTransform != nullptr ? keyTransform->GetGameObjectPtr() : nullptr;
    if (keyObject == nullptr)
        return false;

    BoneHierarchyRecord* record = TARVO_NEW(BoneHierarchyRecord, kMemRenderer)();
    record->skinned = renderer->IsSkinned();
    record->multiBone = renderer->GetBonesPerVertex() != 1;
    record->someBoneFound = found;
    record->boundsFromBones = renderer->GetUpdateWhenOffscreen() && record->skinned;
    // Keyed by the GameObject's instance ID, which OnRootChanged can get back from a changed node;
    // a hierarchy index could come to mean another node.
    record->rootKey = keyObject->GetInstanceID();
    record->hierarchy = &h;
    record->ownIndex = static_cast<uint32_t>(own->GetHierarchyIndex());
    record->rootBoneIndex = static_cast<uint32_t>(root->GetHierarchyIndex());
    record->aabb = renderer->GetStoredAABB();

    // Compact node list: each bone's chain up to a listed node (or the top), appended top-down.
    dynamic_array<uint32_t> nodeOf(h.m_Capacity, kMemTempAlloc);
    std::fill(nodeOf.begin(), nodeOf.end(), 0u);
    record->nodeParents.push_back(0);
    record->nodeIndices.push_back(-1);
    record->boneNodes.resize_initialized(boneCount, 0u);
    dynamic_array<int32_t> walk(kMemTempAlloc);
    for (size_t i = 0; i < boneCount; ++i)
    {
        if (boneIndices[i] < 0)
            continue;
        walk.clear();
        // Stops at the first listed ancestor, so shared chains are stored once. In a chain 0-1-2,
        // bone 2 lists nodes 0, 1, 2 at places 1, 2, 3; a later bone 5 under node 1 adds just
        // itself at place 4 with parent place 2.
        for (int32_t x = boneIndices[i]; x != -1 && nodeOf[static_cast<size_t>(x)] == 0; x = h.m_ParentIndices[x])
            walk.push_back(x);
        // The walk ran from bone to top, so it is read backwards to put parents first. Testing w
        // before the decrement keeps the unsigned counter from running below zero.
        for (size_t w = walk.size(); w-- > 0;)
        {
            const int32_t x = walk[w];
            const int32_t parent = h.m_ParentIndices[x];
            record->nodeParents.push_back(parent == -1 ? 0u : nodeOf[static_cast<size_t>(parent)]);
            record->nodeIndices.push_back(x);
            nodeOf[static_cast<size_t>(x)] = static_cast<uint32_t>(record->nodeIndices.size() - 1);
        }
        record->boneNodes[i] = nodeOf[static_cast<size_t>(boneIndices[i])];
    }
    if (record->boundsFromBones)
    {
        const int count = static_cast<int>(boneCount);
        // The loop below reads one box per bone, so the counts must match. The record is not
        // installed yet, so it is deleted here directly.
        if (mesh == nullptr || !mesh->ValidateBoneIndices(count) || mesh->GetBonesBounds().size() != boneCount)
        {
            TARVO_DELETE(record, kMemRenderer);
            return false;
        }
        const dynamic_array<MinMaxAABB>& boxes = mesh->GetBonesBounds();
        for (size_t i = 0; i < boneCount; ++i)
        {
            // An infinite box would poison the merge: the centre of +inf and -inf is not a number.
            if (IsEmptyBoneBox(boxes[i]))
                continue;
            record->boundsNodes.push_back(record->boneNodes[i]);
            record->bounds.push_back(
                AABB((boxes[i].m_Min + boxes[i].m_Max) * 0.5f, (boxes[i].m_Max - boxes[i].m_Min) * 0.5f));
        }
    }
    // From here on the slot owns the record.
    InstallRecord(slot, record);
    return true;
}

// First slot of the key's bucket, or -1. Different keys can share a bucket, so callers compare
// rootKey as they walk. The mask reaches each bucket only if the table size is a power of two.
int SkinnedMeshRendererManager::ChainHead(int32_t key) const
{
    return m_RootTable[JenkinsHash32(static_cast<uint32_t>(key)) & (kRootTableSize - 1)];
}

void SkinnedMeshRendererManager::InstallRecord(int slot, BoneHierarchyRecord* record)
{
    const size_t s = static_cast<size_t>(slot);
    // Orders the writes to the record's fields before the pointer store; UpdateFromRecordInJob
    // loads that pointer with acquire.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_Records[s] = record;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    bool keyKnown = false;
    // Searches before this slot is linked in, so a match means another record already watches the
    // same root and the interest is set.
    for (int x = ChainHead(record->rootKey); x != -1; x = m_NextInChain[static_cast<size_t>(x)])
        if (m_Records[static_cast<size_t>(x)] != nullptr &&
            m_Records[static_cast<size_t>(x)]->rootKey == record->rootKey)
            keyKnown = true;
    if (!keyKnown)
        SetRootInterest(record->rootKey, true);
    SetOwnInterest(slot, true);
    int32_t& head = m_RootTable[JenkinsHash32(static_cast<uint32_t>(record->rootKey)) & (kRootTableSize - 1)];
    // Links the slot in at the head of its bucket, which needs no walk.
    m_NextInChain[s] = head;
    head = slot;
    m_Dirty[s] = 0;
}

void SkinnedMeshRendererManager::UnlinkFromChain(int slot)
{
    const BoneHierarchyRecord* record = m_Records[static_cast<size_t>(slot)];
    // Follows the link itself rather than the slot, so removing the head and removing a middle
    // entry are the same write. The record must still be in m_Records, since its key picks the
    // bucket.
    int32_t* link = &m_RootTable[JenkinsHash32(static_cast<uint32_t>(record->rootKey)) & (kRootTableSize - 1)];
    while (*link != -1 && *link != slot)
        link = &m_NextInChain[static_cast<size_t>(*link)];
    if (*link == slot)
        *link = m_NextInChain[static_cast<size_t>(slot)];
    m_NextInChain[static_cast<size_t>(slot)] = -1;
}

// Takes a record out of its chain, its watches and memory; a slot without one is left alone. The
// dirty flag is not touched, so a caller that wants a rebuild must set it.
void SkinnedMeshRendererManager::RemoveRecord(int slot)
{
    BoneHierarchyRecord* record = m_Records[static_cast<size_t>(slot)];
    if (record == nullptr)
        return;
    // Unlinked first, or the scan below would find this very slot and keep the root watched for
    // good.
    UnlinkFromChain(slot);
    bool keyRemains = false;
    for (int x = ChainHead(record->rootKey); x != -1; x = m_NextInChain[static_cast<size_t>(x)])
        if (m_Records[static_cast<size_t>(x)] != nullptr &&
            m_Records[static_cast<size_t>(x)]->rootKey == record->rootKey)
            keyRemains = true;
    if (!keyRemains)
        SetRootInterest(record->rootKey, false);
    SetOwnInterest(slot, false);
    m_Records[static_cast<size_t>(slot)] = nullptr;
    TARVO_DELETE(record, kMemRenderer);
}

// Looks the object up without loading it. If the GameObject or its transform is gone, there is no
// interest flag left to change.
void SkinnedMeshRendererManager::SetRootInterest(int32_t key, bool interested)
{
    Object* o = InstanceIDToObjectNoLoad(key);
    GameObject* go = o != nullptr && o->IsDerivedFrom<GameObject>() ? static_cast<GameObject*>(o) : nullptr;
    Transform* t = go != nullptr ? go->QueryTransform() : nullptr;
    if (t != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(*t, m_RootSystem, interested);
}

void SkinnedMeshRendererManager::SetOwnInterest(int slot, bool interested)
{
    SkinnedMeshRenderer* renderer = m_Renderers[static_cast<size_t>(slot)];
    Transform* t = renderer != nullptr ? TransformOfRenderer(*renderer) : nullptr;
    if (t != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(*t, m_OwnSystem, interested);
}

void SkinnedMeshRendererManager::OnOwnTransformChanged(const TransformAccess* nodes, unsigned count)
{
    ForEachComponentOfNodes<SkinnedMeshRenderer>(
        nodes, count, [this](SkinnedMeshRenderer& renderer, const TransformAccess&) { MarkDirty(renderer); });
}

void SkinnedMeshRendererManager::OnRootChanged(const TransformAccess* nodes, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* t = nodes[i].hierarchy->m_Transforms[nodes[i].index];
        GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        const int32_t key = go->GetInstanceID();
        // Slots are gathered before any removal, because RemoveRecord rewrites the chain being
        // walked.
        dynamic_array<int32_t> slots(kMemTempAlloc);
        for (int x = ChainHead(key); x != -1; x = m_NextInChain[static_cast<size_t>(x)])
            if (m_Records[static_cast<size_t>(x)] != nullptr && m_Records[static_cast<size_t>(x)]->rootKey == key)
                slots.push_back(x);
        for (int32_t slot : slots)
        {
            m_Dirty[static_cast<size_t>(slot)] = 1;
            RemoveRecord(slot);
        }
        // Clears the interest by hierarchy and index, even when no record used this key.
        // InstallRecord sets it again when a rebuilt record has this root.
        TransformHierarchyChangeDispatch::SetSystemInterested(*nodes[i].hierarchy, nodes[i].index, m_RootSystem, false);
    }
}

void SkinnedMeshRendererManager::BeginPass()
{
    for (size_t s = 0; s < m_Renderers.size(); ++s)
    {
        // Or-ed in, so a flag raised earlier survives until EndPass consumes it.
        m_ForcedThisFrame[s] |= m_NeedsForced[s];
        m_Handled[s] = 0;
        m_PassUpdates[s] = 0;
    }
    // Done before the jobs start, so they find finished records and do not build any.
    RebuildDirtyRecords();
}

// Called from jobs. False means nothing was written and the caller must list the renderer for the
// main thread.
bool SkinnedMeshRendererManager::UpdateFromRecordInJob(SkinnedMeshRenderer& renderer, int32_t frame, AABB* nodeBounds,
                                                       int32_t* nodeFrames)
{
    const int slot = renderer.GetManagerSlot();
    if (slot < 0 || slot >= GetSlotCount())
        return false;
    const size_t s = static_cast<size_t>(slot);
    const BoneHierarchyRecord* record = __atomic_load_n(&m_Records[s], __ATOMIC_ACQUIRE);
    if (record == nullptr || m_Dirty[s] != 0)
        return false;
    ComputeFromRecord(*record, renderer, frame, nodeBounds, nodeFrames);
    // Tells EndPass to skip this slot, so a forced renderer is not computed twice in one pass.
    __atomic_store_n(&m_Handled[s], uint8_t(1), __ATOMIC_RELAXED);
    __atomic_add_fetch(&m_PassUpdates[s], 1u, __ATOMIC_RELAXED);
    return true;
}

// Must run after the jobs are done, as it reads their handled flags without atomics. The listed
// renderers go first and are marked handled, which keeps the forced loop off them.
void SkinnedMeshRendererManager::EndPass(SkinnedMeshRenderer* const* mainThread, int mainCount, int32_t frame,
                                         AABB* nodeBounds, int32_t* nodeFrames)
{
    for (int i = 0; i < mainCount; ++i)
    {
        SkinnedMeshRenderer& renderer = *mainThread[i];
        renderer.UpdateSkinnedTransformInfo(frame, nodeBounds, nodeFrames);
        const int slot = renderer.GetManagerSlot();
        if (slot >= 0 && slot < GetSlotCount())
        {
            m_Handled[static_cast<size_t>(slot)] = 1;
            ++m_PassUpdates[static_cast<size_t>(slot)];
        }
    }
    for (size_t s = 0; s < m_Renderers.size(); ++s)
    {
        if (m_ForcedThisFrame[s] == 0)
            continue;
        // Cleared before the handled test, so the request ends with this pass whoever served it.
        m_ForcedThisFrame[s] = 0;
        SkinnedMeshRenderer* renderer = m_Renderers[s];
        if (renderer == nullptr || m_Handled[s] != 0)
            continue;
        // The same choice as in the jobs: compute from a current record, else from the live
        // transforms. This catches, for example, a visible renderer whose own node did not change
        // while its bones moved.
        if (m_Dirty[s] != 0 || m_Records[s] == nullptr)
            renderer->UpdateSkinnedTransformInfo(frame, nodeBounds, nodeFrames);
        else
            ComputeFromRecord(*m_Records[s], *renderer, frame, nodeBounds, nodeFrames);
        m_Handled[s] = 1;
        ++m_PassUpdates[s];
    }
}

SkinnedMeshRendererManager* GetSkinnedMeshRendererManager()
{
    return g_SkinnedManager;
}

// Replaces the pointer without deleting the previous manager; ownership stays with the caller.
void SetSkinnedMeshRendererManager(SkinnedMeshRendererManager* manager)
{
    g_SkinnedManager = manager;
}

// A second call keeps the existing manager and does not register the callbacks again.
void CreateSkinnedMeshRendererManager()
{
    if (g_SkinnedManager != nullptr)
        return;
    g_SkinnedManager = TARVO_NEW(SkinnedMeshRendererManager, kMemRenderer)();
    RegisterSkinnedRendererUpdates();
}

// Does nothing when there is no update manager yet; it can be called again once one exists.
void RegisterSkinnedRendererUpdates()
{
    if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
        manager->RegisterRendererType(SkinnedMeshRenderer::kRendererType, &SkinnedJob, &BeginSkinnedBatch,
                                      &BeginSkinnedSingle, &EndSkinned);
}

void DestroySkinnedMeshRendererManager()
{
    TARVO_DELETE(g_SkinnedManager, kMemRenderer);
    g_SkinnedManager = nullptr;
}
