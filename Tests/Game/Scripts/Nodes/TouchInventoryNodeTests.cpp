// The graphs' touch and inventory nodes: reassigning held touches between receivers, removing
// objects from the inventory (null entries skipped, objects without an item asserted), and the
// receiver's touched event relayed to the graphs.
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Nodes/TouchInventoryNodes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/TouchTestSupport.h"

namespace GameTest
{
namespace
{
// Drives the graph nodes by calling In or Start directly and reads the results from the shared
// call list, the log and the captured assertions. A probe beside each receiver made by Receiver()
// writes lines such as "Wheel OnTouchAdded 2", which is how the order of moved touches is seen.
// Because the call list also gathers what the setup causes, a test clears it before the step it
// judges. The failed assertions are caught by AssertCapture, which has to be in place before the
// node runs.
class TouchInventoryNodeTest : public GameFixture
{
  protected:
    qv::Ref<Game::TouchReceiver> Receiver(qv::Ref<TarvoEngine::GameObject> go)
    {
        Add<TouchProbe>(go);
        return Add<Game::TouchReceiver>(go);
    }
    static qv::Ref<Game::TouchInfo> Touch(int32_t finger)
    {
        qv::Ref<Game::TouchInfo> t = qv::New<Game::TouchInfo>();
        t->finger = finger;
        return t;
    }
    // Keeps null entries at their place in the array, so a test can put one between two real
    // targets.
    static qv::Ref<Game::InventoryTargets> Targets(std::initializer_list<qv::Ref<TarvoEngine::GameObject>> list)
    {
        qv::Ref<Game::InventoryTargets> a = Game::InventoryTargets::New(int32_t(list.size()));
        int32_t i = 0;
        for (const auto& go : list)
            a->Data()[i++] = go;
        return a;
    }
};

using AssertCallback = qv::Ref<Game::GameAssertCallback>;
// Notes the failed plain assertions' texts for one scope.
struct AssertCapture
{
    // Declared before `scope` on purpose: members are destroyed in reverse order, so the list
    // outlives the scope whose handler writes to it.
    std::vector<std::string> failed;
    // Takes a setter, the new handler and the handler in place, which is read before the scope is
    // built. The new handler captures `this`, so a copied or moved capture would still write into
    // the first one's list.
    ScopedGlobal<AssertCallback> scope{[](AssertCallback c) { Game::GameDebug::S().AssertHandler = c; },
                                       qv::MakeDelegateFromLambda<Game::GameAssertCallback>(
                                           [this](bool ok, qv::Ref<System::String> text)
                                           {
                                               if (!ok)
                                                   failed.push_back(text->ToUtf8());
                                           }),
                                       Game::GameDebug::S().AssertHandler};
};

TEST_F(TouchInventoryNodeTest, ReassignMovesEveryHeldTouchInOrderAndNothingElse)
{
    qv::Ref<TarvoEngine::GameObject> handle = Make("Handle");
    qv::Ref<TarvoEngine::GameObject> wheel = Make("Wheel");
    qv::Ref<Game::TouchReceiver> from = Receiver(handle);
    qv::Ref<Game::TouchReceiver> to = Receiver(wheel);
    qv::Ref<TarvoEngine::GameObject> bare = Make("Bare");
    qv::Ref<TarvoEngine::GameObject> gone = Make("Gone");
    // Had a receiver before it was destroyed, so the case with `gone` tests a dead object and not
    // one that merely lacks the component.
    Receiver(gone);
    TarvoEngine::Object::DestroyImmediate(gone);
    qv::Ref<Game::ReassignTouchNode> node = qv::New<Game::ReassignTouchNode>();

    node->In(handle, wheel);
    EXPECT_TRUE(Calls().empty()) << "an empty source changes nothing";
    // Fingers out of numeric order: a node that sorted the touches or walked them backwards would
    // give another list than 2, 0, 1.
    for (int32_t finger : {2, 0, 1})
        from->AddTouch(Touch(finger));
    // Adding the touches was itself reported to the source's probe; without this the checks for an
    // empty list would fail.
    Calls().clear();
    // No-ops: null, destroyed, or an object without a receiver on either side.
    for (auto [source, target] :
         {std::pair{handle, qv::Ref<TarvoEngine::GameObject>()}, std::pair{qv::Ref<TarvoEngine::GameObject>(), wheel},
          std::pair{handle, gone}, std::pair{bare, wheel}, std::pair{handle, bare}})
        node->In(source, target);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(from->get_TouchCount(), 3);

    node->In(handle, wheel);
    EXPECT_TRUE(node->get_Out());
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"Wheel OnTouchAdded 2", "Wheel OnTouchAdded 0", "Wheel OnTouchAdded 1"}))
        << "in held order, and the source hears no removal";
    EXPECT_EQ(from->get_TouchCount(), 0);
    ASSERT_EQ(to->get_TouchCount(), 3);
    // The touch has to name its new holder too, not just sit in the new list.
    EXPECT_EQ(to->GetTouch(0)->receiver, to);
}

TEST_F(TouchInventoryNodeTest, RemovingSkipsNullsAssertsAnObjectWithoutAnItemAndRemovesTheRest)
{
    qv::Ref<Game::InventoryManager> manager = Add<Game::InventoryManager>(Make("Inventory"));
    qv::Ref<TarvoEngine::GameObject> key = Make("Key");
    qv::Ref<TarvoEngine::GameObject> coin = Make("Coin");
    qv::Ref<TarvoEngine::GameObject> rope = Make("Rope");
    qv::Ref<TarvoEngine::GameObject> stone = Make("Stone");
    // Stone gets no item, and coin is held but not among the targets, so it must be the one left
    // over.
    for (const auto& go : {key, coin, rope})
        manager->Items->Add(Add<Game::InventoryItem>(go));
    AssertCapture asserts;
    qv::Ref<Game::RemoveFromInventoryNode> node = qv::New<Game::RemoveFromInventoryNode>();
    // The null and the faulty stone both stand before rope, so rope leaves only if the loop
    // carries on after each of them.
    node->In(Targets({key, nullptr, stone, rope}));
    ASSERT_EQ(asserts.failed.size(), 1u);
    EXPECT_NE(asserts.failed[0].find("Stone"), std::string::npos) << asserts.failed[0];
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].substr(0, 2), "2 ");
    EXPECT_EQ(LogContextIds()[0], stone->GetInstanceID());
    ASSERT_EQ(manager->Items->get_Count(), 1);
    EXPECT_EQ(manager->Items->get_Item(0)->get_gameObject(), coin);
    EXPECT_FALSE(Game::InventoryManager::RemoveItem(nullptr)) << "no item";
    // Key was taken out by the node above, so removing its item again has to answer false.
    EXPECT_FALSE(Game::InventoryManager::RemoveItem(key->GetComponent<Game::InventoryItem>())) << "not held";
}

TEST_F(TouchInventoryNodeTest, TheTouchedEventRelaysTheReceiversTouchedAndAssertsWithoutOne)
{
    qv::Ref<TarvoEngine::GameObject> slot = Make("Slot");
    qv::Ref<Game::PuzzleItemReceiveInventory> receiver = Add<Game::PuzzleItemReceiveInventory>(slot);
    qv::Ref<Game::ReceiveInventoryTouchedEvent> relay = Add<Game::ReceiveInventoryTouchedEvent>(slot);
    // Start is called by hand and before the touch, since it is what ties the relay to the
    // receiver on the same object.
    relay->Start();
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    relay->add_OnTouched(
        qv::MakeDelegate<Game::ReceiveInventoryTouchedEvent::Handler, &NodeEventProbe::Out>(probe.get()));
    receiver->OnTouchAdded(qv::New<Game::TouchInfo>());
    EXPECT_EQ(Calls(), std::vector<std::string>{"Out"});

    AssertCapture asserts;
    qv::Ref<TarvoEngine::GameObject> lone = Make("Lone");
    // No receiver stands beside this one, so Start itself has to raise the assertion and name the
    // object.
    Add<Game::ReceiveInventoryTouchedEvent>(lone)->Start();
    ASSERT_EQ(asserts.failed.size(), 1u);
    EXPECT_NE(asserts.failed[0].find("Lone"), std::string::npos) << asserts.failed[0];
}
} // namespace
} // namespace GameTest
