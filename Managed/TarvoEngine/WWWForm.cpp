/*
 * Collects form fields and encodes them into a request body, using byte-level escaping helpers
 * that the text codec can share. A form holds two parallel lists, names and raw value bytes, that
 * grow together; building the body walks them by index, encodes both sides and joins the pairs.
 * Encoding and decoding take the escape byte and the space substitute as parameters, so one pair
 * of routines serves more than one format. Output is gathered in a native vector and copied into a
 * managed array at the end.
 */
#include "Managed/TarvoEngine/WWWForm.h"

#include "Managed/TarvoEngine/MathTypes.h"

#include <cstring>
#include <string_view>
#include <vector>

QV_DEFINE_TYPE(TarvoEngine::WWWTextCodec, "TarvoEngine", "WWWTextCodec") {}

QV_DEFINE_TYPE(TarvoEngine::WWWForm, "TarvoEngine", "WWWForm")
{
    t.Field("formData", &WWWForm::formData, qv::kFieldAttrPrivate);
    t.Field("fieldNames", &WWWForm::fieldNames, qv::kFieldAttrPrivate);
    t.Field("boundary", &WWWForm::boundary, qv::kFieldAttrPrivate);
}

namespace
{
using Bytes = qv::Ref<qv::Array<uint8_t>>;

// What each escaping must write as an escape besides the bytes outside 32..126.
constexpr std::string_view kUrlForbidden = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
constexpr std::string_view kQpForbidden = "=_?\"'%,!#$&@;:<>()[]{}|^\\/`";
constexpr std::string_view kUpperHex = "0123456789ABCDEF";
constexpr std::string_view kLowerHex = "0123456789abcdef";

Bytes ManagedBytes(const uint8_t* data, size_t size)
{
    Bytes bytes = qv::Array<uint8_t>::New(static_cast<int32_t>(size));
    // An empty vector may give a null data pointer, so the copy is skipped and an empty array is
    // returned.
    if (size != 0)
        std::memcpy(bytes->Data(), data, size);
    return bytes;
}

Bytes ManagedBytes(std::string_view text)
{
    return ManagedBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool ContainsByte(Bytes set, uint8_t b)
{
    // A null set raises instead of counting as empty.
    if (set.IsNull())
        qv::ThrowArgumentNull("array");
    for (uint8_t c : *set)
        if (c == b)
            return true;
    return false;
}

// The high four bits come first: 0x2F with upper-case digits gives '2' then 'F'. The digit table
// needs at least 16 entries.
Bytes TwoHexDigits(uint8_t b, Bytes digits)
{
    Bytes out = qv::Array<uint8_t>::New(2);
    (*out)[0] = (*digits)[b >> 4];
    (*out)[1] = (*digits)[b & 15];
    return out;
}

int HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Gives '?' when either character is not a hex digit: "41" gives 0x41, "4G" gives '?'. The caller
// must make sure that offset + 1 is inside the array.
uint8_t ByteOfHex(Bytes b, int32_t offset)
{
    const int high = HexValue((*b)[offset]);
    const int low = high < 0 ? -1 : HexValue((*b)[offset + 1]);
    return high < 0 || low < 0 ? static_cast<uint8_t>('?') : static_cast<uint8_t>(high * 16 + low);
}

// True when the bytes all lie in 32..126, which includes the space and holds for an empty array.
bool SevenBitCleanBytes(Bytes input)
{
    for (uint8_t c : *input)
        if (c < 32 || c > 126)
            return false;
    return true;
}

// With '%' as escape, '+' for space, the URL set and upper-case digits, "a b&c" becomes "a+b%26c".
// The escape byte and the space substitute should be in the forbidden set, or a literal one could
// not be told apart when decoding; the URL set has both '%' and '+'.
Bytes EncodeBytes(Bytes input, uint8_t escapeChar, uint8_t space, Bytes forbidden, bool uppercase)
{
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(input->Length()) * 2);
    const std::string_view hex = uppercase ? kUpperHex : kLowerHex;
    for (uint8_t c : *input)
    {
        // Comes before the range and set tests, so a space is replaced by one byte and is not
        // escaped.
        if (c == 32)
            out.push_back(space);
        else if (c < 32 || c > 126 || ContainsByte(forbidden, c))
        {
            out.push_back(escapeChar);
            out.push_back(static_cast<uint8_t>(hex[c >> 4]));
            out.push_back(static_cast<uint8_t>(hex[c & 15]));
        }
        else
            out.push_back(c);
    }
    return ManagedBytes(out.data(), out.size());
}

// The reverse of EncodeBytes: with '%' and '+', "a%20b+c" becomes "a b c". The result is never
// longer than the input.
Bytes DecodeBytes(Bytes input, uint8_t escapeChar, uint8_t space)
{
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(input->Length()));
    const int32_t length = input->Length();
    for (int32_t i = 0; i < length; ++i)
    {
        const uint8_t c = (*input)[i];
        if (c == space)
            out.push_back(32);
        else if (c == escapeChar && i + 2 < length)
        {
            out.push_back(ByteOfHex(input, i + 1));
            i += 2;
        }
        else
            out.push_back(c);
    }
    return ManagedBytes(out.data(), out.size());
}
} // namespace

namespace TarvoEngine
{
qv::Ref<qv::Array<uint8_t>> WWWTextCodec::UrlForbidden()
{
    return ManagedBytes(kUrlForbidden);
}

qv::Ref<qv::Array<uint8_t>> WWWTextCodec::QpForbidden()
{
    return ManagedBytes(kQpForbidden);
}

qv::Ref<System::String> WWWTextCodec::AsciiText(qv::Ref<qv::Array<uint8_t>> bytes)
{
    return System::Text::Encoding::get_ASCII()->GetString(bytes);
}

// Creates the lists before fields can be added and fills the boundary with 40 random letters and
// digits.
void WWWForm::QvAfterNew()
{
    formData = qv::New<System::Collections::Generic::List<qv::Ref<qv::Array<uint8_t>>>>();
    fieldNames = qv::New<System::Collections::Generic::List<qv::Ref<System::String>>>();
    boundary = qv::Array<uint8_t>::New(40);
    for (int32_t i = 0; i < 40; ++i)
    {
        // Folds one run of numbers onto three ranges: up to 57 stays a digit, 58 to 83 become 'A'
        // to 'Z', and 84 to 109 become 'a' to 'z'. The second test looks at the value already
        // shifted by the first, so 84 goes to 91 and then to 97.
        int32_t r = Random::Range(48, 110);
        if (r > 57)
            r += 7;
        if (r > 90)
            r += 6;
        (*boundary)[i] = static_cast<uint8_t>(r);
    }
}

void WWWForm::AppendField(qv::Ref<System::String> name, qv::Ref<qv::Array<uint8_t>> value)
{
    // Both lists grow together, since FormBody pairs them by index. Repeated names are kept as
    // separate fields.
    fieldNames->Add(name);
    formData->Add(value);
}

qv::Ref<System::Collections::Generic::Dictionary<qv::Ref<System::String>, qv::Ref<System::String>>>
WWWForm::FormHeaders()
{
    // A new table is made on each call, so changes by one caller do not reach the next.
    auto headers =
        qv::New<System::Collections::Generic::Dictionary<qv::Ref<System::String>, qv::Ref<System::String>>>();
    headers->set_Item(QV_STR(u"Content-Type"), QV_STR(kContentType));
    return headers;
}

qv::Ref<qv::Array<uint8_t>> WWWForm::FormBody()
{
    std::vector<uint8_t> out;
    out.reserve(1024);
    for (int32_t i = 0; i < fieldNames->get_Count(); ++i)
    {
        if (i > 0)
            out.push_back('&');
        // Names are turned into UTF-8 bytes here, while values are already bytes. Encoding comes
        // before joining, so the '&' and '=' separators are written unescaped.
        Bytes name = WWWTextCodec::URLEncode(System::Text::Encoding::get_UTF8()->GetBytes(fieldNames->get_Item(i)));
        Bytes value = WWWTextCodec::URLEncode(formData->get_Item(i));
        out.insert(out.end(), name->begin(), name->end());
        out.push_back('=');
        out.insert(out.end(), value->begin(), value->end());
    }
    // A form without fields gives an empty array, not null.
    return ManagedBytes(out.data(), out.size());
}
} // namespace TarvoEngine

// The forwarding methods generated from WWWForm.api.
#include "Managed/TarvoEngine/WWWForm.api.inc"
