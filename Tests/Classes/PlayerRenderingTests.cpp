#include "Classes/PlayerRendering.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Installs a device as the engine's device for one scope.
class ScopedEngineDevice
{
  public:
    explicit ScopedEngineDevice(GfxDevice* device) : m_Previous(GetGfxDevicePtr())
    {
        SetGfxDevice(device);
        SetRealGfxDevice(device);
    }
    ~ScopedEngineDevice()
    {
        SetGfxDevice(m_Previous);
        SetRealGfxDevice(m_Previous);
    }

  private:
    GfxDevice* m_Previous;
};

class LostDevice : public GfxDeviceRecording
{
  public:
    bool IsValidState() override { return false; }
    bool HandleInvalidState() override { return false; }
};

// The frame-level operations in call order, without the state queries in between.
std::vector<GfxOperationId> FrameCalls(const GfxDeviceRecording& device)
{
    std::vector<GfxOperationId> calls;
    for (GfxOperationId id : device.GetCalls())
        if (id == kGfxOp_BeginFrame || id == kGfxOp_EndFrame || id == kGfxOp_PresentFrame ||
            id == kGfxOp_EndGeometryJobFrame || id == kGfxOp_SetDynamicVBOFrame)
            calls.push_back(id);
    return calls;
}

class PlayerRendering : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        SetBatchMode(false);
        SetFrameAwaitingPresent(true);
        SetFramePresentRequested(true);
    }
};

TEST_F(PlayerRendering, RenderAndPresentStepsBracketOneDeviceFrame)
{
    GfxDeviceRecording device;
    ScopedEngineDevice scope(&device);
    SetBatchMode(false);
    RenderFrameStep();
    EXPECT_TRUE(device.IsInsideFrame());
    EXPECT_TRUE(IsFrameAwaitingPresent());
    PresentFrameStep();
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_FALSE(IsFrameAwaitingPresent());
    EXPECT_FALSE(IsFramePresentRequested());
    const std::vector<GfxOperationId> expected = {kGfxOp_BeginFrame, kGfxOp_EndGeometryJobFrame,
                                                  kGfxOp_SetDynamicVBOFrame, kGfxOp_EndFrame, kGfxOp_PresentFrame};
    EXPECT_EQ(FrameCalls(device), expected);
    // The back buffer is the target again for whatever follows the frame.
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());

    // A frame already open is not begun twice; presenting without an open frame does not end one.
    device.ClearCalls();
    device.BeginFrame();
    RenderFrame(true);
    PresentFrameStep();
    const std::vector<GfxOperationId> again = {kGfxOp_BeginFrame, kGfxOp_EndGeometryJobFrame, kGfxOp_SetDynamicVBOFrame,
                                               kGfxOp_EndFrame,   kGfxOp_PresentFrame,        kGfxOp_PresentFrame};
    EXPECT_EQ(FrameCalls(device), again);
}

TEST_F(PlayerRendering, BatchModeRendersNothingAndStatisticsResetAtFrameEnd)
{
    GfxDeviceRecording device;
    ScopedEngineDevice scope(&device);
    SetBatchMode(true);
    RenderFrameStep();
    EXPECT_TRUE(FrameCalls(device).empty());

    device.GetFrameStats().renderThread.drawCalls = 7;
    GraphicsDeviceUpdateEndStep();
    EXPECT_EQ(device.GetFrameStats().renderThread.drawCalls, 0u);
}

TEST_F(PlayerRendering, ALostDeviceSkipsTheFrame)
{
    LostDevice device;
    ScopedEngineDevice scope(&device);
    ConsoleCapture console;
    RenderFrame(true);
    EXPECT_TRUE(console.Contains("Skipped rendering frame because GfxDevice is in invalid state (device lost)"));
    EXPECT_TRUE(FrameCalls(device).empty());
}

TEST_F(PlayerRendering, StepsDoNothingWithoutADevice)
{
    ScopedEngineDevice scope(nullptr);
    SetBatchMode(false);
    // With a device, rendering marks the frame as waiting and presenting clears both flags.
    SetFrameAwaitingPresent(false);
    SetFramePresentRequested(true);
    ConsoleCapture console;
    RenderFrameStep();
    PresentFrameStep();
    GraphicsDeviceUpdateEndStep();
    EXPECT_FALSE(IsFrameAwaitingPresent());
    EXPECT_TRUE(IsFramePresentRequested());
    EXPECT_TRUE(console.Text().empty()) << console.Text();
}
} // namespace
