#include "Runtime/GfxDevice/GLES/BufferGLES.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

#include <cstring>

namespace
{
// Map access bits: a dynamic write discards the old contents; a stream write appends behind data
// the GPU may still read, so it neither invalidates nor synchronises.
constexpr uint32_t kDynamicMapAccess =
    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
constexpr uint32_t kStreamMapAccess = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
constexpr uint32_t kPartialDynamicMapAccess =
    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
static_assert(kDynamicMapAccess == 0x3A && kStreamMapAccess == 0x32, "map access bits");

bool CanMapBufferRanges()
{
    const GLWrapperGLES* gl = GLWrapperGLES::GetCurrent();
    return gl != nullptr && gl->Caps().glesHasMapBufferRange;
}
} // namespace

uint32_t BufferGLES::UsageKindOf(uint32_t target, uint32_t usage)
{
    if (target == kGfxBufferTargetVertex)
        return usage > kGfxBufferUsageStaticCopy ? static_cast<uint32_t>(kDataBufferDynamicVertex) : usage;
    if (target == kGfxBufferTargetIndex)
        return usage > kGfxBufferUsageStream ? static_cast<uint32_t>(kDataBufferDynamicIndex)
                                             : usage + kDataBufferStaticIndex;
    return kDataBufferStaticVertex;
}

BufferGLES::BufferGLES(const GfxBufferDesc& description, const void* initialData)
    : m_UsageKind(UsageKindOf(description.target, description.usage))
{
    desc = description;
    EnsureDataBuffer(desc.size);
    if (initialData != nullptr)
        m_Data->Upload(0, desc.size, initialData);
}

BufferGLES::~BufferGLES()
{
    if (m_Mapped && m_Data != nullptr)
        m_Data->Unmap();
    ReleaseDataBuffer();
}

void BufferGLES::ReleaseDataBuffer()
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
}

void BufferGLES::EnsureDataBuffer(size_t size)
{
    if (m_Data != nullptr && (m_Data->GetCapacity() < size || m_Data->IsInUse()))
        ReleaseDataBuffer();
    if (m_Data == nullptr)
        m_Data = DataBufferPoolGLES::Get().Acquire(size, m_UsageKind, false);
    // Static-copy buffers get their storage at once; the others at the first upload or mapping.
    if (m_UsageKind == kDataBufferStaticCopyVertex && !m_Data->HasStorage())
        m_Data->RecreateStorage(m_Data->GetCapacity(), nullptr);
}

void BufferGLES::Update(const void* data)
{
    if (data == nullptr || m_WriteOpen)
        return;
    EnsureDataBuffer(desc.size);
    m_Data->Upload(0, desc.size, data);
}

void* BufferGLES::BeginWrite(size_t offset, size_t size)
{
    const size_t total = desc.size;
    if (m_WriteOpen || offset >= total)
    {
        ErrorFormat("GLES buffer write: offset %zu is outside a buffer of %zu bytes, or a write is already open",
                    offset, total);
        return nullptr;
    }
    // Engine callers ask for ranges inside the buffer; a range past its end is cut to it.
    if (size == 0 || size > total - offset)
        size = total - offset;

    if (CanMapBufferRanges())
    {
        uint32_t access = 0;
        if (desc.usage == kGfxBufferUsageDynamic && offset == 0 && size == total)
        {
            EnsureDataBuffer(total);
            access = kDynamicMapAccess;
        }
        else if (desc.usage == kGfxBufferUsageDynamic)
        {
            // A partial write keeps the rest of the buffer: neither orphaned nor invalidated whole, and
            // synchronised while the GPU may still read the range.
            if (m_Data == nullptr)
                EnsureDataBuffer(total);
            access = kPartialDynamicMapAccess | (m_Data->IsInUse() ? 0u : GL_MAP_UNSYNCHRONIZED_BIT);
        }
        else if (desc.usage == kGfxBufferUsageStream)
        {
            if (offset == 0 || m_Data == nullptr)
                EnsureDataBuffer(total);
            access = kStreamMapAccess;
        }
        else
            return nullptr;
        void* pointer = m_Data->Map(offset, size, access);
        if (pointer == nullptr)
        {
            ErrorFormat("GLES buffer write: mapping %zu bytes at offset %zu failed", size, offset);
            return nullptr;
        }
        m_Mapped = true;
        m_WriteOpen = true;
        m_WriteOffset = offset;
        m_WriteSize = size;
        return pointer;
    }

    if (m_Staging.size() < total)
        m_Staging.resize_uninitialized(total, true);
    m_WriteOpen = true;
    m_WriteOffset = offset;
    m_WriteSize = size;
    return m_Staging.data() + offset;
}

void BufferGLES::EndWrite(size_t bytesWritten)
{
    if (!m_WriteOpen)
        return;
    m_WriteOpen = false;
    if (bytesWritten > m_WriteSize)
        bytesWritten = m_WriteSize;
    if (m_Mapped)
    {
        if (bytesWritten > 0)
            m_Data->FlushMappedRange(0, bytesWritten);
        m_Data->Unmap();
        m_Mapped = false;
        return;
    }
    // Only a write of the whole buffer may replace a data buffer the GPU still reads: a partial one
    // must keep the rest, and GL orders the upload after the draws already issued.
    if (m_Data == nullptr || (m_WriteOffset == 0 && bytesWritten == desc.size))
        EnsureDataBuffer(desc.size);
    if (bytesWritten > 0)
        m_Data->Upload(m_WriteOffset, bytesWritten, m_Staging.data() + m_WriteOffset);
    // Static buffers are rarely written again: their staging memory goes back now.
    if (desc.usage == kGfxBufferUsageStatic)
        dynamic_array<uint8_t>(kMemDynamicArray).swap(m_Staging);
}

uint32_t BufferGLES::MarkUsedForDraw()
{
    if (m_Data == nullptr)
        return 0;
    m_Data->MarkUsed();
    return m_Data->GetName();
}

uint32_t BufferGLES::GetGLName() const
{
    return m_Data != nullptr ? m_Data->GetName() : 0;
}
