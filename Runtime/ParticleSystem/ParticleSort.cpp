/*
 * Sorts particle entries in place with a quicksort that falls back to heap sort when its
 * partitions turn out too uneven. SortParticleEntries partitions in a loop, calls itself for the
 * smaller side and finishes what is left with one of the two simple sorts. The order comes
 * entirely from the `before` callback, which must be a strict ordering: the partition relies on an
 * entry not coming before itself.
 */
#include "Runtime/ParticleSystem/ParticleSort.h"

#include <cstring>
#include <utility>

namespace
{
constexpr ptrdiff_t kInsertionSortLimit = 31;
constexpr ptrdiff_t kNinetherLimit = 65;

uint32_t KeyBits(float key)
{
    // Copying the bytes reads the float's representation without breaking the aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    return bits;
}

void InsertionSortEntries(ParticleSortEntry* first, ParticleSortEntry* last, ParticleSortBefore before)
{
    for (ParticleSortEntry* i = first + 1; i < last; ++i)
    {
        const ParticleSortEntry value = *i;
        // Stops at the first entry that `value` doesn't precede, so equal entries aren't shifted.
        ParticleSortEntry* j = i;
        for (; j > first && before(value, j[-1]); --j)
            *j = j[-1];
        *j = value;
    }
}

// Restores the heap below root, provided both subtrees already are heaps. The root's value is held
// aside while larger children move up, and is written once at its final place.
void SiftDown(ParticleSortEntry* heap, ptrdiff_t root, ptrdiff_t size, ParticleSortBefore before)
{
    const ParticleSortEntry value = heap[root];
    for (;;)
    {
        ptrdiff_t child = 2 * root + 1;
        if (child >= size)
            break;
        // A max-heap under `before`: the entry that comes last sits on top.
        if (child + 1 < size && before(heap[child], heap[child + 1]))
            ++child;
        if (!before(value, heap[child]))
            break;
        heap[root] = heap[child];
        root = child;
    }
    heap[root] = value;
}

void HeapSortEntries(ParticleSortEntry* first, ParticleSortEntry* last, ParticleSortBefore before)
{
    const ptrdiff_t n = last - first;
    // Starts at the last entry that has a child: with 40 entries, i runs from 19 down to 0.
    for (ptrdiff_t i = n / 2; i-- > 0;)
        SiftDown(first, i, n, before);
    for (ptrdiff_t end = n - 1; end > 0; --end)
    {
        // The top is the entry that comes last, so it goes to the end and the heap shrinks by one.
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end, before);
    }
}

// The position of the median of three entries.
ParticleSortEntry* MedianOfThree(ParticleSortEntry* a, ParticleSortEntry* b, ParticleSortEntry* c,
                                 ParticleSortBefore before)
{
    if (before(*a, *b))
    {
        if (before(*b, *c))
            return b;
        // Here b comes after a and c doesn't come after b, so the median is the later of a and c.
        return before(*a, *c) ? c : a;
    }
    if (before(*a, *c))
        return a;
    return before(*b, *c) ? c : b;
}
} // namespace

bool ParticleKeyBitsGreater(const ParticleSortEntry& a, const ParticleSortEntry& b)
{
    // For non-negative floats this matches numeric order, so 2.0 comes before 1.0. A negative key
    // has its top bit set and comes before every non-negative one. Comparing integers also keeps
    // the ordering consistent for NaN keys.
    return KeyBits(a.key) > KeyBits(b.key);
}

void SortParticleEntries(ParticleSortEntry* first, ParticleSortEntry* last, ptrdiff_t depthBudget,
                         ParticleSortBefore before)
{
    while (last - first > kInsertionSortLimit && depthBudget >= 1)
    {
        const ptrdiff_t n = last - first;
        ParticleSortEntry* mid = first + n / 2;
        ParticleSortEntry* pivot;
        if (n > kNinetherLimit)
        {
            // With at least 66 entries the step is at least 8, so the nine samples are distinct.
            const ptrdiff_t step = n / 8;
            ParticleSortEntry* m1 = MedianOfThree(first, first + step, first + 2 * step, before);
            ParticleSortEntry* m2 = MedianOfThree(mid - step, mid, mid + step, before);
            ParticleSortEntry* m3 = MedianOfThree(last - 1 - 2 * step, last - 1 - step, last - 1, before);
            pivot = MedianOfThree(m1, m2, m3, before);
        }
        else
            pivot = MedianOfThree(first, mid, last - 1, before);
        // Parked at the end, the pivot stays out of the swaps and stops the upward scan, which has
        // no bounds check of its own.
        std::swap(*pivot, last[-1]);
        // Lomuto-free two-sided partition around last[-1]; entries equal to it go either way.
        const ParticleSortEntry p = last[-1];
        ParticleSortEntry* lo = first;
        ParticleSortEntry* hi = last - 2;
        for (;;)
        {
            while (before(*lo, p))
                ++lo;
            while (hi > lo && before(p, *hi))
                --hi;
            if (lo >= hi)
                break;
            std::swap(*lo, *hi);
            ++lo;
            --hi;
        }
        std::swap(*lo, last[-1]);
        // [first, lo) comes before the pivot at lo, (lo, last) after it.
        depthBudget = depthBudget / 2 + depthBudget / 4;
        ParticleSortEntry* rightFirst = lo + 1;
        if (lo - first < last - rightFirst)
        {
            // The smaller part is under half the range, which keeps the recursion depth
            // logarithmic. Its budget restarts at its own length.
            SortParticleEntries(first, lo, lo - first, before);
            first = rightFirst;
        }
        else
        {
            SortParticleEntries(rightFirst, last, last - rightFirst, before);
            last = lo;
        }
    }
    const ptrdiff_t n = last - first;
    // Still over the limit only when the budget ran out.
    if (n > kInsertionSortLimit)
        HeapSortEntries(first, last, before);
    else if (n >= 2)
        InsertionSortEntries(first, last, before);
}
