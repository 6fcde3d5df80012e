/*
 * Runs the display code on a live OpenGL ES device and checks the surfaces it builds, the frames
 * it presents and the calls it makes to its listeners. GL entry points are resolved through a
 * wrapper that logs chosen calls in one shared list, which lets a test count the objects made, the
 * resolves and the copies. A typical test calls Start, rebuilds the main surface, draws, presents
 * and reads pixels back from a frame sink. Settings, hooks and queries are process-wide, so the
 * fixture's TearDown or a scoped guard resets them.
 */
#include "Classes/Display/DisplayHooksGLES.h"
#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/DisplaySurfaceGLES.h"
#include "Classes/Display/NativeDisplayList.h"
#include "Classes/PlayerRendering.h"
#include "Classes/Shell/LifecycleListeners.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Platform/OpenGLES/GLEntryPoints.h"
#include "Platform/UIKit/UIKit.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/GLES/ShellHooksGLES.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <png.h>
#include <string>
#include <vector>

namespace
{
// A log of the GL calls that make buffers, resolve and draw, forwarded to the driver.
std::vector<std::string> g_Calls;

// Each use defines a pointer to the driver's function and a wrapper of the same signature that
// logs the name and then forwards. The pointer is null until LoggingResolver has been asked for
// that name, so a wrapper may be reached only through the resolver.
#define DISPLAY_LOGGED_GL(name, params, args)                                                                          \
    void(*g_Real_##name) params = nullptr;                                                                             \
    void Logged_##name params                                                                                          \
    {                                                                                                                  \
        g_Calls.push_back(#name);                                                                                      \
        g_Real_##name args;                                                                                            \
    }
// A call is logged once however many names it asks for, so the counts are of calls and not of
// objects.
DISPLAY_LOGGED_GL(glGenFramebuffers, (GLsizei n, GLuint* names), (n, names))
DISPLAY_LOGGED_GL(glGenRenderbuffers, (GLsizei n, GLuint* names), (n, names))
DISPLAY_LOGGED_GL(glGenTextures, (GLsizei n, GLuint* names), (n, names))
DISPLAY_LOGGED_GL(glRenderbufferStorageMultisample, (GLenum t, GLsizei s, GLenum f, GLsizei w, GLsizei h),
                  (t, s, f, w, h))
DISPLAY_LOGGED_GL(glRenderbufferStorageMultisampleEXT, (GLenum t, GLsizei s, GLenum f, GLsizei w, GLsizei h),
                  (t, s, f, w, h))
DISPLAY_LOGGED_GL(glBlitFramebuffer,
                  (GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield m, GLenum x),
                  (a, b, c, d, e, f, g, h, m, x))
DISPLAY_LOGGED_GL(glDrawElements, (GLenum m, GLsizei c, GLenum t, const void* o), (m, c, t, o))
#undef DISPLAY_LOGGED_GL

void* LoggingResolver(const char* name, void*)
{
    // The driver is asked first. A name it cannot supply goes back as null and unwrapped, so a
    // missing extension function still looks missing to the device.
    void* real = ResolveGLEntryPointFromDriver(name);
// The driver's pointer is stored before the wrapper is handed out, so the wrapper has its target
// by the time it can be called.
#define DISPLAY_WRAP(fn)                                                                                               \
    if (std::strcmp(name, #fn) == 0 && real != nullptr)                                                                \
    {                                                                                                                  \
        g_Real_##fn = reinterpret_cast<decltype(g_Real_##fn)>(real);                                                   \
        return reinterpret_cast<void*>(&Logged_##fn);                                                                  \
    }
    // A name outside this list falls through to the driver's own pointer and leaves no trace in
    // the log.
    DISPLAY_WRAP(glGenFramebuffers)
    DISPLAY_WRAP(glGenRenderbuffers)
    DISPLAY_WRAP(glGenTextures)
    DISPLAY_WRAP(glRenderbufferStorageMultisample)
    DISPLAY_WRAP(glRenderbufferStorageMultisampleEXT)
    DISPLAY_WRAP(glBlitFramebuffer)
    DISPLAY_WRAP(glDrawElements)
#undef DISPLAY_WRAP
    return real;
}

// Counts exact matches since the log was last emptied. Rebuild and PresentAndRead empty it first,
// so a count taken after one of them covers that step alone.
size_t CountCalls(const char* name)
{
    return static_cast<size_t>(std::count(g_Calls.begin(), g_Calls.end(), std::string(name)));
}

// The displays of the settings as the shell of a live OpenGL ES device (skipped without EGL).
class DisplayTest : public ::testing::Test
{
  protected:
    // Settings, resolver and shell hooks go in before the device is made, so that Init and the
    // building of the main surface already work with them. The level asked for is not sure to be
    // the one the context has; tests that depend on it compare GetLevel themselves.
    void Start(PlatformDisplaySize screen, std::vector<PlatformDisplaySize> extras = {}, int level = kGLContextLevelES3)
    {
        const char* reason = nullptr;
        if (!EAGLContext::IsAvailable(&reason))
            GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
        m_PreviousSettings = GetPlatformSettings();
        PlatformSettings settings;
        settings.screen = screen;
        for (const PlatformDisplaySize& extra : extras)
            settings.extraDisplays[settings.extraDisplayCount++] = extra;
        SetPlatformSettings(settings);
        // Set only once the old settings have been saved. After a skip m_PreviousSettings is still
        // a default object, which TearDown must not install.
        m_SettingsSet = true;
        SetGLEntryPointResolver(&LoggingResolver, nullptr);
        InstallDisplayShellHooksGLES();
        m_Device = std::make_unique<GfxDeviceGLES>();
        ConsoleCapture quiet;
        ASSERT_TRUE(m_Device->Init(level));
        ASSERT_TRUE(ActivateMainDisplayGLES());
        // Drops the calls made during start-up, so a test that draws or rebuilds next begins with
        // an empty log.
        g_Calls.clear();
    }
    // Some tests call this by hand to start several devices in one body, and the framework then
    // calls it again. A second run is harmless: resetting a null pointer does nothing and the same
    // saved settings are put back. The device goes first, while the hooks and the resolver it was
    // made with are still installed.
    void TearDown() override
    {
        m_Device.reset();
        SetDisplayEngineQueries({});
        SetShellRenderDelegate(nullptr);
        SetActiveColorSpaceSource(nullptr);
        SetShellHooksGLES(nullptr);
        SetGLEntryPointResolver(nullptr, nullptr);
        if (m_SettingsSet)
            SetPlatformSettings(m_PreviousSettings);
        g_Calls.clear();
    }
    // This and Surface dereference what they look up, so they are usable only after Start has
    // activated the main display.
    DisplayConnection& Main() { return *DisplayManager::Instance().MainDisplay(); }
    DisplaySurfaceGLES& Surface() { return *Main().SurfaceGLES(); }
    // A size of -1 stands for the screen's in that direction: on a 320x240 screen, -1 and 120 mean
    // 320x120. The log is emptied before the rebuild, so the counts that follow show what this
    // rebuild made.
    void Rebuild(int samples, int renderW, int renderH, int disableDepth = 0)
    {
        g_Calls.clear();
        Main().RecreateSurface(RenderingSurfaceParams{samples, renderW, renderH, 0, disableDepth, 0});
    }
    // Clears the engine's colour surface: red everywhere, green in the lower-left quarter.
    void DrawQuarters()
    {
        m_Device->BeginFrame();
        const float red[4] = {1, 0, 0, 1};
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0);
        // The box is half of the engine's buffer, not of the screen, so a 160x120 target gets an
        // 80x60 box and the picture keeps its proportions when it is scaled up.
        const int w = Surface().engineColorBuffer->width, h = Surface().engineColorBuffer->height;
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, w / 2, h / 2);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The test would otherwise stay enabled in the context and clip later clears and draws to
        // the green box.
        glDisable(GL_SCISSOR_TEST);
        m_Device->EndFrame();
    }
    // Emptying the log here leaves out the calls made while drawing, so a counted draw or blit
    // belongs to the present. The results come back through references because ASSERT_TRUE can
    // only be used in a function that returns void.
    void PresentAndRead(dynamic_array<uint8_t>& frame, int& width, int& height)
    {
        g_Calls.clear();
        m_Device->PresentFrame();
        ASSERT_TRUE(GetGLESFrameSink().GetLastFrame(frame, width, height));
    }
    // The sink's rows run top first; y counts from the bottom as GL does.
    static const uint8_t* Pixel(const dynamic_array<uint8_t>& frame, int width, int height, int x, int y)
    {
        // There are 4 bytes to a pixel. In a 320x240 frame, (10, 10) is in row 240 - 1 - 10 = 229
        // and starts at byte (229 * 320 + 10) * 4 = 293160.
        return frame.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    PlatformSettings m_PreviousSettings;
    bool m_SettingsSet = false;
};

// At the screen's size and without multisampling the engine draws straight into the system
// framebuffer, so presenting has nothing to resolve or copy.
TEST_F(DisplayTest, ScreenSizedWithoutMultisamplingHasOnlyTheSystemBuffersAndDepthAndNoBlit)
{
    Start({320, 240});
    const DisplaySurfaceGLES& s = Surface();
    EXPECT_EQ(s.systemW, 320u);
    EXPECT_EQ(s.targetW, 320u);
    EXPECT_NE(s.systemFB, 0u);
    EXPECT_NE(s.systemColorRB, 0u);
    EXPECT_NE(s.depthRB, 0u);
    // A name of 0 or a null wrapper marks a part that was not built. targetW still reads 320
    // above, because it holds the rendering size whether or not there is a separate target.
    EXPECT_EQ(s.targetFB, 0u);
    EXPECT_EQ(s.targetColorTexture, 0u);
    EXPECT_EQ(s.msaaFB, 0u);
    EXPECT_EQ(s.systemColorBuffer, nullptr);
    EXPECT_EQ(s.systemDepthBuffer, nullptr);
    EXPECT_EQ(m_Device->GetBackBufferWidthGLES(), 320);

    DrawQuarters();
    dynamic_array<uint8_t> frame(kMemTempAlloc);
    int w = 0, h = 0;
    PresentAndRead(frame, w, h);
    EXPECT_EQ(CountCalls("glBlitFramebuffer"), 0u);
    EXPECT_EQ(CountCalls("glDrawElements"), 0u) << "no copy into the system buffer";
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    // The bytes run red, green, blue, alpha. (10, 10) lies in the green 160x120 box and (300, 200)
    // lies outside it.
    EXPECT_EQ(Pixel(frame, w, h, 10, 10)[1], 255);
    EXPECT_EQ(Pixel(frame, w, h, 300, 200)[0], 255);
}

TEST_F(DisplayTest, ASmallerRenderingSizeAddsATargetAndABlitAndTheFrameHoldsTheScaledImage)
{
    Start({1280, 720});
    Rebuild(0, 640, 360);
    const DisplaySurfaceGLES& s = Surface();
    EXPECT_EQ(CountCalls("glGenTextures"), 1u);
    EXPECT_EQ(CountCalls("glGenFramebuffers"), 1u) << "the system buffers stay";
    EXPECT_NE(s.targetColorTexture, 0u);
    EXPECT_NE(s.targetFB, 0u);
    // This wrapper is null in the screen-sized case and is present here, where the system buffer
    // is the destination of a copy.
    ASSERT_NE(s.systemColorBuffer, nullptr);
    EXPECT_EQ(s.systemColorBuffer->width, 1280);
    EXPECT_EQ(s.engineColorBuffer->width, 640);
    EXPECT_EQ(m_Device->GetBackBufferWidthGLES(), 640);

    DrawQuarters();
    dynamic_array<uint8_t> frame(kMemTempAlloc);
    int w = 0, h = 0;
    PresentAndRead(frame, w, h);
    // The scaled copy is a draw, not a framebuffer blit, so glDrawElements is the call to count.
    EXPECT_EQ(CountCalls("glDrawElements"), 1u) << "one copy of the target into the system buffer";
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    // The green quarter of the 640x360 target covers the lower-left 640x360 of the screen.
    EXPECT_EQ(Pixel(frame, w, h, 600, 330)[1], 255);
    EXPECT_EQ(Pixel(frame, w, h, 600, 330)[0], 0);
    // (700, 400) is just past the box in both directions. (1270, 10) is low on the screen but far
    // to the right, so it shows that the green ends in x as well.
    EXPECT_EQ(Pixel(frame, w, h, 700, 400)[0], 255);
    EXPECT_EQ(Pixel(frame, w, h, 1270, 10)[0], 255);
}

TEST_F(DisplayTest, FourSamplesResolveThenPresent)
{
    Start({320, 240});
    Rebuild(4, -1, -1);
    const DisplaySurfaceGLES& s = Surface();
    EXPECT_NE(s.msaaFB, 0u);
    EXPECT_EQ(s.targetFB, 0u) << "no target at the screen size";
    // Either entry point may be the one used, depending on the context, so the two counts are
    // added. One call gives storage to the colour samples and one to the depth samples.
    EXPECT_EQ(CountCalls("glRenderbufferStorageMultisample") + CountCalls("glRenderbufferStorageMultisampleEXT"), 2u)
        << "colour and depth";
    EXPECT_EQ(s.engineColorBuffer->samples, 4);

    DrawQuarters();
    dynamic_array<uint8_t> frame(kMemTempAlloc);
    int w = 0, h = 0;
    PresentAndRead(frame, w, h);
    // With no target in between, the samples are resolved directly into the system framebuffer,
    // and no drawn copy has to follow.
    EXPECT_EQ(CountCalls("glBlitFramebuffer"), 1u) << "the resolve";
    EXPECT_EQ(CountCalls("glDrawElements"), 0u);
    EXPECT_EQ(Pixel(frame, w, h, 10, 10)[1], 255);
    EXPECT_EQ(Pixel(frame, w, h, 300, 200)[0], 255);
}

TEST_F(DisplayTest, OnOpenGLES2MultisamplingFollowsTheMultisampleExtensionAlone)
{
    Start({320, 240}, {}, kGLContextLevelES2);
    // The context may come out at another level than the one asked for, and the extension rules
    // checked below are those of level 2.
    if (m_Device->GetApi().GetLevel() != kGLContextLevelES2)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    const DisplayCapabilitiesGLES& caps = GetDisplayCapabilitiesGLES();
    EXPECT_EQ(caps.msaaSupported, m_Device->GetApi().HasExtension("GL_APPLE_framebuffer_multisample"));
    EXPECT_EQ(caps.discardSupported, m_Device->GetApi().HasExtension("GL_EXT_discard_framebuffer"));
    Rebuild(4, -1, -1);
    // Without the extension a request for 4 samples is not an error: the surface gets no
    // multisampled framebuffer, its count reads 0 and the frame must still come out right.
    EXPECT_EQ(Surface().msaaFB != 0, caps.msaaSupported);
    EXPECT_EQ(Surface().msaaSamples, caps.msaaSupported ? 4 : 0);
    DrawQuarters();
    dynamic_array<uint8_t> frame(kMemTempAlloc);
    int w = 0, h = 0;
    PresentAndRead(frame, w, h);
    EXPECT_EQ(Pixel(frame, w, h, 10, 10)[1], 255);
}

// Stencil masks need 8 stencil bits wherever the engine draws: the screen-sized surface, a smaller
// rendering target and a multisampled one, on both context levels (ES 2 through the packed
// depth-stencil extension); none when depth and stencil are switched off.
TEST_F(DisplayTest, TheEngineFramebufferHasEightStencilBits)
{
    struct Case
    {
        int level, samples, renderW, renderH, disableDepth, stencilBits;
    } const cases[] = {{kGLContextLevelES3, 1, -1, -1, 0, 8},
                       {kGLContextLevelES3, 1, 160, 120, 0, 8},
                       {kGLContextLevelES3, 4, -1, -1, 0, 8},
                       {kGLContextLevelES3, 1, -1, -1, 1, 0},
                       {kGLContextLevelES2, 1, -1, -1, 0, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", samples " << c.samples << ", size " << c.renderW
                                        << ", no depth " << c.disableDepth);
        Start({320, 240}, {}, c.level);
        // GTEST_SKIP inside Start leaves only Start, so the loop has to look for the skip itself
        // before it touches the device.
        if (IsSkipped())
            return;
        // A case this driver cannot run is passed over alone. TearDown is still needed before
        // moving on, so that the next Start begins without this device and its settings.
        if (m_Device->GetApi().GetLevel() != c.level ||
            (c.level == kGLContextLevelES2 && !m_Device->GetApi().HasExtension("GL_OES_packed_depth_stencil")))
        {
            TearDown();
            continue;
        }
        Rebuild(c.samples, c.renderW, c.renderH, c.disableDepth);
        // GL_STENCIL_BITS describes the framebuffer bound for drawing, so the engine's must be
        // bound before the query.
        glBindFramebuffer(GL_FRAMEBUFFER, GetEngineFramebufferGLES(Surface()));
        // Starting at -1 keeps a query that writes nothing from passing the case that expects 0
        // bits.
        GLint bits = -1;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        EXPECT_EQ(bits, c.stencilBits);
        TearDown();
    }
}

TEST_F(DisplayTest, OnlyTheGroupsARebuildNamesAreBuilt)
{
    Start({320, 240});
    struct Case
    {
        const char* what;
        int samples, renderW, renderH, disableDepth;
        bool system, target, depth;
    };
    // Each row starts from the surface the row above left behind, so the order matters: "depth
    // back on" rebuilds depth only because the row before it switched depth off. The three flags
    // name the groups of objects that the step should make anew.
    const Case cases[] = {
        {"nothing changes", 0, -1, -1, 0, false, false, false},
        {"depth switched off", 0, -1, -1, 1, false, false, true},
        {"depth back on", 0, -1, -1, 0, false, false, true},
        {"rendering size", 0, 160, 120, 0, false, true, true},
        {"multisampling", 4, 160, 120, 0, false, true, true},
        {"back to the screen", 0, -1, -1, 0, false, true, true},
    };
    for (const Case& c : cases)
    {
        // Copied by value because the rebuild changes the surface that Surface refers to, and the
        // old names are needed for comparison afterwards.
        const DisplaySurfaceGLES before = Surface();
        Rebuild(c.samples, c.renderW, c.renderH, c.disableDepth);
        const DisplaySurfaceGLES& after = Surface();
        // Only the groups left alone are compared by name. GL may hand a deleted name out again,
        // so an equal name would not prove that a group was kept out of a rebuild; the call counts
        // below settle that.
        if (!c.system)
        {
            EXPECT_EQ(after.systemFB, before.systemFB) << c.what;
            EXPECT_EQ(after.systemColorRB, before.systemColorRB) << c.what;
        }
        if (!c.target)
        {
            EXPECT_EQ(after.targetFB, before.targetFB) << c.what;
            EXPECT_EQ(after.msaaFB, before.msaaFB) << c.what;
        }
        if (!c.depth)
        {
            EXPECT_EQ(after.depthRB, before.depthRB) << c.what;
        }
        // Exactly the objects of the groups built are made.
        const size_t framebuffers =
            (c.system ? 1u : 0u) + (c.target ? (after.targetFB != 0 ? 1u : 0u) + (after.msaaFB != 0 ? 1u : 0u) : 0u);
        // For the multisampling row this gives 0 + 1 + 1 = 2 renderbuffers, sample colour and
        // depth, beside 2 framebuffers and 1 texture. Going back to the screen's size makes 1
        // renderbuffer, for depth, and nothing else, since target and samples are both gone.
        const size_t renderbuffers = (c.system ? 1u : 0u) + (c.target && after.msaaColorRB != 0 ? 1u : 0u) +
                                     (c.depth && !c.disableDepth ? 1u : 0u);
        EXPECT_EQ(CountCalls("glGenFramebuffers"), framebuffers) << c.what;
        EXPECT_EQ(CountCalls("glGenRenderbuffers"), renderbuffers) << c.what;
        EXPECT_EQ(CountCalls("glGenTextures"), c.target && after.targetColorTexture != 0 ? 1u : 0u) << c.what;
        EXPECT_EQ(after.depthRB == 0, c.disableDepth != 0) << c.what;
        if (c.disableDepth)
        {
            // depthRB is 0 here, yet the engine's depth pointer must not be null: it points at a
            // placeholder.
            ASSERT_NE(after.engineDepthBuffer, nullptr);
            EXPECT_TRUE(IsPlaceholderSurfaceGLES(after.engineDepthBuffer)) << "a dummy depth surface";
        }
    }
}

TEST_F(DisplayTest, ARequestedResolutionAppliesAfterTheNextPresent)
{
    Start({320, 240});
    // The fraction is cut off, not rounded: 160.9 gives 160, where rounding would give 161. The
    // request is only noted here, and the surface keeps its size until a present has finished.
    Main().RequestRenderingResolution(160.9, 120.2);
    EXPECT_EQ(Surface().targetW, 320u);
    dynamic_array<uint8_t> frame(kMemTempAlloc);
    int w = 0, h = 0;
    PresentAndRead(frame, w, h);
    EXPECT_EQ(w, 320) << "this frame was made at the old size";
    EXPECT_EQ(Surface().targetW, 160u);
    EXPECT_EQ(Surface().targetH, 120u);
    EXPECT_EQ(Main().RequestedRenderingWidth(), 160.0);
    EXPECT_EQ(m_Device->GetBackBufferWidthGLES(), 160);
    // A size of 0 or less means the screen's in that direction.
    Main().RequestRenderingResolution(0, 100);
    PresentAndRead(frame, w, h);
    // The two directions are settled apart: the width of 0 falls back to the screen's 320 while
    // the height of 100 is kept.
    EXPECT_EQ(Surface().targetW, 320u);
    EXPECT_EQ(Surface().targetH, 100u);
}

TEST_F(DisplayTest, ASecondDisplayFollowsTheMainOneAndTheListHoldsEight)
{
    Start({320, 240}, {{200, 100}});
    ASSERT_EQ(GetNativeDisplayCount(), 2);
    NativeDisplayRecord record{};
    ASSERT_TRUE(GetDisplayRecord(0, record));
    EXPECT_EQ(record.handle, UIScreen::MainScreen());
    EXPECT_EQ(record.renderingWidth, 320);
    ASSERT_TRUE(GetDisplayRecord(1, record));
    EXPECT_EQ(record.handle, UIScreen::Screens()[1]);
    // Its first query built its surface.
    EXPECT_EQ(record.renderingWidth, 200);
    EXPECT_EQ(record.renderingHeight, 100);
    DisplayConnection* second = DisplayManager::Instance().Display(UIScreen::Screens()[1]);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->SurfaceGLES(), nullptr);
    EXPECT_NE(second->View(), nullptr);

    // Two screens are connected already, so seven more make nine, one over the list's limit.
    // more[0] to more[5] take entries 2 to 7, and more[6] has a display connection but no entry.
    std::vector<UIScreen*> more;
    for (int i = 0; i < 7; ++i)
        more.push_back(UIScreen::Connect(10 + i, 10));
    EXPECT_EQ(GetNativeDisplayCount(), kMaxNativeDisplays) << "a ninth is not listed";
    EXPECT_EQ(DisplayManager::Instance().DisplayCount(), 9u);
    ASSERT_TRUE(GetDisplayRecord(7, record));
    EXPECT_EQ(record.handle, more[5]);

    // A screen leaving makes room for the unlisted ninth at once.
    ASSERT_TRUE(UIScreen::Disconnect(more[2])); // entry 4
    // The waiting screen takes the freed entry in place and no later entry moves down, which is
    // why more[3] is still at entry 5 in the next step.
    ASSERT_TRUE(GetDisplayRecord(4, record));
    EXPECT_EQ(record.handle, more[6]);
    // With room left, the entry stays free until the next screen connects.
    ASSERT_TRUE(UIScreen::Disconnect(more[3])); // entry 5
    // The eight screens left were all listed, so nobody is waiting to take this entry and it reads
    // as empty.
    EXPECT_FALSE(GetDisplayRecord(5, record));
    EXPECT_EQ(GetNativeDisplayCount(), kMaxNativeDisplays) << "a freed entry stays in the count";
    UIScreen* next = UIScreen::Connect(50, 50);
    ASSERT_TRUE(GetDisplayRecord(5, record));
    EXPECT_EQ(record.handle, next);
    EXPECT_FALSE(UIScreen::Disconnect(UIScreen::MainScreen()));
}

TEST_F(DisplayTest, EveryDisplayWithASurfaceIsPresentedIntoItsOwnSink)
{
    Start({64, 32}, {{16, 8}});
    NativeDisplayRecord record{};
    // Called for its side effect: the second display has no surface to present until its record
    // has been asked for.
    ASSERT_TRUE(GetDisplayRecord(1, record));
    DisplayConnection* second = DisplayManager::Instance().Display(UIScreen::Screens()[1]);
    m_Device->PresentFrame();
    dynamic_array<uint8_t> frame(kMemTempAlloc);
    int w = 0, h = 0;
    // The widths tell the sinks apart: 16 is the second display's frame and 64 the main one's,
    // both from a single PresentFrame.
    ASSERT_TRUE(second->Sink().GetLastFrame(frame, w, h));
    EXPECT_EQ(w, 16);
    ASSERT_TRUE(GetGLESFrameSink().GetLastFrame(frame, w, h));
    EXPECT_EQ(w, 64);
}

// Records each frame-resolved call with what the resolved frame holds at its lower-left corner.
class ResolvedFrameDelegate : public RenderPluginDelegate
{
  public:
    explicit ResolvedFrameDelegate(uint32_t methods, DisplaySurfaceGLES* surface)
        : m_Methods(methods), m_Surface(surface)
    {
    }
    // The mask tells the caller which of the callbacks to make. Overriding a method is not enough
    // to have it called.
    uint32_t ImplementedRenderPluginMethods() const override { return m_Methods; }
    void OnFrameResolved() override
    {
        uint8_t pixel[4] = {};
        // The resolved image is in the target when there is one and in the system framebuffer
        // otherwise. The multisampled framebuffer is not a choice, because glReadPixels cannot
        // read from one. A read that fails leaves the zeroed pixel, which shows up as a green of
        // 0.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Surface->targetFB != 0 ? m_Surface->targetFB : m_Surface->systemFB);
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        greenAtCorner.push_back(pixel[1]);
    }
    std::vector<int> greenAtCorner;

  private:
    uint32_t m_Methods;
    // Borrowed, so the surface must outlive the delegate. Its framebuffer names are looked up at
    // each call and not stored.
    DisplaySurfaceGLES* m_Surface;
};

TEST_F(DisplayTest, TheRenderDelegateHearsOfEachResolvedFrameWhenItAsksTo)
{
    Start({320, 240});
    Rebuild(4, -1, -1);
    for (const uint32_t methods : {0u, static_cast<uint32_t>(kFrameResolved)})
    {
        ResolvedFrameDelegate delegate(methods, &Surface());
        // Declared after the delegate and so destroyed before it: the global is back to null by
        // the time the delegate goes away at the end of the pass.
        ScopedGlobal<RenderPluginDelegate*> installed(&SetShellRenderDelegate, &delegate, nullptr);
        DrawQuarters();
        dynamic_array<uint8_t> frame(kMemTempAlloc);
        int w = 0, h = 0;
        PresentAndRead(frame, w, h);
        if (methods == 0)
        {
            EXPECT_TRUE(delegate.greenAtCorner.empty()) << "not asked for, not called";
            continue;
        }
        ASSERT_EQ(delegate.greenAtCorner.size(), 1u) << "once per frame";
        EXPECT_EQ(delegate.greenAtCorner[0], 255) << "called after the samples were resolved";
    }
}

// Notes the rebuilds it hears of and turns each request into a 4-sample one.
class RebuildDelegate : public RenderPluginDelegate
{
  public:
    explicit RebuildDelegate(uint32_t methods) : m_Methods(methods) {}
    uint32_t ImplementedRenderPluginMethods() const override { return m_Methods; }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        // Noted before the count is overwritten, so the log shows what was asked for while the
        // finished surface shows what the delegate made of it.
        heard.push_back("before " + std::to_string(params->msaaSampleCount));
        params->msaaSampleCount = 4;
    }
    void OnAfterMainDisplaySurfaceRecreate() override { heard.push_back("after"); }
    std::vector<std::string> heard;

  private:
    uint32_t m_Methods;
};

TEST_F(DisplayTest, TheRenderDelegateHearsOfEachRebuildBeforeAndAfterAndMayChangeTheRequest)
{
    Start({320, 240});
    // The rows take the two callbacks in each combination. The sample count follows the "before"
    // bit alone: with it the request for 2 becomes 4, and without it the 2 stands even though the
    // delegate is installed.
    const struct
    {
        uint32_t methods;
        std::vector<std::string> heard;
        int samples;
    } cases[] = {
        {0u, {}, 2},
        {kBeforeMainDisplaySurfaceRecreate, {"before 2"}, 4},
        {kAfterMainDisplaySurfaceRecreate, {"after"}, 2},
        {kBeforeMainDisplaySurfaceRecreate | kAfterMainDisplaySurfaceRecreate, {"before 2", "after"}, 4},
    };
    for (const auto& c : cases)
    {
        // Runs before the delegate is installed, so it is not heard. It also brings the surface
        // back to no multisampling, whichever count the last case left, so the rebuild to 2
        // samples is a real change each time.
        Rebuild(0, -1, -1);
        RebuildDelegate delegate(c.methods);
        ScopedGlobal<RenderPluginDelegate*> installed(&SetShellRenderDelegate, &delegate, nullptr);
        Rebuild(2, -1, -1);
        EXPECT_EQ(c.heard, delegate.heard) << c.methods;
        EXPECT_EQ(c.samples, Surface().msaaSamples) << c.methods;
        // The context may round a count up to one it has.
        EXPECT_GE(ReadSurfaceSampleCountGLES(Surface()), c.samples) << "as the context reports it";
    }
}

TEST_F(DisplayTest, TheMainSurfaceDiffersByRenderSizeDepthSamplesOrSRGB)
{
    Start({320, 240});
    Rebuild(4, -1, -1);
    EXPECT_GE(ReadSurfaceSampleCountGLES(Surface()), 4);
    // -1 and the screen's own 320x240 describe the same surface, so the first two rows do not
    // differ. Each other row changes a single field, so one that was left out of the comparison
    // would show.
    const struct
    {
        RenderingSurfaceParams params;
        bool differs;
    } cases[] = {
        {{4, -1, -1, 0, 0, 0}, false}, {{4, 320, 240, 0, 0, 0}, false}, {{2, -1, -1, 0, 0, 0}, true},
        {{0, -1, -1, 0, 0, 0}, true},  {{4, 160, 240, 0, 0, 0}, true},  {{4, -1, 120, 0, 0, 0}, true},
        {{4, -1, -1, 0, 1, 0}, true},  {{4, -1, -1, 1, 0, 0}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.differs, TarvoMainSurfaceDiffers(c.params))
            << c.params.msaaSampleCount << " " << c.params.renderW << "x" << c.params.renderH << " srgb "
            << c.params.srgb << " depth off " << c.params.disableDepthAndStencil;
    Rebuild(0, -1, -1);
    // Compared exactly, unlike the multisampled case: with no samples asked for there is no count
    // for the context to round up.
    EXPECT_EQ(0, ReadSurfaceSampleCountGLES(Surface()));
    EXPECT_FALSE(TarvoMainSurfaceDiffers({0, -1, -1, 0, 0, 0}));
}

TEST_F(DisplayTest, InLinearColourSpaceTheCopyIntoTheSystemBufferConvertsToSRGB)
{
    struct Case
    {
        int colorSpace;
        int expected; // of a 0.5 clear
    };
    // A clear to 0.5 is stored as 0.5 * 255, about 128. Taken as linear light, 0.5 encodes to
    // about 0.735 in sRGB, and 0.735 * 255 is about 188.
    for (const Case c : {Case{0, 128}, Case{1, 188}})
    {
        // The lambda captures nothing, so the value reaches it through a static. The initialiser
        // runs only once, hence the separate assignment on each pass.
        static int s_Space = 0;
        s_Space = c.colorSpace;
        // Installed on each pass and before Start, because the TearDown that ends a pass removes
        // it.
        SetActiveColorSpaceSource([] { return s_Space; });
        Start({320, 240});
        // A target smaller than the screen makes sure that there is a copy, the step whose
        // conversion is measured here.
        Rebuild(0, 160, 120);
        m_Device->BeginFrame();
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        m_Device->EndFrame();
        dynamic_array<uint8_t> frame(kMemTempAlloc);
        int w = 0, h = 0;
        PresentAndRead(frame, w, h);
        EXPECT_NEAR(Pixel(frame, w, h, 100, 100)[0], c.expected, 2) << "colour space " << c.colorSpace;
        TearDown();
    }
}

// Filled by the camera hook, which captures nothing and so needs a global to write to. It outlives
// a test, so the test empties it before use.
std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>> g_Retargeted;

TEST_F(DisplayTest, ALostDisplayHasItsCamerasPointedBackAtTheBackBuffer)
{
    DisplayEngineQueries queries = {};
    queries.retargetCameras = [](RenderSurfaceBase* color, RenderSurfaceBase* depth)
    { g_Retargeted.emplace_back(color, depth); };
    SetDisplayEngineQueries(queries);
    g_Retargeted.clear();
    Start({320, 240}, {{200, 100}, {100, 50}});
    NativeDisplayRecord record{};
    ASSERT_TRUE(GetDisplayRecord(1, record)); // builds the second display's surface
    UIScreen* withSurface = UIScreen::Screens()[1];
    UIScreen* withoutSurface = UIScreen::Screens()[2];
    const DisplaySurfaceGLES* s = DisplayManager::Instance().Display(withSurface)->SurfaceGLES();
    ASSERT_NE(s, nullptr);
    // The pointers are taken before the disconnect, since the surface they are read from goes away
    // with its display. Afterwards they are only compared and not dereferenced.
    const auto lost = std::make_pair(s->engineColorBuffer, s->engineDepthBuffer);
    ASSERT_EQ(DisplayManager::Instance().Display(withoutSurface)->SurfaceGLES(), nullptr);

    // The display without a surface goes first, while the list is still empty, so a call made for
    // it by mistake could not be taken for the rightful one.
    ASSERT_TRUE(UIScreen::Disconnect(withoutSurface));
    EXPECT_TRUE(g_Retargeted.empty()) << "a display that never rendered has no cameras to move";
    ASSERT_TRUE(UIScreen::Disconnect(withSurface));
    ASSERT_EQ(g_Retargeted.size(), 1u);
    EXPECT_EQ(g_Retargeted[0], lost);
    EXPECT_EQ(DisplayManager::Instance().DisplayCount(), 1u);
}

TEST(DisplaySampleCount, TheQualityLevelsAntiAliasingClampedToFour)
{
    static int s_Quality = 0;
    struct Case
    {
        bool qualitySettings;
        int antiAliasing;
        int expected;
    };
    // Results stay from 0 to 4: 8 is cut to 4 and -3 is raised to 0. In the first row the query
    // returns false and writes nothing, so its 8 must have no effect.
    const Case cases[] = {{false, 8, 0}, {true, 0, 0}, {true, 2, 2}, {true, 4, 4}, {true, 8, 4}, {true, -3, 0}};
    for (const Case& c : cases)
    {
        s_Quality = c.antiAliasing;
        DisplayEngineQueries queries = {};
        if (c.qualitySettings)
            queries.qualityAntiAliasing = [](int* samples)
            {
                *samples = s_Quality;
                return true;
            };
        else
            queries.qualityAntiAliasing = [](int*) { return false; };
        ScopedGlobal<DisplayEngineQueries> installed(&SetDisplayEngineQueries, queries, DisplayEngineQueries{});
        EXPECT_EQ(TarvoGetSurfaceSampleCount(), c.expected) << c.qualitySettings << " " << c.antiAliasing;
    }
    // The last guard has put back empty queries, so there is no function to call here, whereas the
    // first row has one that returns false. Both must give 0.
    EXPECT_EQ(TarvoGetSurfaceSampleCount(), 0) << "nothing installed";
}

TEST_F(DisplayTest, TheMainDisplayIsBuiltWithTheQualityLevelsSamples)
{
    DisplayEngineQueries queries = {};
    queries.qualityAntiAliasing = [](int* samples)
    {
        *samples = 8;
        return true;
    };
    // Has to come before Start, which builds the main surface and so settles its sample count. The
    // 8 reported is cut to 4.
    ScopedGlobal<DisplayEngineQueries> installed(&SetDisplayEngineQueries, queries, DisplayEngineQueries{});
    Start({320, 240});
    EXPECT_EQ(Surface().msaaSamples, 4);
    EXPECT_NE(Surface().msaaFB, 0u);
}

TEST_F(DisplayTest, ThePlayersStepsPresentAScreenSizedFrameAndItsScreenshotHoldsIt)
{
    Start({320, 240});
    {
        GfxDevice* previous = GetGfxDevicePtr();
        // The loop's steps reach the device through globals, so the fixture's own is put in both.
        // The enclosing block ends before the screenshot is read, and the former device is back by
        // then.
        ScopedGlobal<GfxDevice*> device(&SetGfxDevice, m_Device.get(), previous);
        ScopedGlobal<GfxDevice*> realDevice(&SetRealGfxDevice, m_Device.get(), previous);
        // A step of the frame clears the screen to a colour.
        PlayerLoopHooks& hooks = GetPlayerLoopStepTable().hooks;
        // The step table is process-wide, so the hook is kept and put back by hand once the two
        // steps have run.
        const auto savedHook = hooks.guiDisplay;
        hooks.guiDisplay = [](int, bool)
        {
            const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
            GetGfxDevice().Clear(kGfxClearColor, colour, 1.0f, 0);
        };
        RenderFrameStep();
        PresentFrameStep();
        hooks.guiDisplay = savedHook;
    }

    TemporaryFolder folder;
    const std::string path = folder.Path() + "/out.png";
    ASSERT_TRUE(GetGLESFrameSink().WriteLastFramePNG(path.c_str()));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0);
    // Set between the two read calls: the first fills in the file's own format, and the second
    // converts to the one named here. PNG_IMAGE_SIZE below depends on it too.
    image.format = PNG_FORMAT_RGBA;
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 240u);
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
    // The first pixel, one near the middle and the last. The image takes 320 * 240 * 4 = 307200
    // bytes, so the middle offset is 153608, row 120 and column 2. The offsets are multiples of 4
    // and so fall on a red byte.
    for (const size_t at : {size_t{0}, pixels.size() / 2 + 8, pixels.size() - 4})
    {
        // The clear colour times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153, with 1
        // allowed for rounding.
        EXPECT_NEAR(pixels[at + 0], 51, 1) << at;
        EXPECT_NEAR(pixels[at + 1], 102, 1) << at;
        EXPECT_NEAR(pixels[at + 2], 153, 1) << at;
    }
}
} // namespace
