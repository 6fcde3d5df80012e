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
}
