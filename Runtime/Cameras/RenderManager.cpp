/*
 * Keeps cameras in depth-sorted lists of instance IDs and renders them stack by stack. A walk sets
 * m_Rendering, which makes AddCamera and RemoveCamera queue their work; when it ends the flag is
 * cleared and the queues are applied. Within a walk each qualifying camera has pending scene
 * changes applied, is culled and rendered, and then loses its intermediate renderers. IDs are
 * resolved again at each use, so a camera destroyed by a script is skipped instead of being
 * reached through a stale pointer. The free functions at the end manage the single instance and
 * the scene updates that precede culling.
 */
#include "Runtime/Cameras/RenderManager.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/Cameras/Flares/FlareManager.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Lighting/LightProbeProxyVolumes.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/VRInterfaces.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Runtime/Rendering/RendererUpdateManager.h"

#include <algorithm>

namespace
{
RenderManager* g_RenderManager = nullptr;

Camera* ResolveCamera(int32_t id)
{
    if (id == 0)
        return nullptr;
    // The lookup does not load anything, and the type check keeps an ID that belongs to another
    // kind of object from being cast to a camera.
    Object* o = InstanceIDToObjectNoLoad(id);
    return o != nullptr && o->IsDerivedFrom<Camera>() ? static_cast<Camera*>(o) : nullptr;
}

int32_t IDOf(const Camera* camera)
{
    return camera != nullptr ? camera->GetInstanceID() : 0;
}

void EraseAll(dynamic_array<int32_t>& list, int32_t id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

void ApplySceneChanges()
{
    if (RenderableScene* scene = GetRenderableScenePtr())
        scene->ApplyPendingChanges();
}

// The display parameter is unused; it is there to match the qualifies pointer of RenderStacks.
bool OffScreenCameraRenders(const Camera& camera, int)
{
    return camera.GetEnabled();
}

// Only display 0 is active on this platform.
bool OnScreenCameraRenders(const Camera& camera, int display)
{
    return camera.GetEnabled() && camera.GetTargetDisplay() == display && display == 0;
}
} // namespace

RenderManager::RenderManager() = default;
RenderManager::~RenderManager() = default;

Camera* RenderManager::GetCurrentCamera() const
{
    // Resolved on each call, so this turns null once the current camera is destroyed.
    return ResolveCamera(m_CurrentCamera);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = IDOf(camera);
}

void RenderManager::AddCamera(Camera* camera)
{
    const int32_t id = IDOf(camera);
    if (m_Rendering)
    {
        // Cancels a removal queued earlier in the same walk, so the last call wins. The ID may be
        // queued twice; applying it twice is harmless because AddCamera first erases the ID from
        // the lists.
        EraseAll(m_PendingRemovals, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    // Erasing the ID everywhere first makes a repeated call a move: the camera is sorted again by
    // its present depth and changes list if it gained or lost a target texture.
    EraseAll(m_PendingAdditions, id);
    EraseAll(m_PendingRemovals, id);
    EraseAll(m_OnScreenCameras, id);
    EraseAll(m_OffScreenCameras, id);
    if (camera == nullptr)
        return;
    dynamic_array<int32_t>& list = camera->GetTargetTexture() != nullptr ? m_OffScreenCameras : m_OnScreenCameras;
    // Stays at the end unless a camera with a strictly greater depth is found. Adding depth 1 to
    // depths 0, 1, 1, 2 inserts before the 2, behind its equals.
    auto position = list.end();
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        const Camera* other = ResolveCamera(*it);
        if (other != nullptr && other->GetDepth() > camera->GetDepth())
        {
            position = it;
            break;
        }
    }
    list.insert(position, id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const int32_t id = IDOf(camera);
    EraseAll(m_PendingAdditions, id);
    EraseAll(m_PendingRemovals, id);
    if (m_Rendering)
    {
        // The lists and the current camera stay as they are until the walk ends.
        m_PendingRemovals.push_back(id);
        return;
    }
    EraseAll(m_OnScreenCameras, id);
    EraseAll(m_OffScreenCameras, id);
    // The first on-screen camera, the one of lowest depth when it was sorted in, takes over; 0
    // means none.
    if (id != 0 && id == m_CurrentCamera)
        m_CurrentCamera = m_OnScreenCameras.empty() ? 0 : m_OnScreenCameras[0];
}

void RenderManager::ApplyPendingCameraChanges()
{
    // The queue is copied and emptied before it is worked through, so the loop never iterates a
    // list that is being changed. Each queueing call erases the ID from the opposite queue, so one
    // ID is never in both.
    dynamic_array<int32_t> removals(m_PendingRemovals);
    m_PendingRemovals.clear();
    for (int32_t id : removals)
    {
        EraseAll(m_OnScreenCameras, id);
        EraseAll(m_OffScreenCameras, id);
        if (id == m_CurrentCamera)
            m_CurrentCamera = m_OnScreenCameras.empty() ? 0 : m_OnScreenCameras[0];
    }
    dynamic_array<int32_t> additions(m_PendingAdditions);
    m_PendingAdditions.clear();
    // A camera destroyed since it was queued resolves to null, which AddCamera ignores.
    for (int32_t id : additions)
        AddCamera(ResolveCamera(id));
}

void RenderManager::RenderOneCamera(Camera& camera)
{
    // Scene changes left by the previous camera's callbacks must be in before this one culls.
    ApplySceneChanges();
    m_CurrentCamera = camera.GetInstanceID();
    if (camera.GetStereoEnabled())
    {
        // A stereo camera culls per eye in its stereo render, when the VR module draws the eyes.
        const IVRModule* vr = GetVRModule();
        // When this fails, the stereo camera draws nothing here, but the clean-up below still
        // runs.
        if (vr != nullptr && vr->RendersEyes() && camera.GetEnabled())
        {
            Camera::DefaultPerformEyeRenderFunction eyes;
            camera.RenderStereo(kRenderFlagSetupViewport, 0, &eyes);
        }
    }
    else
    {
        CullResults results;
        if (camera.GetEnabled())
            camera.Cull(results);
        // Tested again because callbacks during culling may have disabled the camera.
        if (camera.GetEnabled())
        {
            camera.UpdateVelocity();
            camera.RenderCamera(results, kRenderFlagSetupViewport);
        }
    }
    // Also when a callback disabled the camera before it rendered.
    camera.GetIntermediateRenderers().Clear(0);
    ApplySceneChanges();
}

void RenderManager::RenderStacks(const dynamic_array<int32_t>& list, bool (*qualifies)(const Camera&, int), int display,
                                 void (*afterCamera)(Camera&))
{
    // The stacks are a snapshot: cameras joining during the walk (script renders) wait in the queues.
    std::vector<CameraStack> stacks;
    BuildCameraStacks(list, stacks);
    CameraStackRenderingState state;
    for (size_t k = 0; k < stacks.size(); ++k)
    {
        state.Reset();
        // Points at a local of this function, so it has to be null again before the walk returns.
        m_CurrentStackState = &state;
        state.Setup(stacks[k], k == 0);
        for (int32_t id : stacks[k].cameras)
        {
            Camera* camera = ResolveCamera(id);
            // Set before the null and qualifies tests, so the state also hears of cameras that are
            // then skipped.
            state.SetCurrentCamera(camera);
            // Asked just before each camera rather than when the stacks are built, so one that an
            // earlier camera's script disabled does not render.
            if (camera == nullptr || !qualifies(*camera, display))
                continue;
            RenderOneCamera(*camera);
            if (afterCamera != nullptr)
                afterCamera(*camera);
        }
        state.EndCameraStack();
        state.ReleaseStackTextures();
        m_CurrentStackState = nullptr;
    }
}

void RenderManager::RenderOffscreenCameras()
{
    m_Rendering = true;
    RenderStacks(m_OffScreenCameras, &OffScreenCameraRenders, 0, nullptr);
    // Must be cleared before the queues are applied: AddCamera would otherwise put each addition
    // straight back into its queue.
    m_Rendering = false;
    ApplyPendingCameraChanges();
}

void RenderManager::RenderCameras(int display, void (*afterCamera)(Camera&))
{
    m_Rendering = true;
    RenderStacks(m_OnScreenCameras, &OnScreenCameraRenders, display, afterCamera);
    m_Rendering = false;
    ApplyPendingCameraChanges();
}

void RenderManager::UpdateAutomaticAspects()
{
    for (int32_t id : m_OnScreenCameras)
        if (Camera* camera = ResolveCamera(id))
            if (camera->IsAspectImplicit())
                camera->ResetAspect();
}

bool RenderManager::AnyCameraNeedsMotionVectors() const
{
    for (const dynamic_array<int32_t>* list : {&m_OnScreenCameras, &m_OffScreenCameras})
        for (int32_t id : *list)
            if (Camera* camera = ResolveCamera(id))
                if (camera->GetEnabled() && (camera->GetDepthTextureMode() & 4) != 0)
                    return true;
    return false;
}

void RenderManager::InvokeOnRenderObject()
{
    // The walk consumes a local list, so members that leave or join during a call are safe: each is
    // linked back at the end of the list before its call.
    IntrusiveList<Behaviour>& list = GetRenderObjectBehaviours();
    IntrusiveList<Behaviour> local;
    while (!list.IsEmpty())
        local.PushBack(*list.head.next);
    // Terminates because PushBack moves a node out of local. A behaviour that joins the shared
    // list during a call is not in local and waits for the next invocation.
    while (!local.IsEmpty())
    {
        IntrusiveListNode<Behaviour>& node = *local.head.next;
        list.PushBack(node);
        node.owner->CallOnRenderObject();
    }
}

void RenderManager::UpdateCameraPreviousFrameData()
{
    // Disabled cameras still in the lists are updated too; only unresolved IDs are passed over.
    for (const dynamic_array<int32_t>* list : {&m_OnScreenCameras, &m_OffScreenCameras})
        for (int32_t id : *list)
            if (Camera* camera = ResolveCamera(id))
                camera->UpdatePreviousViewProjection();
}

void RenderManager::ClearCameraIntermediateRenderers()
{
    for (const dynamic_array<int32_t>* list : {&m_OffScreenCameras, &m_OnScreenCameras})
        for (int32_t id : *list)
            if (Camera* camera = ResolveCamera(id))
                camera->GetIntermediateRenderers().Clear(0);
}

RenderManager* GetRenderManagerPtr()
{
    return g_RenderManager;
}

RenderManager& GetRenderManager()
{
    // No null check: valid only between CreateRenderManager and DestroyRenderManager. Code that
    // may run outside that span uses GetRenderManagerPtr.
    return *g_RenderManager;
}

void CreateRenderManager()
{
    // A second call keeps the existing manager and its camera lists.
    if (g_RenderManager == nullptr)
        g_RenderManager = TARVO_NEW(RenderManager, kMemRenderer)();
    CreateHaloManager();
}

void DestroyRenderManager()
{
    TARVO_DELETE(g_RenderManager, kMemRenderer);
    g_RenderManager = nullptr;
    DestroyHaloManager();
}

void UpdateSceneForCulling()
{
    RendererUpdateManager* manager = GetRendererUpdateManagerPtr();
    RenderableScene* scene = GetRenderableScenePtr();
    if (manager == nullptr || scene == nullptr)
        return;
    // Preparation runs over all types before any update starts, and both need the scene, hence the
    // early return when either object is absent.
    manager->PrepareAll(*scene);
    manager->UpdateAll(*scene);
}

void AdvanceRendererFrame()
{
    if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
        manager->AdvanceFrame();
}

void UpdateSceneForCullingStep()
{
    UpdateSceneForCulling();
    // Once a frame, not per camera: the volumes' renderers are up to date by now.
    UpdateProxyVolumes();
}
