#pragma once
// Behaviour: a component with an enabled flag and a place in the per-frame update lists. It takes
// part in the frame only while enabled and on an active game object; each subclass says what
// "entering its lists" means through AddToManager / RemoveFromManager.
//
// The three update lists (Update, FixedUpdate, LateUpdate) are contiguous arrays grouped by
// execution order, split in two parallel arrays: what a run reads for every member ({function,
// target}, 16 bytes) and what it needs only on a fault or a change of membership (owner, fault
// reporter, node). A member embeds one BehaviourListNode per list, which knows its entry, so
// joining and leaving are O(1) and running a list allocates nothing.
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Objects/GameObject.h"

#include <cstdint>

class Behaviour;
struct BehaviourListCall;
struct BehaviourListMember;
struct BehaviourListGroup;

// What a list calls for a member with a function of its own, chosen when the member joins (a member
// may change it, and its target, while it stays in the list): a plain function given the entry's
// target, so a run makes one indirect call per member and need not touch the behaviour at all. A
// function that fails hands the fault back through `fault` (left untouched otherwise) rather than
// unwinding the run.
using BehaviourUpdateFunction = void (*)(void* target, void** fault);
// Reports a fault an update function handed back. `owner` is null when the member left the list
// during the call (it may be gone).
using BehaviourFaultFunction = void (*)(Behaviour* owner, void* fault);

// A behaviour's membership of one update list: where its entry is. A node in no list has no
// group; a node unlinks itself when it dies, so a list never calls a freed object.
struct BehaviourListNode
{
    Behaviour* owner = nullptr;
    BehaviourListGroup* group = nullptr;
    uint32_t index = 0;   // of its entry in the group's main or pending array
    bool pending = false; // joined since the group's last run

    BehaviourListNode() = default;
    explicit BehaviourListNode(Behaviour* o) : owner(o) {}
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;
    ~BehaviourListNode() { Unlink(); }

    bool IsLinked() const { return group != nullptr; }
    // What the list calls for this member; null while in no list. Valid until the list changes.
    const BehaviourListCall* Call() const;
    // Sets what the list calls from now on (a running walk sees it at its next step of this entry).
    // A null `update` calls the list's own method on the owner, whatever `target` says. Returns
    // false (and changes nothing) while in no list.
    bool SetCall(BehaviourUpdateFunction update, void* target);
    // Who reports a fault `update` hands back; kept when the call changes.
    bool SetFaultReporter(BehaviourFaultFunction onFault);
    // Leaves the list at once; the entry stays as a hole (its function does nothing) until the list
    // is next compacted, so a running walk keeps its place.
    void Unlink();

  private:
    BehaviourListMember* Member() const;
};

// What a run reads for each entry, contiguous so it streams through memory.
struct BehaviourListCall
{
    // Null: the list's own method is called on `target`, which is then the owner (a virtual call,
    // made in the walk).
    BehaviourUpdateFunction update;
    // What `update` is given: the owner on joining; a script puts its managed instance here.
    void* target;
};

// The rest of an entry, at the same index. A hole has no owner.
struct BehaviourListMember
{
    Behaviour* owner;
    BehaviourFaultFunction onFault; // null: `update` never hands back a fault
    BehaviourListNode* node;
};

// The members of one execution order: the main arrays a run walks, and the pending arrays that
// members join and that are appended to the main ones at the start of the next run. `calls` and
// `members` always have the same length.
struct BehaviourListEntries
{
    BehaviourListEntries();
    dynamic_array<BehaviourListCall> calls;
    dynamic_array<BehaviourListMember> members;
    uint32_t holes = 0;
};
struct BehaviourListGroup
{
    explicit BehaviourListGroup(int executionOrder) : order(executionOrder) {}
    int order;
    BehaviourListEntries main;
    BehaviourListEntries pending;
};

class Behaviour : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(Behaviour, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Behaviour(MemLabel label) : Component(label) {}
    ~Behaviour() override;

    // Enters or leaves the lists after loading, cloning, creation or activation.
    void OnAfterLoad(uint32_t mode) override;
    // A dying behaviour leaves its lists while its subclass is still whole.
    void ReleaseBeforeDestroy() override;
    void Deactivate(int mode) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Members of the render-object list hear it after each camera's image effects.
    virtual void CallOnRenderObject() {}
    // Enter / leave this behaviour's update lists. Called only on a change of membership, with
    // the membership flag already written.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    void UpdateListMembership(bool active);
    bool IsInUpdateLists() const { return m_InUpdateLists != 0; }

    // Serialized form: Component's, then "m_Enabled" (UInt8), aligned to 4.
    static const char* GetTypeString() { return "Behaviour"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  protected:
    uint8_t m_Enabled = 1;
    uint8_t m_InUpdateLists = 0;
};

// Holds the members of one kind of update list by execution order. Members join the pending
// array of their order and are appended to its main array at the start of the next run, so a
// member added during a run is first called in the next one. A member that leaves becomes a hole,
// skipped by a run and squeezed out at the start of a later one. Runs may nest (a member's update
// may run a list again); holes are squeezed out only while no run of this list is under way.
class BaseBehaviourManager
{
  public:
    // Which Behaviour method a member without a function of its own is called with.
    enum class Method
    {
        kUpdate,
        kFixedUpdate,
        kLateUpdate
    };
    explicit BaseBehaviourManager(Method method);
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // Runs the list once (Update, FixedUpdate or LateUpdate on every member).
    void Update();

    // Appends the node to the pending array of its execution order (unlinking it first). The list
    // calls `update` with the owner for it, or the list's own method through the virtual call when
    // null.
    void AddBehaviour(BehaviourListNode& node, int executionOrder, BehaviourUpdateFunction update = nullptr);
    void IntegrateLists();
    // Number of members (main and pending); for tests and diagnostics.
    size_t GetMemberCount() const;

  private:
    struct GroupEntry
    {
        int order;
        BehaviourListGroup* group;
    };
    BehaviourListGroup* FindOrCreateGroup(int executionOrder);
    template <void (Behaviour::*Call)()> void Run();
    // Index of the first group whose order is not below `order`.
    size_t LowerBound(int order) const;

    Method m_Method;
    int m_RunDepth = 0;
    // Ascending execution order. Groups are allocated one by one and live until the manager dies,
    // so a run keeps its group while others are inserted around it.
    dynamic_array<GroupEntry> m_Groups;
};

class BehaviourManager final : public BaseBehaviourManager
{
  public:
    BehaviourManager();
};
class FixedBehaviourManager final : public BaseBehaviourManager
{
  public:
    FixedBehaviourManager();
};
class LateBehaviourManager final : public BaseBehaviourManager
{
  public:
    LateBehaviourManager();
};
// Created and destroyed with the others; nothing joins or runs it.
class UpdateManager final : public BaseBehaviourManager
{
  public:
    UpdateManager();
};

// The behaviours with an "OnRenderObject" method, in joining order: members link their own node
// at the end while in their update lists; the cameras walk it (RenderManager::InvokeOnRenderObject).
IntrusiveList<Behaviour>& GetRenderObjectBehaviours();

// The global lists, created by the Behaviour class's init callback (null before).
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
bool HasBehaviourManagers();
