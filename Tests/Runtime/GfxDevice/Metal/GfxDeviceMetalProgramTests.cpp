/*
 * Follows Metal shader programs from their blobs to the constants a draw reads. A blob is parsed
 * and compiled into a program, its parameter list is checked when the program is made or first
 * set, and setting it lays out a block of constant buffers that PrepareForDraw binds to the
 * encoder. The tests look at the ends of that path: flags and log lines for refused programs, and
 * raw buffer bytes for accepted ones. The last tests cover samplers, vertex declarations and
 * compute buffers, where the device shares objects by content or limits sizes. Code that sets
 * programs or draws needs a frame begun first.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalConstants.h"
#include "Runtime/ShaderData/ProgramBlob.h"
#include "Runtime/ShaderData/SerializedShader.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Takes no vertex input, so a draw can be prepared without any vertex layout. The one thing it
// reads is a matrix at buffer index 1.
const char* const kVertexSource = R"(#include <metal_stdlib>
using namespace metal;
struct Out
{
    float4 position [[position]];
};
vertex Out vert(constant float4x4& m [[buffer(1)]])
{
    Out o;
    o.position = m * float4(1.0);
    return o;
}
)";

// Joins the offset word, the entry name, a NUL and the source. The offset is the caller's and
// isn't computed here, so that a test can write one that disagrees with the real layout.
std::vector<uint8_t> Blob(uint32_t offset, const std::string& entry, const std::string& source)
{
    std::vector<uint8_t> blob(4);
    std::memcpy(blob.data(), &offset, 4);
    blob.insert(blob.end(), entry.begin(), entry.end());
    blob.push_back(0);
    blob.insert(blob.end(), source.begin(), source.end());
    return blob;
}

// The correct source offset for an entry name: the four byte word, the name and its NUL. That is 9
// for "vert" and 10 for "other".
uint32_t EntryEnd(const std::string& entry)
{
    return static_cast<uint32_t>(4 + entry.size() + 1);
}

// Element 12 holds the x translation in this column-major matrix, so reading that one float back
// tells which matrix was written.
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.GetPtr()[12] = x;
    return m;
}

// A program's list with one constant buffer of `size` bytes at the bind index, the world matrix in
// it at `worldOffset` (-1: none).
GpuProgramParameters OneBuffer(int size, int bindIndex, int worldOffset)
{
    GpuProgramParameters p;
    GpuValueGroup group;
    group.size = size;
    group.binding = bindIndex;
    group.nameID = 1;
    p.constantBuffers.push_back(std::move(group));
    // With -1 the entry keeps its initial state, which the device takes as the program having no
    // world matrix.
    if (worldOffset >= 0)
    {
        p.perDraw[0].location = worldOffset;
        // This is a position in the list's constant buffers, not a bind index: it stays 0 when the
        // buffer is bound at 1.
        p.perDraw[0].cbBinding = 0;
    }
    return p;
}

// Copies bytes instead of writing through a cast pointer, so the vector needs no particular
// alignment.
void AppendWord(std::vector<uint8_t>& out, uint32_t word)
{
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &word, 4);
}

// Stores the float's bit pattern, not its value converted to an integer.
void AppendFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    AppendWord(out, word);
}

class MetalProgramTest : public MetalDeviceTest
{
  protected:
    // Makes a program from a well-formed blob without a parameter list, so any check of the list
    // waits until the program is set. The fixture doesn't track the result: the caller destroys
    // it.
    GpuProgramMetal* Compiled(int programType, const char* entry, const char* source)
    {
        const std::vector<uint8_t> blob = Blob(EntryEnd(entry), entry, source);
        return CreateGpuProgramMetal(D().GetMetalDevice(), programType, blob.data(), blob.size());
    }
    // Sets a vertex program with its list and leaves the entries of the other stages null. Without
    // a value stream the constant buffers are laid out but receive no material values.
    void SetVertex(GpuProgram* program, const GpuProgramParameters* list, const uint8_t* values = nullptr)
    {
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* streams[kShaderTypeCount] = {};
        programs[kShaderVertex] = program;
        params[kShaderVertex] = list;
        streams[kShaderVertex] = values;
        D().SetShadersOnRenderThread(programs, params, streams);
    }
    // The 64 bytes at `offset` past the encoder's vertex buffer at the bind index.
    Matrix4x4f BoundMatrix(uint32_t bindIndex, size_t offset, size_t& boundAt)
    {
        // Reads what the encoder has bound, so it is meaningful only after PrepareForDraw. The
        // matrix is copied out, and the binding's offset is handed back so that a test can see
        // whether the block moved between draws.
        const MTLRenderCommandEncoder::BufferBinding& bound = D().GetRenderEncoder()->vertexBuffer(bindIndex);
        boundAt = bound.offset;
        Matrix4x4f m;
        std::memcpy(m.GetPtr(), static_cast<uint8_t*>(bound.buffer->contents()) + bound.offset + offset, 64);
        return m;
    }
};
} // namespace

TEST_F(MetalProgramTest, BlobsAreFramedCompiledOrRefused)
{
    ASSERT_NE(nullptr, MakeDevice());
    const std::string entry = "vert";
    // A blob can fail to compile without being an error: an empty source gives a program with no
    // function, no failure flag and no log line. Offsets 3 and 4 are too small because the name's
    // NUL needs at least one byte after the four byte word. Offset 4 needs a range check of its
    // own, since the byte before it belongs to the offset word and is zero on a little-endian
    // machine, which would pass for a NUL.
    const struct
    {
        const char* what;
        std::vector<uint8_t> blob;
        bool compiled;
        bool failed;
        size_t errors;
    } rows[] = {
        {"a good blob", Blob(EntryEnd(entry), entry, kVertexSource), true, false, 0},
        {"source offset at the length (no source)", Blob(EntryEnd(entry), entry, ""), false, false, 0},
        {"source offset past the length", Blob(400, entry, "x"), false, true, 1},
        {"source offset 3", Blob(3, entry, kVertexSource), false, true, 1},
        {"source offset 4", Blob(4, entry, kVertexSource), false, true, 1},
        {"no NUL before the source",
         [&]
         {
             // Offset 6 points into the name: the blob holds 'v' at 4, 'e' at 5 and 'r' at 6, so
             // the byte before the claimed source is 'e' and not a NUL.
             std::vector<uint8_t> b = Blob(6, entry, kVertexSource);
             return b;
         }(),
         false, true, 1},
        {"shorter than its offset word", {1, 0}, false, true, 1},
        {"a source outside the subset", Blob(EntryEnd(entry), entry, "vertex float4 v() { while (1) {} }"), false, true,
         1},
        {"an entry point the source lacks", Blob(EntryEnd("other"), "other", kVertexSource), false, true, 1},
    };
    for (const auto& row : rows)
    {
        ConsoleCapture log;
        GpuProgramMetal* program =
            CreateGpuProgramMetal(D().GetMetalDevice(), kGpuProgramTypeMetalVertex, row.blob.data(), row.blob.size());
        // A refused blob still yields a program object, with its failure recorded in it, so
        // callers test the flag or the function and not the pointer.
        ASSERT_NE(nullptr, program) << row.what;
        EXPECT_EQ(row.compiled, program->GetFunction() != nullptr) << row.what;
        EXPECT_EQ(row.failed, program->m_Failed) << row.what;
        EXPECT_EQ(kMetalStageVertex, program->GetStage()) << row.what;
        EXPECT_EQ(kGpuProgramMetalImplementation, program->m_ImplementationKind);
        // Failures are logged under one of two wordings, so both are counted together; a bad blob
        // must give exactly one line in total.
        EXPECT_EQ(row.errors, log.Count("Metal: ") + log.Count("Compilation failed")) << row.what << log.Text();
        // The program was made by the free function and never set on the device, so it is deleted
        // directly.
        TARVO_DELETE(program, kMemGfxDevice);
    }
    ConsoleCapture log;
    const std::vector<uint8_t> missing = Blob(EntryEnd("other"), "other", kVertexSource);
    GpuProgramMetal* program =
        CreateGpuProgramMetal(D().GetMetalDevice(), kGpuProgramTypeMetalFragment, missing.data(), missing.size());
    EXPECT_TRUE(log.Contains("Metal: Failed to get shader entry point 'other'"));
    // The stage comes from the program type passed in, so it is right even though no function was
    // found.
    EXPECT_EQ(kMetalStageFragment, program->GetStage());
    TARVO_DELETE(program, kMemGfxDevice);
}

TEST_F(MetalProgramTest, TheDeviceMakesMetalProgramsFromShaderData)
{
    ASSERT_NE(nullptr, MakeDevice());
    const std::vector<uint8_t> blob = Blob(EntryEnd("vert"), "vert", kVertexSource);
    GpuProgramOutput output;
    // The size has to be passed along because the data is binary despite its char pointer: the
    // offset word 9 contains zero bytes, at which a string length would stop.
    output.sourceSize = blob.size();
    GpuProgram* program =
        D().CreateGpuProgram(kGpuProgramTypeMetalVertex, reinterpret_cast<const char*>(blob.data()), &output);
    ASSERT_NE(nullptr, program);
    // An ASSERT, because the casts below are valid only for this kind of program.
    ASSERT_EQ(kGpuProgramMetalImplementation, program->m_ImplementationKind);
    EXPECT_NE(nullptr, static_cast<GpuProgramMetal*>(program)->GetFunction());
    D().SetGpuProgramName(program, "Boxes");
    EXPECT_EQ("Boxes", static_cast<GpuProgramMetal*>(program)->GetName());

    // Current for the vertex stage, then destroyed: the stage is cleared.
    D().BeginFrame();
    const GpuProgramParameters list = OneBuffer(64, 1, -1);
    SetVertex(program, &list);
    EXPECT_TRUE(D().IsShaderActive(kShaderVertex));
    D().DestroyGpuProgram(program);
    EXPECT_FALSE(D().IsShaderActive(kShaderVertex));
    EXPECT_EQ(nullptr, D().GetCurrentProgram(kShaderVertex));
    // The vertex stage is now empty, and preparing a draw has to cope with that. A pointer to the
    // destroyed program kept anywhere on this path would be used here.
    D().PrepareForDraw();
}

TEST_F(MetalProgramTest, ShaderDataLayoutsAreCheckedWhenTheProgramIsMade)
{
    ASSERT_NE(nullptr, MakeDevice());
    const std::vector<uint8_t> blob = Blob(EntryEnd("vert"), "vert", kVertexSource);
    // Metal has 31 buffer slots per stage, numbered 0 to 30, so 30 is the last index accepted and
    // 31 and -1 fall just outside on either side.
    const struct
    {
        int bindIndex;
        bool failed;
    } rows[] = {{0, false}, {30, false}, {31, true}, {-1, true}};
    for (const auto& row : rows)
    {
        const GpuProgramParameters given = OneBuffer(64, row.bindIndex, -1);
        GpuProgramOutput output;
        output.sourceSize = blob.size();
        // Handing the list over at creation is what moves the check to this point. Programs made
        // without one are checked when they are first set.
        output.givenParameters = &given;
        output.shaderName = "Boxes";
        ConsoleCapture log;
        GpuProgram* program =
            D().CreateGpuProgram(kGpuProgramTypeMetalVertex, reinterpret_cast<const char*>(blob.data()), &output);
        ASSERT_NE(nullptr, program);
        // Refused as made: unsupported, so shader loading drops the variant; one error names it.
        EXPECT_EQ(row.failed, !program->IsSupported()) << row.bindIndex;
        EXPECT_EQ(row.failed ? 1u : 0u, log.Count("Metal: program 'Boxes' is not supported")) << log.Text();
        // At first use a refused program is not checked (nor reported) again.
        D().BeginFrame();
        SetVertex(program, &given);
        EXPECT_EQ(row.failed ? 1u : 0u, log.Count("is not supported")) << log.Text();
        // A refused program doesn't become current, so a draw can't run with bindings that failed
        // the check.
        EXPECT_EQ(!row.failed, D().IsShaderActive(kShaderVertex));
        D().DestroyGpuProgram(program);
    }
}

TEST_F(MetalProgramTest, TheToolsLitTwinCompilesInEveryVariantAndReadsItsChannels)
{
    ASSERT_NE(nullptr, MakeDevice());
    // Six keyword sets, with and without the additive pass and for two stages, make 24 programs.
    const std::vector<std::vector<const char*>> variants = {{},       {"DIRECTIONAL"},    {"POINT"},
                                                            {"SPOT"}, {"VERTEXLIGHT_ON"}, {"SPOT", "VERTEXLIGHT_ON"}};
    for (const std::vector<const char*>& keywords : variants)
        for (bool additive : {false, true})
        {
            // The additive define affects the source text alone. The blob entry further down is
            // still made from the plain keywords.
            std::vector<const char*> defined = keywords;
            if (additive)
                defined.push_back("TARVO_ADDITIVE_PASS");
            std::string source;
            ASSERT_TRUE(ResolveMetalConditionalsForTools(GetForwardLitMetalForTools()->source, defined, source));
            // Stage 1 is the vertex stage and 2 the fragment stage.
            for (int stage = 1; stage <= 2; ++stage)
            {
                std::vector<uint8_t> bytes;
                ASSERT_TRUE(MakeMetalProgramEntryForTools(source, stage, keywords, bytes));
                SerializedSubProgram entry;
                ASSERT_TRUE(ReadProgramBlobEntry(bytes.data(), bytes.data() + bytes.size(), entry));
                // The sub-program's map as shader loading builds it from the entry's channels.
                int32_t channels[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
                for (const ShaderBindChannel& c : entry.m_Channels.m_Channels)
                    channels[c.source] = c.target - 12;
                GpuProgramOutput output;
                output.sourceSize = entry.m_ProgramCode.size();
                output.channelMap = channels;
                ConsoleCapture log;
                GpuProgram* program = D().CreateGpuProgram(
                    entry.m_GpuProgramType, reinterpret_cast<const char*>(entry.m_ProgramCode.data()), &output);
                ASSERT_NE(nullptr, program);
                auto* metal = static_cast<GpuProgramMetal*>(program);
                EXPECT_FALSE(program->m_Failed) << defined.size() << " " << stage << log.Text();
                EXPECT_NE(nullptr, metal->GetFunction());
                // The stage test is part of the loop condition, so for a fragment program the loop
                // doesn't run at all. For a vertex program channels 0 and 1 take the attributes of
                // the same number and the other six have none.
                for (int channel = 0; channel < 8 && stage == 1; ++channel)
                    EXPECT_EQ(channel < 2 ? channel : -1, metal->GetChannelAttribute(channel)) << channel;
                D().DestroyGpuProgram(program);
            }
        }
}

TEST_F(MetalProgramTest, EachDrawSeesItsOwnWorldMatrix)
{
    ASSERT_NE(nullptr, MakeDevice());
    D().BeginFrame();
    GpuProgramMetal* program = Compiled(kGpuProgramTypeMetalVertex, "vert", kVertexSource);
    // A 128 byte buffer at bind index 1 with the world matrix in its second half, so that a write
    // which ignored the matrix's offset would show.
    const GpuProgramParameters list = OneBuffer(128, 1, 64);
    SetVertex(program, &list);
    // The mask is 1 because the vertex stage alone takes the world matrix.
    EXPECT_EQ(1, D().GetBuiltinMatrixSlot(0).stageMask);
    D().SetWorldMatrix(Translation(1.0f));
    D().PrepareForDraw();
    size_t first = 0, second = 0;
    EXPECT_EQ(1.0f, BoundMatrix(1, 64, first).GetPtr()[12]);
    // Both draws are recorded before the GPU runs either. Writing the new matrix over the old one
    // would change the first draw as well, so the block has to be duplicated once a draw has used
    // it.
    D().SetWorldMatrix(Translation(2.0f));
    D().PrepareForDraw();
    EXPECT_EQ(2.0f, BoundMatrix(1, 64, second).GetPtr()[12]);
    // The second draw's values went to the duplicated block; the first block still holds its own.
    EXPECT_EQ(first + 128, second);
    const uint8_t* contents = static_cast<uint8_t*>(D().GetRenderEncoder()->vertexBuffer(1).buffer->contents());
    float kept;
    // The matrix begins 64 bytes into the block and its element 12 another 48 bytes on. The
    // contents pointer comes from the second draw's binding, so this also relies on both blocks
    // lying in one buffer.
    std::memcpy(&kept, contents + first + 64 + 12 * 4, 4);
    EXPECT_EQ(1.0f, kept);
    D().DestroyGpuProgram(program);
}

TEST_F(MetalProgramTest, AProgramWithoutBuiltinMatricesGetsNoneWritten)
{
    ASSERT_NE(nullptr, MakeDevice());
    D().BeginFrame();
    GpuProgramMetal* program = Compiled(kGpuProgramTypeMetalVertex, "vert", kVertexSource);
    const GpuProgramParameters list = OneBuffer(64, 0, -1);
    // The list names no matrix, so the slots for the built-in matrices must have no stage to write
    // to, whatever the shader source declares.
    SetVertex(program, &list);
    for (int kind = 0; kind < kGpuProgramPerDrawMatrixCount; ++kind)
        EXPECT_EQ(0, D().GetBuiltinMatrixSlot(kind).stageMask) << kind;
    D().SetWorldMatrix(Translation(5.0f));
    D().PrepareForDraw();
    size_t at = 0;
    const Matrix4x4f bound = BoundMatrix(0, 0, at);
    // The new block starts as zeros, and 16 zeros after a world matrix was set show that nothing
    // was written at offset 0 by default.
    EXPECT_EQ(std::vector<float>(16, 0.0f), std::vector<float>(bound.GetPtr(), bound.GetPtr() + 16));
    D().DestroyGpuProgram(program);
}

TEST_F(MetalProgramTest, ValuesTakeTheirParametersTypes)
{
    ASSERT_NE(nullptr, MakeDevice());
    GpuProgramParameters list = OneBuffer(64, 2, -1);
    // bool[3] at 0, half[2] at 16, int at 32, float2 at 48.
    const struct
    {
        // An array size of 0 means a single value. The last column is the size of one element in
        // its own type: 1 byte for a bool, 2 for a half, 4 for an int and 8 for two floats.
        int offset, arraySize, dataType, columns;
        size_t elementBytes;
    } params[] = {{0, 3, 2, 1, 1}, {16, 2, 3, 1, 2}, {32, 0, 1, 1, 4}, {48, 0, 0, 2, 8}};
    for (const auto& p : params)
    {
        GpuValueParameter v{1, p.offset, p.arraySize, p.dataType, 1, static_cast<uint8_t>(p.columns), 0};
        list.constantBuffers[0].values.push_back(v);
        EXPECT_EQ(p.elementBytes, MetalParameterElementBytes(v));
    }
    D().BeginFrame();
    GpuProgramMetal* program = Compiled(kGpuProgramTypeMetalVertex, "vert", kVertexSource);
    SetVertex(program, &list);
    uint8_t* block = D().GetConstants().BufferData(kShaderVertex, 2);
    ASSERT_NE(nullptr, block);
    // The pattern makes untouched bytes visible, so a write that is too wide shows up in the gaps
    // between the values.
    std::memset(block, 0xCC, 64);

    std::vector<uint8_t> stream;
    AppendWord(stream, kPreparedGroupEnd); // nothing outside the buffers
    // A value's header holds the number of elements in its high 16 bits and the parameter's index
    // in its low 16 bits: here three elements for parameter 0. The data follows as floats,
    // whatever type the parameter has.
    AppendWord(stream, (3u << 16) | 0u);
    for (float f : {1.0f, 0.0f, -2.0f})
        AppendFloat(stream, f);
    AppendWord(stream, (2u << 16) | 1u);
    for (float f : {1.0f, -2.0f})
        AppendFloat(stream, f);
    AppendWord(stream, (1u << 16) | 2u);
    AppendFloat(stream, -7.9f);
    AppendWord(stream, (1u << 16) | 3u);
    // A vector takes four floats in the stream even when the parameter has two columns. The two 9s
    // are surplus that must be skipped and not reach the block.
    for (float f : {0.5f, 0.25f, 9.0f, 9.0f})
        AppendFloat(stream, f);
    AppendWord(stream, kPreparedGroupEnd);
    AppendWord(stream, 0);          // no textures
    AppendWord(stream, 0xFFFFFFFF); // no buffers
    // The answer is where the texture bindings begin.
    EXPECT_EQ(stream.data() + stream.size() - 8,
              WriteConstantValues(D().GetConstants(), kShaderVertex, list, stream.data()));

    // Any nonzero float is true, so 1, 0 and -2 become 1, 0 and 1. The fourth byte keeps its
    // pattern, which shows that bools are packed at one byte each.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 1, 0xCC}), std::vector<uint8_t>(block, block + 4));
    uint16_t halves[2];
    std::memcpy(halves, block + 16, 4);
    // 0x3C00 and 0xC000 are 1.0 and -2.0 as 16 bit floats. They lie two bytes apart, so the array
    // ends at 16 + 2 * 2 = 20.
    EXPECT_EQ(0x3C00, halves[0]);
    EXPECT_EQ(0xC000, halves[1]);
    EXPECT_EQ(0xCC, block[20]);
    int32_t truncated;
    std::memcpy(&truncated, block + 32, 4);
    // Conversion to int cuts toward zero: -7.9 gives -7, where rounding or flooring would give -8.
    EXPECT_EQ(-7, truncated);
    float pair[2];
    std::memcpy(pair, block + 48, 8);
    EXPECT_EQ(0.5f, pair[0]);
    EXPECT_EQ(0.25f, pair[1]);
    // Two floats from 48 end at 56, so this is where the first surplus 9 would have landed.
    EXPECT_EQ(0xCC, block[56]);
    D().DestroyGpuProgram(program);
}

TEST_F(MetalProgramTest, ABlockThatNoLongerFitsStartsANewRegion)
{
    ASSERT_NE(nullptr, MakeDevice());
    // The set keeps a pointer to the ring, so the ring is declared first and destroyed last.
    MetalScratchBuffer ring(D().GetMetalDevice(), 7, 1024 * 1024, 4, 1);
    MetalConstantBufferSet set(&ring);
    set.BeginFrame();
    EXPECT_EQ(uint32_t(kMetalConstantRegionStep), set.GetRegionSize());
    set.ResetBlock();
    set.AddBuffer(kShaderVertex, 150000, 0);
    set.AddBuffer(kShaderFragment, 3, 4);
    set.FinishLayout();
    // 150000 isn't a multiple of 64; the next one is 2344 * 64 = 150016. The three byte buffer
    // then takes a full 64 bytes, which brings the block to 150080.
    EXPECT_EQ(150016, set.GetOffset(kShaderFragment, 4)); // 64-byte aligned
    EXPECT_EQ(150080, set.GetBlockSize());
    EXPECT_EQ(0, set.GetBlockPosition());
    set.BufferData(kShaderFragment, 4)[0] = 42;
    const MTLRef<MTLBuffer> before = set.GetRegionBuffer();
    const uint32_t beforeOffset = set.GetRegionOffset();
    // Two blocks need 2 * 150080 = 300160 bytes. One step is smaller than that, as the 300000 byte
    // buffer further down already needs two, so the copy can't follow the first block and goes to
    // the start of a new region.
    set.DuplicateBlock();
    EXPECT_EQ(0, set.GetBlockPosition());
    // A new region may be another buffer or another part of the same one, so a change in either
    // counts.
    EXPECT_TRUE(set.GetRegionBuffer() != before || set.GetRegionOffset() != beforeOffset);
    EXPECT_GE(set.GetRegionSize(), uint32_t(kMetalConstantRegionStep));
    // Duplicating carries the old contents over. The address is fetched again because a pointer
    // taken before the move still refers to the old region.
    EXPECT_EQ(42, set.BufferData(kShaderFragment, 4)[0]);
    // A block bigger than one step takes a region of whole steps.
    set.ResetBlock();
    set.AddBuffer(kShaderVertex, 300000, 1);
    set.FinishLayout();
    EXPECT_EQ(uint32_t(2 * kMetalConstantRegionStep), set.GetRegionSize());
    EXPECT_EQ(0, set.GetBlockPosition());
    set.EndFrame();
    // Ending the frame gives up the region, so there is no memory to point at until the next one
    // begins. Pointers from BufferData mustn't be kept across frames.
    EXPECT_EQ(nullptr, set.BufferData(kShaderVertex, 1));
}

TEST_F(MetalProgramTest, ParametersOutsideTheirBindingsMakeTheProgramUnsupported)
{
    ASSERT_NE(nullptr, MakeDevice());
    GpuProgramParameters farIndex = OneBuffer(64, 31, -1);
    GpuProgramParameters overrun = OneBuffer(64, 0, -1);
    // Four floats take 16 bytes, and 56 + 16 = 72 runs past the 64 byte buffer although the offset
    // itself lies inside it.
    overrun.constantBuffers[0].values.push_back(GpuValueParameter{1, 56, 0, 0, 1, 4, 0});
    GpuProgramParameters texture = OneBuffer(64, 0, -1);
    texture.textures.push_back(GpuTextureParameter{1, 31, 0, 2});
    const struct
    {
        const GpuProgramParameters* list;
        const char* what;
    } rows[] = {{&farIndex, "bind index 31"}, {&overrun, "offset 56"}, {&texture, "texture bind index 31"}};
    D().BeginFrame();
    for (const auto& row : rows)
    {
        // No list is given at creation, so the bad parameters come to light at the first
        // SetVertex.
        GpuProgramMetal* program = Compiled(kGpuProgramTypeMetalVertex, "vert", kVertexSource);
        D().SetGpuProgramName(program, "Hostile");
        ConsoleCapture log;
        SetVertex(program, row.list);
        EXPECT_EQ(1u, log.Count("Metal: program 'Hostile' is not supported")) << row.what;
        EXPECT_TRUE(log.Contains(row.what)) << log.Text();
        EXPECT_TRUE(program->m_Failed);
        EXPECT_FALSE(D().IsShaderActive(kShaderVertex));
        // Used again: no second error.
        SetVertex(program, row.list);
        EXPECT_EQ(1u, log.Count("is not supported"));
        D().DestroyGpuProgram(program);
    }
}

TEST_F(MetalProgramTest, SamplerStatesAreSharedByKey)
{
    ASSERT_NE(nullptr, MakeDevice());
    // The labels show which fields matter here: the fifth is the filter and the sixth the wrap
    // mode, and the seventh sets the anisotropy.
    const MetalSamplerKey trilinear = {0, 0, 0, 0, 2, 0, 4, 0};
    const MetalSamplerKey otherFlag = {0, 0, 0, 0, 2, 0, 4, 1};
    const MetalSamplerKey wide = {0, 0, 0, 0, 1, 1, 32, 0};
    const MetalSamplerKey point = {0, 0, 0, 0, 0, 0, 0, 0};
    MTLRef<MTLSamplerState> a = D().GetSamplerState(trilinear);
    EXPECT_EQ(a, D().GetSamplerState(trilinear));
    MTLRef<MTLSamplerState> b = D().GetSamplerState(otherFlag);
    // The keys differ in their last field alone, which is enough for a separate state even though
    // the label and mip filter come out the same.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->label(), b->label());
    EXPECT_EQ(a->descriptor().mipFilter, b->descriptor().mipFilter);
    // Anisotropy is brought into Metal's range of 1 to 16, so 32 becomes 16 and 0 becomes 1.
    // Filter 1 is linear within a level but nearest between levels, and filter 2 is linear in
    // both.
    const struct
    {
        MetalSamplerKey key;
        MTLSamplerMinMagFilter minMag;
        MTLSamplerMipFilter mip;
        uint32_t anisotropy;
        MTLSamplerAddressMode wrap;
        const char* label;
    } rows[] = {
        {trilinear, MTLSamplerMinMagFilterLinear, MTLSamplerMipFilterLinear, 4, MTLSamplerAddressModeRepeat,
         "Sampler_flt2_wrap0"},
        {wide, MTLSamplerMinMagFilterLinear, MTLSamplerMipFilterNearest, 16, MTLSamplerAddressModeClampToEdge,
         "Sampler_flt1_wrap1"},
        {point, MTLSamplerMinMagFilterNearest, MTLSamplerMipFilterNearest, 1, MTLSamplerAddressModeRepeat,
         "Sampler_flt0_wrap0"},
    };
    for (const auto& row : rows)
    {
        const MTLSamplerDescriptor& d = D().GetSamplerState(row.key)->descriptor();
        EXPECT_EQ(row.minMag, d.minFilter) << row.label;
        EXPECT_EQ(row.minMag, d.magFilter) << row.label;
        EXPECT_EQ(row.mip, d.mipFilter) << row.label;
        EXPECT_EQ(row.anisotropy, d.maxAnisotropy) << row.label;
        EXPECT_EQ(row.wrap, d.sAddressMode) << row.label;
        EXPECT_EQ(row.wrap, d.tAddressMode) << row.label;
        EXPECT_EQ(row.wrap, d.rAddressMode) << row.label;
        EXPECT_EQ(row.label, d.label);
    }
    // Four different keys were used; the repeated lookups in the loop added none.
    EXPECT_EQ(4u, D().GetSamplerStateCount());
}

TEST_F(MetalProgramTest, VertexDeclarationsAreSharedByLayout)
{
    ASSERT_NE(nullptr, MakeDevice());
    VertexChannelLayout layout;
    // The layouts are compared as raw bytes below, so channels and padding that aren't set must
    // have a known value.
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
    VertexDeclaration* first = D().GetVertexDeclaration(layout);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, D().GetVertexDeclaration(layout));
    EXPECT_EQ(0, std::memcmp(&layout, &VertexDeclarationMetal::FromHandle(first)->GetLayout(), sizeof(layout)));
    // A single changed offset makes another layout and with it another declaration.
    layout.channels[kShaderChannelTexCoord0].offset = 16;
    EXPECT_NE(first, D().GetVertexDeclaration(layout));
    D().CommitVertexDeclarations();
    // Looks up by the layout stored in the declaration, since the local one has been changed by
    // now. A commit must not lose or replace declarations already handed out.
    EXPECT_EQ(first, D().GetVertexDeclaration(VertexDeclarationMetal::FromHandle(first)->GetLayout()));
}

TEST_F(MetalProgramTest, ComputeBufferDataIsClampedToTheBuffer)
{
    ASSERT_NE(nullptr, MakeDevice());
    // 16 elements of 4 bytes, so the buffer holds 64 bytes. The 20 words below are 80 bytes,
    // enough to ask for more than fits.
    D().CreateComputeBuffer(9, 16, 4, 2);
    std::vector<uint32_t> written(20);
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<uint32_t>(i * 3 + 1);
    const struct
    {
        size_t bytes;
        size_t warnings;
    } rows[] = {{64, 0}, {16, 0}, {80, 1}};
    for (const auto& row : rows)
    {
        ConsoleCapture log;
        D().SetComputeBufferData(9, written.data(), row.bytes);
        // No written value equals 0xFFFFFFFF, as the largest is 19 * 3 + 1 = 58, so any word the
        // read didn't touch is recognisable.
        std::vector<uint32_t> read(20, 0xFFFFFFFF);
        D().GetComputeBufferData(9, read.data(), row.bytes);
        // Setting and getting each clamp and warn on their own, so the one oversized row logs two
        // lines.
        EXPECT_EQ(2 * row.warnings, log.Count("clamped to its 64 bytes of data")) << row.bytes;
        // For 80 bytes this is min(80, 64) / 4 = 16 words, and the last four must keep their fill
        // value.
        const size_t kept = std::min<size_t>(row.bytes, 64) / 4;
        EXPECT_EQ(std::vector<uint32_t>(written.begin(), written.begin() + kept),
                  std::vector<uint32_t>(read.begin(), read.begin() + kept));
        // Nothing is read past the data.
        for (size_t i = kept; i < read.size(); ++i)
            EXPECT_EQ(0xFFFFFFFFu, read[i]) << row.bytes;
    }
    D().DestroyComputeBuffer(9);
}
