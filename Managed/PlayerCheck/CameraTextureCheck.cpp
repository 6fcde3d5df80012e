/*
 * Start sets a camera's depth-texture mode once, and each Update then shifts an object and logs
 * its new place; either reference may be unset, which skips that part.
 */
#include "Managed/PlayerCheck/CameraTextureCheck.h"

#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::CameraTextureCheck, "PlayerCheck", "CameraTextureCheck")
{
    t.Method<&CameraTextureCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&CameraTextureCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void CameraTextureCheck::Start()
{
    if (camera != nullptr)
        camera->set_depthTextureMode(static_cast<TarvoEngine::DepthTextureMode>(mode));
}

void CameraTextureCheck::Update()
{
    // Counted before the mover test, so the frame number runs on even while no mover is set.
    ++m_Frame;
    if (mover == nullptr)
        return;
    TarvoEngine::Vector3 position = mover->get_position();
    position.x += step;
    mover->set_position(position);
    PrintToConsole("CameraTextureCheck: frame %d x %.4f\n", m_Frame, position.x);
}
} // namespace PlayerCheck
