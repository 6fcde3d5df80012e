/*
 * Builds shader assets as stored bytes, starting from GLSL text. One function encodes a single
 * program's source as a blob entry. The other packs the entries of each platform into a blob,
 * compresses the blobs one after another into a single buffer and writes them after the record's
 * name and parsed form. The four per-platform tables run in parallel: index i in each describes
 * the same platform's blob.
 */
#include "Runtime/Shaders/ShaderWriterForTools.h"

#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Shaders/ShaderAssetRecord.h"

#include <cstring>

std::vector<uint8_t> MakeGlslProgramEntry(int32_t programType, const char* glslText,
                                          const std::vector<const char*>& keywords,
                                          const std::vector<std::pair<int32_t, int32_t>>& channels)
{
    ProgramBlobEntryDesc desc;
    desc.programType = programType;
    desc.keywords = keywords;
    desc.code = glslText;
    desc.codeLength = static_cast<uint32_t>(strlen(glslText));
    desc.channels = channels;
    // Sets one bit per source channel: first values 0 and 3 set bits 0 and 3, which is 9. Values
    // outside 0 to 31 get no bit, since the shift would be undefined for them, but their pairs
    // still go out in desc.channels.
    for (const auto& c : channels)
        if (c.first >= 0 && c.first < 32)
            desc.sourceMap |= 1 << c.first;
    // The first constant-buffer record holds the loose parameters: none, reflection finds them.
    desc.constantBuffers.push_back(ProgramBlobConstantBuffer{"", 0, {}});
    std::vector<uint8_t> out;
    WriteProgramBlobEntry(desc, out);
    return out;
}

bool WriteShaderAssetForTools(ShaderAssetRecord& record, const std::vector<ShaderToolPlatform>& platforms,
                              std::vector<uint8_t>& out)
{
    std::vector<uint32_t> platformNumbers, offsets, compressedLengths, decompressedLengths;
    std::vector<uint8_t> compressed;
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemDefault);
    if (compressor == nullptr)
        return false;
    bool ok = true;
    for (const ShaderToolPlatform& p : platforms)
    {
        std::vector<uint8_t> blob;
        WriteProgramBlob(p.entries, blob);
        const uint32_t bound = compressor->GetMaxCompressedSize(static_cast<uint32_t>(blob.size()));
        // The buffer grows by the worst-case size, then shrinks to what was written, so the next
        // blob starts right behind this one. Two blobs that compress to 100 and 60 bytes get
        // offsets 0 and 100 in a buffer of 160 bytes.
        const size_t at = compressed.size();
        compressed.resize(at + bound);
        uint64_t written = bound;
        if (bound == 0 || !compressor->Compress(blob.data(), blob.size(), compressed.data() + at, &written, 0))
        {
            // Leaves the loop instead of returning, so that the compressor is still destroyed
            // below.
            ok = false;
            break;
        }
        compressed.resize(at + written);
        platformNumbers.push_back(p.platform);
        offsets.push_back(static_cast<uint32_t>(at));
        compressedLengths.push_back(static_cast<uint32_t>(written));
        decompressedLengths.push_back(static_cast<uint32_t>(blob.size()));
    }
    DestroyCompressor(compressor, kMemDefault);
    if (!ok)
        return false;

    LabelVector<uint8_t> bytes{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(0, bytes);
    writer.Transfer(record.m_Name, "m_Name", kAlignBytesFlag);
    writer.Transfer(record.m_ParsedForm, "m_ParsedForm");
    writer.Transfer(platformNumbers, "platforms");
    writer.Transfer(offsets, "offsets");
    writer.Transfer(compressedLengths, "compressedLengths");
    writer.Transfer(decompressedLengths, "decompressedLengths");
    writer.Transfer(compressed, "compressedBlob", kAlignBytesFlag);
    writer.Transfer(record.m_Dependencies, "m_Dependencies");
    bool baked = true;
    writer.Transfer(baked, "m_ShaderIsBaked", kAlignBytesFlag);
    // The asset is appended behind whatever out already holds, and only here, so a failed call
    // leaves out as it was.
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}
