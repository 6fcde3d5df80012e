#pragma once
// ProceduralTexture (class 186): one output of a ProceduralMaterial as a texture: the output's
// UIDs, type, alpha source, mip and format settings, the pixels stored with it (baked outputs, or
// a readable material's last generated ones) and the size, mips and format of those pixels and of
// the texture as last uploaded.
#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture.h"

#include <cstdint>
#include <vector>

class ProceduralMaterial;

// Size, mip count and texture format; a new record names no format (64, past the last code).
struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 64;

    static const char* GetTypeString() { return "TextureParameters"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

class ProceduralTexture : public Texture
{
    TARVO_DECLARE_OBJECT_CLASS(ProceduralTexture, Texture)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit ProceduralTexture(MemLabel label);
    ~ProceduralTexture() override;

    static const char* GetTypeString() { return "ProceduralTexture"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    int GetDataWidth() const override { return m_TextureParameters.width; }
    int GetDataHeight() const override { return m_TextureParameters.height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    bool ClassFlag() const override { return false; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    // Takes a generated output's size, mips and format (the caller frees its pixels).
    void UploadGenerated(const SubstanceTextureResult& result);

    // The halves of the 64-bit UIDs: low the linked UID, high the package UID.
    uint32_t GetLinkedUID() const { return uint32_t(m_SubstanceTextureUID); }
    uint32_t GetPackageUID() const { return uint32_t(m_SubstanceTextureUID >> 32); }

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    uint64_t m_SubstanceTextureUID = 0;
    int32_t m_Type = 0;
    int32_t m_AlphaSource = 0;
    uint64_t m_AlphaSourceUID = 0;
    bool m_AlphaSourceIsGrayscale = true;
    bool m_AlphaSourceIsInverted = false;
    int32_t m_Mipmaps = 0;
    int32_t m_Format = 0; // 0..3 after every transfer
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureParameters m_TextureParameters;
};
