/*
 * Copies texture contents on the GPU and repeats the copy on the CPU pixels when both textures
 * keep them. Each request is validated first, then the CPU bytes are located, compared and copied,
 * and the device call comes last. Requests are checked against GPU sizes, while the CPU bytes are
 * found with the size and format of the stored data, which may differ. An element copy is carried
 * out as a series of single-mip copies. Missing CPU pixels are not an error; the copy then happens
 * on the device alone.
 */
#include "Runtime/Textures/TextureCopy.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/PixelBlockTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstring>

namespace
{
// CPU bytes a texture keeps for one element (or the whole texture), with the data size they
// describe. `bytes` counts from `data` to the end of what the range may touch.
struct ReadableData
{
    // Borrowed from the texture, never freed here. Null is the normal answer for no readable
    // pixels, and callers then skip the CPU part.
    uint8_t* data = nullptr;
    uint64_t bytes = 0;
    int format = 0;
    int width = 0, height = 0;
};

bool IsVolume(const Texture& texture)
{
    return texture.IsDerivedFrom<Texture3D>();
}

// Guards the cast to PixelBlockTexture: these are the classes whose pixels are read through that
// type.
bool IsPlainBlock(const Texture& texture)
{
    return texture.IsDerivedFrom<Texture2DArray>() || IsVolume(texture);
}

// Element `element` (every element when negative).
ReadableData GetReadableElementData(Texture& texture, int element)
{
    ReadableData out;
    if (texture.IsDerivedFrom<Texture2D>())
    {
        Texture2D& t = static_cast<Texture2D&>(texture);
        // Callers write through the returned pointer when the texture is a destination, so sharing
        // of the pixel data is ended before the address is taken.
        t.UnshareTextureData();
        SharedTextureData* image = t.GetCPUImage();
        // An image object can exist with a description but no bytes, for example when its pixels
        // were not loaded.
        if (image == nullptr || image->GetDataSize() == 0)
            return out;
        const uint64_t imageSize = image->GetImageSize();
        // Images lie one after another, each with its whole mip chain. With 1000 bytes an image,
        // element 2 starts at 2000 and needs at least 3000 bytes of data. A negative element is
        // taken as 0 here.
        const uint64_t at = imageSize * static_cast<uint64_t>(std::max(element, 0));
        if (at + imageSize > image->GetDataSize())
            return out;
        out = {image->GetData() + at, imageSize, image->GetFormat(), image->GetWidth(), image->GetHeight()};
        return out;
    }
    // Any other texture class reports no CPU pixels, so copies with it involve only the device.
    if (!IsPlainBlock(texture))
        return out;
    PixelBlockTexture& t = static_cast<PixelBlockTexture&>(texture);
    if (t.GetPixelData() == nullptr)
        return out;
    // A volume offers its whole block whatever the element.
    const uint64_t elementSize = element < 0 || IsVolume(texture) ? t.GetPixelDataSize() : t.GetElementSize();
    // A slice is found by its index: slice 3 of an array with 400 bytes a slice starts at 1200. A
    // request for the whole block, or for a volume, starts at 0.
    const uint64_t at = element < 0 || IsVolume(texture) ? 0 : elementSize * static_cast<uint64_t>(element);
    // An empty block or a slice that would run past the end yields the null result.
    if (elementSize == 0 || at + elementSize > t.GetPixelDataSize())
        return out;
    out = {t.GetPixelData() + at, elementSize, t.GetTextureFormat(), t.GetDataWidth(), t.GetDataHeight()};
    return out;
}

// One mip of an element's readable data: its bytes and size (1 x 1 at least).
ReadableData GetReadableMip(const ReadableData& element, int mip)
{
    ReadableData out;
    // Lets callers chain this directly after GetReadableElementData without testing its result in
    // between.
    if (element.data == nullptr)
        return out;
    // The chain size for `mip` levels is the sum of all larger levels, which is where this one
    // begins. For 8 x 8 pixels of four bytes, mip 2 starts at 256 + 64 = 320 and holds 2 x 2
    // pixels, or 16 bytes.
    const uint64_t offset = GetMipChainSize(element.width, element.height, element.format, mip);
    // Each side is clamped by itself, so an 8 x 2 image is 2 x 1 at mip 2.
    const int width = std::max(1, element.width >> mip), height = std::max(1, element.height >> mip);
    const uint64_t size = GetImageSize(width, height, element.format);
    // A level the CPU data does not contain gives the null result, not a pointer past the element.
    if (offset + size > element.bytes)
        return out;
    out = {element.data + offset, size, element.format, width, height};
    return out;
}

int InstanceIDOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

int MipSize(int size, int mip)
{
    // A side stops halving at 1, so 8 is 1 at mip 3 and stays 1 at any later level.
    return std::max(1, size >> mip);
}
} // namespace

// Runs before every other check, since those dereference both textures. The source is looked at
// first, so two nulls log only the source error.
bool ValidateCopyTexturePair(const Texture* source, const Texture* destination)
{
    if (source == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (destination == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null destination texture");
        return false;
    }
    return true;
}

// Copies everything, all elements and mips, so both textures must agree in dimension, GPU size,
// image count and mip count.
bool CopyTextureChecked(Texture* source, Texture* destination)
{
    if (!ValidateCopyTexturePair(source, destination))
        return false;
    const int context = source->GetInstanceID();
    if (source->GetDimension() != destination->GetDimension())
    {
        ErrorFormatObject(context, "Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)",
                          static_cast<int>(source->GetDimension()), static_cast<int>(destination->GetDimension()));
        return false;
    }
    // The GPU sizes matter because the device copies those textures. The sizes of the stored data
    // are judged separately through their byte counts below.
    if (source->GetGPUWidth() != destination->GetGPUWidth() || source->GetGPUHeight() != destination->GetGPUHeight() ||
        source->GetImageCount() != destination->GetImageCount())
    {
        ErrorFormatObject(context,
                          "Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)",
                          source->GetGPUWidth(), source->GetGPUHeight(), source->GetImageCount(),
                          destination->GetGPUWidth(), destination->GetGPUHeight(), destination->GetImageCount());
        return false;
    }
    if (source->GetMipCount() != destination->GetMipCount())
    {
        ErrorFormatObject(context, "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                          source->GetMipCount(), destination->GetMipCount());
        return false;
    }
    // Texture IDs are compared and not object pointers, so two objects that stand for the same GPU
    // texture are caught as well.
    if (source->GetTextureID() == destination->GetTextureID())
    {
        ErrorStringObject(
            "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.", context);
        return false;
    }
    // A 2D texture offers one image (face 0 of a cubemap); arrays and volumes their whole block.
    const bool both2D = source->IsDerivedFrom<Texture2D>() && destination->IsDerivedFrom<Texture2D>();
    // Both sides must store their pixels the same way. An array paired with a volume gets no CPU
    // copy.
    const bool sameBlocks = (source->IsDerivedFrom<Texture2DArray>() && destination->IsDerivedFrom<Texture2DArray>()) ||
                            (IsVolume(*source) && IsVolume(*destination));
    if (both2D || sameBlocks)
    {
        // The argument 0 asks for the first image of a 2D texture, and -1 for the whole block of
        // an array or volume.
        const ReadableData from = GetReadableElementData(*source, both2D ? 0 : -1);
        const ReadableData to = GetReadableElementData(*destination, both2D ? 0 : -1);
        if (from.data != nullptr && to.data != nullptr)
        {
            // Equal GPU sizes do not promise equal bytes. At 64 x 64, four bytes a pixel make
            // 16384 and two make 8192, so that pair is refused before anything is copied.
            if (from.bytes != to.bytes)
            {
                ErrorFormatObject(
                    context,
                    "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are "
                    "incompatible? (srcsize=%i dstsize=%i)",
                    static_cast<int>(from.bytes), static_cast<int>(to.bytes));
                return false;
            }
            memcpy(to.data, from.data, static_cast<size_t>(from.bytes));
        }
    }
    // Issued last, so none of the failures above can leave the device copy done without the CPU
    // copy.
    GetGfxDevice().CopyTexture(source->GetTextureID(), destination->GetTextureID());
    return true;
}

// Checks the indices of both ends, each against its own texture, but compares no sizes; callers do
// that. The order is nulls, mips, elements, then identity. A texture with 10 mips accepts levels 0
// to 9.
bool ValidateCopyElementAndMip(const Texture* source, int sourceElement, int sourceMip, const Texture* destination,
                               int destinationElement, int destinationMip)
{
    if (!ValidateCopyTexturePair(source, destination))
        return false;
    if (sourceMip < 0 || sourceMip >= source->GetMipCount())
    {
        ErrorFormatObject(InstanceIDOf(source),
                          "Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)", sourceMip,
                          source->GetMipCount());
        return false;
    }
    if (destinationMip < 0 || destinationMip >= destination->GetMipCount())
    {
        ErrorFormatObject(InstanceIDOf(destination),
                          "Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)",
                          destinationMip, destination->GetMipCount());
        return false;
    }
    if (sourceElement < 0 || sourceElement >= source->GetImageCount())
    {
        ErrorFormatObject(InstanceIDOf(source),
                          "Graphics.CopyTexture called with invalid source element index (got %i, have %i "
                          "elements/layers)",
                          sourceElement, source->GetImageCount());
        return false;
    }
    if (destinationElement < 0 || destinationElement >= destination->GetImageCount())
    {
        ErrorFormatObject(InstanceIDOf(destination),
                          "Graphics.CopyTexture called with invalid destination element index (got %i, have %i "
                          "elements/layers)",
                          destinationElement, destination->GetImageCount());
        return false;
    }
    // Copying within one texture is allowed as long as the mip or the element differs: face 0 to
    // face 1 at the same mip passes, and face 0 to itself does not.
    if (sourceMip == destinationMip && sourceElement == destinationElement &&
        source->GetTextureID() == destination->GetTextureID())
    {
        ErrorFormatObject(InstanceIDOf(source),
                          "Graphics.CopyTexture called with identical source and destination element (srcElement %i, "
                          "srcMip %i, dstElement %i, dstMip %i).",
                          sourceElement, sourceMip, sourceElement, sourceMip);
        return false;
    }
    return true;
}

// Copies one element with all its mips. The GPU sizes and CPU bytes are not compared here but per
// level in CopyTextureMipChecked.
bool CopyTextureElementChecked(Texture* source, int sourceElement, Texture* destination, int destinationElement)
{
    // Level 0 stands for all of them here: it brings out null textures, bad elements and a copy
    // onto itself before the loop starts.
    if (!ValidateCopyElementAndMip(source, sourceElement, 0, destination, destinationElement, 0))
        return false;
    // Equal counts make each loop index a valid level on both sides.
    if (source->GetMipCount() != destination->GetMipCount())
    {
        ErrorFormatObject(source->GetInstanceID(),
                          "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                          source->GetMipCount(), destination->GetMipCount());
        return false;
    }
    // Each level is validated and issued by itself, so an element with three mips leads to three
    // device calls.
    for (int mip = 0; mip < source->GetMipCount(); ++mip)
        if (!CopyTextureMipChecked(source, sourceElement, mip, destination, destinationElement, mip))
            return false;
    return true;
}

// Copies one whole level. The two levels may have different numbers, as only their resulting sizes
// must agree.
bool CopyTextureMipChecked(Texture* source, int sourceElement, int sourceMip, Texture* destination,
                           int destinationElement, int destinationMip)
{
    if (!ValidateCopyElementAndMip(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    const int context = source->GetInstanceID();
    // Sizes are taken at the chosen level: mip 1 of a 256-wide texture and mip 0 of a 128-wide one
    // are both 128 and match.
    const int sourceWidth = MipSize(source->GetGPUWidth(), sourceMip);
    const int sourceHeight = MipSize(source->GetGPUHeight(), sourceMip);
    const int destinationWidth = MipSize(destination->GetGPUWidth(), destinationMip);
    const int destinationHeight = MipSize(destination->GetGPUHeight(), destinationMip);
    if (sourceWidth != destinationWidth || sourceHeight != destinationHeight)
    {
        ErrorFormatObject(context, "Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)",
                          sourceWidth, sourceHeight, destinationWidth, destinationHeight);
        return false;
    }
    // Narrowed in two steps, first to the element and then to the level in it. A null from either
    // step turns the CPU copy off.
    const ReadableData from = GetReadableMip(GetReadableElementData(*source, sourceElement), sourceMip);
    const ReadableData to = GetReadableMip(GetReadableElementData(*destination, destinationElement), destinationMip);
    if (from.data != nullptr && to.data != nullptr)
    {
        // The levels can agree in GPU size and still differ in bytes, through another format or
        // another stored data size.
        if (from.bytes != to.bytes)
        {
            ErrorFormatObject(context,
                              "Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are "
                              "incompatible? (srcsize=%i dstsize=%i)",
                              static_cast<int>(from.bytes), static_cast<int>(to.bytes));
            return false;
        }
        // Source and destination can be two parts of the same texture's pixel block, so the move
        // that tolerates overlap is used.
        memmove(to.data, from.data, static_cast<size_t>(from.bytes));
    }
    GetGfxDevice().CopyTextureElement(source->GetTextureID(), sourceElement, sourceMip, source->GetMipCount(),
                                      destination->GetTextureID(), destinationElement, destinationMip,
                                      destination->GetMipCount());
    return true;
}

// Copies a rectangle without scaling: the source width and height are also the size written at the
// destination. The rectangle must lie fully inside both GPU levels; it is clipped only for the CPU
// pixels.
bool CopyTextureRegionChecked(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight, Texture* destination, int destinationElement,
                              int destinationMip, int destinationX, int destinationY)
{
    if (!ValidateCopyElementAndMip(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    const int context = source->GetInstanceID();
    // Negative values go first, so the fit tests below need to look only at the far edges. A width
    // or height of 0 is accepted.
    if (sourceX < 0 || sourceY < 0 || sourceWidth < 0 || sourceHeight < 0 || destinationX < 0 || destinationY < 0)
    {
        ErrorFormatObject(context,
                          "Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, "
                          "srcWidth %i, srcHeight %i, dstX %i, dstY %i)",
                          sourceX, sourceY, sourceWidth, sourceHeight, destinationX, destinationY);
        return false;
    }
    const int64_t sourceMipWidth = MipSize(source->GetGPUWidth(), sourceMip);
    const int64_t sourceMipHeight = MipSize(source->GetGPUHeight(), sourceMip);
    // The sum is made in 64 bits. An x of 2147483647 plus a width of 1 would overflow an int, but
    // here it gives 2147483648 and is refused as not fitting.
    if (int64_t(sourceX) + sourceWidth > sourceMipWidth || int64_t(sourceY) + sourceHeight > sourceMipHeight)
    {
        ErrorFormatObject(context,
                          "Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, "
                          "srcWidth %i, srcHeight %i, srcMip %i)",
                          sourceX, sourceY, sourceWidth, sourceHeight, sourceMip);
        return false;
    }
    const int64_t destinationMipWidth = MipSize(destination->GetGPUWidth(), destinationMip);
    const int64_t destinationMipHeight = MipSize(destination->GetGPUHeight(), destinationMip);
    if (int64_t(destinationX) + sourceWidth > destinationMipWidth ||
        int64_t(destinationY) + sourceHeight > destinationMipHeight)
    {
        ErrorFormatObject(context,
                          "Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY "
                          "%i, srcWidth %i, srcHeight %i, dstMip %i)",
                          destinationX, destinationY, sourceWidth, sourceHeight, destinationMip);
        return false;
    }
    const ReadableData from = GetReadableMip(GetReadableElementData(*source, sourceElement), sourceMip);
    const ReadableData to = GetReadableMip(GetReadableElementData(*destination, destinationElement), destinationMip);
    if (from.data != nullptr && to.data != nullptr)
    {
        // Compressed pixels are stored in blocks, so an arbitrary rectangle cannot be cut out
        // pixel by pixel. The CPU copy is skipped with a warning, yet the device copy still runs
        // and the result is true.
        if (IsCompressedFormat(from.format))
            WarningFormatObject(context,
                                "Graphics.CopyTexture with a region will not copy readable texture data for compressed "
                                "formats (source texture format %i)",
                                from.format);
        else if (IsCompressedFormat(to.format))
            WarningFormatObject(destination->GetInstanceID(),
                                "Graphics.CopyTexture with a region will not copy readable texture data for compressed "
                                "formats (destination texture format %i)",
                                to.format);
        else
        {
            // The checks above use GPU sizes; a scaled texture's CPU data is smaller, so the blit is
            // clipped to both data mips.
            const int width = std::min({sourceWidth, from.width - sourceX, to.width - destinationX});
            // If the GPU level has 256 rows but the source data only 200, a full-height region
            // starting at row 0 is cut to 200.
            const int height = std::min({sourceHeight, from.height - sourceY, to.height - destinationY});
            // A region starting beyond the stored data comes out as zero or negative, such as 200
            // - 210 = -10, and there is nothing to blit.
            if (width > 0 && height > 0)
            {
                // Describes the existing bytes in place, with rows packed one after another at the
                // length the width and format give.
                const ImageReference sourceImage(from.width, from.height, GetRowBytes(from.width, from.format),
                                                 from.format, from.data);
                const ImageReference destinationImage(to.width, to.height, GetRowBytes(to.width, to.format), to.format,
                                                      to.data);
                // Both rectangles have the same clipped size, so no stretching is asked of the
                // blit.
                BlitImage(destinationImage.ClipImage(destinationX, destinationY, width, height),
                          sourceImage.ClipImage(sourceX, sourceY, width, height), kBlitCopy);
            }
        }
    }
    // The device receives the unclipped region, since that was checked against the GPU sizes it
    // works with.
    GetGfxDevice().CopyTextureRegion(source->GetTextureID(), sourceElement, sourceMip, sourceX, sourceY, sourceWidth,
                                     sourceHeight, destination->GetTextureID(), destinationElement, destinationMip,
                                     destinationX, destinationY);
    return true;
}
