#pragma once
// Behaviour: a component with an enabled flag and a place in the per-frame update lists. It takes
// part in the frame only while enabled and on an active game object; each subclass says what
// "entering its lists" means through AddToManager / RemoveFromManager.
//
// The three update lists (Update, FixedUpdate, LateUpdate) are intrusive: a member embeds one
// BehaviourListNode per list, grouped by execution order, and running a list allocates nothing.
#include "Runtime/Objects/GameObject.h"

#include <cstdint>

class Behaviour;
struct BehaviourListNode;

// The position of a running list: the node to be called next. A node that unlinks itself moves
// every running position off itself first, so a run never follows a stale link. Runs nest (a
// callback may run another list), hence a chain.
struct BehaviourListRunPosition
{
    BehaviourListNode* next;
    BehaviourListRunPosition* outer;
};
extern BehaviourListRunPosition* g_BehaviourListRunPositions;

// One element of an update list (or a list head, with no owner). A node in no list has null
// links; a node unlinks itself when it dies, so a list never points into freed memory.
struct BehaviourListNode
{
    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner = nullptr;

    BehaviourListNode() = default;
    explicit BehaviourListNode(Behaviour* o) : owner(o) {}
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;
    ~BehaviourListNode() { Unlink(); }

    bool IsLinked() const { return prev != nullptr; }
    void Unlink()
    {
        if (prev == nullptr)
            return;
        for (BehaviourListRunPosition* p = g_BehaviourListRunPositions; p != nullptr; p = p->outer)
            if (p->next == this)
                p->next = next;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
    // Links this node in front of `head` (at the end of the circular list).
    void InsertBefore(BehaviourListNode& head)
    {
        next = &head;
        prev = head.prev;
        head.prev->next = this;
        head.prev = this;
    }
    void MakeEmptyHead() { prev = next = this; }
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

// Holds the members of one kind of update list by execution order. Each execution order has a
// main list and a pending list: members join the pending list and are spliced into the main list
// at the start of the next run, so a member added during a run is first called in the next one.
// Members leave by unlinking their node, from whichever list holds it.
class BaseBehaviourManager
{
  public:
    BaseBehaviourManager();
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // Runs the list once (Update, FixedUpdate or LateUpdate on every member).
    virtual void Update() = 0;

    // Appends the node to the pending list of its execution order (unlinking it first).
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    void IntegrateLists();
    // Number of members (main and pending lists); for tests and diagnostics.
    size_t GetMemberCount() const;

  protected:
    template <void (Behaviour::*Method)()> void CommonUpdate();

  private:
    struct Group
    {
        BehaviourListNode main;
        BehaviourListNode pending;
    };
    struct GroupEntry
    {
        int order;
        Group* group;
    };
    Group* FindOrCreateGroup(int executionOrder);
    // Index of the first group whose order is not below `order`.
    size_t LowerBound(int order) const;

    // Ascending execution order. Groups are allocated one by one and live until the manager dies,
    // so a run keeps its group while others are inserted around it.
    dynamic_array<GroupEntry> m_Groups;
};

class BehaviourManager final : public BaseBehaviourManager
{
  public:
    void Update() override;
};
class FixedBehaviourManager final : public BaseBehaviourManager
{
  public:
    void Update() override;
};
class LateBehaviourManager final : public BaseBehaviourManager
{
  public:
    void Update() override;
};
// Created and destroyed with the others; nothing joins or runs it.
class UpdateManager final : public BaseBehaviourManager
{
  public:
    void Update() override;
};

// The head of the behaviours with an "OnRenderObject" method, in joining order: members link
// their own node while in their lists; the cameras walk it (RenderManager::InvokeOnRenderObject).
BehaviourListNode& GetRenderObjectBehaviours();

// The global lists, created by the Behaviour class's init callback (null before).
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
bool HasBehaviourManagers();
