// The Metal device's programs, shader constants and built-in matrices, vertex declarations and
// sampler states.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalConstants.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <cstdio>
#include <cstring>

namespace
{
// Returns null without a current device or when creation fails. A refused layout still returns a
// program, marked m_Failed, which SetShadersOnRenderThread then treats as no program. Without an
// output the program is returned with neither channel map nor check.
GpuProgram* CreateMetalProgramFromBlob(int programType, const uint8_t* blob, size_t length, GpuProgramOutput* output)
{
    GfxDeviceMetal* device = GfxDeviceMetal::GetCurrent();
    if (device == nullptr)
        return nullptr;
    GpuProgramMetal* program = CreateGpuProgramMetal(device->GetMetalDevice(), programType, blob, length);
    if (program == nullptr || output == nullptr)
        return program;
    // Only vertex programs take mesh channels. The map must hold 8 entries. GetPipelineState later
    // reads these assignments back through GetChannelAttribute.
    if (programType == kGpuProgramTypeMetalVertex && output->channelMap != nullptr)
        for (int channel = 0; channel < 8; ++channel)
            program->SetChannelAttribute(channel, output->channelMap[channel]);
    // Layouts from shader data are checked as the program is made: a refused one leaves the
    // variant unsupported, so the shader falls back.
    if (!program->m_Failed && output->givenParameters != nullptr &&
        !ValidateMetalParameters(*output->givenParameters, output->shaderName != nullptr ? output->shaderName : ""))
        program->m_Failed = true;
    return program;
}

const Matrix4x4f& Builtin(const BuiltinShaderParamValues& values, int index)
{
    return *reinterpret_cast<const Matrix4x4f*>(values.matrices[index]);
}

// Walks a stream's texture and buffer sections: binds the textures, answers the end.
const uint8_t* ApplyTail(GfxDeviceMetal& device, int stage, const uint8_t* position)
{
    // The tail starts with a 4-byte count and that many GfxTextureBinding records. Pairs of 4-byte
    // words follow, up to a first word of -1. With no textures and one pair, the words are 0, a,
    // b, -1, and the answer lies 16 bytes past the start.
    uint32_t count;
    std::memcpy(&count, position, 4);
    position += 4;
    if (count > 0)
        device.SetTextures(stage, static_cast<int>(count), reinterpret_cast<const GfxTextureBinding*>(position));
    position += static_cast<size_t>(count) * sizeof(GfxTextureBinding);
    for (;;)
    {
        int32_t word;
        std::memcpy(&word, position, 4);
        position += 4;
        // The -1 has no second word, so the position is already just past the section. It is the
        // loop's only way out, so a stream must always end with it.
        if (word == -1)
            return position;
        position += 4; // compute buffers bind with the compute path
    }
}
} // namespace

void InstallMetalProgramFactory()
{
    SetMetalGpuProgramFactory(&CreateMetalProgramFromBlob);
}

void RemoveMetalProgramFactory()
{
    // The factory is cleared only if it is still this one, so one installed by other code in the
    // meantime stays in place.
    if (GetMetalGpuProgramFactory() == &CreateMetalProgramFromBlob)
        SetMetalGpuProgramFactory(nullptr);
}

VertexDeclarationCacheMetal::~VertexDeclarationCacheMetal()
{
    // Clearing here happens while the object is still a VertexDeclarationCacheMetal. From a base
    // class destructor, an overridden DestroyDeclaration would no longer be reached.
    Clear();
}

VertexDeclaration* VertexDeclarationCacheMetal::CreateDeclaration(const VertexChannelLayout& layout)
{
    return TARVO_NEW(VertexDeclarationMetal, kMemGfxDevice)(layout)->ToHandle();
}

// Undoes CreateDeclaration: the handle is turned back into the Metal object before deletion, and
// the memory label must match the one used for the allocation.
void VertexDeclarationCacheMetal::DestroyDeclaration(VertexDeclaration* declaration)
{
    VertexDeclarationMetal* own = VertexDeclarationMetal::FromHandle(declaration);
    TARVO_DELETE(own, kMemGfxDevice);
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

void GfxDeviceMetal::CommitVertexDeclarations()
{
    m_VertexDeclarations.CommitPending();
}

MTLRef<MTLSamplerState> GfxDeviceMetal::GetSamplerState(const MetalSamplerKey& key)
{
    auto found = m_Samplers.find(key);
    if (found != m_Samplers.end())
        return found->second;
    // Only these three entries shape the sampler, though the whole key identifies it in the cache.
    const int filter = key[4], wrap = key[5], anisotropy = key[6];
    MTLSamplerDescriptor desc;
    // Filter 0 is nearest throughout, 1 is linear within a mip level but picks the nearest level,
    // and 2 also blends between levels.
    const MTLSamplerMinMagFilter minMag = filter == 0 ? MTLSamplerMinMagFilterNearest : MTLSamplerMinMagFilterLinear;
    desc.minFilter = minMag;
    desc.magFilter = minMag;
    desc.mipFilter = filter == 2 ? MTLSamplerMipFilterLinear : MTLSamplerMipFilterNearest;
    // Metal accepts 1 to 16 here. Zero or less keeps the descriptor's default, and a request for
    // 32 becomes 16.
    if (anisotropy > 0)
        desc.setMaxAnisotropy(static_cast<uint32_t>(std::min(anisotropy, 16)));
    const MTLSamplerAddressMode mode = wrap == 0 ? MTLSamplerAddressModeRepeat : MTLSamplerAddressModeClampToEdge;
    desc.sAddressMode = desc.tAddressMode = desc.rAddressMode = mode;
    char label[48];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", filter, wrap);
    desc.label = label;
    MTLRef<MTLSamplerState> state = m_Device->newSamplerStateWithDescriptor(desc);
    m_Samplers.emplace(key, state);
    return state;
}

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // Pipelines go first, while the pointer is still valid, then the stage slots that hold the
    // program. The base class destroys it last, when neither the pipeline cache nor the stage
    // slots refer to it any more.
    RemovePipelinesOf(program);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] == program)
        {
            m_Programs[stage] = nullptr;
            m_Params[stage] = nullptr;
        }
    GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // The kind is checked because the static_cast is only valid for programs of the Metal
    // implementation; others are left unnamed. The name later appears in pipeline labels and error
    // messages.
    if (program != nullptr && program->m_ImplementationKind == kGpuProgramMetalImplementation)
        static_cast<GpuProgramMetal*>(program)->SetName(name);
}

// Writes one stage's constants into the current block and then binds the textures that follow them
// in the stream. The stage's parameters must be set, since they describe how the values are read.
// A null tail means there are no textures to bind.
void GfxDeviceMetal::ApplyValueStream(int stage, const uint8_t* values)
{
    if (values == nullptr || m_Params[stage] == nullptr)
        return;
    const uint8_t* tail = WriteConstantValues(m_Constants, stage, *m_Params[stage], values);
    if (tail != nullptr)
        ApplyTail(*this, stage, tail);
}

void GfxDeviceMetal::SetShadersOnRenderThread(GpuProgram* const* programs,
                                              const GpuProgramParameters* const* parameterLists,
                                              const uint8_t* const* valueStreams)
{
    const GpuProgramParameters* const* params = parameterLists;
    const uint8_t* const* values = valueStreams;
    EnsureRenderPass();
    m_PipelineMemo.valid = false;
    ForgetBoundStreams();
    // The block is rebuilt in a fixed order: reset, add the buffers of all stages, finish the
    // layout, and only then write values. Hence the two separate loops over the stages.
    m_Constants.ResetBlock();
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        GpuProgram* program = programs != nullptr ? programs[stage] : nullptr;
        const GpuProgramParameters* list = params != nullptr ? params[stage] : nullptr;
        // A program whose buffers leave the bind range or whose parameters pass their buffer is
        // not used (one error, then the program stays unsupported).
        if (program != nullptr && !program->m_Failed && list != nullptr &&
            program->m_ImplementationKind == kGpuProgramMetalImplementation &&
            !ValidateMetalParameters(*list, static_cast<GpuProgramMetal*>(program)->GetName().c_str()))
            program->m_Failed = true;
        // A failed program leaves its stage empty, just as if none had been passed. The flag stays
        // on the program, so later calls skip the validation and its error.
        if (program != nullptr && program->m_Failed)
        {
            program = nullptr;
            list = nullptr;
        }
        m_Programs[stage] = program;
        m_Params[stage] = program != nullptr ? list : nullptr;
        if (m_Params[stage] == nullptr)
            continue;
        for (const GpuValueGroup& g : m_Params[stage]->constantBuffers)
            m_Constants.AddBuffer(stage, g.size, g.binding);
    }
    m_Constants.FinishLayout();
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] != nullptr && values != nullptr)
            ApplyValueStream(stage, values[stage]);
    // Offsets of the built-in matrices depend on the parameter lists just stored. With slots left
    // from the previous programs, WriteBuiltinMatrix would copy matrices to the wrong places.
    FillBuiltinMatrixSlots(m_Params, m_MatrixSlots);
}

void GfxDeviceMetal::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    if (properties.GetTotalCount() == 0)
        return;
    EnsureRenderPass();
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Params[stage] == nullptr)
            continue;
        // The buffer is shared by the stages, so it is emptied before each one to keep a previous
        // stage's values out of the stream.
        m_GivenValues.clear();
        if (PrepareGivenValues(*m_Params[stage], properties, m_GivenValues))
            ApplyValueStream(stage, m_GivenValues.data());
    }
}

bool GfxDeviceMetal::IsShaderActive(int stage)
{
    // A program refused by SetShadersOnRenderThread counts as inactive, because its slot was set
    // to null. The range is tested before the array is read.
    return stage >= 0 && stage < kShaderTypeCount && m_Programs[stage] != nullptr;
}

void GfxDeviceMetal::DestroySubProgram(Pallastre::SubProgram* subProgram)
{
    DeleteSubProgram(subProgram);
}

// The kinds, as PrepareForDraw uses them, are 0 world, 1 inverse world, 2 view, 3 inverse view, 4
// projection and 5 view-projection. Stage 1 is bit 0 of the mask, so a mask of 2 means stage 2
// alone. The copy is 64 bytes, sixteen floats.
void GfxDeviceMetal::WriteBuiltinMatrix(int kind, const Matrix4x4f& matrix)
{
    const MetalBuiltinMatrixSlot& slot = m_MatrixSlots[kind];
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        if ((slot.stageMask & (1u << (stage - 1))) == 0 || slot.bindIndex[stage] < 0)
            continue;
        uint8_t* data = m_Constants.BufferData(stage, slot.bindIndex[stage]);
        if (data != nullptr)
            std::memcpy(data + slot.offset[stage], matrix.GetPtr(), 64);
    }
}

void GfxDeviceMetal::PrepareForDraw()
{
    // Called for its effect of bringing the matrix up to date; the result is not used here.
    if (m_WorldViewDirty)
        GetWorldViewMatrix();
    EnsureRenderPass();
    WriteBuiltinMatrix(0, m_WorldMatrix);
    // The inverse is computed only if some stage has a slot for it, which saves the inversion for
    // most shaders that don't read it.
    if (m_MatrixSlots[1].stageMask != 0)
    {
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffineTransform(m_WorldMatrix, inverse);
        WriteBuiltinMatrix(1, inverse);
    }
    const uint32_t changed = GetTransformDirtyFlags();
    if (changed != 0)
    {
        const BuiltinShaderParamValues& b = GetBuiltinParamValues();
        if (changed & kGfxViewChanged)
        {
            WriteBuiltinMatrix(2, Builtin(b, kBuiltinMatrixView));
            WriteBuiltinMatrix(3, Builtin(b, kBuiltinMatrixInvView));
        }
        if (changed & kGfxProjectionChanged)
            WriteBuiltinMatrix(4, Builtin(b, kBuiltinMatrixProjection));
        // Depends on both view and projection, so it is written whichever of the flags was set.
        WriteBuiltinMatrix(5, Builtin(b, kBuiltinMatrixViewProj));
        ClearTransformDirtyFlags();
    }
    // Buffers are bound after all matrix writes of this draw. Without an encoder the binding is
    // skipped, but the block is still marked and duplicated below.
    if (m_Command.renderEncoder != nullptr)
        for (int stage = 1; stage < kShaderTypeCount; ++stage)
        {
            if (m_Programs[stage] == nullptr || m_Params[stage] == nullptr)
                continue;
            for (const GpuValueGroup& g : m_Params[stage]->constantBuffers)
                if (g.binding >= 0)
                    m_Constants.BindBuffer(*m_Command.renderEncoder, stage, g.binding);
        }
    m_Constants.MarkUsed();
    m_Constants.DuplicateBlock();
    BindRandomWriteTargets();
}
