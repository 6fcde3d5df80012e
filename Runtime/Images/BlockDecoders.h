#pragma once
// The block decoders behind DecompressImage. Each writes the pixels of a width x height image that
// lie inside clipWidth x clipHeight into rows of pitch bytes, 4 bytes per pixel (R, G, B, A).
#include <cstddef>
#include <cstdint>
#include <cstring>

struct DecodeTarget
{
    uint8_t* pixels;
    size_t pitch;
    int clipWidth;
    int clipHeight;
};

// Pixels of one 4 x 4 block, row by row, R, G, B, A.
typedef uint8_t BlockPixels[16][4];

// Walks the 4 x 4 blocks of an image (rows of ceil(width / 4) blocks, top to bottom) and copies the
// part of each decoded block that lies inside the clip; blocks wholly outside are not decoded.
template <typename DecodeBlock>
void DecodeBlocksOf4x4(const uint8_t* source, int width, int height, size_t blockBytes, const DecodeTarget& target,
                       DecodeBlock decode)
{
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    for (int by = 0; by < blocksY; ++by)
    {
        const int rows = target.clipHeight - by * 4 < 4 ? target.clipHeight - by * 4 : 4;
        for (int bx = 0; bx < blocksX; ++bx, source += blockBytes)
        {
            const int columns = target.clipWidth - bx * 4 < 4 ? target.clipWidth - bx * 4 : 4;
            if (rows <= 0 || columns <= 0)
                continue;
            BlockPixels pixels;
            decode(source, pixels);
            for (int y = 0; y < rows; ++y)
                memcpy(target.pixels + (by * 4 + y) * target.pitch + static_cast<size_t>(bx) * 16, pixels[y * 4],
                       static_cast<size_t>(columns) * 4);
        }
    }
}

// ETC1/ETC2 RGB (punchThrough false, alpha 255), RGB with punch-through alpha, and RGBA8 (EAC alpha).
void DecodeETC2Image(const uint8_t* source, int width, int height, bool punchThrough, bool eacAlpha,
                     const DecodeTarget& target);
// PVRTC version 1, 2 or 4 bits per pixel.
void DecodePVRTCImage(const uint8_t* source, int width, int height, bool twoBitsPerPixel, const DecodeTarget& target);
// BC1 (DXT1, with its three-colour mode), BC2 (DXT3) and BC3 (DXT5).
void DecodeDXTImage(const uint8_t* source, int width, int height, int format, const DecodeTarget& target);
// ASTC LDR of square footprint blockEdge through the codec kit.
void DecodeASTCImage(const uint8_t* source, int width, int height, int blockEdge, const DecodeTarget& target);
