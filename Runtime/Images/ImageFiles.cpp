/*
 * Turns PNG and JPEG streams into rows of pixels in the caller's memory, and writes images out as
 * PNG. Open stores the read function and reads the header at once, which sets the width and height
 * the caller needs to size its buffer; Decode then continues on the same stream, so the source
 * must stay alive until it returns. Library errors leave by longjmp to a setjmp in a small helper,
 * which reports false; the decoder then destroys its library state and calls Fail. Encoding
 * converts to RGB24 or RGBA32 first when the image has another format.
 */
#include "Runtime/Images/ImageFiles.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Utilities/PngEncoder.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
// clang-format off: jpeglib.h needs the standard definitions first
#include <jpeglib.h>
#include <png.h>
// clang-format on

void ImageDecoder::Open(ImageReadFunction read, void* userData)
{
    // Both members must be set before ReadHeader, which already pulls bytes through them.
    m_Read = read;
    m_UserData = userData;
    ReadHeader();
}

// Copies at most what is left and returns that count, so a short result marks the end: with 10
// bytes remaining, a request for 64 returns 10 and the next one 0.
size_t MemoryImageSource::Read(void* userData, void* destination, size_t size)
{
    MemoryImageSource& source = *static_cast<MemoryImageSource*>(userData);
    const size_t n = std::min(size, source.remaining);
    if (n != 0)
        memcpy(destination, source.data, n);
    source.data += n;
    source.remaining -= n;
    return n;
}

// ---- PNG ----

namespace
{
// The library's messages go to the engine's log (the caller reports the failed load itself, so
// they are the details, logged as warnings); an error never returns to the library.
[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
    char text[256];
    snprintf(text, sizeof text, "PNG: %s", message != nullptr ? message : "error");
    WarningString(text);
    // Lands in the setjmp of ReadPngHeader or ReadPngRows, whichever is running, and makes it
    // return false.
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp message)
{
    char text[256];
    snprintf(text, sizeof text, "PNG: %s", message != nullptr ? message : "warning");
    WarningString(text);
}

// The frames that libpng may leave by longjmp hold plain data only.
bool ReadPngHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height)
{
    // Must precede the first libpng read: without a valid jump target an error in png_read_info
    // would have nowhere to return to.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    return true;
}

// Sets up the conversions to four 8-bit channels in the requested order, then reads all rows.
// Formats other than the three 32-bit ones return false.
bool ReadPngRows(png_structp png, png_infop info, png_bytep* rows, png_uint_32 height, int rowBytes, int format)
{
    // Set again because the target left by ReadPngHeader belongs to a frame that has already
    // returned.
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int colorType = png_get_color_type(png, info);
    // A tRNS chunk counts as alpha, since it is expanded to a full channel below; opaque filler is
    // added only when the file has neither.
    const bool alphaLess = (colorType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS);
    switch (format)
    {
    case kTexFormatBGRA32:
        png_set_bgr(png);
        if (alphaLess)
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        break;
    case kTexFormatARGB32:
        // The swap moves only alpha read from the file; an added filler goes first directly.
        if (alphaLess)
            png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
        break;
    case kTexFormatRGBA32:
        if (alphaLess)
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        break;
    default:
        return false;
    }
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double gamma = 0.0;
    if (png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.0, gamma);
    const int passes = png_set_interlace_handling(png);
    // Applies the transformations requested above to the info record. The size checks that follow
    // depend on it, as they would otherwise see the layout stored in the file.
    png_read_update_info(png, info);
    // Whatever the file says, the rows must be the caller's four bytes per pixel.
    if (png_get_rowbytes(png, info) > static_cast<size_t>(rowBytes) || png_get_channels(png, info) != 4 ||
        png_get_bit_depth(png, info) != 8)
        return false;
    // An interlaced file takes seven passes, others one. Every pass goes over the same rows and
    // fills in more pixels, so the rows must keep their contents between passes.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, height);
    // Reads on to the end chunk; an error here still returns false although the pixels are already
    // written.
    png_read_end(png, nullptr);
    return true;
}
} // namespace

PngDecoder::~PngDecoder()
{
    Destroy();
}

void PngDecoder::Destroy()
{
    if (m_Png != nullptr)
        png_destroy_read_struct(&m_Png, m_Info != nullptr ? &m_Info : nullptr, nullptr);
    // Cleared so that a later call, such as the one from the destructor, finds nothing to free.
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::ReadCallback(png_struct_def* png, uint8_t* data, size_t length)
{
    PngDecoder& decoder = *static_cast<PngDecoder*>(png_get_io_ptr(png));
    // libpng expects exactly the requested length, so a short read becomes an error, and png_error
    // does not return here.
    if (decoder.ReadSource(data, length) != length)
        png_error(png, "Read Error");
}

void PngDecoder::ReadHeader()
{
    // If either structure cannot be created, m_Info ends up null, so one test covers both cases
    // and Destroy frees whichever exists.
    m_Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    m_Info = m_Png != nullptr ? png_create_info_struct(m_Png) : nullptr;
    if (m_Info == nullptr)
    {
        Destroy();
        Fail();
        return;
    }
    // The decoder's address is kept by libpng and used again in Decode, so the object must stay in
    // place between the two.
    png_set_read_fn(m_Png, this, &PngDecoder::ReadCallback);
    // CRC errors are ignored in every chunk, the header's too: the policy is set before it is read.
    png_set_crc_action(m_Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_uint_32 width = 0, height = 0;
    // Larger sizes would not fit the signed 32-bit width and height.
    if (!ReadPngHeader(m_Png, m_Info, width, height) || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
    {
        Destroy();
        Fail();
        return;
    }
    m_Width = static_cast<int32_t>(width);
    m_Height = static_cast<int32_t>(height);
}

void PngDecoder::Decode(uint8_t* pixels, int rowBytes, bool flipVertically, int format)
{
    if (m_Failed || m_Png == nullptr)
        return;
    const png_uint_32 height = static_cast<png_uint_32>(m_Height);
    // Allocated here rather than in ReadPngRows, so that a longjmp out of libpng cannot skip the
    // delete below.
    png_bytep* rows = new (std::nothrow) png_bytep[height];
    if (rows == nullptr)
    {
        Fail();
        return;
    }
    for (png_uint_32 i = 0; i < height; ++i)
        rows[i] = pixels + static_cast<size_t>(rowBytes) * (flipVertically ? height - 1 - i : i);
    const bool ok = ReadPngRows(m_Png, m_Info, rows, height, rowBytes, format);
    delete[] rows;
    if (!ok)
    {
        Destroy();
        Fail();
    }
}

// ---- JPEG ----

struct JpegErrorBlock
{
    // Must stay the first member: JpegErrorExit casts the library's pointer to the manager back to
    // the whole block.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// The source manager and its buffer: two bytes past the chunk for the end-of-image marker.
struct JpegSourceBlock
{
    // First for the same reason: JpegFill gets the block back from info->src.
    jpeg_source_mgr manager;
    ImageDecoder* decoder;
    JOCTET buffer[JpegDecoder::kChunkSize + 2];
};

// Lets the free function JpegFill read through the decoder's ReadSource.
struct JpegDecoderAccess
{
    static size_t Read(JpegDecoder& decoder, void* destination, size_t size)
    {
        return decoder.ReadSource(destination, size);
    }
};

namespace
{
[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    JpegErrorBlock* block = reinterpret_cast<JpegErrorBlock*>(info->err);
    (*info->err->output_message)(info);
    longjmp(block->jump, 1);
}

// Serves as both init_source and term_source: ReadJpegHeader prepares the source itself, and its
// memory belongs to the library's pool.
void JpegSourceNothing(j_decompress_ptr) {}

// Refills the buffer with the next chunk. A short read is taken as the end of the data and closed
// with an end-of-image marker: after 100 bytes, positions 100 and 101 hold the marker and 102
// bytes are reported. Truncated input thus ends the image instead of stalling the library.
boolean JpegFill(j_decompress_ptr info)
{
    JpegSourceBlock* source = reinterpret_cast<JpegSourceBlock*>(info->src);
    size_t n =
        JpegDecoderAccess::Read(*static_cast<JpegDecoder*>(source->decoder), source->buffer, JpegDecoder::kChunkSize);
    if (n < JpegDecoder::kChunkSize)
    {
        source->buffer[n] = 0xFF;
        source->buffer[n + 1] = JPEG_EOI;
        n += 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = n;
    return TRUE;
}

// Skips within the buffer, refilling while the distance exceeds what is left: to skip 10 bytes
// with 4 buffered, it drops the 4, refills and advances 6. Past the end of the data each refill
// still supplies two marker bytes, so the loop finishes.
void JpegSkip(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    size_t n = static_cast<size_t>(count);
    while (n > source->bytes_in_buffer)
    {
        n -= source->bytes_in_buffer;
        JpegFill(info);
    }
    source->next_input_byte += n;
    source->bytes_in_buffer -= n;
}

bool ReadJpegHeader(jpeg_decompress_struct* info, JpegErrorBlock* error, JpegDecoder* decoder)
{
    if (setjmp(error->jump))
        return false;
    jpeg_create_decompress(info);
    // Taken from the permanent pool, so jpeg_destroy_decompress frees it and no separate delete is
    // needed.
    JpegSourceBlock* source = static_cast<JpegSourceBlock*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegSourceBlock)));
    source->decoder = decoder;
    source->manager.init_source = &JpegSourceNothing;
    source->manager.fill_input_buffer = &JpegFill;
    source->manager.skip_input_data = &JpegSkip;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &JpegSourceNothing;
    // An empty buffer makes the library call JpegFill for its first byte.
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    info->src = &source->manager;
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK && info->image_height != 0;
}

bool ReadJpegRows(jpeg_decompress_struct* info, JpegErrorBlock* error, uint8_t* pixels, int rowBytes,
                  bool flipVertically, J_COLOR_SPACE space, int bytesPerPixel)
{
    if (setjmp(error->jump))
        return false;
    // Has to be chosen after the header is read, which sets a default, and before decompression
    // starts.
    info->out_color_space = space;
    if (!jpeg_start_decompress(info))
        return false;
    // Rejects a destination row that is too short before anything is written: 100 pixels at 4
    // bytes need 400. The 64-bit product cannot wrap.
    if (static_cast<uint64_t>(info->output_width) * bytesPerPixel > static_cast<uint64_t>(rowBytes))
        return false;
    const JDIMENSION height = info->output_height;
    while (info->output_scanline < height)
    {
        const JDIMENSION line = info->output_scanline;
        JSAMPROW row = pixels + static_cast<size_t>(rowBytes) * (flipVertically ? height - 1 - line : line);
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(info);
    return true;
}
} // namespace

JpegDecoder::~JpegDecoder()
{
    Destroy();
}

void JpegDecoder::Destroy()
{
    if (m_Decompressor != nullptr)
    {
        // Comes before the error block is freed, because the decompressor still points to it
        // through info->err.
        jpeg_destroy_decompress(static_cast<jpeg_decompress_struct*>(m_Decompressor));
        ::operator delete(m_Decompressor);
    }
    ::operator delete(m_Error);
    m_Decompressor = nullptr;
    m_Error = nullptr;
}

void JpegDecoder::ReadHeader()
{
    m_Decompressor = ::operator new(sizeof(jpeg_decompress_struct));
    m_Error = ::operator new(sizeof(JpegErrorBlock));
    // Zeroing leaves the memory manager pointer null, so Destroy can run even when
    // jpeg_create_decompress fails early.
    memset(m_Decompressor, 0, sizeof(jpeg_decompress_struct));
    memset(m_Error, 0, sizeof(JpegErrorBlock));
    jpeg_decompress_struct* info = static_cast<jpeg_decompress_struct*>(m_Decompressor);
    JpegErrorBlock* error = static_cast<JpegErrorBlock*>(m_Error);
    info->err = jpeg_std_error(&error->manager);
    // Replaces the default handler, which would exit the process; it must follow jpeg_std_error,
    // which fills in all handlers.
    error->manager.error_exit = &JpegErrorExit;
    if (!ReadJpegHeader(info, error, this) || info->image_width > 0x7FFFFFFFu || info->image_height > 0x7FFFFFFFu)
    {
        Destroy();
        Fail();
        return;
    }
    m_Width = static_cast<int32_t>(info->image_width);
    m_Height = static_cast<int32_t>(info->image_height);
}

// Maps the format to a libjpeg color space, including the 24-bit layouts that PngDecoder refuses.
// An unsupported format fails the decoder.
void JpegDecoder::Decode(uint8_t* pixels, int rowBytes, bool flipVertically, int format)
{
    if (m_Failed || m_Decompressor == nullptr)
        return;
    J_COLOR_SPACE space;
    int bytesPerPixel = 4;
    switch (format)
    {
    case kTexFormatRGB24:
        space = JCS_RGB;
        bytesPerPixel = 3;
        break;
    case kTexFormatRGBA32:
        space = JCS_EXT_RGBA;
        break;
    case kTexFormatARGB32:
        space = JCS_EXT_ARGB;
        break;
    case kTexFormatBGR24:
        space = JCS_EXT_BGR;
        bytesPerPixel = 3;
        break;
    case kTexFormatBGRA32:
        space = JCS_EXT_BGRA;
        break;
    default:
        Destroy();
        Fail();
        return;
    }
    const bool ok =
        ReadJpegRows(static_cast<jpeg_decompress_struct*>(m_Decompressor), static_cast<JpegErrorBlock*>(m_Error),
                     pixels, rowBytes, flipVertically, space, bytesPerPixel);
    // The state is released on success too, so a second Decode returns at the check above without
    // touching the pixels.
    Destroy();
    if (!ok)
        Fail();
}

// ---- Fallback image and encoding ----

const uint8_t* GetQuestionMarkImage()
{
    // Rows bottom first; 1 is red, 0 white.
    static const char* const kRows[kQuestionMarkSize] = {"00011000", "00011000", "00000000", "00011000",
                                                         "00001100", "01100110", "01100110", "00111100"};
    static uint8_t pixels[kQuestionMarkSize * kQuestionMarkSize * 3];
    // The initializer of a static local runs once, even with several threads calling, so the
    // pixels are complete before the pointer is returned. That pointer refers to static storage
    // and must not be freed.
    static const bool made = []()
    {
        for (int y = 0; y < kQuestionMarkSize; ++y)
            for (int x = 0; x < kQuestionMarkSize; ++x)
            {
                // Tightly packed, three bytes per pixel: in the 8 x 8 image, x = 3 in row 1 starts
                // at byte (8 + 3) * 3 = 33.
                uint8_t* p = &pixels[(y * kQuestionMarkSize + x) * 3];
                const bool red = kRows[y][x] == '1';
                p[0] = 255;
                p[1] = p[2] = red ? 0 : 255;
            }
        return true;
    }();
    (void)made;
    return pixels;
}

bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output)
{
    const bool alpha = HasAlphaChannel(image.GetFormat());
    const int target = alpha ? kTexFormatRGBA32 : kTexFormatRGB24;
    // Declared outside the branch because source may point to it until the encoder is done.
    ImageBuffer converted;
    const ImageReference* source = &image;
    if (image.GetFormat() != target)
    {
        converted.Reallocate(image.GetWidth(), image.GetHeight(), target, true);
        BlitImage(converted, image, kBlitCopy);
        source = &converted;
    }
    if (source->GetImageData() == nullptr || source->GetWidth() <= 0 || source->GetHeight() <= 0)
        return false;
    return EncodePNGToMemory(source->GetImageData(), static_cast<uint32_t>(source->GetWidth()),
                             static_cast<uint32_t>(source->GetHeight()), static_cast<uint32_t>(source->GetRowBytes()),
                             alpha ? kPngRGBA32 : kPngRGB24, output, true);
}

bool EncodeImageToPNGFile(const ImageReference& image, const char* path)
{
    dynamic_array<uint8_t> png(kMemTempAlloc);
    // The file is not written when encoding fails.
    return EncodeImageToPNG(image, png) && WriteBufferToFile(png.data(), png.size(), path);
}
