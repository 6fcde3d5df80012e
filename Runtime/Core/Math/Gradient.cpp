#include "Runtime/Core/Math/Gradient.h"

#include <cmath>

namespace
{
uint16_t TimeToUInt16(float time)
{
    const float clamped = time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
    return (uint16_t)(clamped * 65535.0f + 0.5f);
}

// Adjacent-swap sort that steps back after each swap: equal keys keep their input order.
template<typename Swap>
void GnomeSort(const uint16_t* times, int n, Swap swap)
{
    int j = 0;
    while (j < n - 1)
    {
        if (times[j + 1] < times[j])
        {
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
}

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
        GnomeSort(colorTimes, n, [this](int a, int b) {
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
        GnomeSort(alphaTimes, n, [this](int a, int b) {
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
    for (int lane = 0; lane < 4; ++lane)
    {
        ColorRGBAf c(1.0f, 1.0f, 1.0f, 1.0f);
        const float T = t[lane] * 65535.0f;
        if (numColorKeys >= 2)
        {
            const float lo = colorTimes[0], hi = colorTimes[numColorKeys - 1];
            const float tc = T < lo ? lo : (T > hi ? hi : T);
            int j = 1;
            while (j < numColorKeys - 1 && (float)colorTimes[j] < tc)
                ++j;
            const float span = std::fmax((float)colorTimes[j] - (float)colorTimes[j - 1], 1e-5f);
            const float f = std::fmin((tc - (float)colorTimes[j - 1]) / span, 1.0f);
            for (int k = 0; k < 3; ++k)
                c[k] = keys[j - 1][k] + f * (keys[j][k] - keys[j - 1][k]);
        }
        if (numAlphaKeys >= 2)
        {
            const float lo = alphaTimes[0], hi = alphaTimes[numAlphaKeys - 1];
            const float ta = T < lo ? lo : (T > hi ? hi : T);
            int j = 1;
            while (j < numAlphaKeys - 1 && (float)alphaTimes[j] < ta)
                ++j;
            const float span = std::fmax((float)alphaTimes[j] - (float)alphaTimes[j - 1], 1e-5f);
            const float f = std::fmin((ta - (float)alphaTimes[j - 1]) / span, 1.0f);
            c.a = keys[j - 1].a + f * (keys[j].a - keys[j - 1].a);
        }
        out[lane] = c;
    }
}

void Gradient::EvaluateFixed(const float t[4], ColorRGBAf out[4]) const
{
    for (int lane = 0; lane < 4; ++lane)
    {
        ColorRGBAf c(1.0f, 1.0f, 1.0f, 1.0f);
        const float T = t[lane] * 65535.0f;
        if (numColorKeys >= 2)
        {
            const float lo = colorTimes[0], hi = colorTimes[numColorKeys - 1];
            const float tc = T < lo ? lo : (T > hi ? hi : T);
            int j = 0;
            while (j < numColorKeys - 1 && (float)colorTimes[j] < tc)
                ++j;
            c.r = keys[j].r;
            c.g = keys[j].g;
            c.b = keys[j].b;
        }
        if (numAlphaKeys >= 2)
        {
            const float lo = alphaTimes[0], hi = alphaTimes[numAlphaKeys - 1];
            const float ta = T < lo ? lo : (T > hi ? hi : T);
            int j = 0;
            while (j < numAlphaKeys - 1 && (float)alphaTimes[j] < ta)
                ++j;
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
            if (times[j] == times[i])
                times[j] = times[--n];
            else
                ++j;
        }
    }
    if (mode == 1)
        for (int i = 0; i < n; ++i)
            times[i] -= 1.0f / 65535.0f;

    int j = 0;
    while (j < n - 1)
    {
        if (times[j + 1] < times[j])
        {
            float t = times[j];
            times[j] = times[j + 1];
            times[j + 1] = t;
            if (j > 0)
                --j;
        }
        else
        {
            ++j;
        }
    }

    if (n == 16)
        times[15] = 1.0f;
    else
        times[n++] = 1.0f;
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
    for (int i = 1; i < padded; ++i)
        out.inverseSpans[i] = 1.0f / (out.times[i] - out.times[i - 1]);
}
