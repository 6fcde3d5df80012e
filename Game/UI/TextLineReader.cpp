/*
 * Turns the bytes of a text asset into strings, one line per call, and gathers its "key=value"
 * lines into a dictionary. ReadKeyValues is a loop over ReadLine and both share the position
 * cursor, so a table holds just the lines not yet read and leaves the reader at its end. Lines are
 * cut in the raw bytes and decoded afterwards; that works because in UTF-8 the bytes 13 and 10
 * never occur inside a longer sequence.
 */
#include "Game/UI/TextLineReader.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::TextLineReader, "", "TextLineReader") {}

namespace Game
{
TextLineReader::TextLineReader(qv::Ref<TarvoEngine::TextAsset> asset) : TextLineReader()
{
    if (!asset.IsNull())
        bytes = asset->get_bytes();
}

qv::Ref<System::String> TextLineReader::ReadLine()
{
    if (bytes.IsNull())
        return nullptr;
    const uint8_t* data = bytes->Data();
    const int32_t n = bytes->Length();
    // This skip also eats the LF of a CR LF pair and blank lines, so a returned line is never
    // empty. With "a\r\n\nb" the first call returns "a" and leaves position at 2; the second skips
    // both LFs and returns "b".
    while (position < n && data[position] < 32)
        ++position;
    if (position >= n)
    {
        position = n;
        return nullptr;
    }
    int32_t end = position;
    while (end < n && data[end] != 13 && data[end] != 10)
        ++end;
    qv::Ref<System::String> line = Decode(bytes, position, end - position);
    position = end < n ? end + 1 : n;
    return line;
}

qv::Ref<TextTable> TextLineReader::ReadKeyValues()
{
    qv::Ref<TextTable> table = qv::New<TextTable>();
    qv::Ref<System::String> comment = GraphRuntimeLiterals::TextCommentPrefix();
    qv::Ref<System::String> escape = GraphRuntimeLiterals::TextEscape();
    qv::Ref<System::String> replacement = GraphRuntimeLiterals::TextEscapeReplacement();
    for (qv::Ref<System::String> line = ReadLine(); !line.IsNull(); line = ReadLine())
    {
        const std::u16string_view text = line->View();
        if (text.starts_with(comment->View()))
            continue;
        // The first '=' splits the line, so a value may hold more of them: "a=b=c" gives key "a"
        // and value "b=c".
        const size_t eq = text.find(u'=');
        if (eq == std::u16string_view::npos || eq == 0 || eq + 1 == text.size())
            continue;
        // Trimming comes before the replacement, so whitespace that the replacement brings in at
        // either end of a value is kept.
        qv::Ref<System::String> key = System::String::FromUtf16(text.substr(0, eq))->Trim();
        qv::Ref<System::String> value =
            System::String::FromUtf16(text.substr(eq + 1))->Trim()->Replace(escape, replacement);
        table->set_Item(key, value);
    }
    return table;
}

qv::Ref<System::String> TextLineReader::Decode(qv::Ref<qv::Array<uint8_t>> data, int32_t start, int32_t count)
{
    if (data.IsNull())
        qv::ThrowArgumentNull("bytes");
    // Subtracting count from the length cannot overflow once both are known to be non-negative,
    // whereas start + count could.
    if (start < 0 || count < 0 || start > data->Length() - count)
        qv::ThrowArgumentOutOfRange(start < 0 ? "start" : "count");
    const uint8_t* p = data->Data() + start;
    const uint8_t* const end = p + count;
    std::u16string out;
    // Enough for any input: no byte yields more than one UTF-16 unit, and a four-byte sequence
    // yields two.
    out.reserve(size_t(count));
    constexpr char16_t kReplacement = 0xFFFD;
    while (p < end)
    {
        const uint8_t b = *p;
        if (b < 0x80)
        {
            out += char16_t(b);
            ++p;
            continue;
        }
        // The sequence length and the allowed range of its second byte (no overlong forms, no
        // surrogates, nothing above U+10FFFF); a maximal bad prefix becomes one replacement.
        int need = 0;
        uint8_t lo = 0x80, hi = 0xBF;
        uint32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF)
            need = 1, cp = b & 0x1Fu;
        else if (b >= 0xE0 && b <= 0xEF)
        {
            need = 2, cp = b & 0x0Fu;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            need = 3, cp = b & 0x07u;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        }
        else
        {
            // Continuation bytes without a lead, 0xC0, 0xC1 and anything above 0xF4 cannot start a
            // sequence.
            out += kReplacement;
            ++p;
            continue;
        }
        ++p;
        bool good = true;
        for (int i = 0; i < need; ++i)
        {
            // The offending byte is not consumed, so the outer loop looks at it again as a
            // possible start: E2 82 41 gives U+FFFD and then "A".
            if (p >= end || *p < lo || *p > hi)
            {
                good = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3Fu);
            ++p;
            // Only the second byte has a narrowed range; later ones take the full continuation
            // range.
            lo = 0x80, hi = 0xBF;
        }
        if (!good)
        {
            out += kReplacement;
            continue;
        }
        if (cp >= 0x10000)
        {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D
            // and lower bits 0x200 give DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        }
        else
            out += char16_t(cp);
    }
    return System::String::FromUtf16(out);
}
} // namespace Game
