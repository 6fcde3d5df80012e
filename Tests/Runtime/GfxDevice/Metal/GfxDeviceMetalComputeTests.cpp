/*
 * Runs compute work through the Metal device and checks the results by reading buffers and
 * textures back. A program is made from a blob that ComputeBlob assembles: kernel source followed
 * by three thread-group sizes. The usual sequence is to create the program and buffers, begin a
 * frame, set the program, bind resources, dispatch and then read a buffer, which is the point
 * where encoded work is committed and waited for. The indirect-dispatch tests run twice, switching
 * a capability flag in the shared graphics caps, so both ways of fetching the arguments must give
 * the same result.
 */
#include "Runtime/GfxDevice/Metal/MetalBuffers.h"
#include "Runtime/Images/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Stores 3x + 1 for a thread at column x: 1 in element 0, 2998 in element 999. The result depends
// on the column alone, so threads that share a column store the same number, and it is never 0 at
// the indices used here.
const char* const kKernel = "kernel void computeMain(device uint* out [[buffer(0)]], uint2 id "
                            "[[thread_position_in_grid]])\n{\n    out[id.x] = id.x * 3 + 1;\n}\n";

// Lays out a blob as the source bytes, without a terminator, then x, y and z as 4-byte integers in
// the machine's byte order. The sizes are thus the last 12 bytes and the source is whatever comes
// before them.
std::vector<uint8_t> ComputeBlob(const std::string& source, uint32_t x, uint32_t y, uint32_t z)
{
    std::vector<uint8_t> blob(source.begin(), source.end());
    for (uint32_t size : {x, y, z})
    {
        // The source can have any length, so a size may land on an unaligned address, which memcpy
        // handles. The position is kept as an index because resize may move the storage.
        const size_t at = blob.size();
        blob.resize(at + 4);
        std::memcpy(blob.data() + at, &size, 4);
    }
    return blob;
}
} // namespace

TEST_F(MetalDeviceTest, ComputeProgramsAreMadeFromTheirBlobOrRefused)
{
    ASSERT_NE(nullptr, MakeDevice());
    // A null message marks a row that must succeed; otherwise the log has to contain the text. The
    // good row asks for 64 x 4 x 1 = 256 threads, and 11 bytes is one short of the three sizes
    // alone.
    const struct
    {
        const char* what;
        std::vector<uint8_t> blob;
        const char* message;
    } rows[] = {
        {"a good kernel", ComputeBlob(kKernel, 64, 4, 1), nullptr},
        {"11 bytes", std::vector<uint8_t>(11, 0), "shorter than 12"},
        {"a source outside the subset", ComputeBlob("kernel void computeMain() { while (1) {} }", 1, 1, 1),
         "Failed to create compute library"},
        {"no computeMain", ComputeBlob("kernel void other(uint2 id [[thread_position_in_grid]]) { }", 1, 1, 1),
         "Failed to get shader entry point"},
        {"1025 threads", ComputeBlob(kKernel, 1025, 1, 1), "1025 threads"},
        // 65536 x 65536 x 1 wraps to 0 in 32 bits; in 64 bits it is far above the limit.
        {"a product that wraps in 32 bits", ComputeBlob(kKernel, 65536, 65536, 1), "4294967296 threads"},
    };
    for (const auto& row : rows)
    {
        ConsoleCapture log;
        ComputeProgramHandle* program = D().CreateComputeProgram(row.blob.data(), row.blob.size());
        // Comparing two booleans covers both directions: a good row that yields null fails, and so
        // does a bad row that yields a program.
        EXPECT_EQ(row.message == nullptr, program != nullptr) << row.what;
        if (row.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(row.message)) << row.what << ": " << log.Text();
        }
        if (program != nullptr)
        {
            // The handle points at a ComputeProgramMetal. The sizes checked are those of the one
            // good row, so a second accepted row with other sizes would need its own expected
            // values.
            const auto* record = reinterpret_cast<const ComputeProgramMetal*>(program);
            EXPECT_EQ(64u, record->threadGroup[0]);
            EXPECT_EQ(4u, record->threadGroup[1]);
            ASSERT_NE(nullptr, record->pipeline);
            EXPECT_EQ(MTLFunctionTypeKernel, record->pipeline->function()->functionType());
            D().DestroyComputeProgram(program);
            EXPECT_EQ(nullptr, program);
        }
    }
}

TEST_F(MetalDeviceTest, RandomWriteTargetsAreBoundBeforeEachDraw)
{
    ASSERT_NE(nullptr, MakeDevice());
    {
        ConsoleCapture log;
        D().SetRandomWriteTargetTexture(8, Id(5));
        D().SetRandomWriteTargetBuffer(-1, 2);
        EXPECT_EQ(2u, log.Count("Random write target index out of bounds"));
        EXPECT_FALSE(D().HasRandomWriteTargets());
    }
    std::vector<uint8_t> pixels(4 * 4 * 4, 9);
    D().UploadTexture2D(Id(31), kTexDim2D, pixels.data(), pixels.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    D().CreateComputeBuffer(12, 8, 4, 0);
    // Targets are registered before the frame begins and are expected on the encoder after
    // PrepareForDraw, so the device has to remember them in between.
    D().SetRandomWriteTargetTexture(3, Id(31));
    D().SetRandomWriteTargetBuffer(1, 12);
    EXPECT_TRUE(D().HasRandomWriteTargets());
    D().BeginFrame();
    D().PrepareForDraw();
    MTLRenderCommandEncoder& encoder = *D().GetRenderEncoder();
    // The first index is the stage, 1 being the fragment stage, and the second is the slot. Slot 0
    // was never set and must stay empty.
    EXPECT_EQ(D().GetTexture(Id(31)), encoder.recorded().textures[1][3]);
    EXPECT_EQ(nullptr, encoder.recorded().textures[1][0]);
    EXPECT_NE(nullptr, encoder.fragmentBuffer(1).buffer);
    // A later target in the same slot replaces the earlier kind.
    D().SetRandomWriteTargetTexture(1, Id(31));
    D().PrepareForDraw();
    EXPECT_EQ(D().GetTexture(Id(31)), encoder.recorded().textures[1][1]);
    D().ClearRandomWriteTargets();
    EXPECT_FALSE(D().HasRandomWriteTargets());
    D().DestroyComputeBuffer(12);
}

TEST_F(MetalDeviceTest, AKernelsWritesAreReadBackAfterItsDispatch)
{
    ASSERT_NE(nullptr, MakeDevice());
    // Groups of 8 threads dispatched 125 times cover 8 x 125 = 1000 columns, exactly the element
    // count of buffer 40.
    const std::vector<uint8_t> blob = ComputeBlob(kKernel, 8, 1, 1);
    ComputeProgramHandle* program = D().CreateComputeProgram(blob.data(), blob.size());
    ASSERT_NE(nullptr, program);
    D().CreateComputeBuffer(40, 1000, 4, 0);
    D().BeginFrame();
    // Held by reference so that the command buffer outlives its replacement: its status is read
    // after the device has moved on, and the inequality check would mean little if its address
    // could be reused.
    const MTLRef<MTLCommandBuffer> encoding = D().GetCurrentCommandBuffer();
    D().SetComputeProgram(program);
    const ComputeBufferID buffers[] = {40};
    D().UpdateComputeResources(0, nullptr, 1, buffers);
    D().DispatchComputeProgram(program, 125, 1, 1);
    // The dispatch must not leave its encoder open, since Metal allows one open encoder per
    // command buffer and the next pass needs its own.
    EXPECT_EQ(nullptr, D().GetComputeEncoder());
    std::vector<uint32_t> read(1000, 0);
    D().GetComputeBufferData(40, read.data(), read.size() * 4);
    // The read committed the frame's buffer, waited for it and started a new one.
    EXPECT_EQ(MTLCommandBufferStatusCompleted, encoding->status());
    EXPECT_NE(encoding, D().GetCurrentCommandBuffer());
    ASSERT_NE(nullptr, D().GetCurrentCommandBuffer());
    for (uint32_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(i * 3 + 1, read[i]) << i;
    // A second read waits for nothing.
    const MTLRef<MTLCommandBuffer> next = D().GetCurrentCommandBuffer();
    D().GetComputeBufferData(40, read.data(), 4);
    EXPECT_EQ(next, D().GetCurrentCommandBuffer());
    D().DestroyComputeBuffer(40);
    D().DestroyComputeProgram(program);
}

TEST_F(MetalDeviceTest, IndirectDispatchesTakeTheArgumentsTheGPUWrote)
{
    ASSERT_NE(nullptr, MakeDevice());
    // The first kernel writes the group counts (1, 2, 3) the second dispatch takes.
    const std::vector<uint8_t> countsBlob =
        ComputeBlob("kernel void computeMain(device uint* out [[buffer(0)]], uint2 id [[thread_position_in_grid]])\n"
                    "{\n    out[id.x] = id.x + 1;\n}\n",
                    3, 1, 1);
    const std::vector<uint8_t> fillBlob = ComputeBlob(kKernel, 8, 1, 1);
    ComputeProgramHandle* counts = D().CreateComputeProgram(countsBlob.data(), countsBlob.size());
    ComputeProgramHandle* fill = D().CreateComputeProgram(fillBlob.data(), fillBlob.size());
    ASSERT_NE(nullptr, counts);
    ASSERT_NE(nullptr, fill);
    for (bool indirect : {true, false})
    {
        // With the flag on, the GPU fetches the counts when the dispatch runs; with it off, the
        // device reads them while encoding. The buffers are created again in each pass, so neither
        // inherits the other's output.
        GetGraphicsCaps().metalHasIndirectArguments = indirect;
        D().CreateComputeBuffer(60, 3, 4, 0);
        D().CreateComputeBuffer(61, 16, 4, 0);
        D().BeginFrame();
        const MTLRef<MTLCommandBuffer> encoding = D().GetCurrentCommandBuffer();
        const ComputeBufferID argumentsBuffer[] = {60};
        D().SetComputeProgram(counts);
        D().UpdateComputeResources(0, nullptr, 1, argumentsBuffer);
        D().DispatchComputeProgram(counts, 1, 1, 1);
        const ComputeBufferID target[] = {61};
        D().SetComputeProgram(fill);
        D().UpdateComputeResources(0, nullptr, 1, target);
        // Counts (1, 2, 3) with groups of 8 x 1 x 1 give a grid of 8 x 2 x 3 threads. Columns run
        // from 0 to 7, so elements 0 to 7 become 1, 4 and so on up to 22, and the other eight keep
        // the zeros a new buffer starts with.
        D().DispatchComputeProgramIndirect(fill, 60, 0);
        // Read on the CPU at encoding time, the arguments needed the first dispatch done.
        EXPECT_EQ(!indirect, encoding != D().GetCurrentCommandBuffer()) << indirect;
        // Prefilled with a value not expected anywhere, so a read that copies nothing cannot pass
        // for zeros.
        std::vector<uint32_t> read(16, 0xFFFFFFFF);
        D().GetComputeBufferData(61, read.data(), read.size() * 4);
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(i < 8 ? i * 3 + 1 : 0u, read[i]) << indirect << " " << i;
        D().DestroyComputeBuffer(60);
        D().DestroyComputeBuffer(61);
        D().PresentFrame();
    }
    // The caps outlive this test, so the flag is set back for whatever runs later in the process.
    GetGraphicsCaps().metalHasIndirectArguments = true;
    D().DestroyComputeProgram(counts);
    D().DestroyComputeProgram(fill);
}

TEST_F(MetalDeviceTest, AnIndirectDispatchWhoseArgumentsPassTheirBufferDispatchesNothingAndSaysSo)
{
    ASSERT_NE(nullptr, MakeDevice());
    const std::vector<uint8_t> fillBlob = ComputeBlob(kKernel, 8, 1, 1);
    ComputeProgramHandle* fill = D().CreateComputeProgram(fillBlob.data(), fillBlob.size());
    ASSERT_NE(nullptr, fill);
    for (bool indirect : {true, false})
    {
        GetGraphicsCaps().metalHasIndirectArguments = indirect;
        // Nine words, the group counts first: the arguments fit at any offset up to 24, zeros past
        // the first three, so the offsets refused for their alignment alone would dispatch nothing.
        D().CreateComputeBuffer(62, 9, 4, 0);
        D().CreateComputeBuffer(63, 16, 4, 0);
        const uint32_t groups[9] = {1, 1, 1};
        D().SetComputeBufferData(62, groups, sizeof(groups));
        D().BeginFrame();
        const ComputeBufferID target[] = {63};
        D().SetComputeProgram(fill);
        D().UpdateComputeResources(0, nullptr, 1, target);
        // Each row trips a single check. 1 << 20 is a multiple of 4 but far past the 36 bytes,
        // while arguments at 13 and 18 end at 25 and 30, inside the buffer, and fail on alignment
        // alone.
        const struct
        {
            uint32_t offset;
            const char* error;
        } refused[] = {{1u << 20, "indirect arguments outside their buffer"},
                       {13, "indirect arguments at an offset not a multiple of 4"},
                       {18, "indirect arguments at an offset not a multiple of 4"}};
        for (const auto& c : refused)
        {
            ConsoleCapture log;
            // As the misaligned offsets point at zeros, an untouched target would not prove a
            // refusal; the false result and the single error do.
            EXPECT_FALSE(D().DispatchComputeProgramIndirect(fill, 62, c.offset)) << indirect << " " << c.offset;
            EXPECT_EQ(1u, log.Count(c.error)) << indirect << " " << c.offset;
            EXPECT_EQ(1u, log.Count("nothing drawn or dispatched")) << indirect << " " << c.offset;
        }
        std::vector<uint32_t> read(16, 0xFFFFFFFF);
        D().GetComputeBufferData(63, read.data(), read.size() * 4);
        EXPECT_EQ(std::vector<uint32_t>(16, 0), read) << indirect;
        D().DestroyComputeBuffer(62);
        D().DestroyComputeBuffer(63);
        D().PresentFrame();
    }
    GetGraphicsCaps().metalHasIndirectArguments = true;
    D().DestroyComputeProgram(fill);
}

TEST_F(MetalDeviceTest, CountersAreSetAndCopiedIntoAnotherBuffer)
{
    ASSERT_NE(nullptr, MakeDevice());
    D().CreateComputeBuffer(80, 4, 4, 2); // with a counter
    D().CreateComputeBuffer(81, 4, 4, 0);
    D().SetComputeBufferCounterValue(81, 5); // no counter: nothing
    D().SetComputeBufferCounterValue(80, 7);
    D().BeginFrame();
    // The last argument is a byte offset: 4 selects the second word, so the count 7 shows up in
    // read[1].
    D().CopyComputeBufferCount(80, 81, 4);
    {
        ConsoleCapture log;
        // Offset 16 is the end of the 16-byte destination, so a 4-byte count would finish at 20.
        // The words already there must stay as they are.
        D().CopyComputeBufferCount(80, 81, 16);
        EXPECT_EQ(1u, log.Count("copied past its destination"));
    }
    std::vector<uint32_t> read(4, 0xFFFFFFFF);
    D().GetComputeBufferData(81, read.data(), 16);
    EXPECT_EQ((std::vector<uint32_t>{0, 7, 0, 0}), read);
    D().DestroyComputeBuffer(80);
    D().DestroyComputeBuffer(81);
}

TEST_F(MetalDeviceTest, KernelsReadTheirConstantsAndTexturesAndWriteTextures)
{
    ASSERT_NE(nullptr, MakeDevice());
    // In Params, scale takes bytes 0 to 15 and base 16 to 19, so the 20 bytes bound below cover
    // both fields.
    const std::string source = "struct Params\n{\n    float4 scale;\n    uint base;\n};\n"
                               "kernel void computeMain(texture2d<float, access::read> src [[texture(0)]],\n"
                               "    texture2d<float, access::write> dst [[texture(1)]],\n"
                               "    constant Params& p [[buffer(2)]], device uint* out [[buffer(0)]],\n"
                               "    uint2 id [[thread_position_in_grid]])\n{\n"
                               "    dst.write(src.read(id) * p.scale, id);\n"
                               "    out[id.y * src.get_width() + id.x] = p.base + id.x;\n}\n";
    const std::vector<uint8_t> blob = ComputeBlob(source, 2, 2, 1);
    ComputeProgramHandle* program = D().CreateComputeProgram(blob.data(), blob.size());
    ASSERT_NE(nullptr, program);
    const uint8_t pixels[] = {200, 100, 50, 255, 0, 0, 0, 0, 2, 254, 60, 128, 255, 255, 255, 255};
    // The destination starts as 7s, a value absent from the expected bytes, so a texel the kernel
    // skipped would show.
    std::vector<uint8_t> blank(sizeof(pixels), 7);
    D().UploadTexture2D(Id(41), kTexDim2D, pixels, sizeof(pixels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    D().UploadTexture2D(Id(42), kTexDim2D, blank.data(), blank.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    D().CreateComputeBuffer(43, 4, 4, 0);

    // Three constant buffers in one data block: only the one at a bind index in 0..30 is bound,
    // its bytes taken from its own offset.
    uint8_t data[64] = {};
    const float scale[4] = {0.5f, 1.0f, 2.0f, 1.0f};
    const uint32_t base = 1000;
    // The two entries that must be skipped point into these junk bytes; binding from a wrong
    // offset would spoil the scale and the base.
    std::memset(data, 0xEE, 32);
    std::memcpy(data + 32, scale, 16);
    std::memcpy(data + 48, &base, 4);
    const ComputeBufferID constantBuffers[] = {0, 0, 0};
    const uint32_t sizes[] = {8, 20, 8};
    const uint32_t offsets[] = {0, 32, 8};
    const int bindIndices[] = {-1, 2, 31};

    D().BeginFrame();
    D().SetComputeProgram(program);
    // The second texture must arrive at texture index 1, where the kernel declares dst, although
    // its index field is 0x70001: the higher bits do not take part in the index.
    const GfxTextureBinding textures[] = {{Id(41).m_ID, 0, -1}, {Id(42).m_ID, 0x70001, -1}};
    const ComputeBufferID buffers[] = {43};
    D().UpdateComputeResources(2, textures, 1, buffers);
    // The growth of the constant storage shows how many entries were copied; taking a skipped one
    // as well would push it past 64.
    const int32_t before = D().GetConstants().GetUsedEnd();
    D().UpdateComputeConstantBuffers(3, constantBuffers, 7, data, sizes, offsets, bindIndices);
    EXPECT_EQ(64, D().GetConstants().GetUsedEnd() - before) << "one 20-byte buffer in a 64-byte block";
    D().DispatchComputeProgram(program, 1, 1, 1);
    uint32_t read[4] = {};
    {
        // Errors in a kernel surface when its work runs, which this read forces, so the capture
        // surrounds the read and not the dispatch.
        ConsoleCapture log;
        D().GetComputeBufferData(43, read, sizeof(read));
        EXPECT_EQ("", log.Text());
    }
    const uint32_t expectedOut[] = {1000, 1001, 1000, 1001};
    EXPECT_EQ(0, std::memcmp(expectedOut, read, sizeof(read)));
    // The last texel shows both rounding and clamping: red 255 x 0.5 = 127.5 becomes 128, and blue
    // 255 x 2 = 510 stops at 255.
    const std::vector<uint8_t> written = D().GetTexture(Id(42))->ReadLevel(0, 0);
    // Red halved, blue doubled (and clamped), alpha kept: each rounded to the nearest byte.
    const uint8_t expected[] = {100, 100, 100, 255, 0, 0, 0, 0, 1, 254, 120, 128, 128, 255, 255, 255};
    ASSERT_EQ(sizeof(expected), written.size());
    for (size_t i = 0; i < sizeof(expected); ++i)
        EXPECT_EQ(int(expected[i]), int(written[i])) << "byte " << i;
    D().DestroyComputeBuffer(43);
    D().DestroyComputeProgram(program);
}

TEST_F(MetalDeviceTest, KernelsSampleThroughTheirTexturesSamplerStates)
{
    // A 2x1 texture, red 0 then 200, sampled at its middle: the texture's own filter decides
    // (bilinear: 100, point: 200), bound at the binding's sampler index; without one, one error.
    ASSERT_NE(nullptr, MakeDevice());
    // Texel centres lie at 0.25 and 0.75, so 0.5 is halfway: bilinear filtering averages 0 and
    // 200, and point sampling picks texel floor(0.5 x 2) = 1. Adding 0.5 before the conversion to
    // uint rounds to the nearest value.
    const std::string source = "kernel void computeMain(texture2d<float> t [[texture(0)]], sampler s [[sampler(3)]],\n"
                               "    device uint* out [[buffer(0)]], uint2 id [[thread_position_in_grid]])\n{\n"
                               "    out[0] = uint(t.sample(s, float2(0.5, 0.5)).x * 255.0 + 0.5);\n}\n";
    const std::vector<uint8_t> blob = ComputeBlob(source, 1, 1, 1);
    ComputeProgramHandle* program = D().CreateComputeProgram(blob.data(), blob.size());
    ASSERT_NE(nullptr, program);
    const uint8_t pixels[] = {0, 0, 0, 255, 200, 0, 0, 255};
    D().UploadTexture2D(Id(51), kTexDim2D, pixels, sizeof(pixels), 2, 1, kTexFormatRGBA32, 1, 0, 0, 0);
    D().CreateComputeBuffer(52, 1, 4, 0);
    // In the last row the binding carries sampler index -1, so the kernel's write does not happen
    // and the zero stored beforehand is read back.
    const struct
    {
        int filter, samplerIndex;
        uint32_t expected;
        const char* error;
    } rows[] = {{1, 3, 100, nullptr}, {0, 3, 200, nullptr}, {1, -1, 0, "parameter 's' has no sampler bound"}};
    for (const auto& row : rows)
    {
        GfxTextureParams params;
        params.filter = row.filter;
        params.wrap = 1;
        D().SetTextureParams(Id(51), kTexDim2D, params);
        // Reset for each row, or the 200 of the second would still be there when the third expects
        // 0.
        const uint32_t zero = 0;
        D().SetComputeBufferData(52, &zero, 4);
        D().BeginFrame();
        D().SetComputeProgram(program);
        const GfxTextureBinding textures[] = {{Id(51).m_ID, 0, row.samplerIndex}};
        const ComputeBufferID buffers[] = {52};
        D().UpdateComputeResources(1, textures, 1, buffers);
        D().DispatchComputeProgram(program, 1, 1, 1);
        uint32_t read = 0xFFFFFFFF;
        ConsoleCapture log;
        D().GetComputeBufferData(52, &read, 4);
        EXPECT_EQ(row.expected, read) << "filter " << row.filter << ", sampler " << row.samplerIndex;
        if (row.error != nullptr)
            EXPECT_TRUE(log.Contains(row.error)) << log.Text();
        else
            EXPECT_EQ("", log.Text());
        D().PresentFrame();
    }
    D().DestroyComputeBuffer(52);
    D().DestroyComputeProgram(program);
}
