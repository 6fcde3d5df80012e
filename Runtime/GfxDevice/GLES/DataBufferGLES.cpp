#include "Runtime/GfxDevice/GLES/DataBufferGLES.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

namespace
{
DataBufferPoolGLES* g_DataBufferPool = nullptr;

uint32_t GLUsageOf(uint32_t usage)
{
    static const uint32_t kHints[kDataBufferUsageCount] = {
        GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_COPY,  GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
        GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
    return usage < kDataBufferUsageCount ? kHints[usage] : GL_DYNAMIC_DRAW;
}

GLWrapperGLES& CurrentGL()
{
    return *GLWrapperGLES::GetCurrent();
}
} // namespace

DataBufferGLES::DataBufferGLES(DataBufferPoolGLES& pool, size_t size, uint32_t usage, bool clear)
    : m_Pool(&pool), m_Capacity(size), m_Usage(usage), m_GLUsage(GLUsageOf(usage))
{
    if (usage >= kDataBufferUsageCount)
        ErrorFormat("ERROR: Invalid DataBufferGLES usage: %d", static_cast<int>(usage));
    if (clear)
    {
        RecreateStorage(size, nullptr);
        CurrentGL().ClearBuffer(m_Name, GetTargetIndex(), size);
    }
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Name != 0 && GLWrapperGLES::GetCurrent() != nullptr)
        CurrentGL().DeleteBuffer(m_Name);
}

int DataBufferGLES::GetTargetIndex() const
{
    const GraphicsCaps& caps = CurrentGL().Caps();
    const int upload = caps.glesHasCopyBuffer ? kGLCopyWriteBufferIndex : kGLArrayBufferIndex;
    if (m_Usage <= kDataBufferStreamVertex)
        return caps.glesUsesMaliWorkarounds ? kGLArrayBufferIndex : upload;
    if (m_Usage >= kDataBufferStaticIndex && m_Usage <= kDataBufferStreamIndex)
        return caps.glesUsesMaliWorkarounds
                   ? kGLElementArrayBufferIndex
                   : (caps.glesHasCopyBuffer ? kGLCopyWriteBufferIndex : kGLElementArrayBufferIndex);
    // Every other usage (an invalid one included) goes through the upload target.
    return upload;
}

bool DataBufferGLES::IsInUse() const
{
    return m_Pool->m_CompletedFrame < m_LastUseFrame && m_LastUseFrame <= m_Pool->m_CurrentFrame;
}

void DataBufferGLES::Release()
{
    m_Pool->Release(this);
}

void DataBufferGLES::RecreateStorage(size_t size, const void* data)
{
    GLWrapperGLES& gl = CurrentGL();
    if (m_Name == 0)
        m_Name = gl.CreateBuffer(GetTargetIndex(), size, data, m_GLUsage);
    else
        gl.BufferData(m_Name, GetTargetIndex(), size, data, m_GLUsage);
    m_Capacity = size;
    m_StorageAllocated = true;
}

void DataBufferGLES::EnsureCapacity(size_t size)
{
    if (!m_StorageAllocated || m_Capacity < size)
        RecreateStorage(size, nullptr);
}

void DataBufferGLES::Upload(size_t offset, size_t size, const void* data)
{
    if (m_StorageAllocated)
    {
        if (data != nullptr)
            CurrentGL().BufferSubData(m_Name, GetTargetIndex(), offset, size, data);
        return;
    }
    if (offset == 0 && size == m_Capacity)
    {
        RecreateStorage(size, data);
        return;
    }
    RecreateStorage(m_Capacity, nullptr);
    if (data != nullptr)
        CurrentGL().BufferSubData(m_Name, GetTargetIndex(), offset, size, data);
}

void* DataBufferGLES::Map(size_t offset, size_t length, uint32_t access)
{
    if (!m_StorageAllocated)
        RecreateStorage(m_Capacity, nullptr);
    return CurrentGL().MapBufferRange(m_Name, GetTargetIndex(), offset, length, access);
}

void DataBufferGLES::FlushMappedRange(size_t offset, size_t length)
{
    if (CurrentGL().Caps().glesHasMapBufferRange)
        CurrentGL().FlushMappedBufferRange(m_Name, GetTargetIndex(), offset, length);
}

void DataBufferGLES::Unmap()
{
    CurrentGL().UnmapBuffer(m_Name, GetTargetIndex());
}

void DataBufferGLES::CopyFrom(const DataBufferGLES& source, size_t sourceOffset, size_t destinationOffset, size_t size)
{
    if (!m_StorageAllocated)
        RecreateStorage(m_Capacity, nullptr);
    CurrentGL().CopyBufferSubData(source.m_Name, m_Name, sourceOffset, destinationOffset, size);
}

void DataBufferGLES::MarkUsed()
{
    m_LastUseFrame = m_Pool->m_CurrentFrame;
}

DataBufferPoolGLES::DataBufferPoolGLES() = default;

DataBufferPoolGLES::~DataBufferPoolGLES()
{
    for (DataBufferGLES* buffer : m_Pending)
        DestroyBuffer(buffer);
    for (FreeMap& map : m_Free)
    {
        for (auto& entry : map)
            DestroyBuffer(entry.second);
    }
    GLWrapperGLES* gl = GLWrapperGLES::GetCurrent();
    for (const Fence& fence : m_Fences)
    {
        if (gl != nullptr && gl->gl.glDeleteSync != nullptr)
            gl->gl.glDeleteSync(static_cast<GLsync>(fence.sync));
    }
}

DataBufferPoolGLES& DataBufferPoolGLES::Get()
{
    if (g_DataBufferPool == nullptr)
        g_DataBufferPool = TARVO_NEW(DataBufferPoolGLES, kMemGfxDevice)();
    return *g_DataBufferPool;
}

void DataBufferPoolGLES::Destroy()
{
    if (g_DataBufferPool != nullptr)
        TARVO_DELETE(g_DataBufferPool, kMemGfxDevice);
    g_DataBufferPool = nullptr;
}

void DataBufferPoolGLES::DestroyBuffer(DataBufferGLES* buffer)
{
    TARVO_DELETE(buffer, kMemGfxDevice);
}

size_t DataBufferPoolGLES::GetFreeCount(uint32_t usage) const
{
    return usage < kDataBufferUsageCount ? m_Free[usage].size() : 0;
}

void DataBufferPoolGLES::InsertFree(DataBufferGLES* buffer)
{
    const uint32_t usage =
        buffer->m_Usage < kDataBufferUsageCount ? buffer->m_Usage : static_cast<uint32_t>(kDataBufferConstants);
    // upper_bound: a new entry goes after those of equal capacity.
    FreeMap& map = m_Free[usage];
    map.insert(map.upper_bound(buffer->m_Capacity), FreeMap::value_type(buffer->m_Capacity, buffer));
}

DataBufferGLES* DataBufferPoolGLES::Acquire(size_t size, uint32_t usage, bool clear)
{
    if (usage < kDataBufferUsageCount && size > 0)
    {
        FreeMap& map = m_Free[usage];
        auto it = map.lower_bound(size);
        // Only the smallest fitting buffer is considered, and only below one and a half times the size.
        if (it != map.end() && it->first < (3 * static_cast<uint64_t>(size)) / 2)
        {
            DataBufferGLES* buffer = it->second;
            map.erase(it);
            if (clear)
            {
                if (!buffer->m_StorageAllocated)
                    buffer->RecreateStorage(buffer->m_Capacity, nullptr);
                CurrentGL().ClearBuffer(buffer->m_Name, buffer->GetTargetIndex(), buffer->m_Capacity);
            }
            return buffer;
        }
    }
    return TARVO_NEW(DataBufferGLES, kMemGfxDevice)(*this, size, usage, clear);
}

void DataBufferPoolGLES::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->IsInUse())
        m_Pending.push_back(buffer);
    else
        InsertFree(buffer);
}

void DataBufferPoolGLES::EndOfFrame()
{
    GLWrapperGLES* gl = GLWrapperGLES::GetCurrent();
    if (gl != nullptr && gl->Caps().glesAtLeastES3 && gl->gl.glFenceSync != nullptr)
    {
        size_t done = 0;
        for (; done < m_Fences.size(); ++done)
        {
            const GLenum state = gl->gl.glClientWaitSync(static_cast<GLsync>(m_Fences[done].sync), 0, 0);
            if (state != GL_ALREADY_SIGNALED)
                break;
            m_CompletedFrame = m_Fences[done].frame;
            gl->gl.glDeleteSync(static_cast<GLsync>(m_Fences[done].sync));
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + static_cast<ptrdiff_t>(done));
        m_Fences.push_back(Fence{gl->gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame});
    }
    else
        ++m_CompletedFrame;
    ++m_CurrentFrame;

    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (buffer->IsInUse())
        {
            ++i;
            continue;
        }
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
        InsertFree(buffer);
    }

    if (m_CurrentFrame % 10 != 0)
        return;
    for (FreeMap& map : m_Free)
    {
        for (auto it = map.begin(); it != map.end();)
        {
            DataBufferGLES* buffer = it->second;
            const uint32_t age = m_CurrentFrame - buffer->m_LastUseFrame;
            float sizeTerm = static_cast<float>(buffer->m_Capacity) * 0.00016666666f;
            if (sizeTerm > 50.0f)
                sizeTerm = 50.0f;
            if (!buffer->IsInUse() && static_cast<float>(age) + sizeTerm >= 59.0f)
            {
                it = map.erase(it);
                DestroyBuffer(buffer);
            }
            else
                ++it;
        }
    }
}

void DataBufferPoolGLES::ForgetAll()
{
    auto forget = [this](DataBufferGLES* buffer)
    {
        buffer->m_Name = 0;
        DestroyBuffer(buffer);
    };
    for (DataBufferGLES* buffer : m_Pending)
        forget(buffer);
    m_Pending.clear();
    for (FreeMap& map : m_Free)
    {
        for (auto& entry : map)
            forget(entry.second);
        map.clear();
    }
    // The fences belong to the lost context: polling them later would ask a dead context, so they go
    // with the buffers, and completion restarts just behind the current frame.
    m_Fences.clear();
    m_CompletedFrame = m_CurrentFrame - 1;
}
