// The stored forms of Texture2DArray (version 1), Texture3D (version 2) and CubemapArray. Sizes,
// counts and the blob come from files: the blob is taken only when it is exactly the block the
// description asks for (or empty, for streamed pixels).
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/PixelBlockTextures.h"

#include <algorithm>

namespace
{
// The bound is exclusive, so a block accepted by CheckBlockSize stays below 2^31 bytes and fits
// the 32-bit m_DataSize and blob count.
constexpr uint64_t kMaxStoredBlock = 1ull << 31;
constexpr int kMaxStoredVolumeSize = 2048;

// The device's limit, or a fixed one where there is no device to ask yet.
int LimitOr(int deviceLimit, int fallback)
{
    return deviceLimit > 0 ? deviceLimit : fallback;
}

using StoredBlock = PixelBlockTexture::StoredBlock;

// The size check shared by the three: valid format, the mip count within the chain, the expected
// block below 2 GB and equal to the stored data size.
const char* CheckBlockSize(const StoredBlock& s, int chainLength, uint64_t expected)
{
    if (s.mipCount < 1 || s.mipCount > std::max(chainLength, 1))
        return "mip count out of range";
    // `expected` stays 64 bits wide here and in the next test, so a block of 4 GB plus 16 bytes
    // cannot pass for a stored size of 16.
    if (expected >= kMaxStoredBlock)
        return "larger than 2 GB";
    if (s.dataSize != expected)
        return "m_DataSize does not match the sizes";
    return nullptr;
}

// Returns null for a sound description, else the reason TransferPixelBlob puts in its error.
// Format, sides and slice count are tested first, so the size is computed from bounded numbers.
const char* CheckArray(const StoredBlock& s)
{
    if (!IsValidTextureFormat(s.format))
        return "invalid texture format";
    const int maxSize = LimitOr(GetGraphicsCaps().maxTextureSize, 16384);
    if (s.width < 1 || s.height < 1 || s.width > maxSize || s.height > maxSize)
        return "size out of range";
    if (s.depth < 1 || s.depth > LimitOr(GetGraphicsCaps().maxTextureArraySlices, 2048))
        return "depth out of range";
    return CheckBlockSize(s, GetMipChainLength(s.width, s.height, 1),
                          GetMipChainSize(s.width, s.height, s.format, std::max(s.mipCount, 1)) *
                              static_cast<uint64_t>(s.depth));
}

const char* CheckVolume(const StoredBlock& s)
{
    if (!IsValidTextureFormat(s.format) || IsCompressedFormat(s.format))
        return "invalid texture format";
    if (s.width < 1 || s.height < 1 || s.depth < 1 || s.width > kMaxStoredVolumeSize ||
        s.height > kMaxStoredVolumeSize || s.depth > kMaxStoredVolumeSize)
        return "size out of range";
    // The clamp bounds the size calculation and hides nothing: a stored count of 1000 is sized as
    // 32 levels, but CheckBlockSize still sees 1000 and refuses it.
    return CheckBlockSize(s, GetMipChainLength(s.width, s.height, s.depth),
                          GetTexture3DSize(std::clamp(s.mipCount, 1, 32), s.width, s.height, s.depth, s.format));
}

const char* CheckCubeArray(const StoredBlock& s)
{
    if (!IsValidTextureFormat(s.format))
        return "invalid texture format";
    if (s.width < 1 || s.width > LimitOr(GetGraphicsCaps().maxCubeMapSize, 16384))
        return "size out of range";
    // Widened to 64 bits so that a huge stored count cannot wrap in the multiplication. With a
    // limit of 2048 slices, 341 cubes (2046 faces) pass and 342 (2052) fail.
    if (s.depth < 1 ||
        static_cast<int64_t>(s.depth) * kCubeFaceCount > LimitOr(GetGraphicsCaps().maxTextureArraySlices, 2048))
        return "cubemap count out of range";
    return CheckBlockSize(s, GetMipChainLength(s.width, s.width, 1),
                          GetMipChainSize(s.width, s.width, s.format, std::max(s.mipCount, 1)) *
                              static_cast<uint64_t>(s.depth) * kCubeFaceCount);
}
} // namespace

// Format, mip count and data size go through the local description, so the members keep their old
// values until TransferPixelBlob takes it over; the settings go straight into the object. The
// order of the calls is the stored layout and must match existing files.
template <typename TransferFunction>
void PixelBlockTexture::TransferArrayFields(TransferFunction& transfer, StoredBlock& stored)
{
    transfer.Transfer(stored.format, "m_Format");
    transfer.Transfer(stored.mipCount, "m_MipCount", kTextureHiddenMetaFlag);
    transfer.Transfer(stored.dataSize, "m_DataSize", kTextureHiddenMetaFlag);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
}

template <typename TransferFunction>
void PixelBlockTexture::TransferPixelBlob(TransferFunction& transfer, const char* className, const StoredBlock& stored,
                                          StoredBlockCheck check, uint64_t elementCount, uint64_t extra)
{
    if constexpr (!TransferFunction::IsReading())
    {
        // A texture without a CPU block writes zero bytes, which the reading side accepts beside a
        // non-zero m_DataSize.
        uint32_t byteCount = m_Data != nullptr ? static_cast<uint32_t>(m_DataSize) : 0u;
        transfer.TransferTypeless(&byteCount, "image data", kNotEditableMetaFlag);
        transfer.TransferTypelessData(byteCount, m_Data);
    }
    else
    {
        // An empty texture stores zero sizes, which the class checks would refuse as out of range,
        // so it skips them. Its data size is 0 as well, so a blob with bytes in it still fails the
        // test below.
        const char* problem = stored.IsEmpty() ? nullptr : check(stored);
        m_Width = stored.width;
        m_Height = stored.height;
        m_Depth = stored.depth;
        m_Format = stored.format;
        m_MipCount = std::max(stored.mipCount, 1);
        uint32_t byteCount = 0;
        transfer.TransferTypeless(&byteCount, "image data", kNotEditableMetaFlag);
        FreePixels();
        DeleteGfxTexture();
        m_ElementSize = 0;
        // With m_DataSize 1024, a blob of 0 or 1024 bytes passes and one of 1000 does not. An
        // earlier problem is kept as the reported one.
        if (problem == nullptr && byteCount != 0 && byteCount != stored.dataSize)
            problem = "pixel byte count does not match m_DataSize";
        if (problem != nullptr)
        {
            ErrorStringObject(
                Format("%s '%s' has invalid image data (%s); its pixels are not loaded", className, GetName(), problem)
                    .c_str(),
                GetInstanceID());
            m_Width = m_Height = m_Depth = 0;
            m_MipCount = 1;
            // The byte count is still passed on with no destination, so that the stream data after
            // the blob is read from its right position.
            transfer.TransferTypelessData(byteCount, nullptr);
        }
        else
        {
            // Worked out even when the blob is empty, so streamed pixels have it too. Two cubes
            // with 1536 bytes are 12 faces of 128 bytes.
            m_ElementSize = elementCount != 0 ? stored.dataSize / elementCount : 0;
            // No fill, since the read overwrites the block. The tail bytes are not counted in
            // m_DataSize. If the allocation fails, the sizes stay and the blob is passed over.
            uint8_t* data = byteCount != 0 ? AllocatePixels(byteCount, extra, -1) : nullptr;
            if (data != nullptr)
            {
                m_Data = data;
                m_DataSize = byteCount;
            }
            transfer.TransferTypelessData(byteCount, data);
        }
        m_TexelSizeX = m_Width > 0 ? 1.0f / static_cast<float>(m_Width) : 1.0f;
        m_TexelSizeY = m_Height > 0 ? 1.0f / static_cast<float>(m_Height) : 1.0f;
    }
    TransferStreamData(transfer);
}

// Works on a copy of the members: writing stores the copy, reading overwrites it and hands it to
// TransferPixelBlob for checking. A pass that only remaps object references ends after the base
// class.
template <typename TransferFunction> void Texture2DArray::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    Texture::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        StoredBlock s = GetStoredBlock();
        transfer.Transfer(s.width, "m_Width", kTextureHiddenMetaFlag);
        transfer.Transfer(s.height, "m_Height", kTextureHiddenMetaFlag);
        transfer.Transfer(s.depth, "m_Depth", kTextureHiddenMetaFlag);
        TransferArrayFields(transfer, s);
        TransferPixelBlob(transfer, "Texture2DArray", s, &CheckArray, static_cast<uint64_t>(std::max(s.depth, 0)), 0);
    }
}

template <typename TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Texture::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        StoredBlock s = GetStoredBlock();
        transfer.Transfer(s.width, "m_Width", kTextureHiddenMetaFlag);
        transfer.Transfer(s.height, "m_Height", kTextureHiddenMetaFlag);
        transfer.Transfer(s.depth, "m_Depth", kTextureHiddenMetaFlag);
        transfer.Transfer(s.format, "m_Format");
        bool legacy = false, legacyMipMap = false;
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                legacy = true;
                transfer.Transfer(legacyMipMap, "m_MipMap");
            }
        }
        // Version 1 files hold a mip flag in place of the count, so the count is derived from the
        // sizes read above: the full chain or a single level.
        if (!legacy)
            transfer.Transfer(s.mipCount, "m_MipCount", kTextureHiddenMetaFlag);
        else
            s.mipCount = legacyMipMap ? GetMipChainLength(s.width, s.height, s.depth) : 1;
        transfer.Align();
        transfer.Transfer(s.dataSize, "m_DataSize", kTextureHiddenMetaFlag);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        // An element count of 0 makes the element size 0: the depth levels shrink with the mips
        // and have no chains of their own.
        TransferPixelBlob(transfer, "Texture3D", s, &CheckVolume, 0,
                          static_cast<uint64_t>(GetExtraAllocationBytes(s.format)));
    }
}

template <typename TransferFunction> void CubemapArray::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        StoredBlock s = GetStoredBlock();
        transfer.Transfer(s.width, "m_Width", kTextureHiddenMetaFlag);
        transfer.Transfer(s.depth, "m_CubemapCount", kTextureHiddenMetaFlag);
        TransferArrayFields(transfer, s);
        // The height is not stored. It must be filled in before the call below, which copies it
        // into the member.
        s.height = s.width;
        TransferPixelBlob(transfer, "TextureCubeArray", s, &CheckCubeArray,
                          static_cast<uint64_t>(std::max(s.depth, 0)) * kCubeFaceCount, 0);
    }
}

TARVO_IMPLEMENT_TRANSFERS(Texture2DArray)
TARVO_IMPLEMENT_TRANSFERS(Texture3D)
TARVO_IMPLEMENT_TRANSFERS(CubemapArray)
