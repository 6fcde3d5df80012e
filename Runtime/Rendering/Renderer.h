#pragma once
// The abstract component that makes a game object drawable (class 25). It owns the material slots,
// the enabled flag, the sorting values, the lightmap and probe settings and the static-batch range
// (kept in its BaseRenderer part); it is a member of the renderer scene exactly while it is enabled
// and its game object is active, mirrors its state into its scene entry, tells scripts about
// visibility changes and keeps its cached transform data current through RendererUpdateManager.
// Concrete renderers derive from it with their renderer type. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/BaseRenderer.h"

#include <cstdint>

class Material;
class Transform;
class LODGroup;

class Renderer : public Component, public BaseRenderer
{
    TARVO_DECLARE_OBJECT_CLASS(Renderer, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    Renderer(MemLabel label, int rendererType);
    ~Renderer() override;

    // Object and Component operations.
    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void ResetWithContext() override;
    bool ReportLayoutMismatch(uint32_t expectedBytes, uint64_t readBytes) const override;
    void OnMessageMaskChanged(uint32_t newMask) override;
    void Deactivate(int mode) override;
    // Leaves its LOD group.
    void ReleaseBeforeDestroy() override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // BaseRenderer operations.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    uint32_t GetLayer() const override;
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    int32_t GetMaterialID(int index) const override { return m_Materials[static_cast<size_t>(index)].GetInstanceID(); }
    int GetSubsetIndex(int materialIndex) const override { return GetSubMeshIndex(materialIndex); }
    void RegisterAfterDeferral() override { RefreshAfterLoad(); }

    // Hooks after joining and leaving the scene (the skinned mesh renderer overrides them).
    virtual void AddedToScene() {}
    virtual void RemovedFromScene() {}
    // Sub-mesh of a material slot: slots past a static batch's count draw its last sub-mesh.
    int GetSubMeshIndex(int materialIndex) const;

    // Serialized form (stored counts are checked against the bytes left before anything grows).
    static const char* GetTypeString() { return "Renderer"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Materials
    // Resizes (new slots 0); the static batch's count never exceeds the slot count.
    void SetMaterialCount(int count);
    void SetMaterial(int index, int32_t materialInstanceID);
    // This renderer's own copy of the slot's material (made on first use and stored in the slot);
    // past the slot count the default material's copy, and the slots grow to hold it.
    Material* GetMaterialInstance(int index);
    // The material in a slot, null when empty or dangling.
    Material* GetSharedMaterial(int index) const;

    // Static batch
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    void ClearStaticBatchInfo();
    void SetStaticBatchRoot(int32_t transformInstanceID) { m_StaticBatchRoot = PPtr<Transform>(transformInstanceID); }
    // The game object's transform, or for a static batch its root (the identity transform when the
    // root is empty or dangling).
    Transform* GetRenderTransform() const;

    // Settings
    void SetShadowCastingMode(int mode);
    void SetReceiveShadows(bool receive);
    bool GetReceiveShadows() const { return (GetRendererFlags() & kReceiveShadowsFlag) != 0; }
    int GetMotionVectorMode() const
    {
        return static_cast<int>((GetRendererFlags() & kMotionVectorField) >> kMotionVectorShift);
    }
    int GetLightProbeUsage() const
    {
        return static_cast<int>((GetRendererFlags() & kLightProbeUsageField) >> kLightProbeUsageShift);
    }
    int GetReflectionProbeUsage() const
    {
        return static_cast<int>((GetRendererFlags() & kReflectionProbeUsageField) >> kReflectionProbeUsageShift);
    }
    void SetSortingOrderAndLayer(int16_t order, int16_t layerValue)
    {
        m_SortingOrder = order;
        m_SortingLayer = layerValue;
    }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    // The unique ID of the sorting layer at the stored position (0 when out of range).
    uint32_t GetSortingLayerID() const;
    uint32_t GetSortingKey() const { return m_TransformInfo.sortingKey; }
    void UpdateSortingKey();
    // The group that lists this renderer (LODGroup::AddRenderer sets it); the scene entry follows.
    void SetLODGroup(LODGroup* group);
    LODGroup* GetLODGroup() const { return m_LODGroup; }

    // Custom properties: a sheet this renderer may write (copied first when shared).
    ShaderPropertySheet& GetOrCreateCustomProperties();
    void ClearCustomProperties();

    // Transform data
    // Concrete renderers call it when their geometry (local bounds) changes.
    void BoundsChanged();
    void SetLocalAABB(const AABB& bounds);
    const Matrix4x4f& GetWorldMatrix();
    const AABB& GetWorldAABB();
    const AABB& GetLocalAABB();
    void UpdateTransformInfo();

    // Scene membership
    bool IsInScene() const { return GetSceneHandle() != -1; }
    // The next scene renderer linked on the same transform node (TransformHierarchy::m_Renderers).
    Renderer* GetNextOnTransformNode() const { return m_NextOnTransformNode; }
    // Fetches what the renderer update reads and writes: the transform info from the world matrix
    // on, the update frame, the scene handle and the next link (contiguous).
    void PrefetchForTransformUpdate() const
    {
        const char* line = reinterpret_cast<const char*>(&m_TransformInfo.worldMatrix);
        const char* end = reinterpret_cast<const char*>(&m_NextOnTransformNode + 1);
        for (; line < end; line += 64)
            __builtin_prefetch(line, 1);
        __builtin_prefetch(end - 1, 1);
    }
    // Visible to some camera and in the scene (animation culling).
    bool IsVisibleInScene() const { return IsRendererVisible() && IsInScene(); }
    void UpdateSceneMembership();
    // The loaded renderer's refresh; also the scene's callback for deferred joins.
    void RefreshAfterLoad();
    // The stored material count was refused: the load failed (one error logged).
    bool HasFailedLoad() const { return m_LoadFailed; }

    // Class start-up and clean-up.
    static void InitializeClass();
    static void InitializeClassGraphics();
    static void CleanupClass();

  private:
    void AddToScene();
    void RemoveFromScene();
    // The game object's count of scene renderers drops by one (its hierarchy interest goes at 0).
    void ForgetGameObjectCount();
    // Joins or leaves the renderers linked on the node of the game object's transform.
    void LinkToTransformNode();
    void UnlinkFromTransformNode();
    void RefreshSceneEntryMessageBit();
    void RefreshSceneEntryLOD();
    void RefreshSceneEntryShadowMode();
    template <typename TransferFunction> void TransferMaterials(TransferFunction& transfer);

    // First: beside the scene handle, on a line the renderer update reads anyway.
    Renderer* m_NextOnTransformNode = nullptr;
    dynamic_array<PPtr<Material>> m_Materials;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup = nullptr;
    bool m_Enabled = true;
    bool m_LoadFailed = false;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
};

// The renderers' hierarchy-change system: registered with the hierarchy dispatch by the class
// start-up (-1 before). Tests that renew the dispatches register it again.
int GetRendererHierarchySystem();
void RegisterRendererHierarchySystem();
// Number of a game object's renderers in the scene (RendererGameObjectCountMap).
int GetSceneRendererCountOfGameObject(int32_t gameObjectInstanceID);
// The transform of the hidden "InternalIdentityTransform" game object (graphics start-up).
Transform* GetIdentityTransform();

void RegisterRenderingClasses();
