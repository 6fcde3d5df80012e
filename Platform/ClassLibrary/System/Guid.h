#pragma once
// System.Guid: a 128-bit identifier read from and written as its 32 hexadecimal digits, plain or
// grouped 8-4-4-4-12 (bare, in braces or in parentheses).
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/String.h"

#include <cstdint>

namespace System
{
struct Guid
{
    QV_POINTER_FREE_STRUCT(Guid)
    int32_t _a;
    int16_t _b;
    int16_t _c;
    uint8_t _d, _e, _f, _g, _h, _i, _j, _k;

    // Null raises ArgumentNullException; any other text than the forms above (surrounding white
    // space allowed) raises FormatException.
    static Guid Parse(qv::Ref<String> input);
    bool Equals(const Guid& other) const;
    int32_t GetHashCode() const;
    // The grouped form in lower case.
    qv::Ref<String> ToString() const;
    friend bool operator==(const Guid& a, const Guid& b) { return a.Equals(b); }
};
} // namespace System
