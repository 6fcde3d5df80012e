/*
 * Checks how program parameters become a flat byte stream, how the null device routes program
 * types, and how the GLSL helpers cut and classify source text. The parameter tests share one
 * path: the add functions describe a program, FinalizeParameters validates and sizes the
 * description, and PrepareValues or PrepareGivenValues writes the bytes from a property sheet. The
 * stream is read back word by word at hand-computed offsets, so a change to its layout shifts the
 * expected numbers in several tests.
 */
#include "GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GlslHelpers.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>

// Goes through memcpy, so the offset need not be aligned for a 32-bit read. The four bytes from
// offset on must lie inside the array.
static uint32_t WordAt(const dynamic_array<uint8_t>& bytes, size_t offset)
{
    uint32_t w;
    std::memcpy(&w, bytes.data() + offset, 4);
    return w;
}

TEST(GpuProgramParams, VectorArrayWithFewerValuesIsZeroFilled)
{
    const FastPropertyName name("_GfxTestVectors");
    ShaderPropertySheet* sheet = CreateShaderPropertySheet(kMemShader);
    const float two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    sheet->SetArray(name.index, kShaderPropVector, two, 2);

    GpuProgramParameters params;
    // An array size of 0 declares a plain value; it still counts as one element in the stream
    // header.
    ASSERT_TRUE(AddVectorParam(params, "_GfxTestScalar", 0, 0, 0, 1, -1, nullptr));
    ASSERT_TRUE(AddVectorParam(params, "_GfxTestVectors", 4, 4, 0, 4, -1, nullptr));
    ASSERT_TRUE(FinalizeParameters(params));
    EXPECT_EQ(1, params.defaultGroup.scalarCount);
    EXPECT_EQ(1, params.defaultGroup.vectorCount);
    // Scalar header and value take 8 bytes, the vector header 4 and its values 64, the group end
    // 4, and the two closing words 8, which makes 88. The size follows the four declared vectors,
    // not the two the sheet holds.
    EXPECT_EQ(8u + (4 + 64) + 4 + 8, params.preparedSize);

    dynamic_array<uint8_t> out(kMemTempAlloc);
    ASSERT_TRUE(PrepareValues(params, sheet, nullptr, out));
    EXPECT_EQ(params.preparedSize, out.size());
    // A header packs the element count into the high half and the parameter's position in its
    // group into the low half. The scalar gets a header even though the sheet was given no value
    // for it.
    EXPECT_EQ((1u << 16) | 0u, WordAt(out, 0));
    EXPECT_EQ((4u << 16) | 1u, WordAt(out, 8));
    EXPECT_EQ(0, std::memcmp(out.data() + 12, two, 32));
    // The sheet's two vectors fill bytes 12 to 43. Bytes 44 to 75 belong to the two absent ones
    // and must be zero, otherwise leftover memory would pass for values.
    for (size_t i = 12 + 32; i < 12 + 64; ++i)
        EXPECT_EQ(0, out[i]);
    // After the values come the group end at 76, a texture count of 0 at 80 and the end of the
    // stream at 84.
    EXPECT_EQ(0xFFFFu, WordAt(out, 76));
    EXPECT_EQ(0u, WordAt(out, 80));
    EXPECT_EQ(0xFFFFFFFFu, WordAt(out, 84));
    sheet->Release();
}

TEST(GpuProgramParams, EmptyProgramAndRefusedArrays)
{
    GpuProgramParameters empty;
    ASSERT_TRUE(FinalizeParameters(empty));
    dynamic_array<uint8_t> out(kMemTempAlloc);
    // With no parameters there is nothing to look up, so a null sheet is accepted and just the
    // three closing words are written.
    ASSERT_TRUE(PrepareValues(empty, nullptr, nullptr, out));
    ASSERT_EQ(12u, out.size());
    EXPECT_EQ(0xFFFFu, WordAt(out, 0));
    EXPECT_EQ(0u, WordAt(out, 4));
    EXPECT_EQ(0xFFFFFFFFu, WordAt(out, 8));

    ConsoleCapture console;
    GpuProgramParameters params;
    // Three reasons to refuse an add: 1024 vectors, 5000 matrices, and constant buffer index 3 in
    // a description that has no constant buffers. A refused add must leave no entry behind.
    EXPECT_FALSE(AddVectorParam(params, "_GfxTestHuge", 0, 1024, 0, 4, -1, nullptr));
    EXPECT_FALSE(AddMatrixParam(params, "_GfxTestHugeM", 0, 5000, 0, 4, 4, -1, 1, nullptr));
    EXPECT_FALSE(AddVectorParam(params, "_GfxTestBadCB", 0, 1, 0, 4, 3, nullptr));
    EXPECT_TRUE(params.defaultGroup.values.empty());
    // A description that bypassed the add checks is refused as a whole.
    params.defaultGroup.values.push_back(GpuValueParameter{-1, 0, 100000, 0, 1, 4, 0});
    EXPECT_FALSE(FinalizeParameters(params));
    // Preparing fails too, so a caller that ignores the failed finalize still gets no success from
    // here.
    EXPECT_FALSE(PrepareValues(params, nullptr, nullptr, out));
}

TEST(GpuProgramParams, PerDrawMatrices)
{
    GpuProgramParameters params;
    UsedPropertyNames used(kMemTempAlloc);
    // Matrix 0 is kept just as a location in perDraw. Matrix 2 below goes into perDraw and also
    // into the group's ordinary values, which is why the count then becomes 1.
    ASSERT_TRUE(AddMatrixParam(params, GetPerDrawMatrixParamName(0), 5, 0, 0, 4, 4, -1, 1, &used));
    EXPECT_TRUE(params.defaultGroup.values.empty());
    EXPECT_EQ(5, params.perDraw[0].location);
    ASSERT_TRUE(AddMatrixParam(params, GetPerDrawMatrixParamName(2), 6, 0, 0, 4, 4, -1, 1, &used));
    EXPECT_EQ(6, params.perDraw[2].location);
    EXPECT_EQ(1u, params.defaultGroup.values.size());
    ASSERT_TRUE(AddVectorParam(params, "_GfxTestUsed", 7, 0, 0, 4, -1, &used));
    ASSERT_FALSE(used.empty());
    EXPECT_EQ(FastPropertyName("_GfxTestUsed").index, used.back());
}

TEST(GpuProgramCreation, ProgramTypeRouting)
{
    ConsoleCapture console;
    GfxDeviceNull device;
    EXPECT_EQ(nullptr, device.CreateGpuProgram(0, "", nullptr));
    EXPECT_TRUE(console.Contains("GpuProgram creation error: shader program type is unrecognised. You might have a "
                                 "precompiled shader asset from an old Tarvo version."));
    // Cleared so that the final check covers just the calls below: they return null too, but
    // without a message.
    console.Clear();
    EXPECT_EQ(nullptr, device.CreateGpuProgram(9, "", nullptr));
    EXPECT_EQ(nullptr, device.CreateGpuProgram(1, "", nullptr));
    EXPECT_EQ(nullptr, device.CreateGpuProgram(4, "", nullptr)); // not an OpenGL ES renderer
    EXPECT_TRUE(console.Text().empty());
}

TEST(GlslHelpers, ExtractIfdefBlocks)
{
    struct Case
    {
        const char* source;
        const char* name;
        const char* text;
        const char* remainder;
    };
    // The text keeps the newline after the block's name, and the remainder loses the one after
    // #endif. A longer name such as VERTEXLIGHT does not match, nested conditionals are balanced,
    // several matching blocks are joined, and a block without its #endif is left in place.
    const Case cases[] = {
        {"A\n#ifdef VERTEX\nB\n#endif\nC", "VERTEX", "\nB\n", "A\nC"},
        {"A\n#ifdef VERTEXLIGHT\nB\n#endif\nC", "VERTEX", "", "A\n#ifdef VERTEXLIGHT\nB\n#endif\nC"},
        {"#ifdef VERTEX\n#if X\nB\n#endif\nD\n#endif\nE", "VERTEX", "\n#if X\nB\n#endif\nD\n", "E"},
        {"plain", "VERTEX", "", "plain"},
        {"#ifdef VERTEX\nB\n#endif\nX\n#ifdef VERTEX\nC\n#endif\n", "VERTEX", "\nB\n\nC\n", "X\n"},
        {"A\n#ifdef VERTEX\nB\n", "VERTEX", "", "A\n#ifdef VERTEX\nB\n"},
    };
    for (const Case& c : cases)
    {
        core::string remainder;
        const core::string text = ExtractIfdefBlocks(c.name, core::string(c.source), &remainder);
        EXPECT_EQ(std::string(c.text), std::string(text.view())) << c.source;
        EXPECT_EQ(std::string(c.remainder), std::string(remainder.view())) << c.source;
    }
}

TEST(GlslHelpers, ArrayUniformNamesAndShadowLayout)
{
    bool ends = false;
    // Either a trailing "[0]" or a size above 1 makes a uniform an array, and the flag reports
    // just the suffix. The flag pointer may be null, and a bare "[0]" has no name in front, so it
    // is refused.
    EXPECT_TRUE(IsArrayUniformName("u[0]", 4, 1, &ends));
    EXPECT_TRUE(ends);
    EXPECT_TRUE(IsArrayUniformName("u", 1, 4, &ends));
    EXPECT_FALSE(ends);
    EXPECT_FALSE(IsArrayUniformName("u", 1, 1, nullptr));
    EXPECT_FALSE(IsArrayUniformName("[0]", 3, 1, &ends));

    GpuProgramParameters params;
    AddVectorParam(params, "_GfxShadowA", 0, 0, 0, 4, -1, nullptr);
    AddMatrixParam(params, "_GfxShadowB", 1, 2, 0, 4, 4, -1, 1, nullptr);
    UniformShadow shadow;
    // Offsets count 32-bit words: the vector takes words 0 to 3, so the two matrices start at 4
    // and add 2 * 16 = 32 words.
    BuildUniformShadowLayout(shadow, params);
    ASSERT_EQ(2u, shadow.offsets.size());
    EXPECT_EQ(0u, shadow.offsets[0]);
    EXPECT_EQ(4u, shadow.offsets[1]);
    ASSERT_EQ(4u + 32u, shadow.values.size());
    EXPECT_EQ(0x7FC00000u, shadow.values[35]);
}

TEST(GpuProgramParams, GivenValuesHoldOnlyWhatTheSheetHas)
{
    ShaderPropertySheet* sheet = CreateShaderPropertySheet(kMemShader);
    const float three[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    sheet->SetArray(FastPropertyName("_GfxGivenVectors").index, kShaderPropVector, three, 3);
    sheet->SetTextureID(FastPropertyName("_GfxGiven3D").index, 21, 3, 0);
    sheet->SetTextureID(FastPropertyName("_GfxGiven2D").index, 22, 3, 0);

    GpuProgramParameters params;
    ASSERT_TRUE(AddVectorParam(params, "_GfxGivenAbsent", 0, 0, 0, 4, -1, nullptr));
    ASSERT_TRUE(AddVectorParam(params, "_GfxGivenVectors", 4, 2, 0, 4, -1, nullptr));
    AddTextureParam(params, "_GfxGiven3D", 0, 0, 3, nullptr);
    AddTextureParam(params, "_GfxGiven2D", 1, 1, 2, nullptr); // the sheet's texture is 3D: left out
    ASSERT_TRUE(FinalizeParameters(params));

    dynamic_array<uint8_t> out(kMemTempAlloc);
    // Unlike PrepareValues, this skips what the sheet lacks: the absent vector gets no header and
    // no zeros.
    ASSERT_TRUE(PrepareGivenValues(params, *sheet, out));
    // One header (2 of 3 held vectors: the declared count), then the group end.
    ASSERT_EQ(4u + 32 + 4 + 4 + 12 + 4, out.size());
    // The low half is still 1, the position in the full description, although the parameter before
    // it was skipped.
    EXPECT_EQ((2u << 16) | 1u, WordAt(out, 0));
    EXPECT_EQ(0, std::memcmp(out.data() + 4, three, 32));
    EXPECT_EQ(0xFFFFu, WordAt(out, 36));
    // One texture remains. Its 12-byte entry starts at 44 with the texture ID, so the stream ends
    // with the word at 56.
    EXPECT_EQ(1u, WordAt(out, 40));
    EXPECT_EQ(21u, WordAt(out, 44));
    EXPECT_EQ(0xFFFFFFFFu, WordAt(out, 56));
    sheet->Release();
}
