// Creating, filling, mapping, copying and clearing GL buffers.
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

#include <cstring>

uint32_t GLWrapperGLES::CreateBuffer(int targetIndex, size_t size, const void* data, uint32_t usage)
{
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    // BindBuffer may choose another target than the one asked for: without the Mali workarounds it
    // uses glesBufferCopyMode. The GL call that follows must therefore use the returned target.
    const uint32_t target = BindBuffer(buffer, targetIndex);
    // Null data is allowed and allocates the storage with undefined contents.
    gl.glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
    return buffer;
}

uint32_t GLWrapperGLES::BufferData(uint32_t buffer, int targetIndex, size_t size, const void* data, uint32_t usage)
{
    const uint32_t target = BindBuffer(buffer, targetIndex);
    // Replaces the whole store, so the old contents and size are gone; BufferSubData keeps the
    // store and changes a range of it.
    gl.glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
    return buffer;
}

void GLWrapperGLES::BufferSubData(uint32_t buffer, int targetIndex, size_t offset, size_t size, const void* data)
{
    const uint32_t target = BindBuffer(buffer, targetIndex);
    gl.glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
}

void* GLWrapperGLES::MapBufferRange(uint32_t buffer, int targetIndex, size_t offset, size_t length, uint32_t access)
{
    // The bind comes before the entry point test, so the binding can change even when the result
    // is null.
    const uint32_t target = BindBuffer(buffer, targetIndex);
    if (gl.glMapBufferRange == nullptr)
        return nullptr;
    return gl.glMapBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length), access);
}

void GLWrapperGLES::UnmapBuffer(uint32_t buffer, int targetIndex)
{
    const uint32_t target = BindBuffer(buffer, targetIndex);
    if (gl.glUnmapBuffer != nullptr)
        gl.glUnmapBuffer(target);
}

void GLWrapperGLES::FlushMappedBufferRange(uint32_t buffer, int targetIndex, size_t offset, size_t length)
{
    // GL counts the offset from the start of the mapped range, not of the buffer, and requires a
    // mapping made with GL_MAP_FLUSH_EXPLICIT_BIT.
    const uint32_t target = BindBuffer(buffer, targetIndex);
    if (gl.glFlushMappedBufferRange != nullptr)
        gl.glFlushMappedBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length));
}

void GLWrapperGLES::CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset,
                                      size_t destinationOffset, size_t size)
{
    BindBuffer(destination, kGLCopyWriteBufferIndex);
    // Repeats the cache test by hand because BindBuffer could redirect the read index to the
    // shared upload target, where the source would displace the destination just bound.
    if (!m_Caching || m_BufferBindings[kGLCopyReadBufferIndex] != source)
    {
        m_BufferBindings[kGLCopyReadBufferIndex] = source;
        gl.glBindBuffer(GL_COPY_READ_BUFFER, source);
    }
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(sourceOffset),
                           static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(size));
}

void GLWrapperGLES::ClearBuffer(uint32_t buffer, int targetIndex, size_t size)
{
    if (size < 4)
        return;
    // Invalidating tells the driver that the old contents are not needed, so it need not preserve
    // them for this mapping.
    void* mapped = MapBufferRange(buffer, targetIndex, 0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapped == nullptr)
        return;
    // The clear works in whole 4-byte words: size 16 gives 4 words.
    const size_t words = size / 4;
    if (words > 0)
        memset(mapped, 0, words * 4);
    UnmapBuffer(buffer, targetIndex);
}
