// The OpenGL ES lower layer on the machine's driver (Mesa's software renderer). Figures: release
// preset, `tarvo_gfxdevice_gles_bench`; pairs in Benchmarks/peers.txt.
#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TextureRegistryGLES.h"
#include "Runtime/GfxDevice/GLES/TextureUploadsGLES.h"
#include "Runtime/Images/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/GLES/TexelCopyProgram.h"

#include <benchmark/benchmark.h>
#include <cstdarg>
#include <vector>

namespace
{
// Measures a GL wrapper against the bare driver: repeated state calls with its caching on and off,
// a mipmapped upload through the wrapper and through raw calls, and the driver's decoding of
// compressed blocks. Each benchmark builds its own LiveGL and skips with an error unless that
// reports ready. The raw paths take the function table out of the wrapper and call the driver
// directly, so the wrapper cannot see what they change; they end with ResetState to bring the two
// back into step.
int SilentConsole(int, const char*, va_list)
{
    return 0;
}

// One live context and an initialised wrapper for a benchmark.
struct LiveGL
{
    // Any early return leaves ready false, so callers must test it before they touch gl.
    LiveGL()
    {
        // The software driver allocates each texture's storage with the C heap; the program's heap
        // policy (fixed thresholds, BenchmarkHeapPolicy.cpp) keeps that storage in the heap, so the
        // figures measure the upload paths and not fresh pages faulted in and zeroed.
        if (!EAGLContext::IsAvailable())
            return;
        context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
        if (context == nullptr || !EAGLContext::SetCurrentContext(context))
            return;
        // The console is silenced just for Init and ResetState; the earlier hook is put back so
        // that later messages still reach it.
        const ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&SilentConsole);
        int level = kGLContextLevelES3;
        gl.Init(level);
        gl.ResetState();
        SetConsoleHook(previous);
        ready = true;
    }
    // Also runs after a constructor that gave up early, hence the null test. The current-wrapper
    // pointer is cleared before the context goes, so it never outlives this object.
    ~LiveGL()
    {
        GLWrapperGLES::SetCurrent(nullptr);
        if (context != nullptr)
            EAGLContext::Destroy(context);
    }
    EAGLContext* context = nullptr;
    GLWrapperGLES gl;
    bool ready = false;
};

// 10,000 state calls that repeat what is already set: 8 texture units, blend, depth test, cull,
// program, buffer binding.
void RedundantStateCalls(benchmark::State& state, bool caching)
{
    LiveGL live;
    if (!live.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLWrapperGLES& gl = live.gl;
    uint32_t textures[8];
    for (uint32_t& t : textures)
        t = gl.CreateTexture(GL_TEXTURE_2D, 3, 1, 4, 4, 1);
    const uint32_t buffer = gl.CreateBuffer(kGLArrayBufferIndex, 64, nullptr, GL_STATIC_DRAW);
    // Switched after the textures and the buffer exist, so creating them runs under the same
    // setting in both variants.
    gl.SetCaching(caching);
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            // Walks units 0 to 7 in turn: i = 9 gives unit 1. The first eight rounds may really
            // bind something; after them every unit holds the texture asked for.
            const int unit = i & 7;
            gl.BindTextureOnUnit(unit, textures[0], GL_TEXTURE_2D);
            gl.Enable(kGLBlend);
            gl.Enable(kGLDepthTest);
            gl.SetCullMode(2);
            gl.UseProgram(0, false);
            gl.BindBuffer(buffer, kGLArrayBufferIndex);
            gl.Disable(kGLStencilTest);
            gl.Disable(kGLScissorTest);
            gl.BindElementBuffer(0);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    gl.SetCaching(true);
    for (uint32_t& t : textures)
        gl.DeleteTexture(t);
    uint32_t name = buffer;
    gl.DeleteBuffer(name);
}

void BM_GLESRedundantStateCached(benchmark::State& state)
{
    RedundantStateCalls(state, true);
}
BENCHMARK(BM_GLESRedundantStateCached)->Unit(benchmark::kMicrosecond);

void BM_GLESRedundantStateUncached(benchmark::State& state)
{
    RedundantStateCalls(state, false);
}
BENCHMARK(BM_GLESRedundantStateUncached)->Unit(benchmark::kMicrosecond);

// Fills a whole mip chain with a repeatable pattern. The product is cut to its low byte: i = 9
// gives 279, stored as 23. As 31 is odd, all 256 byte values occur before the pattern repeats.
std::vector<uint8_t> MipChainPixels(int size, int mips)
{
    std::vector<uint8_t> data(GetMipChainSize(size, size, kTexFormatRGBA32, mips));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31);
    return data;
}

// A 1024 x 1024 RGBA32 texture with its 11 mips through the upload path.
void BM_GLESUploadTextureLevels(benchmark::State& state)
{
    LiveGL live;
    if (!live.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const int mips = GetMipChainLength(1024, 1024, 1);
    const std::vector<uint8_t> data = MipChainPixels(1024, mips);
    for (auto _ : state)
    {
        // A new record each time, so every iteration starts without a texture and pays for
        // creating one, like the raw benchmark below.
        TextureRecordGLES record;
        TextureUploadDesc desc;
        desc.id = TextureID{1};
        desc.format = kTexFormatRGBA32;
        desc.data = data.data();
        desc.dataSize = data.size();
        desc.width = desc.height = 1024;
        desc.mipCount = mips;
        benchmark::DoNotOptimize(UploadTextureLevels(live.gl, record, desc));
        live.gl.Submit(1);
        live.gl.DeleteTexture(record.name);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_GLESUploadTextureLevels)->Unit(benchmark::kMillisecond);

// The same texture with raw GL calls: storage, then one sub-image per level.
void BM_GLESUploadRawTexStorage(benchmark::State& state)
{
    LiveGL live;
    if (!live.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // A reference to the wrapper's own table: calls through it go to the driver without passing
    // the wrapper's methods.
    const GLFunctionTable& gl = live.gl.gl;
    const int mips = GetMipChainLength(1024, 1024, 1);
    const std::vector<uint8_t> data = MipChainPixels(1024, mips);
    gl.glActiveTexture(GL_TEXTURE0);
    for (auto _ : state)
    {
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        // Allocates all levels at once as immutable storage. It cannot be specified again, which
        // is why each iteration needs a new texture name.
        gl.glTexStorage2D(GL_TEXTURE_2D, mips, GL_RGBA8, 1024, 1024);
        size_t at = 0;
        for (int level = 0; level < mips; ++level)
        {
            // Halves the side per level and never drops below 1: level 3 gives 128, level 10 gives
            // 1.
            const int side = 1024 >> level > 1 ? 1024 >> level : 1;
            gl.glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, data.data() + at);
            // The levels lie one behind the other with 4 bytes per texel: level 1 starts at
            // 4,194,304 and level 2 at 5,242,880. After 11 levels the offset is 5,592,404.
            at += static_cast<size_t>(side) * side * 4;
        }
        // Blocks until the driver has carried out the uploads, so their cost falls inside the
        // iteration that issued them.
        gl.glFinish();
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glDeleteTextures(1, &texture);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
    live.gl.ResetState();
}
BENCHMARK(BM_GLESUploadRawTexStorage)->Unit(benchmark::kMillisecond);

// A 2048 x 2048 ETC2 RGB texture (random blocks) uploaded as it is, drawn texel for texel into an
// RGBA8 framebuffer and read back: the driver's own decoding, the peer of the software decoder.
void BM_GLESCompressedUploadReadBackETC2_2048(benchmark::State& state)
{
    LiveGL live;
    if (!live.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLWrapperGLES& wrapper = live.gl;
    const GLFunctionTable& gl = wrapper.gl;
    const int size = 2048;
    // ETC2 RGB stores each 4 x 4 block in 8 bytes, so 512 x 512 blocks take 2,097,152 bytes; the
    // RGBA8 result below takes 16,777,216.
    std::vector<uint8_t> blocks(GetImageSize(size, size, kTexFormatETC2_RGB));
    // Scattered but repeatable bytes, the same in each run: i = 1 gives 324,027 after the shift,
    // whose low byte is 187.
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    uint32_t vertex = wrapper.CompileShader(0, kTexelCopyVertexSource);
    uint32_t fragment = wrapper.CompileShader(4, kTexelCopyFragmentSource);
    // The first argument is the vertex shader and the last the fragment shader; the zeros leave
    // the stages between them empty.
    uint32_t program = wrapper.CreateProgram(vertex, 0, 0, 0, fragment);
    wrapper.LinkProgram(program);
    GLuint target = 0, framebuffer = 0, vertexArray = 0;
    gl.glGenTextures(1, &target);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, target);
    gl.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size, size);
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    gl.glViewport(0, 0, size, size);
    // ES 3 keeps vertex input state in this object. No attribute is enabled, so the vertex shader
    // has to place the three vertices without any buffer.
    gl.glGenVertexArrays(1, &vertexArray);
    gl.glBindVertexArray(vertexArray);
    gl.glUseProgram(program);
    for (auto _ : state)
    {
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        // Takes the place of target on unit 0. The target stays attached to the framebuffer, and
        // since it is no longer bound for sampling, the draw does not read the texture it writes.
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB8_ETC2, size, size, 0,
                                  static_cast<GLsizei>(blocks.size()), blocks.data());
        // The default minifying filter expects mipmaps. With a single level the texture would be
        // incomplete and would not sample its blocks.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        // Reading into client memory has to wait for the draw, so upload, decoding and copy all
        // end within the iteration.
        gl.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glDeleteTextures(1, &texture);
    }
    // Throughput counts the decoded RGBA8 bytes, eight times the compressed input.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
    // Unbinding comes first because GL puts off deleting a program that is still in use.
    gl.glUseProgram(0);
    gl.glBindVertexArray(0);
    gl.glDeleteVertexArrays(1, &vertexArray);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &framebuffer);
    gl.glDeleteTextures(1, &target);
    wrapper.DeleteShader(vertex);
    wrapper.DeleteShader(fragment);
    gl.glDeleteProgram(program);
    wrapper.ResetState();
}
BENCHMARK(BM_GLESCompressedUploadReadBackETC2_2048)->Unit(benchmark::kMillisecond);
} // namespace
