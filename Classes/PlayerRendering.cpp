/*
 * Draws the player's frames and lends the same path to super-sampled screen captures. RenderFrame
 * draws into a device frame and normally leaves it open; PresentFrameStep later closes and
 * presents it, so the two steps share the device's inside-frame state and the awaiting-present
 * flag. A capture runs begin, then one RenderFrame per tile, then end, with the values to put back
 * held in one static SuperSamplingState. Those calls have to come in that order, because the tiles
 * build on what begin saved and end restores from it.
 */
#include "Classes/PlayerRendering.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/ShaderData/TextureDimension.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Texture.h"

#include <cmath>
#include <vector>

namespace
{
// The platform has one display.
constexpr int kDisplayCount = 1;

// Both callers have closed the device frame by this point. Clearing the flag here pairs with
// RenderFrame, which sets it once a frame is drawn.
void PresentAndResetFrame(GfxDevice& device)
{
    device.SetFlipProjectionY(false);
    device.PresentFrameWithTarget(-1);
    SetFrameAwaitingPresent(false);
}

// The per-display layers drawn over the cameras, with sRGB writes off as the UI expects, then the
// start-up splash screen while it shows.
void RenderDisplayOverlay(GfxDevice& device, int display)
{
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    // The hook is handed the write state saved before the switch, since reading it from the device
    // here would give false.
    RunGUIDisplayHook(display, sRGBWrite);
    DrawSplashScreenStep();
    device.SetSRGBWrite(sRGBWrite);
}
} // namespace

void RenderFrame(bool presentAfter)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // A device that recovers is tested again before use. One that can't be recovered drops this
    // frame before BeginFrame, so no half-open frame is left behind.
    while (!device.IsValidState())
    {
        if (!device.HandleInvalidState())
        {
            ErrorString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }
    ActivateBackBuffer(device);
    // The frame may already be open, for instance from an earlier capture tile that was not
    // presented, and is then continued.
    if (!device.IsInsideFrame())
        device.BeginFrame();
    RenderManager* cameras = GetRenderManagerPtr();
    if (cameras != nullptr)
        cameras->RenderOffscreenCameras();
    UpdateReflectionProbesForFrame();
    // Through the render texture switch: a multisampled target left active is resolved, so that
    // the screen's cameras sample what was drawn into it.
    RenderTexture::SetActive(nullptr);
    ScreenManager* screen = GetScreenManagerPtr();
    for (int display = 0; display < kDisplayCount; ++display)
    {
        if (screen != nullptr)
            screen->BeforeDisplayRender(display);
        // Without a render manager the cameras are skipped, yet the canvas hook, the GUI and the
        // splash screen still run.
        if (cameras != nullptr)
            cameras->RenderCameras(display);
        RunCanvasDisplayHook(display);
        RenderDisplayOverlay(device, display);
    }
    device.EndGeometryJobFrame();
    FinishDynamicVBOFrame(device);
    RenderTexture::SetActive(nullptr);
    SetFrameAwaitingPresent(true);
    AdvanceRendererFrame();
    // This frame's view-projections are the next frame's previous ones (its camera motion vectors).
    if (cameras != nullptr && cameras->AnyCameraNeedsMotionVectors())
        cameras->UpdateCameraPreviousFrameData();
    if (presentAfter)
    {
        device.EndFrame();
        PresentAndResetFrame(device);
    }
}

// Passing false leaves the device frame open for PresentFrameStep to end.
void RenderFrameStep()
{
    if (!IsBatchMode())
        RenderFrame(false);
}

void PresentFrameStep()
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (device.IsInsideFrame())
        device.EndFrame();
    // Mode 1: presents whether or not the screen asked for it. No before/after-present hooks are
    // installed on this platform.
    PresentAndResetFrame(device);
    SetFramePresentRequested(false);
}

void AsyncTextureUploadStep()
{
    ProcessAsyncUploadsFromQualitySettings();
}

void GraphicsDeviceUpdateEndStep()
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().ResetFrameStats();
}

namespace
{
// What a super-sampled capture changed, to be put back whichever way the capture ends.
struct SuperSamplingState
{
    bool active = false;
    bool sRGBWrite = false;
    bool insideFrame = false;
    int anisoMinimum = 0;
    int anisoMaximum = 0;
    // Keyed by instance ID rather than by pointer, because a camera or texture can be destroyed
    // between begin and end; ResolveLive then gives null and the entry is skipped.
    std::vector<std::pair<int32_t, Camera::MatrixState>> cameras;
    std::vector<std::pair<int32_t, float>> mipBiases;
};

SuperSamplingState& SuperSampling()
{
    static SuperSamplingState state;
    return state;
}

// The type is checked as well as existence, so an ID that now belongs to another kind of object
// gives null instead of a bad cast.
template <typename T> T* ResolveLive(int32_t id)
{
    Object* object = InstanceIDToObjectNoLoad(id);
    return object != nullptr && object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
}

void ForEachCaptureCamera(void (*visit)(Camera&, void*), void* user)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    for (const dynamic_array<int32_t>* list : {&manager->GetOffScreenCameras(), &manager->GetOnScreenCameras()})
        for (int32_t id : *list)
            if (Camera* camera = ResolveLive<Camera>(id))
                visit(*camera, user);
}

void SetTextureMipBias(Texture& texture, float bias)
{
    texture.GetSettingsForEdit().m_MipBias = bias;
    texture.ApplySettings();
}
} // namespace

// With no screen manager this returns false and leaves both outputs untouched; with an empty
// screen it returns false after writing them.
bool GetScreenCaptureScreenSize(int& width, int& height)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return false;
    width = screen->GetWidth();
    height = screen->GetHeight();
    return width > 0 && height > 0;
}

// Expects superSize of at least 1, as the logarithm below and the tile offsets depend on it. Each
// begin needs its end before the next one, or the sharpened values would be saved as the
// originals.
void BeginScreenCaptureSuperSampling(int superSize)
{
    SuperSamplingState& state = SuperSampling();
    state.active = true;
    state.sRGBWrite = IsGfxDeviceCreated() && GetGfxDevice().GetSRGBWrite();
    state.insideFrame = IsGfxDeviceCreated() && GetGfxDevice().IsInsideFrame();
    state.cameras.clear();
    ForEachCaptureCamera(
        [](Camera& camera, void* user)
        {
            auto& cameras = *static_cast<std::vector<std::pair<int32_t, Camera::MatrixState>>*>(user);
            cameras.emplace_back(camera.GetInstanceID(), Camera::MatrixState{});
            camera.SaveMatrixState(cameras.back().second);
        },
        &state.cameras);
    Texture::GetAnisoLimits(state.anisoMinimum, state.anisoMaximum);
    Texture::SetAnisoLimits(16, 16);
    // Each tile samples 1/n of a pixel: a mip level finer per halving keeps the textures as sharp.
    const float sharpen = 1.0f + std::log2(static_cast<float>(superSize));
    std::vector<Object*> textures;
    FindObjectsOfType(TypeOf<Texture>(), textures, true);
    state.mipBiases.clear();
    for (Object* object : textures)
    {
        Texture& texture = *static_cast<Texture*>(object);
        // The bias is recorded even for textures that keep it, so that end reapplies the settings
        // of those too once the anisotropic limits are back.
        state.mipBiases.emplace_back(texture.GetInstanceID(), texture.GetMipBias());
        if (texture.GetMipCount() > 1 && texture.GetDimension() == kTexDim2D)
            SetTextureMipBias(texture, texture.GetMipBias() - sharpen);
        else
            texture.ApplySettings();
    }
}

void RenderScreenCaptureTile(int column, int row, int superSize)
{
    struct Offset
    {
        float column, row, n;
        const SuperSamplingState* state;
    } offset = {static_cast<float>(column), static_cast<float>(row), static_cast<float>(superSize), &SuperSampling()};
    ForEachCaptureCamera(
        [](Camera& camera, void* user)
        {
            const Offset& o = *static_cast<const Offset*>(user);
            // From the projection the capture found (a script's explicit one stays the base); a
            // camera that came later starts from its computed one.
            const Matrix4x4f* found = nullptr;
            for (const auto& [id, matrices] : o.state->cameras)
                if (id == camera.GetInstanceID())
                    found = &matrices.projection;
            // Without the reset, a camera missing from the saved list could hand back the
            // projection set for the previous tile, and the offsets would add up.
            if (found == nullptr)
                camera.ResetProjectionMatrix();
            Matrix4x4f projection = found != nullptr ? *found : camera.GetProjectionMatrix();
            const Rectf viewport = camera.GetScreenViewportRect();
            // An empty viewport would make the divisions below divide by zero.
            if (viewport.width <= 0.0f || viewport.height <= 0.0f)
                return;
            // Turns a shift in pixels into clip space, which is 2 units wide across the viewport.
            // Column 1 of 4 on an 800-pixel viewport gives (0.25 - 0.5) / 400 = -0.000625.
            const float dx = (o.column / o.n - 0.5f) / (viewport.width * 0.5f);
            const float dy = (o.row / o.n - 0.5f) / (viewport.height * 0.5f);
            if (camera.GetOrthographic())
            {
                projection.Get(0, 3) -= dx;
                projection.Get(1, 3) -= dy;
            }
            else
            {
                // A perspective projection divides by -z, so adding to the z column moves the
                // image by -dx, the same direction as the orthographic subtraction from the
                // translation column.
                projection.Get(0, 2) += dx;
                projection.Get(1, 2) += dy;
            }
            camera.SetProjectionMatrix(projection);
        },
        &offset);
    const SuperSamplingState& state = SuperSampling();
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetSRGBWrite(state.sRGBWrite);
    // Not presented: the frame stays open across tiles until end closes it.
    RenderFrame(false);
}

void EndScreenCaptureSuperSampling(int)
{
    SuperSamplingState& state = SuperSampling();
    if (!state.active)
        return;
    // Cleared first, so a second end returns early and can't write old values over later changes.
    state.active = false;
    // The limits go back before the textures' settings are reapplied, mirroring the order in
    // begin.
    Texture::SetAnisoLimits(state.anisoMinimum, state.anisoMaximum);
    for (const auto& [id, bias] : state.mipBiases)
        if (Texture* texture = ResolveLive<Texture>(id))
            SetTextureMipBias(*texture, bias);
    for (const auto& [id, matrices] : state.cameras)
        if (Camera* camera = ResolveLive<Camera>(id))
        {
            camera->RestoreMatrixState(matrices);
            // An implicit projection is computed afresh; an explicit one stays the script's.
            if (matrices.implicitProjection)
                camera->ResetProjectionMatrix();
        }
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        device.SetSRGBWrite(state.sRGBWrite);
        // The tiles' frame is closed as the capture found the device.
        if (device.IsInsideFrame() && !state.insideFrame)
            device.EndFrame();
    }
    state.cameras.clear();
    state.mipBiases.clear();
}
