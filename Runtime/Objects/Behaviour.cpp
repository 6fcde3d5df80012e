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

namespace
{
// A hole's function: the walk calls it rather than testing every entry for a hole.
void SkipHole(void*, void**) {}

BehaviourListEntries& EntriesOf(BehaviourListGroup& g, bool pending)
{
    return pending ? g.pending : g.main;
}
} // namespace

BehaviourListEntries::BehaviourListEntries() : calls(kMemBaseObject), members(kMemBaseObject) {}

const BehaviourListCall* BehaviourListNode::Call() const
{
    if (group == nullptr)
        return nullptr;
    return &EntriesOf(*group, pending).calls[index];
}

BehaviourListMember* BehaviourListNode::Member() const
{
    if (group == nullptr)
        return nullptr;
    return &EntriesOf(*group, pending).members[index];
}

bool BehaviourListNode::SetCall(BehaviourUpdateFunction update, void* target)
{
    if (group == nullptr)
        return false;
    // The walk makes the list's own call on the target, so that must be the owner.
    EntriesOf(*group, pending).calls[index] = BehaviourListCall{update, update != nullptr ? target : owner};
    return true;
}

bool BehaviourListNode::SetFaultReporter(BehaviourFaultFunction onFault)
{
    BehaviourListMember* m = Member();
    if (m == nullptr)
        return false;
    m->onFault = onFault;
    return true;
}

void BehaviourListNode::Unlink()
{
    if (group == nullptr)
        return;
    BehaviourListEntries& entries = EntriesOf(*group, pending);
    entries.calls[index] = BehaviourListCall{&SkipHole, nullptr};
    // The fault reporter stays: a member that left during its own call may still hand back a fault.
    entries.members[index].owner = nullptr;
    entries.members[index].node = nullptr;
    ++entries.holes;
    group = nullptr;
}

BaseBehaviourManager::BaseBehaviourManager(Method method) : m_Method(method), m_Groups(kMemBaseObject) {}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        BehaviourListGroup* g = m_Groups[i].group;
        // Members outlive the manager at shutdown: detach them so none points into a freed group.
        for (BehaviourListEntries* entries : {&g->main, &g->pending})
            for (BehaviourListMember& m : entries->members)
                if (m.node != nullptr)
                    m.node->group = nullptr;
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
    node.index = static_cast<uint32_t>(g->pending.calls.size());
    g->pending.calls.push_back(BehaviourListCall{update, node.owner});
    g->pending.members.push_back(BehaviourListMember{node.owner, nullptr, &node});
}

void BaseBehaviourManager::IntegrateLists()
{
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        BehaviourListGroup& g = *m_Groups[i].group;
        BehaviourListEntries& main = g.main;
        // Squeezing out holes moves entries, which a run under way would step over.
        if (main.holes != 0 && m_RunDepth == 0)
        {
            size_t live = 0;
            for (size_t k = 0; k < main.members.size(); ++k)
                if (main.members[k].owner != nullptr)
                {
                    main.members[k].node->index = static_cast<uint32_t>(live);
                    main.calls[live] = main.calls[k];
                    main.members[live++] = main.members[k];
                }
            main.calls.resize_uninitialized(live);
            main.members.resize_uninitialized(live);
            main.holes = 0;
        }
        BehaviourListEntries& pending = g.pending;
        if (pending.members.empty())
            continue;
        for (size_t k = 0; k < pending.members.size(); ++k)
        {
            const BehaviourListMember& m = pending.members[k];
            if (m.owner == nullptr)
                continue;
            m.node->pending = false;
            m.node->index = static_cast<uint32_t>(main.members.size());
            main.calls.push_back(pending.calls[k]);
            main.members.push_back(m);
        }
        pending.calls.resize_uninitialized(0);
        pending.members.resize_uninitialized(0);
        pending.holes = 0;
    }
}

size_t BaseBehaviourManager::GetMemberCount() const
{
    size_t n = 0;
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        const BehaviourListGroup& g = *m_Groups[i].group;
        n += g.main.members.size() - g.main.holes + g.pending.members.size() - g.pending.holes;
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
    // this run then reaches them too, as it would have in list form), leave (a hole, whose function does nothing), or
    // create a group, which shifts indices - so groups are found by order, not index. Nothing of
    // an entry is used after its call except through a fresh read of the array.
    for (size_t i = 0; i < m_Groups.size();)
    {
        const int order = m_Groups[i].order;
        const BehaviourListEntries& entries = m_Groups[i].group->main;
        for (size_t k = 0; k < entries.calls.size(); ++k)
        {
            // No software prefetch: the 16-byte entries stream well for the hardware, and a prefetch
            // ahead with its bounds check cost as many instructions as the rest of the step.
            const BehaviourListCall c = entries.calls[k];
            if (c.update == nullptr)
            {
                (static_cast<Behaviour*>(c.target)->*Call)();
                continue;
            }
            void* fault = nullptr;
            c.update(c.target, &fault);
            if (fault == nullptr)
                continue;
            // Read afresh: the call may have moved the arrays or emptied the entry.
            const BehaviourListMember& m = entries.members[k];
            if (m.onFault != nullptr)
                m.onFault(m.owner, fault);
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
