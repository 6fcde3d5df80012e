#pragma once
// Rows of colours to and from the 8-bit RGBA byte layout (red first), without a division or a call
// per pixel, with exactly the per-colour values: each byte divided by 255 on the way in,
// ColorRGBAf::ToColorRGBA32 on the way out. Block pixel reads and writes of textures go through them.
#include <cstddef>
#include <cstdint>

struct ColorRGBAf;

void RGBA32BytesToColors(const uint8_t* bytes, ColorRGBAf* colors, size_t count);
void ColorsToRGBA32Bytes(const ColorRGBAf* colors, uint8_t* bytes, size_t count);
