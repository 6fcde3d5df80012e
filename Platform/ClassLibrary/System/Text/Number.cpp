// In this file: formatting; parsing; boxed primitives.

#include "Platform/ClassLibrary/System/Text/Number.h"

#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/ClassLibrary/System/Text/StringExtras.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <mutex>
#include <string>

namespace qv
{
namespace
{
// A decimal number: value = 0.d1 d2 d3 ... x 10^scale; digits hold no trailing zeros.
struct Number
{
    // Place of the decimal point relative to the first digit: 123.45 is "12345" with scale 3,
    // 0.00123 is "123" with scale -2. Zero is an empty digit string, and the formatters test
    // digits[0] == 0 for it.
    int32_t scale = 0;
    bool negative = false;
    char digits[64] = {};
};

// The texts built here always use a decimal point: read them in the C locale, whatever the
// process's LC_NUMERIC says (strtod alone would stop at the point under a comma locale).
double CLocaleStrtod(const char* text, char** end)
{
    // Created on the first call and kept for the life of the process; initialisation of a
    // function-local static is thread-safe.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text, end, c);
}

// Lets printf round to `precision` significant digits, then collects them. NaN and infinity must
// be handled before the call, as FormatFloating does, since their text has no digits. Negative
// zero keeps its sign here; the later steps drop it when the digits are empty.
void DoubleToNumber(double v, int precision, Number& n)
{
    n.negative = std::signbit(v);
    if (v == 0)
    {
        n.scale = 0;
        n.digits[0] = 0;
        return;
    }
    char buf[80];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
    int k = 0;
    const char* p = buf;
    // Taking digits only skips the decimal point, whichever character the process locale prints
    // for it.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            n.digits[k++] = *p;
    n.digits[k] = 0;
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // printf puts one digit before the point, Number puts none, hence the extra one: 123.45 prints
    // as 1.2345e+02 and gets scale 3.
    n.scale = exponent + 1;
    while (k > 0 && n.digits[k - 1] == '0')
        n.digits[--k] = 0;
}

void UInt64ToNumber(uint64_t v, bool negative, Number& n)
{
    char buf[32];
    int k = std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v));
    n.negative = negative;
    if (v == 0)
    {
        n.scale = 0;
        n.digits[0] = 0;
        return;
    }
    // The scale is the full digit count, taken before the trailing zeros go: 1200 becomes "12"
    // with scale 4.
    n.scale = k;
    while (k > 0 && buf[k - 1] == '0')
        k--;
    std::memcpy(n.digits, buf, size_t(k));
    n.digits[k] = 0;
}

// Rounds half away from zero at digit position pos (digits beyond are dropped).
void RoundNumber(Number& n, int pos)
{
    // pos counts from the first significant digit, so callers that want a number of decimals pass
    // n.scale + decimals. A pos beyond the digits changes nothing, and a negative one gives zero.
    // Rounding 2.5 to no decimals has "25", scale 1 and pos 1: the '5' lifts the 2 to 3.
    char* dig = n.digits;
    int i = 0;
    while (i < pos && dig[i] != 0)
        i++;
    if (i == pos && dig[i] >= '5')
    {
        // Nines that take the carry would become trailing zeros, which Number does not store, so
        // they are simply cut off.
        while (i > 0 && dig[i - 1] == '9')
            i--;
        if (i > 0)
            dig[i - 1]++;
        else
        {
            // The carry ran past the first digit. 9.996 to two decimals has "9996", scale 1 and
            // pos 3; the three nines fall away and "1" with scale 2, that is 10, remains.
            n.scale++;
            dig[0] = '1';
            i = 1;
        }
    }
    else
    {
        // Cutting can expose zeros at the new end; they are removed to keep the digits free of
        // trailing zeros.
        while (i > 0 && dig[i - 1] == '0')
            i--;
    }
    if (i == 0)
    {
        n.scale = 0;
        n.negative = false; // a value that rounds to zero prints without a sign
    }
    dig[i] = 0;
}

using U16 = std::u16string;

void AppendAscii(U16& out, const char* s)
{
    while (*s)
        out.push_back(char16_t(*s++));
}

// Integer part with optional grouping (groups of 3), then `decimals` digits after the separator.
void FormatFixed(U16& out, const Number& n, int decimals, const CultureData& c, bool group)
{
    // Expects a number already rounded to `decimals`, because digits beyond that are dropped
    // without rounding. The sign is left to the caller. d runs on from the integer part into the
    // fraction, and once the digits are used up zeros are written: "12" with scale 4 gives 1200.
    const char* dig = n.digits;
    int d = 0;
    if (n.scale > 0)
    {
        U16 integer;
        for (int i = 0; i < n.scale; ++i)
            integer.push_back(dig[d] ? char16_t(dig[d++]) : u'0');
        if (group)
        {
            U16 grouped;
            int len = int(integer.size());
            for (int i = 0; i < len; ++i)
            {
                // A separator goes in wherever the digits still to come are a multiple of three:
                // for 1234567 that is before i = 1 (6 left) and i = 4 (3 left), giving 1,234,567.
                if (i > 0 && (len - i) % 3 == 0)
                    grouped += c.groupSeparator;
                grouped.push_back(integer[size_t(i)]);
            }
            out += grouped;
        }
        else
            out += integer;
    }
    else
        out.push_back(u'0');
    if (decimals > 0)
    {
        out += c.decimalSeparator;
        // A negative scale stands for zeros between the point and the first digit, and they count
        // towards `decimals`: "123" with scale -2 and five decimals is 0.00123.
        int zeros = n.scale < 0 ? -n.scale : 0;
        for (int i = 0; i < decimals; ++i)
        {
            if (zeros > 0)
            {
                out.push_back(u'0');
                zeros--;
            }
            else
                out.push_back(dig[d] ? char16_t(dig[d++]) : u'0');
        }
    }
}

void FormatExponent(U16& out, int value, char16_t expChar, int minDigits, bool positiveSign)
{
    out.push_back(expChar);
    if (value < 0)
    {
        out.push_back(u'-');
        value = -value;
    }
    else if (positiveSign)
        out.push_back(u'+');
    char buf[16];
    // minDigits is a minimum width: with 3, an exponent of 4 prints as 004, and longer exponents
    // are printed whole.
    std::snprintf(buf, sizeof buf, "%0*d", minDigits, value);
    AppendAscii(out, buf);
}

void FormatScientific(U16& out, const Number& n, int precision, char16_t expChar, const CultureData& c)
{
    // Expects n rounded to precision + 1 digits, one of them before the point: 12345 with
    // precision 4 gives 1.2345E+004.
    const char* dig = n.digits;
    int d = 0;
    out.push_back(dig[d] ? char16_t(dig[d++]) : u'0');
    if (precision > 0)
    {
        out += c.decimalSeparator;
        for (int i = 0; i < precision; ++i)
            out.push_back(dig[d] ? char16_t(dig[d++]) : u'0');
    }
    // The point moves behind the first digit, so the exponent is one below the scale. Zero has
    // scale 0 and would otherwise show an exponent of -1.
    int e = n.digits[0] == 0 ? 0 : n.scale - 1;
    FormatExponent(out, e, expChar, 3, true);
}

void FormatGeneral(U16& out, const Number& n, int maxDigits, char16_t expChar, const CultureData& c)
{
    // Chooses fixed or scientific notation from the scale. 0.0001 has scale -3 and stays fixed;
    // 0.00001 has scale -4 and becomes 1E-05. At the upper end, 1E+15 has scale 16, too many for
    // 15 digits. The sign is left to the caller.
    int digPos = n.scale;
    bool scientific = false;
    if (digPos > maxDigits || digPos < -3)
    {
        digPos = 1;
        scientific = true;
    }
    const char* dig = n.digits;
    int d = 0;
    if (digPos > 0)
    {
        do
            out.push_back(dig[d] ? char16_t(dig[d++]) : u'0');
        while (--digPos > 0);
    }
    else
        out.push_back(u'0');
    // The point appears only when a fraction follows, so whole numbers and zero end without one.
    // digPos is 0 here after an integer part, or still the negative scale, which then supplies the
    // zeros after the point.
    if (dig[d] != 0 || digPos < 0)
    {
        out += c.decimalSeparator;
        while (digPos < 0)
        {
            out.push_back(u'0');
            digPos++;
        }
        while (dig[d])
            out.push_back(char16_t(dig[d++]));
    }
    if (scientific)
        FormatExponent(out, n.scale - 1, expChar, 2, true);
}

// Expands one of the pattern strings below: 'n' is the formatted number without sign, '$' the
// symbol handed in, '-' the culture's negative sign; other characters, such as parentheses and
// spaces, are copied.
void ApplyPattern(U16& out, const char* pattern, const U16& number, const CultureData& c, const char16_t* symbol)
{
    for (const char* p = pattern; *p; ++p)
    {
        if (*p == 'n')
            out += number;
        else if (*p == '$')
            out += symbol;
        else if (*p == '-')
            out += c.negativeSign;
        else
            out.push_back(char16_t(*p));
    }
}

// FormatNumber indexes these tables directly with the culture's pattern numbers, so the order of
// the entries matters and a pattern number has to be within its table.
const char* const kCurrencyPositive[] = {"$n", "n$", "$ n", "n $"};
const char* const kCurrencyNegative[] = {"($n)", "-$n",  "$-n",  "$n-",  "(n$)", "-n$",  "n-$",   "n$-",
                                         "-n $", "-$ n", "n $-", "$ n-", "$ -n", "n- $", "($ n)", "(n $)"};
const char* const kNumberNegative[] = {"(n)", "-n", "- n", "n-", "n -"};
const char* const kPercentPositive[] = {"n %", "n%", "$n", "$ n"};
const char* const kPercentNegative[] = {"-n %", "-n%",  "-$n",  "$-n",  "$n-",  "n-$",
                                        "n$-",  "-$ n", "n $-", "$ n-", "$ -n", "n- $"};

// Splits "F2" into ('F', 2); false for a custom format.
bool ParseStandardFormat(const U16& f, char16_t& kind, int& precision)
{
    // -1 means that no precision was given, which FormatNumber replaces by a default for the
    // format; an explicit 0, as in "F0", stays distinct from it.
    precision = -1;
    if (f.empty())
    {
        kind = u'G';
        return true;
    }
    char16_t ch = f[0];
    if (!((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z')))
        return false;
    if (f.size() == 1)
    {
        kind = ch;
        return true;
    }
    // At most two precision digits: "D10" is a standard format, while "D100" and "F2x" are treated
    // as custom ones. The letter itself is not checked here; FormatNumber raises the error for an
    // unknown one.
    if (f.size() <= 3)
    {
        int p = 0;
        for (size_t i = 1; i < f.size(); ++i)
        {
            if (f[i] < u'0' || f[i] > u'9')
                return false;
            p = p * 10 + (f[i] - u'0');
        }
        kind = ch;
        precision = p;
        return true;
    }
    return false;
}

// Custom numeric formats: sections "pos;neg;zero", placeholders 0 and #, one decimal point,
// grouping ',', percent '%', quoted literals and backslash escapes.
U16 FormatCustom(const U16& format, Number n, const CultureData& c)
{
    // Split sections.
    U16 sections[3];
    // Number of sections found; it is at least 1 after the split, even when the format has no
    // semicolon.
    int count = 0;
    {
        U16 cur;
        char16_t quote = 0;
        for (size_t i = 0; i < format.size(); ++i)
        {
            char16_t ch = format[i];
            // Quote marks and backslashes are copied along with what they protect, because the two
            // later passes over the section interpret them again. A semicolon inside quotes does
            // not split.
            if (quote)
            {
                if (ch == quote)
                    quote = 0;
                cur.push_back(ch);
                continue;
            }
            if (ch == u'\'' || ch == u'"')
                quote = ch;
            if (ch == u'\\' && i + 1 < format.size())
            {
                cur.push_back(ch);
                cur.push_back(format[++i]);
                continue;
            }
            // Only the first two semicolons split, which keeps count within the three sections;
            // further ones stay in the third.
            if (ch == u';' && count < 2)
            {
                sections[count++] = cur;
                cur.clear();
                continue;
            }
            cur.push_back(ch);
        }
        sections[count++] = cur;
    }
    bool isZero = n.digits[0] == 0;
    bool negative = n.negative && !isZero;
    U16 section = sections[0];
    bool signFromSection = false;
    // The negative section brings its own marks, so the automatic sign is suppressed: -1.5 under
    // "0.0;(0.0)" gives (1.5). An empty negative section falls back to the first one, with the
    // sign.
    if (negative && count >= 2 && !sections[1].empty())
    {
        section = sections[1];
        signFromSection = true;
    }

    // Scan placeholders. Commas right before the (explicit or implicit) decimal point scale by
    // 1000 each; a comma between placeholders turns grouping on. "E+0", "e-00" ... ask for
    // scientific notation with at least as many exponent digits as zeros.
    int intPlaceholders = 0, minInt = 0, decPlaceholders = 0, minDec = 0, percents = 0;
    bool seenPoint = false, grouping = false, seenZeroInt = false, scientific = false;
    // thousandPos is the number of integer placeholders seen at the latest comma, -1 for none;
    // thousandCount is how many commas stand together there.
    int thousandPos = -1, thousandCount = 0;
    {
        char16_t quote = 0;
        for (size_t i = 0; i < section.size(); ++i)
        {
            char16_t ch = section[i];
            if (quote)
            {
                if (ch == quote)
                    quote = 0;
                continue;
            }
            switch (ch)
            {
            case u'\'':
            case u'"':
                quote = ch;
                break;
            case u'\\':
                ++i;
                break;
            case u'0':
            case u'#':
                if (scientific)
                    break;
                if (seenPoint)
                {
                    decPlaceholders++;
                    // The last '0' after the point fixes the minimum number of decimals: "0.0#0"
                    // always shows three.
                    if (ch == u'0')
                        minDec = decPlaceholders;
                }
                else
                {
                    intPlaceholders++;
                    if (ch == u'0')
                        seenZeroInt = true;
                    // From the first '0' on, '#' placeholders count as well, so "#0#" asks for at
                    // least two integer digits.
                    if (seenZeroInt)
                        minInt++;
                }
                break;
            case u'.':
                seenPoint = true;
                break;
            case u',':
                if (intPlaceholders > 0 && !seenPoint)
                {
                    // Whether a comma groups or scales depends on placeholders following it. In
                    // "#,##0," the first comma is recorded at 1; the second comes at 4, which
                    // proves the first was for grouping, and is then recorded itself. Being still
                    // at the end after the scan, it divides by 1000.
                    if (thousandPos >= 0)
                    {
                        if (thousandPos == intPlaceholders)
                        {
                            thousandCount++;
                            break;
                        }
                        grouping = true;
                    }
                    thousandPos = intPlaceholders;
                    thousandCount = 1;
                }
                break;
            case u'%':
                percents++;
                break;
            case u'E':
            case u'e':
            {
                // An E counts as an exponent only when a zero follows, directly or after a sign;
                // otherwise it is literal text. The output pass repeats this test, so the two must
                // agree.
                size_t j = i + 1;
                if (j < section.size() && (section[j] == u'+' || section[j] == u'-'))
                    j++;
                if (!scientific && j < section.size() && section[j] == u'0')
                {
                    scientific = true;
                    while (j < section.size() && section[j] == u'0')
                        j++;
                    // Leaves i on the last zero, and the loop's increment then moves past the
                    // exponent.
                    i = j - 1;
                }
                break;
            }
            default:
                break;
            }
        }
    }
    if (thousandPos >= 0)
    {
        // No integer placeholder came after the last comma, so it scales: "0,," has two commas
        // there and lowers the scale by 6, dividing by a million.
        if (thousandPos == intPlaceholders)
            n.scale -= 3 * thousandCount;
        else
            grouping = true;
    }
    int exponent = 0;
    if (scientific)
    {
        grouping = false;
        if (!isZero)
        {
            // Rounding comes before the exponent is worked out because a carry changes the scale.
            // 9999 under "0.0E+0" is rounded at position 2 to "1" with scale 5; the exponent is 5
            // - 1 = 4 and the output 1.0E+4.
            RoundNumber(n, intPlaceholders + decPlaceholders);
            if (n.digits[0] != 0)
            {
                exponent = n.scale - intPlaceholders;
                n.scale = intPlaceholders;
            }
        }
        isZero = n.digits[0] == 0;
    }
    else if (!isZero)
    {
        // Each '%' multiplies by 100 before rounding, so the decimals apply to the scaled value:
        // 0.1234 under "0.0%" goes from scale 0 to 2, is cut to "123" and prints as 12.3%.
        n.scale += 2 * percents;
        RoundNumber(n, n.scale + decPlaceholders);
    }
    // Tested again after rounding: a small value that rounds to zero uses the zero section too,
    // and loses its minus sign below when there is no such section.
    isZero = n.digits[0] == 0;
    if (isZero && count == 3 && !sections[2].empty())
        return FormatCustom(sections[2], Number{}, c);
    negative = negative && !isZero;

    // Integer and fraction digits.
    U16 intDigits;
    int d = 0;
    // A scale of zero or less yields no integer digits, so 0.5 under "#.##" prints as .5; a
    // leading zero comes only from the padding to minInt.
    for (int i = 0; i < n.scale; ++i)
        intDigits.push_back(n.digits[d] ? char16_t(n.digits[d++]) : u'0');
    while (int(intDigits.size()) < minInt)
        intDigits.insert(intDigits.begin(), u'0');
    // Done after the padding, so padded zeros are grouped as well: 42 under "0,000" is first 0042,
    // then 0,042.
    if (grouping && intDigits.size() > 3)
    {
        U16 g;
        int len = int(intDigits.size());
        for (int i = 0; i < len; ++i)
        {
            if (i > 0 && (len - i) % 3 == 0)
                g += c.groupSeparator;
            g.push_back(intDigits[size_t(i)]);
        }
        intDigits = g;
    }
    U16 fraction;
    int zeros = n.scale < 0 ? -n.scale : 0;
    for (int i = 0; i < decPlaceholders; ++i)
    {
        if (zeros > 0)
        {
            fraction.push_back(u'0');
            zeros--;
        }
        else
            fraction.push_back(n.digits[d] ? char16_t(n.digits[d++]) : u'0');
    }
    // Removes zeros that only '#' placeholders asked for: 1.5 under "0.0##" has the fraction 500,
    // cut back to 5, while 2 keeps the single zero that minDec demands.
    while (int(fraction.size()) > minDec && fraction.back() == u'0')
        fraction.pop_back();

    U16 out;
    // The sign precedes the whole section, literals included: -5 under "$0" gives -$5.
    if (negative && !signFromSection)
        out += c.negativeSign;
    bool intEmitted = false;
    size_t fracIndex = 0;
    seenPoint = false;
    char16_t quote = 0;
    for (size_t i = 0; i < section.size(); ++i)
    {
        char16_t ch = section[i];
        if (quote)
        {
            // The quote marks themselves are dropped and the text between them is copied,
            // including characters that would otherwise be placeholders.
            if (ch == quote)
                quote = 0;
            else
                out.push_back(ch);
            continue;
        }
        switch (ch)
        {
        case u'\'':
        case u'"':
            quote = ch;
            break;
        case u'\\':
            if (i + 1 < section.size())
                out.push_back(section[++i]);
            break;
        case u'0':
        case u'#':
            if (!seenPoint)
            {
                if (!intEmitted)
                {
                    out += intDigits;
                    intEmitted = true;
                }
            }
            else if (fracIndex < fraction.size())
                out.push_back(fraction[fracIndex++]);
            break;
        case u'.':
            seenPoint = true;
            // Covers formats with no integer placeholder before the point: 12.5 under ".00" still
            // prints 12.50.
            if (!intEmitted)
            {
                out += intDigits;
                intEmitted = true;
            }
            // The separator is left out when all decimals were trimmed, so 3 under "0.##" prints
            // as 3.
            if (!fraction.empty())
                out += c.decimalSeparator;
            break;
        case u',':
            break;
        case u'%':
            out += c.percentSymbol;
            break;
        case u'E':
        case u'e':
        {
            size_t j = i + 1;
            bool plus = j < section.size() && section[j] == u'+';
            if (j < section.size() && (section[j] == u'+' || section[j] == u'-'))
                j++;
            if (!scientific || j >= section.size() || section[j] != u'0')
            {
                out.push_back(ch);
                break;
            }
            int zeros = 0;
            while (j < section.size() && section[j] == u'0')
            {
                zeros++;
                j++;
            }
            i = j - 1;
            if (!intEmitted)
            {
                out += intDigits;
                intEmitted = true;
            }
            out.push_back(ch);
            // A negative exponent always shows its sign, a positive one only when the format has
            // '+': 12345 under "0.0E-00" gives 1.2E04.
            if (exponent < 0)
                out += c.negativeSign;
            else if (plus)
                out += c.positiveSign;
            char buf[16];
            // The width is capped at 10, which keeps the text within the 16-character buffer
            // however many zeros the format holds.
            std::snprintf(buf, sizeof buf, "%0*d", zeros > 10 ? 10 : zeros, exponent < 0 ? -exponent : exponent);
            AppendAscii(out, buf);
            scientific = false; // one exponent per section
            break;
        }
        default:
            out.push_back(ch);
            break;
        }
    }
    return out;
}

U16 ToU16(qv::Ref<System::String> s)
{
    // A null format turns into an empty one, which ParseStandardFormat reads as 'G'.
    return s ? U16(s->Chars(), size_t(s->Length())) : U16();
}

qv::Ref<System::String> Make(const U16& s)
{
    return System::String::FromUtf16(s.data(), int32_t(s.size()));
}

[[noreturn]] void ThrowBadFormat()
{
    Raise(New<System::FormatException>(QV_STR(u"Format specifier was invalid.")));
}

// Shared path of every standard format except D, X and R.
U16 FormatNumber(Number n, char16_t kind, int precision, int defaultGeneralDigits, const CultureData& c)
{
    U16 out;
    switch (kind)
    {
    case u'C':
    case u'c':
    {
        if (precision < 0)
            precision = c.currencyDecimalDigits;
        // Adding the scale turns decimals into a digit position: 1.2345 to two decimals is cut at
        // 1 + 2 = 3 digits. It has to come before the sign is looked at, since RoundNumber clears
        // the sign of a value that becomes zero.
        RoundNumber(n, n.scale + precision);
        U16 body;
        FormatFixed(body, n, precision, c, true);
        ApplyPattern(out,
                     n.negative ? kCurrencyNegative[c.currencyNegativePattern]
                                : kCurrencyPositive[c.currencyPositivePattern],
                     body, c, c.currencySymbol);
        return out;
    }
    case u'F':
    case u'f':
    case u'N':
    case u'n':
    {
        if (precision < 0)
            precision = c.numberDecimalDigits;
        RoundNumber(n, n.scale + precision);
        U16 body;
        FormatFixed(body, n, precision, c, kind == u'N' || kind == u'n');
        if (!n.negative)
            return body;
        // "F" puts the negative sign straight in front of the number; "N" follows the culture's
        // negative pattern, which may use parentheses or a trailing sign.
        if (kind == u'F' || kind == u'f')
            return U16(c.negativeSign) + body;
        ApplyPattern(out, kNumberNegative[c.numberNegativePattern], body, c, u"");
        return out;
    }
    case u'E':
    case u'e':
    {
        if (precision < 0)
            precision = 6;
        // One more than the precision, for the digit in front of the point.
        RoundNumber(n, precision + 1);
        if (n.negative)
            out += c.negativeSign;
        FormatScientific(out, n, precision, kind, c);
        return out;
    }
    case u'G':
    case u'g':
    {
        // "G0" is treated like a plain "G" and takes the default digit count of the type.
        if (precision <= 0)
            precision = defaultGeneralDigits;
        RoundNumber(n, precision);
        if (n.negative)
            out += c.negativeSign;
        FormatGeneral(out, n, precision, kind == u'g' ? u'e' : u'E', c);
        return out;
    }
    case u'P':
    case u'p':
    {
        if (precision < 0)
            precision = c.numberDecimalDigits;
        // Multiplies by 100 by moving the point only: 0.1234 keeps its digits and goes from scale
        // 0 to 2, so "P1" shows 12.3 before the symbol is added.
        if (n.digits[0] != 0)
            n.scale += 2;
        RoundNumber(n, n.scale + precision);
        U16 body;
        FormatFixed(body, n, precision, c, true);
        ApplyPattern(
            out, n.negative ? kPercentNegative[c.percentNegativePattern] : kPercentPositive[c.percentPositivePattern],
            body, c, c.percentSymbol);
        return out;
    }
    default:
        ThrowBadFormat();
    }
}

// Takes the value in two forms: magnitude and sign for decimal output, and the raw two's
// complement bits for hexadecimal. An Int32 of -1 arrives as magnitude 1, negative, with bits
// 0xFFFFFFFF.
qv::Ref<System::String> FormatInteger(uint64_t magnitude, bool negative, uint64_t bits, int32_t bitWidth,
                                      qv::Ref<System::String> format, const CultureData& c)
{
    U16 f = ToU16(format);
    char16_t kind;
    int precision;
    Number n;
    UInt64ToNumber(magnitude, negative, n);
    if (!ParseStandardFormat(f, kind, precision))
        return Make(FormatCustom(f, n, c));
    // Without a precision, general format must show every digit and never an exponent, which is
    // what "D" does. "G5" goes on to FormatNumber and may turn scientific.
    if ((kind == u'G' || kind == u'g') && precision <= 0)
        kind = u'D';
    if (kind == u'D' || kind == u'd')
    {
        char buf[32];
        int len = std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(magnitude));
        U16 out;
        if (negative)
            out += c.negativeSign;
        // The precision is a minimum digit count that leaves out the sign: -5 under "D3" is -005.
        for (int i = len; i < precision; ++i)
            out.push_back(u'0');
        AppendAscii(out, buf);
        return Make(out);
    }
    if (kind == u'X' || kind == u'x')
    {
        // Keeps just the bits of the type's own width. Width 64 is separate because shifting a
        // 64-bit value by 64 is undefined in C++.
        uint64_t v = bitWidth >= 64 ? bits : (bits & ((uint64_t(1) << bitWidth) - 1));
        char buf[32];
        int len = std::snprintf(buf, sizeof buf, kind == u'X' ? "%llX" : "%llx", static_cast<unsigned long long>(v));
        U16 out;
        for (int i = len; i < precision; ++i)
            out.push_back(u'0');
        AppendAscii(out, buf);
        return Make(out);
    }
    return Make(FormatNumber(n, kind, precision, 19, c));
}

// digits is the number of significant digits shown by default, 7 for singles and 15 for doubles.
// It is raised to 9 or 17, enough to identify a value exactly, only when the format asks for more.
qv::Ref<System::String> FormatFloating(double value, int digits, qv::Ref<System::String> format, const CultureData& c,
                                       bool isSingle)
{
    U16 f = ToU16(format);
    char16_t kind;
    int precision;
    bool standard = ParseStandardFormat(f, kind, precision);
    // Handled before the format is acted on, so these values yield the culture's symbol even under
    // a specifier that would be rejected below.
    if (std::isnan(value))
        return Make(U16(c.nanSymbol));
    if (std::isinf(value))
        return Make(U16(value > 0 ? c.positiveInfinity : c.negativeInfinity));
    Number n;
    if (standard && (kind == u'R' || kind == u'r'))
    {
        DoubleToNumber(value, digits, n);
        // The Number's own notation as text, for example 0.12345e3 for 123.45. Reading it back
        // shows whether the short form already identifies the value.
        const std::string shortest = std::string("0.") + n.digits + "e" + std::to_string(n.scale);
        const double back = CLocaleStrtod(shortest.c_str(), nullptr);
        // The text carries no sign, so it is compared with the absolute value; singles are
        // compared after narrowing, because the extra bits of the double do not matter to them.
        bool exact = isSingle ? float(back) == std::fabs(float(value)) : back == std::fabs(value);
        int roundTrip = isSingle ? 9 : 17;
        // The short form did not survive the round trip, so the digits are produced again at full
        // length.
        if (!exact || n.digits[0] == 0)
            DoubleToNumber(value, roundTrip, n);
        U16 out;
        if (n.negative && n.digits[0] != 0)
            out += c.negativeSign;
        FormatGeneral(out, n, exact ? digits : roundTrip, u'E', c);
        return Make(out);
    }
    // Asking for more than the default shows the stored value more exactly: 0.1 under "G17" gives
    // 0.10000000000000001.
    if (standard && (kind == u'G' || kind == u'g') && precision > digits)
        digits = isSingle ? 9 : 17;
    // "E" past 14 digits (6 for singles) shows the value's round-trip digits, then zeros.
    if (standard && (kind == u'E' || kind == u'e') && precision > digits - 1)
        digits = isSingle ? 9 : 17;
    DoubleToNumber(value, digits, n);
    if (!standard)
        return Make(FormatCustom(f, n, c));
    if (kind == u'D' || kind == u'd' || kind == u'X' || kind == u'x')
        ThrowBadFormat();
    return Make(FormatNumber(n, kind, precision, digits, c));
}
} // namespace

qv::Ref<System::String> FormatInt64(int64_t value, qv::Ref<System::String> format, const CultureData& culture)
{
    // Negating in unsigned arithmetic also works for the smallest Int64, whose magnitude 2^63 does
    // not fit in an int64_t.
    uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    return FormatInteger(magnitude, value < 0, uint64_t(value), 64, format, culture);
}

qv::Ref<System::String> FormatUInt64(uint64_t value, qv::Ref<System::String> format, const CultureData& culture,
                                     int32_t bitWidth)
{
    // bitWidth matters only for hexadecimal output, where higher bits are masked off.
    return FormatInteger(value, false, value, bitWidth, format, culture);
}

qv::Ref<System::String> FormatInt32(int32_t value, qv::Ref<System::String> format, const CultureData& culture)
{
    uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(int64_t(value)) : uint64_t(value);
    // The step through uint32_t stops sign extension, so -1 under "X" prints eight F digits, not
    // sixteen.
    return FormatInteger(magnitude, value < 0, uint64_t(uint32_t(value)), 32, format, culture);
}

qv::Ref<System::String> FormatSingle(float value, qv::Ref<System::String> format, const CultureData& culture)
{
    // Widening to double is exact, so the shared path loses nothing; the flag makes the round-trip
    // check and the longer digit counts those of a single.
    return FormatFloating(double(value), 7, format, culture, true);
}

qv::Ref<System::String> FormatDouble(double value, qv::Ref<System::String> format, const CultureData& culture)
{
    return FormatFloating(value, 15, format, culture, false);
}

// ---- parsing ---------------------------------------------------------------------------------------
namespace
{
// A culture symbol at s[pos]. As in the class library's parser, a no-break space (U+00A0, U+202F)
// in the symbol also matches an ordinary space in the text (a French "1 234,5" typed with a
// space); nothing else is loosened.
bool MatchAt(const char16_t* s, size_t len, size_t pos, const char16_t* token)
{
    size_t n = std::char_traits<char16_t>::length(token);
    // An empty symbol never matches. Otherwise an empty group separator would match in Normalize's
    // digit loop without moving forward, and the loop would not end.
    if (n == 0 || pos + n > len)
        return false;
    for (size_t k = 0; k < n; ++k)
    {
        char16_t want = token[k], have = s[pos + k];
        if (have != want && !(have == u' ' && (want == u'\u00A0' || want == u'\u202F')))
            return false;
    }
    return true;
}

bool IsParseWhite(char16_t ch)
{
    // Narrower than IsWhiteSpace: just the ASCII blanks, so a no-break space around a number is
    // not skipped.
    return ch == 0x20 || (ch >= 0x09 && ch <= 0x0D);
}

// Normalises the text into an ASCII number ("-123.45e6") under the styles; false on a format error.
bool Normalize(qv::Ref<System::String> str, int32_t styles, const CultureData& c, std::string& out, bool integerOnly)
{
    using namespace System::Globalization;
    // Walks the text once from left to right, each part being optional and taken only if its style
    // flag is set. end already excludes trailing white space, and MatchAt gets it as the length,
    // so no symbol can match into the trimmed part.
    const char16_t* s = str->Chars();
    size_t len = size_t(str->Length());
    size_t i = 0, end = len;
    if (styles & AllowLeadingWhite)
        while (i < end && IsParseWhite(s[i]))
            i++;
    if (styles & AllowTrailingWhite)
        while (end > i && IsParseWhite(s[end - 1]))
            end--;
    bool negative = false, sign = false, parens = false;
    if ((styles & AllowParentheses) && i < end && s[i] == u'(')
    {
        parens = true;
        i++;
    }
    // Tried both before and after the sign, so that "$-5" and "-$5" are each accepted.
    if ((styles & AllowCurrencySymbol) && MatchAt(s, end, i, c.currencySymbol))
        i += std::char_traits<char16_t>::length(c.currencySymbol);
    if (styles & AllowLeadingSign)
    {
        if (MatchAt(s, end, i, c.negativeSign))
        {
            negative = sign = true;
            i += std::char_traits<char16_t>::length(c.negativeSign);
        }
        else if (MatchAt(s, end, i, c.positiveSign))
        {
            sign = true;
            i += std::char_traits<char16_t>::length(c.positiveSign);
        }
    }
    if ((styles & AllowCurrencySymbol) && MatchAt(s, end, i, c.currencySymbol))
        i += std::char_traits<char16_t>::length(c.currencySymbol);
    std::string digits;
    bool anyDigit = false, point = false;
    while (i < end)
    {
        char16_t ch = s[i];
        if (ch >= u'0' && ch <= u'9')
        {
            // Digits are copied and group separators skipped, with no check on group sizes:
            // "1,2,3" reads as 123. A separator needs a digit before it and is no longer accepted
            // after the decimal point.
            digits.push_back(char(ch));
            anyDigit = true;
            i++;
        }
        else if (!integerOnly && !point && (styles & AllowDecimalPoint) && MatchAt(s, end, i, c.decimalSeparator))
        {
            digits.push_back('.');
            point = true;
            i += std::char_traits<char16_t>::length(c.decimalSeparator);
        }
        else if (!point && (styles & AllowThousands) && anyDigit && MatchAt(s, end, i, c.groupSeparator))
            i += std::char_traits<char16_t>::length(c.groupSeparator);
        else
            break;
    }
    // Rejects texts such as "-" or "." and guarantees the callers at least one digit in the
    // output.
    if (!anyDigit)
        return false;
    if (!integerOnly && (styles & AllowExponent) && i < end && (s[i] == u'e' || s[i] == u'E'))
    {
        size_t j = i + 1;
        // Collected separately and added only if digits follow. For "1e" or "1e+", i stays on the
        // 'e' and the end check rejects the text.
        std::string exp = "e";
        if (j < end && (MatchAt(s, end, j, c.negativeSign) || s[j] == u'-'))
        {
            exp.push_back('-');
            j += s[j] == u'-' ? 1 : std::char_traits<char16_t>::length(c.negativeSign);
        }
        else if (j < end && (s[j] == u'+' || MatchAt(s, end, j, c.positiveSign)))
            j++;
        size_t k = j;
        while (k < end && s[k] >= u'0' && s[k] <= u'9')
            exp.push_back(char(s[k++]));
        if (k > j)
        {
            digits += exp;
            i = k;
        }
    }
    if ((styles & AllowCurrencySymbol) && MatchAt(s, end, i, c.currencySymbol))
        i += std::char_traits<char16_t>::length(c.currencySymbol);
    // Skipped when a leading sign was found, so "-5-" leaves its last character unread and fails.
    if (!sign && (styles & AllowTrailingSign))
    {
        if (MatchAt(s, end, i, c.negativeSign))
        {
            negative = true;
            i += std::char_traits<char16_t>::length(c.negativeSign);
        }
        else if (MatchAt(s, end, i, c.positiveSign))
            i += std::char_traits<char16_t>::length(c.positiveSign);
    }
    if (parens)
    {
        // An opening parenthesis needs its partner, and the pair makes the number negative: "(5)"
        // becomes "-5".
        if (i >= end || s[i] != u')')
            return false;
        negative = true;
        i++;
    }
    // The whole text must have been used; anything left over is a format error.
    if (i != end)
        return false;
    out = (negative ? "-" : "") + digits;
    return true;
}
} // namespace

bool TryParseInt64(qv::Ref<System::String> s, int32_t styles, const CultureData& culture, int64_t& result,
                   bool& overflow)
{
    // A false result with overflow set means well-formed digits that do not fit; false without it
    // means null or malformed text. result is 0 in both cases.
    overflow = false;
    result = 0;
    if (s == nullptr)
        return false;
    // Hexadecimal input bypasses Normalize: no sign, separators or "0x" prefix, only digits of
    // either case, with white space trimmed if the styles allow it.
    if (styles & System::Globalization::AllowHexSpecifier)
    {
        uint64_t v = 0;
        int32_t i = 0, end = s->Length();
        if (styles & System::Globalization::AllowLeadingWhite)
            while (i < end && IsParseWhite(s->Chars()[i]))
                i++;
        if (styles & System::Globalization::AllowTrailingWhite)
            while (end > i && IsParseWhite(s->Chars()[end - 1]))
                end--;
        if (i == end)
            return false;
        for (; i < end; ++i)
        {
            char16_t ch = s->Chars()[i];
            int d = ch >= u'0' && ch <= u'9'   ? ch - u'0'
                    : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
                    : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10
                                               : -1;
            if (d < 0)
                return false;
            // The top four bits are in use, so another digit would push them out. Leading zeros do
            // not count against the limit, and sixteen F digits still fit and give -1.
            if (v >> 60)
            {
                overflow = true;
                return false;
            }
            v = v * 16 + uint64_t(d);
        }
        result = int64_t(v);
        return true;
    }
    std::string text;
    if (!Normalize(s, styles, culture, text, true))
        return false;
    // Normalize, called for integers only, leaves an optional '-' followed by digits, so text[0]
    // exists and no other character can occur.
    bool negative = text[0] == '-';
    uint64_t v = 0;
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i)
    {
        uint64_t d = uint64_t(text[i] - '0');
        // Tests v * 10 + d > UINT64_MAX, rearranged so that the test cannot wrap itself.
        if (v > (UINT64_MAX - d) / 10)
        {
            overflow = true;
            return false;
        }
        v = v * 10 + d;
    }
    // The negative side reaches one further, to 2^63; that magnitude is then negated in unsigned
    // arithmetic.
    if (negative ? v > uint64_t(INT64_MAX) + 1 : v > uint64_t(INT64_MAX))
    {
        overflow = true;
        return false;
    }
    result = negative ? int64_t(uint64_t(0) - v) : int64_t(v);
    return true;
}

bool TryParseDouble(qv::Ref<System::String> s, int32_t styles, const CultureData& culture, double& result,
                    bool& overflow)
{
    overflow = false;
    result = 0;
    if (s == nullptr)
        return false;
    std::string text;
    // The symbols are tried only after the number form has failed. They must match exactly,
    // including case, and white space around them is trimmed whatever the styles say.
    if (!Normalize(s, styles, culture, text, false))
    {
        // The culture's symbols for NaN and the infinities (surrounding white space allowed).
        U16 t(s->Chars(), size_t(s->Length()));
        while (!t.empty() && IsParseWhite(t.back()))
            t.pop_back();
        size_t b = 0;
        while (b < t.size() && IsParseWhite(t[b]))
            b++;
        t = t.substr(b);
        if (t == culture.nanSymbol)
            result = NAN;
        else if (t == culture.positiveInfinity)
            result = INFINITY;
        else if (t == culture.negativeInfinity)
            result = -INFINITY;
        else
            return false;
        return true;
    }
    errno = 0;
    char* endp = nullptr;
    double v = CLocaleStrtod(text.c_str(), &endp);
    if (endp == nullptr || *endp != 0)
        return false;
    // The text was numeric, so an infinite result means the magnitude is too large for a double,
    // as with "1e400". An infinity given as the culture's symbol has already returned above.
    if (std::isinf(v))
    {
        overflow = true;
        return false;
    }
    result = v;
    return true;
}

// A Parse call that failed: a value too large or too small for the type, else a format error.
template <size_t N> [[noreturn]] void ThrowParseFailure(bool overflow, const char16_t (&message)[N])
{
    // The array length N includes the terminating null, which N - 1 leaves out of the message.
    if (overflow)
        Raise(New<System::OverflowException>(qv::InternLiteral(message, N - 1)));
    ThrowFormat();
}

int64_t ParseInt64(qv::Ref<System::String> s, int32_t styles, const CultureData& culture)
{
    // Null raises an exception here, whereas TryParseInt64 on its own just returns false.
    if (s == nullptr)
        ThrowArgumentNull("s");
    int64_t r;
    bool overflow;
    if (!TryParseInt64(s, styles, culture, r, overflow))
        ThrowParseFailure(overflow, u"Value was either too large or too small for an Int64.");
    return r;
}

int32_t ParseInt32(qv::Ref<System::String> s, int32_t styles, const CultureData& culture)
{
    if (s == nullptr)
        ThrowArgumentNull("s");
    int64_t r;
    bool overflow;
    bool ok = TryParseInt64(s, styles, culture, r, overflow);
    if (ok && (styles & System::Globalization::AllowHexSpecifier))
    {
        // Up to 32 bits are reinterpreted as a signed value before the range check: "80000000"
        // becomes the smallest Int32, which the check would refuse as plain 2147483648.
        if (uint64_t(r) > UINT32_MAX)
        {
            ok = false;
            overflow = true;
        }
        else
            r = int64_t(int32_t(uint32_t(r)));
    }
    if (ok && (r < INT32_MIN || r > INT32_MAX))
    {
        ok = false;
        overflow = true;
    }
    if (!ok)
        ThrowParseFailure(overflow, u"Value was either too large or too small for an Int32.");
    return int32_t(r);
}

double ParseDouble(qv::Ref<System::String> s, int32_t styles, const CultureData& culture)
{
    if (s == nullptr)
        ThrowArgumentNull("s");
    double r;
    bool overflow;
    if (!TryParseDouble(s, styles, culture, r, overflow))
        ThrowParseFailure(overflow, u"Value was either too large or too small for a Double.");
    return r;
}

float ParseSingle(qv::Ref<System::String> s, int32_t styles, const CultureData& culture)
{
    double d = ParseDouble(s, styles, culture);
    float f = float(d);
    // A second range check for the narrowing: "1e39" fits a double but becomes infinite as a
    // float. When d is infinite already, the text was an infinity symbol and is passed on.
    if (std::isinf(f) && !std::isinf(d))
        ThrowParseFailure(true, u"Value was either too large or too small for a Single.");
    return f;
}

bool ParseBoolean(qv::Ref<System::String> s)
{
    if (s == nullptr)
        ThrowArgumentNull("value");
    U16 t(s->Chars(), size_t(s->Length()));
    size_t b = 0, e = t.size();
    // Trims the wider Unicode white space, unlike the number parsers, and null characters too; the
    // rest is lower-cased, so " TRUE " is accepted.
    while (b < e && (IsWhiteSpace(t[b]) || t[b] == 0))
        b++;
    while (e > b && (IsWhiteSpace(t[e - 1]) || t[e - 1] == 0))
        e--;
    U16 v;
    for (size_t i = b; i < e; ++i)
        v.push_back(ToLowerInvariant(t[i]));
    if (v == u"true")
        return true;
    if (v == u"false")
        return false;
    Raise(New<System::FormatException>(QV_STR(u"String was not recognized as a valid Boolean.")));
}

// ---- boxed primitives --------------------------------------------------------------------------------
namespace
{
template <class T> qv::Ref<System::String> BoxedToString(const TypeInfo*, const void* v)
{
    T x;
    // Copies the boxed bytes into a typed variable, which needs no alignment of v. T must be the
    // type that v really holds, as nothing here checks it.
    std::memcpy(&x, v, sizeof(T));
    const CultureData& c = CultureOf(nullptr);
    // The floating-point tests must come first: is_signed_v is true for float and double as well,
    // and they would otherwise be cut to integers.
    if constexpr (std::is_same_v<T, float>)
        return FormatSingle(x, nullptr, c);
    else if constexpr (std::is_same_v<T, double>)
        return FormatDouble(x, nullptr, c);
    else if constexpr (std::is_signed_v<T>)
        return FormatInt64(int64_t(x), nullptr, c);
    else
        return FormatUInt64(uint64_t(x), nullptr, c);
}

template <class T> void Install(TypeInfo& type)
{
    // One static table per T, which outlives the call because the type keeps pointing at it. It
    // starts as a copy of the type's current operations, so only toString changes; valueOps must
    // therefore be set beforehand.
    static ValueOps ops;
    ops = *type.valueOps;
    ops.toString = &BoxedToString<T>;
    type.valueOps = &ops;
}
} // namespace

void InstallNumberFormatting()
{
    // Concurrent or repeated calls install the tables once, and later callers return only after
    // the installation has finished.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // The template argument must be the C++ form of the type's value, since
                       // BoxedToString copies sizeof(T) bytes from the box.
                       Install<int8_t>(g_SByteType);
                       Install<uint8_t>(g_ByteType);
                       Install<int16_t>(g_Int16Type);
                       Install<uint16_t>(g_UInt16Type);
                       Install<int32_t>(g_Int32Type);
                       Install<uint32_t>(g_UInt32Type);
                       Install<int64_t>(g_Int64Type);
                       Install<uint64_t>(g_UInt64Type);
                       Install<float>(g_SingleType);
                       Install<double>(g_DoubleType);
                   });
}
} // namespace qv

namespace System
{
qv::Ref<String> Int32::ToString(int32_t v, qv::Ref<String> format, qv::Ref<Object> provider)
{
    return qv::FormatInt32(v, format, qv::CultureOf(provider));
}
int32_t Int32::Parse(qv::Ref<String> s, int32_t styles, qv::Ref<Object> provider)
{
    return qv::ParseInt32(s, styles, qv::CultureOf(provider));
}
bool Int32::TryParse(qv::Ref<String> s, int32_t& result)
{
    return TryParse(s, Globalization::Integer, nullptr, result);
}
bool Int32::TryParse(qv::Ref<String> s, int32_t styles, qv::Ref<Object> provider, int32_t& result)
{
    int64_t r;
    bool overflow;
    // Cleared first, so a failed parse leaves 0 in the caller's variable; null text also ends as
    // false, not as an exception.
    result = 0;
    if (!qv::TryParseInt64(s, styles, qv::CultureOf(provider), r, overflow))
        return false;
    // Hex digits are the value's bits: "FFFFFFFF" is -1, nine significant digits overflow.
    if (styles & Globalization::AllowHexSpecifier)
    {
        if (uint64_t(r) > UINT32_MAX)
            return false;
        r = int64_t(int32_t(uint32_t(r)));
    }
    if (r < INT32_MIN || r > INT32_MAX)
        return false;
    result = int32_t(r);
    return true;
}
qv::Ref<String> Int64::ToString(int64_t v, qv::Ref<String> format, qv::Ref<Object> provider)
{
    return qv::FormatInt64(v, format, qv::CultureOf(provider));
}
int64_t Int64::Parse(qv::Ref<String> s, int32_t styles, qv::Ref<Object> provider)
{
    return qv::ParseInt64(s, styles, qv::CultureOf(provider));
}
qv::Ref<String> Single::ToString(float v, qv::Ref<String> format, qv::Ref<Object> provider)
{
    return qv::FormatSingle(v, format, qv::CultureOf(provider));
}
float Single::Parse(qv::Ref<String> s, int32_t styles, qv::Ref<Object> provider)
{
    return qv::ParseSingle(s, styles, qv::CultureOf(provider));
}
bool Single::TryParse(qv::Ref<String> s, float& result)
{
    // The default styles admit group separators, so under a culture with ',' and '.' the text
    // "1,234.5" is read as 1234.5.
    return TryParse(s, Globalization::Float | Globalization::AllowThousands, nullptr, result);
}
bool Single::TryParse(qv::Ref<String> s, int32_t styles, qv::Ref<Object> provider, float& result)
{
    double d;
    bool overflow;
    result = 0;
    if (!qv::TryParseDouble(s, styles, qv::CultureOf(provider), d, overflow))
        return false;
    float f = float(d);
    // The same narrowing check as in ParseSingle, reported as false instead of an exception.
    if (std::isinf(f) && !std::isinf(d))
        return false;
    result = f;
    return true;
}
qv::Ref<String> Double::ToString(double v, qv::Ref<String> format, qv::Ref<Object> provider)
{
    return qv::FormatDouble(v, format, qv::CultureOf(provider));
}
double Double::Parse(qv::Ref<String> s, int32_t styles, qv::Ref<Object> provider)
{
    return qv::ParseDouble(s, styles, qv::CultureOf(provider));
}
bool Double::TryParse(qv::Ref<String> s, double& result)
{
    return TryParse(s, Globalization::Float | Globalization::AllowThousands, nullptr, result);
}
bool Double::TryParse(qv::Ref<String> s, int32_t styles, qv::Ref<Object> provider, double& result)
{
    bool overflow;
    // No narrowing is needed, and TryParseDouble itself sets result to 0 on failure; the overflow
    // flag is dropped because the caller learns only success or failure.
    return qv::TryParseDouble(s, styles, qv::CultureOf(provider), result, overflow);
}
} // namespace System
