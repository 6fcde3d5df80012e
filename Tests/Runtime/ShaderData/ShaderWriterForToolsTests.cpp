/*
 * Checks the two steps that turn Metal source text into stored program entries. The first step
 * resolves preprocessor conditionals against a list of defined names. The second takes such plain
 * source and a stage, 1 for vertex or 2 for fragment, and writes bytes that ReadProgramBlobEntry
 * can read back. The tests compare the channels, offsets and bindings read back with what the
 * source declares, and give both steps input that must be answered with false.
 */
#include "Runtime/ShaderData/ProgramBlob.h"
#include "Runtime/ShaderData/SerializedShader.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/ShaderData/TextureDimension.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(MetalTwinsForTools, ConditionalLinesKeepTheDefinedNamesBranches)
{
    // An #if/#elif/#else chain nested inside an #ifdef with its own #else, followed by a separate
    // #ifndef, so a branch must depend on its own condition and on its parent's. The closing
    // #include is no conditional and has to come through unchanged in every row.
    const char* const text = "a\n"
                             "#ifdef X\n"
                             "x\n"
                             "#if defined(Y)\n"
                             "xy\n"
                             "#elif !defined(Z)\n"
                             "x-not-z\n"
                             "#else\n"
                             "x-z\n"
                             "#endif\n"
                             "#else\n"
                             "not-x\n"
                             "#endif\n"
                             "#ifndef Y\n"
                             "not-y\n"
                             "#endif\n"
                             "#include <metal_stdlib>\n";
    // With only X defined, the outer branch is taken, defined(Y) fails and !defined(Z) holds, so
    // "x" and "x-not-z" stay. Adding Z moves the inner choice on to #else. With Y defined as well,
    // the first inner branch wins and "not-y" goes.
    const struct
    {
        std::vector<const char*> defined;
        const char* expected;
    } rows[] = {
        {{}, "a\nnot-x\nnot-y\n#include <metal_stdlib>\n"},
        {{"X"}, "a\nx\nx-not-z\nnot-y\n#include <metal_stdlib>\n"},
        {{"X", "Z"}, "a\nx\nx-z\nnot-y\n#include <metal_stdlib>\n"},
        {{"X", "Y", "Z"}, "a\nx\nxy\n#include <metal_stdlib>\n"},
    };
    for (const auto& row : rows)
    {
        std::string out;
        ASSERT_TRUE(ResolveMetalConditionalsForTools(text, row.defined, out));
        // The number of defined names identifies the failing row, as each row has a different
        // count.
        EXPECT_EQ(row.expected, out) << row.defined.size();
    }
    // Unbalanced or unknown conditionals are refused, never guessed.
    for (const char* bad : {"#ifdef X\n", "#endif\n", "#else\n", "#elif defined(X)\n", "#if X > 1\n#endif\n",
                            "#ifdef X\n#elifdef Y\n#endif\n"})
    {
        std::string out;
        EXPECT_FALSE(ResolveMetalConditionalsForTools(bad, {}, out)) << bad;
    }
}

TEST(MetalTwinsForTools, EntriesDescribeWhatTheirSourceDeclares)
{
    // The lit twin's programs as a point light's additive pass sees them.
    std::string source;
    // Uses the real lit source instead of a small sample, so a change to its declarations has to
    // be matched by the numbers below.
    ASSERT_TRUE(ResolveMetalConditionalsForTools(GetForwardLitMetalForTools()->source, {"POINT", "TARVO_ADDITIVE_PASS"},
                                                 source));
    // The search starts at the first newline, so a '#' on the first line is allowed and one on a
    // later line fails the test.
    EXPECT_EQ(std::string::npos, source.find('#', source.find('\n'))) << "only the include is left";

    std::vector<uint8_t> vertexBytes, fragmentBytes;
    ASSERT_TRUE(MakeMetalProgramEntryForTools(source, 1, {"POINT"}, vertexBytes));
    ASSERT_TRUE(MakeMetalProgramEntryForTools(source, 2, {"POINT"}, fragmentBytes));
    // The type can be read without decoding the whole entry: stage 1 is stored as 23 and stage 2
    // as 24.
    EXPECT_EQ(23, ReadProgramBlobType(vertexBytes.data(), vertexBytes.data() + vertexBytes.size()));
    EXPECT_EQ(24, ReadProgramBlobType(fragmentBytes.data(), fragmentBytes.data() + fragmentBytes.size()));
    SerializedSubProgram vertex, fragment;
    ASSERT_TRUE(ReadProgramBlobEntry(vertexBytes.data(), vertexBytes.data() + vertexBytes.size(), vertex));
    ASSERT_TRUE(ReadProgramBlobEntry(fragmentBytes.data(), fragmentBytes.data() + fragmentBytes.size(), fragment));

    // The blob: source offset, entry point, the source.
    for (const auto& [program, entry] : {std::pair{&vertex, "vert"}, std::pair{&fragment, "frag"}})
    {
        const dynamic_array<uint8_t>& code = program->m_ProgramCode;
        // The header is a 4-byte offset plus a four-letter name with its terminator, 9 bytes in
        // total. This check must stop the test first, because the reads below index the bytes
        // directly.
        ASSERT_GT(code.size(), 10u);
        uint32_t offset;
        // Copied out rather than read through a cast pointer, so the byte array needs no
        // particular alignment.
        std::memcpy(&offset, code.data(), 4);
        // For "vert" this is 4 + 4 + 1 = 9: the source starts right behind the name's terminator.
        EXPECT_EQ(4 + std::strlen(entry) + 1, offset);
        EXPECT_STREQ(entry, reinterpret_cast<const char*>(code.data() + 4));
        // The source runs to the last byte of the code, with no terminator stored after it.
        EXPECT_EQ(source, std::string(code.begin() + offset, code.end()));
    }

    // Vertex: position and normal read from channels 0 and 1; three matrices at buffer 0.
    ASSERT_EQ(2u, vertex.m_Channels.m_Channels.size());
    // Each channel pairs the attribute's source with a target slot: 0 goes to 12 and 1 goes to 13.
    EXPECT_EQ(0, vertex.m_Channels.m_Channels[0].source);
    EXPECT_EQ(12, vertex.m_Channels.m_Channels[0].target);
    EXPECT_EQ(1, vertex.m_Channels.m_Channels[1].source);
    EXPECT_EQ(13, vertex.m_Channels.m_Channels[1].target);
    ASSERT_EQ(1u, vertex.m_ConstantBuffers.size());
    EXPECT_EQ("VGlobals", vertex.m_ConstantBuffers[0].m_Name);
    // Three 4x4 float matrices of 64 bytes each, with no padding between them: 3 * 64 = 192.
    EXPECT_EQ(192, vertex.m_ConstantBuffers[0].m_Size);
    const std::vector<MatrixParameter>& matrices = vertex.m_ConstantBuffers[0].m_MatrixParams;
    ASSERT_EQ(3u, matrices.size());
    const char* const names[] = {"tarvo_ObjectToWorld", "tarvo_WorldToObject", "tarvo_MatrixVP"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(names[i], matrices[size_t(i)].m_Name);
        EXPECT_EQ(64 * i, matrices[size_t(i)].m_Index);
        EXPECT_EQ(4, matrices[size_t(i)].m_RowCount);
    }
    ASSERT_EQ(1u, vertex.m_ConstantBufferBindings.size());
    EXPECT_EQ(0, vertex.m_ConstantBufferBindings[0].m_Index);
    EXPECT_TRUE(vertex.m_TextureParams.empty());

    // Fragment: 18 vectors and the light's matrix in declaration order; the cookie at texture and
    // sampler 0; no vertex channels.
    EXPECT_TRUE(fragment.m_Channels.m_Channels.empty());
    ASSERT_EQ(1u, fragment.m_ConstantBuffers.size());
    const ConstantBuffer& globals = fragment.m_ConstantBuffers[0];
    EXPECT_EQ("FGlobals", globals.m_Name);
    // 288 bytes of vectors plus 64 for the matrix make 352.
    EXPECT_EQ(18 * 16 + 64, globals.m_Size);
    ASSERT_EQ(18u, globals.m_VectorParams.size());
    EXPECT_EQ("_Color", globals.m_VectorParams[0].m_Name);
    EXPECT_EQ(0, globals.m_VectorParams[0].m_Index);
    EXPECT_EQ(4, globals.m_VectorParams[0].m_Dim);
    EXPECT_EQ("_LightColor0", globals.m_VectorParams[9].m_Name);
    // Vectors and matrices are kept in separate lists, so only the offsets show how they
    // interleave. Vector 9 sits at 9 * 16 = 144 and ends at 160, where the matrix begins. The
    // matrix ends at 224, the offset of vector 10, and the remaining eight vectors fill 224 to
    // 352.
    EXPECT_EQ(144, globals.m_VectorParams[9].m_Index);
    EXPECT_EQ("tarvo_4LightPosX0", globals.m_VectorParams[10].m_Name);
    EXPECT_EQ(224, globals.m_VectorParams[10].m_Index);
    ASSERT_EQ(1u, globals.m_MatrixParams.size());
    EXPECT_EQ("tarvo_WorldToLight", globals.m_MatrixParams[0].m_Name);
    EXPECT_EQ(160, globals.m_MatrixParams[0].m_Index);
    ASSERT_EQ(1u, fragment.m_TextureParams.size());
    EXPECT_EQ("_LightTexture0", fragment.m_TextureParams[0].m_Name);
    EXPECT_EQ(0, fragment.m_TextureParams[0].m_Index);
    EXPECT_EQ(0, fragment.m_TextureParams[0].m_SamplerIndex);
    EXPECT_EQ(kTexDim2D, fragment.m_TextureParams[0].m_Dim);
}

TEST(MetalTwinsForTools, SourcesOfAnotherShapeAreRefused)
{
    // Each source is tried with the stage it is meant to fail for. The third one does hold a
    // vertex function, and is refused because stage 2 is asked for.
    const struct
    {
        const char* source;
        int stage;
    } rows[] = {
        // A constant buffer member that is neither a float4 nor a float4[4] matrix.
        {"struct VIn\n{\n    float3 position [[attribute(0)]];\n};\nstruct VGlobals\n{\n    float2 a;\n};\n"
         "vertex VOut vert(VIn in [[stage_in]])\n{\n}\n",
         1},
        // A vertex function without its input struct.
        {"vertex VOut vert(float4 p [[position]])\n{\n}\n", 1},
        // No fragment function.
        {"vertex VOut vert(VIn in [[stage_in]])\n{\n}\n", 2},
        // A texture without its sampler.
        {"fragment float4 frag(VOut in [[stage_in]], texture2d<float> t [[texture(0)]])\n{\n}\n", 2},
    };
    for (const auto& row : rows)
    {
        std::vector<uint8_t> out;
        EXPECT_FALSE(MakeMetalProgramEntryForTools(row.source, row.stage, {}, out)) << row.source;
    }
}
