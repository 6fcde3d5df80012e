/*
 * Builds the lookup tables behind the inline half conversions at compile time and exposes them
 * through plain pointers. The rounding conversion uses the base table for exponents where a simple
 * add suffices and falls back to FloatToHalfExact elsewhere, while the truncating one needs only
 * its own base and shift per exponent.
 */
#include "Runtime/Core/Math/HalfFloat.h"

#include <array>

namespace
{
constexpr uint32_t HalfToFloatBits(uint32_t h)
{
    const uint32_t s = (h >> 15) << 31;
    const uint32_t e = (h >> 10) & 0x1f;
    const uint32_t m = h & 0x3ff;
    if (e == 31)
        return s | 0x7f800000u | (m << 13);
    if (e != 0)
        return s | ((e + 112) << 23) | (m << 13);
    // Zero must leave here, or the loop below would never find a set bit.
    if (m == 0)
        return s;
    uint32_t k = 0;
    uint32_t mm = m;
    while ((mm & 0x400) == 0)
    {
        mm <<= 1;
        ++k;
    }
    // A subnormal is normalised by k shifts: pattern 1 takes ten, giving exponent field 103, which
    // is 2^-24.
    return s | ((113 - k) << 23) | ((mm & 0x3ff) << 13);
}

constexpr std::array<uint32_t, 65536> BuildHalfToFloat()
{
    std::array<uint32_t, 65536> t{};
    for (uint32_t h = 0; h < 65536; ++h)
        t[h] = HalfToFloatBits(h);
    return t;
}

constexpr std::array<uint16_t, 512> BuildFloatToHalfBase()
{
    std::array<uint16_t, 512> t{};
    // Covers half exponents 1 to 29. A mantissa carry from 29 still gives a finite 30, but from 30
    // it would reach infinity, so those floats keep a zero entry and take the exact routine.
    for (uint32_t e = 113; e <= 141; ++e)
    {
        t[e] = (uint16_t)((e - 112) << 10);
        t[256 + e] = (uint16_t)(t[e] | 0x8000);
    }
    return t;
}

struct TruncTables
{
    std::array<uint16_t, 256> base{};
    std::array<uint8_t, 256> shift{};
};

constexpr TruncTables BuildTruncTables()
{
    TruncTables t{};
    for (int e = 0; e < 256; ++e)
    {
        const int E = e - 127;
        if (E < -24)
        {
            t.base[e] = 0;
            t.shift[e] = 24;
        }
        else if (E < -14)
        {
            // The implicit leading one becomes an explicit bit of the subnormal: E = -15 gives
            // base 0x200 and shift 14.
            t.base[e] = (uint16_t)(0x0400 >> (-E - 14));
            t.shift[e] = (uint8_t)(-E - 1);
        }
        else if (E <= 15)
        {
            t.base[e] = (uint16_t)((E + 15) << 10);
            t.shift[e] = 13;
        }
        else if (E < 128)
        {
            t.base[e] = 0x7c00;
            t.shift[e] = 24;
        }
        else
        {
            t.base[e] = 0x7c00;
            t.shift[e] = 13;
        }
    }
    return t;
}

constexpr std::array<uint32_t, 65536> kHalfToFloat = BuildHalfToFloat();
constexpr std::array<uint16_t, 512> kFloatToHalfBase = BuildFloatToHalfBase();
constexpr TruncTables kTrunc = BuildTruncTables();
} // namespace

const uint32_t* const HalfToFloatTable = kHalfToFloat.data();
const uint16_t* const FloatToHalfBaseTable = kFloatToHalfBase.data();
const uint16_t* const FloatToHalfTruncBase = kTrunc.base.data();
const uint8_t* const FloatToHalfTruncShift = kTrunc.shift.data();

void InitializeHalfFloatTables() {}

bool AreHalfFloatTablesReady()
{
    return true;
}

uint16_t FloatToHalfExact(uint32_t b)
{
    const uint32_t s = (b >> 16) & 0x8000u;
    const int E = (int)((b >> 23) & 0xffu);
    uint32_t m = b & 0x7fffffu;
    int e = E - 112;
    if (e <= 0)
    {
        // Too small for a normal half: a subnormal, or zero (without the sign) below that.
        if (e < -10)
            return 0;
        uint32_t mm = (m | 0x800000u) >> (113 - E);
        // Ties round away from zero: 2^-25 has been shifted to 0x1000 here and becomes the
        // smallest subnormal, 1.
        if (mm & 0x1000u)
            mm += 0x2000u;
        return (uint16_t)(s | (mm >> 13));
    }
    if (E == 255)
        return (uint16_t)(s | 0x7c00u | (m >> 13));
    if (b & 0x1000u)
    {
        // A carry out of the mantissa moves to the exponent (tested as a bit, so the exact path
        // agrees with the table path for every mantissa that rounds up).
        m += 0x2000u;
        if (m & 0x800000u)
        {
            m = 0;
            ++e;
        }
    }
    // Tested after rounding, since a carry can push the exponent to 31: 65520 becomes infinity.
    if (e >= 31)
    {
        // Raise the floating-point overflow condition as a real overflow would.
        volatile float f = 1e10f;
        // volatile keeps these multiplications from being optimised away.
        for (int i = 0; i < 10; ++i)
            f = f * f;
        (void)f;
        return (uint16_t)(s | 0x7c00u);
    }
    return (uint16_t)(s | ((uint32_t)e << 10) | (m >> 13));
}
