// The solved event component: relays each solve of its object's item to the graphs in
// subscription order, from its own Start on; without an item it reports once and never fires (the
// item is its class's required component, which adding the relay does not add).
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Tests/Game/GameTestWorld.h"

#include <algorithm>

namespace
{
using Game::PuzzleItem;
using Game::PuzzleItemSolvedEvent;

class PuzzleItemSolvedEventTest : public GameTest::GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        heard.clear();
    }
    qv::Ref<PuzzleItemSolvedEvent::Handler> Graph(const char* name)
    {
        // Literals only: the lambda keeps the pointer.
        return qv::MakeDelegateFromLambda<PuzzleItemSolvedEvent::Handler>(
            [this, n = name](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs>)
            { heard.push_back(std::string(n) + (sender.get() == relay.get() ? "" : " (other sender)")); });
    }
    static size_t Errors()
    {
        return size_t(std::count_if(GameTest::LogLines().begin(), GameTest::LogLines().end(),
                                    [](const std::string& l) { return l[0] == '0'; }));
    }
    std::vector<std::string> heard;
    qv::Ref<PuzzleItemSolvedEvent> relay;
};

TEST_F(PuzzleItemSolvedEventTest, GraphsHearEachSolveInSubscriptionOrder)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Lever");
    qv::Ref<PuzzleItem> item = Add<PuzzleItem>(go);
    relay = Add<PuzzleItemSolvedEvent>(go);
    relay->Start();
    relay->add_OnSolved(Graph("first"));
    relay->add_OnSolved(Graph("second"));
    relay->remove_OnSolved(Graph("never added"));
    item->Solve();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
    // A late graph hears nothing until the item is unsolved and solved again.
    relay->add_OnSolved(Graph("late"));
    item->Solve();
    EXPECT_EQ(heard.size(), 2u);
    item->Unsolve();
    item->Solve();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "first", "second", "late"}));
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(PuzzleItemSolvedEventTest, ASolveBeforeItsStartIsNotRelayed)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Lever");
    qv::Ref<PuzzleItem> item = Add<PuzzleItem>(go);
    relay = Add<PuzzleItemSolvedEvent>(go);
    relay->add_OnSolved(Graph("graph"));
    item->Solve();
    EXPECT_TRUE(heard.empty());
    relay->Start();
    item->ClearSolved();
    item->Solve();
    EXPECT_EQ(heard, (std::vector<std::string>{"graph"}));
}

TEST_F(PuzzleItemSolvedEventTest, WithoutAnItemItReportsOnceAndNeverFires)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Bare");
    relay = Add<PuzzleItemSolvedEvent>(go);
    // The class names the item as its required component; adding the relay does not add one.
    qv::Ref<qv::Array<qv::Ref<System::Type>>> required =
        TarvoEngine::AttributeHelperEngine::GetRequiredComponents(TarvoEngine::TypeObjectOf<PuzzleItemSolvedEvent>());
    ASSERT_FALSE(required.IsNull());
    ASSERT_GE(required->Length(), 1);
    EXPECT_EQ((*required)[0].get(), TarvoEngine::TypeObjectOf<PuzzleItem>().get());
    EXPECT_TRUE(go->GetComponent<PuzzleItem>().IsNull());
    relay->add_OnSolved(Graph("graph"));
    relay->Start();
    EXPECT_EQ(Errors(), 1u);
    ASSERT_FALSE(GameTest::LogLines().empty());
    EXPECT_NE(GameTest::LogLines()[0].find("Bare"), std::string::npos);
    qv::Ref<PuzzleItem> late = Add<PuzzleItem>(go);
    late->Solve();
    EXPECT_TRUE(heard.empty());
}
} // namespace
