// The list modification nodes: adding, removing and emptying, inserting and removing by index (the
// index clamped, insertions reversed, the largest index appending), each handing back a new array
// while a second variable keeps the old one, and the failures of null lists and targets.
#include "Game/VisualScripting/Nodes/ListModificationNodes.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/Nodes/ListNodeSupport.h"

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace GameTest
{
namespace
{
using Ints = std::vector<int32_t>;
using IntList = qv::Ref<qv::Array<int32_t>>;
constexpr int32_t a = 1, b = 2, c = 3, d = 4, p = 5, q = 6, x = 7, y = 8, z = 9;

class ListModificationNodesTest : public GameFixture
{
};

TEST_F(ListModificationNodesTest, AddRemoveAndEmptyHandBackANewArray)
{
    using Node = Game::ModifyListIntNode;
    const struct
    {
        void (Node::*socket)(IntList, IntList&, int32_t&);
        std::initializer_list<int32_t> target, list;
        Ints expected;
    } cases[] = {
        {&Node::AddToList, {x}, {x}, {x, x}},
        {&Node::AddToList, {y, x}, {}, {y, x}},
        {&Node::RemoveFromList, {x}, {x, y, x}, {y, x}},
        {&Node::RemoveFromList, {x, x}, {x, y, x}, {y}},
        {&Node::RemoveFromList, {z}, {x, y}, {x, y}},
        {&Node::EmptyList, {x}, {x, y}, {}},
    };
    for (const auto& k : cases)
    {
        IntList old = ListOf(k.list);
        IntList list = old;
        int32_t size = -5;
        (qv::New<Node>().get()->*k.socket)(ListOf(k.target), list, size);
        EXPECT_EQ(Contents(list), k.expected) << k.expected.size();
        EXPECT_EQ(size, int32_t(k.expected.size()));
        EXPECT_NE(list.get(), old.get()) << "a new array";
        EXPECT_EQ(Contents(old), Ints(k.list)) << "the old array unchanged";
    }
    IntList none;
    int32_t size = -5;
    qv::New<Node>()->EmptyList(nullptr, none, size);
    EXPECT_EQ(Contents(none), Ints{});
    EXPECT_FALSE(none.IsNull());
    EXPECT_EQ(size, 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    qv::Ref<qv::Array<float>> floats = ListOf({1.0f, nan, nan});
    qv::New<Game::ModifyListFloatNode>()->RemoveFromList(ListOf({nan}), floats, size);
    ASSERT_EQ(size, 2);
    EXPECT_EQ(floats->Data()[0], 1.0f);
    EXPECT_TRUE(std::isnan(floats->Data()[1]));
}

TEST_F(ListModificationNodesTest, InsertAndRemoveByIndexClampTheIndex)
{
    using Node = Game::ModifyListByIndexIntNode;
    const struct
    {
        void (Node::*socket)(IntList&, int32_t, IntList, int32_t&);
        std::initializer_list<int32_t> list;
        int32_t index;
        Ints expected;
    } cases[] = {
        {&Node::InsertIntoList, {a, b, c, d}, 1, {a, q, p, b, c, d}},
        {&Node::InsertIntoList, {a, b, c, d}, 3, {a, b, c, d, p, q}},
        {&Node::InsertIntoList, {a, b, c, d}, 9, {a, b, c, d, p, q}},
        {&Node::InsertIntoList, {a, b, c, d}, INT_MAX, {a, b, c, d, p, q}},
        {&Node::InsertIntoList, {a, b, c, d}, -2, {q, p, a, b, c, d}},
        {&Node::InsertIntoList, {}, 5, {p, q}},
        {&Node::RemoveFromList, {a, b, c}, 10, {a, b}},
        {&Node::RemoveFromList, {a, b, c}, -1, {b, c}},
        {&Node::RemoveFromList, {a, b, c}, 1, {a, c}},
        {&Node::RemoveFromList, {}, 0, {}},
    };
    for (const auto& k : cases)
    {
        IntList old = ListOf(k.list);
        IntList list = old;
        int32_t size = -5;
        (qv::New<Node>().get()->*k.socket)(list, k.index, ListOf({p, q}), size);
        EXPECT_EQ(Contents(list), k.expected) << "index " << k.index;
        EXPECT_EQ(size, int32_t(k.expected.size()));
        EXPECT_NE(list.get(), old.get());
        EXPECT_EQ(Contents(old), Ints(k.list)) << "the old array unchanged";
    }
}

TEST_F(ListModificationNodesTest, NullListsAndTargetsFailWithTheVariableKept)
{
    qv::Ref<Game::ModifyListIntNode> modify = qv::New<Game::ModifyListIntNode>();
    qv::Ref<Game::ModifyListByIndexIntNode> byIndex = qv::New<Game::ModifyListByIndexIntNode>();
    IntList none;
    IntList kept = ListOf({a});
    IntList list = kept;
    int32_t size = -5;
    EXPECT_EQ(FailureOf([&] { modify->AddToList(ListOf({a}), none, size); }), "ArgumentNullException");
    EXPECT_EQ(FailureOf([&] { modify->RemoveFromList(ListOf({a}), none, size); }), "ArgumentNullException");
    EXPECT_EQ(FailureOf([&] { byIndex->InsertIntoList(none, 0, ListOf({a}), size); }), "ArgumentNullException");
    EXPECT_EQ(FailureOf([&] { byIndex->RemoveFromList(none, 0, nullptr, size); }), "ArgumentNullException");
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(FailureOf([&] { modify->AddToList(nullptr, list, size); }), "NullReferenceException");
    EXPECT_EQ(FailureOf([&] { modify->RemoveFromList(nullptr, list, size); }), "NullReferenceException");
    EXPECT_EQ(FailureOf([&] { byIndex->InsertIntoList(list, 0, nullptr, size); }), "NullReferenceException");
    EXPECT_EQ(list.get(), kept.get());
    EXPECT_EQ(size, -5);
}

TEST_F(ListModificationNodesTest, EachMemberHasItsNameAndPath)
{
    int members = 0;
#define GAME_CHECK_MODIFY_(Name, Word, T) ExpectListMemberNames(Game::Name::s_Type, "Modify List", #Word), ++members;
#define GAME_CHECK_BY_INDEX_(Name, Word, T)                                                                            \
    ExpectListMemberNames(Game::Name::s_Type, "Modify List By Index", #Word), ++members;
    GAME_MODIFY_LIST_KINDS(GAME_CHECK_MODIFY_)
    GAME_MODIFY_LIST_BY_INDEX_KINDS(GAME_CHECK_BY_INDEX_)
#undef GAME_CHECK_MODIFY_
#undef GAME_CHECK_BY_INDEX_
    EXPECT_EQ(members, 34);
}
} // namespace
} // namespace GameTest
