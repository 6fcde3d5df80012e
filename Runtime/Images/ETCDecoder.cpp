// ETC1 and ETC2 colour blocks (individual, differential, T, H and planar modes, punch-through
// alpha) and EAC alpha blocks, as the published ETC2/EAC formats define them. Blocks are big-endian
// 64-bit values; pixel indices run down the columns.
#include "Runtime/Images/BlockDecoders.h"

#include <cstring>

namespace
{
// Each row is ordered by pixel index: small plus, large plus, small minus, large minus. The
// index's high bit is thus the sign and its low bit the size.
const int kETCModifiers[8][4] = {{2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
                                 {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}};
const int kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

// The copy allows any alignment, and the swap turns the big-endian bytes into a value on a
// little-endian host. Bit 63 is then the top bit of the first byte.
uint64_t LoadBigEndian64(const uint8_t* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// The shift names the lowest bit of the field, so Field(block, 56, 8) is the block's first byte.
int Field(uint64_t block, int shift, int bits)
{
    return static_cast<int>((block >> shift) & ((1u << bits) - 1));
}

uint8_t ClampByte(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Repeating the bits maps the largest value to 255 and keeps 0 at 0: 9 becomes 153 and 15 becomes
// 255. The wider variants below do the same with fewer repeated bits.
int Extend4(int v)
{
    return (v << 4) | v;
}
int Extend5(int v)
{
    return (v << 3) | (v >> 2);
}
int Extend6(int v)
{
    return (v << 2) | (v >> 4);
}
int Extend7(int v)
{
    return (v << 1) | (v >> 6);
}

struct RGB
{
    int r, g, b;
};

// Pixel (x, y) of a 4 x 4 block lives at out[y * 4 + x]; index i = x * 4 + y in the block's order.

int PixelIndex(uint64_t block, int i)
{
    // The two bits of an index lie 16 apart: pixel 5 takes its high bit from bit 21 and its low
    // bit from bit 5.
    return static_cast<int>(((block >> (16 + i)) & 1) << 1 | ((block >> i) & 1));
}

// A colour as the four bytes R, G, B, A of one pixel word, channels clamped.
uint32_t PackColour(int r, int g, int b, int a)
{
    // Alpha is not clamped, so callers have to pass 0..255. Red lands in the first byte in memory
    // on a little-endian host.
    return ClampByte(r) | (ClampByte(g) << 8) | (ClampByte(b) << 16) | (static_cast<uint32_t>(a) << 24);
}

// Each pixel takes one of four colours by its 2-bit index; sub-block chooses the palette.
void WritePalettePixels(uint64_t block, const uint32_t palettes[2][4], bool flip, BlockPixels out)
{
    for (int i = 0; i < 16; ++i)
    {
        // Index 6 is x = 1, y = 2. With flip the halves lie one above the other and it belongs to
        // the second; without flip they lie side by side and it belongs to the first.
        const int x = i >> 2, y = i & 3;
        const int sub = flip ? (y >= 2) : (x >= 2);
        memcpy(out[y * 4 + x], &palettes[sub][PixelIndex(block, i)], 4);
    }
}

// T and H blocks have no halves, so both palettes are equal and the flip argument makes no
// difference. In a block that is not opaque, index 2 becomes a zero word, black with alpha 0.
void DecodePaintColours(uint64_t block, const RGB paint[4], bool opaque, BlockPixels out)
{
    uint32_t palettes[2][4];
    for (int index = 0; index < 4; ++index)
        palettes[0][index] = palettes[1][index] =
            !opaque && index == 2 ? 0u : PackColour(paint[index].r, paint[index].g, paint[index].b, 255);
    WritePalettePixels(block, palettes, false, out);
}

void DecodeTMode(uint64_t block, bool opaque, BlockPixels out)
{
    // Red comes in two pieces because the bits around them are what pushes the differential red
    // out of range and so selects this mode.
    const RGB c1 = {Extend4(Field(block, 59, 2) << 2 | Field(block, 56, 2)), Extend4(Field(block, 52, 4)),
                    Extend4(Field(block, 48, 4))};
    const RGB c2 = {Extend4(Field(block, 44, 4)), Extend4(Field(block, 40, 4)), Extend4(Field(block, 36, 4))};
    // The distance index skips bit 33, which is the differential or opaque flag.
    const int d = kETCDistances[Field(block, 34, 2) << 1 | Field(block, 32, 1)];
    const RGB paint[4] = {c1, {c2.r + d, c2.g + d, c2.b + d}, c2, {c2.r - d, c2.g - d, c2.b - d}};
    DecodePaintColours(block, paint, opaque, out);
}

void DecodeHMode(uint64_t block, bool opaque, BlockPixels out)
{
    const int r1 = Field(block, 59, 4), g1 = Field(block, 56, 3) << 1 | Field(block, 52, 1);
    const int b1 = Field(block, 51, 1) << 3 | Field(block, 47, 3);
    const int r2 = Field(block, 43, 4), g2 = Field(block, 39, 4), b2 = Field(block, 35, 4);
    // The lowest bit of the distance index is not stored but follows from the order of the two
    // colours. With bits 34 and 32 both 0, a first colour that is not smaller gives index 1,
    // distance 6.
    const int order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
    const int d = kETCDistances[Field(block, 34, 1) << 2 | Field(block, 32, 1) << 1 | order];
    const RGB c1 = {Extend4(r1), Extend4(g1), Extend4(b1)}, c2 = {Extend4(r2), Extend4(g2), Extend4(b2)};
    const RGB paint[4] = {{c1.r + d, c1.g + d, c1.b + d},
                          {c1.r - d, c1.g - d, c1.b - d},
                          {c2.r + d, c2.g + d, c2.b + d},
                          {c2.r - d, c2.g - d, c2.b - d}};
    DecodePaintColours(block, paint, opaque, out);
}

// Blends from the colour o at the corner towards h at x = 4 and v at y = 4, with + 2 for rounding.
// It takes no opaque flag, so its pixels have alpha 255.
void DecodePlanarMode(uint64_t block, BlockPixels out)
{
    const RGB o = {Extend6(Field(block, 57, 6)), Extend7(Field(block, 56, 1) << 6 | Field(block, 49, 6)),
                   Extend6(Field(block, 48, 1) << 5 | Field(block, 43, 2) << 3 | Field(block, 39, 3))};
    const RGB h = {Extend6(Field(block, 34, 5) << 1 | Field(block, 32, 1)), Extend7(Field(block, 25, 7)),
                   Extend6(Field(block, 19, 6))};
    const RGB v = {Extend6(Field(block, 13, 6)), Extend7(Field(block, 6, 7)), Extend6(Field(block, 0, 6))};
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = out[y * 4 + x];
            // With red o = 0, h = 255, v = 0 the pixel at x = 3, y = 0 gets (765 + 2) >> 2 = 191.
            // The clamp matters in the far corner: if v is 255 too, x = y = 3 would give 383.
            p[0] = ClampByte((x * (h.r - o.r) + y * (v.r - o.r) + 4 * o.r + 2) >> 2);
            p[1] = ClampByte((x * (h.g - o.g) + y * (v.g - o.g) + 4 * o.g + 2) >> 2);
            p[2] = ClampByte((x * (h.b - o.b) + y * (v.b - o.b) + 4 * o.b + 2) >> 2);
            p[3] = 255;
        }
    }
}

// Reads three bits as a two's complement number from -4 to 3, so 5 means -3.
int Signed3(int v)
{
    return v >= 4 ? v - 8 : v;
}

void DecodeETCColourBlock(uint64_t block, bool punchThrough, BlockPixels out)
{
    const bool differential = (block >> 33) & 1;
    const bool flip = (block >> 32) & 1;
    // With punch-through alpha the differential bit is the opaque flag and every block is differential.
    const bool opaque = !punchThrough || differential;
    RGB base[2];
    if (!punchThrough && !differential)
    {
        base[0] = {Extend4(Field(block, 60, 4)), Extend4(Field(block, 52, 4)), Extend4(Field(block, 44, 4))};
        base[1] = {Extend4(Field(block, 56, 4)), Extend4(Field(block, 48, 4)), Extend4(Field(block, 40, 4))};
    }
    else
    {
        const int r = Field(block, 59, 5), g = Field(block, 51, 5), b = Field(block, 43, 5);
        const int r2 = r + Signed3(Field(block, 56, 3)), g2 = g + Signed3(Field(block, 48, 3)),
                  b2 = b + Signed3(Field(block, 40, 3));
        // A sum outside 0..31 is no colour but a mode switch: red 30 with a delta of 3 gives 33,
        // hence T mode. Red is tested before green and green before blue, and the first overflow
        // decides.
        if (r2 < 0 || r2 > 31)
            return DecodeTMode(block, opaque, out);
        if (g2 < 0 || g2 > 31)
            return DecodeHMode(block, opaque, out);
        if (b2 < 0 || b2 > 31)
            return DecodePlanarMode(block, out);
        base[0] = {Extend5(r), Extend5(g), Extend5(b)};
        base[1] = {Extend5(r2), Extend5(g2), Extend5(b2)};
    }
    const int tables[2] = {Field(block, 37, 3), Field(block, 34, 3)};
    uint32_t palettes[2][4];
    for (int sub = 0; sub < 2; ++sub)
    {
        for (int index = 0; index < 4; ++index)
        {
            // Without the opaque flag index 2 is transparent black and the small modifiers are zero.
            const int modifier = !opaque && index == 0 ? 0 : kETCModifiers[tables[sub]][index];
            // The sum can leave the byte range, and PackColour clamps it: a base of 8 with
            // modifier -17 becomes 0.
            palettes[sub][index] = !opaque && index == 2 ? 0u
                                                         : PackColour(base[sub].r + modifier, base[sub].g + modifier,
                                                                      base[sub].b + modifier, 255);
        }
    }
    WritePalettePixels(block, palettes, flip, out);
}

// Touches only the alpha channel. Pixel 0 has its index in bits 45..47 and pixel 15 in bits 0..2,
// running down the columns. Base 128, multiplier 2, table 0 and index 7 give 128 + 14 * 2 = 156; a
// multiplier of 0 makes the whole block equal to the base.
void DecodeEACAlphaBlock(uint64_t block, BlockPixels out)
{
    const int base = Field(block, 56, 8), multiplier = Field(block, 52, 4);
    const int* table = kEACModifiers[Field(block, 48, 4)];
    for (int i = 0; i < 16; ++i)
        out[(i & 3) * 4 + (i >> 2)][3] = ClampByte(base + table[Field(block, 45 - 3 * i, 3)] * multiplier);
}
} // namespace

void DecodeETC2Image(const uint8_t* source, int width, int height, bool punchThrough, bool eacAlpha,
                     const DecodeTarget& target)
{
    DecodeBlocksOf4x4(source, width, height, eacAlpha ? 16 : 8, target,
                      [&](const uint8_t* block, BlockPixels pixels)
                      {
                          // With EAC the alpha block comes first in the data, yet colour is
                          // decoded first, since it writes all four channels and would overwrite
                          // the alpha.
                          DecodeETCColourBlock(LoadBigEndian64(eacAlpha ? block + 8 : block), punchThrough, pixels);
                          if (eacAlpha)
                              DecodeEACAlphaBlock(LoadBigEndian64(block), pixels);
                      });
}
