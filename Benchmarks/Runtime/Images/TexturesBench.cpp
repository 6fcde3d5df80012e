// Image blitting and software decoding. Figures: release preset, `tarvo_images_bench`; pairs in
// Benchmarks/peers.txt.
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

// The library's implementation is compiled into the texture layer (ImageResample.cpp).
#include <stb/stb_image_resize.h>

namespace
{
void FillNoise(uint8_t* data, size_t bytes, uint32_t seed)
{
    std::mt19937 random(seed);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>(random());
}

// 2048 x 2048 RGBA32 halved with the bilinear blitter.
void BM_BlitImageBilinear2048To1024(benchmark::State& state)
{
    ImageBuffer source(2048, 2048, kTexFormatRGBA32);
    FillNoise(source.GetImageData(), 2048 * 2048 * 4, 1);
    ImageBuffer destination(1024, 1024, kTexFormatRGBA32);
    for (auto _ : state)
    {
        BlitImage(destination, source, kBlitBilinear);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2048ll * 2048 * 4);
}
BENCHMARK(BM_BlitImageBilinear2048To1024)->Unit(benchmark::kMillisecond);

// The same images through the library's simple entry (its default filter).
void BM_StbirResizeUint8_2048To1024(benchmark::State& state)
{
    std::vector<uint8_t> source(2048 * 2048 * 4), destination(1024 * 1024 * 4);
    FillNoise(source.data(), source.size(), 1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            stbir_resize_uint8(source.data(), 2048, 2048, 0, destination.data(), 1024, 1024, 0, 4));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2048ll * 2048 * 4);
}
BENCHMARK(BM_StbirResizeUint8_2048To1024)->Unit(benchmark::kMillisecond);

// A 2048 x 2048 ETC2 RGB texture (random blocks: every mode) decoded to RGBA8.
void BM_DecompressETC2_2048(benchmark::State& state)
{
    std::vector<uint8_t> blocks(GetImageSize(2048, 2048, kTexFormatETC2_RGB));
    FillNoise(blocks.data(), blocks.size(), 2);
    std::vector<uint8_t> pixels(2048 * 2048 * 4);
    for (auto _ : state)
    {
        DecompressImage(kTexFormatETC2_RGB, kTexFormatRGBA32, 2048, 2048, blocks.data(), 2048, 2048, pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_DecompressETC2_2048)->Unit(benchmark::kMillisecond);
} // namespace
