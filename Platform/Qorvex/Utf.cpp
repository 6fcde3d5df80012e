// The runtime's strings use the engine's lenient converters (surrogate pairs kept both ways).
#include "Platform/Qorvex/Utf.h"

#include "Runtime/Core/Strings/UnicodeConversion.h"

#include <cstdint>

namespace qv
{
bool ConvertUtf8ToUtf16(const char* in, size_t byteCount, char16_t* out, size_t* written)
{
    size_t n = 0;
    bool ok = ConvertUTF8toUTF16(in, byteCount, reinterpret_cast<uint16_t*>(out), byteCount, n);
    *written = ok ? n : 0;
    return ok;
}

size_t ConvertUtf16ToUtf8(const char16_t* in, size_t unitCount, char* out, size_t capacity)
{
    size_t n = 0;
    ConvertUTF16toUTF8(reinterpret_cast<const uint16_t*>(in), unitCount, out, capacity, n);
    return n;
}
} // namespace qv
