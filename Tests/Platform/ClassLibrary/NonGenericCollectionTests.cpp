// ArrayList and Hashtable against the class library's documented behaviour: argument checks, object
// equality, Comparer.Default ordering, enumeration with version checks, and contents that survive
// collections (the suite also runs with a collection before every allocation).
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/ClassLibrary/System/Collections/ArrayList.h"
#include "Platform/ClassLibrary/System/Collections/Hashtable.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace System::Collections;
using qv::New;
using qv::Ref;
using System::Object;
using System::String;

namespace NonGenericTest
{
// An object with value equality and a natural order (IComparable).
class Score : public Object, public System::IComparable
{
    QV_CLASS(Score, Object)
  public:
    Score() : points(0) {}
    explicit Score(int32_t p) : points(p) {}
    bool Equals(Ref<Object> o) override
    {
        // As gives null when the object is not a Score, so comparing with a string or a boxed int
        // answers false instead of failing.
        Score* s = qv::As<Score>(o).get();
        return s != nullptr && s->points == points;
    }
    // Equal scores have equal points and therefore equal hashes, as a hash table needs. Scores 1,
    // 4 and 7 all hash to 1, so a lookup among them has to be settled by Equals.
    int32_t GetHashCode() override { return points % 3; } // collisions on purpose
    int32_t CompareTo(Ref<Object> o) override
    {
        // Any score ranks above null, which agrees with the default order that puts null first.
        if (o.IsNull())
            return 1;
        // The sign of the difference is the order: 5 against 1 gives 4, so 5 sorts later.
        // Subtraction would overflow for values very far apart, so keep the points used in these
        // tests small.
        return points - qv::Cast<Score>(o)->points;
    }
    int32_t points;
};

class Descending : public Object, public IComparer
{
    QV_CLASS(Descending, Object)
  public:
    Descending() = default;
    // Swapping the arguments turns the default order round, and nulls and mismatched classes are
    // still handled by CompareObjects.
    int32_t Compare(Ref<Object> a, Ref<Object> b) override { return qv::CompareObjects(b, a); }
};

// Claims every element is smaller than every other.
class Liar : public Object, public IComparer
{
    QV_CLASS(Liar, Object)
  public:
    Liar() = default;
    // Compare(a, b) and Compare(b, a) are both negative, and so is an element against itself, so
    // no arrangement of the items can satisfy this comparer.
    int32_t Compare(Ref<Object>, Ref<Object>) override { return -1; }
};
} // namespace NonGenericTest

QV_DEFINE_TYPE(NonGenericTest::Score, "NonGenericTest", "Score")
{
    t.Interface<System::IComparable>();
    t.Field("points", &NonGenericTest::Score::points);
}
// IComparable is left out on purpose of the list: the sort test needs two Descending objects to
// have no natural order, so that the default comparer fails on them.
QV_DEFINE_TYPE(NonGenericTest::Descending, "NonGenericTest", "Descending")
{
    t.Interface<IComparer>();
}
QV_DEFINE_TYPE(NonGenericTest::Liar, "NonGenericTest", "Liar")
{
    t.Interface<IComparer>();
}

namespace
{
using namespace classlib_test;

using namespace NonGenericTest;

class NonGenericEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // The class library is registered before the test types, whose base class and interfaces
        // belong to it. GoogleTest runs this before the first test, so the tests below need no
        // registration of their own.
        qv::RegisterClassLibrary();
        qv::Assembly* a = qv::GetOrCreateAssembly("NonGenericTest.dll");
        qv::RegisterType(a, Score::s_Type);
        qv::RegisterType(a, Descending::s_Type);
        qv::RegisterType(a, Liar::s_Type);
    }
};
// The initialiser runs before main, early enough for RUN_ALL_TESTS to see the environment.
// GoogleTest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const s_NonGenericEnv =
    ::testing::AddGlobalTestEnvironment(new NonGenericEnvironment);

Ref<Object> I(int32_t v)
{
    // The box is an Int32. A boxed int64_t with the same number is a different key and does not
    // compare with it, which several cases below depend on.
    return qv::BoxOf(v);
}
Ref<Object> O(const char* s)
{
    return String::FromUtf8(s).get();
}
// "1,a,null": the items' text, for comparing contents.
std::string Text(Ref<ArrayList> l)
{
    // An empty list gives "". The comma is added when there is already text, so a first item whose
    // own text is empty would lose its separator; the tests avoid such items. A null item and the
    // string "null" look alike here.
    std::string out;
    for (Ref<Object> o : l)
    {
        if (!out.empty())
            out += ",";
        out += o.IsNull() ? "null" : o->ToString()->ToUtf8();
    }
    return out;
}
Ref<ArrayList> ListOf(std::initializer_list<Ref<Object>> items)
{
    // Items are added one by one in the written order, and a nullptr in the braces becomes a null
    // item.
    Ref<ArrayList> l = New<ArrayList>();
    for (Ref<Object> o : items)
        l->Add(o);
    return l;
}

// ThrownClass results are compared with these pointers for identity, so the exact class counts:
// ArgumentOutOfRangeException does not pass where ArgumentException is expected, although it
// derives from it. kNone stands for an operation that throws nothing.
const qv::TypeInfo* kNone = nullptr;
const qv::TypeInfo* kOutOfRange = &System::ArgumentOutOfRangeException::s_Type;
const qv::TypeInfo* kArgNull = &System::ArgumentNullException::s_Type;
const qv::TypeInfo* kArgument = &System::ArgumentException::s_Type;
const qv::TypeInfo* kInvalidOp = &System::InvalidOperationException::s_Type;
const qv::TypeInfo* kInvalidCast = &System::InvalidCastException::s_Type;

TEST(ArrayList, EditsFollowTheDocumentedRules)
{
    struct Case
    {
        const char* what;
        std::function<void(Ref<ArrayList>)> op; // applied to [1, a, null, 1]
        const qv::TypeInfo* throws;
        // Text of the list afterwards, checked for failing operations too: a call that throws must
        // leave "1,a,null,1" as it was.
        const char* after;
    };
    // With four items, Insert accepts index 4 because that is the end, while RemoveAt and get_Item
    // stop at 3. RemoveRange(2, 3) has two arguments that are valid alone but reach 5 together,
    // hence ArgumentException and not the out-of-range class. AddRange of the list itself must
    // copy the four items it had at the start and end with eight, not chase its own growing tail.
    const Case cases[] = {
        {"Add appends, null too", [](Ref<ArrayList> l) { EXPECT_EQ(l->Add(nullptr), 4); }, kNone, "1,a,null,1,null"},
        {"Insert at 0", [](Ref<ArrayList> l) { l->Insert(0, O("z")); }, kNone, "z,1,a,null,1"},
        {"Insert at Count", [](Ref<ArrayList> l) { l->Insert(4, O("z")); }, kNone, "1,a,null,1,z"},
        {"Insert past Count", [](Ref<ArrayList> l) { l->Insert(5, O("z")); }, kOutOfRange, "1,a,null,1"},
        {"Insert at -1", [](Ref<ArrayList> l) { l->Insert(-1, O("z")); }, kOutOfRange, "1,a,null,1"},
        {"Remove takes the first equal item", [](Ref<ArrayList> l) { l->Remove(I(1)); }, kNone, "a,null,1"},
        {"Remove by value equality of strings", [](Ref<ArrayList> l) { l->Remove(O("a")); }, kNone, "1,null,1"},
        {"Remove null", [](Ref<ArrayList> l) { l->Remove(nullptr); }, kNone, "1,a,1"},
        {"Remove of an absent item does nothing", [](Ref<ArrayList> l) { l->Remove(I(9)); }, kNone, "1,a,null,1"},
        {"RemoveAt", [](Ref<ArrayList> l) { l->RemoveAt(1); }, kNone, "1,null,1"},
        {"RemoveAt Count", [](Ref<ArrayList> l) { l->RemoveAt(4); }, kOutOfRange, "1,a,null,1"},
        {"RemoveRange", [](Ref<ArrayList> l) { l->RemoveRange(1, 2); }, kNone, "1,1"},
        {"RemoveRange negative index", [](Ref<ArrayList> l) { l->RemoveRange(-1, 1); }, kOutOfRange, "1,a,null,1"},
        {"RemoveRange negative count", [](Ref<ArrayList> l) { l->RemoveRange(0, -1); }, kOutOfRange, "1,a,null,1"},
        {"RemoveRange past the end", [](Ref<ArrayList> l) { l->RemoveRange(2, 3); }, kArgument, "1,a,null,1"},
        {"get_Item -1", [](Ref<ArrayList> l) { l->get_Item(-1); }, kOutOfRange, "1,a,null,1"},
        {"get_Item Count", [](Ref<ArrayList> l) { l->get_Item(4); }, kOutOfRange, "1,a,null,1"},
        {"set_Item", [](Ref<ArrayList> l) { l->set_Item(3, nullptr); }, kNone, "1,a,null,null"},
        {"Capacity below Count", [](Ref<ArrayList> l) { l->set_Capacity(3); }, kOutOfRange, "1,a,null,1"},
        {"Clear", [](Ref<ArrayList> l) { l->Clear(); }, kNone, ""},
        {"Reverse", [](Ref<ArrayList> l) { l->Reverse(); }, kNone, "1,null,a,1"},
        {"AddRange of itself", [](Ref<ArrayList> l) { l->AddRange(l); }, kNone, "1,a,null,1,1,a,null,1"},
        {"InsertRange",
         [](Ref<ArrayList> l) {
             // The new items keep their order and push everything from index 1 up by two places.
             l->InsertRange(1, ListOf({O("x"), O("y")}));
         },
         kNone, "1,x,y,a,null,1"},
        {"AddRange of null", [](Ref<ArrayList> l) { l->AddRange(nullptr); }, kArgNull, "1,a,null,1"},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new list, so an edit made by one row cannot affect the next.
        Ref<ArrayList> l = ListOf({I(1), O("a"), nullptr, I(1)});
        EXPECT_EQ(ThrownClass([&] { c.op(l); }), c.throws) << c.what;
        EXPECT_EQ(Text(l), c.after) << c.what;
    }
    // The constructor argument is a capacity, and a negative one is refused before any list
    // exists.
    EXPECT_EQ(ThrownClass([] { New<ArrayList>(-1); }), kOutOfRange);
}

TEST(ArrayList, SearchesUseEqualsAndAcceptNull)
{
    // The value 1 stands at both ends so that IndexOf and LastIndexOf have different answers, 0
    // and 4.
    Ref<ArrayList> l = ListOf({I(1), O("a"), nullptr, New<Score>(4).get(), I(1)});
    struct Case
    {
        Ref<Object> item;
        // Both are -1 for an absent item, and the expected result of Contains is derived from
        // index.
        int32_t index, last;
    };
    // The Score looked up is a new object, so it can be found at 3 through Equals but not by
    // reference. The string "1" is absent even though the boxed 1 prints the same text.
    const Case cases[] = {
        {I(1), 0, 4}, {O("a"), 1, 1}, {nullptr, 2, 2}, {New<Score>(4).get(), 3, 3}, {I(2), -1, -1}, {O("1"), -1, -1},
    };
    for (const Case& c : cases)
    {
        std::string what = c.item.IsNull() ? "null" : c.item->ToString()->ToUtf8();
        EXPECT_EQ(l->IndexOf(c.item), c.index) << what;
        EXPECT_EQ(l->LastIndexOf(c.item), c.last) << what;
        EXPECT_EQ(l->Contains(c.item), c.index >= 0) << what;
    }
    // Starting at 1 skips the first match and finds the one at 4. A start equal to Count, here 5,
    // is legal and searches nothing; 6 and -1 are out of range.
    EXPECT_EQ(l->IndexOf(I(1), 1), 4);
    EXPECT_EQ(l->IndexOf(I(1), 5), -1);
    EXPECT_EQ(ThrownClass([&] { l->IndexOf(I(1), 6); }), kOutOfRange);
    EXPECT_EQ(ThrownClass([&] { l->IndexOf(I(1), -1); }), kOutOfRange);
}

TEST(ArrayList, SortUsesTheDefaultComparerOrAnIComparer)
{
    const double nan = std::nan("");
    struct Case
    {
        const char* what;
        std::vector<Ref<Object>> items;
        Ref<IComparer> comparer;
        const qv::TypeInfo* throws; // InvalidOperationException carries the cause as inner exception
        // kNone here means that the inner exception is not examined.
        const qv::TypeInfo* inner;
        // Null when the sort is expected to fail, since the order left behind by an interrupted
        // sort is not checked.
        const char* sorted;
    };
    // Culture order puts "a" before "A" and both before "b", whereas ordinal order would start
    // with "A". An int and a long are not converted to a common type, so even 1 against 2 fails. A
    // failing comparison is wrapped in InvalidOperationException, but a comparer that contradicts
    // itself is reported directly as ArgumentException.
    const Case cases[] = {
        {"boxed ints", {I(3), I(-1), I(2)}, nullptr, kNone, kNone, "-1,2,3"},
        {"null sorts first", {I(3), nullptr, I(2)}, nullptr, kNone, kNone, "null,2,3"},
        {"NaN sorts lowest", {qv::BoxOf(1.5), qv::BoxOf(nan), qv::BoxOf(-2.0)}, nullptr, kNone, kNone, "NaN,-2,1.5"},
        {"strings by culture", {O("b"), O("A"), O("a")}, nullptr, kNone, kNone, "a,A,b"},
        {"IComparable objects",
         {New<Score>(5).get(), New<Score>(1).get()},
         nullptr,
         kNone,
         kNone,
         "NonGenericTest.Score,NonGenericTest.Score"},
        {"an IComparer", {I(1), I(3), I(2)}, New<Descending>().get(), kNone, kNone, "3,2,1"},
        {"int against string", {I(1), O("a")}, nullptr, kInvalidOp, kArgument, nullptr},
        {"int against long", {I(1), qv::BoxOf(int64_t(2))}, nullptr, kInvalidOp, kArgument, nullptr},
        {"no IComparable", {New<Descending>().get(), New<Descending>().get()}, nullptr, kInvalidOp, kArgument, nullptr},
        {"an inconsistent IComparer", {}, New<Liar>().get(), kArgument, kNone, nullptr},
    };
    for (const Case& c : cases)
    {
        Ref<ArrayList> l = New<ArrayList>();
        for (Ref<Object> o : c.items)
            l->Add(o);
        // An empty item list marks the inconsistent-comparer row. The formula gives 0, 7, 1, 8, 2
        // and so on, which is unsorted and, with 13 possible values for 40 items, full of
        // duplicates.
        if (c.items.empty()) // enough items for the partitioning sort
            for (int32_t i = 0; i < 40; ++i)
                l->Add(I(i * 7 % 13));
        // The exception object itself is kept, not just its class, because the inner exception and
        // the message are checked as well.
        Ref<System::Exception> e = qv::Catch([&] { l->Sort(c.comparer); });
        EXPECT_EQ(e.IsNull() ? nullptr : e->GetClass(), c.throws) << c.what;
        if (c.inner != nullptr && !e.IsNull())
        {
            // ASSERT leaves the test at this point, so the next line never calls GetClass through
            // a null reference.
            ASSERT_FALSE(e->get_InnerException().IsNull()) << c.what;
            EXPECT_EQ(e->get_InnerException()->GetClass(), c.inner) << c.what;
            EXPECT_EQ(e->get_Message()->ToUtf8(), "Failed to compare two elements in the array.");
        }
        if (c.sorted != nullptr)
        {
            EXPECT_EQ(Text(l), c.sorted) << c.what;
        }
    }
    // Both scores in the table print as the same class name, so that row cannot show their order.
    // Reading the points does: 5, 1, 3 must become 1, 3, 5.
    Ref<ArrayList> scores = ListOf({New<Score>(5).get(), New<Score>(1).get(), New<Score>(3).get()});
    scores->Sort();
    EXPECT_EQ(qv::Cast<Score>(scores->get_Item(0))->points, 1);
    EXPECT_EQ(qv::Cast<Score>(scores->get_Item(2))->points, 5);
}

TEST(ArrayList, EnumerationChecksTheVersion)
{
    struct Case
    {
        const char* what;
        std::function<void(Ref<ArrayList>)> change;
        // True for operations that count as a modification. Sort does even though 1, 2, 3 is
        // already in order, and set_Item does although Count stays the same; removing an absent
        // item does not.
        bool throws;
    };
    const Case cases[] = {
        {"Add", [](Ref<ArrayList> l) { l->Add(nullptr); }, true},
        {"Insert", [](Ref<ArrayList> l) { l->Insert(0, nullptr); }, true},
        {"Remove", [](Ref<ArrayList> l) { l->Remove(I(2)); }, true},
        {"RemoveAt", [](Ref<ArrayList> l) { l->RemoveAt(0); }, true},
        {"set_Item", [](Ref<ArrayList> l) { l->set_Item(0, I(9)); }, true},
        {"Sort", [](Ref<ArrayList> l) { l->Sort(); }, true},
        {"Reverse", [](Ref<ArrayList> l) { l->Reverse(); }, true},
        {"Clear", [](Ref<ArrayList> l) { l->Clear(); }, true},
        {"Remove of an absent item", [](Ref<ArrayList> l) { l->Remove(I(9)); }, false},
        {"a read", [](Ref<ArrayList> l) { l->get_Item(0); }, false},
    };
    for (const Case& c : cases)
    {
        Ref<ArrayList> l = ListOf({I(1), I(2), I(3)});
        Ref<IEnumerator> e = l->GetEnumerator();
        // The enumerator has to be in the middle of the list when the change is made, so that the
        // following MoveNext is the call that must notice it.
        ASSERT_TRUE(e->MoveNext());
        c.change(l);
        EXPECT_EQ(ThrownClass([&] { e->MoveNext(); }), c.throws ? kInvalidOp : kNone) << c.what;
        // The same change is now made from inside a range-for, which must apply the same version
        // check as an explicit enumerator. It needs a new list because the first has already been
        // changed.
        Ref<ArrayList> fresh = ListOf({I(1), I(2), I(3)});
        int32_t steps = 0;
        EXPECT_EQ(ThrownClass(
                      [&]
                      {
                          for (Ref<Object> o : fresh)
                          {
                              steps++;
                              // Null items trigger no further change, so nulls appended by the Add
                              // row do not lead to more appends.
                              if (!o.IsNull())
                                  c.change(fresh);
                          }
                      }),
                  c.throws ? kInvalidOp : kNone)
            << c.what << " in range-for";
        // The count shows where the exception came from. The body finishes its first pass and the
        // advance to the second item throws, giving 1; with a harmless operation the loop visits
        // all 3 items.
        EXPECT_EQ(steps, c.throws ? 1 : 3) << c.what;
    }
    Ref<ArrayList> l = ListOf({I(1)});
    Ref<IEnumerator> e = l->GetEnumerator();
    // Current has a value only between a successful MoveNext and the one that returns false. On
    // either side it throws rather than giving null, which could be mistaken for a null item.
    EXPECT_EQ(ThrownClass([&] { e->get_Current(); }), kInvalidOp) << "before the first MoveNext";
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(qv::Unbox<int32_t>(e->get_Current()), 1);
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(ThrownClass([&] { e->get_Current(); }), kInvalidOp) << "after the last";
    // Reset goes back to before the first item, so a finished enumerator can be used again while
    // the list is unchanged. After the Add below, Reset fails just as MoveNext does.
    e->Reset();
    EXPECT_TRUE(e->MoveNext());
    l->Add(nullptr);
    EXPECT_EQ(ThrownClass([&] { e->Reset(); }), kInvalidOp);
}

TEST(ArrayList, CopiesIntoArraysOfAnyClass)
{
    Ref<ArrayList> strings = ListOf({O("x"), nullptr, O("y")});
    Ref<qv::Array<Ref<Object>>> objects = strings->ToArray();
    ASSERT_EQ(objects->Length(), 3);
    EXPECT_EQ(objects->Data()[2], strings->get_Item(2));
    // The result must be a real String[], not an Object[] that happens to hold strings, so its
    // class is compared. The null item is acceptable because String is a reference type.
    Ref<System::Array> typed = strings->ToArray(&String::s_Type);
    EXPECT_EQ(typed->GetClass(), qv::ArrayClassOf(&String::s_Type));
    Ref<System::Array> ints = ListOf({I(4), I(5)})->ToArray(&qv::g_Int32Type);
    EXPECT_EQ(ints->GetClass(), qv::ArrayClassOf(&qv::g_Int32Type));
    // An Int32[] holds the numbers themselves, not references to boxes. The second argument is the
    // element size in bytes, so index 1 with size 4 reaches the 5.
    EXPECT_EQ(*static_cast<int32_t*>(ints->ElementAddress(1, 4)), 5);

    struct Case
    {
        const char* what;
        std::function<void()> op;
        const qv::TypeInfo* throws;
    };
    // Conversion needs the exact element class: a long is refused for Int32[] although the value 1
    // would fit. For CopyTo, the list has 3 items and the array 5 slots, so index 2 leaves exactly
    // enough room and index 3 leaves one slot too few.
    const Case cases[] = {
        {"an int into String[]",
         [] {
             ListOf({O("x"), I(1)})->ToArray(&String::s_Type);
         },
         kInvalidCast},
        {"a string into Int32[]", [] { ListOf({O("x")})->ToArray(&qv::g_Int32Type); }, kInvalidCast},
        {"a long into Int32[]", [] { ListOf({qv::BoxOf(int64_t(1))})->ToArray(&qv::g_Int32Type); }, kInvalidCast},
        {"null array", [=] { strings->CopyTo(nullptr, 0); }, kArgNull},
        {"negative index", [=] { strings->CopyTo(qv::Array<Ref<Object>>::New(5), -1); }, kOutOfRange},
        {"too little room", [=] { strings->CopyTo(qv::Array<Ref<Object>>::New(5), 3); }, kArgument},
        {"exactly enough room", [=] { strings->CopyTo(qv::Array<Ref<Object>>::New(5), 2); }, kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownClass(c.op), c.throws) << c.what;
}

TEST(Hashtable, KeysAreObjectsComparedWithEquals)
{
    Ref<Hashtable> t = New<Hashtable>();
    t->Add(I(1), O("one"));
    t->Add(O("k"), I(2));
    // A null value is allowed, unlike a null key. get_Item then returns null for this key just as
    // for a missing one, so ContainsKey is needed to tell them apart.
    t->Add(New<Score>(7).get(), nullptr);
    t->Add(New<Score>(4).get(), O("four")); // same hash bucket as 7
    struct Case
    {
        Ref<Object> key;
        const char* value; // "null": present with a null value; nullptr: absent
    };
    // Score 1 has the same hash as the stored 7 and 4 but is absent, so the search must go past
    // both and reject them through Equals. An int64_t 1 does not match the Int32 key, and "K" does
    // not match "k".
    const Case cases[] = {
        {I(1), "one"},
        {O("k"), "2"},
        {New<Score>(7).get(), "null"},
        {New<Score>(4).get(), "four"},
        {qv::BoxOf(int64_t(1)), nullptr},
        {O("K"), nullptr},
        {New<Score>(1).get(), nullptr},
    };
    for (const Case& c : cases)
    {
        std::string what = c.key->ToString()->ToUtf8();
        Ref<Object> v = t->get_Item(c.key);
        EXPECT_EQ(t->ContainsKey(c.key), c.value != nullptr) << what;
        EXPECT_EQ(t->Contains(c.key), c.value != nullptr) << what;
        if (c.value == nullptr || std::string(c.value) == "null")
            EXPECT_TRUE(v.IsNull()) << what << ": a missing key reads null";
        else
            EXPECT_EQ(v->ToString()->ToUtf8(), c.value) << what;
    }
    // This is true because of the null stored under Score 7; null is a value that can be searched
    // for.
    EXPECT_TRUE(t->ContainsValue(nullptr));
    EXPECT_TRUE(t->ContainsValue(O("four")));
    EXPECT_FALSE(t->ContainsValue(O("five")));
    EXPECT_EQ(t->Count(), 4);
}

TEST(Hashtable, NullKeysDuplicatesAndEdits)
{
    struct Case
    {
        const char* what;
        // Two entries exist before each operation, so a count of 2 afterwards means that nothing
        // was added or removed.
        std::function<void(Ref<Hashtable>)> op; // applied to {1: "one", "k": null}
        const qv::TypeInfo* throws;
        int32_t count;
    };
    // Add refuses a key equal to one already present, while set_Item replaces the value and keeps
    // the count. Removing an absent key is no error, but a null key is refused by reads and edits
    // alike.
    const Case cases[] = {
        {"Add null key", [](Ref<Hashtable> t) { t->Add(nullptr, I(1)); }, kArgNull, 2},
        {"get null key", [](Ref<Hashtable> t) { t->get_Item(nullptr); }, kArgNull, 2},
        {"set null key", [](Ref<Hashtable> t) { t->set_Item(nullptr, I(1)); }, kArgNull, 2},
        {"Remove null key", [](Ref<Hashtable> t) { t->Remove(nullptr); }, kArgNull, 2},
        {"ContainsKey null", [](Ref<Hashtable> t) { t->ContainsKey(nullptr); }, kArgNull, 2},
        {"Add an equal key", [](Ref<Hashtable> t) { t->Add(I(1), nullptr); }, kArgument, 2},
        {"set an equal key replaces", [](Ref<Hashtable> t) { t->set_Item(I(1), O("uno")); }, kNone, 2},
        {"set a new key adds", [](Ref<Hashtable> t) { t->set_Item(I(2), nullptr); }, kNone, 3},
        {"Remove", [](Ref<Hashtable> t) { t->Remove(O("k")); }, kNone, 1},
        {"Remove an absent key", [](Ref<Hashtable> t) { t->Remove(O("x")); }, kNone, 2},
        {"Clear", [](Ref<Hashtable> t) { t->Clear(); }, kNone, 0},
    };
    for (const Case& c : cases)
    {
        Ref<Hashtable> t = New<Hashtable>();
        t->Add(I(1), O("one"));
        t->Add(O("k"), nullptr);
        EXPECT_EQ(ThrownClass([&] { c.op(t); }), c.throws) << c.what;
        EXPECT_EQ(t->Count(), c.count) << c.what;
    }
    Ref<Hashtable> t = New<Hashtable>();
    t->Add(O("key"), nullptr);
    // The message quotes the stored key first and then the new one. They are separate string
    // objects with equal text, so the clash is found by value.
    Ref<System::Exception> e = qv::Catch([&] { t->Add(O("key"), nullptr); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_EQ(e->get_Message()->ToUtf8(),
              "Item has already been added. Key in dictionary: 'key'  Key being added: 'key'");
    EXPECT_EQ(ThrownClass([] { New<Hashtable>(-1); }), kOutOfRange);
}

TEST(Hashtable, EnumerationYieldsDictionaryEntriesAndChecksTheVersion)
{
    Ref<Hashtable> t = New<Hashtable>();
    for (int32_t i = 0; i < 5; ++i)
        t->Add(I(i), O(std::to_string(i * 10).c_str()));
    int32_t seen = 0;
    for (DictionaryEntry e : t)
    {
        // The order of entries is not fixed, so each value is checked against its own key: key 3
        // must come with "30". The count after the loop shows that no entry was left out.
        EXPECT_EQ(e.get_Value()->ToString()->ToUtf8(), std::to_string(qv::Unbox<int32_t>(e.get_Key()) * 10));
        seen++;
    }
    EXPECT_EQ(seen, 5);

    Ref<IDictionaryEnumerator> d = t->GetDictionaryEnumerator();
    // Key, Value and Current follow the same rule as in a list enumerator: they throw before the
    // first MoveNext and after the last.
    EXPECT_EQ(ThrownClass([&] { d->get_Current(); }), kInvalidOp) << "before the first MoveNext";
    EXPECT_EQ(ThrownClass([&] { d->get_Key(); }), kInvalidOp);
    ASSERT_TRUE(d->MoveNext());
    // Current is a boxed DictionaryEntry. Comparing raw pointers shows that it holds the very same
    // key object as get_Key, and likewise for the value reached through get_Entry.
    DictionaryEntry boxed = qv::Unbox<DictionaryEntry>(d->get_Current());
    EXPECT_EQ(boxed.get_Key().get(), d->get_Key().get());
    EXPECT_EQ(d->get_Entry().get_Value().get(), d->get_Value().get());
    // The empty loop runs the enumerator past its last entry for the check that follows.
    while (d->MoveNext())
    {
    }
    EXPECT_EQ(ThrownClass([&] { d->get_Value(); }), kInvalidOp) << "after the last";
    // The general GetEnumerator also hands out a dictionary enumerator, so callers may cast it to
    // get at keys and values.
    EXPECT_TRUE(qv::Is<IDictionaryEnumerator>(t->GetEnumerator()));

    struct Case
    {
        const char* what;
        std::function<void(Ref<Hashtable>)> change;
        bool throws;
    };
    // Replacing the value of a present key counts as a modification although the number of entries
    // stays the same.
    const Case cases[] = {
        {"Add", [](Ref<Hashtable> x) { x->Add(I(99), nullptr); }, true},
        {"set_Item of a present key", [](Ref<Hashtable> x) { x->set_Item(I(1), nullptr); }, true},
        {"Remove", [](Ref<Hashtable> x) { x->Remove(I(2)); }, true},
        {"Clear", [](Ref<Hashtable> x) { x->Clear(); }, true},
        {"Remove of an absent key", [](Ref<Hashtable> x) { x->Remove(I(42)); }, false},
        {"a read", [](Ref<Hashtable> x) { x->get_Item(I(1)); }, false},
    };
    for (const Case& c : cases)
    {
        // Keys and Values have no contents of their own to change, so their enumerators must
        // notice edits made to the table behind them.
        for (int view = 0; view < 3; ++view) // the table, its Keys, its Values
        {
            Ref<Hashtable> x = New<Hashtable>();
            for (int32_t i = 0; i < 4; ++i)
                x->Add(I(i), I(i));
            Ref<IEnumerator> e = view == 0   ? x->GetEnumerator()
                                 : view == 1 ? x->get_Keys()->GetEnumerator()
                                             : x->get_Values()->GetEnumerator();
            // The first MoveNext comes before the edit so that the enumerator is already under way
            // when the table changes.
            ASSERT_TRUE(e->MoveNext());
            c.change(x);
            EXPECT_EQ(ThrownClass([&] { e->MoveNext(); }), c.throws ? kInvalidOp : kNone) << c.what << " view " << view;
        }
    }
}

TEST(Hashtable, KeysAndValuesAreLiveCollections)
{
    Ref<Hashtable> t = New<Hashtable>();
    // The view is taken while the table is still empty, so the count of 2 below can come only from
    // reading the table itself. Asking again returns the same view object.
    Ref<Hashtable::KeyCollection> keys = t->get_Keys();
    EXPECT_EQ(keys.get(), t->get_Keys().get());
    t->Add(O("a"), I(1));
    t->Add(O("b"), I(2));
    EXPECT_EQ(keys->Count(), 2) << "the view follows the table";
    Ref<ArrayList> copied = ArrayList::FromCollection(t->get_Values());
    // Table order is not fixed, so the copied values and keys are sorted before their text is
    // compared.
    copied->Sort();
    EXPECT_EQ(Text(copied), "1,2");
    Ref<ArrayList> names = New<ArrayList>();
    names->AddRange(keys);
    names->Sort();
    EXPECT_EQ(Text(names), "a,b");

    // Three slots with a start of 1 leave exactly enough room for two entries, in slots 1 and 2,
    // and slot 0 must stay null.
    Ref<qv::Array<Ref<Object>>> objects = qv::Array<Ref<Object>>::New(3);
    t->CopyTo(objects, 1);
    EXPECT_TRUE(objects->Data()[0].IsNull());
    // An Object[] receives each entry as a box. Either entry may come first, so its value is
    // compared with what the table returns for its key.
    DictionaryEntry first = qv::Unbox<DictionaryEntry>(objects->Data()[1]);
    EXPECT_EQ(qv::Unbox<int32_t>(t->get_Item(first.get_Key())), qv::Unbox<int32_t>(first.get_Value()));
    // A DictionaryEntry[] holds the entries directly, without boxes, so an element is reached by
    // its address and size. Looking at index 1 shows that the second entry was written too.
    Ref<System::Array> entries = System::Array::CreateInstance(&DictionaryEntry::s_Type, 2);
    t->CopyTo(entries, 0);
    EXPECT_FALSE(static_cast<DictionaryEntry*>(entries->ElementAddress(1, sizeof(DictionaryEntry)))->_key.IsNull());
    // From slot 2 there is room for one entry, but the table has two.
    EXPECT_EQ(ThrownClass([&] { t->CopyTo(objects, 2); }), kArgument);
    EXPECT_EQ(ThrownClass([&] { keys->CopyTo(qv::Array<Ref<Object>>::New(2), -1); }), kOutOfRange);
    EXPECT_EQ(ThrownClass([&] { t->CopyTo(nullptr, 0); }), kArgNull);

    for (const qv::TypeInfo* type : {&ArrayList::s_Type, &Hashtable::s_Type, &DictionaryEntry::s_Type,
                                     &Hashtable::KeyCollection::s_Type, &Hashtable::ValueCollection::s_Type})
    {
        // Receives the description of what ValidateFields found, so that a failure prints it
        // together with the type being checked.
        std::string problems;
        EXPECT_TRUE(qv::ValidateFields(type, &problems)) << problems;
    }
    EXPECT_TRUE(ArrayList::s_Type.IsSubclassOf(&IEnumerable::s_Type));
    EXPECT_EQ(qv::FullNameOf(&Hashtable::KeyCollection::s_Type), "System.Collections.Hashtable+KeyCollection");
}

TEST(NonGenericCollections, ContentsSurviveCollections)
{
    // Must be divisible by both 3 and 5, because the expected number of entries at the end uses
    // exact divisions by them.
    constexpr int32_t kCount = 150;
    Ref<ArrayList> list = New<ArrayList>();
    Ref<Hashtable> table = New<Hashtable>();
    for (int32_t i = 0; i < kCount; ++i)
    {
        Ref<String> name = String::FromUtf8("item-" + std::to_string(i));
        // The list and the table share the same string object. Once the table drops a name, the
        // list is still expected to keep it alive.
        list->Add(name);
        table->Add(name, qv::BoxOf(i));
        // These keys are boxed int64_t values, so the table mixes two key classes and also has to
        // keep Score objects alive as values.
        if (i % 3 == 0)
            table->Add(qv::BoxOf(int64_t(i)), New<Score>(i).get());
    }
    for (int32_t i = 0; i < kCount; i += 5)
        table->Remove(String::FromUtf8("item-" + std::to_string(i))); // frees entries for reuse
    // After each collection, 200 throwaway strings are allocated to take up freed memory. An item
    // freed by mistake would then probably be overwritten and fail the checks below, instead of
    // seeming intact. The second round also collects the first round's filler.
    for (int round = 0; round < 2; ++round)
    {
        qv::Heap::Collect();
        for (int32_t i = 0; i < 200; ++i)
            String::FromUtf8("filler that reuses collected memory");
    }
    for (int32_t i = 0; i < kCount; ++i)
    {
        std::string name = "item-" + std::to_string(i);
        ASSERT_EQ(list->get_Item(i)->ToString()->ToUtf8(), name);
        // The key is a newly made string, so the entry must be found by hash and text, both of
        // which have to be intact after the collections.
        Ref<Object> v = table->get_Item(String::FromUtf8(name));
        // Multiples of 5 were removed above and must read as null; the list still has their names.
        if (i % 5 == 0)
            ASSERT_TRUE(v.IsNull()) << name;
        else
            ASSERT_EQ(qv::Unbox<int32_t>(v), i) << name;
        if (i % 3 == 0)
        {
            ASSERT_EQ(qv::Cast<Score>(table->get_Item(qv::BoxOf(int64_t(i))))->points, i);
        }
    }
    int32_t entries = 0;
    // Enumeration has to pass over entries freed by Remove, and a null key would reveal one that
    // was not skipped.
    for (DictionaryEntry e : table)
    {
        ASSERT_FALSE(e.get_Key().IsNull());
        entries++;
    }
    EXPECT_EQ(entries, table->Count());
    // With 150 names, 30 are removed and 50 numeric keys are added, which leaves 170.
    EXPECT_EQ(entries, kCount - kCount / 5 + kCount / 3);
}
} // namespace
