// A 1024 x 1024 RGBA PNG loaded into a texture (decode into the CPU image, bottom row first, then
// the upload on a null device) beside libpng reading the same file into a buffer.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/Core/Utilities/PngEncoder.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Textures/ImageFileLoading.h"
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <png.h>
#include <random>
#include <vector>

namespace
{
// Compares the engine's image loading with a bare libpng read, both fed from one PNG that is
// synthesised and encoded in memory on first use. The engine side needs its classes registered and
// the null device installed before it creates the texture, which it then reloads in every
// iteration. The libpng side pulls bytes through a read callback over that buffer and decodes into
// preallocated rows.
constexpr uint32_t kSize = 1024;

// Smooth gradients with a little noise: compresses like a photograph-ish texture.
const dynamic_array<uint8_t>& BenchPng()
{
    static dynamic_array<uint8_t> png(kMemTempAlloc);
    if (png.empty())
    {
        std::mt19937 random(3);
        std::vector<uint8_t> rgba(kSize * kSize * 4);
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x)
            {
                uint8_t* p = &rgba[(y * kSize + x) * 4];
                // A quarter of x spans 0 to 255 over the width. The noise adds up to 7 and the
                // cast wraps, so 255 + 7 becomes 6 near the right edge.
                p[0] = static_cast<uint8_t>(x / 4 + (random() & 7));
                p[1] = static_cast<uint8_t>(y / 4 + (random() & 7));
                // The largest sum, 2046, gives 255, so this channel does not wrap.
                p[2] = static_cast<uint8_t>((x + y) / 8);
                p[3] = static_cast<uint8_t>(255 - (random() & 3));
            }
        EncodePNGToMemory(rgba.data(), kSize, kSize, kSize * 4, kPngRGBA32, png);
    }
    return png;
}

GfxDevice& BenchDevice()
{
    static GfxDeviceNull device;
    // The static initialiser runs the lambda once, so repeated calls do not install the device
    // again.
    static const bool installed = []()
    {
        SetGfxDevice(&device);
        return true;
    }();
    (void)installed;
    return device;
}

void BM_LoadImageIntoTexture_1024(benchmark::State& state)
{
    StartSceneBenchEngine(&RegisterTextureClasses);
    BenchDevice();
    const dynamic_array<uint8_t>& png = BenchPng();
    Texture2D* texture = MakeBenchObject<Texture2D>();
    for (auto _ : state)
    {
        const bool loaded = LoadImageIntoTexture(*texture, png.data(), png.size(), false);
        benchmark::DoNotOptimize(loaded);
    }
    DestroySingleObject(texture);
}
BENCHMARK(BM_LoadImageIntoTexture_1024)->Unit(benchmark::kMillisecond);

// Read position in the encoded data. The callback advances it, so each decode needs a fresh one
// that starts at the first byte.
struct PngMemory
{
    const uint8_t* data;
    size_t remaining;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    PngMemory& source = *static_cast<PngMemory*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp in ReadImage, so the copy below never
    // runs past the end of the data.
    if (length > source.remaining)
        png_error(png, "Read Error");
    memcpy(out, source.data, length);
    source.data += length;
    source.remaining -= length;
}

// The jump target is valid just while this function is active, so all reading calls sit inside it.
// The rows belong to the caller, which leaves no destructor here for a jump to bypass.
bool ReadImage(png_structp png, png_infop info, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    // No conversions are requested, so rows keep the file's four bytes per pixel, which is what
    // the caller's row pointers are spaced for.
    png_read_update_info(png, info);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

void BM_PngReadImage_1024(benchmark::State& state)
{
    const dynamic_array<uint8_t>& png = BenchPng();
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    std::vector<png_bytep> rows(kSize);
    // The rows point into one contiguous block, top row first; the vector must not be resized
    // while they are in use.
    for (uint32_t y = 0; y < kSize; ++y)
        rows[y] = &pixels[y * kSize * 4];
    for (auto _ : state)
    {
        // A read struct serves one image, so creating and destroying it is part of the timed work.
        png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(read);
        PngMemory source = {png.data(), png.size()};
        png_set_read_fn(read, &source, &ReadFromMemory);
        const bool ok = ReadImage(read, info, rows);
        benchmark::DoNotOptimize(ok);
        png_destroy_read_struct(&read, &info, nullptr);
    }
}
BENCHMARK(BM_PngReadImage_1024)->Unit(benchmark::kMillisecond);
} // namespace
