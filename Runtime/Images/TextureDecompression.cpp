/*
 * Turns block-compressed textures into rows of 4-byte pixels on the CPU. DecompressImage checks
 * the format, clips the image to the destination and hands both to the decoder of that format
 * family. ASTC is decoded here through a codec whose global tables are built on first use and then
 * shared by all threads. The warning texts are a separate lookup that DecompressImage does not
 * call, so reporting is up to the caller.
 */
#include "Runtime/Images/TextureDecompression.h"

#include "Platform/ASTC/ASTCCodec.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Images/BlockDecoders.h"
#include "Runtime/Images/TextureFormat.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
// The kit's tables are built once per process, under this mutex.
std::mutex g_ASTCTablesMutex;
// Becomes true only after the tables are complete, so later calls can skip the mutex.
std::atomic<bool> g_ASTCTablesBuilt{false};

void PrintASTCInternalError(const char* file, int line)
{
    PrintErrorToConsole("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}

void EnsureASTCTables()
{
    if (g_ASTCTablesBuilt.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_ASTCTablesMutex);
    // Another thread may have built the tables while this one waited for the mutex. A relaxed load
    // is enough because the mutex already orders the two threads.
    if (g_ASTCTablesBuilt.load(std::memory_order_relaxed))
        return;
    // Installed before the tables are built, so errors raised during the build are printed too.
    astc::SetInternalErrorHook(PrintASTCInternalError);
    astc::InitQuantizationTables();
    astc::InitBlockModeTables();
    // Has to come last: the release pairs with the acquire load above, and a thread that sees true
    // also sees finished tables.
    g_ASTCTablesBuilt.store(true, std::memory_order_release);
}
} // namespace

// The source length is not passed in, so the caller must provide 16 bytes for every block, partly
// covered ones included. A 10 x 10 image with edge 4 needs 3 x 3 blocks, or 144 bytes.
void DecodeASTCImage(const uint8_t* source, int width, int height, int blockEdge, const DecodeTarget& target)
{
    EnsureASTCTables();
    // Blocks are written to a temporary image of the full size, since the target may be smaller
    // and end in the middle of a block.
    astc::Image8* image = astc::AllocateImage8(width, height, 1, 0);
    if (image == nullptr)
        return;
    const astc::BlockFootprint footprint = {blockEdge, blockEdge, 1};
    const int blocksX = (width + blockEdge - 1) / blockEdge, blocksY = (height + blockEdge - 1) / blockEdge;
    astc::SymbolicBlock symbolic;
    astc::ImageBlock block;
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx, source += 16)
        {
            astc::PhysicalBlock physical;
            // Copying into a local block means the source needs no particular alignment.
            memcpy(physical.bytes, source, 16);
            astc::PhysicalToSymbolic(footprint, physical, &symbolic);
            astc::DecompressSymbolicBlock(footprint, bx * blockEdge, by * blockEdge, 0, symbolic, &block);
            astc::WriteImageBlock(image, block, footprint, bx * blockEdge, by * blockEdge, 0, astc::kSwizzleRGBA);
        }
    }
    // Only the columns both rows have: the destination may be narrower than the image.
    const size_t rowBytes = static_cast<size_t>(target.clipWidth) * 4;
    // Rows of the temporary image are width * 4 bytes apart, those of the target target.pitch.
    for (int y = 0; y < target.clipHeight; ++y)
        memcpy(target.pixels + y * target.pitch, image->data + static_cast<size_t>(y) * width * 4, rowBytes);
    astc::FreeImage8(image);
}

int GetASTCBlockEdge(int format)
{
    // The RGB formats come first and the RGBA formats repeat the same edges, so the twelve
    // constants must stay consecutive in this order. The 0 for other formats doubles as the test
    // for ASTC in DecompressImage.
    static const int kEdges[12] = {4, 5, 6, 8, 10, 12, 4, 5, 6, 8, 10, 12};
    return format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12
               ? kEdges[format - kTexFormatASTC_RGB_4x4]
               : 0;
}

// The ranges do not overlap, so their order is free. A text here does not mean that
// DecompressImage accepts the format.
const char* GetDecompressionWarning(int format)
{
    if (format >= 10 && format <= 12)
        return "WARNING: DXT texture format is not supported, decompressing texture\n";
    if (format >= 30 && format <= 33)
        return "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    if (format == 34)
        return "WARNING: ETC texture format is not supported, decompressing texture\n";
    if (format == 35 || format == 36)
        return "WARNING: ATC texture format is not supported, decompressing texture\n";
    if (format >= 41 && format <= 44)
        return "WARNING: EAC texture format is not supported, decompressing texture\n";
    if (format >= 45 && format <= 47)
        return "WARNING: ETC2 texture format is not supported, decompressing texture\n";
    if (format >= 48 && format <= 59)
        return "WARNING: ASTC texture format is not supported, decompressing texture\n";
    if (format == 24 || format == 25)
        return "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n";
    if (format == 26 || format == 27)
        return "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n";
    if (format == 28 || format == 29)
        return "WARNING: Crunch texture format is not supported, decompressing texture\n";
    return nullptr;
}

void PrintDecompressionWarning(int format)
{
    const char* warning = GetDecompressionWarning(format);
    if (warning != nullptr)
        PrintErrorToConsole("%s", warning);
    else
        PrintErrorToConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n",
                            format);
}

bool DecompressImage(int format, int /*targetFormat*/, int width, int height, const uint8_t* source,
                     int destinationWidth, int destinationHeight, uint8_t* destination)
{
    const bool decodable =
        (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
        (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4) || format == kTexFormatETC_RGB4 ||
        (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8) || GetASTCBlockEdge(format) != 0;
    // Tested before the arguments, so false always means the format cannot be decoded. Null
    // pointers and empty sizes with a known format return true with nothing written.
    if (!decodable)
        return false;
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || destinationWidth <= 0 ||
        destinationHeight <= 0)
        return true;
    // The pitch follows the destination while the decoders still get the full source size to find
    // their blocks. A 6 x 6 image into 4 x 4 has pitch 16 and clips to 4 x 4; in a larger
    // destination the pixels beyond the image are left alone.
    const DecodeTarget target = {destination, static_cast<size_t>(destinationWidth) * 4,
                                 std::min(width, destinationWidth), std::min(height, destinationHeight)};
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        DecodeDXTImage(source, width, height, format, target);
        break;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // The comparison selects 2 bits per pixel and relies on both 2-bit constants coming before
        // the 4-bit ones.
        DecodePVRTCImage(source, width, height, format <= kTexFormatPVRTC_RGBA2, target);
        break;
    case kTexFormatETC_RGB4:
    case kTexFormatETC2_RGB:
        // ETC1 data goes through the same path because ETC2 is a superset of it.
        DecodeETC2Image(source, width, height, false, false, target);
        break;
    case kTexFormatETC2_RGBA1:
        DecodeETC2Image(source, width, height, true, false, target);
        break;
    case kTexFormatETC2_RGBA8:
        DecodeETC2Image(source, width, height, false, true, target);
        break;
    default:
        // Relies on the check above letting only ASTC formats get this far. A format added there
        // without its own case would arrive with edge 0, by which DecodeASTCImage divides.
        DecodeASTCImage(source, width, height, GetASTCBlockEdge(format), target);
        break;
    }
    return true;
}
