/*
 * Picks a decoder from the first byte of the data, decodes into level 0 of the texture, and
 * substitutes the question mark if any step fails. DecodeInto opens the stream, checks the claimed
 * size against the file's length before allocating anything, and reuses the existing storage when
 * size and format already match. Both outcomes then share the same final step, which updates the
 * image data from the CPU pixels.
 */
#include "Runtime/Textures/ImageFileLoading.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/ImageFiles.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace
{
// Sizes the texture for the decoded image (kept as it is when it already matches) and decodes into
// its level 0.
bool DecodeInto(Texture2D& texture, ImageDecoder& decoder, int format, MemoryImageSource& source)
{
    // Read before Open, which consumes bytes from the source.
    const size_t fileSize = source.remaining;
    decoder.Open(&MemoryImageSource::Read, &source);
    if (decoder.IsFailed())
        return false;
    const uint64_t pixelBytes =
        uint64_t(decoder.GetWidth()) * uint64_t(decoder.GetHeight()) * uint64_t(GetBytesPerPixel(format));
    // A 1,000-byte file may claim up to 2,048,000 + 1,048,576 = 3,096,576 bytes of pixels, so 1024
    // x 1024 in RGB24, at 3,145,728 bytes, is refused.
    if (pixelBytes > uint64_t(kMaxImageBytesPerFileByte) * fileSize + (uint64_t(1) << 20))
    {
        ErrorString(Format("The image claims %d x %d pixels, more than its %zu bytes can hold; it is not loaded.",
                           decoder.GetWidth(), decoder.GetHeight(), fileSize)
                        .c_str());
        return false;
    }
    const SharedTextureData* current = texture.GetCPUImage();
    const bool matches = current != nullptr && texture.GetDataWidth() == decoder.GetWidth() &&
                         texture.GetDataHeight() == decoder.GetHeight() && current->GetFormat() == format;
    if (!matches)
    {
        // A texture that had mips, or was created to have them, keeps them at its new size. The
        // fill is skipped because the decoder is about to write level 0.
        const bool mips = (texture.GetCreationFlags() & Texture2D::kMipMaps) != 0 || texture.HasMipMap();
        const uint32_t flags = (mips ? uint32_t(Texture2D::kMipMaps) : 0u) | Texture2D::kNoFill;
        if (!texture.InitTexture(decoder.GetWidth(), decoder.GetHeight(), format, flags, 1, -1, 0))
            return false;
    }
    ImageReference level;
    if (!texture.GetImageReference(level, 0, 0))
        return false;
    decoder.Decode(level.GetImageData(), level.GetRowBytes(), true, format);
    return !decoder.IsFailed();
}
} // namespace

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool markNonReadable)
{
    texture.UnshareTextureData();
    bool loaded = false;
    if (data != nullptr && size > 0)
    {
        MemoryImageSource source = {data, size};
        // 0xFF starts a JPEG and 0x89 a PNG. One byte only selects the decoder, which still has to
        // accept the rest.
        if (data[0] == 0xFF)
        {
            JpegDecoder decoder;
            loaded = DecodeInto(texture, decoder, kTexFormatRGB24, source);
        }
        else if (data[0] == 0x89)
        {
            PngDecoder decoder;
            loaded = DecodeInto(texture, decoder, kTexFormatARGB32, source);
        }
    }
    if (!loaded)
    {
        // A failed decode may already have resized the texture or written part of it, so it is
        // initialised again as 8 x 8 RGB24 to match the 192 bytes copied below.
        if (!texture.InitTexture(kQuestionMarkSize, kQuestionMarkSize, kTexFormatRGB24, 0, 1, -1, 0))
            return false;
        texture.UnshareTextureData();
        memcpy(texture.GetCPUImage()->GetData(), GetQuestionMarkImage(), kQuestionMarkSize * kQuestionMarkSize * 3);
    }
    // Marked before the update, so that UpdateImageData already sees the texture as non-readable.
    if (markNonReadable)
        texture.MarkNoLongerReadable();
    texture.UpdateImageData();
    return true;
}
