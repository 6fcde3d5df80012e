// The list iteration nodes: a stepped pass over three (elements with Iteration, then the empty value
// with Done Iterating, then a new pass), an empty list, Reset mid-pass, Started once per pass, a list
// given during a pass waiting for its end; the automatic form's element per frame and its stop; the
// colour members' white; and every member's names (Resolution only stepped).
#include "Game/VisualScripting/Nodes/ListIterationNodes.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/Nodes/ListNodeSupport.h"

namespace GameTest
{
namespace
{
class ListIterationNodesTest : public GameFixture
{
};

struct WalkState
{
    int32_t current, index;
    bool iteration, done;
    bool operator==(const WalkState&) const = default;
};

TEST_F(ListIterationNodesTest, AStepPerInThenDoneThenANewPass)
{
    qv::Ref<Game::ForEachInListIntNode> node = qv::New<Game::ForEachInListIntNode>();
    qv::Ref<qv::Array<int32_t>> list = ListOf({7, 8, 9});
    const WalkState expected[] = {
        {7, 0, true, false}, {8, 1, true, false}, {9, 2, true, false}, {0, 3, false, true}, {4, 0, true, false}};
    qv::Ref<qv::Array<int32_t>> later = ListOf({4});
    int started = 0;
    for (size_t call = 0; call < std::size(expected); ++call)
    {
        int32_t current = -1, index = -1;
        // A list given during the pass waits for its end.
        node->In(call < 2 ? list : later, current, index);
        started += node->get_Started();
        EXPECT_EQ((WalkState{current, index, node->get_Iteration(), node->get_DoneIterating()}), expected[call])
            << "call " << call + 1;
    }
    EXPECT_EQ(started, 2) << "Started once per pass";

    int32_t current = -1, index = -1;
    qv::Ref<Game::ForEachInListIntNode> empty = qv::New<Game::ForEachInListIntNode>();
    empty->In(ListOf<int32_t>({}), current, index);
    EXPECT_EQ((WalkState{current, index, empty->get_Iteration(), empty->get_DoneIterating()}),
              (WalkState{0, 0, false, true}));
}

TEST_F(ListIterationNodesTest, ResetStartsThePassAgainAtTheFirstElement)
{
    qv::Ref<Game::ForEachInListIntNode> node = qv::New<Game::ForEachInListIntNode>();
    qv::Ref<qv::Array<int32_t>> list = ListOf({7, 8, 9});
    int32_t current = -1, index = -1;
    node->In(list, current, index);
    node->In(list, current, index);
    EXPECT_TRUE(node->get_Started());
    node->Reset(list, current, index);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(index, 0);
    node->In(list, current, index);
    EXPECT_EQ(current, 7);
    EXPECT_TRUE(node->get_Started()) << "a reset begins a new pass";
    EXPECT_FALSE(node->get_Started());
    EXPECT_EQ(FailureOf([&] { qv::New<Game::ForEachInListIntNode>()->In(nullptr, current, index); }),
              "NullReferenceException");
}

TEST_F(ListIterationNodesTest, TheAutomaticFormGivesAnElementPerFrameThenStops)
{
    qv::Ref<Game::ForEachInListAutoIntNode> node = qv::New<Game::ForEachInListAutoIntNode>();
    int32_t current = -1, index = -1;
    node->In(ListOf({7, 8, 9}), current, index);
    EXPECT_EQ((WalkState{current, index, node->get_Iteration(), node->get_DoneIterating()}),
              (WalkState{7, 0, true, false}));
    EXPECT_TRUE(node->get_Started());
    const WalkState frames[] = {{8, 1, true, false}, {9, 2, true, false}, {0, 3, false, true}};
    for (const WalkState& frame : frames)
    {
        ASSERT_TRUE(node->Update(current, index));
        EXPECT_EQ((WalkState{current, index, node->get_Iteration(), node->get_DoneIterating()}), frame);
    }
    EXPECT_FALSE(node->Update(current, index)) << "not driven in the fourth frame";
    EXPECT_FALSE(node->get_Started());
}

TEST_F(ListIterationNodesTest, AColourWithoutAnElementIsWhite)
{
    const TarvoEngine::Color white{1, 1, 1, 1};
    TarvoEngine::Color current{};
    int32_t index = -1;
    qv::Ref<Game::ForEachInListAutoColorNode> automatic = qv::New<Game::ForEachInListAutoColorNode>();
    automatic->In(ListOf<TarvoEngine::Color>({}), current, index);
    EXPECT_EQ(current, white);
    current = {};
    ASSERT_TRUE(automatic->Update(current, index));
    EXPECT_EQ(current, white);
    EXPECT_TRUE(automatic->get_DoneIterating());
    current = {};
    qv::New<Game::ForEachInListColorNode>()->In(ListOf<TarvoEngine::Color>({}), current, index);
    EXPECT_EQ(current, white);
}

TEST_F(ListIterationNodesTest, EachMemberHasItsNameAndPath)
{
    int members = 0;
#define GAME_CHECK_STEPPED_(Name, Word, T)                                                                             \
    ExpectListMemberNames(Game::Name::s_Type, "For Each In List", #Word), ++members;
#define GAME_CHECK_AUTO_(Name, Word, T)                                                                                \
    ExpectListMemberNames(Game::Name::s_Type, "For Each In List Auto", #Word), ++members;
    GAME_FOR_EACH_IN_LIST_KINDS(GAME_CHECK_STEPPED_)
    GAME_FOR_EACH_IN_LIST_AUTO_KINDS(GAME_CHECK_AUTO_)
#undef GAME_CHECK_STEPPED_
#undef GAME_CHECK_AUTO_
    EXPECT_EQ(members, 33);
}
} // namespace
} // namespace GameTest
