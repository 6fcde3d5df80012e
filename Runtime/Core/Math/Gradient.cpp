/*
 * Stores colour and alpha keys as two independently sorted tracks and evaluates them by blending
 * or in steps. Both tracks share the keys array: red, green and blue of a slot belong to
 * colorTimes, its alpha to alphaTimes, so the two halves of one slot may lie at different times.
 * The setters leave each track sorted with at least two keys, and the segment searches rely on
 * that. BuildPackedForm merges the times of both tracks and samples the gradient there through the
 * same evaluators.
 */
#include "Runtime/Core/Math/Gradient.h"

#include <cmath>
#include <utility>

namespace
{
// Rounds to the nearest of 65536 steps after clamping: 0.5 becomes 32768, and 1 gives 65535.5,
// which truncates to 65535.
uint16_t TimeToUInt16(float time)
{
    const float clamped = time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
    return (uint16_t)(clamped * 65535.0f + 0.5f);
}

// Adjacent-swap sort that steps back after each swap: equal keys keep their input order.
template <typename Time, typename Swap> void GnomeSort(const Time* times, int n, Swap swap)
{
    int j = 0;
    while (j < n - 1)
    {
        // Strictly less, because swapping equal keys would keep the loop going forever.
        if (times[j + 1] < times[j])
        {
            // The callback must exchange the times too, since the loop reads them again.
            swap(j, j + 1);
            if (j > 0)
                --j;
        }
        else
        {
            ++j;
        }
    }
}

// Clamps a key time (0..65535 scale) into the span covered by the first n keys.
float ClampToKeys(const uint16_t* times, int n, float t)
{
    const float lo = times[0], hi = times[n - 1];
    return t < lo ? lo : (t > hi ? hi : t);
}

// First key from `first` on whose time is not below t, capped at the last key.
int FirstKeyNotBefore(const uint16_t* times, int n, float t, int first)
{
    int j = first;
    while (j < n - 1 && (float)times[j] < t)
        ++j;
    return j;
}

// Blended evaluation: the segment (j - 1, j) holding t and the fraction of t along it.
int BlendSegment(const uint16_t* times, int n, float t, float& fraction)
{
    const float clamped = ClampToKeys(times, n, t);
    // Starting at 1 keeps j - 1 valid, which needs n of at least 2. With times 0, 32768 and 65535
    // and t = 49151.5, j is 2 and the fraction 16383.5 / 32767 = 0.5.
    const int j = FirstKeyNotBefore(times, n, clamped, 1);
    // The floor matters when the first two keys share a time and t lies on it: it avoids a
    // division by zero, and the fraction is then 0.
    const float span = std::fmax((float)times[j] - (float)times[j - 1], 1e-5f);
    fraction = std::fmin((clamped - (float)times[j - 1]) / span, 1.0f);
    return j;
}

// Counts set in memory may exceed the eight key slots; only the slots are ever read.
int KeySlots(uint8_t count)
{
    return count > 8 ? 8 : count;
}

// Fixed evaluation: the key whose value holds at t.
int FixedKey(const uint16_t* times, int n, float t)
{
    // A key's value holds over the stretch that ends at the key: with times 0, 32768 and 65535, t
    // = 20000 already gives key 1.
    return FirstKeyNotBefore(times, n, ClampToKeys(times, n, t), 0);
}
} // namespace

Gradient::Gradient()
{
    for (int i = 0; i < 8; ++i)
    {
        keys[i] = i < 2 ? ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        colorTimes[i] = alphaTimes[i] = 0;
    }
    colorTimes[1] = alphaTimes[1] = 65535;
    numColorKeys = numAlphaKeys = 2;
    mode = 0;
}

// Writes only red, green and blue, leaving the alpha track as it is. With a count of 0 or less,
// slot 0 keeps its former colour, and that colour is spread over the whole range.
void Gradient::SetColorKeys(const ColorKey* input, int count)
{
    const int n = count < 0 ? 0 : (count > 8 ? 8 : count);
    for (int i = 0; i < n; ++i)
    {
        keys[i].r = input[i].color.r;
        keys[i].g = input[i].color.g;
        keys[i].b = input[i].color.b;
        colorTimes[i] = TimeToUInt16(input[i].time);
    }
    numColorKeys = (uint8_t)n;
    if (n >= 2)
    {
        GnomeSort(colorTimes, n,
                  [this](int a, int b)
                  {
                      for (int c = 0; c < 3; ++c)
                      {
                          float t = keys[a][c];
                          keys[a][c] = keys[b][c];
                          keys[b][c] = t;
                      }
                      uint16_t t = colorTimes[a];
                      colorTimes[a] = colorTimes[b];
                      colorTimes[b] = t;
                  });
    }
    else
    {
        numColorKeys = 0;
        EnsureTwoColorKeys();
    }
}

void Gradient::SetAlphaKeys(const AlphaKey* input, int count)
{
    const int n = count < 0 ? 0 : (count > 8 ? 8 : count);
    for (int i = 0; i < n; ++i)
    {
        keys[i].a = input[i].alpha;
        alphaTimes[i] = TimeToUInt16(input[i].time);
    }
    numAlphaKeys = (uint8_t)n;
    if (n >= 2)
    {
        GnomeSort(alphaTimes, n,
                  [this](int a, int b)
                  {
                      float t = keys[a].a;
                      keys[a].a = keys[b].a;
                      keys[b].a = t;
                      uint16_t u = alphaTimes[a];
                      alphaTimes[a] = alphaTimes[b];
                      alphaTimes[b] = u;
                  });
    }
    else
    {
        numAlphaKeys = 0;
        EnsureTwoAlphaKeys();
    }
}

void Gradient::EnsureTwoColorKeys()
{
    if (numColorKeys >= 2)
        return;
    numColorKeys = 2;
    keys[1].r = keys[0].r;
    keys[1].g = keys[0].g;
    keys[1].b = keys[0].b;
    // The single key's own time is discarded, so the colour is constant from 0 to 1.
    colorTimes[0] = 0;
    colorTimes[1] = 65535;
}

void Gradient::EnsureTwoAlphaKeys()
{
    if (numAlphaKeys >= 2)
        return;
    numAlphaKeys = 2;
    keys[1].a = keys[0].a;
    alphaTimes[0] = 0;
    alphaTimes[1] = 65535;
}

void Gradient::EvaluateBlend(const float t[4], ColorRGBAf out[4]) const
{
    const int colorKeys = KeySlots(numColorKeys), alphaKeys = KeySlots(numAlphaKeys);
    for (int lane = 0; lane < 4; ++lane)
    {
        // A track with fewer than two keys leaves its channels at 1.
        ColorRGBAf c(1.0f, 1.0f, 1.0f, 1.0f);
        const float T = t[lane] * 65535.0f;
        if (colorKeys >= 2)
        {
            float f;
            const int j = BlendSegment(colorTimes, colorKeys, T, f);
            for (int k = 0; k < 3; ++k)
                c[k] = keys[j - 1][k] + f * (keys[j][k] - keys[j - 1][k]);
        }
        if (alphaKeys >= 2)
        {
            float f;
            const int j = BlendSegment(alphaTimes, alphaKeys, T, f);
            c.a = keys[j - 1].a + f * (keys[j].a - keys[j - 1].a);
        }
        out[lane] = c;
    }
}

void Gradient::EvaluateFixed(const float t[4], ColorRGBAf out[4]) const
{
    const int colorKeys = KeySlots(numColorKeys), alphaKeys = KeySlots(numAlphaKeys);
    for (int lane = 0; lane < 4; ++lane)
    {
        ColorRGBAf c(1.0f, 1.0f, 1.0f, 1.0f);
        const float T = t[lane] * 65535.0f;
        if (colorKeys >= 2)
        {
            const int j = FixedKey(colorTimes, colorKeys, T);
            c.r = keys[j].r;
            c.g = keys[j].g;
            c.b = keys[j].b;
        }
        if (alphaKeys >= 2)
        {
            const int j = FixedKey(alphaTimes, alphaKeys, T);
            c.a = keys[j].a;
        }
        out[lane] = c;
    }
}

void Gradient::EvaluateFourBytes(const float t[4], ColorRGBA32 out[4]) const
{
    ColorRGBAf c[4];
    if (mode == 0)
        EvaluateBlend(t, c);
    else
        EvaluateFixed(t, c);
    for (int i = 0; i < 4; ++i)
        out[i] = c[i].ToColorRGBA32();
}

ColorRGBA32 Gradient::EvaluateColor32(float t) const
{
    const float lanes[4] = {t, t, t, t};
    ColorRGBA32 out[4];
    EvaluateFourBytes(lanes, out);
    return out[0];
}

void Gradient::BuildPackedForm(PackedGradient& out) const
{
    float times[16];
    int n = 0;
    for (int i = 0; i < numColorKeys && i < 8; ++i)
        times[n++] = colorTimes[i] * (1.0f / 65535.0f);
    for (int i = 0; i < numAlphaKeys && i < 8; ++i)
        times[n++] = alphaTimes[i] / 65535.0f;

    // Drop duplicates by moving the last entry into their place (order is not kept).
    for (int i = 0; i < n; ++i)
    {
        for (int j = i + 1; j < n;)
        {
            // After a removal j stays put, because the entry moved in has not been compared yet.
            if (times[j] == times[i])
                times[j] = times[--n];
            else
                ++j;
        }
    }
    // Stepped gradients are sampled one 16-bit step before each key, where the value that ends at
    // that key still holds: with keys at 0 and 32768, the second is sampled at 32767.
    if (mode == 1)
        for (int i = 0; i < n; ++i)
            times[i] -= 1.0f / 65535.0f;

    GnomeSort(times, n, [&times](int a, int b) { std::swap(times[a], times[b]); });

    // The list has to end at 1; a full one gives up its largest time for that.
    if (n == 16)
        times[15] = 1.0f;
    else
        times[n++] = 1.0f;
    // The evaluator takes groups of four, so n = 5 is padded to 8 with repeats of 1; count leaves
    // the padding out.
    const int padded = (n + 3) & ~3;
    for (int i = n; i < padded; ++i)
        times[i] = 1.0f;

    for (int i = 0; i < padded; ++i)
        out.times[i] = times[i];
    for (int i = padded; i < 16; ++i)
        out.times[i] = 1.0f;
    for (int g = 0; g < padded; g += 4)
        EvaluateFourBytes(out.times + g, out.colors + g);
    out.count = n;
    // Entry 0 has no earlier time and is not written. Neighbouring times 0.25 and 0.75 give 2.
    for (int i = 1; i < padded; ++i)
        out.inverseSpans[i] = 1.0f / (out.times[i] - out.times[i - 1]);
}
