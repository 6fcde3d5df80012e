/*
 * Declares character tests and single-unit case mappings that use no locale, and wraps them as the
 * static members of Char.
 */
#pragma once
// Character classification and simple case mapping (invariant), without locales.
#include <cstdint>

namespace qv
{
char16_t ToUpperInvariant(char16_t c);
char16_t ToLowerInvariant(char16_t c);
bool IsWhiteSpace(char16_t c);
bool IsDigit(char16_t c);
bool IsLetter(char16_t c);
} // namespace qv

namespace System
{
// System.Char's static members.
struct Char
{
    static bool IsWhiteSpace(char16_t c) { return qv::IsWhiteSpace(c); }
    static bool IsDigit(char16_t c) { return qv::IsDigit(c); }
    static bool IsLetter(char16_t c) { return qv::IsLetter(c); }
    static bool IsLetterOrDigit(char16_t c) { return qv::IsLetter(c) || qv::IsDigit(c); }
    // Upper case is whatever lower-casing changes: 'A' maps to 'a' and counts, while 'a' and '1'
    // map to themselves and do not.
    static bool IsUpper(char16_t c) { return qv::ToLowerInvariant(c) != c; }
    static bool IsLower(char16_t c) { return qv::ToUpperInvariant(c) != c; }
    static char16_t ToUpper(char16_t c) { return qv::ToUpperInvariant(c); }
    static char16_t ToLower(char16_t c) { return qv::ToLowerInvariant(c); }
};
} // namespace System
