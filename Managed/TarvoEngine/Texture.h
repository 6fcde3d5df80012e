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

    // The whole level (its size halved per level, never below 1).
    void SetPixels(qv::Ref<qv::Array<Color>> colors, int32_t miplevel = 0);
    qv::Ref<qv::Array<Color>> GetPixels(int32_t miplevel = 0);
    void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
};

class Cubemap : public Texture
{
    QV_CLASS(Cubemap, Texture)
    QV_API_TarvoEngine_Cubemap Cubemap() = default;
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
