// Temporary local converter until the engine's own (Runtime/Core/Strings) is committed; same
// contract: lenient, surrogate pairs kept both ways.
#include "Platform/Qorvex/Utf.h"

#include <cstdint>

namespace qv
{
namespace
{
int TrailingBytes(uint8_t lead)
{
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

bool Legal(const uint8_t* s, int length)
{
    uint8_t a;
    const uint8_t* src = s + length;
    switch (length)
    {
        default: return false;
        case 4: if ((a = *--src) < 0x80 || a > 0xBF) return false; [[fallthrough]];
        case 3: if ((a = *--src) < 0x80 || a > 0xBF) return false; [[fallthrough]];
        case 2:
            if ((a = *--src) > 0xBF) return false;
            switch (*s)
            {
                case 0xE0: if (a < 0xA0) return false; break;
                case 0xED: if (a > 0x9F) return false; break;
                case 0xF0: if (a < 0x90) return false; break;
                case 0xF4: if (a > 0x8F) return false; break;
                default: if (a < 0x80) return false;
            }
            [[fallthrough]];
        case 1:
            if (*s >= 0x80 && *s < 0xC2) return false;
    }
    return *s <= 0xF4;
}
}

bool ConvertUtf8ToUtf16(const char* in, size_t byteCount, char16_t* out, size_t* written)
{
    static const uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};
    const auto* s = reinterpret_cast<const uint8_t*>(in);
    const uint8_t* end = s + byteCount;
    size_t n = 0;
    while (s < end)
    {
        if (*s < 0x80)
        {
            out[n++] = *s++;
            continue;
        }
        int extra = TrailingBytes(*s);
        if (end - s <= extra)
            break;
        if (!Legal(s, extra + 1))
        {
            *written = 0;
            return false;
        }
        uint32_t ch = 0;
        for (int i = 0; i <= extra; ++i)
        {
            ch += *s++;
            if (i < extra)
                ch <<= 6;
        }
        ch -= kOffsets[extra];
        if (ch > 0xFFFF && ch <= 0x10FFFF)
        {
            ch -= 0x10000;
            out[n++] = char16_t(0xD800 + (ch >> 10));
            out[n++] = char16_t(0xDC00 + (ch & 0x3FF));
        }
        else if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
            out[n++] = 0xFFFD;
        else
            out[n++] = char16_t(ch);
    }
    *written = n;
    return true;
}

size_t ConvertUtf16ToUtf8(const char16_t* in, size_t unitCount, char* out, size_t capacity)
{
    size_t n = 0;
    for (size_t i = 0; i < unitCount; ++i)
    {
        uint32_t ch = in[i];
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < unitCount && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
        {
            ch = ((ch - 0xD800) << 10) + (uint32_t(in[i + 1]) - 0xDC00) + 0x10000;
            ++i;
        }
        size_t bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        if (n + bytes > capacity)
            break;
        switch (bytes)
        {
            case 4:
                out[n + 3] = char(0x80 | (ch & 0x3F));
                ch >>= 6;
                [[fallthrough]];
            case 3:
                out[n + 2] = char(0x80 | (ch & 0x3F));
                ch >>= 6;
                [[fallthrough]];
            case 2:
                out[n + 1] = char(0x80 | (ch & 0x3F));
                ch >>= 6;
                [[fallthrough]];
            default: break;
        }
        static const uint8_t kFirst[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};
        out[n] = char(ch | kFirst[bytes]);
        n += bytes;
    }
    return n;
}
}
