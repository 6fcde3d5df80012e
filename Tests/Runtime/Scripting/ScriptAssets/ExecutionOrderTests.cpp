/*
 * Checks how execution orders are stored, looked up and used to sort objects for awaking. The
 * fixture builds the global execution order table before each test and drops it afterwards,
 * together with the order hook and the objects the test made. Orders for recording components sit
 * in a static map keyed by instance ID, which the hook reads when the engine code asks for an
 * object's order. The last test feeds such components through an awake queue and reads the
 * resulting sequence from the shared event log.
 */
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/AwakeFromLoadQueue.h"
#include "Runtime/Scripting/GameScriptExecutionOrder.h"
#include "Tests/Runtime/Scripting/ScriptAssets/ScriptAssetTestTypes.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
class ExecutionOrderTest : public ScriptAssetFixture
{
  protected:
    void SetUp() override
    {
        InitializeExecutionOrderTable();
        TestEventLog().clear();
    }
    // The order hook is global, so it has to go before the next test; otherwise later lookups
    // would still read this fixture's map. The vector needs no clearing because gtest builds a new
    // fixture object for each test.
    void TearDown() override
    {
        CleanupExecutionOrderTable();
        SetScriptBehaviourExecutionOrder(nullptr);
        for (Object* o : made)
            DestroySingleObject(o);
        TestEventLog().clear();
        s_Orders.clear();
    }
    // The order is kept in s_Orders under the new object's ID, not in the component, so it has no
    // effect until RecordedOrder is installed.
    RecordingComponent* MakeRecording(const char* tag, int32_t order)
    {
        RecordingComponent* c = static_cast<RecordingComponent*>(
            Object::Produce(TypeOf<RecordingComponent>(), 0, kMemBaseObject, kCreateObjectDefault));
        c->tag = tag;
        s_Orders[c->GetInstanceID()] = order;
        made.push_back(c);
        return c;
    }
    // Stands in for the script behaviour class: recording components report their own order.
    static bool RecordedOrder(Object* o, int32_t* order)
    {
        // An object without an entry, such as a plain GameObject, returns false and leaves the
        // output untouched; the caller then falls back to the class entry.
        auto it = s_Orders.find(o->GetInstanceID());
        if (it == s_Orders.end())
            return false;
        *order = it->second;
        return true;
    }
    // Sends recording components to queue 15, the one the ordered test inspects, and gives 16 for
    // other types so that their class decides.
    static int ScriptQueueForRecordings(const TypeRecord* type)
    {
        return type == TypeOf<RecordingComponent>() ? 15 : 16;
    }
    std::vector<Object*> made;
    // Static because the hooks are plain functions without a context argument and so cannot reach
    // a fixture instance.
    static std::map<int32_t, int32_t> s_Orders;
};
std::map<int32_t, int32_t> ExecutionOrderTest::s_Orders;
} // namespace

TEST_F(ExecutionOrderTest, EveryClassStartsWithoutGroupOrOrder)
{
    uint32_t count = 0;
    const ExecutionOrderEntry* table = GetExecutionOrderTable(&count);
    // The table holds one entry per registered type, so both counts must agree before the loop may
    // index it.
    ASSERT_EQ(GetRuntimeTypes().count, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(kNoExecutionGroup, table[i].group) << i;
        EXPECT_EQ(0, table[i].order) << i;
    }
    EXPECT_EQ(kNoExecutionGroup, GetExecutionGroup(TypeOf<Transform>()));
    EXPECT_EQ(kNoExecutionGroup, GetExecutionGroup(nullptr));
    // Group 16 leaves the queue to the class itself.
    EXPECT_EQ(2, AwakeFromLoadQueue::GetQueueIndex(TypeOf<Transform>()));
    EXPECT_EQ(1, AwakeFromLoadQueue::GetQueueIndex(TypeOf<GameObject>()));
    EXPECT_EQ(12, AwakeFromLoadQueue::GetQueueIndex(TypeOf<RecordingComponent>()));
    EXPECT_EQ(7, AwakeFromLoadQueue::GetQueueIndex(nullptr));

    // TearDown cleans up a second time after this, so cleanup has to tolerate a table that is
    // already gone. Lookups must then still answer "no group", and the count is set to 0 along
    // with the null table.
    CleanupExecutionOrderTable();
    EXPECT_EQ(nullptr, GetExecutionOrderTable(&count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(kNoExecutionGroup, GetExecutionGroup(TypeOf<Transform>()));
}

TEST_F(ExecutionOrderTest, ObjectsTakeTheirScriptOrderOrTheirClassEntry)
{
    RecordingComponent* late = MakeRecording("late", 50);
    RecordingComponent* early = MakeRecording("early", -50);
    GameObject* go = MakeGameObject("plain", false);
    made.push_back(go);
    // Without the script behaviour's rule everything reads its class entry.
    EXPECT_EQ(0, GetExecutionOrderOfObject(late->GetInstanceID()));
    SetScriptBehaviourExecutionOrder(&RecordedOrder);
    EXPECT_EQ(50, GetExecutionOrderOfObject(late->GetInstanceID()));
    EXPECT_EQ(-50, GetExecutionOrderOfObject(early->GetInstanceID()));
    EXPECT_EQ(0, GetExecutionOrderOfObject(go->GetInstanceID()));
    // ID 0 and an ID without an object both count as order 0, so a comparison never needs a
    // resolved object.
    EXPECT_EQ(0, GetExecutionOrderOfObject(0));
    EXPECT_EQ(0, GetExecutionOrderOfObject(-987654)) << "an ID that does not resolve";
    EXPECT_TRUE(CompareExecutionOrder(early->GetInstanceID(), late->GetInstanceID()));
    EXPECT_FALSE(CompareExecutionOrder(late->GetInstanceID(), early->GetInstanceID()));
    // The comparison is strict: an object does not come before itself, which sorting relies on.
    EXPECT_FALSE(CompareExecutionOrder(go->GetInstanceID(), go->GetInstanceID()));
}

TEST_F(ExecutionOrderTest, OrderedAwakeSortsTheScriptQueueByOrderThenDescendingID)
{
    SetScriptBehaviourExecutionOrder(&RecordedOrder);
    SetAwakeQueueIndexOverride(&ScriptQueueForRecordings);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Braced initialisers are evaluated left to right, so the components get their IDs in exactly
    // this order.
    RecordingComponent* added[] = {MakeRecording("d0", 0), MakeRecording("b10", 10), MakeRecording("c-5", -5),
                                   MakeRecording("a0", 0), MakeRecording("e10", 10)};
    // Run-time IDs count down: "a0" has a lower ID than "d0", "e10" than "b10".
    ASSERT_LT(added[3]->GetInstanceID(), added[0]->GetInstanceID());
    ASSERT_LT(added[4]->GetInstanceID(), added[1]->GetInstanceID());
    for (RecordingComponent* c : added)
        queue.Add(*c);
    ASSERT_EQ(5u, queue.GetQueue(15).size());
    // The added orders 0, 10, -5, 0, 10 come out as -5, 0, 0, 10, 10. Within each pair the higher
    // ID goes first, so "d0" precedes "a0" and "b10" precedes "e10". The 4 passed here returns as
    // the last part of each log entry.
    queue.AwakeAllOrdered(4, false);
    const std::vector<std::string> expected = {"c-5:awake:4", "d0:awake:4", "a0:awake:4", "b10:awake:4", "e10:awake:4"};
    EXPECT_EQ(expected, TestEventLog());
}
