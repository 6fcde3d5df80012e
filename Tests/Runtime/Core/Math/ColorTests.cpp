#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/ColorRows.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Tests/Common/ScopedGlobal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

TEST(Color, ByteConversion)
{
    EXPECT_EQ(ColorRGBAf(0.5f, 1.2f, -0.1f, 1.0f).ToColorRGBA32(), ColorRGBA32(128, 255, 0, 255));
    EXPECT_EQ(NormalizedFloatToByte(NAN), 0);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4).AsUInt32(), 0x04030201u);
}

// The colour converts all four channels at once: each must still come out as the per-channel
// conversion gives it, in its own place, at the rounding edges and for NaN, zeros and infinities.
TEST(Color, ByteConversionMatchesEachChannel)
{
    const float specials[] = {NAN,
                              -NAN,
                              INFINITY,
                              -INFINITY,
                              0.0f,
                              -0.0f,
                              1.0f,
                              -1.0f,
                              2.0f,
                              1e30f,
                              -1e30f,
                              0.5f / 255.0f,
                              std::nextafter(0.5f / 255.0f, 0.0f),
                              254.5f / 255.0f,
                              std::nextafter(254.5f / 255.0f, 0.0f),
                              std::nextafter(1.0f, 0.0f),
                              1e-45f};
    std::vector<float> values(std::begin(specials), std::end(specials));
    for (int i = -20; i <= 1040; ++i)
        values.push_back(static_cast<float>(i) / 1020.0f);
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Each value in every channel, its neighbours in the others.
        const float v = values[i], w = values[(i + 7) % values.size()], x = values[(i + 13) % values.size()];
        const ColorRGBAf cases[] = {{v, w, x, v}, {w, v, w, x}, {x, w, v, w}, {w, x, w, v}};
        for (const ColorRGBAf& c : cases)
        {
            const ColorRGBA32 bytes = c.ToColorRGBA32();
            EXPECT_EQ(bytes, ColorRGBA32(NormalizedFloatToByte(c.r), NormalizedFloatToByte(c.g),
                                         NormalizedFloatToByte(c.b), NormalizedFloatToByte(c.a)))
                << c.r << " " << c.g << " " << c.b << " " << c.a;
        }
    }
}

// Rows convert four pixels at once and the rest one by one: every length gives each pixel as the
// colour's own conversion does, in its place and nothing past the row, and bytes read and written
// back come out unchanged (channels a block edit leaves alone stay as they were).
TEST(Color, RowConversionsMatchTheColourFormsAtEveryLength)
{
    std::vector<uint8_t> bytes(256 * 4);
    for (int i = 0; i < 256 * 4; ++i)
        bytes[i] = static_cast<uint8_t>((i * 77 + i / 256) % 256); // every value in every channel
    const float specials[] = {NAN, -INFINITY, INFINITY, -0.0f, 1e-45f, 0.5f / 255.0f, std::nextafter(1.0f, 0.0f)};
    for (const size_t count :
         {size_t(0), size_t(1), size_t(3), size_t(4), size_t(5), size_t(7), size_t(8), size_t(256)})
    {
        SCOPED_TRACE(count);
        std::vector<ColorRGBAf> colors(count + 1, ColorRGBAf(9.0f, 9.0f, 9.0f, 9.0f));
        RGBA32BytesToColors(bytes.data(), colors.data(), count);
        for (size_t n = 0; n < count; ++n)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(colors[n][k], bytes[n * 4 + k] / 255.0f) << n << " " << k;
        EXPECT_EQ(colors[count], ColorRGBAf(9.0f, 9.0f, 9.0f, 9.0f));

        std::vector<uint8_t> back(count * 4 + 4, 0xAB);
        ColorsToRGBA32Bytes(colors.data(), back.data(), count);
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + count * 4, bytes.begin()));
        EXPECT_EQ(back[count * 4], 0xAB);

        // Out of range, NaN and rounding edges land as ToColorRGBA32 puts them.
        for (size_t n = 0; n < count; ++n)
            colors[n] = ColorRGBAf(specials[n % 7], specials[(n + 2) % 7], float(n) / float(count) * 1.5f - 0.2f,
                                   specials[(n + 5) % 7]);
        ColorsToRGBA32Bytes(colors.data(), back.data(), count);
        for (size_t n = 0; n < count; ++n)
        {
            ColorRGBA32 one;
            std::memcpy(&one, &back[n * 4], 4);
            ASSERT_EQ(one, colors[n].ToColorRGBA32()) << n;
        }
    }
}

TEST(Color, ParseColorString)
{
    struct Case
    {
        const char* text;
        bool ok;
        ColorRGBA32 color;
    };
    const ColorRGBA32 white(255, 255, 255, 255);
    const Case cases[] = {
        {"#F0A", true, {0xff, 0x00, 0xaa, 0xff}},
        {"#f0a8", true, {0xff, 0x00, 0xaa, 0x88}},
        {"#FF00AA", true, {0xff, 0x00, 0xaa, 0xff}},
        {"#ff00aa80", true, {0xff, 0x00, 0xaa, 0x80}},
        {"#FF00A", false, white},
        {"#GG0000", false, white},
        {"#ff00aa8", false, white},
        {"#ff00aa8000", false, white},
        {"#", false, white},
        {"#12", false, white},
        {"Red", true, {0xff, 0, 0, 0xff}},
        {"RED", true, {0xff, 0, 0, 0xff}},
        {"darkblue", true, {0, 0, 0xa0, 0xff}},
        {"LightBlue", true, {0xad, 0xd8, 0xe6, 0xff}},
        {"magenta", true, {0xff, 0, 0xff, 0xff}},
        {"darkgrey", false, white},
        {"", false, white},
        {"re", false, white},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseColorString(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.color) << c.text;
    }
}

TEST(Color, KelvinToColor)
{
    EXPECT_EQ(KelvinToColor(500), KelvinToColor(1000));
    EXPECT_EQ(KelvinToColor(50000), KelvinToColor(40000));
    EXPECT_EQ(KelvinToColor(1000).r, 1.0f);
    EXPECT_EQ(KelvinToColor(40000).b, 1.0f);

    // 6570 K: t is the float nearest 6.57, which is not below the float 6.57, so red and green
    // come from the upper formulas while blue (t <= 6.57) still comes from the lower one.
    const float t = 6570.0f / 1000.0f;
    const ColorRGBAf c = KelvinToColor(6570);
    const float red = (0.216422f * t + 1.35651f + 0.000633715f * t * t) / (0.918711f * t + -3.24223f);
    const float blue = (348.963f - 523.53f * t + 183.62f * t * t) / (2848.82f - 214.52f * t + 78.8614f * t * t);
    EXPECT_EQ(c.r, red > 1.0f ? 1.0f : red);
    EXPECT_EQ(c.b, blue > 1.0f ? 1.0f : (blue < 0.0f ? 0.0f : blue));
    EXPECT_EQ(c.g, (734.616f * t + 1370.38f + 0.689955f * t * t) / (1699.87f * t + -4625.69f));
    for (float k : {1000.0f, 3000.0f, 6570.0f, 10000.0f, 40000.0f})
    {
        const ColorRGBAf kc = KelvinToColor(k);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_GE(kc[i], 0.0f);
            EXPECT_LE(kc[i], 1.0f);
        }
        EXPECT_EQ(kc.a, 1.0f);
    }
}

TEST(Color, ActiveColorSpaceBeforeAndAfterSource)
{
    EXPECT_EQ(GetActiveColorSpace(), -1);
    {
        const ScopedGlobal<int (*)()> source(
            &SetActiveColorSpaceSource, [] { return 1; }, nullptr);
        EXPECT_EQ(GetActiveColorSpace(), 1);
    }
    EXPECT_EQ(GetActiveColorSpace(), -1);
}

TEST(Gradient, DefaultAndKeySetters)
{
    Gradient g;
    EXPECT_EQ(g.numColorKeys, 2);
    EXPECT_EQ(g.colorTimes[1], 65535);
    EXPECT_EQ(g.EvaluateColor32(0.3f), ColorRGBA32(255, 255, 255, 255));

    // Nine keys: the first eight are kept, then sorted.
    Gradient::ColorKey keys[9];
    for (int i = 0; i < 9; ++i)
        keys[i] = {ColorRGBAf(i / 10.0f, 0, 0, 0.5f), (8 - i) / 10.0f};
    g.SetColorKeys(keys, 9);
    EXPECT_EQ(g.numColorKeys, 8);
    EXPECT_FLOAT_EQ(g.keys[0].r, 0.7f); // time 0.1 first
    EXPECT_FLOAT_EQ(g.keys[7].r, 0.0f);
    EXPECT_EQ(g.keys[0].a, 1.0f); // colour keys do not touch alpha

    // Single key: constant colour at times 0 and 65535.
    Gradient::ColorKey one = {ColorRGBAf(0.2f, 0.4f, 0.6f, 1), 0.5f};
    g.SetColorKeys(&one, 1);
    EXPECT_EQ(g.numColorKeys, 2);
    EXPECT_EQ(g.colorTimes[0], 0);
    EXPECT_EQ(g.colorTimes[1], 65535);
    EXPECT_EQ(g.keys[1].g, 0.4f);

    // Times clamp; equal times keep input order.
    Gradient::ColorKey clampKeys[3] = {
        {ColorRGBAf(1, 0, 0), 1.7f}, {ColorRGBAf(0, 1, 0), -0.2f}, {ColorRGBAf(0, 0, 1), -0.5f}};
    g.SetColorKeys(clampKeys, 3);
    EXPECT_EQ(g.colorTimes[0], 0);
    EXPECT_EQ(g.keys[0].g, 1.0f);
    EXPECT_EQ(g.keys[1].b, 1.0f);
    EXPECT_EQ(g.colorTimes[2], 65535);

    Gradient::AlphaKey alphas[2] = {{0.25f, 1.0f}, {0.75f, 0.0f}};
    g.SetAlphaKeys(alphas, 2);
    EXPECT_EQ(g.keys[0].a, 0.75f);
    EXPECT_EQ(g.keys[1].a, 0.25f);
    EXPECT_EQ(g.keys[0].r, 0.0f); // alpha keys do not touch colour
}

TEST(Gradient, BlendAndFixedEvaluation)
{
    Gradient g;
    Gradient::ColorKey keys[2] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    g.SetColorKeys(keys, 2);
    const float t[4] = {0.5f, -1.0f, 2.0f, 0.0f};
    ColorRGBAf out[4];
    g.EvaluateBlend(t, out);
    EXPECT_NEAR(out[0].r, 0.5f, 1e-4f);
    EXPECT_NEAR(out[0].b, 0.5f, 1e-4f);
    EXPECT_EQ(out[1], ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(out[2], ColorRGBAf(0, 0, 1, 1));

    Gradient::ColorKey fixedKeys[2] = {{ColorRGBAf(1, 0, 0), 0.25f}, {ColorRGBAf(0, 0, 1), 0.75f}};
    g.SetColorKeys(fixedKeys, 2);
    g.mode = 1;
    const float tf[4] = {0.1f, 0.5f, 0.75f, 0.9f};
    g.EvaluateFixed(tf, out);
    EXPECT_EQ(out[0].r, 1.0f);
    EXPECT_EQ(out[1].b, 1.0f);
    EXPECT_EQ(out[2].b, 1.0f);
    EXPECT_EQ(g.EvaluateColor32(0.1f), ColorRGBA32(255, 0, 0, 255));

    // Two keys at one time: a step without dividing by less than 1e-5.
    Gradient step;
    Gradient::ColorKey stepKeys[3] = {
        {ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 1, 0), 0.5f}, {ColorRGBAf(0, 0, 1), 0.5f}};
    step.SetColorKeys(stepKeys, 3);
    const float ts[4] = {0.5f, 0.25f, 0.75f, 1.0f};
    step.EvaluateBlend(ts, out);
    EXPECT_NEAR(out[0].g, 1.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(out[0].r));
}

TEST(Gradient, PackedForm)
{
    Gradient g;
    PackedGradient p;
    g.BuildPackedForm(p);
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.times[0], 0.0f);
    EXPECT_EQ(p.times[1], 1.0f);
    EXPECT_EQ(p.times[3], 1.0f);
    EXPECT_EQ(p.inverseSpans[1], 1.0f);
    EXPECT_TRUE(std::isinf(p.inverseSpans[2]));
    EXPECT_EQ(p.colors[0], ColorRGBA32(255, 255, 255, 255));

    // Eight colour and eight alpha keys at distinct times: 16 entries, the last replaced by 1.
    Gradient full;
    Gradient::ColorKey ck[8];
    Gradient::AlphaKey ak[8];
    for (int i = 0; i < 8; ++i)
    {
        ck[i] = {ColorRGBAf(i / 8.0f, 0, 0), i / 16.0f};
        ak[i] = {1.0f, 0.5f + i / 16.0f + 1.0f / 32.0f};
    }
    full.SetColorKeys(ck, 8);
    full.SetAlphaKeys(ak, 8);
    full.BuildPackedForm(p);
    EXPECT_EQ(p.count, 16);
    EXPECT_EQ(p.times[15], 1.0f);
    for (int i = 1; i < 16; ++i)
        EXPECT_LT(p.times[i - 1], p.times[i]);
}

// Counts written in memory beyond the eight key slots (the stored form clamps its own reads):
// every evaluator and the packed form read only the slots, and answer as with eight keys.
TEST(Gradient, KeyCountsAboveEightReadOnlyTheSlots)
{
    auto* g = new Gradient();
    Gradient::ColorKey ck[8];
    Gradient::AlphaKey ak[8];
    for (int i = 0; i < 8; ++i)
    {
        ck[i] = {ColorRGBAf(i / 7.0f, 0, 0), i / 7.0f};
        ak[i] = {1.0f - i / 7.0f, i / 7.0f};
    }
    g->SetColorKeys(ck, 8);
    g->SetAlphaKeys(ak, 8);
    const Gradient eight = *g;
    const float ts[4] = {0.0f, 0.3f, 0.99f, 2.0f};
    for (uint8_t count : {uint8_t(9), uint8_t(200), uint8_t(255)})
    {
        g->numColorKeys = g->numAlphaKeys = count;
        for (int mode : {0, 1})
        {
            g->mode = mode;
            Gradient reference = eight;
            reference.mode = mode;
            ColorRGBA32 got[4], want[4];
            g->EvaluateFourBytes(ts, got);
            reference.EvaluateFourBytes(ts, want);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(got[i], want[i]) << int(count) << " mode " << mode << " lane " << i;
            PackedGradient p, q;
            g->BuildPackedForm(p);
            reference.BuildPackedForm(q);
            EXPECT_EQ(p.count, q.count);
        }
    }
    delete g;
}

TEST(SphericalHarmonics, AmbientDirectionalAndShaderConstants)
{
    SphericalHarmonicsL2 sh;
    Vector4f v[7];
    sh.ToShaderConstants(v);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v[i], Vector4f(0, 0, 0, 0));
    EXPECT_EQ(v[6], Vector4f(0, 0, 0, 1));

    sh.AddAmbientColor(ColorRGBAf(1, 0.5f, 0, 1));
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(sh.sh[i], i == 0 ? 1.0f : (i == 9 ? 0.5f : 0.0f)) << i;

    sh.Clear();
    sh.AddDirectional(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 1));
    for (int k : {1, 3, 4, 5, 7, 8})
        EXPECT_EQ(sh.sh[k], 0.0f) << k;
    EXPECT_FLOAT_EQ(sh.sh[0], 2.956793f * 0.2820948f * 0.28209478f);
    EXPECT_FLOAT_EQ(sh.sh[2], 2.956793f * 0.48860252f * 0.32573497f);
    EXPECT_EQ(sh.sh[9 + 2], sh.sh[2]);

    SphericalHarmonicsL2 twice;
    twice.AddScaled(sh, 2.0f);
    sh.Add(sh);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(twice.sh[i], sh.sh[i]);

    sh.ToShaderConstants(v);
    EXPECT_EQ(v[0].x, sh.sh[3]);
    EXPECT_EQ(v[0].w, sh.sh[0] - sh.sh[6]);
    EXPECT_EQ(v[3].z, 3.0f * sh.sh[6]);
}

TEST(Color, PackRGB9E5SharesTheLargestChannelsExponent)
{
    const struct
    {
        float r, g, b;
        uint32_t packed;
    } cases[] = {
        {1.0f, 0.0f, 0.0f, 256u | (16u << 27)},         // red in bits 0-8
        {0.0f, 1.0f, 0.0f, (256u << 9) | (16u << 27)},  // green in 9-17
        {0.0f, 0.0f, 0.5f, (256u << 18) | (15u << 27)}, // blue in 18-26
        {1.0f, 0.5f, 0.25f, 256u | (128u << 9) | (64u << 18) | (16u << 27)},
        {0.0f, 0.0f, 0.0f, 0u},                            // exponent at its floor of -16
        {std::nanf(""), std::nanf(""), std::nanf(""), 0u}, // NaN as 0
        {-3.0f, 0.0f, 0.0f, 0u},                           // negatives clamp to 0
        {1e9f, 0.0f, 0.0f, 511u | (31u << 27)},            // clamped to 65408
        {0.99999f, 0.0f, 0.0f, 256u | (16u << 27)},        // rounding up moves the exponent
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackRGB9E5(c.r, c.g, c.b), c.packed) << c.r << " " << c.g << " " << c.b;
}
