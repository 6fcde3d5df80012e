/*
 * Checks three small services one by one: input events that copy their command name, user lists
 * whose entries point at each other, and a property table keyed by the CRC of a name. They share
 * no state except the float behind the property callbacks.
 */
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Objects/GenericPropertyBinding.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/Objects/UserList.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// ---- input event, user lists, property bindings ---------------------------------------------------
TEST(InputEvent, CopiesOwnTheirCommandName)
{
    InputEvent a(3);
    EXPECT_EQ(a.type, 11);
    EXPECT_EQ(a.displayIndex, 3);
    EXPECT_STREQ(a.GetCommandName(), "");
    a.SetCommandName("Copy");
    a.keyCode = 99;
    InputEvent b(a);
    EXPECT_NE(a.commandName, b.commandName);
    EXPECT_STREQ(b.GetCommandName(), "Copy");
    EXPECT_EQ(b.keyCode, 99);
    InputEvent c(0);
    c.SetCommandName("Paste");
    c = a;
    EXPECT_STREQ(c.GetCommandName(), "Copy");
    // Self-assignment must not release the name before it has been copied.
    c = c;
    EXPECT_STREQ(c.GetCommandName(), "Copy");
}

TEST(UserList, IndicesStayConsistentBothWays)
{
    UserList list;
    UserListNode n0, n1, n2;
    list.AddUser(n0);
    list.AddUser(n1);
    list.AddUser(n2);
    list.RemoveAt(1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(n0.GetIndex() == n2.GetIndex());
    // After the middle entry is gone, each remaining node's index must still lead to the entry
    // that points back at it.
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

// Backs the property under test. The callbacks ignore their object, so the test can pass null.
float s_Value = 0;
float GetValue(Object*)
{
    return s_Value;
}
void SetValue(Object*, float v)
{
    s_Value = v;
}

TEST(GenericPropertyBinding, CrcKeyedPropertiesAndTheSeventeenthRefusal)
{
    GenericPropertyBinding b;
    int valueType = 0;
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(b.RegisterProperty(("p" + std::to_string(i)).c_str(), &valueType, &GetValue, &SetValue));
    // The table holds sixteen properties, p0 to p15, and refuses the next one without changing its
    // count.
    EXPECT_FALSE(b.RegisterProperty("p16", &valueType, &GetValue, &SetValue));
    EXPECT_EQ(b.GetPropertyCount(), 16);

    uint32_t attribute = 0;
    ASSERT_TRUE(b.GenerateBinding("p3", false, attribute));
    EXPECT_EQ(attribute, ComputeCRC32("p3", 2));
    EXPECT_FALSE(b.GenerateBinding("P3", false, attribute)) << "case matters: the CRC differs";
    EXPECT_FALSE(b.GenerateBinding("p3", true, attribute));
    int index = -1;
    EXPECT_EQ(b.GetValueType(attribute, false, index), &valueType);
    // The index is the order of registration, so p3 is found at 3.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(b.GetValueType(attribute, true, index), nullptr);
    b.SetFloatValue(nullptr, 3, 2.5f);
    EXPECT_EQ(b.GetFloatValue(nullptr, 3), 2.5f);
}
} // namespace
