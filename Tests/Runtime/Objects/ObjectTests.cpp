// In this file: objects and their flags; persistence; death tests; instance-ID ranges.

#include "Runtime/Core/Callbacks/EventManager.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Records every call the object model makes into the persistent manager.
class RecordingPersistence : public ObjectPersistenceHooks
{
  public:
    std::vector<std::string> calls;
    // What the loading calls return for whatever ID is asked, so a test decides whether a look-up
    // succeeds.
    Object* answer = nullptr;

    Object* LoadObject(int32_t id) override
    {
        calls.push_back("load:" + std::to_string(id));
        return answer;
    }
    Object* FindLoadingThreadObject(int32_t id) override
    {
        calls.push_back("loading-thread:" + std::to_string(id));
        return answer;
    }
    Object* PreallocateObjectThreaded(int32_t id) override
    {
        calls.push_back("preallocate:" + std::to_string(id));
        return answer;
    }
    bool IsObjectAvailable(int32_t id) override
    {
        calls.push_back("available:" + std::to_string(id));
        return false;
    }
    bool InstanceIDToFileAndPathID(int32_t, int32_t*, int64_t*) override { return false; }
    bool FileAndPathIDToInstanceID(int32_t, int64_t, int32_t*) override { return false; }
    void MakeObjectUnpersistent(int32_t id, int mode) override
    {
        calls.push_back("unpersist:" + std::to_string(id) + ":" + std::to_string(mode));
    }
};

class PersistenceFixture : public ::testing::Test
{
  protected:
    RecordingPersistence hooks;
    // Declared after the hooks and so destroyed before them: the installed pointer does not
    // outlive the object it points at.
    const ScopedObjectPersistenceHooks installed{&hooks};
};

// Each destruction step leaves a trace that the test compares with the fixed order.
std::vector<std::string>* g_Steps = nullptr;

class RecordingScripting : public ObjectScriptingHooks
{
  public:
    std::vector<std::string> calls;
    // While g_Steps is set, scripting calls go into the same list as the traces of the object and
    // its listener, which makes their relative order visible. Otherwise they stay in this
    // recorder's own list.
    void Record(const std::string& s) { (g_Steps ? *g_Steps : calls).push_back(s); }
    // Starts as a value other than null, so the test can tell that it was really set to null. It
    // is only compared, not dereferenced.
    Object* nativePointer = reinterpret_cast<Object*>(1);

    uintptr_t AcquireStrongHandle(void*) override
    {
        Record("acquire");
        // An arbitrary handle that turns up again as "release:42", which shows that the handle
        // acquired is the one released.
        return 42;
    }
    void ReleaseHandle(uintptr_t handle) override { Record("release:" + std::to_string(handle)); }
    void* GetHandleTarget(uintptr_t) override { return nullptr; }
    void SetCachedNativePointer(void*, Object* native) override
    {
        Record("clear-native");
        nativePointer = native;
    }
};

Object* NewComponent()
{
    return Object::Produce(TypeOf<Component>(), 0, kMemBaseObject, kCreateObjectDefault);
}

// Records how far its own destruction has come. It writes to g_Steps without a check, so the list
// must be set before an object of this class is destroyed.
class TracingObject : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(TracingObject, Component)
  public:
    explicit TracingObject(MemLabel label) : Component(label) {}
    ~TracingObject() override { g_Steps->push_back("destructor id=" + std::to_string(GetInstanceID())); }
    void ReleaseBeforeDestroy() override
    {
        const int32_t id = GetInstanceID();
        g_Steps->push_back(std::string("release-before-destroy in-map=") +
                           (InstanceIDToObjectNoLoad(id) ? "yes" : "no") + " id-set=" + (id != 0 ? "yes" : "no"));
    }
};
} // namespace

TEST(Object, InstanceIDSitsAtByteOffsetEight)
{
    EXPECT_EQ(8, GetInstanceIDOffset());
}

TEST(Object, RunTimeInstanceIDsCountDownByTwoFromMinusTwelve)
{
    // The expected IDs are absolute, so the counter must start afresh, whatever was created
    // earlier in the process.
    objects_internal::ResetInstanceIDCounterForTests();
    Object* a = NewComponent();
    Object* b = NewComponent();
    EXPECT_EQ(-12, a->GetInstanceID());
    EXPECT_EQ(-14, b->GetInstanceID());
    // Takes an ID from the same counter without making an object, so -16 is used up and the next
    // object gets -18.
    const int32_t reserved = AllocateNextLowestInstanceID();
    Object* c = NewComponent();
    EXPECT_EQ(-16, reserved);
    EXPECT_EQ(-18, c->GetInstanceID());
    EXPECT_EQ(a, InstanceIDToObjectNoLoad(-12));
    EXPECT_EQ(TypeOf<Component>()->runtimeTypeIndex, a->GetRuntimeTypeIndex());
    DestroySingleObject(a);
    DestroySingleObject(b);
    DestroySingleObject(c);
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(-12));
}

// Nothing is created for a null type, for an abstract class, or for a placeholder that stands for
// an unknown class. The caller gets null and has nothing to destroy.
TEST(Object, ProduceRefusesAbstractAndUnknownClasses)
{
    EXPECT_EQ(nullptr, Object::Produce(nullptr, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(TypeOf<Behaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(FindOrCreatePlaceholderType(7777), 0, kMemBaseObject, kCreateObjectDefault));
}

TEST(Object, ProduceWithAGivenIDHonoursTheCreationMode)
{
    Object* registered = Object::Produce(TypeOf<Component>(), 5001, kMemBaseObject, kCreateObjectDefault);
    // This mode gives the object its ID and type but leaves it out of the map, so a look-up finds
    // nothing until RegisterInstanceID enters it.
    Object* deferred = Object::Produce(TypeOf<Component>(), 5003, kMemBaseObject, kCreateObjectFromNonMainThread);
    EXPECT_EQ(registered, InstanceIDToObjectNoLoad(5001));
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(5003));
    EXPECT_EQ(TypeOf<Component>()->runtimeTypeIndex, deferred->GetRuntimeTypeIndex());
    Object::RegisterInstanceID(deferred);
    EXPECT_EQ(deferred, InstanceIDToObjectNoLoad(5003));

    // A second registration of the same ID keeps the first object.
    Object* impostor = Object::Produce(TypeOf<Component>(), 5001, kMemBaseObject, kCreateObjectFromNonMainThread);
    Object::RegisterInstanceID(impostor);
    EXPECT_EQ(registered, InstanceIDToObjectNoLoad(5001));
    Object::DeleteAfterTearDown(impostor); // never in the map under its own pointer
    DestroySingleObject(registered);
    DestroySingleObject(deferred);
}

TEST(Object, HideFlagsKeepSevenBitsAndLeaveTheRestOfTheHeader)
{
    Object* o = Object::Produce(TypeOf<Component>(), 0, kMemResource, kCreateObjectDefault);
    o->SetIsPersistent(true);
    const uint32_t typeIndex = o->GetRuntimeTypeIndex();
    // Only seven bits are kept: 0xff is stored as 0x7f. The label, the persistent flag and the
    // type index must not pick up the eighth bit.
    o->SetHideFlags(0xff);
    EXPECT_EQ(0x7fu, o->GetHideFlags());
    EXPECT_EQ(kMemResource, o->GetMemoryLabel());
    EXPECT_TRUE(o->IsPersistent());
    EXPECT_EQ(typeIndex, o->GetRuntimeTypeIndex());
    // Destroying a persistent object would also tell the persistent manager, so the flag is taken
    // back first.
    o->SetIsPersistent(false);
    DestroySingleObject(o);
}

TEST(Object, FreshObjectHasNoIDAndAnUnassignedTypeIndex)
{
    // Built by its constructor alone, without Produce, so it has neither an ID nor a type index
    // yet. 2047 is the value that marks the index as unassigned.
    Component* c =
        new (TarvoObjectAllocate(sizeof(Component), alignof(Component), kMemBaseObject)) Component(kMemBaseObject);
    EXPECT_EQ(0, c->GetInstanceID());
    EXPECT_EQ(2047u, c->GetRuntimeTypeIndex());
    EXPECT_EQ(0u, c->GetHideFlags());
    EXPECT_FALSE(c->IsPersistent());
    // The object was not registered, so it is deleted directly and nothing has to be taken out of
    // the map.
    Object::DeleteAfterTearDown(c);
}

TEST_F(PersistenceFixture, NullAndRunTimePPtrsNeverReachThePersistentManager)
{
    EXPECT_EQ(nullptr, PPtr<Object>().Dereference());
    // Run-time IDs are negative and belong to objects that no file holds. If such an ID is not in
    // the map, the answer is null without asking for a load.
    EXPECT_EQ(nullptr, PPtr<Object>(-4000000).Dereference());
    EXPECT_EQ(nullptr, InstanceIDToObjectThreadSafe(0, kInstanceIDResolveThreadSafe));
    EXPECT_EQ(nullptr, ResolvePPtrForRead(0, true));
    EXPECT_FALSE(IsObjectAvailable(0));
    // The streamed text is evaluated only when the expectation fails, so front is not called on an
    // empty list.
    EXPECT_TRUE(hooks.calls.empty()) << hooks.calls.front();
}

// A load running on this thread publishes its objects by ID: a reference read into them is
// answered without the persistent manager while its object is produced and nothing has left the
// instance-ID map since publication; every other reference asks as before.
TEST_F(PersistenceFixture, ReferencesIntoAPublishedLoadSkipThePersistentManagerOnlyWhileItsAnswerHolds)
{
    Object* a = NewComponent();
    Object* b = NewComponent();
    Object* c = NewComponent();
    Object* fromHooks = NewComponent();
    hooks.answer = fromHooks;
    // Objects 1000, 1002, ..., 1008: the third made but not entered as produced yet, the fourth
    // produced as nothing.
    const uint8_t produced[] = {1, 1, 0, 1, 1};
    // The slot of an ID is (id - first) / 2, so 1002 is slot 1 and 1008 is slot 4. Object c stands
    // both in slot 2, which is not marked as produced, and in slot 4, which is.
    Object* const objects[] = {a, b, c, nullptr, c};
    RunningLoadObjects load;
    load.first = 1000;
    // The distance from the first ID to the last, not a count: five objects two apart span 8.
    load.span = 8;
    // The published answers hold only while the map's removal count still equals this snapshot.
    load.removals = GetInstanceIDMapRemovalCount();
    load.produced = produced;
    load.objects = objects;
    // One reference and its answer while the load is published. Besides the slots, the cases cover
    // an odd ID, one ID on each side of the range, a look-up from outside the loading thread, and
    // the null reference.
    struct Case
    {
        int32_t id;
        bool loadingThread;
        Object* expected;
        const char* call; // the persistent manager's, or null for none
    } cases[] = {
        {1000, true, a, nullptr},
        {1002, true, b, nullptr},
        {1008, true, c, nullptr},
        {1004, true, fromHooks, "preallocate:1004"},
        {1006, true, fromHooks, "preallocate:1006"},
        {1001, true, fromHooks, "preallocate:1001"},
        {998, true, fromHooks, "preallocate:998"},
        {1010, true, fromHooks, "preallocate:1010"},
        {1000, false, fromHooks, "load:1000"},
        {0, true, nullptr, nullptr},
    };
    // Publishes the load for this thread and withdraws it on leaving the scope, so no later
    // look-up can see a pointer to the local load.
    struct Publication
    {
        explicit Publication(const RunningLoadObjects* r) { t_RunningLoadObjects = r; }
        ~Publication() { t_RunningLoadObjects = nullptr; }
    };
    for (const bool published : {true, false})
    {
        const Publication scope(published ? &load : nullptr);
        for (const Case& k : cases)
        {
            hooks.calls.clear();
            // With a load published, only the cases with a named call ask the persistent manager.
            // Without one each ID except 0 asks, so 1000 on the loading thread then gives
            // "preallocate:1000".
            const bool asks = k.call != nullptr || (!published && k.id != 0);
            EXPECT_EQ(ResolvePPtrForRead(k.id, k.loadingThread), asks ? fromHooks : k.expected)
                << k.id << " " << k.loadingThread << " " << published;
            const std::string call =
                k.call != nullptr ? k.call : (k.loadingThread ? "preallocate:" : "load:") + std::to_string(k.id);
            EXPECT_EQ(hooks.calls, asks ? std::vector<std::string>{call} : std::vector<std::string>{})
                << k.id << " " << k.loadingThread << " " << published;
        }
    }
    // Once an object has left the map the published answers no longer hold.
    const Publication scope(&load);
    // This removal moves the count past the snapshot, although the destroyed object is not one of
    // the load's. Slot 0 would still answer with a, so getting b shows that the manager was asked.
    DestroySingleObject(fromHooks);
    // The old answer has just been destroyed and must not be handed out again.
    hooks.answer = b;
    hooks.calls.clear();
    EXPECT_EQ(ResolvePPtrForRead(1000, true), b);
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"preallocate:1000"});
    for (Object* o : {a, b, c})
        DestroySingleObject(o);
}

TEST_F(PersistenceFixture, UnknownPositiveIDsAskThePersistentManager)
{
    Object* live = NewComponent();
    // A live object is found in the map, so the persistent manager is not asked.
    EXPECT_EQ(live, PPtr<Component>(live->GetInstanceID()).Dereference());
    EXPECT_TRUE(hooks.calls.empty());

    hooks.answer = live;
    EXPECT_EQ(live, PPtr<Object>(987654).Dereference());
    // The ID is asked for all the same, and the class is checked on the object that comes back.
    // That is why the list below holds two loads.
    EXPECT_EQ(nullptr, PPtr<GameObject>(987654).Dereference()); // wrong class answers null
    EXPECT_EQ(live, InstanceIDToObjectThreadSafe(987654, kInstanceIDResolveThreadSafe));
    EXPECT_EQ(live, ResolvePPtrForRead(987654, true));
    EXPECT_FALSE(IsObjectAvailable(987654));
    // Each way of resolving an ID has its own call into the manager: a plain dereference loads,
    // the thread-safe look-up searches the loading thread's objects, and reading a reference on
    // the loading thread preallocates.
    const std::vector<std::string> expected = {"load:987654", "load:987654", "loading-thread:987654",
                                               "preallocate:987654", "available:987654"};
    EXPECT_EQ(expected, hooks.calls);
    DestroySingleObject(live);
}

TEST_F(PersistenceFixture, DestroyDetachesPersistentObjectsFromTheirFile)
{
    Object* persistent = Object::Produce(TypeOf<Component>(), 6001, kMemBaseObject, kCreateObjectDefault);
    persistent->SetIsPersistent(true);
    Object* runtime = NewComponent();
    const int32_t runtimeID = runtime->GetInstanceID();
    DestroySingleObject(persistent);
    DestroySingleObject(runtime);         // not persistent: no call
    DestroyObjectByInstanceID(runtimeID); // by ID: always forwarded, nothing left to destroy
    // The last number is the mode. Destroying the object itself passes 1, destroying by ID passes
    // 0, and the run-time object destroyed directly leaves no entry.
    const std::vector<std::string> expected = {"unpersist:6001:1", "unpersist:" + std::to_string(runtimeID) + ":0"};
    EXPECT_EQ(expected, hooks.calls);
}

TEST(Object, DestructionRunsItsStepsInOrder)
{
    std::vector<std::string> steps;
    // Set before the object exists, since the object, its listener and the scripting recorder all
    // write to this list.
    g_Steps = &steps;
    RecordingScripting scripting;
    const ScopedObjectScriptingHooks installed(&scripting);

    // Allocated and constructed by hand, then given an ID in a separate step, which also enters it
    // into the map.
    auto* o = new (TarvoObjectAllocate(sizeof(TracingObject), alignof(TracingObject), kMemBaseObject))
        TracingObject(kMemBaseObject);
    Object::AllocateAndAssignInstanceID(o);
    int managed = 0;
    o->SetManagedWrapper(&managed);
    EXPECT_EQ(2, o->GetManagedWrapper().weakness);
    EventManager::AddEvent(
        o->GetEventIndex(),
        [](void*, Object* sender, int kind)
        {
            g_Steps->push_back("event kind=" + std::to_string(kind) +
                               (InstanceIDToObjectNoLoad(sender->GetInstanceID()) ? " in-map" : " gone"));
        },
        nullptr);
    DestroySingleObject(o);

    // The listeners still find the object in the map. ReleaseBeforeDestroy runs after it has left
    // the map, but while its ID is still set. The wrapper then loses its native pointer before the
    // handle is released, and by the time the destructor runs the ID is 0.
    const std::vector<std::string> expected = {
        "acquire",      "event kind=2 in-map", "release-before-destroy in-map=no id-set=yes",
        "clear-native", "release:42",          "destructor id=0"};
    EXPECT_EQ(expected, steps);
    EXPECT_EQ(nullptr, scripting.nativePointer);
    // The list is a local of this test, so the global must not keep pointing at it.
    g_Steps = nullptr;
}

namespace
{
std::vector<int>* g_Heard = nullptr;
void* g_Victim = nullptr;

// One function is registered several times, and the number passed as its user pointer tells the
// registrations apart in the heard list.
void Listener(void* user, Object*, int)
{
    g_Heard->push_back(static_cast<int>(reinterpret_cast<intptr_t>(user)));
}

void RemovingListener(void* user, Object* sender, int kind)
{
    Listener(user, sender, kind);
    // Removes a registration while the same list is being walked. Both the function and the user
    // value are given, since the function alone would match several entries.
    EventManager::RemoveEvent(sender->GetEventIndex(), &Listener, g_Victim);
}
} // namespace

TEST(Object, TearDownNotifiesListenersNewestFirstAndHonoursRemovals)
{
    std::vector<int> heard;
    g_Heard = &heard;
    Object* o = NewComponent();
    EventManager::AddEvent(o->GetEventIndex(), &Listener, reinterpret_cast<void*>(1));
    EventManager::AddEvent(o->GetEventIndex(), &Listener, reinterpret_cast<void*>(2));
    EventManager::AddEvent(o->GetEventIndex(), &Listener, reinterpret_cast<void*>(3));
    o->InvokeEvent(0);
    // The listener added last is called first.
    EXPECT_EQ((std::vector<int>{3, 2, 1}), heard);
    heard.clear();

    // The newest listener removes the oldest during the destruction notice: it is not called.
    g_Victim = reinterpret_cast<void*>(1);
    EventManager::AddEvent(o->GetEventIndex(), &RemovingListener, reinterpret_cast<void*>(4));
    DestroySingleObject(o);
    // Listener 4 runs first and takes 1 off the list. Listeners 3 and 2 still run, and the walk
    // ends without calling the removed one.
    EXPECT_EQ((std::vector<int>{4, 3, 2}), heard);
    g_Heard = nullptr;
}

// Without a managed wrapper neither clearing it nor destroying the object may reach the scripting
// side, as there is no handle to release.
TEST(Object, ClearingAnAbsentWrapperDoesNothing)
{
    RecordingScripting scripting;
    const ScopedObjectScriptingHooks installed(&scripting);
    Object* o = NewComponent();
    o->SetManagedWrapper(nullptr);
    EXPECT_TRUE(scripting.calls.empty());
    DestroySingleObject(o);
    EXPECT_TRUE(scripting.calls.empty());
}

TEST(Object, FindObjectsOfTypeSortsByInstanceID)
{
    Object* loaded = Object::Produce(TypeOf<Transform>(), 7001, kMemBaseObject, kCreateObjectDefault);
    Object* a = Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault);
    Object* b = Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault);
    Object* other = NewComponent();

    std::vector<Object*> found;
    FindObjectsOfType(TypeOf<Transform>(), found, true);
    ASSERT_EQ(3u, found.size());
    // Run-time IDs count down, so b, made after a, has the lower ID and sorts first. The loaded
    // object's ID is positive and sorts last.
    EXPECT_EQ(b, found[0]); // most negative first, file objects last
    EXPECT_EQ(a, found[1]);
    EXPECT_EQ(loaded, found[2]);

    std::vector<int32_t> ids;
    FindObjectIDsOfType(TypeOf<Component>(), ids, true);
    // Derived classes count as well: three transforms and one plain component make four. The exact
    // number also requires that earlier tests left no component behind.
    EXPECT_EQ(4u, ids.size());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (Object* o : {loaded, a, b, other})
        DestroySingleObject(o);
}

// A remembered reference answers its object again without a look-up, but never once any object
// (its own or another) has been destroyed since, nor for another class, nor after a new ID.
TEST(Object, RememberedReferencesLetGoOfDestroyedObjects)
{
    Object* transform = Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault);
    Object* other = Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault);
    Object* component = NewComponent();
    RememberedPPtr<Transform> remembered(transform->GetInstanceID());
    EXPECT_EQ(transform, remembered.Dereference());
    // The second call can answer from what the first one remembered.
    EXPECT_EQ(transform, remembered.Dereference());
    DestroySingleObject(other); // another object leaves the map: looked up again, still there
    EXPECT_EQ(transform, remembered.Dereference());
    // Dereference with an argument takes a new ID and resolves it in the same call, so an empty
    // reference can be pointed at an object this way.
    EXPECT_EQ(component, RememberedPPtr<Component>().Dereference(component->GetInstanceID()));
    EXPECT_EQ(nullptr, RememberedPPtr<Transform>(component->GetInstanceID()).Dereference()) << "another class";
    // Changing the ID to 0 must drop the remembered object, and changing it back must find the
    // object again.
    EXPECT_EQ(nullptr, remembered.Dereference(0));
    EXPECT_EQ(transform, remembered.Dereference(transform->GetInstanceID()));
    DestroySingleObject(transform);
    // The remembered pointer now points at freed memory, so the answer must come from the map,
    // which no longer has the ID.
    EXPECT_EQ(nullptr, remembered.Dereference());
    DestroySingleObject(component);
}

TEST(Object, ZeroLoadedInstanceIDsClearsOnlyLiveIDs)
{
    Object* live = NewComponent();
    int32_t ids[] = {live->GetInstanceID(), 123457, 0};
    // Live IDs are replaced by 0. 123457 names no loaded object and stays, and the entry that is 0
    // already is left as it is.
    ZeroLoadedInstanceIDs(ids, 3);
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(123457, ids[1]);
    DestroySingleObject(live);
}

TEST(Object, DisallowedOperationFlagsSwapAndRestore)
{
    // The setter returns the flags it replaces, so a caller can put them back. The second call
    // below checks this and restores the state at the same time.
    const uint32_t previous = SetDisallowedOperationFlags(kDisallowSendMessage);
    EXPECT_EQ(static_cast<uint32_t>(kDisallowSendMessage), GetDisallowedOperationFlags());
    // NOLINT(scoped-global): the swap itself is under test.
    EXPECT_EQ(static_cast<uint32_t>(kDisallowSendMessage),
              SetDisallowedOperationFlags(previous)); // NOLINT(scoped-global)
    EXPECT_TRUE(IsGamePlaying());
}

TEST(Object, OtherThreadsFindObjectsWhileTheMainThreadRebuildsTheMap)
{
    // These objects stay alive until the readers have been joined, so a reader that gets null or
    // another pointer has caught the map in a bad state.
    std::vector<Object*> stable;
    for (int i = 0; i < 64; ++i)
        stable.push_back(NewComponent());
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
    {
        readers.emplace_back(
            [&]
            {
                while (!stop.load())
                    for (Object* o : stable)
                        if (PPtr<Object>(o->GetInstanceID()).Dereference() != o)
                            misses.fetch_add(1);
            });
    }
    // Grow and shrink the table several times under the readers.
    std::vector<Object*> extra;
    // Each round adds 3000 objects and destroys them again, so the table is rebuilt while the
    // readers are looking things up.
    for (int round = 0; round < 4; ++round)
    {
        std::vector<Object*> churn;
        for (int i = 0; i < 3000; ++i)
            churn.push_back(NewComponent());
        for (Object* o : churn)
            DestroySingleObject(o);
        extra.push_back(NewComponent()); // the next insertion shrinks
    }
    // The readers must have stopped before the stable objects are destroyed. Otherwise they would
    // read IDs from freed objects and count misses that are no fault of the map.
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(0, misses.load());
    for (Object* o : stable)
        DestroySingleObject(o);
    for (Object* o : extra)
        DestroySingleObject(o);
}

namespace
{
// Destroys the object it owns while being destroyed itself (the registry lock is recursive).
class OwningObject : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(OwningObject, Component)
  public:
    explicit OwningObject(MemLabel label) : Component(label) {}
    // Runs inside the destruction of this object and starts a second, complete one. The inner call
    // takes the registry lock again on the same thread, which only a recursive lock allows.
    void ReleaseBeforeDestroy() override
    {
        DestroySingleObject(owned);
        owned = nullptr;
    }
    Object* owned = nullptr;
};
} // namespace

TEST(Object, DestructionMayDestroyFurtherObjects)
{
    auto* owner = new (TarvoObjectAllocate(sizeof(OwningObject), alignof(OwningObject), kMemBaseObject))
        OwningObject(kMemBaseObject);
    Object::AllocateAndAssignInstanceID(owner);
    owner->owned = NewComponent();
    const int32_t ownedID = owner->owned->GetInstanceID();
    DestroySingleObject(owner);
    // The owned object must have left the map with its owner, although only the owner was
    // destroyed by the test.
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(ownedID));
}

#ifndef NDEBUG
// The main thread reads the instance-ID map without the lock: registering a new ID from another
// thread is an engine fault, stopped in debug builds.
TEST(ObjectDeathTest, ProducingAnObjectWithoutAnIDOffTheMainThreadIsStopped)
{
    // In this style gtest runs the test program again for the death test instead of only forking,
    // which is the dependable way once other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread producer(
                [] { Object::Produce(TypeOf<RecordingComponent>(), 0, kMemBaseObject, kCreateObjectDefault); });
            producer.join();
        },
        "made on the main thread");
}
#endif

namespace
{
// Objects with the IDs first, first + 2, ... produced unregistered, as a loader produces them.
std::vector<Object*> ProduceUnregistered(int32_t first, int count)
{
    std::vector<Object*> objects;
    for (int i = 0; i < count; ++i)
        objects.push_back(
            Object::Produce(TypeOf<Transform>(), first + 2 * i, kMemBaseObject, kCreateObjectFromNonMainThread));
    return objects;
}

// Tries each object even after a refusal, because &= does not stop early. The result is true only
// if all of them were accepted. The NoLock call requires the registry lock, which is held for the
// whole list.
bool RegisterAllIfFree(const std::vector<Object*>& objects)
{
    LockObjectRegistry();
    bool all = true;
    for (Object* o : objects)
        all &= Object::RegisterInstanceIDIfFreeNoLock(o);
    UnlockObjectRegistry();
    return all;
}

// Both ends belong to the range and lie two apart per object, so n objects starting at first end
// at first + 2 * (n - 1).
bool ReserveRange(int32_t first, int32_t last, size_t objects)
{
    LockObjectRegistry();
    const bool reserved = ReserveInstanceIDRangeNoLock(first, last, objects);
    UnlockObjectRegistry();
    return reserved;
}
} // namespace

// A reserved range behaves as the map: look-ups, counting, visits, a second object of an ID, the
// removal count, slots freed and taken again, and an ID of the other parity inside the range.
TEST(InstanceIDRange, ObjectsOfAReservedRangeAreFoundCountedAndRemoved)
{
    constexpr int32_t kFirst = 3000000;
    constexpr int kCount = 2000;
    std::vector<Object*> objects = ProduceUnregistered(kFirst, kCount);
    const size_t sizeBefore = GetInstanceIDMapSize();
    // Reserved before the objects are registered, since a range that already contains a registered
    // ID is refused. It covers 3000000 to 3003998.
    ASSERT_TRUE(ReserveRange(kFirst, kFirst + 2 * (kCount - 1), kCount));
    ASSERT_TRUE(RegisterAllIfFree(objects));
    EXPECT_EQ(sizeBefore + kCount, GetInstanceIDMapSize());
    for (int i : {0, 1, kCount / 2, kCount - 1})
        EXPECT_EQ(objects[static_cast<size_t>(i)], InstanceIDToObjectNoLoad(kFirst + 2 * i));
    // The IDs just outside both ends, 2999998 and 3004000, must not be taken for slots of the
    // range.
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(kFirst - 2));
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(kFirst + 2 * kCount));

    // Another object of a taken ID is refused; the same object again is accepted.
    std::vector<Object*> twin = ProduceUnregistered(kFirst + 10, 1);
    EXPECT_FALSE(RegisterAllIfFree(twin));
    EXPECT_TRUE(RegisterAllIfFree({objects[5]}));
    EXPECT_EQ(objects[5], InstanceIDToObjectNoLoad(kFirst + 10));
    DestroySingleObject(twin[0]);

    std::vector<Object*> visited;
    ForEachObjectInInstanceIDMap([](Object* o, void* user) { static_cast<std::vector<Object*>*>(user)->push_back(o); },
                                 &visited);
    std::vector<Object*> transforms;
    FindObjectsOfType(TypeOf<Transform>(), transforms, true);
    // Only IDs within the range are counted, since other tests or the engine may have objects of
    // their own in the map. Both ways of visiting must show each of the 2000 objects once.
    for (const std::vector<Object*>* found : {&visited, &transforms})
        EXPECT_EQ(static_cast<ptrdiff_t>(kCount),
                  std::count_if(found->begin(), found->end(),
                                [](Object* o)
                                { return o->GetInstanceID() >= kFirst && o->GetInstanceID() < kFirst + 2 * kCount; }));

    // An odd ID inside the range is not one of its slots: it goes to the map.
    Object* odd = Object::Produce(TypeOf<Transform>(), kFirst + 1, kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(odd, InstanceIDToObjectNoLoad(kFirst + 1));
    DestroySingleObject(odd);

    const uint64_t removals = GetInstanceIDMapRemovalCount();
    DestroySingleObject(objects[7]);
    EXPECT_EQ(removals + 1, GetInstanceIDMapRemovalCount());
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(kFirst + 14));
    // Takes the slot that has just been freed: ID 3000014 is slot 7.
    Object* again = Object::Produce(TypeOf<Transform>(), kFirst + 14, kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(again, InstanceIDToObjectNoLoad(kFirst + 14));
    // Replaces the pointer to the destroyed object, so the loop below destroys the new one and
    // does not touch freed memory.
    objects[7] = again;
    for (Object* o : objects)
        DestroySingleObject(o);
    EXPECT_EQ(sizeBefore, GetInstanceIDMapSize());
    for (int i : {0, 7, kCount - 1})
        EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(kFirst + 2 * i));

    // Once empty the range goes back to the map (with the next reservation).
    EXPECT_FALSE(ReserveRange(kFirst, kFirst + 2, 2));
    Object* later = Object::Produce(TypeOf<Transform>(), kFirst, kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(later, InstanceIDToObjectNoLoad(kFirst));
    DestroySingleObject(later);
}

// A batch registration answers and leaves the registry as one-by-one registration does, whether
// each object is registered from scratch or was prepared by the walk that queued it: a reserved
// range, a second range, IDs of the map, an object twice, and IDs another object holds (in a
// range and in the map), whose objects are refused and claim no registration.
TEST(InstanceIDRange, ABatchRegistersAsObjectsOneByOne)
{
    // One queued registration. The batch of prepared items reads the object and its ID and reports
    // the outcome in registered.
    struct Item
    {
        Object* object;
        int32_t instanceID;
        bool registered;
    };
    // The three groups of IDs lie far apart: each range ends 2198 above its first ID, and the 40
    // mapped IDs stay below both.
    constexpr int32_t kFirst = 7000000;
    constexpr int32_t kSecond = 7100000;
    constexpr int32_t kMapFirst = 6900000;
    constexpr int kCount = 1100;
    for (const bool prepared : {false, true})
    {
        SCOPED_TRACE(prepared ? "prepared" : "from scratch");
        const size_t sizeBefore = GetInstanceIDMapSize();
        std::vector<Object*> first = ProduceUnregistered(kFirst, kCount);
        std::vector<Object*> second = ProduceUnregistered(kSecond, kCount);
        std::vector<Object*> mapped = ProduceUnregistered(kMapFirst, 40);
        ASSERT_TRUE(ReserveRange(kFirst, kFirst + 2 * (kCount - 1), kCount));
        ASSERT_TRUE(ReserveRange(kSecond, kSecond + 2 * (kCount - 1), kCount));
        // Holders registered before the batch: one in the first range, one in the map.
        Object* rangeHolder = Object::Produce(TypeOf<Transform>(), kFirst + 20, kMemBaseObject, kCreateObjectDefault);
        Object* mapHolder = Object::Produce(TypeOf<Transform>(), kMapFirst - 2, kMemBaseObject, kCreateObjectDefault);
        Object* rangeTwin = first[10];
        Object* mapTwin =
            Object::Produce(TypeOf<Transform>(), kMapFirst - 2, kMemBaseObject, kCreateObjectFromNonMainThread);

        // The ranges and the map interleaved, as a batch of several queues meets them.
        std::vector<Item> items;
        for (int i = 0; i < kCount; ++i)
        {
            // Every 50th object of the second range is queued among those of the first, 22 in all,
            // and the loop below adds the other 1078. Each object is thus queued once, while the
            // batch has to switch between ranges and map.
            items.push_back({first[static_cast<size_t>(i)], kFirst + 2 * i, false});
            if (i % 50 == 0)
                items.push_back({second[static_cast<size_t>(i)], kSecond + 2 * i, false});
            if (i < 40)
                items.push_back({mapped[static_cast<size_t>(i)], kMapFirst + 2 * i, false});
        }
        for (int i = 0; i < kCount; ++i)
            if (i % 50 != 0)
                items.push_back({second[static_cast<size_t>(i)], kSecond + 2 * i, false});
        // Both objects are already queued above. Registering the same object again must succeed
        // and must not count it twice.
        items.push_back({first[3], kFirst + 6, false});
        items.push_back({mapped[3], kMapFirst + 6, false});
        items.push_back({mapTwin, kMapFirst - 2, false});

        LockObjectRegistry();
        {
            // The batch lives in its own block, so its destructor also runs while the registry
            // lock is held.
            InstanceIDBatchRegistration batch;
            if (prepared)
            {
                for (const Item& item : items)
                {
                    // The prepared way expects the type index and the note of the removal count to
                    // be set already. The two twins get this note as well, so the batch has to
                    // withdraw it when it refuses them, as the check of IsKnownRegistered shows.
                    InstanceIDBatchRegistration::SetTypeIndex(*item.object, *item.object->GetTypeRecord());
                    static_cast<Component*>(item.object)->NoteRegisteredAtRemovalCount(GetInstanceIDMapRemovalCount());
                }
                batch.RegisterPreparedAll(items.data(), items.size());
            }
            else
                for (Item& item : items)
                    item.registered = batch.Register(item.object);
        }
        UnlockObjectRegistry();

        for (const Item& item : items)
        {
            const bool refused = item.object == rangeTwin || item.object == mapTwin;
            EXPECT_EQ(!refused, item.registered) << item.instanceID;
            EXPECT_EQ(!refused, static_cast<Component*>(item.object)->IsKnownRegistered()) << item.instanceID;
            // For a refused object the ID must still lead to the holder that was there first.
            EXPECT_EQ(refused ? (item.object == rangeTwin ? rangeHolder : mapHolder) : item.object,
                      InstanceIDToObjectNoLoad(item.instanceID))
                << item.instanceID;
        }
        // Every object but the two refused is counted once, the holders too.
        EXPECT_EQ(sizeBefore + 2 * kCount + 40 - 1 + 2, GetInstanceIDMapSize());

        // The first list still contains the refused first[10], so only the other twin has to be
        // destroyed with the holders.
        for (std::vector<Object*>* list : {&first, &second, &mapped})
            for (Object* o : *list)
                DestroySingleObject(o);
        for (Object* o : {rangeHolder, mapHolder, mapTwin})
            DestroySingleObject(o);
        EXPECT_EQ(sizeBefore, GetInstanceIDMapSize());
        // The emptied ranges are released by the next reservation.
        EXPECT_FALSE(ReserveRange(kFirst, kFirst + 2, 2));
    }
}

// A range is refused when it would hide a registered object, overlap another range, be mostly
// empty or small, or be reserved off the main thread.
TEST(InstanceIDRange, RangesThatCannotBeFlatAreRefused)
{
    constexpr int32_t kFirst = 4000000;
    // Lies inside the range of the first case, 4000000 to 4004000, and is the only reason for that
    // refusal.
    Object* held = Object::Produce(TypeOf<Transform>(), kFirst + 3000, kMemBaseObject, kCreateObjectDefault);
    struct Case
    {
        const char* what;
        int32_t first;
        int32_t last;
        size_t objects;
    };
    // Each case breaks one rule. The sparse one has 2000 objects for 5001 slots, the small one is
    // full but has only 51, and the odd span of 4001 cannot be divided into steps of two.
    const Case cases[] = {
        {"holds a registered ID", kFirst, kFirst + 4000, 2001}, {"sparse", kFirst + 10000, kFirst + 20000, 2000},
        {"small", kFirst + 10000, kFirst + 10100, 51},          {"not positive", -4000, -2, 2000},
        {"odd span", kFirst + 10000, kFirst + 14001, 2001},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ReserveRange(c.first, c.last, c.objects)) << c.what;
    // Must go before the next reservation, which uses IDs from the same start.
    DestroySingleObject(held);

    std::vector<Object*> objects = ProduceUnregistered(kFirst, 1024);
    ASSERT_TRUE(ReserveRange(kFirst, kFirst + 2046, 1024));
    ASSERT_TRUE(RegisterAllIfFree(objects));
    // The existing range ends at 4002046, so the two share the IDs from 4002000 up to there.
    EXPECT_FALSE(ReserveRange(kFirst + 2000, kFirst + 4046, 1024)) << "overlaps a range";
    // Starts as true, so the check fails if the thread does not store its result. The range itself
    // is free and well filled, which leaves the thread as the cause of the refusal.
    bool offMain = true;
    std::thread other([&] { offMain = ReserveRange(kFirst + 10000, kFirst + 12046, 1024); });
    other.join();
    EXPECT_FALSE(offMain) << "off the main thread";
    for (Object* o : objects)
        DestroySingleObject(o);
}

// While the main thread registers a range and reads it without the lock, two threads look its
// IDs up and a third destroys a third of its objects, all under the registry lock; the main
// thread destroys the rest, and the next round reserves the range again.
TEST(InstanceIDRange, StressOtherThreadsUseARangeWhileTheMainThreadRegistersIt)
{
    constexpr int32_t kFirst = 5000000;
    constexpr int kCount = 1500;
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    // The main thread stores the round in ready when the range is registered, and the destroying
    // thread answers with the same number in destroyed. Each waits for the other, so a round's
    // objects are not mixed with the next one's.
    std::atomic<int> ready{0};
    std::atomic<int> destroyed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (uint32_t n = 0; !stop.load(); ++n)
                {
                    // 7919 shares no factor with 1500, so successive steps jump about the range
                    // and reach all its IDs. With n = 1 and t = 0 the slot is 7919 % 1500 = 419,
                    // which is ID 5000838.
                    const int32_t id = kFirst + 2 * static_cast<int32_t>((n * 7919u + static_cast<uint32_t>(t)) %
                                                                         static_cast<uint32_t>(kCount));
                    // The lock keeps the object alive while it is looked at.
                    LockObjectRegistry();
                    Object* o = InstanceIDToObjectThreadSafe(id, kInstanceIDResolveThreadSafe);
                    // Null is a valid answer, as the object may be unregistered or destroyed
                    // already. An object with another ID means that the look-up read the wrong
                    // slot.
                    if (o != nullptr && o->GetInstanceID() != id)
                        wrong.fetch_add(1);
                    UnlockObjectRegistry();
                }
            });
    threads.emplace_back(
        [&]
        {
            for (int round = 1; !stop.load();)
            {
                if (ready.load() != round)
                    continue;
                // Takes the slots 1, 4, 7 and so on, 500 in all. The main thread leaves exactly
                // these alone.
                for (int i = 1; i < kCount; i += 3)
                {
                    // One lock covers both look-up and destruction, so nobody can remove the
                    // object in between.
                    LockObjectRegistry();
                    DestroySingleObject(InstanceIDToObjectThreadSafe(kFirst + 2 * i, kInstanceIDResolveThreadSafe));
                    UnlockObjectRegistry();
                }
                // Stores the round just finished and only then moves on to the next, since the
                // increment comes after the value is read.
                destroyed.store(round++);
            }
        });
    // Rounds 7 and 8 register through a batch, 9 and 10 through a prepared batch.
    for (int round = 1; round <= 10; ++round)
    {
        std::vector<Object*> objects;
        for (int i = 0; i < kCount; ++i)
            objects.push_back(
                Object::Produce(TypeOf<TestAsset>(), kFirst + 2 * i, kMemBaseObject, kCreateObjectFromNonMainThread));
        // The lock is held from the reservation to the last registration, so the other threads see
        // either none or all of the round's objects.
        LockObjectRegistry();
        if (!ReserveInstanceIDRangeNoLock(kFirst, kFirst + 2 * (kCount - 1), kCount))
            wrong.fetch_add(1);
        if (round <= 6)
            for (Object* o : objects)
                Object::RegisterInstanceIDIfFreeNoLock(o);
        else
        {
            struct Item
            {
                Object* object;
                int32_t instanceID;
                bool registered;
            };
            std::vector<Item> items;
            for (Object* o : objects)
                items.push_back({o, o->GetInstanceID(), false});
            InstanceIDBatchRegistration batch;
            if (round <= 8)
                for (Item& item : items)
                    item.registered = batch.Register(item.object);
            else
                batch.RegisterPreparedAll(items.data(), items.size());
            for (const Item& item : items)
                if (!item.registered)
                    wrong.fetch_add(1);
        }
        UnlockObjectRegistry();
        // Stored only after the lock is released and the range complete, as the other thread
        // starts destroying when it sees the number.
        ready.store(round);
        for (int pass = 0; pass < 20; ++pass)
            for (int i = 0; i < kCount; i += 3)
                if (InstanceIDToObjectNoLoad(kFirst + 2 * i) != objects[static_cast<size_t>(i)])
                    wrong.fetch_add(1);
        // The slots with remainder 1 can be expected to be empty only after the other thread has
        // reported the round as done.
        while (destroyed.load() != round)
            std::this_thread::yield();
        for (int i = 0; i < kCount; ++i)
        {
            EXPECT_EQ(i % 3 == 1 ? nullptr : objects[static_cast<size_t>(i)], InstanceIDToObjectNoLoad(kFirst + 2 * i));
            // The other thread has already destroyed the rest. Afterwards the range is empty, so
            // the next round can reserve the same IDs.
            if (i % 3 != 1)
                DestroySingleObject(objects[static_cast<size_t>(i)]);
        }
    }
    // The threads loop until they see this, so it has to be set before they are joined.
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(0, wrong.load());
}
