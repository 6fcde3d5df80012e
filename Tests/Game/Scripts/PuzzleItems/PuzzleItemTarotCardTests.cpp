// The tarot table: cards dragged over their plane and dropped into the first free slot holding them
// (or sent back), the area's sphere and front plane bounding the drag, the area's saved layout, the
// card receiver's drop and the riddle board reading the slots.
#include "Game/Camera/VisibilityController.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemChalkboard.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCard.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCardReceiver.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>

namespace GameTest::TarotSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// A table with one area, three slots and two cards, worked through the cards' own touch receivers.
// SetUp only builds and links the objects; a test changes what it needs and then calls Begin,
// because Start is where a bad setup is reported. Occupancy is kept on both sides, as the slot's
// occupant and the card's slot, and the helpers look at one or the other.
class TarotTableTest : public RotateFixture
{
  protected:
    // Shared by the area, the slots and the drag plane, so a point given at this height is where
    // the card ends up. The cards start lower, at 0.5, so a card sent back is easily told from one
    // left on the plane.
    static constexpr float kHeight = 2.0f;
    // The camera looks straight down on the table from 10 units above the drag plane. The area
    // stands at (0, 2, -2) facing +z with a sphere of radius 3; slots 1 and 2 are unit boxes
    // overlapping by half at z = 0, slot 3 lies at x = -1.5. Two cards start at z = -1.
    void SetUp() override
    {
        RotateFixture::SetUp();
        qv::Ref<TarvoEngine::Transform> camera = TarvoEngine::Camera::get_main()->get_transform();
        camera->set_position(Vector3{0, kHeight + 10.0f, -1});
        camera->set_rotation(Quaternion::Euler(90, 0, 0));
        qv::Ref<TarvoEngine::GameObject> areaObject = Make("Area");
        areaObject->get_transform()->set_position(Vector3{0, kHeight, -2});
        sphere = areaObject->AddComponent<TarvoEngine::SphereCollider>();
        // The radius is set on the native collider behind the managed object; the cast holds
        // because the component was just added as a SphereCollider.
        static_cast<::SphereCollider*>(GetCachedNativePointer(sphere.get()))->SetRadius(3.0f);
        area = Add<Game::PuzzleItemTarotCardArea>(areaObject);
        const Vector3 slotAt[] = {{0, kHeight, 0}, {0.5f, kHeight, 0}, {-1.5f, kHeight, 0}};
        for (int i = 0; i < 3; ++i)
        {
            const std::string name = "Slot" + std::to_string(i + 1);
            qv::Ref<TarvoEngine::GameObject> box = Make(name.c_str());
            box->get_transform()->set_position(slotAt[i]);
            // Turned by 30, 60 and 90 degrees, so a card that took a slot's position but not its
            // rotation, or another slot's rotation, fails AtSlotPose.
            box->get_transform()->set_rotation(Quaternion::Euler(0, 30.0f * float(i + 1), 0));
            box->AddComponent<TarvoEngine::BoxCollider>();
            area->GetSlot(i)->bounds = box->GetComponent<TarvoEngine::BoxCollider>();
        }
        for (const char* name : {"CardA", "CardB"})
        {
            // `cards` is still empty for the first card, which puts CardA at x = 1.5 and CardB at
            // x = 2.5.
            qv::Ref<Game::PuzzleItemTarotCard> card =
                Item<Game::PuzzleItemTarotCard>(name, Vector3{cards.empty() ? 1.5f : 2.5f, 0.5f, -1});
            card->area = area;
            area->cards->Add(card);
            cards.push_back(card);
        }
        area->dragHeight = kHeight;
    }
    // State 2 is the active one. The area starts before the cards, which also fixes the order of
    // the asserts a faulty setup raises.
    void Begin()
    {
        area->SetState(2);
        area->Start();
        for (const auto& card : cards)
        {
            card->Start();
            card->SetState(2);
        }
    }
    static qv::Ref<Game::TouchReceiver> Own(const qv::Ref<Game::PuzzleItemTarotCard>& card)
    {
        return card->get_gameObject()->GetComponent<Game::TouchReceiver>();
    }
    // A finger on the card's centre, moved to `to` on the drag plane (held there), not lifted.
    qv::Ref<Game::TouchInfo> Hold(const qv::Ref<Game::PuzzleItemTarotCard>& card, Vector3 to)
    {
        // The touch begins where the card lies now, so this works equally for a card at its start
        // and for one in a slot. The card learns of the move only through UpdateTouch.
        qv::Ref<Game::TouchInfo> touch = TouchAt(card->get_transform()->get_position());
        Own(card)->AddTouch(touch);
        MoveTo(touch, to);
        Own(card)->UpdateTouch(touch);
        return touch;
    }
    // Hold runs first, as the argument, so the card is already at `to` when the touch is removed.
    // The drop is decided at that removal; then each card gets one LateUpdate, as at the end of a
    // frame.
    void DragAndDrop(const qv::Ref<Game::PuzzleItemTarotCard>& card, Vector3 to)
    {
        Own(card)->RemoveTouch(Hold(card, to));
        for (const auto& c : cards)
            c->LateUpdate();
    }
    // The slot (1-3) holding the card, 0 for none.
    int SlotOf(const qv::Ref<Game::PuzzleItemTarotCard>& card) const
    {
        // Reads the slots' side only and stops at the first match, so a card held by two slots
        // would show just the earlier one. Tests that care also check the other slots.
        for (int i = 0; i < 3; ++i)
            if (area->GetSlot(i)->occupant.get() == card.get())
                return i + 1;
        return 0;
    }
    static bool Near(Vector3 a, Vector3 b) { return Vector3::Distance(a, b) < 1e-3f; }
    bool AtSlotPose(const qv::Ref<Game::PuzzleItemTarotCard>& card, int slot) const
    {
        // Slots are numbered from 1 here and from 0 in GetSlot.
        qv::Ref<TarvoEngine::Transform> pose = area->GetSlot(slot - 1)->bounds->get_transform();
        return Near(card->get_transform()->get_position(), pose->get_position()) &&
               std::fabs(Quaternion::Dot(card->get_transform()->get_rotation(), pose->get_rotation())) > 0.99999f;
    }
    // Both parts matter: a card could lie at its start and still believe it is in a slot.
    bool AtStart(const qv::Ref<Game::PuzzleItemTarotCard>& card) const
    {
        return Near(card->get_transform()->get_position(), card->get_StartPosition()) && card->slot.IsNull();
    }

    qv::Ref<Game::PuzzleItemTarotCardArea> area;
    qv::Ref<TarvoEngine::SphereCollider> sphere;
    std::vector<qv::Ref<Game::PuzzleItemTarotCard>> cards;
};

TEST_F(TarotTableTest, AReleasedCardFillsTheFirstFreeSlotHoldingItAndTakesItsPose)
{
    Begin();
    // SetUp gives the height to the area alone, so the card must have taken it from there.
    EXPECT_EQ(cards[1]->dragHeight, kHeight) << "the area's height";
    // 0.25 from the centres of both slot 1 and slot 2, which is inside either box however it is
    // turned, since half a side is 0.5.
    DragAndDrop(cards[0], Vector3{0.25f, kHeight, 0});
    EXPECT_EQ(SlotOf(cards[0]), 1) << "inside the overlap: the earlier slot";
    EXPECT_EQ(cards[0]->slot.get(), area->firstSlot.get());
    EXPECT_TRUE(AtSlotPose(cards[0], 1));
    // A little off the slot's centre, so the pose check shows that the card was moved onto the
    // slot and not just left where it was dropped.
    DragAndDrop(cards[1], Vector3{-1.5f, kHeight, 0.2f});
    EXPECT_EQ(SlotOf(cards[1]), 3);
    EXPECT_TRUE(AtSlotPose(cards[1], 3));
}

// The two reasons for a refusal are kept apart: the first point is held by a taken slot while the
// area is active, the second by a free slot while it is not.
TEST_F(TarotTableTest, ACardDroppedOnAnOccupiedSlotOrOnAnInactiveAreaGoesBackToItsStart)
{
    Begin();
    DragAndDrop(cards[0], Vector3{0, kHeight, 0});
    const struct
    {
        const char* what;
        int32_t areaState;
        // At x = -0.2 only slot 1 holds the card. Slot 2's centre is 0.7 away, and in that box's
        // own axes (turned by 60 degrees) this is 0.35 and 0.61, past the half side of 0.5. At x =
        // 0 the free slot 2 would have taken it.
        Vector3 to;
    } cases[] = {{"occupied slot", 2, {-0.2f, kHeight, 0}}, {"area not active", 1, {-1.5f, kHeight, 0}}};
    for (const auto& c : cases)
    {
        area->SetState(c.areaState);
        DragAndDrop(cards[1], c.to);
        EXPECT_TRUE(AtStart(cards[1])) << c.what;
        EXPECT_EQ(SlotOf(cards[1]), 0) << c.what;
    }
    EXPECT_EQ(SlotOf(cards[0]), 1) << "the first card kept its slot";
}

TEST_F(TarotTableTest, TheDragStaysOnTheSphereAndBeforeTheAreasFrontPlaneAtTheDragHeight)
{
    Begin();
    const Vector3 centre = area->get_transform()->get_position();
    // Five units to the side of a sphere of radius 3, and exactly on the front plane, so only the
    // sphere has to pull the card back.
    qv::Ref<Game::TouchInfo> rim = Hold(cards[0], centre + Vector3{5, 0, 0});
    const Vector3 onRim = cards[0]->get_transform()->get_position();
    EXPECT_NEAR(Vector3::Distance(onRim, centre), sphere->get_radius(), 1e-3f);
    EXPECT_NEAR(onRim.y, kHeight, 1e-5f);
    Own(cards[0])->RemoveTouch(rim);

    // 1.5 behind the plane but only about 1.8 from the centre, so the sphere has no say. The card
    // is moved straight along the area's forward axis: z goes from -3.5 to -2 and x stays 1.
    qv::Ref<Game::TouchInfo> behind = Hold(cards[1], centre + Vector3{1, 0, -1.5f});
    const Vector3 onPlane = cards[1]->get_transform()->get_position();
    EXPECT_TRUE(Near(onPlane, centre + Vector3{1, 0, 0})) << onPlane.x << " " << onPlane.y << " " << onPlane.z;
    Own(cards[1])->RemoveTouch(behind);
}

TEST_F(TarotTableTest, ATouchEmptiesTheSlotAtOnceAndResetCardsEmptiesEverySlot)
{
    Begin();
    DragAndDrop(cards[0], Vector3{0, kHeight, 0});
    DragAndDrop(cards[1], Vector3{-1.5f, kHeight, 0});
    qv::Ref<Game::TouchInfo> touch = TouchAt(cards[0]->get_transform()->get_position());
    Own(cards[0])->AddTouch(touch);
    EXPECT_EQ(SlotOf(cards[0]), 0) << "out at touch start";
    EXPECT_TRUE(cards[0]->slot.IsNull());
    // Lifted without a move, so the card still lies at slot 1's centre. That point is inside slot
    // 2's box as well (0.25 and 0.43 in its axes), so getting slot 1 back shows that the touch had
    // really freed it.
    Own(cards[0])->RemoveTouch(touch);
    EXPECT_EQ(SlotOf(cards[0]), 1) << "dropped where it lay";

    area->ResetCards();
    // AtStart covers the cards' side, the loop below the slots' side; a reset that cleared only
    // one of them would fail here.
    for (const auto& card : cards)
        EXPECT_TRUE(AtStart(card));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(area->GetSlot(i)->occupant.IsNull()) << i;
}

// The faults are put in before Begin, since each is reported from a Start.
TEST_F(TarotTableTest, ASlotWithoutBoundsNeverTakesACardACardWithoutAreaReturnsAndOneWithoutReceiverIsReported)
{
    FailedAsserts asserts;
    area->firstSlot->bounds = nullptr;
    cards[1]->area = nullptr;
    // Kept out of `cards`, so Begin does not start it. Its own Start comes last, which makes its
    // assert the third.
    qv::Ref<Game::PuzzleItemTarotCard> loose = Add<Game::PuzzleItemTarotCard>(Make("Loose"));
    loose->area = area;
    Begin();
    loose->Start();
    ASSERT_EQ(asserts.size(), 3u);
    EXPECT_NE(asserts[0].find("slot 1 has no bounds and never takes a card on Area"), std::string::npos) << asserts[0];
    EXPECT_NE(asserts[1].find("no card area (the card always returns to its start) on CardB"), std::string::npos)
        << asserts[1];
    EXPECT_NE(asserts[2].find("no TouchReceiver on Loose"), std::string::npos) << asserts[2];
    EXPECT_EQ(Warnings().size(), 3u);
    // The same point as in the overlap test, where slot 1 would win if it had its box.
    DragAndDrop(cards[0], Vector3{0.25f, kHeight, 0});
    EXPECT_EQ(SlotOf(cards[0]), 2) << "the box-less first slot is passed over";
    // Slot 3 is free and holds this point, so only the lack of an area sends the card back.
    DragAndDrop(cards[1], Vector3{-1.5f, kHeight, 0});
    EXPECT_TRUE(AtStart(cards[1]));
}

TEST_F(TarotTableTest, TheAreaSavesItsOccupantsByKeyAndRestoresThemIntoTheirSlots)
{
    Begin();
    DragAndDrop(cards[0], Vector3{0, kHeight, 0});
    DragAndDrop(cards[1], Vector3{-1.5f, kHeight, 0});
    qv::Ref<Game::SavedState> made = area->CreateState();
    // CreateState makes the record and SaveState fills it; the fields are read after both.
    area->SaveState(made);
    qv::Ref<Game::PuzzleItemTarotCardArea::State> saved = qv::As<Game::PuzzleItemTarotCardArea::State>(made);
    ASSERT_FALSE(saved.IsNull());
    // A key is the object's path, then # and the component's type; a slot without a card is saved
    // as empty text.
    EXPECT_EQ(saved->firstSlot->ToUtf8(), "/CardA#PuzzleItemTarotCard");
    EXPECT_EQ(saved->secondSlot->ToUtf8(), "");
    EXPECT_EQ(saved->thirdSlot->ToUtf8(), "/CardB#PuzzleItemTarotCard");

    // Empties the table first, so the cards found in slots below were put there by the load.
    area->ResetCards();
    area->LoadState(saved, 1);
    for (const auto& card : cards)
        card->LateUpdate();
    EXPECT_EQ(SlotOf(cards[0]), 1);
    EXPECT_TRUE(area->secondSlot->occupant.IsNull());
    EXPECT_EQ(SlotOf(cards[1]), 3);
    EXPECT_TRUE(AtSlotPose(cards[0], 1));
    EXPECT_TRUE(AtSlotPose(cards[1], 3));

    // A key naming a non-card, and one card named in two slots: only its first slot holds it.
    FailedAsserts asserts;
    // This key finds a component that exists but is no card. thirdSlot still has CardB's key from
    // the save, so CardB is now named in slots 2 and 3.
    saved->firstSlot = Text("/Area#PuzzleItemTarotCardArea");
    saved->secondSlot = Text("/CardB#PuzzleItemTarotCard");
    area->LoadState(saved, 1);
    for (const auto& card : cards)
        card->LateUpdate();
    EXPECT_TRUE(area->firstSlot->occupant.IsNull());
    EXPECT_EQ(SlotOf(cards[1]), 2);
    // Checked directly, because SlotOf stops at slot 2 and would not see CardB here as well.
    EXPECT_TRUE(area->thirdSlot->occupant.IsNull());
    // CardA was in slot 1 before this load, so loading must also take out a card the record no
    // longer names.
    EXPECT_TRUE(cards[0]->slot.IsNull()) << "its slot went to nobody";
    // Only the doubled card asserts; the key of the wrong type just leaves its slot empty.
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("one card in two slots"), std::string::npos) << asserts[0];
}

// Begin is not used here: the card is started but not made active, and it is hidden, so the drop
// itself has to show it, activate it and place it.
TEST_F(TarotTableTest, TheReceiverLaysAListedItemsCardInTheSlotUnderTheDrop)
{
    qv::Ref<Game::InventoryManager> manager = Add<Game::InventoryManager>(Make("Inventory"));
    // Awake is called by hand only if adding the component has not already made it the instance.
    if (Game::InventoryManager::get_Instance().get() != manager.get())
        manager->Awake();
    qv::Ref<Game::InventoryItem> listed = Add<Game::InventoryItem>(Make("Listed"));
    qv::Ref<Game::InventoryItem> other = Add<Game::InventoryItem>(Make("Other"));
    listed->UseSound = Clip("use.wav", 1.0f);
    for (const auto& item : {listed, other})
        manager->AddItemInternal(item, nullptr, true);
    qv::Ref<Game::VisibilityController> hidden = Add<Game::VisibilityController>(cards[0]->get_gameObject());
    hidden->visible = false;
    qv::Ref<TarvoEngine::GameObject> table = Make("Table");
    table->get_transform()->set_position(Vector3{0, kHeight, 0});
    table->get_transform()->set_rotation(Quaternion::Euler(-90, 0, 0)); // facing up
    qv::Ref<Game::PuzzleItemTarotCardReceiver> receiver = Add<Game::PuzzleItemTarotCardReceiver>(table);
    auto entry = qv::New<Game::PuzzleItemTarotCardReceiver::Entry>();
    entry->item = listed;
    entry->card = cards[0];
    // An entry with nothing set stands before the real one, so the search has to get past it.
    receiver->entries->Add(qv::New<Game::PuzzleItemTarotCardReceiver::Entry>());
    receiver->entries->Add(entry);
    // Both events write to one list, which shows which were raised, in which order, and for
    // CardPlaced whether the receiver was the sender.
    std::vector<std::string> raised;
    receiver->add_CardPlaced(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs>)
        { raised.push_back(sender.get() == receiver.get() ? "CardPlaced" : "CardPlaced by another"); }));
    receiver->add_ItemDropped(qv::MakeDelegateFromLambda<Game::PuzzleItemReceiveInventory::ItemHandler>(
        [&](qv::Ref<TarvoEngine::GameObject>) { raised.push_back("ItemDropped"); }));
    area->SetState(2);
    area->Start();
    cards[0]->Start();
    hidden->Start();
    ASSERT_FALSE(hidden->get_IsVisible());

    // DropItem takes a screen position. The table lies at the drag height and the camera looks
    // straight down, so the position leads back to the same world point.
    auto screen = [](Vector3 world)
    {
        const Vector3 p = TarvoEngine::Camera::get_main()->WorldToScreenPoint(world);
        return TarvoEngine::Vector2{p.x, p.y};
    };
    // Dropped over the free slot 3, so the place is not what refuses it: no entry lists this item.
    // Nothing is raised and both items stay in the inventory.
    receiver->DropItem(other, screen(Vector3{-1.5f, kHeight, 0}));
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(manager->get_Items()->get_Count(), 2);

    receiver->DropItem(listed, screen(Vector3{-1.5f, kHeight, 0.1f}));
    // A placed card raises CardPlaced alone; ItemDropped stays silent for it.
    EXPECT_EQ(raised, (std::vector<std::string>{"CardPlaced"}));
    EXPECT_TRUE(hidden->get_IsVisible());
    EXPECT_TRUE(cards[0]->get_IsActive());
    EXPECT_EQ(PooledWith(listed->UseSound), 1);
    EXPECT_FALSE(manager->get_Items()->Contains(listed));
    EXPECT_EQ(SlotOf(cards[0]), 3);
}

// Each call compares the slots with the current riddle only and steps on by one when they match.
TEST_F(TarotTableTest, TheRiddleBoardAnswersItsRiddlesInOrder)
{
    Begin();
    qv::Ref<Game::PuzzleItemChalkboard> board = Add<Game::PuzzleItemChalkboard>(Make("Board"));
    std::vector<std::string> raised;
    auto note = [&](const char* name)
    {
        return qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [&raised, name](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { raised.push_back(name); });
    };
    board->add_Riddle1Solved(note("Riddle1Solved"));
    board->add_Riddle2Solved(note("Riddle2Solved"));
    board->add_Riddle3Solved(note("Riddle3Solved"));
    board->add_Riddle4Solved(note("Riddle4Solved"));
    EXPECT_FALSE(board->CheckRiddle()) << "no riddles";
    board->slots = area;
    // r1: A in slot 1, B in slot 3; r2: B in slot 3 alone; r3-r4 as r2; r5: both empty.
    auto riddle = [&](qv::Ref<Game::PuzzleItemTarotCard> first, qv::Ref<Game::PuzzleItemTarotCard> third)
    {
        // A field left unset asks for an empty slot. `second` is never set, so slot 2 must be
        // empty in all five riddles.
        auto r = qv::New<Game::ChalkboardRiddle>();
        r->first = first;
        r->third = third;
        board->riddles->Add(r);
    };
    riddle(cards[0], cards[1]);
    for (int i = 0; i < 3; ++i)
        riddle(nullptr, cards[1]);
    riddle(nullptr, nullptr);

    DragAndDrop(cards[1], Vector3{-1.5f, kHeight, 0});
    EXPECT_FALSE(board->CheckRiddle()) << "r2's answer before r1's";
    DragAndDrop(cards[0], Vector3{0, kHeight, 0});
    EXPECT_TRUE(board->CheckRiddle());
    EXPECT_FALSE(board->CheckRiddle()) << "the same contents against r2";
    cards[0]->ReturnToStart();
    // The table is not touched between these calls: riddles 2 to 4 share one answer, yet each
    // needs its own call.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(board->CheckRiddle()) << "r" << i + 2;
    cards[1]->ReturnToStart();
    EXPECT_TRUE(board->CheckRiddle()) << "r5";
    // With five riddles an index of 5 means that all are answered, and a further call returns
    // false.
    EXPECT_EQ(board->get_RiddleIndex(), 5);
    EXPECT_FALSE(board->CheckRiddle()) << "past the last";
    // The fifth riddle was answered too but adds nothing to the list: only the first four have
    // events here.
    EXPECT_EQ(raised, (std::vector<std::string>{"Riddle1Solved", "Riddle2Solved", "Riddle3Solved", "Riddle4Solved"}));
}

TEST_F(TarotTableTest, ABoardWithoutSlotsOrWithAnEmptyRiddleAnswersFalseAssertingOnce)
{
    FailedAsserts asserts;
    Begin();
    const struct
    {
        const char* what;
        bool slots;
        const char* text;
    } cases[] = {{"no slots", false, "no card area to read"}, {"an empty riddle", true, "an empty riddle entry"}};
    for (const auto& c : cases)
    {
        // `asserts` lives through both cases, so it is emptied to count this board's alone.
        asserts.clear();
        qv::Ref<Game::PuzzleItemChalkboard> board = Add<Game::PuzzleItemChalkboard>(Make("Board"));
        board->slots = c.slots ? area : nullptr;
        // The first case gets a proper riddle and no area, the second an area and a null riddle,
        // so each board has a single fault.
        board->riddles->Add(c.slots ? qv::Ref<Game::ChalkboardRiddle>() : qv::New<Game::ChalkboardRiddle>());
        // Asked twice: both answers are false, but only the first call asserts.
        for (int i = 0; i < 2; ++i)
            EXPECT_FALSE(board->CheckRiddle()) << c.what;
        ASSERT_EQ(asserts.size(), 1u) << c.what;
        EXPECT_NE(asserts[0].find(c.text), std::string::npos) << asserts[0];
    }
}

TEST_F(TarotTableTest, TheRiddleBoardGoesOnAfterALoadFromTheRiddleItsRecordHolds)
{
    Begin();
    // r1: A in slot 1; r2 and r3: B in slot 3 alone.
    auto boardOf = [&](const char* name)
    {
        qv::Ref<Game::PuzzleItemChalkboard> board = Add<Game::PuzzleItemChalkboard>(Make(name));
        board->slots = area;
        for (int i = 0; i < 3; ++i)
        {
            // The first riddle sets `first` to CardA, the other two set `third` to CardB; the
            // conditional below picks the field to assign.
            auto r = qv::New<Game::ChalkboardRiddle>();
            (i == 0 ? r->first : r->third) = cards[size_t(i == 0 ? 0 : 1)];
            board->riddles->Add(r);
        }
        return board;
    };
    qv::Ref<Game::PuzzleItemChalkboard> played = boardOf("Played");
    DragAndDrop(cards[0], Vector3{0, kHeight, 0});
    ASSERT_TRUE(played->CheckRiddle());
    qv::Ref<Game::SavedState> record = played->CreateState();
    played->SaveState(record);
    qv::Ref<Game::PuzzleItemChalkboard::State> saved = qv::As<Game::PuzzleItemChalkboard::State>(record);
    ASSERT_FALSE(saved.IsNull());
    EXPECT_EQ(saved->riddleIndex, 1);

    // A record written before the index was kept is the puzzle item's own: the first riddle.
    const struct
    {
        const char* what;
        qv::Ref<Game::SavedState> record;
        int32_t index;
        // With three riddles, 0 to 3 are valid and 3 means all are answered. 4 and -1 fall outside
        // and load as 0, with one assert.
        int32_t loaded;
        bool warned;
    } cases[] = {
        {"the board's own record", record, 1, 1, false},
        {"every riddle answered", qv::New<Game::PuzzleItemChalkboard::State>(), 3, 3, false},
        {"a puzzle item's plain record", qv::New<Game::PuzzleItemState>(), 0, 0, false},
        {"an index past the riddles", qv::New<Game::PuzzleItemChalkboard::State>(), 4, 0, true},
        {"a negative index", qv::New<Game::PuzzleItemChalkboard::State>(), -1, 0, true},
    };
    for (const auto& c : cases)
    {
        FailedAsserts asserts;
        // A plain puzzle item record gives null here, so it is loaded untouched. The board's own
        // record gets the 1 it already holds and can be used again after the loop.
        if (qv::Ref<Game::PuzzleItemChalkboard::State> s = qv::As<Game::PuzzleItemChalkboard::State>(c.record);
            !s.IsNull())
            s->riddleIndex = c.index;
        // A new board for each case, so no index is left over from the case before.
        qv::Ref<Game::PuzzleItemChalkboard> board = boardOf("Loaded");
        board->LoadState(c.record, 1);
        EXPECT_EQ(board->get_RiddleIndex(), c.loaded) << c.what;
        ASSERT_EQ(asserts.size(), c.warned ? 1u : 0u) << c.what;
        if (c.warned)
        {
            EXPECT_NE(asserts[0].find("a saved riddle index past its riddles"), std::string::npos) << asserts[0];
        }
    }
    // Loaded at riddle 2, the board answers it without riddle 1 again.
    qv::Ref<Game::PuzzleItemChalkboard> board = boardOf("Resumed");
    board->LoadState(record, 1);
    // CardA is still in slot 1 from the first board's play, so a board that had gone back to
    // riddle 1 would answer true here.
    EXPECT_FALSE(board->CheckRiddle()) << "A in slot 1 answers r1 only";
    cards[0]->ReturnToStart();
    DragAndDrop(cards[1], Vector3{-1.5f, kHeight, 0});
    EXPECT_TRUE(board->CheckRiddle());
    EXPECT_EQ(board->get_RiddleIndex(), 2);
}
} // namespace GameTest::TarotSuite

namespace GameTest::TarotSuite
{
// The reverse of Begin's order: the card becomes active before Start has run. It lies at (1.5,
// 0.5, -1), away from the origin, so a jump to a start position not yet recorded would show.
TEST_F(TarotTableTest, ACardMadeActiveBeforeItsStartStaysWhereItLies)
{
    area->SetState(2);
    const Vector3 lying = cards[0]->get_transform()->get_position();
    cards[0]->SetState(2);
    EXPECT_TRUE(Near(cards[0]->get_transform()->get_position(), lying));
    cards[0]->Start();
    // Start then records the place where the card lies, unchanged by the earlier activation.
    EXPECT_TRUE(Near(cards[0]->get_StartPosition(), lying));
}
} // namespace GameTest::TarotSuite
