#include "GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace
{
class ScopedThreadingMode
{
  public:
    ScopedThreadingMode() : m_Mode(GetGfxThreadingMode()) { SetGfxThreadingMode(kGfxThreadingModeAuto); }
    ~ScopedThreadingMode() { SetGfxThreadingMode(m_Mode); }

  private:
    GfxThreadingMode m_Mode;
};

GfxDevice* MakeRecordingBackend(int, uint32_t)
{
    return TARVO_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice);
}

struct ScopedBackendFactory
{
    explicit ScopedBackendFactory(int r) : renderer(r) { SetGfxBackendFactory(renderer, &MakeRecordingBackend); }
    ~ScopedBackendFactory() { SetGfxBackendFactory(renderer, nullptr); }
    int renderer;
};

// Destroys whatever device a test made current.
struct ScopedDeviceTeardown
{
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
    const Case cases[] = {
        {{}, kGfxThreadingModeAuto},
        {{"-force-gfx-direct", "-force-gfx-mt"}, kGfxThreadingModeDirect},
        {{"-force-gfx-mt", "-force-gfx-st"}, kGfxThreadingModeNonThreaded},
        {{"-FORCE-GFX-MT"}, kGfxThreadingModeThreaded},
        {{"-force-gfx-st", "-force-gfx-direct"}, kGfxThreadingModeDirect},
    };
    for (const Case& c : cases)
    {
        ScopedThreadingMode mode;
        ScopedCommandLine line(c.arguments);
        ReadGfxThreadingSwitches();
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
    const Case cases[] = {
        {3, kGfxThreadingModeThreaded, 8, false, 11, true, true}, // GLES is always direct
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

TEST(GfxDeviceSetup, OpenGLESIsCreatedDirectEvenWhenForcedThreaded)
{
    ScopedThreadingMode mode;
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

TEST(GfxDeviceSetup, MetalWithoutBackendFails)
{
    ScopedThreadingMode mode;
    ConsoleCapture console;
    EXPECT_EQ(nullptr, InitializeGfxDevice(0, 4, false));
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_EQ(0, GetGfxDeviceMode());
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
    EXPECT_EQ(device, &GetRealGfxDevice());
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
}
