#pragma once
// How the device client handles each operation of GfxDeviceOperations.h. The client and the
// render thread's replay are generated from the operation list; this table only names the ones
// that do not wait. An operation that is not listed (and has no hand-written form in
// GfxDeviceClient.cpp) is a waiting call: the render thread runs it with the caller's own
// arguments while the caller waits, which is right for any signature.
#include "Runtime/GfxDevice/Threaded/GfxCommandIds.h"

#include <type_traits>

enum GfxClientMode
{
    kClientWait = 0,    // recorded with a pointer to the caller's arguments; the caller waits
    kClientRecord,      // arguments copied into the stream; returns at once
    kClientPublish,     // as kClientRecord, then the render thread is woken
    kClientLocalRecord, // the client's own base implementation first, then recorded
    kClientLocal,       // the client's base implementation only (it calls the client's other operations)
    kClientForward,     // fixed back-end data: asked directly on the calling thread
    kClientNothing,     // nothing happens; the fallback is answered
};

// clang-format off
#define TARVO_GFX_CLIENT_POLICY(P) \
    P(InvalidateState, kClientLocalRecord) \
    P(BeginPluginRendering, kClientNothing) \
    P(EndPluginRendering, kClientNothing) \
    P(GetRendererApiLevel, kClientForward) \
    P(SetActiveTier, kClientLocalRecord) \
    P(SetMaxQueuedFrames, kClientLocalRecord) \
    P(BlendBarrier, kClientRecord) \
    P(GetRenderJobCount, kClientForward) \
    P(GetMinRenderNodesPerJob, kClientForward) \
    P(SetBlendState, kClientRecord) \
    P(SetRasterState, kClientRecord) \
    P(SetDepthState, kClientRecord) \
    P(SetStencilState, kClientRecord) \
    P(SetStencilRef, kClientLocalRecord) \
    P(SetGlobalStencilRefBits, kClientLocalRecord) \
    P(SetInvertWinding, kClientLocalRecord) \
    P(SetForcedCullMode, kClientLocalRecord) \
    P(SetWorldMatrixAndType, kClientLocal) \
    P(SetWorldMatrix, kClientLocalRecord) \
    P(SetViewMatrix, kClientLocalRecord) \
    P(SetProjectionMatrix, kClientLocalRecord) \
    P(UpdateViewProjectionMatrix, kClientLocalRecord) \
    P(GetWorldViewMatrix, kClientLocal) \
    P(GetWorldMatrix, kClientLocal) \
    P(GetViewMatrix, kClientLocal) \
    P(GetProjectionMatrix, kClientLocal) \
    P(GetDeviceProjectionMatrix, kClientLocal) \
    P(CalculateDeviceProjection, kClientLocal) \
    P(SetNegativeScaleWinding, kClientRecord) \
    P(SetTextureParams, kClientPublish) \
    P(ApplyPass, kClientLocal) \
    P(DestroyGpuProgram, kClientRecord) \
    P(GetVertexDeclaration, kClientForward) \
    P(ScheduleGeometryJobs, kClientLocal) \
    P(ScheduleDynamicGeometryJobs, kClientLocal) \
    P(ReleaseGeometryJob, kClientLocal) \
    P(EndGeometryJobFrame, kClientLocal) \
    P(SyncPendingJobs, kClientLocal) \
    P(BeginDynamicBatch, kClientLocal) \
    P(AddMeshToDynamicBatch, kClientLocal) \
    P(EndDynamicBatch, kClientLocal) \
    P(CountSetPassCall, kClientRecord) \
    P(ReleaseSharedObject, kClientRecord) \
    P(ReleaseSharedTextureData, kClientRecord) \
    P(ReleaseAsyncJobData, kClientRecord) \
    P(ResolveColorSurface, kClientRecord) \
    P(ResolveDepthIntoTexture, kClientRecord) \
    P(DiscardContents, kClientRecord) \
    P(ResetActiveTargetsClearedFlag, kClientRecord) \
    P(ResetSurfaceClearedFlag, kClientRecord) \
    P(GetActiveRenderTargets, kClientLocal) \
    P(GetCurrentTargetWidth, kClientLocal) \
    P(GetCurrentTargetHeight, kClientLocal) \
    P(IsCurrentTargetBackBuffer, kClientLocal) \
    P(GetBackBufferColorSurface, kClientLocal) \
    P(GetBackBufferDepthSurface, kClientLocal) \
    P(SetBackBufferColorDepthSurface, kClientLocalRecord) \
    P(GetRenderSurfaceStructSize, kClientForward) \
    P(IsRenderTextureSizeSupported, kClientForward) \
    P(SetSurfaceFlags, kClientRecord) \
    P(CreateRenderColorSurface, kClientLocal) \
    P(CreateRenderDepthSurface, kClientLocal) \
    P(DestroyRenderSurface, kClientLocal) \
    P(DestroyRenderSurfaceStorage, kClientRecord) \
    P(CopyRenderSurfaceDesc, kClientRecord) \
    P(AllocateTextureID, kClientLocal) \
    P(FreeTextureID, kClientRecord) \
    P(RegisterNativeTexture, kClientPublish) \
    P(UnregisterNativeTexture, kClientPublish) \
    P(GenerateRenderSurfaceMips, kClientRecord) \
    P(CopyTexture, kClientRecord) \
    P(CopyTextureElement, kClientRecord) \
    P(CopyTextureRegion, kClientRecord) \
    P(CanRenderFrame, kClientForward) \
    P(SetDynamicVBOFrame, kClientLocalRecord) \
    P(IsValidState, kClientForward) \
    P(Flush, kClientPublish) \
    P(ImmediateVertex, kClientLocal) \
    P(ImmediateNormal, kClientLocal) \
    P(ImmediateColor, kClientLocal) \
    P(ImmediateTexCoordAll, kClientLocal) \
    P(ImmediateTexCoord, kClientLocal) \
    P(ImmediateBegin, kClientLocal) \
    P(ImmediateEnd, kClientLocal) \
    P(GrabIntoRenderTexture, kClientPublish) \
    P(PrepareForDraw, kClientRecord) \
    P(AfterDrawBuffers, kClientRecord) \
    P(ResetFrameStats, kClientRecord) \
    P(BeginFrameStatsTiming, kClientRecord) \
    P(EndFrameStatsTiming, kClientRecord) \
    P(SaveFrameStats, kClientRecord) \
    P(RestoreFrameStats, kClientRecord) \
    P(SynchronizeFrameStats, kClientRecord) \
    P(SetGlobalDepthBias, kClientLocalRecord) \
    P(GetGlobalDepthBias, kClientLocal) \
    P(SetBatchingKind, kClientRecord) \
    P(WakeRenderThread, kClientNothing) \
    P(GetDefaultRenderTextureFormat, kClientForward) \
    P(GetDefaultHDRRenderTextureFormat, kClientForward) \
    P(GetRealRenderSurface, kClientForward) \
    P(SendPluginEvent, kClientPublish) \
    P(InvokePluginCallback, kClientPublish) \
    P(AllocateComputeBufferID, kClientLocal) \
    P(SetComputeBufferCounterValue, kClientRecord) \
    P(CopyComputeBufferCount, kClientRecord) \
    P(DrawNullGeometry, kClientPublish) \
    P(DrawNullGeometryIndirect, kClientPublish) \
    P(DrawProceduralIndexed, kClientPublish) \
    P(DrawProceduralIndexedIndirect, kClientPublish) \
    P(SetStereoTarget, kClientRecord) \
    P(DiscardActiveTargets, kClientRecord) \
    P(SetSinglePassStereo, kClientLocalRecord) \
    P(SetStereoScaleOffset, kClientLocalRecord) \
    P(SendVRModuleEvent, kClientRecord) \
    P(BackendQuery, kClientForward) \
    P(GetDeviceCacheKey, kClientForward) \
    P(ReservedQuery, kClientForward) \
    P(ProcessAsyncTextureUploads, kClientRecord) \
    P(RequiresJobSynchronization, kClientForward) \
    P(EndsFrameInPlayerLoop, kClientForward) \
    P(SaveMatrixState, kClientLocal) \
    P(RestoreMatrixState, kClientLocalRecord) \
    P(CopyStateFrom, kClientLocal) \
    P(ExecuteAsync, kClientLocal) \
    P(AllocateDeviceRecord, kClientForward) \
    P(FillDeviceRecord, kClientLocal) \
    P(FreeDeviceRecord, kClientLocal)
// clang-format on

namespace GfxClientPolicyDetail
{
struct Table
{
    GfxClientMode modes[kGfxOperationCount];
    constexpr Table() : modes()
    {
        for (int i = 0; i < kGfxOperationCount; ++i)
            modes[i] = kClientWait;
#define TARVO_GFX_CLIENT_POLICY_SET(name, mode) modes[kGfxOp_##name] = mode;
        TARVO_GFX_CLIENT_POLICY(TARVO_GFX_CLIENT_POLICY_SET)
#undef TARVO_GFX_CLIENT_POLICY_SET
    }
};
inline constexpr Table kTable;
} // namespace GfxClientPolicyDetail

constexpr GfxClientMode GfxClientModeOf(GfxOperationId op)
{
    return GfxClientPolicyDetail::kTable.modes[op];
}

// The value an argument travels as in the stream: references and const are dropped, so a
// recorded argument must be a value, a const reference to plain data, or a pointer to an object
// that lives until the command ran (device objects; never caller memory).
template <class P> using GfxStoredArg = std::remove_cv_t<std::remove_reference_t<P>>;

template <class P> constexpr bool GfxArgRecordable()
{
    using T = std::remove_reference_t<P>;
    if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<T>)
        return false; // an out parameter: only a waiting call can answer it
    else
        return std::is_trivially_copyable_v<GfxStoredArg<P>>;
}
