// In this file: word, float and half loads and stores, shared-exponent RGB; the formats each rectangle path reads and
// writes; image references and buffers; block decompression; pixel colours per format; single pixels (nearest,
// bilinear) and rectangles; flips, slice averages, mip maps, block padding, edge extension, normal-map unpacking;
// texture decode values.

#include "Runtime/Images/ImageBuffer.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/ColorRows.h"
#include "Runtime/Core/Math/HalfFloat.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace
{
const char kUnsupportedReadFormat[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                      "RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char kUnsupportedWriteFormat[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// The word is assembled byte by byte, low byte first, so the pointer needs no alignment and the
// result does not depend on the byte order of the machine.
uint16_t LoadWord(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void StoreWord(uint8_t* p, uint32_t w)
{
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
}
// The index counts floats, not bytes. memcpy is used because pixel rows need not be aligned for
// float access.
float LoadFloat(const uint8_t* p, int index)
{
    float f;
    memcpy(&f, p + index * 4, 4);
    return f;
}
void StoreFloat(uint8_t* p, int index, float f)
{
    memcpy(p + index * 4, &f, 4);
}
float LoadHalf(const uint8_t* p, int index)
{
    return HalfToFloat(LoadWord(p + index * 2));
}
void StoreHalf(uint8_t* p, int index, float f)
{
    StoreWord(p + index * 2, FloatToHalfTruncated(f));
}
float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
// Adding a half before the cast rounds to the nearest step: 0.5 with max 31 gives 15.5 + 0.5 = 16.
// The clamp keeps the result at or below max, so callers can shift and OR the fields of a packed
// word without masking.
uint32_t Quantize(float v, uint32_t max)
{
    return static_cast<uint32_t>(Clamp01(v) * static_cast<float>(max) + 0.5f);
}

// Shared-exponent RGB: 9-bit mantissas and a 5-bit exponent (bias 15).
uint32_t EncodeSharedExponentRGB(float r, float g, float b)
{
    const float kMax = 65408.0f; // (511 / 512) * 2^16
    // The comparison is written as v > 0 so that NaN fails it and becomes 0, like negative input.
    // Larger values stop at kMax, which is mantissa 511 at the top exponent: 511 * 2^(31 - 24) =
    // 65408.
    auto clampChannel = [kMax](float v) { return v > 0.0f ? (v < kMax ? v : kMax) : 0.0f; };
    r = clampChannel(r);
    g = clampChannel(g);
    b = clampChannel(b);
    const float largest = std::max(r, std::max(g, b));
    // The largest channel picks the exponent for all three, so that its mantissa uses the full
    // nine bits. For 1.0 the logarithm is 0, the exponent 16, the scale 2^-8 and the mantissa 256.
    // The lower bound of -16 keeps the stored exponent from going negative for tiny values, and
    // black skips the logarithm of zero.
    int exponent = largest > 0.0f ? std::max(-16, static_cast<int>(std::floor(std::log2(largest)))) + 16 : 0;
    float scale = std::ldexp(1.0f, exponent - 24);
    // Rounding can carry the largest mantissa to 512, which does not fit in nine bits. For 0.9999
    // the exponent is 15 and the scale 2^-9, giving 512; one step up, the scale is 2^-8 and the
    // mantissa 256.
    if (static_cast<int>(std::floor(largest / scale + 0.5f)) == 512)
    {
        ++exponent;
        scale *= 2.0f;
    }
    exponent = std::min(exponent, 31);
    auto mantissa = [scale](float v) { return std::min(511u, static_cast<uint32_t>(std::floor(v / scale + 0.5f))); };
    // Red takes the lowest nine bits, then green, then blue, with the exponent in the top five.
    // DecodeSharedExponentRGB relies on the same layout.
    return mantissa(r) | (mantissa(g) << 9) | (mantissa(b) << 18) | (static_cast<uint32_t>(exponent) << 27);
}

ColorRGBAf DecodeSharedExponentRGB(uint32_t w)
{
    // The 24 is the bias of 15 plus the nine mantissa bits, which are read as a whole number with
    // no implied leading one. Exponent 16 with mantissa 256 gives 256 * 2^-8 = 1.0.
    const float scale = std::ldexp(1.0f, static_cast<int>(w >> 27) - 24);
    return ColorRGBAf(static_cast<float>(w & 511) * scale, static_cast<float>((w >> 9) & 511) * scale,
                      static_cast<float>((w >> 18) & 511) * scale, 1.0f);
}

// Size must be positive, since the wrapping branch divides by it; GetImagePixel checks this
// itself, and SetImagePixel relies on a non-null image having a size.
int WrapOrClamp(int v, int size, bool clamp)
{
    if (clamp)
        return v < 0 ? 0 : (v >= size ? size - 1 : v);
    // The remainder takes the sign of v, so negative coordinates need one more size added: -1 in a
    // row of 4 gives -1, then 3, the last pixel.
    const int m = v % size;
    return m < 0 ? m + size : m;
}

// Composes the out-of-bounds message as the checks go; the last one that applies is logged.
bool RectangleInside(int width, int height, int x, int y, int blockWidth, int blockHeight, bool detailed)
{
    char message[256] = {};
    bool outside = false;
    if (x < 0)
    {
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
        outside = true;
    }
    if (y < 0)
    {
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
        outside = true;
    }
    // The sum is formed in 64 bits, because x and blockWidth near the int limit would wrap in 32
    // bits and could pass as inside.
    if (static_cast<int64_t>(x) + blockWidth > width || static_cast<int64_t>(x) + blockWidth < 0)
    {
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
        outside = true;
    }
    if (static_cast<int64_t>(y) + blockHeight > height || static_cast<int64_t>(y) + blockHeight < 0)
    {
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
        outside = true;
    }
    // Reads ask for the detailed text with the offending numbers, while SetImagePixels gets the
    // short one. One message is logged even when several checks fail.
    if (outside)
        ErrorString(detailed ? message : "Texture rectangle is out of bounds");
    return !outside;
}

// This list is narrower than what GetPixelColor can decode: formats such as 2, 13 or 18 can be
// read one pixel at a time but are refused for rectangles.
bool IsRectangleReadFormat(int format)
{
    switch (format)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 7:
    case 14:
    case 17:
    case 20:
    case 22:
        return true;
    default:
        return false;
    }
}

// The list differs from the one for reading in both directions: 14 can be read but not written
// here, while 15, 16, 18 and 19 can be written but not read.
bool IsRectangleWriteFormat(int format)
{
    switch (format)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 7:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 22:
        return true;
    default:
        return false;
    }
}

// Compressed formats whose pixels can be read block by block.
bool IsPartiallyDecodable(int format)
{
    return format == kTexFormatETC_RGB4 || (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8) ||
           GetASTCBlockEdge(format) != 0;
}
// PVRTC stands apart from the block-by-block formats because decoding one of its blocks also needs
// the neighbouring blocks. DecompressImageBlocks therefore unpacks the whole image for it.
bool IsPVRTCFormat(int format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

// Bytes per 4x4 (or ASTC) block for the padded block copy.
int PaddingBlockBytes(int format)
{
    switch (format)
    {
    case 10:
    case 26:
    case 34:
    case 35:
    case 41:
    case 42:
    case 45:
    case 46:
        return 8;
    default:
        return 16;
    }
}
} // namespace

// This test guards the pixel pointer of both ImageReference and ImageBuffer: a format that fails
// it leaves them without data, and functions that test for null data then do nothing.
bool IsPlainPixelFormat(int format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == 62 || format == 63 ||
           format == kTexFormatABGR32;
}

ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // Data is taken only with a plain format and a non-empty size. A non-null pointer therefore
    // also tells later code that width and height are at least 1, which SetImagePixel needs for
    // its wrapping.
    if (IsPlainPixelFormat(format) && width > 0 && height > 0)
        m_Image = static_cast<uint8_t*>(data);
}

// The result is a view: it points into the same pixels and keeps the parent's row stride, so
// writes through it change this image and it must not outlive the memory.
ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (m_Image == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    // A negative origin moves to 0 and the width is kept rather than shortened: x = -2 with width
    // 8 in a 16-pixel row covers columns 0 to 7.
    const int x0 = x < 0 ? 0 : std::min(x, m_Width);
    const int y0 = y < 0 ? 0 : std::min(y, m_Height);
    // The right edge is computed in 64 bits so that a huge width cannot overflow, then cut at the
    // image edge. With 10 columns, x = 6 and width 8, it is min(14, 10) - 6 = 4.
    const int w = std::max(0, static_cast<int>(std::min<int64_t>(static_cast<int64_t>(width) + x0, m_Width)) - x0);
    const int h = std::max(0, static_cast<int>(std::min<int64_t>(static_cast<int64_t>(height) + y0, m_Height)) - y0);
    ImageReference clipped(w, h, m_RowBytes, m_Format,
                           m_Image + static_cast<ptrdiff_t>(x0) * GetBytesPerPixel(m_Format) +
                               static_cast<ptrdiff_t>(m_RowBytes) * y0);
    if (w == 0 || h == 0)
        clipped.m_Image = nullptr;
    return clipped;
}

ImageBuffer::ImageBuffer(int width, int height, int format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    // Rows are packed without padding, so the stride is exactly width times pixel size; Reallocate
    // follows the same rule.
    m_RowBytes = width > 0 ? width * GetBytesPerPixel(format) : 0;
    Allocate();
}

ImageBuffer::~ImageBuffer()
{
    if (m_Image != nullptr)
        TARVO_FREE(kMemNewDelete, m_Image);
}

// Sets the pointer and the allocated size from the fields already filled in, without releasing an
// earlier block; Reallocate frees that first. A format that is not plain or an empty size leaves
// the buffer with no data.
void ImageBuffer::Allocate()
{
    m_Image = nullptr;
    m_AllocatedBytes = 0;
    if (!IsPlainPixelFormat(m_Format) || m_Width <= 0 || m_Height <= 0)
        return;
    const size_t pixels = static_cast<size_t>(m_Height) * static_cast<size_t>(m_RowBytes);
    m_AllocatedBytes = pixels + kImageTailBytes;
    m_Image = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(kMemNewDelete, m_AllocatedBytes, 16));
    // The zeroed part is the tail alone. The pixels themselves are uninitialised until something
    // writes them.
    memset(m_Image + pixels, 0, kImageTailBytes);
}

// Changes size and format and reuses the present block where it can. The pixels are neither
// converted nor cleared, so callers must treat them as undefined afterwards.
void ImageBuffer::Reallocate(int width, int height, int format, bool exactSize)
{
    // The old size has to be taken before the fields below are overwritten. It describes the
    // current image, not the allocation: after shrinking from 64x64 to 32x32, growing back to
    // 64x64 allocates again.
    const int64_t oldSize = static_cast<int64_t>(m_Height) * m_RowBytes + GetBytesPerPixel(m_Format);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = width > 0 ? width * GetBytesPerPixel(format) : 0;
    const int64_t newSize = static_cast<int64_t>(m_Height) * m_RowBytes + GetBytesPerPixel(m_Format);
    // With exactSize the block is kept only for an equal size, so a smaller image gives memory
    // back; without it, a block that is large enough stays.
    const bool keep = m_Image != nullptr && IsPlainPixelFormat(format) && width > 0 && height > 0 &&
                      (exactSize ? oldSize == newSize : oldSize >= newSize);
    if (keep)
    {
        // The tail behind the new last row must be zero as well.
        const size_t pixels = static_cast<size_t>(m_Height) * static_cast<size_t>(m_RowBytes);
        // The new pixels may reach into the old tail, because the compared sizes include one pixel
        // of each format. A 31x1 Alpha8 image (31 + 1 bytes) can take over a 1x1 RGBAFloat one (16
        // + 16) and uses 15 tail bytes, so the clearing stops at the end of the allocation.
        memset(m_Image + pixels, 0, std::min<size_t>(kImageTailBytes, m_AllocatedBytes - pixels));
        return;
    }
    if (m_Image != nullptr)
        TARVO_FREE(kMemNewDelete, m_Image);
    Allocate();
}

void ImageBuffer::Assign(const ImageReference& source, bool exactSize)
{
    // Assigning an image to itself returns before Reallocate gets the chance to disturb the pixels
    // that would be copied.
    if (&source == this)
        return;
    Reallocate(source.GetWidth(), source.GetHeight(), source.GetFormat(), exactSize);
    if (m_Image != nullptr && source.GetImageData() != nullptr)
        BlitImage(*this, source, kBlitCopy);
}

// The result is built in a separate buffer and swapped in at the end, so the source may be this
// very image, as ReformatIfNeeded passes it. After the swap the temporary holds the old pixels and
// its destructor frees them. All six fields must be swapped together, or the stride or allocated
// size would no longer match the memory.
void ImageBuffer::ReformatImage(const ImageReference& source, int width, int height, int format, int filterMode)
{
    ImageBuffer reformatted(width, height, format);
    BlitImage(reformatted, source, filterMode);
    std::swap(m_Format, reformatted.m_Format);
    std::swap(m_Width, reformatted.m_Width);
    std::swap(m_Height, reformatted.m_Height);
    std::swap(m_RowBytes, reformatted.m_RowBytes);
    std::swap(m_Image, reformatted.m_Image);
    std::swap(m_AllocatedBytes, reformatted.m_AllocatedBytes);
}

void ImageBuffer::ReformatIfNeeded(int width, int height, int format, int filterMode)
{
    if (width != m_Width || height != m_Height || format != m_Format)
        ReformatImage(*this, width, height, format, filterMode);
}

DecodedImageBlocks::~DecodedImageBlocks()
{
    if (pixels != nullptr)
        TARVO_FREE(kMemTempAlloc, pixels);
}

// Decodes to RGBA32 at least the requested rectangle and usually more: out.x, out.y, out.width and
// out.height tell which area was decoded. Callers must subtract the origin and use out.width as
// the row length. The pixels belong to out, whose destructor frees them.
bool DecompressImageBlocks(const uint8_t* data, int width, int height, int format, int x, int y, int rectWidth,
                           int rectHeight, DecodedImageBlocks& out)
{
    if (data == nullptr || width <= 0 || height <= 0 || rectWidth <= 0 || rectHeight <= 0 || x < 0 || y < 0 ||
        static_cast<int64_t>(x) + rectWidth > width || static_cast<int64_t>(y) + rectHeight > height)
        return false;
    // The same object may be used for several calls; the pixels of the previous one are released
    // here. A call rejected by the checks above leaves them in place.
    if (out.pixels != nullptr)
        TARVO_FREE(kMemTempAlloc, out.pixels);
    out.pixels = nullptr;
    if (IsPVRTCFormat(format))
    {
        out.pixels = static_cast<uint8_t*>(TARVO_MALLOC(kMemTempAlloc, static_cast<size_t>(width) * height * 4));
        out.x = out.y = 0;
        out.width = width;
        out.height = height;
        DecompressImage(format, kTexFormatRGBA32, width, height, data, width, height, out.pixels);
        return true;
    }
    if (!IsPartiallyDecodable(format))
        return false;
    const int block = GetASTCBlockEdge(format) != 0 ? GetASTCBlockEdge(format) : 4;
    // The rectangle grows outward to whole blocks. With 4x4 blocks, x = 5 and width 6 give left 4
    // and right 12. The right edge may lie beyond the image, since a partly used block is still
    // stored and decoded whole: x = 9 in a 10-pixel row ends at 12.
    const int left = x / block * block, top = y / block * block;
    const int right = (x + rectWidth + block - 1) / block * block;
    const int bottom = (y + rectHeight + block - 1) / block * block;
    out.x = left;
    out.y = top;
    out.width = right - left;
    out.height = bottom - top;
    const size_t rowBytes = static_cast<size_t>(out.width) * 4;
    out.pixels = static_cast<uint8_t*>(TARVO_MALLOC(kMemTempAlloc, rowBytes * out.height));
    // The size of an area left pixels wide and one block high is the distance from the start of a
    // block row to the first wanted block.
    const uint64_t leftBytes = GetImageSize(left, block, format);
    // Block rows are decoded one at a time, because the wanted blocks of two rows are not adjacent
    // in the data when the rectangle is narrower than the image.
    for (int band = top; band < bottom; band += block)
    {
        // All block rows above this one are skipped, then the blocks to the left. For 8-byte 4x4
        // blocks, width 16, band 8 and left 4, that is 2 * 4 * 8 + 8 = 72 bytes. The minimum width
        // of 4 accounts for narrow images, which still store a full block per row.
        const uint64_t offset = GetImageSize(std::max(width, 4), band, format) + leftBytes;
        DecompressImage(format, kTexFormatRGBA32, out.width, block, data + offset, out.width, block,
                        out.pixels + rowBytes * (band - top));
    }
    return true;
}

ColorRGBA32 GetPixelColor32(const uint8_t* p, int format)
{
    switch (format)
    {
    case 1:
        // A format with alpha alone reads as white, so that the alpha is the sole thing it
        // contributes.
        return ColorRGBA32(255, 255, 255, p[0]);
    case 2:
    {
        const uint16_t w = LoadWord(p);
        // Multiplying by 17 repeats the four bits in both halves of the byte, so 0 stays 0, 8
        // becomes 136 and 15 becomes 255. Alpha is in the top bits here and in the lowest ones in
        // case 13.
        return ColorRGBA32(((w >> 8) & 15) * 17, ((w >> 4) & 15) * 17, (w & 15) * 17, ((w >> 12) & 15) * 17);
    }
    case 13:
    {
        const uint16_t w = LoadWord(p);
        return ColorRGBA32(((w >> 12) & 15) * 17, ((w >> 8) & 15) * 17, ((w >> 4) & 15) * 17, (w & 15) * 17);
    }
    case 3:
        return ColorRGBA32(p[0], p[1], p[2], 255);
    case 8:
        return ColorRGBA32(p[2], p[1], p[0], 255);
    case 4:
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    case 5:
        return ColorRGBA32(p[1], p[2], p[3], p[0]);
    case 14:
        return ColorRGBA32(p[2], p[1], p[0], p[3]);
    case 7:
    {
        const uint16_t w = LoadWord(p);
        const uint32_t r = (w >> 11) & 31, g = (w >> 5) & 63, b = w & 31;
        // The top bits are repeated in the vacated low bits so that full intensity reaches 255: 31
        // gives 248 | 7 and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
        return ColorRGBA32(static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
                           static_cast<uint8_t>((b << 3) | (b >> 2)), 255);
    }
    case 6:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 22:
    case 23:
        // These formats are decoded as floats and then reduced to bytes. GetPixelColor hands the
        // byte formats back to this function, so the two sets must stay disjoint; a format
        // delegated by both would recurse without end.
        return GetPixelColor(p, format).ToColorRGBA32();
    default:
        // An unsupported format logs an error and yields opaque white, not a failure the caller
        // can test for.
        ErrorString(kUnsupportedReadFormat);
        return ColorRGBA32(255, 255, 255, 255);
    }
}

ColorRGBAf GetPixelColor(const uint8_t* p, int format)
{
    switch (format)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 8:
    case 14:
    {
        const ColorRGBA32 c = GetPixelColor32(p, format);
        return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
    case 2:
    {
        const uint16_t w = LoadWord(p);
        return ColorRGBAf(((w >> 8) & 15) / 15.0f, ((w >> 4) & 15) / 15.0f, (w & 15) / 15.0f, ((w >> 12) & 15) / 15.0f);
    }
    case 13:
    {
        const uint16_t w = LoadWord(p);
        return ColorRGBAf(((w >> 12) & 15) / 15.0f, ((w >> 8) & 15) / 15.0f, ((w >> 4) & 15) / 15.0f, (w & 15) / 15.0f);
    }
    case 7:
    {
        const uint16_t w = LoadWord(p);
        // Each field is divided by its own maximum, which is slightly more exact than going
        // through bytes: red 16 gives 16 / 31 = 0.5161 here, but 132 / 255 = 0.5176 from
        // GetPixelColor32.
        return ColorRGBAf(((w >> 11) & 31) / 31.0f, ((w >> 5) & 63) / 63.0f, (w & 31) / 31.0f, 1.0f);
    }
    case 6:
        // This format stores alpha first, so the indices are rotated; SetPixelColor writes the
        // same order.
        return ColorRGBAf(LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0));
    case 15:
        // Channels that the format lacks read as 1, not 0; the other one-, two- and three-channel
        // float cases follow the same rule.
        return ColorRGBAf(LoadHalf(p, 0), 1.0f, 1.0f, 1.0f);
    case 16:
        return ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), 1.0f, 1.0f);
    case 17:
        return ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), LoadHalf(p, 2), LoadHalf(p, 3));
    case 18:
        return ColorRGBAf(LoadFloat(p, 0), 1.0f, 1.0f, 1.0f);
    case 19:
        return ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), 1.0f, 1.0f);
    case 20:
        return ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3));
    case 23:
        return ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), 1.0f);
    case 22:
    {
        uint32_t w;
        memcpy(&w, p, 4);
        return DecodeSharedExponentRGB(w);
    }
    default:
        ErrorString(kUnsupportedReadFormat);
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

// Packed formats are rounded straight from the float, without passing through bytes, so that no
// precision is lost to a second quantisation. Byte formats other than Alpha8 convert to
// ColorRGBA32 and share the layouts of SetPixelColor32.
void SetPixelColor(uint8_t* p, int format, const ColorRGBAf& c)
{
    switch (format)
    {
    case 1:
        p[0] = static_cast<uint8_t>(Quantize(c.a, 255));
        return;
    case 3:
    case 4:
    case 5:
    case 8:
    case 14:
    case kTexFormatABGR32:
        SetPixelColor32(p, format, c.ToColorRGBA32());
        return;
    case 2:
        StoreWord(p,
                  (Quantize(c.a, 15) << 12) | (Quantize(c.r, 15) << 8) | (Quantize(c.g, 15) << 4) | Quantize(c.b, 15));
        return;
    case 13:
        StoreWord(p,
                  (Quantize(c.r, 15) << 12) | (Quantize(c.g, 15) << 8) | (Quantize(c.b, 15) << 4) | Quantize(c.a, 15));
        return;
    case 7:
        StoreWord(p, (Quantize(c.r, 31) << 11) | (Quantize(c.g, 63) << 5) | Quantize(c.b, 31));
        return;
    case kTexFormatARGB1555:
        // The single alpha bit is a threshold at one half: 0.5 + 0.5 casts to 1, while 0.49 + 0.5
        // casts to 0.
        StoreWord(p, (static_cast<uint32_t>(Clamp01(c.a) + 0.5f) << 15) | (Quantize(c.r, 31) << 10) |
                         (Quantize(c.g, 31) << 5) | Quantize(c.b, 31));
        return;
    case 6:
        StoreFloat(p, 0, c.a);
        StoreFloat(p, 1, c.r);
        StoreFloat(p, 2, c.g);
        StoreFloat(p, 3, c.b);
        return;
    case 15:
    case 16:
    case 17:
        // The format decides how many leading channels are stored, starting with red; the rest of
        // the colour is dropped.
        for (int i = 0; i < (format == 15 ? 1 : (format == 16 ? 2 : 4)); ++i)
            StoreHalf(p, i, c[i]);
        return;
    case 18:
    case 19:
    case 20:
    case 23:
        for (int i = 0; i < (format == 18 ? 1 : (format == 19 ? 2 : (format == 20 ? 4 : 3))); ++i)
            StoreFloat(p, i, c[i]);
        return;
    case 22:
    {
        // The shared-exponent layout has no room for alpha, so it is discarded and reads back as
        // 1.
        const uint32_t w = EncodeSharedExponentRGB(c.r, c.g, c.b);
        memcpy(p, &w, 4);
        return;
    }
    default:
        ErrorString(kUnsupportedWriteFormat);
        return;
    }
}

// Stores bytes directly where the layout allows it. Narrower fields keep the top bits of each byte
// and do not round, unlike SetPixelColor: byte 31 in a 4-bit field gives 1 here, while 31 / 255
// gives 2 there.
void SetPixelColor32(uint8_t* p, int format, const ColorRGBA32& c)
{
    switch (format)
    {
    case 1:
        p[0] = c.a;
        return;
    case 3:
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
        return;
    case 8:
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
        return;
    case 4:
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        return;
    case 5:
        p[0] = c.a, p[1] = c.r, p[2] = c.g, p[3] = c.b;
        return;
    case 14:
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
        return;
    case kTexFormatABGR32:
        p[0] = c.a, p[1] = c.b, p[2] = c.g, p[3] = c.r;
        return;
    case 62:
        StoreWord(p, (static_cast<uint32_t>(c.r) << 8) | c.g);
        return;
    case 63:
        p[0] = c.r;
        return;
    case 2:
        // Values expanded by GetPixelColor32 survive the way back unchanged: 8 was read as 136,
        // and 136 >> 4 is 8 again.
        StoreWord(p, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
        return;
    case 13:
        StoreWord(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
        return;
    case 7:
        StoreWord(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
        return;
    case kTexFormatARGB1555:
        // Alpha keeps its top bit alone, so 128 and above count as opaque.
        StoreWord(p, ((c.a >> 7) << 15) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
        return;
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 23:
    {
        const float values[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        const int count =
            format == 15 || format == 18 ? 1 : (format == 16 || format == 19 ? 2 : (format == 23 ? 3 : 4));
        for (int i = 0; i < count; ++i)
        {
            // Within this group, codes up to 17 hold halves and the later ones full floats, so the
            // order of the format numbers matters here.
            if (format <= 17)
                StoreHalf(p, i, values[i]);
            else
                StoreFloat(p, i, values[i]);
        }
        return;
    }
    default:
        ErrorString(kUnsupportedWriteFormat);
        return;
    }
}

// Reads one pixel; coordinates outside the image are wrapped or clamped, not rejected. In a
// compressed format each call decodes the whole block around the pixel, so reading an area is far
// cheaper through GetImagePixels.
ColorRGBAf GetImagePixel(const uint8_t* data, int width, int height, int format, bool clamp, int x, int y)
{
    const bool decodable = IsPartiallyDecodable(format);
    if (data == nullptr || width <= 0 || height <= 0 || ((!IsPlainPixelFormat(format) || format == 21) && !decodable))
    {
        ErrorString(kUnsupportedReadFormat);
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    x = WrapOrClamp(x, width, clamp);
    y = WrapOrClamp(y, height, clamp);
    if (decodable)
    {
        DecodedImageBlocks blocks;
        // The result needs no check: the format, the data and the size were tested above, and the
        // coordinates are inside the image by now.
        DecompressImageBlocks(data, width, height, format, x, y, 1, 1, blocks);
        // The pixel is located relative to the decoded block. With 4x4 blocks, pixel (6, 5) lies
        // in the block at (4, 4), so its index is 1 * 4 + 2 = 6 and its byte offset 24.
        return GetPixelColor(blocks.pixels + (static_cast<ptrdiff_t>(y - blocks.y) * blocks.width + (x - blocks.x)) * 4,
                             kTexFormatRGBA32);
    }
    const int bpp = GetBytesPerPixel(format);
    return GetPixelColor(
        data + static_cast<ptrdiff_t>(y) * GetRowBytes(width, format) + static_cast<ptrdiff_t>(x) * bpp, format);
}

// Pixel i sits at u = i / width, with no half-pixel shift: u = 0 returns pixel 0 unblended, and u
// = 0.5 in a 4-pixel row returns pixel 2.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, int format, bool clamp, float u, float v)
{
    const float x = u * static_cast<float>(width);
    const float y = v * static_cast<float>(height);
    // Floor, unlike a cast, moves negative coordinates away from zero and keeps the weights
    // between 0 and 1: x = -0.25 gives pixel -1 with weight 0.75 for pixel 0.
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    // Far-out coordinates are clamped before the conversion to int.
    const int x0 = static_cast<int>(std::max(-1e9f, std::min(1e9f, fx0)));
    const int y0 = static_cast<int>(std::max(-1e9f, std::min(1e9f, fy0)));
    const float fx = x - fx0, fy = y - fy0;
    // Testing the format once here logs one error, where the four pixel reads below would log
    // four.
    if (IsCompressedFormat(format) && !IsPartiallyDecodable(format))
    {
        ErrorString(kUnsupportedReadFormat);
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    ColorRGBAf p00, p10, p01, p11;
    ColorRGBAf footprint[4];
    // A compressed footprint inside the image is decoded once for all four pixels.
    if (IsPartiallyDecodable(format) && data != nullptr && x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height &&
        GetImagePixels(data, width, height, format, x0, y0, 2, 2, footprint))
    {
        // The 2x2 rectangle arrives row by row, so the first two entries belong to y0 and the last
        // two to y0 + 1.
        p00 = footprint[0], p10 = footprint[1], p01 = footprint[2], p11 = footprint[3];
    }
    else
    {
        // At the borders each of the four pixels is wrapped or clamped on its own, so wrapping
        // blends the last column with the first. Plain formats also come this way.
        p00 = GetImagePixel(data, width, height, format, clamp, x0, y0);
        p10 = GetImagePixel(data, width, height, format, clamp, x0 + 1, y0);
        p01 = GetImagePixel(data, width, height, format, clamp, x0, y0 + 1);
        p11 = GetImagePixel(data, width, height, format, clamp, x0 + 1, y0 + 1);
    }
    ColorRGBAf result;
    // The two rows are blended horizontally first, then with each other by fy; alpha is treated
    // like any other channel.
    for (int i = 0; i < 4; ++i)
        result[i] = (p00[i] * (1 - fx) + p10[i] * fx) * (1 - fy) + (p01[i] * (1 - fx) + p11[i] * fx) * fy;
    return result;
}

void SetImagePixel(ImageReference& image, int x, int y, bool clamp, const ColorRGBAf& color)
{
    if (image.GetImageData() == nullptr)
        return;
    x = WrapOrClamp(x, image.GetWidth(), clamp);
    y = WrapOrClamp(y, image.GetHeight(), clamp);
    SetPixelColor(image.GetRowPtr(y) + static_cast<ptrdiff_t>(x) * GetBytesPerPixel(image.GetFormat()),
                  image.GetFormat(), color);
}

// Shared body of GetImagePixels and GetImagePixels32. It fills colors without gaps, row by row, so
// the array must hold blockWidth * blockHeight entries. All checks come before the first write, so
// a false result leaves the array untouched. The read callback gets the format the bytes are
// actually in, which is RGBA32 for decoded blocks.
template <typename Color, typename Read>
static bool ReadImageRectangle(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                               int blockHeight, Color* colors, Read read)
{
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    if (!RectangleInside(width, height, x, y, blockWidth, blockHeight, true))
        return false;
    // PVRTC is accepted only for the whole image, where the full decode it needs is not wasted on
    // a small part.
    const bool wholeImage = x == 0 && y == 0 && blockWidth == width && blockHeight == height;
    if (data != nullptr && (IsPartiallyDecodable(format) || (IsPVRTCFormat(format) && wholeImage)))
    {
        DecodedImageBlocks blocks;
        DecompressImageBlocks(data, width, height, format, x, y, blockWidth, blockHeight, blocks);
        for (int row = 0; row < blockHeight; ++row)
        {
            // The decoded area may start above and to the left of the rectangle, so each row
            // begins at its offset inside that area, not at its edge.
            const uint8_t* p =
                blocks.pixels + (static_cast<ptrdiff_t>(y + row - blocks.y) * blocks.width + (x - blocks.x)) * 4;
            for (int column = 0; column < blockWidth; ++column, p += 4)
                *colors++ = read(p, kTexFormatRGBA32);
        }
        return true;
    }
    // Compressed images that were not decoded above end here, including PVRTC when just a part was
    // asked for.
    if (IsCompressedFormat(format))
    {
        ErrorString("Cannot access pixel data of compressed texture formats which cannot be partially decompressed "
                    "(such as Crunch).");
        return false;
    }
    if (!IsRectangleReadFormat(format) || data == nullptr)
    {
        ErrorString(kUnsupportedReadFormat);
        return false;
    }
    const int bpp = GetBytesPerPixel(format);
    const ptrdiff_t rowBytes = GetRowBytes(width, format);
    // The common byte layout is read without the per-pixel format switch, which dominated the
    // scripts' block reads, a row at a time four pixels at once; the values are the switch's own.
    if (format == kTexFormatRGBA32)
    {
        for (int row = 0; row < blockHeight; ++row, colors += blockWidth)
        {
            const uint8_t* p = data + (y + row) * rowBytes + static_cast<ptrdiff_t>(x) * 4;
            // The choice is made at compile time from the colour type. The plain byte copy depends
            // on ColorRGBA32 having the same four bytes, in the same order, as an RGBA32 pixel.
            if constexpr (std::is_same_v<Color, ColorRGBAf>)
                RGBA32BytesToColors(p, colors, static_cast<size_t>(blockWidth));
            else
                std::memcpy(static_cast<void*>(colors), p, static_cast<size_t>(blockWidth) * 4);
        }
        return true;
    }
    for (int row = 0; row < blockHeight; ++row)
    {
        const uint8_t* p = data + (y + row) * rowBytes + static_cast<ptrdiff_t>(x) * bpp;
        for (int column = 0; column < blockWidth; ++column, p += bpp)
            *colors++ = read(p, format);
    }
    return true;
}

bool GetImagePixels(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBAf* colors)
{
    return ReadImageRectangle(data, width, height, format, x, y, blockWidth, blockHeight, colors,
                              [](const uint8_t* p, int f) { return GetPixelColor(p, f); });
}

bool GetImagePixels32(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                      int blockHeight, ColorRGBA32* colors)
{
    return ReadImageRectangle(data, width, height, format, x, y, blockWidth, blockHeight, colors,
                              [](const uint8_t* p, int f) { return GetPixelColor32(p, f); });
}

// Writes a rectangle of tightly packed colours, first row first. Every check precedes the first
// write, so on false the image is unchanged.
bool SetImagePixels(uint8_t* data, int width, int height, int format, int x, int y, int blockWidth, int blockHeight,
                    int arraySize, const ColorRGBAf* colors)
{
    if (IsCompressedFormat(format))
    {
        ErrorString(kUnsupportedWriteFormat);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The array size counts colours, not bytes. The product is taken in 64 bits so that a large
    // rectangle cannot overflow and seem to fit; a longer array is fine and its rest is ignored.
    if (static_cast<int64_t>(arraySize) < static_cast<int64_t>(blockWidth) * blockHeight)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (!RectangleInside(width, height, x, y, blockWidth, blockHeight, false))
        return false;
    if (!IsRectangleWriteFormat(format) || data == nullptr)
    {
        ErrorString(kUnsupportedWriteFormat);
        return false;
    }
    const int bpp = GetBytesPerPixel(format);
    const ptrdiff_t rowBytes = GetRowBytes(width, format);
    // As in the reads: the common byte layout a row at a time without the per-pixel switch, the
    // same bytes.
    if (format == kTexFormatRGBA32)
    {
        for (int row = 0; row < blockHeight; ++row, colors += blockWidth)
            ColorsToRGBA32Bytes(colors, data + (y + row) * rowBytes + static_cast<ptrdiff_t>(x) * 4,
                                static_cast<size_t>(blockWidth));
        return true;
    }
    for (int row = 0; row < blockHeight; ++row)
    {
        uint8_t* p = data + (y + row) * rowBytes + static_cast<ptrdiff_t>(x) * bpp;
        for (int column = 0; column < blockWidth; ++column, p += bpp)
            SetPixelColor(p, format, *colors++);
    }
    return true;
}

void FlipImageY(ImageReference& image)
{
    if (image.GetImageData() == nullptr)
        return;
    // Just the pixel bytes of a row are swapped. Any bytes between them and the next row stay put,
    // which matters for views from ClipImage, where they belong to the parent image.
    const size_t bytes = static_cast<size_t>(image.GetWidth()) * GetBytesPerPixel(image.GetFormat());
    // The two indices meet in the middle, so the centre row of an odd height is left alone.
    for (int top = 0, bottom = image.GetHeight() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image.GetRowPtr(top), image.GetRowPtr(top) + bytes, image.GetRowPtr(bottom));
}

namespace
{
// The 3D mip step: the mean of two scaled slices, element by element as stored.
void AverageSlices(uint8_t* destination, const uint8_t* other, size_t bytes, int format)
{
    if (IsHalfFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
            StoreHalf(destination + i, 0, (LoadHalf(destination + i, 0) + LoadHalf(other + i, 0)) * 0.5f);
    }
    else if (IsFloatFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
            StoreFloat(destination + i, 0, (LoadFloat(destination + i, 0) + LoadFloat(other + i, 0)) * 0.5f);
    }
    else
    {
        // The sum is formed as int and cannot overflow a byte; the shift rounds down, so 3 and 4
        // average to 3.
        for (size_t i = 0; i < bytes; ++i)
            destination[i] = static_cast<uint8_t>((destination[i] + other[i]) >> 1);
    }
}
} // namespace

// Builds each level from the one before it, directly behind it in memory. The caller must provide
// level 0 and room for the whole chain, with all levels packed without gaps. Volumes scale every
// slice in the plane first and then average pairs of slices.
void CreateMipMap(uint8_t* data, int width, int height, int depth, int format)
{
    if (width == 0 || height == 0)
    {
        WarningFormat("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height);
        return;
    }
    if (data == nullptr || width < 0 || height < 0 || !IsPlainPixelFormat(format))
        return;
    depth = std::max(depth, 1);
    const int levels = GetMipChainLength(width, height, depth);
    const int bytesPerPixel = GetBytesPerPixel(format);
    uint8_t* scratch = nullptr;
    uint8_t* level = data;
    int w = width, h = height, d = depth;
    for (int i = 1; i < levels; ++i)
    {
        const size_t levelBytes = static_cast<size_t>(w) * h * d * bytesPerPixel;
        uint8_t* next = level + levelBytes;
        // Sizes halve rounding down but never below 1, so 5x3 is followed by 2x1 and 1x1.
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        const size_t sliceBytes = static_cast<size_t>(w) * h * bytesPerPixel;
        const size_t nextSliceBytes = static_cast<size_t>(nw) * nh * bytesPerPixel;
        if (depth < 2)
            BlitImage(ImageReference(nw, nh, nw * bytesPerPixel, format, next),
                      ImageReference(w, h, w * bytesPerPixel, format, level), kBlitBilinear);
        else
        {
            // Allocated once, at the first reduced level. That level has the largest slices of
            // those still to come, so the same block serves the rest of the chain.
            if (scratch == nullptr)
                scratch = static_cast<uint8_t*>(TARVO_MALLOC(kMemTempAlloc, nextSliceBytes + bytesPerPixel));
            // Target slice j is made from source slices 2j and 2j + 1. An odd depth leaves its
            // last slice out: depth 5 gives two slices, from 0 and 1 and from 2 and 3.
            for (int j = 0; j < nd; ++j)
            {
                uint8_t* slice = next + nextSliceBytes * j;
                const ImageReference into(nw, nh, nw * bytesPerPixel, format, slice);
                BlitImage(into, ImageReference(w, h, w * bytesPerPixel, format, level + sliceBytes * (2 * j)),
                          kBlitBilinear);
                // This happens once the depth has reached 1 while width or height still shrink:
                // there is no second slice, and the scaled first one is the result.
                if (2 * j + 1 >= d)
                    continue;
                BlitImage(ImageReference(nw, nh, nw * bytesPerPixel, format, scratch),
                          ImageReference(w, h, w * bytesPerPixel, format, level + sliceBytes * (2 * j + 1)),
                          kBlitBilinear);
                AverageSlices(slice, scratch, nextSliceBytes, format);
            }
        }
        // The level just written becomes the source of the next, so its sizes must advance
        // together with the pointer.
        level = next;
        w = nw, h = nh, d = nd;
    }
    if (scratch != nullptr)
        TARVO_FREE(kMemTempAlloc, scratch);
}

// Copies compressed data block row by block row, without decoding, into an image whose size may
// differ. Both sides are packed rows of whole blocks. Without zeroFill, destination blocks not
// covered by the source keep their old bytes.
void CopyBlockImageWithPadding(int format, const uint8_t* source, int sourceWidth, int sourceHeight,
                               uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill)
{
    if (source == nullptr || destination == nullptr || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    static const int kASTCBlocks[12] = {4, 5, 6, 8, 10, 12, 4, 5, 6, 8, 10, 12};
    // The codes 48 to 59 are two runs of six with the same block edges, so 50 and 56 both map to
    // 6. Other formats use 4x4 blocks.
    const int block = format >= 48 && format <= 59 ? kASTCBlocks[format - 48] : 4;
    const size_t blockBytes = static_cast<size_t>(PaddingBlockBytes(format));
    // A started block counts in full: width 10 with 4x4 blocks of 8 bytes makes 3 blocks, or 24
    // bytes per row.
    const size_t sourceRow = static_cast<size_t>((sourceWidth + block - 1) / block) * blockBytes;
    const size_t destinationRow = static_cast<size_t>((std::max(destinationWidth, 0) + block - 1) / block) * blockBytes;
    const int sourceRows = (sourceHeight + block - 1) / block;
    const int destinationRows = (std::max(destinationHeight, 0) + block - 1) / block;
    // A destination smaller than the source takes what fits, never more.
    const size_t copyBytes = std::min(sourceRow, destinationRow);
    const int copyRows = std::min(sourceRows, destinationRows);
    for (int row = 0; row < copyRows; ++row)
    {
        memcpy(destination + row * destinationRow, source + row * sourceRow, copyBytes);
        // Clears the blocks to the right of the copied ones in this row; the rows below the copied
        // ones are cleared after the loop.
        if (zeroFill && destinationRow > copyBytes)
            memset(destination + row * destinationRow + copyBytes, 0, destinationRow - copyBytes);
    }
    if (zeroFill && destinationRows > copyRows)
        memset(destination + copyRows * destinationRow, 0,
               static_cast<size_t>(destinationRows - copyRows) * destinationRow);
}

// Repeats the last used column and row across the rest of the image, so that filtering near the
// border of the used area does not pick up stale pixels.
void ExtendImageEdges(ImageReference& image, int usedWidth, int usedHeight)
{
    if (image.GetImageData() == nullptr || usedWidth <= 0 || usedHeight <= 0)
        return;
    // A used size beyond the image is cut to it, which keeps the edge pixel and the last row
    // inside the memory.
    usedWidth = std::min(usedWidth, image.GetWidth());
    usedHeight = std::min(usedHeight, image.GetHeight());
    const int bpp = GetBytesPerPixel(image.GetFormat());
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        // With 5 of 8 columns used, columns 5 to 7 receive copies of column 4.
        const uint8_t* edge = row + static_cast<ptrdiff_t>(usedWidth - 1) * bpp;
        for (int x = usedWidth; x < image.GetWidth(); ++x)
            memcpy(row + static_cast<ptrdiff_t>(x) * bpp, edge, static_cast<size_t>(bpp));
    }
    // This must come after the loop above: the last used row is already extended to full width, so
    // copying it whole also fills the corner with the corner pixel.
    const uint8_t* last = image.GetRowPtr(usedHeight - 1);
    const size_t rowBytes = static_cast<size_t>(image.GetWidth()) * bpp;
    for (int y = usedHeight; y < image.GetHeight(); ++y)
        memcpy(image.GetRowPtr(y), last, rowBytes);
}

void UnpackNormalMapImage(ImageReference& image)
{
    if (image.GetImageData() == nullptr || image.GetFormat() != kTexFormatRGBA32)
        return;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* p = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x, p += 4)
        {
            // X is taken from alpha and Y from green. Both are saved first, because alpha is
            // overwritten below; green already holds Y and stays as it is.
            const uint8_t X = p[3], Y = p[1];
            const float nx = X / 255.0f * 2.0f - 1.0f;
            const float ny = Y / 255.0f * 2.0f - 1.0f;
            // The third component follows from the unit length of a normal. Stored pairs can lie
            // outside the unit circle: 255 and 255 give 1 - 1 - 1 = -1, and the square root is
            // then replaced by 0.
            const float argument = 1.0f - nx * nx - ny * ny;
            float z = argument < 0.0f ? 0.0f : std::sqrt(argument) * 255.0f;
            p[0] = X;
            p[2] = z > 255.0f ? 255 : static_cast<uint8_t>(z);
            p[3] = 255;
        }
    }
}

TextureDecodeValues GetTextureDecodeValues(int lightmapFormat, bool linear)
{
    switch (lightmapFormat)
    {
    case 1:
    case 7:
        // The linear factor is the gamma one raised to the power 2.2: 2^2.2 is about 4.5948, and
        // likewise 5^2.2 is about 34.493 in the next case.
        return linear ? TextureDecodeValues{4.5947938f, 1, 0, 0} : TextureDecodeValues{2, 1, 0, 0};
    case 2:
    case 5:
        return linear ? TextureDecodeValues{34.493244f, 2.2f, 0, 1} : TextureDecodeValues{5, 1, 0, 1};
    case 4:
        return TextureDecodeValues{2, 1, -1, 0};
    default:
        return TextureDecodeValues{1, 1, 0, 0};
    }
}

// Follows the sRGB curve up to 1 and a plain 2.2 power above it, since intensities may exceed 1.
// For an input of 2 this gives about 4.5948, matching the constant in GetTextureDecodeValues.
static float SRGBToLinearForDecode(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

TextureDecodeValues GetTextureDecodeValuesWithIntensity(int lightmapFormat, bool textureIsSRGB, int activeColorSpace,
                                                        float intensity)
{
    // The active colour space affects just the results built from base; the sRGB branches below
    // convert the intensity themselves, whatever that space is.
    const float base = activeColorSpace == 1 ? SRGBToLinearForDecode(intensity) : intensity;
    switch (lightmapFormat)
    {
    case 0:
        return TextureDecodeValues{base, 1, 0, 0};
    case 1:
    case 7:
        // The intensity is doubled before the conversion, not after. At intensity 1 an sRGB
        // texture gets about 4.5948 and any other gets 2, the same pair as in
        // GetTextureDecodeValues.
        return TextureDecodeValues{textureIsSRGB ? SRGBToLinearForDecode(2 * intensity) : 2 * intensity, 1, 0, 0};
    case 2:
    case 5:
        return textureIsSRGB ? TextureDecodeValues{SRGBToLinearForDecode(intensity) * 34.493244f, 2.2f, 0, 1}
                             : TextureDecodeValues{base * 5, 1, 0, 1};
    case 4:
        // The intensity has no influence here or in the default case; both return fixed values.
        return TextureDecodeValues{2, 1, -1, 0};
    default:
        return TextureDecodeValues{1, 1, 0, 0};
    }
}
