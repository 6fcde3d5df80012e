// The two small common graphs: solving the watched item unlocks the puzzle box's face and asks the
// controller to focus it; the master graph's start plays the cutscene through the controller.
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Common/FaceUnlockGraph.graph.h"
#include "Game/Graphs/Common/StartCutsceneGraph.graph.h"
#include "Game/Objects/Face.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SavingTestSupport.h"

namespace GameTest::CommonGraphs
{
class CommonGraphsTest : public PuzzleFixture
{
  protected:
    template <class C> qv::Ref<C> Place()
    {
        qv::Ref<C> component = Add<C>(Make("Graph Host"));
        component->Start();
        return component;
    }
    static bool Mentions(const FailedAsserts& asserts, const char* words)
    {
        for (size_t i = 0; i < asserts.size(); ++i)
            if (asserts[i].find(words) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(CommonGraphsTest, SolvingTheWatchedItemUnlocksAndFocusesTheFace)
{
    qv::Ref<Game::Face> face = Add<Game::Face>(Make("Face Unlock Face"));
    Add<Game::GameController>(Make("Face Unlock Controller"));
    qv::Ref<ProbeItem> item = Add<ProbeItem>(Make("Face Unlock Item"));
    ASSERT_TRUE(face->get_Locked());
    qv::Ref<Game::FaceUnlockGraphComponent> graph = Place<Game::FaceUnlockGraphComponent>();
    ASSERT_FALSE(item->get_gameObject()->GetComponent<Game::PuzzleItemSolvedEvent>().IsNull())
        << "the event component was added";
    item->get_gameObject()->GetComponent<Game::PuzzleItemSolvedEvent>()->Start();
    FailedAsserts asserts;
    item->Solve();
    EXPECT_FALSE(face->get_Locked());
    // The face has no camera target here: the controller's refusal shows it was asked to focus it.
    EXPECT_TRUE(Mentions(asserts, "camera target"));
    graph->OnDisable();
    face->Lock();
    item->Unsolve();
    item->Solve();
    EXPECT_TRUE(face->get_Locked()) << "unhooked while disabled";
}

TEST_F(CommonGraphsTest, TheGraphStartPlaysTheCutsceneThroughTheController)
{
    Add<Game::GraphMasterComponent>(Make("Graph Master"));
    qv::Ref<Game::GameController> controller = Add<Game::GameController>(Make("Start Cutscene Controller"));
    Add<Game::Cutscene>(Make("Start Cutscene"));
    Add<TarvoEngine::Camera>(Make("Start Cutscene Camera"));
    Add<Game::Face>(Make("Start Cutscene Face"));
    Place<Game::StartCutsceneGraphComponent>();
    qv::Ref<Game::GraphStartEvent> start =
        Game::GraphRuntime::GetMasterGameObject()->GetComponent<Game::GraphStartEvent>();
    ASSERT_FALSE(start.IsNull()) << "added to the master object";
    FailedAsserts asserts;
    start->Start();
    // The controller (without a camera rig) refuses the cutscene for its face's missing target.
    EXPECT_TRUE(Mentions(asserts, "camera target"));
    EXPECT_EQ(controller->InputBlockCount(), 0);
}
} // namespace GameTest::CommonGraphs
