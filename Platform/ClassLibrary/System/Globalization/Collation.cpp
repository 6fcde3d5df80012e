/*
 * Orders and hashes strings by a culture's language rules through ICU. Comparison and hashing both
 * take their collator from CollatorFor, which keeps opened collators in a process-wide table
 * behind a mutex. Sharing that lookup, and the strength set there, is what lets strings that
 * compare equal hash equal. When no collator can be opened, both work on UTF-16 code units
 * instead, so they still agree with each other.
 */
#include "Platform/ClassLibrary/System/Globalization/Collation.h"

#include <mutex>
#include <string>
#include <unicode/ucol.h>
#include <vector>

namespace qv
{
namespace
{
// One collator per (culture, case sensitivity), made on first use and kept for the process.
// Comparing through a const collator is safe from several threads; creation takes the lock.
struct CollatorSlot
{
    // Matched by address, so the CultureData must outlive the cache, and a copy of it would get a
    // collator of its own.
    const CultureData* culture;
    bool ignoreCase;
    UCollator* collator;
};
constexpr int kMaxCollators = 64;
CollatorSlot s_Collators[kMaxCollators];
int s_CollatorCount = 0;
std::mutex s_CollatorLock;

const UCollator* CollatorFor(const CultureData& culture, bool ignoreCase)
{
    std::lock_guard<std::mutex> lock(s_CollatorLock);
    for (int i = 0; i < s_CollatorCount; ++i)
        if (s_Collators[i].culture == &culture && s_Collators[i].ignoreCase == ignoreCase)
            return s_Collators[i].collator;
    std::string locale = culture.name; // "" is the root collation (invariant culture)
    // ICU locale names use underscores: "de-DE" is opened as "de_DE".
    for (char& c : locale)
        if (c == '-')
            c = '_';
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status))
    {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
        if (U_FAILURE(status))
            return nullptr;
    }
    // Case-insensitive: letters and accents still count, case does not.
    ucol_setStrength(collator, ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
    if (s_CollatorCount == kMaxCollators)
        return collator; // never reached with the built-in culture table; leaks one collator
    s_Collators[s_CollatorCount++] = CollatorSlot{&culture, ignoreCase, collator};
    return collator;
}

// Fallback order: the first differing code unit decides, and otherwise the shorter string comes
// first, so "ab" sorts before "abc" and "abc" before "b".
int32_t CompareOrdinalSign(qv::Ref<System::String> a, qv::Ref<System::String> b)
{
    int32_t n = a->Length() < b->Length() ? a->Length() : b->Length();
    for (int32_t i = 0; i < n; ++i)
        if (a->Chars()[i] != b->Chars()[i])
            return a->Chars()[i] < b->Chars()[i] ? -1 : 1;
    return a->Length() == b->Length() ? 0 : (a->Length() < b->Length() ? -1 : 1);
}
} // namespace

int32_t CompareCulture(qv::Ref<System::String> a, qv::Ref<System::String> b, const CultureData& culture,
                       bool ignoreCase)
{
    // Identity is tested before null, so two nulls give 0 and the checks below see at most one
    // null.
    if (a.get() == b.get())
        return 0;
    if (a.IsNull())
        return -1;
    if (b.IsNull())
        return 1;
    const UCollator* collator = CollatorFor(culture, ignoreCase);
    if (collator == nullptr)
        return CompareOrdinalSign(a, b);
    static_assert(sizeof(UChar) == sizeof(char16_t));
    UCollationResult r = ucol_strcoll(collator, reinterpret_cast<const UChar*>(a->Chars()), a->Length(),
                                      reinterpret_cast<const UChar*>(b->Chars()), b->Length());
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

int32_t CultureHash(qv::Ref<System::String> s, const CultureData& culture, bool ignoreCase)
{
    if (s.IsNull())
        ThrowArgumentNull("obj");
    const UCollator* collator = CollatorFor(culture, ignoreCase);
    uint32_t h = 2166136261u;
    if (collator == nullptr)
    {
        for (int32_t i = 0; i < s->Length(); ++i)
            h = (h ^ s->Chars()[i]) * 16777619u;
        return int32_t(h & 0x7fffffff);
    }
    // Strings that compare equal may differ in their characters but have identical sort keys, so
    // the key is hashed. ICU returns the length needed even when the buffer is too small: a
    // 300-byte key does not fit here and is produced again into the vector.
    uint8_t stackKey[256];
    const UChar* chars = reinterpret_cast<const UChar*>(s->Chars());
    int32_t n = ucol_getSortKey(collator, chars, s->Length(), stackKey, int32_t(sizeof stackKey));
    const uint8_t* key = stackKey;
    std::vector<uint8_t> bigKey;
    if (n > int32_t(sizeof stackKey))
    {
        bigKey.resize(size_t(n));
        n = ucol_getSortKey(collator, chars, s->Length(), bigKey.data(), n);
        key = bigKey.data();
    }
    for (int32_t i = 0; i < n; ++i)
        h = (h ^ key[i]) * 16777619u;
    // Clearing the top bit keeps the result from being negative.
    return int32_t(h & 0x7fffffff);
}

int32_t CompareCurrentCulture(qv::Ref<System::String> a, qv::Ref<System::String> b)
{
    return CompareCulture(a, b, CultureOf(nullptr), false);
}
} // namespace qv
