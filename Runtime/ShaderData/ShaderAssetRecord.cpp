/*
 * Moves a shader asset between memory and a stream through one template and, on reading, unpacks a
 * single block of compiled programs. ShaderAssetRecord::Transfer handles the name and hands the
 * rest to TransferShaderAssetBody, which reads the index arrays and the blob into locals and
 * passes them to ExpandSelectedEntry. That picks an entry with SelectShaderBlobPlatform and has
 * DecompressShaderBlobEntry check and decode it. The choice rests on one process-wide renderer
 * number, so SetShaderBlobRenderer has to run before a shader is read; a later change does not
 * expand loaded shaders again.
 */
#include "Runtime/ShaderData/ShaderAssetRecord.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/ShaderData/ShaderRecordTransfer.h"

#include <atomic>

namespace
{
// Atomic so that one thread can set it while others load shaders. The relaxed order used on it
// covers this number alone and publishes no other data.
std::atomic<int> gShaderBlobRenderer{4};

// Indexed by renderer number. Two renderers may share a platform: 2 and 18 both give 4. The length
// must stay equal to the bound of 23 tested in GetShaderCompilerPlatformForRenderer.
const uint32_t kShaderCompilerPlatformForRenderer[23] = {
    20, 1, 4, 20, 20, 20, 20, 20, 5, 20, 20, 9, 10, 11, 12, 20, 14, 15, 4, 16, 17, 18, 19,
};

// The four arrays are parallel, one element per platform. The caller passes at least one platform,
// because the selection falls back to index 0 and that element must exist.
void ExpandSelectedEntry(dynamic_array<uint8_t>& programBlob, const char* name, const std::vector<uint32_t>& platforms,
                         const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& compressedLengths,
                         const std::vector<uint32_t>& decompressedLengths, const LabelVector<uint8_t>& blob)
{
    // One index is used on all the arrays below, so a shorter array would be read past its end.
    if (offsets.size() != platforms.size() || compressedLengths.size() != platforms.size() ||
        decompressedLengths.size() != platforms.size())
    {
        ErrorFormat("Shader '%s' has a damaged program index (%u platforms, %u offsets, %u lengths, %u sizes); its "
                    "programs are not loaded.",
                    name, static_cast<unsigned>(platforms.size()), static_cast<unsigned>(offsets.size()),
                    static_cast<unsigned>(compressedLengths.size()), static_cast<unsigned>(decompressedLengths.size()));
        programBlob.clear_dealloc();
        return;
    }
    const uint32_t index = SelectShaderBlobPlatform(platforms.data(), platforms.size(), GetShaderBlobRenderer());
    DecompressShaderBlobEntry(blob.data(), blob.size(), offsets[index], compressedLengths[index],
                              decompressedLengths[index], programBlob, name);
}
} // namespace

int GetShaderBlobRenderer()
{
    return gShaderBlobRenderer.load(std::memory_order_relaxed);
}

void SetShaderBlobRenderer(int renderer)
{
    gShaderBlobRenderer.store(renderer, std::memory_order_relaxed);
}

uint32_t GetShaderCompilerPlatformForRenderer(int renderer)
{
    return renderer >= 0 && renderer < 23 ? kShaderCompilerPlatformForRenderer[renderer] : 20;
}

// With platforms {4, 15}, renderer 17 needs 15 and gets index 1, while renderer 8 needs 5, finds
// none and gets 0 after the message. Zero is also the answer for an empty list, so callers must
// rule that case out themselves.
uint32_t SelectShaderBlobPlatform(const uint32_t* platforms, size_t count, int renderer)
{
    if (renderer == 4)
        return 0;
    const uint32_t platform = GetShaderCompilerPlatformForRenderer(renderer);
    for (size_t i = 0; i < count; ++i)
        if (platforms[i] == platform)
            return static_cast<uint32_t>(i);
    ErrorFormat("Desired shader compiler platform %u is not available in shader blob", platform);
    return 0;
}

bool DecompressShaderBlobEntry(const uint8_t* compressedBlob, size_t compressedSize, uint32_t offset,
                               uint32_t compressedLength, uint32_t decompressedLength,
                               dynamic_array<uint8_t>& programBlob, const char* shaderName)
{
    // Emptied before any check, so that each early return leaves no programs of an earlier load
    // behind.
    programBlob.clear_dealloc();
    if (compressedLength == 0 || decompressedLength == 0)
    {
        ErrorFormat("Shader '%s' has an empty program entry; its programs are not loaded.", shaderName);
        return false;
    }
    // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32
    // bits and pass the test.
    if (static_cast<uint64_t>(offset) + compressedLength > compressedSize)
    {
        ErrorFormat("Shader '%s' has a program entry (offset %u, %u bytes) outside its %u-byte blob; its programs are "
                    "not loaded.",
                    shaderName, offset, compressedLength, static_cast<unsigned>(compressedSize));
        return false;
    }
    // LZ4 expands a block at most 255-fold; anything larger is no LZ4 block.
    if (decompressedLength > kMaxShaderProgramBlobBytes ||
        static_cast<uint64_t>(decompressedLength) > 255ull * compressedLength + 64)
    {
        ErrorFormat("Shader '%s' claims %u bytes of programs from %u compressed bytes; its programs are not loaded.",
                    shaderName, decompressedLength, compressedLength);
        return false;
    }
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemDefault);
    if (decompressor == nullptr)
        return false;
    // The size claimed by the index is allocated only after the limits above have bounded it; 10
    // compressed bytes may claim at most 2614.
    programBlob.resize_uninitialized(decompressedLength);
    // Both sizes are passed by address, and destinationSize is compared with the expected length
    // after the call.
    uint64_t sourceSize = compressedLength;
    uint64_t destinationSize = decompressedLength;
    const bool ok =
        decompressor->Decompress(compressedBlob + offset, &sourceSize, programBlob.data(), &destinationSize);
    // Destroyed before the result is tested, so the success and failure paths both release it.
    DestroyDecompressor(decompressor, kMemDefault);
    // A block that decodes to fewer bytes than the index promised counts as failed too, since the
    // rest of the buffer would be uninitialized.
    if (!ok || destinationSize != decompressedLength)
    {
        ErrorFormat("Shader '%s' has a program entry that does not decompress; its programs are not loaded.",
                    shaderName);
        programBlob.clear_dealloc();
        return false;
    }
    return true;
}

const char* ShaderAssetRecord::GetDisplayName() const
{
    return !m_ParsedForm.m_Name.empty() ? m_ParsedForm.m_Name.c_str() : m_Name.c_str();
}

template <class TF> void ShaderAssetRecord::Transfer(TF& transfer)
{
    if constexpr (!TF::IsRemapPPtrTransfer())
        transfer.Transfer(m_Name, "m_Name", kAlignBytesFlag);
    // The name pointer is taken after m_Name has been transferred, so messages during a read show
    // the name just read.
    TransferShaderAssetBody(transfer, m_ParsedForm, programBlob, m_Dependencies, m_ShaderIsBaked, m_Name.c_str());
}

template <class TF>
void TransferShaderAssetBody(TF& transfer, SerializedShader& parsedForm, dynamic_array<uint8_t>& programBlob,
                             std::vector<ShaderReference>& dependencies, bool& shaderIsBaked, const char* recordName)
{
    // The remapping pass skips all plain data and visits only the dependencies further down.
    if constexpr (!TF::IsRemapPPtrTransfer())
    {
        transfer.Transfer(parsedForm, "m_ParsedForm");
        // The index and the compressed blob are temporaries of each transfer.
        std::vector<uint32_t> platforms, offsets, compressedLengths, decompressedLengths;
        LabelVector<uint8_t> compressedBlob{LabelAllocator<uint8_t>(kMemDefault)};
        transfer.Transfer(platforms, "platforms");
        transfer.Transfer(offsets, "offsets");
        transfer.Transfer(compressedLengths, "compressedLengths");
        transfer.Transfer(decompressedLengths, "decompressedLengths");
        transfer.Transfer(compressedBlob, "compressedBlob", kAlignBytesFlag);
        // A record without platforms, such as one stored by the writer, ends with an empty
        // programBlob and no message. The parsed form has been read by now, so its name can be
        // used in errors.
        if constexpr (TF::IsReading())
        {
            programBlob.clear_dealloc();
            if (!platforms.empty())
                ExpandSelectedEntry(programBlob, !parsedForm.m_Name.empty() ? parsedForm.m_Name.c_str() : recordName,
                                    platforms, offsets, compressedLengths, decompressedLengths, compressedBlob);
        }
    }
    TransferRecordArray(transfer, dependencies, "m_Dependencies", 12);
    if constexpr (!TF::IsRemapPPtrTransfer())
    {
        if constexpr (TF::IsWriting())
        {
            // The constant goes through a local, so writing leaves the caller's flag as it was.
            bool baked = true;
            transfer.Transfer(baked, "m_ShaderIsBaked", kAlignBytesFlag);
        }
        else
            transfer.Transfer(shaderIsBaked, "m_ShaderIsBaked", kAlignBytesFlag);
    }
}

// The template bodies are defined in this source file, so other translation units can link only
// against the transfer types instantiated here. A new transfer type needs a line in this list and
// one in the list for ShaderAssetRecord::Transfer.
#define TARVO_INSTANTIATE_SHADER_BODY(TF)                                                                              \
    template void TransferShaderAssetBody(TF&, SerializedShader&, dynamic_array<uint8_t>&,                             \
                                          std::vector<ShaderReference>&, bool&, const char*);
TARVO_INSTANTIATE_SHADER_BODY(BinaryStreamWriter)
TARVO_INSTANTIATE_SHADER_BODY(BinaryStreamReader)
TARVO_INSTANTIATE_SHADER_BODY(SwappedBinaryStreamReader)
TARVO_INSTANTIATE_SHADER_BODY(TypeTreeBuilder)
TARVO_INSTANTIATE_SHADER_BODY(VersionTolerantReader)
TARVO_INSTANTIATE_SHADER_BODY(PPtrRemapper)
#undef TARVO_INSTANTIATE_SHADER_BODY

template void ShaderAssetRecord::Transfer(BinaryStreamWriter&);
template void ShaderAssetRecord::Transfer(BinaryStreamReader&);
template void ShaderAssetRecord::Transfer(SwappedBinaryStreamReader&);
template void ShaderAssetRecord::Transfer(TypeTreeBuilder&);
template void ShaderAssetRecord::Transfer(VersionTolerantReader&);
template void ShaderAssetRecord::Transfer(PPtrRemapper&);
