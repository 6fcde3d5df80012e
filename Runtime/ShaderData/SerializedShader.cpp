/*
 * Builds sub-programs in memory and converts their names to and from the numbered form kept in
 * files. The Add methods depend on call order: once a constant buffer is added, later vector and
 * matrix parameters join the newest one. A pass shares one name table among its stages;
 * BuildNameIndices numbers parameter and keyword names before writing, and ResolveNameIndices
 * turns the numbers back once table, mask and programs have been read. The built-in
 * constant-buffer names and sizes at the end are independent of this.
 */
#include "Runtime/ShaderData/SerializedShader.h"

#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/ShaderData/ShaderErrors.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

// Looks the tag up without inserting it. A tag whose value ID is 0 reads the same as an absent
// one.
int32_t SerializedTagMap::Get(int32_t tag) const
{
    auto it = tags.find(tag);
    return it == tags.end() ? 0 : it->second;
}

SerializedSubProgram::SerializedSubProgram()
{
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

namespace
{
// The pairs a shader compiler may emit: none, inputs 12..27, the colour/normal swap and texture
// coordinates into the fixed texture-coordinate slots.
bool IsValidChannelPair(int32_t source, int32_t target)
{
    // The source is not bounded for every target: (-1, 12) passes here, so AddChannelBinding tests
    // 0..7 itself. (4, 11) passes and (1, 1) does not.
    return (source == 0 && target == 0) || target == -1 || (target >= 12 && target <= 27) ||
           (source == 1 && target == 2) || (source == 2 && target == 1) ||
           (source >= 3 && source <= 7 && target >= 3 && target <= 11);
}
} // namespace

bool SerializedSubProgram::AddChannelBinding(int32_t source, int32_t target, bool validate, ShaderErrors* errors)
{
    // Sources index the eight vertex channels (and the channel mask): nothing else may pass.
    if (source < 0 || source > 7 || (validate && !IsValidChannelPair(source, target)))
    {
        if (errors != nullptr)
        {
            // The longest text needs 53 bytes: 30 fixed characters, two numbers of up to 11 each
            // and the terminator.
            char message[64];
            snprintf(message, sizeof message, "Invalid channel binding (%d to %d)", static_cast<int>(source),
                     static_cast<int>(target));
            errors->AddError(message, 0, false);
        }
        return false;
    }
    if (target == -1)
        return true;
    // The range test above keeps the shift within 0..7. Bits are only added: binding 3 to 3 and
    // then 4 to 3 leaves a mask of 8 | 16 = 24 and one channel, with source 4.
    m_Channels.m_SourceMap |= 1 << source;
    for (ShaderBindChannel& c : m_Channels.m_Channels)
        if (c.target == target)
        {
            c.source = source;
            return true;
        }
    ShaderBindChannel c;
    c.source = source;
    c.target = target;
    m_Channels.m_Channels.push_back(c);
    return true;
}

// The destination depends on earlier calls, so parameters outside any buffer must be added before
// the first AddConstantBuffer. m_NameIndex stays -1 until BuildNameIndices runs.
void SerializedSubProgram::AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dim)
{
    VectorParameter p;
    p.m_Name = name;
    p.m_Index = index;
    p.m_ArraySize = arraySize;
    p.m_Type = type;
    p.m_Dim = static_cast<int8_t>(dim);
    (m_ConstantBuffers.empty() ? m_VectorParams : m_ConstantBuffers.back().m_VectorParams).push_back(p);
}

void SerializedSubProgram::AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t rowCount)
{
    MatrixParameter p;
    p.m_Name = name;
    p.m_Index = index;
    p.m_ArraySize = arraySize;
    p.m_Type = type;
    p.m_RowCount = static_cast<int8_t>(rowCount);
    (m_ConstantBuffers.empty() ? m_MatrixParams : m_ConstantBuffers.back().m_MatrixParams).push_back(p);
}

// Goes to the sub-program's own list even after a constant buffer was added, as do the bindings,
// buffers and UAVs below.
void SerializedSubProgram::AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, int32_t dim)
{
    TextureParameter p;
    p.m_Name = name;
    p.m_Index = index;
    p.m_SamplerIndex = samplerIndex;
    p.m_Dim = dim;
    m_TextureParams.push_back(p);
}

// Redirects AddVectorParam and AddMatrixParam to this buffer until the next call; no Add method
// leads back to the sub-program's own lists.
void SerializedSubProgram::AddConstantBuffer(const char* name, int32_t size)
{
    ConstantBuffer cb;
    cb.m_Name = name;
    cb.m_Size = size;
    m_ConstantBuffers.push_back(std::move(cb));
}

void SerializedSubProgram::AddConstantBufferBinding(const char* name, int32_t index)
{
    BufferBinding b;
    b.m_Name = name;
    b.m_Index = index;
    m_ConstantBufferBindings.push_back(b);
}

void SerializedSubProgram::AddBufferParam(const char* name, int32_t index)
{
    BufferBinding b;
    b.m_Name = name;
    b.m_Index = index;
    m_BufferParams.push_back(b);
}

void SerializedSubProgram::AddUAVParam(const char* name, int32_t index, int32_t originalIndex)
{
    UAVParameter u;
    u.m_Name = name;
    u.m_Index = index;
    u.m_OriginalIndex = originalIndex;
    m_UAVParams.push_back(u);
}

namespace
{
// Visits every named parameter of a sub-program in the order of the name table: vector, matrix,
// texture and UAV parameters, constant buffers and their vector then matrix parameters, then
// constant-buffer bindings and buffer parameters.
template <class F> void ForEachNamedParameter(SerializedSubProgram& sp, F&& f)
{
    for (auto& p : sp.m_VectorParams)
        f(p.m_Name, p.m_NameIndex);
    for (auto& p : sp.m_MatrixParams)
        f(p.m_Name, p.m_NameIndex);
    for (auto& p : sp.m_TextureParams)
        f(p.m_Name, p.m_NameIndex);
    for (auto& p : sp.m_UAVParams)
        f(p.m_Name, p.m_NameIndex);
    // All buffer names come before any buffer's parameters: buffers A (holding v) and B give A, B,
    // v. Joining the two loops would change the numbering.
    for (auto& cb : sp.m_ConstantBuffers)
        f(cb.m_Name, cb.m_NameIndex);
    for (auto& cb : sp.m_ConstantBuffers)
    {
        for (auto& p : cb.m_VectorParams)
            f(p.m_Name, p.m_NameIndex);
        for (auto& p : cb.m_MatrixParams)
            f(p.m_Name, p.m_NameIndex);
    }
    for (auto& p : sp.m_ConstantBufferBindings)
        f(p.m_Name, p.m_NameIndex);
    for (auto& p : sp.m_BufferParams)
        f(p.m_Name, p.m_NameIndex);
}
} // namespace

// Rebuilds the table from nothing, numbering names in order of first visit. Stages outside
// m_ProgramMask are skipped and keep the indices they had.
void SerializedPass::BuildNameIndices()
{
    m_NameIndices.clear();
    auto indexOf = [this](const core::string& name) -> int32_t
    {
        auto it = m_NameIndices.find(name);
        if (it != m_NameIndices.end())
            return it->second;
        // The size before insertion is the next free number, so names A, B, A get 0, 1, 0.
        const int32_t index = static_cast<int32_t>(m_NameIndices.size());
        m_NameIndices.emplace(name, index);
        return index;
    };
    for (int t = 0; t < kShaderProgramStageCount; ++t)
    {
        if ((m_ProgramMask & (1u << t)) == 0)
            continue;
        for (SerializedSubProgram& sp : m_Programs[t].m_SubPrograms)
        {
            ForEachNamedParameter(sp, [&](core::string& name, int32_t& nameIndex) { nameIndex = indexOf(name); });
            // Keywords share the table with parameters, so a keyword spelled like a parameter gets
            // the same index.
            sp.m_KeywordIndices.clear();
            for (int k = 0; k < kMaxShaderKeywords; ++k)
                if (sp.m_KeywordSet.IsEnabled(k))
                    sp.m_KeywordIndices.push_back(
                        static_cast<uint16_t>(indexOf(core::string(ShaderKeywordRegistry::GetName(k)))));
        }
    }
}

void SerializedPass::ResolveNameIndices()
{
    // Inverts the table by pointing at the keys inside m_NameIndices, which must not change while
    // this map is in use. If two names carry the same number, emplace keeps the first in key
    // order.
    std::unordered_map<int32_t, const core::string*> names;
    names.reserve(m_NameIndices.size());
    for (const auto& kv : m_NameIndices)
        names.emplace(kv.second, &kv.first);
    for (int t = 0; t < kShaderProgramStageCount; ++t)
    {
        if ((m_ProgramMask & (1u << t)) == 0)
            continue;
        for (SerializedSubProgram& sp : m_Programs[t].m_SubPrograms)
        {
            ForEachNamedParameter(sp,
                                  [&](core::string& name, int32_t& nameIndex)
                                  {
                                      // -1 marks a parameter that was never numbered. It keeps its
                                      // present name, as does one whose index is not in the table.
                                      if (nameIndex == -1)
                                          return;
                                      auto it = names.find(nameIndex);
                                      if (it != names.end())
                                          name = *it->second;
                                  });
            // Cleared first, so that no earlier keyword survives beside the listed ones. Indices
            // missing from the table are passed over.
            sp.m_KeywordSet.Reset();
            for (uint16_t index : sp.m_KeywordIndices)
            {
                auto it = names.find(index);
                if (it != names.end())
                    sp.m_KeywordSet.Enable(ShaderKeywordRegistry::GetIndex(it->second->c_str()));
            }
        }
    }
}

namespace
{
const char* const kBuiltinConstantBufferNames[kBuiltinConstantBufferCount] = {
    "TarvoStereoGlobals",
    "TarvoStereoGlobals_LeftRight",
    "TarvoStereoEyeIndex",
    "TarvoEyeIndex_Left",
    "TarvoEyeIndex_Right",
    "TarvoStereoEyeIndices",
    "TarvoStereoEyeIndices_LeftRight",
    "TarvoDrawCallInfo",
};
// Runs parallel to the names above: index 7 pairs TarvoDrawCallInfo with 16. Reordering one array
// means reordering the other.
const int kBuiltinConstantBufferSizes[kBuiltinConstantBufferCount] = {1088, 0, 16, 0, 0, 32, 0, 16};

FastPropertyName gBuiltinConstantBufferNames[kBuiltinConstantBufferCount];

void InternBuiltinConstantBufferNames(void*)
{
    for (int i = 0; i < kBuiltinConstantBufferCount; ++i)
        gBuiltinConstantBufferNames[i].Init(kBuiltinConstantBufferNames[i]);
}

StaticInitRegistrar gBuiltinConstantBufferNamesInit(&InternBuiltinConstantBufferNames, nullptr, 1);
} // namespace

const FastPropertyName& GetBuiltinConstantBufferName(int index)
{
    // A function static outlives the call, so an index out of range still gets a valid reference.
    static const FastPropertyName none;
    return index >= 0 && index < kBuiltinConstantBufferCount ? gBuiltinConstantBufferNames[index] : none;
}

int GetBuiltinConstantBufferExpectedSize(int index)
{
    return index >= 0 && index < kBuiltinConstantBufferCount ? kBuiltinConstantBufferSizes[index] : 0;
}
