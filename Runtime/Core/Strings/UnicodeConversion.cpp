/*
 * Converts text between UTF-8 and UTF-16 into buffers the caller supplies, reporting how much was
 * written through the last argument. The UTF-8 reader takes a sequence length from the lead byte,
 * checks the bytes, then computes the code point. The UTF-16 writer copies a leading ASCII run
 * quickly and encodes the rest one code point at a time. UTF16ToUTF8String wraps that writer
 * around a string sized for the worst case.
 */
#include "Runtime/Core/Strings/UnicodeConversion.h"

namespace
{
// Classifies by lead byte alone. A stray continuation byte gives 0 and leads announcing five or
// six bytes give 4 or 5; IsLegal turns them down afterwards.
int TrailingBytes(unsigned char lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

bool IsLegal(const unsigned char* s, int length)
{
    const unsigned char lead = s[0];
    if (length == 1)
        return lead < 0x80;
    if (lead < 0xC2 || lead > 0xF4 || length > 4)
        return false;
    for (int i = 1; i < length; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    // Some leads narrow the second byte's range: after E0 and F0 lower values would be overlong,
    // after ED higher ones would encode surrogates, and after F4 they would pass U+10FFFF.
    switch (lead)
    {
    case 0xE0:
        return s[1] >= 0xA0;
    case 0xED:
        return s[1] <= 0x9F;
    case 0xF0:
        return s[1] >= 0x90;
    case 0xF4:
        return s[1] <= 0x8F;
    default:
        return true;
    }
}

// Each entry is the sum of the marker bits of a sequence of that length, so one subtraction
// removes them all. For C3 A9 the sum is 0x3169, and minus 0x3080 leaves 0xE9.
const uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};
} // namespace

bool ConvertUTF8toUTF16(const char* utf8, size_t byteCount, uint16_t* out, size_t outCapacity, size_t& unitsWritten)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
    size_t pos = 0;
    size_t written = 0;
    unitsWritten = 0;
    while (pos < byteCount)
    {
        const int extra = TrailingBytes(s[pos]);
        // Must come before IsLegal, which reads extra + 1 bytes and would otherwise run past the
        // input.
        if (pos + extra >= byteCount)
            break;
        if (!IsLegal(s + pos, extra + 1))
            return false;
        uint32_t cp = 0;
        for (int i = 0; i <= extra; ++i)
        {
            cp = (cp << 6) + s[pos + i];
        }
        cp -= kOffsets[extra];
        pos += static_cast<size_t>(extra) + 1;
        if (cp > 0xFFFF)
        {
            if (written + 2 > outCapacity)
                return false;
            // U+1F600 becomes 0xF600 here; its upper ten bits give D83D and its lower ten DE00.
            cp -= 0x10000;
            out[written++] = static_cast<uint16_t>(0xD800 + (cp >> 10));
            out[written++] = static_cast<uint16_t>(0xDC00 + (cp & 0x3FF));
        }
        else
        {
            if (written + 1 > outCapacity)
                return false;
            out[written++] = static_cast<uint16_t>(cp);
        }
    }
    unitsWritten = written;
    return true;
}

bool ConvertUTF16toUTF8(const uint16_t* utf16, size_t unitCount, char* out, size_t outCapacity, size_t& bytesWritten)
{
    // A leading ASCII run (most names and keys are all ASCII) is copied unit for unit.
    const size_t asciiLimit = unitCount < outCapacity ? unitCount : outCapacity;
    size_t written = 0;
    // Four units a step while all four are ASCII, then unit by unit to the run's end.
    for (; written + 4 <= asciiLimit; written += 4)
    {
        const uint16_t a = utf16[written], b = utf16[written + 1], c = utf16[written + 2], d = utf16[written + 3];
        // A bit at or above 0x80 in one unit survives the OR, so a single comparison covers four
        // units. On a break none of the four has been written, and the next loop takes them
        // singly.
        if ((a | b | c | d) >= 0x80)
            break;
        out[written] = static_cast<char>(a);
        out[written + 1] = static_cast<char>(b);
        out[written + 2] = static_cast<char>(c);
        out[written + 3] = static_cast<char>(d);
    }
    while (written < asciiLimit && utf16[written] < 0x80)
    {
        out[written] = static_cast<char>(utf16[written]);
        ++written;
    }
    // In the ASCII run one unit made one byte, so the byte count is also the index of the next
    // unit.
    for (size_t i = written; i < unitCount; ++i)
    {
        uint32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < unitCount && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        unsigned char buf[4];
        size_t n;
        if (cp < 0x80)
        {
            buf[0] = static_cast<unsigned char>(cp);
            n = 1;
        }
        else if (cp < 0x800)
        {
            buf[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
            buf[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            n = 2;
        }
        else if (cp < 0x10000)
        {
            buf[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
            buf[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            buf[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            n = 3;
        }
        else
        {
            buf[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
            buf[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            buf[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            buf[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            n = 4;
        }
        // Checked for the whole sequence, so the output never ends in the middle of a character.
        if (written + n > outCapacity)
            break;
        for (size_t k = 0; k < n; ++k)
            out[written++] = static_cast<char>(buf[k]);
    }
    bytesWritten = written;
    return true;
}

core::string UTF16ToUTF8String(const uint16_t* utf16, size_t unitCount, MemLabel label)
{
    core::string result(label);
    if (unitCount == 0)
        return result;
    result.resize(unitCount * 3, false); // a pair (2 units) needs 4 bytes, one unit at most 3
    size_t written = 0;
    ConvertUTF16toUTF8(utf16, unitCount, result.mutable_begin(), result.size(), written);
    result.resize(written);
    return result;
}
