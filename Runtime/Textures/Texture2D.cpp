/*
 * Keeps a 2D texture's pixels in CPU memory and moves them to the graphics device, resizing what
 * the device cannot take at its own size. InitTexture checks the request and InitTextureInternal
 * allocates the pixels; UploadTexture then builds up to two device images, a main one under
 * m_TexID and a second under m_UnscaledTexID when the device size differs from the data size.
 * Streamed textures take another path: FillAsyncUploadRequest describes the work,
 * PrepareStreamedTexture2D resizes in staging memory, and CompleteAsyncUpload ends it. Both paths
 * share FillResizedImages and ComputeMipSkip. Pixel data is reference counted, so code that writes
 * to it must call UnshareTextureData first, and m_Uploaded and m_UnscaledUploaded tell
 * DeleteGfxTexture what there is to delete.
 */
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/AsyncUploadManager.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kMaxTextureDimension = 16384;
constexpr int kUsageNoRescale = kTextureUsageNoRescale;

// Every size decision here goes through these caps, so the CPU layout, the streamed layout and the
// upload agree on the device size of a texture.
TextureSizeCaps DeviceSizeCaps()
{
    TextureSizeCaps caps;
    caps.npotSupport = GetGraphicsCaps().npotTextures;
    caps.compressedNeedsPowerOfTwo = false;
    return caps;
}

// Pixels of a texture that lives under the texture cache label are counted there too; all others
// go to the general texture label.
MemLabel CPUImageLabel(const Object& owner)
{
    return owner.GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

// In OpenGL a mipmapped texture whose chain is not defined down to 1x1 is incomplete unless its
// maximum level can be set. On such devices UploadImage asks for the whole chain instead of
// m_MipCount levels.
bool RendererNeedsFullMipChains(int renderer)
{
    return (renderer == kGfxRendererOpenGLES2 || renderer == kGfxRendererOpenGLES3 ||
            renderer == kGfxRendererOpenGLCore) &&
           !GetGraphicsCaps().hasMipMaxLevel;
}

// The bytes of mip `mip` of image `image`, and that level's size.
const uint8_t* LevelAddress(const SharedTextureData& data, int image, int mip, int& width, int& height)
{
    // Images lie one after another, each with its whole mip chain, largest level first. The size
    // of a chain of `mip` levels is therefore the offset of level `mip` within its image. Sides
    // stop at 1: for 64x32, level 3 is 8x4 and level 6 is 1x1.
    width = std::max(1, data.GetWidth() >> mip);
    height = std::max(1, data.GetHeight() >> mip);
    return data.GetData() + static_cast<uint64_t>(image) * data.GetImageSize() +
           GetMipChainSize(data.GetWidth(), data.GetHeight(), data.GetFormat(), mip);
}

// The GPU size of a data size in a format, its level count and the bytes of one image.
struct ResizedLayout
{
    int width, height, mipCount;
    uint64_t bytes;
};

ResizedLayout GetResizedLayout(int dataWidth, int dataHeight, bool mips, int format)
{
    // Each side is fitted on its own, and the level count comes from the fitted size, so a resized
    // image can have more or fewer levels than its source.
    const int width = GetGPUTextureSizeForDevice(dataWidth, mips, format);
    const int height = GetGPUTextureSizeForDevice(dataHeight, mips, format);
    return {width, height, mips ? GetMipChainLength(width, height, 1) : 1,
            mips ? GetFullMipChainSize(width, height, format) : GetImageSize(width, height, format)};
}

// The texture must hold its CPU image, since the image count is read from it. The caller owns the
// one reference returned.
SharedTextureData* MakeResizedImage(const Texture2D& texture, int format)
{
    const ResizedLayout layout =
        GetResizedLayout(texture.GetDataWidth(), texture.GetDataHeight(), texture.HasMipMap(), format);
    return TARVO_NEW(SharedTextureData, kMemTexture)(kMemTexture, layout.width, layout.height, format, layout.bytes,
                                                     texture.GetCPUImage()->GetImageCount(), layout.mipCount,
                                                     SharedTextureData::kAllocateData | 1);
}

// A record over staging memory that describes one image set of a streamed upload.
SharedTextureData* ViewOf(uint8_t* data, int width, int height, int format, uint64_t imageSize, int imageCount,
                          int mipCount)
{
    SharedTextureData* view = TARVO_NEW(SharedTextureData, kMemTexture)(kMemTexture, width, height, format, imageSize,
                                                                        imageCount, mipCount, 0u);
    // The record allocates nothing and points at the caller's memory, which must outlive it. A
    // negative image count is taken as 0, as the cast to unsigned would otherwise turn it into a
    // huge size.
    view->AssignExternalData(data, static_cast<size_t>(imageSize * static_cast<uint64_t>(std::max(imageCount, 0))));
    return view;
}

SharedTextureData* ViewOf(const AsyncImageDescriptor& image)
{
    return ViewOf(image.data, image.width, image.height, image.format, image.imageSize, image.imageCount,
                  image.mipCount);
}

// Converts (and with mode 2 scales) one level of a CPU image into a destination; mode 0 copies into
// the top-left corner and repeats the last column and row over the rest.
bool ConvertImageInto(const SharedTextureData& source, const ImageReference& destination, int mode, bool bestMip,
                      int image)
{
    int level = bestMip ? GetBestSourceMip(source.GetWidth(), source.GetHeight(), destination.GetWidth(),
                                           destination.GetHeight())
                        : 0;
    // The best level is worked out from sizes alone, so it is held to the levels the source really
    // has.
    level = std::clamp(level, 0, std::max(0, source.GetMipCount() - 1));
    int width = 0, height = 0;
    const uint8_t* pixels = LevelAddress(source, image, level, width, height);
    const int format = source.GetFormat();
    ImageBuffer decoded;
    ImageReference view;
    // Uncompressed pixels are read in place without a copy. The const_cast only satisfies the
    // ImageReference constructor; the view serves as a blit source.
    if (!IsCompressedFormat(format))
        view = ImageReference(width, height, GetRowBytes(width, format), format, const_cast<uint8_t*>(pixels));
    else
    {
        // BC6H holds high dynamic range values, so it is decoded to half floats where the device
        // supports them; 8-bit channels would cut off everything above 1.
        const int decodedFormat =
            format == kTexFormatBC6H && GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf] ? kTexFormatRGBAHalf
                                                                                                    : kTexFormatRGBA32;
        // The decoder works on whole 4x4 blocks, so the buffer is rounded up and the view is cut
        // back to the true size: a 5x3 level decodes into 8x4.
        decoded.Reallocate((width + 3) & ~3, (height + 3) & ~3, decodedFormat, true);
        if (!DecompressImage(format, decodedFormat, width, height, pixels, decoded.GetWidth(), decoded.GetHeight(),
                             decoded.GetImageData()))
            return false;
        view = decoded.ClipImage(0, 0, width, height);
    }
    if (mode != kBlitCopy)
    {
        // A scaling blit fills the whole destination, so there are no edges left to extend.
        BlitImage(destination, view, mode);
        return true;
    }
    BlitImage(destination, view, kBlitCopy);
    ImageReference target = destination;
    // Only the area covered by both images was written. With a 100x60 level in a 128x64
    // destination, columns 100 to 127 repeat column 99 and rows 60 to 63 repeat row 59, so
    // filtering at the image's border does not pick up unset pixels.
    ExtendImageEdges(target, std::min(width, destination.GetWidth()), std::min(height, destination.GetHeight()));
    return true;
}

// Fills one level of one image, either scaled or padded. An empty source leaves the destination as
// it was.
void CopyIntoResized(const SharedTextureData& source, SharedTextureData& destination, int image, int mip, bool pad,
                     bool scale)
{
    if (source.GetWidth() == 0 || source.GetHeight() == 0)
        return;
    const int destinationFormat = destination.GetFormat();
    // Padding a compressed image moves whole blocks, which avoids decoding and having to compress
    // again. This path relies on source and destination having the same format, as the callers
    // arrange for the padded image.
    if (pad && IsCompressedFormat(destinationFormat))
    {
        int destinationWidth = 0, destinationHeight = 0;
        uint8_t* target =
            const_cast<uint8_t*>(LevelAddress(destination, image, mip, destinationWidth, destinationHeight));
        int level = GetBestSourceMip(source.GetWidth(), source.GetHeight(), destinationWidth, destinationHeight);
        level = std::clamp(level, 0, std::max(0, source.GetMipCount() - 1));
        int sourceWidth = 0, sourceHeight = 0;
        const uint8_t* pixels = LevelAddress(source, image, level, sourceWidth, sourceHeight);
        CopyBlockImageWithPadding(destinationFormat, pixels, sourceWidth, sourceHeight, target, destinationWidth,
                                  destinationHeight, true);
        return;
    }
    ImageReference target;
    if (destination.GetImageReference(image, mip, target))
        ConvertImageInto(source, target, scale ? kBlitBilinear : kBlitCopy, true, image);
}
} // namespace

// `scaled` may be null, which is the case for textures that must not be rescaled. Both targets
// need at least as many images as the source.
void FillResizedImages(const SharedTextureData& source, SharedTextureData* scaled, SharedTextureData& padded,
                       int mipCount)
{
    for (int image = 0; image < source.GetImageCount(); ++image)
        for (int mip = 0; mip < std::min(mipCount, padded.GetMipCount()); ++mip)
        {
            if (scaled != nullptr)
                CopyIntoResized(source, *scaled, image, mip, false, true);
            CopyIntoResized(source, padded, image, mip, true, false);
        }
}

// Works only on the request and its staging memory, never on the texture object, so everything it
// needs must already have been put there by FillAsyncUploadRequest.
void PrepareStreamedTexture2D(AsyncUploadRequest& request)
{
    if (request.width == 0 || request.height == 0)
        return;
    const int mipCount = request.MipCount();
    SharedTextureData* source =
        ViewOf(request.staging, request.width, request.height, request.format,
               GetMipChainSize(request.width, request.height, request.format, mipCount), request.imageCount, mipCount);
    // FillAsyncUploadRequest leaves the data pointers of these descriptors null; they must point
    // into staging memory by the time this runs.
    SharedTextureData* padded = ViewOf(request.padded);
    SharedTextureData* converted = request.Usage() != kUsageNoRescale ? ViewOf(request.converted) : nullptr;
    FillResizedImages(*source, converted, *padded, mipCount);
    // The views are needed only while filling. Each came with one reference, which is dropped
    // here.
    for (SharedTextureData* view : {source, padded, converted})
        if (view != nullptr)
            view->Release(kMemTexture);
}

int GetGPUTextureSizeForDevice(int size, bool hasMipMaps, int format)
{
    return GetGPUTextureSize(size, hasMipMaps, format, DeviceSizeCaps());
}

// Works out how many of the largest levels to leave out for the mip limit and the device's maximum
// size. `width` and `height` are changed to the size of the first level kept, and skippedBytes is
// the offset of that level within one image.
MipSkip ComputeMipSkip(int limit, int format, int mipCount, int& width, int& height)
{
    MipSkip result;
    int n = std::max(limit, 0);
    // The mip limit never takes a side below 8. With limit 3 on 32x32, a shift of 3 would give 4,
    // so n drops to 2 and the first level kept is 8x8.
    while (n > 0 && !((width >> n) > 7 && (height >> n) > 7))
        --n;
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    auto skipOne = [&]()
    {
        // The level's size is added before the sides are halved. For 32x32 at 4 bytes a pixel, two
        // skips add 4096 and 1024, so 5120 bytes are passed over.
        result.skippedBytes += GetImageSize(width, height, format);
        width = std::max(1, width >> 1);
        height = std::max(1, height >> 1);
        ++result.skipped;
    };
    // At least one level always remains, so a texture with a single level ignores the limit.
    for (int i = std::min(n, mipCount - 1); i > 0; --i)
        skipOne();
    // The device maximum is a hard bound, so the rule about 8 pixels does not apply here. If the
    // levels run out first, `fits` is false and the caller has to deal with it.
    while (result.skipped < mipCount - 1 && (width > maxSize || height > maxSize))
        skipOne();
    result.fits = width <= maxSize && height <= maxSize;
    return result;
}

void UploadTexture2DData(GfxDevice& device, TextureID id, const uint8_t* pixels, uint64_t size, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace, int mipLimit)
{
    const MipSkip skip = ComputeMipSkip(std::min(mipLimit, mipCount - 1), format, mipCount, width, height);
    // The sizes are unsigned, so without the second test the subtraction below could wrap round to
    // a huge count.
    if (skip.fits && skip.skippedBytes <= size)
    {
        device.UploadTexture2D(id, kTexDim2D, pixels + skip.skippedBytes, size - skip.skippedBytes, width, height,
                               format, mipCount - skip.skipped, uploadFlags, usageMode, colorSpace);
        return;
    }
    // When no level fits, or the data is too short, the ID still gets a valid 1x1 texture, so that
    // sampling it works.
    static const uint8_t kPlaceholder[4] = {0xFF, 0x80, 0x80, 0xFF};
    device.UploadTexture2D(id, kTexDim2D, kPlaceholder, sizeof(kPlaceholder), 1, 1, kTexFormatARGB32, 1, uploadFlags,
                           usageMode, colorSpace);
}

Texture2D::Texture2D(MemLabel label) : Texture(label)
{
    // Only the ID is reserved here; a device texture appears under it only if the data has to be
    // resized. Without a device the ID stays invalid.
    if (IsGfxDeviceCreated())
        m_UnscaledTexID = GetRealGfxDevice().AllocateTextureID();
}

Texture2D::~Texture2D()
{
    // The device's textures went in ReleaseBeforeDestroy: the destructor may run on the deletion
    // worker, where the device must not be reached.
    ReleaseCPUImage();
}

void Texture2D::ReleaseBeforeDestroy()
{
    // The order matters: the device textures go while their IDs are still valid, and the second ID
    // leaves the map before it is freed, so a reused ID cannot lead back to this object. The base
    // class follows last.
    DeleteGfxTexture();
    UnmapTextureID(m_UnscaledTexID);
    if (IsGfxDeviceCreated())
        GetRealGfxDevice().FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = TextureID();
    Texture::ReleaseBeforeDestroy();
}

void Texture2D::ResetDefaults()
{
    Texture::ResetDefaults();
    m_TextureSettings.Reset();
}

void Texture2D::OnAfterLoad(uint32_t mode)
{
    // With this bit set, loading leaves the device alone and no upload takes place.
    if (mode & 0x20)
        return;
    // CompleteAsyncUpload drops the CPU image whenever there is a stream path, so UploadTexture
    // runs only for textures whose pixels were stored with the object.
    if (!CompleteAsyncUpload() && m_TexData != nullptr)
        UploadTexture();
}

int Texture2D::GetEffectiveTextureFormat() const
{
    // The pixels in memory decide, as they are what gets uploaded. A stored format of -1 means
    // none was set and counts as ARGB32.
    if (m_TexData != nullptr)
        return m_TexData->GetFormat();
    return m_TextureFormat != -1 ? m_TextureFormat : kTexFormatARGB32;
}

int Texture2D::GetMipmapCount() const
{
    // This is the length of a full chain for the data size, which can differ from m_MipCount, the
    // number of levels actually held.
    return HasMipMap() ? GetMipChainLength(m_Width, m_Height, 1) : 1;
}

TextureID Texture2D::GetUnscaledTextureID() const
{
    // Until a second device texture exists, the main ID already shows the data at its own size.
    return m_UnscaledUploaded ? m_UnscaledTexID : m_TexID;
}

void Texture2D::GetTexelSize(float& x, float& y) const
{
    // With a second texture in use, the main one has been scaled, so the texel size follows the
    // data rather than the device: a 100x50 image gives 0.01 and 0.02.
    if (m_UnscaledUploaded)
    {
        x = 1.0f / static_cast<float>(m_Width);
        y = 1.0f / static_cast<float>(m_Height);
        return;
    }
    Texture::GetTexelSize(x, y);
}

bool Texture2D::IsNonPowerOfTwoSupported() const
{
    // 0 means no support, 1 support only without mipmaps, and 2 or more full support.
    const int npot = GetGraphicsCaps().npotTextures;
    if (npot == 0)
        return false;
    return HasMipMap() ? npot >= 2 : npot > 0;
}

bool Texture2D::HasPixelData() const
{
    // This test comes first because a texture made unreadable counts as having no pixels even if
    // its other flags say otherwise.
    if (m_MadeUnreadable)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return IsPersistentAndAvailable(*this);
}

void Texture2D::UnloadFromGfxDevice(bool force)
{
    // Its pixels cannot be had again, so unloading would lose the picture for good; only a forced
    // unload goes ahead.
    if (m_MadeUnreadable && !force)
        return;
    DeleteGfxTexture();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_MadeUnreadable)
        return;
    // A successful reload has already uploaded the texture while reading it. UploadTexture is for
    // the case where the pixels are in memory.
    if (!ReloadTextureFromDisk(*this, m_TexData != nullptr, m_IsReadable))
        UploadTexture();
}

bool Texture2D::ExtractImage(const ImageReference& destination, int blitMode, bool bestMip, int image)
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    // Unlike a missing CPU image, a bad index or empty data is refused without an error message.
    if (image < 0 || image >= m_TexData->GetImageCount() || m_TexData->GetDataSize() == 0)
        return false;
    return ConvertImageInto(*m_TexData, destination, blitMode, bestMip, image);
}

// Besides filling the request, this updates the texture's own state as if the upload were done:
// texel size, device size and the uploaded flags. DeleteGfxTexture relies on those flags to find
// what to delete.
void Texture2D::FillAsyncUploadRequest(AsyncUploadRequest& request, int skip)
{
    int mipCount = m_MipCount, width = m_Width, height = m_Height;
    uint64_t offset = m_StreamData.offset;
    const int format = m_TextureFormat;
    if (skip != 0 && GetDimension() != kTexDimCube)
    {
        // Skipped levels are not even read from the file. Skipping one level of a 256x256 texture
        // at 4 bytes a pixel moves the offset on by 262144 bytes and leaves 128x128 as the largest
        // level.
        const MipSkip skipped = ComputeMipSkip(skip, format, mipCount, width, height);
        offset += skipped.skippedBytes;
        mipCount -= skipped.skipped;
    }
    request.format = format;
    request.fileOffset = offset;
    request.fullWidth = request.width = width;
    request.fullHeight = request.height = height;
    request.skip = static_cast<uint32_t>(skip);
    request.imageCount = std::max(m_ImageCount, 1);
    request.totalSize = GetMipChainSize(width, height, format, mipCount) * static_cast<uint64_t>(request.imageCount);
    // Clears only the bits decided here; the others keep what was filled in before.
    request.packed =
        (request.packed & ~(kAsyncMipCountMask | kAsyncPrepareOnCPU | kAsyncUploadSecondary | kAsyncHasMipMaps)) |
        (static_cast<uint32_t>(mipCount) & kAsyncMipCountMask) | (HasMipMap() ? kAsyncHasMipMaps : 0u);

    const int block = GetBlockDimension(format);
    // The CPU has to resize when a side is not a whole number of blocks, or when the size is not a
    // power of two and the device cannot take that. UploadTexture makes the same choice for pixels
    // in memory.
    bool prepare = true;
    if (width % block == 0 && height % block == 0)
        prepare = !m_PowerOfTwo && !IsNonPowerOfTwoSupported();
    if (!prepare)
    {
        m_TexelSizeX = 1.0f / static_cast<float>(std::max(width, 1));
        m_TexelSizeY = 1.0f / static_cast<float>(std::max(height, 1));
    }
    else
    {
        request.packed |= kAsyncPrepareOnCPU;
        auto describe = [&](AsyncImageDescriptor& image, int imageFormat)
        {
            const ResizedLayout layout = GetResizedLayout(width, height, HasMipMap(), imageFormat);
            // The data pointer stays null because only the layout is known at this point. The
            // level count is held to what the source supplies.
            image = {nullptr,
                     layout.bytes,
                     layout.width,
                     layout.height,
                     request.imageCount,
                     imageFormat,
                     std::min(mipCount, layout.mipCount)};
        };
        // Scaling works on single pixels, so compressed data is scaled into RGBA32, while the
        // padded image keeps the compressed format.
        describe(request.converted, IsCompressedFormat(format) ? kTexFormatRGBA32 : format);
        describe(request.padded, format);
        // Without rescaling, the padded image becomes the main texture, so the device size is
        // taken from it.
        if (m_UsageMode == kUsageNoRescale)
        {
            m_GPUWidth = request.padded.width;
            m_GPUHeight = request.padded.height;
        }
    }
    const bool mips = HasMipMap();
    if (GetGPUTextureSizeForDevice(width, mips, format) == width &&
        GetGPUTextureSizeForDevice(height, mips, format) == height)
    {
        if (m_UsageMode != kUsageNoRescale)
            m_Uploaded = true;
    }
    else if (m_UsageMode != kUsageNoRescale)
    {
        request.packed |= kAsyncUploadSecondary;
        // The flag must be set before the next line: GetUnscaledTextureID returns the main ID
        // while it is false, and both images would then go to the same texture.
        m_UnscaledUploaded = true;
        request.secondaryID = GetUnscaledTextureID();
        m_Uploaded = true;
    }
    if (m_UsageMode == kUsageNoRescale)
    {
        // The image fills only part of a padded texture, so texels are measured on the padded
        // size: 100 pixels padded to 128 give a step of 1/128.
        m_TexelSizeX = 1.0f / static_cast<float>(std::max(m_GPUWidth, 1));
        m_TexelSizeY = 1.0f / static_cast<float>(std::max(m_GPUHeight, 1));
        m_Uploaded = true;
    }
}

bool Texture2D::CompleteAsyncUpload()
{
    if (m_StreamData.path.empty())
        return false;
    // A differing device size means a second texture is in use, and its ID has to be found in the
    // map as well.
    if ((m_Width != m_GPUWidth || m_Height != m_GPUHeight) && m_UsageMode != kUsageNoRescale)
        MapTextureID(GetUnscaledTextureID(), this);
    const bool result = Texture::CompleteAsyncUpload();
    // Done whatever the result, since a streamed texture does not keep its pixels in CPU memory.
    ReleaseCPUImage();
    return result;
}

void Texture2D::ApplySettings()
{
    // Runs before the device check so that the stored filter mode is corrected even when there is
    // no device.
    CorrectFilterForTextureFormat(m_TextureSettings, GetEffectiveTextureFormat());
    // Without a device (the tools) there is no sampler state to change: the settings are only kept.
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    const int colorSpace = GetActiveTextureColorSpace();
    ApplyTextureSettings(m_TextureSettings, device, m_TexID, GetDimension(), HasMipMap(), colorSpace,
                         GetShadowSamplingMode(), !m_PowerOfTwo);
    if (m_UnscaledUploaded)
        ApplyTextureSettings(m_TextureSettings, device, m_UnscaledTexID, GetDimension(), HasMipMap(), colorSpace,
                             GetShadowSamplingMode(), !m_PowerOfTwo);
}

bool Texture2D::InitTexture(int width, int height, int format, uint32_t flags, int imageCount, int mipCount,
                            intptr_t nativeTexture)
{
    // The unsigned comparison also catches negative sizes, since -1 becomes 4294967295. Zero is
    // accepted.
    if (static_cast<uint32_t>(width) > kMaxTextureDimension || static_cast<uint32_t>(height) > kMaxTextureDimension)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    // Only formats in this range are checked against the device here.
    if (format >= kTexFormatRHalf && format <= kTexFormatRGB9e5Float &&
        !GetGraphicsCaps().supportsTextureFormat[format])
    {
        ErrorStringObject(Format("TextureFormat %d is not supported on this platform", format).c_str(),
                          GetInstanceID());
        return false;
    }
    const bool mips = (flags & kMipMaps) != 0;
    uint64_t imageSize = 0;
    if (mipCount == -1)
    {
        if (mips)
        {
            // -1 asks for a full chain. Its length is counted on the device size: if 100 becomes
            // 128, there are 8 levels, where 100 alone would give 7.
            mipCount = GetMipChainLength(GetGPUTextureSizeForDevice(width, true, format),
                                         GetGPUTextureSizeForDevice(height, true, format), 1);
            imageSize = GetMipChainSize(width, height, format, mipCount);
        }
        else
        {
            mipCount = 1;
            imageSize = GetImageSize(width, height, format);
        }
    }
    else
        imageSize = mips ? GetMipChainSize(width, height, format, mipCount) : GetImageSize(width, height, format);
    uint32_t total = 0;
    // All images together, plus the format's extra bytes, must fit in 32 bits. At 16384x16384 with
    // 4 bytes a pixel and no mipmaps, one image takes 2^30 bytes, so three fit and four do not.
    // This refusal gives no message.
    if (imageCount < 0 || imageSize > 0xFFFFFFFFu ||
        __builtin_mul_overflow(static_cast<uint32_t>(imageSize), static_cast<uint32_t>(imageCount), &total) ||
        __builtin_add_overflow(total, static_cast<uint32_t>(GetExtraAllocationBytes(format)), &total))
        return false;
    if (nativeTexture != 0)
    {
        // The device texture was made elsewhere and is only registered under this ID. The flag
        // keeps InitTextureInternal from allocating pixels and tells DeleteGfxTexture to
        // unregister it.
        GetGfxDevice().RegisterNativeTexture(m_TexID, nativeTexture, kTexDim2D);
        flags |= kNativeTexture;
    }
    InitTextureInternal(width, height, format, imageSize, flags, imageCount, mipCount);
    return true;
}

void Texture2D::InitTextureInternal(int width, int height, int format, uint64_t imageSize, uint32_t flags,
                                    int imageCount, int mipCount)
{
    ReleaseCPUImage();
    // Must run before m_CreationFlags is replaced, because DeleteGfxTexture reads the old flags to
    // see whether a native texture has to be unregistered.
    if ((flags & kKeepDeviceTextures) == 0)
        DeleteGfxTexture();
    m_CreationFlags = flags;
    m_Dimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = static_cast<int32_t>(imageSize);
    m_ImageCount = imageCount;
    const bool mips = (flags & kMipMaps) != 0;
    m_GPUWidth = GetGPUTextureSizeForDevice(width, mips, format);
    m_GPUHeight = GetGPUTextureSizeForDevice(height, mips, format);
    // A count outside 1 to the full chain length for the device size falls back to a single level.
    m_MipCount = mipCount >= 1 && mipCount <= GetMipChainLength(m_GPUWidth, m_GPUHeight, 1) ? mipCount : 1;
    if ((flags & kNativeTexture) == 0)
        m_TexData = TARVO_NEW(SharedTextureData, kMemTexture)(
            CPUImageLabel(*this), width, height, format, imageSize, imageCount, m_MipCount,
            SharedTextureData::kAllocateData | ((flags & kNoFill) != 0 ? 0u : 1u));
    // An empty texture gets a texel size of 1 instead of a division by zero.
    m_TexelSizeX = m_GPUWidth > 0 ? 1.0f / static_cast<float>(m_GPUWidth) : 1.0f;
    m_TexelSizeY = m_GPUHeight > 0 ? 1.0f / static_cast<float>(m_GPUHeight) : 1.0f;
    UpdatePowerOfTwoFlag();
}

void Texture2D::UpdatePowerOfTwoFlag()
{
    // A side of 0 does not count as a power of two.
    m_PowerOfTwo = IsPowerOfTwoTextureSize(m_Width) && IsPowerOfTwoTextureSize(m_Height);
}

// Gives up only this texture's reference; pixels still held elsewhere live on. Calling it again
// does nothing.
void Texture2D::ReleaseCPUImage()
{
    if (m_TexData != nullptr)
        m_TexData->Release(kMemTexture);
    m_TexData = nullptr;
}

// Call this before writing to the pixels. If someone else also holds them, the texture moves to a
// private copy and the other holder keeps the old contents; pointers taken earlier then no longer
// belong to this texture.
void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    SharedTextureData* copy = TARVO_NEW(SharedTextureData, kMemTexture)(
        kMemTexture, m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(), m_TexData->GetImageSize(),
        m_TexData->GetImageCount(), m_TexData->GetMipCount(),
        m_TexData->GetDataSize() != 0 ? SharedTextureData::kAllocateData : 0u);
    if (copy->GetDataSize() == m_TexData->GetDataSize() && copy->GetDataSize() != 0)
        memcpy(copy->GetData(), m_TexData->GetData(), copy->GetDataSize());
    // The old data is released only after the copy, since this may be the last reference to it by
    // then.
    m_TexData->Release(kMemTexture);
    m_TexData = copy;
}

bool Texture2D::GetImageReference(ImageReference& image, int imageIndex, int mip)
{
    // The caller can write through the reference, so the pixels must belong to this texture alone.
    UnshareTextureData();
    return m_TexData != nullptr && m_TexData->GetImageReference(imageIndex, mip, image);
}

// Clearing each flag after its delete makes repeated calls harmless. A native texture that was
// never uploaded is only unregistered, not deleted.
void Texture2D::DeleteGfxTexture()
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if ((m_CreationFlags & kNativeTexture) != 0 && m_TexID.IsValid())
        device.UnregisterNativeTexture(m_TexID);
    if (m_Uploaded)
    {
        device.DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    if (m_UnscaledUploaded)
    {
        device.DeleteTexture(m_UnscaledTexID);
        m_UnscaledUploaded = false;
    }
}

void Texture2D::RebuildMipMap()
{
    if ((m_CreationFlags & kMipMaps) == 0 && !HasMipMap())
        return;
    if (m_TexData == nullptr)
        return;
    if (IsCompressedFormat(m_TexData->GetFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // The levels are written in place, so shared pixels are split off first.
    UnshareTextureData();
    if (m_TexData->GetDataSize() == 0)
        return;
    // Each image has its own chain and is rebuilt from its own largest level.
    for (int image = 0; image < m_TexData->GetImageCount(); ++image)
        CreateMipMap(m_TexData->GetData() + static_cast<uint64_t>(image) * m_TexData->GetImageSize(),
                     m_TexData->GetWidth(), m_TexData->GetHeight(), 1, m_TexData->GetFormat());
}

void Texture2D::UpdateImageData()
{
    // Mipmaps come first: UploadTexture drops the CPU image of an unreadable texture, which would
    // leave nothing to build them from.
    RebuildMipMap();
    UploadTexture();
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    // For callers that wrote the smaller levels themselves and want them kept.
    UploadTexture();
}

// Takes over one reference to `image` and passes it to the device at the end, so the caller must
// hold another one to go on using the pixels.
void Texture2D::UploadImage(TextureID id, SharedTextureData* image, uint32_t uploadFlags)
{
    int mipCount = m_MipCount;
    if (RendererNeedsFullMipChains(GetGfxDevice().GetRenderer()))
        mipCount = HasMipMap() ? GetMipChainLength(m_GPUWidth, m_GPUHeight, 1) : 1;
    // Never more levels than the image holds.
    mipCount = std::clamp(mipCount, 1, std::max(1, image->GetMipCount()));
    // The size passed is that of one image and never more than the data held.
    UploadTexture2DData(GetGfxDevice(), id, image->GetData(),
                        std::min<uint64_t>(image->GetImageSize(), image->GetDataSize()), image->GetWidth(),
                        image->GetHeight(), image->GetFormat(), mipCount, uploadFlags, m_UsageMode,
                        GetActiveTextureColorSpace(), GetMasterTextureLimit());
    MapTextureID(id, this);
    // Judged from the uploaded image, not m_PowerOfTwo, because a resized image can be a power of
    // two when the data is not.
    const bool npot = !(IsPowerOfTwoTextureSize(image->GetWidth()) && IsPowerOfTwoTextureSize(image->GetHeight()));
    ApplyTextureSettings(m_TextureSettings, GetGfxDevice(), id, GetDimension(), image->GetMipCount() > 1,
                         GetActiveTextureColorSpace(), GetShadowSamplingMode(), npot);
    GetGfxDevice().ReleaseSharedTextureData(image);
}

void Texture2D::UploadTexture()
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0 || m_TexData->GetDataSize() == 0)
        return;
    if (m_Dimension == kTexDimAny)
        m_Dimension = kTexDim2D;

    // The main image (sampled under the texture ID) and the secondary one at the data's own scale.
    const int format = m_TexData->GetFormat();
    const int block = GetBlockDimension(format);
    SharedTextureData* main = nullptr;
    SharedTextureData* secondary = nullptr;
    if (m_Width % block == 0 && m_Height % block == 0 && (m_PowerOfTwo || IsNonPowerOfTwoSupported()))
    {
        // One reference for each role. Starting from a count of 1 this makes 3: the main upload
        // takes one, the secondary upload or release takes another, and m_TexData keeps its own.
        m_TexData->Retain();
        m_TexData->Retain();
        main = secondary = m_TexData;
        m_TexelSizeX = 1.0f / static_cast<float>(m_Width);
        m_TexelSizeY = 1.0f / static_cast<float>(m_Height);
    }
    else
    {
        // The main image is the data scaled to the device size. It is left null without rescaling,
        // and FillResizedImages then fills only the padded image.
        if (m_UsageMode != kUsageNoRescale)
            main = MakeResizedImage(*this, IsCompressedFormat(format) ? kTexFormatRGBA32 : format);
        secondary = MakeResizedImage(*this, format);
        FillResizedImages(*m_TexData, main, *secondary, m_MipCount);
        if (m_UsageMode == kUsageNoRescale)
        {
            // The padded image becomes the main one. The original data takes the second role with
            // an extra reference, only so that the release further down balances.
            main = secondary;
            m_TexData->Retain();
            secondary = m_TexData;
        }
    }
    if (m_UsageMode == kUsageNoRescale)
    {
        m_GPUWidth = main->GetWidth();
        m_GPUHeight = main->GetHeight();
        m_TexelSizeX = 1.0f / static_cast<float>(m_GPUWidth);
        m_TexelSizeY = 1.0f / static_cast<float>(m_GPUHeight);
    }

    UploadImage(m_TexID, main, m_IsReadable ? 3u : 1u);
    m_Uploaded = true;
    // With equal sizes, or without rescaling, the main texture is enough and the second image is
    // given back unused.
    if ((m_Width == m_GPUWidth && m_Height == m_GPUHeight) || m_UsageMode == kUsageNoRescale)
        secondary->Release(kMemTexture);
    else
    {
        // Here the scaled image sits under the main ID and the padded one, with the data at its
        // own scale, under the second.
        m_UnscaledUploaded = true;
        UploadImage(m_UnscaledTexID, secondary, 1u);
    }
    GetGfxDevice().SetTextureName(m_TexID, GetName());
    // Must stay after both uploads, which may use these pixels. From then on another upload needs
    // the object to be read from its file again.
    if (!m_IsReadable)
        ReleaseCPUImage();
}
