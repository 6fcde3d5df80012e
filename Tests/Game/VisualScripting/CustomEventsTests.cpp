// Custom events: the three delivery scopes over a small hierarchy, one record per delivery, the
// component that broadcasts from its own object, and a missing sender.
#include "Game/VisualScripting/Runtime/CustomEvents.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <algorithm>

namespace GameTest
{
namespace
{
using Game::CustomEventRecord;

// root > middle > inner > deep, a probe on each, and a second root "other" with a probe.
class CustomEventsTest : public GameFixture
{
  protected:
    // The base set-up must come first, since the objects are made in the world it prepares.
    // Parents are built before their children, because Node attaches a new object at once to the
    // parent it is given.
    void SetUp() override
    {
        GameFixture::SetUp();
        root = Node("root", nullptr);
        middle = Node("middle", root);
        inner = Node("inner", middle);
        deep = Node("deep", inner);
        other = Node("other", nullptr);
    }
    qv::Ref<TarvoEngine::GameObject> Node(const char* name, qv::Ref<TarvoEngine::GameObject> parent)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        // A null parent leaves the object a root, as for "root" and "other".
        if (!parent.IsNull())
            go->get_transform()->SetParent(parent->get_transform(), false);
        Add<CustomEventProbe>(go);
        return go;
    }
    // Expects an object built by Node: the probe is used without a null check.
    static qv::Ref<CustomEventRecord> Last(qv::Ref<TarvoEngine::GameObject> go)
    {
        return go->GetComponent<CustomEventProbe>()->last;
    }
    // Takes a copy, so the list in Calls() keeps its delivery order. Sorting leaves the order of
    // delivery out of the comparison.
    static std::vector<std::string> Sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    qv::Ref<TarvoEngine::GameObject> root, middle, inner, deep, other;
};

TEST_F(CustomEventsTest, EachScopeReachesItsObjectsOnce)
{
    struct Case
    {
        const char* scope;
        void (*send)(qv::Ref<System::String>, qv::Ref<System::Object>, qv::Ref<TarvoEngine::GameObject>);
        const char* from;
        // Must be written in sorted order, since only the actual list is sorted before the
        // comparison.
        std::vector<std::string> reached;
    };
    const Case cases[] = {
        {"upwards from a root", &CustomEventRecord::SendUpwards, "root", {"root e"}},
        {"upwards from the deepest",
         &CustomEventRecord::SendUpwards,
         "deep",
         {"deep e", "inner e", "middle e", "root e"}},
        {"down from the middle", &CustomEventRecord::Broadcast, "middle", {"deep e", "inner e", "middle e"}},
        {"to all",
         &CustomEventRecord::BroadcastCustomEvent,
         "inner",
         {"deep e", "inner e", "middle e", "other e", "root e"}},
    };
    for (const Case& c : cases)
    {
        // The call list is shared by all cases, so one case's deliveries would otherwise count in
        // the next.
        Calls().clear();
        qv::Ref<TarvoEngine::GameObject> from = TarvoEngine::GameObject::Find(Text(c.from));
        c.send(Text("e"), nullptr, from);
        // Whole lists are compared, so a repeated delivery fails too: a second one to the root
        // would add another "root e".
        EXPECT_EQ(Sorted(Calls()), c.reached) << c.scope;
    }
}

TEST_F(CustomEventsTest, EveryReceiverOfOneDeliverySeesTheSameRecord)
{
    // Boxed once and kept, so the test can check below that the very same object arrives, not just
    // an equal value.
    qv::Ref<System::Object> data = qv::BoxOf(int32_t(7));
    CustomEventRecord::BroadcastCustomEvent(Text("shared"), data, middle);
    qv::Ref<CustomEventRecord> seen = Last(root);
    ASSERT_FALSE(seen.IsNull());
    // The sender, middle, is among the receivers. Comparing addresses shows that one record was
    // shared rather than copied for each probe.
    for (auto go : {middle, inner, deep, other})
        EXPECT_EQ(Last(go).get(), seen.get());
    EXPECT_EQ(seen->EventName->ToUtf8(), "shared");
    EXPECT_EQ(seen->EventData.get(), data.get());
    EXPECT_EQ(seen->Sender, middle);

    // A second delivery builds a record of its own; no data arrives as null.
    CustomEventRecord::SendUpwards(Text("plain"), nullptr, root);
    // The variable seen still holds the first record, so a different address means a different
    // object.
    EXPECT_NE(Last(root).get(), seen.get());
    EXPECT_TRUE(Last(root)->EventData.IsNull());
}

TEST_F(CustomEventsTest, WithoutASenderOnlyTheBroadcastToAllDelivers)
{
    // These two scopes start from the sender's place in the hierarchy, so a null sender gives them
    // nowhere to begin.
    for (auto send : {&CustomEventRecord::SendUpwards, &CustomEventRecord::Broadcast})
    {
        qv::Ref<System::Exception> e = qv::Catch([&] { send(Text("lost"), nullptr, nullptr); });
        ASSERT_FALSE(e.IsNull());
        EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
    }
    // Both sends raised before reaching a single probe.
    EXPECT_TRUE(Calls().empty());
    CustomEventRecord::BroadcastCustomEvent(Text("all"), nullptr, nullptr);
    // One delivery for each of the five probes made in SetUp; the missing sender is passed on as
    // null.
    EXPECT_EQ(Calls().size(), 5u);
    EXPECT_TRUE(Last(deep)->Sender.IsNull());
}

TEST_F(CustomEventsTest, TheBroadcastComponentSendsFromItsObjectWithoutData)
{
    // Placed on inner, a child in the middle of one tree, so the record that reaches "other" shows
    // both that the scope is global and that the sender is the component's own object.
    qv::Ref<Game::BroadcastCustomEventComponent> c = Add<Game::BroadcastCustomEventComponent>(inner);
    c->Broadcast(Text("go"));
    EXPECT_EQ(Sorted(Calls()), (std::vector<std::string>{"deep go", "inner go", "middle go", "other go", "root go"}));
    EXPECT_EQ(Last(other)->Sender, inner);
    EXPECT_TRUE(Last(other)->EventData.IsNull());
    // A fresh record starts empty.
    EXPECT_EQ(qv::New<CustomEventRecord>()->EventName->ToUtf8(), "");
}
} // namespace
} // namespace GameTest
