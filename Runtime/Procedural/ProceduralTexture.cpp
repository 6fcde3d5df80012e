/*
 * Records the size, mip count and format of a generated output and transfers the texture's stored
 * fields. The recorded values go to m_TextureParameters, which the size and mip getters read and
 * Transfer stores as well.
 */
#include "Runtime/Procedural/ProceduralTexture.h"

#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Serialization/TransferStream.h"

ProceduralTexture::ProceduralTexture(MemLabel label) : Texture(label) {}

ProceduralTexture::~ProceduralTexture() = default;

void ProceduralTexture::UnloadFromGfxDevice(bool) {}

void ProceduralTexture::UploadToGfxDevice() {}

void ProceduralTexture::UploadGenerated(const SubstanceTextureResult& result)
{
    m_TextureParameters.width = result.level0Width;
    m_TextureParameters.height = result.level0Height;
    // A mipmapCount of 0 does not mean "no levels": the chain length is then computed from the
    // level 0 size, while a count such as 3 is taken as it is.
    m_TextureParameters.mipLevels =
        result.mipmapCount != 0 ? result.mipmapCount : GetMipChainLength(result.level0Width, result.level0Height, 1);
    m_TextureParameters.textureFormat = kTexFormatRGBA32; // the kit answers RAW RGBA8 for every output
}

template <typename TransferFunction> void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    // A PPtr remap pass needs only object references, so these plain values are skipped;
    // m_SubstanceMaterial is a reference and stays outside the condition.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
        transfer.Transfer(m_Type, "Type");
        transfer.Transfer(m_AlphaSource, "AlphaSource");
        transfer.Transfer(m_AlphaSourceUID, "m_AlphaSourceUID");
        transfer.Transfer(m_AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
        // Two one-byte bools come before the next int32, so the stream is aligned after the
        // second.
        transfer.Transfer(m_AlphaSourceIsInverted, "m_AlphaSourceIsInverted", kAlignBytesFlag);
        transfer.Transfer(m_Mipmaps, "m_Mipmaps");
        transfer.Transfer(m_Format, "Format");
    }
    // Formats 0..3 only (a negative one counts as outside).
    if (uint32_t(m_Format) > 3)
        m_Format = 0;
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_BakedData, "m_BakedData", kAlignBytesFlag);
        transfer.Transfer(m_BakedParameters, "m_BakedParameters");
        transfer.Transfer(m_TextureParameters, "m_TextureParameters");
        // The stored name differs from the member's; data already written is found by this string.
        transfer.Transfer(m_UsageMode, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    }
}

TARVO_IMPLEMENT_TRANSFERS(ProceduralTexture)
