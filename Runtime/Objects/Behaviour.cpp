#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"

#include <algorithm>

BehaviourListRunPosition* g_BehaviourListRunPositions = nullptr;

BehaviourListNode& GetRenderObjectBehaviours()
{
    static BehaviourListNode head;
    if (head.prev == nullptr)
        head.MakeEmptyHead();
    return head;
}

namespace
{
BehaviourManager* g_BehaviourManager = nullptr;
FixedBehaviourManager* g_FixedBehaviourManager = nullptr;
LateBehaviourManager* g_LateBehaviourManager = nullptr;
UpdateManager* g_UpdateManager = nullptr;

void BehaviourClassInit()
{
    if (g_BehaviourManager != nullptr)
        return;
    g_BehaviourManager = TARVO_NEW(BehaviourManager, kMemBaseObject)();
    g_FixedBehaviourManager = TARVO_NEW(FixedBehaviourManager, kMemBaseObject)();
    g_LateBehaviourManager = TARVO_NEW(LateBehaviourManager, kMemBaseObject)();
    g_UpdateManager = TARVO_NEW(UpdateManager, kMemBaseObject)();
}

template <typename T> void DeleteBehaviourManager(T*& manager)
{
    if (manager != nullptr)
        TARVO_DELETE(manager, kMemBaseObject);
    manager = nullptr;
}

void BehaviourClassCleanup()
{
    DeleteBehaviourManager(g_BehaviourManager);
    DeleteBehaviourManager(g_FixedBehaviourManager);
    DeleteBehaviourManager(g_LateBehaviourManager);
    DeleteBehaviourManager(g_UpdateManager);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Behaviour

Behaviour::~Behaviour() = default;

void Behaviour::OnAfterLoad(uint32_t mode)
{
    Component::OnAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    UpdateListMembership(go != nullptr && go->IsActive());
}

void Behaviour::ReleaseBeforeDestroy()
{
    // Destruction paths normally deactivate first; this covers the ones that do not, so that no
    // list keeps a node of a freed object.
    if (m_InUpdateLists)
    {
        m_InUpdateLists = 0;
        RemoveFromManager();
    }
    Component::ReleaseBeforeDestroy();
}

void Behaviour::Deactivate(int)
{
    if (!m_InUpdateLists)
        return;
    m_InUpdateLists = 0;
    RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    GameObject* go = GetGameObjectPtr();
    UpdateListMembership(go != nullptr && go->IsActive());
}

void Behaviour::UpdateListMembership(bool active)
{
    const bool enabled = m_Enabled != 0;
    const bool inLists = m_InUpdateLists != 0;
    if (active && enabled && !inLists)
    {
        m_InUpdateLists = 1;
        AddToManager();
    }
    else if (inLists && (!active || !enabled))
    {
        m_InUpdateLists = 0;
        RemoveFromManager();
    }
}

template <typename TransferFunction> void Behaviour::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
        transfer.Align();
    }
}

TARVO_IMPLEMENT_TRANSFERS(Behaviour)
template void Behaviour::Transfer<BinaryStreamWriter>(BinaryStreamWriter&);
template void Behaviour::Transfer<BinaryStreamReader>(BinaryStreamReader&);
template void Behaviour::Transfer<PPtrRemapper>(PPtrRemapper&);
template void Behaviour::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void Behaviour::Transfer<SwappedBinaryStreamReader>(SwappedBinaryStreamReader&);
template void Behaviour::Transfer<VersionTolerantReader>(VersionTolerantReader&);

// ---------------------------------------------------------------------------------------------
// Update lists

BaseBehaviourManager::BaseBehaviourManager() : m_Groups(kMemBaseObject) {}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        Group* g = m_Groups[i].group;
        // Members outlive the manager at shutdown: detach them so none points into a freed head.
        for (BehaviourListNode* head : {&g->main, &g->pending})
            while (head->next != head)
                head->next->Unlink();
        TARVO_DELETE(g, kMemBaseObject);
    }
}

size_t BaseBehaviourManager::LowerBound(int order) const
{
    return static_cast<size_t>(
        std::partition_point(m_Groups.begin(), m_Groups.end(), [order](const auto& g) { return g.order < order; }) -
        m_Groups.begin());
}

BaseBehaviourManager::Group* BaseBehaviourManager::FindOrCreateGroup(int executionOrder)
{
    const size_t at = LowerBound(executionOrder);
    if (at < m_Groups.size() && m_Groups[at].order == executionOrder)
        return m_Groups[at].group;
    Group* g = TARVO_NEW(Group, kMemBaseObject)();
    g->main.MakeEmptyHead();
    g->pending.MakeEmptyHead();
    m_Groups.push_back(GroupEntry{executionOrder, g});
    for (size_t i = m_Groups.size() - 1; i > at; --i)
        m_Groups[i] = m_Groups[i - 1];
    m_Groups[at] = GroupEntry{executionOrder, g};
    return g;
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    Group* g = FindOrCreateGroup(executionOrder);
    node.Unlink();
    node.InsertBefore(g->pending);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        Group& g = *m_Groups[i].group;
        BehaviourListNode& pending = g.pending;
        if (pending.next == &pending)
            continue;
        BehaviourListNode& main = g.main;
        // Splice [pending.next .. pending.prev] after main.prev.
        BehaviourListNode* first = pending.next;
        BehaviourListNode* last = pending.prev;
        first->prev = main.prev;
        main.prev->next = first;
        last->next = &main;
        main.prev = last;
        pending.MakeEmptyHead();
    }
}

size_t BaseBehaviourManager::GetMemberCount() const
{
    size_t n = 0;
    for (size_t i = 0; i < m_Groups.size(); ++i)
        for (const BehaviourListNode* head : {&m_Groups[i].group->main, &m_Groups[i].group->pending})
            for (const BehaviourListNode* p = head->next; p != head; p = p->next)
                ++n;
    return n;
}

namespace
{
// Warms what a member's update reads first, before its turn.
inline void PrefetchBehaviourState(const Behaviour* owner)
{
    __builtin_prefetch(owner->GetGameObjectPtr());
    __builtin_prefetch(owner->GetManagedWrapper().cachedObject);
}
} // namespace

template <void (Behaviour::*Method)()> void BaseBehaviourManager::CommonUpdate()
{
    IntegrateLists();
    // The main list is walked in place. Members unlinked during the run move the run's position
    // off themselves (so one removed before its turn is skipped); members added during the run
    // join the pending list and wait for the next run. Groups are found by order, not index: a
    // group created during the run shifts indices, and one that sorts after the current group is
    // still visited.
    BehaviourListRunPosition position{nullptr, g_BehaviourListRunPositions};
    g_BehaviourListRunPositions = &position;
    for (size_t i = 0; i < m_Groups.size();)
    {
        const int order = m_Groups[i].order;
        BehaviourListNode* const head = &m_Groups[i].group->main;
        BehaviourListNode* n = head->next;
        // The walk is bound by memory, not by the calls, so it runs ahead of itself: nodes three
        // members ahead, objects two ahead, and the places a member reads first (its game object,
        // its managed wrapper) one ahead. Only members linked right now are read (a linked member
        // is alive); prefetches never fault.
        BehaviourListNode* ahead = n;
        for (int k = 0; k < 3 && ahead != head; ++k)
        {
            __builtin_prefetch(ahead->owner);
            ahead = ahead->next;
            __builtin_prefetch(ahead);
        }
        while (n != head)
        {
            BehaviourListNode* const next = n->next;
            position.next = next;
            if (next != head)
            {
                PrefetchBehaviourState(next->owner);
                BehaviourListNode* const second = next->next;
                if (second != head)
                {
                    __builtin_prefetch(second->owner);
                    __builtin_prefetch(second->next);
                }
            }
            (n->owner->*Method)();
            n = position.next;
        }
        i = (order == INT32_MAX) ? m_Groups.size() : LowerBound(order + 1);
    }
    g_BehaviourListRunPositions = position.outer;
}

void BehaviourManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

void FixedBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::LateUpdate>();
}

void UpdateManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

BehaviourManager& GetBehaviourManager()
{
    return *g_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *g_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *g_LateBehaviourManager;
}

bool HasBehaviourManagers()
{
    return g_BehaviourManager != nullptr;
}

void RegisterClass_Behaviour()
{
    RegisterNativeClass({&TypeContainer<Behaviour>::rtti, TypeOf<Component>(), "Behaviour", "", 8, sizeof(Behaviour),
                         nullptr, true, false, &BehaviourClassInit, nullptr, &BehaviourClassCleanup});
}
