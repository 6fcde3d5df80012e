// The high-quality resampling step: stb_image_resize for 8-bit images and float growth, and a small
// separable resampler of our own for float images that shrink, whose kernel the library's filter
// table cannot take.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// These macros must stand before the include of the library, which falls back to its own allocator
// and assert otherwise. Its scratch memory then comes from the kMemTempAlloc label, and allocation
// and release have to name the same label.
#define STBIR_MALLOC(size, context) ((void)(context), TARVO_MALLOC_ALIGNED(kMemTempAlloc, (size), 16))
#define STBIR_FREE(block, context) ((void)(context), TARVO_FREE(kMemTempAlloc, (block)))
#define STBIR_ASSERT(condition) ((void)0)
// The one copy of the library's implementation in the engine (tests and benchmarks call it too).
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
// alphaChannel is an index within the pixel, or STBIR_ALPHA_CHANNEL_NONE. Both resamplers filter
// alpha like any other channel, so the index only describes the layout to the library.
struct ResampleChannels
{
    int channels;
    int alphaChannel;
    bool isFloat;
};

// This is also the list of formats ResampleImage accepts: false here makes it refuse the image.
// RGB and BGR orders share an entry because channels never mix.
bool ChannelsOf(int format, ResampleChannels& out)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        out = {1, 0, false};
        return true;
    case kTexFormatRGB24:
    case kTexFormatBGR24:
        out = {3, STBIR_ALPHA_CHANNEL_NONE, false};
        return true;
    case kTexFormatRGBA32:
    case kTexFormatBGRA32:
        out = {4, 3, false};
        return true;
    case kTexFormatARGB32:
        out = {4, 0, false};
        return true;
    case kTexFormatRGBFloat:
        out = {3, STBIR_ALPHA_CHANNEL_NONE, true};
        return true;
    case kTexFormatARGBFloat:
        out = {4, 0, true};
        return true;
    case kTexFormatRGBAFloat:
        out = {4, 3, true};
        return true;
    default:
        return false;
    }
}

bool FloatAligned(const ImageReference& image)
{
    // The stride matters as much as the address: with rows of 14 bytes an aligned first row is
    // followed by one at offset 14, which is not a multiple of 4.
    return reinterpret_cast<uintptr_t>(image.GetImageData()) % alignof(float) == 0 &&
           image.GetRowBytes() % alignof(float) == 0;
}

void CopyImageRows(const ImageReference& destination, const ImageReference& source)
{
    // Only the pixels are copied, row by row, because the two strides may differ; padding in the
    // destination stays as it was. Both images must have the same size and format.
    const size_t bytes = static_cast<size_t>(source.GetWidth()) * GetBytesPerPixel(source.GetFormat());
    for (int y = 0; y < source.GetHeight(); ++y)
        memcpy(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
}

// Mitchell-Netravali, B = C = 1/3.
double Mitchell(double t)
{
    // The two pieces meet at 1/18 for t = 1 and the second ends at 0 for t = 2. Between them the
    // curve dips to about -0.036 near t = 1.43, which is the lobe NonNegativeMitchell lifts away.
    t = std::fabs(t);
    if (t < 1.0)
        return (21.0 * t * t * t - 36.0 * t * t + 16.0) / 18.0;
    if (t < 2.0)
        return (-7.0 * t * t * t + 36.0 * t * t - 60.0 * t + 32.0) / 18.0;
    return 0.0;
}
// Lifted by 2/27 inside the support and rescaled, so that no weight is negative.
double NonNegativeMitchell(double t)
{
    // The lift adds 4 x 2/27 = 8/27 to an area of 1, so 27/35 brings the area back to 1. The peak
    // becomes 26/35 and the value at the rim 2/35, after which it drops straight to 0.
    return std::fabs(t) < 2.0 ? (Mitchell(t) + 2.0 / 27.0) * 27.0 / 35.0 : 0.0;
}
double CubicBSpline(double t)
{
    // At whole offsets the weights are 1/6, 2/3 and 1/6. An axis that keeps its size therefore
    // still gets slightly smoothed rather than copied.
    t = std::fabs(t);
    if (t < 1.0)
        return (4.0 + t * t * (3.0 * t - 6.0)) / 6.0;
    if (t < 2.0)
        return (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0;
    return 0.0;
}

// Per output pixel: the first source index and normalised weights over clamped source pixels.
struct Contributions
{
    // May be negative, and first + count may pass the last pixel; whoever reads the source clamps
    // each index.
    std::vector<int> first;
    std::vector<int> count;
    // Output pixel i owns the entries from i * width on, of which the first count[i] are used.
    std::vector<float> weights;
    int width = 0;
};

Contributions AxisContributions(int source, int destination)
{
    Contributions result;
    const double scale = static_cast<double>(destination) / source;
    const bool shrinking = destination < source;
    // When shrinking, the kernel is stretched over the source so that every source pixel
    // contributes. Going from 8 to 4 pixels gives scale 0.5 and a support of 4 source pixels to
    // each side.
    const double support = shrinking ? 2.0 / scale : 2.0;
    // A span from floor(centre - support) to ceil(centre + support) holds at most ceil(2 *
    // support) + 2 pixels, so the bound on n in the loop below cuts off no weight.
    result.width = static_cast<int>(std::ceil(support * 2.0)) + 2;
    result.first.resize(destination);
    result.count.resize(destination);
    result.weights.assign(static_cast<size_t>(destination) * result.width, 0.0f);
    std::vector<double> raw(result.width);
    for (int i = 0; i < destination; ++i)
    {
        // Pixel centres lie at half positions. For 8 to 4, output 0 is centred at 1.0 and its
        // indices run from -3 to 5.
        const double centre = (i + 0.5) / scale;
        const int first = static_cast<int>(std::floor(centre - support));
        int n = 0;
        double total = 0.0;
        for (int j = first; j <= static_cast<int>(std::ceil(centre + support)) && n < result.width; ++j, ++n)
        {
            // Scaling the distance brings a stretched support back to the kernel's own range of -2
            // to 2; source pixel 0 in that example gets t = -0.25.
            const double t = (j + 0.5 - centre) * (shrinking ? scale : 1.0);
            raw[n] = shrinking ? NonNegativeMitchell(t) : CubicBSpline(t);
            total += raw[n];
        }
        result.first[i] = first;
        result.count[i] = n;
        // Dividing by the total makes the weights sum to 1 up to rounding, so a flat area keeps
        // its value.
        for (int k = 0; k < n; ++k)
            result.weights[static_cast<size_t>(i) * result.width + k] =
                static_cast<float>(total > 0.0 ? raw[k] / total : 0.0);
    }
    return result;
}

// Float images with at least one shrinking axis; edges clamped, channels filtered independently.
void ResampleFloat(const ImageReference& source, const ImageReference& destination, int channels)
{
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = destination.GetWidth(), dh = destination.GetHeight();
    // Each axis picks its own kernel, so an image that shrinks in one direction and grows in the
    // other uses both.
    const Contributions horizontal = AxisContributions(sw, dw);
    const Contributions vertical = AxisContributions(sh, dh);
    // Horizontal pass into dw x sh floats, then the vertical pass into the destination.
    // Rows are copied in and out: references need not be aligned for floats.
    std::vector<float> middle(static_cast<size_t>(dw) * sh * channels);
    // Serves as the input row of the first pass and the output row of the second, hence the larger
    // of the two widths.
    std::vector<float> row(static_cast<size_t>(std::max(sw, dw)) * channels);
    for (int y = 0; y < sh; ++y)
    {
        memcpy(row.data(), source.GetRowPtr(y), static_cast<size_t>(sw) * channels * sizeof(float));
        float* out = middle.data() + static_cast<size_t>(y) * dw * channels;
        for (int x = 0; x < dw; ++x)
        {
            const float* w = horizontal.weights.data() + static_cast<size_t>(x) * horizontal.width;
            for (int c = 0; c < channels; ++c)
            {
                float sum = 0.0f;
                for (int k = 0; k < horizontal.count[x]; ++k)
                {
                    // Indices outside the row repeat the edge pixel: -3 to -1 all read pixel 0,
                    // and their weights add up there.
                    const int j = std::min(std::max(horizontal.first[x] + k, 0), sw - 1);
                    sum += w[k] * row[j * channels + c];
                }
                out[x * channels + c] = sum;
            }
        }
    }
    for (int y = 0; y < dh; ++y)
    {
        const float* w = vertical.weights.data() + static_cast<size_t>(y) * vertical.width;
        // The weights depend on the row alone, so the channels need no loop of their own here.
        for (int x = 0; x < dw * channels; ++x)
        {
            float sum = 0.0f;
            for (int k = 0; k < vertical.count[y]; ++k)
            {
                const int j = std::min(std::max(vertical.first[y] + k, 0), sh - 1);
                sum += w[k] * middle[static_cast<size_t>(j) * dw * channels + x];
            }
            row[x] = sum;
        }
        memcpy(destination.GetRowPtr(y), row.data(), static_cast<size_t>(dw) * channels * sizeof(float));
    }
}
} // namespace

bool ResampleImage(const ImageReference& source, const ImageReference& destination)
{
    ResampleChannels layout;
    if (source.GetImageData() == nullptr || destination.GetImageData() == nullptr ||
        source.GetFormat() != destination.GetFormat() || !ChannelsOf(source.GetFormat(), layout))
        return false;
    if (layout.isFloat && (!FloatAligned(source) || !FloatAligned(destination)))
    {
        // The library reads and writes floats in place: unaligned images go through aligned copies.
        ImageBuffer from(source.GetWidth(), source.GetHeight(), source.GetFormat());
        ImageBuffer into(destination.GetWidth(), destination.GetHeight(), destination.GetFormat());
        CopyImageRows(from, source);
        // The copies must come out aligned for floats, or this call would take the same branch
        // again without end. On failure the destination has not been touched.
        if (!ResampleImage(from, into))
            return false;
        CopyImageRows(destination, into);
        return true;
    }
    const bool shrinkX = destination.GetWidth() < source.GetWidth();
    const bool shrinkY = destination.GetHeight() < source.GetHeight();
    // One shrinking axis is enough to send the whole image to ResampleFloat, even if the other
    // grows.
    if (layout.isFloat && (shrinkX || shrinkY))
    {
        ResampleFloat(source, destination, layout.channels);
        return true;
    }
    // The premultiplied flag stops the library from weighting colour by alpha, which matches
    // ResampleFloat. An unchanged axis counts as growing and takes the B-spline.
    return stbir_resize(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(),
                        destination.GetImageData(), destination.GetWidth(), destination.GetHeight(),
                        destination.GetRowBytes(), layout.isFloat ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8,
                        layout.channels, layout.alphaChannel, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
                        STBIR_EDGE_CLAMP, shrinkX ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE,
                        shrinkY ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE, STBIR_COLORSPACE_LINEAR,
                        nullptr) != 0;
}
