// Outputs re-formatted for linking, checked through the kit stand-in: the pixels of each shuffled
// output against its usage, engine format and alpha source.
#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Procedural/SubstanceLinking.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Renders the outputs of a small in-memory package after ShuffleOutputs and compares one texel
// with channels worked out by hand. ShuffledTexel writes the package, pushes it to the linker,
// shuffles, selects the output by its new linked UID, links, and runs the engine on the linked
// bytes. The engine gets Allocate for its memory and Collect for its results, and Collect leaves
// four bytes in g_Texel for the test to read. The format test needs none of this and calls the
// mapping directly.
constexpr uint32_t kGradient = 10, kConstant = 11;
const float kFrom[4] = {0.1f, 0.2f, 0.9f, 1.0f};
const float kTo[4] = {0.8f, 0.6f, 0.0f, 0.5f};
const float kFlat[4] = {0.3f, 0.4f, 0.5f, 0.6f};

std::vector<uint8_t> g_Texel; // the first texel of the last output computed

void* Allocate(size_t size, size_t alignment)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 20
    // bytes at alignment 16 become 32.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void Collect(SubstanceHandle*, void*, uint32_t, SubstanceTextureResult* result)
{
    const auto* p = static_cast<const uint8_t*>(result->buffer);
    g_Texel.assign(p, p + 4);
    std::free(result->buffer);
}

uint8_t Byte(float v)
{
    // Adding a half rounds to the nearest step: 0.45 gives 114.75 and so 115. The value must lie
    // within 0 to 1 to fit the byte.
    return uint8_t(v * 255.0f + 0.5f);
}

// The first texel (t = 0.25 of the gradient) of `output` after shuffling, and its linked UIDs.
std::vector<uint8_t> ShuffledTexel(ProceduralOutputInfo& output, std::vector<SubstanceInput>& inputs)
{
    substance::Package package;
    package.inputs = {{1, kSubstanceInputFloat4, "from", {kFrom[0], kFrom[1], kFrom[2], kFrom[3]}},
                      {2, kSubstanceInputFloat4, "to", {kTo[0], kTo[1], kTo[2], kTo[3]}},
                      {3, kSubstanceInputFloat4, "flat", {kFlat[0], kFlat[1], kFlat[2], kFlat[3]}}};
    substance::PackageOutput gradient;
    gradient.uid = kGradient;
    gradient.recipe = substance::Recipe::kGradient;
    // Two texels by one: the centre of the first lies at (0 + 0.5) / 2 = 0.25, the t the test
    // interpolates with.
    gradient.log2Width = 1;
    gradient.log2Height = 0;
    gradient.colourA = 1;
    gradient.colourB = 2;
    substance::PackageOutput flat = gradient;
    flat.uid = kConstant;
    flat.recipe = substance::Recipe::kConstant;
    flat.colourA = 3;
    package.outputs = {gradient, flat};
    const std::vector<unsigned char> bytes = substance::WritePackage(package);

    SubstanceLinkerContext* linker = nullptr;
    SubstanceLinkerHandle* handle = nullptr;
    SubstanceContext* context = nullptr;
    SubstanceHandle* engine = nullptr;
    EXPECT_EQ(0, substanceLinkerContextInit(&linker, kSubstanceLinkerAPIVersion, kSubstanceLinkerTarget));
    EXPECT_EQ(0, substanceLinkerHandleInit(&handle, linker));
    EXPECT_EQ(0, substanceLinkerHandlePushAssemblyMemory(handle, bytes.data(), bytes.size()));
    std::vector<ProceduralOutputInfo> outputs = {output};
    EXPECT_EQ(0, ShuffleOutputs(handle, outputs, inputs));
    // The shuffle worked on the vector's copy, so its new linked UID is copied back before the
    // selection below uses it.
    output = outputs[0];
    const unsigned char* linked = nullptr;
    size_t size = 0;
    EXPECT_EQ(0, substanceLinkerHandleSelectOutputs(handle, Substance_Linker_Select_Select, output.LinkedUID()));
    EXPECT_EQ(0, substanceLinkerHandleLink(handle, &linked, &size));
    EXPECT_EQ(0, substanceContextInit(&context, &Allocate, &Collect));
    EXPECT_EQ(0, substanceHandleInit(&engine, context, linked, size, nullptr));
    const uint32_t uid = output.LinkedUID();
    // An output that never arrives then shows as an empty texel, not as the previous case's bytes.
    g_Texel.clear();
    EXPECT_EQ(0, substanceHandlePushOutputs(engine, kSubstanceOutputsPush, &uid, 1));
    EXPECT_EQ(0, substanceHandleStart(engine, 0));
    // The engine was set up on bytes the linker handle gave out, so it goes first, and each handle
    // goes before its context.
    substanceHandleRelease(engine);
    substanceContextRelease(context);
    substanceLinkerHandleRelease(handle);
    substanceLinkerContextRelease(linker);
    return g_Texel;
}

TEST(SubstanceLinking, ShuffledOutputsTakeTheirChannelsFromUsageFormatAndAlphaSource)
{
    float g[4];
    for (int c = 0; c < 4; ++c)
        g[c] = kFrom[c] + (kTo[c] - kFrom[c]) * 0.25f;
    struct Case
    {
        const char* what;
        int32_t usage, engineFormat, alphaSource;
        bool grayscale, inverted;
        float rgba[4];
    };
    // With t = 0.25, g is {0.275, 0.3, 0.675, 0.875}. Usage 3 thus expects 1 - 0.3 = 0.7 three
    // times and 0.275 last; the alpha source cases change the last channel only.
    const Case cases[] = {
        {"plain", 0, 4, 0, false, false, {g[0], g[1], g[2], g[3]}},
        {"engine format 5: alpha first", 0, 5, 0, false, false, {g[3], g[0], g[1], g[2]}},
        {"grayscale alpha source", 0, 4, 1, true, false, {g[0], g[1], g[2], kFlat[0]}},
        {"alpha source's alpha", 0, 4, 1, false, false, {g[0], g[1], g[2], kFlat[3]}},
        {"inverted alpha source", 0, 4, 1, true, true, {g[0], g[1], g[2], 1.0f - kFlat[0]}},
        {"usage 3", 3, 4, 0, true, false, {1.0f - g[1], 1.0f - g[1], 1.0f - g[1], g[0]}},
        {"usage 4", 4, 4, 0, true, false, {g[0], 1.0f - g[1], g[2], g[3]}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProceduralOutputInfo output;
        output.substanceTextureUID = uint64_t(kGradient) << 32 | kGradient;
        output.alphaSourceUID = uint64_t(kConstant) << 32 | kConstant;
        output.usage = c.usage;
        output.engineFormat = c.engineFormat;
        output.alphaSource = c.alphaSource;
        output.alphaSourceIsGrayscale = c.grayscale;
        output.alphaSourceIsInverted = c.inverted;
        std::vector<SubstanceInput> inputs(2);
        inputs[0].alteredTexturesUID = {kConstant};
        // A UID the package lacks: this input must not gain the gradient, whatever the case.
        inputs[1].alteredTexturesUID = {99};
        const std::vector<uint8_t> texel = ShuffledTexel(output, inputs);
        ASSERT_EQ(4u, texel.size());
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(Byte(c.rgba[i]), texel[i], 1) << i;
        EXPECT_EQ(int32_t(kGradient), output.linkedUIDBeforeShuffle);
        EXPECT_NE(kGradient, output.LinkedUID());
        EXPECT_EQ(kGradient, output.PackageUID());
        // An input altering the alpha source alters this output too.
        EXPECT_EQ(c.alphaSource != 0, inputs[0].alteredTexturesUID.count(kGradient) != 0);
        EXPECT_EQ(0u, inputs[1].alteredTexturesUID.count(kGradient));
    }
}

TEST(SubstanceLinking, EngineFormatsMapToKitFormats)
{
    // Formats 4 and 5 share kit format 0 although 5 puts alpha first; that order comes from the
    // shuffle, as the cases above show.
    for (const auto& [engine, kit] : {std::pair{10, 1u}, {12, 17u}, {32, 7u}, {33, 7u}, {34, 11u}, {4, 0u}, {5, 0u}})
        EXPECT_EQ(kit, SubstanceKitFormat(engine)) << engine;
}
} // namespace
