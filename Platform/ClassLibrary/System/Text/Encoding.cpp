/*
 * Converts between the runtime's UTF-16 strings and byte arrays in UTF-8 or ASCII. The code page
 * number held by each Encoding object is its whole state, and both conversion directions branch on
 * it: UTF-8 is left to the string class, while ASCII is converted here unit by unit. GetEncoding
 * maps a name to one of the two getters, so code pages other than these two do not arise through
 * the static methods.
 */
#include "Platform/ClassLibrary/System/Text/Encoding.h"

#include <string>

QV_DEFINE_TYPE(System::Text::Encoding, "System.Text", "Encoding") {}

namespace System::Text
{
namespace
{
constexpr int32_t kUtf8CodePage = 65001;
constexpr int32_t kAsciiCodePage = 20127;

std::u16string LowerAscii(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}
} // namespace

qv::Ref<Encoding> Encoding::get_UTF8()
{
    return qv::New<Encoding>(kUtf8CodePage);
}

qv::Ref<Encoding> Encoding::get_ASCII()
{
    return qv::New<Encoding>(kAsciiCodePage);
}

qv::Ref<Encoding> Encoding::GetEncoding(qv::Ref<String> name)
{
    if (name.IsNull())
        qv::ThrowArgumentNull("name");
    // Only A to Z are folded, so the comparison does not depend on a culture; the error text below
    // still quotes the name as the caller spelled it.
    const std::u16string lower = LowerAscii(name->View());
    if (lower == u"utf-8" || lower == u"utf8")
        return get_UTF8();
    if (lower == u"us-ascii" || lower == u"ascii")
        return get_ASCII();
    const std::string text = "'" + name->ToUtf8() + "' is not a supported encoding name.";
    qv::ThrowArgument(text.c_str());
}

qv::Ref<qv::Array<uint8_t>> Encoding::GetBytes(qv::Ref<String> s)
{
    if (s.IsNull())
        qv::ThrowArgumentNull("s");
    if (m_CodePage == kUtf8CodePage)
    {
        const std::string utf8 = s->ToUtf8();
        qv::Ref<qv::Array<uint8_t>> bytes = qv::Array<uint8_t>::New(static_cast<int32_t>(utf8.size()));
        for (size_t i = 0; i < utf8.size(); ++i)
            (*bytes)[static_cast<int32_t>(i)] = static_cast<uint8_t>(utf8[i]);
        return bytes;
    }
    // One byte per UTF-16 unit, so the sizes match and a surrogate pair comes out as two question
    // marks.
    qv::Ref<qv::Array<uint8_t>> bytes = qv::Array<uint8_t>::New(s->Length());
    for (int32_t i = 0; i < s->Length(); ++i)
    {
        const char16_t c = s->Chars()[i];
        (*bytes)[i] = c < 128 ? static_cast<uint8_t>(c) : static_cast<uint8_t>('?');
    }
    return bytes;
}

qv::Ref<String> Encoding::GetString(qv::Ref<qv::Array<uint8_t>> bytes)
{
    if (bytes.IsNull())
        qv::ThrowArgumentNull("bytes");
    return GetString(bytes, 0, bytes->Length());
}

qv::Ref<String> Encoding::GetString(qv::Ref<qv::Array<uint8_t>> bytes, int32_t index, int32_t count)
{
    if (bytes.IsNull())
        qv::ThrowArgumentNull("bytes");
    // Written as a subtraction because index + count could overflow. With 5 bytes, index 3 and
    // count 2 pass (3 > 3 is false), while count 3 fails (3 > 2).
    if (index < 0 || count < 0 || index > bytes->Length() - count)
        qv::ThrowArgumentOutOfRange(index < 0 ? "index" : "count");
    const uint8_t* first = bytes->Data() + index;
    if (m_CodePage == kUtf8CodePage)
        return String::FromUtf8(reinterpret_cast<const char*>(first), static_cast<size_t>(count));
    // Prefilled with '?', so the loop writes just the bytes below 128 and the others keep the
    // replacement.
    std::u16string chars(static_cast<size_t>(count), u'?');
    for (int32_t i = 0; i < count; ++i)
        if (first[i] < 128)
            chars[static_cast<size_t>(i)] = first[i];
    return String::FromUtf16(chars);
}
} // namespace System::Text
