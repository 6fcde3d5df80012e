#pragma once
// The managed textures: Texture (sampler settings, size), Texture2D (creation, script pixels),
// Cubemap (creation, face pixels) and RenderTexture (script-made and pooled targets, the active one). Their state lives
// in the engine; every read and write is an internal call (Texture.api) and the members here are the conveniences built
// from them.
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"

namespace TarvoEngine
{
enum class FilterMode : int32_t
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};

enum class TextureWrapMode : int32_t
{
    Repeat = 0,
    Clamp = 1,
    Mirror = 2,
    MirrorOnce = 3,
};

// The engine's format codes.
enum class TextureFormat : int32_t
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    R16 = 9,
    DXT1 = 10,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
    RHalf = 15,
    RGHalf = 16,
    RGBAHalf = 17,
    RFloat = 18,
    RGFloat = 19,
    RGBAFloat = 20,
    YUY2 = 21,
    RGB9e5Float = 22,
    BC6H = 24,
    BC7 = 25,
    BC4 = 26,
    BC5 = 27,
    PVRTC_RGB2 = 30,
    PVRTC_RGBA2 = 31,
    PVRTC_RGB4 = 32,
    PVRTC_RGBA4 = 33,
    ETC_RGB4 = 34,
    EAC_R = 41,
    EAC_R_SIGNED = 42,
    EAC_RG = 43,
    EAC_RG_SIGNED = 44,
    ETC2_RGB = 45,
    ETC2_RGBA1 = 46,
    ETC2_RGBA8 = 47,
    ASTC_RGB_4x4 = 48,
    ASTC_RGB_5x5 = 49,
    ASTC_RGB_6x6 = 50,
    ASTC_RGB_8x8 = 51,
    ASTC_RGB_10x10 = 52,
    ASTC_RGB_12x12 = 53,
    ASTC_RGBA_4x4 = 54,
    ASTC_RGBA_5x5 = 55,
    ASTC_RGBA_6x6 = 56,
    ASTC_RGBA_8x8 = 57,
    ASTC_RGBA_10x10 = 58,
    ASTC_RGBA_12x12 = 59,
    RG16 = 62,
    R8 = 63,
};

// How a new render texture treats sRGB: 0 follows the active colour space.
enum class RenderTextureReadWrite : int32_t
{
    Default = 0,
    Linear = 1,
    sRGB = 2,
};

enum class VRTextureUsage : int32_t
{
    None = 0,
    OneEye = 1,
    TwoEyes = 2,
};

enum class CubemapFace : int32_t
{
    Unknown = -1,
    PositiveX = 0,
    NegativeX = 1,
    PositiveY = 2,
    NegativeY = 3,
    PositiveZ = 4,
    NegativeZ = 5,
};
} // namespace TarvoEngine

QV_ENUM(TarvoEngine::FilterMode, "TarvoEngine", "FilterMode")
QV_ENUM(TarvoEngine::TextureWrapMode, "TarvoEngine", "TextureWrapMode")
QV_ENUM(TarvoEngine::TextureFormat, "TarvoEngine", "TextureFormat")
QV_ENUM(TarvoEngine::CubemapFace, "TarvoEngine", "CubemapFace")
QV_ENUM(TarvoEngine::RenderTextureReadWrite, "TarvoEngine", "RenderTextureReadWrite")
QV_ENUM(TarvoEngine::VRTextureUsage, "TarvoEngine", "VRTextureUsage")

namespace TarvoEngine
{
class Texture2D;
class Cubemap;
class RenderTexture;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Texture.api.h"

namespace TarvoEngine
{
class Texture : public Object
{
    QV_CLASS(Texture, Object)
    // filterMode, anisoLevel, wrapMode (set through the engine's setters, which re-apply the
    // sampler), mipMapBias, the data size and the texel size.
    QV_API_TarvoEngine_Texture Texture() = default;

    // Virtual: a render texture's size is its own and can be set; any other texture's cannot.
    virtual int32_t get_width() { return Internal_GetWidth(this); }
    virtual void set_width(int32_t value);
    virtual int32_t get_height() { return Internal_GetHeight(this); }
    virtual void set_height(int32_t value);
};

class Texture2D : public Texture
{
    QV_CLASS(Texture2D, Texture)
    // mipmapCount, format, whiteTexture; the pixel calls raise "Texture '…' is not readable, …" on a
    // texture whose pixels scripts cannot reach.
    QV_API_TarvoEngine_Texture2D Texture2D() = default;

    // new Texture2D(width, height[, format, mipmap[, linear]]): refused parameters raise "Failed to
    // create texture because of invalid parameters." after the engine logged why.
    static qv::Ref<Texture2D> Create(int32_t width, int32_t height, TextureFormat format = TextureFormat::RGBA32,
                                     bool mipmap = true, bool linear = false);

    // The whole level (its size halved per level, never below 1).
    void SetPixels(qv::Ref<qv::Array<Color>> colors, int32_t miplevel = 0);
    qv::Ref<qv::Array<Color>> GetPixels(int32_t miplevel = 0);
    void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
};

class Cubemap : public Texture
{
    QV_CLASS(Cubemap, Texture)
    QV_API_TarvoEngine_Cubemap Cubemap() = default;

    // new Cubemap(size, format, mipmap): the same refusal as Texture2D.
    static qv::Ref<Cubemap> Create(int32_t size, TextureFormat format, bool mipmap);
};

// A texture the engine renders into; cameras and blits take it. GetTemporary/ReleaseTemporary
// borrow from the engine's pool; `active` = null selects the back buffer. Setters on a created one
// log and change nothing.
class RenderTexture : public Texture
{
    QV_CLASS(RenderTexture, Texture)
    QV_API_TarvoEngine_RenderTexture RenderTexture() = default;

    // new RenderTexture(width, height, depth[, format[, readWrite]]): the native texture, then the
    // size, depth, format and sRGB request in that order; the surfaces are made by Create.
    static qv::Ref<RenderTexture> Create(int32_t width, int32_t height, int32_t depth,
                                         RenderTextureFormat format = RenderTextureFormat::Default,
                                         RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default);

    int32_t get_width() override { return Internal_GetWidth(this); }
    void set_width(int32_t value) override { Internal_SetWidth(this, value); }
    int32_t get_height() override { return Internal_GetHeight(this); }
    void set_height(int32_t value) override { Internal_SetHeight(this, value); }
};
} // namespace TarvoEngine
