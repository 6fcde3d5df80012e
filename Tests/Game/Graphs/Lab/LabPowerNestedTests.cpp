// The power corner's graph standalone on its own component and nested under a test master (the
// kit's fan-out, as the Lab's master holds it): the same scene events on the same scene give the
// same slot file, the saver's flags under the sub-graph's field name instead of the graph's root.
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Core/LzfCodec.h"
#include "Game/Graphs/Lab/LAB_Power.graph.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/SmallEffects.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/Lab/LabPowerNested.graph.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace GameTest::LabPowerNestedGraph
{
#define LAB_DATA(id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LabData.def"
#undef LAB_DATA

class LabPowerNestedTest : public SaveSceneFixture
{
  protected:
    void TearDown() override
    {
        items.clear();
        SaveSceneFixture::TearDown();
    }
    qv::Ref<Game::PuzzleItem> Item(const char* name, int state)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(Make(name));
        item->Start();
        item->SetState(state);
        items.push_back(item);
        return item;
    }
    qv::Ref<Game::InventoryItem> Held(const qv::Ref<TarvoEngine::GameObject>& go, bool given)
    {
        qv::Ref<Game::InventoryItem> item = Add<Game::InventoryItem>(go);
        if (given)
            inventory->Items->Add(item);
        return item;
    }
    qv::Ref<Game::PuzzleItemReceiveInventory> Receiver(const char* name, int state,
                                                       const qv::Ref<Game::InventoryItem>& meant)
    {
        qv::Ref<Game::PuzzleItemReceiveInventory> r = Add<Game::PuzzleItemReceiveInventory>(Make(name));
        r->items->Add(meant);
        r->SetState(state);
        items.push_back(r);
        return r;
    }
    static void Hidden(const qv::Ref<Game::PuzzleItem>& item)
    {
        item->get_gameObject()->AddComponent<Game::VisibilityController>()->SetVisible(false);
    }

    // The corner's items the scene events reach without a camera: the fuse, its receiver and box,
    // the key and the socket, the charged cell and the plug (puzzle items as well), the first cell
    // with its slot and receiver, the gauge, the notes and two lamps.
    void BuildScene()
    {
        Add<Game::GraphMasterComponent>(Make(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str()));
        qv::Ref<TarvoEngine::GameObject> managers = Make("Managers");
        Wake(Add<Game::GameController>(Make(kGameController)));
        RestoreStartupSwitches();
        AddSavePath(managers);
        inventory = Add<Game::InventoryManager>(managers);
        fuse = Held(Make(kPowerFuse), true);
        fuseReceiver = Receiver(kPowerFuseReceiver, 2, fuse);
        Hidden(Item(kPowerFuseBox, 0));
        keyItem = Item(kPowerKey, 2);
        key = Held(keyItem->get_gameObject(), true);
        chargedCell = Item(kChargedCell, 2);
        Held(chargedCell->get_gameObject(), true)->State = Text(kDrainedState);
        plug = Item(kPowerPlug, 2);
        qv::Ref<Game::InventoryItem> plugItem = Held(plug->get_gameObject(), true);
        Receiver(kPowerSocket, 0, plugItem);
        firstCell = Held(Make(kPowerFirstCell), false);
        firstCell->State = Text(kChargedState);
        Receiver(kPowerCellReceiver, 0, firstCell);
        cellSlot = Item(kPowerCellSlot, 2);
        Hidden(cellSlot);
        Add<Game::TremblingGauge>(Make(kPowerGauge));
        qv::Ref<Game::PuzzleItem> notes = Item(kPowerNotes, 0);
        notes->hints->Add(Text("LAB_POWER_HINT_NOTES"));
        notes->hintAvailable = false;
        for (const char* lamp : {kPowerLamp1, kPowerLamp2})
            Add<Game::LabMaterialFloatSwitch>(Make(lamp));
    }
    // The graph on its host, started with the event components it added; the saver collects the
    // scene's saveable components as a level's start does.
    void Place(bool nested)
    {
        qv::Ref<TarvoEngine::GameObject> host = Make("Lab Power Graph");
        if (nested)
            Add<Game::LabPowerNestedComponent>(host)->Start();
        else
            Add<Game::LAB_PowerComponent>(host)->Start();
        Add<Game::GraphStateSaver>(host);
        for (const qv::Ref<Game::PuzzleItem>& item : items)
        {
            qv::Ref<TarvoEngine::GameObject> go = item->get_gameObject();
            if (qv::Ref<Game::PuzzleItemSolvedEvent> e = go->GetComponent<Game::PuzzleItemSolvedEvent>(); !e.IsNull())
                e->Start();
            if (qv::Ref<Game::InventoryDroppedOnReceiverEvent> e =
                    go->GetComponent<Game::InventoryDroppedOnReceiverEvent>();
                !e.IsNull())
                e->Start();
        }
        saver->CollectSaveables();
    }
    // The events, each followed by the save it asks for: the fuse placed (checkpoint 11), the key
    // taken (10), the charged cell's and the plug's solves (plain saves), the first cell taken back
    // (4). The slot file decompressed, after its header (whose lengths count the saver's paths).
    std::string Play(bool nested)
    {
        BuildScene();
        Place(nested);
        std::vector<bool> saved;
        fuseReceiver->DropItem(fuse, TarvoEngine::Vector2{0.5f, 0.5f});
        saved.push_back(Saved());
        for (const qv::Ref<Game::PuzzleItem>& solved : {keyItem, chargedCell, plug, cellSlot})
        {
            solved->Solve();
            saved.push_back(Saved());
        }
        EXPECT_EQ(saved, std::vector<bool>(5, true)) << (nested ? "nested" : "standalone");
        EXPECT_FALSE(inventory->Items->Contains(key)) << "the key is used";
        EXPECT_TRUE(inventory->Items->Contains(firstCell)) << "the first cell is back";
        std::ifstream file(Game::SaveManager::GetLocalSlotPath(0), std::ios::binary);
        const std::vector<uint8_t> packed{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::vector<uint8_t> content;
        std::string error;
        EXPECT_TRUE(Game::LzfCodec::Decompress(packed.data(), packed.size(), content, error)) << error;
        EXPECT_GT(content.size(), Game::SaveFileHeader::kSize);
        return content.size() > Game::SaveFileHeader::kSize
                   ? std::string(content.begin() + Game::SaveFileHeader::kSize, content.end())
                   : std::string();
    }

    std::vector<qv::Ref<Game::PuzzleItem>> items;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::InventoryItem> fuse, key, firstCell;
    qv::Ref<Game::PuzzleItemReceiveInventory> fuseReceiver;
    qv::Ref<Game::PuzzleItem> keyItem, chargedCell, plug, cellSlot;
};

TEST_F(LabPowerNestedTest, TheSameEventsGiveTheSameSlotFileStandaloneAndNestedUnderAMaster)
{
    const std::string standalone = Play(false);
    // A fresh scene and save folder for the nested graph.
    TearDown();
    SetUp();
    std::string nested = Play(true);
    const std::vector<int32_t> expected = {
        Game::GameProgress::CheckpointId(Text(kPowerCheckpoint11)),
        Game::GameProgress::CheckpointId(Text(kPowerCheckpoint10)),
        Game::GameProgress::CheckpointId(Text(kPowerCheckpoint4)),
    };
    EXPECT_EQ(SlotCheckpoints(*progress), expected);
    // The nested graph's flags are saved under its field's name, the standalone graph's at the root.
    const std::string root = "<path>(graph)</path>", field = "<path>power</path>";
    EXPECT_NE(standalone.find(root), std::string::npos) << standalone;
    EXPECT_NE(standalone.find(std::string("<objectName>") + kPowerCellSlot + "</objectName>"), std::string::npos)
        << "the items' records are saved";
    size_t at = 0;
    int moved = 0;
    while ((at = nested.find(field, at)) != std::string::npos)
        nested.replace(at, field.size(), root), ++moved;
    EXPECT_EQ(moved, 2) << "FirstStage and FourthReceiverDone";
    EXPECT_EQ(nested, standalone);
}
} // namespace GameTest::LabPowerNestedGraph
