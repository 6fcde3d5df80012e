#pragma once
// Sorting groups: a SortingGroup component (class 210) makes every renderer below its game object
// sort as one unit among the transparent objects, at the group's position with the group's sorting
// layer and order. The manager keeps the registered (enabled, active) groups; a group's index in it
// is the index renderers carry in bits 12-31 of their sorting-group word. Once per frame
// UpdateSortingGroups refreshes the dirty groups and writes one record per root group, which the
// shared renderer scene copies for the render loops. A nested group sorts its renderers as a unit
// inside its root group. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

#include <cstdint>

class BaseRenderer;

constexpr uint32_t kNoSortingGroupIndex = 0xFFFFFu;

// A root sorting group's record as the loops read it.
struct SortingGroupRecord
{
    Vector3f position;
    Vector3f extents;
    uint32_t sortingValue;
};

// Layer value and order packed as two unsigned halves offset by 0x8000 (layer high, order low),
// so that comparing the u32 compares the layer first, then the order.
uint32_t PackSortingValue(int32_t sortingWord);

class SortingGroup : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(SortingGroup, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit SortingGroup(MemLabel label);
    ~SortingGroup() override;

    // Enabled and active: the group registers with the manager; leaving it re-resolves its renderers.
    void AddToManager() override;
    void RemoveFromManager() override;
    static const char* GetTypeString() { return "SortingGroup"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    int16_t GetSortingLayer() const { return m_SortingLayer; }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingLayer(int32_t layerValue);
    // Orders outside the 16-bit range are clamped to it.
    void SetSortingOrder(int32_t order);
    // Layer value in bits 0-15, order in bits 16-31.
    int32_t GetSortingWord() const;

    bool IsAddedToManager() const { return m_GroupIndex != kNoSortingGroupIndex; }
    uint32_t GetGroupIndex() const { return m_GroupIndex; }
    uint32_t GetParentGroupIndex() const { return m_ParentGroupIndex; }
    bool IsRootGroup() const { return m_ParentGroupIndex == kNoSortingGroupIndex; }
    SortingGroup* GetRootGroup() const { return m_RootGroup; }
    bool IsDirty() const { return m_Dirty != 0; }
    // The renderers a root group sorts (instance IDs), in their order inside the group.
    const dynamic_array<int32_t>& GetMemberRenderers() const { return m_Members; }

    // The group's own update: finds its parent and root group; a nested group has its root sort
    // again, a root group numbers the renderers below it.
    void UpdateGroup();

  private:
    friend class SortingGroupManager;
    void ReleaseMembers();

    int32_t m_SortingLayerID = 0;
    int16_t m_SortingLayer = 0;
    int16_t m_SortingOrder = 0;
    uint8_t m_Dirty = 0;
    uint32_t m_ParentGroupIndex = kNoSortingGroupIndex;
    uint32_t m_GroupIndex = kNoSortingGroupIndex;
    IntrusiveListNode<SortingGroup> m_DirtyLink{this};
    SortingGroup* m_RootGroup = this;
    dynamic_array<int32_t> m_Members{kMemRenderer};
};

class SortingGroupManager
{
  public:
    SortingGroupManager() = default;
    SortingGroupManager(const SortingGroupManager&) = delete;
    SortingGroupManager& operator=(const SortingGroupManager&) = delete;

    void AddGroup(SortingGroup& group);
    // Swap-removes the group; every remaining group is refreshed at the next update (indices moved).
    void RemoveGroup(SortingGroup& group);
    // Sets the group's dirty flag and moves it to the end of the dirty list (when its root is registered).
    void MarkDirty(SortingGroup& group);
    void Update();

    size_t GetGroupCount() const { return m_Groups.size(); }
    SortingGroup* GetGroup(uint32_t index) const { return index < m_Groups.size() ? m_Groups[index] : nullptr; }
    const dynamic_array<SortingGroupRecord>& GetGroupData() const { return m_GroupData; }

  private:
    dynamic_array<SortingGroup*> m_Groups{kMemRenderer};
    dynamic_array<SortingGroupRecord> m_GroupData{kMemRenderer};
    IntrusiveList<SortingGroup> m_DirtyGroups;
};

SortingGroupManager* GetSortingGroupManagerPtr();
void SetSortingGroupManager(SortingGroupManager* manager);

// The nearest enabled, registered sorting group on the renderer's game object or up its parents
// (a disabled or unregistered group is passed over); null when there is none.
SortingGroup* FindSortingGroup(const BaseRenderer& renderer);
// Re-resolves the renderer's group: the group found is marked dirty; without one, bits 12-31 of the
// renderer's sorting-group word become all ones.
void UpdateRendererSortingGroup(BaseRenderer& renderer);
// The per-frame update (player-loop step kStepSortingGroupUpdate); nothing without a registered group.
void UpdateSortingGroups();
// Copies the root groups' records (empty without a manager).
void CopySortingGroupData(dynamic_array<SortingGroupRecord>& destination);

void RegisterSortingGroupClass();
