#pragma once
// The runtime's entry to the engine's lenient UTF converters (surrogate pairs kept both ways).
#include <cstddef>

namespace qv
{
// Writes at most one unit per input byte. False (and *written = 0) on an illegal sequence; a
// sequence cut off at the end stops the conversion successfully.
bool ConvertUtf8ToUtf16(const char* in, size_t byteCount, char16_t* out, size_t* written);
// `capacity` of four bytes per unit always suffices; an unpaired surrogate is encoded as it is.
size_t ConvertUtf16ToUtf8(const char16_t* in, size_t unitCount, char* out, size_t capacity);
} // namespace qv
