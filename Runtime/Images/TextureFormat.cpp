/*
 * Answers questions about a texture format code from switches and numeric ranges, with no state
 * beyond constant layout records. GetImageSize is the centre: block formats are sized by rounding
 * each side up to whole blocks, plain formats by width x height x bytes per pixel, and the mip
 * functions call it once per level. GetGPUTextureSize works on one side at a time and combines
 * block alignment with the device's power-of-two limits. Since families are tested as ranges of
 * codes, a new code has to be entered in each switch and range that concerns it.
 */
#include "Runtime/Images/TextureFormat.h"

#include <algorithm>

namespace
{
// Block-compressed and unknown codes end in the 0 of the default case, which makes GetRowBytes and
// the final product in GetImageSize 0 for them as well.
int BytesPerPixelOf(int format)
{
    switch (format)
    {
    case 1:
    case 63:
    case kTexFormatL8:
        return 1;
    case 2:
    case 7:
    case 9:
    case 13:
    case 15:
    case 21:
    case 62:
    case kTexFormatARGB1555:
        return 2;
    case 3:
    case 8:
        return 3;
    case 4:
    case 5:
    case 14:
    case 16:
    case 18:
    case 22:
    case kTexFormatABGR32:
        return 4;
    case 17:
    case 19:
        return 8;
    case 23:
        return 12;
    case 6:
    case 20:
        return 16;
    default:
        return 0;
    }
}

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Counts a partly covered block as a whole one: 6 pixels in blocks of 4 give (6 + 3) / 4 = 2. The
// divisor must not be 0.
uint64_t CeilDiv(uint64_t value, uint64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

uint32_t NextPowerOfTwo(uint32_t value)
{
    if (value == 0)
        return 0;
    // Copying the highest set bit of value - 1 into the bits below it leaves a run of ones, and
    // adding 1 gives the power: 5 becomes 4 (100b), 7 (111b), then 8. Subtracting first keeps
    // exact powers unchanged, so 8 stays 8.
    --value;
    value |= value >> 1;
    value |= value >> 2;
    value |= value >> 4;
    value |= value >> 8;
    value |= value >> 16;
    return value + 1;
}

// Finds the smallest exponent whose power of two reaches value: 5 and 8 both give 3, while 1, 0
// and negative values give 0. The 64-bit one is needed because values above 2^30 take the shift to
// 31.
int CeilLog2(int value)
{
    int result = 0;
    while (value > 0 && (1ll << result) < value)
        ++result;
    return result;
}

constexpr PixelChannel kNoChannel = {0, 0, 0};
// The mask is stored already shifted into place: Packed(5, 11) has the mask 31 << 11 = 0xF800.
// bits must stay below 32, or the shift that builds the mask is undefined.
constexpr PixelChannel Packed(uint32_t bits, uint32_t shift)
{
    return PixelChannel{bits, shift, ((1u << bits) - 1u) << shift};
}
// Here bits is a presence flag and shift a component index, so index 2 gives {1, 2, 4}. Code that
// reads a channel has to check packedInteger first to know which meaning applies.
constexpr PixelChannel FloatChannel(uint32_t index)
{
    return PixelChannel{1, index, 1u << index};
}
// Channels are passed and stored in the order A, R, G, B whatever their order in memory; the
// shifts alone carry the memory order.
constexpr PixelLayout PackedLayout(uint32_t bytes, PixelChannel a, PixelChannel r, PixelChannel g, PixelChannel b)
{
    return PixelLayout{1, 0, 0, bytes, kNoChannel, {a, r, g, b}};
}
// Sets exactly one of float32 and float16 and leaves packedInteger 0, so the three flags exclude
// each other.
constexpr PixelLayout FloatLayout(bool half, uint32_t bytes, PixelChannel a, PixelChannel r, PixelChannel g,
                                  PixelChannel b)
{
    return PixelLayout{
        0, static_cast<uint8_t>(half ? 0 : 1), static_cast<uint8_t>(half ? 1 : 0), bytes, kNoChannel, {a, r, g, b}};
}

constexpr PixelLayout kRGBA32Layout = PackedLayout(4, Packed(8, 24), Packed(8, 0), Packed(8, 8), Packed(8, 16));
} // namespace

int GetBytesPerPixel(int format)
{
    return BytesPerPixelOf(format);
}

int GetRowBytes(int width, int format)
{
    return width * GetBytesPerPixel(format);
}

// Uncompressed images get room for one more pixel, such as 4 bytes for RGBA32; compressed ones get
// nothing.
int GetExtraAllocationBytes(int format)
{
    return IsCompressedFormat(format) ? 0 : GetBytesPerPixel(format);
}

bool IsCompressedFormat(int format)
{
    return InRange(format, 10, 12) || InRange(format, 24, 29) || InRange(format, 30, 36) || InRange(format, 41, 47) ||
           InRange(format, 48, 59);
}

// ASTC and PVRTC codes answer 1 although they are compressed, so GetGPUTextureSize does not round
// them to a multiple of 4. Their block rounding and minimum sizes are handled inside GetImageSize.
int GetBlockDimension(int format)
{
    return (InRange(format, 10, 12) || InRange(format, 24, 29) || InRange(format, 34, 36) || InRange(format, 41, 47))
               ? 4
               : 1;
}

// The gaps between the ranges reject 28 and 29 (crunched) and 37 to 40. The conversion-only codes
// from 1000 up are rejected too, although GetBytesPerPixel and GetPixelLayout know some of them.
bool IsValidTextureFormat(int format)
{
    return InRange(format, 1, 27) || InRange(format, 30, 36) || InRange(format, 41, 63);
}

bool IsDeviceCheckedTextureFormat(int format)
{
    return InRange(format, 15, 22);
}

bool IsHalfFormat(int format)
{
    return InRange(format, 15, 17);
}

bool IsFloatFormat(int format)
{
    return format == 6 || InRange(format, 18, 20) || format == 23;
}

// Takes in the half and float codes plus two that neither IsHalfFormat nor IsFloatFormat reports:
// 22 (shared exponent) and 24 (BC6H). Code 21 lies between them and is left out.
bool IsHDRFormat(int format)
{
    return format == 6 || InRange(format, 15, 20) || format == 22 || format == 23 || format == 24;
}

bool HasAlphaChannel(int format)
{
    switch (format)
    {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 17:
    case 20:
    case 25:
    case 31:
    case 33:
    case 36:
    case 46:
    case 47:
    case 61:
        return true;
    default:
        return InRange(format, 54, 59);
    }
}

// One number serves both sides, so the 2-bit PVRTC codes answer 16, their wider minimum, although
// GetImageSize pads their height to 8 only.
int GetMinimumDecodeDimension(int format)
{
    if (format == 30 || format == 31)
        return 16;
    if (format == 32 || format == 33 || format == 60 || format == 61)
        return 8;
    if (InRange(format, 10, 12) || InRange(format, 24, 27) || InRange(format, 34, 36) || InRange(format, 41, 47))
        return 4;
    return 1;
}

uint64_t GetImageSize(int width, int height, int format)
{
    if (width < 1 || height < 1)
        return 0;
    // Widening before multiplying keeps large levels from overflowing: 32768 x 32768 at 16 bytes
    // per pixel is 2^34 bytes, too much for 32 bits.
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t h = static_cast<uint64_t>(height);
    switch (format)
    {
    case 10:
    case 26:
    case 35:
        return CeilDiv(w, 4) * CeilDiv(h, 4) * 8;
    case 11:
    case 12:
    case 24:
    case 25:
    case 27:
    case 36:
        return CeilDiv(w, 4) * CeilDiv(h, 4) * 16;
    case 30:
    case 31:
        // PVRTC levels have a smallest stored size, so small mips stop shrinking: a 4 x 4 level
        // counts as 16 x 8 at 2 bits, which is 32 bytes. The 4-bit codes below reach the same 32
        // bytes from 8 x 8.
        return (std::max<uint64_t>(w, 16) * std::max<uint64_t>(h, 8) * 2 + 7) / 8;
    case 32:
    case 33:
        return (std::max<uint64_t>(w, 8) * std::max<uint64_t>(h, 8) * 4 + 7) / 8;
    // ETC and EAC are read in whole 4 x 4 blocks by the device and the decoders alike, so a level
    // whose sides are not multiples of 4 takes its rounded-up blocks (a 6 x 6 ETC level: 32 bytes).
    case 34:
    case 41:
    case 42:
    case 45:
    case 46:
        return CeilDiv(w, 4) * CeilDiv(h, 4) * 8;
    case 43:
    case 44:
    case 47:
        return CeilDiv(w, 4) * CeilDiv(h, 4) * 16;
    case 60:
        return (std::max<uint64_t>(w, 4) * std::max<uint64_t>(h, 4) * 4 + 7) / 8;
    case 61:
        return std::max<uint64_t>(w, 4) * std::max<uint64_t>(h, 4);
    case 21:
        return w * h * 2;
    default:
        break;
    }
    if (InRange(format, 48, 59))
    {
        static const uint64_t kBlock[6] = {4, 5, 6, 8, 10, 12};
        // The RGB codes 48-53 and the RGBA codes 54-59 run through the same six block edges, hence
        // the modulo. Code 57 gives 9 % 6 = 3, an edge of 8, so a 100 x 50 level takes 13 x 7
        // blocks of 16 bytes, 1456 in all.
        const uint64_t b = kBlock[(format - 48) % 6];
        return CeilDiv(w, b) * CeilDiv(h, b) * 16;
    }
    return h * w * static_cast<uint64_t>(GetBytesPerPixel(format));
}

uint64_t GetMipChainSize(int width, int height, int format, int levelCount)
{
    if (width <= 0 || height <= 0)
        return 0;
    uint64_t total = 0;
    // The limit of 32 keeps the shift within the width of int. Levels past the end of the chain
    // still count as 1 x 1. An 8 x 8 DXT1 chain of four levels sums to 32 + 8 + 8 + 8 = 56 bytes,
    // since the small levels still need a whole block.
    for (int i = 0; i < levelCount && i < 32; ++i)
        total += GetImageSize(std::max(1, width >> i), std::max(1, height >> i), format);
    return total;
}

uint64_t GetFullMipChainSize(int width, int height, int format)
{
    return GetMipChainSize(width, height, format, GetMipChainLength(width, height, 1));
}

uint64_t GetMipLevelSize(int width, int height, int format, int level)
{
    if (level < 0 || level >= 32)
        return 0;
    return GetImageSize(std::max(1, width >> level), std::max(1, height >> level), format);
}

// The length is the number of significant bits in the largest side, which counts the 1 x 1 level
// too: 256 x 64 gives 9.
int GetMipChainLength(int width, int height, int depth)
{
    int largest = std::max(width, std::max(height, depth));
    if (largest <= 0)
        return 0;
    int length = 0;
    while (largest > 0)
    {
        ++length;
        largest >>= 1;
    }
    return length;
}

// Compares rounded-up logarithms, so 1024 to 200 gives 10 - 8 = 2, the 256-pixel level. The side
// that shrinks more decides, which can leave the other side below its destination: 1024 x 256 to
// 256 x 256 picks level 2, which is 256 x 64. Enlarging gives 0.
int GetBestSourceMip(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    const int byWidth = CeilLog2(sourceWidth) - CeilLog2(destinationWidth);
    const int byHeight = CeilLog2(sourceHeight) - CeilLog2(destinationHeight);
    return std::max(0, std::max(byWidth, byHeight));
}

bool IsNonPowerOfTwoAllowed(bool hasMipMaps, const TextureSizeCaps& caps)
{
    return hasMipMaps ? caps.npotSupport == 2 : caps.npotSupport > 0;
}

int GetGPUTextureSize(int size, bool hasMipMaps, int format, const TextureSizeCaps& caps)
{
    if (size <= 0)
        return 0;
    uint32_t aligned = static_cast<uint32_t>(size);
    // Block rounding comes first; the power-of-two steps below then start from at least 4 and so
    // keep the multiple of 4. A DXT1 side of 130 becomes 132, and 256 where a power of two is
    // required. Both power-of-two steps may run, as the second leaves an exact power unchanged.
    if (GetBlockDimension(format) == 4)
        aligned = (aligned + 3u) & ~3u;
    if (IsCompressedFormat(format) && caps.npotSupport <= 1 && caps.compressedNeedsPowerOfTwo)
        aligned = NextPowerOfTwo(aligned);
    if (!IsNonPowerOfTwoAllowed(hasMipMaps, caps))
        aligned = NextPowerOfTwo(aligned);
    return static_cast<int>(aligned);
}

// The records are function-local statics, so the returned reference stays valid after the call and
// may be kept.
const PixelLayout& GetPixelLayout(int format)
{
    static const PixelLayout kAlpha8 = PackedLayout(1, Packed(8, 0), kNoChannel, kNoChannel, kNoChannel);
    static const PixelLayout kARGB4444 = PackedLayout(2, Packed(4, 12), Packed(4, 8), Packed(4, 4), Packed(4, 0));
    static const PixelLayout kRGB24 = PackedLayout(3, kNoChannel, Packed(8, 0), Packed(8, 8), Packed(8, 16));
    static const PixelLayout kARGB32 = PackedLayout(4, Packed(8, 0), Packed(8, 8), Packed(8, 16), Packed(8, 24));
    static const PixelLayout kARGBFloat =
        FloatLayout(false, 16, FloatChannel(0), FloatChannel(1), FloatChannel(2), FloatChannel(3));
    static const PixelLayout kRGB565 = PackedLayout(2, kNoChannel, Packed(5, 11), Packed(6, 5), Packed(5, 0));
    static const PixelLayout kBGR24 = PackedLayout(3, kNoChannel, Packed(8, 16), Packed(8, 8), Packed(8, 0));
    static const PixelLayout kRGBA4444 = PackedLayout(2, Packed(4, 0), Packed(4, 12), Packed(4, 8), Packed(4, 4));
    static const PixelLayout kBGRA32 = PackedLayout(4, Packed(8, 24), Packed(8, 16), Packed(8, 8), Packed(8, 0));
    static const PixelLayout kRHalf = FloatLayout(true, 2, kNoChannel, FloatChannel(0), kNoChannel, kNoChannel);
    static const PixelLayout kRGHalf = FloatLayout(true, 4, kNoChannel, FloatChannel(0), FloatChannel(1), kNoChannel);
    static const PixelLayout kRGBAHalf =
        FloatLayout(true, 8, FloatChannel(3), FloatChannel(0), FloatChannel(1), FloatChannel(2));
    static const PixelLayout kRFloat = FloatLayout(false, 4, kNoChannel, FloatChannel(0), kNoChannel, kNoChannel);
    static const PixelLayout kRGFloat = FloatLayout(false, 8, kNoChannel, FloatChannel(0), FloatChannel(1), kNoChannel);
    static const PixelLayout kRGBAFloat =
        FloatLayout(false, 16, FloatChannel(3), FloatChannel(0), FloatChannel(1), FloatChannel(2));
    static const PixelLayout kRGBFloat =
        FloatLayout(false, 12, kNoChannel, FloatChannel(0), FloatChannel(1), FloatChannel(2));
    static const PixelLayout kRG16 = PackedLayout(2, kNoChannel, Packed(8, 8), Packed(8, 0), kNoChannel);
    static const PixelLayout kR8 = PackedLayout(1, kNoChannel, Packed(8, 0), kNoChannel, kNoChannel);
    static const PixelLayout kABGR32 = PackedLayout(4, Packed(8, 0), Packed(8, 24), Packed(8, 16), Packed(8, 8));
    static const PixelLayout kARGB1555 = PackedLayout(2, Packed(1, 15), Packed(5, 10), Packed(5, 5), Packed(5, 0));
    static const PixelLayout kRGBA32 = kRGBA32Layout;
    switch (format)
    {
    case 1:
        return kAlpha8;
    case 2:
        return kARGB4444;
    case 3:
        return kRGB24;
    case 5:
        return kARGB32;
    case 6:
        return kARGBFloat;
    case 7:
        return kRGB565;
    case 8:
        return kBGR24;
    case 13:
        return kRGBA4444;
    case 14:
        return kBGRA32;
    case 15:
        return kRHalf;
    case 16:
        return kRGHalf;
    case 17:
        return kRGBAHalf;
    case 18:
        return kRFloat;
    case 19:
        return kRGFloat;
    case 20:
        return kRGBAFloat;
    case 23:
        return kRGBFloat;
    case 62:
        return kRG16;
    case 63:
        return kR8;
    case kTexFormatABGR32:
        return kABGR32;
    case kTexFormatARGB1555:
        return kARGB1555;
    default:
        // This record says 4 bytes per pixel whatever GetBytesPerPixel answers for the code, so
        // getting a layout back does not show that the code has one of its own.
        return kRGBA32;
    }
}

bool IsDepthRenderTextureFormat(int renderTextureFormat)
{
    return renderTextureFormat == 1 || renderTextureFormat == 3;
}

// Both depth codes, 1 and 3, are in this set too, so a caller that wants colour targets alone must
// also ask IsDepthRenderTextureFormat.
bool IsHDRRenderTextureFormat(int renderTextureFormat)
{
    switch (renderTextureFormat)
    {
    case 1:
    case 2:
    case 3:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 22:
        return true;
    default:
        return false;
    }
}
