#pragma once
// One fuzz input through the shader record readers: the first byte picks the path (stream reader,
// swapped reader, version-tolerant reader by the record's own type tree, or the raw bytes as a
// decompressed program blob), then every sub-program with a blob entry is loaded. Used by the
// libFuzzer target (tools/fuzz/ShaderRecordFuzzer.cpp) and by the bounded run of the test suite.
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/ShaderData/ProgramBlob.h"
#include "Runtime/ShaderData/ShaderAssetRecord.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline void LoadEveryShaderSubProgram(ShaderAssetRecord& record)
{
    for (SerializedSubShader& sub : record.m_ParsedForm.m_SubShaders)
        for (SerializedPass& pass : sub.m_Passes)
            for (SerializedProgram& program : pass.m_Programs)
                for (SerializedSubProgram& sp : program.m_SubPrograms)
                    if (sp.m_BlobIndex != 0xFFFFFFFFu)
                        LoadSubProgramFromBlob(record.programBlob.data(), record.programBlob.size(), sp, "fuzz");
}

inline void FuzzShaderRecordInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const uint8_t mode = data[0];
    // A copy of exactly the input, so that any over-read leaves the heap block.
    std::vector<uint8_t> body(data + 1, data + size);
    const uint8_t* bytes = body.empty() ? nullptr : body.data();
    MemoryRangeCacher source(bytes, body.size(), "fuzz");
    ShaderAssetRecord record;
    switch (mode % 4)
    {
    case 0:
    {
        BinaryStreamReader reader(0);
        reader.GetCursor().Begin(source, 0, body.size());
        reader.TransferRoot(record, "Shader");
        break;
    }
    case 1:
    {
        SwappedBinaryStreamReader reader(kSwapEndianess);
        reader.GetCursor().Begin(source, 0, body.size());
        reader.TransferRoot(record, "Shader");
        break;
    }
    case 2:
    {
        ShaderAssetRecord layout;
        TypeTree tree;
        GenerateTypeTree(layout, "Shader", tree, 0);
        VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), source, 0, body.size());
        reader.TransferRoot(record, "Shader");
        break;
    }
    default:
    {
        const uint32_t count = GetProgramBlobEntryCount(bytes, body.size());
        for (uint32_t i = 0; i < count && i < 64; ++i)
        {
            SerializedSubProgram sp;
            sp.m_BlobIndex = i;
            LoadSubProgramFromBlob(bytes, body.size(), sp, "fuzz");
        }
        SerializedSubProgram whole;
        ReadProgramBlobEntry(bytes, bytes ? bytes + body.size() : nullptr, whole);
        return;
    }
    }
    LoadEveryShaderSubProgram(record);
}

// Valid inputs to start from: a tool-written shader for the stream readers, and its program blob.
inline std::vector<std::vector<uint8_t>> MakeShaderFuzzSeeds()
{
    ShaderAssetRecord record;
    record.m_ParsedForm.m_Name = "Fuzz/Seed";
    SerializedProperty p;
    p.m_Name = "_Color";
    record.m_ParsedForm.m_PropInfo.m_Props.push_back(p);
    SerializedSubShader sub;
    SerializedPass pass;
    pass.m_ProgramMask = 6;
    SerializedSubProgram sp;
    sp.m_BlobIndex = 0;
    sp.AddVectorParam("_Color", 0, 1, 0, 4);
    sp.m_KeywordSet.Enable(5);
    pass.m_Programs[1].m_SubPrograms.push_back(sp);
    pass.m_Programs[2].m_SubPrograms.push_back(sp);
    pass.m_State.m_Tags.tags[1] = 4;
    sub.m_Passes.push_back(pass);
    record.m_ParsedForm.m_SubShaders.push_back(sub);
    ProgramBlobEntryDesc d;
    d.programType = 4;
    d.keywords = {"FOG_LINEAR"};
    d.code = "void main(){}";
    d.codeLength = 13;
    d.channels = {{0, 12}};
    d.constantBuffers = {{"", 0, {{"_A", 0, 1, 4, 0, 1, 0}}}, {"CB", 16, {{"_B", 0, 4, 4, 1, 1, 0}}}};
    d.bindings = {{"_T", 0, 0, 2}, {"CB", 1, 1, 0}, {"_U", 3, 0, 0}};
    std::vector<uint8_t> entry;
    WriteProgramBlobEntry(d, entry);
    std::vector<std::vector<uint8_t>> seeds;
    std::vector<uint8_t> shader;
    WriteShaderAssetForTools(record, {{9, {entry, entry}}, {5, {entry}}}, shader);
    for (uint8_t m : {uint8_t(0), uint8_t(2)})
    {
        std::vector<uint8_t> s{m};
        s.insert(s.end(), shader.begin(), shader.end());
        seeds.push_back(s);
    }
    std::vector<uint8_t> blob;
    WriteProgramBlob({entry, entry}, blob);
    std::vector<uint8_t> s{3};
    s.insert(s.end(), blob.begin(), blob.end());
    seeds.push_back(s);
    return seeds;
}
