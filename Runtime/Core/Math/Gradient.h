#pragma once
// Colour-over-parameter value: up to eight colour keys and eight alpha keys on a 16-bit time axis.
#include "Runtime/Core/Math/Color.h"

#include <cstdint>

// Fast form for per-particle evaluation: colours at the merged key times.
struct PackedGradient
{
    ColorRGBA32 colors[16];
    float times[16];
    float inverseSpans[16];
    int count;
};

class Gradient
{
  public:
    struct ColorKey
    {
        ColorRGBAf color;
        float time;
    };
    struct AlphaKey
    {
        float alpha;
        float time;
    };

    ColorRGBAf keys[8];
    uint16_t colorTimes[8];
    uint16_t alphaTimes[8];
    uint8_t numColorKeys;
    uint8_t numAlphaKeys;
    int mode; // 0 blend, 1 fixed (steps)

    Gradient();

    // At most 8 keys are kept; fewer than 2 become two keys of key 0's value at times 0 and 1.
    void SetColorKeys(const ColorKey* input, int count);
    void SetAlphaKeys(const AlphaKey* input, int count);
    void EnsureTwoColorKeys();
    void EnsureTwoAlphaKeys();

    // Four parameters in, red, green, blue and alpha of each out.
    void EvaluateBlend(const float t[4], ColorRGBAf out[4]) const;
    void EvaluateFixed(const float t[4], ColorRGBAf out[4]) const;
    void EvaluateFourBytes(const float t[4], ColorRGBA32 out[4]) const;
    ColorRGBA32 EvaluateColor32(float t) const;

    void BuildPackedForm(PackedGradient& out) const;
};
