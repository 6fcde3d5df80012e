#include "Runtime/Core/Utilities/PngEncoder.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <png.h>

namespace
{
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    dynamic_array<uint8_t>& out = *static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png));
    const size_t needed = out.size() + length;
    if (needed > out.capacity())
        out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
    const size_t old = out.size();
    out.resize_uninitialized(needed);
    memcpy(out.data() + old, data, length);
}

void FlushNothing(png_structp) {}

// libpng leaves through longjmp on errors: only plain data lives in this frame.
bool WritePng(png_structp png, png_infop info, png_bytep const* rows, uint32_t width, uint32_t height, int colorType,
              PngRowFilters filters, dynamic_array<uint8_t>& out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, &AppendPngBytes, &FlushNothing);
    png_set_compression_level(png, 1);
    if (filters == kPngFiltersNone)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, rows[y]);
    png_write_end(png, info);
    return true;
}
} // namespace

bool EncodePNGToMemory(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes, PngPixelFormat format,
                       dynamic_array<uint8_t>& out, bool bottomRowFirst, PngRowFilters filters)
{
    out.clear();
    const uint64_t minimumRow = static_cast<uint64_t>(width) * static_cast<uint32_t>(format);
    if (pixels == nullptr || width == 0 || height == 0 || rowBytes < minimumRow || rowBytes > INT_MAX ||
        width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // The row table is made before libpng may jump, and freed on both paths.
    png_bytep* rows = info != nullptr ? new png_bytep[height] : nullptr;
    bool ok = rows != nullptr;
    if (ok)
    {
        for (uint32_t y = 0; y < height; ++y)
        {
            const uint32_t row = bottomRowFirst ? height - 1 - y : y;
            rows[y] = const_cast<png_bytep>(pixels) + static_cast<size_t>(row) * rowBytes;
        }
        out.reserve(4096);
        ok = WritePng(png, info, rows, width, height,
                      format == kPngRGBA32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, filters, out);
    }
    delete[] rows;
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!ok)
        out.clear();
    return ok && !out.empty();
}

void ConvertRGBA32ToRGB24(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t rowBytes, uint8_t* rgb)
{
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* source = rgba + static_cast<size_t>(y) * rowBytes;
        uint8_t* target = rgb + static_cast<size_t>(y) * width * 3;
        for (uint32_t x = 0; x < width; ++x)
        {
            target[3 * x + 0] = source[4 * x + 0];
            target[3 * x + 1] = source[4 * x + 1];
            target[3 * x + 2] = source[4 * x + 2];
        }
    }
}
