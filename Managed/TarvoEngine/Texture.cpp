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
    const bool sRGB =
        readWrite == RenderTextureReadWrite::sRGB ||
        (readWrite == RenderTextureReadWrite::Default && QualitySettings::get_activeColorSpace() == ColorSpace::Linear);
    Internal_SetSRGBReadWrite(texture, sRGB);
    return texture;
}

qv::Ref<Texture2D> Texture2D::Create(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear)
{
    qv::Ref<Texture2D> texture = qv::New<Texture2D>();
    Internal_Create(texture, width, height, format, mipmap, linear, qv::IntPtr(0));
    return texture;
}

void Texture2D::SetPixels(qv::Ref<qv::Array<Color>> colors, int32_t miplevel)
{
    // An invalid level reaches the engine, which refuses it.
    const int32_t shift = std::clamp(miplevel, 0, 30);
    const int32_t w = std::max(get_width() >> shift, 1);
    const int32_t h = std::max(get_height() >> shift, 1);
    SetPixels(0, 0, w, h, colors, miplevel);
}

qv::Ref<qv::Array<Color>> Texture2D::GetPixels(int32_t miplevel)
{
    // An invalid level reaches the engine, which refuses it.
    const int32_t shift = std::clamp(miplevel, 0, 30);
    const int32_t w = std::max(get_width() >> shift, 1);
    const int32_t h = std::max(get_height() >> shift, 1);
    return GetPixels(0, 0, w, h, miplevel);
}

qv::Ref<Cubemap> Cubemap::Create(int32_t size, TextureFormat format, bool mipmap)
{
    qv::Ref<Cubemap> cube = qv::New<Cubemap>();
    Internal_Create(cube, size, format, mipmap);
    return cube;
}
} // namespace TarvoEngine

// Below the other files' enum lines: their helpers are named by line (unity batches).
QV_DEFINE_TYPE(TarvoEngine::Texture, "TarvoEngine", "Texture") {}
QV_DEFINE_TYPE(TarvoEngine::Texture2D, "TarvoEngine", "Texture2D") {}
QV_DEFINE_TYPE(TarvoEngine::Cubemap, "TarvoEngine", "Cubemap") {}
QV_DEFINE_TYPE(TarvoEngine::RenderTexture, "TarvoEngine", "RenderTexture") {}
QV_DEFINE_ENUM(TarvoEngine::FilterMode, "TarvoEngine", "FilterMode", qv::g_Int32Type,
               {{0, "Point"}, {1, "Bilinear"}, {2, "Trilinear"}})
QV_DEFINE_ENUM(TarvoEngine::TextureWrapMode, "TarvoEngine", "TextureWrapMode", qv::g_Int32Type,
               {{0, "Repeat"}, {1, "Clamp"}, {2, "Mirror"}, {3, "MirrorOnce"}})
QV_DEFINE_ENUM(TarvoEngine::RenderTextureReadWrite, "TarvoEngine", "RenderTextureReadWrite", qv::g_Int32Type,
               {{0, "Default"}, {1, "Linear"}, {2, "sRGB"}})
QV_DEFINE_ENUM(TarvoEngine::VRTextureUsage, "TarvoEngine", "VRTextureUsage", qv::g_Int32Type,
               {{0, "None"}, {1, "OneEye"}, {2, "TwoEyes"}})
QV_DEFINE_ENUM(TarvoEngine::CubemapFace, "TarvoEngine", "CubemapFace", qv::g_Int32Type,
               {{-1, "Unknown"},
                {0, "PositiveX"},
                {1, "NegativeX"},
                {2, "PositiveY"},
                {3, "NegativeY"},
                {4, "PositiveZ"},
                {5, "NegativeZ"}})
QV_DEFINE_ENUM(TarvoEngine::TextureFormat, "TarvoEngine", "TextureFormat", qv::g_Int32Type,
               {{1, "Alpha8"},
                {2, "ARGB4444"},
                {3, "RGB24"},
                {4, "RGBA32"},
                {5, "ARGB32"},
                {7, "RGB565"},
                {9, "R16"},
                {10, "DXT1"},
                {12, "DXT5"},
                {13, "RGBA4444"},
                {14, "BGRA32"},
                {15, "RHalf"},
                {16, "RGHalf"},
                {17, "RGBAHalf"},
                {18, "RFloat"},
                {19, "RGFloat"},
                {20, "RGBAFloat"},
                {21, "YUY2"},
                {22, "RGB9e5Float"},
                {24, "BC6H"},
                {25, "BC7"},
                {26, "BC4"},
                {27, "BC5"},
                {30, "PVRTC_RGB2"},
                {31, "PVRTC_RGBA2"},
                {32, "PVRTC_RGB4"},
                {33, "PVRTC_RGBA4"},
                {34, "ETC_RGB4"},
                {41, "EAC_R"},
                {42, "EAC_R_SIGNED"},
                {43, "EAC_RG"},
                {44, "EAC_RG_SIGNED"},
                {45, "ETC2_RGB"},
                {46, "ETC2_RGBA1"},
                {47, "ETC2_RGBA8"},
                {48, "ASTC_RGB_4x4"},
                {49, "ASTC_RGB_5x5"},
                {50, "ASTC_RGB_6x6"},
                {51, "ASTC_RGB_8x8"},
                {52, "ASTC_RGB_10x10"},
                {53, "ASTC_RGB_12x12"},
                {54, "ASTC_RGBA_4x4"},
                {55, "ASTC_RGBA_5x5"},
                {56, "ASTC_RGBA_6x6"},
                {57, "ASTC_RGBA_8x8"},
                {58, "ASTC_RGBA_10x10"},
                {59, "ASTC_RGBA_12x12"},
                {62, "RG16"},
                {63, "R8"}})
