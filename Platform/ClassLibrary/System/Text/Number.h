#pragma once
// Number formatting and parsing with the class library's rules: standard formats C, D, E, F, G,
// N, P, R, X with precision, custom formats ("0.00", "#,##0", "0%"), cultures; floats print with at
// most 7 significant digits, doubles with 15; parsing with NumberStyles, FormatException and
// OverflowException.
#include "Platform/ClassLibrary/System/Globalization/CultureInfo.h"

#include <cstdint>

namespace System::Globalization
{
enum NumberStyles : int32_t
{
    None = 0,
    AllowLeadingWhite = 1,
    AllowTrailingWhite = 2,
    AllowLeadingSign = 4,
    AllowTrailingSign = 8,
    AllowParentheses = 16,
    AllowDecimalPoint = 32,
    AllowThousands = 64,
    AllowExponent = 128,
    AllowCurrencySymbol = 256,
    AllowHexSpecifier = 512,
    Integer = 7,
    HexNumber = 515,
    Number = 111,
    Float = 167,
    Currency = 383,
    Any = 511,
};
}

namespace qv
{
// Formatting; `format` null or empty means "G". Raises FormatException for a bad format.
qv::Ref<System::String> FormatInt64(int64_t value, qv::Ref<System::String> format, const CultureData& culture);
qv::Ref<System::String> FormatUInt64(uint64_t value, qv::Ref<System::String> format, const CultureData& culture,
                                     int32_t bitWidth = 64);
qv::Ref<System::String> FormatInt32(int32_t value, qv::Ref<System::String> format, const CultureData& culture);
qv::Ref<System::String> FormatSingle(float value, qv::Ref<System::String> format, const CultureData& culture);
qv::Ref<System::String> FormatDouble(double value, qv::Ref<System::String> format, const CultureData& culture);

// Parsing; false when the text does not parse (`overflow` tells whether the failure was a value
// out of range).
bool TryParseInt64(qv::Ref<System::String> s, int32_t styles, const CultureData& culture, int64_t& result,
                   bool& overflow);
bool TryParseDouble(qv::Ref<System::String> s, int32_t styles, const CultureData& culture, double& result,
                    bool& overflow);
// Raising forms: ArgumentNullException, FormatException, OverflowException.
int32_t ParseInt32(qv::Ref<System::String> s, int32_t styles, const CultureData& culture);
int64_t ParseInt64(qv::Ref<System::String> s, int32_t styles, const CultureData& culture);
float ParseSingle(qv::Ref<System::String> s, int32_t styles, const CultureData& culture);
double ParseDouble(qv::Ref<System::String> s, int32_t styles, const CultureData& culture);
bool ParseBoolean(qv::Ref<System::String> s);

// Installs culture-aware text for boxed primitives (ToString of a boxed int, float ...).
void InstallNumberFormatting();
} // namespace qv

namespace System
{
// The primitive types' static members managed code calls.
struct Int32
{
    static qv::Ref<String> ToString(int32_t v, qv::Ref<String> format = nullptr, qv::Ref<Object> provider = nullptr);
    static int32_t Parse(qv::Ref<String> s, int32_t styles = Globalization::Integer,
                         qv::Ref<Object> provider = nullptr);
    static bool TryParse(qv::Ref<String> s, int32_t& result);
    static bool TryParse(qv::Ref<String> s, int32_t styles, qv::Ref<Object> provider, int32_t& result);
};
struct Int64
{
    static qv::Ref<String> ToString(int64_t v, qv::Ref<String> format = nullptr, qv::Ref<Object> provider = nullptr);
    static int64_t Parse(qv::Ref<String> s, int32_t styles = Globalization::Integer,
                         qv::Ref<Object> provider = nullptr);
};
struct Single
{
    static qv::Ref<String> ToString(float v, qv::Ref<String> format = nullptr, qv::Ref<Object> provider = nullptr);
    static float Parse(qv::Ref<String> s, int32_t styles = Globalization::Float | Globalization::AllowThousands,
                       qv::Ref<Object> provider = nullptr);
    static bool TryParse(qv::Ref<String> s, float& result);
    static bool TryParse(qv::Ref<String> s, int32_t styles, qv::Ref<Object> provider, float& result);
};
struct Double
{
    static qv::Ref<String> ToString(double v, qv::Ref<String> format = nullptr, qv::Ref<Object> provider = nullptr);
    static double Parse(qv::Ref<String> s, int32_t styles = Globalization::Float | Globalization::AllowThousands,
                        qv::Ref<Object> provider = nullptr);
    static bool TryParse(qv::Ref<String> s, double& result);
    static bool TryParse(qv::Ref<String> s, int32_t styles, qv::Ref<Object> provider, double& result);
};
struct Boolean
{
    static qv::Ref<String> ToString(bool v) { return String::FromUtf8(v ? "True" : "False"); }
    static bool Parse(qv::Ref<String> s) { return qv::ParseBoolean(s); }
};
} // namespace System
