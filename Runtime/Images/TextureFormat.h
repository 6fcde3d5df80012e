#pragma once
// Texture-format codes and the pure per-format answers every texture, image, upload and decoding
// path asks: sizes, block shapes, families, mip chains and the channel layouts of pixel conversion.
#include <cstdint>

enum TextureFormat : int
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatRGB9e5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,
    kTexFormatTotalCount = 64,

    // Codes that exist only inside pixel conversion.
    kTexFormatABGR32 = 1000,
    kTexFormatL8 = 1001,
    kTexFormatARGB1555 = 1002,
};

// Zeroed bytes every owning image buffer allocates after its pixels.
constexpr int kImageTailBytes = 16;

int GetBytesPerPixel(int format);
int GetRowBytes(int width, int format);
int GetExtraAllocationBytes(int format);
bool IsCompressedFormat(int format);
int GetBlockDimension(int format);
bool IsValidTextureFormat(int format);
bool IsDeviceCheckedTextureFormat(int format);
bool IsHalfFormat(int format);
bool IsFloatFormat(int format);
bool IsHDRFormat(int format);
bool HasAlphaChannel(int format);
int GetMinimumDecodeDimension(int format);

// Bytes of one level; 0 for a non-positive side and for the crunched codes.
uint64_t GetImageSize(int width, int height, int format);
// Sum of the first levelCount levels (level i: max(1, w >> i) x max(1, h >> i)); 0 when a side is 0.
uint64_t GetMipChainSize(int width, int height, int format, int levelCount);
uint64_t GetFullMipChainSize(int width, int height, int format);
uint64_t GetMipLevelSize(int width, int height, int format, int level);
int GetMipChainLength(int width, int height, int depth);
int GetBestSourceMip(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

// Device non-power-of-two support: 0 none, 1 restricted (no mip maps), 2 full.
struct TextureSizeCaps
{
    int npotSupport = 2;
    bool compressedNeedsPowerOfTwo = false;
};
int GetGPUTextureSize(int size, bool hasMipMaps, int format, const TextureSizeCaps& caps);
bool IsNonPowerOfTwoAllowed(bool hasMipMaps, const TextureSizeCaps& caps);

// Channel layout of a pixel format, used by pixel conversion.
struct PixelChannel
{
    uint32_t bits;  // packed: bit count; float: present 0/1
    uint32_t shift; // packed: shift; float: component index
    uint32_t mask;  // packed: mask; float: 1 << component index
};
struct PixelLayout
{
    uint8_t packedInteger;
    uint8_t float32;
    uint8_t float16;
    uint32_t bytesPerPixel;
    PixelChannel luminance;
    PixelChannel channels[4]; // A, R, G, B
};
// Codes without a record (and unknown codes) answer the RGBA32 record.
const PixelLayout& GetPixelLayout(int format);

// Render-texture format sets.
bool IsDepthRenderTextureFormat(int renderTextureFormat);
bool IsHDRRenderTextureFormat(int renderTextureFormat);
