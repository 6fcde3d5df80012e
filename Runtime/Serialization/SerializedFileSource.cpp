/*
 * Serves bounds-checked reads at absolute positions, either from a borrowed memory block or from a
 * descriptor it owns. The file kind holds descriptor -1 until Open succeeds, and its reads fail
 * until then.
 */
#include "Runtime/Serialization/SerializedFileSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

MemorySerializedFileSource::MemorySerializedFileSource(const uint8_t* data, size_t size, const char* name)
    : m_Data(data), m_Size(size), m_Name(name ? name : "", LabelAllocator<char>(kMemSerialization))
{
}

bool MemorySerializedFileSource::Read(uint64_t position, void* destination, size_t size)
{
    // Subtracting instead of adding keeps a huge position or size from wrapping round: with 10
    // bytes held, position 8 and size 3 fail because 3 > 2.
    if (position > m_Size || size > m_Size - position)
        return false;
    if (size)
        memcpy(destination, m_Data + position, size);
    return true;
}

FileSerializedFileSource::FileSerializedFileSource() : m_Fd(-1), m_Length(0), m_Name(LabelAllocator<char>(kMemSerialization))
{
}

FileSerializedFileSource::~FileSerializedFileSource()
{
    if (m_Fd >= 0)
        close(m_Fd);
}

bool FileSerializedFileSource::Open(const char* path)
{
    // Set before opening, so GetName gives the path even after a failed Open.
    m_Name = path;
    m_Fd = open(path, O_RDONLY | O_CLOEXEC);
    if (m_Fd < 0)
        return false;
    struct stat st;
    // Only regular files: a device or a pipe would report no usable size.
    if (fstat(m_Fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(m_Fd);
        m_Fd = -1;
        return false;
    }
    m_Length = static_cast<uint64_t>(st.st_size);
    return true;
}

bool FileSerializedFileSource::Read(uint64_t position, void* destination, size_t size)
{
    if (m_Fd < 0 || position > m_Length || size > m_Length - position)
        return false;
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (size > 0)
    {
        const ssize_t n = pread(m_Fd, out, size, static_cast<off_t>(position));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before its recorded length; part of the destination may
        // already be filled when this fails.
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<size_t>(n);
        position += static_cast<uint64_t>(n);
    }
    return true;
}
