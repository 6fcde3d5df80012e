// The inventory: adding (held, suppressed, prompted), removing, selecting and deselecting with the
// examine events, the drop test and the drop on a receiver of the current face, and the saved
// held list and item state through the save system's XML.
#include "Game/Camera/Goggles.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"
#include "Tests/Game/Objects/InventoryTestSupport.h"

namespace GameTest::InventoryManagerSuite
{
using Game::HUD;
using Game::InventoryManager;
using TarvoEngine::Vector2;

// Exercises the manager with two items, red and blue, that start out not held, and checks what
// each call leaves behind in the held list, the strip entries, the render log, the sounds and the
// input capture. Adding and removing go through static calls that find the manager by its static
// instance, while selecting, dropping and saving are called on the manager itself. Several tests
// first put the state opposite to the expected one in place, so a call that does nothing cannot
// pass.
class InventoryManagerTest : public InventoryFixture
{
  protected:
    // The delegate keeps the bare pointer, so the counter has to outlive every possible call; the
    // tests pass a local that lives to the end of the test.
    qv::Ref<HUD::Callback> Counting(int* count)
    {
        return qv::MakeDelegateFromLambda<HUD::Callback>([count] { ++*count; });
    }
    std::vector<std::string>& Events()
    {
        // The list is static and survives from one test to the next, which is why
        // ListenToExamining clears it before subscribing.
        static std::vector<std::string> events;
        return events;
    }
    void ListenToExamining()
    {
        Events().clear();
        // Each note records the examining flag as it is while the handler runs, for example
        // "ItemExamined Red examining". That makes the order of event and view change visible in
        // plain text.
        auto note = [this](const char* what)
        {
            return qv::MakeDelegateFromLambda<InventoryManager::ExamineHandler>(
                [this, what](qv::Ref<System::Object>, qv::Ref<Game::InventoryEventArgs> e)
                {
                    Events().push_back(std::string(what) + " " + e->Item->get_name()->ToUtf8() +
                                       (controller->get_IsExamining() ? " examining" : " normal"));
                });
        };
        manager->add_ItemExamined(note("ItemExamined"));
        manager->add_ExitExamined(note("ExitExamined"));
    }
};

TEST_F(InventoryManagerTest, AddingAHeldItemChangesNothingAndNeverCallsBack)
{
    manager->AddSound = Clip("Add", 0.1f);
    InventoryManager::AddItem(red, nullptr, true);
    // Taken after the first add, whose icon render is thereby left out of the comparison.
    const size_t renders = Renders().size();
    int called = 0;
    // The flag is false here, so the silence comes from the item being held already and not from
    // suppression.
    InventoryManager::AddItem(red, Counting(&called), false);
    EXPECT_EQ(manager->Items->get_Count(), 1);
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Red"}));
    EXPECT_EQ(Renders().size(), renders) << "no icon rendered again";
    EXPECT_EQ(PooledWith(manager->AddSound), 0);
    EXPECT_EQ(called, 0);
}

TEST_F(InventoryManagerTest, ASuppressedAddShowsNoPromptPlaysNothingNeverCallsBackButAddsEntryAndIcon)
{
    manager->AddSound = Clip("Add", 0.1f);
    int called = 0;
    InventoryManager::AddItem(blue, Counting(&called), true);
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Blue"}));
    ASSERT_EQ(Renders().size(), 1u) << "the icon";
    EXPECT_EQ(Renders()[0], "Blue Model");
    // Compares pointers: the strip entry shows the renderer's own texture, not a copy of it.
    EXPECT_EQ(viewer->get_Entries()->get_Item(0)->Texture.get(), blue->Renderer->get_Texture().get());
    EXPECT_EQ(PooledWith(manager->AddSound), 0);
    EXPECT_FALSE(touches->get_IsInputCaptured()) << "no prompt";
    EXPECT_EQ(called, 0);
}

TEST_F(InventoryManagerTest, APromptedAddShowsThePromptPlaysTheSoundAndCallsBackOnDismissal)
{
    qv::Ref<TarvoEngine::GameObject> promptObject = Make("Prompt");
    qv::Ref<TarvoEngine::GameObject> labelObject = Make("Prompt Label");
    labelObject->get_transform()->SetParent(promptObject->get_transform());
    qv::Ref<Game::ItemPrompt> prompt = Add<Game::ItemPrompt>(promptObject);
    prompt->NameLabel = Add<Game::LabelWidget>(labelObject);
    hud->ItemPrompt = prompt;
    manager->AddSound = Clip("Add", 0.1f);
    red->DisplayNameKey = Text("ITEM_RED");
    int called = 0;
    InventoryManager::AddItem(red, Counting(&called), false);
    EXPECT_TRUE(touches->get_IsInputCaptured());
    EXPECT_EQ(prompt->NameLabel->GetText()->ToUtf8(), "ITEM_RED");
    EXPECT_EQ(PooledWith(manager->AddSound), 1);
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Red"}));
    // Two updates of 0.6 s give the prompt 1.2 s before the tap, enough for the tap to close it
    // and trigger the callback.
    s_DeltaTime = 0.6f;
    prompt->Update();
    prompt->Update();
    prompt->OnTap(Vector2{0, 0});
    EXPECT_EQ(called, 1);
}

TEST_F(InventoryManagerTest, RemovingTakesTheEntriesOutButNeitherDeselectsNorRendersAgain)
{
    InventoryManager::AddItem(red, nullptr, true);
    InventoryManager::AddItem(blue, nullptr, true);
    manager->SelectItem(red);
    // Counted after the selection, so the later equality speaks for the two removals alone.
    const size_t renders = Renders().size();
    EXPECT_TRUE(InventoryManager::RemoveItem(red));
    EXPECT_FALSE(InventoryManager::RemoveItem(red)) << "not held any more";
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Blue"}));
    // The selected item can therefore be one that is no longer in the held list, and code that
    // reads the selection must not assume otherwise.
    EXPECT_EQ(manager->get_Selected().get(), red.get());
    EXPECT_EQ(Renders().size(), renders);
}

TEST_F(InventoryManagerTest, WithoutAManagerAddAndRemoveAssertAndDoNothing)
{
    FailedAsserts asserts;
    qv::Ref<InventoryManager> kept = manager;
    // Add and remove look the manager up through this static field. The local reference puts it
    // back before the checks, and the two asserts expected are one from each call.
    InventoryManager::S().s_Instance = nullptr;
    InventoryManager::AddItem(red, nullptr, true);
    EXPECT_FALSE(InventoryManager::RemoveItem(red));
    InventoryManager::S().s_Instance = kept;
    EXPECT_EQ(asserts.size(), 2u);
    EXPECT_EQ(manager->Items->get_Count(), 0);
    EXPECT_TRUE(EntryNames().empty());
}

TEST_F(InventoryManagerTest, SelectingByTheSelectedNameDeselectsAndTheEventsFrameTheExamineView)
{
    InventoryManager::AddItem(red, nullptr, true);
    InventoryManager::AddItem(blue, nullptr, true);
    ListenToExamining();
    manager->SelectItemByName(Text("Red"));
    EXPECT_EQ(manager->get_Selected().get(), red.get());
    EXPECT_TRUE(red->Renderer->IsShown());
    EXPECT_FALSE(blue->Renderer->IsShown());
    // Switching from red to blue raises only ItemExamined for blue. ExitExamined comes just once,
    // when the second call with blue deselects it, so four possible notes shrink to three.
    manager->SelectItemByName(Text("Blue"));
    EXPECT_EQ(manager->get_Selected().get(), blue.get()) << "another entry switches";
    manager->SelectItemByName(Text("Blue"));
    EXPECT_TRUE(manager->get_Selected().IsNull());
    EXPECT_FALSE(controller->get_IsExamining());
    // ItemExamined follows the examine view's start; ExitExamined comes before its end.
    EXPECT_EQ(Events(), (std::vector<std::string>{"ItemExamined Red examining", "ItemExamined Blue examining",
                                                  "ExitExamined Blue examining"}));
    manager->set_SelectionEnabled(false);
    manager->SelectItemByName(Text("Red"));
    EXPECT_TRUE(manager->get_Selected().IsNull()) << "selection switched off";
}

TEST_F(InventoryManagerTest, SelectionIsIgnoredWhileInputIsBlockedOrCaptured)
{
    InventoryManager::AddItem(red, nullptr, true);
    // Blocking and capturing are tried one after the other, each lifted before the next, so every
    // refusal has a single cause. The last selection shows that nothing of either remains.
    controller->BlockInput();
    manager->SelectItem(red);
    EXPECT_TRUE(manager->get_Selected().IsNull()) << "blocked";
    controller->UnblockInput();
    touches->CaptureInput(qv::MakeDelegateFromLambda<Game::TouchInterface::Callback>([](Vector2) {}));
    manager->SelectItem(red);
    EXPECT_TRUE(manager->get_Selected().IsNull()) << "captured";
    touches->ReleaseInput();
    manager->SelectItem(red);
    EXPECT_EQ(manager->get_Selected().get(), red.get());
}

TEST_F(InventoryManagerTest, SelectingTurnsTheEyepieceOffAndHidesItsButtonUntilTheExamineEnds)
{
    qv::Ref<TarvoEngine::GameObject> button = Make("Goggles Button");
    hud->GogglesButton = button;
    goggles->MakeAvailable(nullptr);
    // The goggles have to be on before the selection, or finding them off afterwards would prove
    // nothing.
    goggles->SetOn(true);
    InventoryManager::AddItem(red, nullptr, true);
    manager->SelectItem(red);
    EXPECT_FALSE(goggles->IsOn());
    EXPECT_FALSE(button->get_activeSelf());
    manager->DeselectItem();
    EXPECT_TRUE(button->get_activeSelf());
}

TEST_F(InventoryManagerTest, TheDropTestNeedsTheCurrentFaceAnAcceptedItemAndItsRequiredState)
{
    InventoryManager::AddItem(red, nullptr, true);
    InventoryManager::AddItem(blue, nullptr, true);
    EXPECT_TRUE(manager->CanDropItem(Text("Red"), OverReceiver())) << "accepted, no required state";
    EXPECT_FALSE(manager->CanDropItem(Text("Red"), OverNothing()));
    EXPECT_FALSE(manager->CanDropItem(Text("Blue"), OverReceiver())) << "not accepted";
    // A null or empty requirement accepts any state. Otherwise the item's state must match
    // exactly, including case: "cut" meets "cut", while "whole", the empty state and "cut" against
    // "Cut" are refused.
    struct Case
    {
        const char* required;
        const char* state;
        bool droppable;
    } const cases[] = {{"", "cut", true},       {nullptr, "cut", true}, {"cut", "cut", true},
                       {"cut", "whole", false}, {"cut", "", false},     {"Cut", "cut", false}};
    for (const Case& c : cases)
    {
        receiver->requiredState = c.required == nullptr ? nullptr : Text(c.required);
        red->State = Text(c.state);
        EXPECT_EQ(manager->CanDropItem(Text("Red"), OverReceiver()), c.droppable)
            << (c.required ? c.required : "null") << " / " << c.state;
    }
    // Removes the state requirement, so the refusal that follows can only come from the change of
    // face.
    receiver->requiredState = nullptr;
    qv::Ref<Game::Face> other = Add<Game::Face>(Make("Other Face"));
    other->OnCameraArrived();
    controller->SetCurrentFace(other);
    EXPECT_FALSE(manager->CanDropItem(Text("Red"), OverReceiver())) << "another face";
    // Created only now, so it counts the single assert for the name that no held item has; an
    // ordinary refusal is not what is being counted.
    FailedAsserts asserts;
    EXPECT_FALSE(manager->CanDropItem(Text("Green"), OverReceiver()));
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Green"), std::string::npos);
}

TEST_F(InventoryManagerTest, ADropHandsAnyHeldItemToAReceiverOfTheCurrentFaceOnly)
{
    InventoryManager::AddItem(red, nullptr, true);
    InventoryManager::AddItem(blue, nullptr, true);
    std::vector<std::string> dropped;
    receiver->add_ItemDropped(qv::MakeDelegateFromLambda<Game::PuzzleItemReceiveInventory::ItemHandler>(
        [&dropped](qv::Ref<TarvoEngine::GameObject> item) { dropped.push_back(item->get_name()->ToUtf8()); }));
    // The drop test above refuses blue on this receiver, yet DropItem still delivers it. Of the
    // three drops, the second misses the receiver and the third finds another face current, so one
    // name is recorded.
    manager->DropItem(Text("Blue"), OverReceiver());
    manager->DropItem(Text("Red"), OverNothing());
    qv::Ref<Game::Face> other = Add<Game::Face>(Make("Other Face"));
    controller->SetCurrentFace(other);
    manager->DropItem(Text("Red"), OverReceiver());
    EXPECT_EQ(dropped, (std::vector<std::string>{"Blue"})) << "acceptance is the receiver's business";
    EXPECT_EQ(manager->Items->get_Count(), 2) << "a drop keeps the item held";
}

TEST_F(InventoryManagerTest, TheHeldItemsAndTheirStatesRoundTripThroughTheSaveXmlInOrder)
{
    InventoryManager::AddItem(blue, nullptr, true);
    InventoryManager::AddItem(red, nullptr, true);
    red->State = Text("cut");
    // The records are serialised through their base type, so the serializer must be given the
    // derived record types up front; it rejects a derived type it was not told about.
    System::Xml::Serialization::XmlSerializer xml(qv::TypeOf<Game::SavedState>(),
                                                  Game::SaveManager::DeclaredRecordTypes());
    auto roundTrip = [&xml](qv::Ref<Game::SavedState> state)
    {
        std::string text, error;
        // ASSERT macros return without a value and cannot be used in a lambda that returns one.
        // The callers therefore assert on the returned reference before using it.
        EXPECT_TRUE(xml.Serialize(state, text, error)) << error;
        qv::Ref<System::Object> back =
            xml.Deserialize(reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
        EXPECT_FALSE(back.IsNull()) << error << "\n" << text;
        return qv::As<Game::SavedState>(back);
    };
    qv::Ref<Game::SavedState> held = manager->CreateState();
    manager->SaveState(held);
    qv::Ref<Game::SavedState> redState = red->CreateState();
    red->SaveState(redState);
    qv::Ref<Game::SavedState> heldBack = roundTrip(held);
    qv::Ref<Game::SavedState> redBack = roundTrip(redState);
    ASSERT_FALSE(heldBack.IsNull());
    ASSERT_FALSE(redBack.IsNull());
    // Names no scene item has are skipped.
    qv::As<Game::SavedInventory>(heldBack)->Items->Insert(1, Text("Lost"));

    // Empties the live list and the state, so whatever is found later came from the saved records.
    // The saved names now read Blue, Lost, Red, and loading has to give Blue then Red.
    InventoryManager::RemoveItem(red);
    InventoryManager::RemoveItem(blue);
    red->State = Text("");
    manager->LoadState(heldBack, 2);
    red->LoadState(redBack, 2);
    ASSERT_EQ(manager->Items->get_Count(), 2);
    EXPECT_EQ(manager->Items->get_Item(0).get(), blue.get());
    EXPECT_EQ(manager->Items->get_Item(1).get(), red.get());
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Blue", "Red"}));
    EXPECT_EQ(red->State->ToUtf8(), "cut");
}

TEST_F(InventoryManagerTest, EmptySavedNamesAreSkippedWithOneWarningAndAMissingStateLeavesStateEmpty)
{
    // Null and the empty string both count as empty names. The three entries here yield one held
    // item and one warning between them, not one warning for each empty name.
    qv::Ref<Game::SavedInventory> saved = qv::New<Game::SavedInventory>();
    saved->Items->Add(nullptr);
    saved->Items->Add(Text("Red"));
    saved->Items->Add(Text(""));
    LogLines().clear();
    manager->LoadState(saved, 2);
    ASSERT_EQ(manager->Items->get_Count(), 1);
    EXPECT_EQ(manager->Items->get_Item(0).get(), red.get());
    int warnings = 0;
    // Calling rfind with position 0 is a prefix test, so a line counts only if it begins with "2 "
    // and also contains the phrase.
    for (const std::string& line : LogLines())
        warnings += line.rfind("2 ", 0) == 0 && line.find("empty item name") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1);

    // Starts from a filled state, so the empty string must come from the load. The reference
    // itself has to be non-null, since the next check reads its text.
    red->State = Text("cut");
    red->LoadState(qv::New<Game::SavedItemState>(), 2);
    ASSERT_FALSE(red->State.IsNull());
    EXPECT_EQ(red->State->ToUtf8(), "");
}

TEST_F(InventoryManagerTest, StartPutsTheHeldItemsInTheStripAndHidesEveryModel)
{
    // Shows the model and puts red straight into the list, bypassing AddItem. The strip entry and
    // the hidden layer can then only be the work of Start.
    red->Renderer->ShowLayer();
    manager->Items->Add(red);
    manager->Start();
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Red"}));
    EXPECT_FALSE(red->Renderer->IsShown());
    EXPECT_EQ(red->Renderer->get_gameObject()->get_layer(), kHiddenLayer);
}
} // namespace GameTest::InventoryManagerSuite
