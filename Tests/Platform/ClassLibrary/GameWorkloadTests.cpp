// Collector safety of the class library under a game-like load: an object graph, lists and
// dictionaries of managed objects, strings built in loops, iterators stepped across frames, events
// of Action<T> with several subscribers, exceptions caught at the engine boundary, weak handles.
// The suite also runs with a collection before every allocation (the gc_stress entry).
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Collections/Generic/QueueStack.h"
#include "Platform/ClassLibrary/System/Delegates.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using namespace System::Collections::Generic;
using qv::New;
using qv::Ref;
using System::String;

namespace WorkloadTest
{
#define WORKLOAD_ENTITY_FIELDS(F)                                                                                      \
    F(public, int32_t, id, )                                                                                           \
    F(public, Ref<String>, name, )                                                                                     \
    F(public, Ref<List<Ref<Entity>>>, children, New<List<Ref<Entity>>>())                                              \
    F(public, int32_t, damageTaken, )
class Entity : public System::Object
{
    QV_CLASS(Entity, System::Object)
    QV_FIELDS(Entity, WORKLOAD_ENTITY_FIELDS)
  public:
    void OnDamage(int32_t amount) { damageTaken += amount; }
    void Explode() { qv::ThrowInvalidOperation("exploded"); }
};

// Steps through an entity's children, one per frame.
Ref<System::Collections::IEnumerator> Patrol(Ref<Entity> e)
{
    for (int32_t i = 0; i < e->children->Count(); ++i)
    {
        Ref<Entity> child = e->children->get_Item(i);
        co_yield child;
    }
}
} // namespace WorkloadTest

QV_DEFINE_TYPE(WorkloadTest::Entity, "Workload", "Entity")
{
    t.Method<&Entity::OnDamage>("OnDamage");
    t.Method<&Entity::Explode>("Explode");
}

namespace
{
using namespace WorkloadTest;
using Damage = System::Action<int32_t>;

__attribute__((noinline)) int64_t WeakHandleToAFreshEntity(int32_t id)
{
    Ref<Entity> e = New<Entity>();
    e->id = id;
    return qv::NewHandle(e, qv::HandleKind::Weak);
}

std::string NameOf(int32_t id)
{
    return "entity-" + std::to_string(id) + "-x";
}

TEST(GameWorkload, ThousandsOfRoundsKeepEveryReachableObjectIntact)
{
    qv::RegisterType(qv::GetOrCreateAssembly("Workload.dll"), Entity::s_Type);
    std::string problems;
    ASSERT_TRUE(qv::ValidateFields(&Entity::s_Type, &problems)) << problems;

    // A round allocates about fifty times. Under collect-on-every-allocation the first rounds
    // collect before each allocation; later rounds collect before every kSparseInterval-th one, and
    // a phase allocation on most rounds makes the collections drift across the round's allocations
    // (net drift per kSparseInterval rounds is never 0 mod the prime interval), so every allocation
    // of the round's shape still gets a collection before it in many rounds, at a tenth of the cost.
    constexpr int kDenseRounds = 100;
    constexpr int kSparseInterval = 11;
    const int torture = qv::Heap::TortureInterval();
    int rounds = torture > 0 ? 2000 : 3000;
    if (const char* env = std::getenv("QV_WORKLOAD_ROUNDS"))
        rounds = std::max(1, std::atoi(env));
    struct RestoreTorture
    {
        int interval;
        ~RestoreTorture() { qv::Heap::SetTortureInterval(interval); }
    } restore{torture};
    Ref<Dictionary<int32_t, Ref<Entity>>> byId = New<Dictionary<int32_t, Ref<Entity>>>();
    Ref<Dictionary<Ref<String>, Ref<Entity>>> byName = New<Dictionary<Ref<String>, Ref<Entity>>>();
    Ref<List<Ref<System::Collections::IEnumerator>>> patrols = New<List<Ref<System::Collections::IEnumerator>>>();
    Ref<Queue<Ref<Entity>>> spawnQueue = New<Queue<Ref<Entity>>>();
    Ref<Stack<Ref<String>>> history = New<Stack<Ref<String>>>();
    qv::Event<Damage> onDamage;
    int32_t nextId = 0, lambdaDamage = 0;
    const qv::MethodInfo* explode = qv::FindMethod(&Entity::s_Type, "Explode", 0);
    ASSERT_NE(explode, nullptr);

    for (int round = 0; round < rounds; ++round)
    {
        if (torture == 1 && round == kDenseRounds)
            qv::Heap::SetTortureInterval(kSparseInterval);
        if (torture == 1 && round >= kDenseRounds && round % kSparseInterval != 0)
            String::FromUtf8("phase");

        // A small tree: a parent with three children, named by strings built in a loop.
        Ref<Entity> parent = New<Entity>();
        for (int32_t c = 0; c < 4; ++c)
        {
            Ref<Entity> e = c == 0 ? parent : New<Entity>();
            e->id = nextId++;
            Ref<String> name = String::Empty();
            for (const char* piece : {"entity-", "", "-x"})
                name =
                    String::Concat(name, piece[0] ? String::FromUtf8(piece) : String::FromUtf8(std::to_string(e->id)));
            e->name = name;
            if (c > 0)
                parent->children->Add(e);
            byId->Add(e->id, e);
            byName->Add(e->name, e);
            spawnQueue->Enqueue(e);
        }
        history->Push(parent->name);

        // Events: three subscribers (two methods, one closure), one leaves again.
        Ref<Damage> hitParent = qv::MakeDelegate<Damage, &Entity::OnDamage>(parent.get());
        Ref<Damage> hitChild = qv::MakeDelegate<Damage, &Entity::OnDamage>(parent->children->get_Item(0).get());
        onDamage.Add(hitParent);
        onDamage.Add(hitChild);
        onDamage.Add(qv::MakeDelegateFromLambda<Damage>([&lambdaDamage](int32_t d) { lambdaDamage += d; }));
        onDamage.Raise(3);
        onDamage.Remove(hitChild);
        onDamage.Raise(2);
        onDamage.list = nullptr;
        ASSERT_EQ(parent->damageTaken, 5);
        ASSERT_EQ(parent->children->get_Item(0)->damageTaken, 3);

        // An iterator stepped across frames: a new patrol each round, every live one steps once.
        patrols->Add(Patrol(parent));
        for (int32_t i = patrols->Count() - 1; i >= 0; --i)
        {
            Ref<System::Collections::IEnumerator> p = patrols->get_Item(i);
            if (!p->MoveNext())
            {
                patrols->RemoveAt(i);
                continue;
            }
            ASSERT_TRUE(qv::Is<Entity>(p->get_Current()));
        }

        // An exception raised by managed code comes back at the boundary as a value.
        System::Exception* raised = nullptr;
        qv::Invoke(explode, parent.get(), nullptr, &raised);
        ASSERT_NE(raised, nullptr);
        ASSERT_EQ(raised->get_Message()->ToUtf8(), "exploded");
        try
        {
            parent->Explode();
        }
        catch (System::InvalidOperationException* e)
        {
            ASSERT_EQ(e->get_Message()->ToUtf8(), "exploded");
        }

        // A weak handle to an entity that only the handle knows: after a collection it reads
        // null or the intact object (the collector is conservative about stale stack slots).
        int64_t weak = WeakHandleToAFreshEntity(-round);
        if (round % 16 == 0)
            qv::Heap::Collect();
        Ref<System::Object> target = qv::HandleTarget(weak);
        if (!target.IsNull())
        {
            ASSERT_EQ(qv::Cast<Entity>(target)->id, -round);
        }
        ASSERT_TRUE(qv::FreeHandle(weak));

        // Despawn the oldest tree once a few are alive, then check what stays.
        while (spawnQueue->Count() > 40)
        {
            Ref<Entity> gone = spawnQueue->Dequeue();
            ASSERT_TRUE(byId->Remove(gone->id));
            ASSERT_TRUE(byName->Remove(gone->name));
        }
        if (round % 50 == 0 || round == rounds - 1)
        {
            ASSERT_EQ(byId->Count(), spawnQueue->Count());
            byId->ForEach(
                [&](int32_t id, Ref<Entity> e)
                {
                    ASSERT_EQ(e->id, id);
                    ASSERT_EQ(e->name->ToUtf8(), NameOf(id));
                    Ref<Entity> same;
                    ASSERT_TRUE(byName->TryGetValue(String::FromUtf8(NameOf(id)), same));
                    ASSERT_EQ(same.get(), e.get());
                });
            ASSERT_EQ(history->Peek()->ToUtf8(), NameOf(nextId - 4));
        }
    }
    EXPECT_EQ(lambdaDamage, 5 * rounds);
    EXPECT_EQ(history->Count(), rounds);
}

TEST(GenericDelegates, DescribedSizeIsTheClassSize)
{
    EXPECT_EQ(System::Action<int32_t>::s_Type.instanceSize, sizeof(System::Action<int32_t>));
    EXPECT_EQ((System::Func<int32_t, Ref<String>>::s_Type.instanceSize), (sizeof(System::Func<int32_t, Ref<String>>)));
    EXPECT_EQ(System::Predicate<float>::s_Type.instanceSize, sizeof(System::Predicate<float>));
    EXPECT_EQ(System::Comparison<int32_t>::s_Type.instanceSize, sizeof(System::Comparison<int32_t>));
    EXPECT_EQ(System::Action<>::s_Type.instanceSize, sizeof(System::Action<>));
    // Creating one by class gives a whole object, usable as a delegate.
    Ref<System::Object> made = qv::NewUninit(&System::Action<int32_t>::s_Type);
    ASSERT_FALSE(made.IsNull());
    EXPECT_GE(qv::Heap::BlockSize(made.get()), sizeof(System::Action<int32_t>));
}

TEST(GenericDelegates, EventOfActionWithSeveralSubscribersSurvivesCollections)
{
    Ref<List<Ref<String>>> seen = New<List<Ref<String>>>();
    qv::Event<System::Action<Ref<String>>> changed;
    for (int i = 0; i < 4; ++i)
        changed.Add(qv::MakeDelegateFromLambda<System::Action<Ref<String>>>(
            [seen, i](Ref<String> s) { seen->Add(String::Concat(s, String::FromUtf8(std::to_string(i)))); }));
    for (int round = 0; round < 3; ++round)
    {
        qv::Heap::Collect();
        changed.Raise(String::FromUtf8("v"));
    }
    ASSERT_EQ(seen->Count(), 12);
    EXPECT_EQ(seen->get_Item(11)->ToUtf8(), "v3");
    ASSERT_EQ(changed.list->InvocationCount(), 4);
    Ref<System::Action<Ref<String>>> first =
        static_cast<System::Action<Ref<String>>*>(changed.list->InvocationAt(0).get());
    changed.Remove(first);
    EXPECT_EQ(changed.list->InvocationCount(), 3);
}

TEST(ManagedCollections, ListsQueuesAndStacksOfReferencesAreScanned)
{
    Ref<List<Ref<String>>> list = New<List<Ref<String>>>();
    Ref<Queue<Ref<String>>> queue = New<Queue<Ref<String>>>();
    Ref<Stack<Ref<String>>> stack = New<Stack<Ref<String>>>();
    for (int i = 0; i < 64; ++i)
    {
        list->Add(String::FromUtf8("l" + std::to_string(i)));
        queue->Enqueue(String::FromUtf8("q" + std::to_string(i)));
        stack->Push(String::FromUtf8("s" + std::to_string(i)));
    }
    for (int round = 0; round < 2; ++round)
    {
        qv::Heap::Collect();
        for (int i = 0; i < 256; ++i)
            String::FromUtf8("filler that reuses collected memory");
    }
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ(list->get_Item(i)->ToUtf8(), "l" + std::to_string(i));
        ASSERT_EQ(queue->Dequeue()->ToUtf8(), "q" + std::to_string(i));
        ASSERT_EQ(stack->Pop()->ToUtf8(), "s" + std::to_string(63 - i));
    }
}
} // namespace
