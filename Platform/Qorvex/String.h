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
template <class T> class Array;
}

namespace System
{
class String final : public Object
{
    QV_CLASS(String, Object)
  public:
    int32_t Length() const { return m_Length; }
    const char16_t* Chars() const { return &m_FirstChar; }
    char16_t* MutableChars() { return &m_FirstChar; } // only while building a new string
    std::u16string_view View() const { return std::u16string_view(Chars(), size_t(m_Length)); }
    char16_t operator[](int32_t i) const; // IndexOutOfRangeException outside [0, Length)

    String* ToString() override { return this; }
    bool Equals(Object* other) override;
    int32_t GetHashCode() override;

    // Allocation. Lengths are UTF-16 units.
    static String* Allocate(int32_t length);
    static String* FromUtf16(const char16_t* chars, int32_t length);
    static String* FromUtf16(std::u16string_view s) { return FromUtf16(s.data(), int32_t(s.size())); }
    // Lenient: code points above U+FFFF become surrogate pairs; an illegal sequence gives the
    // empty string.
    static String* FromUtf8(const char* utf8, size_t byteCount);
    static String* FromUtf8(std::string_view s) { return FromUtf8(s.data(), s.size()); }
    static String* Empty();
    // Lenient UTF-16 to UTF-8 (an unpaired surrogate is encoded as it is).
    std::string ToUtf8() const;

    static bool Equals(const String* a, const String* b);

    // Members of the class library (Platform/ClassLibrary/System/Text/StringMembers.cpp). Ordinal
    // unless noted; case mapping is the simple invariant mapping.
    static bool IsNullOrEmpty(const String* s) { return s == nullptr || s->m_Length == 0; }
    static bool IsNullOrWhiteSpace(const String* s);
    static String* Concat(String* a, String* b);
    static String* Concat(String* a, String* b, String* c);
    static String* Concat(String* a, String* b, String* c, String* d);
    static String* Concat(Object* a, Object* b);
    static String* Join(String* separator, qv::Array<qv::Ref<String>>* values);
    static int32_t CompareOrdinal(String* a, String* b);
    static int32_t Compare(String* a, String* b, bool ignoreCase = false);
    int32_t CompareTo(String* other);
    int32_t IndexOf(char16_t c, int32_t startIndex = 0);
    int32_t IndexOf(String* value, int32_t startIndex = 0);
    int32_t IndexOfAny(qv::Array<char16_t>* anyOf, int32_t startIndex = 0);
    int32_t LastIndexOf(char16_t c);
    int32_t LastIndexOf(String* value);
    bool Contains(String* value);
    bool StartsWith(String* value);
    bool EndsWith(String* value);
    String* Substring(int32_t startIndex);
    String* Substring(int32_t startIndex, int32_t length);
    String* Insert(int32_t startIndex, String* value);
    String* Remove(int32_t startIndex);
    String* Remove(int32_t startIndex, int32_t count);
    String* Replace(char16_t oldChar, char16_t newChar);
    String* Replace(String* oldValue, String* newValue);
    String* Trim();
    String* Trim(qv::Array<char16_t>* trimChars);
    String* TrimStart(qv::Array<char16_t>* trimChars = nullptr);
    String* TrimEnd(qv::Array<char16_t>* trimChars = nullptr);
    String* ToUpper();
    String* ToLower();
    String* ToUpperInvariant() { return ToUpper(); }
    String* ToLowerInvariant() { return ToLower(); }
    String* PadLeft(int32_t totalWidth, char16_t padding = u' ');
    String* PadRight(int32_t totalWidth, char16_t padding = u' ');
    qv::Array<char16_t>* ToCharArray();
    qv::Array<qv::Ref<String>>* Split(qv::Array<char16_t>* separators);
    qv::Array<qv::Ref<String>>* Split(char16_t separator);
    // Composite formatting ("{0}", "{0:F1}", "{0,5}", "{{"): args are objects (boxed values).
    static String* Format(String* format, qv::Array<qv::Ref<Object>>* args);
    static String* Format(Object* provider, String* format, qv::Array<qv::Ref<Object>>* args);

  private:
    explicit String(int32_t length) : m_Length(length), m_FirstChar(0) {}
    int32_t m_Length;
    char16_t m_FirstChar;
};
} // namespace System

namespace qv
{
using String = System::String;
// Equality of managed strings (ordinal, null-aware).
inline bool StringEquals(Ref<String> a, Ref<String> b)
{
    return String::Equals(a.get(), b.get());
}
String* InternLiteral(const char16_t* chars, size_t length);
} // namespace qv

// A managed string literal: interned on first use and kept in static storage (scanned), so
// nothing is allocated at program load and one literal always gives the same object.
#define QV_STR(literal)                                                                                                \
    (                                                                                                                  \
        []() -> ::System::String*                                                                                      \
        {                                                                                                              \
            static ::System::String* s_Literal = ::qv::InternLiteral(literal, sizeof(literal) / sizeof(char16_t) - 1); \
            return s_Literal;                                                                                          \
        }())
