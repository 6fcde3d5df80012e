/*
 * Builds a ready-to-use GI texture from a size and a kind number. SettingsOf turns the kind into a
 * row of settings, NewTexture2DFromCode makes the bare object, and BuildSystemTexture puts the two
 * together. The image has to be initialised first, then configured, cleared in CPU memory and
 * uploaded, so that the device starts from zeroed pixels.
 */
#include "Runtime/GI/GISystemTextures.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace
{
struct KindSettings
{
    const char* suffix;
    int format;
    int lightmapFormat;
    int colorSpace;
    // False leaves the filter mode the texture object already has.
    bool point;
};

KindSettings SettingsOf(int kind)
{
    switch (kind)
    {
    case 0:
        return {" Charting", kTexFormatRGBA32, 0, 1, true};
    case 1:
        return {" Albedo", kTexFormatRGBA32, 0, 1, true};
    case 2:
        return {" Emissive RGBM", kTexFormatRGBA32, 2, 0, true};
    case 3:
        // The one kind whose format depends on the device: without shared-exponent support it
        // falls back to RGBA32 with usage mode 2.
        if (GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float])
            return {" Irradiance RGB9e5", kTexFormatRGB9e5Float, 0, 0, false};
        return {" Irradiance RGBM", kTexFormatRGBA32, 2, 0, false};
    case 4:
        return {" Directionality RGBM", kTexFormatRGBA32, 2, 0, false};
    case 5:
        return {" Baked", kTexFormatRGBA32, 2, 1, false};
    case 6:
        return {" Baked Dir", kTexFormatRGBA32, 0, 1, false};
    case 7:
        return {" Input Workspace", kTexFormatRGBA32, 0, 1, true};
    case 9:
        return {" Baked Albedo", kTexFormatARGB32, 0, 1, true};
    case 10:
        return {" Baked Emissive", kTexFormatARGB32, 0, 1, true};
    case 11:
        return {" Baked Charting", kTexFormatRGBA32, 0, 1, true};
    case 12:
        return {" Baked Texel Validity", kTexFormatRGBA32, 0, 1, true};
    default:
        // Kind 8 and unknown numbers are logged but still yield a row, with no name suffix.
        ErrorString("Explicitly handle all the GI texture types in BuildSystemTexture.");
        return {"", kTexFormatRGBA32, 0, 1, false};
    }
}
} // namespace

Texture2D* NewTexture2DFromCode(int afterLoadMode)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetDefaults();
    (void)afterLoadMode;
    return texture;
}

Texture2D* BuildSystemTexture(int width, int height, int kind)
{
    const KindSettings settings = SettingsOf(kind);
    // A 64 by 32 texture of kind 1 is named "Tarvo GI (64x32) Albedo"; the suffixes carry their
    // own leading space.
    const core::string name = Format("Tarvo GI (%dx%d)", width, height) + settings.suffix;
    Texture2D* texture = NewTexture2DFromCode(4);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(61);
    if (!texture->InitTexture(width, height, settings.format, 0, 1, 1, 0))
    {
        // The object already exists at this point, so a failed image must take it down too.
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name.c_str());
    // The usage mode is the texture's lightmap format.
    texture->SetUsageMode(settings.lightmapFormat);
    texture->SetWrapMode(1);
    texture->SetColorSpace(settings.colorSpace);
    // Has to precede the memset, which writes straight into the CPU image.
    texture->UnshareTextureData();
    if (SharedTextureData* data = texture->GetCPUImage())
        if (data->GetDataSize() != 0)
            memset(data->GetData(), 0, data->GetDataSize());
    texture->UploadTexture();
    if (settings.point)
        texture->SetFilterMode(0);
    return texture;
}
