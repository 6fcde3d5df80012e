#pragma once
// Keeps skinned renderers' bounds and render matrices current although the transforms they depend
// on (bones, root bone) do not report to them. Every skinned renderer in the scene has a slot with
// state bits (dirty, visible, updated off screen, needs a forced update, forced this frame) and,
// once built, a BoneHierarchyRecord: the compact list of hierarchy nodes whose world matrices give
// its bones, so that bounds jobs compute from the hierarchy's arrays alone. Records are keyed by the
// game object above the root bone and every bone; hierarchy changes of that object (or of the
// renderer's own transform) drop them. The manager is renderer type 2's handler in the renderer
// update manager and tells the skinning step which renderers to skin. Main thread, except the
// bounds jobs, which read records and write only their renderers' transform data and scene bounds.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"

#include <cstdint>

class SkinnedMeshRenderer;
struct TransformHierarchy;

struct BoneHierarchyRecord
{
    bool skinned = false;
    bool multiBone = false;
    bool someBoneFound = false;
    bool boundsFromBones = false;
    int32_t rootKey = 0; // instance ID of the game object whose hierarchy changes drop the record
    TransformHierarchy* hierarchy = nullptr;
    uint32_t ownIndex = 0;
    uint32_t rootBoneIndex = 0;
    // Node 0 is the identity above the hierarchy's top; every node follows its parent.
    dynamic_array<uint32_t> nodeParents{kMemRenderer};
    dynamic_array<int32_t> nodeIndices{kMemRenderer}; // hierarchy index per node, -1 for node 0
    dynamic_array<uint32_t> boneNodes{kMemRenderer};  // 0 for a missing bone
    dynamic_array<uint32_t> boundsNodes{kMemRenderer};
    dynamic_array<AABB> bounds{kMemRenderer};
    AABB aabb = AABB::Zero(); // the renderer's m_AABB
};

class SkinnedMeshRendererManager
{
  public:
    SkinnedMeshRendererManager();
    ~SkinnedMeshRendererManager();
    SkinnedMeshRendererManager(const SkinnedMeshRendererManager&) = delete;
    SkinnedMeshRendererManager& operator=(const SkinnedMeshRendererManager&) = delete;

    int AddRenderer(SkinnedMeshRenderer& renderer);
    void RemoveRenderer(int slot);
    void SetVisible(int slot, bool visible);
    // Dirty, the update-when-offscreen bit and needs-forced-update from the renderer.
    void RefreshRenderer(SkinnedMeshRenderer& renderer);
    // Dirty and without record (nothing for a renderer without slot).
    void MarkDirty(SkinnedMeshRenderer& renderer);
    void SetRecordAABB(SkinnedMeshRenderer& renderer, const AABB& bounds);

    // Renderers that are visible or updated off screen, in slot order.
    void CollectRenderersToSkin(dynamic_array<SkinnedMeshRenderer*>& out) const;
    void RebuildDirtyRecords();
    bool RebuildRecord(int slot);

    int GetSlotCount() const { return static_cast<int>(m_Renderers.size()); }
    SkinnedMeshRenderer* GetRenderer(int slot) const { return m_Renderers[static_cast<size_t>(slot)]; }
    const BoneHierarchyRecord* GetRecord(int slot) const { return m_Records[static_cast<size_t>(slot)]; }
    bool IsDirty(int slot) const { return m_Dirty[static_cast<size_t>(slot)] != 0; }
    bool IsVisible(int slot) const { return m_Visible[static_cast<size_t>(slot)] != 0; }
    bool NeedsForcedUpdate(int slot) const { return m_NeedsForced[static_cast<size_t>(slot)] != 0; }
    int GetRootSystem() const { return m_RootSystem; }
    int GetOwnTransformSystem() const { return m_OwnSystem; }
    // Registers the two hierarchy systems again (after the dispatches were renewed).
    void RegisterHierarchySystems();

    // Hierarchy-change callbacks (main thread).
    void OnOwnTransformChanged(const struct TransformAccess* nodes, unsigned count);
    void OnRootChanged(const struct TransformAccess* nodes, unsigned count);

    // The bounds pass (renderer update manager, type 2).
    void BeginPass();
    // Renderers whose slot cannot be computed from a record are handed to the main thread.
    bool UpdateFromRecordInJob(SkinnedMeshRenderer& renderer, int32_t frame, AABB* nodeBounds, int32_t* nodeFrames);
    void EndPass(SkinnedMeshRenderer* const* mainThread, int mainCount, int32_t frame, AABB* nodeBounds,
                 int32_t* nodeFrames);
    // Test support: how many times the last passes updated a renderer.
    uint32_t GetPassUpdateCount(int slot) const { return m_PassUpdates[static_cast<size_t>(slot)]; }

  private:
    void InstallRecord(int slot, BoneHierarchyRecord* record);
    void RemoveRecord(int slot);
    void UnlinkFromChain(int slot);
    void SetRootInterest(int32_t key, bool interested);
    void SetOwnInterest(int slot, bool interested);
    int ChainHead(int32_t key) const;
    void RefreshForced(int slot);

    static constexpr int kRootTableSize = 1024;
    dynamic_array<SkinnedMeshRenderer*> m_Renderers{kMemRenderer};
    dynamic_array<BoneHierarchyRecord*> m_Records{kMemRenderer};
    dynamic_array<int32_t> m_NextInChain{kMemRenderer};
    dynamic_array<uint8_t> m_Dirty{kMemRenderer};
    dynamic_array<uint8_t> m_Visible{kMemRenderer};
    dynamic_array<uint8_t> m_Offscreen{kMemRenderer};
    dynamic_array<uint8_t> m_NeedsForced{kMemRenderer};
    dynamic_array<uint8_t> m_ForcedThisFrame{kMemRenderer};
    dynamic_array<uint8_t> m_Handled{kMemRenderer}; // set by the pass's jobs (atomic bytes)
    dynamic_array<uint32_t> m_PassUpdates{kMemRenderer};
    dynamic_array<int32_t> m_FreeSlots{kMemRenderer};
    int32_t m_RootTable[kRootTableSize];
    int m_OwnSystem = -1;
    int m_RootSystem = -1;
};

// Robert Jenkins' 32-bit integer hash (the root table uses its low 10 bits).
uint32_t JenkinsHash32(uint32_t a);

SkinnedMeshRendererManager* GetSkinnedMeshRendererManager();
// Tests install their own manager (and register type 2 with their own update manager).
void SetSkinnedMeshRendererManager(SkinnedMeshRendererManager* manager);
// Makes the manager renderer type 2's handler in the current renderer update manager.
void RegisterSkinnedRendererUpdates();
void CreateSkinnedMeshRendererManager();
void DestroySkinnedMeshRendererManager();
