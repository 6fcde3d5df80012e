// The OpenGL ES device on the machine's driver: creation, contexts, frames and fixed-function state.
#include "GLESDeviceTestSupport.h"
#include "Runtime/Core/Utilities/PngEncoder.h"
#include "Runtime/GfxDevice/GLES/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/GLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/GfxPluginEvents.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Tests/Common/ScopedCommandLine.h"
#include "Tests/Common/ScopedGlobal.h"

#include <atomic>
#include <png.h>
#include <thread>
#include <vector>

namespace
{
typedef GLESDeviceFixture<> GLESDeviceTest;

// Asks the driver, not the device's own record, so a test sees what really reached GL. A context
// must be current. The value starts at 0 because GL leaves the output untouched when it rejects a
// query name.
GLint DeviceTestGetInteger(GLWrapperGLES& gl, GLenum name)
{
    GLint value = 0;
    gl.gl.glGetIntegerv(name, &value);
    return value;
}

TEST(GLESDeviceCreation, ContextLevelFollowsTheRendererAndTheShellsApi)
{
    // The shell's API number matters for renderer 11 in this table: 2 gives ES2, 3 gives ES3, 4
    // gives ES31, and 5, 0 and 6 all end at ES31AEP. Renderer 8 stays at ES2 although its API is
    // 3, and renderers 16 and 4 give level 0.
    struct Case
    {
        int renderer, api, level;
    } cases[] = {{8, 3, kGLContextLevelES2},
                 {11, 2, kGLContextLevelES2},
                 {11, 3, kGLContextLevelES3},
                 {11, 4, kGLContextLevelES31},
                 {11, 5, kGLContextLevelES31AEP},
                 {11, 0, kGLContextLevelES31AEP},
                 {11, 6, kGLContextLevelES31AEP},
                 {17, 3, 12},
                 {16, 3, 0},
                 {4, 3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ContextLevelForRendererGLES(c.renderer, c.api), c.level) << c.renderer << " " << c.api;
}

TEST(GLESDeviceCreation, LogsTheDriverVersionAndTheContextLevelLabel)
{
    // A machine without a usable driver skips the test instead of failing it. The pointer starts
    // null so that the message can fall back to "unknown" when no reason was filled in.
    const char* reason = nullptr;
    if (!EAGLContext::IsAvailable(&reason))
        GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
    struct Case
    {
        std::vector<std::string> arguments;
        // The expected text stops right after "Context handle " because the number that follows
        // depends on the run.
        const char* label;
    } cases[] = {{{}, "Context level  <OpenGL ES 3.0> ; Context handle "},
                 {{"-force-clamped"}, "Context level  <OpenGL ES 3.0 (no extensions)> ; Context handle "}};
    for (const Case& c : cases)
    {
        ScopedCommandLine commandLine(c.arguments);
        // The capture is declared outside the device's block, so it covers creation and
        // destruction and can still be searched once the device is gone.
        ConsoleCapture capture;
        {
            GfxDeviceGLES device;
            ASSERT_TRUE(device.Init(kGLContextLevelES3));
            EXPECT_EQ(device.GetRenderer(), 11);
            EXPECT_EQ(device.GetRendererApiLevel(), kGLContextLevelES3);
            // F8: passes reach this device through parameter blocks.
            EXPECT_TRUE(device.UsesParameterBlocks());
            EXPECT_EQ(EAGLContext::CurrentContext() != nullptr, true);
        }
        EXPECT_TRUE(capture.Contains("OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; ")) << capture.Text();
        EXPECT_TRUE(capture.Contains(c.label)) << capture.Text();
        // The device made the display's context and took it away again.
        EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
    }
}

// One call of the device event hook. Whether a context was current has to be noted during the
// call, because by the time the test looks at the record the device has been destroyed and its
// context with it.
struct DeviceEventRecord
{
    void* device;
    int32_t renderer;
    int eventType;
    bool contextCurrent;
};
std::vector<DeviceEventRecord> s_DeviceEvents;
// The hook is a plain function pointer and cannot carry a capture, so the records go into a vector
// at namespace scope. The test clears that vector before and after use.
void RecordDeviceEvent(void* device, int32_t renderer, int eventType)
{
    s_DeviceEvents.push_back({device, renderer, eventType, EAGLContext::CurrentContext() != nullptr});
}

TEST(GLESDeviceCreation, TellsPlugInsOfCreationAndShutdownWhileTheContextIsCurrent)
{
    const char* reason = nullptr;
    if (!EAGLContext::IsAvailable(&reason))
        GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
    s_DeviceEvents.clear();
    {
        // The hook is installed before the device is built and stays until after the device is
        // destroyed. With a narrower scope one of the two events would be missed.
        ScopedGlobal<GfxDeviceEventHook> hook{&SetGfxDeviceEventHook, &RecordDeviceEvent, nullptr};
        // Kept as a bare address because it is compared after the device's lifetime has ended; it
        // must not be dereferenced there.
        void* address = nullptr;
        {
            ConsoleCapture quiet;
            GfxDeviceGLES device;
            address = &device;
            ASSERT_TRUE(device.Init(kGLContextLevelES3));
            // Init has reported creation by the time it returns. The second event comes from the
            // destructor at the end of this block, which is why the count is checked again outside
            // it.
            ASSERT_EQ(s_DeviceEvents.size(), 1u);
        }
        ASSERT_EQ(s_DeviceEvents.size(), 2u);
        // The loop index doubles as the expected event type: record 0 must carry type 0 and record
        // 1 type 1, so the order of the events is checked as well as their number.
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(s_DeviceEvents[i].device, address);
            EXPECT_EQ(s_DeviceEvents[i].renderer, 11);
            EXPECT_EQ(s_DeviceEvents[i].eventType, i) << "initialise, then shutdown";
            EXPECT_TRUE(s_DeviceEvents[i].contextCurrent) << i;
        }
    }
    s_DeviceEvents.clear();
}

TEST_F(GLESDeviceTest, ANewContextGetsItsOwnRecordAndTheMasterStays)
{
    ContextRegistryGLES& registry = *D().GetContextRegistry();
    ASSERT_EQ(registry.Count(), 1u);
    ContextEntryGLES* master = registry.GetMaster();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->handle, kMasterContextHandleGLES);

    EAGLContext* masterContext = EAGLContext::CurrentContext();
    EAGLContext* second = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(second, nullptr);
    // The order matters at each switch in this test: the context is made current on the thread
    // first, and then the device is told its handle. Work the device does for a newly seen handle,
    // such as making GL objects, goes to whichever context is current at that moment.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(second));
    const PlatformContextGLES handle = reinterpret_cast<PlatformContextGLES>(second->NativeHandle());
    D().SetActiveContext(handle);
    ASSERT_EQ(registry.Count(), 2u);
    ContextEntryGLES* entry = registry.GetCurrent();
    EXPECT_NE(entry, master);
    EXPECT_EQ(entry->handle, handle);
    EXPECT_EQ(GL().GetContext(), handle);
    // Framebuffer objects are per context: the new context has a cache of its own, now the device's.
    ASSERT_NE(entry->framebuffers, nullptr);
    EXPECT_NE(entry->framebuffers, master->framebuffers);
    EXPECT_EQ(&D().GetFramebufferCacheGLES(), entry->framebuffers);
    EXPECT_EQ(entry->framebuffers->GetContext(), handle);
    // Below ES 3.1 a context has no vertex-array object of its own.
    EXPECT_EQ(entry->vertexArray.name, 0u);

    // Handle 1 goes back to the master even from another context; a known handle is reused.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(masterContext));
    D().SetActiveContext(kMasterContextHandleGLES);
    EXPECT_EQ(registry.GetCurrent(), master);
    EXPECT_EQ(&D().GetFramebufferCacheGLES(), master->framebuffers);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(second));
    D().SetActiveContext(handle);
    EXPECT_EQ(registry.GetCurrent(), entry);
    EXPECT_EQ(registry.Count(), 2u);

    // The master is made current and active again before the second context is destroyed, so
    // neither the thread nor the device is left on a context that no longer exists when the
    // fixture takes the device down.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(masterContext));
    D().SetActiveContext(kMasterContextHandleGLES);
    EAGLContext::Destroy(second);
}

// Raises the level the fixture asks for to ES 3.1, where a context is expected to own a vertex
// array. At the fixture's default level the test above expects the name 0 instead.
class GLESDeviceES31Test : public GLESDeviceFixture<>
{
  protected:
    int Level() const override { return kGLContextLevelES31; }
};

TEST_F(GLESDeviceES31Test, EachContextHasItsOwnVertexArray)
{
    // Asking for a level does not mean that the driver provides it, so the capability found at run
    // time decides whether the test can go on.
    if (!GL().Caps().glesAtLeastES31)
        GTEST_SKIP() << "the driver offers no ES 3.1";
    ContextRegistryGLES& registry = *D().GetContextRegistry();
    // This is a copy of the handle, not a reference into the registry, so the check at the end
    // compares against the name the master had at the start.
    const GLObjectHandle masterArray = registry.GetMaster()->vertexArray;
    EXPECT_NE(masterArray.name, 0u);
    EXPECT_EQ(DeviceTestGetInteger(GL(), GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(masterArray.name));

    EAGLContext* masterContext = EAGLContext::CurrentContext();
    EAGLContext* second = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(second));
    const PlatformContextGLES handle = reinterpret_cast<PlatformContextGLES>(second->NativeHandle());
    D().SetActiveContext(handle);
    const GLObjectHandle secondArray = registry.GetCurrent()->vertexArray;
    EXPECT_NE(secondArray.name, 0u);
    // Vertex arrays are not shared between contexts, so GL may give out the same number in both.
    // What tells the two handles apart is the context stored beside the name, and therefore the
    // test does not demand different names.
    EXPECT_EQ(secondArray.context, handle);
    EXPECT_EQ(DeviceTestGetInteger(GL(), GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(secondArray.name));
    // A name GL no longer knows is made again.
    GLuint name = secondArray.name;
    // These calls go straight to GL and bypass the registry, whose entry still holds the deleted
    // name. The next GetCurrentVertexArray has to notice that by itself and store the replacement
    // in the entry.
    GL().gl.glBindVertexArray(0);
    GL().gl.glDeleteVertexArrays(1, &name);
    const GLObjectHandle remade = registry.GetCurrentVertexArray();
    EXPECT_NE(remade.name, 0u);
    EXPECT_EQ(registry.GetCurrent()->vertexArray, remade);
    GL().BindVertexArray(remade); // a generated name becomes a vertex array when first bound
    EXPECT_TRUE(GL().IsVertexArray(remade));
    // Now that the name has been bound, GL recognises it, so a further request must return the
    // same handle and not make a third one.
    EXPECT_EQ(registry.GetCurrentVertexArray(), remade);

    ASSERT_TRUE(EAGLContext::SetCurrentContext(masterContext));
    D().SetActiveContext(kMasterContextHandleGLES);
    EXPECT_EQ(registry.GetCurrent()->vertexArray, masterArray);
    EAGLContext::Destroy(second);
}

TEST_F(GLESDeviceTest, ReleasingTheDeviceFlushesAndClearsTheContextAcquiringRestoresIt)
{
    ASSERT_NE(EAGLContext::CurrentContext(), nullptr);
    // After the release this thread has no current context, so no GL call may be made here until
    // the device has been acquired again.
    D().ReleaseDeviceFromThisThread();
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
    D().AcquireDeviceOnThisThread();
    EXPECT_NE(EAGLContext::CurrentContext(), nullptr);
    // A context that is never lost: the state is re-applied and rendering goes on.
    EXPECT_TRUE(D().HandleInvalidState());
    EXPECT_TRUE(D().IsValidState());
}

// Hooks of a shell whose context was lost once; the rest are the headless ones.
int g_LostContextChecks = 0;
// Filled by the present hook below. Zero stands for "nothing presented yet", so a test must reset
// it before it presents.
uint32_t g_PresentedFramebuffer = 0;
int g_PresentedSize[2] = {};
// Reports a loss on the first call after the counter was reset and an intact context from then on.
// The old count is compared before it is raised: 0 gives true and leaves 1, then 1 gives false. A
// test must set the counter to 0 first, or the loss may never be reported.
bool CheckLostOnceForDeviceTests(bool* lost)
{
    *lost = g_LostContextChecks++ == 0;
    return true;
}
// Notes the arguments and then passes the frame on to the headless hook, so the frame sink still
// receives it. The test that uses this hook relies on that when it expects a frame count of 1.
void RecordPresentForDeviceTests(uint32_t framebuffer, int width, int height)
{
    g_PresentedFramebuffer = framebuffer;
    g_PresentedSize[0] = width;
    g_PresentedSize[1] = height;
    GetHeadlessShellHooksGLES().presentFrame(framebuffer, width, height);
}

// Installs a set of shell hooks and puts the previous one back at the end of the scope, also when
// an ASSERT leaves the test early. It passes on the address of the caller's hooks, so declare that
// object before this one; it is then destroyed later.
struct ScopedShellHooksGLES
{
    explicit ScopedShellHooksGLES(const ShellHooksGLES& hooks) : previous(SetShellHooksGLES(&hooks)) {}
    ~ScopedShellHooksGLES() { SetShellHooksGLES(previous); }
    const ShellHooksGLES* previous;
};

TEST_F(GLESDeviceTest, ALostContextDropsGLRecordsAndRenderingGoesOn)
{
    // Starts from a copy of the headless hooks and replaces a single entry, so everything else
    // about the shell behaves as in the other tests.
    ShellHooksGLES hooks = GetHeadlessShellHooksGLES();
    hooks.checkContextLost = &CheckLostOnceForDeviceTests;
    g_LostContextChecks = 0;
    ScopedShellHooksGLES scoped(hooks);
    DynamicVBO* before = D().GetDynamicVBO();
    ASSERT_NE(before, nullptr);
    ConsoleCapture capture;
    EXPECT_TRUE(D().HandleInvalidState());
    EXPECT_TRUE(capture.Contains("Cannot reload shaders on this platform")) << capture.Text();
    EXPECT_EQ(D().GetContextRegistry()->GetCurrent(), D().GetContextRegistry()->GetMaster());
    // The next check finds the context intact: nothing is reloaded.
    capture.Clear();
    EXPECT_TRUE(D().HandleInvalidState());
    EXPECT_FALSE(capture.Contains("Cannot reload shaders"));
    EXPECT_NE(D().GetDynamicVBO(), nullptr);

    // Clearing to green and reading one pixel back shows that the device can really render after
    // the loss, not merely that its objects exist: 0, 1, 0, 1 has to come back as the bytes 0,
    // 255, 0, 255.
    const float green[4] = {0, 1, 0, 1};
    D().Clear(kGfxClearColor, green, 1.0f, 0);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(D().ReadbackScreenPixels(3, 3, 1, 1, pixel));
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(GLESDeviceTest, ThePresentHookGetsTheBackBufferAndPlugInErrorsAreReported)
{
    ShellHooksGLES hooks = GetHeadlessShellHooksGLES();
    hooks.presentFrame = &RecordPresentForDeviceTests;
    ScopedShellHooksGLES scoped(hooks);
    g_PresentedFramebuffer = 0;
    D().BeginFrame();
    // Nothing is drawn in this frame, so the counter is set by hand to a recognisable value. It
    // must be written after BeginFrame and before PresentFrame to travel with this frame.
    D().GetFrameStats().renderThread.drawCalls = 3;
    D().EndFrame();
    D().PresentFrame();
    EXPECT_NE(g_PresentedFramebuffer, 0u);
    EXPECT_EQ(g_PresentedSize[0], D().GetBackBufferWidthGLES());
    EXPECT_EQ(g_PresentedSize[1], D().GetBackBufferHeightGLES());
    EXPECT_EQ(GetGLESFrameSink().GetFrameCount(), 1u);
    // The frame's statistics go with it and outlive the reset at the frame's end.
    D().ResetFrameStats();
    GfxDeviceStats presented;
    ASSERT_TRUE(GetPresentedFrameStatsGLES(presented));
    EXPECT_EQ(presented.renderThread.drawCalls, 3u);

    // A plug-in that leaves a GL error behind is reported after it ran; the state is re-applied.
    ConsoleCapture capture;
    D().BeginPluginRendering();
    ::glEnable(0xFFFF);
    // Changes state inside the plug-in section on purpose. EndPluginRendering must put the
    // device's own state back, so the scissor enabled here has to be off afterwards.
    D().SetScissorRect(RectInt{0, 0, 4, 4});
    D().EndPluginRendering();
    EXPECT_TRUE(capture.Contains("OPENGL NATIVE PLUG-IN ERROR")) << capture.Text();
    EXPECT_FALSE(D().IsScissorEnabled());
}

// This and the next hook do nothing, which lets the statistics test present and release without a
// GL context and call PresentGLESFrame from a plain thread.
void IgnorePresentForStatsTests(uint32_t, int, int) {}
void IgnoreReleaseForStatsTests() {}

// The render thread presents while the host reads the last frame's statistics: every read sees one
// whole record, never an older frame after a newer one; releasing the shell's objects forgets it.
TEST(PresentedFrameStatsGLES, ReadsWhilePresentingSeeWholeRecordsInOrder)
{
    ShellHooksGLES hooks = GetHeadlessShellHooksGLES();
    hooks.presentFrame = &IgnorePresentForStatsTests;
    hooks.releaseShellObjects = &IgnoreReleaseForStatsTests;
    ScopedShellHooksGLES scoped(hooks);
    // The presented statistics are shared by the whole process, so a record left by an earlier
    // test is dropped first. Otherwise the check that nothing can be read yet would depend on the
    // order of the tests.
    ReleaseShellGLESObjects();
    GfxDeviceStats seen;
    EXPECT_FALSE(GetPresentedFrameStatsGLES(seen));

    constexpr uint32_t kFrames = 20000;
    std::atomic<bool> done{false};
    std::thread presenter(
        [&done]
        {
            GfxDeviceStats stats;
            for (uint32_t i = 1; i <= kFrames; ++i)
            {
                // The three counters keep the fixed ratio 1 : 2 : 6, so a mix of two frames gives
                // itself away. Frame 5 must read 5, 10, 30; a record with 5 draw calls and 8
                // primitives would have taken its primitives from frame 4.
                stats.renderThread.drawCalls = i;
                stats.renderThread.primitives = 2 * i;
                stats.renderThread.vertices = 6 * i;
                PresentGLESFrame(0, 1, 1, stats);
            }
            done.store(true);
        });
    // Problems are counted and checked after the join. An ASSERT that returned from the test while
    // the presenter was running would destroy a joinable std::thread, which terminates the
    // process.
    int torn = 0, backwards = 0;
    uint32_t last = 0;
    while (!done.load())
    {
        if (!GetPresentedFrameStatsGLES(seen))
            continue;
        const GfxDeviceStats::RenderThreadCounters& c = seen.renderThread;
        torn += c.primitives != 2 * c.drawCalls || c.vertices != 6 * c.drawCalls;
        // Reading the same frame twice is normal when the reader is faster than the presenter, so
        // only a smaller number counts as going backwards.
        backwards += c.drawCalls < last;
        last = c.drawCalls;
    }
    presenter.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    ASSERT_TRUE(GetPresentedFrameStatsGLES(seen));
    EXPECT_EQ(seen.renderThread.drawCalls, kFrames);
    ReleaseShellGLESObjects();
    EXPECT_FALSE(GetPresentedFrameStatsGLES(seen));
}

// ---- Frames and the frame sink ----

TEST_F(GLESDeviceTest, PresentingHandsTheBackBufferToTheSinkTopRowFirst)
{
    // The size is checked first because the scissor rectangle and the pixel offsets below are
    // written for 64 by 64.
    ASSERT_EQ(D().GetBackBufferWidthGLES(), 64);
    ASSERT_EQ(D().GetBackBufferHeightGLES(), 64);
    D().BeginFrame();
    EXPECT_TRUE(D().IsInsideFrame());
    // Blue below, red in the upper half (GL rows count from the bottom).
    const float blue[4] = {0, 0, 1, 1}, red[4] = {1, 0, 0, 1};
    D().Clear(kGfxClearColor, blue, 1.0f, 0);
    // A clear obeys the scissor, so the red clear touches rows 32 to 63 counted from the bottom
    // and leaves the blue below them.
    D().SetScissorRect(RectInt{0, 32, 64, 32});
    D().Clear(kGfxClearColor, red, 1.0f, 0);
    D().DisableScissor();
    D().EndFrame();
    EXPECT_FALSE(D().IsInsideFrame());
    D().PresentFrame();

    GLESFrameSink& sink = GetGLESFrameSink();
    ASSERT_EQ(sink.GetFrameCount(), 1u);
    dynamic_array<uint8_t> pixels(kMemTempAlloc);
    int w = 0, h = 0;
    ASSERT_TRUE(sink.GetLastFrame(pixels, w, h));
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    // Four bytes per pixel, rows counted from the top: row 5, column 5 starts at byte (5 * 64 + 5)
    // * 4 = 1300 and must be red. Row 60 starts the other sample at byte 15380 and must be blue.
    // Without the flip the two colours would change places.
    const uint8_t* top = &pixels[(5 * 64 + 5) * 4];
    const uint8_t* bottom = &pixels[(60 * 64 + 5) * 4];
    EXPECT_EQ(std::vector<uint8_t>(top, top + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
}

// A player that writes no image presents without reading back: the frame is counted, no pixels are
// kept (and none of an earlier frame handed out as this one's), and read-back turned on again reads
// the next frame.
TEST_F(GLESDeviceTest, PresentingWithoutReadBackOnlyCountsTheFrame)
{
    GLESFrameSink& sink = GetGLESFrameSink();
    const float green[4] = {0, 1, 0, 1};
    auto present = [&]
    {
        D().BeginFrame();
        D().Clear(kGfxClearColor, green, 1.0f, 0);
        D().EndFrame();
        D().PresentFrame();
    };
    // This first frame is read back, so there is an older image that the sink could wrongly hand
    // out for the next frame.
    present();
    dynamic_array<uint8_t> pixels(kMemTempAlloc);
    int w = 0, h = 0;
    ASSERT_TRUE(sink.GetLastFrame(pixels, w, h));
    {
        // Read-back is off for this block and on again when it ends, also if a check leaves the
        // test early. The present after the block depends on that.
        ScopedGlobal<bool> noReadBack([&](bool on) { sink.SetReadBack(on); }, false, true);
        present();
        EXPECT_EQ(sink.GetFrameCount(), 2u);
        EXPECT_FALSE(sink.GetLastFrame(pixels, w, h));
        dynamic_array<uint8_t> png(kMemTempAlloc);
        EXPECT_FALSE(sink.EncodeLastFramePNG(png));
    }
    present();
    EXPECT_EQ(sink.GetFrameCount(), 3u);
    ASSERT_TRUE(sink.GetLastFrame(pixels, w, h));
    ASSERT_EQ(w * h * 4, int(pixels.size()));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
}

// A player writing some frames reads back only those when the device presents on its own thread:
// a frame not asked for there is counted with no pixels (none of the last one read handed out as
// its own); asked by another thread (a device thread's presents), even while this one presents, the
// presents here still read back.
TEST_F(GLESDeviceTest, ReadBackOnThisThreadOffSkipsOnlyThisThreadsPresents)
{
    GLESFrameSink& sink = GetGLESFrameSink();
    const float red[4] = {1, 0, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    auto present = [&](const float* colour)
    {
        D().BeginFrame();
        D().Clear(kGfxClearColor, colour, 1.0f, 0);
        D().EndFrame();
        D().PresentFrame();
    };
    // Turns read-back on for this thread now and again at the end of the test. The cases below
    // switch it off, and the sink is shared with other tests.
    ScopedGlobal<bool> asked([&](bool on) { sink.SetReadBackOnThisThread(on); }, true, true);
    dynamic_array<uint8_t> pixels(kMemTempAlloc);
    int w = 0, h = 0;
    // (read back on this thread, colour presented, whether the frame is there)
    const struct
    {
        bool readBack;
        const float* colour;
        bool kept;
    } cases[] = {{true, red, true}, {false, blue, false}, {false, red, false}, {true, blue, true}};
    // Counts on from the sink's present number, so each case checks just that its own present
    // added one, with or without pixels.
    uint64_t frames = sink.GetFrameCount();
    for (const auto& c : cases)
    {
        // A kept red frame comes before the two presents without read-back, so returning a stale
        // image would show up there as an unexpected success.
        sink.SetReadBackOnThisThread(c.readBack);
        present(c.colour);
        EXPECT_EQ(sink.GetFrameCount(), ++frames);
        ASSERT_EQ(sink.GetLastFrame(pixels, w, h), c.kept) << "read back " << c.readBack;
        if (c.kept)
        {
            // The components used are 0 or 1, so multiplying by 255 is exact: red becomes 255, 0,
            // 0, 255 and blue 0, 0, 255, 255. Neither colour has green, hence the fixed 0.
            EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4),
                      (std::vector<uint8_t>{uint8_t(c.colour[0] * 255), 0, uint8_t(c.colour[2] * 255), 255}));
        }
    }
    // Turned off and on by another thread while this one presents: every present here reads back.
    std::atomic<bool> done{false};
    std::thread other(
        [&]
        {
            for (bool on = false; !done.load(); on = !on)
                sink.SetReadBackOnThisThread(on);
            // The other thread finishes by asking for no read-back. The red present after the join
            // must still be read, which shows that the request belongs to the thread that made it.
            sink.SetReadBackOnThisThread(false);
        });
    // Missing frames are counted rather than asserted on, because returning early would leave the
    // other thread unjoined. The flag has to be set before the join, or that thread's loop would
    // never end.
    int missing = 0;
    for (int i = 0; i < 40; ++i)
    {
        present(i % 2 != 0 ? red : blue);
        missing += sink.GetLastFrame(pixels, w, h) ? 0 : 1;
    }
    done = true;
    other.join();
    EXPECT_EQ(missing, 0);
    present(red);
    ASSERT_TRUE(sink.GetLastFrame(pixels, w, h));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST(GLESFrameSink, StoresFramesTopRowFirstAndEncodesThemAsPng)
{
    GLESFrameSink sink;
    dynamic_array<uint8_t> png(kMemTempAlloc);
    EXPECT_FALSE(sink.EncodeLastFramePNG(png));
    {
        ConsoleCapture capture;
        // The path is the same as at the end of this test, but the message differs: with no frame
        // stored the sink reports that, and once there is a frame it reports the failed write.
        EXPECT_FALSE(sink.WriteLastFramePNG("/nonexistent/frame.png"));
        EXPECT_TRUE(capture.Contains("no frame to write")) << capture.Text();
    }
    // Two rows as GL reads them: the bottom row first.
    const uint8_t bottomUp[] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 128};
    // Each row is 8 bytes. The two rows change places while the bytes within a row keep their
    // order, so the frame starts with 7, 8, 9, 255. The alpha of 128 shows that transparency
    // survives the storing and, further down, the PNG round trip.
    sink.StoreBottomUp(bottomUp, 2, 2);
    dynamic_array<uint8_t> frame(kMemTempAlloc);
    int w = 0, h = 0;
    ASSERT_TRUE(sink.GetLastFrame(frame, w, h));
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.end()),
              (std::vector<uint8_t>{7, 8, 9, 255, 10, 11, 12, 128, 1, 2, 3, 255, 4, 5, 6, 255}));
    ASSERT_TRUE(sink.EncodeLastFramePNG(png));
    std::vector<uint8_t> decoded;
    uint32_t dw = 0, dh = 0;
    ASSERT_TRUE(DecodePngGLES(png, decoded, dw, dh));
    EXPECT_EQ(dw, 2u);
    EXPECT_EQ(dh, 2u);
    EXPECT_EQ(decoded, std::vector<uint8_t>(frame.begin(), frame.end()));
    ConsoleCapture capture;
    EXPECT_FALSE(sink.WriteLastFramePNG("/nonexistent/frame.png"));
    EXPECT_TRUE(capture.Contains("cannot write")) << capture.Text();
}

TEST(GLESFrameSink, StressFramesStoredWhileOthersReadAndEncode)
{
    GLESFrameSink sink;
    // Both images take 512 bytes, 16 * 8 * 4 and 8 * 16 * 4, so the byte count alone cannot tell
    // them apart. The width does: 16 goes with the value 10 and 8 with 200, and a size from one
    // store with bytes from the other is noticed.
    std::vector<uint8_t> a(16 * 8 * 4, 10), b(8 * 16 * 4, 200);
    std::thread writer(
        [&]
        {
            for (int i = 0; i < 400; ++i)
                sink.StoreBottomUp(i % 2 ? a.data() : b.data(), i % 2 ? 16 : 8, i % 2 ? 8 : 16);
        });
    int consistent = 0;
    std::thread reader(
        [&]
        {
            dynamic_array<uint8_t> frame(kMemTempAlloc), png(kMemTempAlloc);
            for (int i = 0; i < 200; ++i)
            {
                int w = 0, h = 0;
                if (sink.GetLastFrame(frame, w, h))
                {
                    // A frame is never torn: its size and bytes come from one store.
                    const uint8_t expected = w == 16 ? 10 : 200;
                    bool same = frame.size() == 16 * 8 * 4;
                    for (uint8_t v : frame)
                        same = same && v == expected;
                    // One mismatch outweighs all the good reads, since the 200 rounds can add at
                    // most 200. The total may also stay at 0 if the reader finishes before the
                    // first store, which is why the check after the joins accepts 0.
                    consistent += same ? 1 : -1000;
                }
                if (sink.EncodeLastFramePNG(png))
                {
                    EXPECT_FALSE(png.empty());
                }
            }
        });
    writer.join();
    reader.join();
    EXPECT_GE(consistent, 0);
    EXPECT_EQ(sink.GetFrameCount(), 400u);
}

// ---- Shader binding (F8) ----

class CountingGLESDevice : public GfxDeviceGLES
{
  public:
    // Counts the call, notes the value pointers and then runs the real binding, so the device
    // behaves as usual. The pointers are stored without the data behind them, and the test
    // compares them just with null.
    void SetShadersOnRenderThread(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                  const uint8_t* const* values) override
    {
        ++renderThreadCalls;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
            lastValues[stage] = values[stage];
        GfxDeviceGLES::SetShadersOnRenderThread(programs, params, values);
    }
    int renderThreadCalls = 0;
    const uint8_t* lastValues[kShaderTypeCount] = {};
};

typedef GLESDeviceFixture<CountingGLESDevice> GLESDeviceShaderTest;

TEST_F(GLESDeviceShaderTest, ASetPassReachesTheRenderThreadBindingAndNeverTheRefusal)
{
    GpuProgram program;
    GpuProgramParameters params;
    ASSERT_TRUE(AddVectorParam(params, "_Color", 0, 0, 0, 4, -1, nullptr));
    ASSERT_TRUE(FinalizeParameters(params));
    // One stage has a program and the rest are null. The helper must hand the device a value block
    // for that stage, checked as kShaderVertex, and null for a stage without a program, checked on
    // the fragment stage.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &program, nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* lists[kShaderTypeCount] = {nullptr, &params, nullptr, nullptr, nullptr, nullptr};
    ConsoleCapture capture;
    GraphicsHelper::SetShaders(D(), programs, lists, nullptr);
    EXPECT_EQ(D().renderThreadCalls, 1);
    EXPECT_NE(D().lastValues[kShaderVertex], nullptr);
    EXPECT_EQ(D().lastValues[kShaderFragment], nullptr);
    EXPECT_FALSE(capture.Contains("Don't call SetShadersMainThread")) << capture.Text();
    // Not a GLSL program: nothing is bound.
    EXPECT_FALSE(D().IsShaderActive(kShaderVertex));

    // The main-thread entry is the client's: the device refuses it.
    D().SetShadersMainThread(programs, lists, nullptr);
    EXPECT_TRUE(capture.Contains("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
    // The refused call must stop before the binding, so the count is still the 1 from the helper's
    // call.
    EXPECT_EQ(D().renderThreadCalls, 1);
}

// ---- Fixed-function state ----

GfxBlendDesc AlphaBlendDesc()
{
    // Starts from the opaque description and changes the factors of target 0 alone: result =
    // source * alpha + destination * (1 - alpha), for colour and alpha alike. The fields not set
    // here keep their opaque values.
    GfxBlendDesc desc = MakeOpaqueBlendDesc();
    desc.targets[0].srcColor = desc.targets[0].srcAlpha = kGfxBlendSrcAlpha;
    desc.targets[0].dstColor = desc.targets[0].dstAlpha = kGfxBlendOneMinusSrcAlpha;
    return desc;
}

TEST_F(GLESDeviceTest, EqualDescriptionsShareOneStateObject)
{
    // The device may already hold state objects of its own, so the test measures the growth and
    // not the total.
    const size_t before = D().GetStateObjectCount();
    const GfxBlendDesc blend = AlphaBlendDesc();
    const GfxDepthDesc depth = {1, 4};
    const GfxStencilDesc stencil = {1, 0xFF, 0x0F, 0, 3, 2, 0, 0, 8, 0, 0, 0};
    const GfxRasterDesc raster = {1, 3, 0.5f};
    // The two descriptions are separate objects with equal contents, so getting one pointer back
    // means that the lookup goes by value.
    EXPECT_EQ(D().CreateBlendState(blend), D().CreateBlendState(AlphaBlendDesc()));
    EXPECT_EQ(D().CreateDepthState(depth), D().CreateDepthState(GfxDepthDesc{1, 4}));
    EXPECT_EQ(D().CreateStencilState(stencil), D().CreateStencilState(GfxStencilDesc(stencil)));
    EXPECT_EQ(D().CreateRasterState(raster), D().CreateRasterState(GfxRasterDesc{1, 3, 0.5f}));
    EXPECT_NE(D().CreateDepthState(depth), D().CreateDepthState(GfxDepthDesc{0, 4}));
    // Nine create calls add five objects: one each for blend, stencil and raster, and two for
    // depth, because {1, 4} and {0, 4} differ.
    EXPECT_EQ(D().GetStateObjectCount(), before + 5);
}

TEST_F(GLESDeviceTest, BlendStatesApplyOnlyWhatChanged)
{
    GLboolean mask[4] = {};
    D().SetBlendState(D().CreateBlendState(AlphaBlendDesc()));
    EXPECT_EQ(GL().gl.glIsEnabled(GL_BLEND), GL_TRUE);
    EXPECT_EQ(DeviceTestGetInteger(GL(), GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(DeviceTestGetInteger(GL(), GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);

    // A first target that writes nothing takes the device's no-colour state, whatever it blends.
    GfxBlendDesc silent = AlphaBlendDesc();
    silent.targets[0].writeMask = 0;
    D().SetBlendState(D().CreateBlendState(silent));
    EXPECT_EQ(GL().gl.glIsEnabled(GL_BLEND), GL_FALSE);
    ::glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // The combined value is zero only when all four channels are switched off.
    EXPECT_EQ(mask[0] | mask[1] | mask[2] | mask[3], GL_FALSE);

    GfxBlendDesc redOnly = MakeOpaqueBlendDesc();
    // The mask's bits run opposite to GL's order of channels: 8 is red, as the read-back 1, 0, 0,
    // 0 below shows.
    redOnly.targets[0].writeMask = 8;
    D().SetBlendState(D().CreateBlendState(redOnly));
    ::glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(std::vector<int>({mask[0], mask[1], mask[2], mask[3]}), std::vector<int>({1, 0, 0, 0}));
    EXPECT_EQ(GL().gl.glIsEnabled(GL_BLEND), GL_FALSE);
}

TEST_F(GLESDeviceTest, DepthAndStencilStates)
{
    D().SetDepthState(D().CreateDepthState(GfxDepthDesc{1, 4}));
    EXPECT_EQ(DeviceTestGetInteger(GL(), GL_DEPTH_FUNC), GL_LEQUAL);
    GLboolean write = GL_FALSE;
    ::glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
    EXPECT_EQ(write, GL_TRUE);

    const GfxStencilState* stencil = D().CreateStencilState(GfxStencilDesc{1, 0xFF, 0x0F, 0, 3, 2, 0, 0, 8, 0, 0, 0});
    D().SetStencilState(stencil, 5);
    D().PrepareForDraw(); // binds the back buffer (with its stencil bits): GL clamps the reference to them
    EXPECT_EQ(GL().gl.glIsEnabled(GL_STENCIL_TEST), GL_TRUE);
    EXPECT_EQ(DeviceTestGetInteger(GL(), GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(DeviceTestGetInteger(GL(), GL_STENCIL_REF), 5);
    EXPECT_EQ(DeviceTestGetInteger(GL(), GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
    // The same state with another reference is applied again.
    D().SetStencilState(stencil, 7);
    // The reference is passed beside the state object and is not part of it. A check for redundant
    // changes that looked at the object alone would skip this call and leave 5 in GL.
    EXPECT_EQ(DeviceTestGetInteger(GL(), GL_STENCIL_REF), 7);
}

TEST_F(GLESDeviceTest, GlobalDepthBiasTruncatesAndForcedCullKeepsTheBias)
{
    GLfloat units = 0, factor = 0;
    // The global bias is set before the raster state, and the two are added when the state is
    // applied. The units are cut to a whole number, 1.5 + 1 = 2.5 giving 2, while the factor keeps
    // its fraction, 0.25 + 0.5 = 0.75.
    D().SetGlobalDepthBias(1.5f, 0.25f);
    D().SetRasterState(D().CreateRasterState(GfxRasterDesc{2, 1, 0.5f}));
    ::glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    ::glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    EXPECT_EQ(units, 2.0f); // 1.5 + 1 truncated
    EXPECT_EQ(factor, 0.75f);
    EXPECT_EQ(GL().gl.glIsEnabled(GL_POLYGON_OFFSET_FILL), GL_TRUE);

    D().SetGlobalDepthBias(0, 0);
    D().SetRasterState(D().CreateRasterState(GfxRasterDesc{2, 3, 0.0f}));
    // Forcing 0 switches culling off although the state itself asks for mode 2. The offset must
    // come through the override unchanged, so the units still read 3.
    D().SetForcedCullMode(0);
    EXPECT_EQ(GL().gl.glIsEnabled(GL_CULL_FACE), GL_FALSE);
    ::glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_EQ(units, 3.0f);
    D().SetForcedCullMode(1);
    EXPECT_EQ(GL().gl.glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(DeviceTestGetInteger(GL(), GL_CULL_FACE_MODE), GL_FRONT);
    // Ending the force returns to the state's own cull mode.
    D().SetForcedCullMode(-1);
    EXPECT_EQ(DeviceTestGetInteger(GL(), GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(GL().gl.glIsEnabled(GL_CULL_FACE), GL_TRUE);

    // With the global bias at zero and no bias in the state there is nothing to offset, so the
    // polygon offset is switched off altogether.
    D().SetRasterState(D().CreateRasterState(GfxRasterDesc{2, 0, 0.0f}));
    EXPECT_EQ(GL().gl.glIsEnabled(GL_POLYGON_OFFSET_FILL), GL_FALSE);
}

TEST_F(GLESDeviceTest, FrontFaceIsClockwiseWhenWindingFlagsAgree)
{
    // Each flag flips the winding once, so two flips cancel out: the front face is clockwise when
    // the flags are equal and counter-clockwise when just one is set.
    struct Case
    {
        bool invert, negative;
        GLint face;
    } cases[] = {{false, false, GL_CW}, {true, false, GL_CCW}, {false, true, GL_CCW}, {true, true, GL_CW}};
    for (const Case& c : cases)
    {
        D().SetInvertWinding(c.invert);
        D().SetNegativeScaleWinding(c.negative);
        EXPECT_EQ(DeviceTestGetInteger(GL(), GL_FRONT_FACE), c.face) << c.invert << c.negative;
    }
    D().SetInvertWinding(false);
}

TEST_F(GLESDeviceTest, ViewportAndScissor)
{
    D().SetViewport(RectInt{1, 2, 30, 40});
    // The device reports the new rectangle at once, whereas GL may not have it until the next draw
    // is prepared.
    EXPECT_EQ(D().GetViewport(), (RectInt{1, 2, 30, 40}));
    D().PrepareForDraw(); // a pending framebuffer change applies the viewport with it
    GLint viewport[4] = {};
    GL().gl.glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 30, 40}));
    EXPECT_FALSE(D().IsScissorEnabled());
    D().SetScissorRect(RectInt{3, 4, 5, 6});
    EXPECT_TRUE(D().IsScissorEnabled());
    // Unlike the viewport above, the scissor is expected in GL straight after the call, with no
    // draw prepared in between.
    EXPECT_EQ(GL().gl.glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    EXPECT_EQ(D().GetScissorRect(), (RectInt{3, 4, 5, 6}));
    D().DisableScissor();
    EXPECT_FALSE(D().IsScissorEnabled());
    EXPECT_EQ(GL().gl.glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    // Invalidation puts the defaults back.
    D().SetScissorRect(RectInt{3, 4, 5, 6});
    D().InvalidateState();
    EXPECT_FALSE(D().IsScissorEnabled());
    EXPECT_EQ(GL().gl.glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
}
} // namespace
