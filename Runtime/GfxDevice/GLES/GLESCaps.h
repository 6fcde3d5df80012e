#pragma once
// What the OpenGL ES lower layer knows about its context: the context level and the capability
// fields its wrappers, tables and uploads read. Field names follow the engine's capability record;
// once that record exists, capability detection fills it and this block travels inside it.
#include <cstdint>

enum GLContextLevel : int
{
    kGLContextLevelNone = 0,
    kGLContextLevelES2 = 1,
    kGLContextLevelES3 = 2,
    kGLContextLevelES31 = 3,
    kGLContextLevelES31AEP = 4,
    kGLContextLevelDesktopFirst = 5,
    kGLContextLevelDesktopLast = 12,
};

inline bool IsGLESLevel(int level)
{
    return level >= kGLContextLevelES2 && level <= kGLContextLevelES31AEP;
}
inline bool IsGLDesktopLevel(int level)
{
    return level >= kGLContextLevelDesktopFirst && level <= kGLContextLevelDesktopLast;
}

struct GLESCaps
{
    int glesLevel = 0;
    bool glesForceClamped = false;

    // Driver strings and identity.
    char deviceName[128] = {};
    char deviceVendor[128] = {};
    char apiVersionString[128] = {};
    int glesVersionFromString = 0;
    int glesMajorVersion = 0;
    int glesMinorVersion = 0;
    int shaderLevel = 0;
    int supportedGpuProgramTypes[4] = {};
    int supportedGpuProgramTypeCount = 0;

    bool glesIsPowerVR = false, glesIsMali = false, glesIsAdreno = false, glesIsVivante = false;
    bool glesUsesMaliWorkarounds = false;
    bool glesIsDesktop = false, glesAboveES2 = false, glesDesktopContext = false;
    bool glesAtLeastES3 = false, glesAtLeastES31 = false;

    // Programs and buffers.
    bool hasComputeShaders = false, glesHasTessellation = false, glesHasGeometryShaders = false;
    bool glesHasUniformBuffers = false;
    int glesMaxUniformBlockSize = 0, glesMaxUniformBufferBindings = 0;
    int glesMaxStorageBufferBindings = 0, glesMaxAtomicCounterBufferBindings = 0;
    bool hasInstancing = false, glesHasBaseVertex = false, glesHasDrawIndirect = false;
    bool glesHasClipDistance = false;
    int glesMaxVertexAttributes = 0;
    bool glesHasMapBufferRange = false, glesHasCopyBuffer = false;
    int glesBufferCopyMode = 1;

    // Textures.
    int maxTextureUnits = 0, maxTextureSize = 0;
    bool has3DTextures = false, has2DArrayTextures = false, hasCubeArrayTextures = false;
    bool glesHasTextureBuffer = false, glesHasTextureStorage = false, glesHasTextureMaxLevel = false;
    bool hasMipMaxLevel = false, hasMipLevelBias = false;
    bool hasSRGBReadWrite = false, glesHasSRGBDecode = false;
    int glesTextureSwizzleMode = 0;
    bool hasAnisotropicFiltering = false;
    int maxAnisotropy = 1;
    bool hasShadowMapFormat = false, glesHasSamplerObjects = false, glesHasCopyImage = false;
    bool hasSparseTextures = false;
    bool glesHasPackedDepthStencil = false, glesHasDepth24 = false, glesHasNVDepthNonlinear = false;
    bool supportsTextureFormat[64] = {};
    bool hasDepthTextures = false, hasRGTextures = false;
    bool hasFloatColorBuffers = false, hasHalfColorBuffers = false, hasPackedFloatColorBuffers = false;
    bool has2101010Textures = false, hasNorm16Textures = false;
    // By render-texture format; filled by the attach probe once the enum tables exist.
    bool supportsRenderTextureFormat[26] = {};

    // Framebuffers.
    bool hasMultiSample = false, glesHasFramebufferBlit = false, glesHasMSAAResolve = false;
    bool glesHasBlitScaled = false, glesHasCoverageSample = false, glesHasInvalidateFramebuffer = false;
    bool glesHasES2Compatibility = false, glesHasDebugLabel = false;
};

class GLWrapperGLES;

// Fills the block from the live context: strings, limits and extension tests (the wrapper's entry
// points must be loaded). Lowers the requested level to what the context reports (level 1 asks GL
// nothing about its version); prints the driver strings and extensions to the console.
void FillGLESCaps(GLWrapperGLES& gl, GLESCaps& caps, int& level);
// Whether a 16 x 16 colour texture of the render-texture format makes a complete framebuffer.
bool CanAttachRenderTextureFormat(GLWrapperGLES& gl, int renderTextureFormat);
void ProbeRenderTextureFormatsGLES(GLWrapperGLES& gl, GLESCaps& caps);
