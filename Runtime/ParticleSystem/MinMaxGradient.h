#pragma once
// The colour value of particle settings: one colour, one gradient, a random blend between two
// colours or two gradients, or a random point of one gradient; evaluated four particles at a time
// into 8-bit colours. Its stored form and evaluation cache come with the component.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"

#include <cstdint>

enum class MinMaxGradientMode : uint16_t
{
    OneColor = 0,
    OneGradient = 1,
    RandomBetweenColors = 2,
    RandomBetweenGradients = 3,
    RandomFromGradient = 4,
};

class MinMaxGradient
{
  public:
    Gradient* minGradient;
    Gradient* maxGradient;
    ColorRGBAf minColor;
    ColorRGBAf maxColor;
    uint16_t minMaxState;

    explicit MinMaxGradient(MinMaxGradientMode mode = MinMaxGradientMode::OneColor);
    MinMaxGradient(const MinMaxGradient& other);
    MinMaxGradient& operator=(const MinMaxGradient& other);
    ~MinMaxGradient();

    MinMaxGradientMode GetMode() const { return static_cast<MinMaxGradientMode>(minMaxState); }
    // Creates the gradients the mode needs (they stay when the mode changes). A value outside
    // 0..4 becomes OneColor; answers whether it had to.
    bool SetMode(uint16_t mode);

    // Which evaluation variant a caller selects: min counts as Fixed only in
    // RandomBetweenGradients, max only in the gradient modes.
    bool MinUsesFixed() const;
    bool MaxUsesFixed() const;

    // One variant per (min Fixed, max Fixed); RandomFromGradient follows the gradient's own mode.
    template <bool kMinFixed, bool kMaxFixed>
    void Evaluate4(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const;
    // The variant MinUsesFixed and MaxUsesFixed select.
    void Evaluate4(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const;
};

// 8-bit colour arithmetic, per channel. f is 0..255.
ColorRGBA32 LerpColor32(ColorRGBA32 a, ColorRGBA32 b, int f);
// The exact rounding of c * g / 255 (the kernels' product).
ColorRGBA32 MultiplyColor32(ColorRGBA32 c, ColorRGBA32 g);
// (c * (g + 1)) >> 8 (the per-particle operations' product).
ColorRGBA32 MultiplyColor32Single(ColorRGBA32 c, ColorRGBA32 g);
// truncate(u * 255) for a blend factor, kept within 0..255 for any input (NaN gives 0).
int ColorLerpFactor(float u);

// Table lookups of the colour kernels (the packed gradient is the lookup table).
ColorRGBA32 LookupBlend(const PackedGradient& table, float t);
ColorRGBA32 LookupFixed(const PackedGradient& table, float t);
