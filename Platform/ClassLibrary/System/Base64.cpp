// Convert's Base64 forms. Decoding is for outside text: every character is checked, the output is
// sized from the checked text (never from a claim inside it).
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/ClassLibrary/System/Math.h"
#include "Platform/Qorvex/Primitives.h"
#include "Platform/Qorvex/String.h"

#include <cstring>

namespace System
{
namespace
{
// A character's position is its six-bit value. Base64Digit holds the inverse as ranges, so the two
// must agree.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Digit(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    // Padding and white space also land here; the decoder's second pass relies on that to skip
    // them.
    return -1;
}

bool IsBase64White(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}
} // namespace

qv::Ref<String> Convert::ToBase64String(const uint8_t* data, size_t size)
{
    // The bound keeps the text length within int32_t: the largest size accepted, 1610612730 bytes,
    // gives 2147483640 characters.
    if (size > size_t(INT32_MAX / 4) * 3 - 3)
        qv::ThrowArgumentOutOfRange("length");
    // Rounds up to whole groups of three bytes, four characters each: 4 bytes give 6 / 3 * 4 = 8.
    const int32_t length = int32_t((size + 2) / 3 * 4);
    qv::Ref<String> s = String::Allocate(length);
    char16_t* out = s->MutableChars();
    size_t i = 0;
    for (; i + 3 <= size; i += 3)
    {
        // Three bytes make 24 bits, cut into four six-bit digits from the top. "Man" is 0x4D616E,
        // digits 19, 22, 5 and 46, so "TWFu".
        const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        *out++ = char16_t(kBase64Alphabet[v >> 18]);
        *out++ = char16_t(kBase64Alphabet[(v >> 12) & 63]);
        *out++ = char16_t(kBase64Alphabet[(v >> 6) & 63]);
        *out++ = char16_t(kBase64Alphabet[v & 63]);
    }
    if (size - i == 1)
    {
        // Eight bits need two digits, the second filled up with four zero bits: 0x4D becomes
        // "TQ==".
        const uint32_t v = uint32_t(data[i]) << 16;
        *out++ = char16_t(kBase64Alphabet[v >> 18]);
        *out++ = char16_t(kBase64Alphabet[(v >> 12) & 63]);
        *out++ = u'=';
        *out++ = u'=';
    }
    else if (size - i == 2)
    {
        // Sixteen bits need three digits, the last filled up with two zero bits: "Ma" becomes
        // "TWE=".
        const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8;
        *out++ = char16_t(kBase64Alphabet[v >> 18]);
        *out++ = char16_t(kBase64Alphabet[(v >> 12) & 63]);
        *out++ = char16_t(kBase64Alphabet[(v >> 6) & 63]);
        *out++ = u'=';
    }
    return s;
}

qv::Ref<String> Convert::ToBase64String(qv::Ref<qv::Array<uint8_t>> bytes)
{
    if (bytes == nullptr)
        qv::ThrowArgumentNull("inArray");
    return ToBase64String(bytes->Data(), size_t(bytes->Length()));
}

bool Convert::TryFromBase64String(qv::Ref<String> s, std::vector<uint8_t>& bytes)
{
    // Cleared before any check, so a false return leaves the vector empty.
    bytes.clear();
    if (s == nullptr)
        return false;
    const char16_t* chars = s->Chars();
    const int32_t n = s->Length();
    // First pass: count the digits and the padding, refusing anything else.
    size_t digits = 0, padding = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t c = chars[i];
        if (IsBase64White(c))
            continue;
        if (c == u'=')
        {
            ++padding;
            continue;
        }
        if (padding > 0 || Base64Digit(c) < 0)
            return false; // a digit after padding, or outside the alphabet
        ++digits;
    }
    // With at most two padding marks, a last group has two or three digits and never a lone one,
    // which could not fill a byte. The limit also refuses "====". Empty or all-white text passes
    // and gives no bytes.
    if ((digits + padding) % 4 != 0 || padding > 2)
        return false;
    // Whole groups give three bytes each and a padded one at most two, so the pushes below do not
    // reallocate.
    bytes.reserve(digits / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const int d = Base64Digit(chars[i]);
        // After the first pass only white space and padding can be negative here.
        if (d < 0)
            continue;
        acc = (acc << 6) | uint32_t(d);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            bytes.push_back(uint8_t(acc >> bits));
            // Keeps just the bits not yet output. For "TQ==", 19 then 16 make 1232 in 12 bits;
            // 1232 >> 4 is 77, and the four low bits stay behind unused.
            acc &= (1u << bits) - 1;
        }
    }
    return true;
}

qv::Ref<qv::Array<uint8_t>> Convert::FromBase64String(qv::Ref<String> s)
{
    if (s == nullptr)
        qv::ThrowArgumentNull("s");
    std::vector<uint8_t> bytes;
    // The exception for bad text is raised here, leaving the Try form usable where bad input is
    // expected.
    if (!TryFromBase64String(s, bytes))
        qv::Raise(qv::New<FormatException>(QV_STR(u"The input is not a valid Base-64 string.")));
    qv::Ref<qv::Array<uint8_t>> array = qv::Array<uint8_t>::New(int32_t(bytes.size()));
    // An empty vector's data pointer may be null, which memcpy must not be given.
    if (!bytes.empty())
        std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}
} // namespace System
