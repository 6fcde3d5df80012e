/*
 * Compares what the interface for native plug-ins answers with the device's own state: the Metal
 * device and bundle, the current command buffer and encoder, and the textures behind a render
 * surface handle. The first tests run on a directly created device. The last two put a threaded
 * client in front, so a handle made on the main thread stands for a record of the back end, and a
 * plug-in callback queries the interface on the render thread. Such a callback receives only an
 * int, so it shares state with its test through a file-level pointer, set before registration and
 * cleared after unregistration.
 */
#include "Runtime/GfxDevice/GfxPluginEvents.h"
#include "Runtime/GfxDevice/Metal/GraphicsMetalInterface.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceFixture.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <string>

namespace
{
// Usable before a device exists: the first test calls through it then and expects null answers,
// not a missing interface.
const GraphicsMetalInterface& Metal()
{
    return *GetGraphicsMetalInterface();
}

TEST_F(MetalDeviceTest, InterfaceAnswersTheLiveDevicesObjects)
{
    EXPECT_EQ(nullptr, Metal().MetalDevice()); // no device yet
    EXPECT_EQ(nullptr, Metal().CurrentCommandEncoder());
    ASSERT_NE(nullptr, MakeDevice());
    ASSERT_NE(nullptr, Metal().MetalBundle());
    EXPECT_STREQ("/System/Library/Frameworks/Metal.framework", Metal().MetalBundle()->bundlePath());
    EXPECT_NE(nullptr, Metal().MetalBundle()->classNamed("MTLTextureDescriptor"));
    EXPECT_EQ(D().GetNativeDevicePointer(), Metal().MetalDevice());
    EXPECT_EQ(GetGfxDevice().GetNativeDevicePointer(), Metal().MetalDevice());

    D().BeginFrame();
    RenderSurfaceHandle color = Color(8, 8, 1, 7);
    D().SetRenderTargets(Setup(color, nullptr));
    EXPECT_EQ(D().GetCurrentCommandBuffer().get(), Metal().CurrentCommandBuffer());
    // Asking for the encoder opens the pass on the current targets; entry 5 ends it.
    EXPECT_FALSE(D().IsInPass());
    MTLRenderCommandEncoder* encoder = Metal().CurrentCommandEncoder();
    ASSERT_NE(nullptr, encoder);
    EXPECT_TRUE(D().IsInPass());
    EXPECT_EQ(D().GetRenderEncoder().get(), encoder);
    // Comparing the attachment's texture shows that the pass was opened on the targets just set,
    // not merely that some encoder exists.
    EXPECT_EQ(SurfaceTexture(static_cast<RenderSurfaceMetal*>(color)->texture),
              encoder->descriptor().colorAttachments[0].texture);
    EXPECT_EQ(encoder, Metal().CurrentCommandEncoder()); // the same pass
    Metal().EndCurrentCommandEncoder();
    EXPECT_FALSE(D().IsInPass());
    EXPECT_EQ(nullptr, D().GetRenderEncoder());
}

TEST_F(MetalDeviceTest, InterfaceSurfaceTexturesByKind)
{
    ASSERT_NE(nullptr, MakeDevice());
    RenderSurfaceHandle single = Color(8, 8, 1, 7);
    // Four samples make this surface carry a second, single-sample texture to resolve into; the
    // one-sample surface above has none.
    RenderSurfaceHandle multi = Color(8, 8, 4, 7);
    // The last argument is the depth format: with 2 the surface also has a stencil texture, with 1
    // it has depth alone.
    RenderSurfaceHandle depthStencil = Depth(8, 8, 1, 2);
    RenderSurfaceHandle depthOnly = Depth(8, 8, 1, 1);
    // Reads the expected texture straight from the record. One field, resolveOrStencil, serves
    // both kinds: the resolve texture of a colour surface or the stencil texture of a depth
    // surface, so an entry must check the kind before answering from it.
    auto texture = [](RenderSurfaceHandle s, bool second)
    {
        RenderSurfaceMetal* metal = static_cast<RenderSurfaceMetal*>(s);
        return SurfaceTexture(second ? metal->resolveOrStencil : metal->texture).get();
    };
    // Captures all the queries below, so the empty text expected at the end proves that a null
    // answer for a live surface without such a texture is not reported as an error.
    ConsoleCapture console;
    for (RenderSurfaceHandle s : {single, multi, depthStencil, depthOnly})
    {
        EXPECT_EQ(static_cast<RenderSurfaceMetal*>(s), Metal().RenderSurfaceFromHandle(s));
        ASSERT_NE(nullptr, Metal().TextureFromRenderSurface(s));
        EXPECT_EQ(texture(s, false), Metal().TextureFromRenderSurface(s));
    }
    EXPECT_EQ(nullptr, Metal().ResolveTextureFromRenderSurface(single));
    ASSERT_NE(nullptr, Metal().ResolveTextureFromRenderSurface(multi));
    EXPECT_EQ(texture(multi, true), Metal().ResolveTextureFromRenderSurface(multi));
    EXPECT_EQ(1u, Metal().ResolveTextureFromRenderSurface(multi)->sampleCount());
    ASSERT_NE(nullptr, Metal().StencilTextureFromRenderSurface(depthStencil));
    EXPECT_EQ(MTLPixelFormatStencil8, Metal().StencilTextureFromRenderSurface(depthStencil)->pixelFormat());
    EXPECT_EQ(nullptr, Metal().StencilTextureFromRenderSurface(depthOnly));
    // The other kind's slot: a colour surface has no stencil, a depth surface no resolve texture.
    EXPECT_EQ(nullptr, Metal().StencilTextureFromRenderSurface(multi));
    EXPECT_EQ(nullptr, Metal().ResolveTextureFromRenderSurface(depthStencil));
    EXPECT_EQ("", console.Text());
    // The engine's back buffer is a surface of this thread too.
    EXPECT_EQ(D().GetBackBufferColorSurface(), Metal().RenderSurfaceFromHandle(D().GetBackBufferColorSurface()));
}

TEST_F(MetalDeviceTest, InterfaceRefusesNullForeignAndDestroyedSurfaces)
{
    ASSERT_NE(nullptr, MakeDevice());
    // Created directly instead of through Color(), because the fixture destroys everything Color()
    // recorded and this surface is already gone by then.
    RenderSurfaceHandle destroyed = D().CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, kTexDim2D, 7, 0);
    // A second copy of the handle, so the old value is still at hand whatever the destroy call
    // does to its argument.
    RenderSurfaceHandle stale = destroyed;
    D().DestroyRenderSurface(destroyed);
    // A record filled in by hand that the device never made. It is marked as a colour surface, so
    // a refusal has to come from the device not knowing it, not from its contents.
    RenderSurfaceMetal foreign = {};
    foreign.colorSurface = 1;
    typedef void* (*Entry)(RenderSurfaceHandle);
    const struct
    {
        // Also the text looked for in the console: each refusal must name the entry that was
        // called.
        const char* name;
        Entry entry;
    } entries[] = {
        {"RenderSurfaceFromHandle", reinterpret_cast<Entry>(Metal().RenderSurfaceFromHandle)},
        {"TextureFromRenderSurface", reinterpret_cast<Entry>(Metal().TextureFromRenderSurface)},
        {"ResolveTextureFromRenderSurface", reinterpret_cast<Entry>(Metal().ResolveTextureFromRenderSurface)},
        {"StencilTextureFromRenderSurface", reinterpret_cast<Entry>(Metal().StencilTextureFromRenderSurface)},
    };
    for (const auto& e : entries)
        for (RenderSurfaceHandle handle :
             {static_cast<RenderSurfaceHandle>(nullptr), stale, static_cast<RenderSurfaceHandle>(&foreign)})
        {
            SCOPED_TRACE(std::string(e.name) + (handle == nullptr ? " null" : handle == stale ? " stale" : " foreign"));
            // A fresh capture for each pair of entry and handle, so a message from an earlier
            // refusal cannot satisfy a later check.
            ConsoleCapture console;
            EXPECT_EQ(nullptr, e.entry(handle));
            EXPECT_TRUE(console.Contains("Metal interface: ")) << console.Text();
            EXPECT_TRUE(console.Contains(e.name)) << console.Text();
        }
}

TEST_F(MetalDeviceTest, NativePointersOfTexturesBuffersAndComputeBuffers)
{
    ASSERT_NE(nullptr, MakeDevice());
    EXPECT_EQ(0, D().GetNativeTexturePointer(Id(77)));
    // The surface is created under texture ID 77, which is what makes the ID resolve to a native
    // texture; the same query answered 0 just before.
    RenderSurfaceHandle color = Color(8, 8, 1, 7, 0, Id(77));
    EXPECT_EQ(reinterpret_cast<intptr_t>(SurfaceTexture(static_cast<RenderSurfaceMetal*>(color)->texture).get()),
              D().GetNativeTexturePointer(Id(77)));

    EXPECT_EQ(nullptr, D().GetNativeComputeBufferPointer(90)); // not in the table
    D().CreateComputeBuffer(90, 4, 4, 0);
    D().BeginFrame();
    // Presenting moves the frame number past the stamp the buffer's storage got at creation.
    // Without that gap the stamp check after the native pointer query would prove nothing.
    D().PresentFrame();
    D().PresentFrame();
    const uint32_t frame = GetMetalFrameNumber();
    ASSERT_GT(frame, 0u);
    ASSERT_NE(nullptr, D().FindComputeBuffer(90));
    EXPECT_LT(D().FindComputeBuffer(90)->GetStorage().frameStamp, static_cast<int32_t>(frame));
    // Handing out the native pointer counts as a use in this frame: the storage's stamp goes from
    // an older frame to the current one.
    auto* native = static_cast<MTLBuffer*>(D().GetNativeComputeBufferPointer(90));
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(static_cast<int32_t>(frame), D().FindComputeBuffer(90)->GetStorage().frameStamp);
    EXPECT_EQ(D().FindComputeBuffer(90)->GetStorage().buffer.get(), native);
    // 4 elements of 4 bytes need 16 bytes; the allocation may be larger.
    EXPECT_GE(native->length(), 16u);
    D().SetComputeBufferData(90, "abcdefghijklmnop", 16);
    EXPECT_EQ(native, D().GetNativeComputeBufferPointer(90)); // a static buffer keeps its storage
    D().DestroyComputeBuffer(90);
    EXPECT_EQ(nullptr, D().GetNativeComputeBufferPointer(90));
}

// A plug-in's render event on the render thread: the engine's handle and the device's own
// record both answer the record there; on the main thread the device's record is refused.
struct RenderThreadAnswers
{
    // The first two fields are the questions, filled in by the main thread before the event is
    // sent; the others are written by the callback and read once FinishRendering has returned.
    RenderSurfaceHandle engineHandle = nullptr;
    RenderSurfaceHandle backendRecord = nullptr;
    RenderSurfaceMetal* fromEngineHandle = nullptr;
    RenderSurfaceMetal* fromBackendRecord = nullptr;
    bool onDeviceThread = false;
    MTLRenderCommandEncoder* encoder = nullptr;
};
RenderThreadAnswers* s_Answers = nullptr;

// Stores its results instead of checking them here; the test compares them later on the main
// thread.
void AnswerOnRenderThread(int)
{
    RenderThreadAnswers& a = *s_Answers;
    a.onDeviceThread = GfxDeviceMetal::GetCurrent()->IsHeldByThisThread();
    a.fromEngineHandle = Metal().RenderSurfaceFromHandle(a.engineHandle);
    a.fromBackendRecord = Metal().RenderSurfaceFromHandle(a.backendRecord);
    a.encoder = Metal().CurrentCommandEncoder();
}

TEST_F(MetalDeviceTest, InterfaceBehindTheThreadedClientMapsHandlesOfTheCallingThread)
{
    ASSERT_NE(nullptr, MakeDevice(kGfxCreateThreaded));
    GfxDevice& client = GetGfxDevice();
    // GetGfxDevice() is now the client while D() is still the Metal back end, so the two must
    // differ for the test to mean anything.
    ASSERT_NE(static_cast<GfxDevice*>(&D()), &client);
    RenderSurfaceHandle handle = client.CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, kTexDim2D, 7, 0);
    // Lets the render thread carry out the creation, so that the handle has a back-end record to
    // ask for.
    client.FinishRendering();
    RenderSurfaceHandle record = client.GetRealRenderSurface(handle);
    ASSERT_NE(nullptr, record);
    // With equal pointers a mapping could not be told from handing the argument straight back.
    ASSERT_NE(handle, record);

    RenderThreadAnswers answers;
    answers.engineHandle = handle;
    answers.backendRecord = record;
    s_Answers = &answers;
    ASSERT_TRUE(RegisterPluginRenderEventCallback(&AnswerOnRenderThread));
    client.BeginFrame();
    client.SendPluginEvent(1);
    // The callback must have run before its answers are read, and before s_Answers is cleared,
    // since it dereferences that pointer unchecked.
    client.FinishRendering();
    UnregisterPluginRenderEventCallback(&AnswerOnRenderThread);
    s_Answers = nullptr;
    EXPECT_TRUE(answers.onDeviceThread);
    EXPECT_EQ(static_cast<RenderSurfaceMetal*>(record), answers.fromEngineHandle);
    EXPECT_EQ(static_cast<RenderSurfaceMetal*>(record), answers.fromBackendRecord);
    EXPECT_NE(nullptr, answers.encoder);

    // The main thread holds the client's handle, not the render thread's record.
    EXPECT_EQ(static_cast<RenderSurfaceMetal*>(record), Metal().RenderSurfaceFromHandle(handle));
    {
        ConsoleCapture console;
        EXPECT_EQ(nullptr, Metal().RenderSurfaceFromHandle(record));
        EXPECT_TRUE(console.Contains("is not a render surface of this thread")) << console.Text();
        // Nor is the command state the main thread's to touch.
        EXPECT_EQ(nullptr, Metal().CurrentCommandEncoder());
        EXPECT_TRUE(console.Contains("CurrentCommandEncoder is called off the device's thread")) << console.Text();
    }
    client.EndFrame();
    client.PresentFrame();
    client.DestroyRenderSurface(handle);
    client.FinishRendering();
}
// The main thread makes surfaces and destroys each eight makes later while plug-in events on the
// render thread ask the interface for the newest one: each answer is that surface's record or
// null (a surface already going), never another object, and nothing is touched after it is freed
// (AddressSanitizer); a destroyed handle is refused.
struct StressShared
{
    // Atomic because the main thread stores a new handle while the render thread may be loading
    // it.
    std::atomic<RenderSurfaceHandle> handle{nullptr};
    std::atomic<int> answered{0}, refused{0}, wrong{0};
};
StressShared* s_Stress = nullptr;

void AskForTheNewestSurface(int)
{
    StressShared& shared = *s_Stress;
    // Loaded once, so every check below concerns the same surface even if the main thread
    // publishes a newer one meanwhile. An event that runs late may thus ask for a surface newer
    // than the one it was sent for.
    RenderSurfaceHandle handle = shared.handle.load();
    RenderSurfaceMetal* record = Metal().RenderSurfaceFromHandle(handle);
    if (record == nullptr)
        ++shared.refused;
    else if (record == static_cast<RenderSurfaceMetal*>(GfxClientSurfaceBackend(handle)) &&
             Metal().TextureFromRenderSurface(handle) != nullptr)
        ++shared.answered;
    else
        ++shared.wrong;
    // Each event is sent between BeginFrame and EndFrame, so an encoder is expected even when the
    // surface was refused.
    if (Metal().CurrentCommandEncoder() == nullptr)
        ++shared.wrong;
}

TEST_F(MetalDeviceTest, StressPluginEventsAgainstSurfacesMadeAndDestroyed)
{
    ASSERT_NE(nullptr, MakeDevice(kGfxCreateThreaded));
    GfxDevice& client = GetGfxDevice();
    StressShared shared;
    s_Stress = &shared;
    ASSERT_TRUE(RegisterPluginRenderEventCallback(&AskForTheNewestSurface));
    {
        ConsoleCapture quiet;
        client.BeginFrame();
        std::deque<RenderSurfaceHandle> live;
        for (int i = 0; i < 300; ++i)
        {
            live.push_back(client.CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, kTexDim2D, 7, 0));
            shared.handle.store(live.back());
            client.SendPluginEvent(1);
            // Keeps eight surfaces alive: the ninth creation, at i = 8, destroys the one made at i
            // = 0. After 300 rounds 292 are destroyed and 8 remain.
            if (live.size() > 8)
            {
                client.DestroyRenderSurface(live.front());
                live.pop_front();
            }
            // Closes a frame after i = 49, 99 and so on up to 299, and opens the next at once, so
            // a frame is still open for the final event.
            if (i % 50 == 49)
            {
                client.EndFrame();
                client.PresentFrame();
                client.BeginFrame();
            }
        }
        client.FinishRendering();
        // An event adds one to answered or refused unless its look-up was wrong, so a sum below
        // 300 reveals a wrong or lost event.
        EXPECT_EQ(300, shared.answered.load() + shared.refused.load());
        EXPECT_GT(shared.answered.load(), 0);
        const int refusedBefore = shared.refused.load();
        for (RenderSurfaceHandle& surface : live)
            client.DestroyRenderSurface(surface);
        // shared.handle still holds the last handle made, which the loop above has just destroyed,
        // so this event must add exactly one refusal.
        client.SendPluginEvent(2); // the newest handle, destroyed
        client.EndFrame();
        client.PresentFrame();
        client.FinishRendering();
        EXPECT_EQ(refusedBefore + 1, shared.refused.load());
    }
    // Unregister first: the callback follows s_Stress without a null check.
    UnregisterPluginRenderEventCallback(&AskForTheNewestSurface);
    s_Stress = nullptr;
    EXPECT_EQ(0, shared.wrong.load());
}
} // namespace
