/*
 * Connects the cameras to modules that reach them only through function pointers: render textures,
 * grab passes, immediate drawing, command buffers, image filters and the player loop. Registering
 * the graphics settings class hands over the start and cleanup functions that install and remove
 * these hooks. Most hooks begin with RenderingCamera, so they report a camera only while the
 * render manager's current one is really rendering. The render manager is created before the hooks
 * are installed and destroyed after they are cleared.
 */
#include "Runtime/Cameras/CameraRegistration.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/Cameras/Environment/ReflectionProbeComponent.h"
#include "Runtime/Cameras/Environment/RenderSettings.h"
#include "Runtime/Cameras/Environment/Skybox.h"
#include "Runtime/Cameras/Flares/Flare.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Cameras/ImageFilters/ImageFilters.h"
#include "Runtime/Cameras/IntermediateRendering.h"
#include "Runtime/Cameras/RenderLoops/RenderNodeQueueBuild.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/GrabPass.h"

namespace
{
// The render manager's current camera while it renders.
Camera* RenderingCamera()
{
    // The manager may be absent, before class start-up or after cleanup, and then there is no
    // rendering camera.
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // The manager can still hold a current camera between renders; that one counts as none.
    return camera != nullptr && camera->IsRendering() ? camera : nullptr;
}

// On false the output is left untouched, so callers must test the result before reading it. The
// same holds for the other camera queries below.
bool CurrentCameraForRenderTextures(RenderTextureCameraInfo& out)
{
    Camera* camera = RenderingCamera();
    if (camera == nullptr)
        return false;
    out.screenViewport = camera->GetPixelRect();
    const Rectf& r = camera->GetNormalizedViewportRect();
    out.normalizedRect[0] = r.x;
    out.normalizedRect[1] = r.y;
    out.normalizedRect[2] = r.width;
    out.normalizedRect[3] = r.height;
    out.pixelWidth = out.screenViewport.width;
    out.pixelHeight = out.screenViewport.height;
    return true;
}

// The caller does not say whether the surface held colour or depth, so it is passed as both and
// matches either.
void ForgetSurfaceInCameras(RenderSurfaceHandle surface)
{
    RetargetCamerasToBackBuffer(surface, surface);
}

// The two references are handled apart: the texture a camera draws into at the moment, and the one
// assigned as its target. A camera may hold the texture in one and not in the other.
void ForgetTextureInCameras(RenderTexture& texture)
{
    for (Camera* camera : GetCameraList())
    {
        if (camera->GetCurrentTargetTexture() == &texture)
            camera->SetCurrentTargetTexture(nullptr);
        // Instance IDs are compared, so the assigned reference need not be resolved to an object
        // while the texture is being released.
        if (camera->GetTargetTexturePPtr().GetInstanceID() != texture.GetInstanceID())
            continue;
        camera->SetTargetTexture(nullptr);
        // A disabled camera is switched to the screen silently.
        if (camera->GetEnabled())
            ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", camera->GetInstanceID());
    }
}

bool CurrentCameraForGrabs(GrabCameraInfo& out)
{
    Camera* camera = RenderingCamera();
    if (camera == nullptr)
        return false;
    out.pixelRect = camera->GetPixelRect();
    RenderTexture* target = camera->GetTargetTexture();
    out.hasTargetTexture = target != nullptr;
    // Tells a camera that was never given a target from one whose assigned target no longer
    // resolves. Both give a null pointer, but only the second has a non-null reference.
    out.targetTextureMissing = target == nullptr && !camera->GetTargetTexturePPtr().IsNull();
    out.targetWidth = target != nullptr ? target->GetWidth() : 0;
    out.targetHeight = target != nullptr ? target->GetHeight() : 0;
    out.allowHDR = camera->GetHDR();
    return true;
}

// Immediate drawing and command buffers see the camera being rendered.
bool CurrentCameraWorldToCamera(Matrix4x4f& out)
{
    Camera* camera = RenderingCamera();
    if (camera == nullptr)
        return false;
    out = camera->GetWorldToCameraMatrix();
    return true;
}

// Type 1 the active target, 2 the camera's target (null: the back buffer), the others the
// current camera stack's temporary built-in textures.
bool CurrentCameraBuiltinTextures(RenderTexture* out[kBuiltinRenderTextureTypeCount])
{
    Camera* camera = RenderingCamera();
    if (camera == nullptr)
        return false;
    // This fills entry 1 as well, which is then overwritten with the active target.
    for (int i = 0; i < kBuiltinRenderTextureTypeCount; ++i)
        out[i] = GetBuiltinRenderTarget(*camera, i);
    // Outside a stack too.
    out[1] = RenderTexture::GetActive(0);
    return true;
}

// Command buffers draw renderers into nodes for the camera being rendered.
int PrepareCommandBufferRendererNode(int32_t rendererInstanceID, RenderNodeQueue& queue, int nodeIndex)
{
    // The camera may be null here, since command buffers can also run while no camera renders.
    return FillCommandBufferRendererNode(rendererInstanceID, queue, nodeIndex, RenderingCamera());
}

Camera* CameraOf(GameObject& gameObject)
{
    return gameObject.QueryComponent<Camera>();
}

// On an object without a camera the filter is dropped, not kept for later.
// Camera::RegisterImageFiltersAgain can offer the object's components again once a camera is
// there.
void AddImageFilterToCamera(GameObject& gameObject, const ImageFilter& filter)
{
    if (Camera* camera = CameraOf(gameObject))
        camera->AddImageFilter(filter);
}

void RemoveImageFilterFromCamera(GameObject& gameObject, const ImageFilter& filter)
{
    if (Camera* camera = CameraOf(gameObject))
        camera->RemoveImageFilter(filter);
}

// The hooks look up the render manager on each call, so it is created first.
void InitializeGraphicsSettingsClass()
{
    CreateRenderManager();
    SetImageFilterHooks({&AddImageFilterToCamera, &RemoveImageFilterFromCamera});
    SetRenderTextureCameraHooks({&CurrentCameraForRenderTextures, &ForgetSurfaceInCameras, &ForgetTextureInCameras});
    SetGrabCameraSource(&CurrentCameraForGrabs);
    SetDrawingCameraHooks({&CurrentCameraWorldToCamera, &CurrentCameraBuiltinTextures});
    SetCommandBufferObjectHooks({&AcquireMeshDrawData, &PrepareCommandBufferRendererNode});
    GetPlayerLoopStepTable().steps[kStepRenderManagerUpdate] = &UpdateSceneForCullingStep;
    GetPlayerLoopStepTable().steps[kStepRenderManagerEndFrame] = &ClearIntermediateRenderersEndFrameStep;
    // Unregistering first keeps a single registration if start-up runs more than once.
    GetGfxDevicePreCreationCallbacks().Unregister(&ClearAllIntermediateRenderers);
    GetGfxDevicePreCreationCallbacks().Register(&ClearAllIntermediateRenderers);
}

// The engine's graphics side starts: the global renderers go when the engine exits.
void InitializeGraphicsSettingsGraphics()
{
    // Removed before being added for the same reason, so that the global renderers are cleared
    // once per quit.
    GetGlobalCallbacks().playerQuit.Unregister(&ClearGlobalIntermediateRenderers);
    GetGlobalCallbacks().playerQuit.Register(&ClearGlobalIntermediateRenderers);
}

void CleanupGraphicsSettingsClass()
{
    // A step is emptied only while it still holds the function installed here, so one put there by
    // other code survives.
    if (GetPlayerLoopStepTable().steps[kStepRenderManagerUpdate] == &UpdateSceneForCullingStep)
        GetPlayerLoopStepTable().steps[kStepRenderManagerUpdate] = nullptr;
    if (GetPlayerLoopStepTable().steps[kStepRenderManagerEndFrame] == &ClearIntermediateRenderersEndFrameStep)
        GetPlayerLoopStepTable().steps[kStepRenderManagerEndFrame] = nullptr;
    GetGfxDevicePreCreationCallbacks().Unregister(&ClearAllIntermediateRenderers);
    GetGlobalCallbacks().playerQuit.Unregister(&ClearGlobalIntermediateRenderers);
    // The quit callback has just been taken away, so the global renderers are cleared directly.
    ClearGlobalIntermediateRenderers();
    SetGrabCameraSource(nullptr);
    // An empty set replaces the pointers, so the drawing code no longer calls into camera code
    // after cleanup.
    SetDrawingCameraHooks({});
    SetCommandBufferObjectHooks({});
    SetRenderTextureCameraHooks({});
    SetImageFilterHooks({});
    ImageFilters::ForgetCopyMaterials();
    // Comes last, when the hooks that ask for the current camera are already gone.
    DestroyRenderManager();
}
} // namespace

// Goes over every camera in the list, enabled or not, and leaves it to each one to compare the
// surfaces with its own.
void RetargetCamerasToBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    for (Camera* camera : GetCameraList())
        camera->ForgetTargetSurfaces(color, depth);
}

void RegisterGraphicsSettingsClass()
{
    // The three functions at the end carry the start-up and cleanup of this whole camera side, not
    // just of the settings object.
    CompleteNativeClass({&TypeContainer<GraphicsSettings>::rtti, TypeOf<GlobalGameManager>(), "GraphicsSettings", "",
                         30, sizeof(GraphicsSettings), &ProduceObjectOfClass<GraphicsSettings>, false, false,
                         &InitializeGraphicsSettingsClass, &InitializeGraphicsSettingsGraphics,
                         &CleanupGraphicsSettingsClass});
}

// The graphics settings entry also brings in the render manager and the hooks; without it the
// camera class would exist but nothing here would create a manager to render it.
void RegisterCameraClasses()
{
    RegisterCameraComponentClass();
    RegisterGraphicsSettingsClass();
    RegisterQualitySettingsClass();
    RegisterRenderSettingsClass();
    RegisterSkyboxClass();
    RegisterReflectionProbeClass();
    RegisterGUILayerClass();
    RegisterFlareClasses();
}
