/*
 * Checks how an event reaches the receivers on one object, how it climbs to a parent when an
 * object has none, and how receivers are collected into a list. The receivers write to Events()
 * and failures go to LogLines(), so most tests compare the return value, the calls made and the
 * log. Walks borrow lists from a shared pool; several tests read its counters to see that nested,
 * failing and destructive walks give them back. Hooks on a receiver let a test act in the middle
 * of a walk.
 */
#include "Managed/UI/Events/EventDispatch.h"
#include "Managed/UI/Events/EventSystem.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <functional>
#include <gc/gc.h>
#include <vector>

using namespace UITest;

class EventDispatchTest : public UIFixture
{
  protected:
    // Made anew for each test, with a null event system; the dispatches here work without one.
    qv::Ref<PointerEvent> pointer = qv::New<PointerEvent>(qv::Ref<EventSystem>());
};

TEST_F(EventDispatchTest, EveryEnabledReceiverRunsInComponentOrderAndAFailureStopsNone)
{
    ObjectRef go = Make("go");
    qv::Ref<Recorder> first = Add<Recorder>(go);
    Add<ClickOnly>(go);
    Add<Recorder>(go);
    // The throw is tied to this one call text, so the drop sent later to the same receiver does
    // not fail.
    first->throwOn = "click 0";
    // True although the first receiver throws: the result tells that receivers were found, not
    // that they succeeded.
    EXPECT_TRUE(EventDispatch::Execute(go, pointer, EventDispatch::PointerClickCall()));
    EXPECT_EQ(EventsText(), "go click 0, go click-only, go click 0");
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0], "exception InvalidOperationException: receiver failed");
    // A kind nobody on the object receives.
    Events().clear();
    // Both Recorders take the drop; the ClickOnly between them adds nothing.
    EXPECT_TRUE(EventDispatch::Execute(go, pointer, EventDispatch::DropCall()));
    EXPECT_EQ(EventsText(), "go drop, go drop");
}

TEST_F(EventDispatchTest, DisabledReceiversAndInactiveObjectsPassTheEventUp)
{
    ObjectRef root = Make("root");
    ObjectRef parent = Make("parent", root);
    ObjectRef child = Make("child", parent);
    Add<Recorder>(root);
    Add<Recorder>(parent);
    Add<Recorder>(child)->set_enabled(false);
    // Execute looks at the given object only. Its one receiver is disabled, so the answer is false
    // and the parent is not tried.
    EXPECT_FALSE(EventDispatch::Execute(child, pointer, EventDispatch::PointerDownCall()));
    EXPECT_EQ(EventDispatch::FindReceiverObject<IPointerDownReceiver>(child).get(), parent.get());
    // The walk stops at the first object with an enabled receiver: `parent` gets the event and
    // `root`, which could take it too, does not.
    EXPECT_EQ(EventDispatch::ExecuteUpHierarchy(child, pointer, EventDispatch::PointerDownCall()).get(), parent.get());
    EXPECT_EQ(EventsText(), "parent down");
    // An inactive object in the middle: its active parent receives.
    Events().clear();
    parent->SetActive(false);
    ObjectRef lone = Make("lone");
    ObjectRef off = Make("off", lone);
    Add<Recorder>(lone);
    Add<Recorder>(off);
    off->SetActive(false);
    EXPECT_EQ(EventDispatch::ExecuteUpHierarchy(off, pointer, EventDispatch::PointerDownCall()).get(), lone.get());
    EXPECT_EQ(EventsText(), "lone down");
    // A null start gives a null result and does not raise.
    EXPECT_TRUE(EventDispatch::ExecuteUpHierarchy(ObjectRef(), pointer, EventDispatch::PointerDownCall()).IsNull());
    EXPECT_TRUE(EventDispatch::FindReceiverObject<IPointerDownReceiver>(nullptr).IsNull());
}

TEST_F(EventDispatchTest, CollectedReceiversKeepComponentOrderAfterWhatTheListHeld)
{
    ObjectRef go = Make("go");
    qv::Ref<Recorder> first = Add<Recorder>(go);
    // Placed between two enabled receivers, so cutting it out must keep the order of the others.
    Add<Recorder>(go)->set_enabled(false);
    Add<ClickOnly>(go);
    qv::Ref<Recorder> last = Add<Recorder>(go);
    ObjectRef other = Make("other");
    qv::Ref<Recorder> held = Add<Recorder>(other);
    // An empty list is filled by the search and the disabled receiver between the two is cut out;
    // a list that holds entries keeps them first.
    for (bool prefilled : {false, true})
    {
        qv::Ref<ComponentList> list = qv::New<ComponentList>();
        if (prefilled)
            list->Add(held);
        EventDispatch::CollectReceivers<IPointerDownReceiver>(go, list);
        std::vector<TarvoEngine::Component*> expected = {first.get(), last.get()};
        if (prefilled)
            expected.insert(expected.begin(), held.get());
        // Raw pointers make one comparison cover identity, order and count.
        std::vector<TarvoEngine::Component*> seen;
        for (int32_t i = 0; i < list->Count(); ++i)
            seen.push_back((*list)[i].get());
        EXPECT_EQ(seen, expected) << (prefilled ? "prefilled" : "empty");
    }
}

TEST_F(EventDispatchTest, ACheckedEntryRefusesARecordOfAnotherTypeNamingBoth)
{
    ObjectRef go = Make("go");
    Add<Recorder>(go);
    qv::Ref<UIEventData> plain = qv::New<UIEventData>(qv::Ref<EventSystem>());
    // The receiver is found, so the result is true. The record's type is checked inside the
    // guarded call, which logs the mismatch before the receiver notes anything.
    EXPECT_TRUE(EventDispatch::Execute(go, plain, EventDispatch::MoveCall()));
    EXPECT_EQ(EventsText(), "");
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0], "exception ArgumentException: Type TarvoEngine.UI.UIEventData can not be used as "
                             "TarvoEngine.UI.MoveEventData in this event.");
    // Unchecked kinds take any record; a missing record fails inside the guarded call.
    EXPECT_TRUE(EventDispatch::Execute(go, plain, EventDispatch::SubmitCall()));
    EXPECT_TRUE(EventDispatch::Execute(go, qv::Ref<UIEventData>(), EventDispatch::PointerUpCall()));
    // Only the submit arrived; the pointer-up call failed on the null record before it was noted.
    EXPECT_EQ(EventsText(), "go submit");
    EXPECT_EQ(LogLines().back().rfind("exception NullReferenceException", 0), 0u) << LogLines().back();
}

// A click receiver that dispatches up another, deeper hierarchy: the outer walk still reports the
// receiver's own object, and every pooled list came back.
TEST_F(EventDispatchTest, ANestedWalkUpAnotherHierarchyLeavesTheOuterWalkAlone)
{
    ObjectRef outer = Make("outer");
    ObjectRef leaf = Make("leaf", outer);
    ObjectRef deep = Make("d1");
    ObjectRef d2 = Make("d2", deep);
    ObjectRef d3 = Make("d3", d2);
    ObjectRef d4 = Make("d4", d3);
    // The only receiver of the second hierarchy is at its top, so the inner walk goes through four
    // levels while the outer one is still in progress. If they shared a working list, the outer
    // result would be wrong.
    Add<Recorder>(deep);
    qv::Ref<Recorder> receiver = Add<Recorder>(outer);
    ObjectRef inner;
    std::function<void(Recorder&, const char*, qv::Ref<UIEventData>)> hook =
        [&](Recorder&, const char*, qv::Ref<UIEventData> e)
    { inner = EventDispatch::ExecuteUpHierarchy(d4, e, EventDispatch::DropCall()); };
    receiver->hook = &hook;
    const int32_t freeBefore = EventDispatch::GetReceiverListPool()->GetFreeCount();
    EXPECT_EQ(EventDispatch::ExecuteUpHierarchy(leaf, pointer, EventDispatch::PointerClickCall()).get(), outer.get());
    EXPECT_EQ(inner.get(), deep.get());
    EXPECT_EQ(EventsText(), "outer click 0, d1 drop");
    // Not an equality: the nested walk may need more lists than the pool had, and these end up
    // free as well.
    EXPECT_GE(EventDispatch::GetReceiverListPool()->GetFreeCount(), freeBefore);
    const int32_t created = EventDispatch::GetReceiverListPool()->GetCreatedCount();
    // A throwing receiver must not keep its list either. The pool is warm by now, so an unchanged
    // created count shows that the lists were reused.
    receiver->throwOn = "click 0";
    EventDispatch::ExecuteUpHierarchy(leaf, pointer, EventDispatch::PointerClickCall());
    EXPECT_EQ(EventDispatch::GetReceiverListPool()->GetCreatedCount(), created);
    // `hook` is a local variable, so the receiver's pointer to it is cleared before it goes out of
    // scope.
    receiver->hook = nullptr;
}

TEST_F(EventDispatchTest, AWarmWalkAllocatesNothingOnTheManagedHeap)
{
    ObjectRef at = Make("root");
    // Only the root takes pointer-down. The 20 levels below hold click receivers, so each walk has
    // to climb the whole chain.
    Add<Recorder>(at);
    for (int level = 0; level < 20; ++level)
    {
        at = Make("level", at);
        Add<ClickOnly>(at);
    }
    // The first walk may create pooled lists and other lazy state; measuring starts after it.
    EventDispatch::ExecuteUpHierarchy(at, pointer, EventDispatch::PointerDownCall());
    Events().clear();
    // This total counts the bytes allocated so far and is not lowered by a collection, so a
    // difference of 0 means no allocation at all.
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 10; ++i)
        EventDispatch::ExecuteUpHierarchy(at, pointer, EventDispatch::PointerDownCall());
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
    // One event per walk shows that the ten measured walks did reach the root.
    EXPECT_EQ(Events().size(), 10u);
}

// A receiver through its base class receives; one that destroys the receiver after it on its object
// and that object's parent: the walk ends on its object, the destroyed receiver gets nothing, every
// pooled list came back, and a later walk from the survivor below finds no one.
TEST_F(EventDispatchTest, AnInheritedReceiverAndReceiversDestroyedDuringTheWalk)
{
    ObjectRef root = Make("root");
    ObjectRef mid = Make("mid", root);
    ObjectRef leaf = Make("leaf", mid);
    Add<Recorder>(root);
    qv::Ref<SubRecorder> sub = Add<SubRecorder>(mid);
    qv::Ref<Recorder> next = Add<Recorder>(mid);
    std::function<void(Recorder&, const char*, qv::Ref<UIEventData>)> hook =
        [&](Recorder&, const char*, qv::Ref<UIEventData>)
    {
        TarvoEngine::Object::DestroyImmediate(next);
        // The leaf is detached first; otherwise destroying `root` would take it along with `mid`,
        // and the later walk would have no living start.
        leaf->get_transform()->SetParent(nullptr, false);
        TarvoEngine::Object::DestroyImmediate(root);
    };
    sub->hook = &hook;
    // `mid` is destroyed by now, but its managed object can still be compared by address. The walk
    // reports where the event was received and does not climb on.
    EXPECT_EQ(EventDispatch::ExecuteUpHierarchy(leaf, pointer, EventDispatch::PointerDownCall()).get(), mid.get());
    EXPECT_EQ(EventsText(), "mid down");
    EXPECT_TRUE(LogLines().empty()) << LogLines().front();
    // Equal counts mean that no list is still lent out, even though the objects were destroyed
    // while their receivers were being run.
    EXPECT_EQ(EventDispatch::GetReceiverListPool()->GetFreeCount(),
              EventDispatch::GetReceiverListPool()->GetCreatedCount());
    EXPECT_TRUE(EventDispatch::ExecuteUpHierarchy(leaf, pointer, EventDispatch::PointerDownCall()).IsNull());
    EXPECT_TRUE(EventDispatch::FindReceiverObject<IPointerDownReceiver>(leaf).IsNull());
    EXPECT_EQ(EventsText(), "mid down");
}

// The collection's edges: a missing list is refused before the target is looked at; a destroyed or
// inactive target adds nothing; a second call on the same list adds the receivers again.
TEST_F(EventDispatchTest, CollectionRefusesNoListAndAddsNothingForAGoneTarget)
{
    // Target and list are both null here. The exception shows that the missing list is noticed,
    // where a null target alone could have ended the call quietly.
    EXPECT_TRUE(qv::Is<System::ArgumentException>(
        qv::Catch([] { EventDispatch::CollectReceivers<IPointerDownReceiver>(ObjectRef(), nullptr); })));

    ObjectRef go = Make("go");
    Add<Recorder>(go);
    Add<Recorder>(go);
    qv::Ref<ComponentList> list = qv::New<ComponentList>();
    EventDispatch::CollectReceivers<IPointerDownReceiver>(go, list);
    EventDispatch::CollectReceivers<IPointerDownReceiver>(go, list);
    // Two receivers collected twice: 2 + 2 = 4.
    EXPECT_EQ(list->Count(), 4) << "nothing is removed or de-duplicated";

    ObjectRef off = Make("off");
    Add<Recorder>(off);
    off->SetActive(false);
    EventDispatch::CollectReceivers<IPointerDownReceiver>(off, list);
    ObjectRef gone = Make("gone");
    Add<Recorder>(gone);
    TarvoEngine::Object::DestroyImmediate(gone);
    EventDispatch::CollectReceivers<IPointerDownReceiver>(gone, list);
    // Still 4, so neither the inactive object nor the destroyed one added its Recorder.
    EXPECT_EQ(list->Count(), 4);
}
