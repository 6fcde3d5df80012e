#pragma once
// A small intrusive doubly linked list. A node belongs to its owner, is in at most one list and
// unlinks itself when it dies; the list is circular with a sentinel head.
template <typename Owner> struct IntrusiveListNode
{
    IntrusiveListNode* prev = nullptr;
    IntrusiveListNode* next = nullptr;
    Owner* owner = nullptr;

    IntrusiveListNode() = default;
    explicit IntrusiveListNode(Owner* o) : owner(o) {}
    IntrusiveListNode(const IntrusiveListNode&) = delete;
    IntrusiveListNode& operator=(const IntrusiveListNode&) = delete;
    ~IntrusiveListNode() { Unlink(); }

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

// Iteration is head.next .. until &head.
template <typename Owner> struct IntrusiveList
{
    IntrusiveListNode<Owner> head;

    IntrusiveList() { head.prev = head.next = &head; }
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;
    ~IntrusiveList() { Clear(); }

    bool IsEmpty() const { return head.next == &head; }
    void PushFront(IntrusiveListNode<Owner>& node)
    {
        node.Unlink();
        node.prev = &head;
        node.next = head.next;
        head.next->prev = &node;
        head.next = &node;
    }
    void PushBack(IntrusiveListNode<Owner>& node)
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
        for (IntrusiveListNode<Owner>* n = head.next; n != &head;)
        {
            IntrusiveListNode<Owner>* next = n->next; // f may unlink n
            f(*n->owner);
            n = next;
        }
    }
};
