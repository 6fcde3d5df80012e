// The camera's culling, render step, render set-up, clears and script-driven rendering.
#include "Runtime/Cameras/BillboardParams.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/Cameras/CullingGroup.h"
#include "Runtime/Cameras/Environment/Skybox.h"
#include "Runtime/Cameras/Flares/FlareDrawing.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Cameras/IntermediateRendering.h"
#include "Runtime/Cameras/Lights/CameraLights.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/RenderStateSnapshot.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Cameras/Shadows/ShadowCasterCulling.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/Shader.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kGfxClearAll = kGfxClearColor | kGfxClearDepth | kGfxClearStencil;
constexpr uint32_t kGfxClearDepthStencil = kGfxClearDepth | kGfxClearStencil;

// A camera without a game object has no receivers, so the message is dropped without an error.
void SendToGameObject(Camera& camera, const MessageDescriptor& message)
{
    if (GameObject* go = camera.GetGameObjectPtr())
    {
        MessageData data;
        go->SendMessage(message, data);
    }
}

// Built-in parameter slots of the camera values, looked up once.
struct CameraParamSlots
{
    // Each slot starts at -1, which SetVector and SetMatrix treat as "nothing to write".
    int worldSpaceCameraPos = -1, projectionParams = -1, screenParams = -1, zBufferParams = -1, orthoParams = -1,
        clipPlanes = -1;
    int worldToCamera = -1, cameraToWorld = -1, cameraProjection = -1, cameraInvProjection = -1;
    CameraParamSlots()
    {
        IsVectorParamName("_WorldSpaceCameraPos", &worldSpaceCameraPos);
        IsVectorParamName("_ProjectionParams", &projectionParams);
        IsVectorParamName("_ScreenParams", &screenParams);
        IsVectorParamName("_ZBufferParams", &zBufferParams);
        IsVectorParamName("tarvo_OrthoParams", &orthoParams);
        IsVectorParamName("tarvo_CameraWorldClipPlanes0", &clipPlanes);
        IsMatrixParamName("tarvo_WorldToCamera", &worldToCamera);
        IsMatrixParamName("tarvo_CameraToWorld", &cameraToWorld);
        IsMatrixParamName("tarvo_CameraProjection", &cameraProjection);
        IsMatrixParamName("tarvo_CameraInvProjection", &cameraInvProjection);
    }
};

// Slots outside the vector table are ignored, so a parameter that was not found costs nothing and
// callers need no check of their own. That range test alone does not protect a caller that adds an
// offset to a slot: see UpdateCameraClipPlanes.
void SetVector(BuiltinShaderParamValues& values, int slot, float x, float y, float z, float w)
{
    if (slot < 0 || slot >= kBuiltinVectorParamCount)
        return;
    const float v[4] = {x, y, z, w};
    std::memcpy(values.vectors[slot], v, sizeof v);
}

void SetMatrix(BuiltinShaderParamValues& values, int slot, const Matrix4x4f& m)
{
    if (slot >= 0 && slot < kBuiltinMatrixParamCount)
        std::memcpy(values.matrices[slot], m.GetPtr(), sizeof(float) * 16);
}

// The camera's own GUI layer, when it has an enabled one, draws over what the camera rendered.
void RenderGUILayerOf(Camera& camera)
{
    const GameObject* owner = camera.GetGameObjectPtr();
    GUILayer* layer = owner != nullptr ? owner->QueryComponent<GUILayer>() : nullptr;
    PassContext* context = GetGlobalPassContextPtr();
    if (layer != nullptr && layer->GetEnabled() && context != nullptr)
        GUILayer::RenderGUILayer(*layer, camera.GetCullingMask(), *context, camera.GetScreenViewportRect());
}
} // namespace

// ---- Culling ----

void Camera::Cull(CullResults& results, int extraFlags)
{
    // Unlike RenderWithReplacementFunction, this does not pass kCullFlagDisabledCamera, so
    // CustomCull gives up on a camera that is disabled or whose game object is inactive. Lights
    // and shadows are always requested.
    CustomCull(extraFlags | kCullFlagLightsAndShadows | (m_OcclusionCulling ? kCullFlagOcclusion : 0), results);
}

// Fills the inputs of the cull: matrices, six frustum planes, position and per-layer distances. It
// reads the camera's state as it stands, so CustomCull calls it after the pre-cull callbacks,
// which may have moved the camera.
void Camera::CalculateCullingParameters(CullResults& results) const
{
    CullingParameters& p = results.parameters;
    const Matrix4x4f& culling = GetCullingMatrix();
    p.worldToClip = culling;
    p.worldToCamera = GetWorldToCameraMatrix();
    ExtractFrustumPlanes(culling, p.cullingPlanes);
    float reference;
    // With an implicit view the near and far planes are rebuilt from the transform instead of
    // being taken from the matrix. The camera looks along -f. With position (0,0,10), f (0,0,1),
    // near 0.3 and far 100, the near plane is (-f, 9.7) and keeps z <= 9.7, while the far plane is
    // (f, 90) and keeps z >= -90.
    if (m_ImplicitView)
    {
        const Matrix4x4f c = GetCameraToWorldMatrix();
        const Vector3f position = c.GetPosition();
        Vector3f f = c.GetAxisZ();
        const float length = Magnitude(f);
        // A degenerate axis, as from a zero scale, becomes a zero vector instead of being divided
        // by a length near zero.
        f = length >= 0.00001f ? f / length : Vector3f(0.0f, 0.0f, 0.0f);
        p.cullingPlanes[4] = Plane(-f, Dot(position, f) - m_NearClip);
        reference = -Dot(position, f);
        p.cullingPlanes[5] = Plane(f, reference + m_FarClip);
    }
    else
        reference = p.cullingPlanes[5].distance - m_FarClip;
    const Vector3f position = GetPosition();
    p.cameraPosition = position;
    p.position = position;
    p.isOrthographic = m_Orthographic;
    p.orthographicSize = m_OrthographicSize;
    p.fieldOfView = m_FieldOfView;
    p.cameraPixelHeight = static_cast<int32_t>(ClampPixelSize(GetScreenViewportRect().height));
    p.cullingPlaneCount = 6;
    p.cullingMask = m_CullingMask;
    // Spherical mode hands over the raw distances. Planar mode turns each one into the distance
    // term of a plane parallel to the far plane, so the two modes fill the same array with
    // different quantities and layerCullMode must match.
    if (m_LayerCullSpherical)
    {
        std::memcpy(p.layerCullDistances, m_LayerCullDistances, sizeof p.layerCullDistances);
        p.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        // A layer distance of 0 means "use the far clip". Continuing the example above, reference
        // is -10: a layer distance of 50 gives 40, which keeps z >= -40, exactly 50 in front of
        // the camera, and a distance of 0 gives 90, the far plane itself.
        for (int i = 0; i < 32; ++i)
            p.layerCullDistances[i] =
                reference + (m_LayerCullDistances[i] != 0.0f ? m_LayerCullDistances[i] : m_FarClip);
        p.layerCullMode = kLayerCullPlanar;
    }
}

// Runs the pre-cull callbacks, then the scene, light and shadow culls, then the visibility
// notices. Each early return leaves results.culled unset by this call, and RenderCamera refuses
// results without it, so a cull that was given up also means no render.
void Camera::CustomCull(int requestFlags, CullResults& results, Shader* replacement, int32_t replacementTag)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* previous = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // The culling's callbacks may not destroy the camera (nor its game object) under it.
    ScopedDestructionGuard guard(*this);
    SendToGameObject(*this, kOnPreCull);
    GetGlobalCallbacks().cameraPreCull.Invoke(this);
    // Tested after the callbacks because OnPreCull may itself disable the camera or deactivate its
    // game object. Explicit renders pass the flag and are culled regardless.
    if ((requestFlags & kCullFlagDisabledCamera) == 0)
    {
        GameObject* go = GetGameObjectPtr();
        if (go == nullptr || !go->IsActive() || !GetEnabled())
            return;
    }
    // A callback may have rendered or selected another camera; the one that was current before is
    // put back for the rest of the cull.
    if (manager != nullptr && manager->GetCurrentCamera() != previous)
        manager->SetCurrentCamera(previous);
    m_IsCulling = true;
    CalculateCullingParameters(results);
    CullingParameters& p = results.parameters;
    p.cullShadowCasters = (requestFlags & kCullFlagLightsAndShadows) != 0;
    p.stereo = (requestFlags & kCullFlagStereo) != 0;
    // The path the camera really draws with: the lights its objects need follow it.
    results.renderingPath = p.renderingPath = CalculateRenderingPath(*this, ResolveRenderingPath(m_RenderingPath));

    RenderableScene* scene = GetRenderableScenePtr();
    // Lists that nothing below fills must be empty, not left over from an earlier use of the same
    // results.
    for (RendererCullList& list : p.rendererLists)
        list = RendererCullList();
    if (scene != nullptr)
    {
        // The scene is brought up to date before its pointers are taken, since the cull reads
        // bounds, entries and count straight from the scene's own arrays and the three must agree.
        UpdateSceneForCulling();
        p.rendererLists[kCullListScene] = {scene->GetFirstDynamicBounds(), scene->GetFirstDynamicEntry(),
                                           scene->GetDynamicCount()};
    }
    CalculateLODMasks(results);
    // A replacement given by the caller wins; only without one does the shader stored by
    // SetReplacementShader apply, with its tag looked up here. With neither, the tag is 0.
    if (replacement == nullptr)
    {
        replacement = m_ReplacementShader;
        replacementTag = replacement != nullptr ? ShaderTagRegistry::GetID(m_ReplacementTag.c_str()) : 0;
    }
    results.replacementShader = replacement;
    results.replacementTag = replacement != nullptr ? replacementTag : 0;
    SetIntermediateCullLists(p, m_IntermediateRenderers);
    CullGroups(p, GetInstanceID(), JobFence());
    CullScene(results);
    // The light and shadow culls and the loops below read the visible lists, so the jobs must be
    // finished first.
    results.WaitForJobs();
    if ((requestFlags & kCullFlagLightsAndShadows) != 0)
    {
        CullCameraLights(*this, results);
        CullCameraShadowCasters(*this, results);
    }
    ReportIntermediateVisibility(results, m_IntermediateRenderers);
    if (scene != nullptr)
    {
        const VisibleIndexList& dynamicVisible = results.visible[kCullListScene];
        scene->NotifyVisible(nullptr, 0, dynamicVisible.indices, static_cast<size_t>(dynamicVisible.count));
        // The renderers that asked for "OnWillRenderObject", told with removals held back.
        // A receiver may destroy another renderer: they are held by instance ID across the calls.
        const SceneEntry* entries = scene->GetFirstDynamicEntry();
        // Two records are kept: results.willRender holds the renderers during the callbacks, and
        // this list holds the IDs from which it is rebuilt afterwards.
        dynamic_array<int32_t> willRenderIDs(kMemTempAlloc);
        for (int32_t i = 0; i < dynamicVisible.count; ++i)
        {
            const SceneEntry& entry = entries[dynamicVisible.indices[i]];
            if ((entry.flagsWord & kSceneEntryWillRenderObject) == 0)
                continue;
            results.willRender.push_back(entry.renderer);
            if (Component* component = dynamic_cast<Component*>(entry.renderer))
                willRenderIDs.push_back(component->GetInstanceID());
        }
        scene->BeginIteration();
        for (int32_t id : willRenderIDs)
        {
            // The ID is resolved again for each message, because an earlier receiver may have
            // destroyed this one; a dead ID gives null and is skipped.
            Object* o = InstanceIDToObjectNoLoad(id);
            if (o == nullptr || !o->IsDerivedFrom<Component>())
                continue;
            MessageData data;
            static_cast<Component*>(o)->SendMessage(kOnWillRenderObject, data);
        }
        scene->EndIteration();
        // The list is for the renderers still there.
        results.willRender.clear();
        for (int32_t id : willRenderIDs)
            if (Object* o = InstanceIDToObjectNoLoad(id); o != nullptr && o->IsDerivedFrom<Component>())
                if (BaseRenderer* renderer = dynamic_cast<BaseRenderer*>(static_cast<Component*>(o)))
                    results.willRender.push_back(renderer);
    }
    // Set only here, at the end of a complete cull. RenderCamera takes it as the permission to
    // draw.
    results.culled = true;
    m_IsCulling = false;
}

// ---- The render step ----

void Camera::DefaultPerformRenderFunction::operator()(Camera& camera, int renderingPath, CullResults& results)
{
    SharedRendererScene* scene = SharedRendererScene::Build(results);
    RenderLoopContext* context = CreateRenderLoopContext(camera, results, *scene);
    DispatchRenderLoop(*context, CalculateRenderingPath(camera, renderingPath), results, 0);
    context->Release();
}

Camera::DefaultPerformRenderFunction& Camera::DefaultPerformRenderFunction::Get()
{
    static DefaultPerformRenderFunction shared;
    return shared;
}

// Draws one camera from finished cull results: pre-render callbacks, set-up, the render step,
// post-render callbacks, extras, image effects, GUI layer, clean-up. A null function selects the
// default step and null params the camera's own matrices. The results must outlive the call, since
// m_RenderingResults points at them until the end.
void Camera::RenderCamera(CullResults& results, int renderFlags, PerformRenderFunction* function,
                          const CameraRenderingParams* params)
{
    if (!IsValidToRender() || !results.culled)
        return;
    if (m_IsRendering)
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camera.CopyFrom) if you wish to do this.",
                            GetInstanceID());
        return;
    }
    if (IsGfxDeviceCreated() && !GetGfxDevice().IsInsideFrame())
        GetGfxDevice().BeginFrame();
    m_IsRendering = true;
    // No callback of the render (OnPreRender, OnPostRender, the events) may destroy the camera or
    // its game object under it.
    ScopedDestructionGuard guard(*this);
    GetGlobalCallbacks().cameraPreRender.Invoke(this);
    if ((renderFlags & kRenderFlagSkipCallbacks) == 0)
    {
        RenderableScene* scene = GetRenderableScenePtr();
        if (scene != nullptr)
            scene->BeginIteration();
        // OnPreRender may switch the camera's current target. The viewport and bound surfaces then
        // no longer fit, so they are set up again at once, before the script hook runs.
        RenderTexture* targetBefore = m_CurrentTargetTexture;
        SendToGameObject(*this, kOnPreRender);
        if (m_CurrentTargetTexture != targetBefore)
            SetupViewport();
        if (GetCameraScriptHooks().preRender != nullptr)
            GetCameraScriptHooks().preRender(*this);
        if (scene != nullptr)
            scene->EndIteration();
    }
    // The callbacks can change the camera so that it can no longer render, so the check made on
    // entry is repeated before anything is drawn.
    if (!IsValidToRender())
    {
        WarningStringObject("After executing OnPreRender callback Camera is no longer valid to render.",
                            GetInstanceID());
        m_IsRendering = false;
        return;
    }
    // Objects may have been changed by OnPreRender, so the scene is updated a second time after
    // the cull's own update.
    UpdateSceneForCulling();
    // From here until it is cleared below, RunCameraEvent takes its node queue from these results.
    m_RenderingResults = &results;
    m_CurrentTargetTexture = GetTargetTexture();
    UpdateDepthTextures(results);
    BeginImageEffectTarget();
    SetupRender(params != nullptr ? *params : GetRenderMatrices(), renderFlags);
    (*(function != nullptr ? function : &DefaultPerformRenderFunction::Get()))(*this, results.renderingPath, results);
    RunAfterRender(renderFlags);
    // A disabled camera draws halos, flares, GUI and the last event only when the caller passed
    // kRenderFlagDisabledCamera, as RenderWithReplacementFunction does. Halos, flares and
    // OnRenderObject are also left out with a replacement shader, since they would draw with their
    // own materials.
    const bool drawsExtras = (renderFlags & kRenderFlagDisabledCamera) != 0 || GetEnabled();
    if (drawsExtras && results.replacementShader == nullptr)
    {
        RenderHalosAndFlares(*this, GetWorldToCameraMatrix(), false);
        RenderManager::InvokeOnRenderObject();
    }
    RenderImageEffects();
    // The image effects are done, so the current target goes back to the camera's own for the GUI
    // layer and the final event.
    m_CurrentTargetTexture = GetTargetTexture();
    m_IsRendering = false;
    if (drawsExtras)
    {
        if ((renderFlags & kRenderFlagSkipCallbacks) == 0)
            RenderGUILayerOf(*this);
        RunCameraEvent(kCameraEventAfterEverything);
    }
    // Cleared only after the last camera event, which still needs the results for its queue. The
    // jobs are then waited for, so that none is running when the clean-up drops the intermediate
    // renderers and the shadow cache.
    m_RenderingResults = nullptr;
    results.WaitForJobs();
    CleanupAfterRendering(&results);
}

Material* Camera::GetSkyboxMaterial() const
{
    return FindSkyboxMaterial(GetGameObjectPtr());
}

SkyboxView Camera::GetSkyboxView() const
{
    SkyboxView view;
    view.position = GetPosition();
    view.fieldOfView = GetFieldOfView();
    view.aspect = GetAspect();
    view.nearPlane = GetNear();
    view.farPlane = GetFar();
    view.orthographic = GetOrthographic();
    return view;
}

// The sky is drawn only for a camera that clears with it and has a material. Otherwise the events
// before and after the skybox do not run either, so command buffers attached to them are skipped
// too.
void Camera::RenderSkybox()
{
    if (m_ClearFlags != kCameraClearSkybox)
        return;
    Material* material = GetSkyboxMaterial();
    if (material == nullptr)
        return;
    RunCameraEvent(kCameraEventBeforeSkybox);
    ::RenderSkybox(material, GetSkyboxView());
    RunCameraEvent(kCameraEventAfterSkybox);
}

// Runs native callbacks first, then the command buffers attached to the event. The callbacks come
// before the early return, so they are called even when the camera has no command buffer for the
// event.
void Camera::RunCameraEvent(int event, RenderNodeQueue* queue)
{
    // Native callbacks join the forward events only.
    switch (event)
    {
    case kCameraEventBeforeForwardOpaque:
        InvokeRenderEventCallbacks(1);
        break;
    case kCameraEventBeforeForwardAlpha:
        InvokeRenderEventCallbacks(0);
        break;
    case kCameraEventAfterForwardAlpha:
        InvokeRenderEventCallbacks(2);
        break;
    default:
        break;
    }
    PassContext* context = GetGlobalPassContextPtr();
    if (m_CommandBuffers.GetCommandBuffer(event, 0) == nullptr || context == nullptr || !IsGfxDeviceCreated())
        return;
    RenderNodeQueue outsideRender;
    // A caller's queue is used as given. Without one, the queue of the render in progress serves;
    // outside a render an empty local queue stands in, so the command buffers still run but find
    // no render nodes.
    if (queue == nullptr)
        queue = m_RenderingResults != nullptr ? &SharedRendererScene::Build(*m_RenderingResults)->renderNodeQueue
                                              : &outsideRender;
    m_CommandBuffers.ExecuteCommandBuffers(event, 0xFFFFFFFFu, *context, *queue);
}

void Camera::AddRenderEventCallback(int callbackEvent, RenderEventCallback callback, void* userData)
{
    if (callback != nullptr)
        m_RenderEventCallbacks.push_back({callback, userData, callbackEvent});
}

// Callbacks run in the order they were added. The list is walked in place, so a callback must not
// add another one to the same camera.
void Camera::InvokeRenderEventCallbacks(int callbackEvent)
{
    for (const RenderEventCallbackEntry& entry : m_RenderEventCallbacks)
        if (entry.event == callbackEvent)
            entry.function(*this, entry.userData);
}

void Camera::RunAfterRender(int renderFlags)
{
    if ((renderFlags & kRenderFlagSkipCallbacks) == 0)
    {
        SendToGameObject(*this, kOnPostRender);
        if (GetCameraScriptHooks().postRender != nullptr)
            GetCameraScriptHooks().postRender(*this);
    }
    // Mirrored winding left on by the last draws would turn the culling of whatever is drawn next
    // inside out, so it is switched off here, even when callbacks are skipped.
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetNegativeScaleWinding(false);
}

void Camera::CleanupAfterRendering(CullResults*)
{
    m_CommandBuffers.ReleaseExecutionResources();
    ReleaseDepthTextures();
    m_IntermediateRenderers.Clear(0);
    m_ShadowCache.Clear();
}

void Camera::UpdateVelocity()
{
    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // For a time step of nearly zero, as when the game is paused, the raw movement is used instead
    // of dividing. A move of 0.5 in 0.02 s gives 25; the same move with a step of 0 gives 0.5.
    m_Velocity = (position - m_LastPosition) * (delta > 0.00001f ? 1.0f / delta : 1.0f);
    m_LastPosition = position;
}

void Camera::Render(int renderFlags, PerformRenderFunction* function)
{
    RenderWithReplacementFunction(renderFlags, function, nullptr, 0);
}

void Camera::RenderWithReplacement(Shader* shader, const char* tag, int renderFlags)
{
    RenderWithReplacementFunction(renderFlags, nullptr, shader,
                                  shader != nullptr ? ShaderTagRegistry::GetID(tag != nullptr ? tag : "") : 0);
}

// The shader is kept by instance ID and resolved at the next cull, so one destroyed in between
// simply stops replacing. CustomCull uses this pair only when its caller passes no replacement.
void Camera::SetReplacementShader(int32_t shaderInstanceID, const char* tag)
{
    m_ReplacementShader = PPtr<Shader>(shaderInstanceID);
    m_ReplacementTag = tag != nullptr ? tag : "";
}

// Renders this camera on demand, outside the render manager's walk: saves the device state, opens
// a stack scope of its own, culls, renders and puts things back. A nested call on the same camera,
// for example from one of its callbacks, returns at once because m_InRenderCall is still set.
void Camera::RenderWithReplacementFunction(int renderFlags, PerformRenderFunction* function, Shader* replacement,
                                           int32_t replacementTag)
{
    if (m_InRenderCall)
        return;
    m_InRenderCall = true;
    UpdateSceneForCulling();
    if (m_CameraType != kCameraTypePreview)
        PlayerLoopBeforeRenderHookStep();
    const bool haveDevice = IsGfxDeviceCreated();
    RenderStateSnapshot snapshot;
    // Without a device there is nothing to save, so the state counts as kept and the snapshot is
    // never touched. Save and Restore hang on this same flag and so stay paired.
    const bool keepState = (renderFlags & kRenderFlagKeepDeviceState) != 0 || !haveDevice;
    if (!keepState)
        snapshot.Save(GetGfxDevice());
    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr)
        manager->SetCurrentCamera(this);
    // The aspect is refreshed before the stack scope opens, because the scope may size an
    // intermediate texture from the camera's pixel rectangle.
    if (m_ImplicitAspect)
        ResetAspect();
    {
        // A camera of its own: the walk's stack (when a script renders from inside one) stays apart.
        CameraStackScope stack(*this);
        CullResults results;
        CustomCull(kCullFlagDisabledCamera | kCullFlagLightsAndShadows | (m_OcclusionCulling ? kCullFlagOcclusion : 0),
                   results, replacement, replacementTag);
        // Remembers whether the frame was opened here. A render called from inside a running frame
        // must leave that frame open for its owner.
        bool beganFrame = false;
        if (haveDevice && !GetGfxDevice().IsInsideFrame())
        {
            GfxDevice& device = GetGfxDevice();
            device.BeginFrame();
            beganFrame = true;
            if (!device.IsValidState())
            {
                device.EndFrame();
                m_InRenderCall = false;
                return;
            }
        }
        // This runs once for each on-demand render, so a second one in the same frame, with the
        // camera unmoved, gives a velocity of zero.
        UpdateVelocity();
        RenderCamera(results,
                     renderFlags | kRenderFlagDisabledCamera | (replacement != nullptr ? kRenderFlagSkipCallbacks : 0),
                     function);
        if (beganFrame)
            GetGfxDevice().EndFrame();
    }
    if (!keepState)
        snapshot.Restore(GetGfxDevice());
    else if (manager != nullptr)
        manager->SetCurrentCamera(nullptr);
    m_InRenderCall = false;
}

// ---- Render set-up ----

void Camera::SetupRender(const CameraRenderingParams& params, int renderFlags)
{
    if (!IsGfxDeviceCreated())
        return;
    if ((renderFlags & kRenderFlagSetupViewport) != 0)
        SetupViewport();
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(params.projection);
    device.SetViewMatrix(params.worldToCamera);
    SetCameraShaderProps(params);
}

void Camera::SetupViewport()
{
    if (!IsGfxDeviceCreated())
        return;
    // A render texture that cannot be created is dropped, and SetActiveTargets then falls back to
    // the camera's colour buffers or the back buffer.
    if (m_CurrentTargetTexture != nullptr && !m_CurrentTargetTexture->CreateIfNeeded())
        m_CurrentTargetTexture = nullptr;
    const bool backBuffer = SetActiveTargets();
    const Rectf rect = backBuffer ? GetScreenViewportRect() : GetCameraViewportInTarget();
    GetGfxDevice().SetViewport(RoundRectToPixels(rect));
}

// Binds the current target texture, else the explicit buffers, else the back buffer. Returns true
// when colour goes to the back buffer, which tells SetupViewport to use the screen rectangle.
bool Camera::SetActiveTargets()
{
    if (m_CurrentTargetTexture != nullptr)
    {
        RenderTexture::SetActive(m_CurrentTargetTexture);
        return false;
    }
    RenderSurfaceHandle color = m_TargetColorBuffers[0];
    if (color == nullptr)
    {
        RenderTexture::SetActive(nullptr);
        return true;
    }
    GfxDevice& device = GetGfxDevice();
    RenderTargetSetup setup = {};
    setup.colorCount = m_TargetColorBufferCount;
    // Only buffer 0 decides whether explicit buffers are in use; gaps after it, and a missing
    // depth buffer, are filled with the back buffer's surfaces.
    for (int i = 0; i < m_TargetColorBufferCount; ++i)
        setup.color[i] =
            m_TargetColorBuffers[i] != nullptr ? m_TargetColorBuffers[i] : device.GetBackBufferColorSurface();
    setup.depth = m_TargetDepthBuffer != nullptr ? m_TargetDepthBuffer : device.GetBackBufferDepthSurface();
    setup.cubemapFace = -1;
    device.SetRenderTargets(setup);
    // Recording the texture that owns buffer 0 lets GetCameraViewportInTarget recognise it as the
    // camera's own target, and CameraStackRenderingState::GetStackFinalTarget hand it to the
    // filters.
    m_CurrentTargetTexture = RenderTexture::FindFromSurface(color);
    return color->backBuffer != 0;
}

Rectf Camera::GetCameraViewportInTarget() const
{
    RenderTexture* target = GetTargetTexture();
    RenderTexture* owner =
        m_TargetColorBuffers[0] != nullptr ? RenderTexture::FindFromSurface(m_TargetColorBuffers[0]) : nullptr;
    // A current target that is neither the camera's texture nor the owner of its buffer 0 is an
    // intermediate, sized to the camera's pixels. A camera on the right half of a 1920x1080 screen
    // sits at x = 960 there, but fills its 960x1080 intermediate from (0,0).
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != target && m_CurrentTargetTexture != owner)
        return Rectf{0.0f, 0.0f, static_cast<float>(m_CurrentTargetTexture->GetWidth()),
                     static_cast<float>(m_CurrentTargetTexture->GetHeight())};
    return GetScreenViewportRect();
}

// Writes the camera's built-in shader values for the matrices in params. Near, far, size and
// aspect still come from the camera's fields, so custom matrices do not alter those.
void Camera::SetCameraShaderProps(const CameraRenderingParams& params)
{
    static const CameraParamSlots slots;
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const Matrix4x4f& view = params.worldToCamera;
    const Matrix4x4f& projection = params.projection;
    const Vector3f& position = params.position;
    SetVector(values, slots.worldSpaceCameraPos, position.x, position.y, position.z, 0.0f);
    const float near = m_NearClip, far = m_FarClip;
    SetVector(values, slots.projectionParams, device.GetFlipProjectionY() ? -1.0f : 1.0f, near, far, 1.0f / far);
    const Rectf r = GetScreenViewportRect();
    // The last two components are 1 plus the size of a pixel: 1920x1080 gives 1.00052 and 1.00093.
    SetVector(values, slots.screenParams, r.width, r.height, 1.0f + 1.0f / r.width, 1.0f + 1.0f / r.height);
    // With near 0.3 and far 1000, ratio is 3333.33 and the first two values are -3332.33 and
    // 3333.33. Then 1 / (x * depth + y) gives 0.0003, near over far, at depth 0 and 1 at depth 1.
    // A near clip of 0 is replaced by 1 to avoid the division.
    const float ratio = far / (near != 0.0f ? near : 1.0f);
    SetVector(values, slots.zBufferParams, 1.0f - ratio, ratio, (1.0f - ratio) / far, ratio / far);
    // Judged from the bottom row of the column-major matrix in use, not from the camera's
    // orthographic setting, so a custom projection is classified correctly. A perspective matrix
    // has a non-zero element 11 there.
    const bool ortho =
        projection[3] == 0.0f && projection[7] == 0.0f && projection[11] == 0.0f && projection[15] == 1.0f;
    SetVector(values, slots.orthoParams, m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, ortho ? 1.0f : 0.0f);
    Matrix4x4f flip, worldToCamera, inverse;
    // The view matrix looks down negative z. Negating its z row gives the shaders a camera space
    // in which points in front have positive z, and the inverse below is taken from that flipped
    // matrix so the pair stays consistent.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(flip, view, worldToCamera);
    SetMatrix(values, slots.worldToCamera, worldToCamera);
    Matrix4x4f::InvertAffineTransform(worldToCamera, inverse);
    SetMatrix(values, slots.cameraToWorld, inverse);
    SetMatrix(values, slots.cameraProjection, projection);
    Matrix4x4f::InvertGaussJordan(projection, inverse);
    SetMatrix(values, slots.cameraInvProjection, inverse);
    UpdateCameraClipPlanes(device);
    if (PassContext* context = GetGlobalPassContextPtr())
    {
        const QualitySettings* quality = GetQualitySettingsPtr();
        SetBillboardCameraParams(context->keywords, values,
                                 quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition, view,
                                 position);
    }
}

// Publishes the frustum planes of whatever matrices the device holds now, so it must follow any
// change to them.
void Camera::UpdateCameraClipPlanes(GfxDevice& device)
{
    static const CameraParamSlots slots;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(device.GetDeviceProjectionMatrix(), device.GetViewMatrix(), viewProjection);
    Plane planes[6];
    ExtractFrustumPlanes(viewProjection, planes);
    // The six planes fill consecutive slots from clipPlanes on. The test for a missing slot has to
    // be here: -1 + 1 is 0, which SetVector would accept and so overwrite an unrelated parameter.
    for (int i = 0; i < 6 && slots.clipPlanes >= 0; ++i)
        SetVector(values, slots.clipPlanes + i, planes[i].normal.x, planes[i].normal.y, planes[i].normal.z,
                  planes[i].distance);
}

// ---- Clears ----

void Camera::Clear(bool colorOnly)
{
    if (!IsGfxDeviceCreated())
        return;
    Material* skybox = GetSkyboxMaterial();
    ColorRGBAf color(0.0f, 0.0f, 0.0f, 0.0f);
    uint32_t type = kCameraClearSkybox;
    if (skybox == nullptr || m_ClearFlags != kCameraClearSkybox)
    {
        color = m_BackGroundColor;
        // In colour space 1 the clear colour is converted to linear, as the device clears with the
        // value as given. Alpha is not a colour and stays as it is.
        if (GetActiveColorSpace() == 1)
        {
            color.r = ShaderGammaToLinear(color.r);
            color.g = ShaderGammaToLinear(color.g);
            color.b = ShaderGammaToLinear(color.b);
        }
        type = m_ClearFlags;
    }
    ClearCameraTarget(type, color, skybox != nullptr, colorOnly, GetCameraViewportInTarget());
}

// Draws the sky as a clear of its own, outside the render loop. The camera's view and a projection
// without an oblique near plane are left set on the device, so the caller must set its own
// matrices before drawing more.
void ClearWithSkybox(bool clearDepth, const Camera* camera)
{
    Material* material = camera != nullptr ? camera->GetSkyboxMaterial() : nullptr;
    if (material == nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(camera->GetNonObliqueProjectionMatrix(camera->GetNear()));
    device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    if (clearDepth)
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        device.Clear(kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
    }
    RenderSkybox(material, camera->GetSkyboxView());
}

void ClearCameraTarget(uint32_t type, const ColorRGBAf& color, bool hasSkybox, bool colorOnly, const Rectf& rect)
{
    // No device here clears colour together with a skybox draw: the sky covers the colour.
    constexpr bool kClearsColorWithSkybox = false;
    uint32_t flags;
    switch (type)
    {
    case kCameraClearSkybox:
        flags = hasSkybox && !kClearsColorWithSkybox ? kGfxClearDepthStencil : kGfxClearAll;
        break;
    case kCameraClearSolidColor:
        flags = kGfxClearAll;
        break;
    case kCameraClearDepthOnly:
        flags = kGfxClearDepthStencil;
        break;
    default:
        return;
    }
    // With colorOnly, depth-only clears and clears under a skybox end up with no flags and return
    // without touching the device.
    if (colorOnly)
        flags &= ~kGfxClearDepthStencil;
    if (flags == 0 || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // The clear covers the whole bound target unless it is scissored, and would wipe the other
    // cameras' parts of a shared one. The scissor goes off again so that later draws are not cut.
    device.SetScissorRect(RoundRectToPixels(rect));
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    device.Clear(flags, rgba, 1.0f, 0);
    device.DisableScissor();
}
