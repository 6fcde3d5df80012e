/*
 * Implements the texture members that do more than forward to the engine: size setters that raise
 * unless a subclass overrides them, render texture construction and whole-level pixel access. The
 * pixel methods work out the level's size and pass it to the rectangle overloads.
 */
#include "Managed/TarvoEngine/Texture.h"

#include "Managed/TarvoEngine/QualitySettings.h"
#include "Platform/Qorvex/Exception.h"

#include <algorithm>

namespace TarvoEngine
{
void Texture::set_width(int32_t)
{
    qv::ThrowNotSupported("Setting the width of this texture is not supported.");
}

void Texture::set_height(int32_t)
{
    qv::ThrowNotSupported("Setting the height of this texture is not supported.");
}

qv::Ref<RenderTexture> RenderTexture::Create(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format,
                                             RenderTextureReadWrite readWrite)
{
    qv::Ref<RenderTexture> texture = qv::New<RenderTexture>();
    Internal_CreateRenderTexture(texture);
    texture->set_width(width);
    texture->set_height(height);
    texture->set_depth(depth);
    texture->set_format(format);
    // Default follows the project: sRGB under a linear colour space, otherwise not. An explicit
    // sRGB request holds under either.
    const bool sRGB =
        readWrite == RenderTextureReadWrite::sRGB ||
        (readWrite == RenderTextureReadWrite::Default && QualitySettings::get_activeColorSpace() == ColorSpace::Linear);
    Internal_SetSRGBReadWrite(texture, sRGB);
    return texture;
}

void Texture2D::SetPixels(qv::Ref<qv::Array<Color>> colors, int32_t miplevel)
{
    // An invalid level reaches the engine, which refuses it.
    const int32_t shift = std::clamp(miplevel, 0, 30);
    // The clamp keeps the shift valid for a 32-bit value, while the engine still gets the original
    // miplevel. For a 256x64 texture, level 7 gives 2 and 0, raised to 2x1.
    const int32_t w = std::max(get_width() >> shift, 1);
    const int32_t h = std::max(get_height() >> shift, 1);
    SetPixels(0, 0, w, h, colors, miplevel);
}

qv::Ref<qv::Array<Color>> Texture2D::GetPixels(int32_t miplevel)
{
    // An invalid level reaches the engine, which refuses it.
    const int32_t shift = std::clamp(miplevel, 0, 30);
    // Must match the size in SetPixels, so that a level read here can be written back.
    const int32_t w = std::max(get_width() >> shift, 1);
    const int32_t h = std::max(get_height() >> shift, 1);
    return GetPixels(0, 0, w, h, miplevel);
}
} // namespace TarvoEngine

QV_DEFINE_TYPE(TarvoEngine::Texture, "TarvoEngine", "Texture") {}
QV_DEFINE_TYPE(TarvoEngine::Texture2D, "TarvoEngine", "Texture2D") {}
QV_DEFINE_TYPE(TarvoEngine::Cubemap, "TarvoEngine", "Cubemap") {}
QV_DEFINE_TYPE(TarvoEngine::RenderTexture, "TarvoEngine", "RenderTexture") {}
