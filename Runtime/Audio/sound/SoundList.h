#pragma once
// The intrusive doubly linked lists of the sound layer: the node lives in the member, new members
// go to the back, and a member unlinks itself from wherever it is.

template <typename T> class SoundListNode
{
  public:
    explicit SoundListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~SoundListNode() { RemoveFromList(); }
    SoundListNode(const SoundListNode&) = delete;
    SoundListNode& operator=(const SoundListNode&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    void RemoveFromList()
    {
        if (m_Next == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    T* GetData() const { return m_Owner; }
    SoundListNode* Next() const { return m_Next; }

  private:
    template <typename> friend class SoundList;
    SoundListNode* m_Prev = nullptr;
    SoundListNode* m_Next = nullptr;
    T* m_Owner;
};

template <typename T> class SoundList
{
  public:
    using Node = SoundListNode<T>;
    SoundList()
    {
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }
    ~SoundList() { Clear(); }
    SoundList(const SoundList&) = delete;
    SoundList& operator=(const SoundList&) = delete;

    // Unlinks the node from where it is and appends it.
    void PushBack(Node& node)
    {
        node.RemoveFromList();
        node.m_Prev = m_Root.m_Prev;
        node.m_Next = &m_Root;
        m_Root.m_Prev->m_Next = &node;
        m_Root.m_Prev = &node;
    }
    bool Empty() const { return m_Root.m_Next == &m_Root; }
    Node* First() const { return Empty() ? nullptr : m_Root.m_Next; }
    // The member after `node`, or null at the end.
    Node* After(const Node& node) const { return node.m_Next == &m_Root ? nullptr : node.m_Next; }
    void Clear()
    {
        while (!Empty())
            m_Root.m_Next->RemoveFromList();
    }
    int Size() const
    {
        int count = 0;
        for (Node* node = First(); node != nullptr; node = After(*node))
            ++count;
        return count;
    }

  private:
    Node m_Root;
};
