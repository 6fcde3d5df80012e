#pragma once
// The block decoders behind DecompressImage. Each writes the pixels of a width x height image that
// lie inside clipWidth x clipHeight into rows of pitch bytes, 4 bytes per pixel (R, G, B, A).
#include <cstddef>
#include <cstdint>

struct DecodeTarget
{
    uint8_t* pixels;
    size_t pitch;
    int clipWidth;
    int clipHeight;
};

// ETC1/ETC2 RGB (punchThrough false, alpha 255), RGB with punch-through alpha, and RGBA8 (EAC alpha).
void DecodeETC2Image(const uint8_t* source, int width, int height, bool punchThrough, bool eacAlpha,
                     const DecodeTarget& target);
// PVRTC version 1, 2 or 4 bits per pixel.
void DecodePVRTCImage(const uint8_t* source, int width, int height, bool twoBitsPerPixel, const DecodeTarget& target);
// BC1 (DXT1, with its three-colour mode), BC2 (DXT3) and BC3 (DXT5).
void DecodeDXTImage(const uint8_t* source, int width, int height, int format, const DecodeTarget& target);
// ASTC LDR of square footprint blockEdge through the codec kit.
void DecodeASTCImage(const uint8_t* source, int width, int height, int blockEdge, const DecodeTarget& target);
