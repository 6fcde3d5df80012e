#pragma once
// CameraTextureCheck, of the camera-texture variants: at its start gives `camera` the depth-texture
// mode `mode` (the mode is not stored with a camera), and every Update moves `mover` (when set) by
// `step` along world x, reporting the frame and the mover's x, so that a run's frames can be
// matched with where the object stood.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Transform.h"

#include <cstdint>

namespace PlayerCheck
{
#define TARVO_CAMERA_TEXTURE_CHECK_FIELDS(F)                                                                           \
    F(public, qv::Ref<TarvoEngine::Camera>, camera, )                                                                  \
    F(public, int32_t, mode, 0)                                                                                        \
    F(public, qv::Ref<TarvoEngine::Transform>, mover, )                                                                \
    F(public, float, step, 0.0f)                                                                                       \
    F(private, int32_t, m_Frame, 0)
class CameraTextureCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CameraTextureCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(CameraTextureCheck, TARVO_CAMERA_TEXTURE_CHECK_FIELDS)
  public:
    void Start();
    void Update();
};
#undef TARVO_CAMERA_TEXTURE_CHECK_FIELDS
} // namespace PlayerCheck
