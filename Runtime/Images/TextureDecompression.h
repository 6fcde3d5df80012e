#pragma once
// Software decoding of block-compressed texture formats into 8-bit RGBA, for devices that cannot
// sample a format and for CPU work on compressed images (resampling, padding, pixel reads).
#include <cstdint>

// The console line that announces a software decode of the format (with its trailing newline).
const char* GetDecompressionWarning(int format);
void PrintDecompressionWarning(int format);

// Decodes one level of width x height pixels into rows of destinationWidth x 4 bytes (R, G, B, A),
// writing only the pixels inside min(width, destinationWidth) x min(height, destinationHeight).
// source holds GetImageSize(width, height, format) bytes. Decodes DXT1/3/5, PVRTC 2 and 4 bits per
// pixel, ETC1, ETC2 RGB/RGBA1/RGBA8 and ASTC LDR; any other format answers false and writes nothing.
// targetFormat is not consulted: every decoder writes 8-bit RGBA.
bool DecompressImage(int format, int targetFormat, int width, int height, const uint8_t* source, int destinationWidth,
                     int destinationHeight, uint8_t* destination);

// Block edge of the ASTC codes 48-59 (4, 5, 6, 8, 10, 12 twice), 0 for other codes.
int GetASTCBlockEdge(int format);
