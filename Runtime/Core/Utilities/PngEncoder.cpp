#include "Runtime/Core/Utilities/PngEncoder.h"

#include <climits>
#include <cstring>
#include <png.h>

bool EncodePNGToMemory(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes, PngPixelFormat format,
                       dynamic_array<uint8_t>& out)
{
    out.clear();
    const uint64_t minimumRow = static_cast<uint64_t>(width) * static_cast<uint32_t>(format);
    // libpng takes the row stride as an int and the image as one block.
    if (pixels == nullptr || width == 0 || height == 0 || rowBytes < minimumRow || rowBytes > INT_MAX ||
        width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX)
        return false;

    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format == kPngRGBA32 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const png_int_32 stride = static_cast<png_int_32>(rowBytes / sizeof(png_byte));

    // The first call measures, the second writes; a size that grew in between is a failure.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, nullptr) || size == 0)
    {
        png_image_free(&image);
        return false;
    }
    out.resize_uninitialized(size);
    png_alloc_size_t written = size;
    const int ok = png_image_write_to_memory(&image, out.data(), &written, 0, pixels, stride, nullptr);
    png_image_free(&image);
    if (!ok || written > size)
    {
        out.clear();
        return false;
    }
    out.resize_uninitialized(written);
    return true;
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
