/*
 * Supplies the non-template half of the generic collections: type descriptors for the open
 * generics, table sizes for the hash collections, the exceptions they raise, and string
 * comparison. Dictionary and HashSet take their first size from HashPrime and grow through
 * ExpandPrime, while the sort in Comparers.h ends in the two comparer failure helpers when a
 * comparison misbehaves. A StringComparer is steered by m_Culture and m_IgnoreCase; its equality,
 * order and hash test them in the same sequence, which keeps the hash on the same rule as the
 * equality.
 */
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Collections/Generic/QueueStack.h"
#include "Platform/ClassLibrary/System/Globalization/Collation.h"
#include "Platform/ClassLibrary/System/Text/StringExtras.h"

namespace qv
{
namespace
{
constexpr uint32_t kGenericDefFlags = kTypeGenericDef;
constexpr uint32_t kGenericDefAttrs = kTypeAttrPublic | kTypeAttrSerializable;
} // namespace

// Defines the descriptor of an open generic. An inflated type points at its own through the last
// argument of its s_Type, as Dictionary<K, V> does with g_DictionaryDef, so the variable names
// must match the extern declarations in the headers.
#define QV_GENERIC_DEF(var, name)                                                                                      \
    TypeInfo var(name, "System.Collections.Generic", &System::Object::s_Type, 16, kGenericDefFlags, kGenericDefAttrs,  \
                 kElemClass, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
QV_GENERIC_DEF(g_ListDef, "List`1")
QV_GENERIC_DEF(g_DictionaryDef, "Dictionary`2")
QV_GENERIC_DEF(g_HashSetDef, "HashSet`1")
QV_GENERIC_DEF(g_QueueDef, "Queue`1")
QV_GENERIC_DEF(g_StackDef, "Stack`1")
QV_GENERIC_DEF(g_KeyValuePairDef, "KeyValuePair`2")
QV_GENERIC_DEF(g_IEnumerableDef, "IEnumerable`1")
QV_GENERIC_DEF(g_IEnumeratorDef, "IEnumerator`1")
QV_GENERIC_DEF(g_EnumeratorBoxType, "Enumerator")
QV_GENERIC_DEF(g_KeyCollectionDef, "KeyCollection")
QV_GENERIC_DEF(g_ValueCollectionDef, "ValueCollection")
#undef QV_GENERIC_DEF

TypeInfo g_HashEntryType("Entry", "System.Collections.Generic", &g_ValueTypeType, 16 + 8, kTypeValueType,
                         kTypeAttrSealed, kElemValueType, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

// Returns the first table entry that is not below min, so 0 gives 3 and 8 gives 11. Past the end
// of the table it searches by trial division.
int32_t HashPrime(int32_t min)
{
    static const int32_t kPrimes[] = {
        3,      7,       11,      17,      23,      29,      37,      47,      59,      71,      89,      107,
        131,    163,     197,     239,     293,     353,     431,     521,     631,     761,     919,     1103,
        1327,   1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
        12143,  14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
        108631, 130363,  156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
        968897, 1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
    // A doubled size that no longer fits 32 bits arrives from ExpandPrime as a negative number and
    // is refused here.
    if (min < 0)
        ThrowArgument("Capacity overflowed.");
    for (int32_t p : kPrimes)
        if (p >= min)
            return p;
    // Only odd candidates are tried; min | 1 is min itself when odd, else the number after it.
    for (int32_t i = min | 1; i < INT32_MAX; i += 2)
    {
        bool prime = true;
        // The 64-bit product keeps d * d from overflowing when i is close to INT32_MAX.
        for (int32_t d = 3; int64_t(d) * d <= i; d += 2)
            if (i % d == 0)
            {
                prime = false;
                break;
            }
        // A prime one above a multiple of 101 is passed over, so the result can lie beyond the
        // nearest prime.
        if (prime && (i - 1) % 101 != 0)
            return i;
    }
    return min;
}

// Next size of a full table: double the old one, then up to a prime, so 3 grows to 7 and 7
// (doubled to 14) to 17.
int32_t ExpandPrime(int32_t oldSize)
{
    int64_t newSize = int64_t(oldSize) * 2;
    // Growth is clamped once to 0x7FEFFFFD. A table already that large skips the clamp, its
    // doubled size turns negative in the cast below, and HashPrime throws.
    if (newSize > 0x7FEFFFFD && oldSize < 0x7FEFFFFD)
        return 0x7FEFFFFD;
    return HashPrime(int32_t(newSize));
}

void ThrowCollectionModified()
{
    ThrowInvalidOperation("Collection was modified; enumeration operation may not execute.");
}
void ThrowEnumerationNotStarted()
{
    ThrowInvalidOperation("Enumeration has either not started or has already finished.");
}
void ThrowArgumentOutOfRangeIndex()
{
    ThrowArgumentOutOfRange("index");
}
void ThrowInconsistentComparer()
{
    ThrowArgument("Unable to sort because the IComparer.Compare() method returns inconsistent results. Either a value "
                  "does not compare equal to itself, or one value repeatedly compared to another value yields "
                  "different results.");
}
void ThrowComparerFailed(Ref<System::Exception> inner)
{
    Raise(New<System::InvalidOperationException>(QV_STR(u"Failed to compare two elements in the array."), inner));
}
void ThrowDuplicateKey()
{
    ThrowArgument("An item with the same key has already been added.");
}
void ThrowEmptyQueue()
{
    ThrowInvalidOperation("Queue empty.");
}
void ThrowEmptyStack()
{
    ThrowInvalidOperation("Stack empty.");
}

// Orders by UTF-16 code unit and returns a difference, not just a sign: "a" against "B" gives 97 -
// 66 = 31. If one string is a prefix of the other, the lengths decide.
int32_t CompareOrdinal(qv::Ref<System::String> a, qv::Ref<System::String> b)
{
    // Covers two nulls as well, so the tests below meet at most one null, which sorts first.
    if (a == b)
        return 0;
    if (a == nullptr)
        return -1;
    if (b == nullptr)
        return 1;
    int32_t n = a->Length() < b->Length() ? a->Length() : b->Length();
    for (int32_t i = 0; i < n; ++i)
        if (a->Chars()[i] != b->Chars()[i])
            return int32_t(a->Chars()[i]) - int32_t(b->Chars()[i]);
    return a->Length() - b->Length();
}
} // namespace qv

QV_DEFINE_TYPE(System::StringComparer, "System", "StringComparer") {}
QV_DEFINE_INTERFACE(System::Collections::IEnumerable, "System.Collections", "IEnumerable")
{
    t.Method<&System::Collections::IEnumerable::GetEnumerator>(
        "GetEnumerator", qv::kMethodAttrPublic | qv::kMethodAttrVirtual | qv::kMethodAttrAbstract);
}

namespace System
{
qv::Ref<StringComparer> StringComparer::get_Ordinal()
{
    // The initialiser runs on the first call only; later calls return the same comparer.
    static qv::Ref<StringComparer> s = []
    {
        qv::Ref<StringComparer> c = qv::New<StringComparer>(qv::Uninit{});
        c->m_IgnoreCase = false;
        return c.get();
    }();
    return s;
}

// A non-null culture is what switches the comparer to collation. Only the pointer is stored, so
// the CultureData must outlive the comparer.
qv::Ref<StringComparer> StringComparer::Make(const qv::CultureData* culture, bool ignoreCase)
{
    qv::Ref<StringComparer> c = qv::New<StringComparer>(qv::Uninit{});
    c->m_Culture = culture;
    c->m_IgnoreCase = ignoreCase;
    return c;
}

qv::Ref<StringComparer> StringComparer::Create(qv::Ref<Object> culture, bool ignoreCase)
{
    return Make(&qv::CultureOf(culture), ignoreCase);
}
qv::Ref<StringComparer> StringComparer::get_CurrentCulture()
{
    static qv::Ref<StringComparer> s = Make(&qv::CultureOf(nullptr), false).get();
    return s;
}
qv::Ref<StringComparer> StringComparer::get_CurrentCultureIgnoreCase()
{
    static qv::Ref<StringComparer> s = Make(&qv::CultureOf(nullptr), true).get();
    return s;
}
qv::Ref<StringComparer> StringComparer::get_InvariantCulture()
{
    static qv::Ref<StringComparer> s = Make(&qv::InvariantCultureData(), false).get();
    return s;
}
qv::Ref<StringComparer> StringComparer::get_InvariantCultureIgnoreCase()
{
    static qv::Ref<StringComparer> s = Make(&qv::InvariantCultureData(), true).get();
    return s;
}

qv::Ref<StringComparer> StringComparer::get_OrdinalIgnoreCase()
{
    static qv::Ref<StringComparer> s = []
    {
        qv::Ref<StringComparer> c = qv::New<StringComparer>(qv::Uninit{});
        c->m_IgnoreCase = true;
        return c.get();
    }();
    return s;
}

bool StringComparer::Equals(qv::Ref<String> a, qv::Ref<String> b)
{
    // Under a culture, strings are equal when collation ranks them level, so GetHashCode must use
    // the same culture and case flag.
    if (m_Culture != nullptr)
        return qv::CompareCulture(a, b, *m_Culture, m_IgnoreCase) == 0;
    if (!m_IgnoreCase)
        return String::Equals(a.get(), b.get());
    return Compare(a, b) == 0;
}

int32_t StringComparer::Compare(qv::Ref<String> a, qv::Ref<String> b)
{
    if (m_Culture != nullptr)
        return qv::CompareCulture(a, b, *m_Culture, m_IgnoreCase);
    if (!m_IgnoreCase)
        return qv::CompareOrdinal(a.get(), b.get());
    if (a.get() == b.get())
        return 0;
    if (a.IsNull())
        return -1;
    if (b.IsNull())
        return 1;
    int32_t n = a->Length() < b->Length() ? a->Length() : b->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        // Folding works on one UTF-16 unit at a time and never changes a length: "ab" against "AC"
        // compares B with C and returns -1.
        char16_t x = qv::ToUpperInvariant(a->Chars()[i]), y = qv::ToUpperInvariant(b->Chars()[i]);
        if (x != y)
            return int32_t(x) - int32_t(y);
    }
    return a->Length() - b->Length();
}

int32_t StringComparer::GetHashCode(qv::Ref<String> s)
{
    if (s.IsNull())
        qv::ThrowArgumentNull("obj");
    if (m_Culture != nullptr)
        return qv::CultureHash(s, *m_Culture, m_IgnoreCase);
    if (!m_IgnoreCase)
        return s->GetHashCode();
    // Folds case as Compare does, so strings that differ only in case share a hash: "a" and "A"
    // both give (5381 * 33) ^ 65 = 177636. The unsigned arithmetic may wrap.
    uint32_t h = 5381;
    for (int32_t i = 0; i < s->Length(); ++i)
        h = (h * 33) ^ qv::ToUpperInvariant(s->Chars()[i]);
    return int32_t(h & 0x7fffffff);
}
} // namespace System
