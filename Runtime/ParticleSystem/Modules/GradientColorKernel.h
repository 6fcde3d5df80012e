#pragma once
// The render-side loop both colour modules share: per group of four particles, the gradient
// colour at the group's four times (and four random factors) multiplied into the colours.
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"

#include <cstddef>
#include <cstdint>

// times(first, out) writes the times of particles first..first + 3. The last group may reach into
// the spare slots past the count; nothing beyond them is touched.
template <typename Times>
void ApplyGradientToColors(const MinMaxGradient& gradient, const ParticleRenderInput& particles, uint32_t randomOffset,
                           ColorRGBA32* colors, Times times)
{
    const MinMaxGradientMode mode = gradient.GetMode();
    const bool usesTables = (mode == MinMaxGradientMode::OneGradient && gradient.maxGradient != nullptr) ||
                            (mode == MinMaxGradientMode::RandomBetweenGradients && gradient.maxGradient != nullptr &&
                             gradient.minGradient != nullptr);
    PackedGradient tables[2];
    if (usesTables)
    {
        gradient.maxGradient->BuildPackedForm(tables[0]);
        if (mode == MinMaxGradientMode::RandomBetweenGradients)
            gradient.minGradient->BuildPackedForm(tables[1]);
    }
    const auto lookup = [](const PackedGradient& table, bool fixed, float t)
    { return fixed ? LookupFixed(table, t) : LookupBlend(table, t); };
    const bool maxFixed = gradient.MaxUsesFixed(), minFixed = gradient.MinUsesFixed();
    for (size_t first = 0; first < particles.count; first += 4)
    {
        float t[4], r[4];
        times(first, t);
        ParticleRandomFloats(particles.randomSeed + first, randomOffset, r);
        ColorRGBA32 g[4];
        if (usesTables && mode == MinMaxGradientMode::OneGradient)
        {
            for (int i = 0; i < 4; ++i)
                g[i] = lookup(tables[0], maxFixed, t[i]);
        }
        else if (usesTables)
        {
            for (int i = 0; i < 4; ++i)
                g[i] = LerpColor32(lookup(tables[1], minFixed, t[i]), lookup(tables[0], maxFixed, t[i]),
                                   ColorLerpFactor(r[i]));
        }
        else
        {
            gradient.Evaluate4<false, false>(t, r, g);
        }
        for (int i = 0; i < 4; ++i)
            colors[first + i] = MultiplyColor32(colors[first + i], g[i]);
    }
}

// The per-particle form: lane 0 of the selected evaluation variant, multiplied the (g + 1) way.
inline void ApplyGradientToColor(const MinMaxGradient& gradient, float t, float r, ColorRGBA32& color)
{
    const float times[4] = {t, t, t, t}, randoms[4] = {r, r, r, r};
    ColorRGBA32 g[4];
    gradient.Evaluate4(times, randoms, g);
    color = MultiplyColor32Single(color, g[0]);
}
