// The Lab ferrofluid graph on a test scene: the two dials feed their own values, a wrong piece
// changes nothing, the right one locks the receiver, raises the pool's stage, offers its hint and
// saves checkpoint 2 (the stage step skipped without the pool's script, the chain ended at it
// without the pool object), the pool's solve reveals the item and saves checkpoint 1, the revealed
// item's solve frees the dials, and "Start" blocks touches for 5 s.
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/Lab_FerroFluid.graph.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFerroFluid.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"

#include <string>
#include <vector>

namespace GameTest::LabFerroFluidGraph
{
// Each row of the literals file becomes a constant named k plus its id, so the row with id
// FerroFluidObject yields kFerroFluidObject. The scene is thus built from the same list of names
// as the graph's literals; the graph and role columns are dropped here.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/Lab_FerroFluid.literals.inc"
#undef GRAPH_LITERAL

// A test calls BuildScene first and Place second, then acts through Turn, Drop or Solve. Place
// reads poolItem, revealed and receiver, which BuildScene fills in.
class LabFerroFluidGraphTest : public SaveSceneFixture
{
  public:
    // How the pool object is made: with its script, with a plain puzzle item, not at all (named
    // otherwise).
    enum class Pool
    {
        Script,
        NoScript,
        // The object still exists and carries a ProbeItem, so poolItem is usable in this case too;
        // it just does not answer to the name in kFerroFluidObject.
        Renamed,
    };

  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        // Set after the base setup, as the default step for these tests. The input block test
        // replaces it with one sixtieth.
        s_DeltaTime = 0.1f;
    }
    void TearDown() override
    {
        graph = nullptr;
        SaveSceneFixture::TearDown();
    }
    qv::Ref<Game::PuzzleItemRotateSegments> Dial(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        qv::Ref<Game::PuzzleItemRotateSegments> dial = Add<Game::PuzzleItemRotateSegments>(go);
        // Five segments lie 360 / 5 = 72 degrees apart, the step that Turn uses. Change both
        // together.
        dial->segmentCount = 5;
        dial->Start();
        // In these tests state 2 is a dial that is free to turn and state 0 a locked one.
        dial->SetState(2);
        return dial;
    }
    void BuildScene(Pool pool)
    {
        Add<Game::GraphMasterComponent>(Make(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str()));
        qv::Ref<TarvoEngine::GameObject> managers = Make("Managers");
        controller = Wake(Add<Game::GameController>(Make("Game Controller")));
        RestoreStartupSwitches();
        AddSavePath(managers);
        inventory = Add<Game::InventoryManager>(managers);
        qv::Ref<TarvoEngine::GameObject> poolObject =
            Make(pool == Pool::Renamed ? "Lab.Pool.Elsewhere" : kFerroFluidObject);
        if (pool == Pool::Script)
        {
            ferroFluid = Add<Game::PuzzleItemFerroFluid>(poolObject);
            ferroFluid->shapeSets = Game::FerroFluidShapeSets::New(2);
            // Both slots get their own set, so stage index 1, reached by the placement, has an
            // entry as well as index 0.
            for (int i = 0; i < 2; ++i)
                ferroFluid->shapeSets->Data()[i] = qv::New<Game::PuzzleItemFerroFluidShapeSet>();
            poolItem = ferroFluid;
        }
        else
            poolItem = Add<ProbeItem>(poolObject);
        // Its hint starts withheld; the placement offers it.
        poolItem->hints->Add(Text("LAB_FERROFLUID_HINT"));
        poolItem->hintAvailable = false;
        fixedDial = Dial(Make(kFixedDialObject));
        qv::Ref<TarvoEngine::GameObject> placedObject = Make(kPlacedDialObject);
        placedDialVisibility = Add<Game::VisibilityController>(placedObject);
        // Hidden beforehand, so that finding it visible after the drop proves the graph showed it.
        placedDialVisibility->SetVisible(false);
        placedDial = Dial(placedObject);
        // Dial() leaves the state at 2. It goes back to 0 here because the placement is expected
        // to raise it to 2.
        placedDial->SetState(0);
        receiver = Add<Game::PuzzleItemReceiveInventory>(Make(kDialReceiverObject));
        receiver->SetState(2);
        piece = Add<Game::InventoryItem>(Make(kDialPieceItem));
        // The piece must be held before the drop, otherwise its absence afterwards would prove
        // nothing.
        inventory->Items->Add(piece);
        qv::Ref<TarvoEngine::GameObject> revealedObject = Make(kRevealedObject);
        revealed = Add<ProbeItem>(revealedObject);
        revealedVisibility = Add<Game::VisibilityController>(revealedObject);
        revealedVisibility->SetVisible(false);
    }
    void Place()
    {
        // The graph is started once the scene objects exist, and its Start must come before the
        // event components are fetched below, since it is what adds them.
        graph = Add<Game::Lab_FerroFluidComponent>(Make("Lab FerroFluid Graph"));
        graph->Start();
        // The event components the graph added start as the engine would start them.
        for (const qv::Ref<TarvoEngine::GameObject>& go : {poolItem->get_gameObject(), revealed->get_gameObject()})
            if (qv::Ref<Game::PuzzleItemSolvedEvent> e = go->GetComponent<Game::PuzzleItemSolvedEvent>(); !e.IsNull())
                e->Start();
        // No null check here, unlike the loop above: the receiver has its expected name in all
        // three pool cases, while a renamed pool object may carry no solved event.
        receiver->get_gameObject()->GetComponent<Game::InventoryDroppedOnReceiverEvent>()->Start();
        // Start-up messages are dropped, so NullReferences() counts from the end of Place.
        LogLines().clear();
    }
    // Turned onto the segment at rest, then one fixed step: the dial raises its change.
    static void Turn(const qv::Ref<Game::PuzzleItemRotateSegments>& dial, int segment)
    {
        // The dial's current state is saved into the record first and then only the angle and
        // turns are changed, so the load keeps the rest as it was.
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(dial->CreateState());
        dial->SaveState(record);
        // Segment 3 gives 72 * 3 = 216 degrees, exactly on a segment.
        record->angle = 72.0f * float(segment);
        record->turns = 0;
        dial->LoadState(record, 1);
        dial->FixedUpdate();
    }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static int32_t CheckpointOf(const char* name) { return Game::GameProgress::CheckpointId(Text(name)); }
    static size_t NullReferences()
    {
        size_t n = 0;
        // Counts lines, not mentions: a line that names the exception twice adds one. The total
        // runs on through a test, as nothing clears the log after Place.
        for (const std::string& line : LogLines())
            n += line.find("NullReferenceException") != std::string::npos ? 1 : 0;
        return n;
    }
    void Drop(const qv::Ref<Game::InventoryItem>& item) { receiver->DropItem(item, TarvoEngine::Vector2{0.5f, 0.5f}); }

    qv::Ref<Game::Lab_FerroFluidComponent> graph;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    // Null unless the scene was built with Pool::Script, so tests that read it directly must use
    // that case. poolItem is set in every case.
    qv::Ref<Game::PuzzleItemFerroFluid> ferroFluid;
    qv::Ref<Game::PuzzleItem> poolItem;
    qv::Ref<Game::PuzzleItemRotateSegments> fixedDial, placedDial;
    qv::Ref<Game::VisibilityController> placedDialVisibility, revealedVisibility;
    qv::Ref<Game::PuzzleItemReceiveInventory> receiver;
    qv::Ref<Game::InventoryItem> piece;
    qv::Ref<ProbeItem> revealed;
};

TEST_F(LabFerroFluidGraphTest, EachDialFeedsOnlyItsOwnValueAndAWrongPieceChangesNothing)
{
    BuildScene(Pool::Script);
    Place();
    Turn(fixedDial, 3);
    EXPECT_EQ(ferroFluid->get_MagnetA(), 3) << "the fixed dial before the placement";
    EXPECT_EQ(ferroFluid->get_MagnetB(), 0);
    EXPECT_EQ(ferroFluid->get_ShapeSetIndex(), 0) << "still the first stage";
    Turn(placedDial, 2);
    EXPECT_EQ(ferroFluid->get_MagnetA(), 3);
    EXPECT_EQ(ferroFluid->get_MagnetB(), 2) << "the placed dial";

    qv::Ref<Game::InventoryItem> other = Add<Game::InventoryItem>(Make("Lab Pebble"));
    // Put in the inventory first, so that its staying there after the drop is a real result.
    inventory->Items->Add(other);
    Drop(other);
    EXPECT_TRUE(inventory->Items->Contains(other)) << "a wrong item stays";
    EXPECT_TRUE(inventory->Items->Contains(piece));
    EXPECT_EQ(receiver->get_State(), 2);
    EXPECT_FALSE(placedDialVisibility->get_IsVisible());
    EXPECT_EQ(placedDial->get_State(), 0);
    EXPECT_EQ(ferroFluid->get_ShapeSetIndex(), 0);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(NullReferences(), 0u);
}

struct PieceCase
{
    const char* name;
    LabFerroFluidGraphTest::Pool pool;
    // Expected after the drop: whether the pool's hint is on offer, and whether a save was made.
    bool hinted, saved;
    size_t nullReferences;
};

class LabFerroFluidPieceTest : public LabFerroFluidGraphTest, public ::testing::WithParamInterface<PieceCase>
{
};

TEST_P(LabFerroFluidPieceTest, TheRightPieceLocksTheReceiverRaisesThePoolOffersItsHintAndSavesCheckpointTwo)
{
    const PieceCase& c = GetParam();
    BuildScene(c.pool);
    Place();
    Drop(piece);
    EXPECT_FALSE(inventory->Items->Contains(piece));
    EXPECT_TRUE(placedDialVisibility->get_IsVisible());
    EXPECT_EQ(receiver->get_State(), 0);
    EXPECT_EQ(placedDial->get_State(), 2);
    // With the renamed object the graph does not reach the probe item, which keeps its state 0.
    // The receiver, dial and inventory checks above hold in all cases, because those steps run
    // before the chain ends.
    EXPECT_EQ(poolItem->get_State(), c.pool == Pool::Renamed ? 0 : 2);
    if (c.pool == Pool::Script)
    {
        EXPECT_EQ(ferroFluid->get_ShapeSetIndex(), 1) << "stage 1";
    }
    EXPECT_EQ(poolItem->get_HintAvailable(), c.hinted);
    EXPECT_EQ(Saved(), c.saved);
    const std::vector<int32_t> expected =
        c.saved ? std::vector<int32_t>{CheckpointOf(kCheckpointTwo)} : std::vector<int32_t>{};
    EXPECT_EQ(Checkpoints(), expected);
    EXPECT_EQ(NullReferences(), c.nullReferences);
}

// The last argument names each case from its name field; GoogleTest needs these names to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Pools, LabFerroFluidPieceTest,
    ::testing::Values(PieceCase{"WithItsScript", LabFerroFluidGraphTest::Pool::Script, true, true, 0},
                      // The stage step skipped, the rest runs.
                      PieceCase{"WithoutItsScript", LabFerroFluidGraphTest::Pool::NoScript, true, true, 0},
                      // The chain ends at the stage step.
                      PieceCase{"NotFound", LabFerroFluidGraphTest::Pool::Renamed, false, false, 1}),
    [](const ::testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

TEST_F(LabFerroFluidGraphTest, ThePoolsSolveRevealsTheItemLocksTheDialsAndTheRevealedSolveFreesThem)
{
    BuildScene(Pool::Script);
    Place();
    Drop(piece);
    // Reading Saved() also resets it, as the false at the end of this test relies on. This read
    // therefore uses up the placement's save, and the next true must come from the pool's solve.
    ASSERT_TRUE(Saved());
    ferroFluid->Solve();
    EXPECT_TRUE(revealedVisibility->get_IsVisible());
    EXPECT_EQ(revealed->get_State(), 2);
    EXPECT_EQ(fixedDial->get_State(), 0);
    EXPECT_EQ(placedDial->get_State(), 0);
    EXPECT_TRUE(Saved());
    // The order is that of saving: the placement's checkpoint two comes first, then the solve's
    // checkpoint one.
    EXPECT_EQ(Checkpoints(), (std::vector<int32_t>{CheckpointOf(kCheckpointTwo), CheckpointOf(kCheckpointOne)}));

    revealed->Solve();
    EXPECT_EQ(fixedDial->get_State(), 2);
    EXPECT_EQ(placedDial->get_State(), 2);
    EXPECT_TRUE(ferroFluid->get_IsSolved()) << "the pool stays solved";
    EXPECT_FALSE(Saved());
}

TEST_F(LabFerroFluidGraphTest, StartBlocksTouchesForThreeHundredFramesAtOneSixtieth)
{
    BuildScene(Pool::Script);
    Place();
    // Five seconds at 60 frames each second make the 300 frames expected below.
    s_DeltaTime = 1.0f / 60.0f;
    graph->logic->StartInput();
    int frames = 0;
    // The cap of 400 ends the loop if the block is not lifted, so the test fails on the count
    // instead of hanging. A block that did not start would give 0 frames and fail as well.
    while (controller->get_IsInputBlocked() && frames < 400)
    {
        graph->Update();
        ++frames;
    }
    EXPECT_EQ(frames, 300);
    EXPECT_EQ(controller->InputBlockCount(), 0);
}

TEST_F(LabFerroFluidGraphTest, WithoutThePoolObjectEachDialTurnLogsOneNullReference)
{
    BuildScene(Pool::Renamed);
    Place();
    Turn(fixedDial, 3);
    EXPECT_EQ(NullReferences(), 1u) << "the first value";
    // The segment differs from the previous 3, so the dial has a change to raise. The expected
    // counts are running totals: 1, 2, 3.
    Turn(fixedDial, 1);
    EXPECT_EQ(NullReferences(), 2u);
    Turn(placedDial, 4);
    EXPECT_EQ(NullReferences(), 3u) << "the second value";
}
TEST_F(LabFerroFluidGraphTest, AfterDisableAndEnableEachTurnIsHandledOnce)
{
    // Without the pool every handled turn logs one null-reference, which counts the handlers.
    BuildScene(Pool::Renamed);
    Place();
    // Two rounds let a leftover handler show up: two dials handled once each give 2 lines after
    // round one and 4 after round two, and a doubled listener would exceed that. The round number
    // is also the segment, so each turn is a change.
    for (int round = 1; round <= 2; ++round)
    {
        graph->OnDisable();
        graph->OnEnable();
        graph->Update(); // the frame step binds the fixed dial's listener again
        Turn(fixedDial, round);
        Turn(placedDial, round);
        EXPECT_EQ(NullReferences(), size_t(2 * round)) << round;
    }
}
TEST_F(LabFerroFluidGraphTest, ADestroyedFixedDialIsBoundAgainInTheNextFrameOnce)
{
    BuildScene(Pool::Renamed);
    Place();
    // Destroyed at once, so the new dial made under the same name is the one left to be found.
    // fixedDial still refers to the old one, hence the separate variable.
    TarvoEngine::Object::DestroyImmediate(fixedDial->get_gameObject());
    qv::Ref<Game::PuzzleItemRotateSegments> again = Dial(Make(kFixedDialObject));
    Turn(again, 1);
    EXPECT_EQ(NullReferences(), 0u) << "not heard before the frame";
    graph->Update();
    // The second frame checks that a dial already bound does not get a second listener, which
    // would make the next turn log two lines.
    graph->Update();
    Turn(again, 2);
    EXPECT_EQ(NullReferences(), 1u) << "heard once";
}
} // namespace GameTest::LabFerroFluidGraph
