// A 512 x 512 value-noise output with its whole mip chain computed by the procedural kit stand-in,
// against a plain loop that computes the same recipe and mips into a buffer.
#include "Platform/Substance/SubstanceKit.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace
{
using namespace substance;

// The edge is 1 << 9 = 512 pixels. The package takes the exponent itself and the plain loop takes
// the shifted value, so this one constant sizes both sides.
constexpr int kLog2Size = 9;
const float kFrom[4] = {0.1f, 0.2f, 0.9f, 1.0f};
const float kTo[4] = {0.8f, 0.6f, 0.0f, 0.5f};
constexpr float kCells = 8.0f;
constexpr int32_t kSeed = 3;

// std::aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up
// first: 100 bytes at alignment 16 become 115 / 16 * 16 = 112. Memory from here goes back through
// std::free, as Keep does.
void* Allocate(size_t size, size_t alignment)
{
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

// Takes ownership of the finished buffer. One byte is read so the result counts as used, then the
// buffer is freed; without that every iteration would leave a whole mip chain behind.
void Keep(SubstanceHandle*, void*, uint32_t, SubstanceTextureResult* result)
{
    benchmark::DoNotOptimize(static_cast<uint8_t*>(result->buffer)[0]);
    std::free(result->buffer);
}

void BM_SubstanceNoise512WithMips(benchmark::State& state)
{
    // The inputs carry the same constants the plain loop reads, which keeps the two recipes
    // comparable. The leading number of each entry is the id by which the output below refers to
    // it.
    Package package;
    package.inputs = {{1, kSubstanceInputFloat4, "from", {kFrom[0], kFrom[1], kFrom[2], kFrom[3]}},
                      {2, kSubstanceInputFloat4, "to", {kTo[0], kTo[1], kTo[2], kTo[3]}},
                      {3, kSubstanceInputFloat, "cells", {kCells, 0, 0, 0}},
                      {4, kSubstanceInputInteger, "$randomseed", {float(kSeed), 0, 0, 0}}};
    PackageOutput noise;
    noise.uid = 10;
    noise.recipe = Recipe::kNoise;
    noise.log2Width = noise.log2Height = kLog2Size;
    // These four are input ids, not values: 1 is "from", 2 is "to", 3 is "cells" and 4 is the
    // seed.
    noise.colourA = 1;
    noise.colourB = 2;
    noise.cells = 3;
    noise.seed = 4;
    package.outputs = {noise};
    const std::vector<unsigned char> bytes = WritePackage(package);

    SubstanceLinkerContext* linker = nullptr;
    SubstanceLinkerHandle* handle = nullptr;
    SubstanceContext* context = nullptr;
    SubstanceHandle* engine = nullptr;
    const unsigned char* linked = nullptr;
    size_t linkedSize = 0;
    // The order matters, since each call uses what an earlier one produced: the linker handle
    // needs its context, linking needs the pushed bytes and the selected output 10, and the engine
    // is built from the linked bytes. The || chain stops at the first non-zero result, so no later
    // call sees a handle that was not made.
    if (substanceLinkerContextInit(&linker, kSubstanceLinkerAPIVersion, kSubstanceLinkerTarget) != 0 ||
        substanceLinkerHandleInit(&handle, linker) != 0 ||
        substanceLinkerHandlePushAssemblyMemory(handle, bytes.data(), bytes.size()) != 0 ||
        substanceLinkerHandleSelectOutputs(handle, Substance_Linker_Select_Select, 10) != 0 ||
        substanceLinkerHandleLink(handle, &linked, &linkedSize) != 0 ||
        substanceContextInit(&context, &Allocate, &Keep) != 0 ||
        substanceHandleInit(&engine, context, linked, linkedSize, nullptr) != 0)
    {
        state.SkipWithError("the kit refused the package");
        return;
    }
    const uint32_t output = 10;
    for (auto _ : state)
    {
        // The output is pushed again in each iteration, so each one asks for a new computation.
        // Package writing, linking and engine creation stay outside the timing.
        substanceHandlePushOutputs(engine, kSubstanceOutputsPush, &output, 1);
        substanceHandleStart(engine, 0);
        substanceHandleFlush(engine);
    }
    // Release runs against the order of creation: the engine before its context, and the linker
    // handle that supplied the linked bytes only after the engine.
    substanceHandleRelease(engine);
    substanceContextRelease(context);
    substanceLinkerHandleRelease(handle);
    substanceLinkerContextRelease(linker);
}
BENCHMARK(BM_SubstanceNoise512WithMips)->Unit(benchmark::kMillisecond);

// The recipe written out by hand: the same lattice hash, smoothstep and bilinear blend, bytes and
// 2 x 2 means.
float Lattice(uint32_t ix, uint32_t iy)
{
    // Multiplication binds tighter than ^, so three products are mixed. Unsigned arithmetic wraps,
    // which the hash relies on.
    uint32_t h = uint32_t(kSeed) * 0x9E3779B1u ^ ix * 0x85EBCA77u ^ iy * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Dropping 8 bits leaves 24, which a float holds exactly. Dividing by 2^24 - 1 maps them to 0
    // through 1, both ends included.
    return float(h >> 8) * (1.0f / 16777215.0f);
}

uint8_t Byte(float v)
{
    // Clamps before converting, because an out-of-range float to uint8_t conversion is undefined.
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return v <= 0.0f ? 0 : v >= 1.0f ? 255 : uint8_t(v * 255.0f + 0.5f);
}

void BM_NoisePlainLoop512WithMips(benchmark::State& state)
{
    constexpr uint32_t size = 1u << kLog2Size, cells = uint32_t(kCells);
    // A full chain is just under 4/3 of its top level. Here the levels need 1,398,100 bytes and
    // the expression gives 1,398,101 + 16.
    std::vector<uint8_t> pixels(size * size * 4 * 4 / 3 + 16);
    for (auto _ : state)
    {
        for (uint32_t y = 0; y < size; ++y)
        {
            // Samples at the pixel centre: row 0 lands at 0.0078 and row 511 at about 7.99, with
            // 64 rows to each of the 8 cells.
            const float v = (float(y) + 0.5f) * float(cells) / float(size);
            // The far lattice row wraps from 7 to 0, so the noise tiles without a seam.
            const uint32_t iy = std::min(uint32_t(v), cells - 1), iy1 = (iy + 1) % cells;
            // Smoothstep flattens the blend at cell borders: 0.25 becomes 0.0625 * 2.5 = 0.15625,
            // while 0.5 stays 0.5.
            const float fy = v - float(iy), sy = fy * fy * (3.0f - 2.0f * fy);
            for (uint32_t x = 0; x < size; ++x)
            {
                const float u = (float(x) + 0.5f) * float(cells) / float(size);
                const uint32_t ix = std::min(uint32_t(u), cells - 1), ix1 = (ix + 1) % cells;
                const float fx = u - float(ix), sx = fx * fx * (3.0f - 2.0f * fx);
                const float top = Lattice(ix, iy) + (Lattice(ix1, iy) - Lattice(ix, iy)) * sx;
                const float bottom = Lattice(ix, iy1) + (Lattice(ix1, iy1) - Lattice(ix, iy1)) * sx;
                const float t = top + (bottom - top) * sy;
                for (int c = 0; c < 4; ++c)
                    pixels[(y * size + x) * 4 + c] = Byte(kFrom[c] + (kTo[c] - kFrom[c]) * t);
            }
        }
        uint8_t* level = pixels.data();
        // Each pass reads the level of width w and writes the one of width w / 2 right behind it,
        // so nine passes go from 512 down to 1 x 1.
        for (uint32_t w = size; w > 1; w /= 2)
        {
            uint8_t* next = level + size_t(w) * w * 4;
            const uint32_t half = w / 2;
            // Every target byte is the mean of a 2 x 2 block in one channel, and the + 2 rounds
            // it: 1, 2, 2, 2 sum to 7, and 9 / 4 gives 2.
            for (uint32_t y = 0; y < half; ++y)
                for (uint32_t x = 0; x < half; ++x)
                    for (int c = 0; c < 4; ++c)
                        next[(y * half + x) * 4 + c] =
                            uint8_t((level[((2 * y) * w + 2 * x) * 4 + c] + level[((2 * y) * w + 2 * x + 1) * 4 + c] +
                                     level[((2 * y + 1) * w + 2 * x) * 4 + c] +
                                     level[((2 * y + 1) * w + 2 * x + 1) * 4 + c] + 2) /
                                    4);
            level = next;
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NoisePlainLoop512WithMips)->Unit(benchmark::kMillisecond);
} // namespace
