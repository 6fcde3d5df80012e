#pragma once
// The registry of enabled cameras and the driver of each frame's camera rendering. Cameras that
// render into a target texture and cameras that render to the screen are kept in two lists sorted
// by depth (equal depths keep the order of joining); off-screen cameras render first, then, per
// display, the on-screen ones. While a walk runs, joining and leaving are queued and applied when
// it ends. Lists hold instance IDs; a camera that no longer resolves is skipped. Main thread only.
#include "Runtime/Cameras/RenderLoops/ProjectorNodes.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

class Camera;
class CameraStackRenderingState;
struct CullResults;

class RenderManager
{
  public:
    RenderManager();
    ~RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    // The state of the camera stack being rendered (null outside one).
    CameraStackRenderingState* GetCurrentStackState() const { return m_CurrentStackState; }
    void SetCurrentStackState(CameraStackRenderingState* state) { m_CurrentStackState = state; }

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);

    // Once per frame: every enabled off-screen camera in order.
    void RenderOffscreenCameras();
    // The enabled on-screen cameras of an active display (only display 0 exists), in order.
    // afterCamera, when given, runs after each.
    void RenderCameras(int display, void (*afterCamera)(Camera&) = nullptr);
    // Cameras whose aspect follows their pixel rectangle recompute it (the screen changed size).
    void UpdateAutomaticAspects();
    bool AnyCameraNeedsMotionVectors() const;
    // "OnRenderObject" to every member of the render-object list in order; members that leave or
    // join meanwhile are handled (the walk consumes a detached copy of the list).
    static void InvokeOnRenderObject();
    void UpdateCameraPreviousFrameData();
    // The intermediate renderers of every off-screen, then every on-screen camera are destroyed.
    void ClearCameraIntermediateRenderers();

    bool IsRendering() const { return m_Rendering; }
    const dynamic_array<int32_t>& GetOnScreenCameras() const { return m_OnScreenCameras; }
    const dynamic_array<int32_t>& GetOffScreenCameras() const { return m_OffScreenCameras; }
    int GetCameraCount() const { return static_cast<int>(m_OnScreenCameras.size() + m_OffScreenCameras.size()); }

    // Projectors by key; the node build draws them into every camera's forward lists.
    ProjectorMap& GetProjectors() { return m_Projectors; }
    const ProjectorMap& GetProjectors() const { return m_Projectors; }

  private:
    void RenderOneCamera(Camera& camera);
    // Walks the stacks of one list; `qualifies` picks the cameras that render.
    void RenderStacks(const dynamic_array<int32_t>& list, bool (*qualifies)(const Camera&, int), int display,
                      void (*afterCamera)(Camera&));
    void ApplyPendingCameraChanges();

    dynamic_array<int32_t> m_OnScreenCameras{kMemRenderer};
    dynamic_array<int32_t> m_OffScreenCameras{kMemRenderer};
    dynamic_array<int32_t> m_PendingAdditions{kMemRenderer};
    dynamic_array<int32_t> m_PendingRemovals{kMemRenderer};
    int32_t m_CurrentCamera = 0;
    CameraStackRenderingState* m_CurrentStackState = nullptr;
    bool m_Rendering = false;
    ProjectorMap m_Projectors;
};

// Made by the graphics settings' class start-up; null before and after.
RenderManager* GetRenderManagerPtr();
RenderManager& GetRenderManager();
void CreateRenderManager();
void DestroyRenderManager();

// Brings the scene up to date for culling: the renderer update manager's per-type updates, then
// the queued transform changes into the renderers' scene bounds.
void UpdateSceneForCulling();
// Once per frame that renders cameras: the renderers' transform-update frame moves on.
void AdvanceRendererFrame();
// The player-loop step at kStepRenderManagerUpdate: the scene for culling, then the light-probe
// proxy volumes.
void UpdateSceneForCullingStep();
