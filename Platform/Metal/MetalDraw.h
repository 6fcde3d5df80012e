#pragma once
// The stand-in's draw executor: a draw's state as encoded, run at commit on the completion thread
// into the pass's attachments (software rasterisation of triangles; see README.md for what it runs).
#include "Platform/Metal/Metal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MTLSamplerDescriptor;

struct MetalDrawCall
{
    MTLRef<MTLRenderPipelineState> pipeline;
    MTLRef<MTLDepthStencilState> depthStencil;
    uint32_t stencilReference = 0, cullMode = 0, winding = 0, fillMode = 0;
    float depthBias = 0, slopeScale = 0;
    bool viewportSet = false, scissorSet = false;
    MTLViewport viewport{};
    MTLScissorRect scissor{};
    MTLRef<MTLBuffer> buffers[2][31];
    size_t offsets[2][31] = {};
    MTLRef<MTLTexture> textures[2][31];
    MTLRef<MTLSamplerState> samplers[2][16];
    uint32_t primitive = 0, vertexStart = 0, count = 0, instances = 1;
    bool indexed = false;
    uint32_t indexType = 0; // 0: 16-bit, 1: 32-bit
    MTLRef<MTLBuffer> indexBuffer;
    size_t indexOffset = 0;
    // Indirect forms read their arguments when the draw runs.
    MTLRef<MTLBuffer> indirectBuffer;
    size_t indirectOffset = 0;
};

// Level 0 of `texture` (its bytes as read) sampled through `sampler` at `uv`, the magnification
// filter's answer: what a kernel's `sample` reads. False for a format that is not RGBA8, BGRA8 or A8.
bool MetalSampleLevelZero(const MTLTexture& texture, const std::vector<uint8_t>& bytes,
                          const MTLSamplerDescriptor& sampler, const double uv[2], double out[4]);

// Runs one draw into `pass`'s attachments. False with `error` naming what the executor does not
// run (nothing is drawn then).
bool MetalExecuteDraw(const MetalDrawCall& draw, const MTLRenderPassDescriptor& pass, std::string& error);
