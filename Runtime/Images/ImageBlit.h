#pragma once
// Copying, converting and scaling between CPU images. One entry, BlitImage, chooses row routines
// once per call: a copy, a converter pair (through an ARGB32 or RGBAFloat row), a point or bilinear
// scaler in 16.16 fixed point, or the high-quality resampler. Reentrant; any thread may blit.
#include <cstdint>

class ImageReference;
struct ColorRGBA32;

enum BlitMode
{
    kBlitCopy = 0,
    kBlitPoint = 1,
    kBlitBilinear = 2,
    kBlitHighQuality = 3,
};

// Nothing happens unless both images have width, height and data. Mode 0 transfers only the
// overlapping min(widths) x min(heights) region from the first row and column of both images.
void BlitImage(const ImageReference& destination, const ImageReference& source, int mode);
// Places source pixel (0, 0) at (x, y) of the destination, clipped, without scaling.
void BlitImage(const ImageReference& destination, int x, int y, const ImageReference& source);

enum ClearImageFlags
{
    kClearImageColor = 1,
    kClearImageAlpha = 2,
};
// Writes the top bits of each colour byte into the fields the flags select; other fields keep
// their bits. Float and half images are refused with an error.
void ClearImage(const ImageReference& image, const ColorRGBA32& color, int clearFlags);

// The resampling step of mode 3: Mitchell filtering along axes that shrink (a non-negative variant
// for float images), the cubic B-spline along axes that grow; edges clamped, no premultiply.
// Only 1-, 3- and 4-channel 8-bit and float layouts are taken; others write nothing.
bool ResampleImage(const ImageReference& source, const ImageReference& destination);

// One row of count pixels from one format to another through the blitter's converters; false (and
// nothing written) when no conversion path exists. Covers the internal codes L8 and ARGB1555.
bool ConvertPixelRow(int sourceFormat, const void* source, int destinationFormat, void* destination, int count);
