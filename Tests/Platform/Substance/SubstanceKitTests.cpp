// The procedural kits' stand-in: packages read as hostile input, the linker's renames, shuffles,
// constants and selection, and the engine's images checked texel by texel against the recipes.
#include "Platform/Substance/SubstanceKit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace substance;

// Inputs and outputs draw on one set of UIDs, so these differ across both lines. The highest is
// 11, which makes 12 the first UID a rename hands out.
constexpr uint32_t kColourA = 1, kColourB = 2, kSize = 3, kCells = 4, kSeed = 5;
constexpr uint32_t kGradientOut = 10, kNoiseOut = 11;

// Builds the package most tests start from. Both outputs read the same two colours, and
// $outputsize holds exponents: {5, 4} means 32 x 16 texels. Integer inputs are given as floats
// here too, since a package stores every value that way.
Package TwoOutputPackage()
{
    Package p;
    p.inputs = {{kColourA, kSubstanceInputFloat4, "from", {0.1f, 0.2f, 0.9f, 1.0f}},
                {kColourB, kSubstanceInputFloat4, "to", {0.8f, 0.6f, 0.0f, 0.5f}},
                {kSize, kSubstanceInputInteger2, "$outputsize", {5, 4, 0, 0}},
                {kCells, kSubstanceInputFloat, "cells", {6, 0, 0, 0}},
                {kSeed, kSubstanceInputInteger, "$randomseed", {7, 0, 0, 0}}};
    PackageOutput gradient;
    gradient.uid = kGradientOut;
    gradient.recipe = Recipe::kGradient;
    gradient.name = "diffuse";
    gradient.colourA = kColourA;
    gradient.colourB = kColourB;
    // The copy brings the two colour references along; only what differs is set below.
    PackageOutput noise = gradient;
    noise.uid = kNoiseOut;
    noise.recipe = Recipe::kNoise;
    noise.name = "height";
    noise.cells = kCells;
    noise.seed = kSeed;
    p.outputs = {gradient, noise};
    return p;
}

uint8_t Byte(float v)
{
    return v <= 0.0f ? 0 : v >= 1.0f ? 255 : uint8_t(v * 255.0f + 0.5f);
}

// One delivered output. The texels live in bytes; result.buffer has been freed by the time a test
// sees it, so only the size, level and format fields of result may be read.
struct Image
{
    uint32_t uid = 0;
    SubstanceTextureResult result = {};
    std::vector<uint8_t> bytes;
};

// Collected outputs of the current test, in callback order.
std::vector<Image> g_Images;
// Makes Allocate return null, to drive the engine into its out-of-memory path. The fixture resets
// it for each test.
bool g_FailAllocation = false;

void* Allocate(size_t size, size_t alignment)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at alignment 16 become 112. Collect gives the memory back with std::free, which
    // must stay paired with this call.
    return g_FailAllocation ? nullptr : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

// Bytes of a whole mip chain at 4 bytes a texel. Each side halves per level and stops at 1: 4 x 8
// with 3 levels is 32 + 8 + 2 = 42 texels, or 168 bytes.
size_t ChainBytes(const SubstanceTextureResult& r)
{
    size_t total = 0;
    for (uint32_t l = 0; l < r.mipmapCount; ++l)
        total += size_t(std::max(1u, uint32_t(r.level0Width) >> l)) * std::max(1u, uint32_t(r.level0Height) >> l) * 4;
    return total;
}

// The engine's output callback. It owns the buffer it is handed, so it copies the full chain first
// and frees the buffer afterwards; the order of g_Images is the order in which outputs were
// computed.
void Collect(SubstanceHandle*, void*, uint32_t uid, SubstanceTextureResult* result)
{
    Image image;
    image.uid = uid;
    image.result = *result;
    const auto* p = static_cast<const uint8_t*>(result->buffer);
    image.bytes.assign(p, p + ChainBytes(*result));
    std::free(result->buffer);
    g_Images.push_back(std::move(image));
}

// The renames the linker reported, by kind.
std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> g_Renames;
// Passed to the linker as an untyped pointer, so this signature has to match what the linker
// calls. The kind is 1 for a renamed input and 0 for a renamed output.
void* NoteRename(void* handle, SubstanceLinkerUIDCollisionType kind, uint32_t previous, uint32_t next)
{
    g_Renames.emplace_back(uint32_t(kind), previous, next);
    return handle;
}

// Carries a package through both halves of the kit: Push feeds the linker, LinkAndInit turns the
// selection into linked bytes and an engine handle, and Compute runs it, with results arriving in
// g_Images. The callbacks are plain functions, which is why their results sit in globals and not
// in members.
class SubstanceKitTest : public ::testing::Test
{
  protected:
    SubstanceKitTest()
    {
        // The globals outlive a test, so leftovers of the previous one are dropped before any
        // callback can run.
        g_Images.clear();
        g_Renames.clear();
        g_FailAllocation = false;
        // A constructor cannot use the ASSERT macros, since they return from the function, hence
        // EXPECT.
        EXPECT_EQ(0, substanceLinkerContextInit(&m_Linker, kSubstanceLinkerAPIVersion, kSubstanceLinkerTarget));
        EXPECT_EQ(0, substanceLinkerContextSetCallback(m_Linker, kSubstanceLinkerCallbackUIDCollision,
                                                       reinterpret_cast<void*>(&NoteRename)));
        EXPECT_EQ(0, substanceLinkerHandleInit(&m_Handle, m_Linker));
        EXPECT_EQ(0, substanceContextInit(&m_Context, &Allocate, &Collect));
    }
    ~SubstanceKitTest() override
    {
        // Handles go before the contexts they were made from, on the engine side and then on the
        // linker side. In a test that never links, m_Engine is still null here.
        substanceHandleRelease(m_Engine);
        substanceContextRelease(m_Context);
        substanceLinkerHandleRelease(m_Handle);
        substanceLinkerContextRelease(m_Linker);
    }
    // May be called more than once before linking; the packages add up in the same linker handle.
    void Push(const Package& package)
    {
        const std::vector<unsigned char> bytes = WritePackage(package);
        ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(m_Handle, bytes.data(), bytes.size()));
    }
    // Links the selected outputs and makes the engine handle over the result.
    void LinkAndInit(std::initializer_list<uint32_t> selected)
    {
        // Clearing the selection first leaves exactly the listed outputs in the linked data,
        // whatever was selected before.
        ASSERT_EQ(0, substanceLinkerHandleSelectOutputs(m_Handle, Substance_Linker_Select_UnselectAll, 0));
        for (uint32_t uid : selected)
            ASSERT_EQ(0, substanceLinkerHandleSelectOutputs(m_Handle, Substance_Linker_Select_Select, uid));
        const unsigned char* bytes = nullptr;
        size_t size = 0;
        ASSERT_EQ(0, substanceLinkerHandleLink(m_Handle, &bytes, &size));
        // The fixture keeps its own copy of the linked bytes. The engine is built from it, and the
        // damage tests take their copies from it.
        m_Linked.assign(bytes, bytes + size);
        ASSERT_EQ(0, substanceHandleInit(&m_Engine, m_Context, m_Linked.data(), m_Linked.size(), nullptr));
    }
    // Pushes the outputs, runs them and returns the code of the start, so a caller can expect a
    // failure. The flush afterwards drops the pushes even when the start failed, so the next call
    // begins with an empty list.
    int Compute(std::initializer_list<uint32_t> outputs)
    {
        const std::vector<uint32_t> uids(outputs);
        EXPECT_EQ(0, substanceHandlePushOutputs(m_Engine, kSubstanceOutputsPush, uids.data(), uids.size()));
        const int code = substanceHandleStart(m_Engine, 0);
        EXPECT_EQ(0, substanceHandleFlush(m_Engine));
        return code;
    }
    // The queryable inputs by UID: index and type.
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> Inputs()
    {
        // Setting an input takes its index, not its UID, and the index depends on what was linked.
        // Walking the descriptions until one is refused gives the way from one to the other.
        std::map<uint32_t, std::pair<uint32_t, uint32_t>> inputs;
        SubstanceInputDesc desc;
        for (uint32_t i = 0; substanceHandleGetInputDesc(m_Engine, i, &desc) == 0; ++i)
            inputs[desc.uid] = {i, desc.type};
        return inputs;
    }

    SubstanceLinkerContext* m_Linker = nullptr;
    SubstanceLinkerHandle* m_Handle = nullptr;
    SubstanceContext* m_Context = nullptr;
    // Null until LinkAndInit builds it from m_Linked.
    SubstanceHandle* m_Engine = nullptr;
    std::vector<unsigned char> m_Linked;
};

// Writes packages with one thing wrong at a time and checks that the reader refuses each one, and
// for the listed cases that the message names the right cause.
TEST(SubstancePackage, EveryDamageIsRefusedWithItsReason)
{
    const std::vector<unsigned char> good = WritePackage(TwoOutputPackage());
    Package read;
    std::string error;
    ASSERT_TRUE(ReadPackage(good.data(), good.size(), read, &error)) << error;
    ASSERT_EQ(2u, read.outputs.size());
    // Reading and writing again gives the same bytes, so nothing in the package is lost or
    // reordered on the way.
    EXPECT_EQ(WritePackage(read), good);
    // Every proper prefix is refused, the empty one included. The null last argument shows that a
    // caller may leave the reason out.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(ReadPackage(good.data(), n, read, nullptr)) << "truncated to " << n;

    // One way to spoil a package. The damage is a plain function pointer, so the lambdas in the
    // table cannot capture, and the reason is only a part of the message to look for.
    struct Case
    {
        const char* what;
        void (*damage)(Package&);
        const char* reason;
    };
    // The repeated UID is an output taking an input's UID, so uniqueness spans both lists. The
    // size case asks for 2^31 texels where 4096, or 2^12, is the limit. The parameter cases tell
    // apart a reference to no input at all (99) and one to an input of the wrong type.
    const Case cases[] = {
        {"unknown kit type", [](Package& p) { p.inputs[0].type = 11; }, "unknown kit type"},
        {"repeated UID", [](Package& p) { p.outputs[1].uid = kColourA; }, "repeated UID"},
        {"zero UID", [](Package& p) { p.inputs[1].uid = 0; }, "zero or repeated UID"},
        {"no outputs", [](Package& p) { p.outputs.clear(); }, "no or too many outputs"},
        {"unknown recipe", [](Package& p) { p.outputs[0].recipe = Recipe(4); }, "unknown recipe"},
        {"image recipe reading a colour", [](Package& p) { p.outputs[0].recipe = Recipe::kImage; },
         "image recipe names no image input"},
        {"huge size", [](Package& p) { p.outputs[0].log2Width = 31; }, "beyond 4096"},
        {"colour names an int", [](Package& p) { p.outputs[0].colourA = kSeed; }, "kit type"},
        {"missing parameter", [](Package& p) { p.outputs[1].seed = 99; }, "names no input"},
        {"value not finite", [](Package& p) { p.inputs[0].value[2] = NAN; }, "not finite"},
        {"float output size", [](Package& p) { p.inputs[2].type = kSubstanceInputFloat2; }, "$outputsize"},
    };
    for (const Case& c : cases)
    {
        // A fresh package for every case keeps the damages from adding up, so the reason found
        // belongs to this one.
        Package p = TwoOutputPackage();
        c.damage(p);
        // The writer puts the damage down as it stands; refusing it is left to the reader.
        const std::vector<unsigned char> bytes = WritePackage(p);
        EXPECT_FALSE(ReadPackage(bytes.data(), bytes.size(), read, &error)) << c.what;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.what << ": " << error;
    }
    // One byte too many is refused as well, so a package has to fill its buffer exactly.
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(ReadPackage(longer.data(), longer.size(), read, &error));
    std::vector<unsigned char> badMagic = good;
    // A single flipped bit in the first byte is enough to fail the magic check.
    badMagic[0] ^= 1;
    EXPECT_FALSE(ReadPackage(badMagic.data(), badMagic.size(), read, &error));
}

// Gives each entry point one wrong argument and expects an error code. The order matters: the link
// is tried before any package is pushed, and the engine calls need the handle that LinkAndInit
// makes halfway through.
TEST_F(SubstanceKitTest, CallsRefuseWrongVersionsTargetsSlotsAndModes)
{
    SubstanceLinkerContext* other = nullptr;
    EXPECT_NE(0, substanceLinkerContextInit(&other, 0x10000, kSubstanceLinkerTarget));
    EXPECT_NE(0, substanceLinkerContextInit(&other, kSubstanceLinkerAPIVersion, 26));
    EXPECT_NE(0, substanceLinkerContextSetCallback(m_Linker, 3, nullptr));
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    EXPECT_EQ(kSubstanceNothingToLink, substanceLinkerHandleLink(m_Handle, &bytes, &size));
    const unsigned char junk[3] = {1, 2, 3};
    EXPECT_EQ(kSubstanceInvalidData, substanceLinkerHandlePushAssemblyMemory(m_Handle, junk, sizeof(junk)));
    Push(TwoOutputPackage());
    // 77 is neither an input nor an output of the package.
    EXPECT_EQ(kSubstanceUnknownUID, substanceLinkerHandleSelectOutputs(m_Handle, Substance_Linker_Select_Select, 77));
    EXPECT_NE(0, substanceLinkerHandleSelectOutputs(m_Handle, 3, kGradientOut));
    SubstanceLinkerOutputDesc desc = {};
    uint32_t uid = 0;
    // The zeroed description names UID 0 as the source of its channels, and no output can have
    // that UID.
    EXPECT_EQ(kSubstanceUnknownUID, substanceLinkerHandleCreateOutputEx(m_Handle, &uid, 0, 0, 2, &desc));
    for (uint32_t c = 0; c < 4; ++c)
        desc.channels[c] = {kGradientOut, c, 0, 1};
    // The channels are all valid now, which leaves the fifth argument as the cause: it is 1 here
    // and 2 in every call that succeeds.
    EXPECT_NE(0, substanceLinkerHandleCreateOutputEx(m_Handle, &uid, 0, 0, 1, &desc));

    LinkAndInit({kGradientOut});
    const uint32_t wrongMode = kGradientOut;
    EXPECT_NE(0, substanceHandlePushOutputs(m_Engine, 1, &wrongMode, 1));
    // The noise output is in the pushed package but was not selected, so the linked data does not
    // know it.
    const uint32_t notLinked = kNoiseOut;
    EXPECT_EQ(kSubstanceUnknownUID, substanceHandlePushOutputs(m_Engine, kSubstanceOutputsPush, &notLinked, 1));
    // Linked data of another size than it holds, either way, is refused.
    SubstanceHandle* damaged = nullptr;
    for (size_t n : {m_Linked.size() - 1, m_Linked.size() + 1, size_t(0)})
    {
        std::vector<unsigned char> copy = m_Linked;
        // The copy is one byte longer than the linked data so that the size + 1 case still lies
        // inside the vector.
        copy.resize(m_Linked.size() + 1);
        EXPECT_EQ(kSubstanceInvalidData, substanceHandleInit(&damaged, m_Context, copy.data(), n, nullptr)) << n;
    }
}

// Runs both recipes with changed inputs, compares level 0 with the recipe evaluated directly and
// one texel of level 1 with its average, then checks that failed starts deliver no image.
TEST_F(SubstanceKitTest, OutputsEqualTheirRecipesAndTheirMipsTheMeansOfTheLevelAbove)
{
    Push(TwoOutputPackage());
    LinkAndInit({kGradientOut, kNoiseOut});
    const auto inputs = Inputs();
    ASSERT_EQ(5u, inputs.size());
    SubstanceInputDesc desc;
    // Five inputs have the indices 0 to 4, so 5 is the first one out of range.
    EXPECT_EQ(kSubstanceIndexOutOfRange, substanceHandleGetInputDesc(m_Engine, 5, &desc));
    ASSERT_EQ(0, substanceHandleGetInputDesc(m_Engine, inputs.at(kSize).first, &desc));
    // The default comes back as an integer although the package held it as the float 5.
    EXPECT_EQ(5, static_cast<const int32_t*>(desc.defaultValue)[0]);

    // Differs from the package's default in every channel, so a set that had no effect would show
    // in the comparison below.
    const float to[4] = {0.3f, 1.0f, 0.25f, 0.75f};
    // The type has to match the input's own, even where the data would suffice: a three-channel
    // push to a four-channel input is refused.
    EXPECT_EQ(kSubstanceInvalidType,
              substanceHandlePushSetInput(m_Engine, 0, inputs.at(kColourB).first, kSubstanceInputFloat3, to));
    ASSERT_EQ(0, substanceHandlePushSetInput(m_Engine, 0, inputs.at(kColourB).first, kSubstanceInputFloat4, to));
    // A hint may come without a value. Colour A keeps its default, which is why the recipe below
    // is evaluated with 0.1, 0.2, 0.9, 1.0.
    EXPECT_EQ(0, substanceHandlePushSetInput(m_Engine, kSubstanceHint, inputs.at(kColourA).first, kSubstanceInputFloat4,
                                             nullptr));
    const int32_t size[2] = {8, 7}; // 256 x 128
    ASSERT_EQ(0, substanceHandlePushSetInput(m_Engine, 0, inputs.at(kSize).first, kSubstanceInputInteger2, size));

    // Zeroes the counters so that the count below belongs to this start alone.
    ResetCounters();
    // Noise is pushed first, so g_Images[0] is the noise and g_Images[1] the gradient; the checks
    // after the loop rely on that.
    ASSERT_EQ(0, Compute({kNoiseOut, kGradientOut}));
    EXPECT_EQ(2u, GetCounters().computedOutputs);
    ASSERT_EQ(2u, g_Images.size());
    const float from[4] = {0.1f, 0.2f, 0.9f, 1.0f};
    for (const Image& image : g_Images)
    {
        const bool noise = image.uid == kNoiseOut;
        EXPECT_EQ(256, image.result.level0Width);
        EXPECT_EQ(128, image.result.level0Height);
        // 256 halves to 1 in eight steps, which with level 0 makes nine levels.
        EXPECT_EQ(9, image.result.mipmapCount);
        EXPECT_EQ(0, image.result.pixelFormat);
        // Filled by hand from the values pushed above and not read back from the engine, so a
        // wrong input binding shows up as mismatches.
        RecipeParameters recipe;
        recipe.recipe = noise ? Recipe::kNoise : Recipe::kGradient;
        std::memcpy(recipe.colourA, from, sizeof(from));
        std::memcpy(recipe.colourB, to, sizeof(to));
        recipe.cells = 6.0f;
        recipe.seed = 7;
        std::vector<float> row(256 * 4);
        // Mismatches are counted and checked once, so a broken recipe gives one failure and not
        // one per channel.
        int mismatches = 0;
        for (uint32_t y = 0; y < 128; ++y)
        {
            EvaluateRecipeRow(recipe, 256, 128, y, row.data());
            for (uint32_t i = 0; i < 256 * 4; ++i)
                mismatches += image.bytes[y * 256 * 4 + i] != Byte(row[i]);
        }
        EXPECT_EQ(0, mismatches) << image.uid;
        // Level 1 (128 x 64) at (3, 5): the rounded mean of level 0's 2 x 2 block.
        const uint8_t* level1 = image.bytes.data() + 256 * 128 * 4;
        for (int c = 0; c < 4; ++c)
        {
            auto at = [&](uint32_t x, uint32_t y) { return uint32_t(image.bytes[(y * 256 + x) * 4 + c]); };
            // Adding 2 before dividing by 4 rounds to nearest: a block summing to 10 has the mean
            // 2.5 and gives 3.
            EXPECT_EQ((at(6, 10) + at(7, 10) + at(6, 11) + at(7, 11) + 2) / 4, level1[(5 * 128 + 3) * 4 + c]);
        }
    }
    // The gradient runs from colour A at the left to the new colour B at the right; noise differs
    // between texels and stays between the two colours.
    EXPECT_EQ(Byte(from[0] + (to[0] - from[0]) * 0.5f / 256), g_Images[1].bytes[0]);
    float lo = 1, hi = 0;
    for (uint32_t x = 0; x < 256; ++x)
    {
        const float red = g_Images[0].bytes[x * 4] / 255.0f;
        lo = std::min(lo, red);
        hi = std::max(hi, red);
    }
    // One byte step of slack on either side covers the rounding to 8 bits. The last check wants a
    // spread of 0.05 out of the 0.2 between the two reds, so a flat image fails.
    EXPECT_GE(lo, std::min(from[0], to[0]) - 1 / 255.0f);
    EXPECT_LE(hi, std::max(from[0], to[0]) + 1 / 255.0f);
    EXPECT_GT(hi - lo, 0.05f);

    // Nothing pushed: nothing computed. A size beyond 4096 or a failed allocation: an error, no image.
    g_Images.clear();
    // Compute flushed the list, so this start has no work and still succeeds.
    EXPECT_EQ(0, substanceHandleStart(m_Engine, 0));
    const int32_t huge[2] = {31, 31};
    // The oversized value is accepted when set; the error comes only from the start, once an
    // output needs that size.
    ASSERT_EQ(0, substanceHandlePushSetInput(m_Engine, 0, inputs.at(kSize).first, kSubstanceInputInteger2, huge));
    EXPECT_EQ(kSubstanceInvalidSize, Compute({kGradientOut}));
    // The valid size is put back so that the next failure can only come from the allocator.
    ASSERT_EQ(0, substanceHandlePushSetInput(m_Engine, 0, inputs.at(kSize).first, kSubstanceInputInteger2, size));
    g_FailAllocation = true;
    EXPECT_EQ(kSubstanceNoMemory, Compute({kGradientOut}));
    EXPECT_TRUE(g_Images.empty());
}

// A colour reference may name a one-channel float. The value is set anew before each run, so the
// grey has to come from the current value and not from the default of 6.
TEST_F(SubstanceKitTest, AColourOfAFloatInputIsItsGreyAndFollowsTheValueSet)
{
    Package p = TwoOutputPackage();
    p.outputs[0].recipe = Recipe::kConstant;
    p.outputs[0].colourA = kCells; // a float: the grey (v, v, v, 1)
    Push(p);
    LinkAndInit({kGradientOut});
    const auto inputs = Inputs();
    // The last value lies above 1 and has to clamp: the expected greys are 64, 128 and 255.
    for (const float v : {0.25f, 0.5f, 2.0f})
    {
        ASSERT_EQ(0, substanceHandlePushSetInput(m_Engine, 0, inputs.at(kCells).first, kSubstanceInputFloat, &v));
        // Collect appends, so without this the first image of the list would remain that of an
        // earlier value.
        g_Images.clear();
        ASSERT_EQ(0, Compute({kGradientOut}));
        ASSERT_EQ(1u, g_Images.size());
        const std::vector<uint8_t> grey = {Byte(v), Byte(v), Byte(v), 255};
        EXPECT_EQ(grey, std::vector<uint8_t>(g_Images[0].bytes.begin(), g_Images[0].bytes.begin() + 4)) << v;
    }
}

// Pushes the same package twice, so all seven UIDs collide. The second copy is renumbered from 12
// upwards, and its outputs have to follow their own renamed inputs and not those of the first
// copy.
TEST_F(SubstanceKitTest, ASecondPushRenamesEveryCollidingUIDAndLinksBothCopies)
{
    Push(TwoOutputPackage());
    Push(TwoOutputPackage());
    // Inputs first, then outputs, each renamed above every UID the handle holds.
    const std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> expected = {
        {1, kColourA, 12}, {1, kColourB, 13},     {1, kSize, 14},    {1, kCells, 15},
        {1, kSeed, 16},    {0, kGradientOut, 17}, {0, kNoiseOut, 18}};
    EXPECT_EQ(expected, g_Renames);
    // 17 is the second copy's gradient.
    LinkAndInit({kGradientOut, 17});
    // Both copies bring their five inputs, and none are merged although they are equal.
    EXPECT_EQ(10u, Inputs().size());
    // The copy reads its own colour: changing the second copy's colour A leaves the first alone.
    const float red[4] = {1, 0, 0, 1};
    // 12 is the second copy's colour A, as the rename list above shows.
    ASSERT_EQ(0, substanceHandlePushSetInput(m_Engine, 0, Inputs().at(12).first, kSubstanceInputFloat4, red));
    ASSERT_EQ(0, Compute({kGradientOut, 17}));
    ASSERT_EQ(2u, g_Images.size());
    EXPECT_EQ(32, g_Images[0].result.level0Width);
    // At texel centre 0.5 / 32 the first copy still starts from red 0.1, giving 0.1109 or byte 28.
    // The second starts from 1.0 and runs towards 0.8, giving 0.9969 or byte 254.
    EXPECT_EQ(Byte(0.1f + 0.7f * 0.5f / 32), g_Images[0].bytes[0]);
    EXPECT_EQ(Byte(1.0f - 0.2f * 0.5f / 32), g_Images[1].bytes[0]);
}

// Makes a new output out of another output's channels and fixes the size at link time. The
// gradient itself is not selected, yet the shuffled output can be computed from it.
TEST_F(SubstanceKitTest, ShuffledOutputsMapChannelsThroughTheirLevelsAndConstantsLeaveTheInputs)
{
    Push(TwoOutputPackage());
    // Red, green and blue from the gradient's green inverted; alpha from its red; 3 levels.
    SubstanceLinkerOutputDesc desc = {};
    for (int c = 0; c < 3; ++c)
        desc.channels[c] = {kGradientOut, 1, 1.0f, 0.0f};
    desc.channels[3] = {kGradientOut, 0, 0.0f, 1.0f};
    desc.levels = 1;
    uint32_t shuffled = 0;
    ASSERT_EQ(0, substanceLinkerHandleCreateOutputEx(m_Handle, &shuffled, 5, 3, 2, &desc));
    EXPECT_GT(shuffled, kNoiseOut);
    const int32_t fixed[4] = {2, 3, 0, 0};
    // Exponents again: 2^2 = 4 wide and 2^3 = 8 high. This has to happen before linking, as the
    // linker folds the value into the linked data.
    ASSERT_EQ(0, substanceLinkerHandleSetConstantInput(m_Handle, kSize, fixed));
    EXPECT_EQ(kSubstanceUnknownUID, substanceLinkerHandleSetConstantInput(m_Handle, 99, fixed));
    LinkAndInit({shuffled});
    EXPECT_EQ(0u, Inputs().count(kSize)) << "a constant input is no longer an input";
    ASSERT_EQ(0, Compute({shuffled}));
    ASSERT_EQ(1u, g_Images.size());
    const SubstanceTextureResult& r = g_Images[0].result;
    EXPECT_EQ(4, r.level0Width);
    EXPECT_EQ(8, r.level0Height);
    // A full chain of 4 x 8 would have four levels (8, 4, 2, 1 high); the output stops at three.
    EXPECT_EQ(3, r.mipmapCount);
    for (uint32_t x = 0; x < 4; ++x)
    {
        // At x = 0 the centre is t = 0.125: green is 0.25 and inverts to 0.75, byte 191, while red
        // is 0.1875, byte 48.
        const float t = (x + 0.5f) / 4;
        const float green = 0.2f + 0.4f * t, red = 0.1f + 0.7f * t;
        const uint8_t* texel = g_Images[0].bytes.data() + x * 4;
        EXPECT_EQ(Byte(1.0f - green), texel[0]) << x;
        EXPECT_EQ(Byte(1.0f - green), texel[2]) << x;
        EXPECT_EQ(Byte(red), texel[3]) << x;
    }
}

TEST_F(SubstanceKitTest, TheHardwareResourceRecordReachesTheCounters)
{
    Push(TwoOutputPackage());
    LinkAndInit({kGradientOut});
    uint8_t record[kSubstanceHardwareResourcesSize] = {};
    // The processor entries are the 32 bytes from offset 4. The first gets a value of its own, so
    // a read that starts one byte off is noticed.
    std::memset(record + 4, 1, 32);
    record[4] = 9;
    const uint64_t budget = 0x4000000;
    // The budget is copied in bytewise because a byte array need not be aligned for a 64-bit
    // value.
    std::memcpy(record + 72, &budget, 8);
    ASSERT_EQ(0, substanceHandleSetHardResources(m_Engine, record));
    const Counters counters = GetCounters();
    EXPECT_EQ(budget, counters.memoryBudget);
    EXPECT_EQ(9, counters.processors[0]);
    EXPECT_EQ(1, counters.processors[31]);
}
} // namespace

namespace
{
// Every byte of a package and of linked data flipped in turn, and random damage: each is refused
// or taken, never read past its end (the suite runs under the address sanitizer).
TEST_F(SubstanceKitTest, DamagedPackagesAndLinkedDataAreRefusedOrTakenSafely)
{
    const std::vector<unsigned char> package = WritePackage(TwoOutputPackage());
    Push(TwoOutputPackage());
    LinkAndInit({kGradientOut, kNoiseOut});
    // A fixed seed gives the same damage on every run, so a failure can be repeated.
    uint32_t seed = 1;
    // Unsigned arithmetic wraps at 2^32, which is the modulus this generator works with.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const std::vector<unsigned char>& linked = m_Linked;
    for (const std::vector<unsigned char>* original : {&package, &linked})
        for (size_t round = 0; round < original->size() + 200; ++round)
        {
            std::vector<unsigned char> bytes = *original;
            if (round < bytes.size())
                bytes[round] ^= 0xFF;
            else
                for (int n = 0; n < 4; ++n)
                    bytes[next() % bytes.size()] = uint8_t(next() >> 24);
            if (original == &package)
            {
                SubstanceLinkerHandle* handle = nullptr;
                ASSERT_EQ(0, substanceLinkerHandleInit(&handle, m_Linker));
                // The result is ignored on purpose, since some damage, such as a changed colour
                // value, still leaves a valid package.
                substanceLinkerHandlePushAssemblyMemory(handle, bytes.data(), bytes.size());
                substanceLinkerHandleRelease(handle);
                // Damaged packages stop at the linker; only damaged linked data goes on to the
                // engine.
                continue;
            }
            SubstanceHandle* engine = nullptr;
            if (substanceHandleInit(&engine, m_Context, bytes.data(), bytes.size(), nullptr) != 0)
                continue;
            const uint32_t outputs[2] = {kGradientOut, kNoiseOut};
            substanceHandlePushOutputs(engine, kSubstanceOutputsPush, outputs, 2);
            // Whatever still computes is delivered to Collect, which reads the full chain the
            // result claims. A buffer smaller than its reported size would be caught there.
            substanceHandleStart(engine, 0);
            substanceHandleRelease(engine);
        }
}
} // namespace

namespace
{
// Integer values of a package are floats: past the int32 range they saturate, inside it they
// truncate toward zero.
TEST_F(SubstanceKitTest, IntegerInputValuesSaturateAtTheInt32Range)
{
    // A float as the package stores it and the integer the engine should report for it.
    struct Case
    {
        float stored;
        int32_t linked;
    };
    // 2147483648 is 2^31, one past the largest int32, so it saturates, while -2^31 is exactly the
    // smallest and fits. 2147483520 is the largest float below 2^31 and has to come through
    // unchanged.
    const Case cases[] = {{1e10f, INT32_MAX},          {-1e10f, INT32_MIN}, {2147483648.0f, INT32_MAX},
                          {-2147483648.0f, INT32_MIN}, {3.7f, 3},           {-3.7f, -3},
                          {2147483520.0f, 2147483520}};
    Package p = TwoOutputPackage();
    // UIDs from 100 on stay clear of the package's own, and uid - 100 leads back to the case.
    for (size_t i = 0; i < std::size(cases); ++i)
        p.inputs.push_back(
            {uint32_t(100 + i), kSubstanceInputInteger, "n" + std::to_string(i), {cases[i].stored, 0, 0, 0}});
    Push(p);
    LinkAndInit({kGradientOut});
    SubstanceInputDesc desc;
    size_t seen = 0;
    for (uint32_t index = 0; substanceHandleGetInputDesc(m_Engine, index, &desc) == 0; ++index)
    {
        // Skips the package's own five inputs.
        if (desc.uid < 100)
            continue;
        ++seen;
        int32_t value = 0;
        std::memcpy(&value, desc.defaultValue, 4);
        EXPECT_EQ(cases[desc.uid - 100].linked, value) << "stored " << cases[desc.uid - 100].stored;
    }
    // Guards against a loop that finds nothing to check. It also shows that inputs no output reads
    // are linked all the same.
    EXPECT_EQ(std::size(cases), seen);
}
} // namespace

namespace
{
// An output callback that pushes again: the first call drops the pushes and pushes three outputs
// (more than the push list held, so it grows).
int g_Reentered = 0;
// Filled in by the test before the first start, because the callback has no other way to learn the
// shuffled UID.
uint32_t g_Repushed[3] = {};
void PushFromCallback(SubstanceHandle* handle, void* userData, uint32_t uid, SubstanceTextureResult* result)
{
    // Only the first callback pushes; the ones after it just collect, so the second start does not
    // queue more work.
    if (g_Reentered++ == 0)
    {
        EXPECT_EQ(0, substanceHandleFlush(handle));
        EXPECT_EQ(0, substanceHandlePushOutputs(handle, kSubstanceOutputsPush, g_Repushed, 3));
    }
    Collect(handle, userData, uid, result);
}

// Pushes made from inside an output callback wait for the next start (the running one computes what
// was pushed when it began).
TEST_F(SubstanceKitTest, PushesFromAnOutputCallbackWaitForTheNextStart)
{
    g_Reentered = 0;
    Push(TwoOutputPackage());
    SubstanceLinkerOutputDesc desc = {};
    // The gradient's channels in reverse order: red takes channel 3 and alpha takes channel 0.
    for (uint32_t c = 0; c < 4; ++c)
        desc.channels[c] = {kGradientOut, 3 - c, 0.0f, 1.0f};
    uint32_t shuffled = 0;
    ASSERT_EQ(0, substanceLinkerHandleCreateOutputEx(m_Handle, &shuffled, 0, 1, 2, &desc));
    LinkAndInit({kGradientOut, kNoiseOut, shuffled});
    g_Repushed[0] = shuffled;
    g_Repushed[1] = kGradientOut;
    g_Repushed[2] = kNoiseOut;
    SubstanceContext* context = nullptr;
    // The output callback is fixed when a context is created, so this test needs a context and an
    // engine of its own beside the fixture's.
    ASSERT_EQ(0, substanceContextInit(&context, &Allocate, &PushFromCallback));
    SubstanceHandle* engine = nullptr;
    ASSERT_EQ(0, substanceHandleInit(&engine, context, m_Linked.data(), m_Linked.size(), nullptr));
    const uint32_t first[2] = {kNoiseOut, kGradientOut};
    EXPECT_EQ(0, substanceHandlePushOutputs(engine, kSubstanceOutputsPush, first, 2));
    EXPECT_EQ(0, substanceHandleStart(engine, 0));
    // Both outputs arrive although the first callback flushed the list, and in the order they were
    // first pushed.
    ASSERT_EQ(2u, g_Images.size());
    EXPECT_EQ(kNoiseOut, g_Images[0].uid);
    EXPECT_EQ(kGradientOut, g_Images[1].uid);
    // Nothing is pushed here: the three outputs come from the callback, which makes 2 + 3 = 5
    // images.
    EXPECT_EQ(0, substanceHandleStart(engine, 0));
    ASSERT_EQ(5u, g_Images.size());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(g_Repushed[i], g_Images[2 + i].uid);
    // The engine goes first, as in the fixture, since it was made from this context.
    substanceHandleRelease(engine);
    substanceContextRelease(context);
}
} // namespace

namespace
{
// A package whose UIDs sit at the top of the range: the UIDs the linker hands out afterwards are
// still non-zero and new.
TEST_F(SubstanceKitTest, UIDsHandedOutAfterTheTopOfTheRangeAreNonZeroAndNew)
{
    Package p = TwoOutputPackage();
    // Only one UID lies above this one. The second push needs seven new ones, so counting up from
    // the highest cannot supply them all.
    p.outputs[0].uid = 0xFFFFFFFEu;
    Push(p);
    Push(p); // 0xFFFFFFFE collides and is renamed
    SubstanceLinkerOutputDesc desc = {};
    for (uint32_t c = 0; c < 4; ++c)
        desc.channels[c] = {0xFFFFFFFEu, c, 0.0f, 1.0f};
    std::vector<uint32_t> taken = {kColourA, kColourB, kSize, kCells, kSeed, kNoiseOut, 0xFFFFFFFEu};
    // What the renames handed out counts as taken too; the old UIDs are in the list already.
    for (const auto& [kind, previous, next] : g_Renames)
        taken.push_back(next);
    for (int i = 0; i < 3; ++i)
    {
        uint32_t created = 0;
        ASSERT_EQ(0, substanceLinkerHandleCreateOutputEx(m_Handle, &created, 0, 1, 2, &desc));
        EXPECT_NE(0u, created);
        EXPECT_EQ(0, std::count(taken.begin(), taken.end(), created)) << created;
        // Added to the list so that the created outputs are also checked against each other.
        taken.push_back(created);
    }
}

// Computes an image output before and after an image is set, with descriptions that have to be
// refused in between.
TEST_F(SubstanceKitTest, AnImageRecipeShowsTheLastPushedImageAtItsNearestTexelAndBadImagesAreRefused)
{
    Package package;
    package.inputs = {{30, kSubstanceInputImage, "picture", {0, 0, 0, 0}}};
    PackageOutput output;
    output.uid = 31;
    output.recipe = Recipe::kImage;
    output.name = "picture";
    output.log2Width = 2; // 4 x 2 from a 2 x 2 image (row stride 12): each texel twice across
    output.log2Height = 1;
    output.colourA = 30;
    package.outputs = {output};
    Push(package);
    LinkAndInit({31});
    const uint32_t index = Inputs().at(30).first;

    ASSERT_EQ(0, Compute({31}));
    ASSERT_EQ(1u, g_Images.size());
    EXPECT_EQ(std::vector<uint8_t>(4 * 2 * 4, 0),
              std::vector<uint8_t>(g_Images[0].bytes.begin(), g_Images[0].bytes.begin() + 32))
        << "no image pushed: transparent black";

    // Each row holds two texels in 8 bytes and then 4 bytes of padding. The 99s mark the padding,
    // so a reader that ignores the stride would bring them into the output.
    uint8_t pixels[2 * 12] = {1, 2, 3, 4, 5, 6, 7, 8, 99, 99, 99, 99, 9, 10, 11, 12, 13, 14, 15, 16, 99, 99, 99, 99};
    struct BadCase
    {
        const char* what;
        SubstanceImageInputDesc desc;
    };
    // Each entry spoils one thing in an otherwise valid description. The wide image gets a
    // matching stride so that only its width is wrong, and the 7-byte rows are one byte short of
    // two texels.
    const BadCase bad[] = {
        {"format", {2, 2, 12, 1, pixels, 0}},
        {"zero width", {0, 2, 12, 0, pixels, 0}},
        {"too wide", {8192, 2, 8192 * 4, 0, pixels, 0}},
        {"short rows", {2, 2, 7, 0, pixels, 0}},
        {"no pixels", {2, 2, 12, 0, nullptr, 0}},
    };
    for (const BadCase& c : bad)
        EXPECT_EQ(kSubstanceInvalidArgument,
                  substanceHandlePushSetInput(m_Engine, 0, index, kSubstanceInputImage, &c.desc))
            << c.what;
    const SubstanceImageInputDesc good = {2, 2, 12, 0, pixels, 0};
    ASSERT_EQ(0, substanceHandlePushSetInput(m_Engine, 0, index, kSubstanceInputImage, &good));
    pixels[0] = 77; // the push copied the pixels
    g_Images.clear();
    ASSERT_EQ(0, Compute({31}));
    ASSERT_EQ(1u, g_Images.size());
    // Texel centres at 0.5, 1.5, 2.5 and 3.5 of 4 fall on source columns 0, 0, 1 and 1. The first
    // byte is 1 and not 77.
    const std::vector<uint8_t> expected = {1, 2,  3,  4,  1, 2,  3,  4,  5,  6,  7,  8,  5,  6,  7,  8,
                                           9, 10, 11, 12, 9, 10, 11, 12, 13, 14, 15, 16, 13, 14, 15, 16};
    // Only level 0 is compared, 4 * 2 * 4 = 32 bytes.
    EXPECT_EQ(expected, std::vector<uint8_t>(g_Images[0].bytes.begin(), g_Images[0].bytes.begin() + 32));
}
} // namespace
