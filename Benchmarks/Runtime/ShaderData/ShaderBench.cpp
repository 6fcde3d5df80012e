// Property sheet look-ups beside a hand-written scan of (ID, vector) pairs, and reading a stored
// shader of about 2 MB with 500 sub-programs beside the least any reader must do: one LZ4 decode
// of its program blob plus one copy of the file.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ProgramBlob.h"
#include "Runtime/ShaderData/ShaderAssetRecord.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <lz4.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Compares two operations with a minimal counterpart each. Vector look-ups in a property sheet run
// beside a linear scan of pairs, both cycling through the IDs from SheetIDs. A full transfer of a
// shader runs beside a bare copy of its file and one LZ4 decode. BenchShader generates that shader
// in memory once and also finds where the compressed blob lies, which only the bare version needs.
constexpr int kSheetProperties = 16;

// Turns the names into IDs ahead of the timed loops, so the look-ups are measured without any
// string work.
std::vector<int32_t> SheetIDs()
{
    std::vector<int32_t> ids;
    for (int i = 0; i < kSheetProperties; ++i)
        ids.push_back(PropertyIDFromName(("_BenchVector" + std::to_string(i)).c_str()));
    return ids;
}

void BM_SheetLookupVector(benchmark::State& state)
{
    const std::vector<int32_t> ids = SheetIDs();
    ShaderPropertySheet* sheet = CreateShaderPropertySheet(kMemShader);
    for (int i = 0; i < kSheetProperties; ++i)
        sheet->SetVector(ids[i], Vector4f(float(i), 1, 2, 3), 0);
    size_t k = 0;
    for (auto _ : state)
    {
        // The mask works as a modulo only because 16 is a power of two: k = 17 picks index 1.
        const int32_t id = ids[k++ & (kSheetProperties - 1)];
        Vector4f v;
        sheet->LookupVector(id, v);
        benchmark::DoNotOptimize(v);
    }
    sheet->Release();
}
BENCHMARK(BM_SheetLookupVector);

void BM_SheetLookupVector_HandScan(benchmark::State& state)
{
    const std::vector<int32_t> ids = SheetIDs();
    std::vector<std::pair<int, Vector4f>> pairs;
    for (int i = 0; i < kSheetProperties; ++i)
        pairs.emplace_back(ids[i], Vector4f(float(i), 1, 2, 3));
    size_t k = 0;
    for (auto _ : state)
    {
        const int32_t id = ids[k++ & (kSheetProperties - 1)];
        Vector4f v;
        // As the IDs are asked for in turn, a hit takes 8.5 comparisons on average over the 16
        // pairs.
        for (const auto& p : pairs)
            if (p.first == id)
            {
                v = p.second;
                break;
            }
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_SheetLookupVector_HandScan);

// A shader of about 2 MB: 500 sub-programs in one pass, each with its own program entry of
// loosely compressible text.
struct BenchShader
{
    std::vector<uint8_t> file;
    size_t blobOffset = 0;
    // Stays 0 when the search in the constructor finds no match, and the LZ4 benchmark tests for
    // that.
    uint32_t compressedLength = 0;
    uint32_t decompressedLength = 0;

    BenchShader()
    {
        ShaderAssetRecord record;
        record.m_ParsedForm.m_Name = "Bench/Large";
        SerializedSubShader sub;
        SerializedPass pass;
        // The value 2 is bit 1, in line with index 1 of m_Programs, which the loop fills.
        pass.m_ProgramMask = 2;
        std::vector<std::vector<uint8_t>> entries;
        uint32_t seed = 1;
        for (int i = 0; i < 500; ++i)
        {
            SerializedSubProgram sp;
            // Sub-program i refers to entry i, so exactly one entry has to be appended per turn of
            // this loop.
            sp.m_BlobIndex = static_cast<uint32_t>(i);
            sp.AddVectorParam("_Color", 0, 1, 0, 4);
            sp.AddMatrixParam("tarvo_MatrixVP", 1, 1, 0, 4);
            sp.AddTextureParam("_MainTex", 0, 0, 2);
            sp.m_KeywordSet.Enable(i % 32);
            pass.m_Programs[1].m_SubPrograms.push_back(sp);
            std::string code;
            // At least 6100 characters for each of 500 programs give over 3 MB of text before
            // compression.
            while (code.size() < 6100)
            {
                // Unsigned arithmetic wraps by definition, and the start value is fixed, so every
                // run produces the same text. The first step gives 1103527590, which adds
                // "v4310654 *= ".
                seed = seed * 1103515245u + 12345u;
                code += "v" + std::to_string(seed >> 8) + (seed & 64 ? " += " : " *= ");
            }
            entries.push_back(MakeGlslProgramEntry(4, code.c_str(), {"FOG_LINEAR"}, {{0, 12}}));
        }
        sub.m_Passes.push_back(pass);
        record.m_ParsedForm.m_SubShaders.push_back(sub);
        WriteShaderAssetForTools(record, {{9, entries}}, file);

        // Where the blob lies: behind the four one-entry index arrays and the blob's count.
        std::vector<uint8_t> blob;
        // Packs the same entries a second time only to learn their uncompressed size, which the
        // search below uses to recognise the blob.
        WriteProgramBlob(entries, blob);
        decompressedLength = static_cast<uint32_t>(blob.size());
        // Slides a window of nine 32-bit words over the file in steps of four bytes. The bound
        // keeps all 36 bytes of the window inside the file.
        for (size_t at = 0; at + 4 * 9 < file.size(); at += 4)
        {
            uint32_t w[9];
            memcpy(w, &file[at], sizeof w);
            // platforms {9}, offsets {0}, compressed {n}, decompressed {d}, blob count n
            if (w[0] == 1 && w[1] == 9 && w[2] == 1 && w[3] == 0 && w[4] == 1 && w[6] == 1 &&
                w[7] == decompressedLength && w[8] == w[5])
            {
                compressedLength = w[5];
                blobOffset = at + 36;
                break;
            }
        }
    }
};

const BenchShader& GetBenchShader()
{
    static const BenchShader shader;
    return shader;
}

void BM_ShaderRead2MB(benchmark::State& state)
{
    const BenchShader& shader = GetBenchShader();
    SetShaderBlobRenderer(11);
    for (auto _ : state)
    {
        // Source, reader and record are new on each iteration, so nothing read earlier is reused.
        MemoryRangeCacher source(shader.file.data(), shader.file.size(), "bench");
        BinaryStreamReader reader(0);
        reader.GetCursor().Begin(source, 0, shader.file.size());
        ShaderAssetRecord record;
        reader.TransferRoot(record, "Shader");
        benchmark::DoNotOptimize(record.programBlob.data());
        // The blob in the record must have its uncompressed size, which shows that the decode was
        // part of the measured work.
        if (record.programBlob.size() != shader.decompressedLength)
            state.SkipWithError("the shader did not read");
    }
    // The renderer setting outlives this function, so the value 11 is replaced once the loop is
    // done.
    SetShaderBlobRenderer(4);
    state.counters["file_bytes"] = static_cast<double>(shader.file.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(shader.file.size()));
}
BENCHMARK(BM_ShaderRead2MB)->Unit(benchmark::kMicrosecond);

void BM_ShaderRead2MB_Lz4AndMemcpy(benchmark::State& state)
{
    const BenchShader& shader = GetBenchShader();
    if (shader.compressedLength == 0)
    {
        state.SkipWithError("blob not found");
        return;
    }
    for (auto _ : state)
    {
        // Both buffers are allocated inside the loop, so their allocation counts towards the time
        // of this baseline.
        std::vector<uint8_t, bench::SystemAllocator<uint8_t>> copy(shader.file.size());
        memcpy(copy.data(), shader.file.data(), shader.file.size());
        std::vector<uint8_t, bench::SystemAllocator<uint8_t>> out(shader.decompressedLength);
        // Decodes from the fresh copy, so the copy is really used and cannot be optimized away.
        const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(copy.data() + shader.blobOffset),
                                          reinterpret_cast<char*>(out.data()),
                                          static_cast<int>(shader.compressedLength), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["file_bytes"] = static_cast<double>(shader.file.size());
    // Counts the bytes of the file, not of the decoded blob, as the full read does, so the two
    // rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(shader.file.size()));
}
BENCHMARK(BM_ShaderRead2MB_Lz4AndMemcpy)->Unit(benchmark::kMicrosecond);
} // namespace
