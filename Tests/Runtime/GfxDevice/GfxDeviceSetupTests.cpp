/*
 * Checks how a graphics device is chosen, created and torn down. Command-line switches set a
 * global threading mode, DecideGfxDevice turns API, mode, CPU count and batch flag into a renderer
 * and two flags, and InitializeGfxDevice builds a device from such a choice. The mode, the backend
 * factories, the current device, the pre-creation callbacks and the surface registry are shared by
 * the whole process, so tests hold them through scoped objects. Locals are destroyed in reverse
 * order: a teardown declared after the mode and the factory destroys the device while both are
 * still in place.
 */
#include "GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderSurfaceRegistry.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Tests/Common/ConsoleCapture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace
{
// Starts a test from the automatic mode, whatever ran before it, and puts the earlier mode back at
// the end.
class ScopedThreadingMode
{
  public:
    // The member initializer runs before the body, so the old mode is read before it is
    // overwritten.
    ScopedThreadingMode() : m_Mode(GetGfxThreadingMode()) { SetGfxThreadingMode(kGfxThreadingModeAuto); }
    ~ScopedThreadingMode() { SetGfxThreadingMode(m_Mode); }

  private:
    GfxThreadingMode m_Mode;
};

// Both arguments are ignored. The memory label must match the one used for deletion,
// kMemGfxDevice.
GfxDevice* MakeRecordingBackend(int, uint32_t)
{
    return TARVO_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice);
}

// The destructor empties the slot instead of putting back an earlier factory, so two scopes for
// the same renderer must not be nested.
struct ScopedBackendFactory
{
    explicit ScopedBackendFactory(int r) : renderer(r) { SetGfxBackendFactory(renderer, &MakeRecordingBackend); }
    ~ScopedBackendFactory() { SetGfxBackendFactory(renderer, nullptr); }
    int renderer;
};

// Destroys whatever device a test made current.
struct ScopedDeviceTeardown
{
    // Runs also when a failed ASSERT leaves the test early. After a test that has already
    // destroyed its device, this is a second call with no device left.
    ~ScopedDeviceTeardown() { DestroyGfxDevice(); }
};
} // namespace

TEST(GfxDeviceSetup, ThreadingSwitchTable)
{
    struct Case
    {
        std::vector<std::string> arguments;
        GfxThreadingMode mode;
    };
    // Direct wins over the other switches whether it comes first (second row) or last (fifth row),
    // so position does not decide. Non-threaded beats threaded, and letter case is ignored.
    const Case cases[] = {
        {{}, kGfxThreadingModeAuto},
        {{"-force-gfx-direct", "-force-gfx-mt"}, kGfxThreadingModeDirect},
        {{"-force-gfx-mt", "-force-gfx-st"}, kGfxThreadingModeNonThreaded},
        {{"-FORCE-GFX-MT"}, kGfxThreadingModeThreaded},
        {{"-force-gfx-st", "-force-gfx-direct"}, kGfxThreadingModeDirect},
    };
    for (const Case& c : cases)
    {
        // A new scope per row resets the mode to automatic; otherwise a row could pass on the mode
        // left by the row before.
        ScopedThreadingMode mode;
        ScopedCommandLine line(c.arguments);
        ReadGfxThreadingSwitches();
        // The first row has no arguments, so element 0 may not be read for the message.
        EXPECT_EQ(c.mode, GetGfxThreadingMode()) << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

TEST(GfxDeviceSetup, ThreadedAndDirectDecision)
{
    struct Case
    {
        int api;
        GfxThreadingMode mode;
        int cpus;
        bool batch;
        int renderer;
        bool threaded;
        bool direct;
    };
    // With one CPU, automatic mode gives no threading, but forcing it still does. Batch mode turns
    // threading off even with 8 CPUs. The two flags are independent: API 2 on one CPU is direct
    // without being threaded, while API 4 with the same input is neither.
    const Case cases[] = {
        {3, kGfxThreadingModeThreaded, 8, false, 11, true, true}, // GLES is always direct
        {5, kGfxThreadingModeThreaded, 8, false, 11, true, true}, // ES 3.1: the same renderer
        {2, kGfxThreadingModeAuto, 1, false, 8, false, true},
        {4, kGfxThreadingModeAuto, 1, false, 16, false, false},
        {4, kGfxThreadingModeThreaded, 1, false, 16, true, false},
        {4, kGfxThreadingModeAuto, 8, true, 16, false, false},
        {4, kGfxThreadingModeNonThreaded, 8, false, 16, false, false},
        {4, kGfxThreadingModeDirect, 8, false, 16, true, true},
        {0, kGfxThreadingModeAuto, 8, false, 4, true, true},
    };
    for (const Case& c : cases)
    {
        const GfxDeviceDecision d = DecideGfxDevice(c.api, c.mode, c.cpus, c.batch);
        EXPECT_EQ(c.renderer, d.renderer) << c.api;
        EXPECT_EQ(c.threaded, d.threaded) << c.api << " " << c.mode << " " << c.cpus;
        EXPECT_EQ(c.direct, d.direct) << c.api << " " << c.mode;
    }
}

// For this input the decision table sets both flags. Direct must win: the backend itself becomes
// current, the device mode stays 0 and no client is announced.
TEST(GfxDeviceSetup, OpenGLESIsCreatedDirectEvenWhenForcedThreaded)
{
    ScopedThreadingMode mode;
    // 11 is the renderer that the decision gives for API 3; the factory has to be installed under
    // that number to be found.
    ScopedBackendFactory factory(11);
    ScopedDeviceTeardown teardown;
    ConsoleCapture console;
    SetGfxThreadingMode(kGfxThreadingModeThreaded);
    GfxDevice* device = InitializeGfxDevice(0, 3, false);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(device, GetGfxDevicePtr());
    EXPECT_EQ(11, device->GetRenderer());
    EXPECT_EQ(0, GetGfxDeviceMode());
    EXPECT_FALSE(console.Contains("GfxDevice: creating device client"));
}

// API 4 maps to renderer 16, for which this test installs no factory. Creation has to return null
// and leave no current device behind, so there is no teardown here.
TEST(GfxDeviceSetup, MetalWithoutBackendFails)
{
    ScopedThreadingMode mode;
    ConsoleCapture console;
    EXPECT_EQ(nullptr, InitializeGfxDevice(0, 4, false));
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_EQ(0, GetGfxDeviceMode());
    // The text stops at "threaded=" so that the test does not depend on the value printed after
    // it.
    EXPECT_TRUE(console.Contains("GfxDevice: creating device client; threaded="));
}

TEST(GfxDeviceSetup, NullRendererRunsTheHeadlessPlayer)
{
    ScopedThreadingMode mode;
    ScopedDeviceTeardown teardown;
    GfxDevice* device = InitializeGfxDevice(0, 0, true);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(4, device->GetRenderer());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    // With no client in between, the current device and the real one are the same object, and the
    // calling thread counts as the device thread.
    EXPECT_EQ(device, &GetRealGfxDevice());
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
}

namespace
{
// The callbacks are plain function pointers and cannot carry state, so they write to a static
// list. The text of an entry tells whether a device already existed at the time of the call.
struct PreCreationSeen
{
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    static void First() { Calls().push_back(IsGfxDeviceCreated() ? "first after" : "first before"); }
    static void Second() { Calls().push_back(IsGfxDeviceCreated() ? "second after" : "second before"); }
};

// Registers the two callbacks for one test.
struct ScopedPreCreationCallbacks
{
    ScopedPreCreationCallbacks()
    {
        // Entries from an earlier test would break the exact comparison of the list.
        PreCreationSeen::Calls().clear();
        GetGfxDevicePreCreationCallbacks().Register(&PreCreationSeen::First);
        GetGfxDevicePreCreationCallbacks().Register(&PreCreationSeen::Second);
    }
    ~ScopedPreCreationCallbacks()
    {
        GetGfxDevicePreCreationCallbacks().Unregister(&PreCreationSeen::First);
        GetGfxDevicePreCreationCallbacks().Unregister(&PreCreationSeen::Second);
        PreCreationSeen::Calls().clear();
    }
};
} // namespace

TEST(GfxDeviceSetup, CreationRunsCallbacksFirstAndEndsOnTheBackBuffer)
{
    ScopedThreadingMode mode;
    ScopedBackendFactory factory(8);
    ScopedDeviceTeardown teardown;
    ScopedPreCreationCallbacks callbacks;
    // The cast holds as long as the object made by the factory comes back itself, not a client
    // standing in front of it.
    GfxDeviceRecording* device = static_cast<GfxDeviceRecording*>(InitializeGfxDevice(0, 2, false));
    ASSERT_NE(nullptr, device);
    EXPECT_EQ((std::vector<std::string>{"first before", "second before"}), PreCreationSeen::Calls());

    // The back buffer is the active target: one colour target and the back buffer's depth.
    EXPECT_TRUE(device->IsCurrentTargetBackBuffer());
    EXPECT_EQ(1, device->GetActiveRenderTargetCount());
    EXPECT_EQ(device->GetBackBufferDepthSurface(), device->GetActiveRenderDepthSurface());
    EXPECT_EQ(-1, device->GetActiveCubemapFace());
    EXPECT_EQ(0, device->GetActiveMipLevel());
    // Creation must set the targets exactly once.
    EXPECT_EQ(1u, device->CountCalls(kGfxOp_SetRenderTargetsImpl));

    // The surface registry follows the surfaces the device makes and destroys.
    ASSERT_TRUE(RenderSurfaceRegistry::IsInitialized());
    RenderSurfaceHandle color = device->CreateRenderColorSurface(TextureID{}, 4, 4, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(TextureID{}, 4, 4, 1, 1, kTexDim2D, 0, 0);
    EXPECT_TRUE(RenderSurfaceRegistry::Contains(color));
    EXPECT_TRUE(RenderSurfaceRegistry::Contains(depth));
    // The back buffer is not registered, which is why the count below is 1, for the depth surface,
    // once the colour surface is gone.
    EXPECT_FALSE(RenderSurfaceRegistry::Contains(device->GetBackBufferColorSurface()));
    // The copy keeps the old address for the lookup, whatever DestroyRenderSurface does to the
    // variable it is given.
    RenderSurfaceHandle gone = color;
    device->DestroyRenderSurface(color);
    EXPECT_FALSE(RenderSurfaceRegistry::Contains(gone));
    EXPECT_EQ(1u, RenderSurfaceRegistry::GetCount());
    device->DestroyRenderSurface(depth);
    // Destroyed here, ahead of the teardown, so that the end of the registry and of the texture
    // map can be checked.
    DestroyGfxDevice();
    EXPECT_FALSE(RenderSurfaceRegistry::IsInitialized());
    EXPECT_FALSE(TextureIdMap::IsInitialized());
}

TEST(GfxDeviceSetup, ASecondaryDeviceSkipsCallbacksAndGlobalSetUp)
{
    ScopedThreadingMode mode;
    ScopedPreCreationCallbacks callbacks;
    GfxDevice* device = InitializeGfxDevice(kGfxCreateSecondary, 0, true);
    ASSERT_NE(nullptr, device);
    EXPECT_TRUE(PreCreationSeen::Calls().empty());
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_FALSE(RenderSurfaceRegistry::IsInitialized());
    EXPECT_FALSE(device->IsCurrentTargetBackBuffer());
    // A secondary device never became the current one, so the test owns it and deletes it under
    // the label it was allocated with.
    TARVO_DELETE(device, kMemGfxDevice);
}

// Four threads change the registry at once, but with separate records, so a thread must find its
// own 64 surfaces after adding them, whatever the others do. A lost or misplaced entry shows as a
// miss or as a count other than 0 at the end.
TEST(RenderSurfaceRegistry, ThreadsAddAndRemoveTheirOwnSurfaces)
{
    RenderSurfaceRegistry::Initialize();
    constexpr int kThreads = 4;
    constexpr int kSurfaces = 64;
    // Static storage lets the lambda use the records without capturing them.
    static RenderSurfaceBase records[kThreads][kSurfaces];
    std::vector<std::thread> threads;
    std::atomic<int> misses{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t, &misses]
            {
                for (int round = 0; round < 200; ++round)
                {
                    for (RenderSurfaceBase& r : records[t])
                        RenderSurfaceRegistry::Add(&r);
                    for (RenderSurfaceBase& r : records[t])
                        if (!RenderSurfaceRegistry::Contains(&r))
                            misses.fetch_add(1);
                    for (RenderSurfaceBase& r : records[t])
                        RenderSurfaceRegistry::Remove(&r);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, misses.load());
    EXPECT_EQ(0u, RenderSurfaceRegistry::GetCount());
    RenderSurfaceRegistry::Cleanup();
    RenderSurfaceBase after{};
    RenderSurfaceRegistry::Add(&after);
    EXPECT_FALSE(RenderSurfaceRegistry::Contains(&after)) << "no registry, nothing kept";
}
