#pragma once
// What the graphics device can do: one process-wide record with conservative defaults, filled by
// the active back end while the device is created, completed by InitRenderPathSupport, then read
// without locks (only activeTier changes later).
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

enum
{
    kTextureFormatSlotCount = 64,
    kRenderTextureFormatSlotCount = 26,
    kDepthBufferKindCount = 3,
    kMaxSupportedGpuProgramTypes = 10,
};

// Renderer numbers that the start-up check distinguishes.
enum GfxRendererKind
{
    kGfxRendererNone = 4,
    kGfxRendererOpenGLES2 = 8,
    kGfxRendererOpenGLES3 = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

struct GraphicsCaps
{
    GraphicsCaps();

    // Identification.
    core::string deviceName;
    core::string deviceVendor;
    core::string apiVersionString;
    core::string deviceVersion;
    core::string driverVersion;
    int32_t vendorID;
    int32_t deviceID;
    int32_t shaderLevel;
    int32_t activeTier;
    int32_t defaultVertexChannelMask;
    float videoMemoryMB;
    bool usesOpenGLConventions;
    bool usesReversedZ;

    // Limits.
    int32_t maxAnisotropy;
    int32_t maxTextureUnits;
    int32_t maxTextureSize;
    int32_t maxCubeMapSize;
    int32_t maxRenderTextureSize;
    int32_t maxTextureArraySlices;
    int32_t maxRenderTargets;
    int32_t maxRandomWriteTargets;

    // Feature flags, first group.
    bool hasAnisotropicFiltering;
    bool hasMipLevelBias;
    bool hasMipMaxLevel;
    bool hasMultiSample;
    bool hasMultiSampleAutoResolve;
    bool hasMultiviewMultiSample;
    bool hasSeparateAlphaBlend;
    bool hasPerRenderTargetBlend;
    bool hasBlendSubtract;
    bool hasBlendMinMax;
    bool hasBlendLogicOps;
    bool hasBlendAdvanced;
    bool hasBlendAdvancedCoherent;
    bool hasTimerQuery;
    bool hasMipmappedRenderTextures;

    // Format support tables.
    bool supportsTextureFormat[kTextureFormatSlotCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatSlotCount];
    bool supportsRandomWriteFormat[kRenderTextureFormatSlotCount];
    int32_t msaaSampleCountMask[kRenderTextureFormatSlotCount];
    int32_t msaaSampleCountMaskSRGB[kRenderTextureFormatSlotCount];
    int32_t msaaDepthSampleCountMask[kDepthBufferKindCount];

    // Feature flags, second group.
    bool hasHalfFloatFiltering;
    bool hasFloatFiltering;
    bool hasDepthTextureFiltering;
    bool pointShadowsUseColorFormat;
    bool has3DTextures;
    bool has2DArrayTextures;
    bool hasCubeArrayTextures;
    int32_t npotTextures;
    int32_t npotRenderTextures;
    bool hasSRGBReadWrite;
    bool hasComputeShaders;
    bool hasInstancing;
    bool skipsCopyRegionCheck;
    bool hasPointLightShadows;
    bool hasRenderTo3DTextures;
    bool hasNativeShadowMaps;
    bool reportedShadowFlag;
    bool hasDepthTextures;
    bool hasDepthBufferAsTexture;
    bool hasShadowMapFormat;
    bool clearsRenderTargetOnBind;
    bool defaultsCameraOptionOff;
    bool isDesktopClass;
    bool hasTransformFeedbackSkinning;
    bool hasHalfFloatVertexFormat;
    bool hasPrePassPath;
    bool hasDeferredPath;
    // The back end offers the deferred path (only the OpenGL ES filler, under the platform's
    // deferred shading setting); InitRenderPathSupport turns it into hasDeferredPath.
    bool offersDeferredPath;
    bool hasSparseTextures;
    int32_t copyTextureSupport;
    bool isOpenGLES2;
    float infiniteProjectionEpsilonScale;
    // How immediate clears treat a viewport smaller than the target: a device that clears it by
    // itself, or one that must always clear with a quad (no back end sets either: glClear ignores
    // the viewport).
    bool clearsPartialViewports;
    bool forcesQuadClears;
    // Read by mesh code; no back end sets them.
    bool hasNativeQuads;
    bool hasVertexFormatByte;
    bool swizzleVertexColors;
    bool preferStreamingBuffers;

    // OpenGL ES block (zero unless the GLES detection fills it).
    int32_t glesLevel;
    bool glesForceClamped;
    int32_t glesMaxVertexAttributes;
    int32_t glesMaxSamples;
    int32_t glesMaxUniformBufferBindings;
    int32_t glesMaxTransformFeedbackBuffers;
    int32_t glesMaxStorageBufferBindings;
    int32_t glesMaxAtomicCounterBufferBindings;
    int32_t glesMaxUniformBlockSize;
    int32_t glesMaxVertexUniformComponents;
    int32_t glesVersionFromString;
    int32_t supportedGpuProgramTypes[kMaxSupportedGpuProgramTypes];
    int32_t supportedGpuProgramTypeCount;
    int32_t glesDefaultRenderTextureFormat;
    int32_t glesBufferCopyMode;
    bool glesIsPowerVR, glesIsMali, glesIsAdreno, glesIsTegra, glesIsIntel, glesIsNVIDIA, glesIsAMD, glesIsVivante;
    bool glesHasSRGBDecode, glesHasTessellation, glesHasUniformBuffers, glesHasFramebufferBlit;
    int32_t glesBlitFramebufferTarget;
    bool glesHasBlitScaled, glesHasInvalidateFramebuffer;
    int32_t glesTextureSwizzleMode;
    bool glesHasTextureStorage, glesHasTextureBuffer, glesAboveES2, glesHasCopyImage, glesHasDirectStateAccess;
    bool glesDesktopContext, glesHasSamplerObjects, glesHasMapBufferRange, glesHasCopyBuffer, glesAtLeastES31;
    bool glesHasDrawIndirect, glesHasBaseVertex, glesHasPackedDepthStencil, glesAtLeastES3, glesAtLeastES3Draw;
    bool glesHasClipDistance, glesHasShaderTextureLod, glesHasTextureMaxLevel, glesAdrenoDepthCubeBug;
    bool glesUsesMaliWorkarounds, glesIsDesktop, glesHasES2Compatibility, glesHasES2CompatibilityNonIntel;
    bool glesHasCoverageSample, glesHasRenderToMipmaps;
    int32_t glesMajorVersion, glesMinorVersion;
    bool glesHasDebugLabel, glesHasDepth24, glesHasDisjointTimerQuery, glesHasES2TextureStorage;
    bool glesHasES31Compatibility, glesHasES3Compatibility, glesHasGeometryShaders, glesHasHighpFragment;
    bool glesHasInternalFormatQuery, glesHasMRT, glesHasMSAAResolve, glesHasMapBuffer, glesHasMultiview;
    bool glesHasNVDepthNonlinear, glesHasStereo, glesHasVertexTextures, glesIsLegacyES2GPU, glesIsNotDesktop;
    bool glesIsVideoCore, glesNeedsDepthClearWorkaround;

    // Metal block.
    bool metalHasStoreAndResolve, metalIsBelowFamily3, metalHasGPUFamily3, metalHasIndirectArguments;
    bool metalHasBufferOffsetRebind, metalOldStencilFaceOrder, metalHasTextureUsage, metalHasTextureViews;
    // The vendor words of the Metal device's name (any case).
    bool metalIsAMD, metalIsApple, metalIsIntel, metalIsNVIDIA;

    // Completes the record once the back end has filled it: the pre-pass path needs shader level
    // 30, depth render textures and 450 MB of memory (or unknown memory); the deferred path only
    // where the back end offers it.
    void InitRenderPathSupport();
    // Empty when the device is good enough for the renderer kind, else the message to show.
    core::string CheckGPUSupported(int rendererKind) const;
};

GraphicsCaps& GetGraphicsCaps();
// Empties the five strings and releases their memory (device shutdown).
void ReleaseGraphicsCapsStrings();

// Physical memory in megabytes as the capability record sees it: what the player set, else what
// the system reports (0 when unknown).
int GetGraphicsCapsSystemMemoryMB();
// The player sets the platform's figure; a negative value returns to the system's.
void SetGraphicsCapsSystemMemoryMB(int megabytes);
// The memory size rounded up to a power of two and divided by four (what back ends store).
float VideoMemoryMBForSystemMemory(int systemMemoryMB);
