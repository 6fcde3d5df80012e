#pragma once
// System.Math: rounding halves to even by default, overflow checks where the class library has
// them.
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/Object.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace System
{
class String;

enum class MidpointRounding : int32_t
{
    ToEven = 0,
    AwayFromZero = 1,
};

struct Math
{
    static constexpr double PI = 3.14159265358979323846;
    static constexpr double E = 2.7182818284590452354;
    static double Round(double a);
    static double Round(double a, int32_t digits);
    static double Round(double a, MidpointRounding mode);
    static double Round(double a, int32_t digits, MidpointRounding mode);
    static double Floor(double a);
    static double Ceiling(double a);
    static double Truncate(double a);
    static int32_t Abs(int32_t a); // OverflowException for Int32.MinValue
    static int64_t Abs(int64_t a);
    static float Abs(float a);
    static double Abs(double a);
    static int32_t Sign(int32_t a) { return a > 0 ? 1 : (a < 0 ? -1 : 0); }
    static int32_t Sign(float a); // ArithmeticException for NaN
    static int32_t Sign(double a);
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    static int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }
    static int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }
    static float Min(float a, float b); // NaN if either is NaN
    static float Max(float a, float b);
    static double Min(double a, double b);
    static double Max(double a, double b);
    static double Sqrt(double a);
    static double Pow(double x, double y);
    static double Exp(double a);
    static double Log(double a);
    static double Log(double a, double newBase);
    static double Log10(double a);
    static double Sin(double a);
    static double Cos(double a);
    static double Tan(double a);
    static double Asin(double a);
    static double Acos(double a);
    static double Atan(double a);
    static double Atan2(double y, double x);
    static double Sinh(double a);
    static double Cosh(double a);
    static double Tanh(double a);
};

// System.Convert: conversions with the class library's rounding (halves to even), range checks
// (OverflowException) and culture-aware text (the current culture unless a provider is given).
struct Convert
{
    static int32_t ToInt32(double v);
    static int32_t ToInt32(float v) { return ToInt32(double(v)); }
    static int32_t ToInt32(int64_t v);
    static int32_t ToInt32(bool v) { return v ? 1 : 0; }
    static int32_t ToInt32(qv::Ref<String> s, qv::Ref<Object> provider = nullptr); // null gives 0
    static int32_t ToInt32(qv::Ref<String> s, int32_t fromBase);
    static int64_t ToInt64(double v);
    static float ToSingle(double v) { return float(v); }
    static float ToSingle(qv::Ref<String> s, qv::Ref<Object> provider = nullptr); // null gives 0
    static double ToDouble(qv::Ref<String> s, qv::Ref<Object> provider = nullptr);
    static bool ToBoolean(qv::Ref<String> s); // null gives false
    static bool ToBoolean(double v) { return v != 0; }
    static bool ToBoolean(int32_t v) { return v != 0; }
    static qv::Ref<String> ToString(int32_t v, qv::Ref<Object> provider = nullptr);
    static qv::Ref<String> ToString(float v, qv::Ref<Object> provider = nullptr);
    static qv::Ref<String> ToString(double v, qv::Ref<Object> provider = nullptr);
    static qv::Ref<String> ToString(bool v);
    static qv::Ref<String> ToString(qv::Ref<Object> v);

    // The general conversion of any value: null gives the type's zero; a boxed bool, char, integer,
    // float, double or enum converts as the value itself does (chars take no part in bool and float
    // conversions, nor bools and floats in char ones: InvalidCastException); a string is parsed in
    // the current culture (for a char it must be one character long); any other object raises
    // InvalidCastException. Strings keep their own overloads.
    template <class U>
    requires(!std::is_same_v<U, String>) static int32_t ToInt32(qv::Ref<U> v) { return ValueToInt32(v); }
    template <class U>
    requires(!std::is_same_v<U, String>) static float ToSingle(qv::Ref<U> v) { return ValueToSingle(v); }
    template <class U>
    requires(!std::is_same_v<U, String>) static bool ToBoolean(qv::Ref<U> v) { return ValueToBoolean(v); }
    template <class U> static char16_t ToChar(qv::Ref<U> v) { return ValueToChar(v); }
    static int32_t ValueToInt32(qv::Ref<Object> v);
    static float ValueToSingle(qv::Ref<Object> v);
    static bool ValueToBoolean(qv::Ref<Object> v);
    static char16_t ValueToChar(qv::Ref<Object> v);

    // Standard Base64 (RFC 4648 alphabet, padded, no line breaks; Base64.cpp). The reading form skips
    // white space and raises FormatException for any other character outside the alphabet, a bad
    // length or misplaced padding; the Try form answers false for the same texts.
    static qv::Ref<String> ToBase64String(qv::Ref<qv::Array<uint8_t>> bytes);
    static qv::Ref<String> ToBase64String(const uint8_t* data, size_t size);
    static qv::Ref<qv::Array<uint8_t>> FromBase64String(qv::Ref<String> s);
    static bool TryFromBase64String(qv::Ref<String> s, std::vector<uint8_t>& bytes);
};
} // namespace System
