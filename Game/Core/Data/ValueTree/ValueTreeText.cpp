// The value tree's text form: the forgiving single-pass reader, the compact and indented writers,
// the escapes, and the two number conversions every node relies on. Tokens, names and written text
// are collected in native buffers (no managed object per character or per number); numbers use
// invariant conventions whatever the process locale.
#include "Game/Core/Data/ValueTree/ValueNode.h"
#include "Game/Core/Data/ValueTree/ValueTreeLiterals.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/ClassLibrary/System/Globalization/CultureInfo.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/ClassLibrary/System/Text/StringBuilder.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace Game
{
using System::String;

namespace
{
// Errors in the text being read are raised here as FormatException. A tree too deep to write goes
// through TreeCheckWriteDepth as an invalid operation instead, so a caller can tell bad input from
// a bad tree.
[[noreturn]] void TreeThrowTextError(const char* message)
{
    qv::Raise(qv::New<System::FormatException>(String::FromUtf8(message)));
}

// Blank here means the space and the codes 9 to 13. Parse has its own shorter list of skipped
// characters, so a vertical tab or form feed outside quotes stays in the token and is only dropped
// when that token is tried as a number or a bool word.
bool TreeIsNumberWhite(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Narrows the view from both ends without copying. The result points into the caller's characters
// and must not outlive them; a text of blanks alone gives an empty view.
std::u16string_view TreeTrimWhite(std::u16string_view t)
{
    while (!t.empty() && TreeIsNumberWhite(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && TreeIsNumberWhite(t.back()))
        t.remove_suffix(1);
    return t;
}

// ASCII letters compared without case: the invariant lower-casing of the words matched here.
bool TreeEqualsNoCase(std::u16string_view t, std::u16string_view word)
{
    if (t.size() != word.size())
        return false;
    for (size_t i = 0; i < t.size(); ++i)
    {
        char16_t c = t[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        char16_t w = word[i];
        if (w >= u'A' && w <= u'Z')
            w = char16_t(w - u'A' + u'a');
        if (c != w)
            return false;
    }
    return true;
}

// Slow path of ReadNumber for values outside the range of double. The "C" locale is created on the
// first call and kept for the life of the process, so a decimal comma in the process locale cannot
// change how the point is read. The text must end in a zero.
double TreeCLocaleRead(const char* text)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text, nullptr, c);
}

void TreeAppendBlanks(std::u16string& out, int32_t n)
{
    if (n > 0)
        out.append(size_t(n), u' ');
}

void TreeAppendLineBreak(std::u16string& out, int32_t indent)
{
    out.push_back(u'\n');
    TreeAppendBlanks(out, indent);
}

// Writes one UTF-16 unit as a backslash, a u and four lower-case digits, highest four bits first:
// 0x00E9 gives 00e9. A character outside the basic plane is two units and so becomes two escapes,
// which Parse joins again by pushing one unit for each.
void TreeAppendHex4(std::u16string& out, char16_t c)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    out += u"\\u";
    out.push_back(kHex[(c >> 12) & 15]);
    out.push_back(kHex[(c >> 8) & 15]);
    out.push_back(kHex[(c >> 4) & 15]);
    out.push_back(kHex[c & 15]);
}

// Copies unescaped stretches whole and stops only at a character that needs an escape. For a"b the
// quote at index 1 appends the run "a", sets the next run to index 2 and writes the escaped quote;
// the b goes out with the final append. The slash is not escaped.
void TreeAppendEscaped(std::u16string& out, std::u16string_view text, bool asciiOnly)
{
    size_t run = 0; // the start of the characters that need no escape, appended in one go
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c >= 32 && c != u'"' && c != u'\\' && (!asciiOnly || c < 128))
            continue;
        // The pending run must go out before the escape, or the order of the characters would
        // change. When two escapes follow each other the run is empty and nothing is appended.
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c)
        {
        case u'"':
            out += u"\\\"";
            break;
        case u'\\':
            out += u"\\\\";
            break;
        case 8:
            out += u"\\b";
            break;
        case 9:
            out += u"\\t";
            break;
        case 10:
            out += u"\\n";
            break;
        case 12:
            out += u"\\f";
            break;
        case 13:
            out += u"\\r";
            break;
        default:
            TreeAppendHex4(out, c); // below 32, or past ASCII when asked
        }
    }
    // Appends what follows the last escape, or the whole text when there was none.
    out.append(text.data() + run, text.size() - run);
}

// The root is written at depth 0, so depths 0 to 511 pass and the 513th nested container is
// refused. Parse sets the same bound through its stack count, so any nesting it accepts can be
// written again. Only arrays and objects call this; plain values add no level.
void TreeCheckWriteDepth(int32_t depth)
{
    if (depth >= ValueTreeLiterals::kMaxDepth)
        qv::ThrowInvalidOperation(ValueTreeLiterals::kTooDeep);
}

// The node a token stands for; absent for the null word.
qv::Ref<ValueNode> TreeTokenNode(std::u16string_view token, bool quoted)
{
    // Quotes decide before any word or number is tried: "true" and "12" in quotes stay strings,
    // while the bare forms become a bool and a number.
    if (quoted)
        return qv::New<StringNode>(String::FromUtf16(token));
    if (TreeEqualsNoCase(token, u"false"))
        return qv::New<BoolNode>(false);
    if (TreeEqualsNoCase(token, u"true"))
        return qv::New<BoolNode>(true);
    if (TreeEqualsNoCase(token, u"null"))
        return nullptr;
    double value = 0;
    if (ValueNode::ReadNumber(token, value))
        return qv::New<NumberNode>(value);
    // A bare word that is nothing else is kept as a string, not refused. An empty unquoted token
    // ends here too, which AddToken can cause with a null token; Parse does not pass one on.
    return qv::New<StringNode>(String::FromUtf16(token));
}

// Adds under the name; an array ignores it, so no key text is made for one.
void TreeAddUnderName(const qv::Ref<ValueNode>& container, std::u16string_view name, qv::Ref<ValueNode> node)
{
    // The exact class is compared, so a type derived from ArrayNode would take the named branch.
    // There an empty name is passed as null, which makes an unnamed value and one named with empty
    // quotes look the same to Add.
    if (container->GetClass() == &ArrayNode::s_Type)
        container->Add(node);
    else
        container->Add(name.empty() ? nullptr : String::FromUtf16(name), node);
}

// Returns 0 to 15, or -1 for any other character. The caller must test for -1 before using the
// result as a digit.
int TreeHexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}
} // namespace

// ---- numbers ------------------------------------------------------------------------------------
void ValueNode::AppendNumberText(std::u16string& out, double value)
{
    // Not-a-number and the infinities are written as the words ReadNumber matches, so they read
    // back. They must be handled before to_chars, which has its own spellings for them.
    if (std::isnan(value))
    {
        out += ValueTreeLiterals::kNaNWord;
        return;
    }
    if (std::isinf(value))
    {
        out += value > 0 ? ValueTreeLiterals::kInfinityWord : ValueTreeLiterals::kNegativeInfinityWord;
        return;
    }
    // General form, 15 significant digits, no trailing zeros; scientific outside exponents -4..14
    // with a sign and two digits at least: the locale-free conversion's own rules.
    char buffer[40];
    // Examples: 0.1 gives 0.1, 100000000000000 stays in full, 1e15 becomes 1E+15 and 0.00001
    // becomes 1E-05. Fifteen digits do not keep every bit of a double: 0.1 + 0.2 is written as
    // 0.3. The longest result is well below 40 characters, so the conversion's error code is not
    // looked at.
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    for (const char* p = buffer; p < r.ptr; ++p)
        out.push_back(*p == 'e' ? u'E' : char16_t(*p));
}

qv::Ref<String> ValueNode::NumberText(double value)
{
    std::u16string text;
    AppendNumberText(text, value);
    return String::FromUtf16(text);
}

// Tries the number words, then a fast conversion for ordinary numbers, then the class library for
// rarer notations. On false the output is left untouched, which lets TreeTokenNode fall back to a
// string.
bool ValueNode::ReadNumber(std::u16string_view text, double& value)
{
    std::u16string_view t = TreeTrimWhite(text);
    if (t.empty())
        return false;
    if (TreeEqualsNoCase(t, ValueTreeLiterals::kNaNWord))
    {
        value = NAN;
        return true;
    }
    if (TreeEqualsNoCase(t, ValueTreeLiterals::kInfinityWord) || TreeEqualsNoCase(t, u"+Infinity"))
    {
        value = INFINITY;
        return true;
    }
    if (TreeEqualsNoCase(t, ValueTreeLiterals::kNegativeInfinityWord))
    {
        value = -INFINITY;
        return true;
    }
    // Below 64 characters the text and its closing zero fit the buffer of the fast path; a longer
    // one goes to the class library.
    bool plain = t.size() < 64;
    for (char16_t c : t)
    {
        // Most plain words are turned away here before any conversion is tried. It also refuses
        // hexadecimal forms such as 0x10.
        if ((c >= u'a' && c <= u'z' && c != u'e') || (c >= u'A' && c <= u'Z' && c != u'E'))
            return false; // no number has other letters under the invariant conventions
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-'))
            plain = false;
    }
    if (plain)
    {
        // Digits, point, exponent and one leading sign: read locale-free without a managed text.
        char buffer[64];
        size_t n = 0;
        size_t i = 0;
        const bool negative = t[0] == u'-';
        // from_chars accepts a leading minus but no plus, so the sign is taken off and only a
        // minus is put back. The next test stops a second sign: without it, +-5 would lose its
        // plus and read as -5.
        if (t[0] == u'-' || t[0] == u'+')
            i = 1;
        if (i < t.size() && t[i] != u'-' && t[i] != u'+')
        {
            if (negative)
                buffer[n++] = '-';
            for (; i < t.size(); ++i)
                buffer[n++] = char(t[i]);
            buffer[n] = 0;
            double v = 0;
            std::from_chars_result r = std::from_chars(buffer, buffer + n, v, std::chars_format::general);
            // The whole text must be consumed. For 5- the conversion stops after the 5, so the
            // text moves on to the class library, where a trailing sign is allowed.
            if (r.ptr == buffer + n)
            {
                if (r.ec == std::errc())
                {
                    value = v;
                    return true;
                }
                if (r.ec == std::errc::result_out_of_range)
                {
                    // Too small reads as zero (or a denormal); too large does not read.
                    v = TreeCLocaleRead(buffer);
                    // from_chars reports too large and too small with the same code and gives no
                    // value, so the text is read again to tell them apart: 1e400 comes back
                    // infinite and is refused, 1e-400 comes back as 0 and is accepted.
                    if (std::isinf(v))
                        return false;
                    value = v;
                    return true;
                }
            }
        }
    }
    // The rest of the allowances (parentheses, a trailing sign, the currency sign) through the class
    // library's reading with the invariant conventions and no group separators.
    constexpr int32_t kStyles = System::Globalization::Any & ~System::Globalization::AllowThousands;
    bool overflow = false;
    double v = 0;
    if (!qv::TryParseDouble(String::FromUtf16(t), kStyles, qv::InvariantCultureData(), v, overflow))
        return false;
    value = v;
    return true;
}

// Accepts only the two words, in any letter case and with blanks around them. Numbers such as 1 or
// 0 return false and leave the output as it was.
bool ValueNode::ReadBoolWord(std::u16string_view text, bool& value)
{
    std::u16string_view t = TreeTrimWhite(text);
    if (TreeEqualsNoCase(t, u"true"))
    {
        value = true;
        return true;
    }
    if (TreeEqualsNoCase(t, u"false"))
    {
        value = false;
        return true;
    }
    return false;
}

// ---- escapes and tokens -------------------------------------------------------------------------
qv::Ref<String> ValueNode::EscapeText(qv::Ref<String> text)
{
    if (text.IsNull())
        qv::ThrowArgumentNull("text");
    // One builder per thread, reused (characters only: nothing the collector must see).
    thread_local std::u16string builder;
    builder.clear();
    const size_t length = size_t(text->Length());
    // Leaves room for about one escape in ten characters; more escapes only make the buffer grow.
    // Its capacity stays with the thread after the call, so later texts of similar length need no
    // new allocation.
    if (builder.capacity() < length + length / 10)
        builder.reserve(length + length / 10);
    TreeAppendEscaped(builder, text->View(), S().AsciiOnly);
    qv::Ref<String> result = String::FromUtf16(builder);
    builder.clear();
    return result;
}

// Applies the rules Parse uses for a single token to a container the caller already holds. A null
// token counts as empty text and a null name as no name; only a null container is an error.
void ValueNode::AddToken(qv::Ref<ValueNode> container, qv::Ref<String> token, qv::Ref<String> name, bool quoted)
{
    if (container.IsNull())
        qv::ThrowNullReference();
    const std::u16string_view t = token.IsNull() ? std::u16string_view() : token->View();
    const std::u16string_view n = name.IsNull() ? std::u16string_view() : name->View();
    TreeAddUnderName(container, n, TreeTokenNode(t, quoted));
}

// ---- reading ------------------------------------------------------------------------------------
qv::Ref<ValueNode> ValueNode::Parse(qv::Ref<String> text)
{
    if (text.IsNull())
        qv::ThrowArgumentNull(ValueTreeLiterals::kAbsentText);
    const char16_t* chars = text->Chars();
    const int32_t n = text->Length();
    qv::Ref<ValueNodeList> stack = qv::New<ValueNodeList>();
    qv::Ref<ValueNode> current;
    std::u16string token;
    std::u16string name;
    bool inQuote = false;
    bool quoted = false;
    auto endValue = [&]
    {
        // The quoted flag separates an empty string from nothing at all: a pair of quotes adds an
        // empty StringNode, while two commas in a row or a comma before a closing bracket add no
        // node.
        if (!token.empty() || quoted)
        {
            if (current.IsNull())
                TreeThrowTextError(ValueTreeLiterals::kValueOutsideContainer);
            TreeAddUnderName(current, name, TreeTokenNode(token, quoted));
        }
        name.clear();
        token.clear();
        quoted = false;
    };
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t c = chars[i];
        if (inQuote)
        {
            switch (c)
            {
            case u'"':
                inQuote = false;
                break;
            // Raw line breaks inside quotes are dropped, so a string may be wrapped over lines; a
            // break that belongs to the value has to come as an escape. Brackets, colons and
            // commas are ordinary characters here.
            case u'\r':
            case u'\n':
                break;
            case u'\\':
            {
                if (i + 1 >= n)
                    TreeThrowTextError(ValueTreeLiterals::kTrailingBackslash);
                const char16_t e = chars[++i];
                switch (e)
                {
                case u't':
                    token.push_back(u'\t');
                    break;
                case u'r':
                    token.push_back(u'\r');
                    break;
                case u'n':
                    token.push_back(u'\n');
                    break;
                case u'b':
                    token.push_back(char16_t(8));
                    break;
                case u'f':
                    token.push_back(char16_t(12));
                    break;
                case u'u':
                {
                    // i stands on the u and the digits are at i + 1 to i + 4, so i + 4 must still
                    // be a valid index. The digits build up as code * 16 + d: 00e9 runs 0, 0, 14,
                    // 233.
                    if (i + 4 >= n)
                        TreeThrowTextError(ValueTreeLiterals::kBadUnicodeEscape);
                    uint32_t code = 0;
                    for (int k = 1; k <= 4; ++k)
                    {
                        const int d = TreeHexDigit(chars[i + k]);
                        if (d < 0)
                            TreeThrowTextError(ValueTreeLiterals::kBadUnicodeEscape);
                        code = code * 16 + uint32_t(d);
                    }
                    i += 4;
                    token.push_back(char16_t(code));
                    break;
                }
                default:
                    // Any other escaped character stands for itself, which covers the quote, the
                    // backslash and the slash.
                    token.push_back(e);
                }
                break;
            }
            default:
                token.push_back(c);
            }
            continue;
        }
        switch (c)
        {
        case u'{':
        case u'[':
        {
            qv::Ref<ValueNode> opened;
            if (c == u'{')
                opened = qv::New<ObjectNode>();
            else
                opened = qv::New<ArrayNode>();
            // The bound is tested before the push: with 512 containers open the next bracket
            // throws. This keeps the later recursion of the writers within the same limit.
            if (stack->get_Count() >= ValueTreeLiterals::kMaxDepth)
                TreeThrowTextError(ValueTreeLiterals::kTooDeep);
            stack->Add(opened);
            // The new container joins its parent while still empty, under the name read before the
            // bracket, and is filled afterwards through current. The root has no parent and is
            // held by current alone.
            if (!IsNullLike(current))
                TreeAddUnderName(current, name, opened);
            name.clear();
            token.clear();
            current = opened;
            break;
        }
        case u'}':
        case u']':
        {
            const int32_t depth = stack->get_Count();
            if (depth == 0)
                TreeThrowTextError(ValueTreeLiterals::kSurplusClosingBracket);
            stack->RemoveAt(depth - 1);
            // The last value of a container has no comma after it, so it is added here, before
            // current moves back to the parent.
            if (!token.empty() || quoted)
                TreeAddUnderName(current, name, TreeTokenNode(token, quoted));
            name.clear();
            token.clear();
            // After the removal the parent is at depth - 2. For [[1]] the first closing bracket
            // has depth 2 and returns to index 0; the second has depth 1 and leaves current on the
            // root, which is what Parse returns.
            if (depth > 1)
                current = (*stack)[depth - 2];
            quoted = false;
            break;
        }
        case u':':
            name = token;
            token.clear();
            // The quotes belonged to the name. If the flag stayed set, a bare 5 after a quoted
            // name would become a string.
            quoted = false;
            break;
        case u',':
            endValue();
            break;
        // Opening quotes do not clear the token, so text before and inside them joins into one
        // value, and that value counts as quoted.
        case u'"':
            inQuote = true;
            quoted = true;
            break;
        case u'\r':
        case u'\n':
        case u' ':
        case u'\t':
            break;
        case u'\\':
            ++i; // the backslash and the character after it
            break;
        default:
            token.push_back(c);
        }
    }
    if (inQuote)
        TreeThrowTextError(ValueTreeLiterals::kUnbalancedQuotes);
    return current;
}

// ---- writing ------------------------------------------------------------------------------------
void ValueNode::WriteText(qv::Ref<System::Text::StringBuilder> builder, int32_t indent, int32_t step, TextLayout layout)
{
    if (builder.IsNull())
        qv::ThrowArgumentNull("builder");
    // The text is built completely before the builder is touched, so a tree refused for its depth
    // leaves the builder as it was.
    std::u16string out;
    WriteTextTo(out, indent, step, layout, 0);
    builder->Append(String::FromUtf16(out));
}

qv::Ref<String> ValueNode::ToText()
{
    std::u16string out;
    WriteTextTo(out, 0, 0, TextLayout::Compact, 0);
    return String::FromUtf16(out);
}

qv::Ref<String> ValueNode::ToText(int32_t step)
{
    std::u16string out;
    WriteTextTo(out, 0, step, TextLayout::Indented, 0);
    return String::FromUtf16(out);
}

void ArrayNode::WriteTextTo(std::u16string& out, int32_t indent, int32_t step, TextLayout layout, int32_t depth)
{
    TreeCheckWriteDepth(depth);
    // Changes the local copy that is handed to the children, so everything below a single-line
    // array is compact too, whatever layout the caller asked for.
    if (m_SingleLine)
        layout = TextLayout::Compact;
    const bool indented = layout == TextLayout::Indented;
    out.push_back(u'[');
    const int32_t n = m_Nodes->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        if (i > 0)
            out.push_back(u',');
        // With indent 0 and step 2, [1,2] puts 1 and 2 on their own lines behind two blanks and
        // the closing bracket on a line without any. An empty array in this layout still gets one
        // line break between its brackets.
        if (indented)
            TreeAppendLineBreak(out, indent + step);
        (*m_Nodes)[i]->WriteTextTo(out, indent + step, step, layout, depth + 1);
    }
    if (indented)
        TreeAppendLineBreak(out, indent);
    out.push_back(u']');
}

// Follows the same layout rules as the array writer, with an escaped and always quoted name before
// each value. Entries come out in the order the map's enumerator gives them.
void ObjectNode::WriteTextTo(std::u16string& out, int32_t indent, int32_t step, TextLayout layout, int32_t depth)
{
    TreeCheckWriteDepth(depth);
    if (m_SingleLine)
        layout = TextLayout::Compact;
    const bool indented = layout == TextLayout::Indented;
    const bool asciiOnly = S().AsciiOnly;
    out.push_back(u'{');
    bool first = true;
    ValueNodeMap::Enumerator e(m_Entries);
    while (e.MoveNext())
    {
        const ValuePair entry = e.get_Current();
        if (!first)
            out.push_back(u',');
        // The enumerator has no index, so this flag decides where a comma is due: before each
        // entry but the first.
        first = false;
        if (indented)
            TreeAppendLineBreak(out, indent + step);
        out.push_back(u'"');
        TreeAppendEscaped(out, entry.key->View(), asciiOnly);
        out.push_back(u'"');
        // The indented name separator: a colon with a blank after it, which reads back as a colon.
        out += indented ? u": " : u":";
        entry.value->WriteTextTo(out, indent + step, step, layout, depth + 1);
    }
    if (indented)
        TreeAppendLineBreak(out, indent);
    out.push_back(u'}');
}

// The quotes are written even for a null text, which therefore reads back as an empty string and
// not as a null value. They also keep a string such as 12 or true from turning into another type
// on reading.
void StringNode::WriteTextTo(std::u16string& out, int32_t, int32_t, TextLayout, int32_t)
{
    out.push_back(u'"');
    if (!m_Text.IsNull())
        TreeAppendEscaped(out, m_Text->View(), S().AsciiOnly);
    out.push_back(u'"');
}

// Written without quotes, the not-a-number and infinity words included; TreeTokenNode turns them
// back into numbers because ReadNumber is tried before the string fallback.
void NumberNode::WriteTextTo(std::u16string& out, int32_t, int32_t, TextLayout, int32_t)
{
    AppendNumberText(out, m_Number);
}

void BoolNode::WriteTextTo(std::u16string& out, int32_t, int32_t, TextLayout, int32_t)
{
    out += m_Flag ? u"true" : u"false";
}

void NullNode::WriteTextTo(std::u16string& out, int32_t, int32_t, TextLayout, int32_t)
{
    out += u"null";
}

// A placeholder still in the tree is written as a plain null, so its text cannot be told from that
// of a NullNode.
void PendingNode::WriteTextTo(std::u16string& out, int32_t, int32_t, TextLayout, int32_t)
{
    out += u"null";
}
} // namespace Game
