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
System::String* FormatInt64(int64_t value, System::String* format, const CultureData& culture);
System::String* FormatUInt64(uint64_t value, System::String* format, const CultureData& culture, int32_t bitWidth = 64);
System::String* FormatInt32(int32_t value, System::String* format, const CultureData& culture);
System::String* FormatSingle(float value, System::String* format, const CultureData& culture);
System::String* FormatDouble(double value, System::String* format, const CultureData& culture);

// Parsing; false when the text does not parse (`overflow` tells whether the failure was a value
// out of range).
bool TryParseInt64(const System::String* s, int32_t styles, const CultureData& culture, int64_t& result,
                   bool& overflow);
bool TryParseDouble(const System::String* s, int32_t styles, const CultureData& culture, double& result,
                    bool& overflow);
// Raising forms: ArgumentNullException, FormatException, OverflowException.
int32_t ParseInt32(System::String* s, int32_t styles, const CultureData& culture);
int64_t ParseInt64(System::String* s, int32_t styles, const CultureData& culture);
float ParseSingle(System::String* s, int32_t styles, const CultureData& culture);
double ParseDouble(System::String* s, int32_t styles, const CultureData& culture);
bool ParseBoolean(System::String* s);

// Installs culture-aware text for boxed primitives (ToString of a boxed int, float ...).
void InstallNumberFormatting();
} // namespace qv

namespace System
{
// The primitive types' static members managed code calls.
struct Int32
{
    static String* ToString(int32_t v, String* format = nullptr, Object* provider = nullptr);
    static int32_t Parse(String* s, int32_t styles = Globalization::Integer, Object* provider = nullptr);
    static bool TryParse(String* s, int32_t& result);
    static bool TryParse(String* s, int32_t styles, Object* provider, int32_t& result);
};
struct Int64
{
    static String* ToString(int64_t v, String* format = nullptr, Object* provider = nullptr);
    static int64_t Parse(String* s, int32_t styles = Globalization::Integer, Object* provider = nullptr);
};
struct Single
{
    static String* ToString(float v, String* format = nullptr, Object* provider = nullptr);
    static float Parse(String* s, int32_t styles = Globalization::Float | Globalization::AllowThousands,
                       Object* provider = nullptr);
    static bool TryParse(String* s, float& result);
    static bool TryParse(String* s, int32_t styles, Object* provider, float& result);
};
struct Double
{
    static String* ToString(double v, String* format = nullptr, Object* provider = nullptr);
    static double Parse(String* s, int32_t styles = Globalization::Float | Globalization::AllowThousands,
                        Object* provider = nullptr);
    static bool TryParse(String* s, double& result);
    static bool TryParse(String* s, int32_t styles, Object* provider, double& result);
};
struct Boolean
{
    static String* ToString(bool v) { return String::FromUtf8(v ? "True" : "False"); }
    static bool Parse(String* s) { return qv::ParseBoolean(s); }
};
} // namespace System
