#pragma once
// The rendering surface of one display on OpenGL ES: the system buffer the display shows (a
// framebuffer over an RGBA8 renderbuffer of the display's pixel size), an off-screen target texture
// when the rendering size differs, a multisample buffer, one depth buffer, and the engine render
// surfaces that wrap them for the device. Each group is built and released on its own; the display
// (DisplayManager.h) decides which groups a rebuild touches. Present resolves, copies the target
// into the system buffer, discards what is not needed and hands the system buffer to the frame
// sink. Every operation runs on the thread that holds the device, with the surface's context.
#include <cstdint>

class EAGLContext;
class GLESFrameSink;
struct RenderSurfaceBase;
struct UIView;

enum ShellRenderingApi : int32_t
{
    kShellApiNone = 0,
    kShellApiOpenGLES2 = 2,
    kShellApiOpenGLES3 = 3,
    kShellApiMetal = 4,
    // Reported for an ES 3.0 context under the compute-shaders setting: the device asks for ES 3.1.
    kShellApiOpenGLES31 = 5,
};

// A request to rebuild a display's surface; renderW/renderH of 0 or less mean the system size.
struct RenderingSurfaceParams
{
    int32_t msaaSampleCount;
    int32_t renderW;
    int32_t renderH;
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t useCVTextureCache;
};

struct DisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer;
    RenderSurfaceBase* engineDepthBuffer;
    RenderSurfaceBase* systemColorBuffer; // only with a target or multisample buffer
    RenderSurfaceBase* systemDepthBuffer; // a dummy of the system size, same condition
    uint32_t targetW, targetH;
    uint32_t systemW, systemH;
    int32_t msaaSamples; // 0 or 1: none
    // No texture caches here: a cache-backed target is a plain texture.
    int32_t useCVTextureCache;
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t allowScreenshot;
    int32_t api;
};

struct DisplaySurfaceGLES : DisplaySurfaceBase
{
    UIView* layer;
    EAGLContext* context;
    uint32_t systemFB;
    uint32_t systemColorRB;
    uint32_t targetFB;           // 0: none
    uint32_t targetColorTexture; // 0: none
    uint32_t msaaFB;             // 0: none
    uint32_t msaaColorRB;
    RenderSurfaceBase* resolvedColorBuffer; // over the target when both it and msaaFB exist
    uint32_t depthRB;                       // 0: none
    uint32_t colorFormat;                   // GL_RGBA8
    uint32_t depthFormat;                   // GL_DEPTH24_STENCIL8 or GL_DEPTH_COMPONENT24
    GLESFrameSink* sink;                    // where presented frames go
};

// What the context offers, read at the first build (ES 3: all three).
struct DisplayCapabilitiesGLES
{
    bool discardSupported;
    bool msaaSupported;
    bool packedDepthStencilSupported;
};
const DisplayCapabilitiesGLES& GetDisplayCapabilitiesGLES();
// Reads the capabilities of the current context for the surface's API (2 or 3).
void InitRenderingGLES(int api);
// Forgets them (the device that answered is gone).
void ResetRenderingGLES();

void BuildSystemBuffersGLES(DisplaySurfaceGLES& surface);
// The sample count of the surface's multisampled buffers as the context reports it (0 without
// any).
int ReadSurfaceSampleCountGLES(const DisplaySurfaceGLES& surface);
void ReleaseSystemBuffersGLES(DisplaySurfaceGLES& surface);
void BuildTargetBuffersGLES(DisplaySurfaceGLES& surface);
void ReleaseTargetBuffersGLES(DisplaySurfaceGLES& surface);
void BuildDepthBufferGLES(DisplaySurfaceGLES& surface);
void ReleaseDepthBufferGLES(DisplaySurfaceGLES& surface);
void BuildEngineSurfacesGLES(DisplaySurfaceGLES& surface);
void ReleaseEngineSurfacesGLES(DisplaySurfaceGLES& surface);
// The framebuffer the engine's colour surface renders into.
uint32_t GetEngineFramebufferGLES(const DisplaySurfaceGLES& surface);
// Before presenting: resolves the multisampled frame and takes a pending screenshot from it.
void PreparePresentGLES(DisplaySurfaceGLES& surface);
void PresentGLES(DisplaySurfaceGLES& surface);
// The screenshot hooks of the OpenGL ES displays: the player's screen size and super-sampling,
// and the readback of the frame being presented.
void InstallScreenCaptureHooksGLES();

// Makes the surface's context current for a scope and puts the caller's back after.
class ScopedGLESContext
{
  public:
    explicit ScopedGLESContext(EAGLContext* context);
    explicit ScopedGLESContext(const DisplaySurfaceBase& surface);
    ~ScopedGLESContext();
    ScopedGLESContext(const ScopedGLESContext&) = delete;
    ScopedGLESContext& operator=(const ScopedGLESContext&) = delete;

  private:
    EAGLContext* m_Previous = nullptr;
    bool m_Switched = false;
};
