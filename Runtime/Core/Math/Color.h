#pragma once
// Colour value types and colour utilities.
#include <cstdint>
#include <string_view>

struct ColorRGBA32;

struct ColorRGBAf
{
    float r, g, b, a;

    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    constexpr bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }

    // Each channel clamped to [0, 1], times 255, plus 0.5, truncated.
    ColorRGBA32 ToColorRGBA32() const;
};

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    // Red in the lowest byte.
    uint32_t AsUInt32() const { return (uint32_t)r | ((uint32_t)g << 8) | ((uint32_t)b << 16) | ((uint32_t)a << 24); }
};

// The byte conversion used wherever colours become bytes: clamped to 0..1, times 255, plus 0.5,
// truncated; NaN gives 0. Inline: mesh decoding runs it per colour component.
inline uint8_t NormalizedFloatToByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    return static_cast<uint8_t>(static_cast<int>((v < 1.0f ? v : 1.0f) * 255.0f + 0.5f));
}

// Shared-exponent packing (9-bit mantissas, 5-bit exponent, bias 15): each channel clamped to
// 0..65408 (NaN as 0); red in bits 0-8, green 9-17, blue 18-26, the exponent in 27-31.
uint32_t PackRGB9E5(float r, float g, float b);

// Colour temperature (clamped to 1000..40000 K) to RGB, alpha 1.
ColorRGBAf KelvinToColor(float kelvin);

// "#" with 3, 4, 6 or 8 hex digits, or one of the colour names (any letter case). out is opaque
// white on every failure.
bool ParseColorString(std::string_view s, ColorRGBA32& out);

// -1 while no colour-space source is installed, else 0 gamma, 1 linear. The player settings
// install the source when they exist.
int GetActiveColorSpace();
void SetActiveColorSpaceSource(int (*source)());
