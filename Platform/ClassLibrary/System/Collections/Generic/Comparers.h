/*
 * Decides when two values are equal, how they hash and which comes first, and sorts arrays by a
 * caller's comparison. The choice between value, reference and custom types is made at compile
 * time, and the hash branches follow the equality branches so that equal values land in the same
 * bucket. A sort enters through IntrospectiveSort, which runs an IntroSorter directly on the
 * caller's array and turns exceptions raised on the way into the two documented failures. An
 * IEqualityComparer replaces the default equality and hash together, and StringComparer is the one
 * for strings.
 */
#pragma once
// Default equality and ordering of the generic collections, the comparer interface, and the
// introspective sort whose order of tied keys the collections expose.
#include "Platform/Qorvex/Runtime.h"

namespace qv
{
struct CultureData;
}

#include <cmath>
#include <cstring>
#include <type_traits>

namespace qv
{
// Equals and Hash form a pair: values that Equals accepts must give the same Hash, or a table
// looks in the wrong bucket. A change to a branch of one needs the matching change in the other.
template <class T> struct DefaultEquality
{
    static bool Equals(const T& a, const T& b)
    {
        if constexpr (kIsRefType<T>)
        {
            // With a null on either side the answer is settled here, so the virtual Equals is
            // called on a real object with a real argument.
            if (a.IsNull() || b.IsNull())
                return a.IsNull() && b.IsNull();
            return ToObject(a.get())->Equals(ToObject(b.get()));
        }
        else if constexpr (std::is_floating_point_v<T>)
            return a == b || (std::isnan(a) && std::isnan(b)); // NaN == NaN, +0 == -0
        else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
            return a == b;
        else if constexpr (requires { a.Equals(b); })
            return a.Equals(b);
        else
            return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
    static int32_t Hash(const T& v)
    {
        if constexpr (kIsRefType<T>)
            return v.IsNull() ? 0 : ToObject(v.get())->GetHashCode();
        else if constexpr (std::is_floating_point_v<T>)
        {
            // +0 and -0 are equal but have different bits, so both are answered before the bits
            // are read.
            if (v == 0)
                return 0;
            // NaNs count as equal whatever their bits, so they share one constant.
            if (std::isnan(v))
                return 0x7ff80000;
            if constexpr (sizeof(T) == 4)
            {
                int32_t bits;
                std::memcpy(&bits, &v, 4);
                return bits;
            }
            else
            {
                int64_t bits;
                std::memcpy(&bits, &v, 8);
                // Folds the upper half into the lower, so that doubles differing only in their
                // high bits can still hash apart.
                return int32_t(bits) ^ int32_t(bits >> 32);
            }
        }
        else if constexpr (std::is_enum_v<T>)
            return int32_t(static_cast<std::underlying_type_t<T>>(v));
        else if constexpr (std::is_arithmetic_v<T>)
        {
            // Example: 4294967301 has 1 in its upper half and 5 in its lower, which gives 5 ^ 1 =
            // 4. Narrower integers are their own hash.
            if constexpr (sizeof(T) == 8)
                return int32_t(int64_t(v)) ^ int32_t(int64_t(v) >> 32);
            else
                return int32_t(v);
        }
        else if constexpr (requires { v.GetHashCode(); })
            return v.GetHashCode();
        else
        {
            // Mixes the same sizeof(T) bytes that Equals passes to memcmp, so bytewise equal
            // values hash alike.
            uint32_t h = 2166136261u;
            const auto* p = reinterpret_cast<const uint8_t*>(&v);
            for (size_t i = 0; i < sizeof(T); ++i)
                h = (h ^ p[i]) * 16777619u;
            return int32_t(h);
        }
    }
};

int32_t CompareOrdinal(qv::Ref<System::String> a, qv::Ref<System::String> b);
int32_t CompareCurrentCulture(qv::Ref<System::String> a, qv::Ref<System::String> b);

template <class T> struct DefaultOrder
{
    // Total order; floats put NaN lowest.
    static int32_t Compare(const T& a, const T& b)
    {
        if constexpr (std::is_floating_point_v<T>)
        {
            if (a < b)
                return -1;
            if (a > b)
                return 1;
            if (a == b)
                return 0;
            // The three tests above all failed, so at least one operand is NaN. NaN ties with NaN
            // and sorts below any number; if a is a number, b is the NaN and a is greater.
            if (std::isnan(a))
                return std::isnan(b) ? 0 : -1;
            return 1;
        }
        else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
            return a < b ? -1 : (b < a ? 1 : 0);
        else if constexpr (std::is_same_v<T, Ref<System::String>>)
            return CompareCurrentCulture(a.get(), b.get()); // the default comparer is the culture's
        else if constexpr (kIsRefType<T>)
        {
            // Null sorts before any object and two nulls tie, so CompareTo runs with both sides
            // non-null.
            if (a.IsNull())
                return b.IsNull() ? 0 : -1;
            if (b.IsNull())
                return 1;
            return a->CompareTo(b);
        }
        else
            return a.CompareTo(b);
    }
};

// Introspective sort over [lo, hi] as the class library does it (not stable).
template <class T, class Cmp> struct IntroSorter
{
    // The caller's array, sorted in place; lo and hi are inclusive indexes into it.
    T* keys;
    // Held by reference, so the comparison must outlive the sorter.
    Cmp& cmp;

    // Equal indexes are skipped, which saves comparing an element with itself.
    void SwapIfGreater(int32_t a, int32_t b)
    {
        if (a != b && cmp(keys[a], keys[b]) > 0)
        {
            T t = keys[a];
            keys[a] = keys[b];
            keys[b] = t;
        }
    }
    void Swap(int32_t a, int32_t b)
    {
        T t = keys[a];
        keys[a] = keys[b];
        keys[b] = t;
    }
    // Grows a sorted run from lo: keys[i + 1] is lifted out, larger keys move up one place, and it
    // drops into the gap. The strict test keeps equal keys in their order, and j >= lo is tested
    // first so that keys[lo - 1] is not read.
    void InsertionSort(int32_t lo, int32_t hi)
    {
        for (int32_t i = lo; i < hi; ++i)
        {
            int32_t j = i;
            T t = keys[i + 1];
            while (j >= lo && cmp(t, keys[j]) < 0)
            {
                keys[j + 1] = keys[j];
                j--;
            }
            keys[j + 1] = t;
        }
    }
    // Sinks node i of a max-heap of n keys. Nodes count from 1, so node i is keys[lo + i - 1] and
    // its children are 2i and 2i + 1; larger children move up until d fits.
    void DownHeap(int32_t i, int32_t n, int32_t lo)
    {
        T d = keys[lo + i - 1];
        while (i <= n / 2)
        {
            int32_t child = 2 * i;
            // child < n means there is a right sibling; the larger of the two is followed.
            if (child < n && cmp(keys[lo + child - 1], keys[lo + child]) < 0)
                child++;
            if (!(cmp(d, keys[lo + child - 1]) < 0))
                break;
            keys[lo + i - 1] = keys[lo + child - 1];
            i = child;
        }
        keys[lo + i - 1] = d;
    }
    // Builds the heap from the last parent back to the root, then repeatedly swaps the largest key
    // to the end and repairs the shorter heap in front of it.
    void HeapSort(int32_t lo, int32_t hi)
    {
        int32_t n = hi - lo + 1;
        for (int32_t i = n / 2; i >= 1; --i)
            DownHeap(i, n, lo);
        for (int32_t i = n; i > 1; --i)
        {
            Swap(lo, lo + i - 1);
            DownHeap(1, i - 1, lo);
        }
    }
    // Puts the keys at lo, middle and hi in order, takes the middle one as pivot, and returns the
    // index where it finally rests. IntroSort calls it with at least 17 keys.
    int32_t PickPivotAndPartition(int32_t lo, int32_t hi)
    {
        int32_t middle = lo + ((hi - lo) >> 1);
        SwapIfGreater(lo, middle);
        SwapIfGreater(lo, hi);
        SwapIfGreater(middle, hi);
        T pivot = keys[middle];
        Swap(middle, hi - 1);
        // The keys at lo and hi - 1 are already placed, and both scans step before they read, so
        // they start at lo + 1 and hi - 2.
        int32_t left = lo, right = hi - 1;
        while (left < right)
        {
            // A consistent comparison stops at the pivot copies at both ends; an inconsistent one
            // would run past them.
            while (cmp(keys[++left], pivot) < 0)
            {
                if (left >= hi)
                    ThrowIndexOutOfRange();
            }
            while (cmp(pivot, keys[--right]) < 0)
            {
                if (right <= lo)
                    ThrowIndexOutOfRange();
            }
            if (left >= right)
                break;
            Swap(left, right);
        }
        // Brings the pivot back from hi - 1 to the border between the two parts, so neither part
        // needs to include it again.
        Swap(left, hi - 1);
        return left;
    }
    void IntroSort(int32_t lo, int32_t hi, int32_t depthLimit)
    {
        while (hi > lo)
        {
            int32_t size = hi - lo + 1;
            if (size <= 16)
            {
                if (size == 1)
                    return;
                if (size == 2)
                {
                    SwapIfGreater(lo, hi);
                    return;
                }
                if (size == 3)
                {
                    SwapIfGreater(lo, hi - 1);
                    SwapIfGreater(lo, hi);
                    SwapIfGreater(hi - 1, hi);
                    return;
                }
                InsertionSort(lo, hi);
                return;
            }
            // Uneven splits have used up the limit; heap sort keeps the remaining work at n log n.
            if (depthLimit == 0)
            {
                HeapSort(lo, hi);
                return;
            }
            depthLimit--;
            int32_t p = PickPivotAndPartition(lo, hi);
            // Recurses into the right part and loops on the left. Both continue with the reduced
            // limit, which bounds the recursion depth.
            IntroSort(p + 1, hi, depthLimit);
            hi = p - 1;
        }
    }
};

// Counts halvings down to zero: 16 gives 5, 1 gives 1 and 0 gives 0.
inline int32_t FloorLog2PlusOne(int32_t n)
{
    int32_t r = 0;
    while (n >= 1)
    {
        r++;
        n /= 2;
    }
    return r;
}

// What a sort raises when the comparison is inconsistent (ArgumentException) or throws
// (InvalidOperationException with the cause as inner exception).
[[noreturn]] void ThrowInconsistentComparer();
[[noreturn]] void ThrowComparerFailed(Ref<System::Exception> inner);

// Sorts keys[index, index + length) with cmp(a, b) -> <0, 0, >0. `arrayLength` is the length of
// the whole array (it sets the depth limit, as in the class library).
template <class T, class Cmp>
void IntrospectiveSort(T* keys, int32_t index, int32_t length, int32_t arrayLength, Cmp cmp)
{
    if (length < 2)
        return;
    IntroSorter<T, Cmp> s{keys, cmp};
    try
    {
        // hi is inclusive, hence the - 1. An array of 1000 gives 10 halvings and so a depth limit
        // of 20.
        s.IntroSort(index, index + length - 1, 2 * FloorLog2PlusOne(arrayLength));
    }
    catch (System::IndexOutOfRangeException*)
    {
        // Partition scans raise this exception when they leave their range. The handler must
        // precede the one for Exception, which would otherwise take it; an
        // IndexOutOfRangeException from cmp itself also ends here.
        ThrowInconsistentComparer();
    }
    catch (System::Exception* e)
    {
        ThrowComparerFailed(e);
    }
}
} // namespace qv

namespace System::Collections::Generic
{
// Custom equality for dictionaries and sets.
template <class T> class IEqualityComparer
{
  public:
    using Self = IEqualityComparer;
    static inline qv::TypeInfo s_Type = qv::GenericInterfaceType("IEqualityComparer`1", "System.Collections.Generic");
    virtual bool Equals(T a, T b) = 0;
    virtual int32_t GetHashCode(T v) = 0;

  protected:
    // Protected and non-virtual, so a comparer cannot be deleted through this interface.
    ~IEqualityComparer() = default;
};
} // namespace System::Collections::Generic

namespace System
{
// String equality and order: ordinal, ordinal ignoring case (simple case folding), or a culture's
// collation (with or without case).
class StringComparer : public Object, public Collections::Generic::IEqualityComparer<qv::Ref<String>>
{
    QV_CLASS(StringComparer, Object)
  public:
    static qv::Ref<StringComparer> get_Ordinal();
    static qv::Ref<StringComparer> get_OrdinalIgnoreCase();
    static qv::Ref<StringComparer> get_CurrentCulture();
    static qv::Ref<StringComparer> get_CurrentCultureIgnoreCase();
    static qv::Ref<StringComparer> get_InvariantCulture();
    static qv::Ref<StringComparer> get_InvariantCultureIgnoreCase();
    // `culture`: a CultureInfo (null: the current culture).
    static qv::Ref<StringComparer> Create(qv::Ref<Object> culture, bool ignoreCase);
    bool Equals(qv::Ref<String> a, qv::Ref<String> b) override;
    int32_t GetHashCode(qv::Ref<String> s) override;
    int32_t Compare(qv::Ref<String> a, qv::Ref<String> b);
    using Object::Equals;
    using Object::GetHashCode;

  private:
    static qv::Ref<StringComparer> Make(const qv::CultureData* culture, bool ignoreCase);
    bool m_IgnoreCase;
    const qv::CultureData* m_Culture; // null: ordinal
};
} // namespace System
