#pragma once
// Cross-indexed user lists: an asset's list knows who uses it and can message them; every link
// is kept in both directions.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class Object;
class UserList;
struct MessageDescriptor;
struct MessageData;

class UserListNode
{
  public:
    explicit UserListNode(Object* owner = nullptr) : m_Owner(owner), m_List(nullptr), m_Index(-1) {}
    ~UserListNode() { Clear(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    // When linked: removes its entry from the target list and becomes unlinked.
    void Clear();
    bool IsLinked() const { return m_List != nullptr; }
    UserList* GetList() const { return m_List; }
    int32_t GetIndex() const { return m_Index; }
    Object* GetOwner() const { return m_Owner; }

  private:
    friend class UserList;
    Object* m_Owner;
    UserList* m_List;
    int32_t m_Index;
};

class UserList
{
  public:
    struct Entry
    {
        void* peer;    // a UserListNode when index is -1, else another UserList
        int32_t index; // position of the matching entry in the peer list, or -1
    };

    explicit UserList(Object* owner = nullptr) : m_Owner(owner) {}
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    void AddUser(UserListNode& node);
    void AddMutualUser(UserList& other);
    void RemoveAt(int32_t index);
    // Unlinks every node and removes the matching entries from peer lists, then frees the array.
    void Clear();
    // Delivers the message to every entry's peer object, last entry first; a receiver that unlinks
    // itself or others does not derail the walk.
    void SendMessage(const MessageDescriptor& message, MessageData& data);

    size_t size() const { return m_Entries.size(); }
    const Entry& operator[](size_t i) const { return m_Entries[i]; }
    Object* GetOwner() const { return m_Owner; }

  private:
    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
};
