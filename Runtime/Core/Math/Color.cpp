/*
 * Converts colours between floats, bytes, text, colour temperature and a packed shared-exponent
 * word, and answers the active colour space through an installed callback. The row converters work
 * on blocks of four pixels with SSE2 and finish in a scalar loop, and both paths have to give
 * identical values, so a change to the rounding in one belongs in the other. Outgoing floats pass
 * through QuantizeChannels or NormalizedFloatToByte, which clamp and round alike. The callback
 * pointer is the only mutable state; the other functions depend on their arguments alone.
 */
#include "Runtime/Core/Math/Color.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Math/ColorRows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
int (*g_ActiveColorSpaceSource)() = nullptr;

struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Matched in this order; the first match wins.
const NamedColor kNamedColors[] = {
    {"red", {0xff, 0x00, 0x00, 0xff}},       {"cyan", {0x00, 0xff, 0xff, 0xff}},
    {"blue", {0x00, 0x00, 0xff, 0xff}},      {"darkblue", {0x00, 0x00, 0xa0, 0xff}},
    {"lightblue", {0xad, 0xd8, 0xe6, 0xff}}, {"purple", {0x80, 0x00, 0x80, 0xff}},
    {"yellow", {0xff, 0xff, 0x00, 0xff}},    {"lime", {0x00, 0xff, 0x00, 0xff}},
    {"fuchsia", {0xff, 0x00, 0xff, 0xff}},   {"white", {0xff, 0xff, 0xff, 0xff}},
    {"silver", {0xc0, 0xc0, 0xc0, 0xff}},    {"grey", {0x80, 0x80, 0x80, 0xff}},
    {"black", {0x00, 0x00, 0x00, 0xff}},     {"orange", {0xff, 0xa5, 0x00, 0xff}},
    {"brown", {0xa5, 0x2a, 0x2a, 0xff}},     {"maroon", {0x80, 0x00, 0x00, 0xff}},
    {"green", {0x00, 0x80, 0x00, 0xff}},     {"olive", {0x80, 0x80, 0x00, 0xff}},
    {"navy", {0x00, 0x00, 0x80, 0xff}},      {"teal", {0x00, 0x80, 0x80, 0xff}},
    {"aqua", {0x00, 0xff, 0xff, 0xff}},      {"magenta", {0xff, 0x00, 0xff, 0xff}},
};

// The -1 lets ParseColorString reject bad digits before it combines them into bytes.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool EqualsIgnoreCase(std::string_view a, const char* name)
{
    // Comparing lengths first keeps the compare inside the view, which need not end in a null, and
    // stops "re" from matching "red".
    return a.size() == std::strlen(name) && StrNICmp(a.data(), name, a.size()) == 0;
}

// NaN fails both comparisons and comes back unchanged.
float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
} // namespace

#if defined(__SSE2__)
namespace
{
// Each channel as NormalizedFloatToByte, in 32-bit lanes: the maximum answers its second operand
// (0) for NaN, so NaN and everything not above 0 give 0.
inline __m128i QuantizeChannels(__m128 v)
{
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    // Adding 0.5 makes the truncation round to nearest: 0.5 becomes 127.5, then 128.
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}
} // namespace
#endif

ColorRGBA32 ColorRGBAf::ToColorRGBA32() const
{
#if defined(__SSE2__)
    // The four channels at once. Called for every GUI colour.
    const __m128i i = QuantizeChannels(_mm_loadu_ps(&r));
    // Two narrowing packs, 32 to 16 to 8 bits, leave r, g, b, a in the lowest four bytes; the
    // lanes are already 0..255, so saturation has no effect.
    const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(i, i), i)));
    return std::bit_cast<ColorRGBA32>(packed); // little-endian: red in the lowest byte
#else
    return ColorRGBA32(NormalizedFloatToByte(r), NormalizedFloatToByte(g), NormalizedFloatToByte(b),
                       NormalizedFloatToByte(a));
#endif
}

void RGBA32BytesToColors(const uint8_t* bytes, ColorRGBAf* colors, size_t count)
{
    size_t n = 0;
#if defined(__SSE2__)
    // A byte times the double nearest 1/255, rounded to float, is the float quotient for all 256
    // bytes (the exact quotient is never near a float's rounding boundary): no division.
    const __m128i zero = _mm_setzero_si128();
    // Kept in double: a float reciprocal could differ in the last bit from the quotient the tail
    // loop computes.
    const __m128d unit = _mm_set1_pd(1.0 / 255.0);
    auto convert = [&](__m128i channels, float* out)
    {
        const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(channels), unit));
        // A register holds two doubles, so the shuffle brings blue and alpha down to the low half
        // for a second conversion.
        const __m128 high =
            _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(channels, _MM_SHUFFLE(1, 0, 3, 2))), unit));
        _mm_storeu_ps(out, _mm_movelh_ps(low, high));
    };
    for (; n + 4 <= count; n += 4)
    {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n * 4));
        // Interleaving with zero widens the bytes as unsigned, so 0xff becomes 255 and not -1.
        const __m128i low = _mm_unpacklo_epi8(in, zero), high = _mm_unpackhi_epi8(in, zero);
        convert(_mm_unpacklo_epi16(low, zero), &colors[n].r);
        convert(_mm_unpackhi_epi16(low, zero), &colors[n + 1].r);
        convert(_mm_unpacklo_epi16(high, zero), &colors[n + 2].r);
        convert(_mm_unpackhi_epi16(high, zero), &colors[n + 3].r);
    }
#endif
    // Takes the last zero to three pixels after the SSE2 blocks, or the whole row without SSE2: of
    // 6 pixels, 4 and 5 land here.
    for (; n < count; ++n)
    {
        const uint8_t* p = bytes + n * 4;
        colors[n] = ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
    }
}

void ColorsToRGBA32Bytes(const ColorRGBAf* colors, uint8_t* bytes, size_t count)
{
    size_t n = 0;
#if defined(__SSE2__)
    for (; n + 4 <= count; n += 4)
    {
        // The lanes hold 0..255, so the saturating packs change nothing.
        const __m128i c0 = QuantizeChannels(_mm_loadu_ps(&colors[n].r));
        const __m128i c1 = QuantizeChannels(_mm_loadu_ps(&colors[n + 1].r));
        const __m128i c2 = QuantizeChannels(_mm_loadu_ps(&colors[n + 2].r));
        const __m128i c3 = QuantizeChannels(_mm_loadu_ps(&colors[n + 3].r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + n * 4),
                         _mm_packus_epi16(_mm_packs_epi32(c0, c1), _mm_packs_epi32(c2, c3)));
    }
#endif
    for (; n < count; ++n)
    {
        const ColorRGBA32 c = colors[n].ToColorRGBA32();
        std::memcpy(bytes + n * 4, &c, 4);
    }
}

ColorRGBAf KelvinToColor(float kelvin)
{
    // The fits below work in thousands of kelvin: 6500 gives 6.5, and 500 is raised to 1. NaN
    // fails both comparisons and ends as 40.
    const float t = kelvin < 1000.0f ? 1.0f : (kelvin < 40000.0f ? kelvin : 40000.0f) / 1000.0f;
    float r, g, b;
    if (t < 6.57f)
    {
        r = 1.0f;
        g = (414.271f * t + -399.809f + 111.543f * t * t) / (164.143f * t + 2779.24f + 84.7356f * t * t);
    }
    else
    {
        r = (0.216422f * t + 1.35651f + 0.000633715f * t * t) / (0.918711f * t + -3.24223f);
        g = (734.616f * t + 1370.38f + 0.689955f * t * t) / (1699.87f * t + -4625.69f);
    }
    // Exactly 6.57 takes this blue fit with the upper red and green fits. Blue is about 0.998
    // there, so the step to 1 is small.
    if (t <= 6.57f)
        b = (348.963f - 523.53f * t + 183.62f * t * t) / (2848.82f - 214.52f * t + 78.8614f * t * t);
    else
        b = 1.0f;
    // The fits can leave 0..1: red is about 1.004 at 6.57.
    return ColorRGBAf(Clamp01(r), Clamp01(g), Clamp01(b), 1.0f);
}

bool ParseColorString(std::string_view s, ColorRGBA32& out)
{
    // Set before the checks, so each early return of false leaves white behind.
    out = ColorRGBA32(0xff, 0xff, 0xff, 0xff);
    // The empty test guards s[0]; an empty string then matches no name and fails.
    if (s.empty() || s[0] != '#')
    {
        for (const NamedColor& named : kNamedColors)
        {
            if (EqualsIgnoreCase(s, named.name))
            {
                out = named.color;
                return true;
            }
        }
        return false;
    }
    const size_t length = s.size();
    // '#' and eight digits are the longest form, which also bounds the digits buffer.
    if (length > 9)
        return false;
    for (size_t i = 1; i < length; ++i)
        if (HexDigitValue(s[i]) < 0)
            return false;

    char digits[8];
    size_t pairs;
    if (length == 4 || length == 5)
    {
        // Short form: every digit doubled.
        for (size_t i = 1; i < length; ++i)
            digits[(i - 1) * 2] = digits[(i - 1) * 2 + 1] = s[i];
        // "#f80" has length 4 and becomes "ff8800", so three pairs.
        pairs = length - 1;
    }
    else if (length == 7 || length == 9)
    {
        for (size_t i = 1; i < length; ++i)
            digits[i - 1] = s[i];
        // Integer division drops the '#': 7 gives 3 pairs, 9 gives 4.
        pairs = length / 2;
    }
    else
    {
        return false;
    }
    // Alpha stays 0xff when only three pairs were given.
    uint8_t bytes[4] = {0xff, 0xff, 0xff, 0xff};
    for (size_t p = 0; p < pairs; ++p)
        bytes[p] = (uint8_t)(HexDigitValue(digits[p * 2]) * 16 + HexDigitValue(digits[p * 2 + 1]));
    out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

int GetActiveColorSpace()
{
    return g_ActiveColorSpaceSource ? g_ActiveColorSpaceSource() : -1;
}

void SetActiveColorSpaceSource(int (*source)())
{
    // Null uninstalls the source, and GetActiveColorSpace goes back to -1.
    g_ActiveColorSpaceSource = source;
    NoteSeamInstalled("SetActiveColorSpaceSource", source != nullptr);
}

// A stored channel stands for mantissa * 2^(exponent - 24). The largest channel picks the
// exponent, so smaller channels lose low bits.
uint32_t PackRGB9E5(float r, float g, float b)
{
    constexpr int kBias = 15;
    constexpr int kMantissaBits = 9;
    // At most (511 / 512) * 2^16; NaN fails the comparison and is 0.
    const auto clampChannel = [](float v) { return v > 0.0f ? (v < 65408.0f ? v : 65408.0f) : 0.0f; };
    // 65408 is 511 * 128, the top mantissa at exponent 31, so the shared exponent stays within its
    // five bits.
    const float rc = clampChannel(r), gc = clampChannel(g), bc = clampChannel(b);
    const float largest = std::max(rc, std::max(gc, bc));
    // The floor of -16 gives a shared exponent of 0 for black and very small colours.
    int exponent = -kBias - 1;
    if (largest > 0.0f)
    {
        int e = 0;
        std::frexp(largest, &e);
        // frexp returns a fraction in [0.5, 1), so e - 1 is the floor of log2: 1.0 gives e = 1,
        // exponent 0, shared 16, scale 1/256 and mantissa 256.
        exponent = std::max(exponent, e - 1);
    }
    int shared = exponent + 1 + kBias;
    double scale = std::ldexp(1.0, shared - kBias - kMantissaBits);
    // Rounding can reach 512, which needs a tenth bit and would spill into the next channel. 1.999
    // at scale 1/256 rounds to 512; doubling the scale gives 256 with shared 17.
    if (static_cast<int>(std::floor(largest / scale + 0.5)) == (1 << kMantissaBits))
    {
        scale *= 2.0;
        ++shared;
    }
    const auto mantissa = [scale](float v) { return static_cast<uint32_t>(std::floor(v / scale + 0.5)); };
    return mantissa(rc) | (mantissa(gc) << 9) | (mantissa(bc) << 18) | (static_cast<uint32_t>(shared) << 27);
}
