// BC1-BC3 (DXT1, DXT3, DXT5) blocks: two RGB565 end colours with 2-bit indices; explicit 4-bit
// alpha (DXT3) or two interpolated alpha end values with 3-bit indices (DXT5). Little-endian.
#include "Runtime/Images/BlockDecoders.h"
#include "Runtime/Images/TextureFormat.h"

#include <cstring>

namespace
{
uint32_t LoadLittle16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}

// Repeats the top bits in the low ones so the full range is reached: red 31 becomes 248 | 7 = 255,
// and 16 becomes 128 | 4 = 132.
void Expand565(uint32_t c, int out[3])
{
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = (r << 3) | (r >> 2);
    out[1] = (g << 2) | (g >> 4);
    out[2] = (b << 3) | (b >> 2);
}

// The three-colour mode (black as the fourth colour) exists only for DXT1, which is an RGB format
// here: that black stays opaque.
void DecodeDXTColourBlock(const uint8_t* block, bool allowThreeColour, BlockPixels out)
{
    const uint32_t c0 = LoadLittle16(block), c1 = LoadLittle16(block + 2);
    int palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = palette[2][3] = palette[3][3] = 255;
    // In DXT1 the order of the two end colours selects the mode, and equal colours give the
    // three-colour one.
    const bool fourColour = c0 > c1 || !allowThreeColour;
    for (int k = 0; k < 3; ++k)
    {
        if (fourColour)
        {
            // End values 255 and 0 give 170 and 85 in between.
            palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
            palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
        }
        else
        {
            palette[2][k] = (palette[0][k] + palette[1][k]) / 2;
            palette[3][k] = 0;
        }
    }
    uint32_t indices;
    memcpy(&indices, block + 4, 4);
    for (int i = 0; i < 16; ++i, indices >>= 2)
        for (int k = 0; k < 4; ++k)
            out[i][k] = static_cast<uint8_t>(palette[indices & 3][k]);
}

// Each byte holds two pixels, low half first. Multiplying by 17 spreads 0..15 over 0..255, so 8
// becomes 136.
void DecodeExplicitAlpha(const uint8_t* block, BlockPixels out)
{
    for (int i = 0; i < 16; ++i)
        out[i][3] = static_cast<uint8_t>(((block[i / 2] >> ((i & 1) * 4)) & 15) * 17);
}

void DecodeInterpolatedAlpha(const uint8_t* block, BlockPixels out)
{
    const int a0 = block[0], a1 = block[1];
    int palette[8] = {a0, a1};
    // With a0 = 70 and a1 = 0 the six steps are 60, 50, 40, 30, 20, 10. When a0 is not greater,
    // only four steps are filled, and entries 6 and 7 become 0 and 255 below.
    for (int i = 1; i < 7; ++i)
    {
        if (a0 > a1)
            palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        else if (i < 5)
            palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    }
    if (a0 <= a1)
        palette[6] = 0, palette[7] = 255;
    // Six bytes hold sixteen 3-bit indices. Loading from the last byte down leaves block[2]
    // lowest, so pixel 0 is in the low three bits.
    uint64_t indices = 0;
    for (int i = 5; i >= 0; --i)
        indices = (indices << 8) | block[2 + i];
    for (int i = 0; i < 16; ++i, indices >>= 3)
        out[i][3] = static_cast<uint8_t>(palette[indices & 7]);
}
} // namespace

void DecodeDXTImage(const uint8_t* source, int width, int height, int format, const DecodeTarget& target)
{
    DecodeBlocksOf4x4(source, width, height, format == kTexFormatDXT1 ? 8 : 16, target,
                      [format](const uint8_t* block, BlockPixels pixels)
                      {
                          if (format == kTexFormatDXT1)
                              return DecodeDXTColourBlock(block, true, pixels);
                          // The colour half follows the eight alpha bytes. It must be decoded
                          // first, because it sets every alpha to 255 and the alpha decoders then
                          // overwrite only that channel.
                          DecodeDXTColourBlock(block + 8, false, pixels);
                          if (format == kTexFormatDXT3)
                              DecodeExplicitAlpha(block, pixels);
                          else
                              DecodeInterpolatedAlpha(block, pixels);
                      });
}
