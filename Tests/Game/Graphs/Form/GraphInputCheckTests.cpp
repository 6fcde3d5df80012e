// The player's graph-input driver: a replay's "message HOST CallInput NAME" runs the input on every
// graph of the host that has it, by friendly or method name, never a graph's own step; an input no
// graph there has is one error naming it; each raise of a graph's event is reported with its frame,
// a nested graph's under its field path from the host.
#include "Managed/PlayerCheck/GraphInputCheck.h"
#include "Managed/TarvoEngine/Device.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/Graphs/Form/FormFirst.graph.h"
#include "Tests/Game/Graphs/Form/FormGraph.graph.h"
#include "Tests/Game/Graphs/Form/FormMaster.graph.h"
#include "Tests/Game/Graphs/Form/FormParams.graph.h"
#include "Tests/Game/Graphs/Form/FormProbes.h"
#include "Tests/Game/Graphs/Form/FormSecond.graph.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

namespace GameTest
{
namespace
{
using Strings = std::vector<std::string>;

int32_t Frame()
{
    return 42;
}

class GraphInputCheckTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        Make("Form Door");
        host = Make("Graph Host");
        // Two graphs of one class, one of another and a script without a logic object.
        for (int i = 0; i < 2; ++i)
            Add<Game::FormGraphComponent>(host)->Start();
        Add<Game::FormSecondComponent>(host)->Start();
        Add<LabelHolder>(host);
        Add<PlayerCheck::GraphInputCheck>(host)->Start();
        Calls().clear();
        LogLines().clear();
    }
    void Send(const char* input) { host->SendMessage(Text("CallInput"), Text(input)); }
    qv::Ref<TarvoEngine::GameObject> host;
    ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_frameCount)> frame{TarvoEngine::icall::Time_get_frameCount,
                                                                                &Frame};
};

TEST_F(GraphInputCheckTest, AMessageRunsTheInputOnEveryGraphOfTheHostThatHasIt)
{
    const struct
    {
        std::vector<const char*> inputs;
        Strings calls;
    } cases[] = {
        {{"Start"}, {"knock", "knock"}},      // the friendly name of the method StartInput
        {{"StartInput"}, {"knock", "knock"}}, // its method's name
        {{"Go"}, {"second In"}},              // only the graph that has it
        {{"PointAtDoor", "Look"}, {"object Form Door", "object Form Door"}},
    };
    for (const auto& c : cases)
    {
        Calls().clear();
        for (const char* input : c.inputs)
            Send(input);
        EXPECT_EQ(Calls(), c.calls) << c.inputs.front();
        EXPECT_EQ(LogLines(), Strings{}) << c.inputs.front();
    }
}

TEST_F(GraphInputCheckTest, AnInputNoGraphHasIsOneErrorNamingItAndTheHost)
{
    // A graph's own steps are no inputs: "Start" above ran StartInput, never a Start step.
    for (const char* input : {"Awake", "Update", "OnDestroy", "Missing", ""})
    {
        Calls().clear();
        LogLines().clear();
        Send(input);
        EXPECT_EQ(Calls(), Strings{}) << input;
        EXPECT_EQ(LogLines(),
                  Strings{std::string("0 GraphInputCheck: no graph on Graph Host has the input '") + input + "'"})
            << input;
    }
}
// "NAME true" or "NAME false" runs an input of one bool with that value; a value for an input that
// takes none, or none for one that takes a bool, finds no input.
TEST_F(GraphInputCheckTest, ATrailingTrueOrFalseIsTheBoolOfAnInputThatTakesOne)
{
    qv::Ref<TarvoEngine::GameObject> poked = Make("Form Poked");
    Add<LabelHolder>(poked);
    Make("Form Left");
    Make("Form Right");
    qv::Ref<TarvoEngine::GameObject> room = Make("Params Host");
    Add<Game::FormParamsComponent>(room)->Start();
    Add<PlayerCheck::GraphInputCheck>(room)->Start();
    const struct
    {
        qv::Ref<TarvoEngine::GameObject> to;
        const char* input;
        Strings calls;
        Strings log;
    } cases[] = {
        {room, "Fired at eye true", {"poked poke", "lit true"}, {}},
        {room, "Fired at eye false", {"poked poke", "lit false"}, {}},
        {room, "Fired true", {"poked poke", "lit true"}, {}}, // by its method's name
        {room, "Fired at eye", {}, {"0 GraphInputCheck: no graph on Params Host has the input 'Fired at eye'"}},
        {host, "Go true", {}, {"0 GraphInputCheck: no graph on Graph Host has the input 'Go'"}},
    };
    for (const auto& c : cases)
    {
        Calls().clear();
        LogLines().clear();
        c.to->SendMessage(Text("CallInput"), Text(c.input));
        EXPECT_EQ(Calls(), c.calls) << c.input;
        EXPECT_EQ(LogLines(), c.log) << c.input;
    }
}

TEST_F(GraphInputCheckTest, EachRaiseOfAGraphsEventIsReportedOnceForEachGraph)
{
    testing::internal::CaptureStdout();
    Send("Finish"); // both graphs raise Done
    Send("Finish");
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string line = "GraphInputCheck: Graph Host raised Done at frame 42\n";
    size_t count = 0;
    for (size_t at = printed.find(line); at != std::string::npos; at = printed.find(line, at + 1))
        ++count;
    EXPECT_EQ(count, 4u) << printed;
    EXPECT_EQ(printed.find("raised Closed"), std::string::npos) << printed;
}

TEST_F(GraphInputCheckTest, ANestedGraphsEventIsReportedUnderItsFieldPathBesideTheMastersConnection)
{
    Add<GameTest::StepSource>(Make("Step Source"));
    qv::Ref<TarvoEngine::GameObject> masterHost = Make("Master Host");
    qv::Ref<Game::FormMasterComponent> master = Add<Game::FormMasterComponent>(masterHost);
    master->Start();
    Add<PlayerCheck::GraphInputCheck>(masterHost)->Start();
    Calls().clear();
    testing::internal::CaptureStdout();
    // The first sub-graph's Done: the master still runs the second's input, and the report (joined
    // after the master's handler) names the sub-graph by its field.
    FieldOf<qv::Ref<Game::FormFirst>>(master->logic.get(), "first")->Finish();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Calls(), Strings{"second In"});
    EXPECT_EQ(printed, "GraphInputCheck: Master Host/first raised Done at frame 42\n");
    // Inputs run on the host's own graphs only: a field path into a nested graph is no input there,
    // the one error.
    for (const char* input : {"first/Finish", "second/Finish", "probe/Finish", "missing/Finish", "Finish", "first/"})
    {
        Calls().clear();
        LogLines().clear();
        masterHost->SendMessage(Text("CallInput"), Text(input));
        EXPECT_EQ(Calls(), Strings{}) << input;
        EXPECT_EQ(LogLines(),
                  Strings{std::string("0 GraphInputCheck: no graph on Master Host has the input '") + input + "'"})
            << input;
    }
}
} // namespace
} // namespace GameTest
