// The Metal device's render pipeline, compute pipeline and depth-stencil state caches.
#include "Platform/Metal/MetalLibrary.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalPipelines.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// An index outside the table, negative or too large, yields entry 0, so that entry doubles as the
// fallback of each table passed in. The sign is tested before the cast to size_t, which would turn
// -1 into a huge number.
template <size_t N> uint32_t FromTable(const uint32_t (&table)[N], int engine)
{
    return engine >= 0 && size_t(engine) < N ? table[engine] : table[0];
}

// A channel the mesh lacks reads the default-values stream (4): four floats.
constexpr ChannelInfo kDefaultChannel = {4, 0, kChannelFormatFloat, 4};
constexpr int kDefaultStream = 4;

// True when the target just stores the shader's output: source times one plus destination times
// zero, with operation 0 (add) and all channels written. The write mask belongs to the test
// because GetPipelineState skips the whole target setup, mask included, for a neutral target.
bool IsNeutral(const GfxBlendTargetDesc& t)
{
    return t.srcColor == kGfxBlendOne && t.srcAlpha == kGfxBlendOne && t.dstColor == kGfxBlendZero &&
           t.dstAlpha == kGfxBlendZero && t.colorOp == 0 && t.alphaOp == 0 && t.writeMask == kGfxColorWriteAll;
}

std::string Reason(const MTLRef<NSError>& error)
{
    return error == nullptr ? std::string() : error->localizedFailureReason;
}
} // namespace

uint32_t MetalBlendOperation(int engine)
{
    static const uint32_t table[] = {MTLBlendOperationAdd, MTLBlendOperationSubtract, MTLBlendOperationReverseSubtract,
                                     MTLBlendOperationMin, MTLBlendOperationMax,      MTLBlendOperationAdd};
    return FromTable(table, engine);
}

// The engine's order differs from Metal's, hence a table rather than a cast. Ordinary
// transparency, for example, arrives as source 5 and destination 10 and becomes SourceAlpha and
// OneMinusSourceAlpha. An unknown factor becomes Zero.
uint32_t MetalBlendFactor(int engine)
{
    static const uint32_t table[] = {MTLBlendFactorZero,
                                     MTLBlendFactorOne,
                                     MTLBlendFactorDestinationColor,
                                     MTLBlendFactorSourceColor,
                                     MTLBlendFactorOneMinusDestinationColor,
                                     MTLBlendFactorSourceAlpha,
                                     MTLBlendFactorOneMinusSourceColor,
                                     MTLBlendFactorDestinationAlpha,
                                     MTLBlendFactorOneMinusDestinationAlpha,
                                     MTLBlendFactorSourceAlphaSaturated,
                                     MTLBlendFactorOneMinusSourceAlpha,
                                     MTLBlendFactorOneMinusDestinationColor};
    return FromTable(table, engine);
}

// The values are MTLCompareFunction numbers. Engine functions 1 to 8 map to the Metal number one
// lower, while 0 and unknown values give 7, which always passes.
uint32_t MetalStencilCompare(int engine)
{
    static const uint32_t table[] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
    return FromTable(table, engine);
}

// Unlike the stencil table, this one exchanges less with greater and less-equal with
// greater-equal: engine function 2 gives 1 (less) for stencil but 4 (greater) here. The two tables
// therefore can't be merged. Never, equal, not-equal and always are the same in both.
uint32_t MetalDepthCompare(int engine)
{
    static const uint32_t table[] = {7, 0, 4, 2, 6, 1, 5, 3, 7};
    return FromTable(table, engine);
}

uint32_t MetalStencilOperation(int engine)
{
    // The engine's operations are numbered as the Metal ones, MTLStencilOperationKeep (0) to
    // MTLStencilOperationDecrementWrap (7).
    return engine >= 0 && engine <= MTLStencilOperationDecrementWrap ? uint32_t(engine)
                                                                     : uint32_t(MTLStencilOperationKeep);
}

// Relies on Metal numbering the sizes of one type consecutively: a float channel with count 3 is
// MTLVertexFormatFloat + 2, which is Float3. Half and byte formats start at two components, so
// their count is offset by 2 and a count of 1 is invalid. Colors ignore the count and are read as
// four normalized bytes.
uint32_t MetalVertexFormat(int kind, int count)
{
    switch (kind)
    {
    case kChannelFormatFloat:
        return count >= 1 && count <= 4 ? uint32_t(MTLVertexFormatFloat + count - 1) : uint32_t(MTLVertexFormatInvalid);
    case kChannelFormatFloat16:
        return count >= 2 && count <= 4 ? uint32_t(MTLVertexFormatHalf2 + count - 2) : uint32_t(MTLVertexFormatInvalid);
    case kChannelFormatColor:
        return MTLVertexFormatUChar4Normalized;
    case kChannelFormatByte:
        return count >= 2 && count <= 4 ? uint32_t(MTLVertexFormatUChar2 + count - 2)
                                        : uint32_t(MTLVertexFormatInvalid);
    default:
        return MTLVertexFormatInvalid;
    }
}

// Looks the key up, and on a miss builds the descriptor and caches the result. The returned
// reference points into m_Pipelines, so it must not be kept past RemovePipelinesOf, which can
// erase the entry.
const MTLRef<MTLRenderPipelineState>& GfxDeviceMetal::GetPipelineState(const MetalPipelineStateKey& key)
{
    static const MTLRef<MTLRenderPipelineState> none;
    // Draws in a row mostly share their key: the last hit answers without a search.
    if (m_LastPipelineHit != m_Pipelines.end() && std::memcmp(&m_LastPipelineHit->first, &key, sizeof(key)) == 0)
        return m_LastPipelineHit->second;
    auto found = m_Pipelines.find(key);
    // Stored even on a miss: the hit is then end(), which the shortcut above tests before it reads
    // the entry.
    m_LastPipelineHit = found;
    if (found != m_Pipelines.end())
        return found->second;
    // Without both programs there is nothing to build. This answer isn't cached, so the same key
    // is looked up again next time.
    if (key.vertexProgram == nullptr || key.fragmentProgram == nullptr)
        return none;
    MTLRenderPipelineDescriptor desc;
    desc.depthAttachmentPixelFormat = static_cast<uint32_t>(key.depthFormat);
    desc.stencilAttachmentPixelFormat = static_cast<uint32_t>(key.stencilFormat);
    desc.sampleCount = key.sampleCount;
    if (key.sampleCount > 1 && key.blend != nullptr)
        desc.alphaToCoverageEnabled = (key.blend->flags & kGfxBlendAlphaToCoverage) != 0;

    // The count is the highest used slot plus one, not the number of used slots. With targets in
    // slots 0 and 2 it is 3, and slot 1 stays in the descriptor with pixel format 0.
    int attachments = 0;
    for (int i = 0; i < 8; ++i)
        if (m_Command.renderPassDescriptor.colorAttachments[i].texture != nullptr || key.colorFormats[i] != 0)
            attachments = i + 1;
    desc.colorAttachmentCount = attachments;
    for (int i = 0; i < attachments; ++i)
    {
        MTLRenderPipelineColorAttachmentDescriptor& color = desc.colorAttachments[i];
        color.pixelFormat = static_cast<uint32_t>(key.colorFormats[i]);
        if (key.blend == nullptr || color.pixelFormat == 0)
            continue;
        // Unless the blend state is flagged independent, target 0 governs every attachment.
        const GfxBlendTargetDesc& t = key.blend->targets[(key.blend->flags & kGfxBlendIndependent) ? i : 0];
        if (IsNeutral(t))
            continue;
        // A target that differs from neutral only in its write mask also gets here. Blending with
        // one, zero and add still yields the source color, so only the mask has an effect.
        color.blendingEnabled = true;
        color.rgbBlendOperation = MetalBlendOperation(t.colorOp);
        color.alphaBlendOperation = MetalBlendOperation(t.alphaOp);
        color.sourceRGBBlendFactor = MetalBlendFactor(t.srcColor);
        color.destinationRGBBlendFactor = MetalBlendFactor(t.dstColor);
        color.sourceAlphaBlendFactor = MetalBlendFactor(t.srcAlpha);
        color.destinationAlphaBlendFactor = MetalBlendFactor(t.dstAlpha);
        // Copied without a table, so the engine's mask bits must already be laid out as Metal's.
        color.writeMask = t.writeMask;
    }
    desc.vertexFunction = key.vertexProgram->GetFunction();
    desc.fragmentFunction = key.fragmentProgram->GetFunction();
    desc.label =
        !key.fragmentProgram->GetName().empty() ? key.fragmentProgram->GetName() : key.vertexProgram->GetName();

    // One flag for each of the mesh streams 0 to 3, plus one for the default-values stream. Only
    // streams that some attribute really reads get a buffer layout below.
    bool streamUsed[kDefaultStream + 1] = {};
    // The second condition ends the loop after the highest set bit: with mask 5, channels 0 and 2
    // are handled and the loop stops at channel 3, since 8 is greater than 5.
    for (int channel = 0; channel < kShaderChannelCount && (1 << channel) <= key.channelMask; ++channel)
    {
        if ((key.channelMask & (1 << channel)) == 0)
            continue;
        ChannelInfo info = key.layout != nullptr ? key.layout->channels[channel] : ChannelInfo{};
        if (info.dimension == 0)
            info = kDefaultChannel;
        // The vertex program decides which attribute a channel feeds. A channel it doesn't map is
        // skipped, as is an index beyond Metal's 31 attributes (0 to 30).
        const int attribute = key.vertexProgram->GetChannelAttribute(channel);
        if (attribute < 0 || attribute >= 31)
            continue;
        MTLVertexAttributeDescriptor& a = desc.vertexDescriptor.attributes[attribute];
        a.used = true;
        a.format = MetalVertexFormat(info.format, info.dimension);
        a.offset = info.offset;
        // Vertex streams sit in consecutive buffer slots from firstVertexBufferIndex. With a first
        // index of 8, stream 2 reads slot 10 and the default stream slot 12. The layouts below
        // must use the same sum, or attributes would refer to slots without a layout.
        a.bufferIndex = static_cast<uint32_t>(key.firstVertexBufferIndex + info.stream);
        if (info.stream <= kDefaultStream)
            streamUsed[info.stream] = true;
    }
    for (int stream = 0; stream < kDefaultStream; ++stream)
    {
        const int index = key.firstVertexBufferIndex + stream;
        if (!streamUsed[stream] || key.strides[stream] == 0 || index < 0 || index >= 31)
            continue;
        MTLVertexBufferLayoutDescriptor& layout = desc.vertexDescriptor.layouts[index];
        layout = {key.strides[stream], MTLVertexStepFunctionPerVertex, 1, true};
    }
    const int defaultIndex = key.firstVertexBufferIndex + kDefaultStream;
    // The stride of 16 is the four floats of kDefaultChannel. With the constant step function all
    // vertices read the same 16 bytes, and Metal requires a step rate of 0 for it.
    if (streamUsed[kDefaultStream] && defaultIndex >= 0 && defaultIndex < 31)
        desc.vertexDescriptor.layouts[defaultIndex] = {16, MTLVertexStepFunctionConstant, 0, true};

    MTLRef<NSError> error;
    MTLRef<MTLRenderPipelineState> state = m_Device->newRenderPipelineStateWithDescriptor(desc, &error);
    if (error != nullptr)
    {
        const std::string message = "Metal: Error creating pipeline state (" + key.vertexProgram->GetName() +
                                    "): " + error->localizedDescription + "\n" + Reason(error);
        PrintErrorToConsole("%s\n", message.c_str());
    }
    // The result is cached even after an error, so a failing key is compiled and reported once
    // rather than at every draw. The key was not found above, so emplace inserts, and its iterator
    // becomes the new last hit.
    m_LastPipelineHit = m_Pipelines.emplace(key, state).first;
    return m_LastPipelineHit->second;
}

MTLRef<MTLComputePipelineState> GfxDeviceMetal::GetComputePipelineState(const MTLRef<MTLFunction>& function)
{
    auto found = m_ComputePipelines.find(function.get());
    if (found != m_ComputePipelines.end())
        return found->second;
    MTLComputePipelineDescriptor desc;
    desc.computeFunction = function;
    MTLRef<NSError> error;
    MTLRef<MTLComputePipelineState> state = m_Device->newComputePipelineStateWithDescriptor(desc, &error);
    if (error != nullptr)
        PrintErrorToConsole("Metal: Error creating compute pipeline state: %s\n%s\n",
                            error->localizedDescription.c_str(), Reason(error).c_str());
    m_ComputePipelines.emplace(function.get(), state);
    // The map is keyed by the function's bare address. Holding a reference here keeps the function
    // alive, so a later function can't be given the same address and receive this pipeline by
    // mistake.
    m_ComputeFunctions.push_back(function);
    return state;
}

MTLRef<MTLDepthStencilState> GfxDeviceMetal::GetDepthStencilState(const MetalDepthStencilKey& key)
{
    auto found = m_DepthStencilStates.find(key);
    if (found != m_DepthStencilStates.end())
        return found->second;
    MTLDepthStencilDescriptor desc;
    MTLStencilDescriptor front, back;
    bool hasFront = false, hasBack = false;
    // Both a stencil description and the enable flag are needed. Otherwise neither face gets a
    // stencil descriptor.
    if (key.stencil != nullptr && key.stencilEnabled != 0)
    {
        const GfxStencilDesc& s = *key.stencil;
        const auto face = [&](uint8_t func, uint8_t pass, uint8_t fail, uint8_t zfail)
        {
            MTLStencilDescriptor d;
            d.stencilCompareFunction = MetalStencilCompare(func);
            d.stencilFailureOperation = MetalStencilOperation(fail);
            d.depthFailureOperation = MetalStencilOperation(zfail);
            d.depthStencilPassOperation = MetalStencilOperation(pass);
            d.readMask = s.readMask;
            d.writeMask = s.writeMask;
            return d;
        };
        // The assignment inside the condition is intended: compare function 0 means that the face
        // has no stencil test, and the flag is needed again when the faces are put into the
        // descriptor.
        if ((hasFront = s.frontFunc != 0))
            front = face(s.frontFunc, s.frontPass, s.frontFail, s.frontZFail);
        if ((hasBack = s.backFunc != 0))
            back = face(s.backFunc, s.backPass, s.backFail, s.backZFail);
    }
    // A missing depth description becomes function 0, which MetalDepthCompare turns into always,
    // and nothing is written to depth. With a description, a write also needs the key's
    // allowDepthWrite.
    desc.depthCompareFunction = MetalDepthCompare(key.depth != nullptr ? key.depth->func : 0);
    desc.depthWriteEnabled = key.depth != nullptr && key.depth->write != 0 && key.allowDepthWrite != 0;
    // The faces trade places only when the device caps report the old face order and the key asks
    // for it. Flags and descriptors must move together: if only the front face has a stencil, a
    // swap leaves hasFrontFaceStencil false and hands that stencil to the back face.
    const bool swap = GetGraphicsCaps().metalOldStencilFaceOrder && key.swapFaces != 0;
    desc.hasFrontFaceStencil = swap ? hasBack : hasFront;
    desc.frontFaceStencil = swap ? back : front;
    desc.hasBackFaceStencil = swap ? hasFront : hasBack;
    desc.backFaceStencil = swap ? front : back;
    char label[32];
    std::snprintf(label, sizeof(label), "DepthState_#%i", static_cast<int>(m_DepthStencilStates.size()));
    desc.label = label;
    MTLRef<MTLDepthStencilState> state = m_Device->newDepthStencilStateWithDescriptor(desc);
    m_DepthStencilStates.emplace(key, state);
    return state;
}

// Keys hold bare program pointers, so this must run before the program is freed. Otherwise a new
// program at the same address could match a pipeline built from the old one.
void GfxDeviceMetal::RemovePipelinesOf(const GpuProgram* program)
{
    m_PipelineMemo.valid = false;
    for (auto it = m_Pipelines.begin(); it != m_Pipelines.end();)
    {
        const MetalPipelineStateKey& key = it->first;
        if (static_cast<const GpuProgram*>(key.vertexProgram) == program ||
            static_cast<const GpuProgram*>(key.fragmentProgram) == program)
        {
            // Erasing invalidates the iterator, so the remembered hit is reset first. The next
            // GetPipelineState would otherwise read a removed entry.
            if (it == m_LastPipelineHit)
                m_LastPipelineHit = m_Pipelines.end();
            it = m_Pipelines.erase(it);
        }
        else
            ++it;
    }
}
