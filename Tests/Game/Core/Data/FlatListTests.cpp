// The flat list: growth and reuse of its array, the slots it leaves behind, the sort and the live
// enumeration, over a value element and a reference element.
#include "Game/Core/Data/FlatList.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Tests/Game/GameTestWorld.h"

#include <vector>

namespace
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using Vec3List = Game::FlatList<Vector3>;

// Checks the list through its two fields: `storage`, an array usually longer than needed, and
// `used`, the number of live elements at its front. Most tests compare both the live part and what
// an operation leaves in the slots behind it, since Get and Set can reach those too. Growth,
// trimming, editing, access, sorting and enumeration are taken in turn, mostly over vectors told
// apart by x; strings stand in for elements that can be null.
class FlatListTest : public GameTest::GameFixture
{
  protected:
    static Vector3 V(float x) { return Vector3{x, 0, 0}; }
    // Reads the array directly and not through Get or the enumerator, so a fault there cannot hide
    // in the check. With `used` at 0 the array is not touched, so it may be null.
    static std::vector<float> Xs(const qv::Ref<Vec3List>& list)
    {
        std::vector<float> xs;
        for (int32_t i = 0; i < list->used; ++i)
            xs.push_back(list->storage->Data()[i].x);
        return xs;
    }
    // Gives an empty name when nothing was raised, so a missing exception shows up as a failed
    // comparison.
    static std::string ExceptionOf(const std::function<void()>& f)
    {
        qv::Ref<System::Exception> e = qv::Catch(f);
        return e.IsNull() ? "" : e->GetClass()->name;
    }
};

int32_t ByX(Vector2 a, Vector2 b)
{
    return static_cast<int32_t>(a.x - b.x);
}
int32_t ByX3(Vector3 a, Vector3 b)
{
    return static_cast<int32_t>(a.x - b.x);
}

// No array exists until the first Add, which makes 32 slots. The 33rd element doubles that to 64.
TEST_F(FlatListTest, GrowsByDoublingAndKeepsItsArray)
{
    auto list = qv::New<Vec3List>();
    EXPECT_TRUE(list->storage.IsNull());
    list->Add(V(0));
    ASSERT_FALSE(list->storage.IsNull());
    EXPECT_EQ(list->storage->Length(), 32);
    for (int i = 1; i < 32; ++i)
        list->Add(V(float(i)));
    auto first = list->storage;
    list->Add(V(32));
    EXPECT_EQ(list->storage->Length(), 64);
    EXPECT_EQ(list->used, 33);
    // Slot 31 shows that the old elements were copied over, slot 32 that the new one was added
    // behind them.
    EXPECT_EQ(list->storage->Data()[31].x, 31);
    EXPECT_EQ(list->storage->Data()[32].x, 32);

    // Clear keeps the array: the next Add writes slot 0 of it.
    auto grown = list->storage;
    list->Clear();
    list->Add(V(7));
    EXPECT_EQ(list->storage.get(), grown.get());
    EXPECT_EQ(list->storage->Data()[0].x, 7);
    EXPECT_EQ(list->storage->Data()[1].x, 1); // left in place
    (void)first;
}

// An empty list hands out null and makes no array. Otherwise the list moves to an array of exactly
// `used` slots and hands out that same array, so the caller shares it with the list until the next
// growth.
TEST_F(FlatListTest, TrimmedStorageHandsOutTheFittedArray)
{
    auto empty = qv::New<Vec3List>();
    EXPECT_TRUE(empty->TrimmedStorage().IsNull());
    EXPECT_TRUE(empty->storage.IsNull());
    auto list = qv::New<Vec3List>();
    for (float x : {1.f, 2.f, 3.f})
        list->Add(V(x));
    auto old = list->storage;
    qv::Ref<qv::Array<Vector3>> trimmed = list->TrimmedStorage();
    ASSERT_FALSE(trimmed.IsNull());
    EXPECT_EQ(trimmed->Length(), 3);
    EXPECT_NE(trimmed.get(), old.get());
    EXPECT_EQ(trimmed.get(), list->storage.get());
    EXPECT_EQ(Xs(list), (std::vector<float>{1, 2, 3}));
    // Already fitted: the same array again; Add grows from a full 3-slot array to 32.
    EXPECT_EQ(list->TrimmedStorage().get(), trimmed.get());
    // Doubling 3 would give 6, so 32 acts as the smallest size when growing.
    list->Add(V(4));
    EXPECT_EQ(list->storage->Length(), 32);
    // `used` is 0 although the 32 slots are still there, so the count and not the array decides
    // that null is returned.
    list->Clear();
    EXPECT_TRUE(list->TrimmedStorage().IsNull());
}

// Inserts outside the live range are clamped to its ends, while removals outside it do nothing.
TEST_F(FlatListTest, InsertRemoveAndPopByIndex)
{
    struct Case
    {
        const char* name;
        std::function<void(Vec3List&)> act;
        std::vector<float> live;
        // Tells removal from Pop. RemoveAt(0) on 1, 2, 3 shifts to 2, 3, 3 and sets `used` to 2,
        // so slot 2 keeps the old 3. Pop writes a default value there, hence 0.
        float slotPastEnd; // the slot at `used` afterwards
    } cases[] = {
        {"insert in the middle", [](Vec3List& l) { l.Insert(1, V(9)); }, {1, 9, 2, 3}, 0},
        {"insert at used appends", [](Vec3List& l) { l.Insert(3, V(9)); }, {1, 2, 3, 9}, 0},
        {"insert far past appends", [](Vec3List& l) { l.Insert(100, V(9)); }, {1, 2, 3, 9}, 0},
        {"insert below 0 goes first", [](Vec3List& l) { l.Insert(-5, V(9)); }, {9, 1, 2, 3}, 0},
        {"remove at 0", [](Vec3List& l) { l.RemoveAt(0); }, {2, 3}, 3},
        {"remove at used does nothing", [](Vec3List& l) { l.RemoveAt(3); }, {1, 2, 3}, 0},
        {"remove below 0 does nothing", [](Vec3List& l) { l.RemoveAt(-1); }, {1, 2, 3}, 0},
        {"remove by value", [](Vec3List& l) { EXPECT_TRUE(l.Remove(V(2))); }, {1, 3}, 3},
        {"remove a missing value", [](Vec3List& l) { EXPECT_FALSE(l.Remove(V(5))); }, {1, 2, 3}, 0},
        {"pop resets its slot", [](Vec3List& l) { EXPECT_EQ(l.Pop().x, 3); }, {1, 2}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto list = qv::New<Vec3List>();
        for (float x : {1.f, 2.f, 3.f})
            list->Add(V(x));
        c.act(*list);
        EXPECT_EQ(Xs(list), c.live);
        EXPECT_EQ(list->storage->Data()[list->used].x, c.slotPastEnd);
    }

    // Into a full list, Insert grows first.
    auto full = qv::New<Vec3List>();
    for (int i = 0; i < 32; ++i)
        full->Add(V(float(i)));
    // All 32 elements move up by one, so the last of them, 31, ends in slot 32.
    full->Insert(0, V(-1));
    EXPECT_EQ(full->storage->Length(), 64);
    EXPECT_EQ(full->used, 33);
    EXPECT_EQ(full->storage->Data()[0].x, -1);
    EXPECT_EQ(full->storage->Data()[32].x, 31);

    auto empty = qv::New<Vec3List>();
    // Pop on an empty list returns a default element instead of raising, and still makes no array.
    EXPECT_EQ(empty->Pop().x, 0);
    EXPECT_TRUE(empty->storage.IsNull());
    EXPECT_FALSE(empty->Remove(V(0)));
    empty->RemoveAt(0);
    EXPECT_FALSE(empty->Contains(V(0)));
}

// Get and Set check the index against the array and not against `used`. After one Add, indexes 0
// to 31 are valid although one element is live.
TEST_F(FlatListTest, AccessIsByArrayLengthNotByCount)
{
    auto list = qv::New<Vec3List>();
    // Without an array the failure is a null reference, not an index out of range.
    EXPECT_EQ(ExceptionOf([&] { list->Get(0); }), "NullReferenceException");
    list->Add(V(1));
    list->Set(31, V(5)); // past `used`, within the array
    EXPECT_EQ(list->Get(31).x, 5);
    // Writing past the live part does not make the list longer.
    EXPECT_EQ(list->used, 1);
    EXPECT_EQ(ExceptionOf([&] { list->Get(32); }), "IndexOutOfRangeException");
    EXPECT_EQ(ExceptionOf([&] { list->Set(-1, V(0)); }), "IndexOutOfRangeException");
    // Contains sees live elements only.
    EXPECT_TRUE(list->Contains(V(1)));
    EXPECT_FALSE(list->Contains(V(5)));
}

// The null sits between the two texts, so a search for the first ends before it and a search for
// the second has to pass it.
TEST_F(FlatListTest, ReferenceElementsCompareByTheirOwnEquality)
{
    auto list = qv::New<Game::FlatList<qv::Ref<System::String>>>();
    list->Add(Text("a"));
    list->Add(nullptr);
    list->Add(Text("b"));
    EXPECT_TRUE(list->Contains(Text("a"))); // equal text, another object
    // An absent element before the match fails Contains; Remove treats it as equal to null only.
    EXPECT_EQ(ExceptionOf([&] { list->Contains(Text("b")); }), "NullReferenceException");
    // Taking the null out moves the second text into slot 1, and the search that raised before now
    // succeeds.
    EXPECT_TRUE(list->Remove(nullptr));
    EXPECT_EQ(list->used, 2);
    EXPECT_TRUE(list->Contains(Text("b")));
    EXPECT_TRUE(list->Pop()->Equals(Text("b")));
    // Pop clears the slot, so the array no longer holds on to the removed object.
    EXPECT_TRUE(list->storage->Data()[1].IsNull());
}

// The keys 1 and 3 occur twice. Their y values must stay in rising order, 1 before 3 and 0 before
// 4, which an unstable sort might swap.
TEST_F(FlatListTest, SortIsStable)
{
    auto list = qv::New<Game::FlatList<Vector2>>();
    // x the key, y the order of adding.
    for (Vector2 v : {Vector2{3, 0}, Vector2{1, 1}, Vector2{2, 2}, Vector2{1, 3}, Vector2{3, 4}})
        list->Add(v);
    list->Sort(qv::MakeDelegate<System::Comparison<Vector2>, &ByX>());
    std::vector<std::pair<float, float>> got;
    for (int32_t i = 0; i < list->used; ++i)
        got.emplace_back(list->storage->Data()[i].x, list->storage->Data()[i].y);
    EXPECT_EQ(got, (std::vector<std::pair<float, float>>{{1, 1}, {1, 3}, {2, 2}, {3, 0}, {3, 4}}));
    // One element: no comparison, so none is needed.
    auto one = qv::New<Game::FlatList<Vector2>>();
    one->Add(Vector2{1, 1});
    one->Sort(nullptr);
    auto three = qv::New<Vec3List>();
    for (float x : {3.f, 1.f, 2.f})
        three->Add(V(x));
    three->Sort(qv::MakeDelegate<System::Comparison<Vector3>, &ByX3>());
    EXPECT_EQ(Xs(three), (std::vector<float>{1, 2, 3}));
}

// The enumerator looks at the list again on each step, so changes made during a loop take effect
// at once.
TEST_F(FlatListTest, EnumerationIsLiveAndCannotReset)
{
    auto list = qv::New<Vec3List>();
    // Made while the list has no array; MoveNext must answer false and not fail on the null.
    auto none = list->GetEnumerator();
    EXPECT_FALSE(none->MoveNext());
    list->Add(V(1));
    list->Add(V(2));
    auto e = list->GetEnumerator();
    std::vector<float> seen;
    while (e->MoveNext())
    {
        seen.push_back(e->Current().x);
        if (seen.size() == 1)
            list->Add(V(3)); // no modification check: yielded too
    }
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(ExceptionOf([&] { e->Reset(); }), "NotSupportedException");
    // Released while running: the enumeration ends.
    auto f = list->GetEnumerator();
    // Has to stand on an element first, so that the false after Release is the result of the
    // release and not of an empty list.
    ASSERT_TRUE(f->MoveNext());
    list->Release();
    EXPECT_FALSE(f->MoveNext());
    // Disposed: it ends.
    list->Add(V(1));
    // The list holds an element again and this enumerator has not moved yet, so it is Dispose that
    // makes MoveNext answer false.
    auto g = list->GetEnumerator();
    g->Dispose();
    EXPECT_FALSE(g->MoveNext());
}
} // namespace
