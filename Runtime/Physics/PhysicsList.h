#pragma once
// A small intrusive doubly linked list: the physics manager's depth lists, interpolated bodies,
// pending collider warnings and a body's attached colliders. A node belongs to its owner, is in at
// most one list and unlinks itself when it dies.
template <typename Owner> struct PhysicsListNode
{
    PhysicsListNode* prev = nullptr;
    PhysicsListNode* next = nullptr;
    Owner* owner = nullptr;

    PhysicsListNode() = default;
    explicit PhysicsListNode(Owner* o) : owner(o) {}
    PhysicsListNode(const PhysicsListNode&) = delete;
    PhysicsListNode& operator=(const PhysicsListNode&) = delete;
    ~PhysicsListNode() { Unlink(); }

    bool IsLinked() const { return prev != nullptr; }
    void Unlink()
    {
        if (prev == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

// Circular list with a sentinel head; iteration is head.next .. until &head.
template <typename Owner> struct PhysicsList
{
    PhysicsListNode<Owner> head;

    PhysicsList() { head.prev = head.next = &head; }
    PhysicsList(const PhysicsList&) = delete;
    PhysicsList& operator=(const PhysicsList&) = delete;
    ~PhysicsList() { Clear(); }

    bool IsEmpty() const { return head.next == &head; }
    void PushFront(PhysicsListNode<Owner>& node)
    {
        node.Unlink();
        node.prev = &head;
        node.next = head.next;
        head.next->prev = &node;
        head.next = &node;
    }
    void PushBack(PhysicsListNode<Owner>& node)
    {
        node.Unlink();
        node.next = &head;
        node.prev = head.prev;
        head.prev->next = &node;
        head.prev = &node;
    }
    // Unlinks every node (nodes stay with their owners).
    void Clear()
    {
        while (!IsEmpty())
            head.next->Unlink();
    }
    template <typename F> void ForEach(F&& f)
    {
        for (PhysicsListNode<Owner>* n = head.next; n != &head;)
        {
            PhysicsListNode<Owner>* next = n->next; // f may unlink n
            f(*n->owner);
            n = next;
        }
    }
};
