#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"

#include <algorithm>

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

BehaviourListEntry* BehaviourListNode::Entry() const
{
    if (group == nullptr)
        return nullptr;
    return pending ? &group->pending[index] : &group->main[index];
}

void BehaviourListNode::Unlink()
{
    if (group == nullptr)
        return;
    BehaviourListEntry& e = *Entry();
    e.owner = nullptr;
    e.node = nullptr;
    ++(pending ? group->pendingHoles : group->mainHoles);
    group = nullptr;
}

BehaviourListGroup::BehaviourListGroup(int executionOrder)
    : order(executionOrder), main(kMemBaseObject), pending(kMemBaseObject)
{
}

BaseBehaviourManager::BaseBehaviourManager(Method method) : m_Method(method), m_Groups(kMemBaseObject) {}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        BehaviourListGroup* g = m_Groups[i].group;
        // Members outlive the manager at shutdown: detach them so none points into a freed group.
        for (dynamic_array<BehaviourListEntry>* entries : {&g->main, &g->pending})
            for (BehaviourListEntry& e : *entries)
                if (e.node != nullptr)
                    e.node->group = nullptr;
        TARVO_DELETE(g, kMemBaseObject);
    }
}

size_t BaseBehaviourManager::LowerBound(int order) const
{
    return static_cast<size_t>(
        std::partition_point(m_Groups.begin(), m_Groups.end(), [order](const auto& g) { return g.order < order; }) -
        m_Groups.begin());
}

BehaviourListGroup* BaseBehaviourManager::FindOrCreateGroup(int executionOrder)
{
    const size_t at = LowerBound(executionOrder);
    if (at < m_Groups.size() && m_Groups[at].order == executionOrder)
        return m_Groups[at].group;
    BehaviourListGroup* g = TARVO_NEW(BehaviourListGroup, kMemBaseObject)(executionOrder);
    m_Groups.insert(m_Groups.begin() + at, GroupEntry{executionOrder, g});
    return g;
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder, BehaviourUpdateFunction update)
{
    BehaviourListGroup* g = FindOrCreateGroup(executionOrder);
    node.Unlink();
    node.group = g;
    node.pending = true;
    node.index = static_cast<uint32_t>(g->pending.size());
    g->pending.push_back(BehaviourListEntry{node.owner, update, node.owner, nullptr, &node});
}

void BaseBehaviourManager::IntegrateLists()
{
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        BehaviourListGroup& g = *m_Groups[i].group;
        // Squeezing out holes moves entries, which a run under way would step over.
        if (g.mainHoles != 0 && m_RunDepth == 0)
        {
            size_t live = 0;
            for (const BehaviourListEntry& e : g.main)
                if (e.owner != nullptr)
                {
                    e.node->index = static_cast<uint32_t>(live);
                    g.main[live++] = e;
                }
            g.main.resize_uninitialized(live);
            g.mainHoles = 0;
        }
        if (g.pending.empty())
            continue;
        for (const BehaviourListEntry& e : g.pending)
            if (e.owner != nullptr)
            {
                e.node->pending = false;
                e.node->index = static_cast<uint32_t>(g.main.size());
                g.main.push_back(e);
            }
        g.pending.resize_uninitialized(0);
        g.pendingHoles = 0;
    }
}

size_t BaseBehaviourManager::GetMemberCount() const
{
    size_t n = 0;
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        const BehaviourListGroup& g = *m_Groups[i].group;
        n += g.main.size() - g.mainHoles + g.pending.size() - g.pendingHoles;
    }
    return n;
}

namespace
{
struct RunDepthScope
{
    explicit RunDepthScope(int& d) : depth(d) { ++depth; }
    ~RunDepthScope() { --depth; }
    int& depth;
};
} // namespace

void BaseBehaviourManager::Update()
{
    switch (m_Method)
    {
    case Method::kUpdate:
        Run<&Behaviour::Update>();
        break;
    case Method::kFixedUpdate:
        Run<&Behaviour::FixedUpdate>();
        break;
    case Method::kLateUpdate:
        Run<&Behaviour::LateUpdate>();
        break;
    }
}

template <void (Behaviour::*Call)()> void BaseBehaviourManager::Run()
{
    IntegrateLists();
    RunDepthScope running(m_RunDepth);
    // Entries are read afresh each step: an update may add members (a nested run appends them, and
    // this run then reaches them too, as it would have in list form), leave (a hole, skipped), or
    // create a group, which shifts indices - so groups are found by order, not index. Nothing of
    // an entry is used after its call except through a fresh read of the array.
    for (size_t i = 0; i < m_Groups.size();)
    {
        const int order = m_Groups[i].order;
        const dynamic_array<BehaviourListEntry>& entries = m_Groups[i].group->main;
        for (size_t k = 0; k < entries.size(); ++k)
        {
            // Memory, not the calls, bounds the walk: warm what the member four entries ahead
            // is called on (prefetches never fault, so holes need no test).
            if (k + 4 < entries.size())
                __builtin_prefetch(entries[k + 4].target);
            const BehaviourListEntry& e = entries[k];
            Behaviour* const owner = e.owner;
            if (owner == nullptr)
                continue;
            const BehaviourUpdateFunction update = e.update;
            if (update == nullptr)
            {
                (owner->*Call)();
                continue;
            }
            const BehaviourFaultFunction onFault = e.onFault;
            void* fault = nullptr;
            update(e.target, &fault);
            if (fault != nullptr && onFault != nullptr)
                onFault(entries[k].owner, fault);
        }
        i = (order == INT32_MAX) ? m_Groups.size() : LowerBound(order + 1);
    }
}

BehaviourManager::BehaviourManager() : BaseBehaviourManager(Method::kUpdate) {}
FixedBehaviourManager::FixedBehaviourManager() : BaseBehaviourManager(Method::kFixedUpdate) {}
LateBehaviourManager::LateBehaviourManager() : BaseBehaviourManager(Method::kLateUpdate) {}
UpdateManager::UpdateManager() : BaseBehaviourManager(Method::kUpdate) {}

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

IntrusiveList<Behaviour>& GetRenderObjectBehaviours()
{
    static IntrusiveList<Behaviour> list;
    return list;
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
