/*
 * Implements textures that keep their pixels in one owned memory block: 2D arrays, volumes and
 * cube arrays. InitTexture in each class validates the request, allocates a block and hands it to
 * ReplacePixels, which drops the old pixels and device texture; callers then fill the block and
 * call Apply. UploadTexture passes the block to the device and ends in FinishUpload, which frees
 * the pixels of a non-readable texture. Loaded textures queue an asynchronous upload instead, and
 * fall back to UploadTexture if that did not complete. m_Uploaded tells DeleteGfxTexture whether
 * there is a device texture to delete.
 */
#include "Runtime/Textures/PixelBlockTextures.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/AsyncUploadManager.h"

#include <algorithm>
#include <cstring>

namespace
{
// Upper bound for one pixel block, the largest signed 32-bit value. Totals are computed in 64 bits
// so that they can be compared with it before they are narrowed.
constexpr uint64_t kMaxBlockBytes = 0x7FFFFFFFu;
constexpr int kMaxVolumeSize = 2048;
constexpr int kCrunchedDXT1 = 28;
constexpr int kCrunchedDXT5 = 29;

bool IsCrunched(int format)
{
    return format == kCrunchedDXT1 || format == kCrunchedDXT5;
}
} // namespace

// Sums the levels, halving all three axes and stopping each at 1. For 4 x 4 x 4 at 4 bytes per
// pixel, three levels take 256 + 32 + 4 = 292 bytes. The bound of 32 keeps the shifts defined,
// since shifting an int by its full width is not. Sizes are per pixel, so this does not describe
// block-compressed data.
uint64_t GetTexture3DSize(int mipCount, int width, int height, int depth, int format)
{
    uint64_t total = 0;
    const uint64_t bytesPerPixel = static_cast<uint64_t>(GetBytesPerPixel(format));
    for (int i = 0; i < mipCount && i < 32; ++i)
        total += bytesPerPixel * static_cast<uint64_t>(std::max(1, width >> i)) *
                 static_cast<uint64_t>(std::max(1, height >> i)) * static_cast<uint64_t>(std::max(1, depth >> i));
    return total;
}

// ---------------------------------------------------------------------------------------------
// The shared part

PixelBlockTexture::~PixelBlockTexture()
{
    // After ReleaseBeforeDestroy has run, the second DeleteGfxTexture does nothing, because
    // m_Uploaded is already false.
    FreePixels();
    DeleteGfxTexture();
}

void PixelBlockTexture::ReleaseBeforeDestroy()
{
    DeleteGfxTexture();
    Texture::ReleaseBeforeDestroy();
}

void PixelBlockTexture::ResetDefaults()
{
    Texture::ResetDefaults();
    m_TextureSettings.Reset();
}

void PixelBlockTexture::OnAfterLoad(uint32_t mode)
{
    // With mode 0 or 4 and no pixels in memory there is nothing to do here. Any other mode bit
    // carries on even without pixels, as they may be arriving through the asynchronous upload.
    if ((mode & ~4u) == 0 && m_Data == nullptr)
        return;
    if (!CompleteAsyncUpload())
        UploadTexture();
}

// Pixels freed after an upload still count as present while the object can be read back from its
// persistent data.
bool PixelBlockTexture::HasPixelData() const
{
    return m_Data != nullptr || IsPersistentAndAvailable(*this);
}

void PixelBlockTexture::UnloadFromGfxDevice(bool force)
{
    // An exempt texture stays on the device unless the unload is forced; UploadToGfxDevice skips
    // it in turn, since it normally never left.
    if (m_UnloadExempt && !force)
        return;
    DeleteGfxTexture();
}

void PixelBlockTexture::UploadToGfxDevice()
{
    if (m_UnloadExempt)
        return;
    // Reloading from disk is tried first, because a non-readable texture has given up its pixels;
    // only if that declines is the block in memory uploaded.
    if (!ReloadTextureFromDisk(*this, m_Data != nullptr, m_IsReadable))
        UploadTexture();
}

bool PixelBlockTexture::ExtractImage(const ImageReference& destination, int blitMode)
{
    // Only level 0 of the first slice, face or depth layer is read, so the block has to hold at
    // least that much.
    if (m_Data == nullptr || GetImageSize(m_Width, m_Height, m_Format) > m_DataSize)
        return false;
    ImageReference source(m_Width, m_Height, GetRowBytes(m_Width, m_Format), m_Format, m_Data);
    BlitImage(destination, source, blitMode);
    return true;
}

// Mips are rebuilt before the upload because the upload sends the whole block, and may free it
// afterwards.
void PixelBlockTexture::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
}

void PixelBlockTexture::DeleteGfxTexture()
{
    if (!m_Uploaded)
        return;
    // Without a device there is nothing left to delete, but the flag is still cleared so that a
    // later upload starts from a clean state.
    if (IsGfxDeviceCreated())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

// The extra bytes are allocated and filled but belong to no pixel; callers keep only the plain
// size in m_DataSize. A negative fill leaves the memory uninitialised. Null is returned for an
// empty or oversized request as well as when memory runs out.
uint8_t* PixelBlockTexture::AllocatePixels(uint64_t size, uint64_t extra, int fill)
{
    const uint64_t total = size + extra;
    if (total == 0 || total > static_cast<uint64_t>(PTRDIFF_MAX))
        return nullptr;
    uint8_t* data = static_cast<uint8_t*>(MallocWithLabel(static_cast<size_t>(total), 32, kMemTexture,
                                                          kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (data != nullptr && fill >= 0)
        memset(data, fill, static_cast<size_t>(total));
    return data;
}

void PixelBlockTexture::FreePixels()
{
    if (m_Data != nullptr)
        TARVO_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

// Takes ownership of data. Callers allocate the new block first, so a failed allocation leaves the
// old pixels and the device texture untouched. The element size is the distance between slices or
// faces including their mips; a volume passes 0.
void PixelBlockTexture::ReplacePixels(uint8_t* data, uint64_t size, uint64_t elementSize)
{
    FreePixels();
    DeleteGfxTexture();
    m_Data = data;
    m_DataSize = size;
    m_ElementSize = elementSize;
}

void PixelBlockTexture::FinishUpload()
{
    GfxDevice& device = GetGfxDevice();
    MapTextureID(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    // Comes last, after the device has been given the pixels. From here a non-readable texture has
    // a null m_Data, and operations that need pixels have to check for it.
    if (!m_IsReadable)
        FreePixels();
}

void PixelBlockTexture::FillCommonRequestFields(AsyncUploadRequest& request)
{
    request.format = m_Format;
    request.depth = GetImageCount();
    // The three flags are cleared first so that nothing left in the request survives, then the mip
    // flag is set if it applies.
    request.packed = (request.packed & ~(kAsyncPrepareOnCPU | kAsyncUploadSecondary | kAsyncHasMipMaps)) |
                     (HasMipMap() ? kAsyncHasMipMaps : 0u);
    // Set when the request is filled rather than when the upload finishes, so that
    // DeleteGfxTexture will release the device texture from this point on.
    m_Uploaded = true;
}

// ---------------------------------------------------------------------------------------------
// Texture2DArray

void Texture2DArray::PrepareLoadedData()
{
    QueueAsyncUpload(0, GetMipCount());
}

bool Texture2DArray::InitTexture(int width, int height, int depth, int format, bool mipmaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int id = GetInstanceID();
    if (!caps.has2DArrayTextures)
    {
        ErrorStringObject("Texture2DArray is not supported on this platform/GPU", id);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorFormatObject(id, "Invalid texture format (%i) for Texture2DArray", format);
        return false;
    }
    // All three sizes are checked before giving up, so one call logs each dimension that is out of
    // range.
    bool sizesValid = true;
    if (width < 1 || width > caps.maxTextureSize)
    {
        ErrorFormatObject(id, "Texture2DArray has out of range width (got %i max supported %i)", width,
                          caps.maxTextureSize);
        sizesValid = false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        ErrorFormatObject(id, "Texture2DArray has out of range height (got %i max supported %i)", height,
                          caps.maxTextureSize);
        sizesValid = false;
    }
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        ErrorFormatObject(id, "Texture2DArray has out of range depth (got %i max supported %i)", depth,
                          caps.maxTextureArraySlices);
        sizesValid = false;
    }
    if (!sizesValid)
        return false;
    const int mipCount = mipmaps ? GetMipChainLength(width, height, 1) : 1;
    // A slice is stored with its full mip chain, and slices follow one another. Four 256 x 256
    // slices at 4 bytes per pixel without mips take 4 x 262,144 = 1,048,576 bytes.
    const uint64_t sliceSize = GetMipChainSize(width, height, format, mipCount);
    const uint64_t total = sliceSize * static_cast<uint64_t>(depth);
    if (total > kMaxBlockBytes)
    {
        ErrorStringObject("Texture2DArray is too large; only support up to 2GB sizes", id);
        return false;
    }
    uint8_t* data = AllocatePixels(total, 0, 0xFF);
    if (data == nullptr)
        return false;
    ReplacePixels(data, total, sliceSize);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_TexelSizeX = 1.0f / static_cast<float>(width);
    m_TexelSizeY = 1.0f / static_cast<float>(height);
    return true;
}

void Texture2DArray::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Data == nullptr)
        return;
    if (IsCompressedFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed 2DArray textures is not supported", GetInstanceID());
        return;
    }
    // Each slice has its own chain, so it is filtered alone and never blends with its neighbours.
    for (int slice = 0; slice < m_Depth; ++slice)
        CreateMipMap(m_Data + static_cast<uint64_t>(slice) * m_ElementSize, m_Width, m_Height, 1, m_Format);
}

void Texture2DArray::UploadTexture()
{
    // Also covers a non-readable array whose pixels were freed by an earlier upload: nothing is
    // sent and the device texture stays as it is.
    if (!GetGraphicsCaps().has2DArrayTextures || m_Data == nullptr || m_ElementSize == 0)
        return;
    GetGfxDevice().UploadTexture2DArray(m_TexID, m_Data, m_ElementSize, m_Width, m_Height, m_Depth, m_Format,
                                        m_MipCount, 0);
    FinishUpload();
}

void Texture2DArray::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    FillCommonRequestFields(request);
    const uint64_t sliceSize = GetMipChainSize(request.width, request.height, m_Format, request.MipCount());
    request.elementSize = sliceSize;
    // The size of crunched data does not follow from the dimensions, so the stored stream size is
    // used; for other formats the total is the slice size times the slice count, with a negative
    // count taken as 0.
    request.totalSize =
        IsCrunched(m_Format) ? m_StreamData.size : sliceSize * static_cast<uint64_t>(std::max(request.depth, 0));
}

// ---------------------------------------------------------------------------------------------
// Texture3D

void Texture3D::PrepareLoadedData()
{
    QueueAsyncUpload(0, GetMipCount());
}

bool Texture3D::InitTexture(int width, int height, int depth, int format, bool mipmaps)
{
    const int id = GetInstanceID();
    TextureSizeCaps sizeCaps;
    sizeCaps.npotSupport = GetGraphicsCaps().npotTextures;
    // All three axes must be powers of two unless the device allows other sizes, and that
    // permission depends on whether mips are wanted.
    if ((!IsPowerOfTwoTextureSize(width) || !IsPowerOfTwoTextureSize(height) || !IsPowerOfTwoTextureSize(depth)) &&
        !IsNonPowerOfTwoAllowed(mipmaps, sizeCaps))
    {
        ErrorFormatObject(id, "NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorFormatObject(id, "Invalid texture format (%d) for Texture3D", format);
        return false;
    }
    if (IsCompressedFormat(format))
    {
        ErrorFormatObject(id, "Texture3D does not support compressed formats (format %d)", format);
        return false;
    }
    // As unsigned values, negative sizes become huge and fail the same comparison as sizes above
    // 2048.
    if (static_cast<uint32_t>(width) > kMaxVolumeSize || static_cast<uint32_t>(height) > kMaxVolumeSize ||
        static_cast<uint32_t>(depth) > kMaxVolumeSize)
    {
        ErrorFormatObject(id, "Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width,
                          height, depth, kMaxVolumeSize);
        return false;
    }
    const int mipCount = mipmaps ? GetMipChainLength(width, height, depth) : 1;
    const uint64_t size = GetTexture3DSize(mipCount, width, height, depth, format);
    if (size > kMaxBlockBytes)
    {
        ErrorFormatObject(id, "Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height,
                          depth);
        return false;
    }
    // The extra bytes the format asks for are allocated but left out of the size given to
    // ReplacePixels. The contents are a placeholder pattern until the caller writes its texels.
    uint8_t* data = AllocatePixels(size, static_cast<uint64_t>(GetExtraAllocationBytes(format)), 0xCD);
    if (data == nullptr)
        return false;
    ReplacePixels(data, size, 0);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_TexelSizeX = 1.0f / static_cast<float>(std::max(width, 1));
    m_TexelSizeY = 1.0f / static_cast<float>(std::max(height, 1));
    return true;
}

void Texture3D::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Data == nullptr)
        return;
    if (IsCompressedFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // The depth is passed along, so levels are filtered across layers too, unlike the slices of an
    // array.
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::UploadTexture()
{
    if (!GetGraphicsCaps().has3DTextures)
        return;
    GetGfxDevice().UploadTexture3D(m_TexID, m_Data, m_DataSize, m_Width, m_Height, m_Depth, m_Format, GetMipCount(), 0);
    FinishUpload();
}

void Texture3D::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    FillCommonRequestFields(request);
    // Computed from the request's own size and mip count, which may describe fewer levels than the
    // full texture.
    request.totalSize = IsCrunched(m_Format) ? m_StreamData.size
                                             : GetTexture3DSize(request.MipCount(), request.width, request.height,
                                                                request.depth, m_Format);
}

// ---------------------------------------------------------------------------------------------
// CubemapArray

void CubemapArray::PrepareLoadedData()
{
    QueueAsyncUpload(0, GetMipCount());
}

bool CubemapArray::InitTexture(int width, int height, int cubeCount, int format, bool mipmaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int id = GetInstanceID();
    if (!caps.hasCubeArrayTextures)
    {
        ErrorStringObject("TextureCubeArray is not supported on this platform/GPU", id);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorFormatObject(id, "Invalid texture format (%i) for TextureCubeArray", format);
        return false;
    }
    if (width < 1 || width > caps.maxCubeMapSize)
    {
        ErrorFormatObject(id, "TextureCubeArray has out of range width (got %i max supported %i)", width,
                          caps.maxCubeMapSize);
        return false;
    }
    if (height < 1 || height > caps.maxCubeMapSize)
    {
        ErrorFormatObject(id, "TextureCubeArray has out of range height (got %i max supported %i)", height,
                          caps.maxCubeMapSize);
        return false;
    }
    // The device's limit counts faces, so it is divided by six: a limit of 2048 slices allows 341
    // cubes.
    if (cubeCount < 1 || cubeCount > caps.maxTextureArraySlices / kCubeFaceCount)
    {
        ErrorFormatObject(id, "TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubeCount,
                          caps.maxTextureArraySlices / kCubeFaceCount);
        return false;
    }
    const int mipCount = mipmaps ? GetMipChainLength(width, width, 1) : 1;
    const uint64_t faceSize = GetMipChainSize(width, width, format, mipCount);
    // Two cubes of 16 x 16 faces at 4 bytes per pixel without mips take 1,024 x 2 x 6 = 12,288
    // bytes. The element size stored below is one face with its mips, not one cube.
    const uint64_t total = faceSize * static_cast<uint64_t>(cubeCount) * kCubeFaceCount;
    if (total > kMaxBlockBytes)
    {
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", id);
        return false;
    }
    uint8_t* data = AllocatePixels(total, 0, 0xFF);
    if (data == nullptr)
        return false;
    m_Width = m_Height = width;
    m_Depth = cubeCount;
    m_Format = format;
    m_MipCount = mipCount;
    ReplacePixels(data, total, faceSize);
    m_TexelSizeX = m_TexelSizeY = 1.0f / static_cast<float>(width);
    return true;
}

void CubemapArray::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Data == nullptr)
        return;
    if (IsCompressedFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed CubemapArray textures is not supported", GetInstanceID());
        return;
    }
    // m_Depth counts cubes, so the loop multiplies by six to visit the faces; face 7 is the second
    // face of the second cube.
    for (int face = 0; face < m_Depth * kCubeFaceCount; ++face)
        CreateMipMap(m_Data + static_cast<uint64_t>(face) * m_ElementSize, m_Width, m_Width, 1, m_Format);
}

void CubemapArray::UploadTexture()
{
    if (!GetGraphicsCaps().hasCubeArrayTextures || m_Data == nullptr || m_ElementSize == 0)
        return;
    GetGfxDevice().UploadTextureCubeArray(m_TexID, m_Data, m_ElementSize, m_Width, m_Depth, m_Format, m_MipCount, 0);
    FinishUpload();
}

void CubemapArray::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    FillCommonRequestFields(request);
    // The cube count goes in its own field, because request.depth already holds the value of
    // GetImageCount, by which the total below multiplies the face size.
    request.cubeCount = m_Depth;
    const uint64_t faceSize = GetMipChainSize(request.width, request.height, m_Format, request.MipCount());
    request.elementSize = faceSize;
    request.totalSize =
        IsCrunched(m_Format) ? m_StreamData.size : faceSize * static_cast<uint64_t>(std::max(request.depth, 0));
}
