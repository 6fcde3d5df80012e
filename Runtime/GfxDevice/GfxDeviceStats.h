/*
 * Splits the counters into two plain blocks, one per counting thread, so that each can be cleared
 * or copied without touching the other. The free functions work directly on the public fields,
 * while the screen figures change together through SetScreenParams.
 */
#pragma once
// Per-frame rendering statistics of a device: render-thread counters (counted where the device
// runs), main-thread counters (counted by the render loops), screen figures and timing.
#include <cstdint>

class GfxDeviceStats
{
  public:
    GfxDeviceStats();
    virtual ~GfxDeviceStats() {}
    // A negative byte count keeps the stored one.
    virtual void SetScreenParams(int width, int height, int bytesB, int bytesA, int bytesC);

    // Cleared with memset and copied by assignment, so it must stay plain data without owning
    // pointers or members that have constructors.
    struct RenderThreadCounters
    {
        // 64 bits wide, since a 32-bit byte total would wrap at 4 GiB.
        uint64_t vertexBufferBytes;
        uint64_t indexBufferBytes;
        uint32_t vertexBufferUploads;
        uint32_t indexBufferUploads;
        uint32_t renderTargetChanges;
        uint32_t drawCalls;
        uint32_t drawCallsSecond;
        uint32_t primitives;
        uint32_t primitivesSecond;
        uint32_t vertices;
        uint32_t dynamicBatches;
        uint32_t dynamicBatchedDrawCalls;
        uint32_t batchedPrimitives;
        uint32_t batchedVertices;
        uint32_t staticBatches;
        uint32_t staticBatchedDrawCalls;
        uint32_t instancedBatches;
        uint32_t instancedDrawCalls;
        uint32_t setPassCalls;
        uint32_t shadowCasters;
        uint64_t batchingTicks;
        uint8_t extra[64];
    };
    struct MainThreadCounters
    {
        uint32_t visibleRenderers;
        uint32_t visibleSkinnedMeshes;
        uint32_t renderTextureChanges;
        uint32_t renderTextureBytes;
        uint64_t usedTextureBytes;
        uint32_t usedTextureCount;
    };

    RenderThreadCounters renderThread;
    MainThreadCounters mainThread;
    int32_t screenWidth, screenHeight;
    // Bytes per pixel in three parts; their sum times width and height gives screenBytes.
    int32_t bytesA, bytesB, bytesC;
    int32_t screenBytes;
    // Seconds on a steady clock; only the difference from a later reading has a meaning.
    double timingStart;
    // Seconds summed over begin/end pairs; CopyRenderThreadStats carries it along with the
    // render-thread counters.
    float timingTotal;
    bool timingActive;
};

void ResetStats(GfxDeviceStats& stats);
void ResetMainThreadStats(GfxDeviceStats& stats);
void BeginStatsTiming(GfxDeviceStats& stats);
void EndStatsTiming(GfxDeviceStats& stats);
void CopyRenderThreadStats(GfxDeviceStats& destination, const GfxDeviceStats& source);
void CopyMainThreadStats(GfxDeviceStats& destination, const GfxDeviceStats& source);
