/*
 * Builds the small textures in code, records each one by name and instance ID, and publishes them
 * to the device. CreateBuiltinTextures runs the pixel functions over fresh textures through
 * ForEachTexturePixel, registers one default per dimension, and last of all binds the property
 * table, because binding looks textures up by name. The record in g_Made is the shared state:
 * lookups, the getters and the clean-up go through it rather than through texture pointers.
 * DestroyBuiltinTextures empties it and binds again, which clears the device's slots, so that a
 * later create starts afresh.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/PixelBlockTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int kFormatR16 = 9;
constexpr int kDimensionCount = 7;
// kBindings is declared with this size: a row too many fails to compile, while a row too few would
// leave null names for FindBuiltinTexture to pass to strcmp.
constexpr int kBuiltinBindingCount = 21;

// Every texture this file made, in creation order, with its name. Kept by instance ID: the
// player's clean-up destroys every object before the texture classes forget these.
struct BuiltinEntry
{
    const char* name;
    int32_t instanceID;
};
// CreateBuiltinTextures makes at most 18 textures, so 24 leaves some room. Remember drops whatever
// does not fit, and a dropped texture can be neither found by name nor destroyed here, so raise
// the size when adding many more.
BuiltinEntry g_Made[24];
int g_MadeCount = 0;
bool g_Created = false;
TextureID g_DefaultIDs[kDimensionCount];

// The rotation noise generator lives for the whole process (any fixed non-zero seed).
uint32_t g_Xorshift[4] = {0x6C078965u, 0x9908B0DFu, 0x2545F491u, 0x1B873593u};

// A xorshift step over four words. An all-zero state would yield zeros for ever, hence the
// non-zero seed. The state is not reset between calls, so textures made again after a destroy get
// different noise.
uint32_t NextRandom()
{
    const uint32_t t = g_Xorshift[0] ^ (g_Xorshift[0] << 11);
    g_Xorshift[0] = g_Xorshift[1];
    g_Xorshift[1] = g_Xorshift[2];
    g_Xorshift[2] = g_Xorshift[3];
    g_Xorshift[3] = g_Xorshift[3] ^ (g_Xorshift[3] >> 19) ^ t ^ (t >> 8);
    return g_Xorshift[3];
}

// Clamps before the cast, since converting an out-of-range float to an integer is undefined.
// Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// A value into the texel: one byte, or a 16-bit word for the 16-bit format.
void StoreValue(const Texture2D& texture, uint8_t* pixel, float v)
{
    // The width of the write follows the texture's own format, so the caller's stride has to agree
    // with it: two bytes per texel for the 16-bit format, at least one otherwise. In 16 bits, 0.5
    // becomes 32768.
    if (texture.GetTextureFormat() == kFormatR16)
    {
        const uint16_t word = static_cast<uint16_t>(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f);
        memcpy(pixel, &word, 2);
    }
    else
        pixel[0] = ToByte(v);
}

// Falls off as 1 / (1 + 25t), which alone would still be about 0.038 at t = 1. From the knee at
// 0.64 a linear factor therefore takes it down to zero. At t = 0.82 the falloff is 1 / 21.5 =
// 0.0465 and the factor 0.5, giving about 0.023.
float LightAttenuation(float t)
{
    constexpr float kKnee = 0.64000005f;
    const float falloff = 1.0f / (25.0f * t + 1.0f);
    if (t < kKnee)
        return falloff;
    if (t <= 1.0f)
        return falloff * ((t - kKnee) / -0.35999995f + 1.0f);
    return 0.0f;
}

float LinearToSRGB(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    return 1.0f;
}

template <uint32_t Color> void SolidPixel(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    // The colour is read from its top byte down, as R, G, B, A: 0x7F7FFF7F stores 7F, 7F, FF, 7F.
    // NewBuiltinCubemap reads its colour from the low byte up instead, which makes no difference
    // for the two colours passed there because their four bytes are equal.
    for (int i = 0; i < 4; ++i)
        pixel[i] = static_cast<uint8_t>(Color >> (24 - 8 * i));
}

void RandomRotationPixel(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    // Keeps 23 random bits, as many as a float's stored mantissa, and scales them by about 2^-23
    // to a fraction of a full turn in radians.
    const float angle = static_cast<float>(NextRandom() & 0x7FFFFFu) * 1.192093e-07f * 6.2831855f;
    const float c = std::cos(angle), s = std::sin(angle);
    // The four channels are the 2 x 2 rotation matrix cos, -sin, sin, cos, moved from the range
    // -1..1 to 0..1. An angle of 0 stores 255, 128, 128, 255, so a reader has to expand the values
    // again.
    pixel[0] = ToByte(c / 2.0f + 0.5f);
    pixel[1] = ToByte(0.5f - s / 2.0f);
    pixel[2] = ToByte(s / 2.0f + 0.5f);
    pixel[3] = pixel[0];
}

void GrayscaleRampPixel(Texture2D&, uint8_t* pixel, int x, int, int, int)
{
    // The column number itself is the byte value, so the ramp covers 0 to 255 exactly once only
    // when the texture is 256 wide.
    memset(pixel, x, 4);
}

// One minus the squared distance from the centre, reaching zero at the inscribed circle and
// staying there in the corners. The half-texel offset keeps it symmetric: at width 64, columns 31
// and 32 give dx of -0.0156 and +0.0156. Width and height must be at least 2, or the halves used
// as divisors are zero.
void HaloPixel(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height)
{
    const int hw = width / 2, hh = height / 2;
    const float dx = (static_cast<float>(x - hw) + 0.5f) / static_cast<float>(hw);
    const float dy = (static_cast<float>(y - hh) + 0.5f) / static_cast<float>(hh);
    StoreValue(texture, pixel, 1.0f - std::min(dx * dx + dy * dy, 1.0f));
}

void AttenuationPixel(Texture2D& texture, uint8_t* pixel, int x, int, int width, int)
{
    // The last texel is forced to zero. With the clamped wrap mode this texture is given, sampling
    // beyond the right edge then reads no light at all.
    const float v = x < width - 1 ? LightAttenuation(static_cast<float>(x) / static_cast<float>(width)) : 0.0f;
    StoreValue(texture, pixel, v);
}

void NHxRoughnessPixel(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height)
{
    // The column is stored under a fourth root, so x holds the fourth power of the base that is
    // raised to n below. That spends more columns on bases close to 1, where high powers change
    // fastest.
    const float a = std::pow(static_cast<float>(x) / static_cast<float>(width - 1), 0.25f);
    const float r = static_cast<float>(y) / (static_cast<float>(height) - 0.5f);
    // The scale and offset keep the logarithm's argument between 0.03 and 0.998, so the logarithm
    // is never zero and the division stays finite. Its sign is negative but disappears in the
    // square on the next line. At height 64, n runs from about 3 million in row 0 down to about
    // 1.1 in the last row.
    const float specularPower = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    const float n = specularPower * specularPower * 0.25f;
    // A normalised power lobe, (n + 2) / 2 pi, scaled down by a constant so that it fits the
    // texture. In the last column a is 1 and v is about (n + 2) / 2800, which exceeds 1 for large
    // n, hence the clamp before encoding.
    float v = std::pow(a, n) * (n + 2.0f) / 6.2831855f / 445.72195f;
    v = LinearToSRGB(std::clamp(v, 0.0f, 1.0f));
    // Fades the last column out for the smallest r, where it would otherwise be saturated. At
    // height 64 this touches rows 0 to 3: row 0 becomes zero and row 1 is scaled by about 0.31.
    if (x >= width - 1 && r <= 0.05f)
        v *= r / 0.05f;
    StoreValue(texture, pixel, v);
}

// Stores the name pointer without copying the text, so names have to outlive the table; the
// callers pass string literals.
void Remember(const char* name, Texture* texture)
{
    if (texture != nullptr && g_MadeCount < static_cast<int>(sizeof(g_Made) / sizeof(g_Made[0])))
        g_Made[g_MadeCount++] = {name, texture->GetInstanceID()};
}

template <typename T> T* NewBuiltin(const char* name, uint32_t hideFlags)
{
    T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetDefaults();
    texture->SetHideFlags(hideFlags);
    texture->SetName(name);
    // Recorded before the caller initialises any pixels, so a texture whose InitTexture fails is
    // still found by name and still destroyed by DestroyBuiltinTextures.
    Remember(name, texture);
    return texture;
}

// On a failed initialisation the texture is returned unfilled rather than as null, so a non-null
// result does not mean that it has pixels.
Texture2D* NewBuiltinTexture2D(const char* name, int width, int height, int format, int colorSpace, bool mipmaps,
                               TexturePixelFunction function, bool clamp = false)
{
    Texture2D* texture = NewBuiltin<Texture2D>(name, kHideFlagsEngineObject);
    if (texture == nullptr ||
        !texture->InitTexture(width, height, format, mipmaps ? uint32_t(Texture2D::kMipMaps) : 0u, 1, -1, 0))
        return texture;
    texture->SetStoredColorSpace(colorSpace);
    texture->GetSettingsForEdit().m_Aniso = 0;
    // The even stride goes with the 16-bit format, matching the two bytes StoreValue writes for
    // it.
    ForEachTexturePixel(*texture, function, format == kFormatR16);
    if (mipmaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    if (clamp)
    {
        texture->GetSettingsForEdit().m_WrapMode = 1;
        texture->ApplySettings();
    }
    return texture;
}

Cubemap* NewBuiltinCubemap(const char* name, uint32_t color)
{
    Cubemap* cube = NewBuiltin<Cubemap>(name, kHideFlagsHideAndDontSave);
    if (cube == nullptr || !cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6, -1, 0))
        return cube;
    cube->SetStoredColorSpace(1);
    SharedTextureData* image = cube->GetCPUImage();
    // Faces lie one after another, GetImageSize bytes apart, and each holds a single four-byte
    // texel.
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 4; ++i)
            image->GetData()[face * image->GetImageSize() + i] = static_cast<uint8_t>(color >> (8 * i));
    cube->UploadTexture();
    cube->GetSettingsForEdit().m_WrapMode = 1;
    cube->ApplySettings();
    return cube;
}

// A one-texel default of a pixel-block kind, texel 80 80 80 80.
template <typename T> T* NewOneTexelDefault(const char* name, bool supported, bool (T::*init)(int, int, int, int, bool))
{
    // Tested before any object is produced, so an unsupported kind leaves no entry in the table
    // and SetDefault records an empty ID for its dimension.
    if (!supported)
        return nullptr;
    T* texture = NewBuiltin<T>(name, kHideFlagsHideAndDontSave);
    if (texture == nullptr || !(texture->*init)(1, 1, 1, kTexFormatRGBA32, false))
        return texture;
    texture->SetStoredColorSpace(1);
    // Fills the whole block rather than one texel, because a cube array of one cube holds six
    // faces.
    memset(texture->GetPixelData(), 0x80, static_cast<size_t>(texture->GetPixelDataSize()));
    texture->Apply(false);
    return texture;
}

TextureID IDOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}

// 16 layers of 4 x 4: layer i below 8 has FF where the threshold is below i; layer 15 - i has FF
// where it is at least i.
void FillDitherLayers(uint8_t* bytes)
{
    // The values 0 to 7 occur once each and 9 fills the other eight cells, so layer i sets i
    // texels and layer 15 - i sets 16 - i. For i = 3, layer 3 sets the cells holding 0, 1 and 2,
    // and layer 12 sets the other 13. Coverage thus rises with the layer number from none to full,
    // and paired layers are exact complements.
    static const int kThresholds[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            bytes[i * 16 + j] = kThresholds[j] < i ? 0xFF : 0x00;
            bytes[(15 - i) * 16 + j] = kThresholds[j] >= i ? 0xFF : 0x00;
        }
}

void CreateDitherMaskTextures()
{
    // 16 layers of 16 one-byte texels. The same bytes fit both the 4 x 64 strip and the 4 x 4 x 16
    // volume, as long as both stay Alpha8 without mips.
    uint8_t layers[256];
    FillDitherLayers(layers);
    Texture2D* mask2D = NewBuiltin<Texture2D>("TarvoDitherMask2D", kHideFlagsHideAndDontSave);
    const bool made2D = mask2D != nullptr && mask2D->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1, 0);
    if (made2D)
    {
        mask2D->GetSettingsForEdit().m_FilterMode = 0;
        mask2D->GetSettingsForEdit().m_Aniso = 0;
        memcpy(mask2D->GetCPUImage()->GetData(), layers, sizeof(layers));
        mask2D->ApplySettings();
    }
    if (GetGraphicsCaps().has3DTextures)
    {
        Texture3D* mask3D = NewBuiltin<Texture3D>("TarvoDitherMask3D", kHideFlagsHideAndDontSave);
        if (mask3D != nullptr && mask3D->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
        {
            mask3D->GetSettingsForEdit().m_FilterMode = 0;
            mask3D->GetSettingsForEdit().m_Aniso = 0;
            memcpy(mask3D->GetPixelData(), layers, sizeof(layers));
            mask3D->UploadTexture();
        }
    }
    if (made2D)
        mask2D->UpdateImageData();
}

// Property names of the 21 bindings, in order, and the texture each binds.
const struct
{
    // Only a row's position and its texture name reach the device in BindBuiltinTextureProperties,
    // so reordering rows would bind textures to the wrong properties.
    const char* property;
    const char* texture;
} kBindings[kBuiltinBindingCount] = {
    {"white", "TarvoWhite"},
    {"black", "TarvoBlack"},
    {"red", "TarvoRed"},
    {"gray", "TarvoGrey"},
    {"grey", "TarvoGrey"},
    {"grayscaleRamp", "TarvoGrayscaleRamp"},
    {"greyscaleRamp", "TarvoGrayscaleRamp"},
    {"bump", "TarvoNormalMap"},
    {"blackCube", "TarvoBlackCube"},
    {"lightmap", "TarvoBlack"},
    {"tarvo_Lightmap", "TarvoBlack"},
    {"tarvo_LightmapInd", "TarvoBlack"},
    {"tarvo_ShadowMask", "TarvoWhite"},
    {"tarvo_DynamicLightmap", "TarvoBlack"},
    {"tarvo_DynamicDirectionality", "TarvoBlack"},
    {"tarvo_DynamicNormal", "TarvoBlack"},
    {"_DitherMaskLOD", "TarvoDitherMask3D"},
    {"_DitherMaskLOD2D", "TarvoDitherMask2D"},
    {"tarvo_RandomRotation16", "TarvoRandomRotation"},
    {"tarvo_NHxRoughness", "TarvoNHxRoughness"},
    {"tarvo_SpecCube0", "TarvoBlackCube"},
};

// Updates the local copy, which GetDefaultTextureID reads, together with the device-side record so
// that the two agree. A null texture clears both.
void SetDefault(int dimension, const Texture* texture)
{
    g_DefaultIDs[dimension] = IDOf(texture);
    SetDefaultTextureID(dimension, g_DefaultIDs[dimension].m_ID);
}
} // namespace

void ForEachTexturePixel(Texture2D& texture, TexturePixelFunction function, bool evenStride)
{
    // Unshares first and fetches the image afterwards, so that the pointer refers to data this
    // texture may write to.
    texture.UnshareTextureData();
    SharedTextureData* image = texture.GetCPUImage();
    if (image == nullptr || image->GetDataSize() == 0)
        return;
    int stride = GetBytesPerPixel(image->GetFormat());
    // Clears the lowest bit, so a 3-byte texel would step by 2, while a 2-byte texel is
    // unaffected.
    if (evenStride)
        stride &= ~1;
    // The CPU image's own size: a scaled texture's GPU size would walk past it.
    const int width = image->GetWidth(), height = image->GetHeight();
    // Multiplied in 64 bits so that large sizes cannot wrap. When the block is smaller than width
    // x height texels, nothing is written at all.
    if (static_cast<uint64_t>(width) * height * static_cast<uint64_t>(stride) > image->GetDataSize())
        return;
    uint8_t* pixel = image->GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += stride)
            function(texture, pixel, x, y, width, height);
}

void CreateBuiltinTextures()
{
    if (g_Created || !IsGfxDeviceCreated())
        return;
    // Set before anything is made, so textures that fail to be created are not tried again until
    // DestroyBuiltinTextures clears the flag.
    g_Created = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The lookup tables use 16 bits per texel where the device supports it and fall back to 8;
    // StoreValue adapts to whichever was picked.
    const int lutFormat = caps.supportsTextureFormat[kFormatR16] ? kFormatR16 : kTexFormatAlpha8;
    NewBuiltinTexture2D("TarvoNormalMap", 4, 4, kTexFormatRGBA32, 0, false, &SolidPixel<0x7F7FFF7Fu>);
    NewBuiltinTexture2D("TarvoWhite", 4, 4, kTexFormatRGBA32, 1, false, &SolidPixel<0xFFFFFFFFu>);
    NewBuiltinTexture2D("TarvoBlack", 4, 4, kTexFormatRGBA32, 1, false, &SolidPixel<0x00000000u>);
    NewBuiltinTexture2D("TarvoRandomRotation", 16, 16, kTexFormatRGBA32, 0, false, &RandomRotationPixel);
    NewBuiltinTexture2D("TarvoRed", 4, 4, kTexFormatRGBA32, 1, true, &SolidPixel<0xFF000000u>);
    NewBuiltinTexture2D("TarvoGrey", 4, 4, kTexFormatRGBA32, 1, false, &SolidPixel<0x7F7F7F7Fu>);
    NewBuiltinTexture2D("TarvoGrayscaleRamp", 256, 2, kTexFormatRGBA32, 0, false, &GrayscaleRampPixel, true);
    NewBuiltinTexture2D("TarvoHalo", 64, 64, kTexFormatAlpha8, 0, false, &HaloPixel, true);
    NewBuiltinTexture2D("TarvoAttenuation", 1024, 1, lutFormat, 0, false, &AttenuationPixel, true);
    NewBuiltinCubemap("TarvoBlackCube", 0u);
    SetDefault(kTexDim2D,
               NewBuiltinTexture2D("TarvoDefault2D", 16, 16, kTexFormatRGBA32, 1, false, &SolidPixel<0x80808080u>));
    SetDefault(kTexDim3D, NewOneTexelDefault<Texture3D>("TarvoDefault3D", caps.has3DTextures, &Texture3D::InitTexture));
    SetDefault(kTexDim2DArray, NewOneTexelDefault<Texture2DArray>("TarvoDefault2DArray", caps.has2DArrayTextures,
                                                                  &Texture2DArray::InitTexture));
    SetDefault(kTexDimCubeArray, NewOneTexelDefault<CubemapArray>("TarvoDefaultCubeArray", caps.hasCubeArrayTextures,
                                                                  &CubemapArray::InitTexture));
    SetDefault(kTexDimCube, NewBuiltinCubemap("TarvoDefaultCube", 0x80808080u));
    CreateDitherMaskTextures();
    NewBuiltinTexture2D("TarvoNHxRoughness", 256, 64, lutFormat, 0, false, &NHxRoughnessPixel, true);
    SetDefault(kTexDimAny, FindBuiltinTexture("TarvoDefault2D"));
    BindBuiltinTextureProperties();
}

// Works from the newest texture to the oldest. An object already destroyed elsewhere comes back as
// null from its instance ID and is skipped.
void DestroyBuiltinTextures()
{
    for (int i = g_MadeCount; i-- > 0;)
        if (Object* texture = InstanceIDToObjectNoLoad(g_Made[i].instanceID))
            DestroySingleObject(texture);
    g_MadeCount = 0;
    g_Created = false;
    for (int dimension = 0; dimension < kDimensionCount; ++dimension)
        SetDefault(dimension, nullptr);
    // The table is empty by now, so every lookup fails and this writes zeros over the IDs of the
    // destroyed textures. It needs a device, unlike the steps above.
    if (IsGfxDeviceCreated())
        BindBuiltinTextureProperties();
}

void BindBuiltinTextureProperties()
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    for (int i = 0; i < kBuiltinBindingCount; ++i)
    {
        const Texture* texture = FindBuiltinTexture(kBindings[i].texture);
        // Each property takes a pair of integers, the texture ID and its dimension, at the index
        // of its row in kBindings.
        int32_t* slot = values.textures[i];
        slot[0] = IDOf(texture).m_ID;
        slot[1] = texture != nullptr ? static_cast<int32_t>(texture->GetDimension()) : 0;
    }
}

// Null also results when the name is recorded but its object has since been destroyed, because the
// instance ID is resolved on every call.
Texture* FindBuiltinTexture(const char* name)
{
    for (int i = 0; i < g_MadeCount; ++i)
        if (strcmp(g_Made[i].name, name) == 0)
            return static_cast<Texture*>(InstanceIDToObjectNoLoad(g_Made[i].instanceID));
    return nullptr;
}

// The cast holds because this name is registered only by NewBuiltinTexture2D; the getters below
// likewise depend on the type created under their name.
Texture2D* GetWhiteTexture()
{
    return static_cast<Texture2D*>(FindBuiltinTexture("TarvoWhite"));
}

Texture2D* GetBlackTexture()
{
    return static_cast<Texture2D*>(FindBuiltinTexture("TarvoBlack"));
}

Texture2D* GetAttenuationTexture()
{
    return static_cast<Texture2D*>(FindBuiltinTexture("TarvoAttenuation"));
}

Texture2D* GetHaloTexture()
{
    return static_cast<Texture2D*>(FindBuiltinTexture("TarvoHalo"));
}

Cubemap* GetBlackCubeTexture()
{
    return static_cast<Cubemap*>(FindBuiltinTexture("TarvoBlackCube"));
}

TextureID GetBlackTextureID()
{
    return IDOf(GetBlackTexture());
}

TextureID GetBlackCubeTextureID()
{
    return IDOf(GetBlackCubeTexture());
}

// An out-of-range dimension gives an empty ID, as does a valid one before creation or after
// destruction.
TextureID GetDefaultTextureID(int dimension)
{
    return dimension >= 0 && dimension < kDimensionCount ? g_DefaultIDs[dimension] : TextureID();
}
