/*
 * Checks how range-based for loops drive enumerators, first with a small logging enumerator and
 * then with List and Dictionary. The logging pair yields 1 to n and appends a letter to one static
 * string per MoveNext or Dispose call, so a test clears that string before each loop whose calls
 * it compares. The List and Dictionary tests pin down visiting order, then change the collection
 * inside a loop body and expect the enumeration to throw. The last test runs the collector during
 * enumeration while the dictionary is held through its key and value views.
 */
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace System::Collections::Generic;
using qv::New;
using qv::Ref;
using System::String;

namespace
{
using namespace classlib_test;

// An enumerable whose enumerator records MoveNext and Dispose calls: shows foreach's shape.
class CountingEnumerator final : public System::Object, public IEnumerator<int32_t>
{
  public:
    using Self = CountingEnumerator;
    using Super = System::Object;
    // Declared here and defined after the class, because the initializer takes sizeof of the
    // complete type.
    static qv::TypeInfo s_Type;
    explicit CountingEnumerator(int32_t n) : m_N(n), m_I(0) {}
    // The post-increment compares the old index and leaves the new one for Current. With n = 2 the
    // calls compare 0, 1 and 2 against 2, so Current reads 1, then 2, and the third call returns
    // false.
    bool MoveNext() override
    {
        s_Log += "M";
        return m_I++ < m_N;
    }
    int32_t Current() override { return m_I; }
    Ref<System::Object> get_Current() override { return qv::BoxOf(m_I); }
    void Reset() override { m_I = 0; }
    void Dispose() override { s_Log += "D"; }
    // Shared by all instances, since the loop creates its enumerator internally and the test has
    // no handle on it. The log therefore outlives the enumerator and can show its Dispose.
    static inline std::string s_Log;

  private:
    int32_t m_N;
    int32_t m_I;
};

qv::TypeInfo CountingEnumerator::s_Type{"CountingEnumerator",
                                        "Tests",
                                        &System::Object::s_Type,
                                        uint32_t(sizeof(CountingEnumerator)),
                                        qv::kTypeRuntimeLayout,
                                        qv::kTypeAttrSealed,
                                        qv::kElemClass,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};

class Counting final : public System::Object, public IEnumerable<int32_t>
{
  public:
    using Self = Counting;
    using Super = System::Object;
    static qv::TypeInfo s_Type;
    explicit Counting(int32_t n) : m_N(n) {}
    // Each call makes a new enumerator starting at index 0, which lets one Counting object serve
    // several loops in the same test.
    Ref<IEnumerator<int32_t>> GetEnumerator() override { return New<CountingEnumerator>(m_N).get(); }

  private:
    int32_t m_N;
};

qv::TypeInfo Counting::s_Type{"Counting",
                              "Tests",
                              &System::Object::s_Type,
                              uint32_t(sizeof(Counting)),
                              qv::kTypeRuntimeLayout,
                              qv::kTypeAttrSealed,
                              qv::kElemClass,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

// Returns from inside the loop on the first match, so the enumerator has to be disposed on the way
// out of the function. Gives -1 when no item exceeds the limit.
int32_t FirstAbove(Ref<IEnumerable<int32_t>> items, int32_t limit)
{
    for (int32_t v : items)
        if (v > limit)
            return v;
    return -1;
}

TEST(ForEach, BreakReturnAndExceptionDisposeTheEnumerator)
{
    Ref<Counting> c = New<Counting>(5);
    CountingEnumerator::s_Log.clear();
    int32_t sum = 0;
    // The conversion to the interface makes the loop go through IEnumerable and its virtual calls
    // rather than the concrete class. The values are 1 + 2 + 3 + 4 + 5 = 15.
    for (int32_t v : Ref<IEnumerable<int32_t>>(c))
        sum += v;
    EXPECT_EQ(sum, 15);
    EXPECT_EQ(CountingEnumerator::s_Log, "MMMMMMD") << "MoveNext before every body, one more at the end, Dispose";

    CountingEnumerator::s_Log.clear();
    for (int32_t v : Ref<IEnumerable<int32_t>>(c))
        if (v == 2)
            break;
    EXPECT_EQ(CountingEnumerator::s_Log, "MMD") << "break disposes without another MoveNext";

    CountingEnumerator::s_Log.clear();
    // Values 1, 2 and 3 fail the test and 4 passes, so four MoveNext calls precede the Dispose.
    EXPECT_EQ(FirstAbove(c, 3), 4);
    EXPECT_EQ(CountingEnumerator::s_Log, "MMMMD") << "return from inside the loop disposes";

    CountingEnumerator::s_Log.clear();
    // The throw happens in the third body, after three MoveNext calls. ThrownClass gives back the
    // type of the exception, which is compared by the address of its type record.
    EXPECT_EQ(ThrownClass(
                  [&]
                  {
                      for (int32_t v : Ref<IEnumerable<int32_t>>(c))
                          if (v == 3)
                              qv::ThrowInvalidOperation("stop");
                  }),
              &System::InvalidOperationException::s_Type);
    EXPECT_EQ(CountingEnumerator::s_Log, "MMMD") << "an exception leaving the loop disposes";

    // Looping over a null reference must raise a managed NullReferenceException rather than run
    // zero times.
    Ref<IEnumerable<int32_t>> none = nullptr;
    EXPECT_EQ(ThrownClass(
                  [&]
                  {
                      for (int32_t v : none)
                          (void)v;
                  }),
              &System::NullReferenceException::s_Type);
}

TEST(ForEach, ListsEnumerateInOrderAndRefuseChanges)
{
    Ref<List<Ref<String>>> l = New<List<Ref<String>>>();
    for (const char* s : {"a", "b", "c"})
        l->Add(S(s));
    std::string seen;
    for (Ref<String> s : l)
        seen += s->ToUtf8();
    EXPECT_EQ(seen, "abc");
    // Through the interface: a List is an IEnumerable<T> and keeps its field layout.
    Ref<IEnumerable<Ref<String>>> asEnumerable = l;
    seen.clear();
    for (Ref<String> s : asEnumerable)
        seen += s->ToUtf8();
    EXPECT_EQ(seen, "abc");
    EXPECT_TRUE(qv::Is<IEnumerable<Ref<String>>>(Ref<System::Object>(l)));
    // Fixes the distance from the start of the object to _items at 16 bytes, so implementing the
    // interface must not shift the fields.
    EXPECT_EQ(reinterpret_cast<char*>(&l->_items) - reinterpret_cast<char*>(l.get()), 16);
    std::string problems;
    EXPECT_TRUE(qv::ValidateFields(&List<Ref<String>>::s_Type, &problems)) << problems;

    // Each change runs in the first loop body, and the following MoveNext must then throw. The set
    // case leaves the count alone and the sort case finds the items already in order, so neither a
    // count check nor a content check would be enough to detect them.
    for (const char* change : {"add", "remove", "set", "clear", "sort"})
    {
        EXPECT_EQ(ThrownClass(
                      [&]
                      {
                          for (Ref<String> s : l)
                          {
                              (void)s;
                              std::string c = change;
                              if (c == "add")
                                  l->Add(S("d"));
                              else if (c == "remove")
                                  l->RemoveAt(l->Count() - 1);
                              else if (c == "set")
                                  l->set_Item(0, S("z"));
                              else if (c == "clear")
                                  l->Clear();
                              else
                                  l->Sort();
                          }
                      }),
                  &System::InvalidOperationException::s_Type)
            << change;
        // The change has already taken effect when the exception arrives, so the list is rebuilt
        // as a, b, c to give the next case the same start.
        l->Clear();
        for (const char* s : {"a", "b", "c"})
            l->Add(S(s));
    }
    // Changing the list after the last MoveNext returned false is not seen.
    Ref<IEnumerator<Ref<String>>> e = l->GetEnumerator();
    while (e->MoveNext())
    {
    }
    EXPECT_TRUE(e->Current().IsNull()) << "typed Current after the end is the default value";
    // The untyped get_Current throws once the enumerator is past the end, unlike the typed Current
    // checked just above.
    EXPECT_EQ(ThrownClass([&] { e->get_Current(); }), &System::InvalidOperationException::s_Type);
    Ref<IEnumerator<Ref<String>>> fresh = l->GetEnumerator();
    EXPECT_EQ(ThrownClass([&] { fresh->get_Current(); }), &System::InvalidOperationException::s_Type)
        << "non-generic Current before MoveNext";
}

TEST(Dictionary, EnumeratorKeysValuesAndPairsFollowEntryOrder)
{
    Ref<Dictionary<Ref<String>, int32_t>> d = New<Dictionary<Ref<String>, int32_t>>();
    for (int32_t i = 0; i < 6; ++i)
        d->Add(S("k" + std::to_string(i)), i * 10);
    // Removal order matters: k1 frees slot 1, then k4 frees slot 4, and freed slots are reused
    // last in, first out. Enumeration follows slots rather than insertion time, so y appears
    // second and x fifth.
    d->Remove(S("k1"));
    d->Remove(S("k4"));
    d->Add(S("x"), 99); // takes the slot freed last (k4's)
    d->Add(S("y"), 98); // then k1's
    // Collecting before the first enumeration checks that the string keys, including those put in
    // reused slots, are still reachable through the dictionary.
    qv::Heap::Collect();
    std::string pairs;
    for (KeyValuePair<Ref<String>, int32_t> kv : d)
        pairs += kv.get_Key()->ToUtf8() + "=" + std::to_string(kv.get_Value()) + " ";
    EXPECT_EQ(pairs, "k0=0 y=98 k2=20 k3=30 x=99 k5=50 ");
    std::string keys;
    for (Ref<String> k : d->get_Keys())
        keys += k->ToUtf8();
    EXPECT_EQ(keys, "k0yk2k3xk5");
    int32_t sum = 0;
    for (int32_t v : d->get_Values())
        sum += v;
    EXPECT_EQ(sum, 0 + 98 + 20 + 30 + 99 + 50);
    EXPECT_EQ(d->get_Keys().get(), d->get_Keys().get()) << "one view object per dictionary";
    EXPECT_EQ(d->get_Values()->Count(), 6);

    // Seven elements hold the six keys from index 1 through 6. Starting at index 2 leaves five
    // places for six keys, so that copy is refused.
    Ref<qv::Array<Ref<String>>> arr = qv::Array<Ref<String>>::New(7);
    d->get_Keys()->CopyTo(arr, 1);
    EXPECT_EQ(arr->Data()[1]->ToUtf8(), "k0");
    EXPECT_EQ(arr->Data()[6]->ToUtf8(), "k5");
    EXPECT_EQ(ThrownClass([&] { d->get_Keys()->CopyTo(arr, 2); }), &System::ArgumentException::s_Type);

    // The pair's managed text and the boxed enumerator.
    Ref<IEnumerator<KeyValuePair<Ref<String>, int32_t>>> e = d->GetEnumerator();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->Current().ToString()->ToUtf8(), "[k0, 0]");
    Ref<System::Object> boxed = e->get_Current();
    EXPECT_EQ(boxed->GetClass(), (&KeyValuePair<Ref<String>, int32_t>::s_Type));

    // Each kind of change invalidates enumerators over the dictionary and its views.
    const char* changes[] = {"add", "remove", "set", "clear"};
    for (const char* change : changes)
        for (int view = 0; view < 3; ++view)
        {
            // k0 and k2 exist in both the initial contents and the rebuilt ones, so remove really
            // removes and set overwrites an existing key instead of adding one.
            auto mutate = [&]
            {
                std::string c = change;
                if (c == "add")
                    d->Add(S("new"), 1);
                else if (c == "remove")
                    d->Remove(S("k0"));
                else if (c == "set")
                    d->set_Item(S("k2"), 7);
                else
                    d->Clear();
            };
            // The views must notice changes made directly on the dictionary. The mutation runs
            // after the first element is delivered, and the second MoveNext is expected to throw.
            const qv::TypeInfo* thrown = ThrownClass(
                [&]
                {
                    if (view == 0)
                        for (auto kv : d)
                            (void)kv, mutate();
                    else if (view == 1)
                        for (auto k : d->get_Keys())
                            (void)k, mutate();
                    else
                        for (auto v : d->get_Values())
                            (void)v, mutate();
                });
            EXPECT_EQ(thrown, &System::InvalidOperationException::s_Type) << change << " view " << view;
            // Restores k0, k1 and k2 after each combination, because the previous one left the
            // dictionary changed or empty.
            d->Clear();
            for (int32_t i = 0; i < 3; ++i)
                d->Add(S("k" + std::to_string(i)), i);
        }
    // Reading during enumeration is fine.
    int32_t n = 0;
    // A lookup must not count as a change, so the loop reaches all three entries.
    for (auto kv : d)
        n += d->ContainsKey(kv.key) ? 1 : 0;
    EXPECT_EQ(n, 3);
}

TEST(Dictionary, ContentsSurviveCollectionsWhileEnumerated)
{
    Ref<Dictionary<int32_t, Ref<List<Ref<String>>>>> d = New<Dictionary<int32_t, Ref<List<Ref<String>>>>>();
    for (int32_t i = 0; i < 40; ++i)
    {
        Ref<List<Ref<String>>> l = New<List<Ref<String>>>();
        // List i gets i % 5 + 1 strings; i = 7 gives v7_0, v7_1 and v7_2.
        for (int32_t j = 0; j <= i % 5; ++j)
            l->Add(S("v" + std::to_string(i) + "_" + std::to_string(j)));
        d->Add(i, l);
    }
    Ref<Dictionary<int32_t, Ref<List<Ref<String>>>>::KeyCollection> keys = d->get_Keys();
    Ref<Dictionary<int32_t, Ref<List<Ref<String>>>>::ValueCollection> values = d->get_Values();
    d = nullptr; // reachable only through the views now
    qv::Heap::Collect();
    int32_t count = 0;
    for (Ref<List<Ref<String>>> l : values)
        for (Ref<String> s : l)
        {
            // Collects while both the outer and inner enumerators are in progress, so they must
            // keep the collections they walk alive, along with the string in hand.
            qv::Heap::Collect();
            EXPECT_EQ(s->ToUtf8().substr(0, 1), "v");
            count++;
        }
    // Forty lists divide into eight of each length from 1 to 5, giving 8 * 15 = 120 strings.
    EXPECT_EQ(count, 8 * (1 + 2 + 3 + 4 + 5));
    EXPECT_EQ(keys->Count(), 40);
}
} // namespace
