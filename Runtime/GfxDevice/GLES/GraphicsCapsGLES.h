#pragma once
// OpenGL ES context levels and the capability detection that fills the engine's capability record
// from the live context.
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

struct GraphicsCaps;
class GLWrapperGLES;

// Fills the record from the context's version, strings, limits and extensions (the wrapper's entry
// points must be loaded). Lowers the requested level to what the context reports (level 1 asks GL
// nothing about its version) and stores it; prints the driver strings and the extensions.
void FillGraphicsCapsGLES(GLWrapperGLES& gl, GraphicsCaps& caps, int& level);
// Whether a 16 x 16 colour texture of the render-texture format makes a complete framebuffer.
bool CanAttachRenderTextureFormat(GLWrapperGLES& gl, int renderTextureFormat);
// Fills supportsRenderTextureFormat; runs once the enum tables exist.
void ProbeRenderTextureFormatsGLES(GLWrapperGLES& gl, GraphicsCaps& caps);

// Small predicates the detection shares.
bool HasRGTexturesGLES(GLWrapperGLES& gl, int level, bool clamped);
bool HasMultisampledRenderToTextureGLES(GLWrapperGLES& gl, bool clamped);
bool HasMRTGLES(GLWrapperGLES& gl, int level);
bool HasDisjointTimerQueryGLES(GLWrapperGLES& gl, const GraphicsCaps& caps, bool clamped);
