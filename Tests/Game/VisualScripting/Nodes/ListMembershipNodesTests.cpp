// The list membership nodes: the Int table of the search and its Found Index, the exact equality of
// the other element types (NaN, signed zero, a near vector, letter case, null against a destroyed
// object), the failures of a null list or target, and every member's names.
#include "Game/VisualScripting/Nodes/ListMembershipNodes.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/Nodes/ListNodeSupport.h"

#include <cmath>
#include <limits>

namespace GameTest
{
namespace
{
using TarvoEngine::Vector3;

class ListMembershipNodesTest : public GameFixture
{
  protected:
    // Whether every target was found, and the found index.
    template <class Node, class T>
    std::pair<bool, int32_t> Test(std::initializer_list<T> target, std::initializer_list<T> list)
    {
        qv::Ref<Node> node = qv::New<Node>();
        qv::Ref<qv::Array<T>> held = ListOf(list);
        qv::Ref<qv::Array<T>> variable = held;
        int32_t found = 99;
        node->TestIfInList(ListOf(target), variable, found);
        EXPECT_EQ(variable.get(), held.get()) << "the list variable keeps its array";
        EXPECT_NE(node->get_InList(), node->get_NotInList());
        return {node->get_InList(), found};
    }
};

TEST_F(ListMembershipNodesTest, EveryTargetIsSearchedAndASingleOneGivesItsFirstPosition)
{
    const struct
    {
        std::initializer_list<int32_t> target, list;
        bool in;
        int32_t index;
    } cases[] = {
        {{5}, {3, 5, 5}, true, 1}, {{3, 5}, {3, 5}, true, -1}, {{3, 7}, {3, 5}, false, -1},
        {{}, {}, true, -1},        {{}, {4}, true, -1},        {{4}, {}, false, -1},
    };
    for (const auto& c : cases)
    {
        const auto [in, index] = Test<Game::IsInListIntNode>(c.target, c.list);
        EXPECT_EQ(in, c.in) << c.target.size() << " targets in " << c.list.size();
        EXPECT_EQ(index, c.index) << c.target.size() << " targets in " << c.list.size();
    }
}

TEST_F(ListMembershipNodesTest, ValuesAreFoundByTheirTypesExactEquality)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Test<Game::IsInListFloatNode>({nan}, {1.0f, nan}), std::make_pair(true, 1));
    EXPECT_EQ(Test<Game::IsInListFloatNode>({0.0f}, {-0.0f}), std::make_pair(true, 0));
    EXPECT_EQ(Test<Game::IsInListVector3Node>({Vector3{1, 2, 3.000001f}}, {Vector3{1, 2, 3}}),
              std::make_pair(false, -1));
    EXPECT_EQ(Test<Game::IsInListVector3Node>({Vector3{nan, 0, 0}}, {Vector3{nan, 0, 0}}), std::make_pair(true, 0));
    EXPECT_EQ(Test<Game::IsInListStringNode>({Text("Key")}, {Text("key"), Text("KEY")}), std::make_pair(false, -1));
    EXPECT_EQ(Test<Game::IsInListStringNode>({Text("key")}, {Text("KEY"), Text("key")}), std::make_pair(true, 1));
    EXPECT_EQ((Test<Game::IsInListStringNode, qv::Ref<System::String>>({nullptr}, {Text(""), nullptr})),
              std::make_pair(true, 1));

    qv::Ref<TarvoEngine::GameObject> gone = Make("gone");
    TarvoEngine::Object::DestroyImmediate(gone);
    qv::Ref<TarvoEngine::GameObject> none;
    EXPECT_EQ(Test<Game::IsInListGameObjectNode>({none}, {gone}), std::make_pair(false, -1))
        << "a null target never finds a destroyed object";
    EXPECT_EQ(Test<Game::IsInListGameObjectNode>({gone}, {none, gone}), std::make_pair(true, 1))
        << "the destroyed object's own reference finds it";
    EXPECT_EQ(Test<Game::IsInListGameObjectNode>({none}, {gone, none}), std::make_pair(true, 1));
}

TEST_F(ListMembershipNodesTest, ANullListKeepsTheLastResultAndANullTargetClearsIt)
{
    qv::Ref<Game::IsInListIntNode> node = qv::New<Game::IsInListIntNode>();
    qv::Ref<qv::Array<int32_t>> list = ListOf<int32_t>({4});
    int32_t found = 0;
    node->TestIfInList(ListOf<int32_t>({4}), list, found);
    ASSERT_TRUE(node->get_InList());
    qv::Ref<qv::Array<int32_t>> none;
    found = 7;
    EXPECT_EQ(FailureOf([&] { node->TestIfInList(ListOf<int32_t>({4}), none, found); }), "ArgumentNullException");
    EXPECT_TRUE(node->get_InList());
    EXPECT_EQ(found, 7);
    EXPECT_EQ(FailureOf([&] { node->TestIfInList(nullptr, list, found); }), "NullReferenceException");
    EXPECT_TRUE(node->get_NotInList());
    EXPECT_EQ(found, -1);
}

TEST_F(ListMembershipNodesTest, EachMemberHasItsNameAndPath)
{
    int members = 0;
#define GAME_CHECK_ROW_(Name, Word, T) ExpectListMemberNames(Game::Name::s_Type, "Is In List", #Word), ++members;
    GAME_LIST_MEMBERSHIP_KINDS(GAME_CHECK_ROW_)
#undef GAME_CHECK_ROW_
    EXPECT_EQ(members, 17);
}
} // namespace
} // namespace GameTest
