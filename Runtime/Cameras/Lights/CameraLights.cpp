/*
 * Gathers a camera's view data for light culling and hands the resulting active lights on to a
 * shared renderer scene. CullCameraLights fills the culling results, then PrepareSceneLights
 * copies them and starts the per-object lists, and ReleaseSceneLightmaps later returns the
 * snapshot taken there.
 */
#include "Runtime/Cameras/Lights/CameraLights.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Lights/LightCulling.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/RenderableScene.h"

#include <algorithm>

void CullCameraLights(const Camera& camera, CullResults& results)
{
    const CullingParameters& p = results.parameters;
    LightCullingSetup setup;
    // The setup has a fixed plane array, so planes beyond its capacity are dropped.
    setup.planeCount = std::min(p.cullingPlaneCount, LightCullingSetup::kMaxPlanes);
    std::copy(p.cullingPlanes, p.cullingPlanes + setup.planeCount, setup.planes);
    setup.worldToClip = camera.GetWorldToClipMatrix();
    setup.cameraPosition = camera.GetPosition();
    const Vector3f forward = camera.GetCameraToWorldMatrix().GetAxisZ();
    // A collapsed z axis would make the division blow up, so a nearly zero length falls back to
    // (0, 0, 1).
    const float length = Magnitude(forward);
    // The camera looks down its negative z axis.
    setup.cameraForward = length > 0.00001f ? -forward / length : Vector3f(0.0f, 0.0f, 1.0f);
    setup.nearDistance = camera.GetNear();
    setup.farDistance = camera.GetFar();
    const QualitySettings* quality = GetQualitySettingsPtr();
    setup.shadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
    setup.cullingMask = p.cullingMask;
    if (RenderableScene* scene = GetRenderableScenePtr())
    {
        // The setup borrows the index array of the scene culling, which must have run already.
        const VisibleIndexList& visible = results.visible[kCullListScene];
        setup.sceneEntries = scene->GetFirstDynamicEntry();
        setup.visibleIndices = visible.indices;
        setup.visibleCount = visible.count;
    }
    CullLights(setup, results.activeLights);
}

void PrepareSceneLights(CullResults& results, SharedRendererScene& scene)
{
    if (LightmapSettings* settings = GetLightmapSettingsUnchecked())
        scene.lightmaps = &settings->AcquireSharedData();
    // The per-object lists are built against the scene's own copy, so this copy has to be complete
    // before they are scheduled.
    scene.activeLights.CopyFrom(results.activeLights);
    AssignObjectLights(results.renderingPath, scene.renderNodeQueue.GetNodes(), scene.renderNodeQueue.GetSize(),
                       scene.activeLights, scene.objectLights, scene.objectLightsFence);
}

void ReleaseSceneLightmaps(SharedRendererScene& scene)
{
    if (scene.lightmaps != nullptr)
        scene.lightmaps->Release(kMemDefault);
    scene.lightmaps = nullptr;
}

int GetPixelLightBudget()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().pixelLightCount : 4;
}
