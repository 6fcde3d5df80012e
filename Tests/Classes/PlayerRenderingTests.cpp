/*
 * Runs the player's render, present and frame-end steps against a recording graphics device and
 * compares the order of frame-level calls. A scoped helper installs the device for one test and
 * then restores the previous one; other cases use batch mode, a lost device or no device. The
 * second half checks super-sampled screen capture, which temporarily changes camera projections,
 * mip biases and anisotropic limits. Its fixture notes those values beforehand, so a test can show
 * that they return after a normal end and after a failed read.
 */
#include "Classes/PlayerRendering.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/ScreenCapture.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Cameras and textures for the super-sampled capture (in the order the registration unit runs them).
const bool s_CaptureClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses) &&
                              AddSuiteClassList(&RegisterTextureClasses) && AddSuiteClassList(&RegisterMeshClasses) &&
                              AddSuiteClassList(&RegisterGraphicsClasses) &&
                              AddSuiteClassList(&RegisterRenderingClasses) &&
                              AddSuiteClassList(&RegisterLightingClasses) && AddSuiteClassList(&RegisterCameraClasses);

// Installs a device as the engine's device for one scope.
class ScopedEngineDevice
{
  public:
    // The initialiser list reads the current device before the body replaces it. Both the current
    // and the real device pointer are set, so code using either one reaches the test's device.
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

// Reports an invalid state and also fails to recover from it, which makes rendering give up on the
// frame. As it is still a recording device, the absence of calls can be checked.
class LostDevice : public GfxDeviceRecording
{
  public:
    bool IsValidState() override { return false; }
    bool HandleInvalidState() override { return false; }
};

// The frame-level operations in call order, without the state queries in between.
std::vector<GfxOperationId> FrameCalls(const GfxDeviceRecording& device)
{
    // Filtering keeps the expected lists short and unaffected by how many state queries the
    // renderer makes between these operations.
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
    // Batch mode and the two frame flags are global, so they are reset here even when a test stops
    // early.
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
    // Rendering leaves the frame open on purpose: ending and presenting it belong to the present
    // step that follows.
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
    // Opens the frame by hand. This call is the single BeginFrame in the list below, so
    // RenderFrame must have noticed the open frame.
    device.BeginFrame();
    RenderFrame(true);
    PresentFrameStep();
    // RenderFrame(true) ends and presents the frame itself. The present step then finds no open
    // frame and adds only the last PresentFrame, with no second EndFrame.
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

    // A count planted by hand, since nothing is drawn here. The reset does not depend on
    // rendering: batch mode is still on when the end step clears it.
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
    // Not even BeginFrame is recorded: the state is checked before the frame is opened.
    EXPECT_TRUE(FrameCalls(device).empty());
}

TEST_F(PlayerRendering, StepsDoNothingWithoutADevice)
{
    ScopedEngineDevice scope(nullptr);
    SetBatchMode(false);
    // With a device, rendering marks the frame as waiting and presenting clears both flags.
    SetFrameAwaitingPresent(false);
    // Both flags start opposite to what working steps would leave, so a step that ran on
    // regardless would change at least one of them.
    SetFramePresentRequested(true);
    ConsoleCapture console;
    RenderFrameStep();
    PresentFrameStep();
    GraphicsDeviceUpdateEndStep();
    EXPECT_FALSE(IsFrameAwaitingPresent());
    EXPECT_TRUE(IsFramePresentRequested());
    // A missing device is passed over silently, unlike a lost one, which is reported.
    EXPECT_TRUE(console.Text().empty()) << console.Text();
}
} // namespace

namespace
{
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares bits, not values within a tolerance: a projection that was put back has to be the
    // saved one, not a close recalculation. Even 0.0 and -0.0 count as different.
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

// Two cameras on a 64 x 48 target (one perspective with its projection computed, one
// orthographic with a script's explicit projection) and a mipmapped and a single-level texture,
// both with a mip bias of their own. The device is lost, so the tiles render nothing: what
// matters is what the capture changes on the way and puts back.
class SuperSampledCapture : public PlayerRendering
{
  protected:
    // The device is declared before the scope, so it is built first and destroyed last. The
    // destructor body runs before both, which means the cameras and textures are destroyed while
    // the device is still installed.
    SuperSampledCapture() : m_Scope(&device)
    {
        target.width = 64;
        target.height = 48;
        target.colorSurface = 1;
        perspective = MakeCamera("Perspective");
        orthographic = MakeCamera("Orthographic");
        orthographic->SetOrthographic(true);
        Matrix4x4f explicitProjection = orthographic->GetProjectionMatrix();
        // Halving one element gives a matrix that the camera's own settings would not produce, so
        // recomputing the projection instead of restoring it would be noticed.
        explicitProjection.Get(0, 0) *= 0.5f;
        orthographic->SetProjectionMatrix(explicitProjection);
        mipped = MakeTexture(true, 0.25f);
        single = MakeTexture(false, -0.5f);
        // The limits are global to all textures and are noted before a capture can change them.
        Texture::GetAnisoLimits(anisoMinimum, anisoMaximum);
        // The order matters: index 0 is the perspective camera and index 1 the orthographic one,
        // and the checks below rely on it.
        for (Camera* camera : {perspective, orthographic})
            projections.push_back(camera->GetProjectionMatrix());
    }
    ~SuperSampledCapture() override
    {
        // Destroying each game object tree takes its camera along, so the cameras are not
        // destroyed separately.
        for (GameObject* go : m_Objects)
            DestroyGameObjectTree(go);
        for (Texture2D* texture : {mipped, single})
            DestroySingleObject(texture);
    }
    Camera* MakeCamera(const char* name)
    {
        GameObject* go = MakeGameObject(name, false);
        m_Objects.push_back(go);
        auto* camera = static_cast<Camera*>(Object::Produce(TypeOf<Camera>(), 0, kMemBaseObject, kCreateObjectDefault));
        camera->ResetDefaults();
        RenderSurfaceHandle color = &target;
        // Passes one colour surface and no depth surface. The target is a fixture member, so it
        // stays valid for as long as the cameras exist.
        camera->SetTargetBuffers(&color, 1, nullptr);
        go->AddComponentInternal(camera);
        // Activated last, when the camera already has its defaults, its target and its game
        // object.
        go->Activate();
        return camera;
    }
    static Texture2D* MakeTexture(bool mipmapped, float bias)
    {
        auto* texture =
            static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetDefaults();
        // An EXPECT and not an ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, mipmapped ? Texture2D::kMipMaps : 0u, 1, -1, 0));
        texture->GetSettingsForEdit().m_MipBias = bias;
        // Writing the bias only edits the settings; this call makes them take effect on the
        // texture.
        texture->ApplySettings();
        return texture;
    }
    // Cameras, textures and the anisotropic range as they were before the capture.
    void ExpectAllAsBefore()
    {
        EXPECT_TRUE(SameMatrix(projections[0], perspective->GetProjectionMatrix()));
        EXPECT_TRUE(SameMatrix(projections[1], orthographic->GetProjectionMatrix()))
            << "the script's explicit projection stays";
        EXPECT_FLOAT_EQ(0.25f, mipped->GetMipBias());
        EXPECT_FLOAT_EQ(-0.5f, single->GetMipBias());
        int minimum = 0, maximum = 0;
        Texture::GetAnisoLimits(minimum, maximum);
        EXPECT_EQ(anisoMinimum, minimum);
        EXPECT_EQ(anisoMaximum, maximum);
    }

    LostDevice device;
    RenderSurfaceBase target{};
    Camera* perspective = nullptr;
    Camera* orthographic = nullptr;
    Texture2D* mipped = nullptr;
    Texture2D* single = nullptr;
    int anisoMinimum = 0, anisoMaximum = 0;
    std::vector<Matrix4x4f> projections;

  private:
    ScopedEngineDevice m_Scope;
    std::vector<GameObject*> m_Objects;
};

TEST_F(SuperSampledCapture, TilesOffsetEveryCameraAndSharpenMipmapsThenAllIsPutBack)
{
    ConsoleCapture console;
    BeginScreenCaptureSuperSampling(2);
    // n = 2: a mip level and one more finer, only where there are levels.
    EXPECT_FLOAT_EQ(0.25f - 2.0f, mipped->GetMipBias());
    // A single-level texture has no finer level to choose, so its bias is left alone, while the
    // mipmapped one goes from 0.25 to -1.75.
    EXPECT_FLOAT_EQ(-0.5f, single->GetMipBias());
    int minimum = 0, maximum = 0;
    Texture::GetAnisoLimits(minimum, maximum);
    // Minimum and maximum both become 16, which forces that level on every texture for the
    // duration of the capture.
    EXPECT_EQ(16, minimum);
    EXPECT_EQ(16, maximum);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
        {
            RenderScreenCaptureTile(column, row, 2);
            // Tile (0, 0) is offset by half a pixel, (1, 1) not at all (the offsets are c / n - 0.5).
            const bool offset = column == 0 || row == 0;
            // One offset axis is enough to change the matrix, as in tiles (1, 0) and (0, 1). Tile
            // (1, 1) comes last and must match the saved projection bit for bit, so offsets are
            // taken from the original and do not add up from tile to tile.
            EXPECT_EQ(offset, !SameMatrix(projections[0], perspective->GetProjectionMatrix())) << column << row;
            EXPECT_EQ(offset, !SameMatrix(projections[1], orthographic->GetProjectionMatrix())) << column << row;
        }
    // Takes the same factor as the Begin call it closes.
    EndScreenCaptureSuperSampling(2);
    ExpectAllAsBefore();
}

TEST_F(SuperSampledCapture, AFailedReadPutsEverythingBackAndClearsTheRequest)
{
    // The size query succeeds and the pixel read fails, so the capture has already begun its
    // changes when it has to give up. The other three hooks are the real functions, as their
    // clean-up is what is being tested.
    const ScreenCaptureHooks failingRead = {[](int& width, int& height)
                                            {
                                                width = 64;
                                                height = 48;
                                                return true;
                                            },
                                            [](int, int, int, int, uint8_t*) { return false; },
                                            &BeginScreenCaptureSuperSampling, &RenderScreenCaptureTile,
                                            &EndScreenCaptureSuperSampling};
    // Installs the failing hooks for this scope and hands over the current ones to be put back
    // afterwards.
    ScopedGlobal<ScreenCaptureHooks> hooks(&SetScreenCaptureHooks, failingRead, GetScreenCaptureHooks());
    ConsoleCapture console;
    ASSERT_TRUE(RequestScreenCapture("restore.png", 2));
    CaptureScreenshot();
    // Lets the writer finish before the console is examined, so a late message cannot be missed.
    WaitForScreenCaptureWriter();
    // One message for the whole capture, although a factor of 2 means four tiles.
    EXPECT_EQ(1u, console.Count("Failed to capture screen shot")) << console.Text();
    EXPECT_FALSE(IsScreenCaptureRequested());
    ExpectAllAsBefore();
}
} // namespace
