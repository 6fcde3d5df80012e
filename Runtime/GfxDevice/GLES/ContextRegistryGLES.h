#pragma once
// The GL contexts a device has rendered with. Framebuffer and vertex-array objects belong to one
// context, so each context gets its own framebuffer cache and vertex array. The first context
// registered is the master (handle 1 names it: the context that was current when the device made
// it current first). Only the thread holding the device uses the registry.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

class FramebufferCacheGLES;
class FramebufferCacheGroupGLES;

constexpr PlatformContextGLES kMasterContextHandleGLES = 1;

struct ContextEntryGLES
{
    PlatformContextGLES handle = 0;
    GLWrapperGLES* api = nullptr;
    FramebufferCacheGLES* framebuffers = nullptr;
    // Name 0 and owner 0xFFFFFFFF (no object) below ES 3.1.
    GLObjectHandle vertexArray;
};

class ContextRegistryGLES
{
  public:
    // New contexts' framebuffer caches join the device's group.
    explicit ContextRegistryGLES(FramebufferCacheGroupGLES& group) : m_Group(group) {}
    // Deletes the caches (their FBOs when their context is current) and the current context's
    // vertex array.
    ~ContextRegistryGLES();
    ContextRegistryGLES(const ContextRegistryGLES&) = delete;
    ContextRegistryGLES& operator=(const ContextRegistryGLES&) = delete;

    // Makes the context of `handle` current (creating its record on first use), points the API
    // object at it and resets the API's state cache there.
    ContextEntryGLES& MakeCurrent(GLWrapperGLES& api, PlatformContextGLES handle);

    ContextEntryGLES* GetCurrent() const { return m_Current; }
    ContextEntryGLES* GetMaster() const { return m_Master; }
    FramebufferCacheGLES* GetCurrentFramebufferCache() const
    {
        return m_Current != nullptr ? m_Current->framebuffers : nullptr;
    }
    // The current context's vertex array; regenerated when GL no longer knows the name.
    GLObjectHandle GetCurrentVertexArray();

    size_t Count() const { return m_Entries.size(); }
    // In handle order.
    ContextEntryGLES& GetEntry(size_t index) const { return *m_Entries[index]; }

    // After a lost context: each cache re-binds everything before its next use; the vertex arrays
    // are forgotten; then no context is current.
    void ReleaseAll();

  private:
    ContextEntryGLES* Find(PlatformContextGLES handle) const;
    ContextEntryGLES* Create(GLWrapperGLES& api, PlatformContextGLES handle);

    FramebufferCacheGroupGLES& m_Group;
    dynamic_array<ContextEntryGLES*> m_Entries{kMemGfxDevice};
    ContextEntryGLES* m_Current = nullptr;
    ContextEntryGLES* m_Master = nullptr;
};
