#pragma once
// 16-bit float (IEEE binary16) conversions. There are two float-to-half conversions on purpose:
//  - FloatToHalfTruncated: the engine-wide conversion (mantissa truncated; infinities and NaNs keep
//    their top mantissa bits). Use this one everywhere except image pixel conversion.
//  - FloatToHalfRounded: rounds to nearest (ties away from zero); only the texture and image
//    conversion code uses it, because it must agree with FloatToHalfExact.
// All tables are built at compile time, so conversions are valid during static initialisation.
#include <cstdint>
#include <cstring>

extern const uint32_t* const HalfToFloatTable;     // 65536 entries: half pattern -> float bits
extern const uint16_t* const FloatToHalfBaseTable; // 512 entries by sign and exponent (0 = use the exact routine)
extern const uint16_t* const FloatToHalfTruncBase; // 256 entries by exponent field
extern const uint8_t* const FloatToHalfTruncShift; // 256 entries by exponent field

// The tables are constant data; kept as an entry point for start-up code that expects it.
void InitializeHalfFloatTables();
bool AreHalfFloatTablesReady();

inline float HalfToFloat(uint16_t half)
{
    float f;
    std::memcpy(&f, &HalfToFloatTable[half], sizeof(f));
    return f;
}

// Exact rounding conversion from float bits; covers what the base table does not.
uint16_t FloatToHalfExact(uint32_t floatBits);

// Rounding conversion of the image code (round half away from zero at mantissa bit 13).
inline uint16_t FloatToHalfRounded(float x)
{
    if (x == 0.0f)
        return 0;
    uint32_t b;
    std::memcpy(&b, &x, sizeof(b));
    const uint16_t base = FloatToHalfBaseTable[b >> 23];
    if (base != 0)
        return (uint16_t)(base + (((b & 0x7fffffu) + 0x1000u) >> 13));
    return FloatToHalfExact(b);
}

// Truncating conversion used by everything outside image conversion.
inline uint16_t FloatToHalfTruncated(float x)
{
    uint32_t v;
    std::memcpy(&v, &x, sizeof(v));
    const uint32_t e = (v >> 23) & 0xffu;
    return (uint16_t)(FloatToHalfTruncBase[e] | ((v >> 16) & 0x8000u) | ((v & 0x7fffffu) >> FloatToHalfTruncShift[e]));
}
