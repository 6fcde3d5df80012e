#pragma once
// The device operation list, written once in declaration order (the virtual-table order that the
// command ids and the threaded client follow). Each line:
//   OP(KIND, result, Name, (parameters), (arguments), fallback)
// KIND BACKEND: abstract in the base, every concrete device supplies it (the null device answers
//               the fallback); BASE: implemented by the base class in its .cpp; NOOP: the base
//               answers the fallback inline. The interface, the null device, the recording device
//               and the operation ids are generated from it.
// clang-format off
#define TARVO_GFX_DEVICE_OPERATIONS(OP) \
    OP(BASE, void, InvalidateState, (), (), ) \
    OP(BASE, void, BeginPluginRendering, (), (), ) \
    OP(BASE, void, EndPluginRendering, (), (), ) \
    OP(NOOP, int, GetRendererApiLevel, (), (), 0) \
    OP(BASE, void, SetActiveTier, (int tier), (tier), ) \
    OP(BASE, void, SetMaxQueuedFrames, (int count), (count), ) \
    OP(BACKEND, void, Clear, (uint32_t clearFlags, const float color[4], float depth, uint32_t stencil), (clearFlags, color, depth, stencil), ) \
    OP(BASE, void, SetFlipProjectionY, (bool flip), (flip), ) \
    OP(NOOP, void, BlendBarrier, (), (), ) \
    OP(BASE, int, GetRenderJobCount, (), (), 1) \
    OP(NOOP, int, GetMinRenderNodesPerJob, (), (), 128) \
    OP(BACKEND, GfxBlendState*, CreateBlendState, (const GfxBlendDesc& desc), (desc), nullptr) \
    OP(BACKEND, GfxDepthState*, CreateDepthState, (const GfxDepthDesc& desc), (desc), nullptr) \
    OP(BACKEND, GfxStencilState*, CreateStencilState, (const GfxStencilDesc& desc), (desc), nullptr) \
    OP(BACKEND, GfxRasterState*, CreateRasterState, (const GfxRasterDesc& desc), (desc), nullptr) \
    OP(BACKEND, void, SetBlendState, (const GfxBlendState* state), (state), ) \
    OP(BACKEND, void, SetRasterState, (const GfxRasterState* state), (state), ) \
    OP(BACKEND, void, SetDepthState, (const GfxDepthState* state), (state), ) \
    OP(BACKEND, void, SetStencilState, (const GfxStencilState* state, int stencilRef), (state, stencilRef), ) \
    OP(BASE, void, SetStencilRef, (int stencilRef), (stencilRef), ) \
    OP(BASE, void, SetGlobalStencilRefBits, (int bits), (bits), ) \
    OP(BACKEND, void, SetSRGBWrite, (bool enabled), (enabled), ) \
    OP(BACKEND, bool, GetSRGBWrite, (), (), false) \
    OP(BASE, void, SetInvertWinding, (bool invert), (invert), ) \
    OP(BASE, void, SetForcedCullMode, (int cullMode), (cullMode), ) \
    OP(BACKEND, void, SetWireframe, (bool enabled), (enabled), ) \
    OP(BACKEND, bool, GetWireframe, (), (), false) \
    OP(BASE, void, SetWorldMatrixAndType, (const Matrix4x4f& matrix, int transformType), (matrix, transformType), ) \
    OP(BASE, void, SetWorldMatrix, (const Matrix4x4f& matrix), (matrix), ) \
    OP(BASE, void, SetViewMatrix, (const Matrix4x4f& matrix), (matrix), ) \
    OP(BASE, void, SetProjectionMatrix, (const Matrix4x4f& matrix), (matrix), ) \
    OP(BASE, void, UpdateViewProjectionMatrix, (), (), ) \
    OP(BASE, const Matrix4x4f&, GetWorldViewMatrix, (), (), ) \
    OP(BASE, const Matrix4x4f&, GetWorldMatrix, (), (), ) \
    OP(BASE, const Matrix4x4f&, GetViewMatrix, (), (), ) \
    OP(BASE, const Matrix4x4f&, GetProjectionMatrix, (), (), ) \
    OP(BASE, const Matrix4x4f&, GetDeviceProjectionMatrix, (), (), ) \
    OP(BASE, void, CalculateDeviceProjection, (Matrix4x4f& matrix, bool leaveUnchanged, bool flipY), (matrix, leaveUnchanged, flipY), ) \
    OP(BACKEND, void, SetNegativeScaleWinding, (bool negativeScale), (negativeScale), ) \
    OP(BACKEND, void, SetViewport, (const RectInt& rect), (rect), ) \
    OP(BACKEND, RectInt, GetViewport, (), (), RectInt()) \
    OP(BACKEND, void, SetScissorRect, (const RectInt& rect), (rect), ) \
    OP(BACKEND, void, DisableScissor, (), (), ) \
    OP(BACKEND, bool, IsScissorEnabled, (), (), false) \
    OP(BACKEND, RectInt, GetScissorRect, (), (), RectInt()) \
    OP(BACKEND, void, SetTextures, (int stage, int count, const GfxTextureBinding* bindings), (stage, count, bindings), ) \
    OP(BACKEND, void, SetTextureParams, (TextureID texture, TextureDimension dimension, const GfxTextureParams& params), (texture, dimension, params), ) \
    OP(BACKEND, void, ApplyShaderProperties, (const ShaderPropertySheet& properties), (properties), ) \
    OP(BASE, void, ApplySharedShaderProperties, (ShaderPropertySheet* properties), (properties), ) \
    OP(BASE, GpuProgram*, CreateGpuProgram, (int programType, const char* source, GpuProgramOutput* output), (programType, source, output), nullptr) \
    OP(BACKEND, void, SetShadersMainThread, (GpuProgram* const* programs, const GpuProgramParameters* const* params, const ShaderPropertySheet* sheet), (programs, params, sheet), ) \
    OP(BACKEND, bool, IsShaderActive, (int stage), (stage), false) \
    OP(BASE, void, ApplyPass, (const GfxPassApplication& pass), (pass), ) \
    OP(BACKEND, void, DestroySubProgram, (Pallastre::SubProgram* subProgram), (subProgram), ) \
    OP(BASE, void, DestroyGpuProgram, (GpuProgram* program), (program), ) \
    OP(NOOP, void, UpdateConstantBuffer, (int id, size_t size, const void* data), (id, size, data), ) \
    OP(BACKEND, GfxBuffer*, CreateBuffer, (const GfxBufferDesc& desc, const void* initialData), (desc, initialData), nullptr) \
    OP(BACKEND, void, UpdateBuffer, (GfxBuffer* buffer, const void* data), (buffer, data), ) \
    OP(BACKEND, void*, BeginBufferWrite, (GfxBuffer* buffer, size_t offset, size_t size), (buffer, offset, size), nullptr) \
    OP(BACKEND, void, EndBufferWrite, (GfxBuffer* buffer, size_t bytesWritten), (buffer, bytesWritten), ) \
    OP(BACKEND, void, DeleteBuffer, (GfxBuffer* buffer), (buffer), ) \
    OP(NOOP, VertexDeclaration*, GetVertexDeclaration, (const VertexChannelLayout& layout), (layout), nullptr) \
    OP(NOOP, void, DrawBuffers, (GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides, int streamCount, const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration), (indexBuffer, vertexBuffers, strides, streamCount, ranges, rangeCount, declaration), ) \
    OP(NOOP, void, DrawBuffersIndirect, (GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, int streamCount, VertexDeclaration* declaration, uint32_t channelMask, int topology, ComputeBufferID argsBuffer, uint32_t byteOffset), (indexBuffer, vertexBuffers, streamCount, declaration, channelMask, topology, argsBuffer, byteOffset), ) \
    OP(BASE, void, ScheduleGeometryJobs, (GeometryJobFunc func, const GeometryJobData* records, int count), (func, records, count), ) \
    OP(BASE, JobFence, ScheduleDynamicGeometryJobs, (DynamicGeometryJobFunc func, DynamicGeometryReleaseFunc release, DynamicGeometryContinuation continuation, DynamicGeometryJobData* records, int count, GfxPrimitiveType topology, DynamicVBOChunk& chunk), (func, release, continuation, records, count, topology, chunk), JobFence()) \
    OP(BASE, void, ReleaseGeometryJob, (GeometryJobHandle handle), (handle), ) \
    OP(BASE, void, EndGeometryJobFrame, (), (), ) \
    OP(BASE, void, SyncPendingJobs, (), (), ) \
    OP(BASE, bool, BeginDynamicBatch, (uint32_t shaderChannels, uint32_t meshChannels, uint32_t stride, VertexDeclaration* declaration, uint32_t vertexCapacity, uint32_t indexCapacity, GfxPrimitiveType topology), (shaderChannels, meshChannels, stride, declaration, vertexCapacity, indexCapacity, topology), false) \
    OP(BASE, bool, AddMeshToDynamicBatch, (const Matrix4x4f& matrix, const DynamicBatchMesh& mesh), (matrix, mesh), false) \
    OP(BASE, void, EndDynamicBatch, (int transformType), (transformType), ) \
    OP(BASE, void, CountSetPassCall, (), (), ) \
    OP(BASE, void, ReleaseSharedObject, (ThreadSharedObject* object, MemLabel label), (object, label), ) \
    OP(BASE, void, ReleaseSharedTextureData, (SharedTextureData* data), (data), ) \
    OP(BASE, void, ReleaseAsyncJobData, (ThreadSharedObject* object), (object), ) \
    OP(NOOP, GpuSkinPoseBuffer*, CreateGpuSkinPoseBuffer, (), (), nullptr) \
    OP(NOOP, void, DeleteGpuSkinPoseBuffer, (GpuSkinPoseBuffer* buffer), (buffer), ) \
    OP(NOOP, void, UpdateGpuSkinPoseBuffer, (GpuSkinPoseBuffer* buffer, const void* data), (buffer, data), ) \
    OP(NOOP, void, SkinOnGpu, (const GpuSkinningInfo& info), (info), ) \
    OP(BASE, RenderSurfaceHandle, CreateRenderColorSurface, (TextureID texture, int width, int height, int samples, int depth, TextureDimension dimension, int format, uint32_t flags), (texture, width, height, samples, depth, dimension, format, flags), nullptr) \
    OP(BASE, RenderSurfaceHandle, CreateRenderDepthSurface, (TextureID texture, int width, int height, int samples, int depth, TextureDimension dimension, int depthFormat, uint32_t flags), (texture, width, height, samples, depth, dimension, depthFormat, flags), nullptr) \
    OP(BASE, void, DestroyRenderSurface, (RenderSurfaceHandle& surface), (surface), ) \
    OP(BACKEND, void, ResolveColorSurface, (RenderSurfaceHandle source, RenderSurfaceHandle destination), (source, destination), ) \
    OP(NOOP, void, ResolveDepthIntoTexture, (RenderSurfaceHandle color, RenderSurfaceHandle depth), (color, depth), ) \
    OP(BACKEND, void, DiscardContents, (RenderSurfaceHandle surface), (surface), ) \
    OP(NOOP, void, ResetActiveTargetsClearedFlag, (), (), ) \
    OP(NOOP, void, ResetSurfaceClearedFlag, (RenderSurfaceHandle surface), (surface), ) \
    OP(BACKEND, RenderSurfaceHandle, GetActiveRenderColorSurface, (int index), (index), nullptr) \
    OP(BACKEND, RenderSurfaceHandle, GetActiveRenderDepthSurface, (), (), nullptr) \
    OP(BACKEND, int, GetActiveRenderTargetCount, (), (), 0) \
    OP(BASE, int, GetActiveRenderTargets, (RenderSurfaceHandle* colors, RenderSurfaceHandle* depth), (colors, depth), 0) \
    OP(BASE, int, GetCurrentTargetWidth, (), (), 0) \
    OP(BASE, int, GetCurrentTargetHeight, (), (), 0) \
    OP(BASE, bool, IsCurrentTargetBackBuffer, (), (), false) \
    OP(BASE, RenderSurfaceHandle, GetBackBufferColorSurface, (), (), nullptr) \
    OP(BASE, RenderSurfaceHandle, GetBackBufferDepthSurface, (), (), nullptr) \
    OP(BASE, void, SetBackBufferColorDepthSurface, (RenderSurfaceHandle color, RenderSurfaceHandle depth), (color, depth), ) \
    OP(BACKEND, size_t, GetRenderSurfaceStructSize, (bool isColor), (isColor), sizeof(RenderSurfaceBase)) \
    OP(BASE, RenderSurfaceHandle, AllocRenderSurface, (bool isColor), (isColor), nullptr) \
    OP(BASE, void, DeallocRenderSurface, (RenderSurfaceHandle surface), (surface), ) \
    OP(BACKEND, bool, CreateColorSurfaceStorage, (RenderSurfaceHandle surface, int format), (surface, format), true) \
    OP(BACKEND, bool, CreateDepthSurfaceStorage, (RenderSurfaceHandle surface, int depthFormat), (surface, depthFormat), true) \
    OP(BACKEND, void, DestroyRenderSurfaceStorage, (RenderSurfaceHandle surface), (surface), ) \
    OP(BASE, void, CopyRenderSurfaceDesc, (RenderSurfaceHandle destination, const RenderSurfaceBase* source), (destination, source), ) \
    OP(NOOP, void, AliasRenderSurfaceStorage, (RenderSurfaceHandle surface, TextureID source), (surface, source), ) \
    OP(BASE, bool, IsRenderTextureSizeSupported, (int width, int height, int format, TextureDimension dimension), (width, height, format, dimension), true) \
    OP(NOOP, void, SetSurfaceFlags, (RenderSurfaceHandle surface, uint32_t flags), (surface, flags), ) \
    OP(BASE, TextureID, AllocateTextureID, (), (), TextureID()) \
    OP(NOOP, void, FreeTextureID, (TextureID texture), (texture), ) \
    OP(BASE, void, RegisterNativeTexture, (TextureID texture, intptr_t nativeTexture, TextureDimension dimension), (texture, nativeTexture, dimension), ) \
    OP(BASE, void, UnregisterNativeTexture, (TextureID texture), (texture), ) \
    OP(BACKEND, void, UploadTexture2D, (TextureID texture, TextureDimension dimension, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace), (texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags, usageMode, colorSpace), ) \
    OP(BACKEND, void, UploadTextureSubData2D, (TextureID texture, const uint8_t* data, size_t dataSize, int mip, int x, int y, int width, int height, int format), (texture, data, dataSize, mip, x, y, width, height, format), ) \
    OP(BACKEND, void, UploadTextureCube, (TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int width, int format, int mipCount, uint32_t uploadFlags, int colorSpace), (texture, data, dataSize, faceDataSize, width, format, mipCount, uploadFlags, colorSpace), ) \
    OP(BACKEND, void, UploadTexture3D, (TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format, int mipCount, uint32_t uploadFlags), (texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags), ) \
    OP(BACKEND, void, DeleteTexture, (TextureID texture), (texture), ) \
    OP(NOOP, void, UploadTexture2DArray, (TextureID texture, const uint8_t* data, size_t sliceSize, int width, int height, int sliceCount, int format, int mipCount, uint32_t uploadFlags), (texture, data, sliceSize, width, height, sliceCount, format, mipCount, uploadFlags), ) \
    OP(NOOP, void, UploadTextureCubeArray, (TextureID texture, const uint8_t* data, size_t faceSize, int width, int cubeCount, int format, int mipCount, uint32_t uploadFlags), (texture, data, faceSize, width, cubeCount, format, mipCount, uploadFlags), ) \
    OP(NOOP, void, GenerateRenderSurfaceMips, (RenderSurfaceHandle surface), (surface), ) \
    OP(NOOP, void, CopyTexture, (TextureID source, TextureID destination), (source, destination), ) \
    OP(NOOP, void, CopyTextureElement, (TextureID source, int sourceElement, int sourceMip, int sourceUnused, TextureID destination, int destinationElement, int destinationMip, int destinationUnused), (source, sourceElement, sourceMip, sourceUnused, destination, destinationElement, destinationMip, destinationUnused), ) \
    OP(NOOP, void, CopyTextureRegion, (TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height, TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY), (source, sourceElement, sourceMip, sourceX, sourceY, width, height, destination, destinationElement, destinationMip, destinationX, destinationY), ) \
    OP(BASE, void, CreateSparseTexture, (TextureID texture, int width, int height, int format, int mipCount, int colorSpace, int& tileWidth, int& tileHeight), (texture, width, height, format, mipCount, colorSpace, tileWidth, tileHeight), ) \
    OP(NOOP, void, UploadSparseTextureTile, (TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, size_t size, int rowBytes), (texture, tileX, tileY, mip, data, size, rowBytes), ) \
    OP(BACKEND, bool, CanRenderFrame, (), (), true) \
    OP(NOOP, void, CommitVertexDeclarations, (), (), ) \
    OP(BACKEND, void, BeginFrame, (), (), ) \
    OP(BACKEND, void, EndFrame, (), (), ) \
    OP(BACKEND, void, PresentFrame, (), (), ) \
    OP(BASE, void, PresentFrameWithTarget, (int target), (target), ) \
    OP(BASE, void, SetDynamicVBOFrame, (uint32_t frame), (frame), ) \
    OP(BACKEND, bool, IsValidState, (), (), true) \
    OP(NOOP, bool, HandleInvalidState, (), (), true) \
    OP(NOOP, void, RealDeviceHook, (), (), ) \
    OP(NOOP, void, Flush, (), (), ) \
    OP(BACKEND, void, FinishRendering, (), (), ) \
    OP(NOOP, uint32_t, InsertCpuFence, (), (), 0) \
    OP(NOOP, uint32_t, GetNextCpuFence, (), (), 0) \
    OP(NOOP, void, WaitOnCpuFence, (uint32_t fence), (fence), ) \
    OP(NOOP, void, AcquireDeviceOnThisThread, (), (), ) \
    OP(NOOP, void, ReleaseDeviceFromThisThread, (), (), ) \
    OP(BASE, void, ImmediateVertex, (float x, float y, float z), (x, y, z), ) \
    OP(BASE, void, ImmediateNormal, (float x, float y, float z), (x, y, z), ) \
    OP(BASE, void, ImmediateColor, (float r, float g, float b, float a), (r, g, b, a), ) \
    OP(BASE, void, ImmediateTexCoordAll, (float x, float y, float z), (x, y, z), ) \
    OP(BASE, void, ImmediateTexCoord, (int unit, float x, float y, float z), (unit, x, y, z), ) \
    OP(BASE, void, ImmediateBegin, (GfxPrimitiveType type, uint32_t channelMask), (type, channelMask), ) \
    OP(BASE, void, ImmediateEnd, (), (), ) \
    OP(BACKEND, bool, ReadbackScreenPixels, (int x, int y, int width, int height, uint8_t* rgba), (x, y, width, height, rgba), false) \
    OP(BACKEND, bool, ReadbackImage, (ImageReference& image, int x, int y, int width, int height, int destinationX, int destinationY), (image, x, y, width, height, destinationX, destinationY), false) \
    OP(BACKEND, void, GrabIntoRenderTexture, (RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height), (color, depth, x, y, width, height), ) \
    OP(BACKEND, void, PrepareForDraw, (), (), ) \
    OP(NOOP, void, AfterDrawBuffers, (), (), ) \
    OP(NOOP, void, RecreateBackBuffer, (int argument), (argument), ) \
    OP(BASE, void, ResetFrameStats, (), (), ) \
    OP(BASE, void, BeginFrameStatsTiming, (), (), ) \
    OP(BASE, void, EndFrameStatsTiming, (), (), ) \
    OP(BASE, void, SaveFrameStats, (), (), ) \
    OP(BASE, void, RestoreFrameStats, (), (), ) \
    OP(NOOP, void, SynchronizeFrameStats, (), (), ) \
    OP(BASE, void, SetGlobalDepthBias, (float bias, float slopeBias), (bias, slopeBias), ) \
    OP(BASE, void, GetGlobalDepthBias, (float& bias, float& slopeBias), (bias, slopeBias), ) \
    OP(NOOP, void, SetTextureName, (TextureID texture, const char* name), (texture, name), ) \
    OP(NOOP, void, SetRenderSurfaceName, (RenderSurfaceHandle surface, const char* name), (surface, name), ) \
    OP(NOOP, void, SetBufferName, (GfxBuffer* buffer, const char* name), (buffer, name), ) \
    OP(NOOP, void, SetGpuProgramName, (GpuProgram* program, const char* name), (program, name), ) \
    OP(NOOP, void, SetBatchingKind, (int kind), (kind), ) \
    OP(NOOP, void, BeforeComputeDispatch, (int shaderID, const void* kernel, int groupsX, int groupsY, int groupsZ), (shaderID, kernel, groupsX, groupsY, groupsZ), ) \
    OP(BACKEND, void, RecreateDeviceResources, (), (), ) \
    OP(NOOP, void, WakeRenderThread, (), (), ) \
    OP(NOOP, int, GetDefaultRenderTextureFormat, (), (), 0) \
    OP(NOOP, int, GetDefaultHDRRenderTextureFormat, (), (), 2) \
    OP(NOOP, void*, GetNativeDevicePointer, (), (), nullptr) \
    OP(NOOP, intptr_t, GetNativeTexturePointer, (TextureID texture), (texture), 0) \
    OP(NOOP, void*, GetNativeBufferPointer, (GfxBuffer* buffer), (buffer), nullptr) \
    OP(NOOP, void*, GetNativeBufferHandle, (GfxBuffer* buffer), (buffer), nullptr) \
    OP(NOOP, void*, GetNativeComputeBufferPointer, (ComputeBufferID buffer), (buffer), nullptr) \
    OP(NOOP, RenderSurfaceHandle, GetRealRenderSurface, (RenderSurfaceHandle surface), (surface), surface) \
    OP(BASE, void, SendPluginEvent, (int eventID), (eventID), ) \
    OP(BASE, void, InvokePluginCallback, (PluginRenderCallback callback, int eventID), (callback, eventID), ) \
    OP(BASE, ComputeBufferID, AllocateComputeBufferID, (), (), 0) \
    OP(NOOP, void, FreeComputeBufferID, (ComputeBufferID buffer), (buffer), ) \
    OP(NOOP, void, SetComputeBufferData, (ComputeBufferID buffer, const void* data, size_t size), (buffer, data, size), ) \
    OP(NOOP, void, GetComputeBufferData, (ComputeBufferID buffer, void* destination, size_t size), (buffer, destination, size), ) \
    OP(NOOP, void, SetComputeBufferCounterValue, (ComputeBufferID buffer, uint32_t value), (buffer, value), ) \
    OP(NOOP, void, CopyComputeBufferCount, (ComputeBufferID source, ComputeBufferID destination, uint32_t offset), (source, destination, offset), ) \
    OP(NOOP, void, SetRandomWriteTargetTexture, (int index, TextureID texture), (index, texture), ) \
    OP(NOOP, void, SetRandomWriteTargetBuffer, (int index, ComputeBufferID buffer), (index, buffer), ) \
    OP(NOOP, void, ClearRandomWriteTargets, (), (), ) \
    OP(NOOP, bool, HasRandomWriteTargets, (), (), false) \
    OP(NOOP, ComputeProgramHandle*, CreateComputeProgram, (const uint8_t* source, size_t size), (source, size), nullptr) \
    OP(NOOP, void, DestroyComputeProgram, (ComputeProgramHandle*& program), (program), ) \
    OP(NOOP, void, ResolveComputeProgramResources, (ComputeProgramHandle* program, int kernel), (program, kernel), ) \
    OP(NOOP, void, CreateComputeConstantBuffers, (int count, const uint32_t* sizes, ComputeBufferID* handles), (count, sizes, handles), ) \
    OP(NOOP, void, DestroyComputeConstantBuffers, (int count, const ComputeBufferID* handles), (count, handles), ) \
    OP(NOOP, void, CreateComputeBuffer, (ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags), (buffer, count, stride, flags), ) \
    OP(NOOP, void, DestroyComputeBuffer, (ComputeBufferID buffer), (buffer), ) \
    OP(NOOP, void, SetComputeUniform, (ComputeProgramHandle* program, int parameter, size_t count, const void* data), (program, parameter, count, data), ) \
    OP(NOOP, void, UpdateComputeConstantBuffers, (int count, const ComputeBufferID* buffers, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes, const uint32_t* dataOffsets, const int* bindIndices), (count, buffers, dirtyMask, data, sizes, dataOffsets, bindIndices), ) \
    OP(NOOP, void, UpdateComputeResources, (int textureCount, const GfxTextureBinding* textures, int bufferCount, const ComputeBufferID* buffers), (textureCount, textures, bufferCount, buffers), ) \
    OP(NOOP, void, SetComputeProgram, (ComputeProgramHandle* program), (program), ) \
    OP(NOOP, bool, DispatchComputeProgram, (ComputeProgramHandle* program, int groupsX, int groupsY, int groupsZ), (program, groupsX, groupsY, groupsZ), true) \
    OP(NOOP, bool, DispatchComputeProgramIndirect, (ComputeProgramHandle* program, ComputeBufferID argsBuffer, uint32_t offset), (program, argsBuffer, offset), true) \
    OP(NOOP, void, DrawNullGeometry, (int topology, int vertexCount, int instanceCount), (topology, vertexCount, instanceCount), ) \
    OP(NOOP, void, DrawNullGeometryIndirect, (int topology, ComputeBufferID argsBuffer, uint32_t offset), (topology, argsBuffer, offset), ) \
    OP(NOOP, void, DrawProceduralIndexed, (int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int baseVertex), (topology, indexBuffer, indexCount, instanceCount, baseVertex), ) \
    OP(NOOP, void, DrawProceduralIndexedIndirect, (int topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, uint32_t offset), (topology, indexBuffer, argsBuffer, offset), ) \
    OP(NOOP, void, SetStereoTarget, (int eye), (eye), ) \
    OP(NOOP, void, DiscardActiveTargets, (bool flag), (flag), ) \
    OP(BASE, void, SetSinglePassStereo, (int mode), (mode), ) \
    OP(BASE, void, SetStereoScaleOffset, (float scaleX, float scaleY, float offsetX, float offsetY), (scaleX, scaleY, offsetX, offsetY), ) \
    OP(NOOP, void, SendVRModuleEvent, (int valueA, int valueB), (valueA, valueB), ) \
    OP(NOOP, bool, BackendQuery, (), (), true) \
    OP(NOOP, void*, GetDeviceCacheKey, (int renderer), (renderer), nullptr) \
    OP(NOOP, int, ReservedQuery, (), (), 0) \
    OP(NOOP, bool, SetActiveDisplay, (int display), (display), false) \
    OP(BASE, void, ProcessAsyncTextureUploads, (int timeSliceMs, int bufferSize, int flags), (timeSliceMs, bufferSize, flags), ) \
    OP(BASE, void, WaitForAsyncTextureUpload, (int flags, const void* request, uint64_t requestTag, int bufferSize), (flags, request, requestTag, bufferSize), ) \
    OP(NOOP, bool, RequiresJobSynchronization, (), (), false) \
    OP(NOOP, bool, EndsFrameInPlayerLoop, (), (), true) \
    OP(BASE, void, SaveMatrixState, (GfxDeviceMatrixState& state), (state), ) \
    OP(BASE, void, RestoreMatrixState, (const GfxDeviceMatrixState& state), (state), ) \
    OP(BASE, void, CopyStateFrom, (const GfxDevice& other), (other), ) \
    OP(BASE, void, ExecuteAsync, (int count, DeviceAsyncFunc func, void* const* records, void* userData, const JobFence& dependency), (count, func, records, userData, dependency), ) \
    OP(NOOP, void*, AllocateDeviceRecord, (), (), nullptr) \
    OP(BASE, void, FillDeviceRecord, (void*& handle, void* source, int value), (handle, source, value), ) \
    OP(BASE, void, FreeDeviceRecord, (void*& handle), (handle), ) \
    OP(BACKEND, DynamicVBO*, CreateDynamicVBO, (), (), nullptr) \
    OP(BACKEND, void, SetRenderTargetsImpl, (const RenderTargetSetup& setup), (setup), )
// clang-format on
