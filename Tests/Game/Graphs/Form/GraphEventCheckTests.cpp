// The player's graph-event witness: every graph event of the host's graphs, raised, is logged once
// with its name, the host and the frame; an event without the witness raises nothing, and a host
// that is missing is one error naming it.
#include "Managed/PlayerCheck/GraphEventCheck.h"
#include "Managed/PlayerCheck/GraphInputCheck.h"
#include "Managed/TarvoEngine/Device.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/Graphs/Form/FormGraph.graph.h"
#include "Tests/Game/Graphs/Form/FormProbes.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

namespace GameTest
{
namespace
{
using Strings = std::vector<std::string>;
using namespace TarvoEngine::icall;

int32_t Frame()
{
    return 42;
}

class GraphEventCheckTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        host = Make("Graph Host");
        graph = Add<Game::FormGraphComponent>(host);
        graph->Start();
        Add<PlayerCheck::GraphInputCheck>(host);
        check = Add<PlayerCheck::GraphEventCheck>(Make("Witness"));
        LogLines().clear();
    }
    void Send(const char* input) { host->SendMessage(Text("CallInput"), Text(input)); }
    qv::Ref<TarvoEngine::GameObject> host;
    qv::Ref<Game::FormGraphComponent> graph;
    qv::Ref<PlayerCheck::GraphEventCheck> check;
    ScopedInternalCall<decltype(Time_get_frameCount)> frame{Time_get_frameCount, &Frame};
};

TEST_F(GraphEventCheckTest, EachRaiseOfAGraphEventIsLoggedOnceWithItsNameAndFrame)
{
    Send("Finish");
    EXPECT_EQ(LogLines(), Strings{}) << "nothing listens before the witness starts";
    check->host = Text("Graph Host");
    check->Start();
    for (int i = 1; i <= 2; ++i)
    {
        Send("Finish");
        EXPECT_EQ(LogLines(), Strings(size_t(i), "3 GraphEventCheck: Graph Host raised Done at frame 42")) << i;
    }
}

TEST_F(GraphEventCheckTest, AMissingHostIsOneErrorNamingIt)
{
    check->host = Text("No Such Host");
    check->Start();
    Send("Finish");
    EXPECT_EQ(LogLines(), Strings{"0 GraphEventCheck: no object is named 'No Such Host'"});
}
} // namespace
} // namespace GameTest
