/*
 * Turns printf-style formats, numbers and raw bytes into text, and compares or parses text. The
 * functions that format into a core::string print into a fixed stack buffer first and copy the
 * result, cutting whatever does not fit. The string comparisons work on unsigned bytes and fold
 * only ASCII letters, and the case-insensitive prefix and suffix tests build on StrNICmp.
 */
#include "Runtime/Core/Format/Format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

core::string FormatVA(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    // A negative result means a formatting error and gives an empty string.
    if (n < 0)
        n = 0;
    // vsnprintf returns the length the full text would need, so for a cut text the length must be
    // limited to the buffer less its terminator.
    const size_t length = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
    return core::string(buffer, length, kMemString);
}

core::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string r = FormatVA(format, args);
    va_end(args);
    return r;
}

// Follows the same steps as FormatVA, but the result is labelled kMemTempAlloc instead of
// kMemString.
core::string FormatToTempString(const char* format, ...)
{
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        n = 0;
    const size_t length = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
    return core::string(buffer, length, kMemTempAlloc);
}

namespace
{
template <typename T> core::string NumberToString(const char* format, T value)
{
    char buffer[255];
    int n = snprintf(buffer, sizeof buffer, format, value);
    if (n < 0)
        n = 0;
    return core::string(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1,
                        kMemString);
}

inline unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}
} // namespace

core::string IntToString(int32_t value)
{
    return NumberToString("%i", value);
}
core::string UnsignedIntToString(uint32_t value)
{
    return NumberToString("%u", value);
}
core::string Int64ToString(int64_t value)
{
    return NumberToString("%lli", static_cast<long long>(value));
}
core::string UInt64ToString(uint64_t value)
{
    return NumberToString("%llu", static_cast<unsigned long long>(value));
}
core::string FloatToString(double value)
{
    // %f never uses an exponent and prints six decimals: 0.5 gives 0.500000.
    return NumberToString("%f", value);
}

int VsnPrintf(char* buffer, size_t size, const char* format, va_list args)
{
    // The result is the uncut length, so a value of size or more means the text did not fit.
    return vsnprintf(buffer, size, format, args);
}

int SnPrintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

long StringToInt(const char* text)
{
    return atol(text);
}

uint64_t StringToUInt64(const char* text)
{
    return strtoull(text, nullptr, 10);
}

int StrCmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y)
    {
        ++x;
        ++y;
    }
    // Comparing as unsigned puts bytes of 0x80 and above after ASCII, whatever the sign of char.
    return static_cast<int>(*x) - static_cast<int>(*y);
}

int StrICmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && Fold(*x) == Fold(*y))
    {
        ++x;
        ++y;
    }
    // Folding goes to lower case, so an underscore (95) sorts before every letter.
    return static_cast<int>(Fold(*x)) - static_cast<int>(Fold(*y));
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i)
    {
        const int d = static_cast<int>(Fold(x[i])) - static_cast<int>(Fold(y[i]));
        // No difference at a terminator means both strings ended here, so nothing past it is read.
        if (d != 0 || x[i] == 0)
            return d;
    }
    return 0;
}

bool BeginsWithCaseInsensitive(const char* text, const char* prefix)
{
    return StrNICmp(text, prefix, strlen(prefix)) == 0;
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    // The length test must come first: with a longer suffix the subtraction would point before the
    // text.
    return textLength >= suffixLength && memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    return textLength >= suffixLength && StrNICmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

// Writes 2 * count characters and no terminator; the byte 0x3A becomes 3a.
void BytesToHexString(const void* bytes, size_t count, char* output)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        output[2 * i] = kDigits[b[i] >> 4];
        output[2 * i + 1] = kDigits[b[i] & 15];
    }
}

core::string BytesToHexString(const void* bytes, size_t count)
{
    core::string r;
    r.resize(count * 2, false);
    BytesToHexString(bytes, count, r.mutable_begin());
    return r;
}

namespace
{
// Expects a hex digit. The ranges rely on ASCII order: 'A' gives 65 - 55 = 10 and 'a' gives 97 -
// 87 = 10.
inline int HexValue(char c)
{
    if (c <= '9')
        return c - '0';
    if (c <= 'Z')
        return c - 55;
    return c - 87;
}
} // namespace

void HexStringToBytes(const char* text, size_t count, void* output)
{
    unsigned char* out = static_cast<unsigned char*>(output);
    // The text must hold 2 * count digits, high half first: 3a gives 3 * 16 + 10 = 58.
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(((HexValue(text[2 * i]) << 4) | HexValue(text[2 * i + 1])) & 0xFF);
}

core::string FormatBytes(int64_t n)
{
    if (n < 0)
        return core::string("Unknown");
    // Units switch at half of the next one, so 512 bytes already read 0.5 KB and 524288 bytes 0.5
    // MB.
    if (n <= 511)
        return FormatToTempString("%lld B", static_cast<long long>(n));
    if (n < 524288)
        return FormatToTempString("%01.1f KB", static_cast<double>(n) * (1.0 / 1024.0));
    // The integer division drops the part below 1 KB first: 1572864 gives 1536, then 1.5 MB.
    if (n <= 536870911)
        return FormatToTempString("%01.1f MB", static_cast<double>(n / 1024) * (1.0 / 1024.0));
    return FormatToTempString("%01.2f GB", static_cast<double>(n / 1048576) * (1.0 / 1024.0));
}
