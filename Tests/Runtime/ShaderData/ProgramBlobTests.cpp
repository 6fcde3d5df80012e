/*
 * Writes program entries and blobs with the tools' writer, reads them back and checks the layout,
 * the decoded parameters and the handling of damaged data. Most tests start from BasicEntry, add
 * the sections they need and parse the result through ReadEntry. The damage cases cut the bytes
 * short or overwrite lengths, offsets and counts. They expect a failed read or an empty result, in
 * most cases with a logged message.
 */
#include "Runtime/ShaderData/ProgramBlob.h"
#include "Runtime/ShaderData/SerializedShader.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/ShaderData/ShaderTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Passes the end as one past the last byte; the reader has no other way to know how long the entry
// is.
bool ReadEntry(const std::vector<uint8_t>& bytes, SerializedSubProgram& out)
{
    return ReadProgramBlobEntry(bytes.data(), bytes.data() + bytes.size(), out);
}

// The smallest entry the tests build on. Its one unnamed buffer is the record for loose
// parameters, those outside any constant buffer, so named buffers come after it. codeLength must
// match the length of code.
ProgramBlobEntryDesc BasicEntry()
{
    ProgramBlobEntryDesc d;
    d.programType = 4;
    d.code = "abcdefgh";
    d.codeLength = 8;
    d.constantBuffers.push_back(ProgramBlobConstantBuffer{"", 0, {}});
    return d;
}
} // namespace

TEST(ProgramBlob, TypeNeedsMagicAndEightBytes)
{
    std::vector<uint8_t> entry;
    WriteProgramBlobEntry(BasicEntry(), entry);
    EXPECT_EQ(4, ReadProgramBlobType(entry.data(), entry.data() + entry.size()));
    // The type needs eight bytes, so with seven the answer is 0, the same as for a wrong magic.
    EXPECT_EQ(0, ReadProgramBlobType(entry.data(), entry.data() + 7));
    // One flipped bit in the first byte spoils the magic, and the full read must then refuse the
    // entry too.
    entry[0] ^= 1;
    EXPECT_EQ(0, ReadProgramBlobType(entry.data(), entry.data() + entry.size()));
    SerializedSubProgram sp;
    EXPECT_FALSE(ReadEntry(entry, sp));
}

TEST(ProgramBlob, LayoutPaddingAndKeywords)
{
    ProgramBlobEntryDesc d = BasicEntry();
    // The repeated keyword takes up space twice in the entry but sets one bit, so three stored
    // names give two enabled keywords.
    d.keywords = {"FOG_EXP", "FOG_EXP", "BLOB_KEYWORD"};
    std::vector<uint8_t> entry;
    WriteProgramBlobEntry(d, entry);
    // Header 24, keyword count 4, "FOG_EXP" 4 + 7 + 1 pad twice, "BLOB_KEYWORD" 4 + 12, code 4 + 8
    // (no padding), source map, channel count, buffer count, one record (4 + 0 + 4 + 4), bindings.
    EXPECT_EQ(24u + 4 + 24 + 16 + 12 + 4 + 4 + 4 + 12 + 4, entry.size());
    SerializedSubProgram sp;
    // Set before the read to show that parsing an entry leaves these two fields alone.
    sp.m_BlobIndex = 5;
    sp.m_ShaderHardwareTier = 1;
    ASSERT_TRUE(ReadEntry(entry, sp));
    EXPECT_EQ("abcdefgh", std::string(sp.m_ProgramCode.begin(), sp.m_ProgramCode.end()));
    EXPECT_TRUE(sp.m_KeywordSet.IsEnabled(17));
    EXPECT_TRUE(sp.m_KeywordSet.IsEnabled(ShaderKeywordRegistry::GetIndex("BLOB_KEYWORD")));
    int bits = 0;
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        bits += sp.m_KeywordSet.IsEnabled(i);
    EXPECT_EQ(2, bits);
    // What files store stays.
    EXPECT_EQ(5u, sp.m_BlobIndex);
    EXPECT_EQ(1, sp.m_ShaderHardwareTier);

    // A keyword of five characters is followed by three padding bytes.
    ProgramBlobEntryDesc five = BasicEntry();
    five.keywords = {"ABCDE"};
    std::vector<uint8_t> e5;
    WriteProgramBlobEntry(five, e5);
    // The text starts at byte 32: header 24, keyword count 4, string length 4. The eight bytes
    // compared are the five characters and their padding.
    EXPECT_EQ(0, memcmp("ABCDE\0\0\0", e5.data() + 32, 8));
}

TEST(ProgramBlob, ParametersAndBindings)
{
    ProgramBlobEntryDesc d = BasicEntry();
    // For _Loose1 the numbers 2, 3 and 16 come back as dimension, array size and index. The fourth
    // number after the name marks a matrix, as for _M below.
    d.constantBuffers[0].parameters = {{"_Loose0", 0, 1, 4, 0, 1, 0}, {"_Loose1", 0, 1, 2, 0, 3, 16}};
    d.constantBuffers.push_back(
        ProgramBlobConstantBuffer{"CB", 96, {{"_M", 0, 4, 4, 1, 1, 0}, {"_V", 0, 1, 4, 0, 1, 64}}});
    // The first number is the kind: 0 texture, 1 constant buffer, 2 buffer, 3 UAV. For textures
    // the last number packs two values: the low byte is the dimension and the signed rest is the
    // sampler, so 0xFFFFFF02 gives 2 and -1, and 0x00000504 gives 4 and 5. Kind 7 is none of
    // these, and the _Uav entry behind it must still be read.
    d.bindings = {{"_TexA", 0, 1, static_cast<int32_t>(0xFFFFFF02u)},
                  {"_TexB", 0, 2, 0x00000504},
                  {"CB", 1, 3, 0},
                  {"_Buf", 2, 4, 0},
                  {"_Skip", 7, 9, 9},
                  {"_Uav", 3, 5, 6}};
    std::vector<uint8_t> entry;
    WriteProgramBlobEntry(d, entry);
    SerializedSubProgram sp;
    ASSERT_TRUE(ReadEntry(entry, sp));
    ASSERT_EQ(2u, sp.m_VectorParams.size());
    EXPECT_STREQ("_Loose1", sp.m_VectorParams[1].m_Name.c_str());
    EXPECT_EQ(3, sp.m_VectorParams[1].m_ArraySize);
    EXPECT_EQ(2, sp.m_VectorParams[1].m_Dim);
    EXPECT_EQ(16, sp.m_VectorParams[1].m_Index);
    // Two records were written, but the first holds the loose parameters, so CB is the one
    // constant buffer.
    ASSERT_EQ(1u, sp.m_ConstantBuffers.size());
    EXPECT_EQ(96, sp.m_ConstantBuffers[0].m_Size);
    ASSERT_EQ(1u, sp.m_ConstantBuffers[0].m_MatrixParams.size());
    EXPECT_EQ(4, sp.m_ConstantBuffers[0].m_MatrixParams[0].m_RowCount);
    EXPECT_EQ(64, sp.m_ConstantBuffers[0].m_VectorParams[0].m_Index);
    ASSERT_EQ(2u, sp.m_TextureParams.size());
    EXPECT_EQ(-1, sp.m_TextureParams[0].m_SamplerIndex);
    EXPECT_EQ(2, sp.m_TextureParams[0].m_Dim);
    EXPECT_EQ(5, sp.m_TextureParams[1].m_SamplerIndex);
    EXPECT_EQ(4, sp.m_TextureParams[1].m_Dim);
    EXPECT_EQ(3, sp.m_ConstantBufferBindings[0].m_Index);
    EXPECT_EQ(4, sp.m_BufferParams[0].m_Index);
    ASSERT_EQ(1u, sp.m_UAVParams.size());
    EXPECT_EQ(6, sp.m_UAVParams[0].m_OriginalIndex);

    // One constant-buffer record with two parameters: two loose parameters, no buffer.
    ProgramBlobEntryDesc loose = BasicEntry();
    loose.constantBuffers[0].parameters = {{"_A", 0, 1, 4, 0, 1, 0}, {"_B", 0, 1, 4, 0, 1, 16}};
    std::vector<uint8_t> e2;
    WriteProgramBlobEntry(loose, e2);
    SerializedSubProgram sp2;
    ASSERT_TRUE(ReadEntry(e2, sp2));
    EXPECT_EQ(2u, sp2.m_VectorParams.size());
    EXPECT_TRUE(sp2.m_ConstantBuffers.empty());
}

// Every prefix of a valid entry fails whole; no read goes past the end (ASan checks the bytes
// are a heap block of exactly the prefix).
TEST(ProgramBlob, EveryCutShortEntryFails)
{
    // A keyword, a channel, a parameter and a binding are all present, so the cuts fall inside
    // each of these sections.
    ProgramBlobEntryDesc d = BasicEntry();
    d.keywords = {"FOG_EXP"};
    d.channels = {{0, 12}};
    d.constantBuffers[0].parameters = {{"_A", 0, 1, 4, 0, 1, 0}};
    d.bindings = {{"_Tex", 0, 1, 2}};
    std::vector<uint8_t> entry;
    WriteProgramBlobEntry(d, entry);
    for (size_t n = 0; n < entry.size(); ++n)
    {
        std::vector<uint8_t> prefix(entry.begin(), entry.begin() + static_cast<long>(n));
        SerializedSubProgram sp;
        EXPECT_FALSE(ReadEntry(prefix, sp)) << n;
        // The code is stored before the bindings, so a cut near the end fails after the code was
        // reached; even then none of it may remain in the result.
        EXPECT_TRUE(sp.m_ProgramCode.empty()) << n;
    }
    // The full entry parses, which shows that the failures above came from the missing bytes.
    SerializedSubProgram sp;
    EXPECT_TRUE(ReadEntry(entry, sp));
}

// Damaged program data from outside: each case is a logged error and an empty or failed result.
TEST(ProgramBlob, HostileInputs)
{
    ScopedGlobal<int> renderer(&SetShaderBlobRenderer, 11, 4);
    std::vector<uint8_t> good;
    {
        ShaderAssetRecord r;
        ASSERT_TRUE(WriteShaderAssetForTools(r, {{9, {MakeGlslProgramEntry(4, "void main(){}")}}}, good));
    }
    std::vector<uint8_t> blob;
    WriteProgramBlob({MakeGlslProgramEntry(4, "void main(){}")}, blob);
    const uint32_t size = static_cast<uint32_t>(blob.size());

    struct IndexCase
    {
        const char* what;
        std::vector<uint32_t> platforms, offsets, compressed, decompressed;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> garbage(40, 0xAB);
    // The four arrays run in parallel, one element per platform. In the first row 8 + 40 = 48
    // exceeds the 40 bytes. In the second 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which would
    // look like it fits. In the fourth 4 * 255 + 65 = 1085 is more than four compressed bytes can
    // unpack to. The fifth passes the length checks and fails in the decompressor.
    const IndexCase cases[] = {
        {"offset + length past the blob", {9}, {8}, {40}, {100}, garbage, "outside its 40-byte blob"},
        {"offset + length wraps 32 bits", {9}, {0xFFFFFFF0u}, {0x20}, {100}, garbage, "outside its 40-byte blob"},
        {"decompressed length 0x7ffffffe", {9}, {0}, {40}, {0x7ffffffe}, garbage, "claims 2147483646 bytes"},
        {"more than 255-fold", {9}, {0}, {4}, {4 * 255 + 65}, garbage, "claims 1085 bytes"},
        {"bad LZ4", {9}, {0}, {40}, {200}, garbage, "does not decompress"},
        {"index arrays of unequal length", {9, 5}, {0}, {40, 1}, {200, 1}, garbage, "damaged program index"},
        {"zero length", {9}, {0}, {0}, {200}, garbage, "empty program entry"},
    };
    for (const IndexCase& c : cases)
    {
        const std::vector<uint8_t> bytes =
            WriteShaderWithIndex(c.platforms, c.offsets, c.compressed, c.decompressed, c.bytes);
        ConsoleCapture console;
        ShaderAssetRecord read;
        // The record itself still reads successfully; the damage costs it just the program blob.
        EXPECT_TRUE(ReadShaderRecord(bytes, read)) << c.what;
        EXPECT_TRUE(read.programBlob.empty()) << c.what;
        EXPECT_NE(std::string::npos, console.Text().find(c.message)) << c.what << ": " << console.Text();
        EXPECT_NE(std::string::npos, console.Text().find("Test/Damaged")) << c.what;
    }

    // An entry table whose entry runs past the blob's end.
    {
        std::vector<uint8_t> bad = blob;
        const uint32_t length = size + 1;
        // Byte 8 holds the first entry's length. One more than the whole blob cannot fit, whatever
        // the entry's offset is.
        memcpy(bad.data() + 8, &length, 4);
        SerializedSubProgram sp;
        sp.m_BlobIndex = 0;
        ConsoleCapture console;
        EXPECT_FALSE(LoadSubProgramFromBlob(bad.data(), bad.size(), sp, "Test/Range"));
        EXPECT_NE(std::string::npos, console.Text().find("runs past the end"));
        EXPECT_NE(std::string::npos,
                  console.Text().find("Failed to load GpuProgram from binary shader data in 'Test/Range'."));
        // A table whose count does not fit, and an index past the count.
        const uint32_t huge = 0x20000000;
        // The count is the first field of the blob. At eight bytes for each offset and length,
        // 0x20000000 entries take 2^32 bytes, which is 0 in 32-bit arithmetic, so the size must
        // not be worked out in 32 bits.
        memcpy(bad.data(), &huge, 4);
        EXPECT_EQ(0u, GetProgramBlobEntryCount(bad.data(), bad.size()));
        EXPECT_FALSE(LoadSubProgramFromBlob(bad.data(), bad.size(), sp, "Test/Range"));
        // This call uses the undamaged blob, so the index alone makes it fail.
        sp.m_BlobIndex = 0xFFFFFFFFu;
        EXPECT_FALSE(LoadSubProgramFromBlob(blob.data(), blob.size(), sp, "Test/Range"));
    }

    // A channel source that is no vertex channel is dropped with an error.
    {
        ProgramBlobEntryDesc d = BasicEntry();
        // Sources 100 and -1 are no vertex channels and are dropped, while source 2 stays. The
        // entry as a whole is still accepted.
        d.channels = {{100, 12}, {-1, 13}, {2, 14}};
        std::vector<uint8_t> entry;
        WriteProgramBlobEntry(d, entry);
        ConsoleCapture console;
        SerializedSubProgram sp;
        ASSERT_TRUE(ReadEntry(entry, sp));
        ASSERT_EQ(1u, sp.m_Channels.m_Channels.size());
        EXPECT_EQ(2, sp.m_Channels.m_Channels[0].source);
        EXPECT_NE(std::string::npos, console.Text().find("binds vertex channel 100"));
    }

    // Stored counts far beyond the bytes: nothing is sized, the read fails with the corrupted-file
    // message.
    {
        std::vector<uint8_t> bytes(64, 0);
        const int32_t count = 0x7fffffff;
        // The sub-program count comes first in the stored program, so these four bytes claim
        // 2147483647 elements in a 64-byte record.
        memcpy(bytes.data(), &count, 4);
        ConsoleCapture console;
        SerializedProgram program;
        EXPECT_FALSE(ReadShaderRecord(bytes, program));
        EXPECT_TRUE(program.m_SubPrograms.empty());
        EXPECT_NE(std::string::npos, console.Text().find("shader-test"));

        // A count the bytes could hold one byte per element, but not one sub-program each.
        const int32_t some = 60;
        // 60 is exactly what remains after the count, 64 - 4, so a check that allows one byte per
        // element would let it through.
        memcpy(bytes.data(), &some, 4);
        SerializedProgram program2;
        EXPECT_FALSE(ReadShaderRecord(bytes, program2));
        EXPECT_TRUE(program2.m_SubPrograms.empty());
    }

    // A record cut short at every 7th byte: a logged error, never a crash or a blob.
    for (size_t n = 0; n < good.size(); n += 7)
    {
        // The first cut is empty and must fail with a message like the others. The loop stops
        // below the full size, so the complete record is never among them.
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        ConsoleCapture console;
        ShaderAssetRecord read;
        EXPECT_FALSE(ReadShaderRecord(cut, read)) << n;
        EXPECT_FALSE(console.Text().empty()) << n;
    }
}
