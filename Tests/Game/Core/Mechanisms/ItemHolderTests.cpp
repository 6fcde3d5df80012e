// The item holder in the inventory room: an accepted item dropped on it is taken from the inventory,
// shown and switches its driven element on; a touch through its receiver gives it back; second and
// foreign items are refused silently; a loaded holder holds its item quietly; the graph event
// relays both events; a holder without driven element or visibility controller still works.
#include "Game/Core/Mechanisms/ItemHolder.h"
#include "Game/Objects/DrivenElement.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Tests/Game/Objects/InventoryTestSupport.h"

#include <string>
#include <vector>

namespace GameTest
{
namespace ItemHolderTests
{
using TarvoEngine::Vector3;

// Plays the user's two actions on a holder, dropping an item and tapping, and follows the item
// between the inventory and the holder. SetUp puts the red and blue items into the inventory, and
// MakeHolder builds a holder that starts empty. The holder's events are noted in a list that Seen
// returns and empties, so a check covers what happened since the one before. Failed asserts are
// collected beside it, and SetUp clears them last.
class ItemHolderTest : public InventoryFixture
{
  protected:
    // The element and the model stay null when MakeHolder is told to leave them out, so tests of
    // such holders must not use them.
    struct Holder
    {
        qv::Ref<Game::ItemHolder> holder;
        qv::Ref<Game::DrivenElement> element;
        qv::Ref<Game::VisibilityController> model;
    };
    // A holder at (3, 0, 0) that accepts the red and blue items, with a driven element (not
    // driving) and a visibility controller when asked, started and active.
    Holder MakeHolder(bool withElement = true, bool withModel = true)
    {
        Holder h;
        qv::Ref<TarvoEngine::GameObject> go = Make("Wheel Holder");
        go->get_transform()->set_position(Vector3{3, 0, 0});
        go->AddComponent<TarvoEngine::BoxCollider>();
        Add<Game::TouchReceiver>(go);
        if (withElement)
        {
            h.element = Add<Game::DrivenElement>(go);
            // Off at first, so that a placed item switching it on can be seen.
            h.element->driving = false;
        }
        if (withModel)
        {
            go->AddComponent<TarvoEngine::MeshRenderer>();
            h.model = Add<Game::VisibilityController>(go);
            h.model->Start();
        }
        h.holder = Add<Game::ItemHolder>(go);
        h.holder->items->Add(red);
        h.holder->items->Add(blue);
        h.holder->acceptedItems->Add(red);
        h.holder->acceptedItems->Add(blue);
        h.holder->takeBackSound = takeBack;
        h.holder->Start();
        h.holder->SetState(2);
        // Hooked after Start and the change of state, so the list holds nothing from the set-up.
        h.holder->add_ItemPlaced(
            qv::MakeDelegateFromLambda<Game::ItemHolder::Callback>([this] { seen.push_back("placed"); }));
        h.holder->add_ItemRemoved(
            qv::MakeDelegateFromLambda<Game::ItemHolder::Callback>([this] { seen.push_back("removed"); }));
        return h;
    }
    void SetUp() override
    {
        InventoryFixture::SetUp();
        // The clips are made before the items and holders that refer to them. A separate clip for
        // each direction lets the tests tell placing from taking back by sound.
        use = Clip("use.wav", 5.0f);
        takeBack = Clip("take-back.wav", 5.0f);
        red->UseSound = use;
        blue->UseSound = use;
        Game::InventoryManager::AddItem(red, nullptr, true);
        Game::InventoryManager::AddItem(blue, nullptr, true);
        // The room's own start-up reports are not the holder's.
        asserts.clear();
    }
    bool InInventory(const qv::Ref<Game::InventoryItem>& item) { return manager->get_Items()->Contains(item); }
    // The touch is given straight to this holder's receiver. Several holders may stand at (3, 0,
    // 0) in one test, so a touch found by position could reach the wrong one.
    void Tap(const qv::Ref<Game::ItemHolder>& holder)
    {
        qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3{3, 0, 0});
        holder->get_gameObject()->GetComponent<Game::TouchReceiver>()->AddTouch(touch);
    }
    // Reading empties the list: after a drop and a tap the first call gives "placed removed" and
    // the next gives an empty text.
    std::string Seen()
    {
        std::string all;
        for (const std::string& s : seen)
            all += (all.empty() ? "" : " ") + s;
        seen.clear();
        return all;
    }

    qv::Ref<TarvoEngine::AudioClip> use, takeBack;
    std::vector<std::string> seen;
    FailedAsserts asserts;
};

TEST_F(ItemHolderTest, PlacingAndTakingBackMoveTheItemShowItAndSwitchTheDrivingFlag)
{
    for (bool driveWhenHeld : {true, false})
    {
        Holder h = MakeHolder();
        h.holder->driveWhenHeld = driveWhenHeld;
        // The holder of the first round stays in the scene and its sounds have been counted, so
        // the second round compares with the counts taken here.
        const int32_t usesBefore = PooledWith(use), takeBacksBefore = PooledWith(takeBack);
        h.holder->DropItem(red, TarvoEngine::Vector2{0, 0});
        EXPECT_EQ(Seen(), "placed") << driveWhenHeld;
        // The pointers are compared, so it must be the very same item and not an equal one.
        EXPECT_EQ(h.holder->get_HeldItem().get(), red.get()) << driveWhenHeld;
        EXPECT_FALSE(InInventory(red)) << driveWhenHeld;
        // With the setting off, placing the item leaves the element as it was, which is not
        // driving.
        EXPECT_EQ(h.element->driving, driveWhenHeld);
        EXPECT_TRUE(h.model->IsVisible()) << driveWhenHeld;
        EXPECT_EQ(PooledWith(use), usesBefore + 1) << driveWhenHeld;

        // A second accepted item stays where it is.
        h.holder->DropItem(blue, TarvoEngine::Vector2{0, 0});
        EXPECT_EQ(Seen(), "") << driveWhenHeld;
        EXPECT_TRUE(InInventory(blue)) << driveWhenHeld;
        EXPECT_EQ(h.holder->get_HeldItem().get(), red.get()) << driveWhenHeld;

        // Taken back by a touch: the flag goes off whatever the setting.
        h.element->driving = true;
        Tap(h.holder);
        EXPECT_EQ(Seen(), "removed") << driveWhenHeld;
        EXPECT_TRUE(h.holder->get_HeldItem().IsNull()) << driveWhenHeld;
        EXPECT_TRUE(InInventory(red)) << driveWhenHeld;
        EXPECT_FALSE(h.element->driving) << driveWhenHeld;
        EXPECT_FALSE(h.model->IsVisible()) << driveWhenHeld;
        EXPECT_EQ(PooledWith(takeBack), takeBacksBefore + 1) << driveWhenHeld;

        // And placed again.
        h.holder->DropItem(red, TarvoEngine::Vector2{0, 0});
        EXPECT_EQ(Seen(), "placed") << driveWhenHeld;
        // This leaves the red item in the inventory again, where the next round needs it.
        Tap(h.holder);
        EXPECT_EQ(Seen(), "removed") << driveWhenHeld;
    }
    EXPECT_TRUE(asserts.empty());
}

TEST_F(ItemHolderTest, AForeignItemIsRefusedSilentlyAndATouchOnAnEmptyHolderIsTheReceiversOwn)
{
    Holder h = MakeHolder();
    // Put into the inventory like the others but not on the holder's list of accepted items, so
    // acceptance is the difference that decides.
    qv::Ref<Game::InventoryItem> green = MakeItem("Green");
    green->UseSound = use;
    Game::InventoryManager::AddItem(green, nullptr, true);
    h.holder->DropItem(green, TarvoEngine::Vector2{0, 0});
    EXPECT_EQ(Seen(), "");
    EXPECT_TRUE(InInventory(green));
    EXPECT_TRUE(h.holder->get_HeldItem().IsNull());
    EXPECT_EQ(PooledWith(use), 0);
    EXPECT_FALSE(h.element->driving);

    // With nothing to give back, the tap goes on to the ordinary touch event, which must come once
    // and without the take-back sound.
    int touched = 0;
    h.holder->add_Touched(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&touched](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++touched; }));
    Tap(h.holder);
    EXPECT_EQ(touched, 1);
    EXPECT_EQ(Seen(), "");
    EXPECT_EQ(PooledWith(takeBack), 0);

    // Plain touches reach it only while it holds something to give back.
    const TarvoEngine::Ray ray{Vector3{3, 0, -10}, Vector3{0, 0, 1}};
    EXPECT_FALSE(h.holder->CanTouch(ray, 0));
    h.holder->DropItem(red, TarvoEngine::Vector2{0, 0});
    EXPECT_TRUE(h.holder->CanTouch(ray, 0));
}

TEST_F(ItemHolderTest, ALoadedHolderHoldsItsItemWithoutSoundOrEventAndABadNameLeavesItEmpty)
{
    Holder h = MakeHolder();
    // Taken before the first load, since loading the holder must leave the model's visibility as
    // it is.
    const bool shown = h.model->IsVisible();
    // All rows load into the same holder, one after the other. The second therefore also shows
    // that a bad name clears the red item held from the first. An empty name is a valid record of
    // an empty holder and is not reported.
    const struct
    {
        const char* name;
        bool holds, reported;
    } cases[] = {{"Red", true, false}, {"Keyhole", false, true}, {"No Such Object", false, true}, {"", false, false}};
    for (const auto& c : cases)
    {
        const size_t warnings = asserts.size();
        qv::Ref<Game::ItemHolderState> record = qv::As<Game::ItemHolderState>(h.holder->CreateState());
        ASSERT_FALSE(record.IsNull());
        // The record is filled from the holder first, so the name set next is the one value that
        // differs from its present state.
        h.holder->SaveState(record);
        record->heldItemName = Text(c.name);
        h.holder->LoadState(record, 1);
        EXPECT_EQ(h.holder->get_HeldItem().get(), c.holds ? red.get() : nullptr) << c.name;
        EXPECT_EQ(asserts.size(), warnings + (c.reported ? 1 : 0)) << c.name;
        if (c.reported)
        {
            EXPECT_NE(asserts[asserts.size() - 1].find(c.name), std::string::npos) << asserts[asserts.size() - 1];
        }
    }
    // Checked once after the loop, so it covers all four loads.
    EXPECT_EQ(Seen(), "");
    EXPECT_EQ(PooledWith(use), 0);
    EXPECT_EQ(h.model->IsVisible(), shown) << "the model comes back through its own record";
}

TEST_F(ItemHolderTest, AHolderWithoutElementOrModelIsReportedOnceAndStillPlacesAndTakesBack)
{
    // One part is missing per row, and the text is the type name that the report must contain.
    const struct
    {
        bool element, model;
        const char* missing;
    } cases[] = {{false, true, "DrivenElement"}, {true, false, "VisibilityController"}};
    for (const auto& c : cases)
    {
        const size_t before = asserts.size();
        Holder h = MakeHolder(c.element, c.model);
        // The report comes from building the holder, before any item is placed. A failed count
        // ends the test here, because the next lines read the entry at this index.
        ASSERT_EQ(asserts.size(), before + 1) << c.missing;
        EXPECT_NE(asserts[before].find(c.missing), std::string::npos) << asserts[before];
        EXPECT_NE(asserts[before].find("Wheel Holder"), std::string::npos) << asserts[before];
        h.holder->DropItem(red, TarvoEngine::Vector2{0, 0});
        EXPECT_EQ(Seen(), "placed") << c.missing;
        EXPECT_FALSE(InInventory(red)) << c.missing;
        Tap(h.holder);
        EXPECT_EQ(Seen(), "removed") << c.missing;
        // The item has to be back for the second row, which places it again.
        EXPECT_TRUE(InInventory(red)) << c.missing;
        EXPECT_EQ(asserts.size(), before + 1) << c.missing << ": reported once";
    }
}

TEST_F(ItemHolderTest, TheGraphEventRelaysBothEventsWithItselfAsSender)
{
    Holder h = MakeHolder();
    qv::Ref<Game::ItemHolderEvent> relay = Add<Game::ItemHolderEvent>(h.holder->get_gameObject());
    // Start is called after MakeHolder has hooked its own handlers, so the relay comes second.
    // That gives the order "placed" and then "graph placed" checked below.
    relay->Start();
    auto note = [this, relay](const char* name)
    {
        return qv::MakeDelegateFromLambda<Game::ItemHolderEvent::Handler>(
            [this, relay, name](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args)
            {
                // The relay passes itself on as the sender, not the holder, and the arguments must
                // not be null.
                EXPECT_EQ(sender.get(), relay.get());
                EXPECT_FALSE(args.IsNull());
                seen.push_back(name);
            });
    };
    relay->add_OnItemPlaced(note("graph placed"));
    relay->add_OnItemRemoved(note("graph removed"));
    h.holder->DropItem(red, TarvoEngine::Vector2{0, 0});
    Tap(h.holder);
    EXPECT_EQ(Seen(), "placed graph placed removed graph removed");

    // Without a holder on its object the relay is reported and hooks nothing.
    qv::Ref<Game::ItemHolderEvent> lost = Add<Game::ItemHolderEvent>(Make("Lone Relay"));
    lost->Start();
    // The count of one also shows that the relay on the real holder was not reported.
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Lone Relay"), std::string::npos) << asserts[0];
}
} // namespace ItemHolderTests
} // namespace GameTest
