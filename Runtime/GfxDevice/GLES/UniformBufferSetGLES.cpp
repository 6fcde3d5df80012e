/*
 * Keeps shader constants in CPU copies and brings them to GL in one step before use. SetData
 * creates or refills a buffer, Write patches single values, and both only mark the record dirty;
 * Commit does the upload and the binding. Keys and records are two parallel arrays, so one index
 * serves both.
 */
#include "Runtime/GfxDevice/GLES/UniformBufferSetGLES.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

#include <cstring>

UniformBufferSetGLES::~UniformBufferSetGLES()
{
    Clear();
}

// A linear search over the exact pair: the same name with sizes 64 and 128 is two buffers.
int UniformBufferSetGLES::Find(int nameID, int size) const
{
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i].nameID == nameID && m_Keys[i].size == size)
            return static_cast<int>(i);
    }
    return -1;
}

// Null data on an existing buffer changes nothing and just answers its index; on a new one it
// means zeros.
int UniformBufferSetGLES::SetData(int nameID, int size, const void* data)
{
    if (size < 0)
        return -1;
    const int found = Find(nameID, size);
    if (found >= 0)
    {
        if (data != nullptr)
        {
            memcpy(m_Records[found]->data, data, static_cast<size_t>(size));
            m_Records[found]->dirty = true;
        }
        return found;
    }
    Record* record = TARVO_NEW(Record, kMemGfxDevice)();
    // The extra byte keeps the allocation from being empty when size is 0.
    record->data = static_cast<uint8_t*>(TARVO_MALLOC(kMemGfxDevice, static_cast<size_t>(size) + 1));
    if (data != nullptr)
        memcpy(record->data, data, static_cast<size_t>(size));
    else
        memset(record->data, 0, static_cast<size_t>(size));
    record->size = size;
    record->bindingPoint = -1;
    record->dirty = true;
    record->buffer = DataBufferPoolGLES::Get().Acquire(static_cast<size_t>(size), kDataBufferConstants, false);
    m_Records.push_back(record);
    m_Keys.push_back(Key{nameID, size});
    return static_cast<int>(m_Keys.size()) - 1;
}

int UniformBufferSetGLES::SetBindPoint(int nameID, int bindingPoint, int size)
{
    const int index = Find(nameID, size);
    if (index >= 0 && bindingPoint >= 0)
        m_Records[index]->bindingPoint = static_cast<int16_t>(bindingPoint);
    // The index is returned even when a negative binding point left the old one in place.
    return index;
}

void UniformBufferSetGLES::ResetBindPoints()
{
    for (Record* record : m_Records)
        record->bindingPoint = -1;
}

// The length is compared with the space left, so offset plus length cannot wrap: in 64 bytes, 32
// bytes at offset 48 exceed the remaining 16 and are dropped.
void UniformBufferSetGLES::Write(int index, size_t offset, const void* source, size_t length)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Records.size())
        return;
    Record& record = *m_Records[index];
    // Offsets come from program reflection; a write past the buffer is dropped, not made.
    if (offset > static_cast<size_t>(record.size) || length > static_cast<size_t>(record.size) - offset)
        return;
    uint8_t* target = record.data + offset;
    // Equal bytes leave the dirty flag alone, which saves an upload of the whole buffer.
    if (memcmp(target, source, length) == 0)
        return;
    memcpy(target, source, length);
    record.dirty = true;
}

void UniformBufferSetGLES::Commit()
{
    GLWrapperGLES* gl = GLWrapperGLES::GetCurrent();
    for (Record* record : m_Records)
    {
        if (record->dirty)
        {
            // Swapping buffers loses nothing, because the full CPU copy is uploaded next.
            if (record->buffer->IsInUse())
            {
                record->buffer->Release();
                record->buffer =
                    DataBufferPoolGLES::Get().Acquire(static_cast<size_t>(record->size), kDataBufferConstants, false);
            }
            record->buffer->Upload(0, static_cast<size_t>(record->size), record->data);
            record->dirty = false;
        }
        // Binding happens on every commit, also for clean records, and after the swap so that the
        // current GL name is used.
        if (record->bindingPoint >= 0 && gl != nullptr)
            gl->BindUniformBuffer(record->bindingPoint, record->buffer->GetName());
    }
}

void UniformBufferSetGLES::MarkUsed()
{
    for (Record* record : m_Records)
    {
        if (record->buffer != nullptr && record->bindingPoint >= 0)
            record->buffer->MarkUsed();
    }
}

// Every index handed out before becomes invalid. The CPU copy is freed here, while the GL buffer
// is handed back through Release.
void UniformBufferSetGLES::Clear()
{
    for (Record* record : m_Records)
    {
        TARVO_FREE(kMemGfxDevice, record->data);
        if (record->buffer != nullptr)
            record->buffer->Release();
        TARVO_DELETE(record, kMemGfxDevice);
    }
    m_Records.clear_dealloc();
    m_Keys.clear_dealloc();
}
