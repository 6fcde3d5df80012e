// The inventory pickups (the plain one with and without its clip, the repeat pickup, two pieces of
// a collection) in the inventory room with a real item prompt dismissed by a tap, and the
// dropped-on-receiver event through the receiver's own drop.
#include "Game/Camera/VisibilityController.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/ItemPrompt.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Objects/InventoryTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

namespace GameTest::InventoryPickupSuite
{
using Game::InventoryCollectionPickup;
using Game::InventoryItemPickup;
using Game::InventoryItemRepeatPickup;
using Game::InventoryManager;

// Puts a pickup on an item's own object, touches it, and follows the item into the held list, the
// prompt and the events. A touch solves a plain pickup at once, while PickedUp waits until the
// prompt is dismissed, so tests check the event list on both sides of Dismiss. Handlers write to
// one shared static list that SetUp clears. Two derived fixtures reuse this room, one adding a
// native animation clip and the other an event relay on the receiver's object.
class InventoryPickupTest : public InventoryFixture
{
  protected:
    void SetUp() override
    {
        // The base set-up has to come first, because it provides the hud that receives the prompt
        // below.
        InventoryFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> promptObject = Make("Prompt");
        qv::Ref<TarvoEngine::GameObject> labelObject = Make("Prompt Label");
        labelObject->get_transform()->SetParent(promptObject->get_transform());
        prompt = Add<Game::ItemPrompt>(promptObject);
        prompt->NameLabel = Add<Game::LabelWidget>(labelObject);
        hud->ItemPrompt = prompt;
        Heard().clear();
    }
    static std::vector<std::string>& Heard()
    {
        // Static, so that the handlers made by Noting need no pointer to the fixture.
        static std::vector<std::string> heard;
        return heard;
    }
    template <class H> static qv::Ref<H> Noting(const char* what)
    {
        // The lambda keeps only the character pointer, so the text must outlive the delegate;
        // string literals do.
        return qv::MakeDelegateFromLambda<H>([what](qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
                                             { Heard().push_back(what); });
    }
    // A pickup of kind T on the item's own object, which also gets a visibility controller.
    template <class T> qv::Ref<T> PickupOn(const qv::Ref<Game::InventoryItem>& item)
    {
        // The controller is added and started before the pickup, since Shown reads it straight
        // afterwards and dereferences it unchecked. The check that the pickup is visible makes a
        // later "not shown" the result of the touch.
        Add<Game::VisibilityController>(item->get_gameObject())->Start();
        qv::Ref<T> pickup = Add<T>(item->get_gameObject());
        pickup->SetState(2);
        EXPECT_TRUE(Shown(pickup));
        return pickup;
    }
    static bool Shown(const qv::Ref<TarvoEngine::Component>& c)
    {
        return c->get_gameObject()->GetComponent<Game::VisibilityController>()->IsVisible();
    }
    // Inferred from the input capture, so anything else that captures input would also read as a
    // prompt.
    bool PromptShown() { return touches->get_IsInputCaptured(); }
    // The prompt's minimum time, then the tap that closes it.
    void Dismiss()
    {
        // This value stays set after the call, so a test that needs another frame time must set it
        // again. Some tests call Dismiss with no prompt open, to show that no late event follows.
        s_DeltaTime = 0.6f;
        prompt->Update();
        prompt->Update();
        prompt->OnTap(TarvoEngine::Vector2{0, 0});
    }
    bool Holds(const qv::Ref<Game::InventoryItem>& item) { return manager->Items->Contains(item); }

    qv::Ref<Game::ItemPrompt> prompt;
};

TEST_F(InventoryPickupTest, ATouchTakesTheItemWithItsPromptAndPickedUpComesOnDismissal)
{
    qv::Ref<InventoryItemPickup> pickup = PickupOn<InventoryItemPickup>(red);
    pickup->add_PickedUp(Noting<InventoryItemPickup::Handler>("PickedUp"));
    pickup->add_Solved(Noting<Game::PuzzleItem::Handler>("Solved"));
    pickup->OnTouchAdded(nullptr);
    EXPECT_TRUE(Holds(red));
    EXPECT_TRUE(PromptShown());
    EXPECT_FALSE(Shown(pickup));
    EXPECT_EQ(pickup->get_State(), 0);
    EXPECT_TRUE(pickup->get_IsSolved());
    // A listener to Solved therefore runs while the prompt is still open and before PickedUp.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Solved"})) << "PickedUp waits for the prompt";
    Dismiss();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Solved", "PickedUp"}));
}

TEST_F(InventoryPickupTest, AnItemAlreadyHeldIsHiddenLockedAndSolvedWithoutPromptOrPickedUp)
{
    InventoryManager::AddItem(red, nullptr, true);
    qv::Ref<InventoryItemPickup> pickup = PickupOn<InventoryItemPickup>(red);
    // Solved has no listener here, so the empty list at the end speaks for PickedUp alone.
    pickup->add_PickedUp(Noting<InventoryItemPickup::Handler>("PickedUp"));
    pickup->OnTouchAdded(nullptr);
    EXPECT_FALSE(PromptShown());
    EXPECT_FALSE(Shown(pickup));
    EXPECT_EQ(pickup->get_State(), 0);
    EXPECT_TRUE(pickup->get_IsSolved());
    EXPECT_EQ(manager->Items->get_Count(), 1);
    Dismiss();
    EXPECT_TRUE(Heard().empty());
}

// The game's road of a touch: the touch interface (the ray mask the controller set) hands every new
// touch to the controller, which gives it to the pickup under it only when the pickup is active.
// A tap or a drag on a pickup still waiting for its turn (state 1), whose own receiver lies under
// the finger, raises its locked touch and takes nothing: the item stays out of the strip, the
// pickup shown and unsolved, and its receiver never holds the touch.
TEST_F(InventoryPickupTest, ATouchOnAPickupNotYetInPlayRaisesItsLockedTouchAndTakesNothing)
{
    // With moves at 0 the finger lifts where it landed. With 4 it travels 16 pixels to the right
    // in steps of 4, with one update of the touch interface for each step.
    struct Case
    {
        const char* name;
        int32_t state;
        int32_t moves; // frames the finger moves before it lifts
        bool taken;
    };
    const Case cases[] = {
        {"a tap on a waiting pickup", 1, 0, false},
        {"a drag on a waiting pickup", 1, 4, false},
        {"a tap on an active pickup", 2, 0, true},
        {"a drag on an active pickup", 2, 4, true},
    };
    // The touch interface's move clock: frame 1, a tenth of a second a frame.
    int32_t (*frameOne)() = []() -> int32_t { return 1; };
    float (*tenth)() = []() -> float { return 0.1f; };
    // The two replacements last as long as these objects do, so they are declared outside the loop
    // and cover all the cases.
    ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_frameCount)> frame{TarvoEngine::icall::Time_get_frameCount,
                                                                                frameOne};
    ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_unscaledDeltaTime)> unscaled{
        TarvoEngine::icall::Time_get_unscaledDeltaTime, tenth};
    float x = 2.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case its own item and pickup, side by side.
        qv::Ref<Game::InventoryItem> item = MakeItem(c.name);
        qv::Ref<InventoryItemPickup> pickup = PickupOn<InventoryItemPickup>(item);
        qv::Ref<TarvoEngine::GameObject> go = pickup->get_gameObject();
        go->get_transform()->set_position(TarvoEngine::Vector3{x, 0, 0});
        go->AddComponent<TarvoEngine::BoxCollider>();
        // Sits on the same object as the pickup, so the touch could go to either of them; the
        // count below tells whether this one ever held it.
        qv::Ref<Game::TouchReceiver> own = Add<Game::TouchReceiver>(go);
        face->Items->Add(go->get_transform());
        // PickupOn leaves the pickup in state 2, so the case's own state has to be set after it.
        pickup->SetState(c.state);
        int32_t locked = 0, reached = 0;
        pickup->add_LockedTouch(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [&locked](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++locked; }));
        // Projects the pickup's position to the screen, so the finger lands on it wherever the
        // camera stands. The next case then moves 1.5 units along: 2, 3.5, 5 and 6.5.
        const TarvoEngine::Vector3 p =
            TarvoEngine::Camera::get_main()->WorldToScreenPoint(TarvoEngine::Vector3{x, 0, 0});
        x += 1.5f;

        s_DeltaTime = 0.1f;
        touches->TouchBegan(0, p.x, p.y);
        for (int32_t i = 0; i < c.moves; ++i)
        {
            touches->TouchMoved(0, p.x + 4.0f * float(i + 1), p.y);
            touches->Update();
            // Summed over the frames, so a touch held during a single frame of the drag is enough
            // to show.
            reached += own->get_TouchCount();
        }
        touches->TouchEnded(0, p.x + 4.0f * float(c.moves), p.y);
        EXPECT_EQ(Holds(item), c.taken);
        EXPECT_EQ(manager->Items->get_Count(), c.taken ? 1 : 0) << "the strip";
        EXPECT_EQ(Shown(pickup), !c.taken);
        EXPECT_EQ(pickup->get_IsSolved(), c.taken);
        EXPECT_EQ(PromptShown(), c.taken);
        if (c.taken)
        {
            EXPECT_EQ(locked, 0);
            // An open prompt would capture the next case's touch, and an item still held would
            // spoil its count of 0 or 1, so both are cleared before going on.
            Dismiss();
            InventoryManager::RemoveItem(item);
            continue;
        }
        EXPECT_EQ(pickup->get_State(), 1);
        // A lower bound, because the test does not fix how often one touch raises the event, only
        // that it does.
        EXPECT_GE(locked, 1);
        EXPECT_EQ(reached, 0) << "the pickup's receiver held the touch";
    }
}

class InventoryPickupClipTest : public InventoryPickupTest
{
  protected:
    void TearDown() override
    {
        // The clips are raw native objects made by this fixture, so it destroys them itself, once
        // the base teardown has run.
        InventoryPickupTest::TearDown();
        for (::AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }
    // The pickup's own Animation holding a clip "Lift" of 0.3 s, and the source object named for it.
    qv::Ref<TarvoEngine::Animation> GiveClip(const qv::Ref<InventoryItemPickup>& pickup)
    {
        qv::Ref<TarvoEngine::Animation> animation = Add<TarvoEngine::Animation>(pickup->get_gameObject());
        // Stored in the member list as soon as it is made, so teardown destroys it even if a later
        // check ends the test early.
        clips.push_back(MakeLegacyClip("Lift", 0.3f));
        dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
        used.push_back(PPtr<::AnimationClip>(clips.back()));
        // Kept so that a test can advance the animation by hand. The pointer is valid only while
        // the component lives.
        native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
        native->SetClips(used);
        return animation;
    }
    std::vector<::AnimationClip*> clips;
    ::Animation* native = nullptr;
};

TEST_F(InventoryPickupClipTest, WithItsClipTheItemIsTakenOnceTheClipHasStopped)
{
    qv::Ref<InventoryItemPickup> pickup = PickupOn<InventoryItemPickup>(red);
    qv::Ref<TarvoEngine::Animation> animation = GiveClip(pickup);
    // Only this object's name ties it to the clip; it has no Animation of its own.
    pickup->AnimationSource = Make("Lift");
    pickup->OnTouchAdded(nullptr);
    EXPECT_TRUE(animation->IsPlaying(Text("Lift")));
    EXPECT_TRUE(pickup->WaitingForAnimation);
    double now = 0.0;
    for (int frame = 0; frame < 2; ++frame)
    {
        // The animation advances before the pickup looks at it, as Update is where the pickup
        // notices that the clip has stopped. Times 0.1 and 0.2 lie inside the 0.3 s clip, and the
        // later step to 0.7 lies well past its end.
        native->UpdateAnimation(now += 0.1);
        pickup->Update();
        EXPECT_FALSE(Holds(red)) << "frame " << frame << ": the clip still plays";
    }
    native->UpdateAnimation(now += 0.5);
    pickup->Update();
    EXPECT_TRUE(Holds(red));
    EXPECT_FALSE(pickup->WaitingForAnimation);
    EXPECT_FALSE(Shown(pickup));
    // With the waiting flag cleared, a further update must not take the item a second time.
    pickup->Update();
    EXPECT_EQ(manager->Items->get_Count(), 1) << "taken once";
}

TEST_F(InventoryPickupClipTest, WithoutAnAnimationTheSourceIsAssertedAndTheItemTakenAtOnce)
{
    qv::Ref<InventoryItemPickup> pickup = PickupOn<InventoryItemPickup>(red);
    pickup->AnimationSource = Make("Lift");
    // Cleared so that the last line in the log belongs to this touch.
    LogLines().clear();
    FailedAsserts asserts;
    pickup->OnTouchAdded(nullptr);
    EXPECT_EQ(asserts.size(), 1u);
    ASSERT_FALSE(LogLines().empty());
    EXPECT_NE(LogLines().back().find("Red"), std::string::npos) << "the warning names the object";
    EXPECT_TRUE(Holds(red)) << "the item is not lost";
    // The flag must stay false here, or the pickup would go on waiting for a clip that never
    // plays.
    EXPECT_FALSE(pickup->WaitingForAnimation);
    EXPECT_TRUE(PromptShown());
}

TEST_F(InventoryPickupTest, ARepeatPickupGivesItsItemAgainOnceRemovedAndWhileHeldShowsItsMessage)
{
    qv::Ref<InventoryItemRepeatPickup> pickup = PickupOn<InventoryItemRepeatPickup>(red);
    pickup->add_PickedUp(Noting<InventoryItemPickup::Handler>("PickedUp"));
    pickup->OnTouchAdded(nullptr);
    EXPECT_TRUE(Holds(red));
    EXPECT_TRUE(pickup->get_IsSolved());
    EXPECT_TRUE(Shown(pickup)) << "it stays in place";
    // Staying in state 2 is what lets the later touches through, although the pickup already
    // counts as solved.
    EXPECT_EQ(pickup->get_State(), 2) << "and unlocked";
    Dismiss();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"PickedUp"}));

    // Held, with an empty message: nothing visible.
    pickup->OnTouchAdded(nullptr);
    EXPECT_TRUE(hud->get_MessageText().IsNull());
    EXPECT_FALSE(PromptShown());
    // The same touch with a text set now shows it as the hud's message. The item prompt stays
    // closed and the count stays at 1.
    pickup->AlreadyHeldMessage = Text("ALREADY_HAVE_IT");
    pickup->OnTouchAdded(nullptr);
    ASSERT_FALSE(hud->get_MessageText().IsNull());
    EXPECT_EQ(hud->get_MessageText()->ToUtf8(), "ALREADY_HAVE_IT");
    EXPECT_EQ(manager->Items->get_Count(), 1);

    // Asserted, because the rest of the test makes sense only once red is no longer held.
    ASSERT_TRUE(InventoryManager::RemoveItem(red));
    pickup->OnTouchAdded(nullptr);
    EXPECT_TRUE(Holds(red)) << "given again";
    EXPECT_TRUE(PromptShown());
    Dismiss();
    // One PickedUp for each dismissed prompt; the two touches made while red was held add none.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"PickedUp", "PickedUp"}));
}

TEST_F(InventoryPickupTest, EveryCollectionPiecePromptsUnderItsKeyButTheItemEntersOnce)
{
    qv::Ref<Game::VisibilityController> revealed = Add<Game::VisibilityController>(Make("Revealed"));
    revealed->Start();
    // Hidden first, so that finding it visible after the first touch is the pickup's doing.
    revealed->SetVisible(false);
    qv::Ref<InventoryCollectionPickup> pieces[2];
    const char* keys[2] = {"PIECES_ONE", "PIECES_TWO"};
    for (int i = 0; i < 2; ++i)
    {
        qv::Ref<Game::InventoryItem> pieceItem = MakeItem(i == 0 ? "Piece1" : "Piece2");
        pieces[i] = PickupOn<InventoryCollectionPickup>(pieceItem);
        // Both pieces share blue as their collection item, while each sits on an item object of
        // its own. Those piece items never enter the strip, so its only entry is Blue.
        pieces[i]->CollectionItem = blue;
        pieces[i]->CollectionNameKey = Text(keys[i]);
        pieces[i]->RevealedObjects = revealed;
        pieces[i]->add_MessageDismissed(Noting<InventoryCollectionPickup::Handler>(keys[i]));
    }
    for (int i = 0; i < 2; ++i)
    {
        // The first touch adds blue and sets its name key to PIECES_ONE. The second finds blue
        // already held, but still changes the key to PIECES_TWO and prompts. AddItem alone shows
        // nothing for a held item, so the prompt for later pieces depends on the pickup.
        pieces[i]->OnTouchAdded(nullptr);
        EXPECT_TRUE(revealed->IsVisible());
        EXPECT_TRUE(pieces[i]->get_IsSolved());
        EXPECT_FALSE(Shown(pieces[i]));
        EXPECT_EQ(pieces[i]->get_State(), 0);
        EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Blue"})) << "piece " << i;
        EXPECT_EQ(blue->DisplayNameKey->ToUtf8(), keys[i]);
        EXPECT_TRUE(PromptShown()) << "piece " << i;
        EXPECT_EQ(prompt->NameLabel->GetText()->ToUtf8(), keys[i]);
        // Each prompt is closed before the next piece is touched, otherwise the capture left by
        // the first would make the second check pass by itself.
        Dismiss();
    }
    EXPECT_EQ(Heard(), (std::vector<std::string>{"PIECES_ONE", "PIECES_TWO"}));
}

class DroppedOnReceiverTest : public InventoryPickupTest
{
  protected:
    void SetUp() override
    {
        InventoryPickupTest::SetUp();
        // Placed on the receiver's own object, because Start asserts when its object has no
        // receiver.
        relay = Add<Game::InventoryDroppedOnReceiverEvent>(receiver->get_gameObject());
        relay->Start();
    }
    // Kept apart from SetUp, so each test decides whether the relay has listeners.
    void Listen()
    {
        using Relay = Game::InventoryDroppedOnReceiverEvent;
        relay->add_ItemDropped(qv::MakeDelegateFromLambda<Relay::ItemDroppedHandler>(
            [this](qv::Ref<System::Object> sender, qv::Ref<Game::InventoryDroppedEventArgs> e)
            { Note("Item Dropped", sender, e); }));
        relay->add_ItemDroppedInactive(qv::MakeDelegateFromLambda<Relay::ItemDroppedInactiveHandler>(
            [this](qv::Ref<System::Object> sender, qv::Ref<Game::InventoryDroppedEventArgs> e)
            { Note("Item Dropped Inactive", sender, e); }));
    }
    void Note(const char* what, const qv::Ref<System::Object>& sender,
              const qv::Ref<Game::InventoryDroppedEventArgs>& e)
    {
        // Both pointers are brought to the same base type before comparing. A wrong sender adds "
        // ?" to the note, as in "Item Dropped Red ?", and so fails the comparison of texts.
        const bool fromRelay = sender.get() == static_cast<System::Object*>(relay.get());
        Heard().push_back(std::string(what) + " " + e->get_Item()->get_name()->ToUtf8() + (fromRelay ? "" : " ?"));
    }
    qv::Ref<Game::InventoryDroppedOnReceiverEvent> relay;
};

TEST_F(DroppedOnReceiverTest, TheReceiversStateChoosesTheEventAndBothCarryTheDroppedObject)
{
    Listen();
    // State 2 gives the ordinary event, while 1 and 0 both give the inactive one.
    const struct
    {
        int32_t state;
        const char* heard;
    } cases[] = {{2, "Item Dropped Red"}, {1, "Item Dropped Inactive Red"}, {0, "Item Dropped Inactive Red"}};
    for (const auto& c : cases)
    {
        Heard().clear();
        receiver->SetState(c.state);
        // Goes through the receiver's own drop and not the relay's handler, so it also proves that
        // Start subscribed the relay.
        receiver->DropItem(red, TarvoEngine::Vector2{0, 0});
        EXPECT_EQ(Heard(), (std::vector<std::string>{c.heard})) << "state " << c.state;
    }
}

TEST_F(DroppedOnReceiverTest, AnObjectWithoutAnInventoryItemAndADropWithoutListenersRaiseNothing)
{
    Listen();
    // Calls the handler directly with an object that has no inventory item, then with null. Both
    // events carry an item, so without one neither is raised.
    relay->OnItemDropped(Make("Plain"));
    relay->OnItemDropped(nullptr);
    EXPECT_TRUE(Heard().empty());

    // Another relay with nobody listening: the drop passes without raising anything.
    qv::Ref<Game::InventoryDroppedOnReceiverEvent> quiet =
        Add<Game::InventoryDroppedOnReceiverEvent>(receiver->get_gameObject());
    quiet->Start();
    // Catch hands back a thrown exception as a value, and null means that none was thrown. The
    // relay from SetUp does have listeners, but it is not called here, so the list stays empty.
    qv::Ref<System::Exception> e = qv::Catch([&] { quiet->OnItemDropped(red->get_gameObject()); });
    EXPECT_TRUE(e.IsNull());
    EXPECT_TRUE(Heard().empty());
}

TEST_F(DroppedOnReceiverTest, WithoutAReceiverTheStartAssertsAndWarnsNamingTheObject)
{
    LogLines().clear();
    FailedAsserts asserts;
    // This object has no receiver, so Start has nothing to subscribe to; it must report that with
    // one assert and a warning that names the object.
    qv::Ref<Game::InventoryDroppedOnReceiverEvent> lonely = Add<Game::InventoryDroppedOnReceiverEvent>(Make("Lonely"));
    lonely->Start();
    EXPECT_EQ(asserts.size(), 1u);
    ASSERT_FALSE(LogLines().empty());
    EXPECT_NE(LogLines().back().find("Lonely"), std::string::npos);
}
} // namespace GameTest::InventoryPickupSuite
