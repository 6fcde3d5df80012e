/*
 * Checks an array that either owns its storage or borrows memory from someone else. For owned
 * storage the tests cover growth, memory labels, copying, and inserting or appending the array's
 * own elements. For borrowed memory they check when the array writes in place, when it moves to
 * storage of its own, and that the lender's memory is neither freed nor changed unexpectedly.
 * Several tests run the same operations on a std::vector or a list of expected values and compare
 * the results. Capacities are checked exactly, so a change of growth policy shows up here.
 */
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
TEST(DynamicArray, PushBackDoubles)
{
    dynamic_array<int> a;
    EXPECT_EQ(kMemDynamicArray, a.get_memory_label());
    // Capacity doubles when the array is full: the third element takes it from 2 to 4, the fourth
    // still fits, the fifth takes it to 8.
    const size_t expected[] = {1, 2, 4, 4, 8};
    for (int i = 0; i < 5; ++i)
    {
        a.push_back(i);
        EXPECT_EQ(expected[i], a.capacity());
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(i, a[i]);
}

TEST(DynamicArray, BorrowedMemory)
{
    int external[3] = {7, 8, 9};
    {
        dynamic_array<int> a;
        a.assign_external(external, external + 3);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(3u, a.capacity());
        // The borrowed buffer is full, so this append copies the elements to owned memory and
        // doubles the capacity from 3 to 6.
        a.push_back(10);
        EXPECT_TRUE(a.owns_data());
        EXPECT_EQ(6u, a.capacity());
        EXPECT_EQ(4u, a.size());
        EXPECT_EQ(7, a[0]);
        EXPECT_EQ(10, a[3]);
        // Written after the move to owned memory, so external[0] must still be 7 below.
        a[0] = 1;
    }
    EXPECT_EQ(7, external[0]);
    {
        // Room inside the borrowed buffer is used in place; growth beyond it copies out.
        int room[3] = {1, 2, 3};
        dynamic_array<int> a;
        a.assign_external(room, room + 3);
        // Shrinking keeps the borrowed buffer and its capacity of 3, which leaves one slot for the
        // next append.
        a.resize_uninitialized(2);
        a.push_back(5);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(5, room[2]);
        a.push_back(6);
        EXPECT_TRUE(a.owns_data());
        EXPECT_EQ(6, a[3]);
    }
    {
        // Destroying a borrowed array frees nothing (ASan would report a bad free).
        dynamic_array<int> b;
        b.assign_external(external, external + 3);
    }
}

// Empty room the array does not own (a buffer beside it in its owner) takes elements in place
// while they fit; growth past it, or an erase, moves them to owned memory, contents kept.
TEST(DynamicArray, EmptyRoomFillsInPlaceUntilItOverflowsOrLosesAnEntry)
{
    enum Op
    {
        kPush,
        kResize,
        kInsertFront,
        kErase,
        kClear
    };
    struct Step
    {
        Op op;
        int value; // pushed or inserted value, new size, or erased index
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        // Whether the array is expected still to use the room once all steps are done.
        bool inRoom;
    } cases[] = {
        {"appends up to the room's size", {{kPush, 1}, {kPush, 2}, {kPush, 3}, {kPush, 4}}, true},
        {"one append past it", {{kPush, 1}, {kPush, 2}, {kPush, 3}, {kPush, 4}, {kPush, 5}}, false},
        {"a resize within, then past", {{kResize, 3}, {kPush, 7}, {kResize, 6}}, false},
        {"an insert within", {{kPush, 1}, {kPush, 2}, {kInsertFront, 9}}, true},
        {"an insert into a full room", {{kPush, 1}, {kPush, 2}, {kPush, 3}, {kPush, 4}, {kInsertFront, 9}}, false},
        {"an erase", {{kPush, 1}, {kPush, 2}, {kPush, 3}, {kErase, 1}}, false},
        {"cleared and filled again", {{kPush, 1}, {kPush, 2}, {kClear, 0}, {kPush, 3}}, true},
    };
    for (const Case& c : cases)
    {
        // The -1 filler differs from the values the steps store, so a slot that was counted but
        // never written shows up in the comparison.
        int room[4] = {-1, -1, -1, -1};
        std::vector<int> expected;
        {
            dynamic_array<int> a(kMemTempAlloc);
            // Unlike assign_external, which takes the elements as present, this lends bare
            // capacity: size 0, room for 4.
            a.assign_external_room(room, 4);
            EXPECT_EQ(0u, a.size()) << c.what;
            EXPECT_EQ(4u, a.capacity()) << c.what;
            for (const Step& step : c.steps)
                switch (step.op)
                {
                case kPush:
                    a.push_back(step.value);
                    expected.push_back(step.value);
                    break;
                case kResize:
                    a.resize(static_cast<size_t>(step.value));
                    // The vector fills new elements with zero, so the array's resize has to do the
                    // same and not expose the filler.
                    expected.resize(static_cast<size_t>(step.value));
                    break;
                case kInsertFront:
                    a.insert(a.begin(), step.value);
                    expected.insert(expected.begin(), step.value);
                    break;
                case kErase:
                    a.erase(a.begin() + step.value);
                    expected.erase(expected.begin() + step.value);
                    break;
                case kClear:
                    a.clear();
                    expected.clear();
                    break;
                }
            EXPECT_EQ(std::vector<int>(a.begin(), a.end()), expected) << c.what;
            // Ownership and address are checked separately: the flag alone would not show where
            // the elements really are.
            EXPECT_EQ(!a.owns_data(), c.inRoom) << c.what;
            EXPECT_EQ(a.data() == room, c.inRoom) << c.what;
            EXPECT_EQ(kMemTempAlloc, a.get_memory_label()) << c.what;
        }
        // The room is never freed (ASan would report it); what it held stays where it was.
        if (c.inRoom)
        {
            // The array is already destroyed here, so this reads the room itself and proves the
            // elements were written there.
            EXPECT_EQ(std::vector<int>(room, room + expected.size()), expected) << c.what;
        }
    }
}

TEST(DynamicArray, ResizeUninitializedGrowth)
{
    struct Case
    {
        size_t n;
        bool exact;
        // The capacity wanted after resizing from a reserve of 8.
        size_t expected;
    };
    // Growth goes to the larger of twice the old capacity and the size asked for: 10 gives 16, 20
    // gives 20. With exact set, 10 gives just 10, and a size of 8 already fits.
    const Case cases[] = {{10, false, 16}, {10, true, 10}, {20, false, 20}, {8, false, 8}};
    for (const Case& c : cases)
    {
        dynamic_array<int> a;
        a.reserve(8);
        a.resize_uninitialized(c.n, c.exact);
        EXPECT_EQ(c.expected, a.capacity()) << c.n;
        EXPECT_EQ(c.n, a.size());
    }
}

TEST(DynamicArray, CopyAssignAndLabels)
{
    dynamic_array<int> a(kMemSerialization);
    for (int i = 0; i < 5; ++i)
        a.push_back(i);
    dynamic_array<int> copy(a);
    EXPECT_EQ(kMemSerialization, copy.get_memory_label());
    // The source grew to a capacity of 8 by doubling, but the copy is sized to its 5 elements.
    EXPECT_EQ(5u, copy.capacity());
    EXPECT_TRUE(copy == a);

    dynamic_array<int> assigned(kMemTempAlloc);
    assigned = a;
    // Copy construction takes over the source's label, while assignment keeps the target's own.
    EXPECT_EQ(kMemTempAlloc, assigned.get_memory_label());
    EXPECT_TRUE(assigned == a);

    const int* before = a.data();
    // Assigning an array to itself must not release or replace the buffer it is about to read
    // from.
    a = a;
    EXPECT_EQ(before, a.data());
    EXPECT_EQ(5u, a.size());

    a.resize_initialized(7, 42);
    // Only the added elements, at indexes 5 and 6, receive the fill value.
    EXPECT_EQ(42, a[6]);
    // Gives the buffer back as well, so both the pointer and the capacity return to zero.
    a.clear_dealloc();
    EXPECT_EQ(nullptr, a.data());
    EXPECT_EQ(0u, a.capacity());
}

// A lone label in braces names the label: the list constructor takes none by default, so
// `{kMemFoo}` can never make a one-element array holding the label's value.
TEST(DynamicArray, ALabelInBracesMakesAnEmptyArrayWithThatLabel)
{
    dynamic_array<int32_t> ints{kMemTempAlloc};
    dynamic_array<uint8_t> bytes{kMemFile};
    EXPECT_TRUE(ints.empty());
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(kMemTempAlloc, ints.get_memory_label());
    EXPECT_EQ(kMemFile, bytes.get_memory_label());
    // An inner list together with a separate label asks for elements, so here kMemFile is stored
    // as a number and kMemTempAlloc is the label.
    dynamic_array<int32_t> listed({kMemFile}, kMemTempAlloc);
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ(kMemFile, listed[0]);
}

TEST(DynamicArray, InsertEraseAndSelfReferences)
{
    dynamic_array<int> a({1, 2, 3, 4}, kMemDynamicArray);
    // The source range {3, 4} lies behind the insertion point, so making room moves it. The values
    // inserted must be those from before the move.
    a.insert(a.begin() + 1, a.begin() + 2, a.end()); // insert part of itself
    EXPECT_TRUE((a == dynamic_array<int>({1, 3, 4, 2, 3, 4}, kMemDynamicArray)));
    a.erase(a.begin(), a.begin() + 2);
    EXPECT_TRUE((a == dynamic_array<int>({4, 2, 3, 4}, kMemDynamicArray)));
    // The last element fills the gap instead of the rest being shifted: {4, 2, 3, 4} loses its
    // first 4 and gets the last one in its place.
    a.erase_swap_back(a.begin());
    EXPECT_TRUE((a == dynamic_array<int>({4, 2, 3}, kMemDynamicArray)));
    // The argument refers to a slot in the array's own buffer, so it has to be read before that
    // buffer is released.
    a.push_back(a[0]); // value from inside the array while growing
    EXPECT_EQ(4, a.back());
}

TEST(DynamicArray, PushBackOwnElementWhenFull)
{
    dynamic_array<int> a({7, 8}, kMemDynamicArray);
    // The case depends on a full array; with spare capacity the append would not replace the
    // buffer.
    ASSERT_EQ(a.size(), a.capacity());
    a.push_back(a[0]); // the old buffer is released by the growth
    // The growth from 2 to 4 left a free slot, so this one appends its own element without moving
    // the buffer.
    a.emplace_back(a[1]);
    EXPECT_TRUE((a == dynamic_array<int>({7, 8, 7, 8}, kMemDynamicArray)));

    int external[2] = {5, 6};
    dynamic_array<int> b;
    b.assign_external(external, external + 2);
    b.push_back(b[1]); // borrowed and full: copied out, then appended
    EXPECT_TRUE(b.owns_data());
    EXPECT_TRUE((b == dynamic_array<int>({5, 6, 6}, kMemDynamicArray)));
}

TEST(DynamicArray, NonTrivialElements)
{
    dynamic_array<core::string> a;
    // Lengths run from 20 to 39 and each string has its own letter, so a misplaced or damaged
    // element can be told apart.
    for (int i = 0; i < 20; ++i)
        a.push_back(core::string(20 + i, static_cast<char>('a' + i)));
    a.push_back(a[0]);
    dynamic_array<core::string> b(a);
    a.erase(a.begin() + 3);
    a.insert(a.begin(), core::string("front"));
    EXPECT_EQ(core::string("front"), a[0]);
    // 20 elements plus the appended copy, less one erased, plus one inserted.
    EXPECT_EQ(21u, a.size());
    EXPECT_EQ(21u, b.size());
    // b was copied before a was changed, so its last element is still the copy of a[0], and the
    // later erase and insert must not reach it.
    EXPECT_EQ(core::string(20, 'a'), b.back());
    // Shrinking has to destroy the 19 strings cut off, since each may own memory.
    a.resize(2);
    EXPECT_EQ(2u, a.size());
}
// A view of outside memory (read-only data reached through a const_cast, another owner's storage)
// is never written by the array's own choice: new contents go to storage of its own, even when
// they would fit in the view.
template <typename T> void CheckWritingMembersLeaveTheViewedMemoryAlone(T (*make)(int))
{
    enum Op
    {
        kAssignFewer,
        kAssignAsMany,
        kAssignMore,
        kAssignNothing,
        kAssignPartOfItself,
        kCopyFewer,
        kCopyAsMany,
        kCopyFromAnotherView,
        kCopyFromAMovedArrayOfAnotherLabel,
        kErase,
        kEraseSwapBack,
    };
    struct Case
    {
        const char* what;
        Op op;
        // Numbers and not elements: each is passed through make, so one table serves every element
        // type.
        std::vector<int> expected;
    } cases[] = {
        {"assign of fewer elements", kAssignFewer, {40, 41}},
        {"assign of as many", kAssignAsMany, {40, 41, 42, 43}},
        {"assign of more", kAssignMore, {40, 41, 42, 43, 44, 45}},
        {"assign of nothing", kAssignNothing, {}},
        {"assign of a part of the view itself", kAssignPartOfItself, {2, 3}},
        {"copy of a shorter array", kCopyFewer, {40, 41}},
        {"copy of as long an array", kCopyAsMany, {40, 41, 42, 43}},
        {"copy of another view", kCopyFromAnotherView, {90, 91, 92}},
        {"move of an owning array with another label", kCopyFromAMovedArrayOfAnotherLabel, {40, 41, 42}},
        {"erase", kErase, {1, 3, 4}},
        {"erase by swapping the last in", kEraseSwapBack, {4, 2, 3}},
    };
    for (const Case& c : cases)
    {
        T viewed[4] = {make(1), make(2), make(3), make(4)};
        // The second view's memory has values of its own, so a write there, or an element taken
        // from the wrong view, is recognisable.
        T other[3] = {make(90), make(91), make(92)};
        // Builds an owning array of consecutive values under a label different from that of a, so
        // a label wrongly taken over is noticed.
        auto made = [&](int first, int count)
        {
            dynamic_array<T> list(kMemTempAlloc);
            for (int i = 0; i < count; ++i)
                list.push_back(make(first + i));
            return list;
        };
        dynamic_array<T> a(kMemDynamicArray);
        a.assign_external(static_cast<const T*>(viewed), viewed + 4);
        // The cases mean something only if the array starts out borrowing.
        ASSERT_FALSE(a.owns_data()) << c.what;
        switch (c.op)
        {
        case kAssignFewer:
        case kAssignAsMany:
        case kAssignMore:
        case kAssignNothing:
        {
            // With a count of 0 the source range is empty, yet the array must still let go of the
            // view and count as owning.
            const int count = c.op == kAssignFewer ? 2 : c.op == kAssignAsMany ? 4 : c.op == kAssignMore ? 6 : 0;
            const dynamic_array<T> source = made(40, count);
            a.assign(source.begin(), source.end());
            break;
        }
        case kAssignPartOfItself:
            // The source is the viewed memory itself, elements 2 and 3, so it must stay readable
            // until the copy is done.
            a.assign(a.begin() + 1, a.begin() + 3);
            break;
        case kCopyFewer:
        case kCopyAsMany:
        {
            const dynamic_array<T> source = made(40, c.op == kCopyFewer ? 2 : 4);
            a = source;
            break;
        }
        case kCopyFromAnotherView:
        {
            dynamic_array<T> source(kMemDynamicArray);
            source.assign_external(other, other + 3);
            // The elements must be copied out of the other view; sharing its pointer would leave
            // the array borrowing again.
            a = source;
            break;
        }
        case kCopyFromAMovedArrayOfAnotherLabel:
            // Taking over the temporary's block would leave memory allocated under one label to be
            // released under another.
            a = made(40, 3); // kMemTempAlloc: copied, the array keeps its label
            break;
        case kErase:
            // Closing the gap in place would write 3 and 4 over the viewed 2 and 3, so the
            // remaining elements go to new storage first.
            a.erase(a.begin() + 1);
            break;
        case kEraseSwapBack:
            a.erase_swap_back(a.begin());
            break;
        }
        // Holds for each case: the viewed elements still have their first values 1 to 4.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(viewed[i] == make(i + 1)) << c.what << ": viewed element " << i << " was written";
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(other[i] == make(90 + i)) << c.what << ": the other view was written";
        EXPECT_TRUE(a.owns_data()) << c.what;
        EXPECT_EQ(kMemDynamicArray, a.get_memory_label()) << c.what;
        ASSERT_EQ(c.expected.size(), a.size()) << c.what;
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_TRUE(a[i] == make(c.expected[i])) << c.what << ": element " << i;
            // Looks at each element's address, because equal values alone would not prove that the
            // array left the view.
            EXPECT_FALSE(&a[i] >= viewed && &a[i] < viewed + 4) << c.what << ": element " << i << " in the view";
        }
    }
}

TEST(DynamicArray, WritingMembersOfAViewLeaveTheViewedMemoryAlone)
{
    // Runs the table once with plain integers and once with strings, whose copies need
    // constructors and destructors.
    CheckWritingMembersLeaveTheViewedMemoryAlone<int>([](int v) { return v; });
    CheckWritingMembersLeaveTheViewedMemoryAlone<core::string>(
        [](int v)
        {
            // Longer than any small-string room: each element owns a heap block.
            core::string text("element number, long enough to need a block of its own: ");
            text += core::string(std::to_string(v).c_str());
            return text;
        });
}
} // namespace
