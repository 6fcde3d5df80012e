#include "Platform/ClassLibrary/System/IO/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace System::IO
{
void MemoryStream::Write(const void* data, size_t size)
{
    if (size == 0)
        return;
    if (m_Position + size > m_Bytes.size())
        m_Bytes.resize(m_Position + size);
    std::memcpy(m_Bytes.data() + m_Position, data, size);
    m_Position += size;
}

size_t MemoryStream::Read(void* out, size_t size)
{
    const size_t n = std::min(size, m_Bytes.size() - m_Position);
    if (n > 0)
        std::memcpy(out, m_Bytes.data() + m_Position, n);
    m_Position += n;
    return n;
}

bool MemoryStream::Seek(int64_t offset)
{
    if (offset < 0 || uint64_t(offset) > m_Bytes.size())
        return false;
    m_Position = size_t(offset);
    return true;
}

bool FileStream::Open(const std::string& path, Mode mode, std::string& error)
{
    Close();
    const int flags = mode == Mode::Open ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    do
        m_Fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    while (m_Fd < 0 && errno == EINTR);
    if (m_Fd < 0)
    {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

int64_t FileStream::Read(void* out, size_t size)
{
    size_t got = 0;
    while (got < size)
    {
        ssize_t n = ::read(m_Fd, static_cast<char*>(out) + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return int64_t(got);
}

bool FileStream::Write(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        ssize_t n = ::write(m_Fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

int64_t FileStream::get_Length() const
{
    struct stat st;
    if (m_Fd < 0 || ::fstat(m_Fd, &st) != 0)
        return -1;
    return S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1;
}

void FileStream::Close()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}
} // namespace System::IO
