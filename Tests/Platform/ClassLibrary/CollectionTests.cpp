/*
 * Exercises the managed generic collections and delegates through their public calls, comparing
 * the results with values worked out by hand or by the standard library. Lists, dictionaries,
 * sets, queues and stacks are filled, edited and read back, which fixes both their contents and
 * the order in which they are visited. Changing a list or dictionary while it is being enumerated
 * must raise InvalidOperationException. Several tests force a garbage collection in the middle,
 * when the collection is what still refers to its strings, and then read them again. Errors are
 * checked by the exact class of the exception raised.
 */
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Collections/Generic/QueueStack.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace System::Collections::Generic;
using qv::New;
using qv::Ref;
using System::String;

namespace
{
using namespace classlib_test;

TEST(List, LayoutItemsSizeVersion)
{
    Ref<List<int32_t>> l = New<List<int32_t>>();
    l->Add(5);
    l->Add(6);
    int32_t size, version;
    // The fields are read as raw bytes at fixed offsets, so moving or reordering them fails here
    // even when the class itself still works.
    std::memcpy(&size, reinterpret_cast<char*>(l.get()) + 24, 4);
    std::memcpy(&version, reinterpret_cast<char*>(l.get()) + 28, 4);
    EXPECT_EQ(size, 2);
    // Each Add raises the version by one, and enumerators rely on that count to notice changes.
    EXPECT_EQ(version, 2);
    void* items;
    std::memcpy(&items, reinterpret_cast<char*>(l.get()) + 16, 8);
    EXPECT_EQ(items, l->_items.get());
    // The type is described first, because the field list and generic definition checked below are
    // read straight from its type record.
    qv::EnsureDescribed(&List<int32_t>::s_Type);
    const auto& fields = List<int32_t>::s_Type.fields;
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_STREQ(fields[0].name, "_items");
    EXPECT_EQ(fields[0].offset, 16u);
    EXPECT_EQ(fields[1].offset, 24u);
    EXPECT_EQ(fields[2].offset, 28u);
    EXPECT_STREQ(List<int32_t>::s_Type.name, "List`1");
    EXPECT_EQ(List<int32_t>::s_Type.genericDef, &qv::g_ListDef);
    std::string problems;
    EXPECT_TRUE(qv::ValidateFields(&List<Ref<String>>::s_Type, &problems)) << problems;
    // The array's class follows from the element type: a list of strings stores its items in an
    // array of String.
    EXPECT_EQ(List<Ref<String>>::s_Type.fields[0].type, qv::ArrayClassOf(&String::s_Type));
}

TEST(List, EditsBoundsAndModificationDuringEnumeration)
{
    Ref<List<Ref<String>>> l = New<List<Ref<String>>>();
    for (const char* s : {"a", "b", "c", "d", "e"})
        l->Add(S(s));
    // Traced: "abcde" becomes "zabcde", RemoveAt(2) takes out "b" to leave "zacde", and removing
    // "d" leaves "zace".
    l->Insert(0, S("z"));
    l->RemoveAt(2);
    EXPECT_TRUE(l->Remove(S("d")));
    EXPECT_FALSE(l->Remove(S("nope")));
    // The strings were passed in as temporaries, so from here the list's own references have to
    // keep them alive.
    qv::Heap::Collect();
    std::string joined;
    for (Ref<String>& s : *l)
        joined += s->ToUtf8();
    EXPECT_EQ(joined, "zace");
    EXPECT_EQ(l->IndexOf(S("c")), 2) << "equality is by value for strings";
    // Four items are left, so index 4 is the first one past the end.
    EXPECT_EQ(ThrownClass([&] { (*l)[4]; }), &System::ArgumentOutOfRangeException::s_Type);
    EXPECT_EQ(ThrownClass([&] { l->Insert(6, S("x")); }), &System::ArgumentOutOfRangeException::s_Type);
    EXPECT_EQ(ThrownClass(
                  [&]
                  {
                      // The Add itself succeeds; the loop's next step then sees the changed list
                      // and throws. "boom" therefore stays, and the list is z, a, c, e, boom
                      // afterwards.
                      for (Ref<String>& s : *l)
                          if (s->ToUtf8() == "a")
                              l->Add(S("boom"));
                  }),
              &System::InvalidOperationException::s_Type);
    Ref<System::Predicate<Ref<String>>> isA =
        qv::MakeDelegateFromLambda<System::Predicate<Ref<String>>>([](Ref<String> s) { return s->ToUtf8() < "c"; });
    // The predicate takes texts strictly below "c", so "a" and "boom" match while "c" itself
    // stays, leaving z, c and e.
    EXPECT_EQ(l->RemoveAll(isA.get()), 2);
    EXPECT_EQ(l->Count(), 3) << "\"a\" and the \"boom\" added before the throw are gone";
}

TEST(List, ManagedEnumeratorBoxesValuesAndChecksVersion)
{
    Ref<List<int32_t>> l = New<List<int32_t>>();
    for (int32_t v : {4, 5, 6})
        l->Add(v);
    Ref<System::Collections::IEnumerator> e = l->GetEnumerator();
    int32_t sum = 0;
    // A new enumerator stands before the first item, so MoveNext has to run before Current is
    // read. Current returns an object, hence the unboxing.
    while (e->MoveNext())
        sum += qv::Unbox<int32_t>(e->get_Current());
    EXPECT_EQ(sum, 15);
    Ref<System::Collections::IEnumerator> e2 = l->GetEnumerator();
    ASSERT_TRUE(e2->MoveNext());
    // The enumerator was made before this Add, so its next MoveNext must throw although items
    // remain.
    l->Add(7);
    EXPECT_EQ(ThrownClass([&] { e2->MoveNext(); }), &System::InvalidOperationException::s_Type);
}

TEST(List, IntrospectiveSortOrdersAndUsesTotalOrderForFloats)
{
    // The seed is fixed and the standard defines the generator's sequence, so a failing size fails
    // again with the same values.
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 15, 16, 17, 200, 2000})
    {
        Ref<List<int32_t>> l = New<List<int32_t>>();
        std::vector<int32_t> ref;
        for (int i = 0; i < n; ++i)
        {
            // Only 100 distinct values are possible, so the 2000-item list holds at least 1900
            // duplicates, which a partitioning sort must handle.
            int32_t v = int32_t(rng() % 100);
            l->Add(v);
            ref.push_back(v);
        }
        l->Sort();
        // std::sort supplies the expected order. Equal integers cannot be told apart, so it
        // doesn't matter that neither result promises stability.
        std::sort(ref.begin(), ref.end());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ((*l)[i], ref[size_t(i)]) << n;
    }
    Ref<List<float>> f = New<List<float>>();
    // NaN answers false to every < comparison, so sorting by < alone has no consistent order to
    // follow. With NaN placed lowest the result is NaN, -1, 0, 3.
    for (float v : {3.0f, NAN, -1.0f, 0.0f})
        f->Add(v);
    f->Sort();
    EXPECT_TRUE(std::isnan((*f)[0])) << "NaN sorts lowest";
    EXPECT_EQ((*f)[1], -1.0f);
    // A positive result puts a after b: for 1 and 5 it is 4, so 5 comes first. The subtraction
    // cannot overflow with values this small.
    Ref<System::Comparison<int32_t>> desc =
        qv::MakeDelegateFromLambda<System::Comparison<int32_t>>([](int32_t a, int32_t b) { return b - a; });
    Ref<List<int32_t>> l = New<List<int32_t>>();
    for (int32_t v : {1, 5, 3})
        l->Add(v);
    l->Sort(desc.get());
    EXPECT_EQ((*l)[0], 5);
    EXPECT_EQ((*l)[2], 1);
}

// Collects keys in the order ForEach visits them, which lets the tests compare entry order as a
// plain vector.
template <class K, class V> std::vector<K> Keys(qv::Ref<Dictionary<K, V>> d)
{
    std::vector<K> keys;
    d->ForEach([&](const K& k, const V&) { keys.push_back(k); });
    return keys;
}

TEST(Dictionary, EntryOrderReusesFreedSlots)
{
    Ref<Dictionary<int32_t, int32_t>> d = New<Dictionary<int32_t, int32_t>>();
    for (int32_t k : {10, 20, 30, 40})
        d->Add(k, k * 2);
    EXPECT_TRUE(d->Remove(20));
    // Removing 20 freed the second slot and 50 takes it over, so 50 is visited between 10 and 30
    // rather than last.
    d->Add(50, 100);
    EXPECT_EQ(Keys(d), (std::vector<int32_t>{10, 50, 30, 40}));
    EXPECT_EQ(d->get_Item(50), 100);
    EXPECT_EQ(ThrownClass([&] { d->Add(10, 0); }), &System::ArgumentException::s_Type);
    EXPECT_EQ(ThrownClass([&] { d->get_Item(99); }), &KeyNotFoundException::s_Type);
    d->set_Item(10, 1);
    EXPECT_EQ(d->get_Item(10), 1);
    int32_t v = -1;
    EXPECT_FALSE(d->TryGetValue(77, v));
    // A miss overwrites the output with the default value, so the -1 set above must be gone.
    EXPECT_EQ(v, 0);
    for (int32_t k = 100; k < 1100; ++k)
        d->Add(k, k);
    // Four entries were left, and the loop added 1000 more.
    EXPECT_EQ(d->Count(), 1004);
    std::vector<int32_t> keys = Keys(d);
    EXPECT_EQ(keys[0], 10);
    EXPECT_EQ(keys.back(), 1099) << "growing keeps entry order";
    // The callback's removal changes the dictionary while ForEach is walking it, and ForEach has
    // to notice.
    EXPECT_EQ(ThrownClass([&] { d->ForEach([&](int32_t, int32_t) { d->Remove(30); }); }),
              &System::InvalidOperationException::s_Type);
}

TEST(Dictionary, StringKeysComparersAndFloatKeys)
{
    Ref<Dictionary<Ref<String>, int32_t>> d =
        New<Dictionary<Ref<String>, int32_t>>(System::StringComparer::get_OrdinalIgnoreCase());
    d->Add(S("Button"), 1);
    // Finding the key takes a hash that ignores case as well as an equality that does; with a
    // case-sensitive hash the lookup could search the wrong bucket.
    EXPECT_TRUE(d->ContainsKey(S("BUTTON")));
    EXPECT_EQ(ThrownClass([&] { d->Add(S("button"), 2); }), &System::ArgumentException::s_Type);
    EXPECT_EQ(ThrownClass([&] { d->Add(nullptr, 2); }), &System::ArgumentNullException::s_Type);
    qv::Heap::Collect();
    EXPECT_EQ(d->get_Item(S("button")), 1);

    Ref<Dictionary<double, int32_t>> f = New<Dictionary<double, int32_t>>();
    f->Add(std::nan(""), 1);
    f->Add(0.0, 2);
    // The == operator calls NaN unequal to itself and would never find this key. The two zeros are
    // the reverse case: equal under == but with different bits, so they must also hash alike.
    EXPECT_TRUE(f->ContainsKey(std::nan(""))) << "NaN equals NaN";
    EXPECT_EQ(f->get_Item(-0.0), 2) << "-0 equals +0";
}

TEST(HashSet, AddContainsRemoveAndOrder)
{
    Ref<HashSet<Ref<String>>> s = New<HashSet<Ref<String>>>();
    EXPECT_TRUE(s->Add(S("a")));
    EXPECT_TRUE(s->Add(S("b")));
    EXPECT_TRUE(s->Add(S("c")));
    EXPECT_FALSE(s->Add(S("a")));
    EXPECT_TRUE(s->Remove(S("b")));
    EXPECT_TRUE(s->Add(S("d")));
    std::string order;
    s->ForEach([&](const Ref<String>& v) { order += v->ToUtf8(); });
    // "d" took the slot freed by "b", so it is visited between "a" and "c".
    EXPECT_EQ(order, "adc");
    EXPECT_TRUE(s->Contains(S("d")));
    EXPECT_FALSE(s->Contains(S("b")));
    for (int i = 0; i < 100; ++i)
        s->Add(String::FromUtf8(std::to_string(i)));
    EXPECT_EQ(s->Count(), 103);
    EXPECT_TRUE(s->Contains(S("57")));
}

TEST(QueueAndStack, OrderWrapAroundAndEmptyErrors)
{
    Ref<Queue<int32_t>> q = New<Queue<int32_t>>();
    for (int32_t i = 0; i < 3; ++i)
        q->Enqueue(i);
    // Taking one item out before adding more moves the head off the start of the storage, so
    // wrapping round or growing must still give 1 to 9 in order.
    EXPECT_EQ(q->Dequeue(), 0);
    for (int32_t i = 3; i < 10; ++i)
        q->Enqueue(i);
    std::vector<int32_t> seen;
    q->ForEach([&](int32_t v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    while (q->Count() > 0)
        q->Dequeue();
    EXPECT_EQ(ThrownClass([&] { q->Dequeue(); }), &System::InvalidOperationException::s_Type);

    Ref<Stack<Ref<String>>> st = New<Stack<Ref<String>>>();
    for (const char* v : {"x", "y", "z"})
        st->Push(S(v));
    qv::Heap::Collect();
    std::string order;
    st->ForEach([&](const Ref<String>& v) { order += v->ToUtf8(); });
    // A stack is visited from the top down, the reverse of the order of the pushes.
    EXPECT_EQ(order, "zyx");
    EXPECT_EQ(st->Pop()->ToUtf8(), "z");
    EXPECT_EQ(st->Peek()->ToUtf8(), "y");
    st->Clear();
    EXPECT_EQ(ThrownClass([&] { st->Pop(); }), &System::InvalidOperationException::s_Type);
}

TEST(Delegates, ActionAndFunc)
{
    Ref<System::Func<int32_t, int32_t>> twice =
        qv::MakeDelegateFromLambda<System::Func<int32_t, int32_t>>([](int32_t v) { return v * 2; });
    EXPECT_EQ(twice->Invoke(21), 42);
    // The number in the name counts the result type as well as the argument.
    EXPECT_STREQ(twice->GetClass()->name, "Func`2");
    int32_t* counter = static_cast<int32_t*>(nullptr);
    // A static local can be used in the lambda below without being captured.
    static int32_t calls = 0;
    (void)counter;
    Ref<System::Action<>> a = qv::MakeDelegateFromLambda<System::Action<>>([] { calls++; });
    // Combining a delegate with itself keeps both entries, so one Invoke makes two calls.
    Ref<System::Action<>> both = qv::Combine(a, a);
    both->Invoke();
    EXPECT_EQ(calls, 2);
}
} // namespace
