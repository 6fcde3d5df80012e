// The list replace nodes: at an index in place (the same array handed back, an index at the end
// silent or logged, a negative one raising or logged by member), by value into a new array with
// the engine's equality (near vectors equal, a destroyed object equal to null), and every member's
// names.
#include "Game/VisualScripting/Nodes/ListReplaceNodes.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/Nodes/ListNodeSupport.h"

#include <vector>

namespace GameTest
{
namespace
{
using TarvoEngine::Vector3;

class ListReplaceNodesTest : public GameFixture
{
  protected:
    static size_t Errors()
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.rfind("0 Replace Value At Index In List (", 0) == 0;
        return n;
    }
};

TEST_F(ListReplaceNodesTest, AtIndexWritesInPlaceAndTreatsABadIndexByMember)
{
    qv::Ref<qv::Array<float>> floats = ListOf({1.0f, 2.0f});
    qv::Ref<qv::Array<float>> second = floats;
    qv::Ref<qv::Array<float>> modified;
    qv::Ref<Game::ReplaceValueAtIndexInListFloatNode> floatNode = qv::New<Game::ReplaceValueAtIndexInListFloatNode>();
    floatNode->In(floats, 1, 9.0f, modified);
    EXPECT_EQ(modified.get(), floats.get());
    EXPECT_EQ(Contents(second), (std::vector<float>{1, 9})) << "the change is seen through every variable";
    LogLines().clear();
    floatNode->In(floats, 2, 5.0f, modified);
    EXPECT_EQ(Contents(floats), (std::vector<float>{1, 9}));
    EXPECT_EQ(Errors(), 0u);
    modified = nullptr;
    EXPECT_EQ(FailureOf([&] { floatNode->In(floats, -1, 5.0f, modified); }), "IndexOutOfRangeException");
    EXPECT_TRUE(modified.IsNull());

    qv::Ref<qv::Array<qv::Ref<System::String>>> texts = ListOf({Text("a")});
    qv::Ref<qv::Array<qv::Ref<System::String>>> changed;
    qv::Ref<Game::ReplaceValueAtIndexInListStringNode> stringNode =
        qv::New<Game::ReplaceValueAtIndexInListStringNode>();
    for (int32_t bad : {1, -1})
    {
        LogLines().clear();
        changed = nullptr;
        stringNode->In(texts, bad, Text("b"), changed);
        EXPECT_EQ(Errors(), 1u) << bad;
        EXPECT_EQ(changed.get(), texts.get());
        EXPECT_EQ(texts->Data()[0]->ToUtf8(), "a");
    }
    stringNode->In(texts, 0, Text("b"), changed);
    EXPECT_EQ(texts->Data()[0]->ToUtf8(), "b");

    qv::Ref<qv::Array<TarvoEngine::Resolution>> sizes = ListOf({TarvoEngine::Resolution{4, 3, 60}});
    qv::Ref<qv::Array<TarvoEngine::Resolution>> sizesOut;
    LogLines().clear();
    qv::New<Game::ReplaceValueAtIndexInListResolutionNode>()->In(sizes, -3, {8, 6, 30}, sizesOut);
    EXPECT_EQ(Errors(), 1u);
    EXPECT_EQ(sizes->Data()[0].m_Width, 4);
    EXPECT_EQ(FailureOf([&] { floatNode->In(nullptr, 0, 1.0f, modified); }), "NullReferenceException");
}

TEST_F(ListReplaceNodesTest, ByValueBuildsANewArrayCountingTheEngineMatches)
{
    qv::Ref<qv::Array<int32_t>> ints = ListOf({1, 2, 1});
    qv::Ref<qv::Array<int32_t>> modified;
    int32_t found = -1;
    qv::New<Game::ReplaceValueInListIntNode>()->In(ints, 1, 5, modified, found);
    EXPECT_EQ(Contents(modified), (std::vector<int32_t>{5, 2, 5}));
    EXPECT_EQ(found, 2);
    EXPECT_EQ(Contents(ints), (std::vector<int32_t>{1, 2, 1}));

    qv::Ref<qv::Array<Vector3>> vectors = ListOf({Vector3{1, 2, 3.000001f}, Vector3{1, 2, 4}});
    qv::Ref<qv::Array<Vector3>> vectorsOut;
    qv::New<Game::ReplaceValueInListVector3Node>()->In(vectors, Vector3{1, 2, 3}, Vector3{}, vectorsOut, found);
    EXPECT_EQ(found, 1) << "a near vector counts as equal";

    qv::Ref<TarvoEngine::GameObject> gone = Make("gone");
    qv::Ref<TarvoEngine::GameObject> kept = Make("kept");
    qv::Ref<TarvoEngine::GameObject> fresh = Make("fresh");
    TarvoEngine::Object::DestroyImmediate(gone);
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> objects =
        ListOf({gone, kept, qv::Ref<TarvoEngine::GameObject>()});
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> objectsOut;
    qv::New<Game::ReplaceValueInListGameObjectNode>()->In(objects, nullptr, fresh, objectsOut, found);
    EXPECT_EQ(found, 2) << "a destroyed object equals null";
    EXPECT_EQ(objectsOut->Data()[0].get(), fresh.get());
    EXPECT_EQ(objectsOut->Data()[1].get(), kept.get());

    qv::Ref<qv::Array<int32_t>> empty = ListOf<int32_t>({});
    qv::New<Game::ReplaceValueInListIntNode>()->In(empty, 1, 5, modified, found);
    EXPECT_EQ(modified.get(), empty.get());
    EXPECT_EQ(found, 0);
    EXPECT_EQ(FailureOf([&] { qv::New<Game::ReplaceValueInListIntNode>()->In(nullptr, 1, 5, modified, found); }),
              "NullReferenceException");
}

TEST_F(ListReplaceNodesTest, EachMemberHasItsNameAndPath)
{
    int members = 0;
#define GAME_CHECK_AT_INDEX_(Name, Word, T)                                                                            \
    ExpectListMemberNames(Game::Name::s_Type, "Replace Value At Index In List", #Word), ++members;
#define GAME_CHECK_IN_LIST_(Name, Word, T)                                                                             \
    ExpectListMemberNames(Game::Name::s_Type, "Replace Value In List", #Word), ++members;
    GAME_REPLACE_AT_INDEX_KINDS(GAME_CHECK_AT_INDEX_)
    GAME_REPLACE_IN_LIST_KINDS(GAME_CHECK_IN_LIST_)
#undef GAME_CHECK_AT_INDEX_
#undef GAME_CHECK_IN_LIST_
    EXPECT_EQ(members, 34);
}
} // namespace
} // namespace GameTest
