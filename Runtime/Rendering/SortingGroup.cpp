/*
 * Makes the renderers below a sorting group sort together as one unit. Groups register with a
 * manager, which keeps them in a dense array and queues changed ones on a dirty list; a
 * player-loop step empties that list through UpdateGroup. A nested group only passes the work to
 * its outermost registered group, the root, which sorts the renderers below it and writes group
 * index and rank into each one's sortingGroupWord. The index also selects the root's position and
 * key in the data that CopySortingGroupData hands out, so words and array have to be brought up to
 * date together.
 */
#include "Runtime/Rendering/SortingGroup.h"

#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/Renderer.h"

#include <algorithm>
#include <limits>

namespace
{
SortingGroupManager* g_SortingGroupManager = nullptr;

void CreateSortingGroupManager(void*)
{
    // A manager that was already set is kept; the loop step is installed either way.
    if (g_SortingGroupManager == nullptr)
        g_SortingGroupManager = TARVO_NEW(SortingGroupManager, kMemRenderer)();
    GetPlayerLoopStepTable().steps[kStepSortingGroupUpdate] = &UpdateSortingGroups;
}

void DestroySortingGroupManager(void*)
{
    // The step is taken out before the manager goes, and only if it is still this one.
    if (GetPlayerLoopStepTable().steps[kStepSortingGroupUpdate] == &UpdateSortingGroups)
        GetPlayerLoopStepTable().steps[kStepSortingGroupUpdate] = nullptr;
    TARVO_DELETE(g_SortingGroupManager, kMemRenderer);
    g_SortingGroupManager = nullptr;
}

const StaticInitRegistrar s_SortingGroupManagerInit(&CreateSortingGroupManager, &DestroySortingGroupManager);

bool IsRegistered(const SortingGroup& group)
{
    const SortingGroupManager* manager = g_SortingGroupManager;
    // Comparing the slot with the group itself also turns down an index that was given out by a
    // different manager.
    return group.GetEnabled() && manager != nullptr && manager->GetGroup(group.GetGroupIndex()) == &group;
}

// The first registered group on `go` or up its parents, passing over disabled and unregistered ones.
SortingGroup* FindRegisteredGroupFrom(GameObject* go)
{
    // Each round continues above the group that was turned down. For a renderer below a disabled
    // group B inside an enabled group A, the first round finds B and the second returns A.
    while (go != nullptr)
    {
        auto* group = static_cast<SortingGroup*>(GetComponentInParents(*go, TypeOf<SortingGroup>()));
        if (group == nullptr)
            return nullptr;
        if (IsRegistered(*group))
            return group;
        const Transform* transform = group->GetGameObjectPtr()->QueryTransform();
        const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        go = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

// Starting a search here, one level up, keeps a group from finding itself as its own parent.
GameObject* ParentObject(const Component& component)
{
    const Transform* transform = component.GetGameObjectPtr()->QueryTransform();
    const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

void SetRendererGroupIndex(Renderer& renderer, uint32_t groupIndex, uint32_t rank)
{
    TransformInfo& info = renderer.GetTransformInfo();
    // The index takes the upper 20 bits and the rank the lower 12: index 3 with rank 5 gives
    // 12293. Ranks past 4095 are clamped, since they would otherwise spill into the index; those
    // renderers all share the last rank.
    info.sortingGroupWord = (groupIndex << 12) | std::min(rank, 0xFFFu);
}

struct GroupMember
{
    Renderer* renderer;
    uint32_t unitValue; // the nested group's packed value, or the renderer's own inside the root
    uint32_t ownValue;
    uint32_t walkOrder;
};

// Depth first, in child order; iterative (hierarchies can be deeper than the stack allows).
void CollectRenderers(Transform& top, dynamic_array<Renderer*>& out)
{
    dynamic_array<Transform*> pending(kMemTempAlloc);
    pending.push_back(&top);
    while (!pending.empty())
    {
        Transform& transform = *pending.back();
        pending.pop_back();
        if (GameObject* go = transform.GetGameObjectPtr())
            for (size_t i = 0; i < go->GetComponentCount(); ++i)
                if (Component& component = go->GetComponentAtIndex(i); component.IsDerivedFrom<Renderer>())
                    out.push_back(static_cast<Renderer*>(&component));
        // Children are pushed last to first so that the first child is popped next and its whole
        // subtree comes before its siblings. This order later decides ties in the sort.
        for (size_t i = transform.GetChildrenCount(); i-- > 0;)
            pending.push_back(&transform.GetChild(i));
    }
}
} // namespace

// Turns a sorting word (layer in the low half, order in the high half, both signed) into a key
// that compares correctly as unsigned, with the layer deciding before the order. Adding 0x8000
// moves negative values below positive ones: layer 1 with order -2 is the word 0xFFFE0001 and
// becomes 0x80017FFE.
uint32_t PackSortingValue(int32_t sortingWord)
{
    const uint32_t layer = (static_cast<uint32_t>(sortingWord) + 0x8000u) & 0xFFFFu;
    const int32_t order = static_cast<int16_t>(static_cast<uint32_t>(sortingWord) >> 16);
    return (layer << 16) | static_cast<uint32_t>(order + 0x8000);
}

SortingGroupManager* GetSortingGroupManagerPtr()
{
    return g_SortingGroupManager;
}

void SetSortingGroupManager(SortingGroupManager* manager)
{
    // Only the pointer changes hands: the previous manager isn't deleted here, and
    // DestroySortingGroupManager deletes whichever one is set when it runs.
    g_SortingGroupManager = manager;
}

// ---- The component ----

SortingGroup::SortingGroup(MemLabel label) : Behaviour(label) {}

SortingGroup::~SortingGroup() = default;

template <typename TransferFunction> void SortingGroup::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
    transfer.Transfer(m_SortingLayer, "m_SortingLayer");
    transfer.Transfer(m_SortingOrder, "m_SortingOrder");
    transfer.Align();
}

TARVO_IMPLEMENT_TRANSFERS(SortingGroup)

int32_t SortingGroup::GetSortingWord() const
{
    // Going through uint16_t stops a negative layer from sign-extending into the order's half:
    // layer -1 with order 2 gives 0x0002FFFF.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(m_SortingLayer)) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(m_SortingOrder)) << 16));
}

void SortingGroup::SetSortingLayer(int32_t layerValue)
{
    // Clamped rather than cut off, so 40000 becomes 32767 and not a negative layer.
    m_SortingLayer = static_cast<int16_t>(
        std::clamp<int32_t>(layerValue, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
    // A group that isn't added yet needs no mark, because AddGroup marks it.
    if (IsAddedToManager() && g_SortingGroupManager != nullptr)
        g_SortingGroupManager->MarkDirty(*this);
}

void SortingGroup::SetSortingOrder(int32_t order)
{
    m_SortingOrder = static_cast<int16_t>(
        std::clamp<int32_t>(order, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
    if (IsAddedToManager() && g_SortingGroupManager != nullptr)
        g_SortingGroupManager->MarkDirty(*this);
}

void SortingGroup::AddToManager()
{
    if (g_SortingGroupManager != nullptr)
        g_SortingGroupManager->AddGroup(*this);
}

void SortingGroup::RemoveFromManager()
{
    if (g_SortingGroupManager != nullptr)
        g_SortingGroupManager->RemoveGroup(*this);
}

// The group's renderers are found again: the next group out, or none.
void SortingGroup::ReleaseMembers()
{
    dynamic_array<int32_t> members(kMemRenderer);
    // Takes the list away from the group before walking it, leaving the group without members.
    members.swap(m_Members);
    for (int32_t id : members)
    {
        // Members are kept as instance IDs, so a renderer destroyed since the last update is just
        // not found and skipped.
        Object* object = InstanceIDToObjectNoLoad(id);
        if (object == nullptr || !object->IsDerivedFrom<Renderer>())
            continue;
        auto& renderer = static_cast<Renderer&>(*object);
        // The old index must not survive, as the slot may soon belong to another group. If a
        // further group holds the renderer, the call below marks it dirty and the next update
        // assigns a new word.
        renderer.GetTransformInfo().sortingGroupWord = kNoSortingGroupWord;
        if (renderer.GetGameObjectPtr() != nullptr)
            UpdateRendererSortingGroup(renderer);
    }
}

void SortingGroup::UpdateGroup()
{
    // Leaving the list comes before every early return: the manager's loop runs until the list is
    // empty and would otherwise meet this group forever.
    m_Dirty = 0;
    m_DirtyLink.Unlink();
    if (!IsRegistered(*this))
        return;
    SortingGroup* parent = FindRegisteredGroupFrom(ParentObject(*this));
    m_ParentGroupIndex = parent != nullptr ? parent->GetGroupIndex() : kNoSortingGroupIndex;
    SortingGroup* root = this;
    // Climbs through the registered groups to the outermost one. With A above B above C, C gets
    // parent B and root A.
    for (SortingGroup* above = parent; above != nullptr; above = FindRegisteredGroupFrom(ParentObject(*above)))
        root = above;
    m_RootGroup = root;
    if (root != this)
    {
        m_Members.clear(); // a group that became nested hands its renderers to the root
        // The renderers keep their old words until the root's own update overwrites them, which
        // happens in the same manager pass because the root is now queued.
        g_SortingGroupManager->MarkDirty(*root);
        return;
    }
    Transform* transform = GetGameObjectPtr()->QueryTransform();
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    if (transform != nullptr)
        CollectRenderers(*transform, renderers);
    dynamic_array<GroupMember> members(kMemTempAlloc);
    members.reserve(renderers.size());
    for (Renderer* renderer : renderers)
    {
        SortingGroup* group = FindSortingGroup(*renderer);
        if (group == nullptr)
            continue;
        // The unit a renderer sorts with: the outermost group below the root that holds it.
        SortingGroup* unit = group;
        // Climbs until the next group up is this root. For root A, then B, then C, a renderer in C
        // ends with unit B; one directly in A ends with unit A and sorts by its own key.
        for (SortingGroup* above = group; above != nullptr && above != this;)
        {
            unit = above;
            above = FindRegisteredGroupFrom(ParentObject(*above));
        }
        // This key is compared directly with PackSortingValue results, so it must order the same
        // way.
        const uint32_t own = renderer->GetTransformInfo().sortingKey;
        members.push_back({renderer, unit == this ? own : PackSortingValue(unit->GetSortingWord()), own,
                           static_cast<uint32_t>(members.size())});
    }
    // Renderers in nested groups first compare by their unit's value, then by their own key. Equal
    // pairs keep the order of the hierarchy walk, which is why the sort must be stable.
    std::stable_sort(members.begin(), members.end(),
                     [](const GroupMember& a, const GroupMember& b)
                     { return a.unitValue != b.unitValue ? a.unitValue < b.unitValue : a.ownValue < b.ownValue; });
    // Clears the previous members first, so a renderer that has left the group loses its index.
    // Doing this after the loop below would wipe the words just assigned.
    for (int32_t id : m_Members)
        if (Object* object = InstanceIDToObjectNoLoad(id); object != nullptr && object->IsDerivedFrom<Renderer>())
            static_cast<Renderer*>(object)->GetTransformInfo().sortingGroupWord = kNoSortingGroupWord;
    m_Members.clear();
    for (size_t i = 0; i < members.size(); ++i)
    {
        SetRendererGroupIndex(*members[i].renderer, m_GroupIndex, static_cast<uint32_t>(i));
        m_Members.push_back(members[i].renderer->GetInstanceID());
    }
}

// ---- The manager ----

void SortingGroupManager::AddGroup(SortingGroup& group)
{
    // Adding a registered group again does nothing.
    if (group.m_GroupIndex != kNoSortingGroupIndex)
        return;
    if (m_Groups.size() >= kNoSortingGroupIndex)
        return; // the 20-bit index is full: the group stays unregistered
    // The index is the position in m_Groups, an equality that RemoveGroup restores when it moves
    // an entry.
    group.m_GroupIndex = static_cast<uint32_t>(m_Groups.size());
    m_Groups.push_back(&group);
    // Groups above or below the new one may change root.
    for (SortingGroup* g : m_Groups)
        MarkDirty(*g);
}

void SortingGroupManager::RemoveGroup(SortingGroup& group)
{
    const uint32_t index = group.m_GroupIndex;
    // Covers unregistered groups, whose index lies past the end, and groups that belong to another
    // manager.
    if (index >= m_Groups.size() || m_Groups[index] != &group)
        return;
    // The last group fills the gap: removing A from A, B, C leaves C, B, with C now at index 0. If
    // the removed group is itself the last, the next line writes its own index, so the reset has
    // to come afterwards.
    m_Groups[index] = m_Groups.back();
    m_Groups[index]->m_GroupIndex = index;
    m_Groups.pop_back();
    group.m_GroupIndex = kNoSortingGroupIndex;
    group.m_ParentGroupIndex = kNoSortingGroupIndex;
    group.m_RootGroup = &group;
    group.m_Dirty = 0;
    group.m_DirtyLink.Unlink();
    // Renderers of the moved group still carry its old index, and roots may have changed, so every
    // group is queued. Pointers to the removed group are replaced first, because MarkDirty doesn't
    // queue a group whose root is unregistered.
    for (SortingGroup* g : m_Groups)
    {
        if (g->m_RootGroup == &group)
            g->m_RootGroup = g;
        MarkDirty(*g);
    }
    // Comes last because the search for each renderer's next group must already pass over this
    // one.
    group.ReleaseMembers();
}

void SortingGroupManager::MarkDirty(SortingGroup& group)
{
    group.m_Dirty = 1;
    // A group without a known root counts as its own. If the root isn't registered, only the flag
    // is set and nothing is queued.
    const SortingGroup* root = group.m_RootGroup != nullptr ? group.m_RootGroup : &group;
    if (root->m_GroupIndex != kNoSortingGroupIndex)
        m_DirtyGroups.PushBack(group.m_DirtyLink);
}

void SortingGroupManager::Update()
{
    if (m_Groups.empty())
        return;
    // Each group's update takes it off the list; a nested group puts its root at the end.
    while (!m_DirtyGroups.IsEmpty())
        m_DirtyGroups.head.next->owner->UpdateGroup();
    // Entries that existed before are kept and only added ones get defaults: growing from 3 to 5
    // fills 3 and 4. When the array shrinks, the minimum keeps the start of the fill from passing
    // the end.
    const size_t known = std::min(m_GroupData.size(), m_Groups.size());
    m_GroupData.resize_uninitialized(m_Groups.size());
    std::fill(m_GroupData.begin() + known, m_GroupData.end(),
              SortingGroupRecord{Vector3f(0, 0, 0), Vector3f(1, 1, 1), kDefaultSortingKey});
    // Runs over all groups, dirty or not, so a root that merely moved gets its new position
    // without being marked. Nested groups are skipped, as their renderers carry the root's index.
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        SortingGroup& group = *m_Groups[i];
        if (!group.IsRootGroup())
            continue;
        Transform* transform = group.GetGameObjectPtr()->QueryTransform();
        m_GroupData[i] = {transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0), Vector3f(1, 1, 1),
                          PackSortingValue(group.GetSortingWord())};
    }
}

// ---- Renderers ----

SortingGroup* FindSortingGroup(const BaseRenderer& renderer)
{
    // A BaseRenderer that isn't a Renderer component has no game object to search from, so it
    // belongs to no group.
    const auto* component = dynamic_cast<const Renderer*>(&renderer);
    if (component == nullptr || g_SortingGroupManager == nullptr || g_SortingGroupManager->GetGroupCount() == 0)
        return nullptr;
    return FindRegisteredGroupFrom(component->GetGameObjectPtr());
}

void UpdateRendererSortingGroup(BaseRenderer& renderer)
{
    if (SortingGroup* group = FindSortingGroup(renderer))
    {
        // Nothing is assigned yet; the word changes when the next Update reaches the group or, for
        // a nested one, its root.
        g_SortingGroupManager->MarkDirty(*group);
        return;
    }
    TransformInfo& info = renderer.GetTransformInfo();
    // Fills the index field, which marks the renderer as ungrouped, and leaves the rank bits as
    // they are.
    info.sortingGroupWord |= kSortingGroupIndexField;
}

void UpdateSortingGroups()
{
    if (g_SortingGroupManager != nullptr)
        g_SortingGroupManager->Update();
}

void CopySortingGroupData(dynamic_array<SortingGroupRecord>& destination)
{
    // Cleared first, so without a manager the caller gets an empty array and not its earlier
    // contents.
    destination.clear();
    if (g_SortingGroupManager == nullptr)
        return;
    const dynamic_array<SortingGroupRecord>& data = g_SortingGroupManager->GetGroupData();
    destination.assign(data.begin(), data.end());
}

void RegisterSortingGroupClass()
{
    RegisterNativeClass({&TypeContainer<SortingGroup>::rtti, TypeOf<Behaviour>(), "SortingGroup", "", 210,
                         sizeof(SortingGroup), &ProduceObjectOfClass<SortingGroup>, false, true, nullptr, nullptr,
                         nullptr});
}
