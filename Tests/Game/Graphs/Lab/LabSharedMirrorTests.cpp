// The Lab's one laser mirror under its master: the kinetic corner's mirror is the cabinet's second
// emitter. The cabinet's third receiver re-aims that mirror (active, its hint set and hint, its
// second target, unsolved); solved there, the kinetic graph raises "LaserPuzzle2Solved", and the
// master's connection runs the cabinet's "LaserBeamActive" in the same call (its first emitter active
// with its laser on). Before the re-aim, a solve on the first target raises only
// "LaserPuzzleSolved".
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/Lab.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/SaveSceneSupport.h"

#include <string>

namespace GameTest::LabSharedMirrorCases
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LAB_Cabinet.literals.inc"
#undef GRAPH_LITERAL

class LabSharedMirrorTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> managers = Make("Game Controller");
        controller = Wake(Add<Game::GameController>(managers));
        RestoreStartupSwitches();
        AddSavePath(managers);
        // The one mirror, at home on its first target, with the hint set the cabinet selects.
        mirror = Add<Game::PuzzleItemLaserMirror>(Make(kKinetLaserEmitter));
        mirror->targets = Game::LampTargets::New(2);
        for (int32_t i = 0; i < 2; ++i)
            mirror->targets->Data()[i] = Make(("Target" + std::to_string(i)).c_str())->get_transform();
        mirror->hintSets->Add(qv::New<Game::PuzzleItemHintSet>());
        mirror->hints->Add(Text("a hint"));
        mirror->SetHintAvailable(false);
        mirror->SetState(2);
        emitter1 = Add<Game::PuzzleItemLaserMirror>(Make(kLaserEmitter1Object));
        emitter1->SetState(0);
        // The third receiver, active, and its item in the inventory.
        qv::Ref<TarvoEngine::GameObject> receiverObject = Make(kReceiver3Object);
        receiver = Add<Game::PuzzleItemReceiveInventory>(receiverObject);
        receiver->SetState(2);
        dropped = Add<Game::InventoryDroppedOnReceiverEvent>(receiverObject);
        item = Make(kReceiver3ItemObject);
        inventory = Add<Game::InventoryManager>(Make("Inventory"));
        inventory->Items->Add(Add<Game::InventoryItem>(item));
        Add<Game::Face>(Make(kCabObj37Object));
        // The Lab's graph part: the master object and the one host.
        qv::Ref<TarvoEngine::GameObject> master = Make("Graph Master");
        Add<Game::GraphMasterComponent>(master);
        Add<Game::GraphStartEvent>(master);
        Add<Game::LevelLoadEvent>(master);
        lab = Add<Game::LabComponent>(Make("Lab.Graph"));
        lab->Start();
        // The solve event the kinetic graph added to the mirror hears the mirror from its Start.
        mirror->get_gameObject()->GetComponent<Game::PuzzleItemSolvedEvent>()->Start();
        qv::Ref<Game::LAB_Kinet> kinet = FieldOf<qv::Ref<Game::LAB_Kinet>>(lab->logic.get(), "LAB_Kinet");
        kinet->add_LaserPuzzleSolved(qv::MakeDelegateFromLambda<Game::LAB_Kinet::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::LAB_Kinet::GraphEventArgs>) { ++atFirst; }));
        kinet->add_LaserPuzzle2Solved(qv::MakeDelegateFromLambda<Game::LAB_Kinet::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::LAB_Kinet::GraphEventArgs>) { ++atSecond; }));
    }
    void DropThirdItem()
    {
        qv::Ref<Game::InventoryDroppedEventArgs> args = qv::New<Game::InventoryDroppedEventArgs>();
        args->Item = item;
        Raise(dropped.get(), "ItemDropped", args);
    }

    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::PuzzleItemLaserMirror> mirror, emitter1;
    qv::Ref<Game::PuzzleItemReceiveInventory> receiver;
    qv::Ref<Game::InventoryDroppedOnReceiverEvent> dropped;
    qv::Ref<TarvoEngine::GameObject> item;
    qv::Ref<Game::LabComponent> lab;
    int atFirst = 0, atSecond = 0;
};

TEST_F(LabSharedMirrorTest, TheCabinetsReAimReachesTheKineticMirrorWhoseSecondSolveRunsTheCabinetsLaser)
{
    // On its first target: "LaserPuzzleSolved" only; the cabinet's laser stays off.
    mirror->Solve();
    EXPECT_EQ(atFirst, 1);
    EXPECT_EQ(atSecond, 0);
    EXPECT_FALSE(emitter1->get_LaserOn());

    // The third receiver's drop re-aims the one mirror, in the frame of the drop.
    DropThirdItem();
    EXPECT_EQ(receiver->get_State(), 0);
    EXPECT_EQ(mirror->get_State(), 2);
    EXPECT_EQ(mirror->get_HintSetIndex(), 0);
    EXPECT_TRUE(mirror->get_HintAvailable());
    EXPECT_EQ(mirror->GetTargetIndex(), 1);
    EXPECT_FALSE(mirror->get_IsSolved());
    EXPECT_EQ(emitter1->get_State(), 2);
    EXPECT_FALSE(emitter1->get_LaserOn());

    // Solved on the second target: "LaserPuzzle2Solved", and inside that call the cabinet's
    // "LaserBeamActive" turns its first emitter's laser on.
    mirror->Solve();
    EXPECT_EQ(atFirst, 1);
    EXPECT_EQ(atSecond, 1);
    EXPECT_TRUE(emitter1->get_LaserOn());
    EXPECT_EQ(emitter1->get_State(), 2);
}
} // namespace GameTest::LabSharedMirrorCases
