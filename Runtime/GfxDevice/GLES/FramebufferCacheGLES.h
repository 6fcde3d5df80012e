#pragma once
// Framebuffer objects of one GL context: render-target setups become FBOs cached by their
// attachments; binding waits for the next draw, clear, copy or readback (ApplyPending), where the
// surfaces' load actions are carried out; store actions are carried out when a setup stops being
// bound. Keeps a shadow of the GL viewport and scissor. The caches of one device form a group that
// shares the queue of surfaces waiting for mip generation and hears of surfaces destroyed in
// another context. Context thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/VectorMap.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES.h"

#include <cstdint>

class FramebufferCacheGLES;
struct MemoryBarriersGLES;

// What identifies an FBO: the GL objects attached, and where.
struct FramebufferKeyGLES
{
    int32_t colorCount;
    int32_t colorTexture[kMaxSupportedRenderTargets];
    uint32_t colorBuffer[kMaxSupportedRenderTargets];
    int32_t depthTexture;
    uint32_t depthBuffer;
    uint32_t stencilBuffer;
    int32_t mipLevel;
    int32_t depthSlice;
    int32_t cubemapFace;
    uint8_t hasDepth;

    static FramebufferKeyGLES Make(const RenderTargetSetup& setup);
    bool Uses(int32_t textureID, uint32_t buffer) const;
    bool operator<(const FramebufferKeyGLES& other) const;
    bool operator==(const FramebufferKeyGLES& other) const;
};

class FramebufferCacheGroupGLES
{
  public:
    // `barriers`: the device's record, so mip generation waits for a shader's writes to the base
    // level (null: no shader writes surfaces).
    explicit FramebufferCacheGroupGLES(MemLabel label = kMemGfxDevice, MemoryBarriersGLES* barriers = nullptr);
    ~FramebufferCacheGroupGLES();
    FramebufferCacheGroupGLES(const FramebufferCacheGroupGLES&) = delete;
    FramebufferCacheGroupGLES& operator=(const FramebufferCacheGroupGLES&) = delete;

    // Every cache but `current` forgets the surface and deletes its FBOs when its context is next
    // made current.
    void ForgetSurfaceInOtherContexts(const FramebufferCacheGLES* current, const RenderSurfaceBase* surface);
    // Surfaces whose mips are generated when rendering into them has finished.
    void QueueMipGeneration(RenderSurfaceBase* surface);
    void RemoveFromMipQueue(const RenderSurfaceBase* surface);
    void GenerateQueuedMips(GLWrapperGLES& gl);
    size_t GetMipQueueSize() const { return m_MipQueue.size(); }
    size_t GetCacheCount() const { return m_Caches.size(); }

  private:
    friend class FramebufferCacheGLES;
    dynamic_array<FramebufferCacheGLES*> m_Caches;
    dynamic_array<RenderSurfaceBase*> m_MipQueue;
    MemoryBarriersGLES* m_Barriers;
};

class FramebufferCacheGLES
{
  public:
    // For the context current on the calling thread (the wrapper's context). The cache leaves the
    // group when either of them goes first.
    FramebufferCacheGLES(GLWrapperGLES& gl, FramebufferCacheGroupGLES& group);
    // Deletes the FBOs when the context is current, else only forgets them.
    ~FramebufferCacheGLES();
    FramebufferCacheGLES(const FramebufferCacheGLES&) = delete;
    FramebufferCacheGLES& operator=(const FramebufferCacheGLES&) = delete;

    GLObjectHandle GetOrCreateFramebuffer(const RenderTargetSetup& setup);
    GLObjectHandle GetOrCreateColorFramebuffer(RenderSurfaceBase* color);
    GLObjectHandle GetOrCreateDepthFramebuffer(RenderSurfaceBase* depth);
    // Registers an FBO made elsewhere (a platform view's) for a setup.
    void RegisterFramebuffer(const RenderTargetSetup& setup, GLObjectHandle framebuffer);

    void SetRenderTargets(const RenderTargetSetup& setup);
    // Binds the active setup if a change is pending; runs the queued mip generation and the load
    // actions. Before every draw, clear, resolve, copy and readback, and before plug-in rendering.
    // Makes a held-back clear first unless asked to keep it (draws and clears decide themselves).
    void ApplyPending(bool keepDeferredClear = false);
    // A clear of the whole back buffer's depth and stencil is held back until something needs
    // them: they are not kept past the frame, and a frame's last camera often clears them only to
    // draw what never reads them. The GL bits held back and the depth they clear to.
    uint32_t GetDeferredClear(float* depth) const
    {
        *depth = m_Deferred.depth;
        return m_Deferred.bits;
    }
    // The held-back clear made in GL now (before a draw that reads or writes depth or stencil,
    // before GL state changes behind the cache).
    void MakeDeferredClear();
    bool IsChangePending() const { return m_ChangePending; }

    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    const RectInt& GetRequestedViewport() const { return m_RequestedViewport; }
    const RectInt& GetRequestedScissor() const { return m_RequestedScissor; }
    // GL state changed behind the cache's back (plug-in rendering, InvalidateState).
    void MarkDirty();

    // The back buffer from surfaces of the device (their descriptions are copied into the cache's
    // own back-buffer records) or from a platform FBO with descriptions of its attachments.
    void SetBackBufferFromSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    void SetBackBufferFromPlatformFramebuffer(const RenderSurfaceBase* color, const RenderSurfaceBase* depth,
                                              GLObjectHandle framebuffer);
    RenderSurfaceGLES* GetBackBufferColor() { return &m_BackBufferColor; }
    RenderSurfaceGLES* GetBackBufferDepth() { return &m_BackBufferDepth; }
    GLObjectHandle GetBackBufferFramebuffer() const { return m_BackBufferFramebuffer; }
    const RenderTargetSetup& GetBackBufferSetup() const { return m_BackBufferSetup; }

    // After this cache's context was made current: back-buffer setup re-registered, shadows and
    // bindings re-read, then the FBOs of surfaces destroyed meanwhile in other contexts deleted.
    void ResetAfterContextSwitch();
    // Frame hooks: BeginFrame marks the back buffer's contents unneeded and makes it active;
    // EndFrame invalidates its depth and stencil when it is bound.
    void BeginFrame();
    void EndFrame();

    // DestroyRenderSurfaceStorage on the current context: FBOs using the surface are deleted, the
    // back buffer takes over when the surface was active (with a warning), then the storage goes.
    void OnSurfaceDestroyed(RenderSurfaceBase* surface);
    // The same for a context that is not current: deletions wait for ResetAfterContextSwitch.
    void ForgetSurface(const RenderSurfaceBase* surface);

    const RenderTargetSetup& GetActiveSetup() const { return m_ActiveSetup; }
    const RenderTargetSetup& GetBoundSetup() const { return m_BoundSetup; }
    GLObjectHandle GetActiveFramebuffer() const { return m_ActiveFramebuffer; }
    GLObjectHandle GetBoundFramebuffer() const { return m_BoundFramebuffer; }
    PlatformContextGLES GetContext() const { return m_Context; }
    size_t GetFramebufferCount() const { return m_Framebuffers.size(); }
    size_t GetPendingDeletionCount() const { return m_PendingFramebuffers.size(); }
    // Invalidates (glInvalidateFramebuffer) attachments of the bound framebuffer: colour bits by
    // index, then depth and stencil. Nothing without the capability.
    void InvalidateBound(uint32_t colorMask, bool depth);
    // Clears the bound framebuffer with the write masks forced on; GL's masks are put back after.
    // Depth and stencil that an earlier clear of the same framebuffer and scissor set to the same
    // value, with nothing written or bound since, are not cleared again (cameras that clear depth
    // one after another, drawing nothing between).
    void ClearBound(uint32_t glMask, const float color[4], float depth, int stencil);

  private:
    friend class FramebufferCacheGroupGLES;
    void BindActive();
    void RunLoadActions();
    void CarryOutStoreActions();
    void DeleteFramebuffersUsing(int32_t textureID, uint32_t buffer);
    // Takes the FBOs using the names out of the cache; those of this context go to `detached`.
    void DetachFramebuffersUsing(int32_t textureID, uint32_t buffer, dynamic_array<GLObjectHandle>& detached);
    void AttachTexture(uint32_t attachment, const RenderSurfaceGLES& surface, const TextureRecordGLES& record,
                       const RenderTargetSetup& setup);
    void ApplyViewportAndScissor();
    void LabelFramebuffer(GLObjectHandle framebuffer, const RenderTargetSetup& setup, const FramebufferKeyGLES& key);
    void RebuildBackBufferSetup();
    void AfterSurfaceLoss(bool boundIntact, bool activeIntact);
    bool IsForeign(GLObjectHandle framebuffer) const;
    // The GL depth and stencil bits a clear to these values would leave as they are.
    uint32_t AlreadyClearedBits(uint32_t glMask, float depth, int stencil) const;
    // After a clear of glMask: `kept`, bits of the last record the clear left alone, stay known.
    void NoteCleared(uint32_t glMask, float depth, int stencil, uint32_t kept);
    bool CanDeferClear() const;
    void ClearBoundNow(uint32_t glMask, const float color[4], float depth, int stencil);

    GLWrapperGLES& m_Api;
    FramebufferCacheGroupGLES* m_Group; // null once the group is gone
    PlatformContextGLES m_Context;
    vector_map<FramebufferKeyGLES, GLObjectHandle> m_Framebuffers;
    RenderTargetSetup m_BackBufferSetup;
    RenderTargetSetup m_BoundSetup;
    GLObjectHandle m_BoundFramebuffer;
    RectInt m_ViewportShadow;
    RectInt m_ScissorShadow;
    RenderTargetSetup m_ActiveSetup;
    GLObjectHandle m_ActiveFramebuffer;
    RectInt m_RequestedViewport;
    RectInt m_RequestedScissor;
    bool m_ChangePending = true;
    bool m_BoundSetupIntact = true;
    bool m_ActiveSetupIntact = true;
    GLObjectHandle m_BackBufferFramebuffer;
    RenderSurfaceGLES m_BackBufferColor;
    RenderSurfaceGLES m_BackBufferDepth;
    bool m_BoundFramebufferLost = false;
    // FBOs of surfaces destroyed while another context was current: deleted when this one is.
    dynamic_array<GLObjectHandle> m_PendingFramebuffers;
    // Registered from outside (a platform's, or the context's default framebuffer): never deleted here.
    dynamic_array<GLObjectHandle> m_ForeignFramebuffers;
    // What the last depth or stencil clear left: valid while the wrapper's write count, the bound
    // framebuffer and the scissor are the same.
    struct ClearedDepthStencil
    {
        uint32_t bits = 0; // GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT
        float depth = 0.0f;
        int stencil = 0;
        uint64_t writeCount = 0;
        GLObjectHandle framebuffer;
        bool scissored = false;
        RectInt scissor;
    };
    ClearedDepthStencil m_Cleared;
    struct DeferredClear
    {
        uint32_t bits = 0;
        float depth = 1.0f;
        int stencil = 0;
    };
    DeferredClear m_Deferred;
};
