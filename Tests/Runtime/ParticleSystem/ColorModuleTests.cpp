/*
 * Checks how particle colours are multiplied, blended and sampled from gradients, over lifetime
 * and over speed. Exactly sized arrays are passed to the modules' Update, which works in groups of
 * four and multiplies the result into the colours in place, while UpdateSingle does the same for
 * one particle by direct evaluation. The two paths round differently, so a half grey is 127 in the
 * first and 128 in the second. Colours start white, which makes the result of one pass equal to
 * the sampled gradient; they must be reset before a second pass.
 */
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// The neutral factor: multiplied by white, a gradient colour comes out unchanged.
constexpr ColorRGBA32 kWhite(255, 255, 255, 255);

// Particle arrays of count entries plus the spare slots to the next multiple of four, allocated
// exactly so that the sanitizer sees any write past them.
struct Particles
{
    // Rounds up to a multiple of four, so 5 particles get 8 slots and 4 get exactly 4.
    explicit Particles(size_t n) : count(n), slots((n + 3) & ~size_t(3))
    {
        age.reset(new float[slots]());
        seeds.reset(new uint32_t[slots]());
        for (auto& v : velocity)
            v.reset(new float[slots]());
        for (auto& v : animated)
            v.reset(new float[slots]());
        colors.reset(new ColorRGBA32[slots]);
        for (size_t i = 0; i < slots; ++i)
        {
            colors[i] = kWhite;
            // The product is cut to its low 32 bits, giving neighbouring particles seeds that are
            // far apart and the same in every run.
            seeds[i] = (uint32_t)(i * 2654435761u);
        }
    }
    // The result borrows the arrays, so this object must outlive it. The count is that of live
    // particles; the spare slots are allocated but not reported.
    ParticleRenderInput Input() const
    {
        ParticleRenderInput in;
        in.count = count;
        in.agePercent = age.get();
        in.randomSeed = seeds.get();
        for (int k = 0; k < 3; ++k)
        {
            in.velocity[k] = velocity[k].get();
            in.animatedVelocity[k] = animated[k].get();
        }
        return in;
    }
    size_t count, slots;
    std::unique_ptr<float[]> age;
    std::unique_ptr<uint32_t[]> seeds;
    std::unique_ptr<float[]> velocity[3], animated[3];
    std::unique_ptr<ColorRGBA32[]> colors;
};

// Both alpha keys are 1, so alpha stays 255 and a case can look at the colour channels alone.
void SetTwoKeys(Gradient& g, ColorRGBAf from, ColorRGBAf to)
{
    const Gradient::ColorKey keys[2] = {{from, 0.0f}, {to, 1.0f}};
    const Gradient::AlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    g.SetColorKeys(keys, 2);
    g.SetAlphaKeys(alphas, 2);
}

// Takes the normalised age: t = 0.5 leaves 1 of 2 seconds, and (2 - 1) / 2 is 0.5 again.
SingleParticle AtAge(float t)
{
    SingleParticle p;
    p.startLifetime = 2.0f;
    p.remainingLifetime = 2.0f * (1.0f - t);
    p.color = kWhite;
    return p;
}
} // namespace

TEST(ParticleColor, EightBitArithmetic)
{
    const struct
    {
        // The two products are listed apart since they are separate functions with their own
        // rounding. For 128 x 128 the exact value is 64.25, which gives 64, and 1 x 1 is 1 / 255,
        // which gives 0.
        uint8_t c, g, kernel, single;
    } cases[] = {{255, 255, 255, 255}, {77, 255, 77, 77}, {200, 0, 0, 0},    {255, 128, 128, 128},
                 {255, 0, 0, 0},       {1, 1, 0, 0},      {128, 128, 64, 64}};
    for (const auto& k : cases)
    {
        // The second colour differs per channel, so one product covers the listed pair in red and
        // alpha, a factor of 0 in green and 255 in blue.
        const ColorRGBA32 c(k.c, k.c, k.c, k.c), g(k.g, 0, 255, k.g);
        const ColorRGBA32 m = MultiplyColor32(c, g);
        EXPECT_EQ(m.r, k.kernel) << int(k.c) << " x " << int(k.g);
        EXPECT_EQ(m.a, k.kernel);
        EXPECT_EQ(m.g, 0);
        EXPECT_EQ(m.b, k.c) << "255 keeps a channel";
        EXPECT_EQ(MultiplyColor32Single(c, g).r, k.single) << int(k.c) << " x " << int(k.g);
    }
    // The kernel product is the exact rounding of c * g / 255 for every pair.
    for (int c = 0; c < 256; c += 5)
        for (int g = 0; g < 256; g += 3)
            ASSERT_EQ(MultiplyColor32(ColorRGBA32(c, 0, 0, 0), ColorRGBA32(g, 0, 0, 0)).r,
                      (uint8_t)std::lround(c * g / 255.0))
                << c << " " << g;

    // Blends stay between their ends; f = 255 reaches b within one step.
    for (int f : {0, 1, 127, 128, 254, 255})
    {
        // Red rises and green falls, so the shift is checked for negative differences too, where
        // it rounds down. At f = 255 red gets (61200 + 128) >> 8 = 239 and ends at 249, and green
        // gets -239 and ends at 11, each one short of its end.
        const ColorRGBA32 l = LerpColor32(ColorRGBA32(10, 250, 0, 255), ColorRGBA32(250, 10, 255, 255), f);
        EXPECT_EQ(l.r, (uint8_t)(10 + ((240 * f + 128) >> 8)));
        EXPECT_EQ(l.g, (uint8_t)(250 + ((-240 * f + 128) >> 8)));
        EXPECT_EQ(l.a, 255);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.5 * 255 is 127.5 and is truncated, not rounded. Values outside 0 to 1 are clamped, and NaN
    // must give 0 as its conversion to an integer is undefined.
    EXPECT_EQ(ColorLerpFactor(0.5f), 127);
    EXPECT_EQ(ColorLerpFactor(1.0f), 255);
    EXPECT_EQ(ColorLerpFactor(2.0f), 255);
    EXPECT_EQ(ColorLerpFactor(-1.0f), 0);
    EXPECT_EQ(ColorLerpFactor(nan), 0);
}

TEST(ParticleColor, GradientModesAndVariants)
{
    // Times and randoms differ in most lanes, so an evaluation that samples by the wrong one of
    // the two gives visibly wrong colours.
    const float times[4] = {0.0f, 0.25f, 0.5f, 0.75f};
    const float randoms[4] = {0.0f, 0.2f, 0.6f, 1.0f};

    MinMaxGradient one(MinMaxGradientMode::OneColor);
    // A colour mode creates no gradient, so callers have to check the pointer before using it.
    EXPECT_EQ(one.maxGradient, nullptr);
    one.maxColor = ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    ColorRGBA32 out[4];
    one.Evaluate4(times, randoms, out);
    for (const ColorRGBA32& c : out)
        EXPECT_EQ(c, ColorRGBA32(255, 128, 0, 255));

    // Random between black and white: the (255 f + 128) / 256 bytes of f = truncate(r * 255).
    MinMaxGradient two(MinMaxGradientMode::RandomBetweenColors);
    two.minColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    two.Evaluate4(times, randoms, out);
    for (int i = 0; i < 4; ++i)
    {
        // A random value of 0.6 gives f = 153, and (255 * 153 + 128) / 256 is 152, one less than
        // f.
        const int f = (int)(randoms[i] * 255.0f);
        EXPECT_EQ(out[i].r, (255 * f + 128) / 256) << i;
        EXPECT_EQ(out[i].a, 255);
    }

    // Fixed red, green, blue at 0, 0.5 and 1; RandomFromGradient samples at r, not at t.
    MinMaxGradient fixed(MinMaxGradientMode::RandomFromGradient);
    // In Fixed mode a key's colour fills the span that ends at its time. At 0.25 the next key is
    // the green one at 0.5, at 0.75 it is the blue one at 1, and 0 itself is red.
    const Gradient::ColorKey steps[3] = {
        {ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 1, 0), 0.5f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    fixed.maxGradient->SetColorKeys(steps, 3);
    fixed.maxGradient->mode = 1;
    const float r[4] = {0.25f, 0.75f, 0.0f, 0.25f};
    fixed.Evaluate4(times, r, out);
    EXPECT_EQ(out[0], ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(out[1], ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(out[2], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(out[3], ColorRGBA32(0, 255, 0, 255));

    // Between two gradients: min Fixed counts only in that mode.
    MinMaxGradient between(MinMaxGradientMode::RandomBetweenGradients);
    ASSERT_NE(between.minGradient, nullptr);
    // Just the lower gradient is set, to black. The upper keeps its default white, so each output
    // is the blend factor's effect alone.
    SetTwoKeys(*between.minGradient, ColorRGBAf(0, 0, 0), ColorRGBAf(0, 0, 0));
    between.minGradient->mode = 1;
    EXPECT_TRUE(between.MinUsesFixed());
    EXPECT_FALSE(between.MaxUsesFixed());
    // 0.5 gives f = 127 and (255 * 127 + 128) >> 8 = 127, while 1 gives f = 255 and 254.
    const float rr[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    between.Evaluate4(times, rr, out);
    EXPECT_EQ(out[0], ColorRGBA32(254, 254, 254, 255)) << "f = 255 ends one step short of b";
    EXPECT_EQ(out[1], ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(out[2].r, 127);
    // The lower gradient still has its Fixed setting after this; the query has to take the mode
    // into account, not just the gradient.
    between.SetMode(static_cast<uint16_t>(MinMaxGradientMode::OneGradient));
    EXPECT_FALSE(between.MinUsesFixed());
    EXPECT_NE(between.minGradient, nullptr) << "a gradient once created stays";

    // A mode outside 0..4 is OneColor.
    MinMaxGradient odd;
    EXPECT_TRUE(odd.SetMode(5));
    EXPECT_EQ(odd.GetMode(), MinMaxGradientMode::OneColor);

    MinMaxGradient copy(fixed);
    // The copy owns a gradient of its own. Sharing the pointer would tie the two lifetimes
    // together and let an edit of one change the other. The Fixed setting and the keys must come
    // along too.
    ASSERT_NE(copy.maxGradient, fixed.maxGradient);
    copy.Evaluate4(times, r, out);
    EXPECT_EQ(out[1], ColorRGBA32(0, 0, 255, 255));
}

TEST(ColorModule, KernelAndPerParticleForms)
{
    ColorModule module;
    EXPECT_FALSE(module.enabled);
    EXPECT_EQ(module.gradient.GetMode(), MinMaxGradientMode::OneGradient);
    SetTwoKeys(*module.gradient.maxGradient, ColorRGBAf(0, 0, 0), ColorRGBAf(1, 1, 1));

    // Black to white at half its life: the table gives 127, the direct evaluation 128.
    Particles p(5);
    // Fills the spare slots as well, because the kernel computes a group of four at a time and
    // reads them.
    for (size_t i = 0; i < p.slots; ++i)
        p.age[i] = 50.0f;
    module.Update(p.Input(), p.colors.get());
    for (size_t i = 0; i < p.count; ++i)
        EXPECT_EQ(p.colors[i], ColorRGBA32(127, 127, 127, 255)) << i;
    ColorRGBA32 single = kWhite;
    module.UpdateSingle(AtAge(0.5f), single);
    EXPECT_EQ(single, ColorRGBA32(128, 128, 128, 255));
    SingleParticle unborn = AtAge(0.5f);
    // The remaining lifetime is still 1, so dividing by the start lifetime without a check would
    // give an infinite age.
    unborn.startLifetime = 0.0f;
    single = kWhite;
    module.UpdateSingle(unborn, single);
    EXPECT_EQ(single, ColorRGBA32(0, 0, 0, 255)) << "a zero start lifetime samples t = 0";

    // Fixed red, green, blue at 0, 0.5, 1: green at a quarter, blue at three quarters.
    const Gradient::ColorKey steps[3] = {
        {ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 1, 0), 0.5f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    module.gradient.maxGradient->SetColorKeys(steps, 3);
    module.gradient.maxGradient->mode = 1;
    Particles q(4);
    // Ages are in percent. 100.00001 is past the end of life and must stay on the last key instead
    // of reading beyond the gradient.
    const float ages[4] = {25.0f, 75.0f, 40.0f, 100.00001f};
    for (int i = 0; i < 4; ++i)
        q.age[i] = ages[i];
    module.Update(q.Input(), q.colors.get());
    EXPECT_EQ(q.colors[0], ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(q.colors[1], ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(q.colors[2], ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(q.colors[3], ColorRGBA32(0, 0, 255, 255));
    for (float t : {0.25f, 0.75f})
    {
        ColorRGBA32 c = kWhite;
        module.UpdateSingle(AtAge(t), c);
        EXPECT_EQ(c, t < 0.5f ? ColorRGBA32(0, 255, 0, 255) : ColorRGBA32(0, 0, 255, 255));
    }
}

TEST(ColorModule, KernelMatchesDirectEvaluationInEveryMode)
{
    // The table path and the direct path agree within the table's rounding, per mode; the random
    // factor of a particle is the same in every frame.
    for (uint16_t mode = 0; mode <= 4; ++mode)
    {
        // A new module for each mode, since gradients stay once created and would hide which ones
        // a mode makes by itself.
        ColorModule module;
        module.gradient.SetMode(mode);
        module.gradient.minColor = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f);
        module.gradient.maxColor = ColorRGBAf(1.0f, 0.0f, 0.5f, 1.0f);
        // Null in the modes that use plain colours, where minColor and maxColor set above are what
        // counts.
        if (module.gradient.maxGradient)
            SetTwoKeys(*module.gradient.maxGradient, ColorRGBAf(1, 0, 0), ColorRGBAf(0, 0, 1));
        if (module.gradient.minGradient)
            SetTwoKeys(*module.gradient.minGradient, ColorRGBAf(0, 1, 0), ColorRGBAf(1, 1, 1));
        // 37 particles take 40 slots, so the last group mixes one live lane with three spare ones.
        Particles p(37);
        // Steps of 2.5 percent run from 0 to 90 for the live particles, and the spare slots stay
        // under 100.
        for (size_t i = 0; i < p.slots; ++i)
            p.age[i] = (float)(i * 100) / 40.0f;
        module.Update(p.Input(), p.colors.get());
        std::vector<ColorRGBA32> first(p.colors.get(), p.colors.get() + p.count);
        for (size_t i = 0; i < p.count; ++i)
        {
            SingleParticle s = AtAge(p.age[i] * 0.01f);
            // The random factor is derived from the seed, so both paths must be given the same one
            // to pick the same blend.
            s.randomSeed = p.seeds[i];
            ColorRGBA32 c = kWhite;
            module.UpdateSingle(s, c);
            // The table and the direct path may differ by up to 3 steps of 255; the repeated
            // kernel pass below has to match exactly.
            EXPECT_NEAR(c.r, first[i].r, 3) << "mode " << mode << " particle " << i;
            EXPECT_NEAR(c.g, first[i].g, 3) << "mode " << mode << " particle " << i;
            EXPECT_NEAR(c.b, first[i].b, 3) << "mode " << mode << " particle " << i;
            // Update multiplies into the colours, so without this reset the second pass would
            // square the first result.
            p.colors[i] = kWhite;
        }
        module.Update(p.Input(), p.colors.get());
        for (size_t i = 0; i < p.count; ++i)
            EXPECT_EQ(p.colors[i], first[i]) << "mode " << mode << " particle " << i;
    }
}

TEST(ColorBySpeedModule, SpeedMappingAndSpareSlots)
{
    ColorBySpeedModule module;
    EXPECT_EQ(module.range.x, 0.0f);
    EXPECT_EQ(module.range.y, 1.0f);
    SetTwoKeys(*module.gradient.maxGradient, ColorRGBAf(0, 0, 0), ColorRGBAf(1, 1, 1));
    module.range = Vector2f(0.0f, 10.0f);

    // Speeds along x (with the animated part on y): 5 samples 0.5, anything above 10 samples 1.
    // Five particles: lanes 5..7 are spare slots, computed and written, and nothing past them.
    Particles p(5);
    // The first lane combines 3 on x and 4 on y to speed 5. Squaring 1e30 overflows a float to
    // infinity, and that lane still has to sample the end of the gradient.
    const float vx[8] = {3.0f, 0.0f, 20.0f, 0.0f, 1e30f, 1.0f, 1.0f, 1.0f};
    const float ay[8] = {4.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < p.slots; ++i)
    {
        p.velocity[0][i] = vx[i];
        p.animated[1][i] = ay[i];
    }
    module.Update(p.Input(), p.colors.get());
    EXPECT_EQ(p.colors[0].r, 127);
    EXPECT_EQ(p.colors[1].r, 0);
    EXPECT_EQ(p.colors[2].r, 255);
    EXPECT_EQ(p.colors[3].r, 255);
    EXPECT_EQ(p.colors[4].r, 255);
    SingleParticle s = AtAge(0.0f);
    // The same 3 and 4 as in the first lane, again split between the two velocities; the direct
    // path gives 128 where the table gives 127.
    s.velocity = Vector3f(3.0f, 0.0f, 0.0f);
    s.animatedVelocity = Vector3f(0.0f, 4.0f, 0.0f);
    ColorRGBA32 c = kWhite;
    module.UpdateSingle(s, c);
    EXPECT_EQ(c.r, 128);

    // A range without a positive finite span (set in memory, bypassing the check): every
    // particle samples 0, never a NaN or infinite time.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An empty range, a reversed one, one with NaN, and one whose ends are finite but whose span
    // of 6e38 overflows to infinity.
    for (Vector2f bad : {Vector2f(5.0f, 5.0f), Vector2f(6.0f, 5.0f), Vector2f(nan, 1.0f), Vector2f(-3e38f, 3e38f)})
    {
        module.range = bad;
        Particles q(3);
        for (size_t i = 0; i < q.slots; ++i)
            q.velocity[0][i] = 7.0f;
        // A NaN speed in one lane must also sample 0 and must not spread to its neighbours in the
        // group.
        q.velocity[2][1] = nan;
        module.Update(q.Input(), q.colors.get());
        for (size_t i = 0; i < q.count; ++i)
            EXPECT_EQ(q.colors[i].r, 0) << bad.x << " " << bad.y << " particle " << i;
    }

    module.range = Vector2f(5.0f, 5.0f);
    // Validation opens an empty range by lowering its start by 0.001 and leaving its end, so the
    // later division has a positive span.
    module.Validate();
    EXPECT_FLOAT_EQ(module.range.x, 4.999f);
    EXPECT_EQ(module.range.y, 5.0f);
}
