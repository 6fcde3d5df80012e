/*
 * Reads and writes the package format, computes recipes as rows of float RGBA, and keeps counters
 * of the work done. ReadPackage checks counts, UIDs, types, sizes and parameter references, and
 * the linker's push relies on that without checking again. EvaluateRecipeRow works from its
 * arguments alone, so rows can be computed in any order. The counters are shared by the whole
 * process, the totals as atomics and the resource record under a mutex.
 */
#include "Platform/Substance/SubstanceKit.h"
#include "Platform/Substance/SubstanceStream.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

int SubstanceInputComponents(uint32_t type)
{
    switch (type)
    {
    case kSubstanceInputFloat:
    case kSubstanceInputInteger:
        return 1;
    case kSubstanceInputFloat2:
    case kSubstanceInputInteger2:
        return 2;
    case kSubstanceInputFloat3:
    case kSubstanceInputInteger3:
        return 3;
    case kSubstanceInputFloat4:
    case kSubstanceInputInteger4:
        return 4;
    default:
        // Types without number components, the image type among them, and unknown types end here.
        return 0;
    }
}

namespace substance
{
namespace
{
constexpr uint32_t kPackageMagic = 0x53425354; // "TSBS"
constexpr uint32_t kPackageVersion = 1;

// A recipe parameter must name an input of its package of the right kit type.
bool ParameterFits(const Package& package, uint32_t uid, uint32_t type)
{
    // Zero means the parameter is not used and fits any type; a recipe that needs one must test
    // for zero itself, as the image recipe does.
    if (uid == 0)
        return true;
    for (const PackageInput& input : package.inputs)
        if (input.uid == uid)
            return input.type == type;
    return false;
}

std::atomic<uint64_t> g_ComputedOutputs{0};
std::atomic<uint64_t> g_Starts{0};
// Guards g_Processors and g_MemoryBudget, which are written and read as a pair.
std::mutex g_ResourcesMutex;
uint8_t g_Processors[32] = {};
uint64_t g_MemoryBudget = 0;

// Hashes seed and lattice corner into a repeatable value from 0 to 1. The unsigned products wrap
// by design, and the top 24 bits are kept because a float holds them exactly.
float Lattice(int32_t seed, uint32_t ix, uint32_t iy)
{
    uint32_t h = uint32_t(seed) * 0x9E3779B1u ^ ix * 0x85EBCA77u ^ iy * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return float(h >> 8) * (1.0f / 16777215.0f);
}

float Smooth(float f)
{
    // Keeps 0 and 1 and flattens the slope at both, so neighbouring noise cells meet without a
    // crease; 0.25 gives 0.15625.
    return f * f * (3.0f - 2.0f * f);
}
} // namespace

std::vector<unsigned char> WritePackage(const Package& package)
{
    ByteWriter w;
    w.U32(kPackageMagic);
    w.U32(kPackageVersion);
    w.U32(uint32_t(package.inputs.size()));
    for (const PackageInput& input : package.inputs)
    {
        w.U32(input.uid);
        w.U32(input.type);
        w.Name(input.name);
        for (float v : input.value)
            w.F32(v);
    }
    w.U32(uint32_t(package.outputs.size()));
    for (const PackageOutput& output : package.outputs)
    {
        w.U32(output.uid);
        w.U32(uint32_t(output.recipe));
        w.U32(output.format);
        w.U8(output.log2Width);
        w.U8(output.log2Height);
        w.Name(output.name);
        for (uint32_t uid : {output.colourA, output.colourB, output.cells, output.seed})
            w.U32(uid);
    }
    return std::move(w.bytes);
}

// Fills package only on success; every failure empties it again and, if error is given, says why.
bool ReadPackage(const void* bytes, size_t size, Package& package, std::string* error)
{
    package = {};
    ByteReader r(bytes, size);
    auto fail = [&](const char* why)
    {
        if (error != nullptr)
            *error = why;
        package = {};
        return false;
    };
    uint32_t magic = 0, version = 0, inputCount = 0, outputCount = 0;
    if (!r.U32(magic) || magic != kPackageMagic || !r.U32(version) || version != kPackageVersion)
        return fail("not a package (magic or version)");
    if (!r.U32(inputCount) || inputCount > kMaxInputs)
        return fail("truncated package or too many inputs");
    // One set for inputs and outputs, so a UID is unique across the whole package.
    std::unordered_set<uint32_t> uids;
    for (uint32_t i = 0; i < inputCount; ++i)
    {
        PackageInput input;
        if (!r.U32(input.uid) || !r.U32(input.type) || !r.Name(input.name) || !r.F32(input.value[0]) ||
            !r.F32(input.value[1]) || !r.F32(input.value[2]) || !r.F32(input.value[3]))
            return fail("truncated package input");
        if (input.type > kSubstanceInputInteger4)
            return fail("unknown kit type of an input");
        if (input.uid == 0 || !uids.insert(input.uid).second)
            return fail("zero or repeated UID");
        // The linker converts these values to int32 for integer inputs, which has no defined
        // result for NaN.
        for (float v : input.value)
            if (!std::isfinite(v))
                return fail("input value not finite");
        package.inputs.push_back(std::move(input));
    }
    if (!r.U32(outputCount) || outputCount == 0 || outputCount > kMaxOutputs)
        return fail("truncated package or no or too many outputs");
    for (uint32_t i = 0; i < outputCount; ++i)
    {
        PackageOutput output;
        uint32_t recipe = 0;
        if (!r.U32(output.uid) || !r.U32(recipe) || !r.U32(output.format) || !r.U8(output.log2Width) ||
            !r.U8(output.log2Height) || !r.Name(output.name) || !r.U32(output.colourA) || !r.U32(output.colourB) ||
            !r.U32(output.cells) || !r.U32(output.seed))
            return fail("truncated package output");
        if (recipe > uint32_t(Recipe::kImage))
            return fail("unknown recipe of an output");
        output.recipe = Recipe(recipe);
        if (output.log2Width > kMaxLog2Size || output.log2Height > kMaxLog2Size)
            return fail("output size beyond 4096");
        if (output.uid == 0 || !uids.insert(output.uid).second)
            return fail("zero or repeated UID");
        // A colour is a float4, or a float giving the grey (v, v, v, 1).
        // The image recipe reads the image input that colour A names (and must name).
        const bool image = output.recipe == Recipe::kImage;
        // ParameterFits lets zero pass, so the missing image needs its own test.
        if (image && (output.colourA == 0 || !ParameterFits(package, output.colourA, kSubstanceInputImage)))
            return fail("image recipe names no image input");
        // Colour A was settled above for the image recipe; the other parameters are checked for
        // every recipe, used or not.
        if (!(image || ParameterFits(package, output.colourA, kSubstanceInputFloat4) ||
              ParameterFits(package, output.colourA, kSubstanceInputFloat)) ||
            !(ParameterFits(package, output.colourB, kSubstanceInputFloat4) ||
              ParameterFits(package, output.colourB, kSubstanceInputFloat)) ||
            !ParameterFits(package, output.cells, kSubstanceInputFloat) ||
            !ParameterFits(package, output.seed, kSubstanceInputInteger))
            return fail("recipe parameter names no input of its kit type");
        package.outputs.push_back(std::move(output));
    }
    if (!r.AtEnd())
        return fail("bytes after the package");
    for (const PackageInput& input : package.inputs)
        if (input.name == "$outputsize" && input.type != kSubstanceInputInteger2)
            return fail("$outputsize is not an int2");
    return true;
}

// Writes 4 * width floats to rgba. y must be below height, or the image row would lie outside the
// source.
void EvaluateRecipeRow(const RecipeParameters& p, uint32_t width, uint32_t height, uint32_t y, float* rgba)
{
    const float* a = p.colourA;
    const float d[4] = {p.colourB[0] - a[0], p.colourB[1] - a[1], p.colourB[2] - a[2], p.colourB[3] - a[3]};
    auto put = [&](float* texel, float t)
    {
        // t = 0 gives colour A and t = 1 colour B, alpha included.
        for (int c = 0; c < 4; ++c)
            texel[c] = a[c] + d[c] * t;
    };
    switch (p.recipe)
    {
    case Recipe::kConstant:
        for (uint32_t x = 0; x < width; ++x)
            put(rgba + 4 * x, 0.0f);
        break;
    case Recipe::kGradient:
        for (uint32_t x = 0; x < width; ++x)
            put(rgba + 4 * x, (float(x) + 0.5f) / float(width));
        break;
    case Recipe::kImage:
        for (uint32_t x = 0; x < width; ++x)
        {
            float* texel = rgba + 4 * x;
            // Without an image the row is transparent black.
            if (p.image == nullptr || p.imageWidth == 0 || p.imageHeight == 0)
            {
                std::fill(texel, texel + 4, 0.0f);
                continue;
            }
            // Nearest texel, rounded down: for width 4 and an 8 texel image, x = 3 reads texel 6.
            // The 64-bit product cannot overflow, and x < width keeps ix inside the image.
            const uint32_t ix = uint32_t(uint64_t(x) * p.imageWidth / width);
            const uint32_t iy = uint32_t(uint64_t(y) * p.imageHeight / height);
            const uint8_t* source = p.image + size_t(iy) * p.imageRowBytes + size_t(ix) * 4;
            for (int c = 0; c < 4; ++c)
                texel[c] = float(source[c]) / 255.0f;
        }
        break;
    case Recipe::kNoise:
    {
        const uint32_t cells = NoiseCells(p.cells);
        // Row position in cells: with 2 cells and height 8, y = 5 gives 1.375, so cell 1 and
        // fraction 0.375.
        const float v = (float(y) + 0.5f) * float(cells) / float(height);
        // The min keeps the index in range should rounding bring v up to cells.
        const uint32_t iy = std::min(uint32_t(v), cells - 1);
        const float sy = Smooth(v - float(iy));
        // The last cell blends back into the first, so the noise tiles; ix1 does the same across.
        const uint32_t iy1 = (iy + 1) % cells;
        const float step = float(cells) / float(width);
        for (uint32_t x = 0; x < width; ++x)
        {
            const float u = (float(x) + 0.5f) * step;
            const uint32_t ix = std::min(uint32_t(u), cells - 1);
            const float sx = Smooth(u - float(ix));
            const uint32_t ix1 = (ix + 1) % cells;
            // Blends the two corners above, then the two below, then both results down the cell; t
            // stays between the corner values.
            const float top = Lattice(p.seed, ix, iy) + (Lattice(p.seed, ix1, iy) - Lattice(p.seed, ix, iy)) * sx;
            const float bottom = Lattice(p.seed, ix, iy1) + (Lattice(p.seed, ix1, iy1) - Lattice(p.seed, ix, iy1)) * sx;
            put(rgba + 4 * x, top + (bottom - top) * sy);
        }
        break;
    }
    }
}

uint32_t NoiseCells(float cells)
{
    // Written as a negation so that NaN also gives 1. The result is never zero, which the modulo
    // in the noise needs; 7.9 gives 7 and 300 gives 256.
    if (!(cells >= 1.0f))
        return 1;
    return cells >= 256.0f ? 256u : uint32_t(cells);
}

void CountComputed(uint64_t outputs)
{
    // One call is one start, however many outputs it computed.
    g_ComputedOutputs += outputs;
    ++g_Starts;
}

void RecordHardResources(const uint8_t processors[32], uint64_t budget)
{
    std::lock_guard<std::mutex> lock(g_ResourcesMutex);
    // Replaces the previous record. The parameter is really a pointer, so the caller must supply
    // 32 bytes.
    std::memcpy(g_Processors, processors, 32);
    g_MemoryBudget = budget;
}

Counters GetCounters()
{
    Counters c;
    // The totals are read one by one outside the lock, so they match each other only while no
    // CountComputed runs.
    c.computedOutputs = g_ComputedOutputs;
    c.starts = g_Starts;
    std::lock_guard<std::mutex> lock(g_ResourcesMutex);
    std::memcpy(c.processors, g_Processors, 32);
    c.memoryBudget = g_MemoryBudget;
    return c;
}

void ResetCounters()
{
    g_ComputedOutputs = 0;
    g_Starts = 0;
    std::lock_guard<std::mutex> lock(g_ResourcesMutex);
    std::memset(g_Processors, 0, 32);
    g_MemoryBudget = 0;
}
} // namespace substance
