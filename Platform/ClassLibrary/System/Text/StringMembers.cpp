// Members of System.String (declared with the class in the runtime core).
#include "Platform/ClassLibrary/System/Collections/Generic/Comparers.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/ClassLibrary/System/Globalization/Collation.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/ClassLibrary/System/Text/StringExtras.h"
#include "Platform/Qorvex/Runtime.h"

#include <string>
#include <utility>
#include <vector>

namespace System
{
namespace
{
using U16 = std::u16string;
// The count goes along with the pointer, so p needs no terminator and may point into the middle of
// another string, as TrimImpl and Substring use it.
qv::Ref<String> Make(const char16_t* p, size_t n)
{
    return String::FromUtf16(p, int32_t(n));
}
qv::Ref<String> Make(const U16& s)
{
    return Make(s.data(), s.size());
}
// A null or empty set stands for white space, which is where Trim() without arguments and Split
// without separators get their default. Otherwise the set is scanned from its start for every
// character tested, so the cost grows with string length times set size.
bool InSet(char16_t c, qv::Ref<qv::Array<char16_t>> set)
{
    if (set == nullptr || set->Length() == 0)
        return qv::IsWhiteSpace(c);
    for (int32_t i = 0; i < set->Length(); ++i)
        if (set->Data()[i] == c)
            return true;
    return false;
}
// Moves b and e inward over characters of the set and copies the half-open range from b to e. For
// "  ab " trimmed at both ends, b stops at 2 and e at 4, which gives "ab".
qv::Ref<String> TrimImpl(qv::Ref<String> s, qv::Ref<qv::Array<char16_t>> set, bool start, bool end)
{
    int32_t b = 0, e = s->Length();
    // Comparing b with e keeps the scans inside the string. When all of the text is trimmed from
    // the front, b reaches e, the second loop does not run and the result is empty.
    if (start)
        while (b < e && InSet(s->Chars()[b], set))
            b++;
    if (end)
        while (e > b && InSet(s->Chars()[e - 1], set))
            e--;
    // With nothing to trim the same object comes back instead of a copy, so callers cannot count
    // on getting a new string.
    if (b == 0 && e == s->Length())
        return s;
    return Make(s->Chars() + b, size_t(e - b));
}
} // namespace

bool String::IsNullOrWhiteSpace(qv::Ref<String> s)
{
    if (s == nullptr)
        return true;
    // An empty string gives true, since the loop finds no character that is not white space.
    for (int32_t i = 0; i < s->m_Length; ++i)
        if (!qv::IsWhiteSpace(s->Chars()[i]))
            return false;
    return true;
}

qv::Ref<String> String::Concat(qv::Ref<String> a, qv::Ref<String> b)
{
    return Concat(a, b, nullptr, nullptr);
}
qv::Ref<String> String::Concat(qv::Ref<String> a, qv::Ref<String> b, qv::Ref<String> c)
{
    return Concat(a, b, c, nullptr);
}
// The String overloads with fewer arguments end up here with null for the missing parts. A null
// part counts as empty. The lengths are summed first, one string of that size is allocated and the
// parts are copied in order: for "ab", null, "c", null the total is 3 and the copies go to offsets
// 0 and 2.
qv::Ref<String> String::Concat(qv::Ref<String> a, qv::Ref<String> b, qv::Ref<String> c, qv::Ref<String> d)
{
    qv::Ref<String> parts[] = {a, b, c, d};
    // The sum of four 32-bit lengths may not fit 32 bits, so it is kept in 64 bits and checked
    // before it is narrowed for Allocate.
    int64_t total = 0;
    for (qv::Ref<String> p : parts)
        total += p ? p->m_Length : 0;
    if (total > INT32_MAX)
        qv::ThrowOverflow();
    qv::Ref<String> r = Allocate(int32_t(total));
    int32_t at = 0;
    for (qv::Ref<String> p : parts)
        if (p != nullptr)
        {
            std::char_traits<char16_t>::copy(r->MutableChars() + at, p->Chars(), size_t(p->m_Length));
            at += p->m_Length;
        }
    return r;
}
// A null object adds nothing to the text, and neither does an object whose ToString returns null.
qv::Ref<String> String::Concat(qv::Ref<Object> a, qv::Ref<Object> b)
{
    qv::Ref<String> sa = a ? a->ToString() : nullptr;
    qv::Ref<String> sb = b ? b->ToString() : nullptr;
    return Concat(sa, sb);
}

// A null element adds no text but keeps its separator, so "a", null, "b" joined with "," gives
// "a,,b". A null separator puts the elements directly next to each other, and an empty array gives
// an empty string.
qv::Ref<String> String::Join(qv::Ref<String> separator, qv::Ref<qv::Array<qv::Ref<String>>> values)
{
    if (values == nullptr)
        qv::ThrowArgumentNull("value");
    U16 out;
    for (int32_t i = 0; i < values->Length(); ++i)
    {
        if (i > 0 && separator)
            out.append(separator->Chars(), size_t(separator->m_Length));
        if (qv::Ref<String> v = values->Data()[i].get())
            out.append(v->Chars(), size_t(v->m_Length));
    }
    return Make(out);
}

int32_t String::CompareOrdinal(qv::Ref<String> a, qv::Ref<String> b)
{
    return qv::CompareOrdinal(a, b);
}

// Gives CultureOf a null culture, the same choice that CompareTo and the CurrentCulture cases
// make.
int32_t String::Compare(qv::Ref<String> a, qv::Ref<String> b, bool ignoreCase)
{
    return qv::CompareCulture(a, b, qv::CultureOf(nullptr), ignoreCase);
}

int32_t String::Compare(qv::Ref<String> a, qv::Ref<String> b, bool ignoreCase, qv::Ref<Object> culture)
{
    return qv::CompareCulture(a, b, qv::CultureOf(culture), ignoreCase);
}

// The culture cases differ only in the culture data handed to CompareCulture, and within each pair
// the ignore-case flag is worked out from the enum value. The ordinal cases are passed no culture.
// A value that matches no case leaves the switch and reaches ThrowArgument.
int32_t String::Compare(qv::Ref<String> a, qv::Ref<String> b, StringComparison comparisonType)
{
    switch (comparisonType)
    {
    case StringComparison::CurrentCulture:
    case StringComparison::CurrentCultureIgnoreCase:
        return qv::CompareCulture(a, b, qv::CultureOf(nullptr),
                                  comparisonType == StringComparison::CurrentCultureIgnoreCase);
    case StringComparison::InvariantCulture:
    case StringComparison::InvariantCultureIgnoreCase:
        return qv::CompareCulture(a, b, qv::InvariantCultureData(),
                                  comparisonType == StringComparison::InvariantCultureIgnoreCase);
    case StringComparison::Ordinal:
        return qv::CompareOrdinal(a, b);
    case StringComparison::OrdinalIgnoreCase:
        return StringComparer::get_OrdinalIgnoreCase()->Compare(a, b);
    }
    qv::ThrowArgument("The string comparison type passed in is currently not supported.");
}

int32_t String::CompareTo(qv::Ref<String> other)
{
    return qv::CompareCulture(this, other, qv::CultureOf(nullptr), false);
}

// startIndex may equal the length: the loop then does not run and the result is -1.
int32_t String::IndexOf(char16_t c, int32_t startIndex)
{
    if (startIndex < 0 || startIndex > m_Length)
        qv::ThrowArgumentOutOfRange("startIndex");
    for (int32_t i = startIndex; i < m_Length; ++i)
        if (Chars()[i] == c)
            return i;
    return -1;
}

// The search compares UTF-16 units and takes no culture, unlike Compare. An empty value is found
// at startIndex itself, so on "abc" with startIndex 3 the result is 3.
int32_t String::IndexOf(qv::Ref<String> value, int32_t startIndex)
{
    if (value == nullptr)
        qv::ThrowArgumentNull("value");
    if (startIndex < 0 || startIndex > m_Length)
        qv::ThrowArgumentOutOfRange("startIndex");
    size_t r = View().find(value->View(), size_t(startIndex));
    return r == std::u16string_view::npos ? -1 : int32_t(r);
}

// The string is walked in the outer loop and the set in the inner one, so the result is the
// earliest position that matches any set character: "a,b;c" with ';' and ',' gives 1. An empty set
// gives -1.
int32_t String::IndexOfAny(qv::Ref<qv::Array<char16_t>> anyOf, int32_t startIndex)
{
    if (anyOf == nullptr)
        qv::ThrowArgumentNull("anyOf");
    for (int32_t i = startIndex; i < m_Length; ++i)
        for (int32_t j = 0; j < anyOf->Length(); ++j)
            if (Chars()[i] == anyOf->Data()[j])
                return i;
    return -1;
}

int32_t String::LastIndexOf(char16_t c)
{
    for (int32_t i = m_Length - 1; i >= 0; --i)
        if (Chars()[i] == c)
            return i;
    return -1;
}

int32_t String::LastIndexOf(qv::Ref<String> value)
{
    if (value == nullptr)
        qv::ThrowArgumentNull("value");
    // An empty value is handled apart because rfind would return the length itself. For "abc" the
    // result here is 2, the last index, and for an empty string it is 0.
    if (value->m_Length == 0)
        return m_Length == 0 ? 0 : m_Length - 1;
    size_t r = View().rfind(value->View());
    return r == std::u16string_view::npos ? -1 : int32_t(r);
}

// A null value raises inside IndexOf. An empty value is contained in every string.
bool String::Contains(qv::Ref<String> value)
{
    return IndexOf(value) >= 0;
}

bool String::StartsWith(qv::Ref<String> value)
{
    if (value == nullptr)
        qv::ThrowArgumentNull("value");
    // substr clamps its count to what is there, so a value longer than this string is compared
    // with a shorter view and found unequal, without a length test of its own.
    return View().substr(0, size_t(value->m_Length)) == value->View();
}

bool String::EndsWith(qv::Ref<String> value)
{
    if (value == nullptr)
        qv::ThrowArgumentNull("value");
    // The length test has to come first: without it the difference could be negative and, cast to
    // size_t, would make substr throw.
    return value->m_Length <= m_Length && View().substr(size_t(m_Length - value->m_Length)) == value->View();
}

// A start past the end makes the computed length negative, but the other overload checks
// startIndex first and so names that argument in the error.
qv::Ref<String> String::Substring(int32_t startIndex)
{
    return Substring(startIndex, m_Length - startIndex);
}

qv::Ref<String> String::Substring(int32_t startIndex, int32_t length)
{
    if (startIndex < 0 || startIndex > m_Length)
        qv::ThrowArgumentOutOfRange("startIndex");
    // Subtracts instead of adding because startIndex + length could overflow. On a string of
    // length 10, a requested length of 2147483647 makes the right side -2147483637, so the call is
    // refused for any valid start.
    if (length < 0 || startIndex > m_Length - length)
        qv::ThrowArgumentOutOfRange("length");
    if (startIndex == 0 && length == m_Length)
        return this;
    return Make(Chars() + startIndex, size_t(length));
}

// A startIndex equal to the length appends. The edit is made in a std::u16string copy, so this
// string keeps its content.
qv::Ref<String> String::Insert(int32_t startIndex, qv::Ref<String> value)
{
    if (value == nullptr)
        qv::ThrowArgumentNull("value");
    if (startIndex < 0 || startIndex > m_Length)
        qv::ThrowArgumentOutOfRange("startIndex");
    U16 s(View());
    s.insert(size_t(startIndex), value->View());
    return Make(s);
}

// Keeps the first startIndex units, so 0 gives an empty string.
qv::Ref<String> String::Remove(int32_t startIndex)
{
    if (startIndex < 0 || startIndex > m_Length)
        qv::ThrowArgumentOutOfRange("startIndex");
    return Make(Chars(), size_t(startIndex));
}

qv::Ref<String> String::Remove(int32_t startIndex, int32_t count)
{
    // count is known not to be negative when it is subtracted, so the subtraction cannot overflow.
    // "abcdef" with start 1 and count 2 gives "adef".
    if (startIndex < 0 || count < 0 || startIndex > m_Length - count)
        qv::ThrowArgumentOutOfRange("count");
    U16 s(View());
    s.erase(size_t(startIndex), size_t(count));
    return Make(s);
}

qv::Ref<String> String::Replace(char16_t oldChar, char16_t newChar)
{
    U16 s(View());
    for (char16_t& c : s)
        if (c == oldChar)
            c = newChar;
    return Make(s);
}

// Copies the text between hits and puts newValue in place of each hit, from left to right, without
// overlap and without searching the inserted text again: replacing "aa" by "b" in "aaa" gives
// "ba". A null newValue deletes the hits.
qv::Ref<String> String::Replace(qv::Ref<String> oldValue, qv::Ref<String> newValue)
{
    if (oldValue == nullptr)
        qv::ThrowArgumentNull("oldValue");
    // An empty oldValue would be found at pos again and again without moving it forward, so the
    // loop below would not end.
    if (oldValue->m_Length == 0)
        qv::ThrowArgument("String cannot be of zero length.");
    std::u16string_view from = oldValue->View();
    std::u16string_view to = newValue ? newValue->View() : std::u16string_view();
    U16 out;
    std::u16string_view s = View();
    size_t pos = 0;
    for (;;)
    {
        size_t hit = s.find(from, pos);
        if (hit == std::u16string_view::npos)
            break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    // Each hit moves pos forward by at least one unit, as oldValue is not empty, so pos is still 0
    // only when nothing was found.
    if (pos == 0)
        return this;
    out.append(s.substr(pos));
    return Make(out);
}

qv::Ref<String> String::Trim()
{
    return TrimImpl(this, nullptr, true, true);
}
qv::Ref<String> String::Trim(qv::Ref<qv::Array<char16_t>> trimChars)
{
    return TrimImpl(this, trimChars, true, true);
}
qv::Ref<String> String::TrimStart(qv::Ref<qv::Array<char16_t>> trimChars)
{
    return TrimImpl(this, trimChars, true, false);
}
qv::Ref<String> String::TrimEnd(qv::Ref<qv::Array<char16_t>> trimChars)
{
    return TrimImpl(this, trimChars, false, true);
}

// Each UTF-16 unit is mapped by itself to one unit, so the length does not change, and the two
// halves of a surrogate pair are mapped separately. ToLower works the same way.
qv::Ref<String> String::ToUpper()
{
    U16 s(View());
    for (char16_t& c : s)
        c = qv::ToUpperInvariant(c);
    return Make(s);
}

qv::Ref<String> String::ToLower()
{
    U16 s(View());
    for (char16_t& c : s)
        c = qv::ToLowerInvariant(c);
    return Make(s);
}

// totalWidth is the width of the whole result and not the number of units added: "7" with width 3
// and '0' gives "007". Text that is already wide enough comes back as the same object and is not
// cut.
qv::Ref<String> String::PadLeft(int32_t totalWidth, char16_t padding)
{
    if (totalWidth < 0)
        qv::ThrowArgumentOutOfRange("totalWidth");
    if (totalWidth <= m_Length)
        return this;
    U16 s(size_t(totalWidth - m_Length), padding);
    s.append(View());
    return Make(s);
}

qv::Ref<String> String::PadRight(int32_t totalWidth, char16_t padding)
{
    if (totalWidth < 0)
        qv::ThrowArgumentOutOfRange("totalWidth");
    if (totalWidth <= m_Length)
        return this;
    U16 s(View());
    s.append(size_t(totalWidth - m_Length), padding);
    return Make(s);
}

// The array is a copy, so writing to it does not change this string.
qv::Ref<qv::Array<char16_t>> String::ToCharArray()
{
    qv::Ref<qv::Array<char16_t>> a = qv::Array<char16_t>::New(m_Length);
    std::char_traits<char16_t>::copy(a->Data(), Chars(), size_t(m_Length));
    return a;
}

// Makes two passes with the same test, first counting separators to size the array and then
// cutting. There is one piece more than there are separators, and empty pieces are kept: "a,,b"
// split on ',' gives "a", "" and "b".
qv::Ref<qv::Array<qv::Ref<String>>> String::Split(qv::Ref<qv::Array<char16_t>> separators)
{
    qv::Ref<String> self = this;
    int32_t parts = 1;
    for (int32_t i = 0; i < m_Length; ++i)
        if (InSet(Chars()[i], separators))
            parts++;
    qv::Ref<qv::Array<qv::Ref<String>>> result = qv::Array<qv::Ref<String>>::New(parts);
    int32_t start = 0, k = 0;
    // i runs up to and including the length so that the last piece is cut too. The length test
    // stands first, so InSet is not asked about the position past the last character.
    for (int32_t i = 0; i <= m_Length; ++i)
    {
        if (i == m_Length || InSet(Chars()[i], separators))
        {
            result->Data()[k++] = Make(self->Chars() + start, size_t(i - start));
            start = i + 1;
        }
    }
    return result.get();
}

// The set holds one character, so InSet compares with it and does not fall back to white space.
qv::Ref<qv::Array<qv::Ref<String>>> String::Split(char16_t separator)
{
    qv::Ref<qv::Array<char16_t>> sep = qv::Array<char16_t>::New(1);
    sep->Data()[0] = separator;
    return Split(sep.get());
}

// Cuts on the whole separator string, or on single white space characters when it is null or
// empty. The pieces are gathered first because their number is known only once empty ones have
// been dropped. The search resumes behind each separator, so "aaa" on "aa" gives "" and "a", or
// just "a" with RemoveEmptyEntries.
qv::Ref<qv::Array<qv::Ref<String>>> String::Split(qv::Ref<String> separator, StringSplitOptions options)
{
    qv::Ref<String> self = this;
    const bool keepEmpty = options != StringSplitOptions::RemoveEmptyEntries;
    std::vector<std::pair<int32_t, int32_t>> pieces; // start, length
    const int32_t n = separator.IsNull() ? 0 : separator->m_Length;
    int32_t start = 0;
    // Ends a piece at `end`, exclusive. start is captured by reference and must still mark the
    // beginning of that piece, so the loop moves it only after this call.
    auto piece = [&](int32_t end)
    {
        if (keepEmpty || end > start)
            pieces.emplace_back(start, end - start);
    };
    for (int32_t i = 0; i < m_Length;)
    {
        const bool at = n == 0 ? qv::IsWhiteSpace(Chars()[i])
                               : i + n <= m_Length && self->View().substr(size_t(i), size_t(n)) == separator->View();
        if (!at)
        {
            ++i;
            continue;
        }
        piece(i);
        i += n == 0 ? 1 : n;
        start = i;
    }
    // The text behind the last separator, or the whole string if there was none.
    piece(m_Length);
    qv::Ref<qv::Array<qv::Ref<String>>> result = qv::Array<qv::Ref<String>>::New(int32_t(pieces.size()));
    for (size_t k = 0; k < pieces.size(); ++k)
        result->Data()[k] = Make(self->Chars() + pieces[k].first, size_t(pieces[k].second));
    return result.get();
}

qv::Ref<String> String::Format(qv::Ref<String> format, qv::Ref<qv::Array<qv::Ref<Object>>> args)
{
    return Format(nullptr, format, args);
}

// Scans the format once, copying plain text and expanding items made of an index, an optional
// width and an optional item format. "{0,4}|{1,-3}|" with 42 and "x" gives "  42|x  |". Items may
// repeat an index, and arguments that no item names are ignored.
qv::Ref<String> String::Format(qv::Ref<Object> provider, qv::Ref<String> format,
                               qv::Ref<qv::Array<qv::Ref<Object>>> args)
{
    if (format == nullptr || args == nullptr)
        qv::ThrowArgumentNull(format == nullptr ? "format" : "args");
    const qv::CultureData& culture = qv::CultureOf(provider);
    std::u16string_view f = format->View();
    U16 out;
    size_t i = 0;
    // bad must not return, since the code after each call goes on as if the check had passed.
    auto bad = [] { qv::ThrowFormat(); };
    while (i < f.size())
    {
        char16_t ch = f[i];
        // In plain text a closing brace is valid only when doubled. The one that ends an item is
        // consumed further down.
        if (ch == u'}')
        {
            if (i + 1 < f.size() && f[i + 1] == u'}')
            {
                out.push_back(u'}');
                i += 2;
                continue;
            }
            bad();
        }
        if (ch != u'{')
        {
            out.push_back(ch);
            i++;
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == u'{')
        {
            out.push_back(u'{');
            i += 2;
            continue;
        }
        i++;
        int32_t index = 0;
        bool anyDigit = false;
        while (i < f.size() && f[i] >= u'0' && f[i] <= u'9')
        {
            index = index * 10 + (f[i] - u'0');
            anyDigit = true;
            // Stopping above 1000000 inside the loop keeps the next step, at most 1000000 * 10 +
            // 9, within int32_t. The width follows the same rule.
            if (index > 1000000)
                bad();
            i++;
        }
        if (!anyDigit)
            bad();
        // Spaces may follow the index, the comma and the width, but not precede the index: "{ 0}"
        // has no digit where one is needed and fails.
        while (i < f.size() && f[i] == u' ')
            i++;
        int32_t width = 0;
        bool leftAlign = false;
        if (i < f.size() && f[i] == u',')
        {
            i++;
            while (i < f.size() && f[i] == u' ')
                i++;
            if (i < f.size() && f[i] == u'-')
            {
                leftAlign = true;
                i++;
            }
            bool widthDigit = false;
            while (i < f.size() && f[i] >= u'0' && f[i] <= u'9')
            {
                width = width * 10 + (f[i] - u'0');
                widthDigit = true;
                if (width > 1000000)
                    bad();
                i++;
            }
            if (!widthDigit)
                bad();
        }
        while (i < f.size() && f[i] == u' ')
            i++;
        U16 itemFormat;
        if (i < f.size() && f[i] == u':')
        {
            i++;
            // The item format runs to the first closing brace, and a doubled brace is no escape
            // here: "{0:X}}}" takes X as the format and then yields a literal '}'.
            while (i < f.size() && f[i] != u'}')
            {
                if (f[i] == u'{')
                    bad();
                itemFormat.push_back(f[i++]);
            }
        }
        if (i >= f.size() || f[i] != u'}')
            bad();
        i++;
        // Only digits were read, so the index cannot be negative and the upper bound is enough.
        if (index >= args->Length())
            qv::Raise(qv::New<FormatException>(QV_STR(u"Index (zero based) must be greater than or equal to zero and "
                                                      u"less than the size of the argument list.")));
        qv::Ref<Object> arg = args->Data()[index].get();
        qv::Ref<String> text;
        if (arg != nullptr)
        {
            qv::Ref<String> fmt = itemFormat.empty() ? nullptr : Make(itemFormat);
            const qv::TypeInfo* t = arg->GetClass();
            // The value in a box begins 16 bytes into the object, behind its header. It is read
            // below with the width of the type that GetClass reported.
            const void* v = reinterpret_cast<const char*>(arg.get()) + 16;
            // Built-in numbers are formatted here so that the item format and the culture take
            // effect; everything else goes through ToString, which receives neither. The unsigned
            // types also pass on their width in bits.
            if (t == &qv::g_Int32Type)
                text = qv::FormatInt32(*static_cast<const int32_t*>(v), fmt.get(), culture);
            else if (t == &qv::g_Int64Type)
                text = qv::FormatInt64(*static_cast<const int64_t*>(v), fmt.get(), culture);
            else if (t == &qv::g_Int16Type)
                text = qv::FormatInt64(*static_cast<const int16_t*>(v), fmt.get(), culture);
            else if (t == &qv::g_SByteType)
                text = qv::FormatInt64(*static_cast<const int8_t*>(v), fmt.get(), culture);
            else if (t == &qv::g_ByteType)
                text = qv::FormatUInt64(*static_cast<const uint8_t*>(v), fmt.get(), culture, 8);
            else if (t == &qv::g_UInt16Type)
                text = qv::FormatUInt64(*static_cast<const uint16_t*>(v), fmt.get(), culture, 16);
            else if (t == &qv::g_UInt32Type)
                text = qv::FormatUInt64(*static_cast<const uint32_t*>(v), fmt.get(), culture, 32);
            else if (t == &qv::g_UInt64Type)
                text = qv::FormatUInt64(*static_cast<const uint64_t*>(v), fmt.get(), culture, 64);
            else if (t == &qv::g_SingleType)
                text = qv::FormatSingle(*static_cast<const float*>(v), fmt.get(), culture);
            else if (t == &qv::g_DoubleType)
                text = qv::FormatDouble(*static_cast<const double*>(v), fmt.get(), culture);
            else
                text = arg->ToString();
        }
        // The width is a minimum, so longer text is kept whole. A null argument counts as length
        // 0: "{0,3}" then gives three spaces.
        int32_t len = text.IsNull() ? 0 : text->Length();
        if (!leftAlign && width > len)
            out.append(size_t(width - len), u' ');
        if (len > 0)
            out.append(text->View());
        if (leftAlign && width > len)
            out.append(size_t(width - len), u' ');
    }
    return Make(out);
}
} // namespace System
