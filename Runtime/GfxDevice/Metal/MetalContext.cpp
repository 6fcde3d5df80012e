/*
 * Holds the Metal back end's process-wide state: the shell hooks, the current and completed frame
 * numbers, and the result of the runtime class check. The frame numbers are atomics, so they can
 * be read and updated from different threads.
 */
#include "Runtime/GfxDevice/Metal/MetalContext.h"

#include <cstddef>

namespace
{
MetalShellHooks g_Hooks;
std::atomic<uint32_t> g_FrameNumber{0};
std::atomic<int32_t> g_CompletedFrameNumber{0};
bool g_TextureUsage = false;

const char* const kMetalClassNames[] = {
    "MTLDepthStencilDescriptor",
    "MTLStencilDescriptor",
    "MTLRenderPipelineDescriptor",
    "MTLComputePipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor",
    "MTLRenderPassDescriptor",
    "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor",
    "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor",
    "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor",
    "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor",
    "MTLCompileOptions",
};
} // namespace

void SetMetalShellHooks(const MetalShellHooks& hooks)
{
    g_Hooks = hooks;
}

const MetalShellHooks& GetMetalShellHooks()
{
    return g_Hooks;
}

// Returns the name of the first class the runtime lacks, or null when the whole table is found.
// Texture usage is probed only after that success, so MetalTextureUsageSupported answers false
// until then.
const char* ResolveMetalClassTable()
{
    for (const char* name : kMetalClassNames)
        if (MTLClassNamed(name) == nullptr)
            return name;
    g_TextureUsage = MTLClassHasProperty(MTLClassNamed("MTLTextureDescriptor"), "usage");
    return nullptr;
}

bool MetalTextureUsageSupported()
{
    return g_TextureUsage;
}

uint32_t GetMetalFrameNumber()
{
    return g_FrameNumber.load(std::memory_order_acquire);
}

uint32_t IncrementMetalFrameNumber()
{
    // fetch_add yields the value before the addition, so one is added to return the new frame
    // number.
    return g_FrameNumber.fetch_add(1, std::memory_order_acq_rel) + 1;
}

int32_t GetMetalCompletedFrameNumber()
{
    return g_CompletedFrameNumber.load(std::memory_order_acquire);
}

void SetMetalCompletedFrameNumber(int32_t frame)
{
    g_CompletedFrameNumber.store(frame, std::memory_order_release);
}

void ResetMetalFrameCounters()
{
    g_FrameNumber.store(0);
    g_CompletedFrameNumber.store(0);
}
