// The event sending nodes: the sender falls back to the graph's owner, "Send To" picks the scope
// (unknown values go upwards), each typed node boxes its value as its own type, and "Send Signal"
// leaves an object without a receiver alone.
#include "Game/VisualScripting/Events/ReceiveSignalEvent.h"
#include "Game/VisualScripting/Nodes/EventSendingNodes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <algorithm>
#include <functional>

namespace GameTest
{
namespace
{
using Game::CustomEventRecord;

// parent > child, each with a probe.
class EventSendingNodesTest : public GameFixture
{
  protected:
    // The base fixture has to be set up first, because Make and Add build objects in the world it
    // prepares. The parent is made before the child so that there is a transform to attach to.
    // Both objects carry a probe, so one list of calls shows whether an event stayed on the child
    // or also climbed to the parent.
    void SetUp() override
    {
        GameFixture::SetUp();
        parent = Make("parent");
        Add<CustomEventProbe>(parent);
        child = Make("child");
        child->get_transform()->SetParent(parent->get_transform(), false);
        Add<CustomEventProbe>(child);
    }
    // Takes its argument by value, so sorting leaves the list behind Calls() as it was. Comparing
    // sorted lists keeps the tests free of the order in which the probes were reached.
    static std::vector<std::string> Sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
    static std::string Raised(const std::function<void()>& f)
    {
        qv::Ref<System::Exception> e = qv::Catch(f);
        return e.IsNull() ? "<none>" : e->GetClass()->name;
    }
    qv::Ref<CustomEventRecord> Last(qv::Ref<TarvoEngine::GameObject> go)
    {
        return go->GetComponent<CustomEventProbe>()->last;
    }

    qv::Ref<TarvoEngine::GameObject> parent, child;
};

TEST_F(EventSendingNodesTest, SendToPicksTheScopeAndUnknownValuesGoUpwards)
{
    // From the child of this two-object chain, scopes 0 and 2 reach the same pair, so these rows
    // can't tell them apart; the test without sender and owner does. The rows for 5 and -1 cover
    // unknown values on both sides of the known range.
    const struct
    {
        int32_t sendTo;
        std::vector<std::string> reached;
    } cases[] = {
        {0, {"child n", "parent n"}},  {1, {"child n"}}, {2, {"child n", "parent n"}}, {5, {"child n", "parent n"}},
        {-1, {"child n", "parent n"}},
    };
    qv::Ref<Game::SendCustomEventIntNode> node = qv::New<Game::SendCustomEventIntNode>();
    for (const auto& c : cases)
    {
        // The list of calls keeps growing across sends, so without this the second case would
        // still hold the two entries of the first.
        Calls().clear();
        node->In(Text("n"), 3, c.sendTo, child);
        EXPECT_EQ(Sorted(Calls()), c.reached) << "Send To " << c.sendTo;
        // The child is reached in each scope of the table, so its record can be read here whatever
        // the case.
        EXPECT_EQ(qv::Unbox<int32_t>(Last(child)->EventData), 3);
        EXPECT_TRUE(node->get_Out());
    }
    // Send To 1 from the parent reaches the child too, which upwards from the child reaches the parent.
    Calls().clear();
    node->In(Text("n"), 3, 1, parent);
    EXPECT_EQ(Sorted(Calls()), (std::vector<std::string>{"child n", "parent n"}));
}

TEST_F(EventSendingNodesTest, TheSenderIsTheLiveEventSenderElseTheOwner)
{
    qv::Ref<Game::SendCustomEventNode> node = qv::New<Game::SendCustomEventNode>();
    // The node's parent object is its owner, which stands in when the sender argument is null.
    node->SetParent(child);
    node->In(Text("owner"), 0, nullptr);
    EXPECT_EQ(Last(parent)->Sender, child);
    EXPECT_TRUE(Last(parent)->EventData.IsNull()) << "the plain node sends no value";

    node->In(Text("given"), 0, parent);
    EXPECT_EQ(Last(parent)->Sender, parent);
    // The child still holds the event of the first send, because scope 0 from the parent starts
    // above it.
    EXPECT_EQ(Last(child)->EventName->ToUtf8(), "owner") << "upwards from the parent misses the child";

    qv::Ref<TarvoEngine::GameObject> gone = Make("gone");
    // The variable still holds a non-null reference after this. A node that tested just for null
    // would take the destroyed object as the sender, so this send shows that liveness decides.
    TarvoEngine::Object::DestroyImmediate(gone);
    node->In(Text("fallback"), 0, gone);
    EXPECT_EQ(Last(child)->EventName->ToUtf8(), "fallback");
    EXPECT_EQ(Last(child)->Sender, child);
}

TEST_F(EventSendingNodesTest, WithNeitherSenderNorOwnerOnlySendToAllDelivers)
{
    // SetParent is never called on this node, so there is no owner to fall back to.
    qv::Ref<Game::SendCustomEventStringNode> node = qv::New<Game::SendCustomEventStringNode>();
    EXPECT_EQ(Raised([&] { node->In(Text("x"), Text("v"), 0, nullptr); }), "NullReferenceException");
    EXPECT_EQ(Raised([&] { node->In(Text("x"), Text("v"), 1, nullptr); }), "NullReferenceException");
    // Both failures came before any probe was called, so a send without a starting object delivers
    // nothing at all.
    EXPECT_TRUE(Calls().empty());
    // Scope 2 needs no object to start from, so the same null sender passes, and the record then
    // carries a null Sender.
    EXPECT_EQ(Raised([&] { node->In(Text("x"), Text("v"), 2, nullptr); }), "<none>");
    EXPECT_EQ(Sorted(Calls()), (std::vector<std::string>{"child x", "parent x"}));
    EXPECT_TRUE(Last(child)->Sender.IsNull());
}

TEST_F(EventSendingNodesTest, EachTypedNodeBoxesItsValueAsItsOwnType)
{
    // Kept in a variable because the Object and String cases compare references: the very same
    // string must arrive, not an equal one.
    qv::Ref<System::String> text = Text("words");
    // Each row pairs a send with the check for its value. All rows send from the child with scope
    // 0, so the child's probe receives them. The lambdas capture locals and the fixture by
    // reference, which holds because they run inside this test.
    const struct
    {
        const char* node;
        std::function<void()> send;
        std::function<bool(qv::Ref<System::Object>)> arrived;
    } cases[] = {
        {"Bool", [&] { qv::New<Game::SendCustomEventBoolNode>()->In(Text("v"), true, 0, child); },
         [](qv::Ref<System::Object> d) { return d->GetClass() == qv::TypeOf<bool>() && qv::Unbox<bool>(d); }},
        {"Color",
         [&] {
             qv::New<Game::SendCustomEventColorNode>()->In(Text("v"), {0.5f, 0, 0, 1}, 0, child);
         },
         [](qv::Ref<System::Object> d) { return qv::Unbox<TarvoEngine::Color>(d).r == 0.5f; }},
        {"Float", [&] { qv::New<Game::SendCustomEventFloatNode>()->In(Text("v"), 1.5f, 0, child); },
         [](qv::Ref<System::Object> d) { return qv::Unbox<float>(d) == 1.5f; }},
        {"GameObject", [&] { qv::New<Game::SendCustomEventGameObjectNode>()->In(Text("v"), parent, 0, child); },
         [&](qv::Ref<System::Object> d) { return d.get() == parent.get(); }},
        {"Int", [&] { qv::New<Game::SendCustomEventIntNode>()->In(Text("v"), -4, 0, child); },
         [](qv::Ref<System::Object> d) { return qv::Unbox<int32_t>(d) == -4; }},
        {"Object", [&] { qv::New<Game::SendCustomEventObjectNode>()->In(Text("v"), text, 0, child); },
         [&](qv::Ref<System::Object> d) { return d.get() == text.get(); }},
        {"String", [&] { qv::New<Game::SendCustomEventStringNode>()->In(Text("v"), text, 0, child); },
         [&](qv::Ref<System::Object> d) { return d.get() == text.get(); }},
        {"Vector2",
         [&] {
             // The vector rows check the last component, so a value cut down to fewer components
             // would show. The numbers used are exact in binary, which makes == fit for them.
             qv::New<Game::SendCustomEventVector2Node>()->In(Text("v"), {1, 2}, 0, child);
         },
         [](qv::Ref<System::Object> d) { return qv::Unbox<TarvoEngine::Vector2>(d).y == 2; }},
        {"Vector3",
         [&] {
             qv::New<Game::SendCustomEventVector3Node>()->In(Text("v"), {1, 2, 3}, 0, child);
         },
         [](qv::Ref<System::Object> d) { return qv::Unbox<TarvoEngine::Vector3>(d).z == 3; }},
        {"Vector4",
         [&] {
             qv::New<Game::SendCustomEventVector4Node>()->In(Text("v"), {1, 2, 3, 4}, 0, child);
         },
         [](qv::Ref<System::Object> d) { return qv::Unbox<TarvoEngine::Vector4>(d).w == 4; }},
    };
    for (const auto& c : cases)
    {
        Last(child) = nullptr;
        c.send();
        qv::Ref<CustomEventRecord> record = Last(child);
        ASSERT_FALSE(record.IsNull()) << c.node;
        ASSERT_FALSE(record->EventData.IsNull()) << c.node;
        EXPECT_TRUE(c.arrived(record->EventData)) << c.node;
    }
}

TEST_F(EventSendingNodesTest, SendSignalReachesOnlyAReceiverAndNeedsATarget)
{
    qv::Ref<Game::SendSignalNode> node = qv::New<Game::SendSignalNode>();
    // The child has no receiver, and that is no error: nothing is thrown, nothing is logged and
    // Out is still set.
    EXPECT_EQ(Raised([&] { node->In(child, Text("ping")); }), "<none>");
    EXPECT_TRUE(LogLines().empty());
    EXPECT_TRUE(node->get_Out());
    // No target and no owner: the null-reference failure; the owner stands in for a missing target.
    EXPECT_EQ(Raised([&] { node->In(nullptr, Text("ping")); }), "NullReferenceException");
    // The parent gets a receiver and becomes the owner, so the same null target that failed just
    // above now resolves to it.
    Add<Game::ReceiveSignalEvent>(parent);
    node->SetParent(parent);
    EXPECT_EQ(Raised([&] { node->In(nullptr, Text("ping")); }), "<none>");
    EXPECT_TRUE(LogLines().empty());
}
} // namespace
} // namespace GameTest
