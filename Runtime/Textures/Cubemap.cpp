/*
 * Adapts the Texture2D storage and upload path to six square faces kept back to back in one CPU
 * image. InitTexture checks the shape and lets the base class allocate six images; after that,
 * pixels reach the device either directly through UploadTexture or through a request completed by
 * FillAsyncUploadRequest. Both paths force the wrap mode to 1 and mark the texture as uploaded.
 * Face offsets are multiples of the image size, which covers a face with its mip chain.
 */
#include "Runtime/Textures/Cubemap.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/AsyncUploadManager.h"

Cubemap::Cubemap(MemLabel label) : Texture2D(label), m_SourceTextures(label)
{
    m_SourceTextures.resize(kCubeFaceCount);
}

Cubemap::~Cubemap() = default;

bool Cubemap::InitTexture(int width, int height, int format, uint32_t flags, int, int mipCount, intptr_t nativeTexture)
{
    // A count of -1 leaves the choice to the mip flag. This matters for the next test: sizes that
    // are not powers of two need capability level 2 with mips, but only a level above 0 without.
    const bool mips = mipCount > 1 || (mipCount == -1 && (flags & kMipMaps) != 0);
    const int npot = GetGraphicsCaps().npotTextures;
    if ((!IsPowerOfTwoTextureSize(width) || !IsPowerOfTwoTextureSize(height)) && !(mips ? npot >= 2 : npot > 0))
    {
        ErrorStringObject("NPOT Cubemaps are not supported", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, kCubeFaceCount, mipCount, nativeTexture);
}

void Cubemap::UploadTexture()
{
    if (m_GPUWidth != m_GPUHeight || m_TexData == nullptr || m_TexData->GetImageCount() != kCubeFaceCount)
    {
        ErrorString("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
        return;
    }
    UnshareTextureData();
    const uint64_t faceSize = m_TexData->GetImageSize();
    // A streamed cubemap without its pixels has nothing to upload here.
    if (m_TexData->GetDataSize() < faceSize * kCubeFaceCount || faceSize > 0x7FFFFFFFu)
        return;
    GfxDevice& device = GetGfxDevice();
    // Takes an extra reference for the device, which gives it back through
    // ReleaseSharedTextureData. The pixels thus stay alive even if ReleaseCPUImage below drops
    // this texture's own reference first.
    m_TexData->Retain();
    device.UploadTextureCube(m_TexID, m_TexData->GetData(), faceSize * kCubeFaceCount, static_cast<int>(faceSize),
                             m_GPUWidth, m_TexData->GetFormat(), m_MipCount, 1u, GetActiveTextureColorSpace());
    device.ReleaseSharedTextureData(m_TexData);
    MapTextureID(m_TexID, this);
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_Uploaded = true;
    device.SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        ReleaseCPUImage();
}

void Cubemap::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    request.format = m_TextureFormat;
    // A negative size is turned into 0 before the unsigned conversion, which would otherwise make
    // it enormous.
    request.imageSize = static_cast<uint64_t>(std::max(m_CompleteImageSize, 0));
    request.totalSize = request.imageSize * kCubeFaceCount;
    request.imageCount = 1;
    request.width = request.fullWidth = m_Width;
    request.height = request.fullHeight = m_Height;
    m_TextureSettings.m_WrapMode = 1;
    // Clears the old two-bit wrap field and the three flags before setting the new values; OR-ing
    // alone would keep stale bits from the request.
    request.packed = (request.packed &
                      ~((0x3u << kAsyncWrapShift) | kAsyncPrepareOnCPU | kAsyncUploadSecondary | kAsyncHasMipMaps)) |
                     (1u << kAsyncWrapShift) | (HasMipMap() ? kAsyncHasMipMaps : 0u);
    m_Uploaded = true;
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    if (IsCompressedFormat(GetEffectiveTextureFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_TexData == nullptr || m_TexData->GetImageCount() != kCubeFaceCount)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    UnshareTextureData();
    // The loop below writes into all six faces, so a block that does not hold them in full is left
    // alone.
    if (m_TexData->GetDataSize() < m_TexData->GetImageSize() * kCubeFaceCount)
        return;
    // Each face gets its own mip chain, built in place after its level 0; face 2 starts at twice
    // the image size.
    for (int face = 0; face < kCubeFaceCount; ++face)
        CreateMipMap(m_TexData->GetData() + static_cast<uint64_t>(face) * m_TexData->GetImageSize(),
                     m_TexData->GetWidth(), m_TexData->GetWidth(), 1, m_TexData->GetFormat());
}

template <typename TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    Texture2D::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

TARVO_IMPLEMENT_TRANSFERS(Cubemap)
