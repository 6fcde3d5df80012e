#pragma once
// The Metal device's own programs: the final blit (a textured quad into the current output
// texture, its pipeline rebuilt only for a target of another pixel format; a source slice or
// level other than 0 goes through a texture view) and the clear programs ("Hidden/InternalClear
// Metal"), both compiled through the same library path as shader data. Also how a render-pass
// attachment selects its level, face or slice.
#include "Platform/Metal/MetalLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;
class GfxDeviceMetal;
class GpuProgramMetal;
class GpuProgramParameters;

struct BlitProgramMetal
{
    MTLRef<MTLFunction> vertexFunction;
    MTLRef<MTLFunction> fragmentFunction;
    MTLRef<MTLBuffer> vertexBuffer;
    MTLRef<MTLBuffer> indexBuffer;
    MTLRef<MTLRenderPipelineState> pipeline;
    MTLVertexDescriptor vertexDescriptor;
    MTLRef<MTLTexture> target;
    // Pipelines built so far (tests: a second target of the same format builds none).
    int pipelineBuilds = 0;

    // Whether the blit functions exist; (re)builds the pipeline for the target's pixel format.
    bool Prepare(MTLDevice& device, const MTLRef<MTLTexture>& targetTexture);
    // Answers the texture the pass read (the source or a view of it); null when skipped.
    MTLRef<MTLTexture> Blit(GfxDeviceMetal& device, const MTLRef<MTLTexture>& source, uint32_t sourceSlice,
                            uint32_t sourceLevel, uint32_t targetSlice, uint32_t targetLevel);
    void BlitTextureID(GfxDeviceMetal& device, TextureID texture);
};

struct ClearProgramsMetal
{
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
    GpuProgramParameters* vertexParams = nullptr;
    GpuProgramParameters* fragmentParams = nullptr;
    uint32_t channelMask = 5; // position and colour

    bool Prepare(MTLDevice& device);
    // Clears inside the open pass by drawing a quad over the viewport: colour from `color` when
    // flag 1 is set, depth at the far plane with flag 2, stencil 0 with flag 4; every state it
    // changes is restored.
    void ClearWithQuad(GfxDeviceMetal& device, uint32_t flags, const float color[4]);
    void Release(GfxDevice& device);
};

// The attachment's level (clamped to the texture's levels), and its slice or depth plane by the
// surface's dimension (a cube face clamped to 0..5, a negative index 0).
void SetAttachmentSlice(int dimension, int mipLevel, int cubeFace, int index,
                        MTLRenderPassAttachmentDescriptor& attachment);

// newBufferWithBytes:length:options: with the bytes, newBufferWithLength:options: without; shared
// storage (options 0).
MTLRef<MTLBuffer> NewMetalBuffer(MTLDevice& device, const void* bytes, size_t length);

// The sources (tests compile them alone).
extern const char* const kMetalBlitSource;
extern const char* const kMetalClearSource;
