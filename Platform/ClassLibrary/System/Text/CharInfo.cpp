// Simple case mapping for Latin-1, Latin Extended-A, Greek and Cyrillic, and white space as the
// class library defines it.
#include "Platform/ClassLibrary/System/Text/StringExtras.h"

namespace qv
{
// Tests run from the lowest range up, and a unit that no test claims comes back unchanged, such as
// U+00DF, which has no single-unit upper case here.
char16_t ToUpperInvariant(char16_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? char16_t(c - 32) : c;
    if (c == 0xB5)
        return 0x39C;
    // U+00F7 is the division sign in the middle of the letters; shifting it by 32 would turn it
    // into the multiplication sign U+00D7.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char16_t(c - 32);
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F)
    {
        // Upper case is odd and lower case even in these two runs, the reverse of the rest of the
        // block: U+013A goes to U+0139.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) == 0 ? char16_t(c - 1) : c;
        if (c == 0x131)
            return 'I';
        return (c & 1) == 1 && c != 0x138 && c != 0x149 ? char16_t(c - 1) : c;
    }
    // Final sigma U+03C2 is kept out because minus 32 gives the unassigned U+03A2; it shares the
    // capital U+03A3 with U+03C3.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return char16_t(c - 32);
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x430 && c <= 0x44F)
        return char16_t(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return char16_t(c - 80);
    return c;
}

char16_t ToLowerInvariant(char16_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return char16_t(c + 32);
    // Must come before the Latin Extended-A block, whose even-to-odd step would give U+0179.
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x100 && c <= 0x17F)
    {
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) == 1 ? char16_t(c + 1) : c;
        if (c == 0x130)
            return 'i';
        return (c & 1) == 0 && c != 0x138 ? char16_t(c + 1) : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return char16_t(c + 32);
    if (c >= 0x410 && c <= 0x42F)
        return char16_t(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return char16_t(c + 80);
    return c;
}

bool IsWhiteSpace(char16_t c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

// Above ASCII, having a case mapping in either direction is enough; the ranges add letters without
// one, such as U+00DF.
bool IsLetter(char16_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return ToUpperInvariant(c) != ToLowerInvariant(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c <= 0x24F) ||
           (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
}
} // namespace qv
