/*
 * Implements a Metal device in CPU memory, with textures held as byte vectors and GPU work held as
 * closures. Encoders don't touch resources while encoding: they append closures to their command
 * buffer, and commit hands that buffer to its queue, whose completion thread runs the closures in
 * order, presents drawables and then calls the handlers. Draws go through the same path, packed as
 * a MetalDrawCall for MetalExecuteDraw. A global config, guarded by a mutex, decides whether the
 * framework, its classes and its features appear present. Resources captured by queued closures
 * stay referenced until the closures are destroyed.
 */
#include "Platform/Metal/Metal.h"

#include "Platform/Metal/MetalDraw.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
std::mutex g_ConfigMutex;
MetalStandInConfig g_Config;
// Atomic because the deleter that decrements it runs on whichever thread drops the last reference,
// and that can be the completion thread.
std::atomic<int> g_LiveBuffers{0};

const char* const kClassNames[] = {
    "MTLDepthStencilDescriptor",
    "MTLStencilDescriptor",
    "MTLRenderPipelineDescriptor",
    "MTLComputePipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor",
    "MTLRenderPassDescriptor",
    "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor",
    "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor",
    "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor",
    "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor",
    "MTLCompileOptions",
};
// Parallel to kClassNames: entry i describes name i. The name field is filled in by MTLClassNamed
// on lookup, so take entries from there rather than straight from this array.
MTLClass g_Classes[sizeof(kClassNames) / sizeof(kClassNames[0])];

// One row of the format table. MTLGetPixelFormatInfo scans it linearly and stops at the first
// match, so row order is free but a duplicate format value would hide the later row. Leaving a
// format out makes newTextureWithDescriptor refuse it.
struct FormatRow
{
    uint32_t format;
    MTLPixelFormatInfo info;
};
// block width, block height, bytes per block, renderable, unorm8, float32, float16
const FormatRow kFormats[] = {
    {1, {1, 1, 1, true, true, false, false}},
    {10, {1, 1, 1, true, true, false, false}},
    {11, {1, 1, 1, true, true, false, false}},
    {20, {1, 1, 2, true, false, false, false}},
    {25, {1, 1, 2, true, false, false, true}},
    {30, {1, 1, 2, true, true, false, false}},
    {31, {1, 1, 2, true, true, false, false}},
    {40, {1, 1, 2, true, false, false, false}},
    {41, {1, 1, 2, true, false, false, false}},
    {42, {1, 1, 2, true, false, false, false}},
    {53, {1, 1, 4, true, false, false, false}},
    {55, {1, 1, 4, true, false, true, false}},
    {60, {1, 1, 4, true, false, false, false}},
    {65, {1, 1, 4, true, false, false, true}},
    {70, {1, 1, 4, true, true, false, false}},
    {71, {1, 1, 4, true, true, false, false}},
    {80, {1, 1, 4, true, true, false, false}},
    {81, {1, 1, 4, true, true, false, false}},
    {90, {1, 1, 4, true, false, false, false}},
    {92, {1, 1, 4, true, false, false, false}},
    {93, {1, 1, 4, true, false, false, false}},
    {103, {1, 1, 8, true, false, false, false}},
    {105, {1, 1, 8, true, false, true, false}},
    {110, {1, 1, 8, true, false, false, false}},
    {113, {1, 1, 8, true, false, false, false}},
    {115, {1, 1, 8, true, false, false, true}},
    {123, {1, 1, 16, true, false, false, false}},
    {125, {1, 1, 16, true, false, true, false}},
    // PVRTC: 2 bits per pixel in 8 x 4 blocks, 4 bits in 4 x 4 blocks, 8 bytes each.
    {160, {8, 4, 8, false, false, false, false}},
    {161, {8, 4, 8, false, false, false, false}},
    {162, {4, 4, 8, false, false, false, false}},
    {163, {4, 4, 8, false, false, false, false}},
    {164, {8, 4, 8, false, false, false, false}},
    {165, {8, 4, 8, false, false, false, false}},
    {166, {4, 4, 8, false, false, false, false}},
    {167, {4, 4, 8, false, false, false, false}},
    {170, {4, 4, 8, false, false, false, false}},
    {172, {4, 4, 8, false, false, false, false}},
    {174, {4, 4, 16, false, false, false, false}},
    {176, {4, 4, 16, false, false, false, false}},
    {178, {4, 4, 16, false, false, false, false}},
    {179, {4, 4, 16, false, false, false, false}},
    {180, {4, 4, 8, false, false, false, false}},
    {181, {4, 4, 8, false, false, false, false}},
    {182, {4, 4, 8, false, false, false, false}},
    {183, {4, 4, 8, false, false, false, false}},
    {186, {4, 4, 16, false, false, false, false}},
    {188, {5, 5, 16, false, false, false, false}},
    {190, {6, 6, 16, false, false, false, false}},
    {194, {8, 8, 16, false, false, false, false}},
    {198, {10, 10, 16, false, false, false, false}},
    {200, {12, 12, 16, false, false, false, false}},
    {204, {4, 4, 16, false, false, false, false}},
    {206, {5, 5, 16, false, false, false, false}},
    {208, {6, 6, 16, false, false, false, false}},
    {212, {8, 8, 16, false, false, false, false}},
    {216, {10, 10, 16, false, false, false, false}},
    {218, {12, 12, 16, false, false, false, false}},
    {240, {2, 1, 4, false, false, false, false}},
    {252, {1, 1, 4, true, false, true, false}},
    {253, {1, 1, 1, true, false, false, false}},
};

// Halves by shifting and never drops below 1, so a 5-pixel side goes 5, 2, 1, 1. The level must
// stay below 32 for the shift to be defined.
uint32_t MipExtent(uint32_t size, uint32_t level)
{
    return std::max(1u, size >> level);
}

// Exponent 0 covers zero and the subnormals, which count in steps of 2^-24. Otherwise the implicit
// leading bit (1024) is put back, and the 25 subtracted is the bias of 15 plus the 10 mantissa
// bits. For 0x3C00 the exponent is 15 and the mantissa 0, giving 1024 * 2^-10 = 1.
float HalfToFloat(uint16_t h)
{
    const uint32_t sign = (h >> 15) & 1, exponent = (h >> 10) & 31, mantissa = h & 1023;
    float value;
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        value = mantissa != 0 ? NAN : INFINITY;
    else
        value = std::ldexp(static_cast<float>(mantissa | 1024), static_cast<int>(exponent) - 25);
    return sign ? -value : value;
}

// Rebiases the exponent from 127 to 15 and keeps the top 10 of 23 mantissa bits. 1.0f has exponent
// field 127, which becomes 15 and yields 0x3C00. Values too small for a normal half become a
// signed zero, and an exponent of 31 or more becomes a signed infinity.
uint16_t FloatToHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int exponent = static_cast<int>((bits >> 23) & 255) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent <= 0)
        return static_cast<uint16_t>(sign);
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00);
    uint32_t half = sign | (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13);
    // Bit 12 is the highest bit dropped. The increment may carry out of the mantissa into the
    // exponent, and that is the correct next value: 65520 starts as 0x7BFF and becomes 0x7C00,
    // infinity.
    if (mantissa & 0x1000)
        half += 1; // round to nearest
    return static_cast<uint16_t>(half);
}

// Averages `count` pixels (each `pixelBytes`, channels per the format) into `out`.
void AveragePixels(const MTLPixelFormatInfo& info, const uint8_t* const* pixels, int count, size_t pixelBytes,
                   uint8_t* out)
{
    // The count must be at least 1, since every branch divides by it. Float formats have to be
    // decoded before summing, because averaging their raw bytes would mix exponent and mantissa
    // bits.
    if (info.float32)
    {
        for (size_t c = 0; c < pixelBytes / 4; ++c)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
            {
                float v;
                std::memcpy(&v, pixels[i] + c * 4, 4);
                sum += v;
            }
            const float average = sum / static_cast<float>(count);
            std::memcpy(out + c * 4, &average, 4);
        }
        return;
    }
    if (info.float16)
    {
        for (size_t c = 0; c < pixelBytes / 2; ++c)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
            {
                uint16_t v;
                std::memcpy(&v, pixels[i] + c * 2, 2);
                sum += HalfToFloat(v);
            }
            // The sum is kept in 32-bit float and converted back once, so rounding to half
            // precision happens a single time per channel.
            const uint16_t average = FloatToHalf(sum / static_cast<float>(count));
            std::memcpy(out + c * 2, &average, 2);
        }
        return;
    }
    // Byte channels (and, as the nearest defined result, any other packed format).
    for (size_t c = 0; c < pixelBytes; ++c)
    {
        uint32_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum += pixels[i][c];
        // Adding half the count rounds to nearest instead of down: samples 10, 11, 11, 11 sum to
        // 43, and (43 + 2) / 4 gives 11 where plain division would give 10.
        out[c] = static_cast<uint8_t>((sum + static_cast<uint32_t>(count) / 2) / static_cast<uint32_t>(count));
    }
}

// The clear value of a colour attachment in the texture's storage form.
std::vector<uint8_t> EncodeClearColor(uint32_t format, const MTLClearColor& color, size_t pixelBytes)
{
    // The result is one pixel that FillLevel repeats over the level, so its size must match the
    // format's bytes per block.
    std::vector<uint8_t> out(pixelBytes, 0);
    const double rgba[4] = {color.red, color.green, color.blue, color.alpha};
    auto unorm8 = [](double v)
    {
        // The argument order matters for NaN: std::max(0.0, v) returns its first argument when the
        // comparison fails, so a NaN channel clears to 0 instead of reaching lround.
        v = std::min(1.0, std::max(0.0, v));
        return static_cast<uint8_t>(std::lround(v * 255.0));
    };
    switch (format)
    {
    case MTLPixelFormatBGRA8Unorm:
    case MTLPixelFormatBGRA8Unorm_sRGB:
        // Blue comes first in memory. A clear of (1, 0.5, 0, 1) is stored as 0, 128, 255, 255,
        // since 127.5 rounds away from zero.
        out = {unorm8(rgba[2]), unorm8(rgba[1]), unorm8(rgba[0]), unorm8(rgba[3])};
        break;
    case MTLPixelFormatA8Unorm:
        // The single channel of this format is alpha, so it takes the fourth component and not
        // red.
        out[0] = unorm8(rgba[3]);
        break;
    case MTLPixelFormatR8Unorm:
    case MTLPixelFormatR8Unorm_sRGB:
    case MTLPixelFormatRG8Unorm:
    case MTLPixelFormatRG8Unorm_sRGB:
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatRGBA8Unorm_sRGB:
        // pixelBytes doubles as the channel count for these one-byte channels, so a two-channel
        // format takes red and green and ignores the rest.
        for (size_t c = 0; c < pixelBytes; ++c)
            out[c] = unorm8(rgba[c]);
        break;
    case MTLPixelFormatR16Float:
    case MTLPixelFormatRG16Float:
    case MTLPixelFormatRGBA16Float:
        for (size_t c = 0; c < pixelBytes / 2; ++c)
        {
            // Float formats are not clamped, so clear values outside 0..1 survive. Dividing
            // pixelBytes by the channel size gives 1, 2 or 4 channels, which keeps the index
            // within rgba.
            const uint16_t h = FloatToHalf(static_cast<float>(rgba[c]));
            std::memcpy(&out[c * 2], &h, 2);
        }
        break;
    case MTLPixelFormatR32Float:
    case MTLPixelFormatRG32Float:
    case MTLPixelFormatRGBA32Float:
        for (size_t c = 0; c < pixelBytes / 4; ++c)
        {
            const float f = static_cast<float>(rgba[c]);
            std::memcpy(&out[c * 4], &f, 4);
        }
        break;
    case MTLPixelFormatR16Unorm:
    case MTLPixelFormatRG16Unorm:
    case MTLPixelFormatRGBA16Unorm:
        for (size_t c = 0; c < pixelBytes / 2; ++c)
        {
            const uint16_t v = static_cast<uint16_t>(std::lround(std::min(1.0, std::max(0.0, rgba[c])) * 65535.0));
            std::memcpy(&out[c * 2], &v, 2);
        }
        break;
    default:
        // Packed and integer formats: channels as integers, lowest first (what a shader would write).
        for (size_t c = 0; c < pixelBytes && c < 4; ++c)
            out[c] = unorm8(rgba[c]);
        break;
    }
    return out;
}
} // namespace

// Returns false for a format without a table row and leaves info as the caller passed it, so the
// result has to be checked before info is used.
bool MTLGetPixelFormatInfo(uint32_t format, MTLPixelFormatInfo& info)
{
    for (const FormatRow& row : kFormats)
        if (row.format == format)
        {
            info = row.info;
            return true;
        }
    return false;
}

// Takes effect at different times for different readers: class lookups read the config on every
// call, a render encoder reads executeDraws once when it is created, and a device answers from the
// config it was created with.
void SetMetalStandInConfig(const MetalStandInConfig& config)
{
    std::lock_guard<std::mutex> lock(g_ConfigMutex);
    g_Config = config;
}

// Returns a copy made under the lock, so a caller works on one consistent set of values even if
// another thread replaces the config meanwhile.
MetalStandInConfig GetMetalStandInConfig()
{
    std::lock_guard<std::mutex> lock(g_ConfigMutex);
    return g_Config;
}

bool MetalFrameworkLoaded()
{
    return GetMetalStandInConfig().frameworkPresent;
}

// The bundle is a function-local static, so its address is the same on every successful call and
// the caller must not delete it. Only whether the pointer is null depends on the config.
const NSBundle* MetalFrameworkBundle()
{
    static const NSBundle bundle;
    return MetalFrameworkLoaded() ? &bundle : nullptr;
}

// Gives a pointer into a static table, so repeated lookups of one name return the same address and
// nothing is owned by the caller. Null means a null name, an absent framework, a name listed in
// missingClasses, or a name not in kClassNames. Names are matched exactly, including case.
const MTLClass* MTLClassNamed(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const MetalStandInConfig config = GetMetalStandInConfig();
    if (!config.frameworkPresent)
        return nullptr;
    // Checked before the table, so a listed name is reported absent even though kClassNames
    // contains it.
    for (const std::string& missing : config.missingClasses)
        if (missing == name)
            return nullptr;
    for (size_t i = 0; i < sizeof(kClassNames) / sizeof(kClassNames[0]); ++i)
        if (std::strcmp(kClassNames[i], name) == 0)
        {
            g_Classes[i].name = kClassNames[i];
            return &g_Classes[i];
        }
    return nullptr;
}

// Relies on cls->name having been filled in by MTLClassNamed. The one property modelled is usage
// on MTLTextureDescriptor, and the config can switch it off; every other query answers false.
bool MTLClassHasProperty(const MTLClass* cls, const char* property)
{
    if (cls == nullptr || property == nullptr)
        return false;
    return std::strcmp(cls->name, "MTLTextureDescriptor") == 0 && std::strcmp(property, "usage") == 0 &&
           GetMetalStandInConfig().textureUsageProperty;
}

// Compares up to three dot-separated numbers by value: 9.2 is below 10.0 because 9 < 10, although
// a text comparison would order them the other way.
bool MetalSystemVersionAtLeast(const std::string& version, const char* minimum)
{
    const char* a = version.c_str();
    const char* b = minimum;
    for (int part = 0; part < 3; ++part)
    {
        // strtol moves the pointer past the digits it read. At the end of the string it returns 0
        // and stays put, so missing parts count as 0 and 10.3 satisfies a minimum of 10.3.0.
        const long x = std::strtol(a, const_cast<char**>(&a), 10);
        const long y = std::strtol(b, const_cast<char**>(&b), 10);
        if (x != y)
            return x > y;
        if (*a == '.')
            ++a;
        if (*b == '.')
            ++b;
    }
    // All three parts were equal, and an equal version meets the minimum.
    return true;
}

// --- Buffers ---

MTLBuffer::MTLBuffer(size_t length, uint32_t options) : m_Bytes(length, 0), m_Options(options) {}

// --- Textures ---

MTLTextureDescriptor MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(uint32_t pixelFormat, uint32_t width,
                                                                              uint32_t height, bool mipmapped)
{
    MTLTextureDescriptor desc;
    desc.pixelFormat = pixelFormat;
    desc.width = width;
    desc.height = height;
    if (mipmapped)
    {
        // Counts halvings of the longer side down to 1, plus the base level. For 300 x 200 the
        // sides run 300, 150, 75, 37, 18, 9, 4, 2, 1, which makes 9 levels.
        uint32_t levels = 1;
        for (uint32_t size = std::max(width, height); size > 1; size >>= 1)
            ++levels;
        desc.mipmapLevelCount = levels;
    }
    return desc;
}

// Expects a format known to the table, as newTextureWithDescriptor checks first. The order here
// matters: m_Info must be filled before LevelBytes divides by the block size, and m_Levels must be
// sized before Storage indexes it. All levels start zeroed.
MTLTexture::MTLTexture(const MTLTextureDescriptor& descriptor) : m_Desc(descriptor)
{
    MTLGetPixelFormatInfo(m_Desc.pixelFormat, m_Info);
    m_Levels.resize(static_cast<size_t>(SliceCount()) * m_Desc.mipmapLevelCount);
    for (uint32_t slice = 0; slice < SliceCount(); ++slice)
        for (uint32_t level = 0; level < m_Desc.mipmapLevelCount; ++level)
            Storage(level, slice).assign(LevelBytes(level), 0);
}

void MTLTexture::setLabel(const char* label)
{
    // A null label is stored as an empty string, because constructing std::string from a null
    // pointer is undefined.
    Mutex::AutoLock lock(m_Mutex);
    m_Label = label != nullptr ? label : "";
}

std::string MTLTexture::label() const
{
    Mutex::AutoLock lock(m_Mutex);
    // Copied out while the lock is held, so the caller's string is unaffected by a later setLabel.
    return m_Label;
}

uint32_t MTLTexture::LevelWidth(uint32_t level) const
{
    return MipExtent(m_Desc.width, level);
}

uint32_t MTLTexture::LevelHeight(uint32_t level) const
{
    return MipExtent(m_Desc.height, level);
}

// Only 3D textures shrink in depth from level to level; for the other types a level is one image
// deep, and layers or faces are counted by SliceCount.
uint32_t MTLTexture::LevelDepth(uint32_t level) const
{
    return m_Desc.textureType == MTLTextureType3D ? MipExtent(m_Desc.depth, level) : 1;
}

// A slice is a separately stored image with its own mip chain: a cube face or an array layer. A 3D
// texture has one slice, its depth being part of each level.
uint32_t MTLTexture::SliceCount() const
{
    if (m_Desc.textureType == MTLTextureTypeCube)
        return 6;
    if (m_Desc.textureType == MTLTextureType2DArray)
        return m_Desc.arrayLength;
    return 1;
}

// Rounds each side up to whole blocks, then multiplies in depth and samples. A 10 x 10 level in 4
// x 4 blocks of 8 bytes takes 3 x 3 blocks, 72 bytes. A multisample texture holds its sample count
// times as many bytes, which FillLevel and ApplyStore depend on.
size_t MTLTexture::LevelBytes(uint32_t level) const
{
    const size_t blocksX = (LevelWidth(level) + m_Info.blockWidth - 1) / m_Info.blockWidth;
    const size_t blocksY = (LevelHeight(level) + m_Info.blockHeight - 1) / m_Info.blockHeight;
    return blocksX * blocksY * LevelDepth(level) * m_Info.bytesPerBlock * std::max(1u, m_Desc.sampleCount);
}

// Levels of one slice lie next to each other: with 4 levels per slice, slice 2 level 1 is entry 2
// * 4 + 1 = 9. There is no range check and no locking here, so callers validate the indices first
// and hold m_Mutex once the texture is shared.
std::vector<uint8_t>& MTLTexture::Storage(uint32_t level, uint32_t slice)
{
    return m_Levels[static_cast<size_t>(slice) * m_Desc.mipmapLevelCount + level];
}

const std::vector<uint8_t>& MTLTexture::Storage(uint32_t level, uint32_t slice) const
{
    return m_Levels[static_cast<size_t>(slice) * m_Desc.mipmapLevelCount + level];
}

namespace
{
// Where a region's rows of blocks lie in a level's tightly packed storage.
struct RegionRows
{
    // Declaration order is significant. Members are initialised in this order, and rowBytes and
    // levelRow read bw and bpb while levelImage reads levelRow, so moving one ahead of what it
    // reads would use an uninitialised value.
    size_t bw, bh, bpb, rowBytes, rows, levelRow, levelImage;

    // Converts pixel sizes to whole blocks, rounding up. For a 10 x 6 region in a 64 x 32 level
    // with 4 x 4 blocks of 8 bytes, rowBytes is 24, rows is 2, levelRow is 128 and levelImage is
    // 1024. The sample count is not a factor.
    RegionRows(const MTLPixelFormatInfo& info, const MTLRegion& region, uint32_t width, uint32_t height)
        : bw(info.blockWidth), bh(info.blockHeight), bpb(info.bytesPerBlock),
          rowBytes((region.size.width + bw - 1) / bw * bpb), rows((region.size.height + bh - 1) / bh),
          levelRow((width + bw - 1) / bw * bpb), levelImage(levelRow * ((height + bh - 1) / bh))
    {
    }
    // The origin is in pixels and is divided down to blocks, while row already counts block rows
    // within the region. With the layout above, origin (8, 4, 0) and row 1 give (1 + 1) * 128 + 2
    // * 8 = 272.
    size_t Offset(const MTLRegion& region, uint32_t z, size_t row) const
    {
        return (region.origin.z + z) * levelImage + (region.origin.y / bh + row) * levelRow +
               region.origin.x / bw * bpb;
    }
};

// Compares in pixels, with regions that reach exactly to the edge accepted. A 2 x 2 mip of a
// format with 4 x 4 blocks is therefore addressed as 2 x 2, and RegionRows rounds it up to the one
// block that stores it.
bool Inside(const MTLRegion& region, uint32_t width, uint32_t height, uint32_t depth)
{
    return region.origin.x + region.size.width <= width && region.origin.y + region.size.height <= height &&
           region.origin.z + region.size.depth <= depth;
}
} // namespace

void MTLTexture::replaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes,
                               size_t bytesPerRow, size_t bytesPerImage)
{
    // A bad level or slice, or a null source, is ignored silently; a region outside the level is
    // also ignored but logged.
    if (level >= m_Desc.mipmapLevelCount || slice >= SliceCount() || bytes == nullptr)
        return;
    const uint32_t w = LevelWidth(level), h = LevelHeight(level);
    if (!Inside(region, w, h, LevelDepth(level)))
    {
        ErrorString("Metal stand-in: replaceRegion outside the texture level");
        return;
    }
    const RegionRows layout(m_Info, region, w, h);
    // A stride of 0 means tightly packed source data. The row stride is settled first because the
    // default image stride is computed from it.
    if (bytesPerRow == 0)
        bytesPerRow = layout.rowBytes;
    if (bytesPerImage == 0)
        bytesPerImage = bytesPerRow * layout.rows;
    // Held for the whole copy, so a ReadLevel on another thread sees the level either before or
    // after the update and never half written.
    Mutex::AutoLock lock(m_Mutex);
    std::vector<uint8_t>& storage = Storage(level, slice);
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    // Copies one row of blocks at a time, because the caller's stride and the level's own stride
    // may differ. With a zero height or depth the loops do not run.
    for (uint32_t z = 0; z < region.size.depth; ++z)
        for (size_t row = 0; row < layout.rows; ++row)
            std::memcpy(&storage[layout.Offset(region, z, row)], source + z * bytesPerImage + row * bytesPerRow,
                        layout.rowBytes);
}

void MTLTexture::getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const MTLRegion& region,
                          uint32_t level, uint32_t slice) const
{
    if (level >= m_Desc.mipmapLevelCount || slice >= SliceCount() || bytes == nullptr)
        return;
    const uint32_t w = LevelWidth(level), h = LevelHeight(level);
    // Multisample textures are refused because RegionRows computes offsets for one sample per
    // pixel, while their storage interleaves several.
    if (!Inside(region, w, h, LevelDepth(level)) || m_Desc.sampleCount > 1)
    {
        ErrorString("Metal stand-in: getBytes outside the texture level or from a multisample texture");
        return;
    }
    const RegionRows layout(m_Info, region, w, h);
    if (bytesPerRow == 0)
        bytesPerRow = layout.rowBytes;
    // As in replaceRegion, strides of 0 select tight packing, here for the destination. Bytes
    // between rowBytes and a larger bytesPerRow are left untouched in the caller's memory.
    if (bytesPerImage == 0)
        bytesPerImage = bytesPerRow * layout.rows;
    Mutex::AutoLock lock(m_Mutex);
    const std::vector<uint8_t>& storage = Storage(level, slice);
    uint8_t* out = static_cast<uint8_t*>(bytes);
    for (uint32_t z = 0; z < region.size.depth; ++z)
        for (size_t row = 0; row < layout.rows; ++row)
            std::memcpy(out + z * bytesPerImage + row * bytesPerRow, &storage[layout.Offset(region, z, row)],
                        layout.rowBytes);
}

void MTLTexture::FillLevel(uint32_t level, uint32_t slice, const void* pixelValue, size_t pixelBytes)
{
    if (level >= m_Desc.mipmapLevelCount || slice >= SliceCount() || pixelBytes == 0)
        return;
    Mutex::AutoLock lock(m_Mutex);
    std::vector<uint8_t>& storage = Storage(level, slice);
    // Repeats the value across the complete storage, which reaches all depth layers and samples
    // without separate loops. The condition stops before a partial value could run past the end.
    for (size_t at = 0; at + pixelBytes <= storage.size(); at += pixelBytes)
        std::memcpy(&storage[at], pixelValue, pixelBytes);
}

std::vector<uint8_t> MTLTexture::ReadLevel(uint32_t level, uint32_t slice) const
{
    if (level >= m_Desc.mipmapLevelCount || slice >= SliceCount())
        return {};
    Mutex::AutoLock lock(m_Mutex);
    // Hands back a copy taken under the lock, so callers can work on it without blocking others.
    // Changes must go back through WriteLevel.
    return Storage(level, slice);
}

void MTLTexture::WriteLevel(uint32_t level, uint32_t slice, const std::vector<uint8_t>& bytes)
{
    if (level >= m_Desc.mipmapLevelCount || slice >= SliceCount())
        return;
    Mutex::AutoLock lock(m_Mutex);
    std::vector<uint8_t>& storage = Storage(level, slice);
    // Copies no more than the shorter of the two, so the storage keeps its size: a short input
    // leaves the tail as it was, and surplus input is dropped.
    std::memcpy(storage.data(), bytes.data(), std::min(storage.size(), bytes.size()));
}

// --- Device ---

bool MTLDevice::supportsFeatureSet(int featureSet) const
{
    switch (featureSet)
    {
    case MTLFeatureSet_iOS_GPUFamily1_v1:
        return true;
    case MTLFeatureSet_iOS_GPUFamily2_v1:
        return m_Config.family2;
    case MTLFeatureSet_iOS_GPUFamily3_v1:
        return m_Config.family3;
    case MTLFeatureSet_iOS_GPUFamily3_v2:
        return m_Config.family3v2;
    default:
        return false;
    }
}

// The mask has one bit per sample count, with the count itself as the bit number: 2 and 4 samples
// are bits 2 and 4, a mask of 4 + 16 = 20. One sample is accepted whatever the mask says, and the
// limit of 32 keeps the shift defined.
bool MTLDevice::supportsTextureSampleCount(uint32_t count) const
{
    if (count == 1)
        return true;
    return count < 32 && (m_Config.sampleCountMask & (1u << count)) != 0;
}

MTLRef<MTLBuffer> MTLDevice::newBufferWithLength(size_t length, uint32_t options)
{
    if (length == 0)
        return nullptr;
    g_LiveBuffers.fetch_add(1);
    // The custom deleter keeps LiveBufferCount accurate by giving back the count when the last
    // reference goes, so buffers must be created here to be counted.
    return MTLRef<MTLBuffer>(new MTLBuffer(length, options),
                             [](MTLBuffer* buffer)
                             {
                                 g_LiveBuffers.fetch_sub(1);
                                 delete buffer;
                             });
}

// A null source still yields a buffer, left zero-filled. A length of 0 yields null, as in
// newBufferWithLength. The bytes are copied, so the caller may release its memory afterwards.
MTLRef<MTLBuffer> MTLDevice::newBufferWithBytes(const void* bytes, size_t length, uint32_t options)
{
    MTLRef<MTLBuffer> buffer = newBufferWithLength(length, options);
    if (buffer != nullptr && bytes != nullptr)
        std::memcpy(buffer->contents(), bytes, length);
    return buffer;
}

// One counter serves the whole process, so the result spans buffers of all devices.
int MTLDevice::LiveBufferCount()
{
    return g_LiveBuffers.load();
}

MTLRef<MTLTexture> MTLDevice::newTextureWithDescriptor(const MTLTextureDescriptor& desc)
{
    MTLPixelFormatInfo info;
    char message[192];
    // info is filled only as a side effect; what matters here is whether the format exists.
    // MTLTexture's size arithmetic depends on that check.
    if (!MTLGetPixelFormatInfo(desc.pixelFormat, info))
    {
        std::snprintf(message, sizeof(message), "Metal stand-in: pixel format %u is not supported", desc.pixelFormat);
        ErrorString(message);
        return nullptr;
    }
    const uint32_t limit = m_Config.maxTextureSize;
    // Longest possible mip chain: a 256 x 64 texture allows 9 levels. Depth takes part only for 3D
    // textures, since it is the only type whose depth shrinks.
    uint32_t chain = 1;
    for (uint32_t size = std::max({desc.width, desc.height, desc.textureType == MTLTextureType3D ? desc.depth : 1u});
         size > 1; size >>= 1)
        ++chain;
    const bool arrayType = desc.textureType == MTLTextureType2DArray;
    // Sample count and type have to agree: more than one sample requires the multisample type, and
    // that type allows a single level. Zero extents, levels or layers are refused too, so
    // MTLTexture is not built with empty storage through this route.
    if (desc.width == 0 || desc.height == 0 || desc.depth == 0 || desc.width > limit || desc.height > limit ||
        desc.depth > limit || desc.mipmapLevelCount == 0 || desc.mipmapLevelCount > chain || desc.arrayLength == 0 ||
        (arrayType && desc.arrayLength > 2048) || !supportsTextureSampleCount(desc.sampleCount) ||
        (desc.sampleCount > 1 && desc.textureType != MTLTextureType2DMultisample) ||
        (desc.textureType == MTLTextureType2DMultisample && desc.mipmapLevelCount != 1))
    {
        std::snprintf(message, sizeof(message),
                      "Metal stand-in: texture descriptor refused (%u x %u x %u, %u levels, %u samples, format %u)",
                      desc.width, desc.height, desc.depth, desc.mipmapLevelCount, desc.sampleCount, desc.pixelFormat);
        ErrorString(message);
        return nullptr;
    }
    return std::make_shared<MTLTexture>(desc);
}

MTLRef<MTLCommandQueue> MTLDevice::newCommandQueue()
{
    return std::make_shared<MTLCommandQueue>();
}

// Returns null when the config says the framework is absent, so callers need the null check. The
// device receives the config as read here and uses its own m_Config for later capability answers.
MTLRef<MTLDevice> MTLCreateSystemDefaultDevice()
{
    const MetalStandInConfig config = GetMetalStandInConfig();
    if (!config.frameworkPresent)
        return nullptr;
    return std::make_shared<MTLDevice>(config);
}

// --- Command buffers ---

void MTLCommandBuffer::enqueue()
{
    // Changes only the reported status. The place in the queue is decided by commit, which is what
    // calls Submit.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Status == MTLCommandBufferStatusNotEnqueued)
        m_Status = MTLCommandBufferStatusEnqueued;
}

void MTLCommandBuffer::commit()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Status values must ascend in the order a buffer passes through them, because this test
        // and the one in waitUntilCompleted compare by size. A second commit returns here, so the
        // work is submitted once.
        if (m_Status >= MTLCommandBufferStatusCommitted)
            return;
        m_Status = MTLCommandBufferStatusCommitted;
    }
    // m_Mutex has been released by now, and has to be: Execute locks it again, and std::mutex is
    // not recursive. If the queue is already gone, the work runs on the calling thread.
    // shared_from_this requires the buffer to be owned by a shared pointer.
    if (MTLRef<MTLCommandQueue> queue = m_Queue.lock())
        queue->Submit(shared_from_this());
    else
        Execute();
}

void MTLCommandBuffer::waitUntilCompleted()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Status < MTLCommandBufferStatusCommitted)
        return; // never committed: it would never complete
    // The predicate also covers a buffer that finished before this call. Do not wait from inside a
    // work item: the status can advance only after that item returns on the same thread.
    m_Completed.wait(lock, [this] { return m_Status == MTLCommandBufferStatusCompleted; });
}

MTLCommandBufferStatus MTLCommandBuffer::status() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Status;
}

void MTLCommandBuffer::addCompletedHandler(std::function<void(MTLCommandBuffer&)> handler)
{
    // Execute takes the handler list once, so handlers should be added before commit.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Handlers.push_back(std::move(handler));
}

void MTLCommandBuffer::presentDrawable(const MTLRef<CAMetalDrawable>& drawable)
{
    if (drawable == nullptr)
        return;
    // Kept apart from m_Work: drawables are presented after all the work, wherever in the encoding
    // this call was made.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Drawables.push_back(drawable);
}

void MTLCommandBuffer::AddWork(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Work.push_back(std::move(work));
}

MTLRef<MTLRenderCommandEncoder>
MTLCommandBuffer::renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor& descriptor)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The lock covers just the counter. The encoder must be created outside it, since its
        // constructor calls AddWork, which takes the same mutex.
        ++m_RenderEncoders;
    }
    return std::make_shared<MTLRenderCommandEncoder>(*this, descriptor);
}

MTLRef<MTLBlitCommandEncoder> MTLCommandBuffer::blitCommandEncoder()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_BlitEncoders;
    }
    return std::make_shared<MTLBlitCommandEncoder>(*this);
}

// Runs the buffer from start to finish on the calling thread: work, presents, the retired
// callback, the status change, then handlers. The optional callback lets the queue adjust its
// running count at the right moment.
void MTLCommandBuffer::Execute(const std::function<void()>& retired)
{
    std::vector<std::function<void()>> work;
    std::vector<MTLRef<CAMetalDrawable>> drawables;
    {
        // Swapping the lists out lets the closures run without the lock, so they may call status()
        // or block on other locks. The local lists also release the captured resources when this
        // function ends.
        std::lock_guard<std::mutex> lock(m_Mutex);
        work.swap(m_Work);
        drawables.swap(m_Drawables);
        m_Status = MTLCommandBufferStatusScheduled;
    }
    // In the order encoders appended them, which makes a pass's clear come before its draws and
    // its resolve after them.
    for (std::function<void()>& item : work)
        item();
    // Comes after all the work, so the layer receives the finished image.
    for (const MTLRef<CAMetalDrawable>& drawable : drawables)
        drawable->Present();
    // Runs before the status turns Completed, so a thread that sees Completed no longer finds this
    // buffer in the queue's PendingCount.
    if (retired)
        retired();
    std::vector<std::function<void(MTLCommandBuffer&)>> handlers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Status = MTLCommandBufferStatusCompleted;
        handlers.swap(m_Handlers);
    }
    // Called without the lock, so a handler can query this buffer. The status already reads
    // Completed at this point.
    for (std::function<void(MTLCommandBuffer&)>& handler : handlers)
        handler(*this);
    // Waiters wake only after the handlers ran, as completion handlers run before the wait returns.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Completed.notify_all();
}

// --- Encoders: the work they append runs on the completion thread ---

MTLRenderCommandEncoder::MTLRenderCommandEncoder(MTLCommandBuffer& owner, const MTLRenderPassDescriptor& descriptor)
    : m_Owner(owner), m_Desc(descriptor), m_Execute(GetMetalStandInConfig().executeDraws)
{
    // A local copy for the closure to capture. The closure holds no pointer to the encoder, which
    // may be destroyed before the completion thread gets to this work.
    MTLRenderPassDescriptor desc = m_Desc;
    // Queued at construction, so the clear precedes any draw from this encoder, and a pass without
    // draws still clears its attachments. Attachments with another load action keep their
    // contents.
    m_Owner.AddWork(
        [desc]
        {
            for (const MTLRenderPassColorAttachmentDescriptor& color : desc.colorAttachments)
            {
                if (color.texture == nullptr || color.loadAction != MTLLoadActionClear)
                    continue;
                MTLPixelFormatInfo info;
                if (!MTLGetPixelFormatInfo(color.texture->pixelFormat(), info))
                    continue;
                const std::vector<uint8_t> value =
                    EncodeClearColor(color.texture->pixelFormat(), color.clearColor, info.bytesPerBlock);
                color.texture->FillLevel(color.level, color.slice, value.data(), value.size());
            }
            if (desc.depthAttachment.texture != nullptr && desc.depthAttachment.loadAction == MTLLoadActionClear)
            {
                // Written as one 4-byte float per sample, the storage form of a 32-bit float depth
                // texture.
                const float depth = static_cast<float>(desc.depthAttachment.clearDepth);
                desc.depthAttachment.texture->FillLevel(desc.depthAttachment.level, desc.depthAttachment.slice, &depth,
                                                        4);
            }
            if (desc.stencilAttachment.texture != nullptr && desc.stencilAttachment.loadAction == MTLLoadActionClear)
            {
                // Only the low 8 bits of the clear value are kept, so 0x1FF clears to 0xFF.
                const uint8_t stencil = static_cast<uint8_t>(desc.stencilAttachment.clearStencil);
                desc.stencilAttachment.texture->FillLevel(desc.stencilAttachment.level, desc.stencilAttachment.slice,
                                                          &stencil, 1);
            }
        });
}

namespace
{
// Store actions of one attachment: a resolve averages the samples into the resolve texture; a
// discarded multisample or don't-care store leaves the contents undefined (kept here).
void ApplyStore(const MTLRenderPassAttachmentDescriptor& attachment)
{
    if (attachment.texture == nullptr || attachment.resolveTexture == nullptr)
        return;
    if (attachment.storeAction != MTLStoreActionMultisampleResolve &&
        attachment.storeAction != MTLStoreActionStoreAndMultisampleResolve)
        return;
    MTLPixelFormatInfo info;
    if (!MTLGetPixelFormatInfo(attachment.texture->pixelFormat(), info))
        return;
    // At least 1, because the count divides the source size below. A single-sample source then
    // resolves as a plain copy of each pixel.
    const uint32_t samples = std::max(1u, attachment.texture->sampleCount());
    const std::vector<uint8_t> source = attachment.texture->ReadLevel(attachment.level, attachment.slice);
    // Starts from the target's present contents, so pixels beyond the overlap keep their values
    // when the whole level is written back.
    std::vector<uint8_t> resolved =
        attachment.resolveTexture->ReadLevel(attachment.resolveLevel, attachment.resolveSlice);
    const size_t pixelBytes = info.bytesPerBlock;
    // Bounded by the smaller of the two images. A 4-sample, 4-byte source of 64 bytes holds 64 /
    // 16 = 4 pixels, so at most 4 target pixels change.
    const size_t pixels = std::min(source.size() / (pixelBytes * samples), resolved.size() / pixelBytes);
    std::vector<const uint8_t*> each(samples);
    for (size_t p = 0; p < pixels; ++p)
    {
        // Samples of one pixel are adjacent: with 4 samples, pixel 2 occupies entries 8 to 11.
        for (uint32_t s = 0; s < samples; ++s)
            each[s] = &source[(p * samples + s) * pixelBytes];
        AveragePixels(info, each.data(), static_cast<int>(samples), pixelBytes, &resolved[p * pixelBytes]);
    }
    attachment.resolveTexture->WriteLevel(attachment.resolveLevel, attachment.resolveSlice, resolved);
}
} // namespace

void MTLRenderCommandEncoder::setVertexBuffer(const MTLRef<MTLBuffer>& buffer, size_t offset, uint32_t index)
{
    // Noted before the range check, so callCount includes calls whose index is refused, while
    // m_BufferBinds counts just the accepted ones.
    Note("setVertexBuffer");
    if (index >= 31)
        return;
    // The same buffer again takes only the new offset (no reference traffic).
    if (m_Buffers[0][index].buffer != buffer)
        m_Buffers[0][index].buffer = buffer;
    m_Buffers[0][index].offset = offset;
    ++m_BufferBinds;
}

void MTLRenderCommandEncoder::setFragmentBuffer(const MTLRef<MTLBuffer>& buffer, size_t offset, uint32_t index)
{
    Note("setFragmentBuffer");
    if (index >= 31)
        return;
    // Comparing first avoids the atomic reference-count updates of a shared pointer when only the
    // offset moves.
    if (m_Buffers[1][index].buffer != buffer)
        m_Buffers[1][index].buffer = buffer;
    m_Buffers[1][index].offset = offset;
    ++m_BufferBinds;
}

// Adds up all entries with a matching name, so the total holds even if m_Calls lists a name more
// than once. An operation that was never noted gives 0.
int MTLRenderCommandEncoder::callCount(const std::string& operation) const
{
    int count = 0;
    for (const auto& call : m_Calls)
        if (operation == call.first)
            count += call.second;
    return count;
}

void MTLRenderCommandEncoder::setRenderPipelineState(const MTLRef<MTLRenderPipelineState>& state)
{
    Note("setRenderPipelineState");
    // Like the other setters, this changes only the recorded state. It stays in force until
    // replaced, and each executed draw takes its own copy.
    m_Recorded.pipeline = state;
}

void MTLRenderCommandEncoder::setDepthStencilState(const MTLRef<MTLDepthStencilState>& state)
{
    Note("setDepthStencilState");
    m_Recorded.depthStencil = state;
}

void MTLRenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    Note("setStencilReferenceValue");
    m_Recorded.stencilReference = value;
}

void MTLRenderCommandEncoder::setCullMode(uint32_t mode)
{
    Note("setCullMode");
    m_Recorded.cullMode = mode;
}

void MTLRenderCommandEncoder::setFrontFacingWinding(uint32_t winding)
{
    Note("setFrontFacingWinding");
    m_Recorded.winding = winding;
}

void MTLRenderCommandEncoder::setDepthBias(float bias, float slopeScale, float)
{
    Note("setDepthBias");
    m_Recorded.depthBias = bias;
    m_Recorded.slopeScale = slopeScale;
}

void MTLRenderCommandEncoder::setTriangleFillMode(uint32_t mode)
{
    Note("setTriangleFillMode");
    m_Recorded.fillMode = mode;
}

void MTLRenderCommandEncoder::setScissorRect(const MTLScissorRect& rect)
{
    Note("setScissorRect");
    m_Recorded.scissor = rect;
    // Tells Draw that a rectangle was given, so an unset scissor can be told apart from one whose
    // fields are all zero.
    m_ScissorSet = true;
}

void MTLRenderCommandEncoder::setVertexTexture(const MTLRef<MTLTexture>& texture, uint32_t index)
{
    Note("setVertexTexture");
    // 31 slots per stage, matching the loop in Draw that copies them. Higher indices are noted but
    // bind nothing. A null texture clears the slot.
    if (index < 31)
        m_Recorded.textures[0][index] = texture;
}

void MTLRenderCommandEncoder::setFragmentTexture(const MTLRef<MTLTexture>& texture, uint32_t index)
{
    Note("setFragmentTexture");
    if (index < 31)
        m_Recorded.textures[1][index] = texture;
}

void MTLRenderCommandEncoder::setVertexSamplerState(const MTLRef<MTLSamplerState>& sampler, uint32_t index)
{
    Note("setVertexSamplerState");
    // Samplers have 16 slots per stage instead of 31, and Draw copies them in a separate loop for
    // that reason.
    if (index < 16)
        m_Recorded.samplers[0][index] = sampler;
}

void MTLRenderCommandEncoder::setFragmentSamplerState(const MTLRef<MTLSamplerState>& sampler, uint32_t index)
{
    Note("setFragmentSamplerState");
    if (index < 16)
        m_Recorded.samplers[1][index] = sampler;
}

void MTLRenderCommandEncoder::Draw(uint32_t type, uint32_t start, uint32_t count, uint32_t instances, bool indexed,
                                   uint32_t indexType, const MTLRef<MTLBuffer>& indexBuffer, size_t indexOffset,
                                   const MTLRef<MTLBuffer>& indirectBuffer, size_t indirectOffset)
{
    // Set before the early return, so the encoder knows a draw was encoded even when executing
    // draws is switched off.
    m_Drew = true;
    if (!m_Execute)
        return;
    // Snapshot of the state at encoding time. The setters may change m_Recorded again before the
    // completion thread runs this draw, so reading it later would give the wrong state. Any state
    // added to the encoder has to be copied here as well. Buffers and textures are captured by
    // reference, so their contents are those present at execution time.
    auto draw = std::make_shared<MetalDrawCall>();
    draw->pipeline = m_Recorded.pipeline;
    draw->depthStencil = m_Recorded.depthStencil;
    draw->stencilReference = m_Recorded.stencilReference;
    draw->cullMode = m_Recorded.cullMode;
    draw->winding = m_Recorded.winding;
    draw->fillMode = m_Recorded.fillMode;
    draw->depthBias = m_Recorded.depthBias;
    draw->slopeScale = m_Recorded.slopeScale;
    draw->viewportSet = m_ViewportSet;
    draw->viewport = m_Viewport;
    draw->scissorSet = m_ScissorSet;
    draw->scissor = m_Recorded.scissor;
    for (int stage = 0; stage < 2; ++stage)
    {
        for (int i = 0; i < 31; ++i)
        {
            draw->buffers[stage][i] = m_Buffers[stage][i].buffer;
            draw->offsets[stage][i] = m_Buffers[stage][i].offset;
            draw->textures[stage][i] = m_Recorded.textures[stage][i];
        }
        for (int i = 0; i < 16; ++i)
            draw->samplers[stage][i] = m_Recorded.samplers[stage][i];
    }
    draw->primitive = type;
    draw->vertexStart = start;
    draw->count = count;
    draw->instances = instances;
    draw->indexed = indexed;
    draw->indexType = indexType;
    draw->indexBuffer = indexBuffer;
    draw->indexOffset = indexOffset;
    draw->indirectBuffer = indirectBuffer;
    draw->indirectOffset = indirectOffset;
    const MTLRenderPassDescriptor pass = m_Desc;
    // The list of reported errors is shared by the draws of this encoder, and holding it by shared
    // pointer keeps it alive after the encoder is gone.
    std::shared_ptr<std::vector<std::string>> said = m_DrawErrors;
    m_Owner.AddWork(
        [draw, pass, said]
        {
            std::string error;
            // Returns true when the draw was carried out; otherwise error says why it was not.
            if (MetalExecuteDraw(*draw, pass, error))
                return;
            // Each distinct message is logged once, so a repeated unsupported draw does not flood
            // the log.
            if (std::find(said->begin(), said->end(), error) != said->end())
                return;
            said->push_back(error);
            ErrorString(("Metal stand-in: a draw is not run by the executor: " + error).c_str());
        });
}

void MTLRenderCommandEncoder::drawPrimitives(uint32_t type, uint32_t vertexStart, uint32_t vertexCount,
                                             uint32_t instanceCount)
{
    Note("drawPrimitives");
    m_Recorded.lastPrimitive = type;
    m_Recorded.lastCount = vertexCount;
    m_Recorded.lastInstances = instanceCount;
    // The false and the null buffers mark this as neither indexed nor indirect.
    Draw(type, vertexStart, vertexCount, instanceCount, false, 0, nullptr, 0, nullptr, 0);
}

void MTLRenderCommandEncoder::drawIndexedPrimitives(uint32_t type, uint32_t indexCount, uint32_t indexType,
                                                    const MTLRef<MTLBuffer>& indexBuffer, size_t indexBufferOffset,
                                                    uint32_t instanceCount)
{
    Note("drawIndexedPrimitives");
    m_Recorded.lastPrimitive = type;
    m_Recorded.lastCount = indexCount;
    m_Recorded.lastInstances = instanceCount;
    // Recorded in bytes, as given by the caller. The vertex start passed on below is 0, since the
    // indices choose the vertices.
    m_Recorded.lastIndexOffset = indexBufferOffset;
    Draw(type, 0, indexCount, instanceCount, true, indexType, indexBuffer, indexBufferOffset, nullptr, 0);
}

void MTLRenderCommandEncoder::drawPrimitives(uint32_t type, const MTLRef<MTLBuffer>& indirectBuffer,
                                             size_t indirectBufferOffset)
{
    // Noted under its own name, so callCount can tell indirect draws from direct ones although the
    // methods are overloads.
    Note("drawPrimitivesIndirect");
    m_Recorded.lastPrimitive = type;
    m_Recorded.lastIndirectBuffer = indirectBuffer;
    m_Recorded.lastIndirectOffset = indirectBufferOffset;
    // Start, count and instances are passed as 0 because an indirect draw takes them from the
    // indirect buffer. lastCount and lastInstances keep the values of the latest direct draw.
    Draw(type, 0, 0, 0, false, 0, nullptr, 0, indirectBuffer, indirectBufferOffset);
}

void MTLRenderCommandEncoder::drawIndexedPrimitives(uint32_t type, uint32_t indexType,
                                                    const MTLRef<MTLBuffer>& indexBuffer, size_t indexBufferOffset,
                                                    const MTLRef<MTLBuffer>& indirectBuffer,
                                                    size_t indirectBufferOffset)
{
    Note("drawIndexedPrimitivesIndirect");
    m_Recorded.lastPrimitive = type;
    m_Recorded.lastIndexOffset = indexBufferOffset;
    m_Recorded.lastIndirectBuffer = indirectBuffer;
    m_Recorded.lastIndirectOffset = indirectBufferOffset;
    // Both buffers travel with the draw: one supplies the indices, the other the draw arguments,
    // each with its own offset.
    Draw(type, 0, 0, 0, true, indexType, indexBuffer, indexBufferOffset, indirectBuffer, indirectBufferOffset);
}

void MTLRenderCommandEncoder::endEncoding()
{
    // A second call does nothing, which keeps the resolve from being queued twice.
    if (m_Ended)
        return;
    m_Ended = true;
    MTLRenderPassDescriptor desc = m_Desc;
    // Call this after the last draw: closures run in the order appended, so the resolve sees only
    // draws encoded before it.
    m_Owner.AddWork(
        [desc]
        {
            for (const MTLRenderPassColorAttachmentDescriptor& color : desc.colorAttachments)
                ApplyStore(color);
            ApplyStore(desc.depthAttachment);
            ApplyStore(desc.stencilAttachment);
        });
}

void MTLBlitCommandEncoder::copyFromTexture(const MTLRef<MTLTexture>& source, uint32_t sourceSlice,
                                            uint32_t sourceLevel, MTLOrigin sourceOrigin, MTLSize sourceSize,
                                            const MTLRef<MTLTexture>& destination, uint32_t destinationSlice,
                                            uint32_t destinationLevel, MTLOrigin destinationOrigin)
{
    if (source == nullptr || destination == nullptr)
        return;
    // Capturing by value keeps both textures referenced until the copy has run, even if the caller
    // drops them right after encoding.
    m_Owner.AddWork(
        [=]
        {
            MTLPixelFormatInfo si, di;
            // Formats may differ as long as the blocks have equal byte size and width, because
            // bytes are moved without conversion.
            if (!MTLGetPixelFormatInfo(source->pixelFormat(), si) ||
                !MTLGetPixelFormatInfo(destination->pixelFormat(), di) || si.bytesPerBlock != di.bytesPerBlock ||
                si.blockWidth != di.blockWidth)
            {
                ErrorString("Metal stand-in: copy between textures of incompatible formats");
                return;
            }
            const size_t rowBlocks = (sourceSize.width + si.blockWidth - 1) / si.blockWidth;
            const size_t rows = (sourceSize.height + si.blockHeight - 1) / si.blockHeight;
            const size_t rowBytes = rowBlocks * si.bytesPerBlock;
            // The staging copy lets source and destination be the same texture, and means getBytes
            // and replaceRegion lock one after the other instead of both at once. For 64 x 64
            // pixels in 4 x 4 blocks of 8 bytes it holds 16 rows of 128 bytes, 2048 in all.
            std::vector<uint8_t> bytes(rowBytes * rows * std::max(1u, sourceSize.depth));
            MTLRegion from{sourceOrigin, sourceSize};
            source->getBytes(bytes.data(), rowBytes, rowBytes * rows, from, sourceLevel, sourceSlice);
            MTLRegion to{destinationOrigin, sourceSize};
            destination->replaceRegion(to, destinationLevel, destinationSlice, bytes.data(), rowBytes, rowBytes * rows);
        });
}

void MTLBlitCommandEncoder::copyFromBuffer(const MTLRef<MTLBuffer>& source, size_t sourceOffset,
                                           const MTLRef<MTLBuffer>& destination, size_t destinationOffset, size_t size)
{
    if (source == nullptr || destination == nullptr)
        return;
    m_Owner.AddWork(
        [=]
        {
            // Checked when the work runs. A range that passes the end of either buffer makes the
            // entire copy a no-op.
            if (sourceOffset + size > source->length() || destinationOffset + size > destination->length())
                return;
            // memmove and not memcpy, since source and destination may be the same buffer with
            // overlapping ranges.
            std::memmove(static_cast<uint8_t*>(destination->contents()) + destinationOffset,
                         static_cast<uint8_t*>(source->contents()) + sourceOffset, size);
        });
}

void MTLBlitCommandEncoder::generateMipmapsForTexture(const MTLRef<MTLTexture>& texture)
{
    if (texture == nullptr)
        return;
    m_Owner.AddWork(
        [texture]
        {
            MTLPixelFormatInfo info;
            // Averaging needs individually addressable pixels, so formats with wider blocks are
            // skipped, as are multisample textures.
            if (!MTLGetPixelFormatInfo(texture->pixelFormat(), info) || info.blockWidth != 1 ||
                texture->sampleCount() > 1)
                return;
            const size_t pixelBytes = info.bytesPerBlock;
            for (uint32_t slice = 0; slice < texture->SliceCount(); ++slice)
                for (uint32_t level = 1; level < texture->mipmapLevelCount(); ++level)
                {
                    const std::vector<uint8_t> upper = texture->ReadLevel(level - 1, slice);
                    std::vector<uint8_t> lower = texture->ReadLevel(level, slice);
                    const uint32_t uw = texture->LevelWidth(level - 1), uh = texture->LevelHeight(level - 1);
                    const uint32_t ud = texture->LevelDepth(level - 1);
                    const uint32_t w = texture->LevelWidth(level), h = texture->LevelHeight(level);
                    const uint32_t d = texture->LevelDepth(level);
                    for (uint32_t z = 0; z < d; ++z)
                        for (uint32_t y = 0; y < h; ++y)
                            for (uint32_t x = 0; x < w; ++x)
                            {
                                // Room for the largest case, 2 x 2 x 2 taps for a 3D level.
                                const uint8_t* taps[8];
                                int count = 0;
                                // An axis that has already shrunk to 1 contributes a single tap,
                                // so a 4 x 1 level is averaged from 2 pixels and not from
                                // duplicates. A normal 2D level gives 4.
                                for (uint32_t dz = 0; dz < (ud > 1 ? 2u : 1u); ++dz)
                                    for (uint32_t dy = 0; dy < (uh > 1 ? 2u : 1u); ++dy)
                                        for (uint32_t dx = 0; dx < (uw > 1 ? 2u : 1u); ++dx)
                                        {
                                            // Linear index by layer, row and column, scaled to
                                            // bytes. In a 4 x 4 level, target pixel (1, 1) with dx
                                            // 1 and dy 0 reads row 2, column 3, which is pixel 11.
                                            const size_t at = ((static_cast<size_t>(std::min(z * 2 + dz, ud - 1)) * uh +
                                                                std::min(y * 2 + dy, uh - 1)) *
                                                                   uw +
                                                               std::min(x * 2 + dx, uw - 1)) *
                                                              pixelBytes;
                                            taps[count++] = &upper[at];
                                        }
                                AveragePixels(info, taps, count, pixelBytes,
                                              &lower[((static_cast<size_t>(z) * h + y) * w + x) * pixelBytes]);
                            }
                    texture->WriteLevel(level, slice, lower);
                }
        });
}

// --- Queue and its completion thread ---

struct MTLCommandQueue::ThreadHolder
{
    Thread thread;
};

// The thread starts in the body, once all members are initialised, because CompletionThread uses
// the queue's mutex, condition and list straight away.
MTLCommandQueue::MTLCommandQueue() : m_Thread(new ThreadHolder)
{
    m_Thread->thread.SetName("Metal completion");
    m_Thread->thread.Run(&MTLCommandQueue::CompletionThread, this);
}

MTLCommandQueue::~MTLCommandQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Quit = true;
        // Lifting the hold is required for shutdown: the thread exits only when nothing is
        // pending, and held buffers would never be taken, leaving WaitForExit blocked. Buffers
        // already submitted are still executed.
        m_Held = false;
    }
    m_Wake.notify_all();
    m_Thread->thread.WaitForExit();
}

MTLRef<MTLCommandBuffer> MTLCommandQueue::commandBuffer()
{
    // The buffer refers back to the queue weakly, which is why commit has to lock m_Queue first.
    // The queue itself must be owned by a shared pointer for shared_from_this to work.
    return std::make_shared<MTLCommandBuffer>(shared_from_this());
}

void MTLCommandQueue::Submit(const MTLRef<MTLCommandBuffer>& buffer)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The list holds a reference, so a committed buffer survives until it has run even if the
        // caller lets go of it.
        m_Pending.push_back(buffer);
    }
    m_Wake.notify_all();
}

// Stops further buffers from being started; one that is already executing finishes. Earlier
// release credits are cleared, so each hold begins from zero.
void MTLCommandQueue::HoldCompletion()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Held = true;
    m_Released = 0;
}

// Grants credits for that many buffers while the hold stays on. With 3 buffers pending under a
// hold, ReleaseCompletion(1) lets the oldest run and leaves PendingCount at 2 afterwards.
void MTLCommandQueue::ReleaseCompletion(int count)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Released += count;
    }
    m_Wake.notify_all();
}

void MTLCommandQueue::ResumeCompletion()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Held = false;
    }
    m_Wake.notify_all();
}

// Includes the buffer being executed, so it does not drop until that buffer's work and presents
// are done. The running share falls just before completion handlers are called.
int MTLCommandQueue::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(m_Pending.size()) + m_Running;
}

// Body of the queue's single worker. One thread taking buffers from the front is what makes them
// run in commit order and never overlap within a queue.
void* MTLCommandQueue::CompletionThread(void* self)
{
    MTLCommandQueue& queue = *static_cast<MTLCommandQueue*>(self);
    for (;;)
    {
        // Declared inside the loop so the reference is released before the next wait; otherwise an
        // idle queue would keep its last buffer alive.
        MTLRef<MTLCommandBuffer> next;
        {
            std::unique_lock<std::mutex> lock(queue.m_Mutex);
            queue.m_Wake.wait(lock,
                              [&]
                              {
                                  // Wakes for a buffer it may run, or for quitting once the list
                                  // is empty. Quit alone is not enough while buffers remain, so
                                  // they are drained first.
                                  return (!queue.m_Pending.empty() && (!queue.m_Held || queue.m_Released > 0)) ||
                                         (queue.m_Quit && queue.m_Pending.empty());
                              });
            if (queue.m_Pending.empty())
                return nullptr; // quitting with nothing left
            next = queue.m_Pending.front();
            queue.m_Pending.pop_front();
            // Credits are spent only under a hold, one per buffer.
            if (queue.m_Held)
                --queue.m_Released;
            // Done under the same lock as the pop, so PendingCount never misses a buffer between
            // the list and the running count.
            ++queue.m_Running;
        }
        // The queue's lock is free during execution, so other threads can keep submitting, and
        // closures may call into the queue.
        next->Execute(
            [&queue]
            {
                std::lock_guard<std::mutex> lock(queue.m_Mutex);
                --queue.m_Running;
            });
    }
}

// --- Layer and drawables ---

MTLRef<CAMetalDrawable> CAMetalLayer::nextDrawable()
{
    // Null without a device or with a zero size. Otherwise each call creates a new texture instead
    // of drawing on a fixed pool, so it never waits for an earlier drawable to be presented.
    if (m_Device == nullptr || m_Width == 0 || m_Height == 0)
        return nullptr;
    MTLTextureDescriptor desc =
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(m_PixelFormat, m_Width, m_Height, false);
    desc.usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;
    MTLRef<MTLTexture> texture = m_Device->newTextureWithDescriptor(desc);
    if (texture == nullptr)
        return nullptr;
    // The drawable calls back into this layer when presented, so the layer has to outlive command
    // buffers that still hold its drawables.
    return std::make_shared<CAMetalDrawable>(texture, *this);
}

void CAMetalLayer::SetPresentHandler(PresentHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Handler = std::move(handler);
}

int CAMetalLayer::PresentedCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Presented;
}

void CAMetalLayer::Deliver(const MTLTexture& texture)
{
    const uint32_t w = texture.width(), h = texture.height();
    std::vector<uint8_t> pixels = texture.ReadLevel(0, 0);
    const bool bgra =
        texture.pixelFormat() == MTLPixelFormatBGRA8Unorm || texture.pixelFormat() == MTLPixelFormatBGRA8Unorm_sRGB;
    // Swaps red and blue so the handler gets RGBA order. This works on the copy from ReadLevel,
    // and the texture itself is unchanged.
    if (bgra)
        for (size_t at = 0; at + 4 <= pixels.size(); at += 4)
            std::swap(pixels[at], pixels[at + 2]);
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_Presented;
    if (m_Handler)
        m_Handler(pixels.data(), static_cast<int>(w), static_cast<int>(h));
}

void CAMetalDrawable::Present()
{
    if (m_Texture != nullptr)
        m_Layer.Deliver(*m_Texture);
}

// Describes one level and slice of the parent as a texture of its own. Null results from a null
// parent or an index out of range.
MTLRef<MTLTexture> MTLNewTextureView(const MTLRef<MTLTexture>& parent, uint32_t pixelFormat, MTLTextureType type,
                                     uint32_t level, uint32_t slice)
{
    if (parent == nullptr || level >= parent->mipmapLevelCount() || slice >= parent->SliceCount())
        return nullptr;
    MTLTextureDescriptor desc = parent->descriptor();
    desc.textureType = type;
    desc.pixelFormat = pixelFormat;
    // The parent's level size becomes the view's base size, so level 3 of a 256 x 256 parent gives
    // a 32 x 32 view whose level 0 has the right extent.
    desc.width = parent->LevelWidth(level);
    desc.height = parent->LevelHeight(level);
    desc.depth = 1;
    desc.mipmapLevelCount = 1;
    desc.arrayLength = 1;
    MTLRef<MTLTexture> view = std::make_shared<MTLTexture>(desc);
    // The link keeps the parent alive as long as the view, and the stored level and slice record
    // which part of it the view stands for.
    view->m_Parent = parent;
    view->m_ParentLevel = level;
    view->m_ParentSlice = slice;
    return view;
}
