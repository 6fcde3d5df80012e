// PVRTC version 1: every block holds two low-resolution colours (A and B) and per-pixel modulation.
// A pixel's A and B are bilinear between the four nearest block centres (the grid wraps), at 5 bits
// per colour channel and 4 for alpha, then widened to 8 bits and mixed by the modulation weight in
// eighths. Blocks are 8 x 4 (2 bits per pixel) or 4 x 4 pixels, stored in Morton order.
#include "Runtime/Images/BlockDecoders.h"

#include <algorithm>
#include <cstring>

namespace
{
struct PVRTCBlock
{
    uint32_t modulation;
    uint32_t colour;
};

struct PVRTCGrid
{
    const uint8_t* data;
    int blocksX, blocksY;
    int blockWidth; // 8 or 4 pixels; blocks are 4 pixels high
    int mortonBits;
};

int Expand4To5(int v)
{
    return (v << 1) | (v >> 3);
}
int Expand3To5(int v)
{
    return (v << 2) | (v >> 1);
}

// Block (x, y) in Morton order: y bits at even, x bits at odd positions up to the shorter side,
// the longer side's remaining bits above. An index past the data (sides that are not powers of
// two) reads as a zero block.
PVRTCBlock LoadPVRTCBlock(const PVRTCGrid& grid, int x, int y)
{
    x = ((x % grid.blocksX) + grid.blocksX) % grid.blocksX;
    y = ((y % grid.blocksY) + grid.blocksY) % grid.blocksY;
    uint64_t index = 0;
    for (int k = 0; k < grid.mortonBits; ++k)
        index |=
            (static_cast<uint64_t>((y >> k) & 1) << (2 * k)) | (static_cast<uint64_t>((x >> k) & 1) << (2 * k + 1));
    const int rest = grid.blocksX > grid.blocksY ? x >> grid.mortonBits : y >> grid.mortonBits;
    index |= static_cast<uint64_t>(rest) << (2 * grid.mortonBits);
    PVRTCBlock block = {0, 0};
    if (index < static_cast<uint64_t>(grid.blocksX) * static_cast<uint64_t>(grid.blocksY))
    {
        memcpy(&block.modulation, grid.data + index * 8, 4);
        memcpy(&block.colour, grid.data + index * 8 + 4, 4);
    }
    return block;
}

// Colours A and B as r, g, b (5 bits) and alpha (4 bits).
void UnpackColours(uint32_t word, int a[4], int b[4])
{
    const uint32_t high = word >> 16;
    if (high & 0x8000)
        b[0] = (high >> 10) & 31, b[1] = (high >> 5) & 31, b[2] = high & 31, b[3] = 15;
    else
        b[0] = Expand4To5((high >> 8) & 15), b[1] = Expand4To5((high >> 4) & 15), b[2] = Expand4To5(high & 15),
        b[3] = ((high >> 12) & 7) << 1;
    const uint32_t low = word & 0xFFFF;
    if (low & 0x8000)
        a[0] = (low >> 10) & 31, a[1] = (low >> 5) & 31, a[2] = Expand4To5((low >> 1) & 15), a[3] = 15;
    else
        a[0] = Expand4To5((low >> 8) & 15), a[1] = Expand4To5((low >> 4) & 15), a[2] = Expand3To5((low >> 1) & 7),
        a[3] = ((low >> 12) & 7) << 1;
}

// Modulation weight (eighths) of a pixel in global coordinates; punch reports the punch-through
// index of the 4-bit mode (alpha 0).
int StoredWeight(const PVRTCGrid& grid, int x, int y, bool* punch);

int ModulationWeight(const PVRTCGrid& grid, int x, int y, bool* punch)
{
    static const int kWeights[4] = {0, 3, 5, 8};
    const int width = grid.blocksX * grid.blockWidth, height = grid.blocksY * 4;
    x = ((x % width) + width) % width;
    y = ((y % height) + height) % height;
    const PVRTCBlock block = LoadPVRTCBlock(grid, x / grid.blockWidth, y / 4);
    const int lx = x % grid.blockWidth, ly = y % 4;
    *punch = false;
    if (grid.blockWidth == 4)
    {
        const int index = (block.modulation >> (2 * (ly * 4 + lx))) & 3;
        if (block.colour & 1)
        {
            *punch = index == 2;
            static const int kPunchWeights[4] = {0, 4, 4, 8};
            return kPunchWeights[index];
        }
        return kWeights[index];
    }
    if ((block.colour & 1) == 0)
        return ((block.modulation >> (ly * 8 + lx)) & 1) * 8;
    if (((lx ^ ly) & 1) == 0)
        return StoredWeight(grid, x, y, punch);
    // Interpolated pixels: the low bits of the stored values at (0, 0) and (4, 2) select averaging
    // of both neighbour pairs, of the horizontal pair or of the vertical pair.
    const bool horizontal = (block.modulation & 1) == 0 || (block.modulation & (1u << 20)) == 0;
    const bool vertical = (block.modulation & 1) == 0 || (block.modulation & (1u << 20)) != 0;
    bool unused;
    if (horizontal && vertical)
        return (ModulationWeight(grid, x - 1, y, &unused) + ModulationWeight(grid, x + 1, y, &unused) +
                ModulationWeight(grid, x, y - 1, &unused) + ModulationWeight(grid, x, y + 1, &unused) + 2) /
               4;
    if (horizontal)
        return (ModulationWeight(grid, x - 1, y, &unused) + ModulationWeight(grid, x + 1, y, &unused) + 1) / 2;
    return (ModulationWeight(grid, x, y - 1, &unused) + ModulationWeight(grid, x, y + 1, &unused) + 1) / 2;
}

// A stored (checkerboard) value of a 2-bit interpolated block; the mode-flag bits read as copies of
// their neighbours.
int StoredWeight(const PVRTCGrid& grid, int x, int y, bool* punch)
{
    static const int kWeights[4] = {0, 3, 5, 8};
    const PVRTCBlock block = LoadPVRTCBlock(grid, x / 8, y / 4);
    uint32_t bits = block.modulation;
    bits = (bits & ~1u) | ((bits >> 1) & 1);
    bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
    const int lx = x % 8, ly = y % 4;
    *punch = false;
    return kWeights[(bits >> (2 * (ly * 4 + lx / 2))) & 3];
}
} // namespace

void DecodePVRTCImage(const uint8_t* source, int width, int height, bool twoBitsPerPixel, const DecodeTarget& target)
{
    PVRTCGrid grid;
    grid.data = source;
    grid.blockWidth = twoBitsPerPixel ? 8 : 4;
    grid.blocksX = std::max(2, width / grid.blockWidth);
    grid.blocksY = std::max(2, height / 4);
    grid.mortonBits = 0;
    while ((2 << grid.mortonBits) <= std::min(grid.blocksX, grid.blocksY))
        ++grid.mortonBits;
    const int scale = twoBitsPerPixel ? 1 : 2; // interpolation sums brought to 32 x the value
    const int halfWidth = grid.blockWidth / 2;
    for (int y = 0; y < target.clipHeight; ++y)
    {
        const int py = y - 2;
        const int by = py < 0 ? -1 : py / 4, fy = py - by * 4;
        for (int x = 0; x < target.clipWidth; ++x)
        {
            const int px = x - halfWidth;
            const int bx = px < 0 ? -1 : px / grid.blockWidth, fx = px - bx * grid.blockWidth;
            int colours[4][2][4];
            const int corners[4][2] = {{bx, by}, {bx + 1, by}, {bx, by + 1}, {bx + 1, by + 1}};
            for (int k = 0; k < 4; ++k)
                UnpackColours(LoadPVRTCBlock(grid, corners[k][0], corners[k][1]).colour, colours[k][0], colours[k][1]);
            const int w00 = (grid.blockWidth - fx) * (4 - fy), w10 = fx * (4 - fy);
            const int w01 = (grid.blockWidth - fx) * fy, w11 = fx * fy;
            int mixed[2][4];
            for (int c = 0; c < 2; ++c)
            {
                for (int k = 0; k < 4; ++k)
                {
                    const int v = (colours[0][c][k] * w00 + colours[1][c][k] * w10 + colours[2][c][k] * w01 +
                                   colours[3][c][k] * w11) *
                                  scale;
                    mixed[c][k] = k < 3 ? (v >> 2) + (v >> 7) : (v >> 1) + (v >> 5);
                }
            }
            bool punch = false;
            const int weight = ModulationWeight(grid, x, y, &punch);
            uint8_t* out = target.pixels + y * target.pitch + static_cast<size_t>(x) * 4;
            for (int k = 0; k < 4; ++k)
                out[k] = static_cast<uint8_t>((mixed[0][k] * (8 - weight) + mixed[1][k] * weight) / 8);
            if (punch)
                out[3] = 0;
        }
    }
}
