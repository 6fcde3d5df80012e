// Compute on the OpenGL ES 3.1 device the shell's API 5 gives (llvmpipe runs it): the barriers a
// sequence of dispatches and draws issues, counters moving through the shared counter buffer,
// uniforms, and the refusals of bad requests.
#include "EngineDeviceFixture.h"
#include "GLESReadback.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// GL entry points are plain function pointers and cannot carry state, so the hooks record into
// globals. A test clears this list right before the step it measures.
std::vector<uint32_t> g_Barriers;
// Kept so that the hook can still issue the barrier; without it the GPU work in these tests would
// lose its ordering.
decltype(GLFunctionTable::glMemoryBarrier) g_RealMemoryBarrier = nullptr;
void RecordingMemoryBarrier(GLbitfield bits)
{
    g_Barriers.push_back(bits);
    g_RealMemoryBarrier(bits);
}
// Counts how often a matrix uniform really reaches GL, which tells a refused call from one that
// was cut to size.
int g_MatrixSets = 0;
decltype(GLFunctionTable::glProgramUniformMatrix4fv) g_RealMatrix4 = nullptr;
void CountingMatrix4(GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    ++g_MatrixSets;
    g_RealMatrix4(program, location, count, transpose, value);
}

// Writes values[0] = 100 + the counter it takes, through the buffer's "_counter" atomic at slot 2.
const char kCountingKernel[] = "#version 310 es\n"
                               "layout(local_size_x = 1) in;\n"
                               "layout(std430, binding = 0) buffer Data { uint values[]; };\n"
                               "layout(binding = 0, offset = 8) uniform atomic_uint Data_counter;\n"
                               "void main() { values[0] = 100u + atomicCounterIncrement(Data_counter); }\n";
// Indirect draw arguments (3 vertices, 1 instance) and a matrix uniform.
const char kArgumentsKernel[] = "#version 310 es\n"
                                "layout(local_size_x = 1) in;\n"
                                "layout(std430, binding = 0) buffer Args { uint args[]; };\n"
                                "uniform mat4 M;\n"
                                "void main() { args[0] = 3u + uint(M[0][0]); args[1] = 1u; args[2] = 0u; "
                                "args[3] = 0u; }\n";
// Stores orange in each texel, 255, 128, 64, 255 in 8 bits. One group covers 8x8 texels, so a
// 16x16 image takes 2x2 groups and a 64x64 image takes 8x8.
const char kImageKernel[] = "#version 310 es\n"
                            "layout(local_size_x = 8, local_size_y = 8) in;\n"
                            "layout(rgba8, binding = 0) writeonly uniform highp image2D Result;\n"
                            "void main() { imageStore(Result, ivec2(gl_GlobalInvocationID.xy), "
                            "vec4(1.0, 0.5, 0.25, 1.0)); }\n";
// A counter at an offset past the shared counter buffer.
const char kFarCounterKernel[] = "#version 310 es\n"
                                 "layout(local_size_x = 1) in;\n"
                                 "layout(std430, binding = 0) buffer Far { uint values[]; };\n"
                                 "layout(binding = 0, offset = 1024) uniform atomic_uint Far_counter;\n"
                                 "void main() { values[0] = atomicCounterIncrement(Far_counter); }\n";

// Gives each test a compute-capable device with the barrier hook installed, and owns the kernels
// and buffers made through Kernel and Buffer.
class GLESComputeTest : public EngineGLESDeviceTest
{
  protected:
    int ShellApi() const override { return 5; }
    void SetUp() override
    {
        EngineGLESDeviceTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked here before the device is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(D().GetApi().GetLevel(), kGLContextLevelES31AEP);
        ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders) << "the driver offers no compute at ES 3.1";
        // The real entry point has to be saved before the hook replaces it, since the hook calls
        // it.
        g_RealMemoryBarrier = D().GetApi().gl.glMemoryBarrier;
        D().GetApi().gl.glMemoryBarrier = &RecordingMemoryBarrier;
        // The list is global and may still hold barriers from the previous test.
        g_Barriers.clear();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when there may be no device.
        if (m_Device != nullptr)
        {
            for (ComputeProgramHandle*& program : m_Kernels)
                D().DestroyComputeProgram(program);
            for (ComputeBufferID id : m_ComputeBuffers)
                D().DestroyComputeBuffer(id);
            // Stays null if no SetUp has reached the hook yet; null must not be written into the
            // function table.
            if (g_RealMemoryBarrier != nullptr)
                D().GetApi().gl.glMemoryBarrier = g_RealMemoryBarrier;
        }
        // The base goes last because destroying the kernels and buffers above needs the device.
        EngineGLESDeviceTest::TearDown();
    }
    GfxDeviceGLES& D() { return *m_Device; }
    // Returns null when the kernel does not build, and then there is nothing to clean up. The
    // length leaves out the terminating zero.
    ComputeProgramHandle* Kernel(const char* source)
    {
        ComputeProgramHandle* program =
            D().CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), std::strlen(source));
        if (program != nullptr)
            m_Kernels.push_back(program);
        return program;
    }
    // Elements are 4 bytes, so Buffer(4, flags) holds 16 bytes.
    ComputeBufferID Buffer(size_t count, uint32_t flags)
    {
        const ComputeBufferID id = D().AllocateComputeBufferID();
        D().CreateComputeBuffer(id, count, 4, flags);
        m_ComputeBuffers.push_back(id);
        return id;
    }
    // The program is set before its resources are updated. The group count applies to x and y
    // while z stays 1, so the default runs one group and groups = 0 runs none; the result is the
    // device's own answer.
    bool Dispatch(ComputeProgramHandle* kernel, ComputeBufferID buffer, int groups = 1)
    {
        D().SetComputeProgram(kernel);
        D().UpdateComputeResources(0, nullptr, 1, &buffer);
        return D().DispatchComputeProgram(kernel, groups, groups, 1);
    }
    // A read-back can issue a barrier of its own, so tests that check g_Barriers clear the list
    // before calling this or compare before reading.
    uint32_t ReadWord(ComputeBufferID buffer)
    {
        uint32_t word = 0;
        D().GetComputeBufferData(buffer, &word, 4);
        return word;
    }
    std::vector<ComputeProgramHandle*> m_Kernels;
    std::vector<ComputeBufferID> m_ComputeBuffers;
};
} // namespace

TEST_F(GLESComputeTest, ATextureWrittenByADispatchGetsOneFetchBarrierBeforeItsFirstDraw)
{
    ComputeProgramHandle* kernel = Kernel(kImageKernel);
    ASSERT_NE(kernel, nullptr);
    const TextureID texture = D().AllocateTextureID();
    m_Textures.push_back(texture);
    std::vector<uint8_t> texels(16 * 16 * 4, 0);
    D().UploadTexture2D(texture, kTexDim2D, texels.data(), texels.size(), 16, 16, kTexFormatRGBA32, 1, 0, 0, 0);
    // Differs from the sampled binding below only in the top bit of the second field, which makes
    // it a binding for image writes.
    const GfxTextureBinding image{texture.m_ID, static_cast<int32_t>(0x80000000u), 4};
    D().SetComputeProgram(kernel);
    D().UpdateComputeResources(1, &image, 0, nullptr);
    D().DispatchComputeProgram(kernel, 2, 2, 1);
    EXPECT_TRUE(g_Barriers.empty()) << "nothing was written before the dispatch";
    const GfxTextureBinding sampled{texture.m_ID, 0, 4};
    // The first draw has to make the dispatch's writes visible to texture fetches. That settles
    // the pending write, so the second draw must issue nothing.
    for (const char* draw : {"first", "second"})
    {
        g_Barriers.clear();
        D().SetTextures(kShaderFragment, 1, &sampled);
        D().DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        // The full list is compared, so a repeated barrier or one with extra bits fails as well.
        const std::vector<uint32_t> expected = std::string(draw) == "first"
                                                   ? std::vector<uint32_t>{GL_TEXTURE_FETCH_BARRIER_BIT}
                                                   : std::vector<uint32_t>{};
        EXPECT_EQ(g_Barriers, expected) << draw << " draw";
    }
}

TEST_F(GLESComputeTest, GLsOwnUploadsCopiesMipsAndFramebufferReadsOfADispatchedTextureGetTheirBarrierOnce)
{
    ComputeProgramHandle* kernel = Kernel(kImageKernel);
    ASSERT_NE(kernel, nullptr);
    const std::vector<uint8_t> texels(16 * 16 * 4, 7);
    // The other end of the copies: a plain texture no dispatch writes.
    const TextureID plain = D().AllocateTextureID();
    m_Textures.push_back(plain);
    D().UploadTexture2D(plain, kTexDim2D, texels.data(), texels.size(), 16, 16, kTexFormatRGBA32, 1, 0, 0, 0);
    enum Access
    {
        kUpload,
        kReadback,
        kCopyInto,
        kCopyOutOf,
        kCopyElementOutOf,
        kCopyRegionInto,
        kMips,
        kMipsAfterRendering,
    };
    // Each row pairs a way of touching the texture with the one barrier it needs. Only the
    // read-back goes through a framebuffer; the others count as texture updates.
    const struct
    {
        const char* name;
        Access access;
        uint32_t barrier;
    } kAccesses[] = {
        {"upload", kUpload, GL_TEXTURE_UPDATE_BARRIER_BIT},
        {"readback", kReadback, GL_FRAMEBUFFER_BARRIER_BIT},
        {"copy into", kCopyInto, GL_TEXTURE_UPDATE_BARRIER_BIT},
        {"copy out of", kCopyOutOf, GL_TEXTURE_UPDATE_BARRIER_BIT},
        {"element copy out of", kCopyElementOutOf, GL_TEXTURE_UPDATE_BARRIER_BIT},
        {"region copy into", kCopyRegionInto, GL_TEXTURE_UPDATE_BARRIER_BIT},
        {"mip generation", kMips, GL_TEXTURE_UPDATE_BARRIER_BIT},
        {"mips queued by rendering into it", kMipsAfterRendering, GL_TEXTURE_UPDATE_BARRIER_BIT},
    };
    // Each access gets a texture of its own, so a write left pending by one row cannot show up in
    // the next.
    for (const auto& access : kAccesses)
    {
        const bool copies = access.access == kCopyInto || access.access == kCopyOutOf ||
                            access.access == kCopyElementOutOf || access.access == kCopyRegionInto;
        // Without image copies on the driver the four copy rows are passed over and the remaining
        // rows still run.
        if (copies && !GetGraphicsCaps().glesHasCopyImage)
            continue;
        const TextureID texture = D().AllocateTextureID();
        // Only the two mip rows need a mip chain; the others use a single level.
        const uint32_t mipFlags = access.access == kMips || access.access == kMipsAfterRendering
                                      ? static_cast<uint32_t>(kSurfaceFlagMipChain | kSurfaceFlagHasMips)
                                      : 0u;
        RenderSurfaceHandle surface =
            D().CreateRenderColorSurface(texture, 16, 16, 1, 1, kTexDim2D, 0, mipFlags | kSurfaceFlagRandomWrite);
        m_Surfaces.push_back(surface);
        RenderTargetSetup setup;
        std::memset(&setup, 0, sizeof(setup));
        setup.color[0] = surface;
        setup.colorCount = 1;
        setup.depth = D().GetBackBufferDepthSurface();
        setup.cubemapFace = -1;
        // Declared outside the lambda so that the pixel of the last read-back can be checked after
        // the rounds.
        uint8_t rgba[4] = {};
        // The same access runs three times: before the dispatch, where no barrier is due, then
        // right after it, where exactly one is due, and once more, where none is left.
        const auto use = [&]
        {
            switch (access.access)
            {
            case kUpload:
                D().UploadTextureSubData2D(texture, texels.data(), texels.size(), 0, 0, 0, 16, 16, kTexFormatRGBA32);
                break;
            case kReadback:
                D().SetRenderTargets(setup);
                EXPECT_TRUE(D().ReadbackScreenPixels(0, 0, 1, 1, rgba));
                break;
            case kCopyInto:
                D().CopyTexture(plain, texture);
                break;
            case kCopyOutOf:
                D().CopyTexture(texture, plain);
                break;
            case kCopyElementOutOf:
                D().CopyTextureElement(texture, 0, 0, 0, plain, 0, 0, 0);
                break;
            case kCopyRegionInto:
                D().CopyTextureRegion(plain, 0, 0, 0, 0, 4, 4, texture, 0, 0, 2, 2);
                break;
            case kMips:
                D().GenerateRenderSurfaceMips(surface);
                break;
            case kMipsAfterRendering:
            {
                // Binding the surface queues its mips; they are made when the next target is bound.
                D().SetRenderTargets(setup);
                D().DrawNullGeometry(kPrimitiveTriangles, 3, 1);
                RenderTargetSetup back = setup;
                back.color[0] = D().GetBackBufferColorSurface();
                D().SetRenderTargets(back);
                D().DrawNullGeometry(kPrimitiveTriangles, 3, 1);
                break;
            }
            }
        };
        // The list also holds whatever the previous row recorded, so it is emptied before this
        // control run.
        g_Barriers.clear();
        use();
        EXPECT_TRUE(g_Barriers.empty()) << access.name << " of a texture no dispatch wrote";
        const GfxTextureBinding image{texture.m_ID, static_cast<int32_t>(0x80000000u), 4};
        D().SetComputeProgram(kernel);
        D().UpdateComputeResources(1, &image, 0, nullptr);
        D().DispatchComputeProgram(kernel, 2, 2, 1);
        for (const char* round : {"first", "second"})
        {
            g_Barriers.clear();
            use();
            const std::vector<uint32_t> expected =
                std::string(round) == "first" ? std::vector<uint32_t>{access.barrier} : std::vector<uint32_t>{};
            EXPECT_EQ(g_Barriers, expected) << round << " " << access.name << " after the dispatch";
        }
        if (access.access == kReadback)
        {
            EXPECT_EQ(rgba[0], 255) << "the dispatch's orange is read back";
        }
        // Binds the back buffer again so that this row's surface does not stay the render target
        // while the next row works.
        setup.color[0] = D().GetBackBufferColorSurface();
        D().SetRenderTargets(setup);
    }
}

TEST_F(GLESComputeTest, ArgumentsWrittenByADispatchGetTheCommandBarrierOnlyBeforeTheIndirectDraw)
{
    ComputeProgramHandle* kernel = Kernel(kArgumentsKernel);
    ASSERT_NE(kernel, nullptr);
    // Four words are exactly one set of indirect draw arguments: vertex count, instance count,
    // first vertex and a zero.
    const ComputeBufferID arguments = Buffer(4, 1u << 8);
    // M is never set here, and GL starts uniforms at zero, so the kernel writes a vertex count of
    // 3 + 0 = 3.
    Dispatch(kernel, arguments);
    // Cleared after the dispatch, so that only barriers caused by the two draws are seen.
    g_Barriers.clear();
    D().DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_TRUE(g_Barriers.empty()) << "an ordinary draw reads no arguments";
    D().DrawNullGeometryIndirect(kPrimitiveTriangles, arguments, 0);
    EXPECT_EQ(g_Barriers, std::vector<uint32_t>{GL_COMMAND_BARRIER_BIT});
}

TEST_F(GLESComputeTest, ACpuUploadStaysPendingThroughADispatchAndAReadBackIssuesItsBarrierAtOnce)
{
    ComputeProgramHandle* kernel = Kernel(kArgumentsKernel);
    ASSERT_NE(kernel, nullptr);
    const ComputeBufferID buffer = Buffer(4, 0);
    const uint32_t words[4] = {9, 9, 9, 9};
    D().SetComputeBufferData(buffer, words, sizeof words);
    // The upload itself issues nothing; it only sets a bit in the pending mask.
    EXPECT_NE(D().GetMemoryBarriers().pending & GL_BUFFER_UPDATE_BARRIER_BIT, 0u);
    Dispatch(kernel, buffer);
    // The dispatch may issue other barriers, or none at all. The check is only that none of them
    // carries the update bit.
    for (uint32_t bits : g_Barriers)
        EXPECT_EQ(bits & GL_BUFFER_UPDATE_BARRIER_BIT, 0u) << "the update bit is outside the dispatch mask";
    EXPECT_NE(D().GetMemoryBarriers().pending & GL_BUFFER_UPDATE_BARRIER_BIT, 0u) << "it stays pending";

    g_Barriers.clear();
    // The unset matrix is zero, so the kernel writes 3; reading 9 would mean that the upload was
    // seen instead of the dispatch.
    EXPECT_EQ(ReadWord(buffer), 3u) << "the dispatch's write is read back";
    EXPECT_EQ(g_Barriers, std::vector<uint32_t>{GL_BUFFER_UPDATE_BARRIER_BIT});
    // Once the barrier is issued its bit has to leave the pending mask, or the next read would
    // issue it again.
    EXPECT_EQ(D().GetMemoryBarriers().pending & GL_BUFFER_UPDATE_BARRIER_BIT, 0u);
}

TEST_F(GLESComputeTest, ABufferTakingACounterSlotSendsTheOwnersCounterHomeFirst)
{
    ComputeProgramHandle* kernel = Kernel(kCountingKernel);
    ASSERT_NE(kernel, nullptr);
    // Both buffers use the same kernel and therefore the same counter offset, 8, in the shared
    // counter buffer. Only one of them can occupy it at a time.
    const ComputeBufferID a = Buffer(4, 1u << 1);
    const ComputeBufferID c = Buffer(4, 1u << 1);
    const ComputeBufferID counts = Buffer(2, 0);
    D().SetComputeBufferCounterValue(a, 7);
    Dispatch(kernel, a);
    // The atomic increment returns the value before it adds, so a counter of 7 gives 100 + 7 = 107
    // and is left at 8.
    EXPECT_EQ(ReadWord(a), 107u) << "A's counter reached the shared slot";
    Dispatch(kernel, c);
    Dispatch(kernel, c);
    // The two dispatches take 0 and 1, and the second overwrites the word with 101. Had A's
    // counter stayed in the slot, the results would have gone on from 8.
    EXPECT_EQ(ReadWord(c), 101u) << "C started from its own counter, 0";
    // A's counter went home (8) before C took the slot; C's is in the slot (2).
    D().CopyComputeBufferCount(a, counts, 0);
    // The last argument is a byte offset, so C's count lands in the second word.
    D().CopyComputeBufferCount(c, counts, 4);
    uint32_t words[2] = {};
    D().GetComputeBufferData(counts, words, sizeof words);
    EXPECT_EQ(words[0], 8u);
    EXPECT_EQ(words[1], 2u);
    Dispatch(kernel, a);
    // A resumes from the 8 that was saved for it, which gives 108.
    EXPECT_EQ(ReadWord(a), 108u) << "A takes the slot back with its counter";
}

TEST_F(GLESComputeTest, UniformsTakeWhatTheyHoldAndRefuseTooLittle)
{
    ComputeProgramHandle* kernel = Kernel(kArgumentsKernel);
    ASSERT_NE(kernel, nullptr);
    const GpuProgramParameters* params = GfxDeviceGLES::GetComputeProgramParameters(kernel);
    ASSERT_NE(params, nullptr);
    // Location 0 is valid, so -1 marks a matrix that was not found.
    int matrix = -1;
    for (size_t i = 0; i < params->defaultGroup.values.size(); ++i)
        if (params->defaultGroup.values[i].nameID == FastPropertyName("M").index)
            matrix = params->defaultGroup.values[i].index; // its location
    ASSERT_GE(matrix, 0);
    g_RealMatrix4 = D().GetApi().gl.glProgramUniformMatrix4fv;
    // Hooked only now, so sets made while the kernel was created are not counted. No ASSERT may
    // stand between here and the restore, or the hook would stay in place.
    D().GetApi().gl.glProgramUniformMatrix4fv = &CountingMatrix4;
    // A mat4 takes 16 floats. Too many are cut to 16 with a message and still set, while too few
    // are refused and GL is not called.
    const struct
    {
        int elements;
        int sets;
        const char* message;
    } cases[] = {
        {16, 1, nullptr},
        {20, 1,
         "Trying to set uniform with 20 elements whereas only 16 were expected. The excess data is being "
         "discarded."},
        {12, 0, "Trying to set uniform with 12 elements whereas 16 were expected. Could not set uniform."},
    };
    // Sized for the largest case, so the call with 20 elements reads inside the vector.
    std::vector<float> data(20, 0.0f);
    data[0] = 2.0f;
    for (const auto& c : cases)
    {
        g_MatrixSets = 0;
        ConsoleCapture console;
        // The size is in bytes: 16 elements are passed as 64.
        D().SetComputeUniform(kernel, matrix, static_cast<size_t>(c.elements) * 4, data.data());
        EXPECT_EQ(g_MatrixSets, c.sets) << c.elements;
        if (c.message != nullptr)
            EXPECT_NE(console.Text().find(c.message), std::string::npos) << console.Text();
        else
            EXPECT_EQ(console.Text(), "");
    }
    // Put back before the dispatch so that the rest of the test runs on the real entry point.
    D().GetApi().gl.glProgramUniformMatrix4fv = g_RealMatrix4;
    const ComputeBufferID buffer = Buffer(4, 0);
    Dispatch(kernel, buffer);
    // data[0] is M[0][0], so the kernel writes 3 + 2 = 5. The refused call with 12 elements came
    // last and must not have disturbed the value.
    EXPECT_EQ(ReadWord(buffer), 5u) << "the matrix set reached the kernel";
}

TEST_F(GLESComputeTest, BadRequestsAreRefusedWithOneMessageEach)
{
    const ComputeBufferID buffer = Buffer(2, 0);
    const uint32_t words[2] = {5, 6};
    D().SetComputeBufferData(buffer, words, sizeof words);
    {
        ConsoleCapture console;
        // Filled with ones so that the zeros expected past the end must have been written by the
        // call.
        uint32_t read[4] = {1, 1, 1, 1};
        D().GetComputeBufferData(buffer, read, sizeof read);
        EXPECT_EQ(read[0], 5u);
        EXPECT_EQ(read[1], 6u);
        EXPECT_EQ(read[2], 0u) << "past the buffer reads as zeros";
        EXPECT_EQ(read[3], 0u);
        EXPECT_NE(console.Text().find("reading 16 bytes from a buffer of 8 bytes"), std::string::npos)
            << console.Text();
    }
    // These are the nearest values outside the range 0 to 7, tried on both the buffer and the
    // texture call.
    for (int index : {-1, 8})
    {
        ConsoleCapture console;
        D().SetRandomWriteTargetBuffer(index, buffer);
        D().SetRandomWriteTargetTexture(index, TextureID{1});
        EXPECT_FALSE(D().HasRandomWriteTargets()) << index;
        EXPECT_NE(console.Text().find("Random write target index out of bounds"), std::string::npos) << index;
    }
    {
        ConsoleCapture console;
        // The kernel calls a function that is not declared, so it cannot compile.
        const char broken[] = "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { nothing(); }\n";
        EXPECT_EQ(D().CreateComputeProgram(reinterpret_cast<const uint8_t*>(broken), sizeof broken), nullptr);
        EXPECT_NE(console.Text(), "") << "the compile log is shown";
    }
    ComputeProgramHandle* far = nullptr;
    {
        ConsoleCapture quiet; // a driver may refuse the offset itself
        far = Kernel(kFarCounterKernel);
    }
    // If the driver rejects the kernel there is no program to dispatch, and the checks below are
    // left out.
    if (far != nullptr)
    {
        const ComputeBufferID counted = Buffer(1, 1u << 2);
        // None of the kernels used here is expected to write 77: a dispatch that ran would leave 0
        // or 100, so an unchanged 77 means that nothing executed.
        const uint32_t untouched = 77;
        D().SetComputeBufferData(counted, &untouched, 4);
        {
            ConsoleCapture console;
            EXPECT_FALSE(Dispatch(far, counted)) << "the dropped dispatch answers failure";
            const std::string text = console.Text();
            const std::string refusal = "counter offset 1024 is refused";
            EXPECT_NE(text.find(refusal), std::string::npos) << text;
            // The first and last occurrence coincide only when the text appears exactly once.
            EXPECT_EQ(text.find(refusal), text.rfind(refusal)) << "one message: " << text;
        }
        EXPECT_EQ(ReadWord(counted), 77u) << "the dispatch with an unbound counter did not run";
        // The refusal belongs to that dispatch alone: the next program's runs.
        ComputeProgramHandle* counting = Kernel(kCountingKernel);
        ASSERT_NE(counting, nullptr);
        EXPECT_TRUE(Dispatch(counting, counted));
        // The refused dispatch left the buffer's counter at 0, so the counting kernel writes 100 +
        // 0.
        EXPECT_EQ(ReadWord(counted), 100u);
        // A refused binding whose dispatch never ran (no groups) does not drop the program's next
        // dispatch once its resources bind.
        const ComputeBufferID plain = Buffer(1, 0);
        D().SetComputeBufferData(plain, &untouched, 4);
        {
            ConsoleCapture quiet;
            EXPECT_FALSE(Dispatch(far, counted, 0)) << "no groups: nothing dispatched";
        }
        // This buffer is created without a counter, so no counter offset has to be refused for it.
        EXPECT_TRUE(Dispatch(far, plain));
        EXPECT_NE(ReadWord(plain), 77u) << "the dispatch with every resource bound ran";
    }
}

TEST_F(GLESComputeTest, ARandomWriteSurfaceHasImmutableStorageAndADispatchWritesItAsAnImage)
{
    ComputeProgramHandle* kernel = Kernel(kImageKernel);
    ASSERT_NE(kernel, nullptr);
    // sRGB: no image format is sRGB, so the surface keeps linear storage and takes the image as written.
    for (uint32_t flags : {0u, static_cast<uint32_t>(kSurfaceFlagMipChain | kSurfaceFlagHasMips),
                           static_cast<uint32_t>(kSurfaceFlagSRGB)})
    {
        const TextureID texture = D().AllocateTextureID();
        RenderSurfaceHandle surface =
            D().CreateRenderColorSurface(texture, 64, 64, 1, 1, kTexDim2D, 0, flags | kSurfaceFlagRandomWrite);
        m_Surfaces.push_back(surface);
        const uint32_t name = GetSurfaceTextureNameGLES(surface);
        ASSERT_NE(name, 0u) << flags;
        // The binding is changed with raw GL calls behind the wrapper's back, so the old one is
        // read first and put back afterwards.
        GLint immutable = 0, bound = 0;
        ::glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound); // restored: the wrapper caches bindings
        ::glBindTexture(GL_TEXTURE_2D, name);
        ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        ::glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        EXPECT_EQ(immutable, GL_TRUE) << "an image binding needs immutable storage; flags " << flags;

        const GfxTextureBinding image{texture.m_ID, static_cast<int32_t>(0x80000000u), kTexDim2D};
        D().SetComputeProgram(kernel);
        D().UpdateComputeResources(1, &image, 0, nullptr);
        // 8 groups of 8 texels cover 64 in each direction, which is the whole surface.
        D().DispatchComputeProgram(kernel, 8, 8, 1);
        // The texels are read by GL name and not through the device's own read-back, so the
        // framebuffer barrier is issued here by hand.
        D().GetApi().gl.glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);
        const std::vector<uint8_t> texels = ReadGLTextureTexels(D().GetApi(), name, 64, 64);
        // 0.5 and 0.25 scale to 127.5 and 63.75, hence 128 and 64, and the comparison allows one
        // step for rounding. An sRGB encoding on write would turn 0.5 into about 188 and fail.
        const uint8_t expected[4] = {255, 128, 64, 255};
        int wrong = 0;
        // Counts wrong channels, not wrong texels; i % 4 picks the channel of the RGBA byte.
        for (size_t i = 0; i < texels.size(); ++i)
            wrong += std::abs(texels[i] - expected[i % 4]) > 1;
        EXPECT_EQ(wrong, 0) << "every texel of the 64x64 surface is written; flags " << flags;
    }
}
