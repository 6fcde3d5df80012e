/*
 * Builds shader records in memory, writes them to bytes and reads them back, checking both the
 * stored layout and the values that return. Data goes through two readers: a direct one for the
 * current layout, and a version-tolerant one led by a type tree that describes the stored layout.
 * A pass stores names and keywords as indices into its own table, and reading resolves them to
 * text. Program code lives in a blob with one part per compiler platform; the renderer set at the
 * time of reading selects the part, and single sub-programs are then loaded from it by blob index.
 */
#include "Runtime/ShaderData/ProgramBlob.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/ShaderData/ShaderTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Shared by the tests that read the sample form back, so a reader is judged by the same values
// whichever path the bytes took. ASSERT macros leave only this helper, not the calling test, so
// callers go on after a failure here.
void ExpectSampleParsedForm(const SerializedShader& s)
{
    EXPECT_STREQ("Test/Sample", s.m_Name.c_str());
    EXPECT_STREQ("Test/Fallback", s.m_FallbackName.c_str());
    ASSERT_EQ(2u, s.m_PropInfo.m_Props.size());
    EXPECT_STREQ("Main Color", s.m_PropInfo.m_Props[0].m_Description.c_str());
    ASSERT_EQ(2u, s.m_PropInfo.m_Props[0].m_Attributes.size());
    EXPECT_STREQ("Gamma", s.m_PropInfo.m_Props[0].m_Attributes[1].c_str());
    EXPECT_EQ(0.5f, s.m_PropInfo.m_Props[0].m_DefValue[0]);
    EXPECT_STREQ("white", s.m_PropInfo.m_Props[1].m_DefTexture.m_DefaultName.c_str());
    EXPECT_EQ(2, s.m_PropInfo.m_Props[1].m_DefTexture.m_TexDim);
    ASSERT_EQ(1u, s.m_Dependencies.size());
    EXPECT_STREQ("Test/Base", s.m_Dependencies[0].to.c_str());

    ASSERT_EQ(1u, s.m_SubShaders.size());
    const SerializedSubShader& sub = s.m_SubShaders[0];
    EXPECT_EQ(200, sub.m_LOD);
    EXPECT_EQ(ShaderTagRegistry::GetID("Opaque"), sub.m_Tags.Get(ShaderTagRegistry::GetID("RenderType")));
    ASSERT_EQ(1u, sub.m_Passes.size());
    const SerializedPass& pass = sub.m_Passes[0];
    EXPECT_STREQ("FORWARD", pass.m_State.m_Name.c_str());
    // A state value is a constant plus an optional property name. zTest carries just the constant
    // 4 and name index -1, while culling is tied to the property _Cull.
    EXPECT_EQ(4.0f, pass.m_State.zTest.val);
    EXPECT_EQ(-1, pass.m_State.zTest.name.index);
    EXPECT_STREQ("_Cull", pass.m_State.culling.name.GetName());
    EXPECT_EQ(10.0f, pass.m_State.rtBlend[1].destBlend.val);
    EXPECT_EQ(15.0f, pass.m_State.rtBlend[7].colMask.val);
    EXPECT_EQ(0.25f, pass.m_State.fogColor.y.val);
    EXPECT_STREQ("_FogColorProperty", pass.m_State.fogColor.name.GetName());
    EXPECT_EQ(7, pass.m_State.gpuProgramID);
    EXPECT_EQ(-1, pass.m_State.fogMode);
    EXPECT_EQ(ShaderTagRegistry::GetID("FORWARDBASE"), pass.m_State.m_Tags.Get(kShaderTagLightMode));
    EXPECT_EQ(ShaderTagRegistry::GetID("Geometry"), pass.m_Tags.Get(kShaderTagQueue));

    ASSERT_EQ(1u, pass.m_Programs[1].m_SubPrograms.size());
    const SerializedSubProgram& sp = pass.m_Programs[1].m_SubPrograms[0];
    EXPECT_EQ(-1, sp.m_ShaderHardwareTier);
    EXPECT_EQ(4, sp.m_GpuProgramType);
    EXPECT_EQ(0u, sp.m_BlobIndex);
    ASSERT_EQ(2u, sp.m_Channels.m_Channels.size());
    EXPECT_EQ(3, sp.m_Channels.m_Channels[1].source);
    EXPECT_EQ(15, sp.m_Channels.m_Channels[1].target);
    // The source map has one bit per channel source: sources 0 and 3 give 1 + 8 = 9.
    EXPECT_EQ(9, sp.m_Channels.m_SourceMap);
    EXPECT_STREQ("_Color", sp.m_VectorParams[0].m_Name.c_str());
    EXPECT_STREQ("tarvo_MatrixVP", sp.m_MatrixParams[0].m_Name.c_str());
    EXPECT_STREQ("_MainTex", sp.m_TextureParams[0].m_Name.c_str());
    EXPECT_EQ(2, sp.m_TextureParams[0].m_Dim);
    EXPECT_STREQ("_Output", sp.m_UAVParams[0].m_Name.c_str());
    EXPECT_EQ(2, sp.m_UAVParams[0].m_OriginalIndex);
    ASSERT_EQ(1u, sp.m_ConstantBuffers.size());
    EXPECT_STREQ("PerDraw", sp.m_ConstantBuffers[0].m_Name.c_str());
    EXPECT_EQ(64, sp.m_ConstantBuffers[0].m_Size);
    EXPECT_STREQ("_CBVector", sp.m_ConstantBuffers[0].m_VectorParams[0].m_Name.c_str());
    EXPECT_STREQ("PerDraw", sp.m_ConstantBufferBindings[0].m_Name.c_str());
    EXPECT_STREQ("_Data", sp.m_BufferParams[0].m_Name.c_str());
    EXPECT_TRUE(sp.m_KeywordSet.IsEnabled(5));
    EXPECT_TRUE(sp.m_KeywordSet.IsEnabled(ShaderKeywordRegistry::GetIndex("SAMPLE_TEST_KEYWORD")));
    EXPECT_TRUE(pass.m_Programs[2].m_SubPrograms[0].m_KeywordSet.IsEmpty());
}

// Entries differ between calls only in their text, so a test can tell from the code it loads which
// entry was picked.
std::vector<uint8_t> SampleEntry(const char* text)
{
    return MakeGlslProgramEntry(4, text, {"SHADOWS_DEPTH"}, {{0, 12}, {3, 15}});
}
} // namespace

TEST(SerializedShader, RoundTripThroughWriterAndBothReaders)
{
    ShaderAssetRecord record;
    record.m_Name = "SampleAsset";
    record.m_ParsedForm = MakeSampleParsedForm();
    record.m_Dependencies.push_back(ShaderReference{42});
    // Four blob bytes give the later check for an empty blob something to prove: the writer has to
    // drop them.
    record.programBlob.resize(4, 1);
    const std::vector<uint8_t> bytes = WriteShaderRecord(record);

    ShaderAssetRecord read;
    ASSERT_TRUE(ReadShaderRecord(bytes, read));
    ExpectSampleParsedForm(read.m_ParsedForm);
    EXPECT_STREQ("SampleAsset", read.m_Name.c_str());
    ASSERT_EQ(1u, read.m_Dependencies.size());
    EXPECT_EQ(42, read.m_Dependencies[0].instanceID);
    // The programs are never written back, and a written shader is baked.
    EXPECT_TRUE(read.programBlob.empty());
    EXPECT_TRUE(read.m_ShaderIsBaked);
    EXPECT_EQ(bytes, WriteShaderRecord(read));

    // The stored tail: four empty index arrays, an empty blob, one reference, baked byte 1.
    const size_t tail = 5 * 4 + 4 + 12 + 4;
    // The tail is measured from the end because the parsed form before it varies in length: 20
    // bytes of zero counts, 4 for the reference count, 12 for the reference with 42 in its first
    // four, and the baked byte padded to 4, which makes 40.
    ASSERT_GT(bytes.size(), tail);
    const uint8_t expected[tail] = {0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    1, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(0, memcmp(expected, bytes.data() + bytes.size() - tail, tail));

    // The version-tolerant reader over the record's own layout.
    {
        // The tree describes the layout of the bytes and the iterator points into it, so the tree
        // has to outlive the reader.
        const TypeTree ownTree = TreeOfShaderRecord(record);
        MemoryRangeCacher source(bytes.data(), bytes.size(), "tolerant");
        VersionTolerantReader reader(0, TypeTreeIterator(&ownTree, 0), source, 0, bytes.size());
        ShaderAssetRecord tolerant;
        reader.TransferRoot(tolerant, "Shader");
        ExpectSampleParsedForm(tolerant.m_ParsedForm);
        EXPECT_TRUE(tolerant.m_ShaderIsBaked);
        EXPECT_EQ(bytes, WriteShaderRecord(tolerant));
    }

    // The same record in the other byte order.
    std::vector<uint8_t> swapped = bytes;
    const TypeTree tree = TreeOfShaderRecord(record);
    // Swaps in place, using the tree to know where each field starts and how wide it is; text
    // bytes have no order to swap. The check that the bytes differ keeps the swapped read from
    // passing on unswapped data.
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    EXPECT_NE(bytes, swapped);
    ShaderAssetRecord readSwapped;
    ASSERT_TRUE(ReadShaderRecord(swapped, readSwapped, true));
    ExpectSampleParsedForm(readSwapped.m_ParsedForm);
    EXPECT_EQ(bytes, WriteShaderRecord(readSwapped));
}

// A float value is its constant and its property name's text: "<noninit>" pads to 12 bytes.
TEST(SerializedShader, FloatValueStoredForm)
{
    SerializedShaderFloatValue value(2.5f);
    const std::vector<uint8_t> bytes = WriteShaderRecord(value);
    // Four bytes of constant, four of text length and twelve of text make 20. The nine characters
    // of the placeholder are followed by three zero bytes.
    ASSERT_EQ(4u + 4 + 12, bytes.size());
    EXPECT_EQ(0, memcmp("<noninit>\0\0\0", bytes.data() + 8, 12));
    SerializedShaderFloatValue read;
    // Starts with a real name, so that -1 afterwards proves the stored placeholder text cleared
    // it.
    read.name.Init("_Before");
    ASSERT_TRUE(ReadShaderRecord(bytes, read));
    EXPECT_EQ(2.5f, read.val);
    EXPECT_EQ(-1, read.name.index);
}

TEST(SerializedShader, SubProgramStoredForm)
{
    SerializedSubProgram sp;
    sp.m_BlobIndex = 3;
    sp.m_KeywordIndices.push_back(1);
    sp.m_ShaderHardwareTier = -1;
    sp.m_GpuProgramType = 4;
    sp.AddChannelBinding(2, 14);
    const std::vector<uint8_t> bytes = WriteShaderRecord(sp);
    // blob index, channel count, 2 channel bytes, padding, source map, keyword count, one index,
    // then the tier and type bytes without padding between them.
    ASSERT_GE(bytes.size(), 28u);
    // Offsets: blob index 0, channel count 4, the channel pair 8 and 9, two bytes of padding,
    // source map 12, keyword count 16, a two-byte keyword index 20, then the tier at 22 and the
    // type at 23. The tier of -1 is stored as 0xFF.
    EXPECT_EQ(2, bytes[8]);
    EXPECT_EQ(14, bytes[9]);
    EXPECT_EQ(1, bytes[20]);
    EXPECT_EQ(0xFF, bytes[22]);
    EXPECT_EQ(4, bytes[23]);

    // A stored SInt8 of 255 reads as -1.
    std::vector<uint8_t> patched = bytes;
    // Byte 23 is the type, so only that field changes; the channel target is checked as well to
    // show that the fields before it still line up.
    patched[23] = 0xFF;
    SerializedSubProgram read;
    ASSERT_TRUE(ReadShaderRecord(patched, read));
    EXPECT_EQ(-1, read.m_ShaderHardwareTier);
    EXPECT_EQ(-1, read.m_GpuProgramType);
    EXPECT_EQ(14, read.m_Channels.m_Channels[0].target);
}

TEST(SerializedShader, PassNameTablesAreRenumberedAndResolved)
{
    SerializedShader parsed = MakeSampleParsedForm();
    SerializedPass& pass = parsed.m_SubShaders[0].m_Passes[0];
    // A sub-program in a stage the mask does not name is stored but neither named nor resolved.
    SerializedSubProgram unnamed;
    unnamed.AddVectorParam("_Hidden", 0, 1, 0, 4);
    pass.m_Programs[3].m_SubPrograms.push_back(unnamed);
    // Writing numbers the names inside the pass itself, so the index checks that follow look at
    // the object that was written and must come after this call.
    const std::vector<uint8_t> bytes = WriteShaderRecord(pass);

    const SerializedSubProgram& vertex = pass.m_Programs[1].m_SubPrograms[0];
    // Names are numbered at their first appearance, 0 to 6 in the order vector, matrix, texture,
    // UAV, constant buffer, its member, buffer. A name met again reuses its number, which is why
    // the binding of PerDraw has 4 and the next new name has 6.
    EXPECT_EQ(0, vertex.m_VectorParams[0].m_NameIndex);
    EXPECT_EQ(1, vertex.m_MatrixParams[0].m_NameIndex);
    EXPECT_EQ(2, vertex.m_TextureParams[0].m_NameIndex);
    EXPECT_EQ(3, vertex.m_UAVParams[0].m_NameIndex);
    EXPECT_EQ(4, vertex.m_ConstantBuffers[0].m_NameIndex);
    EXPECT_EQ(5, vertex.m_ConstantBuffers[0].m_VectorParams[0].m_NameIndex);
    EXPECT_EQ(4, vertex.m_ConstantBufferBindings[0].m_NameIndex); // same name as the buffer
    EXPECT_EQ(6, vertex.m_BufferParams[0].m_NameIndex);
    ASSERT_EQ(2u, vertex.m_KeywordIndices.size());
    // Here -1 marks a name that got no number, and the reader leaves such a name empty.
    EXPECT_EQ(-1, pass.m_Programs[3].m_SubPrograms[0].m_VectorParams[0].m_NameIndex);
    EXPECT_EQ(9u, pass.m_NameIndices.size()); // seven parameter names and two keywords

    SerializedPass read;
    ASSERT_TRUE(ReadShaderRecord(bytes, read));
    EXPECT_STREQ("_MainTex", read.m_Programs[1].m_SubPrograms[0].m_TextureParams[0].m_Name.c_str());
    EXPECT_TRUE(read.m_Programs[1].m_SubPrograms[0].m_KeywordSet.IsEnabled(5));
    ASSERT_EQ(1u, read.m_Programs[3].m_SubPrograms.size());
    EXPECT_TRUE(read.m_Programs[3].m_SubPrograms[0].m_VectorParams[0].m_Name.empty());
}

TEST(SerializedShader, TagTextsDifferingInCaseShareOneID)
{
    SerializedTagMap map;
    // GetID ignores letter case and the registry keeps one spelling per ID. Asking for LightMode
    // therefore yields the ID already held, and the text written out is LIGHTMODE.
    map.tags[ShaderTagRegistry::GetID("LightMode")] = ShaderTagRegistry::GetID("ForwardBase");
    map.tags[ShaderTagRegistry::GetID("TagCaseTest")] = ShaderTagRegistry::GetID("Some Value");
    // The counts and lengths in these bytes are far below 97, the code of 'a', so the upper-casing
    // further down alters only text: the longest string here has 11 characters.
    std::vector<uint8_t> bytes = WriteShaderRecord(map);
    // Written with the registry's spellings, ordered by name text.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(std::string::npos, text.find("LIGHTMODE"));
    EXPECT_NE(std::string::npos, text.find("FORWARDBASE"));
    EXPECT_LT(text.find("LIGHTMODE"), text.find("TagCaseTest"));

    // Stored texts in other letter cases land on the same IDs; existing entries stay.
    for (uint8_t& c : bytes)
        if (c >= 'a' && c <= 'z')
            c = static_cast<uint8_t>(c - 32);
    SerializedTagMap read;
    // Reading merges into the map instead of clearing it; this entry is not in the bytes and has
    // to survive with its value 5.
    read.tags[ShaderTagRegistry::GetID("RenderType")] = 5;
    ASSERT_TRUE(ReadShaderRecord(bytes, read));
    EXPECT_EQ(ShaderTagRegistry::GetID("forwardbase"), read.Get(kShaderTagLightMode));
    EXPECT_EQ(ShaderTagRegistry::GetID("some value"), read.Get(ShaderTagRegistry::GetID("tagcasetest")));
    EXPECT_EQ(5, read.Get(kShaderTagRenderType));
}

namespace
{
// The state layout before per-target blending: one blend state at the top level.
struct StateVersion1
{
    core::string m_Name;
    // Each blend field gets its own value, 2 to 8, so that one landing in the wrong place shows
    // up.
    SerializedShaderFloatValue srcBlend{2}, destBlend{3}, srcBlendAlpha{4}, destBlendAlpha{5}, blendOp{6},
        blendOpAlpha{7}, colMask{8};
    bool rtSeparateBlend = true;
    SerializedShaderFloatValue zTest{4};
    int32_t m_LOD = 300;

    // Reports the type name of the current state class, so the tree looks like an older layout of
    // that class and not like another type.
    static const char* GetTypeString() { return "SerializedShaderState"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // The version goes into the type tree, where the reader finds it; the current class stands
        // at 2, as the type tree test checks.
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name", kAlignBytesFlag);
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(destBlend, "destBlend");
        transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blendOp, "blendOp");
        transfer.Transfer(blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(colMask, "colMask");
        transfer.Transfer(rtSeparateBlend, "rtSeparateBlend", kAlignBytesFlag);
        transfer.Transfer(zTest, "zTest");
        transfer.Transfer(m_LOD, "m_LOD");
    }
};
} // namespace

TEST(SerializedShader, VersionOneStatePutsItsBlendInTargetZero)
{
    StateVersion1 old;
    old.m_Name = "OLD";
    old.colMask.name.Init("_OldMask");
    const std::vector<uint8_t> bytes = WriteShaderRecord(old);
    // The tree is built from the old struct while the target below is the current class, so the
    // reader has to bridge the two layouts.
    const TypeTree tree = TreeOfShaderRecord(old);

    SerializedShaderState state;
    MemoryRangeCacher source(bytes.data(), bytes.size(), "old-state");
    VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
    reader.TransferRoot(state, "SerializedShaderState");

    EXPECT_STREQ("OLD", state.m_Name.c_str());
    EXPECT_EQ(2.0f, state.rtBlend[0].srcBlend.val);
    EXPECT_EQ(3.0f, state.rtBlend[0].destBlend.val);
    EXPECT_EQ(7.0f, state.rtBlend[0].blendOpAlpha.val);
    EXPECT_EQ(8.0f, state.rtBlend[0].colMask.val);
    // The property name moves along with the constant, so a mask driven by a property stays driven
    // by it.
    EXPECT_STREQ("_OldMask", state.rtBlend[0].colMask.name.GetName());
    // The other targets keep their defaults; separate blending is off whatever was stored.
    EXPECT_EQ(1.0f, state.rtBlend[1].srcBlend.val);
    EXPECT_EQ(0.0f, state.rtBlend[1].destBlend.val);
    EXPECT_EQ(15.0f, state.rtBlend[1].colMask.val);
    EXPECT_FALSE(state.rtSeparateBlend);
    EXPECT_EQ(4.0f, state.zTest.val);
    EXPECT_EQ(300, state.m_LOD);
    // Fields the old layout lacks keep their defaults.
    EXPECT_EQ(-1, state.fogMode);
    EXPECT_EQ(-1, state.gpuProgramID);
}

namespace
{
// A damaged stored layout: sub-programs of one byte each.
struct TinySubProgram
{
    // Written without an alignment flag, so elements pack at one byte each and 100000 of them take
    // 100000 bytes plus the count.
    int8_t m_Tier = 0;
    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template <class TF> void Transfer(TF& transfer) { transfer.Transfer(m_Tier, "m_ShaderHardwareTier"); }
};
struct TinyProgram
{
    std::vector<TinySubProgram> m_SubPrograms;
    // Both small structs give the type names of the real classes, so the tree passes for a stored
    // program whose elements lack most of their fields.
    static const char* GetTypeString() { return "SerializedProgram"; }
    template <class TF> void Transfer(TF& transfer) { transfer.Transfer(m_SubPrograms, "m_SubPrograms"); }
};
} // namespace

// The version-tolerant reader bounds an array's memory by the stored bytes: 100000 one-byte
// sub-programs would take tens of megabytes in memory and are refused.
TEST(SerializedShader, TolerantReadBoundsArrayMemory)
{
    TinyProgram tiny;
    tiny.m_SubPrograms.resize(100000);
    const std::vector<uint8_t> bytes = WriteShaderRecord(tiny);
    const TypeTree tree = TreeOfShaderRecord(tiny);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "tiny-programs");
    VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
    ConsoleCapture console;
    SerializedProgram program;
    reader.TransferRoot(program, "SerializedProgram");
    EXPECT_TRUE(program.m_SubPrograms.empty());
    EXPECT_NE(std::string::npos, console.Text().find("tiny-programs"));

    // A few of them read, each with the stored tier.
    tiny.m_SubPrograms.resize(3);
    // Setting only the last element shows that each is read at its own offset. Fields missing from
    // the stored layout keep their defaults, so the blob index stays 0xFFFFFFFF.
    tiny.m_SubPrograms[2].m_Tier = 1;
    const std::vector<uint8_t> few = WriteShaderRecord(tiny);
    const TypeTree fewTree = TreeOfShaderRecord(tiny);
    MemoryRangeCacher fewSource(few.data(), few.size(), "few-programs");
    VersionTolerantReader fewReader(0, TypeTreeIterator(&fewTree, 0), fewSource, 0, few.size());
    SerializedProgram read;
    fewReader.TransferRoot(read, "SerializedProgram");
    ASSERT_EQ(3u, read.m_SubPrograms.size());
    EXPECT_EQ(1, read.m_SubPrograms[2].m_ShaderHardwareTier);
    EXPECT_EQ(0xFFFFFFFFu, read.m_SubPrograms[2].m_BlobIndex);
}

TEST(SerializedShader, TypeTreeFlagsAndVersions)
{
    ShaderAssetRecord record;
    const TypeTree tree = TreeOfShaderRecord(record);
    // These fail the test if a node vanishes or is renamed, in which case the loops would check
    // nothing.
    bool sawBlob = false, sawPlatforms = false, sawState = false;
    for (const auto& node : tree.m_Nodes)
    {
        const std::string name = tree.GetString(node.m_NameStrOffset);
        if (name == "compressedBlob")
        {
            sawBlob = true;
            EXPECT_TRUE(node.m_MetaFlag & kAlignBytesFlag);
        }
        if (name == "platforms")
        {
            sawPlatforms = true;
            EXPECT_FALSE(node.m_MetaFlag & kAlignBytesFlag);
        }
    }
    SerializedPass pass;
    const TypeTree passTree = TreeOfShaderRecord(pass);
    for (const auto& node : passTree.m_Nodes)
        if (std::string(passTree.GetString(node.m_TypeStrOffset)) == "SerializedShaderState")
        {
            sawState = true;
            // This number sets the current layout apart from a stored version 1, whose single
            // blend state has to go to target 0.
            EXPECT_EQ(2, node.m_Version);
        }
    EXPECT_TRUE(sawBlob);
    EXPECT_TRUE(sawPlatforms);
    EXPECT_TRUE(sawState);
}

TEST(ShaderAssetRecord, RendererPicksItsPlatform)
{
    ShaderAssetRecord record;
    record.m_ParsedForm = MakeSampleParsedForm();
    std::vector<uint8_t> bytes;
    // Platform 5 gets one entry and platform 9 two, so the entry count alone tells which part was
    // read.
    ASSERT_TRUE(WriteShaderAssetForTools(
        record, {{5, {SampleEntry("// es2")}}, {9, {SampleEntry("// es3 A"), SampleEntry("// es3 B")}}}, bytes));

    {
        // Renderer 11 maps to platform 9. It has to be set before the record is read, since
        // reading keeps one platform's part; after the block the renderer is 4 again.
        ScopedGlobal<int> renderer(&SetShaderBlobRenderer, 11, 4);
        ConsoleCapture console;
        ShaderAssetRecord read;
        ASSERT_TRUE(ReadShaderRecord(bytes, read));
        EXPECT_EQ(std::string(), console.Text());
        ASSERT_EQ(2u, GetProgramBlobEntryCount(read.programBlob.data(), read.programBlob.size()));
        SerializedSubProgram sp;
        // The blob index picks the entry within the chosen part, so 1 gives the second text.
        sp.m_BlobIndex = 1;
        ASSERT_TRUE(LoadSubProgramFromBlob(read.programBlob.data(), read.programBlob.size(), sp, "t"));
        EXPECT_EQ("// es3 B", std::string(sp.m_ProgramCode.begin(), sp.m_ProgramCode.end()));
    }
    {
        // Renderer 4 (no real device) takes entry 0 without a message.
        ConsoleCapture console;
        ShaderAssetRecord read;
        ASSERT_TRUE(ReadShaderRecord(bytes, read));
        EXPECT_EQ(std::string(), console.Text());
        EXPECT_EQ(1u, GetProgramBlobEntryCount(read.programBlob.data(), read.programBlob.size()));
    }

    std::vector<uint8_t> withoutEs3;
    ASSERT_TRUE(
        WriteShaderAssetForTools(record, {{5, {SampleEntry("// es2")}}, {15, {SampleEntry("// gl")}}}, withoutEs3));
    ScopedGlobal<int> renderer(&SetShaderBlobRenderer, 11, 4);
    ConsoleCapture console;
    ShaderAssetRecord read;
    ASSERT_TRUE(ReadShaderRecord(withoutEs3, read));
    // When the wanted platform is missing the read still succeeds: it logs the message and keeps
    // the first part, here platform 5, not the later 15.
    EXPECT_NE(std::string::npos,
              console.Text().find("Desired shader compiler platform 9 is not available in shader blob"));
    SerializedSubProgram sp;
    sp.m_BlobIndex = 0;
    ASSERT_TRUE(LoadSubProgramFromBlob(read.programBlob.data(), read.programBlob.size(), sp, "t"));
    EXPECT_EQ("// es2", std::string(sp.m_ProgramCode.begin(), sp.m_ProgramCode.end()));
    EXPECT_EQ(9u, GetShaderCompilerPlatformForRenderer(11));
    EXPECT_EQ(5u, GetShaderCompilerPlatformForRenderer(8));
    EXPECT_EQ(20u, GetShaderCompilerPlatformForRenderer(99));
}

// What the data generator writes (a type-4 GLSL entry in a real LZ4 blob) reads back entry by
// entry, with the code, keywords and channel bindings of each.
TEST(ShaderAssetRecord, ToolWrittenShaderReadsBackEntryByEntry)
{
    const char* glsl = "#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main(){gl_Position=in_POSITION0;}\n#endif\n"
                       "#ifdef FRAGMENT\nout vec4 c;\nvoid main(){c=vec4(1.0);}\n#endif\n";
    ShaderAssetRecord record;
    record.m_ParsedForm = MakeSampleParsedForm();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(
        WriteShaderAssetForTools(record, {{9, {MakeGlslProgramEntry(4, glsl, {"FOG_LINEAR"}, {{0, 12}})}}}, bytes));
    ScopedGlobal<int> renderer(&SetShaderBlobRenderer, 11, 4);
    ShaderAssetRecord read;
    ASSERT_TRUE(ReadShaderRecord(bytes, read));
    ExpectSampleParsedForm(read.m_ParsedForm);
    EXPECT_TRUE(read.m_ShaderIsBaked);
    for (int stage = 1; stage <= 2; ++stage)
    {
        // A reference, since loading fills the sub-program in place. The channels are replaced,
        // not added to: the sample's stage 1 had two with source map 9 and now has the entry's one
        // with source map 1.
        SerializedSubProgram& sp = read.m_ParsedForm.m_SubShaders[0].m_Passes[0].m_Programs[stage].m_SubPrograms[0];
        ASSERT_TRUE(LoadSubProgramFromBlob(read.programBlob.data(), read.programBlob.size(), sp, "t"));
        EXPECT_EQ(std::string(glsl), std::string(sp.m_ProgramCode.begin(), sp.m_ProgramCode.end()));
        EXPECT_EQ(4, sp.m_GpuProgramType);
        EXPECT_TRUE(sp.m_KeywordSet.IsEnabled(16));
        ASSERT_EQ(1u, sp.m_Channels.m_Channels.size());
        EXPECT_EQ(12, sp.m_Channels.m_Channels[0].target);
        EXPECT_EQ(1, sp.m_Channels.m_SourceMap);
    }
}

TEST(ShaderAssetRecord, SimpleDataFolderShader)
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(
        WriteSimpleGlslShaderForTools("Test/Simple", "#version 300 es\n// es3", "// es2", "ForwardBase", bytes));
    // Renderers 11 and 8 map to platforms 9 and 5, so both parts of the shader are read.
    for (int renderer : {11, 8})
    {
        ScopedGlobal<int> scoped(&SetShaderBlobRenderer, renderer, 4);
        ConsoleCapture console;
        ShaderAssetRecord read;
        ASSERT_TRUE(ReadShaderRecord(bytes, read));
        EXPECT_EQ(std::string(), console.Text());
        EXPECT_STREQ("Test/Simple", read.m_Name.c_str());
        const SerializedPass& pass = read.m_ParsedForm.m_SubShaders[0].m_Passes[0];
        EXPECT_EQ(4.0f, pass.m_State.zTest.val);
        EXPECT_EQ(1.0f, pass.m_State.zWrite.val);
        EXPECT_EQ(2.0f, pass.m_State.culling.val);
        EXPECT_EQ(1.0f, pass.m_State.rtBlend[0].srcBlend.val);
        EXPECT_EQ(15.0f, pass.m_State.rtBlend[0].colMask.val);
        EXPECT_EQ(ShaderTagRegistry::GetID("FORWARDBASE"), pass.m_State.m_Tags.Get(kShaderTagLightMode));
        // One bit per stage: stages 1 and 2 give 2 + 4 = 6.
        EXPECT_EQ(6u, pass.m_ProgramMask);
        for (int stage = 1; stage <= 2; ++stage)
        {
            // Each stage holds two sub-programs, and both load whichever renderer is set; the
            // program type, 4 for the ES3 text, tells which text to expect.
            ASSERT_EQ(2u, pass.m_Programs[stage].m_SubPrograms.size());
            for (const SerializedSubProgram& stored : pass.m_Programs[stage].m_SubPrograms)
            {
                SerializedSubProgram sp = stored;
                ASSERT_TRUE(LoadSubProgramFromBlob(read.programBlob.data(), read.programBlob.size(), sp, "t"));
                EXPECT_EQ(stored.m_GpuProgramType, sp.m_GpuProgramType);
                EXPECT_EQ(sp.m_GpuProgramType == 4 ? "#version 300 es\n// es3" : "// es2",
                          std::string(sp.m_ProgramCode.begin(), sp.m_ProgramCode.end()));
                EXPECT_EQ(4u, sp.m_Channels.m_Channels.size());
                EXPECT_EQ(15, sp.m_Channels.m_SourceMap);
            }
        }
    }
}

TEST(ShaderAssetRecord, IndexedBlitShaderBlendsEachPassItsOwnWay)
{
    const char* const text = "#ifdef VERTEX\n#version 300 es\n#endif\n#ifdef FRAGMENT\n#version 300 es\n#endif\n";
    struct Case
    {
        // One element per pass, each a blend mode from 0 to 3 that also indexes the expected
        // factors below.
        std::vector<int> blends;
        bool secondTexCoord;
    };
    for (const Case& c : {Case{{0, 2, 1, 0, 3}, false}, Case{{3}, true}})
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteIndexedBlitShaderForTools("Test/Indexed", text, nullptr, c.blends, bytes, c.secondTexCoord));
        ScopedGlobal<int> scoped(&SetShaderBlobRenderer, 11, 4);
        ShaderAssetRecord read;
        ASSERT_TRUE(ReadShaderRecord(bytes, read));
        const std::vector<SerializedPass>& passes = read.m_ParsedForm.m_SubShaders[0].m_Passes;
        ASSERT_EQ(c.blends.size(), passes.size());
        for (size_t p = 0; p < passes.size(); ++p)
        {
            SCOPED_TRACE(p);
            const SerializedShaderState& state = passes[p].m_State;
            // none: one, zero; by source alpha: source alpha, one minus source alpha, alpha kept; added: one,
            // one, alpha kept; added with alpha: one, one on every channel.
            const float src[] = {1.0f, 5.0f, 1.0f, 1.0f}, dest[] = {0.0f, 10.0f, 1.0f, 1.0f};
            const float srcAlpha[] = {1.0f, 0.0f, 0.0f, 1.0f}, destAlpha[] = {0.0f, 1.0f, 1.0f, 1.0f};
            // In the first case pass 2 has mode 1, so it expects factors 5 and 10 for colour and 0
            // and 1 for alpha.
            EXPECT_EQ(src[c.blends[p]], state.rtBlend[0].srcBlend.val);
            EXPECT_EQ(dest[c.blends[p]], state.rtBlend[0].destBlend.val);
            EXPECT_EQ(srcAlpha[c.blends[p]], state.rtBlend[0].srcBlendAlpha.val);
            EXPECT_EQ(destAlpha[c.blends[p]], state.rtBlend[0].destBlendAlpha.val);
            EXPECT_EQ(8.0f, state.zTest.val);
            EXPECT_EQ(0.0f, state.zWrite.val);
            SerializedSubProgram sp = passes[p].m_Programs[2].m_SubPrograms.at(0);
            ASSERT_TRUE(LoadSubProgramFromBlob(read.programBlob.data(), read.programBlob.size(), sp, "t"));
            const std::string code(sp.m_ProgramCode.begin(), sp.m_ProgramCode.end());
            // The passes share one source text, and the number defined here tells them apart. The
            // line break after it makes sure the whole number matches.
            EXPECT_NE(std::string::npos, code.find("#define TARVO_BLIT_PASS " + std::to_string(p) + "\n")) << code;
            // The second texture coordinate adds source 4: 15 + 16 = 31.
            EXPECT_EQ(c.secondTexCoord ? 31u : 15u, sp.m_Channels.m_SourceMap);
        }
    }
    std::vector<uint8_t> bytes;
    // An empty pass list and a mode above 3 are refused, and the output stays empty.
    EXPECT_FALSE(WriteIndexedBlitShaderForTools("Test/Indexed", text, nullptr, {}, bytes));
    EXPECT_FALSE(WriteIndexedBlitShaderForTools("Test/Indexed", text, nullptr, {0, 4}, bytes));
    EXPECT_TRUE(bytes.empty());
}
