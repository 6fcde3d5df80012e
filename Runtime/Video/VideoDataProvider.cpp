/*
 * Serves a region of a file as if it were a file of its own. Until Init succeeds, reads give 0.
 * The position is kept in file terms and turned into region terms when asked for, and both read
 * calls move it.
 */
#include "Runtime/Video/VideoDataProvider.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"

#include <algorithm>

VideoDataFileProvider::VideoDataFileProvider() : m_Path(kMemVideo) {}

VideoDataFileProvider::~VideoDataFileProvider()
{
    CloseFile();
}

void VideoDataFileProvider::CloseFile()
{
    if (m_File == nullptr)
        return;
    m_File->Close();
    TARVO_DELETE(m_File, kMemVideo);
    m_File = nullptr;
}

bool VideoDataFileProvider::Init(const char* path, uint64_t offset, uint64_t size)
{
    CloseFile();
    // Zeroed before the open, so a failed Init leaves an empty region and not the previous size.
    m_Size = 0;
    m_File = TARVO_NEW(File, kMemVideo)();
    const core::string resolved = GetFileSystem().ResolvePath(path);
    if (!m_File->Open(resolved.c_str(), kFileOpenRead))
    {
        CloseFile();
        return false;
    }
    const uint64_t length = m_File->GetSize();
    // Written as a subtraction because offset + size could overflow. In a 1000-byte file, offset
    // 900 with size 200 is refused, since 200 > 100.
    if (offset > length || size > length - offset)
    {
        ErrorFormat("Video data region at %llu of %llu bytes passes the end of '%s' (%llu bytes)",
                    static_cast<unsigned long long>(offset), static_cast<unsigned long long>(size), resolved.c_str(),
                    static_cast<unsigned long long>(length));
        CloseFile();
        return false;
    }
    m_Size = size != 0 ? size : length - offset;
    m_Offset = offset;
    m_Path = resolved;
    Seek(0);
    return true;
}

uint64_t VideoDataFileProvider::Read(uint64_t count, void* buffer)
{
    if (m_File == nullptr)
        return 0;
    return ReadAt(GetPosition(), count, buffer);
}

uint64_t VideoDataFileProvider::ReadAt(uint64_t position, uint64_t count, void* buffer)
{
    if (m_File == nullptr || position >= m_Size)
        return 0;
    // In a 50-byte region at offset 100, asking for 20 bytes at position 40 reads 10, from file
    // byte 140.
    const uint64_t n = m_File->ReadAt(m_Offset + position, buffer, std::min(count, m_Size - position));
    m_Position = m_Offset + position + n;
    return n;
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    if (m_File == nullptr)
        return false;
    // Not checked against the region's end; a read from beyond it returns 0.
    m_Position = m_Offset + position;
    return true;
}

uint64_t VideoDataFileProvider::GetPosition() const
{
    return m_File != nullptr ? m_Position - m_Offset : 0;
}
