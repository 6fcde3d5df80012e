/*
 * Wraps the C math library with explicit handling of NaN, ties and overflow, and converts between
 * numbers, text and boxed values. Rounding to even goes through one helper, which the conversions
 * from double to integer reuse, so ties fall the same way in both. Decimal text is parsed and
 * formatted by the qv number routines under a culture taken from the provider. An object of
 * unknown class is tried as a string first, then its payload is read into a small tagged record,
 * and a switch on the kind converts it or raises an invalid cast. No state is kept between calls.
 */
#include "Platform/ClassLibrary/System/Math.h"

#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Primitives.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>

namespace System
{
namespace
{
// Works up from the floor, so negative values need no branch of their own: -2.5 gives f = -3 and
// diff = 0.5, -3 is odd, and the result is -2. The argument must be finite, because infinity minus
// infinity is NaN and would slip past both comparisons.
double RoundHalfEven(double a)
{
    double f = std::floor(a);
    double diff = a - f;
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    // An exact tie goes to the even neighbour: 2.5 has f = 2 and stays at 2, while 3.5 has f = 3
    // and goes to 4.
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

template <typename T> T CheckedAbs(T a)
{
    // The minimum has no positive counterpart (-2147483648 against a maximum of 2147483647), and
    // negating it would be signed overflow, which is undefined in C++.
    if (a == std::numeric_limits<T>::min())
        qv::Raise(
            qv::New<OverflowException>(QV_STR(u"Negating the minimum value of a twos complement number is invalid.")));
    return a < 0 ? -a : a;
}

// Not-a-Number in either argument wins.
template <typename T> T NanMin(T a, T b)
{
    // Comparisons with NaN are false, so without this test the result would depend on the argument
    // order: (NaN, 1) would give 1 and (1, NaN) would give NaN.
    if (std::isnan(a) || std::isnan(b))
        return NAN;
    return a < b ? a : b;
}

template <typename T> T NanMax(T a, T b)
{
    if (std::isnan(a) || std::isnan(b))
        return NAN;
    return a > b ? a : b;
}
} // namespace

double Math::Round(double a)
{
    if (!std::isfinite(a))
        return a;
    double r = RoundHalfEven(a);
    // A zero result takes the sign of the input, so -0.3 rounds to -0.0. The helper alone would
    // compute -1 + 1 and lose the sign.
    return r == 0 ? std::copysign(0.0, a) : r;
}

double Math::Round(double a, MidpointRounding mode)
{
    // Any mode value other than ToEven takes the away-from-zero path below.
    if (mode == MidpointRounding::ToEven)
        return Round(a);
    if (!std::isfinite(a))
        return a;
    return std::round(a); // halves away from zero
}

double Math::Round(double a, int32_t digits, MidpointRounding mode)
{
    if (digits < 0 || digits > 15)
        qv::ThrowArgumentOutOfRange("digits");
    // Doubles of this size have no fractional digits left, so they are returned as they came.
    // Infinities and NaN fail the comparison too and also pass through unchanged.
    if (std::fabs(a) < 1e16)
    {
        // Moves the wanted digits in front of the point, rounds there and scales back. For 1.25
        // and one digit the product is 12.5, which gives 1.2 with ToEven and 1.3 away from zero.
        // The tie is judged on the scaled product, which may itself have been rounded by the
        // multiplication.
        double power = std::pow(10.0, digits);
        a *= power;
        a = Round(a, mode);
        a /= power;
    }
    return a;
}

double Math::Round(double a, int32_t digits)
{
    return Round(a, digits, MidpointRounding::ToEven);
}

double Math::Floor(double a)
{
    return std::floor(a);
}
double Math::Ceiling(double a)
{
    return std::ceil(a);
}
double Math::Truncate(double a)
{
    return std::trunc(a);
}
int32_t Math::Abs(int32_t a)
{
    return CheckedAbs(a);
}
int64_t Math::Abs(int64_t a)
{
    return CheckedAbs(a);
}
float Math::Abs(float a)
{
    return std::fabs(a);
}
double Math::Abs(double a)
{
    return std::fabs(a);
}
int32_t Math::Sign(float a)
{
    return Sign(double(a));
}
int32_t Math::Sign(double a)
{
    // NaN is neither above nor below zero, so without this check it would be reported as 0.
    if (std::isnan(a))
        qv::Raise(
            qv::New<ArithmeticException>(QV_STR(u"Function does not accept floating point Not-a-Number values.")));
    return a > 0 ? 1 : (a < 0 ? -1 : 0);
}
float Math::Min(float a, float b)
{
    return NanMin(a, b);
}
float Math::Max(float a, float b)
{
    return NanMax(a, b);
}
double Math::Min(double a, double b)
{
    return NanMin(a, b);
}
double Math::Max(double a, double b)
{
    return NanMax(a, b);
}
double Math::Sqrt(double a)
{
    return std::sqrt(a);
}
double Math::Pow(double x, double y)
{
    return std::pow(x, y);
}
double Math::Exp(double a)
{
    return std::exp(a);
}
double Math::Log(double a)
{
    return std::log(a);
}
double Math::Log(double a, double newBase)
{
    // Base 1 would divide by log(1) = 0. Bases 0 and infinity have an infinite logarithm and give
    // NaN as well, except for a = 1, where the quotient is a plain zero.
    if (std::isnan(a) || std::isnan(newBase) || newBase == 1 || (a != 1 && (newBase == 0 || std::isinf(newBase))))
        return NAN;
    return std::log(a) / std::log(newBase);
}
double Math::Log10(double a)
{
    return std::log10(a);
}
double Math::Sin(double a)
{
    return std::sin(a);
}
double Math::Cos(double a)
{
    return std::cos(a);
}
double Math::Tan(double a)
{
    return std::tan(a);
}
double Math::Asin(double a)
{
    return std::asin(a);
}
double Math::Acos(double a)
{
    return std::acos(a);
}
double Math::Atan(double a)
{
    return std::atan(a);
}
double Math::Atan2(double y, double x)
{
    return std::atan2(y, x);
}
double Math::Sinh(double a)
{
    return std::sinh(a);
}
double Math::Cosh(double a)
{
    return std::cosh(a);
}
double Math::Tanh(double a)
{
    return std::tanh(a);
}

// ---- Convert -------------------------------------------------------------------------------------
int32_t Convert::ToInt32(double v)
{
    // The window is half a unit wider than the Int32 range because rounding can bring a value back
    // in: 2147483647.4 becomes 2147483647, and the tie -2147483648.5 goes to the even -2147483648.
    // The upper bound is strict, since 2147483647.5 would round to 2147483648. NaN fails both
    // comparisons and reaches the exception.
    if (v >= -2147483648.5 && v < 2147483647.5)
    {
        double r = Math::Round(v);
        // Tests the rounded value itself, since casting a double outside the Int32 range is
        // undefined.
        if (r >= -2147483648.0 && r <= 2147483647.0)
            return int32_t(r);
    }
    qv::Raise(qv::New<OverflowException>(QV_STR(u"Value was either too large or too small for an Int32.")));
}

int32_t Convert::ToInt32(int64_t v)
{
    if (v < INT32_MIN || v > INT32_MAX)
        qv::Raise(qv::New<OverflowException>(QV_STR(u"Value was either too large or too small for an Int32.")));
    return int32_t(v);
}

int64_t Convert::ToInt64(double v)
{
    // Both bounds are powers of two that a double holds exactly; the upper one is excluded because
    // the largest Int64 is one less. Doubles near either bound are whole numbers already, so
    // rounding cannot carry them across. NaN fails the test and raises.
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0)
        return int64_t(Math::Round(v));
    qv::Raise(qv::New<OverflowException>(QV_STR(u"Value was either too large or too small for an Int64.")));
}

int32_t Convert::ToInt32(qv::Ref<String> s, qv::Ref<Object> provider)
{
    if (s == nullptr)
        return 0;
    return qv::ParseInt32(s, Globalization::Integer, qv::CultureOf(provider));
}

int32_t Convert::ToInt32(qv::Ref<String> s, int32_t fromBase)
{
    // The base is checked before the text, so a bad base raises even when the string is null.
    if (fromBase != 2 && fromBase != 8 && fromBase != 10 && fromBase != 16)
        qv::ThrowArgument("Invalid Base.");
    if (s == nullptr)
        return 0;
    // Base 10 uses the culture-aware parser. The loop below, for the other bases, accepts digits
    // alone, so a sign or a space there is a format error.
    if (fromBase == 10)
        return ToInt32(s, nullptr);
    std::u16string t(s->Chars(), size_t(s->Length()));
    size_t i = 0;
    if (fromBase == 16 && t.size() >= 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X'))
        i = 2;
    // Catches the empty string as well as a bare "0x", whose prefix leaves no digits.
    if (i >= t.size())
        qv::ThrowFormat();
    uint64_t v = 0;
    for (; i < t.size(); ++i)
    {
        char16_t ch = t[i];
        // Characters that are no digit in any supported base get 99, so the single comparison with
        // fromBase rejects them together with digits too high for the base, such as '8' in base 8.
        int d = ch >= u'0' && ch <= u'9'   ? ch - u'0'
                : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
                : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10
                                           : 99;
        if (d >= fromBase)
            qv::ThrowFormat();
        v = v * uint64_t(fromBase) + uint64_t(d);
        // Checked after each digit, so v is at most 4294967295 before the next multiplication and
        // the 64-bit product cannot wrap, however long the text is.
        if (v > UINT32_MAX)
            qv::Raise(qv::New<OverflowException>(QV_STR(u"Value was either too large or too small for an Int32.")));
    }
    // The digits are taken as a 32-bit pattern rather than a magnitude: "FFFFFFFF" in base 16
    // gives -1 and "80000000" gives the minimum Int32.
    return int32_t(uint32_t(v));
}

float Convert::ToSingle(qv::Ref<String> s, qv::Ref<Object> provider)
{
    if (s == nullptr)
        return 0;
    return qv::ParseSingle(s, Globalization::Float | Globalization::AllowThousands, qv::CultureOf(provider));
}

double Convert::ToDouble(qv::Ref<String> s, qv::Ref<Object> provider)
{
    if (s == nullptr)
        return 0;
    return qv::ParseDouble(s, Globalization::Float | Globalization::AllowThousands, qv::CultureOf(provider));
}

bool Convert::ToBoolean(qv::Ref<String> s)
{
    if (s == nullptr)
        return false;
    return qv::ParseBoolean(s);
}

qv::Ref<String> Convert::ToString(int32_t v, qv::Ref<Object> provider)
{
    return qv::FormatInt32(v, nullptr, qv::CultureOf(provider));
}
qv::Ref<String> Convert::ToString(float v, qv::Ref<Object> provider)
{
    return qv::FormatSingle(v, nullptr, qv::CultureOf(provider));
}
qv::Ref<String> Convert::ToString(double v, qv::Ref<Object> provider)
{
    return qv::FormatDouble(v, nullptr, qv::CultureOf(provider));
}
qv::Ref<String> Convert::ToString(bool v)
{
    return String::FromUtf8(v ? "True" : "False");
}
qv::Ref<String> Convert::ToString(qv::Ref<Object> v)
{
    // Null gives the empty string here, where calling ToString on it would have no object to work
    // on.
    return v == nullptr ? String::Empty() : v->ToString();
}

namespace
{
// A boxed primitive (an enum by its underlying type) by the kind of value it holds.
struct BoxedScalar
{
    enum Kind
    {
        // Stays in place when the class matches none of the primitives; the conversions turn it
        // into an invalid cast.
        Other,
        Boolean,
        Char,
        Signed,
        Unsigned,
        Real
    } kind = Other;
    // Just the field that goes with the kind is filled: s for Boolean, Char and Signed, u for
    // Unsigned, d for Real. The other two stay zero, so read the kind first.
    int64_t s = 0;
    // Separate from s because a UInt64 above the Int64 maximum would turn negative there.
    uint64_t u = 0;
    double d = 0;
};

// The value is read 16 bytes past the start of the object, so V must be exactly the type the box
// holds; nothing here verifies it. Copying the bytes avoids reading through a pointer of an
// unrelated type.
template <class V> V LoadBoxed(const qv::Ref<Object>& o)
{
    V v;
    std::memcpy(&v, reinterpret_cast<const char*>(o.get()) + 16, sizeof(V));
    return v;
}

// The object must not be null, which the callers rule out beforehand. Classes are recognised by
// the address of their type descriptor, and each branch pairs a descriptor with the matching C++
// type for LoadBoxed.
BoxedScalar ReadBoxed(const qv::Ref<Object>& o)
{
    const qv::TypeInfo* t = o->GetClass();
    // An enum is replaced by its underlying class, so one stored as a byte is read as a single
    // unsigned byte.
    if (t->IsEnum() && t->element != nullptr)
        t = t->element;
    BoxedScalar r;
    if (t == &qv::g_BooleanType)
        r.kind = BoxedScalar::Boolean, r.s = LoadBoxed<bool>(o) ? 1 : 0;
    else if (t == &qv::g_CharType)
        r.kind = BoxedScalar::Char, r.s = LoadBoxed<char16_t>(o);
    else if (t == &qv::g_SByteType)
        r.kind = BoxedScalar::Signed, r.s = LoadBoxed<int8_t>(o);
    else if (t == &qv::g_Int16Type)
        r.kind = BoxedScalar::Signed, r.s = LoadBoxed<int16_t>(o);
    else if (t == &qv::g_Int32Type)
        r.kind = BoxedScalar::Signed, r.s = LoadBoxed<int32_t>(o);
    else if (t == &qv::g_Int64Type)
        r.kind = BoxedScalar::Signed, r.s = LoadBoxed<int64_t>(o);
    else if (t == &qv::g_ByteType)
        r.kind = BoxedScalar::Unsigned, r.u = LoadBoxed<uint8_t>(o);
    else if (t == &qv::g_UInt16Type)
        r.kind = BoxedScalar::Unsigned, r.u = LoadBoxed<uint16_t>(o);
    else if (t == &qv::g_UInt32Type)
        r.kind = BoxedScalar::Unsigned, r.u = LoadBoxed<uint32_t>(o);
    else if (t == &qv::g_UInt64Type)
        r.kind = BoxedScalar::Unsigned, r.u = LoadBoxed<uint64_t>(o);
    else if (t == &qv::g_SingleType)
        r.kind = BoxedScalar::Real, r.d = LoadBoxed<float>(o);
    else if (t == &qv::g_DoubleType)
        r.kind = BoxedScalar::Real, r.d = LoadBoxed<double>(o);
    return r;
}

[[noreturn]] void ThrowInt32Overflow()
{
    qv::Raise(qv::New<OverflowException>(QV_STR(u"Value was either too large or too small for an Int32.")));
}

[[noreturn]] void ThrowCharOverflow()
{
    qv::Raise(qv::New<OverflowException>(QV_STR(u"Value was either too large or too small for a character.")));
}
} // namespace

int32_t Convert::ValueToInt32(qv::Ref<Object> v)
{
    if (v == nullptr)
        return 0;
    // Strings are taken out first, because ReadBoxed knows just the primitives and would class
    // them as Other.
    if (qv::Ref<String> text = qv::As<String>(v); text != nullptr)
        return ToInt32(text, nullptr);
    const BoxedScalar b = ReadBoxed(v);
    switch (b.kind)
    {
    case BoxedScalar::Boolean:
    case BoxedScalar::Char:
    case BoxedScalar::Signed:
        // Bools (0 or 1) and chars (up to 65535) always fit; the range check matters for a boxed
        // Int64.
        return ToInt32(b.s);
    case BoxedScalar::Unsigned:
        // Compared as unsigned before narrowing, so a boxed UInt32 of 4294967295 raises instead of
        // turning into -1.
        if (b.u > uint64_t(INT32_MAX))
            ThrowInt32Overflow();
        return int32_t(b.u);
    case BoxedScalar::Real:
        // Rounds halves to even like the direct overload, so a boxed 2.5 gives 2.
        return ToInt32(b.d);
    case BoxedScalar::Other:
        break;
    }
    qv::ThrowInvalidCast(v->GetClass(), &qv::g_Int32Type);
}

float Convert::ValueToSingle(qv::Ref<Object> v)
{
    if (v == nullptr)
        return 0;
    if (qv::Ref<String> text = qv::As<String>(v); text != nullptr)
        return ToSingle(text, nullptr);
    const BoxedScalar b = ReadBoxed(v);
    switch (b.kind)
    {
    case BoxedScalar::Boolean:
    case BoxedScalar::Signed:
        // A float has 24 significant bits, so larger integers may be rounded: 16777217 becomes
        // 16777216. This raises nothing.
        return float(b.s);
    case BoxedScalar::Unsigned:
        return float(b.u);
    case BoxedScalar::Real:
        return float(b.d);
    case BoxedScalar::Char:
    case BoxedScalar::Other:
        break;
    }
    qv::ThrowInvalidCast(v->GetClass(), &qv::g_SingleType);
}

bool Convert::ValueToBoolean(qv::Ref<Object> v)
{
    if (v == nullptr)
        return false;
    if (qv::Ref<String> text = qv::As<String>(v); text != nullptr)
        return ToBoolean(text);
    const BoxedScalar b = ReadBoxed(v);
    switch (b.kind)
    {
    case BoxedScalar::Boolean:
    case BoxedScalar::Signed:
        return b.s != 0;
    case BoxedScalar::Unsigned:
        return b.u != 0;
    case BoxedScalar::Real:
        return b.d != 0; // NaN counts as true
    case BoxedScalar::Char:
    case BoxedScalar::Other:
        break;
    }
    qv::ThrowInvalidCast(v->GetClass(), &qv::g_BooleanType);
}

char16_t Convert::ValueToChar(qv::Ref<Object> v)
{
    if (v == nullptr)
        return 0;
    if (qv::Ref<String> text = qv::As<String>(v); text != nullptr)
    {
        // The length counts UTF-16 units, so a single symbol stored as a surrogate pair has length
        // 2 and is refused.
        if (text->Length() != 1)
            qv::Raise(qv::New<FormatException>(QV_STR(u"String must be exactly one character long.")));
        return text->Chars()[0];
    }
    const BoxedScalar b = ReadBoxed(v);
    switch (b.kind)
    {
    case BoxedScalar::Char:
        return char16_t(b.s);
    case BoxedScalar::Signed:
        // Both ends are tested before narrowing; otherwise -1 would become 0xFFFF.
        if (b.s < 0 || b.s > 0xFFFF)
            ThrowCharOverflow();
        return char16_t(b.s);
    case BoxedScalar::Unsigned:
        if (b.u > 0xFFFF)
            ThrowCharOverflow();
        return char16_t(b.u);
    case BoxedScalar::Boolean:
    case BoxedScalar::Real:
    case BoxedScalar::Other:
        break;
    }
    qv::ThrowInvalidCast(v->GetClass(), &qv::g_CharType);
}
} // namespace System
