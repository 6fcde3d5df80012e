/*
 * Reads a cube texture back through a strip with one pixel per face and prints the colours as
 * bytes. The data goes from the cube by a blit into a temporary target, from there into a readable
 * texture, and then into the log. It runs in a single Update and keeps nothing but the counter.
 */
#include "Managed/PlayerCheck/ReflectionProbeCheck.h"

#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

#include <cmath>
#include <string>

QV_DEFINE_TYPE(PlayerCheck::ReflectionProbeCheck, "PlayerCheck", "ReflectionProbeCheck")
{
    t.Method<&ReflectionProbeCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void ReflectionProbeCheck::Update()
{
    // The counter starts at 1 on the first call, so a `frame` of 0 is not matched. If `faces` is
    // null on the matching call, nothing is printed and there is no second try.
    if (++m_Updates != frame || faces == nullptr)
        return;
    using namespace TarvoEngine;
    const std::string wanted = System::Utf8OrEmpty(probeName);
    qv::Ref<RenderTexture> cube;
    qv::Ref<qv::Array<qv::Ref<RenderTexture>>> all =
        ArrayOfClass<RenderTexture>(Resources::FindObjectsOfTypeAll(TypeObjectOf<RenderTexture>()));
    // The test on cube ends the search at the first matching name; a null list or null entry is
    // passed over.
    for (int32_t i = 0; !all.IsNull() && i < all->Length() && cube.IsNull(); ++i)
        if (!(*all)[i].IsNull() && System::Utf8OrEmpty((*all)[i]->get_name()) == wanted)
            cube = (*all)[i];
    if (cube.IsNull())
    {
        PrintToConsole("ReflectionProbeCheck: no probe texture '%s'\n", wanted.c_str());
        return;
    }
    constexpr int32_t kFaces = 6;
    qv::Ref<RenderTexture> strip = RenderTexture::GetTemporary(kFaces, 1, 0, RenderTextureFormat::ARGB32);
    Graphics::Blit(cube, strip, faces);
    qv::Ref<Texture2D> copy = Texture2D::Create(kFaces, 1, TextureFormat::RGBA32, false);
    // ReadPixels reads from the active target, so the strip must be active here, and it is
    // deactivated below before being released.
    RenderTexture::set_active(strip);
    copy->ReadPixels(Rect{0.0f, 0.0f, static_cast<float>(kFaces), 1.0f}, 0, 0, false);
    copy->Apply(false, false);
    RenderTexture::set_active(nullptr);
    RenderTexture::ReleaseTemporary(strip);
    static const char* const kFaceNames[kFaces] = {"+x", "-x", "+y", "-y", "+z", "-z"};
    // Rounds to the nearest byte, halves upward: 0.5 gives 127.5 and prints 128.
    auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    qv::Ref<qv::Array<Color>> pixels = copy->GetPixels(0);
    for (int32_t f = 0; !pixels.IsNull() && f < kFaces && f < pixels->Length(); ++f)
    {
        const Color c = (*pixels)[f];
        PrintToConsole("ReflectionProbeCheck: face %s %d %d %d\n", kFaceNames[f], byte(c.r), byte(c.g), byte(c.b));
    }
}
} // namespace PlayerCheck
