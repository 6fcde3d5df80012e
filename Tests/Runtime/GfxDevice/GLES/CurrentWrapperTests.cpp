// The current wrapper is the calling thread's, as GL's current context is: threads that each have a
// context and a wrapper of their own (a second device beside the render thread) make programs and
// data buffers through the paths that find the wrapper themselves, each on its own.
#include "GLESTestSupport.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Tests/Common/ScopedGlobal.h"

#include <barrier>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
const char* const kProgramText = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform vec4 _Offset;
void main() { gl_Position = _glesVertex + _Offset; }
#endif
#ifdef FRAGMENT
uniform mediump vec4 _Color;
out mediump vec4 color;
void main() { color = _Color; }
#endif
)";

constexpr uint32_t kMapRead = 0x0001; // GL_MAP_READ_BIT

// Whether the wrapper's state cache bound the buffer: calls made through it leave it there.
bool BoundThrough(const GLWrapperGLES& wrapper, uint32_t buffer)
{
    for (int index = 0; index < kGLBufferBindingCount; ++index)
        if (wrapper.GetBufferBinding(index) == buffer)
            return true;
    return false;
}

void RunCurrentWrapperThread(int thread, int rounds, std::mutex& setupLock, std::barrier<>& start,
                             std::string& failures)
{
    // The first few failures, then only their count.
    std::ostringstream failed, dropped;
    int failureCount = 0;
    auto fail = [&]() -> std::ostream& { return ++failureCount <= 4 ? failed : dropped; };
    EAGLContext* context = nullptr;
    std::unique_ptr<GLWrapperGLES> wrapper;
    {
        // Making contexts is not what is under test: one thread at a time.
        std::lock_guard<std::mutex> guard(setupLock);
        if (GLWrapperGLES::GetCurrent() != nullptr)
            fail() << "thread " << thread << ": a wrapper was current before this thread set one\n";
        context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
        if (context != nullptr && EAGLContext::SetCurrentContext(context))
        {
            ConsoleCapture quiet;
            wrapper = std::make_unique<GLWrapperGLES>();
            int level = kGLContextLevelES3;
            wrapper->Init(level);
            wrapper->ResetState();
        }
    }
    // Every thread's wrapper exists before any thread makes anything.
    start.arrive_and_wait();
    if (wrapper == nullptr)
        fail() << "thread " << thread << ": no context\n";
    auto pool = std::make_unique<DataBufferPoolGLES>();
    const GlslGpuProgramFactory maker = GetGlslGpuProgramFactory();
    for (int round = 0; wrapper != nullptr && round < rounds; ++round)
    {
        if (GLWrapperGLES::GetCurrent() != wrapper.get())
            fail() << "thread " << thread << " round " << round << ": another thread's wrapper is current\n";

        GpuProgramOutput output;
        auto* program = static_cast<GlslGpuProgramGLES*>(maker(kProgramText, &output));
        if (program == nullptr || !program->IsSupported() || program->GetWrapperSerial() != wrapper->GetSerial() ||
            !::glIsProgram(program->GetGLProgram()))
            fail() << "thread " << thread << " round " << round << ": program not made on this thread's wrapper\n";
        if (program != nullptr)
            TARVO_DELETE(program, kMemGfxDevice);
        if (output.parameters != nullptr)
            TARVO_DELETE(output.parameters, kMemGfxDevice);

        // A data buffer's storage and upload go through the current wrapper's calls and cache.
        uint8_t bytes[64];
        memset(bytes, thread * 16 + round % 16, sizeof(bytes));
        DataBufferGLES* buffer = pool->Acquire(sizeof(bytes), kDataBufferDynamicVertex, false);
        buffer->Upload(0, sizeof(bytes), bytes);
        const void* mapped = buffer->Map(0, sizeof(bytes), kMapRead);
        if (!BoundThrough(*wrapper, buffer->GetName()) || !::glIsBuffer(buffer->GetName()) || mapped == nullptr ||
            memcmp(mapped, bytes, sizeof(bytes)) != 0)
            fail() << "thread " << thread << " round " << round
                   << ": data buffer not made and filled through this thread's wrapper\n";
        if (mapped != nullptr)
            buffer->Unmap();
        buffer->Release();
        pool->EndOfFrame();
    }
    {
        std::lock_guard<std::mutex> guard(setupLock);
        pool.reset(); // its buffers go through this thread's wrapper
        wrapper.reset();
        if (GLWrapperGLES::GetCurrent() != nullptr)
            fail() << "thread " << thread << ": a destroyed wrapper stayed current\n";
        EAGLContext::SetCurrentContext(nullptr);
        if (context != nullptr)
            EAGLContext::Destroy(context);
    }
    failures = failed.str();
    if (failureCount > 4)
        failures += std::to_string(failureCount - 4) + " more\n";
}
} // namespace

TEST(CurrentWrapperStress, ThreadsWithWrappersOfTheirOwnMakeProgramsAndBuffersOnTheirOwn)
{
    const char* reason = nullptr;
    if (!EAGLContext::IsAvailable(&reason))
        GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
    constexpr int kThreads = 3;
    constexpr int kRounds = 30;
    const ScopedGlobal<GlslGpuProgramFactory> factory{&SetGlslGpuProgramFactory, &CreateGlslGpuProgramGLES,
                                                      GetGlslGpuProgramFactory()};
    GLWrapperGLES* const mainCurrent = GLWrapperGLES::GetCurrent();
    std::mutex setupLock;
    std::barrier<> start(kThreads);
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(RunCurrentWrapperThread, t, kRounds, std::ref(setupLock), std::ref(start),
                             std::ref(failures[t]));
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], "") << "thread " << t;
    EXPECT_EQ(GLWrapperGLES::GetCurrent(), mainCurrent) << "other threads' wrappers changed this thread's";
}
