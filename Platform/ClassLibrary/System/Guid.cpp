/*
 * Converts a Guid between text and fields, and compares and hashes it. Text passes through a
 * 16-byte array in the order the digits are written: Parse fills it and packs it into the fields,
 * and TextBytes unpacks the fields for ToString and Equals. Integer fields are taken most
 * significant byte first by shifting, so the text does not depend on the machine's byte order.
 */
#include "Platform/ClassLibrary/System/Guid.h"

#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/Qorvex/Exception.h"

#include <array>
#include <string_view>

QV_DEFINE_STRUCT(System::Guid, "System", "Guid", qv::kTypeAttrPublic | qv::kTypeAttrSerializable)
{
    using G = System::Guid;
    t.Field("_a", &G::_a, qv::kFieldAttrPrivate).Field("_b", &G::_b, qv::kFieldAttrPrivate);
    t.Field("_c", &G::_c, qv::kFieldAttrPrivate).Field("_d", &G::_d, qv::kFieldAttrPrivate);
    t.Field("_e", &G::_e, qv::kFieldAttrPrivate).Field("_f", &G::_f, qv::kFieldAttrPrivate);
    t.Field("_g", &G::_g, qv::kFieldAttrPrivate).Field("_h", &G::_h, qv::kFieldAttrPrivate);
    t.Field("_i", &G::_i, qv::kFieldAttrPrivate).Field("_j", &G::_j, qv::kFieldAttrPrivate);
    t.Field("_k", &G::_k, qv::kFieldAttrPrivate);
}

namespace System
{
static_assert(sizeof(Guid) == 16, "a Guid is its 16 bytes");

namespace
{
using Bytes = std::array<uint8_t, 16>; // in text order

[[noreturn]] void ThrowBadGuid()
{
    qv::Raise(qv::New<FormatException>(QV_STR(u"Unrecognized Guid format.")));
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The 32 digits of `text` (hyphens at the grouped form's places when `grouped`).
bool ReadDigits(std::u16string_view text, bool grouped, Bytes& out)
{
    // The exact length makes every index used below valid, so the loop needs no bounds tests.
    if (text.size() != (grouped ? 36u : 32u))
        return false;
    size_t at = 0;
    for (size_t byte = 0; byte < 16; ++byte)
    {
        // Hyphens belong at text positions 8, 13, 18 and 23. In the plain form the && chain stops
        // at `grouped`, so `at` is not advanced here.
        if (grouped && (byte == 4 || byte == 6 || byte == 8 || byte == 10) && text[at++] != u'-')
            return false;
        const int high = HexValue(text[at]), low = HexValue(text[at + 1]);
        if (high < 0 || low < 0)
            return false;
        out[byte] = uint8_t(high << 4 | low);
        at += 2;
    }
    return true;
}

Bytes TextBytes(const Guid& g)
{
    return {uint8_t(uint32_t(g._a) >> 24),
            uint8_t(uint32_t(g._a) >> 16),
            uint8_t(uint32_t(g._a) >> 8),
            uint8_t(g._a),
            uint8_t(uint16_t(g._b) >> 8),
            uint8_t(g._b),
            uint8_t(uint16_t(g._c) >> 8),
            uint8_t(g._c),
            g._d,
            g._e,
            g._f,
            g._g,
            g._h,
            g._i,
            g._j,
            g._k};
}
} // namespace

Guid Guid::Parse(qv::Ref<String> input)
{
    if (input == nullptr)
        qv::ThrowArgumentNull("input");
    std::u16string_view text = input->View();
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    Bytes b{};
    // The accepted lengths differ, so at most one call gets past its size check. A failed read can
    // leave `b` partly filled, but a successful one writes all 16 bytes.
    bool read = ReadDigits(text, false, b) || ReadDigits(text, true, b);
    // 38 is the grouped 36 characters plus a matching pair of brackets; the plain 32 digits are
    // not accepted inside brackets.
    if (!read && text.size() == 38 &&
        ((text.front() == u'{' && text.back() == u'}') || (text.front() == u'(' && text.back() == u')')))
        read = ReadDigits(text.substr(1, 36), true, b);
    if (!read)
        ThrowBadGuid();
    Guid g{};
    // Text starting "00112233-4455" gives _a = 0x00112233 and _b = 0x4455. The unsigned casts keep
    // a first byte of 0x80 or more from being shifted into the sign bit of an int.
    g._a = int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
    g._b = int16_t(uint16_t(b[4] << 8 | b[5]));
    g._c = int16_t(uint16_t(b[6] << 8 | b[7]));
    g._d = b[8], g._e = b[9], g._f = b[10], g._g = b[11], g._h = b[12], g._i = b[13], g._j = b[14], g._k = b[15];
    return g;
}

bool Guid::Equals(const Guid& other) const
{
    return TextBytes(*this) == TextBytes(other);
}

int32_t Guid::GetHashCode() const
{
    // The uint16_t cast stops a negative _c from sign-extending over _b: _b = 1 and _c = -1 give
    // 0x0001FFFF. Not every field takes part, so unequal Guids can share a hash.
    return _a ^ ((int32_t(_b) << 16) | uint16_t(_c)) ^ ((int32_t(_f) << 24) | _k);
}

qv::Ref<String> Guid::ToString() const
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const Bytes b = TextBytes(*this);
    // Holds 32 digits and 4 hyphens with no terminator, which is why the length is passed along.
    char text[36];
    size_t at = 0;
    for (size_t byte = 0; byte < 16; ++byte)
    {
        if (byte == 4 || byte == 6 || byte == 8 || byte == 10)
            text[at++] = '-';
        text[at++] = kDigits[b[byte] >> 4];
        text[at++] = kDigits[b[byte] & 15];
    }
    return String::FromUtf8(text, sizeof(text));
}
} // namespace System
