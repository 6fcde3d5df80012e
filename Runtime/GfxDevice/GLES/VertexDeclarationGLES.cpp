/*
 * Creates vertex declarations and sets up the GL vertex attributes for a draw. Binding walks the
 * shader channels in the mask, finds the buffer, stride and offset of each through the
 * declaration, and then disables attributes left enabled by earlier draws.
 */
#include "Runtime/GfxDevice/GLES/VertexDeclarationGLES.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/BufferGLES.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"

VertexDeclarationCacheGLES::~VertexDeclarationCacheGLES()
{
    Clear();
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateDeclaration(const VertexChannelLayout& layout)
{
    return TARVO_NEW(VertexDeclarationGLES, kMemGfxDevice)(layout)->ToHandle();
}

void VertexDeclarationCacheGLES::DestroyDeclaration(VertexDeclaration* declaration)
{
    // The handle must come from CreateDeclaration, as it is turned back into the object allocated
    // there and deleted.
    VertexDeclarationGLES* own = VertexDeclarationGLES::FromHandle(declaration);
    TARVO_DELETE(own, kMemGfxDevice);
}

int BindVertexAttributesGLES(GLWrapperGLES& gl, GfxDevice& device, uint32_t channelMask,
                             const VertexStreamsGLES& streams)
{
    int limit = gl.Caps().glesMaxVertexAttributes;
    if (limit > kGLMaxVertexAttributes || limit <= 0)
        limit = kGLMaxVertexAttributes;
    uint32_t bound = 0;
    int attribute = 0;
    int boundCount = 0;
    // The loop ends once the channel's bit exceeds the mask: mask 5 visits channels 0 to 2 and
    // stops at 3, as 8 > 5.
    for (int channel = 0; channel < kShaderChannelCount && (1u << channel) <= channelMask; ++channel)
    {
        if (!(channelMask & (1u << channel)))
            continue;
        // Without a location table, requested channels are numbered in sequence, so mask 5 puts
        // channel 0 at attribute 0 and channel 2 at 1. A channel skipped further down still uses
        // up its number.
        const int index = streams.locations != nullptr ? streams.locations[channel] : attribute++;
        if (index < 0 || streams.declaration == nullptr)
            continue;
        const ChannelInfo& info = streams.declaration->GetLayout().channels[channel];
        if (!info.IsValid() || info.format >= kChannelFormatCount)
            continue;
        GfxBuffer* buffer = nullptr;
        int stride = 0;
        if (info.stream < streams.streamCount && streams.buffers != nullptr)
        {
            buffer = streams.buffers[info.stream];
            stride = streams.strides != nullptr ? streams.strides[info.stream] : 0;
        }
        else if (streams.vertexCount > 0)
        {
            // The stream was not passed: the mesh lacks the channel and the declaration points it at
            // the default streams, which the device keeps sized for the largest draw.
            const int kind = (channel == kShaderChannelNormal || channel == kShaderChannelTangent) ? 1 : 0;
            // The base vertex is part of the count because the offset below skips that many
            // vertices in this buffer too.
            buffer = device.GetDefaultVertexBuffer(kind, streams.baseVertex + streams.vertexCount, stride);
        }
        if (buffer == nullptr)
            continue;
        // Only this channel is dropped; the others are still bound.
        if (index >= limit)
        {
            WarningFormat("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).", index,
                          limit);
            continue;
        }
        const uint32_t name = static_cast<BufferGLES*>(buffer)->MarkUsedForDraw();
        // The base vertex is folded into the pointer: offset 12, base vertex 100 and stride 32
        // give 3212.
        const size_t offset = info.offset + static_cast<size_t>(streams.baseVertex) * static_cast<size_t>(stride);
        const void* pointer = reinterpret_cast<const void*>(offset);
        // Colours are passed with 4 components whatever dimension the channel states.
        if (info.format == kChannelFormatColor)
            gl.SetVertexAttrib(index, name, 1, 4, kChannelFormatColor, stride, pointer);
        else if (info.format == kChannelFormatUInt32)
            gl.SetVertexAttrib(index, name, 2, info.dimension, info.format, stride, pointer);
        else
            gl.SetVertexAttrib(index, name, 0, info.dimension, info.format, stride, pointer);
        bound |= 1u << index;
        ++boundCount;
    }
    // Starts at 1, so attribute 0 is not disabled here even when nothing was bound to it.
    for (int index = 1; index < limit; ++index)
    {
        if (!(bound & (1u << index)))
            gl.DisableVertexAttrib(index);
    }
    return boundCount;
}
