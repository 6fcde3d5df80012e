/*
 * Builds shader records for serialization tests and moves them between objects and bytes. A sample
 * form is filled in memory, written through the binary writer, and read back by a plain or
 * byte-swapping reader using the same root type name; the type tree is generated from that name
 * too. The index writer bypasses the record's own transfer and emits the fields one by one, so a
 * test can store index arrays that contradict each other or the blob.
 */
#pragma once
// Helpers of the serialized shader tests: a sample parsed form, records written and read through
// every stream kind, and a raw record writer for damaged program indexes.
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/ShaderData/ShaderAssetRecord.h"
#include "Runtime/ShaderData/ShaderTags.h"

#include <cstdint>
#include <vector>

// Tag and keyword numbers come from shared registries and can depend on what was registered
// earlier, so look them up by name instead of comparing with fixed numbers.
inline SerializedShader MakeSampleParsedForm()
{
    SerializedShader s;
    s.m_Name = "Test/Sample";
    s.m_FallbackName = "Test/Fallback";
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Description = "Main Color";
    color.m_Attributes = {"HDR", "Gamma"};
    color.m_Type = kSerializedPropColor;
    color.m_DefValue[0] = 0.5f;
    color.m_DefValue[3] = 1.0f;
    SerializedProperty tex;
    tex.m_Name = "_MainTex";
    tex.m_Type = kSerializedPropTexture;
    tex.m_DefTexture.m_DefaultName = "white";
    tex.m_DefTexture.m_TexDim = 2;
    s.m_PropInfo.m_Props = {color, tex};
    s.m_Dependencies.push_back(SerializedShaderDependency{"BaseMapShader", "Test/Base"});

    SerializedSubShader sub;
    sub.m_LOD = 200;
    sub.m_Tags.tags[ShaderTagRegistry::GetID("RenderType")] = ShaderTagRegistry::GetID("Opaque");
    SerializedPass pass;
    pass.m_Name = "FORWARD";
    pass.m_State.m_Name = "FORWARD";
    pass.m_State.zTest.val = 4;
    pass.m_State.zWrite.val = 1;
    // Some state values carry a property name beside or instead of a number, so both forms pass
    // through serialization.
    pass.m_State.culling.name.Init("_Cull");
    pass.m_State.rtBlend[1].destBlend.val = 10;
    pass.m_State.fogColor.y.val = 0.25f;
    pass.m_State.fogColor.name.Init("_FogColorProperty");
    pass.m_State.gpuProgramID = 7;
    pass.m_State.m_Tags.tags[ShaderTagRegistry::GetID("LIGHTMODE")] = ShaderTagRegistry::GetID("ForwardBase");
    // Bits 1 and 2 (value 6) match the two program slots filled below; keep the mask and the slots
    // in step.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    SerializedSubProgram sp;
    sp.m_BlobIndex = 0;
    sp.m_GpuProgramType = 4;
    sp.m_ShaderHardwareTier = -1;
    sp.AddChannelBinding(0, 12);
    sp.AddChannelBinding(3, 15);
    sp.m_Channels.m_SourceMap = 9;
    sp.AddVectorParam("_Color", 0, 1, 0, 4);
    sp.AddMatrixParam("tarvo_MatrixVP", 1, 1, 0, 4);
    sp.AddTextureParam("_MainTex", 0, 0, 2);
    sp.AddUAVParam("_Output", 1, 2);
    sp.AddConstantBuffer("PerDraw", 64);
    sp.AddVectorParam("_CBVector", 0, 1, 0, 4);
    sp.AddConstantBufferBinding("PerDraw", 3);
    sp.AddBufferParam("_Data", 4);
    sp.m_KeywordSet.Enable(ShaderKeywordRegistry::GetIndex("SHADOWS_DEPTH"));
    sp.m_KeywordSet.Enable(ShaderKeywordRegistry::GetIndex("SAMPLE_TEST_KEYWORD"));
    pass.m_Programs[1].m_SubPrograms.push_back(sp);
    // Same parameters and blob index as the first sub-program but no keywords, so the two differ
    // in their keyword set alone.
    SerializedSubProgram fragment = sp;
    fragment.m_KeywordSet.Reset();
    pass.m_Programs[2].m_SubPrograms.push_back(fragment);
    pass.m_Tags.tags[ShaderTagRegistry::GetID("Queue")] = ShaderTagRegistry::GetID("Geometry");
    // The containers take copies, so the pass must be complete before it is pushed, and the
    // sub-shader likewise before the next line.
    sub.m_Passes.push_back(pass);
    s.m_SubShaders.push_back(sub);
    return s;
}

// T must offer a static GetTypeString, which names the root. The record is taken by non-const
// reference because one transfer path serves both reading and writing.
template <class T> std::vector<uint8_t> WriteShaderRecord(T& record)
{
    LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(0, out);
    writer.TransferRoot(record, T::GetTypeString());
    return std::vector<uint8_t>(out.begin(), out.end());
}

template <class T> TypeTree TreeOfShaderRecord(T& record)
{
    TypeTree tree;
    GenerateTypeTree(record, T::GetTypeString(), tree, 0);
    return tree;
}

// Reads bytes into `record`; answers whether the reader stayed inside the bytes and used them all.
template <class T> bool ReadShaderRecord(const std::vector<uint8_t>& bytes, T& record, bool swapped = false)
{
    // The range source works on this local copy, which is declared first and so outlives the
    // source and the reader.
    std::vector<uint8_t> data = bytes;
    MemoryRangeCacher source(data.data(), data.size(), "shader-test");
    if (swapped)
    {
        // The flag only selects the reader; the caller must supply bytes already in the opposite
        // order.
        SwappedBinaryStreamReader reader(kSwapEndianess);
        reader.GetCursor().Begin(source, 0, data.size());
        reader.TransferRoot(record, T::GetTypeString());
        return !reader.GetCursor().IsOutOfBounds() && reader.GetCursor().GetPosition() == data.size();
    }
    BinaryStreamReader reader(0);
    reader.GetCursor().Begin(source, 0, data.size());
    reader.TransferRoot(record, T::GetTypeString());
    // Both tests are needed. If a record ends at byte 96 of 100, nothing was out of bounds, yet
    // the answer is false because 4 bytes were left over.
    return !reader.GetCursor().IsOutOfBounds() && reader.GetCursor().GetPosition() == data.size();
}

// A Shader record with an index written as given (damaged ones included).
inline std::vector<uint8_t> WriteShaderWithIndex(const std::vector<uint32_t>& platforms,
                                                 const std::vector<uint32_t>& offsets,
                                                 const std::vector<uint32_t>& compressedLengths,
                                                 const std::vector<uint32_t>& decompressedLengths,
                                                 const std::vector<uint8_t>& blob)
{
    ShaderAssetRecord record;
    record.m_Name = "Damaged";
    record.m_ParsedForm.m_Name = "Test/Damaged";
    LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(0, out);
    // Mutable copies, since the writer is given non-const objects throughout.
    std::vector<uint32_t> p = platforms, o = offsets, c = compressedLengths, d = decompressedLengths;
    std::vector<uint8_t> b = blob;
    // The order of these calls is the byte layout, so it must follow the order in which the record
    // is read. The alignment flag goes with byte-sized data, whose length could leave the next
    // field unaligned.
    writer.Transfer(record.m_Name, "m_Name", kAlignBytesFlag);
    writer.Transfer(record.m_ParsedForm, "m_ParsedForm");
    writer.Transfer(p, "platforms");
    writer.Transfer(o, "offsets");
    // Written as passed: the four arrays may differ in length, and no offset or length is compared
    // with the blob.
    writer.Transfer(c, "compressedLengths");
    writer.Transfer(d, "decompressedLengths");
    writer.Transfer(b, "compressedBlob", kAlignBytesFlag);
    writer.Transfer(record.m_Dependencies, "m_Dependencies");
    bool baked = true;
    writer.Transfer(baked, "m_ShaderIsBaked", kAlignBytesFlag);
    return std::vector<uint8_t>(out.begin(), out.end());
}
