// Stereo rendering of a camera and the eye render function. No VR module exists in this engine:
// every stereo render stops before it culls, and the eye range and combined-culling rules are what
// a module would be driven by.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

void Camera::DefaultPerformEyeRenderFunction::operator()(Camera* camera, CullResults* results, uint32_t renderFlags)
{
    if (camera == nullptr || results == nullptr)
        return;
    camera->RenderCamera(*results, static_cast<int>(renderFlags), nullptr);
}

bool Camera::UsesCombinedStereoCulling() const
{
    // Stereo matrices are always implicit here: no VR module supplies eye matrices to override.
    return (GetStereoEnabled() && m_TargetEye == 3) || m_StereoMirrorMode;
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
    const RectInt viewport = IsGfxDeviceCreated() ? GetGfxDevice().GetViewport() : RectInt{0, 0, 0, 0};
    // Without a VR module there are no eyes to cull or draw for.
    static_cast<void>(renderFlags);
    static_cast<void>(cullFlags);
    static_cast<void>(viewport);
}
