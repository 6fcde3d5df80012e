// The form's inputs that carry a value, saved flags and call steps on a missing object, on small test
// graphs: an input stores its parameter before its relays run, a master's relay passes its own
// variable's current value, a saved flag is kept by the saver under its sub-graph's field path and is
// no property of the component, and a missing object's step is skipped with one warning (or none, in
// a graph that keeps its skips silent) while the chain goes on, and an object list of three variables
// holds three elements on every run.
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/Graphs/Form/FormParamMaster.graph.h"
#include "Tests/Game/Graphs/Form/FormParams.graph.h"
#include "Tests/Game/Graphs/Form/FormProbes.h"
#include "Tests/Game/Graphs/Form/FormQuietSkips.graph.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <string>
#include <vector>

namespace GameTest
{
namespace
{
using Strings = std::vector<std::string>;

// A saved flag is a field of the logic only: the component shows no property for it.
template <class C> constexpr bool kShowsEyeShot = requires(C& c)
{
    c.get_eyeShot();
};
static_assert(!kShowsEyeShot<Game::FormParamsComponent>);

class FormParamsTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        Add<Game::GraphMasterComponent>(Make("Graph Master"));
        poked = Make("Form Poked");
        Make("Form Left");
        Make("Form Right");
        Add<LabelHolder>(poked);
        graph = Add<Game::FormParamMasterComponent>(Make("Room"));
        params = FieldOf<qv::Ref<Game::FormParams>>(graph->logic.get(), "params");
        graph->Start();
        Calls().clear();
        LogLines().clear();
    }
    qv::Ref<TarvoEngine::GameObject> poked;
    qv::Ref<Game::FormParamMasterComponent> graph;
    qv::Ref<Game::FormParams> params;
};

// Called straight or through the master's relay, true then false: each call's value is the one
// the relay after it reads.
TEST_F(FormParamsTest, AnInputStoresItsParameterBeforeItsRelaysRunAndTheMastersRelayPassesItsVariable)
{
    struct Case
    {
        bool throughMaster;
        bool value;
    };
    for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}})
    {
        Calls().clear();
        if (c.throughMaster)
        {
            graph->logic->fireHasBeenLit = c.value;
            graph->logic->FireAtEye();
        }
        else
            params->Fired(c.value);
        EXPECT_EQ(Calls(), (Strings{"poked poke", c.value ? "lit true" : "lit false"})) << c.throughMaster << c.value;
        EXPECT_EQ(params->Value_fireLit(), c.value);
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(FormParamsTest, ASavedFlagIsKeptUnderItsSubGraphsPathAndRestored)
{
    qv::Ref<Game::GraphStateSaver> saver = Add<Game::GraphStateSaver>(graph->get_gameObject());
    params->Shoot();
    params->Fired(true);
    EXPECT_TRUE(params->eyeShot);
    qv::Ref<Game::GraphStateSaverState> record = ThroughSaveFile(saver);
    ASSERT_FALSE(record.IsNull());
    // The input's stored value is no public field: only the exposed and the saved flags are there.
    EXPECT_EQ(EntriesOf(record),
              (std::vector<GraphRecordEntry>{{"(graph)", "fireHasBeenLit", "false"}, {"params", "eyeShot", "true"}}));
    qv::Ref<Game::FormParamMasterComponent> reloaded = Add<Game::FormParamMasterComponent>(Make("Reloaded Room"));
    qv::Ref<Game::GraphStateSaver> reloadedSaver = Add<Game::GraphStateSaver>(reloaded->get_gameObject());
    qv::Ref<Game::FormParams> reloadedParams = FieldOf<qv::Ref<Game::FormParams>>(reloaded->logic.get(), "params");
    EXPECT_FALSE(reloadedParams->eyeShot);
    reloadedSaver->LoadState(record, 1);
    EXPECT_TRUE(reloadedParams->eyeShot);
    EXPECT_FALSE(reloadedParams->Value_fireLit());
}

// The object of a call step destroyed after binding: the step is skipped and the chain goes on; the
// graph warns once for the reference, a graph that keeps its skips silent not at all.
TEST_F(FormParamsTest, AMissingObjectsStepIsSkippedWithOneWarningUnlessTheGraphKeepsItSilent)
{
    qv::Ref<Game::FormQuietSkipsComponent> quiet = Add<Game::FormQuietSkipsComponent>(Make("Quiet Room"));
    quiet->Start();
    quiet->logic->Go();
    EXPECT_EQ(Calls(), Strings{"poked poke"});
    TarvoEngine::Object::DestroyImmediate(poked);
    Calls().clear();
    FailedAsserts asserts;
    for (int i = 0; i < 3; ++i)
    {
        params->Fired(true);
        quiet->logic->Go();
    }
    EXPECT_EQ(Calls(), (Strings{"lit true", "lit true", "lit true"})) << "the chain goes on";
    EXPECT_EQ(WarningLines(), Strings{"2 FormParams: poked is missing: its step is skipped"});
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_EQ(LogLines().size(), 1u) << "no exception";
}
TEST_F(FormParamsTest, AListOfThreeVariablesHoldsThreeElementsOnEveryRun)
{
    params->Gather();
    params->Gather();
    EXPECT_EQ(Calls(),
              (Strings{"list 3: Form Left, Form Poked, Form Right", "list 3: Form Left, Form Poked, Form Right"}));
}
} // namespace
} // namespace GameTest
