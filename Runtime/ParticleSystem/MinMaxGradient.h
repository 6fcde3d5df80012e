#pragma once
// The colour value of particle settings: one colour, one gradient, a random blend between two
// colours or two gradients, or a random point of one gradient; evaluated four particles at a time
// into 8-bit colours. Stored form version 2 (version 1 held 8-bit colours).
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/GradientTransfer.h"
#include "Runtime/Serialization/TransferBase.h"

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

    static const char* GetTypeString() { return "MinMaxGradient"; }

    MinMaxGradientMode GetMode() const { return static_cast<MinMaxGradientMode>(minMaxState); }
    // Creates the gradients the mode needs (they stay when the mode changes). A value outside
    // 0..4 becomes OneColor; answers whether it had to.
    bool SetMode(uint16_t mode);
    // Both colours white, every existing gradient the default one, then SetMode.
    void Reset(MinMaxGradientMode mode);
    bool KeepsMaxGradient() const;
    bool KeepsMinGradient() const { return GetMode() == MinMaxGradientMode::RandomBetweenGradients; }
    // The lookup tables of the gradients the mode uses: cache[0] from maxGradient (modes 1, 3, 4),
    // cache[1] from minGradient (mode 3); other modes leave the cache as it is.
    void BuildEvaluationCache(PackedGradient cache[2]) const;

    // Both gradients are always stored: one the mode does not keep is a default gradient
    // transferred in its place and dropped. The remapping kind only makes sure the mode's
    // gradients exist.
    template <typename TF> void Transfer(TF& transfer);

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

template <typename TF> void MinMaxGradient::Transfer(TF& transfer)
{
    transfer.SetVersion(2);
    if constexpr (TF::IsRemapPPtrTransfer())
    {
        SetMode(minMaxState);
        return;
    }
    uint16_t state = minMaxState;
    transfer.Transfer(state, "minMaxState");
    transfer.Align();
    if constexpr (TF::IsReading())
        SetMode(state);
    bool oldColors = false;
    if constexpr (TF::IsVersionTolerant())
        oldColors = transfer.IsVersionSmallerOrEqual(1);
    if (oldColors)
    {
        // 8-bit colours, r in the lowest byte; a colour the data lacks stays white.
        ColorRGBA32 low(255, 255, 255, 255), high(255, 255, 255, 255);
        transfer.Transfer(low, "minColor");
        transfer.Transfer(high, "maxColor");
        minColor = ColorRGBAf(low.r / 255.0f, low.g / 255.0f, low.b / 255.0f, low.a / 255.0f);
        maxColor = ColorRGBAf(high.r / 255.0f, high.g / 255.0f, high.b / 255.0f, high.a / 255.0f);
    }
    else
    {
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
    }
    Gradient* const kept[2] = {KeepsMaxGradient() ? maxGradient : nullptr, KeepsMinGradient() ? minGradient : nullptr};
    const char* const names[2] = {"maxGradient", "minGradient"};
    for (int i = 0; i < 2; ++i)
    {
        if (kept[i] != nullptr)
            transfer.Transfer(*kept[i], names[i]);
        else
        {
            Gradient placeholder;
            transfer.Transfer(placeholder, names[i]);
        }
    }
}
