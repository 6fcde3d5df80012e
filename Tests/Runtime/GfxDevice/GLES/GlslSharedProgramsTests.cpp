// The process-wide set of shared GLSL program records: used at once by threads that each have a
// context and a wrapper of their own (as a second device beside the render thread's does), and a
// record's last holder released while another context is current.
#include "GLESTestSupport.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/ShaderData/FastPropertyName.h"

#include <algorithm>
#include <barrier>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
// What each text reflects to (property names of the default group, textures, constant buffers)
// and whether it builds at all.
struct SharedText
{
    const char* source;
    std::vector<const char*> values;
    std::vector<const char*> textures;
    std::vector<const char*> blocks;
    uint32_t channelMask;
    bool builds;
};

const SharedText kSharedTexts[] = {
    {R"(#version 300 es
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
)",
     {"_Color", "_Offset"},
     {},
     {},
     1u << 0,
     true},
    {R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
out vec2 uv;
void main() { uv = in_TEXCOORD0.xy; gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
in mediump vec2 uv;
uniform sampler2D _MainTex;
uniform mediump float _Scale;
out mediump vec4 color;
void main() { color = texture(_MainTex, uv) * _Scale; }
#endif
)",
     {"_Scale"},
     {"_MainTex"},
     {},
     (1u << 0) | (1u << 3),
     true},
    {R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
out mediump vec3 normal;
void main() { normal = _glesNormal; gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
in mediump vec3 normal;
layout(std140) uniform StressProps { mediump vec4 _Tint; };
out mediump vec4 color;
void main() { color = vec4(normal, 1.0) * _Tint; }
#endif
)",
     {},
     {},
     {"StressProps"},
     (1u << 0) | (1u << 1),
     true},
    // Never shared: built (and reported) on every request.
    {R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
out mediump vec4 color;
void main() { color = undefinedStressValue; }
#endif
)",
     {},
     {},
     {},
     0,
     false},
};
constexpr int kSharedTextCount = sizeof(kSharedTexts) / sizeof(kSharedTexts[0]);

std::vector<int32_t> IdsOf(const std::vector<const char*>& names)
{
    std::vector<int32_t> ids;
    for (const char* name : names)
        ids.push_back(FastPropertyName(name).index);
    std::sort(ids.begin(), ids.end());
    return ids;
}

template <typename List> std::vector<int32_t> NameIdsOf(const List& list)
{
    std::vector<int32_t> ids;
    for (const auto& entry : list)
        ids.push_back(entry.nameID);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// One program made on the thread's wrapper, with its output.
struct HeldProgram
{
    GlslGpuProgramGLES* program = nullptr;
    GpuProgramOutput output;
    UsedPropertyNames used{kMemGfxDevice};
};

// One thread's part: its own context and wrapper, then rounds of programs of every text made and
// released. Failures are written to `failures` (gtest's assertions stay on the main thread).
// The first few failures of a thread, then only their count.
class FailureLog
{
  public:
    std::ostream& Add()
    {
        ++m_Count;
        if (m_Count <= kShown)
            return m_Text;
        m_Dropped.str("");
        return m_Dropped;
    }
    std::string Text() const
    {
        return m_Count <= kShown ? m_Text.str() : m_Text.str() + std::to_string(m_Count - kShown) + " more\n";
    }

  private:
    static constexpr int kShown = 4;
    int m_Count = 0;
    std::ostringstream m_Text, m_Dropped;
};

void RunSharedProgramsThread(int thread, int rounds, std::mutex& setupLock, std::barrier<>& start,
                             std::string& failures)
{
    FailureLog failed;
    EAGLContext* context = nullptr;
    std::unique_ptr<GLWrapperGLES> wrapper;
    {
        // Making contexts and wrappers is not what is under test: one thread at a time.
        std::lock_guard<std::mutex> guard(setupLock);
        context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
        if (context != nullptr && EAGLContext::SetCurrentContext(context))
        {
            wrapper = std::make_unique<GLWrapperGLES>();
            int level = kGLContextLevelES3;
            wrapper->Init(level);
            wrapper->ResetState();
        }
    }
    start.arrive_and_wait();
    if (wrapper == nullptr)
        failed.Add() << "thread " << thread << ": no context\n";
    for (int round = 0; wrapper != nullptr && round < rounds; ++round)
    {
        for (int step = 0; step < kSharedTextCount; ++step)
        {
            // Threads walk the texts from different starting points, so the same text is built on
            // one thread while it is taken or released on another.
            const int which = (step + thread + round) % kSharedTextCount;
            const SharedText& text = kSharedTexts[which];
            constexpr int kHeld = 3;
            HeldProgram held[kHeld];
            for (int n = 0; n < kHeld; ++n)
            {
                HeldProgram& h = held[n];
                h.output.shaderName = "Stress/Shared";
                h.output.usedNames = &h.used;
                h.program = TARVO_NEW(GlslGpuProgramGLES, kMemGfxDevice)(*wrapper, text.source, &h.output);
                const GlslGpuProgramGLES& p = *h.program;
                const int holders = text.builds ? n + 1 : 1;
                if (p.IsSupported() != text.builds || p.GetGLProgramHolderCount() != holders ||
                    (text.builds && p.GetGLProgram() != held[0].program->GetGLProgram()))
                {
                    failed.Add() << "thread " << thread << " text " << which << " program " << n << ": supported "
                                 << p.IsSupported() << ", holders " << p.GetGLProgramHolderCount() << " (expected "
                                 << holders << "), GL program " << p.GetGLProgram() << "\n";
                    continue;
                }
                if (!text.builds)
                    continue;
                const GpuProgramParameters* params = h.output.parameters;
                if (params == nullptr || NameIdsOf(params->defaultGroup.values) != IdsOf(text.values) ||
                    NameIdsOf(params->textures) != IdsOf(text.textures) ||
                    NameIdsOf(params->constantBuffers) != IdsOf(text.blocks) ||
                    h.output.channelMask != text.channelMask)
                    failed.Add() << "thread " << thread << " text " << which << " program " << n
                                 << ": reflected other lists or channels\n";
            }
            // Released first-made first on even rounds, last-made first on odd ones.
            GLuint name = held[0].program != nullptr ? held[0].program->GetGLProgram() : 0;
            for (int n = 0; n < kHeld; ++n)
            {
                HeldProgram& h = held[round % 2 == 0 ? n : kHeld - 1 - n];
                TARVO_DELETE(h.program, kMemGfxDevice);
                if (h.output.parameters != nullptr)
                    TARVO_DELETE(h.output.parameters, kMemGfxDevice);
            }
            // The last holder deleted the GL program in this thread's own context (a current
            // program is only flagged for deletion: the wrapper that made it unbinds it first).
            if (name != 0 && ::glIsProgram(name))
                failed.Add() << "thread " << thread << " text " << which << ": GL program " << name
                             << " outlived its last holder\n";
        }
    }
    {
        std::lock_guard<std::mutex> guard(setupLock);
        wrapper.reset();
        EAGLContext::SetCurrentContext(nullptr);
        if (context != nullptr)
            EAGLContext::Destroy(context);
    }
    failures = failed.Text();
}
} // namespace

TEST(GlslSharedProgramsStress, ThreadsWithWrappersOfTheirOwnShareOnlyWithinTheirWrapper)
{
    const char* reason = nullptr;
    if (!EAGLContext::IsAvailable(&reason))
        GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
    constexpr int kThreads = 3;
    // About a second under the thread sanitizer on the software driver.
    constexpr int kRounds = 40;
    const size_t listedBefore = GetSharedGlslProgramCountGLES();
    ConsoleCapture console; // the failing text reports on every build
    std::mutex setupLock;
    std::barrier<> start(kThreads);
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(RunSharedProgramsThread, t, kRounds, std::ref(setupLock), std::ref(start),
                             std::ref(failures[t]));
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], "") << "thread " << t;
    EXPECT_EQ(GetSharedGlslProgramCountGLES(), listedBefore) << "records left listed with no holder";
    // Each failing build reported itself; no other text reported anything.
    const std::string text = console.Text();
    const size_t failedBuilds = static_cast<size_t>(kThreads) * kRounds * 3;
    size_t notes = 0;
    for (size_t at = text.find("Creation of internal variant"); at != std::string::npos;
         at = text.find("Creation of internal variant", at + 1))
        ++notes;
    EXPECT_EQ(notes, failedBuilds);
}

TEST(GlslSharedPrograms, LastHolderLeavesAnotherContextsObjectsAlone)
{
    // A program released while a later wrapper on another context is current (its device gone or
    // another device's current): in that context its names are that context's own objects.
    const char* reason = nullptr;
    if (!EAGLContext::IsAvailable(&reason))
        GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
    ConsoleCapture quiet;
    EAGLContext* first = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    EAGLContext* second = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    int level = kGLContextLevelES3;
    ASSERT_TRUE(EAGLContext::SetCurrentContext(first));
    auto firstWrapper = std::make_unique<GLWrapperGLES>();
    firstWrapper->Init(level);
    firstWrapper->ResetState();
    GlslGpuProgramGLES* early =
        TARVO_NEW(GlslGpuProgramGLES, kMemGfxDevice)(*firstWrapper, kSharedTexts[0].source, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(second));
    auto secondWrapper = std::make_unique<GLWrapperGLES>();
    level = kGLContextLevelES3;
    secondWrapper->Init(level);
    secondWrapper->ResetState();
    GlslGpuProgramGLES* later =
        TARVO_NEW(GlslGpuProgramGLES, kMemGfxDevice)(*secondWrapper, kSharedTexts[0].source, nullptr);
    ASSERT_TRUE(early->IsSupported() && later->IsSupported());
    // Fresh contexts hand out the same names: the early program's are the later one's here.
    EXPECT_EQ(early->GetGLProgram(), later->GetGLProgram());
    const GLuint laterName = later->GetGLProgram();

    TARVO_DELETE(early, kMemGfxDevice);
    EXPECT_TRUE(::glIsProgram(laterName)) << "the later context's program went with the early one";
    EXPECT_EQ(secondWrapper->GetCurrentProgram(), laterName) << "the later wrapper's cache was changed";
    TARVO_DELETE(later, kMemGfxDevice);
    EXPECT_FALSE(::glIsProgram(laterName));

    secondWrapper.reset();
    firstWrapper.reset();
    GLWrapperGLES::SetCurrent(nullptr);
    EAGLContext::SetCurrentContext(nullptr);
    EAGLContext::Destroy(second);
    EAGLContext::Destroy(first);
}
