/*
 * Links users to lists with an index stored on each side, so either end can cut a link without
 * searching. Adding appends to the arrays, and removal fills the hole with the last entry and
 * corrects the index its peer holds. Entry order is therefore not stable, and an index may change
 * whenever another entry is removed.
 */
#include "Runtime/Objects/UserList.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

void UserListNode::Clear()
{
    if (m_List == nullptr)
        return;
    UserList* list = m_List;
    int32_t index = m_Index;
    m_List = nullptr;
    m_Index = -1;
    list->RemoveAt(index);
}

void UserList::AddUser(UserListNode& node)
{
    // A node is in at most one list, so adding it again moves it.
    node.Clear();
    m_Entries.push_back(Entry{&node, -1});
    node.m_List = this;
    node.m_Index = int32_t(m_Entries.size() - 1);
}

void UserList::AddMutualUser(UserList& other)
{
    int32_t myCount = int32_t(m_Entries.size());
    int32_t otherCount = int32_t(other.m_Entries.size());
    m_Entries.push_back(Entry{&other, otherCount});
    other.m_Entries.push_back(Entry{this, myCount});
}

// Drops only this side's entry; the caller handles the removed peer. Removing index 1 of 4 moves
// entry 3 into slot 1 and sets its peer's stored index to 1.
void UserList::RemoveAt(int32_t index)
{
    int32_t last = int32_t(m_Entries.size()) - 1;
    if (index < 0 || index > last)
        return;
    if (index != last)
    {
        Entry moved = m_Entries[size_t(last)];
        m_Entries[size_t(index)] = moved;
        if (moved.index == -1)
            static_cast<UserListNode*>(moved.peer)->m_Index = index;
        else
            static_cast<UserList*>(moved.peer)->m_Entries[size_t(moved.index)].index = index;
    }
    m_Entries.resize_uninitialized(size_t(last));
}

void UserList::Clear()
{
    while (!m_Entries.empty())
    {
        size_t i = m_Entries.size() - 1;
        // Working from the end means no remaining entry has to move.
        Entry e = m_Entries[i];
        if (e.index == -1)
        {
            auto* node = static_cast<UserListNode*>(e.peer);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
            static_cast<UserList*>(e.peer)->RemoveAt(e.index);
        m_Entries.resize_uninitialized(i);
    }
    m_Entries.clear_dealloc();
}

void UserList::SendMessage(const MessageDescriptor& message, MessageData& data)
{
    MessageHandler& handler = GetMessageHandler();
    for (size_t i = m_Entries.size(); i-- > 0;)
    {
        if (i >= m_Entries.size())
        {
            // A receiver shrank the list: continue from its new end.
            if (m_Entries.empty())
                break;
            i = m_Entries.size() - 1;
        }
        const Entry& e = m_Entries[i];
        Object* target =
            e.index == -1 ? static_cast<UserListNode*>(e.peer)->GetOwner() : static_cast<UserList*>(e.peer)->GetOwner();
        if (target != nullptr)
            handler.SendMessageTo(target, target->GetRuntimeTypeIndex(), message, data);
    }
}
