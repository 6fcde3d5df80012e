/*
 * Copies a render texture into a readable texture once and prints one colour sampled from the
 * copy.
 */
#include "Managed/PlayerCheck/RenderTextureCheck.h"

#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::RenderTextureCheck, "PlayerCheck", "RenderTextureCheck")
{
    // Only `target` is registered as a field; `updates` is left out.
    t.Field("target", &RenderTextureCheck::target);
    t.Method<&RenderTextureCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void RenderTextureCheck::Update()
{
    // Lets only the second call through; a null target on that call means no output at all.
    if (++updates != 2 || target == nullptr)
        return;
    using namespace TarvoEngine;
    const int32_t width = target->get_width(), height = target->get_height();
    qv::Ref<Texture2D> copy = Texture2D::Create(width, height, TextureFormat::RGBA32, false);
    // ReadPixels takes its pixels from the active target, so this must come first; the reset below
    // stops later drawing from landing in `target`.
    RenderTexture::set_active(target);
    copy->ReadPixels(Rect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, 0, 0, false);
    copy->Apply(false, false);
    RenderTexture::set_active(nullptr);
    const Color pixel = copy->GetPixelBilinear(0.5f, 0.5f);
    PrintToConsole("RenderTextureCheck: the %dx%d target reads back RGBA(%.3f, %.3f, %.3f, %.3f)\n", width, height,
                   pixel.r, pixel.g, pixel.b, pixel.a);
}
} // namespace PlayerCheck
