/*
 * Connects a renderer component to the scene, the transform system, the update manager and the
 * stored data. UpdateSceneMembership compares the enabled and active state with IsInScene and
 * calls AddToScene or RemoveFromScene, which keep the scene entry, the node chain and a
 * per-game-object count in step. The Refresh functions for the scene entry need a valid scene
 * handle. BoundsChanged marks the renderer dirty, while the matrix and bounds getters bring
 * m_TransformInfo up to date first. Transfer reads and writes the stored state, and a failed
 * material list keeps the renderer out of the scene.
 */
#include "Runtime/Rendering/Renderer.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/NodeComponents.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/LODGroup.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Runtime/Rendering/RendererAnimationBindings.h"
#include "Runtime/Rendering/RendererUpdateManager.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/SortingGroup.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/ShaderData/ShaderRecordTransfer.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>

namespace
{
// A stored reference: file ID and path ID.
constexpr uint64_t kStoredPPtrBytes = 12;
constexpr uint32_t kLightmapMetaFlags = 0x800001;

// Game-object instance ID -> number of its renderers in the scene; made on first use.
using RendererCountMap = core::hash_map<int32_t, int32_t>;
RendererCountMap* g_GameObjectRendererCounts = nullptr;
int g_RendererHierarchySystem = -1;
PPtr<Transform> g_IdentityTransform;

RendererCountMap& GameObjectRendererCounts()
{
    if (g_GameObjectRendererCounts == nullptr)
        g_GameObjectRendererCounts = TARVO_NEW(RendererCountMap, kMemRenderer)();
    return *g_GameObjectRendererCounts;
}

void SetHierarchyInterest(Transform* transform, bool interested)
{
    if (transform != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(*transform, g_RendererHierarchySystem, interested);
}

// Reparenting can move a renderer into or out of a sorting group.
void RenderersHierarchyChanged(const TransformAccess* nodes, unsigned count)
{
    ForEachComponentOfNodes<Renderer>(
        nodes, count, [](Renderer& renderer, const TransformAccess&) { UpdateRendererSortingGroup(renderer); });
}

void OnRendererLayersChanged(void* receiver, int, MessageData&)
{
    // The void pointer must first return to Component*, because Renderer has two bases and a
    // direct cast to Renderer* would skip any pointer adjustment. The scene entry holds its own
    // copy of the layer, taken when the renderer was added, so a change has to be written there
    // too.
    Renderer& renderer = *static_cast<Renderer*>(static_cast<Component*>(receiver));
    if (renderer.IsInScene())
        GetRenderableScene().GetEntry(renderer.GetSceneHandle()).layer = renderer.GetLayer();
}

void HideIdentityTransformAtShutdown()
{
    if (Transform* transform = g_IdentityTransform)
    {
        if (GameObject* go = transform->GetGameObjectPtr())
            go->SetHideFlags(kHideFlagsHideAndDontSave);
    }
}

// Stores a bit field of the flags word as one byte. On reading, the shifted value is masked with
// the field, so an oversized value cannot change neighbouring flags: with field 0x300 and shift 8,
// a stored 5 gives 0x500 and leaves 0x100.
template <class TF>
void TransferFlagField(TF& transfer, uint32_t& flags, uint32_t field, uint32_t shift, const char* name,
                       uint32_t metaFlags)
{
    uint8_t value = static_cast<uint8_t>((flags & field) >> shift);
    transfer.Transfer(value, name, metaFlags);
    if constexpr (TF::IsReading())
        flags = (flags & ~field) | ((static_cast<uint32_t>(value) << shift) & field);
}

// The stored shape of the batch range. The values live in m_TransformInfo; Renderer::Transfer
// copies them in before the transfer and back after it.
struct StaticBatchInfo
{
    uint16_t firstSubMesh;
    uint16_t subMeshCount;

    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
        transfer.Transfer(subMeshCount, "subMeshCount");
    }
};
} // namespace

Renderer::Renderer(MemLabel label, int rendererType) : Component(label), BaseRenderer(rendererType), m_Materials(label)
{
    m_TransformInfo.rendererFlags &= ~(kMotionVectorField | kReflectionProbeUsageField | kLightProbeUsageField);
    m_TransformInfo.rendererFlags |=
        (1u << kMotionVectorShift) | (1u << kReflectionProbeUsageShift) | (1u << kLightProbeUsageShift);
}

Renderer::~Renderer()
{
    // The scene let go of this renderer in ReleaseBeforeDestroy: the destructor may run on the
    // deletion worker, where only the renderer's own memory may be touched.
    ClearCustomProperties();
}

uint32_t Renderer::GetLayer() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->GetLayer() : 0;
}

int Renderer::GetSubMeshIndex(int materialIndex) const
{
    // Material slots past the batch's last sub-mesh reuse that last one. With first 4 and count 2,
    // materials 0, 1 and 3 give sub-meshes 4, 5 and 5; with count 0 the result is first plus the
    // index.
    const int first = m_TransformInfo.firstSubMesh;
    const int count = m_TransformInfo.subMeshCount;
    if (count > 0 && materialIndex >= count)
        return first + count - 1;
    return first + materialIndex;
}

// ---- Loading and consistency ----

void Renderer::OnAfterLoad(uint32_t mode)
{
    Component::OnAfterLoad(mode);
    RefreshAfterLoad();
}

void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    const size_t count = m_Materials.size();
    // Keeps the sub-mesh count from exceeding the material count. The cast loses nothing, since
    // count is below a uint16_t value here.
    if (m_TransformInfo.subMeshCount > count)
        m_TransformInfo.subMeshCount = static_cast<uint16_t>(count);
}

void Renderer::ResetWithContext()
{
    SetMaterialCount(1);
}

bool Renderer::ReportLayoutMismatch(uint32_t, uint64_t) const
{
    // A refused material count was reported already; the rest of the record was not read.
    return m_LoadFailed;
}

void Renderer::RefreshAfterLoad()
{
    // A renderer that was already in the scene does not pass through AddToScene again, so its
    // shadow bits are refreshed below from the values just loaded.
    UpdateSceneMembership();
    UpdateSortingKey();
    if (IsInScene())
        RefreshSceneEntryShadowMode();
}

// ---- Scene membership ----

void Renderer::UpdateSceneMembership()
{
    GameObject* go = GetGameObjectPtr();
    // An enabled, attached and successfully loaded renderer follows its game object's active
    // state; in any other case it must be out of the scene. Nothing happens when the state already
    // matches, so repeated calls change nothing.
    if (m_Enabled && go != nullptr && !m_LoadFailed)
    {
        const bool active = go->IsActive();
        if (active != IsInScene())
        {
            if (active)
                AddToScene();
            else
                RemoveFromScene();
        }
    }
    else if (IsInScene())
        RemoveFromScene();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    UpdateSceneMembership();
}

void Renderer::Deactivate(int)
{
    // Outside the scene, an addition may still be waiting in the queue; without the cancellation
    // it would outlive the deactivation.
    if (IsInScene())
        RemoveFromScene();
    else if (RenderableScene* scene = GetRenderableScenePtr())
        scene->CancelPendingAdd(*this);
}

void Renderer::AddToScene()
{
    RenderableScene* scene = GetRenderableScenePtr();
    // -1 means the scene is locked and the addition is queued. The steps below need a valid
    // handle, so they have to wait until ApplyPendingChanges calls RegisterAfterDeferral.
    if (scene == nullptr || scene->AddRenderer(*this) == -1)
        return;
    RefreshSceneEntryMessageBit();
    RefreshSceneEntryShadowMode();
    RefreshSceneEntryLOD();
    m_TransformUpdateFrame = -1;
    LinkToTransformNode();
    if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
        manager->RegisterSystemForType(*this);
    GameObject* go = GetGameObjectPtr();
    const int32_t key = go != nullptr ? go->GetInstanceID() : 0;
    auto& counts = GameObjectRendererCounts();
    auto it = counts.find(key);
    // The first renderer of a game object switches on the transform's hierarchy interest, and
    // later ones just raise the count. Two renderers give 1, then 2; ForgetGameObjectCount
    // switches the interest off when the last one leaves.
    if (it == counts.end())
    {
        counts.insert(std::make_pair(key, 1));
        SetHierarchyInterest(go != nullptr ? go->QueryTransform() : nullptr, true);
    }
    else
        ++it->second;
    AddedToScene();
}

void Renderer::RemoveFromScene()
{
    // Unlinked first: the manager keeps the node's interest for the renderers still linked.
    UnlinkFromTransformNode();
    if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
        manager->UnregisterSystemForType(*this);
    // Taken now because RemoveRenderer resets the stored handle to -1.
    const int handle = GetSceneHandle();
    if (RenderableScene* scene = GetRenderableScenePtr())
        scene->RemoveRenderer(handle);
    // The entry is gone or marked for removal, so NotifyInvisibleAndShift will not report it any
    // more; a renderer that was visible is told here.
    if (IsRendererVisible() && handle != -1)
        RendererBecameInvisible();
    ForgetGameObjectCount();
    RemovedFromScene();
}

void Renderer::ForgetGameObjectCount()
{
    GameObject* go = GetGameObjectPtr();
    const int32_t key = go != nullptr ? go->GetInstanceID() : 0;
    if (g_GameObjectRendererCounts == nullptr)
        return;
    auto it = g_GameObjectRendererCounts->find(key);
    // The test also decrements: of two renderers, the first to leave makes it 1 and keeps the map
    // entry, the second makes it 0 and ends the interest.
    if (it != g_GameObjectRendererCounts->end() && --it->second <= 0)
    {
        SetHierarchyInterest(go != nullptr ? go->QueryTransform() : nullptr, false);
        g_GameObjectRendererCounts->erase(it);
    }
}

namespace
{
// The head of the renderer chain of the renderer's transform node; without a block the one the
// transform keeps for the next block.
Renderer** TransformNodeLinkOf(const Renderer& renderer)
{
    const GameObject* go = renderer.GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetRendererLink() : nullptr;
}
} // namespace

void Renderer::LinkToTransformNode()
{
    Renderer** head = TransformNodeLinkOf(*this);
    if (head == nullptr)
        return;
    // Linking twice would close the chain into a loop, so a renderer already in it is left where
    // it is. A new one goes to the front.
    for (Renderer* r = *head; r != nullptr; r = r->m_NextOnTransformNode)
        if (r == this)
            return;
    m_NextOnTransformNode = *head;
    *head = this;
}

void Renderer::UnlinkFromTransformNode()
{
    // Points at the link that leads to the current renderer, first the head and then a
    // predecessor's m_NextOnTransformNode, so unlinking the first renderer and a later one is the
    // same write.
    Renderer** at = TransformNodeLinkOf(*this);
    for (; at != nullptr && *at != nullptr; at = &(*at)->m_NextOnTransformNode)
    {
        if (*at == this)
        {
            *at = m_NextOnTransformNode;
            break;
        }
    }
    m_NextOnTransformNode = nullptr;
}

void Renderer::RefreshSceneEntryMessageBit()
{
    GameObject* go = GetGameObjectPtr();
    SceneEntry& entry = GetRenderableScene().GetEntry(GetSceneHandle());
    const bool wants = go != nullptr && MessageMaskHolds(go->GetMessageMask(), kOnWillRenderObject);
    entry.flagsWord = (entry.flagsWord & ~kSceneEntryWillRenderObject) | (wants ? kSceneEntryWillRenderObject : 0u);
}

void Renderer::RefreshSceneEntryShadowMode()
{
    SceneEntry& entry = GetRenderableScene().GetEntry(GetSceneHandle());
    // The mode lands in bits 30-31, so 3 becomes 0xC0000000. It is not masked here and must lie
    // within 0 to 3, which SetShadowCastingMode sees to with its own mask.
    entry.flagsWord = (entry.flagsWord & ~kSceneEntryShadowCastingField) |
                      (static_cast<uint32_t>(GetShadowCastingMode()) << kSceneEntryShadowCastingShift);
}

void Renderer::RefreshSceneEntryLOD()
{
    // One LOD collection exists (the global manager's, index 0); only the mask goes into bits 16-23.
    SceneEntry& entry = GetRenderableScene().GetEntry(GetSceneHandle());
    LODRendererMask lod;
    if (m_LODGroup != nullptr)
        lod = m_LODGroup->GetRendererMask(*this);
    // Without a group the default values of the mask are written. A levelMask of 5 gives
    // 0x00050000. The group index shares flagsWord with the message, removal and shadow bits, so
    // it is cut to its 28 bits and the others are kept.
    entry.lodWord = static_cast<uint32_t>(lod.levelMask) << 16;
    entry.flagsWord = (entry.flagsWord & ~kSceneEntryLODGroupField) |
                      (static_cast<uint32_t>(lod.groupIndex) & kSceneEntryLODGroupField);
}

void Renderer::SetLODGroup(LODGroup* group)
{
    m_LODGroup = group;
    if (IsInScene())
        RefreshSceneEntryLOD();
}

void Renderer::ReleaseBeforeDestroy()
{
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveRenderer(*this);
    // Destruction deactivates first; a renderer destroyed without it must not leave its entry,
    // queued addition or node link behind.
    if (IsInScene())
        UnlinkFromTransformNode();
    if (RenderableScene* scene = GetRenderableScenePtr())
    {
        if (IsInScene())
        {
            // Takes the entry out directly instead of through RemoveFromScene, so this path sends
            // no became-invisible event or message during destruction. The game-object count still
            // has to be lowered.
            scene->RemoveRenderer(GetSceneHandle());
            ForgetGameObjectCount();
        }
        scene->CancelPendingAdd(*this);
    }
    Component::ReleaseBeforeDestroy();
}

void Renderer::OnMessageMaskChanged(uint32_t)
{
    if (IsInScene())
        RefreshSceneEntryMessageBit();
}

// ---- Visibility ----

void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    InvokeEvent(0);
    MessageData data;
    SendMessage(kOnBecameVisible, data);
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    MessageData data;
    SendMessage(kOnBecameInvisible, data);
    InvokeEvent(1);
}

// ---- Materials ----

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || static_cast<size_t>(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(static_cast<size_t>(count), PPtr<Material>());
    // The batch must not cover more sub-meshes than there are materials: a count of 3 becomes 2
    // when the list is cut to 2. Growing the list does not raise it.
    m_TransformInfo.subMeshCount =
        std::min<uint16_t>(m_TransformInfo.subMeshCount, static_cast<uint16_t>(static_cast<uint32_t>(count) & 0xFFFF));
    BoundsChanged();
}

void Renderer::SetMaterial(int index, int32_t materialInstanceID)
{
    if (index >= 0 && static_cast<size_t>(index) < m_Materials.size())
        m_Materials[static_cast<size_t>(index)] = PPtr<Material>(materialInstanceID);
}

Material* Renderer::GetSharedMaterial(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
        return nullptr;
    return m_Materials[static_cast<size_t>(index)];
}

Material* Renderer::GetMaterialInstance(int index)
{
    if (index < 0)
        return nullptr;
    const int count = GetMaterialCount();
    Material* shared = index < count ? GetSharedMaterial(index) : nullptr;
    Material* instance = Material::GetInstanceForRenderer(shared, GetInstanceID(), false);
    // Nothing is stored when no instance came back or the slot already holds it.
    if (instance == nullptr || (index < count && instance == shared))
        return instance;
    // The list grows to reach the slot: with one material and index 2 it becomes three long, slot
    // 1 stays an empty reference and slot 2 takes the instance.
    SetMaterialCount(std::max(count, index + 1));
    m_Materials[static_cast<size_t>(index)] = PPtr<Material>(instance);
    return instance;
}

// ---- Static batch, settings, sorting ----

void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    m_TransformInfo.firstSubMesh = firstSubMesh;
    m_TransformInfo.subMeshCount = subMeshCount;
}

void Renderer::ClearStaticBatchInfo()
{
    // A count of 0 sends GetRenderTransform back to the game object's own transform, so the bounds
    // have to be marked as changed.
    SetStaticBatchInfo(0, 0);
    BoundsChanged();
}

Transform* Renderer::GetRenderTransform() const
{
    // A sub-mesh count of 0 means the renderer is not batched and uses its own transform. A
    // batched one uses the batch root, or the identity transform when there is no root.
    if (m_TransformInfo.subMeshCount == 0)
    {
        GameObject* go = GetGameObjectPtr();
        return go != nullptr ? go->QueryTransform() : nullptr;
    }
    if (Transform* root = m_StaticBatchRoot)
        return root;
    return GetIdentityTransform();
}

void Renderer::SetShadowCastingMode(int mode)
{
    SetFlagField(kShadowCastingField, kShadowCastingShift, static_cast<uint32_t>(mode) & 3u);
    if (IsInScene())
        RefreshSceneEntryShadowMode();
}

void Renderer::SetReceiveShadows(bool receive)
{
    SetFlagField(kReceiveShadowsFlag, 8, receive ? 1u : 0u);
}

uint32_t Renderer::GetSortingLayerID() const
{
    // The ID is looked up from the layer value, not taken from the stored m_SortingLayerID;
    // without a tag manager it is 0.
    TagManager* tags = static_cast<TagManager*>(GetManagerByIndex(kTagManager));
    return tags != nullptr ? tags->GetSortingLayerUniqueIDFromValue(m_SortingLayer) : 0;
}

void Renderer::UpdateSortingKey()
{
    // Builds a key whose unsigned order is layer first, then order within the layer. Flipping the
    // top bit and adding 0x8000 move the signed ranges to start at 0: layer 0, order 0 gives
    // 0x80008000, and layer -1, order 5 gives 0x7FFF8005, which sorts lower.
    m_TransformInfo.sortingKey = ((static_cast<uint32_t>(static_cast<uint16_t>(m_SortingLayer)) << 16) ^ 0x80000000u) |
                                 static_cast<uint32_t>(static_cast<uint16_t>(m_SortingOrder + 0x8000));
    if (m_TransformInfo.sortingGroupWord < kNoSortingGroupWord)
        UpdateRendererSortingGroup(*this);
}

// ---- Custom properties ----

ShaderPropertySheet& Renderer::GetOrCreateCustomProperties()
{
    ShaderPropertySheet*& sheet = m_TransformInfo.customProperties;
    // A sheet with a reference count of 1 belongs to this renderer alone and can be changed in
    // place. A shared one is copied, so that the other holders do not see the changes.
    if (sheet != nullptr && sheet->GetRefCount() == 1)
        return *sheet;
    ShaderPropertySheet* fresh = sheet != nullptr ? TARVO_NEW(ShaderPropertySheet, kMemShader)(*sheet, kMemShader)
                                                  : TARVO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    // Released after the copy was made, since dropping a reference earlier could free the sheet
    // being copied.
    if (sheet != nullptr)
        sheet->Release();
    sheet = fresh;
    return *sheet;
}

void Renderer::ClearCustomProperties()
{
    if (m_TransformInfo.customProperties != nullptr)
        m_TransformInfo.customProperties->Release();
    m_TransformInfo.customProperties = nullptr;
}

// ---- Transform data ----

void Renderer::BoundsChanged()
{
    RendererUpdateManager* manager = GetRendererUpdateManagerPtr();
    if (IsInScene() && manager != nullptr)
        manager->MarkDirty(*this);
}

void Renderer::SetLocalAABB(const AABB& bounds)
{
    m_TransformInfo.localAABB = bounds;
    BoundsChanged();
}

void Renderer::UpdateTransformInfo()
{
    RendererUpdateManager* manager = GetRendererUpdateManagerPtr();
    RenderableScene* scene = GetRenderableScenePtr();
    // Without a manager or scene the last computed values stay, and the getters return those. The
    // references they return point into m_TransformInfo, so a later update changes what they show.
    if (manager != nullptr && scene != nullptr)
        manager->UpdateSingle(*this, *scene);
}

const Matrix4x4f& Renderer::GetWorldMatrix()
{
    UpdateTransformInfo();
    return m_TransformInfo.worldMatrix;
}

const AABB& Renderer::GetWorldAABB()
{
    UpdateTransformInfo();
    return m_TransformInfo.worldAABB;
}

const AABB& Renderer::GetLocalAABB()
{
    UpdateTransformInfo();
    return m_TransformInfo.localAABB;
}

// ---- Serialized form ----

template <typename TransferFunction> void Renderer::TransferMaterials(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        // Cleared on every read so that a good load lifts an earlier failure.
        m_LoadFailed = false;
        TransferRecordArray(transfer, m_Materials, "m_Materials", kStoredPPtrBytes);
        if (transfer.GetCursor().IsOutOfBounds())
        {
            // The partly read list is dropped. m_LoadFailed then ends Transfer early, keeps
            // UpdateSceneMembership from adding the renderer and makes ReportLayoutMismatch answer
            // true.
            m_Materials.clear();
            m_LoadFailed = true;
            ErrorStringObject("The renderer's stored material list is corrupt (its count exceeds the data); the "
                              "renderer was not loaded",
                              GetInstanceID());
        }
    }
    else
        transfer.Transfer(m_Materials, "m_Materials");
}

template <typename TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    // The order of the calls is the order of the stored fields, for reading and writing alike, so
    // moving a line changes the format.
    Component::Transfer(transfer);
    // A remapping pass is concerned with object references, so the plain values are skipped for
    // it.
    constexpr bool kValues = !TransferFunction::IsRemapPPtrTransfer();
    uint32_t& flags = m_TransformInfo.rendererFlags;
    if constexpr (kValues)
    {
        transfer.Transfer(m_Enabled, "m_Enabled", kNotEditableMetaFlag);
        TransferFlagField(transfer, flags, kShadowCastingField, kShadowCastingShift, "m_CastShadows", 0);
        TransferFlagField(transfer, flags, kReceiveShadowsFlag, 8, "m_ReceiveShadows", 0x100);
        TransferFlagField(transfer, flags, kMotionVectorField, kMotionVectorShift, "m_MotionVectors", 0);
        TransferFlagField(transfer, flags, kLightProbeUsageField, kLightProbeUsageShift, "m_LightProbeUsage", 0);
        TransferFlagField(transfer, flags, kReflectionProbeUsageField, kReflectionProbeUsageShift,
                          "m_ReflectionProbeUsage", 0);
        transfer.Align();
        transfer.Transfer(m_TransformInfo.lightmapIndex, "m_LightmapIndex", kLightmapMetaFlags);
        transfer.Transfer(m_TransformInfo.dynamicLightmapIndex, "m_LightmapIndexDynamic", kLightmapMetaFlags);
        transfer.Transfer(m_TransformInfo.lightmapST, "m_LightmapTilingOffset", kLightmapMetaFlags);
        transfer.Transfer(m_TransformInfo.dynamicLightmapST, "m_LightmapTilingOffsetDynamic", kLightmapMetaFlags);
    }
    TransferMaterials(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // The cursor is out of bounds, so nothing more is read and the remaining fields keep the
        // values they had.
        if (m_LoadFailed)
            return;
    }
    if constexpr (kValues)
    {
        StaticBatchInfo batch = {m_TransformInfo.firstSubMesh, m_TransformInfo.subMeshCount};
        transfer.Transfer(batch, "m_StaticBatchInfo", kNotEditableMetaFlag);
        m_TransformInfo.firstSubMesh = batch.firstSubMesh;
        m_TransformInfo.subMeshCount = batch.subMeshCount;
    }
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kNotEditableMetaFlag);
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    if constexpr (kValues)
    {
        transfer.Align();
        transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kLightmapMetaFlags);
        transfer.Transfer(m_SortingLayer, "m_SortingLayer", kNotEditableMetaFlag);
        transfer.Transfer(m_SortingOrder, "m_SortingOrder", kNotEditableMetaFlag);
        transfer.Align();
    }
}

// The body of Transfer is defined in this source file and not in the header, so the transfer types
// used from other translation units have to be instantiated here; one without an instantiation
// would fail to link.
TARVO_IMPLEMENT_TRANSFERS(Renderer)
template void Renderer::Transfer<BinaryStreamWriter>(BinaryStreamWriter&);
template void Renderer::Transfer<BinaryStreamReader>(BinaryStreamReader&);
template void Renderer::Transfer<PPtrRemapper>(PPtrRemapper&);
template void Renderer::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void Renderer::Transfer<SwappedBinaryStreamReader>(SwappedBinaryStreamReader&);
template void Renderer::Transfer<VersionTolerantReader>(VersionTolerantReader&);

// ---- Class start-up ----

int GetRendererHierarchySystem()
{
    return g_RendererHierarchySystem;
}

void RegisterRendererHierarchySystem()
{
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch())
        g_RendererHierarchySystem = dispatch->RegisterSystem(kHierarchyChangeParent, &RenderersHierarchyChanged);
}

int GetSceneRendererCountOfGameObject(int32_t gameObjectInstanceID)
{
    // Before the first renderer joins there is no map and the answer is 0. Renderers whose
    // addition is still queued are not counted.
    if (g_GameObjectRendererCounts == nullptr)
        return 0;
    auto it = g_GameObjectRendererCounts->find(gameObjectInstanceID);
    return it != g_GameObjectRendererCounts->end() ? it->second : 0;
}

Transform* GetIdentityTransform()
{
    return g_IdentityTransform;
}

void Renderer::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<Renderer>(), kOnLayersChanged, &OnRendererLayersChanged,
                                                nullptr);
    GetGlobalCallbacks().shutdownBegins.Register(&HideIdentityTransformAtShutdown);
    RegisterRendererHierarchySystem();
    // This step runs NotifyInvisibleAndShift on the installed scene, which also applies the
    // changes queued while it was locked.
    GetPlayerLoopStepTable().steps[kStepRenderListUpdate] = &RendererVisibilityStep;
    RegisterRendererAnimationBindings();
}

void Renderer::InitializeClassGraphics()
{
    GameObject& go =
        CreateGameObjectWithHideFlags("InternalIdentityTransform", false, kHideFlagsEngineObject, {"Transform"});
    g_IdentityTransform = PPtr<Transform>(go.QueryTransform());
}

void Renderer::CleanupClass()
{
    CleanupRendererAnimationBindings();
    g_IdentityTransform = PPtr<Transform>();
    GetGlobalCallbacks().shutdownBegins.Unregister(&HideIdentityTransformAtShutdown);
    // Cleared only while it still holds this function, so a step installed by other code is kept.
    if (GetPlayerLoopStepTable().steps[kStepRenderListUpdate] == &RendererVisibilityStep)
        GetPlayerLoopStepTable().steps[kStepRenderListUpdate] = nullptr;
    TARVO_DELETE(g_GameObjectRendererCounts, kMemRenderer);
    // Nulled so that GameObjectRendererCounts makes a new map if a renderer joins after this
    // clean-up.
    g_GameObjectRendererCounts = nullptr;
}

void RegisterRenderingClasses()
{
    CompleteNativeClass({&TypeContainer<Renderer>::rtti, TypeOf<Component>(), "Renderer", "", 25, sizeof(Renderer),
                         nullptr, true, false, &Renderer::InitializeClass, &Renderer::InitializeClassGraphics,
                         &Renderer::CleanupClass});
    CompleteNativeClass({&TypeContainer<MeshFilter>::rtti, TypeOf<Component>(), "MeshFilter", "", 33,
                         sizeof(MeshFilter), &ProduceObjectOfClass<MeshFilter>, false, false,
                         &MeshFilter::InitializeClass, nullptr, nullptr});
    CompleteNativeClass({&TypeContainer<MeshRenderer>::rtti, TypeOf<Renderer>(), "MeshRenderer", "", 23,
                         sizeof(MeshRenderer), &ProduceObjectOfClass<MeshRenderer>, false, true,
                         &MeshRenderer::InitializeClass, nullptr, nullptr});
    RegisterLineRendererClass();
    RegisterSkinnedMeshRendererClass();
    RegisterSortingGroupClass();
}
