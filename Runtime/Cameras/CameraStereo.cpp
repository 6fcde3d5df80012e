// Stereo rendering of a camera and the eye render function. No VR module ships in this engine:
// without one every stereo render stops before it culls; with one (a test's) the eyes are culled,
// drawn through the eye render function and the camera's state comes back.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/VRInterfaces.h"
#include "Runtime/Settings/PlayerSettings.h"

#include <memory>

namespace
{
constexpr int kCameraTypeVR = 8;
} // namespace

void Camera::DefaultPerformEyeRenderFunction::operator()(Camera* camera, CullResults* results, uint32_t renderFlags)
{
    if (camera == nullptr || results == nullptr)
        return;
    // The eye's matrices, which the stereo render applied before the call.
    const CameraRenderingParams params = camera->GetRenderMatrices();
    camera->RenderCamera(*results, static_cast<int>(renderFlags), &DefaultPerformRenderFunction::Get(), &params);
}

bool Camera::GetStereoEnabled() const
{
    const IVRModule* vr = GetVRModule();
    const bool requested = vr != nullptr && vr->IsStereoActive() && m_TargetEye != 0;
    if (m_CameraType != kCameraTypeVR && GetTargetTexture() != nullptr && !m_StereoIntoTarget)
        return false;
    // No stereoscopic display exists here: the request alone decides.
    return requested;
}

const Matrix4x4f& Camera::GetStereoViewMatrix(int eye) const
{
    const int e = eye == 1 ? 1 : 0;
    if (const IVRModule* vr = GetVRModule(); vr != nullptr && GetStereoEnabled())
        m_StereoViewMatrices[e] = vr->GetEyeViewMatrix(*this, e);
    return m_StereoViewMatrices[e];
}

const Matrix4x4f& Camera::GetStereoProjectionMatrix(int eye) const
{
    const int e = eye == 1 ? 1 : 0;
    if (const IVRModule* vr = GetVRModule(); vr != nullptr && GetStereoEnabled())
        m_StereoProjectionMatrices[e] = vr->GetEyeProjectionMatrix(*this, e);
    return m_StereoProjectionMatrices[e];
}

bool Camera::UsesCombinedStereoCulling() const
{
    // Stereo matrices are always implicit here: nothing sets eye matrices explicitly.
    return (GetStereoEnabled() && m_TargetEye == 3) || m_StereoMirrorMode;
}

bool Camera::UsesSinglePassStereo() const
{
    const IVRModule* vr = GetVRModule();
    const PlayerSettings* player = GetPlayerSettings();
    return vr != nullptr && vr->GetRenderingMode() == 2 && GetStereoEnabled() && player != nullptr &&
           player->m_StereoRenderingPath == 1;
}

void Camera::GetStereoEyeRange(int targetEye, bool mirrorMode, int& first, int& end)
{
    if (mirrorMode)
    {
        first = 0;
        end = 1;
        return;
    }
    first = (targetEye & 1) == 0 ? 1 : 0;
    end = (targetEye & 2) != 0 ? 2 : 1;
}

void Camera::RenderStereo(int renderFlags, int cullFlags, PerformEyeRenderFunction* function)
{
    if (function == nullptr)
        return;
    m_StereoIntoTarget = true;
    MatrixState matrices;
    SaveMatrixState(matrices);
    const Rectf viewport = m_NormalizedViewPortRect;
    IVRModule* vr = GetVRModule();
    // Without a VR module there are no eyes to cull or draw for.
    if (vr == nullptr)
        return;
    int first = 0, end = 0;
    GetStereoEyeRange(m_TargetEye, m_StereoMirrorMode, first, end);
    SetAspect(vr->GetEyeAspect(first, viewport));
    const bool combined = UsesCombinedStereoCulling();
    vr->SetCombinedCulling(combined);
    CullResults eyeResults[2];
    if (combined)
    {
        Matrix4x4f view, projection;
        vr->GetCombinedCullingMatrices(*this, view, projection);
        SetWorldToCameraMatrix(view);
        SetProjectionMatrix(projection);
        Cull(eyeResults[0], cullFlags | kCullFlagStereo);
    }
    else
    {
        m_StereoIntoTarget = false;
        for (int eye = first; eye < end; ++eye)
        {
            SetWorldToCameraMatrix(GetStereoViewMatrix(eye));
            SetProjectionMatrix(GetStereoProjectionMatrix(eye));
            Cull(eyeResults[eye], cullFlags);
        }
    }
    UpdateVelocity();
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentStackState() : nullptr;
    for (int eye = first; eye < end; ++eye)
    {
        // The stack's eye textures follow the eye.
        if (stack != nullptr)
            stack->SetEyeIndex(eye);
        vr->BeginEye(*this, eye);
        SetWorldToCameraMatrix(GetStereoViewMatrix(eye));
        SetProjectionMatrix(GetStereoProjectionMatrix(eye));
        (*function)(this, &eyeResults[combined ? 0 : eye], static_cast<uint32_t>(renderFlags));
        vr->EndEye(*this, eye);
        m_NormalizedViewPortRect = viewport;
        if (m_ImplicitAspect)
            ResetAspect();
    }
    if (stack != nullptr)
        stack->SetEyeIndex(0);
    m_StereoIntoTarget = false;
    m_IntermediateRenderers.Clear(0);
    // The camera keeps its own target texture: only the eyes' targets go.
    m_CurrentTargetTexture = GetTargetTexture();
    if (IsGfxDeviceCreated())
        SetActiveTargets();
    m_NormalizedViewPortRect = viewport;
    RestoreMatrixState(matrices);
    ResetAspect();
}
