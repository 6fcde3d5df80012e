// Render surfaces, framebuffers, clears, resolves, grabs and readbacks of the OpenGL ES device, live
// on the machine's driver (Mesa's software renderer here and in CI), through GfxDevice operations.
#include "GLESTestSupport.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/GLES/ShellHooksGLES.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
// glClear through the device's entry-point table, counted.
int g_SurfaceTestClearCount = 0;
// Entry that the two clear hooks below forward to. Non-null also means that a hook is still
// installed, which is how TearDown knows it has an entry to put back, so a test that restores the
// table itself sets this to null again.
decltype(&::glClear) g_SurfaceTestRealClear = nullptr;
void GL_APIENTRY CountingClearForSurfaceTests(GLbitfield mask)
{
    ++g_SurfaceTestClearCount;
    g_SurfaceTestRealClear(mask);
}
// Masks in call order. Comparing the whole vector with an expected one checks the number of
// glClear calls, their order and their exact bits in one step.
std::vector<GLbitfield> g_SurfaceTestClearMasks;
void GL_APIENTRY RecordingClearForSurfaceTests(GLbitfield mask)
{
    g_SurfaceTestClearMasks.push_back(mask);
    g_SurfaceTestRealClear(mask);
}
int g_SurfaceTestInvalidateCount = 0;
// Attachments of the latest call, cut at 10. Entries past that call's count keep what an earlier
// call left, so read no further than the count a test expects.
GLenum g_SurfaceTestInvalidated[10] = {};
// Forwards to the linked GL function and not through a saved pointer, so it needs no set-up beyond
// the table entry. The test that installs it keeps the old entry in a local and puts it back
// itself.
void GL_APIENTRY RecordingInvalidateForSurfaceTests(GLenum target, GLsizei count, const GLenum* attachments)
{
    ++g_SurfaceTestInvalidateCount;
    for (GLsizei i = 0; i < count && i < 10; ++i)
        g_SurfaceTestInvalidated[i] = attachments[i];
    ::glInvalidateFramebuffer(target, count, attachments);
}
int g_SurfaceTestViewportCount = 0;
void GL_APIENTRY CountingViewportForSurfaceTests(GLint x, GLint y, GLsizei width, GLsizei height)
{
    ++g_SurfaceTestViewportCount;
    ::glViewport(x, y, width, height);
}

// Gives each test an ES 3 device with a 32 x 24 back buffer and keeps the surfaces the helpers
// create. The device must outlive those surfaces: TearDown destroys them first, then releases the
// device's own surfaces, then drops the device.
class GLESSurfacesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* reason = nullptr;
        // A skip here leaves m_Device null, and TearDown still runs after a skipped SetUp, which
        // is why it begins with a null check.
        if (!EAGLContext::IsAvailable(&reason))
            GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
        ConsoleCapture quiet;
        // References handed out by Color and Depth stay valid.
        m_Surfaces.reserve(64);
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kGLContextLevelES3));
        ASSERT_TRUE(m_Device->InitSurfacesGLES(32, 24));
    }
    void TearDown() override
    {
        if (m_Device == nullptr)
            return;
        ConsoleCapture quiet; // destroying the active target warns
        // Tests may have destroyed some of these already. DestroyRenderSurface takes the handle by
        // reference and leaves it null, so such entries come through here as null handles.
        for (RenderSurfaceHandle& surface : m_Surfaces)
            m_Device->DestroyRenderSurface(surface);
        // Reached with a hook in place when a failed ASSERT ended a test early. The saved pointer
        // has to be cleared as well, or the next test's TearDown would write this device's entry
        // into another device's table.
        if (g_SurfaceTestRealClear != nullptr)
            m_Device->GetApi().gl.glClear = g_SurfaceTestRealClear;
        g_SurfaceTestRealClear = nullptr;
        m_Device->ReleaseSurfacesGLES();
        m_Device.reset();
    }

    GfxDeviceGLES& Device() { return *m_Device; }
    FramebufferCacheGLES& Cache() { return m_Device->GetFramebufferCacheGLES(); }

    // A texture-backed (or, without texture, renderbuffer-backed) colour surface, destroyed at the end.
    RenderSurfaceHandle& Color(int width, int height, bool texture = true, int samples = 1, int format = 0)
    {
        const TextureID id = texture ? Device().AllocateTextureID() : TextureID();
        // The reference returned below points into the vector. It holds for the 64 surfaces
        // reserved in SetUp; a 65th would reallocate and leave the references a test already has
        // dangling.
        m_Surfaces.push_back(Device().CreateRenderColorSurface(id, width, height, samples, 1, kTexDim2D, format, 0));
        return m_Surfaces.back();
    }
    // Renderbuffer-backed, since no texture ID is passed. The default format 2 has 24 depth bits
    // and 8 stencil bits; format 1 has 16 depth bits and no stencil, as the stencil-bits test
    // checks.
    RenderSurfaceHandle& Depth(int width, int height, int depthFormat = 2)
    {
        m_Surfaces.push_back(
            Device().CreateRenderDepthSurface(TextureID(), width, height, 1, 1, kTexDim2D, depthFormat, 0));
        return m_Surfaces.back();
    }
    static RenderTargetSetup Setup(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t flags = 0)
    {
        RenderTargetSetup setup;
        // Zeroes the colour slots and other fields that are not assigned below, so a setup holds
        // no stack garbage when it is compared or turned into a framebuffer key.
        std::memset(&setup, 0, sizeof(setup));
        setup.color[0] = color;
        setup.colorCount = color != nullptr ? 1 : 0;
        setup.depth = depth;
        // The face is part of the framebuffer key, so setups of the same surfaces must agree on it
        // to find the same framebuffer. The helper's setups all carry -1.
        setup.cubemapFace = -1;
        setup.flags = flags;
        return setup;
    }
    // Starts counting from zero. The real entry must be back in the table before this is called
    // again: otherwise the hook would be saved as the real function and call itself without end.
    void CountClears()
    {
        g_SurfaceTestClearCount = 0;
        g_SurfaceTestRealClear = Device().GetApi().gl.glClear;
        Device().GetApi().gl.glClear = &CountingClearForSurfaceTests;
    }
    // One pixel of the bound target.
    ColorRGBA32 ReadPixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        // EXPECT and not ASSERT, because ASSERT macros return void and this function returns a
        // colour. After a failed read the caller goes on with whatever the buffer holds, zeros
        // unless something was written.
        EXPECT_TRUE(Device().ReadbackScreenPixels(x, y, 1, 1, rgba));
        return ColorRGBA32(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    // One pixel of a texture-backed surface, read through a framebuffer of its own.
    ColorRGBA32 ReadSurfaceTexel(RenderSurfaceHandle surface, int x, int y)
    {
        // The surface must have a texture at level 0 of a 2D target; a renderbuffer-backed one has
        // to be read through ReadPixel while it is bound.
        GLWrapperGLES& gl = Device().GetApi();
        const uint32_t texture = GetSurfaceTextureNameGLES(surface);
        EXPECT_NE(texture, 0u);
        // The raw GL calls below go past the wrapper, so its record of the read binding stays as
        // it was. Binding that name again at the end makes GL agree with the record. Framebuffer
        // names belong to one context, so a record made in another context is answered with 0.
        const GLObjectHandle previousRead = gl.GetBoundFramebuffer(1);
        GLuint framebuffer = 0;
        ::glGenFramebuffers(1, &framebuffer);
        ::glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        ::glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        uint8_t rgba[4] = {};
        ::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        ::glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.GetContext() == previousRead.context ? previousRead.name : 0);
        ::glDeleteFramebuffers(1, &framebuffer);
        return ColorRGBA32(rgba[0], rgba[1], rgba[2], rgba[3]);
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::vector<RenderSurfaceHandle> m_Surfaces;
};

// Allows 2 steps per channel for the driver's rounding: 0.5 becomes 127.5 of 255 and may be stored
// as 127 or 128. The differences are taken in int, so 0 against 1 is 1 and does not wrap.
void ExpectSurfacePixelNear(const ColorRGBA32& actual, const ColorRGBA32& expected)
{
    EXPECT_LE(std::abs(actual.r - expected.r), 2) << "r " << int(actual.r) << " vs " << int(expected.r);
    EXPECT_LE(std::abs(actual.g - expected.g), 2) << "g " << int(actual.g) << " vs " << int(expected.g);
    EXPECT_LE(std::abs(actual.b - expected.b), 2) << "b " << int(actual.b) << " vs " << int(expected.b);
    EXPECT_LE(std::abs(actual.a - expected.a), 2) << "a " << int(actual.a) << " vs " << int(expected.a);
}

const float kSurfaceTestRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kSurfaceTestBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
const float kSurfaceTestGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
} // namespace

// A plain TEST without the fixture: the keys are built from surface records filled in by hand, so
// no context or driver is involved. The numbers 40, 7 and 8 merely have to differ.
TEST(FramebufferKeyGLES, KeysFollowAttachmentsFaceAndPlaceholders)
{
    RenderSurfaceGLES color = {};
    color.textureID = 40;
    color.colorSurface = 1;
    RenderSurfaceGLES placeholder = {};
    placeholder.flags = kSurfaceFlagPlaceholder;
    placeholder.colorSurface = 1;
    RenderSurfaceGLES depth = {};
    depth.colorBuffer = 7;
    depth.stencilBuffer = 8;
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = &color;
    setup.colorCount = 1;
    setup.depth = &depth;

    const FramebufferKeyGLES key = FramebufferKeyGLES::Make(setup);
    EXPECT_EQ(key.colorCount, 1);
    // Uses takes a texture ID and a buffer name, and a match on either is enough: 40 is the colour
    // texture, 8 the stencil buffer. 41 and 9 belong to neither attachment.
    EXPECT_TRUE(key.Uses(40, 0));
    EXPECT_TRUE(key.Uses(0, 8));
    EXPECT_FALSE(key.Uses(41, 9));

    RenderTargetSetup otherFace = setup;
    otherFace.cubemapFace = 3;
    EXPECT_FALSE(FramebufferKeyGLES::Make(otherFace) == key);
    // Exactly one of the two orders must hold for keys that differ. A sorted container would
    // otherwise take them for the same entry and hand out the framebuffer of the wrong face.
    EXPECT_TRUE((FramebufferKeyGLES::Make(otherFace) < key) != (key < FramebufferKeyGLES::Make(otherFace)));

    // A depth-only target: its one colour record is a placeholder and counts as no colour.
    RenderTargetSetup depthOnly = setup;
    // The setup's colorCount is still 1 here. The key's count drops to 0 because of the
    // placeholder flag alone.
    depthOnly.color[0] = &placeholder;
    const FramebufferKeyGLES depthKey = FramebufferKeyGLES::Make(depthOnly);
    EXPECT_EQ(depthKey.colorCount, 0);
    EXPECT_TRUE(depthKey.hasDepth);
    EXPECT_FALSE(depthKey == key);
}

TEST_F(GLESSurfacesTest, BackBufferIsAnFBOOfTheRequestedSize)
{
    EXPECT_EQ(Device().GetBackBufferWidthGLES(), 32);
    EXPECT_EQ(Device().GetBackBufferHeightGLES(), 24);
    RenderSurfaceHandle back = Device().GetBackBufferColorSurface();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->backBuffer, 1);
    EXPECT_EQ(Device().GetActiveRenderColorSurface(0), back);
    EXPECT_TRUE(Device().IsCurrentTargetBackBuffer());
    EXPECT_NE(Cache().GetBackBufferFramebuffer().name, 0u);

    Device().Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, kSurfaceTestBlue, 1.0f, 0);
    std::vector<uint8_t> pixels(32 * 24 * 4);
    ASSERT_TRUE(Device().ReadBackBufferPixelsGLES(pixels.data()));
    ExpectSurfacePixelNear(ColorRGBA32(pixels[0], pixels[1], pixels[2], pixels[3]), ColorRGBA32(0, 0, 255, 255));
    // The first and the last pixel are compared: 32 * 24 * 4 is 3072 bytes, so the last pixel
    // starts at 3068. Together they show that the clear and the readback both span the whole
    // buffer.
    const size_t last = pixels.size() - 4;
    ExpectSurfacePixelNear(ColorRGBA32(pixels[last], pixels[last + 1], pixels[last + 2], pixels[last + 3]),
                           ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A new frame does not need the old contents: on this driver they are cleared to black once bound.
    Cache().BeginFrame();
    // The buffer was blue before BeginFrame, so black here can only come from the clear made for
    // the new frame. ReadPixel is what causes the target to be bound.
    ExpectSurfacePixelNear(ReadPixel(5, 5), ColorRGBA32(0, 0, 0, 255));

    // Resizing replaces the back buffer.
    ASSERT_TRUE(Device().InitSurfacesGLES(8, 4));
    // No SetRenderTargets call follows the resize: the current target has to move to the new back
    // buffer by itself. Pixel (7, 3), read below, is the last one of the 8 x 4 buffer.
    EXPECT_EQ(Device().GetCurrentTargetWidth(), 8);
    EXPECT_EQ(Device().GetCurrentTargetHeight(), 4);
    Device().Clear(kGfxClearColor, kSurfaceTestGreen, 1.0f, 0);
    ExpectSurfacePixelNear(ReadPixel(7, 3), ColorRGBA32(0, 255, 0, 255));
}

TEST_F(GLESSurfacesTest, ClearOfATargetWithLoadActionDontCareClearsOnce)
{
    struct Case
    {
        bool fullViewport;
        int expectedClears;
    };
    // With the viewport over the whole target the requested clear also serves the contents that
    // need no loading, so one glClear is enough. With a viewport of 8 x 8 in a 16 x 16 target one
    // more is expected, 2 in all.
    for (const Case& c : {Case{true, 1}, Case{false, 2}})
    {
        SCOPED_TRACE(c.fullViewport ? "full viewport" : "part of the target");
        RenderSurfaceHandle& color = Color(16, 16);
        RenderSurfaceHandle& depth = Depth(16, 16);
        // Discarded before they are bound, so that the load action is set without a store action.
        // Discarding the active target would set both, as the store action test shows.
        Device().DiscardContents(color);
        Device().DiscardContents(depth);
        EXPECT_EQ(color->loadAction, kSurfaceLoadDontCare);
        Device().SetRenderTargets(Setup(color, depth));
        if (!c.fullViewport)
            Cache().SetViewport(RectInt{0, 0, 8, 8});
        // The target change is still pending at this point. Clears made while Clear applies it
        // therefore go through the hook and are part of the count.
        CountClears();
        Device().Clear(kGfxClearColor | kGfxClearDepth, kSurfaceTestRed, 1.0f, 0);
        EXPECT_EQ(g_SurfaceTestClearCount, c.expectedClears);
        EXPECT_EQ(color->loadAction, 0);
        EXPECT_EQ(depth->loadAction, 0);
        // The far corner is outside the 8 x 8 viewport of the second case and must be red there
        // too, because GL bounds a clear by the scissor and not by the viewport.
        ExpectSurfacePixelNear(ReadPixel(15, 15), ColorRGBA32(255, 0, 0, 255));
        // Later clears of the bound target are one each.
        Device().Clear(kGfxClearColor, kSurfaceTestBlue, 1.0f, 0);
        EXPECT_EQ(g_SurfaceTestClearCount, c.expectedClears + 1);
        // Put back in every round, because CountClears saves whatever the table holds when the
        // next case starts.
        Device().GetApi().gl.glClear = g_SurfaceTestRealClear;
        g_SurfaceTestRealClear = nullptr;
        Device().SetRenderTargets(Setup(Device().GetBackBufferColorSurface(), Device().GetBackBufferDepthSurface()));
    }
}

// A render target with a 24-bit depth buffer (a canvas drawn into a render texture) has the 8
// stencil bits stencil masks write; a 16-bit one has none.
TEST_F(GLESSurfacesTest, ATwentyFourBitDepthTargetHasEightStencilBits)
{
    // Depth format and the stencil bits GL must report for it.
    const std::pair<int, GLint> cases[] = {{2, 8}, {1, 0}};
    for (const auto& [depthFormat, stencilBits] : cases)
    {
        SCOPED_TRACE(depthFormat);
        Device().SetRenderTargets(Setup(Color(16, 16), Depth(16, 16, depthFormat)));
        // glGetIntegerv asks GL about the framebuffer bound now. Without this call the change
        // would still be pending and the answer would describe the previous target.
        Cache().ApplyPending();
        // Starts at a value GL does not report, so a query that writes nothing cannot pass for the
        // expected 0 bits of the 16-bit case.
        GLint bits = -1;
        ::glGetIntegerv(GL_STENCIL_BITS, &bits);
        EXPECT_EQ(bits, stencilBits);
    }
    Device().SetRenderTargets(Setup(Device().GetBackBufferColorSurface(), Device().GetBackBufferDepthSurface()));
}

TEST_F(GLESSurfacesTest, ClearLeavesTheWriteMasksAsTheyWere)
{
    RenderSurfaceHandle& color = Color(8, 8);
    Device().SetRenderTargets(Setup(color, nullptr));
    ::glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    // Red and blue writes are off at this point, and a bare glClear obeys the colour mask. A red
    // channel of 255 shows that the device opens the mask for its own clear.
    Device().Clear(kGfxClearColor, kSurfaceTestRed, 1.0f, 0);
    ExpectSurfacePixelNear(ReadPixel(1, 1), ColorRGBA32(255, 0, 0, 255));
    GLint mask[4] = {};
    ::glGetIntegerv(GL_COLOR_WRITEMASK, mask);
    // The other half of the rule: after the clear the mask is again the one set above, red off and
    // green on, and not the open one the clear needed.
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(mask[1], 1);
    ::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

TEST_F(GLESSurfacesTest, DepthAndStencilClearedAgainOnlyAfterSomethingMayHaveWrittenThem)
{
    // What comes between a depth-and-stencil clear to 1 and 0 and a second clear, and the GL clear
    // the second one makes.
    struct Case
    {
        const char* between;
        // A plain function pointer, so the lambdas in the table cannot capture. The device, the
        // cache and a second target come in as arguments instead.
        void (*run)(GfxDeviceGLES& device, FramebufferCacheGLES& cache, RenderTargetSetup other);
        uint32_t flags;
        float depth;
        int stencil;
        GLbitfield expected; // 0: no GL clear
    };
    // The device's own clear flags. The next constant holds the GL bits that the hook records for
    // the same pair; the two sets are not interchangeable.
    const uint32_t kDS = kGfxClearDepth | kGfxClearStencil;
    const GLbitfield kGLDS = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    // Depth and stencil are judged separately, by whether the value is known to be there already.
    // After a clear to 1 and 0, asking for 0.5 and 0 clears depth alone, and asking for 1 and 3
    // clears stencil alone. Colour is cleared whenever it is asked for.
    const Case cases[] = {
        {"nothing", [](GfxDeviceGLES&, FramebufferCacheGLES&, RenderTargetSetup) {}, kDS, 1.0f, 0, 0},
        {"nothing, colour too", [](GfxDeviceGLES&, FramebufferCacheGLES&, RenderTargetSetup) {}, kDS | kGfxClearColor,
         1.0f, 0, GL_COLOR_BUFFER_BIT},
        {"nothing, another depth", [](GfxDeviceGLES&, FramebufferCacheGLES&, RenderTargetSetup) {}, kDS, 0.5f, 0,
         GL_DEPTH_BUFFER_BIT},
        {"nothing, another stencil", [](GfxDeviceGLES&, FramebufferCacheGLES&, RenderTargetSetup) {}, kDS, 1.0f, 3,
         GL_STENCIL_BUFFER_BIT},
        {"a colour clear",
         [](GfxDeviceGLES& device, FramebufferCacheGLES&, RenderTargetSetup)
         { device.Clear(kGfxClearColor, kSurfaceTestBlue, 1.0f, 0); },
         kDS, 1.0f, 0, 0},
        {"a depth clear to another value",
         [](GfxDeviceGLES& device, FramebufferCacheGLES&, RenderTargetSetup)
         { device.Clear(kGfxClearDepth, kSurfaceTestBlue, 0.25f, 0); },
         kDS, 1.0f, 0, GL_DEPTH_BUFFER_BIT},
        {"a draw",
         [](GfxDeviceGLES& device, FramebufferCacheGLES&, RenderTargetSetup)
         {
             // What counts is that the cache learns of a draw, not what is drawn. No program or
             // vertex data is set up here, so GL may report errors; the loop below empties them so
             // that the test's last check sees none of these.
             device.GetApi().DrawArrays(0, 0, 3, 1);
             while (::glGetError() != GL_NO_ERROR)
             {
             }
         },
         kDS, 1.0f, 0, kGLDS},
        {"a scissor",
         [](GfxDeviceGLES& device, FramebufferCacheGLES&, RenderTargetSetup) {
             // The scissor narrows the clear to 4 x 4 of the 16 x 16 target. The second clear is
             // then made although its values match what the first one left.
             device.SetScissorRect(RectInt{0, 0, 4, 4});
         },
         kDS, 1.0f, 0, kGLDS},
        {"the frame's end", [](GfxDeviceGLES&, FramebufferCacheGLES& cache, RenderTargetSetup) { cache.EndFrame(); },
         kDS, 1.0f, 0, kGLDS},
        {"the depth invalidated",
         [](GfxDeviceGLES&, FramebufferCacheGLES& cache, RenderTargetSetup) { cache.InvalidateBound(0, true); }, kDS,
         1.0f, 0, kGLDS},
        {"another target bound and back",
         [](GfxDeviceGLES& device, FramebufferCacheGLES& cache, RenderTargetSetup other)
         {
             const RenderTargetSetup back = cache.GetActiveSetup();
             // The other target has to reach GL, hence the ApplyPending that follows. Without it
             // the switch back would replace a change that was still pending, and the case would
             // not test a real rebind.
             device.SetRenderTargets(other);
             cache.ApplyPending();
             device.SetRenderTargets(back);
         },
         kDS, 1.0f, 0, kGLDS},
        {"the same target set again at once (its framebuffer looked up, not made)",
         [](GfxDeviceGLES& device, FramebufferCacheGLES& cache, RenderTargetSetup)
         {
             RenderTargetSetup same = cache.GetActiveSetup();
             // The 0x10 flag makes SetRenderTargets act even when the setup is the one already
             // active; without it the call would change nothing. The framebuffer is the same, so
             // what is known about its depth and stencil still holds.
             same.flags |= 0x10;
             device.SetRenderTargets(same);
         },
         kDS, 1.0f, 0, 0},
        {"GL changed behind the cache",
         [](GfxDeviceGLES&, FramebufferCacheGLES& cache, RenderTargetSetup) { cache.MarkDirty(); }, kDS, 1.0f, 0,
         kGLDS},
    };
    RenderSurfaceHandle& color = Color(16, 16);
    RenderSurfaceHandle& depth = Depth(16, 16);
    RenderSurfaceHandle& otherColor = Color(16, 16);
    RenderSurfaceHandle& otherDepth = Depth(16, 16);
    g_SurfaceTestRealClear = Device().GetApi().gl.glClear;
    Device().GetApi().gl.glClear = &RecordingClearForSurfaceTests;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.between);
        Device().SetRenderTargets(Setup(color, depth));
        // Undoes the scissor case, which leaves its rectangle set, before the clear that every
        // case starts from.
        Device().DisableScissor();
        Device().Clear(kDS, kSurfaceTestRed, 1.0f, 0);
        g_SurfaceTestClearMasks.clear();
        c.run(Device(), Cache(), Setup(otherColor, otherDepth));
        // Drops the clears the step in between made itself, such as the colour clear or the depth
        // clear to 0.25, so that just the second clear is judged.
        g_SurfaceTestClearMasks.clear();
        Device().Clear(c.flags, kSurfaceTestRed, c.depth, c.stencil);
        const std::vector<GLbitfield> expected =
            c.expected == 0 ? std::vector<GLbitfield>() : std::vector<GLbitfield>{c.expected};
        EXPECT_EQ(g_SurfaceTestClearMasks, expected);
        // What the clear left is known again: a third one makes no GL clear.
        g_SurfaceTestClearMasks.clear();
        // Colour is masked out because a colour clear is made every time, as the second case of
        // the table shows, and would hide whether depth and stencil were skipped.
        Device().Clear(c.flags & kDS, kSurfaceTestRed, c.depth, c.stencil);
        EXPECT_TRUE(g_SurfaceTestClearMasks.empty());
    }
    Device().DisableScissor();
    Device().GetApi().gl.glClear = g_SurfaceTestRealClear;
    g_SurfaceTestRealClear = nullptr;
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Setting depth and stencil before a draw costs a clear that the draw may not need. The cases tell
// apart draws that can do without the real values, steps that force the held clear to GL, and the
// frame's end, which drops it.
TEST_F(GLESSurfacesTest, BackBufferDepthClearWaitsForWhatNeedsIt)
{
    // A frame's clear of the whole back buffer makes its colour at once and holds its depth and
    // stencil back; what comes next decides whether they are cleared, and the depth test GL runs.
    enum Next
    {
        kDraw,
        kReadback,
        kRenderTexture,
        kFrameEnd,
        kScissoredClear,
    };
    struct Case
    {
        const char* name;
        Next next;
        // The first value switches depth writes, the second is the comparison: 2 is LESS, 4 is
        // LEQUAL and 8 is ALWAYS.
        GfxDepthDesc depth;
        GfxStencilDesc stencil;
        std::vector<GLbitfield> expected; // the GL clears it makes
        // 0 in the cases without a draw, where the depth test is not looked at.
        GLint depthFunc;                  // GL's depth test at the draw
    };
    // The stencil states differ in whether they need real stencil values. The inert one has zero
    // masks; the keeping one has full masks, but comparison 8 and operations 0 neither reject nor
    // change anything. The testing one compares with 3 and the writing one has an operation of 2,
    // so both force the clear.
    const GfxStencilDesc off = {0, 0xFF, 0xFF, 0, 8, 0, 0, 0, 8, 0, 0, 0};
    const GfxStencilDesc inert = {1, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0};
    const GfxStencilDesc keeping = {1, 0xFF, 0xFF, 0, 8, 0, 0, 0, 8, 0, 0, 0};
    const GfxStencilDesc testing = {1, 0xFF, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0};
    const GfxStencilDesc writing = {1, 0xFF, 0xFF, 0, 8, 2, 0, 0, 8, 2, 0, 0};
    const GLbitfield kGLDS = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    // The buffer stands for a depth of 1 throughout. No fragment depth exceeds 1, so LEQUAL passes
    // everywhere and GL can run ALWAYS with the clear still held. LESS rejects a fragment at
    // exactly 1, so it needs the cleared buffer, as does a draw that writes depth.
    const Case cases[] = {
        {"draw testing LEQUAL without writing", kDraw, {0, 4}, off, {}, GL_ALWAYS},
        {"draw testing ALWAYS without writing", kDraw, {0, 8}, off, {}, GL_ALWAYS},
        {"draw with inert stencil", kDraw, {0, 4}, inert, {}, GL_ALWAYS},
        {"draw with stencil that keeps", kDraw, {0, 4}, keeping, {}, GL_ALWAYS},
        {"draw writing depth", kDraw, {1, 4}, off, {kGLDS}, GL_LEQUAL},
        {"draw testing LESS", kDraw, {0, 2}, off, {kGLDS}, GL_LESS},
        {"draw testing stencil", kDraw, {0, 4}, testing, {kGLDS}, GL_LEQUAL},
        {"draw writing stencil", kDraw, {0, 4}, writing, {kGLDS}, GL_LEQUAL},
        {"readback", kReadback, {0, 4}, off, {kGLDS}, 0},
        {"render texture bound", kRenderTexture, {0, 4}, off, {kGLDS}, 0},
        {"frame end", kFrameEnd, {0, 4}, off, {}, 0},
        {"a clear of part of the target (the held one first)", kScissoredClear, {0, 4}, off, {kGLDS, kGLDS}, 0},
    };
    RenderSurfaceHandle& color = Color(8, 8);
    g_SurfaceTestRealClear = Device().GetApi().gl.glClear;
    Device().GetApi().gl.glClear = &RecordingClearForSurfaceTests;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Cache().BeginFrame();
        // The states are set before the clear, so that between the clear and the step under test
        // nothing else happens that could release the held clear.
        Device().SetDepthState(Device().CreateDepthState(c.depth));
        Device().SetStencilState(Device().CreateStencilState(c.stencil), 0);
        g_SurfaceTestClearMasks.clear();
        Device().Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, kSurfaceTestRed, 1.0f, 0);
        // Colour goes to GL at once and alone, though all three planes were asked for.
        EXPECT_EQ(g_SurfaceTestClearMasks, std::vector<GLbitfield>{GL_COLOR_BUFFER_BIT});
        g_SurfaceTestClearMasks.clear();
        uint8_t rgba[4] = {};
        switch (c.next)
        {
        case kDraw:
            // Does what comes ahead of a draw without issuing one, so the test needs no program or
            // vertices.
            Device().PrepareForDraw();
            break;
        case kReadback:
            // The readback asks for colour alone, yet the held depth and stencil clear is still
            // made first.
            EXPECT_TRUE(Device().ReadbackScreenPixels(0, 0, 1, 1, rgba));
            break;
        case kRenderTexture:
            // Bound at once through 0x10. With a change that was merely pending, the back buffer
            // would not have been left yet when the masks are compared.
            Device().SetRenderTargets(Setup(color, nullptr, 0x10));
            break;
        case kFrameEnd:
            // Depth and stencil are thrown away at the end of the frame, so a clear still held
            // then has no reader and makes no GL call.
            Cache().EndFrame();
            break;
        case kScissoredClear:
            // 8 x 8 of the 32 x 24 back buffer. The held clear was meant for the whole buffer, so
            // it cannot be merged with this smaller one: both are made, which gives the two equal
            // masks in the table.
            Device().SetScissorRect(RectInt{0, 0, 8, 8});
            Device().Clear(kGfxClearDepth | kGfxClearStencil, kSurfaceTestRed, 1.0f, 0);
            Device().DisableScissor();
            break;
        }
        EXPECT_EQ(g_SurfaceTestClearMasks, c.expected);
        if (c.depthFunc != 0)
        {
            GLint func = 0;
            ::glGetIntegerv(GL_DEPTH_FUNC, &func);
            EXPECT_EQ(func, c.depthFunc);
        }
        // A held clear is made once, then the test GL runs is the state's again.
        Device().SetRenderTargets(Setup(Device().GetBackBufferColorSurface(), Device().GetBackBufferDepthSurface()));
        g_SurfaceTestClearMasks.clear();
        // Writing depth needs the real buffer, so this state brings out a clear that is still
        // held. It also shows that the ALWAYS used in its place does not stick: GL must be back at
        // LEQUAL.
        Device().SetDepthState(Device().CreateDepthState(GfxDepthDesc{1, 4}));
        Device().PrepareForDraw();
        GLint func = 0;
        ::glGetIntegerv(GL_DEPTH_FUNC, &func);
        EXPECT_EQ(func, static_cast<GLint>(GL_LEQUAL));
        // After the draws that managed without it, the clear is still owed and comes now. In the
        // other cases it was made earlier or dropped at the frame's end, and must not come a
        // second time.
        if (c.next == kDraw && c.expected.empty())
            EXPECT_EQ(g_SurfaceTestClearMasks, std::vector<GLbitfield>{kGLDS});
        else
            EXPECT_TRUE(g_SurfaceTestClearMasks.empty());
        Cache().EndFrame();
    }
    Device().SetDepthState(Device().CreateDepthState(GfxDepthDesc{0, 8}));
    Device().SetStencilState(Device().CreateStencilState(off), 0);
    Device().GetApi().gl.glClear = g_SurfaceTestRealClear;
    g_SurfaceTestRealClear = nullptr;
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESSurfacesTest, SameSetupTwiceChangesNothingUnlessAppliedAtOnce)
{
    RenderSurfaceHandle& color = Color(8, 8);
    // Taken as a base because the counter already includes whatever changes came before, so the
    // checks compare differences.
    const uint32_t before = Device().GetFrameStats().renderThread.renderTargetChanges;
    Device().SetRenderTargets(Setup(color, nullptr));
    Device().SetRenderTargets(Setup(color, nullptr));
    EXPECT_EQ(Device().GetFrameStats().renderThread.renderTargetChanges, before + 1);
    // Without 0x10 a target change is just recorded. GL sees it when something needs the target or
    // ApplyPending is called.
    EXPECT_TRUE(Cache().IsChangePending());
    // The same surfaces a third time, but 0x10 asks for the change at once: it is counted and
    // applied, and the framebuffer GL has bound is then the active one.
    Device().SetRenderTargets(Setup(color, nullptr, 0x10));
    EXPECT_EQ(Device().GetFrameStats().renderThread.renderTargetChanges, before + 2);
    EXPECT_FALSE(Cache().IsChangePending());
    EXPECT_EQ(Cache().GetBoundFramebuffer(), Cache().GetActiveFramebuffer());
    // One FBO per distinct attachment set.
    const size_t framebuffers = Cache().GetFramebufferCount();
    Device().SetRenderTargets(Setup(Device().GetBackBufferColorSurface(), Device().GetBackBufferDepthSurface()));
    Device().SetRenderTargets(Setup(color, nullptr));
    EXPECT_EQ(Cache().GetFramebufferCount(), framebuffers);
}

TEST_F(GLESSurfacesTest, ViewportIsIssuedOnlyWhenItChangesAndNotWhileATargetIsPending)
{
    RenderSurfaceHandle& color = Color(16, 8);
    GLFunctionTable& table = Device().GetApi().gl;
    // Kept in a local and put back at the end of the test, because TearDown restores glClear
    // alone.
    const auto realViewport = table.glViewport;
    table.glViewport = &CountingViewportForSurfaceTests;
    g_SurfaceTestViewportCount = 0;
    Device().SetRenderTargets(Setup(color, nullptr));
    // Both rectangles arrive while the target change is pending. The first is overwritten without
    // reaching GL, and applying the change issues one glViewport with the 8 x 8 one.
    Cache().SetViewport(RectInt{0, 0, 4, 4});
    Cache().SetViewport(RectInt{0, 0, 8, 8});
    EXPECT_EQ(g_SurfaceTestViewportCount, 0);
    Cache().ApplyPending();
    EXPECT_EQ(g_SurfaceTestViewportCount, 1);
    GLint viewport[4] = {};
    ::glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 8);
    // The same rectangle again makes no call. Moving its origin to (1, 1) with the size unchanged
    // does, so the position is compared as well as the size.
    Cache().SetViewport(RectInt{0, 0, 8, 8});
    EXPECT_EQ(g_SurfaceTestViewportCount, 1);
    Cache().SetViewport(RectInt{1, 1, 8, 8});
    EXPECT_EQ(g_SurfaceTestViewportCount, 2);
    // After GL changed behind the cache's back the next apply sets the viewport again.
    Cache().MarkDirty();
    // No target change is pending here and the rectangle is the same. The third call comes purely
    // from the cache having given up what it knew of GL's state.
    Cache().ApplyPending();
    EXPECT_EQ(g_SurfaceTestViewportCount, 3);
    table.glViewport = realViewport;
}

TEST_F(GLESSurfacesTest, FramebufferTakesTheNameItsAttachmentsAgreeOn)
{
    if (!GetGraphicsCaps().glesHasDebugLabel)
        GTEST_SKIP() << "no debug labels";
    RenderSurfaceHandle& color = Color(8, 8);
    RenderSurfaceHandle& depth = Depth(8, 8);
    RenderSurfaceHandle& other = Color(8, 8, false);
    Device().SetRenderSurfaceName(color, "Shadows");
    Device().SetRenderSurfaceName(depth, "Shadows");
    Device().SetRenderSurfaceName(other, "Glow");
    char label[64] = {};
    int length = 0;
    Device().SetRenderTargets(Setup(color, depth));
    Device().GetApi().GetObjectLabel(9, Cache().GetActiveFramebuffer().name, sizeof(label), &length, label);
    EXPECT_STREQ(label, "Shadows");
    std::memset(label, 0, sizeof(label));
    // The colour is called Glow and the depth Shadows, so there is no common name, and the
    // framebuffer gets an empty label instead of one of the two.
    Device().SetRenderTargets(Setup(other, depth));
    Device().GetApi().GetObjectLabel(9, Cache().GetActiveFramebuffer().name, sizeof(label), &length, label);
    EXPECT_STREQ(label, "");
}

TEST_F(GLESSurfacesTest, FrameEndInvalidatesOnlyTheBackBuffersDepthAndStencil)
{
    ASSERT_TRUE(GetGraphicsCaps().glesHasInvalidateFramebuffer);
    GLFunctionTable& table = Device().GetApi().gl;
    const auto realInvalidate = table.glInvalidateFramebuffer;
    table.glInvalidateFramebuffer = &RecordingInvalidateForSurfaceTests;
    g_SurfaceTestInvalidateCount = 0;
    Cache().BeginFrame();
    Device().Clear(kGfxClearColor, kSurfaceTestRed, 1.0f, 0);
    Cache().EndFrame();
    // One call covers both planes. The attachment names are those of a framebuffer object, because
    // the back buffer is one here and not the context's default framebuffer.
    EXPECT_EQ(g_SurfaceTestInvalidateCount, 1);
    EXPECT_EQ(g_SurfaceTestInvalidated[0], static_cast<GLenum>(GL_DEPTH_ATTACHMENT));
    EXPECT_EQ(g_SurfaceTestInvalidated[1], static_cast<GLenum>(GL_STENCIL_ATTACHMENT));
    // Colour must outlive the end of the frame, since it is what gets shown or read. Red here
    // shows that it was not invalidated along with the rest.
    ExpectSurfacePixelNear(ReadPixel(0, 0), ColorRGBA32(255, 0, 0, 255));
    // Nothing when a render texture is bound at the end.
    RenderSurfaceHandle& color = Color(4, 4);
    // Bound at once, so the render texture really is the bound target when the frame ends. Its
    // contents may be needed in a later frame, and the count stays at 1.
    Device().SetRenderTargets(Setup(color, nullptr, 0x10));
    Cache().EndFrame();
    EXPECT_EQ(g_SurfaceTestInvalidateCount, 1);
    table.glInvalidateFramebuffer = realInvalidate;
}

TEST_F(GLESSurfacesTest, DepthOnlyTargetWithATextureAndDepthCopy)
{
    // A shadow-map style target: a placeholder colour record and a depth texture.
    m_Surfaces.push_back(
        Device().CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, kTexDim2D, 0, kSurfaceFlagPlaceholder));
    RenderSurfaceHandle& placeholder = m_Surfaces.back();
    m_Surfaces.push_back(Device().CreateRenderDepthSurface(Device().AllocateTextureID(), 8, 8, 1, 1, kTexDim2D, 2,
                                                           kSurfaceFlagDepthCompare));
    RenderSurfaceHandle& depth = m_Surfaces.back();
    EXPECT_TRUE(IsPlaceholderSurfaceGLES(placeholder));
    EXPECT_NE(GetSurfaceTextureNameGLES(depth), 0u);
    // Applied at once, because the completeness check below asks GL about the framebuffer that is
    // bound at that moment.
    Device().SetRenderTargets(Setup(placeholder, depth, 0x10));
    EXPECT_EQ(FramebufferKeyGLES::Make(Cache().GetActiveSetup()).colorCount, 0);
    EXPECT_EQ(::glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Colour is asked for although the framebuffer has no colour attachment. The request has to
    // pass without a GL error.
    Device().Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, kSurfaceTestRed, 1.0f, 0);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Depth of a renderbuffer target copied into the texture.
    RenderSurfaceHandle& color = Color(8, 8);
    RenderSurfaceHandle& bufferDepth = Depth(8, 8);
    Device().SetRenderTargets(Setup(color, bufferDepth, 0x10));
    Device().Clear(kGfxClearDepth, kSurfaceTestRed, 0.25f, 0);
    // Copies from a renderbuffer into a texture, so other attachments may be bound on the way. The
    // target that was active before the copy must still be the active one after it.
    Device().ResolveDepthIntoTexture(color, depth);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(Device().GetActiveRenderColorSurface(0), color);
}

TEST_F(GLESSurfacesTest, DepthSurfaceAsColourTargetIsRefused)
{
    RenderSurfaceHandle& depth = Depth(8, 8);
    const uint32_t before = Device().GetFrameStats().renderThread.renderTargetChanges;
    ConsoleCapture console;
    // The refusal comes before anything is recorded: the change counter stands still and the back
    // buffer remains the target, so later draws have somewhere to go.
    Device().SetRenderTargets(Setup(depth, nullptr));
    EXPECT_TRUE(console.Contains("SetRenderTargets: Cannot set a depth surface as a color render target"));
    EXPECT_EQ(Device().GetFrameStats().renderThread.renderTargetChanges, before);
    EXPECT_TRUE(Device().IsCurrentTargetBackBuffer());
}

TEST_F(GLESSurfacesTest, DestroyingTheActiveRenderTextureFallsBackToTheBackBuffer)
{
    RenderSurfaceHandle& color = Color(16, 16);
    RenderSurfaceHandle& depth = Depth(16, 16);
    Device().SetRenderTargets(Setup(color, depth));
    Device().Clear(kGfxClearColor, kSurfaceTestGreen, 1.0f, 0);
    ExpectSurfacePixelNear(ReadPixel(3, 3), ColorRGBA32(0, 255, 0, 255));
    const size_t framebuffers = Cache().GetFramebufferCount();
    // Saved now, because the handle is null after the destroy and the lookup below needs the ID.
    const int32_t textureID = color->textureID;
    {
        ConsoleCapture console;
        Device().DestroyRenderSurface(color);
        EXPECT_TRUE(
            console.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."))
            << console.Text();
    }
    EXPECT_EQ(color, nullptr);
    // Exactly one framebuffer goes, the one that had this surface attached. If it stayed, a later
    // surface that reused the texture's ID could be given a framebuffer with a dead attachment.
    EXPECT_EQ(Cache().GetFramebufferCount(), framebuffers - 1);
    TextureRecordGLES record;
    EXPECT_FALSE(FindSurfaceTextureGLES(textureID, record));
    EXPECT_EQ(Device().GetActiveRenderColorSurface(0), Device().GetBackBufferColorSurface());
    // Depth falls back together with colour, although the depth surface itself still exists. Kept
    // alone, it would be a 16 x 16 depth buffer beside a 32 x 24 colour buffer.
    EXPECT_EQ(Device().GetActiveRenderDepthSurface(), Device().GetBackBufferDepthSurface());

    // Later work reaches the back buffer.
    Device().Clear(kGfxClearColor, kSurfaceTestRed, 1.0f, 0);
    std::vector<uint8_t> pixels(32 * 24 * 4);
    ASSERT_TRUE(Device().ReadBackBufferPixelsGLES(pixels.data()));
    // Pixel 40 of rows 32 wide is (8, 1), a point away from the corner.
    ExpectSurfacePixelNear(ColorRGBA32(pixels[4 * 40], pixels[4 * 40 + 1], pixels[4 * 40 + 2], pixels[4 * 40 + 3]),
                           ColorRGBA32(255, 0, 0, 255));
    // A destroyed surface that is not active goes silently.
    ConsoleCapture console;
    Device().DestroyRenderSurface(depth);
    EXPECT_FALSE(console.Contains("Destroying active render texture"));
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESSurfacesTest, MultisampledTargetResolvesToTheClearColour)
{
    ASSERT_TRUE(GetGraphicsCaps().hasMultiSample);
    // Renderbuffer-backed with 4 samples asked for. The surface records the count the driver
    // grants, at most glesMaxSamples, which is why the check below takes the smaller of the two.
    RenderSurfaceHandle& source = Color(16, 16, false, 4);
    RenderSurfaceHandle& destination = Color(16, 16);
    EXPECT_EQ(source->samples, std::min(4, GetGraphicsCaps().glesMaxSamples));
    EXPECT_NE(AsSurfaceGLES(source)->colorBuffer, 0u);
    // Bound at once so that the GL_SAMPLES query describes this framebuffer.
    Device().SetRenderTargets(Setup(source, nullptr, 0x10));
    EXPECT_GT(Device().GetApi().GetInteger(GL_SAMPLES), 1);
    // Chosen to land on whole bytes: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153. The resolved
    // colour then has no rounding to argue about.
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    Device().Clear(kGfxClearColor, color, 1.0f, 0);
    Device().ResolveColorSurface(source, destination);
    const ColorRGBA32 expected(51, 102, 153, 255);
    ExpectSurfacePixelNear(ReadSurfaceTexel(destination, 0, 0), expected);
    ExpectSurfacePixelNear(ReadSurfaceTexel(destination, 15, 15), expected);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Readbacks of the multisampled target read a resolved copy.
    ExpectSurfacePixelNear(ReadPixel(8, 8), expected);
    ImageBuffer image(2, 2, kTexFormatRGBA32);
    // Reads 2 x 2 pixels from (4, 4) to the image's origin. Byte 4 of row 1 is where pixel (1, 1)
    // starts at 4 bytes per pixel, the last one written.
    ASSERT_TRUE(Device().ReadbackImage(image, 4, 4, 2, 2, 0, 0));
    ExpectSurfacePixelNear(
        ColorRGBA32(image.GetRowPtr(1)[4], image.GetRowPtr(1)[5], image.GetRowPtr(1)[6], image.GetRowPtr(1)[7]),
        expected);
    // A grab of a part needs a resolve first; the destination gets the region at its origin.
    RenderSurfaceHandle& part = Color(4, 4);
    // ES 3 lets a multisampled framebuffer be blitted only between identical rectangles, so moving
    // the region from (2, 2) to (0, 0) cannot be done in the resolving blit itself. Texel (3, 3)
    // is the far corner of the 4 x 4 result.
    Device().GrabIntoRenderTexture(part, nullptr, 2, 2, 4, 4);
    ExpectSurfacePixelNear(ReadSurfaceTexel(part, 3, 3), expected);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    ConsoleCapture console;
    Device().ResolveColorSurface(source, Device().GetBackBufferDepthSurface());
    EXPECT_TRUE(console.Contains("RenderTexture: Resolving non-color surfaces."));
    // Source and destination swapped, so the target of the resolve is now the renderbuffer-backed
    // surface, which has no texture. That is reported on the console.
    Device().ResolveColorSurface(destination, source);
    EXPECT_TRUE(console.Contains("RenderTexture: Resolving NULL buffers."));
}

TEST_F(GLESSurfacesTest, GrabCopiesTheBoundTargetIntoARenderTexture)
{
    RenderSurfaceHandle& source = Color(16, 16);
    RenderSurfaceHandle& destination = Color(8, 8);
    Device().SetRenderTargets(Setup(source, nullptr));
    Device().Clear(kGfxClearColor, kSurfaceTestBlue, 1.0f, 0);
    // The region runs from (4, 4) to (12, 12), inside the 16 x 16 source, and fills the
    // destination exactly. Texel (7, 7) is the last one copied.
    Device().GrabIntoRenderTexture(destination, nullptr, 4, 4, 8, 8);
    ExpectSurfacePixelNear(ReadSurfaceTexel(destination, 7, 7), ColorRGBA32(0, 0, 255, 255));
    // The back buffer is never a grab destination.
    Device().GrabIntoRenderTexture(Device().GetBackBufferColorSurface(), nullptr, 0, 0, 4, 4);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESSurfacesTest, ReadbackImageConvertsAndRefusesWhatDoesNotFit)
{
    RenderSurfaceHandle& color = Color(8, 8);
    Device().SetRenderTargets(Setup(color, nullptr));
    const float c[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    Device().Clear(kGfxClearColor, c, 1.0f, 0);

    ImageBuffer rgba(8, 8, kTexFormatRGBA32);
    ASSERT_TRUE(Device().ReadbackImage(rgba, 0, 0, 8, 8, 0, 0));
    // Row 7, byte 28 is pixel (7, 7), since 7 * 4 is 28. The 0.5 in green is expected as 128, and
    // the tolerance also admits 127.
    ExpectSurfacePixelNear(
        ColorRGBA32(rgba.GetRowPtr(7)[28], rgba.GetRowPtr(7)[29], rgba.GetRowPtr(7)[30], rgba.GetRowPtr(7)[31]),
        ColorRGBA32(255, 128, 0, 255));

    ImageBuffer rgb(6, 6, kTexFormatRGB24);
    // A known filler, so that bytes the readback must not touch can be told from written ones. 6 *
    // 6 * 3 covers the image at 3 bytes per pixel.
    std::memset(rgb.GetImageData(), 0x11, 6 * 6 * 3);
    ASSERT_TRUE(Device().ReadbackImage(rgb, 0, 0, 2, 2, 3, 4));
    // The 2 x 2 block goes to (3, 4). Pixel x = 3 starts at byte 9, so this is its red; byte 13 of
    // row 5 is the green of x = 4. Byte 8 belongs to x = 2, just left of the block, and row 3 lies
    // just before it.
    EXPECT_EQ(rgb.GetRowPtr(4)[9], 255);
    EXPECT_NEAR(rgb.GetRowPtr(5)[13], 128, 2);
    EXPECT_EQ(rgb.GetRowPtr(4)[8], 0x11); // outside the rectangle
    EXPECT_EQ(rgb.GetRowPtr(3)[9], 0x11);

    // A rectangle past the image, and a format without a readback, change nothing.
    ConsoleCapture console;
    // At (3, 4) a 4 x 4 block would end at (7, 8) in a 6 x 6 image. It is refused as a whole and
    // not cut to fit.
    EXPECT_FALSE(Device().ReadbackImage(rgb, 0, 0, 4, 4, 3, 4));
    EXPECT_TRUE(console.Contains("ReadbackImage"));
    // A format of 2 bytes per pixel that the readback does not convert to. The filler must still
    // be there after the refusal.
    ImageBuffer compressed(8, 8, kTexFormatRGBA4444);
    std::memset(compressed.GetImageData(), 0x22, 8 * 8 * 2);
    EXPECT_FALSE(Device().ReadbackImage(compressed, 0, 0, 8, 8, 0, 0));
    EXPECT_EQ(compressed.GetRowPtr(0)[0], 0x22);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESSurfacesTest, AliasesShareOneStorage)
{
    RenderSurfaceHandle& original = Color(8, 8);
    const TextureID aliasID = Device().AllocateTextureID();
    m_Surfaces.push_back(Device().CreateAliasedRenderSurface(aliasID, original));
    RenderSurfaceHandle& alias = m_Surfaces.back();
    TextureRecordGLES originalRecord, aliasRecord;
    ASSERT_TRUE(FindSurfaceTextureGLES(original->textureID, originalRecord));
    ASSERT_TRUE(FindSurfaceTextureGLES(aliasID.m_ID, aliasRecord));
    // Two texture IDs lead to one GL name. The storage is counted in sharedCount, 2 at this point,
    // and the GL texture lives until that count runs out.
    EXPECT_EQ(aliasRecord.name, originalRecord.name);
    EXPECT_EQ(*AsSurfaceGLES(original)->sharedCount, 2);

    const int32_t originalID = original->textureID;
    Device().DestroyRenderSurface(original);
    EXPECT_FALSE(FindSurfaceTextureGLES(originalID, originalRecord));
    // Destroying the original removes its ID from the lookup but must leave the GL object alone,
    // because the alias still renders into it.
    EXPECT_TRUE(::glIsTexture(aliasRecord.name));
    EXPECT_EQ(*AsSurfaceGLES(alias)->sharedCount, 1);
    // The survivor still renders.
    Device().SetRenderTargets(Setup(alias, nullptr));
    Device().Clear(kGfxClearColor, kSurfaceTestGreen, 1.0f, 0);
    ExpectSurfacePixelNear(ReadSurfaceTexel(alias, 1, 1), ColorRGBA32(0, 255, 0, 255));

    // The last holder goes, and this time the GL texture goes with it.
    Device().DestroyRenderSurface(alias);
    EXPECT_FALSE(::glIsTexture(aliasRecord.name));
    EXPECT_FALSE(FindSurfaceTextureGLES(aliasID.m_ID, aliasRecord));
}

TEST_F(GLESSurfacesTest, DestroyingAnAliasOfTheBoundTargetKeepsRenderingIntoIt)
{
    // Renderbuffer-backed: the alias shares the renderbuffer, and so the FBO key.
    RenderSurfaceHandle& original = Color(8, 8, false);
    m_Surfaces.push_back(Device().CreateAliasedRenderSurface(Device().AllocateTextureID(), original));
    RenderSurfaceHandle& alias = m_Surfaces.back();
    // Paints the back buffer a colour of its own. Should the destroy below wrongly switch the
    // target, the green clear would land here, and the blue check at the end would catch it.
    Device().Clear(kGfxClearColor, kSurfaceTestBlue, 1.0f, 0); // the back buffer
    Device().SetRenderTargets(Setup(original, nullptr, 0x10));
    // The alias has the same renderbuffer as the bound target, so dropping framebuffers by
    // attachment also hits the one in use. The original must stay active and the next clear must
    // find a valid framebuffer for it.
    Device().DestroyRenderSurface(alias);
    EXPECT_EQ(Device().GetActiveRenderColorSurface(0), original);
    Device().Clear(kGfxClearColor, kSurfaceTestGreen, 1.0f, 0);
    ExpectSurfacePixelNear(ReadPixel(2, 2), ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(Cache().GetBoundFramebuffer(), Cache().GetActiveFramebuffer());
    std::vector<uint8_t> pixels(32 * 24 * 4);
    ASSERT_TRUE(Device().ReadBackBufferPixelsGLES(pixels.data()));
    ExpectSurfacePixelNear(ColorRGBA32(pixels[0], pixels[1], pixels[2], pixels[3]), ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESSurfacesTest, StoreActionInvalidatesWhenTheTargetIsLeft)
{
    ASSERT_TRUE(GetGraphicsCaps().glesHasInvalidateFramebuffer);
    RenderSurfaceHandle& color = Color(8, 8);
    Device().SetRenderTargets(Setup(color, nullptr, 0x10));
    // The surface is active, so both ends are marked: what it holds need not be stored when the
    // target is left, and need not be loaded when it is bound again.
    Device().DiscardContents(color);
    EXPECT_EQ(color->storeAction, 1);
    EXPECT_EQ(color->loadAction, kSurfaceLoadDontCare);
    Device().SetRenderTargets(Setup(Device().GetBackBufferColorSurface(), Device().GetBackBufferDepthSurface()));
    // The store action is used up by leaving the target. If it stayed set, contents rendered later
    // would be thrown away the next time the target was left.
    EXPECT_EQ(color->storeAction, 0);
    // Not active: nothing to invalidate later, only the load action.
    Device().DiscardContents(color);
    EXPECT_EQ(color->storeAction, 0);
    // Bound again, the contents are cleared before the first use.
    Device().SetRenderTargets(Setup(color, nullptr));
    uint8_t rgba[4] = {};
    ASSERT_TRUE(Device().ReadbackScreenPixels(0, 0, 1, 1, rgba));
    ExpectSurfacePixelNear(ColorRGBA32(rgba[0], rgba[1], rgba[2], rgba[3]), ColorRGBA32(0, 0, 0, 255));
    // The load action too is used once. Left in place, it would clear the contents again at a
    // later bind.
    EXPECT_EQ(color->loadAction, 0);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESSurfacesTest, MipsOfAMipmappedTargetAreMadeAfterRenderingIntoIt)
{
    const TextureID id = Device().AllocateTextureID();
    m_Surfaces.push_back(
        Device().CreateRenderColorSurface(id, 8, 8, 1, 1, kTexDim2D, 0, kSurfaceFlagMipChain | kSurfaceFlagHasMips));
    RenderSurfaceHandle& color = m_Surfaces.back();
    TextureRecordGLES record;
    ASSERT_TRUE(FindSurfaceTextureGLES(id.m_ID, record));
    // 8, 4, 2 and 1 make four levels, so level 3 is the 1 x 1 one read below.
    EXPECT_EQ(record.mipCount, 4);
    Device().SetRenderTargets(Setup(color, nullptr));
    Device().Clear(kGfxClearColor, kSurfaceTestRed, 1.0f, 0);
    EXPECT_EQ(Device().GetFramebufferCacheGroupGLES().GetMipQueueSize(), 1u);
    Device().SetRenderTargets(Setup(Device().GetBackBufferColorSurface(), Device().GetBackBufferDepthSurface()));
    // This clear needs the back buffer, so the switch away from the mipmapped target is complete
    // after it. The mips are made by then and the queue is empty.
    Device().Clear(kGfxClearColor, kSurfaceTestBlue, 1.0f, 0);
    EXPECT_EQ(Device().GetFramebufferCacheGroupGLES().GetMipQueueSize(), 0u);
    // Level 3 (1 x 1) holds the target's colour.
    GLuint framebuffer = 0;
    ::glGenFramebuffers(1, &framebuffer);
    ::glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    ::glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record.name, 3);
    uint8_t rgba[4] = {};
    ::glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    ::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    ::glDeleteFramebuffers(1, &framebuffer);
    // The raw calls above bound and deleted a framebuffer without telling the wrapper or the
    // cache. Both have to forget what they knew, or the next bind could be skipped as already
    // done.
    Device().GetApi().ResetState();
    Cache().MarkDirty();
    ExpectSurfacePixelNear(ColorRGBA32(rgba[0], rgba[1], rgba[2], rgba[3]), ColorRGBA32(255, 0, 0, 255));
    // A destroyed surface leaves the queue.
    Device().SetRenderTargets(Setup(color, nullptr));
    Device().Clear(kGfxClearColor, kSurfaceTestRed, 1.0f, 0);
    EXPECT_EQ(Device().GetFramebufferCacheGroupGLES().GetMipQueueSize(), 1u);
    Device().DestroyRenderSurface(color);
    EXPECT_EQ(Device().GetFramebufferCacheGroupGLES().GetMipQueueSize(), 0u);
}

TEST_F(GLESSurfacesTest, SurfaceDestroyedInAnotherContextLeavesThatContextsFBOsUntilItIsCurrent)
{
    GLWrapperGLES& gl = Device().GetApi();
    EAGLContext* first = EAGLContext::CurrentContext();
    ASSERT_NE(first, nullptr);
    RenderSurfaceHandle& color = Color(8, 8);
    Device().SetRenderTargets(Setup(color, nullptr, 0x10));

    // In one share group the contexts have textures and renderbuffers in common, but framebuffer
    // objects belong to the context that made them. So one surface can have a framebuffer in each
    // of two caches.
    EAGLContext* second = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3, first->Sharegroup());
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(second));
    // The wrapper's record of GL state described the other context. It is reset after a switch so
    // that calls needed in this one are not left out.
    gl.ResetState();
    {
        // Joins the device's cache group, which is how destroying a surface reaches this cache
        // while its context is not current. The enclosing block decides when it is destroyed, and
        // its own context must be current then.
        FramebufferCacheGLES secondCache(gl, Device().GetFramebufferCacheGroupGLES());
        FramebufferCacheGLES& firstCache = Cache();
        Device().SetCurrentFramebufferCacheGLES(&secondCache);
        Device().SetRenderTargets(Setup(color, nullptr, 0x10));
        const size_t secondCount = secondCache.GetFramebufferCount();
        const GLuint secondFramebuffer = secondCache.GetBoundFramebuffer().name;
        EXPECT_TRUE(::glIsFramebuffer(secondFramebuffer));

        // The surface is destroyed from the first context, where the second context's framebuffer
        // name means nothing or names another object. Deleting it here would hit the wrong one.
        ASSERT_TRUE(EAGLContext::SetCurrentContext(first));
        gl.ResetState();
        Device().SetCurrentFramebufferCacheGLES(&firstCache);
        {
            ConsoleCapture quiet;
            Device().DestroyRenderSurface(color);
        }
        // The other context's FBO leaves its cache at once (the names may be reused) and is
        // deleted when that context is current.
        EXPECT_EQ(secondCache.GetFramebufferCount(), secondCount - 1);
        EXPECT_EQ(secondCache.GetPendingDeletionCount(), 1u);

        ASSERT_TRUE(EAGLContext::SetCurrentContext(second));
        gl.ResetState();
        // The object still exists in GL, although its cache gave up the entry. Making the context
        // current did not delete it; handing the device this cache, on the next line, does.
        EXPECT_TRUE(::glIsFramebuffer(secondFramebuffer));
        Device().SetCurrentFramebufferCacheGLES(&secondCache);
        EXPECT_FALSE(::glIsFramebuffer(secondFramebuffer));
        EXPECT_EQ(secondCache.GetPendingDeletionCount(), 0u);
        EXPECT_EQ(Device().GetActiveRenderColorSurface(0), Device().GetBackBufferColorSurface());

        // The device must stop pointing at the second cache before that cache goes out of scope.
        // The second context is then made current once more, so that the cache's destructor runs
        // where its framebuffers live.
        ASSERT_TRUE(EAGLContext::SetCurrentContext(first));
        gl.ResetState();
        Device().SetCurrentFramebufferCacheGLES(&firstCache);
        ASSERT_TRUE(EAGLContext::SetCurrentContext(second));
    }
    ASSERT_TRUE(EAGLContext::SetCurrentContext(first));
    gl.ResetState();
    EAGLContext::Destroy(second);
    // The second cache has left the group. Had it stayed, the next surface destroyed would be
    // announced to a cache that no longer exists.
    EXPECT_EQ(Device().GetFramebufferCacheGroupGLES().GetCacheCount(), 1u);
}

TEST_F(GLESSurfacesTest, DeviceGoesCleanlyWithoutAnExplicitRelease)
{
    // The device's own context goes before its members: the surfaces then free only memory.
    ConsoleCapture quiet;
    // The fixture's device stays alive during the test. Its context is set aside so that the
    // second device starts with none current, and is put back afterwards.
    EAGLContext* previous = EAGLContext::CurrentContext();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    {
        // ReleaseSurfacesGLES is not called on this one, so leaving the block tests the destructor
        // on its own, with the back buffer still there.
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGLContextLevelES3));
        RenderSurfaceHandle color =
            device.CreateRenderColorSurface(device.AllocateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
        device.SetRenderTargets(Setup(color, nullptr));
        device.Clear(kGfxClearColor, kSurfaceTestRed, 1.0f, 0);
        device.DestroyRenderSurface(color);
        // The back buffer takes the display's size at Init.
        int displayWidth = 0, displayHeight = 0;
        GetMainDisplaySizeGLES(&displayWidth, &displayHeight);
        EXPECT_EQ(device.GetBackBufferWidthGLES(), displayWidth);
        EXPECT_NE(device.GetBackBufferColorSurface(), nullptr);
    }
    ASSERT_TRUE(EAGLContext::SetCurrentContext(previous));
    // The current wrapper is set apart from the current context, so both are returned to the
    // fixture's device before TearDown uses it.
    GLWrapperGLES::SetCurrent(&Device().GetApi());
}

// Stands outside the fixture because that one makes an ES 3 device. The same basic path of
// discard, clear, readback, grab and fallback is run here at the ES 2 level.
TEST(GLESSurfacesES2, TargetsClearsAndFallbackOnAnES2Device)
{
    const char* reason = nullptr;
    if (!EAGLContext::IsAvailable(&reason))
        GTEST_SKIP() << "No OpenGL ES context";
    ConsoleCapture console;
    EAGLContext* previous = EAGLContext::CurrentContext();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    {
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGLContextLevelES2));
        ASSERT_TRUE(device.InitSurfacesGLES(16, 16));
        RenderSurfaceHandle color =
            device.CreateRenderColorSurface(device.AllocateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
        RenderSurfaceHandle depth = device.CreateRenderDepthSurface(TextureID(), 8, 8, 1, 1, kTexDim2D, 2, 0);
        RenderTargetSetup setup;
        std::memset(&setup, 0, sizeof(setup));
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        setup.cubemapFace = -1;
        // Discarded before the first bind, so the clear below also covers the path for contents
        // that need no loading. Pixel (7, 7), read after it, is the last one of the 8 x 8 target.
        device.DiscardContents(color);
        device.SetRenderTargets(setup);
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, green, 1.0f, 0);
        uint8_t rgba[4] = {};
        ASSERT_TRUE(device.ReadbackScreenPixels(7, 7, 1, 1, rgba));
        EXPECT_EQ(rgba[1], 255);
        RenderSurfaceHandle grab =
            device.CreateRenderColorSurface(device.AllocateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
        // Core ES 2 has no glBlitFramebuffer and no separate read framebuffer, so the copy has to
        // work without them. The glGetError at the end of the test also covers this call.
        device.GrabIntoRenderTexture(grab, nullptr, 0, 0, 4, 4);
        // The surface is the active target, so the device returns to the back buffer. The blue
        // clear and the readback below check that work really arrives there: byte 2 is the blue of
        // the first pixel.
        device.DestroyRenderSurface(color);
        EXPECT_TRUE(device.IsCurrentTargetBackBuffer());
        const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        device.Clear(kGfxClearColor, blue, 1.0f, 0);
        std::vector<uint8_t> pixels(16 * 16 * 4);
        ASSERT_TRUE(device.ReadBackBufferPixelsGLES(pixels.data()));
        EXPECT_EQ(pixels[2], 255);
        device.DestroyRenderSurface(depth);
        device.DestroyRenderSurface(grab);
        EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Called while the device's context is still there, so the GL objects of the back buffer
        // can be deleted. The test above covers leaving without it.
        device.ReleaseSurfacesGLES();
    }
    ASSERT_TRUE(EAGLContext::SetCurrentContext(previous));
}
