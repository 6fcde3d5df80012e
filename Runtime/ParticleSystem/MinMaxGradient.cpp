/*
 * Holds the gradients and colours of one particle colour setting, evaluates it for four particles
 * at once and supplies the 8-bit arithmetic this takes. minMaxState decides which members are
 * read. Construction, Reset and the reading of stored data go through SetMode, which creates the
 * gradients its mode reads, so that evaluation finds them in place. The object owns both
 * gradients: copies are deep and the destructor frees them. Evaluate4 selects a template variant,
 * converts its sources to 8-bit colours and then blends those by a factor of 0..255. The table
 * lookups do the same for one particle from a PackedGradient.
 */
#include "Runtime/ParticleSystem/MinMaxGradient.h"

#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cmath>
#include <utility>

namespace
{
constexpr ColorRGBA32 kWhite32(255, 255, 255, 255);

// A null source stays null, so a copied setting has gradients exactly where its source has them.
Gradient* CopyGradient(const Gradient* g)
{
    return g != nullptr ? TARVO_NEW(Gradient, kMemParticles)(*g) : nullptr;
}

template <bool kFixed> void EvaluateGradient4(const Gradient* g, const float t[4], ColorRGBA32 out[4])
{
    // White for a missing gradient means out is fully written on this path too.
    if (g == nullptr)
    {
        for (int i = 0; i < 4; ++i)
            out[i] = kWhite32;
        return;
    }
    ColorRGBAf c[4];
    if constexpr (kFixed)
        g->EvaluateFixed(t, c);
    else
        g->EvaluateBlend(t, c);
    for (int i = 0; i < 4; ++i)
        out[i] = c[i].ToColorRGBA32();
}

// a + (b - a) * f / 256, rounded by the added 128; signed because b - a may be negative. a = 0, b
// = 255, f = 127 gives 32385 + 128 = 32513, shifted 127. The divisor is 256, so with f = 255 the
// same pair gives 65153 >> 8 = 254.
uint8_t LerpChannel(uint8_t a, uint8_t b, int f)
{
    const int d = ((int)b - (int)a) * f + 128;
    return (uint8_t)((int)a + (d >> 8));
}
} // namespace

MinMaxGradient::MinMaxGradient(MinMaxGradientMode mode)
    : minGradient(nullptr), maxGradient(nullptr), minColor(1.0f, 1.0f, 1.0f, 1.0f), maxColor(1.0f, 1.0f, 1.0f, 1.0f),
      minMaxState(0)
{
    // The pointers must be null by now: SetMode creates a gradient only where it finds none.
    SetMode(static_cast<uint16_t>(mode));
}

MinMaxGradient::MinMaxGradient(const MinMaxGradient& other)
    : minGradient(CopyGradient(other.minGradient)), maxGradient(CopyGradient(other.maxGradient)),
      minColor(other.minColor), maxColor(other.maxColor), minMaxState(other.minMaxState)
{
}

MinMaxGradient& MinMaxGradient::operator=(const MinMaxGradient& other)
{
    if (this == &other)
        return *this;
    // The gradients are cloned before this object changes. After the swaps copy holds the old ones
    // and its destructor frees them.
    MinMaxGradient copy(other);
    std::swap(minGradient, copy.minGradient);
    std::swap(maxGradient, copy.maxGradient);
    minColor = other.minColor;
    maxColor = other.maxColor;
    minMaxState = other.minMaxState;
    return *this;
}

MinMaxGradient::~MinMaxGradient()
{
    if (minGradient != nullptr)
        TARVO_DELETE(minGradient, kMemParticles);
    if (maxGradient != nullptr)
        TARVO_DELETE(maxGradient, kMemParticles);
}

bool MinMaxGradient::SetMode(uint16_t mode)
{
    const bool valid = mode <= static_cast<uint16_t>(MinMaxGradientMode::RandomFromGradient);
    // A mode of 7, for example, is stored as 0 and answered with true.
    minMaxState = valid ? mode : static_cast<uint16_t>(MinMaxGradientMode::OneColor);
    const MinMaxGradientMode m = GetMode();
    if (m == MinMaxGradientMode::OneGradient || m == MinMaxGradientMode::RandomBetweenGradients ||
        m == MinMaxGradientMode::RandomFromGradient)
    {
        // An existing gradient is kept with its contents, so switching to another mode and back
        // loses nothing.
        if (maxGradient == nullptr)
            maxGradient = TARVO_NEW(Gradient, kMemParticles)();
    }
    if (m == MinMaxGradientMode::RandomBetweenGradients && minGradient == nullptr)
        minGradient = TARVO_NEW(Gradient, kMemParticles)();
    return !valid;
}

void MinMaxGradient::Reset(MinMaxGradientMode mode)
{
    minColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    maxColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // Existing gradients are overwritten in place, so pointers to them stay valid. SetMode comes
    // last and adds what the new mode lacks.
    if (minGradient != nullptr)
        *minGradient = Gradient();
    if (maxGradient != nullptr)
        *maxGradient = Gradient();
    SetMode(static_cast<uint16_t>(mode));
}

bool MinMaxGradient::KeepsMaxGradient() const
{
    const MinMaxGradientMode m = GetMode();
    return m == MinMaxGradientMode::OneGradient || m == MinMaxGradientMode::RandomBetweenGradients ||
           m == MinMaxGradientMode::RandomFromGradient;
}

void MinMaxGradient::BuildEvaluationCache(PackedGradient cache[2]) const
{
    if (KeepsMaxGradient() && maxGradient != nullptr)
        maxGradient->BuildPackedForm(cache[0]);
    if (KeepsMinGradient() && minGradient != nullptr)
        minGradient->BuildPackedForm(cache[1]);
}

// The mode is tested as well as the pointer because a gradient kept from an earlier mode may still
// exist, and its own mode must not steer the choice.
bool MinMaxGradient::MinUsesFixed() const
{
    return GetMode() == MinMaxGradientMode::RandomBetweenGradients && minGradient != nullptr && minGradient->mode == 1;
}

bool MinMaxGradient::MaxUsesFixed() const
{
    const MinMaxGradientMode m = GetMode();
    const bool gradientMode = m == MinMaxGradientMode::OneGradient || m == MinMaxGradientMode::RandomBetweenGradients ||
                              m == MinMaxGradientMode::RandomFromGradient;
    return gradientMode && maxGradient != nullptr && maxGradient->mode == 1;
}

template <bool kMinFixed, bool kMaxFixed>
void MinMaxGradient::Evaluate4(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const
{
    switch (GetMode())
    {
    case MinMaxGradientMode::OneGradient:
        EvaluateGradient4<kMaxFixed>(maxGradient, times, out);
        return;
    case MinMaxGradientMode::RandomBetweenColors:
    {
        const ColorRGBA32 a = minColor.ToColorRGBA32(), b = maxColor.ToColorRGBA32();
        for (int i = 0; i < 4; ++i)
            out[i] = LerpColor32(a, b, ColorLerpFactor(randoms[i]));
        return;
    }
    case MinMaxGradientMode::RandomBetweenGradients:
    {
        ColorRGBA32 low[4];
        EvaluateGradient4<kMinFixed>(minGradient, times, low);
        // out holds the max colours until the blend overwrites them lane by lane. A random of 0
        // gives the min colour.
        EvaluateGradient4<kMaxFixed>(maxGradient, times, out);
        for (int i = 0; i < 4; ++i)
            out[i] = LerpColor32(low[i], out[i], ColorLerpFactor(randoms[i]));
        return;
    }
    // The random number takes the place of the time, so times is not read. The template flags are
    // not consulted either, hence the run-time test of the gradient's mode.
    case MinMaxGradientMode::RandomFromGradient:
        if (maxGradient != nullptr && maxGradient->mode == 1)
            EvaluateGradient4<true>(maxGradient, randoms, out);
        else
            EvaluateGradient4<false>(maxGradient, randoms, out);
        return;
    // OneColor, and a value outside the enumeration if one was written straight into minMaxState.
    default:
    {
        const ColorRGBA32 c = maxColor.ToColorRGBA32();
        for (int i = 0; i < 4; ++i)
            out[i] = c;
        return;
    }
    }
}

// The template's body is in this .cpp, so callers elsewhere link against the variants instantiated
// here.
template void MinMaxGradient::Evaluate4<false, false>(const float*, const float*, ColorRGBA32*) const;
template void MinMaxGradient::Evaluate4<false, true>(const float*, const float*, ColorRGBA32*) const;
template void MinMaxGradient::Evaluate4<true, false>(const float*, const float*, ColorRGBA32*) const;
template void MinMaxGradient::Evaluate4<true, true>(const float*, const float*, ColorRGBA32*) const;

void MinMaxGradient::Evaluate4(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const
{
    const bool minFixed = MinUsesFixed(), maxFixed = MaxUsesFixed();
    if (minFixed)
        maxFixed ? Evaluate4<true, true>(times, randoms, out) : Evaluate4<true, false>(times, randoms, out);
    else
        maxFixed ? Evaluate4<false, true>(times, randoms, out) : Evaluate4<false, false>(times, randoms, out);
}

ColorRGBA32 LerpColor32(ColorRGBA32 a, ColorRGBA32 b, int f)
{
    return ColorRGBA32(LerpChannel(a.r, b.r, f), LerpChannel(a.g, b.g, f), LerpChannel(a.b, b.b, f),
                       LerpChannel(a.a, b.a, f));
}

// Adding w >> 8 before the last shift divides by 255 without a division. 255 * 255: w = 65153,
// plus 254 is 65407, result 255. 1 * 128: w = 256, plus 1 is 257, result 1.
ColorRGBA32 MultiplyColor32(ColorRGBA32 c, ColorRGBA32 g)
{
    const auto mul = [](uint8_t x, uint8_t y)
    {
        const uint32_t w = (uint32_t)x * y + 128u;
        return (uint8_t)((w + (w >> 8)) >> 8);
    };
    return ColorRGBA32(mul(c.r, g.r), mul(c.g, g.g), mul(c.b, g.b), mul(c.a, g.a));
}

// The + 1 makes g = 255 neutral, as c * 256 >> 8 is c. The shift truncates: 1 * 128 gives 129 >> 8
// = 0 where MultiplyColor32 gives 1, so exchanging the two changes colours.
ColorRGBA32 MultiplyColor32Single(ColorRGBA32 c, ColorRGBA32 g)
{
    const auto mul = [](uint8_t x, uint8_t y) { return (uint8_t)(((uint32_t)x * ((uint32_t)y + 1u)) >> 8); };
    return ColorRGBA32(mul(c.r, g.r), mul(c.g, g.g), mul(c.b, g.b), mul(c.a, g.a));
}

int ColorLerpFactor(float u)
{
    // 0.5 gives 127.5, truncated to 127.
    const int f = SaturatingFloatToInt(u * 255.0f);
    return f < 0 ? 0 : (f > 255 ? 255 : f);
}

// Finds the first segment j - 1..j that ends after t, or the last one, and blends across it. Times
// 0, 0.5, 1 with t = 0.75: j = 2, along = 0.25, an inverse span of 2 gives u = 0.5 and factor 127.
ColorRGBA32 LookupBlend(const PackedGradient& table, float t)
{
    const int count = table.count < 1 ? 1 : (table.count > 16 ? 16 : table.count);
    if (count == 1)
        return kWhite32;
    int j = 1;
    while (j < count - 1 && !(table.times[j] > t))
        ++j;
    const float span = table.inverseSpans[j];
    float along = t - table.times[j - 1];
    along = along > 0.0f ? (along < 1.0f ? along : 1.0f) : 0.0f;
    // Zero-length segments (the padding repeats time 1) have an infinite inverse span: their two
    // colours are equal, so any fraction gives the same bytes; take 0.
    const float u = std::isfinite(span) ? along * span : 0.0f;
    return LerpColor32(table.colors[j - 1], table.colors[j], ColorLerpFactor(u));
}

// Takes the colour of the first key whose time lies after t, else the last key's. A t equal to a
// key's time already belongs to the next key. A count of 1 gives that key's colour, whereas
// LookupBlend gives white.
ColorRGBA32 LookupFixed(const PackedGradient& table, float t)
{
    const int count = table.count > 16 ? 16 : table.count;
    if (count <= 0)
        return kWhite32;
    int j = 0;
    while (j < count - 1 && !(table.times[j] > t))
        ++j;
    return table.colors[j];
}
