#pragma once
// The OpenGL ES render-surface record and its GL storage: a texture registered under the surface's
// texture ID, or renderbuffers. Aliases share one storage through a reference count. Context
// thread only, except the count, which is atomic.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GLWrapperGLES;
struct TextureRecordGLES;

// GfxDevice::GetRenderSurfaceStructSize of the OpenGL ES device, for colour and depth surfaces.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    int32_t* sharedCount;   // owners of the storage (aliases add one); null until storage exists
    uint32_t colorBuffer;   // the colour or depth renderbuffer; 0 for texture storage
    int32_t formatRow;      // row of the GL format table; 0 for none
    uint32_t stencilBuffer; // separate stencil renderbuffer where packed depth-stencil is missing
};

enum RenderSurfaceFlagsGLES : uint32_t
{
    kSurfaceFlagMipChain = 0x2,
    kSurfaceFlagSRGB = 0x4,
    kSurfaceFlagDepthCompare = 0x8,
    kSurfaceFlagRandomWrite = 0x10, // bound as an image by compute: immutable texture storage
    kSurfaceFlagPlaceholder = 0x40, // a record without storage (kSurfaceCreateFailed)
    kSurfaceFlagHasMips = 0x80,
    kSurfaceFlagMultiview = 0x200,
};

inline RenderSurfaceGLES* AsSurfaceGLES(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}
inline const RenderSurfaceGLES* AsSurfaceGLES(const RenderSurfaceBase* surface)
{
    return static_cast<const RenderSurfaceGLES*>(surface);
}
inline bool IsPlaceholderSurfaceGLES(const RenderSurfaceBase* surface)
{
    return surface == nullptr || (surface->flags & kSurfaceFlagPlaceholder) != 0;
}

// The texture records of render surfaces. They live in the registry that the device's texture
// operations read; these four calls are the only place the surface code touches it.
bool FindSurfaceTextureGLES(int32_t textureID, TextureRecordGLES& out);
void StoreSurfaceTextureGLES(int32_t textureID, const TextureRecordGLES& record);
// Deletes the GL texture (unbinding it from the wrapper's units) and forgets the record.
void DeleteSurfaceTextureGLES(GLWrapperGLES& gl, int32_t textureID);
void ForgetSurfaceTextureGLES(int32_t textureID);

// Storage creation: stores the format row, starts the shared count at 1, clamps the sample count
// and allocates (unless the surface is a placeholder). False for a row of no GL format (the base
// then marks the surface a placeholder).
bool CreateColorSurfaceStorageGLES(GLWrapperGLES& gl, RenderSurfaceGLES& surface, int formatRow);
bool CreateDepthSurfaceStorageGLES(GLWrapperGLES& gl, RenderSurfaceGLES& surface, int formatRow);
// Drops one owner; the last one deletes the texture and the renderbuffers. The record's names are
// cleared either way.
void ReleaseSurfaceStorageGLES(GLWrapperGLES& gl, RenderSurfaceGLES& surface);
// surface is a copy of the source record under its own texture ID: one more owner of the storage,
// and a copy of the source's texture record under the new ID.
void AliasSurfaceStorageGLES(RenderSurfaceGLES& surface, int32_t sourceTextureID);

// Whether the surface's format carries stencil (the back buffer always does).
bool SurfaceHasStencilGLES(const GLWrapperGLES& gl, const RenderSurfaceBase* surface);
// The GL texture behind a texture-backed surface, or 0.
uint32_t GetSurfaceTextureNameGLES(const RenderSurfaceBase* surface, uint32_t* target = nullptr);
