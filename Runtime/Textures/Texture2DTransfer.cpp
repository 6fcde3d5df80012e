// The stored Texture2D (version 2) under every transfer kind. The description fields and the
// pixel blob come from files, so the blob is taken only when every field agrees with it.
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Textures/Texture2D.h"

#include <type_traits>

namespace
{
// Upper limit for either stored side. CheckStoredImage applies it before the mip and size helpers
// run, so they only see sides from 0 to 16384.
constexpr int kMaxStoredDimension = 16384;

// The largest mip chain any device could give the size (power-of-two GPU sizes).
int WorstCaseMipChainLength(int width, int height, int format)
{
    // The caps are filled here and not asked of the running device, so whether a file's mip count
    // is accepted does not depend on the machine that loads it.
    TextureSizeCaps caps;
    caps.npotSupport = 0;
    return GetMipChainLength(GetGPUTextureSize(width, true, format, caps),
                             GetGPUTextureSize(height, true, format, caps), 1);
}

// Working copy of the serialized description. A reader fills it and judges it before the matching
// members are assigned, so a rejected file cannot leave m_Width, m_MipCount and the others half
// updated. A writer fills it with what goes out and leaves byteCount at 0, because it counts the
// blob's bytes separately.
struct StoredImage
{
    int32_t width, height, imageSize, format, mipCount, imageCount;
    uint32_t byteCount;
};

// Why a stored image cannot be taken, or null when it can.
const char* CheckStoredImage(const StoredImage& s)
{
    // The format is tested first because the mip and size helpers below take it as an argument.
    if (!IsValidTextureFormat(s.format))
        return "invalid texture format";
    // Zero passes here; a side of 16384 is the largest taken.
    if (s.width < 0 || s.height < 0 || s.width > kMaxStoredDimension || s.height > kMaxStoredDimension)
        return "size out of range";
    // The std::max keeps a count of 1 acceptable whatever length is computed for the size.
    if (s.mipCount < 1 || s.mipCount > std::max(1, WorstCaseMipChainLength(s.width, s.height, s.format)))
        return "mip count out of range";
    // The sign is tested before the cast, which would turn a negative size into a huge unsigned
    // one. The match must be exact: a 4 x 4 image of four bytes a pixel with one mip has to state
    // 64.
    if (s.imageSize < 0 ||
        static_cast<uint64_t>(s.imageSize) != GetMipChainSize(s.width, s.height, s.format, s.mipCount))
        return "image size does not match the mip chain";
    // The product is formed in 64 bits, where two non-negative 32-bit values cannot overflow. An
    // image size of 1073741824 passes with one image, while two images make 2147483648 and are
    // refused. A negative count becomes 0 here and is refused by its own test on the next line.
    const uint64_t total = static_cast<uint64_t>(s.imageSize) * static_cast<uint64_t>(std::max(s.imageCount, 0));
    if (s.imageCount < 0 || total >= (1ull << 31))
        return "image count out of range";
    // A byte count of 0 is no error at this point, since the pixels may come from the stream
    // reference that is read later.
    if (s.byteCount != 0 && s.byteCount != total)
        return "pixel byte count does not match the images";
    return nullptr;
}

// Reverses the bytes of each pixel word in place. The size is in bytes, so 8 bytes of a 16-bit
// format make four swaps, and 16 bytes of the float format also make four.
void SwapStoredWords(int format, uint8_t* data, size_t size)
{
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        uint16_t* words = reinterpret_cast<uint16_t*>(data);
        for (size_t i = 0; i < size / 2; ++i)
            SwapEndianBytes(words[i]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        uint32_t* words = reinterpret_cast<uint32_t*>(data);
        for (size_t i = 0; i < size / 4; ++i)
            SwapEndianBytes(words[i]);
    }
}
} // namespace

template <typename TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    // This number pairs with the IsVersionSmallerOrEqual(1) test in TransferImageData. A change to
    // the stored layout needs both to be looked at together.
    transfer.SetVersion(2);
    Texture::Transfer(transfer);
    UnshareTextureData();
    // The reference remapping pass ends with the base class; the image fields and the blob are
    // left out for it at compile time.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        TransferImageData(transfer);
}

// Writes or reads the description, the blob and the stream reference in one fixed order, which is
// the stored layout itself, so moving a call would break existing files. A reader learns the
// blob's length, checks the description, and only then allocates and takes the bytes.
template <typename TransferFunction> void Texture2D::TransferImageData(TransferFunction& transfer)
{
    StoredImage s = {m_Width, m_Height, m_CompleteImageSize, m_TextureFormat, m_MipCount, m_ImageCount, 0};
    if constexpr (!TransferFunction::IsReading())
    {
        // A CPU image describes itself and wins over the members. Without one, a stream path means
        // the members still describe real pixels. With neither, a 0 x 0 texture with no images and
        // one mip is written, which the reader below recognises as empty.
        if (m_TexData != nullptr)
            s = {m_TexData->GetWidth(),
                 m_TexData->GetHeight(),
                 static_cast<int32_t>(m_TexData->GetImageSize()),
                 m_TexData->GetFormat(),
                 m_TexData->GetMipCount(),
                 m_TexData->GetImageCount(),
                 0};
        else if (!m_StreamData.path.empty())
            s = {m_Width, m_Height, m_CompleteImageSize, m_TextureFormat, m_MipCount, m_ImageCount, 0};
        else
            s = {0, 0, 0, 0, 1, 0, 0};
    }
    transfer.Transfer(s.width, "m_Width", kTextureHiddenMetaFlag);
    transfer.Transfer(s.height, "m_Height", kTextureHiddenMetaFlag);
    transfer.Transfer(s.imageSize, "m_CompleteImageSize", kTextureHiddenMetaFlag);
    transfer.Transfer(s.format, "m_TextureFormat", kNotEditableMetaFlag);
    bool legacyMipMap = false;
    bool legacy = false;
    // Version 1 stored a yes/no mip flag where version 2 stores the count. Only the
    // version-tolerant kinds compile this test; the others always transfer the count.
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            transfer.Transfer(legacyMipMap, "m_MipMap");
            legacy = true;
        }
    }
    if (!legacy)
        transfer.Transfer(s.mipCount, "m_MipCount", kTextureHiddenMetaFlag);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    // Writer and reader both pad here after m_IsReadable, which keeps them at the same offset for
    // the image count.
    transfer.Align();
    transfer.Transfer(s.imageCount, "m_ImageCount", kTextureHiddenMetaFlag);
    transfer.Transfer(m_Dimension, "m_TextureDimension", kNotEditableMetaFlag);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    if constexpr (!TransferFunction::IsReading())
    {
        // Counts only pixels held in CPU memory. A streamed texture without them writes a length
        // of 0, and its pixels are found through the reference that TransferStreamData puts after
        // the blob.
        uint32_t byteCount = 0;
        if (m_TexData != nullptr && m_TexData->GetDataSize() != 0)
            byteCount = static_cast<uint32_t>(m_TexData->GetImageSize() * m_TexData->GetImageCount());
        transfer.TransferTypeless(&byteCount, "image data", kNotEditableMetaFlag);
        transfer.TransferTypelessData(byteCount, m_TexData != nullptr ? m_TexData->GetData() : nullptr);
    }
    else
    {
        transfer.TransferTypeless(&s.byteCount, "image data", kNotEditableMetaFlag);
        if (legacy)
        {
            // An old file gives no count, so it is derived: one mip, or the full chain for this
            // device's texture size when the flag was set. An invalid format skips the derivation
            // and is reported by CheckStoredImage.
            s.mipCount = 1;
            if (legacyMipMap && IsValidTextureFormat(s.format))
                s.mipCount = GetMipChainLength(GetGPUTextureSizeForDevice(s.width, true, s.format),
                                               GetGPUTextureSizeForDevice(s.height, true, s.format), 1);
        }
        // The previous pixels and GPU texture go before either branch below replaces the
        // description they belong to.
        ReleaseCPUImage();
        DeleteGfxTexture();
        // Nothing but zeros here is a legitimate empty texture, so it skips the check and logs no
        // error.
        const bool empty = s.width == 0 && s.height == 0 && s.imageCount == 0 && s.byteCount == 0;
        const char* problem = empty ? nullptr : CheckStoredImage(s);
        if (problem != nullptr)
            ErrorStringObject(
                Format("Texture2D '%s' has invalid image data (%s); its pixels are not loaded", GetName(), problem)
                    .c_str(),
                GetInstanceID());
        if (empty || problem != nullptr)
        {
            m_Width = m_Height = m_CompleteImageSize = m_ImageCount = m_GPUWidth = m_GPUHeight = 0;
            // A format of -1 marks a rejected image, while an empty texture keeps the format it
            // was stored with.
            m_TextureFormat = problem != nullptr ? -1 : s.format;
            m_MipCount = 1;
            m_TexelSizeX = m_TexelSizeY = 1.0f;
            UpdatePowerOfTwoFlag();
            // The blob is passed over without a destination, because the stream reference behind
            // it must still be read from the right place.
            transfer.TransferTypelessData(s.byteCount, nullptr);
        }
        else
        {
            m_Width = s.width;
            m_Height = s.height;
            m_TextureFormat = s.format;
            m_CompleteImageSize = s.imageSize;
            m_ImageCount = s.imageCount;
            m_MipCount = s.mipCount;
            m_GPUWidth = GetGPUTextureSizeForDevice(m_Width, m_MipCount > 1, m_TextureFormat);
            m_GPUHeight = GetGPUTextureSizeForDevice(m_Height, m_MipCount > 1, m_TextureFormat);
            // Memory comes only for bytes present in the blob (bounded by the file) or for pixels
            // the stream reference brings; the stream reference follows the blob, so an empty
            // blob's memory waits until it is read.
            m_TexData = TARVO_NEW(SharedTextureData, kMemTexture)(
                GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture, m_Width, m_Height,
                m_TextureFormat, static_cast<uint64_t>(m_CompleteImageSize), m_ImageCount, m_MipCount,
                s.byteCount != 0 ? SharedTextureData::kAllocateData : 0u);
            // Texel size follows the GPU size, so a GPU width of 256 gives 0.00390625. A width of
            // 0 yields 1 instead of a division by zero.
            m_TexelSizeX = m_GPUWidth > 0 ? 1.0f / static_cast<float>(m_GPUWidth) : 1.0f;
            m_TexelSizeY = m_GPUHeight > 0 ? 1.0f / static_cast<float>(m_GPUHeight) : 1.0f;
            UpdatePowerOfTwoFlag();
            // The allocated size is asked for again, so a missing or smaller block means the bytes
            // are skipped and not written past its end.
            const bool readInto = s.byteCount != 0 && m_TexData->GetDataSize() >= s.byteCount;
            transfer.TransferTypelessData(s.byteCount, readInto ? m_TexData->GetData() : nullptr);
            // One reader type always swaps, while the version-tolerant one knows only at run time
            // from its flags. The blob is transferred as untyped bytes, so its words are swapped
            // here according to the format.
            const bool swapped = std::is_same_v<TransferFunction, SwappedBinaryStreamReader> ||
                                 (TransferFunction::IsVersionTolerant() && (transfer.GetFlags() & kSwapEndianess));
            if (readInto && swapped)
                SwapStoredWords(m_TextureFormat, m_TexData->GetData(), s.byteCount);
        }
    }
    TransferStreamData(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        const bool keepData = m_IsReadable || (transfer.GetFlags() & kKeepTexturePixelData) != 0;
        if (keepData && m_TexData != nullptr && m_TexData->GetDataSize() == 0)
        {
            const uint64_t total =
                static_cast<uint64_t>(m_CompleteImageSize) * static_cast<uint64_t>(std::max(m_ImageCount, 0));
            // The stream must cover every image: six faces of 1024 bytes need at least 6144. A
            // longer stream is accepted.
            if (!m_StreamData.path.empty() && m_StreamData.size >= total)
            {
                // This only makes room for the pixels; none are read here, and m_StreamData still
                // says where they are.
                SharedTextureData* pixels = TARVO_NEW(SharedTextureData, kMemTexture)(
                    GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture, m_Width, m_Height,
                    m_TextureFormat, static_cast<uint64_t>(m_CompleteImageSize), m_ImageCount, m_MipCount,
                    SharedTextureData::kAllocateData);
                ReleaseCPUImage();
                m_TexData = pixels;
            }
            else
            {
                // A readable texture with none of the pixels its fields describe in the blob or
                // the stream reference.
                ErrorStringObject(Format("Texture2D '%s' has invalid image data (%d image(s) of %d bytes but %s); "
                                         "its pixels are not loaded",
                                         GetName(), m_ImageCount, m_CompleteImageSize,
                                         m_StreamData.path.empty() ? "no pixel bytes" : "a shorter stream")
                                      .c_str(),
                                  GetInstanceID());
                ReleaseCPUImage();
                m_Width = m_Height = m_CompleteImageSize = m_ImageCount = m_GPUWidth = m_GPUHeight = 0;
                m_TextureFormat = -1;
                m_MipCount = 1;
                m_TexelSizeX = m_TexelSizeY = 1.0f;
                UpdatePowerOfTwoFlag();
            }
        }
    }
}

// The template bodies live in this source file, so each transfer kind that other files use has to
// be instantiated here, or linking fails.
TARVO_IMPLEMENT_TRANSFERS(Texture2D)
template void Texture2D::Transfer<BinaryStreamWriter>(BinaryStreamWriter&);
template void Texture2D::Transfer<BinaryStreamReader>(BinaryStreamReader&);
template void Texture2D::Transfer<PPtrRemapper>(PPtrRemapper&);
template void Texture2D::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void Texture2D::Transfer<SwappedBinaryStreamReader>(SwappedBinaryStreamReader&);
template void Texture2D::Transfer<VersionTolerantReader>(VersionTolerantReader&);
