// The lighting ramp against an evaluation of its formulas written out here in doubles: texels at
// the corners and the middle, falloff 0 (every row's colour that of row 0), glossiness 1 (the
// specular band in the top rows only), the clamps written back, the texture reused at one size and
// replaced (the old one destroyed) at another, edge texels outside 0..1, and bad sizes keeping the
// texture with one warning.
#include "Game/Core/GameNames.h"
#include "Game/Objects/LightingRampTexture.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/GameTestWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace GameTest::LightingRampSuite
{
using Game::LightingRampTexture;
using TarvoEngine::Color;

// Inputs of the reference formulas, in doubles. The formula test overrides only falloff, offset,
// rim, glossiness and brightness, so scatter, specular and the four colours must stay equal to the
// component's own defaults or every comparison shifts.
struct Settings
{
    double brightness = 1, scatter = 1, offset = 0, falloff = 0, specular = 1, glossiness = 0.078125, rim = 0;
    double lit[3] = {188 / 255.0, 158 / 255.0, 118 / 255.0};
    double terminator[3] = {86 / 255.0, 91 / 255.0, 108 / 255.0};
    double shadow[3] = {44 / 255.0, 54 / 255.0, 57 / 255.0};
    double rimColour[3] = {1.0, 82 / 255.0, 82 / 255.0};
};

double Clamp01(double x)
{
    return std::min(1.0, std::max(0.0, x));
}
// Equal ends give 0 instead of dividing by zero, which happens for the lit band when the offset is
// -1 and both ends are 1.
double InverseLerp(double a, double b, double x)
{
    return a == b ? 0.0 : Clamp01((x - a) / (b - a));
}

// The texel (r, g, b, a) before quantisation, clamped to what a byte holds.
std::array<double, 4> Reference(const Settings& s, double u, double v)
{
    // With falloff 0, pow(v, 0) is 1 even at v = 0, so q is simply u. t then stretches q from 0..1
    // to -1..1.
    const double K = s.offset, P = s.falloff, W = s.scatter, G = s.brightness;
    const double q = u * std::pow(v, P), t = 2 * q - 1;
    // M weighs the lit colour against the shadow colour and can pass 1. With falloff 3 and scatter
    // 1 it is 1.75 at v = 1, and 0 from v = 2/3 downwards, where only shadow is left.
    const double M = (P * 0.25 + 1) * std::max(0.0, W - (1 - v) * P);
    // c2 blends shadow into terminator up to t = -K, and c1 blends terminator into lit from there
    // to 1. With K = 0.4 the two meet at t = -0.4. The floor of -0.99 keeps the first span from
    // being empty when K is 1.
    const double c1 = Clamp01(InverseLerp(-K, 1, t)), c2 = Clamp01(InverseLerp(-1, std::max(-0.99, -K), t));
    // The default glossiness 0.078125 gives an exponent of 10. At v = 1 the specular term is then
    // 12 * 14 / (10.03125 * 8 * pi), about 0.67.
    const double N = s.glossiness * 128;
    const double specular =
        std::pow(v, N) * s.specular * (N + 2) * (N + 4) / ((std::pow(2.0, -N / 2) + N) * 8 * 3.14159265358979323846);
    const double rim = s.rim * 0.5 * Clamp01(1 - (q + 0.1) * v) * Clamp01(1 - q);
    std::array<double, 4> out{};
    for (int i = 0; i < 3; ++i)
    {
        const double band = s.terminator[i] + (s.lit[i] - s.terminator[i]) * c1;
        const double L = s.shadow[i] + (band - s.shadow[i]) * c2;
        const double D = L * M + s.shadow[i] * (1 - M) * Clamp01(W);
        // Brightness multiplies the diffuse part twice and the rim once: at 0.7 they are scaled by
        // 0.49 and 0.7. Alpha takes it once.
        out[size_t(i)] = Clamp01((D * G + s.rimColour[i] * rim) * G);
    }
    out[3] = Clamp01(specular * G);
    return out;
}

class LightingRampTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // Uploads go to the null device.
        m_DeviceScope.emplace(&SetGfxDevice, &m_Device, GetGfxDevicePtr());
        m_RealDeviceScope.emplace(&SetRealGfxDevice, &m_Device, nullptr);
    }
    void TearDown() override
    {
        // The base teardown runs while the null device is still installed. The two device scopes
        // then end in the reverse of the order they were opened.
        GameFixture::TearDown();
        m_RealDeviceScope.reset();
        m_DeviceScope.reset();
    }
    qv::Ref<LightingRampTexture> Ramp()
    {
        qv::Ref<LightingRampTexture> r = Add<LightingRampTexture>(Make("Ramp"));
        return r;
    }
    static Color Texel(const qv::Ref<TarvoEngine::Texture2D>& t, int32_t x, int32_t y)
    {
        return t->GetPixels(x, y, 1, 1, 0)->Data()[0];
    }
    // Texel x stands for u = x / 128, with no half-texel shift, so the last column is 0.9921875
    // and never 1. The tolerance is one byte step, which allows for rounding or truncation when
    // the texel is stored.
    static void ExpectTexel(const Settings& s, const qv::Ref<TarvoEngine::Texture2D>& t, int32_t x, int32_t y)
    {
        const std::array<double, 4> want = Reference(s, x / 128.0, y / 128.0);
        const Color got = Texel(t, x, y);
        const float have[4] = {got.r, got.g, got.b, got.a};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(have[i], want[i], 1.0 / 255.0) << "texel (" << x << ", " << y << ") channel " << i;
    }
    // Counts the captured log lines that start with "2 " and contain the text; rfind with position
    // 0 is a prefix test.
    static int32_t Warnings(const char* text)
    {
        int32_t n = 0;
        for (const std::string& line : LogLines())
            n += line.rfind("2 ", 0) == 0 && line.find(text) != std::string::npos;
        return n;
    }

  private:
    // Declared before the scopes that point to it, so it is destroyed after them.
    GfxDeviceNull m_Device;
    std::optional<ScopedGlobal<GfxDevice*>> m_DeviceScope, m_RealDeviceScope;
};

TEST_F(LightingRampTest, TexelsMatchTheFormulasEvaluatedApart)
{
    const struct
    {
        const char* name;
        float falloff, offset, rim, glossiness, brightness;
    } cases[] = {
        {"defaults", 0.0f, 0.0f, 0.0f, 0.078125f, 1.0f},
        {"falloff, offset and rim", 3.0f, 0.4f, 0.8f, 0.2f, 1.0f},
        {"dim, negative offset", 6.0f, -0.5f, 0.3f, 0.05f, 0.7f},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        qv::Ref<LightingRampTexture> ramp = Ramp();
        ramp->falloff = k.falloff;
        ramp->terminatorOffset = k.offset;
        ramp->rimAmount = k.rim;
        ramp->glossiness = k.glossiness;
        ramp->brightness = k.brightness;
        ramp->Start();
        qv::Ref<TarvoEngine::Texture2D> t = ramp->get_Texture();
        ASSERT_TRUE(qv::IsLive(t.get()));
        EXPECT_EQ(t->get_width(), 128);
        EXPECT_EQ(t->get_height(), 128);
        EXPECT_EQ(t->get_format(), TarvoEngine::TextureFormat::ARGB32);
        EXPECT_EQ(t->get_wrapMode(), TarvoEngine::TextureWrapMode::Clamp);
        // The reference takes the same floats widened to double, so 0.4f is compared with 0.4f and
        // not with the nearer double 0.4.
        Settings s;
        s.falloff = k.falloff;
        s.offset = k.offset;
        s.rim = k.rim;
        s.glossiness = k.glossiness;
        s.brightness = k.brightness;
        for (int32_t at : {0, 64, 127})
            ExpectTexel(s, t, at, at);
        // Texels on the diagonal look the same if x and y are swapped. This mirrored pair would
        // show a transposed texture.
        ExpectTexel(s, t, 100, 20);
        ExpectTexel(s, t, 20, 100);
        TarvoEngine::Object::DestroyImmediate(ramp->get_gameObject());
        EXPECT_FALSE(qv::IsLive(t.get())) << "destroyed with its component";
    }
}

// Relies on the rim amount being 0 by default, because the rim term uses v even without falloff.
// The colour rows can then be compared exactly.
TEST_F(LightingRampTest, WithoutFalloffTheColourDependsOnUAloneAndFullGlossKeepsTheHighlightAtTheTop)
{
    qv::Ref<LightingRampTexture> ramp = Ramp();
    ramp->Rebuild();
    qv::Ref<TarvoEngine::Texture2D> t = ramp->get_Texture();
    for (int32_t x : {0, 30, 64, 100, 127})
    {
        const Color base = Texel(t, x, 0);
        for (int32_t y : {1, 50, 90, 127})
        {
            const Color c = Texel(t, x, y);
            EXPECT_EQ(c.r, base.r) << x << ", " << y;
            EXPECT_EQ(c.g, base.g) << x << ", " << y;
            EXPECT_EQ(c.b, base.b) << x << ", " << y;
        }
    }
    // At v = 0 the specular term is 0; in row 127 it is about 0.62.
    EXPECT_LT(Texel(t, 64, 0).a, Texel(t, 64, 127).a) << "the specular term still grows with v";

    // Glossiness 1 makes the exponent 128. The texture read below is still t, which holds because
    // a rebuild at the same size writes into the same texture.
    ramp->glossiness = 1.0f;
    ramp->Rebuild();
    // The scale in front of the power is about 5.33. Row 126 gives 0.133 * 5.33 = 0.71 and row 127
    // saturates at 1, while row 99 is near 1e-14 and is stored as 0. Rows 100 to 125 are the slope
    // between and are not checked.
    for (int32_t y = 0; y < 128; ++y)
    {
        const float a = Texel(t, 10, y).a;
        if (y < 100)
        {
            EXPECT_EQ(a, 0.0f) << "row " << y;
        }
        else if (y >= 126)
        {
            EXPECT_GT(a, 0.5f) << "row " << y;
        }
    }
}

TEST_F(LightingRampTest, SettingsAreClampedForGoodAndTheTextureIsReusedOnlyAtItsSize)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    qv::Ref<LightingRampTexture> ramp = Ramp();
    ramp->brightness = -1.0f;
    ramp->scatter = nan;
    ramp->terminatorOffset = 3.0f;
    ramp->falloff = 20.0f;
    ramp->specularIntensity = -2.0f;
    ramp->glossiness = 0.0f;
    ramp->rimAmount = 1.5f;
    ramp->Start();
    // The fields themselves must hold the clamped values after Start. NaN is equal to nothing, so
    // a scatter left as NaN would fail here; it has to become 0.
    EXPECT_EQ((std::vector<float>{ramp->brightness, ramp->scatter, ramp->terminatorOffset, ramp->falloff,
                                  ramp->specularIntensity, ramp->glossiness, ramp->rimAmount}),
              (std::vector<float>{0.0f, 0.0f, 1.0f, 12.0f, 0.0f, 0.01f, 1.0f}));
    qv::Ref<TarvoEngine::Texture2D> first = ramp->get_Texture();
    ramp->Start(); // it has one: nothing is built
    EXPECT_EQ(ramp->get_Texture().get(), first.get());
    ramp->Rebuild();
    EXPECT_EQ(ramp->get_Texture().get(), first.get()) << "the same size writes into the same texture";
    ramp->RebuildPreview();
    qv::Ref<TarvoEngine::Texture2D> preview = ramp->get_Texture();
    EXPECT_NE(preview.get(), first.get());
    // The reference is kept on purpose: it still points to the object, and IsLive tells that the
    // texture behind it was destroyed.
    EXPECT_FALSE(qv::IsLive(first.get()));
    EXPECT_EQ(preview->get_width(), 32);
    EXPECT_EQ(preview->get_height(), 64);
    // Bytes are divided by 255, so 51 becomes 0.2, and alpha comes out as 0.
    EXPECT_EQ(LightingRampTexture::ColorFromBytes(255, 0, 51).Equals(Color{1.0f, 0.0f, 0.2f, 0.0f}), true);

    // Sizes outside 1..4096 keep the texture, one warning each.
    for (auto [w, h] : {std::pair{0, 128}, std::pair{128, -5}, std::pair{5000, 1}})
    {
        ramp->textureWidth = w;
        ramp->textureHeight = h;
        ramp->Rebuild();
        EXPECT_EQ(ramp->get_Texture().get(), preview.get());
        EXPECT_TRUE(qv::IsLive(preview.get()));
    }
    EXPECT_EQ(Warnings(Game::Names::kLightingRampBadSize), 3);
}

TEST_F(LightingRampTest, SamplesOutsideTheRangeGiveTheEdgeTexels)
{
    qv::Ref<LightingRampTexture> ramp = Ramp();
    ramp->rimAmount = 0.5f;
    ramp->Rebuild();
    qv::Ref<TarvoEngine::Texture2D> t = ramp->get_Texture();
    // Within a rounding of the bilinear weights (the same texel blended with itself).
    auto same = [](Color a, Color b)
    { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) + std::fabs(a.a - b.a) < 1e-5f; };
    for (float v : {0.1f, 0.5f, 0.9f})
    {
        EXPECT_TRUE(same(t->GetPixelBilinear(-0.6f, v), t->GetPixelBilinear(0.0f, v))) << v;
        EXPECT_TRUE(same(t->GetPixelBilinear(1.7f, v), t->GetPixelBilinear(1.0f, v))) << v;
        EXPECT_TRUE(same(t->GetPixelBilinear(0.5f, 2.5f), t->GetPixelBilinear(0.5f, 1.0f))) << v;
        // The two edges must differ, or the checks above would pass on a flat texture. Repeating
        // would have read u = -0.6 as 0.4 and u = 1.7 as 0.7.
        EXPECT_FALSE(same(t->GetPixelBilinear(0.0f, v), t->GetPixelBilinear(1.0f, v))) << "not repeated";
    }
}
} // namespace GameTest::LightingRampSuite
