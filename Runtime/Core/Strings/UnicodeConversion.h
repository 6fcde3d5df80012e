#pragma once
// UTF-8 <-> UTF-16 conversion. Every code point survives the round trip: code points above
// U+FFFF become surrogate pairs, and a UTF-16 surrogate pair becomes one four-byte sequence.
#include "Runtime/Core/Strings/String.h"

#include <cstddef>
#include <cstdint>

// Lenient UTF-8 -> UTF-16. A sequence cut off by the end of the input ends the conversion
// successfully with what was converted so far. An illegal sequence (bad continuation byte, an
// overlong form, an encoded surrogate, a lead byte outside 0xC2-0xF4) fails: false and 0 units.
// One output unit per input byte always suffices; an output that runs out also fails.
bool ConvertUTF8toUTF16(const char* utf8, size_t byteCount, uint16_t* out, size_t outCapacity, size_t& unitsWritten);
// Lenient UTF-16 -> UTF-8. A high surrogate followed by a low one combines into one code point;
// an unpaired surrogate is encoded as its own value (three bytes). Stops when the output would
// run past its end; four bytes per unit always suffice. Always true.
bool ConvertUTF16toUTF8(const uint16_t* utf16, size_t unitCount, char* out, size_t outCapacity, size_t& bytesWritten);

// Engine-string conveniences over the converters above.
core::string UTF16ToUTF8String(const uint16_t* utf16, size_t unitCount, MemLabel label = kMemString);
