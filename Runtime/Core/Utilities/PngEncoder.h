#pragma once
// PNG encoding of 8-bit RGB or RGBA pixels through libpng, into memory. Used for screenshots and
// by the frame sinks of the device back ends.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

enum PngPixelFormat : uint32_t
{
    kPngRGB24 = 3, // bytes per pixel
    kPngRGBA32 = 4,
};

// How rows are filtered before compression: libpng's per-row choice makes smaller files; none costs
// only the compression and is read back without reversing a filter (frames written every frame).
enum PngRowFilters : uint8_t
{
    kPngFiltersAdaptive,
    kPngFiltersNone,
};

// Rows are `rowBytes` apart, the top row first (with bottomRowFirst the first row in memory is the
// image's bottom one, as textures store them). Compression level 1. False (nothing in `out`) for an
// empty image, rows shorter than the width, an image libpng refuses or a failed encode.
bool EncodePNGToMemory(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes, PngPixelFormat format,
                       dynamic_array<uint8_t>& out, bool bottomRowFirst = false,
                       PngRowFilters filters = kPngFiltersAdaptive);
// Converts RGBA rows to tightly packed RGB (alpha dropped).
void ConvertRGBA32ToRGB24(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t rowBytes, uint8_t* rgb);
