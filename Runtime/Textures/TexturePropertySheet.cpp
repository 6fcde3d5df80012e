// The property-sheet setters that take a texture object, and the resolver of materials' saved
// texture references: the sheets sit below the texture classes, so these are defined here.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/TarvoPropertySheet.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Flattens a texture into the plain record that property sheets hold, so they need not know the
// texture classes.
TextureReferenceRecord MakeReference(const Texture& texture, bool useMainID)
{
    TextureReferenceRecord record;
    record.textureID = (useMainID ? texture.GetTextureID() : texture.GetUnscaledTextureID()).m_ID;
    record.dimension = texture.GetDimension();
    record.extra = texture.GetVRTextureUsage();
    texture.GetTexelSize(record.texelSize[0], record.texelSize[1]);
    // The flag chooses the size along with the ID: the main ID goes with the data size, the
    // unscaled one with the GPU size. For 100 pixels of data in a 128-wide GPU texture this is 100
    // or 128. The first two texel values do not depend on it.
    record.texelSize[2] = static_cast<float>(useMainID ? texture.GetDataWidth() : texture.GetGPUWidth());
    record.texelSize[3] = static_cast<float>(useMainID ? texture.GetDataHeight() : texture.GetGPUHeight());
    const TextureDecodeValues decode =
        GetTextureDecodeValues(texture.GetUsageMode(), texture.GetActiveTextureColorSpace() != 0);
    record.decodeValues[0] = decode.multiplier;
    record.decodeValues[1] = decode.exponent;
    record.decodeValues[2] = decode.offset;
    record.decodeValues[3] = decode.alphaFlag;
    return record;
}

void SetTextureReferenceFrom(ShaderPropertySheet& sheet, int32_t id, const Texture* texture, bool useMainID)
{
    // A null texture is passed on as a null record for the same property, and MakeReference is
    // never reached.
    if (texture == nullptr)
    {
        sheet.SetTextureReference(id, nullptr);
        return;
    }
    const TextureReferenceRecord record = MakeReference(*texture, useMainID);
    sheet.SetTextureReference(id, &record);
}
} // namespace

// Turns a saved instance ID into a record. When no texture is found the result is false and `out`
// stays untouched.
bool ResolveSavedTexture(int32_t instanceID, TextureReferenceRecord& out)
{
    const Texture* texture = PPtr<Texture>(instanceID).Dereference();
    if (texture == nullptr)
        return false;
    out = MakeReference(*texture, true);
    return true;
}

void GetTextureReference(const Texture& texture, TextureReferenceRecord& out)
{
    out = MakeReference(texture, true);
}

void InstallSavedTextureResolver()
{
    // From here on, the sheets reach ResolveSavedTexture through a function pointer, without
    // depending on this layer.
    SetSavedTextureResolver(&ResolveSavedTexture);
}

void ShaderPropertySheet::SetTexture(int32_t id, const Texture* texture)
{
    SetTextureReferenceFrom(*this, id, texture, true);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(int32_t id, const Texture* texture, const float scale[2],
                                                    const float offset[2], bool useMainID)
{
    // Scale and offset are set even when the texture is null.
    SetTextureReferenceFrom(*this, id, texture, useMainID);
    SetTextureScaleOffset(id, scale, offset);
}
