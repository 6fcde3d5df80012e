#pragma once
// ProceduralTexture (class 186): one output of a ProceduralMaterial as a texture: the output's
// UIDs, type, alpha source, mip and format settings, the pixels stored with it (baked outputs, or
// a readable material's last generated ones) and the size, mips and format of those pixels and of
// the texture as last uploaded.
#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Procedural/ProceduralOutputInfo.h"
#include "Runtime/Textures/Texture.h"

#include <cstdint>
#include <vector>

class ImageReference;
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
    void OnAfterLoad(uint32_t mode) override;
    void ReleaseBeforeDestroy() override;
    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    int GetMipCount() const override { return m_TextureParameters.mipLevels; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    // Uploads a generated output (reusing the device texture when its size, mips and format are
    // unchanged); a readable material's RGBA32 output also keeps level 0 in m_BakedData. The
    // caller keeps and frees the pixels.
    void UploadGenerated(const SubstanceTextureResult& result);
    // Uploads m_BakedData with m_BakedParameters and empties it (its capacity is kept).
    void UploadBaked();
    // One opaque red texel.
    void UploadPlaceholder();
    void ReleaseDeviceTexture();
    // A texture of `owner` (may be null) for the output `source` stands for, holding the
    // placeholder until it is generated; the owner's properties are moved to it at that upload.
    static ProceduralTexture* CreateClone(const ProceduralTexture& source, ProceduralMaterial* owner);
    // Points the owner's texture properties that hold the property texture ID at this texture.
    void RedirectMaterialProperties();
    // Level 0 of the stored RGBA32 or ARGB32 pixels into `destination` (m_BakedParameters' width x
    // height, RGBA32): a RAW output of a readable (or no longer existing) material only, else a
    // warning naming the material and false.
    bool CopyPixels32(uint8_t* destination) const;
    // The stored pixels blitted into `destination` (straight when it is RGBA32 of the stored size);
    // "Texture data not accessible." and false when they cannot be read.
    bool ExtractImage(const ImageReference& destination, int blitMode) const;

    // The engine format of `m_Format` (usage 3 takes 4).
    int GetEngineFormat() const;
    // The run-time block the material's output list holds for this texture, and its copy back
    // (keeping the texture's own upload state and texture flags).
    ProceduralOutputInfo GetOutputInfo() const;
    void SetOutputInfo(const ProceduralOutputInfo& info);
    bool HasValidContent() const { return m_ContentValid && m_TextureParameters.width != 0; }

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

    // Not stored.
    int32_t m_OwnerID = 0;           // the material generating this texture
    int32_t m_TextureFlags = 0;      // 0x2: a device texture exists; 0x4: properties still hold the source's
    int32_t m_PropertyTextureID = 0; // the texture ID the owner's properties hold for this output
    int32_t m_LinkedUIDBeforeShuffle = 0;
    int32_t m_UploadState = 0; // 0 none, 1 placeholder, 3 baked, 4 generated
    bool m_ContentValid = false;
};

enum ProceduralTextureUploadState : int32_t
{
    kProceduralUploadNone = 0,
    kProceduralUploadPlaceholder = 1,
    kProceduralUploadBaked = 3,
    kProceduralUploadGenerated = 4,
};
constexpr int32_t kProceduralTextureOnDevice = 0x2;
constexpr int32_t kProceduralTextureRedirect = 0x4;

// The engine format an output's `Format` (0..3) selects.
int ProceduralEngineFormat(int32_t format);
// The engine format a kit pixel format is uploaded as (unknown ones log an error and give 4).
int ProceduralUploadFormat(uint8_t kitFormat);
