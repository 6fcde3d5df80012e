/*
 * Adapts engine file access and texture objects to the interfaces of the GI kit. The stream serves
 * small reads and writes from one shared buffer of kPageSize bytes and passes larger requests
 * straight to the file accessor. The texture classes are built in kit memory by Create and must
 * end through Release.
 */
#include "Runtime/GI/GIKitAdapters.h"

#include "Runtime/FileSystem/FileEntry.h"

#include <cstring>
#include <new>

size_t TarvoGeoStream::Read(void* destination, size_t size, size_t count)
{
    const int64_t n = static_cast<int64_t>(size * count);
    // Returning early also keeps the division by `size` further down away from zero.
    if (n == 0)
        return 0;
    // A lambda because the test runs twice: before the refill and again after it, when the buffer
    // bounds have changed.
    const auto inBuffer = [&]
    { return m_Position >= m_BufferStart && m_Position + n <= m_BufferStart + m_BufferLength; };
    if (!inBuffer())
    {
        // Rounds the position down to a page start. If kPageSize were 4096, 100 bytes at 5000
        // would load the page at 4096, while 200 bytes at 8100 would cross into the next page and
        // skip the buffer.
        const int64_t page = m_Position - m_Position % kPageSize;
        if (m_Position >= 0 && m_Position + n <= page + kPageSize)
        {
            uint64_t got = 0;
            if (!m_Accessor->ReadAt(static_cast<uint64_t>(page), kPageSize, m_Buffer, &got))
            {
                // The failed read may have overwritten part of the buffer, so its contents no
                // longer count.
                m_BufferLength = 0;
                m_Good = false;
                return 0;
            }
            m_BufferStart = page;
            // Near the end of the file this can be less than a page. A request beyond it then
            // takes the direct read below.
            m_BufferLength = static_cast<int64_t>(got);
        }
    }
    if (inBuffer())
        memcpy(destination, m_Buffer + (m_Position - m_BufferStart), static_cast<size_t>(n));
    else
    {
        uint64_t got = 0;
        const bool ok = m_Position >= 0 && m_Accessor->ReadAt(static_cast<uint64_t>(m_Position),
                                                              static_cast<uint64_t>(n), destination, &got);
        // End of file is flagged only if the accessor succeeded but delivered too little. Whole
        // elements are reported: 10 bytes of 4-byte elements count as 2.
        if (!ok || got < static_cast<uint64_t>(n))
        {
            m_Good = false;
            m_Eof = ok;
            return ok ? static_cast<size_t>(got / size) : 0;
        }
    }
    m_Position += n;
    return count;
}

size_t TarvoGeoStream::Write(const void* source, size_t size, size_t count)
{
    const int64_t n = static_cast<int64_t>(size * count);
    const int64_t bufferedEnd = m_BufferStart + m_BufferLength;
    // The buffer can't take the write if it starts before the buffer, ends past its capacity, or
    // would leave a gap of undefined bytes after the buffered ones.
    if (m_Position < m_BufferStart || m_Position + n > m_BufferStart + kPageSize || m_Position > bufferedEnd)
    {
        if (m_BufferLength != 0)
        {
            uint64_t written = 0;
            if (!m_Accessor->WriteAt(static_cast<uint64_t>(m_BufferStart), static_cast<uint64_t>(m_BufferLength),
                                     m_Buffer, &written) ||
                written != static_cast<uint64_t>(m_BufferLength))
            {
                m_Good = false;
                return 0;
            }
            m_BufferLength = 0;
        }
        // The buffer restarts at the write position itself, not at a page multiple.
        m_BufferStart = m_Position;
    }
    // Bytes taken here have only reached the buffer when Write returns. Data larger than a page
    // goes to the accessor below.
    if (m_Position + n <= m_BufferStart + kPageSize && m_Position <= m_BufferStart + m_BufferLength)
    {
        memcpy(m_Buffer + (m_Position - m_BufferStart), source, static_cast<size_t>(n));
        // The length only grows: 20 bytes rewritten at offset 10 of 100 buffered ones leave it at
        // 100.
        if (m_Position + n > m_BufferStart + m_BufferLength)
            m_BufferLength = m_Position + n - m_BufferStart;
        m_Position += n;
        return count;
    }
    uint64_t written = 0;
    if (m_Accessor->WriteAt(static_cast<uint64_t>(m_Position), static_cast<uint64_t>(n), source, &written) &&
        written == static_cast<uint64_t>(n))
    {
        m_Position += n;
        return count;
    }
    m_Good = false;
    return 0;
}

TarvoGPUTextureUpdater* TarvoGPUTextureUpdater::Create(int32_t format, int32_t rowPitch, int32_t width, int32_t height,
                                                       uint8_t* destination, int32_t colorSpace, int32_t outputKind)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(TarvoGPUTextureUpdater), 16, "TarvoGPUTextureUpdater");
    if (memory == nullptr)
        return nullptr;
    return new (memory) TarvoGPUTextureUpdater(format, rowPitch, width, height, destination, colorSpace, outputKind);
}

void TarvoGPUTextureUpdater::Release()
{
    // The object frees its own block, so it must not be touched after this call.
    this->~TarvoGPUTextureUpdater();
    Geo::GeoAlignedFree(this, "TarvoGPUTextureUpdater");
}

TarvoGPUTexture* TarvoGPUTexture::Create(TarvoGPUTextureUpdater* updater)
{
    // When this returns null, the updater hasn't been released and stays with the caller.
    if (updater == nullptr)
        return nullptr;
    void* memory = Geo::GeoAlignedMalloc(sizeof(TarvoGPUTexture), 16, "TarvoGPUTexture");
    if (memory == nullptr)
        return nullptr;
    return new (memory) TarvoGPUTexture(updater);
}

void TarvoGPUTexture::Release()
{
    // The texture releases its updater along with itself, so the caller must not release it
    // separately.
    if (m_Updater != nullptr)
    {
        m_Updater->Release();
        m_Updater = nullptr;
    }
    this->~TarvoGPUTexture();
    Geo::GeoAlignedFree(this, "TarvoGPUTexture");
}
