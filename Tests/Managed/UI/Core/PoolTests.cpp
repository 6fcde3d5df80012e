/*
 * Checks the list that keeps an index map beside its items, the pools that hand objects out again,
 * and the field registration of the UI classes. The list tests read order and map together through
 * Items(), so the two can't drift apart unnoticed. The pool tests compare object identity and
 * counters, since a recycled object is told from a new one only by its address. The last test
 * walks the runtime's registered classes and gathers the problems found in one string.
 */
#include "Managed/UI/Core/IndexedList.h"
#include "Managed/UI/Core/RecyclePool.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <string>

using namespace UITest;
using TarvoEngine::UI::IndexedList;
using TarvoEngine::UI::ListRecycler;
using TarvoEngine::UI::RecyclePool;
using StringList = IndexedList<qv::Ref<System::String>>;

namespace
{
// Writes each item as text@position, the position coming from IndexOf and not from the loop. A
// stale map entry therefore shows: a correct list reads "a@0 c@1", and an item lost from the map
// would show "@-1".
std::string Items(qv::Ref<StringList> list)
{
    std::string s;
    for (int32_t i = 0; i < list->Count(); ++i)
        s += (i ? " " : "") + list->get_Item(i)->ToUtf8() + "@" + std::to_string(list->IndexOf(list->get_Item(i)));
    return s;
}
} // namespace

class IndexedListTest : public UIFixture
{
  protected:
    // Four separate string objects. The list goes by identity, so a test must pass these same
    // references to find an item again.
    qv::Ref<System::String> a = Text("a"), b = Text("b"), c = Text("c"), d = Text("d");
};

TEST_F(IndexedListTest, RemovalMovesTheLastItemIntoTheHoleAndKeepsEveryPosition)
{
    struct Case
    {
        int removed; // index into {a, b, c}
        const char* left;
    };
    // Removing b from a, b, c moves c into slot 1. Removing c, the last item, moves nothing.
    // Removing a brings c to the front, which gives "c@0 b@1": removal does not keep the order.
    for (const Case& k : {Case{1, "a@0 c@1"}, Case{2, "a@0 b@1"}, Case{0, "c@0 b@1"}})
    {
        qv::Ref<StringList> list = qv::New<StringList>();
        list->Add(a);
        list->Add(b);
        list->Add(c);
        // Kept apart from the list, whose own order changes with the removal.
        const qv::Ref<System::String> items[] = {a, b, c};
        EXPECT_TRUE(list->Remove(items[k.removed]));
        EXPECT_EQ(Items(list), k.left);
        EXPECT_FALSE(list->Contains(items[k.removed]));
        EXPECT_EQ(list->IndexOf(items[k.removed]), -1);
        // Removing an absent item returns false and does not raise.
        EXPECT_FALSE(list->Remove(items[k.removed]));
    }
}

TEST_F(IndexedListTest, ItemsAreComparedByIdentityAndHeldOnce)
{
    qv::Ref<StringList> list = qv::New<StringList>();
    EXPECT_TRUE(list->AddUnique(a));
    EXPECT_FALSE(list->AddUnique(a));
    // An equal text is another item.
    EXPECT_TRUE(list->AddUnique(Text("a")));
    EXPECT_EQ(list->Count(), 2);
    // Add raises on a duplicate where AddUnique returns false. The count checked afterwards shows
    // that the failed Add left nothing behind.
    qv::Ref<System::Exception> twice = qv::Catch([&] { list->Add(a); });
    ASSERT_FALSE(twice.IsNull());
    EXPECT_TRUE(qv::Is<System::ArgumentException>(twice));
    EXPECT_EQ(list->Count(), 2);
}

TEST_F(IndexedListTest, WriteSortAndClearKeepTheMapInStep)
{
    qv::Ref<StringList> list = qv::New<StringList>();
    for (auto s : {c, a, b})
        list->Add(s);
    // Overwriting a slot must take the old item c out of the map as well as enter d at position 0.
    list->set_Item(0, d);
    EXPECT_FALSE(list->Contains(c));
    EXPECT_EQ(Items(list), "d@0 a@1 b@2");
    list->Sort(qv::MakeDelegateFromLambda<System::Comparison<qv::Ref<System::String>>>(
        [](qv::Ref<System::String> x, qv::Ref<System::String> y) { return x->ToUtf8() < y->ToUtf8() ? -1 : 1; }));
    // Sorting moves d from 0 to 2, so the map has to be rewritten along with the items.
    EXPECT_EQ(Items(list), "a@0 b@1 d@2");
    // Four slots for three items copied from index 1: they fill slots 1 to 3, and the ends read
    // below are a and d. Slot 0 gets no item and is not read.
    auto copy = qv::Array<qv::Ref<System::String>>::New(4);
    list->CopyTo(copy, 1);
    EXPECT_EQ(copy->Data()[1]->ToUtf8() + copy->Data()[3]->ToUtf8(), "ad");
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->IndexOf(a), -1);
}

TEST_F(IndexedListTest, InsertionAndEnumerationAreRefused)
{
    qv::Ref<StringList> list = qv::New<StringList>();
    EXPECT_TRUE(qv::Is<System::NotSupportedException>(qv::Catch([&] { list->Insert(0, a); })));
    EXPECT_TRUE(qv::Is<System::NotImplementedException>(qv::Catch([&] { list->GetEnumerator(); })));
    // An empty list has no valid index, so even 0 is out of range.
    EXPECT_TRUE(qv::Is<System::ArgumentOutOfRangeException>(qv::Catch([&] { list->get_Item(0); })));
    EXPECT_FALSE(list->IsReadOnly());
}

using Pool = RecyclePool<qv::Ref<System::Collections::Generic::List<int32_t>>>;

TEST_F(UIFixture, PoolCountsOnlyCreatedObjectsAndRunsItsActions)
{
    int32_t gets = 0;
    int32_t releases = 0;
    // The lambdas copy these pointers, so the counters must outlive the pool's last Get or
    // Release.
    int32_t* g = &gets;
    int32_t* r = &releases;
    using Action = System::Action<qv::Ref<System::Collections::Generic::List<int32_t>>>;
    qv::Ref<Pool> pool = qv::New<Pool>(qv::MakeDelegateFromLambda<Action>([g](auto) { ++*g; }),
                                       qv::MakeDelegateFromLambda<Action>([r](auto) { ++*r; }));
    auto first = pool->Get();
    auto second = pool->Get();
    EXPECT_EQ(pool->GetCreatedCount(), 2);
    pool->Release(first);
    // `first` is the one free object, so the pool has to return it and not create a third.
    EXPECT_EQ(pool->Get().get(), first.get());
    EXPECT_EQ(pool->GetCreatedCount(), 2);
    // Two new objects and one recycled: the get action runs for both kinds.
    EXPECT_EQ(gets, 3);
    EXPECT_EQ(releases, 1);
    (void)second;
}

TEST_F(UIFixture, ADoubleReleaseLogsOnceAndNeverHandsOneObjectToTwoUsers)
{
    qv::Ref<Pool> pool = qv::New<Pool>();
    auto list = pool->Get();
    pool->Release(list);
    pool->Release(list);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].rfind("0 Internal error.", 0), 0u) << LogLines()[0];
    // If the second release had stored the list twice, these two calls would return the same
    // object.
    auto one = pool->Get();
    auto two = pool->Get();
    EXPECT_NE(one.get(), two.get());
    EXPECT_EQ(pool->GetFreeCount(), 0);
}

TEST_F(UIFixture, ARecycledListComesBackEmpty)
{
    auto list = ListRecycler<int32_t>::Get();
    list->Add(7);
    ListRecycler<int32_t>::Release(list);
    auto again = ListRecycler<int32_t>::Get();
    EXPECT_EQ(again.get(), list.get());
    EXPECT_EQ(again->Count(), 0);
    // The recycler is reached through static calls, so the list is handed back for later users.
    ListRecycler<int32_t>::Release(again);
}

// Every class of the UI assembly registers its fields in declaration order.
TEST_F(UIFixture, EveryUIClassRegistersItsFields)
{
    const qv::Assembly* assembly = qv::FindAssembly("TarvoEngine.UI.dll");
    ASSERT_NE(assembly, nullptr);
    std::string problems;
    // The callback captures nothing; the string reaches it through the `user` pointer.
    qv::ForEachRegisteredClass(
        [](const qv::TypeInfo* type, void* user)
        {
            // The null test must come first, because a std::string can't be built from a null
            // pointer. Generic definitions are left out.
            if (type->ns != nullptr && std::string(type->ns) == "TarvoEngine.UI" &&
                (type->flags & qv::kTypeGenericDef) == 0)
                qv::ValidateFields(type, static_cast<std::string*>(user));
        },
        &problems);
    EXPECT_EQ(problems, "");
}
