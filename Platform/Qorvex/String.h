#pragma once
// Immutable managed strings: 16-byte header, int32 length (UTF-16 code units) at byte 16, the
// characters from byte 20 and a terminating 0 that is not counted. Allocated without scanning.
#include "Platform/Qorvex/Object.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv
{
template <class T>
requires ManagedSlot<T>
class Array;
} // namespace qv

namespace System
{
enum class StringComparison : int32_t
{
    CurrentCulture = 0,
    CurrentCultureIgnoreCase = 1,
    InvariantCulture = 2,
    InvariantCultureIgnoreCase = 3,
    Ordinal = 4,
    OrdinalIgnoreCase = 5,
};

// Whether a split keeps the empty pieces.
enum class StringSplitOptions : int32_t
{
    None = 0,
    RemoveEmptyEntries = 1,
};

class String final : public Object
{
    QV_CLASS(String, Object)
  public:
    int32_t Length() const { return m_Length; }
    const char16_t* Chars() const { return &m_FirstChar; }
    char16_t* MutableChars() { return &m_FirstChar; } // only while building a new string
    std::u16string_view View() const { return std::u16string_view(Chars(), size_t(m_Length)); }
    char16_t operator[](int32_t i) const; // IndexOutOfRangeException outside [0, Length)

    qv::Ref<String> ToString() override { return this; }
    bool Equals(qv::Ref<Object> other) override;
    int32_t GetHashCode() override;

    // Allocation. Lengths are UTF-16 units.
    static qv::Ref<String> Allocate(int32_t length);
    static qv::Ref<String> FromUtf16(const char16_t* chars, int32_t length);
    static qv::Ref<String> FromUtf16(std::u16string_view s) { return FromUtf16(s.data(), int32_t(s.size())); }
    // Lenient: code points above U+FFFF become surrogate pairs; an illegal sequence gives the
    // empty string.
    static qv::Ref<String> FromUtf8(const char* utf8, size_t byteCount);
    static qv::Ref<String> FromUtf8(std::string_view s) { return FromUtf8(s.data(), s.size()); }
    static qv::Ref<String> Empty();
    // Lenient UTF-16 to UTF-8 (an unpaired surrogate is encoded as it is).
    std::string ToUtf8() const;

    static bool Equals(qv::Ref<String> a, qv::Ref<String> b);

    // Members of the class library (Platform/ClassLibrary/System/Text/StringMembers.cpp). Ordinal
    // unless noted; case mapping is the simple invariant mapping. Compare and CompareTo order by
    // the current culture (ICU collation); CompareOrdinal by UTF-16 code units.
    static bool IsNullOrEmpty(qv::Ref<String> s) { return s == nullptr || s->m_Length == 0; }
    static bool IsNullOrWhiteSpace(qv::Ref<String> s);
    static qv::Ref<String> Concat(qv::Ref<String> a, qv::Ref<String> b);
    static qv::Ref<String> Concat(qv::Ref<String> a, qv::Ref<String> b, qv::Ref<String> c);
    static qv::Ref<String> Concat(qv::Ref<String> a, qv::Ref<String> b, qv::Ref<String> c, qv::Ref<String> d);
    static qv::Ref<String> Concat(qv::Ref<Object> a, qv::Ref<Object> b);
    static qv::Ref<String> Join(qv::Ref<String> separator, qv::Ref<qv::Array<qv::Ref<String>>> values);
    static int32_t CompareOrdinal(qv::Ref<String> a, qv::Ref<String> b);
    static int32_t Compare(qv::Ref<String> a, qv::Ref<String> b, bool ignoreCase = false);
    static int32_t Compare(qv::Ref<String> a, qv::Ref<String> b, StringComparison comparisonType);
    // `culture`: a CultureInfo, null for the current culture.
    static int32_t Compare(qv::Ref<String> a, qv::Ref<String> b, bool ignoreCase, qv::Ref<Object> culture);
    int32_t CompareTo(qv::Ref<String> other);
    int32_t IndexOf(char16_t c, int32_t startIndex = 0);
    int32_t IndexOf(qv::Ref<String> value, int32_t startIndex = 0);
    int32_t IndexOfAny(qv::Ref<qv::Array<char16_t>> anyOf, int32_t startIndex = 0);
    int32_t LastIndexOf(char16_t c);
    int32_t LastIndexOf(qv::Ref<String> value);
    bool Contains(qv::Ref<String> value);
    bool StartsWith(qv::Ref<String> value);
    bool EndsWith(qv::Ref<String> value);
    qv::Ref<String> Substring(int32_t startIndex);
    qv::Ref<String> Substring(int32_t startIndex, int32_t length);
    qv::Ref<String> Insert(int32_t startIndex, qv::Ref<String> value);
    qv::Ref<String> Remove(int32_t startIndex);
    qv::Ref<String> Remove(int32_t startIndex, int32_t count);
    qv::Ref<String> Replace(char16_t oldChar, char16_t newChar);
    qv::Ref<String> Replace(qv::Ref<String> oldValue, qv::Ref<String> newValue);
    qv::Ref<String> Trim();
    qv::Ref<String> Trim(qv::Ref<qv::Array<char16_t>> trimChars);
    qv::Ref<String> TrimStart(qv::Ref<qv::Array<char16_t>> trimChars = nullptr);
    qv::Ref<String> TrimEnd(qv::Ref<qv::Array<char16_t>> trimChars = nullptr);
    qv::Ref<String> ToUpper();
    qv::Ref<String> ToLower();
    qv::Ref<String> ToUpperInvariant() { return ToUpper(); }
    qv::Ref<String> ToLowerInvariant() { return ToLower(); }
    qv::Ref<String> PadLeft(int32_t totalWidth, char16_t padding = u' ');
    qv::Ref<String> PadRight(int32_t totalWidth, char16_t padding = u' ');
    qv::Ref<qv::Array<char16_t>> ToCharArray();
    qv::Ref<qv::Array<qv::Ref<String>>> Split(qv::Ref<qv::Array<char16_t>> separators);
    qv::Ref<qv::Array<qv::Ref<String>>> Split(char16_t separator);
    // At every occurrence of the whole separator, left to right; an empty or null separator splits
    // at white space.
    qv::Ref<qv::Array<qv::Ref<String>>> Split(qv::Ref<String> separator, StringSplitOptions options);
    // Composite formatting ("{0}", "{0:F1}", "{0,5}", "{{"): args are objects (boxed values).
    static qv::Ref<String> Format(qv::Ref<String> format, qv::Ref<qv::Array<qv::Ref<Object>>> args);
    static qv::Ref<String> Format(qv::Ref<Object> provider, qv::Ref<String> format,
                                  qv::Ref<qv::Array<qv::Ref<Object>>> args);

  private:
    explicit String(int32_t length) : m_Length(length), m_FirstChar(0) {}
    int32_t m_Length;
    char16_t m_FirstChar;
};

// The text of a string that may be null (null gives the empty text).
inline std::string Utf8OrEmpty(const qv::Ref<String>& s)
{
    return s.IsNull() ? std::string() : s->ToUtf8();
}
} // namespace System

namespace qv
{
using String = System::String;
// Equality of managed strings (ordinal, null-aware).
inline bool StringEquals(Ref<String> a, Ref<String> b)
{
    return String::Equals(a.get(), b.get());
}
qv::Ref<String> InternLiteral(const char16_t* chars, size_t length);
} // namespace qv

// A managed string literal: interned on first use and kept in static storage (scanned), so
// nothing is allocated at program load and one literal always gives the same object.
#define QV_STR(literal)                                                                                                \
    (                                                                                                                  \
        []() -> ::qv::Ref<::System::String>                                                                            \
        {                                                                                                              \
            static const ::qv::Ref<::System::String> s_Literal =                                                       \
                ::qv::InternLiteral(literal, sizeof(literal) / sizeof(char16_t) - 1);                                  \
            return s_Literal;                                                                                          \
        }())
