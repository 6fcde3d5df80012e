/*
 * Fills the per-particle custom data streams, each from up to four curves or from a gradient
 * colour. Update picks the path by each stream's mode; curve streams cover the groups of four that
 * touch the given range, and colour streams are refilled for the whole particle count. Random
 * values come from the particle's seed plus an offset, so nothing is stored between calls and a
 * particle draws the same number each time.
 */
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"

#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"

namespace
{
// A gradient's four colours at t by its own mode; without one, `fallback`.
void EvaluateGradient(const Gradient* gradient, const float t[4], const ColorRGBAf& fallback, ColorRGBAf out[4])
{
    if (gradient == nullptr)
    {
        for (int i = 0; i < 4; ++i)
            out[i] = fallback;
        return;
    }
    // Mode 1 takes the fixed evaluation; any other value blends.
    if (gradient->mode == 1)
        gradient->EvaluateFixed(t, out);
    else
        gradient->EvaluateBlend(t, out);
}

ColorRGBAf LerpColor(const ColorRGBAf& a, const ColorRGBAf& b, float r)
{
    // All four channels share one r, so the result lies on the line between a and b: 0.2 and 0.6
    // at r = 0.25 give 0.3.
    return ColorRGBAf(a.r + r * (b.r - a.r), a.g + r * (b.g - a.g), a.b + r * (b.b - a.b), a.a + r * (b.a - a.a));
}
} // namespace

CustomDataModule::CustomDataModule() : ParticleSystemModule(false)
{
    for (int s = 0; s < kStreams; ++s)
    {
        mode[s] = static_cast<int32_t>(CustomDataMode::Disabled);
        vectorComponentCount[s] = kComponents;
        for (MinMaxCurve& curve : vector[s])
            curve.Reset(MinMaxCurveMode::Constant, 0.0f);
    }
}

void CustomDataModule::Validate()
{
    // A count of 0 or less becomes 1, and one above kComponents is cut to it.
    for (int32_t& count : vectorComponentCount)
        count = count <= 0 ? 1 : (count > kComponents ? kComponents : count);
}

void CustomDataModule::Update(ParticleArrays& p, size_t first, size_t end) const
{
    for (int s = 0; s < kStreams; ++s)
    {
        // A stream whose arrays are not in use is skipped whatever its mode; a disabled stream
        // keeps the values already there.
        if (!p.hasCustomData[s])
            continue;
        if (mode[s] == static_cast<int32_t>(CustomDataMode::Vector))
            UpdateVector(p, s, first, end);
        else if (mode[s] == static_cast<int32_t>(CustomDataMode::Color))
            UpdateColor(p, s);
    }
}

void CustomDataModule::UpdateVector(ParticleArrays& p, int s, size_t first, size_t end) const
{
    const float* const age = p.agePercent.data();
    const uint32_t* const seeds = p.randomSeed.data();
    const float4 percent(0.01f);
    // Validate keeps the count within 1..4; a count set by a script since is clamped here.
    const int components =
        vectorComponentCount[s] < 1 ? 1 : (vectorComponentCount[s] > 4 ? 4 : vectorComponentCount[s]);
    // Components past the count are not written and keep what they held.
    for (int c = 0; c < components; ++c)
    {
        const MinMaxCurve& curve = vector[s][c];
        // Four offsets per stream give every stream and component its own random number: stream 1,
        // component 2 uses the base plus 6.
        const uint32_t offset = kVectorRandomOffset + 4u * static_cast<uint32_t>(s) + static_cast<uint32_t>(c);
        float* const out = p.customData[s][c].data();
        // Whole groups of four from the group holding `first`: the arrays have room up to the
        // next multiple of four past the count.
        for (size_t i = first & ~static_cast<size_t>(3); i < end; i += 4)
        {
            // With first = 6 and end = 9 this runs for i = 4 and 8 and writes slots 4 to 11. Slots
            // 4 and 5 are simply worked out again from their own age and seed.
            float r[4];
            ParticleRandomFloats(seeds + i, offset, r);
            curve.Evaluate4(float4::Load(age + i) * percent, float4::Load(r)).Store(out + i);
        }
    }
}

void CustomDataModule::UpdateColor(ParticleArrays& p, int s) const
{
    const MinMaxGradient& g = color[s];
    const MinMaxGradientMode gradientMode = g.GetMode();
    const float* const age = p.agePercent.data();
    const uint32_t* const seeds = p.randomSeed.data();
    // Colour offsets count down from their base by stream, and one random number serves all four
    // channels.
    const uint32_t offset = kColorRandomOffset - static_cast<uint32_t>(s);
    float* const out[4] = {p.customData[s][0].data(), p.customData[s][1].data(), p.customData[s][2].data(),
                           p.customData[s][3].data()};
    const size_t count = p.Count();
    // The last group may run past the count: 5 particles write slots 0 to 7, so the arrays need
    // that spare room.
    for (size_t i = 0; i < count; i += 4)
    {
        float t[4], r[4];
        for (int k = 0; k < 4; ++k)
            t[k] = age[i + k] * 0.01f;
        ParticleRandomFloats(seeds + i, offset, r);
        ColorRGBAf colors[4], low[4];
        switch (gradientMode)
        {
        case MinMaxGradientMode::OneGradient:
            EvaluateGradient(g.maxGradient, t, g.maxColor, colors);
            break;
        // Age plays no part here; the random number alone fixes the mix.
        case MinMaxGradientMode::RandomBetweenColors:
            for (int k = 0; k < 4; ++k)
                colors[k] = LerpColor(g.minColor, g.maxColor, r[k]);
            break;
        // Both gradients are read at the particle's age, then mixed by its own random number, so
        // it keeps the same share of each as it ages.
        case MinMaxGradientMode::RandomBetweenGradients:
            EvaluateGradient(g.minGradient, t, g.minColor, low);
            EvaluateGradient(g.maxGradient, t, g.maxColor, colors);
            for (int k = 0; k < 4; ++k)
                colors[k] = LerpColor(low[k], colors[k], r[k]);
            break;
        // The random number takes the place of age as the gradient position, so the colour does
        // not change over the particle's life.
        case MinMaxGradientMode::RandomFromGradient:
            EvaluateGradient(g.maxGradient, r, g.maxColor, colors);
            break;
        // The remaining modes give every particle the one maximum colour.
        default:
            for (ColorRGBAf& c : colors)
                c = g.maxColor;
            break;
        }
        // Turns four whole colours into the one-array-per-channel layout of the stream, with red
        // in component 0 and alpha in component 3.
        for (int k = 0; k < 4; ++k)
        {
            out[0][i + k] = colors[k].r;
            out[1][i + k] = colors[k].g;
            out[2][i + k] = colors[k].b;
            out[3][i + k] = colors[k].a;
        }
    }
}
