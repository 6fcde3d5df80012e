#include "Runtime/GfxDevice/GLES/ContextRegistryGLES.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/FramebufferCacheGLES.h"

ContextRegistryGLES::~ContextRegistryGLES()
{
    for (ContextEntryGLES* entry : m_Entries)
    {
        TARVO_DELETE(entry->framebuffers, kMemGfxDevice);
        // A vertex array can only be deleted in its own context; the others go with their context.
        if (entry->api != nullptr && entry->vertexArray.name != 0 &&
            entry->vertexArray.context == entry->api->GetContext() && entry->api->gl.glDeleteVertexArrays != nullptr)
        {
            const GLuint name = entry->vertexArray.name;
            entry->api->gl.glDeleteVertexArrays(1, &name);
        }
        TARVO_DELETE(entry, kMemGfxDevice);
    }
}

ContextEntryGLES* ContextRegistryGLES::Find(PlatformContextGLES handle) const
{
    for (ContextEntryGLES* entry : m_Entries)
        if (entry->handle == handle)
            return entry;
    return nullptr;
}

ContextEntryGLES* ContextRegistryGLES::Create(GLWrapperGLES& api, PlatformContextGLES handle)
{
    ContextEntryGLES* entry = TARVO_NEW(ContextEntryGLES, kMemGfxDevice)();
    entry->handle = handle;
    entry->api = &api;
    entry->framebuffers = TARVO_NEW(FramebufferCacheGLES, kMemGfxDevice)(api, m_Group);
    if (api.Caps().glesAtLeastES31)
        entry->vertexArray = api.GenVertexArray();
    else
        entry->vertexArray = GLObjectHandle{0, 0xFFFFFFFF};
    size_t at = 0;
    while (at < m_Entries.size() && m_Entries[at]->handle < handle)
        ++at;
    m_Entries.insert(m_Entries.begin() + at, entry);
    return entry;
}

ContextEntryGLES& ContextRegistryGLES::MakeCurrent(GLWrapperGLES& api, PlatformContextGLES handle)
{
    bool found = false;
    if (handle == kMasterContextHandleGLES)
    {
        const PlatformContextGLES platform = GetCurrentPlatformContextGLES();
        if (platform != kNoPlatformContext)
            api.SetContext(platform);
        if (m_Master != nullptr)
        {
            m_Current = m_Master;
            found = true;
        }
    }
    else
    {
        api.SetContext(handle);
    }
    if (!found && (m_Current == nullptr || m_Current->handle != handle))
    {
        ContextEntryGLES* entry = Find(handle);
        if (entry == nullptr)
        {
            entry = Create(api, handle);
            if (m_Master == nullptr)
                m_Master = entry;
        }
        m_Current = entry;
    }
    api.SetDefaultHandles(GLObjectHandle{0, api.GetContext()}, m_Current->vertexArray);
    api.ResetState();
    return *m_Current;
}

GLObjectHandle ContextRegistryGLES::GetCurrentVertexArray()
{
    if (m_Current == nullptr)
        return GLObjectHandle{0, 0xFFFFFFFF};
    GLWrapperGLES& api = *m_Current->api;
    if (api.Caps().glesAtLeastES31 && !api.IsVertexArray(m_Current->vertexArray))
        m_Current->vertexArray = api.GenVertexArray();
    return m_Current->vertexArray;
}

void ContextRegistryGLES::ReleaseAll()
{
    for (ContextEntryGLES* entry : m_Entries)
    {
        entry->framebuffers->MarkDirty();
        // The names died with the context.
        if (entry->vertexArray.name != 0)
            entry->vertexArray = GLObjectHandle{0, 0xFFFFFFFF};
    }
    m_Current = nullptr;
}
