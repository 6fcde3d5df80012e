// Transfer routines of the serialized shader records, instantiated for every transfer kind.
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/ShaderData/SerializedShader.h"
#include "Runtime/ShaderData/ShaderRecordTransfer.h"
#include "Runtime/ShaderData/ShaderTags.h"

#include <cstdio>

// Smallest stored size of each record in the streams, for the count checks.
enum SerializedShaderMinimumBytes : uint64_t
{
    // Strings and arrays count as the 4 bytes of their length, and padding after single-byte
    // fields in the small records is left out. A figure that is too high would refuse good files,
    // so recheck it when a field is removed. Example: with 140 bytes left, at most 10 vector
    // parameters of 14 bytes can follow.
    kMinBytesFloatValue = 8,
    kMinBytesChannel = 2,
    kMinBytesVectorParam = 14,
    kMinBytesMatrixParam = 14,
    kMinBytesTextureParam = 13,
    kMinBytesBufferBinding = 8,
    kMinBytesUAVParam = 12,
    kMinBytesConstantBuffer = 16,
    // 4 for the blob index, 8 for empty channels, 4 for the empty keyword list, 2 for the tier and
    // type bytes and 7 * 4 for the empty parameter lists.
    kMinBytesSubProgram = 46,
    // Comes to 680, of which eight blend states of seven values take 8 * 7 * 8 = 448.
    // kMinBytesPass builds on it.
    kMinBytesState = 4 + 8 * 7 * kMinBytesFloatValue + 4 + 25 * kMinBytesFloatValue + 4 + 4 + 4 + 4 + 4 + 4,
    // Comes to 732 with the state's 680; 5 * 4 stands for the five empty program lists and 3 * 4
    // for the three empty strings.
    kMinBytesPass = 4 + 4 + kMinBytesState + 4 + 5 * 4 + 4 + 3 * 4 + 4,
    kMinBytesSubShader = 12,
    kMinBytesProperty = 44,
    kMinBytesString = 4,
    kMinBytesDependency = 8,
};

// Writing fills the text map before the transfer and reading converts it back afterwards; a
// transfer kind that does neither leaves tags untouched. The text map is ordered by key bytes, so
// the stored order does not depend on ID values.
template <class TF> void SerializedTagMap::Transfer(TF& transfer)
{
    ShaderStringMap texts;
    if constexpr (TF::IsWriting())
        for (const auto& kv : tags)
            texts[core::string(ShaderTagRegistry::GetName(kv.first))] = ShaderTagRegistry::GetName(kv.second);
    transfer.Transfer(texts, "tags");
    if constexpr (TF::IsReading())
        for (const auto& kv : texts)
            tags[ShaderTagRegistry::GetID(kv.first.c_str())] = ShaderTagRegistry::GetID(kv.second.c_str());
}

// The constant is stored even when a property name is present, so a value takes at least 8 bytes.
template <class TF> void SerializedShaderFloatValue::Transfer(TF& transfer)
{
    transfer.Transfer(val, "val");
    TransferPropertyName(transfer, name, "name");
}

template <class TF> void SerializedShaderVectorValue::Transfer(TF& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
    TransferPropertyName(transfer, name, "name");
}

// The order of the calls is the stored order. In a plain binary stream, swapping two of them would
// exchange values of the same shape without any error.
template <class TF> void SerializedStencilOp::Transfer(TF& transfer)
{
    transfer.Transfer(pass, "pass");
    transfer.Transfer(fail, "fail");
    transfer.Transfer(zFail, "zFail");
    transfer.Transfer(comp, "comp");
}

template <class TF> void SerializedShaderRTBlendState::Transfer(TF& transfer)
{
    transfer.Transfer(srcBlend, "srcBlend");
    transfer.Transfer(destBlend, "destBlend");
    transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blendOp, "blendOp");
    transfer.Transfer(blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(colMask, "colMask");
}

template <class TF> void SerializedShaderState::Transfer(TF& transfer)
{
    // Version 2 is the layout with the records rtBlend0 to rtBlend7; the branch below handles
    // version 1.
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name", kAlignBytesFlag);
    static const char* const kBlendNames[kShaderMaxRenderTargets] = {"rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3",
                                                                     "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
    // Eight separately named fields, so no count is stored, and all eight are transferred even
    // when rtSeparateBlend is false.
    for (int i = 0; i < kShaderMaxRenderTargets; ++i)
        transfer.Transfer(rtBlend[i], kBlendNames[i]);
    // A single byte, padded so that the values after it start aligned; the size table counts it as
    // 4.
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend", kAlignBytesFlag);
    if constexpr (TF::IsVersionTolerant())
    {
        // The older layout held one blend state at the top level.
        if (transfer.IsOldVersion(1))
        {
            SerializedShaderRTBlendState& b = rtBlend[0];
            transfer.Transfer(b.srcBlend, "srcBlend");
            transfer.Transfer(b.destBlend, "destBlend");
            transfer.Transfer(b.srcBlendAlpha, "srcBlendAlpha");
            transfer.Transfer(b.destBlendAlpha, "destBlendAlpha");
            transfer.Transfer(b.blendOp, "blendOp");
            transfer.Transfer(b.blendOpAlpha, "blendOpAlpha");
            transfer.Transfer(b.colMask, "colMask");
            // The old layout has only one state, so separate blending is switched off. This branch
            // leaves rtBlend[1] to rtBlend[7] as they are.
            rtSeparateBlend = false;
        }
    }
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting", kAlignBytesFlag);
}

// Both numbers are 32-bit in memory but one signed byte each in the file, enough for the -1
// default and the sources 0..7.
template <class TF> void ShaderBindChannel::Transfer(TF& transfer)
{
    TransferAsSInt8(transfer, source, "source");
    TransferAsSInt8(transfer, target, "target");
}

template <class TF> void ParserBindChannels::Transfer(TF& transfer)
{
    // Channels take 2 bytes each and are not padded one by one. The flag pads the whole array, so
    // that after three channels (6 bytes) the 4-byte mask starts aligned.
    TransferRecordArray(transfer, m_Channels, "m_Channels", kMinBytesChannel, kAlignBytesFlag);
    transfer.Transfer(m_SourceMap, "m_SourceMap");
}

// m_Name is left out: the file holds its number in the pass's table, and
// SerializedPass::ResolveNameIndices supplies the text afterwards. The same holds for the other
// parameter records below.
template <class TF> void VectorParameter::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferAsSInt8(transfer, m_Type, "m_Type");
    transfer.Transfer(m_Dim, "m_Dim", kAlignBytesFlag);
}

template <class TF> void MatrixParameter::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferAsSInt8(transfer, m_Type, "m_Type");
    transfer.Transfer(m_RowCount, "m_RowCount", kAlignBytesFlag);
}

template <class TF> void TextureParameter::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
    TransferAsSInt8(transfer, m_Dim, "m_Dim", kAlignBytesFlag);
}

template <class TF> void BufferBinding::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
}

template <class TF> void UAVParameter::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
}

// Matrices come before vectors here, while the name numbering visits vectors first. The two orders
// are independent, since each parameter carries its own index.
template <class TF> void ConstantBuffer::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    TransferRecordArray(transfer, m_MatrixParams, "m_MatrixParams", kMinBytesMatrixParam);
    TransferRecordArray(transfer, m_VectorParams, "m_VectorParams", kMinBytesVectorParam);
    transfer.Transfer(m_Size, "m_Size");
}

// Leaves out m_ProgramCode and m_KeywordSet. The code is loaded separately from the blob entry at
// m_BlobIndex, and the keyword bits are rebuilt from m_KeywordIndices by ResolveNameIndices, so a
// sub-program read on its own has neither yet.
template <class TF> void SerializedSubProgram::Transfer(TF& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BlobIndex, "m_BlobIndex");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_KeywordIndices, "m_KeywordIndices");
    TransferAsSInt8(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferAsSInt8(transfer, m_GpuProgramType, "m_GpuProgramType", kAlignBytesFlag);
    TransferRecordArray(transfer, m_VectorParams, "m_VectorParams", kMinBytesVectorParam);
    TransferRecordArray(transfer, m_MatrixParams, "m_MatrixParams", kMinBytesMatrixParam);
    TransferRecordArray(transfer, m_TextureParams, "m_TextureParams", kMinBytesTextureParam);
    TransferRecordArray(transfer, m_BufferParams, "m_BufferParams", kMinBytesBufferBinding);
    TransferRecordArray(transfer, m_ConstantBuffers, "m_ConstantBuffers", kMinBytesConstantBuffer);
    TransferRecordArray(transfer, m_ConstantBufferBindings, "m_ConstantBufferBindings", kMinBytesBufferBinding);
    TransferRecordArray(transfer, m_UAVParams, "m_UAVParams", kMinBytesUAVParam);
}

template <class TF> void SerializedProgram::Transfer(TF& transfer)
{
    TransferRecordArray(transfer, m_SubPrograms, "m_SubPrograms", kMinBytesSubProgram);
}

template <class TF> void SerializedPass::Transfer(TF& transfer)
{
    // Must come before the first transfer, as it fills the table and the index fields written
    // below. Writing therefore changes the pass in memory.
    if constexpr (TF::IsWriting())
        BuildNameIndices();
    transfer.Transfer(m_NameIndices, "m_NameIndices");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    // The five programs are transferred whatever m_ProgramMask says; the mask decides only whose
    // names are numbered and resolved. Sub-programs in slot 0 are not written.
    transfer.Transfer(m_Programs[1], "progVertex");
    transfer.Transfer(m_Programs[2], "progFragment");
    transfer.Transfer(m_Programs[3], "progGeometry");
    transfer.Transfer(m_Programs[4], "progHull");
    transfer.Transfer(m_Programs[5], "progDomain");
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant", kAlignBytesFlag);
    transfer.Transfer(m_UseName, "m_UseName", kAlignBytesFlag);
    transfer.Transfer(m_Name, "m_Name", kAlignBytesFlag);
    transfer.Transfer(m_TextureName, "m_TextureName", kAlignBytesFlag);
    transfer.Transfer(m_Tags, "m_Tags");
    // Needs the table, the mask and the programs together, so it cannot run as soon as the table
    // is read.
    if constexpr (TF::IsReading())
        ResolveNameIndices();
}

// Name tables belong to the passes, so one name may have number 0 in the first pass and 5 in the
// next.
template <class TF> void SerializedSubShader::Transfer(TF& transfer)
{
    TransferRecordArray(transfer, m_Passes, "m_Passes", kMinBytesPass);
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
}

template <class TF> void SerializedTextureProperty::Transfer(TF& transfer)
{
    transfer.Transfer(m_DefaultName, "m_DefaultName", kAlignBytesFlag);
    transfer.Transfer(m_TexDim, "m_TexDim");
}

template <class TF> void SerializedProperty::Transfer(TF& transfer)
{
    transfer.Transfer(m_Name, "m_Name", kAlignBytesFlag);
    transfer.Transfer(m_Description, "m_Description", kAlignBytesFlag);
    TransferRecordArray(transfer, m_Attributes, "m_Attributes", kMinBytesString);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Flags, "m_Flags");
    // Four separately named fields rather than an array, so no count is stored and the default
    // takes 16 bytes.
    transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
    transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
    transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
    transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
    // Stored whatever m_Type is, so a float property carries a texture name and dimension too.
    transfer.Transfer(m_DefTexture, "m_DefTexture");
}

template <class TF> void SerializedProperties::Transfer(TF& transfer)
{
    TransferRecordArray(transfer, m_Props, "m_Props", kMinBytesProperty);
}

template <class TF> void SerializedShaderDependency::Transfer(TF& transfer)
{
    transfer.Transfer(from, "from", kAlignBytesFlag);
    transfer.Transfer(to, "to", kAlignBytesFlag);
}

// The root of the tree: this one call reaches the records above, down to single parameters. Of the
// program code only the blob indices are included.
template <class TF> void SerializedShader::Transfer(TF& transfer)
{
    transfer.Transfer(m_PropInfo, "m_PropInfo");
    TransferRecordArray(transfer, m_SubShaders, "m_SubShaders", kMinBytesSubShader);
    transfer.Transfer(m_Name, "m_Name", kAlignBytesFlag);
    transfer.Transfer(m_CustomEditorName, "m_CustomEditorName", kAlignBytesFlag);
    transfer.Transfer(m_FallbackName, "m_FallbackName", kAlignBytesFlag);
    TransferRecordArray(transfer, m_Dependencies, "m_Dependencies", kMinBytesDependency);
    transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage", kAlignBytesFlag);
}

// The template bodies are visible only in this source file, so code elsewhere links against these
// instantiations, and a new transfer kind needs a line here. The last line already ends in a
// semicolon, which is why the uses below have none.
#define TARVO_INSTANTIATE_SHADER_TRANSFER(T)                                                                           \
    template void T::Transfer(BinaryStreamWriter&);                                                                    \
    template void T::Transfer(BinaryStreamReader&);                                                                    \
    template void T::Transfer(SwappedBinaryStreamReader&);                                                             \
    template void T::Transfer(TypeTreeBuilder&);                                                                       \
    template void T::Transfer(VersionTolerantReader&);                                                                 \
    template void T::Transfer(PPtrRemapper&);
// These must follow the definitions above. A new record type needs its own entry, or callers in
// other source files fail to link.
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedTagMap)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedShaderFloatValue)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedShaderVectorValue)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedStencilOp)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedShaderRTBlendState)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedShaderState)
TARVO_INSTANTIATE_SHADER_TRANSFER(ShaderBindChannel)
TARVO_INSTANTIATE_SHADER_TRANSFER(ParserBindChannels)
TARVO_INSTANTIATE_SHADER_TRANSFER(VectorParameter)
TARVO_INSTANTIATE_SHADER_TRANSFER(MatrixParameter)
TARVO_INSTANTIATE_SHADER_TRANSFER(TextureParameter)
TARVO_INSTANTIATE_SHADER_TRANSFER(BufferBinding)
TARVO_INSTANTIATE_SHADER_TRANSFER(UAVParameter)
TARVO_INSTANTIATE_SHADER_TRANSFER(ConstantBuffer)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedSubProgram)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedProgram)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedPass)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedSubShader)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedTextureProperty)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedProperty)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedProperties)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedShaderDependency)
TARVO_INSTANTIATE_SHADER_TRANSFER(SerializedShader)
#undef TARVO_INSTANTIATE_SHADER_TRANSFER
