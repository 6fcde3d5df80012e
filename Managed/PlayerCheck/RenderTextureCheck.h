#pragma once
// RenderTextureCheck, of the render-texture-readback data: on its second Update (the off-screen
// camera has cleared `target` once) reads `target` back into a new RGBA32 Texture2D through
// ReadPixels with the target active, and reports the texture's middle pixel, so that runs on
// either graphics back end can be compared from their output.
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Texture.h"

#include <cstdint>

namespace PlayerCheck
{
class RenderTextureCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RenderTextureCheck, TarvoEngine::GameBehaviour)
  public:
    RenderTextureCheck() = default;
    void Update();

    qv::Ref<TarvoEngine::RenderTexture> target;
    int32_t updates = 0;
};
} // namespace PlayerCheck
