// The inventory check: which of Matched, WrongState and NotMatched a drop raises, and what a match
// does before Matched (removal, reveal, use sound).
#include "Game/Camera/VisibilityController.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/Nodes/CompareInventoryItemNode.h"
#include "Tests/Game/PuzzleTestSupport.h"

namespace GameTest::CompareInventoryItem
{
// Fixture around one node, one manager and one held item. SetUp subscribes a recording lambda to
// the node's three events, so each node->In call ends with its raises listed in raised, in order.
// The three AtRaise fields are snapshots that the latest raise overwrites, and raised keeps
// growing until a test clears it.
class CompareInventoryItemNodeTest : public PuzzleFixture
{
  protected:
    using Node = Game::CompareInventoryItemNode;

    void SetUp() override
    {
        // The base set-up comes before the helpers below that build objects, components and clips.
        PuzzleFixture::SetUp();
        manager = Add<Game::InventoryManager>(Make("Inventory"));
        key = Make("Key");
        keyItem = Add<Game::InventoryItem>(key);
        useClip = Clip("use.wav", 0.5f);
        // The item and the fixture share one clip reference, so counting sounds by useClip counts
        // exactly this item's use sound.
        keyItem->UseSound = useClip;
        manager->Items->Add(keyItem);
        node = qv::New<Node>();
        Note(&Node::add_Matched, "Matched");
        Note(&Node::add_WrongState, "WrongState");
        Note(&Node::add_NotMatched, "NotMatched");
    }
    // Each raise notes its event's name and, for a match, what the drop had done by then.
    void Note(void (Node::*add)(qv::Ref<Node::Handler>), const char* name)
    {
        ((*node).*add)(qv::MakeDelegateFromLambda<Node::Handler>(
            [this, name](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args)
            {
                // The sender has to be the node itself, and the arguments an object rather than
                // null, for whichever event is raised.
                EXPECT_EQ(sender.get(), node.get());
                EXPECT_NE(args.get(), nullptr);
                raised.push_back(name);
                // Read inside the handler, not after In returns, because this is what proves
                // order: if the item were removed after Matched, heldAtRaise would still be true
                // here although the final list looked right.
                heldAtRaise = manager->Items->Contains(keyItem);
                soundsAtRaise = PooledWith(useClip);
                // Tests that don't call HiddenCopy have no controller, so the null check comes
                // first and shownAtRaise is then false.
                shownAtRaise = revealController != nullptr && revealController->get_IsVisible();
            }));
    }
    // Builds an object whose controller starts hidden and, as a side effect, stores that
    // controller in revealController, where the recording lambda looks for it. Call it before
    // node->In, or shownAtRaise can't see the reveal.
    qv::Ref<Game::VisibilityController> HiddenCopy(const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> copy = Make(name);
        revealController = Add<Game::VisibilityController>(copy);
        revealController->SetVisible(false);
        return revealController;
    }
    // Counts the log lines of warning level, which start with "2 ". Searching with rfind from
    // position 0 can match at the start of the line only, so "2 text" counts while "12 text" does
    // not.
    size_t Warnings() const
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.rfind("2 ", 0) == 0 ? 1 : 0;
        return n;
    }

    qv::Ref<Game::InventoryManager> manager;
    qv::Ref<TarvoEngine::GameObject> key;
    qv::Ref<Game::InventoryItem> keyItem;
    qv::Ref<TarvoEngine::AudioClip> useClip;
    qv::Ref<Node> node;
    qv::Ref<Game::VisibilityController> revealController;
    std::vector<std::string> raised;
    bool heldAtRaise = false;
    // Starts at -1, which is no possible count, so a raise that found no sound (0) differs from no
    // raise at all.
    int32_t soundsAtRaise = -1;
    bool shownAtRaise = false;
};

TEST_F(CompareInventoryItemNodeTest, AnotherObjectRaisesOnlyNotMatchedEvenAnItemInTheRightState)
{
    qv::Ref<TarvoEngine::GameObject> coin = Make("Coin");
    // The coin carries an item in the very state asked for, so identity is the one thing left that
    // can reject it.
    Add<Game::InventoryItem>(coin)->State = Text("open");
    keyItem->State = Text("open");
    HiddenCopy("KeyInLock");
    FailedAsserts asserts;
    node->In(coin, key, true, revealController->get_gameObject(), Text("open"));
    EXPECT_EQ(raised, std::vector<std::string>{"NotMatched"});
    EXPECT_TRUE(asserts.empty());
    // A missing object on either side is asserted and is not the expected one.
    node->In(nullptr, key, true, nullptr, Text(""));
    // raised is not cleared between the calls, so these two add to the first: three NotMatched in
    // all.
    node->In(coin, nullptr, true, nullptr, Text(""));
    EXPECT_EQ(raised, (std::vector<std::string>{"NotMatched", "NotMatched", "NotMatched"}));
    // The coin against the key was an ordinary mismatch and asserted nothing, which leaves one
    // assertion for each call with a null object.
    EXPECT_EQ(asserts.size(), 2u);
    EXPECT_TRUE(manager->Items->Contains(keyItem)) << "nothing was placed";
    EXPECT_FALSE(revealController->get_IsVisible());
    EXPECT_EQ(PooledWith(useClip), 0);
    EXPECT_TRUE(node->get_Out());
}

TEST_F(CompareInventoryItemNodeTest, TheRightObjectWithoutAnItemRaisesNothingAndIsAssertedNamingIt)
{
    qv::Ref<TarvoEngine::GameObject> lever = Make("Lever");
    FailedAsserts asserts;
    // The lever is compared with itself, so the identity test passes and the missing InventoryItem
    // is what stops the node.
    node->In(lever, lever, true, nullptr, Text(""));
    EXPECT_TRUE(raised.empty());
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Lever"), std::string::npos) << asserts[0];
    // The failure is seen in two places: one recorded assertion, and one warning line whose
    // context is the lever's instance id.
    ASSERT_EQ(Warnings(), 1u);
    EXPECT_EQ(LogContextIds().back(), lever->GetInstanceID());
}

TEST_F(CompareInventoryItemNodeTest, AnEmptyStateAcceptsAnyOtherMustMatchExactly)
{
    struct Case
    {
        const char* itemState;
        const char* correctState;
        const char* event;
    };
    // The rows pin an exact comparison: "Open" differs in case, "ope" is a mere prefix and "open "
    // has a trailing space. The empty text is a wildcard on the required side alone, so an item
    // with no state still fails "open".
    for (const Case& c : {Case{"", "", "Matched"}, Case{"open", "", "Matched"}, Case{"open", "open", "Matched"},
                          Case{"open", "Open", "WrongState"}, Case{"", "open", "WrongState"},
                          Case{"open", "ope", "WrongState"}, Case{"open", "open ", "WrongState"}})
    {
        SCOPED_TRACE(std::string(c.itemState) + " / " + c.correctState);
        raised.clear();
        keyItem->State = Text(c.itemState);
        // Removal is off, so the key stays in the manager through all the calls of this test.
        node->In(key, key, false, nullptr, Text(c.correctState));
        EXPECT_EQ(raised, std::vector<std::string>{c.event});
    }
    // A null state text counts as empty.
    raised.clear();
    // The item still has the state "open" from the last row, so the null requirement is matched
    // against a state that is not empty.
    node->In(key, key, false, nullptr, nullptr);
    EXPECT_EQ(raised, std::vector<std::string>{"Matched"});
}

TEST_F(CompareInventoryItemNodeTest, AWrongStatePlacesNothing)
{
    keyItem->State = Text("rusty");
    HiddenCopy("KeyInLock");
    // Removal and a reveal object are both requested, so any effect applied before the state check
    // would show up below.
    node->In(key, key, true, revealController->get_gameObject(), Text("polished"));
    EXPECT_EQ(raised, std::vector<std::string>{"WrongState"});
    EXPECT_TRUE(manager->Items->Contains(keyItem));
    EXPECT_FALSE(revealController->get_IsVisible());
    EXPECT_EQ(PooledWith(useClip), 0);
}

TEST_F(CompareInventoryItemNodeTest, AMatchRevealsAndSoundsBeforeMatchedAndRemovesOnlyWhenAsked)
{
    HiddenCopy("KeyInLock");
    node->In(key, key, false, revealController->get_gameObject(), Text(""));
    EXPECT_EQ(raised, std::vector<std::string>{"Matched"});
    EXPECT_TRUE(heldAtRaise) << "without removal the item stays";
    EXPECT_TRUE(shownAtRaise);
    EXPECT_EQ(soundsAtRaise, 1);
    EXPECT_EQ(Warnings(), 0u);

    // The second call turns removal on and passes no reveal object. shownAtRaise is not checked
    // again because the copy is still visible from the first call.
    raised.clear();
    node->In(key, key, true, nullptr, Text(""));
    EXPECT_EQ(raised, std::vector<std::string>{"Matched"});
    EXPECT_FALSE(heldAtRaise) << "removed before Matched";
    EXPECT_FALSE(manager->Items->Contains(keyItem));
}

TEST_F(CompareInventoryItemNodeTest, ARevealObjectWithoutControllerWarnsNamingItAndStillMatches)
{
    qv::Ref<TarvoEngine::GameObject> plain = Make("PlainCopy");
    keyItem->UseSound = nullptr;
    node->In(key, key, true, plain, Text(""));
    EXPECT_EQ(raised, std::vector<std::string>{"Matched"});
    // A count of 0 instead of the initial -1 also shows that the handler ran.
    EXPECT_EQ(soundsAtRaise, 0) << "no use sound, none played";
    ASSERT_EQ(Warnings(), 1u);
    EXPECT_NE(LogLines().back().find("PlainCopy"), std::string::npos) << LogLines().back();
    // The warning's context is the object without a controller, not the dropped key.
    EXPECT_EQ(LogContextIds().back(), plain->GetInstanceID());
}
} // namespace GameTest::CompareInventoryItem

namespace GameTest::InventoryItemCheck
{
// The check node keeps the same comparison in two booleans; an object without an item is no match
// even against itself.
class InventoryItemCheckNodeTest : public PuzzleFixture
{
};

// Each row uses a new node, first brought to Matched and then given the row's input. The lever row
// shows that a missing item outweighs identity, and the coin row that identity outweighs the
// state.
TEST_F(InventoryItemCheckNodeTest, TheOutputsFollowTheItemTheIdentityAndTheStateInThatOrder)
{
    qv::Ref<TarvoEngine::GameObject> key = Make("Key");
    qv::Ref<Game::InventoryItem> keyItem = Add<Game::InventoryItem>(key);
    qv::Ref<TarvoEngine::AudioClip> use = Clip("use.wav", 0.5f);
    keyItem->UseSound = use;
    qv::Ref<TarvoEngine::GameObject> coin = Make("Coin");
    // The coin shares the key's clip, so a sound wrongly played for the coin would raise the same
    // count.
    Add<Game::InventoryItem>(coin)->UseSound = use;
    qv::Ref<TarvoEngine::GameObject> lever = Make("Lever");
    enum Output
    {
        Matched,
        WrongState,
        NotMatched
    };
    struct Case
    {
        const char* what;
        qv::Ref<TarvoEngine::GameObject> dropped, expected;
        // Applied to the key's item alone; in the coin and lever rows it doesn't change the
        // dropped object.
        const char* itemState;
        const char* required; // nullptr: no text
        Output output;
    };
    const Case cases[] = {
        {"empty requirement", key, key, "open", "", Matched},
        {"no requirement", key, key, "open", nullptr, Matched},
        {"the required state", key, key, "open", "open", Matched},
        {"another state", key, key, "rusty", "open", WrongState},
        {"another object with an item", coin, key, "open", "open", NotMatched},
        {"the same object without an item", lever, lever, "open", "", NotMatched},
        {"no dropped object", nullptr, key, "open", "", NotMatched},
    };
    int32_t sounds = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        keyItem->State = Text(c.itemState);
        qv::Ref<Game::InventoryItemCheckNode> node = qv::New<Game::InventoryItemCheckNode>();
        // From a match before, so that every output is shown to be set again.
        node->In(key, key, nullptr);
        // The priming call has no required state, so it matches and plays once. A matching row
        // therefore adds two sounds and another row one: after the first four rows the total is 2,
        // 4, 6 and 7.
        ++sounds;
        node->In(c.dropped, c.expected, c.required ? Text(c.required) : nullptr);
        EXPECT_EQ(node->get_Matched(), c.output == Matched);
        EXPECT_EQ(node->get_WrongState(), c.output == WrongState);
        EXPECT_EQ(node->get_NotMatched(), c.output == NotMatched);
        sounds += c.output == Matched ? 1 : 0;
        EXPECT_EQ(PooledWith(use), sounds) << "the use sound on a match only";
    }
    // The first argument is the required state and the second the item's. A null requirement
    // accepts "any", while a null item state does not satisfy "open".
    EXPECT_TRUE(Game::InventoryStateMatches(nullptr, Text("any")));
    EXPECT_FALSE(Game::InventoryStateMatches(Text("open"), nullptr));
}
} // namespace GameTest::InventoryItemCheck
