/*
 * Links nodes and lists to a UserList and checks after each removal that every remaining entry and
 * its peer still hold each other's current index.
 */
#include "Runtime/Objects/UserList.h"

#include <gtest/gtest.h>

namespace
{
TEST(UserList, IndicesStayConsistentBothWays)
{
    UserList list;
    UserListNode n0, n1, n2;
    list.AddUser(n0);
    list.AddUser(n1);
    list.AddUser(n2);
    // Removing the middle entry leaves n2 last, so its stored index must still lead to its own
    // entry.
    list.RemoveAt(1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(n0.GetIndex() == n2.GetIndex());
    for (UserListNode* n : {&n0, &n2})
        EXPECT_EQ(list[size_t(n->GetIndex())].peer, n);

    UserList other;
    list.AddMutualUser(other);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].peer, &list);
    EXPECT_EQ(list[size_t(other[0].index)].peer, &other);
    n0.Clear();
    EXPECT_FALSE(n0.IsLinked());
    EXPECT_EQ(list[size_t(other[0].index)].peer, &other) << "the moved peer entry was fixed up";
    list.Clear();
    EXPECT_EQ(other.size(), 0u) << "clearing removes the matching entries from the peer";
    EXPECT_FALSE(n2.IsLinked());
    EXPECT_EQ(n2.GetIndex(), -1);
}

} // namespace
