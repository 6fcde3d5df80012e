#pragma once
// The parsed form of a shader asset as stored: properties, sub-shaders, passes with their render
// state, tags and per-stage sub-programs. Files carry names (tags, property names, parameter and
// keyword names by index into each pass's name table); memory carries interned IDs and keyword
// bits. Each record has one Transfer routine, instantiated for every transfer kind in
// SerializedShaderTransfer.cpp. Stored counts are checked against the bytes left, by each record's
// smallest stored size, before anything is sized.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderKeywords.h"

class ShaderErrors;

#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

// Orders string keys byte by byte, a shorter key before a longer one with the same beginning. Transparent:
// a map keyed by it is searched with a plain view, without making a key string.
struct ShaderStringLess
{
    using is_transparent = void;
    // Inline: shader look-ups by name compare on every tree step.
    bool operator()(std::string_view a, std::string_view b) const
    {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        const int c = n ? memcmp(a.data(), b.data(), n) : 0;
        return c != 0 ? c < 0 : a.size() < b.size();
    }
};

using ShaderStringMap = std::map<core::string, core::string, ShaderStringLess>;

// Tag-name ID -> tag-value ID (the shader tag registry's IDs); stored as a map of texts.
struct SerializedTagMap
{
    std::map<int32_t, int32_t> tags;

    static const char* GetTypeString() { return "SerializedTagMap"; }
    template <class TF> void Transfer(TF& transfer);
    // The value ID of a tag, 0 when absent.
    int32_t Get(int32_t tag) const;
};

// A constant, or the property whose value replaces it when the pass is used.
struct SerializedShaderFloatValue
{
    float val = 0.0f;
    FastPropertyName name;

    SerializedShaderFloatValue() = default;
    explicit SerializedShaderFloatValue(float v) : val(v) {}
    static const char* GetTypeString() { return "SerializedShaderFloatValue"; }
    template <class TF> void Transfer(TF& transfer);
};

struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x, y, z, w;
    FastPropertyName name;

    static const char* GetTypeString() { return "SerializedShaderVectorValue"; }
    template <class TF> void Transfer(TF& transfer);
};

struct SerializedStencilOp
{
    SerializedShaderFloatValue pass, fail, zFail, comp;

    static const char* GetTypeString() { return "SerializedStencilOp"; }
    template <class TF> void Transfer(TF& transfer);
};

struct SerializedShaderRTBlendState
{
    SerializedShaderFloatValue srcBlend{1.0f}, destBlend, srcBlendAlpha{1.0f}, destBlendAlpha, blendOp, blendOpAlpha,
        colMask{15.0f};

    static const char* GetTypeString() { return "SerializedShaderRTBlendState"; }
    template <class TF> void Transfer(TF& transfer);
};

enum
{
    kShaderMaxRenderTargets = 8,
    kShaderProgramStageCount = 6, // 0 none, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain
};

struct SerializedShaderState
{
    core::string m_Name;
    SerializedShaderFloatValue zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedShaderRTBlendState rtBlend[kShaderMaxRenderTargets];
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef, fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;
    bool rtSeparateBlend = false;

    static const char* GetTypeString() { return "SerializedShaderState"; }
    template <class TF> void Transfer(TF& transfer);
};

struct ShaderBindChannel
{
    int32_t source = -1; // stored as SInt8
    int32_t target = -1;

    static const char* GetTypeString() { return "ShaderBindChannel"; }
    template <class TF> void Transfer(TF& transfer);
};

struct ParserBindChannels
{
    dynamic_array<ShaderBindChannel> m_Channels = dynamic_array<ShaderBindChannel>(kMemShader);
    int32_t m_SourceMap = 0;

    static const char* GetTypeString() { return "ParserBindChannels"; }
    template <class TF> void Transfer(TF& transfer);
};

struct VectorParameter
{
    core::string m_Name; // memory only, from the pass's name table
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int8_t m_Dim = 0;

    static const char* GetTypeString() { return "VectorParameter"; }
    template <class TF> void Transfer(TF& transfer);
};

struct MatrixParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int8_t m_RowCount = 0;

    static const char* GetTypeString() { return "MatrixParameter"; }
    template <class TF> void Transfer(TF& transfer);
};

struct TextureParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_SamplerIndex = 0;
    int32_t m_Dim = 0;

    static const char* GetTypeString() { return "TextureParameter"; }
    template <class TF> void Transfer(TF& transfer);
};

struct BufferBinding
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;

    static const char* GetTypeString() { return "BufferBinding"; }
    template <class TF> void Transfer(TF& transfer);
};

struct UAVParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_OriginalIndex = 0;

    static const char* GetTypeString() { return "UAVParameter"; }
    template <class TF> void Transfer(TF& transfer);
};

struct ConstantBuffer
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<VectorParameter> m_VectorParams;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ConstantBuffer"; }
    template <class TF> void Transfer(TF& transfer);
};

struct SerializedSubProgram
{
    SerializedSubProgram();

    int32_t m_ShaderHardwareTier = 3; // stored as SInt8; 3 serves every tier
    int32_t m_GpuProgramType = 0;     // stored as SInt8
    dynamic_array<uint8_t> m_ProgramCode =
        dynamic_array<uint8_t>(kMemDynamicArray); // from the program blob, never stored
    uint32_t m_BlobIndex = 0xFFFFFFFFu;
    ParserBindChannels m_Channels;
    dynamic_array<uint16_t> m_KeywordIndices = dynamic_array<uint16_t>(kMemShader);
    ShaderKeywordSet m_KeywordSet; // never stored
    std::vector<VectorParameter> m_VectorParams;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<UAVParameter> m_UAVParams;
    std::vector<BufferBinding> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<BufferBinding> m_ConstantBufferBindings;

    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template <class TF> void Transfer(TF& transfer);

    // Builders used by the program blob reader. Parameters go to the last constant buffer added,
    // or to the sub-program's own lists while none has been added.
    // A vertex channel (source 0..7) feeding an input slot: a target of -1 adds nothing, a target
    // bound already takes the new source, and the source joins the channel mask. A source that is
    // no vertex channel, or with `validate` a pair the table refuses, is not added and is recorded
    // as "Invalid channel binding (source to target)" in `errors` (when given); false then.
    bool AddChannelBinding(int32_t source, int32_t target, bool validate = false, ShaderErrors* errors = nullptr);
    void AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dim);
    void AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount);
    void AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, int32_t dim);
    void AddConstantBuffer(const char* name, int32_t size);
    void AddConstantBufferBinding(const char* name, int32_t index);
    void AddBufferParam(const char* name, int32_t index);
    void AddUAVParam(const char* name, int32_t index, int32_t originalIndex);
};

struct SerializedProgram
{
    std::vector<SerializedSubProgram> m_SubPrograms;

    static const char* GetTypeString() { return "SerializedProgram"; }
    template <class TF> void Transfer(TF& transfer);
};

struct SerializedPass
{
    int32_t m_Type = 0; // 0 normal, 1 taken from another shader, 2 grab pass
    SerializedShaderState m_State;
    uint32_t m_ProgramMask = 0;
    SerializedProgram m_Programs[kShaderProgramStageCount]; // slot 0 is never stored
    bool m_HasInstancingVariant = false;
    core::string m_UseName;
    core::string m_Name;
    core::string m_TextureName;
    SerializedTagMap m_Tags;
    std::map<core::string, int32_t, ShaderStringLess> m_NameIndices;

    static const char* GetTypeString() { return "SerializedPass"; }
    template <class TF> void Transfer(TF& transfer);

    // Before writing: number every parameter and keyword name of the named stages from 0.
    void BuildNameIndices();
    // After reading: give parameters their names and sub-programs their keyword bits.
    void ResolveNameIndices();
};

struct SerializedSubShader
{
    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;

    static const char* GetTypeString() { return "SerializedSubShader"; }
    template <class TF> void Transfer(TF& transfer);
};

struct SerializedTextureProperty
{
    core::string m_DefaultName;
    int32_t m_TexDim = 1;

    static const char* GetTypeString() { return "SerializedTextureProperty"; }
    template <class TF> void Transfer(TF& transfer);
};

enum SerializedPropertyType
{
    kSerializedPropColor = 0,
    kSerializedPropVector = 1,
    kSerializedPropFloat = 2,
    kSerializedPropRange = 3,
    kSerializedPropTexture = 4,
};

enum : uint32_t
{
    kSerializedPropFlagGamma = 0x20,
};

struct SerializedProperty
{
    core::string m_Name;
    core::string m_Description;
    std::vector<core::string> m_Attributes;
    int32_t m_Type = 0;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0, 0, 0, 0};
    SerializedTextureProperty m_DefTexture;

    static const char* GetTypeString() { return "SerializedProperty"; }
    template <class TF> void Transfer(TF& transfer);
};

struct SerializedProperties
{
    std::vector<SerializedProperty> m_Props;

    static const char* GetTypeString() { return "SerializedProperties"; }
    template <class TF> void Transfer(TF& transfer);
};

struct SerializedShaderDependency
{
    core::string from;
    core::string to;

    static const char* GetTypeString() { return "SerializedShaderDependency"; }
    template <class TF> void Transfer(TF& transfer);
};

struct SerializedShader
{
    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;

    static const char* GetTypeString() { return "SerializedShader"; }
    template <class TF> void Transfer(TF& transfer);
};

// Names of the built-in constant buffers, interned at start-up in this order, and the sizes
// program creation expects (0 for none).
enum
{
    kBuiltinConstantBufferCount = 8,
};
const FastPropertyName& GetBuiltinConstantBufferName(int index);
int GetBuiltinConstantBufferExpectedSize(int index);
