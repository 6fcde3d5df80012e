// The inventory strip: slots and the offset, scrolling and removal, flashing by slot, taps that
// toggle examining, and dragging: when it may start, the hover alpha, the droppable sound once per
// entry into an accepting place, and the drop at the release.
#include "Game/Camera/CameraController.h"
#include "Tests/Game/Objects/InventoryTestSupport.h"

namespace GameTest::InventoryViewerSuite
{
using Game::InventoryViewer;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

class InventoryViewerTest : public InventoryFixture
{
  protected:
    void AddEntries(int n)
    {
        for (int i = 0; i < n; ++i)
            viewer->Add(Text(("Item " + std::to_string(i)).c_str()), nullptr);
    }
    std::vector<bool> SlotsShown()
    {
        std::vector<bool> shown;
        for (int32_t i = 0; i < viewer->Slots->get_Count(); ++i)
            shown.push_back(viewer->Slots->get_Item(i)->get_gameObject()->get_activeSelf());
        return shown;
    }
    // Takes a slot index, not an entry index: with an offset of 2, slot 2 gives entry 4. A dash
    // marks a slot without an entry.
    std::string EntryOf(int slot)
    {
        qv::Ref<InventoryViewer::Entry> e = viewer->GetEntryForSlot(viewer->Slots->get_Item(slot));
        return e.IsNull() ? "-" : e->Name->ToUtf8();
    }
    // Puts the drag icon where the world point shows on the main (here also the UI) camera.
    void MoveIconOver(Vector3 world) { viewer->DragIcon->get_transform()->set_position(Vector3{world.x, world.y, -5}); }
    qv::Ref<TarvoEngine::GameObject> SlotObject(int i) { return viewer->Slots->get_Item(i)->get_gameObject(); }
};

TEST_F(InventoryViewerTest, FewerEntriesThanSlotsForceOffsetZeroAndHideTheEmptySlots)
{
    // Five entries over three slots allow a largest offset of 5 - 3 = 2, which the two scrolls
    // reach. After three removals two entries remain; 2 - 3 would be negative, so the offset has
    // to stop at 0.
    AddEntries(5);
    viewer->ScrollRight();
    viewer->ScrollRight();
    EXPECT_EQ(viewer->get_Offset(), 2);
    viewer->Remove(Text("Item 4"));
    viewer->Remove(Text("Item 3"));
    viewer->Remove(Text("Item 2"));
    EXPECT_EQ(viewer->get_Offset(), 0);
    EXPECT_EQ(SlotsShown(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(EntryOf(2), "-");
}

TEST_F(InventoryViewerTest, RemovingTheLastEntriesPullsTheOffsetBackSoTheLastSlotShowsTheLastEntry)
{
    // Six entries give a largest offset of 3, so the last two of the five scrolls change nothing.
    // Removing one entry lowers the limit to 5 - 3 = 2, where slot 2 shows entry 4.
    AddEntries(6);
    for (int i = 0; i < 5; ++i)
        viewer->ScrollRight();
    EXPECT_EQ(viewer->get_Offset(), 3) << "the clamp keeps the last slot filled";
    viewer->Remove(Text("Item 5"));
    EXPECT_EQ(viewer->get_Offset(), 2);
    EXPECT_EQ(EntryOf(2), "Item 4");
    viewer->ScrollRight();
    EXPECT_EQ(viewer->get_Offset(), 2) << "at the end";
    // Four steps left from offset 2 are two more than needed, to check the lower bound.
    for (int i = 0; i < 4; ++i)
        viewer->ScrollLeft();
    EXPECT_EQ(viewer->get_Offset(), 0);
}

TEST_F(InventoryViewerTest, OneNameMayHaveTwoEntriesAndRemovingItRemovesBoth)
{
    // The twins stand on both sides of another entry, so a removal that stopped at the first match
    // would leave one behind.
    viewer->Add(Text("Twin"), nullptr);
    viewer->Add(Text("Other"), nullptr);
    viewer->Add(Text("Twin"), nullptr);
    viewer->Remove(Text("Twin"));
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Other"}));
}

TEST_F(InventoryViewerTest, FlashingBelongsToTheVisibleSlot)
{
    AddEntries(4);
    // The name is looked up among the entries in view: at offset 0 the slots show Item 0 to Item
    // 2, so flashing Item 3 leaves the last slot dark.
    viewer->Flash(Text("Item 3"));
    EXPECT_FALSE(viewer->Slots->get_Item(2)->Flash->get_enabled()) << "scrolled out of view";
    viewer->Flash(Text("Item 1"));
    EXPECT_TRUE(viewer->Slots->get_Item(1)->Flash->get_enabled());
    // Slot 1 now shows Item 2 and goes on flashing, although the flash was asked for Item 1. A
    // null name turns it off.
    viewer->ScrollRight();
    EXPECT_TRUE(viewer->Slots->get_Item(1)->Flash->get_enabled()) << "scrolling does not move it";
    viewer->Flash(nullptr);
    EXPECT_FALSE(viewer->Slots->get_Item(1)->Flash->get_enabled());
}

TEST_F(InventoryViewerTest, ATapTogglesExaminingUnlessInputIsBlocked)
{
    Game::InventoryManager::AddItem(red, nullptr, true);
    controller->BlockInput();
    viewer->Tap(SlotObject(0));
    EXPECT_TRUE(manager->get_Selected().IsNull());
    controller->UnblockInput();
    viewer->Tap(SlotObject(0));
    EXPECT_EQ(manager->get_Selected().get(), red.get());
    viewer->Tap(SlotObject(0));
    EXPECT_TRUE(manager->get_Selected().IsNull());
    // Slot 1 has no entry and the second object is no slot at all; neither tap may select an item.
    viewer->Tap(SlotObject(1));
    viewer->Tap(Make("Not A Slot"));
    EXPECT_TRUE(manager->get_Selected().IsNull());
}

TEST_F(InventoryViewerTest, NoDragStartsWithoutAFocusedCameraOrWhileExamining)
{
    Game::InventoryManager::AddItem(red, nullptr, true);
    // Each later refusal is tried with the earlier obstacles cleared, so a single condition
    // accounts for it. The last call runs with all of them lifted and must start the drag.
    viewer->BeginDrag(SlotObject(0));
    EXPECT_TRUE(viewer->get_Dragged().IsNull()) << "no camera controller";
    Add<Game::CameraController>(cameraObject);
    viewer->BeginDrag(SlotObject(0));
    EXPECT_TRUE(viewer->get_Dragged().IsNull()) << "not focused";
    FocusCamera();
    controller->ExamineItem(red);
    viewer->BeginDrag(SlotObject(0));
    EXPECT_TRUE(viewer->get_Dragged().IsNull()) << "examining";
    controller->ExamineItem(nullptr);
    controller->BlockInput();
    viewer->BeginDrag(SlotObject(0));
    EXPECT_TRUE(viewer->get_Dragged().IsNull()) << "blocked";
    controller->UnblockInput();
    viewer->BeginDrag(SlotObject(1));
    EXPECT_TRUE(viewer->get_Dragged().IsNull()) << "an empty slot";
    viewer->BeginDrag(SlotObject(0));
    ASSERT_FALSE(viewer->get_Dragged().IsNull());
    EXPECT_TRUE(viewer->DragIcon->get_gameObject()->get_activeSelf());
    EXPECT_EQ(viewer->DragIcon->get_MainTexture().get(), red->Renderer->get_Texture().get());
    EXPECT_FLOAT_EQ(viewer->DragIcon->get_transform()->get_localScale().x, 128.0f);
}

TEST_F(InventoryViewerTest, TheHoverShowsTheIconFaintWhereRefusedAndPlaysTheSoundOncePerEntry)
{
    viewer->DroppableSound = Clip("Droppable", 0.1f);
    Game::InventoryManager::AddItem(red, nullptr, true);
    FocusCamera();
    viewer->BeginDrag(SlotObject(0));
    ASSERT_FALSE(viewer->get_Dragged().IsNull());
    // The path starts outside, enters the receiver, moves inside it, leaves and enters again. The
    // step to x = 0.1 is still within the box's half width of 0.5, so the running sound count
    // stays at 1; the second entry makes it 2.
    const struct
    {
        Vector3 at;
        float alpha;
        int sounds;
    } steps[] = {{{3, 0, 0}, 0.35f, 0},
                 {{0, 0, 0}, 1.0f, 1},
                 {{0.1f, 0, 0}, 1.0f, 1},
                 {{3, 0, 0}, 0.35f, 1},
                 {{0, 0, 0}, 1.0f, 2}};
    for (const auto& s : steps)
    {
        MoveIconOver(s.at);
        viewer->Update();
        EXPECT_FLOAT_EQ(viewer->DragIcon->get_Alpha(), s.alpha) << s.at.x;
        EXPECT_EQ(PooledWith(viewer->DroppableSound), s.sounds) << s.at.x;
    }
}

TEST_F(InventoryViewerTest, TheReleaseDropsOnTheReceiverUnderTheIconAndKeepsTheEntry)
{
    Game::InventoryManager::AddItem(blue, nullptr, true);
    std::vector<std::string> dropped;
    // The handler writes to the local list by reference, so no drop may be raised once the test
    // body has returned.
    receiver->add_ItemDropped(qv::MakeDelegateFromLambda<Game::PuzzleItemReceiveInventory::ItemHandler>(
        [&dropped](qv::Ref<TarvoEngine::GameObject> item) { dropped.push_back(item->get_name()->ToUtf8()); }));
    FocusCamera();
    viewer->BeginDrag(SlotObject(0));
    MoveIconOver(Vector3{3, 0, 0});
    // A release over empty space raises no drop but still ends the drag, so the next attempt has
    // to begin a new one.
    viewer->EndDrag();
    EXPECT_TRUE(dropped.empty()) << "empty space";
    viewer->BeginDrag(SlotObject(0));
    MoveIconOver(Vector3{0, 0, 0});
    viewer->Update();
    EXPECT_FLOAT_EQ(viewer->DragIcon->get_Alpha(), 0.35f) << "blue is not accepted";
    // The faint icon does not block the drop: the receiver raises its event for blue as well,
    // although its list holds only red, and the entry stays in the strip.
    viewer->EndDrag();
    EXPECT_EQ(dropped, (std::vector<std::string>{"Blue"}));
    EXPECT_TRUE(viewer->get_Dragged().IsNull());
    EXPECT_FALSE(viewer->DragIcon->get_gameObject()->get_activeSelf());
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Blue"}));
}

TEST_F(InventoryViewerTest, TheSlotRelaysItsUIMessagesToTheStrip)
{
    Game::InventoryManager::AddItem(red, nullptr, true);
    FocusCamera();
    qv::Ref<Game::InventorySlot> slot = viewer->Slots->get_Item(0);
    slot->OnPress(true);
    ASSERT_FALSE(viewer->get_Dragged().IsNull());
    // Read after the press, so only the movement made by OnDrag is measured.
    const Vector3 before = viewer->DragIcon->get_transform()->get_position();
    slot->OnDrag(Vector2{50, 0});
    const Vector3 after = viewer->DragIcon->get_transform()->get_position();
    // OnDrag is given pixels while the icon moves in world space, so both positions are projected
    // to the screen before they are compared.
    const Vector3 moved = TarvoEngine::Camera::get_main()->WorldToScreenPoint(after) -
                          TarvoEngine::Camera::get_main()->WorldToScreenPoint(before);
    EXPECT_NEAR(moved.x, 50.0f, 0.01f);
    EXPECT_NEAR(moved.y, 0.0f, 0.01f);
    slot->OnPress(false);
    EXPECT_TRUE(viewer->get_Dragged().IsNull());
    slot->OnClick();
    EXPECT_EQ(manager->get_Selected().get(), red.get());
}
} // namespace GameTest::InventoryViewerSuite
