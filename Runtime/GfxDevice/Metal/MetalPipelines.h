#pragma once
// The keys of the Metal device's pipeline and depth-stencil caches (compared as raw bytes: the draw
// path zero-fills a key before it sets its fields) and the engine-to-Metal conversion tables.
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/MeshData/VertexChannelLayout.h"

#include <cstdint>
#include <cstring>

class GpuProgramMetal;

struct MetalPipelineStateKey
{
    uint64_t zero;
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexChannelLayout* layout;
    const GfxBlendDesc* blend;
    int32_t channelMask;
    uint8_t strides[4];
    uint64_t colorFormats[8];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    uint32_t sampleCount;
    uint8_t depthAttachment;
    uint8_t stencilAttachment;
    int32_t firstVertexBufferIndex;

    // Every byte zero, padding included: a copy of one zeroed key (the per-draw path; a copy is
    // plain stores where a fresh fill was a slow string store).
    static MetalPipelineStateKey Zeroed()
    {
        static const MetalPipelineStateKey zero = []
        {
            MetalPipelineStateKey key;
            std::memset(static_cast<void*>(&key), 0, sizeof(key));
            return key;
        }();
        return zero;
    }
};

struct MetalDepthStencilKey
{
    const GfxDepthDesc* depth;
    const GfxStencilDesc* stencil;
    uint8_t swapFaces;
    uint8_t allowDepthWrite;
    uint8_t stencilEnabled;

    static MetalDepthStencilKey Zeroed()
    {
        MetalDepthStencilKey key;
        std::memset(static_cast<void*>(&key), 0, sizeof(key));
        return key;
    }
};

template <class Key> struct MetalKeyLess
{
    bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) < 0; }
};

// Engine values to Metal ones; out-of-range values give the first entry's answer.
uint32_t MetalBlendOperation(int engine);
uint32_t MetalBlendFactor(int engine);
uint32_t MetalStencilCompare(int engine);
// Reversed depth: the less-style tests become greater-style; 0 (off) and 8 always.
uint32_t MetalDepthCompare(int engine);
uint32_t MetalStencilOperation(int engine);
// The vertex format of a channel's format kind and component count (invalid when none).
uint32_t MetalVertexFormat(int kind, int count);
