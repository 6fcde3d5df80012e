#pragma once
// Formatting values into engine strings, NUL-terminated string comparisons, hexadecimal text and
// sizes for people.
#include "Runtime/Core/Strings/String.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

enum
{
    kFormatBufferSize = 10240
};

// printf-style into a 10240-byte stack buffer; longer output is cut at 10239 characters.
core::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string FormatVA(const char* format, va_list args);
// The same, with a string under the temporary label.
core::string FormatToTempString(const char* format, ...) __attribute__((format(printf, 1, 2)));

core::string IntToString(int32_t value);
core::string UnsignedIntToString(uint32_t value);
core::string Int64ToString(int64_t value);
core::string UInt64ToString(uint64_t value);
core::string FloatToString(double value);

int VsnPrintf(char* buffer, size_t size, const char* format, va_list args);
int SnPrintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// No error reports: text that is no number gives 0; trailing characters are ignored.
long StringToInt(const char* text);
uint64_t StringToUInt64(const char* text);

int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, size_t n);
bool BeginsWithCaseInsensitive(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength);

// 2 x count lowercase digits, high nibble first; no terminator.
void BytesToHexString(const void* bytes, size_t count, char* output);
core::string BytesToHexString(const void* bytes, size_t count);
// Reads 2 x count characters into count bytes; nothing is validated.
void HexStringToBytes(const char* text, size_t count, void* output);

// "Unknown", "%lld B", "%01.1f KB", "%01.1f MB" or "%01.2f GB".
core::string FormatBytes(int64_t bytes);
