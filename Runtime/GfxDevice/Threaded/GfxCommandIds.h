/*
 * Assigns a stream id to each device operation and collects the ids in a table built at compile
 * time. The operation list supplies the fixed ids, the enum names commands that the two threads
 * refer to directly, and the table constructor merges both over a generated default.
 * GfxCommandIdOf then turns an operation into its id with one array read. Writer and reader have
 * to agree on these numbers, so a changed entry changes both sides together.
 */
#pragma once
// Command ids of the render-thread stream. Operations listed here replay under their fixed id;
// every other operation the client records gets 10200 + its operation index. The ids 10021-10024,
// 10027, 10028, 10038, 10043, 10083, 10111, 10117-10126, 10132-10140, 10166 and 10172-10174 are
// never written; the render thread stops on any id it does not know.
#include "Runtime/GfxDevice/GfxDeviceNull.h"

#include <cstdint>

// clang-format off
#define TARVO_GFX_OP_COMMAND_IDS(CMD) \
    CMD(InvalidateState, 10001) \
    CMD(SetMaxQueuedFrames, 10002) \
    CMD(Clear, 10003) \
    CMD(SetInvertWinding, 10004) \
    CMD(SetForcedCullMode, 10005) \
    CMD(SetFlipProjectionY, 10006) \
    CMD(BlendBarrier, 10007) \
    CMD(CreateBlendState, 10008) \
    CMD(CreateDepthState, 10009) \
    CMD(CreateStencilState, 10010) \
    CMD(CreateRasterState, 10011) \
    CMD(SetBlendState, 10012) \
    CMD(SetDepthState, 10013) \
    CMD(SetStencilState, 10014) \
    CMD(SetRasterState, 10015) \
    CMD(SetSRGBWrite, 10016) \
    CMD(SetWorldMatrix, 10017) \
    CMD(SetViewMatrix, 10018) \
    CMD(SetProjectionMatrix, 10019) \
    CMD(UpdateViewProjectionMatrix, 10020) \
    CMD(SetNegativeScaleWinding, 10025) \
    CMD(SetViewport, 10026) \
    CMD(SetScissorRect, 10029) \
    CMD(DisableScissor, 10030) \
    CMD(SetTextures, 10031) \
    CMD(SetTextureParams, 10032) \
    CMD(ApplyShaderProperties, 10033) \
    CMD(ApplySharedShaderProperties, 10034) \
    CMD(DestroySubProgram, 10036) \
    CMD(UpdateConstantBuffer, 10037) \
    CMD(EndGeometryJobFrame, 10039) \
    CMD(ReleaseGeometryJob, 10040) \
    CMD(ScheduleGeometryJobs, 10041) \
    CMD(ScheduleDynamicGeometryJobs, 10042) \
    CMD(BeginDynamicBatch, 10044) \
    CMD(AddMeshToDynamicBatch, 10045) \
    CMD(EndDynamicBatch, 10046) \
    CMD(CountSetPassCall, 10047) \
    CMD(ReleaseSharedObject, 10048) \
    CMD(ReleaseSharedTextureData, 10049) \
    CMD(ReleaseAsyncJobData, 10050) \
    CMD(CreateGpuSkinPoseBuffer, 10051) \
    CMD(DeleteGpuSkinPoseBuffer, 10052) \
    CMD(UpdateGpuSkinPoseBuffer, 10053) \
    CMD(SkinOnGpu, 10054) \
    CMD(CreateColorSurfaceStorage, 10055) \
    CMD(CreateDepthSurfaceStorage, 10056) \
    CMD(AliasRenderSurfaceStorage, 10057) \
    CMD(DestroyRenderSurfaceStorage, 10058) \
    CMD(DiscardContents, 10059) \
    CMD(SetRenderTargetsImpl, 10060) \
    CMD(ResolveColorSurface, 10061) \
    CMD(ResolveDepthIntoTexture, 10062) \
    CMD(SetBackBufferColorDepthSurface, 10063) \
    CMD(SetSurfaceFlags, 10064) \
    CMD(GenerateRenderSurfaceMips, 10065) \
    CMD(RegisterNativeTexture, 10066) \
    CMD(UnregisterNativeTexture, 10067) \
    CMD(UploadTextureCube, 10070) \
    CMD(UploadTextureCubeArray, 10073) \
    CMD(DeleteTexture, 10074) \
    CMD(CreateSparseTexture, 10075) \
    CMD(UploadSparseTextureTile, 10076) \
    CMD(CopyTexture, 10077) \
    CMD(CopyTextureElement, 10078) \
    CMD(CopyTextureRegion, 10079) \
    CMD(BeginFrame, 10080) \
    CMD(EndFrame, 10081) \
    CMD(PresentFrame, 10082) \
    CMD(Flush, 10084) \
    CMD(FinishRendering, 10085) \
    CMD(InsertCpuFence, 10086) \
    CMD(ImmediateVertex, 10087) \
    CMD(ImmediateNormal, 10088) \
    CMD(ImmediateColor, 10089) \
    CMD(ImmediateTexCoordAll, 10090) \
    CMD(ImmediateTexCoord, 10091) \
    CMD(ImmediateBegin, 10092) \
    CMD(ImmediateEnd, 10093) \
    CMD(ReadbackScreenPixels, 10094) \
    CMD(ReadbackImage, 10095) \
    CMD(GrabIntoRenderTexture, 10096) \
    CMD(RecreateBackBuffer, 10097) \
    CMD(ResetFrameStats, 10098) \
    CMD(BeginFrameStatsTiming, 10099) \
    CMD(EndFrameStatsTiming, 10100) \
    CMD(SaveFrameStats, 10101) \
    CMD(RestoreFrameStats, 10102) \
    CMD(SynchronizeFrameStats, 10103) \
    CMD(SetGlobalDepthBias, 10104) \
    CMD(SetWireframe, 10105) \
    CMD(CreateBuffer, 10107) \
    CMD(DeleteBuffer, 10108) \
    CMD(UpdateBuffer, 10109) \
    CMD(EndBufferWrite, 10110) \
    CMD(DrawBuffers, 10112) \
    CMD(DrawBuffersIndirect, 10113) \
    CMD(SetDynamicVBOFrame, 10116) \
    CMD(AllocRenderSurface, 10127) \
    CMD(CopyRenderSurfaceDesc, 10128) \
    CMD(DeallocRenderSurface, 10129) \
    CMD(SendPluginEvent, 10141) \
    CMD(InvokePluginCallback, 10142) \
    CMD(SetComputeBufferData, 10143) \
    CMD(GetComputeBufferData, 10144) \
    CMD(SetComputeBufferCounterValue, 10145) \
    CMD(CopyComputeBufferCount, 10146) \
    CMD(SetRandomWriteTargetTexture, 10147) \
    CMD(SetRandomWriteTargetBuffer, 10148) \
    CMD(ClearRandomWriteTargets, 10149) \
    CMD(CreateComputeProgram, 10150) \
    CMD(DestroyComputeProgram, 10151) \
    CMD(ResolveComputeProgramResources, 10152) \
    CMD(CreateComputeConstantBuffers, 10153) \
    CMD(DestroyComputeConstantBuffers, 10154) \
    CMD(CreateComputeBuffer, 10155) \
    CMD(DestroyComputeBuffer, 10156) \
    CMD(UpdateComputeConstantBuffers, 10157) \
    CMD(SetComputeProgram, 10158) \
    CMD(UpdateComputeResources, 10159) \
    CMD(DispatchComputeProgram, 10160) \
    CMD(DispatchComputeProgramIndirect, 10161) \
    CMD(DrawNullGeometry, 10162) \
    CMD(DrawNullGeometryIndirect, 10163) \
    CMD(DrawProceduralIndexed, 10164) \
    CMD(DrawProceduralIndexedIndirect, 10165) \
    CMD(DestroyGpuProgram, 10167) \
    CMD(SetStereoTarget, 10168) \
    CMD(DiscardActiveTargets, 10169) \
    CMD(SetSinglePassStereo, 10170) \
    CMD(SendVRModuleEvent, 10171) \
    CMD(CreateGpuProgram, 10175) \
    CMD(SetTextureName, 10176) \
    CMD(SetRenderSurfaceName, 10177) \
    CMD(SetBufferName, 10178) \
    CMD(SetGpuProgramName, 10179) \
    CMD(SetActiveDisplay, 10180) \
    CMD(ProcessAsyncTextureUploads, 10181) \
    CMD(WaitForAsyncTextureUpload, 10182)
// clang-format on

enum GfxCommandId : uint32_t
{
    // These commands have names of their own because their id or payload does not follow from one
    // operation's signature. The shader command, for instance, carries prepared values in place of
    // the property sheet that the operation takes.
    kGfxCommandSetShadersOnRenderThread = 10035,
    // Same number as the PresentFrame entry of the list above. Presenting with and without a
    // target is one command, and the target travels in its record.
    kGfxCommandPresentFrame = 10082,
    kGfxCommandQuitWorker = 10106,
    kGfxCommandReleaseDynamicVBOChunk = 10114,
    kGfxCommandDrawDynamicVBOChunk = 10115,
    kGfxCommandReclaimDevice = 10130,
    kGfxCommandYieldDevice = 10131,
    // Lies above the highest fixed id, 10182, so a generated id cannot collide with a listed one.
    kGfxCommandGeneratedBase = 10200,
    // One past the last generated id. With 300 operations the generated ids would run from 10200
    // to 10499 and the limit would be 10500.
    kGfxCommandLimit = kGfxCommandGeneratedBase + kGfxOperationCount,
};

namespace GfxCommandIdsDetail
{
// Indexed by operation, not by command id. Two operations may share an id, so the table cannot be
// inverted without a choice between them.
struct Table
{
    uint32_t ids[kGfxOperationCount];
    constexpr Table() : ids()
    {
        // Every slot gets its generated id first, and the passes below overwrite some of them, so
        // this loop has to stay in front. An unlisted operation with index 7 keeps 10207, while
        // Clear ends as 10003 whatever its index is.
        for (int i = 0; i < kGfxOperationCount; ++i)
            ids[i] = kGfxCommandGeneratedBase + static_cast<uint32_t>(i);
// Expands to one assignment per list entry. A name without a matching kGfxOp_ constant stops the
// build, so the list cannot keep an entry for an operation that was removed.
#define TARVO_GFX_COMMAND_ID_SET(name, id) ids[kGfxOp_##name] = id;
        TARVO_GFX_OP_COMMAND_IDS(TARVO_GFX_COMMAND_ID_SET)
#undef TARVO_GFX_COMMAND_ID_SET
        ids[kGfxOp_SetShadersMainThread] = kGfxCommandSetShadersOnRenderThread;
        // Gives both present operations the id 10082, so the reader needs one case for them.
        ids[kGfxOp_PresentFrameWithTarget] = kGfxCommandPresentFrame;
        // The two names cross over because they take opposite sides: when the calling thread
        // acquires the device, the render thread has to yield it, and when the caller releases it,
        // the render thread reclaims it.
        ids[kGfxOp_AcquireDeviceOnThisThread] = kGfxCommandYieldDevice;
        ids[kGfxOp_ReleaseDeviceFromThisThread] = kGfxCommandReclaimDevice;
    }
};
// Being inline and constexpr, the table is one object for the whole program and needs no
// initialisation at run time, so static constructors may use it.
inline constexpr Table kTable;
} // namespace GfxCommandIdsDetail

// There is no range check: op has to be below kGfxOperationCount. With a constant argument the
// result is itself a constant.
constexpr uint32_t GfxCommandIdOf(GfxOperationId op)
{
    return GfxCommandIdsDetail::kTable.ids[op];
}
