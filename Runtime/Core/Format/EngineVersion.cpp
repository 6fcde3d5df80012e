/*
 * Reads a version text from left to right into five numbers and orders versions by them. Parse
 * moves one pointer over the separators and through ReadNumber, which leaves it at the first
 * character that is not a digit. The text may stop early: missing numbers count as 0 and a missing
 * release type as final.
 */
#include "Runtime/Core/Format/EngineVersion.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"

namespace
{
bool Fail(const char* expected, char got)
{
    ErrorString(Format("Invalid version provided - %s or end of string expected, got %c", expected, got).c_str());
    return false;
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool ReadNumber(const char*& p, int& out)
{
    out = 0;
    if (*p == 0)
        return true;
    if (!IsDigit(*p))
        return Fail("number digit(0 - 9)", *p);
    long long value = 0;
    while (IsDigit(*p))
    {
        // Stops growing once the int limit is reached, so value cannot overflow, while the
        // remaining digits are still consumed.
        if (value < 0x7FFFFFFF)
            value = value * 10 + (*p - '0');
        ++p;
    }
    out = static_cast<int>(value > 0x7FFFFFFF ? 0x7FFFFFFF : value);
    return true;
}
} // namespace

bool EngineVersion::Parse(const char* text)
{
    *this = EngineVersion();
    const char* p = text ? text : "";
    if (!ReadNumber(p, major))
        return false;
    int* const fields[2] = {&minor, &patch};
    for (int* field : fields)
    {
        if (*p != 0)
        {
            if (*p != '.')
                return Fail("separator (.)", *p);
            ++p;
        }
        if (!ReadNumber(p, *field))
            return false;
    }
    if (*p == 0)
    {
        // "5.0" ends here as 5.0.0 final with revision 0, which sorts after 5.0.0b9 but before
        // 5.0.0f1.
        releaseType = kFinal;
        return true;
    }
    const char c = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p + 32) : *p;
    switch (c)
    {
    case 'a':
        releaseType = kAlpha;
        break;
    case 'b':
        releaseType = kBeta;
        break;
    case 'f':
        releaseType = kFinal;
        break;
    case 'p':
        releaseType = kPatch;
        break;
    case 'x':
        releaseType = kExperimental;
        // Whatever follows the x is not read, so revision stays 0.
        return true;
    default:
        return Fail("release type(a|b|f|p|x)", *p);
    }
    ++p;
    return ReadNumber(p, revision);
}

bool EngineVersion::operator<(const EngineVersion& o) const
{
    // Most significant field first: the first difference decides.
    const int a[5] = {major, minor, patch, releaseType, revision};
    const int b[5] = {o.major, o.minor, o.patch, o.releaseType, o.revision};
    for (int i = 0; i < 5; ++i)
        if (a[i] != b[i])
            return a[i] < b[i];
    return false;
}
